// The run-control commands (see RunControlCommands.h).
#include "simulation/RunControlCommands.h"

#include <cassert>
#include <cstdio>
#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "gdb/GdbSession.h"
#include "sctime/SimTime.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SessionTime.h"
#include "simulation/TimeParamsHolder.h"
#include "systemc/Introspection.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

namespace {

// The simulator word of command class C (its kSimulatorWord) through the
// session's debugger, when it has one.
template <class C>
void sendSimulatorWord(SimulationSession* session) {
    static_assert(C::kSimulatorWord != nullptr, "a command that sends a simulator word has one");
    const char* word = C::kSimulatorWord;
    GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
    if (gdb == nullptr) return;
    // Trace requests still waiting for the deferred queue go first: a trace
    // asked for before the word (in the same turn of the event loop) holds
    // from the word on, as the program hears of it before it runs.
    MasterTraceManager* traces = session->getTraceManager();
    if (traces != nullptr && traces->getPendingCount() > 0 && gdb->isTargetAlive()) {
        _jyx_telva_object::ObjRef<MasterTraceManager> keep(traces);
        traces->flush(session);
        // The conversation may have run the event loop.
        gdb = session->getGdbSession();
        if (gdb == nullptr) return;
    }
    gdb->callSimulatorGuiCommand(TclObject(word));
}

// Writes `model` into the document's CurrentTimingModel (its listeners,
// SwitchToTimingModelLink among them, run at once).
void requestTimingModel(SimulationSession* session, const char* model) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return;
    Interfaces::setStringToModel(document, Interfaces::CurrentTimingModel, model);
}

}  // namespace

// clang-format off
void ContinueCommand::run(SimulationSession* s)             { sendSimulatorWord<ContinueCommand>(s); }
void StepCommand::run(SimulationSession* s)                 { sendSimulatorWord<StepCommand>(s); }
void NextCommand::run(SimulationSession* s)                 { sendSimulatorWord<NextCommand>(s); }
void FinishCommand::run(SimulationSession* s)               { sendSimulatorWord<FinishCommand>(s); }
void StepToNextProcessCommand::run(SimulationSession* s)    { sendSimulatorWord<StepToNextProcessCommand>(s); }
void StepToNextTimeCommand::run(SimulationSession* s)       { sendSimulatorWord<StepToNextTimeCommand>(s); }
void StepToNextDeltaCycleCommand::run(SimulationSession* s) { sendSimulatorWord<StepToNextDeltaCycleCommand>(s); }
void SendSIGINTCommand::run(SimulationSession* s)           { sendSimulatorWord<SendSIGINTCommand>(s); }
void SwitchToLTModeCommand::run(SimulationSession* s)       { requestTimingModel(s, "LT"); }
void SwitchToATModeCommand::run(SimulationSession* s)       { requestTimingModel(s, "AT"); }
// clang-format on

void PauseCommand::run(SimulationSession* session) {
    if (GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr) gdb->stop();
}

void UpdateSimulationCommand::run(SimulationSession* session) {
    GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
    if (gdb == nullptr) return;
    gdb->stop_and_eval_and_keep_state(TclObject("pelmar_send_idle"));
    gdb->makeConversationWithDebuggee(TclObject::listOf({"::pelmar_sc::update_simulation"}));
}

// ---- RunForCommand -----------------------------------------------------------------

LocalVariable<long double> RunForCommand::Magnitude(0);
LocalVariable<String> RunForCommand::TimeUnit;

void RunForCommand::run(SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return;
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr) return;
    long double magnitude = Magnitude.get();
    String unitName = TimeUnit.get();
    _jyx_telva_sctime::TimeParams params = TimeParamsHolder::timeParamsOf(session);
    _jyx_telva_sctime::SimTimeWithDelta now = currentTimeOf(session);
    // Throws "Invalid time unit" before anything is sent.
    const _jyx_telva_sctime::TimeUnit& unit =
        _jyx_telva_sctime::TimeUnit::get_ex(unitName.isNull() ? nullptr : unitName.c_str());
    // A time past the simulation's range is refused saying so (it would
    // read as no time).
    const unsigned long long duration =
        durationWithinRange(now.getTicks(), magnitude, &unit,
                            unitName.isNull() ? "" : unitName.c_str(), params, "run for");
    // No time, or less than one tick of the resolution, would set the
    // breakpoint where the program stands, past for it: the run would go on
    // to the program's end.
    if (duration == 0) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "%Lg", magnitude);
        _jyx_telva_utl::Exception::throwException(
            String((std::string("Cannot run for ") + shown + " " +
                    (unitName.isNull() ? "" : unitName.c_str()) +
                    ": the time is less than the simulation's time resolution")
                       .c_str()));
    }
    unsigned long long target = now.getTicks() + duration;
    unsigned long long old = (unsigned long long)getLongLongFromModel(document, OldTmpBreakTime);
    if (target != old) {
        if (old != ~0ULL)
            gdb->makeConversationWithDebuggee(TclObject::listOf(
                {"::pelmar_sc::remove_breakpoint_on_time", std::to_string(old).c_str()}));
        if (target != ~0ULL)
            gdb->makeConversationWithDebuggee(TclObject::listOf(
                {"::pelmar_sc::add_breakpoint_on_time", std::to_string(target).c_str()}));
        setLongLongToModel(document, OldTmpBreakTime, (long long)target);
    }
    sendSimulatorWord<RunForCommand>(session);
}

// ---- UntilCommand ----------------------------------------------------------------------

LocalVariable<String> UntilCommand::FileName;
LocalVariable<int> UntilCommand::LineNumber(0);

void UntilCommand::run(SimulationSession* session) {
    GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr;
    if (gdb == nullptr) return;
    // The file and line as one location of the debugger's ("FILE:LINE"),
    // reached once: the file alone would be read as a function's name.
    const std::string file = FileName.get().isNull() ? "" : FileName.get().c_str();
    const int line = LineNumber.get();
    if (!file.empty() && line > 0)
        gdb->until(String((file + ":" + std::to_string(line)).c_str()), 1);
    else
        gdb->until(String(file.c_str()), line);
}

// ---- GoToNextSoftwareInstructionCommand ---------------------------------------------

bool GoToNextSoftwareInstructionCommand::isEnabled(SimulationSession* session) {
    if (!EnabledWhenTargetCanContinue::isEnabled(session)) return false;
    return getBooleanFromModel(SimulationSession::getDocument(session),
                               EnableGoToNextSoftwareInstruction);
}

void GoToNextSoftwareInstructionCommand::run(SimulationSession* session) {
    if (GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr)
        gdb->gotoNextSoftwareInstructionCommand();
}

// ---- SetStackLevelCommand ----------------------------------------------------------------

LocalVariable<int> SetStackLevelCommand::NewStackLevel(0);

void SetStackLevelCommand::run(SimulationSession* session) {
    if (GdbSession* gdb = session != nullptr ? session->getGdbSession() : nullptr)
        gdb->frame(NewStackLevel.get());
}

// ---- SetCurrentProcessCommand ----------------------------------------------------------

LocalVariable<String> SetCurrentProcessCommand::ProcessHierarchicalPath;

void SetCurrentProcessCommand::run(SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return;
    systemc::Introspection* introspection = session->getIntrospection();
    if (introspection == nullptr || session->getGdbSession() == nullptr) return;
    auto* model = dynamic_cast<CurrentProcessModel*>(document->getModel(CurrentProcess));
    if (model == nullptr) return;
    model->setLogicalCurrentProcessHierarchicalPath(
        introspection->getProcessHierarchicalPathByActual(ProcessHierarchicalPath.get()));
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
