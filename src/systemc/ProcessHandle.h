// Processes in the design namespace: the handles of SystemC method
// processes and threads, of the processes the simulation creates while it
// runs, and of the pool of MB dynamic processes.
//
//   class                       kind        key bits           code
//   ProcessHandle               process     26, 15 design node a
//   MBDynamicProcessHandle      mb_process  36, 15             a
//   MBDynamicProcessRootHandle  mb_process  36 only            y
//
// A process handle sits under the module that declares it (made by the
// module children creator, systemc/DesignNodeHandle.h), under the process
// that spawned it, or under the MB root ("_mb_pool_processes_", one per
// namespace, the design root's last child when it was made).
//
// Children of a process, in list order: the processes it spawned that its
// element knew when the list was made, then the function calls of its
// stack (FunctionCallHandle, one per function, made on demand) and the
// processes added at run time, in the order they were added. A function
// that stands in several frames has one child; the namespace keeps the
// frame number the stack update recorded last.
//
// Thread or method: process types 2 (clocked thread) and 3 (thread) are
// threads, every other type (a process created in advance has 0) a method;
// an MB process is always a thread.
//
// Source file and line, searched once when the handle is made under a
// design node: the member function named like the process, without
// parameters, of the class of the parent's element ("_ZN" class name
// length+name "Ev"), else of the class's base classes, depth first, a base
// before its siblings' trees (each class once, at most 64 levels deep). Line -1: none found;
// -2: the process was spawned by a process and shows that process's file.
// MB processes search nothing.
//
// Run-time additions:
//   - DesignNodeHandle::addDynamicProcess adds a process the simulation
//     reported under a module or process; the children are listed first,
//     so a handle that listing already made is the one returned (never a
//     duplicate). The namespace keeps it among its preserved processes.
//   - createDynamicProcessInAdvance makes the element and the handle of a
//     process a saved descriptor names before the simulation spawned it:
//     process identifier 1, address 0, process type 0, zero stack and
//     running data.
//   - resetForDynamicProcess, when the simulation reports such a process
//     again: the traced parameters and variables of its function calls are
//     untraced, the function calls removed (spawned processes stay, so
//     descriptors below them never make duplicates) and the same
//     descriptors, resolved anew, traced again.
//
// Watch: a new stand-alone handle "process" of type int over the process's
// running data, access type 28, per call; none without types data or when
// the running data has no address in the program (0).
//
// Nothing here throws; absent results are null. Main thread only.
#ifndef SYSTEMC_PROCESSHANDLE_H
#define SYSTEMC_PROCESSHANDLE_H

#include <cstdint>
#include <set>
#include <string>

#include "afs/TraceVisitor.h"
#include "systemc/DesignNodeHandle.h"
#include "types/FunctionPointer.h"
#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

class FunctionCallHandle;
class MBDynamicProcessRootHandle;

class ProcessHandle : public DesignNodeHandle, public HandleWithBreakpoint {
  public:
    // A process under the module that holds it or the process that spawned
    // it; searches its source file and line.
    ProcessHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);
    // A process under the MB root; no source search (line -1).
    ProcessHandle(const MBDynamicProcessRootHandle* parent,
                  const design::DesignElementPointer& element);
    ~ProcessHandle() override;

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    // The design-node children only: spawned processes (then whatever was
    // added); no fields, bases, methods or globals.
    void createAFSChildren() const override;
    void createDesignNodeChildren() const override;
    // A new "process" stand-alone handle (see the top); the caller holds it.
    const Handle* getWatchableHandle() const override;
    // getOrCreateFunctionCall by name: what a wildcard lookup of the kind
    // "funcall" makes when nothing matched.
    const Handle* getOrCreateFunctionCallChild(const String& physicalName) const override;

    virtual bool isThread() const;
    // The negation of isThread.
    virtual bool isMethod() const;

    // The function-call child of `function`: the existing one (by mangled
    // name), else a new one appended to the children (listed first). Null
    // when the function does not resolve.
    const FunctionCallHandle* getOrCreateFunctionCall(const types::FunctionPointer& function) const;
    // The same for a mangled name; null without types data or for a name
    // the types data does not know.
    const FunctionCallHandle* getOrCreateFunctionCall(const String& physicalName) const;
    // A new function-call child, appended after the listed children; null
    // when the function does not resolve.
    const FunctionCallHandle* createFunctionCall(const types::FunctionPointer& function) const;
    // Makes, links and adds a placeholder process `name` spawned by this
    // one (see the top); null without namespace or design memory, or for
    // an empty name.
    const ProcessHandle* createDynamicProcessInAdvance(const char* name) const;
    // Follows a new report of this dynamic process (see the top); with a
    // null manager only the function calls are removed. Nothing changes
    // when no parameter or variable below it is traced.
    void resetForDynamicProcess(TraceManager* manager) const;

    // The source file (null until searched; the lookup's answer, possibly
    // empty, after a search) and line (-1 none, -2 the spawner's file).
    const String& getSourceFile() const { return sourceFile; }
    int32_t getSourceLine() const { return sourceLine; }

  private:
    void computeSourceFileAndLine();
    // Searches the direct bases of `type`, each followed by its own bases,
    // while no file is known.
    void computeSourceFileAndLineInBaseClass(types::TypePointer& type);
    // The search below `type` at `depth`; a class met before (`searched`)
    // is not searched again, and the search stops 64 levels down.
    void searchBaseClasses(types::TypePointer& type, std::set<std::string>& searched,
                           unsigned depth);
    // Looks up the parameterless member `base name` of the class `className`;
    // stores the file, and the line when the file is not empty. True when
    // the file is not empty.
    bool lookUpMemberFunction(const String& className);

    String sourceFile;
    int32_t sourceLine;
};

// An MB dynamic process: a thread of the pool under the MB root.
class MBDynamicProcessHandle : public ProcessHandle {
  public:
    MBDynamicProcessHandle(const MBDynamicProcessRootHandle* parent,
                           const design::DesignElementPointer& element);

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    bool isThread() const override { return true; }
};

// The root of the MB dynamic processes, "_mb_pool_processes_", under the
// design root. It has no value and makes no children of its own: its
// children are the processes added to it. A path element whose kind
// ("mb_process", "y") selects it matches it whatever the name; one of any
// kind only by its name, so that a missing name never finds it.
class MBDynamicProcessRootHandle : public Handle {
  public:
    explicit MBDynamicProcessRootHandle(const DesignRootHandle* parent);

    String getSimpleVisibleName() const override;
    // The simple visible name alone, no parent part.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override;
    char getHandleSerializationCode() const override { return 'y'; }
    bool matchHandle(ChildFinder& finder) const override;

    // Appends a new MB process handle over `element` to the children (an
    // empty list is made first when there is none); null when the element
    // is not a process.
    const ProcessHandle* addMBDynamicProcess(const design::DesignElementPointer& element) const;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_PROCESSHANDLE_H
