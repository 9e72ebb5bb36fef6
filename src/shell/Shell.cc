/*
 * Answers questions about files, paths and the environment, and creates, removes and copies files.
 * Many of the queries and changes are built as Tcl commands and evaluated in the current
 * interpreter, where a failed evaluation turns into false, empty text or a fixed failure value.
 * Copying walks the disk with system calls, while the dirname family works on the text alone. Some
 * state lasts between calls: argv0, which has to be set before dollar_0 first runs, a flag in that
 * method, and a mark in each interpreter that normalizePath has prepared.
 */
#include "shell/Shell.h"

#include <dirent.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tcl/TclObject.h"
#include "utl/FileUtilities.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_shell {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

LocalVariable<const char*> Shell::argv0(nullptr);
LocalVariable<char**> Shell::argv(nullptr);
LocalVariable<int> Shell::argc(0);

namespace {

bool isEmpty(const char* text) { return text == nullptr || *text == '\0'; }

String textOf(const TclObject& value) { return String(value.getString()); }

// `file <subcommand> path` read as a boolean.
bool fileQuery(const char* subcommand, const char* path) {
    if (isEmpty(path)) return false;
    TclObject command;
    command << "file" << subcommand << path;
    // The false passed here is the answer when the evaluation fails, so false can mean "no" as
    // well as "could not be asked".
    return command.eval().getBoolean(false);
}

// `file <subcommand> path` as text: null for no path, empty on failure.
String fileText(const char* subcommand, const char* path) {
    if (isEmpty(path)) return String();
    TclObject command;
    command << "file" << subcommand << path;
    TclObject result = command.eval();
    return result.isNull() ? String("") : textOf(result);
}

// A one-argument procedure of the script library; empty on failure.
String scriptProcedure(const char* name, const char* text) {
    TclObject command;
    command << name << (text != nullptr ? text : "");
    TclObject result = command.eval();
    return result.isNull() ? String("") : textOf(result);
}

String chain(const char* a, const char* b) {
    StringBuffer buffer(80, true);
    buffer.chainPathElement(a).chainPathElement(b);
    return buffer;
}

// ---- Normalising ------------------------------------------------------------------

// The program's ::utl_normalize_path; each replacement takes the first match
// only unless -all is given.
const char* const kNormalizeProcedure = R"TCL(
proc ::utl_normalize_path {path} {
    append path /
    regsub -all {/+} $path / path
    while {[regsub {/\./} $path / path]} {}
    while {[regsub {/\.$} $path {} path]} {}
    while {[regsub {/[^/]+/\.\./} $path / path]} {
        while {[regsub {^/\.\./} $path / path]} {}
    }
    while {[regsub {^/\.\./} $path / path]} {}
    regsub {/$} $path {} path
    if {$path eq ""} {
        return /
    }
    return $path
}
)TCL";

// Marks an interpreter whose ::utl_normalize_path has been looked for.
const char* const kNormalizeCheckedKey = "_jyx_telva_shell::utl_normalize_path";

// Defines ::utl_normalize_path in the current interpreter unless it was
// looked for there before or the script library defined its own.
void ensureNormalizeProcedure() {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp == nullptr || Tcl_GetAssocData(interp, kNormalizeCheckedKey, nullptr) != nullptr) {
        return;
    }
    // The interpreter's own address serves as the mark because a stored null could not be told
    // from a missing entry. It is set before the lookup, so a failure below is not tried again on
    // each call; nothing is owned, hence no delete callback.
    Tcl_SetAssocData(interp, kNormalizeCheckedKey, nullptr, interp);
    TclObject probe;
    probe << "info"
          << "commands"
          << "::utl_normalize_path";
    if (!probe.eval().isEmpty()) return;
    TclObject define;
    define << "eval" << kNormalizeProcedure;
    define.eval();
}

