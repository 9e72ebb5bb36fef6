// The project document, its loading and creation (see ProjectBuilder.h).
#include "project/ProjectBuilder.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "document/DocumentManager.h"
#include "document/tcl/StandardCommands.h"
#include "project/CodeFileMap.h"
#include "project/Compilation.h"
#include "project/FilesMap.h"
#include "project/Project.h"
#include "project/ProjectFields.h"
#include "project/ProjectLinks.h"
#include "project/ProjectMaps.h"
#include "project/Workspace.h"
#include "shell/Shell.h"
#include "tcl/Utilities.h"
#include "types/TypesDataLoader.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace project {

using _jyx_telva_document::tcl::ReadDocumentCommand;
using _jyx_telva_document::tcl::ReadDocumentDialog;
using _jyx_telva_document::tcl::WriteDocumentCommand;
using _jyx_telva_shell::Shell;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
typedef _jyx_telva_document::Document Document;

namespace {

// ::UI::Message::errorMessage with the one text.
void errorMessage(const String& text) {
    // The command is built as a list, one element for each word, so a text with blanks, brackets
    // or "$" reaches the message box as a single argument and is not read as Tcl.
    TclObject command;
    command.makeEmptyList();
    command << "::UI::Message::errorMessage" << text;
    command.eval();
}

// ::Document::fileError: why the script library's last read of a document
// file failed ("" after a read that succeeded).
String lastFileError() {
    // "set" with a name and no value returns the variable's value. A null result, when the
    // variable cannot be read, counts as no error.
    TclObject query;
    query.makeEmptyList();
    query << "set"
          << "::Document::fileError";
    TclObject error = query.eval();
    return String(error.isNull() ? "" : error.getString());
}

// Reads the project file `file` into the document through the script
// library (::Document::readDocumentFile). A file that cannot be read, is no
// project file, is damaged or holds a value a variable refuses throws
// ::Document::fileError's reason: "Cannot read project file FILE: line N:
// WHAT".
void readProjectFile(Document* document, const String& file) {
    // The answer separates two kinds of failure. Null means the Tcl call itself failed, and its
    // reason is the interpreter's last result; an answer of 0, or one that is no integer (the
    // default given to getInteger is 0), means the reader refused the file and left its reason in
    // ::Document::fileError.
    TclObject read;
    read.makeEmptyList();
    read << "::Document::readDocumentFile" << file << document->getID();
    TclObject answer = read.eval();
    if (!answer.isNull() && answer.getInteger(0) != 0) return;
    String reason;
    if (answer.isNull()) {
        // The last result is taken before anything else is evaluated, since another command would
        // replace it.
        TclObject result = TclObject::getLastResult();
        StringBuffer message(512, true);
        message << "Cannot read project file " << file << ": "
                << (result.isNull() ? "" : result.getString());
        reason = String(message);
    } else {
        reason = lastFileError();
    }
    // Last resort when neither source gave a reason, so the exception always names the file.
    if (reason.isEmpty()) {
        StringBuffer message(512, true);
        message << "Cannot read project file " << file;
        reason = String(message);
    }
    Exception::throwException(reason);
}

// The file relative to $PWD (as the load command records it).
String relativeToPwd(const String& file) {
    // The extra element "dummy" stands for a file inside $PWD, so that the result is relative to
    // $PWD itself: the base handed over is a file's path, not a folder's.
    StringBuffer base(512, true);
    base.chainPathElement(Shell::pwd());
    base.chainPathElement("dummy");
    return _jyx_telva_tcl::utl::Utilities::get_relative_path(String(base), file);
}

// The absolute path of the existing project file `file`, its folder's path
// as the file system resolves it (links, "..", "//"), its own name kept as
// written (every other character too: a name make cannot hold is refused
// later as it is); `file` itself when the folder cannot be resolved.
String canonicalProjectFile(const String& file) {
    // Splits at the last "/" and resolves only the part before it. With "/a/b/../cpu.v2p" the
    // folder "/a/b/../" resolves to "/a" (b being a plain folder) and the result is "/a/cpu.v2p".
    // A bare "cpu.v2p" takes "." as its folder, so it lands in the current directory.
    const std::string text = file.isNull() ? "" : file.c_str();
    const std::string::size_type slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : text.substr(0, slash + 1);
    // With a null buffer realpath allocates the result itself, so it must be released with free
    // once copied. The file name stays out of the call: were the project file itself a link,
    // resolving it would change its name and folder.
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return file;
    std::string absolute = resolved;
    std::free(resolved);
    // The root resolves to "/", which already ends in the separator; any other folder comes back
    // without one.
    if (absolute.empty() || absolute.back() != '/') absolute += '/';
    absolute += slash == std::string::npos ? text : text.substr(slash + 1);
    return String(absolute.c_str());
}

// A static inside a function is built at its first use, so the factory can be set from another
// file's static initialisation. It returns a reference because setDesignTopFactory assigns through
// it.
builder::DesignTopFactory& designTopFactory() {
    static builder::DesignTopFactory factory;
    return factory;
}

}  // namespace

