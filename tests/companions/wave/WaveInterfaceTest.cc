// The viewer interface, the wave objects and the viewer's connection against
// the stand-in viewer (v2home/jre/bin/java running bin/wave_viewer.tcl),
// which logs every request it receives: the exact requests, what starts the
// viewer and what does not, the wave numbers, the wave-list events, the
// error box, a window closed in the viewer, and a viewer that goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>

#include "companions/CompanionsTestSupport.h"
#include "companions/wave/WaveConnection.h"
#include "companions/wave/WaveInterface.h"
#include "companions/wave/WaveMessages.h"
#include "companions/wave/WaveObject.h"
#include "sctime/SimTime.h"

namespace companions_test {
namespace {

using _jyx_telva_sctime::SimTimeWithDelta;
using _jyx_telva_sctime::TimeParams;
using _jyx_telva_wave::WaveConnection;
using _jyx_telva_wave::WaveInterface;
using _jyx_telva_wave::WaveObject;

// The class names keep the slash form and must match the viewer's log character for character,
// because the tests compare requests as text. Static calls ("scall") name kRemote; calls on a wave
// ("ocall") name kWave.
const char kRemote[] = "COM/owz/wfe/RemoteInterface";
const char kWave[] = "COM/owz/wfe/RemoteInterface$Wave";

// The expressions of the grammar, written out here.
TclObject str(const char* text) { return listOf({"string", text}); }
// The tag of each number has to agree with the letter at its place in the method descriptor: int
// with I, long with J, double with D. The double is passed as text, so its exact spelling is
// compared: "1000.0" would not equal "1000".
TclObject i(int value) { return listOf({"int", value}); }
TclObject l(long long value) { return listOf({"long", value}); }
TclObject d(const char* number) { return listOf({"double", number}); }

// Counts the wave-list events and looks at nothing in them. Each test gets a new one in SetUp, so
// its count starts at 0.
class CountingWaveListener : public _jyx_telva_wave::WaveInterfaceListener {
  public:
    void fire(const _jyx_telva_wave::WaveListChangedEvent&) override { ++changes; }
    int changes = 0;
};

class WaveInterfaceTest : public CompanionsTest {
  protected:
    void SetUp() override {
        CompanionsTest::SetUp();
        listener = new CountingWaveListener;
        // Registering with the singleton does not start a viewer; ExistingRequestsStartNothing
        // depends on that.
        WaveInterface::singleton()->addListener(listener);
    }

    // The lines the viewer logged with `kind` ("request", "arguments",
    // "bootstrap"), without the kind, since the last call (for requests).
    // The requests logged, without the queries a simulation document's
    // wave-list link makes when the viewer's list may have changed (at the
    // queue's discharges, which nested waits run at any point).
    std::vector<std::string> loggedWithoutListQueries() {
        // Reads through logged("request"), so the queries it drops are used up too and no later
        // call returns them. The spaces around the name make it match the whole word: a plain
        // get_wave_info_list request is kept. A test's own query for one simulation is dropped as
        // well, so it has to be checked by its answer.
        std::vector<std::string> kept;
        for (const std::string& line : logged("request"))
            if (line.find(" get_wave_info_list_viewing_simulation ") == std::string::npos)
                kept.push_back(line);
        return kept;
    }
    // A line belongs to a kind when it starts with the kind and one space; for "request" that is 8
    // characters, and the rest of the line is returned. Only requests are remembered between
    // calls. The other kinds return all their lines each time.
    std::vector<std::string> logged(const std::string& kind) {
        std::vector<std::string> lines;
        for (const std::string& line : gdb_test::readLines(viewerLog)) {
            if (line.compare(0, kind.size() + 1, kind + " ") == 0)
                lines.push_back(line.substr(kind.size() + 1));
        }
        if (kind != "request") return lines;
        // seenRequests counts the request lines already handed out: with 3 seen and 5 in the log,
        // the last 2 are returned. The min keeps the start iterator inside the vector if the log
        // holds fewer lines than were seen, for example when it cannot be read.
        std::vector<std::string> fresh(lines.begin() + long(std::min(seenRequests, lines.size())),
                                       lines.end());
        seenRequests = lines.size();
        return fresh;
    }

