// The source-code tree (see CodeTree.h): the folders of a file or directory,
// the class, function and variable rows, the breakpoint marks and the walk
// over the source index. The members of classes are in MemberRows.cc.
#include "ui/code/CodeTree.h"

#include "document/Document.h"
#include "document/tcl/StandardInterfaces.h"
#include "dynamic_tree/Selection.h"
#include "gdb/GdbBreakpoint.h"
#include "shell/Shell.h"
#include "simulation/Interfaces.h"
#include "tcl/TclObject.h"
#include "types/SourceIterators.h"
#include "types/TypesData.h"
#include "types/TypesDataByDirectory.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace code {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::getRowOrLogicalParentOf;
using _jyx_telva_tcl::utl::TclObject;

namespace impl {

// The types database and the file that the folders of a file row list:
// the nearest ObjectWithTypesData and ObjectWithFile at or above `folder`.
// False when either is missing or the database is null.
bool findFileOfFolder(NodeObject* folder, types::TypesData*& data, String& path,
                      bool& isDirectory) {
    // A folder has no file or database of its own, so both are looked up from the row itself
    // upwards. The outputs count only when the answer is true: data may already be set when the
    // search for the file fails, while path and isDirectory are still untouched then.
    auto* withTypes = getRowOrLogicalParentOf<tree::ObjectWithTypesData>(folder);
    if (withTypes == nullptr) return false;
    data = withTypes->getTypesData();
    if (data == nullptr) return false;
    auto* withFile = getRowOrLogicalParentOf<tree::ObjectWithFile>(folder);
    if (withFile == nullptr) return false;
    // This is getCodeFileName, the name the source index is searched by. The class rows use
    // getFileName of the same mixin for their preferred file, so the two calls are not
    // interchangeable here.
    path = withFile->getCodeFileName();
    isDirectory = withFile->isFileDirectory();
    return true;
}

// Lists the entries of one kind of the folder's file: `entries` picks the
// kind's list of a file record, `each` handles one entry of it and answers
// false to stop (check mode's first hit). False when the folder has no file
// or database.
template <class Each>
void listFileEntries(NodeObject* folder, Each each) {
    types::TypesData* data = nullptr;
    String path;
    bool isDirectory = false;
    // Without a database or file, each is never called, so a caller's found flag keeps its initial
    // false and the folder counts as empty.
    if (!findFileOfFolder(folder, data, path, isDirectory)) return;
    forEachSourceFile(
        data, path, isDirectory,
        [&](const String& directory, const String& file, const types::SourceFileTypesData& record) {
            return each(data, directory, file, record);
        });
}

}  // namespace impl

// ---- The source index of a file row ------------------------------------------------------------

void forEachSourceFile(types::TypesData* data, const String& path, bool isDirectory,
                       const SourceFileVisit& visit) {
    // This test comes first because data is dereferenced on the next line.
    if (data == nullptr || path.isEmpty()) return;
    types::TypesDataByDirectory& index = data->getTypesDataByDirectory();
    if (isDirectory) {
        // The normalized text is both the lookup key for the directory record and the directory
        // handed to visit, so the visitor's own iterators search under the same key.
        String directory = _jyx_telva_shell::Shell::normalizePath(path.c_str());
        const types::SourceDirectoryTypesData& record =
            index.getSourceDirectoryTypesData(directory);
        for (types::SourceFilesIterator files(data, directory, record); !files.atEnd(); ++files) {
            // A false answer ends the whole walk and not just the current file. In check mode a
            // hit in the first of 50 files leaves the other 49 unread.
            if (!visit(directory, files.getFileName(), *files.getFileData())) return;
        }
        return;
    }
    // Only the directory part is normalized; the basename is used as it stands. For
    // "/src/app/main.cc" the index is asked for directory "/src/app" and then for file "main.cc".
    String directory = _jyx_telva_shell::Shell::normalizePath(
        _jyx_telva_shell::Shell::dirname(path.c_str()).c_str());
    String file = _jyx_telva_utl::ShellUtilities::basename(path);
    if (file.isEmpty()) return;
    // There is just one file here, so the visitor's wish to stop or go on makes no difference and
    // its answer is dropped.
    visit(directory, file,
          index.getSourceDirectoryTypesData(directory).getSourceFileTypesData(file));
}

// The blank is written whatever the two parts are, so the result is never empty: "int" and "count"
// give "int count", and a null type name gives " count". Callers that name rows with it therefore
// need no test for an empty name. Null strings are skipped before they reach the buffer.
String typedItemName(const TypePointer& type, const String& name) {
    _jyx_telva_utl::StringBuffer text;
    String visible = type.getTypeVisibleName();
    if (!visible.isNull()) text << visible;
    text << " ";
    if (!name.isNull()) text << name;
    return text.makeString();
}

