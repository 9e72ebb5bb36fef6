// The handle base: TLM kinds, flags at construction, and the value a handle
// reads: the member "m_cur_val" of signal-like channels, special tracing of
// channels at fixed addresses, everything else left as declared. Types come
// from a types database made in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "access/trace/Traceable.h"
#include "afs/AfsTestFixture.h"
#include "afs/Handle.h"
#include "afs/TestTree.h"
#include "lambda/LambdaKinds.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"

namespace afs_test {
namespace {

using _jyx_telva_v2::lambda::FixedPointerLambda;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::build::plusUconst;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;

const uint32_t kObject = 0x4000;

class HandleAccessTest : public AfsTest {
  protected:
    void SetUp() override {
        AfsTest::SetUp();
        b.reset(new TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(Type::kInt, "i", 4);
        b->builtin(Type::kBool, "b", 1);
        // SystemC 2.3.4 keeps the value in the base sc_signal_t.
        b->compound(Type::kStruct, "11sc_signal_tIiE", "sc_signal_t<int>", 16)
            .field("m_cur_val", "i", 8)
            .field("m_new_val", "i", 12)
            .done();
        b->compound(Type::kStruct, "9sc_signalIiE", "sc_signal<int>", 16)
            .base("11sc_signal_tIiE", plusUconst(0))
            .done();
        b->compound(Type::kStruct, "9sc_signalIbE", "sc_signal<bool>", 24).done();
        b->compound(Type::kStruct, "8sc_clockIbE", "sc_clock", 24)
            .field("m_cur_val", "b", 20, 1)
            .done();
        b->compound(Type::kStruct, "7sc_fifoIiE", "sc_fifo<int>", 32)
            .field("m_num_readable", "i", 4)
            .done();
        b->compound(Type::kStruct, "4User", "User", 4).field("m_cur_val", "i", 0).done();
        ns = new TestNamespace(NodeShape{"root", "top", {}});
    }
    void TearDown() override {
        ns = nullptr;
        AfsTest::TearDown();
        b.reset();
    }

    // A path of the type `name` at kObject: fixed, or reached through a
    // pointer (not a fixed address).
    const LambdaAndType* path(const char* name, bool fixed = true) {
        _jyx_telva_v2::types::SetCurrentTypesData bind(b->data());
        const _jyx_telva_v2::lambda::Lambda* at = new FixedPointerLambda(kObject);
        if (!fixed) at = at->deref();
        return new LambdaAndType(at, TypePointer(b->data(), String(name)));
    }
    // A handle on that path under `parent` (the root by default).
    ConstObjRef<TestHandle> handle(const LambdaAndType* path, const TestHandle* parent = nullptr) {
        static const NodeShape shape{"field", "h", {}};
        return new TestHandle(parent != nullptr ? parent : ns->getRoot(), nullptr, &shape, path);
    }

    std::unique_ptr<TypesBuilder> b;
    ObjRef<TestNamespace> ns;
};

TEST_F(HandleAccessTest, TlmKindsAndFlagsAtConstruction) {
    const TestHandle* root = ns->getRoot();
    EXPECT_EQ(root->getTlmKind(), 4u) << "no parent: 4";
    EXPECT_EQ(root->getAFS(), ns.operator->());
    EXPECT_EQ(root->getScPathSeparator(), '.');
    struct KindSix : TestHandle {
        KindSix(const TestHandle* parent, const NodeShape* shape)
            : Accessible(nullptr), TestHandle(parent, nullptr, shape) {
            tlmKind = 6;
        }
    };
    static const NodeShape shape{"attribute", "a", {}};
    ConstObjRef<TestHandle> six(new KindSix(root, &shape));
    ConstObjRef<TestHandle> child(new TestHandle(six, nullptr, &shape));
    EXPECT_EQ(child->getTlmKind(), 6u) << "the parent's";
    // A handle made without a parent has no namespace.
    ConstObjRef<TestHandle> alone(new TestHandle(nullptr, nullptr, &shape));
    EXPECT_EQ(alone->getTlmKind(), 4u);
    EXPECT_EQ(alone->getAFS(), nullptr);
    EXPECT_EQ(alone->getScPathSeparator(), '.');
    for (const TestHandle* h :
         {root, static_cast<const TestHandle*>(child), static_cast<const TestHandle*>(alone)}) {
        EXPECT_EQ(h->getTraceOrigin(), 1u);
        EXPECT_FALSE(h->isSpecialTraced());
        EXPECT_FALSE(h->isRangeComputed());
        EXPECT_FALSE(h->isCreatingChild());
        EXPECT_EQ(h->getRange(), nullptr);
        EXPECT_EQ(h->getDeclaredLambdaAndType(), nullptr);
        EXPECT_EQ(h->getAccessPath(), nullptr);
        EXPECT_EQ(h->getTraceableHandle(), h);
        EXPECT_EQ(h->getWatchableHandle(), h);
        EXPECT_TRUE(h->mustBeTracedWithParent());
        EXPECT_EQ(h->getIODirection(), 3);
        EXPECT_EQ(h->getLastIndexInRange(), -1);
    }
}

TEST_F(HandleAccessTest, TheValueOfSignalLikeChannelsIsTheirCurrentValue) {
    struct Case {
        const char* type;
        bool fixed;
        int32_t readOffset;  // -1: no access path
        const char* typeName;
        unsigned traceOrigin;
        bool specialTraced;
    };
    const Case cases[] = {
        {"9sc_signalIiE", true, 8, "int", 0, true},    // the member of the base class
        {"9sc_signalIiE", false, 8, "int", 1, false},  // redirected, not at a fixed address
        {"8sc_clockIbE", true, 20, "bool", 0, true},
        {"9sc_signalIbE", true, -1, nullptr, 0, true},      // no m_cur_val: no value
        {"7sc_fifoIiE", true, 0, "sc_fifo<int>", 0, true},  // a FIFO is watched as itself
        {"7sc_fifoIiE", false, 0, "sc_fifo<int>", 1, false},
        {"4User", true, 0, "User", 1, false},  // a member of that name changes nothing
    };
    for (const Case& c : cases) {
        const LambdaAndType* declared = path(c.type, c.fixed);
        ConstObjRef<TestHandle> h = handle(declared);
        std::string label = std::string(c.type) + (c.fixed ? " fixed" : " through a pointer");
        EXPECT_EQ(h->getDeclaredLambdaAndType(), declared) << label;
        const LambdaAndType* read = h->getAccessPath();
        if (c.readOffset < 0) {
            EXPECT_EQ(read, nullptr) << label;
            EXPECT_EQ(h->getAccessType(), 0) << label;
            EXPECT_TRUE(h->getTypeName().isNull()) << label;
        } else {
            ASSERT_NE(read, nullptr) << label;
            if (c.fixed) {
                EXPECT_EQ(read->getLambda()->compute(), kObject + uint32_t(c.readOffset)) << label;
            }
            EXPECT_EQ(std::string(h->getTypeName().c_str()), c.typeName) << label;
            EXPECT_EQ(h->getAccessType(), h->computeAccessType()) << label;
            EXPECT_EQ(std::string(h->getTypeVisibleName().c_str()), c.typeName) << label;
        }
        EXPECT_EQ(h->getTraceOrigin(), c.traceOrigin) << label;
        EXPECT_EQ(h->isSpecialTraced(), c.specialTraced) << label;
        EXPECT_FALSE(h->isRangeComputed()) << label;
    }
}

TEST_F(HandleAccessTest, TheDeclaredPathOfTheMostDerivedAccessibleBase) {
    // The constructor without a path takes the accessible base's, and
    // redirects a signal's access as the other one does.
    static const NodeShape shape{"field", "d", {}};
    for (const char* type : {"4User", "9sc_signalIiE"}) {
        const LambdaAndType* declared = path(type);
        ConstObjRef<TestHandle> h(
            new TestHandle(ns->getRoot(), &shape, declared, TestHandle::FromAccessible()));
        EXPECT_EQ(h->getDeclaredLambdaAndType(), declared) << type;
        EXPECT_EQ(h->getAccessPath() == declared, std::string(type) == "4User") << type;
        EXPECT_EQ(h->isSpecialTraced(), std::string(type) != "4User") << type;
    }
}

}  // namespace
}  // namespace afs_test
