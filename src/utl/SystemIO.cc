// The process-wide standard, error, debug and null streams.
#include "utl/SystemIO.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "utl/OneTime.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_utl {

FileOutputStream& SystemIO::out() {
    static std::atomic<uint32_t> state{0};
    static FileOutputStream* stream = nullptr;
    return *impl::createOnce(state, stream, [] { return new FileOutputStream(stdout, false); });
}

FileInputStream& SystemIO::in() {
    static std::atomic<uint32_t> state{0};
    static FileInputStream* stream = nullptr;
    return *impl::createOnce(state, stream, [] { return new FileInputStream(stdin, false); });
}

OutputStream& SystemIO::err() {
    static std::atomic<uint32_t> state{0};
    static OutputStream* stream = nullptr;
    return *impl::createOnce(state, stream, [] {
        return new AutoflushOutputStream(new FileOutputStream(stderr, false));
    });
}

OutputStream& SystemIO::debug() {
    static std::atomic<uint32_t> state{0};
    static OutputStream* stream = nullptr;
    return *impl::createOnce(state, stream, []() -> OutputStream* {
        const char* path = std::getenv("V2_DEBUG_STREAM");
        if (path != nullptr && path[0] != '\0') {
            return new AutoflushOutputStream(
                new FileOutputStream(path, FileOutputStream::APPEND_BINARY));
        }
        if (ShellUtilities::isDebuggingInvoker()) return &err();
        return NullOutputStream::singleton();
    });
}

OutputStream& SystemIO::null() { return *NullOutputStream::singleton(); }

bool ShellUtilities::isDebuggingInvoker() {
    static std::atomic<uint32_t> state{0};
    static bool flag = false;
    return impl::createOnce(state, flag, [] {
        const char* value = std::getenv("TELVA_DEBUG_INVOKER");
        return value != nullptr && value[0] == '1';
    });
}

}  // namespace _jyx_telva_utl
