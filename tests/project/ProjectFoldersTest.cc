// The folder operations on a real project (its make file expanding the
// files) and the entry points that find a project by its path or name:
// adding files and models, the model builder's package, design guessing,
// TLM support, and the unnamed folder moved when a project is loaded.
// Files whose names make or a shell would read as code are added as they
// are named and built with real make.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "project/ProjectModelSupport.h"
#include "support/ProcessTestSupport.h"

namespace project_test {
namespace {

class ProjectFoldersTest : public ProjectModelTest {
  protected:
    void SetUp() override {
        ProjectModelTest::SetUp();
        project = createProject("folders");
        ASSERT_NE(project, nullptr) << messages();
        path = var(project, Interfaces::DocumentFile);
        for (const char* sub : {"src", "models"})
            ::mkdir(dir.path("projects/" + std::string(sub)).c_str(), 0755);
        for (const char* file : {"src/a_main.cpp", "src/b_main.cpp", "src/util.cpp", "src/util.h",
                                 "models/cpu.mb", "notes.txt"})
            writeText(dir.path("projects/" + std::string(file)), "");
    }
    std::string files(const char* folder) {
        TclObject value = Interfaces::getListFromModel(project, Interfaces::Files)
                              .getKeyedValue(TclObject(folder));
        return value.isNull() ? "<none>" : value.getString();
    }
    TclObject list(std::initializer_list<std::string> names) {
        TclObject result;
        result.makeEmptyList();
        for (const std::string& name : names) result << name.c_str();
        return result;
    }

    Document* project = nullptr;
    std::string path;
};

TEST_F(ProjectFoldersTest, FilesAreAddedByPathThroughPRJDIR) {
    EXPECT_TRUE(Interfaces::addFilesToProject(
        path.c_str(), list({dir.path("projects/src/util.cpp"), dir.path("projects/src/util.h"),
                            dir.path("projects/notes.txt"), dir.path("projects/gone.cpp")})));
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/util.cpp}");
    EXPECT_EQ(files("Public Headers"), "{$PRJDIR/src/util.h}");
    EXPECT_EQ(files("Documentation"), "{$PRJDIR/notes.txt}");
    EXPECT_EQ(var(project, Interfaces::ErrorMessage),
              "File does not exist: \n" + dir.path("projects/gone.cpp") + ".");
    EXPECT_EQ(var(project, Interfaces::PathVariables), "") << "the predefined ones removed again";
    // Files already listed (under $PRJDIR) are the same files.
    Interfaces::addFilesToFolder(project, String("Sources"),
                                 list({dir.path("projects/src/util.cpp")}), true, String(),
                                 String(), String());
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/util.cpp}");
    EXPECT_FALSE(Interfaces::addFilesToProject(dir.path("none.v2p").c_str(), list({})));
    ::mkdir(dir.path("lib").c_str(), 0755);
    ::mkdir(dir.path("lib/x").c_str(), 0755);
    EXPECT_EQ(str(Interfaces::expressDirectoryThroughPathVariable(
                  project, String(dir.path("lib/x").c_str()), String("PRJDIR"))),
              "$PRJDIR/../lib/x");
}

TEST_F(ProjectFoldersTest, ModelsReplaceTheirGeneratedFilesAndLinkTheModelBuilder) {
    set(project, Interfaces::Files,
        "Sources {{$PRJDIR/gen/cpu_model.cpp} {$PRJDIR/src/keep.cpp}} "
        "{Public Headers} {{$PRJDIR/gen/cpu_pv.h}}");
    ::mkdir(dir.path("pc").c_str(), 0755);
    writeText(dir.path("pc/model_builder.pc"), "");
    testsupport::ScopedEnv packages("V2_PKG_CONFIG_LIBDIR", dir.path("pc").c_str());
    run(("source {" + sourceDir() + "/v2home/tcl/v2/project.tcl}").c_str());
    EXPECT_TRUE(Interfaces::addFilesAndModelsToProject(
        path.c_str(), list({dir.path("projects/models/cpu.mb"), dir.path("projects/src/util.cpp")}),
        String()));
    EXPECT_EQ(files("Models"), "{$PRJDIR/models/cpu.mb}");
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/keep.cpp} {$PRJDIR/src/util.cpp}")
        << "the model's generated files are gone";
    EXPECT_EQ(files("Public Headers"), "");
    EXPECT_EQ(var(project, Interfaces::LinkPackages), "model_builder");
    Interfaces::linkProjectToModelBuilderPackage(path.c_str(), nullptr);
    EXPECT_EQ(var(project, Interfaces::LinkPackages), "model_builder") << "once";
    EXPECT_FALSE(Interfaces::addModelBuilderFilesToProject(String("unknown"), list({}), String()));
    EXPECT_FALSE(
        Interfaces::addFilesAndModelsToProject(dir.path("none.v2p").c_str(), list({}), String()));
}

