// The fields of a project document, one row each: the one list from which
// the builder makes the variables, the project file's entries
// (ProjectDataList) are formed, the save link learns what to watch and the
// make file writes its scalar settings.
//
// clang-format off
//   column        meaning
//   key           the variable's name and the project file's key
//   id            the variable's interface (null: a key of the file that no
//                 variable holds; IsUseDefaultLibraryPath, kept so that the
//                 file's entries stay as they were)
//   kind          string, boolean, list or pairlist (a list of name and
//                 value); a list's kind follows its key in ProjectDataList
//   value         the default: a literal text, or where it comes from
//   saved         an entry of the project file, watched by SaveProjectLink
//   makeLine      0, or the place of the field's line among the make file's
//                 scalar lines: 1-9 the exports at its top, 10-19 the
//                 settings after PRJNAME (ProjectMakefile.cc)
//   makeVariable  the make variable of that line
//   writer        how the value is written there
// clang-format on
//
// The rows' order is the project file's order; the builder makes the
// variables in it too.
#ifndef PROJECT_PROJECTFIELDS_H
#define PROJECT_PROJECTFIELDS_H

#include <cstddef>

#include "object/InterfaceID.h"

namespace _jyx_telva_v2 {
namespace project {

enum class FieldKind { String, Boolean, List, PairList };

// Where a default comes from when it is no literal text.
enum class FieldDefault {
    Literal,         // `value`
    BuilderName,     // the builder's project name
    FormalFile,      // the builder's formal project file
    ExpandedFile,    // that file expanded by the parent's workspace
    DefaultFolders,  // the seven default folders (ProjectLinks.h)
};

// How a scalar field is written into the make file (ProjectMakefile.cc).
enum class MakeWriter {
    None,
    Export,   // "export VAR = VALUE" taken literally, nothing when empty
    Flag,     // "VAR = 1" or "VAR = 0"
    Escaped,  // "VAR = VALUE" escaped for make (trusted options)
    OneLine,  // "VAR = VALUE" as it is, on one line
};

struct ProjectField {
    const char* key;
    const _jyx_telva_object::InterfaceID* id;
    FieldKind kind;
    const char* value;
    FieldDefault from;
    bool saved;
    int makeLine;
    const char* makeVariable;
    MakeWriter writer;
};

extern const ProjectField kProjectFields[];
extern const size_t kProjectFieldCount;

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTFIELDS_H
