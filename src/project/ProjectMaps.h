// The workspace's project map (project file path to loaded project
// document) and each project's design map (design path to design-top
// document).
//
// Both are ordered maps keyed by path texts in String order (byte-wise; a
// null path first) whose values are strong references: a document stays
// alive until its entry is removed. Each change is announced to the map's
// listeners (held weakly, called in registration order; a dead listener is
// dropped; an Exception thrown by one is swallowed and the others are still
// called): "add" and "remove" also when nothing changed, "rename" with the
// new and the old path in every case.
//
// The project map also answers whether a path names a loaded project when
// it is spelt differently (a symbolic link, an environment reference): a
// key whose last path element equals the path's and that
// ShellUtilities::areFilesSame with it, a relative path or key taken from
// PWD (as the load command records keys), not from the process's working
// directory. A hard link with another file name is not found.
//
// Main thread only.
#ifndef PROJECT_PROJECTMAPS_H
#define PROJECT_PROJECTMAPS_H

#include <map>
#include <memory>
#include <string>

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {

namespace impl {

// The String order as a comparator: a null text first, then byte-wise.
struct PathOrder {
    bool operator()(const _jyx_telva_utl::String& a, const _jyx_telva_utl::String& b) const;
};

// An ordered map path -> strong document reference.
typedef std::map<_jyx_telva_utl::String, _jyx_telva_object::ObjRef<_jyx_telva_document::Document>,
                 PathOrder>
    DocumentMap;

}  // namespace impl

class ProjectMapModel;

struct ProjectMapEvent {
    ProjectMapModel* model;
    _jyx_telva_utl::String action;   // "add", "rename" or "remove"
    _jyx_telva_utl::String path;     // added, removed, or the new path
    _jyx_telva_utl::String oldPath;  // the previous path of a "rename"
};

class ProjectMapListener : public _jyx_telva_object::DefaultObject {
  public:
    virtual void fire(const ProjectMapEvent& event) = 0;
};

class ProjectMapModel : public _jyx_telva_object::Model<ProjectMapListener> {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_document::Document Document;

    static _jyx_telva_object::ModelID<ProjectMapModel> ID;

    ProjectMapModel();
    ~ProjectMapModel() override;

    // Inserts unless the path is a key (the old document stays); "add".
    void addProjectDocument(const String& path, Document* document);
    // Moves the document when `newPath` is no key and `oldPath` holds a
    // document; "rename" in every case.
    void renameProjectPath(const String& oldPath, const String& newPath);
    // Erases the entry if present; "remove" in every case.
    void removeProjectDocument(const String& path);
    Document* getProjectDocument(const String& path) const;
    Document* getFirstProjectDocument() const;
    unsigned getNumberOfLoadedProjects() const;
    void getAllProjectDocuments(_jyx_telva_utl::OutIterator<Document*>& out) const;
    void getAllProjectPaths(_jyx_telva_utl::OutIterator<String>& out) const;
    // True when the path is a key or names the same file as a key.
    bool doesProjectExist(const String& path) const;
    // The document of the path, or (when absent or null) of a key naming
    // the same file; null when none.
    Document* checkProjectExist(const String& path) const;

  private:
    // The first other key naming the same file as `path` (file comment);
    // null. The path's own key is skipped: checkProjectExist comes here when
    // that key holds no document, and must find another one.
    String findSameFile(const String& path) const;
    void notify(const char* action, const String& path, const String& oldPath);

    impl::DocumentMap projects;
};

namespace project {

class DesignMapModel;

struct DesignMapEvent {
    DesignMapModel* model;
    _jyx_telva_utl::String action;  // "add" or "remove"
    _jyx_telva_utl::String path;
};

class DesignMapListener : public _jyx_telva_object::DefaultObject {
  public:
    virtual void fire(const DesignMapEvent& event) = 0;
};

class DesignMapModel : public _jyx_telva_object::Model<DesignMapListener> {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_document::Document Document;

    static _jyx_telva_object::ModelID<DesignMapModel> ID;

    DesignMapModel();
    ~DesignMapModel() override;

    // Inserts unless present (the document may be null); "add" in every case.
    void addDesignDocument(const String& path, Document* document);
    // Erases if present; "remove" in every case.
    void removeDesignDocument(const String& path);
    Document* getDesignDocument(const String& path) const;
    // Exactly whether the path is a key (no same-file test).
    bool doesDesignExist(const String& path) const;
    Document* getFirstDesignDocument() const;
    void getAllDesignDocuments(_jyx_telva_utl::OutIterator<Document*>& out) const;
    void getAllDesignPaths(_jyx_telva_utl::OutIterator<String>& out) const;

  private:
    void notify(const char* action, const String& path);

    impl::DocumentMap designs;
};

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTMAPS_H
