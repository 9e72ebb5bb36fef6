// The analysis half of the conversion (tools/v2-converter/Conversion.h): the
// same events written through the binary-script writer into a recording and
// described to the sample-data tool, which writes them directly with the
// analysis database's writers (its builders left asleep, as a run still
// being written leaves them). The converted directory must read as the
// sample-data tool's does through the query tool (`v2_analog_db query
// lines`), step by step while the recording grows and at its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "object/Finalizer.h"
#include "storage/zlib/RandomAccessCompressedFile.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "support/Programs.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "v2-converter/Conversion.h"
#include "wave_db/WaveDbTestSupport.h"

namespace {

using _jyx_telva_v2::converter::Conversion;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;
using wave_db_test::Specification;

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One event of the run: a value of an attribute track, or a transaction's
// start or end on the socket pair.
struct Step {
    uint64_t time;
    char what;  // 'a' int, 'd' double, 'b' bool, 'w' wave only, 's' start, 'e' end
    double value;
    unsigned id;     // transactions
    bool isRead;     // starts
    uint32_t bytes;  // starts
};

// clang-format off
const Step kSteps[] = {
    {0, 'a', 5, 0, false, 0},        {0, 'b', 1, 0, false, 0},
    {5, 'd', 1.5, 0, false, 0},      {10, 'a', 7, 0, false, 0},
    {10, 's', 0, 1, true, 4},        {12, 'w', 3, 0, false, 0},
    {18, 'e', 0, 1, false, 0},       {20, 'b', 0, 0, false, 0},
    {20, 's', 0, 2, false, 8},       {22, 's', 0, 3, true, 4},
    {25, 'a', -3, 0, false, 0},      {30, 'e', 0, 2, false, 0},
    {30, 'd', 2.25, 0, false, 0},    {35, 'e', 0, 3, false, 0},
    {40, 'a', 100000, 0, false, 0},  {41, 'e', 0, 9, false, 0},  // an end without its start
};
// clang-format on

class AnalysisConversionTest : public tcl_test::TclTest {
  protected:
    // Writes the recording of kSteps; the offset after each step.
    std::vector<uint64_t> writeRecording() {
        uint64_t time = 0, deltas = 0, delta = 0;
        std::vector<uint64_t> ends;
        {
            _jyx_telva_object::ObjRef<DbOutDatabaseBinaryScript> out(
                new DbOutDatabaseBinaryScript(script.c_str(), time, deltas, delta));
            const uint32_t a = out->initializeDatabaseTrack(Specification("top a", 5), 4);
            const uint32_t d = out->initializeDatabaseTrack(Specification("top d", 6), 8);
            const uint32_t b = out->initializeDatabaseTrack(Specification("top b", 2), 1);
            const uint32_t w = out->initializeDatabaseTrack(Specification("top w", 5), 4);
            const uint32_t pair =
                out->initializeTransactionDatabaseTrack("top pair", "top.pair", "");
            for (const Step& s : kSteps) {
                if (s.time != time) {
                    time = s.time;
                    ++deltas;
                }
                const int32_t i = int32_t(s.value);
                const double f = s.value;
                const uint8_t flag = s.value != 0;
                switch (s.what) {
                    case 'a':
                        out->addEvent(a, &i, 4);
                        break;
                    case 'w':
                        out->addEvent(w, &i, 4);
                        break;
                    case 'd':
                        out->addEvent(d, &f, 8);
                        break;
                    case 'b':
                        out->addEvent(b, &flag, 1);
                        break;
                    case 's':
                        out->addStartTransactionEvent(pair, s.time, s.isRead, s.bytes, s.id);
                        break;
                    case 'e':
                        out->addEndTransactionEvent(pair, s.time, s.id);
                        break;
                }
                ends.push_back(out->getWritePosition());
            }
            out->close();
        }
        _jyx_telva_object::Finalizer::run();
        return ends;
    }

