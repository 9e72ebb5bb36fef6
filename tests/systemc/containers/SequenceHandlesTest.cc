// Deque, stack, queue and list roots over arena memory, with types in the
// GNU library's shapes made by the record maker (GCC 12: a deque's
// iterators in a base of "_M_impl"):
//
//   Seqs (size 412)  offset  type
//     d      deque<int>            0    map of buffers of 128
//     d511   deque<S511>          40    one element a buffer
//     d512   deque<S512>          80    one element a buffer
//     dz     deque<S0>           120    elements of size 0
//     dn     deque<int> without "_M_finish"  160
//     s      stack<int>          200    member c: deque<int>
//     q      queue<int>          240    member c: deque<int>
//     sx     stack without "c"   280
//     l, l2  list<int>           284, 292   "_M_create_node(list*, int const&)"
//     lp     list<P12>           300    "front()" only
//     ln     list<No>            308    neither
//     ad     deque<int>[2]       316
//     al     list<int>[2]        396
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "access/ContainerAccess.h"
#include "access/Light.h"
#include "access/trace/Trace.h"
#include "lambda/ContainerLambdas.h"
#include "lambda/LambdaKinds.h"
#include "systemc/containers/ContainerMemoryTest.h"
#include "systemc/containers/StlContainers.h"
#include "systemc/containers/StlDequeHandle.h"
#include "systemc/containers/StlListHandle.h"

namespace container_memory_test {
namespace {

using _jyx_telva_v2::lambda::StlListBackwardElementLambda;
using _jyx_telva_v2::lambda::StlListElementLambda;

class SequenceHandlesTest : public ContainerMemoryTest {
  protected:
    void SetUp() override {
        ContainerMemoryTest::SetUp();
        StlListElementLambda::reset();
        StlListBackwardElementLambda::reset();
        b->compound(Type::kStruct, "4S511", "S511", 511).field("x", "i", 0).done();
        b->compound(Type::kStruct, "4S512", "S512", 512).field("x", "i", 0).done();
        b->compound(Type::kStruct, "2S0", "S0", 0).done();
        b->compound(Type::kStruct, "3P12", "P12", 12).field("x", "i", 0).done();
        b->compound(Type::kStruct, "2No", "No", 4).field("x", "i", 0).done();
        deque("St5dequeIiSaIiEE", "deque<int>", "i", true);
        deque("St5dequeI4S511E", "deque<S511>", "4S511", true);
        deque("St5dequeI4S512E", "deque<S512>", "4S512", false);
        deque("St5dequeI2S0E", "deque<S0>", "2S0", true);
        deque("St5dequeI2NFE", "deque<NF>", "i", true, false);
        b->functionType("FvvE", "v", {});
        b->compound(Type::kClass, "St5stackIiSt5dequeIiSaIiEEE", "stack<int>", 40)
            .field("c", "St5dequeIiSaIiEE", 0)
            .method("top", "FvvE", 0x127, "_ZNSt5stack3topEv")
            .done();
        b->compound(Type::kClass, "St5queueIiSt5dequeIiSaIiEEE", "queue<int>", 40)
            .field("c", "St5dequeIiSaIiEE", 0)
            .method("push", "FvvE", 0x127, "_ZNSt5queue4pushEv")
            .done();
        b->compound(Type::kClass, "St5stackI1XE", "stack<X>", 4).field("d", "i", 0).done();
        b->compound(Type::kStruct, "St18_List_node_base", "_List_node_base", 8)
            .field("_M_next", "PSt18_List_node_base", 0)
            .field("_M_prev", "PSt18_List_node_base", 4)
            .done();
        b->pointer("PSt18_List_node_base", "St18_List_node_base");
        b->compound(Type::kStruct, "4LImp", "LImp", 8)
            .field("_M_node", "St18_List_node_base", 0)
            .done();
        b->referring(Type::kConst, "Ki", "i");
        b->referring(Type::kReference, "RKi", "Ki");
        b->referring(Type::kReference, "R3P12", "3P12");
        b->pointer("PSt4listIiSaIiEE", "St4listIiSaIiEE");
        b->functionType("FvPSt4listIiSaIiEERKiE", "v", {"PSt4listIiSaIiEE", "RKi"});
        b->functionType("F3P12vE", "R3P12", {"PSt4listI3P12SaIS0_EE"});
        b->pointer("PSt4listI3P12SaIS0_EE", "St4listI3P12SaIS0_EE");
        b->compound(Type::kClass, "St4listIiSaIiEE", "list<int>", 8)
            .field("_M_impl", "4LImp", 0)
            .method("_M_create_node", "FvPSt4listIiSaIiEERKiE", 0x127, "_ZNSt4list1cE")
            .done();
        b->compound(Type::kClass, "St4listI3P12SaIS0_EE", "list<P12>", 8)
            .field("_M_impl", "4LImp", 0)
            .method("front", "F3P12vE", 0x127, "_ZNSt4list5frontEv")
            .done();
        b->compound(Type::kClass, "St4listI2NoE", "list<No>", 8)
            .field("_M_impl", "4LImp", 0)
            .done();
        b->compound(Type::kClass, "St4listI1ZE", "list<Z>", 4).field("x", "i", 0).done();
        b->compound(Type::kClass, "NSt7__cxx114listIiSaIiEEE", "list<int>", 12)
            .field("_M_impl", "4LImp", 0)
            .done();
        b->array("A2_St5dequeIiSaIiEE", "St5dequeIiSaIiEE", 0, 1);
        b->array("A2_St4listIiSaIiEE", "St4listIiSaIiEE", 0, 1);
        b->compound(Type::kClass, "4Seqs", "Seqs", 412)
            .field("d", "St5dequeIiSaIiEE", 0)
            .field("d511", "St5dequeI4S511E", 40)
            .field("d512", "St5dequeI4S512E", 80)
            .field("dz", "St5dequeI2S0E", 120)
            .field("dn", "St5dequeI2NFE", 160)
            .field("s", "St5stackIiSt5dequeIiSaIiEEE", 200)
            .field("q", "St5queueIiSt5dequeIiSaIiEEE", 240)
            .field("sx", "St5stackI1XE", 280)
            .field("l", "St4listIiSaIiEE", 284)
            .field("l2", "St4listIiSaIiEE", 292)
            .field("lp", "St4listI3P12SaIS0_EE", 300)
            .field("ln", "St4listI2NoE", 308)
            .field("ad", "A2_St5dequeIiSaIiEE", 316)
            .field("al", "A2_St4listIiSaIiEE", 396)
            .done();
        object = allocate(412);
    }

