// Hostile disk content: names that Tcl or a shell would read as code, link
// loops, bodies that loop for ever, redefine the reader's commands, do not
// parse or hold binary bytes, and libraries that cannot be listed. None may
// crash, hang, run anything or end in an error of the find command.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "library_manager/LibraryTestSupport.h"
#include "library_manager/MBUnit.h"
#include "library_manager/Problems.h"
#include "support/Deadline.h"
#include "support/ProcessTestSupport.h"
#include "utl/LineReader.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;

class HostileTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        installManager();
        library = makeLibrary("L");
        run("unset -nocomplain ::hacked");
        MBFileBody::setCommandTimeLimit(200);
    }
    void TearDown() override {
        MBFileBody::setCommandTimeLimit(1000);
        EXPECT_EQ(run("info exists ::hacked"), "0") << "a name or body ran in the program";
        LibraryTest::TearDown();
    }

    // The whole tree, within 60 s; an error of the command fails the test.
    std::string tree() {
        std::pair<int, std::string> answer;
        testsupport::withinSeconds(60, "the tree of hostile content", [&] {
            answer = find({"-unlimited", "-tree"});
        });
        EXPECT_EQ(answer.first, 0) << answer.second;
        return answer.second;
    }

    std::string library;
};

TEST_F(HostileTest, NamesAreOnlyText) {
    // clang-format off
    const char* names[] = {
        "with blank", "brace{", "close}", "bracket[set ::hacked 1]", "dollar$hacked",
        "semi;set ::hacked 1", "~tilde", "new\nline", "-dash", "back\\slash", "quote\"",
    };
    // clang-format on
    for (const char* name : names) {
        std::string n = name;
        write(library + "/" + n + ".mb", "add_port p x master\n");
        write(library + "/" + n + ".h");
        write(library + "/" + n + ".schematics/body.bdb");
        write(library + "/" + n + ".schematics/" + n + ".syb");
        write(library + "/" + n + ".txt");
    }
    // A library whose directory and name are hostile too.
    std::string odd = dir.path("lib [set ::hacked 1] {$x;");
    ::mkdir(odd.c_str(), 0755);
    write(odd + "/-m.mb", "add_port -p x slave\n");
    // A formal path: its "$" written "$$" (a "$x" would be a reference).
    std::string formal = odd;
    formal.replace(formal.find('$'), 1, "$$");
    setLibraries({{"L", library}, {"odd [set ::hacked 1] {", formal}});
    std::string text = tree();
    for (const char* name : names) {
        // A line end or backslash of a name is written escaped: a name
        // cannot make a line of its own.
        std::string n = _jyx_telva_utl::oneLine(name);
        for (const std::string& expected :
             {"(library)L/(mbunit)" + n + "\n", "(library)L/(mbunit)" + n + "/(port)p\n",
              "(library)L/(mbunit)" + n + "/(file)" + n + ".txt\n",
              "(library)L/(schematics)" + n + "\n",
              "(library)L/(schematics)" + n + "/(symbol)" + n + "\n",
              "(library)L/(file)" + n + ".h\n", "(library)L/(file)" + n + ".txt\n"}) {
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        }
    }
    EXPECT_NE(text.find("(library)odd [set ::hacked 1] {/(mbunit)-m/(port)-p\n"),
              std::string::npos);
    // Found by their literal names too (a concrete lookup takes no patterns).
    EXPECT_NE(
        LibraryAFSNode::getUnitByFile(String((library + "/bracket[set ::hacked 1].mb").c_str())),
        nullptr);
}

