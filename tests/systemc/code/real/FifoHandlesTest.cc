// The sc_fifo channel in the design namespace over hand-made memory: the
// module switchboard's FIFO row, the ring-buffer view ("num_available" and
// the element children in read order), which elements read and which fail
// for a wrapped, a full and an empty FIFO, and the FIFOs that show less:
// missing members, no types data, capacities of 0, negative and 2^31 - 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "afs/HandleWithIndex.h"
#include "lambda/Lambda.h"
#include "support/ThrownText.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/FifoHandles.h"
#include "types/LambdaAndType.h"
#include "types/build/TypesBuilder.h"

namespace systemc_test {
namespace {

using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;

const uint16_t kPlain = 0x127;

// An sc_fifo<int> object and its ring of `capacity` ints in arena memory.
struct HandMadeFifo {
    explicit HandMadeFifo(unsigned capacity)
        : object(reinterpret_cast<uint32_t*>(debuggee::arenaAllocate(20))),
          ring(reinterpret_cast<uint32_t*>(debuggee::arenaAllocate(4 * capacity))) {
        object[1] = debuggee::address(ring);
    }
    // m_ri, m_wi, m_free.
    void set(uint32_t ri, uint32_t wi, uint32_t free) {
        object[2] = ri;
        object[3] = wi;
        object[4] = free;
    }
    uint32_t at() const { return debuggee::address(object); }
    uint32_t slot(unsigned i) const { return debuggee::address(ring + i); }
    uint32_t* object;  // base part, m_buf, m_ri, m_wi, m_free
    uint32_t* ring;
};

class FifoHandlesTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        b.reset(new TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(Type::kInt, "i", 4);
        b->pointer("Pi", "i");
        b->pointer("P7sc_fifoIiE", "7sc_fifoIiE");
        b->functionType("FiP7sc_fifoIiEE", "i", {"P7sc_fifoIiE"});
        b->compound(Type::kClass, "15sc_prim_channel", "sc_prim_channel", 4).done();
        b->compound(Type::kClass, "7sc_fifoIiE", "sc_fifo<int>", 20)
            .base("15sc_prim_channel", _jyx_telva_v2::types::build::Bytes{0x23, 0x00})
            .field("m_buf", "Pi", 4)
            .field("m_ri", "i", 8)
            .field("m_wi", "i", 12)
            .field("m_free", "i", 16)
            .method("num_free", "FiP7sc_fifoIiEE", kPlain, "_ZNK7sc_fifoIiE8num_freeEv")
            .done();
        // Another implementation's member names; a buffer that is no
        // pointer (no element type).
        struct Variant {
            const char* tag;
            const char* name;
            const char* buffer;
            const char* free;
        };
        for (const Variant& v : {Variant{"7sc_fifoIjE", "sc_fifo<unsigned>", "Pi", "m_num_free"},
                                 Variant{"7sc_fifoIcE", "sc_fifo<char>", "i", "m_free"}}) {
            b->compound(Type::kClass, v.tag, v.name, 20)
                .field("m_buf", v.buffer, 4)
                .field("m_ri", "i", 8)
                .field("m_wi", "i", 12)
                .field(v.free, "i", 16)
                .done();
        }
    }
    void TearDown() override {
        NamespaceTest::TearDown();
        b.reset();
    }
    // A design whose top module holds the FIFO "f" (sub-kind `sub`, size
    // `capacity`, of `type` at `address`).
    void loadFifo(const std::string& capacity, uint32_t address, const char* type = "7sc_fifoIiE",
                  int sub = 5) {
        std::ostringstream d;
        d << "design D\nmodule top top\nprim f f parent top sub " << sub << " size " << capacity
          << " type " << type << " addr 0x" << std::hex << address << "\n";
        load(d.str());
        memory->setTypesData(b->data());
    }
    // The child `name` of the FIFO.
    const Handle* child(const char* name) {
        std::string descriptor = std::string("{a Design} {a top} {a f} {c ") + name + "}";
        return resolve(descriptor.c_str());
    }
    // The address an element reads, or "fails".
    std::string reads(const Handle* element) {
        uint32_t value = 0;
        std::string error = testsupport::thrownText(
            [&] { value = element->getAccessPath()->getLambda()->compute(); });
        return error.empty() ? std::to_string(value) : "fails";
    }
    std::unique_ptr<TypesBuilder> b;
};

// Records the visit operation reached.
class Recorder : public CodeHandleVisitor {
  public:
    void visitHandle(const Handle*) override { last = "handle"; }
    void visitFieldHandle(const FieldHandle*) override { last = "field"; }
    void visitFifoElementHandle(const FifoElementHandle*) override { last = "fifo element"; }
    std::string last;
};

class DesignRecorder : public DesignNodeVisitor {
  public:
    void visitHandle(const Handle*) override { last = "handle"; }
    void visitPrimChannelHandle(const PrimChannelHandle*) override { last = "primchannel"; }
    std::string last;
};

TEST_F(FifoHandlesTest, AFifoShowsItsFillLevelAndOneElementPerSlot) {
    HandMadeFifo fifo(4);
    loadFifo("4", fifo.at());
    EXPECT_EQ(children(node("top")), std::vector<std::string>({"(fifo)f"}));
    const DesignNodeHandle* f = node("top.f");
    ASSERT_NE(dynamic_cast<const FifoHandle*>(f), nullptr);
    // Base classes, the fill level, the elements in index order, methods.
    EXPECT_EQ(children(f), std::vector<std::string>({"(base)sc_prim_channel",
                                                     "(field)num_available", "(field)element[0]",
                                                     "(field)element[1]", "(field)element[2]",
                                                     "(field)element[3]", "(method)num_free()"}));
    // Kind filters: a FIFO is a channel, a primitive channel and a FIFO.
    EXPECT_EQ(f->getHandleAFSKey(), (uint64_t(1) << 17) | (uint64_t(1) << 22) |
                                        (uint64_t(1) << 23) | (uint64_t(1) << 15));
    DesignRecorder designVisit;
    f->dispatch(designVisit);
    EXPECT_EQ(designVisit.last, "primchannel");

    const Handle* available = child("num_available");
    ASSERT_NE(available, nullptr);
    EXPECT_EQ(available->getAccessType(), 13);
    EXPECT_EQ(available->getAccessPath(), f->getAccessPath());
    EXPECT_TRUE(children(available).empty());
    EXPECT_EQ(text(available->getVisibleName()), "top.f.num_available");
    Recorder visit;
    available->dispatch(visit);
    EXPECT_EQ(visit.last, "field");

    const Handle* second = child("element[1]");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(text(second->getDescriptorString()), "{a Design} {a top} {a f} {c {element[1]}}");
    EXPECT_EQ(text(second->getVisibleName()), "top.f.element[1]");
    EXPECT_EQ(second->getAccessType(), child("element[0]")->getAccessType());
    EXPECT_EQ(text(second->getTypeName()), "int");
    const HandleWithIndex* indexed = dynamic_cast<const HandleWithIndex*>(second);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->getElementIndex(), 1u);
    second->dispatch(visit);
    EXPECT_EQ(visit.last, "fifo element");

