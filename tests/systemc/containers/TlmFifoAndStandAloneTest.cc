// TLM FIFO roots (a member and a channel of the design) over a circular
// buffer in arena memory, and stand-alone vectors and bit vectors resolved
// from descriptors: found again while they have a size, following a new
// address, and new for another type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afs/HandleAFSKinds.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/containers/ContainerMemoryTest.h"
#include "systemc/containers/StlBitVectorHandle.h"
#include "systemc/containers/StlVectorHandle.h"
#include "systemc/containers/TlmFifoHandle.h"

namespace container_memory_test {
namespace {

class TlmFifoTest : public ContainerMemoryTest {
  protected:
    // A circular buffer of `slots` ints behind the FIFO object at `fifo`.
    void buffer(uint8_t* fifo, uint32_t slots, uint32_t ri, uint32_t used) {
        circular = allocate(20);
        ring = allocate(4 * (slots == 0 ? 1 : slots));
        word(fifo, 4) = ::debuggee::address(circular);
        word(circular, 0) = slots;
        word(circular, 4) = ::debuggee::address(ring);
        word(circular, 8) = ri;
        word(circular, 16) = used;
    }
    std::string slot(unsigned i) const { return std::to_string(::debuggee::address(ring) + 4 * i); }
    uint8_t* circular = nullptr;
    uint8_t* ring = nullptr;
};

class Recorder : public CodeHandleVisitor {
  public:
    void visitHandle(const Handle*) override { last = "handle"; }
    void visitStlElementHandle(const StlElementHandle*) override { last = "element"; }
    void visitTlmFifoElementHandle(const TlmFifoElementHandle*) override { last = "fifo element"; }
    std::string last;
};

TEST_F(TlmFifoTest, AMemberFifoShowsItsFieldsAndItsSlotsOnceASizeIsKnown) {
    buffer(object + 56, 4, 3, 2);
    loadTop();
    const Handle* f = under("{c f}");
    ASSERT_NE(dynamic_cast<const TlmFifoHandle<FieldHandle>*>(f), nullptr);
    EXPECT_EQ(f->getStlRoot()->getStlRootKind(), 3);
    EXPECT_EQ(text(f->getHandleAFSKind()), "field");
    // The hidden members are left out; "buffer" opens into the size.
    EXPECT_EQ(children(f),
              std::vector<std::string>({"(field)buffer_size", "(field)m_num_readable"}));
    const Handle* size = under("{c f} {c buffer_size}");
    EXPECT_EQ(watch(size), "4") << "the slots, not the entries";
    EXPECT_NE(size->getAccessType(), 35);
    EXPECT_EQ(f->getStlRoot()->getSizeHandle(), size);

    f->getStlRoot()->prepareForSize(4);
    EXPECT_EQ(children(f),
              std::vector<std::string>({"(field)buffer_size", "(field)element[0]",
                                        "(field)element[1]", "(field)element[2]",
                                        "(field)element[3]", "(field)m_num_readable"}));
    std::vector<std::string> got;
    for (const char* key : {"0", "1", "2", "3"})
        got.push_back(reads(under(std::string("{c f} {c ") + key + "}")));
    EXPECT_EQ(got, std::vector<std::string>({slot(3), slot(0), "fails", "fails"}));
    const Handle* second = under("{c f} {c 1}");
    EXPECT_EQ(text(second->getVisibleName()), "top.f.element[1]");
    EXPECT_EQ(text(second->getDescriptorString()), "{a Design} {a top} {c f} {c 1}");
    Recorder visit;
    second->dispatch(visit);
    EXPECT_EQ(visit.last, "fifo element");
    EXPECT_EQ(dynamic_cast<const FifoElementHandle*>(second), nullptr);
    // No end-relative elements.
    EXPECT_EQ(under("{c f} {c end}"), nullptr);
    // A capacity that reads 0: the elements fail, nothing divides by it.
    word(circular, 0) = 0;
    EXPECT_EQ(reads(second), "fails");
}

TEST_F(TlmFifoTest, AChannelFifoOpensWithItsRecordedSize) {
    uint8_t* fifo = allocate(36);
    buffer(fifo, 16, 0, 0);
    struct Case {
        const char* recorded;
        size_t elements;
    };
    // The recorded size is a 32-bit word read as signed: -16 and INT32_MIN
    // are written as their unsigned forms.
    const Case cases[] = {{"4294967280", 16}, {"5000", 1024}, {"2147483648", 1024}, {"0", 0}};
    for (const Case& c : cases) {
        std::string error =
            testsupport::thrownText([&] { loadTop(c.recorded, ::debuggee::address(fifo)); });
        ASSERT_EQ(error, "") << c.recorded;
        const DesignNodeHandle* chan = node("top.chan");
        ASSERT_NE(dynamic_cast<const TlmFifoHandle<PrimChannelHandle>*>(chan), nullptr);
        EXPECT_EQ(text(chan->getHandleAFSKind()), "primchannel");
        std::vector<std::string> list = children(chan);
        ASSERT_EQ(list.size(), c.elements + 2) << c.recorded;
        EXPECT_EQ(list[0], "(field)buffer_size");
        EXPECT_EQ(list.back(), "(field)m_num_readable");
        if (c.elements != 0) {
            EXPECT_EQ(list[c.elements], "(field)element[" + std::to_string(c.elements - 1) + "]");
        }
        EXPECT_EQ(members(introspection->getHandlesWithSize()).count(chan),
                  c.elements != 0 ? 1u : 0u)
            << c.recorded;
    }
}

using StandAloneTest = ContainerMemoryTest;

TEST_F(StandAloneTest, VectorsAndBitVectorsFromDescriptors) {
    uint8_t* first = allocate(20);
    uint8_t* second = allocate(20);
    word(first, 0) = 0x5000;
    word(first, 4) = 0x5000 + 4 * 3;
    word(second, 0) = 0x6000;
    word(second, 4) = 0x6000 + 4 * 5;
    loadTop();
    const uint32_t a = ::debuggee::address(first), b2 = ::debuggee::address(second);
    auto element = [](const char* code, const char* name, uint32_t at, const char* type) {
        return "{" + std::string(code) + " " + name + " " + std::to_string(int32_t(at)) + " " +
               type + "}";
    };
    const std::string v1 = element("r", "q", a, "St6vectorIiSaIiEE");
    ConstObjRef<Handle> v(resolve(v1.c_str()));
    const Handle* vp = v;
    ASSERT_NE(dynamic_cast<const StlVectorStandAloneHandle*>(vp), nullptr);
    EXPECT_EQ(text(v->getDescriptorString()), v1);
    EXPECT_EQ(text(v->getHandleAFSKind()), "stl_vector_standalone");
    EXPECT_EQ(v->getHandleAFSKey(), HandleAFSKinds::getAFSKindKey(String("r")));
    EXPECT_EQ(v->getHandleAFSKey(), uint64_t(1) << 28);
    EXPECT_EQ(v->getTraceableHandle(), nullptr);
    EXPECT_EQ(v->getWatchableHandle(), vp);
    EXPECT_FALSE(v->mustBeTracedWithParent());
    EXPECT_EQ(watch(resolve((v1 + " {c size}").c_str())), "3");
    EXPECT_EQ(reads(resolve((v1 + " {c 2}").c_str())), std::to_string(0x5008));

    // Without a size it is not registered: another resolution makes another.
    EXPECT_NE(resolve(v1.c_str()), vp);
    TclObject list;
    list.makeEmptyList();
    v->getStlRoot()->sizeChanged(3, list);
    EXPECT_EQ(resolve(v1.c_str()), vp);
    // Another address: the same handle, reading there, its children anew.
    const std::string moved = element("r", "q", b2, "St6vectorIiSaIiEE");
    EXPECT_EQ(resolve(moved.c_str()), vp);
    EXPECT_EQ(text(v->getDescriptorString()), moved);
    EXPECT_EQ(watch(resolve((moved + " {c size}").c_str())), "5");
    EXPECT_EQ(reads(resolve((moved + " {c 2}").c_str())), std::to_string(0x6008));
    EXPECT_EQ(v->getStlRoot()->getSize(), 3u) << "its known size stays";
    EXPECT_TRUE(introspection->getHandlesWithSize().contains(vp));
    // Another type or another name: new handles.
    EXPECT_NE(resolve(element("r", "q", b2, "St6vectorI3S12SaIS0_EE").c_str()), vp);
    EXPECT_NE(resolve(element("r", "p", b2, "St6vectorIiSaIiEE").c_str()), vp);

    // A bit vector: code z, bit 37 of the kind key.
    uint32_t* words = reinterpret_cast<uint32_t*>(allocate(4));
    words[0] = 0x4;
    uint8_t* bits = allocate(20);
    word(bits, 0) = ::debuggee::address(words);
    word(bits, 8) = ::debuggee::address(words);
    word(bits, 12) = 5;
    const std::string z1 = element("z", "flags", ::debuggee::address(bits), "St6vectorIbSaIbEE");
    ConstObjRef<Handle> z(resolve(z1.c_str()));
    const Handle* zp = z;
    ASSERT_NE(dynamic_cast<const StlBitVectorStandAloneHandle*>(zp), nullptr);
    EXPECT_EQ(text(z->getDescriptorString()), z1);
    EXPECT_EQ(z->getHandleAFSKey(), uint64_t(1) << 37);
    EXPECT_EQ(z->getHandleAFSKey(), HandleAFSKinds::getAFSKindKey(String("z")));
    EXPECT_EQ(text(z->getHandleAFSKind()), "stl_bitvector_standalone");
    EXPECT_EQ(watch(resolve((z1 + " {c size}").c_str())), "5");
    EXPECT_EQ(watch(resolve((z1 + " {c 2}").c_str())), "1");
    EXPECT_EQ(watch(resolve((z1 + " {c end-2}").c_str())), "1");
    z->getStlRoot()->sizeChanged(5, list);
    EXPECT_EQ(resolve(z1.c_str()), zp);
    EXPECT_NE(resolve(element("z", "flags", ::debuggee::address(bits), "St6vectorIbXE").c_str()),
              zp);
    // Back to size 0: out of the set, so the next resolution makes another.
    v->getStlRoot()->sizeChanged(0, list);
    EXPECT_FALSE(introspection->getHandlesWithSize().contains(vp));
    EXPECT_NE(resolve(moved.c_str()), vp);
    // A stand-alone container is never found below a parent.
    EXPECT_EQ(under("{r q 0 St6vectorIiSaIiEE}")->getParentHandle(), nullptr);
}

}  // namespace
}  // namespace container_memory_test
