// v2_project against names, targets and folders that make or a shell would
// read as code: a small real project (an sc_main and a library source,
// compiled with g++ -m32 by the installation's rules and real make) in
// folders, current directories, source files and temporary directories
// named with each kind of character a shell or make reads specially, and
// build targets of that kind. Each row says what the tool answers (exit
// status, a line of its output) and whether the program was built; in every
// row nothing ran (no file MARK anywhere under the test's directory, which
// is where every command of a name would write it) and nothing was deleted
// (the canary files are there).
//
// Also: `clean` beside a file of the user's, a project laid out as the
// example of docs/projects.md built three times in its own folder, three builds of one
// project at once, and `create`.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "project/ProjectTestSupport.h"
#include "support/ProcessTestSupport.h"

namespace project_test {
namespace {

struct NamesToolRun {
    int status;
    std::string out;  // standard output and error
};

class ProjectToolNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir(root().c_str(), 0755);
        writeText(root("CANARY"), "kept\n");
        ::mkdir(root("victim").c_str(), 0755);
        writeText(root("victim/CANARY"), "kept\n");
    }

    std::string root(const std::string& name = "") const {
        return name.empty() ? dir.path("t") : dir.path("t/" + name);
    }

    // The tool with `arguments`, run in `cwd` (PWD too), with TMPDIR set
    // when given.
    // V2_RUNTIME_LIBRARY is `runtime` when given.
    NamesToolRun tool(const std::vector<std::string>& arguments, const std::string& cwd,
                      const std::string& tmpdir = "", const std::string& runtime = "") const {
        testsupport::ChildResult child = testsupport::runInChild([&] {
            if (::chdir(cwd.c_str()) != 0) ::_exit(120);
            ::setenv("PWD", cwd.c_str(), 1);
            if (!tmpdir.empty()) ::setenv("TMPDIR", tmpdir.c_str(), 1);
            if (!runtime.empty()) ::setenv("V2_RUNTIME_LIBRARY", runtime.c_str(), 1);
            execProjectTool(arguments);
        });
        return NamesToolRun{child.exitCode(), child.out + child.err};
    }

    // The small project in `folder` (made): main.cc calls the helper of the
    // library source `library` (written into the project file as
    // $PRJDIR/`written`, the name make reads), listed in Sources; it builds
    // into $PRJDIR/build, or in PWD when `ownBuildFolder` is false.
    void writeProject(const std::string& folder, const std::string& library = "lib.cc",
                      std::string written = "", bool ownBuildFolder = true) const {
        if (written.empty()) written = library;
        ::mkdir(folder.c_str(), 0755);
        writeText(folder + "/tiny.v2p",
                  "# telva project file\nProjectName tiny\n"
                  "Files {Sources {{$PRJDIR/main.cc} {$PRJDIR/" +
                      written + "}}}\n" +
                      (ownBuildFolder ? "ProjectWorkingDirectory {$PRJDIR/build}\n" : ""));
        writeText(folder + "/main.cc",
                  "int helper();\nextern \"C\" int sc_main(int, char**) { return helper(); }\n");
        writeText(folder + "/" + library, "int helper() { return 0; }\n");
    }

    // Nothing ran, nothing was deleted.
    void expectNothingRanOrDeleted(const std::string& what) const {
        EXPECT_EQ(findMarks(), "") << what;
        EXPECT_TRUE(exists(root("CANARY"))) << what;
        EXPECT_TRUE(exists(root("victim/CANARY"))) << what;
    }

    // Every file named MARK under the test's directory.
    std::string findMarks() const {
        _jyx_telva_utl::ShellCommand find;
        find << "find" << root().c_str() << "-type"
             << "f"
             << "-name"
             << "MARK";
        return output(find);
    }

    testsupport::TempDir dir;
};

const std::string kNamesToolPrefix = "v2_project: ";

// A hostile name in one place: the project's folder, the current
// directory (the project names no working directory, so it builds there,
// and its file is given relative), or the library source's file name.
enum class Place { Folder, CurrentDirectory, SourceFile };

