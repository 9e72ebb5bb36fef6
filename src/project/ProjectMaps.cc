// The project map and the design map (see ProjectMaps.h).
#include "project/ProjectMaps.h"

#include <cstdlib>
#include <cstring>

#include "document/Document.h"
#include "utl/ShellUtilities.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {

using _jyx_telva_document::Document;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;

namespace impl {

// The map treats two paths as one key when neither sorts before the other, so spellings that
// differ in a single byte, such as "a/b" and "a//b", are separate entries.
bool PathOrder::operator()(const String& a, const String& b) const {
    return _jyx_telva_utl::StringUtilities::safe_strcmp(a, b) < 0;
}

}  // namespace impl

namespace {

// The last element of a path ("a/b/c" gives "c"; a bare name itself).
std::string lastElement(const char* path) {
    if (path == nullptr) return "";
    const char* slash = std::strrchr(path, '/');
    // A trailing slash leaves nothing after it, so "a/b/" gives an empty text.
    return slash != nullptr ? slash + 1 : path;
}

// A relative path behind PWD, as the load command records keys (the
// process's own directory may differ from the user's); others unchanged.
std::string fromPwd(const char* path) {
    if (path == nullptr) return "";
    const char* pwd = std::getenv("PWD");
    // With PWD as "/home/u", "p/x" becomes "/home/u/p/x". A path starting with "$" or "~" must not
    // get the prefix, since its start is a reference and not a directory name. If PWD is unset or
    // not absolute, a relative path stays relative.
    if (path[0] == '/' || path[0] == '$' || path[0] == '~' || pwd == nullptr || pwd[0] != '/')
        return path;
    return std::string(pwd) + "/" + path;
}

}  // namespace

_jyx_telva_object::ModelID<ProjectMapModel> ProjectMapModel::ID;

ProjectMapModel::ProjectMapModel() {}
ProjectMapModel::~ProjectMapModel() {}

void ProjectMapModel::notify(const char* action, const String& path, const String& oldPath) {
    ProjectMapEvent event{this, String(action), path, oldPath};
    notifyListeners(event);
}

void ProjectMapModel::addProjectDocument(const String& path, Document* document) {
    // emplace leaves an existing entry alone, so replacing a document takes a
    // removeProjectDocument of the path first.
    projects.emplace(path, document);
    notify("add", path, String());
}

void ProjectMapModel::renameProjectPath(const String& oldPath, const String& newPath) {
    auto old = projects.find(oldPath);
    // Equal old and new paths stop at the count test. Without it, emplace would insert nothing and
    // the erase would then drop the document.
    if (projects.count(newPath) == 0 && old != projects.end() && old->second != nullptr) {
        // The new entry holds the document before the old one lets it go.
        projects.emplace(newPath, old->second);
        // Inserting into a std::map leaves its iterators valid, so the one found before the
        // emplace can still be erased.
        projects.erase(old);
    }
    notify("rename", newPath, oldPath);
}

void ProjectMapModel::removeProjectDocument(const String& path) {
    // The entry goes before the listeners are called, so they can no longer look up the document
    // under this path.
    projects.erase(path);
    notify("remove", path, String());
}

Document* ProjectMapModel::getProjectDocument(const String& path) const {
    auto found = projects.find(path);
    return found != projects.end() ? static_cast<Document*>(found->second) : nullptr;
}

Document* ProjectMapModel::getFirstProjectDocument() const {
    // First means lowest in path order, not loaded first.
    return projects.empty() ? nullptr : static_cast<Document*>(projects.begin()->second);
}

unsigned ProjectMapModel::getNumberOfLoadedProjects() const { return unsigned(projects.size()); }

void ProjectMapModel::getAllProjectDocuments(_jyx_telva_utl::OutIterator<Document*>& out) const {
    for (const auto& entry : projects) out.push(entry.second);
}

void ProjectMapModel::getAllProjectPaths(_jyx_telva_utl::OutIterator<String>& out) const {
    // Paths come out in the same key order as the documents of getAllProjectDocuments, so the two
    // results match by position while the map is unchanged.
    for (const auto& entry : projects) out.push(entry.first);
}

String ProjectMapModel::findSameFile(const String& path) const {
    std::string tail = lastElement(path);
    const std::string full = fromPwd(path);
    // The name comparison comes first, so the file test runs only for keys with the same last
    // element: for "/link/a.x", the key "/real/a.x" is tested and "/real/b.x" is not. The key is
    // returned as stored, ready for a lookup.
    for (const auto& entry : projects)
        if (!(entry.first == path) && lastElement(entry.first) == tail &&
            ShellUtilities::areFilesSame(full.c_str(), fromPwd(entry.first).c_str()))
            return entry.first;
    return String();
}

bool ProjectMapModel::doesProjectExist(const String& path) const {
    // An exact key counts even when it holds no document, so this can be true while
    // checkProjectExist returns null.
    return projects.count(path) != 0 || !findSameFile(path).isNull();
}

Document* ProjectMapModel::checkProjectExist(const String& path) const {
    if (Document* document = getProjectDocument(path)) return document;
    String same = findSameFile(path);
    // Only the first matching key is tried; if it holds no document, the result is null.
    return same.isNull() ? nullptr : getProjectDocument(same);
}

namespace project {

_jyx_telva_object::ModelID<DesignMapModel> DesignMapModel::ID;

DesignMapModel::DesignMapModel() {}
DesignMapModel::~DesignMapModel() {}

void DesignMapModel::notify(const char* action, const String& path) {
    DesignMapEvent event{this, String(action), path};
    notifyListeners(event);
}

void DesignMapModel::addDesignDocument(const String& path, Document* document) {
    designs.emplace(path, document);
    notify("add", path);
}

void DesignMapModel::removeDesignDocument(const String& path) {
    designs.erase(path);
    notify("remove", path);
}

Document* DesignMapModel::getDesignDocument(const String& path) const {
    auto found = designs.find(path);
    return found != designs.end() ? static_cast<Document*>(found->second) : nullptr;
}

// Counting keys tells a design entered with a null document from an absent one; getDesignDocument
// returns null for both.
bool DesignMapModel::doesDesignExist(const String& path) const { return designs.count(path) != 0; }

Document* DesignMapModel::getFirstDesignDocument() const {
    return designs.empty() ? nullptr : static_cast<Document*>(designs.begin()->second);
}

void DesignMapModel::getAllDesignDocuments(_jyx_telva_utl::OutIterator<Document*>& out) const {
    for (const auto& entry : designs) out.push(entry.second);
}

void DesignMapModel::getAllDesignPaths(_jyx_telva_utl::OutIterator<String>& out) const {
    for (const auto& entry : designs) out.push(entry.first);
}

}  // namespace project
}  // namespace _jyx_telva_v2
