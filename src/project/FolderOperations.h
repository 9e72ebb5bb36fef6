// The folder operations of a project document: putting files into folders
// by the folders' file-name patterns, creating folders, moving the files of
// an unnamed folder, adding designs, and writing a directory through a path
// variable (the repair of old folder lists is
// project::Interfaces::fixProjectFolders). The lookups they use (existInFolder,
// doesFileMatchFolder, isRecognizedSchematicsHfile) and get_model_files are
// in ProjectInterfaces.h.
//
// The project document's variables they read and write (project::Interfaces):
//
//   Folders        pairlist folder name -> its patterns (one Tcl list of glob
//                  patterns; the single pattern "*" is a catch-all folder)
//   Files          pairlist folder name -> its files, each an expression:
//                  absolute, relative, or beginning with a path variable
//                  ($PRJDIR/a.cpp); make variables are expanded whenever
//                  files are compared, and a "$" of a file's own name is
//                  written "$$" ($PRJDIR/src/$$(X).cpp is the file "$(X).cpp")
//   Designs        the design files; the folder name "Designs" stands for it
//   PathVariables  pairlist name -> directory
//   ErrorMessage   what addFilesToFolder and addFilesByExtention refused
//
// Every operation reads the variables when called and writes them back when
// done; each write notifies the variable's links (the files map) before the
// operation goes on. A missing document, project or variable makes an
// operation do nothing. Main thread only; the script library is re-entered
// through the expansion of texts (make) and the schematics-header procedure.
//
// Names are data. The files given to the operations are names of the file
// system, taken literally: never expanded, tested and stored as they are
// named (a "$" of the name doubled in the entry, so that the entry reads
// back as exactly that file). Only a given text that begins with a path
// variable ("$PRJDIR/src/a.cpp", "$(LIB)/b.h", "${X}") is an expression,
// as a user writes one; the entries of the folders are expressions too and
// keep their form when they are moved (fixEmptyNameFolder, and the designs
// guessed among the sources). A name that a make file cannot hold (a line
// end) is refused with "The name NAME cannot be used in a make file: a line
// end" in ErrorMessage; the characters the build rules cannot use in the
// names of sources and headers are refused by the build.
#ifndef PROJECT_FOLDEROPERATIONS_H
#define PROJECT_FOLDEROPERATIONS_H

#include "project/ProjectInterfaces.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace project {
namespace folders {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// What the folder operations need of the project model: the expansion of
// texts through the project's make file, its file's directory, and full
// paths. The project model answers these; tests give their own.
class ProjectAccess {
  public:
    virtual ~ProjectAccess() {}
    // Each text of the list with its make variables expanded, in order.
    virtual TclObject expandStrings(const TclObject& texts) = 0;
    // The normalized directory of the project file.
    virtual String getProjectFileDirectory() = 0;
    // A path variable's value expanded and made full (through the workspace
    // when there is one).
    virtual String guessExpandedFullPath(const String& path) = 0;
};

// How the operations read the files they are given.
enum class Given {
    names,    // names of the file system; an expression only when it begins
              // with a path variable
    entries,  // entries of a folder, each an expression
};

// The texts of the message addFilesToFolder leaves in ErrorMessage.
extern const char* const fileDoesNotExistMessage;  // "File does not exist: "
extern const char* const duplicateHeaderMessage;   // "Project cannot contain ..."

// Adds `files` to `folder` of Files (to Designs when the folder is
// "Designs", through addDesigns), after the element equal to `insertAfter`
// when there is one (the files keep their order), else at the end. With
// `checkExistence`, files that do not exist are refused; files already in
// the folder are skipped silently; a header whose simple name the project
// already lists is refused, and so is a name a make file cannot hold. A
// stored file is written through the path variable `pathVariable` (its
// directory expressed through it, or through `fallbackPathVariable` when
// the first does not apply, then its name), or as given when
// `pathVariable` is empty (a name with its "$" doubled). ErrorMessage is set
// to the refusals ("" when none; Designs leaves it alone unless a name was
// refused).
void addFilesToFolder(Document* document, ProjectAccess* project, const String& folder,
                      const TclObject& files, bool checkExistence, const String& insertAfter,
                      const String& pathVariable, const String& fallbackPathVariable,
                      Given given = Given::names);

// Adds design files to Designs: like addFilesToFolder, but missing and
// listed designs are skipped silently, there is no header test, no fallback
// variable and no message but the refusal of a name.
void addDesigns(Document* document, ProjectAccess* project, const TclObject& designs,
                bool checkExistence, const String& insertAfter, const String& pathVariable,
                Given given = Given::names);

// Sorts the files into the folders whose patterns match them first (a
// recognised schematics header into "Schematics"), the others into the last
// catch-all folder (a folder "Others" with the pattern "*" is added once
// when there is none), and adds each folder's files. ErrorMessage holds the
// refusals of every folder.
void addFilesByExtention(Document* document, ProjectAccess* project, const TclObject& files,
                         bool checkExistence, const String& pathVariable,
                         const String& fallbackPathVariable);

// Creates a folder with `patterns` after the folder `afterFolder` (at the
// end when it is null or not found), its name made unique (Src, Src1,
// Src2, ...), and adds `files` to it, checking that they exist.
void addFolder(Document* document, ProjectAccess* project, const String& name,
               const String& patterns, const TclObject& files, const String& afterFolder);

// Moves the files listed under an empty folder name into "Sources" (created
// with the source patterns when missing) and drops the empty name. Files
// are moved whether they exist now or not, so none is lost.
void fixEmptyNameFolder(Document* document, ProjectAccess* project);

// False only for a header file (extension beginning ".h" or ".H") whose
// simple name the project already lists (its files map); true without one.
bool isHFileUniqueInProject(Document* document, const String& file);

// `directory` written through the path variable `variable` as "$" + name +
// the rest ("$PRJDIR/src"), or, for a directory beside the variable's,
// climbing out of it ("$PRJDIR/../lib/x"; never for "TELVA_ROOT"); the
// directory unchanged when neither applies. The variable's value comes from
// PathVariables, else for "TELVA_ROOT" the environment and for "PRJDIR" the
// project file's directory. The value matches only at a component boundary:
// with PRJDIR /p/prj, /p/prj2/x is "$PRJDIR/../prj2/x", not "$PRJDIR/2/x".
// The directory is one of the file system, taken literally (a relative one
// from PWD); only the value is expanded. The rest is the directory's own
// text, as it is shown (a folder entry doubles its "$").
String expressDirectoryThroughPathVariable(Document* document, ProjectAccess* project,
                                           const String& directory, const String& variable);

}  // namespace folders
}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_FOLDEROPERATIONS_H