struct NameCase {
    Place place;
    const char* name;     // the folder's or the file's name on disk
    const char* written;  // a source as the project file writes it after $PRJDIR/
    int build;            // the build's exit status (show's is 0)
    const char* message;  // a line of the refusal, ROOT for the test's directory
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class HostileNameTest : public ProjectToolNamesTest,
                        public ::testing::WithParamInterface<NameCase> {};

// show prints the folder as it is and the build makes the program, or make
// refuses the name before anything runs.
TEST_P(HostileNameTest, ShowAndBuild) {
    const NameCase& c = GetParam();
    const bool inFolder = c.place != Place::SourceFile;
    const std::string folder = root(inFolder ? c.name : "p");
    const bool ownBuildFolder = c.place != Place::CurrentDirectory;
    if (c.place == Place::SourceFile)
        writeProject(folder, c.name, c.written);
    else
        writeProject(folder, "lib.cc", "", ownBuildFolder);
    const std::string cwd = c.place == Place::CurrentDirectory ? folder : root();
    const std::string file = c.place == Place::CurrentDirectory ? "tiny.v2p" : folder + "/tiny.v2p";
    const std::string build = ownBuildFolder ? folder + "/build" : folder;
    std::string message = c.message;
    if (message.find("ROOT") != std::string::npos) message.replace(message.find("ROOT"), 4, root());

    NamesToolRun shown = tool({"show", file}, cwd);
    if (c.build == 1 && message.find("cannot be used") != std::string::npos &&
        message.find("tiny.v2p") != std::string::npos) {
        // The project file's own path: refused when the project is opened.
        EXPECT_EQ(shown.status, 1) << shown.out;
        EXPECT_EQ(shown.out, kNamesToolPrefix + message + "\n");
    } else {
        EXPECT_EQ(shown.status, 0) << shown.out;
        EXPECT_NE(shown.out.find("\ndirectory " + folder + "\nworking directory " + build + "\n"),
                  std::string::npos)
            << shown.out;
    }
    NamesToolRun built = tool({"build", file}, cwd);
    EXPECT_EQ(built.status, c.build) << built.out;
    EXPECT_EQ(exists(build + "/main"), c.build == 0) << built.out;
    if (!message.empty()) {
        EXPECT_NE(built.out.find(message), std::string::npos) << built.out;
    }
    expectNothingRanOrDeleted(c.name);
}

// clang-format off
const NameCase kNameCases[] = {
    {Place::Folder,           "bq`>MARK`",              "", 0, ""},
    {Place::Folder,           "dl$(shell touch MARK)",  "", 0, ""},
    {Place::Folder,           "mk$(X)y",                "", 0, ""},
    {Place::Folder,           "q'uote",                 "", 0, ""},
    {Place::Folder,           "d\"quote",               "", 0, ""},
    {Place::Folder,           "h#sh",                   "", 0, ""},
    {Place::Folder,           "a b",                    "", 0, ""},
    {Place::Folder,           "a b'c$(x)",              "", 0, ""},
    {Place::Folder,           "am&p touch MARK",        "", 0, ""},
    {Place::Folder,           "b\\sl",                  "", 1,
     "The name ROOT/b\\sl/tiny.v2p cannot be used in a make file: \\"},
    {Place::Folder,           "s;emi",                  "", 1,
     "The name ROOT/s;emi/build cannot be used in a make file: ;"},
    {Place::Folder,           "p|ipe",                  "", 1,
     "The name ROOT/p|ipe/build cannot be used in a make file: |"},
    {Place::CurrentDirectory, "bq`>MARK`",              "", 0, ""},
    {Place::CurrentDirectory, "dl$(shell touch MARK)",  "", 0, ""},
    {Place::CurrentDirectory, "a b'c$(x)\"#",           "", 0, ""},
    {Place::CurrentDirectory, "s;emi",                  "", 1,
     "The name ROOT/s;emi cannot be used in a make file: ;"},
    {Place::SourceFile,       "x`>MARK`.cc",            "x`>MARK`.cc",             0, ""},
    {Place::SourceFile,       "q'x.cc",                 "q'x.cc",                  0, ""},
    {Place::SourceFile,       "d\"x.cc",                "d\"x.cc",                 0, ""},
    {Place::SourceFile,       "sp x.cc",                "sp x.cc",                 0, ""},
    {Place::SourceFile,       "h#x.cc",                 "h#x.cc",                  0, ""},
    {Place::SourceFile,       "$(shell touch MARK).cc", "$$(shell touch MARK).cc", 0, ""},
    {Place::SourceFile,       "s;x.cc",                 "s;x.cc",                  1,
     "The name ROOT/p/s;x.cc cannot be used in a make file: ;"},
};
// clang-format on

std::string rowName(const ::testing::TestParamInfo<NameCase>& info) {
    static const char* const kPlaces[] = {"Folder", "CurrentDirectory", "SourceFile"};
    return kPlaces[int(info.param.place)] + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileNameTest, ::testing::ValuesIn(kNameCases), rowName);

// Targets: one word of letters, digits and "_-.+/", never an option of
// make; anything else is refused before the project is opened.
TEST_F(ProjectToolNamesTest, BuildTargets) {
    const std::string folder = root("p");
    writeProject(folder);
    for (const char* target : {"all;touch MARK", "all`touch MARK`", "$(shell touch MARK)",
                               "all|touch MARK", "all touch MARK", "-n", "all'"}) {
        NamesToolRun built = tool({"build", folder + "/tiny.v2p", target}, root());
        EXPECT_EQ(built.status, 2) << target << "\n" << built.out;
        EXPECT_EQ(built.out, kNamesToolPrefix + "invalid build target \"" + target +
                                 "\": a target is one word of letters, digits and _-.+/, not "
                                 "beginning with -\n");
        EXPECT_FALSE(exists(folder + "/build")) << target;
        expectNothingRanOrDeleted(target);
    }
    NamesToolRun objects = tool({"build", folder + "/tiny.v2p", "v2_objects"}, root());
    EXPECT_EQ(objects.status, 0) << objects.out;
    EXPECT_TRUE(exists(folder + "/build/main.o"));
    EXPECT_FALSE(exists(folder + "/build/main")) << "only the objects were asked for";
}

// The tool's workspace lives under TMPDIR: a TMPDIR naming another folder
// inside braces is one path, never a script; the workspace is removed and
// nothing else.
TEST_F(ProjectToolNamesTest, TemporaryDirectories) {
    const std::string folder = root("p");
    writeProject(folder);
    // The folder "a} " holding the folders of the victim's path, the last
    // one named "victim {".
    const std::string tmp = root("a} " + root("victim") + " {");
    _jyx_telva_utl::ShellCommand make;
    make << "mkdir"
         << "-p" << tmp.c_str();
    ASSERT_EQ(make.system(), 0);
    NamesToolRun shown = tool({"show", folder + "/tiny.v2p"}, root(), tmp);
    EXPECT_EQ(shown.status, 0) << shown.out;
    // show names the make file alone (the workspace goes with the tool);
    // the build's make runs it from the workspace under TMPDIR.
    EXPECT_NE(shown.out.find("\nmake file tiny.gmake (written in the tool's own workspace"),
              std::string::npos)
        << shown.out;
    NamesToolRun built = tool({"build", folder + "/tiny.v2p"}, root(), tmp);
    EXPECT_EQ(built.status, 0) << built.out;
    EXPECT_NE(built.out.find(tmp + "/v2_project-"), std::string::npos) << built.out;
    EXPECT_TRUE(exists(folder + "/build/main"));
    _jyx_telva_utl::ShellCommand list;
    list << "ls"
         << "-A" << tmp.c_str();
    EXPECT_EQ(output(list), "") << "the workspaces were removed";
    expectNothingRanOrDeleted("TMPDIR");

    const std::string missing = root("none} " + root("victim") + " {");
    NamesToolRun refused = tool({"show", folder + "/tiny.v2p"}, root(), missing);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_EQ(refused.out, kNamesToolPrefix + "cannot make a workspace directory in " + missing +
                               ": No such file or directory\n");
    expectNothingRanOrDeleted("missing TMPDIR");
}

// clean removes what the rules made -- the objects with their entry-point
// records, the archive, the types database with its record and the programs
// of the objects that hold an entry point -- and nothing else: a file of
// the user's named like a library source's program stays.
TEST_F(ProjectToolNamesTest, CleanRemovesOnlyWhatTheRulesMade) {
    const std::string folder = root("k");
    writeProject(folder, "help.cc", "", false);
    writeText(folder + "/help", "the user's notes\n");
    NamesToolRun built = tool({"build", "tiny.v2p"}, folder);
    ASSERT_EQ(built.status, 0) << built.out;
    for (const char* made :
         {"main.o", "help.o", "libtiny.a", "tiny.tdb", "main", "main.o.entry", "help.o.entry",
          "tiny.tdb.program", "tiny.compile-options", "tiny.link-options"})
        EXPECT_TRUE(exists(folder + "/" + made)) << made;
    NamesToolRun cleaned = tool({"build", "tiny.v2p", "clean"}, folder);
    EXPECT_EQ(cleaned.status, 0) << cleaned.out;
    for (const char* made :
         {"main.o", "help.o", "libtiny.a", "tiny.tdb", "main", "main.o.entry", "help.o.entry",
          "tiny.tdb.program", "tiny.compile-options", "tiny.link-options"})
        EXPECT_FALSE(exists(folder + "/" + made)) << made;
    EXPECT_EQ(readText(folder + "/help"), "the user's notes\n");
    for (const char* kept : {"tiny.v2p", "main.cc", "help.cc"})
        EXPECT_TRUE(exists(folder + "/" + kept)) << kept;
    // Nothing built: clean asks no program about objects that are not there.
    NamesToolRun again = tool({"build", "tiny.v2p", "clean"}, folder);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("nm:"), std::string::npos) << again.out;
}

