// The four process-wide class registries of stored objects.
//
// An analysis database stores many small objects of a few shapes (summary
// trees, their blocks, the nodes inside blocks) whose view classes, record
// kinds and inflators are named in the file by stored names. Each registry
// gives every type registered in it a dense 32-bit identifier (0, 1, 2, ... in
// registration order) and keeps its stored name both ways:
//
//   registry                       an identifier names
//   FlavorClassRegistry            a view class (tree, block or node class);
//                                  keeps one pool of view objects per class
//                                  and thread
//   FlavorImplementationRegistry   a binding: a view class with the
//                                  implementation data that locates it
//   FlavorDataRegistry             a kind of stored data record
//   InflatorRegistry               an inflator; keeps one shared instance
//
// Identifiers are local to the process; a file lists the names of its
// writer's identifiers and is matched to this process's registrations by
// name (flavor/FlavorRegistry.h). The stored names are part of the file
// format and are given by each registered type itself (`getStoredName`),
// never derived from run-time type information.
//
// Lifecycle. Every registration is made once at start-up, before `main`, by
// the start-up registration sequence (analog_db/format/Registrations.cc). It is also
// run, once, by the first request for an identifier and by the first use of
// a registry's tables, so identifiers follow the registration order whatever
// the order of static initialisation is. After start-up the registries never
// change and are only read; their parts are never freed.
//
// Per-thread pools. `FlavorClassRegistry` gives each thread, on its first
// request, its own pool per class (clones of the registered prototypes).
// Pools take no locks. A view released on another thread than the one that
// acquired it joins the releasing thread's pool. A thread's pools and the
// free views in them are deleted when the thread ends; after that the thread
// gets no views (acquire answers null) and views it releases are deleted.
#ifndef FLAVOR_CLASSREGISTRY_H
#define FLAVOR_CLASSREGISTRY_H

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "utl/ExpandingVector.h"
#include "utl/HashMap.h"
#include "utl/ObjectPool.h"
#include "utl/String.h"

namespace _jyx_telva_flavor {

class FlavorBase;
class Inflator;

namespace impl {

// Runs the start-up registration sequence once (defined with the sequence).
// A call made by the registering thread while the sequence runs returns true
// at once; other callers return false when the sequence has finished.
bool ensureStartupRegistrations();

// The slow path of getClassID: after the start-up registrations, takes the
// next identifier from `counter` for the type whose one-time state word is
// `state`, unless it was assigned meanwhile; returns the kept identifier.
// Only the registration sequence takes identifiers: a type first asked for
// afterwards is not registered and gets none (an assertion in debug builds).
uint32_t assignClassID(std::atomic<uint32_t>& state, uint32_t& kept,
                       std::atomic<uint32_t>& counter);

// Detects `static String X::getStoredName()`.
template <class X, class = void>
struct HasStoredName : std::false_type {};
template <class X>
struct HasStoredName<X, std::void_t<decltype(X::getStoredName())>> : std::true_type {};

}  // namespace impl

// A vector indexed by an identifier type K (anything with `getValue()`).
template <class K, class V>
class VectorMap : public std::vector<V> {
  public:
    // The entry at `key`, first growing the vector to key + 1 entries with
    // default V values.
    V& expand_and_get(const K& key) {
        std::size_t index = key.getValue();
        if (index >= this->size()) this->resize(index + 1);
        return (*this)[index];
    }
    // Grows the vector to key + 1 entries with `fill`, then stores `value`
    // at `key`, replacing what was there.
    void expand_and_set(const K& key, const V& value, const V& fill) {
        std::size_t index = key.getValue();
        if (index >= this->size()) this->resize(index + 1, fill);
        (*this)[index] = value;
    }
    // The entry at `key`, or `absent` when the key lies beyond the vector.
    V getOr(const K& key, const V& absent) const {
        std::size_t index = key.getValue();
        return index < this->size() ? (*this)[index] : absent;
    }
};

// The registry template over a tag class R (one of the four below, which
// derive from it). R supplies `template <class X> static void
// onRegister(ClassID)`, what a registration provides besides name and
// identifier.
template <class R>
class ClassRegistry {
  public:
    // The identifier of a type in R; all ones (read as -1) is none.
    class ClassID {
      public:
        static constexpr uint32_t kNone = 0xFFFFFFFFu;

        ClassID() : value(kNone) {}
        explicit ClassID(uint32_t value) : value(value) {}

        uint32_t getValue() const { return value; }
        bool isNone() const { return value == kNone; }
        bool operator==(const ClassID& other) const { return value == other.value; }
        bool operator!=(const ClassID& other) const { return value != other.value; }

        // Hashes by value (for hash keys that hold identifiers).
        struct Hasher {
            std::size_t operator()(const ClassID& id) const { return id.value; }
            bool operator()(const ClassID& a, const ClassID& b) const { return a == b; }
        };

      private:
        uint32_t value;
    };

    typedef _jyx_telva_utl::ExpandingVector<_jyx_telva_utl::String> NameByIDMap;
    typedef _jyx_telva_utl::StringHashMap<ClassID> IDByNameMap;

    // R's counter: the number of identifiers handed out, the next one.
    static std::atomic<uint32_t>* getPointerToCurrentID() {
        impl::ensureStartupRegistrations();
        return &counter();
    }
    // R's stored names by identifier; null where an identifier has none.
    static const NameByIDMap& getNameByIDMap() {
        impl::ensureStartupRegistrations();
        return nameByID();
    }
    // R's identifiers by stored name.
    static const IDByNameMap& getIDByNameMap() {
        impl::ensureStartupRegistrations();
        return idByName();
    }

