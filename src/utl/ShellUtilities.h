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

    // ------------------------------------------------------------ user, program and host
    //
    // "HOME", "LOGNAME", "TMPDIR" and "TELVA_ACTUAL_PROGRAM_NAME" are each held
    // by one process-wide AutoexportString, registered at its first use and
    // never freed: an assignment through another AutoexportString of the same
    // name is seen by later calls. A value that is empty at the first call is
    // made up and exported.

    // The home directory; made up by compute_HOME when empty.
    static String get_HOME();
    // "/home/" + the login name when that directory can be listed and
    // entered; the temporary directory otherwise.
    static String compute_HOME();
    // The login name; made up by compute_LOGNAME when empty.
    static String get_LOGNAME();
    // "USERNAME" when not empty, else "USER" when not empty, else "anonymous".
    static String compute_LOGNAME();
    // The temporary directory; when empty, dir_abs_path of compute_TMPDIR.
    static String get_TMPDIR();
    // The first of "/tmp", "/usr/tmp", "/var/tmp" that the process may list,
    // enter and write. When none may, reports four lines on the error stream
    // ("Could not find a writable temporary directory.", ...) and ends the
    // process with status 3.
    static String compute_TMPDIR();
    // The file of the running program (the text of /proc/<pid>/exe),
    // exported as "TELVA_ACTUAL_PROGRAM_NAME" at the first call.
    static String actual_program_file();
    // The absolute path of the program named `programName` (searched through
    // PATH unless it holds a separator), or actual_program_file when that
    // finds nothing. Decided at the first call; later arguments are ignored.
    static String argv0(const char* programName);
    // A command holding a separator unchanged; otherwise the first
    // executable regular file of that name in a non-empty element of "PATH";
    // null when there is none.
    static String findCommandInPath(const String& command);
    // The process id in decimal, computed once.
    static String PID();
    // A unique id from the clock, the process id and `prefix`:
    // milliseconds "." pid "." prefix. The default prefix is
    // "jyx_telva_3.5.0RS1".
    static String generate_unique_id();
    static String generate_unique_id(const char* prefix);
    // The terminal name printed by the command "tty"; null when it fails
    // (no terminal). Asked once.
    static String tty();
    // The system, node (host) and machine names of uname(2).
    static String uname();
    static String uname_n();
    static String uname_m();
    // Always "Linux".
    static String uname_static();
    // Fills the process-wide uname record once.
    static void do_uname();
    // Always "LD_LIBRARY_PATH".
    static String getLibraryPathEnvironmentName();
    // Always false.
    static bool isRunningUnderWine();
    // Writes `message` and "\n" to the error stream.
    static void report(const char* message);

    // ------------------------------------------------------------ search-path variables

    // Sets the variable to its value + ":" + text, or to the text when it is
    // not set (an empty value counts as set). Null name or text: nothing.
    static void append_env(const String& name, const char* text);
    // The same with text + ":" + value.
    static void prepend_env(const String& name, const char* text);
    static void prependToPath(const char* directory);
    static void prependToLibraryPath(const char* directory);

    // ------------------------------------------------------------ temporary files
    //
    // Files are always created (mkstemp / mkstemps, mode 0600) under names
    // "jyxtelvatmp" + six random characters [+ suffix]; the caller removes
    // them. A directory that is null or empty means get_TMPDIR(). Logs
    // "makeTemporaryFileInDirectory " dir " = " name "\n" (with a suffix:
    // "makeTemporaryFileInDirectory " dir " with suffix " suffix "= " name
    // "\n"). On failure the result is null and the name in the line empty.

    // A new empty file in `directory`.
    static String makeTemporaryFileInDirectory(const char* directory);
    // A new empty file in `directory` whose name ends in `suffix`; an empty
    // suffix gives the form above.
    static String makeTemporaryFileInDirectory(const char* directory, const char* suffix);
    static String makeTemporaryFile();
    static String makeTemporaryFile(const char* suffix);

    // ------------------------------------------------------------ assignment files
    //
    // Shell-style assignments, one NAME=value per statement, statements ended
    // by a newline or ";". Values may use single and double quotes, a
    // backslash before one character outside quotes, a backslash-newline
    // continuation, and "#" to end the line. Each well-formed statement is
    // exported (an AutoexportString of the name, registered for the moment of
    // its setenv, so registered instances follow). Errors go to `errors`, one
    // line each, and reading goes on with the next line:
    //   Missing assignment operator in "NAME".
    //   Missing variable name in =VALUE.
    //   Junk after assignment in NAME=VALUE.      (one per junk character)
    //   No closing quote in NAME=VALUE.           (reading ends at the input's end)

    // Reads `in` byte by byte to its end; true when every statement was well
    // formed.
    static bool processAssignments(InputStream& in, OutputStream& errors);
    // processAssignments of a file; writes "Could not open file " path (no
    // newline) and gives false when it cannot be read.
    static bool processAssignmentsInFile(const char* path, OutputStream& errors);
    // Reads a name up to "=" into `name` and the whole rest of the input into
    // `value`; true when a name followed by "=" was found. A blank, tab,
    // newline, carriage return, NUL, quote, ";" or backslash before the "="
    // (or the end of input) writes the missing-assignment-operator line and
    // gives false.
    static bool processParsedAssignment(InputStream& in, OutputStream& name, OutputStream& value,
                                        OutputStream& errors);
    // Reads and drops everything up to and including a newline, a NUL or the
    // end of the input.
    static void skipToEndOfLine(InputStream& in);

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

// Removes a file when it dies, unless disarmed by clearing `path`.
class TemporaryFileDeleter {
  public:
    explicit TemporaryFileDeleter(const String& path = String()) : path(path) {}
    // Unlinks `path` when it is not empty; failures are ignored.
    ~TemporaryFileDeleter();
    TemporaryFileDeleter(const TemporaryFileDeleter&) = delete;
    TemporaryFileDeleter& operator=(const TemporaryFileDeleter&) = delete;

    String path;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_SHELLUTILITIES_H
