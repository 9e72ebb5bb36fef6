// Model-builder units: a model described by a unit-body file "U.mb" in a
// library directory, its ports read from that body, and its files.
//
// Children of an MBUnitAFSNode, in this order:
//   1. its ports, one PortAFSNode per `add_port` command of the body, in
//      the body's order;
//   2. its symbols (as every unit, library_manager/LibraryNodes.h);
//   3. its files: the unit's documentation files, the learn report
//      ROOT_learning_report.html, the RTL power files of the directory
//      A/U.rtl_learn (those isRTLPowerFile names, in glob's order), then the
//      generated files ROOT_pvt.h, ROOT_pv.h, ROOT_pv.cpp, ROOT_model.h,
//      ROOT_model.cpp, ROOT_power_model.h, ROOT_power_model.cpp, ROOT_t.h,
//      ROOT_t.cpp, ROOT_user_pvt.cpp, ROOT.xml and ROOT itself, each that
//      exists (ROOT is the unit file without ".mb", A the library's actual
//      path);
//   4. its HDL simulation directories: the directories of A/U.hdl_sim.
// A/U.rtl_learn or A/U.hdl_sim that is there and cannot be read is told as
// a problem (library_manager/Problems.h) and gives nothing.
//
// Reading a body (sandbox/Sandbox.h does it). Most bodies are nothing but
// plain `add_port` lines: each line blank (spaces and tabs) or the word
// add_port followed by words of printable ASCII without Tcl's special
// characters ($ [ ] { } " \ ; #), the words separated by spaces and tabs.
// Such a body is read by a scan that gives the records its evaluation below
// would give, without any Tcl. Any other body is evaluated as follows.
//
// Evaluating a body. The body is a Tcl script, but it is never run in the
// program: the script reader, a process of bounded memory and time, splits
// it into commands line by line (TclObject::parseStreamLineByLine; a
// command spanning lines has the number of its first line) and evaluates
// each command that parses completely, and is not a comment, in a safe
// interpreter of its own, made for the body and deleted after it: the
// values of the global variables the bodies before it left are set there
// first (so a variable one body sets is still there for the next one:
// getVar), but nothing else passes, so a body that renames, redefines or
// deletes commands (`set`, `proc`, `if`, the namespace `::`) changes no
// other body's ports. There:
//   - `add_port WORD...` appends the port record {WORD... -line N} to the
//     body being read;
//   - `puts` and every unknown command do nothing;
//   - the delete traces a body left run once, when its interpreter is
//     deleted, under the time limit below;
//   - each command runs under a time limit (commandTimeLimit, 1000 ms by
//     default; `interp limit ... time`): a command that runs longer (an
//     endless loop) is stopped with an error, and the reading goes on with
//     the next command;
//   - `after`, `vwait`, `update` and `interp` are hidden.
// An error of a command and a command that does not parse are skipped
// without a word. A body the reader refuses (not a regular file, larger
// than 1 MiB, unreadable) or cannot finish (10 s in all, 256 MiB of memory,
// 100 000 ports) gives the unit no ports, and the problem, naming the body,
// is told once (library_manager/Problems.h); the other units are read on.
// A reader that died is started again for the next body (the variables
// carried so far are lost with it).
//
// Port record: the words of `add_port`, then "-line" and the line number.
// Element 0 is the port's name; element 2, when exactly "master" or
// "slave", its role (sub kind 3 or 4; anything else, or a port whose parent
// is no model-builder unit, 5). The line number is the value after the
// first "-line" of the record, so a body whose `add_port` says "-line" sets
// it; 0 when it is no integer.
//
// Reading aside (setReadingAside, on in the window's program): a body that
// is not plain and has no kept reading for its state is read on a thread
// of its own, one body after the other in the order asked; meanwhile its
// unit has no ports (isReading answers true) and a later question for the
// same state asks for nothing more. When a reading is asked for, and when
// it comes (kept as above), the library namespace is dropped
// (LibraryManager::updateAFS, once the main thread is idle), so that every
// library tree lists it again: its rows say the body is being read, then
// show the ports. A body that
// cannot be read as a script, or is plain, is read at once as before.
//
// Main thread only (but for the thread that reads aside, which touches no
// interpreter); reading a body waits for the reader, which runs nothing of
// the program. PROBLEM: getVar waits while a body is read aside.
#ifndef LIBRARY_MANAGER_MBUNIT_H
#define LIBRARY_MANAGER_MBUNIT_H

#include "library_manager/LibraryNodes.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"

namespace _jyx_telva_v2 {
namespace library_manager {

// The reader of unit bodies.
class MBFileBody {
  public:
    MBFileBody();
    ~MBFileBody();

    // Reads `file` (see the top) into the port list, starting empty, and,
    // with `makeNodes`, makes one PortAFSNode per record under `parent` (a
    // non-null parent gets them as children). A problem is told, not
    // thrown.
    void createChildren(bool makeNodes, const String& file, const TelvaAFSNode* parent) const;
    // The value of the bodies' global variable `name`; null when it does
    // not exist (or no body was evaluated).
    TclObject getVar(const String& name) const;
    // The port records of the last reading.
    const TclObject& getPorts() const { return ports; }

