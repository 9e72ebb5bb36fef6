/*
 * Assigns dense identifiers to registered types and keeps the tables found through them: names
 * both ways, view pools, shape tags and inflator instances. The start-up sequence fills the tables
 * through accessors that do not trigger registration, while the public getters run that sequence
 * first and then read. Tables are heap objects created once and never freed, so references to them
 * stay valid to the end of the process. View pools exist twice, as shared prototypes and as clones
 * made on a thread's first request, and views are acquired from and released to the clones without
 * locking.
 */
#include "flavor/ClassRegistry.h"

#include <cassert>

#include "flavor/Flavor.h"
#include "utl/OneTime.h"

namespace _jyx_telva_flavor {

namespace impl {

uint32_t assignClassID(std::atomic<uint32_t>& state, uint32_t& kept,
                       std::atomic<uint32_t>& counter) {
    // The registrations come first, so that identifiers follow their order
    // whichever type is asked for first; they may assign this very type.
    bool registering = ensureStartupRegistrations();
    // Checked again because the sequence that just ran may have numbered this type. The acquire
    // load pairs with the release store below, so a reader that sees 2 also sees the final `kept`.
    if (state.load(std::memory_order_acquire) == 2) return kept;
    if (!registering) {
        // Always fails when reached. With assertions off the caller gets all ones, which ClassID
        // reads as none, and `state` stays 0, so later calls end here too.
        assert(registering && "only registered types have identifiers");
        return uint32_t(-1);
    }
    uint32_t expected = 0;
    // Only the caller that moves the state from 0 to 1 draws a number, so a type cannot use up
    // two.
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        // fetch_add returns the value before the addition: with the counter at 4 the type gets 4
        // and the counter, which is also the count, becomes 5.
        kept = counter.fetch_add(1, std::memory_order_acq_rel);
        state.store(2, std::memory_order_release);
        return kept;
    }
    for (;;) {
        // A failed exchange overwrites `expected` with the state it saw. Left at 1, the next round
        // would swap 1 for 2 and end the wait before `kept` was written. Swapping 2 for 2 changes
        // nothing and serves as an acquire read.
        expected = 2;
        if (state.compare_exchange_weak(expected, 2, std::memory_order_acquire)) return kept;
    }
}

}  // namespace impl

template <class R>
std::atomic<uint32_t>& ClassRegistry<R>::counter() {
    // The statics exist once per R, so each registry counts from 0 on its own.
    static std::atomic<uint32_t> state{0};
    static std::atomic<uint32_t>* value = nullptr;
    return *_jyx_telva_utl::impl::createOnce(state, value,
                                             [] { return new std::atomic<uint32_t>(0); });
}

template <class R>
typename ClassRegistry<R>::NameByIDMap& ClassRegistry<R>::nameByID() {
    static std::atomic<uint32_t> state{0};
    static NameByIDMap* value = nullptr;
    return *_jyx_telva_utl::impl::createOnce(state, value, [] { return new NameByIDMap(); });
}

template <class R>
typename ClassRegistry<R>::IDByNameMap& ClassRegistry<R>::idByName() {
    static std::atomic<uint32_t> state{0};
    static IDByNameMap* value = nullptr;
    return *_jyx_telva_utl::impl::createOnce(state, value, [] { return new IDByNameMap(); });
}

template <class R>
void ClassRegistry<R>::checkInvariants() {
#ifndef NDEBUG
    impl::ensureStartupRegistrations();
    uint32_t count = counter().load(std::memory_order_acquire);
    const NameByIDMap& names = nameByID();
    const IDByNameMap& ids = idByName();
    assert(names.size() == count && "every identifier has its place in the name table");
    // Two types sharing a stored name fail here: the second replaces the first in the map, leaving
    // one name for a count of 2.
    assert(ids.size() == count && "every identifier has one name");
    for (uint32_t i = 0; i < names.size(); ++i) {
        assert(!names[i].isNull() && "no identifier without a name");
        typename IDByNameMap::const_iterator it = ids.find(names[i]);
        assert(it != ids.end() && it->second.getValue() == i && "names lead back to identifiers");
        (void)it;
    }
#endif
}

// The member definitions above are visible only in this source file, so a further registry needs
// its own instantiation here to link.
template class ClassRegistry<FlavorClassRegistry>;
template class ClassRegistry<FlavorImplementationRegistry>;
template class ClassRegistry<FlavorDataRegistry>;
template class ClassRegistry<InflatorRegistry>;

// ---------------------------------------------------------------------------
// View pools

namespace {

// The prototype pools and the shape tags, by class identifier.
struct Prototypes {
    FlavorClassRegistry::FactoryMap pools;
    std::vector<const void*> shapes;
};

Prototypes& prototypes() {
    static std::atomic<uint32_t> state{0};
    static Prototypes* value = nullptr;
    return *_jyx_telva_utl::impl::createOnce(state, value, [] { return new Prototypes(); });
}

// One thread's pools. Deleting them deletes the free views they hold; those
// are cleared and hold nothing, so no view is released meanwhile.
struct ThreadTable {
    ~ThreadTable();
    FlavorClassRegistry::FactoryMap* pools = nullptr;
};

// 0: no table yet, 1: table live, 2: released at the thread's end. A plain
// value, so that it stays readable while and after `threadTable` is
// destroyed.
thread_local int threadTableState = 0;
thread_local ThreadTable threadTable;

ThreadTable::~ThreadTable() {
    // Set before any pool is deleted, so that a request made from here on gets no table instead of
    // one being torn down.
    threadTableState = 2;
    if (pools == nullptr) return;
    for (FlavorClassRegistry::Pool* pool : *pools) delete pool;
    delete pools;
    pools = nullptr;
}

}  // namespace

