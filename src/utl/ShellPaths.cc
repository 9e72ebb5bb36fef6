// Paths, links and files: the path operations of ShellUtilities.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "utl/Env.h"
#include "utl/FileUtilities.h"
#include "utl/HashMap.h"
#include "utl/OneTime.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

// A backslash counts as a separator too, so "\x" is absolute and "a\b" is a path here;
// normalizePath turns both kinds into "/".
bool isSeparator(char c) { return c == '/' || c == '\\'; }

String chainElements(std::initializer_list<const char*> elements) {
    StringBuffer buffer(80, true);
    for (const char* element : elements) buffer.chainPathElement(element);
    return buffer;
}

String chainSpaced(std::initializer_list<const char*> elements) {
    StringBuffer buffer(80, true);
    for (const char* element : elements) buffer.chainSeparatedElement(element, ' ');
    return buffer;
}

}  // namespace
}  // namespace impl

// ---------------------------------------------------------------- joining

String ShellUtilities::chainPath(const char* a) { return impl::chainElements({a}); }

String ShellUtilities::chainPath(const char* a, const char* b) {
    return impl::chainElements({a, b});
}

String ShellUtilities::chainPath(const char* a, const char* b, const char* c) {
    return impl::chainElements({a, b, c});
}

String ShellUtilities::chainPath(const char* a, const char* b, const char* c, const char* d) {
    return impl::chainElements({a, b, c, d});
}

String ShellUtilities::chainSpaceSeparated(const char* a, const char* b) {
    return impl::chainSpaced({a, b});
}

String ShellUtilities::chainSpaceSeparated(const char* a, const char* b, const char* c,
                                           const char* d) {
    return impl::chainSpaced({a, b, c, d});
}

// Judges the text as it stands: null, empty and "~/x" all give false, since "~" is not expanded
// here.
bool ShellUtilities::isAbsolutePath(const String& path) {
    return !path.isEmpty() && impl::isSeparator(path.c_str()[0]);
}

