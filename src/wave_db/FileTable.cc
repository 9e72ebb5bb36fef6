// The tables of opened wave database files, the string databases and the
// track records' host-order copies.
#include "wave_db/FileTable.h"

#include <cstring>

#include "wave_db/DbTrack.h"

namespace _jyx_telva_v2 {
namespace wave_db {

using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;

// Shares opened database files by path and turns on-disk track records into plain host-order
// values. Each table maps a path to one mapping and a user count, so the two tables are
// independent and a path open in both has two mappings. A string database holds only its path and
// goes through the read-only table at each fetch, so a reader must have created the mapping there
// first. Track copies hold string references, not text, and need a mapping again to resolve a
// name.
FileTable* FileTable::writableFilesTable = nullptr;
FileTable* FileTable::readonlyFilesTable = nullptr;

// ---------------------------------------------------------------- tables

FileTable* FileTable::getWritableFilesTable() {
    // The access given here goes to every mapping this table creates, so it is fixed for the life
    // of the table.
    if (writableFilesTable == nullptr) writableFilesTable = new FileTable(FileDbAccess::ReadWrite);
    return writableFilesTable;
}

FileTable* FileTable::getReadonlyFilesTable() {
    if (readonlyFilesTable == nullptr) readonlyFilesTable = new FileTable(FileDbAccess::ReadOnly);
    return readonlyFilesTable;
}

impl::DbDatabaseMapping* FileTable::createDbDatabaseMapping(const String& path) {
    if (path.isNull()) return nullptr;
    auto it = files.find(path);
    if (it != files.end()) {
        // One more user of the same mapping; nothing is opened again. Each successful call must be
        // matched by one freeDbDatabaseMapping.
        ++it->second.users;
        return it->second.mapping;
    }
    impl::DbDatabaseMapping* mapping = new impl::DbDatabaseMapping(path, access);
    // Stored without asking whether the open succeeded: an invalid mapping is counted and shared
    // like a good one, and has to be given back too.
    files[path] = Entry{mapping, 1};
    return mapping;
}

// The pointer is borrowed: it lasts only while some caller of createDbDatabaseMapping still holds
// a use of the path.
impl::DbDatabaseMapping* FileTable::getDbDatabaseMapping(const String& path) {
    if (path.isNull()) return nullptr;
    auto it = files.find(path);
    return it == files.end() ? nullptr : it->second.mapping;
}

void FileTable::freeDbDatabaseMapping(const String& path) {
    if (path.isNull()) return;
    auto it = files.find(path);
    if (it == files.end()) return;
    // After two creates the count is 2: the first free makes it 1 and returns here, the second
    // makes it 0 and goes on to delete.
    if (--it->second.users > 0) return;
    // Taken out before the erase, which invalidates the iterator.
    impl::DbDatabaseMapping* mapping = it->second.mapping;
    files.erase(it);
    delete mapping;
}

// Touches no table, so the path may be opened later than this call.
WaveStringDb* FileTable::getWaveStringDb(const String& path) {
    return new IndirectWaveStringDb(path);
}

uint32_t FileTable::getUserCount(const String& path) const {
    if (path.isNull()) return 0;
    auto it = files.find(path);
    return it == files.end() ? 0 : it->second.users;
}

// Looked up anew each time, since a remembered pointer would dangle once the last user frees the
// path. Adds no use.
impl::DbDatabaseMapping* FileTable::IndirectWaveStringDb::findMapping() const {
    return getReadonlyFilesTable()->getDbDatabaseMapping(path);
}

String FileTable::IndirectWaveStringDb::fetchString(uint64_t reference) {
    impl::DbDatabaseMapping* mapping = findMapping();
    return mapping == nullptr ? String() : mapping->getString(int64_t(reference));
}

_jyx_telva_utl::BitSet FileTable::IndirectWaveStringDb::fetchBitSet(uint64_t reference) {
    impl::DbDatabaseMapping* mapping = findMapping();
    return mapping == nullptr ? _jyx_telva_utl::BitSet() : mapping->fetchBitSet(int64_t(reference));
}

_jyx_telva_utl::ScLogicSet FileTable::IndirectWaveStringDb::fetchScLogicSet(uint64_t reference) {
    impl::DbDatabaseMapping* mapping = findMapping();
    return mapping == nullptr ? _jyx_telva_utl::ScLogicSet()
                              : mapping->fetchScLogicSet(int64_t(reference));
}

// ---------------------------------------------------------------- tracks

DbTrack::DbTrack()
    : firstBlock(0),
      descriptorString(0),
      visibleName(0),
      simpleVisibleName(0),
      typeVisibleName(0),
      dataSize(0),
      mustBeTracedWithParent(0),
      cscValueKind(0),
      tlmKind(0),
      trackNumber(0),
      reserved(0) {}

// Delegates to the default constructor first, so a null record leaves zeros, though the flags are
// still kept.
DbTrack::DbTrack(const impl::DbHandle* record, FileDbDatabaseReadingFlags flags) : DbTrack() {
    readingFlags = flags;
    if (record == nullptr) return;
    bool r = flags.byteSwapped;
    const unsigned char* b = record->bytes;
    firstBlock = impl::load64(b, impl::DbHandle::kFirstBlockOffset, r);
    descriptorString = impl::load64(b, impl::DbHandle::kDescriptorStringOffset, r);
    visibleName = impl::load64(b, impl::DbHandle::kVisibleNameOffset, r);
    simpleVisibleName = impl::load64(b, impl::DbHandle::kSimpleVisibleNameOffset, r);
    typeVisibleName = impl::load64(b, impl::DbHandle::kTypeVisibleNameOffset, r);
    dataSize = impl::load32(b, impl::DbHandle::kDataSizeOffset, r);
    // Loaded unreversed because only zero or non-zero matters, and that is the same in both byte
    // orders: a 1 from a swapped file reads as 16777216 and still gives 1.
    mustBeTracedWithParent =
        impl::load32(b, impl::DbHandle::kMustBeTracedWithParentOffset, false) != 0 ? 1 : 0;
    cscValueKind = impl::load32(b, impl::DbHandle::kCscValueKindOffset, r);
    tlmKind = impl::load32(b, impl::DbHandle::kTlmKindOffset, r);
    // Not reversed, so in a byte-swapped file a stored 1 appears here as 16777216.
    trackNumber = impl::load32(b, impl::DbHandle::kTrackNumberOffset, false);
    reserved = impl::load32(b, impl::DbHandle::kReservedOffset, false);
}

namespace {
String fetch(impl::DbDatabaseMapping* mapping, uint64_t word) {
    return mapping == nullptr ? String() : mapping->getString(int64_t(word));
}
}  // namespace

String DbTrack::getDescriptorString(impl::DbDatabaseMapping* mapping) const {
    return fetch(mapping, descriptorString);
}
String DbTrack::getName(impl::DbDatabaseMapping* mapping) const {
    return fetch(mapping, visibleName);
}
String DbTrack::getSimpleName(impl::DbDatabaseMapping* mapping) const {
    return fetch(mapping, simpleVisibleName);
}
String DbTrack::getTypeName(impl::DbDatabaseMapping* mapping) const {
    return fetch(mapping, typeVisibleName);
}

// The order of the tests decides: cscValueKind 24 wins whatever tlmKind is. A default track, all
// zeros, gives kTlmKind0 and not kNoTransactions; a time track (7 and 4) gives kNoTransactions.
int DbTrack::getTransactionKind() const {
    if (cscValueKind == 24) return kTransactionTrack;
    if (tlmKind == 6 || tlmKind == 8) return kTlmKind6Or8;
    if (tlmKind == 0) return kTlmKind0;
    return kNoTransactions;
}

bool DbTrack::canHavePipelinedTransactions(impl::DbDatabaseMapping* mapping) const {
    if (cscValueKind != 24) return false;
    String descriptor = getDescriptorString(mapping);
    // A null descriptor, which a null mapping also yields, counts as holding no '@'. It is tested
    // first because strchr needs a real string.
    return descriptor.isNull() || std::strchr(descriptor.c_str(), '@') == nullptr;
}

}  // namespace wave_db
}  // namespace _jyx_telva_v2
