// Typed times and timed actions: extract_timespec as a table, the time
// conversions and last-event time of the session, time_less, and timed
// actions sent to the simulated program through the companion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/SessionTime.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::currentTimeOf;
using _jyx_telva_v2::simulation::lastEventTimeOf;

using _jyx_telva_v2::simulation::extractTimespec;
using _jyx_telva_v2::simulation::timeLess;

// The first two tests hand Tcl values straight to the functions and need no document. The last two
// build simulations, because conversions go through a session and timed actions are sent to its
// debugger.
class SimulatedTimeTest : public SimulationTest {};

// Each result is a list of number, multiplier, unit and a flag that is 1 when the next word was
// used. "10" with "k" gives "10 1000 {} 1", but "5k" with "ns" gives "5 1000 {} 0": once the first
// word has its own suffix, the next word is ignored. A lone "m" is the multiplier 1000000, while
// "ms" is a unit. A suffix without digits may count as 1, as "k" and "s" do, yet "ns" alone is an
// error.
TEST_F(SimulatedTimeTest, TimeSpecificationsAsUsersTypeThem) {
    // clang-format off
    const struct {
        const char* word;
        const char* next;  // null: no next word
        const char* expected;
    } cases[] = {
        {"1,000 ns",   nullptr, "1000 1 ns 0"},
        {"1_000",      nullptr, "1000 1 {} 0"},
        {"10ns",       nullptr, "10 1 ns 0"},
        {"10",         "ns",    "10 1 ns 1"},
        {"10",         "NS",    "10 1 ns 1"},
        {"10",         " u s ", "10 1 us 1"},
        {"10",         "sec",   "10 1 {} 0"},
        {"10",         "",      "10 1 {} 0"},
        {"10",         "k",     "10 1000 {} 1"},
        {"10",         "S",     "10 1 s 1"},
        {"10ns",       "ps",    "10 1 ns 0"},
        {"5k",         nullptr, "5 1000 {} 0"},
        {"5k",         "ns",    "5 1000 {} 0"},
        {"k",          nullptr, "1 1000 {} 0"},
        {"G",          nullptr, "1 1000000000 {} 0"},
        {"s",          "ns",    "1 1 s 0"},
        {"1.5us",      nullptr, "1.5 1 us 0"},
        {"5m",         nullptr, "5 1000000 {} 0"},
        {"5ms",        nullptr, "5 1 ms 0"},
        {"3s",         nullptr, "3 1 s 0"},
        {"-4",         nullptr, "-4 1 {} 0"},
        {"18446744073709551615", nullptr, "18446744073709551615 1 {} 0"},
        {"10xs",       nullptr, "error: Missing time specification."},
        {"5ks",        nullptr, "error: Missing time specification."},
        {"",           nullptr, "error: Missing time specification."},
        {" , ",        nullptr, "error: Missing time specification."},
        {"ns",         nullptr, "error: Missing time specification."},
        {"abc",        nullptr, "error: Missing time specification."},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string got;
        try {
            // A missing next word is passed as an empty object, and the rows for "10" with "" and
            // "1_000" with none both leave the flag at 0.
            got = text(extractTimespec(TclObject(c.word),
                                       c.next != nullptr ? TclObject(c.next) : TclObject()));
        } catch (_jyx_telva_utl::Exception* e) {
            // The "error: " prefix keeps the string from becoming empty, so back() is valid on
            // every pass of the loop that strips line ends.
            got = std::string("error: ") + e->toString().c_str();
            while (got.back() == '\n') got.pop_back();
        }
        EXPECT_EQ(got, c.expected) << "'" << c.word << "' '" << (c.next ? c.next : "<none>") << "'";
    }
    // The number's kind: unsigned, signed, double.
    EXPECT_EQ(tcl_test::typeName(extractTimespec(TclObject("-4"), TclObject()).getElement(0)),
              "wideInt");
    // The Tcl type is checked because the text comparison above cannot tell a double from an
    // integer or a plain string.
    EXPECT_EQ(tcl_test::typeName(extractTimespec(TclObject("1.5"), TclObject()).getElement(0)),
              "double");
}

