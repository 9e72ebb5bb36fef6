// The project, design, files and code-file maps: their events, the
// same-file tests through a symbolic link and an environment reference,
// lookups by simple name, and the links that keep the files map current.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "project/CodeFileMap.h"
#include "project/FilesMap.h"
#include "project/ProjectInterfaces.h"
#include "project/ProjectMaps.h"
#include "project/ProjectTestSupport.h"
#include "utl/Env.h"
#include "utl/Exception.h"

namespace project_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::FilesMapEntry;
using _jyx_telva_v2::FilesMapModel;
using _jyx_telva_v2::ProjectMapEvent;
using _jyx_telva_v2::ProjectMapListener;
using _jyx_telva_v2::ProjectMapModel;
using _jyx_telva_v2::project::CodeFileMapModel;
using _jyx_telva_v2::project::DesignMapEvent;
using _jyx_telva_v2::project::DesignMapListener;
using _jyx_telva_v2::project::DesignMapModel;
namespace project = _jyx_telva_v2::project;

// Records "action path [old]" per event; throws after recording when asked.
class MapRecorder : public ProjectMapListener, public DesignMapListener {
  public:
    explicit MapRecorder(bool throws = false) : throws(throws) {}
    // The event is logged before the throw, so a throwing recorder's log still shows each call it
    // received; ProjectMapEvents compares both logs for that reason.
    void fire(const ProjectMapEvent& event) override {
        log.push_back(str(event.action) + " " + str(event.path) + " " + str(event.oldPath));
        if (throws) _jyx_telva_utl::Exception::throwException(String("listener failed"));
    }
    // Design events are logged without an old path, and the throws flag is not consulted here, so
    // a recorder built to throw does so for project events only.
    void fire(const DesignMapEvent& event) override {
        log.push_back(str(event.action) + " " + str(event.path));
    }
    std::vector<std::string> log;
    bool throws;
};

class MapsTest : public ProjectTest {
  protected:
    String at(const std::string& name) { return String(dir.path(name).c_str()); }
};

// Events report what was asked, not what changed: the repeated add, the two refused renames and
// the removal of an unknown path each appear in the expected log beside the calls that took
// effect.
TEST_F(MapsTest, ProjectMapEvents) {
    ObjRef<ProjectMapModel> map(new ProjectMapModel);
    ObjRef<MapRecorder> thrower(new MapRecorder(true));
    ObjRef<MapRecorder> recorder(new MapRecorder);
    // The thrower is added ahead of the recorder, so the recorder's full log shows that an
    // exception from one listener does not end the round.
    map->addListener(thrower);
    map->addListener(recorder);
    Document* a = makeDocument(document_test::typeA(), "A");
    Document* b = makeDocument(document_test::typeA(), "B");
    map->addProjectDocument(String("/p/a.v2p"), a);
    map->addProjectDocument(String("/p/a.v2p"), b);
    EXPECT_EQ(map->getProjectDocument(String("/p/a.v2p")), a) << "the first document stays";
    map->addProjectDocument(String("/p/b.v2p"), b);
    // With a.v2p and b.v2p as keys, renaming a to b is refused because b is taken, and renaming x
    // to y finds no x. The count stays 2 and both documents keep their keys.
    map->renameProjectPath(String("/p/a.v2p"), String("/p/b.v2p"));  // new is a key
    map->renameProjectPath(String("/p/x.v2p"), String("/p/y.v2p"));  // old is none
    EXPECT_EQ(map->getNumberOfLoadedProjects(), 2u);
    // The target is free this time, so document a moves to c.v2p and its old key answers null.
    map->renameProjectPath(String("/p/a.v2p"), String("/p/c.v2p"));
    EXPECT_EQ(map->getProjectDocument(String("/p/c.v2p")), a);
    EXPECT_EQ(map->getProjectDocument(String("/p/a.v2p")), nullptr);
    map->removeProjectDocument(String("/p/none.v2p"));
    map->removeProjectDocument(String("/p/b.v2p"));
    // Removing b.v2p leaves c.v2p as the sole key, so the first document must be a.
    EXPECT_EQ(map->getFirstProjectDocument(), a);
    // Eight calls give eight entries. In a rename the new path comes first and the old one second;
    // for add and remove the old path prints as <null>.
    const std::vector<std::string> expected = {
        "add /p/a.v2p <null>",       "add /p/a.v2p <null>",      "add /p/b.v2p <null>",
        "rename /p/b.v2p /p/a.v2p",  "rename /p/y.v2p /p/x.v2p", "rename /p/c.v2p /p/a.v2p",
        "remove /p/none.v2p <null>", "remove /p/b.v2p <null>"};
    EXPECT_EQ(recorder->log, expected) << "a listener that throws stops no other";
    EXPECT_EQ(thrower->log, expected);
}

