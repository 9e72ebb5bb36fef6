// The project model: the program's view of one project document. It keeps
// almost nothing of its own -- every name, path, list and flag is a variable
// of its document (ProjectFields.h lists them) -- and answers from those
// variables; it classifies the project's files, expands its make variables
// through the project make file (MakeBasedObject), forms the command line of
// a build and loads or unloads the project's types database.
//
// One Project per project document, registered under Project::ID by the
// project builder; it holds its document weakly. Every operation that needs
// the document, a variable, the workspace or a map gives its empty result
// (null, false, an empty list) when that is missing.
//
// Predefined path variables, supplied by the program and never stored in
// PathVariables (added only for display, addPredefinedPathVariables):
//   TELVA_ROOT        the environment's TELVA_ROOT
//   PRJDIR            the directory of the project file
//   PRJFILE_BASENAME  the project file's name without directory and extension
//
// The project make file, NAME.gmake (NAME the project's make name) in the
// workspace's working directory, carries the project's settings as make
// variables between the installation's make/preMakefile and
// make/postMakefile (ProjectMakefile.cc, createMakefile, writes it line by line; its
// scalar settings are the make columns of ProjectFields.h).
// A value written into it never holds a line end (each becomes a blank); a
// path-variable name that is no make name is left out (debug stream). The
// paths of the file system it names (the project's file and folder, PWD,
// the make file itself, the installation) are written literally
// (MakeBasedObject::makeLiteral): make reads them back exactly, and a name
// it cannot hold throws "The name NAME cannot be used in a make file:
// CHARACTER" (a line end; a backslash in the project file's path, whose
// folder would be read with it as a separator). getWorkingDirectory of a
// project without a working directory is PWD itself, not an expansion.
// What the project file says is data, written as one of two kinds:
//   expressions   (MakeBasedObject::expressionText: variable references
//                 expand, any other "$" is a dollar) the working and
//                 components directories, include folders, files and
//                 designs, path-variable values and the preprocessor
//                 definitions; each list element is quoted and handed by the
//                 rules to the shell as one word after its expansion, so a
//                 definition reaches the compiler as "-DNAME=VALUE"
//   literal words the link packages ("$" doubled, each word quoted for
//                 the shell by the rules)
// The option records -- GeneralCompilationOptions, MakeOptions,
// LinkObjects and LinkOptions -- are trusted text: options by nature, read
// by make and the shell as they are written (function calls and all).
// A path variable may not take a name that make, the shell, the programs
// they start or the installation's make files read themselves (SHELL,
// PATH, LD_*, V2_*, ...: kReservedNames in ProjectMakefile.cc); such a name throws "The
// name NAME cannot be used for a path variable: make or a program it
// starts reads it".
//
// Types database (getTypesDBPath, made by the build): loadTypesData attaches
// the document's TypesDataHolder to it. A load counts only when the database
// was read: the path and its timestamp are recorded after a successful
// load, so a load of the same unchanged file is answered at once, and a
// failed or damaged one is tried again next time. Loads and unloads are
// reported to the workspace's ProjectDataManager; an unload also tells the
// TypesDataHolder's listeners (as an attach does). The next load of the
// unchanged file reads it again without telling them.
//
// Main thread only.
#ifndef PROJECT_PROJECT_H
#define PROJECT_PROJECT_H

#include <string>
#include <unordered_map>

#include "object/InterfaceID.h"
#include "project/Compilation.h"
#include "project/MakeBasedObject.h"
#include "project/ProjectInterfaces.h"

namespace _jyx_telva_v2 {

class Workspace;

namespace types {
class TypesData;
class TypesDataHolder;
}  // namespace types

namespace project {

class Project : public MakeBasedObject, public Interfaces {
  public:
    typedef MakeBasedObject::String String;
    typedef MakeBasedObject::TclObject TclObject;
    typedef MakeBasedObject::Document Document;

    static _jyx_telva_object::ModelID<Project> ID;

