// v2_design: makes, prints and checks design database files (".dgn"), for
// the run-time library's elaboration output, tests and benchmarks (the
// program itself only reads them).
//
//   v2_design write DESCRIPTION OUT.dgn [--types DB] [--r N]
//   v2_design write --synthetic N --seed S OUT.dgn [--r N]
//   v2_design dump FILE
//   v2_design check FILE
//   v2_design shell FILE.dgn [--types DB] [--image FACTS]
//   v2_design --help
//
// Exit status: 0 on success; 1 when a file cannot be read, is damaged or is
// refused, or the output cannot be written (one line on standard error; no
// output file is left); 2 for a wrong command line.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ToolMain.h"
#include "debuggee/MemoryImage.h"
#include "design/DesignMemory.h"
#include "object/Object.h"
#include "systemc/Introspection.h"
#include "tcl/TclObject.h"
#include "types/TypesData.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/LineReader.h"
#include "utl/SystemIO.h"
#include "v2-design/Description.h"
#include "v2-design/DesignTool.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::FileUtilities;
using _jyx_telva_utl::LineReader;
using _jyx_telva_utl::SystemIO;
using _jyx_telva_v2::design::DesignMemory;
using namespace _jyx_telva_v2::design_tool;

// This name starts each error line that usageError prints and is also passed to toolMessage and
// runTool, so messages from all three paths name the same program.
const char kTool[] = "v2_design";

// Goes to standard output for --help but to standard error after a wrong command line. The limits
// and options it describes are parsed by hand in write, shell and run, so a change there needs one
// here too.
const char kUsage[] =
    "Usage: v2_design write DESCRIPTION OUT.dgn [--types DB] [--r N]\n"
    "       v2_design write --synthetic N --seed S OUT.dgn [--r N]\n"
    "       v2_design dump FILE\n"
    "       v2_design check FILE\n"
    "       v2_design shell FILE.dgn [--types DB] [--image FACTS]\n"
    "       v2_design --help\n"
    "\n"
    "write   makes the design database OUT.dgn from a plain-text description\n"
    "        (format in tools/v2-design/Description.h; errors name the line),\n"
    "        or a synthetic design of N elements. --types DB fills the field\n"
    "        names of elements that have none from the types database DB;\n"
    "        --r N stores N as the file's random value (reproducible files).\n"
    "dump    prints the header values and every element field by field.\n"
    "check   reads and validates FILE; prints \"ok\" and the next identifier.\n"
    "shell   reads requests from standard input, one a line, over the design\n"
    "        namespace of FILE.dgn (with the types database DB and the memory\n"
    "        image FACTS when given): list [OPTIONS] PATHS (the namespace\n"
    "        command's -tree -kind -name -limit -unlimited; one namespace path\n"
    "        per node), describe PATH, resolve DESCRIPTOR, acquire PATH\n"
    "        [STAGES] (the acquisition value's word list), watch PATH RADIX\n"
    "        (the watch's text over the image). With DB, the design root\n"
    "        lists the program's global variables through the source-index\n"
    "        filters of the installation V2_HOME names (tcl/v2/types.tcl).\n"
    "        A failed request answers \"error: ...\" and makes the exit\n"
    "        status 1.\n"
    "\n"
    "Exit status 0 on success; 1 when a file cannot be read, is damaged or\n"
    "is refused (one line on standard error, no output file left); 2 for a\n"
    "wrong command line.\n";

// Returns the status as well as printing, so that a parser can leave with a single `return
// usageError(...)`.
int usageError(const char* what) {
    SystemIO::err() << kTool << ": " << what << "\n" << kUsage;
    return _jyx_telva_v2::tools::kExitUsage;
}

// The counterpart of usageError for a command line that was right but whose work failed: one line
// naming the file, without the usage text.
int failure(const std::string& file, const std::string& message) {
    SystemIO::err() << _jyx_telva_utl::toolMessage(kTool, file, message).c_str() << "\n";
    return _jyx_telva_v2::tools::kExitFailure;
}

// Runs an action and turns a thrown Exception or a failed allocation into one line about `file`
// and a failure status. Exceptions are thrown as pointers here, hence the catch by pointer; other
// types pass through. The action must return an int, so callers that only assign something end
// with `, 0`, and a result other than 0 tells them to stop.
template <class Action>
int guarded(const std::string& file, const Action& action) {
    try {
        return action();
    } catch (Exception* e) {
        return failure(file, std::string(e->toOneLine().c_str()));
    } catch (const std::bad_alloc&) {
        return failure(file, "out of memory");
    }
}

