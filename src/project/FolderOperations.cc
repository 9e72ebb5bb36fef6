// The project's file and folder lookups (ProjectInterfaces.h) and its
// folder operations (FolderOperations.h).
#include "project/FolderOperations.h"

#include <sys/stat.h>
#include <tcl.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "document/Document.h"
#include "project/FilesMap.h"
#include "project/Project.h"
#include "project/Workspace.h"
#include "shell/Shell.h"
#include "utl/Env.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;

namespace {

// The same-file test of existInFolder against one folder, for many files:
// each folder element is examined once (its text, its text with the
// environment substituted, its device and inode), so a file costs one stat
// whatever the folder's size. Answers as ShellUtilities::areFilesSame does
// for each pair.
class SameFileSet {
  public:
    explicit SameFileSet(const TclObject& list) {
        const int count = list.isNull() ? 0 : list.getElementCount();
        for (int i = 0; i < count; ++i) {
            const char* text = list.getElement(i).getString();
            texts.insert(text);
            String resolved = substitute(text);
            if (resolved.isNull()) continue;
            substituted.insert(resolved.c_str());
            struct stat status;
            if (::stat(resolved.c_str(), &status) == 0)
                files.insert({status.st_dev, status.st_ino});
        }
    }
    bool contains(const String& file) const {
        if (file.isNull()) return false;
        if (texts.count(file.c_str()) != 0) return true;
        String resolved = substitute(file.c_str());
        if (resolved.isNull()) return false;
        if (substituted.count(resolved.c_str()) != 0) return true;
        struct stat status;
        return ::stat(resolved.c_str(), &status) == 0 &&
               files.count({status.st_dev, status.st_ino}) != 0;
    }

  private:
    static String substitute(const char* text) {
        if (std::strchr(text, '$') == nullptr) return String(text);
        return _jyx_telva_utl::Environ::updateProcessEnviron(false)->substituteEnvVariables(text);
    }
    std::set<std::string> texts;
    std::set<std::string> substituted;
    std::set<std::pair<dev_t, ino_t>> files;
};

}  // namespace

bool project::Interfaces::existInFolder(const TclObject& list, const String& file) {
    return SameFileSet(list).contains(file);
}

int project::Interfaces::doesFileMatchFolder(const TclObject& file, const TclObject&,
                                             const TclObject& patterns) {
    const char* name = file.isNull() ? "" : file.getString();
    const int count = patterns.isNull() ? 0 : patterns.getElementCount();
    for (int i = 0; i < count; ++i) {
        const char* pattern = patterns.getElement(i).getString();
        if (std::string(pattern) == "*") return 2;
        if (Tcl_StringMatch(name, pattern)) return 1;
    }
    return 0;
}

bool project::Interfaces::isRecognizedSchematicsHfile(const String& file) {
    TclObject command;
    command << "::v2::project::recognize_schematics_h_file" << (file.isNull() ? String("") : file);
    TclObject result = command.eval();
    if (result.isNull()) return false;
    return result.getBooleanIfPossible() == 1;
}

TclObject project::get_model_files(const String& modelFile) {
    static const char* const suffixes[] = {
        "_model.h", "_model.cpp", "_power_model.h", "_power_model.cpp", "_t.h",
        "_t.cpp",   "_pv.h",      "_pv.cpp",        "_user_pvt.cpp",    "_pvt.h",
    };
    TclObject root;
    root << "file"
         << "rootname" << ShellUtilities::basename(modelFile.isNull() ? String("") : modelFile);
    TclObject base = root.eval();
    const std::string stem = base.isNull() ? "" : base.getString();
    TclObject files;
    files.makeEmptyList();
    for (const char* suffix : suffixes) files << (stem + suffix).c_str();
    return files;
}

