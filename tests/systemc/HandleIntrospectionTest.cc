// Handles below the design namespace ask it through the handle base: the
// namespace itself, its separator, its types database and its marks, also
// for handles that are no design nodes; a handle of another namespace gets
// the defaults.
#include <gtest/gtest.h>

#include "afs/DataTree.h"
#include "lambda/LambdaKinds.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/NamespaceTestSupport.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"

namespace systemc_test {
namespace {

TEST_F(NamespaceTest, HandlesBelowTheDesignAskTheDesignNamespace) {
    load(smallDesign('/'));
    const DesignNodeHandle* cpu = node("top/cpu");
    ASSERT_NE(cpu, nullptr);
    // A handle of data below a module (no design node).
    ConstObjRef<afs_test::DataHandle> data(new afs_test::DataHandle(cpu, "field", "regs"));
    const Handle* h = data.operator->();
    EXPECT_EQ(h->getIntrospection(), introspection.operator->());
    EXPECT_EQ(cpu->Handle::getIntrospection(), introspection.operator->());
    EXPECT_EQ(h->getHandleContext(), static_cast<const HandleContext*>(introspection.operator->()));
    EXPECT_EQ(h->getScPathSeparator(), '/');
    EXPECT_EQ(text(h->getSystemCPath()), "top/cpu/regs");
    EXPECT_EQ(h->getTypesData(), memory->getTypesData());
    EXPECT_FALSE(h->isTraced());
    introspection->markHandleTraced(h);
    EXPECT_TRUE(h->isTraced());
    introspection->unmarkHandleTraced(h);
    EXPECT_FALSE(h->isTraced());
    EXPECT_FALSE(h->areBindingsMethodsTraced());
    introspection->markBindingsMethodsTraced(h);
    EXPECT_TRUE(h->areBindingsMethodsTraced());
    introspection->unmarkBindingsMethodsTraced(h);

    // Another namespace's handle has no design namespace.
    ObjRef<afs_test::TestNamespace> other(
        new afs_test::TestNamespace(afs_test::NodeShape{"root", "r", {}}));
    ConstObjRef<afs_test::DataHandle> x(new afs_test::DataHandle(other->getRoot(), "field", "x"));
    EXPECT_EQ(x->getIntrospection(), nullptr);
    EXPECT_EQ(x->getScPathSeparator(), '.');
}

// Counts the steps of a walk by SystemC path.
class CountingVisitor : public TraceVisitor {
  public:
    void preVisit(const Handle* h) override {
        pre.push_back(text(h->getSystemCPath()));
        TraceVisitor::preVisit(h);
    }
    void visitScalar(const Handle*) override { ++scalars; }
    std::vector<std::string> pre;
    int scalars = 0;
};

TEST_F(NamespaceTest, TheTraceWalkOverModules) {
    load(smallDesign('.'));
    // Design nodes are not traced with their parent: the walk of a module
    // wraps the module alone, and data below it is walked.
    const DesignNodeHandle* cpu = node("top.cpu");
    ASSERT_NE(cpu, nullptr);
    CountingVisitor modules;
    node("top")->trace(modules);
    EXPECT_EQ(modules.pre, std::vector<std::string>{"top"});
    EXPECT_EQ(modules.scalars, 0);
    ConstObjRef<afs_test::DataHandle> inner(new afs_test::DataHandle(cpu, "field", "inner"));
    cpu->addChild(inner);
    CountingVisitor withData;
    cpu->trace(withData);
    EXPECT_EQ(withData.pre, (std::vector<std::string>{"top.cpu", "top.cpu.inner"}));
    // No traceable value below: not acquirable, and remembered so.
    EXPECT_FALSE(cpu->isAcquirable());
    EXPECT_FALSE(cpu->isAcquirable());
    EXPECT_FALSE(introspection->getDesignRoot()->isAcquirable());
}

TEST_F(NamespaceTest, RangesFromTheDesignNamespacesAdviser) {
    load(smallDesign('.'));
    using _jyx_telva_v2::types::build::Type;
    _jyx_telva_v2::types::build::TypesBuilder b;
    b.objectFile("/build/a.out");
    b.builtin(Type::kInt, "i", 4);
    b.array("[0..9]i", "i", 0, 9);
    _jyx_telva_v2::types::SetCurrentTypesData bind(b.data());
    struct Adviser : HandleRangeAdviser {
        String getHandleRangeString(const char* visible, const char* type) const override {
            asked.push_back(std::string(visible) + "|" + (type == nullptr ? "" : type));
            return String("end-2");
        }
        mutable std::vector<std::string> asked;
    };
    ObjRef<Adviser> adviser(new Adviser);
    introspection->setHandleRangeAdviser(adviser);
    const DesignNodeHandle* cpu = node("top.cpu");
    ConstObjRef<afs_test::DataHandle> regs(new afs_test::DataHandle(
        cpu, "field", "regs",
        new _jyx_telva_v2::types::LambdaAndType(
            new _jyx_telva_v2::lambda::FixedPointerLambda(0x4000),
            _jyx_telva_v2::types::TypePointer(b.data(), String("[0..9]i")))));
    EXPECT_EQ(afs_test::childNames(regs), (std::vector<std::string>{"9", "8"}));
    ASSERT_EQ(adviser->asked.size(), 1u);
    EXPECT_EQ(adviser->asked[0],
              text(regs->getVisibleName()) + "|" + text(regs->getTypeVisibleName()));
    EXPECT_EQ(text(regs->getRangeString()), "end-2");
    // A traced element stays when the range shrinks.
    introspection->markHandleTraced(regs->getElementByIndex(8));
    EXPECT_TRUE(regs->setRange(String("end-1")));
    EXPECT_EQ(afs_test::childNames(regs), (std::vector<std::string>{"9", "8"}));
    EXPECT_TRUE(regs->setRange(String("")));
    EXPECT_EQ(afs_test::childNames(regs), (std::vector<std::string>{"8", "0"}));
    introspection->unmarkHandleTraced(regs->getElementByIndex(8));
}

}  // namespace
}  // namespace systemc_test
