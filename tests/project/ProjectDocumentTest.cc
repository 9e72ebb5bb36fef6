// The project document and its file: the variables and defaults a build
// gives, the 30 saved entries, the ".v2p" file written on changes and read
// back whole, loading by file, without ".v2p", by project name, reloading,
// the dialog's messages and the exceptions, and creating projects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "document/DocumentManager.h"
#include "project/ProjectModelSupport.h"
#include "utl/Exception.h"

namespace project_test {
namespace {

using _jyx_telva_utl::Exception;

// The text of the exception `body` throws; "" when it throws none.
template <class F>
std::string thrownText(F body) {
    try {
        body();
    } catch (Exception* e) {
        return e->toString().c_str();
    }
    return "";
}

// The number of documents alive (unreferenced ones are not finalized here,
// so a document made and dropped by a call still counts).
size_t liveDocuments() {
    struct Count : _jyx_telva_utl::OutIterator<int> {
        size_t count = 0;
        void push(int) override { ++count; }
    } count;
    _jyx_telva_document::DocumentManager::singleton()->getAllDocuments(count);
    return count.count;
}

TEST_F(ProjectModelTest, NewDocumentHasTheDefaults) {
    Document* project = ProjectBuilder::buildProjectDocument(main);
    hold(project);
    discharge();
    struct Case {
        const _jyx_telva_object::InterfaceID* id;
        const char* value;
    } cases[] = {
        {&Interfaces::EnvProjectName, ""},
        {&Interfaces::PlatformName, ""},
        {&Interfaces::FormalDocumentFile, ""},
        {&Interfaces::ProjectLibraryType, "archive"},
        {&Interfaces::AlwaysCompileInCPPMode, "1"},
        {&Interfaces::IsUsePathVariables, "1"},
        {&Interfaces::HasTLMSupport, "0"},
        {&Interfaces::IsLoading, "0"},  // cleared by the save link's first run
        {&Interfaces::Folders,
         "Sources {*.c *.cpp *.C *.cxx *.cc} {Public Headers} {*.h *.hpp *.H *.hxx *.hh} "
         "Models *.mb Schematics {} Documentation {*.txt *.TXT *.doc *.DOC *.pdf *.PDF *.html "
         "*.HTML *.htm *.HTM *.ps *.PS} {Linked Binaries} {*.o *.a *.so} {Other Binaries} "
         "{*.exe *.x}"},
        {&Interfaces::ReadDocumentDialogTitle, "Load Project"},
        {&Interfaces::ReadDocumentDialogTypes, "{Project *.v2p} {{All Files} *}"},
    };
    for (const Case& c : cases) EXPECT_EQ(var(project, *c.id), c.value);
    TclObject dataList = Interfaces::getListFromModel(project, Interfaces::ProjectDataList);
    ASSERT_EQ(dataList.getElementCount(), 30);
    EXPECT_EQ(std::string(dataList.getElement(2).getString()), "Files pairlist");
    EXPECT_EQ(std::string(dataList.getElement(22).getString()), "IsUseDefaultLibraryPath");
    EXPECT_NE(Project::getProject(project), nullptr);
}

// A builder given a project file reads and registers it itself.
class FileBuilder : public _jyx_telva_v2::project::ProjectBuilderBase {
  public:
    using ProjectBuilderBase::ProjectBuilderBase;
};

TEST_F(ProjectModelTest, BuilderGivenAFileReadsAndRegistersIt) {
    writeText(dir.path("projects/given.v2p"),
              "# telva project file\nProjectName Given\nLinkPackages {tlm performance_analysis}\n");
    auto build = [&](const char* file, const char* name) {
        Document* project = hold(new Document(Interfaces::DocumentTypeProject, "P"));
        FileBuilder builder(project, String(file), String(name));
        builder.buildDocumentWorkspace();
        builder.doBuild(main);
        discharge();
        return project;
    };
    Document* given = build("given.v2p", "GivenName");
    EXPECT_EQ(projects()->getProjectDocument(String("given.v2p")), given);
    EXPECT_EQ(var(given, Interfaces::EnvProjectName), "GivenName");
    EXPECT_EQ(var(given, Interfaces::PlatformName), "GivenName");
    EXPECT_EQ(var(given, Interfaces::DocumentFile), "given.v2p");
    EXPECT_EQ(var(given, Interfaces::LinkPackages), "tlm");
    EXPECT_EQ(messages(), "");
    build("given.v2p", "Again");
    EXPECT_EQ(messages(), "{Project given.v2p is already loaded.}");
    run("set ::messages {}");
    set(main, Interfaces::ProjectsNamesMap, "gone.v2p Gone given.v2p GivenName");
    build("gone.v2p", "Gone");
    EXPECT_EQ(messages(), "{Cannot load file gone.v2p - the file cannot be read.}");
    EXPECT_EQ(var(main, Interfaces::ProjectsNamesMap), "given.v2p GivenName");
    EXPECT_EQ(projects()->getProjectDocument(String("gone.v2p")), nullptr);
}

TEST_F(ProjectModelTest, FixLoadedDataDropsRetiredPackages) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"a dorvelin_analysis b performance_analysis", "a b"},
        {"", ""},
        {"performance_analysis", ""},
    };
    for (const Case& c : cases) {
        Document* project = hold(new Document(Interfaces::DocumentTypeProject, "P"));
        struct Builder : _jyx_telva_v2::project::ProjectBuilderBase {
            using ProjectBuilderBase::ProjectBuilderBase;
        } builder(project, String(""), String(""));
        builder.buildDocumentWorkspace();
        builder.doBuild(main);
        set(project, Interfaces::LinkPackages, c.before);
        builder.fixProjectLoadedData();
        EXPECT_EQ(var(project, Interfaces::LinkPackages), c.after) << c.before;
    }
}