// The delta decides only when the times are equal, and equal pairs are not less. Text that is no
// number reads as 0, so "x 1" comes before "0 2" by its delta, and an empty value equals "0 0".
// The largest 64-bit time must compare unsigned: read as signed it would be -1 and come before 1.
TEST_F(SimulatedTimeTest, TimeLessComparesTimeThenDelta) {
    // clang-format off
    const struct { const char* a; const char* b; bool less; } cases[] = {
        {"5 2", "5 3", true},  {"6 0", "5 9", false}, {"5 3", "5 3", false},
        {"x 1", "0 2", true},  {"", "0 0", false},    {"18446744073709551615 0", "1 0", false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(timeLess(TclObject(c.a), TclObject(c.b)), c.less) << c.a << " < " << c.b;
}

TEST_F(SimulatedTimeTest, ConversionsAndTheLastEventTime) {
    Document* document = makeSimulation();
    std::string name = sessionOf(document)->getUniqueIdentifier().c_str();
    // 1 ps ticks, 1000 ticks per default unit.
    EXPECT_EQ(callback("::v2::simulation::convert_time_value", name, "10 ns"), "10000");
    // An empty unit means the default unit, so 2 becomes 2 * 1000 ticks.
    EXPECT_EQ(callback("::v2::simulation::convert_time_value", name, "2 {}"), "2000");
    // A number that cannot be read converts to 0 without an error, whereas an unknown unit, as in
    // the next check, is refused.
    EXPECT_EQ(callback("::v2::simulation::convert_time_value", name, "abc us"), "0");
    EXPECT_EQ(callback("::v2::simulation::convert_time_value", name, "1 sec"),
              "error: Invalid time unit\n")
        << "the callback error as the layer gives it";
    // A zero time is no event time.
    callback("::v2::simulation::update_last_event_time_callback", name, "{0 3}");
    // The delta of 3 does not make up for the zero time, so the variable stays unset.
    EXPECT_EQ(var(document, SimInterfaces::LastEventTime), "");
    callback("::v2::simulation::update_last_event_time_callback", name, "{40 3}");
    EXPECT_EQ(var(document, SimInterfaces::LastEventTime), "40 3");
    // A zero time that arrives after a real one must not overwrite it, even with a larger delta.
    callback("::v2::simulation::update_last_event_time_callback", name, "{0 9}");
    EXPECT_EQ(var(document, SimInterfaces::LastEventTime), "40 3");
    EXPECT_EQ(lastEventTimeOf(sessionOf(document)).getTicks(), 40u);
    EXPECT_EQ(lastEventTimeOf(sessionOf(document)).getSecondCount(), 3u);
    set(document, SimInterfaces::CurrentTime, "7 x");
    // The two parts are read separately: the unreadable delta "x" becomes 0 and the 7 ticks are
    // kept.
    EXPECT_EQ(currentTimeOf(sessionOf(document)).getTicks(), 7u);
    EXPECT_EQ(currentTimeOf(sessionOf(document)).getSecondCount(), 0u);
}

// The action numbers come from one counter shared by both sessions, so the expected ids depend on
// the order of the calls here; adding or moving a schedule call shifts the later ones.
TEST_F(SimulatedTimeTest, TimedActionsAcrossSessions) {
    Document* live = makeOpenSimulation(dir.path("log"));
    Document* other = makeSimulation(dir.path("run2"));
    std::string liveName = gdbOf(live)->getTclConnectionName().c_str();
    std::string otherName = sessionOf(other)->getUniqueIdentifier().c_str();
    // Reading the requests also drops them, so this discards what opening the simulation sent and
    // the checks below see only their own.
    newRequests();
    // Through the public interpreter, as a user's script does.
    auto publicEval = [&](Document* d, const std::string& script) {
        try {
            return text(SessionScripts::of(sessionOf(d))->publicEval(listOf({script.c_str()})));
        } catch (_jyx_telva_utl::Exception* e) {
            std::string message = std::string("error: ") + e->toString().c_str();
            while (message.back() == '\n') message.pop_back();
            return message;
        }
    };
    // The list returned here is the form that schedule takes as its first argument in the next
    // call.
    EXPECT_EQ(publicEval(live, "::v2::simulation::public::impl::extract_timespec 10 ns"),
              "10 1 ns 1");
    std::string first =
        publicEval(live, "::v2::simulation::public::impl::schedule {10 1 ns 1} {puts {at 10 ns}}");
    EXPECT_EQ(first, "timed_action1");
    // With 1 ps ticks, 10 * 1 ns is sent as 10000. The script stays a single list element, so its
    // braces and blanks reach the simulated program intact.
    EXPECT_EQ(newRequests(),
              std::vector<std::string>{"::v2::gdb::gui_tcl_call "
                                       "{::v2::Conversation::schedule_debuggee_script "
                                       "{::pelmar_sc::add_timed_tcl_action timed_action1 10000 "
                                       "{puts {at 10 ns}}}} 1"});
    // Another session takes the next number, and sends nothing without a
    // debugger.
    EXPECT_EQ(callback("::v2::simulation::public::schedule", otherName, "{2 1000 ps 0} x"),
              "timed_action2");
    EXPECT_TRUE(newRequests().empty());
    // A multiplier: 2 k ps is 2000 ticks.
    EXPECT_EQ(callback("::v2::simulation::public::schedule", liveName, "{2 1000 ps 0} x"),
              "timed_action3");
    EXPECT_EQ(newRequests(), std::vector<std::string>{
                                 "::v2::gdb::gui_tcl_call "
                                 "{::v2::Conversation::schedule_debuggee_script "
                                 "{::pelmar_sc::add_timed_tcl_action timed_action3 2000 x}} 1"});
    // A specification that is no number: the reader's error (the number is
    // taken all the same).
    EXPECT_EQ(
        callback("::v2::simulation::public::schedule", liveName, "{ten 1 ns 0} x").substr(0, 7),
        "error: ");
    // The id jumps from 3 to 5 because the failed call used up number 4.
    EXPECT_EQ(callback("::v2::simulation::public::schedule", liveName, "{1 1 ns 0} x"),
              "timed_action5");
    // Drops the request of timed_action5, so that the next check sees the removal alone.
    newRequests();
    EXPECT_EQ(publicEval(live, "remove_timed_action timed_action1"), "");
    EXPECT_EQ(newRequests(),
              std::vector<std::string>{"::v2::gdb::gui_tcl_call "
                                       "{::v2::Conversation::schedule_debuggee_script "
                                       "{::pelmar_sc::remove_timed_tcl_action timed_action1}} 1"});
    // Both too few and too many arguments are tried, and the check after the loop shows that
    // neither refusal sent a request.
    for (const char* words : {"remove_timed_action", "remove_timed_action a b"})
        EXPECT_EQ(publicEval(live, words),
                  "error: wrong # args: should be \"remove_timed_action id\"")
            << words;
    EXPECT_TRUE(newRequests().empty());
}

}  // namespace
}  // namespace simulation_test
