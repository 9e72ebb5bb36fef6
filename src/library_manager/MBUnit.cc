// Model-builder units, their bodies and ports (library_manager/MBUnit.h).
#include "library_manager/MBUnit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "library_manager/DirectoryListing.h"
#include "library_manager/TelvaAFSNodeVisitor.h"
#include "shell/Shell.h"
#include "utl/FileUtilities.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::StringBuffer;

namespace {

// The body being read and the command being evaluated; unbound outside a
// reading (null).
_jyx_telva_utl::LocalVariable<MBFileBody*> currentMBFileBody(nullptr);
_jyx_telva_utl::LocalVariable<const TclObject::LineBasedParsedInformation*>
    curerntLineBasedParsedInformation(nullptr);

// The child's name, once made (the interpreter it was made in may go away:
// every reading looks the child up again by name).
String& childName() {
    static auto* name = new String();
    return *name;
}

long commandTimeLimit = 1000;

const char kCreatePortCommand[] = "::v2::mb_body_create_port";

// A command of the child that accepts anything and does nothing.
int doNothing(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// ::v2::mb_body_create_port in the program's interpreter.
int createPortCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclObject arguments(objc - 1, objv + 1);
    MBFileBody::mb_body_create_port(arguments);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

bool scanning = true;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A byte of a plain word: printable ASCII that Tcl reads as itself wherever
// it stands in a word.
bool isPlainWordByte(char c) {
    if (c < 0x21 || c > 0x7e) return false;
    return std::strchr("$[]{}\"\\;#", c) == nullptr;
}

// The whole of `file` into `text`; false when it cannot be read or is
// larger than a scanned body may be. Plain reads into a block on the stack:
// a stream would allocate its buffer for every one of a library's bodies.
bool readSmallFile(const String& file, std::string& text) {
    if (file.isEmpty()) return false;
    // Not blocking on a pipe put in the body's place: only a regular file
    // is scanned.
    int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct stat status;
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        return false;
    }
    char block[8192];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(in, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (text.size() + size_t(got) > MBFileBody::kMaxScannedBody) {
            ok = false;
            break;
        }
        text.append(block, size_t(got));
    }
    ::close(in);
    return ok;
}

// The time limit of one command of the child: now plus commandTimeLimit
// (setting it also lifts an earlier command's exceeded limit).
void startTimeLimit(Tcl_Interp* child) {
    Tcl_Time limit;
    Tcl_GetTime(&limit);
    long long microseconds = static_cast<long long>(limit.usec) + commandTimeLimit * 1000LL;
    limit.sec += static_cast<long>(microseconds / 1000000);
    limit.usec = static_cast<long>(microseconds % 1000000);
    Tcl_LimitSetTime(child, &limit);
    Tcl_LimitTypeSet(child, TCL_LIMIT_TIME);
}

// The child of `interp` named `name`, or null.
Tcl_Interp* findChild(Tcl_Interp* interp, const String& name) {
    if (interp == nullptr || name.isEmpty()) return nullptr;
    return Tcl_GetSlave(interp, name.c_str());
}

}  // namespace

// ---- MBFileBody -----------------------------------------------------------------------------

MBFileBody::MBFileBody() { ports.makeEmptyList(); }

MBFileBody::~MBFileBody() {}

long MBFileBody::getCommandTimeLimit() { return commandTimeLimit; }

void MBFileBody::setCommandTimeLimit(long milliseconds) { commandTimeLimit = milliseconds; }

