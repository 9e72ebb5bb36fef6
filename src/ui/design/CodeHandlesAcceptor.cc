// The code-item acceptors (see CodeHandlesAcceptor.h): one traits row per
// handle class, the template's operations over it, and the eleven instances.
#include "ui/design/CodeHandlesAcceptor.h"

#include "afs/Handle.h"
#include "systemc/PortHandle.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

namespace {

typedef Interfaces::ModelID<Interfaces::BooleanVariableModel> CodeFolderOption;

// How an instance answers its show flags: two fixed values, or two options
// (folder, items) read in the filtering document.
struct CodeFolderRule {
    // The two fixed answers are read only when folderOption is null; the option-driven rows below
    // fill them with false, and those values are never used.
    bool fixedFolder;
    bool fixedItems;
    // This pointer alone decides between fixed values and options, so a row that sets it must set
    // itemsOption too: getShowFlags dereferences both after testing only this one.
    const CodeFolderOption* folderOption;  // null: the fixed values
    const CodeFolderOption* itemsOption;
    bool globalNames;
};

// Declared without a general body: each T needs its own specialization below, and an instance for
// a T without one would leave an undefined function at link time.
template <class T>
CodeFolderRule codeFolderRule();

// clang-format off
template <> CodeFolderRule codeFolderRule<systemc::BindingHandle>()          { return {false, true, nullptr, nullptr, true}; }
template <> CodeFolderRule codeFolderRule<systemc::TLMSocketBindingHandle>() { return {false, true, nullptr, nullptr, true}; }
template <> CodeFolderRule codeFolderRule<systemc::VariableHandle>()         { return {false, true, nullptr, nullptr, false}; }
template <> CodeFolderRule codeFolderRule<systemc::ParameterHandle>()        { return {false, true, nullptr, nullptr, false}; }
template <> CodeFolderRule codeFolderRule<systemc::AttributeHandle>()        { return {true,  true, nullptr, nullptr, false}; }
// From here on the options decide. The folder option comes before the items option, and since both
// have the same type, a swapped pair would still compile.
template <> CodeFolderRule codeFolderRule<systemc::GlobalVariableHandle>()   { return {false, false, &Interfaces::DesignShowGlobalVariablesFolder, &Interfaces::DesignShowGlobalVariables, false}; }
template <> CodeFolderRule codeFolderRule<systemc::BaseClassHandle>()        { return {false, false, &Interfaces::DesignShowBaseClassesFolder,    &Interfaces::DesignShowBaseClasses,    false}; }
template <> CodeFolderRule codeFolderRule<systemc::MethodHandle>()           { return {false, false, &Interfaces::DesignShowMethodsFolder,        &Interfaces::DesignShowMethods,        false}; }
template <> CodeFolderRule codeFolderRule<systemc::IndexHandle>()            { return {false, false, &Interfaces::DesignShowIndexesFolder,        &Interfaces::DesignShowIndexes,        false}; }
template <> CodeFolderRule codeFolderRule<systemc::DerefHandle>()            { return {false, false, &Interfaces::DesignShowDerefsFolder,         &Interfaces::DesignShowDerefs,         false}; }
template <> CodeFolderRule codeFolderRule<systemc::FieldHandle>()            { return {false, false, &Interfaces::DesignShowFieldsFolder,         &Interfaces::DesignShowFields,         false}; }
// clang-format on

}  // namespace

// The class test is made on the child itself, not on what it stands for: a placeholder passes
// because it is a T, and only then is replaced by its actual handle.
template <class T>
const Handle* CodeHandlesAcceptor<T>::acceptChild(const Handle* child) {
    auto* accepted = dynamic_cast<const T*>(child);
    // The cast also yields null for a null child, so this one test covers both cases and the code
    // below has a real handle.
    if (accepted == nullptr) return nullptr;
    // The actual handle may be null, so a null result does not prove that the child was of another
    // class.
    if (auto* placeholder = dynamic_cast<const systemc::PlaceholderHandle*>(child))
        return placeholder->getActual();
    return child;
}

template <class T>
void CodeHandlesAcceptor<T>::getShowFlags(Document* document, bool& folderShown, bool& itemsShown) {
    CodeFolderRule rule = codeFolderRule<T>();
    // Both output flags are written on either path, so the caller need not initialise them.
    if (rule.folderOption == nullptr) {
        folderShown = rule.fixedFolder;
        itemsShown = rule.fixedItems;
        return;
    }
    folderShown = readOption(document, *rule.folderOption);
    itemsShown = readOption(document, *rule.itemsOption);
}

template <class T>
bool CodeHandlesAcceptor<T>::shouldHaveGlobalName() const {
    return codeFolderRule<T>().globalNames;
}

// The header declares these instances extern, so other files rely on the code generated here. A
// new T needs a specialization above, a line here and an extern line in the header.
template class CodeHandlesAcceptor<systemc::BindingHandle>;
template class CodeHandlesAcceptor<systemc::TLMSocketBindingHandle>;
template class CodeHandlesAcceptor<systemc::VariableHandle>;
template class CodeHandlesAcceptor<systemc::ParameterHandle>;
template class CodeHandlesAcceptor<systemc::AttributeHandle>;
template class CodeHandlesAcceptor<systemc::GlobalVariableHandle>;
template class CodeHandlesAcceptor<systemc::BaseClassHandle>;
template class CodeHandlesAcceptor<systemc::MethodHandle>;
template class CodeHandlesAcceptor<systemc::IndexHandle>;
template class CodeHandlesAcceptor<systemc::DerefHandle>;
template class CodeHandlesAcceptor<systemc::FieldHandle>;

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
