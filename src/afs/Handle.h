// The handle: the base of every node of the design namespace.
//
// A handle stands for one object of the simulated SystemC program: an
// elaborated design object or a piece of data reached from one. This is its
// face as a namespace node (the kind it belongs to, afs/HandleAFSKinds.h;
// how it answers a child finder's name, afs/ChildFinder.h; its class for
// visitors, afs/HandleVisitor.h) and the names it is known by:
//
//   descriptor element    {code name}: the serialization code (a letter) and
//                         name of the handle's class; what traces, watches
//                         and stored lists carry, e.g. {a cpu}, {e 3}, {d {}}
//   descriptor            the elements from the top-most handle down to the
//                         handle: {a Design} {a cpu} {c regs} {e 3}
//   visible-name          the simple visible names from the child of the
//   descriptor            top-most handle down (the top-most handle alone
//                         when asked of it)
//   namespace descriptor  {kind canonical-name}, e.g. {module cpu}
//   namespace path        the namespace descriptors from the child of the
//                         top-most handle down; as a string with the
//                         SystemC separator: '(module)cpu.(field)regs'
//   SystemC path          the SystemC names below the top-most handle,
//                         joined by the separator: 'cpu.regs'
//
// Walks go from a handle to its parent while the parent is a handle; the
// top-most handle is the design root or a stand-alone handle.
//
// PROBLEM: the handle's value access (its trace and watch bases, the
// declared access path, the access creator, flags and range) and its
// context queries through the design namespace are not part of the class
// yet; they arrive with the value-access interfaces and the design
// namespace they rest on. Until then the SystemC separator is '.', as for a
// handle whose namespace is not the design namespace.
#ifndef AFS_HANDLE_H
#define AFS_HANDLE_H

#include <cstdint>

#include "afs/AFS.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace systemc {

class ChildFinder;
class HandleVisitor;

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

class Handle : public afs::AFSNode {
  public:
    // A handle under `parent` (null for a top-most handle): the node links
    // of afs/AFS.h.
    explicit Handle(const Handle* parent) : AFSNode(parent) {}

    // ---- Kinds, names and visitors -----------------------------------------

    // The handle's own short name as users see it.
    virtual String getSimpleVisibleName() const = 0;
    // Prints the handle's visible name.
    virtual void printVisibleName(_jyx_telva_utl::OutputStream& out) const = 0;
    // What printVisibleName prints.
    virtual String getVisibleName() const;
    // The kind name of the handle's class.
    virtual String getHandleAFSKind() const = 0;
    // The handle class's kind key: the bits of every kind it belongs to.
    virtual uint64_t getHandleAFSKey() const = 0;
    // The name in namespace descriptors; getSimpleVisibleName in the base.
    virtual String getHandleAFSCanonicalName() const;
    // The name in SystemC paths; getSimpleVisibleName in the base.
    virtual String getSimpleSystemCName() const;
    // Whether the handle answers to the finder's name: true for a primary
    // name (ChildFinder::matchName and its numeric forms); for a secondary
    // name the answer of the finder's reportDesignNodeCandidate or
    // reportMethodCandidate with the handle; otherwise false.
    virtual bool matchHandle(ChildFinder& finder) const = 0;
    // Calls the visitor's operation for the handle's class.
    virtual void dispatch(HandleVisitor& visitor) const = 0;

    // ---- Descriptors ---------------------------------------------------------

    // The serialization code of the handle's class ('a' design nodes, 'c'
    // fields, 'e' indexes, ...).
    virtual char getHandleSerializationCode() const = 0;
    // The serialization name; the null text for none.
    virtual String getHandleSerializationName() const = 0;
    // The descriptor element {code name}, an absent name as "".
    virtual TclObject getHandleDescriptor() const;
    // Appends the descriptor elements from the top-most handle down to this
    // one to `list`; returns it.
    virtual TclObject& pushDescriptorElements(TclObject& list) const;
    // Appends the simple visible names from the child of the top-most
    // handle down to this one (this one alone when it is the top-most) to
    // `list`; returns it.
    virtual TclObject& pushVisibleNameDescriptorElements(TclObject& list) const;
    // The namespace descriptor {kind canonical-name}.
    virtual TclObject getHandleAFSDescriptor() const;

    // The namespace path: the namespace descriptors from the child of the
    // top-most handle down (the top-most handle alone: its own).
    TclObject getHandleAFSPath() const;
    // The namespace path as text: the descriptors joined by the SystemC
    // separator, each "(" kind ")" name, an empty kind without parentheses.
    String getHandleAFSPathString() const;
    // Prints the SystemC path: the parent's (when it is below the top-most
    // handle) and the separator, then getSimpleSystemCName.
    void printSystemCPath(_jyx_telva_utl::OutputStream& out) const;
    // What printSystemCPath prints.
    String getSystemCPath() const;
    // The separator of SystemC paths ('.'; see the PROBLEM above).
    char getScPathSeparator() const { return '.'; }

    // The parent when it is a handle, else null.
    const Handle* getParentHandle() const;

    // The handle itself.
    const Handle* getAFSHandle() const final { return this; }
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

// Debugging entries, callable from a debugger; both write to standard error
// and do nothing for null. The short form writes " SystemCPath: " and the
// SystemC path; the full form six lines: "Handle: " address, " Parent: "
// the parent handle's address (0 for none), " SystemCPath: ",
// " SimpleVisibleName: ", " SimpleSystemCName: " and " VisibleName: ", each
// followed by its value. Addresses are written as signed long integers.
extern "C" void jyx_telva_print_handle_short(const _jyx_telva_v2::systemc::Handle* handle);
extern "C" void jyx_telva_print_handle_full(const _jyx_telva_v2::systemc::Handle* handle);

#endif  // AFS_HANDLE_H
