// The collect queue: the announcement of the first queueing after a pass.
#include <gtest/gtest.h>

#include <cstdlib>

#include "object/CollectQueue.h"
#include "object/ObjectTestSupport.h"

namespace object_test {
namespace {

class QueueWatcher : public CollectQueueListener {
  public:
    void fire(const CollectQueueNonEmptyEvent&) override {
        ++nonEmpty;
        queueLengthSeen = Finalizer::getQueueLength();
    }
    void fire(const FinalizerHaltedEvent&) override { ++halted; }
    int nonEmpty = 0;
    int halted = 0;
    std::size_t queueLengthSeen = 0;
};

typedef ObjectModelTest CollectQueueTest;

TEST_F(CollectQueueTest, FirstQueueingAfterAPassNotifiesOnce) {
    ObjRef<QueueWatcher> watcher(new QueueWatcher);
    CollectQueue::singleton()->addListener(watcher);
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(0, watcher->nonEmpty);

    new Tracked("a");
    EXPECT_EQ(1, watcher->nonEmpty);
    // The announcement comes before the object is queued.
    EXPECT_EQ(0u, watcher->queueLengthSeen);
    ObjRef<Tracked> b(new Tracked("b"));
    b = nullptr;
    EXPECT_EQ(1, watcher->nonEmpty);

    // A refused pass does not re-arm the announcement.
    {
        _jyx_telva_utl::Local<bool> hold(Finalizer::getPreventFinalization(), true);
        EXPECT_FALSE(Finalizer::run());
    }
    new Tracked("c");
    EXPECT_EQ(1, watcher->nonEmpty);

    ASSERT_TRUE(Finalizer::run());
    new Tracked("d");
    EXPECT_EQ(2, watcher->nonEmpty);
    EXPECT_EQ(0, watcher->halted);
    CollectQueue::singleton()->removeListener(watcher);
}

TEST_F(CollectQueueTest, LateListenerHearsNothingUntilTheNextPass) {
    new Tracked("a");  // flag set, nobody listening: the event is lost
    EXPECT_EQ(1, Finalizer::collectQueueNonEmpty.load());
    ObjRef<QueueWatcher> watcher(new QueueWatcher);
    CollectQueue::singleton()->addListener(watcher);
    new Tracked("b");
    EXPECT_EQ(0, watcher->nonEmpty);
    ASSERT_TRUE(Finalizer::run());
    new Tracked("c");
    EXPECT_EQ(1, watcher->nonEmpty);
    CollectQueue::singleton()->removeListener(watcher);
}

TEST_F(CollectQueueTest, SingletonIsOneLiveObject) {
    CollectQueue* queue = CollectQueue::singleton();
    EXPECT_EQ(queue, CollectQueue::singleton());
    EXPECT_EQ(1, queue->getStrongCount());
    ASSERT_TRUE(Finalizer::run());
    EXPECT_FALSE(queue->isBrainDead());
}

// Building the queue queues the queue itself without announcing anything:
// the flag is as it was. Run in a fresh process, where no object exists yet.
TEST(CollectQueueDeathTest, BuildingTheQueueAnnouncesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool fresh = Finalizer::getQueueLength() == 0;
            CollectQueue::singleton();
            bool quiet = Finalizer::collectQueueNonEmpty.load() == 0;
            bool queued = Finalizer::getQueueLength() == 1;
            std::exit(fresh && quiet && queued ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace object_test
