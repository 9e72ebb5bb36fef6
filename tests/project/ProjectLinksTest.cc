// The project links: one write of the project file and its make file per
// discharge after saved variables change, none otherwise, the writer's
// reports, preloading once, names, sub-projects, default folders; the
// designs-list link; the compilation model with a fake build.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "project/Compilation.h"
#include "project/ProjectLinks.h"
#include "project/ProjectModelSupport.h"
#include "project/Workspace.h"

namespace project_test {
namespace {

using _jyx_telva_v2::compilation::Compilation;
using _jyx_telva_v2::compilation::CompilationEvent;
using _jyx_telva_v2::compilation::CompilationListener;
using _jyx_telva_v2::compilation::CompilationModel;
using _jyx_telva_v2::compilation::CompilationStatus;
using _jyx_telva_v2::project::builder::DesignsListLink;

// Fixture for a saved project named "links" whose writer is wrapped in a counter. A test changes
// variables with set, lets the deferred work happen with discharge, then compares writes(), the
// files on disk and messages().
class ProjectLinksTest : public ProjectModelTest {
  protected:
    // The order matters: the base fixture comes first, then the writer is wrapped, then the
    // project is created, so creation already goes through the counting writer.
    void SetUp() override {
        ProjectModelTest::SetUp();
        // The writer counts its calls; with ::writeReport set it writes
        // nothing and leaves that report in ErrorMessage (a refusal the
        // user made, or its own failure text).
        run("set ::writes 0; set ::writeReport {}\n"
            "rename ::Document::writeDocumentFile ::Document::realWrite\n"
            "proc ::Document::writeDocumentFile {file doc list} {\n"
            "    incr ::writes\n"
            "    if {$::writeReport ne {}} {\n"
            "        set [::Document::getModelVariableName $doc ErrorMessage] $::writeReport\n"
            "        return 1\n"
            "    }\n"
            "    return [::Document::realWrite $file $doc $list]}");
        project = createProject("links");
        ASSERT_NE(project, nullptr);
        model = Project::getProject(project);
        // Creating the project may itself have written, so the count goes back to zero and the
        // tests can compare it with absolute numbers.
        run("set ::writes 0");
    }
    // The counter lives in the Tcl interpreter and is cumulative, so a test that expects no
    // further write compares with the earlier number, not with zero.
    int writes() { return std::stoi(run("set ::writes")); }

