// The source-code tree: what the types database of a project or simulation
// knows about the code of one source file or directory -- its classes,
// functions and global variables -- and below them the members of each
// class and the return type of each function.
//
// The tree has no root of its own: a file or directory row
// (ui/filesview/FileRows.h) adds, in this order and each only when at least
// one item of its kind exists, a "Classes", a "Functions" and a "Variables"
// folder row. Everything below those folders is made here.
//
//   row                            name                       label
//   ClassesFolderNodeObject        "Classes"                  the name
//   FunctionsFolderNodeObject      "Functions"                the name
//   VariablesFolderNodeObject      "Variables"                the name
//   BaseClassesFolderNodeObject    "Base classes"             the name
//   FieldsFolderNodeObject         "Data Members"             the name
//   MethodsFolderNodeObject        "Methods"                  the name
//   ReturnTypeFolderNodeObject     "Return Type"              the name
//   CompoundTypeNodeObject         type's physical name       visible name
//   CompoundTypeVariableNodeObject "<type> <variable>"        the name
//   VariableNodeObject             "<type> <variable>"        the name
//   FunctionNodeObject             physical (linker) name     demangled name
//   BaseClassNodeObject            type's physical name       visible name
//   CompoundTypeFieldNodeObject    "<type> <member>"          the name
//   FieldNodeObject                "<type> <member>"          the name
//   MethodNodeObject               method's physical name     full name
//   ReturnTypeNodeObject           given by its folder        the name
//
// A type that does not resolve has a null visible name, so "<type> <x>"
// then begins with the blank. A null or empty name adds no row, and a row
// added under a parent with the same name and class as an earlier one takes
// its place (NodeObject::childNode): a class that two files of a directory
// declare shows once.
//
// Context. The folders of a file find their types database through the
// nearest ObjectWithTypesData at or above them, and their file through the
// nearest ObjectWithFile (its getCodeFileName and isFileDirectory). A
// directory lists the files that the source index records directly in it,
// in the index's own order; a file lists its own entries, by line.
// Breakpoint marks of function and method rows come from the nearest
// ObjectWithSimulation at or above the row: no row of the browser trees is
// one, so the marks show only below rows that other windows make.
//
// Visibility. DetailsFilter (ui/filtering) hands each folder a visitor
// through dispatch; the visit for the folder's class reads the folder's two
// options (ShowClassesFolder and ShowClasses, ...).
//
// Lifetime. Rows hold types-database handles by value; the handles refer to
// the database weakly, so a row outlives an unloaded database and then
// answers empty (null names, no children, no columns). Names, labels, icons
// and columns are computed at each view update; nothing here listens to a
// model. Nothing here reports an error.
//
// Main thread only; the source index and the breakpoint list are read
// through Tcl.
#ifndef UI_CODE_CODETREE_H
#define UI_CODE_CODETREE_H

#include <functional>

#include "dynamic_tree/NodeIcons.h"
#include "dynamic_tree/NodeObject.h"
#include "object/Object.h"
#include "types/FieldAndMethodPointer.h"
#include "types/FunctionPointer.h"
#include "types/TypePointer.h"
#include "types/VariablePointer.h"
#include "ui/tree/RowMixins.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {
class SourceFileTypesData;
}

namespace ui {
namespace code {

typedef _jyx_telva_tcl::dynamic_tree::NodeObject NodeObject;
typedef _jyx_telva_tcl::dynamic_tree::DefaultNodeObject DefaultNodeObject;
typedef _jyx_telva_tcl::dynamic_tree::NodeIcons NodeIcons;
typedef _jyx_telva_utl::String String;
typedef types::TypePointer TypePointer;

class CodeFolderNodeObjectsVisitor;

// ---- Folders ------------------------------------------------------------------------------

// Every folder row of the tree. dispatch calls the visitor's operation for
// the folder's own class with the folder.
class CodeFolderNodeObject : public DefaultNodeObject {
  public:
    ~CodeFolderNodeObject() override;
    virtual void dispatch(CodeFolderNodeObjectsVisitor& visitor) = 0;
};

// Declared for the visitor only: no folder of this class is ever made.
class ArgumentsFolderNodeObject;

// "Classes": the compound types that the file or directory declares.
class ClassesFolderNodeObject : public CodeFolderNodeObject {
  public:
    ~ClassesFolderNodeObject() override;
    void dispatch(CodeFolderNodeObjectsVisitor& visitor) override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;
};

// "Functions": the functions whose record still resolves.
class FunctionsFolderNodeObject : public CodeFolderNodeObject {
  public:
    ~FunctionsFolderNodeObject() override;
    void dispatch(CodeFolderNodeObjectsVisitor& visitor) override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;
};

// "Variables": the global variables whose record still resolves.
class VariablesFolderNodeObject : public CodeFolderNodeObject {
  public:
    ~VariablesFolderNodeObject() override;
    void dispatch(CodeFolderNodeObjectsVisitor& visitor) override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;
};

// "Base classes": the compound direct bases of the held class, in stored
// order; a base whose type is not compound is left out.
class BaseClassesFolderNodeObject : public CodeFolderNodeObject {
  public:
    explicit BaseClassesFolderNodeObject(const TypePointer& type) : type(type) {}
    ~BaseClassesFolderNodeObject() override;
    void dispatch(CodeFolderNodeObjectsVisitor& visitor) override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;

