// The processes of a running simulation (see SessionProcesses.h).
//
// A dynamic process is reported again at every run that spawns it (a
// restart, a process that spawns the same child once more): the second
// report resets the element and its handle instead of adding a second
// child, so that descriptors saved against it keep resolving.
#include "simulation/SessionProcesses.h"

#include <cstdint>
#include <string>

#include "design/DesignElementKinds.h"
#include "design/DesignElementPointer.h"
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "simulation/BreakpointModel.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/DynamicProcessRecord.h"
#include "simulation/KeptModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/RunControlCommands.h"
#include "simulation/SimulationSession.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Command;
using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using design::DesignElementKinds;
using design::DesignElementPointer;

namespace {

// The texts `next` is refused with.
const char kNextArguments[] = "wrong # args: should be \"next ?time | delta | process?\"";
const char kNextOption[] = "wrong option: should be \"next ?time | delta | process?\"";

}  // namespace

// The key under which the document keeps this model; of() looks it up with it.
_jyx_telva_object::ModelID<SessionProcesses> SessionProcesses::ID;

SessionProcesses* SessionProcesses::of(const SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

SessionProcesses::SessionProcesses(SimulationSession* owner) : session(owner) {}

SessionProcesses::~SessionProcesses() {}

// Each record is finished before the next is read, so a child can name as its parent a process
// created by an earlier record of the same report. Records already taken in stay when a later one
// ends the report or throws.
TclObject SessionProcesses::updateDynamicProcessesCallback(const TclObject& arguments) {
    SimulationSession* live = session;
    systemc::Introspection* introspection = (live != nullptr ? live->getIntrospection() : nullptr);
    // The memory stays null without a session or an introspection, so the single test below covers
    // all three.
    design::DesignMemory* memory = introspection != nullptr ? live->getDesignMemory() : nullptr;
    if (memory == nullptr) return TclObject();
    TclObject records = arguments.getElement(0);
    int count = records.isNull() ? 0 : records.getElementCount();
    // The separator character as a terminated string, for appending to the path below.
    const char separator[2] = {introspection->getScPathSeparator(), '\0'};
    for (int i = 0; i < count; ++i) {
        DynamicProcessRecord record(records.getElement(i));
        DesignElementPointer parent =
            record.mb ? memory->getRoot() : memory->getElement(record.parentPath.c_str());
        // An unknown parent ends the report: what follows may hang below it.
        if (!parent.isValidDesignElementPointer()) break;

        // The place decides the lookup: an MB process is sought among the design top's MB
        // processes, a child of a process among that process's children, anything else among the
        // processes of a module. A name found in one of these places does not stand for the same
        // name in another.
        DesignElementPointer existing =
            record.mb            ? parent.findModuleMBProcessByName(record.name.c_str())
            : parent.isProcess() ? parent.findProcessChildByName(record.name.c_str())
                                 : parent.findModuleProcessByName(record.name.c_str());
        if (existing.isValidDesignElementPointer()) {
            // A process made in advance (for a saved descriptor or a
            // breakpoint) has no address until the program reports it.
            const bool placeholder = existing.getDesignElementActualPointer() == 0;
            // The placeholder test has to stand before this call, which gives the element its
            // reported address; afterwards a process made in advance could not be told from one
            // already known.
            existing.resetDynamicProcess(record.typeName.c_str(), record.addressPointer(),
                                         record.type, record.stack, record.data,
                                         record.runningDataAddress, record.processId);
            // With parent path "top.cpu", name "worker" and the separator '.', this gives
            // "top.cpu.worker", the name the handle is looked up by.
            StringBuffer visible(256, true);
            visible << record.parentPath.c_str() << separator << record.name.c_str();
            const auto* process = dynamic_cast<const systemc::ProcessHandle*>(
                introspection->getHandleByVisibleName(String(visible)));
            // The element has been reset even when no process handle answers to the name; only the
            // handle's reset and the breakpoints are skipped.
            if (process == nullptr) continue;
            process->resetForDynamicProcess(live->getTraceManager());
            if (placeholder) sendWaitingProcessBreakpoints(process);
            continue;
        }

        // The element is made and hung under its parent before any handle is made, since the
        // handle is built from the element.
        DesignElementPointer created = memory->createProcess(
            record.name.c_str(), record.typeName.c_str(), record.addressPointer(), record.type,
            record.stack, record.data, record.runningDataAddress, record.processId);
        parent.addDynamicProcess(created, record.mb);
        const auto* parentHandle = dynamic_cast<const systemc::DesignNodeHandle*>(
            introspection->getHandleByVisibleName(record.parentPath));
        // Unlike an unknown parent element, a missing parent handle does not end the report: the
        // new process stays in the design memory without a handle, and the next record is read.
        if (parentHandle == nullptr) continue;
        const systemc::ProcessHandle* child = nullptr;
        if (record.mb) {
            child = parentHandle->addMBDynamicProcess(created);
            if (child != nullptr) introspection->addMBDynamicProcessHandle(child, record.name);
        } else {
            child = parentHandle->addDynamicProcess(created);
        }
        if (child != nullptr) sendWaitingProcessBreakpoints(child);
    }
    return TclObject();
}

// The process must not be null, as its visible name is read without a test; the callers check
// first.
void SessionProcesses::sendWaitingProcessBreakpoints(const systemc::Handle* process) {
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return;
    TclObject breakpoints = getListFromModel(document, BreakpointList);
    // The search answers an index, where a negative number means no match. Without a match the
    // breakpoints are not sorted again, which spares that work for processes nobody set a
    // breakpoint on.
    if (_jyx_telva_gdb::GdbBreakpoint::findUserDefinedBreakpointByVisibleData(
            breakpoints, TclObject(process->getVisibleName().c_str())) >= 0) {
        if (BreakpointModel* model = BreakpointModel::of(live))
            model->updateSpecialBreakpoints(breakpoints);
    }
}

TclObject SessionProcesses::updateMBDynamicProcNamesCallback(const TclObject& arguments) {
    SimulationSession* live = session;
    design::DesignMemory* memory =
        live != nullptr && live->getIntrospection() != nullptr ? live->getDesignMemory() : nullptr;
    if (memory == nullptr) return TclObject();
    const DesignElementPointer& root = memory->getRoot();
    TclObject pairs = arguments.getElement(0);
    // An empty report leaves the present mapping as it is; it does not clear it.
    if (!root.isValidDesignElementPointer() || pairs.isNull() || pairs.getElementCount() == 0)
        return TclObject();
    memory->invalidateProcessLists();
    // The reset makes the report a full replacement: if A and B were mapped and only B is
    // reported, A has no mapping afterwards. A caller must therefore pass all pairs at once.
    root.resetMBDynamicProcessMapping();
    for (int i = 0; i < pairs.getElementCount(); ++i) {
        TclObject pair = pairs.getElement(i);
        root.addMBDynamicProcessMapping(pair.getElement(0).getString(""),
                                        pair.getElement(1).getString(""));
    }
    return TclObject();
}

void SessionProcesses::collectProcessList(TclObject& list) const {
    SimulationSession* live = session;
    systemc::Introspection* introspection = (live != nullptr ? live->getIntrospection() : nullptr);
    design::DesignMemory* memory = introspection != nullptr ? live->getDesignMemory() : nullptr;
    if (memory == nullptr) return;
    Document* document = SimulationSession::getDocument(live);
    auto* current =
        document != nullptr
            ? dynamic_cast<CurrentProcessModelInterface*>(document->getModel(CurrentProcess))
            : nullptr;
    // Null without a document, or when its model does not offer this interface; the list then
    // holds the threads alone.
    if (current != nullptr) {
        String actual = current->getActualCurrentProcessHierarchicalPath();
        // A null path leads to a null handle here, and the cast of null is null, so the one test
        // below covers a missing path, an unknown name and a handle of another kind.
        const auto* process = dynamic_cast<const systemc::ProcessHandle*>(
            actual.isNull() ? nullptr : introspection->getHandleByVisibleName(actual));
        // A thread is left out at this point because the thread paths appended below would name it
        // a second time.
        if (process != nullptr && !process->isThread()) list << TclObject(actual.c_str());
    }
    TclObject threads = memory->getThreadPaths();
    int count = threads.isNull() ? 0 : threads.getElementCount();
    for (int i = 0; i < count; ++i) list << threads.getElement(i);
}

// The list is normally the one collectProcessList filled. The process the program stopped in is
// read from the model again here and is not taken from the list.
String SessionProcesses::createProcessListText(const TclObject& list) const {
    SimulationSession* live = session;
    if (list.isNull() || list.getElementCount() == 0 ||
        (live != nullptr ? live->getIntrospection() : nullptr) == nullptr)
        return String();
    StringBuffer text(1024, true);
    text << "\n";
    Document* document = SimulationSession::getDocument(live);
    auto* current =
        document != nullptr
            ? dynamic_cast<CurrentProcessModelInterface*>(document->getModel(CurrentProcess))
            : nullptr;
    // For the threads top.a and top.b, stopped in top.a, the text is "\nStopped
    // in:\ntop.a\nThreads:\n  top.a\n  top.b\n". Without a current process the part from "Stopped
    // in:" to the path is missing, and two line ends stand before "Threads:".
    if (current != nullptr) {
        String actual = current->getActualCurrentProcessHierarchicalPath();
        if (!actual.isEmpty()) text << "Stopped in:\n" << actual.c_str();
    }
    text << "\nThreads:\n";
    for (int i = 0; i < list.getElementCount(); ++i)
        text << "  " << list.getElement(i).getString("") << "\n";
    return String(text);
}

TclObject SessionProcesses::printProcesses(const TclObject&) {
    TclObject list;
    list.makeEmptyList();
    collectProcessList(list);
    String text = createProcessListText(list);
    // A null text becomes a null object, so nothing to list is answered as empty and no heading is
    // shown.
    return text.isNull() ? TclObject() : TclObject(text.c_str());
}

TclObject SessionProcesses::switchToProcess(const TclObject& arguments) {
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return TclObject();
    // The command may run Tcl that drops other references to the document; this one holds it until
    // the method returns.
    _jyx_telva_object::ObjRef<Document> keep(document);
    // The command takes the path from this variable and not as an argument, so the value has to be
    // in place before runCommand and is bound to this scope only.
    _jyx_telva_utl::Local<String> path(SetCurrentProcessCommand::ProcessHierarchicalPath,
                                       String(arguments.getElement(0).getString("")));
    try {
        _jyx_telva_document::DocumentManager::runCommand(document, SetCurrentProcessCommand::ID);
    } catch (Exception* e) {
        // One line end is cut from the error's text, so "no such process\n" is thrown on as
        // "Cannot switch to process: no such process".
        std::string message = e->toString().c_str();
        if (!message.empty() && message.back() == '\n') message.pop_back();
        Exception::throwException(String(("Cannot switch to process: " + message).c_str()));
    }
    return TclObject();
}

TclObject SessionProcesses::refreshCurrentFrame(const TclObject&) {
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return TclObject();
    // The variable serves as a counter: 4 becomes 5, so each call leaves a value that differs from
    // the one before, which is what makes the request visible as a change.
    setIntegerToModel(document, RefreshStateEvent,
                      getIntegerFromModel(document, RefreshStateEvent) + 1);
    return TclObject();
}

TclObject SessionProcesses::goToCodeResultsReceivedCallback(const TclObject& arguments) {
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return TclObject();
    // The argument list is stored whole and unchecked; whoever reads the variable interprets the
    // words.
    setListToModel(document, GoToCodeFileAndLine, arguments);
    return TclObject();
}

namespace {

// Whether the Tcl call running now came from `gdb`'s debugger (a request or
// a callback of its connection).
bool insideDebuggerRequest(_jyx_telva_gdb::GdbSession* gdb) {
    const String connection = gdb->getTclConnectionName();
    // Without a connection name there is nothing a received call could belong to, so the caller
    // goes on to step directly.
    if (connection.isNull()) return false;
    TclObject receiving =
        TclObject::listOf({"::Net::Rpc::Rpc::getLastConnectionWhichReceivedClientCall"}).eval();
    return !receiving.isNull() && connection == receiving.getString("");
}

}  // namespace

// The words are checked before the session is looked at, so a wrong option is reported even when
// there is no document to step in.
TclObject SessionProcesses::public_command_next(const TclObject& arguments) {
    int count = arguments.isNull() ? 0 : arguments.getElementCount();
    if (count > 1) Exception::throwException(String(kNextArguments));
    // Set on each path that goes on: an unknown word throws, so the code below can use the command
    // without testing it.
    Command* command = nullptr;
    if (count == 0) {
        command = NextCommand::singleton();
    } else {
        std::string word = arguments.getElement(0).getString("");
        if (word == "time" || word == "t")
            command = StepToNextTimeCommand::singleton();
        else if (word == "delta" || word == "d")
            command = StepToNextDeltaCycleCommand::singleton();
        else if (word == "process" || word == "proc" || word == "p")
            command = StepToNextProcessCommand::singleton();
        else
            Exception::throwException(String(kNextOption));
    }
    SimulationSession* live = session;
    // The lookup answers null for a null session, so a document found here also means that `live`
    // can be used below.
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return TclObject();
    _jyx_telva_gdb::GdbSession* gdb = live->getGdbSession();
    // The null test comes first because the helper uses the debugger session at once. Without a
    // debugger session the command is queued too, and the call returns without waiting.
    if (gdb == nullptr || insideDebuggerRequest(gdb)) {
        // A script the debugger runs here (a user's script at the end of
        // elaboration, which the debugger waits for): the step can only
        // start once the debugger has its answer.
        _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(document, command);
        return TclObject();
    }
    // As a console's next: the step starts now (when its rule allows it)
    // and the call returns once the program stopped again, or ended.
    if (!command->isExecutionEnabled(document)) return TclObject();
    command->execute(document);
    // Waits only if the step really set the program going: a debugger that has ended or is already
    // idle would give nothing to wait for.
    if (gdb->isAlive() && gdb->isBusy()) gdb->waitForIdle();
    return TclObject();
}

// The map is not emptied first. Entries are replaced by address, including empty texts kept by an
// earlier getScEventNameByActualPointer, so a name asked for too early is put right once its event
// is recorded.
void SessionProcesses::extractScEvents() {
    SimulationSession* live = session;
    const systemc::DesignRootHandle* root =
        live != nullptr && live->getIntrospection() != nullptr ? live->getDesignRoot() : nullptr;
    if (root == nullptr) return;
    // The traversal hands each node to push(), which sorts it by the type of its handle; nodes
    // that are neither an event nor a primitive channel are passed over.
    struct Collector : systemc::DesignNodeOutIterator {
        SessionProcesses* model;
        void keep(uint32_t address, const String& name) {
            // Address 0 means the channel has no such event; storing it would let unrelated
            // channels overwrite each other under one key.
            if (address == 0) return;
            // The program's 32-bit address is widened to the size of a pointer before the cast. It
            // serves as a key only and is not dereferenced here.
            model->scEventNames[reinterpret_cast<const void*>(uintptr_t(address))] = name;
        }
        void push(const systemc::DesignNodeHandle* node) override {
            const DesignElementPointer& element = node->getDesignElement();
            if (dynamic_cast<const systemc::ScEventHandle*>(node) != nullptr) {
                keep(element.getDesignElementActualPointer(), node->getSimpleVisibleName());
            } else if (dynamic_cast<const systemc::PrimChannelHandle*>(node) != nullptr) {
                String name = node->getSimpleVisibleName();
                // A channel "clk" with its default event at 0x100, its positive edge at 0x140 and
                // no negative edge gives two entries, both named "clk".
                keep(element.getPrimitiveChannelDefaultEventPointer(), name);
                keep(element.getPrimitiveChannelPosedgeEventPointer(), name);
                keep(element.getPrimitiveChannelNegedgeEventPointer(), name);
            }
        }
    } collector;
    // Must be set before the traversal starts, since keep() writes into this object's map through
    // it.
    collector.model = this;
    root->traverseHierarchy(collector);
}

// The lookup also writes: an unknown address gets an entry, so the map grows with each new address
// asked for, and later calls find the empty text directly.
String SessionProcesses::getScEventNameByActualPointer(const void* address) {
    auto found = scEventNames.find(address);
    if (found != scEventNames.end()) return found->second;
    String empty("");
    scEventNames[address] = empty;
    return empty;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