    // A deque type of `element`s: "_M_impl" holds the map, its size and
    // the iterators "_M_start" and "_M_finish" (only the start when not
    // `finish`), in a base of "_M_impl" when `inBase` (as GCC 12 has them).
    void deque(const char* tag, const char* name, const char* element, bool inBase,
               bool finish = true) {
        const std::string pointer = pointerTo(element);
        const std::string node = pointerTo(pointer.c_str());
        const std::string it = std::string("2It") + tag;
        b->compound(Type::kStruct, it.c_str(), it.c_str(), 16)
            .field("_M_cur", pointer.c_str(), 0)
            .field("_M_first", pointer.c_str(), 4)
            .field("_M_last", pointer.c_str(), 8)
            .field("_M_node", node.c_str(), 12)
            .done();
        const std::string data = std::string("4Data") + tag;
        auto fields = b->compound(Type::kStruct, data.c_str(), data.c_str(), 40);
        fields.field("_M_map", node.c_str(), 0)
            .field("_M_map_size", "j", 4)
            .field("_M_start", it.c_str(), 8);
        if (finish) fields.field("_M_finish", it.c_str(), 24);
        fields.done();
        const std::string impl = std::string("4Impl") + tag;
        if (inBase) {
            b->compound(Type::kStruct, impl.c_str(), impl.c_str(), 40)
                .base(data.c_str(), Bytes{0x23, 0x00})
                .done();
        }
        b->compound(Type::kClass, tag, name, 40)
            .field("_M_impl", inBase ? impl.c_str() : data.c_str(), 0)
            .done();
    }

