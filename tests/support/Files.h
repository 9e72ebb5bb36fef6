// Whole files for tests and seed writers: read into a string, written from
// one, their size.
#ifndef TESTS_SUPPORT_FILES_H
#define TESTS_SUPPORT_FILES_H

#include <string>
#include <vector>

namespace testsupport {

// Every byte of the file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file's content by `content` (created with mode 0644 when
// missing); false when it cannot be written whole.
bool writeFile(const std::string& path, const std::string& content);
// The file's size in bytes; -1 when there is no such file.
long long fileSize(const std::string& path);
// The names in the directory `path` (not "." and ".."), in the order the
// directory gives them; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& path);

}  // namespace testsupport

#endif  // TESTS_SUPPORT_FILES_H
