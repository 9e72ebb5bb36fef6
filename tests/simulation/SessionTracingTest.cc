// The tracing side of a session over a design with TLM sockets: the trace
// socket modes and what a traced socket or socket attribute brings along,
// the debugger side's trace callbacks, the transcript, the public commands
// on handles with their hook and update-tree event, and the analysis
// windows' requests to the session of their directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "analysis_interface/AnalysisInterface.h"
#include "document/tcl/StorableModels.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionTracing.h"
#include "simulation/SessionTracingSupport.h"
#include "simulation/TraceModel.h"

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;
typedef std::set<std::string> Paths;
using _jyx_telva_v2::simulation::SimulationSessionListener;
using _jyx_telva_v2::simulation::TraceModel;

// A listener that throws on every update-tree notification.
class ThrowingTreeListener : public SimulationSessionListener {
  public:
    void fire(const UpdateTree&) override {
        _jyx_telva_utl::Exception::throwException(String("listener failed"));
    }
    using SimulationSessionListener::fire;
};

class TracingTest : public SessionTracingTest {
  protected:
    // Calls a ::v2::simulation:: callback of `session` with `arguments` (Tcl
    // words).
    std::string call(SimulationSession* session, const char* name, const std::string& arguments) {
        return callback(std::string("::v2::simulation::") + name,
                        session->getTclConnectionName().c_str(), arguments);
    }
    // The descriptor of the handle at `path` (a SystemC path, or PATH:NAME
    // for the child NAME of the node at PATH) as one Tcl word.
    std::string descriptor(const std::string& path) {
        return text(listOf({handle(path)->getDescriptor()}));
    }
    const Handle* handle(const std::string& path) {
        std::string::size_type colon = path.find(':');
        if (colon == std::string::npos) return node(path.c_str());
        return child(path.substr(0, colon).c_str(), path.substr(colon + 1).c_str());
    }
    // The transcript line "trace PATH" of the handle at `path`.
    std::string traceLine(const std::string& path, const char* command = "trace") {
        return text(listOf({command, handle(path)->getHandleAFSPathString()}));
    }
    static Lines lines(const std::string& all) {
        Lines out;
        std::string::size_type start = 0;
        while (start < all.size()) {
            std::string::size_type end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    void setTime(Document* document, const char* time) {
        setAll(document, {{"CurrentTime", time}});
    }
};

TEST_F(TracingTest, TraceSocketModesReadTheMainDocumentForAnyOtherValue) {
    // No TraceMode at all: mode 0, and the empty text for other values.
    EXPECT_EQ(_jyx_telva_v2::simulation::stringToTraceSocketMode(String("x")), 0);
    EXPECT_EQ(text(_jyx_telva_v2::simulation::traceSocketModeToString(7)), "");
    for (const char* current : {"trace_socket_only", "trace_socket_with_data_and_phase", "junk"}) {
        setTraceMode(current);
        const int fallback = std::string(current) == "trace_socket_only" ? 1 : 0;
        // clang-format off
        const struct { const char* text; int mode; } cases[] = {
            {"trace_socket_with_data_and_phase", 0},
            {"trace_socket_only",                1},
            {"Trace_socket_only",                fallback},
            {"trace_socket_only ",               fallback},
            {"",                                 fallback},
        };
        // clang-format on
        for (const auto& c : cases)
            EXPECT_EQ(_jyx_telva_v2::simulation::stringToTraceSocketMode(String(c.text)), c.mode)
                << current << " / '" << c.text << "'";
        EXPECT_EQ(text(_jyx_telva_v2::simulation::traceSocketModeToString(0)),
                  "trace_socket_with_data_and_phase");
        EXPECT_EQ(text(_jyx_telva_v2::simulation::traceSocketModeToString(1)), "trace_socket_only");
        EXPECT_EQ(text(_jyx_telva_v2::simulation::traceSocketModeToString(2)), current);
        EXPECT_EQ(text(_jyx_telva_v2::simulation::traceSocketModeToString(-1)), current);
    }
}

// What one trace callback traces and writes to the transcript, by mode.
TEST_F(TracingTest, ATracedSocketBringsItsAttributesByMode) {
    // clang-format off
    const struct {
        const char* mode;
        const char* traced;        // the handle the callback is given
        Paths marks;               // traced afterwards below the socket or module
        Lines transcript;          // handles of the lines, in order
    } cases[] = {
        {"trace_socket_with_data_and_phase", "top.mem.ts",
         {"top.mem.ts", "top.mem.ts.s%last_WriteData", "top.mem.ts.s%last_ReadData",
          "top.mem.ts.q%last_Sig"},
         {"top.mem.ts", "top.mem.ts:last_WriteData", "top.mem.ts:last_ReadData",
          "top.mem.ts:last_Sig"}},
        {"trace_socket_only", "top.mem.ts",
         {"top.mem.ts", "top.mem.ts.q%last_Sig"},
         {"top.mem.ts", "top.mem.ts:last_Sig"}},
        // No attribute for the signal protocol: the socket alone.
        {"trace_socket_only", "top.dma.js", {"top.dma.js"}, {"top.dma.js"}},
        {"trace_socket_with_data_and_phase", "top.dma.js",
         {"top.dma.js", "top.dma.js.s%last_WriteData"},
         {"top.dma.js", "top.dma.js:last_WriteData"}},
        // A TLM tracer module is treated as a socket (a module itself
        // carries no mark); other modules not.
        {"trace_socket_with_data_and_phase", "top.tr",
         {"top.tr.s%last_WriteData"}, {"top.tr", "top.tr:last_WriteData"}},
        {"trace_socket_only", "top.tr", {}, {"top.tr"}},
        {"trace_socket_with_data_and_phase", "top.mem", {"top.mem"}, {"top.mem"}},
        // A socket attribute brings its socket only.
        {"trace_socket_with_data_and_phase", "top.mem.ts:last_ReadData",
         {"top.mem.ts.s%last_ReadData", "top.mem.ts"},
         {"top.mem.ts:last_ReadData", "top.mem.ts"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.traced);
        Document* document =
            documentWithDesign(dir.path(std::string("m") + std::to_string(&c - cases)));
        ASSERT_NE(introspection, nullptr);
        SimulationSession* session = sessionOf(document);
        setTraceMode(c.mode);
        EXPECT_EQ(call(session, "trace", descriptor(c.traced)), "");
        // The trace manager's own walk marks the socket's pairs and
        // channel too: only what lies below the socket or module counts.
        std::string scope = std::string(c.traced).substr(0, std::string(c.traced).find(':'));
        Paths marks;
        for (const std::string& path : traced())
            if (path.rfind(scope, 0) == 0) marks.insert(path);
        EXPECT_EQ(marks, c.marks);
        Lines expected;
        for (const std::string& path : c.transcript) expected.push_back(traceLine(path));
        EXPECT_EQ(lines(transcript(session)), expected);
    }
}

TEST_F(TracingTest, ASocketIsTracedOnceThroughItsAttributes) {
    Document* document = documentWithDesign();
    SimulationSession* session = sessionOf(document);
    setTraceMode("trace_socket_with_data_and_phase");
    // Both attributes in one callback, then one more: the socket comes with
    // the first only.
    call(session, "trace",
         descriptor("top.mem.ts:last_ReadData") + " " + descriptor("top.mem.ts:last_WriteData"));
    call(session, "trace", descriptor("top.mem.ts:last_Sig"));
    EXPECT_EQ(lines(transcript(session)),
              (Lines{traceLine("top.mem.ts:last_ReadData"), traceLine("top.mem.ts"),
                     traceLine("top.mem.ts:last_WriteData"), traceLine("top.mem.ts:last_Sig")}));
    // The list form answers the descriptors it traced: the socket of an
    // attribute, once; nothing for a traced socket or an unknown descriptor.
    Document* other = documentWithDesign(dir.path("other"));
    SimulationSession* second = sessionOf(other);
    TclObject descriptors = listOf({handle("top.dma.js:last_WriteData")->getDescriptor(),
                                    listOf({listOf({"a", "nosuch"})}),
                                    handle("top.dma.js:last_WriteData")->getDescriptor()});
    TclObject traced = TraceModel::of(second)->doAdditionalTraces(descriptors);
    EXPECT_EQ(text(traced), text(listOf({handle("top.dma.js")->getDescriptor()})));
    EXPECT_TRUE(handle("top.dma.js")->isTraced());
}

TEST_F(TracingTest, CallbacksSkipWhatDoesNotResolveAndTakeWaveFilesAfterTheWaveWord) {
    Document* document = documentWithDesign();
    SimulationSession* session = sessionOf(document);
    // A names file listing top.plain.
    std::string names = directory + "/w1.wave";
    {
        std::ofstream out(names);
        out << text(listOf({listOf({handle("top:plain")->getDescriptor()})})) << "\n";
    }
    // The unknown descriptor is skipped; the word after "-wave" is a file,
    // never a handle: the power attribute stays untraced.
    EXPECT_EQ(
        call(session, "trace", "{{a Design} {a nosuch}} -wave " + descriptor("top:leakage_power")),
        "");
    EXPECT_EQ(traced(), Paths{});
    EXPECT_EQ(call(session, "trace", descriptor("top:leakage_power") + " -wave"), "");
    EXPECT_EQ(traced(), Paths{"top.leakage_power"});
    // A hierarchical path names its handle as its descriptor does.
    EXPECT_EQ(call(session, "trace", "top.plain"), "");
    EXPECT_EQ(traced(), (Paths{"top.leakage_power", "top.plain"}));
    EXPECT_EQ(call(session, "untrace", "top.plain"), "");
    EXPECT_EQ(traced(), Paths{"top.leakage_power"});
    // A wave file: its handles traced through the wave's file command.
    EXPECT_EQ(call(session, "trace", "-wave {" + names + "} {" + dir.path("such.wave") + "}"), "");
    EXPECT_EQ(traced(), (Paths{"top.leakage_power", "top.plain"}));
    EXPECT_EQ(call(session, "untrace", "-wave {" + names + "}"), "");
    EXPECT_EQ(call(session, "untrace", descriptor("top:leakage_power") + " {{a Design} {a x}}"),
              "");
    EXPECT_EQ(traced(), Paths{});
    Lines log = lines(transcript(session));
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], traceLine("top:leakage_power"));
    EXPECT_EQ(log[1], traceLine("top.plain"));
    EXPECT_EQ(log[2], traceLine("top.plain", "untrace"));
    EXPECT_EQ(log[3], "trace -wave w1");
    EXPECT_EQ(log[4], "untrace -wave w1");
    EXPECT_EQ(log[5], traceLine("top:leakage_power", "untrace"));

    // The bindings methods: their lists and transcript lines.
    auto* bindings = document->getModel(SimInterfaces::TraceBindingsList);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(call(session, "trace_bindings_methods",
                   descriptor("top.mem.ts") + " {{a Design} {a nosuch}}"),
              "");
    EXPECT_EQ(text(bindings->serialize()), text(listOf({handle("top.mem.ts")->getDescriptor()})));
    EXPECT_EQ(call(session, "untrace_bindings_methods", descriptor("top.mem.ts")), "");
    EXPECT_EQ(bindings->serialize().getElementCount(), 0);
    log = lines(transcript(session));
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[6], traceLine("top.mem.ts", "trace_transactions"));
    EXPECT_EQ(log[7], traceLine("top.mem.ts", "untrace_transactions"));
}

