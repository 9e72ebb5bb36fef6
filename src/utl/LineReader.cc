// Bounded lines of a text file (see LineReader.h).
#include "utl/LineReader.h"

#include <sys/stat.h>

#include <cerrno>

namespace _jyx_telva_utl {

LineReader::LineReader(FILE* file, std::size_t longest)
    : file(file), longest(longest), size(0), consumed(0), failure(0) {
    // Only a regular file gets a size; for a pipe, or when fstat fails, `size` stays 0.
    struct stat st;
    if (file != nullptr && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode))
        size = uint64_t(st.st_size);
}

LineReader::~LineReader() {
    if (file != nullptr) fclose(file);
}

LineReader::Result LineReader::next(std::string& line) {
    line.clear();
    if (file == nullptr) {
        failure = EBADF;
        return kFailed;
    }
    bool any = false;
    int c;
    while ((c = getc_unlocked(file)) != EOF) {
        ++consumed;
        any = true;
        if (c == '\n') break;
        // Here and in the next test the byte `c` is already consumed and the rest of the line is
        // unread, so another call would go on mid-line.
        if (c == '\0') return kNulByte;
        // Tested before appending, so a line of exactly `longest` bytes passes: with 3, "abc\n" is
        // returned and "abcd" stops at "d". A "\r" counts too.
        if (line.size() == longest) return kTooLong;
        line += char(c);
    }
    // EOF stands for both the end and a read error; ferror tells them apart.
    if (c == EOF && ferror(file)) {
        failure = errno;
        return kFailed;
    }
    // A last line without "\n" has set `any` and is returned as a line; the end is reported by the
    // next call.
    if (!any) return kEnd;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return kLine;
}

namespace {

// Appends the character `c` as the messages show it: control characters as C
// escapes, a backslash doubled when `backslash` says so.
void appendShown(unsigned char c, bool backslash, std::string& out) {
    switch (c) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\\':
            out += backslash ? "\\\\" : "\\";
            return;
        default:
            // Byte 0x1B becomes "\x1B"; bytes from 0x80 up pass unchanged, which keeps UTF-8 text
            // readable.
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\x%02X", c);
                out += escape;
            } else {
                out += char(c);
            }
    }
}

}  // namespace

std::string shown(const std::string& text) {
    std::size_t n = text.size();
    bool cut = n > kShownLength;
    if (cut) {
        // The cut moves back while the first byte left out is a UTF-8 continuation byte
        // (10xxxxxx), so no character is split. `text[n]` exists because the text is longer than
        // the limit.
        n = kShownLength;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        appendShown(static_cast<unsigned char>(text[i]), false, out);
    if (cut) out += "...";
    return out;
}

std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) appendShown(static_cast<unsigned char>(c), true, out);
    return out;
}

std::string toolMessage(const char* tool, const std::string& file, const std::string& message) {
    std::string line = std::string(tool) + ": ";
    // A message that already contains the file name does not get it a second time.
    if (file.empty() || message.find(file) == std::string::npos) line += file + ": ";
    return line + message;
}

}  // namespace _jyx_telva_utl