    // The number of identifiers handed out so far.
    static uint32_t getCount() { return getPointerToCurrentID()->load(std::memory_order_acquire); }
    // The identifier registered under `name`; none when there is none (the
    // null name included).
    static ClassID findClassID(const _jyx_telva_utl::String& name) {
        const IDByNameMap& map = getIDByNameMap();
        typename IDByNameMap::const_iterator it = map.find(name);
        return it == map.end() ? ClassID() : it->second;
    }
    // The stored name of `id`; the null String when it has none.
    static _jyx_telva_utl::String getClassName(ClassID id) {
        const NameByIDMap& names = getNameByIDMap();
        return id.getValue() < names.size() ? names[id.getValue()] : _jyx_telva_utl::String();
    }

    // X's identifier in R. The first call takes the next identifier from the
    // counter (after the start-up registrations have run) and keeps it; later
    // calls return it with one load and one comparison. Only registered types
    // (which name themselves through getStoredName) have identifiers.
    template <class X>
    static ClassID getClassID() {
        static_assert(impl::HasStoredName<X>::value, "only registered types have identifiers");
        static std::atomic<uint32_t> state{0};  // 0 none yet, 1 being assigned, 2 assigned
        static uint32_t kept = ClassID::kNone;
        if (state.load(std::memory_order_acquire) == 2) return ClassID(kept);
        return ClassID(impl::assignClassID(state, kept, counter()));
    }

    // Asserts in debug builds that the name table is as long as the counter,
    // that no identifier lacks a name and that every name leads back to its
    // identifier.
    static void checkInvariants();

    // One registration of X in R (start-up only): takes X's identifier,
    // records its stored name both ways (replacing an entry of the same
    // name or identifier) and lets R add what it keeps per type.
    template <class X>
    class RegisterClass {
      public:
        RegisterClass() {
            _jyx_telva_utl::String name = X::getStoredName();
            ClassID id = getClassID<X>();
            idByName()[name] = id;
            nameByID().expand_and_set(id.getValue(), name, _jyx_telva_utl::String());
            R::template onRegister<X>(id);
        }
    };

  private:
    // The counter and the two tables, created on first use under a one-time
    // state word and never freed. These skip the start-up registrations
    // (they serve them).
    static std::atomic<uint32_t>& counter();
    static NameByIDMap& nameByID();
    static IDByNameMap& idByName();
};

// View classes. Per class a process-wide prototype pool (only cloned) and a
// pool per thread.
class FlavorClassRegistry : public ClassRegistry<FlavorClassRegistry> {
  public:
    typedef _jyx_telva_utl::UnsafeObjectPool<FlavorBase> Pool;
    // Pools by class identifier; null where a class has none.
    typedef std::vector<Pool*> FactoryMap;

    // The prototype table (start-up registrations included).
    static const FactoryMap& getGlobalFlavorFactoryMap();
    // The calling thread's table, made on its first call by cloning every
    // prototype; null once the thread's tables were released at its end.
    static FactoryMap* getFlavorFactoryMap();

    // A view object of class `id` from the calling thread's pool (the one
    // released last) or a new one; its class identifier is set to `id` and
    // nothing else of it is touched. Null when the class has no pool on this
    // thread (none, -1, or an identifier beyond the table). The caller owns
    // it until it releases it.
    static FlavorBase* acquireInstance(ClassID id);
    // Puts `object` (null is ignored) on the calling thread's pool of class
    // `id`, the identifier it was acquired with. Called by FlavorBase::unlock.
    static void releaseInstance(FlavorBase* object, ClassID id);
    // Stores `pool` (owned from now on) as the prototype of class `id`,
    // growing the table with nulls and replacing an entry already there.
    static void registerFlavorFactory(ClassID id, Pool* pool);

    // Asserts in debug builds the registry's invariants and those of the
    // calling thread's pools: one prototype and one shape per class, and
    // every free view on this thread with use count 0 and the class of its
    // pool.
    static void checkInvariants();

    // The shape tag that class `id` was registered with (the address that
    // FlavorInterface::getShapeTag gives for its interface); null when the
    // class has none. Views check it before serving a class for a binding.
    static const void* getShapeTag(ClassID id);

    template <class X>
    static void onRegister(ClassID id) {
        registerShape(id, X::getShapeTag());
        registerFlavorFactory(id, new _jyx_telva_utl::SimpleUnsafeObjectPool<FlavorBase, X>());
    }

  private:
    static void registerShape(ClassID id, const void* tag);
};

// Bindings of view classes to their implementation data: names only.
class FlavorImplementationRegistry : public ClassRegistry<FlavorImplementationRegistry> {
  public:
    template <class X>
    static void onRegister(ClassID) {}
};

// Kinds of stored data records: names only.
class FlavorDataRegistry : public ClassRegistry<FlavorDataRegistry> {
  public:
    template <class X>
    static void onRegister(ClassID) {}
};

// Inflators, with one stateless instance each, shared by all threads.
class InflatorRegistry : public ClassRegistry<InflatorRegistry> {
  public:
    typedef VectorMap<ClassID, const Inflator*> InflatorMap;

    // The inflator table: instance by inflator identifier, null where none.
    static const InflatorMap& getInflatorMap();
    // The instance of `id`; null for none and beyond the table.
    static const Inflator* getInflator(ClassID id);

    template <class X>
    static void onRegister(ClassID id) {
        inflatorMap().expand_and_set(id, new X(), nullptr);
    }

  private:
    static InflatorMap& inflatorMap();
};

}  // namespace _jyx_telva_flavor

#endif  // FLAVOR_CLASSREGISTRY_H
