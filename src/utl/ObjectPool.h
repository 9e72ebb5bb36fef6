// Unsynchronised pools of reusable instances.
//
// A pool is a stack of spare instances of one class plus a factory for new
// ones. Pools take no locks and use no atomics: each thread works on its own
// pools, made by cloning one prototype pool per class. Acquiring is "pop, or
// create when the stack is empty"; releasing is a push. Instances come back
// as they were released: resetting their contents is the user's business.
//
// Ownership: the pool owns every instance on its stack and deletes them
// (through B's virtual destructor) when it is destroyed. An instance handed
// out belongs to the caller until it is pushed back, onto this or any other
// pool of the same class.
#ifndef UTL_OBJECTPOOL_H
#define UTL_OBJECTPOOL_H

#include <cstdint>

#include "utl/ExpandingVector.h"

namespace _jyx_telva_utl {

// A stack over a growable array: the entries below `count` are the stack, the
// top just below `count`; entries at and above `count` are stale and never
// read. The array never shrinks, so a push into room already there allocates
// nothing.
template <class P>
class VectorBasedStack : private ExpandingVector<P> {
  public:
    VectorBasedStack() : count(0) {}

    // Puts `p` on top, lengthening the array by one entry when it is full.
    // May throw std::bad_alloc (the stack is then unchanged).
    void push(P p) {
        if (count == this->size())
            this->push_back(p);
        else
            (*this)[count] = p;
        ++count;
    }

    // Takes the top entry into `p`: false (and `p` untouched) when empty.
    bool pop(P& p) {
        if (count == 0) return false;
        --count;
        p = (*this)[count];
        return true;
    }

    // Entries on the stack.
    uint32_t getCount() const { return count; }
    bool isEmpty() const { return count == 0; }
    // Length of the array (in-use and stale entries).
    std::size_t getCapacity() const { return this->size(); }

  private:
    uint32_t count;
};

// The pool of a base class B with a virtual destructor. Subclasses give the
// factory (`create`) and the prototype copy (`clone`).
template <class B>
class UnsafeObjectPool : private VectorBasedStack<B*> {
  public:
    UnsafeObjectPool() = default;
    UnsafeObjectPool(const UnsafeObjectPool&) = delete;
    UnsafeObjectPool& operator=(const UnsafeObjectPool&) = delete;

    // A new, empty pool of the same class and element class; the stack is not
    // copied. Owned by the caller.
    virtual UnsafeObjectPool* clone() const = 0;

    // Deletes every instance on the stack, top first (null entries are
    // skipped), then frees the array.
    virtual ~UnsafeObjectPool() {
        B* instance;
        while (this->pop(instance)) delete instance;
    }

    // A fresh, default-constructed instance owned by the caller; the stack
    // is not consulted.
    virtual B* create() = 0;

    // Gives an instance back; the pool owns it from now on.
    using VectorBasedStack<B*>::push;
    // Takes the most recently pushed instance (owned by the caller from now
    // on); false when the pool holds none, and the caller then uses create().
    using VectorBasedStack<B*>::pop;
    using VectorBasedStack<B*>::getCount;
    using VectorBasedStack<B*>::isEmpty;
    using VectorBasedStack<B*>::getCapacity;
};

// The pool of concrete class C (derived from B): `create` is `new C()`.
template <class B, class C>
class SimpleUnsafeObjectPool : public UnsafeObjectPool<B> {
  public:
    // An empty SimpleUnsafeObjectPool<B, C>, owned by the caller.
    UnsafeObjectPool<B>* clone() const override { return new SimpleUnsafeObjectPool(); }
    // A new default-constructed C, owned by the caller.
    B* create() override { return new C(); }
};

}  // namespace _jyx_telva_utl

#endif  // UTL_OBJECTPOOL_H