String MBFileBody::getInitializedInterpreter() {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp == nullptr) return String();
    Tcl_Interp* child = findChild(interp, childName());
    if (child == nullptr) {
        TclObject create;
        create << "interp"
               << "create"
               << "-safe";
        TclObject made = create.eval();
        if (made.isNull()) return String();
        childName() = String(made.getString());
        child = findChild(interp, childName());
        if (child == nullptr) return String();
        // A body is data: nothing of it may run later or run the program's
        // event loop (a scheduled endless loop would run without a limit).
        for (const char* command : {"after", "vwait", "update", "interp"})
            Tcl_HideCommand(child, command, command);
    }
    // Made again at every reading: a body may have replaced or renamed them.
    // Replacing a command runs the delete traces a body may have put on it
    // (`trace add command add_port delete ...`): they run under the time
    // limit of a command, so that an endless one cannot hang the program.
    Tcl_Preserve(child);
    startTimeLimit(child);
    Tcl_CreateObjCommand(child, "puts", doNothing, nullptr, nullptr);
    Tcl_CreateObjCommand(child, "unknown", doNothing, nullptr, nullptr);
    Tcl_CreateAlias(child, "add_port", interp, kCreatePortCommand, 0, nullptr);
    Tcl_LimitTypeReset(child, TCL_LIMIT_TIME);
    Tcl_ResetResult(child);
    Tcl_Release(child);
    Tcl_CmdInfo info;
    if (Tcl_GetCommandInfo(interp, kCreatePortCommand, &info) == 0 ||
        info.objProc != createPortCommand) {
        Tcl_CreateObjCommand(interp, "::v2::mb_body_create_port", createPortCommand, nullptr,
                             nullptr);
    }
    return childName();
}

TclObject MBFileBody::mb_body_create_port(const TclObject& arguments) {
    MBFileBody* body = currentMBFileBody;
    const TclObject::LineBasedParsedInformation* info = curerntLineBasedParsedInformation;
    if (body == nullptr || info == nullptr) return TclObject();
    TclObject record;
    record.makeEmptyList();
    for (int i = 0; i < arguments.getElementCount(); ++i) record << arguments.getElement(i);
    record << "-line" << static_cast<long long>(info->lineNumber);
    body->ports << record;
    return TclObject();
}

bool MBFileBody::isScanning() { return scanning; }

void MBFileBody::setScanning(bool scan) { scanning = scan; }

bool MBFileBody::scanPlainBody(const char* text, size_t length, TclObject& records) {
    static const char kCommand[] = "add_port";
    const size_t commandLength = sizeof kCommand - 1;
    TclObject scanned;
    scanned.makeEmptyList();
    long long line = 0;
    size_t at = 0;
    while (at < length) {
        ++line;
        size_t end = at;
        while (end < length && text[end] != '\n') ++end;
        TclObject record;
        bool commandSeen = false;
        for (size_t i = at;;) {
            while (i < end && isBlank(text[i])) ++i;
            if (i == end) break;
            size_t start = i;
            while (i < end && isPlainWordByte(text[i])) ++i;
            if (i < end && !isBlank(text[i])) return false;
            if (!commandSeen) {
                if (i - start != commandLength ||
                    std::memcmp(text + start, kCommand, commandLength) != 0)
                    return false;
                commandSeen = true;
                record.makeEmptyList();
            } else {
                record << TclObject(text + start, int(i - start));
            }
        }
        if (commandSeen) {
            record << "-line" << line;
            scanned << record;
        }
        at = end + 1;
    }
    records = scanned;
    return true;
}

void MBFileBody::createChildren(bool makeNodes, const String& file,
                                const TelvaAFSNode* parent) const {
    ports = TclObject();
    ports.makeEmptyList();
    std::string text;
    if (!scanning || !readSmallFile(file, text) ||
        !scanPlainBody(text.data(), text.size(), ports)) {
        evaluate(file);
    }
    if (!makeNodes) return;
    int count = ports.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject record = ports.getElement(i);
        auto* port = new PortAFSNode(parent, String(record.getElement(0).getString()), record);
        if (parent != nullptr) parent->addAFSChild(port);
    }
}

void MBFileBody::evaluate(const String& file) const {
    interpreterName = getInitializedInterpreter();
    ports = TclObject();
    ports.makeEmptyList();
    {
        _jyx_telva_utl::FileInputStream in(file.c_str(),
                                           _jyx_telva_utl::FileInputStream::READ_TEXT);
        TclObject::parseStreamLineByLine(in, *this);
    }
    Tcl_Interp* child = findChild(TclObject::getInterpreter(), interpreterName);
    if (child != nullptr) Tcl_LimitTypeReset(child, TCL_LIMIT_TIME);
}

