// The ownership model: reference-counted objects, strong and weak references.
//
// Every object of the model carries exactly one header, `Object`, reached as
// a virtual base through `DefaultObject` (or, for PointerHolderObject, as an
// ordinary first base). The header holds two atomic counts:
//
//   strongCount >= 0          live; the number of strong locks. 0 is
//                             "floating": the object is in the finalization
//                             queue and the next pass finalizes it unless it
//                             is locked first.
//   bit 30 set, bit 31 clear  live and carrying the collection mark (only
//                             inside a finalization pass).
//   strongCount < 0           brain-dead: the destructor has run; the word
//                             holds the delete information (Finalizer.h).
//   weakCount                 the number of weak references holding the
//                             header; the block is freed once the object is
//                             brain-dead and this is 0.
//
// Lifetime of an object:
//   1. `new` goes through Object::operator new; the header is constructed
//      first and queues the object (floating, count 0).
//   2. Strong references lock and unlock it; every fall from 1 to 0 queues it
//      again (the queue tolerates duplicates).
//   3. The first finalization pass (Finalizer::run, on the main loop) that
//      finds the count at 0 runs the deleting destructor with the delete
//      handler redirected, writes the header back and stores the delete
//      information: the object is brain-dead. From then on every weak
//      resolution reads null and releases itself.
//   4. The block is freed at the end of that pass when no weak reference is
//      left, or later when the last weak reference is released.
//
// Rules for users:
//   - Never `delete` an object of the model: that is reported to
//     Debugger::userBreakpoint as an illegal deletion and frees nothing.
//     (A constructor that throws is fine: its block is released properly.)
//   - Objects live on the heap only; never on the stack, as members or as
//     statics (a pass would finalize them).
//   - A destructor must not create weak references to its own object nor
//     take strong references to it. It may drop weak ones (a deleter taking
//     the dying object off a weak list): the finalizer keeps the weak count
//     the destructors leave.
//   - Counts change atomically, so references may be copied on any thread;
//     but constructing objects, the final unlock (which queues) and the
//     release of the last weak reference to a finalized object (which frees)
//     belong to the main thread. Worker code does not release references of
//     the object model.
//
// References are one word each, chosen by the policy parameter of ObjRef:
//   ObjRef<T>                                   strong; locks through the
//       = ObjRef<T, impl::ObjectReference<T,    target's virtual lockObject /
//                   impl::LockUnlock<T>>>       unlockObject (overrides apply)
//   ObjRef<T, impl::ObjectReference<T,          strong, changing the counts
//             impl::LowLevelLockUnlock<T>>>     directly (no override)
//   ObjRef<T, impl::WeakObjectReference<T>>     weak (alias WeakObjRef<T>);
//                                               reads null once the target
//                                               has been finalized
//   ConstObjRef<T, Policy>                      the same for const targets
#ifndef OBJECT_OBJECT_H
#define OBJECT_OBJECT_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "utl/Holder.h"

namespace _jyx_telva_object {

// Allocation entry points of the model. operator_new is an ordinary heap
// allocation (std::bad_alloc propagates); operator_delete hands the block and
// its size to the current delete handler (Finalizer.h), which outside a
// finalization pass reports an illegal deletion and frees nothing.
void* operator_new(std::size_t size);
void operator_delete(void* block, std::size_t size);

namespace impl {
struct ObjectAccess;

// Whether the caller runs on the process's main thread (Finalizer.cc).
bool isMainThread();
}  // namespace impl

class Object {
  public:
    // Counts 0; queues the object (Finalizer::collectObject), so an object
    // nobody ever locks is finalized by the next pass.
    Object();
    // A copy is a new object: fresh counts, queued like any new object.
    Object(const Object&);
    // Assignment between objects leaves both headers alone.
    Object& operator=(const Object&) { return *this; }

