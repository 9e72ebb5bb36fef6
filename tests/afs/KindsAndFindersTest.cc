// Handle kinds and keys, the kind and name filters, the concrete and
// wildcard child finders, index ranges, the special type tables and the
// handle visitor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "afs/AFSSession.h"
#include "afs/AfsTestFixture.h"
#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "afs/HandleVisitor.h"
#include "afs/RangeInfo.h"
#include "afs/SpecialTypes.h"
#include "afs/TestTree.h"

namespace afs_test {
namespace {

using systemc::ChildFinder;
using systemc::HandleAFSKinds;

// Most tests run a table of inputs against expected results and compare 64-bit kind masks, paths
// or node pointers. The finder and index fixtures describe a small tree with NodeShape values,
// hand it to a TestNamespace and look children up through a session, a filter or the root handle.
// Paths come back through pathOf, which gives the empty text for a null node, so an empty expected
// path means that nothing was found. The index tests change one children list step by step and
// compare each lookup with a plain walk of that list, so their steps depend on the order they run
// in.
const uint64_t kAll = ~uint64_t(0);
// The one is widened to 64 bits before the shift because the table reaches bit 39, which a 32-bit
// int could not hold. The argument must stay in 0 to 63.
uint64_t bit(int n) { return uint64_t(1) << n; }

// ---- Kinds ---------------------------------------------------------------------

struct KindCase {
    // The table keeps the address of the constant and the test reads its text only when it runs,
    // so the table does not depend on which source file's static objects are built first.
    const String* member;
    const char* name;
    // Null for a kind that has no short code; the test then checks only the long name. Codes are
    // case-sensitive: "a" stands for bit 15 and "A" for bit 39.
    const char* code;
    // The position in the mask, which is independent of the row: bit 28 follows bit 7 in the
    // table.
    int bit;
};

// clang-format off
const KindCase kKinds[] = {
    {&HandleAFSKinds::STAND_ALONE_AFS_KIND, "standalone", "o", 0},
    {&HandleAFSKinds::GLOBAL_VARIABLE_AFS_KIND, "global_variable", "p", 1},
    {&HandleAFSKinds::FIELD_AFS_KIND, "field", "c", 2},
    {&HandleAFSKinds::BASE_CLASS_AFS_KIND, "base", "b", 3},
    {&HandleAFSKinds::BINDING_AFS_KIND, "binding", "f", 4},
    {&HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND, "tlm_socket_binding", "v", 5},
    {&HandleAFSKinds::DEREF_AFS_KIND, "deref", "d", 6},
    {&HandleAFSKinds::INDEX_AFS_KIND, "index", "e", 7},
    {&HandleAFSKinds::STL_VECTOR_STAND_ALONE_AFS_KIND, "stl_vector_standalone", "r", 28},
    {&HandleAFSKinds::STL_BIT_VECTOR_STAND_ALONE_AFS_KIND, "stl_bitvector_standalone", "z", 37},
    {&HandleAFSKinds::STL_DEQUE_STAND_ALONE_AFS_KIND, "stl_deque_standalone", "s", 29},
    {&HandleAFSKinds::STL_LIST_STAND_ALONE_AFS_KIND, "stl_list_standalone", "t", 30},
    {&HandleAFSKinds::STL_DEQUE_ADAPTOR_STAND_ALONE_AFS_KIND, "stl_stack_queue_standalone", "u", 31},
    {&HandleAFSKinds::METHOD_AFS_KIND, "method", "h", 8},
    {&HandleAFSKinds::METHOD_CALL_AFS_KIND, "method_call", "k", 9},
    {&HandleAFSKinds::METHOD_START_TIME_AFS_KIND, "method_start_time", "w", 10},
    {&HandleAFSKinds::PARAMETER_AFS_KIND, "parameter", "i", 11},
    {&HandleAFSKinds::RETURN_AFS_KIND, "return", "j", 12},
    {&HandleAFSKinds::VARIABLE_AFS_KIND, "variable", "m", 13},
    {&HandleAFSKinds::ATTRIBUTE_AFS_KIND, "attribute", "g", 14},
    {&HandleAFSKinds::DESIGN_NODE_AFS_KIND, "design_node", "a", 15},
    {&HandleAFSKinds::FUNCTION_CALL_AFS_KIND, "funcall", "n", 27},
    {&HandleAFSKinds::SC_INTERFACE_AFS_KIND, "interface", nullptr, 16},
    {&HandleAFSKinds::FIFO_AFS_KIND, "fifo", nullptr, 17},
    {&HandleAFSKinds::EXPORT_AFS_KIND, "export", nullptr, 18},
    {&HandleAFSKinds::PORT_AFS_KIND, "port", nullptr, 19},
    {&HandleAFSKinds::TLM_INITIATOR_SOCKET_AFS_KIND, "initiator_socket", nullptr, 20},
    {&HandleAFSKinds::TLM_TARGET_SOCKET_AFS_KIND, "target_socket", nullptr, 21},
    {&HandleAFSKinds::CHANNEL_AFS_KIND, "channel", nullptr, 22},
    {&HandleAFSKinds::PRIMARY_CHANNEL_AFS_KIND, "primchannel", nullptr, 23},
    {&HandleAFSKinds::HIERARCHICAL_CHANNEL_AFS_KIND, "hierchannel", nullptr, 24},
    {&HandleAFSKinds::MODULE_AFS_KIND, "module", nullptr, 25},
    {&HandleAFSKinds::PROCESS_AFS_KIND, "process", nullptr, 26},
    {&HandleAFSKinds::DESIGN_ROOT_AFS_KIND, "root", nullptr, 34},
    {&HandleAFSKinds::SC_EVENT_AFS_KIND, "event", nullptr, 32},
    {&HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND, "sc_object_attribute", nullptr, 33},
    {&HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND, "socket_pair", "x", 35},
    {&HandleAFSKinds::MB_PROCESS_AFS_KIND, "mb_process", "y", 36},
    {&HandleAFSKinds::MB_REGISTER_STAND_ALONE_AFS_KIND, "mb_register_standalone", "l", 38},
    {&HandleAFSKinds::MB_REGISTER_AFS_KIND, "mb_register", "A", 39},
};
// clang-format on

TEST(HandleAFSKindsTest, TheKindTable) {
    // Gathers the bits met so far. The check inside the loop catches a bit used by two rows, and
    // the final comparison catches a gap: bit(40) - 1 has ones on exactly bits 0 to 39, so leaving
    // out one row would make it fail.
    uint64_t seen = 0;
    for (const KindCase& k : kKinds) {
        EXPECT_EQ(std::string(k.member->c_str()), k.name);
        EXPECT_EQ(HandleAFSKinds::getAFSKindKey(String(k.name)), bit(k.bit)) << k.name;
        if (k.code != nullptr) {
            EXPECT_EQ(HandleAFSKinds::getAFSKindKey(String(k.code)), bit(k.bit)) << k.code;
        }
        EXPECT_EQ(seen & bit(k.bit), 0u) << "bit " << k.bit << " taken twice";
        seen |= bit(k.bit);
    }
    EXPECT_EQ(seen, bit(40) - 1) << "40 kinds on bits 0 to 39";
    EXPECT_EQ(std::string(HandleAFSKinds::ANY_AFS_KIND.c_str()), "any");
    // No kind given means every kind, whereas an unknown kind gives the empty mask 0. Mixing the
    // two up would turn a misspelt filter into one that accepts everything.
    for (const char* all : {"any", ""}) EXPECT_EQ(HandleAFSKinds::getAFSKindKey(String(all)), kAll);
    EXPECT_EQ(HandleAFSKinds::getAFSKindKey(String()), kAll);
    // Names are compared exactly: another case, a leading blank or a letter that is no code in the
    // table all give 0.
    for (const char* none : {"Port", "PORT", "q", "B", "ANY", " port", "nonsense"})
        EXPECT_EQ(HandleAFSKinds::getAFSKindKey(String(none)), 0u) << none;
}

class KindKeyTest : public AfsTest {};

TEST_F(KindKeyTest, ComputeKey) {
    const uint64_t portOrExport = bit(19) | bit(18);
    // Only the first element of the list counts, so the "x" is ignored. Within that element bars,
    // commas and white space separate kind names, and an unknown name adds no bit: "{port
    // nonsense}" is just bit 19. An empty element selects every kind, but one made of separators
    // alone, as in "{|,} x", selects none.
    const std::pair<const char*, uint64_t> cases[] = {
        {"{port|export} x", portOrExport},
        {"{port,export} x", portOrExport},
        {"{port export} x", portOrExport},
        {"{|port||export|} x", portOrExport},
        {"{\tport ,| export} x", portOrExport},
        {"e", bit(7)},
        {"index", bit(7)},
        {"w", bit(10)},
        {"method_start_time", bit(10)},
        {"{} x", kAll},
        {"", kAll},
        {"any", kAll},
        {"{|,} x", 0},
        {"nonsense", 0},
        {"{port nonsense}", bit(19)},
        {"{port", 0},  // not a list: names no kind
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChildFinder::computeKey(TclObject(c.first)), c.second) << "'" << c.first << "'";
    EXPECT_EQ(ChildFinder::computeKey(TclObject()), kAll);
}

TEST_F(KindKeyTest, ComputeORKey) {
    // Here each list element is a value of its own and the masks are joined with or, so "port
    // export" gives bits 19 and 18 where computeKey would stop after port. For "e module" the
    // result is bit 7 (code e) with bit 25.
    const std::pair<const char*, uint64_t> cases[] = {
        {"", kAll},
        {"port|export", bit(19) | bit(18)},
        {"port export", bit(19) | bit(18)},
        {"{port export}", bit(19)},  // one value: only its first word counts
        {"e module", bit(7) | bit(25)},
        {"nonsense", 0},
        {"{}", kAll},
        {"any", kAll},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChildFinder::computeORKey(TclObject(c.first)), c.second) << "'" << c.first << "'";
}

// ---- Finders -------------------------------------------------------------------

class FinderTest : public AfsTest {
  protected:
    // top: clk (field), clk2 (port), p1 (port), px (module), q (port),
    // d1 and d2 (design-node candidates "dup"), m1 (method candidate "meth"),
    // m2 (method candidate "dup"), d3 (design-node candidate "only"),
    // m3 (method candidate "only"), plain (no handle)
    void SetUp() override {
        AfsTest::SetUp();
        NodeShape top{"root", "top", {}};
        // An empty secondary name means the node never reports a candidate. The sort letter picks
        // the call matchHandle makes: 'm' reports a method candidate, anything else a design-node
        // candidate, whatever the node's kind is.
        auto add = [&](const char* kind, const char* name, const char* secondary = "",
                       char sort = 'd') {
            NodeShape s{kind, name, {}};
            s.secondary = secondary;
            s.secondarySort = sort;
            top.children.push_back(s);
        };
        add("field", "clk");
        add("port", "clk2");
        add("port", "p1");
        add("module", "px");
        add("port", "q");
        add("module", "d1", "dup");
        add("module", "d2", "dup");
        add("method", "m1", "meth", 'm');
        add("method", "m2", "dup", 'm');
        add("module", "d3", "only");
        add("method", "m3", "only", 'm');
        // Added last on purpose: KindAndNameFilters reaches this node as children.back(). It
        // becomes a PlainNode, which appears in the children list but is not a handle.
        NodeShape plain{"", "plain", {}};
        plain.plain = true;
        top.children.push_back(plain);
        // The namespace takes the shape by value and moves it into shared storage that the nodes
        // point into, so the local tree may go out of scope here.
        ns = new TestNamespace(top);
        parser = afs::getDefaultAFSSession(ns);
    }
    void TearDown() override {
        // The session goes before the namespace it was made for, and both go before the base
        // fixture tears down: the reverse of the order in SetUp.
        parser = nullptr;
        ns = nullptr;
        AfsTest::TearDown();
    }
    std::string concrete(const char* path) { return pathOf(parser->getAFSNode(String(path))); }
    std::vector<std::string> wildcards(const char* path) {
        PathCollector collector;
        // The collector is made with no stopping point and answers true for each node, so the
        // search runs to its end and the paths arrive in the order of the children list.
        ns->getAFSNodesWithWildcards(parser->parseAFSPath(String(path)), collector);
        return collector.paths;
    }

