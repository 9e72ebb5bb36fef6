/*
 * Checks the C-style layer over pthreads directly: locks, notifiables, timed waits, threads,
 * thread-local keys, run-once and the numeric thread ids. The layer reaches pthreads through a
 * table of function pointers, and Replaced changes one entry for a scope to imitate a function
 * that is absent or fails. Results follow two conventions: lock, thread creation and key creation
 * calls are tested as true on success, while the notifiable calls give 0 or an errno value.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>
#include <thread>
#include <vector>

#include "threads/ThreadSupport.h"

using _jyx_telva_utl::threads::getCurrentThreadId;

namespace {

// Returns a reference, so that assigning to a member changes the table the layer itself uses.
_jyx_telva__utl__threads_support_functions& functions() {
    return *_jyx_telva__utl__threads_support_get_functions();
}

// Replaces one entry of the function table for the scope (no other thread
// may use the layer meanwhile).
template <class Fn>
class Replaced {
  public:
    // Inside the constructor, entry names the parameter, which refers to the same table slot as
    // the member; the old value is saved before the body overwrites it.
    Replaced(Fn& entry, Fn replacement) : entry(entry), saved(entry) { entry = replacement; }
    // Also runs when a failed ASSERT leaves the test early, so a replaced entry does not leak into
    // later tests.
    ~Replaced() { entry = saved; }

  private:
    Fn& entry;
    Fn saved;
};

TEST(ThreadSupportTest, LocksWorkAndFailCleanlyWithoutTheirFunction) {
    _jyx_telva__utl__threads_support_lock lock;
    ASSERT_TRUE(_jyx_telva__utl__threads_support_init_lock(&lock));
    EXPECT_TRUE(_jyx_telva__utl__threads_support_acquire_lock(&lock));
    EXPECT_TRUE(_jyx_telva__utl__threads_support_free_lock(&lock));
    {
        // decltype of a plain member access gives the member's declared pointer type without a
        // reference, which is what Fn has to be for saved to hold a copy.
        Replaced<decltype(functions().pthread_mutex_lock)> missing(functions().pthread_mutex_lock,
                                                                   nullptr);
        EXPECT_FALSE(_jyx_telva__utl__threads_support_acquire_lock(&lock));
    }
    // The failed acquire did nothing: the lock is still free.
    EXPECT_TRUE(_jyx_telva__utl__threads_support_acquire_lock(&lock));
    EXPECT_TRUE(_jyx_telva__utl__threads_support_free_lock(&lock));
    EXPECT_TRUE(_jyx_telva__utl__threads_support_destroy_lock(&lock));

    _jyx_telva__utl__threads_support_notifiable notifiable;
    ASSERT_EQ(0, _jyx_telva__utl__threads_support_init_notifiable(&notifiable));
    EXPECT_EQ(0, _jyx_telva__utl__threads_support_notify_all(&notifiable));
    {
        Replaced<decltype(functions().pthread_cond_broadcast)> missing(
            functions().pthread_cond_broadcast, nullptr);
        // An absent function is reported as an error value instead of being called through a null
        // pointer.
        EXPECT_EQ(ENOSYS, _jyx_telva__utl__threads_support_notify_all(&notifiable));
    }
    EXPECT_EQ(0, _jyx_telva__utl__threads_support_destroy_notifiable(&notifiable));
}

TEST(ThreadSupportTest, TimedWaitReturnsAtTheDeadline) {
    _jyx_telva__utl__threads_support_lock lock;
    _jyx_telva__utl__threads_support_notifiable notifiable;
    ASSERT_TRUE(_jyx_telva__utl__threads_support_init_lock(&lock));
    ASSERT_EQ(0, _jyx_telva__utl__threads_support_init_notifiable(&notifiable));
    timespec deadline;
    // The deadline is an absolute time, and pthread condition variables measure it on the realtime
    // clock by default.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += 20 * 1000 * 1000;
    // tv_nsec must stay below one second or the wait is invalid. For example 990000000 plus
    // 20000000 gives 1010000000, which becomes one more second and 10000000 ns.
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    // Waiting on a condition requires the lock to be held by the caller.
    _jyx_telva__utl__threads_support_acquire_lock(&lock);
    int result;
    // Repeating with the same absolute deadline does not lengthen the total wait.
    do result = _jyx_telva__utl__threads_support_timed_wait(&notifiable, &lock, &deadline);
    while (result == 0);  // woken without cause
    EXPECT_EQ(ETIMEDOUT, result);
    // A timed-out wait returns with the lock held again, so it is released before being destroyed.
    _jyx_telva__utl__threads_support_free_lock(&lock);
    _jyx_telva__utl__threads_support_destroy_notifiable(&notifiable);
    _jyx_telva__utl__threads_support_destroy_lock(&lock);
}

// Returning a value derived from the argument lets one comparison prove both that the argument
// arrived and that the result came back.
void* answer(void* argument) { return static_cast<char*>(argument) + 1; }

int refuseEveryThread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST(ThreadSupportTest, ThreadsAreCreatedAndJoined) {
    // Two elements keep data + 1 inside the array; the contents are not read.
    char data[2];
    _jyx_telva__utl__threads_support_thread handle;
    ASSERT_TRUE(_jyx_telva__utl__threads_support_create_thread(&handle, answer, data));
    void* result = nullptr;
    EXPECT_TRUE(_jyx_telva__utl__threads_support_join_thread(handle, &result));
    EXPECT_EQ(data + 1, result);

    Replaced<decltype(functions().pthread_create)> refusing(functions().pthread_create,
                                                            refuseEveryThread);
    EXPECT_FALSE(_jyx_telva__utl__threads_support_create_thread(&handle, answer, data));
}

TEST(ThreadSupportTest, CurrentThreadIdPointerIsPthreadSelf) {
    _jyx_telva__utl__threads_support_init_threads_support();
    // pthread_t is an opaque type, so the identifiers are compared with pthread_equal rather than
    // ==.
    EXPECT_TRUE(
        pthread_equal(pthread_self(), _jyx_telva__utl__threads_support_get_current_thread_id()));
}

TEST(ThreadSupportTest, TlsKeysHoldOneValuePerThread) {
    _jyx_telva__utl__threads_support_tls_key key = {};
    ASSERT_TRUE(_jyx_telva__utl__threads_support_create_tls_key(&key, nullptr));
    int mainValue = 0, otherValue = 0;
    _jyx_telva__utl__threads_support_set_tls_key(&key, &mainValue);
    // Starts as a non-null value, so the null expected below can come just from the other thread's
    // read.
    void* seenByOther = &mainValue;
    std::thread other([&] {
        seenByOther = _jyx_telva__utl__threads_support_get_tls_key(&key);
        _jyx_telva__utl__threads_support_set_tls_key(&key, &otherValue);
    });
    other.join();
    EXPECT_EQ(nullptr, seenByOther);
    // The other thread's set must have left this thread's value alone.
    EXPECT_EQ(&mainValue, _jyx_telva__utl__threads_support_get_tls_key(&key));
    _jyx_telva__utl__threads_support_delete_tls_key(&key);
    EXPECT_FALSE(key.created);
}

// When keys cannot be created, creation returns false but the key stays usable: it holds a single
// value that all threads share. The replacement lasts to the end of the test, so the deletion is
// covered as well.
TEST(ThreadSupportTest, TlsKeysFallBackToOneValue) {
    Replaced<decltype(functions().pthread_key_create)> missing(functions().pthread_key_create,
                                                               nullptr);
    _jyx_telva__utl__threads_support_tls_key key = {};
    EXPECT_FALSE(_jyx_telva__utl__threads_support_create_tls_key(&key, nullptr));
    int value = 0;
    _jyx_telva__utl__threads_support_set_tls_key(&key, &value);
    // Starts null, so finding &value proves that the other thread read what this thread stored.
    void* seenByOther = nullptr;
    std::thread other([&] { seenByOther = _jyx_telva__utl__threads_support_get_tls_key(&key); });
    other.join();
    EXPECT_EQ(&value, seenByOther);
    _jyx_telva__utl__threads_support_delete_tls_key(&key);  // nothing to delete
}

int onceCalls = 0;
void countOnce() { ++onceCalls; }

TEST(ThreadSupportTest, DoOnceRunsItsFunctionOnce) {
    // Covers both ways through do_once: with pthread_once present, where the entry is replaced by
    // itself, and with the entry null.
    for (bool withPthreadOnce : {true, false}) {
        SCOPED_TRACE(withPthreadOnce);
        Replaced<decltype(functions().pthread_once)> entry(
            functions().pthread_once, withPthreadOnce ? functions().pthread_once : nullptr);
        // A fresh control for each pass; one already used would keep the function from running
        // again.
        _jyx_telva__utl__threads_support_once once = JYX_TELVA_THREADS_SUPPORT_ONCE_INIT;
        onceCalls = 0;
        for (int i = 0; i < 3; ++i) _jyx_telva__utl__threads_support_do_once(&once, countOnce);
        EXPECT_EQ(1, onceCalls);
    }
}

// Run in a fresh process (the thread-safe death-test style starts the test
// binary again for this one test), where nobody has asked yet.
TEST(ThreadSupportTest, FirstThreadIdIs100) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent process sees just the exit status, so both comparisons are folded into it: 0 if
    // the first id is 100 and a second call repeats it, otherwise 1.
    EXPECT_EXIT(exit(getCurrentThreadId() == 100 && getCurrentThreadId() == 100 ? 0 : 1),
                testing::ExitedWithCode(0), "");
}

TEST(ThreadSupportTest, ThreadIdsAreStableAndNeverShared) {
    uint32_t mine = getCurrentThreadId();
    EXPECT_GE(mine, 100u);
    EXPECT_EQ(mine, getCurrentThreadId());
    std::vector<uint32_t> ids(16);
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&ids, i] {
            uint32_t first = getCurrentThreadId();
            // Marks an unstable id as 0, which cannot be confused with a real one because ids
            // start at 100; the count of zeros is checked after the joins.
            ids[i] = first == getCurrentThreadId() ? first : 0;
        });
    for (auto& t : threads) t.join();
    std::set<uint32_t> distinct(ids.begin(), ids.end());
    distinct.insert(mine);
    // Sixteen threads plus this one; any id given out twice would make the set smaller.
    EXPECT_EQ(17u, distinct.size());
    EXPECT_EQ(0u, distinct.count(0));
    // Identifiers are handed out in order and never reused.
    uint32_t later = 0;
    std::thread([&] { later = getCurrentThreadId(); }).join();
    // The set is ordered, so rbegin is the largest id so far. A thread started after the others
    // ended must exceed it, which rules out reuse.
    EXPECT_GT(later, *distinct.rbegin());
}

}  // namespace
