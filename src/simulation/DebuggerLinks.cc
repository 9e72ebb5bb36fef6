// The debugger-state links (see DebuggerLinks.h).
#include "simulation/DebuggerLinks.h"

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbStack.h"
#include "simulation/BreakpointModel.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/FunctionCallHandle.h"
#include "types/FunctionPointer.h"
#include "types/TypesData.h"
#include "types/TypesDataLoader.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::IntegerVariableModel;
using _jyx_telva_document::tcl::ListVariableModel;
using _jyx_telva_document::tcl::StringVariableModel;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// A null document, an empty slot and a model of another class all give null, so each caller has a
// single case to test.
GdbSession* gdbOf(Document* document) {
    return document != nullptr ? dynamic_cast<GdbSession*>(document->getModel(GdbSession::ID))
                               : nullptr;
}

// Owns `link`, runs it once and adds it to the GdbSession's listeners.
template <class LinkT>
void attachToDebugger(Document* document, LinkT* link) {
    if (document == nullptr) return;
    document->addOwnedObject(link);
    // The first run comes before the subscription and so publishes the state already there. A
    // document without a debugger session still gets this run and keeps the link, which then hears
    // no debugger events.
    static_cast<_jyx_telva_document::Command*>(link)->execute(document);
    if (GdbSession* gdb = gdbOf(document)) {
        // This conversion compiles only while GdbSessionListener is one unambiguous base of LinkT.
        // A link built from two Link bases is therefore added once and hears both of its events
        // through that one entry.
        GdbSessionListener* listener = link;
        gdb->addListener(listener);
    }
}

// Adds `link` to the listeners of the variable model of `id` when the
// document holds one of class M.
template <class M, class LinkT>
void listenToVariable(Document* document, const _jyx_telva_object::InterfaceID& id, LinkT* link) {
    // The model must be in the document by the time the link is made: nothing here tries again
    // later, and without it the link has only its first run.
    if (auto* model = dynamic_cast<M*>(document->getModel(id))) {
        VariableListener* listener = link;
        model->addListener(listener);
    }
}

}  // namespace

// ---- WaveListLink --------------------------------------------------------------------

WaveListLink::WaveListLink(Document* document) : FlipFlopLink(document) {
    if (document == nullptr) return;
    document->addOwnedObject(this);
    _jyx_telva_wave::WaveInterfaceListener* listener = this;
    // The source is a singleton shared by all documents, not a model of this one, which is why run
    // asks for the list of its own document.
    _jyx_telva_wave::WaveInterface::singleton()->addListener(listener);
}

void WaveListLink::run(Document* document) {
    if (document == nullptr) return;
    TclObject list;
    if (SimulationSession::getSimulationSession(document) != nullptr)
        list =
            _jyx_telva_wave::WaveInterface::singleton()->getWaveInfoListViewingSimulation(document);
    // No session and a null answer from the viewer both end here, so the variable is given a
    // proper empty list in either case.
    if (list.isNull()) list.makeEmptyList();
    setListToModel(document, WaveInfoList, list);
}

// ---- The stack -----------------------------------------------------------------------

CurrentStackLink::CurrentStackLink(Document* document)
    : Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>(document),
      Link<GdbSessionListener, _jyx_telva_gdb::GdbStackLevelChangedEvent>(document) {
    attachToDebugger(document, this);
}

// Both events lead to this run, which ignores what they carry and reads the whole stack again.
// Without a debugger session the variable keeps its last stack; it is not emptied.
void CurrentStackLink::run(Document* document) {
    GdbSession* gdb = gdbOf(document);
    if (gdb == nullptr) return;
    setListToModel(document, CurrentStack, gdb->getCurrentStack().getFrames());
}

CurrentStackLevelLink::CurrentStackLevelLink(Document* document)
    : Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>(document),
      Link<GdbSessionListener, _jyx_telva_gdb::GdbStackLevelChangedEvent>(document) {
    attachToDebugger(document, this);
}

void CurrentStackLevelLink::run(Document* document) {
    GdbSession* gdb = gdbOf(document);
    if (gdb == nullptr) return;
    // The level is passed on unchanged. CurrentFileAndLineLink takes -1 as no selected frame, so
    // that value must not be altered here.
    setIntegerToModel(document, CurrentStackLevel, gdb->getCurrentStackLevel());
}

// ---- Breakpoints ---------------------------------------------------------------------

BreakpointListLink::BreakpointListLink(Document* document) : Link(document) {
    attachToDebugger(document, this);
}

