// The code handles of data that belongs to a function rather than to an
// object: a local variable of a call frame, a parameter of a call frame or
// of a traced method, the return value of a traced method, and a method of
// an object with what a traced call records.
//
//   class              kind         key     code  serialization name
//   VariableHandle     "variable"   0x2000  'm'   the variable's name
//   ParameterHandle    "parameter"  0x800   'i'   the name
//   ReturnValueHandle  "return"     0x1000  'j'   none ({j {}}), "return"
//                                                 as simple and canonical
//   MethodHandle       "method"     0x100   'h'   the mangled name
//
// Traced with the parent: parameters and return values yes, variables and
// methods no. TLM kind: a return value 1, a parameter under a method 2.
//
// A method's children (createAFSChildren), in this order: one parameter
// per parameter of the function of the method's mangled name (each over a
// StackOffsetLambda of the load shift, frame base and location), then,
// for a return type that is not void, the return value over a
// FrameOffsetLambda: offset 8 for a builtin of builtin kind 5, 16 for any
// other builtin, else 0 (dereferenced for a compound type); a register
// return value becomes MbRegisterHandle<ReturnValueHandle>. Nothing without
// a types database or without the function.
//
// A container return value is the container's root over ReturnValueHandle
// (systemc/containers/StlContainers.h).
//
// PROBLEM: the method's call flag and start-time children come with the
// classes that build them.
#ifndef SYSTEMC_CODE_FUNCTIONHANDLES_H
#define SYSTEMC_CODE_FUNCTIONHANDLES_H

#include <vector>

#include "systemc/code/CodeHandle.h"
#include "types/FieldAndMethodPointer.h"
#include "types/VariablePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

class VariableHandle : public CodeHandle {
  public:
    // A local under `parent` whose variable pointer is still empty (the
    // name is not kept: it comes from the pointer); for the classes built
    // over it, which give the path.
    VariableHandle(const Handle* parent, const String& name);
    // The local `variable` at `path`.
    VariableHandle(const Handle* parent, const types::LambdaAndType* path,
                   const types::VariableInFunctionPointer& variable);
    ~VariableHandle() override;

    // The variable's name; null with an empty pointer.
    String getSimpleVisibleName() const override;
    bool mustBeTracedWithParent() const override { return false; }
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 0x2000; }
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override { return getSimpleVisibleName(); }
    char getHandleSerializationCode() const override { return 'm'; }
    bool matchHandle(ChildFinder& finder) const override;

    void setVariablePointer(const types::VariableInFunctionPointer& v) { variable = v; }

  private:
    types::VariableInFunctionPointer variable;
};

class ParameterHandle : public CodeHandle {
  public:
    // The parameter `name` at `path` under `parent`; TLM kind 2 under a
    // method.
    ParameterHandle(const types::LambdaAndType* path, const Handle* parent, const String& name);
    ~ParameterHandle() override;

    String getSimpleVisibleName() const override { return name; }
    bool mustBeTracedWithParent() const override { return true; }
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 0x800; }
    String getHandleAFSCanonicalName() const override { return name; }
    void dispatch(HandleVisitor& visitor) const override;
    const Handle* getTraceableHandle() const override { return this; }
    String getHandleSerializationName() const override { return name; }
    char getHandleSerializationCode() const override { return 'i'; }
    bool matchHandle(ChildFinder& finder) const override;

  private:
    String name;
};

class ReturnValueHandle : public CodeHandle {
  public:
    // The return value at `path` under `parent`; TLM kind 1.
    ReturnValueHandle(const Handle* parent, const types::LambdaAndType* path);
    ~ReturnValueHandle() override;

    String getSimpleVisibleName() const override { return String("return"); }
    bool mustBeTracedWithParent() const override { return true; }
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 0x1000; }
    String getHandleAFSCanonicalName() const override { return String("return"); }
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override { return String(); }
    char getHandleSerializationCode() const override { return 'j'; }
    // The finder's "return".
    bool matchHandle(ChildFinder& finder) const override;
};

class MethodHandle : public CodeHandle {
  public:
    // The method `method` of the object of `parent` (at `path`); trace
    // origin 2.
    MethodHandle(const Handle* parent, const types::LambdaAndType* path,
                 const types::MethodPointer& method);
    ~MethodHandle() override;

    // The method's simple name ("f()").
    String getSimpleVisibleName() const override;
    bool mustBeTracedWithParent() const override { return false; }
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 0x100; }
    void dispatch(HandleVisitor& visitor) const override;
    // Null: a method cannot be watched.
    const Handle* getWatchableHandle() const override { return nullptr; }
    bool isTraceableScalar() const override { return false; }
    String getHandleSerializationName() const override;
    char getHandleSerializationCode() const override { return 'h'; }
    // The mangled name, then the full name match; the plain name, with or
    // without "()", is reported as a method candidate (the finder's answer
    // is the result); else no match.
    bool matchHandle(ChildFinder& finder) const override;
    // One child the method opens into: its class, name and path.
    struct Child {
        enum Kind { kParameter, kReturnValue, kRegisterReturnValue } kind;
        String name;
        _jyx_telva_object::ConstObjRef<types::LambdaAndType> path;
    };
    // The children the method opens into, in order: parameters, then the
    // return value (file comment); none without a types database or
    // without the function of the method's mangled name.
    std::vector<Child> planChildren() const;
    // Makes the children planChildren gives: ParameterHandle,
    // ReturnValueHandle or MbRegisterHandle<ReturnValueHandle>.
    void createAFSChildren() const override;

    // The plain name.
    String getMethodName() const;
    const types::MethodPointer& getMethodPointer() const { return method; }

    // The return value's address expression for a return type (offsets in
    // the file comment); held by nobody.
    static const lambda::Lambda* makeReturnValueLambda(const types::TypePointer& type);

  private:
    types::MethodPointer method;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_FUNCTIONHANDLES_H
