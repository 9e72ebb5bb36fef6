// Sorting, uniqueness, searching, ranges, removal, prefixes and matching.
#include <functional>
#include <string>

#include "support/TclTestSupport.h"
#include "tcl/TclList.h"

namespace tcl_test {
namespace {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_utl::String;

// Checks the list operations of TclObject and TclList: ordering, removing duplicates, searching,
// slicing, prefixes and glob matching. Tables of cases go through runListCases, which builds a
// fresh object from each text, compares the result's text and confirms that the input still reads
// the same. Null input, in-place changes and Boolean answers do not fit that table and are checked
// on their own.
class ListAlgorithmsTest : public TclTest {};

TclObject Obj(const char* s) { return TclObject(s); }

struct ListCase {
    const char* what;
    // Plain text, so a null input cannot be written here; such checks stand outside the table.
    const char* value;
    std::function<TclObject(const TclObject&)> operation;
    const char* expected;  // "<null>" for the null value
};

void runListCases(const std::vector<ListCase>& cases) {
    for (const ListCase& c : cases) {
        TclObject value(c.value);
        EXPECT_EQ(text(c.operation(value)), c.expected) << c.what;
        // The object was built from this very text, so any reordering or removal done in place
        // would show up here.
        EXPECT_EQ(text(value), c.value) << c.what << ": the value must not change";
    }
}

// Elements are compared as text, so 10 sorts before 9. When duplicates are removed by field or by
// key, the last one wins: "{a 1} {b 2} {a 3}" keeps {a 3}. Sorting a keyed list moves whole pairs
// and keeps equal keys in their old order. If an element lacks the sort field, or the text is not
// a list, the result is null.
TEST_F(ListAlgorithmsTest, Sorting) {
    runListCases({
        {"sort", "b a c", [](const TclObject& v) { return v.sort(); }, "a b c"},
        {"sort is by text", "10 9 1", [](const TclObject& v) { return v.sort(); }, "1 10 9"},
        {"unique", "b a b", [](const TclObject& v) { return v.sort_unique(); }, "a b"},
        {"by field", "{x 2} {y 1}", [](const TclObject& v) { return v.sort_by_field(1); },
         "{y 1} {x 2}"},
        {"unique by field keeps the last", "{a 1} {b 2} {a 3}",
         [](const TclObject& v) { return v.sort_unique_by_field(0); }, "{a 3} {b 2}"},
        {"field beyond an element", "{x} {y 1}",
         [](const TclObject& v) { return v.sort_by_field(1); }, "<null>"},
        {"not a list", "{x", [](const TclObject& v) { return v.sort(); }, "<null>"},
        {"keyed", "b 1 a 2", [](const TclObject& v) { return v.sortKeyedList(); }, "a 2 b 1"},
        {"keyed is stable", "b 1 a 2 b 0", [](const TclObject& v) { return v.sortKeyedList(); },
         "a 2 b 1 b 0"},
        {"keyed unique keeps the last pair", "a 1 b 2 a 3",
         [](const TclObject& v) { return v.sortKeyedListUnique(); }, "a 3 b 2"},
    });
}

// Keeping left retains the first of equal elements and keeping right the last, without sorting: "a
// b a c b" gives "a b c" or "a c b". With a field, {a} and {c} both lack field 1 and count as
// equal, so {c} goes, while {d {}} has an empty field and stays. Unlike sort, malformed text is
// returned as it was.
TEST_F(ListAlgorithmsTest, Uniqueness) {
    runListCases({
        {"left", "a b a c b", [](const TclObject& v) { return v.unique_keep_left(); }, "a b c"},
        {"right", "a b a c b", [](const TclObject& v) { return v.unique_keep_right(); }, "a c b"},
        {"left by field", "{x 1} {y 2} {x 3}",
         [](const TclObject& v) { return v.unique_keep_left(0); }, "{x 1} {y 2}"},
        {"right by field", "{x 1} {y 2} {x 3}",
         [](const TclObject& v) { return v.unique_keep_right(0); }, "{y 2} {x 3}"},
        {"elements without the field are equal to one another", "{a} {b 1} {c} {d {}}",
         [](const TclObject& v) { return v.unique_keep_left(1); }, "a {b 1} {d {}}"},
        {"one element", "{a b}", [](const TclObject& v) { return v.unique_keep_left(); }, "{a b}"},
        {"one element right", "{a b}", [](const TclObject& v) { return v.unique_keep_right(); },
         "{a b}"},
        {"text equality", "1 1.0 01 1", [](const TclObject& v) { return v.unique_keep_left(); },
         "1 1.0 01"},
        {"not a list", "{x", [](const TclObject& v) { return v.unique_keep_left(); }, "{x"},
    });
    EXPECT_TRUE(TclObject().unique_keep_right().isNull());
    TclList list(Obj("a b a"));
    TclList right = list.unique_keep_right();
    EXPECT_EQ(text(right), "b a");
}

// The first argument of lsearch holds its switches as a list, so "-all -exact" acts as two words;
// null leaves Tcl's default glob matching. No match gives -1, but a bad switch gives null. lrange
// cuts an end that is too large back to the last element, and gives null, not an empty list, when
// nothing is selected.
TEST_F(ListAlgorithmsTest, SearchingAndRanges) {
    runListCases({
        {"glob search", "abc bcd",
         [](const TclObject& v) { return v.lsearch(TclObject(), Obj("b*")); }, "1"},
        {"exact search", "a* abc a*",
         [](const TclObject& v) { return v.lsearch(Obj("-exact"), Obj("a*")); }, "0"},
        {"all", "a b a", [](const TclObject& v) { return v.lsearch(Obj("-all -exact"), Obj("a")); },
         "0 2"},
        {"none", "a b", [](const TclObject& v) { return v.lsearch(Obj("-exact"), Obj("z")); },
         "-1"},
        {"bad switch", "a b", [](const TclObject& v) { return v.lsearch(Obj("-bogus"), Obj("a")); },
         "<null>"},
        {"range clamped", "a b c", [](const TclObject& v) { return v.lrange(1, 9); }, "b c"},
        {"range past the end", "a b c", [](const TclObject& v) { return v.lrange(3, 4); },
         "<null>"},
        {"reversed range", "a b c", [](const TclObject& v) { return v.lrange(2, 1); }, "<null>"},
        {"one element", "a b c", [](const TclObject& v) { return v.lrange(1, 1); }, "b"},
        {"to the end", "a b c", [](const TclObject& v) { return v.lrange(1, TclObject::END); },
         "b c"},
        {"empty", "", [](const TclObject& v) { return v.lrange(0, 0); }, "<null>"},
    });
}

TEST_F(ListAlgorithmsTest, DeleteElementRemovesEveryOccurrence) {
    TclObject list("a b a");
    // deleteElement changes its own object, so this copy, made beforehand, checks that the change
    // does not reach other holders of the value.
    TclObject other(list);
    list.deleteElement(Obj("a"));
    EXPECT_EQ(text(list), "b");
    EXPECT_EQ(text(other), "a b a");
    TclObject null;
    null.deleteElement(Obj("a"));
    EXPECT_TRUE(null.isNull());
    TclObject all("x x");
    all.deleteElement(Obj("x"));
    // Removing the last element leaves an empty list, not null, which text would show as "<null>".
    EXPECT_EQ(text(all), "");
}

// The comparison is by whole elements and by text. A prefix that is empty, null or malformed has
// no elements to compare and so matches, whereas a malformed or null list does not start with "a".
TEST_F(ListAlgorithmsTest, StartsWith) {
    struct Prefix {
        const char* list;
        TclObject prefix;
        bool expected;
    };
    const Prefix cases[] = {
        {"a b c", Obj("a b"), true}, {"a b c", Obj(""), true},     {"a b c", Obj("a b c d"), false},
        {"a b c", Obj("b"), false},  {"a b c", TclObject(), true}, {"a b c", Obj("{x"), true},
        {"{x", Obj("a"), false},     {"1 2", TclObject(1), true},
    };
    for (const Prefix& c : cases) {
        EXPECT_EQ(Obj(c.list).startsWith(c.prefix), c.expected)
            << c.list << " / " << text(c.prefix);
    }
    EXPECT_FALSE(TclObject().startsWith(Obj("a")));
}

// The pattern must cover the whole value, so "b*" does not match abc, and case counts. In the
// source "\\*" is a backslash and a star, which matches only a literal star.
TEST_F(ListAlgorithmsTest, MatchWithWildcards) {
    struct Match {
        const char* value;
        const char* pattern;
        bool expected;
    };
    const Match cases[] = {
        {"abc", "a*", true},    {"abc", "A*", false},    {"abc", "b*", false}, {"abc", "a?c", true},
        {"a*c", "a\\*c", true}, {"abc", "a\\*c", false}, {"b", "[a-c]", true}, {"", "", true},
    };
    for (const Match& c : cases) {
        EXPECT_EQ(Obj(c.value).matchWithWildcards(String(c.pattern)), c.expected)
            << c.value << " " << c.pattern;
    }
    EXPECT_TRUE(Obj("").matchWithWildcards(String()));
}

}  // namespace
}  // namespace tcl_test
