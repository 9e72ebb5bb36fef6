/*
 * Writes and reads the root of an analysis database file: its identification, class registry and
 * time settings, plus a chunked list of tree header records. The list head holds the first and
 * last chunk address and a record count; creating a record appends to the last chunk, and one
 * counted walk serves both visiting and copying. Links between structures are file addresses, with
 * 0 standing for none, and are resolved through the file mapping. setup must run before records
 * are created, since it zeroes the list head that creation extends. Copying builds a second header
 * in the same mapping and reports damaged records instead of giving up.
 */
#include "analog_db/format/AnalogDatabaseHeader.h"

#include <cstring>
#include <memory>
#include <unordered_set>

#include "analog_db/format/TreeHeaderTable.h"
#include "flavor/FlavorRegistry.h"
#include "storage/binary_db/BinaryReader.h"
#include "storage/binary_db/BinaryWriter.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

namespace {

// Tells how the reference field is to be read: these two types keep a tree data address there and
// use the traced flag, while a link record keeps a string offset in the same bytes.
bool isTree(int32_t type) {
    return type == TreeDescription::kAttributeTree || type == TreeDescription::kSocketTree;
}

}  // namespace

// ---------------------------------------------------------------------------
// TreeHeader

uint64_t TreeHeader::create(AnalogDatabaseHeader* header, FileDbFileMapping* database,
                            const TreeDescription& description) {
    // Appends a record and returns its file address, or 0 when the last chunk or a newly allocated
    // one cannot be mapped.
    TreeHeaderList::Head& list = header->getTreeHeaderList();
    FileDbPointer<TreeHeaderList::Chunk> chunk;
    uint64_t chunkAddress = list.getLast();
    uint32_t index = 0;
    if (chunkAddress != 0) {
        chunk = database->getData<TreeHeaderList::Chunk>(chunkAddress);
        if (!chunk) return 0;
        uint32_t used = chunk->getUsed();
        // Both limits must hold: the capacity stored in the file and the compiled one. If either
        // is reached, the pointer is reset, which sends control into the allocation branch below.
        if (used < chunk->getCapacity() && used < TreeHeaderList::kChunkCapacity) {
            index = used;
            chunk->setUsed(used + 1);
        } else {
            chunk.reset();
        }
    }
    if (!chunk) {
        uint64_t address = database->expandPermanentAllocation(TreeHeaderList::kChunkSize);
        FileDbPointer<TreeHeaderList::Chunk> fresh =
            database->getData<TreeHeaderList::Chunk>(address);
        if (!fresh) return 0;
        // Zeroing also sets the next address to 0, which the list walk takes as the end of the
        // chain.
        std::memset(static_cast<void*>(fresh.get()), 0, TreeHeaderList::kChunkSize);
        fresh->setCapacity(TreeHeaderList::kChunkCapacity);
        fresh->setUsed(1);
        if (chunkAddress != 0) {
            FileDbPointer<TreeHeaderList::Chunk> last =
                database->getData<TreeHeaderList::Chunk>(chunkAddress);
            // The new chunk is linked in only after its capacity and used count are set. The
            // previous last chunk is fetched again by address because its pointer was reset above.
            if (last) last->setNext(address);
        } else {
            list.setFirst(address);
        }
        list.setLast(address);
        chunk = std::move(fresh);
        chunkAddress = address;
        index = 0;
    }
    // The walk visits no more records than this count, so a slot claimed without raising it would
    // stay unseen.
    list.addCount(1);

    TreeHeader& record = chunk->slot(index);
    stored::store(record.bytes + kDescriptorOffset, database->writeString(description.descriptor));
    stored::store(record.bytes + kTypeOffset, description.type);
    // The reference field depends on the type: a string offset for a link, 0 for a node, and 0 for
    // a tree until setTreeDataOffset fills it. Socket trees store no kind, so getDescription
    // supplies 0 for them.
    switch (description.type) {
        case TreeDescription::kNodeRecord:
            stored::store(record.bytes + kReferenceOffset, uint64_t(0));
            stored::store(record.bytes + kKindOffset, description.getNodeKind());
            break;
        case TreeDescription::kLinkRecord:
            stored::store(record.bytes + kReferenceOffset,
                          database->writeString(description.getLinkDescriptorString()));
            stored::store(record.bytes + kKindOffset, description.getNodeKind());
            break;
        case TreeDescription::kAttributeTree:
            stored::store(record.bytes + kReferenceOffset, uint64_t(0));
            record.bytes[kTracedOffset] = 0;
            stored::store(record.bytes + kKindOffset, description.getAttributeTypeKind());
            break;
        case TreeDescription::kSocketTree:
            stored::store(record.bytes + kReferenceOffset, uint64_t(0));
            record.bytes[kTracedOffset] = 0;
            break;
        default:
            break;
    }
    // Slots follow the chunk header back to back: index 2 lies at the chunk address plus
    // kChunkHeaderSize plus 2 * kSize. The list walk computes record addresses in the same way.
    return chunkAddress + TreeHeaderList::kChunkHeaderSize + uint64_t(index) * kSize;
}

