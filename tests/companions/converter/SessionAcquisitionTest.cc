// A session's acquisition against the real stand-in converter (its log has
// every add_tracks) and the stand-in viewer (started through the
// installation's jre/bin/java; its log has every request), over a design
// made from a description: the shapes of the results, the nine and five
// arguments of the signal descriptions, sockets, pairs and pipeline groups,
// the order of the tracks, post-simulation mode, acquisitions to analysis
// by the user, files, the socket-only trace mode put back, and the
// pipelined transactions of a wave-database report. One process per case;
// every companion is killed by process id at the end.
#include <gtest/gtest.h>

#include <cstring>

#include "companions/converter/AcquisitionTestSupport.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/ConversionModel.h"
#include "simulation/SessionFiles.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::AcquisitionModel;

// Checks how a session turns requested items into signal descriptions for the viewer and
// add_tracks requests for the converter. The cases that acquire from a design call designed()
// first, since node, attributeOf and pairOf look things up in what it builds, and they stop if
// introspection is still null. They then call AcquisitionModel and compare the returned Tcl list,
// word by word, with values worked out separately from the handles and an AcquireManager. The side
// effects are read afterwards from the converter's and viewer's logs, the transcript file, the
// listeners and the main texts. Logs and track counts build up within a case, so the order of its
// blocks matters.
class SessionAcquisitionTest : public AcquisitionTest {};

