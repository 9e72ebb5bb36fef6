/*
 * Routes lock, condition variable, thread, thread-local key and once-only calls through one
 * process-wide table of function pointers. Each wrapper gets the table from an accessor that first
 * runs the one-time fill, so callers need no set-up call. The wrapper then tests its entry before
 * calling it. Two result conventions meet here: lock, thread and key-creation wrappers turn the
 * POSIX zero for success into nonzero, while condition variable wrappers pass the POSIX code
 * through. The small thread identifiers come from a separate atomic counter that does not use the
 * table.
 */
#include "threads/ThreadSupport.h"

#include <errno.h>

#include <atomic>

// The functions are linked directly (the POSIX threads library is part of
// every build); the table still stands between the callers and them so that a
// missing function means a clean failure rather than a crash.

namespace {

// Static storage zeroes the table, so an entry is null until the fill writes it.
_jyx_telva__utl__threads_support_functions functions_table;

// 0 not begun, 1 being filled, 2 done.
std::atomic<uint32_t> init_state{0};

}  // namespace

extern "C" {

pthread_t _jyx_telva__utl__threads_support_get_dummy_thread_id(void) { return pthread_t(); }

pthread_t (*_jyx_telva__utl__threads_support_get_current_thread_id)(void) =
    _jyx_telva__utl__threads_support_get_dummy_thread_id;

void _jyx_telva__utl__threads_support_init_threads_support(void) {
    // This acquire load pairs with the release store that ends the fill: a thread that reads 2
    // here also sees the table entries written before it.
    if (init_state.load(std::memory_order_acquire) == 2) return;
    uint32_t expected = 0;
    // One caller moves the state from 0 to 1 and fills the table. A thread that loses this
    // exchange must not return before the state is 2, or it would read entries not yet written.
    if (!init_state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        while (init_state.load(std::memory_order_acquire) != 2) {
        }
        return;
    }
    _jyx_telva__utl__threads_support_functions& f = functions_table;
    f.pthread_create = ::pthread_create;
    f.pthread_join = ::pthread_join;
    f.pthread_self = ::pthread_self;
    f.pthread_mutex_init = ::pthread_mutex_init;
    f.pthread_mutex_destroy = ::pthread_mutex_destroy;
    f.pthread_mutex_lock = ::pthread_mutex_lock;
    f.pthread_mutex_unlock = ::pthread_mutex_unlock;
    f.pthread_key_create = ::pthread_key_create;
    f.pthread_key_delete = ::pthread_key_delete;
    f.pthread_getspecific = ::pthread_getspecific;
    f.pthread_setspecific = ::pthread_setspecific;
    f.pthread_once = ::pthread_once;
    f.pthread_cond_init = ::pthread_cond_init;
    f.pthread_cond_destroy = ::pthread_cond_destroy;
    f.pthread_cond_timedwait = ::pthread_cond_timedwait;
    f.pthread_cond_wait = ::pthread_cond_wait;
    f.pthread_cond_broadcast = ::pthread_cond_broadcast;
    f.pthread_cond_signal = ::pthread_cond_signal;
    _jyx_telva__utl__threads_support_get_current_thread_id =
        f.pthread_self ? f.pthread_self : _jyx_telva__utl__threads_support_get_dummy_thread_id;
    // Must stay the last step, since an earlier 2 would let other threads use a half-filled table.
    // Later calls stop at the first check, so entries replaced afterwards are not overwritten.
    init_state.store(2, std::memory_order_release);
}

_jyx_telva__utl__threads_support_functions* _jyx_telva__utl__threads_support_get_functions(void) {
    _jyx_telva__utl__threads_support_init_threads_support();
    return &functions_table;
}

}  // extern "C"

namespace {

inline _jyx_telva__utl__threads_support_functions& table() {
    return *_jyx_telva__utl__threads_support_get_functions();
}

}  // namespace