// ---- The builder --------------------------------------------------------------

ProjectBuilderBase::ProjectBuilderBase(Document* document, const String& formalProjectFile,
                                       const String& projectName)
    : DocumentBuilder(document), formalProjectFile(formalProjectFile), projectName(projectName) {}

void ProjectBuilderBase::createVariables() {
    addTclStringVariable(ErrorMessage, "ErrorMessage", "");
}

// Gives the document its Project, then one variable for each entry of kProjectFields that has an
// ID, then the models for compilation, types data, code files and designs. A new project setting
// therefore needs an entry in that table, not code here.
void ProjectBuilderBase::createOwnVariables() {
    Document* document = getDocument();
    if (document == nullptr) return;
    const char* name = projectName.isNull() ? "" : projectName.c_str();
    const char* formal = formalProjectFile.isNull() ? "" : formalProjectFile.c_str();
    document->addModel(Project::ID, new Project(document));
    // The formal name may hold variables, which the parent's workspace expands. Without a
    // workspace, or with an empty name, the text is used as it stands.
    String file(formal);
    Workspace* workspace = Workspace::getWorkspace(getParent());
    if (workspace != nullptr && *formal != '\0') file = workspace->expandString(file);
    // This pointer, like those to the name and the formal file, refers into a string's own
    // storage, so none of these strings may change before the loop ends.
    const char* expanded = file.isNull() ? "" : file.c_str();
    for (size_t i = 0; i < kProjectFieldCount; ++i) {
        const ProjectField& field = kProjectFields[i];
        // An entry without an ID makes no variable here, though createConstants still lists its
        // key when it is marked as saved.
        if (field.id == nullptr) continue;
        // Three kinds of default depend on this builder: its name, the formal file and the
        // expanded file. The others take the text in the table, which list fields do not use.
        const char* value = field.from == FieldDefault::BuilderName    ? name
                            : field.from == FieldDefault::FormalFile   ? formal
                            : field.from == FieldDefault::ExpandedFile ? expanded
                                                                       : field.value;
        switch (field.kind) {
            case FieldKind::String:
                addTclStringVariable(*field.id, field.key, value);
                break;
            case FieldKind::Boolean:
                // Only a default beginning with "1" is true; "0", an empty text and even "true"
                // give false.
                addTclBooleanVariable(*field.id, field.key, *value == '1');
                break;
            case FieldKind::List:
            case FieldKind::PairList:
                // A list starts empty unless the table asks for the default folders; the text in
                // `value` plays no part for either list kind.
                if (field.from == FieldDefault::DefaultFolders)
                    addTclListVariable(*field.id, field.key, defaultFolders());
                else
                    addTclListVariable(*field.id, field.key);
                break;
        }
    }
    document->addModel(compilation::CompilationModel::ID, new compilation::CompilationModel());
    document->addModel(types::TypesDataHolder::ID, new types::TypesDataHolder());
    document->addModel(CodeFileMapModel::ID, new CodeFileMapModel());
    document->addModel(DesignMapModel::ID, new DesignMapModel());
}

