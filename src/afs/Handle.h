// The handle: the base of every node of the design namespace.
//
// A handle stands for one object of the simulated SystemC program: an
// elaborated design object or a piece of data reached from one. This is its
// face as a namespace node: the kind it belongs to (afs/HandleAFSKinds.h),
// how it answers a child finder's name (afs/ChildFinder.h), its name as
// users see it, and its class for visitors (afs/HandleVisitor.h).
//
// PROBLEM: the handle's value access (its trace and watch bases, the
// declared access path, the access creator, flags and range) is not part of
// the class yet; it arrives with the value-access interfaces it rests on.
// Until then a handle is a namespace node with a kind and names only.
#ifndef AFS_HANDLE_H
#define AFS_HANDLE_H

#include <cstdint>

#include "afs/AFS.h"

namespace _jyx_telva_v2 {
namespace systemc {

class ChildFinder;
class HandleVisitor;

using _jyx_telva_utl::String;

class Handle : public afs::AFSNode {
  public:
    // A handle under `parent` (null for a top-most handle): the node links
    // of afs/AFS.h.
    explicit Handle(const Handle* parent) : AFSNode(parent) {}

    // The handle's own short name as users see it.
    virtual String getSimpleVisibleName() const = 0;
    // The kind name of the handle's class.
    virtual String getHandleAFSKind() const = 0;
    // The handle class's kind key: the bits of every kind it belongs to.
    virtual uint64_t getHandleAFSKey() const = 0;
    // Whether the handle answers to the finder's name: true for a primary
    // name (ChildFinder::matchName and its numeric forms); for a secondary
    // name the answer of the finder's reportDesignNodeCandidate or
    // reportMethodCandidate with the handle; otherwise false.
    virtual bool matchHandle(ChildFinder& finder) const = 0;
    // Calls the visitor's operation for the handle's class.
    virtual void dispatch(HandleVisitor& visitor) const = 0;

    // The handle itself.
    const Handle* getAFSHandle() const final { return this; }
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_HANDLE_H
