// The rows that stand for files in the browser trees: a project's file or
// directory (FileNodeObject), the base of the library tree's file and unit
// rows (LibraryFileNodeObject), and a project's "External Headers" folder
// (ExternalFilesFolderNodeObject) with its rows (ExternalFileNodeObject):
// the source files that the project's types database knows besides the
// project's own, less the compiler's, the C library's and SystemC's
// headers.
//
// A file row shows its name as given (absolute, relative or written
// through a path variable), an icon chosen by its extension (iconName),
// "File" the name, "Line" 0 and "Kind" "file", directories too. Below a
// project's row a file of the project's own folder shows as the path from
// that folder instead ("designs/top.cpp" for "$PRJDIR/designs/top.cpp",
// label and "File"), and the row's "Tooltip" says the name as given and
// the values of the path variables it names (ProjectPathText). When a
// types database is in reach (the nearest ObjectWithTypesData at or above
// the row) it shows below itself the "Classes", "Functions" and "Variables"
// folders of the source-code tree (ui/code/CodeTree.h) for the code that
// the file, or the files the index records directly in the directory,
// declare: each folder once, in the order first found.
//
// Construction asks the file system once whether the name is a directory
// and Tcl once for its extension; nothing else is cached but the expanded
// name. None of these rows listens to anything: the tree's rebuild makes
// new rows when the project, its files or its types database change. A
// missing or dead tree, document, project, model or database gives the
// empty answer; nothing here raises an error.
//
// Main thread only.
#ifndef UI_FILESVIEW_FILEROWS_H
#define UI_FILESVIEW_FILEROWS_H

#include "dynamic_tree/NodeIcons.h"
#include "object/Object.h"
#include "ui/tree/RowMixins.h"
#include "ui/tree/TreeInterfaces.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filesview {

typedef _jyx_telva_utl::String String;
typedef _jyx_telva_tcl::dynamic_tree::NodeIcons NodeIcons;

// How a project's rows show a path the project lists (`written`, as its
// project file has it, naming the file `expanded`): `label` the path from
// the project file's folder when the file lies below it
// ("designs/top.cpp"), else `written`; `tooltip` the written path and, a
// line each, "NAME = VALUE" for every path variable it names ($NAME,
// $(NAME), ${NAME}; a variable make cannot expand is left out), or the
// expanded path when it names none and differs from the label; empty
// when there is nothing more to say.
struct ProjectPathText {
    String label;
    String tooltip;

    ProjectPathText(const project::Project* project, const String& written, const String& expanded);
};

class FileNodeObject : public tree::ObjectWithFile, public tree::Interfaces {
  public:
    // `name` is kept as given.
    explicit FileNodeObject(const String& name);
    // The same for a caller that already knows whether `name` is a directory
    // (no file test).
    FileNodeObject(const String& name, bool isDirectory);
    ~FileNodeObject() override;

    // The name.
    String getFileName() override;
    // The name under which the types database knows the file: the code-file
    // map of the row's project document (ui::tree::Interfaces::
    // getProjectDocument from the tree's document) when it has an entry,
    // else the name.
    String getCodeFileName() override;
    // Whether the name named an existing directory at construction.
    bool isFileDirectory() override;
    // The code folders (file comment).
    bool makeChildren(bool onlyCheck) override;
    // iconName of the name; the empty set for a plain directory.
    NodeIcons getIcon() override;
    String getName() override;
    // The shown name (getShownName).
    String getLabel() override;
    // "File" the shown name, "Line" 0, "Kind" "file"; "Tooltip" under a
    // project (ProjectPathText).
    void setColumnData() override;

    // The name as a project row shows it: ProjectPathText's label through
    // the project of the nearest ObjectWithProject at or above the row;
    // the name itself without one. Computed once.
    String getShownName();

    // The name with path variables expanded and made full: through the
    // project of the nearest ObjectWithProject at or above the row
    // (Project::guessExpandedFullPath), else the absolute form of the name.
    // Computed once.
    String getExpandedFileName();

    // The icon of a file, the first rule that holds:
    //   extension .c .cpp .cxx .cc               "source_file"
    //   extension .h .hpp .hxx .hh               "header_file"
    //   an RTL power file                        "learn_report" when its own
    //                                            extension is ".html", else
    //                                            "file"
    //   extension .txt .doc .pdf .html .htm .ps  "learn_report" for a
    //                                            learning report, else
    //                                            "documentation_file"
    //   extension .mb                            "model-template"
    //   a directory                              null: no icon
    //   anything else                            "file"
    // `extension` is the lower-cased extension of `name` (dot included).
    static const char* iconName(const String& name, const String& extension, bool isDirectory);

  protected:
    // The project document of the row, as getCodeFileName finds it.
    _jyx_telva_document::Document* findProjectDocument();

    // The project of the nearest ObjectWithProject at or above the row.
    project::Project* findProject();

    String name;
    bool isDirectory;
    String expandedFileName;
    String extension;
    String shownName;
    String tooltip;
    // Whether the row shows the name as its project shows its paths (not
    // so for an external header: never in the project's folder, and one
    // expansion each would cost a make run per header).
    bool inProjectForm = true;
};

// A file row of the library tree: the library is that of the nearest
// ObjectWithLibrary at or above the row.
class LibraryFileNodeObject : public FileNodeObject {
  public:
    explicit LibraryFileNodeObject(const String& name) : FileNodeObject(name) {}
    LibraryFileNodeObject(const String& name, bool isDirectory)
        : FileNodeObject(name, isDirectory) {}
    ~LibraryFileNodeObject() override;
    // The library's name; null when there is none.
    virtual String getLibraryName();
};

// "External Headers": one ExternalFileNodeObject per source file of the
// project's types database that is not the project's own, not a header of
// the system (/usr/include/), of the compiler (.../include/c++/X.Y.Z/), of
// SystemC (".../systemc/..." with "/sc_" or "/scfx_"), not "<internal>",
// and not a source file (.c .cpp .C .cxx .cc), in the index's order. Made
// by the project row in a projects tree only.
class ExternalFilesFolderNodeObject : public tree::ObjectWithProject, public tree::Interfaces {
  public:
    explicit ExternalFilesFolderNodeObject(_jyx_telva_document::Document* projectDocument);
    ~ExternalFilesFolderNodeObject() override;

    types::TypesData* getTypesData() override;
    // The project document; null once it has died.
    _jyx_telva_document::Document* getProjectDocument() override;
    bool makeChildren(bool onlyCheck) override;
    // "External Headers".
    String getName() override;
    // "Kind" "folder" only.
    void setColumnData() override;

    // Whether a source file at `fullPath` is left out as a header of the
    // system, the compiler or SystemC, as "<internal>", or as a source file
    // (the project's own files aside).
    static bool isHiddenExternalFile(const String& fullPath);

  private:
    _jyx_telva_object::WeakObjRef<_jyx_telva_document::Document> projectDocument;
};

// One external header. Its name (the shown text) is the full path written
// through the installation root's path variable when it lies under it;
// the full path is kept only when it differs from the name.
class ExternalFileNodeObject : public FileNodeObject {
  public:
    // Shown as named (no path from the project's folder).
    ExternalFileNodeObject(const String& shownName, const String& fullPath);
    ~ExternalFileNodeObject() override;
    // The code-file map's entry for the full path (the shown name when no
    // full path is kept), unchanged, null when the map has none; the path
    // itself without a project document or map.
    String getCodeFileName() override;

    const String& getFullPath() const { return fullPath; }

  private:
    String fullPath;
};

}  // namespace filesview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_FILESVIEW_FILEROWS_H
