// v2_simulate's commands (Verbs.h): the handlers, the table of verbs
// that runs them, and the command loop.
#include "v2-simulate/Verbs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "access/SpecialWatches.h"
#include "afs/Handle.h"
#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbStack.h"
#include "object/Object.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/BreakpointModel.h"
#include "simulation/ConversionModel.h"
#include "simulation/HandleBreakpoints.h"
#include "simulation/LifeCycleModel.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceModel.h"
#include "simulation/WatcherModel.h"
#include "simulation/WaveModel.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/FifoHandles.h"
#include "utl/LocalVariable.h"
#include "v2-simulate/Browser.h"

namespace _jyx_telva_v2 {
namespace simulate {

// The most a commands file may hold.
const size_t kMostCommandBytes = size_t(16) << 20;

bool readCommandsText(const std::string& file, std::string& text, std::string& error) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    struct stat status;
    if (::fstat(::fileno(in), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(in);
        error = "cannot read " + file + ": it is a directory";
        return false;
    }
    text.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (text.size() + n > kMostCommandBytes) {
            std::fclose(in);
            error = file + " holds more than " + std::to_string(kMostCommandBytes >> 20) +
                    " MiB: no commands file";
            return false;
        }
        text.append(buffer, n);
    }
    const bool failed = std::ferror(in) != 0;
    const int reason = errno;
    std::fclose(in);
    if (failed) error = "cannot read " + file + ": " + std::strerror(reason);
    return !failed;
}

namespace {

// Why `word` cannot be one of the program's arguments ("a NUL character",
// "a line end"), "" when it can: the debugger side's split of it, quoted.
std::string programArgumentProblem(const std::string& word) {
    std::string quoted;
    simulation::SimulationParameters::appendArgument(
        String(word.c_str()), simulation::SimulationParameters::ShellQuoted, quoted);
    return simulation::SimulationParameters::argumentsProblem(quoted);
}

bool wordIs(const std::string& word, WordIs check) {
    switch (check) {
        case WordIs::Anything:
            return true;
        case WordIs::ProgramArgument:
            return programArgumentProblem(word).empty();
        case WordIs::NonNegativeNumber:
            return TclObject(word.c_str()).getLDouble(-1) >= 0;
        case WordIs::NonNegativeInteger:
            return TclObject(word.c_str()).getLong(-1) >= 0;
        case WordIs::PositiveInteger:
            return TclObject(word.c_str()).getLong(-1) > 0;
        case WordIs::OneLetter:
            return word.size() == 1;
    }
    return false;
}

// Checks a command's words against its verb's rule (kVerbs); throws the
// refusal after `where`.
void checkVerb(const std::vector<std::string>& words, const std::string& where) {
    const std::string& verb = words[0];
    const int count = int(words.size());
    for (size_t i = 0; i < kVerbCount; ++i) {
        const VerbRule& rule = kVerbs[i];
        if (verb != rule.verb) continue;
        bool fits = rule.words < 0 ? count >= -rule.words : count == rule.words;
        fits = fits && (rule.checked < 0 || wordIs(words[rule.checked], rule.check)) &&
               (!rule.browseOnly || theState.run.browse);
        if (!fits) Exception::throwException(String((where + verb + " " + rule.refusal).c_str()));
        // Every word after the verb: the first that breaks the rule named.
        for (size_t w = 1; rule.checked < 0 && w < words.size(); ++w)
            if (!wordIs(words[w], rule.check))
                Exception::throwException(
                    String((where + verb + " " + rule.refusal + ": its word " + std::to_string(w) +
                            " holds " + programArgumentProblem(words[w]))
                               .c_str()));
        return;
    }
    std::string known;
    for (size_t i = 0; i < kVerbCount; ++i)
        known += std::string(known.empty() ? "" : ", ") + kVerbs[i].verb;
    Exception::throwException(
        String((where + "unknown command \"" + verb + "\" (" + known + ")").c_str()));
}

}  // namespace

std::vector<Command> readCommands(const std::string& file, const std::string& whole) {
    std::vector<Command> commands;
    size_t start = 0;
    for (int number = 1; start < whole.size(); ++number) {
        size_t end = whole.find('\n', start);
        if (end == std::string::npos) end = whole.size();
        const size_t length = end - start;
        std::string where = file + ":" + std::to_string(number) + ": ";
        // Longer than a debugger's command line may be (what a line costs
        // grows with it): refused before it is copied or its words read.
        if (length > simulation::kDebuggerCommandLimit)
            Exception::throwException(
                String((where + "the line is longer than " +
                        std::to_string(simulation::kDebuggerCommandLimit >> 20) + " MiB (" +
                        std::to_string(length) + " bytes)")
                           .c_str()));
        const std::string text = whole.substr(start, length);
        start = end + 1;
        if (text.find('\0') != std::string::npos)
            Exception::throwException(String((where + "a NUL byte in the line").c_str()));
        size_t first = text.find_first_not_of(" \t\r\v\f");
        if (first == std::string::npos || text[first] == '#') continue;
        TclObject line(text.c_str());
        int count = 0;
        if (Tcl_ListObjLength(nullptr, line.getTclObj(), &count) != TCL_OK)
            Exception::throwException(String((where + "not a Tcl list: " + text).c_str()));
        // No words: white space that Tcl skips (a backslash-newline, ...).
        if (count == 0) continue;
        Command command{number, {}};
        for (int i = 0; i < count; ++i) command.words.push_back(line.getElement(i).getString(""));
        checkVerb(command.words, where);
        commands.push_back(command);
    }
    return commands;
}

std::pair<std::string, std::string> programEnd(const simulation::SimulationSession* session) {
    const TclObject& report = session->getAtExitReport();
    if (report.isNull() || report.getElementCount() != 2) return {};
    const std::string how = report.getElement(0).getString("");
    const std::string what = report.getElement(1).getString("");
    if (how == "exited")
        return {"status " + what, what == "0" ? "" : "the program exited with status " + what};
    if (how == "signalled") return {"signal " + what, "the program ended by signal " + what};
    return {};
}

namespace {

// The refusal of a command that needs the program, which is not there: the
// debugger ended (killed, crashed: nothing of the run answers any more),
// else the program is not running.
[[noreturn]] void refuseNotRunning(GdbSession* gdb) {
    Exception::throwException(String(
        gdb != nullptr && !gdb->isAlive() ? "the debugger ended" : "the program is not running"));
    std::abort();
}

// Prints the stack the session was last told of, as the window's Stack tab
// shows it: a line "frame I FUNCTION FILE:LINE" each (see Verbs.h).
void printFrames(GdbSession* gdb) {
    const _jyx_telva_gdb::GdbStack& stack = gdb->getCurrentStack();
    for (int i = 0; i < stack.getFrameCount(); ++i) {
        _jyx_telva_gdb::GdbFrame frame = stack.getFrame(i);
        std::cout << "frame " << i << " "
                  << oneLine(frame.function.isNull() ? "" : frame.function.c_str()) << " "
                  << oneLine(frame.file.isNull() ? "" : frame.file.c_str()) << ":" << frame.line
                  << "\n";
    }
}

// Prints a stop the program did not receive a signal at (see Verbs.h): the
// control's (`stop`, the debugger side's reported stop), or gdb's own with
// the simulation's time where it stands.
void printTimedStop(Document* document, GdbSession* gdb, TclObject stop) {
    std::string reason = "debugger";
    if (stop.getElementCount() < 4) {
        // A stop of gdb's own: the simulation's time and delta where it
        // stands (nothing when the program has no simulation yet).
        stop = gdb->call_ex(listOf({"::gdb::control::now"}), true);
    } else {
        reason = stop.getElement(0).getString("");
        stop = listOf({stop.getElement(1), stop.getElement(2), stop.getElement(3)});
    }
    if (stop.getElementCount() < 3) {
        std::cout << "stop " << oneLine(reason) << "\n";
        return;
    }
    std::string process = stop.getElement(2).getString("");
    std::cout << "stop " << oneLine(reason) << " time " << oneLine(stop.getElement(0).getString(""))
              << " delta " << oneLine(stop.getElement(1).getString("")) << " process "
              << (process.empty() ? "-" : oneLine(process)) << "\n";
    simulation::Interfaces::setListToModel(document, simulation::Interfaces::CurrentTime,
                                           listOf({stop.getElement(0), stop.getElement(1)}));
}

// Prints the program's stop or end (see Verbs.h). The recording position
// at the stop ("" after the end), asked for in the same exchange as the
// stop's signal and reason.
std::string printStop(Document* document, GdbSession* gdb) {
    // The debugger gone without the program's end reported: no end of the
    // program's, the run's failure (the program goes with its debugger).
    const simulation::SimulationSession* ended =
        simulation::SimulationSession::getSimulationSession(document);
    if (!gdb->isAlive() && (ended == nullptr || !ended->getIsAtExit())) refuseNotRunning(gdb);
    if (!gdb->isTargetAlive()) {
        const simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(document);
        std::pair<std::string, std::string> end;
        if (session != nullptr && session->getIsAtExit()) end = programEnd(session);
        std::cout << "end" << (end.first.empty() ? "" : " " + end.first) << "\n";
        if (!end.second.empty()) theState.programFault = end.second;
        return "";
    }
    const TclObject asked =
        gdb->call_ex(listOf({"eval",
                             "list [::gdb::session::stop_signal] [::gdb::control::reported_stop] "
                             "[::gdb::control::recording_position]"}),
                     true);
    // A signal stops the program where it received it, as under gdb; an
    // interrupt (SIGINT) is the debugger's own. The control's trap is no
    // signal (the session hears it as a breakpoint): a SIGTRAP is the
    // program's own (raise, int3).
    const std::string signal = asked.getElement(0).getString("");
    if (!signal.empty() && signal != "SIGINT") {
        // With the simulation's time and delta where the program received
        // it (none before SystemC made its simulation).
        const TclObject now = gdb->call_ex(listOf({"::gdb::control::now"}), true);
        std::cout << "stop signal " << oneLine(signal);
        if (now.getElementCount() >= 3) {
            const std::string process = now.getElement(2).getString("");
            std::cout << " time " << oneLine(now.getElement(0).getString("")) << " delta "
                      << oneLine(now.getElement(1).getString("")) << " process "
                      << (process.empty() ? "-" : oneLine(process));
        }
        std::cout << "\n";
        theState.programFault = "the program received signal " + signal;
    } else {
        printTimedStop(document, gdb, asked.getElement(1));
    }
    printFrames(gdb);
    return asked.getElement(2).getString("0");
}

// The position of a recording converted to its end: past any offset.
const unsigned long long kWholeRecording = ~0ULL;

// The converter's reports as the tool hears them.
class ConverterReports : public simulation::ConverterClientListener {
  public:
    void fire(const WaveDatabaseUpdatedEvent& event) override {
        ++waveReports;
        reached = event.first;
    }
    void fire(const AnalysisDatabaseUpdatedEvent&) override {}
    int waveReports = 0;
    TclObject reached;
};

// The converter's listener, made at the first conversion.
_jyx_telva_object::ObjRef<ConverterReports> converterReports;

// After a stop: the converter's update up to the program's recording
// position `stopPosition` (printStop's) when it moved, its report awaited
// and printed (see Verbs.h). After the program's end, whose recorder
// completed the recording, the recording is converted to its end
// ("converted all").
void convertRecording(simulation::SimulationSession* session, const std::string& stopPosition) {
    GdbSession* gdb = session->getGdbSession();
    simulation::ConverterClient* client = simulation::ConversionModel::of(session)->getClient();
    if (gdb == nullptr || client == nullptr) return;
    unsigned long long position = kWholeRecording;
    if (gdb->isTargetAlive()) {
        position = std::strtoull(stopPosition.c_str(), nullptr, 10);
    } else {
        struct stat recording;
        if (!session->getIsAtExit() || ::stat(getHistoryFileName(session).c_str(), &recording) != 0)
            return;
    }
    if (position <= theState.convertedPosition) return;
    theState.convertedPosition = position;
    if (converterReports == nullptr) {
        converterReports = new ConverterReports;
        simulation::ConverterClientListener* listener = converterReports;
        client->addListener(listener);
    }
    const int before = converterReports->waveReports;
    simulation::ConversionModel::of(session)->update(position);
    if (!waitUntil([&] { return converterReports->waveReports > before; }, kStartMilliseconds))
        Exception::throwException(String("the converter did not report"));
    const TclObject& reached = converterReports->reached;
    std::cout << "converted "
              << (position == kWholeRecording ? std::string("all") : std::to_string(position))
              << " time "
              << (reached.getElementCount() > 0 ? reached.getElement(0).getString("") : "0")
              << " delta "
              << (reached.getElementCount() > 1 ? reached.getElement(1).getString("") : "0")
              << "\n";
}

// Whether the program stopped or ended (or the debugger is gone).
bool settled(GdbSession* gdb) {
    if (!gdb->isAlive() || !gdb->isTargetAlive()) return true;
    if (gdb->isBusy() || gdb->isIpcBusy()) return false;
    // The program's exit stop is no stop: the debugger side lets the
    // program go on from it unseen. A program that runs is not stopped
    // either, whatever the session has heard so far: the debugger side
    // answers after it took the request that set the program going, which
    // may come before the session hears that the program runs.
    return gdb->call_ex(listOf({"eval",
                                "expr {[gdb_program running] || "
                                "[::gdb::control::going_on]}"}),
                        true)
               .getLong(0) != 1;
}

}  // namespace

void runControl(simulation::SimulationSession* session, const char* name,
                const std::vector<std::string>& arguments, long interruptAfter) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive()) refuseNotRunning(gdb);
    // The enable flags follow the debugger at the queue's discharge.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    runDocumentCommand(document, name, arguments);
    {
        WaitingForStop waiting(document);
        if (interruptAfter >= 0 &&
            !waitUntil([gdb] { return settled(gdb); }, int(interruptAfter))) {
            _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
            std::cout << "interrupt" << std::endl;
            runDocumentCommand(document, "SendSIGINTCommand", {});
        }
        if (!waitUntil([gdb] { return settled(gdb); }, kStartMilliseconds))
            Exception::throwException(String("the program did not stop"));
    }
    convertRecording(session, printStop(document, gdb));
}