    // Adds one strong lock. Overridden by objects that pin others as well.
    virtual void lockObject() const;
    // Removes one strong lock; queues the object when that was the last one.
    virtual void unlockObject() const;
    // Takes the object out of the finalization queue (not during a pass).
    // Destructors of the model may throw an Exception pointer: a pass reports
    // it to the debugger hook and goes on.
    virtual ~Object() noexcept(false);

    // Releases one weak unit; when it was the last one and the object is not
    // alive (count 0 or less), hands it to Finalizer::collectWeakObject, which
    // frees the block of a brain-dead object.
    void weakUnlock() const;

    // Used only by the finalizer: runs the deleting destructor with the delete
    // handler redirected, restores the header and marks it brain-dead.
    void brainDie();
    // Used only by the finalizer: returns the block of a brain-dead object to
    // the heap.
    void freeBrainDeadMemory();

    // The current counts (plain reads, for diagnostics and tests).
    int32_t getStrongCount() const { return strongCount.load(std::memory_order_relaxed); }
    int32_t getWeakCount() const { return weakCount.load(std::memory_order_relaxed); }
    // Whether the destructor has run (the count holds delete information).
    bool isBrainDead() const { return getStrongCount() < 0; }

    static void* operator new(std::size_t size) { return operator_new(size); }
    static void operator delete(void* block, std::size_t size) { operator_delete(block, size); }
    // Objects of the model are never allocated in arrays.
    static void* operator new[](std::size_t) = delete;
    static void operator delete[](void*) = delete;

  private:
    friend struct impl::ObjectAccess;

    mutable std::atomic<int32_t> strongCount;
    mutable std::atomic<int32_t> weakCount;
};

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "object header counts must be plain 32-bit words");
static_assert(sizeof(Object) == sizeof(void*) + 8,
              "object header: virtual table pointer, strong count, weak count");

// The base every class of the model derives from, directly or through its
// interfaces; it makes the header a virtual base, so a complete object has one
// header wherever it lies.
class DefaultObject : public virtual Object {
  public:
    ~DefaultObject() override;
};

namespace impl {

// Direct access to the counts, for the low-level reference policy and the
// finalizer.
struct ObjectAccess {
    static std::atomic<int32_t>& strong(const Object* o) { return o->strongCount; }
    static std::atomic<int32_t>& weak(const Object* o) { return o->weakCount; }
    // Adds one strong lock without the virtual lockObject.
    static void lowLevelLock(const Object* o) { o->strongCount.fetch_add(1); }
    // Removes one strong lock without the virtual unlockObject; queues the
    // object when that was the last one.
    static void lowLevelUnlock(const Object* o);
    // Adds one weak unit.
    static void weakLock(const Object* o) { o->weakCount.fetch_add(1); }
};

// The header of `p`, null for null. For classes derived from Object this is
// the (virtual-base) upcast; for interfaces without an Object base (their
// implementers are objects) the run-time cross cast.
template <class T>
inline const Object* headerOf(const T* p) {
    if constexpr (std::is_base_of<Object, T>::value) {
        return p;
    } else {
        return p == nullptr ? nullptr : dynamic_cast<const Object*>(p);
    }
}

// The run-time-typed conversion of a live header to T: null when the object
// is not (or no longer, during its destruction) a T. For T = Object the
// header itself.
template <class T>
inline T* objectFromHeader(const Object* h) {
    if constexpr (std::is_same<typename std::remove_cv<T>::type, Object>::value) {
        return const_cast<T*>(h);
    } else {
        return dynamic_cast<T*>(const_cast<Object*>(h));
    }
}

// Strong locking through the target's virtual operations.
template <class T>
struct LockUnlock {
    static void lock(const T* p) { headerOf(p)->lockObject(); }
    static void unlock(const T* p) { headerOf(p)->unlockObject(); }
};

// Strong locking on the header's count directly, bypassing any override.
template <class T>
struct LowLevelLockUnlock {
    static void lock(const T* p) { ObjectAccess::lowLevelLock(headerOf(p)); }
    static void unlock(const T* p) { ObjectAccess::lowLevelUnlock(headerOf(p)); }
};

// Strong reference word: the T* itself, null when empty.
template <class T, class LU>
class ObjectReference {
  public:
    typedef ObjectReference<const T, LU> Const;

