// Lists: counting, reading, appending, inserting, replacing and deleting;
// TclList; the iterators; the stable sort; the hash containers, collectors
// and dynamically scoped variables over Tcl values.
#include <string>
#include <vector>

#include "support/TclTestSupport.h"
#include "tcl/TclList.h"
#include "utl/Collector.h"
#include "utl/Exception.h"
#include "utl/HashMap.h"
#include "utl/LocalVariable.h"

namespace tcl_test {
namespace {

using _jyx_telva_tcl::utl::_tclobj_foreach_struct;
using _jyx_telva_tcl::utl::LispSymbol;
using _jyx_telva_tcl::utl::sortTclObject;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclListHashMap;
using _jyx_telva_tcl::utl::TclListIterator;
using _jyx_telva_tcl::utl::TclListReverseIterator;
using _jyx_telva_tcl::utl::TclObjectHashMap;
using _jyx_telva_tcl::utl::TclOutIterator;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// Checks list operations on Tcl object handles by building a value from a literal, changing it
// through the handle, and comparing element texts, type names, object pointers or reference
// counts. Many tests turn on two properties: a text becomes a list when a list operation first
// parses it, and a change made through one handle must not show through another that shares the
// object. Table-driven tests build a new list for each row, so no row depends on an earlier one.
// The later tests place the same handles inside iterators, hash containers, collectors and scoped
// variables, where equality, hashing and release of the shared object matter.
class TclListTest : public TclTest {};

// The element texts of a list, for comparisons.
std::vector<std::string> elements(const TclObject& list) {
    // A value that does not parse as a list has an element count of 0, so it comes back as an
    // empty vector instead of failing. The strings are copies and stay valid when the list changes
    // later.
    std::vector<std::string> out;
    for (int i = 0; i < list.getElementCount(); ++i) out.push_back(text(list.getElement(i)));
    return out;
}
typedef std::vector<std::string> Texts;

TEST_F(TclListTest, CountingAndReading) {
    TclObject list("a {b c} d");
    EXPECT_EQ(list.getElementCount(), 3);
    EXPECT_EQ(text(list.getElement(1)), "b c");
    EXPECT_EQ(text(list.getElement(3)), "<null>");
    EXPECT_EQ(text(list.getElement(-1)), "<null>");
    // getElementFromEnd counts from 0 at the last element. With three elements, 2 reaches "a" and
    // 3 is one step before the front, which reads as null just like an index outside 0..2 in
    // getElement.
    EXPECT_EQ(text(list.getElementFromEnd(0)), "d");
    EXPECT_EQ(text(list.getElementFromEnd(2)), "a");
    EXPECT_EQ(text(list.getElementFromEnd(3)), "<null>");
    EXPECT_EQ(text(TclObject("").getElementFromEnd(0)), "<null>");
    EXPECT_EQ(TclObject().getElementCount(), 0);
    EXPECT_EQ(text(TclObject().getElement(0)), "<null>");

    // Not a well-formed list: no elements, Tcl's message in the result.
    TclObject broken("{a");
    EXPECT_EQ(broken.getElementCount(), 0);
    EXPECT_EQ(result(), "unmatched open brace in list");
    EXPECT_EQ(text(broken.getElement(0)), "<null>");

    // isList looks at the type only.
    TclObject fresh("x y");
    EXPECT_FALSE(fresh.isList());
    // Called for its side effect: counting has to parse the text, and that parse gives the object
    // its list type. Without this call isList would still answer false.
    fresh.getElementCount();
    EXPECT_TRUE(fresh.isList());
}

TEST_F(TclListTest, FindElementComparesTexts) {
    TclObject list("1 1.0 x 1.0");
    // "1.0" stands at 1 and 3, and the first match wins. It does not match element 0, although "1"
    // is the same number. The integer 1 in the next check is found at 0 because its text is "1".
    EXPECT_EQ(list.findElement(TclObject("1.0")), 1);
    EXPECT_EQ(list.findElement(TclObject(1)), 0);
    EXPECT_EQ(list.findElement(TclObject("y")), -1);
    EXPECT_EQ(list.findElement(TclObject()), -1);
    EXPECT_TRUE(list.hasElement(TclObject("x")));
    EXPECT_FALSE(TclObject().hasElement(TclObject("x")));
}

TEST_F(TclListTest, AppendingBuildsAList) {
    TclObject list;
    // The handle starts out null, so the first << also has to create the list. The LL suffix
    // selects the long long overload, whose element has the program's own wideInt type.
    list << "a" << 5LL;
    EXPECT_EQ(text(list), "a 5");
    EXPECT_EQ(typeName(list.getElement(1)), "wideInt");

    TclObject withEmpty;
    // Appending a null handle adds an empty element, so the count still grows by one. This differs
    // from replaceElement, where a null handle removes the element.
    withEmpty << TclObject();
    EXPECT_EQ(withEmpty.getElementCount(), 1);
    EXPECT_EQ(text(withEmpty), "{}");
    withEmpty.appendObj(nullptr);
    EXPECT_EQ(text(withEmpty), "{} {}");
}

TEST_F(TclListTest, AppendedElementsByNativeType) {
    struct Case {
        const char* what;
        std::function<void(TclObject&)> append;
        const char* text;
        const char* type;
    };
    // Unsigned values show why the element type matters. 4294967295u would read as -1 in 32 bits,
    // so << widens it and the element reads 4294967295. The largest unsigned long long does not
    // fit a signed 64-bit value and is stored as plain text, hence the empty type name.
    const Case cases[] = {
        {"bool", [](TclObject& l) { l << true; }, "1", "int"},
        {"char", [](TclObject& l) { l << 'q'; }, "q", ""},
        {"NUL char", [](TclObject& l) { l << '\0'; }, "", ""},
        {"int", [](TclObject& l) { l << -4; }, "-4", "int"},
        {"unsigned int: zero-extended wide", [](TclObject& l) { l << 4294967295u; }, "4294967295",
         "wideInt"},
        {"long", [](TclObject& l) { l << 7L; }, "7", "int"},
        {"unsigned long: wide", [](TclObject& l) { l << 8UL; }, "8", "wideInt"},
        {"long long", [](TclObject& l) { l << -9LL; }, "-9", "wideInt"},
        {"unsigned long long: text", [](TclObject& l) { l << 18446744073709551615ULL; },
         "18446744073709551615", ""},
        {"double", [](TclObject& l) { l << 0.5; }, "0.5", "double"},
        {"long double", [](TclObject& l) { l << 0.125L; }, "0.125", "ldouble"},
        {"text", [](TclObject& l) { l << "t u"; }, "t u", ""},
        {"null text", [](TclObject& l) { l << static_cast<const char*>(nullptr); }, "", ""},
        {"String", [](TclObject& l) { l << String("s"); }, "s", ""},
        {"null String", [](TclObject& l) { l << String(); }, "", ""},
        {"bytes", [](TclObject& l) { l << ByteBlock("ab", 2); }, "ab", "bytearray"},
        {"symbol", [](TclObject& l) { l << LispSymbol("k"); }, ":S k", ""},
        {"Tcl_Obj", [](TclObject& l) { l << Tcl_NewIntObj(3); }, "3", "int"},
    };
    for (const Case& c : cases) {
        // Starting from a plain one-word text makes each append convert the value to a list as
        // well as add to it. The appended element is then at index 1.
        TclObject list("first");
        c.append(list);
        // A fatal check, because the comparisons below mean nothing if the element at index 1 is
        // missing.
        ASSERT_EQ(list.getElementCount(), 2) << c.what;
        TclObject element = list.getElement(1);
        EXPECT_EQ(typeName(element), c.type) << c.what;
        EXPECT_EQ(text(element), c.text) << c.what;
    }
}

TEST_F(TclListTest, InsertedElementsByNativeType) {
    // insert differs from << for unsigned values: the same bits as Tcl ints.
    TclObject list("z");
    // Each insert goes to position 0, so the final list reads in reverse order of the calls, with
    // "z" pushed to the end. 4294967295u goes in first, lands at index 11 and reads as -1, unlike
    // the same value appended with <<.
    list.insert(0, 4294967295u).insert(0, 5UL).insert(0, 6LL).insert(0, 7ULL);
    list.insert(0, "t").insert(0, 'c').insert(0, false).insert(0, ByteBlock("b", 1));
    list.insert(0, TclObject()).insert(0, Tcl_NewStringObj("o", -1)).insert(0, -1L).insert(0, 2);
    EXPECT_EQ(elements(list),
              (Texts{"2", "-1", "o", "", "b", "0", "c", "t", "7", "6", "5", "-1", "z"}));
    EXPECT_EQ(typeName(list.getElement(9)), "wideInt");
    EXPECT_EQ(typeName(list.getElement(11)), "int");
}

TEST_F(TclListTest, InsertPositionsAreClamped) {
    TclObject list("a b");
    // 99 is past the end and acts as an append; -5 acts as the front. The list is then "start a b
    // end", so position 2 falls between "a" and "b".
    list.insert(99, "end");
    list.insert(-5, "start");
    list.insert(2, "middle");
    EXPECT_EQ(text(list), "start a middle b end");
    TclObject null;
    null.insert(3, "only");
    EXPECT_EQ(text(null), "only");
}

TEST_F(TclListTest, ChangesNeverReachAnotherHolder) {
    TclObject original("a b");
    // Parsing before the copy is made means both handles share an object that is already a list.
    // Otherwise the first append would have to convert the value, and the test would not cover
    // changing a shared list.
    original.getElementCount();  // a list already
    TclObject shared(original);
    shared << "c";
    shared.insert(0, "z");
    EXPECT_EQ(text(original), "a b");
    EXPECT_EQ(text(shared), "z a b c");

    TclObject other(original);
    // The first change leaves "q b", and deleting one element from index 1 then leaves "q". The
    // original has to survive both steps.
    other.replaceElement(0, TclObject("q"));
    other.deleteElements(1, 1);
    EXPECT_EQ(text(original), "a b");
    EXPECT_EQ(text(other), "q");
}

// An unshared list is changed in place: the handle keeps its object, which is
// what keeps building a list with << linear.
TEST_F(TclListTest, UnsharedListsChangeInPlace) {
    TclObject list;
    list << 1;
    // A borrowed pointer: taking a reference here would make the list shared, and the next append
    // would have to copy it, which is what the test rules out.
    Tcl_Obj* object = list.getTclObj();
    for (int i = 2; i <= 100; ++i) list << i;
    EXPECT_EQ(list.getTclObj(), object);
    EXPECT_EQ(object->refCount, 1);
    EXPECT_EQ(list.getElementCount(), 100);
}

TEST_F(TclListTest, AppendingAListToItselfAppendsACopy) {
    TclObject list("a b");
    // The appended element has to be the value as it was before the call. If the list stored its
    // own object as an element, it would contain itself.
    list << list;
    EXPECT_EQ(elements(list), (Texts{"a", "b", "a b"}));
    list.insert(0, list);
    EXPECT_EQ(list.getElementCount(), 4);
    EXPECT_EQ(text(list.getElement(0)), "a b {a b}");
    // Before this call the elements are "a b {a b}", "a", "b" and "a b". One element from index 0
    // is replaced by two taken from index 1 of the same list, so the source range must be read
    // before the target changes.
    list.replaceElements(0, 1, list, 1, 2);
    EXPECT_EQ(elements(list), (Texts{"a", "b", "a", "b", "a b"}));
}

TEST_F(TclListTest, ChangingAValueThatIsNoListWrapsIt) {
    TclObject value("{a");
    // The unmatched brace keeps the text from parsing as a list. The whole text becomes the first
    // element, so no content is lost, and "b" follows it.
    value << "b";
    EXPECT_EQ(value.getElementCount(), 2);
    EXPECT_EQ(text(value.getElement(0)), "{a");
    EXPECT_EQ(text(value.getElement(1)), "b");
}

TEST_F(TclListTest, ReplacingAndDeleting) {
    struct Case {
        const char* what;
        std::function<void(TclObject&)> change;
        Texts expected;
    };
    // Arguments are a start and a count, optionally followed by a source with its own start and
    // count. In the "replaceElements" row, a and b are removed and the source range 1,5 is cut to
    // the two elements that exist, y and z. A negative source range supplies nothing, so the
    // target range is just deleted, while a null source leaves the list as it was even though the
    // range covers all of it.
    const Case cases[] = {
        {"replace", [](TclObject& l) { l.replaceElement(1, TclObject("X")); }, {"a", "X", "c"}},
        {"replace with null deletes",
         [](TclObject& l) { l.replaceElement(1, TclObject()); },
         {"a", "c"}},
        {"negative index",
         [](TclObject& l) { l.replaceElement(-1, TclObject("X")); },
         {"a", "b", "c"}},
        {"delete none", [](TclObject& l) { l.deleteElements(1, 0); }, {"a", "b", "c"}},
        {"delete from negative", [](TclObject& l) { l.deleteElements(-1, 2); }, {"a", "b", "c"}},
        {"delete past the end", [](TclObject& l) { l.deleteElements(1, 10); }, {"a"}},
        {"replaceObjects clamps",
         [](TclObject& l) {
             // Newly created objects have a reference count of 0. The test takes no reference of
             // its own, so the list becomes their holder.
             Tcl_Obj* objs[] = {Tcl_NewStringObj("P", -1), Tcl_NewStringObj("Q", -1)};
             l.replaceObjects(-3, 99, 2, objs);
         },
         {"P", "Q"}},
        {"replaceObjects past the end appends",
         [](TclObject& l) {
             Tcl_Obj* objs[] = {Tcl_NewStringObj("P", -1)};
             l.replaceObjects(10, 1, 1, objs);
         },
         {"a", "b", "c", "P"}},
        {"replaceElements",
         [](TclObject& l) { l.replaceElements(0, 2, TclObject("x y z"), 1, 5); },
         {"y", "z", "c"}},
        {"replaceElements negative source range",
         [](TclObject& l) { l.replaceElements(2, 1, TclObject("x y"), -1, -1); },
         {"a", "b"}},
        {"replaceElements null source",
         [](TclObject& l) { l.replaceElements(0, 3, TclObject(), 0, 1); },
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        TclObject list("a b c");
        c.change(list);
        EXPECT_EQ(elements(list), c.expected) << c.what;
    }
    TclObject null;
    // With a count of 0 the array pointer may be null. The call still turns the null handle into
    // an empty list object.
    null.replaceObjects(0, 0, 0, nullptr);
    EXPECT_EQ(typeName(null), "list");
}

TEST_F(TclListTest, ReplaceElementsFromANonListThrowsTclsMessage) {
    TclObject list("a b");
    // The exception is thrown as a pointer, so the handler must name Exception*; a handler for a
    // reference would not match. If nothing is thrown, FAIL ends the test.
    try {
        list.replaceElements(0, 1, TclObject("{x"), 0, 1);
        FAIL() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "unmatched open brace in list\n");
    }
}

TEST_F(TclListTest, EmptyListsAndConversion) {
    TclObject value("x");
    value.makeEmptyList();
    EXPECT_EQ(typeName(value), "list");
    EXPECT_EQ(value.getElementCount(), 0);

    TclObject empty("");
    empty.convertToList();
    EXPECT_EQ(typeName(empty), "list");
    TclObject null;
    null.convertToList();
    EXPECT_EQ(typeName(null), "list");
    TclObject some("p q");
    // Comparing the pointer before and after shows that an unshared text is converted within its
    // own object and not replaced by a new one.
    Tcl_Obj* before = some.getTclObj();
    some.convertToList();
    EXPECT_EQ(some.getTclObj(), before);

    Tcl_Obj* fresh = TclObject::newListObj(0, nullptr);
    EXPECT_EQ(fresh->refCount, 0);
    EXPECT_STREQ(fresh->typePtr->name, "list");
    // The comma expression raises the count to 1 and passes the same pointer on, so the decrement
    // brings it back to 0 and frees the object.
    Tcl_DecrRefCount((Tcl_IncrRefCount(fresh), fresh));
}

TEST_F(TclListTest, TclListIsAlwaysAList) {
    struct Case {
        TclObject from;
        int count;
    };
    // A malformed text becomes an empty list here, whereas << on a plain handle keeps such a text
    // as the first element. The last row shows that a single integer counts as a list of one.
    const Case cases[] = {{TclObject("{a"), 0},
                          {TclObject(), 0},
                          {TclObject(""), 0},
                          {TclObject("a b"), 2},
                          {TclObject(TclObject(7)), 1}};
    for (const Case& c : cases) {
        TclList list(c.from);
        EXPECT_FALSE(list.isNull());
        EXPECT_EQ(typeName(list), "list") << text(c.from);
        EXPECT_EQ(list.getElementCount(), c.count) << text(c.from);
    }
    TclList list;
    EXPECT_EQ(typeName(list), "list");
    list = TclObject("{broken");
    EXPECT_EQ(text(list), "");
    TclList copy(list);
    EXPECT_EQ(typeName(copy), "list");
}

TEST_F(TclListTest, IteratorsReadTheirOwnCopy) {
    TclList list(TclObject("a b c"));
    std::vector<std::string> seen;
    for (TclListIterator<TclObject> it(list); !it.atEnd(); it.advance()) {
        seen.push_back(text(it.current));
        // Three passes append three elements, which gives the 6 checked below. The loop still ends
        // after "c" because the iterator walks the list as it was at construction.
        list << "more";  // unshares the handle, not the iterator's copy
    }
    EXPECT_EQ(seen, (Texts{"a", "b", "c"}));
    EXPECT_EQ(list.getElementCount(), 6);

    // The element type of the iterator decides how current is exposed. Here "{x y}" is itself read
    // as a list of two.
    TclListIterator<TclList> lists(TclList(TclObject("{x y} z")));
    EXPECT_EQ(lists.current.getElementCount(), 2);
    lists.advance();
    lists.advance();
    EXPECT_TRUE(lists.atEnd());
    EXPECT_EQ(typeName(lists.current), "list");  // past the end: an empty list

    seen.clear();
    for (TclListReverseIterator it(TclList(TclObject("a b c"))); !it.atEnd(); it.advance()) {
        seen.push_back(text(it.current));
    }
    EXPECT_EQ(seen, (Texts{"c", "b", "a"}));
    // Braces are needed: with parentheses this line would declare a function instead of an
    // iterator.
    TclListReverseIterator none{TclList()};
    EXPECT_TRUE(none.atEnd());
    EXPECT_EQ(typeName(none.current), "list");

    seen.clear();
    TCLOBJ_FOREACH(element, TclObject("1 {2 3} 4")) seen.push_back(text(element));
    EXPECT_EQ(seen, (Texts{"1", "2 3", "4"}));
    TCLOBJ_FOREACH(element, TclObject()) ADD_FAILURE() << "no element expected: " << text(element);
}

TEST_F(TclListTest, OutIteratorsBuildLists) {
    TclOutIterator<String> strings;
    // Collecting through the base reference checks that the calls reach the Tcl list builder,
    // which can itself be passed wherever a TclObject is expected.
    _jyx_telva_utl::OutIterator<String>& out = strings;
    out.collect(String("a"));
    out.collect(String("b c"));
    EXPECT_EQ(elements(strings), (Texts{"a", "b c"}));
    TclOutIterator<int> ints;
    ints.collect(1);
    ints.collect(2);
    EXPECT_EQ(text(ints), "1 2");
}

struct ByFirstCharacter {
    // Looks at the first character alone, so "b2" and "b1" compare as equal. Those ties are what
    // make the stability of the sort visible: b2 stays ahead of b1 because it came first in the
    // input.
    bool operator()(const TclObject& a, const TclObject& b) const {
        return a.getString()[0] < b.getString()[0];
    }
};

TEST_F(TclListTest, SortTclObjectIsStable) {
    TclObject sorted = sortTclObject<ByFirstCharacter>(TclObject("b2 a1 b1 a2 c a3"));
    EXPECT_EQ(elements(sorted), (Texts{"a1", "a2", "a3", "b2", "b1", "c"}));
    EXPECT_EQ(typeName(sortTclObject<ByFirstCharacter>(TclObject())), "list");
}

TEST_F(TclListTest, HashContainersKeyByText) {
    TclObjectHashMap<int> map;
    map[TclObject("01")] = 1;
    map[TclObject("1")] = 2;
    map[TclObject(1)] = 3;  // the same text as "1"
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map[TclObject("01")], 1);
    EXPECT_EQ(map[TclObject("1")], 3);
    // A null key hashes like an empty text, as the last check of this test shows, so the two keys
    // are kept apart by the equality comparison and not by the hash.
    map[TclObject()] = 4;
    map[TclObject("")] = 5;
    EXPECT_EQ(map.size(), 4u) << "null and empty are different keys";

