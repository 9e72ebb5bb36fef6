// Static helpers on path texts, the file system, the user, the host,
// temporary files, variable substitution and assignment files.
//
// ShellUtilities has no state of its own apart from the process-wide values
// noted at each operation (recorded once, never freed). A null argument gives
// a null or false result, never an error; nothing here throws.
//
// Both "/" and the backslash count as separators when a path is examined;
// paths built here use "/".
//
// Every change made to the process (directories, links, temporary files) is
// logged as one line to the debug stream (SystemIO::debug).
#ifndef UTL_SHELLUTILITIES_H
#define UTL_SHELLUTILITIES_H

#include "utl/Collector.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

class StringBuffer;

class ShellUtilities {
  public:
    // ------------------------------------------------------------ joining
    //
    // The path-element rule (StringBuffer::chainPathElement): a null or empty
    // element is skipped; otherwise a "/" goes first when the text so far is
    // not empty, does not end with "/" and the element does not begin with
    // "/". So a/ and /b give a//b, and a null first element leaves a
    // relative result.

    static String chainPath(const char* a);
    static String chainPath(const char* a, const char* b);
    static String chainPath(const char* a, const char* b, const char* c);
    static String chainPath(const char* a, const char* b, const char* c, const char* d);
    // The same rule with a blank in place of "/".
    static String chainSpaceSeparated(const char* a, const char* b);
    static String chainSpaceSeparated(const char* a, const char* b, const char* c, const char* d);
    // Non-empty and beginning with a separator.
    static bool isAbsolutePath(const String& path);
    // Holds a separator anywhere.
    static bool isPath(const char* text);

    // ------------------------------------------------------------ expanding and taking apart

    // The path with surrounding white space removed; "~" alone becomes the
    // value of "HOME" (null when unset) and a leading "~/" that value joined
    // with the rest. Other uses of "~" stay.
    static String getProperPath(const String& path);
    // getProperPath, then every run of separators written as one "/" and a
    // trailing "/" dropped ("/" stays "/"). "." and ".." stay as they are.
    static String normalizePath(const String& path);
    // The last element of the normalized path; "/" gives ".".
    static String basename(const String& path);
    // The directory part of the normalized path: "/" for "/" and for a
    // top-level entry, "." for a name without separator.
    static String dirname(const String& path);

    // ------------------------------------------------------------ absolute paths

    // The current working directory; null when it cannot be read.
    static String pwd();
    // The working directory at the first call (the start directory: the
    // shell commands ask for it before anything else can change it).
    static String getRunningPWD();
    // Absolute paths are normalized; relative ones are joined to pwd()
    // without normalizing (normalized alone when pwd() fails).
    static String getFullPath(const char* path);
    // The directory's absolute path with symbolic links resolved; the
    // argument unchanged when it cannot be entered; null for null or empty.
    // The working directory of the process is not changed.
    static String dir_abs_path(const String& directory);
    // An existing directory: dir_abs_path; another existing entry or link:
    // dir_abs_path of its directory joined with its name; else null.
    static String file_abs_path(const String& path);

    // ------------------------------------------------------------ links and files

    // The text of a symbolic link, whole and unresolved; null when the path
    // is not a link or cannot be read.
    static String readlink(const String& path);
    // Follows the path while it is a symbolic link (relative link texts from
    // the link's directory) and returns the last path reached; a cycle ends
    // at the first path met twice. Links inside the directory elements are
    // not resolved.
    static String resolveLinks(const String& path);
    // Whether both paths name the same file (device and inode, links
    // followed). Texts holding "$" are first substituted from the snapshot
    // of the process environment. False when either cannot be examined.
    static bool areFilesSame(const char* a, const char* b);
    // Creates the directory and its missing parents with `mode`; whether the
    // path is a usable (listable, enterable) directory afterwards. Logs
    // "mkdir_p " path " MODE=" mode "\n" (mode in decimal) first.
    static bool mkdir_p(const String& path, int mode);
    // Removes the path and, for a directory, everything below it; symbolic
    // links are removed, never followed. Whether the path is gone.
    static bool rm_rf(const String& path);
    // Makes `linkPath` a symbolic link to `target` (creating its directory
    // with mode 0755); an existing entry is left alone. Whether `linkPath`
    // is a link with the text `target` afterwards. Logs "ln_s " target " "
    // linkPath "\n" first.
    static bool ln_s(const char* target, const char* linkPath);
    // Creates the file when missing (nothing is written).
    static void touch(const char* path);

    // ------------------------------------------------------------ debugging

    // Whether `TELVA_DEBUG_INVOKER` began with "1" when this was first asked
    // (computed once; later changes of the variable change nothing).
    static bool isDebuggingInvoker();

    // ------------------------------------------------------------ variable substitution
    //
    // References are replaced the way the Bourne shell does, without running
    // one, asking `getter` for the values (a null value inserts nothing):
    //   $NAME      the longest run of letters, digits and "_" (may be empty)
    //   ${NAME} $(NAME)  either closing bracket closes either form; the name
    //              may itself hold references; an unclosed one still looks
    //              its name up
    //   $$         one "$";  a "$" at the very end is dropped
    // Brackets that close nothing stay in the text.

    // The substituted text; null for a null text.
    static String substituteEnvVariables(const char* text, const StringGetter& getter);
    // One scanning step: appends the substituted text to `out` and returns
    // where the scan stopped: at a closing bracket that closes nothing opened
    // in this step (not appended), or null at the end of the text.
    static const char* substituteEnvVariables(const char* text, const StringGetter& getter,
                                              StringBuffer& out);
};

}  // namespace _jyx_telva_utl

#endif  // UTL_SHELLUTILITIES_H
