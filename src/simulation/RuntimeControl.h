// Whether a program links the run-time library's control
// (target/runtime/control/Control.h), and the refusal of a program that
// does not: without the control a program makes no elaboration stop and
// cannot be run for a time, stepped or watched, so every front end that
// starts one (v2_simulate, the main window's Run > Simulate) refuses it with
// the same text.
//
// The control is the request block telva_v2_control_request: a program
// defines it when the library's control object is linked into it (whole,
// before -lsystemc). The debugger side asks the same thing of gdb
// (::gdb::control::available); this reads the executable's own symbol
// tables, so that a front end can refuse before anything starts.
//
// Main thread or any: no shared state.
#ifndef SIMULATION_RUNTIMECONTROL_H
#define SIMULATION_RUNTIMECONTROL_H

#include <string>

namespace _jyx_telva_v2 {
namespace simulation {

enum class RuntimeControl {
    Linked,      // the program defines the request block
    Missing,     // an ELF program without it
    Unreadable,  // no file, not ELF, or tables out of the file's bounds
};

// Reads `executable`'s ELF symbol tables (.symtab, then .dynsym; 32- or
// 64-bit, either byte order) for a defined telva_v2_control_request. Reads
// no more than the section headers and the two tables with their string
// tables; a table that lies outside the file makes the answer Unreadable.
RuntimeControl runtimeControlOf(const std::string& executable);

// The refusal of `executable`, which does not link the run-time library;
// `library` the library's archive to name in the advice.
std::string missingRuntimeMessage(const std::string& executable, const std::string& library);

// Where the simulation stands while its program runs, as the run-time
// writes it into the run's directory (target/runtime/control/Control.h,
// reportProgress, which describes the file): its time in ticks and its
// delta count.
struct RunProgress {
    unsigned long long ticks = 0;
    unsigned long long delta = 0;
};
// The progress file's name in the run's directory.
constexpr char kRunProgressFile[] = "JYX_TELVA_SIM_progress";
// The progress file of the run whose directory is `directory`, read once:
// false when there is none, when it is empty (nothing written yet this
// run) or when it is not one line of the written form. Nothing waits and
// no link is followed: what stands at the file's name and is not a regular
// file (a FIFO, a folder, a device, a symbolic link), or a file longer
// than the line, is not read and `*refusal` (when not null; "" otherwise)
// names it: "PATH is a FIFO, not a regular file", "PATH holds 1073741824
// bytes, not the run-time's line of 42".
bool readRunProgress(const std::string& directory, RunProgress& progress,
                     std::string* refusal = nullptr);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_RUNTIMECONTROL_H