void endConversions() { converterReports = nullptr; }

bool waitProgramStopped(GdbSession* gdb) {
    TclObject ask = listOf({"expr", "![gdb_program alive] || ![gdb_program running]"});
    return waitUntil([&] { return !gdb->isAlive() || gdb->call_ex(ask, true).getLong(0) == 1; },
                     kStartMilliseconds) &&
           waitUntil([gdb] { return !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy()); },
                     kStartMilliseconds);
}

namespace {

// A new program's recording starts anew: its converter and positions are
// the new run's.
void forgetRecording() {
    endConversions();
    theState.convertedPosition = 0;
}

void awaitBreakpointsHeard(Document* document, GdbSession* gdb, const TclObject& listed);

// The debugger side resets the run: a new program in the same debugger,
// stopped in sc_main again (gdb keeps the breakpoint there, put back into
// the program for it), also once the program ended, as gdb's run starts
// one.
void resetRun(simulation::SimulationSession* session) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isAlive())
        Exception::throwException(String("there is no run to reset"));
    forgetRecording();
    placeStartBreakpoint(session, true);
    gdb->call_ex(listOf({"::v2::gdb::reset_simulation"}), true);
    std::cout << "reset\n";
    if (!waitProgramStopped(gdb) || !gdb->isTargetAlive())
        Exception::throwException(String("the program did not stop in sc_main again"));
    printStop(document, gdb);
    placeStartBreakpoint(session, false);
}