    void loadSeqs() {
        std::ostringstream d;
        d << "design D\nmodule top top type 4Seqs addr 0x" << std::hex << at() << "\n";
        load(d.str());
        memory->setTypesData(b->data());
    }

    // Lays out a deque at `offset` of the object: `count` elements of
    // `size` bytes, the first `skipped` slots of its first buffer taken off
    // the front, its buffers in map slots from 1 on, each allocated apart
    // (with a gap) so that every buffer is reached through the map. The
    // elements' addresses from the front.
    std::vector<uint32_t> layDeque(uint32_t offset, uint32_t count, uint32_t size,
                                   uint32_t skipped) {
        const uint32_t capacity = size < 512 ? 512 / size : 1;
        const uint32_t buffers = (skipped + count) / capacity + 1;
        uint32_t* map = reinterpret_cast<uint32_t*>(allocate(4 * (buffers + 2)));
        std::vector<uint32_t> elements;
        for (uint32_t k = 0; k < buffers; ++k) {
            allocate(64);  // a gap
            map[1 + k] = ::debuggee::address(allocate(capacity * size));
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t slot = skipped + i;
            elements.push_back(map[1 + slot / capacity] + (slot % capacity) * size);
        }
        for (uint32_t which : {0, 1}) {
            const uint32_t at = which == 0 ? skipped : skipped + count;
            const uint32_t slot = 1 + at / capacity;
            setIterator(offset + 8 + 16 * which, map[slot] + (at % capacity) * size, map[slot],
                        capacity * size, ::debuggee::address(map + slot));
        }
        word(object, offset) = ::debuggee::address(map);
        word(object, offset + 4) = buffers + 2;
        return elements;
    }
    void setIterator(uint32_t offset, uint32_t cur, uint32_t first, uint32_t bytes, uint32_t node) {
        word(object, offset) = cur;
        word(object, offset + 4) = first;
        word(object, offset + 8) = first + bytes;
        word(object, offset + 12) = node;
    }

    // Links `count` nodes of a list whose anchor is at `offset` of the
    // object, the element of node i holding `first` + i. The elements'
    // addresses.
    std::vector<uint32_t> layList(uint32_t offset, uint32_t count, int first = 0) {
        const uint32_t anchor = at(offset);
        uint32_t* nodes = reinterpret_cast<uint32_t*>(allocate(12 * count + 4));
        std::vector<uint32_t> elements;
        uint32_t previous = anchor;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t* n = nodes + 3 * i;
            n[1] = previous;
            n[2] = uint32_t(first + int(i));
            *reinterpret_cast<uint32_t*>(uintptr_t(previous)) = ::debuggee::address(n);
            previous = ::debuggee::address(n);
            elements.push_back(previous + 8);
        }
        *reinterpret_cast<uint32_t*>(uintptr_t(previous)) = anchor;
        word(object, offset + 4) = previous;
        return elements;
    }

