// The project model (see Project.h); its make file is ProjectMakefile.cc.
#include "project/Project.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "document/Document.h"
#include "project/ProjectDataManager.h"
#include "project/ProjectMaps.h"
#include "project/Workspace.h"
#include "shell/Shell.h"
#include "tcl/Utilities.h"
#include "types/TypesData.h"
#include "types/TypesDataLoader.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/LineReader.h"
#include "utl/ShellCommand.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace project {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::StringBuffer;

// Answers questions about one project from the variables of its document, and finds projects
// through the project map of the main document's workspace. Paths and library lists are variable
// values expanded through make; those that need link data are kept in linkDataCache until the make
// file is invalidated. The list methods read a Tcl list, change their own value and store it back.
// typesDataLoaded, lastTypesDBPath and lastTypesDBTimestamp together record which types database
// is attached, and the data manager hears of each change of the loaded state. After a compilation,
// the types data is brought up to date first, because the search for designs relies on it.
_jyx_telva_object::ModelID<Project> Project::ID;

namespace {

typedef Project::String String;
typedef Project::TclObject TclObject;
typedef Project::Document Document;

// The documents of the workspace's project map, in map order.
struct DocumentsCollector : _jyx_telva_utl::OutIterator<Document*> {
    std::vector<Document*> documents;
    void push(Document* document) override { documents.push_back(document); }
};

// Collects the documents before the caller looks at them, so a loop runs over its own vector and
// not over the map. Without a workspace or a project map the vector is empty.
std::vector<Document*> allProjectDocuments() {
    DocumentsCollector collector;
    Workspace* workspace = Project::getWorkspace();
    ProjectMapModel* projects = workspace != nullptr ? workspace->getProjectMapModel() : nullptr;
    if (projects != nullptr) projects->getAllProjectDocuments(collector);
    return collector.documents;
}

// The value of `list` with `element` removed wherever it is (Tcl text
// equality).
TclObject without(const TclObject& list, const char* element) {
    TclObject result;
    result.makeEmptyList();
    for (int i = 0; i < list.getElementCount(); ++i) {
        TclObject item = list.getElement(i);
        if (std::strcmp(item.getString(), element) != 0) result << item;
    }
    return result;
}

// Compares the texts exactly: two spellings of one path are different elements here.
// isListedAlready is the test that compares the files behind the spellings.
bool contains(const TclObject& list, const char* element) {
    for (int i = 0; i < list.getElementCount(); ++i)
        if (std::strcmp(list.getElement(i).getString(), element) == 0) return true;
    return false;
}

// The comparison minds the case: ".C" is a source extension, ".CPP" is not. A null extension
// matches nothing.
bool isSourceExtension(const String& extension) {
    static const char* const kSources[] = {".c", ".cpp", ".C", ".cxx", ".cc"};
    for (const char* source : kSources)
        if (!extension.isNull() && std::strcmp(extension, source) == 0) return true;
    return false;
}

// The last path element of a path.
String baseName(const String& path) {
    // "/a/b.cc" gives "b.cc", a path without a slash comes back whole, and "/a/" gives an empty
    // text. A null path stays null.
    if (path.isNull()) return path;
    const char* slash = std::strrchr(path, '/');
    return String(slash != nullptr ? slash + 1 : path.c_str());
}

}  // namespace

Project::Project(Document* document)
    : MakeBasedObject(document), lastTypesDBTimestamp(0), typesDataLoaded(false), preloaded(false) {
    linkDataCache.reserve(10);
}

Project::~Project() {}

// ---- Lookup -------------------------------------------------------------------

Project* Project::getProject(Document* document) {
    return document != nullptr ? document->getModel(ID) : nullptr;
}

Workspace* Project::getWorkspace() { return Workspace::getWorkspace(Document::getMainDocument()); }

// The search does not stop at the first match, so of several projects with the same name the last
// one in map order is returned. A null name matches no project.
Project* Project::getProjectByName(const String& name) {
    Project* found = nullptr;
    for (Document* document : allProjectDocuments()) {
        Project* project = getProject(document);
        if (project == nullptr) continue;
        String own = project->getProjectNameInEnvironment();
        if (!own.isNull() && !name.isNull() && own == name) found = project;
    }
    return found;
}

Project* Project::getProjectByPath(const String& path) {
    if (path.isEmpty()) return nullptr;
    return getProject(path);
}

Project* Project::getProject(const String& path) {
    Workspace* workspace = getWorkspace();
    return workspace != nullptr ? getProject(workspace->getProjectDocumentByProjectPath(path))
                                : nullptr;
}

// A name wins over a path: the text is looked up as a path only when no project bears it as its
// name.
Project* Project::getProjectByNameOrPath(const String& nameOrPath) {
    Project* project = getProjectByName(nameOrPath);
    return project != nullptr ? project : getProjectByPath(nameOrPath);
}

String Project::getProjectNameInEnvironment(Project* project) {
    return project != nullptr ? project->getProjectNameInEnvironment() : String();
}

