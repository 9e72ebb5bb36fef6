// Small things done through Tcl: scoped changes of a global Tcl variable
// and of the interpreter result, file existence, glob matching, regsub and
// word renaming, relative paths, and whether a path from outside can cross
// into Tcl.
//
// The helpers report failure by their result (false, the null String) and
// never throw. Each evaluates Tcl commands in the current interpreter, which
// may re-enter the program.
#ifndef TCL_UTILITIES_H
#define TCL_UTILITIES_H

#include <string>

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace utl {

// Sets a global Tcl variable for the life of the guard and then puts the
// previous value back (unsets the variable when it did not exist).
class TclLocal {
  public:
    // Saves the variable's value and sets `value`, in the current
    // interpreter. `interp` is the interpreter to restore in (null: the one
    // current when the guard ends).
    TclLocal(const _jyx_telva_utl::String& name, const TclObject& value,
             Tcl_Interp* interp = nullptr);
    ~TclLocal();
    TclLocal(const TclLocal&) = delete;
    TclLocal& operator=(const TclLocal&) = delete;

  private:
    _jyx_telva_utl::String name;
    TclObject saved;  // null when the variable did not exist
    Tcl_Interp* interp;
};

// Saves the current interpreter's result and sets it back at the end (the
// empty result when there was none).
class SaveTclResult {
  public:
    SaveTclResult() : saved(TclObject::getLastResult()) {}
    ~SaveTclResult() { TclObject::setLastResult(saved); }
    SaveTclResult(const SaveTclResult&) = delete;
    SaveTclResult& operator=(const SaveTclResult&) = delete;

  private:
    TclObject saved;
};

class Utilities {
  public:
    // `file exists path`; false when the evaluation fails.
    static bool exists(const _jyx_telva_utl::String& path);
    // `string match` (with -nocase when caseMode is 1); false on failure.
    static bool string_match(const _jyx_telva_utl::String& pattern,
                             const _jyx_telva_utl::String& text, int caseMode);
    // `regsub` with the option words, expression, text and replacement (no
    // variable: the substituted text); the null String on failure.
    static _jyx_telva_utl::String regsub(const TclObject& options,
                                         const _jyx_telva_utl::String& expression,
                                         const _jyx_telva_utl::String& text,
                                         const _jyx_telva_utl::String& replacement);
    // Every match of `oldWord`, read as an expanded regular expression,
    // replaced by `newWord`. Null text: null; empty text, null or empty old
    // word, or equal words: the text unchanged.
    static _jyx_telva_utl::String renameWord(const _jyx_telva_utl::String& text,
                                             const _jyx_telva_utl::String& oldWord,
                                             const _jyx_telva_utl::String& newWord);
    // `file` relative to the directory of `baseFile`, by the Tcl procedure
    // ::Utilities::get_relative_path (defined when the interpreter lacks
    // it); the null String on failure. A file under /TELVA_AS_IS/ is given
    // back without that prefix; files with nothing but the root in common
    // with the base come back normalized and absolute.
    static _jyx_telva_utl::String get_relative_path(const _jyx_telva_utl::String& baseFile,
                                                    const _jyx_telva_utl::String& file);
    // Relative to `directory` itself.
    static _jyx_telva_utl::String get_relative_path_related_to_directory(
        const _jyx_telva_utl::String& directory, const _jyx_telva_utl::String& file);
    // Relative to the current working directory.
    static _jyx_telva_utl::String get_relative_path_related_to_pwd(
        const _jyx_telva_utl::String& file);
};

// Paths that come from outside (the environment, a command line) and reach
// Tcl: the tool's Tcl, the debugger's Tcl and its Python take a path as
// UTF-8 text, and Tcl gives it to the file system in its system encoding.
// A path whose bytes are no UTF-8 text, or that the system encoding does
// not write back byte for byte ("é" under iso8859-1, the C locale's), would
// name another file there: a folder made beside the one given, a file
// written where nobody reads it. Such a path is refused where it enters.
//
// The refusal of `path`, which `what` names ("TMPDIR", "the program"), when
// it cannot be handed to Tcl, "" when it can: "WHAT PATH cannot be used:
// WHY", the path as printablePath shows it and WHY "its bytes are not UTF-8
// text" or "Tcl's system encoding, NAME, does not hold it (a UTF-8 locale
// does)". Needs an interpreter (the encodings are Tcl's).
std::string pathRefusal(const std::string& what, const std::string& path);

// The path as one line of UTF-8 text for a message: a byte that is no part
// of UTF-8 text, and a control character, as \xHH.
std::string printablePath(const std::string& path);

}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_UTILITIES_H
