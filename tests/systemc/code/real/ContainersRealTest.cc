// The container roots over the fixture program stopped under gdb: its
// vectors (of ints, of 12-byte points, of vectors, empty), bit vectors (70,
// 40 and 33 bits), an array of vectors, an array of bit vectors, a pointer
// to vectors and the TLM FIFOs of its old-ABI unit. Every size, element
// address, bit and FIFO slot equals what the harness recorded (the
// standard library's own answers read by gdb, or gdb's value of the C++
// expression), read in place and through the debugger-side procedures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ContainersRealSupport.h"
#include "DebuggeeFacts.h"
#include "access/Light.h"
#include "access/Watch.h"
#include "lambda/Lambda.h"
#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "support/ThrownText.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/containers/StlBitVectorHandle.h"
#include "systemc/containers/StlVectorHandle.h"
#include "systemc/containers/TlmFifoHandle.h"
#include "types/SetCurrentTypesData.h"
#include "types/VariablePointer.h"
#include "types/real/RealTypesSupport.h"

namespace systemc_test {
namespace {

using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::VariablePointer;

class ContainersRealTest : public ContainersRealSupport {
  protected:
    // The global `name` at `address` as the member factory makes it under
    // the module, held by the test.
    const Handle* global(const char* name, uint32_t address) {
        VariablePointer variable(data, String(name));
        EXPECT_NE(variable.getVariable(), nullptr) << name;
        ConstObjRef<LambdaAndType> path(
            new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(address),
                              variable.getVariableTypePointer()));
        return keptMember(name, path);
    }
    const Handle* global(const char* name) {
        return global(name, facts().one("global", name).number("address"));
    }
    // Checks the size and every element of the vector root `root` against
    // the harness's records of `name`.
    void checkVector(const Handle* root, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->getStlRoot(), nullptr);
        debuggee::Record container;
        for (const debuggee::Record& r : facts().all("container"))
            if (r.words.at(2) == name) container = r;
        ASSERT_FALSE(container.words.empty());
        const uint32_t count = container.number("count");
        EXPECT_EQ(root->getStlRoot()->getDataSize(), container.number("elementsize"));
        EXPECT_EQ(watched(root->getStlRoot()->getSizeHandle()), std::to_string(count));
        const std::vector<uint32_t> elements = facts().elements(name);
        for (uint32_t i = 0; i < elements.size(); ++i) {
            const Handle* front = at(root, std::to_string(i));
            const Handle* back =
                at(root, i + 1 == count ? "end" : "end-" + std::to_string(count - 1 - i));
            const std::string expected = std::to_string(elements[i]);
            for (const Handle* e : {front, back}) {
                ASSERT_NE(e, nullptr) << i;
                EXPECT_EQ(inPlace(e), expected) << i;
                EXPECT_EQ(throughDebugger(e), expected) << i;
            }
        }
        const Handle* beyond = at(root, std::to_string(count));
        EXPECT_EQ(inPlace(beyond), "fails");
        EXPECT_EQ(throughDebugger(beyond), "0");
    }
    // Checks the size and every bit of the bit-vector root `root`.
    void checkBits(const Handle* root, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(dynamic_cast<const StlBitVectorHandle<FieldHandle>*>(root) != nullptr ||
                    dynamic_cast<const StlBitVectorHandle<IndexHandle>*>(root) != nullptr);
        const uint32_t count = facts().one("bitvector", name).number("count");
        EXPECT_EQ(watched(root->getStlRoot()->getSizeHandle()), std::to_string(count));
        std::vector<std::string> expected(count), front, back(count);
        for (const debuggee::Record& r : facts().all("bit")) {
            if (r.words.at(1) == name) expected.at(std::stoul(r.words.at(2))) = r.words.at(3);
        }
        for (uint32_t i = 0; i < count; ++i) {
            front.push_back(watched(at(root, std::to_string(i)), i % 2 ? 'h' : 'b'));
            back[count - 1 - i] = watched(at(root, "end-" + std::to_string(i)));
        }
        EXPECT_EQ(front, expected);
        EXPECT_EQ(back, expected);
        EXPECT_EQ(watched(at(root, std::to_string(count))), "fails");
    }
};

TEST_F(ContainersRealTest, VectorsSizesAndElementsAreWhereTheLibraryKeepsThem) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    for (const char* name : {"gVector", "gPoints", "gEmptyVector", "gNested"}) {
        const Handle* root = global(name);
        EXPECT_NE(dynamic_cast<const StlVectorHandle<FieldHandle>*>(root), nullptr) << name;
        checkVector(root, name);
    }
    // The nested vectors: roots named after their element.
    const Handle* nested = global("gNested");
    const Handle* third = at(nested, "3");
    ASSERT_NE(dynamic_cast<const StlVectorHandle<FieldHandle>*>(third), nullptr);
    EXPECT_EQ(text(third->getSimpleVisibleName()), "gNested[3]");
    checkVector(third, "gNested._M_impl._M_start[3]");
    checkVector(at(nested, "0"), "gNested._M_impl._M_start[0]");
    // An array of vectors: vector roots on its elements.
    const Handle* array = global("gVectorArray");
    const Handle* second = array->getOrCreateElementByIndex(1);
    ASSERT_NE(dynamic_cast<const StlVectorHandle<IndexHandle>*>(second), nullptr);
    EXPECT_EQ(text(second->getSimpleVisibleName()), "gVectorArray[1]");
    checkVector(second, "gVectorArray[1]");
    EXPECT_EQ(StlRootHandleBase::collectStlRootsFromArray(array).getElementCount(), 2);
    // A pointer to them: roots through its range.
    const Handle* pointer = global("gVectorPointer");
    EXPECT_EQ(StlRootHandleBase::collectStlRootsFromArray(pointer).getElementCount(), 0);
    pointer->setRange(String("0:1"));
    EXPECT_EQ(StlRootHandleBase::collectStlRootsFromArray(pointer).getElementCount(), 2);
    checkVector(pointer->getElementByIndex(1), "gVectorArray[1]");
}

