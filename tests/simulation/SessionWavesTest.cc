// The waves of a session without a viewer: names files and titles, the
// first free wave name, the public wave commands reached from the public
// interpreter (their exact errors, batch mode, creating and clearing waves
// that are not open), appending to a names file, the trace mode switched
// around an addition, and the transcript of wave_add -trace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/TraceWaveCommands.h"
#include "simulation/WaveModel.h"
#include "support/ScopedEnv.h"
#include "systemc/Introspection.h"
#include "systemc/NamespaceTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::OpenNewWaveCommand;
using _jyx_telva_v2::simulation::WaveModel;

class SessionWavesTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        directory = dir.path("run1");
        mkdir(directory.c_str(), 0755);
        document = makeSimulation(directory);
        session = sessionOf(document);
        ASSERT_NE(session, nullptr);
    }

    std::string file(const std::string& name) const { return directory + "/" + name; }
    static void write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string contentOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "<missing>";
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // `script` in the public interpreter: its result, or "error: " and the
    // message without the line end every error of a callback carries.
    std::string publicly(const std::string& script) {
        TclObject caught = SessionScripts::of(session)->publicEval(
            listOf({("list [catch {" + script + "} m] $m").c_str()}));
        std::string message = text(caught.getElement(1));
        if (text(caught.getElement(0)) == "0") return message;
        if (!message.empty() && message.back() == '\n') message.pop_back();
        return "error: " + message;
    }

    // The wave records of the viewer: {NAME FILE THIRD} for each pair.
    void openWaves(std::initializer_list<std::pair<const char*, std::string>> waves) {
        TclObject records;
        records.makeEmptyList();
        for (const auto& wave : waves)
            records << listOf({wave.first, wave.second.c_str(), document->getID()});
        set(document, SimInterfaces::WaveInfoList, text(records).c_str());
    }

    std::string directory;
    Document* document = nullptr;
    SimulationSession* session = nullptr;
};

// The smallest positive number not taken names the new wave; wave0.wave,
// wave.wave and other files do not count. The titles drop directory and
// extension.
TEST_F(SessionWavesTest, NamesFilesAndTitles) {
    EXPECT_EQ(publicly("::v2::simulation::public::impl::new_wave_name"), "wave1");
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_names"), "");
    for (const char* name : {"wave1.wave", "wave2.wave", "wave4.wave", "wave0.wave", "wave.wave",
                             "a.b.wave", "wave3.txt"})
        write(file(name), "");
    EXPECT_EQ(publicly("::v2::simulation::public::impl::new_wave_name"), "wave3");
    EXPECT_EQ(WaveModel::of(session)->getNewWaveName().c_str(), file("wave3.wave"));
    EXPECT_EQ(publicly("lsort [::v2::simulation::public::impl::wave_names]"),
              "a.b wave wave0 wave1 wave2 wave4");
    write(file("wave3.wave"), "");
    EXPECT_EQ(publicly("::v2::simulation::public::impl::new_wave_name"), "wave5");

    EXPECT_EQ(WaveModel::of(session)->getWaveFileByWaveTitle("w x").c_str(), file("w x.wave"));
    // clang-format off
    const struct {
        const char* path;
        const char* title;  // getWaveTitleByWaveFile and the wave name alike
    } cases[] = {
        {"/sim/wave2.wave", "wave2"},
        {"dir/a.b.wave",    "a.b"},
        {"dir/plain",       "plain"},
        {"wave7.wave",      "wave7"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WaveModel::getWaveTitleByWaveFile(c.path).c_str(), std::string(c.title));
        EXPECT_EQ(OpenNewWaveCommand::getWaveNameFromNamesFilePath(c.path).c_str(),
                  std::string(c.title));
    }
}

