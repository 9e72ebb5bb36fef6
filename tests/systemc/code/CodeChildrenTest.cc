// The children code handles make from the type of their value: base-class
// parts, fields, the pointer target, elements and methods, in that order,
// with the members and methods that are left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afs/HandleAFSKinds.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"

namespace code_test {
namespace {

using namespace systemc;

// Method flags: bit 0 "not static", bit 1 "not virtual", bits 4-6 the kind
// (0 constructor, 1 destructor, 2 ordinary).
const uint16_t kVirtual = 0x125;
const uint16_t kPlain = 0x127;
const uint16_t kStatic = 0x126;
const uint16_t kConstructor = 0x107;
const uint16_t kDestructor = 0x117;

class CodeChildrenTest : public CodeHandleTest {
  protected:
    void SetUp() override {
        CodeHandleTest::SetUp();
        b->pointer("P4Base", "4Base");
        b->pointer("P7Derived", "7Derived");
        b->functionType("FvP4BaseE", "v", {"P4Base"});
        b->functionType("FvP7DerivedE", "v", {"P7Derived"});
        b->compound(Type::kClass, "4Base", "Base", 8)
            .field("_vptr.Base", "Pi", 0)
            .field("b", "i", 4)
            .method("f", "FvP4BaseE", kVirtual, "_ZN4Base1fEv")
            .method("g", "FvP4BaseE", kPlain, "_ZN4Base1gEv")
            .method("operator=", "FvP4BaseE", kPlain, "_ZN4BaseaSERKS_")
            .method("operator()", "FvP4BaseE", kPlain, "_ZN4BaseclEv")
            .method("operator", "FvP4BaseE", kPlain, "_ZN4Base8operatorEv")
            .method("operatorValue", "FvP4BaseE", kPlain, "_ZN4Base13operatorValueEv")
            .method("make", "FvP4BaseE", kStatic, "_ZN4Base4makeEv")
            .method("Base", "FvP4BaseE", kConstructor, "_ZN4BaseC2Ev")
            .method("~Base", "FvP4BaseE", kDestructor, "_ZN4BaseD2Ev")
            .done();
        b->compound(Type::kClass, "11mb_registerIjE", "mb_register<unsigned int>", 16)
            .field("m_from", "i", 0)
            .done();
        b->array("A2_11mb_registerIjE", "11mb_registerIjE", 0, 1);
        b->compound(Type::kClass, "7Derived", "Derived", 64)
            .base("4Base", types::build::Bytes{0x23, 0x00})
            .field("p", "Pi", 8)
            .field("a", "A4_i", 12)
            .field("x", "i", 28)
            .staticField("count", "i", "_ZN7Derived5countE", "Derived::count")
            .field("r", "11mb_registerIjE", 32)
            .field("regs", "A2_11mb_registerIjE", 48)
            .method("f", "FvP4BaseE", kVirtual, "_ZN7Derived1fEv")
            .method("g", "FvP7DerivedE", kPlain, "_ZN7Derived1gEv")
            .done();
        b->functionType("FvP3ModE", "v", {"P3Mod"});
        b->pointer("P3Mod", "3Mod");
        b->compound(Type::kClass, "N7sc_core9sc_moduleE", "sc_module", 8)
            .field("m_name", "i", 0)
            .method("kernel", "FvP3ModE", kPlain, "_ZN7sc_core9sc_module6kernelEv")
            .done();
        b->compound(Type::kClass, "3Mod", "Mod", 12)
            .base("N7sc_core9sc_moduleE", types::build::Bytes{0x23, 0x00})
            .method("run", "FvP3ModE", kPlain, "_ZN3Mod3runEv")
            .done();
    }

