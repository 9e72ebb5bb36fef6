// Mangled names in the style of the Itanium C++ ABI, as the types database
// keys its types, functions and variables: a parser of the part of the
// grammar that class names use, and a builder of member-function signatures
// and function-type names.
//
// The parser accepts (a step fails on a null cursor and at the end of the
// text unless said otherwise):
//   Parse          "_Z" encoding | nested-name | local-name | std-name |
//                  source-name (when the text starts with a digit; nothing
//                  after it is examined)
//   encoding       nested-name
//   nested-name    "N" ("K" | "V" | "r")* [prefix-substitution]
//                  (source-name | template-args)* "E", with at least one
//                  source name or substitution
//   std-name       "St" source-name | "Sa" | "Sb" | "Ss" | "Si" | "So" | "Sd"
//                  (as a whole text nothing after it is examined)
//   local-name     "Z" function-name type* "E" (source-name | nested-name)
//                  ["_" digit | "__" number "_"]
//   source-name    decimal length n > 0, then n characters; reported with
//                  its length prefix ("6vector")
//   template-args  "I" template-arg+ ("E" | end of text)
//   template-arg   literal | expression | "J" template-arg* "E" | type
//   expression     "X" literal (the "E" that would close the expression is
//                  left in the text, so it ends the enclosing argument list)
//   literal        "L" (builtin | type) number "E", builtin one of
//                  a b c i j l m s t; the type of an enumerator
//   number         "n"? digit+ (a value beyond an int fails)
//   type           builtin codes, qualified, pointer, reference, function,
//                  array and member-pointer types, class and enum names
//                  (nested, unscoped, std, local), template parameters,
//                  substitutions
//   substitution   "S_" | "S" base-36-number "_": a component named before
//                  (counted as the ABI numbers them); one that refers to
//                  itself or forward fails
// Operator and constructor names, function parameter types after the
// encoding, special names and the rest are not accepted.
//
// Only what belongs to the outermost name is reported: its own source names
// (an abbreviation as the source name it stands for: "Sa" as "9allocator")
// and the literals of its own template arguments; names and literals inside
// argument types, and the function of a local name, are read but not
// reported. Nothing throws, a parse never reads past its text and always
// ends (nesting deeper than 256 fails); a rejected text keeps whatever was
// reported before the failure.
#ifndef ABI_MANGLINGPARSER_H
#define ABI_MANGLINGPARSER_H

#include "utl/String.h"

namespace _jyx_telva_abi {

class ManglingParser {
  public:
    // Parses its own copy of `text` (none for null or empty, and then every
    // parse fails).
    explicit ManglingParser(const char* text);
    virtual ~ManglingParser();
    ManglingParser(const ManglingParser&) = delete;
    ManglingParser& operator=(const ManglingParser&) = delete;

    // Reports of the parse; the base versions do nothing. The results are
    // not looked at. `text` points into the parser's copy, at the length
    // prefix of the source name (for an abbreviation, to a static text such
    // as "9allocator"); `length` counts prefix and name.
    virtual bool actionSourceName(const char* text, unsigned length);
    virtual bool actionExprPrimary(int value);

    // Parses from the cursor once; whether the text was accepted. The
    // cursor is left after the last character consumed.
    bool Parse();

    // The grammar steps; each moves `cursor` over what it accepted.
    bool parseEncoding(const char*& cursor);
    bool parseNestedName(const char*& cursor);
    // A source name; an "n" before the length negates it (and so fails).
    bool parseSourceName(const char*& cursor);
    bool parseTemplateArgs(const char*& cursor);
    bool parseTemplateArg(const char*& cursor);
    bool parseExpression(const char*& cursor);
    bool parseExprPrimary(const char*& cursor);
    // Any run of "K", "V", "r", also an empty one.
    bool parseCVqualifiers(const char*& cursor);
    bool parseNumber(const char*& cursor, int& value);
    // Whether `count` characters follow the cursor (count > 0).
    bool testSourceName(const char*& cursor, int count);
    // A type, a substitution (with template arguments when they follow), a
    // name of the standard library and a local name (grammar above).
    bool parseType(const char*& cursor);
    bool parseSubstitution(const char*& cursor);
    bool parseStdName(const char*& cursor);
    bool parseLocalName(const char*& cursor);

    // Where the next parse starts (diagnostics and tests).
    const char* getCursor() const { return cursor; }

  private:
    // A source name at the cursor whose length is already read as `length`
    // from `start`; reports it and moves the cursor past it.
    bool finishSourceName(const char*& cursor, const char* start, int length);
    // A back-reference ("S_", "S0_", ...) or an abbreviation ("Sa", ...)
    // at the cursor; an abbreviation is reported as its source name.
    bool readSubstitution(const char*& cursor);
    bool parseFunctionType(const char*& cursor);
    // A source name, and the template arguments that follow it.
    bool parseUnscopedName(const char*& cursor);
    // Reports only at the outermost level (`depth` 0).
    bool reporting() const { return depth == 0; }

    char* text;  // own copy, malloc'd; null when there is none
    const char* cursor;
    unsigned depth;       // inside argument types, literal types, local functions
    unsigned nesting;     // recursion depth of the steps, bounded
    unsigned candidates;  // components a substitution may refer to so far
};

// Keeps the last source name and the last integer template argument that a
// parse reports: a class's own name (with its length prefix) and its last
// integer template argument.
class ClassNameParser : public ManglingParser {
  public:
    explicit ClassNameParser(const char* text) : ManglingParser(text), value(0) {}

    bool actionSourceName(const char* text, unsigned length) override;
    bool actionExprPrimary(int value) override;

    // Null / 0 until a name / an integer was reported.
    const _jyx_telva_utl::String& getSourceName() const { return sourceName; }
    int getValue() const { return value; }

  private:
    int value;
    _jyx_telva_utl::String sourceName;
};

// Builds mangled names of member functions and function types from mangled
// parts. Starts with no name, argument types "v" and return type "v".
class NameBuilder {
  public:
    NameBuilder();

    // Adds a component to the (nested) name: the first becomes the name;
    // later ones make "N" name components "E". Null or empty: nothing.
    void addMangledNameComponent(const _jyx_telva_utl::String& component);
    // Appends an argument type ("v", for no arguments, is replaced). Null or
    // empty: nothing.
    void addMangledArgumentType(const _jyx_telva_utl::String& type);
    // Appends the ellipsis "z" ("v" is replaced).
    void addEllipsis();
    // The return type; null or empty sets "v".
    void setMangledReturnType(const _jyx_telva_utl::String& type);

    // "_Z" name argument-types.
    _jyx_telva_utl::String getFunctionSignature() const;
    // "F" return-type argument-types "E".
    _jyx_telva_utl::String getMangledNameForFunctionType() const;

    // The decimal length of `text` followed by `text`; null for a null or
    // empty text.
    static _jyx_telva_utl::String manglePlain(const char* text);

  private:
    _jyx_telva_utl::String name;           // null at start
    _jyx_telva_utl::String argumentTypes;  // "v" at start
    _jyx_telva_utl::String returnType;     // "v" at start
};

}  // namespace _jyx_telva_abi

#endif  // ABI_MANGLINGPARSER_H
