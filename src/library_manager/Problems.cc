// The library tree's problems, told once (library_manager/Problems.h).
#include "library_manager/Problems.h"

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <unordered_set>

#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace library_manager {

namespace {

std::unordered_set<std::string>& toldProblems() {
    static auto* told = new std::unordered_set<std::string>();
    return *told;
}

std::deque<std::string>& recentProblems() {
    static auto* recent = new std::deque<std::string>();
    return *recent;
}

// The text with the state of the path it is about.
std::string keyOf(const std::string& text, const _jyx_telva_utl::String& path) {
    std::string key = text;
    struct stat status;
    if (!path.isEmpty() && ::lstat(path.c_str(), &status) == 0) {
        key += "\n" + std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) +
               "." + std::to_string(status.st_mtim.tv_nsec) + " " +
               std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec);
    }
    return key;
}

}  // namespace

void reportProblem(const std::string& text, const _jyx_telva_utl::String& path) {
    if (!toldProblems().insert(keyOf(text, path)).second) return;
    _jyx_telva_utl::OutputStream& err = _jyx_telva_utl::SystemIO::err();
    err << text.c_str() << "\n";
    err.flush();
    std::deque<std::string>& recent = recentProblems();
    recent.push_back(text);
    if (recent.size() > 1000) recent.pop_front();
}

std::string directoryProblem(const _jyx_telva_utl::String& path, int error) {
    return "Cannot read the directory " + std::string(path.isNull() ? "" : path.c_str()) + ": " +
           std::strerror(error);
}

std::vector<std::string> takeReportedProblems() {
    std::deque<std::string>& recent = recentProblems();
    std::vector<std::string> taken(recent.begin(), recent.end());
    recent.clear();
    return taken;
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
