// The text of a process watch: every wait the writer produces read back by
// the one reader field for field, SystemC's trigger kinds mapped to the wait
// codes, the status characters, and texts that break the layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "access/ProcessWatchText.h"
#include "support/TclTestSupport.h"

namespace access_test {
namespace {

namespace w = _jyx_telva_v2::access::watch;

// Checks the process watch text in both directions against literal strings. Rows of values go
// through encodeProcessWatch, and the result goes to decodeProcessStatus for the flags and to
// decodeProcessWatch for the name and wait. A second table feeds the reader damaged strings that
// the writer does not produce, and a third check covers the step from a SystemC trigger number to
// a wait code. The fixture adds nothing to TclTest, and the tests share no state, so their order
// does not matter.
class ProcessWatchTextTest : public tcl_test::TclTest {};

// The expected strings pin the layout: five digits for has run, terminated, ran this delta,
// runnable and has a name, then an optional name, then an optional brace group of kind, first,
// second and events. A name is preceded by its length in five characters, so "worker" gives "   6
// " and an 18-character name gives "  18 ".
TEST_F(ProcessWatchTextTest, EveryWaitReadsBackAsWritten) {
    // The largest 64-bit value has to survive the trip through decimal text; one more, in the
    // broken texts below, reads as 0.
    const uint64_t big = 18446744073709551615ull;
    struct Case {
        w::ProcessWatchText value;
        const char* text;
    };
    // Sets hasRun, so each row built here starts with 1; flags and nameOnly are built without it
    // and start with 0.
    auto make = [](int32_t kind, uint64_t first, uint64_t second, std::vector<uint64_t> events) {
        w::ProcessWatchText value;
        value.hasRun = true;
        value.kind = kind;
        value.first = first;
        value.second = second;
        value.events = events;
        return value;
    };
    w::ProcessWatchText flags;
    flags.terminated = flags.ranThisDelta = flags.runnable = true;
    w::ProcessWatchText named = make(w::kWaitAndList, 0, 0, {20480, 20496});
    named.name = "worker";
    w::ProcessWatchText nameOnly;
    nameOnly.name = "top.a_process_name";
    // clang-format off
    const Case cases[] = {
        {make(w::kWaitNone, 0, 0, {}),                       "10000"},
        {flags,                                              "01110"},
        {make(w::kWaitNothing, 0, 0, {}),                    "10000{2 0 0}"},
        {make(w::kWaitStatic, 0, 0, {20480}),                "10000{3 0 0 20480}"},
        {make(w::kWaitEvent, 0, 0, {20480}),                 "10000{4 0 0 20480}"},
        {make(w::kWaitAndList, 0, 0, {20480, 20496}),        "10000{5 0 0 20480 20496}"},
        {make(w::kWaitOrList, 0, 0, {20480, 20496}),         "10000{6 0 0 20480 20496}"},
        {make(w::kWaitTime, 50000, 5000, {}),                "10000{7 50000 5000}"},
        {make(w::kWaitTimeOrEvent, big, 0, {4294967295u}),   "10000{8 18446744073709551615 0 4294967295}"},
        {make(w::kWaitTimeOrAndList, 1, 2, {3, 0}),          "10000{9 1 2 3 0}"},
        {make(w::kWaitTimeOrOrList, 1, 2, {3, 4}),           "10000{10 1 2 3 4}"},
        {make(w::kWaitCycles, 42, 7, {}),                    "10000{0 42 7}"},
        {make(w::kWaitReset, 3, 0, {}),                      "10000{1 3 0}"},
        {named,                                              "10001   6 worker{5 0 0 20480 20496}"},
        {nameOnly,                                           "00001  18 top.a_process_name"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = w::encodeProcessWatch(c.value);
        EXPECT_EQ(text, c.text);
        // All start false, so a flag the reader fails to set shows up in the rows where it is
        // expected to be true.
        bool hasRun = false, terminated = false, ranThisDelta = false, runnable = false;
        w::decodeProcessStatus(text.c_str(), hasRun, terminated, ranThisDelta, runnable);
        EXPECT_EQ(hasRun, c.value.hasRun);
        EXPECT_EQ(terminated, c.value.terminated);
        EXPECT_EQ(ranThisDelta, c.value.ranThisDelta);
        EXPECT_EQ(runnable, c.value.runnable);
        const w::DecodedProcessWatch decoded = w::decodeProcessWatch(text.c_str());
        EXPECT_EQ(decoded.hasName, !c.value.name.empty());
        EXPECT_EQ(decoded.name, c.value.name);
        // Without a wait the text has no brace group, so there is nothing to compare in the
        // remaining fields. The form is only required not to be kWait, because these rows include
        // one with a name and others without.
        if (c.value.kind == w::kWaitNone) {
            EXPECT_NE(decoded.form, w::DecodedProcessWatch::kWait);
            continue;
        }
        EXPECT_EQ(decoded.form, w::DecodedProcessWatch::kWait);
        EXPECT_EQ(decoded.kind, c.value.kind);
        EXPECT_EQ(decoded.first, c.value.first);
        EXPECT_EQ(decoded.second, c.value.second);
        EXPECT_EQ(decoded.events, c.value.events);
    }
}

// The two numberings differ in order: SystemC puts the or-list before the and-list, while the wait
// codes have and as 5, or as 6. Trigger 2 therefore becomes 6 and trigger 3 becomes 5, and with a
// timeout 6 becomes 10 and 7 becomes 9.
TEST_F(ProcessWatchTextTest, SystemCTriggersMapToWaitCodes) {
    // SystemC's trigger_t in its order: static, event, or-list, and-list,
    // timeout, event or timeout, or-list or timeout, and-list or timeout.
    const int32_t codes[] = {w::kWaitStatic,       w::kWaitEvent,        w::kWaitOrList,
                             w::kWaitAndList,      w::kWaitTime,         w::kWaitTimeOrEvent,
                             w::kWaitTimeOrOrList, w::kWaitTimeOrAndList};
    // The bound must equal the number of entries in codes, which is indexed by the trigger.
    for (int32_t trigger = 0; trigger < 8; ++trigger)
        EXPECT_EQ(w::waitKindOfTrigger(trigger), codes[trigger]) << trigger;
    // Numbers just outside the range on either side give kWaitNone.
    EXPECT_EQ(w::waitKindOfTrigger(-1), w::kWaitNone);
    EXPECT_EQ(w::waitKindOfTrigger(8), w::kWaitNone);
}

// An unusable name length drops the wait too, even when a brace group follows. With a good length
// the group is found by counting: in "1000100005ab cd{3}" five characters are skipped, though the
// name read back stops at the space. Inside the group each bad number becomes 0 without disturbing
// its neighbours, so "-5 0x10 7" gives 0, 0, 7, while a bad kind becomes kWaitNone.
TEST_F(ProcessWatchTextTest, BrokenTextsReadAsLittleAsTheyHold) {
    struct Case {
        const char* text;
        // kWait says that something follows the header, not that it could be read: an unclosed
        // group still has this form, with kWaitNone as its kind.
        w::DecodedProcessWatch::Form form;
        const char* name;
        int32_t kind;
        uint64_t first;
        std::vector<uint64_t> events;
    };
    const auto bare = w::DecodedProcessWatch::kBare;
    const auto nameOnly = w::DecodedProcessWatch::kNameOnly;
    const auto wait = w::DecodedProcessWatch::kWait;
    // clang-format off
    const Case cases[] = {
        {nullptr,                      bare,     "",   w::kWaitNone, 0, {}},
        {"1000",                       bare,     "",   w::kWaitNone, 0, {}},
        {"10000",                      bare,     "",   w::kWaitNone, 0, {}},
        {"10001",                      bare,     "",   w::kWaitNone, 0, {}},
        {"10001abcdeabcd{3}",          bare,     "",   w::kWaitNone, 0, {}},  // no number
        {"10001-0004abcd{3}",          bare,     "",   w::kWaitNone, 0, {}},  // a sign
        {"1000199999abcd",             bare,     "",   w::kWaitNone, 0, {}},  // past the end
        {"100011 2  abcd{3}",          bare,     "",   w::kWaitNone, 0, {}},  // two numbers
        {"1000100005ab cd{3}",         wait,     "ab", w::kWaitStatic, 0, {}},
        {"1000100004abcd",             nameOnly, "abcd", w::kWaitNone, 0, {}},
        {"10000{5 0 0",                wait,     "",   w::kWaitNone, 0, {}},  // no list
        {"10000}{",                    wait,     "",   w::kWaitNone, 0, {}},
        {"10000{x 5 5}",               wait,     "",   w::kWaitNone, 5, {}},
        {"10000{7 -5 0}",              wait,     "",   w::kWaitTime, 0, {}},
        {"10000{7 18446744073709551616 0}", wait, "", w::kWaitTime, 0, {}},
        {"10000{6 0 0 -5 0x10 7}",     wait,     "",   w::kWaitOrList, 0, {0, 0, 7}},
        {"10000{6 0 0 [exit 1]}",      wait,     "",   w::kWaitOrList, 0, {0, 0}},  // never run
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
        const w::DecodedProcessWatch decoded = w::decodeProcessWatch(c.text);
        EXPECT_EQ(decoded.form, c.form);
        EXPECT_EQ(decoded.name, c.name);
        EXPECT_EQ(decoded.kind, c.kind);
        EXPECT_EQ(decoded.first, c.first);
        EXPECT_EQ(decoded.events, c.events);
    }
}

}  // namespace
}  // namespace access_test