int MBFileBody::accept(const TclObject::LineBasedParsedInformation& info) const {
    if (info.error || info.incomplete || info.hasComment || info.command.isEmpty()) return 0;
    Tcl_Interp* child = findChild(TclObject::getInterpreter(), interpreterName);
    if (child == nullptr) return 0;
    _jyx_telva_utl::Local<MBFileBody*> body(currentMBFileBody, const_cast<MBFileBody*>(this));
    _jyx_telva_utl::Local<const TclObject::LineBasedParsedInformation*> command(
        curerntLineBasedParsedInformation, &info);
    startTimeLimit(child);
    // Evaluated as a script of its own at global level; an error (a failed
    // command, an exceeded limit) only skips the command.
    Tcl_Preserve(child);
    Tcl_EvalEx(child, info.command.c_str(), -1, TCL_EVAL_GLOBAL);
    Tcl_ResetResult(child);
    Tcl_Release(child);
    return 0;
}

TclObject MBFileBody::getVar(const String& name) const {
    Tcl_Interp* child = findChild(TclObject::getInterpreter(), childName());
    if (child == nullptr || name.isNull()) return TclObject();
    Tcl_Obj* value = Tcl_GetVar2Ex(child, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
    return value == nullptr ? TclObject() : TclObject(value);
}

// ---- Ports ----------------------------------------------------------------------------------

PortAFSNode::PortAFSNode(const TelvaAFSNode* parent, const String& name, const TclObject& record)
    : TelvaAFSNode(parent),
      name(name),
      record(record),
      parsed(false),
      subKind(UNDEFINED_PORT),
      line(0) {}

void PortAFSNode::createAFSChildren() const {}

String PortAFSNode::getDorvelinVFSPath() const {
    const TelvaAFSNode* parent = getTelvaParent();
    StringBuffer out;
    if (parent != nullptr) out.chainPathElement(parent->getDorvelinVFSPath());
    out.chainPathElement(name);
    return String(out.makeString());
}

String PortAFSNode::getReprObjectPath() const {
    const TelvaAFSNode* parent = getTelvaParent();
    String above = parent == nullptr ? String() : parent->getReprObjectPath();
    if (above.isEmpty()) return String();
    StringBuffer out;
    out << above << "." << name;
    return String(out.makeString());
}

void PortAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const { visitor.visitPortAFSNode(this); }

void PortAFSNode::parsePortInfo() const {
    if (parsed) return;
    parsed = true;
    TclObject value = record.getOption(String("-line"));
    line = value.isNull() ? 0 : value.getInteger(0);
    subKind = UNDEFINED_PORT;
    if (dynamic_cast<const MBUnitAFSNode*>(getAFSParent()) != nullptr) {
        TclObject role = record.getElement(2);
        const char* text = role.isNull() ? "" : role.getString();
        if (std::strcmp(text, "master") == 0)
            subKind = MASTER_PORT;
        else if (std::strcmp(text, "slave") == 0)
            subKind = SLAVE_PORT;
    }
}

int PortAFSNode::getLineNumber() const {
    parsePortInfo();
    return line;
}

int PortAFSNode::getPortSubKind() const {
    parsePortInfo();
    return subKind;
}

// ---- The unit -------------------------------------------------------------------------------

MBUnitAFSNode::MBUnitAFSNode(const TelvaAFSNode* parent, const String& unitName,
                             const String& unitFile)
    : UnitAFSNode(parent, unitName), unitFile(unitFile) {}

void MBUnitAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitMBUnitAFSNode(this);
}

String MBUnitAFSNode::getUnitRoot() const { return fileRootname(unitFile); }

String MBUnitAFSNode::getRtlDirectory() const {
    const LibraryAFSNode* library = getLibrary();
    StringBuffer name;
    name << unitName << ".rtl_learn";
    return joinPath(library == nullptr ? String() : library->getLibraryPathActual(),
                    String(name.makeString()));
}

String MBUnitAFSNode::getSimulationRoot() const {
    const LibraryAFSNode* library = getLibrary();
    StringBuffer name;
    name << unitName << ".hdl_sim";
    return joinPath(library == nullptr ? String() : library->getLibraryPathActual(),
                    String(name.makeString()));
}

void MBUnitAFSNode::createAFSChildren() const {
    UnitAFSNode::createAFSChildren();
    createSimulationDirectories();
}

void MBUnitAFSNode::createPorts() const { body.createChildren(true, unitFile, this); }

class MBUnitAFSNode::FileAdder : public _jyx_telva_utl::StringConstCollector {
  public:
    explicit FileAdder(const MBUnitAFSNode* unit) : unit(unit) {}
    bool collect(const String& path) const override { return unit->collect(path); }

