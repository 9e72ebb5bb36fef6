// Throw-away directories removed also when a signal ends the process (see
// the header).
#include "utl/ScratchDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace _jyx_telva_utl {

namespace {

// The directories the handler removes. A slot is written while its `live`
// flag is clear and published by setting it; the handler reads only slots
// whose flag is set.
struct Slot {
    char path[PATH_MAX];
    volatile sig_atomic_t live;
};
Slot slots[ScratchDirectory::kMaxLive];

// How deep the walk goes: the process's own trees are shallow, and each
// level holds an open descriptor and a buffer on the stack.
constexpr int kMaxDepth = 48;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes `name` in the directory open as `parent`: a file or a link at
// once, a directory after its entries. Only calls that are safe in a signal
// handler. Whether it is gone.
bool removeAt(int parent, const char* name, int depth) {
    if (::unlinkat(parent, name, 0) == 0) return true;
    if (errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    if (depth < kMaxDepth) {
        int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            // Entries are removed while the directory is read: read it
            // again from its start until a pass removes nothing.
            for (bool removed = true; removed;) {
                removed = false;
                if (::lseek(fd, 0, SEEK_SET) != 0) break;
                char buffer[2048];
                long count;
                while ((count = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
                    for (long at = 0; at < count;) {
                        auto* entry = reinterpret_cast<struct dirent64*>(buffer + at);
                        at += entry->d_reclen;
                        if (!isDotOrDotDot(entry->d_name) && removeAt(fd, entry->d_name, depth + 1))
                            removed = true;
                    }
                }
            }
            ::close(fd);
        }
    }
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

void endedBySignal(int signal) {
    int saved = errno;
    for (Slot& slot : slots)
        if (slot.live) ScratchDirectory::removeTree(slot.path);
    errno = saved;
    // SA_RESETHAND gave the signal its default action back: raised again,
    // it ends the process once this handler returns.
    ::raise(signal);
}

// Puts the handler in place of each default action (every time a
// directory is made: the process may have changed an action meanwhile).
void installHandlers() {
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction previous;
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
            (previous.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = endedBySignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

bool ScratchDirectory::removeTree(const char* path) {
    return path != nullptr && *path != '\0' && removeAt(AT_FDCWD, path, 0);
}

ScratchDirectory::ScratchDirectory(const char* prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" +
                          (prefix != nullptr ? prefix : "") + "-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) {
        error = std::strerror(errno);
        return;
    }
    path = pattern;
    installHandlers();
    if (path.size() >= sizeof slots[0].path) return;
    for (int i = 0; i < kMaxLive; ++i) {
        if (slots[i].live) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slots[i].live = 1;
        slot = i;
        break;
    }
}

ScratchDirectory::~ScratchDirectory() { remove(); }

void ScratchDirectory::watch() const {
    if (path.empty()) return;
    int ends[2];
    if (::pipe(ends) != 0) return;
    // The read end is the watcher's alone.
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    const char* tree = path.c_str();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGTERM, SIG_DFL);
        const int nothing = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) ::dup2(nothing, fd);
        struct rlimit files;
        const int most = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                             ? int(files.rlim_cur)
                             : 65536;
        for (int fd = 3; fd < most; ++fd)
            if (fd != ends[0]) ::close(fd);
        for (;;) {
            char byte;
            const ssize_t n = ::read(ends[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        removeTree(tree);
        ::_exit(0);
    }
    ::close(ends[0]);
    if (pid < 0) ::close(ends[1]);
}

void ScratchDirectory::remove() {
    if (slot >= 0) {
        slots[slot].live = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot = -1;
    }
    if (path.empty() || removed) return;
    removed = true;
    removeTree(path.c_str());
}

}  // namespace _jyx_telva_utl