// Separates three outcomes a caller must tell apart: "null" for no design or no items, a bare
// two-element array when items were given but none resolves, and the array followed by one
// description per resolved item.
TEST_F(SessionAcquisitionTest, ResultsAndTheNineArguments) {
    {
        SCOPED_TRACE("no design: null; an empty list: null");
        // The document without a design gets its own directory and is made before designed(), so
        // its session has nothing to resolve the item against.
        Document* bare = makeSimulation(dir.path("bare"));
        EXPECT_EQ(text(AcquisitionModel::of(sessionOf(bare))
                           ->acquireData(listOf({item({"{a Design} {a top}"})}), 0)),
                  "null");
    }
    designed();
    ASSERT_NE(introspection, nullptr);
    EXPECT_EQ(text(AcquisitionModel::of(session)->acquireData(listOf({}), 0)), "null");
    EXPECT_EQ(
        text(AcquisitionModel::of(session)->acquireData(
            listOf({item({"{a Design} {a nosuch}"}), item({"{a Design} {a top} {a nosuch} @1"})}),
            0)),
        text(listOf({"array", kClass})))
        << "nothing resolves: the bare array";
    // Unresolved items must not reach the converter either: at this point its log holds no
    // add_tracks line.
    EXPECT_TRUE(addTracks().empty());

    const Handle* load = attributeOf("top.cpu", "load");
    ASSERT_NE(load, nullptr);
    ObjRef<_jyx_telva_v2::systemc::AcquireManager> manager(
        new _jyx_telva_v2::systemc::AcquireManager);
    // The expected value comes straight from the manager and not from the session under test. The
    // case stops on "none", because the expected words below are built from this text.
    const std::string loadValue = valueOf(manager->getCscObjectValue(load));
    ASSERT_NE(loadValue, "none");
    // The same attribute is asked for twice, first with its descriptor alone and then with four
    // further words, so that one call shows both the defaults and the overrides. The result has
    // four elements: "array", the class, and the descriptions at 2 and 3.
    TclObject result = AcquisitionModel::of(session)->acquireData(
        listOf({item({load->getDescriptor()}),
                item({load->getDescriptor(), "x", "Shown", "shortName", "non"})}),
        0);
    trackConverter();
    ASSERT_EQ(result.getElementCount(), 4) << text(result);
    EXPECT_EQ(text(result.getElement(0)), "array");
    EXPECT_EQ(text(result.getElement(1)), kClass);
    const std::string descriptor = text(load->getDescriptor());
    const std::string busWidth =
        "int " +
        std::to_string(
            dynamic_cast<const _jyx_telva_v2::systemc::DesignNodeHandle*>(load)->getBusWidth());
    // clang-format off
    const struct {
        // Index of the description in the result. Its twelve words are "new", the class, the
        // signature and nine arguments. The item's further words land at fixed places: "x"
        // replaces the default u at word 6, "Shown" the visible name at word 3, "shortName" the
        // default fullName at word 10, and "non" the empty text at word 11.
        int element;
        std::vector<std::string> words;
    } cases[] = {
        {2, {"new", kClass, kNine, text(listOf({"string", load->getVisibleName()})),
             text(listOf({"string", descriptor.c_str()})), loadValue, "string u",
             text(listOf({"string", descriptor.c_str()})), "int 3",
             busWidth,
             "string fullName", "string {}"}},
        {3, {"new", kClass, kNine, "string Shown", text(listOf({"string", descriptor.c_str()})),
             loadValue, "string x", text(listOf({"string", descriptor.c_str()})), "int 3",
             busWidth,
             "string shortName", "string non"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE("description " + std::to_string(c.element));
        TclObject description = result.getElement(c.element);
        // The length is asserted before the loop, so a description that is too short stops the
        // case and no word is read past its end.
        ASSERT_EQ(description.getElementCount(), int(c.words.size())) << text(description);
        for (size_t w = 0; w < c.words.size(); ++w)
            EXPECT_EQ(text(description.getElement(int(w))), c.words[w]) << "word " << w;
    }
    // The 13 characters compared include the blank after the flag, so the flag must be exactly 0,
    // the one for an acquisition that does not go to analysis. Both items name the same attribute,
    // yet two tracks are sent: duplicates are not merged.
    std::vector<std::string> tracks = addTracks();
    ASSERT_EQ(tracks.size(), 1u) << "one add_tracks for the whole acquisition";
    EXPECT_EQ(tracks[0].compare(0, 13, "add_tracks 0 "), 0) << tracks[0];
    EXPECT_EQ(TclObject(tracks[0].c_str()).getElement(2).getElementCount(), 2)
        << "one track per acquired item";
}

// The blocks share one pair, whose number of transaction tracks is lasting state: the second block
// raises it to 3 and the last one to 5. Moving a block changes the counts the others see.
TEST_F(SessionAcquisitionTest, SocketsPairsAndPipelineGroups) {
    designed();
    ASSERT_NE(introspection, nullptr);
    const Handle* isock = node("top.cpu.isock");
    const TLMSocketPairHandle* pair = pairOf("top.cpu.isock");
    ASSERT_NE(pair, nullptr);
    ObjRef<_jyx_telva_v2::systemc::AcquireManager> manager(
        new _jyx_telva_v2::systemc::AcquireManager);
    // The empty list is used in two ways: as the fourth argument when expected values are
    // computed, and as the empty input that must give "null" in the last block.
    TclObject none;
    none.makeEmptyList();
    {
        SCOPED_TRACE("a socket without signal-protocol attribute: its first pair, __save__");
        // Computed before the acquisition, from the pair's track count as it stands then, so the
        // expected value cannot be affected by the call it checks.
        const std::string expected = valueOf(manager->getPipelineCscObjectValue(
            isock, pair, pair->getNumberOfTransactionsTracks(), none, true));
        TclObject result =
            AcquisitionModel::of(session)->acquireData(listOf({item({isock->getDescriptor()})}), 0);
        trackConverter();
        ASSERT_EQ(result.getElementCount(), 3) << text(result);
        TclObject description = result.getElement(2);
        EXPECT_EQ(text(description.getElement(5)), expected);
        // Word 7 names what is really acquired, here the pair and not the socket that was asked
        // for.
        EXPECT_EQ(text(description.getElement(7)),
                  text(listOf({"string", pair->getDescriptorString()})));
        EXPECT_EQ(text(description.getElement(11)), "string __save__");
    }
    {
        SCOPED_TRACE("pipeline index 2: group 3, the pair's tracks raised to 3");
        // The index in the descriptor counts from zero while groups count from one: index 2 asks
        // for group 3, so the pair needs at least three tracks. Word 4 keeps the descriptor with
        // its index, as the caller wrote it.
        TclObject descriptor = pipeline(isock, 2);
        TclObject result =
            AcquisitionModel::of(session)->acquireData(listOf({item({descriptor})}), 0);
        ASSERT_EQ(result.getElementCount(), 3) << text(result);
        EXPECT_EQ(pair->getNumberOfTransactionsTracks(), 3u);
        EXPECT_EQ(text(result.getElement(2).getElement(5)),
                  valueOf(manager->getPipelineCscObjectValue(isock, pair, 3, none, true)));
        EXPECT_EQ(text(result.getElement(2).getElement(4)), text(listOf({"string", descriptor})))
            << "the item's descriptor as given";
    }
    {
        SCOPED_TRACE("a socket with a signal-protocol attribute acquires the attribute");
        const Handle* ts = node("top.io.ts");
        const Handle* attribute =
            dynamic_cast<const _jyx_telva_v2::systemc::TLMTargetSocketHandle*>(ts)
                ->getAttributeForSignalProtocol();
        ASSERT_NE(attribute, nullptr);
        TclObject result =
            AcquisitionModel::of(session)->acquireData(listOf({item({ts->getDescriptor()})}), 0);
        ASSERT_EQ(result.getElementCount(), 3) << text(result);
        // The attribute takes the place of the pair in word 7, and the last word is then the empty
        // default and not __save__.
        EXPECT_EQ(text(result.getElement(2).getElement(7)),
                  text(listOf({"string", attribute->getDescriptorString()})));
        EXPECT_EQ(text(result.getElement(2).getElement(11)), "string {}");
    }
    {
        SCOPED_TRACE("pipelined transactions: five arguments, group index + 1");
        EXPECT_EQ(text(AcquisitionModel::of(session)->acquirePipelinedTransactionData(none, false)),
                  "null");
        // Of the three entries only the first resolves, so the result is the array, the class and
        // one description. That description has eight words, three leading ones and five
        // arguments, and index 4 gives group 5, which raises the pair's tracks from 3 to 5.
        TclObject result = AcquisitionModel::of(session)->acquirePipelinedTransactionData(
            listOf({pipeline(isock, 4), pipeline(node("top.cpu"), 1), "{a Design} {a x} @1"}),
            false);
        ASSERT_EQ(result.getElementCount(), 3) << "a module without pair and an unknown socket "
                                                  "are skipped: "
                                               << text(result);
        TclObject description = result.getElement(2);
        ASSERT_EQ(description.getElementCount(), 8);
        EXPECT_EQ(text(description.getElement(2)), kFive);
        EXPECT_EQ(text(description.getElement(3)),
                  text(listOf({"string", isock->getVisibleName()})));
        EXPECT_EQ(text(description.getElement(4)),
                  text(listOf({"string", isock->getDescriptorString()})));
        EXPECT_EQ(text(description.getElement(7)),
                  text(listOf({"string", pair->getDescriptorString()})));
        EXPECT_EQ(pair->getNumberOfTransactionsTracks(), 5u);
        EXPECT_EQ(text(description.getElement(5)),
                  valueOf(manager->getPipelineCscObjectValue(isock, pair, 5, none, true)));
    }
}

TEST_F(SessionAcquisitionTest, AnalysisTracksGoFirstAndNotInPostSimulationMode) {
    Document* document = designed();
    ASSERT_NE(introspection, nullptr);
    const Handle* load = attributeOf("top.cpu", "load");
    // The analysis requests expected below depend on this: the attribute has to be analyzable for
    // a flag of 1 to appear at all.
    ASSERT_TRUE(load->isAnalyzable());
    TclObject items = listOf({item({load->getDescriptor()})});
    // clang-format off
    const struct {
        const char* accelerate;
        bool postSimulation;
        // The flags of the add_tracks lines one acquisition must add, in order. With "1" during a
        // run two lines appear, first flag 1 for analysis and then flag 0; with "0" or an empty
        // text only the flag 0 line. "yes" counts as true. The last row shows that post-simulation
        // mode drops the analysis line although AccelerateAnalysis is on.
        std::vector<std::string> flags;
    } cases[] = {
        {"1",   false, {"1", "0"}},
        {"0",   false, {"0"}},
        {"yes", false, {"1", "0"}},
        {"",    false, {"0"}},
        {"1",   true,  {"0"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("AccelerateAnalysis '") + c.accelerate + "'" +
                     (c.postSimulation ? " after the run" : ""));
        setMain(MainInterfaces::AccelerateAnalysis, c.accelerate);
        SimInterfaces::setBooleanToModel(document, SimInterfaces::PostSimulationMode,
                                         c.postSimulation);
        // The log keeps growing from row to row, so each row looks only at the lines after this
        // mark. Acquiring the same item again sends its tracks again, which lets one item serve
        // the whole table.
        size_t before = addTracks().size();
        AcquisitionModel::of(session)->acquireData(items, 0);
        trackConverter();
        std::vector<std::string> tracks = addTracks();
        ASSERT_EQ(tracks.size() - before, c.flags.size());
        for (size_t i = 0; i < c.flags.size(); ++i)
            EXPECT_EQ(TclObject(tracks[before + i].c_str()).getElement(1).getString(), c.flags[i]);
    }
}

TEST_F(SessionAcquisitionTest, ToAnalysisByTheUserNamesAndTraces) {
    Document* document = designed();
    ASSERT_NE(introspection, nullptr);
    ObjRef<TracksWatcher> watcher(new TracksWatcher);
    analysis_interface::AnalysisInterface::singleton()->addListener(watcher);
    const Handle* power = attributeOf("top.T", "overall_power");
    const Handle* load = attributeOf("top.cpu", "load");
    ASSERT_NE(power, nullptr);
    // Must hold before the acquisition, or the later check that the attribute is traced would
    // prove nothing.
    ASSERT_FALSE(power->isTraced());
    // Set on purpose before the call: after the run, only an acquisition asked for by the user may
    // still go to analysis.
    SimInterfaces::setBooleanToModel(document, SimInterfaces::PostSimulationMode, true);
    AcquisitionModel::of(session)->acquireDescriptorsToAnalysis(
        listOf({power->getDescriptor(), load->getDescriptor(), "{a Design} {a nosuch}"}), true);
    trackConverter();
    ASSERT_EQ(watcher->names.size(), 1u) << "the user's acquisition, also after the run";
    // One notification carries the names of both resolved descriptors, and the unknown third is
    // left out. The power attribute sits under top.T, so it appears as "top".
    EXPECT_EQ(watcher->names[0], text(listOf({node("top")->getVisibleNameDescriptorString(),
                                              load->getVisibleNameDescriptorString()})))
        << "a power attribute under a module \"T\" is named after the next module up";
    EXPECT_TRUE(power->isTraced());
    EXPECT_TRUE(load->isTraced());
    // A single line with flag 1 and two tracks: this call sends to analysis only, with no flag 0
    // request beside it.
    std::vector<std::string> tracks = addTracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(TclObject(tracks[0].c_str()).getElement(1).getString(), std::string("1"));
    EXPECT_EQ(TclObject(tracks[0].c_str()).getElement(2).getElementCount(), 2);
    {
        SCOPED_TRACE("not by the user after the run: nothing");
        AcquisitionModel::of(session)->acquireDescriptorsToAnalysis(listOf({load->getDescriptor()}),
                                                                    false);
        EXPECT_EQ(addTracks().size(), 1u);
        EXPECT_EQ(watcher->names.size(), 1u);
    }
    {
        SCOPED_TRACE("a module: its analyzable subtree, nothing named");
        // Post-simulation mode is switched off again, since an acquisition that is not the user's
        // would otherwise do nothing, as the block above shows.
        SimInterfaces::setBooleanToModel(document, SimInterfaces::PostSimulationMode, false);
        AcquisitionModel::of(session)->acquireDescriptorsToAnalysis(
            listOf({node("top.T")->getDescriptor()}), false);
        tracks = addTracks();
        ASSERT_EQ(tracks.size(), 2u);
        EXPECT_NE(tracks[1].find(text(power->getDbTrackSpecificationAsTclObject())),
                  std::string::npos)
            << tracks[1];
        EXPECT_EQ(watcher->names.size(), 1u);
    }
}

// The rows check that -kind may stand before or after the pattern and that the transcript puts it
// last in either case. Leaving it out or giving "any" is written out as the same four kinds, so
// the transcript line does not depend on a default.
TEST_F(SessionAcquisitionTest, PublicAcquireToAnalysisKindAndTranscript) {
    designed();
    ASSERT_NE(introspection, nullptr);
    ObjRef<TracksWatcher> watcher(new TracksWatcher);
    analysis_interface::AnalysisInterface::singleton()->addListener(watcher);
    // clang-format off
    const struct {
        std::vector<const char*> words;
        const char* report;
        const char* transcript;
    } cases[] = {
        {{"top.cpu.*"}, "Acquired to analysis 2 data elements.",
         "trace top.cpu.* -kind sc_object_attribute|initiator_socket|target_socket|fifo"},
        {{"-kind", "sc_object_attribute", "top.cpu.*"}, "Acquired to analysis 1 data elements.",
         "trace top.cpu.* -kind sc_object_attribute"},
        {{"top.cpu.*", "-kind", "any"}, "Acquired to analysis 2 data elements.",
         "trace top.cpu.* -kind sc_object_attribute|initiator_socket|target_socket|fifo"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transcript);
        TclObject words;
        words.makeEmptyList();
        for (const char* word : c.words) words << word;
        std::string output =
            text(AcquisitionModel::of(session)->public_command_acquire_to_analysis(words));
        trackConverter();
        // Only the start of the output is compared, so text after the count does not matter here.
        EXPECT_EQ(output.compare(0, std::strlen(c.report), c.report), 0) << output;
        // The transcript grows by command, so the file is read again in each round and its last
        // line belongs to the command just run.
        std::vector<std::string> transcript =
            gdb_test::readLines(str(get_transcript_file_name(session)));
        ASSERT_FALSE(transcript.empty());
        EXPECT_EQ(transcript.back(), c.transcript);
    }
    EXPECT_EQ(watcher->names.size(), 3u) << "asked by the user: the windows are told";
    EXPECT_TRUE(attributeOf("top.cpu", "load")->isTraced());
}

// The blocks pass main texts on to one another, so those that change AcquireMode or TraceMode set
// them again at their end for the acquisitions that follow.
TEST_F(SessionAcquisitionTest, ModesFilesAndTheSocketOnlyTraceMode) {
    {
        SCOPED_TRACE("mode texts");
        // clang-format off
        const struct { const char* acquireMode; const char* text; int mode; } cases[] = {
            {"acquire_only",      "acquire_and_trace", 1},
            {"acquire_only",      "acquire_only",      0},
            {"acquire_only",      "default",           0},
            {"acquire_and_trace", "default",           1},
            {"",                  "default",           1},
            {"other",             "",                  1},
        };
        // clang-format on
        for (const auto& c : cases) {
            // An explicit text decides by itself: "acquire_and_trace" gives 1 even while the main
            // text says acquire_only. "default" takes the main text, and an empty or unknown
            // choice ends at 1, acquire and trace.
            setMain(MainInterfaces::AcquireMode, c.acquireMode);
            EXPECT_EQ(SimulationSession::Acquire::stringToMode(String(c.text)), c.mode)
                << c.acquireMode << " / " << c.text;
        }
        setMain(MainInterfaces::AcquireMode, "mine");
        EXPECT_EQ(str(SimulationSession::Acquire::modeToString(0)), "acquire_only");
        EXPECT_EQ(str(SimulationSession::Acquire::modeToString(1)), "acquire_and_trace");
        // A number that is neither 0 nor 1 gives back the main text unchanged, even one that names
        // no mode.
        EXPECT_EQ(str(SimulationSession::Acquire::modeToString(2)), "mine");
        setMain(MainInterfaces::AcquireMode, "acquire_only");
    }
    {
        SCOPED_TRACE("socket-only trace mode: put back on every way out");
        try {
            // The guard switches the mode while it lives and puts the earlier text back in its
            // destructor. The throw below therefore restores it during unwinding, before the
            // handler is entered.
            AcquisitionModel::SocketOnlyTraceMode socketOnly(true);
            EXPECT_EQ(mainText(MainInterfaces::TraceMode), "trace_socket_only");
            _jyx_telva_utl::Exception::throwException("thrown inside");
        } catch (_jyx_telva_utl::Exception*) {
        }
        EXPECT_EQ(mainText(MainInterfaces::TraceMode), "trace_socket_with_data_and_phase");
        setMain(MainInterfaces::TraceMode, "");
        { AcquisitionModel::SocketOnlyTraceMode socketOnly(true); }
        EXPECT_EQ(mainText(MainInterfaces::TraceMode), "") << "the earlier text, not a default";
        { AcquisitionModel::SocketOnlyTraceMode socketOnly(false); }
        // When the mode was already socket-only, the end of the guard must leave it on, because it
        // restores what it found and does not simply switch off.
        setMain(MainInterfaces::TraceMode, "trace_socket_only");
        { AcquisitionModel::SocketOnlyTraceMode socketOnly(true); }
        EXPECT_EQ(mainText(MainInterfaces::TraceMode), "trace_socket_only");
        setMain(MainInterfaces::TraceMode, "trace_socket_with_data_and_phase");
    }
    designed();
    ASSERT_NE(introspection, nullptr);
    const Handle* load = attributeOf("top.cpu", "load");
    {
        SCOPED_TRACE("a socket with chosen attributes traces in socket-only mode");
        const Handle* ts = node("top.io.ts");
        const Handle* attribute =
            dynamic_cast<const _jyx_telva_v2::systemc::TLMTargetSocketHandle*>(ts)
                ->getAttributeForSignalProtocol();
        ASSERT_NE(attribute, nullptr);
        // The fifth word of the item lists the chosen attributes. The acquisition must leave the
        // main trace mode as the block above set it.
        TclObject result = AcquisitionModel::of(session)->acquireData(
            listOf({item({ts->getDescriptor(), "", "", "", listOf({attribute->getDescriptor()})})}),
            0);
        EXPECT_EQ(result.getElementCount(), 3) << text(result);
        trackConverter();
        EXPECT_EQ(mainText(MainInterfaces::TraceMode), "trace_socket_with_data_and_phase");
    }
    {
        SCOPED_TRACE("a file of items: as acquireData; nothing in the transcript");
        std::string file = dir.path("w1.wave");
        TclObject items = listOf({item({load->getDescriptor()})});
        ASSERT_TRUE(items.writeFile(file.c_str(), false));
        EXPECT_EQ(text(AcquisitionModel::of(session)->acquireFile(String(file.c_str()), 0)),
                  text(AcquisitionModel::of(session)->acquireData(items, 0)));
        EXPECT_TRUE(gdb_test::readLines(str(get_transcript_file_name(session))).empty());
        // Stays empty if nothing is thrown, so the one check after the handler covers both the
        // throw and its having a text.
        std::string message;
        try {
            AcquisitionModel::of(session)->acquireFile(String(dir.path("nosuch.wave").c_str()), 0);
        } catch (_jyx_telva_utl::Exception* e) {
            message = str(e->toString());
        }
        EXPECT_NE(message, "") << "a file that cannot be read throws";
    }
}

TEST_F(SessionAcquisitionTest, PipelinedRecordsOfAReportGoIntoTheSimulationsWaves) {
    // These exceptions are thrown as pointers, which the test framework would report without their
    // text; the handler turns one into a failure that shows it.
    try {
        Document* document = designed();
        ASSERT_NE(introspection, nullptr);
        _jyx_telva_wave::WaveInterface* waves = _jyx_telva_wave::WaveInterface::singleton();
        String name = waves->createWaveObj(document, session->getSimulationDirectory(),
                                           String(dir.path("run1/w.wave").c_str()));
        ASSERT_EQ(str(name), "wave1");
        // The starting time against which the reported times are judged: {50 0} below is earlier
        // and must not move it back.
        document->getModel(SimInterfaces::CurrentTime)->setValue(listOf({100, 0}));
        const Handle* isock = node("top.cpu.isock");
        {
            SCOPED_TRACE("an earlier time, no records: CurrentTime stays, no wave re-acquired");
            // The event is handed to the model directly, as its listener entry would receive it,
            // so the time and the records are chosen here and no conversion has to run.
            _jyx_telva_v2::simulation::ConversionModel::of(session)->fire(
                ConverterClientListener::WaveDatabaseUpdatedEvent{
                    _jyx_telva_v2::simulation::ConversionModel::of(session)->getClient(),
                    listOf({50, 0}), listOf({})});
            EXPECT_EQ(text(document->getModel(SimInterfaces::CurrentTime)->getValue()), "100 0");
            EXPECT_TRUE(viewerRequests("reacquire").empty());
        }
        {
            SCOPED_TRACE("a record of the pair: re-acquired, saved and shown");
            _jyx_telva_v2::simulation::ConversionModel::of(session)->fire(
                ConverterClientListener::WaveDatabaseUpdatedEvent{
                    _jyx_telva_v2::simulation::ConversionModel::of(session)->getClient(),
                    listOf({150, 0}), listOf({pipeline(isock, 1)})});
            std::vector<std::string> reacquired = viewerRequests("reacquire");
            // One record leads to one request to the viewer, naming the wave and carrying the
            // five-argument signature of pipelined transactions. Index 1 means group 2, hence the
            // two tracks expected of the pair below.
            ASSERT_EQ(reacquired.size(), 1u);
            EXPECT_NE(reacquired[0].find("wave1"), std::string::npos);
            EXPECT_NE(reacquired[0].find(kFive), std::string::npos);
            EXPECT_EQ(viewerRequests("save").size(), 1u);
            EXPECT_EQ(viewerRequests("show").size(), 1u);
            EXPECT_EQ(pairOf("top.cpu.isock")->getNumberOfTransactionsTracks(), 2u);
        }
        {
            SCOPED_TRACE("a one-element result (no design) updates no wave");
            Document* bare = makeSimulation(dir.path("bare"));
            ASSERT_EQ(str(waves->createWaveObj(bare, sessionOf(bare)->getSimulationDirectory(),
                                               String(dir.path("bare/w.wave").c_str()))),
                      "wave2");
            _jyx_telva_v2::simulation::ConversionModel::of(sessionOf(bare))
                ->fire(ConverterClientListener::WaveDatabaseUpdatedEvent{
                    _jyx_telva_v2::simulation::ConversionModel::of(sessionOf(bare))->getClient(),
                    listOf({1, 0}), listOf({pipeline(isock, 1)})});
            // Still the one request from the block above: the record cannot be resolved without a
            // design, so wave2 gets none.
            EXPECT_EQ(viewerRequests("reacquire").size(), 1u);
        }
    } catch (_jyx_telva_utl::Exception* e) {
        FAIL() << str(e->toString());
    }
}

}  // namespace
}  // namespace simulation_test
