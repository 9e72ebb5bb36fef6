// The identity of every code-handle class (kind, key, code, names,
// descriptors), their visible names, how child finders match them, whether
// they are traced with their parent, their trace origin and walks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afs/HandleAFSKinds.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"
#include "systemc/code/StlSizeHandle.h"

namespace code_test {
namespace {

using namespace systemc;
using types::MethodPointer;
using types::VariablePointer;

// Adds the Unit types and one global variable to the shared types database, and a parent called
// "top" under which the tests hang their handles. A handle whose visible name includes its parents
// therefore starts with "top.".
class CodeHandleIdentityTest : public CodeHandleTest {
  protected:
    // The order matters: the base SetUp creates the builder b, defineUnit fills it, and top()
    // looks up "4Unit" by name, so the type has to be defined before the root is made.
    void SetUp() override {
        CodeHandleTest::SetUp();
        defineUnit(*b);
        b->variable("counter", "counter", "i", "/src/a.cc", 3, {});
        root = top("4Unit", "top");
    }

    // The descriptor element, the namespace descriptor and the visible name.
    static std::string descriptor(const Handle* h) { return h->getHandleDescriptor().getString(); }
    // Unlike the descriptor element, which starts with the code letter, this one starts with the
    // kind's name: "c n" against "field n".
    static std::string nsDescriptor(const Handle* h) {
        return h->getHandleAFSDescriptor().getString();
    }
    static std::string visible(const Handle* h) { return str(h->getVisibleName()); }
    // The mangled name picks exactly one method; the plain name would not do for Unit, which has
    // two methods called set.
    MethodPointer method(const char* physical) {
        return MethodPointer(type("4Unit"), String(physical));
    }

