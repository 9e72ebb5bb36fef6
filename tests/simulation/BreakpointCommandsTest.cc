// The breakpoint commands of a simulation document against the logging
// companion: the time breakpoint's name, ticks and refusal, the breakpoints
// a list of descriptors asks for, enabling, disabling and deleting selected
// or all breakpoints, a dead debugger, breakpoint files written and read
// back, and the enable rules during a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "document/DocumentManager.h"
#include "document/tcl/DocumentBuilder.h"
#include "simulation/BreakpointCommands.h"
#include "simulation/SimulationTestSupport.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;
using _jyx_telva_v2::systemc::HandleWithBreakpoint;

// A design whose SystemC separator is "/", so that a name joined from a
// descriptor shows it.
const char kCommandsDesign[] =
    "design D separator /\n"
    "module top top addr 0x10000000\n"
    "process top/run run parent top ptype 3 addr 0x10001000\n"
    "process top/late late parent top ptype 3 addr 0x10002000\n"
    "event top/ev ev parent top addr 0x10003000\n"
    "prim top/sig sig parent top sub 1 addr 0x10004000 chan 0x10005000 iface 0x10004004\n"
    "module top/sub sub parent top addr 0x10006000\n";

const char kTimeKind[] = "::v2::gdb::user_defined::time_breakpoint";
const char kProcessKind[] = "::v2::gdb::user_defined::process_breakpoint";
const char kEventKind[] = "::v2::gdb::user_defined::event_breakpoint";
const char kChannelKind[] = "::v2::gdb::user_defined::primitive_channel_breakpoint";

class BreakpointCommandsTest : public SimulationTest {
  protected:
    // A list argument: the text of `value` braced as one word.
    static std::string word(const TclObject& value) { return text(listOf({value})); }

    // A document over the companion, stopped with its target alive, the
    // design loaded when `design`.
    Document* stopped(bool design = false) {
        Document* document = makeOpenSimulation(dir.path("log"));
        if (design) {
            std::string file = dir.path("design.dgn");
            ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
                systemc_test::fromDescription(kCommandsDesign);
            memory->write(file.c_str());
            auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
                document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
            EXPECT_NE(holder, nullptr);
            if (holder != nullptr) holder->setDesignFile(String(file.c_str()));
            EXPECT_NE(sessionOf(document)->getIntrospection(), nullptr);
        }
        gdbOf(document)->idleCallback(listOf({1, listOf({}), 0, 0, 1}));
        discharge();
        newRequests();
        return document;
    }