// ---- Folders
// -------------------------------------------------------------------------------------

CodeFolderNodeObject::~CodeFolderNodeObject() {}

ClassesFolderNodeObject::~ClassesFolderNodeObject() {}
// Passing this with its concrete class selects the matching visit operation, so a visitor can tell
// the folders apart without a cast.
void ClassesFolderNodeObject::dispatch(CodeFolderNodeObjectsVisitor& visitor) {
    visitor.visitClassesFolder(this);
}
String ClassesFolderNodeObject::getName() { return String("Classes"); }

// Works in two modes. With onlyCheck it adds nothing and answers whether at least one row would
// appear; otherwise it adds the rows and the answer stays false. The lambda's own result means
// something else, namely whether to go on to the next file, so the hit is carried out through the
// captured found.
bool ClassesFolderNodeObject::makeChildren(bool onlyCheck) {
    bool found = false;
    impl::listFileEntries(this, [&](types::TypesData* data, const String& directory,
                                    const String& file, const types::SourceFileTypesData& record) {
        for (types::SourceTypesIterator types(data, directory, file, record.getTypes());
             !types.atEnd(); ++types) {
            TypePointer type = types.getTypePointer();
            // The row's name is the physical name, and a row with an empty name is not added.
            // Skipping such types before the onlyCheck test keeps both modes in agreement;
            // otherwise the check could promise a folder that opens with no rows.
            if (!type.isCompoundTypePointer() || type.getTypePhysicalName().isEmpty()) continue;
            if (onlyCheck) {
                found = true;
                // Leaves the type loop and, through forEachSourceFile, the remaining files as
                // well.
                return false;
            }
            childNode(new CompoundTypeNodeObject(type));
        }
        return true;
    });
    return found;
}

FunctionsFolderNodeObject::~FunctionsFolderNodeObject() {}
void FunctionsFolderNodeObject::dispatch(CodeFolderNodeObjectsVisitor& visitor) {
    visitor.visitFunctionsFolder(this);
}
String FunctionsFolderNodeObject::getName() { return String("Functions"); }

// Follows the same two modes as the classes folder, with found set from inside the lambda.
bool FunctionsFolderNodeObject::makeChildren(bool onlyCheck) {
    bool found = false;
    impl::listFileEntries(this, [&](types::TypesData* data, const String& directory,
                                    const String& file, const types::SourceFileTypesData& record) {
        for (types::SourceFunctionsIterator functions(data, directory, file, record.getFunctions());
             !functions.atEnd(); ++functions) {
            types::FunctionPointer function = functions.getFunctionPointer();
            // The handle is refreshed before it is asked for its record, so the null test below
            // judges the current state of the database. Functions that no longer resolve are
            // dropped before they can count as a hit.
            function.update();
            if (function.getFunction() == nullptr) continue;
            // The physical name becomes the row's name, so a function without one could not be
            // shown and must not satisfy the check either.
            if (function.getFunctionPhysicalName().isEmpty()) continue;
            if (onlyCheck) {
                found = true;
                return false;
            }
            childNode(new FunctionNodeObject(function));
        }
        return true;
    });
    return found;
}

VariablesFolderNodeObject::~VariablesFolderNodeObject() {}
void VariablesFolderNodeObject::dispatch(CodeFolderNodeObjectsVisitor& visitor) {
    visitor.visitVariablesFolder(this);
}
String VariablesFolderNodeObject::getName() { return String("Variables"); }

// Unlike the other two file folders, this one chooses between two row classes and names the rows
// itself, because neither variable row overrides getName.
bool VariablesFolderNodeObject::makeChildren(bool onlyCheck) {
    bool found = false;
    impl::listFileEntries(this, [&](types::TypesData* data, const String& directory,
                                    const String& file, const types::SourceFileTypesData& record) {
        for (types::SourceVariablesIterator variables(data, directory, file, record.getVariables());
             !variables.atEnd(); ++variables) {
            types::VariablePointer variable = variables.getVariablePointer();
            variable.update();
            // This is the only filter needed: typedItemName always yields at least a blank, so
            // each variable that resolves has a usable row name.
            if (variable.getVariable() == nullptr) continue;
            if (onlyCheck) {
                found = true;
                return false;
            }
            TypePointer type = variable.getVariableTypePointer();
            // The name does not contain the file. In a directory, two files that each have a
            // variable shown as "int count" give one row, the later taking the place of the
            // earlier.
            String name = typedItemName(type, variable.getVariableDemangledName());
            // A compound type gets a row that can be opened to the members of its class; other
            // types get a plain row.
            if (type.isCompoundTypePointer()) {
                childNode(name, new CompoundTypeVariableNodeObject(type, variable));
            } else {
                childNode(name, new VariableNodeObject(type, variable));
            }
        }
        return true;
    });
    return found;
}

