// The members of classes in the source-code tree (see CodeTree.h): the
// "Base classes", "Data Members", "Methods" and "Return Type" folders and
// the rows they list.
#include <cctype>
#include <cstring>

#include "tcl/TclObject.h"
#include "ui/code/CodeTree.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace code {

using _jyx_telva_tcl::utl::TclObject;

// ---- Base classes -------------------------------------------------------------------------------

BaseClassesFolderNodeObject::~BaseClassesFolderNodeObject() {}
void BaseClassesFolderNodeObject::dispatch(CodeFolderNodeObjectsVisitor& visitor) {
    visitor.visitBaseClassesFolder(this);
}
String BaseClassesFolderNodeObject::getName() { return String("Base classes"); }

// There is no file walk here, so check mode can return straight from the loop instead of going
// through a captured flag. As in the other folders, the answer is false once the rows have been
// added.
bool BaseClassesFolderNodeObject::makeChildren(bool onlyCheck) {
    for (TypePointer::BaseClassIterator base = type.getBaseClassIterator(); !base.atEnd(); ++base) {
        TypePointer baseType = base.getBaseClassTypePointer();
        // The same filter serves both modes and must stay ahead of the onlyCheck test. A base
        // without a physical name would have an empty row name and never appear.
        if (!baseType.isCompoundTypePointer() || baseType.getTypePhysicalName().isEmpty()) continue;
        if (onlyCheck) return true;
        childNode(new BaseClassNodeObject(baseType));
    }
    return false;
}

BaseClassNodeObject::~BaseClassNodeObject() {}

void BaseClassNodeObject::setColumnData() {
    // The inherited version writes "Kind" as "class", so it has to run before the line that
    // replaces it with "base_class".
    CompoundTypeNodeObject::setColumnData();
    setNodeData("Kind", TclObject("base_class"));
}

// ---- Data members ------------------------------------------------------------------------------

FieldsFolderNodeObject::~FieldsFolderNodeObject() {}
void FieldsFolderNodeObject::dispatch(CodeFolderNodeObjectsVisitor& visitor) {
    visitor.visitFieldsFolder(this);
}
String FieldsFolderNodeObject::getName() { return String("Data Members"); }

bool FieldsFolderNodeObject::makeChildren(bool onlyCheck) {
    for (TypePointer::FieldIterator field = type.getFieldIterator(); !field.atEnd(); ++field) {
        TypePointer fieldType = field.getFieldTypePointer();
        String fieldName = field.getFieldName();
        // Computed once because it decides two things: whether the name filter applies at all, and
        // which row class is made. A compound member is kept whatever its name is.
        bool compound = fieldType.isCompoundTypePointer();
        // The hidden pointer to the virtual table is no member of the user's.
        if (!compound && _jyx_telva_utl::StringUtilities::startsWith(fieldName.c_str(), "_vptr."))
            continue;
        // Placed after the filter, so a class whose only field is something like "_vptr.Shape"
        // answers false in check mode.
        if (onlyCheck) return true;
        // The field rows have no getName of their own, so the folder composes the name and passes
        // it along with the row.
        String name = typedItemName(fieldType, fieldName);
        if (compound) {
            childNode(name, new CompoundTypeFieldNodeObject(fieldType));
        } else {
            childNode(name, new FieldNodeObject(fieldType));
        }
    }
    return false;
}

CompoundTypeFieldNodeObject::~CompoundTypeFieldNodeObject() {}

void CompoundTypeFieldNodeObject::setColumnData() {
    // The base supplies the type's physical name and the place where the type is declared, not the
    // place of the member.
    CompoundTypeNodeObjectBase::setColumnData();
    setNodeData("Kind", TclObject("member"));
}

FieldNodeObject::~FieldNodeObject() {}

void FieldNodeObject::setColumnData() {
    setNodeData("Kind", TclObject("member"));
    setNodeData("Type", TclObject(""));
}

// ---- Methods -----------------------------------------------------------------------------------

MethodsFolderNodeObject::~MethodsFolderNodeObject() {}
void MethodsFolderNodeObject::dispatch(CodeFolderNodeObjectsVisitor& visitor) {
    visitor.visitMethodsFolder(this);
}
String MethodsFolderNodeObject::getName() { return String("Methods"); }

// The null test must come before strncmp. A match of all eight characters proves that index 8 is
// within the string, at worst its terminator. The cast to unsigned char matters because isalnum is
// undefined for negative char values other than EOF. For "operator[]" the ninth character is "[",
// so the answer is true; for "operators" it is "s", so it is false.
bool MethodsFolderNodeObject::isOperatorName(const char* name) {
    if (name == nullptr || std::strncmp(name, "operator", 8) != 0) return false;
    const unsigned char next = static_cast<unsigned char>(name[8]);
    return next == '\0' || !(std::isalnum(next) || next == '_');
}