    // The sample-data tool's directory of the steps up to `count` whose
    // events are complete by then, at run time `runTime`.
    std::string writeDirect(size_t count, uint64_t runTime, const std::string& name) {
        std::ostringstream text;
        text << "resolution 1000\nunit ns\nruntime " << runTime << "\n";
        const char* kinds[] = {"a int", "d double", "b bool"};
        for (const char* kind : kinds) {
            text << "attribute {top " << kind[0] << "} " << (kind + 2) << "\n";
            for (size_t i = 0; i < count; ++i)
                if (kSteps[i].what == kind[0])
                    text << kSteps[i].time << " "
                         << (kind[0] == 'd' ? std::to_string(kSteps[i].value)
                                            : std::to_string(int64_t(kSteps[i].value)))
                         << "\n";
        }
        text << "socket {top pair} initiator\n";
        for (size_t i = 0; i < count; ++i) {
            if (kSteps[i].what != 'e') continue;
            for (size_t j = 0; j < i; ++j) {
                const Step& start = kSteps[j];
                if (start.what != 's' || start.id != kSteps[i].id) continue;
                text << start.time << " " << kSteps[i].time - start.time << " " << start.bytes
                     << " 1 " << (start.isRead ? "read" : "write") << "\n";
            }
        }
        const std::string description = dir.path(name + ".txt");
        std::ofstream(description) << text.str();
        const std::string target = dir.path(name);
        const testsupport::ProgramRun r = testsupport::runProgram(
            std::string(V2_SAMPLE_DATA_TOOL) + " --partial " + testsupport::quote(description) +
            " " + testsupport::quote(target));
        EXPECT_EQ(r.status, 0) << r.err;
        return target;
    }

    // Lines of the attribute and socket line kinds of the tracks, over
    // [0, to] in 4 segments: one run of the tool per kind.
    std::string lines(const std::string& directory, uint64_t to) {
        const std::string attributes = " 'top a' 'top d' 'top b'";
        const std::string sockets = " 'top pair BOTH @' 'top pair READ @' 'top pair WRITE @'";
        const struct {
            int kind;
            const std::string& descriptors;
        } queries[] = {{4, attributes}, {6, attributes}, {8, attributes}, {9, sockets},
                       {10, sockets},   {12, sockets},   {14, sockets},   {16, sockets}};
        std::string all;
        for (const auto& q : queries) {
            const testsupport::ProgramRun r = testsupport::runProgram(
                std::string(V2_ANALOG_DB_TOOL) + " query lines " + testsupport::quote(directory) +
                " " + std::to_string(q.kind) + " 0 " + std::to_string(to) + " 4" + q.descriptors);
            all += "kind " + std::to_string(q.kind) + ":\n" +
                   (r.status == 0 ? r.out : "status " + std::to_string(r.status) + ": " + r.err);
        }
        return all;
    }

