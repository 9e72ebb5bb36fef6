/*
 * Writes a registry of stored classes as one block of bytes and reads such a block back in the
 * reading process's own identifiers. Writing puts out four name lists and then the kinds. Reading
 * turns each name list into a table from file identifier to own identifier, then decodes the kinds
 * through those tables, so the lists must come first and in the same order on both sides. The read
 * functions share one end position and return false for a damaged block, which stops the rest.
 * Lookup then uses a kind's offsets to find a record inside an object's data.
 */
#include "flavor/FlavorRegistry.h"

#include <algorithm>
#include <memory>

#include "storage/binary_db/BinaryReader.h"
#include "storage/binary_db/BinaryWriter.h"

namespace _jyx_telva_flavor {

using _jyx_telva_utl::String;
using _jyx_telva_v2::binary_db::BinaryReader;
using _jyx_telva_v2::binary_db::BinaryWriter;

namespace {

// The reader has not passed the end of the block.
bool within(const BinaryReader& reader, const impl::ReadLimit& limit) {
    // Equality passes, because a read that consumes the last byte leaves the position exactly at
    // the end.
    return reader.getAbsolutePosition() <= limit.end;
}

// Bytes left in the block.
uint64_t remaining(const BinaryReader& reader, const impl::ReadLimit& limit) {
    return limit.remaining(reader.getAbsolutePosition());
}

// The identifier that `table` gives for file identifier `v`; none beyond it.
template <class ID>
ID translate(const impl::Translation<ID>& table, uint32_t v) {
    // With a table of 3 entries, 2 gives the last one and 3 gives none, so a damaged identifier
    // cannot index past the table.
    return v < table.size() ? table[v] : ID();
}

// Writes the counter and the names of registry R.
template <class R>
void writeNames(BinaryWriter& writer) {
    uint32_t count = R::getCount();
    const typename R::NameByIDMap& names = R::getNameByIDMap();
    writer.writeUINT32(count);
    // The position in the list is the identifier, so one without a name still takes its place as
    // null; skipping it would shift the names after it.
    for (uint32_t i = 0; i < count; ++i)
        writer.writeString(i < names.size() ? names[i].c_str() : nullptr);
}

// Reads a count and that many names of registry R into `table`: entry i is
// the own identifier of the file's name i, none for unknown or null names.
template <class R>
bool readNames(BinaryReader& reader, const impl::ReadLimit& limit,
               impl::Translation<typename R::ClassID>& table) {
    uint32_t count = reader.readUINT32();
    // Every name takes at least one byte.
    if (!within(reader, limit) || count > remaining(reader, limit)) return false;
    // The count was checked first, so a block with 10 bytes left cannot ask for 11 entries here.
    // Null names keep the none set now.
    table.assign(count, typename R::ClassID());
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<char[]> name(reader.readString());
        if (!within(reader, limit)) return false;
        // If the file lists a name at 0 and this process knows it as 5, entry 0 becomes 5.
        if (name) table[i] = R::findClassID(String(name.get()));
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// SpiceData

void SpiceData::serialize(BinaryWriter& writer) const {
    writer.writeUINT32(uint32_t(flavorClasses.size()));
    // None entries are written too, since the reader takes the binding from the entry's position.
    for (const FlavorClassID& k : flavorClasses) writer.writeUINT32(k.getValue());
    writer.writeUINT32(uint32_t(dataOffsets.size()));
    for (int32_t offset : dataOffsets) writer.writeINT32(offset);
    writer.writeUINT32(inflator.getValue());
    writer.writeUINT32(dataSize);
}

bool SpiceData::deserialize(BinaryReader& reader,
                            const impl::Translation<ImplementationID>& implementations,
                            const impl::Translation<FlavorClassID>& classes,
                            const impl::Translation<DataID>& data,
                            const impl::Translation<InflatorID>& inflators,
                            const impl::ReadLimit& limit) {
    uint32_t m = reader.readUINT32();
    // Each entry takes at least one byte, so a larger count cannot be genuine and is refused
    // before the loop runs.
    if (!within(reader, limit) || m > remaining(reader, limit)) return false;
    for (uint32_t i = 0; i < m; ++i) {
        uint32_t v = reader.readUINT32();
        // The value has been consumed by now, so skipping keeps the reader in step. Nothing needs
        // storing, because getFlavorClass answers none for a missing entry.
        if (v == FlavorClassID::kNone) continue;
        ImplementationID binding = translate(implementations, i);
        // A binding this process does not know has no place in its table.
        if (binding.isNone()) continue;
        // If file binding 0 is own binding 3, the class lands at position 3 and positions before
        // it that are new are filled with none. A class with an unknown name is stored as none.
        setFlavorClass(binding, translate(classes, v));
    }
    uint32_t d = reader.readUINT32();
    if (!within(reader, limit) || d > remaining(reader, limit)) return false;
    for (uint32_t i = 0; i < d; ++i) {
        // The offset must be read before its identifier is tested, or a skipped entry would leave
        // its bytes to be taken for the next one.
        int32_t offset = reader.readINT32();
        DataID record = translate(data, i);
        if (record.isNone()) continue;
        setDataOffset(record, offset);
    }
    uint32_t v = reader.readUINT32();
    // An inflator with an unknown name becomes none, and the read still succeeds.
    if (v != InflatorID::kNone) inflator = translate(inflators, v);
    dataSize = reader.readUINT32();
    // The loops above do not test the limit for each entry; this last test covers them and the two
    // final values.
    return within(reader, limit);
}

// Compares through the getters up to the longer length, so a table holding only class 4 equals one
// holding 4 and none. Reading a kind back can shorten its tables this way, because deserialize
// drops none entries.
bool SpiceData::operator==(const SpiceData& other) const {
    // Missing entries and absent values are the same thing.
    std::size_t classes = std::max(flavorClasses.size(), other.flavorClasses.size());
    for (std::size_t i = 0; i < classes; ++i) {
        ImplementationID b(static_cast<uint32_t>(i));
        if (getFlavorClass(b) != other.getFlavorClass(b)) return false;
    }
    std::size_t offsets = std::max(dataOffsets.size(), other.dataOffsets.size());
    for (std::size_t i = 0; i < offsets; ++i) {
        DataID d(static_cast<uint32_t>(i));
        if (getDataOffset(d) != other.getDataOffset(d)) return false;
    }
    return inflator == other.inflator && dataSize == other.dataSize;
}

// ---------------------------------------------------------------------------
// SpiceMap

void SpiceMap::serialize(BinaryWriter& writer) const {
    writer.writeUINT32(uint32_t(size()));
    for (const SpiceData& kind : *this) kind.serialize(writer);
}

bool SpiceMap::deserialize(BinaryReader& reader,
                           const impl::Translation<ImplementationID>& implementations,
                           const impl::Translation<FlavorClassID>& classes,
                           const impl::Translation<DataID>& data,
                           const impl::Translation<InflatorID>& inflators,
                           const impl::ReadLimit& limit) {
    uint32_t count = reader.readUINT32();
    // A kind takes at least four bytes.
    if (!within(reader, limit) || count > remaining(reader, limit) / 4) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The size is taken anew on each turn, so every kind goes one past the last. Kind numbers
        // match the file's only if the map was empty at the start.
        SpiceIndex index{uint32_t(size())};
        if (!expand_and_get(index).deserialize(reader, implementations, classes, data, inflators,
                                               limit))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// FlavorRegistry

void FlavorRegistry::serialize(BinaryWriter& writer) const {
    // This order is fixed by the format and must match the chain in deserialize.
    writeNames<FlavorImplementationRegistry>(writer);
    writeNames<FlavorClassRegistry>(writer);
    writeNames<FlavorDataRegistry>(writer);
    writeNames<InflatorRegistry>(writer);
    spiceMap.serialize(writer);
}

bool FlavorRegistry::deserialize(BinaryReader& reader, uint64_t length) {
    // An empty block is no registry at all: no names, no kinds.
    if (length == 0) return true;
    // The limit is an absolute position: a block of 20 bytes starting at 100 ends at 120.
    impl::ReadLimit limit{reader.getAbsolutePosition() + length};
    impl::Translation<ImplementationID> implementations;
    impl::Translation<FlavorClassID> classes;
    impl::Translation<DataID> data;
    impl::Translation<InflatorID> inflators;
    // The operands run from left to right and each continues where the one before stopped, so they
    // cannot be reordered. Bytes left after the last kind are not reported as damage.
    return readNames<FlavorImplementationRegistry>(reader, limit, implementations) &&
           readNames<FlavorClassRegistry>(reader, limit, classes) &&
           readNames<FlavorDataRegistry>(reader, limit, data) &&
           readNames<InflatorRegistry>(reader, limit, inflators) &&
           spiceMap.deserialize(reader, implementations, classes, data, inflators, limit);
}

const unsigned char* FlavorRegistry::findDataRecord(DataID d, SpiceIndex s, const void* base,
                                                    uint32_t recordSize, uint32_t available) const {
    const SpiceData* kind = spiceMap.find(s);
    if (kind == nullptr || base == nullptr) return nullptr;
    int32_t offset = kind->getDataOffset(d);
    // Offsets are signed in the file, so a negative one can be read; it is treated as no record.
    if (offset == SpiceData::kNoOffset || offset < 0) return nullptr;
    // The sum is formed in 64 bits because in 32 bits 2000000000 + 4000000000 would wrap to
    // 1705032704 and could pass. With 16 bytes available, a record of 8 fits at offset 8 but not
    // at 9.
    if (uint64_t(offset) + recordSize > available) return nullptr;
    // The result points into the caller's data and lives no longer than it does.
    return static_cast<const unsigned char*>(base) + offset;
}

}  // namespace _jyx_telva_flavor
