// The function lookup by address answered from memory: for every address,
// the handle of the first function in the functions table's chain order
// whose loaded range holds it (start + load shift <= address < end + load
// shift, unsigned 32-bit), as the linear walk of
// TypesDataOnDisk::getFunctionIndexByAddress finds it.
//
// Built by one walk of the table in chain order (the walk of the linear
// lookup, with its limits on a damaged table) and one sweep over the ends
// of the ranges: the address space is cut into segments at every loaded
// start and end, and each segment keeps the handle of the range of least
// chain position among the ranges that hold it, or 0 when none does.
// Neighbouring segments with one answer are merged. A range whose loaded
// start is not below its loaded end (empty, or wrapped by the shift) holds
// no address and is left out, as the linear walk's comparisons leave it.
//
//   ranges in chain order      A [10,40)  B [20,30)  C [30,50)
//   segments                   [0,10) 0   [10,40) A  [40,50) C  [50,2^32) 0
//
// Memory: at most 2n + 1 segments of 8 bytes for n functions, and about
// 40 bytes per function while it is built. A lookup is one binary search.
//
// A snapshot: it does not see later changes of the table, of the records'
// addresses or of their load shifts. Its owner (TypesData) drops it when
// the database changes, and rebuilds it when the table's entry count
// differs from the one it was built from (isBuiltFrom).
//
// Main thread only; built under a binding of the table's database.
#ifndef TYPES_FUNCTIONADDRESSINDEX_H
#define TYPES_FUNCTIONADDRESSINDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "types/NamedObjectsTable.h"

namespace _jyx_telva_v2 {
namespace types {
namespace impl {

class FunctionAddressIndex {
  public:
    // The index of the functions of `functions`, read now (the table's
    // database must be bound).
    explicit FunctionAddressIndex(const ondisk::NamedObjectsTable<ondisk::Function>& functions);
    FunctionAddressIndex(const FunctionAddressIndex&) = delete;
    FunctionAddressIndex& operator=(const FunctionAddressIndex&) = delete;

    // The first function in chain order holding `address` when the index
    // was built; 0 for none.
    MemoryIndexType<ondisk::Function> find(uint32_t address) const;
    // Whether the table held as many entries when the index was built as it
    // holds now: a cheap test that catches entries added or removed without
    // the owner being told. Changed addresses go unseen.
    bool isBuiltFrom(const ondisk::NamedObjectsTable<ondisk::Function>& functions) const {
        return functions.getEntryCount() == entryCount;
    }
    // The number of segments kept (at least 1).
    std::size_t getSegmentCount() const { return starts.size(); }

  private:
    // Segment k covers [starts[k], starts[k + 1]), the last one up to 2^32;
    // starts[0] is 0 and the starts rise strictly. answers[k] is its
    // function handle, 0 for none, and differs from answers[k - 1].
    std::vector<uint32_t> starts;
    std::vector<uint32_t> answers;
    uint32_t entryCount;
};

}  // namespace impl
}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_FUNCTIONADDRESSINDEX_H
