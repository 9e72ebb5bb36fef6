// The names a handle is known by: descriptors, visible-name descriptors,
// namespace descriptors, paths and path strings, SystemC paths, and the two
// debugging prints.
#include <gtest/gtest.h>

#include <string>

#include "afs/AFSSession.h"
#include "afs/AfsTestFixture.h"
#include "afs/Handle.h"
#include "afs/TestTree.h"

namespace afs_test {
namespace {

// Checks that the several ways of naming one handle agree with each other. The fixture builds a
// small tree in a TestNamespace, opens a default AFSSession on it and resolves textual paths to
// handles through that session; most of the tests then compare exact strings, so a change of
// quoting, order or separator shows up as a failure. The tree is chosen for its odd nodes: two
// without a name and one without a kind. Handles without a parent are built by hand, since the
// tree cannot supply them.
class HandleNamesTest : public AfsTest {
  protected:
    // Design: cpu (module) with regs (field) with 3 (index), a dereference
    // (no name), a return value (no name), and x (no kind).
    void SetUp() override {
        // The tree is built from the leaves up because each shape is copied into its parent's
        // child list. A code set on index after regs was made would not reach the copy inside
        // regs. Shapes whose code is left alone show 'a' in the expected descriptors.
        AfsTest::SetUp();
        NodeShape index{"index", "3", {}};
        index.code = 'e';
        NodeShape regs{"field", "regs", {index}};
        regs.code = 'c';
        NodeShape deref{"deref", "", {}};
        deref.code = 'd';
        deref.unnamed = true;
        NodeShape ret{"return", "", {}};
        ret.code = 'j';
        ret.unnamed = true;
        NodeShape bare{"", "x", {}};
        ns = new TestNamespace(
            NodeShape{"root", "Design", {NodeShape{"module", "cpu", {regs, deref, ret, bare}}}});
        // Must follow the assignment of ns, as the session is obtained for that namespace and
        // handle() resolves each path through it.
        parser = afs::getDefaultAFSSession(ns);
    }
    void TearDown() override {
        // References are dropped in the reverse order of SetUp: the session before the namespace
        // it was obtained for, and both before the base class tears down.
        parser = nullptr;
        ns = nullptr;
        AfsTest::TearDown();
    }
    // The empty path gives the root, a named node is reached by its name, and an unnamed one by
    // its kind in parentheses, as in "cpu.(deref)". A path that finds nothing is reported here and
    // yields null; ASSERT_NE cannot be used because it needs a function returning void. The
    // pointer is raw and does not keep the handle alive.
    const systemc::Handle* handle(const char* path) {
        const afs::AFSNode* node = parser->getAFSNode(String(path));
        EXPECT_NE(node, nullptr) << path;
        return node == nullptr ? nullptr : node->getAFSHandle();
    }
    static std::string descriptor(const systemc::Handle* h) {
        TclObject list;
        // The handle appends to the list it is given, so the list starts empty and the result
        // holds this chain alone, root first.
        list.makeEmptyList();
        return h->pushDescriptorElements(list).getString();
    }
    static std::string visibleNames(const systemc::Handle* h) {
        TclObject list;
        list.makeEmptyList();
        return h->pushVisibleNameDescriptorElements(list).getString();
    }

