// The database header, the track records and the opened file with its
// descriptor tables (layout in wave_db/DbLayout.h).
#include "wave_db/DbDatabaseMapping.h"

#include <cstring>
#include <string>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "wave_db/DbBlocks.h"

namespace _jyx_telva_v2 {
namespace wave_db {
namespace impl {

using _jyx_telva_utl::filedb::FileDbHeader;

// hasMagicText, hasVersionText and setup pass these arrays by address, which before C++17 requires
// a definition outside the class.
constexpr char DbDatabaseHeader::kMagicText[];
constexpr char DbDatabaseHeader::kVersionText[];

// ---------------------------------------------------------------- header

void DbDatabaseHeader::setup(bool deltaMode, bool counterMode, bool optionFlag3, bool optionFlag4) {
    // The cast below lays a FileDbHeader over the raw bytes, so its compiled size must equal the
    // size the file layout reserves for it.
    static_assert(sizeof(FileDbHeader) == FileDbHeader::kSize, "file-database header layout");
    reinterpret_cast<FileDbHeader*>(bytes)->initWriting();
    store64(bytes, kHeaderSizeOffset, kSize);
    // sizeof takes the whole array, and hasMagicText compares the same number of bytes; the two
    // must stay in step, as must the version text and hasVersionText.
    std::memcpy(bytes + kMagicTextOffset, kMagicText, sizeof kMagicText);
    std::memcpy(bytes + kVersionTextOffset, kVersionText, sizeof kVersionText);
    bytes[kDeltaModeOffset] = deltaMode;
    bytes[kCounterModeOffset] = counterMode;
    bytes[kOptionFlag3Offset] = optionFlag3;
    bytes[kOptionFlag4Offset] = optionFlag4;
    std::memset(bytes + kReservedShortsOffset, 0, 6);
    // One clear runs from the last time through the four bytes of the track count, so the first
    // addTrack on a new header returns 0.
    std::memset(bytes + kLastTimeOffset, 0, kTrackCountOffset + 4 - kLastTimeOffset);
}

bool DbDatabaseHeader::hasMagicText() const {
    return std::memcmp(bytes + kMagicTextOffset, kMagicText, sizeof kMagicText) == 0;
}

bool DbDatabaseHeader::hasVersionText() const {
    return std::memcmp(bytes + kVersionTextOffset, kVersionText, sizeof kVersionText) == 0;
}

uint32_t DbDatabaseHeader::addTrack() {
    // The field lies at file offset 604, a multiple of 4.
    uint32_t* count = reinterpret_cast<uint32_t*>(bytes + kTrackCountOffset);
    // The result is the count before the addition, which becomes the new track's number: 0, 1, 2
    // and so on. Being atomic, it gives concurrent callers different numbers.
    return __atomic_fetch_add(count, 1u, __ATOMIC_SEQ_CST);
}

// Limits the stored count by both the chunk's own capacity and kCapacity, so that slots beyond the
// chunk are not visited. With 7 records in use and a stored capacity of 5 the result is at most 5;
// walkHandles sees the difference from getUsed and reports it as damage.
uint32_t DbHandleChunk::getValidCount(bool reverted) const {
    uint32_t n = getUsed(reverted);
    uint32_t capacity = getCapacity(reverted);
    if (n > capacity) n = capacity;
    return n < kCapacity ? n : kCapacity;
}

// ---------------------------------------------------------------- records

uint64_t DbHandle::create(DbDatabaseHeader& header, FileDbFileMapping* mapping,
                          const DbTrackSpecification& specification, uint32_t dataSize) {
    // The record goes into the last handle chunk when that has a free slot, else into slot 0 of a
    // chunk appended to the chain. The result is the record's file address, or 0 when the chunk or
    // the record cannot be reached.
    uint32_t trackNumber = header.addTrack();
    uint64_t record = 0;
    uint64_t last = header.getLastHandleChunk(false);
    FileDbPointer<DbHandleChunk> lastChunk = mapping->getData<DbHandleChunk>(last);
    // A chunk with another capacity than kCapacity is left as it is, even with free slots, and a
    // new chunk follows it. The fields are read in this machine's order, as the writer stores
    // them.
    if (lastChunk && lastChunk->getCapacity(false) == DbHandleChunk::kCapacity &&
        lastChunk->getUsed(false) < DbHandleChunk::kCapacity) {
        uint32_t slot = lastChunk->getUsed(false);
        lastChunk->setUsed(slot + 1);
        record = DbHandleChunk::getRecordAddress(last, slot);
    } else {
        uint64_t address = mapping->expandPermanentAllocation(DbHandleChunk::kSize);
        FileDbPointer<DbHandleChunk> chunk = mapping->getData<DbHandleChunk>(address);
        if (!chunk) return 0;
        // Zeroing also sets the next link to 0, which is what ends the chain for walkHandles.
        std::memset(chunk.get(), 0, DbHandleChunk::kSize);
        chunk->setCapacity(DbHandleChunk::kCapacity);
        chunk->setUsed(1);
        // The chunk is linked only after its capacity, count and empty next link are set, so
        // following the new link leads to a filled-in chunk header.
        if (lastChunk)
            lastChunk->setNextChunk(address);
        else if (header.getFirstHandleChunk(false) == 0)
            header.setFirstHandleChunk(address);
        header.setLastHandleChunk(address);
        record = DbHandleChunk::getRecordAddress(address, 0);
    }
    FileDbPointer<DbHandle> handle = mapping->getData<DbHandle>(record);
    if (!handle) return 0;
    unsigned char* bytes = handle->bytes;
    // 0 means that the track has no block yet; a block index built from it is empty.
    store64(bytes, kFirstBlockOffset, 0);
    store32(bytes, kDataSizeOffset, dataSize);
    // The order of the writes fixes the order of the strings in the file.
    store64(bytes, kVisibleNameOffset, mapping->writeString(specification.getVisibleName()));
    store64(bytes, kSimpleVisibleNameOffset,
            mapping->writeString(specification.getSimpleVisibleName()));
    store64(bytes, kTypeVisibleNameOffset,
            mapping->writeString(specification.getTypeVisibleName()));
    store32(bytes, kCscValueKindOffset, specification.getCscValueKind());
    store32(bytes, kTlmKindOffset, specification.getTlmKind());
    store64(bytes, kDescriptorStringOffset,
            mapping->writeString(specification.getDescriptorString()));
    store32(bytes, kMustBeTracedWithParentOffset, specification.mustBeTracedWithParent() ? 1 : 0);
    store32(bytes, kTrackNumberOffset, trackNumber);
    store32(bytes, kReservedOffset, 0);
    return record;
}

// ---------------------------------------------------------------- mapping

DbDatabaseMapping::DbDatabaseMapping(const String& path, FileDbAccess access)
    : FileDbFileMapping(path, access) {}

DbDatabaseMapping::~DbDatabaseMapping() {
    // The base asserts that no page is pinned any more.
    keptPages.clear();
}

void DbDatabaseMapping::load() { FileDbFileMapping::load(); }

void DbDatabaseMapping::unload() {
    // The handle table and block indexes hold addresses in this file and must not outlive its
    // mapping. The links from createLink hold descriptors instead and are kept.
    handleTable.clear();
    blockIndexes.clear();
    // The pins have to go before the base class unloads the pages they hold.
    keptPages.clear();
    FileDbFileMapping::unload();
}

FileDbPointer<DbDatabaseHeader> DbDatabaseMapping::getDatabaseHeader() {
    return getData<DbDatabaseHeader>(DbDatabaseHeader::kAddress);
}

void DbDatabaseMapping::cacheHandle(uint64_t address) {
    FileDbPointer<DbHandle> record = getData<DbHandle>(address);
    if (!record) return;
    String descriptor = getString(int64_t(record->getDescriptorString(readingFlags.byteSwapped)));
    // When two records share a descriptor, the one cached last replaces the earlier one.
    handleTable[descriptor] = address;
}

void DbDatabaseMapping::fillHandleTable() {
    FillHandleTable filler(this);
    // The damage result is not used here: records passed on before a broken spot in the chain
    // still count.
    walkHandles(filler);
}

// Pushes the address of each record in use, chunk by chunk in chain order, and returns the first
// damage met. Records pushed before the damage remain with the receiver, so a caller can use a
// partly readable file.
DbDamage DbDatabaseMapping::walkHandles(_jyx_telva_utl::OutIterator<unsigned long long>& out) {
    if (!isValid()) return DbDamage(8 + 64, "no file-database magic");
    bool reverted = readingFlags.byteSwapped;
    uint64_t chunkAddress;
    {
        FileDbPointer<DbDatabaseHeader> header = getDatabaseHeader();
        if (!header) return DbDamage(DbDatabaseHeader::kAddress, "no whole database header");
        chunkAddress = header->getFirstHandleChunk(reverted);
    }
    DbDamage damage;
    while (chunkAddress != 0) {
        FileDbPointer<DbHandleChunk> chunk = getData<DbHandleChunk>(chunkAddress);
        if (!chunk)
            return damage.found() ? damage : DbDamage(chunkAddress, "no whole handle chunk");
        uint32_t count = chunk->getValidCount(reverted);
        for (uint32_t slot = 0; slot < count; ++slot)
            out.push(DbHandleChunk::getRecordAddress(chunkAddress, slot));
        // A count beyond the chunk is damage, but the chain goes on.
        if (count != chunk->getUsed(reverted) && !damage.found())
            damage = DbDamage(chunkAddress + DbHandleChunk::kUsedOffset,
                              "more records in use than the chunk holds");
        uint64_t next = chunk->getNextChunk(reverted);
        // Requiring each link to lead to a higher address makes the walk end even on a circular
        // chain: a chunk at 4096 whose next link is 4096 or 1024 stops it.
        if (next != 0 && next <= chunkAddress)
            return damage.found() ? damage
                                  : DbDamage(chunkAddress + DbHandleChunk::kNextChunkOffset,
                                             "next handle chunk does not lie after its chunk");
        chunkAddress = next;
    }
    return damage;
}

FileDbPointer<DbHandle> DbDatabaseMapping::getHandleByDescriptor(const String& descriptor) {
    auto it = handleTable.find(descriptor);
    if (it == handleTable.end()) {
        // A miss walks the whole chain again, which finds tracks added since the table was last
        // filled. Looking up an absent descriptor therefore costs a full walk each time.
        fillHandleTable();
        it = handleTable.find(descriptor);
        if (it == handleTable.end()) return FileDbPointer<DbHandle>();
    }
    return getData<DbHandle>(it->second);
}

// Builds the list of block times and addresses on the first request for a track and returns the
// stored list afterwards, until unload clears it. Blocks linked after the first request do not
// appear in it.
const DbBlockIndex& DbDatabaseMapping::getBlockIndex(uint64_t firstBlock, uint32_t dataSize) {
    auto key = std::make_pair(firstBlock, dataSize);
    auto found = blockIndexes.find(key);
    if (found != blockIndexes.end()) return found->second;
    // The entry is made before the walk, so a track without readable blocks is also remembered,
    // with an empty index.
    DbBlockIndex& index = blockIndexes[key];
    DbBlockView view;
    // The walk stops at the first block that load refuses and keeps the entries before it. It ends
    // on any chain because getNextAddress gives 0 unless the link lies above the current block.
    // Blocks without events are passed over but their links are followed.
    for (uint64_t a = firstBlock;
         a != 0 && view.load(this, a, dataSize, readingFlags.byteSwapped) == DbBlockView::kSound;
         a = view.getNextAddress())
        if (view.getEventCount() > 0) index.push_back(DbBlockIndexEntry{view.getBlockTime(), a});
    return index;
}

// Only looks up what getBlockIndex has already built; null means that no index has been built for
// this pair yet.
const DbBlockIndex* DbDatabaseMapping::findBlockIndex(uint64_t firstBlock,
                                                      uint32_t dataSize) const {
    auto found = blockIndexes.find(std::make_pair(firstBlock, dataSize));
    return found == blockIndexes.end() ? nullptr : &found->second;
}

void DbDatabaseMapping::keepMapped(const FileDbPointer<void>& pointer) {
    // Pages are held only for read-only access, and a pointer without a page has nothing to hold.
    if (getAccess() != FileDbAccess::ReadOnly || pointer.getPage() == nullptr) return;
    unsigned page = whatPage(pointer.getAddress());
    if (page >= kPageCount) return;
    // The vector is indexed by page number and grows on demand: keeping page 5 first makes it 6
    // entries long, with 0 to 4 null.
    if (keptPages.size() <= page) keptPages.resize(page + 1);
    // One pointer is enough to pin a page, so later ones for the same page are dropped.
    if (keptPages[page].isNull()) keptPages[page] = pointer;
}

void DbDatabaseMapping::createLink(const String& link, const String& target) {
    // A link has one target, and a later call replaces it. The reverse table serves
    // getDescriptorsByActual, which goes from a target to its links.
    linkTable[link] = target;
    reverseLinkTable.emplace(target, link);
}

std::vector<String> DbDatabaseMapping::getDescriptorsByActual(const String& descriptor) {
    std::vector<String> links;
    // The same link can be registered for a target more than once; the set lets it through only
    // the first time.
    _jyx_telva_utl::StringHashSet seen;
    auto range = reverseLinkTable.equal_range(descriptor);
    for (auto it = range.first; it != range.second; ++it)
        if (seen.insert(it->second).second) links.push_back(it->second);
    return links;
}

void DbDatabaseMapping::createAdditionalLink(const String& descriptor, const String& target,
                                             unsigned index) {
    std::string suffix = " {@ " + std::to_string(index) + "}";
    // For links A and B to the descriptor and index 2, this adds "A {@ 2}" and "B {@ 2}", both
    // leading to the target. The loop runs over a separate list, so createLink may extend the
    // reverse table meanwhile, even when target equals descriptor.
    for (const String& link : getDescriptorsByActual(descriptor))
        createLink(link + suffix.c_str(), target);
}

// Follows links until a descriptor has none; one that is not a link comes back unchanged. The set
// ends circular links: with A to B and B to A, resolving A returns A once it is met again.
String DbDatabaseMapping::resolveDescriptor(const String& descriptor) {
    _jyx_telva_utl::StringHashSet seen;
    String current = descriptor;
    for (;;) {
        auto it = linkTable.find(current);
        if (it == linkTable.end()) return current;
        seen.insert(current);
        current = it->second;
        if (seen.count(current) != 0) return current;
    }
}

namespace {

// A stored set record of a file of the other byte order: u32 count, then
// `bytesFor(count)` bytes. False when the record cannot be read whole.
template <class BytesFor>
bool readReversedSet(FileDbFileMapping* mapping, int64_t word, uint32_t& count,
                     const unsigned char*& bytes, FileDbPointer<void>& record, BytesFor bytesFor) {
    // The caller owns the record pointer because it pins the page that `bytes` points into; it
    // must live until the bytes are copied.
    record = mapping->access(uint64_t(word));
    if (record.getAvailable() < 4) return false;
    const unsigned char* in = static_cast<const unsigned char*>(record.getMemory());
    count = load32(in, 0, true);
    // The count comes from the file, so it is checked against the readable bytes before use. A bit
    // set of 10 needs 4 + 2 = 6 bytes.
    if (count == 0 || 4 + bytesFor(count) > record.getAvailable()) return false;
    bytes = in + 4;
    return true;
}

uint64_t bitBytes(uint64_t count) { return (count + 7) / 8; }
// Each value takes two bits, rounded up to whole bytes: 10 values make 20 bits, hence 3 bytes.
uint64_t logicBytes(uint64_t count) { return (2 * count + 7) / 8; }

}  // namespace

_jyx_telva_utl::BitSet DbDatabaseMapping::fetchBitSet(int64_t word) {
    // Only a positive word in a file of the other byte order is read here as a record address; the
    // other cases go to the base class.
    if (!readingFlags.byteSwapped || word <= 0) return getBitSet(word);
    _jyx_telva_utl::BitSet set;
    FileDbPointer<void> record;
    uint32_t count;
    const unsigned char* bytes;
    if (!readReversedSet(this, word, count, bytes, record, bitBytes)) return set;
    set.init(count);
    // Only the count needed its byte order reversed; the bits are copied byte for byte.
    std::memcpy(set.getMutableBits(), bytes, size_t(bitBytes(count)));
    return set;
}

_jyx_telva_utl::ScLogicSet DbDatabaseMapping::fetchScLogicSet(int64_t word) {
    if (!readingFlags.byteSwapped || word <= 0) return getScLogicSet(word);
    FileDbPointer<void> record;
    uint32_t count;
    const unsigned char* bytes;
    if (!readReversedSet(this, word, count, bytes, record, logicBytes))
        return _jyx_telva_utl::ScLogicSet();
    // The set is sized from the checked count first, so that the copy below has its storage; an
    // unreadable record gave an empty set above.
    _jyx_telva_utl::ScLogicSet set(count);
    std::memcpy(set.getMutableValues(), bytes, size_t(logicBytes(count)));
    return set;
}

}  // namespace impl
}  // namespace wave_db
}  // namespace _jyx_telva_v2