TEST_F(ContainersRealTest, BitVectorsSizesAndBitsAreTheLibrarysOwn) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    // GCC 12 keeps "_M_p" and "_M_offset" in the bit iterator's base.
    for (const char* name : {"gBits", "gFortyBits"}) checkBits(global(name), name);
    const Handle* array = global("gBitsArray");
    const Handle* first = array->getOrCreateElementByIndex(0);
    ASSERT_NE(dynamic_cast<const StlBitVectorHandle<IndexHandle>*>(first), nullptr);
    checkBits(first, "gBitsArray[0]");
    EXPECT_EQ(watched(array->getOrCreateElementByIndex(1)->getStlRoot()->getSizeHandle()), "1");
}

TEST_F(ContainersRealTest, TlmFifoEntriesFromTheReadIndexWrapAroundTheirSlots) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    for (const char* name : {"gTlmFifo", "gTlmTwelves"}) {
        SCOPED_TRACE(name);
        const debuggee::Record& fifo = facts().one("tlmfifo", name);
        const Handle* root = global(name, fifo.number("address"));
        ASSERT_NE(dynamic_cast<const TlmFifoHandle<FieldHandle>*>(root), nullptr);
        const StlRootHandleBase* base = root->getStlRoot();
        EXPECT_EQ(base->getDataSize(), fifo.number("elementsize"));
        EXPECT_EQ(watched(base->getSizeHandle()), std::to_string(fifo.number("slots")));
        const uint32_t slots = fifo.number("slots");
        base->prepareForSize(slots);
        const std::vector<uint32_t> entries = facts().elements(name);
        ASSERT_EQ(entries.size(), fifo.number("used"));
        for (uint32_t i = 0; i < slots; ++i) {
            const Handle* e = root->getElementByIndex(i);
            ASSERT_NE(e, nullptr) << i;
            const bool held = i < entries.size();
            EXPECT_EQ(inPlace(e), held ? std::to_string(entries[i]) : "fails") << i;
            EXPECT_EQ(throughDebugger(e), held ? std::to_string(entries[i]) : "0") << i;
        }
        EXPECT_EQ(at(root, "end"), nullptr);
    }
}

}  // namespace
}  // namespace systemc_test

namespace systemc_test {
namespace {

// SystemC 2.3.4's own tlm::tlm_fifo<int> (the data module's "queue", four
// slots) as a channel of sub-kind 11: its circular buffer lies inside the
// FIFO and its "m_buf" is a void*, so the rule, which follows a pointer
// "buffer" to a typed "m_buf", finds no slots there: the channel opens with
// its members and a "buffer_size" that reads nothing, and no element,
// though the design records four slots.
TEST(SystemCTlmFifoTest, DebiansLayoutGivesNoElements) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    _jyx_telva_v2::types::TypesData* data = types_real::importedSystemC().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    Tcl_Interp* interp = debuggee::newInterpreter();
    {
        const uint32_t at = facts.one("design", "data.queue").number("address");
        char description[200];
        std::snprintf(description, sizeof description,
                      "design D\nmodule data data\n"
                      "prim data.queue queue parent data sub 11 size 4 type N3tlm8tlm_fifoIiEE "
                      "addr 0x%x\n",
                      unsigned(at));
        ObjRef<DesignMemory> memory(fromDescription(description));
        ObjRef<Introspection> space(Introspection::createIntrospection(memory));
        memory->setTypesData(data);
        const DesignNodeHandle* queue = space->getDesignNodeBySystemCPath(String("data.queue"));
        ASSERT_NE(dynamic_cast<const TlmFifoHandle<PrimChannelHandle>*>(queue), nullptr);
        const StlRootHandleBase* root = queue->getStlRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getAddressedLambdaAndType(), nullptr);
        unsigned elements = 0, sizes = 0;
        struct Walk : _jyx_telva_v2::afs::AFSNodeCollector {
            bool collect(const _jyx_telva_v2::afs::AFSNode* node) override {
                const Handle* h = node->getAFSHandle();
                if (dynamic_cast<const StlElementHandle*>(h) != nullptr) ++*elements;
                if (text(h->getSimpleVisibleName()) == "buffer_size") ++*sizes;
                return true;
            }
            unsigned* elements;
            unsigned* sizes;
        } walk;
        walk.elements = &elements;
        walk.sizes = &sizes;
        queue->getAFSChildren(walk);
        EXPECT_EQ(elements, 0u);
        EXPECT_EQ(sizes, 1u);
        EXPECT_EQ(root->getSize(), 4u) << "the recorded size, registered";
        EXPECT_TRUE(space->getHandlesWithSize().contains(queue));
        EXPECT_EQ(root->getSizeHandle()->getAccessPath(), nullptr);
        EXPECT_EQ(root->getSizeHandle()->createTrace(), nullptr);
    }
    _jyx_telva_object::Finalizer::run();
    debuggee::deleteInterpreter(interp);
}

}  // namespace
}  // namespace systemc_test
