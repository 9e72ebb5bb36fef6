// The status notifier of one simulation (see TclAPINotifier.h).
#include "simulation/TclAPINotifier.h"

#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "sctime/SimTime.h"
#include "simulation/KeptModel.h"
#include "simulation/SessionProcesses.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::BasicModel;
using _jyx_telva_document::tcl::VariableListener;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_tcl::utl::TclObject;

namespace {

// Turns changes of the watched document models into one list of {name value} notifications for the
// simulation's listeners. The constructor attaches one listener per table slot; a change marks
// that listener and schedules the notifier as a command through FlipFlop. When the command runs,
// it collects the marked slots, clears their marks and reads the values at that moment, so several
// changes of a slot before a run give one notification with the latest value. The slot index ties
// the table to the listeners, so both must keep the same order.
enum class Watched { List, Integer, String, Boolean, CurrentProcess };

// The watched pieces, in slot order (see the header).
// clang-format off
const struct {
    // Also compared by address in appendSlot to single out the debugger status and the time, so an
    // entry must point at the Interfaces object itself, not at a copy.
    const InterfaceID* id;
    // Decides how the model is looked up and how its value is read. If it does not match the
    // model's kind, the lookup gives null and the slot gets no change events.
    Watched kind;
    // First element of the pair sent. The CurrentProcess slot sends a second pair,
    // current_process, which is not in this table.
    const char* notification;
} kNotifierSlots[TclAPINotifier::kSlots] = {
    {&Interfaces::GdbStatusModel,                     Watched::List,           "gdb_status"},
    {&Interfaces::CurrentStack,                       Watched::List,           "stack"},
    {&Interfaces::CurrentStackLevel,                  Watched::Integer,        "stacklevel"},
    {&Interfaces::CurrentTime,                        Watched::List,           "current_time"},
    {&Interfaces::CurrentProcess,                     Watched::CurrentProcess, "process_list"},
    {&Interfaces::BreakpointList,                     Watched::List,           "current_breakpoints"},
    {&Interfaces::RestBreakpointList,                 Watched::List,           "scheduled_breakpoints"},
    {&Interfaces::CurrentFileAndLine,                 Watched::List,           "current_file_and_line"},
    {&Interfaces::WaveInfoList,                       Watched::List,           "wave_list"},
    {&_jyx_telva_v2::Interfaces::AcquireMode,         Watched::String,         "acquire_mode"},
    {&_jyx_telva_v2::Interfaces::ShowSmallHelp,       Watched::Boolean,        "show_small_help"},
    {&_jyx_telva_v2::Interfaces::AccelerateAnalysis,  Watched::Boolean,        "accelerate_analysis"},
};
// clang-format on

// The variable model of a slot when the document's model has the slot's
// kind; null otherwise.
BasicModel* variableOfSlot(Document* document, Watched kind, const InterfaceID& id) {
    switch (kind) {
        case Watched::List:
            return Interfaces::findModel<Interfaces::ListVariableModel>(document, id);
        case Watched::Integer:
            return Interfaces::findModel<Interfaces::IntegerVariableModel>(document, id);
        case Watched::String:
            return Interfaces::findModel<Interfaces::StringVariableModel>(document, id);
        case Watched::Boolean:
            return Interfaces::findModel<Interfaces::BooleanVariableModel>(document, id);
        // Not a variable model: the constructor and appendSlot look it up as
        // CurrentProcessModelInterface instead.
        case Watched::CurrentProcess:
            return nullptr;
    }
    return nullptr;
}

// The value goes in as a single element, so a list stays nested and the result has two elements,
// as in {stacklevel 3}.
TclObject pair(const char* name, const TclObject& value) {
    TclObject notification;
    notification.makeEmptyList();
    notification << name << value;
    return notification;
}

TclObject flag(bool value) { return TclObject(value ? 1 : 0); }

}  // namespace

// ---- InternalListener ------------------------------------------------------------------

TclAPINotifier::InternalListener::InternalListener(Document* document, TclAPINotifier* notifier)
    : document(document), notifier(notifier) {}

TclAPINotifier::InternalListener::~InternalListener() {}

// The event's content is ignored, because appendSlot reads the model itself when the command runs.
void TclAPINotifier::InternalListener::fire(const _jyx_telva_document::tcl::VariableChangedEvent&) {
    changedNow();
}

void TclAPINotifier::InternalListener::fire(const CurrentProcessChangedEvent&) { changedNow(); }

void TclAPINotifier::InternalListener::changedNow() {
    // Marked before the scheduling below, so the command finds the slot changed whenever it runs.
    changed = true;
    TclAPINotifier* target = notifier;
    Document* owner = document;
    if (target != nullptr && owner != nullptr)
        _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(owner, target);
}

// ---- TclAPINotifier --------------------------------------------------------------------

