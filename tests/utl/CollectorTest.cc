/*
 * Checks the objects that producers push values into, and the scope guards that undo a change or
 * delete an object. A producer goes on while collect returns true and stops at false. Filters and
 * converters wrap another collector and ask for more when they skip a value. The guards work in
 * their destructors, so the checks after an inner block see the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "utl/Collector.h"
#include "utl/HashMap.h"
#include "utl/Holder.h"
#include "utl/StringTestSupport.h"

namespace _jyx_telva_utl {
namespace {

// A producer: offers `values` in order, stops at the first false. Returns
// the number of values offered.
template <class T, class V>
unsigned produce(const std::vector<V>& values, Collector<T>& out) {
    unsigned offered = 0;
    for (const V& v : values) {
        // Counting before the call includes the value that is refused: 4, 5, 6 into a collector
        // that stops at once gives 1.
        ++offered;
        if (!out.collect(v)) break;
    }
    return offered;
}

// The virtual destructor makes the type polymorphic, which dynamic_cast needs to tell Library from
// Unit behind a Node pointer.
struct Node {
    virtual ~Node() {}
};
struct Library : Node {};
struct Unit : Node {};

// Counts live copies, like a design element pointer held by value.
struct Tracked {
    static int live;
    explicit Tracked(int id) : id(id) { ++live; }
    // Declaring this copy constructor suppresses the implicit move constructor, so vector growth
    // is counted too and each destructor call has a matching increment.
    Tracked(const Tracked& o) : id(o.id) { ++live; }
    ~Tracked() { --live; }
    int id;
};
int Tracked::live = 0;

TEST(Collector, HasElementsStopsAtTheFirstElement) {
    Collector<int>::HasElements some;
    EXPECT_EQ(1u, produce(std::vector<int>{4, 5, 6}, some));
    EXPECT_TRUE(some.found);

    Collector<int>::HasElements none;
    EXPECT_EQ(0u, produce(std::vector<int>{}, none));
    EXPECT_FALSE(none.found);
}

// Accepts even numbers; counts its checks.
struct EvenFilter : CollectorFilter<int> {
    using CollectorFilter<int>::CollectorFilter;
    bool check(int v) override {
        ++checks;
        return v % 2 == 0;
    }
    int checks = 0;
};

// Takes values until it has `limit` of them.
struct Limited : OutIterator<int> {
    explicit Limited(unsigned limit) : limit(limit) {}
    // The value that reaches the limit is still kept: with limit 2, the second call stores its
    // value and returns false. A limit of 0 would still take one.
    bool collect(int v) override {
        push(v);
        return got.size() < limit;
    }
    void push(int v) override { got.push_back(v); }
    unsigned limit;
    std::vector<int> got;
};

TEST(CollectorFilter, RejectedValuesLetTheProducerGoOn) {
    Limited target(2);
    EvenFilter filter(&target);
    // 1, 3 rejected (true), 2 passed, 4 passed and the target stops.
    EXPECT_EQ(5u, produce(std::vector<int>{1, 3, 2, 5, 4, 6, 8}, filter));
    EXPECT_EQ((std::vector<int>{2, 4}), target.got);
    EXPECT_EQ(5, filter.checks);
}

TEST(ConvertCollector, ForwardsOnlyValuesOfTheWantedClass) {
    Library lib1, lib2;
    Unit unit;
    std::vector<Library*> got;
    VectorCollector<Library*> target(&got);
    DynamicCastConvertCollector<Node*, Library*> convert(&target);
    // The null pointer and the Unit both fail the cast and are skipped without stopping the
    // producer, hence four offered and two kept.
    std::vector<Node*> nodes{&lib1, nullptr, &unit, &lib2};
    EXPECT_EQ(4u, produce(nodes, convert));
    EXPECT_EQ((std::vector<Library*>{&lib1, &lib2}), got);

    Collector<Library*>::HasElements stop;
    DynamicCastConvertCollector<Node*, Library*> stopping(&stop);
    EXPECT_EQ(2u, produce(std::vector<Node*>{&unit, &lib1, &lib2}, stopping));
}

TEST(OutIterator, ValuesWithCountsAreSharedAndReleased) {
    Tracked::live = 0;
    {
        std::vector<Tracked> got;
        VectorCollector<Tracked> collector(&got);
        // The temporaries in the list are gone by the end of this statement, so they are not among
        // the four counted below.
        std::vector<Tracked> values{Tracked(1), Tracked(2)};
        EXPECT_EQ(2u, produce(values, collector));
        EXPECT_EQ(4, Tracked::live);  // two in `values`, two collected
        EXPECT_EQ(2, got[1].id);
    }
    EXPECT_EQ(0, Tracked::live);

    String s("shared");
    {
        StringVector strings;
        strings.collect(s);
        strings.collect(s);
        EXPECT_EQ(3, countOf(s));
        ASSERT_EQ(2u, strings.size());
        EXPECT_EQ(s.c_str(), strings[0].c_str());
    }
    EXPECT_EQ(1, countOf(s));
}

TEST(SetCollector, InsertsEachTextOnce) {
    StringHashSet set;
    SetCollector<StringHashSet, String> collector(&set);
    // Two arrays with equal text at different addresses show that the set compares text.
    char a[] = "name";
    char b[] = "name";
    std::vector<String> values{String(a), String(b), String("other"), String()};
    EXPECT_EQ(4u, produce(values, collector));
    EXPECT_EQ(3u, set.size());
    EXPECT_EQ(1u, set.count(String("name")));
    EXPECT_EQ(1u, set.count(String()));
}

TEST(OneValueCollector, KeepsTheLastValue) {
    OneValueCollector<long double> last;
    EXPECT_EQ(0.0L, last.value);
    EXPECT_EQ(3u, produce(std::vector<long double>{1.5L, 2.5L, 3.25L}, last));
    EXPECT_EQ(3.25L, last.value);
}

// Reference types pass straight through.
struct ReferenceCollector : ConstCollector<const String&> {
    bool collect(const String& s) const override {
        seen = s.c_str();
        return true;
    }
    mutable const char* seen = nullptr;
};

TEST(ConstCollector, ReferencesPassThrough) {
    String s("file");
    ReferenceCollector c;
    EXPECT_TRUE(c.collect(s));
    EXPECT_EQ(s.c_str(), c.seen);
    // Still one owner: the text went through by reference with no String copied.
    EXPECT_EQ(1, countOf(s));
}

TEST(FlagHolder, RestoresTheVariableOnEveryExit) {
    String setting("original");
    try {
        FlagHolder<String> hold(&setting, String("temporary"));
        EXPECT_STREQ("temporary", setting.c_str());
        // Leaving by exception runs the guard's destructor during unwinding, before the handler
        // checks the text.
        throw 1;
    } catch (int) {
        EXPECT_STREQ("original", setting.c_str());
    }
    EXPECT_EQ(1, countOf(setting));

    int level = 3;
    {
        // No temporary value is given here; the guard saves 3 and puts it back over the 9.
        FlagHolder<int> hold(&level);
        level = 9;
    }
    EXPECT_EQ(3, level);
}

struct Counted {
    static int destroyed;
    virtual ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;
struct DerivedCounted : Counted {
    ~DerivedCounted() override { ++destroyed; }
};

TEST(PointerHolder, DeletesThroughTheVirtualDestructor) {
    Counted::destroyed = 0;
    { PointerHolder<Counted> hold(new DerivedCounted); }
    // Two counts: the derived destructor runs first, then the base one.
    EXPECT_EQ(2, Counted::destroyed);
    { PointerHolder<Counted> empty(nullptr); }
    EXPECT_EQ(2, Counted::destroyed);
}

}  // namespace
}  // namespace _jyx_telva_utl