    // The request of the deferred debugger command `line`.
    static std::string deferred(const std::string& line) {
        TclObject immediate = TclObject(text(listOf({"::gdb_immediate", line.c_str()})).c_str());
        return text(
            listOf({"::v2::gdb::gui_tcl_call",
                    listOf({"::v2::gdb::do_when_not_busy",
                            listOf({"::v2::gdb::stop_and_eval_and_keep_state", immediate}), 1}),
                    0}));
    }
    // The request of a user-defined breakpoint.
    static std::string special(const std::string& shown, const char* procedure,
                               const std::string& data) {
        return deferred("user_defined_break @" + shown + "@" + procedure + "@" + data);
    }
    // The request of a row's breakpoint: the record and the address the
    // program compares, added to the break set `set`.
    static std::string row(const std::string& shown, const char* procedure, const std::string& data,
                           const char* set, const char* address) {
        const std::string specification = "@" + shown + "@" + procedure + "@" + data;
        TclObject script(text(listOf({"::v2::gdb::user_defined_break", specification.c_str(), set,
                                      listOf({address}), listOf({})}))
                             .c_str());
        return text(
            listOf({"::v2::gdb::gui_tcl_call",
                    listOf({"::v2::gdb::do_when_not_busy",
                            listOf({"::v2::gdb::stop_and_eval_and_keep_state", script}), 1}),
                    0}));
    }
    static int markOf(Document* document, const char* path) {
        return dynamic_cast<const HandleWithBreakpoint*>(handle(document, path))
            ->getBreakpointState();
    }
    // The request that hands `records` to the debugger.
    static std::string restore(const TclObject& records) {
        TclObject script(text(listOf({"::v2::gdb::set_breakpoints", records})).c_str());
        return text(
            listOf({"::v2::gdb::gui_tcl_call",
                    listOf({"::v2::gdb::do_when_not_busy",
                            listOf({"::v2::gdb::stop_and_eval_and_keep_state", script}), 1}),
                    0}));
    }
    // A record as the debugger lists a user-defined breakpoint.
    static TclObject record(int id, const char* procedure, const std::string& shown,
                            const std::string& data) {
        std::string specification = "@" + shown + "@" + procedure + "@" + data;
        return listOf({id, "", "", 0, "", "user defined", 1, "", "", "", "", "", "",
                       specification.c_str(), "", -1});
    }
    // The debugger reports `records` as its whole list.
    void report(Document* document, std::initializer_list<TclObject> records) {
        gdbOf(document)->updateBreakpointsCallback(listOf({listOf(records)}));
        newRequests();
    }
    static const _jyx_telva_v2::systemc::Handle* handle(Document* document, const char* path) {
        return sessionOf(document)->getIntrospection()->getHandleByVisibleName(String(path));
    }
    static std::string descriptor(Document* document, const char* path) {
        return handle(document, path)->getDescriptorString().c_str();
    }
    static void mark(Document* document, const char* path, int state) {
        dynamic_cast<const HandleWithBreakpoint*>(handle(document, path))
            ->setBreakpointState(state);
    }
    bool enabled(Document* document, const char* command) {
        return _jyx_telva_document::DocumentManager::isCommandEnabled(document, command);
    }
    std::string enableVariable(Document* document, const char* command) {
        return run(("set " + std::string(_jyx_telva_document::tcl::DocumentBuilder(document)
                                             .getEnableVariableName(command)
                                             .c_str()))
                       .c_str());
    }
    static std::string readWhole(const std::string& path) { return gdb_test::readFile(path); }
    void write(const std::string& path, const std::string& content) {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    }
};

TEST_F(BreakpointCommandsTest, TimeBreakpointsNameTheAbsoluteTimeInTheUnitPassed) {
    Document* document = stopped();
    set(document, SimInterfaces::CurrentTime, "5000 0");
    // Resolution 1 ps, default unit 1 ns, current time 5 ns.
    // clang-format off
    const struct {
        const char* arguments;
        std::string shown;
        std::string ticks;
    } cases[] = {
        {"Magnitude 10 TimeUnit ns",                 "10.0 ns",  "10000"},
        {"Magnitude 10 TimeUnit ns IsRelative 1",    "15.0 ns",  "15000"},
        {"Magnitude 2.5 TimeUnit NS",                "2.5 NS",   "2500"},
        {"Magnitude 3 TimeUnit Ns",                  "3.0 Ns",   "3000"},
        {"Magnitude 4 TimeUnit nS",                  "4.0 nS",   "4000"},
        {"Magnitude 1 TimeUnit US",                  "1.0 US",   "1000000"},
        {"Magnitude 1600 TimeUnit fs",               "2000.0 fs", "2"},
        {"Magnitude 1 TimeUnit s",                   "1.0 s",    "1000000000000"},
        // A negative magnitude asks for time 0; relative, for now.
        {"Magnitude -7 TimeUnit ns",                 "0.0 ns",   "0"},
        {"Magnitude -7 TimeUnit ps IsRelative 1",    "5000.0 ps", "5000"},
        // No unit: the default unit's magnitude, shown in the unit of one
        // tick.
        {"Magnitude 6",                              "6000.0 ps", "6000"},
        {"Magnitude 7 TimeUnit {}",                  "7000.0 ps", "7000"},
        {"Magnitude 8 TimeUnit 0",                   "8000.0 ps", "8000"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", c.arguments), "") << c.arguments;
        EXPECT_EQ(newRequests(), Lines{special(c.shown, kTimeKind, c.ticks)}) << c.arguments;
    }
    for (const char* unit : {"sec", "nsec", "cycles", "n", "nss"}) {
        EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand",
                             std::string("Magnitude 1 TimeUnit ") + unit),
                  "error: Invalid time unit")
            << unit;
        EXPECT_TRUE(newRequests().empty()) << unit;
    }
}

