// What the code handles do beyond their identity: how child finders match
// them, whether they are traced with their parent, the trace origin that
// spreads down, namespace walks, visitors, the payload's memory access
// creator, register access creators, attributes, stand-alone objects and
// the children of methods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/SpecialAccessCreator.h"
#include "access/SpecialWatches.h"
#include "access/trace/SpecialTraces.h"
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

// Shared ground for the tests below: a types database with Unit, two register types and two types
// that the tracing and walking rules treat as internal, plus an object path (unit) and a top
// handle (root) over Unit. Handles built by the helpers know their parent, but the parent does not
// list them. A test that expects a finder or a walk to reach a handle must also call adopt on the
// parent, and the order of the adopt calls is the order in which children are seen.
class CodeHandleBehaviourTest : public CodeHandleTest {
  protected:
    void SetUp() override {
        CodeHandleTest::SetUp();
        // All types are defined before path and top ask for them by physical name at the end of
        // this method. A new type that unit or root depends on belongs above those two calls.
        defineUnit(*b);
        // Registers: a complete one and one without "m_wordOffset".
        defineRegister(*b);
        // This register type lacks one of the four members a register access needs, yet its name
        // still makes it a register type. That gap between "is a register" and "can be accessed as
        // one" is what the register test checks with it.
        b->compound(Type::kClass, "11mb_registerItE", "mb_register<unsigned short>", 12)
            .field("m_from", "i", 0)
            .field("m_word", "Pj", 4)
            .field("m_mask", "t", 8)
            .done();
        // These two have no members because the tests use them only for what their type is: a
        // container's base and an internal SystemC class. Both are left out when a parent is
        // traced, and the second is also skipped by walks.
        b->compound(Type::kClass, "St12_Vector_baseIiSaIiEE", "_Vector_base<int>", 12).done();
        b->compound(Type::kClass, "N7sc_core9sc_moduleE", "sc_module", 40).done();
        unit = path("4Unit");
        root = top("4Unit");
    }
    void TearDown() override {
        // The reference is dropped before the base fixture tears down what it set up, so the path
        // does not outlive the fixture's own state. A new counted member of this class should be
        // cleared here too.
        unit = nullptr;
        CodeHandleTest::TearDown();
    }

    // Hands back the bare result of accessField, so a caller should put it into a ConstObjRef at
    // once, as field does.
    const LambdaAndType* member(const LambdaAndType* object, const char* name) {
        return object->accessField(name);
    }
    // Parent and object are independent arguments: the parent decides name and inherited marks,
    // the object decides which type the member is looked up in. Tests use this to hang a Unit
    // member below a handle that is itself a plain int.
    const Plain<FieldHandle>* field(const Handle* parent, const LambdaAndType* object,
                                    const char* name) {
        ConstObjRef<LambdaAndType> p(member(object, name));
        return own(new Plain<FieldHandle>(p, parent, String(name), p));
    }
    // The method is chosen by its mangled name, which tells overloads apart: "_ZN4Unit3setEi" and
    // "_ZN4Unit3setEd" give two different handles.
    const MethodHandle* method(const Handle* parent, const char* physical) {
        return own(new Plain<MethodHandle>(unit, parent, unit,
                                           MethodPointer(type("4Unit"), String(physical))));
    }
    // The child of `parent` the exact finder gives for `name`.
    static const Handle* find(const Handle* parent, const char* name) {
        // The finder is itself the collector that the parent feeds its children to, so its answer
        // can be read only after getAFSChildren returns. A null answer covers both "no match" and
        // "several matches that cannot be told apart".
        ConcreteChildFinder finder{String(name)};
        parent->getAFSChildren(finder);
        return finder.getResult();
    }

    ConstObjRef<LambdaAndType> unit;
    const Parent* root = nullptr;
};

