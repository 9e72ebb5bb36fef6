// Lists the entries of a directory, one at a time into an output stream or
// all of them into a collector. "." and ".." are skipped (a name that merely
// begins with dots, such as "..x", is listed); the order is the system's
// (readdir).
//
// Nothing here throws: a directory that cannot be opened lists as empty. A
// Directory belongs to one thread.
#ifndef UTL_DIRECTORY_H
#define UTL_DIRECTORY_H

#include <memory>

#include "utl/Collector.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

class Directory {
  public:
    enum Mode : int {
        // The directory path and the entry name joined as path elements
        // (no doubled "/" when the path ends with one).
        FULL_PATH = 0,
        // The entry name alone.
        NAME_ONLY = 1,
        // Any other value writes nothing and ends the listing.
    };

    // Opens `path` for listing (nothing to list for an empty path or a
    // directory that cannot be opened).
    Directory(const String& path, Mode mode);
    // Closes the directory when still open.
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Writes the next entry to `out`; false when there is none (the
    // directory is closed at its end).
    bool operator>>(OutputStream& out);

    // Hands every entry to `collector` until it answers false.
    static void listFiles(const String& path, Mode mode, Collector<const String>& collector);
    // Hands on every entry whose extension (the text after the last ".", as
    // StringTokenizer::getExtension takes it) differs from `extension`,
    // compared without regard to case. Entries with the extension are
    // passed over.
    static void listFilesWithExtension(const String& path, Mode mode, const String& extension,
                                       Collector<const String>& collector);

    class Impl;

  private:
    std::unique_ptr<Impl> impl;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_DIRECTORY_H
