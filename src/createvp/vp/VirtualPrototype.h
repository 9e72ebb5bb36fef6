// The virtual-prototype description document: one description (a Tcl script
// of the description language, createvp/CreateVP.h) held as the variables of
// a document for viewing and editing, loaded by running the file with
// generation switched off, and stored by writing the script anew.
//
// Variables (each identifier of vp::Interfaces names its variable):
//
//   VirtualPrototypeUseExternalExecutable  boolean  package an existing executable
//                                                   (true when the project or top given
//                                                   at creation is empty)
//   VirtualPrototypeForWindows             boolean  a Windows package
//   VirtualPrototypeExternalExecutableFile string   the existing executable
//   VirtualPrototypeProjectName            string   the project (given at creation)
//   VirtualPrototypeScMain                 string   its top (given at creation)
//   VirtualPrototypeCommandLineArgs        string   the simulation's arguments
//   VirtualPrototypeWorkingDirectory       string   working directory in the package
//   VirtualPrototypeParametersFilePath     string   parameters file
//   VirtualPrototypeEnvironmentList        list     {key value action}
//   VirtualPrototypeCopyFilesList          list     {source target variable}
//   VirtualPrototypeCopyDirectoriesList    list     {source target variable}
//   VirtualPrototypeMkdirList              list     {target variable}
//   VirtualPrototypeResultExecutable       string   the package to produce
//   VirtualPrototypeFile                   string   the description file (given)
//   VirtualPrototypeDefaultBehavior        string   the package's default behaviour
// and the constant DataList: the first thirteen names, in this order.
//
// THE STORED DESCRIPTION. The description file this document writes is a
// Tcl script, one command a line, each line a Tcl list (so Tcl's quoting
// applies: "{}" for an empty word, braces or backslashes for special
// characters) followed by "\n". Every value read from a variable is first
// trimmed of surrounding white space. In this order:
//
//   for_windows 0|1                                   always
//   default_behavior WORD                             when set
//   cmdline TEXT                                      when set (one word)
//   params FILE                                       when set
//   env ACTION KEY ?VALUE?                            per element (no VALUE for unset;
//                                                     an unknown action is "set";
//                                                     empty key and value: left out)
//   xcopy SOURCE TARGET ?-env VARIABLE?               per directory element
//   mkdir TARGET ?-env VARIABLE?                      per mkdir element
//   copy SOURCE TARGET ?-env VARIABLE?                per file element
//   executable FILE / project NAME / top NAME         each when set
//   use_executable | use_top                          which is packaged
//   cd DIRECTORY                                      when set
//   generate RESULT                                   when set
//
// A description for project P, top T, the setting A=1 and the result R:
//
//   for_windows 0
//   env set A 1
//   project P
//   top T
//   use_top
//   generate R
//
// Writing refuses (throws, before anything is written) what the description
// could not say or its loader would refuse: "Environment key not
// specified.", "Either target path, or environment variable must be
// specified.", "Source path must be specified.", "Executable path must be
// specified.", "Project must be specified.", "Top must be specified.", the
// loader's usage text for an unknown default behaviour, an empty directory
// or mkdir source or target, or one that is exactly "-env" (which the loader
// would read as the option); with the check on also "Parameters file path P
// is invalid.", "Source path S is invalid.", "Executable path E is
// invalid." and "Virtual Prototype file not specified.".
//
// Loading (at the end of the build, when a file was given): the file runs in
// the script reader with generation off (CreateVP::runDescription), once per
// state of the file (its device, inode, modification and change times, size
// and a hash of its text): the outcome, the collected state or the failure, is kept for the
// path and used again until the file changes, so that listing a project's
// descriptions, which loads each several times as a window opens, costs one
// run of each (a looping description takes its whole 10 s bound). A
// description that sources other files is not run again when only those
// change. Each run writes "Description run: PATH" on the debug channel
// `document`. When it
// cannot run, the error is printed on standard error (once per state of the
// file: the same error of an unchanged file, loaded again by every listing
// of a tree, is not repeated), the file is read as a plain document file
// (which evaluates nothing; not a file the reader refused, such as a FIFO or
// one larger than 1 MiB) and the project and top names given at creation
// are put back.
//
// Loading aside (setLoadingAside, on in the window's program): a file whose
// state has no outcome yet is started aside (CreateVP::startDescription)
// and the build returns at once, the document holding only what it was
// created with (isLoading answers true for the file); a later load of the
// same state while it runs starts nothing and waits for nothing. When the
// run ends its outcome is kept as above (a failure printed then) and the
// listeners (addLoadedListener) are told, on the main thread from the
// event loop. A file that cannot be read as a script is refused at once
// as before. Loading aside off (the tools), a load of a state being read
// aside runs the event loop until it ends, then uses its outcome.
//
// Storing writes the whole file
// beside it and renames it over the old one: a failed store leaves the old
// file as it was, registers nothing and says "Cannot write script." and why.
//
// Lifetime: a document of the object model, built once; the main document
// is its parent. Main thread only; loading switches the current interpreter
// for its own duration and re-enters Tcl.
#ifndef CREATEVP_VP_VIRTUALPROTOTYPE_H
#define CREATEVP_VP_VIRTUALPROTOTYPE_H