TEST_F(TracingTest, WithoutADesignTheCallbacksFailAndTheRestDoesNothing) {
    Document* document = makeSimulation(directory);
    SimulationSession* session = sessionOf(document);
    for (const char* name :
         {"trace", "untrace", "trace_bindings_methods", "untrace_bindings_methods"})
        EXPECT_EQ(call(session, name, "{{a Design} {a top}}"), "error: Introspection not found\n")
            << name;
    for (const char* name : {"untrace_all_handles", "untrace_all_bindings_methods",
                             "trace_transactions", "untrace_transactions"})
        EXPECT_EQ(call(session, name, "-tree"), "") << name;
    TraceModel::of(session)->untraceAll();
    EXPECT_EQ(text(TraceModel::of(session)->doAdditionalTraces(
                  listOf({listOf({listOf({"a", "Design"})})}))),
              "");
    EXPECT_EQ(publicEval(session, "find -tree"), "");
    EXPECT_EQ(publicEval(session, "untrace -tree"), "");
    // Only the public trace commands wrote their lines.
    EXPECT_EQ(lines(transcript(session)),
              (Lines{"trace_transactions -tree", "untrace_transactions -tree", "untrace -tree"}));
}

TEST_F(TracingTest, TranscriptLinesCarryTheTimeFromOneUnitOn) {
    Document* document = documentWithDesign();
    SimulationSession* session = sessionOf(document);
    // Time 0, and half a default unit (1000 ticks a unit): no "@" word.
    call(session, "trace", descriptor("top:plain"));
    setTime(document, "500 0 0");
    call(session, "untrace", descriptor("top:plain"));
    // 5 units and 2.5 units later.
    setTime(document, "5000 0 0");
    TraceModel::of(session)->untraceAll();
    setTime(document, "2500 0 3");
    publicEval(session, "trace top.plain");
    Lines log = lines(transcript(session));
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], traceLine("top:plain"));
    EXPECT_EQ(log[1], traceLine("top:plain", "untrace"));
    EXPECT_EQ(log[2], "@5 untrace_transactions -tree -unlimited");
    EXPECT_EQ(log[3], "@5 untrace -tree -unlimited");
    EXPECT_EQ(log[4], "@2.5 trace top.plain");
}

