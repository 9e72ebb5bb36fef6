// The instance browser of the reports dialog: a tree of the simulated
// design from which the user picks the instance to report on.
//
// "OpenDesignBrowserCommand" (run on the dialog with "SimulationDirectoryArg"
// and "WidgetNameArg") finds the simulation document, builds the browser
// and asks the script library for its view,
// ::UI::create_dialog_view ::v2::ui::analysis_report_dialog::DesignInstanceBrowser ID.
// The simulation document is the one of the dialog's work window (a
// DocumentHolder under DocumentTypeWorkWindow reached through the dialog's
// models or parents, holding one under DocumentTypeSimulation whose session
// and session document live); otherwise the directory, when it exists, is
// loaded as a finished run (SimulationDocumentBuilder::load; the document
// joins the open simulations and the dialog keeps it, so it outlives the
// browser). A directory that does not exist is not loaded (loading would
// make it and write the run's stored files into it). No document: nothing
// is built or said.
//
// Documents, each the child of the one above and held by it:
//
//   browser    DocumentTypeInstanceBrowserView, "Title" "Instance Browser",
//              "WidgetName" := WidgetNameArg; holds the tree under
//              DocumentTypeInstanceTreeView (name registered)
//   tree       DocumentTypeInstanceTreeView: the tree variables, the root row
//              (RootNodeObject "Design" over the simulation document, model
//              RootNodeObject::ID), the DetailsFilter (DetailsFilter::ID) in a
//              CompositeVisibilityFilter, a CompositeSorter holding the
//              DesignNaturalOrderSorter; holds the filtering document under
//              DocumentTypeFiltering (name "DocumentTypeFiltering"); its root
//              row is open, its children made, and every tree is updated at
//              the next discharge
//   filtering  DocumentTypeInstanceFiltering, the filtering document's
//              defaults with modules and channels on and every other kind of
//              design row off (InstanceFilteringDocumentBuilder), so the
//              browser shows the module hierarchy with sub-modules directly
//              under their parent and channels under a channels folder
//
// "SetInstanceCommand", run on the tree document (or a document inheriting
// from it), writes the hierarchical name of the selected module or channel
// (DesignNodeHandle::printVisibleName) into the dialog's "InstancePath";
// no selection, or a folder row, changes nothing.
//
// Main thread only; every step may evaluate Tcl, which may re-enter the
// program.
#ifndef UI_ANALYSIS_REPORT_DIALOG_INSTANCEBROWSER_H
#define UI_ANALYSIS_REPORT_DIALOG_INSTANCEBROWSER_H

#include <memory>

#include "document/CommandClass.h"
#include "document/Document.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "object/Object.h"
#include "ui/analysis_report_dialog/ReportDialogInterfaces.h"
#include "ui/design/DesignRootNodeObject.h"
#include "ui/filtering/FilteringBuilder.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

class OpenDesignBrowserCommand : public _jyx_telva_document::CommandClass<OpenDesignBrowserCommand>,
                                 public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;

    static _jyx_telva_utl::LocalVariable<String> SimulationDirectoryArg;
    static _jyx_telva_utl::LocalVariable<String> WidgetNameArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"SimulationDirectoryArg", SimulationDirectoryArg}, {"WidgetNameArg", WidgetNameArg}};

    // The two arguments by their exact names; null for any other name.
    bool isAlwaysEnabled(Document* document) override;
    // See the top; nothing for a null dialog.
    void run(Document* dialog) override;

    // The live simulation document of the dialog's work window, or null.
    static Document* getWorkWindowSimulation(Document* dialog);
    // The browser document (built, not shown) over `simulation` under
    // `dialog`; the caller takes a reference to keep it. Null for a null
    // simulation.
    static Document* buildBrowser(Document* simulation, Document* dialog);
};

namespace builder {

class InstanceBrowserView : public _jyx_telva_v2::ui::BaseDocumentBuilder, public Interfaces {
  public:
    // Makes the browser document (recorded) and its workspace.
    explicit InstanceBrowserView(Document* simulation);
    ~InstanceBrowserView() override;

  protected:
    void createOwnVariables() override;
    void createConstants() override;
    bool hasTitleSupport() override { return true; }
    // The tree document under the browser (see the top).
    void createInstanceTreeSubdocument();

  private:
    _jyx_telva_object::WeakObjRef<Document> simulation;
};

class InstanceTreeGUIBuilder : public _jyx_telva_v2::ui::BaseDocumentBuilder,
                               public Interfaces,
                               public filtering::Interfaces {
  public:
    // Makes the tree document (recorded) and its workspace, and the tree
    // builder over it.
    explicit InstanceTreeGUIBuilder(Document* simulation);
    ~InstanceTreeGUIBuilder() override;

  protected:
    void createOwnVariables() override;
    void createCommands() override;
    void createLinks() override;
    void postBuild() override;

  private:
    class TreeSteps;
    _jyx_telva_object::WeakObjRef<Document> simulation;
    std::unique_ptr<TreeSteps> tree;
};

// The browser's root row: a design root row, nothing added.
class RootNodeObject : public _jyx_telva_v2::ui::design::DesignRootNodeObject {
  public:
    static _jyx_telva_object::ModelID<RootNodeObject> ID;

    RootNodeObject(Document* treeDocument, const String& name, Document* simulationDocument);
    ~RootNodeObject() override;
};

class InstanceFilteringDocumentBuilder : public filtering::FilteringBuilderBase, public Interfaces {
  public:
    explicit InstanceFilteringDocumentBuilder(Document* document);
    ~InstanceFilteringDocumentBuilder() noexcept(false) override;

  protected:
    // Modules and channels on, every other design kind off (see the .cc).
    void setVariablesValue() override;
};

class SetInstanceCommand : public _jyx_telva_document::CommandClass<SetInstanceCommand>,
                           public Interfaces {
  public:
    bool isAlwaysEnabled(Document* document) override;
    bool isEnabled(Document* document) override;
    // See the top.
    void run(Document* document) override;
};

}  // namespace builder
}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_REPORT_DIALOG_INSTANCEBROWSER_H
