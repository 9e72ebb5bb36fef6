// The header of an analysis database file and its tree header records.
//
// An analysis database ("JYX_TELVA_SIM_history.data.analysis.analog") is a
// paged file database (storage/filedb/FileDb.h) whose header record, at database
// address 8, is extended to 600 bytes. Every reference inside the file is a
// 64-bit database address, 0 meaning none. Numbers are in the writer's byte
// order (little-endian on the supported platform); the layout rules are those
// of analog_db/format/StoredValues.h.
//
// HEADER (AnalogDatabaseHeader, 600 bytes at address 8):
//
//   offset width meaning
//   0      448   the paged file database's own header; its u64 at 72 is set
//                to 600 by `setup` (the file database rewrites it with the
//                end of its data whenever a writable mapping synchronizes)
//   448    32    "jyx/telva/v2/analog_db" and a NUL; rest not written
//   480    32    "3.5.0" and a NUL; rest not written; never checked
//   512    8     address of the serialized registry of stored classes: a
//                byte-block record (u32 length, then the bytes) in the form
//                of flavor/FlavorRegistry.h
//   520    8     run time: the simulated time up to which the file holds data,
//                in time ticks (not written by `setup`)
//   528    8     string value naming the default time unit ("ns" when new)
//   536    8     time resolution (1000 when new)
//   544    8     period of the fastest system clock in picoseconds (0 when new)
//   552    16    reserved, zero
//   568    4     first magic word 0x22032012
//   572    4     second magic word 0x1854
//   576    8     address of the first tree header chunk, 0 while none
//   584    8     address of the last tree header chunk, 0 while none
//   592    4     number of tree header records
//   596    4     padding, not written
//
// The fields at 576 to 595 are the head of a chunked list of tree header
// records (storage/filedb/FileDbList.h): chunks of 2064 bytes, next chunk address
// (u64), capacity 64 (u32), records in use (u32), then 64 records.
//
// TREE HEADER RECORD (TreeHeader, 32 bytes):
//
//   0   8  string value: the descriptor (the Tcl list naming the track or node)
//   8   4  s32 record type: 1 node, 2 link, 3 attribute tree, 4 socket tree
//   12  8  type 2: string value of the link descriptor; types 3 and 4: address
//          of the tree's 92-byte tree data record (analog_db/format/TreeData.h), 0
//          while none; type 1: 0
//   20  4  s32 types 1 and 2: node kind; type 3: value kind; type 4: 0
//   24  1  types 3 and 4: traced, 1 once the tree data address is set
//   25  7  padding, zero
//
// Value kinds of attribute trees and their item types: 2 bool, 5 int (32-bit),
// 6 double, 10 unsigned int, 11 long long, 12 unsigned long long, 23 long
// double.
//
// A read-only database copies its header and every tree header record into
// memory (`deepCopy`) and uses the copy; the file is untrusted input there: a
// damaged registry is refused, list walks stop at a chunk seen before, and a
// tree data record that cannot be copied whole is left out of the copy, as is
// one whose bytes (or those of its builder states and buffers) were copied
// for a record before it: no byte of the file is copied twice.
#ifndef ANALOG_DB_FORMAT_ANALOGDATABASEHEADER_H
#define ANALOG_DB_FORMAT_ANALOGDATABASEHEADER_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "analog_db/format/StoredValues.h"
#include "analog_db/format/TreeData.h"
#include "analog_db/format/TreeDescription.h"
#include "storage/filedb/FileDb.h"
#include "storage/filedb/FileDbList.h"
#include "utl/String.h"

namespace _jyx_telva_flavor {
class FlavorRegistry;
}

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabaseHeader;

class alignas(4) TreeHeader {
  public:
    static constexpr uint32_t kSize = 32;
    static constexpr uint32_t kDescriptorOffset = 0;
    static constexpr uint32_t kTypeOffset = 8;
    static constexpr uint32_t kReferenceOffset = 12;
    static constexpr uint32_t kKindOffset = 20;
    static constexpr uint32_t kTracedOffset = 24;

    // Appends a record for `description` to the list of `header` in
    // `database` and returns its address (0 when no chunk can be had): the
    // descriptor (and a link's descriptor) as string values, the type, and
    // by type the node kind, or the value kind with no tree data and the
    // traced flag 0. Records are appended from one thread at a time.
    static uint64_t create(AnalogDatabaseHeader* header,
                           _jyx_telva_utl::filedb::FileDbFileMapping* database,
                           const TreeDescription& description);