TEST_F(HostileTest, LinkLoopsEndTheListing) {
    write(library + "/x.mb", "add_port p x master\n");
    ASSERT_EQ(::symlink(library.c_str(), (library + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink(".", (library + "/loop.schematics").c_str()), 0);
    ASSERT_EQ(::symlink(".", (library + "/x.hdl_sim").c_str()), 0);
    ASSERT_EQ(::symlink("b.h", (library + "/a.h").c_str()), 0);
    ASSERT_EQ(::symlink("a.h", (library + "/b.h").c_str()), 0);
    write(library + "/body.bdb");  // makes "loop" (the library itself) a block diagram
    setLibraries({{"L", library}});
    std::string text = tree();
    EXPECT_NE(text.find("(library)L/(schematics)loop\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(library)L/(mbunit)x/(port)p\n"), std::string::npos);
    // The simulation root is the library itself: its directories are runs.
    EXPECT_NE(text.find("(library)L/(mbunit)x/(simulation_directory)loop\n"), std::string::npos);
    EXPECT_EQ(text.find("a.h"), std::string::npos) << "a dangling loop is no file";
}

// NUL bytes, bytes that are no UTF-8 and control characters, then a port.
const char kBinary[] = "\x00\xff\xfe add_port\x00 z\n\x01\x02\nadd_port q x master\n";

TEST_F(HostileTest, BodiesThatLoopRedefineOrDoNotParse) {
    std::string victim = dir.path("victim");
    write(victim, "keep me");
    std::string marker = dir.path("marker");
    // clang-format off
    const struct { const char* name; std::string body; std::vector<std::string> ports; } rows[] = {
        {"a_loop",    "add_port before x master\nwhile 1 {}\nadd_port after x slave\n",
                      {"before", "after"}},
        {"b_vwait",   "vwait forever\nadd_port p x master\n", {"p"}},
        {"c_after",   "after 1 {while 1 {}}\nafter idle {set x 1}\nadd_port p x master\n", {"p"}},
        {"d_redefine","proc add_port args {}\nadd_port lost x master\nrename puts {}\n"
                      "proc unknown args {error no}\nproc proc args {}\n", {}},
        {"e_after_redefine", "puts still\nno_such_command\nadd_port kept x master\n", {"kept"}},
        {"f_rename",  "rename add_port {}\nadd_port lost x master\n", {}},
        {"g_renamed", "add_port kept x master\n", {"kept"}},
        {"h_unbalanced", "add_port a x master\nadd_port b {\nx master\n", {"a"}},
        {"i_closing", "}}}\n\"unterminated\nadd_port c x slave\n", {}},
        {"j_binary",  std::string(kBinary, sizeof kBinary - 1), {"q"}},
        {"k_escape",  "file delete -force {" + victim + "}\nexec touch {" + marker + "}\n"
                      "open {" + marker + "} w\nexit 3\nset ::hacked 1\nadd_port p x master\n",
                      {"p"}},
        {"l_errors",  "error boom\nreturn -code break\nadd_port p x master\n", {"p"}},
        {"m_nested",  "interp create x\nx eval {add_port inner x master}\nadd_port p x master\n",
                      {"p"}},
    };
    // clang-format on
    for (const auto& row : rows) write(library + "/" + row.name + ".mb", row.body);
    setLibraries({{"L", library}});
    // The endless loop's "after" port shows its command was cut; the
    // watchdog only turns a reading that never ends into a failure.
    std::string text;
    testsupport::withinSeconds(300, "the tree of endless bodies", [&] { text = tree(); });
    for (const auto& row : rows) {
        std::vector<std::string> found;
        const TelvaAFSNode* unit = node(std::string("L/") + row.name);
        ASSERT_NE(unit, nullptr) << row.name;
        for (const std::string& path : children(unit)) {
            size_t at = path.find("(port)");
            if (at != std::string::npos) found.push_back(path.substr(at + 6));
        }
        EXPECT_EQ(found, row.ports) << row.name;
    }
    // Nothing a body scheduled runs later: the event loop stays free.
    testsupport::withinSeconds(60, "the event loop after the bodies",
                               [] { waitUntil([] { return false; }, 100); });
    EXPECT_EQ(testsupport::readFile(victim), "keep me");
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
    EXPECT_EQ(MBFileBody::getCommandTimeLimit(), 200);
}

// A command nested `depth` brackets deep: deeper than Tcl's parser can go.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "[a ";
    return text + "\n";
}

// Bodies the reader cannot finish: each is named once, its unit has no
// ports, every other unit of every library lists, and this process holds
// nothing of what they made.
TEST_F(HostileTest, BodiesPastTheReadersBoundsAreNamedAndTheRestLists) {
    std::string other = makeLibrary("M");
    write(other + "/good.mb", "add_port g x master\n");
    write(library + "/fine.mb", "set n 1\nadd_port f$n x slave\n");
    // clang-format off
    const struct { const char* name; std::string body; const char* reason; } rows[] = {
        {"greedy",   "set l [lrepeat 100000000 x]\nadd_port never x\n",
                     "its evaluation needed more than the 256 MiB of memory it may use ("},
        {"deep",     "add_port " + nested(100000),            "its evaluation stopped the reader ("},
        {"huge",     "add_port p x master\n",                "it is larger than 1 MiB"},
    };
    // clang-format on
    for (const auto& row : rows) write(library + "/" + row.name + ".mb", row.body);
    ASSERT_EQ(::truncate((library + "/huge.mb").c_str(), 5ll << 30), 0);
    setLibraries({{"L", library}, {"M", other}});
    takeReportedProblems();
    std::string text = tree();
    EXPECT_NE(text.find("(library)L/(mbunit)fine/(port)f1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(library)M/(mbunit)good/(port)g\n"), std::string::npos) << text;
    std::vector<std::string> problems = takeReportedProblems();
    EXPECT_EQ(problems.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_NE(text.find("(library)L/(mbunit)" + std::string(row.name) + "\n"),
                  std::string::npos);
        EXPECT_EQ(text.find("(library)L/(mbunit)" + std::string(row.name) + "/(port)"),
                  std::string::npos);
        // Told in the directory's order.
        std::string expected =
            "Cannot read the model body " + library + "/" + row.name + ".mb: " + row.reason;
        EXPECT_EQ(
            std::count_if(problems.begin(), problems.end(),
                          [&](const std::string& told) { return told.rfind(expected, 0) == 0; }),
            1)
            << expected;
    }
    // Read again: told once.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    tree();
    EXPECT_TRUE(takeReportedProblems().empty());
}

// Bodies that are no regular file make no unit and are each named once; the
// reading never blocks on a FIFO nor reads a device.
TEST_F(HostileTest, BodiesThatAreNoRegularFileAreNamed) {
    write(library + "/fine.mb", "add_port f x slave\n");
    ASSERT_EQ(::mkfifo((library + "/fifo.mb").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (library + "/zero.mb").c_str()), 0);
    ASSERT_EQ(::symlink("loop.mb", (library + "/loop.mb").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (library + "/broken.mb").c_str()), 0);
    setLibraries({{"L", library}});
    takeReportedProblems();
    std::string text = tree();
    EXPECT_NE(text.find("(library)L/(mbunit)fine/(port)f\n"), std::string::npos) << text;
    std::vector<std::string> problems = takeReportedProblems();
    std::sort(problems.begin(), problems.end());
    const std::string prefix = "Cannot read the model body " + library + "/";
    EXPECT_EQ(problems, (std::vector<std::string>{
                            prefix + "broken.mb: No such file or directory",
                            prefix + "fifo.mb: it is not a regular file",
                            prefix + "loop.mb: Too many levels of symbolic links",
                            prefix + "zero.mb: it is not a regular file",
                        }));
    for (const char* name : {"fifo", "zero", "loop", "broken"})
        EXPECT_EQ(text.find("(mbunit)" + std::string(name)), std::string::npos) << name;
    // Listed again: told once.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    tree();
    EXPECT_TRUE(takeReportedProblems().empty());
}

TEST_F(HostileTest, LibrariesThatCannotBeListed) {
    write(library + "/m.mb");
    std::string file = dir.path("a_file");
    write(file, "not a directory");
    std::string missing = dir.path("missing");
    TclObject lists;
    setLibraries({{"missing", missing}, {"file", file}, {"L", library}, {"empty", ""}});
    std::string before = tcl_test::text(dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
                                            main->getModel(_jyx_telva_v2::Interfaces::LibrariesMap))
                                            ->getValue());
    testsupport::DebugLog log;
    std::string text = tree();
    // The others still list; the libraries stay, without children.
    EXPECT_NE(text.find("(library)L/(mbunit)m\n"), std::string::npos);
    EXPECT_NE(text.find("(library)missing\n"), std::string::npos);
    EXPECT_NE(text.find("(library)file\n"), std::string::npos);
    EXPECT_EQ(text.find("(library)missing/"), std::string::npos);
    // Listed again: still one line each.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    tree();
    std::string lines = log.text();
    std::string missingLine = "The library missing lists nothing: its directory \"" + missing +
                              "\" is missing, not a directory or not readable.\n";
    std::string fileLine = "The library file lists nothing: its directory \"" + file +
                           "\" is missing, not a directory or not readable.\n";
    EXPECT_EQ(lines, missingLine + fileLine);
    // Nothing was written to the lists.
    EXPECT_EQ(tcl_test::text(dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
                                 main->getModel(_jyx_telva_v2::Interfaces::LibrariesMap))
                                 ->getValue()),
              before);
}

