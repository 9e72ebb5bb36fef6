// Finalization passes, prevent scopes, tombstones, the delete information and
// the reports of illegal deletions and throwing destructors.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "object/Finalizer.h"
#include "object/ObjectTestSupport.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace object_test {
namespace {

using _jyx_telva_utl::Local;
using impl::DeleteInformationEncoder;

typedef ObjectModelTest FinalizerTest;

TEST_F(FinalizerTest, PreventScopeHoldsThePassOff) {
    new Tracked("t");
    {
        Local<bool> hold(Finalizer::getPreventFinalization(), true);
        EXPECT_FALSE(Finalizer::run());
        EXPECT_EQ(1u, Finalizer::getQueueLength());
        {
            Local<bool> nested(Finalizer::getPreventFinalization(), true);
            EXPECT_FALSE(Finalizer::run());
        }
        EXPECT_FALSE(Finalizer::run());
        EXPECT_EQ(0, destructions("t"));
        EXPECT_EQ(1, Finalizer::collectQueueNonEmpty.load());
    }
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("t"));
    EXPECT_EQ(0, Finalizer::collectQueueNonEmpty.load());
}

TEST_F(FinalizerTest, EmptyPassResetsTheFlag) {
    Finalizer::collectQueueNonEmpty.store(1);
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(0, Finalizer::collectQueueNonEmpty.load());
}

TEST_F(FinalizerTest, ObjectQueuedThreeTimesIsDestroyedOnce) {
    Tracked* t = new Tracked("t");
    t->lockObject();
    t->unlockObject();
    t->lockObject();
    t->unlockObject();
    EXPECT_EQ(3u, Finalizer::getQueueLength());
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("t"));
}

// Its destructor drops the last strong reference to another object.
class Holder : public Tracked {
  public:
    Holder(const char* name, Object* held) : Tracked(name), held(held) {}
    ObjRef<Object> held;
};

TEST_F(FinalizerTest, ObjectsReleasedByDestructorsDieInALaterSweepOfTheSamePass) {
    Tracked* b = new Tracked("b");
    Holder* a = new Holder("a", b);
    new Tracked("c");
    (void)a;
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), destroyed());
}

// The destructor of `first` resolves `second` (floating, later in the same
// sweep), locks and drops it: `second` is queued again while the sweep runs.
// It is still destroyed exactly once.
class Rescuer : public Tracked {
  public:
    Rescuer(const char* name, Object* other) : Tracked(name), other(other) {}
    ~Rescuer() override {
        ObjRef<Object> briefly(other);
        EXPECT_TRUE(briefly != nullptr);
    }
    WeakObjRef<Object> other;
};

TEST_F(FinalizerTest, ObjectRequeuedDuringItsOwnSweepIsDestroyedOnce) {
    Tracked* second = new Tracked("second");
    Rescuer* first = new Rescuer("first", nullptr);
    first->other = second;
    // Queue order: second, first; make first come first.
    Finalizer::uncollectObject(second);
    second->lockObject();
    second->unlockObject();
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), destroyed());
}

TEST_F(FinalizerTest, RunFromADestructorIsRefused) {
    static bool nestedResult = true;
    class Nested : public DefaultObject {
      public:
        ~Nested() override { nestedResult = Finalizer::run(); }
    };
    new Nested;
    EXPECT_TRUE(Finalizer::run());
    EXPECT_FALSE(nestedResult);
}

// Memory of a finalized object stays while weak references exist and goes
// with the last one; without weak references it goes at the end of the pass.
// Freeing records the block it gives back; AddressSanitizer checks the rest.
TEST_F(FinalizerTest, TombstoneIsFreedWithTheLastWeakReference) {
    Tracked* t = new Tracked("t");
    void* block = blockOf(t);
    {
        WeakObjRef<Tracked> weak(t);
        EXPECT_TRUE(Finalizer::run());
        EXPECT_EQ(1, destructions("t"));
        impl::current_deleted_pointer = nullptr;
        // Still allocated: AddressSanitizer would flag this read otherwise.
        EXPECT_EQ(1, t->getWeakCount());
        EXPECT_TRUE(t->isBrainDead());
    }
    EXPECT_EQ(block, impl::current_deleted_pointer);
    EXPECT_EQ(sizeof(Tracked), impl::current_deleted_size);
}

// A tombstone from an earlier pass whose last weak reference is dropped by a
// destructor during a pass is freed at the end of that pass (LeakSanitizer
// would report it otherwise).
class WeakHolder : public Tracked {
  public:
    WeakHolder(const char* name, Object* target) : Tracked(name), target(target) {}
    WeakObjRef<Object> target;
};

TEST_F(FinalizerTest, TombstoneReleasedDuringAPassIsFreedAtItsEnd) {
    Tracked* victim = new Tracked("victim");
    void* block = blockOf(victim);
    ObjRef<WeakHolder> holder(new WeakHolder("holder", victim));
    EXPECT_TRUE(Finalizer::run());
    ASSERT_EQ(1, destructions("victim"));
    EXPECT_EQ(1, victim->getWeakCount());
    holder = nullptr;
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("holder"));
    EXPECT_EQ(block, impl::current_deleted_pointer);
}

