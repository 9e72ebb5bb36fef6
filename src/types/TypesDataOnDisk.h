// The root record of a types database and the per-object-file data: the
// five tables of all records, and one bundle per object file of the
// debugged program (the executable and each shared library) with the records
// its STABS and DWARF debug information contributed.
//
// Layouts (in the indexed memory, stored byte for byte in the file image;
// host-order little-endian words; a "table" is a 32-byte NamedObjectsTable
// header, NamedObjectsTable.h, created with 13 buckets; a "text" a counted
// string handle):
//
//   TypesDataOnDisk, 196 bytes
//     0    32  object file map: persistent hash set of bundle handles keyed
//              by the bundle's path (13 buckets when new)
//     32   32  tagged types: table of Type records (classes, unions, enums)
//     64   32  untagged types: table of Type records (every other kind)
//     96   32  typenames: table of NameInfo records
//     128  32  functions: table of Function records
//     160  32  variables: table of Variable records (globals and statics)
//     192  4   merge counter (signed), 0 when new
//
//   ObjectFileDataBundle, 356 bytes
//     0    4   path of the object file (text)
//     4    4   load address in the debugged process (signed)
//     8    4   VMA: the address the file was linked for (signed)
//     12   8   modification time when recorded, seconds (signed; 0 missing)
//     20   8   size when recorded, bytes (signed; -1 missing)
//     28   164 STABS data (ObjectFileData named "STABS")
//     192  164 DWARF data (ObjectFileData named "DWARF")
//
//   ObjectFileData, 164 bytes
//     0    4   name (text): "STABS" or "DWARF"
//     4    32  tagged types table
//     36   32  untagged types table
//     68   32  typenames table
//     100  32  functions table
//     132  32  variables table
//
// Records are shared: one record may be held by the root tables and by the
// tables of several object files. Each table entry that locked a record
// counts in the record's lock count (which tables lock is the build tool's
// choice); dropping an object file's data subtracts its locks, and
// removeUnusedData deletes the records whose count has fallen to zero or
// below. The load shift of every function and variable of an object file is
// its load address minus its VMA, set by relocation.
//
// None of the operations reports an error: a missing bundle, record or name
// yields false, null or no change, and damaged tables read as far as they
// are sound (NamedObjectsTable.h). Main thread only, under a binding of the
// database (SetCurrentTypesData).
#ifndef TYPES_TYPESDATAONDISK_H
#define TYPES_TYPESDATAONDISK_H

#include <cstdint>
#include <cstring>

#include "tcl/TclObject.h"
#include "types/NamedObjectsTable.h"
#include "types/TypeRecords.h"

namespace _jyx_telva_v2 {
namespace types {

class TypesDataByDirectory;

namespace ondisk {
class ObjectFileDataBundle;
}

namespace impl {
template <>
struct RecordTraits<ondisk::ObjectFileDataBundle> {
    static uint32_t key(const ondisk::ObjectFileDataBundle& bundle);
};
}  // namespace impl

namespace ondisk {

// The records one debug format of one object file contributed.
class ObjectFileData {
  public:
    // Interns the name and creates the five tables (13 buckets each).
    explicit ObjectFileData(const char* name);
    // Clears the tables, frees their storage, releases the name.
    ~ObjectFileData();
    ObjectFileData(const ObjectFileData&) = delete;
    ObjectFileData& operator=(const ObjectFileData&) = delete;

    const char* getName() const { return TypeUtilities::derefString(name); }
    // Empties the five tables (entries and bucket storage) and gives each 13
    // fresh buckets; the records are not touched.
    void clear();
    // Subtracts one from the lock count of the record of every entry of the
    // five tables.
    void decreaseReferenceCounters();
    // Whether the functions table holds a function of the mangled name.
    bool hasObjectFunctionByMangledName(const char* mangledName) const;
    // Whether the tagged types, untagged types, typenames or functions table
    // has an entry (variables are not consulted).
    bool hasDebugInformation() const;
    // Whether the type is one this data declares in a file whose last path
    // component is that of `sourceFile` (see TypesDataOnDisk.cc); `key` is
    // the string handle under which its name record is found.
    bool doesTypeExistInFile(const char* sourceFile, MemoryIndexType<Type> type,
                             uint32_t key) const;
    // Sets the load shift of every function and variable of the tables to
    // `offset`. `loadAddress` is the new load address (for the record).
    void updateObjectFileLoadAddress(int32_t loadAddress, int32_t offset);
    // "  " name ":\n", then each table's count line and dump.
    void print(OutputStream& out) const;

    uint32_t name;
    NamedObjectsTable<Type> taggedTypes;
    NamedObjectsTable<Type> untaggedTypes;
    NamedObjectsTable<NameInfo> typenames;
    NamedObjectsTable<Function> functions;
    NamedObjectsTable<Variable> variables;
};

class ObjectFileDataBundle {
  public:
    // Interns the path, stores the addresses, records the file's time and
    // size, constructs the "STABS" and "DWARF" data.
    ObjectFileDataBundle(const char* path, int32_t loadAddress, int32_t vma);
    // Destroys both data and releases the path.
    ~ObjectFileDataBundle();
    ObjectFileDataBundle(const ObjectFileDataBundle&) = delete;
    ObjectFileDataBundle& operator=(const ObjectFileDataBundle&) = delete;

    const char* getPath() const { return TypeUtilities::derefString(path); }
    int64_t getModificationTime() const { return read64(modificationTime); }
    int64_t getFileSize() const { return read64(fileSize); }