// The project file's own example: relative paths, no working directory, a
// design named like the project, built in the project's folder. The program
// "top" lies where the default folder of the components' interfaces
// (top/interfaces) would be, and the second and third builds still work.
TEST_F(ProjectToolNamesTest, TheReadmeLayoutBuildsThreeTimes) {
    const std::string folder = root("top");
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/src").c_str(), 0755);
    writeText(folder + "/top.v2p",
              "# telva project file\nProjectName top\nFiles {Sources src/top.cc}\n");
    writeText(folder + "/src/top.cc", "extern \"C\" int sc_main(int, char**) { return 0; }\n");
    for (int build = 1; build <= 3; ++build) {
        NamesToolRun built = tool({"build", "top.v2p"}, folder);
        EXPECT_EQ(built.status, 0) << "build " << build << "\n" << built.out;
    }
    EXPECT_TRUE(exists(folder + "/top"));
    _jyx_telva_utl::ShellCommand simulate;
    simulate << "qemu-i386"
             << "-L"
             << "/" << (folder + "/top").c_str();
    int status = -1;
    output(simulate, &status);
    EXPECT_EQ(status, 0);
}

// A changed option record rebuilds what it reaches, and only that: the link
// options relink the program, the compilation options compile every object
// again, and a build with nothing changed runs no compiler.
TEST_F(ProjectToolNamesTest, ChangedOptionsRebuildWhatTheyReach) {
    const std::string folder = root("opt ions$(x)");
    writeProject(folder);
    const std::string base = readText(folder + "/tiny.v2p");
    const std::string program = "-o '" + folder + "/build/main'";
    const std::string compiled = "-c -o '" + folder + "/build/";
    // clang-format off
    const struct {
        const char* records;  // appended to the project file
        bool compiles;        // the objects are compiled again
        bool links;           // the program is linked again
    } cases[] = {
        {"",                                              true,  true},
        {"",                                              false, false},
        {"LinkOptions -Wl,--gc-sections\n",               false, true},
        {"LinkOptions -Wl,--gc-sections\n",               false, false},
        {"LinkOptions {}\n",                              false, true},
        {"GeneralCompilationOptions -O1\n",               true,  true},
        {"GeneralCompilationOptions -O1\n",               false, false},
        {"PreProcessorDefinitions {SIZE 4}\n"
         "GeneralCompilationOptions -O1\n",               true,  true},
    };
    // clang-format on
    int round = 0;
    for (const auto& c : cases) {
        ++round;
        writeText(folder + "/tiny.v2p", base + c.records);
        NamesToolRun built = tool({"build", "tiny.v2p"}, folder);
        ASSERT_EQ(built.status, 0) << "round " << round << "\n" << built.out;
        EXPECT_EQ(built.out.find(compiled) != std::string::npos, c.compiles)
            << "round " << round << "\n"
            << built.out;
        EXPECT_EQ(built.out.find(program) != std::string::npos, c.links)
            << "round " << round << "\n"
            << built.out;
    }
    expectNothingRanOrDeleted("options");
}