    // The element child of a root for a key, made when missing.
    const Handle* key(const char* member, const std::string& k) {
        return under(std::string("{c ") + member + "} {c " + k + "}");
    }
    // Element `i` (from the back when `back`) read in place and through
    // the debugger: one text, or "x / y" when the two differ.
    static std::string both(const Handle* h) {
        if (h == nullptr) return "none";
        const std::string memory = reads(h);
        const std::string gdb = std::to_string(h->getAccessPath()->getLambda()->computeInGDB());
        return memory == gdb || (memory == "fails" && gdb == "0") ? memory : memory + " / " + gdb;
    }
};

TEST_F(SequenceHandlesTest, DequeCapacitiesAndTheMapHop) {
    struct Case {
        const char* member;
        uint32_t offset, count, size, skipped;
        std::vector<uint32_t> indices;
    };
    // 300 ints after five pops (128 a buffer: element 122 ends the first
    // buffer, 123 starts map slot 2); elements of 511 and 512 bytes, one a
    // buffer, after two pops; an empty deque (under a queue).
    const Case cases[] = {{"d", 0, 300, 4, 5, {0, 1, 122, 123, 250, 251, 299}},
                          {"d511", 40, 4, 511, 2, {0, 1, 2, 3}},
                          {"d512", 80, 4, 512, 2, {0, 1, 2, 3}},
                          {"q", 240, 0, 4, 7, {}}};
    std::vector<std::vector<uint32_t>> laid;
    for (const Case& c : cases) laid.push_back(layDeque(c.offset, c.count, c.size, c.skipped));
    loadSeqs();
    for (size_t n = 0; n < 4; ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.member);
        const std::string member = c.member;
        const Handle* root = under("{c " + member + "}");
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->getStlRoot(), nullptr);
        EXPECT_EQ(root->getStlRoot()->getStlRootKind(), 1);
        EXPECT_EQ(root->getStlRoot()->getDataSize(), c.size);
        const Handle* size = under("{c " + member + "} {c size}");
        EXPECT_EQ(watch(size), std::to_string(c.count));
        EXPECT_EQ(size->getAccessType(), 35);
        for (uint32_t i : c.indices) {
            EXPECT_EQ(both(key(member.c_str(), std::to_string(i))), std::to_string(laid[n][i]))
                << i;
            const std::string back =
                i == c.count - 1 ? "end" : "end-" + std::to_string(c.count - 1 - i);
            EXPECT_EQ(both(key(member.c_str(), back)), std::to_string(laid[n][i])) << back;
        }
        EXPECT_EQ(both(key(member.c_str(), std::to_string(c.count))), "fails");
        EXPECT_EQ(both(key(member.c_str(), "end-" + std::to_string(c.count))), "fails");
    }
    EXPECT_EQ(text(under("{c d} {c 123}")->getVisibleName()), "top.d[123]");
    EXPECT_EQ(text(under("{c d} {c end-2}")->getDescriptorString()),
              "{a Design} {a top} {c d} {c end-2}");
    // The map moves (the deque grew at the front): the elements follow.
    uint32_t* map = reinterpret_cast<uint32_t*>(uintptr_t(word(object, 0)));
    std::swap(map[2], map[3]);
    EXPECT_EQ(both(under("{c d} {c 123}")), std::to_string(laid[0][251]));
    // A null map entry, a null iterator word: the element fails.
    map[2] = 0;
    EXPECT_EQ(both(under("{c d} {c 123}")), "fails");
    word(object, 12) = 0;  // _M_start._M_first (the debugger's read goes astray: in place)
    EXPECT_EQ(reads(under("{c d} {c 0}")), "fails");
    EXPECT_EQ(watch(under("{c d} {c size}")), "300") << "the size reads no _M_first";
    word(object, 20) = 0;  // _M_start._M_node
    EXPECT_EQ(watch(under("{c d} {c size}")), "0");
}

TEST_F(SequenceHandlesTest, DequesWithoutTheirMembersHaveNoElements) {
    layDeque(120, 3, 4, 0);
    loadSeqs();
    // Elements of size 0, a deque without "_M_finish", a stack without "c":
    // a size child that cannot be watched, no element children.
    for (const char* member : {"dz", "dn", "sx"}) {
        SCOPED_TRACE(member);
        const Handle* root = under(std::string("{c ") + member + "}");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(root->isStlRoot());
        EXPECT_EQ(root->getStlRoot()->getAddressedLambdaAndType() == nullptr,
                  std::string(member) != "dz");
        EXPECT_EQ(watch(root->getStlRoot()->getSizeHandle()), "none");
        EXPECT_EQ(root->getStlRoot()->getOrCreateElement(String("0")), nullptr);
        EXPECT_EQ(root->getStlRoot()->getOrCreateElement(String("end")), nullptr);
        EXPECT_EQ(children(root), std::vector<std::string>{"(field)size"});
    }
}

