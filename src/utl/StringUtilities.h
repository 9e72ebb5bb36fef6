// Static helpers over C strings, the tokenizer, the decimal printing of
// binary digit strings of any length, and the case-insensitive string value.
//
// Every function accepts null pointers; unless stated otherwise a null text
// counts as absent. Functions that take an OutputStream write their result
// into it and return it; the others return a String.
#ifndef UTL_STRINGUTILITIES_H
#define UTL_STRINGUTILITIES_H

#include "utl/Collector.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

// A source of C strings for `StringUtilities::join`.
class CStringIterator {
  public:
    // Sets `s` to the next element and returns true; false at the end.
    virtual bool next(const char*& s) = 0;
    virtual ~CStringIterator();
};

class StringUtilities {
  public:
    // Room that the integer `numberToString` forms need: 64 binary digits and
    // the NUL.
    static constexpr unsigned NUMBER_BUFFER_SIZE = 65;
    // The buffer size the floating `numberToString` forms assume by default.
    static constexpr unsigned FLOAT_BUFFER_SIZE = 64;

    // ---- Comparisons -----------------------------------------------------
    // Same pointer (two nulls included): true; one null: false; else strcmp.
    static bool equal(const char* a, const char* b);
    // As `equal`, with strcasecmp.
    static bool equalNotSensitive(const char* a, const char* b);
    // Same pointer or strcmp-equal, else strcasecmp-equal; one null: false.
    static bool langEqual(const char* a, const char* b);
    // 0 for the same pointer; -1 when only `a` is null; 1 when only `b` is
    // null; else strcmp.
    static int safe_strcmp(const char* a, const char* b);
    // As safe_strcmp, comparing at most `n` characters.
    static int safe_strncmp(const char* a, const char* b, unsigned n);
    // False for a null prefix; true for the same pointer; false for a null
    // `s`; else whether `s` begins with `prefix` (the empty prefix included).
    static bool startsWith(const char* s, const char* prefix);
    // False when either is null or `suffix` is the longer; else whether the
    // tail of `s` is `suffix`.
    static bool endsWith(const char* s, const char* suffix);
    // Whether `s` holds the character `c` (NUL is never found).
    static bool containsChar(const char* s, char c);
    // Whether `pattern` occurs in `s`; false when either is null.
    static bool containsSubString(const char* s, const char* pattern);
    // True only for the text "1".
    static bool VALUE_ONE(const char* s);
    // The order of indexed names: a name followed by "[index]" compares by
    // name, then by index number, so x[2] sorts before x[10]; "end" alone
    // reads as index 0. Texts without an index part compare as safe_strcmp.
    // Negative, 0 or positive (the index difference when both are indexed,
    // clamped to the int range).
    static int smart_strcmp(const char* a, const char* b);

    // ---- Trimming: the String forms give "" (never null) when nothing
    // remains or the input is null ----------------------------------------
    // Drops the run of `c` at the start; `c` NUL keeps the whole text.
    static OutputStream& trimleft(const char* s, char c, OutputStream& out);
    static String trimleft(const char* s, char c);
    // Drops the run of `c` at the end; `c` NUL keeps the whole text.
    static OutputStream& trimright(const char* s, char c, OutputStream& out);
    static String trimright(const char* s, char c);
    // Both ends.
    static OutputStream& trim(const char* s, char c, OutputStream& out);
    static String trim(const char* s, char c);
    // The same with any white space (C isspace) in place of one character.
    static OutputStream& trim_left_spaces(const char* s, OutputStream& out);
    static String trim_left_spaces(const char* s);
    static OutputStream& trim_right_spaces(const char* s, OutputStream& out);
    static String trim_right_spaces(const char* s);
    static OutputStream& trim_spaces(const char* s, OutputStream& out);
    static String trim_spaces(const char* s);
    // The characters in reverse order.
    static OutputStream& reverse(const char* s, OutputStream& out);
    static String reverse(const char* s);

    // ---- Case and replacement: a null text gives the null String ----------
    static String toLower(const char* s);
    static String toUpper(const char* s);
    // A copy with every `from` replaced by `to`.
    static String replaceChar(const char* s, char from, char to);

    // ---- Path pieces: a null text gives the null String; a NUL separator
    // gives a copy of the text (basename: the null String) ------------------
    // The text before the last separator, when that separator is not the
    // first character; otherwise just the separator ("f" and "/usr" give
    // "/" for '/').
    static String dirname(const char* s, char sep);
    // The text before the last separator ("" for "/usr"); the null String
    // when there is no separator.
    static String dirname_or_empty(const char* s, char sep);
    // The text before the last separator; the whole text when there is none.
    static String dirname_or_self(const char* s, char sep);
    // The text after the last separator; the whole text when there is none.
    static String basename(const char* s, char sep);

    // ---- Joining and splitting ---------------------------------------------
    // Writes every element followed by `separator` (so the separator also
    // follows the last one); a null separator writes the elements only.
    static OutputStream& join(CStringIterator& elements, const char* separator, OutputStream& out);
    static String join(CStringIterator& elements, const char* separator);
    // Pushes the pieces of `s` between characters of `delimiters` to `out`,
    // each as a new String: empty pieces only with `keepEmpty`, and never a
    // final empty piece after a trailing delimiter. Nothing for a null or
    // empty `s`; the whole text for null or empty `delimiters`.
    static void split(const char* s, const char* delimiters, bool keepEmpty,
                      OutIterator<String>& out);