String project::Interfaces::getProjectNameByPath(const char* path) {
    Workspace* workspace =
        Workspace::getWorkspace(_jyx_telva_document::Document::getMainDocument());
    if (workspace == nullptr || path == nullptr) return String();
    _jyx_telva_document::Document* project =
        workspace->getProjectDocumentByProjectPath(String(path));
    return project != nullptr ? getStringFromModel(project, EnvProjectName) : String();
}

String project::Interfaces::getAllProjectsNames() {
    _jyx_telva_document::Document* main = _jyx_telva_document::Document::getMainDocument();
    if (Workspace::getWorkspace(main) == nullptr) return String();
    TclObject names = getListFromModel(main, ProjectsNamesMap).getValueList();
    return String(names.isNull() ? "" : names.getString());
}

}  // namespace _jyx_telva_v2

// ---- Folder operations (FolderOperations.h) ---------------------------------------------------

namespace _jyx_telva_v2 {

namespace project {
namespace folders {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::ShellUtilities;

const char* const fileDoesNotExistMessage = "File does not exist: ";
const char* const duplicateHeaderMessage =
    "Project cannot contain multiple header files with the same file name: ";

namespace {

typedef project::Interfaces I;

// What a call refused, for ErrorMessage.
struct Refusals {
    std::string missing;
    std::string duplicates;
    std::string message() const {
        std::string text;
        if (!missing.empty()) text = fileDoesNotExistMessage + missing + ".";
        if (!duplicates.empty())
            text += "\n" + std::string(duplicateHeaderMessage) + duplicates + ".";
        return text;
    }
};

// The list itself; a new empty list for null or no elements.
TclObject listValue(const TclObject& list) {
    if (!list.isNull() && list.getElementCount() > 0) return list;
    TclObject empty;
    empty.makeEmptyList();
    return empty;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether `path` is `directory` or lies below it: the prefix ends at a
// component boundary.
bool isWithin(const std::string& path, const std::string& directory) {
    if (directory.empty() || !startsWith(path, directory)) return false;
    return path.size() == directory.size() || directory.back() == '/' ||
           path[directory.size()] == '/';
}

String tclText(TclObject& command) {
    TclObject result = command.eval();
    return result.isNull() ? String() : String(result.getString());
}

String fileCommand(const char* subcommand, const String& path) {
    TclObject command;
    command << "file" << subcommand << path;
    return tclText(command);
}

bool isHeaderName(const String& file) {
    String extension = fileCommand("extension", file);
    return !extension.isNull() &&
           (startsWith(extension.c_str(), ".h") || startsWith(extension.c_str(), ".H"));
}

int indexOf(const TclObject& list, const String& element) {
    if (element.isEmpty()) return -1;
    TclObject wanted(element);
    for (int i = 0; i < list.getElementCount(); ++i) {
        if (list.getElement(i) == wanted) return i;
    }
    return -1;
}

// Steps 3 to 5 of adding files, on the list `list` (a folder's files or
// Designs); `refusals` null for Designs (no header test, nothing reported).
void addToList(Document* document, ProjectAccess* project, TclObject& list, const TclObject& files,
               bool checkExistence, const String& insertAfter, const String& pathVariable,
               const String& fallbackPathVariable, Refusals* refusals) {
    int position = indexOf(list, insertAfter);
    TclObject expanded = project->expandStrings(list);
    TclObject given = project->expandStrings(files);
    const SameFileSet folder(expanded);
    String lastDirectory;
    String lastExpression;
    for (int j = 0; j < given.getElementCount(); ++j) {
        const String file(given.getElement(j).getString());
        const TclObject asGiven = files.getElement(j);
        if (checkExistence && !Shell::doesFileExist(file)) {
            if (refusals != nullptr) refusals->missing += std::string("\n") + asGiven.getString();
            continue;
        }
        if (folder.contains(file)) continue;
        if (refusals != nullptr && !isHFileUniqueInProject(document, file)) {
            refusals->duplicates += "\n" + std::string(fileCommand("tail", file).c_str());
            continue;
        }
        TclObject element = asGiven;
        if (!pathVariable.isEmpty()) {
            String directory = Shell::dirname(file);
            if (lastDirectory.isNull() || !(directory == lastDirectory)) {
                lastDirectory = directory;
                lastExpression =
                    expressDirectoryThroughPathVariable(document, project, directory, pathVariable);
                if (std::strstr(lastExpression.c_str(), pathVariable.c_str()) == nullptr &&
                    !fallbackPathVariable.isEmpty())
                    lastExpression = expressDirectoryThroughPathVariable(
                        document, project, directory, fallbackPathVariable);
            }
            TclObject join;
            join << "file"
                 << "join" << lastExpression << ShellUtilities::basename(file);
            element = TclObject(tclText(join));
        }
        if (position < 0) {
            list << element;
        } else {
            list.insert(++position, element);
        }
    }
}

void writeMessage(Document* document, const Refusals& refusals) {
    I::setStringToModel(document, I::ErrorMessage, refusals.message().c_str());
}

void addToFolder(Document* document, ProjectAccess* project, const String& folder,
                 const TclObject& files, bool checkExistence, const String& insertAfter,
                 const String& pathVariable, const String& fallbackPathVariable,
                 Refusals& refusals) {
    if (folder == String("Designs")) {
        addDesigns(document, project, files, checkExistence, String(), pathVariable);
        return;
    }
    auto* model = I::findModel<I::ListVariableModel>(document, I::Files);
    if (model == nullptr) return;
    TclObject all = model->getValue();
    TclObject list = all.getKeyedValue(TclObject(folder));
    list = listValue(list);
    addToList(document, project, list, files, checkExistence, insertAfter, pathVariable,
              fallbackPathVariable, &refusals);
    model->setValue(all.setKeyedValue(TclObject(folder), list));
}

// addFolder with the existence check as asked.
void createFolder(Document* document, ProjectAccess* project, const String& name,
                  const String& patterns, const TclObject& files, const String& afterFolder,
                  bool checkExistence) {
    if (document == nullptr || project == nullptr) return;
    TclObject folders = I::getListFromModel(document, I::Folders);
    TclObject fileLists = I::getListFromModel(document, I::Files);
    TclObject names = folders.getKeyList();
    int position = afterFolder.isNull() ? -1 : indexOf(names, afterFolder);
    String unique = name;
    for (int n = 1; indexOf(names, unique) >= 0; ++n)
        unique = String((std::string(name.c_str()) + std::to_string(n)).c_str());
    TclObject empty;
    empty.makeEmptyList();
    if (position < 0) {
        folders = folders.setKeyedValue(TclObject(unique), TclObject(patterns));
        fileLists = fileLists.setKeyedValue(TclObject(unique), empty);
    } else {
        folders.insert(2 * position + 2, TclObject(unique));
        folders.insert(2 * position + 3, TclObject(patterns));
        fileLists.insert(2 * position + 2, TclObject(unique));
        fileLists.insert(2 * position + 3, empty);
    }
    I::setListToModel(document, I::Files, fileLists);
    I::setListToModel(document, I::Folders, folders);
    Refusals refusals;
    addToFolder(document, project, unique, files, checkExistence, String(), String(), String(),
                refusals);
    writeMessage(document, refusals);
}

}  // namespace

void addFilesToFolder(Document* document, ProjectAccess* project, const String& folder,
                      const TclObject& files, bool checkExistence, const String& insertAfter,
                      const String& pathVariable, const String& fallbackPathVariable) {
    if (folder.isEmpty() || document == nullptr || project == nullptr) return;
    Refusals refusals;
    addToFolder(document, project, folder, files, checkExistence, insertAfter, pathVariable,
                fallbackPathVariable, refusals);
    if (!(folder == String("Designs"))) writeMessage(document, refusals);
}

void addDesigns(Document* document, ProjectAccess* project, const TclObject& designs,
                bool checkExistence, const String& insertAfter, const String& pathVariable) {
    if (document == nullptr || project == nullptr) return;
    auto* model = I::findModel<I::ListVariableModel>(document, I::Designs);
    if (model == nullptr) return;
    TclObject list = listValue(model->getValue());
    addToList(document, project, list, designs, checkExistence, insertAfter, pathVariable, String(),
              nullptr);
    model->setValue(list);
}

void addFilesByExtention(Document* document, ProjectAccess* project, const TclObject& files,
                         bool checkExistence, const String& pathVariable,
                         const String& fallbackPathVariable) {
    if (document == nullptr || project == nullptr) return;
    TclObject folders = I::getListFromModel(document, I::Folders);
    TclObject names = folders.getKeyList();
    String catchAll;
    TclObject grouping;
    grouping.makeEmptyList();
    auto add = [&grouping](const TclObject& folder, const TclObject& file) {
        TclObject list = grouping.getKeyedValue(folder);
        list = listValue(list);
        list << file;
        grouping = grouping.setKeyedValue(folder, list);
    };
    for (int i = 0; i < files.getElementCount(); ++i) {
        const TclObject file = files.getElement(i);
        bool placed = false;
        for (int k = 0; k < names.getElementCount() && !placed; ++k) {
            const TclObject name = names.getElement(k);
            switch (I::doesFileMatchFolder(file, name, folders.getKeyedValue(name))) {
                case 1:
                    if (isHeaderName(String(file.getString())) &&
                        I::isRecognizedSchematicsHfile(String(file.getString())))
                        add(TclObject("Schematics"), file);
                    else
                        add(name, file);
                    placed = true;
                    break;
                case 2:
                    catchAll = String(name.getString());
                    break;
                default:
                    break;
            }
        }
        if (placed) continue;
        if (catchAll.isNull()) {
            catchAll = String("Others");
            folders = folders.setKeyedValue(TclObject("Others"), TclObject("*"));
            names = folders.getKeyList();
            I::setListToModel(document, I::Folders, folders);
        }
        add(TclObject(catchAll), file);
    }
    Refusals refusals;
    for (int g = 0; g + 1 < grouping.getElementCount(); g += 2) {
        addToFolder(document, project, String(grouping.getElement(g).getString()),
                    grouping.getElement(g + 1), checkExistence, String(), pathVariable,
                    fallbackPathVariable, refusals);
    }
    writeMessage(document, refusals);
}

void addFolder(Document* document, ProjectAccess* project, const String& name,
               const String& patterns, const TclObject& files, const String& afterFolder) {
    createFolder(document, project, name, patterns, files, afterFolder, true);
}

void fixEmptyNameFolder(Document* document, ProjectAccess* project) {
    if (document == nullptr || project == nullptr) return;
    TclObject all = I::getListFromModel(document, I::Files);
    TclObject unnamed;
    for (int i = 0; i + 1 < all.getElementCount(); i += 2) {
        if (all.getElement(i).getString()[0] == '\0') unnamed = all.getElement(i + 1);
    }
    if (!unnamed.isNull() && unnamed.getElementCount() > 0) {
        TclObject folders = I::getListFromModel(document, I::Folders);
        if (folders.getKeyedValue(TclObject("Sources")).isNull()) {
            createFolder(document, project, String("Sources"), String("*.c *.cpp *.C *.cxx *.cc"),
                         unnamed, String(), false);
        } else {
            Refusals refusals;
            addToFolder(document, project, String("Sources"), unnamed, false, String(), String(),
                        String(), refusals);
            writeMessage(document, refusals);
        }
    }
    all = I::getListFromModel(document, I::Files);
    I::setListToModel(document, I::Files, all.deleteKeyedValue(TclObject("")));
}

bool isHFileUniqueInProject(Document* document, const String& file) {
    if (!isHeaderName(file)) return true;
    FilesMapModel* map = document != nullptr ? document->getModel(FilesMapModel::ID) : nullptr;
    if (map == nullptr) return true;
    return map->getProjectPathName(file, I::getStringFromModel(document, I::EnvProjectName))
        .isEmpty();
}

String expressDirectoryThroughPathVariable(Document* document, ProjectAccess* project,
                                           const String& directory, const String& variable) {
    if (directory.isEmpty() || document == nullptr || project == nullptr) return directory;
    const std::string name = variable.isNull() ? "" : variable.c_str();
    const bool telvaRoot = name == "TELVA_ROOT";
    TclObject value =
        I::getListFromModel(document, I::PathVariables).getKeyedValue(TclObject(variable));
    std::string v = value.isNull() ? "" : value.getString();
    if (v.empty() && telvaRoot) {
        const char* root = std::getenv("TELVA_ROOT");
        v = root != nullptr ? root : "";
    } else if (v.empty() && name == "PRJDIR") {
        String projectDirectory = project->getProjectFileDirectory();
        v = projectDirectory.isNull() ? "" : projectDirectory.c_str();
    }
    if (v.empty()) return directory;

    const std::string d = directory.c_str();
    std::string rest = d;   // R
    size_t matched = 0;     // L
    size_t common = 0;      // C
    size_t commonText = 0;  // M
    std::string fullValue;  // V'
    if (isWithin(d, v)) {
        matched = v.size();
    } else {
        TclObject texts;
        texts << directory << v.c_str();
        TclObject expanded = project->expandStrings(texts);
        rest = project->guessExpandedFullPath(String(expanded.getElement(0).getString())).c_str();
        fullValue =
            project->guessExpandedFullPath(String(expanded.getElement(1).getString())).c_str();
        if (isWithin(rest, fullValue)) {
            matched = fullValue.size();
        } else {
            TclObject split;
            split << "file"
                  << "split" << rest.c_str();
            TclObject components = split.eval();
            const int count = components.isNull() ? 0 : components.getElementCount();
            for (int k = 1; k <= count; ++k) {
                TclObject join;
                join << "file"
                     << "join";
                for (int c = 0; c < k; ++c) join << components.getElement(c);
                const std::string prefix = tclText(join).c_str();
                if (ShellUtilities::areFilesSame(prefix.c_str(), fullValue.c_str())) {
                    matched = prefix.size();
                    break;
                }
                if (telvaRoot || !isWithin(fullValue, prefix)) break;
                common = size_t(k);
                commonText = prefix.size();
            }
        }
    }
    auto tail = [](const std::string& text, size_t from) {
        std::string part = from < text.size() ? text.substr(from) : "";
        if (!part.empty() && part[0] != '/') part = "/" + part;
        return part;
    };
    if (matched != 0) return String(("$" + name + tail(rest, matched)).c_str());
    if (common > 1) {
        TclObject split;
        split << "file"
              << "split" << fullValue.c_str();
        TclObject components = split.eval();
        std::string result = "$" + name;
        for (int c = int(common); !components.isNull() && c < components.getElementCount(); ++c)
            result += "/..";
        return String((result + tail(rest, commonText)).c_str());
    }
    return directory;
}

}  // namespace folders
}  // namespace project
}  // namespace _jyx_telva_v2

// ---- The folder operations on a project document, and by project path ------------------------

namespace _jyx_telva_v2 {
namespace project {

namespace {

typedef project::Interfaces I;
using _jyx_telva_document::Document;
using _jyx_telva_shell::Shell;
using folders::fileCommand;
using folders::indexOf;
using folders::listValue;

// The folder operations' view of a project model.
class ModelAccess : public folders::ProjectAccess {
  public:
    explicit ModelAccess(Project* project) : project(project) {}
    TclObject expandStrings(const TclObject& texts) override {
        return project->expandStrings(texts);
    }
    String getProjectFileDirectory() override { return project->getProjectFileDirectory(); }
    String guessExpandedFullPath(const String& path) override {
        return project->guessExpandedFullPath(path);
    }

