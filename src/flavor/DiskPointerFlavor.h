// Views bound to one record of a paged file database.
//
// The implementation data is the mapping and a pinned pointer to the record
// (its memory, its address and one pin on its page, storage/filedb/FileDbPointer.h):
// copying the value pins the page once more, dropping it unpins it, so a
// bound view keeps its record mapped. Rebinding to a record on the same page
// leaves the page's pin count as it was.
#ifndef FLAVOR_DISKPOINTERFLAVOR_H
#define FLAVOR_DISKPOINTERFLAVOR_H

#include <cstdint>

#include "flavor/Flavor.h"
#include "storage/filedb/FileDb.h"

namespace _jyx_telva_flavor {
namespace file_db {

// Where a record of type R lies in a paged file.
template <class R>
struct DiskPointerImplementationData {
    // No mapping, no record.
    DiskPointerImplementationData() : mapping(nullptr) {}
    // The record at `address` of `mapping`: a null pointer (and no pin) for
    // address 0 and for a record that cannot be reached or does not fit.
    DiskPointerImplementationData(_jyx_telva_utl::filedb::FileDbFileMapping* mapping,
                                  uint64_t address)
        : mapping(mapping) {
        if (mapping != nullptr && address != 0) record = mapping->getData<R>(address);
    }

    R* getPointer() const { return record.get(); }
    uint64_t getAddress() const { return record.getAddress(); }
    _jyx_telva_utl::filedb::FileDbPage* getPage() const { return record.getPage(); }

    // The paged file that holds the record.
    _jyx_telva_utl::filedb::FileDbFileMapping* mapping;
    // The record, its address and the pin on its page.
    _jyx_telva_utl::filedb::FileDbPointer<R> record;
};

// The base of a shape I whose views are bound to records of type R.
template <class I, class R>
class DiskPointerFlavorBase : public FlavorInterface<I> {
  public:
    typedef DiskPointerImplementationData<R> ImplementationData;

    DiskPointerFlavorBase() : typedData(nullptr) {}

    // Binds the view to the record of `data` (pinning its page; the page
    // held before is unpinned).
    virtual void setImplementationData(const ImplementationData& data) {
        implementationData.mapping = data.mapping;
        implementationData.record = data.record;
        typedData = implementationData.record.get();
    }
    // Unpins the page and forgets the record.
    void clearImplementationData() override {
        implementationData.record.reset();
        typedData = nullptr;
    }

    ImplementationData implementationData;
    // The record, null while unbound or when it could not be reached.
    R* typedData;
};

}  // namespace file_db
}  // namespace _jyx_telva_flavor

#endif  // FLAVOR_DISKPOINTERFLAVOR_H
