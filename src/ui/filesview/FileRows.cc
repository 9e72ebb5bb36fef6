// The file rows of the browser trees (see FileRows.h).
#include "ui/filesview/FileRows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "document/Document.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/Selection.h"
#include "library_manager/LibraryNodes.h"
#include "project/CodeFileMap.h"
#include "project/FilesMap.h"
#include "project/Project.h"
#include "shell/Shell.h"
#include "tcl/TclObject.h"
#include "types/SourceIterators.h"
#include "types/TypesData.h"
#include "ui/code/CodeTree.h"
#include "ui/tree/RowKinds.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filesview {

using _jyx_telva_document::Document;
using _jyx_telva_shell::Shell;
using _jyx_telva_tcl::dynamic_tree::getRowOrLogicalParentOf;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::StringUtilities;

namespace impl {

// Whether `text` is `other`; false for a null text.
bool isText(const String& text, const char* other) {
    // The null test has to come first, because strcmp may not be given a null pointer.
    return !text.isNull() && std::strcmp(text.c_str(), other) == 0;
}

// Whether `text` is one of the null-terminated list of texts; false for a
// null text.
bool isOneOf(const String& text, const char* const* texts) {
    for (; *texts != nullptr; ++texts) {
        if (isText(text, *texts)) return true;
    }
    return false;
}

// The document of the tree that shows `row`; null when the tree or its
// document is gone.
Document* treeDocumentOf(_jyx_telva_tcl::dynamic_tree::NodeObject* row) {
    _jyx_telva_tcl::dynamic_tree::TreeObject* treeObject = row->getLiveTreeObject();
    return treeObject != nullptr ? treeObject->document.operator->() : nullptr;
}

// isOneOf walks these lists up to the closing nullptr, so a new extension goes before it. The
// entries are in lower case because iconName compares them with the lower-cased extension of the
// row.
const char* const kSourceExtensions[] = {".c", ".cpp", ".cxx", ".cc", nullptr};
const char* const kHeaderExtensions[] = {".h", ".hpp", ".hxx", ".hh", nullptr};
const char* const kDocumentExtensions[] = {".txt", ".doc", ".pdf", ".html", ".htm", ".ps", nullptr};
// The source extensions of external files, as their names spell them.
const char* const kExternalSourceExtensions[] = {".c", ".cpp", ".C", ".cxx", ".cc", nullptr};

// Whether `path` lies in GCC's own header folders, PREFIX/lib/gcc/TRIPLE/
// VERSION/include/ or .../include-fixed/ (stddef.h, stdarg.h, the
// intrinsics): the compiler's, as the headers of its C++ library are.
bool isGccOwnHeader(const char* path) {
    static const char kGcc[] = "/lib/gcc/";
    // The search goes on after a failed match, since the install prefix may itself contain
    // "/lib/gcc/". For ".../lib/gcc/x86_64-linux-gnu/12/include/stddef.h", `triple` starts at
    // "x86_64", `version` at "/12" and `folder` at "/include/".
    for (const char* at = std::strstr(path, kGcc); at != nullptr; at = std::strstr(at + 1, kGcc)) {
        const char* triple = at + sizeof kGcc - 1;
        const char* version = std::strchr(triple, '/');
        // A missing or empty triple rules out this occurrence only; the version is tested the same
        // way below.
        if (version == nullptr || version == triple) continue;
        const char* folder = std::strchr(version + 1, '/');
        if (folder == nullptr || folder == version + 1) continue;
        // 9 and 15 are the lengths of the two literals and must change with them. The closing
        // slash keeps a folder such as "/includes/" from matching.
        if (std::strncmp(folder, "/include/", 9) == 0 ||
            std::strncmp(folder, "/include-fixed/", 15) == 0)
            return true;
    }
    return false;
}

// The names of the path variables `text` refers to ($NAME, $(NAME),
// ${NAME}; "$$" is a dollar), each once, in their order.
std::vector<std::string> pathVariablesOf(const char* text) {
    std::vector<std::string> names;
    // The cast is needed because isalnum is undefined for a negative char, which a byte of a
    // non-ASCII name can be.
    auto nameChar = [](char c) { return std::isalnum((unsigned char)c) || c == '_'; };
    for (const char* at = text; *at != 0; ++at) {
        if (*at != '$') continue;
        // This step and the loop's own pass both dollars, so "$$HOME" names no variable.
        if (at[1] == '$') {
            ++at;
            continue;
        }
        const char* start = at + 1;
        char close = 0;
        if (*start == '(' || *start == '{') {
            close = *start == '(' ? ')' : '}';
            ++start;
        }
        const char* end = start;
        while (nameChar(*end)) ++end;
        // An empty name or a missing close bracket skips the dollar alone, and the scan goes on
        // inside the rest: "$(A$B)" yields just B.
        if (end == start || (close != 0 && *end != close)) continue;
        std::string name(start, end);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        // `at` is left on the last character used, as the loop steps once more. In "$A$B" it stops
        // on the A, and the next step lands on the second dollar; stopping at `end` would miss B.
        at = close != 0 ? end : end - 1;
    }
    return names;
}

}  // namespace impl

