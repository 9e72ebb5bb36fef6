/*
 * Runs test code in forked children and gives tests throw-away directories, file helpers and a
 * view of the debug log. Static initialisation picks a log file named after the process id and
 * publishes it through V2_DEBUG_STREAM; a DebugLog then remembers that file's size, so that its
 * text holds what was added later. runInChild sends the child's output to files in a TempDir and
 * reads them back once the child has ended.
 */
#include "utl/ProcessTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

std::string tempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

// A forked child inherits this object, so the destructor compares process ids; a child that ran it
// would otherwise delete the log its parent still reads.
struct DebugFile {
    DebugFile() : owner(getpid()) {
        path = tempRoot() + "/v2-test-debug-" + std::to_string(owner) + ".log";
        ::unlink(path.c_str());
        ::setenv("V2_DEBUG_STREAM", path.c_str(), 1);
    }
    ~DebugFile() {
        if (getpid() == owner) ::unlink(path.c_str());
    }
    pid_t owner;
    std::string path;
};

DebugFile& debugFile() {
    static DebugFile file;
    return file;
}

// Sets V2_DEBUG_STREAM before main (and before any test asks the stream).
const int kDebugFileReady = (debugFile(), 0);

long long fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size : 0;
}

// Directories that a test made unreadable or unwritable would stop rm, hence the chmod first.
void removeTree(const std::string& path) {
    std::string command = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        // Best effort: a test that could not clean up leaves a folder behind.
    }
}

}  // namespace

const std::string& debugLogPath() { return debugFile().path; }

DebugLog::DebugLog() : start(fileSize(debugLogPath())) { (void)kDebugFileReady; }

std::string DebugLog::text() const {
    std::string all = readFile(debugLogPath());
    // A log shorter than the recorded start was truncated or made anew, so all of it counts as
    // new.
    if ((long long)all.size() < start) return all;
    return all.substr(size_t(start));
}

bool ChildResult::exited() const { return WIFEXITED(status); }

int ChildResult::exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string ChildResult::describe() const {
    std::ostringstream text;
    if (WIFEXITED(status)) {
        text << "exit status " << WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        text << "killed by signal " << WTERMSIG(status);
    } else {
        text << "wait status " << status;
    }
    text << "\n--- child stdout ---\n" << out << "\n--- child stderr ---\n" << err;
    return text.str();
}

ChildResult runInChild(const std::function<void()>& body) {
    TempDir outputs;
    std::string outPath = outputs.path("out");
    std::string errPath = outputs.path("err");
    // Text still buffered here would be copied by fork and written by both processes.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return ChildResult{-1, "", ""};
    }
    if (pid == 0) {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) ::_exit(125);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(out);
        ::close(err);
        body();
        // _exit skips the stdio flush and the static destructors, so output is flushed by hand,
        // and assertion failures reach the parent as exit status 1.
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ChildResult{status, readFile(outPath), readFile(errPath)};
}

bool dropRootPrivileges() {
    if (::geteuid() != 0) return true;
    // The group goes first, since after setuid the process may no longer change it.
    return ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() == 65534;
}

TempDir::TempDir(int mode) {
    std::string pattern = tempRoot() + "/v2-test-XXXXXX";
    char* made = ::mkdtemp(&pattern[0]);
    if (made == nullptr) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        root = pattern;
        return;
    }
    // mkdtemp makes the directory with mode 0700, and chmod sets the wanted mode regardless of the
    // umask.
    root = made;
    ::chmod(root.c_str(), mode_t(mode));
}

TempDir::~TempDir() {
    if (!root.empty()) removeTree(root);
}

std::string TempDir::path(const std::string& name) const { return root + "/" + name; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace testsupport
