// Diagnostic messages and their locations.
#include "utl/Message.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace _jyx_telva_utl {

namespace impl {
namespace {
// Builds, deep-copies, frees and prints diagnostic messages and their locations. Strings are
// copied with strdup, which here passes null through and turns a failed allocation into
// std::bad_alloc, so they are released with free, while Url and TextPoint objects are released
// with delete. The copy constructor of Message relies on the static clone functions to accept
// absent locations, and the stream operators forward to toString.
char* duplicate(const char* s) {
    if (s == nullptr) return nullptr;
    char* copy = strdup(s);
    if (copy == nullptr) throw std::bad_alloc();
    return copy;
}
}  // namespace
}  // namespace impl

Url::Url(const char* first, const char* second) : first(nullptr), second(nullptr) {
    assert(first != nullptr && second != nullptr && "Url parts must not be null");
    this->first = impl::duplicate(first);
    // The destructor does not run when a constructor throws, so the first copy must be freed here
    // if the second fails.
    try {
        this->second = impl::duplicate(second);
    } catch (...) {
        std::free(this->first);
        throw;
    }
}

Url::~Url() {
    std::free(first);
    std::free(second);
}

void Url::toString(OutputStream& out) const { out << first << ":" << second; }

Url* Url::clone() const { return new Url(first, second); }

Url* Url::clone(const Url* url) { return url == nullptr ? nullptr : url->clone(); }

TextPoint* TextPoint::clone(const TextPoint* point) {
    return point == nullptr ? nullptr : new TextPoint(point->line, point->column);
}

Message::Message(Severity severity, char* text, Url* url, TextPoint* point)
    : severity(severity), text(text), url(url), point(point) {}

Message::Message(const Message& other)
    : severity(other.severity), text(nullptr), url(nullptr), point(nullptr) {
    // The pointers start as null, so the handler can release whichever copies exist. The point is
    // allocated last and never needs releasing there.
    try {
        text = impl::duplicate(other.text);
        url = Url::clone(other.url);
        point = TextPoint::clone(other.point);
    } catch (...) {
        std::free(text);
        delete url;
        throw;
    }
}

Message::~Message() {
    std::free(text);
    delete url;
    delete point;
}

const char* Message::getSeverityString() const {
    switch (severity) {
        case Error:
            return "error";
        case Warning:
            return "warning";
        case Note:
            return "note";
    }
    // Reached only by a value outside the enumerators.
    return "bug";
}

void Message::toString(OutputStream& out) const {
    out << getSeverityString();
    if (url != nullptr) out << " in " << *url;
    if (point != nullptr)
        out << "(" << unsigned(point->line) << "," << unsigned(point->column) << ")";
    out << ": " << text;
}

OutputStream& operator<<(OutputStream& out, const Url& url) {
    url.toString(out);
    return out;
}

OutputStream& operator<<(OutputStream& out, const Message& message) {
    message.toString(out);
    return out;
}

}  // namespace _jyx_telva_utl
