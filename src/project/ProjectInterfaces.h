// The interface identifiers of a project document's variables (each names
// the Tcl variable of the same name) that the workspace and its maps read:
//
//   EnvProjectName     string  the project's name in make files and in the
//                              environment
//   OldEnvProjectName  string  its previous name (kept by the name link)
//   Files              list    pairlist: folder name -> list of files
//   Designs            list    the design (sc_main) files
//   Folders            list    pairlist: folder name -> its file-name patterns
//
// The project document's builder creates them (with the rest of the
// project's variables). Main thread only.
#ifndef PROJECT_PROJECTINTERFACES_H
#define PROJECT_PROJECTINTERFACES_H

#include "document/ui/ApplicationInterfaces.h"

namespace _jyx_telva_v2 {
namespace project {

class Interfaces : public _jyx_telva_v2::Interfaces {
  public:
    static ModelID<StringVariableModel> EnvProjectName;
    static ModelID<StringVariableModel> OldEnvProjectName;
    static ModelID<ListVariableModel> Files;
    static ModelID<ListVariableModel> Designs;
    static ModelID<ListVariableModel> Folders;

    // ---- File and folder lookups (FolderOperations.cc) ------------------
    // Whether some element of `list` names the same file as `file`
    // (ShellUtilities::areFilesSame: device and inode, links followed).
    static bool existInFolder(const _jyx_telva_tcl::utl::TclObject& list,
                              const _jyx_telva_utl::String& file);
    // How a folder's patterns take a file: 2 when a pattern is exactly "*"
    // (a catch-all folder), 1 when a pattern matches the file (Tcl's string
    // match), else 0. The patterns are tried in order; the first 1 or 2
    // answers. `folder` is not used.
    static int doesFileMatchFolder(const _jyx_telva_tcl::utl::TclObject& file,
                                   const _jyx_telva_tcl::utl::TclObject& folder,
                                   const _jyx_telva_tcl::utl::TclObject& patterns);
    // The boolean the script library's
    // ::v2::project::recognize_schematics_h_file gives for `file`; false
    // when it fails or answers no boolean.
    static bool isRecognizedSchematicsHfile(const _jyx_telva_utl::String& file);

    // ---- Projects by path and name (FolderOperations.cc) -----------------
    // The EnvProjectName of the workspace's project document for the
    // project file `path` (the same file under another spelling counts);
    // null when there is no workspace or no such project.
    static _jyx_telva_utl::String getProjectNameByPath(const char* path);
    // The names of the main document's ProjectsNamesMap (its values), as the
    // text of a Tcl list; null when there is no workspace.
    static _jyx_telva_utl::String getAllProjectsNames();
};

// The files the model builder generates for the model file `modelFile`:
// its simple name without extension followed by "_model.h",
// "_model.cpp", "_power_model.h", "_power_model.cpp", "_t.h", "_t.cpp",
// "_pv.h", "_pv.cpp", "_user_pvt.cpp" and "_pvt.h", in this order.
_jyx_telva_tcl::utl::TclObject get_model_files(const _jyx_telva_utl::String& modelFile);

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTINTERFACES_H