// "bin/ls" gives true and "ls" false; findCommandInPath uses this to tell a path from a name it
// must search for. Null gives false.
bool ShellUtilities::isPath(const char* text) {
    if (text == nullptr) return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (impl::isSeparator(*p)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- expanding and taking apart

String ShellUtilities::getProperPath(const String& path) {
    // Null stays null, while text of only spaces comes back empty, so a caller can tell the two
    // apart.
    if (path.isNull()) return path;
    String trimmed = StringUtilities::trim_spaces(path);
    if (trimmed.isEmpty()) return trimmed;
    const char* text = trimmed.c_str();
    // Three forms start with "~": "~" alone gives HOME, "~/x" gives HOME joined with "x", and
    // "~bob/x" is returned as it is, because other users' homes are not looked up. HOME is read
    // from the environment at each call.
    if (text[0] != '~') return trimmed;
    if (text[1] == '\0') return String(std::getenv("HOME"));
    if (text[1] == '/') return chainPath(std::getenv("HOME"), text + 2);
    return trimmed;
}

// Works on the text alone, after "~" is expanded: a run of separators becomes one "/" and a
// trailing one is dropped, so "a\b//c/" gives "a/b/c". Elements "." and ".." and symbolic links
// are left as they are.
String ShellUtilities::normalizePath(const String& path) {
    String expanded = getProperPath(path);
    if (expanded.isEmpty()) return expanded;
    StringBuffer out(expanded.length() + 1, true);
    bool lastWasSeparator = false;
    for (const char* p = expanded.c_str(); *p != '\0'; ++p) {
        if (impl::isSeparator(*p)) {
            if (!lastWasSeparator) out.writeChar('/');
            lastWasSeparator = true;
        } else {
            out.writeChar(*p);
            lastWasSeparator = false;
        }
    }
    unsigned length = out.getLength();
    // The loop leaves at most one "/" at the end, so removing one is enough. The length test keeps
    // the root "/" from becoming empty.
    if (length > 1 && out.getBuffer()[length - 1] == '/') --length;
    return String(out.getBuffer(), length);
}

// The path is normalized first, so "/usr/lib/" gives "lib" and a name without a separator gives
// itself.
String ShellUtilities::basename(const String& path) {
    String normalized = normalizePath(path);
    if (normalized.isEmpty()) return normalized;
    const char* text = normalized.c_str();
    // A single character is either the root, which has no last element and gives ".", or a
    // one-letter name.
    if (text[1] == '\0') return impl::isSeparator(text[0]) ? String(".") : normalized;
    const char* last = std::strrchr(text, '/');
    return last == nullptr ? normalized : String(last + 1);
}

// Normalizes first: "/usr/lib/" gives "/usr", "/usr" gives "/", "usr" gives ".", and "/" stays
// "/". A path that is not empty therefore gives a parent that is not empty, and repeated calls end
// at "/" or ".", which mkdir_p has to detect.
String ShellUtilities::dirname(const String& path) {
    String normalized = normalizePath(path);
    if (normalized.isEmpty()) return normalized;
    const char* text = normalized.c_str();
    if (text[1] == '\0') return impl::isSeparator(text[0]) ? normalized : String(".");
    const char* last = std::strrchr(text, '/');
    if (last == nullptr) return String(".");
    // The only separator is the leading one, so cutting before it would leave nothing.
    if (last == text) return String("/");
    return String(text, unsigned(last - text));
}

// ---------------------------------------------------------------- absolute paths

String ShellUtilities::pwd() {
    // The length of the directory is not known beforehand, so the buffer doubles for as long as
    // getcwd reports ERANGE. Any other error gives a null String, which getFullPath tests for.
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return String(buffer.data());
        if (errno != ERANGE) return String();
        buffer.resize(buffer.size() * 2);
    }
}

// The directory is taken at the first call and the same text is returned from then on, so that
// call has to come before the process changes its directory.
String ShellUtilities::getRunningPWD() {
    static std::atomic<uint32_t> state{0};
    static String* recorded = nullptr;
    return *impl::createOnce(state, recorded, [] { return new String(pwd()); });
}

String ShellUtilities::getFullPath(const char* path) {
    if (path == nullptr) return String();
    if (impl::isSeparator(path[0])) return normalizePath(path);
    String current = pwd();
    // Without a known working directory the path can only be normalized, so the result may still
    // be relative.
    if (current.isNull()) return normalizePath(path);
    return chainPath(current, path);
}

String ShellUtilities::dir_abs_path(const String& directory) {
    if (directory.isEmpty()) return String();
    // What changing into the directory and asking for the working directory
    // would give, without changing the directory of the whole process.
    char* resolved = ::realpath(directory, nullptr);
    // A directory that cannot be resolved or entered is returned just as it was passed in, so the
    // result is not certain to be absolute.
    if (resolved == nullptr) return directory;
    struct stat st;
    bool enterable =
        ::stat(resolved, &st) == 0 && S_ISDIR(st.st_mode) && ::access(resolved, X_OK) == 0;
    String result = enterable ? String(resolved) : directory;
    // realpath allocates its result when given a null buffer, and the caller has to free it.
    std::free(resolved);
    return result;
}

// A directory is resolved as a whole. For anything else only the parent is resolved and the last
// element is kept, so a link to a file is named by its own path and not by its target's. A path
// that does not exist gives null, on which argv0 bases its fallback.
String ShellUtilities::file_abs_path(const String& path) {
    if (FileUtilities::fileIsReadableAndExecutableDirectory(path)) return dir_abs_path(path);
    if (FileUtilities::fileExistsOrSymbolicLink(path)) {
        return chainPath(dir_abs_path(dirname(path)), basename(path));
    }
    return String();
}

// ---------------------------------------------------------------- links

String ShellUtilities::readlink(const String& path) {
    if (!FileUtilities::fileIsSymbolicLink(path)) return String();
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink(path, buffer.data(), buffer.size());
        if (n < 0) return String();
        // readlink cuts long text without an error and adds no terminating null. A result that
        // fills the buffer may be cut, so 256 bytes in a buffer of 256 lead to another try with
        // 512.
        if (size_t(n) < buffer.size()) return String(buffer.data(), unsigned(n));
        buffer.resize(buffer.size() * 2);
    }
}

// Follows the link at the end of the path step by step until something is not a link. If "/a/l"
// holds "b", the next path is "/a/b", since relative link text counts from the directory of the
// link.
String ShellUtilities::resolveLinks(const String& path) {
    StringHashSet visited;
    String current = path;
    for (;;) {
        visited.insert(current);
        String text = readlink(current);
        if (text.isEmpty()) return current;
        String next = impl::isSeparator(text.c_str()[0]) ? text : chainPath(dirname(current), text);
        // Stops a cycle: with "/a" linking to "/b" and "/b" back to "/a", the second step meets
        // "/a" again and returns it.
        if (visited.find(next) != visited.end()) return next;
        current = next;
    }
}

