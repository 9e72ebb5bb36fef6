// Objects, strong and weak references, cacheable objects, pointer holders and
// interface identifiers.
#include <gtest/gtest.h>

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/ObjectTestSupport.h"

namespace object_test {
namespace {

using _jyx_telva_object::impl::LowLevelLockUnlock;
using _jyx_telva_object::impl::ObjectReference;

class Other : public DefaultObject {};

// Counts its lock calls, to tell the virtual lock path from the direct one.
class CountingLocks : public Tracked {
  public:
    explicit CountingLocks(const char* name) : Tracked(name) {}
    void lockObject() const override {
        ++locks;
        Tracked::lockObject();
    }
    void unlockObject() const override {
        ++unlocks;
        Tracked::unlockObject();
    }
    mutable int locks = 0;
    mutable int unlocks = 0;
};

typedef ObjectModelTest ObjectTest;

TEST_F(ObjectTest, ObjectNeverLockedIsFinalizedByTheNextPass) {
    Tracked* t = new Tracked("t");
    WeakObjRef<Tracked> weak(t);
    EXPECT_EQ(0, t->getStrongCount());
    EXPECT_EQ(t, weak.deref());
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("t"));
    EXPECT_EQ(nullptr, weak.deref());
}

TEST_F(ObjectTest, StrongReferencesLockAndUnlock) {
    Tracked* t = new Tracked("t");
    {
        ObjRef<Tracked> a(t);
        ObjRef<Tracked> b(a);
        EXPECT_EQ(2, t->getStrongCount());
        ObjRef<Tracked> c;
        c = a;
        EXPECT_EQ(3, t->getStrongCount());
        c = nullptr;
        EXPECT_EQ(2, t->getStrongCount());
        EXPECT_TRUE(Finalizer::run());
        EXPECT_EQ(0, destructions("t"));
        EXPECT_EQ(t, a.operator->());
        EXPECT_EQ(&a->name, &(*a).name);
        EXPECT_TRUE(a == b);
        EXPECT_TRUE(c == nullptr);
    }
    EXPECT_EQ(0, t->getStrongCount());
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("t"));
}

// Lock, unlock, lock again before any pass: queued twice, but the pass finds
// the count positive, keeps the object and forgets the entries.
TEST_F(ObjectTest, ObjectLockedAgainBeforeThePassSurvivesIt) {
    Tracked* t = new Tracked("t");
    ObjRef<Tracked> a(t);
    a = nullptr;
    a = t;
    EXPECT_EQ(2u, Finalizer::getQueueLength());
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(0, destructions("t"));
    EXPECT_EQ(1, t->getStrongCount());
    EXPECT_EQ(0u, Finalizer::getQueueLength());
}

// A weak reference still resolves a floating object; a strong reference
// taken from it then rescues the object from the pass.
TEST_F(ObjectTest, WeakReferenceRescuesAFloatingObject) {
    WeakObjRef<Tracked> weak(new Tracked("t"));
    ObjRef<Tracked> strong(weak);
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(0, destructions("t"));
    EXPECT_EQ(strong.operator->(), weak.deref());
}

TEST_F(ObjectTest, WeakReferenceReleasesItselfOnceTheTargetIsFinalized) {
    Tracked* t = new Tracked("t");
    WeakObjRef<Tracked> first(t);
    WeakObjRef<Tracked> second(t);
    EXPECT_EQ(2, t->getWeakCount());
    EXPECT_TRUE(Finalizer::run());
    EXPECT_TRUE(t->isBrainDead());
    // The tombstone keeps its counts readable.
    EXPECT_EQ(2, t->getWeakCount());
    EXPECT_EQ(nullptr, first.deref());
    EXPECT_TRUE(first.isReleased());
    EXPECT_EQ(1, t->getWeakCount());
    EXPECT_EQ(nullptr, first.deref());
    EXPECT_EQ(1, t->getWeakCount());
    // Copying a finalized source releases it and gives an empty copy.
    WeakObjRef<Tracked> copy(second);
    EXPECT_TRUE(second.isReleased());
    EXPECT_FALSE(copy.isReleased());
    EXPECT_EQ(nullptr, copy.deref());
}

