// The types database loader singleton and the document model.
#include "types/TypesDataLoader.h"

#include <atomic>

#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace types {

namespace {
// Once-word of the singleton: 0 not started, 1 being created, 2 created.
std::atomic<int32_t> loaderState{0};
// Never released: the loader lives until the process ends.
_jyx_telva_object::ObjRef<TypesDataLoader>* loaderHolder = nullptr;
}  // namespace

_jyx_telva_object::InterfaceID TypesDataHolder::ID;

TypesDataLoader* TypesDataLoader::singleton() {
    // The acquire load pairs with the release store of 2, so a thread that reads 2 also sees the
    // pointer written to loaderHolder before it.
    if (loaderState.load(std::memory_order_acquire) != 2) {
        int32_t expected = 0;
        // Of several callers that read 0, one swaps in 1 and constructs; the others go to the wait
        // loop, which ends at once if 2 is already stored.
        if (loaderState.compare_exchange_strong(expected, 1)) {
            loaderHolder = new _jyx_telva_object::ObjRef<TypesDataLoader>(new TypesDataLoader);
            loaderState.store(2, std::memory_order_release);
        } else {
            while (loaderState.load(std::memory_order_acquire) != 2) {
            }
        }
    }
    return *loaderHolder;
}

TypesData* TypesDataLoader::loadFileData(const _jyx_telva_utl::String& path) {
    try {
        return TypesData::read(path.c_str());
    } catch (_jyx_telva_utl::Exception* e) {
        _jyx_telva_utl::OutputStream& debug =
            _jyx_telva_utl::SystemIO::debug(_jyx_telva_utl::DebugChannels::types);
        debug << "Cannot load types data " << path << ": ";
        bool first = true;
        // Joins the exception's texts into one debug line: "a" and "b" come out as "a / b" after
        // the path.
        for (const _jyx_telva_utl::String& line : *e) {
            if (!first) debug << " / ";
            first = false;
            debug << line;
        }
        debug << "\n";
        return nullptr;
    }
}

void TypesDataHolder::attach(const _jyx_telva_utl::String& path) {
    // Passing the singleton makes holders attached to one file share its loaded database; the
    // first attach may create the loader.
    setFilename(TypesDataLoader::singleton(), path);
}

}  // namespace types
}  // namespace _jyx_telva_v2