    ObjRef<TestNamespace> ns;
    ConstObjRef<afs::AFSSession> parser;
};

TEST_F(HandleNamesTest, NamesAlongTheChain) {
    struct Case {
        const char* path;
        const char* descriptor;
        const char* visibleNames;
        const char* afsPath;
        const char* afsPathString;
        const char* systemCPath;
    };
    // The root stays in every descriptor but drops out of the other forms once something lies
    // below it: "cpu" gives "{a Design} {a cpu}" yet the SystemC path "cpu". An unnamed node
    // leaves its separator behind, so the dereference and the return value share the path "cpu."
    // and differ only in descriptor and AFS path. The kindless x keeps an empty kind in the list
    // form and loses the parentheses in the string form.
    const Case cases[] = {
        {"", "{a Design}", "Design", "{root Design}", "(root)Design", "Design"},
        {"cpu", "{a Design} {a cpu}", "cpu", "{module cpu}", "(module)cpu", "cpu"},
        {"cpu.regs", "{a Design} {a cpu} {c regs}", "cpu regs", "{module cpu} {field regs}",
         "(module)cpu.(field)regs", "cpu.regs"},
        {"cpu.regs.3", "{a Design} {a cpu} {c regs} {e 3}", "cpu regs 3",
         "{module cpu} {field regs} {index 3}", "(module)cpu.(field)regs.(index)3", "cpu.regs.3"},
        {"cpu.(deref)", "{a Design} {a cpu} {d {}}", "cpu {}", "{module cpu} {deref {}}",
         "(module)cpu.(deref)", "cpu."},
        {"cpu.(return)", "{a Design} {a cpu} {j {}}", "cpu {}", "{module cpu} {return {}}",
         "(module)cpu.(return)", "cpu."},
        {"cpu.x", "{a Design} {a cpu} {a x}", "cpu x", "{module cpu} {{} x}", "(module)cpu.x",
         "cpu.x"},
    };
    for (const Case& c : cases) {
        const systemc::Handle* h = handle(c.path);
        // The failure was already recorded by handle(), so the remaining cases still run.
        if (h == nullptr) continue;
        EXPECT_EQ(descriptor(h), c.descriptor) << c.path;
        EXPECT_EQ(visibleNames(h), c.visibleNames) << c.path;
        // The texts the track specification carries.
        EXPECT_EQ(std::string(h->getDescriptorString().c_str()), c.descriptor) << c.path;
        EXPECT_EQ(std::string(h->getVisibleNameDescriptorString().c_str()), c.visibleNames)
            << c.path;
        EXPECT_EQ(std::string(h->getHandleAFSPath().getString()), c.afsPath) << c.path;
        EXPECT_EQ(std::string(h->getHandleAFSPathString().c_str()), c.afsPathString) << c.path;
        EXPECT_EQ(std::string(h->getSystemCPath().c_str()), c.systemCPath) << c.path;
    }
    const systemc::Handle* regs = handle("cpu.regs");
    // These two describe the handle's own step only, without its ancestors.
    EXPECT_EQ(std::string(regs->getHandleDescriptor().getString()), "c regs");
    EXPECT_EQ(std::string(regs->getHandleAFSDescriptor().getString()), "field regs");
    EXPECT_EQ(std::string(regs->getVisibleName().c_str()), "visible regs");
    EXPECT_EQ(regs->getScPathSeparator(), '.');
    // The track specification sent to the simulation carries these names.
    TclObject track = regs->getDbTrackSpecificationAsTclObject();
    // An assertion that ends the test, because the reads below index up to element 7. Elements 3
    // and 4 are not compared.
    ASSERT_EQ(track.getElementCount(), 8);
    EXPECT_EQ(std::string(track.getElement(0).getString()), "{a Design} {a cpu} {c regs}");
    // The tree's visible name differs from the simple name "regs", so mixing up elements 1 and 2
    // would be noticed.
    EXPECT_EQ(std::string(track.getElement(1).getString()), "visible regs");
    EXPECT_EQ(std::string(track.getElement(2).getString()), "regs");
    EXPECT_EQ(std::string(track.getElement(5).getString()), "4");
    EXPECT_EQ(std::string(track.getElement(6).getString()), "1");
    EXPECT_EQ(std::string(track.getElement(7).getString()), "cpu regs");
}

TEST_F(HandleNamesTest, StandAloneDescriptors) {
    // A handle at a fixed address without a parent, as the stand-alone
    // kinds are.
    struct StandAlone : TestHandle {
        // Accessible is a virtual base, so the most derived class has to initialize it itself; the
        // initializer inside TestHandle is ignored here.
        StandAlone(const NodeShape* shape, uint32_t address)
            : Accessible(nullptr), TestHandle(nullptr, nullptr, shape), address(address) {}
        // Replaces only the handle's own step. getDescriptorString is expected to pick it up and
        // wrap it as the single element of its list.
        TclObject getHandleDescriptor() const override {
            return getStandAloneHandleDescriptor(address, String("4User"));
        }
        uint32_t address;
    };
    NodeShape shape{"standalone", "buf", {}};
    shape.code = 'o';
    // Addresses appear as signed 32-bit decimals, so those from 0x80000000 up turn negative:
    // 0x80001000 is 2147487744, and less 4294967296 that is -2147479552.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x1000, "{o buf 4096 4User}"},
        {0x80001000u, "{o buf -2147479552 4User}"},
        {0xffffffffu, "{o buf -1 4User}"},
    };
    for (const auto& c : cases) {
        ConstObjRef<TestHandle> h(new StandAlone(&shape, c.first));
        EXPECT_EQ(std::string(h->getDescriptorString().c_str()), c.second);
        // Address and type text belong to the descriptor alone; with no parent, the other two
        // forms are just the name.
        EXPECT_EQ(std::string(h->getVisibleNameDescriptorString().c_str()), "buf");
        EXPECT_EQ(std::string(h->getSystemCPath().c_str()), "buf");
    }
}

TEST_F(HandleNamesTest, DebugPrints) {
    const systemc::Handle* regs = handle("cpu.regs");
    const systemc::Handle* cpu = handle("cpu");
    const systemc::Handle* root = ns->getRoot();
    // Starts after the lookups, so that the captured text holds only what the five prints write.
    testing::internal::CaptureStderr();
    jyx_telva_print_handle_full(regs);
    jyx_telva_print_handle_full(root);
    jyx_telva_print_handle_short(regs);
    jyx_telva_print_handle_short(nullptr);
    jyx_telva_print_handle_full(nullptr);
    std::string printed = testing::internal::GetCapturedStderr();
    // One comparison of the whole text also proves that both calls with null print nothing: it
    // ends with the single line of the short print of regs. Handle addresses are expected as
    // decimal long values, and the root's missing parent as 0.
    EXPECT_EQ(printed, "Handle: " + std::to_string(long(regs)) +
                           "\n"
                           " Parent: " +
                           std::to_string(long(cpu)) +
                           "\n"
                           " SystemCPath: cpu.regs\n"
                           " SimpleVisibleName: regs\n"
                           " SimpleSystemCName: regs\n"
                           " VisibleName: visible regs\n"
                           "Handle: " +
                           std::to_string(long(root)) +
                           "\n"
                           " Parent: 0\n"
                           " SystemCPath: Design\n"
                           " SimpleVisibleName: Design\n"
                           " SimpleSystemCName: Design\n"
                           " VisibleName: visible Design\n"
                           " SystemCPath: cpu.regs\n");
}

}  // namespace
}  // namespace afs_test