// The map holds one key, real/a.v2p, and is asked for it through a symbolic link and through two
// forms of environment reference.
TEST_F(MapsTest, TheSameProjectSpeltDifferently) {
    ::mkdir(dir.path("real").c_str(), 0755);
    writeText(dir.path("real/a.v2p"), "");
    ::symlink(dir.path("real").c_str(), dir.path("link").c_str());
    ::link(dir.path("real/a.v2p").c_str(), dir.path("real/hard.v2p").c_str());
    testsupport::ScopedEnv place("PROJECTS_PLACE", dir.path("real").c_str());
    _jyx_telva_utl::Environ::updateProcessEnviron(true);

    ObjRef<ProjectMapModel> map(new ProjectMapModel);
    Document* a = makeDocument(document_test::typeA(), "A");
    map->addProjectDocument(at("real/a.v2p"), a);
    struct Case {
        std::string path;
        bool exists;
    };
    // The hard link shares the file with the key, yet it must not match: hard.v2p differs from
    // a.v2p in its last element. Being the same file is therefore not enough; the last elements
    // must agree too.
    const Case cases[] = {
        {dir.path("real/a.v2p"), true},     {dir.path("link/a.v2p"), true},
        {"$PROJECTS_PLACE/a.v2p", true},    {"${PROJECTS_PLACE}/a.v2p", true},
        {dir.path("real/hard.v2p"), false},  // another last element
        {dir.path("real/b.v2p"), false},
    };
    for (const Case& c : cases) {
        // Both lookups must agree on each spelling: where one says the project exists, the other
        // returns its document, and otherwise null.
        EXPECT_EQ(map->doesProjectExist(String(c.path.c_str())), c.exists) << c.path;
        EXPECT_EQ(map->checkProjectExist(String(c.path.c_str())), c.exists ? a : nullptr) << c.path;
    }
    // A key without a document falls back to another key naming its file.
    map->addProjectDocument(at("link/a.v2p"), nullptr);
    // Two keys now name one file: link/a.v2p with a null document and real/a.v2p with a. The exact
    // key is found but has nothing to give, so the answer comes from the other key.
    EXPECT_EQ(map->checkProjectExist(at("link/a.v2p")), a);
}

// Keys are recorded relative to PWD (the user's directory, which the
// process's own working directory need not be): a relative key or path is
// compared from there.
TEST_F(MapsTest, RelativeKeysAreTakenFromPwd) {
    ::mkdir(dir.path("work").c_str(), 0755);
    ::mkdir(dir.path("work/sub").c_str(), 0755);
    writeText(dir.path("work/sub/p.v2p"), "");
    ::mkdir(dir.path("elsewhere").c_str(), 0755);
    ::mkdir(dir.path("elsewhere/sub").c_str(), 0755);
    writeText(dir.path("elsewhere/sub/p.v2p"), "");
    // The process works in "elsewhere", which has a file of the same
    // relative name; the user's directory is "work".
    char* here = ::getcwd(nullptr, 0);
    // The working directory belongs to the whole process, so it is saved above and put back at the
    // end; otherwise later tests in the same run would start from here.
    ASSERT_EQ(::chdir(dir.path("elsewhere").c_str()), 0);
    // PWD now disagrees with getcwd. That disagreement is what lets the last case below tell which
    // of the two a relative key is resolved against.
    testsupport::ScopedEnv pwd("PWD", dir.path("work").c_str());

    ObjRef<ProjectMapModel> map(new ProjectMapModel);
    Document* p = makeDocument(document_test::typeA(), "P");
    map->addProjectDocument(String("sub/p.v2p"), p);
    struct Case {
        std::string path;
        bool exists;
    };
    // From PWD the key means work/sub/p.v2p, so that absolute path and ./sub/p.v2p both match.
    // Were the key resolved from the working directory, the elsewhere path would match instead.
    const Case cases[] = {
        {"sub/p.v2p", true},                       // the key itself
        {dir.path("work/sub/p.v2p"), true},        // the key's file, absolute
        {"./sub/p.v2p", true},                     // spelt otherwise, from PWD
        {dir.path("elsewhere/sub/p.v2p"), false},  // the process's directory's file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map->doesProjectExist(String(c.path.c_str())), c.exists) << c.path;
        EXPECT_EQ(map->checkProjectExist(String(c.path.c_str())), c.exists ? p : nullptr) << c.path;
    }
    ASSERT_EQ(::chdir(here), 0);
    // getcwd, given a null buffer, allocates the string itself, so the caller has to free it, and
    // only after the chdir that uses it.
    std::free(here);
}