// Builds one small tree with a handle of each class and looks names up in it. Results are compared
// by pointer, so a finder that returned an equal but different handle would fail.
TEST_F(CodeHandleBehaviourTest, FindersMatchEachClassByItsNames) {
    const FieldHandle* n = field(root, unit, "n");
    ConstObjRef<LambdaAndType> array(path("A4_i"));
    const Parent* holder = own(new Parent(root, "buf", array));
    root->adopt(holder);
    std::vector<const Handle*> elements;
    // Four elements with indices 0 to 3, adopted in that order. This makes "3" the last name that
    // matches and "4" the first one past the end.
    for (unsigned long i = 0; i < 4; ++i) {
        ConstObjRef<LambdaAndType> e(array->accessIndexElement(i));
        elements.push_back(own(new Plain<IndexHandle>(e, holder, i, e)));
        holder->adopt(elements.back());
    }
    // The pointer field is never adopted by root; the cases below use it directly as the parent,
    // so only its single child, the target, takes part.
    const Plain<FieldHandle>* p = field(root, unit, "p");
    ConstObjRef<LambdaAndType> target(p->getAccessPath()->accessAddressed());
    const Handle* deref = own(new Plain<DerefHandle>(target, p, target));
    p->adopt(deref);
    ConstObjRef<LambdaAndType> basePath(path("5Point"));
    const Handle* base = own(new Plain<BaseClassHandle>(basePath, root, basePath, String("Point")));
    // The stand-alone object has no parent of its own, but root adopts it below all the same. It
    // is therefore really offered to the finder, and the null expected for "obj" shows that the
    // finder refuses it, not that it was absent.
    const Handle* standalone = own(new Plain<StandAloneHandle>(
        StandAloneHandle::makePath(0x2000, type("i")), nullptr, String("obj"), 0x2000l, type("i")));
    const Handle* run = method(root, "_ZN4Unit3runEv");
    const Handle* setInt = method(root, "_ZN4Unit3setEi");
    const Handle* setDouble = method(root, "_ZN4Unit3setEd");
    // The cast gives the braced list one element type, without which the loop would not compile.
    // set(int) comes before set(double) here, and the wildcard check at the end relies on that
    // order.
    for (const Handle* h : {(const Handle*)n, base, standalone, run, setInt, setDouble})
        root->adopt(h);

    struct Case {
        const Handle* parent;
        const char* name;
        const Handle* expected;
    };
    // clang-format off
    const Case cases[] = {
        {root, "n", n},
        {holder, "3", elements[3]},          // the index as a number
        {holder, "index3", elements[3]},     // "index" and the index
        {holder, "", elements[0]},           // no name: element 0 only
        {holder, "index", nullptr},
        {holder, "4", nullptr},
        {p, "deref", deref},
        {p, "*", deref},
        {p, "", deref},
        {root, "5Point", base},              // the type's physical name
        {root, "Point", base},               // its visible name and tag
        {root, "obj", nullptr},              // stand-alone: never found
        {root, "_ZN4Unit3runEv", run},       // mangled name
        {root, "run()", run},                // full name (no arguments)
        {root, "run", run},                  // plain name: the only candidate
        {root, "set(int)", setInt},          // full names tell overloads apart
        {root, "set(double)", setDouble},
        {root, "_ZN4Unit3setEd", setDouble},
        {root, "set", nullptr},              // two overloads: undecided
        {root, "set()", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For a plain name the finder has to see all children before it can decide: "run" has one
        // candidate and is found, "set" has two and yields null, while "set(int)" matches a full
        // name and is settled at once by that.
        EXPECT_EQ(find(c.parent, c.name), c.expected);
    }
    // The wildcard finder accepts every candidate of a plain name.
    std::vector<const afs::AFSNode*> found;
    // A class local to a function cannot use the function's local variables, so the list is handed
    // in through a pointer, which must be set before the walk starts. Returning true asks for
    // further nodes; with false the second overload could be missed.
    struct Into : _jyx_telva_utl::Collector<const afs::AFSNode*> {
        std::vector<const afs::AFSNode*>* out;
        bool collect(const afs::AFSNode* node) override {
            out->push_back(node);
            return true;
        }
    } into;
    into.out = &found;
    ChildrenFinderWithWildcards wildcard(HandleAFSKinds::kAllKinds, String("set"), &into);
    root->getAFSChildren(wildcard);
    // The same name "set" that the exact finder left undecided gives both overloads here, in the
    // order root adopted them.
    EXPECT_EQ(found, (std::vector<const afs::AFSNode*>{setInt, setDouble}));
}

// Checks the rule, class by class, for whether tracing a parent takes a child along. Among fields,
// an int pointer stays out while a char pointer, a structure and a pointer opened as an array come
// in; an array element comes in even when it is an int pointer. Targets, variables, methods and
// sizes have to be traced by themselves.
TEST_F(CodeHandleBehaviourTest, WhatIsTracedWithItsParent) {
    ConstObjRef<LambdaAndType> regPath(path("11mb_registerIjE"));
    ConstObjRef<LambdaAndType> pointerPath(path("Pi"));
    ConstObjRef<LambdaAndType> vectorBase(path("St12_Vector_baseIiSaIiEE"));
    ConstObjRef<LambdaAndType> module(path("N7sc_core9sc_moduleE"));
    ConstObjRef<LambdaAndType> point(path("5Point"));
    // This element is reached by indexing through a pointer, not by selecting from an array type,
    // which is how the members of a pointer's range are addressed.
    ConstObjRef<LambdaAndType> element(pointerPath->accessIndexed(2));
    const FieldHandle* opened = field(root, unit, "p");
    // The access type is part of the handle's own state, so this needs a handle apart from the
    // "int* field" case. That case calls field again and gets a fresh handle for the same member,
    // still with its original access type and therefore not traced.
    const_cast<FieldHandle*>(opened)->setAccessType(32);  // a pointer opened as an array
    struct Case {
        const char* label;
        const Handle* handle;
        bool traced;
    };
    // clang-format off
    const Case cases[] = {
        {"int field", field(root, unit, "n"), true},
        {"int* field", field(root, unit, "p"), false},
        {"char* field", field(root, unit, "s"), true},
        {"struct field", field(root, unit, "pt"), true},
        {"pointer opened as an array (32)", opened, true},
        {"int* element (19)", own(new Plain<IndexHandle>(pointerPath, root, 1ul, pointerPath)), true},
        {"element of a pointer's range", own(new Plain<IndexHandle>(element, root, 2ul, element)), true},
        {"field without path", own(new Plain<FieldHandle>(nullptr, root, String("z"), nullptr)), false},
        {"register field (special access)",
         own(new Leaf<MbRegisterHandle<FieldHandle>>(regPath, regPath, root, String("r"), regPath)), true},
        {"container base", own(new Plain<BaseClassHandle>(vectorBase, root, vectorBase, String("_Vector_base"))), false},
        {"internal SystemC base", own(new Plain<BaseClassHandle>(module, root, module, String("sc_module"))), false},
        {"other base", own(new Plain<BaseClassHandle>(point, root, point, String("Point"))), true},
        {"pointer target", own(new Plain<DerefHandle>(point, root, point)), false},
        {"variable", own(new Plain<VariableHandle>(point, root, String("v"))), false},
        {"parameter", own(new Plain<ParameterHandle>(point, point, root, String("a"))), true},
        {"return value", own(new Plain<ReturnValueHandle>(point, root, point)), true},
        {"method", method(root, "_ZN4Unit3runEv"), false},
        {"attribute", own(new Leaf<AttributeHandle>(nullptr, root, String("power"))), true},
        {"size", own(new Leaf<StlSizeHandle>(pointerPath, root, pointerPath)), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.handle->mustBeTracedWithParent(), c.traced);
    }
}

// The origin is inherited through the parent chain and not read from the access path, so each
// check builds a handle under a chosen parent and asks for its mark.
TEST_F(CodeHandleBehaviourTest, TraceOriginSpreadsDownFromMethodsAndAttributes) {
    struct Case {
        unsigned parentOrigin;
        unsigned childOrigin;
    };
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.parentOrigin);
        // The third argument sets the origin of the top handle itself. With 2, for example, field
        // n below it must answer 2, and so must pt below n.
        const Parent* parent = top("4Unit", "top", c.parentOrigin);
        const FieldHandle* n = field(parent, unit, "n");
        EXPECT_EQ(n->getTraceOrigin(), c.childOrigin);
        // And on down through a field of a field.
        EXPECT_EQ(field(n, unit, "pt")->getTraceOrigin(), c.childOrigin);
    }
    // A method marks itself and its parameters; a parameter under a method
    // records TLM kind 2, a return value TLM kind 1.
    const MethodHandle* run = method(root, "_ZN4Unit3runEv");
    EXPECT_EQ(run->getTraceOrigin(), 2u);
    ConstObjRef<LambdaAndType> n(unit->accessField("n"));
    // Its parent is the method handle, which is what makes both marks 2. The parameter "b" further
    // down has the same path but root as its parent, and gets neither the method nor its kind.
    const Handle* a = own(new Plain<ParameterHandle>(n, n, run, String("a")));
    EXPECT_EQ(a->getTraceOrigin(), 2u);
    EXPECT_EQ(a->getTlmKind(), 2u);
    const Handle* ret = own(new Plain<ReturnValueHandle>(n, run, n));
    EXPECT_EQ(ret->getTlmKind(), 1u);
    // A field of a returned structure keeps the return value's kind; a
    // parameter elsewhere keeps its parent's.
    EXPECT_EQ(field(ret, unit, "n")->getTlmKind(), 1u);
    // Compared with whatever root answers and not with a fixed number, because the rule is that
    // the parent's kind is passed on.
    EXPECT_EQ(own(new Plain<ParameterHandle>(n, n, root, String("b")))->getTlmKind(),
              root->getTlmKind());
}

