// The source-code tree's row kinds in the table of the browser trees
// (tree/RowKinds.h): a code folder follows its two options of the filtering
// document (filtering/DetailsFilter.h names them).
#include "ui/code/CodeTree.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "ui/tree/RowKinds.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace code {

namespace {

typedef filtering::Interfaces Options;

// Reads the two options of one code folder for one call: both flags start
// true; the visit for the folder's class sets them from its options (false
// when the document or an option is missing). The arguments folder is never
// visited, so its flags stay true.
class CodeFolderVisibilityVisitor : public CodeFolderNodeObjectsVisitor {
  public:
    explicit CodeFolderVisibilityVisitor(_jyx_telva_document::Document* document)
        : document(document) {}

    void visitBaseClassesFolder(BaseClassesFolderNodeObject*) override {
        read(Options::ShowBaseClassesFolder, Options::ShowBaseClasses);
    }
    void visitFieldsFolder(FieldsFolderNodeObject*) override {
        read(Options::ShowFieldsFolder, Options::ShowFields);
    }
    void visitMethodsFolder(MethodsFolderNodeObject*) override {
        read(Options::ShowMethodsFolder, Options::ShowMethods);
    }
    void visitReturnTypeFolder(ReturnTypeFolderNodeObject*) override {
        read(Options::ShowReturnTypeFolder, Options::ShowReturnType);
    }
    void visitClassesFolder(ClassesFolderNodeObject*) override {
        read(Options::ShowClassesFolder, Options::ShowClasses);
    }
    void visitFunctionsFolder(FunctionsFolderNodeObject*) override {
        read(Options::ShowFunctionsFolder, Options::ShowFunctions);
    }
    void visitVariablesFolder(VariablesFolderNodeObject*) override {
        read(Options::ShowVariablesFolder, Options::ShowVariables);
    }

    bool folderShown = true;
    bool itemsShown = true;

  private:
    void read(const _jyx_telva_object::InterfaceID& folderOption,
              const _jyx_telva_object::InterfaceID& itemsOption) {
        folderShown = Options::getBooleanFromModel(document, folderOption);
        itemsShown = Options::getBooleanFromModel(document, itemsOption);
    }

    _jyx_telva_document::Document* document;
};

bool codeFolderVisibility(tree::RowKinds::NodeObject* row, _jyx_telva_document::Document* options,
                          tree::RowKinds::ChildNodeVisibility& answer) {
    auto* folder = dynamic_cast<CodeFolderNodeObject*>(row);
    if (folder == nullptr) return false;
    _jyx_telva_object::ObjRef<CodeFolderVisibilityVisitor> visitor(
        new CodeFolderVisibilityVisitor(options));
    folder->dispatch(*visitor);
    answer = filtering::DetailsFilter::folderVisibility(visitor->folderShown, visitor->itemsShown);
    return true;
}

}  // namespace

// Named by the library's link options (src/CMakeLists.txt).
extern "C" const int v2_row_kinds_code;
const int v2_row_kinds_code = tree::RowKinds::addVisibilityRule(50, codeFolderVisibility);

}  // namespace code
}  // namespace ui
}  // namespace _jyx_telva_v2
