// Attribute handles: a named attribute that the simulated program publishes
// for a handle, shown as a leaf child of that handle whose value is the C
// string found through a pointer at a reported address.
//
//   kind "attribute", key 0x4000, code 'g', serialization and simple
//   visible name: the attribute's name; visible name: the parent's, ":",
//   the name (the name alone when the parent is the top-most handle or
//   missing); traced with its parent; trace origin 0.
//
// The value is the object of type "PKc" (pointer to constant char) of the
// parent's types database at the address: a fixed-address expression of
// the address so typed. Without a parent handle or a types database there
// is no path: the attribute is listed but has no value. An update moves the
// attribute to a new address; its node, name and place stay.
#ifndef SYSTEMC_CODE_ATTRIBUTEHANDLE_H
#define SYSTEMC_CODE_ATTRIBUTEHANDLE_H

#include "afs/Handle.h"

namespace _jyx_telva_v2 {
namespace systemc {

class AttributeHandle : public Handle {
  public:
    // The typed path of the attribute at `address` under `parent`: held by
    // nobody; null without a parent or types database.
    static const types::LambdaAndType* computeLambdaAndTypeParameter(const Handle* parent,
                                                                     unsigned long address);

    // The attribute child `name` of `parent`, or null (children are made
    // when needed).
    static const AttributeHandle* find(const Handle* parent, const String& name);
    // The attribute child `name` of `parent`: the existing one, or a new one
    // (at `address`, 0 when not given) added with add. An existing one
    // keeps its address: the caller updates it.
    static const AttributeHandle* getOrCreate(const Handle* parent, const String& name);
    static const AttributeHandle* getOrCreate(const Handle* parent, const String& name,
                                              unsigned long address);
    // Lets path elements of the attribute kind make attributes by name
    // (getOrCreate) on any handle; done once a design namespace is made,
    // and when this class is part of the program.
    static void installPathCreation();
    // Appends `attribute` to its parent's children (made first when there
    // are none) and registers it with the design namespace when the
    // parent's namespace is one; nothing for null.
    static void add(const AttributeHandle* attribute);

    // The attribute `name` of `parent` at `address` (0 until known).
    AttributeHandle(const Handle* parent, const String& name, unsigned long address = 0);
    ~AttributeHandle() override;

    // Moves the attribute to `address`: the path is computed again from the
    // parent (none without one), the accessible base reads the new path,
    // trace origin 0 again.
    void update(unsigned long address);

    String getSimpleVisibleName() const override { return name; }
    bool mustBeTracedWithParent() const override { return true; }
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 0x4000; }
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override { return name; }
    char getHandleSerializationCode() const override { return 'g'; }
    bool matchHandle(ChildFinder& finder) const override;
    // Nothing: an attribute is a leaf.
    void createAFSChildren() const override {}

    unsigned long getAddress() const { return address; }

  private:
    String name;
    unsigned long address;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_ATTRIBUTEHANDLE_H