void ProjectBuilderBase::createConstants() {
    addTclStringVariable(ReadDocumentDialogTitle, "ReadDocumentDialogTitle", "Load Project");
    TclObject types, project, all;
    // The result is a list of pairs, a label and a pattern each, with project files first:
    // {Project *.v2p} {{All Files} *}.
    project.makeEmptyList();
    project << "Project"
            << "*.v2p";
    all.makeEmptyList();
    all << "All Files"
        << "*";
    types.makeEmptyList();
    types << project << all;
    addTclListVariable(ReadDocumentDialogTypes, "ReadDocumentDialogTypes", types);
    // Names the variables saved with a project, each entry carrying its kind: "KEY" for a string
    // or boolean, "KEY list" for a list, "KEY pairlist" for a list of pairs. It is derived from
    // the same table as the variables, so the two cannot drift apart.
    TclObject dataList;
    dataList.makeEmptyList();
    for (size_t i = 0; i < kProjectFieldCount; ++i) {
        const ProjectField& field = kProjectFields[i];
        if (!field.saved) continue;
        std::string entry = field.key;
        if (field.kind == FieldKind::List) entry += " list";
        if (field.kind == FieldKind::PairList) entry += " pairlist";
        dataList << entry.c_str();
    }
    addTclListVariable(ProjectDataList, "ProjectDataList", dataList);
}

// The commands are singletons shared by the project documents, so anything particular to one
// project has to come from the document and not from the command object.
void ProjectBuilderBase::createCommands() {
    addTclCommand(WriteDocumentCommand::singleton(), WriteDocumentCommand::ID,
                  "WriteDocumentCommand");
    addTclCommand(ReadDocumentCommand::singleton(), ReadDocumentCommand::ID, "ReadDocumentCommand");
    addTclCommand(ReadDocumentDialog::singleton(), ReadDocumentDialog::ID, "ReadDocumentDialog");
}

void ProjectBuilderBase::createLinks() {
    Document* document = getDocument();
    if (document == nullptr) return;
    new ProjectDefaultsLink(document);
    new ProjectNameLink(document);
    new ProjectCompilationLink(document);
    new ProjectFilesMapLink(document);
    new ParentProjectNameLink(document);
    new CodeFileMapLink(document);
    new ProjectLoadLink(document);
    new SaveProjectLink(document);
}

void ProjectBuilderBase::fixProjectLoadedData() {
    Document* document = getDocument();
    if (document == nullptr) return;
    // Rebuilds the link packages without two names and keeps the order of the rest: {a
    // performance_analysis b} becomes {a b}. The comparison is exact and case-sensitive, so a
    // longer name that merely contains one of the two stays.
    TclObject packages = getListFromModel(document, LinkPackages);
    TclObject kept;
    kept.makeEmptyList();
    for (int i = 0; i < packages.getElementCount(); ++i) {
        const char* package = packages.getElement(i).getString();
        if (std::strcmp(package, "dorvelin_analysis") != 0 &&
            std::strcmp(package, "performance_analysis") != 0)
            kept << packages.getElement(i);
    }
    setListToModel(document, LinkPackages, kept);
    fixProjectFolders(document);
}

