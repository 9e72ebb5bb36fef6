// What the benchmarks of the library tree share: the main document with a
// library manager and a Librarian (made once, on the interpreter the
// benchmark started), and synthetic libraries of N units made once per run
// under V2_BENCH_DIR (else TMPDIR or /tmp), dated a minute back (a library
// not being changed: its units may take the library's reading for their
// files, DirectoryListing::isCurrent) and removed at exit.
#ifndef BENCH_LIBRARYBENCHSUPPORT_H
#define BENCH_LIBRARYBENCHSUPPORT_H

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/StructuredModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/Librarian.h"
#include "library_manager/LibraryHost.h"
#include "library_manager/LibraryManager.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"

namespace library_bench {

// The main document with the library lists, a library manager and a
// Librarian; `startInterpreter` makes the interpreter first. Made once.
inline _jyx_telva_document::Document* mainDocument(const std::function<void()>& startInterpreter) {
    using _jyx_telva_document::Document;
    using namespace _jyx_telva_v2::library_manager;
    static Document* main = [&] {
        startInterpreter();
        _jyx_telva_document::tcl::createCommands();
        _jyx_telva_object::CollectQueue::singleton();
        Document* document = Document::getMainDocument();
        LibraryListsBuilder(document).doBuild(nullptr);
        document->addModel(LibraryManager::ID, new LibraryManager());
        document->addModel(Librarian::ID, new Librarian(document));
        return document;
    }();
    return main;
}

// The libraries of one run: `root` names the folder made for them
// ("v2-library-bench"), `writeUnits` writes a library's files into its
// directory.
class Libraries {
  public:
    Libraries(std::string root, std::function<void(const std::string&, int)> writeUnits)
        : rootName(std::move(root)), writeUnits(std::move(writeUnits)) {}
    ~Libraries() {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }

    // The directory of the library of `units` units, written at the first
    // call.
    std::string of(int units) {
        auto found = made.find(units);
        if (found != made.end()) return found->second;
        if (root.empty()) {
            const char* base = std::getenv("V2_BENCH_DIR");
            if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
            std::string parent = base != nullptr && *base == '/' ? base : "/tmp";
            ::mkdir(parent.c_str(), 0755);
            std::string pattern = parent + "/" + rootName + "-XXXXXX";
            if (::mkdtemp(&pattern[0]) == nullptr) std::abort();
            root = pattern;
        }
        std::string directory = root + "/lib" + std::to_string(units);
        ::mkdir(directory.c_str(), 0755);
        writeUnits(directory, units);
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 60;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, directory.c_str(), times, 0);
        made[units] = directory;
        return directory;
    }

  private:
    std::string rootName;
    std::function<void(const std::string&, int)> writeUnits;
    std::string root;
    std::map<int, std::string> made;
};

// Makes `directory` the one normal library ("lib") of `main` and drops
// every tree.
inline void useLibrary(_jyx_telva_document::Document* main, const std::string& directory) {
    _jyx_telva_tcl::utl::TclObject list;
    list.makeEmptyList();
    list << "lib" << directory.c_str();
    dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
        main->getModel(_jyx_telva_v2::Interfaces::LibrariesMap))
        ->setValue(list);
    _jyx_telva_v2::library_manager::LibraryManager::getLibrarian()->update();
    _jyx_telva_object::Finalizer::run();
}

}  // namespace library_bench

#endif  // BENCH_LIBRARYBENCHSUPPORT_H