TEST_F(MapsTest, DesignMap) {
    ObjRef<DesignMapModel> map(new DesignMapModel);
    ObjRef<MapRecorder> recorder(new MapRecorder);
    map->addListener(recorder);
    Document* top = makeDocument(document_test::typeA(), "Top");
    map->addDesignDocument(String("src/top.cpp"), top);
    // A null document still makes a key: doesDesignExist is true for src/other.cpp below although
    // there is no document behind it.
    map->addDesignDocument(String("src/other.cpp"), nullptr);
    // Adding an existing key again, here with null, does not overwrite: src/top.cpp keeps top.
    map->addDesignDocument(String("src/top.cpp"), nullptr);
    EXPECT_EQ(map->getDesignDocument(String("src/top.cpp")), top);
    EXPECT_TRUE(map->doesDesignExist(String("src/other.cpp")));
    // Design keys are compared as written, so a leading ./ is enough to miss, unlike in the
    // project map, where ./sub/p.v2p finds sub/p.v2p.
    EXPECT_FALSE(map->doesDesignExist(String("./src/top.cpp"))) << "no same-file test";
    map->removeDesignDocument(String("src/none.cpp"));
    map->removeDesignDocument(String("src/other.cpp"));
    EXPECT_EQ(map->getFirstDesignDocument(), top);
    // As with the project map, the add that changed nothing and the removal of an unknown path are
    // reported too.
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"add src/top.cpp", "add src/other.cpp", "add src/top.cpp",
                                        "remove src/none.cpp", "remove src/other.cpp"}));
}

// A project document under a workspace document, with the variables the
// files map reads and its link.
class MapsProjectBuilder : public _jyx_telva_document::tcl::DocumentBuilder,
                           public project::Interfaces {
  public:
    // The workspace is built here, so a caller has only doBuild left to call. The name and files
    // pointers are kept, not copied; they must stay valid until the variables are created from
    // them, which the string literals passed below do.
    MapsProjectBuilder(Document* document, const char* name, const char* files)
        : DocumentBuilder(document), name(name), files(files) {
        buildDocumentWorkspace();
    }
    void createVariables() override {
        DocumentBuilder::createVariables();
        // Both name variables start with the same value, so a new project does not look like a
        // renamed one.
        addTclStringVariable(EnvProjectName, "EnvProjectName", name);
        addTclStringVariable(OldEnvProjectName, "OldEnvProjectName", name);
        addTclListVariable(Files, "Files", TclObject(files));
    }
    void createLinks() override {
        DocumentBuilder::createLinks();
        new project::ProjectFilesMapLink(getDocument());
    }
    const char* name;
    const char* files;
};

// Nothing here inserts into the files map directly. Its entries come from the Files variables of
// two projects, carried over by the link that MapsProjectBuilder creates.
TEST_F(MapsTest, FilesMapLookupsAndItsLink) {
    Document* main = makeWorkspaceDocument();
    FilesMapModel* files = main->getModel(FilesMapModel::ID);
    Document* one = makeDocument(document_test::typeB(), "Project");
    // The builder is a temporary, gone at the end of the statement. The link created during the
    // build goes on working without it, as the later changes to Files and EnvProjectName show.
    MapsProjectBuilder(one, "One", "Sources {src/a.cpp b/x.h} Headers {a/x.h} Models {m.mb}")
        .doBuild(main);
    Document* two = makeDocument(document_test::typeB(), "Project");
    MapsProjectBuilder(two, "Two", "Sources {$(PRJDIR)/x.h}").doBuild(main);
    // Four files of One (a.cpp, two x.h, m.mb) and one of Two make five; equal simple names in
    // different directories are separate entries.
    EXPECT_EQ(files->size(), 5u);

    // One lists b/x.h before a/x.h, so the answer's order comes from the directory and not from
    // the Files list.
    EXPECT_EQ(std::string(files->findFile(String("x.h"), String("One")).getString()), "a/x.h b/x.h")
        << "ordered by directory";
    // Only the last element of the path counts: /else/where is ignored, and of the two x.h entries
    // the first by directory, a/x.h, is returned.
    EXPECT_EQ(str(files->getProjectPathName(String("/else/where/x.h"), String("One"))), "a/x.h");
    // An empty project name searches all projects. The braces are Tcl list quoting, needed because
    // the element contains a dollar sign.
    EXPECT_EQ(std::string(files->findFile(String("x.h"), String("")).getString()),
              "{$(PRJDIR)/x.h} a/x.h b/x.h")
        << "every project";
    // A null project name acts like the empty one, while an empty file name finds nothing.
    EXPECT_EQ(std::string(files->findFile(String("a.cpp"), String()).getString()), "src/a.cpp");
    EXPECT_TRUE(files->findFile(String("none.h"), String()).isNull());
    EXPECT_TRUE(files->findFile(String(""), String()).isNull());

    project::FilesMapBuilder builder;
    builder.filesMap = files;
    // The directory q is listed nowhere; m.mb matches by its simple name, and only in One. A null
    // document asks about any project.
    EXPECT_TRUE(builder.belongsToAProject(String("q/m.mb"), one));
    EXPECT_FALSE(builder.belongsToAProject(String("q/m.mb"), two));
    EXPECT_TRUE(builder.belongsToAProject(String("q/m.mb"), nullptr));

    // The link: a new Files list, a rename, an emptied list.
    one->getModel(project::Interfaces::Files)->setValue(TclObject("Sources {src/c.cpp}"));
    // Setting Files replaces the project's entries instead of adding to them, so a.cpp is gone
    // once c.cpp arrives.
    EXPECT_TRUE(files->findFile(String("a.cpp"), String()).isNull());
    EXPECT_EQ(std::string(files->findFile(String("c.cpp"), String("One")).getString()),
              "src/c.cpp");
    // A rename moves the entries: c.cpp is found under Uno and no longer under One, without Files
    // being set again.
    one->getModel(project::Interfaces::EnvProjectName)->setValue(TclObject("Uno"));
    EXPECT_TRUE(files->findFile(String("c.cpp"), String("One")).isNull());
    EXPECT_EQ(std::string(files->findFile(String("c.cpp"), String("Uno")).getString()),
              "src/c.cpp");
    one->getModel(project::Interfaces::Files)->setValue(TclObject(""));
    EXPECT_TRUE(files->findFile(String("c.cpp"), String()).isNull());
    // The emptied list removed the last entry of the first project; the one left is Two's x.h.
    EXPECT_EQ(files->size(), 1u);

    // Full paths through the script library: the listed file, its reference
    // replaced from the environment.
    ::mkdir(dir.path("proj").c_str(), 0755);
    writeText(dir.path("proj/x.h"), "");
    testsupport::ScopedEnv prjdir("PRJDIR", dir.path("proj").c_str());
    // Two lists $(PRJDIR)/x.h, and PRJDIR now names proj, so the result is proj/x.h. A file that
    // is not listed gives an empty string, not null.
    EXPECT_EQ(str(files->getFullPathName(String("x.h"), String("Two"))), dir.path("proj/x.h"));
    EXPECT_EQ(str(files->getFullPathName(String("absent.h"), String("Two"))), "");
}