String Project::getProjectNameInEnvironment(Document* document) {
    return getProjectNameInEnvironment(getProject(document));
}

// The make file has to be invalidated before ensureMakefileCreation is called, and the same step
// empties the project's link data cache.
void Project::recreateAllMakefiles() {
    for (Document* document : allProjectDocuments()) {
        Project* project = getProject(document);
        if (project == nullptr) continue;
        project->invalidateMakefile();
        project->ensureMakefileCreation();
    }
}

// ---- Variables ----------------------------------------------------------------

String Project::getString(const _jyx_telva_object::InterfaceID& id) const {
    return getStringFromModel(getDocument(), id);
}

TclObject Project::getList(const _jyx_telva_object::InterfaceID& id) const {
    return getListFromModel(getDocument(), id);
}

// ---- Names --------------------------------------------------------------------

String Project::getProjectNameInEnvironment() const { return getString(EnvProjectName); }

// The flattened name is the base of the make file's name. checkMakefileOwner therefore compares
// make file names, not project names.
String Project::getProjectNameForMake() const {
    return Shell::flattenFilename(getProjectNameInEnvironment());
}

String Project::getProjectKey() const { return getString(FormalDocumentFile); }
String Project::getPlatformProvider() const { return getString(PlatformProvider); }
String Project::getPlatformName() const { return getString(PlatformName); }
String Project::getPlatformVersion() const { return getString(PlatformVersion); }
String Project::getLastDirectivesFile() const { return getString(LastDirectivesFile); }

void Project::setLastDirectivesFile(const char* file) {
    setStringToModel(getDocument(), LastDirectivesFile, file != nullptr ? file : "");
}

// "shared" gives "dynamic"; any other library type, an unset one included, gives "static". Without
// a document the answer is empty.
String Project::getLinkDependencyType() const {
    if (getDocument() == nullptr) return String("");
    String type = getString(ProjectLibraryType);
    return String(!type.isNull() && std::strcmp(type, "shared") == 0 ? "dynamic" : "static");
}

// Builds a list that holds one pair: for a project named top it is {{ProjectName top}}.
TclObject Project::getCompilationEnvironment() const {
    TclObject pair;
    pair.makeEmptyList();
    pair << "ProjectName" << getProjectNameInEnvironment();
    TclObject environment;
    environment.makeEmptyList();
    environment << pair;
    return environment;
}

// ---- Paths --------------------------------------------------------------------

String Project::getProjectFilePath() const {
    return Shell::getAbsolutePath(getString(DocumentFile));
}

String Project::getProjectFileDirectory() const {
    String path = getProjectFilePath();
    if (path.isNull()) return path;
    return Shell::normalizePath(Shell::dirnameNoTrailingSlash(path));
}

// Returns the text as the variable holds it, not expanded. When the variable is empty, the result
// is the current directory at the time of the call, so it can differ between calls.
String Project::getFormalWorkingDirectory() const {
    String directory = getString(ProjectWorkingDirectory);
    return !directory.isEmpty() ? directory : Shell::pwd();
}

String Project::expandAbsolute(const char* text) const {
    return Shell::getAbsolutePath(expandMakeText(String(text)));
}

// The test reads the variable itself, because getFormalWorkingDirectory's result no longer tells
// whether its text came from the project or from the current directory.
String Project::getWorkingDirectory() const {
    // $PWD, the working directory of a project that names none, is a path
    // of the file system: it is never handed to make as an expression.
    if (getString(ProjectWorkingDirectory).isEmpty())
        return Shell::getAbsolutePath(getFormalWorkingDirectory());
    return Shell::getAbsolutePath(expandString(getFormalWorkingDirectory()));
}

// The text is left for make to expand. With the values that addPredefinedPathVariables supplies, a
// project file /p/top.x leads to /p/top/interfaces.
String Project::getDefaultFormalComponetsLibraryPath() {
    return String("$PRJDIR/$PRJFILE_BASENAME/interfaces");
}

String Project::getComponentsFormalLibraryPath() const {
    String path = getString(ProjectComponentsLibraryPath);
    return !path.isEmpty() ? path : getDefaultFormalComponetsLibraryPath();
}

String Project::getComponentsLibraryPath() const {
    return Shell::getAbsolutePath(expandString(getComponentsFormalLibraryPath()));
}

String Project::getTypesDBPath() const {
    return expandAbsolute("$(call v2_fix_for_win,$V2_PROJECT_BUILD_DIRECTORY/$v2_dbfile)");
}

String Project::getArchivePath() const {
    return expandAbsolute("$(call v2_fix_for_win,$V2_PROJECT_BUILD_DIRECTORY/$v2_project_archive)");
}

// The cast is needed because expandStringWithLinkData stores its result in linkDataCache: this
// const method can change the object and can start a make expansion.
String Project::getAllLibraries() const {
    return Shell::convertToPC(
        const_cast<Project*>(this)->expandStringWithLinkData(String("$(v2_all_libraries)")));
}

