// The current-process model (see CurrentProcessModel.h).
#include "simulation/CurrentProcessModel.h"

#include <string>

#include "afs/Handle.h"
#include "design/DesignElementPointer.h"
#include "document/Document.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "gdb/GdbSession.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

CurrentProcessListener::~CurrentProcessListener() {}
CurrentProcessModelInterface::~CurrentProcessModelInterface() {}

CurrentProcessModelWrapper::CurrentProcessModelWrapper() {}
CurrentProcessModelWrapper::~CurrentProcessModelWrapper() {}

// The inner model is asked for on each call and not kept, so a change of it takes effect at once.
// Having no inner model answers the same null path as having no current process.
String CurrentProcessModelWrapper::getLogicalCurrentProcessHierarchicalPath() const {
    CurrentProcessModelInterface* inner = getCurrent();
    return inner != nullptr ? inner->getLogicalCurrentProcessHierarchicalPath() : String();
}

String CurrentProcessModelWrapper::getActualCurrentProcessHierarchicalPath() const {
    CurrentProcessModelInterface* inner = getCurrent();
    return inner != nullptr ? inner->getActualCurrentProcessHierarchicalPath() : String();
}

namespace {

// Two paths are equal when both are null or both are the same text.
bool samePath(const String& a, const String& b) {
    // Null is settled before the texts are compared. A null path and an empty but non-null one
    // count as different.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a == b;
}

// A null handle and a handle of another kind both give null, so callers need only one test after a
// lookup.
const systemc::ProcessHandle* asProcess(const systemc::Handle* handle) {
    return dynamic_cast<const systemc::ProcessHandle*>(handle);
}

// Marks the tree rows of the process named `visibleName` (registered under
// its descriptor) for a redraw: their icon and wait text show whether it is
// the current process. Nothing for null or a name that names no handle.
void redrawProcessRows(systemc::Introspection* introspection, const String& visibleName) {
    if (visibleName.isNull()) return;
    const systemc::Handle* handle = introspection->getHandleByVisibleName(visibleName);
    if (handle == nullptr) return;
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::scheduleRows(
        String(handle->getDescriptor().getString()));
}

}  // namespace

CurrentProcessModel::CurrentProcessModel(SimulationSession* session)
    : ObjectLink2(SimulationSession::getDocument(session)),
      simulationSession(session),
      logicalChanged(false),
      actualChanged(false) {
    Document* document = SimulationSession::getDocument(session);
    // Without a document the model stays unattached: no owner, no command executed and no debugger
    // listened to.
    if (document == nullptr) return;
    document->addOwnedObject(static_cast<CurrentProcessModelInterface*>(this));
    static_cast<_jyx_telva_document::Command*>(this)->execute(document);
    if (auto* gdb = dynamic_cast<GdbSession*>(document->getModel(GdbSession::ID))) {
        // The pointer is typed as the listener base first, so that addListener receives that side
        // of an object with several bases.
        _jyx_telva_gdb::GdbSessionListener* listener = this;
        gdb->addListener(listener);
    }
}

CurrentProcessModel::~CurrentProcessModel() {}

// Turns a SystemC path from the debugger into the name the user sees. The design's own nodes are
// searched first, then the dynamic processes; null means that neither knows the path, or that
// there is no introspection.
String CurrentProcessModel::visibleNameOfProcess(SimulationSession* session,
                                                 const String& systemcPath) {
    systemc::Introspection* introspection =
        session != nullptr ? session->getIntrospection() : nullptr;
    if (introspection == nullptr || systemcPath.isNull()) return String();
    if (const auto* process = asProcess(introspection->getDesignNodeBySystemCPath(systemcPath)))
        return process->getVisibleName();
    // Reached also when the design has a node at this path that is not a process.
    if (const systemc::Handle* dynamic = introspection->findMBDynamicProcessHandle(systemcPath))
        return dynamic->getVisibleName();
    return String();
}

// Only records what changed; the listeners are told later, by run(). Changes in between add up to
// one notice: if the logical process goes from A to B and back to A, the stored path is A again
// but the flag stays set, so run() still tells them once.
void CurrentProcessModel::fire(const _jyx_telva_gdb::GdbBeforeStatusChangedEvent&) {
    SimulationSession* session = simulationSession;
    // Without an introspection no path can be turned into a name, so the stored paths are kept
    // instead of being replaced by null.
    if (session == nullptr || session->getIntrospection() == nullptr) return;
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr) return;
    String actual = visibleNameOfProcess(session, gdb->getActualCurrentProcessPath());
    if (!samePath(actual, actualPath)) {
        // Both processes need a redraw, the one that stops being current and the one that becomes
        // it. The old name has to be used before the assignment below replaces it.
        redrawProcessRows(session->getIntrospection(), actualPath);
        redrawProcessRows(session->getIntrospection(), actual);
        actualPath = actual;
        actualChanged = true;
    }
    String logical = visibleNameOfProcess(session, gdb->getLogicalCurrentProcessPath());
    if (!samePath(logical, logicalPath)) {
        // A logical change is only recorded; unlike an actual one, it schedules no rows here.
        logicalPath = logical;
        logicalChanged = true;
    }
}

void CurrentProcessModel::run(SimulationSession*) {
    if (!logicalChanged && !actualChanged) return;
    // The flags are cleared before the listeners run. A listener that selects another process sets
    // logicalChanged again, and clearing afterwards would lose that change for the next run().
    logicalChanged = false;
    actualChanged = false;
    tellListeners();
}

void CurrentProcessModel::reset() {
    logicalPath = String();
    logicalChanged = false;
    actualChanged = false;
    // Listeners are told whether or not a change was pending; with the flags cleared first, the
    // next run() does not repeat the notice.
    tellListeners();
}

void CurrentProcessModel::tellListeners() { notifyListeners(CurrentProcessChangedEvent()); }

void CurrentProcessModel::setLogicalCurrentProcessHierarchicalPath(const String& path) {
    // Choosing the process that is already current sends nothing. A null path is never cut short
    // here, so a request for no particular process reaches the debugger even when the stored path
    // is null too.
    if (!path.isNull() && samePath(path, logicalPath)) return;
    // The stored path is left alone: the status event takes it from the debugger. Setting the flag
    // makes the next run() tell the listeners even if the debugger stays on the same process, so
    // they can drop a selection that did not take effect.
    logicalChanged = true;
    SimulationSession* session = simulationSession;
    GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
    if (gdb == nullptr) return;
    // Both addresses stay 0 for a null path, without an introspection, or when the name is not
    // that of a process. The command is sent all the same, with 0 0.
    long processAddress = 0;
    unsigned long dataAddress = 0;
    systemc::Introspection* introspection = session->getIntrospection();
    if (!path.isNull() && introspection != nullptr) {
        if (const auto* process = asProcess(introspection->getHandleByVisibleName(path))) {
            const design::DesignElementPointer& element = process->getDesignElement();
            // Addresses of the 32-bit program: unsigned in the design,
            // sent as the debugger reads them.
            processAddress = long(element.getDesignElementActualPointer());
            dataAddress = element.getPointerToProcessRunningData();
        }
    }
    TclObject script;
    script.makeEmptyList();
    // Addresses go out as decimal words: 4096 and 8192 give "::v2::gdb::switch_to_process 4096
    // 8192". Building them as a list keeps each value a single word when the string is evaluated.
    script << "::v2::gdb::switch_to_process" << std::to_string(processAddress).c_str()
           << std::to_string(dataAddress).c_str();
    gdb->stop_and_eval_and_keep_state(TclObject(script.getString()));
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