    // ---- Numbers to text ---------------------------------------------------
    // The printf conversion for a `width`-bit value in `radix`:
    //   8:  "%" [".N", N = ceil(width/3)] ["ll"] "o"
    //   16: "0x%" [".N", N = ceil(width/4)] ["ll"] "x"
    //   other: "%" ["ll"] ("u" when isUnsigned, else "d")
    // A width below 1 gives no precision.
    static String PrepareFormatBuf(int width, int radix, bool isUnsigned, bool isLongLong);
    // Writes `value` into `buffer` (NUMBER_BUFFER_SIZE bytes, owned by the
    // caller) and returns `buffer`. A width from 1 to 32 is a bit count, else
    // 0. Radix 2: exactly `width` binary digits of the low bits, or the
    // fewest digits without a width ("0" for zero). Other radices: printf
    // with PrepareFormatBuf(width, radix, isUnsigned, false).
    static char* numberToString(unsigned int value, int width, int radix, char* buffer,
                                bool isUnsigned);
    // The 64-bit form. A high word of 0 with a radix other than 10 prints as
    // the 32-bit form (with the same width). Otherwise a width from 1 to 64
    // counts, else 0; radix 2 writes the high word (width - 32 digits when
    // that is from 1 to 32, else the fewest) and then the low word as exactly
    // 32 digits; other radices printf with PrepareFormatBuf(..., true).
    static char* numberToString(long long value, int width, int radix, char* buffer,
                                bool isUnsigned);
    // printf "%.<precision>g" ("Lg" for long double) into `buffer` of
    // `bufferSize` bytes (never more; a longer text is cut), and ".0"
    // appended when `forceDecimalPoint` is set, the text has no "." and the
    // two characters fit. Returns `buffer`.
    static char* numberToString(double x, char* buffer, int precision, bool forceDecimalPoint,
                                unsigned bufferSize = FLOAT_BUFFER_SIZE);
    static char* numberToString(long double x, char* buffer, int precision, bool forceDecimalPoint,
                                unsigned bufferSize = FLOAT_BUFFER_SIZE);
};

// Cuts a private copy of a text into tokens at a set of delimiter
// characters (by default space and tab).
class StringTokenizer {
  public:
    // A null text yields nothing; null delimiters count as none.
    explicit StringTokenizer(const char* text, const char* delimiters = " \t");
    ~StringTokenizer();
    StringTokenizer(const StringTokenizer&) = delete;
    StringTokenizer& operator=(const StringTokenizer&) = delete;

    // The next token, null at the end. With skip-empty (the default) runs of
    // delimiters separate tokens; without, adjacent delimiters give empty
    // tokens, but a delimiter at the very end gives no final empty token.
    // The token lives in the tokenizer's copy, valid while the tokenizer is.
    char* nextToken();
    // Moves the cursor over delimiters and returns it (null for a null text).
    char* skipDelimiters();

    void setSkipEmpty(bool skip) { skipEmpty = skip; }
    bool getSkipEmpty() const { return skipEmpty; }

    // The last non-empty token of `s`; the null String when there is none.
    static String getLastToken(const char* s, const char* delimiters);
    // The last non-empty token, only when there are at least two ("a.tar.gz"
    // gives "gz"; "a" and ".profile" give the null String for ".").
    static String getExtension(const char* s, const char* delimiters);

  private:
    bool isDelimiter(char c) const;

    char* text;    // malloc'd copy, cut by writing NULs into it; null for null
    char* cursor;  // where the next token starts; null for a null text
    String delimiters;
    bool skipEmpty;
};

// The decimal text of a binary digit string of any length.
class DecimalRepresentation {
  public:
    // `digits` most significant first, or least significant first when
    // `reversed`. With `isSigned` a leading "1" makes the value negative (two's
    // complement). A null text or any character other than "0" and "1"
    // makes the value invalid.
    DecimalRepresentation(const char* digits, bool reversed, bool isSigned);

    // "*" when invalid; "0" for no digits or zero; otherwise the decimal
    // value, with "-" in front when negative.
    String getDecimalValue() const;

  private:
    String binaryDigits;  // magnitude, leading zeros removed; null if invalid
    bool negative;
};

// Negates a binary digit string in place in two's complement: every digit
// left of the lowest "1" is inverted. A string without "1" stays.
void ComplementTwo(char* digits);

// A text whose equality ignores letter case (strcasecmp).
class CaseInsensitiveString {
  public:
    CaseInsensitiveString() {}
    CaseInsensitiveString(const String& text) : text(text) {}
    CaseInsensitiveString(const char* text) : text(text) {}

    bool operator==(const CaseInsensitiveString& other) const {
        return StringUtilities::equalNotSensitive(text, other.text);
    }
    bool operator!=(const CaseInsensitiveString& other) const { return !(*this == other); }

    const String& getString() const { return text; }
    const char* c_str() const { return text.c_str(); }

  private:
    String text;
};

// Writes the text as it is (nothing for a null or empty text).
OutputStream& operator<<(OutputStream& out, const CaseInsensitiveString& s);

}  // namespace _jyx_telva_utl

#endif  // UTL_STRINGUTILITIES_H