// ---- How a project shows its paths ---------------------------------------------------------

ProjectPathText::ProjectPathText(const project::Project* project, const String& written,
                                 const String& expanded)
    : label(written), tooltip("") {
    // Returning here leaves the label as written and the tooltip empty.
    if (project == nullptr || written.isNull()) return;
    const String folder = project->getProjectFileDirectory();
    std::string full = expanded.isEmpty() ? "" : expanded.c_str();
    if (full.empty() && !folder.isEmpty()) {
        // Without its expansion (make cannot give it), a path written from
        // the project's folder still reads from there.
        std::string text = written.c_str();
        // At most one spelling can match, and what follows it is joined to the folder: with the
        // folder "/work/proj", "$(PRJDIR)/designs/top.cpp" becomes "/work/proj/designs/top.cpp". A
        // further dollar in the rest, as in "$PRJDIR/$SUB/a.cpp", leaves `full` empty, since that
        // part has no known value, and the label then stays as written.
        for (const char* prefix : {"$PRJDIR/", "$(PRJDIR)/", "${PRJDIR}/"}) {
            const std::size_t length = std::strlen(prefix);
            if (text.compare(0, length, prefix) != 0) continue;
            if (text.find('$', length) == std::string::npos)
                full = std::string(folder.c_str()) + "/" + text.substr(length);
            break;
        }
    }
    if (!folder.isEmpty() && !full.empty()) {
        std::string prefix = folder.c_str();
        // Without the closing slash, the folder "/work/proj" would also claim "/work/proj2/a.cpp".
        if (prefix.back() != '/') prefix += '/';
        full = Shell::normalizePath(full.c_str()).c_str();
        // The size must be strictly greater so that the label never becomes empty. With the prefix
        // "/work/proj/", the path "/work/proj/designs/top.cpp" gives the label "designs/top.cpp".
        if (full.size() > prefix.size() && full.compare(0, prefix.size(), prefix) == 0)
            label = String(full.substr(prefix.size()).c_str());
    }
    std::string lines;
    for (const std::string& variable : impl::pathVariablesOf(written.c_str())) {
        String value;
        try {
            // The variable is asked for as $(NAME) whichever way the path spells it. A failure is
            // caught for each variable on its own, so one that cannot be expanded does not cost
            // the tooltip the others.
            value = project->expandString(String(("$(" + variable + ")").c_str()));
        } catch (_jyx_telva_utl::Exception*) {
            // The project's folder is PRJDIR's value when make cannot say.
            if (variable != "PRJDIR" || folder.isEmpty()) continue;
            value = folder;
        }
        lines += "\n" + variable + " = " + (value.isNull() ? "" : value.c_str());
    }
    // Each entry in `lines` begins with its own line break, so the written path can go straight in
    // front as the first line. `lines` is also empty when none of the named variables could be
    // expanded, and the expanded path then gets its chance below.
    if (!lines.empty()) {
        tooltip = String((written.c_str() + lines).c_str());
    } else if (!expanded.isEmpty() && std::strcmp(expanded.c_str(), label.c_str()) != 0) {
        tooltip = expanded;
    }
}

// ---- File rows ---------------------------------------------------------------------------------

FileNodeObject::FileNodeObject(const String& name)
    : FileNodeObject(name, Shell::isDirectory(name.c_str())) {}

// Shown name, tooltip and expanded name stay null or empty here and are worked out on first
// request, when the row can look for a project at or above it. The initializers read the
// parameters, not the members of the same names.
FileNodeObject::FileNodeObject(const String& name, bool isDirectory)
    : name(name),
      isDirectory(isDirectory),
      extension(StringUtilities::toLower(Shell::file_extension(name.c_str()).c_str())) {}