TEST_F(ProjectFoldersTest, DesignsAreGuessedAmongTheSources) {
    set(project, Interfaces::Files,
        "Sources {{$PRJDIR/src/a_main.cpp} {$PRJDIR/src/util.cpp} {$PRJDIR/src/b_main.cpp}}");
    EXPECT_EQ(str(Interfaces::guessDesignForProject(path.c_str())),
              "$PRJDIR/src/a_main.cpp$PRJDIR/src/b_main.cpp");
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/util.cpp}");
    EXPECT_EQ(var(project, Interfaces::Designs),
              "{$PRJDIR/src/a_main.cpp} {$PRJDIR/src/b_main.cpp}");
    // A single source is the design whatever its name.
    EXPECT_EQ(str(Interfaces::guessDesignForProject(path.c_str())), "$PRJDIR/src/util.cpp");
    EXPECT_EQ(files("Sources"), "");
    EXPECT_EQ(str(Interfaces::guessDesignForProject(path.c_str())), "<null>");
    EXPECT_EQ(var(project, Interfaces::PathVariables), "");
}

// A guessed design keeps its entry's form; a source whose file is missing
// stays a source instead of leaving the project.
TEST_F(ProjectFoldersTest, GuessedDesignsKeepTheirEntries) {
    writeText(dir.path("projects/src/$(X)_main.cpp"), "");
    set(project, Interfaces::Files,
        "Sources {{$PRJDIR/src/$$(X)_main.cpp} {$PRJDIR/src/gone_main.cpp} "
        "{$PRJDIR/src/util.cpp}}");
    EXPECT_EQ(str(Interfaces::guessDesignForProject(path.c_str())), "$PRJDIR/src/$$(X)_main.cpp");
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/gone_main.cpp} {$PRJDIR/src/util.cpp}");
    EXPECT_EQ(var(project, Interfaces::Designs), "{$PRJDIR/src/$$(X)_main.cpp}");
    set(project, Interfaces::Files, "Sources {{$PRJDIR/src/gone.cpp}}");
    EXPECT_EQ(str(Interfaces::guessDesignForProject(path.c_str())), "<null>");
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/gone.cpp}");
}

// A model's file is a name: nothing in it runs, its entry doubles its "$",
// and the files generated for it are found under their entries.
TEST_F(ProjectFoldersTest, ModelNamesAreTakenLiterally) {
    const std::string model = dir.path("projects/models/m$(shell touch MARK).mb");
    writeText(model, "");
    set(project, Interfaces::Files,
        "Sources {{$PRJDIR/gen/m$$(shell touch MARK)_model.cpp} {$PRJDIR/src/keep.cpp}}");
    EXPECT_TRUE(
        Interfaces::addModelBuilderFilesToProject(String("folders"), list({model}), String()));
    EXPECT_EQ(files("Models"), "{$PRJDIR/models/m$$(shell touch MARK).mb}");
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/keep.cpp}");
    // Given relative (from PWD, the projects folder): the same file.
    EXPECT_TRUE(Interfaces::addModelBuilderFilesToProject(
        String("folders"), list({"models/m$(shell touch MARK).mb"}), String()));
    EXPECT_EQ(files("Models"), "{$PRJDIR/models/m$$(shell touch MARK).mb}");
    _jyx_telva_utl::ShellCommand find;
    find << "find" << dir.path().c_str() << "-name"
         << "MARK";
    EXPECT_EQ(output(find), "");
}

