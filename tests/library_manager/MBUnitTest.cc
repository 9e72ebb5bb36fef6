// Model-builder units: ports read from their bodies, the body interpreter,
// the generated files, learn reports, RTL power files and simulation
// directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "library_manager/LibraryTestSupport.h"
#include "library_manager/MBUnit.h"
#include "sandbox/Sandbox.h"
#include "support/Deadline.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;
using _jyx_telva_object::ConstObjRef;

class MBUnitTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        installManager();
        library = makeLibrary("L");
    }

    // The unit U of `body` in library L.
    const MBUnitAFSNode* unit(const std::string& body, const std::string& name = "U") {
        write(library + "/" + name + ".mb", body);
        setLibraries({{"L", library}});
        return dynamic_cast<const MBUnitAFSNode*>(node("L/" + name));
    }

    // Name, line and sub kind of each port of the unit, in order.
    std::vector<std::string> ports(const MBUnitAFSNode* of) {
        struct Ports : TelvaAFSNode::NodeOutIterator {
            void push(const TelvaAFSNode* node) override {
                const auto* port = dynamic_cast<const PortAFSNode*>(node);
                if (port == nullptr) return;
                seen.push_back(std::string(port->getNodeName().c_str()) + " " +
                               std::to_string(port->getLineNumber()) + " " +
                               std::to_string(port->getPortSubKind()));
            }
            std::vector<std::string> seen;
        } collector;
        if (of != nullptr) of->getTelvaAFSNodeChildren(collector);
        return collector.seen;
    }

    std::string library;
};

TEST_F(MBUnitTest, PortsWithTheirLinesAndRoles) {
    // clang-format off
    // Element 2 of a record (the third word of add_port) is the role.
    const struct { const char* body; std::vector<std::string> ports; } rows[] = {
        {"# a body\n\nadd_port m tlm master\n\n\n\nadd_port s tlm slave\n",
         {"m 3 3", "s 7 4"}},
        {"set x 1\n\n\n\nadd_port long tlm master \\\n  a \\\n  b \\\n  c\n",
         {"long 5 3"}},
        {"add_port a x Master\nadd_port b x slave\nadd_port c\nadd_port d x inout\n",
         {"a 1 5", "b 2 4", "c 3 5", "d 4 5"}},
        {"add_port e master x\n",
         {"e 1 5"}},
        {"# comment\nadd_port after_comment x master\n# another\n",
         {"after_comment 2 3"}},
        {"add_port explicit x master -line 42\n",
         {"explicit 42 3"}},
        {"add_port bad x master -line notanumber\n",
         {"bad 0 3"}},
        {"add_port a x master; add_port b x slave\n",
         {"a 1 3", "b 1 4"}},
        {"puts hello\nno_such_command 1 2\nadd_port p x master\n",
         {"p 3 3"}},
        {"if {1} {\n  add_port inside x master\n}\n",
         {"inside 1 3"}},
        {"", {}},
    };
    // clang-format on
    int n = 0;
    for (const auto& row : rows) {
        std::string name = "U" + std::to_string(n++);
        EXPECT_EQ(ports(unit(row.body, name)), row.ports) << row.body;
    }
    auto* port = dynamic_cast<const PortAFSNode*>(node("L/U0/m"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(tcl_test::text(port->getRecord()), "m tlm master -line 3");
    EXPECT_EQ(port->getDorvelinVFSPath(), "/TLM/L/U0/m");
    EXPECT_EQ(port->getReprObjectPath(), "L.U0.m");
    EXPECT_EQ(port->getNodeKey(), 512u);
}

TEST_F(MBUnitTest, ReadingAgainGivesTheSamePortsOnceAndFollowsTheFile) {
    ConstObjRef<MBUnitAFSNode> u(unit("add_port a x master\nadd_port b x slave\n"));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(ports(u), (std::vector<std::string>{"a 1 3", "b 2 4"}));
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());  // the ports' list dies
    EXPECT_EQ(ports(u), (std::vector<std::string>{"a 1 3", "b 2 4"})) << "read again, once";
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    write(library + "/U.mb", "add_port a x master\nadd_port c x slave\n");
    EXPECT_EQ(ports(u), (std::vector<std::string>{"a 1 3", "c 2 4"}));
}

// A body is read once per state of its file: listing the units again, or
// each unit row, gives the kept ports and problem without an evaluation (a
// body that loops costs its whole bound each time it is read); a changed
// file is read again.
TEST_F(MBUnitTest, ABodyIsReadOncePerStateOfItsFile) {
    MBFileBody::setCommandTimeLimit(200);
    // clang-format off
    const struct { const char* name; const char* body; std::vector<std::string> ports; bool problem; } rows[] = {
        {"loops",   "add_port a x master\nwhile 1 {}\nadd_port b x slave\n", {"a 1 3", "b 3 4"}, false},
        {"plain",   "add_port p x master\n",                                 {"p 1 3"},          false},
        {"overrun", "",                                                         {},                 true},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Two loops of 200 ms do not pass a body's 10 s: this one passes
        // the 16 MiB of port words instead.
        std::string body = row.body;
        if (row.problem)
            body =
                "set w [string repeat x 1000000]\n"
                "for {set i 0} {$i < 20} {incr i} {add_port $w x m}\n";
        ConstObjRef<MBUnitAFSNode> u(unit(body, row.name));
        ASSERT_NE(u, nullptr);
        const long before = MBFileBody::getBodyReadings();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ports(u), row.ports);
            ASSERT_TRUE(_jyx_telva_object::Finalizer::run());  // the ports' list dies
        }
        EXPECT_EQ(MBFileBody::getBodyReadings(), before + 1);
        // The same length, another text: read again.
        std::string changed = body;
        changed[changed.find("add_port") + 8] = '\t';
        write(library + "/" + row.name + ".mb", changed);
        EXPECT_EQ(ports(u), row.ports);
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
        EXPECT_EQ(ports(u), row.ports);
        EXPECT_EQ(MBFileBody::getBodyReadings(), before + 2);
    }
    MBFileBody::setCommandTimeLimit(1000);
}