// A handle can be a child and still not be entered by a walk. The internal field and the pointer
// target are both adopted, so their absence from the result comes from isAFSTraversable answering
// false.
TEST_F(CodeHandleBehaviourTest, WalksSkipInternalTypesAndPointerTargets) {
    ConstObjRef<LambdaAndType> module(path("N7sc_core9sc_moduleE"));
    const Handle* internal = own(new Plain<FieldHandle>(module, root, String("m"), module));
    const FieldHandle* n = field(root, unit, "n");
    const Plain<FieldHandle>* p = field(root, unit, "p");
    ConstObjRef<LambdaAndType> target(p->getAccessPath()->accessAddressed());
    const Handle* deref = own(new Plain<DerefHandle>(target, p, target));
    // The internal field is adopted first on purpose of the check: the walk has to skip it and
    // still go on to n and p, not stop at it.
    for (const Handle* h : {internal, (const Handle*)n, (const Handle*)p}) root->adopt(h);
    p->adopt(deref);
    EXPECT_FALSE(internal->isAFSTraversable());
    EXPECT_TRUE(n->isAFSTraversable());
    EXPECT_FALSE(deref->isAFSTraversable());
    std::vector<std::string> seen;
    struct Names : afs::AFSNodeCollector {
        std::vector<std::string>* out;
        bool collect(const afs::AFSNode* node) override {
            out->push_back(str(node->getAFSHandle()->getSimpleVisibleName()));
            return true;
        }
    } names;
    names.out = &seen;
    struct All : afs::AFSNodeCollector {
        bool collect(const afs::AFSNode*) override { return true; }
    } all;
    // The first collector answers true for every node and filters nothing, so the names missing
    // from the result were left out by the walk itself. The start node counts as visited, hence
    // "top" at the front.
    root->traverseAFSTree(all, names);
    EXPECT_EQ(seen, (std::vector<std::string>{"top", "n", "p"}));
}