bool ShellUtilities::areFilesSame(const char* a, const char* b) {
    // Also covers two nulls, which count as the same; a single null does not.
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    // Equal texts count as the same file even when no such file exists.
    if (std::strcmp(a, b) == 0) return true;
    String first(a);
    String second(b);
    bool aHasVariables = std::strchr(a, '$') != nullptr;
    bool bHasVariables = std::strchr(b, '$') != nullptr;
    // The environment snapshot is fetched only when one of the texts holds a "$" to substitute.
    if (aHasVariables || bHasVariables) {
        EnvironSnapshot environment = Environ::updateProcessEnviron(false);
        if (aHasVariables) first = environment->substituteEnvVariables(a);
        if (bHasVariables) second = environment->substituteEnvVariables(b);
        if (first.isNull() || second.isNull()) return false;
        if (std::strcmp(first, second) == 0) return true;
    }
    struct stat stA;
    struct stat stB;
    // stat follows links, so a link and its target are the same file. Device and inode are
    // compared together because an inode number is unique only within one device.
    if (::stat(first, &stA) != 0 || ::stat(second, &stB) != 0) return false;
    return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

// ---------------------------------------------------------------- creating and removing

bool ShellUtilities::mkdir_p(const String& path, int mode) {
    V2_DEBUG(files) << "mkdir_p " << path << " MODE=" << mode << "\n";
    if (path.isEmpty()) return false;
    if (FileUtilities::fileIsReadableAndExecutableDirectory(path)) return true;
    if (::mkdir(path, mode_t(mode)) == 0) return true;
    // Only a missing ancestor or a name too long goes on to the parents; for other errors creating
    // them would not help.
    if (errno != ENOENT && errno != ENAMETOOLONG) {
        // Another process may have created it meanwhile.
        return FileUtilities::fileIsReadableAndExecutableDirectory(path);
    }
    if (FileUtilities::fileIsReadableAndExecutableDirectory(path)) return true;
    String parent = dirname(path);
    // The length test ends the recursion: dirname of "/" is "/" and dirname of "." is ".", neither
    // shorter than its path. For "/x/y/z" with only "/x" present, the call for "/x/y" creates that
    // directory and the mkdir below is then repeated for "z".
    if (parent.isEmpty() || parent.length() >= path.length() || !mkdir_p(parent, mode)) {
        return false;
    }
    ::mkdir(path, mode_t(mode));
    return FileUtilities::fileIsReadableAndExecutableDirectory(path);
}

namespace impl {
namespace {

bool stillThere(const char* path) { return FileUtilities::fileExistsOrSymbolicLink(path); }

// Every entry of a directory as a full path, "." and ".." excepted.
std::vector<String> allEntries(const String& path) {
    // The names are collected and the directory closed before rm_rf removes anything, so reading
    // does not overlap with deletion and nested calls do not hold descriptors open. A directory
    // that cannot be opened gives an empty list.
    std::vector<String> entries;
    DIR* dir = ::opendir(path);
    if (dir == nullptr) return entries;
    while (struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        StringBuffer joined(80, true);
        joined << path;
        joined.chainPathElement(name);
        entries.push_back(joined);
    }
    ::closedir(dir);
    return entries;
}

}  // namespace
}  // namespace impl

bool ShellUtilities::rm_rf(const String& path) {
    if (path.isNull()) return false;
    // Links are tested first so that a link to a directory is itself removed and the contents of
    // its target stay.
    if (FileUtilities::fileIsSymbolicLink(path)) {
        ::unlink(path);
    } else if (FileUtilities::fileIsReadableAndExecutableDirectory(path)) {
        // Results of the nested calls are not needed: an entry that remains makes rmdir fail, and
        // the check at the end reports it.
        for (const String& entry : impl::allEntries(path)) rm_rf(entry);
        ::rmdir(path);
        if (impl::stillThere(path)) ::unlink(path);
        if (impl::stillThere(path)) {
            ::chmod(path, 0755);
            ::rmdir(path);
        }
        if (impl::stillThere(path)) ::unlink(path);
    } else {
        ::unlink(path);
        if (impl::stillThere(path)) {
            ::chmod(path, 0755);
            ::unlink(path);
        }
    }
    // Success means that nothing is left under the name, so a path that never existed also gives
    // true.
    return !impl::stillThere(path);
}

bool ShellUtilities::ln_s(const char* target, const char* linkPath) {
    V2_DEBUG(files) << "ln_s " << target << " " << linkPath << "\n";
    if (target == nullptr || target[0] == '\0' || linkPath == nullptr || linkPath[0] == '\0') {
        return false;
    }
    // An existing file or link is not replaced.
    if (!FileUtilities::fileExistsOrSymbolicLink(linkPath)) {
        mkdir_p(dirname(linkPath), 0755);
        if (::symlink(target, linkPath) != 0) {
            // Checked below: a link that exists now is judged by its text.
        }
    }
    // The link text has to match exactly: an existing link holding "./a" gives false for the
    // target "a".
    return StringUtilities::equal(readlink(linkPath), target);
}

void ShellUtilities::touch(const char* path) {
    FileOutputStream file(path, FileOutputStream::APPEND_BINARY);
}

}  // namespace _jyx_telva_utl
