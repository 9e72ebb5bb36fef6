// Packages made for real: written by the packer, linked by the
// installation's package linker with this build's client library, and run
// into throw-away roots -- the i386 package under qemu-i386, the x86-64 one
// natively. A tree of files, links, empty and read-only directories and
// hostile names comes out equal (contents, modes, link texts, times), and the
// program the package runs sees the environment, working directory and
// command line it was given. Hostile images (names out of the root or with
// "..", a file below a link the package made, members that are no single
// name, truncated or overlong data, an unknown type, pointers out of the
// package or round in a circle, a package file cut short) are refused with a
// message, and nothing is written outside the root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "createvp/PackageTestSupport.h"
#include "createvp/minitar/MinitarCommands.h"

namespace createvp_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::AssemblyOutputStream;
using _jyx_telva_utl::minitar::tcl::MinitarCommands;

// The names no shell, quoting rule or text format may spoil.
const char* const kHostileNames[] = {"a b",      "it's \"q\"", "$HOME", "`tick`",     "new\nline",
                                     "back\\sl", "..two dots", "-dash", "semi;colon", "*star"};

class PackageRoundTripTest : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        MinitarCommands::init();
        makeTree();
    }

    std::string eval(const std::string& script) {
        int code = Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        std::string text = Tcl_GetStringResult(interp);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return code == TCL_OK ? text : "error: " + text;
    }
    // A Tcl word of any text.
    static std::string word(const std::string& text) {
        TclObject list;
        list.makeEmptyList();
        list << text.c_str();
        return list.getString();
    }

    void makeTree() {
        tree = dir.path("tree");
        ::mkdir(tree.c_str(), 0755);
        std::mt19937 random(11);
        std::string big(300000, '\0');
        for (char& c : big) c = char(random() % 7 == 0 ? random() : 'x');
        writeText(tree + "/big.bin", big);
        writeText(tree + "/empty", "");
        writeText(tree + "/run.sh", "#!/bin/sh\necho run\n");
        ::chmod((tree + "/run.sh").c_str(), 0750);
        writeText(tree + "/private", "p");
        ::chmod((tree + "/private").c_str(), 0400);
        for (const char* name : kHostileNames)
            writeText(tree + "/" + name, std::string("content of ") + name);
        ::symlink("big.bin", (tree + "/link-relative").c_str());
        ::symlink("/etc/hostname", (tree + "/link-absolute").c_str());
        ::symlink("nowhere/at all", (tree + "/link-dangling").c_str());
        ::mkdir((tree + "/empty-dir").c_str(), 0700);
        ::mkdir((tree + "/sub").c_str(), 0755);
        ::mkdir((tree + "/sub/deeper").c_str(), 0755);
        writeText(tree + "/sub/deeper/file", "deep");
        ::mkdir((tree + "/read-only").c_str(), 0755);
        writeText(tree + "/read-only/inside", "inside");
        ::chmod((tree + "/read-only").c_str(), 0555);
        // Times the package must keep.
        struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, (tree + "/big.bin").c_str(), times, 0);
        ::utimensat(AT_FDCWD, (tree + "/link-relative").c_str(), times, AT_SYMLINK_NOFOLLOW);

        // The program the package runs: it writes what it got next to the root.
        probe = dir.path("probe.sh");
        writeText(
            probe,
            "#!/bin/sh\n"
            "out=$VPROOT.seen\n"
            "mkdir -p \"$out\"\n"
            "pwd > \"$out/cwd\"\n"
            "echo $# > \"$out/count\"\n"
            "i=0\n"
            "for a in \"$@\"; do printf '%s' \"$a\" > \"$out/arg$i\"; i=$((i+1)); done\n"
            "for v in HOSTILE EXPANDED DEFAULTED PRESET UNSETME; do\n"
            "  eval \"set=\\${$v+set}\"\n"
            "  if [ \"$set\" = set ]; then eval \"printf '%s' \\\"\\$$v\\\"\" > \"$out/$v\"; fi\n"
            "done\n");
        ::chmod(probe.c_str(), 0755);
    }

    // A packer object with the tree, an empty directory, the environment
    // and the command line of the round trip; its name.
    std::string packer(const char* target) {
        const std::string o = eval("::utl::minitar::new");
        eval(o + " set_generate_target " + target);
        EXPECT_EQ(eval(o + " files {$VPROOT/tree} " + word(tree)), "");
        EXPECT_EQ(eval(o + " files {$VPROOT/made/empty} {}"), "");
        EXPECT_EQ(eval(o + " files {$VPROOT/probe.sh} " + word(probe)), "");
        EXPECT_EQ(eval(o + " env HOSTILE " + word(hostileValue)), "");
        EXPECT_EQ(eval(o + " env EXPANDED {${VPROOT}/tree:$VPROOT}"), "");
        EXPECT_EQ(eval(o + " env =DEFAULTED kept"), "");
        EXPECT_EQ(eval(o + " env =PRESET packaged"), "");
        EXPECT_EQ(eval(o + " env UNSETME {}"), "");
        EXPECT_EQ(eval(o + " run {$VPROOT/probe.sh}"), "");
        EXPECT_EQ(eval(o + " cd {$VPROOT/made}"), "");
        std::string line = o + " cmdline";
        for (const std::string& argument : arguments) line += " " + word(argument);
        EXPECT_EQ(eval(line), "");
        return o;
    }

    // What the packaged program saw, read back.
    void expectRunSeen(const std::string& root) {
        const std::string seen = root + ".seen";
        EXPECT_EQ(readText(seen + "/cwd"), root + "/made\n");
        ASSERT_EQ(readText(seen + "/count"), std::to_string(arguments.size()) + "\n");
        const std::vector<std::string> expected = {"a b",
                                                   "it's \"q\"",
                                                   "$ alone",
                                                   "a$",
                                                   "back\\slash",
                                                   "",
                                                   "new\nline",
                                                   root + "/x",
                                                   "$UNSET_FOR_SURE/y",
                                                   "${UNSET_FOR_SURE}"};
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(readText(seen + "/arg" + std::to_string(i)), expected[i]) << i;
        EXPECT_EQ(readText(seen + "/HOSTILE"), hostileValue);
        EXPECT_EQ(readText(seen + "/EXPANDED"), root + "/tree:" + root);
        EXPECT_EQ(readText(seen + "/DEFAULTED"), "kept");
        EXPECT_EQ(readText(seen + "/PRESET"), "mine");
        EXPECT_FALSE(exists(seen + "/UNSETME"));
    }

    std::string tree, probe;
    const std::string hostileValue = "a  b 'q' \"d\" `t` $ 5 $(x) back\\slash\nsecond line";
    const std::vector<std::string> arguments = {
        "a b",       "it's \"q\"",        "$ alone",          "a$", "back\\slash", "", "new\nline",
        "$VPROOT/x", "$UNSET_FOR_SURE/y", "${UNSET_FOR_SURE}"};
};