// A time the run has reached (passed, or the time it is at: it stops at no
// time it is at already) is set all the same (a program made again reaches
// it) and said in LastCommandResult; a later one says nothing, and each
// command says anew.
TEST_F(BreakpointCommandsTest, ATimeTheRunHasReachedIsSetAndSaid) {
    Document* document = stopped();
    set(document, SimInterfaces::CurrentTime, "5000 0");
    const std::string cannot =
        " is not later than the run's time (5.000 ns): it cannot stop in this run";
    // clang-format off
    const struct {
        const char* arguments;
        std::string note;
    } cases[] = {
        {"Magnitude 4 TimeUnit ns",               "The breakpoint at 4.000 ns" + cannot},
        {"Magnitude 5001 TimeUnit ps",            ""},
        {"Magnitude 4999 TimeUnit ps",            "The breakpoint at 4.999 ns" + cannot},
        {"Magnitude 6 TimeUnit ns",               ""},
        {"Magnitude 5 TimeUnit ns",               "The breakpoint at 5.000 ns" + cannot},
        {"Magnitude -7 TimeUnit ns",              "The breakpoint at 0" + cannot},
        {"Magnitude 1 TimeUnit ps IsRelative 1",  ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", c.arguments), "");
        EXPECT_EQ(newRequests().size(), 1u);
        EXPECT_EQ(var(document, SimInterfaces::LastCommandResult), c.note);
    }
}

// A time past the end of what the simulation can reach (2^63 - 1 ticks)
// is refused saying so; it was taken as time 0 before.
TEST_F(BreakpointCommandsTest, ATimeBeyondTheSimulationsRangeIsRefused) {
    Document* document = stopped();
    set(document, SimInterfaces::CurrentTime, "5000 0");
    const std::string beyond =
        ": the time is beyond the simulation's range "
        "(9223372.036854775807 s)";
    // clang-format off
    const struct {
        const char* arguments;
        std::string refusal;  // "" accepted
    } cases[] = {
        {"Magnitude 1e300 TimeUnit ns",                  "Cannot break at 1e+300 ns" + beyond},
        {"Magnitude 1e12 TimeUnit s",                    "Cannot break at 1e+12 s" + beyond},
        {"Magnitude 18446744073709551616 TimeUnit ps",   "Cannot break at 1.84467e+19 ps" + beyond},
        {"Magnitude 1e400 TimeUnit ns",                  "Cannot break at 1e+400 ns" + beyond},
        {"Magnitude 1e300",                              "Cannot break at 1e+300" + beyond},
        // Within the range alone, past it from now.
        {"Magnitude 9223372036854775 TimeUnit ns IsRelative 1",
                                                         "Cannot break at 9.22337e+15 ns" + beyond},
        {"Magnitude 9223372 TimeUnit s",                 ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", c.arguments),
                  c.refusal.empty() ? "" : "error: " + c.refusal);
        EXPECT_EQ(newRequests().size(), c.refusal.empty() ? 1u : 0u);
    }
}

TEST_F(BreakpointCommandsTest, ATimeTheDebuggerListsIsRefusedWithItsNumber) {
    Document* document = stopped();
    report(document,
           {record(7, kTimeKind, "10.0 ns", "10000"), record(8, kTimeKind, "15.0 ns", "15000")});
    EXPECT_EQ(listOf({var(document, SimInterfaces::TimeBreakpointList).c_str()})
                  .getElement(0)
                  .getElementCount(),
              2);
    EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", "Magnitude 10 TimeUnit ns"),
              "error: Breakpoint on time already exists: 10.0 ns, breakpoint 7.");
    // The same time through another unit, and relative to 5 ns.
    EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", "Magnitude 0.01 TimeUnit us"),
              "error: Breakpoint on time already exists: 0.01 us, breakpoint 7.");
    set(document, SimInterfaces::CurrentTime, "5000 0");
    EXPECT_EQ(
        runCommand(document, "AddBreakOnTimeCommand", "Magnitude 10 TimeUnit ns IsRelative 1"),
        "error: Breakpoint on time already exists: 15.0 ns, breakpoint 8.");
    EXPECT_TRUE(newRequests().empty());
    // An unreadable number reads -1.
    gdbOf(document)->updateBreakpointsCallback(
        listOf({listOf({listOf({"n", "", "", 0, "", "user defined", 1, "", "", "", "", "", "",
                                (std::string("@x@") + kTimeKind + "@20000").c_str(), "", -1})})}));
    EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", "Magnitude 20 TimeUnit ns"),
              "error: Breakpoint on time already exists: 20.0 ns, breakpoint -1.");
    // A process breakpoint with the same data is no time breakpoint.
    report(document, {record(9, kProcessKind, "top.p", "30000")});
    EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", "Magnitude 30 TimeUnit ns"), "");
    EXPECT_EQ(newRequests(), Lines{special("30.0 ns", kTimeKind, "30000")});
}