// A number argument of the command line, or -1 when it is none.
long long numberArgument(const char* text, long long low, long long high) {
    // strtoll reports overflow only through errno and never clears it, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
    long long value = std::strtoll(text, &end, 0);
    // The empty text needs its own test: strtoll stops at once with value 0 and `end` on the
    // terminator, which would otherwise pass as a 0. Trailing characters are refused too, so "12x"
    // gives -1.
    if (*text == '\0' || *end != '\0' || errno != 0 || value < low || value > high) return -1;
    return value;
}

// Options and file names may be mixed in any order, so the words are only collected first. What
// they mean together is checked once all are known, before any file is opened or any design made.
int write(int argc, char** argv) {
    std::string description, out, typesFile;
    // For the element count and the seed, -1 means "not given", which works because their accepted
    // ranges start at 0. The random value may be negative, so it has the separate flag haveR.
    long long synthetic = -1, seed = -1, r = 0;
    bool haveR = false;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--types" || arg == "--synthetic" || arg == "--seed" || arg == "--r") {
            if (i + 1 >= argc) return usageError((arg + " needs a value").c_str());
            const char* value = argv[++i];
            if (arg == "--types") {
                typesFile = value;
            } else if (arg == "--synthetic") {
                synthetic = numberArgument(value, 0, 100000000);
                if (synthetic < 0) return usageError("--synthetic takes 0 to 100000000 elements");
            } else if (arg == "--seed") {
                // The upper limit is the largest 32-bit value, so the later conversion to unsigned
                // does not change the seed.
                seed = numberArgument(value, 0, 0xFFFFFFFFll);
                if (seed < 0) return usageError("--seed takes 0 to 4294967295");
            } else {
                r = numberArgument(value, INT32_MIN, INT32_MAX);
                // -1 is a legal value here and also what numberArgument returns for a bad one, so
                // the text decides: "-1" is accepted, while "abc", which gives -1 as well, is
                // refused.
                if (r == -1 && std::strcmp(value, "-1") != 0)
                    return usageError("--r takes a signed 32-bit number");
                haveR = true;
            }
        } else {
            files.push_back(arg);
        }
    }
    ObjRef<DesignMemory> memory;
    if (synthetic >= 0) {
        if (files.size() != 1 || !typesFile.empty())
            return usageError("write --synthetic takes one output file and no --types");
        out = files[0];
        // Without --seed the seed is 1, so repeated runs ask for the same design.
        memory = makeSyntheticDesign((unsigned long)synthetic, unsigned(seed < 0 ? 1 : seed));
    } else {
        // A seed has a use only with --synthetic, so giving one along with a description is
        // refused instead of being ignored.
        if (files.size() != 2 || seed >= 0)
            return usageError("write takes a description and an output file");
        description = files[0];
        out = files[1];
        ObjRef<_jyx_telva_v2::types::TypesData> types;
        // The types database is read before the description is opened, so a bad one is reported
        // under its own name. Without --types nothing is read and `types` is passed on as it was
        // constructed.
        if (!typesFile.empty() &&
            guarded(typesFile, [&] {
                return types = _jyx_telva_v2::types::TypesData::read(typesFile.c_str()), 0;
            }) != 0)
            return 1;
        // errno must be read straight after this call fails. EINVAL gets its own wording because
        // the system's text for it would not tell the user that the path is, say, a directory.
        FILE* file = FileUtilities::fopenRegularFile(description.c_str());
        if (file == nullptr)
            return failure(description,
                           std::string("cannot be read: ") +
                               (errno == EINVAL ? "not a regular file" : std::strerror(errno)));
        LineReader lines(file);
        if (guarded(description, [&] { return memory = readDescription(lines, types), 0; }) != 0)
            return 1;
    }
    // The conditional binds tighter than the comma, so the action returns 0 whichever write runs,
    // and only an exception makes this fail.
    if (guarded(out, [&] {
            return haveR ? memory->write(out.c_str(), int32_t(r)) : memory->write(out.c_str()), 0;
        }) != 0)
        return 1;
    SystemIO::out() << "Wrote " << out.c_str() << ": " << memory->getNextIdentifier()
                    << " elements\n";
    return 0;
}

// Serves both dump and check, which differ only in what they print. Both read the whole database
// and then the header, so a file that fails either read fails both commands.
int dump(const std::string& file, bool print) {
    return guarded(file, [&] {
        ObjRef<DesignMemory> memory(DesignMemory::read(file.c_str()));
        // The random value is fetched by a second read of the file, and dumpDesign takes it as a
        // separate argument beside the design.
        int32_t r = readDesignHeader(file.c_str());
        if (print) {
            dumpDesign(*memory, r, SystemIO::out());
        } else {
            SystemIO::out() << "ok: " << memory->getNextIdentifier() << " identifiers\n";
        }
        return 0;
    });
}

