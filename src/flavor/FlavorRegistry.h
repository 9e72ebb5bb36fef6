// The kinds of stored objects of one database (SpiceMap) and the serialized
// registry of stored classes that every analysis database file carries.
//
// A stored object records the index of its kind (SpiceIndex). The kind says
// which view class serves each binding, where each data record lies inside
// the object's data, which inflator expands the object's stored bytes and how
// large the expanded data is. All identifiers in a kind are the owning
// process's own (flavor/ClassRegistry.h).
//
// SERIALIZED REGISTRY. One byte block of the database file (its address is
// in the file header, analog_db/format/AnalogDatabaseHeader.h), in the encodings of
// BinaryWriter (storage/binary_db/BinaryWriter.h): "unsigned" and "signed" are the
// 32-bit varint forms, "string" the string form (null as the byte 0x80).
//
//   #  item                               encoding
//   1  implementation count N1            unsigned
//   2  N1 names, identifier 0 first       string each (null: no name)
//   3  class count N2, then N2 names      as 1 and 2 (FlavorClassRegistry)
//   4  data count N3, then N3 names       as 1 and 2 (FlavorDataRegistry)
//   5  inflator count N4, then N4 names   as 1 and 2 (InflatorRegistry)
//   6  kind count K                       unsigned
//   7  K kinds, kind 0 first:
//        M                                unsigned: length of flavorClasses
//        M class identifiers              unsigned each; 4294967295 none
//                                         (entry i: the binding with the
//                                         writer's implementation id i)
//        D                                unsigned: length of dataOffsets
//        D offsets                        signed each; 2147483647 none
//                                         (entry i: the writer's data id i)
//        inflator                         unsigned; 4294967295 none
//        data size                         unsigned
//
// So four empty registries and no kinds are the five bytes 00 00 00 00 00,
// and an empty kind (no inflator, size 0) the eight bytes
// 00 00 8F FF FF FF 7F 00.
//
// Reading translates every file identifier into the reader's own through the
// names, so a file whose names are listed in another order, or that names
// types the reader does not know, reads correctly: unknown names translate
// to none, and entries keyed by an untranslatable identifier are left out.
// The block is untrusted: reading stops at its end, a count larger than the
// bytes left is refused, and a block that ends before its last item is
// refused as damaged (never read as zeros).
#ifndef FLAVOR_FLAVORREGISTRY_H
#define FLAVOR_FLAVORREGISTRY_H

#include <cstdint>
#include <vector>

#include "flavor/ClassRegistry.h"

namespace _jyx_telva_v2 {
namespace binary_db {
class BinaryWriter;
class BinaryReader;
}  // namespace binary_db
}  // namespace _jyx_telva_v2

namespace _jyx_telva_flavor {

typedef FlavorClassRegistry::ClassID FlavorClassID;
typedef FlavorImplementationRegistry::ClassID ImplementationID;
typedef FlavorDataRegistry::ClassID DataID;
typedef InflatorRegistry::ClassID InflatorID;

// The position of a kind in a database's SpiceMap; all ones is none.
class SpiceIndex {
  public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    SpiceIndex() : value(kNone) {}
    explicit SpiceIndex(uint32_t value) : value(value) {}

    uint32_t getValue() const { return value; }
    bool isNone() const { return value == kNone; }
    bool operator==(const SpiceIndex& other) const { return value == other.value; }
    bool operator!=(const SpiceIndex& other) const { return value != other.value; }

    // Hashes by value (the block cache keys blocks by address and index).
    struct Hasher {
        std::size_t operator()(const SpiceIndex& s) const { return s.value; }
        bool operator()(const SpiceIndex& a, const SpiceIndex& b) const { return a == b; }
    };

  private:
    uint32_t value;
};

namespace impl {
// Where a serialized registry ends: the absolute stream offset just past its
// last byte.
struct ReadLimit {
    uint64_t end;
    // Bytes left between `position` and the end; 0 at or past it.
    uint64_t remaining(uint64_t position) const { return position < end ? end - position : 0; }
};
// A file identifier to the reader's own, by file identifier; none beyond.
template <class ID>
using Translation = _jyx_telva_utl::ExpandingVector<ID>;
}  // namespace impl

// One kind of stored object.
class SpiceData {
  public:
    static constexpr int32_t kNoOffset = 2147483647;

    // Empty tables, no inflator, size 0.
    SpiceData() : dataSize(0) {}