CodeFolderNodeObjectsVisitor::~CodeFolderNodeObjectsVisitor() {}
// The empty bodies let a visitor override just the folders it cares about. The arguments folder is
// only a declared class, which is enough for a pointer parameter.
void CodeFolderNodeObjectsVisitor::visitArgumentsFolder(ArgumentsFolderNodeObject*) {}
void CodeFolderNodeObjectsVisitor::visitBaseClassesFolder(BaseClassesFolderNodeObject*) {}
void CodeFolderNodeObjectsVisitor::visitFieldsFolder(FieldsFolderNodeObject*) {}
void CodeFolderNodeObjectsVisitor::visitMethodsFolder(MethodsFolderNodeObject*) {}
void CodeFolderNodeObjectsVisitor::visitReturnTypeFolder(ReturnTypeFolderNodeObject*) {}
void CodeFolderNodeObjectsVisitor::visitClassesFolder(ClassesFolderNodeObject*) {}
void CodeFolderNodeObjectsVisitor::visitFunctionsFolder(FunctionsFolderNodeObject*) {}
void CodeFolderNodeObjectsVisitor::visitVariablesFolder(VariablesFolderNodeObject*) {}

// ---- Compound types --------------------------------------------------------------------------

CompoundTypeNodeObjectBase::~CompoundTypeNodeObjectBase() {}

TypePointer CompoundTypeNodeObjectBase::getCompoundTypePointer() { return type; }

// "Type" is set before the early return, so it is present even when no location is known. "File"
// and "Line" are set together or not at all.
void CompoundTypeNodeObjectBase::setColumnData() {
    setNodeData("Type", TclObject(type.getTypePhysicalName()));
    auto* withFile = getRowOrLogicalParentOf<tree::ObjectWithFile>(this);
    // Several files may declare the type; the name of the enclosing file row steers the choice
    // towards the declaration in that file. Without such a row there is no preference to pass.
    String preferred = withFile != nullptr ? withFile->getFileName() : String();
    unsigned long line = 0;
    String file = type.getFileAndLineInFile(preferred.c_str(), &line);
    if (file.isEmpty()) return;
    setNodeData("File", TclObject(file));
    setNodeData("Line", TclObject(line));
}

// The order of the three tests is the order of the folders on screen. In check mode the first kind
// present settles the answer, and the final false means "nothing found" only in that mode, since
// the adding mode ends there too.
bool CompoundTypeNodeObjectBase::makeChildren(bool onlyCheck) {
    if (type.hasBaseClasses()) {
        if (onlyCheck) return true;
        childNode(new BaseClassesFolderNodeObject(type));
    }
    if (type.hasFields()) {
        if (onlyCheck) return true;
        childNode(new FieldsFolderNodeObject(type));
    }
    if (type.hasMethods()) {
        if (onlyCheck) return true;
        childNode(new MethodsFolderNodeObject(type));
    }
    return false;
}

// Only a type that is a union and not a structure gets "union". A handle that answers false to
// both tests falls through to "class".
NodeIcons CompoundTypeNodeObjectBase::getIcon() {
    if (!type.isStructTypePointer() && type.isUnionTypePointer()) return NodeIcons("union");
    return NodeIcons("class");
}

CompoundTypeNodeObject::~CompoundTypeNodeObject() {}

void CompoundTypeNodeObject::setColumnData() {
    CompoundTypeNodeObjectBase::setColumnData();
    setNodeData("Kind", TclObject("class"));
}

String CompoundTypeNodeObject::getLabel() { return type.getTypeVisibleName(); }

String CompoundTypeNodeObject::getName() { return type.getTypePhysicalName(); }

CompoundTypeVariableNodeObject::~CompoundTypeVariableNodeObject() {}

// The base call must come first. It fills "File" and "Line" with the declaration of the type, and
// the lines below replace them with the place of the variable; in the reverse order the row would
// lead to the class instead. "Type" is kept from the base.
void CompoundTypeVariableNodeObject::setColumnData() {
    CompoundTypeNodeObjectBase::setColumnData();
    setNodeData("Kind", TclObject("variable"));
    setNodeData("File", TclObject(variable.getFileName()));
    setNodeData("Line", TclObject(static_cast<unsigned long>(variable.getLine())));
}

// ---- Items of other types ----------------------------------------------------------------------

CodeNodeObjectBase::~CodeNodeObjectBase() {}

