// A session's waves against the stand-in viewer (its log has every request,
// ::viewer::state answers a wave's state) and the stand-in converter, over a
// design made from a description: the new-wave command creating the first
// free names file, showing a wave already open (its names file reached
// through a link) or creating and filling one; the public current wave; the
// acquire-file and wave-list commands; adding to and clearing an open wave;
// the trace mode given back when the viewer fails; re-acquiring the waves;
// the wave of V2_WAVE_NAMES_FILE; and an analysis window's Sync Time
// reaching the waves and the TLM clients. One process per case; every companion
// is killed by process id at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/converter/ConverterTestSupport.h"
#include "companions/wave/WaveConnection.h"
#include "companions/wave/WaveInterface.h"
#include "design/DesignMemory.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "simulation/ConversionModel.h"
#include "simulation/SessionFiles.h"
#include "simulation/TraceWaveCommands.h"
#include "simulation/WaveModel.h"
#include "support/ScopedEnv.h"
#include "support/ThrownText.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "types/build/TypesBuilder.h"

namespace simulation_test {
namespace {

using _jyx_telva_document::tcl::StringVariableModel;
using _jyx_telva_v2::simulation::OpenNewWaveCommand;
using _jyx_telva_v2::simulation::WaveModel;
typedef _jyx_telva_v2::Interfaces MainInterfaces;

const char kWavesDesign[] =
    "design D separator .\n"
    "module top top\n"
    "module top.cpu cpu parent top\n"
    "attribute top.cpu.load load parent top.cpu dtype i data 0x1000\n"
    "attribute top.cpu.store store parent top.cpu dtype i data 0x1004\n";

class CountingWaveListener : public _jyx_telva_wave::WaveInterfaceListener {
  public:
    void fire(const _jyx_telva_wave::WaveListChangedEvent&) override { ++changes; }
    int changes = 0;
};

class SessionWavesViewerTest : public ConverterTest {
  protected:
    void SetUp() override {
        ConverterTest::SetUp();
        viewerRoot.reset(new testsupport::ScopedEnv(
            "V2_INSTALLATION_ROOT", (project_test::sourceDir() + "/v2home").c_str()));
        viewerLog = dir.path("viewer.log");
        viewerLogEnv.reset(new testsupport::ScopedEnv("V2_WAVE_VIEWER_LOG", viewerLog.c_str()));
        types.objectFile("/build/a.out");
        types.builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
        mainVariable(MainInterfaces::TraceMode, "TraceMode", "trace_socket_with_data_and_phase");
        mainVariable(MainInterfaces::AcquireMode, "AcquireMode", "acquire_only");
        directory = dir.path("run1");
        mkdir(directory.c_str(), 0755);
        document = makeSimulation(directory);
        session = sessionOf(document);
        ASSERT_NE(session, nullptr);
        std::string file = dir.path("design.dgn");
        systemc_test::fromDescription(kWavesDesign)->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        ASSERT_NE(holder, nullptr);
        holder->setDesignFile(String(file.c_str()));
        ASSERT_NE(session->getIntrospection(), nullptr);
        session->getIntrospection()->getDesignMemory()->setTypesData(types.data());
    }
    void TearDown() override {
        stopViewer();
        ConverterTest::TearDown();
        viewerLogEnv.reset();
        viewerRoot.reset();
    }

    void mainVariable(const _jyx_telva_object::InterfaceID& id, const char* name,
                      const char* value) {
        std::string variable = std::string("::waves_test_") + name;
        main->addModel(id, new StringVariableModel(String(variable.c_str()), value));
    }

    std::string file(const std::string& name) const { return directory + "/" + name; }
    static std::string contentOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "<missing>";
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The descriptor of the attribute "top.cpu.NAME".
    TclObject descriptor(const char* path) {
        std::string name = std::string(path).substr(std::string(path).rfind('.') + 1);
        return session->getIntrospection()
            ->getDesignNodeBySystemCPath(String("top.cpu"))
            ->getHandleChild(String(name.c_str()))
            ->getDescriptor();
    }
    // A names file listing the items {DESCRIPTOR} of `paths`, as addToWave
    // writes them.
    std::string namesFile(const std::string& name, std::initializer_list<const char*> paths) {
        std::ofstream out(file(name));
        for (const char* path : paths) out << text(listOf({listOf({descriptor(path)})})) << " \n";
        return file(name);
    }

