// The tools' shared main (see the header).
#include "common/ToolMain.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "object/Finalizer.h"
#include "tcl/StandaloneInterpreter.h"
#include "utl/ProductVersion.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace tools {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::SystemIO;

namespace {

void flushOutput() {
    SystemIO::out().flush();
    std::fflush(stdout);
}

}  // namespace

LoneOption loneOption(int argc, char** argv) {
    if (argc != 2 || argv[1] == nullptr) return LoneOption::None;
    const std::string option = argv[1];
    if (option == "-h" || option == "--help") return LoneOption::Help;
    if (option == "--version") return LoneOption::Version;
    return LoneOption::None;
}

int printVersion(const char* tool) {
    std::printf("%s (telva) %s\n", tool, V2_PRODUCT_VERSION);
    flushOutput();
    return kExitSuccess;
}

int reportFailure(const char* tool, const std::string& message) {
    flushOutput();
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return kExitFailure;
}

int runTool(const char* tool, int argc, char** argv, int (*body)(int, char**), Needs needs) {
    // A write past the file-size limit fails with EFBIG and is reported like
    // any other write failure, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    static char help[] = "--help";
    switch (loneOption(argc, argv)) {
        case LoneOption::Version:
            return printVersion(tool);
        case LoneOption::Help:
            argv[1] = help;
            break;
        case LoneOption::None:
            break;
    }
    int status;
    try {
        std::unique_ptr<_jyx_telva_tcl::utl::StandaloneInterpreter> tcl;
        if (needs == Needs::Tcl)
            tcl = std::make_unique<_jyx_telva_tcl::utl::StandaloneInterpreter>(argv[0]);
        status = body(argc, argv);
        // The objects the body left (registries, commands, documents) are
        // destroyed while the interpreter they may name still exists.
        _jyx_telva_object::Finalizer::run();
    } catch (Exception* e) {
        status = reportFailure(tool, e->toOneLine().c_str());
    } catch (const std::bad_alloc&) {
        status = reportFailure(tool, "out of memory");
    } catch (const std::exception& e) {
        status = reportFailure(tool, e.what());
    }
    flushOutput();
    return status;
}

}  // namespace tools
}  // namespace _jyx_telva_v2
