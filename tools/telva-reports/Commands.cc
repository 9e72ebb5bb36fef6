// What the two commands share (see Commands.h).
#include "telva-reports/Commands.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "common/ToolMain.h"

#ifndef V2_DEFAULT_HOME
#error "V2_DEFAULT_HOME names the script library the tools were built with"
#endif

namespace _jyx_telva_v2 {
namespace report_tools {

std::string scriptLibraryHome() {
    const char* home = std::getenv("V2_HOME");
    return home != nullptr && *home != '\0' ? home : V2_DEFAULT_HOME;
}

std::string damageLine(const std::vector<std::string>& found) {
    if (found.empty()) return std::string();
    // The same damage may come by several ways (the open, each line of a
    // track): each counts once.
    std::set<std::string> distinct(found.begin(), found.end());
    std::string line = found.front();
    if (distinct.size() > 1)
        line += " (and " + std::to_string(distinct.size() - 1) + " more damage" +
                (distinct.size() == 2 ? "" : "s") + " found)";
    return line;
}

int runCommand(const char* tool, const std::function<int(std::string& problem)>& body) {
    std::string problem;
    try {
        int status = body(problem);
        if (status != tools::kExitSuccess && !problem.empty())
            return tools::reportFailure(tool, problem);
        return status;
    } catch (const UsageError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s (see %s --help)\n", tool, e.what(), tool);
        return tools::kExitUsage;
    } catch (const InputError& e) {
        return tools::reportFailure(tool, e.what());
    }
}

}  // namespace report_tools
}  // namespace _jyx_telva_v2