// ---- dirname ----------------------------------------------------------------------

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Drops the last component and joins the rest, without looking at the disk. "/a/b/c.txt" gives
// "/a/b/" or, without the trailing slash, "/a/b"; "/a/b/" gives "/a/" or "/a", since the end
// separator adds no component; a plain "a" gives "./" in both forms.
String directoryPart(const char* path, bool trailingSlash) {
    if (isEmpty(path)) return String("./");
    size_t length = strlen(path);
    std::string prefix;
    size_t start = 0;
    bool drive = false;
    // Only a drive followed by nothing or by a separator counts: "c:" becomes "c:/" and "c:\x\y"
    // keeps "c:\", but "c:x" is treated as a relative path.
    if (isalpha((unsigned char)path[0]) && path[1] == ':') {
        if (length == 2) {
            prefix = std::string(path, 2) + "/";
            start = 2;
            drive = true;
        } else if (isSeparator(path[2])) {
            prefix.assign(path, 3);
            start = 3;
            drive = true;
        }
    }
    if (!drive) {
        if (isSeparator(path[0])) {
            while (start < length && isSeparator(path[start])) ++start;
            prefix.assign(path, start);
        } else {
            prefix = "./";
        }
    }
    // Components: split at "/" and at a backslash that does not escape a
    // blank; empty ones dropped.
    std::vector<std::string> components;
    std::string current;
    // Runs up to and including the terminator, which closes the last component. Looking one past a
    // backslash stays within the text, as at worst it meets that terminator.
    for (size_t i = start; i <= length; ++i) {
        char c = path[i];
        bool splits = c == '\0' || c == '/' || (c == '\\' && path[i + 1] != ' ');
        if (!splits) {
            current += c;
            continue;
        }
        if (!current.empty()) components.push_back(current);
        current.clear();
    }
    std::string result = prefix;
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        // The prefix already ends in a separator, so one is added only from the second component
        // on.
        if (!trailingSlash && i > 0) result += '/';
        result += components[i];
        if (trailingSlash) result += '/';
    }
    return String(result.c_str());
}

// ---- Copying ------------------------------------------------------------------------

// The canonical form of `path`, which need not exist: its deepest existing
// ancestor with links resolved, then the rest with "." and ".." applied to
// the text. Empty when not even the root resolves.
std::string canonicalPath(const char* path) {
    // For "/data/link/new/../y", where link leads to /srv and new does not exist, the loop below
    // peels off y, .. and new until /data/link resolves to /srv; putting them back in order gives
    // /srv/y.
    std::string absolute = path;
    if (absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) return std::string();
        absolute = std::string(cwd) + "/" + absolute;
    }
    std::vector<std::string> tail;
    std::string head = absolute;
    for (;;) {
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved) != nullptr) {
            head = resolved;
            break;
        }
        size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || head == "/") return std::string();
        tail.push_back(head.substr(slash + 1));
        head = slash == 0 ? std::string("/") : head.substr(0, slash);
    }
    std::vector<std::string> parts;
    size_t from = 1;
    while (from <= head.size()) {
        size_t slash = head.find('/', from);
        if (slash == std::string::npos) slash = head.size();
        if (slash > from) parts.push_back(head.substr(from, slash - from));
        from = slash + 1;
    }
    for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        if (it->empty() || *it == ".") continue;
        if (*it == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(*it);
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

// Whether `target` is the directory `source` or lies inside it.
bool isSameOrInside(const char* source, const char* target) {
    std::string from = canonicalPath(source);
    std::string to = canonicalPath(target);
    if (from.empty() || to.empty()) return false;
    if (to == from) return true;
    // Needs its own case: the root already ends in the slash that the test below looks for after
    // the prefix.
    if (from == "/") return true;
    // The slash test keeps "/a/bc" from passing as inside "/a/b". The index is in range, because
    // equal paths have returned above and a matching prefix then makes the target the longer one.
    return to.compare(0, from.size(), from) == 0 && to[from.size()] == '/';
}

void copyFile(const char* source, const char* target, Shell::CopyFilter* filter) {
    // Asked before the target is opened, so a refused file leaves the target as it was.
    if (filter != nullptr && !filter->accept(String(source))) return;
    _jyx_telva_utl::FileInputStream in(source, _jyx_telva_utl::FileInputStream::READ_BINARY);
    _jyx_telva_utl::FileOutputStream out(target, _jyx_telva_utl::FileOutputStream::WRITE_BINARY);
    in.readAll(&out);
}

void copyDirectory(const char* source, const char* target, bool skipSpecialNames,
                   Shell::CopyFilter* filter, int depth) {
    // The top directory is not put to the filter; a refusal further down leaves out the whole
    // subtree.
    if (filter != nullptr && depth != 0 && !filter->accept(String(source))) return;
    DIR* directory = opendir(source);
    if (directory == nullptr) return;
    if (!Shell::createDirectory(target)) {
        closedir(directory);
        return;
    }
    // Names first: the copy may add entries to a directory being read.
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (skipSpecialNames && (strcmp(name, "CVS") == 0 || strcmp(name, "impl") == 0)) continue;
        names.push_back(name);
    }
    closedir(directory);
    for (const std::string& name : names) {
        String from = chain(source, name.c_str());
        String to = chain(target, name.c_str());
        struct stat status;
        // lstat does not follow links, so a symbolic link is neither a directory nor a regular
        // file here and is left out, which also keeps a link to a parent from causing endless
        // recursion.
        if (lstat(from.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            copyDirectory(from.c_str(), to.c_str(), skipSpecialNames, filter, depth + 1);
        } else if (S_ISREG(status.st_mode)) {
            copyFile(from.c_str(), to.c_str(), filter);
        }
    }
}

}  // namespace

