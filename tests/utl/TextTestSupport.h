// The text of strings, buffers and environment variables as std::string,
// for the tests' comparisons and messages.
#ifndef TESTS_UTL_TEXTTESTSUPPORT_H
#define TESTS_UTL_TEXTTESTSUPPORT_H

#include <cstdlib>
#include <string>

#include "utl/String.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

// A buffer's bytes (it is not kept NUL-terminated).
inline std::string str(const StringBuffer& b) { return std::string(b.getBuffer(), b.getLength()); }

inline std::string str(const String& s) { return s.isNull() ? "<null>" : std::string(s.c_str()); }

// The value of an environment variable, "<unset>" when it is not set.
inline std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "<unset>" : value;
}

}  // namespace _jyx_telva_utl

#endif  // TESTS_UTL_TEXTTESTSUPPORT_H
