// v2_project on project files whose values make or a shell would read as
// code, and on project files that are no project file a program could read
// whole: a pipe, a device, a file over the size a project may have, and a
// large project below it.
//
// Each value row puts one hostile record into a small real project (an
// sc_main and a library source, compiled with g++ -m32 by the installation's
// rules and real make) and runs show, makefile and build: what the tool
// answers, what show prints of the value, what make file line carries it,
// and -- through static_asserts of the sources -- what the compiler got. In
// every row nothing ran (no file MARK anywhere under the test's directory,
// where every command of a value would write it), nothing was written
// outside the project's folder, and the tool's workspace under TMPDIR is
// gone. The variable references the values hold keep expanding.
//
// Each file row runs show with a time limit and reads the tool's peak
// memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "project/ProjectTestSupport.h"

namespace project_test {
namespace {

struct HostileToolRun {
    int status = -1;   // the exit status; -1 when it ended otherwise
    int signal = 0;    // the signal that ended it
    std::string out;   // standard output and error
    long peakKiB = 0;  // its peak resident memory
};

// The limit of a project file, as the script library states it.
const long long kProjectFileLimit = 16LL * 1024 * 1024;
// What opening a project may cost beyond opening a small one: a multiple of
// its size, and some slack. (The sanitized build needs about 15 times the
// file here, the optimized one about 11; before the project model was
// trimmed, 45 and 31.)
const long long kMemoryFactor = 20;
const long long kMemorySlack = 32LL * 1024 * 1024;

class HostileProjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir(root().c_str(), 0755);
        ::mkdir(root("tmp").c_str(), 0755);
        writeText(root("CANARY"), "kept\n");
    }

    std::string root(const std::string& name = "") const {
        return name.empty() ? dir.path("t") : dir.path("t/" + name);
    }

    // The tool with `arguments` in the test's directory (PWD too), its
    // workspace under the test's "tmp", ended by SIGALRM after `seconds`.
    HostileToolRun tool(const std::vector<std::string>& arguments, int seconds = 300) const {
        const std::string log = root("tool.out");
        pid_t child = ::fork();
        if (child == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::chdir(root().c_str()) != 0) ::_exit(120);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::setenv("PWD", root().c_str(), 1);
            ::setenv("TMPDIR", root("tmp").c_str(), 1);
            // A sanitized build keeps what was freed for a while: bounded
            // here, so that the peak is what the program holds.
            const char* asan = std::getenv("ASAN_OPTIONS");
            ::setenv("ASAN_OPTIONS",
                     ((asan != nullptr ? std::string(asan) + ":" : "") + "quarantine_size_mb=16")
                         .c_str(),
                     1);
            ::alarm(unsigned(seconds));
            execProjectTool(arguments);
        }
        HostileToolRun run;
        int status = 0;
        struct rusage usage;
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
        run.peakKiB = usage.ru_maxrss;
        run.out = readText(log);
        ::unlink(log.c_str());
        return run;
    }

    // The small project in "p": main.cc (with `check` appended) calls the
    // helper of the library source `library`; the project file holds
    // `records` after its name, and, unless they give their own, its files
    // and build folder.
    std::string writeProject(const std::string& records, const std::string& check,
                             const std::string& library) const {
        const std::string folder = root("p");
        ::mkdir(folder.c_str(), 0755);
        std::string text = "# telva project file\nProjectName tiny\n" + records;
        if (records.find("\nFiles ") == std::string::npos && records.rfind("Files ", 0) != 0)
            text += "Files {Sources {{$PRJDIR/main.cc} {$PRJDIR/" + library + "}}}\n";
        if (records.find("ProjectWorkingDirectory") == std::string::npos)
            text += "ProjectWorkingDirectory {$PRJDIR/build}\n";
        writeText(folder + "/tiny.v2p", text);
        writeText(folder + "/main.cc",
                  "#define TEXT_OF(x) #x\n#define TEXT(x) TEXT_OF(x)\n"
                  "constexpr bool same(const char* a, const char* b) {\n"
                  "    return *a == *b && (*a == '\\0' || same(a + 1, b + 1));\n}\n"
                  "int helper();\nextern \"C\" int sc_main(int, char**) { return helper(); }\n" +
                      check + "\n");
        writeText(folder + "/" + library, "int helper() { return 0; }\n");
        return folder + "/tiny.v2p";
    }

    // Every file named MARK under the test's directory.
    std::string findMarks() const {
        _jyx_telva_utl::ShellCommand find;
        find << "find" << root().c_str() << "-name"
             << "MARK";
        return output(find);
    }
    // What lies under the test's directory outside the project's folder.
    std::string outsideTheProject() const {
        _jyx_telva_utl::ShellCommand find;
        find << "find" << root().c_str() << "-path" << root("p").c_str() << "-prune"
             << "-o"
             << "-print";
        return output(find);
    }

    testsupport::TempDir dir;
};

