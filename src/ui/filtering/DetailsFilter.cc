// The visibility filter of the browser trees (see DetailsFilter.h).
#include "ui/filtering/DetailsFilter.h"

#include "document/Document.h"
#include "document/tcl/StandardInterfaces.h"
#include "project/ProjectInterfaces.h"
#include "systemc/ProcessHandle.h"
#include "ui/code/CodeTree.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/library/LibraryNodeObjects.h"
#include "ui/projectview/ProjectRows.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

using _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::VISIBLE;

_jyx_telva_object::ModelID<DetailsFilter> DetailsFilter::ID;

namespace impl {

// Reads the two options of one code folder for one call: both flags start
// true; the visit for the folder's class sets them from its options (false
// when the document or an option is missing). The arguments folder is never
// visited, so its flags stay true.
class CodeFolderVisibilityVisitor : public code::CodeFolderNodeObjectsVisitor {
  public:
    explicit CodeFolderVisibilityVisitor(Document* document) : document(document) {}

    void visitBaseClassesFolder(code::BaseClassesFolderNodeObject*) override {
        read(Interfaces::ShowBaseClassesFolder, Interfaces::ShowBaseClasses);
    }
    void visitFieldsFolder(code::FieldsFolderNodeObject*) override {
        read(Interfaces::ShowFieldsFolder, Interfaces::ShowFields);
    }
    void visitMethodsFolder(code::MethodsFolderNodeObject*) override {
        read(Interfaces::ShowMethodsFolder, Interfaces::ShowMethods);
    }
    void visitReturnTypeFolder(code::ReturnTypeFolderNodeObject*) override {
        read(Interfaces::ShowReturnTypeFolder, Interfaces::ShowReturnType);
    }
    void visitClassesFolder(code::ClassesFolderNodeObject*) override {
        read(Interfaces::ShowClassesFolder, Interfaces::ShowClasses);
    }
    void visitFunctionsFolder(code::FunctionsFolderNodeObject*) override {
        read(Interfaces::ShowFunctionsFolder, Interfaces::ShowFunctions);
    }
    void visitVariablesFolder(code::VariablesFolderNodeObject*) override {
        read(Interfaces::ShowVariablesFolder, Interfaces::ShowVariables);
    }

    bool folderShown = true;
    bool itemsShown = true;

  private:
    void read(const _jyx_telva_object::InterfaceID& folderOption,
              const _jyx_telva_object::InterfaceID& itemsOption) {
        folderShown = Interfaces::getBooleanFromModel(document, folderOption);
        itemsShown = Interfaces::getBooleanFromModel(document, itemsOption);
    }

    Document* document;
};

}  // namespace impl

DetailsFilter::DetailsFilter(Document* filteringDocument) : filteringDocument(filteringDocument) {}

DetailsFilter::~DetailsFilter() {}

Document* DetailsFilter::getFilteringDocument() const {
    Document* document = filteringDocument;
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

DetailsFilter::ChildNodeVisibility DetailsFilter::folderVisibility(bool folderShown,
                                                                   bool itemsShown) {
    if (!itemsShown) return SUBTREE_HIDDEN;
    return folderShown ? VISIBLE : NODE_HIDDEN;
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getDesignChildNodeVisibility(
    design::HandleFolderNodeObjectBase* folder) {
    bool folderShown = true;
    bool itemsShown = true;
    folder->getShowFlags(getFilteringDocument(), folderShown, itemsShown);
    return folderVisibility(folderShown, itemsShown);
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getDesignChildNodeVisibility(
    library::TelvaAFSNodeFolderNodeObjectBase* folder) {
    bool folderShown = true;
    bool itemsShown = true;
    folder->getShowFlags(getFilteringDocument(), folderShown, itemsShown);
    return folderVisibility(folderShown, itemsShown);
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getCodeFolderVisibility(
    code::CodeFolderNodeObject* folder) {
    _jyx_telva_object::ObjRef<impl::CodeFolderVisibilityVisitor> visitor(
        new impl::CodeFolderVisibilityVisitor(getFilteringDocument()));
    folder->dispatch(*visitor);
    return folderVisibility(visitor->folderShown, visitor->itemsShown);
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getProjectVisibility(
    projectview::ProjectNodeObject* row) {
    Document* project = row->getProjectDocument();
    Document* options = getFilteringDocument();
    if (project == nullptr || options == nullptr) return VISIBLE;
    typedef _jyx_telva_document::tcl::StandardInterfaces Standard;
    _jyx_telva_tcl::utl::TclObject name;
    if (project->getModel(_jyx_telva_v2::project::Interfaces::EnvProjectName) != nullptr)
        name = _jyx_telva_tcl::utl::TclObject(Standard::getStringFromModel(
            project, _jyx_telva_v2::project::Interfaces::EnvProjectName));
    _jyx_telva_tcl::utl::TclObject visible =
        Standard::getListFromModel(options, VisibleProjectsNames);
    for (int i = 0, n = visible.getElementCount(); i < n; ++i)
        if (!name.isNull() && visible.getElement(i) == name) return VISIBLE;
    return SUBTREE_HIDDEN;
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getChildNodeVisibility(NodeObject* row) {
    if (getFilteringDocument() == nullptr || row == nullptr) return VISIBLE;
    if (auto* project = dynamic_cast<projectview::ProjectNodeObject*>(row))
        return getProjectVisibility(project);
    if (auto* folder = dynamic_cast<design::HandleFolderNodeObjectBase*>(row))
        return getDesignChildNodeVisibility(folder);
    // Library rows: the row over the namespace root stands aside for the
    // libraries; library folders follow their options.
    if (auto* libraryRow = dynamic_cast<tree::ObjectWithTelvaAFSNode*>(row)) {
        if (dynamic_cast<const library_manager::TelvaRootAFSNode*>(libraryRow->getTelvaAFSNode()) !=
            nullptr)
            return NODE_HIDDEN;
    }
    if (auto* libraryFolder = dynamic_cast<library::TelvaAFSNodeFolderNodeObjectBase*>(row))
        return getDesignChildNodeVisibility(libraryFolder);
    if (auto* folder = dynamic_cast<code::CodeFolderNodeObject*>(row))
        return getCodeFolderVisibility(folder);
    if (auto* designRow = dynamic_cast<design::HandleNodeObject*>(row)) {
        auto* process = dynamic_cast<const systemc::ProcessHandle*>(designRow->getHandle());
        if (process != nullptr && process->getDesignElement().isDynamicProcessCreatedInAdvance())
            return NODE_HIDDEN;
    }
    return VISIBLE;
}

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2