void BreakpointListLink::run(Document* document) {
    // A nested call returns before its list is stored; the outer call, still in its loop below,
    // does the work.
    if (running) {
        again = true;
        return;
    }
    // The document owns this link: held, neither goes while the event loop
    // runs below.
    _jyx_telva_object::ObjRef<Document> keep(document);
    // Clears the flag on each way out, the returns inside the loop and exceptions included. Left
    // set, it would make every later report stop at the test above. Being declared after `keep`,
    // it is destroyed first, while the document that owns this link, and with it the flag, is
    // still held.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } scope(running);
    do {
        // Must be cleared before the list is read. If list B is reported while list A is being
        // applied, the mark set then survives, A is stored, and a second pass applies and stores
        // B. Clearing it at the end of the pass would lose B.
        again = false;
        // Looked up anew in each pass, since the event loop may have run since the last one and
        // the session may have gone.
        GdbSession* gdb = gdbOf(document);
        if (gdb == nullptr) return;
        TclObject list = gdb->getBreakpointList();
        // A null list (nothing reported yet) is no list of the debugger: it
        // changes no special list nor elaboration flag, and the model
        // refuses it.
        if (list.isNull()) return;
        if (BreakpointModel* model = document->getModel(BreakpointModel::ID))
            model->updateSpecialBreakpoints(list);
        // The variable gets an object of its own, separate from the one obtained from the session.
        TclObject copy = list;
        copy.makeNotShared();
        setListToModel(document, BreakpointList, copy);
    } while (again);
}

// ---- File and line -------------------------------------------------------------------

CurrentFileAndLineLink::CurrentFileAndLineLink(Document* document) : FlipFlopLink(document) {
    if (document == nullptr) return;
    document->addOwnedObject(this);
    static_cast<_jyx_telva_document::Command*>(this)->execute(document);
    listenToVariable<IntegerVariableModel>(document, CurrentStackLevel, this);
    listenToVariable<ListVariableModel>(document, CurrentStack, this);
}

void CurrentFileAndLineLink::run(Document* document) {
    if (document == nullptr) return;
    int level = getIntegerFromModel(document, CurrentStackLevel);
    TclObject value;
    if (level == -1) {
        value.set("");
        value << -1;
    } else {
        TclObject stack = getValueFromModel(document, CurrentStack);
        TclObject frame;
        // A level outside the stack leaves the frame null: with two frames, levels 0 and 1 find
        // one and level 2 does not. The null frame is then read as an empty one, so both cases
        // share the code below.
        if (level >= 0 && !stack.isNull() && level < stack.getElementCount())
            frame = stack.getElement(level);
        _jyx_telva_gdb::GdbFrame read(frame.isNull() ? TclObject("") : frame);
        value.set(read.file.isNull() ? "" : read.file.c_str());
        value << read.line;
    }
    setListToModel(document, CurrentFileAndLine, value);
}

// ---- Selecting a frame ---------------------------------------------------------------

SetStackLevelCommand::StackLevelLink::StackLevelLink(Document* document) : Link(document) {
    if (document == nullptr) return;
    document->addOwnedObject(this);
    static_cast<_jyx_telva_document::Command*>(this)->execute(document);
    listenToVariable<IntegerVariableModel>(document, CurrentStackLevel, this);
}

// The link cannot tell who wrote the variable, so a level published by CurrentStackLevelLink
// passes through here just like one chosen by the user.
void SetStackLevelCommand::StackLevelLink::run(Document* document) {
    if (document == nullptr) return;
    if (!_jyx_telva_document::DocumentManager::isCommandEnabled(document, SetStackLevelCommand::ID))
        return;
    // The command gets its level through the NewStackLevel variable, not as an argument. `level`
    // looks unused but must stay in scope until runCommand returns.
    _jyx_telva_utl::Local<int> level(SetStackLevelCommand::NewStackLevel,
                                     getIntegerFromModel(document, CurrentStackLevel));
    _jyx_telva_document::DocumentManager::runCommand(document, SetStackLevelCommand::ID);
}

// ---- The timing model ----------------------------------------------------------------

SwitchToTimingModelLink::SwitchToTimingModelLink(Document* document) : Link(document) {
    if (document == nullptr) return;
    document->addOwnedObject(this);
    static_cast<_jyx_telva_document::Command*>(this)->execute(document);
    listenToVariable<StringVariableModel>(document, CurrentTimingModel, this);
}

void SwitchToTimingModelLink::run(Document* document) {
    if (document == nullptr) return;
    String current = getStringFromModel(document, CurrentTimingModel);
    String actual = getStringFromModel(document, ActualTimingModel);
    if (current.isNull() && actual.isNull()) return;
    // Equal names end the run, so a repeated choice sends no second request. When just one of the
    // two is null they count as different and the run goes on.
    if (!current.isNull() && !actual.isNull() && current == actual) return;
    // Recorded before the session is looked up, so the variable follows the choice even without a
    // debugger. With current LT and actual AT, the actual becomes LT and then the switch to the LT
    // model is requested.
    setStringToModel(document, ActualTimingModel, current.isNull() ? "" : current.c_str());
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
    if (gdb == nullptr || current.isNull()) return;
    TclObject request;
    request.makeEmptyList();
    if (current == "AT")
        request << "::v2::switch_to_at_model";
    else if (current == "LT")
        request << "::v2::switch_to_lt_model";
    else
        return;
    gdb->call(request, true);
}