// Records which visit operation each handle reached.
class Recorder : public CodeHandleVisitor {
  public:
    // The last fallback: a handle class whose own visit operation is not overridden here, such as
    // an index handle, ends up in this one.
    void visitHandle(const Handle*) override { seen = "handle"; }
    void visitFieldHandle(const FieldHandle*) override { seen = "field"; }
    void visitReturnValueHandle(const ReturnValueHandle*) override { seen = "return"; }
    void visitMethodCallHandle(const MethodCallHandle*) override { seen = "call"; }
    void visitMethodStartTimeHandle(const MethodStartTimeHandle*) override { seen = "start"; }
    // Holds only the latest visit and is not cleared between visits, so a test needs a new
    // recorder for each handle it dispatches.
    std::string seen;
};
// Differs from its base by one override. Comparing the two shows where a register handle goes when
// a visitor does not handle registers: to the operation of the handle class it is built on.
class RegisterRecorder : public Recorder {
  public:
    void visitMbRegisterHandle(const MbRegisterHandleBase*) override { seen = "register"; }
};

// Each handle goes through both recorders. A register field is seen as "field" by the first and
// "register" by the second, a register return value as "return" and "register"; for the other
// handles the two must agree.
TEST_F(CodeHandleBehaviourTest, VisitorsFallBackToTheBaseClass) {
    ConstObjRef<LambdaAndType> reg(path("11mb_registerIjE"));
    const Handle* size = own(new Leaf<StlSizeHandle>(reg, root, reg));
    const Handle* regField =
        own(new Leaf<MbRegisterHandle<FieldHandle>>(reg, reg, root, String("r"), reg));
    const Handle* regReturn =
        own(new Leaf<MbRegisterHandle<ReturnValueHandle>>(reg, reg, root, reg));
    // The value type is a register here too, but the handle is a plain index handle, and it is
    // expected to arrive as "handle" with both recorders. The class of the handle decides the
    // operation, not the type of its value.
    const Handle* index = own(new Plain<IndexHandle>(reg, root, 0ul, reg));
    const Handle* call = own(new Plain<MethodCallHandle>(reg, root, reg));
    const Handle* start = own(new Plain<MethodStartTimeHandle>(reg, root, reg));
    struct Case {
        const Handle* handle;
        const char* plain;
        const char* withRegisters;
    };
    for (Case c : {Case{size, "field", "field"}, Case{regField, "field", "register"},
                   Case{regReturn, "return", "register"}, Case{index, "handle", "handle"},
                   Case{call, "call", "call"}, Case{start, "start", "start"}}) {
        Recorder plain;
        c.handle->dispatch(plain);
        EXPECT_EQ(plain.seen, c.plain);
        RegisterRecorder registers;
        c.handle->dispatch(registers);
        EXPECT_EQ(registers.seen, c.withRegisters);
    }
    // A visitor that knows nothing of code handles sees plain handles.
    struct Bare : HandleVisitor {
        int count = 0;
        void visitHandle(const Handle*) override { ++count; }
    } bare;
    for (const Handle* h : {size, regField, regReturn, index, call, start}) h->dispatch(bare);
    // Six dispatches must give six calls of visitHandle, so no handle is dropped or reported twice
    // on the way down to the basic visitor.
    EXPECT_EQ(bare.count, 6);
}

