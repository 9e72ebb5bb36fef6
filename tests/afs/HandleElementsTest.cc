// Elements and ranges of arrays and pointers: the stored range from the
// namespace's adviser, ranges set by text and by object, backward
// elements, elements by key and the bounded walks.
#include <gtest/gtest.h>

#include "afs/HandleDataFixture.h"

namespace afs_test {
namespace {

using Names = std::vector<std::string>;

class HandleElementsTest : public HandleDataTest {};

TEST_F(HandleElementsTest, StoredRangesFromTheAdviser) {
    struct Case {
        const char* type;
        const char* range;  // null: the adviser has none
        Names elements;
        int accessType;  // after the children are made; -1: unchanged
    };
    Names thousand;
    for (int i = 0; i <= 1024; ++i) thousand.push_back(std::to_string(i));
    const Case cases[] = {
        {"[0..9]i", nullptr, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, -1},
        {"[0..9]i", "all", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, -1},
        {"[0..9]i", "end-3", {"9", "8", "7"}, -1},
        {"[0..9]i", "2:4,8", {"2", "3", "4", "8"}, -1},
        {"[0..9]i", "8:20", {"8", "9"}, -1},
        {"[0..2]i", "end-5", {"2", "1", "0"}, -1},  // never below the first
        {"[0..1999]i", nullptr, thousand, -1},
        {"Pi", nullptr, {}, -1},
        {"Pi", "0:3", {"0", "1", "2", "3"}, 32},
        {"Pi", "end-3", {}, 32},  // a tail shows nothing of a pointer
    };
    for (const Case& c : cases) {
        std::string label = std::string(c.type) + " " + (c.range ? c.range : "(none)");
        ns->ranges.clear();
        ns->asked.clear();
        if (c.range != nullptr) ns->ranges["v"] = c.range;
        ConstObjRef<DataHandle> h = handle("field", "v", path(c.type));
        EXPECT_EQ(childNames(h), c.elements) << label;
        // Asked once, with the visible name and the type's name.
        childNames(h);
        ASSERT_EQ(ns->asked.size(), 1u) << label;
        EXPECT_EQ(ns->asked[0], "v|" + std::string(h->getTypeVisibleName().c_str())) << label;
        EXPECT_TRUE(h->isRangeComputed()) << label;
        bool kept = c.range != nullptr && std::string(c.range) != "all";
        EXPECT_EQ(h->getRange() != nullptr, kept) << label;
        EXPECT_EQ(ns->withRange.count(h) != 0, kept) << label;
        if (c.accessType >= 0) {
            EXPECT_EQ(h->getAccessType(), c.accessType) << label;
        }
    }
}

TEST_F(HandleElementsTest, WithoutContextNoRangeIsStoredAndALaterCallTriesAgain) {
    ConstObjRef<DataHandle> alone(new DataHandle(nullptr, "field", "v", path("[0..2]i")));
    alone->computeRange();
    EXPECT_FALSE(alone->isRangeComputed());
    EXPECT_EQ(childNames(alone), (Names{"0", "1", "2"}));
    EXPECT_EQ(alone->getScPathSeparator(), '.');
    EXPECT_FALSE(alone->isTraced());
    EXPECT_EQ(alone->getTypesData(), nullptr);
}

TEST_F(HandleElementsTest, RangesSetByText) {
    ConstObjRef<DataHandle> array = handle("field", "a", path("[0..9]i"));
    EXPECT_EQ(childNames(array).size(), 10u);
    struct Step {
        const char* text;
        bool changed;
        Names elements;
        bool registered;
    };
    const Step steps[] = {
        {"all", false, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, false},
        {"", false, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, false},
        {"2:4", true, {"2", "3", "4"}, true},
        {"2:4", false, {"2", "3", "4"}, true},
        {"3:5", true, {"3", "4", "5"}, true},
        {"", true, {"0"}, false},  // every element goes, element 0 comes
        {"end-2", true, {"9", "8"}, true},
        // "all" is a range that shows every element from the next list on;
        // the change itself removes the tail and makes element 0.
        {"all", true, {"0"}, true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(array->setRange(String(s.text)), s.changed) << s.text;
        EXPECT_EQ(childNames(array), s.elements) << s.text;
        EXPECT_EQ(ns->withRange.count(array) != 0, s.registered) << s.text;
    }
    EXPECT_EQ(array->getRangeString(), "all");
    EXPECT_FALSE(array->hasPartialRange());

    // Pointers: elements only with a range; the access type says how the
    // pointer shows.
    ConstObjRef<DataHandle> ints = handle("field", "p", path("Pi"));
    ConstObjRef<DataHandle> chars = handle("field", "s", path("Pc"));
    EXPECT_TRUE(ints->setRange(String("0:1")));
    EXPECT_EQ(childNames(ints), (Names{"0", "1"}));
    EXPECT_EQ(ints->getAccessType(), 32);
    EXPECT_TRUE(ints->setRange(String("")));
    EXPECT_EQ(childNames(ints), Names{});
    EXPECT_EQ(ints->getAccessType(), 19);
    EXPECT_TRUE(chars->setRange(String("0")));
    EXPECT_TRUE(chars->setRange(String()));
    EXPECT_EQ(chars->getAccessType(), 17);
    EXPECT_TRUE(ints->setRange(String("end-4")));
    EXPECT_EQ(childNames(ints), Names{});
}

TEST_F(HandleElementsTest, RangeChangesKeepTracedElements) {
    ConstObjRef<DataHandle> array = handle("field", "a", path("[0..9]i"));
    // A tail that shrinks: 'end-5' to 'end-2' removes 4, 3 and 2 places
    // before the end unless traced.
    ObjRef<systemc::RangeInfo> five(new systemc::RangeInfo(String("end-5")));
    array->setRange(five);
    EXPECT_EQ(childNames(array), (Names{"9", "8", "7", "6", "5"}));
    ns->traced.insert(array->getElementByIndex(6));
    ObjRef<systemc::RangeInfo> two(new systemc::RangeInfo(String("end-2")));
    array->setRange(two);
    EXPECT_EQ(childNames(array), (Names{"9", "8", "6"}));
    EXPECT_EQ(array->getRange(), two.operator->());
    EXPECT_EQ(array->getBackwardElementByIndex(1), array->getElementByIndex(8));
    EXPECT_EQ(array->getBackwardElementByIndex(10), nullptr);
    // From a tail to intervals: the tail's elements go (unless traced),
    // then the intervals' are made.
    ObjRef<systemc::RangeInfo> some(new systemc::RangeInfo(String("8:9,1")));
    array->setRange(some);
    EXPECT_EQ(childNames(array), (Names{"6", "1", "8", "9"}));
    // Intervals to intervals: those outside go unless traced.
    ObjRef<systemc::RangeInfo> other(new systemc::RangeInfo(String("9,2")));
    array->setRange(other);
    EXPECT_EQ(childNames(array), (Names{"6", "9", "2"}));
    // None: every untraced element goes, element 0 comes.
    array->setRange(static_cast<const systemc::RangeInfo*>(nullptr));
    EXPECT_EQ(childNames(array), (Names{"6", "0"}));
    EXPECT_EQ(ns->withRange.count(array), 0u);
    EXPECT_TRUE(array->getRangeString().isNull());
    ns->traced.clear();
}

TEST_F(HandleElementsTest, ElementsByKey) {
    ConstObjRef<DataHandle> array = handle("field", "a", path("[0..9]i"));
    struct Case {
        const char* key;
        long index;  // -1: none
    };
    const Case cases[] = {
        {"end-2", 7},   {"end", 9}, {"end-0", 9},        {"end-9", 0},
        {"end-10", -1}, {"3", 3},   {"0x4", 4},          {" 5", 5},
        {"x", -1},      {"", -1},   {"-2147483648", -1}, {"end-99999999999", -1},
        {"2.5", -1},
    };
    for (const Case& c : cases) {
        const systemc::Handle* h = array->getOrCreateIndex(String(c.key));
        if (c.index < 0) {
            EXPECT_EQ(h, nullptr) << c.key;
        } else {
            ASSERT_NE(h, nullptr) << c.key;
            EXPECT_EQ(dynamic_cast<const systemc::HandleWithIndex*>(h)->getElementIndex(),
                      static_cast<unsigned long>(c.index))
                << c.key;
        }
    }
    const struct {
        const char* text;
        unsigned long index;
    } backward[] = {{"end", 0},
                    {"end-12", 12},
                    {"end-abc", 0},
                    {"end- 7", 7},
                    {"end-+3", 3},
                    {"end-4294967295", 4294967295ul},
                    {"end-4294967296", 0},
                    {"end-3-4", 3}};
    for (const auto& c : backward)
        EXPECT_EQ(systemc::Handle::parseBackwardElementIndex(String(c.text)), c.index) << c.text;
    EXPECT_EQ(array->getOrCreateBackwardElement(String("end-1")), array->getElementByIndex(8));
    EXPECT_EQ(array->getOrCreateBackwardElement(String("end-4294967296")), nullptr);
    // A handle that is neither array nor pointer has no elements.
    ConstObjRef<DataHandle> scalar = handle("field", "i", path("i"));
    EXPECT_FALSE(scalar->canHaveRange());
    EXPECT_EQ(scalar->getOrCreateBackwardElementByIndex(0), nullptr);
    ConstObjRef<DataHandle> none = handle("field", "n");
    EXPECT_EQ(none->getOrCreateIndex(String("1")), nullptr);
    EXPECT_EQ(none->getOrCreateElementByIndex(1), nullptr);
}

TEST_F(HandleElementsTest, WalksToEndAreBounded) {
    // A pointer: '0:end' makes and collects 1024 elements and stops.
    ConstObjRef<DataHandle> p = handle("field", "p", path("Pi"));
    NameCollector got;
    EXPECT_TRUE(p->getOrCreateElementsInRange(String("0:end"), got));
    ASSERT_EQ(got.names.size(), 1024u);
    EXPECT_EQ(got.names.back(), "1023");
    EXPECT_EQ(p->getAccessType(), 32);
    // A handle whose elements cannot be made: the walk stops after 1024
    // indexes where nothing was made, having made nothing.
    ConstObjRef<DataHandle> barren = handle("field", "b", path("Pi"));
    const_cast<DataHandle*>(barren.operator->())->makesElements = false;
    NameCollector nothing;
    EXPECT_TRUE(barren->getOrCreateElementsInRange(String("0:end"), nothing));
    EXPECT_TRUE(nothing.names.empty());
    EXPECT_EQ(barren->elementAttempts, 1024);
    // Setting a range: without a last index the interval to "end" is its
    // first index alone; every index counts.
    barren->elementAttempts = 0;
    EXPECT_TRUE(barren->setRange(String("5:end,0:3")));
    EXPECT_EQ(barren->elementAttempts, 5);
    EXPECT_EQ(barren->getAccessType(), 32);
    // The stored range of a new list: 1024 indexes where nothing was made.
    ns->ranges["c"] = "0:end";
    ConstObjRef<DataHandle> stored = handle("field", "c", path("Pi"));
    const_cast<DataHandle*>(stored.operator->())->makesElements = false;
    EXPECT_EQ(childNames(stored), Names{});
    EXPECT_EQ(stored->elementAttempts, 1024);
    EXPECT_EQ(stored->getAccessType(), 19);
}

}  // namespace
}  // namespace afs_test
