// Shared helpers of the packaging tests: a Tcl interpreter per test (the
// packer is driven from Tcl), the installation's programs first on PATH
// (the package linker, the launchers), this build's client libraries, a
// throw-away directory; the package source of a packer object, linking it,
// running a package into a root, and a listing of a tree to compare trees
// by.
#ifndef TESTS_CREATEVP_PACKAGETESTSUPPORT_H
#define TESTS_CREATEVP_PACKAGETESTSUPPORT_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "createvp/minitar/MinitarStream.h"
#include "support/ScopedEnv.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "utl/OutputStream.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"

namespace createvp_test {

using _jyx_telva_utl::String;
using _jyx_telva_utl::minitar::Minitar;

inline std::string sourceDir() {
    const char* dir = std::getenv("V2_TEST_SOURCE_DIR");
    return dir != nullptr ? dir : "";
}

inline std::string str(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small program at `path`: a copy of the system's true, executable.
inline void writeProgram(const std::string& path) {
    writeText(path, readText("/bin/true"));
    ::chmod(path.c_str(), 0755);
}

inline bool exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One word quoted for the shell (any text).
inline std::string shellWord(const std::string& word) {
    _jyx_telva_utl::StringBuffer out(80, true);
    bool written = true;  // never the program word: quote as an argument
    _jyx_telva_utl::ShellCommand::printArgument(word.c_str(), out, written);
    std::string text = out.makeString();
    return text.substr(1);  // the blank before it
}

// A shell command line's outcome.
struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs `line` through sh, standard error merged into the output.
inline Outcome runShell(const std::string& line) {
    Outcome outcome;
    std::string command = "(" + line + ") 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// The bytes of the debug information of the ELF file `path`: the sizes of
// its .debug_* sections as readelf lists them; -1 when readelf cannot read
// the file.
inline long long debugInformationBytes(const std::string& path) {
    Outcome sections = runShell("readelf -S -W " + shellWord(path));
    if (sections.status != 0) return -1;
    long long bytes = 0;
    for (const std::string& line : linesOf(sections.output)) {
        // "  [27] .debug_info PROGBITS 0000000000000000 1a2b3c 123456 00 0 0 1"
        const size_t bracket = line.find("] .debug_");
        if (bracket == std::string::npos) continue;
        std::istringstream words(line.substr(bracket + 2));
        std::string name, type, address, offset, size;
        words >> name >> type >> address >> offset >> size;
        bytes += std::stoll(size, nullptr, 16);
    }
    return bytes;
}

// The package source of `object` (with or without roots) as text.
inline std::string sourceOf(Minitar& object, bool withRoots = true,
                            const char* symbol = Minitar::kGlobalSymbol) {
    _jyx_telva_utl::StringBuffer text(4096, true);
    object.generate(&text, symbol, withRoots);
    return std::string(text.getBuffer(), text.getLength());
}

// Links a package source with the package linker into `output`.
inline Outcome link(const std::string& source, const std::string& flag, const std::string& output,
                    const std::string& work) {
    const std::string file = work + "/linked-source.s";
    writeText(file, source);
    return runShell("telva_link_assembly_input " + flag + " " + shellWord(output) + " " +
                    "utl.minitar.client.libmain.a < " + shellWord(file));
}

// Runs a package into `root` (i386 ones under qemu-i386); the environment
// words go first ("NAME=VALUE" for env).
inline Outcome runPackage(const std::string& package, const std::string& root, bool i386,
                          const std::string& environment = "") {
    std::string line = "env " + environment + " ";
    if (i386) line += "qemu-i386 -L / ";
    return runShell(line + shellWord(package) + " " + shellWord(root));
}

// One line per entry below `root` (sorted): its path, type, permission bits,
// and its contents or link text; a directory's time is left out (making its
// members changes it), a file's and link's seconds are kept.
inline std::vector<std::string> listTree(const std::string& root, bool withTimes = true) {
    std::vector<std::string> lines;
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        std::string relative = pending.back();
        pending.pop_back();
        DIR* dir = ::opendir((root + relative).c_str());
        if (dir == nullptr) continue;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string path = relative + "/" + name;
            struct stat st;
            if (::lstat((root + path).c_str(), &st) != 0) continue;
            std::ostringstream line;
            line << path << " mode=" << std::oct << (st.st_mode & 07777) << std::dec;
            if (S_ISDIR(st.st_mode)) {
                line << " dir";
                pending.push_back(path);
            } else if (S_ISLNK(st.st_mode)) {
                char target[4096];
                ssize_t n = ::readlink((root + path).c_str(), target, sizeof target);
                line << " link=" << std::string(target, n > 0 ? size_t(n) : 0);
                if (withTimes) line << " time=" << st.st_mtime;
            } else {
                line << " file=" << readText(root + path);
                if (withTimes) line << " time=" << st.st_mtime;
            }
            lines.push_back(line.str());
        }
        ::closedir(dir);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The fixture: an interpreter, PATH with the installation's programs
// first, the build's client libraries, a throw-away directory.
class PackageTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        const char* oldPath = std::getenv("PATH");
        path.reset(new testsupport::ScopedEnv(
            "PATH", (sourceDir() + "/v2home/bin:" + std::string(oldPath != nullptr ? oldPath : ""))
                        .c_str()));
        clients.reset(
            new testsupport::ScopedEnv("TELVA_MINITAR_CLIENT_DIR", V2_MINITAR_CLIENT_DIR));
        root.reset(new testsupport::ScopedEnv("TELVA_ROOT", (sourceDir() + "/v2home").c_str()));
        quiet.reset(new testsupport::ScopedEnv("TELVA_DEBUG_MINITAR", nullptr));
    }
    void TearDown() override {
        quiet.reset();
        root.reset();
        clients.reset();
        path.reset();
        tcl_test::TclTest::TearDown();
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::ScopedEnv> path, clients, root, quiet;
};

}  // namespace createvp_test

#endif  // TESTS_CREATEVP_PACKAGETESTSUPPORT_H
