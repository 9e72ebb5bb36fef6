// The design file loader, its types-data proxy and the document model
// (systemc/IntrospectionLoader.h).
#include "systemc/IntrospectionLoader.h"

#include <sys/stat.h>

#include <atomic>

#include "design/DesignMemory.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_utl {
namespace filedata {

_jyx_telva_v2::types::TypesData*
FileDataConversion<_jyx_telva_v2::types::TypesData, _jyx_telva_v2::systemc::Introspection>::convert(
    _jyx_telva_v2::systemc::Introspection* data) {
    // A holder whose file could not be read carries no namespace, so null arrives here in normal
    // use and has to be stopped before getDesignMemory().
    return data == nullptr
               ? nullptr
               : _jyx_telva_v2::design::DesignMemory::getTypesData(data->getDesignMemory());
}

}  // namespace filedata
}  // namespace _jyx_telva_utl

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

// Made once: `state` goes 0 (not made), 1 (being made), 2 (made); a caller
// finding 1 waits for 2. The object is held for the life of the process.
template <class T, class Make>
T* once(std::atomic<int32_t>& state, _jyx_telva_object::ObjRef<T>*& holder, const Make& make) {
    // The acquire load pairs with the release store of 2 below: a caller that sees 2 also sees the
    // finished `holder`, and later calls take no further step.
    if (state.load(std::memory_order_acquire) != 2) {
        int32_t expected = 0;
        // Of several callers that find 0, the exchange lets one through to call make(); the others
        // see it fail and spin until the state is 2.
        if (state.compare_exchange_strong(expected, 1)) {
            holder = new _jyx_telva_object::ObjRef<T>(make());
            state.store(2, std::memory_order_release);
        } else {
            while (state.load(std::memory_order_acquire) != 2) {
            }
        }
    }
    return *holder;
}

std::atomic<int32_t> loaderState{0};
_jyx_telva_object::ObjRef<IntrospectionLoader>* loaderHolder = nullptr;
// The proxy needs a state word of its own, because its constructor calls the loader's singleton()
// while proxyState is 1; with one shared word that nested call would wait for itself.
std::atomic<int32_t> proxyState{0};
_jyx_telva_object::ObjRef<IntrospectionLoader::TypesDataProxy>* proxyHolder = nullptr;

}  // namespace

_jyx_telva_object::InterfaceID IntrospectionHolder::ID;

IntrospectionLoader* IntrospectionLoader::singleton() {
    return once(loaderState, loaderHolder, [] { return new IntrospectionLoader; });
}

Introspection* IntrospectionLoader::loadFileData(const String& path) {
    try {
        // An exception from the read or from building the namespace ends in the handler below, so
        // the caller sees a failure only as null.
        return Introspection::createIntrospection(design::DesignMemory::read(path.c_str()));
    } catch (_jyx_telva_utl::Exception* e) {
        V2_DEBUG(loader) << "Cannot load the design " << path << ": "
                         << (e->empty() ? "reading failed" : e->toOneLine().c_str()) << "\n";
        return nullptr;
    }
}

int64_t IntrospectionLoader::getFileStamp(const String& path) {
    struct stat status;
    if (path.isNull() || ::stat(path.c_str(), &status) != 0) return 0;
    // Unsigned arithmetic, so a large value wraps instead of overflowing: 2 s and 5 ns give
    // 2000000005.
    const uint64_t nanoseconds =
        uint64_t(status.st_mtim.tv_sec) * 1000000000u + uint64_t(status.st_mtim.tv_nsec);
    // The size spread over the word, so that two files of one time differ.
    const uint64_t stamp = nanoseconds ^ (uint64_t(status.st_size) * 0x9E3779B97F4A7C15u);
    // 0 is kept for a file that cannot be examined. An empty file with modification time 0 would
    // mix to 0 and gets 1 instead.
    return stamp == 0 ? 1 : int64_t(stamp);
}

IntrospectionLoader::TypesDataProxy::TypesDataProxy()
    : FileDataLoaderProxy(IntrospectionLoader::singleton()) {}

IntrospectionLoader::TypesDataProxy* IntrospectionLoader::TypesDataProxy::singleton() {
    return once(proxyState, proxyHolder, [] { return new TypesDataProxy; });
}

void IntrospectionHolder::setDesignFile(const String& path) {
    setFilename(IntrospectionLoader::singleton(), path);
}

void IntrospectionHolder::storeData(const char* path) {
    // Without a namespace no file is written at all, not even one with an empty list.
    if (Introspection* introspection = getIntrospection()) introspection->storeData(path);
}

void IntrospectionHolder::loadData(const char* path) {
    if (Introspection* introspection = getIntrospection()) introspection->loadData(path);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