// A weak reference to the dying object dropped while its destructor runs
// (a deleter taking it off a weak list) counts: the tombstone goes with the
// last weak reference, not one later.
class Listed : public Tracked {
  public:
    Listed(const char* name, WeakObjectList<Listed>* list) : Tracked(name), list(list) {
        list->addElement(this);
    }
    ~Listed() override { list->removeElement(this); }
    WeakObjectList<Listed>* list;
};

TEST_F(FinalizerTest, WeakReferencesDroppedByTheDestructorAreNotRestored) {
    ObjRef<WeakObjectList<Listed>> list(new WeakObjectList<Listed>);
    Listed* dying = new Listed("dying", list);
    void* block = blockOf(dying);
    {
        WeakObjRef<Listed> probe(dying);
        ASSERT_EQ(2, dying->getWeakCount());
        EXPECT_TRUE(Finalizer::run());
        ASSERT_EQ(1, destructions("dying"));
        EXPECT_EQ(0u, list->getEntryCount());
        impl::current_deleted_pointer = nullptr;
        // Still allocated for the probe alone.
        EXPECT_EQ(1, dying->getWeakCount());
    }
    EXPECT_EQ(block, impl::current_deleted_pointer);
}

TEST(DeleteInformation, EncodesOffsetAndSize) {
    struct Case {
        std::uintptr_t offset;
        std::size_t size;
        bool fits;
        uint32_t word;
    };
    const Case cases[] = {
        {24, 36, true, 0x80180024u}, {8, 20, true, 0x80080014u},
        {0, 16, true, 0x80000010u},  {32767, 32767, true, 0xFFFF7FFFu},
        {0, 32768, false, 0},        {32768, 40000, false, 0},
        {40, 36, false, 0},  // header beyond the block
    };
    for (const Case& c : cases) {
        int32_t word = 0;
        EXPECT_EQ(c.fits, DeleteInformationEncoder::encode(c.offset, c.size, &word))
            << c.offset << " " << c.size;
        if (c.fits) {
            EXPECT_EQ(c.word, uint32_t(word)) << c.offset << " " << c.size;
        }
        EXPECT_NE(DeleteInformationEncoder::kSideTableMark, word);
    }
}

// Objects whose block is too large for the delete information, or whose
// header lies too far in, are reported on the debug hook and freed with
// their true block and size.
class BigTail : public Tracked {  // header after 40000 bytes
  public:
    BigTail() : Tracked("bigTail") { std::memset(payload, 1, sizeof payload); }
    char payload[40000];
};
class BigHead : public Object {  // header at the start of a 40016-byte block
  public:
    BigHead() { std::memset(payload, 2, sizeof payload); }
    ~BigHead() override { destroyed().push_back("bigHead"); }
    char payload[40000];
};

TEST_F(FinalizerTest, LargeObjectsAreFreedWithTheirTrueBlock) {
    BigTail* tail = new BigTail;
    BigHead* head = new BigHead;
    void* tailBlock = blockOf(tail);
    void* headBlock = blockOf(head);
    long long tailOffset =
        reinterpret_cast<char*>(static_cast<Object*>(tail)) - static_cast<char*>(tailBlock);
    ASSERT_GT(tailOffset, 32767);
    {
        WeakObjRef<BigTail> weakTail(tail);
        WeakObjRef<BigHead> weakHead(head);
        EXPECT_TRUE(Finalizer::run());
        EXPECT_EQ(1, destructions("bigTail"));
        EXPECT_EQ(1, destructions("bigHead"));
        EXPECT_TRUE(tail->isBrainDead());
        impl::current_deleted_pointer = nullptr;
        EXPECT_EQ(nullptr, weakTail.deref());
        EXPECT_EQ(tailBlock, impl::current_deleted_pointer);
        EXPECT_EQ(sizeof(BigTail), impl::current_deleted_size);
    }
    EXPECT_EQ(headBlock, impl::current_deleted_pointer);
    EXPECT_EQ(sizeof(BigHead), impl::current_deleted_size);
    EXPECT_EQ(
        (std::vector<std::string>{
            "Marking dead object of size " + std::to_string(sizeof(BigTail)) + " with offset " +
                std::to_string(tailOffset) + "?",
            "Marking dead object of size " + std::to_string(sizeof(BigHead)) + " with offset 0?"}),
        reports());
}