// Follows a register from its handle to the access creator, which must carry the paths of the four
// members, and then checks the registers for which no creator can be made.
TEST_F(CodeHandleBehaviourTest, RegistersHandTheirFourMembersInOrder) {
    ConstObjRef<LambdaAndType> reg(path("11mb_registerIjE", 0x4000));
    const Handle* h =
        own(new Leaf<MbRegisterHandle<FieldHandle>>(reg, reg, root, String("r"), reg));
    EXPECT_EQ(h->getAccessType(), 39);
    EXPECT_FALSE(h->hasHandleChildren());
    ObjRef<AccessCreator> creator(h->createAccessCreator());
    // dynamic_cast needs a plain pointer, so the counted reference is first converted to one. The
    // reference keeps the creator alive while the lambdas taken from it below are in use.
    auto* registerCreator =
        dynamic_cast<MbRegisterAccessCreator*>(static_cast<AccessCreator*>(creator));
    ASSERT_NE(registerCreator, nullptr);
    EXPECT_TRUE(registerCreator->isSpecialAccess());
    const char* const members[] = {"m_from", "m_word", "m_mask", "m_wordOffset"};
    // Parallel to the names above: entry i must belong to member i, so both lists change together.
    // The mask is handed over with its type, the others as bare lambdas, which is why only the
    // mask needs getLambda.
    const lambda::Lambda* held[] = {registerCreator->getFrom(), registerCreator->getWord(),
                                    registerCreator->getMask()->getLambda(),
                                    registerCreator->getWordOffset()};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(members[i]);
        ConstObjRef<LambdaAndType> expected(reg->accessField(members[i]));
        ASSERT_NE(held[i], nullptr);
        // The expected path is built anew from the same register, so the two are compared by
        // equals and not by address.
        EXPECT_TRUE(held[i]->equals(expected->getLambda()));
    }
    EXPECT_EQ(str(registerCreator->getMask()->getTypePointer().getTypePhysicalName()), "j");
    // The code-handle forms have no source position.
    unsigned long line = 7;
    EXPECT_EQ(str(dynamic_cast<const MbRegisterHandleBase*>(h)->getFileAndLine(&line)), "");
    EXPECT_EQ(line, 0ul);

    // A register type without "m_wordOffset", and a register without a
    // path, have no access creator.
    ConstObjRef<LambdaAndType> shortReg(path("11mb_registerItE"));
    const Handle* incomplete = own(
        new Leaf<MbRegisterHandle<FieldHandle>>(shortReg, shortReg, root, String("q"), shortReg));
    // The creator is null although the type passes isRegisterType further down, so code that asks
    // a register for its creator must be ready for null.
    EXPECT_EQ(ObjRef<AccessCreator>(incomplete->createAccessCreator()), nullptr);
    const Handle* pathless =
        own(new Leaf<MbRegisterHandle<FieldHandle>>(nullptr, nullptr, root, String("z"), nullptr));
    EXPECT_EQ(ObjRef<AccessCreator>(pathless->createAccessCreator()), nullptr);
    EXPECT_TRUE(MbRegisterHandleBase::isRegisterType(type("11mb_registerItE")));
    EXPECT_FALSE(MbRegisterHandleBase::isRegisterType(type("4Unit")));
}

}  // namespace
}  // namespace code_test