#include <functional>

#include "createvp/CreateVP.h"
#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/ui/ApplicationInterfaces.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace vp {

// The identifiers of the description document.
class Interfaces : public _jyx_telva_v2::Interfaces {
  public:
    static InterfaceID DocumentTypeVirtualPrototype;
    static ModelID<BooleanVariableModel> VirtualPrototypeUseExternalExecutable;
    static ModelID<BooleanVariableModel> VirtualPrototypeForWindows;
    static ModelID<StringVariableModel> VirtualPrototypeExternalExecutableFile;
    static ModelID<StringVariableModel> VirtualPrototypeProjectName;
    static ModelID<StringVariableModel> VirtualPrototypeScMain;
    static ModelID<StringVariableModel> VirtualPrototypeCommandLineArgs;
    static ModelID<StringVariableModel> VirtualPrototypeWorkingDirectory;
    static ModelID<StringVariableModel> VirtualPrototypeParametersFilePath;
    static ModelID<ListVariableModel> VirtualPrototypeEnvironmentList;
    static ModelID<ListVariableModel> VirtualPrototypeCopyFilesList;
    static ModelID<ListVariableModel> VirtualPrototypeCopyDirectoriesList;
    static ModelID<ListVariableModel> VirtualPrototypeMkdirList;
    static ModelID<StringVariableModel> VirtualPrototypeResultExecutable;
    static ModelID<StringVariableModel> VirtualPrototypeFile;
    static ModelID<StringVariableModel> VirtualPrototypeDefaultBehavior;
};

class VirtualPrototype : public _jyx_telva_document::Document,
                         public _jyx_telva_document::tcl::DocumentBuilder,
                         public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // A built document of `file` (loaded when not empty) with the main
    // document as its parent; `projectName` and `topName` seed the
    // variables. The caller holds it.
    static VirtualPrototype* create(const String& file, const String& projectName,
                                    const String& topName);
    // The top name of a description file: a document made, read and dropped
    // (destroyed at the next finalization pass).
    static String read_VirtualPrototypeScMain(const String& file);
    // How many times loading ran a description file in this process: once
    // per state of a file (see Loading above), however often it is loaded.
    static long getDescriptionRuns();

    // Whether loading runs descriptions aside (see Loading aside above);
    // off by default.
    static void setLoadingAside(bool aside);
    // Whether the description `file` (its proper path) is being read aside
    // for its current state: its rows say so and wait for the listeners.
    static bool isLoading(const String& file);
    // Adds `listener`, called on the main thread with the file's proper path
    // each time a description read aside has its outcome kept. For the
    // whole process.
    static void addLoadedListener(std::function<void(const String& file)> listener);

    // The executable the description packages; null when not found.
    String getExecutable();
    // The collected state of a run description into the variables.
    void load(const createvp::CreateVP& state);
    // The description script (file comment) into `out`; throws on the first
    // problem, `check` adding the checks of files on disk and of a result.
    void generateScriptToStream_ex(_jyx_telva_utl::OutputStream& out, bool check);
    // The script into the file `path` (its directory made, mode 0755),
    // written whole.
    void generateScript_ex(const String& path, bool check);
    // Stores into VirtualPrototypeFile (nothing when empty) and registers the
    // file with the project, or in the main document's external list.
    void store(bool check);
    void store(const String& path, bool check);
    // Throws exactly when the description is inconsistent; writes nothing.
    void validate_ex();

  protected:
    void createOwnVariables() override;
    void createConstants() override;
    // Loads the file (file comment).
    void postBuild() override;

  private:
    VirtualPrototype(const String& file, const String& projectName, const String& topName);

    String getTrimmed(const _jyx_telva_object::InterfaceID& id);

    String file;
    String projectName;
    String topName;
};

}  // namespace vp
}  // namespace _jyx_telva_v2

#endif  // CREATEVP_VP_VIRTUALPROTOTYPE_H
