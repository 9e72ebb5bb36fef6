// v2_types_db: makes and dumps types databases, for tests and demos (the
// program itself only reads them).
//
//   v2_types_db dump FILE
//   v2_types_db build DESCRIPTION OUT
//   v2_types_db import ELF OUT
//   v2_types_db notes REPORT
//   v2_types_db --help
//
// Exit status: 0 on success; 1 when a file cannot be read, is damaged or is
// refused (anything but a regular file is, at once), or the output cannot be
// written (one line on standard error naming the file; no output file is
// left); 2 for a wrong command line.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/ToolMain.h"
#include "object/Object.h"
#include "types/TypeRecords.h"
#include "types/TypesData.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/LineReader.h"
#include "utl/SystemIO.h"
#include "v2-types-db/Description.h"
#include "v2-types-db/DwarfImporter.h"
#include "v2-types-db/TypesDbWriter.h"

namespace {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::FileUtilities;
using _jyx_telva_utl::LineReader;
using _jyx_telva_utl::SystemIO;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::impl::TypeUtilities;
using namespace _jyx_telva_v2::types_db;

const char kUsage[] =
    "Usage: v2_types_db dump FILE\n"
    "       v2_types_db build DESCRIPTION OUT\n"
    "       v2_types_db import ELF OUT\n"
    "       v2_types_db notes REPORT\n"
    "       v2_types_db --help\n"
    "\n"
    "dump    prints the diagnostic dump of the types database FILE (with the\n"
    "        source index when V2_HOME names an installation whose\n"
    "        tcl/v2/types.tcl holds the source-index filters).\n"
    "build   makes the types database OUT from a plain-text description (see\n"
    "        docs/types-database.md); errors name the line.\n"
    "import  makes the types database OUT from the DWARF 4 debug information\n"
    "        of the 32-bit ELF file ELF: one object-file bundle; what the\n"
    "        records cannot hold is skipped and counted.\n"
    "notes   reads REPORT, the output of an import kept in a file (as a\n"
    "        project's build keeps it), and prints one line with the count of\n"
    "        its notes (what was skipped, types kept under a spelt-out name)\n"
    "        and the file's name; nothing when it has none.\n"
    "\n"
    "Exit status 0 on success; 1 when a file cannot be read, is damaged or\n"
    "is refused (one line on standard error, no output file left); 2 for a\n"
    "wrong command line.\n";

int usageError(const char* what) {
    SystemIO::err() << "v2_types_db: " << what << "\n" << kUsage;
    return _jyx_telva_v2::tools::kExitUsage;
}

// One line on standard error: the message, after the file it concerns
// unless the message names that file already.
int failure(const std::string& file, const std::string& message) {
    SystemIO::err() << _jyx_telva_utl::toolMessage("v2_types_db", file, message).c_str() << "\n";
    return _jyx_telva_v2::tools::kExitFailure;
}

// Runs `action`, turning what it throws into one line on standard error.
template <class Action>
int guarded(const std::string& file, const Action& action) {
    try {
        return action();
    } catch (Exception* e) {
        return failure(file, std::string(e->toOneLine().c_str()));
    } catch (const std::bad_alloc&) {
        return failure(file, "out of memory");
    } catch (const std::exception& e) {
        return failure(file, e.what());
    }
}

int dump(const std::string& file) {
    // The source index is built through the installation's filters.
    if (const char* home = std::getenv("V2_HOME")) {
        const std::string filters = std::string(home) + "/tcl/v2/types.tcl";
        _jyx_telva_tcl::utl::TclObject command;
        command << "source" << filters.c_str();
        command.eval();
    }
    return guarded(file, [&] {
        _jyx_telva_object::ObjRef<TypesData> data(TypesData::read(file.c_str()));
        // The dump walks the whole image: a handle it meets that names no
        // record makes the image damaged, however the dump showed it.
        TypeUtilities::resetDamagedHandles();
        data->print(SystemIO::out());
        SystemIO::out().flush();
        if (const uint64_t damaged = TypeUtilities::getDamagedHandleCount()) {
            char text[120];
            std::snprintf(
                text, sizeof text, "damaged: %llu references name no record, the first 0x%08X",
                (unsigned long long)damaged, unsigned(TypeUtilities::getFirstDamagedHandle()));
            return failure(file, text);
        }
        return 0;
    });
}

// Why a file could not be opened: the system's text, or that it is no
// regular file.
std::string reason(int error) {
    return error == EINVAL ? "not a regular file" : std::strerror(error);
}

std::string summary(const TypesDbWriter& writer) {
    char text[200];
    std::snprintf(text, sizeof text, "%zu types (%zu equal ones merged, %zu left unnamed)",
                  writer.getTypeCount() - writer.getDuplicateCount(), writer.getDuplicateCount(),
                  writer.getUnnamedCount());
    return text;
}

// The types skipped because a different one had their name first.
void printConflicts(const TypesDbWriter& writer) {
    for (const std::string& name : writer.getConflicts()) {
        SystemIO::out() << "skipped a second, different type named " << name.c_str() << "\n";
    }
}

int build(const std::string& description, const std::string& out) {
    // Anything but a regular file is refused at once (a FIFO would block).
    FILE* file = FileUtilities::fopenRegularFile(description.c_str());
    if (file == nullptr) return failure(description, "cannot be read: " + reason(errno));
    LineReader lines(file);
    TypesDbWriter writer;
    if (guarded(description, [&] { return readDescription(lines, writer), 0; }) != 0) return 1;
    if (guarded(out, [&] { return writer.write(out), 0; }) != 0) return 1;
    SystemIO::out() << "Wrote " << out.c_str() << ": " << summary(writer).c_str() << "\n";
    printConflicts(writer);
    return 0;
}

int import(const std::string& elf, const std::string& out) {
    bool notRegular = false;
    const int probe = FileUtilities::openRegularFile(elf.c_str(), O_RDONLY, &notRegular);
    if (probe >= 0) close(probe);
    if (notRegular) return failure(elf, "cannot be read: " + reason(errno));
    const auto start = std::chrono::steady_clock::now();
    TypesDbWriter writer;
    ImportReport report;
    if (guarded(elf, [&] { return importElf(elf, writer, report), 0; }) != 0) return 1;
    if (guarded(out, [&] { return writer.write(out), 0; }) != 0) return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto& o = SystemIO::out();
    o << "Wrote " << out.c_str() << ": " << summary(writer).c_str() << ", "
      << unsigned(report.functions) << " functions, " << unsigned(report.variables)
      << " variables, " << unsigned(report.typeNames) << " type names from "
      << unsigned(report.units) << " compilation units";
    char time[40];
    std::snprintf(time, sizeof time, " in %.3f s\n", seconds);
    o << time;
    for (const auto& skipped : report.skipped) {
        o << "skipped " << unsigned(skipped.second) << ": " << skipped.first.c_str() << "\n";
    }
    printConflicts(writer);
    o << unsigned(report.unformed.size())
      << " types keep a spelt-out name (their ABI name cannot be formed)\n";
    for (const auto& type : report.unformed) {
        o << "  " << type.first.c_str() << ": " << type.second.c_str() << "\n";
    }
    return 0;
}

// The notes of an import's report (what `import` prints), a line each:
// each kind of thing skipped ("skipped N: WHAT"), each second type
// skipped, each type that keeps a spelt-out name ("N types keep a
// spelt-out name" and the N lines of its list).
int notes(const std::string& report) {
    FILE* file = FileUtilities::fopenRegularFile(report.c_str());
    if (file == nullptr) return failure(report, "cannot be read: " + reason(errno));
    LineReader lines(file);
    unsigned long long count = 0;
    const int status = guarded(report, [&] {
        static const char kSecond[] = "skipped a second, different type named ";
        static const char kSpelt[] = " types keep a spelt-out name";
        std::string line;
        for (;;) {
            const LineReader::Result result = lines.next(line);
            if (result == LineReader::kFailed)
                Exception::throwException(
                    _jyx_telva_utl::String(std::strerror(lines.getFailure())));
            // A report's lines are the tool's own: a line too long or
            // holding a NUL byte is none of them, and ends the reading.
            if (result != LineReader::kLine) break;
            unsigned long long n = 0;
            int used = 0;
            if (line.compare(0, sizeof kSecond - 1, kSecond) == 0) {
                ++count;
            } else if (std::sscanf(line.c_str(), "skipped %llu: %n", &n, &used) == 1 && used > 0) {
                ++count;
            } else if (std::isdigit((unsigned char)line[0]) &&
                       std::sscanf(line.c_str(), "%llu%n", &n, &used) == 1 &&
                       line.compare(used, sizeof kSpelt - 1, kSpelt) == 0) {
                count += n;
            }
        }
        return 0;
    });
    if (status != 0) return status;
    if (count > 0) {
        SystemIO::out() << "v2_types_db: " << count << (count == 1 ? " note" : " notes")
                        << " from the types import (what it skipped, types named in full): "
                        << report.c_str() << "\n";
    }
    return 0;
}

int run(int argc, char** argv) {
    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        SystemIO::out() << kUsage;
        return 0;
    }
    if (command == "dump") {
        if (argc != 3) return usageError("dump takes one file");
        return dump(argv[2]);
    }
    if (command == "build") {
        if (argc != 4) return usageError("build takes a description and an output file");
        return build(argv[2], argv[3]);
    }
    if (command == "import") {
        if (argc != 4) return usageError("import takes an ELF file and an output file");
        return import(argv[2], argv[3]);
    }
    if (command == "notes") {
        if (argc != 3) return usageError("notes takes one report");
        return notes(argv[2]);
    }
    return usageError(("unknown command \"" + command + "\"").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // The types database's file names and source index go through Tcl.
    return _jyx_telva_v2::tools::runTool("v2_types_db", argc, argv, run,
                                         _jyx_telva_v2::tools::Needs::Tcl);
}