TEST_F(PackageRoundTripTest, ATreeComesOutEqualAndTheProgramRunsAsDescribed) {
    struct Case {
        const char* target;
        bool i386;
    };
    for (const Case& c : {Case{"x86", true}, Case{"x86_64", false}}) {
        SCOPED_TRACE(c.target);
        const std::string o = packer(c.target);
        const std::string package = dir.path(std::string("package-") + c.target + ".exe");
        ASSERT_EQ(eval(o + " generate " + word(package)), "");
        // ELF class and machine: i386, or x86-64.
        const std::string head = readText(package).substr(0, 20);
        ASSERT_EQ(head.size(), 20u);
        EXPECT_EQ(head[4], c.i386 ? 1 : 2);
        EXPECT_EQ(head[18], c.i386 ? 3 : 62);

        const std::string root = dir.path(std::string("root-") + c.target);
        Outcome run = runPackage(package, root, c.i386,
                                 "-u DEFAULTED -u UNSET_FOR_SURE PRESET=mine UNSETME=set");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(listTree(root + "/tree"), listTree(tree));
        const std::vector<std::string> made = listTree(root + "/made");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].substr(made[0].size() - 4), " dir") << made[0];
        for (const char* runner :
             {"/run.exe", "/vp_analysis.exe", "/prepare_analysis_database.exe"}) {
            struct stat st;
            ASSERT_EQ(::stat((root + runner).c_str(), &st), 0) << runner;
            EXPECT_EQ(st.st_mode & 0777, 0755u) << runner;
        }
        expectRunSeen(root);

        // Run again: installed already, the files are left as they are,
        // the program runs.
        writeText(root + "/tree/empty", "changed since");
        testsupport::removeTree(root + ".seen");
        run = runPackage(package, root, c.i386, "-u DEFAULTED -u UNSET_FOR_SURE PRESET=mine");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readText(root + "/tree/empty"), "changed since");
        EXPECT_EQ(readText(root + ".seen/DEFAULTED"), "kept");
    }
}