void ProjectBuilderBase::postBuild() {
    // Loads and registers a project that was built with a formal file. A document from
    // ProjectBuilder::buildProjectDocument has an empty one and leaves here at once; createProject
    // and LoadProjectCommand::finish register those themselves, once their file is known.
    Document* document = getDocument();
    Document* parent = getParent();
    if (document == nullptr || parent == nullptr || formalProjectFile.isEmpty()) return;
    if (parent->typeName == String("DocumentTypeProjectDialog")) {
        // A project under a project dialog is given the main document's files map, the same object
        // and not a copy, so both work on one map.
        Document* main = Document::getMainDocument();
        if (auto* files = main != nullptr ? main->getModel(FilesMapModel::ID) : nullptr)
            document->addModel(FilesMapModel::ID, files);
    }
    ProjectMapModel* projects = parent->getModel(ProjectMapModel::ID);
    if (projects == nullptr) return;
    // Tested before the file is read, so a second document for a loaded project never replaces the
    // first in the map; it stays unregistered.
    if (projects->doesProjectExist(formalProjectFile)) {
        StringBuffer message(256, true);
        message << "Project " << formalProjectFile << " is already loaded.";
        errorMessage(String(message));
        return;
    }
    // A document marked as a new project skips the read and the repair of loaded data, but is
    // registered below like any other.
    if (!getBooleanFromModel(document, IsNewProject)) {
        if (!loadFromFile(document)) {
            String file = getStringFromModel(document, DocumentFile);
            TclObject command;
            command.makeEmptyList();
            command << "::Utilities::canBeReadable" << file;
            TclObject readable = command.eval();
            StringBuffer message(256, true);
            // A result that is no integer counts as readable: a file that
            // can be read but was not is damaged, and says where.
            if (!readable.isNull() && readable.getInteger(1) == 0) {
                message << "Cannot load file " << file << " - the file cannot be read.";
            } else {
                String reason = lastFileError();
                if (!reason.isEmpty())
                    message << reason;
                else
                    message << "Cannot read project file " << file;
            }
            errorMessage(String(message));
            // The names map is keyed by formal file. Dropping the entry keeps a project that
            // failed to load from remaining listed under its name.
            if (auto* names = findModel<ListVariableModel>(document, ProjectsNamesMap))
                names->setValue(getListFromModel(document, ProjectsNamesMap)
                                    .deleteKeyedValue(TclObject(formalProjectFile.c_str())));
            return;
        }
        fixProjectLoadedData();
    }
    fixEmptyNameFolder(document);
    // Registration comes first because the make files are then recreated for every loaded project,
    // which must include this one. The string cache is filled last, since the project expands its
    // variables through its make file.
    projects->addProjectDocument(getStringFromModel(document, FormalDocumentFile), document);
    Project::recreateAllMakefiles();
    if (Project* project = Project::getProject(document))
        project->fillProjectExpandedStringsCache();
}

// ---- New project documents ----------------------------------------------------

const char* const kNewProjectLinkOptions =
    "-Wl,--whole-archive $(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive";
// Kept as a reference and not as a path, so it is expanded when used. Include folders are
// expressions, where "$NAME" is a reference; the link options above are handed to make as written
// and so use its own "$(NAME)" form.
const char* const kNewProjectIncludePath = "$V2_RUNTIME_INCLUDE";

