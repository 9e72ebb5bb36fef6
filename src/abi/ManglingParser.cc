/*
 * Reads mangled names by recursive descent and builds new ones from parts. Each grammar step takes
 * the cursor by reference, moves it over what it accepts and returns false on failure without
 * moving it back. The steps share three counters: one silences reports inside argument types, one
 * bounds the recursion, and one numbers the components that later substitutions may name. Names
 * and literals leave the parser through two virtual calls, from which ClassNameParser keeps the
 * latest values. NameBuilder works the other way, joining mangled parts into strings, and shares
 * no state with the parser.
 */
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
// Callers test this before strchr on the current character, because strchr also matches the
// terminating null and would take the end of the text for a valid code.
inline bool atEnd(const char* cursor) { return cursor == nullptr || *cursor == '\0'; }

// Steps deeper than this fail: a hostile text cannot exhaust the stack.
constexpr unsigned kMaxNesting = 256;

// The abbreviations of the standard library after "S", with the source name
// each stands for ("Sa" is ::std::allocator, "Ss" ::std::basic_string<char,
// ::std::char_traits<char>, ::std::allocator<char> >, ...).
const char* abbreviatedName(char code) {
    // These codes are lower case, while the digits of a numbered substitution are 0-9 and A-Z, so
    // the two forms cannot be confused. Null tells readSubstitution to read a number instead.
    switch (code) {
        case 'a':
            return "9allocator";
        case 'b':
        case 's':
            return "12basic_string";
        case 'i':
            return "13basic_istream";
        case 'o':
            return "13basic_ostream";
        case 'd':
            return "14basic_iostream";
        default:
            return nullptr;
    }
}

// Counts one level of a step for as long as it runs.
class Level {
  public:
    // Holds the counter by reference and lowers it in the destructor, so each early return in a
    // step restores it.
    explicit Level(unsigned& counter) : counter(counter) { ++counter; }
    ~Level() { --counter; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    // The level is already counted when this is tested: 256 nested steps pass and the 257th fails.
    // It counts steps, not brackets, so a type inside an argument list takes three: the list, the
    // argument and the type.
    bool tooDeep() const { return counter > kMaxNesting; }

  private:
    unsigned& counter;
};
}  // namespace

// ---- ManglingParser ------------------------------------------------------------

