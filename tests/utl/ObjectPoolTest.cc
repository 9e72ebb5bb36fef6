#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "utl/ObjectPool.h"

namespace _jyx_telva_utl {
namespace {

// A pooled base with a virtual destructor that counts live instances and
// records every deletion.
struct Pooled {
    Pooled() { ++live; }
    virtual ~Pooled() {
        --live;
        deleted.push_back(this);
    }
    static int live;
    static std::vector<Pooled*> deleted;
};
int Pooled::live = 0;
std::vector<Pooled*> Pooled::deleted;

struct Leaf : Pooled {
    int value = 7;
};

using LeafPool = SimpleUnsafeObjectPool<Pooled, Leaf>;

// What the stored-class registry does: pop, or create when empty.
Pooled* acquire(UnsafeObjectPool<Pooled>& pool) {
    Pooled* instance;
    if (!pool.pop(instance)) instance = pool.create();
    return instance;
}

class ObjectPoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Pooled::live = 0;
        Pooled::deleted.clear();
    }
};

TEST_F(ObjectPoolTest, ReleasedInstancesComeBackLastInFirstOut) {
    LeafPool pool;
    Pooled* first = acquire(pool);
    EXPECT_EQ(1, Pooled::live);
    EXPECT_EQ(7, static_cast<Leaf*>(first)->value);
    pool.push(first);
    EXPECT_EQ(first, acquire(pool));
    EXPECT_EQ(1, Pooled::live);

    Pooled* a = first;
    Pooled* b = acquire(pool);
    Pooled* c = acquire(pool);
    EXPECT_EQ(3, Pooled::live);
    pool.push(a);
    pool.push(b);
    pool.push(c);
    EXPECT_EQ(3u, pool.getCount());
    EXPECT_EQ(c, acquire(pool));
    EXPECT_EQ(b, acquire(pool));
    EXPECT_EQ(a, acquire(pool));
    EXPECT_TRUE(pool.isEmpty());
    // The array keeps its length: refilling allocates nothing.
    EXPECT_EQ(3u, pool.getCapacity());
    pool.push(c);
    pool.push(b);
    EXPECT_EQ(3u, pool.getCapacity());
    // create never looks at the stack.
    Pooled* fresh = pool.create();
    EXPECT_NE(fresh, b);
    EXPECT_NE(fresh, c);
    delete a;
    delete fresh;
}

TEST_F(ObjectPoolTest, DestructionDeletesEachHeldInstanceOnce) {
    std::vector<Pooled*> held;
    {
        LeafPool pool;
        for (int i = 0; i < 5; ++i) held.push_back(pool.create());
        pool.push(held[0]);
        pool.push(nullptr);  // null entries are skipped
        for (int i = 1; i < 5; ++i) pool.push(held[i]);
        // An instance taken out is the caller's: the stale entry left above
        // the count must not be deleted again.
        Pooled* top;
        ASSERT_TRUE(pool.pop(top));
        EXPECT_EQ(held[4], top);
        delete top;
        held.pop_back();
        Pooled::deleted.clear();
    }
    EXPECT_EQ(0, Pooled::live);
    // Top down, each exactly once.
    ASSERT_EQ(4u, Pooled::deleted.size());
    EXPECT_EQ(held[3], Pooled::deleted[0]);
    EXPECT_EQ(held[2], Pooled::deleted[1]);
    EXPECT_EQ(held[1], Pooled::deleted[2]);
    EXPECT_EQ(held[0], Pooled::deleted[3]);

    { LeafPool emptyPool; }
    EXPECT_EQ(4u, Pooled::deleted.size());
}

TEST_F(ObjectPoolTest, CloneIsAnEmptyPoolOfTheSameClass) {
    LeafPool prototype;
    prototype.push(prototype.create());
    prototype.push(prototype.create());
    std::unique_ptr<UnsafeObjectPool<Pooled>> clone(prototype.clone());
    EXPECT_TRUE(clone->isEmpty());
    EXPECT_EQ(2u, prototype.getCount());
    Pooled* made = acquire(*clone);
    EXPECT_NE(nullptr, dynamic_cast<Leaf*>(made));
    clone->push(made);
    clone.reset();
    EXPECT_EQ(2, Pooled::live);
}

}  // namespace
}  // namespace _jyx_telva_utl