// Read aside (the window's way): a body that is not plain gives its unit no
// ports at first and is read once on the reading thread, however often it
// is asked for; when the reading comes, the unit's ports are made from it.
// A plain body is scanned at once.
TEST_F(MBUnitTest, ABodyReadAsideIsReadOnceAndFillsIn) {
    struct Aside {
        Aside() { MBFileBody::setReadingAside(true); }
        ~Aside() { MBFileBody::setReadingAside(false); }
    } aside;
    const long before = MBFileBody::getBodyReadings();
    ConstObjRef<MBUnitAFSNode> plain(unit("add_port p x master\n", "Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ports(plain), std::vector<std::string>{"p 1 3"});
    EXPECT_FALSE(MBFileBody::isReading(plain->getUnitFile()));
    ConstObjRef<MBUnitAFSNode> evaluated(unit("set n 1\nadd_port q$n x slave\n", "Evaluated"));
    ASSERT_NE(evaluated, nullptr);
    const String file = evaluated->getUnitFile();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ports(evaluated), std::vector<std::string>{});
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());  // the ports' list dies
    }
    EXPECT_TRUE(MBFileBody::isReading(file));
    EXPECT_EQ(MBFileBody::getBodyReadings(), before + 2);
    ASSERT_TRUE(
        _jyx_telva_tcl::utl::waitUntil([&] { return !MBFileBody::isReading(file); }, 120000));
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    const auto* again = dynamic_cast<const MBUnitAFSNode*>(node("L/Evaluated"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ports(again), std::vector<std::string>{"q1 2 4"});
    EXPECT_EQ(MBFileBody::getBodyReadings(), before + 2);
}

TEST_F(MBUnitTest, PortsUnderOtherParentsAndWithoutRepresentation) {
    // A port whose parent is no model-builder unit has sub kind 5 whatever
    // its role; a parent with an empty representation gives a null one.
    ConstObjRef<TelvaAFSNode> root(new TelvaRootAFSNode(nullptr));
    TclObject record("p master x -line 9");
    ConstObjRef<PortAFSNode> port(new PortAFSNode(root, String("p"), record));
    EXPECT_EQ(port->getPortSubKind(), 5);
    EXPECT_EQ(port->getLineNumber(), 9);
    EXPECT_TRUE(port->getReprObjectPath().isNull());
    EXPECT_EQ(port->getDorvelinVFSPath(), "/TLM/p");
}