    TclListHashMap<TclList> lists;
    lists[TclList(TclObject("a b"))] = TclList(TclObject("v"));
    EXPECT_EQ(lists.count(TclList(TclObject("a  b"))), 0u);  // different text
    EXPECT_EQ(text(lists[TclList(TclObject("a b"))]), "v");

    _jyx_telva_utl::HashSet<TclObject> set;
    set.insert(TclObject("x"));
    EXPECT_FALSE(set.insert(TclObject("x")).second);
    _jyx_telva_utl::HashSet<TclList> listSet;
    listSet.insert(TclList(TclObject("p q")));
    EXPECT_EQ(listSet.count(TclList(TclObject("p q"))), 1u);

    // The hash is the shared string hash of the text.
    EXPECT_EQ(_jyx_telva_utl::StandardHasher<TclObject>()(TclObject("abcdef")),
              _jyx_telva_utl::StringHasher::computeHashCode("abcdef"));
    EXPECT_EQ(_jyx_telva_utl::StandardHasher<TclObject>()(TclObject()),
              _jyx_telva_utl::StringHasher::computeHashCode(""));
}

// Subsystem 1's containers, collectors and scoped variables hold Tcl values
// by value: they share the Tcl object and release it.
TEST_F(TclListTest, CoreTemplatesHoldTclValues) {
    // The test's own reference keeps the object alive for the final count. From 1, the map entry
    // brings it to 2, the collected copy to 3 and the temporary binding to 4.
    Tcl_Obj* o = Tcl_NewStringObj("held", -1);
    Tcl_IncrRefCount(o);
    {
        _jyx_telva_utl::StringHashMap<TclObject> byName;
        byName[String("k")] = TclObject(o);
        EXPECT_EQ(o->refCount, 2);

        std::vector<TclObject> collected;
        _jyx_telva_utl::VectorCollector<const TclObject&, TclObject> collector(&collected);
        _jyx_telva_utl::Collector<const TclObject&>& c = collector;
        EXPECT_TRUE(c.collect(TclObject(o)));
        EXPECT_EQ(collected.size(), 1u);
        EXPECT_EQ(o->refCount, 3);

        // Being static, this variable outlives the enclosing block. The count can therefore return
        // to 1 only if the inner binding has really given up its share of the object.
        static _jyx_telva_utl::LocalVariable<TclObject> setting(TclObject("default"));
        {
            _jyx_telva_utl::Local<TclObject> bind(setting, TclObject(o));
            EXPECT_EQ(text(setting.get()), "held");
            EXPECT_EQ(o->refCount, 4);
        }
        EXPECT_EQ(text(setting.get()), "default");
        EXPECT_EQ(o->refCount, 3);

        _jyx_telva_utl::LocalVariable<TclList> lists;
        {
            _jyx_telva_utl::Local<TclList> bind(lists, TclList(TclObject("x y")));
            EXPECT_EQ(lists.get().getElementCount(), 2);
        }
        // No initial value was given, so once the binding ends the variable falls back to a
        // default TclList, which is an empty list and not a null handle.
        EXPECT_EQ(typeName(lists.get()), "list");
    }
    EXPECT_EQ(o->refCount, 1);
    Tcl_DecrRefCount(o);
}

}  // namespace
}  // namespace tcl_test
