// Clock helpers.
#include "utl/TimeUtilities.h"

#include <sys/stat.h>

#include <ctime>

#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

// Reads the wall clock and a file's time stamp through POSIX calls and turns them into a
// millisecond count, an id text built on that count, or a local date text.
uint64_t TimeUtilities::getCurrentTimeInMS() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The division cuts rather than rounds: 5 s and 1999999 ns give 5001.
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec / 1000000);
}

String TimeUtilities::get_unique_id_based_on_current_time(const String& suffix) {
    StringBuffer id;
    FormattedOutputStream(&id, IntFormat::decimal)
        << static_cast<unsigned long long>(getCurrentTimeInMS());
    if (!suffix.isEmpty()) id << "." << suffix;
    return id;
}

String TimeUtilities::getFileModificationTimeInClockFormat(const String& path) {
    if (path.isNull()) return String();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return String();
    struct tm local;
    if (localtime_r(&info.st_mtime, &local) == nullptr) return String();
    char buffer[512];
    // On 0 the buffer's content is unspecified, so it must not be read.
    if (strftime(buffer, sizeof buffer, "%d/%m/%Y %H:%M:%S", &local) == 0) return String();
    return String(buffer);
}

}  // namespace _jyx_telva_utl
