// The project model's worked examples: the build command line, the link
// type, default paths, predefined path variables, folder and file removal,
// intersect3, design guessing, the designs list, the entry-point test
// through the launcher, and the loading of the types database.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "project/ProjectDataManager.h"
#include "project/ProjectModelSupport.h"
#include "project/Workspace.h"
#include "types/TypesDataLoader.h"

namespace project_test {
namespace {

class ProjectModelOpsTest : public ProjectModelTest {
  protected:
    void SetUp() override {
        ProjectModelTest::SetUp();
        project = createProject("ops");
        ASSERT_NE(project, nullptr);
        model = Project::getProject(project);
    }
    Document* project = nullptr;
    Project* model = nullptr;
};

TEST_F(ProjectModelOpsTest, BuildCommandLine) {
    std::string makefile = dir.path("work/ops.gmake");
    EXPECT_EQ(
        str(model->getBuildCommandLine(nullptr, "-k -j2")),
        "gmake -f \"" + makefile + "\" NEED_CHDIR=1 TARGET_AFTER_CHDIR=\"\" run_with_chdir -k -j2");
    // A target is one word of letters, digits and "_-.+/", never an option of
    // make; anything else is refused, so that no target reaches a shell or
    // make as text.
    // clang-format off
    const struct {
        const char* target;
        bool accepted;
    } cases[] = {
        {"all", true},        {"clean", true},          {"v2_objects", true},
        {"sub/x.o", true},    {"a+b-c.d", true},        {"all;touch hacked", false},
        {"a`touch hacked`", false}, {"$(shell touch hacked)", false}, {"a|touch hacked", false},
        {"a b", false},       {"-n", false},            {"a\nb", false},
        {"'", false},         {"a=b", false},           {"#", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string line, thrown;
        try {
            line = str(model->getBuildCommandLine(c.target, nullptr));
        } catch (_jyx_telva_utl::Exception* e) {
            thrown = e->toString().c_str();
        }
        if (c.accepted) {
            EXPECT_EQ(line, "gmake -f \"" + makefile + "\" NEED_CHDIR=1 TARGET_AFTER_CHDIR=\"" +
                                c.target + "\" run_with_chdir");
            EXPECT_EQ(thrown, "");
        } else {
            EXPECT_EQ(thrown, std::string("Invalid build target \"") + c.target +
                                  "\": a target is one word of letters, digits and _-.+/, not "
                                  "beginning with -\n");
        }
        EXPECT_TRUE(Project::isBuildTarget(c.target) == c.accepted) << c.target;
    }
    EXPECT_EQ(::access(dir.path("projects/hacked").c_str(), F_OK), -1);
}

TEST_F(ProjectModelOpsTest, NamesTypesAndDefaultPaths) {
    struct Case {
        const char* libraryType;
        const char* linkType;
    } cases[] = {
        {"archive", "static"}, {"", "static"}, {"Shared", "static"}, {"shared", "dynamic"}};
    for (const Case& c : cases) {
        set(project, Interfaces::ProjectLibraryType, c.libraryType);
        EXPECT_EQ(str(model->getLinkDependencyType()), c.linkType) << c.libraryType;
    }
    EXPECT_EQ(str(Project::getDefaultFormalComponetsLibraryPath()),
              "$PRJDIR/$PRJFILE_BASENAME/interfaces");
    EXPECT_EQ(str(model->getComponentsLibraryPath()), dir.path("projects") + "/ops/interfaces");
    EXPECT_EQ(str(model->getWorkingDirectory()), dir.path("projects") + "/ops/build");
    set(project, Interfaces::ProjectWorkingDirectory, "");
    EXPECT_EQ(str(model->getFormalWorkingDirectory()), dir.path("projects"));
    EXPECT_EQ(str(model->getProjectFileDirectory()), dir.path("projects"));
    EXPECT_EQ(str(model->getMakefileName()), "ops.gmake");
    EXPECT_EQ(std::string(model->getCompilationEnvironment().getString()), "{ProjectName ops}");
    EXPECT_EQ(Project::getProjectByName(String("ops")), model);
    EXPECT_EQ(Project::getProjectByNameOrPath(String(dir.path("projects/ops.v2p").c_str())), model);
    EXPECT_EQ(Project::getProjectByPath(String("")), nullptr);
    EXPECT_EQ(str(Project::getProjectNameInEnvironment(project)), "ops");
}

// The libraries a run loads: asked of make with RUNLINK=1 once, then from
// the link-data cache until the make file is invalidated.
TEST_F(ProjectModelOpsTest, LinkDataExpansionIsCachedApart) {
    set(project, Interfaces::ProjectLibraryType, "shared");
    discharge();
    std::string archive = dir.path("projects") + "/ops/build/libops.so";
    unsigned runs = model->getMakeRunCount();
    std::string libraries = str(model->getAllLibraries());
    EXPECT_EQ(libraries.rfind(archive, 0), 0u) << libraries;
    EXPECT_EQ(model->getMakeRunCount(), runs + 1);
    EXPECT_EQ(str(model->getAllLibraries()), libraries);
    EXPECT_EQ(model->getMakeRunCount(), runs + 1);
    // Without RUNLINK the same text is what a design links (the archive).
    EXPECT_EQ(str(model->expandString(String("$(v2_all_libraries)"))).rfind(archive, 0), 0u);
    model->invalidateMakefile();
    model->getAllLibraries();
    EXPECT_EQ(model->getMakeRunCount(), runs + 3);
    EXPECT_EQ(str(model->expandStringWithLinkData(String("no make"))), "no make");
}

TEST_F(ProjectModelOpsTest, PredefinedPathVariables) {
    testsupport::ScopedEnv root("TELVA_ROOT", "/opt/telva");
    std::string projects = dir.path("projects");
    struct Case {
        const char* given;
        std::string expected;
    } cases[] = {
        {"A 1", "TELVA_ROOT /opt/telva PRJDIR " + projects + " PRJFILE_BASENAME ops A 1"},
        {"PRJDIR /mine A 1", "TELVA_ROOT /opt/telva PRJFILE_BASENAME ops PRJDIR /mine A 1"},
        {"PRJDIR {} A 1",
         "TELVA_ROOT /opt/telva PRJDIR " + projects + " PRJFILE_BASENAME ops PRJDIR {} A 1"},
    };
    for (const Case& c : cases) {
        TclObject added = model->addPredefinedPathVariables(TclObject(c.given));
        EXPECT_EQ(std::string(added.getString()), c.expected) << c.given;
        EXPECT_EQ(std::string(Project::removePredefinedPathVariables(added).getString()), "A 1")
            << c.given;
    }
    EXPECT_EQ(model->getMaxLengthOfPredefinedPathVariableValue(), int(projects.size()));
}

TEST_F(ProjectModelOpsTest, FoldersAndFilesRemoval) {
    set(project, Interfaces::Files,
        "Sources {a/x.cpp b/y.cpp} Documentation {r.txt} {Public Headers} {a/x.h}");
    model->removeFolder(String("Sources"));
    EXPECT_EQ(var(project, Interfaces::Files), "Documentation r.txt {Public Headers} a/x.h");
    EXPECT_NE(var(project, Interfaces::Folders).find("Sources"), std::string::npos);
    model->removeFolder(String("Documentation"));
    EXPECT_EQ(var(project, Interfaces::Files), "{Public Headers} a/x.h");
    EXPECT_EQ(var(project, Interfaces::Folders).find("Documentation"), std::string::npos);

    set(project, Interfaces::Files, "S {a/x.cpp b/x.cpp c/y.cpp} T {d/z.h}");
    // By base name: the last file of a base name is the one removed, and a
    // second given file of that base name removes the same one again.
    model->removeMatchingFiles(TclObject("other/x.cpp q/x.cpp z.h"));
    EXPECT_EQ(var(project, Interfaces::Files), "S {a/x.cpp c/y.cpp} T {}");
    model->removeFileFromFolder(String("S"), String("nothing"));
    EXPECT_EQ(var(project, Interfaces::Files), "S {a/x.cpp c/y.cpp} T {}");

    set(project, Interfaces::Designs, "d1 d2 d1");
    model->removeDesign(String("d1"));
    EXPECT_EQ(var(project, Interfaces::Designs), "d2");

    set(project, Interfaces::Files, "{Linked Binaries} {l.a} {Other Binaries} {t.exe}");
    EXPECT_TRUE(model->isLinkedBinariesFile(String("l.a")));
    EXPECT_FALSE(model->isLinkedBinariesFile(String("t.exe")));
    EXPECT_TRUE(model->isOtherBinariesFile(String("t.exe")));
}

TEST_F(ProjectModelOpsTest, SimulationsAndIntersect3) {
    model->addSimulation(String("s1"));
    model->addSimulation(String("s2"));
    model->addSimulation(String("s1"));
    model->addSimulation(String(""));
    EXPECT_EQ(var(project, Interfaces::Simulations), "s1 s2");
    // Without TclX the command fails: the list stays as it was.
    model->removeSimulations(TclObject("s1"));
    EXPECT_EQ(var(project, Interfaces::Simulations), "s1 s2");
    run("package require Tclx");
    model->removeSimulations(TclObject("s1 s9"));
    EXPECT_EQ(var(project, Interfaces::Simulations), "s2");
    model->addVirtualPrototype(String("vp1"));
    model->removeVirtualPrototypes(TclObject("vp1"));
    EXPECT_EQ(var(project, Interfaces::VirtualPrototypes), "");

    // A path listed through the project's folder is listed already under
    // its full name: the list, and so the project file, stays as it was.
    const std::string folder = str(model->getProjectFileDirectory());
    set(project, Interfaces::Simulations, "{$PRJDIR/runs/r1}");
    set(project, Interfaces::VirtualPrototypes, "{$PRJDIR/a.vp}");
    model->addSimulation(String((folder + "/runs/r1").c_str()));
    model->addSimulation(String((folder + "/runs/./r1").c_str()));
    model->addVirtualPrototype(String((folder + "/a.vp").c_str()));
    EXPECT_EQ(var(project, Interfaces::Simulations), "{$PRJDIR/runs/r1}");
    EXPECT_EQ(var(project, Interfaces::VirtualPrototypes), "{$PRJDIR/a.vp}");
    // A new run in the project's folder is listed through it, so that the
    // list moves with a copied workspace; any other path as given.
    model->addSimulation(String((folder + "/runs/../sim/r2").c_str()));
    model->addSimulation(String("/elsewhere/r3"));
    EXPECT_EQ(var(project, Interfaces::Simulations),
              "{$PRJDIR/runs/r1} {$PRJDIR/sim/r2} /elsewhere/r3");
    // clang-format off
    const struct {
        std::string path;
        std::string listed;
    } cases[] = {
        {folder + "/sim/one",        "$PRJDIR/sim/one"},
        {folder + "//sim/./one/",    "$PRJDIR/sim/one"},
        {folder,                     folder},                 // the folder itself
        {folder + "x/one",           folder + "x/one"},        // a sibling folder
        {folder + "/a$b/one",        folder + "/a$b/one"},     // "$" would expand
        {"sim/one",                  "sim/one"},               // relative
        {"$PRJDIR/sim/one",          "$PRJDIR/sim/one"},
        {"",                         ""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(str(model->getPathInProjectForm(String(c.path.c_str()))), c.listed) << c.path;
}

TEST_F(ProjectModelOpsTest, GuessingTheDesignDocument) {
    auto* designs = project->getModel(_jyx_telva_v2::project::DesignMapModel::ID);
    ASSERT_NE(designs, nullptr);
    // The designs list first: its link keeps the map to the list's entries.
    set(project, Interfaces::Designs, "a/top.cpp b/top.cc");
    Document* tops[3];
    const char* names[3] = {"a/top.cpp", "b/top.cc", "top"};
    for (int i = 0; i < 3; ++i) {
        tops[i] = hold(new Document(document_test::typeA(), "Top"));
        designs->removeDesignDocument(String(names[i]));
        designs->addDesignDocument(String(names[i]), tops[i]);
    }
    EXPECT_EQ(model->guessDesignDocumentByDesignName(String("top")), tops[2]);  // in the map
    designs->removeDesignDocument(String("top"));
    EXPECT_EQ(model->guessDesignDocumentByDesignName(String("top")), tops[1]);  // last match
    EXPECT_EQ(model->guessDesignDocumentByDesignName(String("")), tops[0]);     // the first
    designs->addDesignDocument(String("top"), tops[2]);
    set(project, Interfaces::Designs, "top a/top.cpp");
    designs->removeDesignDocument(String("top"));
    designs->addDesignDocument(String("top"), tops[2]);
    EXPECT_EQ(model->guessDesignDocumentByDesignName(String("top")), tops[2]);
    set(project, Interfaces::Designs, "");
    EXPECT_EQ(model->guessDesignDocumentByDesignName(String("top")), nullptr);
}

// The designs list recomputed from the files, entry points found through the
// launcher on the object files of the build directory.
TEST_F(ProjectModelOpsTest, DesignsListFromTheObjectFiles) {
    std::string build = dir.path("projects/ops/build");
    run(("file mkdir {" + build + "}").c_str());
    // An object with sc_main and one without, compiled for real.
    writeText(dir.path("projects/main.cpp"),
              "extern \"C\" int sc_main(int, char**) { return 0; }\n");
    writeText(dir.path("projects/part.cpp"), "int part() { return 1; }\n");
    for (const char* name : {"main", "part"})
        ASSERT_EQ(std::system(("cc -c -o '" + build + "/" + name + ".o' '" + dir.path("projects/") +
                               name + ".cpp'")
                                  .c_str()),
                  0);
    const char* oldPath = std::getenv("PATH");
    testsupport::ScopedEnv launcher(
        "PATH", (sourceDir() + "/v2home/bin:" + (oldPath != nullptr ? oldPath : "")).c_str());
    testsupport::ScopedEnv noTypes("V2_DONT_LOAD_TYPES_DATA", "1");
    set(project, Interfaces::Files, "Sources {main.cpp part.cpp readme.h} Other {}");
    set(project, Interfaces::Designs, "outside/extra.cpp");
    model->updateSourcesAndDesignsList();
    EXPECT_EQ(var(project, Interfaces::Designs), "main.cpp");
    // The design outside the folders is kept in the first folder with a source.
    EXPECT_EQ(var(project, Interfaces::Files),
              "Sources {main.cpp outside/extra.cpp part.cpp readme.h} Other {}");
    // Without a source and without "Sources" nothing moves.
    set(project, Interfaces::Files, "Other {x.h}");
    set(project, Interfaces::Designs, "outside/extra.cpp");
    model->updateSourcesAndDesignsList();
    EXPECT_EQ(var(project, Interfaces::Files), "Other {x.h}");
    EXPECT_EQ(var(project, Interfaces::Designs), "");
    // An object path with blanks and quotes reaches the launcher as one word.
    run(("file mkdir {" + build + "/it's \"odd\"}").c_str());
    ASSERT_EQ(std::rename((build + "/main.o").c_str(), (build + "/it's \"odd\"/main.o").c_str()),
              0);
    EXPECT_TRUE(model->hasObjectScMainFunction(nullptr, "it's \"odd\"/main.o"));
    EXPECT_FALSE(model->hasObjectScMainFunction(nullptr, "part.o"));
    EXPECT_FALSE(model->hasObjectScMainFunction(nullptr, "missing.o"));
}

// The types database of the build: loaded when asked, not again while the
// file is unchanged, again after an unload or a change, never from a
// damaged file, and each load and unload reported to the load policy.
TEST_F(ProjectModelOpsTest, LoadingTheTypesDatabase) {
    std::string build = dir.path("projects/ops/build");
    run(("file mkdir {" + build + "}").c_str());
    std::string database = build + "/ops.tdb";
    auto* manager = Project::getWorkspace()->getProjectDataManager();
    {
        testsupport::ScopedEnv dont("V2_DONT_LOAD_TYPES_DATA", "1");
        writeText(database, readText(V2_TYPES_GOLDEN_FILE));
        EXPECT_FALSE(model->loadTypesData(false));
        EXPECT_TRUE(model->loadTypesData(true));
        model->unloadTypesData();
    }
    for (const char* value : {"10", "yes"}) {
        testsupport::ScopedEnv dont("V2_DONT_LOAD_TYPES_DATA", value);
        EXPECT_TRUE(model->loadTypesData(false)) << value;
        model->unloadTypesData();
    }
    EXPECT_TRUE(model->loadTypesData());
    EXPECT_NE(model->getTypesData(), nullptr);
    EXPECT_EQ(std::string(manager->getLastLoadedTypesDataList(5).getString()), "ops.v2p");
    unsigned runs = model->getMakeRunCount();
    EXPECT_TRUE(model->loadTypesData());  // unchanged: at once
    EXPECT_EQ(model->getMakeRunCount(), runs);
    model->unloadTypesData();
    EXPECT_FALSE(model->isTypesDataLoaded());
    EXPECT_EQ(std::string(manager->getLastLoadedTypesDataList(5).getString()), "");

    // A damaged database is no load, and is tried again next time.
    writeText(database, "not a types database");
    EXPECT_FALSE(model->loadTypesData());
    EXPECT_FALSE(model->isTypesDataLoaded());
    EXPECT_EQ(model->getTypesData(), nullptr);
    struct stat status;
    ASSERT_EQ(::stat(database.c_str(), &status), 0);
    writeText(database, readText(V2_TYPES_GOLDEN_FILE));
    struct timespec later[2] = {{status.st_mtime + 5, 0}, {status.st_mtime + 5, 0}};
    ::utimensat(AT_FDCWD, database.c_str(), later, 0);
    EXPECT_TRUE(model->loadTypesData());
    EXPECT_NE(model->getTypesData(), nullptr);
}

// With more loaded projects than the policy's limit, a project asked to
// give its types data back unloads it.
TEST_F(ProjectModelOpsTest, SuggestedUnloadAboveTheLimit) {
    testsupport::ScopedEnv limit("TELVA_LOADED_TYPESDATA_LIMIT", "1");
    WorkspaceBuilder(main, dir.path("work")).doBuild(nullptr);  // a manager with limit 1
    Document* first = createProject("first");
    Document* second = createProject("second");
    for (const char* name : {"first", "second"}) {
        run(("file mkdir {" + dir.path("projects/") + name + "/build}").c_str());
        writeText(dir.path("projects/") + name + "/build/" + name + ".tdb",
                  readText(V2_TYPES_GOLDEN_FILE));
    }
    Project* a = Project::getProject(first);
    Project* b = Project::getProject(second);
    ASSERT_TRUE(a->loadTypesData());
    a->suggestUnloadTypesData();  // two projects, limit 1
    EXPECT_FALSE(a->isTypesDataLoaded());
    b->suggestUnloadTypesData();  // not loaded: nothing
    EXPECT_FALSE(b->isTypesDataLoaded());
    testsupport::ScopedEnv wide("TELVA_LOADED_TYPESDATA_LIMIT", "5");
    Project::getWorkspace()->getProjectDataManager()->setLoadedTypesDataLimitFromEnvironment();
    ASSERT_TRUE(b->loadTypesData());
    b->suggestUnloadTypesData();
    EXPECT_TRUE(b->isTypesDataLoaded());
}

}  // namespace
}  // namespace project_test
