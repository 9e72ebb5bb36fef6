/*
 * Checks small value types and helper functions against literal results: locations and messages,
 * an object with a storing flag, clock and file times, and integer logarithms. Printed forms go
 * through a StringBuffer and are compared as text, and most of the numeric checks run over tables
 * of cases. The tests share no objects, so they can run in any order. The time tests depend on the
 * machine's real clock and need a writable /tmp.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "support/TempDir.h"
#include "utl/MathUtilities.h"
#include "utl/Message.h"
#include "utl/Storable.h"
#include "utl/StringBuffer.h"
#include "utl/TimeUtilities.h"

namespace _jyx_telva_utl {
namespace {

TEST(Url, PrintsAndClones) {
    char first[] = "file";
    Url url(first, "/top.cc");
    first[0] = 'X';  // the Url holds its own copy
    StringBuffer out;
    out << url;
    EXPECT_STREQ("file:/top.cc", out.makeString());

    // The clone is a separate heap object that the caller deletes. Differing first pointers show
    // that the text was duplicated, not just the pointer to it.
    Url* copy = url.clone();
    EXPECT_NE(url.getFirst(), copy->getFirst());
    EXPECT_STREQ("file", copy->getFirst());
    EXPECT_STREQ("/top.cc", copy->getSecond());
    delete copy;
    EXPECT_EQ(nullptr, Url::clone(nullptr));

    StringBuffer ab;
    Url("a", "b").toString(ab);
    EXPECT_STREQ("a:b", ab.makeString());
}

TEST(TextPoint, Clone) {
    EXPECT_EQ(nullptr, TextPoint::clone(nullptr));
    TextPoint p(12, 5);
    TextPoint* q = TextPoint::clone(&p);
    EXPECT_EQ(12u, q->line);
    EXPECT_EQ(5u, q->column);
    delete q;
}

// Returns a std::string because the text belongs to the local buffer, which is destroyed on
// return.
std::string print(const Message& m) {
    StringBuffer out;
    out << m;
    return out.makeString();
}

TEST(Message, PrintsInCompilerStyle) {
    struct Case {
        int32_t severity;
        bool withUrl, withPoint;
        const char* text;
    } cases[] = {
        {1, true, true, "warning in a:b(12,5): t"},
        {0, false, false, "error: t"},
        {2, true, false, "note in a:b: t"},
        {7, false, true, "bug(12,5): t"},
        {-1, false, false, "bug: t"},
    };
    // Severities 0, 1 and 2 have names, while values outside that range, here 7 and -1, print as
    // "bug". The url and the point are optional independently of each other, and a missing one
    // leaves no space or bracket behind.
    for (const Case& c : cases) {
        Message m(Message::Severity(c.severity), strdup("t"),
                  c.withUrl ? new Url("a", "b") : nullptr,
                  c.withPoint ? new TextPoint(12, 5) : nullptr);
        EXPECT_EQ(std::string(c.text), print(m));
    }

    // Numbers follow the stream's unsigned integer format.
    Message m(Message::Error, strdup("t"), nullptr, new TextPoint(255, 4000000000u));
    // 4000000000 is above 2^31, so the column needs the full unsigned 32-bit range; in hex it is
    // 0xEE6B2800.
    StringBuffer hexOut;
    FormattedOutputStream hex(&hexOut, IntFormat::Hex);
    hex << m;
    EXPECT_STREQ("error(0xFF,0xEE6B2800): t", hexOut.makeString());
}

TEST(Message, CopiesAreDeep) {
    // Allocated on the heap so that it can be destroyed while the copy lives on. Printing the copy
    // after the delete then reads just the copy's own text, url and point.
    Message* original =
        new Message(Message::Warning, strdup("text"), new Url("a", "b"), new TextPoint(1, 2));
    Message copy(*original);
    EXPECT_NE(original->getText(), copy.getText());
    EXPECT_NE(original->getUrl(), copy.getUrl());
    EXPECT_NE(original->getPoint(), copy.getPoint());
    delete original;
    EXPECT_EQ("warning in a:b(1,2): text", print(copy));

    // Missing parts have to stay null in the copy, since there is nothing to clone.
    Message bare(Message::Note, strdup("x"), nullptr, nullptr);
    Message bareCopy(bare);
    EXPECT_EQ(nullptr, bareCopy.getUrl());
    EXPECT_EQ(nullptr, bareCopy.getPoint());
    EXPECT_STREQ("note", bareCopy.getSeverityString());
}

// Records the paths it is given, which shows that a call arrived without touching the file system.
struct Model : StorableObject {
    void storeData(const char* path) override { stored = path; }
    void loadData(const char* path) override { loaded = path; }
    std::string stored, loaded;
};

TEST(StorableObject, StoringStartsDisabled) {
    Model m;
    EXPECT_FALSE(m.isStoringEnabled());
    m.enableStoring();
    EXPECT_TRUE(m.isStoringEnabled());
    m.disableStoring();
    EXPECT_FALSE(m.isStoringEnabled());
    // The call goes through the base class to reach the override by virtual dispatch. Storing is
    // disabled at this point, so the flag does not hold back a direct call.
    Storable& s = m;
    s.storeData("/tmp/x");
    EXPECT_EQ("/tmp/x", m.stored);
}

TEST(TimeUtilities, CurrentTimeInMilliseconds) {
    // time() reads a coarse clock that may lag the precise one by a tick, so
    // the bounds come from the same precise clock.
    auto preciseMs = [] {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        // The division drops the part below a millisecond: 5 s and 1999999 ns give 5001. Rounding
        // up here could put `before` past the tested value.
        return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
    };
    uint64_t before = preciseMs();
    uint64_t now = TimeUtilities::getCurrentTimeInMS();
    uint64_t after = preciseMs();
    EXPECT_LE(before, now);
    EXPECT_GE(after, now);
}

TEST(TimeUtilities, UniqueIds) {
    // The returned String is a temporary, so its text is copied into a std::string before the
    // statement ends.
    std::string plain = TimeUtilities::get_unique_id_based_on_current_time(String("")).c_str();
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(std::string::npos, plain.find_first_not_of("0123456789"));
    std::string null = TimeUtilities::get_unique_id_based_on_current_time(String()).c_str();
    EXPECT_EQ(std::string::npos, null.find('.'));
    std::string suffixed =
        TimeUtilities::get_unique_id_based_on_current_time(String("1234.tag")).c_str();
    // The suffix contains a dot of its own, so the search must take the first one: everything
    // after it has to be "1234.tag" again.
    size_t dot = suffixed.find('.');
    ASSERT_NE(std::string::npos, dot);
    EXPECT_EQ("1234.tag", suffixed.substr(dot + 1));
    // The suffixed id was made later, so its number may be equal but not smaller.
    EXPECT_LE(std::stoull(plain), std::stoull(suffixed.substr(0, dot)));
}

TEST(TimeUtilities, FileModificationTime) {
    testsupport::TempDir work;
    EXPECT_TRUE(
        TimeUtilities::getFileModificationTimeInClockFormat(String(work.path("never-made").c_str()))
            .isNull());
    EXPECT_TRUE(TimeUtilities::getFileModificationTimeInClockFormat(String()).isNull());

    // mkstemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/jyxtelvatestXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // 2 January 2003, 04:05:06 local time: day first, then month.
    struct tm when = {};
    // tm_year counts from 1900 and tm_mon from 0, so 103 and 0 mean January 2003.
    when.tm_year = 103;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 6;
    // A negative value lets mktime work out whether daylight saving applies, which keeps the test
    // independent of the local time zone.
    when.tm_isdst = -1;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = mktime(&when);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(0, utimensat(AT_FDCWD, path, times, 0));
    EXPECT_STREQ("02/01/2003 04:05:06",
                 TimeUtilities::getFileModificationTimeInClockFormat(String(path)).c_str());
    unlink(path);
}

TEST(Math, Log8) {
    struct Case {
        uint64_t x;
        unsigned log;
    } cases[] = {{0, 0},          {1, 0},          {255, 0},        {256, 1},
                 {65535, 1},      {65536, 2},      {1ull << 24, 3}, {0xFFFFFFFFull, 3},
                 {1ull << 32, 4}, {1ull << 40, 5}, {1ull << 48, 6}, {1ull << 56, 7},
                 {~0ull, 7}};
    // The result is the index of the highest non-zero byte: 65535 fills bytes 0 and 1 and gives 1,
    // 65536 reaches byte 2 and gives 2. Zero has no such byte and gives 0.
    for (const Case& c : cases) EXPECT_EQ(c.log, math::log8(c.x)) << c.x;
    // Every byte position and its neighbours.
    for (unsigned byte = 0; byte < 8; ++byte) {
        uint64_t low = 1ull << (8 * byte);
        EXPECT_EQ(byte, math::log8(low));
        // Sets the lowest and highest bit of the byte, plus bit 0 of the whole number. For byte 1
        // that is 0x8101, which must still give 1.
        EXPECT_EQ(byte, math::log8(low | (low << 7) | 1));
    }
}

TEST(Math, Log10AndLowerPowerOfTen) {
    struct Case {
        uint64_t x;
        unsigned log;
        uint64_t lower;
    } cases[] = {
        {0, 0, 1},
        {9, 0, 1},
        {10, 1, 10},
        {99, 1, 10},
        {100, 2, 100},
        {999, 2, 100},
        {10000000000000000000ull, 19, 10000000000000000000ull},
        {~0ull, 19, 10000000000000000000ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.log, math::log10(c.x)) << c.x;
        EXPECT_EQ(c.lower, math::getLowerPowerOfTen(c.x)) << c.x;
    }
    // Every power of ten and the numbers just below it.
    for (unsigned k = 0; k < 20; ++k) {
        uint64_t p = math::powersOfTen[k];
        EXPECT_EQ(k, math::log10(p)) << p;
        // One and a half times the power stays below the next power, and even 1.5 * 10^19 does not
        // overflow.
        EXPECT_EQ(p, math::getLowerPowerOfTen(p + p / 2));
        // For k = 0 there is no smaller power, and k - 1 would wrap around as an index.
        if (k > 0) {
            EXPECT_EQ(k - 1, math::log10(p - 1)) << p - 1;
            EXPECT_EQ(math::powersOfTen[k - 1], math::getLowerPowerOfTen(p - 1));
        }
    }
}

}  // namespace
}  // namespace _jyx_telva_utl
