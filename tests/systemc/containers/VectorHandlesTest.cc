// Vector and bit-vector roots over arena memory: the members of a module
// opened as containers, sizes, element addresses (the 12-byte vector at
// 0x1000..0x1030), nested vectors, bits and their watches, layouts that
// lack members, and the classes the factories choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/containers/ContainerMemoryTest.h"
#include "systemc/containers/StlBitVectorHandle.h"
#include "systemc/containers/StlVectorHandle.h"
#include "systemc/containers/TlmFifoHandle.h"

namespace container_memory_test {
namespace {

using VectorHandlesTest = ContainerMemoryTest;

std::string hex(uint32_t v) { return std::to_string(v); }

TEST_F(VectorHandlesTest, TheTwelveByteVectorAt0x1000) {
    word(object, 0) = 0x1000;  // v._M_start
    word(object, 4) = 0x1030;  // v._M_finish
    loadTop();
    const Handle* v = under("{c v}");
    ASSERT_NE(dynamic_cast<const StlVectorHandle<FieldHandle>*>(v), nullptr);
    EXPECT_EQ(v->getStlRoot()->getStlRootKind(), 0);
    EXPECT_EQ(v->getStlRoot()->getDataSize(), 12u);
    const Handle* size = under("{c v} {c size}");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->getAccessType(), 35);
    EXPECT_TRUE(size->mustBeTracedWithParent());
    EXPECT_EQ(watch(size), "4");
    EXPECT_EQ(watch(size, 'h'), watch(size, 'h'));
    struct Case {
        const char* key;
        std::string expected;
    };
    const Case cases[] = {{"2", hex(0x1018)}, {"end", hex(0x1024)}, {"end-3", hex(0x1000)},
                          {"end-4", "fails"}, {"4", "fails"},       {"0", hex(0x1000)}};
    for (const Case& c : cases) {
        const Handle* e = under(std::string("{c v} {c ") + c.key + "}");
        ASSERT_NE(e, nullptr) << c.key;
        EXPECT_EQ(reads(e), c.expected) << c.key;
        EXPECT_EQ(text(e->getTypeName()), "S12") << c.key;
    }
    EXPECT_EQ(text(under("{c v} {c end-3}")->getVisibleName()), "top.v[end-3]");
    EXPECT_EQ(text(under("{c v} {c 2}")->getDescriptorString()), "{a Design} {a top} {c v} {c 2}");
    // The element follows the vector: it grows and moves its storage.
    word(object, 0) = 0x2000;
    word(object, 4) = 0x2000 + 12 * 6;
    EXPECT_EQ(reads(under("{c v} {c 4}")), hex(0x2030));
    EXPECT_EQ(watch(size), "6");
    // Asked twice: the same child.
    EXPECT_EQ(under("{c v} {c 5}"), under("{c v} {c 5}"));
}

TEST_F(VectorHandlesTest, SizesOfEmptyAndDamagedVectors) {
    loadTop();
    const Handle* size = under("{c vi} {c size}");
    struct Case {
        uint32_t start, finish;
        const char* size;
    };
    const Case cases[] = {
        {0x3000, 0x3000, "0"}, {0, 0x3010, "0"}, {0x3010, 0x3000, "0"}, {0x3000, 0x3010, "4"}};
    for (const Case& c : cases) {
        word(object, 12) = c.start;
        word(object, 16) = c.finish;
        EXPECT_EQ(watch(size), c.size) << c.start << " " << c.finish;
    }
    word(object, 16) = 0x3000;
    const Handle* first = under("{c vi} {c 0}");
    ASSERT_NE(first, nullptr) << "the handle exists once asked for";
    EXPECT_EQ(reads(first), "fails");
    // _M_impl lies in a base class: found all the same.
    EXPECT_NE(under("{c vi}")->getStlRoot()->getAddressedLambdaAndType(), nullptr);
}

TEST_F(VectorHandlesTest, NestedVectorsAreRootsNamedAfterTheirElement) {
    uint32_t* inner = reinterpret_cast<uint32_t*>(allocate(48));
    for (int k = 0; k < 4; ++k) {
        inner[3 * k] = 0x4000 + 0x100 * k;
        inner[3 * k + 1] = 0x4000 + 0x100 * k + 4 * (k + 1);
    }
    word(object, 24) = ::debuggee::address(inner);
    word(object, 28) = ::debuggee::address(inner + 12);
    loadTop();
    const Handle* three = under("{c vv} {c 3}");
    ASSERT_NE(dynamic_cast<const StlVectorHandle<FieldHandle>*>(three), nullptr);
    EXPECT_EQ(text(three->getSimpleVisibleName()), "vv[3]");
    EXPECT_EQ(text(three->getDescriptorString()), "{a Design} {a top} {c vv} {c {vv[3]}}");
    EXPECT_EQ(watch(under("{c vv} {c {vv[3]}} {c size}")), "4");
    EXPECT_EQ(watch(under("{c vv} {c 0} {c size}")), "1");
    EXPECT_EQ(reads(under("{c vv} {c 3} {c 1}")), hex(0x4304));
    EXPECT_EQ(reads(under("{c vv} {c 0} {c 0}")), hex(0x4000));
    // Found again by its index; [end] is a plain element.
    EXPECT_EQ(three->getParentHandle()->getElementByIndex(3), three);
    const Handle* end = under("{c vv} {c end}");
    EXPECT_NE(dynamic_cast<const StlBackwardElementHandle*>(end), nullptr);
    EXPECT_FALSE(end->isStlRoot());
    // A vector of bit vectors nests bit-vector roots.
    EXPECT_NE(dynamic_cast<const StlBitVectorHandle<FieldHandle>*>(under("{c vb} {c 1}")), nullptr);
}

// A bit vector of 40 bits in two words: bits n - 1 and n, 31 and 32, end
// bits, every radix; then storage never allocated.
TEST_F(VectorHandlesTest, BitVectorBits) {
    uint32_t* words = reinterpret_cast<uint32_t*>(allocate(8));
    words[0] = 0x80000001u;                         // bits 0 and 31
    words[1] = 0x00000081u;                         // bits 32 and 39
    word(object, 36) = ::debuggee::address(words);  // _M_start._M_p
    word(object, 40) = 0;                           // _M_start._M_offset
    word(object, 44) = ::debuggee::address(words + 1);
    word(object, 48) = 8;  // 40 bits
    loadTop();
    const Handle* bits = under("{c bits}");
    ASSERT_NE(dynamic_cast<const StlBitVectorHandle<FieldHandle>*>(bits), nullptr);
    EXPECT_EQ(bits->getStlRoot()->getStlRootKind(), 4);
    EXPECT_EQ(bits->getStlRoot()->getDataSize(), 1u);
    EXPECT_EQ(bits->getStlRoot()->getAddressedLambdaAndType(), nullptr);
    const Handle* size = under("{c bits} {c size}");
    EXPECT_EQ(size->getAccessType(), 35);
    EXPECT_EQ(watch(size), "40");
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"0", "1"},     {"1", "0"},      {"31", "1"},     {"32", "1"},
                          {"33", "0"},    {"39", "1"},     {"40", "fails"}, {"end", "1"},
                          {"end-7", "1"}, {"end-39", "1"}, {"end-38", "0"}, {"end-40", "fails"}};
    for (const Case& c : cases) {
        const Handle* bit = under(std::string("{c bits} {c ") + c.key + "}");
        ASSERT_NE(bit, nullptr) << c.key;
        EXPECT_EQ(bit->getAccessType(), 38) << c.key;
        EXPECT_TRUE(bit->mustBeTracedWithParent()) << c.key;
        for (char radix : {'d', 'b', 'h', 'o'}) EXPECT_EQ(watch(bit, radix), c.value) << c.key;
    }
    EXPECT_EQ(under("{c bits} {c end-2}"), under("{c bits} {c end-2}"));
    EXPECT_NE(under("{c bits} {c end-2}"), under("{c bits} {c 2}"));
    // Storage never allocated: size 0, the first bit reads 0 without error.
    for (uint32_t offset : {36u, 40u, 44u, 48u}) word(object, offset) = 0;
    EXPECT_EQ(watch(size), "0");
    EXPECT_EQ(watch(under("{c bits} {c 0}")), "0");
}