// The document's ResimulateCommand, as the window's Restart runs it: a new
// debugger and program, also once the program ended; with arguments they
// are the program's words from now on, each as given (an empty one
// included: each quoted for the debugger side's split, the run's
// CommandLineArgs), else the last start's are. Prints "restart" and the new
// program's first stop (in sc_main while the run keeps its breakpoint
// there), at which the start's restoring ends, as at the tool's own start.
void restartRun(simulation::SimulationSession* session, const Words& words) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr)
        Exception::throwException(String("there is no run to restart"));
    if (words.size() > 1) {
        std::string line;
        for (size_t i = 1; i < words.size(); ++i)
            simulation::SimulationParameters::appendArgument(
                String(words[i].c_str()), simulation::SimulationParameters::ShellQuoted, line);
        simulation::Interfaces::setStringToModel(document, simulation::Interfaces::CommandLineArgs,
                                                 line.c_str());
    }
    forgetRecording();
    placeStartBreakpoint(session, true);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    runDocumentCommand(document, "ResimulateCommand", {});
    std::cout << "restart\n";
    if (!waitProgramStopped(gdb) || !gdb->isAlive())
        Exception::throwException(String("the program did not stop after its restart"));
    simulation::LifeCycleModel::finishResimulateTransaction(document);
    printStop(document, gdb);
    placeStartBreakpoint(session, false);
}

// Waits until the session heard of the debugger's breakpoint list
// `listed`: the debugger reports a new list to the session, which takes it
// at the queue's discharge and tells the program the changes of its event,
// channel and process watches then, so that the next command finds them
// made.
void awaitBreakpointsHeard(Document* document, GdbSession* gdb, const TclObject& listed) {
    typedef simulation::Interfaces I;
    if (!waitUntil(
            [&] {
                _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
                return !gdb->isAlive() ||
                       I::getListFromModel(document, I::BreakpointList).getString("") ==
                           std::string(listed.getString(""));
            },
            kStartMilliseconds))
        Exception::throwException(String("the session did not hear of the breakpoints"));
    if (!gdb->isAlive()) refuseNotRunning(gdb);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    if (!waitUntil([gdb] { return !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy()); },
                   kStartMilliseconds))
        Exception::throwException(String("the debugger did not answer"));
}

}  // namespace

void placeStartBreakpoint(simulation::SimulationSession* session, bool inProgram) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isAlive()) return;
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    const TclObject records = listOf({"::gdb::breakpoints::records"});
    const TclObject before = gdb->call_ex(records, true);
    const int number = _jyx_telva_gdb::GdbBreakpoint(
                           _jyx_telva_gdb::GdbBreakpoint::findGdbBreakpointByFunctionName(
                               before, String("sc_main")))
                           .getId();
    if (number < 0) return;
    gdb->gdb_cmd_ex(String(((inProgram ? "enable " : "disable ") + std::to_string(number)).c_str()),
                    true);
    const TclObject after = gdb->call_ex(records, true);
    if (after.getString("") != std::string(before.getString("")))
        awaitBreakpointsHeard(document, gdb, after);
}

