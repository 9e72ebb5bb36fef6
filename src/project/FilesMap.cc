// The files map, its builder and its link (see FilesMap.h).
#include "project/FilesMap.h"

#include <string>
#include <unordered_set>

#include "document/Document.h"
#include "project/ProjectMaps.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::BasicModel;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringUtilities;

namespace {

// The text of a one-command Tcl evaluation; null when it fails.
String evalText(TclObject& command) {
    TclObject result = command.eval();
    return result.isNull() ? String() : String(result.getString());
}

String fileCommand(const char* subcommand, const String& file) {
    if (file.isNull()) return String();
    TclObject command;
    command << "file" << subcommand << file;
    return evalText(command);
}

// Settles the null cases before ==, so a null string and an empty one count as different.
bool sameText(const String& a, const String& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a == b;
}

}  // namespace

// ---- FilesMapEntry --------------------------------------------------------------------------

bool FilesMapEntry::operator<(const FilesMapEntry& other) const {
    // The first field that differs decides. With equal file names, directory "lib" sorts before
    // "src" whatever the project and folder are.
    const String* mine[] = {&fileName, &directory, &projectName, &folder};
    const String* theirs[] = {&other.fileName, &other.directory, &other.projectName, &other.folder};
    for (int i = 0; i < 4; ++i) {
        int order = StringUtilities::safe_strcmp(*mine[i], *theirs[i]);
        if (order != 0) return order < 0;
    }
    // Equal entries must answer false both ways round: std::set takes that as the sign of a
    // duplicate.
    return false;
}

bool FilesMapEntry::operator==(const FilesMapEntry& other) const {
    return sameText(fileName, other.fileName) && sameText(directory, other.directory) &&
           sameText(projectName, other.projectName) && sameText(folder, other.folder);
}

void FilesMapEntry::clear() { fileName = directory = projectName = folder = String(); }

size_t FilesMapEntry::Hasher::operator()(const FilesMapEntry& entry) const {
    using _jyx_telva_utl::StringHasher;
    // Addition ignores the order of the fields, so two entries with the same texts in different
    // fields share a hash; operator== then tells them apart. A field added to operator== may be
    // left out here, but a field used here must also be compared there.
    uint32_t sum = StringHasher::computeHashCode(entry.fileName) +
                   StringHasher::computeHashCode(entry.directory) +
                   StringHasher::computeHashCode(entry.projectName) +
                   StringHasher::computeHashCode(entry.folder);
    return sum;
}

// ---- FilesMapModel --------------------------------------------------------------------------

_jyx_telva_object::ModelID<FilesMapModel> FilesMapModel::ID;

// 11 is only the least number of buckets to start with; the set grows as entries come in.
FilesMapModel::FilesMapModel() : entries(11) {}
FilesMapModel::~FilesMapModel() {}

void FilesMapModel::addFile(FilesMapEntry& entry) { entries.insert(entry); }

void FilesMapModel::removeProject(const String& projectName) {
    if (projectName.isNull()) return;
    // The loop header has no increment because erase already returns the next entry; stepping
    // again after an erase would skip one.
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (sameText(entry->projectName, projectName))
            entry = entries.erase(entry);
        else
            ++entry;
    }
}

// The hash covers all four fields, so a name alone cannot be looked up and the whole set is
// walked. Only the last component counts: "inc/x.h" also finds an entry listed as "src/x.h".
void FilesMapModel::findMatchFiles(const String& file, std::set<FilesMapEntry>& out,
                                   const String& projectName) const {
    if (file.isEmpty()) return;
    String simple = getSimpleFileName(file);
    for (const FilesMapEntry& entry : entries)
        if (sameText(entry.fileName, simple) &&
            (projectName.isEmpty() || sameText(entry.projectName, projectName)))
            out.insert(entry);
}

TclObject FilesMapModel::findFile(const String& file, const String& projectName) const {
    // The ordered set gives the matches a fixed order; the hash set they come from has none.
    std::set<FilesMapEntry> found;
    findMatchFiles(file, found, projectName);
    if (found.empty()) return TclObject();
    TclObject paths;
    paths.makeEmptyList();
    // Puts each listed path together again from its two parts. A file listed as "x.h" was stored
    // with directory "." and comes back as "./x.h".
    for (const FilesMapEntry& entry : found) {
        TclObject join;
        join << "file"
             << "join" << entry.directory << entry.fileName;
        paths << evalText(join);
    }
    // One match is returned as the path itself and not as a list of one, so callers have to tell
    // the two forms apart.
    return found.size() == 1 ? paths.getElement(0) : paths;
}

String FilesMapModel::getProjectPathName(const String& file, const String& projectName) const {
    TclObject found = findFile(file, projectName);
    if (found.isNull()) return String();
    if (found.getElementCount() > 1) return String(found.getElement(0).getString());
    return String(found.getString());
}

// 1. found := getProjectPathName; 2. ::UI::get_realfullpathname with the
// main document's identifier, "::env" and found (or the file as given when
// found is empty); 3. a non-empty answer is recorded with
// ::UI::update_request_fullpathname and returned; 4. else the answer of
// ::UI::search_realfullpathname.
String FilesMapModel::getFullPathName(const String& file, const String& projectName) const {
    Document* main = Document::getMainDocument();
    if (main == nullptr) return String();
    String found = getProjectPathName(file, projectName);
    TclObject get;
    get << "::UI::get_realfullpathname" << main->getID() << "::env"
        << (found.isEmpty() ? file : found);
    String candidate = evalText(get);
    if (!candidate.isEmpty()) {
        // The script library is told the file as the caller gave it, not the listed path that was
        // found. The result of this call is not looked at, so its failure does not change the
        // answer.
        TclObject update;
        update << "::UI::update_request_fullpathname" << main->getID() << file << candidate;
        update.eval();
        return candidate;
    }
    // Reached when the first procedure failed or answered with an empty text; if this one fails
    // too, the caller gets null.
    TclObject search;
    search << "::UI::search_realfullpathname" << main->getID() << file;
    return evalText(search);
}