    // The children of `h`, each "(kind)simple-name".
    static std::vector<std::string> children(const Handle* h) {
        struct Names : afs::AFSNodeCollector {
            std::vector<std::string> list;
            bool collect(const afs::AFSNode* node) override {
                const Handle* c = node->getAFSHandle();
                list.push_back("(" + str(c->getHandleAFSKind()) + ")" +
                               str(c->getSimpleVisibleName()));
                return true;
            }
        } names;
        h->getAFSChildren(names);
        return names.list;
    }
    const FieldHandle* member(const Parent* parent, const char* typeName, const char* name) {
        ConstObjRef<LambdaAndType> p(path(typeName));
        return own(new Leaf<FieldHandle>(p, parent, String(name), p));
    }
};

TEST_F(CodeChildrenTest, BasesFieldsAndMethodsInOrder) {
    const Parent* root = top("7Derived");
    const FieldHandle* d = member(root, "7Derived", "d");
    // The virtual f is the derived one alone; g twice (not virtual);
    // operators, static methods, constructors and destructors left out;
    // operatorValue kept; "_vptr." members and static members left out.
    EXPECT_EQ(children(d),
              (std::vector<std::string>{"(base)Base", "(field)p", "(field)a", "(field)x",
                                        "(field)r", "(field)regs", "(method)f()", "(method)g()",
                                        "(method)g()", "(method)operatorValue()"}));
    const Handle* f = d->getHandleChild(String("_ZN7Derived1fEv"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getTraceOrigin(), 2u);
    // The base part opens into its own fields and methods.
    const Handle* base = d->getHandleChild(String("Base"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(children(base), (std::vector<std::string>{"(field)b", "(method)f()", "(method)g()",
                                                        "(method)operatorValue()"}));
}

TEST_F(CodeChildrenTest, PointersArraysAndRegisters) {
    const Parent* root = top("7Derived");
    const FieldHandle* d = member(root, "7Derived", "d");
    // A pointer gets its target, an array its elements.
    EXPECT_EQ(children(d->getHandleChild(String("p"))), (std::vector<std::string>{"(deref)*p"}));
    EXPECT_EQ(
        children(d->getHandleChild(String("a"))),
        (std::vector<std::string>{"(index)a[0]", "(index)a[1]", "(index)a[2]", "(index)a[3]"}));
    // A range shows the elements it selects; those it no longer shows go.
    const Handle* a = d->getHandleChild(String("a"));
    EXPECT_TRUE(a->setRange(String("1-2")));
    EXPECT_EQ(children(a), (std::vector<std::string>{"(index)a[1]", "(index)a[2]"}));
    // A register member is a register field: kind "field", code 'c',
    // access type 39, no children; an array of registers has plain
    // elements.
    const Handle* r = d->getHandleChild(String("r"));
    ASSERT_NE(dynamic_cast<const MbRegisterHandle<FieldHandle>*>(r), nullptr);
    EXPECT_EQ(str(r->getHandleAFSKind()), "field");
    EXPECT_EQ(r->getHandleSerializationCode(), 'c');
    EXPECT_EQ(r->getAccessType(), 39);
    EXPECT_TRUE(children(r).empty());
    const Handle* regs = d->getHandleChild(String("regs"));
    ASSERT_NE(regs, nullptr);
    const Handle* first = regs->getHandleChild(String("0"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dynamic_cast<const MbRegisterHandleBase*>(first), nullptr);
    EXPECT_NE(dynamic_cast<const IndexHandle*>(first), nullptr);
    EXPECT_EQ(str(first->getVisibleName()), "top.d.regs[0]");
    // The element's own fields follow.
    EXPECT_EQ(children(first), (std::vector<std::string>{"(field)m_from"}));
}

TEST_F(CodeChildrenTest, MethodsStopAtInternalSystemCClasses) {
    const Parent* root = top("3Mod");
    const FieldHandle* m = member(root, "3Mod", "m");
    EXPECT_EQ(children(m), (std::vector<std::string>{"(base)sc_module", "(method)run()"}));
    // The internal base part has no children for users and is not walked.
    const Handle* base = m->getHandleChild(String("sc_module"));
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(base->isAFSTraversable());
    EXPECT_FALSE(base->hasHandleChildren());
    EXPECT_EQ(children(base), (std::vector<std::string>{"(field)m_name"}));
    EXPECT_FALSE(base->mustBeTracedWithParent());
}

TEST_F(CodeChildrenTest, NoTypeNoChildren) {
    const Parent* root = top("7Derived");
    const Handle* bare = own(new Leaf<FieldHandle>(nullptr, root, String("z"), nullptr));
    EXPECT_TRUE(children(bare).empty());
    const Handle* scalar = member(root, "i", "n");
    EXPECT_TRUE(children(scalar).empty());
}

}  // namespace
}  // namespace code_test