namespace {

// The document's LoadBreakpointsCommand on `file`; prints how many
// breakpoints the run has then (the debugger side's list, once it changed
// and the session heard of it, or after a while when the file changes
// nothing).
void loadBreakpoints(simulation::SimulationSession* session, const std::string& file) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isAlive()) refuseNotRunning(gdb);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    TclObject records = listOf({"::gdb::breakpoints::records"});
    const std::string before = gdb->call_ex(records, true).getString("");
    runDocumentCommand(document, "LoadBreakpointsCommand", {"File", file});
    TclObject after;
    const bool changed = waitUntil(
        [&] {
            after = gdb->call_ex(records, true);
            return after.getString("") != before;
        },
        5000);
    if (changed) awaitBreakpointsHeard(document, gdb, after);
    std::cout << "breakpoints " << after.getElementCount() << "\n";
}

// The document's breakpoint command `name` with its arguments (key value
// ...); prints how many breakpoints the run has once the debugger's list
// changed ("breakpoints N"). A command that changes nothing fails.
void changeBreakpoints(simulation::SimulationSession* session, const char* name,
                       const std::vector<std::string>& arguments) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive()) refuseNotRunning(gdb);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    TclObject records = listOf({"::gdb::breakpoints::records"});
    const TclObject listed = gdb->call_ex(records, true);
    const std::string before = listed.getString("");
    // Deleting from an empty list changes nothing there is to wait for.
    if (std::strcmp(name, "DeleteAllGdbBreakpointsCommand") == 0 && listed.getElementCount() == 0) {
        std::cout << "breakpoints 0\n";
        return;
    }
    // A request the debugger refuses (gdb's error: a file name with an
    // unmatched quote) changes nothing: its count of refusals moves instead.
    TclObject refusals = listOf({"::gdb::session::refusals"});
    const long refusedBefore = gdb->call_ex(refusals, true).getElement(0).getLong(0);
    runDocumentCommand(document, name, arguments);
    TclObject after;
    TclObject refused;
    if (!waitUntil(
            [&] {
                after = gdb->call_ex(records, true);
                if (after.getString("") != before) return true;
                refused = gdb->call_ex(refusals, true);
                return refused.getElement(0).getLong(0) != refusedBefore;
            },
            kStartMilliseconds))
        Exception::throwException(String("the debugger's breakpoints did not change"));
    if (after.getString("") == before)
        Exception::throwException(String(("the debugger refused the breakpoint: " +
                                          std::string(refused.getElement(1).getString("")))
                                             .c_str()));
    awaitBreakpointsHeard(document, gdb, after);
    std::cout << "breakpoints " << after.getElementCount() << "\n";
}

std::vector<String> watchTexts(simulation::SimulationSession* session,
                               const std::vector<TclObject>& descriptors, char letter);

// After a breakpoint on the process `handle` (shown as `path`) was set:
// a process the program has not made yet, or one that has ended (its watch
// read), said as the window says it (simulation::unmadeProcessNote,
// endedProcessNote); nothing for any other object.
void sayWhatCannotStop(simulation::SimulationSession* session,
                       const _jyx_telva_v2::systemc::Handle* handle, const std::string& path) {
    if (dynamic_cast<const _jyx_telva_v2::systemc::ProcessHandle*>(handle) == nullptr) return;
    const std::string unmade = simulation::unmadeProcessNote(handle, path);
    if (!unmade.empty()) {
        std::cout << unmade << "\n";
        return;
    }
    const String watch = watchTexts(session, {handle->getDescriptor()}, 'd').front();
    const std::string note =
        simulation::endedProcessNote(path, watch.isNull() ? nullptr : watch.c_str());
    if (!note.empty()) std::cout << note << "\n";
}

// A breakpoint on the design object at `path` (a process, a method, an
// event or a primitive channel) as the windows set one on a selected row:
// the document's AddProcessMethodEventBreakpointsCommand with its
// descriptor.
void breakOnObject(simulation::SimulationSession* session, const std::string& path) {
    loadRunDesign(session);
    // Held across the commands, which run Tcl's collector.
    const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> handle(
        session->getIntrospection()->getHandleByVisibleName(String(path.c_str())));
    if (handle == nullptr) Exception::throwException(String(("no design object " + path).c_str()));
    changeBreakpoints(session, "AddProcessMethodEventBreakpointsCommand",
                      {"Descriptors", listOf({handle->getDescriptor()}).getString("")});
    sayWhatCannotStop(session, handle, path);
}

// Make Current Process on the process at `path`, as a row's menu makes it
// (the document's SetCurrentProcessCommand): once the debugger told the
// session of the choice and its stack, prints "current PATH" and that
// stack as the Stack tab shows it (printFrames). A path that names no
// process of the run's design is refused.
void makeCurrentProcess(simulation::SimulationSession* session, const std::string& path) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive())
        Exception::throwException(String("the program is not running"));
    loadRunDesign(session);
    if (dynamic_cast<const _jyx_telva_v2::systemc::ProcessHandle*>(
            session->getIntrospection()->getHandleByVisibleName(String(path.c_str()))) == nullptr)
        Exception::throwException(String(("no process " + path + " in the run's design").c_str()));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    runDocumentCommand(document, "SetCurrentProcessCommand", {"ProcessHierarchicalPath", path});
    if (!waitUntil(
            [&] {
                _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
                return !gdb->isAlive() ||
                       (!gdb->isBusy() && !gdb->isIpcBusy() &&
                        std::string(gdb->getLogicalCurrentProcessPath().c_str()) == path);
            },
            kStartMilliseconds))
        Exception::throwException(String("the debugger did not report the process's stack"));
    std::cout << "current " << oneLine(path) << "\n";
    printFrames(gdb);
}

// The document's QuitCommand; waits until the debugger is gone.
void quitRun(simulation::SimulationSession* session) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr)
        Exception::throwException(String("there is no run to quit"));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    runDocumentCommand(document, "QuitCommand", {});
    if (!waitUntil([gdb] { return !gdb->isAlive(); }, kStartMilliseconds))
        Exception::throwException(String("the debugger did not end"));
    std::cout << "quit\n";
}