TEST_F(SequenceHandlesTest, StacksAndQueuesAreDequesOverTheirMemberC) {
    const std::vector<uint32_t> stack = layDeque(200, 3, 4, 0);
    const std::vector<uint32_t> queue = layDeque(240, 3, 4, 126);  // across two buffers
    for (int i = 0; i < 3; ++i) {
        *reinterpret_cast<int*>(uintptr_t(stack[i])) = i + 1;
        *reinterpret_cast<int*>(uintptr_t(queue[i])) = i + 1;
    }
    loadSeqs();
    for (const char* member : {"s", "q"}) {
        SCOPED_TRACE(member);
        const Handle* root = under(std::string("{c ") + member + "}");
        ASSERT_NE(dynamic_cast<const StlDequeAdaptorHandle<FieldHandle>*>(root), nullptr);
        EXPECT_EQ(root->getStlRoot()->getStlRootKind(), 1);
        EXPECT_EQ(text(root->getTypeName()), "deque<int>");
        EXPECT_EQ(watch(under(std::string("{c ") + member + "} {c size}")), "3");
        // Front element 0: the queue's next out, the stack's bottom; [end]
        // the last in, the stack's top.
        EXPECT_EQ(watch(key(member, "0")), "1");
        EXPECT_EQ(watch(key(member, "end")), "3");
        EXPECT_EQ(watch(key(member, "end-1")), "2");
    }
    // The methods are the adaptor's own, not those of "c".
    const std::vector<std::string> s = children(under("{c s}"));
    EXPECT_NE(std::find(s.begin(), s.end(), "(method)top()"), s.end());
    const std::vector<std::string> q = children(under("{c q}"));
    EXPECT_NE(std::find(q.begin(), q.end(), "(method)push()"), q.end());
    EXPECT_EQ(std::find(q.begin(), q.end(), "(method)top()"), q.end());
}

TEST_F(SequenceHandlesTest, ListElementsInAnyOrderAndTwoListsAlternating) {
    const std::vector<uint32_t> l = layList(284, 5, 10);
    const std::vector<uint32_t> l2 = layList(292, 5, 20);
    loadSeqs();
    const Handle* root = under("{c l}");
    ASSERT_NE(dynamic_cast<const StlListHandle<FieldHandle>*>(root), nullptr);
    EXPECT_EQ(root->getStlRoot()->getStlRootKind(), 2);
    EXPECT_EQ(root->getStlRoot()->getDataSize(), 4u);
    EXPECT_EQ(
        text(
            root->getStlRoot()->getAddressedLambdaAndType()->getTypePointer().getTypeVisibleName()),
        "const int");
    const std::vector<std::vector<unsigned>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {4, 0, 4, 0}, {3, 1, 4}};
    for (const auto& order : orders) {
        for (unsigned i : order) {
            EXPECT_EQ(both(key("l", std::to_string(i))), std::to_string(l[i])) << i;
            EXPECT_EQ(both(key("l", i == 0 ? "end" : "end-" + std::to_string(i))),
                      std::to_string(l[4 - i]))
                << i;
        }
        // After the size watch recorded the count: near the end from the
        // anchor backwards, the same nodes.
        EXPECT_EQ(watch(under("{c l} {c size}")), "5");
    }
    // Two lists alternating: each switch resets the remembered positions.
    for (unsigned i : {3u, 1u, 4u, 0u, 2u}) {
        EXPECT_EQ(both(key("l", std::to_string(i))), std::to_string(l[i])) << i;
        EXPECT_EQ(both(key("l2", std::to_string(i))), std::to_string(l2[i])) << i;
        EXPECT_EQ(both(key("l2", "end-" + std::to_string(i))), std::to_string(l2[4 - i])) << i;
        EXPECT_EQ(watch(key("l2", std::to_string(i))), std::to_string(20 + i));
    }
    EXPECT_EQ(both(key("l", "5")), "0") << "beyond the end: address 0";
    EXPECT_EQ(both(key("l", "end-5")), "fails");
}