// The tests run in order and the first match wins; a plain int passes all four and ends as
// "data_member". The results are string literals, so the caller has nothing to free.
const char* CodeNodeObjectBase::codeIconName(const TypePointer& type) {
    if (type.isStructTypePointer()) return "class";
    if (type.isUnionTypePointer()) return "union";
    if (type.isFunctionTypePointer()) return "function_member";
    if (type.isPointerTypePointer()) return "pointer";
    return "data_member";
}

NodeIcons CodeNodeObjectBase::getIcon() { return NodeIcons(codeIconName(type)); }

VariableNodeObject::~VariableNodeObject() {}

void VariableNodeObject::setColumnData() {
    setNodeData("Kind", TclObject("variable"));
    // The column is left blank because the type's visible name is already part of the row's name,
    // as in "int count".
    setNodeData("Type", TclObject(""));
    setNodeData("File", TclObject(variable.getFileName()));
    setNodeData("Line", TclObject(static_cast<unsigned long>(variable.getLine())));
}

// ---- Functions ---------------------------------------------------------------------------------

FunctionNodeObject::~FunctionNodeObject() {}

// In check mode true means a "Return Type" folder would appear; in the other mode the answer is
// false even after the folder was added.
bool FunctionNodeObject::makeChildren(bool onlyCheck) {
    TypePointer returned = function.getReturnTypePointer();
    // Refreshing comes before the tests, so that a type that has vanished from the database is
    // seen as null and gets no folder.
    returned.update();
    if (returned.isNull() || returned.isVoidTypePointer()) return false;
    if (onlyCheck) return true;
    childNode(new ReturnTypeFolderNodeObject(returned));
    return false;
}

// The breakpoint is looked up anew on each call, so the mark follows the simulation's list without
// any listener, at the price of one list read per row and call.
NodeIcons FunctionNodeObject::getIcon() {
    return BreakpointExistance(this, function.getFunctionPhysicalName()).mark(NodeIcons("method"));
}

void FunctionNodeObject::setColumnData() {
    String name = function.getFunctionPhysicalName();
    setNodeData("Kind", TclObject("function"));
    setNodeData("Type", TclObject(name));
    String file = function.getFileName();
    // Unlike a variable row, a function without a known file leaves "File" and "Line" unset
    // instead of writing empty values.
    if (file.isEmpty()) return;
    setNodeData("File", TclObject(file));
    setNodeData("Line", TclObject(static_cast<unsigned long>(function.getLine())));
}

String FunctionNodeObject::getLabel() { return function.getFunctionDemangledName(); }

// The linker name tells overloads apart, so f(int) and f(double) keep separate rows, and it is
// also the key that getIcon uses for the breakpoint search. The readable form is left to getLabel.
String FunctionNodeObject::getName() { return function.getFunctionPhysicalName(); }

// ---- Breakpoint marks ---------------------------------------------------------------------------

BreakpointExistance::BreakpointExistance(NodeObject* row, const String& physicalName)
    : exists(false), enabled(false) {
    checkBreakpointExistance(row, physicalName);
}

// Each early return leaves the flags as they were, and nothing here resets them. The result is
// right because the constructor sets both to false first, so use a new object for each function.
void BreakpointExistance::checkBreakpointExistance(NodeObject* row, const String& physicalName) {
    auto* withSimulation = getRowOrLogicalParentOf<tree::ObjectWithSimulation>(row);
    if (withSimulation == nullptr) return;
    Document* simulation = withSimulation->getSimulationDocument();
    if (simulation == nullptr) return;
    TclObject list = _jyx_telva_document::tcl::StandardInterfaces::getListFromModel(
        simulation, simulation::Interfaces::FunctionBreakpointList);
    if (list.getElementCount() == 0) return;
    TclObject record =
        _jyx_telva_gdb::GdbBreakpoint::findGdbBreakpointByFunctionName(list, physicalName);
    // No match may show as a null object or as an empty list; both must be caught before element 6
    // is read.
    if (record.isNull() || record.getElementCount() == 0) return;
    // Set apart from enabled, so that a disabled breakpoint still counts as existing and gets its
    // own mark.
    exists = true;
    enabled = record.getElement(6).getBoolean(false);
}

NodeIcons BreakpointExistance::mark(const NodeIcons& icons) const {
    // Works on a copy: the caller's icons stay unchanged, and without a breakpoint they come back
    // as they were.
    NodeIcons marked(icons);
    if (exists) marked += NodeIcons(enabled ? "0breakpoint_small" : "0disabled_breakpoint");
    return marked;
}

}  // namespace code
}  // namespace ui
}  // namespace _jyx_telva_v2