TEST_F(TracingTest, TheTranscriptSwitchAndANewlineBeforeTheNextLine) {
    Document* document = documentWithDesign();
    SimulationSession* session = sessionOf(document);
    // A transcript whose last line lacks its newline.
    {
        std::ofstream out(get_transcript_file_name(session).c_str(), std::ios::binary);
        out << "puts begin";
    }
    for (const char* off : {"1", "true", "yes"}) {
        publicEval(session,
                   std::string("set ::v2::simulation::public::impl::dontWriteTranscript ") + off);
        call(session, "trace", descriptor("top.mem.ts"));
        publicEval(session, "untrace top.mem.ts");
        call(session, "trace_bindings_methods", descriptor("top.mem.ts"));
        TraceModel::of(session)->untraceAll();
        EXPECT_EQ(transcript(session), "puts begin") << off;
    }
    EXPECT_FALSE(handle("top.mem.ts")->isTraced());
    // A value that is no boolean counts as false.
    publicEval(session, "set ::v2::simulation::public::impl::dontWriteTranscript maybe");
    publicEval(session, "trace top.plain");
    publicEval(session, "set ::v2::simulation::public::impl::dontWriteTranscript 0");
    publicEval(session, "untrace top.plain");
    EXPECT_EQ(transcript(session), "puts begin\ntrace top.plain\nuntrace top.plain\n");
}