    explicit Project(Document* document);
    ~Project() override;

    // ---- Lookup ---------------------------------------------------------------

    static Project* getProject(Document* document);
    // The main document's workspace.
    static Workspace* getWorkspace();
    // The loaded project whose EnvProjectName is `name` (the last visited
    // when several are).
    static Project* getProjectByName(const String& name);
    // The project of Workspace::getProjectDocumentByProjectPath; null for an
    // empty path.
    static Project* getProjectByPath(const String& path);
    static Project* getProject(const String& path);
    static Project* getProjectByNameOrPath(const String& nameOrPath);
    static String getProjectNameInEnvironment(Project* project);
    static String getProjectNameInEnvironment(Document* document);
    // invalidateMakefile and ensureMakefileCreation on every loaded project.
    static void recreateAllMakefiles();

    // ---- Names ----------------------------------------------------------------

    String getProjectNameInEnvironment() const;
    String getProjectNameForMake() const;
    // FormalDocumentFile: the project towards the types-data policy.
    String getProjectKey() const;
    String getPlatformProvider() const;
    String getPlatformName() const;
    String getPlatformVersion() const;
    String getLastDirectivesFile() const;
    void setLastDirectivesFile(const char* file);
    // "dynamic" when ProjectLibraryType is exactly "shared", else "static";
    // "" without a document.
    String getLinkDependencyType() const;
    // {{ProjectName EnvProjectName}}.
    TclObject getCompilationEnvironment() const;
    bool isVisible() const { return true; }

    // ---- Paths ----------------------------------------------------------------

    String getProjectFilePath() const;
    String getProjectFileDirectory() const;
    String getFormalWorkingDirectory() const;
    String getWorkingDirectory() const;
    static String getDefaultFormalComponetsLibraryPath();
    String getComponentsFormalLibraryPath() const;
    String getComponentsLibraryPath() const;
    String getTypesDBPath() const;
    String getArchivePath() const;
    String getAllLibraries() const;
    String guessExpandedFullPath(const String& path) const;
    // The file a path of the project's lists names ("$PRJDIR/runs/r1"):
    // guessExpandedFullPath, else the path's expansion (a file that does
    // not exist yet), else the path itself, normalised (Shell::
    // normalizePath); null for a null path.
    String getListedFile(const String& listed) const;
    String getMakefileName() const override;
    // Throws "The projects "A" and "B" would share the make file NAME: rename
    // one of them" (A before B in byte order) when another project of the workspace has the same
    // make file (their names differ only in characters the make name replaces).
    void checkMakefileOwner() const override;
    String getMakefileDirectory() const override;

    // ---- Flags ----------------------------------------------------------------

    bool isLoading() const;
    void setIsLoadingFlag(bool loading);
    bool hasTlmSupport() const;
    bool isCompiledWithTlmSupport() const;
    bool isCompiling() const;

    // ---- Lists ----------------------------------------------------------------

    TclObject getPublicModules() const;
    TclObject getVirtualPrototypeFiles() const;
    TclObject getSimulationDirectories() const;
    // Each adds the path to its list unless an element names the same file
    // (equal, or equal once both are expanded: "$PRJDIR/runs/r1" and the
    // project's folder followed by "/runs/r1"); the variable is written only
    // when the path is added. A simulation directory inside the project's
    // folder is listed as "$PRJDIR/..." (getPathInProjectForm), so that the
    // list moves with a copied workspace.
    void addSimulation(const String& directory);
    void addVirtualPrototype(const String& file);
    // `path` as a project lists a file of its own folder: an absolute path
    // below the project file's directory becomes "$PRJDIR/" and the rest
    // (normalised); any other path, or one whose rest holds a "$" the
    // expansion would read, stays as it is.
    String getPathInProjectForm(const String& path) const;
    void removeSimulations(const TclObject& directories);
    void removeVirtualPrototypes(const TclObject& files);
    void removeDesign(const String& design);
    // Whether an element of the list `id` names the file `path` (above).
    bool isListedAlready(const _jyx_telva_object::InterfaceID& id, const String& path) const;
    void removeFileFromFolder(const String& folder, const String& file);
    void removeFolder(const String& folder);
    void removeMatchingFiles(const TclObject& files);
    void updateSourcesAndDesignsList();
    Document* getDesignDocumentByDesignName(const String& name) const;
    Document* guessDesignDocumentByDesignName(const String& name) const;
    bool isOtherBinariesFile(const String& file) const;
    bool isLinkedBinariesFile(const String& file) const;

