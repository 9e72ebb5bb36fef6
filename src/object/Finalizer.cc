// Deferred finalization: the queue, the pass, the delete handlers and the
// delete information. See Finalizer.h for the states and invariants.
#include "object/Finalizer.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "object/CollectQueue.h"
#include "utl/Debugger.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_object {

using _jyx_telva_utl::Debugger;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::StringBuffer;

std::atomic<int32_t> Finalizer::collectQueueNonEmpty{0};

namespace impl {

OperatorDelete current_operator_delete = error_operator_delete;
void* current_deleted_pointer = nullptr;
std::size_t current_deleted_size = 0;
thread_local const Object* lastDestroyedHeader = nullptr;
const Object* dyingObject = nullptr;

// Offset 32767 with size 0: no fitting block gives it.
const int32_t DeleteInformationEncoder::kSideTableMark = int32_t(0xFFFF0000u);

namespace {

const int32_t kCollectionMark = 0x40000000;
const std::uintptr_t kLargestField = 32767;

// 1 while a pass runs destructors: the release of a last weak unit then frees
// nothing (the block is freed at the end of the pass instead).
std::atomic<int32_t> dontCollectWeakObjects{0};

// The process-wide state below is built on first use and never freed, so
// objects released by static destructors at exit still find it.
ObjectCollector& objectCollector() {
    static ObjectCollector* collector = new ObjectCollector;
    return *collector;
}
LocalVariable<bool>& preventFinalization() {
    static LocalVariable<bool>* variable = new LocalVariable<bool>(false);
    return *variable;
}
LocalVariable<bool>& runningFinalization() {
    static LocalVariable<bool>* variable = new LocalVariable<bool>(false);
    return *variable;
}

// Blocks the delete information cannot describe, by header.
struct Block {
    void* start;
    std::size_t size;
};
std::unordered_map<const Object*, Block>& sideTable() {
    static std::unordered_map<const Object*, Block>* table =
        new std::unordered_map<const Object*, Block>;
    return *table;
}

// Tombstones whose last weak unit was released while a pass ran destructors;
// freed at the end of that pass.
std::unordered_set<Object*>& pendingTombstones() {
    static std::unordered_set<Object*>* set = new std::unordered_set<Object*>;
    return *set;
}

// The block of an object whose constructor threw, after its header's
// destructor ran: nobody else knows it. Without weak references it is freed
// now; otherwise it becomes a tombstone freed with its last weak reference.
void releaseUnfinishedObject(Object* header, void* block, std::size_t size) {
    // Out of a pass ~Object already did this; inside one it did not.
    objectCollector().remove(header);
    if (header->getWeakCount() <= 0) {
        ::operator delete(block, size);
        return;
    }
    current_deleted_pointer = block;
    current_deleted_size = size;
    int32_t information = DeleteInformationEncoder::encodeDeleteInformation(header);
    ObjectAccess::strong(header).store(information);
}

bool isInside(const Object* header, void* block, std::size_t size) {
    std::uintptr_t h = reinterpret_cast<std::uintptr_t>(header);
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    return start != 0 && h >= start && h - start <= size && size - (h - start) >= sizeof(Object);
}

}  // namespace

bool isMainThread() {
    static thread_local const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
    return mainThread;
}

void error_operator_delete(void* block, std::size_t size) {
    // A constructor that threw: the new-expression gives its block back while
    // the exception is in flight.
    if (std::uncaught_exceptions() > 0) {
        const Object* header = lastDestroyedHeader;
        if (header == nullptr) {  // the header itself was never built
            ::operator delete(block, size);
            return;
        }
        if (isInside(header, block, size)) {
            lastDestroyedHeader = nullptr;
            releaseUnfinishedObject(const_cast<Object*>(header), block, size);
            return;
        }
    }
    StringBuffer text(80);
    text << "Attempting to illegally delete object "
         << static_cast<long long>(reinterpret_cast<intptr_t>(block)) << " of size "
         << static_cast<unsigned long long>(size) << " , user break\n";
    Debugger::userBreakpoint(text.makeString());
}

void collect_operator_delete(void* block, std::size_t size) {
    // Only the block of the object brainDie finalizes is recorded; any other
    // block handed over meanwhile (a constructor that threw, a `delete` in a
    // destructor) is handled as outside a pass.
    if (lastDestroyedHeader != dyingObject || dyingObject == nullptr) {
        error_operator_delete(block, size);
        return;
    }
    current_deleted_pointer = block;
    current_deleted_size = size;
}

bool DeleteInformationEncoder::encode(std::uintptr_t offset, std::size_t size, int32_t* word) {
    if (offset > kLargestField || size > kLargestField || offset > size) return false;
    *word = int32_t(0x80000000u + uint32_t(offset) * 65536u + uint32_t(size));
    return true;
}

int32_t DeleteInformationEncoder::encodeDeleteInformation(Object* obj) {
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(current_deleted_pointer);
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(obj) - start;
    bool inside = isInside(obj, current_deleted_pointer, current_deleted_size);
    int32_t word;
    if (inside && encode(offset, current_deleted_size, &word)) return word;
    StringBuffer text(80);
    text << "Marking dead object of size " << static_cast<unsigned long long>(current_deleted_size)
         << " with offset " << static_cast<long long>(offset) << "?";
    Debugger::userBreakpoint(text.makeString());
    // A block the object does not lie in is never freed; one that is only
    // too large for the word is freed from the side table.
    sideTable()[obj] =
        inside ? Block{current_deleted_pointer, current_deleted_size} : Block{nullptr, 0};
    return kSideTableMark;
}

void* DeleteInformationEncoder::decodeDeleteInformation(Object* obj) {
    int32_t word = ObjectAccess::strong(obj).load(std::memory_order_relaxed);
    assert(word < 0 && "decoding the delete information of a live object");
    if (word == kSideTableMark) {
        auto found = sideTable().find(obj);
        assert(found != sideTable().end() && "brain-dead object missing from the side table");
        current_deleted_pointer = found->second.start;
        current_deleted_size = found->second.size;
        sideTable().erase(found);
        return current_deleted_pointer;
    }
    uint32_t bits = uint32_t(word);
    std::uintptr_t offset = (bits >> 16) & 0x7FFF;
    current_deleted_size = bits & 0xFFFF;
    current_deleted_pointer = reinterpret_cast<unsigned char*>(obj) - offset;
    return current_deleted_pointer;
}

void ObjectCollector::collectDeadObjects(ObjectCollector& into) const {
    for (Object* obj : objects) {
        std::atomic<int32_t>& count = ObjectAccess::strong(obj);
        int32_t value = count.load();
        // Only floating objects: locked ones are queued anew at their next
        // fall to 0; marked ones already have their entry; brain-dead ones
        // (queued again by a destructor that rescued and dropped them before
        // their turn) must not be destroyed twice.
        while (value == 0) {
            if (count.compare_exchange_weak(value, value | kCollectionMark)) {
                into.append(obj);
                break;
            }
        }
    }
}

void ObjectCollector::removeCollectionMarks() const {
    for (Object* obj : objects) {
        std::atomic<int32_t>& count = ObjectAccess::strong(obj);
        int32_t value = count.load();
        while (value >= 0 && (value & kCollectionMark) != 0 &&
               !count.compare_exchange_weak(value, value & ~kCollectionMark)) {
        }
    }
}

void ObjectCollector::finalizeDeadObjects(ObjectCollector& into,
                                          std::exception_ptr& foreign) const {
    int32_t expected = 0;
    dontCollectWeakObjects.compare_exchange_strong(expected, 1);
    for (Object* obj : objects) {
        // A destructor earlier in the sweep may have locked it again.
        if (obj->getStrongCount() != 0) continue;
        try {
            obj->brainDie();
        } catch (...) {
            if (!foreign) foreign = std::current_exception();
        }
        into.append(obj);
    }
    dontCollectWeakObjects.store(0);
}

void ObjectCollector::freeBrainDeadMemory() const {
    std::unordered_set<Object*>& pending = pendingTombstones();
    for (Object* obj : objects) {
        if (obj->getWeakCount() <= 0) {
            pending.erase(obj);
            obj->freeBrainDeadMemory();
        }
    }
    for (Object* obj : pending) {
        if (obj->getWeakCount() <= 0) obj->freeBrainDeadMemory();
    }
    pending.clear();
}

}  // namespace impl

