// Deferred finalization: objects of the model (Object.h) are destroyed in
// passes on the main loop, never at the moment their last strong reference
// goes.
//
// The fall of a strong count to 0 only queues the object. Whoever drives the
// main loop hears through the collect queue (CollectQueue.h) that objects
// wait, and calls Finalizer::run later, at a moment when no call is in
// progress. Code that may still hold raw pointers keeps passes away with a
// prevent scope:
//
//   _jyx_telva_utl::Local<bool> hold(Finalizer::getPreventFinalization(), true);
//
// Invariants (outside a pass):
//   1. Every queue entry names a live or floating object whose count carries
//      no collection mark; an object may have several entries.
//   2. An object whose strong count is 0 has at least one queue entry (it was
//      queued when it was built or when its count last fell to 0).
//   3. The delete handler is the error handler, `dontCollectWeakObjects` is 0
//      and no tombstone waits to be freed.
//   4. A brain-dead object's block is still allocated exactly while its weak
//      count is above 0.
//
// A pass, Finalizer::run:
//   1. Refused (false) while a prevent scope is open; nothing changes.
//   2. Otherwise binds prevent and running to true and sweeps until the queue
//      stays empty. A sweep takes every queued object whose count is 0, in
//      order of first queueing (the mark makes later entries of the same
//      object lose), empties the queue and runs the deleting destructor of
//      each object whose count is still 0 (`brainDie`). Objects released by
//      those destructors land in the queue and make the next sweep.
//   3. At the end, frees every object finalized in the pass that has no weak
//      reference left, and every tombstone whose last weak reference was
//      released while destructors ran; the others stay as tombstones.
//
// Delete information: the strong count of a brain-dead object, 32 bits.
//
//   bits    meaning
//   31      1 (the word is negative)
//   30..16  offset: header address minus block start, 0..32767
//   15..0   block size in bytes as handed to the delete handler, 0..32767
//
// Blocks that do not fit (larger than 32767 bytes, or with the header more
// than 32767 bytes in) store kSideTableMark instead, which no fitting block
// produces (its offset 32767 exceeds its size 0), and their block and size are
// kept in a side table until the block is freed; each is reported (below).
//
// Reports (the text goes to Debugger::userBreakpoint; nothing is printed):
//   - "Attempting to illegally delete object <address> of size <n> , user
//     break\n": `delete` on an object of the model; the destructor has run,
//     the block is not freed.
//   - "Marking dead object of size <n> with offset <m>?": a finalized object
//     whose block the delete information cannot describe. When its header
//     lies inside the block its destructor handed over (the block is only
//     too large, or the header too far in), the block is freed later from
//     the side table; when it does not, its block is never freed.
//   - the printed text of an Exception thrown by pointer from a destructor
//     during a pass; the object is still marked dead and the pass goes on.
//
// Threads: the queue, the pass and the delete handler belong to the main
// thread (the thread whose id is the process id); queueing from another
// thread fails a debug assertion.
#ifndef OBJECT_FINALIZER_H
#define OBJECT_FINALIZER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>

#include "object/Object.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_object {

class Finalizer {
  public:
    // Queues `obj` (a duplicate entry is fine). The first queueing after a
    // completed pass notifies the listeners of the collect queue with a
    // CollectQueueNonEmptyEvent. Main thread only.
    static void collectObject(Object* obj);
    // Removes every queue entry of `obj`; nothing while a pass runs.
    static void uncollectObject(Object* obj);
    // Called when the last weak unit of an object that is not alive was
    // released: frees the block of a brain-dead object, or, while a pass runs
    // destructors, frees it at the end of that pass. Nothing for an object
    // still waiting in the queue (count 0).
    static void collectWeakObject(Object* obj);

    // One finalization pass. False, doing nothing, while a prevent scope is
    // open; true after a complete pass. An exception other than an Exception
    // pointer thrown by a destructor reaches the caller after the pass has
    // completed (the first one, when several).
    static bool run();

    // The prevent-finalization variable: while its innermost binding is true,
    // run refuses. Bind it with a Local<bool> for the duration of a call.
    static _jyx_telva_utl::LocalVariable<bool>& getPreventFinalization();

    // 1 from the first queueing after a completed pass until the end of the
    // next completed pass.
    static std::atomic<int32_t> collectQueueNonEmpty;

    // Diagnostics: the number of queue entries; whether a pass is running.
    static std::size_t getQueueLength();
    static bool isRunning();
    // Debug check of the invariants above (outside a pass); asserts.
    static void checkInvariants();
};

namespace impl {

// A list of objects in queueing order (duplicates allowed); the finalization
// queue and the per-pass sweep and dead lists.
class ObjectCollector {
  public:
    void append(Object* obj) { objects.push_back(obj); }
    void remove(Object* obj) { objects.remove(obj); }
    void clear() { objects.clear(); }
    bool empty() const { return objects.empty(); }
    std::size_t size() const { return objects.size(); }
    const std::list<Object*>& getObjects() const { return objects; }

    // Appends to `into`, in order, every object whose strong count is 0,
    // marking it (bit 30) so that its later entries are skipped. Objects that
    // are locked again, already marked or already brain-dead are skipped.
    void collectDeadObjects(ObjectCollector& into) const;
    // Clears the mark of every object in this list.
    void removeCollectionMarks() const;
    // Runs brainDie on every object of this list whose count is still 0 and
    // appends it to `into`. While it runs, the release of a last weak unit
    // frees nothing. An exception other than an Exception pointer from a
    // destructor is kept in `foreign` (the first one) and the walk goes on.
    void finalizeDeadObjects(ObjectCollector& into, std::exception_ptr& foreign) const;
    // Frees the block of every object of this list without weak references.
    void freeBrainDeadMemory() const;

  private:
    std::list<Object*> objects;
};

// Delete handlers: take a block start and its size in bytes.
typedef void (*OperatorDelete)(void* block, std::size_t size);
// The handler operator_delete forwards to: error_operator_delete except while
// brainDie runs a destructor, collect_operator_delete then.
extern OperatorDelete current_operator_delete;
void error_operator_delete(void* block, std::size_t size);
void collect_operator_delete(void* block, std::size_t size);
// The block recorded by collect_operator_delete or by the last decoding.
extern void* current_deleted_pointer;
extern std::size_t current_deleted_size;
// The header whose destructor ran last on this thread (set by ~Object, cleared
// by operator_new): tells the delete handlers which object a block held.
extern thread_local const Object* lastDestroyedHeader;
// The object whose deleting destructor brainDie is running; null otherwise.
extern const Object* dyingObject;

class DeleteInformationEncoder {
  public:
    // The delete-information word of the table above, for a block of `size`
    // bytes whose header lies `offset` bytes in; false when it does not fit.
    static bool encode(std::uintptr_t offset, std::size_t size, int32_t* word);
    // The delete information of `obj`, whose destructor has just handed its
    // block to collect_operator_delete (side table entry when it does not
    // fit; a report when the header is not inside that block).
    static int32_t encodeDeleteInformation(Object* obj);
    // The block start of brain-dead `obj` (null when it cannot be freed);
    // records block and size in current_deleted_pointer/_size.
    static void* decodeDeleteInformation(Object* obj);

    static const int32_t kSideTableMark;
};

}  // namespace impl
}  // namespace _jyx_telva_object

#endif  // OBJECT_FINALIZER_H