ManglingParser::ManglingParser(const char* source)
    : text(nullptr), cursor(nullptr), depth(0), nesting(0), candidates(0) {
    // The cursor stays null here, which atEnd treats as the end of the text.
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

// The first character picks the step. The member cursor itself is passed on, so a second call
// continues where the first stopped, with the component count kept. Text left over is no failure:
// "6vectorX" is accepted with the cursor at "X".
bool ManglingParser::Parse() {
    if (atEnd(cursor)) return false;
    if (cursor[0] == '_' && cursor[1] == 'Z') {
        cursor += 2;
        return parseEncoding(cursor);
    }
    if (cursor[0] == 'N') return parseNestedName(cursor);
    if (isDigit(cursor[0])) return parseSourceName(cursor);
    if (cursor[0] == 'S') return parseStdName(cursor);
    if (cursor[0] == 'Z') return parseLocalName(cursor);
    return false;
}

bool ManglingParser::parseEncoding(const char*& at) {
    if (atEnd(at) || *at != 'N') return false;
    return parseNestedName(at);
}

bool ManglingParser::parseNestedName(const char*& at) {
    Level level(nesting);
    if (level.tooDeep() || atEnd(at) || *at != 'N') return false;
    ++at;
    parseCVqualifiers(at);
    bool sawName = false;
    // Every component but the last names a prefix that later substitutions
    // may refer to; the last is the whole name (counted by its user).
    auto prefixEnds = [&]() {
        // In "N1AIiE1BE" this counts A, then A<int>, but not B, which is followed by "E";
        // parseType counts the whole name when it is used as a type.
        if (!atEnd(at) && *at != 'E') ++candidates;
    };
    if (!atEnd(at) && *at == 'S') {
        if (at[1] == 't') {
            at += 2;  // "::std::", which is no component of its own
            if (!parseSourceName(at)) return false;
            prefixEnds();
        } else if (!readSubstitution(at)) {
            return false;
        }
        sawName = true;
    }
    for (;;) {
        if (atEnd(at)) return false;
        if (*at == 'E') {
            ++at;
            // "NE" fails here, as does a list of template arguments with no name before it.
            return sawName;
        }
        if (isDigit(*at)) {
            // Keeps the start of the digits, since the report includes the length prefix.
            const char* start = at;
            int length;
            if (!parseNumber(at, length) || !finishSourceName(at, start, length)) return false;
            sawName = true;
        } else if (*at == 'I') {
            if (!parseTemplateArgs(at)) return false;
        } else {
            return false;
        }
        prefixEnds();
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
    // Must come before the cursor moves: it proves that the characters exist, so the step below
    // cannot pass the end of the text. For "6vector" the reported length is 7.
    if (!testSourceName(at, length)) return false;
    at += length;
    if (reporting()) actionSourceName(start, unsigned(at - start));
    return true;
}

bool ManglingParser::parseStdName(const char*& at) {
    if (atEnd(at) || *at != 'S') return false;
    if (at[1] == 't') {
        at += 2;
        return parseSourceName(at);
    }
    // Only an abbreviation: nothing is named before a whole text.
    return readSubstitution(at);
}

bool ManglingParser::readSubstitution(const char*& at) {
    if (atEnd(at) || *at != 'S' || atEnd(at + 1)) return false;
    ++at;
    if (const char* name = abbreviatedName(*at)) {
        ++at;
        if (reporting()) actionSourceName(name, unsigned(std::strlen(name)));
        return true;
    }
    // "S_" is the first component, "S<base 36>_" the one after <base 36>.
    unsigned long index = 0;
    if (*at != '_') {
        unsigned long number = 0;
        for (; !atEnd(at) && *at != '_'; ++at) {
            int digit;
            if (isDigit(*at)) {
                digit = *at - '0';
            } else if (*at >= 'A' && *at <= 'Z') {
                digit = *at - 'A' + 10;
            } else {
                return false;
            }
            // For "S1A_" the number goes 1, then 1 * 36 + 10 = 46, and the index becomes 47, so at
            // least 48 components must have been named.
            number = number * 36 + unsigned(digit);
            // Beyond every component named so far: refused before it grows.
            if (number >= candidates) return false;
        }
        if (atEnd(at)) return false;
        index = number + 1;
    }
    ++at;  // the "_"
    // A component not yet complete: one that refers to itself or forward.
    return index < candidates;
}

bool ManglingParser::parseSubstitution(const char*& at) {
    if (atEnd(at) || *at != 'S') return false;
    if (at[1] == 't') {
        // A name in ::std: a new component.
        at += 2;
        // For "St6vectorIiE" parseUnscopedName counts the template std::vector and the line after
        // counts std::vector<int>, two components in all. Without arguments there is one.
        if (!parseUnscopedName(at)) return false;
        ++candidates;
        return true;
    }
    if (!readSubstitution(at)) return false;
    // A component named before; with arguments, a template's new instance.
    if (atEnd(at) || *at != 'I') return true;
    // "SaIcE" adds one component, the instance: the abbreviation itself is never numbered.
    if (!parseTemplateArgs(at)) return false;
    ++candidates;
    return true;
}

bool ManglingParser::parseTemplateArgs(const char*& at) {
    Level level(nesting);
    if (level.tooDeep() || atEnd(at) || *at != 'I') return false;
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
    // An empty list "IE" is refused. Reaching the end of the text closes the list just as "E"
    // does.
    return arguments > 0;
}

bool ManglingParser::parseTemplateArg(const char*& at) {
    Level level(nesting);
    if (level.tooDeep() || atEnd(at)) return false;
    // Literals are read without raising depth, so an argument of the outermost name gets reported,
    // also from within a pack.
    if (*at == 'L') return parseExprPrimary(at);
    if (*at == 'X') return parseExpression(at);
    if (*at == 'J') {
        // An argument pack.
        for (++at; !atEnd(at) && *at != 'E';) {
            if (!parseTemplateArg(at)) return false;
        }
        if (atEnd(at)) return false;
        ++at;
        return true;
    }
    // Silences reports inside a type argument. For "N6vectorI3FooEE" only "6vector" is reported;
    // otherwise ClassNameParser, which keeps the last name, would end with "3Foo".
    Level inner(depth);
    return parseType(at);
}

bool ManglingParser::parseExpression(const char*& at) {
    if (atEnd(at) || *at != 'X') return false;
    ++at;
    return parseExprPrimary(at);
}

bool ManglingParser::parseExprPrimary(const char*& at) {
    if (atEnd(at) || *at != 'L') return false;
    ++at;
    if (atEnd(at)) return false;
    if (std::strchr("abcijlmst", *at) != nullptr) {
        ++at;
    } else if (*at == 'N' || *at == 'S' || *at == 'Z' || isDigit(*at)) {
        // An enumerator: its type.
        Level inner(depth);
        // The raised depth ends with this branch, so the enumerator's type name stays silent while
        // its value below is reported at the caller's depth.
        if (!parseType(at)) return false;
    } else {
        return false;
    }
    int value;
    if (!parseNumber(at, value)) return false;
    if (atEnd(at) || *at != 'E') return false;
    ++at;
    if (reporting()) actionExprPrimary(value);
    return true;
}

// Succeeds even when it reads nothing, which is why callers ignore the result.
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
        // The limit is tested after each digit, so the long long cannot overflow however long the
        // run is. Keeping the magnitude positive lets "n2147483648" through as INT_MIN, while
        // "2147483648" fails.
        magnitude = magnitude * 10 + (*at - '0');
        // A run of digits beyond an int is no number of this grammar.
        if (magnitude > (negative ? -(long long)INT_MIN : (long long)INT_MAX)) return false;
        ++at;
    }
    // Written only on success; a caller must not read value after a failure.
    value = int(negative ? -magnitude : magnitude);
    return true;
}

