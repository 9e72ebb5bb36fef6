// Directory listings.
#include "utl/Directory.h"

#include <dirent.h>

#include <cstring>

#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_utl {

// Holds the open directory handle. A null `dir` means there is nothing more to list, whether the
// open failed or the end was reached.
class Directory::Impl {
  public:
    Impl(const String& path, Mode mode)
        : path(path), mode(mode), dir(path.isEmpty() ? nullptr : ::opendir(path)) {}
    ~Impl() { close(); }

    bool next(OutputStream& out) {
        // Goes round again only after "." or ".."; any other entry leaves the function.
        for (;;) {
            if (dir == nullptr) return false;
            struct dirent* entry = ::readdir(dir);
            // readdir returns null both at the end and on an error, so either one ends the
            // listing. Closing here makes later calls stop at the null test above.
            if (entry == nullptr) {
                close();
                return false;
            }
            const char* name = entry->d_name;
            if (name[0] == '\0') return false;
            // Only the directory itself and its parent: "..x" or "..." is an
            // entry like any other.
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            switch (mode) {
                case FULL_PATH: {
                    StringBuffer joined(80, true);
                    joined << path;
                    joined.chainPathElement(name);
                    out << String(joined);
                    return true;
                }
                case NAME_ONLY:
                    out << name;
                    return true;
            }
            // Reached only with a mode outside the enum. The handle stays open until the
            // destructor closes it.
            return false;
        }
    }

  private:
    // May run twice, at the end of the listing and again in the destructor; resetting `dir`
    // prevents a second closedir.
    void close() {
        if (dir != nullptr) ::closedir(dir);
        dir = nullptr;
    }

    String path;
    Mode mode;
    DIR* dir;
};

Directory::Directory(const String& path, Mode mode) : impl(new Impl(path, mode)) {}

Directory::~Directory() {}

bool Directory::operator>>(OutputStream& out) { return impl->next(out); }

void Directory::listFiles(const String& path, Mode mode, Collector<const String>& collector) {
    Directory directory(path, mode);
    for (;;) {
        // A new buffer for each entry, since the next name would otherwise be added to the
        // previous one.
        StringBuffer entry(80, true);
        if (!(directory >> entry) || entry.getLength() == 0) return;
        if (!collector.collect(String(entry))) return;
    }
}

namespace impl {
namespace {

// Passes over the entries with one extension.
class MyFilter : public Collector<const String> {
  public:
    MyFilter(const String& extension, Collector<const String>& target)
        : extension(extension), target(target) {}
    // The answer true for a passed-over entry means "go on"; false would make listFiles stop at
    // the first match. With extension "o", "a.o" and "a.O" are dropped and "a.c" reaches the
    // target, whose own answer is returned.
    bool collect(const String entry) override {
        String entryExtension = StringTokenizer::getExtension(entry, ".");
        if (StringUtilities::equalNotSensitive(entryExtension, extension)) return true;
        return target.collect(entry);
    }

  private:
    String extension;
    Collector<const String>& target;
};

}  // namespace
}  // namespace impl

void Directory::listFilesWithExtension(const String& path, Mode mode, const String& extension,
                                       Collector<const String>& collector) {
    // The filter refers to `collector` without owning it, which is enough because listFiles
    // finishes before the filter goes out of scope.
    impl::MyFilter filter(extension, collector);
    listFiles(path, mode, filter);
}

}  // namespace _jyx_telva_utl