String FilesMapModel::getSimpleFileName(const String& file) { return fileCommand("tail", file); }
String FilesMapModel::getDirectoryPath(const String& file) { return fileCommand("dirname", file); }

// ---- FilesMapBuilder ------------------------------------------------------------------------

namespace project {

// Only adds entries and never erases any, so a caller refreshing a project must remove its old
// entries first. For project P with Files {Sources {src/a.c b.c}} it adds (a.c, src, P, Sources)
// and (b.c, ., P, Sources).
void FilesMapBuilder::browse(Document* project) {
    if (project == nullptr || filesMap == nullptr) return;
    String name = getStringFromModel(project, EnvProjectName);
    // Entries are removed by project name, so those of a nameless project could not be taken out
    // again.
    if (name.isNull()) return;
    ListVariableModel* files = findModel<ListVariableModel>(project, Files);
    if (files == nullptr) return;
    // The pairs in order (a keyed lookup per folder would make a project of
    // many folders quadratic); a folder listed twice is read under its
    // first value, as a keyed lookup reads it.
    TclObject pairs = files->getValue();
    std::unordered_set<std::string> seen;
    // Reads key and value together; a last key without a value is left out.
    for (int i = 0; i + 1 < pairs.getElementCount(); i += 2) {
        TclObject folder = pairs.getElement(i);
        if (!seen.insert(folder.getString()).second) continue;
        TclObject list = pairs.getElement(i + 1);
        const String folderName(folder.getString());  // one block shared by its entries
        for (int j = 0; j < list.getElementCount(); ++j) {
            String listed(list.getElement(j).getString());
            FilesMapEntry entry{FilesMapModel::getSimpleFileName(listed),
                                FilesMapModel::getDirectoryPath(listed), name, folderName};
            filesMap->addFile(entry);
        }
    }
}

void FilesMapBuilder::addProject(Document* project) {
    if (project != nullptr) browse(project);
}

void FilesMapBuilder::removeProject(const String& name) {
    if (filesMap != nullptr && !name.isNull()) filesMap->removeProject(name);
}

// Erasing first is what makes files dropped from the variable disappear from the map, since browse
// would leave them there.
void FilesMapBuilder::updateProjectTree(Document* project) {
    removeProject(getStringFromModel(project, EnvProjectName));
    browse(project);
}

// The document already carries its new name here, so the old one has to be passed in. With a null
// project the old entries are just erased.
void FilesMapBuilder::renameProject(const String& oldName, Document* project) {
    removeProject(oldName);
    if (project != nullptr) browse(project);
}

// Collects the paths before browsing. Nothing is erased, and entries already present stay single
// because the set refuses equals. A path without a document is passed over by browse.
void FilesMapBuilder::doBuild(ProjectMapModel* projects) {
    if (projects == nullptr || filesMap == nullptr) return;
    struct Paths : _jyx_telva_utl::OutIterator<String> {
        void push(String path) override { paths.push_back(path); }
        std::vector<String> paths;
    } paths;
    projects->getAllProjectPaths(paths);
    for (const String& path : paths.paths) browse(projects->getProjectDocument(path));
}

// Compares simple names only: "x/a.h" belongs to a project that lists "y/a.h".
bool FilesMapBuilder::belongsToAProject(const String& file, Document* project) {
    if (filesMap == nullptr) return false;
    std::set<FilesMapEntry> found;
    filesMap->findMatchFiles(file, found, getStringFromModel(project, EnvProjectName));
    return !found.empty();
}

// ---- ProjectFilesMapLink --------------------------------------------------------------------

ProjectFilesMapLink::ProjectFilesMapLink(Document* project) : document(project) {
    if (project == nullptr) return;
    // Fills the map before listening, so the entries are there even if neither variable is ever
    // written again.
    updateFilesMap();
    project->addOwnedObject(this);
    // A variable that does not exist at this moment is not listened to; nothing tries again later.
    if (ListVariableModel* files = findModel<ListVariableModel>(project, Files))
        files->addListener(this);
    if (StringVariableModel* name = findModel<StringVariableModel>(project, EnvProjectName))
        name->addListener(this);
}

// Looks the map up afresh for each operation, so the link keeps no pointer to it. The project must
// not be null. Without a map, filesMap is null and the builder's operations do nothing.
FilesMapBuilder ProjectFilesMapLink::builder(Document* project) const {
    FilesMapBuilder builder;
    builder.document = project;
    builder.filesMap = project->getModel(FilesMapModel::ID);
    return builder;
}

void ProjectFilesMapLink::fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) {
    Document* project = document;
    if (project == nullptr) return;
    // The null test matters: an event without a model would otherwise equal a missing
    // EnvProjectName and be taken for a rename. Whatever is not a rename rebuilds the entries.
    if (event.model != nullptr && event.model == findModel<BasicModel>(project, EnvProjectName))
        renameProject();
    else
        updateFilesMap();
}

void ProjectFilesMapLink::updateFilesMap() {
    Document* project = document;
    if (project != nullptr) builder(project).updateProjectTree(project);
}

void ProjectFilesMapLink::renameProject() {
    Document* project = document;
    if (project == nullptr) return;
    // A null old name erases nothing, and the entries under the current name are still added.
    builder(project).renameProject(getStringFromModel(project, OldEnvProjectName), project);
}

}  // namespace project
}  // namespace _jyx_telva_v2