TEST_F(ProjectFoldersTest, ProjectsAreFoundByNameAndPath) {
    EXPECT_EQ(str(Interfaces::getProjectPathByName("folders")), path);
    EXPECT_EQ(str(Interfaces::getProjectNameByPath(path.c_str())), "folders");
    EXPECT_EQ(str(Interfaces::getProjectPathByName("none")), "<null>");
    EXPECT_EQ(var(project, Interfaces::HasTLMSupport), "0");
    Interfaces::supportTransactionSequenceRecording(path.c_str());
    EXPECT_EQ(var(project, Interfaces::HasTLMSupport), "1");
}

TEST_F(ProjectFoldersTest, LoadingMovesTheUnnamedFolderIntoSources) {
    const std::string file = dir.path("projects/old.v2p");
    writeText(file,
              "# telva project file\nProjectName old\n"
              "Folders {Documentation *.txt}\n"
              "Files {{} {{$PRJDIR/src/util.cpp} {$PRJDIR/src/later.cpp}} Documentation {}}\n");
    load(file);
    Document* loaded = findByFile(String(file.c_str()));
    ASSERT_NE(loaded, nullptr) << messages();
    EXPECT_EQ(var(loaded, Interfaces::Files),
              "Documentation {} Sources {{$PRJDIR/src/util.cpp} {$PRJDIR/src/later.cpp}}")
        << "a file missing now is kept";
    EXPECT_NE(var(loaded, Interfaces::Folders).find("Sources {*.c *.cpp *.C *.cxx *.cc}"),
              std::string::npos);
}

// A file named with characters that make or a shell read specially, added
// as the file it is: its folder (under the test's directory), its name, the
// folder of the project it goes to and the entry stored there ("" when it
// is refused), what the add reports (ErrorMessage, ROOT for the test's
// directory), the object the build compiles it to ("" for none), and the
// build's exit status with a line of its refusal.
struct AddedNameCase {
    const char* directory;
    const char* name;
    const char* folder;
    const char* entry;
    const char* report;
    const char* object;
    int build;
    const char* refusal;
};

void PrintTo(const AddedNameCase& c, std::ostream* out) { *out << c.directory << "/" << c.name; }

class AddedNameTest : public ProjectFoldersTest,
                      public ::testing::WithParamInterface<AddedNameCase> {
  protected:
    std::string rooted(std::string text) const {
        for (size_t at; (at = text.find("ROOT")) != std::string::npos;)
            text.replace(at, 4, dir.path());
        return text;
    }
    // The path with links, "." and ".." resolved; "<none>" for no file.
    static std::string realPath(const std::string& path) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) return "<none>";
        std::string text = resolved;
        std::free(resolved);
        return text;
    }
    // Every file named MARK under the test's directory: what a command in a
    // name would have written.
    std::string marks() const {
        _jyx_telva_utl::ShellCommand find;
        find << "find" << dir.path().c_str() << "-name"
             << "MARK";
        return output(find);
    }
};

