// Breakpoint records and the queries over breakpoint lists, as a table of
// lists and the answers each query gives.
#include <gtest/gtest.h>

#include "gdb/GdbBreakpoint.h"
#include "support/TclTestSupport.h"

namespace gdb_test {
namespace {

using _jyx_telva_gdb::GdbBreakpoint;
using _jyx_telva_gdb::UserDefinedBreakpointType;
using _jyx_telva_tcl::utl::TclObject;
using tcl_test::text;

// Checks how lists of breakpoint records are searched and how the text of one record is taken
// apart. The first two tests read the same constant list, so moving or editing a record there
// shifts the expected answers of both. Searches hand back a list, a record or a position, and the
// test turns these into text so that one comparison serves them. The second test wraps single
// elements of the list, while the last one builds its own records, in which the procedure name is
// what varies.
class GdbBreakpointTest : public tcl_test::TclTest {
  protected:
    // Takes the text as one value, spaces and braces included, so a search for "{r top} {e a@b@}"
    // compares that whole string. The parameter hides the imported function text() inside this
    // body.
    static TclObject value(const char* text) { return TclObject(text); }
};

// Records of every kind (positions 0, 1, 3, 5, 6, 13, 14, 15 as the program
// reads them; the others as a debugger side writes them).
// clang-format off
const char* const kList =
    "{1 /src/a.cc step 12 0x10 breakpoint 1 0 {} 0 0 -1 0 step step -1}"
    " {2 /src/a.cc {} 20 0x20 breakpoint 0 0 {} 0 0 -1 0 /src/a.cc:20 /src/a.cc:20 -1}"
    " {3 /src/a.cc {} 12 {} {user defined} 1 0 {} 0 0 -1 0 @10ns@::v2::gdb::user_defined::time_breakpoint@10000 {} -1}"
    " {4 {} {} 0 {} {user defined} 1 0 {} 0 0 -1 0 @top.p@::v2::gdb::user_defined::process_breakpoint@10000 {} 1}"
    " {5 /src/a.cc {} 30 {} {user defined} 1 0 {} 0 0 -1 0 {no at sign} {} 1}"
    " {6 /src/a.cc {} 30 {} {user defined here} 1 0 {} 0 0 -1 0 @x@y@z {} -1}"
    " {x /src/b.cc {} 40 {} breakpoint 1 0 {} 0 0 -1 0 other other abc}"
    " {7 {} {} 0 {} {user defined} 1 0 {} 0 0 -1 0 {@top.e@::v2::gdb::user_defined::event_breakpoint@{r top} {e a@b@}} {} -1}"
    " {8 {} {} 0 0x80652b3 breakpoint 1 0 {} 0 0 -1 0 *0x080652b3 {} -1}"
    " {9 {} {} 0 {} breakpoint 1 0 {} 0 0 -1 1 {} run -1}"
    " {10 {} {} 0 {} {user defined} 1 0 {} 0 0 -1 0 @cpu.c@::v2::gdb::user_defined::primitive_channel_breakpoint@d {} -1}"
    " {11 {} {} 0 {} {user defined} 1 0 {} 0 0 -1 0 @@::v2::gdb::user_defined::exit_breakpoint@ {} -1}";
// clang-format on

TEST_F(GdbBreakpointTest, QueriesOverAList) {
    TclObject list(kList);
    TclObject empty("");
    // clang-format off
    const struct {
        // The first word chooses the search; what follows its first space is the argument,
        // unquoted and exactly as written.
        const char* query;
        TclObject list;
        // The file and function searches answer with the record's number as it stands in the list,
        // the data and shown searches with its position counted from 0. Record 3 is therefore "3"
        // for its function text but "2" for its data. With several matches the earliest wins:
        // records 5 and 6 both have /src/a.cc 30, and "5" is expected.
        std::string expected;
    } cases[] = {
        // The numbers, -1 for one that is not a number.
        {"ids",                    list,  "1 2 3 4 5 6 -1 7 8 9 10 11"},
        {"ids",                    empty, ""},
        // Position 13 compared whole; a user-defined record is not skipped.
        {"function step",          list,  "1"},
        {"function other",         list,  "x"},
        {"function st",            list,  "<none>"},
        {"function @10ns@::v2::gdb::user_defined::time_breakpoint@10000", list, "3"},
        {"function step",          empty, "<none>"},
        // File and line; never a user-defined record (3 has /src/a.cc 12).
        {"file /src/a.cc 12",      list,  "1"},
        {"file /src/a.cc 20",      list,  "2"},
        {"file /src/a.cc 30",      list,  "5"},
        {"file /src/A.cc 12",      list,  "<none>"},
        {"file /src/b.cc 40",      list,  "x"},
        {"file /src/a.cc 12",      empty, "<none>"},
        // The data of user-defined records of any kind: time and process
        // collide on 10000.
        {"data 10000",             list,  "2"},
        {"data z",                 list,  "-1"},
        {"data 1000",              list,  "-1"},
        // The data runs to the end, "@" included (a descriptor may hold one).
        {"data {r top} {e a@b@}",  list,  "7"},
        {"data {r top} {e a",      list,  "-1"},
        {"data 10000",             empty, "-1"},
        // The shown text.
        {"shown top.p",            list,  "3"},
        {"shown 10ns",             list,  "2"},
        {"shown x",                list,  "-1"},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string query = c.query;
        std::string word = query.substr(0, query.find(' '));
        // A query without a space needs its own branch: npos + 1 wraps to 0, and "ids" would
        // otherwise become its own argument.
        std::string rest =
            query.find(' ') == std::string::npos ? "" : query.substr(query.find(' ') + 1);
        std::string got;
        if (word == "ids") {
            got = text(GdbBreakpoint::getIdsFromBreakpointList(c.list));
        } else if (word == "function") {
            TclObject found = GdbBreakpoint::findGdbBreakpointByFunctionName(c.list, rest.c_str());
            // No match comes back as an object with no elements. The marker keeps that apart from
            // a record, whose number is shown raw: "x" here, where the ids query gives -1 for the
            // same record.
            got = found.getElementCount() == 0 ? "<none>" : text(found.getElement(0));
        } else if (word == "file") {
            std::string file = rest.substr(0, rest.find(' '));
            // std::stol throws when no number follows the path, so a row without a line ends the
            // test with an exception rather than a mismatch.
            long line = std::stol(rest.substr(rest.find(' ') + 1));
            TclObject found =
                GdbBreakpoint::findGdbBreakpointByFileAndLine(c.list, file.c_str(), line);
            got = found.getElementCount() == 0 ? "<none>" : text(found.getElement(0));
        } else if (word == "data") {
            // The result is a position, with -1 for no match. "z" gives -1 although record 6
            // carries that data, because its type is "user defined here" and not exactly "user
            // defined".
            got = std::to_string(
                GdbBreakpoint::findUserDefinedBreakpointByData(c.list, value(rest.c_str())));
        } else {
            got = std::to_string(
                GdbBreakpoint::findUserDefinedBreakpointByVisibleData(c.list, value(rest.c_str())));
        }
        EXPECT_EQ(got, c.expected) << c.query;
    }
}

TEST_F(GdbBreakpointTest, OneRecord) {
    TclObject list(kList);
    // clang-format off
    const struct {
        // Position in the list, counted from 0, and not the record's number: index 2 is record 3.
        int index;
        int id;
        // True takes both the exact type "user defined" and a specification that begins with "@".
        // Record 5 fails the second condition and record 6 the first.
        bool userDefined;
        // The specification split at every "@", written as a Tcl list. The leading "@" gives the
        // empty first field, so "@x@y@z" reads as "{} x y z". Text without an "@" stays one field,
        // and empty text gives no fields.
        std::string fields;
        // What follows the third "@", taken to the end without further splitting: record 7 keeps
        // "{r top} {e a@b@}" here, while its field list cuts the same text into three. A null
        // pointer means there is no data, which differs from the empty data of record 11, whose
        // specification ends in "@".
        const char* data;
        UserDefinedBreakpointType type;
        // A special record shows its kind and its second field, as in "time 10ns"; others show the
        // file name without its directory, and the line.
        const char* shown;
    } cases[] = {
        {0, 1,  false, "step",          nullptr, _jyx_telva_gdb::OtherBreakpoint, "a.cc:12"},
        {2, 3,  true,  "{} 10ns ::v2::gdb::user_defined::time_breakpoint 10000", "10000",
            _jyx_telva_gdb::TimeBreakpoint, "time 10ns"},
        {3, 4,  true,  "{} top.p ::v2::gdb::user_defined::process_breakpoint 10000", "10000",
            _jyx_telva_gdb::ProcessBreakpoint, "process top.p"},
        // "user defined" without a specification beginning with "@".
        {4, 5,  false, "{no at sign}",  nullptr, _jyx_telva_gdb::OtherBreakpoint, "a.cc:30"},
        // A type that only begins with "user defined".
        {5, 6,  false, "{} x y z",      "z",     _jyx_telva_gdb::OtherBreakpoint, "a.cc:30"},
        {6, -1, false, "other",         nullptr, _jyx_telva_gdb::OtherBreakpoint, "b.cc:40"},
        {7, 7,  true,  R"({} top.e ::v2::gdb::user_defined::event_breakpoint \{r\ top\}\ \{e\ a b \})",
            "{r top} {e a@b@}", _jyx_telva_gdb::EventBreakpoint, "event top.e"},
        // No source line: the location as typed, else the second text.
        {8, 8,  false, "*0x080652b3",   nullptr, _jyx_telva_gdb::OtherBreakpoint, "*0x080652b3"},
        {9, 9,  false, "",              nullptr, _jyx_telva_gdb::OtherBreakpoint, "run"},
        {10, 10, true, "{} cpu.c ::v2::gdb::user_defined::primitive_channel_breakpoint d", "d",
            _jyx_telva_gdb::PrimitiveChannelBreakpoint, "channel cpu.c"},
        {11, 11, true, "{} {} ::v2::gdb::user_defined::exit_breakpoint {}", "",
            _jyx_telva_gdb::ExitBreakpoint, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        GdbBreakpoint breakpoint(list.getElement(c.index));
        EXPECT_EQ(breakpoint.getId(), c.id) << c.index;
        EXPECT_EQ(breakpoint.isSpecialUserDefined(), c.userDefined) << c.index;
        EXPECT_EQ(text(breakpoint.getUserSpecificationList()), c.fields) << c.index;
        // EXPECT_STREQ accepts two null pointers as equal but not null against "", so this also
        // checks whether data is missing or merely empty.
        EXPECT_STREQ(breakpoint.getUserDefinedBreakpointData().c_str(), c.data) << c.index;
        EXPECT_EQ(breakpoint.getUserDefinedBreakpointType(), c.type) << c.index;
        EXPECT_STREQ(breakpoint.getShownText().c_str(), c.shown) << c.index;
    }
    // Empty and missing texts.
    GdbBreakpoint none(TclObject(""));
    EXPECT_EQ(none.getId(), -1);
    EXPECT_FALSE(none.isSpecialUserDefined());
    EXPECT_EQ(none.getUserSpecificationList().getElementCount(), 0);
    // Missing data is a null string, whereas the shown text of the same empty record is an empty
    // one.
    EXPECT_TRUE(none.getUserDefinedBreakpointData().isNull());
    EXPECT_STREQ(none.getShownText().c_str(), "");
}

TEST_F(GdbBreakpointTest, KindsByTheEndingOfTheProcedure) {
    // clang-format off
    const struct {
        const char* procedure;
        // The kind follows from how the name ends, so the bare "time_breakpoint" counts as a time
        // breakpoint, and "time_breakpoints", with one letter more, does not.
        UserDefinedBreakpointType type;
    } cases[] = {
        {"::v2::gdb::user_defined::time_breakpoint",              _jyx_telva_gdb::TimeBreakpoint},
        {"::v2::gdb::user_defined::process_breakpoint",           _jyx_telva_gdb::ProcessBreakpoint},
        {"::v2::gdb::user_defined::exit_breakpoint",              _jyx_telva_gdb::ExitBreakpoint},
        {"::v2::gdb::user_defined::before_elaboration_breakpoint",
                                                 _jyx_telva_gdb::BeforeElaborationBreakpoint},
        {"::v2::gdb::user_defined::after_elaboration_breakpoint",
                                                  _jyx_telva_gdb::AfterElaborationBreakpoint},
        {"::v2::gdb::user_defined::event_breakpoint",             _jyx_telva_gdb::EventBreakpoint},
        {"::v2::gdb::user_defined::primitive_channel_breakpoint",
                                                  _jyx_telva_gdb::PrimitiveChannelBreakpoint},
        {"time_breakpoint",                                       _jyx_telva_gdb::TimeBreakpoint},
        {"::v2::gdb::user_defined::time_breakpoints",             _jyx_telva_gdb::OtherBreakpoint},
        {"",                                                      _jyx_telva_gdb::OtherBreakpoint},
    };
    // clang-format on
    for (const auto& c : cases) {
        TclObject record;
        record.makeEmptyList();
        // Thirteen fillers occupy positions 0 to 12, which puts the specification appended next at
        // position 13, where it is read. Position 5 must hold the type.
        for (int i = 0; i < 13; ++i) record << (i == 5 ? "user defined" : "");
        // Splits into an empty field, "shown", the procedure and "data", so the procedure is the
        // third field. The row with an empty name gives "@shown@@data", where that field exists
        // but is empty.
        record << (std::string("@shown@") + c.procedure + "@data").c_str();
        EXPECT_EQ(GdbBreakpoint(record).getUserDefinedBreakpointType(), c.type) << c.procedure;
    }
    // A specification with fewer than three fields: no procedure.
    TclObject shortRecord("0 {} {} 0 {} {user defined} 1 0 {} 0 0 -1 0 @only");
    EXPECT_EQ(GdbBreakpoint(shortRecord).getUserDefinedBreakpointType(),
              _jyx_telva_gdb::OtherBreakpoint);
    // "@only" yields just an empty field and "only", so there is no third "@" for data to follow,
    // and the result is null rather than empty.
    EXPECT_TRUE(GdbBreakpoint(shortRecord).getUserDefinedBreakpointData().isNull());
}

}  // namespace
}  // namespace gdb_test
