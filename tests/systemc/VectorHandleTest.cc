// sc_vectors and the run-time's tracers in the design namespace: a vector
// answers for its elements (its parent's children NAME_0, NAME_1, ...
// without a gap), by index and by their own names, and a tracer's two
// sockets are design objects.
#include <gtest/gtest.h>

#include <string>

#include "systemc/NamespaceTestSupport.h"
#include "systemc/PortHandle.h"

namespace systemc_test {
namespace {

// Vectors of signals and of modules (one with a gap after its second
// element), an empty one, an unknown object that is no vector with a
// sibling named like an element, and a tracer between two sockets.
const char kVectors[] =
    "design D separator .\n"
    "module top top type 3Top\n"
    "module top.f f parent top\n"
    "unknown top.f.hits hits parent top.f"
    " type N7sc_core9sc_vectorINS_9sc_signalIiLNS_16sc_writer_policyE0EEEEE\n"
    "prim top.f.hits_0 hits_0 parent top.f sub 1\n"
    "prim top.f.hits_1 hits_1 parent top.f sub 1\n"
    "prim top.f.hits_2 hits_2 parent top.f sub 1\n"
    "unknown top.f.mem mem parent top.f type N7sc_core9sc_vectorI6MemoryEE\n"
    "module top.f.mem_0 mem_0 parent top.f\n"
    "module top.f.mem_1 mem_1 parent top.f\n"
    "module top.f.mem_3 mem_3 parent top.f\n"
    "unknown top.f.none none parent top.f type N7sc_core9sc_vectorI6MemoryEE\n"
    "unknown top.f.thing thing parent top.f type 5Thing\n"
    "prim top.f.thing_0 thing_0 parent top.f sub 1\n"
    "module top.tr tr parent top sub 2\n"
    "tsocket top.tr.target_socket target_socket parent top.tr pairs P\n"
    "isocket top.tr.initiator_socket initiator_socket parent top.tr pairs Q\n"
    "module top.cpu cpu parent top\n"
    "isocket top.cpu.s s parent top.cpu pairs P\n"
    "module top.mem mem parent top\n"
    "tsocket top.mem.s s parent top.mem pairs Q\n"
    "pair P initiator top.cpu.s target top.tr.target_socket\n"
    "pair Q initiator top.tr.initiator_socket target top.mem.s\n";

class VectorHandleTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        load(kVectors);
    }
    // The SystemC path of what `path` (the path shorthand) names; "" for
    // nothing.
    std::string found(const char* path) {
        const Handle* handle = introspection->getHandleByVisibleName(String(path));
        return handle == nullptr ? "" : text(handle->getSystemCPath());
    }
};

TEST_F(VectorHandleTest, PathsReachElementsByIndexAndByTheirOwnNames) {
    struct Case {
        const char* path;
        const char* object;  // "" for nothing
    };
    // clang-format off
    const Case cases[] = {
        {"top.f.hits",        "top.f.hits"},
        {"top.f.hits[0]",     "top.f.hits_0"},
        {"top.f.hits[2]",     "top.f.hits_2"},
        {"top.f.hits_1",      "top.f.hits_1"},
        {"top.f.hits[3]",     ""},             // past the last element
        {"top.f.mem[1]",      "top.f.mem_1"},
        {"top.f.mem[3]",      ""},             // after the gap: no element
        {"top.f.mem_3",       "top.f.mem_3"},  // still its parent's child
        {"top.f.none[0]",     ""},
        {"top.f.thing[0]",    ""},             // no vector
        {"top.tr.target_socket",    "top.tr.target_socket"},
        {"top.tr.initiator_socket", "top.tr.initiator_socket"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(found(c.path), c.object) << c.path;
}

TEST_F(VectorHandleTest, AVectorCountsItsElementsAndTheyKnowIt) {
    auto* hits = dynamic_cast<const ScVectorHandle*>(node("top.f.hits"));
    auto* mem = dynamic_cast<const ScVectorHandle*>(node("top.f.mem"));
    auto* none = dynamic_cast<const ScVectorHandle*>(node("top.f.none"));
    ASSERT_NE(hits, nullptr);
    ASSERT_NE(mem, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(dynamic_cast<const ScVectorHandle*>(node("top.f.thing")), nullptr);
    EXPECT_EQ(hits->getElementCount(), 3u);
    EXPECT_EQ(mem->getElementCount(), 2u);
    EXPECT_EQ(none->getElementCount(), 0u);
    EXPECT_EQ(hits->getElement(1), node("top.f.hits_1"));
    EXPECT_EQ(hits->getElement(3), nullptr);
    // The vector that holds a node.
    struct Case {
        const char* element;
        const ScVectorHandle* vector;
    };
    const Case cases[] = {{"top.f.hits_0", hits},     {"top.f.hits_2", hits},
                          {"top.f.mem_1", mem},       {"top.f.mem_3", nullptr},
                          {"top.f.thing_0", nullptr}, {"top.f.hits", nullptr},
                          {"top.f", nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(ScVectorHandle::holderOf(node(c.element)), c.vector) << c.element;
    // No children of its own, no value of its own.
    EXPECT_TRUE(children(hits).empty());
    EXPECT_EQ(hits->getReallyWatchableHandle(), nullptr);
}

TEST_F(VectorHandleTest, ATracersSocketsAreItsChildrenWithTheirPairs) {
    EXPECT_EQ(children(node("top.tr")),
              (std::vector<std::string>{"(initiator_socket)initiator_socket",
                                        "(target_socket)target_socket"}));
    // Each socket's binding stands for the socket at the other end.
    auto* target = node("top.tr.target_socket");
    const Handle* binding = target->findHandleChild(
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND), String("0"));
    ASSERT_NE(dynamic_cast<const TLMSocketBindingHandle*>(binding), nullptr);
    EXPECT_EQ(dynamic_cast<const TLMSocketBindingHandle*>(binding)->getActual(), node("top.cpu.s"));
}

}  // namespace
}  // namespace systemc_test
