// Directory readings and file tests of the library tree
// (library_manager/DirectoryListing.h).
#include "library_manager/DirectoryListing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <tcl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace library_manager {

namespace {

// Reads a directory once and answers later questions about its names from that copy, with stat as
// the fallback for paths outside it. The constructor records the directory's modification time,
// the entries and the time of reading; isCurrent checks the first against the disk. Files does not
// call isCurrent itself, so its maker has to pass a reading already found current and keep it
// alive. The counters below are shared by the whole process and have no lock.
long readings = 0;

// The live CheckScopes and the number of the outermost one.
int checkScopes = 0;
// Raised when an outermost scope opens, so the first scope has number 1 and a reading's initial
// checkedIn of 0 does not pass for an answer.
unsigned long checkScope = 0;

// The type of `path` by its target.
DirectoryListing::Type typeOf(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return DirectoryListing::OTHER;
    if (S_ISDIR(status.st_mode)) return DirectoryListing::DIRECTORY;
    if (S_ISREG(status.st_mode)) return DirectoryListing::REGULAR_FILE;
    return DirectoryListing::OTHER;
}

// A name of the disk in Tcl's encoding of it.
String fromSystem(const char* name) {
    // The null encoding selects Tcl's system encoding and -1 takes the name up to its terminator.
    // The conversion initialises the DString itself, so only the free is left to do.
    Tcl_DString converted;
    Tcl_ExternalToUtfDString(nullptr, name, -1, &converted);
    String text(Tcl_DStringValue(&converted), unsigned(Tcl_DStringLength(&converted)));
    Tcl_DStringFree(&converted);
    return text;
}

}  // namespace

DirectoryListing::DirectoryListing(const String& directory) : directory(directory) {
    if (directory.isEmpty()) return;
    struct stat status;
    // Taken before the entries are read: a change during the reading then leaves a different time
    // on the disk and isCurrent says no. Taken afterwards, the new time would vouch for old
    // entries.
    if (::stat(directory.c_str(), &status) == 0) {
        modifiedSeconds = status.st_mtim.tv_sec;
        modifiedNanoseconds = status.st_mtim.tv_nsec;
    }
    DIR* reading = ::opendir(directory.c_str());
    if (reading == nullptr) {
        // readSeconds stays 0 on this path, so an ordinary modification time gives a negative age
        // in isCurrent and the failed reading does not count as current.
        error = errno;
        return;
    }
    ++readings;
    std::string prefix = std::string(directory.c_str()) + "/";
    while (dirent* entry = ::readdir(reading)) {
        const char* name = entry->d_name;
        Type type;
        switch (entry->d_type) {
            case DT_DIR:
                type = DIRECTORY;
                break;
            case DT_REG:
                type = REGULAR_FILE;
                break;
            // For a link d_type describes the link, not its target, and some file systems report
            // no type at all, so both cases cost a stat. It uses the raw disk name, not the
            // converted one.
            case DT_LNK:
            case DT_UNKNOWN:
                type = typeOf(prefix + name);
                break;
            default:
                type = OTHER;
        }
        entries.push_back(Entry{fromSystem(name), type});
    }
    ::closedir(reading);
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    readSeconds = now.tv_sec;
}

bool DirectoryListing::isCurrent() const {
    // The times are whole seconds, so a difference of 1 may hide a tiny gap: changed at 100.9 and
    // read at 101.0 is 0.1 s. A difference of 2 means more than one second has passed.
    if (modifiedSeconds == 0 || readSeconds - modifiedSeconds < 2) return false;
    if (checkScopes > 0 && checkedIn == checkScope) return checkedAnswer;
    struct stat status;
    // Compared for equality, not order, so a modification time set back also ends the reading's
    // validity.
    bool current = ::stat(directory.c_str(), &status) == 0 &&
                   status.st_mtim.tv_sec == modifiedSeconds &&
                   status.st_mtim.tv_nsec == modifiedNanoseconds;
    if (checkScopes > 0) {
        checkedIn = checkScope;
        checkedAnswer = current;
    }
    return current;
}

DirectoryListing::CheckScope::CheckScope() {
    // Only the step from 0 to 1 takes a new number; a nested scope keeps the outer one's and so
    // shares its cached answers.
    if (checkScopes++ == 0) ++checkScope;
}

DirectoryListing::CheckScope::~CheckScope() { --checkScopes; }

bool DirectoryListing::lookup(const String& name, Type& type) const {
    return lookup(std::string_view(name.isNull() ? "" : name.c_str()), type);
}

// Most names asked are not there (a unit's possible files): a bit per hash
// value, in a table small enough to stay in the cache, answers most of them
// without reaching the index.
bool DirectoryListing::lookup(std::string_view name, Type& type) const {
    // Also guards the mask below: without entries the presence table would have size 0, and 0 * 64
    // - 1 wraps to an index far outside it.
    if (entries.empty()) return false;
    if (index.empty()) {
        index.reserve(entries.size());
        // The size is a power of two so that "& (bits - 1)" acts as a remainder, with at least 16
        // bits per name. For 100 entries 1600 bits are wanted, which gives 2048 bits, or 32 words;
        // at most one bit in sixteen is set.
        size_t bits = 64;
        while (bits < entries.size() * 16) bits *= 2;
        presence.assign(bits / 64, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            std::string_view key(entries[i].name.c_str());
            // Should two disk names convert to the same text, emplace keeps the first entry.
            index.emplace(key, i);
            size_t bit = std::hash<std::string_view>()(key) & (bits - 1);
            presence[bit / 64] |= uint64_t(1) << (bit % 64);
        }
    }
    size_t bit = std::hash<std::string_view>()(name) & (presence.size() * 64 - 1);
    // A set bit proves nothing, since different names can share it; the index decides then.
    if ((presence[bit / 64] & (uint64_t(1) << (bit % 64))) == 0) return false;
    auto found = index.find(name);
    if (found == index.end()) return false;
    type = entries[found->second].type;
    return true;
}