    // ---- Path variables -------------------------------------------------------

    static int getNumberOfPredefinedPathVariables() { return 3; }
    static String getTelvaRootVariableName();
    TclObject addPredefinedPathVariables(const TclObject& pairs) const;
    static TclObject removePredefinedPathVariables(const TclObject& pairs);
    int getMaxLengthOfPredefinedPathVariableValue() const;

    // ---- Make -----------------------------------------------------------------

    void invalidateMakefile() override;
    void createMakefile(_jyx_telva_utl::OutputStream& out) const override;
    String expandStringWithLinkData(const String& text);
    void fillProjectExpandedStringsCache();
    // "gmake -f \"MAKEFILE\" NEED_CHDIR=1 TARGET_AFTER_CHDIR=\"TARGET\"
    // run_with_chdir[ OPTIONS]". A make file path holding a character a
    // shell reads specially (quote, "$", backquote, backslash, line end) is
    // written single-quoted instead, so it stays one word and runs nothing.
    // The target (null or empty: make's default goal) must be a build
    // target (isBuildTarget); another throws "Invalid build target
    // \"TARGET\": a target is one word of letters, digits and _-.+/, not
    // beginning with -". OPTIONS are written as given.
    String getBuildCommandLine(const char* target, const char* options) const;
    // Whether `target` is one word of letters, digits and "_-.+/" that does
    // not begin with "-" (the targets a build may be asked for; anything
    // else could be read as make or shell text, or as an option of make, on
    // its way).
    static bool isBuildTarget(const char* target);
    // Whether the object file holds a program entry point: from the types
    // database when it knows the object, else by the installation's
    // make/is_executable.pl on WORKING_DIRECTORY/objectFile.
    bool hasObjectScMainFunction(types::TypesData* types, const char* objectFile) const;

    // ---- Types data -----------------------------------------------------------

    types::TypesDataHolder* getTypesDataHolder() const;
    bool loadTypesData(bool force = false);
    types::TypesData* getTypesData(bool force = false);
    void unloadTypesData();
    void registerTypesDataLoadOrUnload();
    void suggestUnloadTypesData();
    bool isTypesDataLoaded() const { return typesDataLoaded; }
    bool getPreloadFlag() const { return preloaded; }
    void setPreloadFlag(bool value) { preloaded = value; }

    // ---- Compilation ----------------------------------------------------------

    compilation::Compilation* getCompilation() const;
    void setCompilation(compilation::Compilation* c);
    compilation::CompilationStatus getCompilationStatus() const;
    void updateIsCompilingFlag();
    void updateCompiledWithTlmSupportFlag();
    void updateDataAfterCompilation();

  private:
    String getString(const _jyx_telva_object::InterfaceID& id) const;
    TclObject getList(const _jyx_telva_object::InterfaceID& id) const;
    // The Files list of the folder (an empty list when none).
    TclObject getFolderFiles(const char* folder) const;
    // The absolute form of the expansion of the program's make text `text`.
    String expandAbsolute(const char* text) const;
    // The object file of a source (::Utilities::objectFileFromCFile).
    static String objectFileOf(const String& source);

    std::unordered_map<std::string, std::string> linkDataCache;
    String lastTypesDBPath;
    long long lastTypesDBTimestamp;
    bool typesDataLoaded;
    bool preloaded;
};

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECT_H