const std::string kHostileToolPrefix = "v2_project: ";

struct ValueCase {
    const char* what;
    const char* records;  // after ProjectName; FOLDER stands for the project's folder
    const char* library;  // the library source's name on disk
    const char* check;    // appended to main.cc: what the compiler must have got
    int status;           // of show and makefile (1: all three refuse the project)
    const char* shown;    // a line show prints, or the one line of a refusal
    const char* made;     // a line of the make file (not for a refusal)
    int build;            // the build's status
    const char* program;  // the program the build makes, under FOLDER (status 0)
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.what; }

class HostileValueTest : public HostileProjectTest,
                         public ::testing::WithParamInterface<ValueCase> {};

std::string withFolder(std::string text, const std::string& folder) {
    for (size_t at; (at = text.find("FOLDER")) != std::string::npos;) text.replace(at, 6, folder);
    return text;
}

TEST_P(HostileValueTest, ShowMakefileAndBuild) {
    const ValueCase& c = GetParam();
    const std::string folder = root("p");
    const std::string file =
        writeProject(withFolder(c.records, folder), withFolder(c.check, folder), c.library);
    const std::string before = outsideTheProject();
    const std::string shown = withFolder(c.shown, folder);

    HostileToolRun show = tool({"show", file});
    HostileToolRun makefile = tool({"makefile", file});
    HostileToolRun build = tool({"build", file});
    if (c.status != 0) {
        for (const HostileToolRun* run : {&show, &makefile, &build}) {
            EXPECT_EQ(run->status, c.status) << run->out;
            EXPECT_EQ(run->out, kHostileToolPrefix + shown + "\n");
        }
        EXPECT_FALSE(exists(folder + "/build"));
    } else {
        EXPECT_EQ(show.status, 0) << show.out;
        EXPECT_NE(show.out.find("\n" + shown + "\n"), std::string::npos) << show.out;
        EXPECT_EQ(makefile.status, 0) << makefile.out;
        EXPECT_NE(makefile.out.find("\n" + withFolder(c.made, folder) + "\n"), std::string::npos)
            << makefile.out;
        EXPECT_EQ(build.status, c.build) << build.out;
        EXPECT_EQ(exists(withFolder(c.program, folder)), c.build == 0) << build.out;
    }
    EXPECT_EQ(findMarks(), "") << "nothing ran";
    EXPECT_EQ(outsideTheProject(), before) << "nothing was written outside the project";
    EXPECT_EQ(readText(root("CANARY")), "kept\n");
}