    // Unlocks the old target (if any) and clears the word, then stores `p`
    // and locks it (if not null). No comparison first: setting the held
    // object again unlocks and relocks it (queueing it when the count was 1).
    void setPointer(T* p) {
        if (pointer != nullptr) {
            T* old = pointer;
            pointer = nullptr;
            LU::unlock(old);
        }
        pointer = p;
        if (p != nullptr) LU::lock(p);
    }

  protected:
    explicit ObjectReference(T* p) : pointer(p) {
        if (p != nullptr) LU::lock(p);
    }
    ObjectReference(const ObjectReference& other) : ObjectReference(other.pointer) {}
    ~ObjectReference() {
        if (pointer != nullptr) {
            LU::unlock(pointer);
            pointer = nullptr;
        }
    }
    ObjectReference& operator=(const ObjectReference&) = delete;

    // Nothing for the held pointer; otherwise unlock the old target, store
    // and lock the new one.
    void assign(T* p) {
        if (p == pointer) return;
        if (pointer != nullptr) LU::unlock(pointer);
        pointer = p;
        if (p != nullptr) LU::lock(p);
    }
    T* get() const { return pointer; }

  private:
    T* pointer;
};

// Weak reference word, `referent`, told apart by bit 0:
//   exactly 1            empty (built from null; 0 is never stored)
//   an even address      active: holds one weak unit of that header
//   an address | 1       released: the target was found finalized; holds
//                        nothing and reads null for ever
template <class T>
class WeakObjectReference {
  public:
    typedef WeakObjectReference<const T> Const;

    // The target, or null when the reference is empty or released, when the
    // target has been finalized (the reference then releases its unit, which
    // may free the tombstone, and turns into its released form) or when the
    // target is not a T (the reference is left as it is).
    T* deref() const {
        uintptr_t word = referent;
        if (word == 0 || (word & 1) != 0) return nullptr;
        const Object* header = reinterpret_cast<const Object*>(word);
        if (ObjectAccess::strong(header).load(std::memory_order_relaxed) < 0) {
            referent = word | 1;
            header->weakUnlock();
            return nullptr;
        }
        return objectFromHeader<T>(header);
    }

    // Gives back the weak unit of an active reference (whatever the target's
    // class) and leaves the reference empty.
    void clear() { release(); }

    // Whether the word is in the released form (diagnostics and tests).
    bool isReleased() const { return referent != 1 && (referent & 1) != 0; }

  protected:
    explicit WeakObjectReference(T* p) : referent(1) { attach(p); }
    // Resolves the source first (a finalized source becomes released) and
    // refers to what it resolved to.
    WeakObjectReference(const WeakObjectReference& other) : referent(1) { attach(other.deref()); }
    ~WeakObjectReference() { release(); }
    WeakObjectReference& operator=(const WeakObjectReference&) = delete;

    // Nothing when the reference already resolves to `p`; otherwise releases
    // the old referent and refers to `p`.
    void assign(T* p) {
        if (deref() == p) return;
        release();
        attach(p);
    }
    T* get() const { return deref(); }

  private:
    void attach(T* p) {
        const Object* header = headerOf(p);
        if (header == nullptr) {
            referent = 1;
            return;
        }
        ObjectAccess::weakLock(header);
        referent = reinterpret_cast<uintptr_t>(header);
    }
    // Gives back the weak unit of an active reference; leaves the word empty.
    void release() {
        uintptr_t word = referent;
        referent = 1;
        if ((word & 1) == 0 && word != 0) reinterpret_cast<const Object*>(word)->weakUnlock();
    }