  private:
    TypePointer type;
};

// "Data Members": the held class's fields in stored order; a non-compound
// member whose name begins with "_vptr." is left out.
class FieldsFolderNodeObject : public CodeFolderNodeObject {
  public:
    explicit FieldsFolderNodeObject(const TypePointer& type) : type(type) {}
    ~FieldsFolderNodeObject() override;
    void dispatch(CodeFolderNodeObjectsVisitor& visitor) override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;

  private:
    TypePointer type;
};

// "Methods": the held class's methods in stored order, operators left out
// (isOperatorName).
class MethodsFolderNodeObject : public CodeFolderNodeObject {
  public:
    explicit MethodsFolderNodeObject(const TypePointer& type) : type(type) {}
    ~MethodsFolderNodeObject() override;
    void dispatch(CodeFolderNodeObjectsVisitor& visitor) override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;

    // The first eight characters are "operator" and the ninth (the end
    // counts) is neither a letter, a digit nor "_": "operator==",
    // "operator new" and "operator" are operators, "operators" and
    // "operator_id" are not.
    static bool isOperatorName(const char* name);

  private:
    TypePointer type;
};

// "Return Type": one row for the held type, under its visible name: a class
// row for a compound type, else a ReturnTypeNodeObject; none once the type
// no longer resolves.
class ReturnTypeFolderNodeObject : public CodeFolderNodeObject {
  public:
    explicit ReturnTypeFolderNodeObject(const TypePointer& type) : type(type) {}
    ~ReturnTypeFolderNodeObject() override;
    void dispatch(CodeFolderNodeObjectsVisitor& visitor) override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;

  private:
    TypePointer type;
};

// One operation per folder class; each does nothing unless overridden.
class CodeFolderNodeObjectsVisitor : public _jyx_telva_object::DefaultObject {
  public:
    ~CodeFolderNodeObjectsVisitor() override;
    virtual void visitArgumentsFolder(ArgumentsFolderNodeObject* folder);
    virtual void visitBaseClassesFolder(BaseClassesFolderNodeObject* folder);
    virtual void visitFieldsFolder(FieldsFolderNodeObject* folder);
    virtual void visitMethodsFolder(MethodsFolderNodeObject* folder);
    virtual void visitReturnTypeFolder(ReturnTypeFolderNodeObject* folder);
    virtual void visitClassesFolder(ClassesFolderNodeObject* folder);
    virtual void visitFunctionsFolder(FunctionsFolderNodeObject* folder);
    virtual void visitVariablesFolder(VariablesFolderNodeObject* folder);
};

// ---- Item rows ----------------------------------------------------------------------------

// A row that shows a compound type: its icon ("class", or "union" for a
// union), its children (the "Base classes", "Data Members" and "Methods"
// folders, each when the type has an entry of that kind) and its class
// location: "Type" the type's physical name, then "File" and "Line" the
// declaration of the type, preferring one in the file of the nearest
// ObjectWithFile at or above the row; neither when the database knows no
// file. Subclasses set "Kind".
class CompoundTypeNodeObjectBase : public tree::ObjectWithClass {
  public:
    explicit CompoundTypeNodeObjectBase(const TypePointer& type) : type(type) {}
    ~CompoundTypeNodeObjectBase() override;
    TypePointer getCompoundTypePointer() override;
    void setColumnData() override;
    bool makeChildren(bool onlyCheck) override;
    NodeIcons getIcon() override;

  protected:
    TypePointer type;
};

// A class (or union): "Kind" "class".
class CompoundTypeNodeObject : public CompoundTypeNodeObjectBase {
  public:
    explicit CompoundTypeNodeObject(const TypePointer& type) : CompoundTypeNodeObjectBase(type) {}
    ~CompoundTypeNodeObject() override;
    void setColumnData() override;
    String getLabel() override;
    String getName() override;
};

// A global variable of compound type: the class row's children and icon,
// "Kind" "variable", "Type" the physical name of the variable's type, and
// the variable's own file and line.
class CompoundTypeVariableNodeObject : public CompoundTypeNodeObjectBase {
  public:
    CompoundTypeVariableNodeObject(const TypePointer& type, const types::VariablePointer& variable)
        : CompoundTypeNodeObjectBase(type), variable(variable) {}
    ~CompoundTypeVariableNodeObject() override;
    void setColumnData() override;

  private:
    types::VariablePointer variable;
};

// A row that shows an item of a non-compound type, with the code icon of
// that type (codeIconName).
class CodeNodeObjectBase : public DefaultNodeObject {
  public:
    explicit CodeNodeObjectBase(const TypePointer& type) : type(type) {}
    ~CodeNodeObjectBase() override;
    NodeIcons getIcon() override;