// A process breakpoint on the process at `path`: the debugger's
// user-defined breakpoint, named by the path, its data the path's
// descriptor, set as a row sets it (HandleBreakpoints.h). The path is
// read in the run's design (loaded as for a watch; spawned processes once
// a stop reported them) as the session's break_on_process reads it: one
// that names nothing there is refused, and so is one that names a design
// object other than a process; a path below a known module or process that
// names nothing yet stands for a process made later.
void breakOnProcess(simulation::SimulationSession* session, const std::string& path) {
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr || !gdb->isTargetAlive()) refuseNotRunning(gdb);
    loadRunDesign(session);
    TclObject descriptors;
    try {
        descriptors =
            simulation::BreakpointModel::of(session)->defineProcessesHierachicalPathsDescriptors(
                listOf({path.c_str()}));
    } catch (Exception* e) {
        Exception::throwException(
            String(("Set breakpoint failed: " + std::string(e->toOneLine().c_str())).c_str()));
    }
    // Held across the requests, which run Tcl's collector.
    const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> handle(
        session->getIntrospection()->getHandle(nullptr, descriptors.getElement(0)));
    if (handle != nullptr &&
        dynamic_cast<const _jyx_telva_v2::systemc::ProcessHandle*>(&*handle) == nullptr)
        Exception::throwException(String(("Set breakpoint failed: " + path + " is no process (a " +
                                          handle->getHandleAFSKind().c_str() + ")")
                                             .c_str()));
    simulation::setHandleBreakpoint(gdb, session->getIntrospection(), handle,
                                    descriptors.getElement(0), path.c_str());
    bool settled =
        waitUntil([gdb] { return !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy()); },
                  kStartMilliseconds);
    if (!settled) Exception::throwException(String("the debugger did not answer"));
    std::cout << "breakpoint process " << path << "\n";
    sayWhatCannotStop(session, handle, path);
}

// A breakpoint at the simulated time `magnitude` `unit` (the document's
// AddBreakOnTimeCommand); prints the name the debugger lists it under.
void breakOnTime(simulation::SimulationSession* session, const std::string& magnitude,
                 const std::string& unit) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    if (document == nullptr || gdb == nullptr || !gdb->isTargetAlive()) refuseNotRunning(gdb);
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    TclObject records = listOf({"::gdb::breakpoints::records"});
    const int before = gdb->call_ex(records, true).getElementCount();
    runDocumentCommand(document, "AddBreakOnTimeCommand",
                       {"Magnitude", magnitude, "TimeUnit", unit, "IsRelative", "0"});
    TclObject listed;
    if (!waitUntil(
            [&] {
                listed = gdb->call_ex(records, true);
                return listed.getElementCount() > before;
            },
            kStartMilliseconds))
        Exception::throwException(String("the debugger did not list the breakpoint"));
    // The record's user specification: @NAME@PROCEDURE@TICKS.
    const std::string specification =
        listed.getElement(listed.getElementCount() - 1).getElement(13).getString("");
    const size_t end = specification.find('@', 1);
    std::cout << "breakpoint time "
              << specification.substr(1, end == std::string::npos ? end : end - 1) << "\n";
    // What it cannot do (a time the run has passed), as the window says it.
    const String note = simulation::Interfaces::getStringFromModel(
        document, simulation::Interfaces::LastCommandResult);
    if (!note.isEmpty()) std::cout << note.c_str() << "\n";
}

// The document's SaveSimulationCommand.
void saveRun(simulation::SimulationSession* session) {
    Document* document = simulation::SimulationSession::getDocument(session);
    if (document == nullptr) Exception::throwException(String("there is no simulation"));
    runDocumentCommand(document, "SaveSimulationCommand", {});
    std::cout << "saved\n";
}

// A watch request that keeps the value it is told.
class PrintedWatch : public simulation::WatcherModel::WatchRequest {
  public:
    explicit PrintedWatch(char letter) { radix = letter; }
    void valueReady() override { answered = true; }
    void valueMissing() override { answered = true; }
    bool answered = false;
};

// The texts of the watches of `descriptors` in the radix `letter`, asked of
// the document's watch model in one pass; a null text for one that has no
// value.
std::vector<String> watchTexts(simulation::SimulationSession* session,
                               const std::vector<TclObject>& descriptors, char letter) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    auto* model = document->getModel(simulation::WatcherModel::ID);
    if (model == nullptr) Exception::throwException(String("the simulation has no watch model"));
    std::vector<_jyx_telva_object::ObjRef<PrintedWatch>> requests;
    for (const TclObject& descriptor : descriptors) {
        requests.emplace_back(new PrintedWatch(letter));
        model->addRequest(descriptor.getString(""), requests.back());
    }
    waitUntil(
        [&] {
            _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
            for (const auto& request : requests)
                if (!request->answered) return !gdb->isAlive();
            return true;
        },
        kStartMilliseconds);
    std::vector<String> texts;
    for (const auto& request : requests) texts.push_back(request->result);
    return texts;
}

// How many values the FIFO `fifo` holds: its child "num_available" read; a
// fill past the FIFO's places is damage (access::watch::checkedFifoFill).
long fifoFill(simulation::SimulationSession* session, const _jyx_telva_v2::systemc::Handle* fifo) {
    TclObject descriptor = fifo != nullptr ? fifo->getDescriptor() : TclObject();
    descriptor << listOf({"c", "num_available"});
    if (fifo == nullptr || session->getIntrospection()->getHandle(nullptr, descriptor) == nullptr)
        Exception::throwException(String("the FIFO has no num_available"));
    const String fill = watchTexts(session, {descriptor}, 'd').front();
    char* end = nullptr;
    const long count = fill.isNull() ? -1 : std::strtol(fill.c_str(), &end, 10);
    if (fill.isNull() || end == fill.c_str() || *end != 0)
        Exception::throwException(String(("the FIFO's fill does not read: " +
                                          std::string(fill.isNull() ? "no value" : fill.c_str()))
                                             .c_str()));
    const auto* channel = dynamic_cast<const _jyx_telva_v2::systemc::FifoHandle*>(fifo);
    return access::watch::checkedFifoFill(count, channel != nullptr ? channel->getCapacity() : 0);
}