// A body, a unit's symbols folder, a block diagram's folder, a simulation
// root or an RTL folder that cannot be read is told, naming it; the rest of
// the unit lists.
TEST_F(HostileTest, UnreadableBodiesAndUnitFoldersAreTold) {
    testsupport::TempDir open(0755);
    std::string lib = open.path("lib");
    ::mkdir(lib.c_str(), 0755);
    const std::vector<std::string> locked = {lib + "/u.mb", lib + "/u.schematics",
                                             lib + "/d.schematics", lib + "/u.hdl_sim",
                                             lib + "/u.rtl_learn"};
    write(lib + "/u.mb", "add_port p x master\n");
    write(lib + "/v.mb", "add_port q x master\n");
    write(lib + "/u.schematics/s.syb");
    write(lib + "/d.schematics/body.bdb");
    write(lib + "/u.hdl_sim/run1/x");
    write(lib + "/u.rtl_learn/power_report.html");
    write(lib + "/v.txt");
    for (const std::string& path : locked) ::chmod(path.c_str(), 0);
    setLibraries({{"L", lib}});
    testsupport::ChildResult result = testsupport::runInChild([&] {
        ASSERT_TRUE(testsupport::dropRootPrivileges());
        takeReportedProblems();
        std::string text = find({"-unlimited", "-tree"}).second;
        EXPECT_NE(text.find("(library)L/(mbunit)v/(port)q\n"), std::string::npos) << text;
        EXPECT_NE(text.find("(library)L/(mbunit)u\n"), std::string::npos) << text;
        std::vector<std::string> problems = takeReportedProblems();
        std::vector<std::string> expected = {
            "Cannot read the directory " + lib + "/d.schematics: Permission denied",
            "Cannot read the model body " + lib + "/u.mb: Permission denied",
            "Cannot read the directory " + lib + "/u.schematics: Permission denied",
            "Cannot read the directory " + lib + "/u.rtl_learn: Permission denied",
            "Cannot read the directory " + lib + "/u.hdl_sim: Permission denied",
        };
        std::sort(problems.begin(), problems.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(problems, expected);
    });
    for (const std::string& path : locked) ::chmod(path.c_str(), 0755);
    EXPECT_CHILD_OK(result);
}

TEST_F(HostileTest, AnUnreadableLibrary) {
    // Permissions bind only a process that is not root: a child drops them.
    testsupport::TempDir open(0755);
    std::string locked = open.path("locked");
    std::string fine = open.path("fine");
    ::mkdir(locked.c_str(), 0755);
    ::mkdir(fine.c_str(), 0755);
    write(locked + "/hidden.mb");
    write(fine + "/seen.mb");
    ::chmod(fine.c_str(), 0755);
    ::chmod((fine + "/seen.mb").c_str(), 0644);
    ::chmod(locked.c_str(), 0);
    setLibraries({{"locked", locked}, {"fine", fine}});
    testsupport::ChildResult result = testsupport::runInChild([&] {
        ASSERT_TRUE(testsupport::dropRootPrivileges());
        std::string text = find({"-unlimited", "-tree"}).second;
        EXPECT_NE(text.find("(library)fine/(mbunit)seen\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
    });
    ::chmod(locked.c_str(), 0755);
    EXPECT_CHILD_OK(result);
}

}  // namespace
}  // namespace library_test
