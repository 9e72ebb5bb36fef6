// What the library tree could not read, told to the user: a model body it
// could not read or evaluate (sandbox/Sandbox.h says why), a directory of a
// library or unit that exists but cannot be listed. The node goes on
// without it (a unit without ports, a unit without symbols or simulation
// runs); the problem is one line on standard error:
//
//   Cannot read the model body /libs/L/U.mb: it is not a regular file
//   Cannot read the directory /libs/L/U.hdl_sim: Permission denied
//
// The tree is listed again whenever it was dropped, so each problem is told
// once for the state of its file: the same text for a file of the same
// size, modification and change times is not told again.
//
// Main thread only.
#ifndef LIBRARY_MANAGER_PROBLEMS_H
#define LIBRARY_MANAGER_PROBLEMS_H

#include <string>
#include <vector>

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace library_manager {

// Tells `text`, the problem of the file or directory `path`, unless it was
// told for the path as it is now.
void reportProblem(const std::string& text, const _jyx_telva_utl::String& path);
// "Cannot read the directory PATH: " and the system's message of `error`.
std::string directoryProblem(const _jyx_telva_utl::String& path, int error);

// The problems told since the last call, in order (for tests; the last
// 1000 are kept).
std::vector<std::string> takeReportedProblems();

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_PROBLEMS_H
