// The arithmetic of the element folders: group parameters and splits
// (including spans near 2^32 and 2^64, where a careless sum wraps), the
// spans a range selects for arrays, pointers and containers, labels, and
// the order of list pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "object/Finalizer.h"
#include "object/Object.h"
#include "ui/design/ElementGroups.h"

namespace {

using namespace _jyx_telva_v2::ui::design::impl;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::String;
using _jyx_telva_v2::systemc::RangeInfo;

// The largest index a span can name. One step past it wraps to 0, so many cases below place a
// span's end exactly here.
const uint64_t kMax = UINT64_MAX;

// Writes spans as "first:last" with a space between them and both ends inclusive, so a whole list
// compares as one string. An empty list gives "", which is how the tables below say that no span
// is expected.
std::string show(const IndexSpans& spans) {
    std::string text;
    for (const IndexSpan& span : spans) {
        if (!text.empty()) text += " ";
        text += std::to_string(span.first) + ":" + std::to_string(span.last);
    }
    return text;
}

ObjRef<RangeInfo> range(const char* text) { return ObjRef<RangeInfo>(new RangeInfo(String(text))); }

// Each count is the size divided into n, rounded up: 250 / 100 gives 3 and 1010 / 100 gives 11.
// The size moves to the next power of ten between 1010 and 1011, and 109 or fewer indexes give 0
// and 0, meaning no groups.
TEST(ElementGroupsTest, GroupParametersFollowThePowersOfTen) {
    // clang-format off
    struct { uint64_t n, size, count; } cases[] = {
        {0, 0, 0},            {109, 0, 0},          {110, 100, 2},
        {111, 100, 2},        {250, 100, 3},        {999, 100, 10},
        {1000, 100, 10},      {1010, 100, 11},      {1011, 1000, 2},
        {1500, 1000, 2},      {5000, 1000, 5},      {10005, 1000, 11},
        {12000, 10000, 2},    {1000000000, 100000000, 10},
        {4294967295ull, 1000000000, 5},             {4294967296ull, 1000000000, 5},
        {10000000000000000000ull, 1000000000000000000ull, 10},
        {kMax, 10000000000000000000ull, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        GroupParameters p = groupParameters(c.n);
        EXPECT_EQ(p.size, c.size) << c.n;
        EXPECT_EQ(p.count, c.count) << c.n;
        // Never more than 20 folders at one level, and they cover n.
        EXPECT_LE(p.count, 20u) << c.n;
        // Ungrouped sizes such as 0 and 109 have a group size of 0, which must not reach the
        // division. The quotient rounds down, so this is only a lower bound: for 1010 it asks for
        // 10 where the table has 11.
        if (p.size != 0) {
            EXPECT_GE(p.count, c.n / p.size) << c.n;
        }
    }
}

TEST(ElementGroupsTest, SplitsStretchTheLastGroupOverAFewLeftOverIndexes) {
    // The parameters come from how many indexes the span holds, not from its last index, so
    // 100:209 is grouped as 110 indexes. The count is an upper limit: 0:1009 has a count of 11,
    // but with the range slack the ten left over join the tenth group and only ten spans come out.
    auto split = [](uint64_t first, uint64_t last, uint64_t slack) {
        IndexSpan span{first, last};
        return show(splitIntoGroups(span, groupParameters(span.size()), slack));
    };
    // clang-format off
    struct { uint64_t first, last; const char* elements; const char* range; } cases[] = {
        {0, 108, "", ""},
        {0, 109, "0:99 100:109", "0:109"},
        {0, 110, "0:99 100:110", "0:99 100:110"},
        {0, 209, "0:99 100:199 200:209", "0:99 100:209"},
        {100, 209, "100:199 200:209", "100:209"},
        {0, 1004, "0:99 100:199 200:299 300:399 400:499 500:599 600:699 700:799 800:899 900:1004",
                  "0:99 100:199 200:299 300:399 400:499 500:599 600:699 700:799 800:899 900:1004"},
        {0, 1009, "0:99 100:199 200:299 300:399 400:499 500:599 600:699 700:799 800:899 900:999 "
                  "1000:1009",
                  "0:99 100:199 200:299 300:399 400:499 500:599 600:699 700:799 800:899 900:1009"},
        {0, 1499, "0:999 1000:1499", "0:999 1000:1499"},
        {1000, 1200, "1000:1099 1100:1200", "1000:1099 1100:1200"},
        // Every index of a 32-bit array of unknown extent, and spans that
        // end at the largest index: no group end wraps around.
        {0, 4294967295ull, "0:999999999 1000000000:1999999999 2000000000:2999999999 "
                           "3000000000:3999999999 4000000000:4294967295",
                           "0:999999999 1000000000:1999999999 2000000000:2999999999 "
                           "3000000000:3999999999 4000000000:4294967295"},
        {0, kMax, "0:9999999999999999999 10000000000000000000:18446744073709551615",
                  "0:9999999999999999999 10000000000000000000:18446744073709551615"},
        {kMax - 150, kMax, "18446744073709551465:18446744073709551564 "
                           "18446744073709551565:18446744073709551615",
                           "18446744073709551465:18446744073709551564 "
                           "18446744073709551565:18446744073709551615"},
        {kMax - 109, kMax, "18446744073709551506:18446744073709551605 "
                           "18446744073709551606:18446744073709551615",
                           "18446744073709551506:18446744073709551615"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Both slacks let 5 left-over indexes join the last group and give 11 a group of their
        // own. They differ at 10: for 0:209 the elements slack makes 200:209 a third group, while
        // the range slack stretches the second one to 100:209.
        EXPECT_EQ(split(c.first, c.last, kElementsSlack), c.elements) << c.first << ":" << c.last;
        EXPECT_EQ(split(c.first, c.last, kRangeSlack), c.range) << c.first << ":" << c.last;
    }
    // A group count smaller than the span needs stops the split early.
    EXPECT_EQ(show(splitIntoGroups(IndexSpan{0, 999}, GroupParameters{100, 3}, kRangeSlack)),
              "0:99 100:199 200:299");
}

TEST(ElementGroupsTest, SpanSizesSaturate) {
    // From 0 to the largest index there are 2^64 indexes, one more than the type can count. A
    // plain last - first + 1 would give 0 and make the fullest span look empty, so the size stays
    // at the maximum.
    EXPECT_EQ((IndexSpan{0, kMax}).size(), kMax);
    EXPECT_EQ((IndexSpan{1, kMax}).size(), kMax);
    EXPECT_EQ((IndexSpan{7, 7}).size(), 1u);
    EXPECT_EQ(totalSize({IndexSpan{0, kMax}, IndexSpan{0, 0}}), kMax);
    // Two spans of 4294967295 indexes each: the sum needs more than 32 bits and must come out
    // exact, not capped.
    EXPECT_EQ(totalSize({IndexSpan{0, 4294967294ull}, IndexSpan{0, 4294967294ull}}), 8589934590ull);
    // A wrapping sum would give 3 here.
    EXPECT_EQ(saturatingAdd(kMax - 1, 5), kMax);
}

TEST(ElementGroupsTest, RangesSelectSpansByTheKindOfData) {
    // clang-format off
    struct { const char* range; uint64_t arrayLast; int64_t openEnd;
             const char* array; const char* pointer; const char* container; } cases[] = {
        {"all",            99, 49, "",               "",                       ""},
        {"end-5",          99, 49, "",               "",                       ""},
        {"0-9",            99, 49, "0:9",            "0:9",                    "0:9"},
        {"50-149,200",     99, 49, "50:99",          "50:149 200:200",         "50:149 200:200"},
        {"5-end",          99, 49, "5:99",           "",                       "5:49"},
        {"0-9,60-end",     99, 49, "0:9 60:99",      "0:9",                    "0:9"},
        {"4000000000-4000000009", 4294967295ull, 49,
                                   "4000000000:4000000009",
                                   "4000000000:4000000009",
                                   "4000000000:4000000009"},
        {"4294967290-4294967294", 4294967295ull, 4294967294ull,
                                   "4294967290:4294967294",
                                   "4294967290:4294967294",
                                   "4294967290:4294967294"},
        {"999999990-end",  4294967295ull, 999999999,
                                   "999999990:4294967295", "", "999999990:999999999"},
        // No last index known for the container: its open interval is left out.
        {"0-9,5000-end",   99, -1, "0:9",            "0:9",                    "0:9"},
    };
    // clang-format on
    for (const auto& c : cases) {
        ObjRef<RangeInfo> r = range(c.range);
        EXPECT_EQ(show(arraySpans(*r, c.arrayLast)), c.array) << c.range;
        // A pointer has no extent, so bounded intervals pass uncut and those running to "end" are
        // dropped, while the rest of the list still counts.
        EXPECT_EQ(show(pointerSpans(*r)), c.pointer) << c.range;
        EXPECT_EQ(show(containerSpans(*r, c.openEnd)), c.container) << c.range;
    }
    // By now each range reference made in the loop has gone out of scope.
    _jyx_telva_object::Finalizer::run();
}

TEST(ElementGroupsTest, ClipKeepsThePartsInsideAWindow) {
    IndexSpans spans{IndexSpan{0, 9}, IndexSpan{20, 29}, IndexSpan{40, 49}};
    // Both window ends are inclusive: the first two spans are trimmed and the third, wholly
    // outside, is dropped.
    EXPECT_EQ(show(clipSpans(spans, IndexSpan{5, 24})), "5:9 20:24");
    // The window lies exactly in the gap between two spans, so no empty span may be left behind.
    EXPECT_EQ(show(clipSpans(spans, IndexSpan{10, 19})), "");
    EXPECT_EQ(show(clipSpans(spans, IndexSpan{0, kMax})), "0:9 20:29 40:49");
}

TEST(ElementGroupsTest, IndexWalksStopAtTheLargestElementIndex) {
    std::vector<uint64_t> seen;
    // The walk visits indexes up to 4294967295, that is 2^32 - 1. The second span is cut there in
    // the middle, and the third, starting at 2^40, adds nothing.
    forEachIndex(IndexSpans{IndexSpan{3, 5}, IndexSpan{4294967290ull, 4294967300ull},
                            IndexSpan{1ull << 40, (1ull << 40) + 5}},
                 [&](uint64_t i) { seen.push_back(i); });
    EXPECT_EQ(seen, (std::vector<uint64_t>{3, 4, 5, 4294967290ull, 4294967291ull, 4294967292ull,
                                           4294967293ull, 4294967294ull, 4294967295ull}));
    seen.clear();
    // A loop testing i <= last could never end on this span, since i wraps to 0 after the largest
    // index. The callback must not run at all.
    forEachIndex(IndexSpans{IndexSpan{kMax - 2, kMax}}, [&](uint64_t i) { seen.push_back(i); });
    EXPECT_TRUE(seen.empty());
}

TEST(ElementGroupsTest, LabelsCountFromTheFrontOrFromTheEnd) {
    EXPECT_EQ(std::string(frontLabel(String("a"), 100, 110).c_str()), "a[100:110]");
    EXPECT_EQ(std::string(frontLabel(String("a"), 0, kMax).c_str()), "a[0:18446744073709551615]");
    // Back labels give distances from the last element, so distance 0 reads "end" rather than
    // "end-0", and the first number is the one nearest the end.
    EXPECT_EQ(std::string(backLabel(String("v"), 0, 99).c_str()), "v[end:end-99]");
    EXPECT_EQ(std::string(backLabel(String("v"), 100, 199).c_str()), "v[end-100:end-199]");
}

TEST(ElementGroupsTest, PagesFollowOneAnother) {
    IndexSpan page{0, 0};
    // A list of 1000: nine pages after the first, the last one ends it.
    uint64_t end = 99, pages = 0;
    // The first argument is the last index already shown and the second the length of the list.
    // Feeding page.last back in walks 100:199, 200:299 and so on to 900:999, after which the call
    // returns false.
    while (followingPage(end, 1000, page)) {
        EXPECT_EQ(page.first, end + 1);
        EXPECT_EQ(page.size(), 100u);
        end = page.last;
        ++pages;
    }
    EXPECT_EQ(pages, 9u);
    EXPECT_EQ(end, 999u);
    // ASSERT rather than EXPECT, because the next check reads page, which is only meaningful after
    // a true result.
    ASSERT_TRUE(followingPage(99, 150, page));
    EXPECT_EQ(page, (IndexSpan{100, 149}));
    // An empty list has no last index, and computing length - 1 for it would wrap to the maximum.
    EXPECT_FALSE(followingPage(0, 0, page));
    // Index 4294967294 is already the last one of a list this long.
    EXPECT_FALSE(followingPage(4294967294ull, 4294967295ull, page));

    // Listed spans: the rest of the span the page ends in, then the next
    // ones, each cut to a page; a span is never shown twice.
    IndexSpans spans{IndexSpan{0, 0}, IndexSpan{10, 500}, IndexSpan{600, 700}};
    ASSERT_TRUE(followingPageInSpans(spans, 0, page));
    EXPECT_EQ(page, (IndexSpan{10, 109}));
    ASSERT_TRUE(followingPageInSpans(spans, 109, page));
    EXPECT_EQ(page, (IndexSpan{110, 209}));
    // Only 91 indexes of the second span remain after 409, so the page stops at 500 and does not
    // run on into the span at 600.
    ASSERT_TRUE(followingPageInSpans(spans, 409, page));
    EXPECT_EQ(page, (IndexSpan{410, 500}));
    // The page ended exactly at its span's end, so the next span starts a new one. Its 101 indexes
    // stay whole instead of leaving a page of one.
    ASSERT_TRUE(followingPageInSpans(spans, 500, page));
    EXPECT_EQ(page, (IndexSpan{600, 700}));
    EXPECT_FALSE(followingPageInSpans(spans, 700, page));
    IndexSpans single{IndexSpan{10, 10}};
    EXPECT_FALSE(followingPageInSpans(single, 10, page));
    // 111 indexes still make one page; with 112, on the next line, the page is cut to the first
    // 100.
    EXPECT_EQ(cutPage(IndexSpan{10, 120}), (IndexSpan{10, 120}));
    EXPECT_EQ(cutPage(IndexSpan{10, 121}), (IndexSpan{10, 109}));
}

}  // namespace