// The variables are expanded before the workspace looks for the file. Without a workspace the
// expanded text is returned as it is, and may still be relative.
String Project::guessExpandedFullPath(const String& path) const {
    String expanded = expandString(path);
    Workspace* workspace = getWorkspace();
    return workspace != nullptr ? workspace->guessFullPath(expanded) : expanded;
}

String Project::getMakefileName() const {
    StringBuffer name(256, true);
    name << getProjectNameForMake() << ".gmake";
    return String(name);
}

// Throws when another project would write to the same make file. Make file names are compared
// after flattening, so two projects with different names can still collide. The project itself is
// skipped, or it would always clash with its own file.
void Project::checkMakefileOwner() const {
    const String name = getMakefileName();
    const String directory = getMakefileDirectory();
    for (Document* document : allProjectDocuments()) {
        Project* other = getProject(document);
        if (other == nullptr || other == this) continue;
        if (other->getMakefileName() != name || other->getMakefileDirectory() != directory)
            continue;
        // A std::string must not be built from a null pointer, so a null text is shown as an empty
        // one.
        auto quoted = [](const String& text) {
            return _jyx_telva_utl::shown(text.isNull() ? std::string() : std::string(text.c_str()));
        };
        // Named in one order whichever of the two finds the other.
        std::string first = quoted(getProjectNameInEnvironment());
        std::string second = quoted(other->getProjectNameInEnvironment());
        if (second < first) first.swap(second);
        const std::string message = "The projects \"" + first + "\" and \"" + second +
                                    "\" would share the make file " + quoted(name) +
                                    ": rename one of them";
        Exception::throwException(String(message.c_str()));
    }
}

// The directory belongs to the workspace, not to the project, so the projects' make files lie side
// by side and their names have to differ. Without a workspace the result is a null text.
String Project::getMakefileDirectory() const {
    Workspace* workspace = getWorkspace();
    return workspace != nullptr ? workspace->getWorkspaceWorkingDirectory() : String();
}

// ---- Flags --------------------------------------------------------------------

bool Project::isLoading() const { return getBooleanFromModel(getDocument(), IsLoading); }
void Project::setIsLoadingFlag(bool loading) {
    setBooleanToModel(getDocument(), IsLoading, loading);
}
bool Project::hasTlmSupport() const { return getBooleanFromModel(getDocument(), HasTLMSupport); }
bool Project::isCompiledWithTlmSupport() const {
    return getBooleanFromModel(getDocument(), CompiledWithTLMSupport);
}
bool Project::isCompiling() const { return getBooleanFromModel(getDocument(), IsCompiling); }

// ---- Lists --------------------------------------------------------------------

TclObject Project::getPublicModules() const { return getList(PublicModules); }
TclObject Project::getVirtualPrototypeFiles() const { return getList(VirtualPrototypes); }
TclObject Project::getSimulationDirectories() const { return getList(Simulations); }

namespace {

// Appends `element` to the list variable unless it is empty or there.
void appendUnique(Document* document, const _jyx_telva_object::InterfaceID& id,
                  const String& element) {
    if (element.isEmpty()) return;
    TclObject list = Interfaces::getListFromModel(document, id);
    if (contains(list, element)) return;
    // Only the local list has grown at this point; the document sees the new element when the list
    // is stored by the next call.
    list << element;
    Interfaces::setListToModel(document, id, list);
}

// TclX's intersect3 of the variable's list and `removed`: its first element
// (the elements only in the variable) stored back. A failure (no TclX)
// leaves the variable as it was.
void removeWithIntersect3(Document* document, const _jyx_telva_object::InterfaceID& id,
                          const TclObject& removed) {
    if (document == nullptr) return;
    TclObject command;
    // The command is built as a list, so each argument stays one word, whatever blanks or brackets
    // its paths contain.
    command.makeEmptyList();
    command << "intersect3" << Interfaces::getListFromModel(document, id) << removed;
    TclObject result = command.eval();
    // intersect3 returns three lists: only in the first, in both, only in the second. With {a b c}
    // in the variable and {b d} to remove they are {a c}, {b} and {d}, and {a c} is stored.
    if (result.isNull() || result.getElementCount() != 3) return;
    Interfaces::setListToModel(document, id, result.getElement(0));
}

}  // namespace

// The first test compares the files that the entries stand for, so a directory already listed in
// another spelling is not added again. appendUnique then compares the text in project form with
// the stored texts.
void Project::addSimulation(const String& directory) {
    if (!isListedAlready(Simulations, directory))
        appendUnique(getDocument(), Simulations, getPathInProjectForm(directory));
}