bool MethodsFolderNodeObject::makeChildren(bool onlyCheck) {
    for (TypePointer::MethodIterator method = type.getMethodIterator(); !method.atEnd(); ++method) {
        if (isOperatorName(method.getMethodName().c_str())) continue;
        // The physical name is the row's name, so a method without one is skipped in both modes.
        if (method.getMethodPhysicalName().isEmpty()) continue;
        if (onlyCheck) return true;
        // The row keeps a MethodPointer and not the loop's iterator, and asks it for a fresh
        // position whenever it needs one.
        childNode(new MethodNodeObject(type, types::MethodPointer(type, method)));
    }
    return false;
}

MethodNodeObject::~MethodNodeObject() {}

bool MethodNodeObject::makeChildren(bool onlyCheck) {
    TypePointer::MethodIterator position = method.getMethodIterator();
    // The end position means that the method can no longer be found, and it is tested first so
    // that the other questions are put only to a real method. Constructors and destructors have no
    // return type to show.
    if (position.atEnd() || position.isMethodConstructor() || position.isMethodDestructor())
        return false;
    TypePointer returned = position.getMethodReturnTypePointer();
    // The type is refreshed before the null and void tests, as in
    // FunctionNodeObject::makeChildren.
    returned.update();
    if (returned.isNull() || returned.isVoidTypePointer()) return false;
    if (onlyCheck) return true;
    childNode(new ReturnTypeFolderNodeObject(returned));
    return false;
}

NodeIcons MethodNodeObject::getIcon() {
    TypePointer::MethodIterator position = method.getMethodIterator();
    String icon = position.getMethodIconName();
    // An empty icon name gives an empty icon set instead of an icon without a name; a breakpoint
    // mark can still be added to it.
    NodeIcons icons = icon.isEmpty() ? NodeIcons() : NodeIcons(icon.c_str());
    return BreakpointExistance(this, position.getMethodPhysicalName()).mark(icons);
}

void MethodNodeObject::setColumnData() {
    TypePointer::MethodIterator position = method.getMethodIterator();
    setNodeData("Kind", TclObject("method"));
    String typeText;
    // For a class with the tag "Shape" the column reads "Shape" for a constructor, "~Shape" for a
    // destructor and the plain method name otherwise. The tag comes from owner, the class whose
    // folder made this row.
    if (position.isMethodConstructor()) {
        typeText = owner.getCompoundTypeTag();
    } else if (position.isMethodDestructor()) {
        _jyx_telva_utl::StringBuffer text;
        text << "~";
        String tag = owner.getCompoundTypeTag();
        if (!tag.isNull()) text << tag;
        typeText = text.makeString();
    } else {
        typeText = position.getMethodName();
    }
    setNodeData("Type", TclObject(typeText));
    unsigned long line = 0;
    // Asks for the implementation, which can lie in another file than the class. When it is
    // unknown, both location columns stay unset.
    String file = method.getImplementationFileAndLine(&line);
    if (file.isEmpty()) return;
    setNodeData("File", TclObject(file));
    setNodeData("Line", TclObject(line));
}

String MethodNodeObject::getLabel() { return method.getMethodIterator().getMethodFullName(); }

// As with functions, the linker name keeps overloaded methods in separate rows, while the label
// shows the full readable name.
String MethodNodeObject::getName() { return method.getMethodIterator().getMethodPhysicalName(); }

// ---- Return types ------------------------------------------------------------------------------

ReturnTypeFolderNodeObject::~ReturnTypeFolderNodeObject() {}
void ReturnTypeFolderNodeObject::dispatch(CodeFolderNodeObjectsVisitor& visitor) {
    visitor.visitReturnTypeFolder(this);
}
String ReturnTypeFolderNodeObject::getName() { return String("Return Type"); }

bool ReturnTypeFolderNodeObject::makeChildren(bool onlyCheck) {
    // The held handle itself is refreshed, since the type may have gone since the folder was made;
    // everything below relies on its current state.
    type.update();
    if (type.isNull()) return false;
    String name = type.getTypeVisibleName();
    // The visible name becomes the row's name, so an empty one must be turned away before check
    // mode can answer true.
    if (name.isEmpty()) return false;
    if (onlyCheck) return true;
    if (type.isCompoundTypePointer()) {
        // The name is passed explicitly, so the row goes by the visible name here, although
        // CompoundTypeNodeObject::getName would give the physical one.
        childNode(name, new CompoundTypeNodeObject(type));
    } else {
        childNode(name, new ReturnTypeNodeObject(type));
    }
    return false;
}

ReturnTypeNodeObject::~ReturnTypeNodeObject() {}

}  // namespace code
}  // namespace ui
}  // namespace _jyx_telva_v2