// The exact texts of the wave commands' refusals; wave_open in batch mode
// (V2_BATCH_MODE exactly "1") refuses nothing.
TEST_F(SessionWavesTest, ErrorsOfTheWaveCommands) {
    testsupport::ScopedEnv batch("V2_BATCH_MODE", nullptr);
    for (const char* command : {"create", "open", "clear"}) {
        SCOPED_TRACE(command);
        std::string name = std::string("::v2::simulation::public::impl::wave_") + command;
        std::string usage =
            std::string("error: wrong # args: should be \"wave ") + command + " wavename\"";
        EXPECT_EQ(publicly(name), usage);
        EXPECT_EQ(publicly(name + " a b"), usage);
        EXPECT_EQ(publicly(name + " {}"), "error: Wave name not specified.");
    }
    for (const char* nearMiss : {"0", "true", "1 ", "01", ""}) {
        SCOPED_TRACE(std::string("V2_BATCH_MODE=") + nearMiss);
        testsupport::ScopedEnv almost("V2_BATCH_MODE", nearMiss);
        EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_open"),
                  "error: wrong # args: should be \"wave open wavename\"");
    }
    testsupport::ScopedEnv inBatch("V2_BATCH_MODE", "1");
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_open"), "");
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_open {}"), "");
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_open w1"), "");
    EXPECT_EQ(contentOf(file("w1.wave")), "<missing>") << "batch mode opens nothing";
}

// Creating a wave that is not open empties (or makes) its names file and
// tells the session's listeners; an open wave's file, reached through a
// link, is left alone. Clearing a wave that is not open empties its file.
TEST_F(SessionWavesTest, CreatingAndClearingWavesThatAreNotOpen) {
    ObjRef<CountingTreeListener> listener(new CountingTreeListener);
    session->addListener(listener);
    write(file("w1.wave"), "top.a \n");
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_create w1"), "");
    EXPECT_EQ(contentOf(file("w1.wave")), "");
    EXPECT_EQ(listener->updates, 1);
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_create {new one}"), "");
    EXPECT_EQ(contentOf(file("new one.wave")), "");
    EXPECT_EQ(listener->updates, 2);

    write(file("w2.wave"), "top.b \n");
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_clear w2"), "");
    EXPECT_EQ(contentOf(file("w2.wave")), "");

    write(file("open.wave"), "top.c \n");
    ASSERT_EQ(symlink(file("open.wave").c_str(), dir.path("link.wave").c_str()), 0);
    openWaves({{"wave9", dir.path("link.wave")}});
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_create open"), "");
    EXPECT_EQ(contentOf(file("open.wave")), "top.c \n");
    EXPECT_EQ(listener->updates, 2) << "nothing changed";
}

