/*
 * Tests free-standing string helpers, a tokenizer, number formatting and the conversion of binary
 * digit strings to decimal. Most tests walk a table of inputs and expected texts, and `show` turns
 * null into a visible "<null>" so that null and empty results cannot be confused. How null input
 * is treated differs between groups of helpers, and the tables fix that for each group. Several
 * helpers exist in two forms, one returning a String and one appending to a StringBuffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_utl {
namespace {

typedef StringUtilities SU;

// Null-safe view of a String for comparisons: "<null>" for the null String.
std::string show(const String& s) { return s.isNull() ? "<null>" : std::string(s.c_str()); }
std::string show(const char* s) { return s == nullptr ? "<null>" : std::string(s); }

// Reduces a comparison result to -1, 0 or 1, for comparisons whose sign matters but not their
// size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(StringUtilities, NullSafeComparisons) {
    const char* n = nullptr;
    EXPECT_TRUE(SU::equal(n, n));
    EXPECT_FALSE(SU::equal(n, ""));
    EXPECT_FALSE(SU::equal("", n));
    // The right side has the same characters at another address, so comparing pointers would not
    // be enough. The temporary lives until the end of the statement.
    EXPECT_TRUE(SU::equal("ab", std::string("ab").c_str()));
    EXPECT_FALSE(SU::equal("ab", "aB"));
    EXPECT_TRUE(SU::equalNotSensitive("ab", "aB"));
    EXPECT_FALSE(SU::equalNotSensitive(n, "a"));
    EXPECT_TRUE(SU::langEqual("Abc", "aBC"));
    EXPECT_FALSE(SU::langEqual("abc", n));

    EXPECT_EQ(0, SU::safe_strcmp(n, n));
    // Null sorts before every text, the empty one included.
    EXPECT_EQ(-1, SU::safe_strcmp(n, ""));
    EXPECT_EQ(1, SU::safe_strcmp("", n));
    EXPECT_LT(SU::safe_strcmp("a", "b"), 0);
    // The texts differ in the fourth character, which a limit of 3 leaves out.
    EXPECT_EQ(0, SU::safe_strncmp("abcX", "abcY", 3));
    EXPECT_EQ(-1, SU::safe_strncmp(n, "a", 3));
    EXPECT_EQ(1, SU::safe_strncmp("a", n, 3));

    EXPECT_TRUE(SU::startsWith("abc", ""));
    EXPECT_TRUE(SU::startsWith("abc", "ab"));
    EXPECT_FALSE(SU::startsWith("abc", "abcd"));
    EXPECT_FALSE(SU::startsWith("abc", n));
    EXPECT_FALSE(SU::startsWith(n, "a"));
    EXPECT_FALSE(SU::startsWith(n, n));  // a null prefix never matches
    EXPECT_TRUE(SU::endsWith("file.tcl", ".tcl"));
    EXPECT_TRUE(SU::endsWith("file", ""));
    // A suffix longer than the text cannot match, although the text equals its end.
    EXPECT_FALSE(SU::endsWith("cl", ".tcl"));
    EXPECT_FALSE(SU::endsWith(n, ""));
    EXPECT_TRUE(SU::containsChar("a/b", '/'));
    // The terminating NUL does not count as a character of the text.
    EXPECT_FALSE(SU::containsChar("ab", '\0'));
    EXPECT_FALSE(SU::containsChar(n, 'a'));
    EXPECT_TRUE(SU::containsSubString("St6vector<int>", "vector"));
    EXPECT_FALSE(SU::containsSubString(n, "a"));
    EXPECT_FALSE(SU::containsSubString("a", n));
    EXPECT_TRUE(SU::VALUE_ONE("1"));
    // The whole text must be "1"; beginning with it is not enough.
    EXPECT_FALSE(SU::VALUE_ONE("10"));
    EXPECT_FALSE(SU::VALUE_ONE(""));
    EXPECT_FALSE(SU::VALUE_ONE(n));
}

TEST(StringUtilities, SmartCompareOrdersIndexedNames) {
    struct Case {
        const char* a;
        const char* b;
        int expectedSign;
    } cases[] = {
        {"sig[9]", "sig[10]", -1},
        {"sig[10]", "sig[9]", 1},
        {"sig[2]", "sig[2]", 0},
        {"sig[end]", "sig[1]", -1},
        {"sig[end]", "sig[0]", 0},
        {"sig[end-3]", "sig[3]", 0},
        {"a[1]x", "a[1]y", 0},
        {"a[1]", "b[0]", -1},
        {"sig", "sig[1]", -1},
        {"sig[1]", "sig", 1},
        {"b", "a", 1},
        {nullptr, "a", -1},
        {"a[1]", nullptr, 1},
        {"a[1]", "[]", 1},
        {"x[abc]", "x[0]", 0},
        {"x[99999999999]", "x[0]", 1},
        {"x[0]", "x[99999999999]", -1},
    };
    // The part before the bracket is compared first, then the index as a number: 9 comes before
    // 10, though the character '9' is greater than '1'. An index without a number, such as "end"
    // or "abc", counts as 0, while "end-3" counts as 3. Text after the bracket is ignored. An
    // index too large for 32 bits must still sort above 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.expectedSign, sign(SU::smart_strcmp(c.a, c.b)))
            << show(c.a) << " vs " << show(c.b);
    EXPECT_EQ(-1, SU::smart_strcmp("sig[9]", "sig[10]"));
}

TEST(StringUtilities, Trimming) {
    struct Case {
        const char* in;
        char c;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"xxaxx", 'x', "axx", "xxa", "a"}, {"xxxx", 'x', "", "", ""},
        {"axa", 'x', "axa", "axa", "axa"}, {"", 'x', "", "", ""},
        {nullptr, 'x', "", "", ""},        {"xax", '\0', "xax", "xax", "xax"},
    };
    // Null input gives the empty String here, not null. A text made up of the trimmed character
    // becomes empty, and trimming '\0' changes nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.left), show(SU::trimleft(c.in, c.c))) << show(c.in);
        EXPECT_EQ(std::string(c.right), show(SU::trimright(c.in, c.c))) << show(c.in);
        EXPECT_EQ(std::string(c.both), show(SU::trim(c.in, c.c))) << show(c.in);
        StringBuffer out;
        SU::trim(c.in, c.c, out);
        EXPECT_STREQ(c.both, out.makeString());
    }
    EXPECT_EQ("a b", show(SU::trim_spaces(" \t\na b \r\n")));
    // Trimming one side leaves the other as it is, so the final space and newline stay.
    EXPECT_EQ("a b \n", show(SU::trim_left_spaces(" \ta b \n")));
    EXPECT_EQ(" \ta b", show(SU::trim_right_spaces(" \ta b \n")));
    EXPECT_EQ("", show(SU::trim_spaces(" \t ")));
    EXPECT_EQ("", show(SU::trim_spaces(nullptr)));
    StringBuffer out;
    // The call returns the buffer it wrote to, so more output can follow. The bar right after "ab"
    // shows that the spaces were never left in it.
    SU::trim_right_spaces("ab  ", out) << "|";
    EXPECT_STREQ("ab|", out.makeString());

    EXPECT_EQ("cba", show(SU::reverse("abc")));
    EXPECT_EQ("", show(SU::reverse(nullptr)));
    StringBuffer rev;
    SU::reverse("xyz", rev);
    EXPECT_STREQ("zyx", rev.makeString());
}

TEST(StringUtilities, CaseAndReplacement) {
    EXPECT_EQ("abc-1", show(SU::toLower("AbC-1")));
    EXPECT_EQ("ABC-1", show(SU::toUpper("AbC-1")));
    // Case conversion and replacement keep null as null, where trimming and reversing turn it into
    // an empty String.
    EXPECT_TRUE(SU::toLower(nullptr).isNull());
    EXPECT_TRUE(SU::toUpper(nullptr).isNull());
    EXPECT_EQ("a_b_c", show(SU::replaceChar("a.b.c", '.', '_')));
    EXPECT_EQ("a.b", show(SU::replaceChar("a.b", '.', '.')));
    EXPECT_TRUE(SU::replaceChar(nullptr, '.', '_').isNull());
}

TEST(StringUtilities, PathPieces) {
    struct Case {
        const char* in;
        const char* dirname;
        const char* orEmpty;
        const char* orSelf;
        const char* base;
    } cases[] = {
        {"file", "/", nullptr, "file", "file"},
        {"/usr", "/", "", "", "usr"},
        {"/a/b", "/a", "/a", "/a", "b"},
        {"a/b/", "a/b", "a/b", "a/b", ""},
        {"/", "/", "", "", ""},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    // The three variants differ when there is no separator: "file" gives "/", null or itself. With
    // the separator only at the front, "/usr" gives "/" from dirname but an empty text from the
    // other two. A trailing separator is not stripped first, so "a/b/" has the directory "a/b" and
    // an empty base name.
    for (const Case& c : cases) {
        EXPECT_EQ(show(c.dirname), show(SU::dirname(c.in, '/'))) << show(c.in);
        EXPECT_EQ(show(c.orEmpty), show(SU::dirname_or_empty(c.in, '/'))) << show(c.in);
        EXPECT_EQ(show(c.orSelf), show(SU::dirname_or_self(c.in, '/'))) << show(c.in);
        EXPECT_EQ(show(c.base), show(SU::basename(c.in, '/'))) << show(c.in);
    }
    EXPECT_EQ("top.sub", show(SU::dirname_or_empty("top.sub.sig", '.')));
    // A separator of '\0' cannot split anything: the directory is the whole text and the base name
    // is null.
    EXPECT_EQ("a/b", show(SU::dirname("a/b", '\0')));
    EXPECT_EQ("a/b", show(SU::dirname_or_empty("a/b", '\0')));
    EXPECT_EQ("a/b", show(SU::dirname_or_self("a/b", '\0')));
    EXPECT_TRUE(SU::basename("a/b", '\0').isNull());
}

// Hands out its items once, in order, and has no way to rewind, so each join needs a new iterator.
struct ListIterator : CStringIterator {
    explicit ListIterator(std::vector<const char*> items) : items(items) {}
    bool next(const char*& s) override {
        // At the end the output argument is left untouched, and further calls keep returning
        // false.
        if (pos == items.size()) return false;
        s = items[pos++];
        return true;
    }
    std::vector<const char*> items;
    size_t pos = 0;
};

TEST(StringUtilities, JoinPutsTheSeparatorAfterEveryElement) {
    ListIterator three({"a", "b", "c"});
    EXPECT_EQ("a b c ", show(SU::join(three, " ")));
    ListIterator noSeparator({"a", "b"});
    // A null separator joins the pieces directly.
    EXPECT_EQ("ab", show(SU::join(noSeparator, nullptr)));
    ListIterator none({});
    EXPECT_EQ("", show(SU::join(none, ",")));
    StringBuffer out;
    ListIterator two({"x", "y"});
    SU::join(two, ";", out);
    EXPECT_STREQ("x;y;", out.makeString());
}

// Copies the pieces into standard strings, so that they can be compared with a literal list.
std::vector<std::string> splitToVector(const char* s, const char* delimiters, bool keepEmpty) {
    StringVector out;
    SU::split(s, delimiters, keepEmpty, out);
    std::vector<std::string> result;
    for (const String& piece : out.getElements()) result.push_back(show(piece));
    return result;
}

TEST(StringUtilities, Split) {
    typedef std::vector<std::string> V;
    EXPECT_EQ((V{"a", "b"}), splitToVector("a,,b", ",", false));
    EXPECT_EQ((V{"a", "", "b"}), splitToVector("a,,b", ",", true));
    // The delimiter at the end opens no further piece, even when empty pieces are kept, whereas
    // the one at the start in the next case does.
    EXPECT_EQ((V{"a", "b"}), splitToVector("a,b,", ",", true));
    EXPECT_EQ((V{"", "a"}), splitToVector(",a", ",", true));
    // The delimiters form a set of single characters, in no particular order, and a run of them
    // counts as one break when empty pieces are dropped.
    EXPECT_EQ((V{"x", "y", "z"}), splitToVector("x \n y\n\nz\n", "\n ", false));
    // Without delimiters the text stays in one piece. Empty or null text gives no pieces at all,
    // even with empty ones kept.
    EXPECT_EQ((V{"a,b"}), splitToVector("a,b", "", false));
    EXPECT_EQ((V{"a,b"}), splitToVector("a,b", nullptr, true));
    EXPECT_EQ(V{}, splitToVector("", ",", true));
    EXPECT_EQ(V{}, splitToVector(nullptr, ",", true));
}

TEST(StringTokenizer, TokensAndEmptyTokens) {
    char original[] = "  one\ttwo  three ";
    // Without a second argument, spaces and tabs both separate tokens.
    StringTokenizer t(original);
    EXPECT_STREQ("one", t.nextToken());
    EXPECT_STREQ("two", t.nextToken());
    EXPECT_STREQ("three", t.nextToken());
    EXPECT_EQ(nullptr, t.nextToken());
    // Asking again after the end is allowed and returns null again.
    EXPECT_EQ(nullptr, t.nextToken());
    EXPECT_STREQ("  one\ttwo  three ", original);  // the input is not touched

    StringTokenizer keep("a::b:", ":");
    // Set before the first token is taken. The two adjacent colons then enclose an empty token,
    // but the final colon adds none.
    keep.setSkipEmpty(false);
    EXPECT_STREQ("a", keep.nextToken());
    EXPECT_STREQ("", keep.nextToken());
    EXPECT_STREQ("b", keep.nextToken());
    EXPECT_EQ(nullptr, keep.nextToken());

    StringTokenizer null(nullptr);
    EXPECT_EQ(nullptr, null.nextToken());
    EXPECT_EQ(nullptr, null.skipDelimiters());

    StringTokenizer skip("::x", ":");
    // Steps over the leading delimiters and returns the text that follows them.
    EXPECT_STREQ("x", skip.skipDelimiters());
}

TEST(StringTokenizer, LastTokenAndExtension) {
    EXPECT_EQ("gz", show(StringTokenizer::getExtension("a.tar.gz", ".")));
    EXPECT_EQ("<null>", show(StringTokenizer::getExtension("a", ".")));
    // A dot at the very start does not begin an extension, so the result is null as for a name
    // without a dot.
    EXPECT_EQ("<null>", show(StringTokenizer::getExtension(".profile", ".")));
    EXPECT_EQ("<null>", show(StringTokenizer::getExtension(nullptr, ".")));
    // Delimiters at the end are passed over, so the last token that has text is found. With
    // nothing but delimiters the result is null.
    EXPECT_EQ("c", show(StringTokenizer::getLastToken("a/b/c//", "/")));
    EXPECT_EQ("<null>", show(StringTokenizer::getLastToken("///", "/")));
}

TEST(StringUtilities, PrepareFormatBuf) {
    struct Case {
        int width, radix;
        bool isUnsigned, isLongLong;
        const char* format;
    } cases[] = {
        {8, 8, true, false, "%.3o"},       {0, 8, true, false, "%o"},
        {9, 8, true, true, "%.3llo"},      {12, 16, true, false, "0x%.3x"},
        {13, 16, false, true, "0x%.4llx"}, {-1, 16, true, false, "0x%x"},
        {8, 10, true, false, "%u"},        {8, 10, false, false, "%d"},
        {8, 10, false, true, "%lld"},      {8, 3, true, true, "%llu"},
    };
    // The width is in bits and is turned into digits, rounded up: 8 bits need 3 octal digits, 12
    // bits need 3 hex digits and 13 bits need 4. A width of 0 or -1 leaves the padding out.
    // Decimal ignores the width, and an unsupported radix such as 3 is treated as decimal.
    for (const Case& c : cases)
        EXPECT_STREQ(c.format,
                     SU::PrepareFormatBuf(c.width, c.radix, c.isUnsigned, c.isLongLong).c_str());
}

TEST(StringUtilities, NumberToString32) {
    struct Case {
        unsigned value;
        int width, radix;
        bool isUnsigned;
        const char* text;
    } cases[] = {
        {5, 8, 2, true, "00000101"},
        {5, 0, 2, true, "101"},
        {0, 0, 2, true, "0"},
        {5, 40, 2, true, "101"},
        {0xFFFFFFFFu, 32, 2, true, "11111111111111111111111111111111"},
        {5, 12, 16, true, "0x005"},
        {255, 0, 16, true, "0xff"},
        {8, 6, 8, true, "10"},
        {8, 9, 8, true, "010"},
        {0xFFFFFFFFu, 32, 10, false, "-1"},
        {0xFFFFFFFFu, 32, 10, true, "4294967295"},
    };
    char buffer[SU::NUMBER_BUFFER_SIZE];
    // The width pads with zeros up to the digits that many bits need, so 9 bits in octal turn 8
    // into "010". A width of 40 is more than a 32-bit value has, and the number is then printed
    // without padding.
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, SU::numberToString(c.value, c.width, c.radix, buffer, c.isUnsigned))
            << c.value << " w" << c.width << " r" << c.radix;
}

TEST(StringUtilities, NumberToString64) {
    struct Case {
        long long value;
        int width, radix;
        bool isUnsigned;
        const char* text;
    } cases[] = {
        {5, 40, 16, true, "0x5"},  // high word 0: the 32-bit form, width 40 ignored
        {5, 12, 16, true, "0x005"},
        {0x100000000LL, 40, 16, true, "0x0100000000"},
        {0x100000000LL, 0, 16, true, "0x100000000"},
        {0x300000001LL, 36, 2, true,
         "0011"
         "00000000000000000000000000000001"},
        {0x300000001LL, 0, 2, true,
         "11"
         "00000000000000000000000000000001"},
        {-1, 64, 10, false, "-1"},
        {-1, 64, 10, true, "18446744073709551615"},
        {7, 8, 10, true, "7"},
        {-1, 64, 8, true, "1777777777777777777777"},
        {-1, 64, 2, true, "1111111111111111111111111111111111111111111111111111111111111111"},
    };
    char buffer[SU::NUMBER_BUFFER_SIZE];
    // Binary output treats the high and low words separately: for a width of 36 the high word gets
    // 36 - 32 = 4 digits, so 3 becomes "0011", and the low word always gets its full 32. In hex,
    // 40 bits make 10 digits. In octal, 64 bits make 22 digits, the first of which holds a single
    // bit and is therefore 1.
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, SU::numberToString(c.value, c.width, c.radix, buffer, c.isUnsigned))
            << c.value << " w" << c.width << " r" << c.radix;
}

TEST(StringUtilities, NumberToStringFloating) {
    char buffer[SU::FLOAT_BUFFER_SIZE];
    // The flag adds ".0" to a text that has no decimal point, so that the result reads as a
    // floating-point number. "2.5" already has one and stays as it is.
    EXPECT_STREQ("2.0", SU::numberToString(2.0, buffer, 6, true));
    EXPECT_STREQ("2", SU::numberToString(2.0, buffer, 6, false));
    EXPECT_STREQ("2.5", SU::numberToString(2.5, buffer, 6, true));
    EXPECT_STREQ("1e+20.0", SU::numberToString(1e20, buffer, 6, true));
    // The precision counts significant digits, not decimals: four digits of 1234.5678 round to
    // 1235. A value with five digits before the point no longer fits and switches to an exponent.
    EXPECT_STREQ("1235", SU::numberToString(1234.5678L, buffer, 4, false));
    EXPECT_STREQ("1.235e+04", SU::numberToString(12345.678L, buffer, 4, false));
    EXPECT_STREQ("inf.0", SU::numberToString(1.0L / 0.0L, buffer, 6, true));
    EXPECT_STREQ("0.333333", SU::numberToString(1.0 / 3, buffer, -1, false));  // default precision
}

TEST(StringUtilities, NumberToStringFloatingNeverOverflowsTheBuffer) {
    // A precision whose text is far longer than the buffer: the text is cut
    // and nothing past the buffer is touched.
    for (bool force : {false, true}) {
        // The 16 extra bytes are guards. They are filled with '#', and each must still hold it
        // after the call.
        char area[SU::FLOAT_BUFFER_SIZE + 16];
        std::memset(area, '#', sizeof area);
        SU::numberToString(1.0L / 3, area, 100, force);
        EXPECT_EQ(SU::FLOAT_BUFFER_SIZE - 1, std::strlen(area));
        for (size_t i = SU::FLOAT_BUFFER_SIZE; i < sizeof area; ++i) ASSERT_EQ('#', area[i]);

        std::memset(area, '#', sizeof area);
        // The last argument gives the buffer size, here smaller than the real one: 7 characters
        // and the terminator. Everything from index 8 on must stay untouched.
        SU::numberToString(1e300, area, 80, force, 8);
        EXPECT_STREQ("1.00000", area);
        for (size_t i = 8; i < sizeof area; ++i) ASSERT_EQ('#', area[i]);
    }
    // ".0" is added only when it fits.
    char small[4];
    // "12.0" and its terminator need 5 bytes, so with 4 the suffix is left out whole, not cut in
    // half.
    EXPECT_STREQ("12", SU::numberToString(12.0, small, 6, true, 4));
    char exact[5];
    EXPECT_STREQ("12.0", SU::numberToString(12.0, exact, 6, true, 5));
}

TEST(DecimalRepresentation, SignedAndUnsignedValues) {
    struct Case {
        const char* digits;
        bool reversed, isSigned;
        const char* decimal;
    } cases[] = {
        {"1111", false, true, "-1"},
        {"1010", false, true, "-6"},
        {"1000", false, true, "-8"},
        {"0110", false, false, "6"},
        {"0110", false, true, "6"},
        {"1010", false, false, "10"},
        {"0101", true, false, "10"},  // least significant first
        {"0111", true, true, "-2"},   // 1110 signed
        {"0000", false, true, "0"},
        {"", false, false, "0"},
        {"10a1", false, false, "*"},
        {nullptr, false, false, "*"},
        {"1", false, true, "-1"},
        // 2^64 and 2^64 - 1, across chunk boundaries
        {"10000000000000000000000000000000000000000000000000000000000000000", false, false,
         "18446744073709551616"},
        {"1111111111111111111111111111111111111111111111111111111111111111", false, false,
         "18446744073709551615"},
        {"1111111111111111111111111111111111111111111111111111111111111111", false, true, "-1"},
        // the most negative 65-bit value
        {"10000000000000000000000000000000000000000000000000000000000000000", false, true,
         "-18446744073709551616"},
    };
    // Signed input is two's complement with the first digit as sign: "1010" is -8 + 2 = -6, but 10
    // when unsigned. With `reversed`, "0101" is read from its end as 1010. Empty input gives "0",
    // while null or a character other than 0 and 1 gives "*".
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.decimal),
                  show(DecimalRepresentation(c.digits, c.reversed, c.isSigned).getDecimalValue()))
            << show(c.digits);
}

TEST(DecimalRepresentation, LongInputsMatchRepeatedDoubling) {
    // 2^k for k up to 200, checked against decimal doubling.
    std::string decimal = "1";  // least significant digit first
    // At the top of each round `decimal` holds 2^k. The check therefore comes before the doubling
    // that prepares the next round.
    for (int k = 0; k <= 200; ++k) {
        std::string binary = "1" + std::string(k, '0');
        std::string expected(decimal.rbegin(), decimal.rend());
        ASSERT_EQ(expected,
                  show(DecimalRepresentation(binary.c_str(), false, false).getDecimalValue()))
            << k;
        int carry = 0;
        for (char& d : decimal) {
            // Doubles one digit and passes the carry on to the next higher one. From 16, stored as
            // "61", 6 gives 12, so 2 is kept and 1 carried, and then 1 gives 3: "23" is 32.
            int v = (d - '0') * 2 + carry;
            d = char('0' + v % 10);
            carry = v / 10;
        }
        // Lowest digit first means that a new leading digit is simply appended.
        if (carry) decimal.push_back(char('0' + carry));
    }
}

TEST(DecimalRepresentation, ComplementTwo) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"0110", "1010"}, {"1000", "1000"}, {"0000", "0000"}, {"0001", "1111"}, {"", ""}};
    for (const Case& c : cases) {
        std::string work(c.in);
        // Works in place, so it needs a writable copy: the digits are inverted and 1 is added, as
        // in 0110 to 1001 to 1010. A carry out of the top digit is dropped, so "0000" and "1000"
        // map to themselves. For an empty string the pointer refers to the terminator.
        ComplementTwo(&work[0]);
        EXPECT_EQ(std::string(c.out), work) << c.in;
    }
    ComplementTwo(nullptr);
}

TEST(CaseInsensitiveString, EqualityAndPrinting) {
    EXPECT_TRUE(CaseInsensitiveString("Make") == CaseInsensitiveString("mAKE"));
    EXPECT_TRUE(CaseInsensitiveString("a") != CaseInsensitiveString("b"));
    EXPECT_TRUE(CaseInsensitiveString() == CaseInsensitiveString(String()));
    StringBuffer out;
    // Case is ignored when comparing but kept when printing. A null value prints nothing, so the
    // bar follows directly.
    out << CaseInsensitiveString("MixedCase") << CaseInsensitiveString() << "|";
    EXPECT_STREQ("MixedCase|", out.makeString());
}

}  // namespace
}  // namespace _jyx_telva_utl