    // The viewer's requests since the last call, each shortened to the
    // method and the wave's name ("Wave NAME FILE" for a creation); the
    // list queries are left out.
    std::vector<std::string> waveCalls() {
        std::vector<std::string> calls;
        std::vector<std::string> lines = gdb_test::readLines(viewerLog);
        for (size_t i = seenLines; i < lines.size(); ++i) {
            if (lines[i].compare(0, 8, "request ") != 0) continue;
            TclObject request(lines[i].substr(8).c_str());
            std::string kind = text(request.getElement(0));
            if (kind == "scall" && text(request.getElement(2)) == "Wave") {
                calls.push_back("Wave " + text(request.getElement(4).getElement(1)) + " " +
                                text(request.getElement(7).getElement(1)));
            } else if (kind == "ocall") {
                calls.push_back(text(request.getElement(3)) + " " +
                                text(request.getElement(1).getElement(4).getElement(1)));
            }
        }
        seenLines = lines.size();
        return calls;
    }
    // `script` evaluated in the viewer: its result, or "error: " and the
    // message.
    std::string inViewer(const std::string& script) {
        _jyx_telva_wave::WaveConnection* connection = _jyx_telva_wave::WaveConnection::get(true);
        if (connection == nullptr) return "<no viewer>";
        std::string answer;
        std::string error = testsupport::thrownText([&] {
            answer = text(connection->call_ex(listOf({"eval", script.c_str()})));
        });
        return error.empty() ? answer : "error: " + error;
    }
    // `key` of the viewer's state of wave `name`.
    std::string stateOf(const char* name, const char* key) {
        return inViewer(std::string("dict get [::viewer::state ") + name + "] " + key);
    }
    // The names of the signals wave `name` shows.
    std::string signalsOf(const char* name) { return stateOf(name, "signals"); }
    std::string currentWave() {
        return text(SessionScripts::of(session)->publicEval(
            listOf({"::v2::simulation::public::impl::current_wave"})));
    }
    // Notes the converter once it runs.
    void trackConverter() {
        auto* client = _jyx_telva_v2::simulation::ConversionModel::of(session)->getClient();
        if (client != nullptr && client->getConnection()->isValid() && converters.empty())
            track(client);
    }
    // Runs OpenNewWaveCommand as the window does.
    std::string openWave(const std::string& path) {
        return runCommand(document, "OpenNewWaveCommand",
                          text(listOf({"NamesFilePath", path.c_str()})));
    }

    _jyx_telva_v2::types::build::TypesBuilder types;
    std::string directory;
    Document* document = nullptr;
    SimulationSession* session = nullptr;
    std::unique_ptr<testsupport::ScopedEnv> viewerRoot;
    std::unique_ptr<testsupport::ScopedEnv> viewerLogEnv;
    std::string viewerLog;
    size_t seenLines = 0;
};

// An empty path creates the wave of the first free names file (wave2.wave
// between wave1 and wave3) and saves it; the names file of an open wave,
// reached through a link, shows that wave and creates nothing; a names file
// no wave uses gets a new wave filled with its handles. The public current
// wave follows each, but not a public wave_open.
TEST_F(SessionWavesViewerTest, TheNewWaveCommand) {
    for (const char* name : {"wave1.wave", "wave3.wave"}) std::ofstream(file(name)) << "";
    EXPECT_EQ(openWave(""), "");
    trackConverter();
    EXPECT_EQ(waveCalls(),
              (std::vector<std::string>{"Wave wave1 " + file("wave2.wave"), "save wave1"}));
    EXPECT_EQ(contentOf(file("wave2.wave")), "") << "saved by the viewer, with no signal";
    EXPECT_EQ(currentWave(), "wave2");
    discharge();
    ASSERT_EQ(text(session->getListFromModel(document, SimInterfaces::WaveInfoList)),
              text(listOf({listOf({"wave1", file("wave2.wave").c_str(), document->getID()})})))
        << "the wave-list link follows the viewer";

    ASSERT_EQ(symlink(file("wave2.wave").c_str(), dir.path("link.wave").c_str()), 0);
    SessionScripts::of(session)->publicEval(
        listOf({"::v2::simulation::public::impl::set_current_wave other"}));
    EXPECT_EQ(openWave(dir.path("link.wave")), "");
    EXPECT_EQ(waveCalls(), std::vector<std::string>{"show wave1"});
    EXPECT_EQ(currentWave(), "link");

    std::string fresh = namesFile("a.b.wave", {"top.cpu.load"});
    EXPECT_EQ(openWave(fresh), "");
    EXPECT_EQ(waveCalls(), (std::vector<std::string>{"Wave wave2 " + fresh, "acquire wave2"}));
    EXPECT_EQ(signalsOf("wave2"), "top.cpu.load");
    EXPECT_EQ(currentWave(), "a.b");

    // From the public interpreter: the wave of the title, the current wave
    // left alone.
    discharge();
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                  listOf({"::v2::simulation::public::impl::wave_open a.b"}))),
              "");
    EXPECT_EQ(waveCalls(), std::vector<std::string>{"show wave2"});
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                  listOf({"::v2::simulation::public::impl::wave_create w9\n"
                          "::v2::simulation::public::impl::wave_open w9"}))),
              "");
    EXPECT_EQ(waveCalls(),
              (std::vector<std::string>{"Wave wave3 " + file("w9.wave"), "acquire wave3"}));
    EXPECT_EQ(currentWave(), "a.b");
    // A names file that cannot be read: its error, after the wave was made.
    std::string error = testsupport::thrownText([&] {
        SessionScripts::of(session)->publicEval(
            listOf({"::v2::simulation::public::impl::wave_open nosuch"}));
    });
    EXPECT_NE(error.find(file("nosuch.wave")), std::string::npos) << error;
}

