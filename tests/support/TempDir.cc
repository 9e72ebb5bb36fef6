/*
 * Makes uniquely named directories and deletes whole trees. A TempDir removes its tree in the
 * destructor; removeAtExit instead puts the path on a list that one exit handler works through.
 * Both ways end in removeTree, which ignores errors and carries on.
 */
#include "support/TempDir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace testsupport {

std::string temporaryRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

TempDir::TempDir(int mode) {
    std::string pattern = temporaryRoot() + "/v2-test-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr)
        throw std::runtime_error("cannot make a directory in " + temporaryRoot() + ": " +
                                 std::strerror(errno));
    root = pattern;
    ::chmod(root.c_str(), mode_t(mode));
}

TempDir::~TempDir() { removeTree(root); }

namespace {

std::vector<std::string>& lastingDirectories() {
    // Allocated and not freed, so the list still exists when the exit handler runs.
    static std::vector<std::string>* paths = new std::vector<std::string>;
    return *paths;
}

void removeLastingDirectories() {
    for (const std::string& path : lastingDirectories()) removeTree(path);
}

}  // namespace

void TempDir::removeAtExit() const {
    if (lastingDirectories().empty()) std::atexit(removeLastingDirectories);
    lastingDirectories().push_back(root);
}

void removeTree(const std::string& path) {
    struct stat status;
    // lstat describes a link itself, so a link to a directory is unlinked below and its target
    // stays.
    if (::lstat(path.c_str(), &status) != 0) return;
    if (!S_ISDIR(status.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    ::chmod(path.c_str(), 0700);
    // Names are collected first, so the directory is closed before the recursion and nothing is
    // deleted while readdir walks it.
    std::vector<std::string> entries;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") entries.push_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string& name : entries) removeTree(path + "/" + name);
    ::rmdir(path.c_str());
}

}  // namespace testsupport