// A small package of one file and one link, its source text changed by
// `damage`, linked for x86-64 and run into a fresh root; the outcome.
class HostileImageTest : public PackageRoundTripTest {
  protected:
    Outcome runDamaged(const std::string& o, const std::function<void(std::string&)>& damage) {
        Minitar* object = MinitarCommands::doOnObject(String(o.c_str()), MinitarCommands::FIND);
        Minitar copy(*object);
        std::string source = sourceOf(copy);
        damage(source);
        const std::string package = dir.path("hostile.exe");
        Outcome linked = link(source, "-m64", package, dir.path(""));
        EXPECT_EQ(linked.status, 0) << linked.output;
        testsupport::removeTree(dir.path("root"));
        return runPackage(package, dir.path("root"), false);
    }
    // An object with the data file and a run that would show itself.
    std::string small() {
        writeText(dir.path("payload"), std::string(50000, 'p') + "tail");
        const std::string o = eval("::utl::minitar::new");
        eval(o + " set_generate_target x86_64");
        eval(o + " files {$VPROOT/payload} " + word(dir.path("payload")));
        eval(o + " run /bin/echo");
        eval(o + " cmdline ran");
        return o;
    }
    // The values of the root list's first element (its line).
    static std::string rootListLine(const std::string& source) {
        std::smatch match;
        std::regex rootList("# generateRootEntryList (s[0-9]+)\n");
        if (!std::regex_search(source, match, rootList)) return "";
        const size_t at = source.find("." + match[1].str() + " : .quad ");
        return source.substr(at, source.find('\n', at) - at);
    }
};