// Every saved variable survives a write and a load into a new workspace;
// the unsaved ones are not in the file; IsUseDefaultLibraryPath (no
// variable) is skipped.
TEST_F(ProjectModelTest, SaveAndReloadKeepsEveryVariable) {
    Document* project = createProject("round");
    ASSERT_NE(project, nullptr);
    struct Value {
        const _jyx_telva_object::InterfaceID* id;
        const char* value;
    } values[] = {
        {&Interfaces::ProjectName, "round trip"},
        {&Interfaces::ParentProjectName, ""},
        {&Interfaces::Files, "Sources {src/a.cpp {src/with blank.cpp}} {Public Headers} {}"},
        {&Interfaces::Designs, "top/main.cpp"},
        {&Interfaces::Simulations, "sim1 sim2"},
        {&Interfaces::SimulationNamesFiles, "{n f}"},
        {&Interfaces::VirtualPrototypes, "vp.x"},
        {&Interfaces::Folders, "Sources *.cpp {Linked Binaries} {*.o *.a *.so}"},
        {&Interfaces::IncludePaths, "{$PRJDIR/inc}"},
        {&Interfaces::PathVariables, "LIBDIR {/opt/lib dir}"},
        {&Interfaces::PreProcessorDefinitions, "A 1 B {}"},
        {&Interfaces::GeneralCompilationOptions, "-O2\n-g {braced} \"quoted\" $x [cmd]"},
        {&Interfaces::MakeOptions, "-k"},
        {&Interfaces::FileCompilationOptions, "src/a.cpp -O0"},
        {&Interfaces::AlwaysCompileInCPPMode, "0"},
        {&Interfaces::LinkDependencies, "other"},
        {&Interfaces::LinkPackages, "tlm"},
        {&Interfaces::LinkObjects, "x.o"},
        {&Interfaces::LinkOptions, "-lm"},
        {&Interfaces::ProjectLibraryType, "shared"},
        {&Interfaces::ProjectComponentsLibraryPath, "$PRJDIR/ifc"},
        {&Interfaces::ProjectWorkingDirectory, "$PRJDIR/out"},
        {&Interfaces::HasTLMSupport, "1"},
        {&Interfaces::CompiledWithTLMSupport, "1"},
        {&Interfaces::IsUsePathVariables, "0"},
        {&Interfaces::PlatformProvider, "acme"},
        {&Interfaces::PlatformName, "board"},
        {&Interfaces::PlatformVersion, "3"},
    };
    for (const Value& v : values) set(project, *v.id, v.value);
    set(project, Interfaces::LastDirectivesFile, "not saved");
    discharge();
    std::string file = dir.path("projects/round.v2p");
    std::string text = readText(file);
    EXPECT_EQ(text.find("LastDirectivesFile"), std::string::npos);
    EXPECT_EQ(text.find("IsUseDefaultLibraryPath"), std::string::npos);
    EXPECT_EQ(text.find("EnvProjectName"), std::string::npos);
    EXPECT_EQ(text.rfind("# telva project file\n", 0), 0u) << text;

    // A second workspace (the first one's projects gone) loads the file.
    WorkspaceBuilder(main, dir.path("work2")).doBuild(nullptr);
    load(file);
    Document* loaded = findByFile(String(file.c_str()));
    ASSERT_NE(loaded, nullptr);
    for (const Value& v : values) EXPECT_EQ(var(loaded, *v.id), v.value);
    EXPECT_EQ(var(loaded, Interfaces::LastDirectivesFile), "");
    EXPECT_EQ(var(loaded, Interfaces::EnvProjectName), "round trip");
    // Just loaded: not written back.
    EXPECT_EQ(readText(file), text);
}