    int32_t getType() const { return stored::load<int32_t>(bytes + kTypeOffset); }
    // The description: descriptor, type, kind (types 1 to 3) and link
    // descriptor (type 2). A type outside 1 to 4 gives the empty description.
    TreeDescription getDescription(_jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // The tree data address of types 3 and 4, else 0.
    uint64_t getTreeDataOffset() const;
    // Types 3 and 4 only: stores the tree data address and marks the record
    // traced.
    void setTreeDataOffset(uint64_t address);
    // The traced flag of types 3 and 4, else false.
    bool isTraced() const;
    // Types 3 and 4 only.
    void setTraced(bool traced);
    // The stored kind for types 1 and 2, 4 for type 3, 3 for type 4, else 0.
    int32_t getNodeKind() const;
    // Whether the record's strings (the descriptor, a link's descriptor) can
    // be read; false when one names a string record that cannot (the file is
    // damaged there, and the description shows it as no string).
    bool hasReadableStrings(_jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // The link descriptor of type 2, else the null String.
    _jyx_telva_utl::String getLinkDescriptorString(
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // The tree data record of types 3 and 4; null when the address is 0, the
    // record cannot be reached or the type differs.
    _jyx_telva_utl::filedb::FileDbPointer<TreeData> getTreeData(
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;

    // Copies this record into `target`, a zeroed slot of `mapping`: the
    // descriptor address (the string stays in the file) and the type; for
    // nodes and links offsets 12 and 20; for trees the kind, the traced flag
    // and a copy of the tree data (TreeData::deepCopy) when it can be made
    // and its bytes are not in `taken` yet (a tree data record that another
    // record named before is not copied again). Returns why a tree's data
    // was left out (a sentence without the offset, which is the tree data's
    // address), or null when nothing was.
    const char* deepCopy(_jyx_telva_utl::filedb::FileDbFileMapping* mapping, TreeHeader& target,
                         CopiedRegions& taken);
    // The same, taking from regions of its own.
    void deepCopy(_jyx_telva_utl::filedb::FileDbFileMapping* mapping, TreeHeader& target);

    unsigned char bytes[kSize];
};
static_assert(sizeof(TreeHeader) == 32, "tree header records are 32 bytes");

typedef _jyx_telva_utl::filedb::FileDbSList<TreeHeader> TreeHeaderList;
static_assert(TreeHeaderList::kChunkSize == 2064, "tree header chunks are 2064 bytes");

class alignas(4) AnalogDatabaseHeader {
  public:
    static constexpr uint32_t kSize = 600;
    static constexpr uint32_t kAddress = 8;
    static constexpr uint32_t kIdentificationOffset = 448;
    static constexpr uint32_t kVersionOffset = 480;
    static constexpr uint32_t kRegistryOffset = 512;
    static constexpr uint32_t kRunTimeOffset = 520;
    static constexpr uint32_t kTimeUnitOffset = 528;
    static constexpr uint32_t kTimeResolutionOffset = 536;
    static constexpr uint32_t kFastestClockOffset = 544;
    static constexpr uint32_t kReservedOffset = 552;
    static constexpr uint32_t kMagic1Offset = 568;
    static constexpr uint32_t kMagic2Offset = 572;
    static constexpr uint32_t kListOffset = 576;
    static constexpr uint32_t kMagic1 = 0x22032012;
    static constexpr uint32_t kMagic2 = 0x1854;
    static constexpr const char* kIdentification = "jyx/telva/v2/analog_db";
    static constexpr const char* kVersion = "3.5.0";

    // Both magic words are there, compared as stored: a file written in the
    // other byte order fails. The version is not checked.
    bool isValid() const {
        return get<uint32_t>(kMagic1Offset) == kMagic1 && get<uint32_t>(kMagic2Offset) == kMagic2;
    }
    // The record's size, checked when compiling.
    static void size_test() { static_assert(sizeof(AnalogDatabaseHeader) == kSize, "600 bytes"); }

    // Initialises this header of a new writable database: the file
    // database's own header, identification and version, 600 at offset 72,
    // `registry` serialized into a byte-block record, "ns", resolution
    // 1000, clock 0, reserved zero, magic words, empty list. The run time is
    // not touched.
    void setup(_jyx_telva_utl::filedb::FileDbFileMapping* database,
               const _jyx_telva_flavor::FlavorRegistry& registry);

    // A new registry (owned by the caller) read from the block at offset
    // 512, its identifiers translated by name; an empty one when the address
    // is 0. Throws an Exception naming the file and the block's offset when
    // the block cannot be read or is damaged: the database is then invalid.
    _jyx_telva_flavor::FlavorRegistry* readRegistry(
        _jyx_telva_utl::filedb::FileDbFileMapping* database) const;

    // Told what a deep copy leaves out as damaged: `record` the copied record
    // whose tree data was left out, or null for damage of the list (it ends
    // early, or a record has no descriptor the tree header table takes);
    // `offset` the file offset of what is damaged (0 when the reason names
    // it); `reason` one phrase.
    typedef std::function<void(const TreeHeader* record, uint64_t offset,
                               const _jyx_telva_utl::String& reason)>
        DamageSink;

    // A new 600-byte header allocated through `mapping`'s permanent
    // allocation (heap memory for a read-only mapping): offsets 448 to 575
    // copied (0 to 447 zero), and the tree header records copied one by one
    // in list order into a new list. The null pointer when the header itself
    // cannot be allocated; records that cannot be placed are left out. No
    // byte of the file is copied twice (CopiedRegions), so the copies never
    // take more than the file holds. What is left out as damaged goes to
    // `damaged` when it is set.
    _jyx_telva_utl::filedb::FileDbPointer<AnalogDatabaseHeader> deepCopy(
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping,
        const DamageSink& damaged = DamageSink());

    // Calls `visit` for every record of the list in order. Chunk addresses
    // and counts are swapped for a byte-swapped file; the walk stops at a
    // chunk that cannot be reached or was already visited, takes at most 64
    // records of a chunk, and stops after the list's record count (a writer
    // claims a slot before it counts and fills it).
    void forEachTreeHeader(_jyx_telva_utl::filedb::FileDbFileMapping* mapping,
                           const std::function<void(TreeHeader&)>& visit);
    // The same, also giving each record's address. Returns why the walk
    // stopped before the list's record count, a sentence naming the file and
    // the byte offset (a chunk that cannot be read, one met before, a list
    // that ends early); the null String when every record was visited.
    _jyx_telva_utl::String forEachTreeHeaderRecord(
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping,
        const std::function<void(uint64_t address, TreeHeader&)>& visit);

    uint64_t getRegistryAddress() const { return get<uint64_t>(kRegistryOffset); }
    uint64_t getRunTime() const { return get<uint64_t>(kRunTimeOffset); }
    void setRunTime(uint64_t time) { set(kRunTimeOffset, time); }
    uint64_t getTimeUnitAddress() const { return get<uint64_t>(kTimeUnitOffset); }
    void setTimeUnitAddress(uint64_t address) { set(kTimeUnitOffset, address); }
    uint64_t getTimeResolution() const { return get<uint64_t>(kTimeResolutionOffset); }
    void setTimeResolution(uint64_t resolution) { set(kTimeResolutionOffset, resolution); }
    uint64_t getFastestClock() const { return get<uint64_t>(kFastestClockOffset); }
    void setFastestClock(uint64_t picoseconds) { set(kFastestClockOffset, picoseconds); }
    TreeHeaderList::Head& getTreeHeaderList() { return list; }
    const TreeHeaderList::Head& getTreeHeaderList() const { return list; }

    template <class V>
    V get(uint32_t offset) const {
        return stored::load<V>(reinterpret_cast<const unsigned char*>(this) + offset);
    }
    template <class V>
    void set(uint32_t offset, V v) {
        stored::store(reinterpret_cast<unsigned char*>(this) + offset, v);
    }

    _jyx_telva_utl::filedb::FileDbHeader fileDbHeader;
    unsigned char fields[kListOffset - _jyx_telva_utl::filedb::FileDbHeader::kSize];
    TreeHeaderList::Head list;
    unsigned char padding[4];
};

static_assert(offsetof(AnalogDatabaseHeader, fields) == 448, "own fields start at 448");
static_assert(offsetof(AnalogDatabaseHeader, list) == AnalogDatabaseHeader::kListOffset,
              "the tree header list head is at 576");
static_assert(sizeof(AnalogDatabaseHeader) == 600, "analysis database headers are 600 bytes");

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_ANALOGDATABASEHEADER_H