// Rewrites an absolute path below the project file's directory relative to $PRJDIR; any other path
// comes back unchanged. With the project file in /w/prj, /w/prj/sim/a becomes $PRJDIR/sim/a, while
// /w/prj itself stays because nothing is left after the prefix.
String Project::getPathInProjectForm(const String& path) const {
    if (path.isEmpty() || path.c_str()[0] != '/') return path;
    String folder = getProjectFileDirectory();
    if (folder.isEmpty()) return path;
    std::string prefix = folder.c_str();
    // The closing slash makes the comparison end at a whole path element; without it /w/prj2/sim
    // would count as lying below /w/prj.
    if (prefix.back() != '/') prefix += '/';
    std::string normal = Shell::normalizePath(path).c_str();
    if (normal.size() <= prefix.size() || normal.compare(0, prefix.size(), prefix) != 0)
        return path;
    std::string rest = normal.substr(prefix.size());
    // A "$" in the rest would be taken for a variable when the stored text is expanded, so such a
    // path keeps the form it was given in.
    if (rest.find('$') != std::string::npos) return path;
    return String(("$PRJDIR/" + rest).c_str());
}

// Unlike addSimulation, this stores the path exactly as it was given, without turning it into
// project form.
void Project::addVirtualPrototype(const String& file) {
    if (!isListedAlready(VirtualPrototypes, file))
        appendUnique(getDocument(), VirtualPrototypes, file);
}

// Gives the form in which entries are compared: the workspace's full path, else the expanded text,
// else the entry itself, normalized in each case. An entry whose file cannot be found can thus
// still be compared.
String Project::getListedFile(const String& listed) const {
    if (listed.isEmpty()) return listed;
    String file = guessExpandedFullPath(listed);
    if (file.isEmpty()) file = expandString(listed);
    if (file.isEmpty()) file = listed;
    return Shell::normalizePath(file);
}

// Each entry of the list is expanded and searched for until one matches, so the cost grows with
// the list. An empty path is never listed.
bool Project::isListedAlready(const _jyx_telva_object::InterfaceID& id, const String& path) const {
    if (path.isEmpty()) return false;
    TclObject list = getList(id);
    const String wanted = getListedFile(path);
    for (int i = 0; i < list.getElementCount(); ++i)
        if (getListedFile(String(list.getElement(i).getString())) == wanted) return true;
    return false;
}

// intersect3 compares texts, so a directory has to be given as the list holds it: an entry stored
// as $PRJDIR/sim is not removed by its absolute path.
void Project::removeSimulations(const TclObject& directories) {
    removeWithIntersect3(getDocument(), Simulations, directories);
}

void Project::removeVirtualPrototypes(const TclObject& files) {
    removeWithIntersect3(getDocument(), VirtualPrototypes, files);
}

// Takes the design out of Designs only. Its source stays in Files, where
// updateSourcesAndDesignsList can find it and list it again.
void Project::removeDesign(const String& design) {
    Document* document = getDocument();
    if (document == nullptr || design.isNull()) return;
    setListToModel(document, Designs, without(getList(Designs), design));
}

// Files alternates folder names with lists of files. Removing a.cc from Sources turns {Sources
// {a.cc b.cc}} into {Sources {b.cc}}. A folder without an entry is treated as one with an empty
// list.
void Project::removeFileFromFolder(const String& folder, const String& file) {
    Document* document = getDocument();
    if (document == nullptr || folder.isNull() || file.isNull()) return;
    TclObject files = getList(Files);
    TclObject list = files.getKeyedValue(TclObject(folder.c_str()));
    if (list.isNull()) list.makeEmptyList();
    files = files.setKeyedValue(TclObject(folder.c_str()), without(list, file));
    setListToModel(document, Files, files);
}

// The folder's files are dropped in every case, but the four folders named in kKept stay in
// Folders, so for them the call merely empties the folder.
void Project::removeFolder(const String& folder) {
    Document* document = getDocument();
    if (document == nullptr || folder.isNull()) return;
    setListToModel(document, Files, getList(Files).deleteKeyedValue(TclObject(folder.c_str())));
    static const char* const kKept[] = {"Public Headers", "Models", "Schematics", "Sources"};
    for (const char* kept : kKept)
        if (std::strcmp(folder, kept) == 0) return;
    setListToModel(document, Folders, getList(Folders).deleteKeyedValue(TclObject(folder.c_str())));
}

// Matches files by their last path element alone, so /build/a.cc removes an entry src/a.cc. The
// table is built in full before the first removal changes the stored list.
void Project::removeMatchingFiles(const TclObject& files) {
    TclObject folders = getList(Files);
    std::map<std::string, std::pair<String, String>> byBaseName;
    for (int i = 0; i + 1 < folders.getElementCount(); i += 2) {
        String folder(folders.getElement(i).getString());
        TclObject list = folders.getElement(i + 1);
        for (int j = 0; j < list.getElementCount(); ++j) {
            String file(list.getElement(j).getString());
            // A later file with the same base name replaces the earlier one in the table: with
            // x/a.cc and then y/a.cc listed, a request for a.cc removes y/a.cc.
            byBaseName[baseName(file).c_str()] = std::make_pair(folder, file);
        }
    }
    for (int i = 0; i < files.getElementCount(); ++i) {
        auto found = byBaseName.find(baseName(String(files.getElement(i).getString())).c_str());
        if (found != byBaseName.end())
            removeFileFromFolder(found->second.first, found->second.second);
    }
}

