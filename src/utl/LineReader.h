// Text of the command-line tools: the lines of a text file read once, front
// to back, with a bound on their length (for the tools that read plain-text
// descriptions: an input without line ends, a device or a huge one-word
// file, must not fill the memory), words quoted short so that a message
// stays one short line, and the tools' error line about a file.
//
//   LineReader lines(file);                       // takes the FILE
//   for (std::string line;;) {
//       LineReader::Result r = lines.next(line);
//       if (r == LineReader::kEnd) break;
//       ...                                        // kTooLong, kNulByte, kFailed
//   }
//
// A line ends at "\n"; one "\r" before it, or before the end of the input, is
// dropped. A line holds no NUL byte and at most `longest` bytes. Main thread
// or one thread at a time.
#ifndef UTL_LINEREADER_H
#define UTL_LINEREADER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace _jyx_telva_utl {

class LineReader {
  public:
    enum Result {
        kLine,     // `line` holds the next line
        kEnd,      // no more lines
        kTooLong,  // the line has more than `longest` bytes (reading stops there)
        kNulByte,  // the line holds a NUL byte
        kFailed,   // the read failed: getFailure() is its errno
    };
    // The longest line of the tools' descriptions.
    static constexpr std::size_t kLongestLine = 65536;

    // Reads `file` (owned: closed when the reader dies), its size taken for
    // fraction() when it is a regular file.
    explicit LineReader(FILE* file, std::size_t longest = kLongestLine);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line into `line` (kLine), or why there is none.
    Result next(std::string& line);
    // How far the reading is, 0 to 1; 0 when the input's size is not known.
    double fraction() const { return size > 0 ? double(consumed) / double(size) : 0; }
    int getFailure() const { return failure; }
    std::size_t getLongest() const { return longest; }

  private:
    FILE* file;
    std::size_t longest;
    uint64_t size, consumed;
    int failure;
};

// The most characters of a word or path a message quotes.
constexpr std::size_t kShownLength = 64;

// `text` as messages quote it: at most kShownLength bytes (cut before a
// UTF-8 character, then "..."), control characters as C escapes, so that a
// message stays one short line whatever the input held.
std::string shown(const std::string& text);

// `text` on one line, nothing cut and nothing ambiguous: a backslash
// written "\\", control characters as C escapes ("\n", "\r", "\t",
// "\xHH"); a name from the disk printed so cannot make lines of its own.
std::string oneLine(const std::string& text);

// The one error line of the tool `tool` about `file`, without its newline:
// "TOOL: FILE: MESSAGE", the file left out when the message names it already
// (the readers' messages name their file themselves, so it is not said
// twice).
std::string toolMessage(const char* tool, const std::string& file, const std::string& message);

}  // namespace _jyx_telva_utl

#endif  // UTL_LINEREADER_H
