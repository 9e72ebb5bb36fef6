// File-system queries, file and directory operations, path texts and
// user-environment lookups for the projects, the workspace, the library
// manager, the simulation and the packaging code.
//
// Most operations evaluate a Tcl `file` command (or a procedure of the script
// library) in the current interpreter, so they follow Tcl's rules for file
// names; a few use the system library or the environment directly. Every
// operation takes character strings (null allowed) and returns a bool, a
// number or a String; none throws. A failed Tcl evaluation gives the
// documented default (false, the empty text, 4294967295).
//
// Path texts are "/"-separated. "Chaining" joins elements by the rule of
// StringBuffer::chainPathElement: a null or empty element is skipped; an
// element not beginning with "/" is preceded by "/" unless the text so far is
// empty or already ends with "/".
//
// Main thread only: the operations evaluate Tcl, which may re-enter the
// program.
#ifndef SHELL_SHELL_H
#define SHELL_SHELL_H

#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_shell {

class Shell {
  public:
    // The real command line of the program: bound by the main-function
    // wrappers of the start-up for the life of the interpreter; null, null
    // and 0 before.
    static _jyx_telva_utl::LocalVariable<const char*> argv0;
    static _jyx_telva_utl::LocalVariable<char**> argv;
    static _jyx_telva_utl::LocalVariable<int> argc;

    // A filter for copies: `accept` answers whether the entry at the source
    // path is copied.
    class CopyFilter {
      public:
        virtual ~CopyFilter() {}
        virtual bool accept(const _jyx_telva_utl::String& source) = 0;
    };

    // ---- Queries (`file <subcommand> path`; false for a null or empty path
    // and when the evaluation fails) ---------------------------------------
    static bool doesFileExist(const char* path);
    static bool isDirectory(const char* path);
    static bool isFileReadable(const char* path);
    static bool isFileWritable(const char* path);
    static bool isFileExecutable(const char* path);
    static bool isFileOwned(const char* path);

    // ---- File operations ----------------------------------------------------

    // `file mkdir` (missing parents too); whether it succeeded.
    static bool createDirectory(const char* path);
    // `file delete -force -- path`: a directory with all it holds, or a
    // file. The outcome is not reported.
    static void rmdir(const char* path);
    // unlink(2); the outcome is not reported.
    static void rm(const char* path);
    // `file mtime` in seconds since 1970; 4294967295 when it fails.
    static unsigned long getModificationTime(const char* path);
    // `clock format seconds` (Tcl's default format); empty on failure.
    static _jyx_telva_utl::String getClockFormat(unsigned long seconds);
    // `file rootname` / `file extension`; null for a null or empty path,
    // empty when the evaluation fails.
    static _jyx_telva_utl::String file_rootname(const char* path);
    static _jyx_telva_utl::String file_extension(const char* path);
    // Copies a file or, recursively, a directory (skipping entries named
    // "CVS" or "impl", symbolic links and special files). A file copied onto
    // an existing directory lands inside it under its own name. Nothing
    // happens when either path is null or empty, the source does not exist,
    // the two are the same file, or the target is the source directory or
    // lies inside it. Contents only: permissions and times are not copied.
    // The filter, when given, is asked for every entry below the top.
    static void copy(const char* source, const char* target);
    static void copy(const char* source, const char* target, CopyFilter* filter);

    // ---- Path texts ----------------------------------------------------------

    // Not null and beginning with "/".
    static bool isAbsolutePathName(const char* path);
    // Null for null; an absolute path unchanged; else `directory` (or, when
    // that is null or empty, $PWD) chained with the path. Not normalised.
    static _jyx_telva_utl::String getAbsolutePathWithCurrentDirectory(const char* path,
                                                                      const char* directory);
    static _jyx_telva_utl::String getAbsolutePath(const char* path);
    // The absolute path ($PWD for a relative one) with backslashes not
    // followed by a blank turned into "/", doubled slashes, "." and ".."
    // resolved by the Tcl procedure ::utl_normalize_path (the script
    // library's when it defines one); empty for a null or empty path.
    static _jyx_telva_utl::String normalizePath(const char* path);
    // normalizePath (this platform's native form is the same text).
    static _jyx_telva_utl::String getNativePath(const char* path);
    // The elements chained, then getNativePath.
    static _jyx_telva_utl::String chainPathNative(const char* a, const char* b, const char* c,
                                                  const char* d, const char* e);
    // The two chained, not normalised.
    static _jyx_telva_utl::String chainPathNativeWithoutNormalize(const char* a, const char* b);
    // The directory part of a path, with and without a trailing "/": a
    // leading run of separators (or a drive such as "C:\") is kept as
    // written, "./" for a relative path; components are split at "/" and
    // at a backslash not followed by a blank. "a/b/c" gives "./a/b/" and
    // "./a/b"; "/x" gives "/" for both.
    static _jyx_telva_utl::String dirname(const char* path);
    static _jyx_telva_utl::String dirnameNoTrailingSlash(const char* path);
    // A copy of the text (null for null): nothing to do on this platform.
    static _jyx_telva_utl::String escapeSpaces(const char* text);
    static _jyx_telva_utl::String convertToPC(const char* text);
    static _jyx_telva_utl::String convertToUnix(const char* text);
    // The script library's ::Utilities::escapeForMake,
    // ::Utilities::extendedEscapeForMake,
    // ::Utilities::doubleDollarsEscapeForMake and ::Utilities::flattenFilename
    // of the text; empty when the evaluation fails.
    static _jyx_telva_utl::String escapeForMake(const char* text);
    static _jyx_telva_utl::String extendedEscapeForMake(const char* text);
    static _jyx_telva_utl::String doubleDollarsEscapeForMake(const char* text);
    static _jyx_telva_utl::String flattenFilename(const char* text);

    // ---- Environment ---------------------------------------------------------

    // $PWD; null when unset (the working directory is not asked).
    static _jyx_telva_utl::String pwd();
    // $LOGNAME, or (unset or empty) the numeric user identifier in decimal.
    static _jyx_telva_utl::String whoami();
    // The first writable directory of $HOME, /home/<whoami>, else Tcl's
    // `file nativename ~`.
    static _jyx_telva_utl::String getHomeDirectory();
    // $TMPDIR chained with whoami() (whoami() alone without TMPDIR). Nothing
    // is created.
    static _jyx_telva_utl::String getUserTmpDirectory();
    // The program's file as Tcl knows it; the first call hands argv0 to
    // Tcl_FindExecutable. Null when Tcl knows none.
    static _jyx_telva_utl::String dollar_0();
};

}  // namespace _jyx_telva_shell

#endif  // SHELL_SHELL_H