// The rule that turns a source name into its object file's name lives in the Tcl procedure. The
// source is passed as one list element, so a blank in its path does not split it.
String Project::objectFileOf(const String& source) {
    TclObject command;
    command.makeEmptyList();
    command << "::Utilities::objectFileFromCFile" << source;
    TclObject result = command.eval_ex();
    return String(result.getString());
}

// Rebuilds Designs from the sources whose object file has a main function, and moves designs that
// no folder lists into a folder. With Files {Sources {a.cc b.cc}}, Designs {b.cc c.cc} and main
// functions in a.cc and c.cc, Files becomes {Sources {a.cc b.cc c.cc}} and Designs {a.cc c.cc}.
void Project::updateSourcesAndDesignsList() {
    Document* document = getDocument();
    if (document == nullptr) return;
    // types stays null when there is no holder or the load fails. hasObjectScMainFunction then
    // examines the object files themselves, so the update still works, at the price of a command
    // for each existing object file.
    types::TypesData* types = nullptr;
    if (getTypesDataHolder() != nullptr && (typesDataLoaded || loadTypesData(true)))
        types = getTypesDataHolder()->getTypesData();
    TclObject files = getList(Files);
    TclObject designs, seen, outside;
    designs.makeEmptyList();
    seen.makeEmptyList();
    outside.makeEmptyList();
    String target;
    for (int i = 0; i + 1 < files.getElementCount(); i += 2) {
        String folder(files.getElement(i).getString());
        TclObject list = files.getElement(i + 1);
        for (int j = 0; j < list.getElementCount(); ++j) {
            String file(list.getElement(j).getString());
            if (!isSourceExtension(Shell::file_extension(file))) continue;
            // The first folder that holds a source file becomes the one that receives the designs
            // found outside the folders.
            if (target.isEmpty()) target = folder;
            if (hasObjectScMainFunction(types, objectFileOf(file))) designs << file;
            seen << file;
        }
    }
    TclObject current = getList(Designs);
    for (int i = 0; i < current.getElementCount(); ++i) {
        String design(current.getElement(i).getString());
        // Designs that are also in Files were judged in the first pass; testing them again would
        // only repeat the work.
        if (contains(seen, design)) continue;
        if (hasObjectScMainFunction(types, objectFileOf(design))) designs << design;
        // Added whether or not a main function was found: a former design without one stops being
        // a design but is still kept as a source file.
        outside << design;
    }
    // With no source file in any folder, "Sources" is used if Files has an entry for it. Otherwise
    // target stays empty and the outside designs are not put into a folder.
    if (target.isEmpty() && !files.getKeyedValue(TclObject("Sources")).isNull())
        target = String("Sources");
    if (outside.getElementCount() > 0 && !target.isEmpty()) {
        TclObject list = files.getKeyedValue(TclObject(target.c_str()));
        if (list.isNull()) list.makeEmptyList();
        TclObject merged = list;
        TclObject added = outside.sort_unique();
        for (int i = 0; i < added.getElementCount(); ++i) merged << added.getElement(i);
        // Sorting the merged list also reorders the files that were there before. This happens
        // only when a design was added; otherwise the folder keeps its order.
        files = files.setKeyedValue(TclObject(target.c_str()), merged.sort_unique());
    }
    setListToModel(document, Files, files);
    TclObject sorted = designs.sort_unique();
    // When no design was found, an empty list still has to be stored, so that the old designs do
    // not stay in the variable.
    if (sorted.isNull()) sorted.makeEmptyList();
    setListToModel(document, Designs, sorted);
}

Document* Project::getDesignDocumentByDesignName(const String& name) const {
    DesignMapModel* designs = findModel<DesignMapModel>(getDocument(), DesignMapModel::ID);
    return designs != nullptr ? designs->getDesignDocument(name) : nullptr;
}

// Finds the document for a name given without its directory or extension. An empty name means the
// first design. Otherwise a document known by exactly this name comes first, then a design with
// the same text, then one that matches a pattern.
Document* Project::guessDesignDocumentByDesignName(const String& name) const {
    if (getDocument() == nullptr) return nullptr;
    TclObject designs = getList(Designs);
    if (designs.getElementCount() == 0) return nullptr;
    String candidate;
    if (name.isEmpty()) {
        candidate = String(designs.getElement(0).getString());
    } else {
        if (Document* known = getDesignDocumentByDesignName(name)) return known;
        StringBuffer inDirectory(256, true), withExtension(256, true);
        inDirectory << "*/" << name;
        withExtension << "*/" << name << ".*";
        for (int i = 0; i < designs.getElementCount(); ++i) {
            String design(designs.getElement(i).getString());
            if (design == name) {
                // An exact text ends the search. A pattern match does not, so a later exact match
                // can still replace it, and of several pattern matches the last one counts.
                candidate = design;
                break;
            }
            if (_jyx_telva_tcl::utl::Utilities::string_match(String(inDirectory), design, 0) ||
                _jyx_telva_tcl::utl::Utilities::string_match(String(withExtension), design, 0))
                candidate = design;
        }
    }
    return candidate.isEmpty() ? nullptr : getDesignDocumentByDesignName(candidate);
}