// The acquire-file command fills and shows the wave it names (nothing
// without both arguments); the wave-list command tells the viewer's
// listeners.
TEST_F(SessionWavesViewerTest, AcquireFileAndWaveListCommands) {
    ObjRef<CountingWaveListener> listener(new CountingWaveListener);
    _jyx_telva_wave::WaveInterface::singleton()->addListener(listener);
    EXPECT_EQ(openWave(""), "");
    trackConverter();
    waveCalls();
    std::string names = namesFile("w.wave", {"top.cpu.load", "top.cpu.store"});
    EXPECT_EQ(runCommand(document, "AcquireFileCommand",
                         text(listOf({"TargetWaveObj", "wave1", "NamesFilePath", ""}))),
              "");
    EXPECT_EQ(runCommand(document, "AcquireFileCommand",
                         text(listOf({"TargetWaveObj", "", "NamesFilePath", names.c_str()}))),
              "");
    EXPECT_TRUE(waveCalls().empty());
    EXPECT_EQ(runCommand(document, "AcquireFileCommand",
                         text(listOf({"TargetWaveObj", "wave1", "NamesFilePath", names.c_str()}))),
              "");
    EXPECT_EQ(waveCalls(), (std::vector<std::string>{"acquire wave1", "show wave1"}));
    EXPECT_EQ(signalsOf("wave1"), "top.cpu.load top.cpu.store");

    int before = listener->changes;
    EXPECT_EQ(runCommand(document, "NotifyWaveEventCommand"), "");
    EXPECT_EQ(listener->changes, before + 1);
}

// With AccelerateAnalysis true the trace commands also acquire what they
// trace or untrace into the analysis database (one add_tracks each);
// missing or "0" it is off, and untracing a list never acquires.
TEST_F(SessionWavesViewerTest, TheTraceCommandsAcquireToAnalysisWhenAccelerated) {
    std::string names = namesFile("w.wave", {"top.cpu.load"});
    const std::string handles =
        text(listOf({"HandleList", listOf({descriptor("top.cpu.load")}), "NamesFileList", ""}));
    auto addTracks = [&] {
        trackConverter();
        int count = 0;
        for (const std::string& line : logLines())
            if (line.compare(0, 11, "add_tracks ") == 0) ++count;
        return count;
    };
    auto runAll = [&] {
        EXPECT_EQ(runCommand(document, "TraceFileCommand",
                             text(listOf({"NamesFilePath", names.c_str()}))),
                  "");
        EXPECT_EQ(runCommand(document, "UntraceFileCommand",
                             text(listOf({"NamesFilePath", names.c_str()}))),
                  "");
        EXPECT_EQ(runCommand(document, "AddTraceCommand", handles), "");
        EXPECT_EQ(runCommand(document, "DeleteTraceCommand", handles), "");
    };
    runAll();
    EXPECT_EQ(addTracks(), 0) << "no AccelerateAnalysis";
    mainVariable(MainInterfaces::AccelerateAnalysis, "AccelerateAnalysis", "0");
    runAll();
    EXPECT_EQ(addTracks(), 0) << "\"0\" is off";
    MainInterfaces::setStringToModel(main, MainInterfaces::AccelerateAnalysis, "1");
    runAll();
    EXPECT_EQ(addTracks(), 3) << "both file commands and AddTraceCommand";
}