TEST_F(TracingTest, PublicCommandsReportAndRecordTheirWords) {
    Document* document = documentWithDesign();
    SimulationSession* session = sessionOf(document);
    ObjRef<CountingTreeListener> listener(new CountingTreeListener);
    ObjRef<ThrowingTreeListener> throwing(new ThrowingTreeListener);
    SimulationSessionListener* asListener = throwing;
    session->addListener(asListener);
    asListener = listener;
    session->addListener(asListener);

    EXPECT_EQ(publicEval(session, "find top.mem.*"), "(module)top.(module)mem.(target_socket)ts\n");
    EXPECT_EQ(listener->updates, 1) << "after a throwing listener";
    EXPECT_EQ(publicEval(session, "trace top.plain"), "Traced 1 data elements.\n");
    EXPECT_EQ(publicEval(session, "trace top.plain"), "No traceable data elements found.\n");
    EXPECT_EQ(publicEval(session, "trace_transactions top.in"),
              "Traced transactions for 1 ports.\n");
    EXPECT_EQ(publicEval(session, "untrace_transactions top.in"),
              "Untraced transactions for 1 ports.\n");
    EXPECT_EQ(publicEval(session, "untrace top.plain"), "Untraced 1 data elements.\n");
    EXPECT_EQ(listener->updates, 6);
    // A failure: everything written, then the error, as one message; the
    // event still goes, no transcript line.
    std::string failed = publicEval(session, "untrace -bogus");
    while (!failed.empty() && failed.back() == '\n') failed.pop_back();
    EXPECT_EQ(failed.rfind("error: Unknown flag -bogus.\n", 0), 0u) << failed;
    EXPECT_NE(failed.find("untrace [ -tree"), std::string::npos) << failed;
    EXPECT_EQ(failed.substr(failed.size() - std::string("\nUnknown flag -bogus").size()),
              "\nUnknown flag -bogus");
    EXPECT_EQ(listener->updates, 7);
    EXPECT_EQ(lines(transcript(session)),
              (Lines{"trace top.plain", "trace top.plain", "trace_transactions top.in",
                     "untrace_transactions top.in", "untrace top.plain"}));
}