// A folder without an entry gives an empty list instead of a null one, so callers can search the
// result without a test.
TclObject Project::getFolderFiles(const char* folder) const {
    TclObject list = getList(Files).getKeyedValue(TclObject(folder));
    if (list.isNull()) list.makeEmptyList();
    return list;
}

bool Project::isOtherBinariesFile(const String& file) const {
    return !file.isNull() && contains(getFolderFiles("Other Binaries"), file);
}

bool Project::isLinkedBinariesFile(const String& file) const {
    return !file.isNull() && contains(getFolderFiles("Linked Binaries"), file);
}

// ---- Path variables -----------------------------------------------------------

String Project::getTelvaRootVariableName() { return String("TELVA_ROOT"); }

// Puts the three predefined variables in front of the given pairs, a flat list of names and
// values. A variable that the caller gives with a value is not predefined: with PRJDIR given as
// /x, only that PRJDIR appears in the result.
TclObject Project::addPredefinedPathVariables(const TclObject& pairs) const {
    const char* root = std::getenv("TELVA_ROOT");
    String rootName = Shell::file_rootname(baseName(getProjectFilePath()));
    std::pair<const char*, String> predefined[] = {
        {"TELVA_ROOT", String(root != nullptr ? root : "")},
        {"PRJDIR", getProjectFileDirectory()},
        {"PRJFILE_BASENAME", rootName}};
    TclObject result;
    result.makeEmptyList();
    for (const auto& entry : predefined) {
        TclObject given = pairs.getKeyedValue(TclObject(entry.first));
        // An empty given value does not count as given, so the predefined pair is still added,
        // ahead of the given one.
        if (!given.isNull() && given.getString()[0] != '\0') continue;
        result << entry.first << entry.second;
    }
    for (int i = 0; i < pairs.getElementCount(); ++i) result << pairs.getElement(i);
    return result;
}

TclObject Project::removePredefinedPathVariables(const TclObject& pairs) {
    return pairs.deleteKeyedValue(TclObject("TELVA_ROOT"))
        .deleteKeyedValue(TclObject("PRJDIR"))
        .deleteKeyedValue(TclObject("PRJFILE_BASENAME"));
}

// Lengths are in bytes, and an unset root or a null directory counts as 0. For the root /opt/telva
// and the directory /w/prj the result is 10, the larger of 10 and 6.
int Project::getMaxLengthOfPredefinedPathVariableValue() const {
    const char* root = std::getenv("TELVA_ROOT");
    int rootLength = root != nullptr ? int(std::strlen(root)) : 0;
    String directory = getProjectFileDirectory();
    int directoryLength = directory.isNull() ? 0 : int(std::strlen(directory));
    return rootLength > directoryLength ? rootLength : directoryLength;
}

// ---- Make ---------------------------------------------------------------------

void Project::invalidateMakefile() {
    // The cached values were computed with the make file that is now given up; kept, they would
    // still describe its libraries after the file is written anew.
    linkDataCache.clear();
    MakeBasedObject::invalidateMakefile();
}

// A text without "$" has nothing to expand and is returned at once. Others are expanded with
// RUNLINK=1, which can give another value than expandString does, so these results need a cache of
// their own.
String Project::expandStringWithLinkData(const String& text) {
    if (text.isNull() || std::strchr(text, '$') == nullptr) return text;
    auto cached = linkDataCache.find(text.c_str());
    if (cached != linkDataCache.end()) return String(cached->second.c_str());
    String value = expandStringWithAdditionalMakeOptions(text, String("RUNLINK=1"));
    // A null value is stored as an empty text, because a std::string cannot take a null pointer.
    // The text before expansion is the key, so two spellings of one expression are expanded
    // separately.
    linkDataCache[text.c_str()] = value.isNull() ? "" : value.c_str();
    return value;
}

// The last text is the same as the one getTypesDBPath expands. A change to either of them belongs
// in both.
void Project::fillProjectExpandedStringsCache() {
    TclObject texts;
    texts.makeEmptyList();
    texts << "$(PRJDIR)"
          << "$(PRJFILE_BASENAME)"
          << "$(V2_PROJECT_BUILD_DIRECTORY)"
          << "$(v2_dbfile)"
          << "$(call v2_fix_for_win,$V2_PROJECT_BUILD_DIRECTORY/$v2_dbfile)";
    fillBasicExpandedStringsCache(texts);
}

