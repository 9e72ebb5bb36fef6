// The C layer beneath the worker threads: locks, condition variables,
// threads, thread-local keys and once-only calls over the POSIX thread
// functions, plus the process-wide thread identifiers.
//
// Every operation calls its POSIX function through one table of function
// pointers. The table is filled once by
// `_jyx_telva__utl__threads_support_init_threads_support` with the functions
// this program is linked against; an entry that is null stands for a function
// that is not available, and each operation then fails cleanly (locks report
// false and do nothing, thread-local keys and once-only calls fall back to
// plain values and flags, the rest return an error code). Replacing an entry
// (the tests do, to make thread creation fail) changes what every later call
// does; do it only while no other thread uses the layer.
#pragma once

#include <pthread.h>
#include <stdint.h>
#include <time.h>

extern "C" {

typedef pthread_mutex_t _jyx_telva__utl__threads_support_lock;
typedef pthread_cond_t _jyx_telva__utl__threads_support_notifiable;
typedef pthread_t _jyx_telva__utl__threads_support_thread;
typedef void* (*_jyx_telva__utl__threads_support_entry)(void*);

// A thread-local key; starts zeroed (`= {}`). `fallback` is the value
// everybody sees when the key could not be created (one value for the whole
// process then).
struct _jyx_telva__utl__threads_support_tls_key {
    pthread_key_t key;
    int created;
    void* fallback;
};

// A once-only record. `done` is the flag used when `pthread_once` is missing.
struct _jyx_telva__utl__threads_support_once {
    pthread_once_t control;
    int done;
};
#define JYX_TELVA_THREADS_SUPPORT_ONCE_INIT \
    { PTHREAD_ONCE_INIT, 0 }

// The POSIX functions the layer calls, in this order.
struct _jyx_telva__utl__threads_support_functions {
    int (*pthread_create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    int (*pthread_join)(pthread_t, void**);
    pthread_t (*pthread_self)(void);
    int (*pthread_mutex_init)(pthread_mutex_t*, const pthread_mutexattr_t*);
    int (*pthread_mutex_destroy)(pthread_mutex_t*);
    int (*pthread_mutex_lock)(pthread_mutex_t*);
    int (*pthread_mutex_unlock)(pthread_mutex_t*);
    int (*pthread_key_create)(pthread_key_t*, void (*)(void*));
    int (*pthread_key_delete)(pthread_key_t);
    void* (*pthread_getspecific)(pthread_key_t);
    int (*pthread_setspecific)(pthread_key_t, const void*);
    int (*pthread_once)(pthread_once_t*, void (*)(void));
    int (*pthread_cond_init)(pthread_cond_t*, const pthread_condattr_t*);
    int (*pthread_cond_destroy)(pthread_cond_t*);
    int (*pthread_cond_timedwait)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
    int (*pthread_cond_wait)(pthread_cond_t*, pthread_mutex_t*);
    int (*pthread_cond_broadcast)(pthread_cond_t*);
    int (*pthread_cond_signal)(pthread_cond_t*);
};

// Fills the function table once (state word 0 -> 1 -> 2; concurrent callers
// spin until it is 2) and points `..._get_current_thread_id` at
// `pthread_self`. Cheap once done. Every operation below calls it first, so
// the table is never used before it is filled.
void _jyx_telva__utl__threads_support_init_threads_support(void);

// The table the layer calls through (filled). Owned by the layer; tests may
// replace entries while no other thread uses the layer.
struct _jyx_telva__utl__threads_support_functions* _jyx_telva__utl__threads_support_get_functions(
    void);

// The current thread's POSIX identity: `pthread_self` once the layer is
// initialised, `get_dummy_thread_id` (always 0) before or without it.
extern pthread_t (*_jyx_telva__utl__threads_support_get_current_thread_id)(void);
pthread_t _jyx_telva__utl__threads_support_get_dummy_thread_id(void);

// Locks. Each returns nonzero (true) on success; 0, doing nothing, when its
// POSIX function is missing or fails.
int _jyx_telva__utl__threads_support_init_lock(_jyx_telva__utl__threads_support_lock* lock);
int _jyx_telva__utl__threads_support_destroy_lock(_jyx_telva__utl__threads_support_lock* lock);
int _jyx_telva__utl__threads_support_acquire_lock(_jyx_telva__utl__threads_support_lock* lock);
int _jyx_telva__utl__threads_support_free_lock(_jyx_telva__utl__threads_support_lock* lock);

// Condition variables: the result of the POSIX function (0 on success), or
// ENOSYS when it is missing. `wait` and `timed_wait` must be called with
// `lock` held; they may return without a notification.
int _jyx_telva__utl__threads_support_init_notifiable(
    _jyx_telva__utl__threads_support_notifiable* n);
int _jyx_telva__utl__threads_support_destroy_notifiable(
    _jyx_telva__utl__threads_support_notifiable* n);
int _jyx_telva__utl__threads_support_wait(_jyx_telva__utl__threads_support_notifiable* n,
                                          _jyx_telva__utl__threads_support_lock* lock);
int _jyx_telva__utl__threads_support_timed_wait(_jyx_telva__utl__threads_support_notifiable* n,
                                                _jyx_telva__utl__threads_support_lock* lock,
                                                const struct timespec* deadline);
int _jyx_telva__utl__threads_support_notify(_jyx_telva__utl__threads_support_notifiable* n);
int _jyx_telva__utl__threads_support_notify_all(_jyx_telva__utl__threads_support_notifiable* n);

// Starts a thread running `entry(argument)` and stores its handle in
// `*handle`. Returns nonzero when the thread was created, 0 when it was not
// (function missing or refused); `*handle` is then unspecified.
int _jyx_telva__utl__threads_support_create_thread(_jyx_telva__utl__threads_support_thread* handle,
                                                   _jyx_telva__utl__threads_support_entry entry,
                                                   void* argument);
// Waits for a created thread to end; stores what its entry returned in
// `*result` when `result` is not null. Nonzero on success.
int _jyx_telva__utl__threads_support_join_thread(_jyx_telva__utl__threads_support_thread handle,
                                                 void** result);

// Thread-local keys. `create_tls_key` returns nonzero when the key was
// created; otherwise the record works as one plain process-wide value.
// `delete_tls_key` deletes a created key. `get_tls_key` answers the calling
// thread's value (the fallback when the key was not created); `set_tls_key`
// stores `value` as the calling thread's value (as the fallback when the key
// was not created).
int _jyx_telva__utl__threads_support_create_tls_key(
    struct _jyx_telva__utl__threads_support_tls_key* record, void (*destructor)(void*));
void _jyx_telva__utl__threads_support_delete_tls_key(
    struct _jyx_telva__utl__threads_support_tls_key* record);
void* _jyx_telva__utl__threads_support_get_tls_key(
    struct _jyx_telva__utl__threads_support_tls_key* record);
void _jyx_telva__utl__threads_support_set_tls_key(
    struct _jyx_telva__utl__threads_support_tls_key* record, void* value);

// Runs `function` once per record: through `pthread_once` when present, else
// by a plain flag (not safe against concurrent first callers then).
void _jyx_telva__utl__threads_support_do_once(struct _jyx_telva__utl__threads_support_once* record,
                                              void (*function)(void));

}  // extern "C"

namespace _jyx_telva_utl {
namespace threads {

// A small process-wide identifier of the calling thread: the first thread
// that asks gets 100, the next 101 and so on; a thread keeps its identifier
// and identifiers are never reused. Per-thread caches are keyed by it.
uint32_t getCurrentThreadId();

}  // namespace threads
}  // namespace _jyx_telva_utl
