// Views of stored objects, their counted references, and the inflator base.
//
// Stored trees, blocks and nodes are never copied out of a database into
// objects of their own. Code that works on one holds a view: a small pooled
// object of a registered view class, bound through its implementation data
// to where the stored object lies (a record of the paged file, an inflated
// block in memory, a position inside a block). Views come from and return to
// the calling thread's pools (flavor/ClassRegistry.h) and are counted by plain
// use counts.
//
// Shapes. Every view class belongs to one shape (tree, block or node). A
// shape is a class I deriving from FlavorInterface<I>; it carries the shape's
// implementation data and every operation its holders use, and every view
// class of the shape derives from it. A reference FlavorRef<C> holds the
// object as C's shape, so a reference over the plain tree class can hold an
// object of any tree class (a file decides which class serves a binding of a
// kind). Before a class is served for a binding its registered shape is
// compared with the binding's, so a damaged file cannot make a node object
// answer as a tree.
//
// Bindings. `Flavor<C, D>` names the binding of view class C to its
// implementation data D: the identity under which the pair is registered in
// FlavorImplementationRegistry and looked up in a kind's class table.
//
// Reference kinds:
//  - FlavorRef: counts one unit of the object's useCount while not null.
//    Copies add one; dropping the last one clears the view (its holds on
//    stored data go) and returns it to the releasing thread's pool.
//  - The holds of a bound view (a pinned page, a shared inflated block, a
//    block view) are counted while it is bound and dropped when it is
//    cleared or destroyed.
//
// Invariants:
//  1. A view in a pool has useCount 0 and holds nothing.
//  2. A view outside the pools has useCount >= 1 and returns to the pool of
//     its classID.
//  3. A view belongs to one thread at a time: whichever thread holds its
//     references makes, uses and releases it; useCount is not atomic.
#ifndef FLAVOR_FLAVOR_H
#define FLAVOR_FLAVOR_H

#include <cassert>
#include <cstdint>

#include "flavor/ClassRegistry.h"
#include "flavor/FlavorRegistry.h"
#include "threads/AtomicQueue.h"
#include "utl/String.h"

namespace _jyx_telva_flavor {

// Expands the stored bytes of a block into its in-memory form. Stateless:
// one instance per inflator class lives in the inflator table and serves
// every thread.
class Inflator {
  public:
    // Fills the in-memory form at `inflated` (of the kind's data size, which
    // `fits` accepted) from the decompressed stored bytes at `stored` (of a
    // length `fits` accepted). False when the stored bytes are refused (a
    // damaged block); `inflated` then holds nothing meaningful.
    virtual bool inflate(const void* stored, void* inflated) const = 0;
    virtual ~Inflator() {}
    // Whether this inflator reads stored blocks of `storedLength` bytes and
    // writes in-memory forms of `dataSize` bytes: the lengths of its own
    // layouts. Blocks of other lengths come from damaged or foreign files.
    virtual bool fits(uint32_t storedLength, uint32_t dataSize) const = 0;
};

// The header of every view object.
class FlavorBase : public _jyx_telva_atomic::AtomicCacheable {
  public:
    // Unbound: no registry, class and kind none, useCount 0.
    FlavorBase() : registry(nullptr), useCount(0) {}
    FlavorBase(const FlavorBase&) = delete;
    FlavorBase& operator=(const FlavorBase&) = delete;

    // Drops the view's holds on stored data.
    virtual void clearImplementationData() = 0;

    // Drops one reference: at zero, clears the view and hands it to the
    // calling thread's pool of its class (FlavorClassRegistry::releaseInstance).
    void unlock() {
        assert(useCount > 0 && "view released more often than referenced");
        if (--useCount == 0) {
            clearImplementationData();
            FlavorClassRegistry::releaseInstance(this, classID);
        }
    }