TEST_F(ProjectModelTest, ReadingEvaluatesNothingAndRefusesDamagedFiles) {
    std::string file = dir.path("projects/evil.v2p");
    writeText(file, "# telva project file\nProjectName {[exec touch " + dir.path("hacked") +
                        "]}\nLinkOptions \"$env(HOME)\"\nUnknownEntry 1\n"
                        "IsUseDefaultLibraryPath 1\n");
    load(file);
    Document* loaded = findByFile(String(file.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(var(loaded, Interfaces::ProjectName), "[exec touch " + dir.path("hacked") + "]");
    EXPECT_EQ(var(loaded, Interfaces::LinkOptions), "$env(HOME)");
    EXPECT_NE(::access(dir.path("hacked").c_str(), F_OK), 0);

    for (const char* damaged : {"ProjectName {unclosed\n", "ProjectName a b\n", "not a header\n"}) {
        std::string path = dir.path("projects/damaged.v2p");
        writeText(path, std::string(damaged[0] == 'n' ? "" : "# telva project file\n") + damaged);
        Document* project = hold(ProjectBuilder::buildProjectDocument(main));
        set(project, Interfaces::DocumentFile, path.c_str());
        EXPECT_FALSE(Interfaces::loadFromFile(project)) << damaged;
        EXPECT_EQ(var(project, Interfaces::ProjectName), "") << damaged;
        ::unlink(path.c_str());
    }
}

// A damaged project file is never an empty project: the load command
// throws where it is damaged, keeps no project, writes no make file and
// leaves the file as it is; the builder given the file says the same in a
// message. A value a variable refuses is named the same way, and a loaded
// project reloaded from such a file keeps what it had.
TEST_F(ProjectModelTest, DamagedFilesAreRefusedWithWhereAndWhat) {
    const std::string header = "# telva project file\n";
    const std::string cannot = "Cannot read project file " + dir.path("projects/bad.v2p") + ": ";
    // clang-format off
    const struct {
        const char* what;
        std::string text;
        std::string reason;
    } cases[] = {
        {"unbalanced brace", header + "ProjectName bad\nFiles {Sources {a.cc}\n",
                             "line 3: the record does not end"},
        {"three words",      header + "ProjectName bad extra\n",
                             "line 2: the record is not a name and a value"},
        {"open quote",       header + "\nProjectName \"bad\n",
                             "line 3: the record does not end"},
        {"cut record",       header + "ProjectName bad\nFiles {Sources {{$PRJDIR/a.",
                             "line 3: the record does not end"},
        {"empty file",       "",
                             "line 1: the file is empty"},
        {"cut header",       "# telva proj",
                             "line 1: not a project file (its first line is not "
                             "\"# telva project file\")"},
        {"binary bytes",     header + "ProjectName bad\n\x01\x02\xff\xfe" + std::string(1, '\0') + "x\n",
                             "line 3: binary data, not text"},
        {"another kind",     "\x7f" "ELF\x01\x01\x01\n",
                             "line 1: not a project file (its first line is not "
                             "\"# telva project file\")"},
        {"refused value",    header + "ProjectName bad\nAlwaysCompileInCPPMode maybe\n",
                             "line 3: AlwaysCompileInCPPMode: the value \"maybe\" is refused"},
    };
    // clang-format on
    const std::string file = dir.path("projects/bad.v2p");
    for (const auto& c : cases) {
        writeText(file, c.text);
        EXPECT_EQ(thrownText([&] { load(file); }), cannot + c.reason + "\n") << c.what;
        EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 0u) << c.what;
        EXPECT_EQ(readText(file), c.text) << c.what;
        EXPECT_NE(::access(dir.path("work/bad.gmake").c_str(), F_OK), 0) << c.what;

        // The builder given the file (a project of the workspace's list).
        run("set ::messages {}");
        Document* built =
            hold(new Document(Interfaces::DocumentTypeProject, "DocumentTypeProject"));
        ProjectBuilder builder(built, String(file.c_str()), String(""));
        builder.buildDocumentWorkspace();
        builder.doBuild(main);
        discharge();
        EXPECT_EQ(messages(), "{" + cannot + c.reason + "}") << c.what;
        EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 0u) << c.what;
    }

    // Reloading a loaded project from a file with a refused value: the
    // project keeps its values.
    writeText(file, header + "ProjectName bad\nLinkOptions -lm\n");
    ASSERT_EQ(thrownText([&] { load(file); }), "");
    Document* loaded = findByFile(String(file.c_str()));
    ASSERT_NE(loaded, nullptr);
    writeText(file, header + "ProjectName bad\nLinkOptions -lz\nHasTLMSupport maybe\n");
    EXPECT_EQ(thrownText([&] { load(file, 1); }),
              cannot + "line 4: HasTLMSupport: the value \"maybe\" is refused\n");
    EXPECT_EQ(var(loaded, Interfaces::LinkOptions), "-lm");
    EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 1u);
}