FileNodeObject::~FileNodeObject() {}

String FileNodeObject::getName() { return name; }

String FileNodeObject::getLabel() { return getShownName(); }

project::Project* FileNodeObject::findProject() {
    auto* withProject = getRowOrLogicalParentOf<tree::ObjectWithProject>(this);
    return withProject != nullptr ? withProject->getProject() : nullptr;
}

String FileNodeObject::getShownName() {
    // A non-null `shownName` marks the result as computed. The two early returns below store
    // nothing, so a row asked before it has a project looks again next time.
    if (!shownName.isNull()) return shownName;
    if (!inProjectForm) return name;
    project::Project* project = findProject();
    if (project == nullptr) return name;
    // The file the name stands for, also when it does not exist (yet).
    String expanded;
    try {
        // The expansion may raise an exception; the empty text then makes ProjectPathText fall
        // back on the written name and the project's folder.
        expanded = project->getListedFile(name);
    } catch (_jyx_telva_utl::Exception*) {
        // A name make refuses: what its text says alone.
        expanded = String();
    }
    ProjectPathText text(project, name, expanded);
    // Label and tooltip are stored together, so `tooltip` is meaningful only after this method has
    // run.
    shownName = text.label;
    tooltip = text.tooltip;
    return shownName;
}

String FileNodeObject::getFileName() { return name; }

bool FileNodeObject::isFileDirectory() { return isDirectory; }

Document* FileNodeObject::findProjectDocument() {
    return Interfaces::getProjectDocument(impl::treeDocumentOf(this),
                                          _jyx_telva_tcl::dynamic_tree::Node(this));
}

String FileNodeObject::getCodeFileName() {
    Document* project = findProjectDocument();
    auto* map = project != nullptr ? dynamic_cast<project::CodeFileMapModel*>(
                                         project->getModel(project::CodeFileMapModel::ID))
                                   : nullptr;
    if (map == nullptr) return name;
    String code = map->getCodeFileName(name);
    // An empty answer means the map has no entry for the name, and the row's own name is used.
    // ExternalFileNodeObject overrides this method and does not fall back that way.
    return code.isEmpty() ? name : code;
}

String FileNodeObject::getExpandedFileName() {
    // Null means not computed yet, so a null result is not remembered and is asked for again.
    if (!expandedFileName.isNull()) return expandedFileName;
    project::Project* project = findProject();
    expandedFileName = project != nullptr ? project->guessExpandedFullPath(name)
                                          : Shell::getAbsolutePath(name.c_str());
    return expandedFileName;
}

const char* FileNodeObject::iconName(const String& name, const String& extension,
                                     bool isDirectory) {
    using library_manager::FileAFSNode;
    if (impl::isOneOf(extension, impl::kSourceExtensions)) return "source_file";
    if (impl::isOneOf(extension, impl::kHeaderExtensions)) return "header_file";
    // This test stands before the document list because a power file may end in ".html" too and
    // would otherwise be taken as a document. It reads the extension afresh from the name rather
    // than using the lower-cased one.
    if (FileAFSNode::isRTLPowerFile(name)) {
        return impl::isText(Shell::file_extension(name.c_str()), ".html") ? "learn_report" : "file";
    }
    if (impl::isOneOf(extension, impl::kDocumentExtensions)) {
        return FileAFSNode::isLearnReportFile(name) ? "learn_report" : "documentation_file";
    }
    if (impl::isText(extension, ".mb")) return "model-template";
    // Directories are tested late, so one named "models.cpp" still gets the source icon.
    if (isDirectory) return nullptr;
    return "file";
}

NodeIcons FileNodeObject::getIcon() {
    const char* icon = iconName(name, extension, isDirectory);
    return icon != nullptr ? NodeIcons(icon) : NodeIcons();
}

void FileNodeObject::setColumnData() {
    // This call must stay ahead of the tooltip line, because getShownName is what fills `tooltip`.
    setNodeData("File", TclObject(getShownName()));
    if (!tooltip.isEmpty()) setNodeData("Tooltip", TclObject(tooltip));
    // 0 stands for no line: ShowFileCommand::run passes a line on only when it is above 0.
    setNodeData("Line", TclObject(0));
    setNodeData("Kind", TclObject("file"));
}