TEST_F(TracingTest, AScriptHookTakesOverThePublicTrace) {
    Document* document = documentWithDesign();
    SimulationSession* session = sessionOf(document);
    ASSERT_EQ(publicEval(session,
                         "proc ::v2::simulation::public::impl::hidden_trace {args} {"
                         " if {[lindex $args 0] eq {fail}} {error no}; return \"hooked $args\"}"),
              "");
    EXPECT_EQ(publicEval(session, "trace top.plain {a b}"), "hooked top.plain {a b}");
    EXPECT_EQ(traced(), Paths{});
    EXPECT_EQ(transcript(session), "");
    // A failing hook: the built-in command runs.
    EXPECT_EQ(publicEval(session, "trace fail top.plain"), "Traced 1 data elements.\n");
    EXPECT_EQ(traced(), Paths{"top.plain"});
    EXPECT_EQ(transcript(session), "trace fail top.plain\n");
}

TEST_F(TracingTest, AnalysisRequestsReachTheSessionOfTheirDirectoryOnly) {
    Document* document = makeOpenSimulation(dir.path("log"));
    gdbOf(document)->idleCallback(listOf({1, listOf({}), 0, 0, 1}));
    Document* other = makeSimulation(dir.path("run2"));
    run(("file mkdir {" + dir.path("run1") + "} {" + dir.path("run2") + "}").c_str());
    ASSERT_EQ(symlink(dir.path("run1").c_str(), dir.path("link").c_str()), 0);
    ObjRef<CountingTreeListener> first(new CountingTreeListener);
    ObjRef<CountingTreeListener> second(new CountingTreeListener);
    SimulationSessionListener* asListener = first;
    sessionOf(document)->addListener(asListener);
    asListener = second;
    sessionOf(other)->addListener(asListener);
    newRequests();

    auto* analysis = _jyx_telva_v2::analysis_interface::AnalysisInterface::singleton();
    for (const std::string& spelling : {dir.path("link"), dir.path("link") + "/", dir.path("run1")})
        analysis->requestUpdateTree(String(spelling.c_str()));
    analysis->requestUpdateTree(String(dir.path("nosuch").c_str()));
    analysis->requestUpdateTree(String(dir.path("run2").c_str()));
    EXPECT_EQ(first->updates, 3);
    EXPECT_EQ(second->updates, 1);

    const std::string update =
        "::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy "
        "{::v2::gdb::stop_and_eval_and_keep_state "
        "pelmar_send_idle} 1} 0";
    auto word = [](const char* w) {
        return std::string(
                   "::v2::gdb::gui_tcl_call {eval ::v2::gdb::Simulator::do_on_current_simulator ") +
               w + "} 0";
    };
    // Without the step flag: the update alone; with it, the update first.
    analysis->requestUpdateSimulation(String((dir.path("link") + "/").c_str()), false);
    Lines requests = newRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], update);
    analysis->requestUpdateSimulation(String(dir.path("link").c_str()), true);
    requests = newRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], update);
    EXPECT_EQ(requests[2], word("step_to_next_time_command"));
    setAll(document, {{"SaveDeltaCycles", "1"}});
    analysis->requestUpdateSimulation(String(dir.path("run1").c_str()), true);
    requests = newRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2], word("step_to_next_delta_command"));
    // Another directory: nothing.
    analysis->requestUpdateSimulation(String(dir.path("run2").c_str()), true);
    analysis->requestUpdateSimulation(String(dir.path("nosuch").c_str()), true);
    EXPECT_TRUE(newRequests().empty());
}

}  // namespace
}  // namespace simulation_test