// ---- Queries ------------------------------------------------------------------------

bool Shell::doesFileExist(const char* path) { return fileQuery("exists", path); }
bool Shell::isDirectory(const char* path) { return fileQuery("isdirectory", path); }
bool Shell::isFileReadable(const char* path) { return fileQuery("readable", path); }
bool Shell::isFileWritable(const char* path) { return fileQuery("writable", path); }
bool Shell::isFileExecutable(const char* path) { return fileQuery("executable", path); }
bool Shell::isFileOwned(const char* path) { return fileQuery("owned", path); }

// ---- File operations ----------------------------------------------------------------

bool Shell::createDirectory(const char* path) {
    if (isEmpty(path)) return false;
    TclObject command;
    command << "file"
            << "mkdir" << path;
    // Success is told by a result that is not null, since file mkdir answers with empty text. It
    // also succeeds for a directory that already exists, and creates missing parents.
    return !command.eval().isNull();
}

// Removes a directory with all its contents, and a plain file too; the -- keeps a path that starts
// with a dash from being read as an option. A failure goes unreported.
void Shell::rmdir(const char* path) {
    if (isEmpty(path)) return;
    TclObject command;
    command << "file"
            << "delete"
            << "-force"
            << "--" << path;
    command.eval();
}

void Shell::rm(const char* path) {
    if (isEmpty(path)) return;
    unlink(path);
}

unsigned long Shell::getModificationTime(const char* path) {
    // Returned for an empty path, a failed evaluation and a result that is no number. A caller
    // comparing times has to test for it first, because as a number it ranks above present-day
    // times.
    const unsigned long kFailed = 4294967295UL;
    if (isEmpty(path)) return kFailed;
    TclObject command;
    command << "file"
            << "mtime" << path;
    TclObject result = command.eval();
    return result.isNull() ? kFailed : result.getULong(kFailed);
}

String Shell::getClockFormat(unsigned long seconds) {
    TclObject command;
    command << "clock"
            << "format" << seconds;
    TclObject result = command.eval();
    return result.isNull() ? String("") : textOf(result);
}

String Shell::file_rootname(const char* path) { return fileText("rootname", path); }
String Shell::file_extension(const char* path) { return fileText("extension", path); }

void Shell::copy(const char* source, const char* target) { copy(source, target, nullptr); }

// A directory is copied by its contents straight into the target, while a file whose target is an
// existing directory lands inside it. Each reason not to copy ends in a silent return, so the
// caller learns nothing of it.
void Shell::copy(const char* source, const char* target, CopyFilter* filter) {
    if (isEmpty(source) || isEmpty(target)) return;
    if (!doesFileExist(source)) return;
    if (ShellUtilities::areFilesSame(source, target)) return;
    if (isDirectory(source)) {
        // Copying a directory into itself would never end.
        if (isSameOrInside(source, target)) return;
        copyDirectory(source, target, true, filter, 0);
        return;
    }
    String destination(target);
    if (isDirectory(target)) destination = chain(target, ShellUtilities::basename(source));
    // Tested again because the destination may have changed: copying "/tmp/x.txt" to "/tmp" now
    // names the source itself, which must not be opened for writing.
    if (ShellUtilities::areFilesSame(source, destination)) return;
    // The filter is not asked about a file named directly, just as copyDirectory does not ask
    // about its top directory.
    copyFile(source, destination.c_str(), nullptr);
}

// ---- Path texts ------------------------------------------------------------------------

bool Shell::isAbsolutePathName(const char* path) { return path != nullptr && path[0] == '/'; }

