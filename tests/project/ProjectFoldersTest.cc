// The folder operations on a real project (its make file expanding the
// files) and the entry points that find a project by its path or name:
// adding files and models, the model builder's package, design guessing,
// TLM support, and the unnamed folder moved when a project is loaded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "project/ProjectModelSupport.h"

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

}  // namespace
}  // namespace project_test
