// The code-file map and its link (see CodeFileMap.h).
#include "project/CodeFileMap.h"

#include <climits>
#include <cstdlib>

#include "document/Document.h"
#include "project/FilesMap.h"
#include "types/TypesData.h"
#include "types/TypesDataByDirectory.h"
#include "types/TypesDataLoader.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace project {

using _jyx_telva_document::Document;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The process environment as it is now.
class ProcessEnvironment : public _jyx_telva_utl::StringGetter {
  public:
    // Looked up at each call, so a variable changed since the last rebuild can give the same path
    // another key.
    String get(const String& name) const override { return String(std::getenv(name)); }
};

}  // namespace

_jyx_telva_object::ModelID<CodeFileMapModel> CodeFileMapModel::ID;

// Works in two steps: variables are substituted, then realpath resolves the result. With
// WORK=/proj, "$WORK/a/../b.v" becomes "/proj/a/../b.v" and then "/proj/b.v" if the file exists
// and "a" is a plain directory. If realpath fails, the substituted text itself is the key, so
// missing files compare as text. A null path gives "".
std::string CodeFileMapModel::canonical(const String& path) {
    if (path.isNull()) return "";
    String substituted = path;
    if (std::strchr(path, '$') != nullptr)
        substituted =
            _jyx_telva_utl::ShellUtilities::substituteEnvVariables(path, ProcessEnvironment());
    char resolved[PATH_MAX];
    if (::realpath(substituted, resolved) != nullptr) return resolved;
    return substituted.c_str();
}

void CodeFileMapModel::insert(const String& projectFile, const String& codeFile) {
    // emplace leaves an existing entry untouched. When two code files map to one project file, the
    // second is dropped, and getProjectFileName answers null for it.
    entries.emplace(canonical(projectFile), std::make_pair(projectFile, codeFile));
}

String CodeFileMapModel::getCodeFileName(const String& projectFile) const {
    // The argument is made canonical at each lookup, which touches the file system; a file created
    // or relinked since the insert may no longer match its stored key.
    auto found = entries.find(canonical(projectFile));
    return found != entries.end() ? found->second.second : String();
}

String CodeFileMapModel::getProjectFileName(const String& codeFile) const {
    // A linear scan comparing code files as plain text: an entry for "/proj/b.v" is not found by
    // "/proj/./b.v". Pass the spelling the types database uses.
    for (const auto& entry : entries)
        if (!codeFile.isNull() && !entry.second.second.isNull() && entry.second.second == codeFile)
            return entry.second.first;
    return String();
}

void CodeFileMapModel::rebuild(Document* project) {
    // Cleared before the checks, so a project that has lost its database or files map ends with an
    // empty map, not with stale entries.
    entries.clear();
    if (project == nullptr) return;
    auto* holder =
        dynamic_cast<types::TypesDataHolder*>(project->getModel(types::TypesDataHolder::ID));
    types::TypesData* data = holder != nullptr ? holder->getTypesData() : nullptr;
    FilesMapModel* files = project->getModel(FilesMapModel::ID);
    if (data == nullptr || files == nullptr) return;
    String name = getStringFromModel(project, EnvProjectName);
    for (const auto& directory : data->getTypesDataByDirectory().getDirectories()) {
        for (const auto& file : directory.second.getFiles()) {
            StringBuffer code(256, true);
            code.chainPathElement(directory.first);
            code.chainPathElement(file.first);
            String codeFile(code);
            String projectFile = files->getProjectPathName(codeFile, name);
            // A file the project does not list is entered under its own path, so looking it up by
            // that path still works.
            insert(projectFile.isEmpty() ? codeFile : projectFile, codeFile);
        }
    }
}

CodeFileMapLink::CodeFileMapLink(Document* project)
    : Link<_jyx_telva_document::tcl::VariableListener,
           _jyx_telva_document::tcl::VariableChangedEvent>(project),
      Link<_jyx_telva_utl::filedata::FileDataChangeListener,
           _jyx_telva_utl::filedata::FileDataChangeEvent>(project) {
    if (project == nullptr) return;
    // The two sources are joined differently: the files map by its model ID, the types holder by
    // direct registration below, where the cast picks one of the link's two listener bases.
    project->addLinkByID(this, FilesMapModel::ID);
    auto* holder =
        dynamic_cast<types::TypesDataHolder*>(project->getModel(types::TypesDataHolder::ID));
    if (holder != nullptr)
        holder->addListener(static_cast<_jyx_telva_utl::filedata::FileDataChangeListener*>(this));
}

void CodeFileMapLink::run(Document* project) {
    if (project == nullptr) return;
    // The map is fetched at each run and not kept, so a project without one is simply skipped.
    if (CodeFileMapModel* map = project->getModel(CodeFileMapModel::ID)) map->rebuild(project);
}

}  // namespace project
}  // namespace _jyx_telva_v2