TEST_F(VectorHandlesTest, LayoutsThatLackMembersOpenIntoASizeAlone) {
    loadTop();
    const Handle* broken = under("{c broken}");
    ASSERT_NE(dynamic_cast<const StlBitVectorHandle<FieldHandle>*>(broken), nullptr);
    EXPECT_EQ(broken->getStlRoot()->getDataSize(), 0u);
    EXPECT_EQ(children(broken), std::vector<std::string>({"(field)size"}));
    EXPECT_EQ(under("{c broken} {c 0}"), nullptr);
    EXPECT_EQ(under("{c broken} {c end}"), nullptr);
    EXPECT_EQ(watch(under("{c broken} {c size}")), "none");
    EXPECT_EQ(under("{c broken} {c size}")->createTrace(), nullptr);
}

TEST_F(VectorHandlesTest, TheFactoriesChooseTheContainerClasses) {
    loadTop();
    struct Case {
        const char* descriptor;
        const char* kind;  // the root kind, or "-" for no root
    };
    const Case cases[] = {
        {"{c v}", "0"},        {"{c vi}", "0"},         {"{c vv}", "0"},
        {"{c bits}", "4"},     {"{c f}", "3"},          {"{c av} {e 1}", "0"},
        {"{c ab} {e 0}", "4"}, {"{c ints} {e 0}", "-"}, {"{c pv}", "-"},
    };
    for (const Case& c : cases) {
        const Handle* h = under(c.descriptor);
        ASSERT_NE(h, nullptr) << c.descriptor;
        const StlRootHandleBase* root = h->getStlRoot();
        EXPECT_EQ(root == nullptr ? std::string("-") : std::to_string(root->getStlRootKind()),
                  c.kind)
            << c.descriptor;
        EXPECT_EQ(h->isStlRoot(), root != nullptr) << c.descriptor;
    }
    // An array element root keeps the index handle's identity.
    const Handle* element = under("{c av} {e 1}");
    EXPECT_EQ(text(element->getHandleAFSKind()), "index");
    EXPECT_EQ(text(element->getSimpleVisibleName()), "av[1]");
    EXPECT_NE(dynamic_cast<const StlVectorHandle<IndexHandle>*>(element), nullptr);
}