TEST_F(BreakpointCommandsTest, FunctionOrLineBreakpoints) {
    Document* document = stopped();
    // clang-format off
    const struct {
        const char* arguments;
        std::string request;
    } cases[] = {
        {"FunctionName Top::run FileName a.cc LineNumber 3",
            "::v2::gdb::gui_tcl_call {::gdb_immediate {break Top::run}} 1"},
        {"FileName {my dir/a.cc} LineNumber 12", deferred("break \"my dir/a.cc:12\"")},
        // An empty function name names no function: the line is the place.
        {"FileName a.cc LineNumber 7 FunctionName {}", deferred("break \"a.cc:7\"")},
        {"LineNumber 4",                         deferred("break \":4\"")},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(runCommand(document, "AddGdbBreakpointCommand", c.arguments), "") << c.arguments;
        EXPECT_EQ(newRequests(), Lines{c.request}) << c.arguments;
    }
}

TEST_F(BreakpointCommandsTest, DescriptorsOfProcessesEventsChannelsAndOtherHandles) {
    Document* document = stopped(true);
    const std::string run = descriptor(document, "top/run");
    const std::string late = descriptor(document, "top/late");
    const std::string ev = descriptor(document, "top/ev");
    const std::string sig = descriptor(document, "top/sig");
    const std::string sub = descriptor(document, "top/sub");
    auto descriptors = [](std::initializer_list<std::string> items) {
        TclObject list;
        list.makeEmptyList();
        for (const std::string& item : items) list << TclObject(item.c_str());
        return "Descriptors " + word(list);
    };
    // Mixed, with a descriptor that names nothing (skipped).
    EXPECT_EQ(runCommand(document, "AddProcessMethodEventBreakpointsCommand",
                         descriptors({run, "{m nothing}", ev, sig})),
              "");
    // Each in one request with its address (the channel's: its channel
    // object), marked at once.
    EXPECT_EQ(newRequests(), (Lines{row("top/run", kProcessKind, run, "process", "268439552"),
                                    row("top/ev", kEventKind, ev, "event", "268447744"),
                                    row("top/sig", kChannelKind, sig, "channel", "268455936")}));
    for (const char* path : {"top/run", "top/ev", "top/sig"})
        EXPECT_EQ(markOf(document, path), 1) << path;
    // The debugger's list without them (deleted): no marks.
    for (const char* path : {"top/run", "top/ev", "top/sig"}) mark(document, path, 0);
    // A module has nothing to stop at: refused, as a process breakpoint on
    // it is, and nothing is asked of the debugger.
    EXPECT_EQ(runCommand(document, "AddProcessMethodEventBreakpointsCommand", descriptors({sub})),
              "error: top/sub is no process (a module)");
    EXPECT_TRUE(newRequests().empty());
    // A process that has its breakpoint is skipped; the event after it gets
    // its own.
    mark(document, "top/run", 1);
    EXPECT_EQ(
        runCommand(document, "AddProcessMethodEventBreakpointsCommand", descriptors({run, ev})),
        "");
    EXPECT_EQ(newRequests(), Lines{row("top/ev", kEventKind, ev, "event", "268447744")});
    // An event that has one ends the command: the descriptor before it
    // stays requested, the one after it is not handled. The number comes
    // from the event list when it has the record.
    mark(document, "top/ev", 2);
    set(document, SimInterfaces::EventBreakpointList,
        text(listOf({record(5, kEventKind, "top/ev", ev)})).c_str());
    EXPECT_EQ(runCommand(document, "AddProcessMethodEventBreakpointsCommand",
                         descriptors({late, ev, sig})),
              "error: Breakpoint on event already exists: top/ev, breakpoint 5.");
    EXPECT_EQ(newRequests(), Lines{row("top/late", kProcessKind, late, "process", "268443648")});
    // A channel that has one, with no record: no number.
    mark(document, "top/sig", 1);
    EXPECT_EQ(runCommand(document, "AddProcessMethodEventBreakpointsCommand", descriptors({sig})),
              "error: Breakpoint on primitive channel already exists: top/sig.");
    EXPECT_TRUE(newRequests().empty());
}

