// Why a script could not be read or run: the texts that follow "Cannot read
// the model body PATH: " and "Cannot run the description PATH: "
// (sandbox/Sandbox.h), written once here for both sides of the reader.
#ifndef SANDBOX_REASONS_H
#define SANDBOX_REASONS_H

#include <string>

#include "sandbox/Sandbox.h"

namespace _jyx_telva_sandbox {
namespace impl {
namespace reasons {

inline constexpr char kNotRegular[] = "it is not a regular file";
inline constexpr char kTooLarge[] = "it is larger than 1 MiB";
inline constexpr char kCannotStart[] = "its reader cannot be started: ";
inline constexpr char kTooManyPorts[] = "it records more than 100000 ports";
inline constexpr char kTooManyWords[] = "it gives its commands more than 16 MiB of words";
inline constexpr char kTooManyCalls[] = "it calls its commands more than 10000 times";
static_assert(Limits::kScriptBytes == 1u << 20 && Limits::kMaxPorts == 100000 &&
                  Limits::kMaxWordBytes == 16u << 20 && Limits::kMaxCalls == 10000,
              "the texts above name the bounds");

inline std::string tookTooLong() {
    return "its evaluation took longer than " +
           std::to_string(Limits::kEvaluationMilliseconds / 1000) + " s";
}

inline std::string ranTooLong() {
    return "it ran longer than " + std::to_string(Limits::kRunMilliseconds / 1000) +
           " s, its commands included";
}

// `text` is the reader's panic: Tcl ends a process whose memory is
// exhausted so.
inline std::string neededMemory(const std::string& text) {
    return "its evaluation needed more than the " + std::to_string(Limits::kMemoryBytes >> 20) +
           " MiB of memory it may use (" + text + ")";
}

// A reader that ended by `signal` (when above 0), else with the exit
// `status`; a negative signal: one that answered nothing sensible.
inline std::string stopped(int signal, int status) {
    if (signal < 0) return "its reader stopped answering";
    if (signal > 0)
        return "its evaluation stopped the reader (signal " + std::to_string(signal) + ")";
    return "its evaluation stopped the reader (exit status " + std::to_string(status) + ")";
}

}  // namespace reasons
}  // namespace impl
}  // namespace _jyx_telva_sandbox

#endif  // SANDBOX_REASONS_H