TEST_F(SequenceHandlesTest, EmptyOneNodeAndBrokenLists) {
    layList(284, 0);
    const std::vector<uint32_t> one = layList(292, 1, 7);
    loadSeqs();
    EXPECT_EQ(watch(under("{c l} {c size}")), "0");
    EXPECT_EQ(both(key("l", "0")), "0");
    EXPECT_EQ(both(key("l", "end")), "fails");
    EXPECT_EQ(both(key("l2", "0")), std::to_string(one[0]));
    EXPECT_EQ(both(key("l2", "end")), std::to_string(one[0]));
    // A null first link: a list not built, size 0; a null link further on
    // cannot be a list.
    const std::vector<uint32_t> three = layList(284, 3);
    word(object, 284) = 0;
    EXPECT_EQ(watch(under("{c l} {c size}")), "0");
    EXPECT_EQ(both(key("l", "1")), "fails");
    word(object, 284) = three[0] - 8;
    *reinterpret_cast<uint32_t*>(uintptr_t(three[1] - 8)) = 0;
    EXPECT_EQ(watch(under("{c l} {c size}")), "fails");
    EXPECT_EQ(both(key("l", "1")), std::to_string(three[1]));
    EXPECT_EQ(both(key("l", "2")), "fails");
}

// 100,000 and 100,001 nodes, and a ring that never comes back to its
// anchor: the size's watch and trace count at most 100,000 links, the
// element walks end.
TEST_F(SequenceHandlesTest, LongListsAndARingThatNeverMeetsItsAnchor) {
    layList(284, 100000);
    const std::vector<uint32_t> longer = layList(292, 100001);
    loadSeqs();
    EXPECT_EQ(watch(under("{c l} {c size}")), "100000");
    EXPECT_EQ(watch(under("{c l2} {c size}")), ">100000");
    EXPECT_EQ(watch(under("{c l2} {c size}"), 'x'), ">0x186a0");
    EXPECT_EQ(both(key("l2", "end")), std::to_string(longer[100000]));
    EXPECT_EQ(both(key("l2", "0")), std::to_string(longer[0]));
    // The ring: the anchor's next leads into three nodes linked in a circle.
    const std::vector<uint32_t> ring = layList(284, 3);
    *reinterpret_cast<uint32_t*>(uintptr_t(ring[2] - 8)) = ring[0] - 8;
    const Handle* size = under("{c l} {c size}");
    EXPECT_EQ(watch(size), ">100000");
    ConstObjRef<_jyx_telva_v2::access::trace::Trace> trace(size->createTrace());
    EXPECT_NE(trace, nullptr);
    ConstObjRef<_jyx_telva_v2::types::LambdaAndType> anchor(
        size->getAccessPath()->accessField("_M_impl")->accessField("_M_node"));
    EXPECT_EQ((_jyx_telva_v2::access::StlListSizeAccess<_jyx_telva_v2::access::trace::Access>(
                   anchor->getLambda(), 0)
                   .read()),
              100001u)
        << "the trace's count, bounded as the watch's";
    EXPECT_EQ(both(key("l", "4")), std::to_string(ring[1]));
    EXPECT_EQ(both(key("l", "200000")), "fails");
}

TEST_F(SequenceHandlesTest, TheElementTypeOfAList) {
    layList(300, 2);
    layList(308, 2);
    loadSeqs();
    // From "front()" when the list has no "_M_create_node()".
    const Handle* lp = under("{c lp}");
    EXPECT_EQ(lp->getStlRoot()->getDataSize(), 12u);
    EXPECT_EQ(text(key("lp", "1")->getTypeName()), "P12");
    // Neither: no elements, the size all the same.
    const Handle* ln = under("{c ln}");
    EXPECT_EQ(ln->getStlRoot()->getAddressedLambdaAndType(), nullptr);
    EXPECT_EQ(ln->getStlRoot()->getOrCreateElement(String("0")), nullptr);
    EXPECT_EQ(watch(under("{c ln} {c size}")), "2");
    // Without "_M_impl": a size that cannot be watched, no elements.
    ConstObjRef<Handle> bare(
        resolve(("{t Z " + std::to_string(at(308)) + " St4listI1ZE}").c_str()));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(watch(bare->getStlRoot()->getSizeHandle()), "none");
    EXPECT_EQ(bare->getStlRoot()->getOrCreateElement(String("0")), nullptr);
}

