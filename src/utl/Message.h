// Diagnostic messages printed in compiler style, and the location values
// they carry:
//
//   warning in file:///top.cc(12,5): port not bound
//
// All three own their heap parts (C library allocation, released with free
// or delete); copies are deep.
#ifndef UTL_MESSAGE_H
#define UTL_MESSAGE_H

#include <cstdint>

#include "utl/OutputStream.h"

namespace _jyx_telva_utl {

// A location of two parts, printed "first:second".
class Url {
  public:
    // Copies both parts; neither may be null.
    Url(const char* first, const char* second);
    ~Url();
    Url(const Url&) = delete;
    Url& operator=(const Url&) = delete;

    // Writes the first part, ":", the second part.
    void toString(OutputStream& out) const;
    // A new heap Url with copies of both parts; the caller owns it.
    Url* clone() const;
    // Null for null, else `url->clone()`.
    static Url* clone(const Url* url);

    const char* getFirst() const { return first; }
    const char* getSecond() const { return second; }

  private:
    char* first;
    char* second;
};

// A line and a column.
struct TextPoint {
    TextPoint(uint32_t line, uint32_t column) : line(line), column(column) {}
    // Null for null, else a new heap copy the caller owns.
    static TextPoint* clone(const TextPoint* point);

    uint32_t line;
    uint32_t column;
};

class Message {
  public:
    // Severity names: "error", "warning", "note"; any other value "bug".
    enum Severity : int32_t { Error = 0, Warning = 1, Note = 2 };

    // Takes ownership of `text` (malloc'd), `url` and `point` (new'd); the
    // last two may be null.
    Message(Severity severity, char* text, Url* url, TextPoint* point);
    // A deep copy: own copies of the text, the Url and the TextPoint.
    Message(const Message& other);
    Message& operator=(const Message&) = delete;
    ~Message();

    const char* getSeverityString() const;
    // "<severity>[ in <url>][(<line>,<column>)]: <text>", the numbers in the
    // stream's unsigned integer format.
    void toString(OutputStream& out) const;

    Severity getSeverity() const { return severity; }
    const char* getText() const { return text; }
    const Url* getUrl() const { return url; }
    const TextPoint* getPoint() const { return point; }

  private:
    Severity severity;
    char* text;
    Url* url;
    TextPoint* point;
};

// Print the value as its toString does; return the stream.
OutputStream& operator<<(OutputStream& out, const Url& url);
OutputStream& operator<<(OutputStream& out, const Message& message);

}  // namespace _jyx_telva_utl

#endif  // UTL_MESSAGE_H
