// The frames between the program and its script reader (sandbox/Protocol.h).
#include "sandbox/Protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace _jyx_telva_sandbox {
namespace impl {

namespace {

// Nine digits allow at most 999999999, which fits the int that Tcl's string calls take, so the sum
// in takeFrame cannot overflow.
const size_t kMaxLengthDigits = 9;

// Writes all of `bytes`; false when the other side is gone. A socket is
// written without SIGPIPE; anything else (a pipe, a file in tests) plainly.
bool writeAll(int fd, const char* bytes, size_t length) {
    struct stat status;
    // MSG_NOSIGNAL exists only for send, and send fails on anything but a socket, so the kind of
    // descriptor decides the call.
    const bool socket = ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
    while (length > 0) {
        ssize_t written =
            socket ? ::send(fd, bytes, length, MSG_NOSIGNAL) : ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // A write may take only part of the bytes; the loop goes on from where it stopped.
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

}  // namespace

TclObject message(std::initializer_list<TclObject> words) {
    TclObject list;
    list.makeEmptyList();
    for (const TclObject& word : words) list << word;
    return list;
}

std::string kindOf(const TclObject& message) {
    if (message.isNull() || message.getElementCount() < 1) return std::string();
    return message.getElement(0).getString("");
}

Channel::Channel(int in, int out, size_t maxPayload) : in(in), out(out), maxPayload(maxPayload) {}

bool Channel::send(const TclObject& message) {
    int length = 0;
    // The length counts bytes of Tcl's UTF-8 form, not characters. The list "ok 1" travels as "4",
    // a newline and those 4 bytes.
    const char* payload = Tcl_GetStringFromObj(message.getTclObj(), &length);
    char header[32];
    int headerLength = std::snprintf(header, sizeof header, "%d\n", length);
    std::string frame;
    frame.reserve(size_t(headerLength) + size_t(length));
    frame.append(header, size_t(headerLength)).append(payload, size_t(length));
    return writeAll(out, frame.data(), frame.size());
}

Channel::Result Channel::takeFrame(TclObject& message) {
    size_t newline = buffer.find('\n');
    if (newline == std::string::npos) {
        // Up to nine bytes without a newline may be the start of a length; a tenth proves that no
        // valid length is coming.
        return buffer.size() > kMaxLengthDigits ? DAMAGED : TIMEOUT;
    }
    if (newline == 0 || newline > kMaxLengthDigits) return DAMAGED;
    size_t length = 0;
    for (size_t i = 0; i < newline; ++i) {
        char c = buffer[i];
        if (c < '0' || c > '9') return DAMAGED;
        length = length * 10 + size_t(c - '0');
    }
    // The bound is checked before the payload has arrived, so an oversized frame is refused
    // without being collected.
    if (length > maxPayload) return DAMAGED;
    // After "12\nhello" there are 8 - 2 - 1 = 5 payload bytes of 12, so the buffer stays untouched
    // for the next read.
    if (buffer.size() - newline - 1 < length) return TIMEOUT;
    Tcl_Obj* payload = Tcl_NewStringObj(buffer.data() + newline + 1, int(length));
    TclObject taken(payload);
    buffer.erase(0, newline + 1 + length);
    int count = 0;
    Tcl_Obj** words = nullptr;
    // Besides checking the payload, this fixes its list form before the caller sees it; message is
    // assigned only on success.
    if (Tcl_ListObjGetElements(nullptr, payload, &count, &words) != TCL_OK) return DAMAGED;
    message = taken;
    return MESSAGE;
}

Channel::Result Channel::receive(TclObject& message, long milliseconds) {
    if (broken) return CLOSED;
    // The deadline is set once, so interrupted calls and frames arriving in pieces do not lengthen
    // the wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // The buffer comes before poll, since one read may have brought several frames and poll
        // knows nothing of those already taken in.
        Result taken = takeFrame(message);
        if (taken == MESSAGE) return MESSAGE;
        if (taken == DAMAGED) {
            broken = true;
            return DAMAGED;
        }
        int wait = -1;
        if (milliseconds >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return TIMEOUT;
            wait = int(left.count());
        }
        struct pollfd ready = {in, POLLIN, 0};
        int polled = ::poll(&ready, 1, wait);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) {
            broken = true;
            return CLOSED;
        }
        if (polled == 0) continue;
        char block[65536];
        ssize_t got = ::read(in, block, sizeof block);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero is the end of the input; a partial frame still in the buffer is given up.
        if (got <= 0) {
            broken = true;
            return CLOSED;
        }
        buffer.append(block, size_t(got));
    }
}

size_t panicFrame(const char* text, char* frame, size_t size) {
    static const char kPrefix[] = "panic {";
    const size_t prefix = sizeof kPrefix - 1;
    char payload[512];
    size_t used = 0;
    std::memcpy(payload, kPrefix, prefix);
    used = prefix;
    // The loop stops at 510 bytes, leaving room for the closing brace. After the 7-byte prefix
    // that is 503 bytes of text at most.
    for (const char* c = text; c != nullptr && *c != '\0' && used + 2 < sizeof payload; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        // Nothing that would close the braces or read as list syntax.
        payload[used++] =
            byte < 0x20 || byte == 0x7f || std::strchr("{}\\", *c) != nullptr ? ' ' : *c;
    }
    payload[used++] = '}';
    int header = std::snprintf(frame, size, "%zu\n", used);
    // snprintf answers the length it needed even when it had to cut, so a frame that is too small
    // is noticed here and gives 0.
    if (header < 0 || size_t(header) + used > size) return 0;
    std::memcpy(frame + header, payload, used);
    return size_t(header) + used;
}

}  // namespace impl
}  // namespace _jyx_telva_sandbox