TEST_F(BreakpointCommandsTest, DescriptorsWithoutADesignDoNothing) {
    Document* document = stopped(false);
    EXPECT_EQ(runCommand(document, "AddProcessMethodEventBreakpointsCommand",
                         "Descriptors {{{m top} {p run}}}"),
              "");
    EXPECT_TRUE(newRequests().empty());
}

TEST_F(BreakpointCommandsTest, SelectedAndAllBreakpointsEnableDisableDelete) {
    Document* document = stopped();
    const std::string selected =
        "SelectedBreakpointList " + word(listOf({listOf({3, "a.cc"}), listOf({12, "b.cc"})}));
    // clang-format off
    const struct {
        const char* command;
        std::string arguments;
        Lines expected;
    } cases[] = {
        {"EnableGdbBreakpointsCommand",     selected, {deferred("enable 3 12")}},
        {"DisableGdbBreakpointsCommand",    selected, {deferred("disable 3 12")}},
        {"DeleteGdbBreakpointsCommand",     selected, {deferred("delete 3 12")}},
        {"EnableGdbBreakpointsCommand",     "",       {}},
        {"DisableGdbBreakpointsCommand",    "SelectedBreakpointList {}", {}},
        {"DeleteGdbBreakpointsCommand",     "",       {}},
        {"EnableAllGdbBreakpointsCommand",  "",       {deferred("enable")}},
        {"DisableAllGdbBreakpointsCommand", "",       {deferred("disable")}},
        {"DeleteAllGdbBreakpointsCommand",  "",       {deferred("delete")}},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(runCommand(document, c.command, c.arguments), "") << c.command;
        EXPECT_EQ(newRequests(), c.expected) << c.command << " " << c.arguments;
    }
}

