// The code handles of array elements, pointer targets, base-class parts,
// global variables and objects known only by address and type (the table
// of identities is in CodeHandle.h).
//
//   class                 simple visible name       visible name
//   IndexHandle           parent's simple name "[i]" parent's visible "[i]"
//   DerefHandle           "*" parent's simple name  parent's visible "->"
//   BaseClassHandle       the base's tag            parent "." tag
//   GlobalVariableHandle  demangled name            demangled name alone
//   StandAloneHandle      its name                  its name
//
// A dereference is matched as "deref", "*" or by a finder of no name, and
// namespace walks skip it; an element as its index, "index" and the index,
// or (element 0 only) by a finder of no name; a base part by its type's
// physical name, its type's visible name or its tag. A stand-alone handle
// has no parent, lives in the namespace given at construction (held
// weakly), carries the descriptor element {o name address type} and is
// never found by a search below a parent.
//
// Lifetimes: as every code handle (CodeHandle.h); none of them changes
// after construction.
#ifndef SYSTEMC_CODE_CODEHANDLES_H
#define SYSTEMC_CODE_CODEHANDLES_H

#include "afs/HandleWithIndex.h"
#include "systemc/code/CodeHandle.h"
#include "types/VariablePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

class IndexHandle : public CodeHandle, public HandleWithIndex {
  public:
    // Element `index` of `parent` at `path`.
    IndexHandle(const Handle* parent, unsigned long index, const types::LambdaAndType* path);
    ~IndexHandle() override;

    // The parent's simple visible name, "[", the index, "]"; null without
    // a parent handle.
    String getSimpleVisibleName() const override;
    // The parent's visible name, "[", the index, "]"; nothing without a
    // parent handle.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 128; }
    String getHandleAFSCanonicalName() const override;
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override { return getHandleAFSCanonicalName(); }
    char getHandleSerializationCode() const override { return 'e'; }
    // A finder of no name matches element 0 only; else the index as a
    // number, or "index" followed by it.
    bool matchHandle(ChildFinder& finder) const override;

    unsigned long getIndex() const { return getElementIndex(); }
};

class DerefHandle : public CodeHandle {
  public:
    // The target of the pointer `parent` at `path`.
    DerefHandle(const Handle* parent, const types::LambdaAndType* path);
    ~DerefHandle() override;

    // "*" and the parent's simple visible name; null without a parent.
    String getSimpleVisibleName() const override;
    bool mustBeTracedWithParent() const override { return false; }
    // The parent's visible name and "->"; nothing without a parent.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 64; }
    String getHandleAFSCanonicalName() const override { return String("deref"); }
    // {deref}: the kind alone.
    TclObject getHandleAFSDescriptor() const override;
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override { return String(); }
    char getHandleSerializationCode() const override { return 'd'; }
    bool matchHandle(ChildFinder& finder) const override;
    bool isAFSTraversable() const override { return false; }
};

class BaseClassHandle : public CodeHandle {
  public:
    // The part of `parent` at `path` that belongs to the base class tagged
    // `name`.
    BaseClassHandle(const Handle* parent, const types::LambdaAndType* path, const String& name);
    ~BaseClassHandle() override;

    String getSimpleVisibleName() const override { return name; }
    // False for an internal SystemC type and for the internal bases of the
    // standard containers and ac_channel; else true.
    bool mustBeTracedWithParent() const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 8; }
    void dispatch(HandleVisitor& visitor) const override;
    // The physical name of the base's type; null without a path.
    String getHandleSerializationName() const override;
    char getHandleSerializationCode() const override { return 'b'; }
    bool matchHandle(ChildFinder& finder) const override;

    // Whether a physical type name is an internal base of ac_channel or of
    // a standard container: "13ac_channel_id", or beginning with
    // "St12_Vector_base", "St13_Bvector_base", "St11_Deque_base" or
    // "St10_List_base".
    static bool isStlOrAcChannelTypeBase(const String& physicalName);
    // Whether the part's type is an internal SystemC type.
    bool isInternalSystemCPart() const;
    // None for an internal SystemC part; else whether any child exists.
    bool hasHandleChildren() const override;

  private:
    String name;
};

class GlobalVariableHandle : public CodeHandle {
  public:
    // The global `variable` at `path` (from its location), shown under
    // `parent`.
    GlobalVariableHandle(const Handle* parent, const types::LambdaAndType* path,
                         const types::VariablePointer& variable);
    ~GlobalVariableHandle() override;

    String getSimpleVisibleName() const override;
    // The demangled name alone, without the parent.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 2; }
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override { return getSimpleVisibleName(); }
    char getHandleSerializationCode() const override { return 'p'; }
    bool matchHandle(ChildFinder& finder) const override;

    // The variable shown (its name, type and declaration).
    const types::VariablePointer& getVariablePointer() const { return variable; }

  private:
    types::VariablePointer variable;
};

class StandAloneHandle : public CodeHandle {
  public:
    // The path the accessible base of a stand-alone object is built with:
    // a fixed-address expression of `address` typed with `type`; held by
    // nobody.
    static const types::LambdaAndType* makePath(uint32_t address, const types::TypePointer& type);

    // The object at `address` of type `type`, named `name`, in `space`
    // (held weakly), read through makePath(address, type). The descriptor
    // carries the type's physical name, or `typeName` when the type has
    // none (a name the database does not know is kept, not lost).
    StandAloneHandle(const afs::AFS* space, const String& name, long address,
                     const types::TypePointer& type, const String& typeName = String());
    ~StandAloneHandle() override;

    String getSimpleVisibleName() const override { return name; }
    bool mustBeTracedWithParent() const override { return true; }
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 1; }
    void dispatch(HandleVisitor& visitor) const override;
    const Handle* getTraceableHandle() const override { return this; }
    const Handle* getWatchableHandle() const override { return this; }
    // {o name address type}, the address as a signed 32-bit number.
    TclObject getHandleDescriptor() const override;
    String getHandleSerializationName() const override { return name; }
    char getHandleSerializationCode() const override { return 'o'; }
    // Never: a search below a parent does not find a stand-alone object.
    bool matchHandle(ChildFinder&) const override { return false; }

    long getAddress() const { return address; }
    const String& getTypeName() const { return typeName; }

  private:
    String name;
    long address;
    String typeName;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_CODEHANDLES_H