    // Whether readings scan plain bodies (the default) or evaluate every
    // body; the tests compare the two.
    static bool isScanning();
    static void setScanning(bool scan);

    // The time limit of one command of a body, in milliseconds.
    static long getCommandTimeLimit();
    static void setCommandTimeLimit(long milliseconds);

    // How many times a body file was read by the reader in this process.
    // A body is read once per state of its file (its path, device, inode,
    // size, modification time and a hash of its text) and per reading mode
    // (scanning, command time limit): the records and the problem are kept
    // and given again until the file changes, so that listing a library's
    // units again, or each unit row, costs no evaluation (a body that
    // loops takes its whole bound each time). A kept reading does not set
    // the variables its body sets again; they stay from its first reading.
    static long getBodyReadings();

    // Whether bodies are read aside (see Reading aside above); off by
    // default.
    static void setReadingAside(bool aside);
    // Whether the body `file` is being read aside for its current state.
    static bool isReading(const String& file);

  private:
    // What a reading sets (readings run from const tree walks).
    mutable TclObject ports;
};

class PortAFSNode : public TelvaAFSNode {
  public:
    // Port sub kinds; this reader makes only the last three.
    enum SubKind {
        INPUT_PORT = 0,
        OUTPUT_PORT = 1,
        INOUT_PORT = 2,
        MASTER_PORT = 3,
        SLAVE_PORT = 4,
        UNDEFINED_PORT = 5,
    };

    PortAFSNode(const TelvaAFSNode* parent, const String& name, const TclObject& record);

    // None.
    void createAFSChildren() const override;
    uint64_t getNodeKey() const override { return 512; }
    String getNodeName() const override { return name; }
    String getNodeKind() const override { return PORT_AFS_KIND; }
    // The parent's path joined with the name ("/TLM/L/U/P").
    String getDorvelinVFSPath() const override;
    // The parent's followed by "." and the name; null when the parent's is
    // empty.
    String getReprObjectPath() const override;
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

    const TclObject& getRecord() const { return record; }
    // Worked out once from the record (see library_manager/MBUnit.h's top).
    int getLineNumber() const;
    int getPortSubKind() const;

  private:
    void parsePortInfo() const;

    String name;
    TclObject record;
    mutable bool parsed;
    mutable int subKind;
    mutable int line;
};

// The body reader and the file collector are members, not bases: a node's
// destructor may throw (object/Object.h), theirs may not.
class MBUnitAFSNode : public UnitAFSNode {
  public:
    // The unit `unitName` of the body file `unitFile` (the library's path
    // joined with the file name).
    MBUnitAFSNode(const TelvaAFSNode* parent, const String& unitName, const String& unitFile);

    void createAFSChildren() const override;
    uint64_t getNodeKey() const override { return 32; }
    String getNodeKind() const override { return MB_UNIT_AFS_KIND; }
    String getUnitFile() const override { return unitFile; }
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

    // Reads the body and makes the ports.
    void createPorts() const override;
    // The unit's documentation files, learn report, RTL power files and
    // generated files (see the top).
    void createFilesChildren() const override;
    // The directories of the simulation root.
    void createSimulationDirectories() const;
    // The collector of createFilesChildren: an existing `path` becomes a
    // FileAFSNode typed by its name; always true.
    bool collect(const String& path) const;

    // The unit's files (UnitAFSNode's), then the generated files, the learn
    // report and the RTL power files; false as soon as the collector
    // refuses one.
    bool getAllUnitFiles(const _jyx_telva_utl::StringConstCollector& collector) const override;
    bool collectGeneratedFiles(const _jyx_telva_utl::StringConstCollector& collector) const;
    bool collectGeneratedFiles(const _jyx_telva_utl::StringConstCollector& collector,
                               const DirectoryListing::Files& files) const;
    bool collectLearnReports(const _jyx_telva_utl::StringConstCollector& collector) const;
    bool collectRTLPowerFiles(const _jyx_telva_utl::StringConstCollector& collector) const;
    // Those of ROOT_power_model.h and ROOT_power_model.cpp that exist.
    TclObject getPowerFiles() const;
    // Whether the parent is a library and A/U.rtl_learn a directory.
    bool hasRtlLearnDir() const;

    // The unit file without its extension; A/U.rtl_learn; A/U.hdl_sim.
    String getUnitRoot() const;
    String getRtlDirectory() const;
    String getSimulationRoot() const;

    // The body's reader (ports of the last reading, the child's variables).
    const MBFileBody& getBody() const { return body; }

    // The error mark: set when the unit's model is known to be broken, which
    // the library tree shows with its own icon. Units made from a library
    // listing start without it; nothing in the library sets it.
    bool hasErrorMark() const { return errorMark; }
    void setErrorMark(bool marked) const { errorMark = marked; }

    class FileAdder;

  private:
    String unitFile;
    MBFileBody body;
    mutable bool errorMark = false;
};

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_MBUNIT_H
