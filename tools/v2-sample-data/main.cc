// v2_sample_data: writes a simulation directory for tests, demos and
// benchmarks (v2-sample-data/SampleData.h; `v2_sample_data --help`).
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tcl/TclObject.h"
#include "v2-sample-data/SampleData.h"

int main(int argc, char** argv) {
    using namespace _jyx_telva_v2::sample_data;
    Options options;
    bool help = false;
    std::string error;
    if (!parseArguments(argc - 1, argv + 1, options, help, error)) {
        fprintf(stderr, "v2_sample_data: %s\nTry \"v2_sample_data --help\".\n", error.c_str());
        return 1;
    }
    if (help) {
        fputs(usageText(), stdout);
        return 0;
    }
    options.progress = isatty(STDERR_FILENO) == 1;
    // Descriptors are Tcl lists: the library's list functions need an
    // interpreter and the stubs table.
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = (Tcl_CreateInterp)();
    if (interp == nullptr || Tcl_InitStubs(interp, "8.6", 0) == nullptr) {
        fprintf(stderr, "v2_sample_data: the Tcl 8.6 library cannot be set up.\n");
        return 1;
    }
    _jyx_telva_tcl::utl::TclObject::initInterpreter(interp);
    int status = run(options, error);
    if (status != 0) fprintf(stderr, "v2_sample_data: %s\n", error.c_str());
    _jyx_telva_tcl::utl::TclObject::initInterpreter(nullptr);
    Tcl_DeleteInterp(interp);
    return status;
}
