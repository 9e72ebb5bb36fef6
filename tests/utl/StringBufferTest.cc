/*
 * Exercises a text buffer that either doubles its capacity or, when fixed, cuts what does not fit.
 * The tests write text, then check length, capacity and content, and go on to copying, direct
 * stores at the cursor, in-place translation and joining with separators. The order of checks
 * matters for capacity, because makeString needs room for a terminator and can enlarge even a
 * fixed buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "utl/Exception.h"
#include "utl/StringBuffer.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

TEST(StringBuffer, GrowsByDoubling) {
    StringBuffer b(80, true);
    EXPECT_EQ(80u, b.getCapacity());
    EXPECT_STREQ("", b.makeString());
    std::string hundred(100, 'a');
    EXPECT_EQ(100u, b.write(hundred.data(), 100));
    // 100 bytes do not fit in 80, so the capacity doubles once. The next 200 bring the total to
    // 300, which 160 cannot hold, so it doubles again to 320.
    EXPECT_EQ(160u, b.getCapacity());
    std::string twoHundred(200, 'b');
    EXPECT_EQ(200u, b.write(twoHundred.data(), 200));
    EXPECT_EQ(320u, b.getCapacity());
    EXPECT_EQ(hundred + twoHundred, str(b));
}

TEST(StringBuffer, MakeStringAtFullCapacityDoublesForTheTerminator) {
    StringBuffer b(4, true);
    b << "abcd";
    EXPECT_EQ(4u, b.getCapacity());
    EXPECT_STREQ("abcd", b.makeString());
    // The four characters fill the buffer and the terminator needs a fifth byte, so 4 doubles to
    // 8. The terminator is not counted in the length.
    EXPECT_EQ(8u, b.getCapacity());
    EXPECT_EQ(4u, b.getLength());

    // Also a fixed buffer grows to hold the terminator.
    StringBuffer fixed(2, false);
    fixed << "xy";
    EXPECT_STREQ("xy", fixed.makeString());
    EXPECT_EQ(4u, fixed.getCapacity());
}

TEST(StringBuffer, FixedBufferCutsSilently) {
    StringBuffer b(5, false);
    EXPECT_EQ(3u, b.write("abc", 3));
    // Two bytes are left after "abc", so "defg" is cut to "de". The return value is the number of
    // bytes taken, which is how a caller can notice the cut.
    EXPECT_EQ(2u, b.write("defg", 4));
    EXPECT_EQ(0u, b.write("h", 1));
    EXPECT_EQ("abcde", str(b));
}

TEST(StringBuffer, ZeroCapacityStillGrows) {
    // Doubling zero gives zero, so growth from an empty capacity needs a non-zero starting point.
    StringBuffer b(0);
    b << "hello";
    EXPECT_EQ("hello", str(b));
    StringBuffer fixed(0, false);
    EXPECT_STREQ("", fixed.makeString());
}

TEST(StringBuffer, FromTextCopyAndAssign) {
    StringBuffer b("abc", true);
    // Three characters plus room for the terminator.
    EXPECT_EQ(4u, b.getCapacity());
    EXPECT_EQ(3u, b.getLength());
    b.setIndent(2);

    StringBuffer copy(b);
    EXPECT_EQ("abc", str(copy));
    EXPECT_EQ(b.getCapacity(), copy.getCapacity());
    // Indentation and line position belong to the stream, not to its text, so a copy starts afresh
    // even though it holds "abc".
    EXPECT_EQ(0u, copy.getIndent());
    EXPECT_TRUE(copy.isAtLineStart());

    StringBuffer other(10, false);
    other.setIndent(3);
    // Assignment takes over the text and the ability to grow, so the fixed target becomes
    // growable.
    other = b;
    EXPECT_EQ("abc", str(other));
    EXPECT_TRUE(other.isGrowable());
    EXPECT_EQ(3u, other.getIndent());  // own indentation stays
    // Self-assignment must not release or clear the text before reading it.
    other = other;
    EXPECT_EQ("abc", str(other));

    other << "d";
    EXPECT_EQ("abc", str(b));  // independent storage
}

TEST(StringBuffer, ClearKeepsCapacity) {
    StringBuffer b(8, true);
    b << "0123456789";
    unsigned capacity = b.getCapacity();
    b.clear();
    EXPECT_EQ(0u, b.getLength());
    EXPECT_EQ(capacity, b.getCapacity());
    EXPECT_STREQ("", b.makeString());
}

TEST(StringBuffer, ExpandReservesRoomForDirectStores) {
    StringBuffer b(8, false);
    b << "ab";
    b.expand(20);
    // The 2 bytes in use plus 20 more need 22, so 8 doubles past 16 to 32. An explicit request
    // enlarges a fixed buffer too.
    EXPECT_EQ(32u, b.getCapacity());
    EXPECT_EQ("ab", str(b));
    // Fetch the cursor after expand, since growing can move the storage. Stored bytes become part
    // of the text once advanceCursor has counted them.
    char* cursor = b.getCursor();
    cursor[0] = 'c';
    cursor[1] = 'd';
    b.advanceCursor(2);
    EXPECT_EQ("abcd", str(b));
}

TEST(StringBuffer, ConvertsToString) {
    StringBuffer b;
    b << "value " << 3;
    String s = b;
    EXPECT_STREQ("value 3", s.c_str());
    StringBuffer empty;
    String e = empty;
    // An empty buffer converts to an empty String, which is distinct from the null String.
    EXPECT_FALSE(e.isNull());
    EXPECT_STREQ("", e.c_str());

    StringBuffer target;
    target << b << "!";
    EXPECT_EQ("value 3!", str(target));
}

TEST(StringBuffer, TranslateCharacters) {
    StringBuffer b("a.b.c");
    b.translate('.', '/');
    EXPECT_EQ("a/b/c", str(b));
    b.translate('/', '/');
    EXPECT_EQ("a/b/c", str(b));
    StringBuffer empty;
    empty.translate('a', 'b');
    EXPECT_EQ("", str(empty));
}

TEST(StringBuffer, TranslateTables) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"abcabc", "abc", "xyz", "xyzxyz"},
        {"hello", "lo", "01", "he001"},
        // First occurrence in `from` decides.
        {"aa", "aa", "xy", "xx"},
        // Characters without a counterpart in the shorter `to` stay.
        {"abcd", "abcd", "x", "xbcd"},
        {"abc", "abc", "", "abc"},
        {"abc", nullptr, "xyz", "abc"},
        {"abc", "abc", nullptr, "abc"},
    };
    for (const Case& c : cases) {
        StringBuffer b(c.text);
        // Each character is looked up in `from` and replaced by the one at the same position in
        // `to`. In "hello", l is at position 0 and o at 1, giving "he001".
        b.translate(c.from, c.to);
        EXPECT_EQ(c.expected, str(b)) << c.text << " " << (c.from ? c.from : "(null)");
    }
}

TEST(StringBuffer, ChainPathElement) {
    struct Case {
        const char* text;
        const char* element;
        const char* expected;
    } cases[] = {
        {"x/", "a", "x/a"}, {"x", "/a", "x/a"}, {"", "a", "a"},      {"x/", "/a", "x//a"},
        {"x", "a", "x/a"},  {"x", "", "x"},     {"x", nullptr, "x"},
    };
    // A slash is inserted when both sides have text and neither supplies one at the joint. Two
    // slashes that meet are both kept, and an empty or null element leaves the text unchanged.
    for (const Case& c : cases) {
        StringBuffer b(c.text);
        EXPECT_EQ(&b, &b.chainPathElement(c.element));
        EXPECT_EQ(c.expected, str(b));
    }
    StringBuffer list("a");
    list.chainSeparatedElement("b", ',').chainSeparatedElement(",c", ',');
    EXPECT_EQ("a,b,c", str(list));
    StringBuffer words;
    // The buffer is empty at first, so "#" gets no leading space.
    words.chainSeparatedElement("#", ' ').chainSeparatedElement("text", ' ');
    EXPECT_EQ("# text", str(words));
}

}  // namespace
}  // namespace _jyx_telva_utl