// The values a FIFO holds, oldest first, as a Tcl list of their texts in
// the radix `letter`: its child "num_available" read first, then that many
// of its children "element[i]".
std::string fifoValues(simulation::SimulationSession* session,
                       const _jyx_telva_v2::systemc::Handle* fifo, char letter) {
    // Held across the reads, which run Tcl's collector.
    const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> held(fifo);
    const _jyx_telva_v2::systemc::Introspection* introspection = session->getIntrospection();
    auto child = [&](const std::string& name) {
        TclObject descriptor = fifo->getDescriptor();
        descriptor << listOf({"c", name.c_str()});
        if (introspection->getHandle(nullptr, descriptor) == nullptr)
            Exception::throwException(String(("the FIFO has no " + name).c_str()));
        return descriptor;
    };
    const long count = fifoFill(session, fifo);
    std::vector<TclObject> elements;
    for (long i = 0; i < count; ++i)
        elements.push_back(child("element[" + std::to_string(i) + "]"));
    TclObject values;
    values.makeEmptyList();
    for (const String& text : watchTexts(session, elements, letter))
        values << (text.isNull() ? "" : text.c_str());
    return values.getString("");
}

// Prints the current value of the object shown as `path` in the radix
// `letter`, read through the document's watch model. A FIFO has no value of
// its own: its values are printed, from the oldest, as a Tcl list (its
// fill, then that many elements).
void watchObject(simulation::SimulationSession* session, const std::string& path, char letter) {
    Document* document = simulation::SimulationSession::getDocument(session);
    GdbSession* gdb = session->getGdbSession();
    const bool ended = session->hasProgramEnded();
    if (document == nullptr || gdb == nullptr || (!gdb->isTargetAlive() && !ended))
        refuseNotRunning(gdb);
    loadRunDesign(session);
    // Held: a read goes through the debugger, where Tcl runs the collector
    // that frees the handles nothing refers to.
    const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> handle(
        session->getIntrospection()->getHandleByVisibleName(String(path.c_str())));
    if (handle == nullptr) Exception::throwException(String(("no design object " + path).c_str()));
    // After the end, as the windows show it: no value, and why.
    if (ended) {
        std::cout << simulation::WatcherModel::kProgramEnded << "\n";
        return;
    }
    if (dynamic_cast<const _jyx_telva_v2::systemc::FifoHandle*>(&*handle) != nullptr) {
        std::cout << fifoValues(session, handle, letter) << "\n";
        return;
    }
    if (auto* element = dynamic_cast<const _jyx_telva_v2::systemc::FifoElementHandle*>(&*handle)) {
        // A slot past the values the FIFO holds has no value: refused with
        // the fill, as a watch of the FIFO would show it.
        const long index = long(element->getElementIndex());
        const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> fifo(
            handle->getParentHandle());
        const long fill = fifoFill(session, fifo);
        if (index >= fill)
            Exception::throwException(
                String((path + ": the FIFO holds " + std::to_string(fill) +
                        (fill == 1 ? " value" : " values") +
                        (fill > 0 ? " (element[0] to element[" + std::to_string(fill - 1) + "])"
                                  : std::string()))
                           .c_str()));
    }
    const String value = watchTexts(session, {handle->getDescriptor()}, letter).front();
    // No answer because the debugger ended meanwhile is said as such.
    if (value.isNull() && !gdb->isAlive()) refuseNotRunning(gdb);
    if (value.isNull()) Exception::throwException(String(("no value for " + path).c_str()));
    std::cout << value.c_str() << "\n";
}

// The session's trace of `path` (docs/simulation-session.md tells it); waits until the program has
// taken the request. What the run-time cannot record is refused
// (TraceModel::unrecordedReason).
void traceObject(simulation::SimulationSession* session, const std::string& path) {
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr || !gdb->isTargetAlive()) refuseNotRunning(gdb);
    loadRunDesign(session);
    // Held across the trace, which may run Tcl's collector.
    const _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> handle(
        session->getIntrospection()->getHandleByVisibleName(String(path.c_str())));
    if (handle == nullptr)
        Exception::throwException(String(("cannot find the design object " + path).c_str()));
    const String unrecorded = simulation::TraceModel::unrecordedReason(handle);
    if (!unrecorded.isNull()) Exception::throwException(unrecorded);
    if (simulation::TraceModel* traces = simulation::TraceModel::of(session)) {
        _jyx_telva_object::ObjRef<simulation::TraceModel> keep(traces);
        traces->trace(listOf({handle->getDescriptor()}));
    }
    // As the public trace command: to the analysis database too.
    auto* accelerate = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
        simulation::SimulationSession::getDocument(session)->getModel(
            _jyx_telva_v2::Interfaces::AccelerateAnalysis));
    simulation::AcquisitionModel* acquisition = simulation::AcquisitionModel::of(session);
    if (accelerate != nullptr && accelerate->getValue().getBoolean(false) &&
        acquisition != nullptr) {
        _jyx_telva_object::ObjRef<simulation::AcquisitionModel> keepAcquisition(acquisition);
        acquisition->acquireDescriptorsToAnalysis(listOf({handle->getDescriptor()}), false);
    }
    // The trace manager's batch goes to the program at the queue's discharge.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    bool settled =
        waitUntil([gdb] { return !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy()); },
                  kStartMilliseconds);
    if (!settled) Exception::throwException(String("the debugger did not answer"));
    std::cout << "traced " << path << "\n";
}

// Acquires the objects of `path` into the viewer's wave `wave` through the
// simulation's wave model (its public wave commands: wave_create at the
// first acquire into `wave`, wave_open, wave_add) and prints wave_add's
// report.
void acquireIntoWave(simulation::SimulationSession* session, const std::string& path,
                     const std::string& wave) {
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr || !gdb->isTargetAlive()) refuseNotRunning(gdb);
    loadRunDesign(session);
    simulation::WaveModel* waves = simulation::WaveModel::of(session);
    if (waves == nullptr) Exception::throwException(String("the simulation has no waves"));
    // Made once (State::createdWaves).
    if (theState.createdWaves.insert(wave).second) waves->waveCreate(listOf({wave.c_str()}));
    waves->waveOpen(listOf({wave.c_str()}));
    std::string report = waves->waveAdd(listOf({wave.c_str(), path.c_str()})).getString("");
    while (!report.empty() && report.back() == '\n') report.pop_back();
    // The trace lines the acquisition queued go to the program now.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    std::cout << report << "\n";
}