TEST_F(SequenceHandlesTest, TheFactoriesChooseTheRootByTheTypesName) {
    layDeque(316, 3, 4, 0);
    const std::vector<uint32_t> deque = layDeque(356, 2, 4, 0);
    layList(396, 1);
    const std::vector<uint32_t> list = layList(404, 2);
    loadSeqs();
    struct Case {
        const char* descriptor;
        int kind;  // -1: no root
    };
    const Case cases[] = {{"{c d}", 1},        {"{c s}", 1},        {"{c q}", 1},   {"{c l}", 2},
                          {"{c ad} {e 1}", 1}, {"{c al} {e 0}", 2}, {"{c ad}", -1}, {"{c lp}", 2}};
    for (const Case& c : cases) {
        const Handle* h = under(c.descriptor);
        ASSERT_NE(h, nullptr) << c.descriptor;
        EXPECT_EQ(h->getStlRoot() == nullptr ? -1 : h->getStlRoot()->getStlRootKind(), c.kind)
            << c.descriptor;
    }
    EXPECT_NE(dynamic_cast<const StlDequeHandle<IndexHandle>*>(under("{c ad} {e 1}")), nullptr);
    EXPECT_NE(dynamic_cast<const StlListHandle<IndexHandle>*>(under("{c al} {e 0}")), nullptr);
    // (Read in place: the debugger side of this test reads no array.)
    EXPECT_EQ(reads(under("{c ad} {e 1} {c 1}")), std::to_string(deque[1]));
    EXPECT_EQ(reads(under("{c al} {e 1} {c end}")), std::to_string(list[1]));
    // Arrays of deques and of lists hold roots; the new ABI's list is none.
    EXPECT_EQ(StlRootHandleBase::collectStlRootsFromArray(under("{c ad}")).getElementCount(), 2);
    EXPECT_EQ(StlRootHandleBase::collectStlRootsFromArray(under("{c al}")).getElementCount(), 2);
    ConstObjRef<_jyx_telva_v2::types::LambdaAndType> newAbi(new _jyx_telva_v2::types::LambdaAndType(
        new _jyx_telva_v2::lambda::FixedPointerLambda(at()),
        _jyx_telva_v2::types::TypePointer(b->data(), String("NSt7__cxx114listIiSaIiEEE"))));
    EXPECT_EQ(StlContainers::classify(newAbi), StlContainers::None);
}

// The roots of the other data a deque, list, stack or queue can be: a
// parameter, a local variable, a method's return value, a member, an
// array element; each reads the container its path names.
TEST_F(SequenceHandlesTest, RootsOverEveryHandleClass) {
    const std::vector<uint32_t> deque = layDeque(0, 3, 4, 0);
    const std::vector<uint32_t> stack = layDeque(200, 2, 4, 0);
    const std::vector<uint32_t> list = layList(284, 2);
    loadSeqs();
    struct Case {
        uint32_t offset;
        const char* type;
        StlContainers::Kind kind;
        uint32_t element;  // of [end]
    };
    const Case cases[] = {{0, "St5dequeIiSaIiEE", StlContainers::Deque, deque[2]},
                          {200, "St5stackIiSt5dequeIiSaIiEEE", StlContainers::Adaptor, stack[1]},
                          {284, "St4listIiSaIiEE", StlContainers::List, list[1]}};
    const Handle* parent = node("top");
    for (const Case& c : cases) {
        ConstObjRef<_jyx_telva_v2::types::LambdaAndType> path(
            new _jyx_telva_v2::types::LambdaAndType(
                new _jyx_telva_v2::lambda::FixedPointerLambda(at(c.offset)),
                _jyx_telva_v2::types::TypePointer(b->data(), String(c.type))));
        ASSERT_EQ(StlContainers::classify(path), c.kind) << c.type;
        const ConstObjRef<Handle> roots[] = {
            StlContainers::makeRoot<FieldHandle>(c.kind, parent, String("x"), 0, path),
            StlContainers::makeRoot<IndexHandle>(c.kind, parent, String(), 4, path),
            StlContainers::makeRoot<ParameterHandle>(c.kind, parent, String("x"), 0, path),
            StlContainers::makeRoot<VariableHandle>(c.kind, parent, String("x"), 0, path),
            StlContainers::makeRoot<ReturnValueHandle>(c.kind, parent, String(), 0, path)};
        const char* kinds[] = {"field", "index", "parameter", "variable", "return"};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(c.type) + " " + kinds[i]);
            ASSERT_NE(roots[i], nullptr);
            EXPECT_EQ(text(roots[i]->getHandleAFSKind()), kinds[i]);
            EXPECT_EQ(roots[i]->getStlRoot()->getStlRootKind(),
                      c.kind == StlContainers::List ? 2 : 1);
            EXPECT_EQ(both(roots[i]->getStlRoot()->getOrCreateElement(String("end"))),
                      std::to_string(c.element));
        }
    }
}