TEST_F(MapsTest, CodeFileKeysAreFiles) {
    ::mkdir(dir.path("real").c_str(), 0755);
    writeText(dir.path("real/top.cpp"), "");
    ::symlink(dir.path("real").c_str(), dir.path("link").c_str());
    testsupport::ScopedEnv place("CODE_PLACE", dir.path("real").c_str());
    ObjRef<CodeFileMapModel> map(new CodeFileMapModel);
    map->insert(at("real/top.cpp"), String("/build/src/top.cpp"));
    // Through the link this is real/top.cpp again, so the first entry wins and /other/top.cpp is
    // not recorded, as the reverse lookup below confirms.
    map->insert(at("link/top.cpp"), String("/other/top.cpp"));  // the same file: dropped
    // No such file is created, so this key cannot be matched as a file; it is still kept, and
    // found again by the same spelling.
    map->insert(String("gone/x.cpp"), String("/build/x.cpp"));
    EXPECT_EQ(map->size(), 2u);
    EXPECT_EQ(str(map->getCodeFileName(at("link/top.cpp"))), "/build/src/top.cpp");
    EXPECT_EQ(str(map->getCodeFileName(String("$CODE_PLACE/top.cpp"))), "/build/src/top.cpp");
    // With the reference replaced the path reads real/../real/top.cpp, which is the key's file
    // again.
    EXPECT_EQ(str(map->getCodeFileName(String("$(CODE_PLACE)/../real/top.cpp"))),
              "/build/src/top.cpp");
    EXPECT_EQ(str(map->getCodeFileName(String("gone/x.cpp"))), "/build/x.cpp");
    EXPECT_EQ(str(map->getCodeFileName(String("gone/y.cpp"))), "<null>");
    // The reverse lookup returns the key as it was first inserted, not the spelling through the
    // link.
    EXPECT_EQ(str(map->getProjectFileName(String("/build/src/top.cpp"))), dir.path("real/top.cpp"));
    EXPECT_EQ(str(map->getProjectFileName(String("/other/top.cpp"))), "<null>");
    // Without a types database a rebuild leaves the map empty.
    Document* project = makeDocument(document_test::typeB(), "Project");
    // The earlier entries do not survive: rebuild discards them even when it has nothing to put in
    // their place.
    map->rebuild(project);
    EXPECT_EQ(map->size(), 0u);
    EXPECT_EQ(str(map->getCodeFileName(at("real/top.cpp"))), "<null>");
}

}  // namespace
}  // namespace project_test