// An unknown type yields a default description before any string offset is followed. The range
// check relies on the type constants from kNodeRecord to kSocketTree having no foreign values
// between them.
TreeDescription TreeHeader::getDescription(FileDbFileMapping* mapping) const {
    int32_t type = getType();
    if (type < TreeDescription::kNodeRecord || type > TreeDescription::kSocketTree)
        return TreeDescription();
    String descriptor = mapping->getString(stored::load<int64_t>(bytes + kDescriptorOffset));
    int32_t kind =
        type == TreeDescription::kSocketTree ? 0 : stored::load<int32_t>(bytes + kKindOffset);
    return TreeDescription(descriptor, type, kind, getLinkDescriptorString(mapping));
}

// Returns 0 for node and link records, so that a link's string offset is never taken for a tree
// address.
uint64_t TreeHeader::getTreeDataOffset() const {
    return isTree(getType()) ? stored::load<uint64_t>(bytes + kReferenceOffset) : 0;
}

// Storing an address also marks the tree as traced; on node and link records the call does
// nothing.
void TreeHeader::setTreeDataOffset(uint64_t address) {
    if (!isTree(getType())) return;
    stored::store(bytes + kReferenceOffset, address);
    bytes[kTracedOffset] = 1;
}

bool TreeHeader::isTraced() const { return isTree(getType()) && bytes[kTracedOffset] != 0; }

void TreeHeader::setTraced(bool traced) {
    if (isTree(getType())) bytes[kTracedOffset] = traced ? 1 : 0;
}

// Goes through a temporary description with an empty descriptor, so the stored kind is interpreted
// in one place, by TreeDescription.
int32_t TreeHeader::getNodeKind() const {
    return TreeDescription(String(), getType(), stored::load<int32_t>(bytes + kKindOffset))
        .getNodeKind();
}

// The reference field is tested as a string only for links; in the other record types it holds 0
// or a tree address.
bool TreeHeader::hasReadableStrings(FileDbFileMapping* mapping) const {
    String text;
    if (!mapping->readString(stored::load<int64_t>(bytes + kDescriptorOffset), text)) return false;
    return getType() != TreeDescription::kLinkRecord ||
           mapping->readString(stored::load<int64_t>(bytes + kReferenceOffset), text);
}

String TreeHeader::getLinkDescriptorString(FileDbFileMapping* mapping) const {
    if (getType() != TreeDescription::kLinkRecord) return String();
    return mapping->getString(stored::load<int64_t>(bytes + kReferenceOffset));
}

FileDbPointer<TreeData> TreeHeader::getTreeData(FileDbFileMapping* mapping) const {
    uint64_t address = getTreeDataOffset();
    if (address == 0) return FileDbPointer<TreeData>();
    return mapping->getData<TreeData>(address);
}

// Drops the failure reason and starts with an empty region set, so sharing with trees copied by
// earlier calls goes unnoticed here.
void TreeHeader::deepCopy(FileDbFileMapping* mapping, TreeHeader& target) {
    CopiedRegions taken;
    (void)deepCopy(mapping, target, taken);
}

