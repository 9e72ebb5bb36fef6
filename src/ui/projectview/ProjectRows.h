// The rows of a project in a browser tree: the project row, one row per
// folder of the project's file list, and the project's public modules.
//
//   row             name               label             icon           Kind
//   project         given by the row   EnvProjectName    project_view   project
//                   that adds it
//   folder          the folder name    the name          none           folder
//   public modules  "Public Modules"   the name          none           unknown
//   public module   the module name    the name          none           unknown
//
// Children of a project row, in order: one folder row per key of the
// project's Files key/value list (in a tree whose document type name is
// "DocumentTypeProjectsTree", a folder without files is passed over); in a
// projects tree only, "External Headers" (filesview/FileRows.h); then
// "Simulation" (simulationview/SimulationRows.h) and "Virtual Prototypes"
// (vpview/VirtualPrototypeRows.h), always (the project children of the
// table of row kinds, tree/RowKinds.h); "Public Modules" when the project
// has at least one. So a project row whose tree and documents live
// always has children.
//
// Children of a folder row: one row per file as stored, in order; a file
// that a library unit owns (the path expanded through the project) is that
// unit's row (library/LibraryFileRows.h), any other a file row.
//
// What remakes rows: the project's types database loaded, replaced or
// unloaded remakes the project row's children at the next discharge of the
// deferred commands (the row is a deferred link on the project's
// TypesDataHolder; one update of the row, counted as one update of its
// tree, and none when the database shown is the one the children were made
// for: the holder tells of a file attached and again of its data read); a change of the
// public-modules list rebuilds the tree that shows the folder. The public-modules folder is kept by
// the project document (RowListeners.h: one per project, the latest made). Closing a project row
// suggests to the project that it unload its types database.
//
// Every row holds its project document weakly and makes nothing once it is
// gone. Main thread only.
#ifndef UI_PROJECTVIEW_PROJECTROWS_H
#define UI_PROJECTVIEW_PROJECTROWS_H

#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "object/FileData.h"
#include "project/ProjectInterfaces.h"
#include "types/TypesData.h"
#include "ui/projectview/RowListeners.h"
#include "ui/tree/RowMixins.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

class ProjectNodeObject : public tree::ObjectWithProject,
                          public _jyx_telva_document::tcl::FlipFlopLink<
                              _jyx_telva_utl::filedata::FileDataChangeListener,
                              _jyx_telva_utl::filedata::FileDataChangeEvent>,
                          public project::Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    // Holds `project` weakly and listens (once) to its types-database
    // holder, when it has one.
    explicit ProjectNodeObject(Document* project);
    ~ProjectNodeObject() override;

    Document* getProjectDocument() override;
    bool makeChildren(bool onlyCheck) override;
    void setColumnData() override;
    _jyx_telva_tcl::dynamic_tree::NodeIcons getIcon() override;
    // EnvProjectName; null without document or variable.
    String getLabel() override;
    void doOnClose() override;
    // The project's types database changed: the row's children are made
    // again (an update of this row of its tree).
    void run(Document* document) override;

    // The type name of the documents of projects trees.
    static const char* const ProjectsTreeTypeName;

  private:
    _jyx_telva_object::WeakObjRef<Document> projectDocument;
    // The types database the children were last made for (after the first
    // notification).
    _jyx_telva_object::WeakObjRef<types::TypesData> shownTypes;
    bool shownTypesValid = false;
};

class FolderNodeObject : public tree::ObjectWithProject {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    FolderNodeObject(const String& name, Document* project);
    ~FolderNodeObject() override;

    Document* getProjectDocument() override;
    bool makeChildren(bool onlyCheck) override;
    void setColumnData() override;
    String getName() override;

  private:
    String name;
    _jyx_telva_object::WeakObjRef<Document> projectDocument;
};

class PublicModulesFolderNodeObject : public virtual tree::DefaultNodeObject,
                                      public _jyx_telva_document::tcl::VariableListener {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    // Holds `project` weakly. Once in a tree (when first asked for its
    // children) it is kept by the project document and listens to its
    // PublicModules list, when it has one.
    explicit PublicModulesFolderNodeObject(Document* project);
    ~PublicModulesFolderNodeObject() override;

    bool makeChildren(bool onlyCheck) override;
    String getName() override;
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;

  private:
    _jyx_telva_object::WeakObjRef<Document> projectDocument;
};

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_PROJECTVIEW_PROJECTROWS_H