// ---- Status --------------------------------------------------------------------------

GdbStatusLink::GdbStatusLink(Document* document)
    : Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>(document),
      Link<GdbSessionListener, _jyx_telva_gdb::GdbIpcStatusChangedEvent>(document) {
    attachToDebugger(document, this);
}

void GdbStatusLink::run(Document* document) {
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    if (session == nullptr) return;
    SimulationSession::GdbStatusFlags flags = session->getGdbStatus();
    TclObject list;
    list.makeEmptyList();
    // Readers find the flags by position, so the order is fixed. A live, idle debugger with a live
    // target and idle IPC gives {1 0 1 0}.
    list << (flags.alive ? 1 : 0) << (flags.busy ? 1 : 0) << (flags.targetAlive ? 1 : 0)
         << (flags.ipcBusy ? 1 : 0);
    setListToModel(document, GdbStatusModel, list);
}

UpdateResimulateTriggerLink::UpdateResimulateTriggerLink(Document* document) : Link(document) {
    attachToDebugger(document, this);
}

void UpdateResimulateTriggerLink::run(Document* document) {
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    if (session == nullptr) return;
    SimulationSession::GdbStatusFlags flags = session->getGdbStatus();
    // Either one being dead is enough to write the trigger. Nothing here sets it back, and since
    // the link also runs when it is made, a session with no live target gets the trigger at once.
    if (flags.alive && flags.targetAlive) return;
    setStringToModel(document, ResimulateTrigger, "quit");
}

// ---- Function-call frame numbers -----------------------------------------------------

UpdateFunctionCallHandlesLink::UpdateFunctionCallHandlesLink(Document* document)
    : Link<VariableListener, VariableChangedEvent>(document),
      Link<CurrentProcessListener, CurrentProcessChangedEvent>(document) {
    if (document == nullptr) return;
    document->addOwnedObject(this);
    static_cast<_jyx_telva_document::Command*>(this)->execute(document);
    listenToVariable<ListVariableModel>(document, CurrentStack, this);
    // Both sources are needed: the process can change while the stack text stays the same, and the
    // stack can change within one process.
    if (auto* model =
            dynamic_cast<CurrentProcessModelInterface*>(document->getModel(CurrentProcess))) {
        CurrentProcessListener* listener = this;
        model->addListener(listener);
    }
}

void UpdateFunctionCallHandlesLink::run(Document* document) {
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    if (session == nullptr) return;
    systemc::Introspection* introspection = session->getIntrospection();
    types::TypesDataHolder* typesHolder = session->getTypesDataHolder();
    types::TypesData* types = typesHolder != nullptr ? typesHolder->getTypesData() : nullptr;
    if (introspection == nullptr || types == nullptr) return;
    // Done before the checks below, so that a stop with no logical process, or with a path that
    // names no process handle, leaves no numbers from the previous one.
    introspection->clearFrameNumbers();
    auto* model = dynamic_cast<CurrentProcessModel*>(document->getModel(CurrentProcess));
    if (model == nullptr) return;
    String path = model->getLogicalCurrentProcessHierarchicalPath();
    if (path.isNull()) return;
    const auto* process =
        dynamic_cast<const systemc::ProcessHandle*>(introspection->getHandleByVisibleName(path));
    if (process == nullptr) return;
    // Taken from the variable, not from the session, so the numbers match the stack last published
    // in the document.
    TclObject stack = getValueFromModel(document, CurrentStack);
    int count = stack.isNull() ? 0 : stack.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject address = stack.getElement(i).getElement(1);
        long value = address.getLong(-1);  // -1: not a number
        if (value == -1) continue;
        types::FunctionPointer function = types->getFunctionPointerByAddress(uint32_t(value));
        // A function without a call handle in this process may get one made here. Since `i` rises,
        // the later write wins: a function on frames 1 and 3 ends with 3.
        if (const systemc::FunctionCallHandle* call = process->getOrCreateFunctionCall(function))
            call->setFrameNumber(i);
    }
}

// The pointers are dropped because each constructor hands its link to the document; `document`
// must therefore not be null. The two stack links come before the links that read CurrentStack and
// CurrentStackLevel, whose first runs then find the values just published.
void createDebuggerLinks(Document* document) {
    new WaveListLink(document);
    new CurrentStackLink(document);
    new CurrentStackLevelLink(document);
    new BreakpointListLink(document);
    new CurrentFileAndLineLink(document);
    new SetStackLevelCommand::StackLevelLink(document);
    new SwitchToTimingModelLink(document);
    new GdbStatusLink(document);
    new UpdateResimulateTriggerLink(document);
    new UpdateFunctionCallHandlesLink(document);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