TEST_F(BreakpointCommandsTest, ADeadDebugger) {
    Document* document = makeSimulation();
    ASSERT_FALSE(gdbOf(document)->isAlive());
    // Enabled while dead: an empty selection sends nothing and raises
    // nothing; with something to change the debugger refuses.
    EXPECT_EQ(runCommand(document, "DeleteGdbBreakpointsCommand"), "");
    EXPECT_EQ(
        runCommand(document, "DeleteGdbBreakpointsCommand", "SelectedBreakpointList {{3 a.cc}}"),
        "error: Command is disabled");
    for (const char* command : {"DeleteAllGdbBreakpointsCommand", "EnableAllGdbBreakpointsCommand",
                                "DisableAllGdbBreakpointsCommand"})
        EXPECT_EQ(runCommand(document, command), "error: Command is disabled") << command;
    // Disabled while dead: skipped silently.
    for (const char* command :
         {"AddBreakOnTimeCommand", "AddGdbBreakpointCommand", "EnableGdbBreakpointsCommand",
          "LoadBreakpointsCommand", "AddProcessMethodEventBreakpointsCommand"}) {
        EXPECT_FALSE(enabled(document, command)) << command;
        EXPECT_EQ(runCommand(document, command, "SelectedBreakpointList {{3 a}}"), "") << command;
    }
    // Saving needs no debugger.
    EXPECT_TRUE(enabled(document, "SaveBreakpointsCommand"));
    EXPECT_EQ(runCommand(document, "SaveBreakpointsCommand", "File " + dir.path("dead.bp")), "");
    EXPECT_EQ(readWhole(dir.path("dead.bp")), "{gdb {}}");
}

TEST_F(BreakpointCommandsTest, FilesWrittenAndReadBack) {
    Document* document = stopped();
    const std::string empty = dir.path("empty.bp");
    // An empty list: one gdb section, no line end; loading it sends nothing.
    EXPECT_EQ(runCommand(document, "SaveBreakpointsCommand", "File " + empty), "");
    EXPECT_EQ(readWhole(empty), "{gdb {}}");
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File " + empty), "");
    EXPECT_TRUE(newRequests().empty());
    // The debugger's list saved (over an older, longer file) and loaded.
    const std::string saved = dir.path("saved.bp");
    write(saved, std::string(200, 'x'));
    TclObject first = listOf({2, "/a b.cc", "", 7, "", "breakpoint", 1, "", "", "", "", "", "",
                              "/a b.cc:7", "/a b.cc:7", -1});
    TclObject second = record(3, kTimeKind, "1.0 ns", "1000");
    report(document, {first, second});
    EXPECT_EQ(runCommand(document, "SaveBreakpointsCommand", "File {" + saved + "}"), "");
    EXPECT_EQ(readWhole(saved), text(listOf({listOf({"gdb", listOf({first, second})})})));
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File {" + saved + "}"), "");
    EXPECT_EQ(newRequests(), Lines{restore(listOf({first, second}))});
    // Two gdb sections in file order; other names (GDB too) and elements
    // after the second ignored.
    const std::string two = dir.path("two.bp");
    const TclObject a = record(4, kTimeKind, "4.0 ns", "4000");
    const TclObject b = record(5, kProcessKind, "top.p", "");
    const TclObject d = record(7, kTimeKind, "7.0 ns", "7000");
    write(two, "{GDB {{1 x}}} {gdb {{" + text(a) + "} {" + text(b) +
                   "}} extra} {other {{6 c}}} {gdb {{" + text(d) + "}}}");
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File " + two), "");
    EXPECT_EQ(newRequests(), (Lines{restore(listOf({a, b})), restore(listOf({d}))}));
    // No file named: nothing.
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand"), "");
    EXPECT_EQ(runCommand(document, "SaveBreakpointsCommand"), "");
    EXPECT_EQ(runCommand(document, "SaveBreakpointsCommand", "File {}"), "");
    EXPECT_TRUE(newRequests().empty());
}

TEST_F(BreakpointCommandsTest, FilesThatCannotBeReadOrWritten) {
    Document* document = stopped();
    const std::string missing = dir.path("missing.bp");
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File " + missing),
              "error: Cannot read file " + missing);
    // A directory is no breakpoint file either.
    const std::string folder = dir.path("folder.bp");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File " + folder),
              "error: Cannot read file " + folder);
    const std::string noDirectory = dir.path("nowhere") + "/a.bp";
    std::string refused = runCommand(document, "SaveBreakpointsCommand", "File " + noDirectory);
    EXPECT_NE(refused.find("Could not open file " + noDirectory + " in mode wb"), std::string::npos)
        << refused;
    EXPECT_NE(refused.find("No such file or directory"), std::string::npos) << refused;
    EXPECT_EQ(runCommand(document, "SaveBreakpointsCommand", "File /dev/full"),
              "error: Cannot complete write operation");
    EXPECT_TRUE(newRequests().empty());
}