    // Not owning: top() puts the parent into keep, so this pointer is valid until TearDown clears
    // that list.
    const Parent* root = nullptr;
};

// Builds one handle per row and checks its whole identity. Plain and Leaf take the path first and
// pass the remaining arguments to the constructor of the handle class, so in each row what follows
// the first argument is that class's own signature.
TEST_F(CodeHandleIdentityTest, EveryClassNamesItselfAndItsKind) {
    ConstObjRef<LambdaAndType> unit(path("4Unit"));
    ConstObjRef<LambdaAndType> n(unit->accessField("n"));
    ConstObjRef<LambdaAndType> p(unit->accessField("p"));
    // This field, the pointer and the method below are also parents for later rows: the index row
    // derives "n[3]" from the field, the deref row "*p" from the pointer, and the call row
    // "top.run().<=>" from the method.
    const Handle* field = own(new Plain<FieldHandle>(n, root, String("n"), n));
    const Handle* pointer = own(new Plain<FieldHandle>(p, root, String("p"), p));
    const Handle* run = own(new Plain<MethodHandle>(unit, root, unit, method("_ZN4Unit3runEv")));
    // The variable is looked up directly here, so the test binds the types database itself, as
    // type() does around its own lookup.
    types::SetCurrentTypesData bind(b->data());
    VariablePointer counter(b->data(), String("counter"));
    struct Case {
        const char* label;
        const Handle* handle;
        const char* kind;
        // One bit per kind. Rows may share a key: the size and register field rows have the
        // field's 4, and the register return row has the return value's 0x1000.
        uint64_t key;
        char code;
        // A null name shows as "<null>" through str(); the descriptor element of the same row then
        // holds {} in its place.
        const char* serializationName;
        const char* simpleName;
        // Code letter, then serialization name. A standalone handle adds its address and type, the
        // address printed as a signed 32-bit number: 0x80000010 is 2147483664, less 4294967296
        // gives -2147483632.
        const char* descriptor;
        // Kind name, then a readable name where there is one: a method shows "run()" here but its
        // mangled name in the element above, and a base class shows "Unit" instead of "4Unit".
        const char* nsDescriptor;
        // The path through the parents, except that the global variable and the attribute print
        // their own name alone although root is their parent.
        const char* visibleName;
    };
    // clang-format off
    const Case cases[] = {
        {"field", field, "field", 4, 'c', "n", "n", "c n", "field n", "top.n"},
        {"index", own(new Plain<IndexHandle>(n, field, 3ul, n)),
         "index", 128, 'e', "3", "n[3]", "e 3", "index 3", "top.n[3]"},
        {"deref", own(new Plain<DerefHandle>(n, pointer, n)),
         "deref", 64, 'd', "<null>", "*p", "d {}", "deref", "top.p->"},
        {"base", own(new Plain<BaseClassHandle>(unit, root, unit, String("Unit"))),
         "base", 8, 'b', "4Unit", "Unit", "b 4Unit", "base Unit", "top.Unit"},
        {"global", own(new Plain<GlobalVariableHandle>(n, root, n, counter)),
         "global_variable", 2, 'p', "counter", "counter", "p counter", "global_variable counter",
         "counter"},
        {"standalone", own(new Plain<StandAloneHandle>(StandAloneHandle::makePath(0x80000010, type("i")),
                                                       nullptr, String("obj"), 0x80000010l, type("i"))),
         "standalone", 1, 'o', "obj", "obj", "o obj -2147483632 i", "standalone obj", "obj"},
        {"variable", own(new Plain<VariableHandle>(n, root, String("v"))),
         "variable", 0x2000, 'm', "<null>", "<null>", "m {}", "variable {}", "top."},
        {"parameter", own(new Plain<ParameterHandle>(n, n, root, String("a"))),
         "parameter", 0x800, 'i', "a", "a", "i a", "parameter a", "top.a"},
        {"return", own(new Plain<ReturnValueHandle>(n, root, n)),
         "return", 0x1000, 'j', "<null>", "return", "j {}", "return", "top.return"},
        {"method", own(new Plain<MethodHandle>(unit, root, unit, method("_ZN4Unit3runEv"))),
         "method", 0x100, 'h', "_ZN4Unit3runEv", "run()", "h _ZN4Unit3runEv", "method run()",
         "top.run()"},
        {"attribute", own(new Leaf<AttributeHandle>(nullptr, root, String("power"))),
         "attribute", 0x4000, 'g', "power", "power", "g power", "attribute power", "power"},
        {"size", own(new Leaf<StlSizeHandle>(n, root, n)),
         "field", 4, 'c', "size", "size", "c size", "field size", "top.size"},
        {"register field", own(new Leaf<MbRegisterHandle<FieldHandle>>(n, n, root, String("r"), n)),
         "field", 4, 'c', "r", "r", "c r", "field r", "top.r"},
        {"register return", own(new Leaf<MbRegisterHandle<ReturnValueHandle>>(n, n, root, n)),
         "return", 0x1000, 'j', "<null>", "return", "j {}", "return", "top.return"},
        {"call", own(new Plain<MethodCallHandle>(n, run, n)),
         "method_call", 0x200, 'k', "<null>", "<=>", "k {}", "method_call", "top.run().<=>"},
        {"start time", own(new Plain<MethodStartTimeHandle>(n, run, n)),
         "method_start_time", 0x400, 'w', "@start_time@", "@start_time@", "w @start_time@",
         "method_start_time", "top.run().@start_time@"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Handle* h = c.handle;
        EXPECT_EQ(str(h->getHandleAFSKind()), c.kind);
        EXPECT_EQ(h->getHandleAFSKey(), c.key);
        EXPECT_EQ(h->getHandleSerializationCode(), c.code);
        EXPECT_EQ(str(h->getHandleSerializationName()), c.serializationName);
        EXPECT_EQ(str(h->getSimpleVisibleName()), c.simpleName);
        EXPECT_EQ(descriptor(h), c.descriptor);
        EXPECT_EQ(nsDescriptor(h), c.nsDescriptor);
        EXPECT_EQ(visible(h), c.visibleName);
        // The kind's name and the code letter both select the handle's key.
        EXPECT_EQ(HandleAFSKinds::getAFSKindKey(h->getHandleAFSKind()), c.key);
        // The code is a single char, so it is first made into a string of length one.
        EXPECT_EQ(HandleAFSKinds::getAFSKindKey(String(std::string(1, c.code).c_str())), c.key);
    }
}

TEST_F(CodeHandleIdentityTest, AReturnValueIsFoundByItsDescriptorsEmptyName) {
    // Its descriptor element is {j {}}: the empty name finds it again, as
    // "return" does; another name does not.
    ConstObjRef<LambdaAndType> n(path("i"));
    // A field handle serves as the parent, since only the child lookup matters. Plain creates no
    // children, so the adopted return value is the only one to be found.
    const auto* method = own(new Plain<FieldHandle>(n, root, String("m"), n));
    const Handle* ret = own(new Plain<ReturnValueHandle>(n, method, n));
    // own() only keeps a handle alive; adopt() is what makes it visible to findHandleChild.
    method->adopt(ret);
    const uint64_t key = HandleAFSKinds::getAFSKindKey(String("j"));
    EXPECT_EQ(method->findHandleChild(key, String("")), ret);
    EXPECT_EQ(method->findHandleChild(key, String()), ret);
    EXPECT_EQ(method->findHandleChild(key, String("return")), ret);
    EXPECT_EQ(method->findHandleChild(key, String("x")), nullptr);
}

TEST_F(CodeHandleIdentityTest, WhatATracedCallRecordsIsFoundByItsKind) {
    // A method's children in their order: a parameter, the return value,
    // the call, the start time.
    ConstObjRef<LambdaAndType> n(path("i"));
    const auto* method = own(new Plain<FieldHandle>(n, root, String("m"), n));
    const Handle* a = own(new Plain<ParameterHandle>(n, n, method, String("a")));
    const Handle* ret = own(new Plain<ReturnValueHandle>(n, method, n));
    const Handle* call = own(new Plain<MethodCallHandle>(n, method, n));
    const Handle* start = own(new Plain<MethodStartTimeHandle>(n, method, n));
    // The order decides the searches over every kind. The call accepts any name, so it hides
    // whatever follows it: "@start_time@" yields the call there, while kind "w" reaches the start
    // time. "return" yields the return value only because that child comes before the call.
    for (const Handle* child : {a, ret, call, start}) method->adopt(child);
    struct Case {
        const char* kind;  // a kind letter; null: every kind
        const char* name;  // null: no name
        const Handle* found;
    };
    // clang-format off
    const Case cases[] = {
        {"k", nullptr, call},   {"k", "", call},   {"k", "anything", call},
        {"j", nullptr, ret},    {"j", "return", ret},  {"j", "foo", nullptr},
        {"w", nullptr, start},  {"w", "method_start_time", start},
        {"w", "@start_time@", start},  // the name its descriptor element carries
        {"w", "start_time", nullptr},  {"w", "<=>", nullptr},
        // Every kind: the first child that takes the name; the call child
        // takes any name the others refuse.
        {nullptr, "a", a},      {nullptr, "return", ret},  {nullptr, "nothing", call},
        {nullptr, "@start_time@", call},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind ? c.kind : "any") + " " + (c.name ? c.name : "(none)"));
        const uint64_t key =
            c.kind ? HandleAFSKinds::getAFSKindKey(String(c.kind)) : HandleAFSKinds::kAllKinds;
        EXPECT_EQ(method->findHandleChild(key, c.name ? String(c.name) : String()), c.found);
    }
    // Each descriptor element finds its child again under the method.
    for (const Handle* child : {ret, call, start}) {
        // Round trip: element 0 gives the key and element 1 the name. For the return value, {j {}}
        // becomes key 0x1000 with an empty name, which must lead back to the same handle.
        const TclObject element = child->getHandleDescriptor();
        const uint64_t key = HandleAFSKinds::getAFSKindKey(element.getElement(0).getString());
        EXPECT_EQ(method->findHandleChild(key, element.getElement(1).getString()), child)
            << element.getString();
    }
    // Traced together with their method; their TLM kinds.
    EXPECT_TRUE(call->mustBeTracedWithParent());
    EXPECT_TRUE(start->mustBeTracedWithParent());
    EXPECT_EQ(ret->getTlmKind(), 1u);
    EXPECT_EQ(call->getTlmKind(), 0u);
    EXPECT_EQ(start->getTlmKind(), 3u);
    EXPECT_EQ(str(call->getHandleAFSCanonicalName()), "method_call");
    EXPECT_EQ(str(start->getHandleAFSCanonicalName()), "method_start_time");
}

TEST_F(CodeHandleIdentityTest, VisibleNamesAlongPointersAndElements) {
    // top.u.p is a Point*: its target prints "->", a field of the target
    // then adds "." and its name; elements print their index in brackets.
    ConstObjRef<LambdaAndType> unit(path("4Unit"));
    // Leaf and not Plain, because the lookups below need the children that the handle creates from
    // the members of Unit.
    const Handle* u = own(new Leaf<FieldHandle>(unit, root, String("u"), unit));
    const Handle* p = u->getHandleChild(String("p"));
    ASSERT_NE(p, nullptr);
    // A pointer's target is looked up under the name "*".
    const Handle* target = p->getHandleChild(String("*"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(visible(target), "top.u.p->");
    const Handle* x = target->getHandleChild(String("x"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(visible(x), "top.u.p->.x");
    // The SystemC path leaves out "top" and writes the target as a step of its own, "*p", where
    // the visible name has "->".
    EXPECT_EQ(str(x->getSystemCPath()), "u.p.*p.x");
    const Handle* pt = u->getHandleChild(String("pt"));
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(visible(pt->getHandleChild(String("y"))), "top.u.pt.y");
    // A field whose parent is no handle prints its own name alone.
    ConstObjRef<LambdaAndType> n(path("i"));
    EXPECT_EQ(visible(own(new Plain<FieldHandle>(n, nullptr, String("alone"), n))), "alone");
    // An index prints its brackets after its parent's name, so without a parent neither name shows
    // the 2: the visible name is empty and the simple one null.
    EXPECT_EQ(visible(own(new Plain<IndexHandle>(n, nullptr, 2ul, n))), "");
    EXPECT_EQ(str(own(new Plain<IndexHandle>(n, nullptr, 2ul, n))->getSimpleVisibleName()),
              "<null>");
}

}  // namespace
}  // namespace code_test