    // The view class serving binding `b`; none when absent.
    FlavorClassID getFlavorClass(ImplementationID b) const {
        return b.getValue() < flavorClasses.size() ? flavorClasses[b.getValue()] : FlavorClassID();
    }
    // Sets the class of binding `b`, growing the table with none.
    void setFlavorClass(ImplementationID b, FlavorClassID k) {
        flavorClasses.expand_and_set(b.getValue(), k, FlavorClassID());
    }
    // The offset of record kind `d`; kNoOffset when absent.
    int32_t getDataOffset(DataID d) const {
        return d.getValue() < dataOffsets.size() ? dataOffsets[d.getValue()] : kNoOffset;
    }
    // Sets the offset of record kind `d`, growing the table with kNoOffset.
    void setDataOffset(DataID d, int32_t offset) {
        dataOffsets.expand_and_set(d.getValue(), offset, kNoOffset);
    }
    // Raises the data size to `n` when it is smaller.
    void raiseDataSize(uint32_t n) {
        if (dataSize < n) dataSize = n;
    }

    // Writes this kind in the form of the file comment.
    void serialize(_jyx_telva_v2::binary_db::BinaryWriter& writer) const;
    // Reads one kind written by another process, translating its
    // identifiers through the four tables (implementation, class, data,
    // inflator). False when the block is damaged (ends early, or a count
    // exceeds the bytes left); the kind is then partly read.
    bool deserialize(_jyx_telva_v2::binary_db::BinaryReader& reader,
                     const impl::Translation<ImplementationID>& implementations,
                     const impl::Translation<FlavorClassID>& classes,
                     const impl::Translation<DataID>& data,
                     const impl::Translation<InflatorID>& inflators, const impl::ReadLimit& limit);

    bool operator==(const SpiceData& other) const;

    // Per binding, the serving class; none or a missing entry: none.
    _jyx_telva_utl::ExpandingVector<FlavorClassID> flavorClasses;
    // Per data record kind, its offset in the object's data; kNoOffset or a
    // missing entry: the kind has no such record.
    _jyx_telva_utl::ExpandingVector<int32_t> dataOffsets;
    // The inflator of the stored bytes; none: none.
    InflatorID inflator;
    // Bytes of an object's data after inflation; 0: none.
    uint32_t dataSize;
};

// The kinds of one database, in index order.
class SpiceMap : public VectorMap<SpiceIndex, SpiceData> {
  public:
    // Appends a new kind and returns its index.
    SpiceIndex append() {
        push_back(SpiceData());
        return SpiceIndex(uint32_t(size() - 1));
    }
    // The kind at `s`; null beyond the map.
    const SpiceData* find(SpiceIndex s) const {
        return s.getValue() < size() ? &(*this)[s.getValue()] : nullptr;
    }

    // The kind count, then each kind.
    void serialize(_jyx_telva_v2::binary_db::BinaryWriter& writer) const;
    // Reads the kinds after the ones already here. False when damaged.
    bool deserialize(_jyx_telva_v2::binary_db::BinaryReader& reader,
                     const impl::Translation<ImplementationID>& implementations,
                     const impl::Translation<FlavorClassID>& classes,
                     const impl::Translation<DataID>& data,
                     const impl::Translation<InflatorID>& inflators, const impl::ReadLimit& limit);
};

// The registry of stored classes of one database: its SpiceMap. The names
// it writes and reads belong to the four process-wide registries.
class FlavorRegistry {
  public:
    // An empty map (to be read, or filled by tree constructors).
    FlavorRegistry() {}
    // A copy of `map` (a new database's own kinds).
    explicit FlavorRegistry(const SpiceMap& map) : spiceMap(map) {}

    const SpiceMap& getSpiceMap() const { return spiceMap; }
    SpiceMap& getSpiceMap() { return spiceMap; }

    // Writes the whole serialized registry (file comment): this process's
    // names in identifier order, then the map.
    void serialize(_jyx_telva_v2::binary_db::BinaryWriter& writer) const;
    // Reads a serialized registry of `length` bytes starting at the reader's
    // position into this registry, whose map must be empty; `length` 0 reads
    // as an empty registry. False when the block is damaged; the registry is
    // then unusable and must be discarded.
    bool deserialize(_jyx_telva_v2::binary_db::BinaryReader& reader, uint64_t length);

    // The view class of kind `s` for binding `b`; none when `s` is beyond
    // the map or the kind has no class for the binding.
    FlavorClassID findFlavorClass(ImplementationID b, SpiceIndex s) const {
        const SpiceData* kind = spiceMap.find(s);
        return kind ? kind->getFlavorClass(b) : FlavorClassID();
    }
    // Where the record of kind `d` lies inside the data at `base` of an
    // object of kind `s`, of which `available` bytes may be read; null when
    // the kind has no such record or a record of `recordSize` bytes at its
    // offset would not lie within the available bytes.
    const unsigned char* findDataRecord(DataID d, SpiceIndex s, const void* base,
                                        uint32_t recordSize, uint32_t available) const;

  private:
    SpiceMap spiceMap;
};

}  // namespace _jyx_telva_flavor

#endif  // FLAVOR_FLAVORREGISTRY_H
