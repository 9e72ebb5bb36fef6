// The tools' shared main (see the header).
#include "common/ToolMain.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "tcl/StandaloneInterpreter.h"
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

int reportFailure(const char* tool, const std::string& message) {
    flushOutput();
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return kExitFailure;
}

int runTool(const char* tool, int argc, char** argv, int (*body)(int, char**), Needs needs) {
    int status;
    try {
        std::unique_ptr<_jyx_telva_tcl::utl::StandaloneInterpreter> tcl;
        if (needs == Needs::Tcl)
            tcl = std::make_unique<_jyx_telva_tcl::utl::StandaloneInterpreter>(argv[0]);
        status = body(argc, argv);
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