namespace {

// Writes `word` between double quotes when a shell reads nothing in it
// specially there, else between single quotes (each single quote written
// '"'"'), so it stays one word and runs nothing.
void writeShellWord(StringBuffer& out, const char* word) {
    // A null word becomes an empty one and is written as "", so the shell still sees a word in
    // that place.
    if (word == nullptr) word = "";
    if (std::strpbrk(word, "\"$`\\\n") == nullptr) {
        out << "\"" << word << "\"";
        return;
    }
    out << "'";
    for (const char* c = word; *c != '\0'; ++c) {
        // Nothing can be escaped between single quotes, so the quote is closed, a quote is written
        // between double quotes, and the quoting opens again: it's$5 is written 'it'"'"'s$5'.
        if (*c == '\'')
            out << "'\"'\"'";
        else
            out << *c;
    }
    out << "'";
}

}  // namespace

// Accepts names such as all or lib/a.o and refuses "a b" or "A=1". The cast to unsigned char
// matters because isalnum is undefined for negative values, which a plain char can have for bytes
// above 127.
bool Project::isBuildTarget(const char* target) {
    // A leading "-" would make it one of make's options.
    if (target == nullptr || *target == '\0' || *target == '-') return false;
    for (const char* c = target; *c != '\0'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && std::strchr("_-.+/", *c) == nullptr)
            return false;
    return true;
}

// Builds a line for a shell, unlike MakeRun, which passes separate words. A null or empty target
// is allowed and written as an empty value. For the target all the line ends in NEED_CHDIR=1
// TARGET_AFTER_CHDIR="all" run_with_chdir.
String Project::getBuildCommandLine(const char* target, const char* options) const {
    if (target != nullptr && *target != '\0' && !isBuildTarget(target)) {
        StringBuffer message(256, true);
        message << "Invalid build target \"" << target
                << "\": a target is one word of letters, digits and _-.+/, not beginning with -";
        Exception::throwException(String(message));
    }
    StringBuffer line(512, true);
    line << "gmake -f ";
    writeShellWord(line, getMakefilePath());
    line << " NEED_CHDIR=1 TARGET_AFTER_CHDIR=";
    writeShellWord(line, target);
    line << " run_with_chdir";
    // The options are added without quoting, so one text can carry several of them. The shell
    // splits and interprets them, and a value with blanks has to come already quoted.
    if (options != nullptr) line << " " << options;
    return String(line);
}

// Asks the types data first, since that needs no other process. When it has debug information for
// the object file its answer is final, and a "no" there does not lead to the script.
bool Project::hasObjectScMainFunction(types::TypesData* types, const char* objectFile) const {
    if (objectFile == nullptr) return false;
    if (types != nullptr && types->hasDebugInformation(objectFile)) {
        // The entry function can appear under its plain name or under its mangled C++ name:
        // _Z7sc_mainiPPKc is sc_main(int, const char**), with 7 as the length of the name.
        static const char* const kEntries[] = {"sc_main", "sc_main_main", "main", "_Z7sc_mainiPPKc",
                                               "_Z12sc_main_mainiPPKc"};
        for (const char* entry : kEntries)
            if (types->hasObjectFunctionByMangledName(objectFile, entry)) return true;
        return false;
    }
    StringBuffer path(512, true);
    path.chainPathElement(getWorkingDirectory());
    path.chainPathElement(objectFile);
    // An object file that has not been built yet has no main function to find, so the script is
    // not started for it.
    if (!Shell::doesFileExist(String(path))) return false;
    _jyx_telva_utl::ShellCommand command;
    command << "telva_invoke"
            << "-v2-generic-perl-script"
            << "make/is_executable.pl" << String(path);
    StringBuffer output(64, true);
    command.runAndReadOutput(output);
    String text(output);
    // Only the first character of the script's output counts: a "1" means that the file has a main
    // function, while other output, or none, means no.
    return !text.isEmpty() && text.c_str()[0] == '1';
}

// ---- Types data ---------------------------------------------------------------

types::TypesDataHolder* Project::getTypesDataHolder() const {
    Document* document = getDocument();
    return document != nullptr ? dynamic_cast<types::TypesDataHolder*>(
                                     document->getModel(types::TypesDataHolder::ID))
                               : nullptr;
}

// force only overrides V2_DONT_LOAD_TYPES_DATA; it does not make an unchanged database be read
// again. The result is true when the database is attached, whether by this call or an earlier one.
bool Project::loadTypesData(bool force) {
    if (!force) {
        const char* dont = std::getenv("V2_DONT_LOAD_TYPES_DATA");
        if (dont != nullptr && std::strcmp(dont, "1") == 0) return false;
    }
    // Remembered because a reload of a changed database must not be registered as a second load:
    // unloadTypesData registers a single unload.
    bool wasLoaded = typesDataLoaded;
    types::TypesDataHolder* holder = getTypesDataHolder();
    if (holder == nullptr) return false;
    try {
        String path = getTypesDBPath();
        long long timestamp = _jyx_telva_utl::FileUtilities::getTimestamp(path);
        // Path and timestamp both have to match. After a compilation has rewritten the database,
        // the path is the same but the timestamp differs, and the file is attached again.
        if (typesDataLoaded && !lastTypesDBPath.isNull() && path == lastTypesDBPath &&
            timestamp == lastTypesDBTimestamp)
            return true;
        holder->attach(path);
        // A database that could not be read is no load: nothing is recorded,
        // so the next call tries again.
        if (holder->getTypesData() == nullptr) return false;
        lastTypesDBPath = path;
        lastTypesDBTimestamp = timestamp;
        typesDataLoaded = true;
        if (!wasLoaded) registerTypesDataLoadOrUnload();
        return true;
    } catch (Exception*) {
        return false;
    }
}