// The files the link options name are prerequisites of the link: the
// run-time library written anew at the same path relinks the program, and
// only then.
TEST_F(ProjectToolNamesTest, ALibraryWrittenAnewRelinks) {
    const std::string folder = root("relink");
    writeProject(folder);
    writeText(
        folder + "/tiny.v2p",
        readText(folder + "/tiny.v2p") +
            "LinkOptions {-Wl,--whole-archive $(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive}\n");
    const std::string library = folder + "/runtime.a";
    const std::string program = "-o '" + folder + "/build/main'";
    auto writeLibrary = [&](const char* body) {
        writeText(folder + "/extra.cc", body);
        _jyx_telva_utl::ShellCommand make;
        make << "sh"
             << "-c"
             << "g++ -m32 -c -o \"$0.o\" \"$0.cc\" && rm -f \"$1\" && ar rcs \"$1\" \"$0.o\""
             << (folder + "/extra").c_str() << library.c_str();
        ASSERT_EQ(make.system(), 0);
    };
    writeLibrary("int extra() { return 1; }\n");
    // clang-format off
    const struct {
        const char* library;  // the library's text written anew before the build, or none
        bool links;           // the program is linked again
    } cases[] = {
        {nullptr,                            true},
        {nullptr,                            false},
        {"int extra() { return 2; }\n",      true},
        {nullptr,                            false},
    };
    // clang-format on
    int round = 0;
    for (const auto& c : cases) {
        ++round;
        if (c.library != nullptr) {
            // Every other file of the project older than the library, as a
            // build some seconds later sees them: only the library is new.
            writeLibrary(c.library);
            _jyx_telva_utl::ShellCommand age;
            age << "sh"
                << "-c"
                << "find \"$0\" -type f -exec touch -d '10 seconds ago' {} + && "
                   "touch -d '5 seconds ago' \"$1\""
                << folder.c_str() << library.c_str();
            ASSERT_EQ(age.system(), 0);
        }
        NamesToolRun built = tool({"build", "tiny.v2p"}, folder, "", library);
        ASSERT_EQ(built.status, 0) << "round " << round << "\n" << built.out;
        EXPECT_EQ(built.out.find(program) != std::string::npos, c.links)
            << "round " << round << "\n"
            << built.out;
    }
    expectNothingRanOrDeleted("library");
}