namespace builder {

// The designs link is added on top of the base links, so only documents built by this class keep
// their design documents in step with the Designs list.
void ProjectBuilder::createLinks() {
    ProjectBuilderBase::createLinks();
    if (Document* document = getDocument()) new DesignsListLink(document);
}

Document* ProjectBuilder::buildProjectDocument(Document* parent) {
    // Returns a built document that is not yet in the project map, or null when the document is
    // being destroyed by the end of the build. Callers take their own reference to it at once and
    // register it after giving it a file.
    Document* document =
        Document::recordDocumentCreation(new Document(DocumentTypeProject, "DocumentTypeProject"));
    // Holds the document while the build runs, so that a reference taken and dropped by a build
    // step does not end its life.
    _jyx_telva_object::ObjRef<Document> keep(document);
    // The empty name and file are deliberate input: postBuild returns early on them, so nothing is
    // read or registered here.
    ProjectBuilder builder(document, String(""), String(""));
    builder.buildDocumentWorkspace();
    builder.doBuild(parent);
    return document->isDestroying() ? nullptr : document;
}

String ProjectBuilder::createProject(const char* name, const char* directory) {
    // Returns the path of the new project file: name "cpu" in "/w" gives "/w/cpu.v2p". An empty
    // result means there is no main document, workspace or project map, or the document could not
    // be built; a file or project that already exists throws before any document is made.
    Document* main = Document::getMainDocument();
    Workspace* workspace = Workspace::getWorkspace(main);
    if (main == nullptr || workspace == nullptr) return String();
    ProjectMapModel* projects = main->getModel(ProjectMapModel::ID);
    StringBuffer path(512, true);
    path.chainPathElement(directory);
    StringBuffer fileName(256, true);
    fileName << (name != nullptr ? name : "") << ".v2p";
    path.chainPathElement(String(fileName));
    String file(path);
    if (Shell::doesFileExist(file)) {
        StringBuffer message(512, true);
        message << "The file already exists " << file;
        Exception::throwException(String(message));
    }
    if (projects == nullptr) return String();
    // A project can be registered while its file is not on disk, so the file test above does not
    // cover this case.
    if (projects->doesProjectExist(file)) {
        StringBuffer message(512, true);
        message << "The project already exists " << file;
        Exception::throwException(String(message));
    }
    Document* document = buildProjectDocument(main);
    if (document == nullptr) return String();
    _jyx_telva_object::ObjRef<Document> keep(document);
    setStringToModel(document, DocumentFile, file);
    // Registered under its formal file, as a loaded project is: two new
    // projects never share the empty key.
    setStringToModel(document, FormalDocumentFile, relativeToPwd(file));
    // Only the names inside the project are made unique; the file keeps the name asked for.
    // "cpu.v2p" can thus hold a project called something else when "cpu" is taken.
    String unique = workspace->getUniqueProjectName(String(name != nullptr ? name : ""));
    setStringToModel(document, ProjectName, unique);
    setStringToModel(document, EnvProjectName, unique);
    setStringToModel(document, PlatformName, unique);
    // Stored unexpanded, so it follows the project file when that moves. For "/w/cpu.v2p" it
    // expands to "/w/cpu/build", which keeps the builds of two projects in one folder apart.
    setStringToModel(document, ProjectWorkingDirectory, "$PRJDIR/$PRJFILE_BASENAME/build");
    // Linked with the run-time library's control, as the sample is: a live
    // run of the project's designs stops after elaboration and runs by time;
    // a design reaches the run-time's TLM tracer, as the sample's do.
    setListToModel(document, IncludePaths, TclObject::listOf({kNewProjectIncludePath}));
    // --whole-archive makes the linker take every member of the run-time library, including those
    // nothing refers to; --no-whole-archive then restores normal selection for the libraries that
    // follow.
    setStringToModel(document, LinkOptions, kNewProjectLinkOptions);
    setStringToModel(document, ProjectComponentsLibraryPath,
                     Project::getDefaultFormalComponetsLibraryPath());
    // Read back from the document so that the project map and the names map use the very same key.
    String formal = getStringFromModel(document, FormalDocumentFile);
    projects->addProjectDocument(formal, document);
    Project::recreateAllMakefiles();
    setProjectsNamesEntry(document, formal, getStringFromModel(document, EnvProjectName));
    return file;
}

// ---- Loading ------------------------------------------------------------------

_jyx_telva_utl::LocalVariable<String> LoadProjectCommand::ProjectFile;
// At the default 0, a request for a project that is already loaded does nothing; any other value
// reads it again into its existing document.
_jyx_telva_utl::LocalVariable<int> LoadProjectCommand::ReloadIfExists(0);
_jyx_telva_utl::LocalVariable<int> LoadProjectCommand::DontCreateProject(0);

// An empty ProjectFile asks the user through the dialog; otherwise the text is tried as a file, as
// a loaded project's name and as a file name lacking ".v2p". Both ways end in finish. Refusals are
// shown as messages in the dialog case and thrown in the other.
void LoadProjectCommand::run(Document* document) {
    ProjectMapModel* projects =
        document != nullptr ? document->getModel(ProjectMapModel::ID) : nullptr;
    if (projects == nullptr) return;
    String file = ProjectFile;
    _jyx_telva_object::ObjRef<Document> target;
    bool existing = false;
    if (file.isEmpty()) {
        // The user chooses the file and the new document reads it.
        Document* created = ProjectBuilder::buildProjectDocument(document);
        if (created == nullptr) return;
        target = created;
        _jyx_telva_document::DocumentManager::runCommand(created, ReadDocumentDialog::ID);
        // The dialog's outcome is read from the document: an empty file means nothing was chosen,
        // and the new document is dropped without a message.
        String chosen = getStringFromModel(created, DocumentFile);
        if (chosen.isEmpty()) return;
        StringBuffer message(512, true);
        // The checks run from the most basic to the most specific and the first that applies is
        // reported, so a missing file is called missing and not damaged.
        String reason = lastFileError();
        if (!Shell::doesFileExist(chosen)) {
            message << "Cannot open file " << chosen << " -- the file does not exist.";
        } else if (!Shell::isFileReadable(chosen)) {
            message << "Cannot open file " << chosen << " -- the file is not readable.";
        } else if (!reason.isEmpty()) {
            // Read but damaged (the dialog's read reports nothing itself).
            message << reason;
        } else if (projects->doesProjectExist(chosen)) {
            message << "Project " << getStringFromModel(created, ProjectName)
                    << " is already loaded.";
        }
        // An empty message means every check passed. Otherwise the document is left unregistered.
        if (!String(message).isEmpty()) {
            errorMessage(String(message));
            return;
        }
        // The formal file must be set before finish, which uses it as the key in the project map.
        setStringToModel(created, FormalDocumentFile, relativeToPwd(chosen));
        finish(created, false);
        return;
    }
    // Looked up by file first and by name second, so a text that fits both means the project
    // registered under that file.
    Document* loaded = projects->checkProjectExist(file);
    if (loaded == nullptr) {
        Project* named = Project::getProjectByName(file);
        if (named != nullptr) loaded = named->getDocument();
    }
    if (loaded != nullptr) {
        if (ReloadIfExists == 0) return;
        target = loaded;
        existing = true;
    }
    String resolved;
    // A loaded project asked for by its name is read again from its own file.
    Project* found = existing ? Project::getProject(static_cast<Document*>(target)) : nullptr;
    // An existing file wins over a project's name. Only when the text is no file and equals the
    // found project's name is it replaced by that project's own path, which is why the file test
    // is repeated below.
    bool isFile = Shell::doesFileExist(file) && !Shell::isDirectory(file);
    if (!isFile && found != nullptr && found->getProjectNameInEnvironment() == file)
        file = found->getProjectFilePath();
    if (Shell::doesFileExist(file) && !Shell::isDirectory(file)) {
        resolved = file;
    } else {
        // Lets the extension be left out: "runs/cpu" finds "runs/cpu.v2p". The text is tried as
        // written first.
        StringBuffer withExtension(512, true);
        withExtension << file << ".v2p";
        String candidate(withExtension);
        if (Shell::doesFileExist(candidate) && !Shell::isDirectory(candidate)) {
            resolved = candidate;
        } else {
            StringBuffer message(512, true);
            message << "Invalid project name or project file: " << file;
            Exception::throwException(String(message));
        }
    }
    // The file is read into a new document first: a damaged file, or one
    // with a value a variable refuses, throws here, and the document dies
    // unregistered, so nothing of it is saved or built. A loaded project is
    // read again only when its file reads whole.
    _jyx_telva_object::ObjRef<Document> fresh(ProjectBuilder::buildProjectDocument(document));
    if (static_cast<Document*>(fresh) == nullptr) return;
    // The resolved file is a path of the file system, not a text for make.
    // The project's own path is the file's absolute one, its folders' links
    // resolved: however it was spelled (relative, with "..", "//" or a link),
    // the project's folder is the one its build and the debugger name.
    const String absolute = canonicalProjectFile(resolved);
    // Both paths are set before the read, because links that react to the variables being filled
    // need them: DesignsListLink, for one, takes the project file from DocumentFile.
    setStringToModel(fresh, FormalDocumentFile, relativeToPwd(resolved));
    setStringToModel(fresh, DocumentFile, absolute);
    readProjectFile(fresh, resolved);
    if (!existing) {
        target = static_cast<Document*>(fresh);
    } else {
        // For a loaded project the first read was only a trial. The file is now read a second time
        // into the existing document, so whoever holds that document keeps it.
        setStringToModel(target, FormalDocumentFile, relativeToPwd(resolved));
        setStringToModel(target, DocumentFile, absolute);
        readProjectFile(target, resolved);
    }
    finish(target, existing);
}

void LoadProjectCommand::finish(Document* target, bool existing) {
    fixEmptyNameFolder(target);
    fixProjectFolders(target);
    // The flag belongs to the main document and is cleared before the make files are written, for
    // new and reloaded projects alike.
    setBooleanToModel(Document::getMainDocument(), IsLoading, false);
    if (!existing) {
        ProjectMapModel* projects = target->getModel(ProjectMapModel::ID);
        String formal = getStringFromModel(target, FormalDocumentFile);
        // The project has to be in the map before the make files are recreated, as that step
        // covers loaded projects only; hence the removal below when it throws.
        if (projects != nullptr) projects->addProjectDocument(formal, target);
        // A project whose make file cannot be written (a name make cannot
        // hold) is not kept.
        try {
            Project::recreateAllMakefiles();
        } catch (Exception*) {
            if (projects != nullptr) projects->removeProjectDocument(formal);
            // Rethrows the same exception object after the registration is undone, so the caller
            // still gets the original reason.
            throw;
        }
    }
    if (Project* project = Project::getProject(target)) {
        if (existing) {
            // A reloaded project is in the map already, so only its own make file is made again.
            // It is invalidated first because its settings may have changed with the read.
            project->invalidateMakefile();
            project->ensureMakefileCreation();
        }
        project->fillProjectExpandedStringsCache();
    }
    // Done last, so a project rejected because of its make file leaves no entry in the names map.
    setProjectsNamesEntry(target, getStringFromModel(target, FormalDocumentFile),
                          getStringFromModel(target, EnvProjectName));
}

// ---- Design tops --------------------------------------------------------------

void DesignsListLink::setDesignTopFactory(DesignTopFactory factory) {
    // Affects only designs added afterwards; those already in the map keep the top document they
    // were given.
    designTopFactory() = std::move(factory);
}

DesignsListLink::DesignsListLink(Document* project)
    : Link<_jyx_telva_document::tcl::VariableListener,
           _jyx_telva_document::tcl::VariableChangedEvent>(project) {
    // Subscribes to the Designs variable alone, so changes to the project's other variables do not
    // start a comparison.
    if (project != nullptr) project->addLinkByID(this, Designs);
}

// Brings the design map in line with the Designs list. With the list {a b} and the map holding b
// and c, a is added, b keeps its document and c is removed.
void DesignsListLink::run(Document* project) {
    DesignMapModel* designs = findModel<DesignMapModel>(project, DesignMapModel::ID);
    if (designs == nullptr) return;
    TclObject list = getListFromModel(project, Designs);
    String projectFile = getStringFromModel(project, DocumentFile);
    for (int i = 0; i < list.getElementCount(); ++i) {
        String design(list.getElement(i).getString());
        if (designs->doesDesignExist(design)) continue;
        // Without a factory the design is still entered in the map, with a null top document.
        Document* top = nullptr;
        if (designTopFactory()) top = designTopFactory()(design, projectFile, project);
        designs->addDesignDocument(design, top);
    }
    // The map hands each of its paths to push, which notes those missing from the list; they are
    // removed only after the walk, so the map does not change while it is being gone through.
    RemoveDesignsIterator remove(designs, list);
    designs->getAllDesignPaths(remove);
    remove.removeNotExistingDesigns();
}

DesignsListLink::RemoveDesignsIterator::RemoveDesignsIterator(DesignMapModel* designs,
                                                              const TclObject& list)
    : designs(designs), list(list) {}

void DesignsListLink::RemoveDesignsIterator::push(String path) {
    // Paths match only when equal byte for byte, so two spellings of one file count as different
    // designs. A null path matches nothing and is noted for removal.
    for (int i = 0; i < list.getElementCount(); ++i)
        if (!path.isNull() && std::strcmp(list.getElement(i).getString(), path) == 0) return;
    removed.push_back(path);
}

void DesignsListLink::RemoveDesignsIterator::removeNotExistingDesigns() {
    for (const String& path : removed) designs->removeDesignDocument(path);
}

}  // namespace builder
}  // namespace project
}  // namespace _jyx_telva_v2
