// One run at a time in a simulation directory (see RunDirectoryLock.h).
#include "simulation/RunDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace _jyx_telva_v2 {
namespace simulation {

int lockRunDirectory(const std::string& directory, std::string& refusal) {
    // O_DIRECTORY makes a path that is not a directory fail here, so the lock is only tried on a
    // directory.
    const int held = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0) {
        refusal = "cannot open " + directory + ": " + std::strerror(errno);
        return -1;
    }
    // LOCK_NB returns at once with EWOULDBLOCK when another descriptor holds the lock, instead of
    // waiting for that run to end.
    if (::flock(held, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(held);
        refusal = error == EWOULDBLOCK
                      ? "the simulation directory " + directory + " is in use by another run"
                      : "cannot lock " + directory + ": " + std::strerror(error);
        return -1;
    }
    return held;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
