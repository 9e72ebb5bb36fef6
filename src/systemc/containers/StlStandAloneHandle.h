// Stand-alone containers: a container given by an absolute address and a
// type rather than by its place in the design tree, reached from a
// descriptor element {code name address type} (codes in the table of
// afs/HandleAFSKinds.h).
//
// StlStandAloneHandle<Root, Identity> makes the root class Root (over
// FieldHandle) stand alone: no parent, the namespace given at
// construction (held weakly), the descriptor element {code name address
// type} (the address as a signed 32-bit number, the type's physical name),
// never found by a search below a parent, not traced itself
// (getTraceableHandle null: its children are) but watchable. Identity
// gives the kind name, key and code:
//
//   struct Identity {
//       static String kind();        // "stl_vector_standalone"
//       static const uint64_t key;   // 0x10000000
//       static const char code;      // 'r'
//   };
//
// Root supplies computeLambdasAndDataSize(): find the container's
// expressions again on its accessible path, which a relocation sets to the
// object at the new address with the type of the declared path (the object
// the handle stands for: a stack's or queue's own type, not its member's).
//
// Introspection::getOrCreateStlStandAloneHandle<T>(name, address, type)
// walks the namespace's set of roots with a size for a T of the same name
// (the same text, an absent name equal only to an absent one) and type
// physical name; the first found follows the new address (relocate: the
// accessible path, the container's expressions and every child are made
// again for it, so the descriptor and the values agree) and is returned.
// Otherwise a new T is returned, held by nobody; it enters the set only
// once a size is reported for it (StlRootHandle.h).
#ifndef SYSTEMC_CONTAINERS_STLSTANDALONEHANDLE_H
#define SYSTEMC_CONTAINERS_STLSTANDALONEHANDLE_H

#include <cstdint>
#include <vector>

#include "afs/ChildFinder.h"
#include "systemc/Introspection.h"
#include "systemc/code/CodeHandles.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace systemc {

template <class Root, class Identity>
class StlStandAloneHandle : public Root {
  public:
    StlStandAloneHandle(const Introspection* space, const String& name, long address,
                        const types::TypePointer& type)
        : access::Accessible(StandAloneHandle::makePath(uint32_t(address), type)),
          Root(this->getAccessPath(), nullptr, name, this->getAccessPath()),
          address(long(int32_t(address))),
          typeName(type.getTypePhysicalName()) {
        this->setAFS(space);
        this->computeRange();
    }

    bool mustBeTracedWithParent() const override { return false; }
    String getHandleAFSKind() const override { return Identity::kind(); }
    uint64_t getHandleAFSKey() const override { return Identity::key; }
    const Handle* getTraceableHandle() const override { return nullptr; }
    const Handle* getWatchableHandle() const override { return this; }
    TclObject getHandleDescriptor() const override {
        return this->getStandAloneHandleDescriptor(uint32_t(address), typeName);
    }
    char getHandleSerializationCode() const override { return Identity::code; }
    bool matchHandle(ChildFinder&) const override { return false; }

    long getAddress() const { return address; }
    // The type's physical name given at construction.
    const String& getStandAloneTypeName() const { return typeName; }

    // Reads the container at `newAddress` from now on (file comment).
    // The object's type is the declared path's: a stack or queue reads its
    // member "c" and stands for the adaptor.
    void relocate(long newAddress) const {
        address = long(int32_t(newAddress));
        const types::LambdaAndType* object = this->getDeclaredLambdaAndType();
        if (object == nullptr) return;
        _jyx_telva_object::ConstObjRef<types::LambdaAndType> path(
            StandAloneHandle::makePath(uint32_t(newAddress), object->getTypePointer()));
        StlStandAloneHandle* self = const_cast<StlStandAloneHandle*>(this);
        self->redirectAccessPath(path);
        self->computeLambdasAndDataSize();
        remakeChildren();
    }

  private:
    // Empties a live children list and fills it again; nothing without one.
    void remakeChildren() const {
        struct Gather : afs::AFSNodeCollector {
            bool collect(const afs::AFSNode* node) override {
                nodes.emplace_back(node);
                return true;
            }
            std::vector<_jyx_telva_object::ConstObjRef<afs::AFSNode>> nodes;
        } gather;
        this->getAFSChildrenWithoutCreation(gather);
        if (gather.nodes.empty()) return;
        for (const auto& node : gather.nodes) this->replaceAFSChild(node, nullptr);
        this->createAFSChildren();
    }

    mutable long address;
    String typeName;
};

template <class T>
const T* Introspection::getOrCreateStlStandAloneHandle(const String& name, long address,
                                                       const types::TypePointer& type) const {
    const String wanted = type.getTypePhysicalName();
    auto same = [](const String& a, const String& b) {
        if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
        return a == b;
    };
    for (const Handle* handle : handlesWithSize.snapshot()) {
        const T* found = dynamic_cast<const T*>(handle);
        if (found == nullptr || !same(found->getSimpleVisibleName(), name) ||
            !same(found->getStandAloneTypeName(), wanted))
            continue;
        found->relocate(address);
        return found;
    }
    return new T(this, name, address, type);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_STLSTANDALONEHANDLE_H
