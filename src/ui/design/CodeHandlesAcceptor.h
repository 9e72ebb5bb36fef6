// The acceptors of the code-item folders of a design row: one class
// template, CodeHandlesAcceptor<T>, with one instance per code-handle class
// T. An instance accepts the children that are T (subclasses included),
// answers the folder's show flags from the design options or as fixed
// values, and says whether the folder's rows show global names:
//
//   T                        label               folder flag / items flag            global
//   BindingHandle            "Bindings"          false / true                        yes
//   TLMSocketBindingHandle   "Socket Bindings"   false / true                        yes
//   VariableHandle           "Local Variables"   false / true                        no
//   ParameterHandle          "Parameters"        false / true                        no
//   AttributeHandle          "Attributes"        true / true                         no
//   GlobalVariableHandle     "Global Variables"  DesignShowGlobalVariables{Folder,}  no
//   BaseClassHandle          "Base Classes"      DesignShowBaseClasses{Folder,}      no
//   MethodHandle             "Methods"           DesignShowMethods{Folder,}          no
//   IndexHandle              "Indexes"           DesignShowIndexes{Folder,}          no
//   DerefHandle              "Dereferenced"      DesignShowDerefs{Folder,}           no
//   FieldHandle              "Fields"            DesignShowFields{Folder,}           no
//
// So bindings, socket bindings, local variables and parameters always stand
// directly under their design row, code attributes always in their folder,
// the other six as the options say. FieldHandle is the base of every
// container element, backward element, size, FIFO element and
// register-on-field handle: the "Fields" acceptor takes them all.
//
// The instances are compiled once, in CodeHandlesAcceptor.cc.
#ifndef UI_DESIGN_CODEHANDLESACCEPTOR_H
#define UI_DESIGN_CODEHANDLESACCEPTOR_H

#include "ui/design/DesignInterfaces.h"
#include "ui/design/Folders.h"

namespace _jyx_telva_v2 {
namespace systemc {
class AttributeHandle;
class BaseClassHandle;
class BindingHandle;
class DerefHandle;
class FieldHandle;
class GlobalVariableHandle;
class IndexHandle;
class MethodHandle;
class ParameterHandle;
class TLMSocketBindingHandle;
class VariableHandle;
}  // namespace systemc

namespace ui {
namespace design {

template <class T>
class CodeHandlesAcceptor : public ChildHandleAcceptor, public Interfaces {
  public:
    explicit CodeHandlesAcceptor(const String& label) : ChildHandleAcceptor(label) {}
    ~CodeHandlesAcceptor() override {}

    // Null for null and for a handle that is no T; for a T that is a
    // placeholder (a binding) its actual handle, which may be null; else the
    // handle itself.
    const Handle* acceptChild(const Handle* child) override;
    // From the table above; a null document gives false for both flags of
    // the option-driven instances.
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;
    bool shouldHaveGlobalName() const override;
};

extern template class CodeHandlesAcceptor<systemc::BindingHandle>;
extern template class CodeHandlesAcceptor<systemc::TLMSocketBindingHandle>;
extern template class CodeHandlesAcceptor<systemc::VariableHandle>;
extern template class CodeHandlesAcceptor<systemc::ParameterHandle>;
extern template class CodeHandlesAcceptor<systemc::AttributeHandle>;
extern template class CodeHandlesAcceptor<systemc::GlobalVariableHandle>;
extern template class CodeHandlesAcceptor<systemc::BaseClassHandle>;
extern template class CodeHandlesAcceptor<systemc::MethodHandle>;
extern template class CodeHandlesAcceptor<systemc::IndexHandle>;
extern template class CodeHandlesAcceptor<systemc::DerefHandle>;
extern template class CodeHandlesAcceptor<systemc::FieldHandle>;

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_CODEHANDLESACCEPTOR_H
