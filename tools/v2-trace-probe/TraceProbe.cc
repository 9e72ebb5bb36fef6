// v2_trace_probe: the trace recorder of the simulated program played over a
// memory image, for tests and for looking at what a traced run records.
//
//   v2_trace_probe --types DB --image FACTS [--string-limit N] SCHEDULE OUTDIR
//   v2_trace_probe --help
//
// DB is the program's types database (v2_types_db import), FACTS a memory
// image (src/debuggee/MemoryImage.h). The probe maps the image's ranges that
// lie below 2 GiB at their own addresses, at any alignment (the pages that
// hold them; common/TraceRecorder.h: mapImageBelow2GiB); reading outside the ranges
// is a bad address. It sets the SystemC layout values from the database
// and the text limit of character pointers (light::stringLimit, 256 unless
// --string-limit gives another; below 1 texts are not cut), arms the
// C-exception guard and records into OUTDIR/trace.wave (a wave database) and
// OUTDIR/trace.script (a binary script), both fresh (OUTDIR is made when
// missing). SCHEDULE is run one directive a line (common/TraceRecorder.h:
// runSchedule): trace, write, write_at, unknown, boolean, memory, time,
// delta. It prints one line per directive with its outcome, then the two
// files as `v2_wave_db dump FILE --events` and `v2_binary_script dump FILE`
// print them (the tools beside this program):
//
//   2 trace x i 0x1000a000: track 0
//   3 write x: ok
//   4 time 10: now 10
//   5 write y: bad address
//   == wave database OUT/trace.wave
//   ...
//   == binary script OUT/trace.script
//   ...
//
// Exit status: 0 when every line ran and both files were printed; 1 when a
// file cannot be read or written (a folder given as FACTS: "not a facts
// file: FACTS"), a line could not run (one line on standard error each,
// "v2_trace_probe: SCHEDULE: line N: REASON", such as a time past the last
// one the wave database holds) or a dump failed; 2 for a wrong command line.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "access/Light.h"
#include "common/ProbeSetup.h"
#include "common/ToolMain.h"
#include "common/TraceRecorder.h"
#include "debuggee/MemoryImage.h"
#include "object/Object.h"
#include "types/TypesData.h"
#include "utl/Exception.h"

extern char** environ;

namespace {

using _jyx_telva_utl::Exception;
namespace trace_probe = _jyx_telva_v2::trace_probe;

const char kTool[] = "v2_trace_probe";

const char kUsage[] =
    "Usage: v2_trace_probe --types DB --image FACTS [--string-limit N] SCHEDULE OUTDIR\n"
    "       v2_trace_probe --help\n"
    "\n"
    "Maps the memory image FACTS (its ranges below 2 GiB) at its own addresses,\n"
    "sets the SystemC layout values from the types database DB, and records the\n"
    "traces of SCHEDULE into OUTDIR/trace.wave (wave database) and\n"
    "OUTDIR/trace.script (binary script). SCHEDULE has one directive a line:\n"
    "  trace NAME TYPE ADDRESS [TLMKIND [CODE]]   write NAME   write_at NAME TIME\n"
    "  unknown NAME   boolean NAME 0|1   memory ADDRESS HEXBYTES\n"
    "  time TICKS   delta\n"
    "Prints each directive with its outcome, then both files as\n"
    "v2_wave_db dump --events and v2_binary_script dump print them.\n"
    "--string-limit N cuts texts of character pointers at N (default 256).\n"
    "\n"
    "Exit status 0 when every line ran; 1 when a file cannot be read or\n"
    "written, a line could not run or a dump failed; 2 for a wrong command line.\n";

int usageError(const std::string& what) {
    std::cerr << kTool << ": " << what << "\n" << kUsage;
    return 2;
}

// The folder of this program (the dump tools are its neighbours).
std::string ownFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string text(path);
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

// Runs a neighbouring tool with `arguments`, its output going where ours
// goes; answers whether it succeeded.
bool runNeighbour(const std::string& tool, std::vector<std::string> arguments) {
    std::cout.flush();
    const std::string program = ownFolder() + "/" + tool;
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::cerr << kTool << ": cannot run " << program << "\n";
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int run(std::vector<std::string> arguments) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    _jyx_telva_v2::tools::ProbeFiles files;
    int32_t limit = 256;
    try {
        files = _jyx_telva_v2::tools::takeProbeFiles(arguments);
    } catch (Exception* e) {
        return usageError(std::string(e->toOneLine().c_str()));
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--string-limit") continue;
        char* end = nullptr;
        const std::string& value = i + 1 < arguments.size() ? arguments[i + 1] : "";
        errno = 0;
        const long number = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
            return usageError("--string-limit needs a number");
        limit = int32_t(number);
        arguments.erase(arguments.begin() + long(i), arguments.begin() + long(i) + 2);
        break;
    }
    if (arguments.size() != 2) return usageError("want SCHEDULE and OUTDIR");
    const std::string& schedulePath = arguments[0];
    const std::string& folder = arguments[1];
    std::string current = files.types;
    try {
        _jyx_telva_object::ObjRef<_jyx_telva_v2::types::TypesData> types(
            _jyx_telva_v2::types::TypesData::read(files.types.c_str()));
        current = files.facts;
        const _jyx_telva_v2::debuggee::MemoryImage image =
            _jyx_telva_v2::debuggee::MemoryImage::read(files.facts);
        trace_probe::mapImageBelow2GiB(image);
        _jyx_telva_v2::tools::setSystemCLayout(types);
        _jyx_telva_utl::Local<int32_t> textLimit(_jyx_telva_v2::access::light::stringLimit, limit);
        _jyx_telva_utl::CExceptionHandler::initHandler();

        current = schedulePath;
        std::ifstream schedule(schedulePath);
        if (!schedule) Exception::throwException("cannot be read");
        current = folder;
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            Exception::throwException(std::strerror(errno));
        const std::string wave = folder + "/trace.wave";
        const std::string script = folder + "/trace.script";
        unlink(wave.c_str());  // fresh files, never appended to

        bool all;
        {
            trace_probe::TraceRecorder recorder(wave, script);
            std::ostringstream errors;
            all = trace_probe::runSchedule(recorder, types, image, schedule, std::cout, errors);
            std::istringstream lines(errors.str());
            for (std::string line; std::getline(lines, line);)
                std::cerr << kTool << ": " << schedulePath << ": " << line << "\n";
            current = folder;
            recorder.close();
        }
        std::cout << "== wave database " << wave << "\n";
        const bool waveDumped = runNeighbour("v2_wave_db", {"dump", wave, "--events"});
        std::cout << "== binary script " << script << "\n";
        const bool scriptDumped = runNeighbour("v2_binary_script", {"dump", script});
        return all && waveDumped && scriptDumped ? 0 : 1;
    } catch (Exception* e) {
        std::cout.flush();
        std::cerr << kTool << ": " << current << ": " << std::string(e->toOneLine().c_str())
                  << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) { return _jyx_telva_v2::tools::runProbe(kTool, argc, argv, run); }