    // By the type, looking through const and volatile: "class" for a
    // structure or class, "union", "function_member" for a function type,
    // "pointer", else "data_member".
    static const char* codeIconName(const TypePointer& type);

  protected:
    TypePointer type;
};

// A global variable of non-compound type: "Kind" "variable", an empty
// "Type", and the variable's file (also when empty) and line.
class VariableNodeObject : public CodeNodeObjectBase {
  public:
    VariableNodeObject(const TypePointer& type, const types::VariablePointer& variable)
        : CodeNodeObjectBase(type), variable(variable) {}
    ~VariableNodeObject() override;
    void setColumnData() override;

  private:
    types::VariablePointer variable;
};

// A function: icon "method" with the breakpoint mark, "Kind" "function",
// "Type" the physical name, "File" and "Line" only when its file is known;
// a "Return Type" folder below unless it returns void or nothing resolves.
class FunctionNodeObject : public DefaultNodeObject {
  public:
    explicit FunctionNodeObject(const types::FunctionPointer& function) : function(function) {}
    ~FunctionNodeObject() override;
    bool makeChildren(bool onlyCheck) override;
    NodeIcons getIcon() override;
    void setColumnData() override;
    String getLabel() override;
    String getName() override;

  private:
    types::FunctionPointer function;
};

// A base class: the class row with "Kind" "base_class".
class BaseClassNodeObject : public CompoundTypeNodeObject {
  public:
    explicit BaseClassNodeObject(const TypePointer& type) : CompoundTypeNodeObject(type) {}
    ~BaseClassNodeObject() override;
    void setColumnData() override;
};

// A data member of compound type: the class row's children, icon and
// location for the member's type, "Kind" "member". Named by its folder.
class CompoundTypeFieldNodeObject : public CompoundTypeNodeObjectBase {
  public:
    explicit CompoundTypeFieldNodeObject(const TypePointer& type)
        : CompoundTypeNodeObjectBase(type) {}
    ~CompoundTypeFieldNodeObject() override;
    void setColumnData() override;
};

// A data member of non-compound type: "Kind" "member", an empty "Type".
// Named by its folder.
class FieldNodeObject : public CodeNodeObjectBase {
  public:
    explicit FieldNodeObject(const TypePointer& type) : CodeNodeObjectBase(type) {}
    ~FieldNodeObject() override;
    void setColumnData() override;
};

// A return type that is not compound: the code icon, the tree's default
// columns. Named by its folder.
class ReturnTypeNodeObject : public CodeNodeObjectBase {
  public:
    explicit ReturnTypeNodeObject(const TypePointer& type) : CodeNodeObjectBase(type) {}
    ~ReturnTypeNodeObject() override;
};

// A method of a class: the icon the database gives it ("constructor",
// "destructor", "virtual_method", "method") with the breakpoint mark;
// "Kind" "method"; "Type" the class tag for a constructor, "~" and the tag
// for a destructor, else the method's name; "File" and "Line" of its
// implementation when that is known; a "Return Type" folder below unless it
// is a constructor or destructor or returns void.
class MethodNodeObject : public DefaultNodeObject {
  public:
    MethodNodeObject(const TypePointer& owner, const types::MethodPointer& method)
        : owner(owner), method(method) {}
    ~MethodNodeObject() override;
    bool makeChildren(bool onlyCheck) override;
    NodeIcons getIcon() override;
    void setColumnData() override;
    String getLabel() override;
    String getName() override;

  private:
    TypePointer owner;
    types::MethodPointer method;
};

// ---- Breakpoint marks ----------------------------------------------------------------------

// Whether a breakpoint is set on a function, as the row asking sees it:
// the nearest ObjectWithSimulation at or above the row, its simulation
// document, that document's FunctionBreakpointList, and the first record of
// the list whose function is `physicalName`. Without any of them both flags
// stay false; enabled is the record's element 6 read as a Tcl boolean.
class BreakpointExistance {
  public:
    BreakpointExistance(NodeObject* row, const String& physicalName);
    void checkBreakpointExistance(NodeObject* row, const String& physicalName);

    // `icons` with "0breakpoint_small" (enabled) or "0disabled_breakpoint"
    // added when a breakpoint exists.
    NodeIcons mark(const NodeIcons& icons) const;

    bool exists;
    bool enabled;
};

// ---- The source index of a file row --------------------------------------------------------

// Calls `visit` (directory, file name, file record) for the source files that
// `path` stands for in the database's index: every file the index records
// directly in the directory `path` (normalized) when `isDirectory`, in the
// index's order, else the one file (dirname normalized, basename). Stops
// when `visit` answers false. Nothing for a null database or an empty path;
// a directory or file the index lacks counts as empty.
typedef std::function<bool(const String& directory, const String& file,
                           const types::SourceFileTypesData& record)>
    SourceFileVisit;
void forEachSourceFile(types::TypesData* data, const String& path, bool isDirectory,
                       const SourceFileVisit& visit);

// The text "<type's visible name> <name>" of variable and member rows.
String typedItemName(const TypePointer& type, const String& name);

}  // namespace code
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_CODE_CODETREE_H
