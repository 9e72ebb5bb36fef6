// What the probes of the simulated program share (v2_watch_probe,
// v2_trace_probe, the watches of v2_design shell): the command line "--types DB --image FACTS ...",
// and the layout values of the program's SystemC build taken from its types database into
// access::light::SystemCFriend.
#ifndef COMMON_PROBESETUP_H
#define COMMON_PROBESETUP_H

#include <string>
#include <vector>

namespace _jyx_telva_v2 {
namespace debuggee {
class MemoryImage;
}
namespace types {
class TypesData;
}
namespace tools {

struct ProbeFiles {
    std::string types;  // the types database (--types DB)
    std::string facts;  // the memory image's facts file (--image FACTS)
};

// Removes "--types DB" and "--image FACTS" from `arguments` (argv[0]
// excluded; either may come first) and answers both. Throws an Exception with
// the usage problem ("no --image FACTS given", "want --types DB and --image
// FACTS", an option without its file or given twice).
ProbeFiles takeProbeFiles(std::vector<std::string>& arguments);

// Sets every layout value of access::light::SystemCFriend to what `types`
// (the simulated program's types database) gives: reset first, so a value the
// database does not give is 0.
void setSystemCLayout(types::TypesData* types);

// The debugger side of watches over a memory image, in the current
// interpreter: the image's "gdb_read_mem", the pointer reads of
// dereferencing expressions ("gdb_eval_silent" of "*(int*)(ADDRESS)" or
// "*(long*)(ADDRESS)": the word there), "::v2::compute_dwarf_expr_lambda"
// for member offsets (DW_OP_plus_uconst only: nothing else reads memory for
// an expression), "::v2::updating_signal" (0: no signal's update) and
// "gdb_print_value" (an error: no printer of whole values), the evaluator's
// hooks, and the layout values of the
// program's SystemC build from `types` (none: all 0). The image must
// outlive the interpreter's use of it.
void defineImageDebugger(const debuggee::MemoryImage& image, types::TypesData* types);

// The main of a probe: runs `body` with the arguments (argv[0] left out)
// under runTool with a stand-alone interpreter bound (the types database's
// file names and the descriptors go through Tcl), then finalizes what the
// body left to the object model; the body's status.
int runProbe(const char* tool, int argc, char** argv, int (*body)(std::vector<std::string>));

}  // namespace tools
}  // namespace _jyx_telva_v2

#endif  // COMMON_PROBESETUP_H
