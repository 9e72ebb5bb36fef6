// v2_sample_data: writes a simulation directory for tests, demos and
// benchmarks (v2-sample-data/SampleData.h; `v2_sample_data --help`).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/ToolMain.h"
#include "v2-sample-data/SampleData.h"

namespace {

using namespace _jyx_telva_v2::sample_data;

// A wrong command line is status 1 here, as the usage text has always said.
int run(int argc, char** argv) {
    Options options;
    bool help = false;
    std::string error;
    if (!parseArguments(argc - 1, argv + 1, options, help, error)) {
        fprintf(stderr, "v2_sample_data: %s\nTry \"v2_sample_data --help\".\n", error.c_str());
        return _jyx_telva_v2::tools::kExitFailure;
    }
    if (help) {
        fputs(usageText(), stdout);
        return _jyx_telva_v2::tools::kExitSuccess;
    }
    options.progress = isatty(STDERR_FILENO) == 1;
    const int status = _jyx_telva_v2::sample_data::run(options, error);
    if (status != 0) _jyx_telva_v2::tools::reportFailure("v2_sample_data", error);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Descriptors are Tcl lists: the library's list functions need an
    // interpreter and the stubs table.
    return _jyx_telva_v2::tools::runTool("v2_sample_data", argc, argv, run,
                                         _jyx_telva_v2::tools::Needs::Tcl);
}