TEST_F(ObjectTest, WeakReferenceFromNullIsEmpty) {
    WeakObjRef<Tracked> weak(nullptr);
    EXPECT_EQ(nullptr, weak.deref());
    EXPECT_FALSE(weak.isReleased());
    WeakObjRef<Tracked> copy(weak);
    EXPECT_EQ(nullptr, copy.deref());
}

TEST_F(ObjectTest, WeakAssignmentOfTheCurrentTargetChangesNoCount) {
    ObjRef<Tracked> t(new Tracked("t"));
    ObjRef<Tracked> u(new Tracked("u"));
    WeakObjRef<Tracked> weak(t);
    weak = t.operator->();
    EXPECT_EQ(1, t->getWeakCount());
    weak = u.operator->();
    EXPECT_EQ(0, t->getWeakCount());
    EXPECT_EQ(1, u->getWeakCount());
    WeakObjRef<Tracked> other(t);
    weak = other;
    EXPECT_EQ(2, t->getWeakCount());
    EXPECT_EQ(0, u->getWeakCount());
    weak = nullptr;
    EXPECT_EQ(1, t->getWeakCount());
}

// Resolution is run-time typed: while the destructor of a base runs, the
// object is no longer of the derived class, and a weak reference to the
// derived class reads null without giving up its unit.
class Derived;
WeakObjRef<Derived>* probe = nullptr;
bool probeReadNull = false;
int32_t probeWeakCount = -1;
class Base : public DefaultObject {
  public:
    ~Base() override {
        probeReadNull = probe->deref() == nullptr;
        probeWeakCount = getWeakCount();
    }
};
class Derived : public Base {};

TEST_F(ObjectTest, WeakReferenceToAnObjectOfAnotherClassReadsNull) {
    Derived* d = new Derived;
    WeakObjRef<Derived> weak(d);
    probe = &weak;
    EXPECT_EQ(d, weak.deref());
    ASSERT_TRUE(Finalizer::run());
    EXPECT_TRUE(probeReadNull);
    EXPECT_EQ(1, probeWeakCount);
    EXPECT_FALSE(weak.isReleased());
    // Afterwards the object reads finalized: now the reference lets go.
    EXPECT_EQ(nullptr, weak.deref());
    EXPECT_TRUE(weak.isReleased());
}

TEST_F(ObjectTest, SetPointerWithTheHeldObjectQueuesItWhenTheCountWasOne) {
    Tracked* t = new Tracked("t");
    ObjRef<Tracked> a(t);
    EXPECT_TRUE(Finalizer::run());
    ASSERT_EQ(0u, Finalizer::getQueueLength());
    a = t;  // assignment compares first
    EXPECT_EQ(0u, Finalizer::getQueueLength());
    a.setPointer(t);  // setPointer does not
    EXPECT_EQ(1, t->getStrongCount());
    EXPECT_EQ(1u, Finalizer::getQueueLength());
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(0, destructions("t"));
}

TEST_F(ObjectTest, ConstReferencesBehaveLikeTheirTwins) {
    ObjRef<Tracked> t(new Tracked("t"));
    {
        ConstObjRef<Tracked> c(t);
        ConstObjRef<Tracked> d(c);
        EXPECT_EQ(3, t->getStrongCount());
        ConstWeakObjRef<Tracked> w(c);
        EXPECT_EQ(t.operator->(), w.deref());
        EXPECT_EQ("t", w->name);
    }
    EXPECT_EQ(1, t->getStrongCount());
    EXPECT_EQ(0, t->getWeakCount());
}