void Finalizer::collectObject(Object* obj) {
    assert(impl::isMainThread() && "objects are queued for finalization on the main thread only");
    int32_t expected = 0;
    if (collectQueueNonEmpty.compare_exchange_strong(expected, 1)) {
        if (CollectQueue* queue = CollectQueue::singleton()) {
            queue->notifyListeners(CollectQueueNonEmptyEvent());
        }
    }
    impl::objectCollector().append(obj);
}

void Finalizer::uncollectObject(Object* obj) {
    assert(impl::isMainThread() && "objects are destroyed on the main thread only");
    // A pass works on its own lists, and the object may be one it destroys.
    if (impl::runningFinalization().get()) return;
    impl::objectCollector().remove(obj);
}

void Finalizer::collectWeakObject(Object* obj) {
    assert(impl::isMainThread() && "finalized objects are freed on the main thread only");
    if (obj->getStrongCount() >= 0) return;  // still queued: the pass sees to it
    if (impl::dontCollectWeakObjects.load() != 0) {
        impl::pendingTombstones().insert(obj);
        return;
    }
    obj->freeBrainDeadMemory();
}

bool Finalizer::run() {
    assert(impl::isMainThread() && "finalization passes run on the main thread only");
    if (impl::preventFinalization().get()) return false;
    std::exception_ptr foreign;
    {
        // With prevent bound, a run called from a destructor refuses.
        Local<bool> preventing(impl::preventFinalization(), true);
        Local<bool> running(impl::runningFinalization(), true);
        impl::ObjectCollector& queue = impl::objectCollector();
        impl::ObjectCollector dead;
        while (!queue.empty()) {
            impl::ObjectCollector sweep;
            queue.collectDeadObjects(sweep);
            sweep.removeCollectionMarks();
            queue.clear();
            sweep.finalizeDeadObjects(dead, foreign);
        }
        dead.freeBrainDeadMemory();
        collectQueueNonEmpty.store(0);
    }
    if (foreign) std::rethrow_exception(foreign);
    return true;
}