TclAPINotifier::TclAPINotifier(Document* document)
    : document(document), session(SimulationSession::getSimulationSession(document)) {
    if (document == nullptr || session == nullptr) return;
    document->addOwnedObject(this);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        InternalListener* listener = new InternalListener(document, this);
        // Stored even when the document has no matching model; such a listener is attached to
        // nothing and receives no events.
        listeners[slot] = listener;
        const InterfaceID& id = *kNotifierSlots[slot].id;
        if (kNotifierSlots[slot].kind == Watched::CurrentProcess) {
            if (auto* model = Interfaces::findModel<CurrentProcessModelInterface>(document, id))
                model->addListener(listener);
        } else if (BasicModel* model = variableOfSlot(document, kNotifierSlots[slot].kind, id)) {
            // The listener takes both kinds of event; this conversion picks its VariableListener
            // side for addListener.
            VariableListener* variableListener = listener;
            model->addListener(variableListener);
        }
    }
}

TclAPINotifier::~TclAPINotifier() {}

// The result follows slot order, not the order of the changes: if the time changes first and the
// stack second, stack (slot 1) still comes before current_time (slot 3).
TclObject TclAPINotifier::collectNotifications() {
    TclObject notifications;
    notifications.makeEmptyList();
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        InternalListener* listener = listeners[slot];
        if (listener == nullptr || !listener->isChanged()) continue;
        // Cleared before the value is read, so a change arriving during the read marks the slot
        // again for a later run instead of being lost.
        listener->clearChanged();
        appendSlot(slot, notifications);
    }
    return notifications;
}

void TclAPINotifier::appendSlot(std::size_t slot, TclObject& notifications) {
    Document* owner = document;
    SimulationSession* target = session;
    if (owner == nullptr || target == nullptr) return;
    const InterfaceID& id = *kNotifierSlots[slot].id;
    const char* name = kNotifierSlots[slot].notification;
    switch (kNotifierSlots[slot].kind) {
        case Watched::List:
            // The model only signals the change; the value is built from the session's flags, for
            // example {-alive 1 -busy 0 -target-alive 1 -ipc-busy 0}.
            if (&id == &Interfaces::GdbStatusModel) {
                SimulationSession::GdbStatusFlags flags = target->getGdbStatus();
                TclObject value;
                value.makeEmptyList();
                value << "-alive" << flag(flags.alive) << "-busy" << flag(flags.busy)
                      << "-target-alive" << flag(flags.targetAlive) << "-ipc-busy"
                      << flag(flags.ipcBusy);
                notifications << pair(name, value);
            } else if (&id == &Interfaces::CurrentTime) {
                // Sends two forms of the time: the stored value and its text, printed with the
                // session's time parameters. A null value gives an empty first element and the
                // text of a default-constructed time.
                TclObject value = Interfaces::getValueFromModel(owner, id);
                _jyx_telva_sctime::SimTimeWithDelta time =
                    value.isNull() ? _jyx_telva_sctime::SimTimeWithDelta()
                                   : _jyx_telva_sctime::SimTimeWithDelta(value);
                _jyx_telva_utl::StringBuffer text;
                time.print(text, TimeParamsHolder::timeParamsOf(target));
                TclObject both;
                both.makeEmptyList();
                both << (value.isNull() ? TclObject("") : value) << text.makeString();
                notifications << pair(name, both);
            } else {
                TclObject value = Interfaces::getValueFromModel(owner, id);
                // Null becomes an empty string, so the pair keeps its second element.
                notifications << pair(name, value.isNull() ? TclObject("") : value);
            }
            break;
        case Watched::Integer:
            notifications << pair(name, TclObject(Interfaces::getIntegerFromModel(owner, id)));
            break;
        case Watched::String:
        case Watched::Boolean: {
            BasicModel* model = variableOfSlot(owner, kNotifierSlots[slot].kind, id);
            // A missing model, or one of another kind, is reported as an empty string too.
            TclObject value = model != nullptr ? model->getValue() : TclObject();
            notifications << pair(name, value.isNull() ? TclObject("") : value);
            break;
        }
        case Watched::CurrentProcess: {
            TclObject processes;
            processes.makeEmptyList();
            // Without this model process_list is still sent, with an empty list.
            if (auto model = keptModel<SessionProcesses>(target))
                model->collectProcessList(processes);
            notifications << pair(name, processes);
            auto* model = Interfaces::findModel<CurrentProcessModelInterface>(owner, id);
            TclObject paths;
            paths.makeEmptyList();
            if (model != nullptr) {
                // The logical path goes first and the actual one second; an absent path becomes an
                // empty string, so receivers can rely on both positions.
                _jyx_telva_utl::String logical = model->getLogicalCurrentProcessHierarchicalPath();
                _jyx_telva_utl::String actual = model->getActualCurrentProcessHierarchicalPath();
                paths << (logical.isNull() ? "" : logical.c_str())
                      << (actual.isNull() ? "" : actual.c_str());
            } else {
                paths << ""
                      << "";
            }
            notifications << pair("current_process", paths);
            break;
        }
    }
}

void TclAPINotifier::run(Document* target) {
    if (target == nullptr) return;
    SimulationSession* live = session;
    // Returning before the collection leaves the marks untouched.
    if (live == nullptr) return;
    TclObject notifications = collectNotifications();
    // The call is made even when no slot was marked; the list is then empty.
    notify_simulation_listeners(live->getSessionNumber(), notifications);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