TEST_F(VectorHandlesTest, ContainerRootsAmongAnArraysElements) {
    word(object, 156) = at(92);  // pv points at av[0]
    loadTop();
    auto roots = [&](const Handle* h) {
        return text(StlRootHandleBase::collectStlRootsFromArray(h));
    };
    EXPECT_EQ(roots(under("{c av}")),
              "{{a Design} {a top} {c av} {e 0}} {{a Design} {a top} {c av} {e 1}}");
    EXPECT_EQ(roots(under("{c ab}")),
              "{{a Design} {a top} {c ab} {e 0}} {{a Design} {a top} {c ab} {e 1}}");
    EXPECT_EQ(roots(under("{c ints}")), "");
    // A pointer shows elements through a range only.
    const Handle* pv = under("{c pv}");
    EXPECT_EQ(roots(pv), "");
    pv->setRange(String("0:1"));
    EXPECT_EQ(roots(pv), "{{a Design} {a top} {c pv} {e 0}} {{a Design} {a top} {c pv} {e 1}}");
    // The nested roots of a vector of vectors that were made.
    const Handle* vv = under("{c vv}");
    under("{c vv} {c 2}");
    EXPECT_EQ(roots(vv), "{{a Design} {a top} {c vv} {c {vv[2]}}}");
    // A root with a range of its own contributes nothing.
    under("{c av} {e 0}")->setRange(String("0:1"));
    EXPECT_EQ(roots(under("{c av}")), "{{a Design} {a top} {c av} {e 1}}");
}

}  // namespace
}  // namespace container_memory_test