// With `onlyCheck` the walk stops at the first find and returns true without making a row.
// Otherwise it adds the folders itself through childNode and returns false, as `hit` is set in the
// checking mode alone.
bool FileNodeObject::makeChildren(bool onlyCheck) {
    auto* withTypes = getRowOrLogicalParentOf<tree::ObjectWithTypesData>(this);
    types::TypesData* data = withTypes != nullptr ? withTypes->getTypesData() : nullptr;
    if (data == nullptr) return false;
    bool classes = false;
    bool functions = false;
    bool variables = false;
    bool hit = false;
    code::forEachSourceFile(
        data, getCodeFileName(), isDirectory,
        [&](const String& directory, const String& file, const types::SourceFileTypesData& record) {
            // The flags outlive one file, so a directory gets each folder once, in order of
            // discovery: if its first file declares only functions and the second a class,
            // "Functions" comes before "Classes".
            if (!classes) {
                for (types::SourceTypesIterator entry(data, directory, file, record.getTypes());
                     !entry.atEnd(); ++entry) {
                    if (!entry.getTypePointer().isCompoundTypePointer()) continue;
                    classes = true;
                    break;
                }
                if (classes) {
                    // The assignment records the find, and its negation gives the false that ends
                    // the walk.
                    if (onlyCheck) return !(hit = true);
                    childNode(new code::ClassesFolderNodeObject());
                }
            }
            if (!functions) {
                for (types::SourceFunctionsIterator entry(data, directory, file,
                                                          record.getFunctions());
                     !entry.atEnd(); ++entry) {
                    types::FunctionPointer function = entry.getFunctionPointer();
                    // The pointer is updated before it is read; an entry that then has no function
                    // does not count, so the folder is not shown for such entries alone.
                    function.update();
                    if (function.getFunction() == nullptr) continue;
                    functions = true;
                    break;
                }
                if (functions) {
                    if (onlyCheck) return !(hit = true);
                    childNode(new code::FunctionsFolderNodeObject());
                }
            }
            if (!variables) {
                for (types::SourceVariablesIterator entry(data, directory, file,
                                                          record.getVariables());
                     !entry.atEnd(); ++entry) {
                    types::VariablePointer variable = entry.getVariablePointer();
                    variable.update();
                    if (variable.getVariable() == nullptr) continue;
                    variables = true;
                    break;
                }
                if (variables) {
                    if (onlyCheck) return !(hit = true);
                    childNode(new code::VariablesFolderNodeObject());
                }
            }
            // The walk goes on until all three folders have been found, after which further files
            // could add nothing.
            return !(classes && functions && variables);
        });
    return hit;
}

// ---- Library file rows -------------------------------------------------------------------------

LibraryFileNodeObject::~LibraryFileNodeObject() {}

String LibraryFileNodeObject::getLibraryName() {
    auto* library = getRowOrLogicalParentOf<tree::ObjectWithLibrary>(this);
    return library != nullptr ? library->getLibraryName() : String();
}

// ---- External headers --------------------------------------------------------------------------

ExternalFilesFolderNodeObject::ExternalFilesFolderNodeObject(Document* projectDocument)
    : projectDocument(projectDocument) {}

ExternalFilesFolderNodeObject::~ExternalFilesFolderNodeObject() {}

types::TypesData* ExternalFilesFolderNodeObject::getTypesData() {
    // The qualified name picks the base class's version; an unqualified call would come back to
    // this override without end.
    return ObjectWithProject::getTypesData();
}