// Three builds of one project at once: one waits for the other (the lock of
// the build folder), and all three succeed with a program that runs.
TEST_F(ProjectToolNamesTest, ThreeBuildsAtOnce) {
    const std::string folder = root("p");
    writeProject(folder);
    for (int round = 0; round < 2; ++round) {
        testsupport::removeTree(folder + "/build");
        _jyx_telva_utl::ShellCommand builds;
        builds << "sh"
               << "-c"
               << "for i in 1 2 3; do (\"$0\" build \"$1\" > \"$2/out$i\" 2>&1; "
                  "echo $? > \"$2/status$i\") & done; wait"
               << V2_PROJECT_TOOL << (folder + "/tiny.v2p").c_str() << root().c_str();
        ASSERT_EQ(builds.system(), 0);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(readText(root("status" + std::to_string(i))), "0\n")
                << "round " << round << " build " << i << "\n"
                << readText(root("out" + std::to_string(i)));
        _jyx_telva_utl::ShellCommand simulate;
        simulate << "qemu-i386"
                 << "-L"
                 << "/" << (folder + "/build/main").c_str();
        int status = -1;
        output(simulate, &status);
        EXPECT_EQ(status, 0) << "round " << round;
        EXPECT_TRUE(exists(folder + "/build/tiny.tdb"));
    }
}