// The plain strong reference goes through the virtual lock operations; the
// low-level one changes the count directly.
TEST_F(ObjectTest, LowLevelReferencesBypassLockOverrides) {
    CountingLocks* c = new CountingLocks("c");
    {
        ObjRef<CountingLocks> plain(c);
        EXPECT_EQ(1, c->locks);
        ObjRef<CountingLocks, ObjectReference<CountingLocks, LowLevelLockUnlock<CountingLocks>>>
            low(c);
        EXPECT_EQ(1, c->locks);
        EXPECT_EQ(2, c->getStrongCount());
    }
    EXPECT_EQ(1, c->unlocks);
    EXPECT_EQ(0, c->getStrongCount());
    // The low-level unlock that leaves the count at 0 queues the object too.
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("c"));
}

class Child : public CacheableObject {
  public:
    explicit Child(Object* owner) : CacheableObject(owner) {}
    ~Child() override { destroyed().push_back("child"); }
};

TEST_F(ObjectTest, CacheableObjectPinsItsOwnerWhileLocked) {
    Tracked* owner = new Tracked("owner");
    Child* child = new Child(owner);
    {
        ObjRef<Child> a(child);
        ObjRef<Child> b(child);
        EXPECT_EQ(2, owner->getStrongCount());
        EXPECT_TRUE(Finalizer::run());
        EXPECT_EQ(0, destructions("owner"));
        EXPECT_EQ(owner, child->getOwner());
    }
    EXPECT_EQ(0, owner->getStrongCount());
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("owner"));
    EXPECT_EQ(1, destructions("child"));
}

// Once the owner is finalized, locking the child locks only the child and
// releases the owner reference (freeing the owner's tombstone); later unlocks
// leave the owner alone (AddressSanitizer would see any touch of its freed
// block).
TEST_F(ObjectTest, CacheableObjectForgetsAFinalizedOwner) {
    Tracked* owner = new Tracked("owner");
    Child* child = new Child(owner);
    // Held without pinning the owner, like the children of a cached list.
    ObjRef<Child, ObjectReference<Child, LowLevelLockUnlock<Child>>> cached(child);
    EXPECT_EQ(0, owner->getStrongCount());
    EXPECT_TRUE(Finalizer::run());
    ASSERT_EQ(1, destructions("owner"));
    ASSERT_EQ(0, destructions("child"));
    EXPECT_TRUE(owner->isBrainDead());
    EXPECT_EQ(1, owner->getWeakCount());
    {
        ObjRef<Child> locked(child);
        EXPECT_EQ(2, child->getStrongCount());
        EXPECT_EQ(nullptr, child->getOwner());
    }
    EXPECT_EQ(1, child->getStrongCount());
}

class Stream {
  public:
    explicit Stream(int* deletions) : deletions(deletions) {}
    virtual ~Stream() { ++*deletions; }
    int* deletions;
};

TEST_F(ObjectTest, PointerHolderObjectDeletesItsPointer) {
    int deletions = 0;
    {
        ObjRef<PointerHolderObject<Stream>> holder(
            new PointerHolderObject<Stream>(new Stream(&deletions)));
        EXPECT_EQ(&deletions, holder->get()->deletions);
    }
    ObjRef<PointerHolderObject<Stream>> empty(new PointerHolderObject<Stream>(nullptr));
    empty = nullptr;
    EXPECT_EQ(0, deletions);
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, deletions);
}

TEST(InterfaceID, NumberedOnFirstUseInOrder) {
    static InterfaceID first;
    static InterfaceID second;
    InterfaceIDManager& manager = InterfaceIDManager::singleton();
    int32_t n = first.getID();
    EXPECT_GE(n, 0);
    EXPECT_EQ(n + 1, second.getID());
    EXPECT_EQ(n, first.getID());
    EXPECT_EQ(n, manager.addInterfaceID(&first));
    EXPECT_EQ(&first, manager.getInterfaceID(n));
    EXPECT_EQ(&second, manager.getInterfaceID(n + 1));
    EXPECT_EQ(nullptr, manager.getInterfaceID(n + 2));
    EXPECT_EQ(nullptr, manager.getInterfaceID(-1));
}

}  // namespace
}  // namespace object_test