// The document variable `name` (of the simulation document or the main
// one) set to `value`.
void setVariable(simulation::SimulationSession* session, const std::string& name,
                 const std::string& value) {
    Document* document = simulation::SimulationSession::getDocument(session);
    if (document == nullptr) Exception::throwException(String("there is no simulation"));
    const TclObject variable =
        listOf({"::Document::getModelVariableName", document->getID(), name.c_str()}).eval_ex();
    listOf({"set", variable, value.c_str()}).eval_ex();
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    std::cout << "set " << name << " " << value << "\n";
}

// Whether the words of an eval make a line that sets the program going in
// gdb (continue, step, finish, ...: the debugger side's own list of them).
bool resumesInGdb(GdbSession* gdb, const std::vector<std::string>& words) {
    if (gdb == nullptr || !gdb->isAlive() || words.size() < 2) return false;
    // The line gdb is given: the words joined with blanks; its first word.
    std::string line;
    for (size_t i = 1; i < words.size(); ++i) line += words[i] + " ";
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::string word = line.substr(first, line.find_first_of(" \t", first) - first);
    const TclObject resuming = gdb->call_ex(listOf({"set", "::gdb::commands::resuming"}), true);
    for (int i = 0; i < resuming.getElementCount(); ++i)
        if (word == resuming.getElement(i).getString("")) return true;
    return false;
}

// eval WORD...: one command of the session's public interpreter (a command
// the session's words do not begin goes to gdb), its result printed on a
// line of its own.
// A line that sets the program going in gdb answers with what gdb says of
// the stop, which gdb's console has printed already on the same output:
// the stop is printed as the run control prints it instead.
void evalOnSimulation(simulation::SimulationSession* session,
                      const std::vector<std::string>& words) {
    GdbSession* gdb = session->getGdbSession();
    const bool resumes = resumesInGdb(gdb, words);
    // A line that changes the debugger's breakpoints (user_defined_break,
    // enable, telva load_breakpoints ...) is done once the session heard
    // of them, as a breakpoint command's.
    TclObject records = listOf({"::gdb::breakpoints::records"});
    const bool listing = !resumes && gdb != nullptr && gdb->isAlive();
    const std::string before = listing ? gdb->call_ex(records, true).getString("") : "";
    TclObject call = listOf({"jyx_telva_eval_on_simulation", session->getSessionNumber()});
    for (size_t i = 1; i < words.size(); ++i) call << words[i].c_str();
    const std::string answer = call.eval_ex().getString("");
    if (!resumes) {
        if (listing && gdb->isAlive()) {
            const TclObject after = gdb->call_ex(records, true);
            if (after.getString("") != before)
                awaitBreakpointsHeard(simulation::SimulationSession::getDocument(session), gdb,
                                      after);
        }
        std::cout << answer << "\n";
        return;
    }
    {
        WaitingForStop waiting(simulation::SimulationSession::getDocument(session));
        if (!waitUntil([gdb] { return settled(gdb); }, kStartMilliseconds))
            Exception::throwException(String("the program did not stop"));
    }
    convertRecording(session, printStop(simulation::SimulationSession::getDocument(session), gdb));
}

// The run-control commands the verbs run without arguments.
constexpr char kStepDelta[] = "StepToNextDeltaCycleCommand";
constexpr char kStepTime[] = "StepToNextTimeCommand";
constexpr char kContinue[] = "ContinueCommand";
constexpr char kStep[] = "StepCommand";
constexpr char kNext[] = "NextCommand";
constexpr char kFinish[] = "FinishCommand";
constexpr char kStepProcess[] = "StepToNextProcessCommand";

// A verb that runs the run-control command `name` without arguments.
template <const char* name>
Then runWithoutArguments(simulation::SimulationSession* session, const Words&) {
    runControl(session, name, {});
    return Then::GoOn;
}

}  // namespace

