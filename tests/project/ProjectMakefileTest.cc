// The project make file: golden texts for a new project and for one with
// every list, the routing of files into the make file's lists, values that
// would break the file, and real make reading both files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "project/ProjectModelSupport.h"

namespace project_test {
namespace {

class ProjectMakefileTest : public ProjectModelTest {
  protected:
    // The make file's text with the test's directories written H (V2_HOME),
    // P (the projects' directory, also PWD) and W (the workspace's).
    std::string makefileText(Document* project) {
        std::string text = readText(Project::getProject(project)->getMakefilePath().c_str());
        for (auto replacement : {std::make_pair(sourceDir() + "/v2home", std::string("H")),
                                 std::make_pair(dir.path("projects"), std::string("P")),
                                 std::make_pair(dir.path("work"), std::string("W"))})
            for (size_t at; (at = text.find(replacement.first)) != std::string::npos;)
                text.replace(at, replacement.first.size(), replacement.second);
        return text;
    }
};

TEST_F(ProjectMakefileTest, NewProjectWritesEveryHeaderAndTheDefaults) {
    Document* project = createProject("demo");
    ASSERT_NE(project, nullptr);
    std::string expected = std::string(
                               "include H/make/preMakefile\n"
                               "v2_makefile := W/demo.gmake\n"
                               "\n"
                               "export TELVA_PLATFORM_NAME = demo\n"
                               "export TELVA_PROJECT_NAME = demo\n"
                               "v2_project_name = demo\n"
                               "V2_PROJECT_BUILD_DIRECTORY = $(PRJDIR)/$(PRJFILE_BASENAME)/build\n"
                               "V2_PROJECT_BRASKOLT_LIBRARY_PATH = "
                               "$(PRJDIR)/$(PRJFILE_BASENAME)/interfaces\n"
                               "\n"
                               "PRJFILE = P/demo.v2p\n"
                               "PRJDIR = P\n"
                               "PRJFILE_BASENAME = demo\n"
                               "PRJNAME = demo\n"
                               "\n"
                               "V2_PROJECT_SUPPORTS_TSV = 0\n"
                               "V2_PROJECT_ALL_FILES_C_PLUS_PLUS = 1\n"
                               "V2_PROJECT_COMPILATION_OPTIONS = \n"
                               "V2_PROJECT_MAKE_OPTIONS = \n") +
                           // A new project reaches the run-time's headers.
                           "V2_PROJECT_INCLUDE_DIRECTORIES = \\\n\t\"$(V2_RUNTIME_INCLUDE)\"\n\n"
                           "V2_PROJECT_PREPROCESSOR_DEFINITIONS =\n\n"
                           "V2_PROJECT_SOURCES =\n\n"
                           "V2_PROJECT_DESIGNS =\n\n"
                           "V2_PROJECT_MODELS =\n\n"
                           "V2_PROJECT_PUBLIC_INCLUDES =\n\n"
                           "V2_PROJECT_SCHEMATICS_INCLUDES =\n\n"
                           "V2_PROJECT_INCLUDES =\n\n"
                           "V2_PROJECT_LINKED_BINARIES =\n\n"
                           "V2_PROJECT_OTHER_BINARIES =\n\n"
                           // A new project links the run-time library.
                           "V2_PROJECT_LINK_OPTIONS = \\\n\t-Wl,--whole-archive "
                           "$(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive\n\n"
                           "V2_PROJECT_LINK_TYPE = static\n"
                           "V2_PROJECT_LINKED_PACKAGES =\n\n"
                           "V2_PROJECT_LINK_DEPENDENCIES =\n\n"
                           "TELVA_INVOCATION_DIRECTORY = \"P\"\n"
                           "include H/make/postMakefile\n";
    EXPECT_EQ(makefileText(project), expected);
    // Real make reads it: the five texts in one run, the build paths.
    Project* model = Project::getProject(project);
    unsigned runs = model->getMakeRunCount();
    model->fillProjectExpandedStringsCache();
    EXPECT_EQ(model->getMakeRunCount(), runs + 1);
    EXPECT_EQ(str(model->expandString(String("$(PRJFILE_BASENAME)"))), "demo");
    EXPECT_EQ(str(model->getTypesDBPath()), dir.path("projects") + "/demo/build/demo.tdb");
    EXPECT_EQ(model->getMakeRunCount(), runs + 1);
    EXPECT_EQ(str(model->getArchivePath()), dir.path("projects") + "/demo/build/libdemo.a");
}

TEST_F(ProjectMakefileTest, ProjectWithEveryListAndSharedLinking) {
    Document* other = createProject("base");
    set(other, Interfaces::ProjectLibraryType, "shared");
    Document* project = createProject("full");
    set(project, Interfaces::PlatformProvider, "acme");
    set(project, Interfaces::PlatformVersion, "2.1");
    set(project, Interfaces::HasTLMSupport, "1");
    set(project, Interfaces::AlwaysCompileInCPPMode, "0");
    set(project, Interfaces::GeneralCompilationOptions, "-O2 -DX=$HOME");
    set(project, Interfaces::MakeOptions, "-j2");
    set(project, Interfaces::IncludePaths, "include {$PRJDIR/other dir}");
    set(project, Interfaces::PreProcessorDefinitions, "DEBUG {} LEVEL 3 NAME {a b}");
    set(project, Interfaces::PathVariables, "LIBDIR lib/x TOOLS /opt/tools {bad name} /x");
    set(project, Interfaces::Files,
        "Sources {src/a.cpp src/b.h} {Public Headers} {inc/p.h inc/q.cpp} Schematics s.hh "
        "Models m.mb {Linked Binaries} {lib/l.a lib/h.hpp} {Other Binaries} tool.exe "
        "Documentation readme.txt");
    set(project, Interfaces::Designs, "top/main.cc");
    set(project, Interfaces::LinkObjects, "obj/x.o");
    set(project, Interfaces::LinkOptions, "-lm");
    set(project, Interfaces::LinkPackages, "tlm model_builder");
    set(project, Interfaces::LinkDependencies, "base missing");
    set(project, Interfaces::ProjectLibraryType, "shared");
    set(project, Interfaces::FileCompilationOptions, "src/a.cpp -O0");  // not in the file
    discharge();
    std::string text = makefileText(project);
    std::string expected =
        "include H/make/preMakefile\n"
        "v2_makefile := W/full.gmake\n"
        "\n"
        "export TELVA_PLATFORM_PROVIDER = acme\n"
        "export TELVA_PLATFORM_NAME = full\n"
        "export TELVA_PLATFORM_VERSION = 2.1\n"
        "export TELVA_PROJECT_NAME = full\n"
        "v2_project_name = full\n"
        "V2_PROJECT_BUILD_DIRECTORY = $(PRJDIR)/$(PRJFILE_BASENAME)/build\n"
        "V2_PROJECT_BRASKOLT_LIBRARY_PATH = $(PRJDIR)/$(PRJFILE_BASENAME)/interfaces\n"
        "\n"
        "PRJFILE = P/full.v2p\n"
        "PRJDIR = P\n"
        "PRJFILE_BASENAME = full\n"
        "PRJNAME = full\n"
        "\n"
        "V2_PROJECT_SUPPORTS_TSV = 1\n"
        "V2_PROJECT_ALL_FILES_C_PLUS_PLUS = 0\n"
        "V2_PROJECT_COMPILATION_OPTIONS = -O2 -DX=$(HOME)\n"
        "V2_PROJECT_MAKE_OPTIONS = -j2\n"
        "V2_PROJECT_INCLUDE_DIRECTORIES = \\\n\t\"include\" \\\n\t\"$(PRJDIR)/other dir\"\n\n"
        "V2_PROJECT_PREPROCESSOR_DEFINITIONS = \\\n\t\"DEBUG\" \\\n\t\"LEVEL=3\" \\\n"
        "\t\"NAME=a b\"\n\n"
        "LIBDIR = P/lib/x\n"
        "export LIBDIR\n"
        "TOOLS = /opt/tools\n"
        "export TOOLS\n"
        "\n"
        "V2_PROJECT_PATH_VARIABLES = \\\n\tLIBDIR \\\n\tTOOLS\n\n"
        "V2_PROJECT_SOURCES = \\\n\t\"src/a.cpp\" \\\n\t\"inc/q.cpp\" \\\n\t\"top/main.cc\"\n\n"
        "V2_PROJECT_DESIGNS = \\\n\t\"top/main.cc\"\n\n"
        "V2_PROJECT_MODELS = \\\n\tm.mb\n\n"
        "V2_PROJECT_PUBLIC_INCLUDES = \\\n\t\"inc/p.h\"\n\n"
        "V2_PROJECT_SCHEMATICS_INCLUDES = \\\n\t\"s.hh\"\n\n"
        "V2_PROJECT_INCLUDES = \\\n\t\"src/b.h\"\n\n"
        "V2_PROJECT_LINKED_BINARIES = \\\n\t\"lib/l.a\" \\\n\t\"lib/h.hpp\"\n\n"
        "V2_PROJECT_OTHER_BINARIES = \\\n\t\"tool.exe\"\n\n"
        "V2_PROJECT_LINK_OPTIONS = -Wl,--start-group  \\\n\tobj/x.o \\\n\t "
        "$(V2_PROJECT_LINKED_BINARIES)  -Wl,--end-group  \\\n\t-lm\n\n"
        "V2_PROJECT_LINK_TYPE = dynamic\n"
        "V2_PROJECT_LINK_OPTIONS += -sc-dynamic\n"
        "V2_PROJECT_LINKED_PACKAGES = \\\n\ttlm \\\n\tmodel_builder\n\n"
        "V2_PROJECT_LINK_DEPENDENCIES = \\\n\tbase/LINKTYPE=dynamic\n\n"
        "TELVA_INVOCATION_DIRECTORY = \"P\"\n"
        "include H/make/postMakefile\n";
    EXPECT_EQ(text, expected);
    // Real make reads the lists and the path variables.
    Project* model = Project::getProject(project);
    EXPECT_EQ(str(model->expandString(String("$(LIBDIR)"))), dir.path("projects") + "/lib/x");
    EXPECT_EQ(str(model->expandMakeText(String("$(words $(V2_PROJECT_SOURCES))"))), "3");
    EXPECT_EQ(str(model->expandString(String("$(V2_PROJECT_LINK_TYPE)"))), "dynamic");
}

// Values that would break a make file: a line end in a value becomes a
// blank, so the file stays one assignment per line and make reads it.
TEST_F(ProjectMakefileTest, LineEndsInValuesBecomeBlanks) {
    Document* project = createProject("lines");
    set(project, Interfaces::LinkOptions, "-lm\nall: ; touch hacked");
    set(project, Interfaces::MakeOptions, "-k\n-j2");
    set(project, Interfaces::Files, "Sources {{a\nb.cpp}}");
    set(project, Interfaces::PathVariables, "GOOD {x\ny}");
    discharge();
    std::string text = readText(Project::getProject(project)->getMakefilePath().c_str());
    EXPECT_NE(text.find("V2_PROJECT_MAKE_OPTIONS = -k -j2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t-lm all: ; touch hacked\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\"a b.cpp\"\n"), std::string::npos) << text;
    Project* model = Project::getProject(project);
    EXPECT_EQ(str(model->expandString(String("$(V2_PROJECT_MAKE_OPTIONS)"))), "-k -j2");
    EXPECT_NE(::access(dir.path("projects/hacked").c_str(), F_OK), 0);
}

// Paths of the file system -- the project's file and folder, PWD (the
// invocation directory, a project's default working directory and the
// base of relative path variables) and the installation -- are written so
// that make reads them back exactly: none of their "$(...)", "$X", "#",
// quotes or blanks is make text, and nothing runs.
TEST_F(ProjectMakefileTest, PathsOfTheFileSystemAreTakenLiterally) {
    const std::string hostile = "a b'c$(x)$X$(shell touch hacked)#h\"q;s|p`touch hacked2`";
    const std::string folder = dir.path("projects/" + hostile);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // The installation through a link whose name make would misread too.
    const std::string home = dir.path("h o$(x)#e");
    ASSERT_EQ(::symlink((sourceDir() + "/v2home").c_str(), home.c_str()), 0);
    testsupport::ScopedEnv v2home("V2_HOME", home.c_str());
    writeText(folder + "/t$(y).v2p",
              "# telva project file\nProjectName {n$(shell touch hacked)}\n"
              "PathVariables {REL sub/dir}\n");
    // Run from inside the folder: PWD holds the same characters.
    testsupport::ScopedEnv inside("PWD", folder.c_str());
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    load(folder + "/t$(y).v2p");
    Document* project = findByFile(String((folder + "/t$(y).v2p").c_str()));
    ASSERT_NE(project, nullptr) << messages();
    EXPECT_EQ(var(project, Interfaces::DocumentFile), folder + "/t$(y).v2p");
    Project* model = Project::getProject(project);
    const struct {
        const char* text;
        std::string value;
    } cases[] = {
        {"$(PRJFILE)", folder + "/t$(y).v2p"},
        {"$(PRJDIR)", folder},
        {"$(PRJFILE_BASENAME)", "t$(y)"},
        {"$(PRJNAME)", "n$(shell touch hacked)"},
        {"$(TELVA_PROJECT_NAME)", "n$(shell touch hacked)"},
        {"$(V2_PROJECT_BUILD_DIRECTORY)", folder},
        {"$(REL)", folder + "/sub/dir"},
        {"$(v2_makefile)", dir.path("work/n__shell_touch_hacked_.gmake")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(model->expandString(String(c.text))), c.value) << c.text;
    EXPECT_EQ(str(model->getWorkingDirectory()), folder);
    EXPECT_EQ(str(model->getProjectFileDirectory()), folder);
    EXPECT_EQ(str(model->getTypesDBPath()), folder + "/n__shell_touch_hacked_.tdb");
    EXPECT_NE(readText(model->getMakefilePath().c_str())
                  .find("TELVA_INVOCATION_DIRECTORY = \"" + dir.path("projects") +
                        "/a b'c$$(x)$$X$$(shell touch hacked)$(v2_hash)h$(v2_dquote)q;s|p`touch "
                        "hacked2`\"\n"),
              std::string::npos)
        << "PWD is one quoted element, its double quote written $(v2_dquote)";
    EXPECT_NE(::access((folder + "/hacked").c_str(), F_OK), 0);
    EXPECT_NE(::access((folder + "/hacked2").c_str(), F_OK), 0);
    EXPECT_NE(::access(dir.path("projects/hacked").c_str(), F_OK), 0);
}

// A name that make cannot hold in a value is refused before anything runs,
// and the project is not kept: a line end anywhere, a backslash in the
// project file's path (its folder would be read with the backslash as a
// separator).
TEST_F(ProjectMakefileTest, NamesMakeCannotHoldAreRefused) {
    const struct {
        std::string folder;
        std::string refused;
    } cases[] = {
        {"line\nend", "a line end"},
        {"back\\slash", "\\"},
    };
    for (const auto& c : cases) {
        const std::string folder = dir.path("projects/" + c.folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        writeText(folder + "/t.v2p", "# telva project file\nProjectName t\n");
        std::string thrown;
        try {
            load(folder + "/t.v2p");
        } catch (_jyx_telva_utl::Exception* e) {
            thrown = e->toString().c_str();
        }
        EXPECT_EQ(thrown, "The name " + folder +
                              "/t.v2p cannot be used in a make file: " + c.refused + "\n");
        EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 0u) << c.folder;
    }
}

// Projects whose names differ only in what the make file's name replaces
// would write one make file: the first keeps it, each later one is refused
// with both named, and the make file is the first's (its own PRJDIR).
TEST_F(ProjectMakefileTest, ProjectsThatWouldShareAMakeFileAreRefused) {
    // clang-format off
    const struct { const char* name; const char* makefile; const char* first; } rows[] = {
        {"a b",    "a_b.gmake", nullptr},
        {"a'b",    "a_b.gmake", "a b"},
        {"a\"b",   "a_b.gmake", "a b"},
        {"*",      "_.gmake",   nullptr},
        {"%",      "_.gmake",   "*"},
        {"\xc3\xbc\xe6\x97\xa5\xe6\x9c\xac", "___.gmake", nullptr},
        {"___",    "___.gmake", "\xc3\xbc\xe6\x97\xa5\xe6\x9c\xac"},
        {"a_b_",   "a_b_.gmake", nullptr},
    };
    // clang-format on
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = dir.path("projects/p" + std::to_string(index++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        TclObject line;
        line.makeEmptyList();
        line << "ProjectName" << row.name;
        writeText(folder + "/t.v2p",
                  "# telva project file\n" + std::string(line.getString()) + "\n");
        const size_t before = projects()->getNumberOfLoadedProjects();
        std::string thrown;
        try {
            load(folder + "/t.v2p");
        } catch (_jyx_telva_utl::Exception* e) {
            thrown = e->toString().c_str();
        }
        const std::string makefile = dir.path("work/") + row.makefile;
        if (row.first == nullptr) {
            EXPECT_EQ(thrown, "");
            EXPECT_EQ(projects()->getNumberOfLoadedProjects(), before + 1);
            EXPECT_NE(readText(makefile).find("\nPRJDIR = " + folder + "\n"), std::string::npos);
        } else {
            // The two in byte order, whichever found the other.
            std::string one = row.name, other = row.first;
            if (other < one) one.swap(other);
            EXPECT_EQ(thrown, "The projects \"" + one + "\" and \"" + other +
                                  "\" would share the make file " + row.makefile +
                                  ": rename one of them\n");
            EXPECT_EQ(projects()->getNumberOfLoadedProjects(), before);
            // Still the first project's.
            EXPECT_EQ(readText(makefile).find("\nPRJDIR = " + folder + "\n"), std::string::npos);
        }
    }
    // Every make file left names the folder of the project that keeps it.
    EXPECT_NE(
        readText(dir.path("work/a_b.gmake")).find("\nPRJDIR = " + dir.path("projects/p0") + "\n"),
        std::string::npos);
    EXPECT_NE(
        readText(dir.path("work/_.gmake")).find("\nPRJDIR = " + dir.path("projects/p3") + "\n"),
        std::string::npos);
    EXPECT_NE(
        readText(dir.path("work/___.gmake")).find("\nPRJDIR = " + dir.path("projects/p5") + "\n"),
        std::string::npos);
}

}  // namespace
}  // namespace project_test