// create writes a new project with the defaults of a new project, which
// builds once its sources are listed; it never overwrites a file.
TEST_F(ProjectToolNamesTest, CreateWritesANewProject) {
    const std::string folder = root("new d'ir$(x)");
    ::mkdir(folder.c_str(), 0755);
    NamesToolRun created = tool({"create", "demo", folder}, root());
    EXPECT_EQ(created.status, 0) << created.out;
    EXPECT_EQ(created.out, folder + "/demo.v2p\n");
    std::string text = readText(folder + "/demo.v2p");
    for (const char* line :
         {"# telva project file\n", "\nProjectName demo\n", "\nFiles {}\n",
          "\nProjectWorkingDirectory {$PRJDIR/$PRJFILE_BASENAME/build}\n",
          "\nProjectComponentsLibraryPath {$PRJDIR/$PRJFILE_BASENAME/interfaces}\n",
          "\nAlwaysCompileInCPPMode 1\n", "\nProjectLibraryType archive\n",
          // The run-time's header folder for its TLM tracer, and its
          // library's control linked whole, as the sample does.
          "\nIncludePaths {{$V2_RUNTIME_INCLUDE}}\n",
          "\nLinkOptions {-Wl,--whole-archive $(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive}\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;

    // Its sources listed, it builds into its folder's demo/build.
    size_t files = text.find("\nFiles {}\n");
    ASSERT_NE(files, std::string::npos);
    text.replace(files, 10, "\nFiles {Sources {{$PRJDIR/main.cc} {$PRJDIR/lib.cc}}}\n");
    writeText(folder + "/demo.v2p", text);
    writeText(folder + "/main.cc",
              "int helper();\nextern \"C\" int sc_main(int, char**) { return helper(); }\n");
    // A design's source reaches the run-time's TLM tracer by the new
    // project's include path alone.
    writeText(folder + "/lib.cc",
              "#include \"recording/TlmTracer.h\"\n"
              "int helper() { return sizeof(_jyx_telva_v2::runtime::TlmTracer<>) > 0 ? 0 : 1; }\n");
    NamesToolRun built = tool({"build", "demo.v2p"}, folder);
    EXPECT_EQ(built.status, 0) << built.out;
    EXPECT_TRUE(exists(folder + "/demo/build/main"));

    // In the current directory; never over an existing file.
    NamesToolRun here = tool({"create", "second"}, folder);
    EXPECT_EQ(here.status, 0) << here.out;
    EXPECT_EQ(here.out, folder + "/second.v2p\n");
    NamesToolRun again = tool({"create", "demo", folder}, root());
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, kNamesToolPrefix + "The file already exists " + folder + "/demo.v2p\n");
    NamesToolRun missing = tool({"create", "demo", root("none")}, root());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, kNamesToolPrefix + "cannot create the project: " + root("none") +
                               " is not a directory\n");
    // Names make cannot hold in the build folder's name.
    // clang-format off
    const struct {
        const char* name;
        const char* character;
    } unbuildable[] = {
        {"a;touch MARK",  ";"},
        {"50%",           "%"},
        {"tab\there",     "a tab"},
        {"c:d",           ":"},
    };
    // clang-format on
    for (const auto& c : unbuildable) {
        NamesToolRun refused = tool({"create", c.name}, root());
        EXPECT_EQ(refused.status, 2) << c.name;
        EXPECT_EQ(refused.out.find(kNamesToolPrefix + "the project name \"" + c.name +
                                   "\" cannot be used in a make file: " + c.character + "\n"),
                  0u)
            << refused.out;
        EXPECT_FALSE(exists(root(std::string(c.name) + ".v2p"))) << c.name;
    }
    for (const char* name : {"a/b", "", "..", "line\nend"}) {
        NamesToolRun refused = tool({"create", name}, root());
        EXPECT_EQ(refused.status, 2) << name;
        EXPECT_EQ(refused.out.find(kNamesToolPrefix + "the project name \"" + name +
                                   "\" is no file name"),
                  0u)
            << refused.out;
    }
}

}  // namespace
}  // namespace project_test