TEST_F(MBUnitTest, BodiesShareOneInterpreter) {
    const MBUnitAFSNode* first = unit("set shared_value 42\nadd_port p x master\n", "First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ports(first).size(), 1u);
    const MBUnitAFSNode* second = unit("add_port q x slave\n", "Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ports(second).size(), 1u);
    EXPECT_EQ(tcl_test::text(second->getBody().getVar(String("shared_value"))), "42");
    EXPECT_TRUE(second->getBody().getVar(String("no_such_variable")).isNull());
    // The body never reached the program's interpreter.
    EXPECT_EQ(run("info exists ::shared_value"), "0");
}

// A body of plain add_port lines is scanned; every body reads to the same
// records whether scanned or evaluated in the child. The rows run in order
// in one child: hostile bodies try to leave something behind (a trace, a
// renamed or redefined add_port) for the plain bodies read after them.
TEST_F(MBUnitTest, PlainBodiesAreScannedToWhatTheirEvaluationGives) {
    MBFileBody::setCommandTimeLimit(200);
    // clang-format off
    const struct { const char* body; bool plain; } rows[] = {
        {"add_port clk sc_in<bool> slave\nadd_port bus tlm master\n",                 true},
        {"",                                                                            true},
        {"\n\n  \t\nadd_port a b master\n\n",                                           true},
        {"add_port last x master",                                                      true},
        {"  add_port\tindented x slave \t\n\t\n",                                       true},
        {"add_port lonely\nadd_port\n",                                                 true},
        {"add_port explicit x master -line 42\n",                                       true},
        {"add_port a::b x<y,z> m=1 @%^&*()|?~'!.,/+ -\n",                               true},
        {"add_port a x master\r\nadd_port b x slave\r\n",                               false},
        {"set v 7\nadd_port $v y master\n",                                             false},
        {"add_port [set w 1] x master\n",                                               false},
        {"add_port {a b} x master\nadd_port a{b x slave\n",                             false},
        {"add_port \"a b\" x master\n",                                                 false},
        {"add_port a\\ b x master\nadd_port c\\x41 x slave\n",                          false},
        {"# add_port hidden x master\nadd_port shown x slave\n",                        false},
        {"add_port a#b x master\n",                                                     false},
        {"add_port a x master \\\n  more words\nadd_port after x slave\n",              false},
        {"add_port a x master; add_port b y slave\n",                                   false},
        {"add_port caf\xc3\xa9 x master\n",                                             false},
        {"add_port a x master\vjunk\n",                                                 false},
        {"trace add execution add_port enter {error no}\nadd_port traced x master\n",  false},
        {"add_port after_trace x master\n",                                             true},
        {"rename add_port {}\nadd_port gone x master\n",                                false},
        {"add_port after_rename x slave\n",                                             true},
        {"proc add_port args {}\nadd_port redefined x\n",                               false},
        {"add_port after_proc x slave\n",                                               true},
        {"proc h args {while 1 {}}\ntrace add command add_port delete h\n",            false},
        {"add_port after_delete_trace x master\n",                                      true},
        {"set evaluated 1\nadd_port after_delete_trace x master\n",                     false},
        {"add_port add_port add_port\n",                                                true},
        {"xadd_port a b\nadd_port c d\n",                                               false},
        {"add_portx a b\n",                                                             false},
    };
    // clang-format on
    std::string file = library + "/B.mb";
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("row " + std::to_string(n++) + ": " + row.body);
        write(file, row.body);
        TclObject scanned;
        EXPECT_EQ(_jyx_telva_sandbox::scanPlainBody(row.body, std::strlen(row.body), scanned),
                  row.plain);
        MBFileBody read;
        // A body that left the reading of the next one hanging never ends.
        testsupport::Deadline deadline(120, "the reading of a body and the next");
        read.createChildren(false, String(file.c_str()), nullptr);
        std::string viaReading = tcl_test::text(read.getPorts());
        MBFileBody::setScanning(false);
        read.createChildren(false, String(file.c_str()), nullptr);
        MBFileBody::setScanning(true);
        std::string evaluated = tcl_test::text(read.getPorts());
        EXPECT_EQ(viaReading, evaluated);
        if (row.plain) {
            EXPECT_EQ(tcl_test::text(scanned), evaluated);
        }
    }
    MBFileBody::setCommandTimeLimit(1000);
    // The plain bodies' records as the evaluation gives them.
    TclObject records;
    const char* body = "\nadd_port clk sc_in<bool> slave\n  add_port  bus tlm\tmaster \n";
    ASSERT_TRUE(_jyx_telva_sandbox::scanPlainBody(body, std::strlen(body), records));
    EXPECT_EQ(tcl_test::text(records), "{clk sc_in<bool> slave -line 2} {bus tlm master -line 3}");
    // The body after the delete trace was evaluated: its add_port worked.
    EXPECT_EQ(tcl_test::text(MBFileBody().getVar(String("evaluated"))), "1");
}

TEST_F(MBUnitTest, GeneratedFilesInTheirOrderAndACollectorThatStops) {
    write(library + "/Bus_pv.h");
    write(library + "/Bus.xml");
    write(library + "/Bus_learning_report.html");
    const MBUnitAFSNode* bus = unit("", "Bus");
    ASSERT_NE(bus, nullptr);
    struct Files : _jyx_telva_utl::StringConstCollector {
        bool collect(const String& path) const override {
            seen->push_back(path.c_str());
            return stopAt.empty() || stopAt != path.c_str();
        }
        std::vector<std::string>* seen;
        std::string stopAt;
    };
    std::vector<std::string> seen;
    Files files;
    files.seen = &seen;
    EXPECT_TRUE(bus->collectGeneratedFiles(files));
    EXPECT_EQ(seen, (std::vector<std::string>{library + "/Bus_pv.h", library + "/Bus.xml"}));
    seen.clear();
    files.stopAt = library + "/Bus_pv.h";
    EXPECT_FALSE(bus->collectGeneratedFiles(files));
    EXPECT_EQ(seen, (std::vector<std::string>{library + "/Bus_pv.h"}));
    // getAllUnitFiles stops there too: the learn report is not looked at.
    seen.clear();
    EXPECT_FALSE(bus->getAllUnitFiles(files));
    EXPECT_EQ(seen, (std::vector<std::string>{library + "/Bus.mb", library + "/Bus_pv.h"}));
    seen.clear();
    files.stopAt.clear();
    EXPECT_TRUE(bus->getAllUnitFiles(files));
    EXPECT_EQ(seen, (std::vector<std::string>{library + "/Bus.mb", library + "/Bus_pv.h",
                                              library + "/Bus.xml",
                                              library + "/Bus_learning_report.html"}));
    EXPECT_EQ(children(bus),
              (std::vector<std::string>{"(library)L/(mbunit)Bus/(file)Bus_learning_report.html",
                                        "(library)L/(mbunit)Bus/(file)Bus_pv.h",
                                        "(library)L/(mbunit)Bus/(file)Bus.xml"}));
}

TEST_F(MBUnitTest, RtlPowerFilesAndSimulationDirectories) {
    write(library + "/Cpu.rtl_learn/other.txt");
    write(library + "/Cpu.rtl_learn/power_report.html");
    write(library + "/Cpu_power_model.cpp");
    write(library + "/Cpu.hdl_sim/run1/log");
    write(library + "/Cpu.hdl_sim/plain_file");
    const MBUnitAFSNode* cpu = unit("add_port clk x slave\n", "Cpu");
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(cpu->hasRtlLearnDir());
    EXPECT_EQ(strings(cpu->getPowerFiles()),
              (std::vector<std::string>{library + "/Cpu_power_model.cpp"}));
    EXPECT_EQ(children(cpu),
              (std::vector<std::string>{"(library)L/(mbunit)Cpu/(port)clk",
                                        "(library)L/(mbunit)Cpu/(file)power_report.html",
                                        "(library)L/(mbunit)Cpu/(file)Cpu_power_model.cpp",
                                        "(library)L/(mbunit)Cpu/(simulation_directory)run1"}));
    auto* report = dynamic_cast<const FileAFSNode*>(node("L/Cpu/power_report.html"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->getType(), FileAFSNode::RTL_POWER_FILE);
    EXPECT_EQ(report->getPath(), (library + "/Cpu.rtl_learn/power_report.html").c_str());
    auto* run = dynamic_cast<const SimulationDirectoryAFSNode*>(node("L/Cpu/run1"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->getPath(), (library + "/Cpu.hdl_sim/run1").c_str());
    EXPECT_FALSE(run->isBuiltin());
    EXPECT_EQ(cpu->getRtlDirectory(), (library + "/Cpu.rtl_learn").c_str());
    EXPECT_EQ(cpu->getSimulationRoot(), (library + "/Cpu.hdl_sim").c_str());
}

TEST_F(MBUnitTest, UnitsOfALibraryThatHasNotChangedAskItsReading) {
    // A library untouched for a while: its units' files come from the
    // library's reading.
    write(library + "/Cpu.txt");
    write(library + "/Cpu_pv.h");
    write(library + "/Cpu_learning_report.html");
    write(library + "/Cpu.hdl_sim/run/log");
    write(library + "/Cpu.mb", "add_port p x master\n");
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 100;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, library.c_str(), times, 0), 0);
    setLibraries({{"L", library}});
    auto* lib = dynamic_cast<const LibraryAFSNode*>(node("L"));
    ASSERT_NE(lib, nullptr);
    children(lib);
    ASSERT_NE(lib->getCurrentListing(), nullptr);
    EXPECT_EQ(children(node("L/Cpu")),
              (std::vector<std::string>{"(library)L/(mbunit)Cpu/(port)p",
                                        "(library)L/(mbunit)Cpu/(file)Cpu.txt",
                                        "(library)L/(mbunit)Cpu/(file)Cpu_learning_report.html",
                                        "(library)L/(mbunit)Cpu/(file)Cpu_pv.h",
                                        "(library)L/(mbunit)Cpu/(simulation_directory)run"}));
    // A change of the library directory: the units ask the disk again.
    write(library + "/Cpu.pdf");
    EXPECT_EQ(lib->getCurrentListing(), nullptr);
}

}  // namespace
}  // namespace library_test