  private:
    const MBUnitAFSNode* unit;
};

bool MBUnitAFSNode::collect(const String& path) const {
    // Only what collectGeneratedFiles found: it exists.
    addAFSChild(new FileAFSNode(this, path, FileAFSNode::getFileType(path)));
    return true;
}

namespace {

String withSuffix(const String& root, const char* suffix) {
    StringBuffer out;
    out << root << suffix;
    return String(out.makeString());
}

}  // namespace

void MBUnitAFSNode::createFilesChildren() const {
    UnitAFSNode::createFilesChildren();
    String root = getUnitRoot();
    DirectoryListing::Files files = libraryFiles();
    String report = withSuffix(root, "_learning_report.html");
    if (files.exists(report))
        addAFSChild(new FileAFSNode(this, report, FileAFSNode::LEARN_REPORT_FILE));
    String directory = getRtlDirectory();
    if (getLibrary() != nullptr && files.isDirectory(directory)) {
        for (const String& tail :
             DirectoryListing(directory).names(DirectoryListing::REGULAR_FILE, "*")) {
            if (FileAFSNode::isRTLPowerFile(tail))
                addAFSChild(
                    new FileAFSNode(this, joinPath(directory, tail), FileAFSNode::RTL_POWER_FILE));
        }
    }
    FileAdder adder(this);
    collectGeneratedFiles(adder, files);
}

void MBUnitAFSNode::createSimulationDirectories() const {
    if (getLibrary() == nullptr) return;
    String root = getSimulationRoot();
    if (!libraryFiles().isDirectory(root)) return;
    for (const String& name : DirectoryListing(root).names(DirectoryListing::DIRECTORY, "*"))
        addAFSChild(new SimulationDirectoryAFSNode(this, joinPath(root, name)));
}

bool MBUnitAFSNode::collectGeneratedFiles(
    const _jyx_telva_utl::StringConstCollector& collector) const {
    return collectGeneratedFiles(collector, libraryFiles());
}

bool MBUnitAFSNode::collectGeneratedFiles(const _jyx_telva_utl::StringConstCollector& collector,
                                          const DirectoryListing::Files& files) const {
    String root = getUnitRoot();
    for (const char* suffix :
         {"_pvt.h", "_pv.h", "_pv.cpp", "_model.h", "_model.cpp", "_power_model.h",
          "_power_model.cpp", "_t.h", "_t.cpp", "_user_pvt.cpp", ".xml", ""}) {
        String candidate = withSuffix(root, suffix);
        if (files.exists(candidate) && !collector.collect(candidate)) return false;
    }
    return true;
}

bool MBUnitAFSNode::collectLearnReports(
    const _jyx_telva_utl::StringConstCollector& collector) const {
    String report = withSuffix(getUnitRoot(), "_learning_report.html");
    if (exists(report)) return collector.collect(report);
    return true;
}

bool MBUnitAFSNode::collectRTLPowerFiles(
    const _jyx_telva_utl::StringConstCollector& collector) const {
    if (getLibrary() == nullptr) return true;
    String directory = getRtlDirectory();
    for (const char* name : {"allowed_signals.txt", "power_report.html", "toggle_counts.txt",
                             "map_signals_2_sc.txt"}) {
        String candidate = joinPath(directory, String(name));
        if (exists(candidate) && !collector.collect(candidate)) return false;
    }
    return true;
}

bool MBUnitAFSNode::getAllUnitFiles(const _jyx_telva_utl::StringConstCollector& collector) const {
    return UnitAFSNode::getAllUnitFiles(collector) && collectGeneratedFiles(collector) &&
           collectLearnReports(collector) && collectRTLPowerFiles(collector);
}

TclObject MBUnitAFSNode::getPowerFiles() const {
    TclObject files;
    files.makeEmptyList();
    String root = getUnitRoot();
    for (const char* suffix : {"_power_model.h", "_power_model.cpp"}) {
        String candidate = withSuffix(root, suffix);
        if (exists(candidate)) files << candidate;
    }
    return files;
}

bool MBUnitAFSNode::hasRtlLearnDir() const {
    return getLibrary() != nullptr && Shell::isDirectory(getRtlDirectory().c_str());
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