    // The registry of the database the object belongs to.
    const FlavorRegistry* registry;
    // The object's class, which names the pool it returns to.
    FlavorClassID classID;
    // The kind of the stored object it views.
    SpiceIndex spiceIndex;
    // References held; 0 while pooled.
    int32_t useCount;
};

// The base of the shape I (which derives from it).
template <class I>
class FlavorInterface : public FlavorBase {
  public:
    // What references over any class of this shape hold.
    typedef I Interface;

    // One address per shape, compared to tell shapes apart.
    static const void* getShapeTag() {
        static const char tag = 0;
        return &tag;
    }
};

// The binding of view class C to implementation data D (a registered name;
// C supplies it with `getBindingStoredName`).
template <class C, class D>
struct Flavor {
    typedef C Class;
    typedef D ImplementationData;

    static _jyx_telva_utl::String getStoredName() { return C::getBindingStoredName(); }
};

// A counted reference to a view of class C, used through C's shape.
template <class C>
class FlavorRef {
  public:
    typedef typename C::Interface Interface;

    // The null reference.
    FlavorRef() : object(nullptr) {}
    // Takes over one unit of `view`'s useCount that the caller has already
    // added for this reference; null makes the null reference.
    static FlavorRef adopt(Interface* view) {
        FlavorRef ref;
        ref.object = view;
        return ref;
    }
    FlavorRef(const FlavorRef& other) : object(other.object) {
        if (object != nullptr) ++object->useCount;
    }
    // A reference over another class of the same shape.
    template <class D>
    FlavorRef(const FlavorRef<D>& other) : object(other.get()) {
        if (object != nullptr) ++object->useCount;
    }
    FlavorRef(FlavorRef&& other) noexcept : object(other.object) { other.object = nullptr; }
    FlavorRef& operator=(const FlavorRef& other) {
        if (other.object != nullptr) ++other.object->useCount;
        reset();
        object = other.object;
        return *this;
    }
    FlavorRef& operator=(FlavorRef&& other) noexcept {
        if (this != &other) {
            reset();
            object = other.object;
            other.object = nullptr;
        }
        return *this;
    }
    ~FlavorRef() { reset(); }

    // Becomes null first, then drops the reference it held.
    void reset() {
        Interface* held = object;
        object = nullptr;
        if (held != nullptr) held->unlock();
    }

    Interface* get() const { return object; }
    Interface* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    // The object as class D (C by default); null when it is of another class.
    template <class D = C>
    D* getAs() const {
        return dynamic_cast<D*>(object);
    }

  private:
    Interface* object;
};

// Makes a view of the stored object of kind `s` of `registry`, for the
// binding of C, bound to `data`: the class that the kind names for the
// binding, taken from the calling thread's pool. The null reference when the
// kind names no class for the binding, the class is of another shape, or it
// has no pool on this thread. An exception of the binding passes to the
// caller, with the view back in its pool.
template <class C>
FlavorRef<C> makeFlavor(const FlavorRegistry* registry, SpiceIndex s,
                        const typename C::ImplementationData& data) {
    typedef typename C::Interface Interface;
    if (registry == nullptr) return FlavorRef<C>();
    FlavorClassID k = registry->findFlavorClass(
        FlavorImplementationRegistry::getClassID<typename C::Binding>(), s);
    if (k.isNone() ||
        FlavorClassRegistry::getShapeTag(k) != FlavorInterface<Interface>::getShapeTag())
        return FlavorRef<C>();
    FlavorBase* object = FlavorClassRegistry::acquireInstance(k);
    if (object == nullptr) return FlavorRef<C>();
    Interface* view = static_cast<Interface*>(object);
    view->registry = registry;
    ++view->useCount;
    view->spiceIndex = s;
    FlavorRef<C> ref = FlavorRef<C>::adopt(view);
    view->setImplementationData(data);
    return ref;
}

}  // namespace _jyx_telva_flavor

#endif  // FLAVOR_FLAVOR_H