LocalVariable<bool>& Finalizer::getPreventFinalization() { return impl::preventFinalization(); }

std::size_t Finalizer::getQueueLength() { return impl::objectCollector().size(); }

bool Finalizer::isRunning() { return impl::runningFinalization().get(); }

void Finalizer::checkInvariants() {
    assert(!isRunning() && "invariants are checked outside a pass");
    assert(impl::current_operator_delete == impl::error_operator_delete &&
           "delete handler left redirected");
    assert(impl::dontCollectWeakObjects.load() == 0 && "weak collection left suspended");
    assert(impl::pendingTombstones().empty() && "tombstones left waiting after a pass");
    assert(impl::dyingObject == nullptr && "brainDie left unfinished");
    for (Object* obj : impl::objectCollector().getObjects()) {
        assert(obj != nullptr && "null queue entry");
        assert(obj->getStrongCount() >= 0 && "a finalized object is queued");
        assert((obj->getStrongCount() & impl::kCollectionMark) == 0 && "collection mark left set");
        (void)obj;
    }
}

void* operator_new(std::size_t size) {
    impl::lastDestroyedHeader = nullptr;
    return ::operator new(size);
}

void operator_delete(void* block, std::size_t size) { impl::current_operator_delete(block, size); }

}  // namespace _jyx_telva_object