const VerbRule kVerbs[] = {
    {"parameters", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         std::cout << s->getSimulationParameters().getAsTclObject().getString() << "\n"
                   << s->getSimulationVisibleName(false).c_str() << "\n";
         return Then::GoOn;
     }},
    {"eval", -2, 0, WordIs::Anything, false, "needs a command",
     [](simulation::SimulationSession* s, const Words& w) {
         evalOnSimulation(s, w);
         return Then::GoOn;
     }},
    {"run-for", 3, 1, WordIs::NonNegativeNumber, false, "takes a number and a time unit",
     [](simulation::SimulationSession* s, const Words& w) {
         runControl(s, "RunForCommand", {"Magnitude", w[1], "TimeUnit", w[2]});
         return Then::GoOn;
     }},
    {"step-delta", 1, 0, WordIs::Anything, false, "takes no words",
     runWithoutArguments<kStepDelta>},
    {"step-time", 1, 0, WordIs::Anything, false, "takes no words", runWithoutArguments<kStepTime>},
    {"continue", 1, 0, WordIs::Anything, false, "takes no words", runWithoutArguments<kContinue>},
    {"step", 1, 0, WordIs::Anything, false, "takes no words", runWithoutArguments<kStep>},
    {"next", 1, 0, WordIs::Anything, false, "takes no words", runWithoutArguments<kNext>},
    {"finish", 1, 0, WordIs::Anything, false, "takes no words", runWithoutArguments<kFinish>},
    {"step-process", 1, 0, WordIs::Anything, false, "takes no words",
     runWithoutArguments<kStepProcess>},
    {"until", 3, 2, WordIs::PositiveInteger, false, "takes a source file and a line number",
     [](simulation::SimulationSession* s, const Words& w) {
         runControl(s, "UntilCommand", {"FileName", w[1], "LineNumber", w[2]});
         return Then::GoOn;
     }},
    {"interrupt", 2, 1, WordIs::NonNegativeInteger, false, "takes a number of milliseconds",
     [](simulation::SimulationSession* s, const Words& w) {
         runControl(s, "ContinueCommand", {}, TclObject(w[1].c_str()).getLong(0));
         return Then::GoOn;
     }},
    {"current-process", 2, 0, WordIs::Anything, false, "takes a process's path",
     [](simulation::SimulationSession* s, const Words& w) {
         makeCurrentProcess(s, w[1]);
         return Then::GoOn;
     }},
    {"break-process", 2, 0, WordIs::Anything, false, "takes a process's path",
     [](simulation::SimulationSession* s, const Words& w) {
         breakOnProcess(s, w[1]);
         return Then::GoOn;
     }},
    {"break", 2, 0, WordIs::Anything, false, "takes a design object's path",
     [](simulation::SimulationSession* s, const Words& w) {
         breakOnObject(s, w[1]);
         return Then::GoOn;
     }},
    {"break-function", 2, 0, WordIs::Anything, false, "takes a function's name",
     [](simulation::SimulationSession* s, const Words& w) {
         changeBreakpoints(s, "AddGdbBreakpointCommand", {"FunctionName", w[1]});
         return Then::GoOn;
     }},
    {"break-line", 3, 2, WordIs::PositiveInteger, false, "takes a source file and a line number",
     [](simulation::SimulationSession* s, const Words& w) {
         changeBreakpoints(s, "AddGdbBreakpointCommand", {"FileName", w[1], "LineNumber", w[2]});
         return Then::GoOn;
     }},
    {"break-time", 3, 1, WordIs::NonNegativeNumber, false, "takes a number and a time unit",
     [](simulation::SimulationSession* s, const Words& w) {
         breakOnTime(s, w[1], w[2]);
         return Then::GoOn;
     }},
    {"delete-breakpoints", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         changeBreakpoints(s, "DeleteAllGdbBreakpointsCommand", {});
         return Then::GoOn;
     }},
    {"load-breakpoints", 2, 0, WordIs::Anything, false, "takes a breakpoint file",
     [](simulation::SimulationSession* s, const Words& w) {
         loadBreakpoints(s, w[1]);
         return Then::GoOn;
     }},
    {"trace", 2, 0, WordIs::Anything, false, "takes a design object's path",
     [](simulation::SimulationSession* s, const Words& w) {
         traceObject(s, w[1]);
         return Then::GoOn;
     }},
    {"watch", 3, 2, WordIs::OneLetter, false, "takes a path and a radix letter",
     [](simulation::SimulationSession* s, const Words& w) {
         watchObject(s, w[1], w[2][0]);
         return Then::GoOn;
     }},
    {"acquire", 3, 0, WordIs::Anything, false, "takes a path and a wave name",
     [](simulation::SimulationSession* s, const Words& w) {
         acquireIntoWave(s, w[1], w[2]);
         return Then::GoOn;
     }},
    {"set", 3, 0, WordIs::Anything, false, "takes a variable's name and a value",
     [](simulation::SimulationSession* s, const Words& w) {
         setVariable(s, w[1], w[2]);
         return Then::GoOn;
     }},
    {"open", 2, 0, WordIs::Anything, true,
     "takes a design object's path, and only browse has rows to open",
     [](simulation::SimulationSession* s, const Words& w) {
         openInBrowser(s, w[1]);
         std::cout << "opened " << w[1] << "\n";
         return Then::GoOn;
     }},
    {"label", 2, 0, WordIs::Anything, true,
     "takes a design object's path, and only browse has rows",
     [](simulation::SimulationSession* s, const Words& w) {
         printLabel(s, w[1]);
         return Then::GoOn;
     }},
    {"tree", -1, 0, WordIs::Anything, false, "takes at most a design object's path",
     [](simulation::SimulationSession* s, const Words& w) {
         if (w.size() > 2)
             Exception::throwException(String("tree takes at most a design object's path"));
         printTree(s, w.size() == 2 ? w[1] : std::string());
         return Then::GoOn;
     }},
    {"close", 1, 0, WordIs::Anything, true, "takes no words, and only browse has a window",
     [](simulation::SimulationSession*, const Words&) {
         closeBrowser();
         return Then::GoOn;
     }},
    {"save", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         saveRun(s);
         return Then::GoOn;
     }},
    {"reset", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         resetRun(s);
         return Then::GoOn;
     }},
    {"restart", -1, -1, WordIs::ProgramArgument, false,
     "takes the program's arguments, which a program receives as given",
     [](simulation::SimulationSession* s, const Words& w) {
         restartRun(s, w);
         return Then::GoOn;
     }},
    {"quit", 1, 0, WordIs::Anything, false, "takes no words",
     [](simulation::SimulationSession* s, const Words&) {
         quitRun(s);
         return Then::End;
     }},
};
const size_t kVerbCount = sizeof kVerbs / sizeof kVerbs[0];

void runCommands(simulation::SimulationSession* session, const std::string& file,
                 const std::vector<Command>& commands) {
    DebuggerWatch watch(session->getGdbSession());
    for (const Command& command : commands) {
        _jyx_telva_utl::ExceptionLevel level(
            String((file + ":" + std::to_string(command.line) + ":").c_str()));
        nextCommand();
        // The verb is one of the table's (readCommands checked it).
        Then then = Then::GoOn;
        GdbSession* gdb = session->getGdbSession();
        const bool debuggerAlive = gdb != nullptr && gdb->isAlive();
        try {
            for (size_t i = 0; i < kVerbCount; ++i)
                if (command.words[0] == kVerbs[i].verb)
                    then = kVerbs[i].run(session, command.words);
        } catch (Exception*) {
            // A debugger the watch ended fails the command for that reason.
            if (!debuggerSilence().empty())
                Exception::throwException(String(debuggerSilence().c_str()));
            // A command that failed because the debugger ended meanwhile
            // (killed, crashed) says so, whichever call noticed it first
            // (the debugger's own end at quit, and restart's new one, are
            // their commands' own).
            const std::string& verb = command.words[0];
            if (debuggerAlive && verb != "quit" && verb != "restart" && !gdb->isAlive())
                refuseNotRunning(gdb);
            throw;
        }
        if (!debuggerSilence().empty())
            Exception::throwException(String(debuggerSilence().c_str()));
        std::cout.flush();
        if (then == Then::End) break;
    }
    // A SIGINT the last command took is looked at (see Shared.h).
    lookAtInterrupts();
}

}  // namespace simulate
}  // namespace _jyx_telva_v2