    // Stores the two addresses and records the time and size anew.
    void updateInfo(int32_t loadAddress, int32_t vma);
    // The STABS data for "STABS", the DWARF data for any other name (null
    // included).
    ObjectFileData* getObjectFileData(const char* format);
    // Whether the file's time and size now equal the recorded ones.
    bool checkObjectFileUpToDate() const;
    // Relocates to `loadAddress`: false when it is the recorded one;
    // otherwise records it and sets every load shift to it minus the VMA.
    bool updateObjectFileLoadAddress(int32_t loadAddress);
    // Subtracts the locks of the data of one format and clears it.
    void freeObjectData(const char* format);
    void print(OutputStream& out) const;

    uint32_t path;
    int32_t loadAddress;
    int32_t vma;
    uint32_t modificationTime[2];
    uint32_t fileSize[2];
    ObjectFileData stabs;
    ObjectFileData dwarf;

  private:
    static int64_t read64(const uint32_t (&words)[2]) {
        int64_t value;
        std::memcpy(&value, words, sizeof value);
        return value;
    }
    static void write64(uint32_t (&words)[2], int64_t value) {
        std::memcpy(words, &value, sizeof value);
    }
    void recordFile();
    // Sets every function and variable load shift of both data.
    void relocate();
    friend class ObjectFileDataMap;
};

// The bundles of a database keyed by path.
class ObjectFileDataMap
    : public impl::CheckedTable<NamedObjectsTableDescription<ObjectFileDataBundle>> {
  public:
    // An empty map of 13 buckets in the current memory.
    ObjectFileDataMap() = default;
    // Frees the map's storage; the bundles are destroyed by clear.
    ~ObjectFileDataMap() = default;

    // The bundle of the path (by text), null when none.
    ObjectFileDataBundle* findBundle(const char* path) const;
    // Its handle, 0 when none.
    uint32_t findBundleHandle(const char* path) const;
    // The data of the format in the bundle of the path, creating the bundle
    // when it is missing. On an existing bundle the addresses are stored
    // and the time and size recorded anew; when the load address or the VMA
    // changes the bundle's records are relocated at once.
    ObjectFileData* addObjectData(const char* path, const char* format, int32_t loadAddress,
                                  int32_t vma);
    bool updateObjectFileLoadAddress(const char* path, int32_t loadAddress);
    bool checkObjectFileUpToDate(const char* path) const;
    bool hasDebugInformation(const char* path) const;
    bool hasObjectFunctionByMangledName(const char* path, const char* mangledName) const;
    // A Tcl list of {path loadAddress} per bundle, in map order.
    _jyx_telva_tcl::utl::TclObject getListOfBinaries() const;
    // Whether the STABS or the DWARF data of any bundle answers true.
    bool doesTypeExistInFile(const char* sourceFile, MemoryIndexType<Type> type,
                             uint32_t key) const;
    // Drops the whole bundle of the path: its locks are subtracted, its
    // data cleared, the bundle destroyed. The records stay until
    // removeUnusedData.
    void freeObjectData(const char* path);
    // Subtracts the locks of one format of the bundle and clears it.
    void freeObjectData(const char* path, const char* format);
    // Destroys every bundle and resets the map to 13 empty buckets.
    ObjectFileDataMap& clear();
    // "Objects: " count ":\n", then each bundle's dump.
    void print(OutputStream& out) const;

    // Calls `visit(bundle)` for every bundle in map order.
    template <class Visit>
    void forEachBundle(const Visit& visit) const {
        forEachValue([&visit](uint32_t value) {
            if (auto* bundle = TypeUtilities::derefObject<ObjectFileDataBundle>(value))
                visit(bundle);
            return true;
        });
    }
};

class TypesDataOnDisk {
  public:
    // An empty map, five empty tables, merge counter 0.
    TypesDataOnDisk();
    TypesDataOnDisk(const TypesDataOnDisk&) = delete;
    TypesDataOnDisk& operator=(const TypesDataOnDisk&) = delete;

    // Deletes the unused records of the root tables, in the order tagged
    // types, untagged types, typenames, functions, variables.
    void removeUnusedData();

    // ---- Lookups (TypesDataLookups.cc) -----------------------------------

    // The type by mangled name: among the definitions in the tagged types
    // table the one of the greatest rank (the later one of equal ranks);
    // else the first entry of the untagged types table; 0 for none.
    MemoryIndexType<Type> getTypeIndexByMangledName(const char* name) const;
    // The definition of the name declared in the source file (see
    // TypesDataLookups.cc); 0 for none.
    MemoryIndexType<Type> getTypeIndexByMangledNameInFile(const char* name,
                                                          const char* sourceFile) const;
    MemoryIndexType<Function> getFunctionIndexByMangledName(const char* name) const;
    // The first function in chain order whose loaded range holds `address`:
    // a walk of the whole table (TypesData answers from an index built by
    // the same walk, FunctionAddressIndex.h).
    MemoryIndexType<Function> getFunctionIndexByAddress(uint32_t address) const;
    MemoryIndexType<Variable> getVariableIndexByMangledName(const char* name) const;
    // The first name record of the name in the typenames table.
    MemoryIndexType<NameInfo> getNameInfoByName(const char* name) const;

    // Rebuilds the typenames-by-physical-name map.
    void rebuildTypenamesByPhysMap(impl::Str2IndexMap<NameInfo>& map) const;
    // Rebuilds the source index through the script library's filters.
    void rebuildSourcesInfo(TypesDataByDirectory& index) const;

    // The diagnostic dump of the five tables' records.
    void print(OutputStream& out) const;

    ObjectFileDataMap objects;
    NamedObjectsTable<Type> taggedTypes;
    NamedObjectsTable<Type> untaggedTypes;
    NamedObjectsTable<NameInfo> typenames;
    NamedObjectsTable<Function> functions;
    NamedObjectsTable<Variable> variables;
    int32_t mergeCounter;
};

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_TYPESDATAONDISK_H