// An open wave is filled, cleared and kept by the session's operations
// without its names file being touched; the trace mode comes back when the
// viewer refuses the addition.
TEST_F(SessionWavesViewerTest, AddingToAndClearingAnOpenWave) {
    EXPECT_EQ(openWave(namesFile("w.wave", {"top.cpu.load"})), "");
    trackConverter();
    discharge();
    waveCalls();
    const std::string kept = contentOf(file("w.wave"));

    WaveModel::of(session)->addToWave("w", listOf({listOf({descriptor("top.cpu.store")})}));
    EXPECT_EQ(waveCalls(), std::vector<std::string>{"acquire wave1"});
    EXPECT_EQ(signalsOf("wave1"), "top.cpu.load top.cpu.store");
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                  listOf({"::v2::simulation::public::impl::wave_create w"}))),
              "");
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                  listOf({"::v2::simulation::public::impl::wave_clear w"}))),
              "");
    EXPECT_EQ(waveCalls(), std::vector<std::string>{"clear wave1"});
    EXPECT_EQ(signalsOf("wave1"), "");
    EXPECT_EQ(contentOf(file("w.wave")), kept);

    // A record of a wave the viewer does not know: its error reaches the
    // caller, and TraceMode reads as before.
    std::ofstream(file("gone.wave")) << "";
    TclObject records = session->getListFromModel(document, SimInterfaces::WaveInfoList);
    records << listOf({"nosuch", file("gone.wave").c_str(), document->getID()});
    session->setListToModel(document, SimInterfaces::WaveInfoList, records);
    EXPECT_NE(testsupport::thrownText([&] {
                  WaveModel::of(session)->addToWaveAlternativeData(
                      "gone", listOf({descriptor("top.cpu.load")}));
              }),
              "");
    EXPECT_EQ(
        std::string(MainInterfaces::getStringFromModel(main, MainInterfaces::TraceMode).c_str()),
        "trace_socket_with_data_and_phase");
}

// wave_add from the public interpreter: to a wave that is not open the
// items go to its names file, to an open wave into the viewer; with
// "-trace" the transcript gets the trace command.
TEST_F(SessionWavesViewerTest, WaveAddFromThePublicInterpreter) {
    auto publicly = [&](const char* script) {
        std::string result;
        std::string error = testsupport::thrownText(
            [&] { result = text(SessionScripts::of(session)->publicEval(listOf({script}))); });
        return error.empty() ? result : "error: " + error;
    };
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_add w top.cpu.load"),
              "Acquired 1 data elements to w.\n");
    TclObject lines(contentOf(file("w.wave")).c_str());
    ASSERT_EQ(lines.getElementCount(), 1) << contentOf(file("w.wave"));
    EXPECT_EQ(text(lines.getElement(0).getElement(0)), text(descriptor("top.cpu.load")));
    EXPECT_EQ(contentOf(file("w.wave")).substr(contentOf(file("w.wave")).size() - 2), " \n");
    EXPECT_EQ(contentOf(get_transcript_file_name(session).c_str()), "<missing>");

    EXPECT_EQ(openWave(file("w.wave")), "");
    trackConverter();
    discharge();
    waveCalls();
    const std::string kept = contentOf(file("w.wave"));
    EXPECT_EQ(publicly("::v2::simulation::public::impl::wave_add w -trace top.cpu.store"),
              "Acquired 1 data elements to w.\nTraced 1 data elements.\n");
    EXPECT_EQ(waveCalls(), std::vector<std::string>{"acquire wave1"});
    EXPECT_EQ(signalsOf("wave1"), "top.cpu.load top.cpu.store");
    EXPECT_EQ(contentOf(file("w.wave")), kept);
    EXPECT_EQ(contentOf(get_transcript_file_name(session).c_str()),
              text(listOf({"trace", "top.cpu.store"})) + "\n");
}

