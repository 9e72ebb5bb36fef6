// Clock helpers.
#ifndef UTL_TIMEUTILITIES_H
#define UTL_TIMEUTILITIES_H

#include <cstdint>

#include "utl/String.h"

namespace _jyx_telva_utl {

class TimeUtilities {
  public:
    // Milliseconds since the epoch: seconds * 1000 plus the milliseconds of
    // the current second (wall clock).
    static uint64_t getCurrentTimeInMS();
    // getCurrentTimeInMS in unsigned decimal, followed by "." and `suffix`
    // when the suffix is neither null nor empty.
    static String get_unique_id_based_on_current_time(const String& suffix);
    // The file's modification time in local time as "%d/%m/%Y %H:%M:%S"
    // (day first); the null String when the file cannot be examined.
    static String getFileModificationTimeInClockFormat(const String& path);
};

}  // namespace _jyx_telva_utl

#endif  // UTL_TIMEUTILITIES_H
