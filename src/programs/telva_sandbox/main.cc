// telva_sandbox: the reader of scripts from the disk (sandbox/Sandbox.h).
//
//   telva_sandbox serve     the reader the program starts: requests on its
//                           standard input, answers on its standard output
//   telva_sandbox bodies    reads the model bodies named by the Tcl list on
//                           standard input as the program reads them, and
//                           prints one Tcl list with an element per body, in
//                           order: {ok RECORDS} (RECORDS the port records,
//                           each its add_port words, "-line" and the line)
//                           or {error MESSAGE} ("Cannot read the model body
//                           PATH: REASON"); the model builder reads its
//                           bodies so
//
// Exit status 0; 1 when standard input is no list or Tcl cannot be set
// up; 2 for a wrong command line.
#include <tcl.h>
#include <unistd.h>

#include <climits>
#include <iostream>
#include <iterator>
#include <string>

#include "sandbox/Sandbox.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"

namespace sandbox = _jyx_telva_sandbox;
using _jyx_telva_tcl::utl::TclObject;

// The sanitizer build's reader: an allocation its bound refuses fails (Tcl
// then panics and says why) instead of stopping the process at once, and a
// small quarantine of freed memory keeps the bound for the script.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:quarantine_size_mb=8";
}

namespace {

int readBodies(const char* argv0) {
    char self[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) sandbox::setProgramPath(std::string(self, size_t(length)));
    if (_jyx_telva_tcl::utl::newStandaloneInterpreter(argv0) == nullptr) {
        std::cerr << "telva_sandbox: the Tcl 8.6 library cannot be set up\n";
        return 1;
    }
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    TclObject files(input.c_str());
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(nullptr, files.getTclObj(), &count, &elements) != TCL_OK) {
        std::cerr << "telva_sandbox: the body list on standard input is no Tcl list\n";
        return 1;
    }
    TclObject results;
    results.makeEmptyList();
    for (int i = 0; i < count; ++i) {
        sandbox::BodyReading reading = sandbox::readBody(Tcl_GetString(elements[i]), true, 1000);
        TclObject result;
        result.makeEmptyList();
        if (reading.problem.empty())
            result << "ok" << reading.records;
        else
            result << "error" << reading.problem.c_str();
        results << result;
    }
    std::cout << results.getString() << "\n";
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc == 2 ? argv[1] : "";
    int status = 2;
    if (command == "serve") {
        status = sandbox::serve(argv[0]);
    } else if (command == "bodies") {
        status = readBodies(argv[0]);
    } else {
        std::cerr << "usage: telva_sandbox serve|bodies\n";
    }
    // No teardown: the reader's interpreters go with the process.
    ::_exit(status);
}