    ObjRef<TestNamespace> ns;
    ConstObjRef<afs::AFSSession> parser;
};

TEST_F(FinderTest, ConcreteLookups) {
    // A node's own name settles a lookup, while secondary names only report candidates that are
    // weighed afterwards. For "only" the candidates are d3 and m3, and the design node is
    // preferred; with "(method)only" the kind rules out d3, which leaves m3.
    const std::pair<const char*, const char*> cases[] = {
        {"clk", "clk"},
        {"(port)clk", ""},  // a field named clk is no port
        {"(field|port)clk", "clk"},
        {"(port)clk2", "clk2"},
        {"p*", ""},      // no wildcards
        {"dup", ""},     // two design-node candidates: ambiguous, the method does not count
        {"meth", "m1"},  // a unique method candidate
        {"only", "d3"},  // design nodes before methods
        {"(method)only", "m3"},
        {"d1", "d1"},
        {"plain", ""},
        {"CLK", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(concrete(c.first), c.second) << c.first;
}

TEST_F(FinderTest, APrimaryNameWinsOverEarlierCandidates) {
    NodeShape top{"root", "top", {}};
    for (const char* name : {"a", "b", "c"}) {
        NodeShape s{"module", name, {}};
        // All three children share this secondary name, so a walk has already met the two
        // candidates a and b, which would be ambiguous, when it reaches c. matchHandle tries the
        // own name first, so c counts as an exact match and not as a third candidate.
        s.secondary = "c";
        top.children.push_back(s);
    }
    ObjRef<TestNamespace> other(new TestNamespace(top));
    EXPECT_EQ(pathOf(afs::getDefaultAFSSession(other)->getAFSNode(String("c"))), "c")
        << "the base name of the third child is an exact match";
}

TEST_F(FinderTest, WildcardLookups) {
    // Unlike a concrete lookup, this one reports each match, so "dup" gives three nodes where the
    // concrete lookup gives none. The C++ text "\\p1" is the pattern \p1, in which the backslash
    // makes the next character literal.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"p*", {"p1", "px"}},
        {"P*", {}},
        {"(port)p*", {"p1"}},
        {"clk?", {"clk2"}},
        {"[cq]*", {"clk", "clk2", "q"}},
        {"\\p1", {"p1"}},
        {"dup", {"d1", "d2", "m2"}},  // every secondary name counts
        {"(module)dup", {"d1", "d2"}},
        {"(nonsense)*", {}},
        {"plain", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(wildcards(c.first), c.second) << c.first;
}

TEST_F(FinderTest, FinderNames) {
    struct Probe : systemc::ConcreteChildFinder {
        using ConcreteChildFinder::ConcreteChildFinder;
    };
    Probe index3(String("index3"));
    // Taking the prefix "index" off "index3" leaves the number 3. Without a prefix the whole name
    // would have to be a number, so the plain match below fails.
    EXPECT_TRUE(index3.matchNameAsULongWithPrefix(3, String("index")));
    EXPECT_TRUE(index3.matchNameAsIntegerWithPrefix(3, String("index")));
    EXPECT_FALSE(index3.matchNameAsULong(3));
    EXPECT_FALSE(index3.noname());
    Probe minus(String("-7"));
    EXPECT_TRUE(minus.matchNameAsLong(-7));
    EXPECT_TRUE(minus.matchNameAsInteger(-7));
    // This is 2 to the power 64 minus 1, the largest unsigned 64-bit value, and it equals ~0ul
    // only where unsigned long has 64 bits.
    Probe big(String("18446744073709551615"));
    EXPECT_TRUE(big.matchNameAsULong(~0ul));
    // The braces matter: with round brackets C++ would read this line as the declaration of a
    // function named nameless.
    Probe nameless{String()};
    EXPECT_EQ(std::string(nameless.getName().c_str()), "");
    EXPECT_TRUE(nameless.noname());
    // The collector can be null because only the name tests are called and no node is ever passed
    // on. The pattern "*" puts no limit on the name, so it counts as having no name.
    systemc::ChildrenFinderWithWildcards star(kAll, String("*"), nullptr);
    EXPECT_TRUE(star.noname());
    EXPECT_TRUE(star.matchStrings(String(), String("")));
    // The pattern comes first and the text second. The pattern is a[bc]\*: "c" is taken by the
    // set, and the escaped star matches only a real star.
    EXPECT_TRUE(star.matchStrings(String("a[bc]\\*"), String("ac*")));
}

TEST_F(FinderTest, KindAndNameFilters) {
    PathCollector out;
    std::vector<const afs::AFSNode*> children;
    // Collects the children unfiltered, the plain node included, so that the same list can be fed
    // to each filter below.
    _jyx_telva_utl::VectorCollector<const afs::AFSNode*> all(&children);
    ns->getRoot()->getAFSChildren(all);

    systemc::AFSKindFilter ports(&out, ChildFinder::computeORKey(TclObject("port")));
    // A filter answers true even for a node it drops, because false tells the caller to stop.
    // Answering false for clk, the first child, would end a search before it got to the ports.
    for (const afs::AFSNode* child : children) EXPECT_TRUE(ports.collect(child));
    EXPECT_EQ(out.paths, (std::vector<std::string>{"clk2", "p1", "q"}));

    out.paths.clear();
    // A list of two patterns, of which one match is enough. Nothing begins with "a", while "[dq]*"
    // takes q, d1, d2 and d3 by their own names and m2 through its secondary name "dup".
    systemc::AFSNameFilter names(&out, TclObject("a* {[dq]*}"));
    for (const afs::AFSNode* child : children) names.collect(child);
    EXPECT_EQ(out.paths, (std::vector<std::string>{"q", "d1", "d2", "m2", "d3"}))
        << "the second pattern matches, and secondary names count";

    out.paths.clear();
    systemc::AFSNameFilter everything(&out, TclObject(""));
    for (const afs::AFSNode* child : children) everything.collect(child);
    EXPECT_EQ(out.paths.size(), children.size()) << "no patterns: every node, handle or not";

    // Even the mask of every kind keeps the plain node out, and so does the pattern "*" below.
    // Only the empty pattern list above lets it through.
    systemc::AFSKindFilter any(&out, kAll);
    EXPECT_FALSE(any.check(children.back())) << "a node that is no handle never passes";
    systemc::AFSNameFilter star(&out, TclObject("*"));
    EXPECT_FALSE(star.check(children.back()));
}

// ---- Lookups by name through the index of a children list ------------------------

// top with 24 module children c0 .. c23 in list order (sort orders 0, 10,
// 20, ...), some renamed: c3 and c12 "dup" (a repeated name), c5 with the
// design-node candidate "sec" before c15 named "sec", c7 and c8 both with
// the candidate "amb", c9 a method with the method candidate "meth", c10 an
// MB process answering every lookup that names a kind, c11 no handle.
class LookupIndexTest : public AfsTest {
  protected:
    void SetUp() override {
        AfsTest::SetUp();
        NodeShape top{"root", "top", {}};
        for (int i = 0; i < 24; ++i) {
            top.children.push_back(NodeShape{"module", "c" + std::to_string(i), {}});
            // Steps of 10 leave room for later sorted insertions: order 15 falls between c1 and
            // c2, and order 500 after c23, whose order is 230.
            top.children.back().order = 10 * i;
        }
        std::vector<NodeShape>& c = top.children;
        c[3].name = c[12].name = "dup";
        c[5].secondary = c[15].name = "sec";
        c[7].secondary = c[8].secondary = "amb";
        c[9].kind = "method";
        c[9].secondary = "meth";
        c[9].secondarySort = 'm';
        c[10].kind = "mb_process";
        // With a key that names a kind, matchHandle accepts any name for this node, so an index by
        // name cannot rule it out and has to ask it as well. With kAll it goes by its own name.
        c[10].anyNameOfAKind = true;
        c[11].plain = true;
        ns = new TestNamespace(top);
        root = ns->getRoot();
        // Handles made by child() keep a pointer to their shape in this vector, so it must never
        // reallocate. The test makes seven extra children; raise this number before adding more
        // than eight.
        extras.reserve(8);
    }
    void TearDown() override {
        root = nullptr;
        ns = nullptr;
        AfsTest::TearDown();
    }

    // A new module child named `name` with the sort order `order`, not yet
    // added.
    const TestHandle* child(const char* name, int order) {
        extras.push_back(NodeShape{"module", name, {}});
        extras.back().order = order;
        // No shared tree is passed because the fixture's vector owns the shape. The shape must
        // therefore outlive the handle.
        return new TestHandle(root, nullptr, &extras.back());
    }
    // The child at `position` in list order.
    const afs::AFSNode* childAt(size_t position) {
        std::vector<const afs::AFSNode*> children;
        _jyx_telva_utl::VectorCollector<const afs::AFSNode*> all(&children);
        root->getAFSChildren(all);
        return position < children.size() ? children[position] : nullptr;
    }
    const systemc::Handle* find(uint64_t key, const char* name) {
        return root->findHandleChild(key, String(name));
    }
    // Every lookup of the table answers as a walk of every child does; the
    // list is searched twice first, so that the table goes through its
    // index.
    void expectLookupsOfAWalk(const char* when) {
        find(kAll, "warm");
        find(kAll, "up");
        const uint64_t module = HandleAFSKinds::getAFSKindKey(String("module"));
        // The third key, module with mb_process, brings c10 into play for names it does not have,
        // even "missing". The key of all kinds and the key of modules alone do not trigger that.
        const uint64_t keys[] = {kAll, module,
                                 module | HandleAFSKinds::getAFSKindKey(String("mb_process")),
                                 HandleAFSKinds::getAFSKindKey(String("method"))};
        const char* names[] = {"dup", "sec", "amb", "meth", "c0",   "c2",     "c20",
                               "c23", "c11", "",    "new",  "tail", "missing"};
        for (uint64_t key : keys) {
            for (const char* name : names) {
                // The reference answer: a fresh finder is fed the children directly, without the
                // index. Comparing pointers tells apart children of the same name, and two null
                // results agree that nothing was found.
                systemc::ConcreteChildFinder walk(key, String(name));
                root->getAFSChildren(walk);
                EXPECT_EQ(find(key, name), walk.getResult())
                    << when << ": '" << name << "' of the kinds " << key;
            }
        }
    }

    std::vector<NodeShape> extras;  // the shapes of the children added later
    ObjRef<TestNamespace> ns;
    ConstObjRef<TestHandle> root;
};

TEST_F(LookupIndexTest, LookupsByNameAnswerAsAWalkOfEveryChildWhileTheListChanges) {
    expectLookupsOfAWalk("as made");
    EXPECT_EQ(pathOf(find(kAll, "dup")), "dup");
    EXPECT_EQ(find(kAll, "dup"), find(HandleAFSKinds::getAFSKindKey(String("module")), "dup"));

    // The index asks the child of the name and the one that cannot tell
    // its names, not the other 22.
    const int before = counts().matches;
    EXPECT_EQ(pathOf(find(kAll, "c20")), "c20");
    // The counter is shared by the whole test program, so only the difference around a single
    // lookup says anything. The two matches are those of c20 and c10.
    EXPECT_EQ(counts().matches - before, 2);

    // Appended: a repeated name comes after the first one, a new one is
    // found.
    const TestHandle* appended = child("new", 1010);
    // addChild puts the child at the end whatever its order is. The orders 1000 and 1010 are added
    // in rising order so that the list stays sorted for the insertions that follow.
    root->addChild(child("dup", 1000));
    root->addChild(appended);
    expectLookupsOfAWalk("after appends");
    EXPECT_EQ(find(kAll, "new"), appended);

    // Inserted in the middle of the list, before the first "dup" and before
    // the appended "new": they now win.
    const TestHandle* dup = child("dup", 15);
    const TestHandle* inserted = child("new", 500);
    OrderComparator byOrder;
    // Order 15 puts the new child at position 2, ahead of c3 with order 30, so an index that
    // simply kept the first "dup" it had recorded would now answer wrongly.
    root->addSortedAFSChild(dup, byOrder);
    expectLookupsOfAWalk("after a sorted insertion");
    EXPECT_EQ(find(kAll, "dup"), dup);
    // Searching from the end, order 500 belongs after c23 (230) and before the appended "dup"
    // (1000), which also puts it ahead of the appended "new" (1010).
    root->addSortedAFSChildFromEnd(inserted, byOrder);
    expectLookupsOfAWalk("after a sorted insertion from the end");
    EXPECT_EQ(find(kAll, "new"), inserted);
    // Appended by the sorted insertions, and by a replacement of nothing.
    root->addSortedAFSChildFromEnd(child("tail", 2000), byOrder);
    root->replaceAFSChild(nullptr, child("tail", 3000));
    expectLookupsOfAWalk("after sorted appends");

    // Removed and replaced: the next of the name answers; a replacement
    // takes its place in the list, before the inserted "new".
    ConstObjRef<systemc::Handle> hold(inserted);
    // The insertion at position 2 moved c12 from 12 to 13. The pointer is fetched before the
    // removals below, which shift the positions again.
    const afs::AFSNode* c12 = childAt(13);  // after the inserted "dup"
    ASSERT_EQ(pathOf(c12), "dup");
    root->replaceAFSChild(dup, nullptr);
    // With the inserted child gone, the lookup gives c3, and this call removes it. c12 is then the
    // first "dup" left, ahead of the appended one.
    root->replaceAFSChild(find(kAll, "dup"), nullptr);
    expectLookupsOfAWalk("after removals");
    EXPECT_EQ(find(kAll, "dup"), c12);
    // Order 200 is that of c20, which this child replaces, so the list stays sorted and the
    // replacement stands before the "new" of order 500.
    const TestHandle* replacement = child("new", 200);
    root->replaceAFSChild(find(kAll, "c20"), replacement);
    expectLookupsOfAWalk("after a replacement");
    EXPECT_EQ(find(kAll, "new"), replacement);
    EXPECT_EQ(find(kAll, "c20"), nullptr);

    // A list made again is indexed again.
    hold = nullptr;
    // When the children are made again they come from the shapes given in SetUp, so the additions,
    // removals and replacements above are not part of the new list.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    expectLookupsOfAWalk("in a new list");
}

// ---- Ranges --------------------------------------------------------------------

TEST(RangeInfoTest, Texts) {
    struct Case {
        const char* text;
        bool understood;
        std::vector<std::pair<uint32_t, uint32_t>> intervals;
        // The n of a text "end-n", meaning the last n elements, or 0 when the range is no tail. A
        // tail has no intervals; its size is n and its last index n - 1, as with 5, 5 and 4 for
        // "end-5".
        long tail;
        unsigned long size;
        unsigned long lastIndex;
    };
    const uint32_t end = 4294967295u;
    // Intervals are kept sorted, and overlapping ones are merged: "4-6,1-2,5-9" becomes 1 to 2 and
    // 4 to 9, of size 2 + 6 = 8. Intervals that merely touch stay apart, as 1 and 2 to 3 do. A
    // size of 0 goes with "all" as well as with a refused "7-3", and a text that fails midway
    // keeps the intervals read before the error.
    const Case cases[] = {
        {"all", true, {}, 0, 0, 0},
        {"", true, {}, 0, 0, 0},
        {"end-5", true, {}, 5, 5, 4},
        {"end-0", true, {{0, 0}}, 0, 1, 0},
        {"end", true, {{0, 0}}, 0, 1, 0},
        {"3", true, {{3, 3}}, 0, 1, 3},
        {"2:4,10", true, {{2, 4}, {10, 10}}, 0, 4, 10},
        {"10,2-4", true, {{2, 4}, {10, 10}}, 0, 4, 10},
        {"5-end", true, {{5, end}}, 0, 4294967291ul, end},
        {"7-3", false, {}, 0, 0, 0},
        {"0:20,5:10", true, {{0, 20}}, 0, 21, 20},
        {"5:10,0:20", true, {{0, 20}}, 0, 21, 20},
        {"1,3,2:3,9", true, {{1, 1}, {2, 3}, {9, 9}}, 0, 4, 9},
        {"4-6,1-2,5-9", true, {{1, 2}, {4, 9}}, 0, 8, 9},
        {",,3,,", true, {{3, 3}}, 0, 1, 3},
        {"1,:", false, {{1, 1}}, 0, 1, 1},
        {"4294967295", true, {{end, end}}, 0, 1, end},
        {"4294967296", false, {}, 0, 0, 0},
        {"1,99999999999", false, {{1, 1}}, 0, 1, 1},
        {" +7", true, {{7, 7}}, 0, 1, 7},
        {"x", true, {{0, 0}}, 0, 1, 0},
        {"end-2147483647", true, {}, 2147483647, 2147483647ul, 2147483646ul},
        // No tail: read as indexes.
        {"end-2147483648", true, {{0, 2147483648u}}, 0, 2147483649ul, 2147483648ul},
    };
    for (const Case& c : cases) {
        ObjRef<systemc::RangeInfo> range(new systemc::RangeInfo(String(c.text)));
        std::vector<std::pair<uint32_t, uint32_t>> intervals;
        for (const systemc::IndexesPair& p : range->getIntervals())
            intervals.emplace_back(p.first, p.last);
        // The intervals were copied from the object as constructed, while the tail, size and last
        // index are checked after this second reading of the same text. Anything left over from
        // the first reading would show up there, for example as a doubled size.
        EXPECT_EQ(range->set(String(c.text)), c.understood) << c.text;
        EXPECT_EQ(intervals, c.intervals) << c.text;
        EXPECT_EQ(range->getTailLength(), c.tail) << c.text;
        EXPECT_EQ(range->getSize(), c.size) << c.text;
        EXPECT_EQ(range->getLastIndex(), c.lastIndex) << c.text;
        EXPECT_EQ(std::string(range->getText().c_str()), c.text);
    }
}

TEST(RangeInfoTest, IsInRange) {
    // Returns those of the given indexes that lie in the range, in the order given, so one
    // comparison covers hits and misses alike.
    auto inRange = [](const char* text, std::vector<unsigned long> indexes) {
        ObjRef<systemc::RangeInfo> range(new systemc::RangeInfo(String(text)));
        std::vector<unsigned long> found;
        for (unsigned long i : indexes)
            if (range->isInRange(i)) found.push_back(i);
        return found;
    };
    EXPECT_EQ(inRange("all", {0, 7, 4294967295ul}),
              (std::vector<unsigned long>{0, 7, 4294967295ul}));
    // Which indexes a tail covers depends on the length of the sequence, which is not given here,
    // so no index counts as inside.
    EXPECT_EQ(inRange("end-5", {0, 1, 4}), std::vector<unsigned long>{});
    EXPECT_EQ(inRange("2:4,10", {1, 2, 3, 4, 5, 7, 10, 11}),
              (std::vector<unsigned long>{2, 3, 4, 10}));
    EXPECT_EQ(inRange("0:20,5:10", {3, 7, 20, 21}), (std::vector<unsigned long>{3, 7, 20}))
        << "overlapping intervals are merged";
    EXPECT_EQ(inRange("5-end", {4, 5, 4294967295ul}),
              (std::vector<unsigned long>{5, 4294967295ul}));
}

TEST(RangeInfoTest, TailsAndAssignment) {
    // The number is read after the last dash and stops at the first character that is no digit, so
    // "end-12x" gives 12 and "end-1-3" gives 3. Texts that do not start with "end", lack a number
    // or hold one that is too large give 0, the same value as no tail.
    EXPECT_EQ(systemc::RangeInfo::rangeToTail("end-12x"), 12);
    EXPECT_EQ(systemc::RangeInfo::rangeToTail("end-1-3"), 3);
    EXPECT_EQ(systemc::RangeInfo::rangeToTail("end"), 0);
    EXPECT_EQ(systemc::RangeInfo::rangeToTail("end-"), 0);
    EXPECT_EQ(systemc::RangeInfo::rangeToTail("x-5"), 0);
    EXPECT_EQ(systemc::RangeInfo::rangeToTail("end-99999999999"), 0);
    EXPECT_EQ(systemc::RangeInfo::rangeToTail(nullptr), 0);

    ObjRef<systemc::RangeInfo> a(new systemc::RangeInfo(String("1:3")));
    ObjRef<systemc::RangeInfo> b(new systemc::RangeInfo(String("end-2")));
    *a = *b;
    EXPECT_EQ(std::string(a->getText().c_str()), "end-2");
    // The size is that of the tail, 2, and not the 3 of the former "1:3": assignment replaces the
    // old intervals too.
    EXPECT_EQ(a->getSize(), 2u);
    // Without a tail and without intervals the range is the same as "all", so even index 1000 is
    // inside.
    a->setTailLength(0);
    EXPECT_TRUE(a->isInRange(1000));
    b->setTailLength(7);
    EXPECT_EQ(b->getLastIndex(), 6u);
}

// ---- Special types and the visitor ---------------------------------------------

TEST(SpecialTypesTest, Tables) {
    using systemc::SpecialStructure;
    using systemc::SpecialTracing;
    // The keys are type names in the mangled form of the Itanium C++ ABI, with the length in
    // front: "9sc_signal" is 9 characters long. The bare name and other spellings of the case give
    // 0, and the fifo types have a status of their own, 2.
    const std::pair<const char*, int> tracing[] = {
        {"8sc_clock", 1},
        {"9sc_signal", 1},
        {"18sc_signal_resolved", 1},
        {"12sc_signal_rv", 1},
        {"9sc_buffer", 1},
        {"7sc_fifo", 2},
        {"8tlm_fifo", 2},
        {"sc_signal", 0},
        {"9SC_SIGNAL", 0},
        {"9Sc_signal", 0},
        {"19tlm_generic_payload", 0},
        {"", 0},
    };
    for (const auto& c : tracing)
        EXPECT_EQ(SpecialTracing::getTemplateStatus(String(c.first)), c.second) << c.first;
    EXPECT_EQ(SpecialTracing::getTemplateStatus(String()), 0);
    // The two tables are separate: this name gives 1 here and 0 in the tracing table, while the
    // signal and fifo names do the opposite.
    EXPECT_EQ(SpecialStructure::getTemplateStatus(String("19tlm_generic_payload")), 1);
    for (const char* other : {"tlm_generic_payload", "9sc_signal", "7sc_fifo", ""})
        EXPECT_EQ(SpecialStructure::getTemplateStatus(String(other)), 0) << other;
    EXPECT_EQ(SpecialStructure::getTemplateStatus(String()), 0);
}

class VisitorTest : public AfsTest {};

TEST_F(VisitorTest, HandlesArriveAtVisitHandle) {
    struct Names : systemc::HandleVisitor {
        void visitHandle(const systemc::Handle* handle) override {
            names.push_back(handle->getSimpleVisibleName().c_str());
        }
        std::vector<std::string> names;
    };
    ObjRef<TestNamespace> ns(
        new TestNamespace(NodeShape{"root", "top", {NodeShape{"module", "m", {}}}}));
    Names visitor;
    // dispatch hands over only the handle it is called on and does not go down the tree, so the
    // child "m" is not among the names.
    ns->getRoot()->dispatch(visitor);
    EXPECT_EQ(visitor.names, std::vector<std::string>{"top"});
    systemc::HandleVisitor base;
    ns->getRoot()->dispatch(base);  // the base does nothing
}

}  // namespace
}  // namespace afs_test