TEST_F(ProjectModelTest, LoadingFindsTheFileByPathNameAndWithoutExtension) {
    writeText(dir.path("projects/alpha.v2p"), "# telva project file\nProjectName Alpha\n");
    // Without ".v2p", relative to PWD: FormalDocumentFile is the bare name.
    ASSERT_EQ(thrownText([&] { load("alpha"); }), "");
    Document* alpha = findByFile(String(dir.path("projects/alpha.v2p").c_str()));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(var(alpha, Interfaces::FormalDocumentFile), "alpha.v2p");
    EXPECT_EQ(var(alpha, Interfaces::EnvProjectName), "Alpha");
    EXPECT_EQ(var(main, Interfaces::ProjectsNamesMap), "alpha.v2p Alpha");
    EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 1u);
    EXPECT_EQ(::access(dir.path("work/Alpha.gmake").c_str(), F_OK), 0);

    // Loaded again, by file or by name, without reload: nothing happens,
    // and no document is left behind.
    size_t documents = liveDocuments();
    ASSERT_EQ(thrownText([&] { load(dir.path("projects/alpha.v2p")); }), "");
    ASSERT_EQ(thrownText([&] { load("Alpha"); }), "");
    EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 1u);
    EXPECT_EQ(liveDocuments(), documents);

    // Reloading re-reads the file into the same document and rewrites the
    // make file.
    writeText(dir.path("projects/alpha.v2p"),
              "# telva project file\nProjectName Alpha\nLinkOptions -lz\n");
    ASSERT_EQ(thrownText([&] { load("Alpha", 1); }), "");
    EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 1u);
    EXPECT_EQ(var(alpha, Interfaces::LinkOptions), "-lz");
    EXPECT_NE(readText(dir.path("work/Alpha.gmake")).find("\t-lz\n"), std::string::npos);

    // A name that is no file, with or without ".v2p", or a directory.
    ::mkdir(dir.path("projects/adir").c_str(), 0755);
    EXPECT_EQ(thrownText([&] { load("nothing"); }),
              "Invalid project name or project file: nothing\n");
    EXPECT_EQ(thrownText([&] { load(dir.path("projects/adir")); }),
              "Invalid project name or project file: " + dir.path("projects/adir") + "\n");
    EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 1u);
}