// clang-format off
const ValueCase kValueCases[] = {
    {"path variable running make's shell",
     "PathVariables {EVIL {/x$(shell touch MARK)}}\n", "lib.cc", "",
     0, "path variable EVIL = /x$(shell touch MARK)",
     "EVIL = /x$$(shell touch MARK)", 0, "FOLDER/build/main"},
    {"path variable with shell syntax, exported to the build's programs",
     "PathVariables {EVIL {/x`touch MARK`;touch MARK $(touch MARK) 'q\"}}\n", "lib.cc", "",
     0, "path variable EVIL = /x`touch MARK`;touch MARK $(touch MARK) 'q\"",
     "EVIL = /x`touch MARK`;touch MARK $$(touch MARK) 'q\"", 0, "FOLDER/build/main"},
    {"path variables referring to others and to the project's folder",
     "PathVariables {TOP {$PRJDIR} SRC {$(TOP)/s} BUILD {${TOP}/out}}\n"
     "Files {Sources {{$PRJDIR/main.cc} {$(TOP)/lib.cc}}}\n"
     "ProjectWorkingDirectory {$(BUILD)}\n", "lib.cc", "",
     0, "path variable SRC = FOLDER/s",
     "SRC = $(TOP)/s", 0, "FOLDER/out/main"},
    {"definition running make's shell, as the report gives it",
     "PreProcessorDefinitions {MEMORY_SIZE {256$(shell touch MARK)}}\n", "lib.cc",
     "static_assert(same(TEXT(MEMORY_SIZE), \"256$(shell touch MARK)\"), \"as written\");",
     0, "name in make files tiny", "\t\"MEMORY_SIZE=256$$(shell touch MARK)\"", 0,
     "FOLDER/build/main"},
    {"definitions with quotes, blanks, backquotes and semicolons",
     "PreProcessorDefinitions {MSG {\"a  b;c\" 'x'} TICK {`touch MARK`} SEMI {1;touch MARK} BARE {}}\n",
     "lib.cc",
     "static_assert(same(TEXT(MSG), \"\\\"a  b;c\\\" 'x'\"), \"quotes\");\n"
     "static_assert(same(TEXT(TICK), \"`touch MARK`\"), \"backquotes\");\n"
     "static_assert(same(TEXT(SEMI), \"1;touch MARK\"), \"semicolon\");\n"
     "static_assert(BARE == 1, \"a bare name\");",
     0, "name in make files tiny", "\t\"BARE\"", 0, "FOLDER/build/main"},
    {"definition referring to a path variable",
     "PathVariables {DATA {$PRJDIR/data}}\nPreProcessorDefinitions {DIR {$(DATA)} COST {$$5}}\n",
     "lib.cc",
     "static_assert(same(TEXT(DIR), \"FOLDER/data\"), \"expanded\");\n"
     "static_assert(same(TEXT(COST), \"$5\"), \"a dollar\");",
     0, "path variable DATA = FOLDER/data", "\t\"DIR=$(DATA)\" \\", 0, "FOLDER/build/main"},
    {"include folder running make's shell",
     "IncludePaths {{$PRJDIR/in$(shell touch MARK)c}}\n", "lib.cc", "",
     0, "name in make files tiny", "\t\"$(PRJDIR)/in$$(shell touch MARK)c\"", 0,
     "FOLDER/build/main"},
    {"working directory running make's shell",
     "ProjectWorkingDirectory {$PRJDIR/b$(shell touch MARK)}\n", "lib.cc", "",
     0, "working directory FOLDER/b$(shell touch MARK)",
     "V2_PROJECT_BUILD_DIRECTORY = $(PRJDIR)/b$$(shell touch MARK)", 0,
     "FOLDER/b$(shell touch MARK)/main"},
    {"source named like a call of make's shell",
     "Files {Sources {{$PRJDIR/main.cc} {$PRJDIR/$(shell touch MARK).cc}}}\n",
     "$(shell touch MARK).cc", "",
     0, "  $PRJDIR/$(shell touch MARK).cc -> FOLDER/$(shell touch MARK).cc",
     "\t\"$(PRJDIR)/$$(shell touch MARK).cc\"", 0, "FOLDER/build/main"},
    // (No such packages: pkg-config finds none, not even SystemC, whose
    // library gives the program its main, so the link fails.)
    {"link packages that are shell text",
     "LinkPackages {{x;touch MARK} {$(shell touch MARK)} {`touch MARK`}}\n", "lib.cc", "",
     0, "name in make files tiny", "\t$$(shell touch MARK) \\", 1, "FOLDER/build/main"},
    {"path variable named SHELL",
     "PathVariables {SHELL {/bin/sh}}\n", "lib.cc", "",
     1, "The name SHELL cannot be used for a path variable: make or a program it starts reads it",
     "", 1, ""},
    {"path variable named LD_PRELOAD",
     "PathVariables {LD_PRELOAD {/x/evil.so}}\n", "lib.cc", "",
     1, "The name LD_PRELOAD cannot be used for a path variable: make or a program it starts "
        "reads it", "", 1, ""},
    {"path variable named MAKEFLAGS",
     "PathVariables {MAKEFLAGS {--eval=$(shell touch MARK)}}\n", "lib.cc", "",
     1, "The name MAKEFLAGS cannot be used for a path variable: make or a program it starts "
        "reads it", "", 1, ""},
    {"path variable naming the installation",
     "PathVariables {V2_HOME {/x}}\n", "lib.cc", "",
     1, "The name V2_HOME cannot be used for a path variable: make or a program it starts "
        "reads it", "", 1, ""},
};
// clang-format on