    // Evaluates `script` in the viewer (not logged as a request).
    std::string inViewer(const std::string& script) {
        // Asks for an existing connection only, so looking into the viewer never starts one;
        // without a viewer the caller gets a marker text instead.
        WaveConnection* connection = WaveConnection::get(true);
        if (connection == nullptr) return "<no viewer>";
        return text(connection->call_ex(listOf({"eval", script.c_str()})));
    }

    // The text of a request as the viewer logs it.
    static std::string request(std::initializer_list<TclObject> words) {
        // Builds the text with the same list quoting as the other expected values, so words with
        // spaces, empty words and nested lists come out braced as Tcl writes them.
        return text(listOf(words));
    }

    // Set in SetUp after the base class has done its own set-up; the tests read its count
    // directly.
    ObjRef<CountingWaveListener> listener;
    size_t seenRequests = 0;
};

TEST_F(WaveInterfaceTest, ExistingRequestsStartNothing) {
    Document* document = makeSimulation();
    WaveInterface* waves = WaveInterface::singleton();
    // "<null>" means that no viewer answered. A running viewer that has no waves gives the empty
    // text instead, as the end of ClosingAWaveWindow shows.
    EXPECT_EQ(text(waves->getWaveInfoList()), "<null>");
    EXPECT_EQ(text(waves->getWaveInfoListViewingSimulation(document)), "<null>");
    waves->destroyWaves(listOf({"array", "java/lang/String", str("wave1")}));
    waves->refreshWavesViewingSimulation(document, SimTimeWithDelta(1, 0, 0), TimeParams(),
                                         SimTimeWithDelta(1, 0, 0));
    waves->destroyWavesViewingSimulation(document);
    waves->syncTimeWaves(document, 1, 2, 3);
    waves->prepareForResimulate(document, "/d", true, false);
    waves->reacquire(document, listOf({"array", "COM/owz/wfe/sim/SignalDescription"}));
    waves->setAcquireMode(String());
    EXPECT_EQ(text(waves->createWaveObj(nullptr, "/d", "/d/w")), "")
        << "a null document makes no wave";
    // Runs the event loop for 300 ms, so that a start or a request put off to a later event would
    // show in the checks below.
    net_test::pump(300);
    EXPECT_EQ(WaveConnection::get(true), nullptr);
    EXPECT_TRUE(gdb_test::readLines(viewerLog).empty()) << "no viewer was started";
    EXPECT_EQ(listener->changes, 0) << "prepareForResimulate sent nothing and tells nothing";
    // The refused null document used up no number. A creation that fails in the viewer does use
    // one, see WaveNumbersAndListEvents.
    EXPECT_EQ(waves->getNextWaveNumber(), 1u);
}

// Every request of the interface as the viewer receives it, its answers,
// and the start line of the viewer.
TEST_F(WaveInterfaceTest, RequestsAsTheViewerReceivesThem) {
    // Both variables have to be in place before the first createWaveObj, which starts the viewer
    // with them on its command line. The null V2_BASIC_ARCH appears there as an empty definition.
    testsupport::ScopedEnv generic("TELVA_GENERIC_DIR", "/g");
    testsupport::ScopedEnv arch("V2_BASIC_ARCH", nullptr);
    Document* document = makeSimulation();
    const int id = document->getID();
    WaveInterface* waves = WaveInterface::singleton();
    EXPECT_EQ(text(waves->createWaveObj(document, "/runs/a b", String())), "wave1");
    ASSERT_NE(WaveConnection::get(true), nullptr) << "createWaveObj starts the viewer";
    EXPECT_EQ(logged("arguments"),
              std::vector<std::string>{"-DTELVA_GENERIC_DIR=/g -DV2_BASIC_ARCH= COM.owz.Main"});
    EXPECT_EQ(logged("bootstrap"), std::vector<std::string>{"wave.tcl"});
    // The variable must not stay set in this process, since every program started later would
    // inherit it.
    EXPECT_EQ(std::getenv("V2_BOOTSTRAP_FILE_NAME"), nullptr);
    // Only the first of these two calls appears in the expected requests: a null mode sends
    // nothing.
    waves->setAcquireMode("acquire_and_trace");
    waves->setAcquireMode(String());
    EXPECT_EQ(text(waves->getWaveInfoList()), text(listOf({listOf({"wave1", "", id})})))
        << "a null wave file is the viewer's empty text";
    EXPECT_EQ(text(waves->getWaveInfoListViewingSimulation(document)),
              text(listOf({listOf({"wave1", "", id})})));
    // The current time is invalid: the last event time goes, 1500 ticks of
    // 1 ps shown as 1.500 ns.
    waves->refreshWavesViewingSimulation(document, SimTimeWithDelta(~0ULL, 0, 0),
                                         TimeParams(1000, 1000, false),
                                         SimTimeWithDelta(1500, 2, 3));
    // Here the current time is valid, so 7, 8, 9 are sent and the last event time 1, 1, 1 is
    // ignored. With the flag true the unit is "cycles" and the tick count is not divided: 7 is
    // shown as 7.0 with a final 0, where the call before gives 1500 / 1000 = 1.5 with a final 3.
    waves->refreshWavesViewingSimulation(document, SimTimeWithDelta(7, 8, 9),
                                         TimeParams(1000, 1000, true), SimTimeWithDelta(1, 1, 1));
    // The three values travel as signed longs, so -1 and the largest long must arrive unchanged.
    waves->syncTimeWaves(document, -1, 0, INT64_MAX);
    // A null directory becomes the bare word null, not an empty string expression, and the two
    // flags become the ints 1 and 0.
    waves->prepareForResimulate(document, String(), true, false);
    TclObject signals = listOf({"array", "COM/owz/wfe/sim/SignalDescription",
                                listOf({"new", "COM/owz/wfe/sim/SignalDescription",
                                        "(Ljava/lang/String;)V", str("top.a")})});
    waves->reacquire(document, signals);
    waves->destroyWaves(listOf({"array", "java/lang/String", str("wave1")}));
    waves->destroyWavesViewingSimulation(document);
    const char* refresh = "(IJJJDJLjava/lang/String;DI)V";
    // The order is that of the calls above. The whole vector is compared, so an additional,
    // missing or reordered request fails the test.
    std::vector<std::string> expected = {
        request({"scall", kRemote, "Wave",
                 "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                 str("wave1"), i(id), str("/runs/a b"), "null"}),
        request({"scall", kRemote, "set_acquire_mode", "(Ljava/lang/String;)V",
                 str("acquire_and_trace")}),
        request({"scall", kRemote, "get_wave_info_list", "()Ljava/lang/String;"}),
        request({"scall", kRemote, "refresh_waves_viewing_simulation", refresh, i(id), l(1500),
                 l(2), l(3), d("1000.0"), l(1000), str("ns"), d("1.5"), i(3)}),
        request({"scall", kRemote, "refresh_waves_viewing_simulation", refresh, i(id), l(7), l(8),
                 l(9), d("1000.0"), l(1000), str("cycles"), d("7.0"), i(0)}),
        request({"scall", kRemote, "sync_time_waves", "(IJJJ)V", i(id), l(-1), l(0), l(INT64_MAX)}),
        request({"scall", kRemote, "prepare_for_resimulate", "(ILjava/lang/String;II)V", i(id),
                 "null", i(1), i(0)}),
        request({"scall", kRemote, "reacquire", "(I[LCOM/owz/wfe/sim/SignalDescription;)V", i(id),
                 signals}),
        request({"scall", kRemote, "destroy_waves", "([Ljava/lang/String;)V",
                 listOf({"array", "java/lang/String", str("wave1")})}),
        request({"scall", kRemote, "destroy_waves_viewing_simulation", "(I)V", i(id)}),
    };
    // The explicit query above answered the list (checked there); the
    // document's wave-list link queries it too, on its own schedule.
    EXPECT_EQ(loggedWithoutListQueries(), expected);
}

// Names go on across simulations and failures; the list changes are told
// after a creation, a preparation, a destruction in the viewer and the end of
// the viewer.
TEST_F(WaveInterfaceTest, WaveNumbersAndListEvents) {
    Document* first = makeSimulation();
    Document* second = makeSimulation(dir.path("run2"));
    WaveInterface* waves = WaveInterface::singleton();
    EXPECT_EQ(text(waves->createWaveObj(first, "/a", "/a/w1")), "wave1");
    EXPECT_EQ(listener->changes, 1);
    EXPECT_EQ(text(waves->createWaveObj(second, "/b", "/b/w2")), "wave2");
    // The viewer refuses the next creation once.
    inViewer(
        "rename ::viewer::Static_Wave ::viewer::RealWave\n"
        "proc ::viewer::Static_Wave {args} {\n"
        "    rename ::viewer::Static_Wave {}\n"
        "    rename ::viewer::RealWave ::viewer::Static_Wave\n"
        "    error {no more waves}\n"
        "}");
    // The replaced command puts the real one back before it raises its error, so just this
    // creation fails. The viewer's error reaches the caller as an exception whose text ends in a
    // newline.
    EXPECT_EQ(testsupport::thrownText([&] { waves->createWaveObj(first, "/a", "/a/w"); }),
              "no more waves\n");
    EXPECT_EQ(listener->changes, 2) << "a failed creation tells nothing";
    // The counter is shared by both documents and is not set back: wave1, wave2, the refused
    // wave3, then wave4.
    EXPECT_EQ(text(waves->createWaveObj(first, "/a", "/a/w4")), "wave4")
        << "the failed creation used its number";
    EXPECT_EQ(listener->changes, 3);
    // With a viewer connected the preparation counts as a list change, 3 to 4; the same call
    // without a viewer tells the listeners nothing.
    waves->prepareForResimulate(second, "/b", false, true);
    EXPECT_EQ(listener->changes, 4);
    EXPECT_EQ(text(waves->getWaveInfoListViewingSimulation(second)),
              text(listOf({listOf({"wave2", "/b/w2", second->getID()})})));
    // Only the two existing waves are reported, so the count goes from 4 to 6 and "nosuch" adds
    // nothing. The reports come back from the viewer's process, hence the wait that keeps the
    // event loop running.
    waves->destroyWaves(
        listOf({"array", "java/lang/String", str("wave1"), str("wave4"), str("nosuch")}));
    EXPECT_TRUE(net_test::waitUntil([&] { return listener->changes == 6; }, 5000))
        << "the viewer's ::wave::on_destroyed, once per wave";
    EXPECT_EQ(text(waves->getWaveInfoList()),
              text(listOf({listOf({"wave2", "/b/w2", second->getID()})})));
    long pid = WaveConnection::get(true)->getPid();
    // The check must stop the test before kill: a pid of 0 would signal the test's own process
    // group, and -1 every process it may signal.
    ASSERT_GT(pid, 0);
    // SIGKILL gives the viewer no chance to send a last message, so the step from 6 to 7 has to
    // come from the closed connection.
    kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(net_test::waitUntil([&] { return listener->changes == 7; }, 10000))
        << "the viewer's connection closed";
    EXPECT_EQ(WaveConnection::get(true), nullptr);
}

// The viewer's two callbacks: a destroyed window makes the listeners read
// the list again; a help topic opens through the installation's help
// program (here with a manual and a recording help viewer of the test's).
TEST_F(WaveInterfaceTest, TheViewersCallbacks) {
    WaveInterface::singleton();
    // The callback runs in this program's own interpreter with no viewer started. It accepts any
    // words; the braces make "number of" a single argument.
    EXPECT_EQ(run("::wave::on_destroyed any {number of} arguments"), "");
    EXPECT_EQ(listener->changes, 1);
    // Neither this call nor the help topic below may count as a list change; the last check of the
    // test still expects 1.
    WaveInterface::initializeTcl();
    EXPECT_EQ(run("namespace exists ::wave"), "1") << "the client script ran";
    std::string home = dir.path("home");
    ::mkdir(home.c_str(), 0755);
    ::mkdir((home + "/doc").c_str(), 0755);
    ::mkdir((home + "/doc/Telva_Users_Guide").c_str(), 0755);
    std::ofstream(home + "/doc/Telva_Users_Guide/index.html") << "<html></html>\n";
    std::string shown = dir.path("shown");
    std::string viewer = dir.path("help-viewer");
    // The script writes to a temporary name and renames it, so the wait below sees either no file
    // or the complete line. The unnamed stream closes at the end of the statement, so the script
    // is complete before it is made executable and run.
    std::ofstream(viewer)
        << "#!/bin/sh\necho \"$1\" > \"$SHOWN.tmp\"\nmv \"$SHOWN.tmp\" \"$SHOWN\"\n";
    ::chmod(viewer.c_str(), 0755);
    // The variables must be set before the help topic is opened: the first two select the manual
    // and the program, and the script inherits SHOWN to learn where to write.
    testsupport::ScopedEnv v2home("V2_HOME", home.c_str());
    testsupport::ScopedEnv helpViewer("V2_HELP_VIEWER", viewer.c_str());
    testsupport::ScopedEnv shownFile("SHOWN", shown.c_str());
    EXPECT_EQ(run("::wave::show_help_topic waves"), "");
    // The help viewer is a separate process, so its file may appear after the callback has
    // returned. The topic ends up as the fragment of the address, "#waves".
    ASSERT_TRUE(net_test::waitUntil([&] { return gdb_test::readFile(shown) != ""; }, 20000));
    EXPECT_EQ(gdb_test::readFile(shown),
              "file://" + home + "/doc/Telva_Users_Guide/index.html#waves\n");
    EXPECT_EQ(listener->changes, 1);
}

TEST_F(WaveInterfaceTest, AFailedDestructionIsAnErrorBox) {
    requireTk();
    Document* document = makeSimulation();
    WaveInterface* waves = WaveInterface::singleton();
    waves->createWaveObj(document, "/a", "/a/w");
    inViewer("proc ::viewer::Static_destroy_waves_viewing_simulation {args} {error {disk full}}");
    // The answer has to be queued before the call, because the box appears while
    // destroyWavesViewingSimulation runs.
    expectBoxes({"ok"});
    // Unlike a failed creation, this failure does not reach the caller as an exception. The
    // viewer's text "disk full" is put behind a fixed beginning and shown.
    waves->destroyWavesViewingSimulation(document);
    std::vector<SeenBox> boxes = seenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "Error: cannot save wave disk full\n");
}

// The object calls of a wave as the viewer receives them, and what the
// viewer makes of them.
TEST_F(WaveInterfaceTest, WaveObjects) {
    Document* document = makeSimulation();
    // The object holds just a name; building it contacts nobody, and the wave need not exist yet.
    // The creation below is the first of the test and so receives this same name, "wave1".
    WaveObject wave("wave1");
    EXPECT_EQ(testsupport::thrownText([&] { wave.show(); }), "No wave named \"wave1\".\n")
        << "an operation starts the viewer, which does not know the wave";
    ASSERT_NE(WaveConnection::get(true), nullptr);
    // Called for its side effect: it moves the mark past the failed show, and the second call past
    // the creation, so the comparison below starts with the first acquire.
    logged("request");
    WaveInterface::singleton()->createWaveObj(document, "/a", dir.path("names.txt").c_str());
    logged("request");
    auto signal = [](const char* name) {
        return listOf(
            {"new", "COM/owz/wfe/sim/SignalDescription", "(Ljava/lang/String;)V", str(name)});
    };
    // The signals are given in the order b, a, so that the sort is visible in names.txt. A second
    // acquire adds top.c to them rather than replacing them.
    TclObject two =
        listOf({"array", "COM/owz/wfe/sim/SignalDescription", signal("top.b"), signal("top.a")});
    TclObject one = listOf({"array", "COM/owz/wfe/sim/SignalDescription", signal("top.c")});
    wave.acquire(two);
    wave.acquire(one);
    wave.resort();
    // Writes to the wave file given at creation, names.txt. It must come after the sort and before
    // the reacquire, load and clear, which change the signals; the next save goes to saved.txt,
    // which the load then reads.
    wave.save();
    wave.REVIEW_THIS_FUNCTION_save(dir.path("saved.txt").c_str());
    wave.reacquire(one);
    wave.REVIEW_THIS_FUNCTION_load(dir.path("saved.txt").c_str());
    wave.clear();
    wave.runCommand("zoom full");
    // The unsigned value 2^63 does not fit a signed long. Its bits are kept, so it is sent, and
    // stored by the viewer, as -9223372036854775808.
    wave.setRuntime(uint64_t(1) << 63);
    wave.doZoom(-5, 7);
    wave.hide();
    wave.refresh();
    wave.enableDatabase();
    // Every object call carries this nested static call as its receiver, so the viewer looks the
    // wave up by name each time. No handle is kept that could outlive the wave.
    TclObject target =
        listOf({"scall", kRemote, "getWave",
                "(Ljava/lang/String;)LCOM/owz/wfe/RemoteInterface$Wave;", str("wave1")});
    auto call = [&](const char* method, const char* descriptor,
                    std::initializer_list<TclObject> arguments) {
        TclObject words = listOf({"ocall", target, kWave, method, descriptor});
        for (const TclObject& argument : arguments) words << argument;
        return text(words);
    };
    const char* signals = "([LCOM/owz/wfe/sim/SignalDescription;)V";
    std::vector<std::string> expected = {
        call("acquire", signals, {two}),
        call("acquire", signals, {one}),
        call("resort", "()V", {}),
        call("save", "()V", {}),
        call("REVIEW_THIS_FUNCTION_save", "(Ljava/lang/String;)V",
             {str(dir.path("saved.txt").c_str())}),
        call("reacquire", signals, {one}),
        call("REVIEW_THIS_FUNCTION_load", "(Ljava/lang/String;)V",
             {str(dir.path("saved.txt").c_str())}),
        call("clear", "()V", {}),
        call("run_command", "(Ljava/lang/String;)V", {str("zoom full")}),
        call("set_runtime", "(J)V", {l(INT64_MIN)}),
        call("do_zoom", "(JJ)V", {l(-5), l(7)}),
        call("hide", "()V", {}),
        call("refresh", "()V", {}),
        call("enableDatabase", "()V", {}),
    };
    EXPECT_EQ(loggedWithoutListQueries(), expected);
    EXPECT_EQ(gdb_test::readFile(dir.path("names.txt")), "top.a\ntop.b\ntop.c\n")
        << "saved after the sort";
    EXPECT_EQ(inViewer("dict get [::viewer::state wave1] runtime"), "-9223372036854775808");
    EXPECT_EQ(inViewer("dict get [::viewer::state wave1] zoom"), "-5 7");
    // The refresh and enableDatabase calls that follow the hide do not show the wave again.
    EXPECT_EQ(inViewer("dict get [::viewer::state wave1] shown"), "0");
    EXPECT_EQ(inViewer("dict get [::viewer::state wave1] database"), "1");
    // A null name is sent as the bare word null, though the viewer's error shows it as an empty
    // name.
    WaveObject nameless{String()};
    EXPECT_EQ(testsupport::thrownText([&] { nameless.refresh(); }), "No wave named \"\".\n");
    EXPECT_EQ(
        logged("request").back(),
        text(listOf({"ocall",
                     listOf({"scall", kRemote, "getWave",
                             "(Ljava/lang/String;)LCOM/owz/wfe/RemoteInterface$Wave;", "null"}),
                     kWave, "refresh", "()V"})));
}

// With a display the viewer shows each wave as a window; closing it destroys
// the wave and tells the program.
TEST_F(WaveInterfaceTest, ClosingAWaveWindow) {
    requireTk();
    Document* document = makeSimulation();
    WaveInterface* waves = WaveInterface::singleton();
    waves->createWaveObj(document, "/a", "/a/w");
    // A temporary object is enough, since the wave lives in the viewer and is reached by its name.
    WaveObject("wave1").acquire(listOf({"array", "COM/owz/wfe/sim/SignalDescription",
                                        listOf({"new", "COM/owz/wfe/sim/SignalDescription",
                                                "(Ljava/lang/String;)V", str("top.clock")})}));
    std::string window = inViewer("dict get $::viewer::waves(wave1) window");
    EXPECT_EQ(inViewer("wm title " + window), "wave1");
    EXPECT_EQ(inViewer(window + ".signals get 0 end"), "top.clock");
    int before = listener->changes;
    // Asks for the command registered for the window's close button and runs it, which does what a
    // window manager's close request would do without needing a click.
    inViewer("eval [" + text(listOf({"wm", "protocol", window.c_str(), "WM_DELETE_WINDOW"})) + "]");
    EXPECT_TRUE(net_test::waitUntil([&] { return listener->changes == before + 1; }, 5000));
    EXPECT_EQ(inViewer("winfo exists " + window), "0");
    // The viewer is still running, so its empty list is the empty text and not "<null>".
    EXPECT_EQ(text(waves->getWaveInfoList()), "");
}

// A connection still waiting for its viewer (a call started it and waits in
// a nested event loop, where a document's link asks for the connection) is
// kept: no second viewer, and the first is known once it answers.
TEST_F(WaveInterfaceTest, AConnectionWaitingForItsViewerIsKept) {
    WaveConnection* created = WaveConnection::get(false);
    ASSERT_NE(created, nullptr);
    // Returns before the viewer has connected, which opens the interval tested here: get(true)
    // hides the waiting connection while get(false) hands out the same one.
    created->startInBackground();
    ASSERT_TRUE(created->isWaitingForConnection());
    EXPECT_EQ(WaveConnection::get(true), nullptr) << "not connected yet";
    EXPECT_EQ(WaveConnection::get(false), created) << "kept while it waits";
    // The event loop has to run for the connection to be completed. Comparing pointers shows that
    // the first object was connected and not replaced.
    ASSERT_TRUE(net_test::waitUntil([&] { return WaveConnection::get(true) == created; }, 10000));
    long pid = created->getPid();
    ASSERT_GT(pid, 0);
    kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(gdb_test::waitGone(pid, 10000));
}

// The connection: none, created, connected, gone; a new viewer after the
// old one went.
TEST_F(WaveInterfaceTest, TheConnectionFollowsTheViewer) {
    EXPECT_EQ(WaveConnection::get(true), nullptr);
    WaveConnection* created = WaveConnection::get(false);
    ASSERT_NE(created, nullptr);
    // get(false) makes the connection object only; the viewer's process starts with createWaveObj
    // below.
    EXPECT_FALSE(created->isValid()) << "nothing started before the first call";
    Document* document = makeSimulation();
    WaveInterface::singleton()->createWaveObj(document, "/a", "/a/w");
    WaveConnection* connected = WaveConnection::get(false);
    EXPECT_EQ(connected, WaveConnection::get(false));
    EXPECT_EQ(connected, WaveConnection::get(true));
    // The pid is copied now because it is needed after the kill, both to wait for the process and
    // to tell the next viewer from this one.
    long pid = connected->getPid();
    ASSERT_GT(pid, 0);
    int before = listener->changes;
    kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(gdb_test::waitGone(pid, 10000));
    // The end of the process and the closing of the connection are separate steps. The second is
    // noticed only while the event loop runs, so it needs its own wait.
    EXPECT_TRUE(net_test::waitUntil([&] { return WaveConnection::get(true) == nullptr; }, 10000));
    // Had the interface been registered twice with the connection, one closing would have counted
    // as two changes.
    EXPECT_EQ(listener->changes, before + 1) << "the interface was a listener once";
    WaveObject wave("wave1");
    EXPECT_EQ(testsupport::thrownText([&] { wave.show(); }), "No wave named \"wave1\".\n")
        << "a new viewer, which knows no wave";
    WaveConnection* again = WaveConnection::get(true);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getPid(), pid);
}

}  // namespace
}  // namespace companions_test
