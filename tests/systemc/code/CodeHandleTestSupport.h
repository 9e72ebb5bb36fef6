// Small parents and leaves for the code-handle tests: a types database made
// with the record maker, a namespace that answers it, a parent handle over
// any typed path, Leaf<T> (a code-handle class as the most derived one, with
// `adopt` to add children by hand) and Plain<T> (the same making no
// children of its own).
#ifndef TESTS_SYSTEMC_CODE_CODEHANDLETESTSUPPORT_H
#define TESTS_SYSTEMC_CODE_CODEHANDLETESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "afs/AfsTestFixture.h"
#include "afs/ChildFinder.h"
#include "afs/Handle.h"
#include "afs/HandleContext.h"
#include "afs/TestTree.h"
#include "lambda/LambdaKinds.h"
#include "systemc/code/CodeHandle.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/TypePointer.h"
#include "types/build/TypesBuilder.h"

namespace code_test {

using namespace _jyx_telva_v2;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using types::LambdaAndType;
using types::TypePointer;
using types::build::Type;
using types::build::TypesBuilder;

inline std::string str(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }

// The code-handle class T built over `path`.
template <class T>
class Leaf : public T {
  public:
    template <class... A>
    explicit Leaf(const LambdaAndType* path, A&&... arguments)
        : access::Accessible(path), T(std::forward<A>(arguments)...) {}

    // Makes `child` one of this node's children (after those made so far).
    void adopt(const afs::AFSNode* child) const {
        _jyx_telva_utl::Collector<const afs::AFSNode*>::HasElements any;
        this->getAFSChildren(any);
        this->addAFSChild(child);
    }
};

// Leaf<T> for a class without children of its own making.
template <class T>
class Plain : public Leaf<T> {
  public:
    template <class... A>
    explicit Plain(const LambdaAndType* path, A&&... arguments)
        : access::Accessible(path), Leaf<T>(path, std::forward<A>(arguments)...) {}
    void createAFSChildren() const override {}
};

// The types the tests share. A unit of a few members and methods:
//   struct Unit { int n; Point* p; char* s; Point pt;
//                 int run(); void set(int); void set(double); int get(); };
// (the methods virtual, as the flags 0x125 say: not static, kind
// ordinary).
inline void defineUnit(TypesBuilder& b) {
    const uint16_t method = 0x125;
    b.compound(Type::kStruct, "5Point", "Point", 8).field("x", "i", 0).field("y", "i", 4).done();
    b.pointer("P5Point", "5Point");
    b.pointer("P4Unit", "4Unit");
    b.functionType("FiP4UnitE", "i", {"P4Unit"});
    b.functionType("FvP4UnitiE", "v", {"P4Unit", "i"});
    b.functionType("FvP4UnitdE", "v", {"P4Unit", "d"});
    b.compound(Type::kStruct, "4Unit", "Unit", 24)
        .field("n", "i", 0)
        .field("p", "P5Point", 4)
        .field("s", "Pc", 8)
        .field("pt", "5Point", 12)
        .method("run", "FiP4UnitE", method, "_ZN4Unit3runEv")
        .method("set", "FvP4UnitiE", method, "_ZN4Unit3setEi")
        .method("set", "FvP4UnitdE", method, "_ZN4Unit3setEd")
        .method("get", "FiP4UnitE", method, "_ZN4Unit3getEv")
        .done();
}

// A channel with the transport method of a TLM target and one more (after
// defineUnit, for Point):
//   struct Channel { void b_transport(Point* trans, int n);
//                    Point* transport_dbg(Point* trans); };
// with the functions of both methods (their parameters at the frame base).
inline void defineChannel(TypesBuilder& b) {
    const uint16_t method = 0x125;
    b.pointer("P7Channel", "7Channel");
    b.functionType("FvP7ChannelP5PointiE", "v", {"P7Channel", "P5Point", "i"});
    b.functionType("FP5PointP7ChannelS0_E", "P5Point", {"P7Channel", "P5Point"});
    b.compound(Type::kStruct, "7Channel", "Channel", 4)
        .method("b_transport", "FvP7ChannelP5PointiE", method, "_ZN7Channel11b_transportEP5Pointi")
        .method("transport_dbg", "FP5PointP7ChannelS0_E", method,
                "_ZN7Channel13transport_dbgEP5Point")
        .done();
    b.function("_ZN7Channel11b_transportEP5Pointi", "Channel::b_transport(Point*, int)", "v",
               "/src/channel.cc", 10, 0x100, 0x140)
        .parameter("this", "P7Channel", nullptr, 0, {0x91, 0x00})
        .parameter("trans", "P5Point", nullptr, 0, {0x91, 0x04})
        .parameter("n", "i", nullptr, 0, {0x91, 0x08});
    b.function("_ZN7Channel13transport_dbgEP5Point", "Channel::transport_dbg(Point*)", "P5Point",
               "/src/channel.cc", 20, 0x140, 0x180)
        .parameter("this", "P7Channel", nullptr, 0, {0x91, 0x00})
        .parameter("trans", "P5Point", nullptr, 0, {0x91, 0x04});
}

// A register type with its four members:
//   mb_register<unsigned int> { int m_from; unsigned* m_word;
//                               unsigned m_mask; int m_wordOffset; }
inline void defineRegister(TypesBuilder& b) {
    b.pointer("Pj", "j");
    b.compound(Type::kClass, "11mb_registerIjE", "mb_register<unsigned int>", 16)
        .field("m_from", "i", 0)
        .field("m_word", "Pj", 4)
        .field("m_mask", "j", 8)
        .field("m_wordOffset", "i", 12)
        .done();
}

// A namespace whose handles find the test's types database.
class TypedSpace : public afs_test::UnfilteredNamespace, public systemc::HandleContext {
  public:
    explicit TypedSpace(types::TypesData* data) : data(data) {}
    const afs::AFSNode* getAFSRootNode() const override { return nullptr; }
    char getScPathSeparator() const override { return '.'; }
    types::TypesData* getTypesData() const override { return data; }
    bool isHandleTraced(const systemc::Handle*) const override { return false; }
    bool areBindingsMethodsTraced(const systemc::Handle*) const override { return false; }
    String getHandleRangeString(const systemc::Handle*) const override { return String(); }
    void addHandleWithRange(const systemc::Handle*) const override {}
    void removeHandleWithRange(const systemc::Handle*) const override {}