Document* ExternalFilesFolderNodeObject::getProjectDocument() {
    Document* document = projectDocument;
    // A document being destroyed can still be reached through the weak reference, so it is treated
    // as gone already.
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

String ExternalFilesFolderNodeObject::getName() { return String("External Headers"); }

void ExternalFilesFolderNodeObject::setColumnData() { setNodeData("Kind", TclObject("folder")); }

bool ExternalFilesFolderNodeObject::isHiddenExternalFile(const String& fullPath) {
    const char* path = fullPath.c_str();
    if (path == nullptr) return true;
    if (StringUtilities::startsWith(path, "/usr/include/")) return true;
    // A compiler's version directory: /include/c++/X.Y.Z/ with one character
    // per part.
    static const char kCompiler[] = "/include/c++/";
    // sizeof counts the terminating zero, hence the 1 taken off.
    const std::size_t compilerLength = sizeof kCompiler - 1;
    for (const char* at = std::strstr(path, kCompiler); at != nullptr;
         at = std::strstr(at + 1, kCompiler)) {
        const char* version = at + compilerLength;
        bool matches = true;
        for (int i = 0; i < 6 && matches; ++i) {
            // Position 5 must be a slash and positions 1 and 3 dots; '\0' here means that any
            // character will do. "9.3.0/" passes: 9, dot, 3, dot, 0, slash. The loop stops at the
            // first mismatch, so it does not read past the end of a short path.
            const char expected = i == 5 ? '/' : (i % 2 == 1 ? '.' : '\0');
            if (version[i] == '\0')
                matches = false;
            else if (expected != '\0' && version[i] != expected)
                matches = false;
        }
        if (matches) return true;
    }
    if (impl::isGccOwnHeader(path)) return true;
    if (std::strcmp(path, "<internal>") == 0) return true;
    // Both parts are required, so another file below a "/systemc/" folder is not hidden by this
    // rule.
    if (std::strstr(path, "/systemc/") != nullptr &&
        (std::strstr(path, "/sc_") != nullptr || std::strstr(path, "/scfx_") != nullptr))
        return true;
    // The extension is not lower-cased here, which is why the list carries both ".c" and ".C".
    return impl::isOneOf(Shell::file_extension(path), impl::kExternalSourceExtensions);
}

bool ExternalFilesFolderNodeObject::makeChildren(bool onlyCheck) {
    types::TypesData* data = getTypesData();
    if (data == nullptr) return false;
    Document* treeDocument = impl::treeDocumentOf(this);
    Document* project = getProjectDocument();
    if (treeDocument == nullptr || project::Project::getProject(project) == nullptr) return false;
    project::FilesMapBuilder files;
    files.document = treeDocument;
    files.filesMap = dynamic_cast<FilesMapModel*>(treeDocument->getModel(FilesMapModel::ID));
    const String root = project::Project::getTelvaRootVariableName();
    for (types::AllSourceFilesIterator source(data, data->getTypesDataByDirectory());
         !source.atEnd(); ++source) {
        _jyx_telva_utl::StringBuffer path;
        path.chainPathElement(source.getDirectoryName().c_str());
        path.chainPathElement(source.getFileName().c_str());
        String fullPath = path.makeString();
        // Without a files map nothing can be recognized as a project's own, and only the hiding
        // rules below apply.
        if (files.filesMap != nullptr && files.belongsToAProject(fullPath, project)) continue;
        if (isHiddenExternalFile(fullPath)) continue;
        // Both filters must come before this return, so that the check promises children only when
        // a full build would make at least one.
        if (onlyCheck) return true;
        String shown = expressDirectoryThroughPathVariable(project, fullPath, root);
        childNode(shown, new ExternalFileNodeObject(shown, fullPath));
    }
    return false;
}

ExternalFileNodeObject::ExternalFileNodeObject(const String& shownName, const String& fullPath)
    : FileNodeObject(shownName),
      fullPath(fullPath.isNull() || impl::isText(shownName, fullPath.c_str()) ? String()
                                                                              : fullPath) {
    // The flag belongs to the base class and so is set in the body, not in the initializer list.
    // It makes getShownName return the name at once, without asking the project.
    inProjectForm = false;
}

ExternalFileNodeObject::~ExternalFileNodeObject() {}

String ExternalFileNodeObject::getCodeFileName() {
    // A null `fullPath` means that it was absent or equal to the shown name, so the name serves as
    // the path.
    const String& asked = fullPath.isNull() ? name : fullPath;
    Document* project = findProjectDocument();
    auto* map = project != nullptr ? dynamic_cast<project::CodeFileMapModel*>(
                                         project->getModel(project::CodeFileMapModel::ID))
                                   : nullptr;
    return map != nullptr ? map->getCodeFileName(asked) : asked;
}

// A project row's "External Headers", in a projects tree only (tree/RowKinds.h).
// Named by the library's link options (src/CMakeLists.txt).
extern "C" const int v2_row_kinds_filesview;
// The initializer registers the callback when the program's static objects are set up. The extern
// declaration above is needed because a const at namespace scope would otherwise have internal
// linkage, and the linker could not find it by name.
const int v2_row_kinds_filesview = tree::RowKinds::addProjectChild(
    10, [](Document* project, bool projectsTree) -> tree::RowKinds::NodeObject* {
        return projectsTree ? new ExternalFilesFolderNodeObject(project) : nullptr;
    });

}  // namespace filesview
}  // namespace ui
}  // namespace _jyx_telva_v2