    testsupport::TempDir dir;
    const std::string run = dir.path("run");
    const std::string script = run + "/" + Conversion::kScriptFileName;
};

TEST_F(AnalysisConversionTest, NamedTracksReadAsTheDirectDatabaseStepByStepAndAtTheEnd) {
    std::filesystem::create_directories(run);
    ASSERT_TRUE(std::filesystem::is_directory(run)) << run;
    const std::vector<uint64_t> ends = writeRecording();
    // 'top w' is converted into the wave database only; 'top nothing' is
    // never declared. Descriptors compare as lists.
    Conversion conversion(script, run + "/" + Conversion::kWaveFileName, false, false);
    conversion.setAnalysis(run, 1000, "ns");
    conversion.addAnalysisTracks({"{top} a", "top d", "top  b", "top pair", "top nothing"});
    {
        SCOPED_TRACE("a run still being written: up to time 25");
        const size_t count = 11;  // up to {25 a -3}
        ASSERT_TRUE(conversion.convertTo(ends[count - 1]));
        EXPECT_TRUE(conversion.analysisGrew());
        EXPECT_FALSE(conversion.analysisGrew()) << "told once";
        EXPECT_EQ(readFile(run + "/" + Conversion::kLastSummaryTimeFileName), "25\n");
        const std::string converted = lines(run, 25);
        EXPECT_EQ(converted, lines(writeDirect(count, 25, "direct25"), 25));
        EXPECT_EQ(converted.find("status"), std::string::npos) << converted;
        EXPECT_EQ(conversion.takePipelines(), std::vector<std::string>({"top pair @1"}))
            << "the third transaction began while the second was open";
        EXPECT_TRUE(conversion.takePipelines().empty()) << "taken once";
    }
    // The next event's record cut short: no value, but the run's time moved
    // on to it, which is told; the same offset again tells nothing.
    ASSERT_TRUE(conversion.convertTo(ends[11] - 1));
    EXPECT_TRUE(conversion.analysisGrew()) << "the run time moved";
    EXPECT_EQ(readFile(run + "/" + Conversion::kLastSummaryTimeFileName), "30\n");
    ASSERT_TRUE(conversion.convertTo(ends[11] - 1));
    EXPECT_FALSE(conversion.analysisGrew()) << "nothing whole converted";
    ASSERT_TRUE(conversion.convertTo(UINT64_MAX));
    EXPECT_TRUE(conversion.analysisGrew());
    EXPECT_EQ(readFile(run + "/" + Conversion::kLastSummaryTimeFileName), "41\n");
    const std::string summary = readFile(run + "/" + Conversion::kSummaryFileName);
    EXPECT_NE(summary.find("time_units ns\n"), std::string::npos) << summary;
    // 'a' weighted over [0, 41): 5 for 10, 7 for 15, -3 for 15, 100000 for 1.
    EXPECT_NE(summary.find("summary top.a {{attribute {-3 2441.707317 100000}}}"),
              std::string::npos)
        << summary;
    // The pair in ns (a tick is 1 ps): 3 calls of 8, 10 and 13 ticks, 16
    // bytes, over 41 ticks, busy 23 of them.
    EXPECT_NE(summary.find("summary top.pair {{latency 0.01033333333} {data 390.2439024} "
                           "{throughput 73.17073171} {utilization 56.09756098}}"),
              std::string::npos)
        << summary;
    // Its reads (8 and 13 ticks, 4 bytes each, busy 21) and its write (10
    // ticks, 8 bytes) under the keys of the rows below it.
    EXPECT_NE(summary.find("summary top.pair.READ {{latency 0.0105} {data 195.1219512} "
                           "{throughput 48.7804878} {utilization 51.2195122}}"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("summary top.pair.WRITE {{latency 0.01} {data 195.1219512} "
                           "{throughput 24.3902439} {utilization 24.3902439}}"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("top.w"), std::string::npos) << summary;
    const std::string converted = lines(run, 41);
    EXPECT_EQ(converted, lines(writeDirect(sizeof kSteps / sizeof kSteps[0], 41, "direct41"), 41));
    EXPECT_EQ(converted.find("status"), std::string::npos) << converted;
}

// A step whose records move the run's time but add no value to a named
// track grew the database all the same: its run time is the time reached,
// and the windows on the run are told to read it again.
TEST_F(AnalysisConversionTest, AStepThatOnlyMovesTheRunTimeIsToldToo) {
    std::filesystem::create_directories(run);
    ASSERT_TRUE(std::filesystem::is_directory(run)) << run;
    const std::vector<uint64_t> ends = writeRecording();
    Conversion conversion(script, run + "/" + Conversion::kWaveFileName, false, false);
    conversion.setAnalysis(run, 1000, "ns");
    conversion.addAnalysisTracks({"top a", "top pair"});
    ASSERT_TRUE(conversion.convertTo(ends[4]));  // up to the start at 10
    EXPECT_TRUE(conversion.analysisGrew());
    ASSERT_TRUE(conversion.convertTo(ends[5]));  // the wave-only value at 12
    EXPECT_TRUE(conversion.analysisGrew()) << "the run time moved to 12";
    EXPECT_EQ(readFile(run + "/" + Conversion::kLastSummaryTimeFileName), "12\n");
    testsupport::ProgramRun tracks = testsupport::runProgram(
        std::string(V2_ANALOG_DB_TOOL) + " query tracks " + testsupport::quote(run));
    EXPECT_EQ(tracks.out.rfind("# run time 12 ticks,", 0), 0u) << tracks.out << tracks.err;
    ASSERT_TRUE(conversion.convertTo(ends[5]));
    EXPECT_FALSE(conversion.analysisGrew()) << "nothing new";
}

// The run's time is the time it has reached, which the session tells at each
// stop and at the program's end: a run whose last recorded event lies before
// it has that run time, in the database, the summary time and every rate
// and average of the summary; a later event moves it on, an earlier time
// told moves nothing back.
TEST_F(AnalysisConversionTest, TheRunTimeIsTheTimeTheRunReached) {
    std::filesystem::create_directories(run);
    ASSERT_TRUE(std::filesystem::is_directory(run)) << run;
    const std::vector<uint64_t> ends = writeRecording();
    Conversion conversion(script, run + "/" + Conversion::kWaveFileName, false, false);
    conversion.setAnalysis(run, 1000, "ns");
    conversion.addAnalysisTracks({"top a", "top d", "top b", "top pair"});
    auto runTime = [&] {
        const testsupport::ProgramRun tracks = testsupport::runProgram(
            std::string(V2_ANALOG_DB_TOOL) + " query tracks " + testsupport::quote(run));
        const size_t at = tracks.out.find("# run time ");
        return at == std::string::npos ? tracks.out + tracks.err
                                       : tracks.out.substr(at, tracks.out.find(',', at) - at);
    };
    // clang-format off
    const struct {
        const char* what;
        size_t step;       // converted up to the end of kSteps[step - 1]; 0: all
        uint64_t reached;  // told after it; 0: nothing told
        bool grew;
        const char* runTime;
    } cases[] = {
        {"a stop at 28, the last event at 25",     11, 28,  true,  "# run time 28 ticks"},
        {"an earlier time told moves nothing",     11, 26,  false, "# run time 28 ticks"},
        {"the same stop told again",               11, 28,  false, "# run time 28 ticks"},
        {"a later event moves the run on",         15, 0,   true,  "# run time 40 ticks"},
        {"the end: every event, then the end",     0,  82,  true,  "# run time 82 ticks"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(conversion.convertTo(c.step == 0 ? UINT64_MAX : ends[c.step - 1]));
        if (c.reached != 0) conversion.reachTime(c.reached);
        EXPECT_EQ(conversion.analysisGrew(), c.grew);
        EXPECT_EQ(runTime(), c.runTime);
        EXPECT_EQ(
            readFile(run + "/" + Conversion::kLastSummaryTimeFileName),
            std::string(c.runTime).substr(11, std::string(c.runTime).find(' ', 11) - 11) + "\n");
    }
    EXPECT_EQ(conversion.getRunTime(), 82u);
    EXPECT_EQ(conversion.getTime(), 41u) << "the records' own time stays the last event's";
    // Over the 82 ticks the run lasted: 'a' holds 100000 from 40 to the end,
    // the pair's 3 calls and 16 bytes are rates over 82 ticks, busy 23 of them.
    const std::string summary = readFile(run + "/" + Conversion::kSummaryFileName);
    EXPECT_NE(summary.find("summary top.a {{attribute {-3 51220.85366 100000}}}"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("summary top.pair {{latency 0.01033333333} {data 195.1219512} "
                           "{throughput 36.58536585} {utilization 28.04878049}}"),
              std::string::npos)
        << summary;
    // The lines of a database written directly with that run time.
    EXPECT_EQ(lines(run, 82),
              lines(writeDirect(sizeof kSteps / sizeof kSteps[0], 82, "direct82"), 82));
}

TEST_F(AnalysisConversionTest, ATrackNamedAfterItsDeclarationIsConvertedFromThenOn) {
    std::filesystem::create_directories(run);
    ASSERT_TRUE(std::filesystem::is_directory(run)) << run;
    const std::vector<uint64_t> ends = writeRecording();
    Conversion conversion(script, run + "/" + Conversion::kWaveFileName, false, false);
    conversion.setAnalysis(run, 1000, "ns");
    ASSERT_TRUE(conversion.convertTo(ends[10]));  // up to {25 a -3}
    EXPECT_FALSE(conversion.analysisGrew());
    EXPECT_FALSE(fileExists(run + "/" + Conversion::kAnalysisFileName)) << "no track named yet";
    conversion.addAnalysisTracks({"top a"});
    ASSERT_TRUE(conversion.convertTo(UINT64_MAX));
    EXPECT_TRUE(conversion.analysisGrew());
    testsupport::ProgramRun r = testsupport::runProgram(
        std::string(V2_ANALOG_DB_TOOL) + " query lines " + testsupport::quote(run) +
        " 8 0 41 1 'top a' && " + V2_ANALOG_DB_TOOL + " query lines " + testsupport::quote(run) +
        " 21 0 41 1 'top a'");
    EXPECT_EQ(r.out, "0 42 100000\n0 42 100000\n") << "only the value at 40" << r.err;
}

// A tracer's socket pair as the recorder declares it: a design descriptor
// whose elements are {kind name} lists and a visible-name descriptor. The
// analysis database names it by the visible-name descriptor, as the viewer
// and the summary know it: a socket whose lines resolve, a summary key that
// keeps the pair's name; two pairs stay apart.
TEST_F(AnalysisConversionTest, APairIsNamedByItsVisibleNameAndReadsAsASocket) {
    std::filesystem::create_directories(run);
    ASSERT_TRUE(std::filesystem::is_directory(run)) << run;
    const char* const kPairs[2][2] = {
        {"{a Design} {x _socket_pairs_root_} {x cpu_tracer=>}", "cpu_tracer=>"},
        {"{a Design} {x _socket_pairs_root_} {x dma_tracer=>}", "top.dma_tracer=>"}};
    {
        uint64_t time = 0, deltas = 0, delta = 0;
        _jyx_telva_object::ObjRef<DbOutDatabaseBinaryScript> out(
            new DbOutDatabaseBinaryScript(script.c_str(), time, deltas, delta));
        uint32_t ids[2];
        for (int p = 0; p < 2; ++p) {
            ids[p] = out->initializeTransactionDatabaseTrack(kPairs[p][0], "tracer", kPairs[p][1]);
            out->writeInitialDataForTlmTransactionTrack(kPairs[p][0]);
        }
        // cpu: two calls of 4 bytes at 0 and 10; dma: one of 8 bytes at 10.
        out->addStartTransactionEvent(ids[0], 0, true, 4, 1);
        out->addEndTransactionEvent(ids[0], 0, 1);
        time = 10;
        ++deltas;
        out->addStartTransactionEvent(ids[0], 10, false, 4, 2);
        out->addEndTransactionEvent(ids[0], 10, 2);
        out->addStartTransactionEvent(ids[1], 10, false, 8, 3);
        out->addEndTransactionEvent(ids[1], 10, 3);
        time = 20;
        ++deltas;
        out->addEvent(out->initializeDatabaseTrack(Specification("top a", 5), 4), &time, 4);
        out->close();
    }
    _jyx_telva_object::Finalizer::run();
    Conversion conversion(script, run + "/" + Conversion::kWaveFileName, false, false);
    conversion.setAnalysis(run, 1000, "ns");
    conversion.addAnalysisTracks({kPairs[0][0], kPairs[1][0]});
    ASSERT_TRUE(conversion.convertTo(UINT64_MAX));
    const std::string summary = readFile(run + "/" + Conversion::kSummaryFileName);
    EXPECT_NE(summary.find("summary cpu_tracer=> {{latency 0} {data 400} {throughput 100} "
                           "{utilization 0}}"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("summary top.dma_tracer=> {{latency 0} {data 400} {throughput 50} "
                           "{utilization 0}}"),
              std::string::npos)
        << summary;
    // The viewer's lines of each pair, asked of its node: the calls of its
    // trees (segments of the run, to 21, in two).
    const struct {
        const char* name;
        const char* calls;
    } cases[] = {{"cpu_tracer=>", "0 10 1\n10 21 1\n"}, {"top.dma_tracer=>", "0 10 0\n10 21 1\n"}};
    for (const auto& c : cases) {
        const std::string name = c.name;
        auto query = [&](const std::string& descriptor) {
            return testsupport::runProgram(std::string(V2_ANALOG_DB_TOOL) + " query lines " +
                                           testsupport::quote(run) + " 9 0 20 2 " +
                                           testsupport::quote(descriptor));
        };
        const testsupport::ProgramRun node = query(name), tree = query(name + " BOTH @");
        EXPECT_EQ(node.status, 0) << name << ": " << node.err;
        EXPECT_EQ(node.out, c.calls) << name;
        EXPECT_EQ(node.out, tree.out) << name;
    }
}

// A run killed while it wrote, and a hand-damaged recording: the analysis
// database keeps what was converted before, as the direct one of those
// events reads.
TEST_F(AnalysisConversionTest, ACutOrDamagedRecordingLeavesWhatCameBeforeReadable) {
    std::filesystem::create_directories(run);
    ASSERT_TRUE(std::filesystem::is_directory(run)) << run;
    const std::vector<uint64_t> ends = writeRecording();
    std::string content;
    {
        _jyx_telva_pure_zlib::racf::ContentStream in(script);
        content.resize(in.getLength());
        unsigned done = 0;
        while (done < content.size()) {
            const unsigned n = in.read(&content[done], unsigned(content.size() - done));
            if (n == 0) break;
            done += n;
        }
        ASSERT_EQ(done, content.size());
    }
    // Up to {25 a -3}, then part of the next record, or a record of a
    // command never defined.
    const std::string before = content.substr(0, ends[10]);
    const struct {
        const char* name;
        std::string content;
        bool ends;
    } cases[] = {
        {"cut inside a record", content.substr(0, ends[10] + 3), false},
        {"damaged", before + std::string(1, char(200)) + content.substr(ends[10] + 1), true},
    };
    const std::string expected = lines(writeDirect(11, 25, "direct25"), 25);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string directory = dir.path(c.ends ? "damaged" : "cut");
        std::filesystem::create_directories(directory);
        ASSERT_TRUE(std::filesystem::is_directory(directory)) << directory;
        const std::string recording = directory + "/" + Conversion::kScriptFileName;
        {
            _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream out(
                recording.c_str(),
                _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream::Create);
            ASSERT_EQ(out.write(c.content.data(), unsigned(c.content.size())), c.content.size());
        }
        Conversion conversion(recording, directory + "/" + Conversion::kWaveFileName, false, false);
        conversion.setAnalysis(directory, 1000, "ns");
        conversion.addAnalysisTracks({"top a", "top d", "top b", "top pair"});
        EXPECT_EQ(conversion.convertTo(UINT64_MAX), !c.ends);
        EXPECT_EQ(conversion.hasEnded(), c.ends);
        EXPECT_EQ(conversion.getPosition(), ends[10]);
        EXPECT_EQ(readFile(directory + "/" + Conversion::kLastSummaryTimeFileName), "25\n");
        EXPECT_EQ(lines(directory, 25), expected);
    }
}

}  // namespace
