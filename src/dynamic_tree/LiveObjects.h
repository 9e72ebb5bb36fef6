// The registry of live node and tree objects, through which addresses read
// from BLT node values become objects.
//
// Rows name their node object, and the root row its tree object, by address
// in a node value (Node.h, Tree.h); any script can overwrite a node value.
// An address read back is therefore never dereferenced as it stands: it is
// looked up among the objects of its class that are alive now, and only an
// address found there is turned into a pointer. The callers then check that
// the object belongs to the row that named it.
//
// An object registers itself in its constructor and unregisters in its
// destructor. Main thread only.
#ifndef DYNAMIC_TREE_LIVEOBJECTS_H
#define DYNAMIC_TREE_LIVEOBJECTS_H

#include <cstdint>
#include <unordered_set>

namespace _jyx_telva_tcl {
namespace dynamic_tree {
namespace impl {

template <class T>
class LiveObjects {
  public:
    static void add(const T* object) { table().insert(object); }
    static void remove(const T* object) { table().erase(object); }
    // The live object whose address is `address`; null for any other value.
    static T* find(long address) {
        const T* candidate = reinterpret_cast<const T*>(static_cast<uintptr_t>(address));
        if (candidate == nullptr || table().count(candidate) == 0) return nullptr;
        return const_cast<T*>(candidate);
    }
    // The address written into node values.
    static long addressOf(const T* object) {
        return static_cast<long>(reinterpret_cast<uintptr_t>(object));
    }
    // The number of live objects (diagnostics and tests).
    static std::size_t count() { return table().size(); }

  private:
    // Allocated once and never freed: objects may die after static
    // destruction has begun.
    static std::unordered_set<const T*>& table() {
        static auto* objects = new std::unordered_set<const T*>;
        return *objects;
    }
};

}  // namespace impl
}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_LIVEOBJECTS_H