extern "C" {

int _jyx_telva__utl__threads_support_init_lock(_jyx_telva__utl__threads_support_lock* lock) {
    auto fn = table().pthread_mutex_init;
    // The null attribute asks for a default mutex, so callers must not count on locking it twice
    // from one thread.
    return fn && fn(lock, nullptr) == 0;
}

int _jyx_telva__utl__threads_support_destroy_lock(_jyx_telva__utl__threads_support_lock* lock) {
    auto fn = table().pthread_mutex_destroy;
    return fn && fn(lock) == 0;
}

int _jyx_telva__utl__threads_support_acquire_lock(_jyx_telva__utl__threads_support_lock* lock) {
    auto fn = table().pthread_mutex_lock;
    return fn && fn(lock) == 0;
}

int _jyx_telva__utl__threads_support_free_lock(_jyx_telva__utl__threads_support_lock* lock) {
    auto fn = table().pthread_mutex_unlock;
    return fn && fn(lock) == 0;
}

int _jyx_telva__utl__threads_support_init_notifiable(
    _jyx_telva__utl__threads_support_notifiable* n) {
    auto fn = table().pthread_cond_init;
    return fn ? fn(n, nullptr) : ENOSYS;
}

int _jyx_telva__utl__threads_support_destroy_notifiable(
    _jyx_telva__utl__threads_support_notifiable* n) {
    auto fn = table().pthread_cond_destroy;
    return fn ? fn(n) : ENOSYS;
}

int _jyx_telva__utl__threads_support_wait(_jyx_telva__utl__threads_support_notifiable* n,
                                          _jyx_telva__utl__threads_support_lock* lock) {
    auto fn = table().pthread_cond_wait;
    // The POSIX wait releases `lock` while it sleeps and holds it again on return. With ENOSYS
    // nothing was released, so a caller that loops on its condition keeps the lock and spins.
    return fn ? fn(n, lock) : ENOSYS;
}

int _jyx_telva__utl__threads_support_timed_wait(_jyx_telva__utl__threads_support_notifiable* n,
                                                _jyx_telva__utl__threads_support_lock* lock,
                                                const struct timespec* deadline) {
    auto fn = table().pthread_cond_timedwait;
    // `deadline` is an absolute time, not a duration, and is measured on the realtime clock
    // because the condition variable was made with default attributes.
    return fn ? fn(n, lock, deadline) : ENOSYS;
}

int _jyx_telva__utl__threads_support_notify(_jyx_telva__utl__threads_support_notifiable* n) {
    auto fn = table().pthread_cond_signal;
    return fn ? fn(n) : ENOSYS;
}

int _jyx_telva__utl__threads_support_notify_all(_jyx_telva__utl__threads_support_notifiable* n) {
    auto fn = table().pthread_cond_broadcast;
    return fn ? fn(n) : ENOSYS;
}

int _jyx_telva__utl__threads_support_create_thread(_jyx_telva__utl__threads_support_thread* handle,
                                                   _jyx_telva__utl__threads_support_entry entry,
                                                   void* argument) {
    auto fn = table().pthread_create;
    // Null attributes create a joinable thread, so its resources stay in use until the handle is
    // joined or detached.
    return fn && fn(handle, nullptr, entry, argument) == 0;
}

int _jyx_telva__utl__threads_support_join_thread(_jyx_telva__utl__threads_support_thread handle,
                                                 void** result) {
    auto fn = table().pthread_join;
    return fn && fn(handle, result) == 0;
}

int _jyx_telva__utl__threads_support_create_tls_key(
    _jyx_telva__utl__threads_support_tls_key* record, void (*destructor)(void*)) {
    auto fn = table().pthread_key_create;
    // The flag is written on failure too, because it decides whether later calls use the key or
    // the fallback. A fallback value is not passed to `destructor`.
    record->created = fn && fn(&record->key, destructor) == 0;
    return record->created;
}

void _jyx_telva__utl__threads_support_delete_tls_key(
    _jyx_telva__utl__threads_support_tls_key* record) {
    auto fn = table().pthread_key_delete;
    if (record->created && fn) {
        // Cleared before the deletion, so a second call does nothing and later reads answer the
        // fallback. POSIX runs no destructors when a key is deleted; values that threads still
        // hold must be freed by other means.
        record->created = 0;
        fn(record->key);
    }
}

void* _jyx_telva__utl__threads_support_get_tls_key(
    _jyx_telva__utl__threads_support_tls_key* record) {
    auto fn = table().pthread_getspecific;
    // A created key under which this thread has stored nothing answers null, not the fallback.
    if (record->created && fn) return fn(record->key);
    return record->fallback;
}

void _jyx_telva__utl__threads_support_set_tls_key(_jyx_telva__utl__threads_support_tls_key* record,
                                                  void* value) {
    // The fallback is one plain value for all threads: write it only when the
    // key does not stand in for it, so threads setting their own values do
    // not race on it.
    auto fn = table().pthread_setspecific;
    if (record->created && fn)
        fn(record->key, value);
    else
        record->fallback = value;
}

void _jyx_telva__utl__threads_support_do_once(_jyx_telva__utl__threads_support_once* record,
                                              void (*function)(void)) {
    auto fn = table().pthread_once;
    if (fn) {
        fn(&record->control, function);
    } else if (!record->done) {
        // Set before the call, so that a function reaching the same record again returns instead
        // of recursing.
        record->done = 1;
        function();
    }
}

}  // extern "C"

namespace _jyx_telva_utl {
namespace threads {

namespace {
std::atomic<uint32_t> next_thread_id{100};
// 0 means that this thread has not asked for an identifier yet.
thread_local uint32_t thread_id = 0;
}  // namespace

uint32_t getCurrentThreadId() {
    // Relaxed order is enough, since only the uniqueness of the number matters and `fetch_add`
    // ensures it. The first caller keeps 100 and leaves 101 in the counter; its next call returns
    // 100 without touching the counter.
    if (thread_id == 0) thread_id = next_thread_id.fetch_add(1, std::memory_order_relaxed);
    return thread_id;
}

}  // namespace threads
}  // namespace _jyx_telva_utl