types::TypesData* Project::getTypesData(bool force) {
    types::TypesDataHolder* holder = getTypesDataHolder();
    if (holder == nullptr) return nullptr;
    // Once data is loaded, the timestamp is not looked at here. A caller that needs the newest
    // database has to call loadTypesData first.
    if (!typesDataLoaded && !loadTypesData(force)) return nullptr;
    return holder->getTypesData();
}

void Project::unloadTypesData() {
    types::TypesDataHolder* holder = getTypesDataHolder();
    if (!typesDataLoaded || holder == nullptr) return;
    // The holder may have been attached to another file in the meantime, so its data is dropped
    // only if the file name is still the one this project loaded.
    auto* current = holder->getHolder();
    if (current != nullptr && !lastTypesDBPath.isNull() &&
        current->getFilename() == lastTypesDBPath)
        current->unloadFileDataSilently();
    // The flag has to be cleared before registerTypesDataLoadOrUnload runs, which reads it to tell
    // an unload from a load.
    typesDataLoaded = false;
    lastTypesDBPath = String("");
    lastTypesDBTimestamp = 0;
    registerTypesDataLoadOrUnload();
    // The document's views show what the database held: they hear of the
    // unload as of a load.
    holder->fire(_jyx_telva_utl::filedata::FileDataChangeEvent());
}

// Reports the state that typesDataLoaded has now, so callers set the flag first and call this once
// for each change. Without a workspace or a manager nothing is reported.
void Project::registerTypesDataLoadOrUnload() {
    Workspace* workspace = getWorkspace();
    ProjectDataManager* manager =
        workspace != nullptr ? workspace->getProjectDataManager() : nullptr;
    if (manager == nullptr) return;
    if (typesDataLoaded)
        manager->registerTypesDataLoad(getProjectKey());
    else
        manager->registerTypesDataUnload(getProjectKey());
}

void Project::suggestUnloadTypesData() {
    if (!typesDataLoaded) return;
    Workspace* workspace = getWorkspace();
    if (workspace == nullptr) return;
    ProjectDataManager* manager = workspace->getProjectDataManager();
    ProjectMapModel* projects = workspace->getProjectMapModel();
    if (manager == nullptr || projects == nullptr) return;
    // The limit itself is allowed: with a limit of 3, three loaded projects keep their data, and
    // with four this project unloads its own.
    if (projects->getNumberOfLoadedProjects() > manager->getLimit()) unloadTypesData();
}

// ---- Compilation --------------------------------------------------------------

compilation::Compilation* Project::getCompilation() const {
    auto* model =
        findModel<compilation::CompilationModel>(getDocument(), compilation::CompilationModel::ID);
    return model != nullptr ? model->getCompilation() : nullptr;
}

void Project::setCompilation(compilation::Compilation* c) {
    auto* model =
        findModel<compilation::CompilationModel>(getDocument(), compilation::CompilationModel::ID);
    if (model != nullptr) model->setCompilation(c);
}

compilation::CompilationStatus Project::getCompilationStatus() const {
    compilation::Compilation* c = getCompilation();
    return c != nullptr ? c->getCompilationStatus() : compilation::CompilationStatus{4, 0};
}

// isCompiling reads the stored flag and not the compilation, so the flag is right only if this
// runs after the compilation's status has changed. Without a compilation it becomes false.
void Project::updateIsCompilingFlag() {
    compilation::Compilation* c = getCompilation();
    bool compiling = c != nullptr && compilation::Compilation::isRunning(c->getCompilationStatus());
    setBooleanToModel(getDocument(), IsCompiling, compiling);
}

// Copies the present setting at the end of a compilation. hasTlmSupport may change afterwards,
// while isCompiledWithTlmSupport keeps what was set at this moment.
void Project::updateCompiledWithTlmSupportFlag() {
    setBooleanToModel(getDocument(), CompiledWithTLMSupport, hasTlmSupport());
}

void Project::updateDataAfterCompilation() {
    // This comes first because updateSourcesAndDesignsList uses data that is already loaded
    // without checking its age, and would otherwise look for main functions in the database from
    // before the compilation.
    loadTypesData(false);
    updateSourcesAndDesignsList();
    updateCompiledWithTlmSupportFlag();
}

}  // namespace project
}  // namespace _jyx_telva_v2