// Stand-alone deques, lists, stacks and queues: their descriptors give
// them back; once a size is known the registered one is found again and
// reads at the new address; another type gives another handle.
TEST_F(SequenceHandlesTest, StandAloneSequencesAreFoundAgainAndFollowTheirAddress) {
    const std::vector<uint32_t> first = layDeque(0, 3, 4, 0);
    const std::vector<uint32_t> second = layDeque(240, 5, 4, 0);  // q's member c
    const std::vector<uint32_t> l = layList(284, 2);
    const std::vector<uint32_t> l2 = layList(292, 4);
    loadSeqs();
    struct Case {
        char code;
        const char* type;
        const char* otherType;
        uint32_t from, to;
        const char* kind;
        uint64_t key;
        std::string firstElement, movedElement, movedSize;
    };
    const Case cases[] = {
        {'s', "St5dequeIiSaIiEE", "St5dequeI4S511E", at(0), at(240), "stl_deque_standalone",
         0x20000000, std::to_string(first[1]), std::to_string(second[1]), "5"},
        {'t', "St4listIiSaIiEE", "St4listI2NoE", at(284), at(292), "stl_list_standalone",
         0x40000000, std::to_string(l[1]), std::to_string(l2[1]), "4"},
        {'u', "St5stackIiSt5dequeIiSaIiEEE", "St5queueIiSt5dequeIiSaIiEEE", at(0), at(240),
         "stl_stack_queue_standalone", 0x80000000, std::to_string(first[1]),
         std::to_string(second[1]), "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto descriptor = [&](uint32_t address, const char* type) {
            return std::string("{") + c.code + " S " + std::to_string(int32_t(address)) + " " +
                   type + "}";
        };
        ConstObjRef<Handle> root(resolve(descriptor(c.from, c.type).c_str()));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(text(root->getHandleAFSKind()), c.kind);
        EXPECT_EQ(root->getHandleAFSKey(), c.key);
        EXPECT_EQ(text(root->getDescriptorString()), descriptor(c.from, c.type));
        EXPECT_EQ(root->getTraceableHandle(), nullptr);
        EXPECT_EQ(root->getWatchableHandle(), root);
        EXPECT_FALSE(root->mustBeTracedWithParent());
        const Handle* element = resolve((descriptor(c.from, c.type) + " {c 1}").c_str());
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(both(element), c.firstElement);
        // Not registered yet: a new handle each time.
        EXPECT_NE(resolve(descriptor(c.from, c.type).c_str()), root);
        TclObject list;
        list.makeEmptyList();
        root->getStlRoot()->sizeChanged(3, list);
        const Handle* again = resolve(descriptor(c.to, c.type).c_str());
        EXPECT_EQ(again, root);
        EXPECT_EQ(text(root->getDescriptorString()), descriptor(c.to, c.type));
        EXPECT_EQ(both(resolve((descriptor(c.to, c.type) + " {c 1}").c_str())), c.movedElement);
        EXPECT_EQ(watch(resolve((descriptor(c.to, c.type) + " {c size}").c_str())), c.movedSize);
        // Another type: another handle (for stacks and queues too).
        ConstObjRef<Handle> other(resolve(descriptor(c.to, c.otherType).c_str()));
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, root);
        EXPECT_EQ(text(other->getHandleAFSKind()), c.kind);
        root->getStlRoot()->sizeChanged(0, list);
    }
}

}  // namespace
}  // namespace container_memory_test