// After a new run the open waves get their names files' handles again
// (a record whose file is gone is skipped); V2_WAVE_NAMES_FILE makes the
// first wave of a simulation, and none when the viewer shows one already.
TEST_F(SessionWavesViewerTest, ReacquiringAndTheWaveOfTheEnvironment) {
    std::string names = namesFile("start.wave", {"top.cpu.load", "top.cpu.store"});
    {
        testsupport::ScopedEnv none("V2_WAVE_NAMES_FILE", file("missing.wave").c_str());
        WaveModel::of(session)->loadWaveNamesFile();
        EXPECT_EQ(_jyx_telva_wave::WaveConnection::get(true), nullptr) << "nothing to show";
    }
    testsupport::ScopedEnv start("V2_WAVE_NAMES_FILE", names.c_str());
    WaveModel::of(session)->loadWaveNamesFile();
    trackConverter();
    EXPECT_EQ(waveCalls(), (std::vector<std::string>{"Wave wave1 " + names, "acquire wave1"}));
    EXPECT_EQ(signalsOf("wave1"), "top.cpu.load top.cpu.store");
    WaveModel::of(session)->loadWaveNamesFile();
    EXPECT_TRUE(waveCalls().empty()) << "the simulation has a wave already";

    discharge();
    TclObject records = session->getListFromModel(document, SimInterfaces::WaveInfoList);
    records << listOf({"wave7", file("gone.wave").c_str(), document->getID()});
    session->setListToModel(document, SimInterfaces::WaveInfoList, records);
    WaveModel::of(session)->reacquireWaves();
    EXPECT_EQ(waveCalls(), (std::vector<std::string>{"enableDatabase wave1", "acquire wave1"}));
    EXPECT_EQ(stateOf("wave1", "database"), "1");
    EXPECT_EQ(signalsOf("wave1"), "top.cpu.load top.cpu.store top.cpu.load top.cpu.store");
}

// What a TLM client of the session is asked to follow.
class SyncedTlm : public _jyx_telva_v2::tlm_client::TlmClient {
  public:
    void refresh() override {}
    bool isAlive() override { return alive; }
    void syncTime(int64_t time) override { times.push_back(time); }
    std::vector<int64_t> times;
    bool alive = true;
};

// An analysis window's Sync Time reaches the session's waves in the
// viewer (its start, end and run time) and its live TLM clients (the
// start); without a viewer running none is started, and the TLM clients
// still follow.
TEST_F(SessionWavesViewerTest, SyncTimeOfAnAnalysisWindow) {
    ObjRef<SyncedTlm> live(new SyncedTlm), gone(new SyncedTlm);
    gone->alive = false;
    session->addTlmClient(live);
    session->addTlmClient(gone);
    auto* analysis = _jyx_telva_v2::analysis_interface::AnalysisInterface::singleton();
    analysis->requestSyncTimeFromAnalysis(100, 900, 1000, 0, 0);
    EXPECT_EQ(_jyx_telva_wave::WaveConnection::get(true), nullptr) << "no viewer is started";
    EXPECT_EQ(live->times, std::vector<int64_t>{100});

    EXPECT_EQ(openWave(""), "");
    trackConverter();
    waveCalls();
    analysis->requestSyncTimeFromAnalysis(-5, 7, INT64_MAX, 0, 0);
    const TclObject expected =
        listOf({"scall", "COM/owz/wfe/RemoteInterface", "sync_time_waves", "(IJJJ)V",
                listOf({"int", document->getID()}), listOf({"long", -5}), listOf({"long", 7}),
                listOf({"long", (long long)INT64_MAX})});
    int synced = 0;
    for (const std::string& line : gdb_test::readLines(viewerLog))
        if (line.compare(0, 8, "request ") == 0 && TclObject(line.substr(8).c_str()) == expected)
            ++synced;
    EXPECT_EQ(synced, 1) << gdb_test::readFile(viewerLog);
    EXPECT_EQ(live->times, (std::vector<int64_t>{100, -5}));
    EXPECT_TRUE(gone->times.empty()) << "a client not alive is skipped";
}

}  // namespace
}  // namespace simulation_test