    // The names a listing prints find the elements again, although their
    // brackets read as an index in the design's shorthand; the shorthand
    // stays what it is elsewhere (no child "element" holds index 1).
    for (const Handle* element : {second, child("element[3]")}) {
        for (const String& name : {element->getVisibleName(), element->getHandleAFSPathString()}) {
            SCOPED_TRACE(text(name));
            EXPECT_EQ(introspection->getHandleByVisibleName(name), element);
        }
    }
    EXPECT_EQ(introspection->getHandleByVisibleName(String("top.f.element[9]")), nullptr);
    EXPECT_EQ(introspection->getHandleByVisibleName(String("top.f.elem[1]")), nullptr);
}

TEST_F(FifoHandlesTest, ElementsReadFromTheReadIndexAndOnlyStoredValues) {
    HandMadeFifo fifo(4);
    loadFifo("4", fifo.at());
    const std::string F = "fails";
    auto slot = [&](unsigned i) { return std::to_string(fifo.slot(i)); };
    struct Case {
        const char* what;
        uint32_t ri, wi, free;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"two values, wrapped", 3, 1, 2, {slot(3), slot(0), F, F}},
        {"full", 1, 1, 0, {slot(1), slot(2), slot(3), slot(0)}},
        {"empty", 2, 2, 4, {F, F, F, F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fifo.set(c.ri, c.wi, c.free);
        std::vector<std::string> got;
        for (const char* name : {"element[0]", "element[1]", "element[2]", "element[3]"}) {
            const Handle* e = child(name);
            ASSERT_NE(e, nullptr) << name;
            got.push_back(reads(e));
        }
        EXPECT_EQ(got, c.expected);
    }
    // A null buffer: nothing reads.
    fifo.set(1, 1, 0);
    fifo.object[1] = 0;
    EXPECT_EQ(reads(child("element[0]")), F);
}

TEST_F(FifoHandlesTest, FifosThatShowLess) {
    HandMadeFifo fifo(4);
    struct Case {
        const char* what;
        const char* capacity;
        const char* type;
        std::vector<std::string> fields;  // the children after the base part
        size_t elements;
    };
    const std::vector<std::string> onlyAvailable = {"(field)num_available"};
    const Case cases[] = {
        {"capacity 0", "0", "7sc_fifoIiE", onlyAvailable, 0},
        {"a capacity with the top bit set", "4294967295", "7sc_fifoIiE", onlyAvailable, 0},
        {"a member named otherwise", "4", "7sc_fifoIjE", onlyAvailable, 0},
        {"a buffer that is no pointer", "4", "7sc_fifoIcE", onlyAvailable, 0},
        {"no types data for the object", "4", "11sc_unknown", {}, 0},
        {"capacity 2^31 - 1: at most 1024 shown", "2147483647", "7sc_fifoIiE", onlyAvailable, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadFifo(c.capacity, fifo.at(), c.type);
        std::vector<std::string> fields, elements;
        for (const std::string& name : children(node("top.f"))) {
            if (name.compare(0, 15, "(field)element[") == 0)
                elements.push_back(name);
            else if (name.compare(0, 7, "(field)") == 0)
                fields.push_back(name);
        }
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(elements.size(), c.elements);
        if (c.elements > 0) {
            EXPECT_EQ(elements.back(), "(field)element[1023]");
        }
    }
}

TEST_F(FifoHandlesTest, ATlmFifoStaysAPlainPrimitiveChannel) {
    HandMadeFifo fifo(4);
    loadFifo("4", fifo.at(), "7sc_fifoIiE", 11);
    EXPECT_EQ(children(node("top")), std::vector<std::string>({"(primchannel)f"}));
    EXPECT_EQ(dynamic_cast<const FifoHandle*>(node("top.f")), nullptr);
}

}  // namespace
}  // namespace systemc_test