  private:
    types::TypesData* data;
};

// A parent: a handle named `name` over any path, of kind "module", whose
// trace origin can be set.
class Parent : public Plain<afs_test::FindingHandle> {
  public:
    Parent(const systemc::Handle* parent, const char* name, const LambdaAndType* path,
           unsigned origin = 1)
        : access::Accessible(path), Plain<afs_test::FindingHandle>(path, parent, path), name(name) {
        setTraceOrigin(origin);
    }
    String getSimpleVisibleName() const override { return name; }
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override {
        if (const systemc::Handle* p = getParentHandle()) {
            p->printVisibleName(out);
            out << ".";
        }
        out << name;
    }
    String getHandleAFSKind() const override { return String("module"); }
    uint64_t getHandleAFSKey() const override { return uint64_t(1) << 25; }
    bool matchHandle(systemc::ChildFinder& finder) const override { return finder.matchName(name); }

  private:
    String name;
};

// The fixture: a fresh interpreter and finalization queue, and a types
// database with the builtins, pointers and classes the tests share.
class CodeHandleTest : public afs_test::AfsTest {
  protected:
    void SetUp() override {
        AfsTest::SetUp();
        b.reset(new TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(Type::kInt, "i", 4);
        b->builtin(Type::kInt, "j", 4, true);
        b->builtin(Type::kInt, "c", 1);
        b->builtin(Type::kInt, "h", 1, true);
        b->builtin(Type::kInt, "t", 2, true);
        b->builtin(Type::kInt, "y", 8, true);
        b->builtin(Type::kInt, "o", 16, true);
        b->builtin(Type::kFloat, "d", 8);
        b->builtin(Type::kFloat, "f", 4);
        b->builtin(Type::kBool, "b", 1);
        b->plain(Type::kVoid, "v");
        b->pointer("Pi", "i");
        b->pointer("Pc", "c");
        b->referring(Type::kConst, "Kc", "c");
        b->pointer("PKc", "Kc");
        b->array("A4_i", "i", 0, 3);
    }
    void TearDown() override {
        keep.clear();
        space = nullptr;
        b.reset();
        AfsTest::TearDown();
    }

    TypePointer type(const char* name) {
        types::SetCurrentTypesData bind(b->data());
        return TypePointer(b->data(), String(name));
    }
    // A path of type `typeName` at `address`.
    const LambdaAndType* path(const char* typeName, uint32_t address = 0x1000) {
        return new LambdaAndType(new lambda::FixedPointerLambda(address), type(typeName));
    }
    // A top-most parent over a path of `typeName` in the test's namespace,
    // kept by the test.
    const Parent* top(const char* typeName, const char* name = "top", unsigned origin = 1) {
        if (!space) space = new TypedSpace(b->data());
        ConstObjRef<LambdaAndType> p(path(typeName));
        const Parent* parent = new Parent(nullptr, name, p, origin);
        parent->becomeRoot(space);
        keep.push_back(parent);
        return parent;
    }
    // `handle` kept by the test (and given to `parent` as a child, so that
    // finders and walks see it).
    template <class H>
    const H* own(const H* handle) {
        keep.push_back(handle);
        return handle;
    }

    std::unique_ptr<TypesBuilder> b;
    std::vector<ConstObjRef<systemc::Handle>> keep;
    ObjRef<TypedSpace> space;
};

}  // namespace code_test

#endif  // TESTS_SYSTEMC_CODE_CODEHANDLETESTSUPPORT_H