    mutable uintptr_t referent;
};

}  // namespace impl

// A reference to an object of the model; Policy decides strong or weak (see
// the table at the top). Null is accepted everywhere.
template <class T, class Policy = impl::ObjectReference<T, impl::LockUnlock<T>>>
class ObjRef : public Policy {
  public:
    ObjRef() : Policy(nullptr) {}
    // Refers to `p` (strong: locks it; weak: takes one weak unit).
    ObjRef(T* p) : Policy(p) {}
    ObjRef(const ObjRef& other) : Policy(other) {}
    // From a reference of another kind or to a derived class.
    template <class U, class P,
              class = typename std::enable_if<std::is_convertible<U*, T*>::value>::type>
    ObjRef(const ObjRef<U, P>& other) : Policy(static_cast<U*>(other)) {}

    ObjRef& operator=(const ObjRef& other) {
        this->assign(other.get());
        return *this;
    }
    // Refers to `p` instead (nothing changes when it is already the target).
    ObjRef& operator=(T* p) {
        this->assign(p);
        return *this;
    }

    // The target; for weak references the result of the resolution.
    T* operator->() const { return this->get(); }
    T& operator*() const { return *this->get(); }
    operator T*() const { return this->get(); }
};

// ObjRef for const targets, with identical behaviour.
template <class T, class Policy = impl::ObjectReference<T, impl::LockUnlock<T>>>
class ConstObjRef : public ObjRef<const T, typename Policy::Const> {
    typedef ObjRef<const T, typename Policy::Const> Base;

  public:
    ConstObjRef() {}
    ConstObjRef(const T* p) : Base(p) {}
    ConstObjRef(const ConstObjRef& other) : Base(other) {}
    template <class U, class P,
              class = typename std::enable_if<std::is_convertible<U*, const T*>::value>::type>
    ConstObjRef(const ObjRef<U, P>& other) : Base(static_cast<U*>(other)) {}

    ConstObjRef& operator=(const ConstObjRef& other) {
        Base::operator=(other);
        return *this;
    }
    ConstObjRef& operator=(const T* p) {
        Base::operator=(p);
        return *this;
    }
};

// Shorthands for the weak references.
template <class T>
using WeakObjRef = ObjRef<T, impl::WeakObjectReference<T>>;
template <class T>
using ConstWeakObjRef = ConstObjRef<T, impl::WeakObjectReference<T>>;

// An object that also pins an owner: while any strong reference to it exists,
// its owner holds one extra lock for it, so a cached child keeps the whole
// cache (and its siblings) alive. Once the owner has been finalized, the
// object forgets it. DefaultObject is a virtual base, so that a class that
// is also reached through another interface of the model (a namespace
// handle is accessible as well) has one of it.
class CacheableObject : public virtual DefaultObject {
  public:
    // `owner` (may be null) is referred to weakly.
    explicit CacheableObject(Object* owner = nullptr);
    // Releases `owner`.
    ~CacheableObject() override;

    // Locks this object and, while it is alive, the owner; a finalized owner
    // is released instead.
    void lockObject() const override;
    // Unlocks this object (queueing it at the last lock) and, while it is
    // alive, the owner; a finalized owner is released instead.
    void unlockObject() const override;

    // The owner, or null once it has been finalized.
    Object* getOwner() const { return owner; }

  private:
    WeakObjRef<Object> owner;
};

// An object that owns one plain pointer and deletes it (through T's virtual
// destructor) when it is destroyed; null deletes nothing. The shared stream
// owners of the binary writer and reader are of this kind.
template <class T>
class PointerHolderObject : public Object, public _jyx_telva_utl::PointerHolder<T> {
  public:
    explicit PointerHolderObject(T* pointer)
        : Object(), _jyx_telva_utl::PointerHolder<T>(pointer) {}
};

}  // namespace _jyx_telva_object

#endif  // OBJECT_OBJECT_H