// The file is stored so that its entry reads back as exactly that file, no
// command in its name runs, and the project builds it or make refuses the
// name before anything runs.
TEST_P(AddedNameTest, StoredAsNamedAndBuilt) {
    const AddedNameCase& c = GetParam();
    writeText(dir.path("CANARY"), "kept\n");
    writeText(dir.path("projects/src/main.cc"),
              "extern \"C\" int sc_main(int, char**) { return 0; }\n");
    ::mkdir(dir.path(c.directory).c_str(), 0755);
    const std::string file = dir.path(std::string(c.directory) + "/" + c.name);
    const bool missing = std::string(c.report).find("File does not exist") == 0;
    if (!missing) writeText(file, "int helper() { return 0; }\n");

    ASSERT_TRUE(Interfaces::addFilesToProject(path.c_str(),
                                              list({dir.path("projects/src/main.cc"), file})));
    EXPECT_EQ(var(project, Interfaces::ErrorMessage), rooted(c.report));
    TclObject expected;
    expected.makeEmptyList();
    if (std::string(c.folder) == "Sources") expected << "$PRJDIR/src/main.cc";
    if (c.entry[0] != '\0') expected << c.entry;
    EXPECT_EQ(files(c.folder), std::string(expected.getString()));
    if (c.entry[0] != '\0') {
        const std::string readBack =
            str(Project::getProject(project)->expandString(String(c.entry)));
        EXPECT_EQ(realPath(readBack), realPath(file)) << readBack << " reads back as the file";
    }
    EXPECT_EQ(marks(), "");

    discharge();
    testsupport::ChildResult built = testsupport::runInChild([&] {
        ::execl(V2_PROJECT_TOOL, V2_PROJECT_TOOL, "build", path.c_str(), (char*)nullptr);
        ::_exit(121);
    });
    const std::string out = built.out + built.err;
    EXPECT_EQ(built.exitCode(), c.build) << out;
    const std::string build = dir.path("projects/folders/build/");
    EXPECT_EQ(exists(build + "main"), c.build == 0) << out;
    if (c.object[0] != '\0') {
        EXPECT_TRUE(exists(build + c.object)) << out;
    }
    if (c.refusal[0] != '\0') {
        EXPECT_NE(out.find(rooted(c.refusal)), std::string::npos) << out;
    }
    EXPECT_EQ(marks(), "");
    EXPECT_TRUE(exists(dir.path("CANARY")));
}

// clang-format off
const AddedNameCase kAddedNames[] = {
    {"projects/src", "$(shell touch MARK).cc", "Sources",
     "$PRJDIR/src/$$(shell touch MARK).cc", "", "$(shell touch MARK).o", 0, ""},
    {"projects/src", "$(X).cc",                "Sources", "$PRJDIR/src/$$(X).cc", "", "$(X).o", 0, ""},
    {"projects/src", "a$PRJDIR.cc",            "Sources", "$PRJDIR/src/a$$PRJDIR.cc", "", "a$PRJDIR.o", 0, ""},
    {"projects/src", "end$.cc",                "Sources", "$PRJDIR/src/end$$.cc", "", "end$.o", 0, ""},
    {"projects/src", "x`>MARK`.cc",            "Sources", "$PRJDIR/src/x`>MARK`.cc", "", "x`>MARK`.o", 0, ""},
    {"projects/src", "~t.cc",                  "Sources", "$PRJDIR/src/~t.cc", "", "~t.o", 0, ""},
    {"projects/src", " lead.cc",               "Sources", "$PRJDIR/src/ lead.cc", "", " lead.o", 0, ""},
    {"projects/src", "h$(X).h",                "Public Headers", "$PRJDIR/src/h$$(X).h", "", "", 0, ""},
    {"projects/src", "trail.txt ",             "Others", "$PRJDIR/src/trail.txt ", "", "", 0, ""},
    {"projects/d$(shell touch MARK)", "in.cc", "Sources",
     "$PRJDIR/d$$(shell touch MARK)/in.cc", "", "in.o", 0, ""},
    {"lib$(X)", "out.cc",                      "Sources", "$PRJDIR/../lib$$(X)/out.cc", "", "out.o", 0, ""},
    {"projects/src", "b\\x.cc",                "Sources", "$PRJDIR/src/b\\x.cc", "", "", 1,
     "The name ROOT/projects/src/b\\x.cc cannot be used in a make file: \\"},
    {"projects/src", "s;x.cc",                 "Sources", "$PRJDIR/src/s;x.cc", "", "", 1,
     "The name ROOT/projects/src/s;x.cc cannot be used in a make file: ;"},
    {"projects/src", "nl\nx.cc",               "Sources", "",
     "The name ROOT/projects/src/nl\nx.cc cannot be used in a make file: a line end", "", 0, ""},
    {"projects/src", "gone$(shell touch MARK).cc", "Sources", "",
     "File does not exist: \nROOT/projects/src/gone$(shell touch MARK).cc.", "", 0, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, AddedNameTest, ::testing::ValuesIn(kAddedNames));

}  // namespace
}  // namespace project_test