// Items appended to a names file are list elements, each followed by a
// blank and a newline; a file that does not end in a newline gets one
// first; an empty or missing file gets none.
TEST_F(SessionWavesTest, AppendingToANamesFile) {
    // clang-format off
    const struct {
        const char* before;  // null: no file
        const char* after;
    } cases[] = {
        {nullptr,       "top.b \n{x y} \n{} \n"},
        {"",            "top.b \n{x y} \n{} \n"},
        {"top.a",       "top.a\ntop.b \n{x y} \n{} \n"},
        {"top.a \n",    "top.a \ntop.b \n{x y} \n{} \n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before == nullptr ? "<missing>" : c.before);
        unlink(file("w.wave").c_str());
        if (c.before != nullptr) write(file("w.wave"), c.before);
        WaveModel::of(session)->addToWave("w", listOf({"top.b", "x y", ""}));
        EXPECT_EQ(contentOf(file("w.wave")), c.after);
    }
    // A names file that cannot be opened (a directory in its place) is no
    // error.
    ASSERT_EQ(mkdir(file("taken.wave").c_str(), 0755), 0);
    WaveModel::of(session)->addToWave("taken", listOf({"top.b"}));
}

// A wave name is a file name in the simulation directory: names that would
// lead out of it, or name no file, are refused by the wave commands and by
// additions (the acquire command's), before any file is touched.
TEST_F(SessionWavesTest, WaveNamesThatLeadOutOfTheDirectoryAreRefused) {
    testsupport::ScopedEnv batch("V2_BATCH_MODE", nullptr);
    const std::string outside = dir.path("outside");
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    write(outside + "/kept.wave", "top.a \n");
    const std::string invalid =
        "a wave name names a file of the simulation directory (no "
        "\"/\", not \".\" or \"..\").";
    // clang-format off
    const struct {
        std::string name;
        std::string error;
    } cases[] = {
        {"../outside/kept",         "error: Invalid wave name \"../outside/kept\": " + invalid},
        {"../../outside/made",      "error: Invalid wave name \"../../outside/made\": " + invalid},
        {outside + "/kept",         "error: Invalid wave name \"" + outside + "/kept\": " + invalid},
        {"sub/w",                   "error: Invalid wave name \"sub/w\": " + invalid},
        {"..",                      "error: Invalid wave name \"..\": " + invalid},
        {".",                       "error: Invalid wave name \".\": " + invalid},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string word = text(listOf({c.name.c_str()}));
        for (const char* command : {"create", "open", "clear"})
            EXPECT_EQ(publicly(std::string("::v2::simulation::public::impl::wave_") + command +
                               " " + word),
                      c.error)
                << command;
        try {
            WaveModel::of(session)->addToWave(c.name.c_str(), listOf({"top.b"}));
            ADD_FAILURE() << "no error";
        } catch (_jyx_telva_utl::Exception* e) {
            EXPECT_EQ("error: " + std::string(e->toOneLine().c_str()), c.error);
        }
    }
    EXPECT_EQ(contentOf(outside + "/kept.wave"), "top.a \n");
    EXPECT_EQ(contentOf(outside + "/made.wave"), "<missing>");
    EXPECT_EQ(contentOf(directory + "/...wave"), "<missing>");
    try {
        WaveModel::of(session)->addToWave("", listOf({"top.b"}));
        ADD_FAILURE() << "no error";
    } catch (_jyx_telva_utl::Exception* e) {
        EXPECT_EQ(std::string(e->toOneLine().c_str()), "Wave name not specified.");
    }
}

// In the mode with data and phase, the addition runs with TraceMode
// "trace_socket_only" and the mode is given back; in the other mode it is
// not touched.
TEST_F(SessionWavesTest, TheTraceModeAroundAnAddition) {
    main->addModel(_jyx_telva_v2::Interfaces::TraceMode,
                   new _jyx_telva_document::tcl::StringVariableModel(
                       "::test_trace_mode", "trace_socket_with_data_and_phase"));
    run("set ::modes {}\n"
        "trace add variable ::test_trace_mode write {apply {args {"
        "lappend ::modes $::test_trace_mode}}}");
    WaveModel::of(session)->addToWaveAlternativeData("w", listOf({"top.a"}));
    EXPECT_EQ(run("set ::modes"), "trace_socket_only trace_socket_with_data_and_phase");
    EXPECT_EQ(run("set ::test_trace_mode"), "trace_socket_with_data_and_phase");
    EXPECT_EQ(contentOf(file("w.wave")), "top.a \n");

    run("set ::test_trace_mode trace_socket_only; set ::modes {}");
    WaveModel::of(session)->addToWaveAlternativeData("w", listOf({"top.b"}));
    EXPECT_EQ(run("set ::modes"), "");
    EXPECT_EQ(contentOf(file("w.wave")), "top.a \ntop.b \n");
}

// wave_add -trace writes the items (without "-trace") to the transcript as
// a trace command; without items it writes nothing.
TEST_F(SessionWavesTest, WaveAddWithTraceRecordsTheItems) {
    std::string transcript = get_transcript_file_name(session).c_str();
    publicly("::v2::simulation::public::impl::wave_add w1 -trace");
    publicly("::v2::simulation::public::impl::wave_add w1 top.a");
    EXPECT_EQ(contentOf(transcript), "<missing>") << "nothing to record";
    publicly("::v2::simulation::public::impl::wave_add w1 -trace top.a {top.b c}");
    EXPECT_EQ(contentOf(transcript), text(listOf({"trace", "top.a", "top.b c"})) + "\n");
}

}  // namespace
}  // namespace simulation_test