TEST_F(ProjectModelTest, DialogMessages) {
    writeText(dir.path("projects/beta.v2p"), "# telva project file\nProjectName Beta\n");
    writeText(dir.path("projects/cut.v2p"), "# telva project file\nProjectName {Beta\n");

    struct Case {
        std::string chosen;
        std::string message;
    } cases[] = {
        {"", ""},
        {dir.path("projects/none.v2p"),
         "Cannot open file " + dir.path("projects/none.v2p") + " -- the file does not exist."},
        {dir.path("projects/cut.v2p"), "Cannot read project file " + dir.path("projects/cut.v2p") +
                                           ": line 2: the record does not end"},
        {dir.path("projects/beta.v2p"), ""},
        {dir.path("projects/beta.v2p"), "Project Beta is already loaded."},
    };
    for (const Case& c : cases) {
        run("set ::messages {}");
        run(("proc ::UI::open_file_command {args} {return {" + c.chosen + "}}").c_str());
        load("");
        EXPECT_EQ(messages(), c.message.empty() ? "" : "{" + c.message + "}") << c.chosen;
    }
    EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 1u);
}

TEST_F(ProjectModelTest, CreatingProjects) {
    Document* first = createProject("fresh");
    Document* second = createProject("fresh2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both registered, each under its own formal file.
    EXPECT_EQ(projects()->getNumberOfLoadedProjects(), 2u);
    EXPECT_EQ(var(first, Interfaces::FormalDocumentFile), "fresh.v2p");
    EXPECT_EQ(var(first, Interfaces::ProjectWorkingDirectory), "$PRJDIR/$PRJFILE_BASENAME/build");
    EXPECT_EQ(var(first, Interfaces::ProjectComponentsLibraryPath),
              "$PRJDIR/$PRJFILE_BASENAME/interfaces");
    EXPECT_EQ(var(first, Interfaces::PlatformName), "fresh");
    EXPECT_EQ(var(main, Interfaces::ProjectsNamesMap), "fresh.v2p fresh fresh2.v2p fresh2");
    // The first one's file was written by the save link.
    EXPECT_EQ(
        thrownText([&] { ProjectBuilder::createProject("fresh", dir.path("projects").c_str()); }),
        "The file already exists " + dir.path("projects/fresh.v2p") + "\n");
    writeText(dir.path("projects/taken.v2p"), "");
    EXPECT_EQ(
        thrownText([&] { ProjectBuilder::createProject("taken", dir.path("projects").c_str()); }),
        "The file already exists " + dir.path("projects/taken.v2p") + "\n");
}

}  // namespace
}  // namespace project_test

namespace project_test {
namespace {

// The folder repair of a project read from a file: the binary folders are
// appended when "Linked Binaries" is missing, and Folders is not written
// otherwise.
TEST_F(ProjectModelTest, FixProjectFoldersAddsTheBinaryFolders) {
    Document* project = hold(ProjectBuilder::buildProjectDocument(main));
    set(project, Interfaces::Folders, "Sources *.cpp {Other Binaries} *.exe");
    Interfaces::fixProjectFolders(project);
    EXPECT_EQ(var(project, Interfaces::Folders),
              "Sources *.cpp {Other Binaries} *.exe {Linked Binaries} {*.o *.a *.so} "
              "{Other Binaries} {*.exe *.x}");
    run(("trace add variable [::Document::getModelVariableName " +
         std::to_string(project->getID()) + " Folders] write {lappend ::folderWrites 1;#}")
            .c_str());
    run("set ::folderWrites {}");
    Interfaces::fixProjectFolders(project);
    EXPECT_EQ(run("llength $::folderWrites"), "0");
}

}  // namespace
}  // namespace project_test
