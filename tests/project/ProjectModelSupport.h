// Shared fixture of the project-model tests: the project tests' fixture
// (real make through a logging gmake, the installation's procedures) with
// the document commands and the project file procedures loaded, the main
// document carrying a workspace that works in the test's directory, PWD at
// the test's directory, and the message procedures recording their texts
// in ::messages instead of showing them.
#ifndef TESTS_PROJECT_PROJECTMODELSUPPORT_H
#define TESTS_PROJECT_PROJECTMODELSUPPORT_H

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "project/Project.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectMaps.h"
#include "project/ProjectTestSupport.h"

namespace project_test {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::project::Interfaces;
using _jyx_telva_v2::project::Project;
using _jyx_telva_v2::project::builder::LoadProjectCommand;
using _jyx_telva_v2::project::builder::ProjectBuilder;

class ProjectModelTest : public ProjectTest {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        _jyx_telva_document::tcl::createCommands();
        for (const char* package : {"Document/File.tcl", "Utilities/Files.tcl"})
            run(("source {" + sourceDir() + "/v2home/tcl/" + package + "}").c_str());
        run("set ::messages {}\n"
            "proc ::UI::Message::errorMessage {args} {lappend ::messages [join $args {}]}");
        ::mkdir(dir.path("projects").c_str(), 0755);
        // The program runs where PWD says: relative project files are found
        // by both.
        pwd.reset(new testsupport::ScopedEnv("PWD", dir.path("projects").c_str()));
        char* here = ::getcwd(nullptr, 0);
        previousDirectory = here;
        std::free(here);
        ASSERT_EQ(::chdir(dir.path("projects").c_str()), 0);
        main = Document::getMainDocument();
        WorkspaceBuilder(main, dir.path("work")).doBuild(nullptr);
    }
    void TearDown() override {
        discharge();
        main->removeModel(_jyx_telva_v2::ProjectMapModel::ID);
        pwd.reset();
        EXPECT_EQ(::chdir(previousDirectory.c_str()), 0);
        ProjectTest::TearDown();
    }

    // Runs the deferred links until none is pending.
    void discharge() {
        auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
        for (int i = 0; i < 10 && queue->getPendingCount() > 0; ++i) queue->discharge();
    }

    // A new project PROJECTS/name.v2p (createProject), its document.
    Document* createProject(const char* name) {
        String file = ProjectBuilder::createProject(name, dir.path("projects").c_str());
        Document* document = projects()->getProjectDocument(
            Interfaces::getStringFromModel(findByFile(file), Interfaces::FormalDocumentFile));
        discharge();
        return document;
    }
    _jyx_telva_v2::ProjectMapModel* projects() const {
        return main->getModel(_jyx_telva_v2::ProjectMapModel::ID);
    }
    // The loaded project document whose DocumentFile is `file`.
    Document* findByFile(const String& file) const {
        struct Find : _jyx_telva_utl::OutIterator<Document*> {
            String file;
            Document* found = nullptr;
            void push(Document* d) override {
                Project* project = Project::getProject(d);
                if (project != nullptr && project->getProjectFilePath() == file) found = d;
            }
        } find;
        find.file = file;
        projects()->getAllProjectDocuments(find);
        return find.found;
    }

    // LoadProjectCommand on the main document with these arguments.
    void load(const std::string& file, int reload = 0) {
        _jyx_telva_utl::Local<String> projectFile(LoadProjectCommand::ProjectFile,
                                                  String(file.c_str()));
        _jyx_telva_utl::Local<int> reloadIfExists(LoadProjectCommand::ReloadIfExists, reload);
        LoadProjectCommand::singleton()->run(main);
        discharge();
    }

    static std::string var(Document* d, const _jyx_telva_object::InterfaceID& id) {
        TclObject value =
            Interfaces::getValueFromModel<_jyx_telva_document::tcl::BasicModel>(d, id);
        return value.isNull() ? "<null>" : value.getString();
    }
    static void set(Document* d, const _jyx_telva_object::InterfaceID& id, const char* value) {
        Interfaces::setValueToModel<_jyx_telva_document::tcl::BasicModel>(d, id, TclObject(value));
    }

    std::string messages() { return run("set ::messages"); }

    Document* main = nullptr;
    std::unique_ptr<testsupport::ScopedEnv> pwd;
    std::string previousDirectory;
};

}  // namespace project_test

#endif  // TESTS_PROJECT_PROJECTMODELSUPPORT_H