// Everything the requests depend on is set up first, in a fixed order: design, types, filters,
// image, introspection. A failure there ends the command before any input is read; later a failed
// request only changes the exit status.
int shell(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 2, argv + argc);
    std::string image;
    try {
        // The loop below knows only --types and a single file name, so --image has to be dealt
        // with before it. An exception here means a wrong command line, hence status 2 and not the
        // 1 that guarded would give.
        image = _jyx_telva_v2::debuggee::takeImageOption(arguments);
    } catch (Exception* e) {
        std::string message(e->toOneLine().c_str());
        return usageError(message.c_str());
    }
    std::string file, typesFile;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--types") {
            if (i + 1 >= arguments.size()) return usageError("--types needs a value");
            typesFile = arguments[++i];
        } else if (file.empty()) {
            file = arguments[i];
        } else {
            return usageError("shell takes one design file");
        }
    }
    if (file.empty()) return usageError("shell takes one design file");
    ObjRef<DesignMemory> memory;
    if (guarded(file, [&] { return memory = DesignMemory::read(file.c_str()), 0; }) != 0) return 1;
    if (!typesFile.empty()) {
        ObjRef<_jyx_telva_v2::types::TypesData> types;
        if (guarded(typesFile, [&] {
                return types = _jyx_telva_v2::types::TypesData::read(typesFile.c_str()), 0;
            }) != 0)
            return 1;
        // Has to come before the image and the introspection are set up: useImageForWatches is
        // given the types taken from `memory`, and the introspection is created over it.
        memory->setTypesData(types);
        // The source index (the design root's global variables) is built
        // through the installation's filters, as the program loads them.
        if (const char* home = std::getenv("V2_HOME")) {
            // With V2_HOME unset the filters are skipped without an error, and the shell still
            // starts.
            const std::string filters = std::string(home) + "/tcl/v2/types.tcl";
            if (guarded(filters, [&] {
                    TclObject command;
                    // The path is appended as an element of its own, so a blank in V2_HOME does
                    // not split it into two words.
                    command << "source" << filters.c_str();
                    command.eval_ex();
                    return 0;
                }) != 0)
                return 1;
        }
    }
    // The image is read now so that a bad one is refused before any
    // request; `watch` requests read it.
    _jyx_telva_v2::debuggee::MemoryImage imageMemory;
    if (!image.empty()) {
        if (guarded(image, [&] {
                return imageMemory = _jyx_telva_v2::debuggee::MemoryImage::read(image), 0;
            }) != 0)
            return 1;
        // imageMemory is declared outside this block so that it lives as long as the request loop
        // that follows.
        useImageForWatches(imageMemory, memory->getTypesData());
    }
    ObjRef<_jyx_telva_v2::systemc::Introspection> introspection(
        _jyx_telva_v2::systemc::Introspection::createIntrospection(memory));
    allowSocketPairs(*introspection);
    LineReader lines(stdin);
    // One object is shared by all requests of the session, so it must stay outside the loop.
    ShellNodes nodes;
    bool ok = true;
    std::string line;
    for (;;) {
        LineReader::Result result = lines.next(line);
        if (result == LineReader::kEnd) break;
        // An overlong line, a NUL byte or a read error ends the session, unlike a request that
        // fails, after which the next line is still read.
        if (result != LineReader::kLine) {
            SystemIO::out() << "error: "
                            << (result == LineReader::kTooLong ? "request line too long"
                                : result == LineReader::kNulByte
                                    ? "request line holds a NUL byte"
                                    : std::strerror(lines.getFailure()))
                            << "\n";
            ok = false;
            break;
        }
        // `ok` is only ever cleared, so one failed request makes the final status 1 even when
        // later ones succeed.
        if (!runShellRequest(*introspection, line, SystemIO::out(), nodes)) ok = false;
        // Flushed after each answer because a program driving the shell through a pipe may wait
        // for it before sending its next request.
        SystemIO::out().flush();
    }
    return ok ? 0 : 1;
}

// write and shell parse their own words from index 2 on, while the argument count of dump and
// check is settled here.
int run(int argc, char** argv) {
    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        SystemIO::out() << kUsage;
        return 0;
    }
    if (command == "write") return write(argc, argv);
    if (command == "shell") return shell(argc, argv);
    if (command == "dump" || command == "check") {
        if (argc != 3) return usageError((command + " takes one file").c_str());
        return dump(argv[2], command == "dump");
    }
    return usageError(("unknown command \"" + command + "\"").c_str());
}

}  // namespace

// The commands run as a callback of runTool, which is told that they need Tcl; besides the uses
// named below, shell also evaluates a Tcl script, the filters.
int main(int argc, char** argv) {
    // Paths are split with Tcl's split; the types database names go through
    // Tcl too.
    return _jyx_telva_v2::tools::runTool(kTool, argc, argv, run, _jyx_telva_v2::tools::Needs::Tcl);
}