// Fills target and returns null on success, or the reason why the tree could not be copied. String
// offsets are carried over unchanged, which works because source and copy live in the same
// mapping.
const char* TreeHeader::deepCopy(FileDbFileMapping* mapping, TreeHeader& target,
                                 CopiedRegions& taken) {
    std::memcpy(target.bytes, bytes, kReferenceOffset);
    int32_t type = getType();
    if (type == TreeDescription::kNodeRecord || type == TreeDescription::kLinkRecord) {
        std::memcpy(target.bytes + kReferenceOffset, bytes + kReferenceOffset, 8);
        std::memcpy(target.bytes + kKindOffset, bytes + kKindOffset, 4);
    } else if (isTree(type)) {
        // Stays 0 until the tree has been copied, so a failure below leaves a record without tree
        // data rather than one pointing at the source's tree.
        stored::store(target.bytes + kReferenceOffset, uint64_t(0));
        std::memcpy(target.bytes + kKindOffset, bytes + kKindOffset, 4);
        target.bytes[kTracedOffset] = bytes[kTracedOffset];
        if (getTreeDataOffset() == 0) return nullptr;  // a track without events yet
        FileDbPointer<TreeData> tree = getTreeData(mapping);
        if (!tree) return "its tree data cannot be read";
        // Claims the region before copying; a second record that points to the same tree is
        // refused here.
        if (!taken.take(tree.getAddress(), TreeData::kSize))
            return "its tree data is shared with another record";
        const char* why = nullptr;
        uint64_t copy = tree->deepCopy(mapping, taken, &why);
        if (copy == 0) return why;
        stored::store(target.bytes + kReferenceOffset, copy);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// AnalogDatabaseHeader

void AnalogDatabaseHeader::setup(FileDbFileMapping* database, const FlavorRegistry& registry) {
    fileDbHeader.initWriting();
    unsigned char* base = reinterpret_cast<unsigned char*>(this);
    std::memcpy(base + kIdentificationOffset, kIdentification, std::strlen(kIdentification) + 1);
    std::memcpy(base + kVersionOffset, kVersion, std::strlen(kVersion) + 1);
    fileDbHeader.setDatabaseSize(kSize);

    _jyx_telva_utl::ByteBlockBuffer buffer;
    {
        // The inner scope ends the writer, after its flush, before the buffer's size and data are
        // used.
        binary_db::BinaryWriter writer(buffer);
        registry.serialize(writer);
        writer.flush();
    }
    set(kRegistryOffset, database->writeByteBlockData(_jyx_telva_utl::filedb::ByteBlockData(
                             buffer.getSize(), buffer.getData())));
    set(kTimeUnitOffset, database->writeString("ns"));
    set(kTimeResolutionOffset, uint64_t(1000));
    std::memset(base + kFastestClockOffset, 0, kMagic1Offset - kFastestClockOffset);
    set(kMagic1Offset, kMagic1);
    set(kMagic2Offset, kMagic2);
    // A zeroed head is the empty list: with a last address of 0, the first create call allocates a
    // chunk and also sets the first address.
    std::memset(base + kListOffset, 0, sizeof(TreeHeaderList::Head));
}

// The caller owns the returned registry. An address of 0 gives an empty registry, while an
// unreadable or damaged record raises an exception naming the file and offset.
FlavorRegistry* AnalogDatabaseHeader::readRegistry(FileDbFileMapping* database) const {
    uint64_t address = getRegistryAddress();
    std::unique_ptr<FlavorRegistry> registry(new FlavorRegistry());
    if (address == 0) return registry.release();
    _jyx_telva_utl::filedb::FileDbByteBlockPointer record(database, address);
    if (!record) {
        _jyx_telva_utl::Exception::throwExceptionFormat(
            "The analysis database \"%s\" has no readable registry of stored classes at byte "
            "offset %llu.",
            database->getFileName().c_str(), static_cast<unsigned long long>(address));
    }
    ByteBlock bytes(record.getBytes(), record.getLength());
    _jyx_telva_utl::ByteBlockInputStream stream(bytes);
    binary_db::BinaryReader reader(stream);
    if (!registry->deserialize(reader, bytes.getLength())) {
        _jyx_telva_utl::Exception::throwExceptionFormat(
            "The registry of stored classes of the analysis database \"%s\" at byte offset %llu "
            "is damaged.",
            database->getFileName().c_str(), static_cast<unsigned long long>(address));
    }
    return registry.release();
}

// Returns a null pointer if the new header cannot be mapped. The sink may be empty; copying then
// goes on without reports.
FileDbPointer<AnalogDatabaseHeader> AnalogDatabaseHeader::deepCopy(FileDbFileMapping* mapping,
                                                                   const DamageSink& damaged) {
    uint64_t address = mapping->expandPermanentAllocation(kSize);
    FileDbPointer<AnalogDatabaseHeader> copy = mapping->getData<AnalogDatabaseHeader>(address);
    if (!copy) return copy;
    unsigned char* target = reinterpret_cast<unsigned char*>(copy.get());
    std::memset(target, 0, kSize);
    // Copies the fixed fields up to the list head. The list itself is rebuilt below, because its
    // addresses lead to the source's chunks.
    std::memcpy(target + kIdentificationOffset,
                reinterpret_cast<unsigned char*>(this) + kIdentificationOffset,
                kListOffset - kIdentificationOffset);
    TreeHeaderList::DeepCopier copier(mapping, &copy->list);
    // Shared by all records of this copy, so a tree referenced twice is copied for the first
    // record and reported for the second.
    CopiedRegions taken;
    String stopped = forEachTreeHeaderRecord(mapping, [&](uint64_t address, TreeHeader& record) {
        copier.pushWith([&](FileDbFileMapping* into, TreeHeader& slot) {
            const char* why = record.deepCopy(into, slot, taken);
            if (!damaged) return;
            // A record the tree header table will leave out is damage of the
            // list; the damage of a tree is its track's.
            String descriptor = mapping->getString(
                stored::load<int64_t>(record.bytes + TreeHeader::kDescriptorOffset));
            if (!TreeHeaderTable::isAcceptableDescriptor(descriptor))
                damaged(nullptr, address, "a tree header record has no usable descriptor");
            else if (why != nullptr)
                damaged(&slot, record.getTreeDataOffset(), why);
        });
    });
    // Records met before the walk stopped remain in the copy. This report concerns the list as a
    // whole, hence no record and address 0.
    if (!stopped.isNull() && damaged) damaged(nullptr, 0, stopped);
    return copy;
}

void AnalogDatabaseHeader::forEachTreeHeader(FileDbFileMapping* mapping,
                                             const std::function<void(TreeHeader&)>& visit) {
    // The reason for an early stop is dropped, so on a broken list the visitor just sees fewer
    // records.
    forEachTreeHeaderRecord(mapping, [&visit](uint64_t, TreeHeader& record) { visit(record); });
}

// Returns a null string after a complete walk, otherwise a message saying where and why it
// stopped. Only the list's own fields are byte swapped here; visitors get the record bytes as
// stored.
String AnalogDatabaseHeader::forEachTreeHeaderRecord(
    FileDbFileMapping* mapping, const std::function<void(uint64_t, TreeHeader&)>& visit) {
    bool swapped = mapping->readingFlags.byteSwapped;
    std::unordered_set<uint64_t> visited;
    uint64_t address = list.getFirst();
    uint32_t left = list.getCount();
    if (swapped) {
        address = __builtin_bswap64(address);
        left = __builtin_bswap32(left);
    }
    const uint32_t count = left;
    const char* why = nullptr;
    while (left > 0) {
        if (address == 0) {
            why = "the chunk list ends";
            break;
        }
        // The count alone cannot end a loop of chunks with no used slots, since they take nothing
        // off it; remembering the addresses does.
        if (!visited.insert(address).second) {
            why = "the chunk there was met before (the chunk list loops)";
            break;
        }
        FileDbPointer<TreeHeaderList::Chunk> chunk =
            mapping->getData<TreeHeaderList::Chunk>(address);
        if (!chunk) {
            why = "no chunk can be read there";
            break;
        }
        uint32_t used = chunk->getUsed();
        if (swapped) used = __builtin_bswap32(used);
        // A damaged used count must not lead past the chunk's slots.
        if (used > TreeHeaderList::kChunkCapacity) used = TreeHeaderList::kChunkCapacity;
        // Keeps the unsigned subtraction below from wrapping: with 3 records left and 5 used
        // slots, 3 are visited and the walk ends at 0.
        if (used > left) used = left;
        for (uint32_t i = 0; i < used; ++i) {
            visit(address + TreeHeaderList::kChunkHeaderSize + uint64_t(i) * TreeHeader::kSize,
                  chunk->slot(i));
        }
        left -= used;
        address = chunk->getNext();
        if (swapped) address = __builtin_bswap64(address);
    }
    if (why == nullptr) return String();
    _jyx_telva_utl::StringBuffer text(160);
    // With a count of 10 and 4 records left, this reports a stop after 6 of 10. The address is the
    // one that failed, or 0 if the chain ended early.
    text.printf(
        "The tree header list of the analysis database \"%s\" stops after %u of its %u records "
        "at byte offset %llu: %s.",
        mapping->getFileName().c_str(), count - left, count,
        static_cast<unsigned long long>(address), why);
    return String(text.makeString());
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
