// What the filtering tests share: a tree test (dynamic_tree/TreeTestSupport.h:
// BLT and a stand-in tree view widget) whose main document carries what a
// filtering document reads from the workspace -- the ProjectsNamesMap list,
// a DocumentFile and a project map -- with the document commands and the
// script library's document-file procedures loaded; light project documents
// (an EnvProjectName and nothing else) added, renamed and removed as the
// workspace does it; and filtering documents built with the base builder's
// defaults.
#ifndef TESTS_UI_FILTERING_FILTERINGTESTSUPPORT_H
#define TESTS_UI_FILTERING_FILTERINGTESTSUPPORT_H

#include <cstdlib>
#include <string>
#include <vector>

#include "document/DocumentTestSupport.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "dynamic_tree/TreeTestSupport.h"
#include "project/ProjectInterfaces.h"
#include "project/ProjectLinks.h"
#include "project/ProjectMaps.h"
#include "ui/filtering/FilteringBuilder.h"
#include "ui/filtering/FilteringInterfaces.h"

namespace filtering_test {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ProjectMapModel;
using _jyx_telva_v2::ui::filtering::FilteringBuilderBase;
using _jyx_telva_v2::ui::filtering::Interfaces;

// The main document's part of the workspace that filtering documents read.
class MainBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    explicit MainBuilder(Document* main) : DocumentBuilder(main) { buildDocumentWorkspace(); }

  protected:
    void createOwnVariables() override {
        addTclListVariable(Interfaces::ProjectsNamesMap, "ProjectsNamesMap");
        addTclStringVariable(Interfaces::DocumentFile, "DocumentFile", "");
    }
};

// A project document with nothing but its name.
class ProjectBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    ProjectBuilder(Document* project, const char* name) : DocumentBuilder(project), name(name) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        addTclStringVariable(Interfaces::EnvProjectName, "EnvProjectName", name);
    }

  private:
    const char* name;
};

class FilteringTest : public tree_test::TreeTest {
  protected:
    void SetUp() override {
        tree_test::TreeTest::SetUp();
        _jyx_telva_document::tcl::createCommands();
        const char* source = std::getenv("V2_TEST_SOURCE_DIR");
        run(("source {" + std::string(source != nullptr ? source : ".") +
             "/v2home/tcl/Document/File.tcl}")
                .c_str());
        main = Document::getMainDocument();
        MainBuilder(main).doBuild(nullptr);
        projects = new ProjectMapModel();
        main->addModel(ProjectMapModel::ID, projects);
    }
    void TearDown() override {
        discharge();
        projects = nullptr;
        main->removeModel(ProjectMapModel::ID);
        main->removeModel(Interfaces::ProjectsNamesMap);
        main->removeModel(Interfaces::DocumentFile);
        tree_test::TreeTest::TearDown();
    }

    // Runs the deferred links until none is pending.
    static void discharge() {
        auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
        for (int i = 0; i < 10 && queue->getPendingCount() > 0; ++i) queue->discharge();
    }

    // A filtering document with the base builder's defaults, built under
    // the main document and held until the end of the test.
    Document* makeFiltering() { return hold(FilteringBuilderBase::createDefaultDocument(main)); }

    // A project loaded at `path` under `name`, as the workspace loads one:
    // its document registered in the project map, then its name entered
    // into ProjectsNamesMap.
    Document* addProject(const char* path, const char* name) {
        Document* project = makeDocument(Interfaces::DocumentTypeProject, "DocumentTypeProject");
        ProjectBuilder(project, name).doBuild(main);
        projects->addProjectDocument(String(path), project);
        _jyx_telva_v2::project::setProjectsNamesEntry(main, String(path), String(name));
        return project;
    }
    // A project renamed as the workspace renames one: its EnvProjectName,
    // then its ProjectsNamesMap entry.
    void renameProject(Document* project, const char* path, const char* name) {
        Interfaces::setStringToModel(project, Interfaces::EnvProjectName, name);
        _jyx_telva_v2::project::setProjectsNamesEntry(main, String(path), String(name));
    }
    // A project closed: out of the map, out of ProjectsNamesMap.
    void removeProject(const char* path) {
        projects->removeProjectDocument(String(path));
        TclObject names = Interfaces::getListFromModel(main, Interfaces::ProjectsNamesMap);
        Interfaces::setListToModel(main, Interfaces::ProjectsNamesMap,
                                   names.deleteKeyedValue(TclObject(path)));
    }

    static std::string list(Document* document, const _jyx_telva_object::InterfaceID& id) {
        TclObject value =
            Interfaces::getValueFromModel<_jyx_telva_document::tcl::BasicModel>(document, id);
        return value.isNull() ? "<null>" : value.getString();
    }
    static void setList(Document* document, const _jyx_telva_object::InterfaceID& id,
                        const char* value) {
        Interfaces::setValueToModel<_jyx_telva_document::tcl::BasicModel>(document, id,
                                                                          TclObject(value));
    }

    Document* main = nullptr;
    ProjectMapModel* projects = nullptr;
};

}  // namespace filtering_test

#endif  // TESTS_UI_FILTERING_FILTERINGTESTSUPPORT_H