TEST_F(HostileImageTest, NamesOutOfTheRootOrBelowAPackagedLinkAreRefused) {
    ::mkdir(dir.path("outside").c_str(), 0755);
    ::symlink(dir.path("outside").c_str(), dir.path("to-outside").c_str());
    struct Case {
        const char* what;
        std::string name;   // install name of the payload
        std::string extra;  // packer call made before
        std::string message;
    };
    const std::vector<Case> cases = {
        {"dots", "$VPROOT/../outside/escaped", "", "holds \"..\""},
        {"dots inside", "$VPROOT/a/../../outside/escaped", "", "holds \"..\""},
        {"absolute", dir.path("outside/escaped"), "", "is not under the install root"},
        {"a variable leading out", "$HOME/escaped", "", "is not under the install root"},
        {"below a packaged link", "$VPROOT/l/escaped",
         " link {$VPROOT/l} " + word(dir.path("to-outside")),
         "lies below a link or a file, not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(dir.path("payload"), "payload");
        const std::string o = eval("::utl::minitar::new");
        eval(o + " set_generate_target x86_64");
        if (!c.extra.empty()) {
            EXPECT_EQ(eval(o + c.extra), "");
        }
        EXPECT_EQ(eval(o + " files " + word(c.name) + " " + word(dir.path("payload"))), "");
        eval(o + " run /bin/echo");
        const std::string package = dir.path("hostile.exe");
        ASSERT_EQ(eval(o + " generate " + word(package)), "");
        testsupport::removeTree(dir.path("root"));
        Outcome run = runPackage(package, dir.path("root"), false, "HOME=" + dir.path("home"));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(listTree(dir.path("outside")), std::vector<std::string>{});
        EXPECT_FALSE(exists(dir.path("home")));
        EXPECT_FALSE(exists(dir.path("root/.v2.vp.installed")));
    }
}

TEST_F(HostileImageTest, DamagedEntriesAreRefusedWithTheirNames) {
    ::mkdir(dir.path("d").c_str(), 0755);
    writeText(dir.path("d/AA"), "member");
    const std::string o = small();
    eval(o + " files {$VPROOT/d} " + word(dir.path("d")));
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a member named with \"..\"",
         [](std::string& s) {
             const size_t at = s.find("= AA\n");
             const size_t bytes = s.find(".byte 65,65,0", at);
             s.replace(bytes, 13, ".byte 46,46,47,65,65,0");
         },
         "the member \"../AA\" of /"},
        {"a member with a slash",
         [](std::string& s) {
             const size_t at = s.find("= AA\n");
             const size_t bytes = s.find(".byte 65,65,0", at);
             s.replace(bytes, 13, ".byte 65,47,65,0");
         },
         "the member \"A/A\" of /"},
        {"truncated data",
         [](std::string& s) {
             std::string line = rootListLine(s);
             std::vector<std::string> values = linesOf(
                 std::regex_replace(line.substr(line.find(".quad ") + 6), std::regex(","), "\n"));
             values[3] = std::to_string(std::stoll(values[3]) / 2);
             std::string changed = line.substr(0, line.find(".quad ") + 6);
             for (size_t i = 0; i < values.size(); ++i) changed += (i ? "," : "") + values[i];
             s.replace(s.find(line), line.size(), changed);
         },
         "payload: its data is truncated"},
        {"data shorter than its size",
         [](std::string& s) {
             std::string line = rootListLine(s);
             std::vector<std::string> values = linesOf(
                 std::regex_replace(line.substr(line.find(".quad ") + 6), std::regex(","), "\n"));
             values[2] = std::to_string(std::stoll(values[2]) + 1);
             std::string changed = line.substr(0, line.find(".quad ") + 6);
             for (size_t i = 0; i < values.size(); ++i) changed += (i ? "," : "") + values[i];
             s.replace(s.find(line), line.size(), changed);
         },
         "payload: its data holds 50004 bytes, not 50005"},
        {"an unknown type",
         [](std::string& s) {
             std::string line = rootListLine(s);
             std::vector<std::string> values = linesOf(
                 std::regex_replace(line.substr(line.find(".quad ") + 6), std::regex(","), "\n"));
             values[5] = std::to_string(S_IFIFO | 0644);
             std::string changed = line.substr(0, line.find(".quad ") + 6);
             for (size_t i = 0; i < values.size(); ++i) changed += (i ? "," : "") + values[i];
             s.replace(s.find(line), line.size(), changed);
         },
         "payload is neither file, link nor directory"},
        // A pointer's high byte flipped: it leads far out of the package.
        {"a name pointer far out of the package",
         [](std::string& s) {
             std::string line = rootListLine(s);
             const size_t at = line.find(".quad ") + 6;
             const size_t end = line.find(',', at);
             std::string changed = line;
             changed.insert(end, "+0x4000000000000000");
             s.replace(s.find(line), line.size(), changed);
         },
         "an entry of the roots has no name inside the package"},
        // The directory's data is the root list itself: a walk that
        // followed it would never end.
        {"a directory holding the list it is in",
         [](std::string& s) {
             std::smatch match;
             std::regex rootList("# generateRootEntryList (s[0-9]+)\n");
             ASSERT_TRUE(std::regex_search(s, match, rootList));
             std::string line = rootListLine(s);
             std::vector<std::string> values = linesOf(
                 std::regex_replace(line.substr(line.find(".quad ") + 6), std::regex(","), "\n"));
             ASSERT_GT(values.size(), 7u);
             values[7] = "." + match[1].str();
             std::string changed = line.substr(0, line.find(".quad ") + 6);
             for (size_t i = 0; i < values.size(); ++i) changed += (i ? "," : "") + values[i];
             s.replace(s.find(line), line.size(), changed);
         },
         "/d: its data is out of place (not after its name and before its list)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome run = runDamaged(o, c.damage);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ran"), std::string::npos) << run.output;
        EXPECT_FALSE(exists(dir.path("root/.v2.vp.installed")));
        // Nothing beside the root: no "AA" above it, no stray file.
        EXPECT_FALSE(exists(dir.path("AA")));
    }
    // Undamaged, the same package installs and runs.
    Outcome run = runDamaged(o, [](std::string&) {});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ran\n");
    EXPECT_EQ(readText(dir.path("root/d/AA")), "member");
}