    // Two views of the same project: the document holds the variables that the tests set and read,
    // and the model, looked up from it, offers the operations.
    Document* project = nullptr;
    Project* model = nullptr;
};

TEST_F(ProjectLinksTest, OneWritePerDischargeOfSavedVariables) {
    // Copied before ProjectName changes. The make file is read from this path after the write, so
    // the test also requires that the rename leaves it in place.
    std::string makefile = model->getMakefilePath().c_str();
    set(project, Interfaces::ProjectName, "renamed");
    set(project, Interfaces::LinkOptions, "-lm");
    set(project, Interfaces::PlatformVersion, "7");
    EXPECT_EQ(writes(), 0);  // deferred
    discharge();
    // Three variables changed, one write: the changes are collected until the discharge and do not
    // each cause their own.
    EXPECT_EQ(writes(), 1);
    EXPECT_NE(readText(dir.path("projects/links.v2p")).find("LinkOptions -lm"), std::string::npos);
    // The tab and the line end around the option require it to stand alone on its own indented
    // line, so a longer option that merely contains -lm would not match.
    EXPECT_NE(readText(makefile).find("\t-lm\n"), std::string::npos);
    // Variables that are not saved write nothing.
    for (const auto* id :
         {&Interfaces::LastDirectivesFile, &Interfaces::ObjectFileDB, &Interfaces::DirectoryName})
        set(project, *id, "x");
    set(project, Interfaces::VPDesigns, "x");
    set(project, Interfaces::IsCompiling, "1");
    // Nothing saved has changed since the last discharge, so the cumulative count has to stay at
    // 1.
    discharge();
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(messages(), "");
}

// FileCompilationOptions is saved: changed alone, it is written like any
// other saved variable (it once was saved but not watched, so a change of it
// alone wrote neither the project file nor the make file).
TEST_F(ProjectLinksTest, FileCompilationOptionsAloneIsWritten) {
    set(project, Interfaces::FileCompilationOptions, "a.cpp -O0");
    discharge();
    EXPECT_EQ(writes(), 1);
    // The value contains a space, so it is stored as a braced list element, unlike the plain -lm
    // of the test above.
    EXPECT_NE(readText(dir.path("projects/links.v2p")).find("FileCompilationOptions {a.cpp -O0}"),
              std::string::npos);
    EXPECT_EQ(messages(), "");
}

// Every entry of ProjectDataList that names a variable of the document,
// changed alone, is written: one write per discharge, its new value in the
// file.
TEST_F(ProjectLinksTest, EverySavedFieldChangedAloneIsWritten) {
    // The project file's records as a dictionary (name -> value).
    run("proc ::records {file} {\n"
        "    set f [open $file]; gets $f; set text [read $f]; close $f\n"
        "    set records {}; set record {}\n"
        "    foreach line [split $text \\n] {\n"
        "        append record $line \\n\n"
        "        if {[info complete $record] && [string trim $record] ne {}} {\n"
        "            dict set records {*}[string trim $record]; set record {}}}\n"
        "    return $records}");
    std::string id = std::to_string(project->getID());
    // The variable's text is parsed as a list whose entries are a name and, optionally, a kind
    // such as list or pairlist.
    TclObject entries(var(project, Interfaces::ProjectDataList).c_str());
    ASSERT_GT(entries.getElementCount(), 0);
    int expected = 0;
    int walked = 0;
    for (int i = 0; i < entries.getElementCount(); ++i) {
        TclObject entry = entries.getElement(i);
        std::string name = entry.getElement(0).getString();
        std::string kind = entry.getElementCount() > 1 ? entry.getElement(1).getString() : "";
        // The lookup raises an error for a name that is not a variable of the document. The catch
        // turns that into an empty string, so the entry is skipped below and the test goes on.
        std::string variable = run(("if {[catch {::Document::getModelVariableName " + id + " " +
                                    name + "} v]} {set v {}} else {set v}")
                                       .c_str());
        if (variable.empty() || run(("info exists " + variable).c_str()) != "1") continue;
        ++walked;
        std::string old = run(("set " + variable).c_str());
        // The new value has to differ from the old one, or nothing would have changed, and has to
        // suit the kind. For entry 3 a pairlist gets "key3 value", an even number of elements, and
        // a list gets "element3". A flag is flipped between 0 and 1, and other values become
        // "changed3".
        std::string value = kind == "pairlist" ? "key" + std::to_string(i) + " value"
                            : kind == "list"   ? "element" + std::to_string(i)
                            : old == "0"       ? "1"
                            : old == "1"       ? "0"
                                               : "changed" + std::to_string(i);
        // The variable is set directly by its Tcl name. The braces keep a value with a space, such
        // as a pairlist's, a single word.
        run(("set " + variable + " {" + value + "}").c_str());
        discharge();
        // Since the count is cumulative, expected grows by one per entry walked. A missing write
        // and a surplus one both show up here, under the name of the entry that caused them.
        EXPECT_EQ(writes(), ++expected) << name;
        // The records helper drops the header line and joins lines until they form a complete Tcl
        // list, so a value spread over several lines still reads back whole.
        EXPECT_EQ(
            run(("dict get [::records {" + dir.path("projects/links.v2p") + "}] " + name).c_str()),
            value)
            << name;
    }
    // Guards the skip above: without this count, a loop that passed over its entries would succeed
    // without having tested them.
    EXPECT_EQ(walked, entries.getElementCount() - 1);  // all but IsUseDefaultLibraryPath
    EXPECT_EQ(messages(), "");
}

TEST_F(ProjectLinksTest, WriterReportsAreShownButNotConfirmed) {
    // In this mode the wrapped writer still returns 1, so the report can be recognized only by the
    // text it leaves in ErrorMessage.
    run("set ::writeReport {not confirmed}");
    set(project, Interfaces::LinkOptions, "-la");
    set(project, Interfaces::ErrorMessage, "kept");
    discharge();
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(messages(), "");
    // The writer replaced "kept" with its report, so finding "kept" again shows that the earlier
    // text was put back after the write.
    EXPECT_EQ(var(project, Interfaces::ErrorMessage), "kept");
    run("set ::writeReport {Disk full}");
    set(project, Interfaces::LinkOptions, "-lb");
    discharge();
    // Any other report is shown. The braces come from the list of messages, where a text with a
    // space is quoted as one element.
    EXPECT_EQ(messages(), "{Disk full}");
    EXPECT_EQ(var(project, Interfaces::ErrorMessage), "kept");
    // A writer that refuses without a word: the command's own text.
    run("set ::messages {}; set ::writeReport {}\n"
        "proc ::Document::writeDocumentFile {args} {incr ::writes; return 0}");
    set(project, Interfaces::LinkOptions, "-lc");
    discharge();
    // The return value 0 with no report is the other way to fail. The list of messages was emptied
    // first, so this text stands alone in it.
    EXPECT_EQ(messages(), "{Cannot write to " + dir.path("projects/links.v2p") + "}");
}

TEST_F(ProjectLinksTest, PreloadsOnceWhenThePolicyAllows) {
    // The types data is looked for in the build folder under the project's own folder, so that
    // folder has to exist before the file is written and the project is loaded.
    run(("file mkdir {" + dir.path("projects/links/build") + "}").c_str());
    writeText(dir.path("projects/links/build/links.tdb"), readText(V2_TYPES_GOLDEN_FILE));
    std::string file = dir.path("projects/links.v2p");
    // The load below reads this file from disk, so the write made when the fixture created the
    // project must have happened.
    ASSERT_EQ(readText(file).empty(), false);
    // A new workspace whose last session had this project's types data:
    // the policy's keys are the projects' formal files, relative to PWD
    // (the fixture's "projects" folder), not the files as found.
    WorkspaceBuilder(main, dir.path("work2")).doBuild(nullptr);
    set(main, Interfaces::LastLoadedData, "links.v2p");
    load(file);
    // The document is looked up by its full path, although its formal file, checked next, is the
    // relative name that the policy uses as its key.
    Document* loaded = findByFile(String(file.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(var(loaded, Interfaces::FormalDocumentFile), "links.v2p");
    Project* again = Project::getProject(loaded);
    EXPECT_TRUE(again->getPreloadFlag());
    EXPECT_TRUE(again->isTypesDataLoaded());
    // Never asked again: unloaded, another IsLoading change loads nothing.
    again->unloadTypesData();
    set(loaded, Interfaces::IsLoading, "1");
    set(loaded, Interfaces::IsLoading, "0");
    discharge();
    EXPECT_FALSE(again->isTypesDataLoaded());
    // Loading fills many saved variables, and the discharge above would have written any change
    // still pending.
    EXPECT_EQ(writes(), 0);  // the project just read was not written back
}

TEST_F(ProjectLinksTest, NamesAreDerivedOnceAndRenamesRefreshTheMap) {
    // Built bare, without createProject, so that its variables can be set one at a time: both file
    // variables are in place before the name is, which is when the environment name is derived.
    Document* other = hold(ProjectBuilder::buildProjectDocument(main));
    set(other, Interfaces::DocumentFile, dir.path("projects/o.v2p").c_str());
    set(other, Interfaces::FormalDocumentFile, "o.v2p");
    set(other, Interfaces::ProjectName, "links");  // taken by the project
    // "links" already belongs to the fixture's project, so a number is appended: "links" becomes
    // "links1".
    EXPECT_EQ(var(other, Interfaces::EnvProjectName), "links1");
    EXPECT_EQ(var(other, Interfaces::OldEnvProjectName), "links1");
    set(other, Interfaces::ProjectName, "new name");
    // The second name is free, yet the derived one stays: it is not computed again on a rename.
    EXPECT_EQ(var(other, Interfaces::EnvProjectName), "links1");
    // The map pairs a project's formal file with its environment name, here o.v2p with links1.
    EXPECT_NE(var(main, Interfaces::ProjectsNamesMap).find("o.v2p links1"), std::string::npos);
}

TEST_F(ProjectLinksTest, SubProjectsAreAKeyedSet) {
    Document* parent = project;
    std::vector<Document*> children;
    for (const char* name : {"c1", "c2"}) {
        Document* child = createProject(name);
        children.push_back(child);
        set(child, Interfaces::ParentProjectName, "links");
        EXPECT_EQ(var(child, Interfaces::IsSubProject), "1");
    }
    // A flat list alternating child name and child file, in the order in which the children named
    // their parent.
    EXPECT_EQ(var(parent, Interfaces::SubProjects),
              "c1 " + dir.path("projects/c1.v2p") + " c2 " + dir.path("projects/c2.v2p"));
    // Refreshed, not duplicated, when the child's file changes.
    set(children[0], Interfaces::DocumentFile, dir.path("projects/moved.v2p").c_str());
    set(children[0], Interfaces::ParentProjectName, "");
    EXPECT_EQ(var(children[0], Interfaces::IsSubProject), "1");  // not cleared
    set(children[0], Interfaces::ParentProjectName, "links");
    // Naming the parent again finds the existing c1 key: its file is replaced and its place before
    // c2 is kept, so there are still two pairs and not three.
    EXPECT_EQ(var(parent, Interfaces::SubProjects),
              "c1 " + dir.path("projects/moved.v2p") + " c2 " + dir.path("projects/c2.v2p"));
}

TEST_F(ProjectLinksTest, DefaultFoldersWhenEmpty) {
    set(project, Interfaces::Folders, "");
    EXPECT_EQ(var(project, Interfaces::Folders), "");  // stays until DocumentFile changes
    set(project, Interfaces::DocumentFile, dir.path("projects/other.v2p").c_str());
    // Folders alternates folder names and patterns, so element 0 is the name of the first default
    // folder.
    EXPECT_EQ(
        std::string(TclObject(var(project, Interfaces::Folders).c_str()).getElement(0).getString()),
        "Sources");
    set(project, Interfaces::Folders, "Mine *.x");
    set(project, Interfaces::DocumentFile, dir.path("projects/links.v2p").c_str());
    // A list that is not empty survives the same change of DocumentFile that filled in the
    // defaults above.
    EXPECT_EQ(var(project, Interfaces::Folders), "Mine *.x");
}

TEST_F(ProjectLinksTest, DesignsListKeepsOneDesignTopPerDesign) {
    std::vector<std::string> built;
    // The factory is set on the class, not on this project, and the lambda refers to locals of
    // this test, so it is taken out again before the test ends.
    DesignsListLink::setDesignTopFactory(
        [&](const String& design, const String& file, Document* parent) -> Document* {
            // Design and project file are recorded together, so a single comparison below checks
            // both, as well as the number of calls.
            built.push_back(std::string(design.c_str()) + "@" + file.c_str());
            EXPECT_EQ(parent, project);
            return hold(new Document(document_test::typeA(), "Top"));
        });
    auto* designs = project->getModel(_jyx_telva_v2::project::DesignMapModel::ID);
    // Two designs are known beforehand, without documents: b is also in the new list and c is not.
    // With the list "a b", a has to be built, b left alone and c dropped.
    designs->addDesignDocument(String("b"), nullptr);
    designs->addDesignDocument(String("c"), nullptr);
    set(project, Interfaces::Designs, "a b");
    DesignsListLink::setDesignTopFactory(nullptr);
    // One call, for a. The entry for b already exists, so no design top is built for it even
    // though its document is null.
    EXPECT_EQ(built, std::vector<std::string>{"a@" + dir.path("projects/links.v2p")});
    EXPECT_TRUE(designs->doesDesignExist(String("a")));
    EXPECT_TRUE(designs->doesDesignExist(String("b")));
    EXPECT_FALSE(designs->doesDesignExist(String("c")));
    EXPECT_NE(designs->getDesignDocument(String("a")), nullptr);
}

// ---- The compilation model ----------------------------------------------------

class FakeCompilation : public Compilation {
  public:
    String getID() override { return String("build-1"); }
    void kill() override { log += "kill;"; }
    void raise() override { log += "raise;"; }
    // Sets the flag without notifying, as the tests decide when the listeners hear of a change by
    // calling changed().
    void close() override { closed = true; }
    bool isClosed() override { return closed; }
    void printText(const String& text) override {
        log += std::string("print ") + text.c_str() + ";";
    }
    // Tests assign status directly and then call changed(), so listeners that ask during the event
    // see the new value.
    CompilationStatus getCompilationStatus() const override { return status; }
    void setVisibleBufferName(const String& name) override {
        log += std::string("buffer ") + name.c_str() + ";";
    }
    // Stands for a build reporting progress. The state has to be set before the call, since the
    // event carries only a pointer to the compilation and no copy of its status.
    void changed() { notifyListeners(CompilationEvent{this}); }

    std::string log;
    bool closed = false;
    // The detail 7 differs from the 0 of a model without a build, so a test can tell a forwarded
    // status from the default one.
    CompilationStatus status{0, 7};
};

class CountingListener : public CompilationListener {
  public:
    void fire(const CompilationEvent& event) override {
        ++count;
        // Read through the event, so it shows the status as a listener would see it at that
        // moment.
        lastCode = event.compilation->getCompilationStatus().code;
        // Thrown after counting, so a call that ends in an exception is still counted.
        if (throws) _jyx_telva_utl::Exception::throwException(String("listener failed"));
    }
    int count = 0;
    // Differs from the codes used in these tests, so it cannot be mistaken for a status that was
    // received.
    int lastCode = -1;
    bool throws = false;
};

TEST_F(ProjectLinksTest, CompilationModelDefaultsAndForwarding) {
    CompilationModel* empty = hold(new CompilationModel());
    EXPECT_TRUE(empty->isClosed());
    EXPECT_EQ(empty->getCompilationStatus().code, 4);
    EXPECT_EQ(empty->getCompilationStatus().detail, 0u);
    EXPECT_TRUE(empty->getID().isNull());
    // With no compilation attached these calls have nothing to forward to; the test requires
    // merely that they return normally.
    empty->kill();
    empty->raise();
    empty->close();
    empty->printText(String("x"));
    empty->setVisibleBufferName(String("y"));

    CompilationModel* compilationModel = hold(new CompilationModel());
    FakeCompilation* first = hold(new FakeCompilation());
    FakeCompilation* second = hold(new FakeCompilation());
    CountingListener* throwing = hold(new CountingListener());
    CountingListener* listener = hold(new CountingListener());
    throwing->throws = true;
    // Added before the counting listener, so the counts below also prove that an exception from
    // one listener does not keep the next from being notified.
    compilationModel->addListener(throwing);
    compilationModel->addListener(listener);
    compilationModel->setCompilation(first);
    EXPECT_EQ(listener->count, 1);  // after a throwing one
    compilationModel->setCompilation(first);
    EXPECT_EQ(listener->count, 2);  // notified again
    // Replaces the compilation without notifying, unlike setCompilation, so the count stays at 2.
    compilationModel->setCompilationQuite(first);
    EXPECT_EQ(listener->count, 2);
    compilationModel->kill();
    compilationModel->printText(String("hello"));
    compilationModel->setVisibleBufferName(String("out"));
    // The log holds the forwarded calls in order, with their arguments.
    EXPECT_EQ(first->log, "kill;print hello;buffer out;");
    EXPECT_EQ(str(compilationModel->getID()), "build-1");
    EXPECT_EQ(compilationModel->getCompilationStatus().detail, 7u);
    // An event from the attached build is passed on to the model's own listeners, which takes the
    // count from 2 to 3.
    first->changed();
    EXPECT_EQ(listener->count, 3);
    // A second compilation: events of the first no longer reach the model.
    compilationModel->setCompilation(second);
    EXPECT_EQ(listener->count, 4);
    first->changed();
    EXPECT_EQ(listener->count, 4);
    // A closed build is detached before the listeners hear of it.
    second->closed = true;
    second->changed();
    EXPECT_EQ(listener->count, 5);
    // The fake's own code is still 0. The 4 is the default of a model without a build, so the
    // event the listener got leads to the model, already detached.
    EXPECT_EQ(listener->lastCode, 4);
    EXPECT_EQ(compilationModel->getCompilation(), nullptr);
}

TEST_F(ProjectLinksTest, IsCompilingFollowsTheBuildAndThePostBuildRunsOnce) {
    testsupport::ScopedEnv noTypes("V2_DONT_LOAD_TYPES_DATA", "1");
    set(project, Interfaces::HasTLMSupport, "1");
    set(project, Interfaces::Designs, "outside.cpp");
    FakeCompilation* build = hold(new FakeCompilation());
    model->setCompilation(build);
    // Code 0 counts as running, so attaching the build is enough to set the flag, before any event
    // arrives.
    EXPECT_EQ(var(project, Interfaces::IsCompiling), "1");
    build->status.code = 1;
    build->changed();
    EXPECT_EQ(var(project, Interfaces::IsCompiling), "1");
    // The project has TLM support, but this variable takes it over only once the build has
    // finished, so at code 1 it is still 0.
    EXPECT_EQ(var(project, Interfaces::CompiledWithTLMSupport), "0");
    build->status.code = 2;  // finished: the post-build update, once
    build->changed();
    EXPECT_EQ(var(project, Interfaces::IsCompiling), "0");
    EXPECT_EQ(var(project, Interfaces::CompiledWithTLMSupport), "1");
    EXPECT_EQ(var(project, Interfaces::Designs), "");  // no object file: no design
    set(project, Interfaces::CompiledWithTLMSupport, "0");
    // The same finished status is reported again. The variable was reset to 0 by hand, so a second
    // post-build update would show by turning it back to 1.
    build->changed();
    EXPECT_EQ(var(project, Interfaces::CompiledWithTLMSupport), "0");
    // Closed: detached, the status is the default's.
    build->closed = true;
    build->changed();
    EXPECT_EQ(model->getCompilation(), nullptr);
    // The build itself still says 2, so the 4 shows that the project no longer asks it.
    EXPECT_EQ(model->getCompilationStatus().code, 4);
}

}  // namespace
}  // namespace project_test
