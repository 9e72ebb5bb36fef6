#include "abi/ManglingParser.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utl/StringBuffer.h"

namespace _jyx_telva_abi {

using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool atEnd(const char* cursor) { return cursor == nullptr || *cursor == '\0'; }
}  // namespace

// ---- ManglingParser ------------------------------------------------------------

ManglingParser::ManglingParser(const char* source) : text(nullptr), cursor(nullptr) {
    if (source == nullptr || source[0] == '\0') return;
    size_t length = std::strlen(source);
    text = static_cast<char*>(std::malloc(length + 1));
    if (text == nullptr) return;  // no copy: every parse fails
    std::memcpy(text, source, length + 1);
    cursor = text;
}

ManglingParser::~ManglingParser() { std::free(text); }

bool ManglingParser::actionSourceName(const char*, unsigned) { return true; }

bool ManglingParser::actionExprPrimary(int) { return true; }

bool ManglingParser::Parse() {
    if (atEnd(cursor)) return false;
    if (cursor[0] == '_' && cursor[1] == 'Z') {
        cursor += 2;
        return parseEncoding(cursor);
    }
    if (cursor[0] == 'N') return parseNestedName(cursor);
    if (isDigit(cursor[0])) return parseSourceName(cursor);
    return false;
}

bool ManglingParser::parseEncoding(const char*& at) {
    if (atEnd(at) || *at != 'N') return false;
    return parseNestedName(at);
}

bool ManglingParser::parseNestedName(const char*& at) {
    if (atEnd(at) || *at != 'N') return false;
    ++at;
    parseCVqualifiers(at);
    bool sawName = false;
    for (;;) {
        if (atEnd(at)) return false;
        if (*at == 'E') {
            ++at;
            return sawName;
        }
        if (isDigit(*at)) {
            const char* start = at;
            int length;
            if (!parseNumber(at, length) || !finishSourceName(at, start, length)) return false;
            sawName = true;
        } else if (*at == 'I') {
            if (!parseTemplateArgs(at)) return false;
        } else {
            return false;
        }
    }
}

bool ManglingParser::parseSourceName(const char*& at) {
    if (atEnd(at)) return false;
    const char* start = at;
    int length;
    if (!parseNumber(at, length)) return false;
    return finishSourceName(at, start, length);
}

bool ManglingParser::finishSourceName(const char*& at, const char* start, int length) {
    if (!testSourceName(at, length)) return false;
    at += length;
    actionSourceName(start, unsigned(at - start));
    return true;
}

bool ManglingParser::parseTemplateArgs(const char*& at) {
    if (atEnd(at) || *at != 'I') return false;
    ++at;
    int arguments = 0;
    while (!atEnd(at)) {
        if (*at == 'E') {
            ++at;
            break;
        }
        if (!parseTemplateArg(at)) return false;
        ++arguments;
    }
    return arguments > 0;
}

bool ManglingParser::parseTemplateArg(const char*& at) {
    if (atEnd(at)) return false;
    if (*at == 'L') return parseExprPrimary(at);
    if (*at == 'X') return parseExpression(at);
    return false;
}

bool ManglingParser::parseExpression(const char*& at) {
    if (atEnd(at) || *at != 'X') return false;
    ++at;
    return parseExprPrimary(at);
}

bool ManglingParser::parseExprPrimary(const char*& at) {
    if (atEnd(at) || *at != 'L') return false;
    ++at;
    if (atEnd(at) || std::strchr("acijlmst", *at) == nullptr) return false;
    ++at;
    int value;
    if (!parseNumber(at, value)) return false;
    if (atEnd(at) || *at != 'E') return false;
    ++at;
    actionExprPrimary(value);
    return true;
}

bool ManglingParser::parseCVqualifiers(const char*& at) {
    while (!atEnd(at) && (*at == 'K' || *at == 'V' || *at == 'r')) ++at;
    return true;
}

bool ManglingParser::parseNumber(const char*& at, int& value) {
    if (atEnd(at)) return false;
    bool negative = *at == 'n';
    if (negative) ++at;
    if (atEnd(at) || !isDigit(*at)) return false;
    long long magnitude = 0;
    while (!atEnd(at) && isDigit(*at)) {
        magnitude = magnitude * 10 + (*at - '0');
        // A run of digits beyond an int is no number of this grammar.
        if (magnitude > (negative ? -(long long)INT_MIN : (long long)INT_MAX)) return false;
        ++at;
    }
    value = int(negative ? -magnitude : magnitude);
    return true;
}

bool ManglingParser::testSourceName(const char*& at, int count) {
    if (at == nullptr || count <= 0) return false;
    return std::memchr(at, '\0', size_t(count)) == nullptr;
}

// ---- ClassNameParser ----------------------------------------------------------

bool ClassNameParser::actionSourceName(const char* name, unsigned length) {
    sourceName = String(name, length);
    return true;
}

bool ClassNameParser::actionExprPrimary(int v) {
    value = v;
    return true;
}

// ---- NameBuilder --------------------------------------------------------------

NameBuilder::NameBuilder() : argumentTypes("v"), returnType("v") {}

void NameBuilder::addMangledNameComponent(const String& component) {
    if (component.isEmpty()) return;
    if (name.isEmpty()) {
        name = component;
        return;
    }
    unsigned length = name.length();
    StringBuffer out;
    if (name[0] == 'N' && name[length - 1] == 'E') {
        out.write(name, length - 1);
        out << component << "E";
    } else if (name[0] == 'N') {
        out << name << component << "E";
    } else {
        out << "N" << name << component << "E";
    }
    name = out;
}

void NameBuilder::addMangledArgumentType(const String& type) {
    if (type.isEmpty()) return;
    argumentTypes = argumentTypes == "v" ? type : argumentTypes + type;
}

void NameBuilder::addEllipsis() { argumentTypes = argumentTypes == "v" ? String("z") : argumentTypes + "z"; }

void NameBuilder::setMangledReturnType(const String& type) {
    returnType = type.isEmpty() ? String("v") : type;
}

String NameBuilder::getFunctionSignature() const {
    StringBuffer out;
    out << "_Z" << name << argumentTypes;
    return out;
}

String NameBuilder::getMangledNameForFunctionType() const {
    StringBuffer out;
    out << "F" << returnType << argumentTypes << "E";
    return out;
}

String NameBuilder::manglePlain(const char* text) {
    if (text == nullptr || text[0] == '\0') return String();
    StringBuffer out;
    out << unsigned(std::strlen(text)) << text;
    return out;
}

}  // namespace _jyx_telva_abi