String Shell::getAbsolutePathWithCurrentDirectory(const char* path, const char* directory) {
    if (path == nullptr) return String();
    if (path[0] == '/') return String(path);
    return chain(isEmpty(directory) ? getenv("PWD") : directory, path);
}

String Shell::getAbsolutePath(const char* path) {
    return getAbsolutePathWithCurrentDirectory(path, nullptr);
}

// Makes the path absolute from PWD, then has the Tcl procedure resolve "." and "..". The one
// defined above works on the text, so links are not followed: with PWD "/a/b" the path "../c\d"
// becomes "/a/b/../c/d" and ends as "/a/c/d".
String Shell::normalizePath(const char* path) {
    if (isEmpty(path)) return String("");
    std::string text;
    if (path[0] != '/') {
        const char* pwd = getenv("PWD");
        if (pwd != nullptr) text = pwd;
        text += "/";
    }
    text += path;
    // Backslashes are separators unless they escape a blank.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && (i + 1 >= text.size() || text[i + 1] != ' ')) text[i] = '/';
    }
    ensureNormalizeProcedure();
    TclObject command;
    command << "::utl_normalize_path" << text.c_str();
    TclObject result = command.eval();
    if (!result.isEmpty()) return textOf(result);
    // Reached when the procedure gives nothing: the joined text is returned with its separators
    // converted but "." and ".." still in place.
    return String(text.c_str());
}

String Shell::getNativePath(const char* path) { return normalizePath(path); }

String Shell::chainPathNative(const char* a, const char* b, const char* c, const char* d,
                              const char* e) {
    StringBuffer buffer(80, true);
    buffer.chainPathElement(a).chainPathElement(b).chainPathElement(c).chainPathElement(d);
    buffer.chainPathElement(e);
    return getNativePath(buffer.makeString());
}

String Shell::chainPathNativeWithoutNormalize(const char* a, const char* b) { return chain(a, b); }

String Shell::dirname(const char* path) { return directoryPart(path, true); }
String Shell::dirnameNoTrailingSlash(const char* path) { return directoryPart(path, false); }

String Shell::escapeSpaces(const char* text) { return String(text); }
String Shell::convertToPC(const char* text) { return String(text); }
String Shell::convertToUnix(const char* text) { return String(text); }

String Shell::escapeForMake(const char* text) {
    // The procedure comes from the script library; when it cannot be run the result is empty text,
    // not the input.
    return scriptProcedure("::Utilities::escapeForMake", text);
}
String Shell::extendedEscapeForMake(const char* text) {
    return scriptProcedure("::Utilities::extendedEscapeForMake", text);
}
String Shell::doubleDollarsEscapeForMake(const char* text) {
    return scriptProcedure("::Utilities::doubleDollarsEscapeForMake", text);
}
String Shell::flattenFilename(const char* text) {
    return scriptProcedure("::Utilities::flattenFilename", text);
}

// ---- Environment ------------------------------------------------------------------------

String Shell::pwd() { return String(getenv("PWD")); }

String Shell::whoami() {
    const char* logname = getenv("LOGNAME");
    if (logname != nullptr && *logname != '\0') return String(logname);
    // With LOGNAME unset or empty the numeric user id stands in, such as "1000".
    StringBuffer uid(80, true);
    uid << (unsigned long)getuid();
    return uid;
}

String Shell::getHomeDirectory() {
    const char* home = getenv("HOME");
    // An unset HOME is caught by the empty-path check in the query. A home that exists but cannot
    // be written to is passed over as well, in favour of the user's directory under /home and then
    // Tcl's own expansion of "~".
    if (isDirectory(home) && isFileWritable(home)) return String(home);
    String users = chain("/home", whoami());
    if (isDirectory(users) && isFileWritable(users)) return users;
    TclObject command;
    command << "file"
            << "nativename"
            << "~";
    TclObject result = command.eval();
    return result.isNull() ? String("") : textOf(result);
}

String Shell::getUserTmpDirectory() { return chain(getenv("TMPDIR"), whoami()); }

String Shell::dollar_0() {
    // Makes the lookup happen once per process; changing argv0 after the first call has no effect.
    static bool found = false;
    if (!found) {
        found = true;
        Tcl_FindExecutable(argv0.get());
    }
    return String(Tcl_GetNameOfExecutable());
}

}  // namespace _jyx_telva_shell
