// The workspace's files map: every file listed in the Files variable of
// every loaded project, found by its simple name, with the project and the
// folder that list it; its builder, and the link that keeps one project's
// entries current.
//
// An entry is (fileName, directory, projectName, folder): Tcl's `file tail`
// and `file dirname` of the file as listed (path and make variables stay as
// written; nothing is expanded), the project's EnvProjectName and the
// folder. Entries are a hash set over all four fields (no duplicates);
// lookups by simple name visit every entry. Entries are keyed by project
// name: two loaded projects of one name share and overwrite each other's
// entries (the workspace keeps names unique).
//
// Nothing here notifies; ProjectFilesMapLink rewrites a project's entries
// when its Files variable is written and moves them when its name changes.
// Missing pieces (null document, missing variable, null map, a failed Tcl
// evaluation) make an operation do nothing or answer null. Main thread only;
// the Tcl evaluations (`file tail`, `file dirname`, `file join`, the
// ::UI:: path procedures) re-enter Tcl.
#ifndef PROJECT_FILESMAP_H
#define PROJECT_FILESMAP_H

#include <set>
#include <unordered_set>

#include "document/tcl/VariableModels.h"
#include "object/InterfaceID.h"
#include "object/WeakObjectList.h"
#include "project/ProjectInterfaces.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {

class ProjectMapModel;

struct FilesMapEntry {
    _jyx_telva_utl::String fileName;
    _jyx_telva_utl::String directory;
    _jyx_telva_utl::String projectName;
    _jyx_telva_utl::String folder;

    // The four fields in order, each by safe_strcmp (null first).
    bool operator<(const FilesMapEntry& other) const;
    // All four equal texts, null equal only to null.
    bool operator==(const FilesMapEntry& other) const;
    void clear();

    // The sum (32-bit, wrapping) of the fields' StringHasher values.
    struct Hasher {
        size_t operator()(const FilesMapEntry& entry) const;
        bool operator()(const FilesMapEntry& a, const FilesMapEntry& b) const { return a == b; }
    };
};

class FilesMapModel : public _jyx_telva_object::Model<_jyx_telva_document::tcl::VariableListener> {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    static _jyx_telva_object::ModelID<FilesMapModel> ID;

    FilesMapModel();
    ~FilesMapModel() override;

    // Inserts the entry; an equal one present is kept.
    void addFile(FilesMapEntry& entry);
    // Erases every entry of the project; a null name erases nothing.
    void removeProject(const String& projectName);
    // Inserts into `out` every entry whose fileName is the file's simple
    // name, restricted to the project when its name is not empty. Nothing
    // for a null or empty file.
    void findMatchFiles(const String& file, std::set<FilesMapEntry>& out,
                        const String& projectName) const;
    // Null for no match; `file join directory fileName` for one; a list of
    // those, in entry order, for several.
    TclObject findFile(const String& file, const String& projectName) const;
    // The first element of findFile; null when nothing matches.
    String getProjectPathName(const String& file, const String& projectName) const;
    // A full path found through the script library (see FilesMap.cc).
    String getFullPathName(const String& file, const String& projectName) const;

    // Tcl's file tail / file dirname; null for null.
    static String getSimpleFileName(const String& file);
    static String getDirectoryPath(const String& file);

    unsigned size() const { return unsigned(entries.size()); }

  private:
    std::unordered_set<FilesMapEntry, FilesMapEntry::Hasher, FilesMapEntry::Hasher> entries;
};

namespace project {

// Fills a files map from project documents (every operation does nothing
// when filesMap is null).
struct FilesMapBuilder : public Interfaces {
    _jyx_telva_document::Document* document = nullptr;
    FilesMapModel* filesMap = nullptr;

    // One entry per file of the project's Files (nothing without a name).
    void browse(_jyx_telva_document::Document* project);
    void addProject(_jyx_telva_document::Document* project);
    void removeProject(const _jyx_telva_utl::String& name);
    // The entries of the project's current name erased, then browse.
    void updateProjectTree(_jyx_telva_document::Document* project);
    // The entries of `oldName` erased, then browse.
    void renameProject(const _jyx_telva_utl::String& oldName,
                       _jyx_telva_document::Document* project);
    // browse of every project document of the project map.
    void doBuild(ProjectMapModel* projects);
    // Whether some entry matches the file, within the project's entries
    // (every project's when the project or its name is missing).
    bool belongsToAProject(const _jyx_telva_utl::String& file,
                           _jyx_telva_document::Document* project);
};

// Keeps one project's entries current: built with its project document, it
// updates them at once, is owned by the document, and listens to the
// document's Files (update) and EnvProjectName (move the entries from
// OldEnvProjectName to the new name). The document is held weakly.
class ProjectFilesMapLink : public _jyx_telva_document::tcl::VariableListener, public Interfaces {
  public:
    explicit ProjectFilesMapLink(_jyx_telva_document::Document* project);
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;
    void updateFilesMap();
    void renameProject();

  private:
    FilesMapBuilder builder(_jyx_telva_document::Document* project) const;
    _jyx_telva_object::WeakObjRef<_jyx_telva_document::Document> document;
};

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_FILESMAP_H