bool DirectoryListing::Files::known(const String& path, bool& present, Type& type) const {
    if (current == nullptr || path.isNull()) return false;
    const String& directory = current->getDirectory();
    size_t length = directory.length();
    const char* text = path.c_str();
    // The slash test keeps siblings apart: with directory "/lib/a", the path "/lib/ab" passes
    // strncmp but has 'b' at index 6. Equal prefixes also guarantee that text[length] can be read.
    if (std::strncmp(text, directory.c_str(), length) != 0 || text[length] != '/') return false;
    const char* name = text + length + 1;
    if (*name == '\0' || std::strchr(name, '/') != nullptr) return false;
    // The reading holds the names in Tcl's encoding of them; a name that
    // does not read back the same is asked of the disk.
    present = current->lookup(std::string_view(name), type);
    // True means the reading has answered, even if the answer is that the name is absent; `type`
    // is set only when `present` is true.
    return true;
}

bool DirectoryListing::Files::exists(const String& path) const {
    bool present;
    Type type;
    if (!known(path, present, type)) return library_manager::exists(path);
    // A link is typed by its target: one that leads nowhere does not exist.
    return present && (type != OTHER || library_manager::exists(path));
}

bool DirectoryListing::Files::isRegularFile(const String& path) const {
    bool present;
    Type type;
    if (!known(path, present, type)) return library_manager::isRegularFile(path);
    return present && type == REGULAR_FILE;
}

bool DirectoryListing::Files::isKnownRegularFile(const String& path) const {
    bool present;
    Type type;
    return known(path, present, type) && present && type == REGULAR_FILE;
}

bool DirectoryListing::Files::isDirectory(const String& path) const {
    bool present;
    Type type;
    if (!known(path, present, type)) return typeOf(path.c_str()) == DIRECTORY;
    return present && type == DIRECTORY;
}

long DirectoryListing::getReadings() { return readings; }

std::vector<String> DirectoryListing::names(Type type, const char* pattern) const {
    std::vector<String> found;
    // Only the pattern's first character is looked at, so "*" leaves out ".x" while ".*" lists it.
    bool hidden = pattern[0] == '.';
    for (const Entry& entry : entries) {
        if (entry.type != type) continue;
        if (entry.name.c_str()[0] == '.' && !hidden) continue;
        if (Tcl_StringCaseMatch(entry.name.c_str(), pattern, 0) != 0) found.push_back(entry.name);
    }
    return found;
}

std::vector<String> DirectoryListing::find(Type type, const std::vector<const char*>& patterns,
                                           bool full) const {
    std::vector<String> found;
    // A name that matches several patterns appears once for each: "a*" and "*.v" both give "a.v".
    for (const char* pattern : patterns) {
        for (const String& name : names(type, pattern)) {
            if (!full) {
                found.push_back(name);
                continue;
            }
            _jyx_telva_utl::StringBuffer path;
            path << directory << "/" << name;
            found.push_back(String(path.makeString()));
        }
    }
    return found;
}

bool exists(const String& path) {
    struct stat status;
    return !path.isEmpty() && ::stat(path.c_str(), &status) == 0;
}

bool isRegularFile(const String& path) {
    return !path.isEmpty() && typeOf(path.c_str()) == DirectoryListing::REGULAR_FILE;
}

namespace {

// The last "." of the last path component, or null.
const char* extensionStart(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot != nullptr && (slash == nullptr || slash < dot) ? dot : nullptr;
}

}  // namespace

String fileExtension(const String& path) {
    if (path.isNull()) return path;
    const char* dot = extensionStart(path.c_str());
    return String(dot != nullptr ? dot : "");
}

String fileRootname(const String& path) {
    if (path.isNull()) return path;
    const char* dot = extensionStart(path.c_str());
    // For "lib/a.vhd" the dot is at offset 5, so the result is "lib/a".
    return dot == nullptr ? path : String(path.c_str(), unsigned(dot - path.c_str()));
}

std::string findOnSearchPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::string();
    std::string directories(path);
    size_t start = 0;
    for (;;) {
        size_t end = directories.find(':', start);
        // An empty entry comes out as an empty text: "/bin::/usr/bin" gives "/bin", then "" for
        // start 5 and end 5, then "/usr/bin" from 6 to the end.
        std::string directory =
            directories.substr(start, end == std::string::npos ? end : end - start);
        std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + program;
        struct stat status;
        // The regular-file test is needed because directories usually pass the X_OK check as well.
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // Checked after the candidate, so the last entry, which has no ':' behind it, is still
        // tried.
        if (end == std::string::npos) return std::string();
        start = end + 1;
    }
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
