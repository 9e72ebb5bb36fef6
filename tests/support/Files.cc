/*
 * Wraps stdio, stat and readdir so that a failure shows in the return value; readFile and namesIn
 * therefore give the same empty result for an empty target and for one that cannot be opened.
 */
#include "support/Files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

namespace testsupport {

std::string readFile(const std::string& path) {
    std::string content;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return content;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    std::fclose(f);
    return content;
}

bool writeFile(const std::string& path, const std::string& content) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool whole = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // fclose stands first so that it runs after a short write too; it also flushes the buffer, so
    // a full disk may show up here.
    return std::fclose(f) == 0 && whole;
}

long long fileSize(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? (long long)status.st_size : -1;
}

std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    DIR* opened = ::opendir(path.c_str());
    if (opened == nullptr) return names;
    while (struct dirent* entry = ::readdir(opened)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(opened);
    return names;
}

}  // namespace testsupport