bool ManglingParser::testSourceName(const char*& at, int count) {
    if (at == nullptr || count <= 0) return false;
    // Looks for the terminator among the next count characters: "9ab" fails because the text ends
    // after two.
    return std::memchr(at, '\0', size_t(count)) == nullptr;
}

bool ManglingParser::parseType(const char*& at) {
    Level level(nesting);
    if (level.tooDeep() || atEnd(at)) return false;
    const char c = *at;
    if (std::strchr("vwbcahstijlmxynofdegz", c) != nullptr) {
        ++at;  // a builtin type: no component
        return true;
    }
    bool parsed;
    switch (c) {
        case 'D':
            // Two-letter builtin codes return at once, so like the one-letter ones they take no
            // component number.
            if (!atEnd(at + 1) && std::strchr("dfehisuan", at[1]) != nullptr) {
                at += 2;
                return true;
            }
            if (at[1] != 'p') return false;
            at += 2;
            parsed = parseType(at);  // a pack expansion
            break;
        case 'u':
            ++at;
            parsed = parseSourceName(at);
            break;
        case 'r':
        case 'V':
        case 'K':
            // A run of qualifiers is read in one go and counts as one component together: "VKi"
            // adds one, not two.
            parseCVqualifiers(at);
            parsed = parseType(at);
            break;
        case 'P':
        case 'R':
        case 'O':
        case 'C':
        case 'G':
            ++at;
            // Each pointer or reference is a component of its own, so "PPi" adds two.
            parsed = parseType(at);
            break;
        case 'F':
            parsed = parseFunctionType(at);
            break;
        case 'A': {
            ++at;
            int extent;
            // The extent may be missing: both "A10_i" and "A_i" are accepted, but the "_" is
            // required.
            if (!atEnd(at) && isDigit(*at) && !parseNumber(at, extent)) return false;
            if (atEnd(at) || *at != '_') return false;
            ++at;
            parsed = parseType(at);
            break;
        }
        case 'M':
            ++at;
            // The class comes first, then the type of the member; both number their own components
            // before the whole is counted.
            parsed = parseType(at) && parseType(at);
            break;
        case 'T': {
            ++at;
            int index;
            if (!atEnd(at) && isDigit(*at) && !parseNumber(at, index)) return false;
            if (atEnd(at) || *at != '_') return false;
            ++at;
            parsed = true;
            break;
        }
        case 'N':
            parsed = parseNestedName(at);
            break;
        case 'Z':
            parsed = parseLocalName(at);
            break;
        case 'S':
            // Returns directly because parseSubstitution does its own counting. Going through the
            // increment below would number a plain back-reference again and shift the later ones.
            return parseSubstitution(at);
        default:
            if (!isDigit(c)) return false;
            parsed = parseUnscopedName(at);
            break;
    }
    if (!parsed) return false;
    // Counted after its parts, so inner types get lower numbers: in "PK3Foo", Foo is "S_", const
    // Foo is "S0_" and the pointer is "S1_".
    ++candidates;
    return true;
}

