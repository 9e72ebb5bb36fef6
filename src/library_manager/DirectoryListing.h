// The library tree's questions to the disk: one reading of a directory, and
// the few file tests and path texts the nodes need.
//
// A DirectoryListing reads a directory once and answers what Tcl's
//
//   glob -nocomplain [-tails] -directory DIRECTORY -type d|f PATTERN...
//
// would: for each pattern in turn, the entries of that type whose name
// matches it (Tcl's matcher, Tcl_StringCaseMatch: case sensitive, '*', '?',
// '[...]', backslash escapes), in the directory's order; a name beginning
// with "." (".", ".." included) only for a pattern beginning with "."; the
// type of a symbolic link that of its target (a broken link is neither);
// names converted from the system encoding as Tcl converts them. A directory
// that cannot be read lists nothing (getError says why).
//
// Why not glob itself: glob reads the directory once per pattern and asks
// the type of every name with a system call, where the entry's own type
// mostly answers. A library of 10 000 units and 20 000 files is listed with
// four globs and 24 patterns: some 700 000 entries read and 30 000 stat
// calls with glob, one reading of 30 000 entries here.
//
// A reading also answers for the names of its directory afterwards, while it
// is current: the directory's modification time is still the one it had
// when it was read, and that time lay at least a second before the reading
// (a change in the same tick of the file system's clock as the reading
// could otherwise leave the time as it was). A unit of a library asks the
// library's reading for its documentation, reports and generated files
// instead of asking the disk for each name that is not there (Files).
//
// The file tests take paths literally: exists (stat succeeds, following
// links) and isRegularFile. fileExtension and fileRootname give what Tcl's
// `file extension` and `file rootname` give: the extension is the text from
// the last "." of the last path component ("a.b/c" has none, ".bashrc" is
// all extension), the root name the path without it.
//
// Nothing here evaluates Tcl, so no name is ever read as code. Main thread
// (the Tcl encoding calls).
#ifndef LIBRARY_MANAGER_DIRECTORYLISTING_H
#define LIBRARY_MANAGER_DIRECTORYLISTING_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_utl::String;

class DirectoryListing {
  public:
    enum Type { DIRECTORY, REGULAR_FILE, OTHER };

    // Reads `directory` (nothing for a null or empty path or one that
    // cannot be read).
    explicit DirectoryListing(const String& directory);

    // The names of the entries of `type` matching `pattern`, in order.
    std::vector<String> names(Type type, const char* pattern) const;
    // The same for each pattern in turn, concatenated; with `full`, each
    // name joined to the directory ("DIRECTORY/NAME", as glob without
    // -tails).
    std::vector<String> find(Type type, const std::vector<const char*>& patterns, bool full) const;

    const String& getDirectory() const { return directory; }
    // Why the directory could not be read (errno); 0 when it was, or for an
    // empty path.
    int getError() const { return error; }
    // Whether the reading still stands for the directory (see the top); one
    // stat of the directory, or none when a CheckScope already asked.
    bool isCurrent() const;

    // While one lives (they nest), each reading stats its directory at most
    // once and keeps the answer until the outermost one ends: a fill of the
    // library tree asks once per library, not once per unit and file test.
    class CheckScope {
      public:
        CheckScope();
        ~CheckScope();
        CheckScope(const CheckScope&) = delete;
        CheckScope& operator=(const CheckScope&) = delete;
    };
    // The type of the entry `name` as read; false when there is none.
    bool lookup(const String& name, Type& type) const;
    bool lookup(std::string_view name, Type& type) const;
    // How many directories were read in this process (tests, diagnostics).
    static long getReadings();

    // The file tests for paths directly in the directory of a current
    // reading (null: none), answered by the reading; others by the disk.
    class Files {
      public:
        explicit Files(const DirectoryListing* current) : current(current) {}
        bool exists(const String& path) const;
        bool isRegularFile(const String& path) const;
        bool isDirectory(const String& path) const;
        // Whether the reading itself lists `path` as a regular file (false
        // when it does not answer for it: no disk test).
        bool isKnownRegularFile(const String& path) const;

      private:
        // The type of `path` from the reading; false when the reading does
        // not answer for it (no reading, another directory).
        bool known(const String& path, bool& present, Type& type) const;
        const DirectoryListing* current;
    };

  private:
    struct Entry {
        String name;
        Type type;
    };
    String directory;
    int error = 0;
    std::vector<Entry> entries;
    // The directory's modification time before the reading (seconds,
    // nanoseconds) and the time the reading was taken; 0 when unknown.
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    long long readSeconds = 0;
    // The answer of isCurrent in the CheckScope of that number (0: none).
    mutable unsigned long checkedIn = 0;
    mutable bool checkedAnswer = false;
    // Name -> index of its entry, made at the first lookup; the keys are
    // the entries' own texts (the entries do not change after the reading).
    mutable std::unordered_map<std::string_view, size_t> index;
    // One bit per hash value of the names (made with the index): a clear
    // bit means no such name.
    mutable std::vector<uint64_t> presence;
};

// Whether `path` exists (a link counts by its target).
bool exists(const String& path);
// Whether `path` is a regular file (a link counts by its target).
bool isRegularFile(const String& path);
// Tcl's `file extension` and `file rootname` of `path`; null for null.
String fileExtension(const String& path);
String fileRootname(const String& path);
// The first executable regular file named `program` in the directories of
// PATH (an empty entry is the current directory, as for the shell); empty
// when there is none. The companions are started from it without a shell.
std::string findOnSearchPath(const char* program);

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_DIRECTORYLISTING_H
