// The message of what a piece of code throws: the whole text of the
// program's Exception (every context line), which tests compare exactly.
#ifndef TESTS_SUPPORT_THROWNTEXT_H
#define TESTS_SUPPORT_THROWNTEXT_H

#include <functional>
#include <string>

#include "utl/Exception.h"

namespace testsupport {

// The text of the Exception `action` throws; empty when it throws none.
// Other exceptions pass through.
inline std::string thrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (_jyx_telva_utl::Exception* e) {
        return std::string(e->toString().c_str());
    }
    return "";
}

}  // namespace testsupport

#endif  // TESTS_SUPPORT_THROWNTEXT_H