std::string valueRowName(const ::testing::TestParamInfo<ValueCase>& info) {
    return "Row" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileValueTest, ::testing::ValuesIn(kValueCases), valueRowName);

// Project files no program could read whole: refused with one line before
// anything else is read, in moments and without memory to speak of, as are
// a project of too many designs and a long value a variable refuses (named
// by its beginning); a large project below the limit opens within a small
// multiple of its size.
TEST_F(HostileProjectTest, FilesThatAreNoProjectFile) {
    const std::string fifo = root("fifo.v2p");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string zero = root("zero.v2p");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    // Over the limit by one byte, a sparse file costs no disk.
    const std::string huge = root("huge.v2p");
    writeText(huge, "# telva project file\n");
    ASSERT_EQ(::truncate(huge.c_str(), kProjectFileLimit + 1), 0);
    // A project of about 10 MB: 200,000 files in its Sources.
    const std::string large = root("large.v2p");
    std::string text = "# telva project file\nProjectName large\nFiles {Sources {";
    for (int i = 0; i < 200000; ++i)
        text += "src/a_rather_long_directory_name/file" + std::to_string(i) + ".cpp ";
    text += "}}\n";
    writeText(large, text);
    const long long largeSize = (long long)text.size();
    ASSERT_GT(largeSize, 9LL * 1024 * 1024);

    // One design more than a project may have (each gets a document).
    const std::string designs = root("designs.v2p");
    text = "# telva project file\nProjectName designs\nDesigns {";
    for (int i = 0; i < 1001; ++i) text += "d" + std::to_string(i) + ".cpp ";
    writeText(designs, text + "}\n");
    // A long value a variable refuses: named by its beginning.
    const std::string refused = root("refused.v2p");
    writeText(refused,
              "# telva project file\nAlwaysCompileInCPPMode " + std::string(100000, 'y') + "\n");

    writeText(root("small.v2p"), "# telva project file\nProjectName small\n");
    const HostileToolRun idle = tool({"show", root("small.v2p")});
    ASSERT_EQ(idle.status, 0) << idle.out;
    const std::string cannot = "Cannot read project file ";
    // clang-format off
    const struct {
        std::string file;
        int status;
        std::string out;  // the whole output, or for a project its first line
        long long size;   // the bytes the run may hold beyond an idle run's
    } cases[] = {
        {fifo,  1, kHostileToolPrefix + cannot + fifo + ": not a regular file (a fifo)\n",            0},
        {zero,  1, kHostileToolPrefix + cannot + zero + ": not a regular file (a characterSpecial)\n", 0},
        {huge,  1, kHostileToolPrefix + cannot + huge + ": larger than 16777216 bytes (its size is 16777217 bytes)\n", 0},
        {designs, 1, kHostileToolPrefix + cannot + designs + ": line 3: Designs: 1001 designs, more than 1000\n", 0},
        {refused, 1, kHostileToolPrefix + cannot + refused + ": line 2: AlwaysCompileInCPPMode: the value \"" +
                     std::string(200, 'y') + "...\" is refused\n",                      0},
        {large, 0, "project large\n",                                                    largeSize},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        HostileToolRun run = tool({"show", c.file}, 120);
        EXPECT_EQ(run.signal, 0) << "ended by a signal (SIGALRM: it hung)";
        EXPECT_EQ(run.status, c.status);
        if (c.status != 0)
            EXPECT_EQ(run.out, c.out);
        else
            EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        EXPECT_LE(run.peakKiB - idle.peakKiB, (kMemoryFactor * c.size + kMemorySlack) / 1024)
            << "peak " << run.peakKiB << " KiB, idle " << idle.peakKiB << " KiB";
    }
    EXPECT_EQ(outsideTheProject().find(root("tmp") + "/v2_project-"), std::string::npos);
}

}  // namespace
}  // namespace project_test
