// The registrations of every stored class: 54 view classes with their 54
// bindings, 37 kinds of data records and 33 inflators, made once at start-up
// in this fixed order (so identifiers are 0, 1, 2, ... in it per registry):
//
//   step   registers (registry: identifier)
//   1      BlockInflator (inflator 0)
//   2-4    Tree, Block, Node with their bindings (class and binding 0 to 2)
//   5-9    TreeData, BlockData, InternalBlockData, integral::IntegralTreeData,
//          integral::IntegralBlockData (data 0 to 4)
//   10-12  integral::IntegralTree, IntegralBlock, IntegralNode (3 to 5)
//   13-14  integral::WeightedIntegralTreeData, WeightedIntegralBlockData
//          (data 5, 6)
//   15-17  integral::WeightedIntegralTree, Block, Node (6 to 8)
//   18-32  per value type at position k (char, signed char, unsigned char,
//          unsigned short, short, unsigned int, int, unsigned long, long,
//          unsigned long long, long long, float, double, long double, bool):
//          maximum::MaximumTreeData and MaximumBlockData (data 7 + 2k,
//          8 + 2k), maximum::MaximumTree, MaximumBlock, MaximumNode with their
//          bindings (9 + 3k to 11 + 3k)
//   33-47  per value type: the attribute leaf-block and internal-block
//          inflators (inflator 1 + 2k, 2 + 2k)
//   48-49  the socket leaf-block and internal-block inflators (31, 32)
//
// A class and its binding are registered pairwise, class first, so they share
// their number. Identifiers are local to the process; files are matched to
// them by stored name (flavor/FlavorRegistry.h).
#include <atomic>
#include <thread>

#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeData.h"
#include "flavor/ClassRegistry.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using _jyx_telva_flavor::FlavorClassRegistry;
using _jyx_telva_flavor::FlavorDataRegistry;
using _jyx_telva_flavor::FlavorImplementationRegistry;
using _jyx_telva_flavor::InflatorRegistry;

template <class X>
void classAndImplementation() {
    FlavorClassRegistry::RegisterClass<X> classRegistration;
    FlavorImplementationRegistry::RegisterClass<typename X::Binding> implementationRegistration;
    (void)classRegistration;
    (void)implementationRegistration;
}

template <class X>
void dataClass() {
    FlavorDataRegistry::RegisterClass<X> registration;
    (void)registration;
}

template <class X>
void singleInflator() {
    InflatorRegistry::RegisterClass<X> registration;
    (void)registration;
}

template <class T>
void maximumClasses() {
    dataClass<maximum::MaximumTreeData<T>>();
    dataClass<maximum::MaximumBlockData<T>>();
    classAndImplementation<maximum::MaximumTree<T>>();
    classAndImplementation<maximum::MaximumBlock<T>>();
    classAndImplementation<maximum::MaximumNode<T>>();
}

template <class T>
void defaultAttributeClasses() {
    singleInflator<typename AttributeInflators<T>::Leaf>();
    singleInflator<typename AttributeInflators<T>::Internal>();
}

void registerStoredClasses() {
    singleInflator<BlockInflator>();

    classAndImplementation<Tree>();
    classAndImplementation<Block>();
    classAndImplementation<Node>();
    dataClass<TreeData>();
    dataClass<BlockData>();
    dataClass<InternalBlockData>();
    dataClass<integral::IntegralTreeData>();
    dataClass<integral::IntegralBlockData>();
    classAndImplementation<integral::IntegralTree>();
    classAndImplementation<integral::IntegralBlock>();
    classAndImplementation<integral::IntegralNode>();
    dataClass<integral::WeightedIntegralTreeData>();
    dataClass<integral::WeightedIntegralBlockData>();
    classAndImplementation<integral::WeightedIntegralTree>();
    classAndImplementation<integral::WeightedIntegralBlock>();
    classAndImplementation<integral::WeightedIntegralNode>();

    forEachValueType([](auto tag) { maximumClasses<typename decltype(tag)::Type>(); });
    forEachValueType([](auto tag) { defaultAttributeClasses<typename decltype(tag)::Type>(); });

    singleInflator<SocketInflators::Leaf>();
    singleInflator<SocketInflators::Internal>();
}

// 0: not run, 1: running, 2: done.
std::atomic<uint32_t> registrationState{0};
// Set on the thread that runs the registrations while it does.
thread_local bool registering = false;

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2

namespace _jyx_telva_flavor {
namespace impl {

bool ensureStartupRegistrations() {
    using _jyx_telva_v2::analog_db::registering;
    using _jyx_telva_v2::analog_db::registrationState;
    if (registrationState.load(std::memory_order_acquire) == 2) return false;
    if (registering) return true;
    uint32_t expected = 0;
    if (registrationState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        registering = true;
        _jyx_telva_v2::analog_db::registerStoredClasses();
        registering = false;
        registrationState.store(2, std::memory_order_release);
        return false;
    }
    while (registrationState.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    return false;
}

}  // namespace impl
}  // namespace _jyx_telva_flavor

namespace {

// Makes the registrations before `main`, whatever else static initialisation
// does first.
struct StartupRegistrations {
    StartupRegistrations() { _jyx_telva_flavor::impl::ensureStartupRegistrations(); }
} startupRegistrations;

}  // namespace