  private:
    Project* project;
};

// Runs `operation` with the document's project model, when it has one.
template <class F>
void withProject(Document* document, F operation) {
    Project* project = Project::getProject(document);
    if (project == nullptr) return;
    ModelAccess access(project);
    operation(access);
}

Document* projectDocumentByPath(const char* path) {
    Workspace* workspace = Workspace::getWorkspace(Document::getMainDocument());
    if (workspace == nullptr || path == nullptr) return nullptr;
    return workspace->getProjectDocumentByProjectPath(String(path));
}

// PathVariables with the predefined variables added while it lives.
class PredefinedPathVariables {
  public:
    explicit PredefinedPathVariables(Document* document)
        : document(document), saved(I::getListFromModel(document, I::PathVariables)) {
        if (Project* project = Project::getProject(document))
            I::setListToModel(document, I::PathVariables,
                              project->addPredefinedPathVariables(saved));
    }
    ~PredefinedPathVariables() { I::setListToModel(document, I::PathVariables, saved); }

  private:
    Document* document;
    TclObject saved;
};

// A model file as the project lists it: normalized unless it begins with
// "$" or is absolute.
String modelFileName(const char* file) {
    if (file[0] == '$' || ShellUtilities::isAbsolutePath(String(file))) return String(file);
    return Shell::normalizePath(file);
}

}  // namespace

void Interfaces::addFilesToFolder(Document* document, const String& folder, const TclObject& files,
                                  bool checkExistence, const String& insertAfter,
                                  const String& pathVariable, const String& fallbackPathVariable) {
    withProject(document, [&](ModelAccess& project) {
        folders::addFilesToFolder(document, &project, folder, files, checkExistence, insertAfter,
                                  pathVariable, fallbackPathVariable);
    });
}

void Interfaces::addDesigns(Document* document, const TclObject& designs, bool checkExistence,
                            const String& insertAfter, const String& pathVariable) {
    withProject(document, [&](ModelAccess& project) {
        folders::addDesigns(document, &project, designs, checkExistence, insertAfter, pathVariable);
    });
}

void Interfaces::addFilesByExtention(Document* document, const TclObject& files,
                                     bool checkExistence, const String& pathVariable,
                                     const String& fallbackPathVariable) {
    withProject(document, [&](ModelAccess& project) {
        folders::addFilesByExtention(document, &project, files, checkExistence, pathVariable,
                                     fallbackPathVariable);
    });
}

void Interfaces::addFolder(Document* document, const String& name, const String& patterns,
                           const TclObject& files, const String& afterFolder) {
    withProject(document, [&](ModelAccess& project) {
        folders::addFolder(document, &project, name, patterns, files, afterFolder);
    });
}

void Interfaces::fixEmptyNameFolder(Document* document) {
    withProject(document,
                [&](ModelAccess& project) { folders::fixEmptyNameFolder(document, &project); });
}

bool Interfaces::isHFileUniqueInProject(Document* document, const String& file) {
    return folders::isHFileUniqueInProject(document, file);
}

String Interfaces::expressDirectoryThroughPathVariable(Document* document, const String& directory,
                                                       const String& pathVariable) {
    String result = directory;
    withProject(document, [&](ModelAccess& project) {
        result = folders::expressDirectoryThroughPathVariable(document, &project, directory,
                                                              pathVariable);
    });
    return result;
}

bool Interfaces::addFilesToProject(const char* projectPath, const TclObject& files) {
    Document* document = projectDocumentByPath(projectPath);
    if (document == nullptr) return false;
    PredefinedPathVariables predefined(document);
    addFilesByExtention(document, files, true, String("PRJDIR"), String());
    return true;
}

bool Interfaces::addModelBuilderFilesToProject(const String& projectName,
                                               const TclObject& modelFiles, const String& unused) {
    Document* main = Document::getMainDocument();
    Workspace* workspace = Workspace::getWorkspace(main);
    if (workspace == nullptr || projectName.isNull()) return false;
    TclObject names = getListFromModel(main, ProjectsNamesMap).getValueList();
    if (indexOf(names, projectName) < 0) return false;
    Project* named = Project::getProjectByName(projectName);
    String path = named != nullptr ? named->getProjectFilePath() : String();
    Document* document = path.isNull() ? nullptr : workspace->getProjectDocumentByProjectPath(path);
    Project* project = Project::getProject(document);
    if (project == nullptr) return false;
    TclObject collected;
    collected.makeEmptyList();
    for (int i = 0; i < modelFiles.getElementCount(); ++i) {
        String file = modelFileName(modelFiles.getElement(i).getString());
        collected << file;
        project->removeMatchingFiles(get_model_files(file));
    }
    addFilesToFolder(document, String("Models"), collected, false, String(), String("PRJDIR"),
                     String("TELVA_ROOT"));
    linkProjectToModelBuilderPackage(path.c_str(), unused.isNull() ? nullptr : unused.c_str());
    return true;
}

bool Interfaces::addFilesAndModelsToProject(const char* projectPath, const TclObject& files,
                                            const String& unused) {
    String name = getProjectNameByPath(projectPath);
    if (name.isEmpty()) return false;
    TclObject models, plain;
    models.makeEmptyList();
    plain.makeEmptyList();
    for (int i = 0; i < files.getElementCount(); ++i) {
        String file = modelFileName(files.getElement(i).getString());
        (fileCommand("extension", file) == String(".mb") ? models : plain) << file;
    }
    bool modelsAdded = addModelBuilderFilesToProject(name, models, unused);
    bool filesAdded = addFilesToProject(projectPath, plain);
    return filesAdded || modelsAdded;
}

// The pkg-config package of the model builder's library.
const char* const kModelBuilderPackage = "model_builder";

void Interfaces::linkProjectToModelBuilderPackage(const char* projectPath, const char*) {
    Document* document = projectDocumentByPath(projectPath);
    if (Project::getProject(document) == nullptr) return;
    TclObject packages = listValue(getListFromModel(document, LinkPackages));
    TclObject find;
    find << "::v2::project::find_packages";
    TclObject available = find.eval();
    if (indexOf(packages, String(kModelBuilderPackage)) < 0 && !available.isNull() &&
        indexOf(available, String(kModelBuilderPackage)) >= 0)
        packages << kModelBuilderPackage;
    setListToModel(document, LinkPackages, packages);
}

String Interfaces::guessDesignForProject(const char* projectPath) {
    Document* document = projectDocumentByPath(projectPath);
    Project* project = Project::getProject(document);
    if (project == nullptr) return String();
    TclObject sources =
        listValue(getListFromModel(document, Files).getKeyedValue(TclObject("Sources")));
    PredefinedPathVariables predefined(document);
    std::string moved;
    bool any = false;
    auto move = [&](const TclObject& file) {
        project->removeFileFromFolder(String("Sources"), String(file.getString()));
        TclObject one;
        one << file;
        addFilesToFolder(document, String("Designs"), one, true, String(), String("PRJDIR"),
                         String());
        moved += file.getString();
        any = true;
    };
    if (sources.getElementCount() == 1) {
        move(sources.getElement(0));
    } else {
        for (int i = 0; i < sources.getElementCount(); ++i) {
            if (std::strstr(sources.getElement(i).getString(), "main") != nullptr)
                move(sources.getElement(i));
        }
    }
    return any ? String(moved.c_str()) : String();
}

String Interfaces::getProjectPathByName(const char* name) {
    Project* project = name != nullptr ? Project::getProjectByName(String(name)) : nullptr;
    return project != nullptr ? project->getProjectFilePath() : String();
}

void Interfaces::supportTransactionSequenceRecording(const char* projectPath) {
    setBooleanToModel(projectDocumentByPath(projectPath), HasTLMSupport, true);
}

}  // namespace project
}  // namespace _jyx_telva_v2
