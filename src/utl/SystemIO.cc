// The process-wide standard, error, debug and null streams.
#include "utl/SystemIO.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "utl/OneTime.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_utl {

// Defines the debug channels and builds every process-wide stream, each at its first request
// through `createOnce` with a state word of its own. Control runs from a channel's first `isOn` to
// `decide`, which asks `debug()` where the stream goes and `debugSelection` which names are
// wanted. `debug()` in turn may hand out `err()` or the null stream, so what it returns is not
// necessarily a stream of its own. The environment variables are read once, and later changes to
// them have no effect.
const DebugChannel DebugChannels::env("env");
const DebugChannel DebugChannels::process("process");
const DebugChannel DebugChannels::files("files");
const DebugChannel DebugChannels::loader("loader");
const DebugChannel DebugChannels::net("net");
const DebugChannel DebugChannels::document("document");
const DebugChannel DebugChannels::binaryScript("binary_script");
const DebugChannel DebugChannels::analogDb("analog_db");
const DebugChannel DebugChannels::analysis("analysis");
const DebugChannel DebugChannels::types("types");
const DebugChannel DebugChannels::library("library");

namespace impl {
namespace {

// The channel selection: a copy of V2_DEBUG_ONLY taken at the first
// question, null when it is unset or empty (every channel). Never freed.
const char* debugSelection() {
    // The constant initial value means the state is ready before any dynamic initialiser of
    // another file can ask.
    static std::atomic<uint32_t> state{0};
    static const char* selection = nullptr;
    return createOnce(state, selection, []() -> const char* {
        const char* value = std::getenv("V2_DEBUG_ONLY");
        // The text is copied because a later setenv or unsetenv may overwrite or release what
        // getenv returned.
        return value != nullptr && value[0] != '\0' ? ::strdup(value) : nullptr;
    });
}

// Whether the comma-separated `selection` names `name` (blanks around each
// name ignored).
bool selects(const char* selection, const char* name) {
    const size_t length = std::strlen(name);
    // With " env , net" and the name "net", the first piece is cut to "env" and differs; the scan
    // resumes after the comma, skips the blank and matches "net".
    for (const char* at = selection; *at != '\0';) {
        while (*at == ' ' || *at == '\t') ++at;
        const char* end = at;
        while (*end != '\0' && *end != ',') ++end;
        const char* last = end;
        while (last > at && (last[-1] == ' ' || last[-1] == '\t')) --last;
        // Comparing the lengths first keeps a mere prefix from matching, so "doc" does not select
        // "document".
        if (size_t(last - at) == length && std::strncmp(at, name, length) == 0) return true;
        at = *end == ',' ? end + 1 : end;
    }
    return false;
}

}  // namespace
}  // namespace impl

bool DebugChannel::decide() const {
    const char* selection = impl::debugSelection();
    bool on = &SystemIO::debug() != &SystemIO::null() &&
              (selection == nullptr || impl::selects(selection, name));
    // Relaxed order is enough: threads that race here compute the same answer from inputs that no
    // longer change, and no other data is published through `state`.
    state.store(on ? kOn : kOff, std::memory_order_relaxed);
    return on;
}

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
        // This is the very object `err()` returns, so both names write to one stream. `err()` has
        // its own state word, so creating it from here does not touch the one being set.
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