// Files that are no breakpoint file are refused whole, with the lines that
// were not read: nothing of them reaches the debugger, not even the sound
// gdb sections among them.
TEST_F(BreakpointCommandsTest, FilesThatAreNoBreakpointFilesAreRefused) {
    Document* document = stopped();
    const std::string fifo = dir.path("fifo.bp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string notRead =
        " not read (no section {NAME CONTENTS}, or a gdb section whose "
        "contents are no list); nothing was loaded.";
    // clang-format off
    const struct {
        std::string file;
        const char* content;  // written when not null
        std::string message;  // after "error: Breakpoint file FILE"
    } cases[] = {
        {fifo,                       nullptr, ""},
        {"/dev/zero",                nullptr, ""},
        {dir.path("garbage.bp"),     "hello world\nfoo bar\n\nbaz\n",
                                     ": lines 1, 2 and 4 were" + notRead},
        {dir.path("unbalanced.bp"),  "{gdb {{1 x}}} {gdb",
                                     " is not a Tcl list of sections {NAME CONTENTS}: nothing was read."},
        {dir.path("no-gdb.bp"),      "{other {{6 c}}} {GDB {{1 x}}}",
                                     " holds no gdb section: nothing was loaded."},
        {dir.path("empty.bp"),       "",
                                     " holds no gdb section: nothing was loaded."},
        {dir.path("mixed.bp"),       "{gdb {{4 a}}}\n  {gdb\n {{5 b}}}\n lone\n{gdb \\{a}\n\"gdb {{7 d}}\"",
                                     ": lines 4 and 5 were" + notRead},
        // A backslash-newline and the blanks after it are one blank inside
        // the element "a b" (a section named a).
        {dir.path("escaped.bp"),     "a\\\n   b {gdb\n{}} \\{\n{gdb x}",
                                     ": line 3 was" + notRead},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.content != nullptr) write(c.file, c.content);
        std::string expected = c.message.empty()
                                   ? "error: Cannot read file " + c.file + ": not a regular file"
                                   : "error: Breakpoint file " + c.file + c.message;
        EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File {" + c.file + "}"),
                  expected);
        EXPECT_TRUE(newRequests().empty());
    }
    // Many: the first ten lines, then how many more.
    std::string many;
    for (int i = 0; i < 14; ++i) many += "x\n";
    write(dir.path("many.bp"), many);
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File " + dir.path("many.bp")),
              "error: Breakpoint file " + dir.path("many.bp") +
                  ": lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 4 more were" + notRead);
}