TEST_F(FinalizerTest, IllegalDeletionIsReportedAndFreesNothing) {
    Tracked* t = new Tracked("t");
    void* block = blockOf(t);
    std::size_t size = sizeof(Tracked);
    delete t;
    EXPECT_EQ(1, destructions("t"));
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ("Attempting to illegally delete object " +
                  std::to_string(reinterpret_cast<intptr_t>(block)) + " of size " +
                  std::to_string(size) + " , user break\n",
              reports()[0]);
    EXPECT_EQ(0u, Finalizer::getQueueLength());
    // The block is still ours: give it back so LeakSanitizer stays quiet.
    ::operator delete(block, size);
}

// A destructor that deletes another object while a pass runs: reported, the
// pass records the right block for the dying object.
class Deleter : public Tracked {
  public:
    Deleter(const char* name, Tracked* victim) : Tracked(name), victim(victim) {}
    ~Deleter() override { delete victim; }
    Tracked* victim;
};

TEST_F(FinalizerTest, IllegalDeletionInsideAPassIsReported) {
    Tracked* victim = new Tracked("victim");
    victim->lockObject();  // never unlocked: the deletion ends its life
    void* victimBlock = blockOf(victim);
    Deleter* d = new Deleter("deleter", victim);
    WeakObjRef<Deleter> weak(d);
    void* deleterBlock = blockOf(d);
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("deleter"));
    EXPECT_EQ(1, destructions("victim"));
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ(0u, reports()[0].find("Attempting to illegally delete object " +
                                    std::to_string(reinterpret_cast<intptr_t>(victimBlock))));
    impl::current_deleted_pointer = nullptr;
    weak = nullptr;
    EXPECT_EQ(deleterBlock, impl::current_deleted_pointer);
    // The illegal deletion freed nothing: give the block back.
    ::operator delete(victimBlock, sizeof(Tracked));
}

// Destructors that throw: an Exception pointer is reported with its text and
// the pass goes on; another exception reaches the caller of run after the
// pass has completed.
class Throwing : public Tracked {
  public:
    Throwing(const char* name, bool foreign) : Tracked(name), foreign(foreign) {}
    ~Throwing() noexcept(false) override {
        if (foreign) throw 42;
        _jyx_telva_utl::Exception::throwException("Cannot close the stream");
    }
    bool foreign;
};

TEST_F(FinalizerTest, DestructorThrowingAnExceptionDoesNotStopThePass) {
    new Tracked("before");
    Throwing* thrower = new Throwing("thrower", false);
    WeakObjRef<Throwing> weak(thrower);
    void* block = blockOf(thrower);
    new Tracked("after");
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ((std::vector<std::string>{"before", "thrower", "after"}), destroyed());
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ("Cannot close the stream\n", reports()[0]);
    // The block was handed over although the destructor threw.
    impl::current_deleted_pointer = nullptr;
    EXPECT_EQ(nullptr, weak.deref());
    EXPECT_EQ(block, impl::current_deleted_pointer);
    EXPECT_EQ(sizeof(Throwing), impl::current_deleted_size);
}

TEST_F(FinalizerTest, ForeignExceptionFromADestructorReachesTheCallerAfterThePass) {
    new Throwing("thrower", true);
    new Tracked("after");
    EXPECT_THROW(Finalizer::run(), int);
    EXPECT_EQ((std::vector<std::string>{"thrower", "after"}), destroyed());
    EXPECT_EQ(0u, Finalizer::getQueueLength());
    Finalizer::checkInvariants();
}

// A constructor that throws gives its block back through the class's
// operator delete: no report, nothing leaked, no stale queue entry; a weak
// reference taken inside the constructor reads null and frees the block.
WeakObjRef<Object>* constructorProbe = nullptr;
class FailingConstructor : public Tracked {
  public:
    FailingConstructor() : Tracked("failing") {
        if (constructorProbe != nullptr) *constructorProbe = this;
        _jyx_telva_utl::Exception::throwException("Cannot open");
    }
};
class MakesFailingObject : public Tracked {
  public:
    MakesFailingObject() : Tracked("maker") {}
    ~MakesFailingObject() override {
        try {
            new FailingConstructor;
        } catch (_jyx_telva_utl::Exception*) {
        }
    }
};

TEST_F(FinalizerTest, ThrowingConstructorReleasesItsBlock) {
    EXPECT_THROW(new FailingConstructor, _jyx_telva_utl::Exception*);
    EXPECT_EQ(0u, Finalizer::getQueueLength());

    WeakObjRef<Object> weak(nullptr);
    constructorProbe = &weak;
    EXPECT_THROW(new FailingConstructor, _jyx_telva_utl::Exception*);
    constructorProbe = nullptr;
    EXPECT_EQ(nullptr, weak.deref());
    EXPECT_TRUE(weak.isReleased());

    // The same inside a pass, from a destructor.
    new MakesFailingObject;
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("maker"));
    EXPECT_EQ(3, destructions("failing"));
    EXPECT_TRUE(reports().empty());
}

#ifndef NDEBUG
TEST(FinalizerDeathTest, QueueingFromAnotherThreadIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { new Tracked("worker"); }).join(), "main thread only");
}
#endif

}  // namespace
}  // namespace object_test