const FlavorClassRegistry::FactoryMap& FlavorClassRegistry::getGlobalFlavorFactoryMap() {
    impl::ensureStartupRegistrations();
    return prototypes().pools;
}

FlavorClassRegistry::FactoryMap* FlavorClassRegistry::getFlavorFactoryMap() {
    if (threadTableState == 1) return threadTable.pools;
    if (threadTableState == 2) return nullptr;
    const FactoryMap& global = getGlobalFlavorFactoryMap();
    // Sized once from the prototypes: a class registered after this call has no pool on this
    // thread. Classes without a prototype keep a null entry.
    FactoryMap* table = new FactoryMap(global.size(), nullptr);
    for (std::size_t i = 0; i < global.size(); ++i)
        if (global[i] != nullptr) (*table)[i] = global[i]->clone();
    threadTable.pools = table;
    threadTableState = 1;
    return table;
}

FlavorBase* FlavorClassRegistry::acquireInstance(ClassID id) {
    FactoryMap* table = getFlavorFactoryMap();
    // The none identifier, 0xFFFFFFFF, also fails this bound, so it needs no test of its own.
    if (table == nullptr || id.getValue() >= table->size()) return nullptr;
    Pool* pool = (*table)[id.getValue()];
    if (pool == nullptr) return nullptr;
    FlavorBase* object;
    if (!pool->pop(object)) object = pool->create();
    // FlavorBase::unlock passes this identifier back to releaseInstance, which picks the pool by
    // it. The use count is still 0 here; makeFlavor adds the first reference.
    object->classID = id;
    return object;
}

void FlavorClassRegistry::releaseInstance(FlavorBase* object, ClassID id) {
    if (object == nullptr) return;
    FactoryMap* table = getFlavorFactoryMap();
    Pool* pool = nullptr;
    if (table != nullptr && id.getValue() < table->size()) pool = (*table)[id.getValue()];
    if (pool != nullptr) {
        pool->push(object);
    } else {
        // The thread's pools are gone (or the class has none here): the
        // object cannot be kept.
        delete object;
    }
}

void FlavorClassRegistry::registerFlavorFactory(ClassID id, Pool* pool) {
    FactoryMap& pools = prototypes().pools;
    std::size_t index = id.getValue();
    // Registering identifier 3 in an empty table gives four entries, with 0 to 2 null until their
    // classes are registered.
    if (index >= pools.size()) pools.resize(index + 1, nullptr);
    // A slot not filled before is null, and deleting null does nothing.
    delete pools[index];
    pools[index] = pool;
}

void FlavorClassRegistry::registerShape(ClassID id, const void* tag) {
    std::vector<const void*>& shapes = prototypes().shapes;
    std::size_t index = id.getValue();
    if (index >= shapes.size()) shapes.resize(index + 1, nullptr);
    shapes[index] = tag;
}

void FlavorClassRegistry::checkInvariants() {
#ifndef NDEBUG
    ClassRegistry<FlavorClassRegistry>::checkInvariants();
    const Prototypes& all = prototypes();
    assert(all.pools.size() == getCount() && all.shapes.size() == getCount() &&
           "one prototype and one shape per class");
    for (std::size_t i = 0; i < all.pools.size(); ++i)
        assert(all.pools[i] != nullptr && all.shapes[i] != nullptr &&
               "registered classes have pools");
    // A thread without a live table has no free views to check, and the check does not create one.
    if (threadTableState != 1) return;
    FactoryMap& pools = *threadTable.pools;
    assert(pools.size() == all.pools.size() && "a thread has a pool per class");
    for (std::size_t i = 0; i < pools.size(); ++i) {
        std::vector<FlavorBase*> free;
        FlavorBase* object;
        while (pools[i]->pop(object)) free.push_back(object);
        // Pushed back in reverse to restore the pool's order: views popped as c, b, a return as a,
        // b, c, so c is again the next one handed out.
        for (std::size_t j = free.size(); j-- > 0;) {
            assert(free[j]->useCount == 0 && "free views hold no reference");
            assert(free[j]->classID.getValue() == i && "free views are in their class's pool");
            pools[i]->push(free[j]);
        }
    }
#endif
}

const void* FlavorClassRegistry::getShapeTag(ClassID id) {
    impl::ensureStartupRegistrations();
    const std::vector<const void*>& shapes = prototypes().shapes;
    // Null differs from the address of every shape's tag, so makeFlavor refuses a class that has
    // no entry.
    return id.getValue() < shapes.size() ? shapes[id.getValue()] : nullptr;
}

// ---------------------------------------------------------------------------
// Inflators

InflatorRegistry::InflatorMap& InflatorRegistry::inflatorMap() {
    static std::atomic<uint32_t> state{0};
    static InflatorMap* value = nullptr;
    return *_jyx_telva_utl::impl::createOnce(state, value, [] { return new InflatorMap(); });
}

const InflatorRegistry::InflatorMap& InflatorRegistry::getInflatorMap() {
    impl::ensureStartupRegistrations();
    // onRegister uses inflatorMap() directly because it runs inside the sequence; readers come
    // through here so that the table is filled first.
    return inflatorMap();
}

const Inflator* InflatorRegistry::getInflator(ClassID id) {
    return getInflatorMap().getOr(id, nullptr);
}

}  // namespace _jyx_telva_flavor