// Each record of a file is checked as the same breakpoint typed would be,
// and each refused one named: nothing of such a file reaches the debugger.
// A file past the bounds is refused, one too large before it is read.
TEST_F(BreakpointCommandsTest, RecordsAreCheckedAsTypedAndTheFileIsBounded) {
    Document* document = stopped();
    const std::string file = dir.path("records.bp");
    const TclObject sound = record(1, kTimeKind, "1.0 ns", "1000");
    // clang-format off
    const struct {
        TclObject record;
        std::string said;  // after "record 2 "
    } cases[] = {
        {record(2, kTimeKind, "-5000", "-5000"),
         "(@-5000@" + std::string(kTimeKind) + "@-5000): the time -5000 is no number of ticks at or after 0"},
        {record(2, kTimeKind, "huge", "99999999999999999999999"),
         "(@huge@" + std::string(kTimeKind) + "@9999999999...): the time "
         "99999999999999999999999 ticks is beyond the simulation's range (9223372.036854775807 s)"},
        {record(2, kTimeKind, "past", "9223372036854775808"),
         "(@past@" + std::string(kTimeKind) + "@9223372036...): the time "
         "9223372036854775808 ticks is beyond the simulation's range (9223372.036854775807 s)"},
        {listOf({2, "", "", 0, "", "user defined", 1, "", "", "", "", "", "", "@x@y", "", -1}),
         "(@x@y): not a breakpoint of the program's own (@SHOWN@PROCEDURE@DATA)"},
        {record(2, "::elsewhere::odd", "a", "b"),
         "(@a@::elsewhere::odd@b): no kind of breakpoint the program has (::elsewhere::odd)"},
        {listOf({2, "", "", 0, "", "catchpoint", 1, "", "", "", "", "", "", "exception throw", "", -1}),
         "(exception throw): a catchpoint cannot be set again"},
        {listOf({2, "", "", 0, "", "breakpoint", 1, "", "", "", "", "", "", "", "", -1}),
         "(breakpoint): it names no location"},
        {listOf({2, "a"}),
         "(): a record without a type cannot be set again"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        write(file, text(listOf({listOf({"gdb", listOf({sound, c.record})})})));
        EXPECT_EQ(
            runCommand(document, "LoadBreakpointsCommand", "File " + file),
            "error: Breakpoint file " + file + ": record 2 " + c.said + "; nothing was loaded.");
        EXPECT_TRUE(newRequests().empty());
    }
    // The bounds: records, then bytes (a sparse file: never read).
    std::string many = "{gdb {";
    for (int i = 0; i <= _jyx_telva_v2::simulation::kMostBreakpointRecords; ++i)
        many += text(sound) + "\n";
    write(file, many + "}}");
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File " + file),
              "error: Breakpoint file " + file +
                  " holds more than 10000 breakpoints, more than a breakpoint file may: nothing "
                  "was loaded.");
    ASSERT_EQ(::truncate(file.c_str(), (16LL << 20) + 1), 0);
    EXPECT_EQ(runCommand(document, "LoadBreakpointsCommand", "File " + file),
              "error: Breakpoint file " + file +
                  " holds 16777217 bytes, more than a breakpoint file may (16 MiB): nothing was "
                  "read.");
    EXPECT_TRUE(newRequests().empty());
}

TEST_F(BreakpointCommandsTest, ARestartHoldsTimeBreakpointsAndFiles) {
    Document* document = stopped();
    const char* held[] = {"AddBreakOnTimeCommand", "LoadBreakpointsCommand"};
    const char* free[] = {"AddGdbBreakpointCommand", "AddProcessMethodEventBreakpointsCommand",
                          "EnableGdbBreakpointsCommand", "DeleteAllGdbBreakpointsCommand",
                          "SaveBreakpointsCommand"};
    for (const char* command : held) EXPECT_EQ(enableVariable(document, command), "1") << command;
    set(document, SimInterfaces::InResimulateTransaction, "1");
    discharge();
    for (const char* command : held) {
        EXPECT_FALSE(enabled(document, command)) << command;
        EXPECT_EQ(enableVariable(document, command), "0") << command;
    }
    for (const char* command : free) EXPECT_TRUE(enabled(document, command)) << command;
    EXPECT_EQ(runCommand(document, "AddBreakOnTimeCommand", "Magnitude 1 TimeUnit ns"), "");
    EXPECT_TRUE(newRequests().empty()) << "skipped while disabled";
    set(document, SimInterfaces::InResimulateTransaction, "0");
    discharge();
    for (const char* command : held) EXPECT_EQ(enableVariable(document, command), "1") << command;
    // While the debugger is busy with a remote call everything but saving
    // waits.
    gdbOf(document)->ipcBusyCallback(TclObject());
    discharge();
    for (const char* command : held) EXPECT_FALSE(enabled(document, command)) << command;
    EXPECT_FALSE(enabled(document, "DeleteAllGdbBreakpointsCommand"));
    EXPECT_TRUE(enabled(document, "SaveBreakpointsCommand"));
    gdbOf(document)->ipcIdleCallback(TclObject());
}

}  // namespace
}  // namespace simulation_test