// A package cut short (its file loses package data) is refused before
// anything is installed or run, on both machines; undamaged it installs.
TEST_F(HostileImageTest, APackageCutShortIsRefused) {
    // Incompressible data: most of the package section is its data.
    std::mt19937 random(5);
    std::string payload(200000, '\0');
    for (char& c : payload) c = char(random());
    writeText(dir.path("payload"), payload);
    for (const char* target : {"x86_64", "x86"}) {
        SCOPED_TRACE(target);
        const bool i386 = std::string(target) == "x86";
        const std::string o = eval("::utl::minitar::new");
        eval(o + " set_generate_target " + target);
        eval(o + " files {$VPROOT/payload} " + word(dir.path("payload")));
        eval(o + " run /bin/echo");
        eval(o + " cmdline ran");
        const std::string package = dir.path(std::string("cut-") + target + ".exe");
        ASSERT_EQ(eval(o + " generate " + word(package)), "");
        // The section's place in the file (readelf: [N] NAME TYPE ADDRESS OFFSET SIZE).
        Outcome sections = runShell("readelf -SW " + shellWord(package));
        std::smatch match;
        ASSERT_TRUE(std::regex_search(sections.output, match,
                                      std::regex("minitar_package +PROGBITS +[0-9a-f]+ "
                                                 "([0-9a-f]+) ([0-9a-f]+)")))
            << sections.output;
        const size_t offset = std::stoul(match[1].str(), nullptr, 16);
        const size_t size = std::stoul(match[2].str(), nullptr, 16);
        const std::string whole = readText(package);
        for (size_t cut : {offset + size / 2, offset + size - 1}) {
            SCOPED_TRACE(cut);
            writeText(package, whole.substr(0, cut));
            ::chmod(package.c_str(), 0755);
            testsupport::removeTree(dir.path("root"));
            Outcome run = runPackage(package, dir.path("root"), i386);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("damaged package: the program file holds " +
                                      std::to_string(cut) + " bytes, not the "),
                      std::string::npos)
                << run.output;
            EXPECT_EQ(run.output.find("ran"), std::string::npos) << run.output;
            EXPECT_FALSE(exists(dir.path("root/payload")));
        }
        writeText(package, whole);
        ::chmod(package.c_str(), 0755);
        testsupport::removeTree(dir.path("root"));
        Outcome run = runPackage(package, dir.path("root"), i386);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readText(dir.path("root/payload")), payload);
    }
}

}  // namespace
}  // namespace createvp_test
