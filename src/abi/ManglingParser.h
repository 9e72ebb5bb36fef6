// Mangled names in the style of the Itanium C++ ABI, as the types database
// keys its types, functions and variables: a parser of the part of the
// grammar that class names use, and a builder of member-function signatures
// and function-type names.
//
// The parser accepts (a step fails on a null cursor and at the end of the
// text unless said otherwise):
//   Parse          "_Z" encoding | nested-name | source-name (when the text
//                  starts with a digit; nothing after it is examined)
//   encoding       nested-name
//   nested-name    "N" ("K" | "V" | "r")* (source-name | template-args)* "E",
//                  with at least one source name
//   source-name    decimal length n > 0, then n characters; reported with
//                  its length prefix ("6vector")
//   template-args  "I" template-arg+ ("E" | end of text)
//   template-arg   literal | expression
//   expression     "X" literal (the "E" that would close the expression is
//                  left in the text, so it ends the enclosing argument list)
//   literal        "L" builtin number "E", builtin one of a c i j l m s t
//   number         "n"? digit+ (a value beyond an int fails)
// Substitutions, operator names, function parameter types and everything
// else are not accepted. Nothing throws; a rejected text keeps whatever was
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
    // prefix of the source name; `length` counts prefix and name.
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

    // Where the next parse starts (diagnostics and tests).
    const char* getCursor() const { return cursor; }

  private:
    // A source name at the cursor whose length is already read as `length`
    // from `start`; reports it and moves the cursor past it.
    bool finishSourceName(const char*& cursor, const char* start, int length);

    char* text;      // own copy, malloc'd; null when there is none
    const char* cursor;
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
