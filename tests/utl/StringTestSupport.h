// The reference count of a string's text, for the tests that check who
// shares it.
#ifndef TESTS_UTL_STRINGTESTSUPPORT_H
#define TESTS_UTL_STRINGTESTSUPPORT_H

#include <cstdint>
#include <cstring>

#include "utl/String.h"

namespace _jyx_telva_utl {

// The count sits in front of the text (layout in utl/String.h).
inline int32_t countOf(const String& s) {
    int32_t count;
    std::memcpy(&count, s.c_str() - 4, 4);
    return count;
}

}  // namespace _jyx_telva_utl

#endif  // TESTS_UTL_STRINGTESTSUPPORT_H