bool ManglingParser::parseUnscopedName(const char*& at) {
    if (!parseSourceName(at)) return false;
    if (atEnd(at) || *at != 'I') return true;
    // parseType then counts the instance, so "3FooIiE" adds two components and "3Foo" one.
    ++candidates;  // the template's name, before its arguments
    return parseTemplateArgs(at);
}

bool ManglingParser::parseFunctionType(const char*& at) {
    if (atEnd(at) || *at != 'F') return false;
    ++at;
    // "Y" marks a function type with C linkage; it is skipped and leaves no trace in the result.
    if (!atEnd(at) && *at == 'Y') ++at;
    // The return type, then the parameter types (at least "v").
    if (!parseType(at)) return false;
    do {
        if (!parseType(at)) return false;
        // An "R" or "O" directly before "E" qualifies the function itself. Left in place, it would
        // be read as a reference to a missing type and fail.
        if (!atEnd(at) && (*at == 'R' || *at == 'O') && at[1] == 'E') ++at;
    } while (!atEnd(at) && *at != 'E');
    if (atEnd(at)) return false;
    ++at;
    return true;
}

bool ManglingParser::parseLocalName(const char*& at) {
    Level level(nesting);
    if (level.tooDeep() || atEnd(at) || *at != 'Z') return false;
    ++at;
    {
        // The function: its name, then its parameter types.
        Level inner(depth);
        if (!atEnd(at) && *at == 'N') {
            if (!parseNestedName(at)) return false;
        } else {
            if (!atEnd(at) && at[0] == 'S' && at[1] == 't') at += 2;
            // The plain function name is not counted as a component, only a template's name before
            // its arguments. In "Z3foovE1A" foo is silent and "1A" is reported, since depth drops
            // before the entity is read.
            if (!parseUnscopedName(at)) return false;
        }
        // None for a function without C++ linkage ("Z4mainE1M").
        while (!atEnd(at) && *at != 'E') {
            if (!parseType(at)) return false;
        }
        if (atEnd(at)) return false;
        ++at;
    }
    // The entity of the function, and which of its namesakes it is.
    if (!(atEnd(at) || *at != 'N' ? parseSourceName(at) : parseNestedName(at))) return false;
    if (!atEnd(at) && *at == '_') {
        // One digit follows a single underscore, as in "_0"; longer numbers are enclosed, as in
        // "__10_". After another character the underscore stays unread and the name is still
        // accepted.
        if (isDigit(at[1])) {
            at += 2;
        } else if (at[1] == '_') {
            at += 2;
            int index;
            if (atEnd(at) || !isDigit(*at) || !parseNumber(at, index)) return false;
            if (atEnd(at) || *at != '_') return false;
            ++at;
        }
    }
    return true;
}

// ---- ClassNameParser ----------------------------------------------------------

bool ClassNameParser::actionSourceName(const char* name, unsigned length) {
    // Each report replaces the one before, so "N3foo3barE" leaves "3bar", the innermost name.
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
    // An already nested name is reopened by dropping its "E". Adding "3foo", "3bar" and "3baz"
    // gives "3foo", then "N3foo3barE", then "N3foo3bar3bazE".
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
    // The "v" stands for an empty list, so the first real type replaces it: adding "i" and then
    // "c" gives "i", then "ic".
    argumentTypes = argumentTypes == "v" ? type : argumentTypes + type;
}

void NameBuilder::addEllipsis() {
    argumentTypes = argumentTypes == "v" ? String("z") : argumentTypes + "z";
}

void NameBuilder::setMangledReturnType(const String& type) {
    returnType = type.isEmpty() ? String("v") : type;
}

String NameBuilder::getFunctionSignature() const {
    StringBuffer out;
    // The return type is left out: name "N3foo3barE" with argument "i" gives "_ZN3foo3barEi".
    // ManglingParser accepts this text but stops before the "i".
    out << "_Z" << name << argumentTypes;
    return out;
}

String NameBuilder::getMangledNameForFunctionType() const {
    StringBuffer out;
    // With nothing set this gives "FvvE", the function type that takes and returns nothing.
    out << "F" << returnType << argumentTypes << "E";
    return out;
}

String NameBuilder::manglePlain(const char* text) {
    if (text == nullptr || text[0] == '\0') return String();
    StringBuffer out;
    // "foo" becomes "3foo", the form that parseSourceName reads and addMangledNameComponent
    // expects.
    out << unsigned(std::strlen(text)) << text;
    return out;
}

}  // namespace _jyx_telva_abi