namespace code_test {
namespace {

// The unnamed namespace is reopened in the same translation unit, so this is the same fixture
// class as above. The test follows an attribute whose address changes during its life: the handle
// stays the same object while its path is replaced.
TEST_F(CodeHandleBehaviourTest, AttributesMoveWithTheirUpdates) {
    const Parent* module = own(new Parent(root, "cpu", unit));
    // The address goes in twice, once to build the path and once as the handle's own record of it.
    // update has to move both, which is why getAddress and the computed path are each checked
    // after it.
    const AttributeHandle* power =
        own(new Leaf<AttributeHandle>(AttributeHandle::computeLambdaAndTypeParameter(module, 0x40),
                                      module, String("power"), 0x40ul));
    EXPECT_EQ(str(power->getVisibleName()), "top.cpu:power");
    EXPECT_EQ(power->getTraceOrigin(), 0u);
    ASSERT_NE(power->getAccessPath(), nullptr);
    EXPECT_EQ(power->getAccessPath()->getLambda()->compute(), 0x40u);
    EXPECT_EQ(str(power->getAccessPath()->getTypePointer().getTypePhysicalName()), "PKc");
    EXPECT_EQ(power->getAccessType(), 17);  // a string pointer
    // The helper returns a const handle, hence the cast. After the move from 0x40 to 0x80 the name
    // and the trace origin must be as before.
    const_cast<AttributeHandle*>(power)->update(0x80);
    EXPECT_EQ(power->getAddress(), 0x80ul);
    EXPECT_EQ(power->getAccessPath()->getLambda()->compute(), 0x80u);
    EXPECT_EQ(str(power->getSimpleVisibleName()), "power");
    EXPECT_EQ(power->getTraceOrigin(), 0u);

    // By name only: address 0 until the first update.
    const AttributeHandle* fresh = own(new Leaf<AttributeHandle>(
        AttributeHandle::computeLambdaAndTypeParameter(module, 0), module, String("ratio")));
    EXPECT_EQ(fresh->getAccessPath()->getLambda()->compute(), 0u);
    // Under the top-most handle the name stands alone; without a types
    // database (a parent in no namespace) there is no path, and no value.
    const AttributeHandle* onTop = own(new Leaf<AttributeHandle>(
        AttributeHandle::computeLambdaAndTypeParameter(root, 8), root, String("x"), 8ul));
    EXPECT_EQ(str(onTop->getVisibleName()), "x");
    // With neither a parent nor a place in a namespace there is no types database to take the
    // string type from, so no path can be computed for its attributes.
    const Parent* untyped = own(new Parent(nullptr, "bare", unit));
    EXPECT_EQ(AttributeHandle::computeLambdaAndTypeParameter(untyped, 8), nullptr);
    EXPECT_EQ(AttributeHandle::computeLambdaAndTypeParameter(nullptr, 8), nullptr);
    // A null path is a legal argument: the handle exists, but has no path to read and reports
    // access type 0.
    const AttributeHandle* orphan =
        own(new Leaf<AttributeHandle>(nullptr, untyped, String("y"), 8ul));
    EXPECT_EQ(orphan->getAccessPath(), nullptr);
    EXPECT_EQ(orphan->getAccessType(), 0);
}

TEST_F(CodeHandleBehaviourTest, StandAloneObjectsStandForThemselves) {
    // The values sit on both sides of the sign boundary of 32 bits. 0x7fffffff is the largest
    // address whose text is positive; 0x80000000 is written as -2147483648 and 0xffffffff as -1.
    const long addresses[] = {0x1000, 0x7fffffffl, long(0x80000000ul), long(0xfffffffful)};
    const char* const texts[] = {"4096", "2147483647", "-2147483648", "-1"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(texts[i]);
        const StandAloneHandle* h = own(new Plain<StandAloneHandle>(
            StandAloneHandle::makePath(uint32_t(addresses[i]), type("4Unit")), nullptr,
            String("obj"), addresses[i], type("4Unit")));
        // The descriptor is the letter o, the name, the address as a signed 32-bit decimal and the
        // type's physical name, separated by blanks. The computed address below is unsigned again,
        // so text and path differ in sign for the upper half.
        EXPECT_EQ(h->getHandleDescriptor().getString(),
                  std::string("o obj ") + texts[i] + " 4Unit");
        EXPECT_EQ(h->getDescriptor().getString(), std::string("{o obj ") + texts[i] + " 4Unit}");
        EXPECT_EQ(h->getAccessPath()->getLambda()->compute(), uint32_t(addresses[i]));
        EXPECT_EQ(h->getTraceableHandle(), h);
        EXPECT_EQ(h->getWatchableHandle(), h);
        EXPECT_EQ(str(h->getVisibleName()), "obj");
        EXPECT_EQ(str(h->getSimpleVisibleName()), "obj");
    }
    // A type the database does not know: a handle whose type does not
    // resolve, whose descriptor keeps the name it was asked for.
    const StandAloneHandle* unknown =
        own(new Plain<StandAloneHandle>(StandAloneHandle::makePath(0x10, type("7Missing")), nullptr,
                                        String("m"), 0x10l, type("7Missing")));
    EXPECT_EQ(unknown->getAccessType(), 0);
    // Unlike a field without a path, which also has no usable type but stays out, a stand-alone
    // object still answers true here.
    EXPECT_TRUE(unknown->mustBeTracedWithParent());
}

// Describes four functions in the database, then checks the plan a method makes for its children
// and the handles built from such a plan. The return type steers the plan: "i" gives a return
// value, "v" none, and a register type the register form.
TEST_F(CodeHandleBehaviourTest, MethodsOpenIntoParametersAndTheirReturnValue) {
    using types::build::Bytes;
    b->function("_ZN4Unit3runEv", "Unit::run()", "i", "/src/unit.cc", 10, 0x100, 0x140)
        .frameBase({0x55})
        .parameter("this", "P4Unit", nullptr, 0, {0x91, 0x00});
    b->function("_ZN4Unit3setEi", "Unit::set(int)", "v", "/src/unit.cc", 20, 0x140, 0x180)
        .parameter("this", "P4Unit", nullptr, 0, {0x91, 0x00})
        .parameter("value", "i", nullptr, 0, {0x91, 0x04});
    b->function("_ZN4Unit3setEd", "Unit::set(double)", "5Point", "/src/unit.cc", 30, 0x180, 0x1c0);
    b->function("_ZN4Unit3getEv", "Unit::get()", "11mb_registerIjE", "/src/unit.cc", 40, 0x1c0,
                0x200);
    const struct {
        const char* physical;
        std::vector<std::string> children;  // kind letter and name
    } cases[] = {
        {"_ZN4Unit3runEv", {"p this", "r return", "k <=>", "w @start_time@"}},
        // void: no return value, but the call and its start time
        {"_ZN4Unit3setEi", {"p this", "p value", "k <=>", "w @start_time@"}},
        {"_ZN4Unit3setEd", {"r return", "k <=>", "w @start_time@"}},
        {"_ZN4Unit3getEv", {"R return", "k <=>", "w @start_time@"}},  // a register return value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.physical);
        std::vector<std::string> plan;
        for (const MethodHandle::Child& child : method(root, c.physical)->planChildren()) {
            // Indexed directly by the child's kind, so the order of the letters must follow the
            // numbering of the kinds: parameter, return value, register return value, call, start
            // time.
            static const char* const letters[] = {"p ", "r ", "R ", "k ", "w "};
            plan.push_back(letters[child.kind] + str(child.name));
            ASSERT_TRUE(child.path);
        }
        EXPECT_EQ(plan, c.children);
    }
    // The call flag (a bool) and the start time (64 bits unsigned) lie at
    // the start of the call record.
    auto run = method(root, "_ZN4Unit3runEv")->planChildren();
    // Guards the fixed indices below: 0 is "this", 1 the return value, 2 the call flag and 3 the
    // start time.
    ASSERT_EQ(run.size(), 4u);
    for (size_t i : {2, 3}) {
        auto* at = dynamic_cast<const lambda::FrameOffsetLambda*>(run[i].path->getLambda());
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->getOffset(), 0);
    }
    EXPECT_EQ(str(run[2].path->getTypePointer().getTypePhysicalName()), "b");
    EXPECT_EQ(str(run[3].path->getTypePointer().getTypePhysicalName()), "y");
    // The handles made: each of its class, in the plan's order.
    std::vector<std::string> made;
    // Uses MethodHandle itself and not the Plain form, because here the handle has to make its
    // real children.
    const MethodHandle* opened =
        own(new MethodHandle(root, unit, MethodPointer(type("4Unit"), String("_ZN4Unit3runEv"))));
    struct Kinds : _jyx_telva_utl::OutIterator<const Handle*> {
        std::vector<std::string>* list;
        void push(const Handle* h) override {
            list->push_back(str(h->getHandleAFSKind()) + " " + str(h->getVisibleName()));
        }
    } kinds;
    kinds.list = &made;
    opened->getHandleChildren(kinds);
    EXPECT_EQ(made, (std::vector<std::string>{"parameter top.run().this", "return top.run().return",
                                              "method_call top.run().<=>",
                                              "method_start_time top.run().@start_time@"}));
    // Parameters are read from the traced call's frame; the return value
    // from the call record, a compound one through the pointer at its start.
    auto children = method(root, "_ZN4Unit3setEi")->planChildren();
    // Index 1 is "value", as "this" comes first.
    auto* value = dynamic_cast<const lambda::StackOffsetLambda*>(children[1].path->getLambda());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(str(children[1].path->getTypePointer().getTypePhysicalName()), "i");
    auto compound = method(root, "_ZN4Unit3setEd")->planChildren();
    // set(double) was defined without parameters, so its return value is child 0. Its type is the
    // structure Point, hence the dereference around the location.
    auto* deref = dynamic_cast<const lambda::DerefLambda*>(compound[0].path->getLambda());
    ASSERT_NE(deref, nullptr);
    // No function of that name, and no types database: nothing.
    const MethodHandle* lost = own(new Plain<MethodHandle>(
        unit, root, unit, MethodPointer(type("4Unit"), String("_ZN4Unit4lostEv"))));
    // A method the database does not know gives an empty plan and no error, so a caller can always
    // loop over the result.
    EXPECT_TRUE(lost->planChildren().empty());
    const MethodHandle* bare = own(new Plain<MethodHandle>(unit, root, unit, MethodPointer()));
    EXPECT_TRUE(bare->planChildren().empty());
}

// Checks the location chosen for each kind of return type. Type "d" must give a frame offset of 8
// and "f" one of 16, while "6Result" must give a dereference whose inner location is at offset 0.
TEST_F(CodeHandleBehaviourTest, ReturnValuesLieAtTheirOffsetInTheCallRecord) {
    b->referring(Type::kTypedef, "real", "d");
    b->compound(Type::kStruct, "6Result", "Result", 8).done();
    struct Case {
        const char* type;
        int32_t offset;
        bool dereferenced;
    };
    // clang-format off
    const Case cases[] = {
        {"d", 8, false},        // double (builtin kind 5)
        {"f", 16, false},       // any other floating type
        {"i", 0, false},        // integers and pointers at the start
        {"Pi", 0, false},
        {"6Result", 0, true},   // a compound one behind the pointer there
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // This reference owns the location; the plain pointers taken from it below are valid only
        // while it is held.
        ConstObjRef<lambda::Lambda> at(MethodHandle::makeReturnValueLambda(type(c.type)));
        const lambda::Lambda* frame = at;
        // A compound value has its dereference peeled off first, so one offset check serves all
        // cases. A scalar wrongly wrapped in a dereference would fail at the cast to
        // FrameOffsetLambda.
        if (c.dereferenced) {
            auto* deref = dynamic_cast<const lambda::DerefLambda*>(frame);
            ASSERT_NE(deref, nullptr);
            frame = deref->getLambda();
        }
        auto* offset = dynamic_cast<const lambda::FrameOffsetLambda*>(frame);
        ASSERT_NE(offset, nullptr);
        EXPECT_EQ(offset->getOffset(), c.offset);
    }
}

}  // namespace
}  // namespace code_test
