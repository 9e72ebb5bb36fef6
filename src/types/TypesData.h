// One loaded types database: the debug information of a built program (its
// types, typedef names, functions and global variables, per object file),
// prepared by the build tools into one file and only read here.
//
// File layout (raw host-order words, little-endian on the debugged program's
// 32-bit x86 target and on this host; no alignment, no gaps):
//
//   offset  size      field
//   0       11        "TDLV3590RS1", without a terminating NUL
//   11      4         r, a signed number from the C library's rand() at
//                     writing time
//   15      4         handle of the root record (TypesDataOnDisk.h) in the
//                     image that follows
//   19      variable  the image of the indexed memory
//                     (storage/indexed_memory/IndexedMemory.h)
//   after   4         r + 3590 with 32-bit wrap-around
//
// The trailing number minus r is the format version, 3590 (the digits of
// the magic word). Nothing after the trailer is read. The records inside the
// image are TypeRecords.h's, the root and per-object-file data
// TypesDataOnDisk.h's, the tables NamedObjectsTable.h's.
//
// Reading refuses, with an Exception (the last line given):
//   file missing, unreadable, cut short  "Read failed" (inside the image
//                                        after the line "Reading
//                                        IndexedMemory", and what the image
//                                        reader refuses)
//   magic word differs                   "Bad Types Data magic word"
//   trailer minus r is not 3590          "Bad Types Data version number",
//                                        after the whole image was read
//   the root handle names no live slot   "Bad Types Data root handle
//   of at least 196 bytes                0x%08X in <file>: it names no
//                                        record of 196 bytes" (<file> is
//                                        "the stream" for a stream)
// Handles met later in records are checked when they are followed
// (TypeRecords.h): a damaged record reads as missing.
//
// States of a TypesData: loaded by `read` (both derived indexes outdated) or
// created empty by `create` (both up to date); `rebuildSourcesInfo` marks
// both outdated again; each is rebuilt at its next use. Nothing writes a
// database back to its file except `write`, which the tools and tests call.
// The function lookup by address keeps a third index in memory
// (FunctionAddressIndex.h), built at its first use and dropped by
// `rebuildSourcesInfo`, `load` and the operations below that change the
// object files; it is also rebuilt when the functions table's entry count
// has changed since. Writers that change records or tables through the root
// record call `rebuildSourcesInfo` afterwards, so that every derived index
// shows their change.
//
// Every operation that touches records binds the database as current
// (SetCurrentTypesData) for its own duration. Main thread only.
#ifndef TYPES_TYPESDATA_H
#define TYPES_TYPESDATA_H

#include <cstdint>
#include <memory>

#include "object/Object.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "tcl/TclObject.h"
#include "types/SetCurrentTypesData.h"
#include "types/TypeRecords.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class InputStream;
class OutputStream;
}  // namespace _jyx_telva_utl

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_utl::String;

// Declared here, defined in their own headers: a unit that reaches into the
// root record, the per-directory tables, the name maps or the address index
// includes TypesDataOnDisk.h, TypesDataByDirectory.h, NamedObjectsTable.h or
// FunctionAddressIndex.h itself.
class TypesDataByDirectory;
namespace ondisk {
class TypesDataOnDisk;
}
namespace impl {
class FunctionAddressIndex;
template <class T>
class Str2IndexMap;
}  // namespace impl

// A scoped accessor of a record of a database: binds the database as
// current for its own lifetime and keeps the record's address, which stays
// valid while it lives. Returned by value (never copied or moved).
template <class T>
class AccessIndexedType {
  public:
    AccessIndexedType(TypesData* data, uint32_t handle)
        : bind(data), record(bind ? impl::TypeUtilities::derefObject<T>(handle) : nullptr) {}
    AccessIndexedType(const AccessIndexedType&) = delete;
    AccessIndexedType& operator=(const AccessIndexedType&) = delete;

    T* get() const { return record; }
    T* operator->() const { return record; }
    explicit operator bool() const { return record != nullptr; }

  private:
    SetCurrentTypesData bind;
    T* record;
};

class TypePointer;
class FunctionPointer;

class TypesData : public virtual _jyx_telva_object::DefaultObject {
  public:
    // The size of the root record, the least a root slot must hold.
    static constexpr std::size_t kRootRecordSize = 196;
    static constexpr int32_t kVersion = 3590;
    static constexpr const char* kMagic = "TDLV3590RS1";
    static constexpr unsigned kMagicLength = 11;

    // The current database (SetCurrentTypesData); null until bound.
    static _jyx_telva_utl::LocalVariable<TypesData*> current;

    // ---- File -------------------------------------------------------------

    // A new database read from the file at `path` (opened "rb", closed on
    // every path). Throws what `load` throws, the root-handle message naming
    // the path; a path that names no regular file (a FIFO, a directory) is
    // refused at once. The object is floating: nobody holding it, it is finalized.
    static TypesData* read(const char* path);
    // The same from a stream; messages name "the stream".
    static TypesData* read(_jyx_telva_utl::InputStream& in);
    // Reads the file layout into this object (see the file comment). `name`
    // names the file in the root-handle message (null: "the stream").
    void load(_jyx_telva_utl::InputStream& in, const char* name = nullptr);
    // Reads and tests the 11 magic bytes only; throws "Read failed" or "Bad
    // Types Data magic word".
    static void readMagic(_jyx_telva_utl::InputStream& in);
    // Opens the file ("r") and tests its magic bytes: a probe whether a
    // file is a types database.
    static void readMagic(const char* path);
    // Writes the file layout under the context line "Writing types data";
    // "Write failed" when the stream refuses bytes. Two writes of one
    // database differ only in r and the trailer.
    void write(_jyx_telva_utl::OutputStream& out);
    // Writes the file whole or not at all (utl/FileUtilities.h,
    // WholeFileOutputStream): a failure, also of the final flush and close,
    // throws an Exception naming the path and leaves the path as it was.
    void write(const char* path);
    // An empty database: a new memory holding a fresh root record. Floating.
    static TypesData* create();

    // ---- Access -------------------------------------------------------------

    // The root record, with this database bound for the accessor's life.
    AccessIndexedType<ondisk::TypesDataOnDisk> getTypesDataOnDisk();
    _jyx_telva_utl::indexed_memory::IndexedMemory* getIndexedMemory() const {
        return indexedMemory;
    }
    uint32_t getRootHandle() const { return typesDataOnDisk; }

    // Marks both derived indexes outdated and drops the index of function
    // addresses.
    void rebuildSourcesInfo();
    // The source index, rebuilt first when outdated (the flag is cleared
    // before the rebuild: a rebuild that throws is not retried until the
    // next rebuildSourcesInfo).
    TypesDataByDirectory& getTypesDataByDirectory();
    // The map from a type's name to the typedef and tag names that name it,
    // rebuilt first when outdated.
    impl::Str2IndexMap<ondisk::NameInfo>& getTypenamesByPhysMap();
    bool isSourcesInfoOutdated() const { return sourcesInfoOutdated; }
    bool isTypenamesByPhysMapOutdated() const { return typenamesByPhysMapOutdated; }

    // ---- Object files (the root's map) ----------------------------------

    _jyx_telva_tcl::utl::TclObject getListOfBinaries();
    bool hasDebugInformation(const char* path);
    bool hasObjectFunctionByMangledName(const char* path, const char* mangledName);
    bool checkObjectFileUpToDate(const char* path);
    bool updateObjectFileLoadAddress(const char* path, int32_t loadAddress);
    // Drops the object file's data, then deletes the unused records.
    void removeObject(const char* path);
    void removeUnusedData();
    int32_t getMergeCounter();

    // ---- Lookups (TypesDataLookups.cc) ----------------------------------

    // The type by mangled name (rank rule, TypesDataOnDisk.h); 0 for a null
    // or empty name or none.
    MemoryIndexType<ondisk::Type> getTypeIndexByMangledName(const String& name);
    // That record in this database's memory, or null.
    ondisk::Type* getTypeByMangledName(const char* name);
    MemoryIndexType<ondisk::Function> getFunctionIndexByMangledName(const char* name);
    ondisk::Function* getFunctionByMangledName(const char* name);
    // The first function, in table order, whose start + load shift <=
    // address < end + load shift (unsigned 32-bit). Answered by the index of
    // function addresses, built at the first lookup after a change.
    MemoryIndexType<ondisk::Function> getFunctionIndexByAddress(uint32_t address);
    ondisk::Function* getFunctionByAddress(uint32_t address);
    MemoryIndexType<ondisk::Variable> getVariableIndexByMangledName(const char* name);
    ondisk::Variable* getVariableByMangledName(const char* name);
    // Stores start + load shift (when asked) and fails when it is 0, then
    // end + load shift (when asked) and fails when it is 0; false for a
    // null name or no such function. A value is stored before it is tested.
    bool getFunctionAddressesByFunctionMangledName(const char* name, uint32_t* start = nullptr,
                                                   uint32_t* end = nullptr);
    // The file of the function (null when none) and, through `line` when
    // given, its line.
    String getFileAndLineByFunctionMangledName(const char* name, unsigned long* line = nullptr);
    // The file and line of the first typedef or tag name of that text.
    String getFileAndLineByName(const char* name, unsigned long* line = nullptr);
    // A class, structure or union whose tag contains "<".
    bool typeIsTemplatedClass(ondisk::Type* type);
    // A class, structure or union that is the named type or derives from it,
    // directly or indirectly (each class examined once).
    bool typeIsSubclassOf(ondisk::Type* type, const char* mangledName);

    // ---- Type handles (TypePointer.cc) -----------------------------------

    // The file of the typedef or tag name record of the type (the first
    // record naming the type's mangled name, else the first whose name is
    // the class's tag), its line through `line` when given; null when none.
    String getFileAndLineByTypePointer(const TypePointer& type, unsigned long* line = nullptr);
    // The same over the records of the type's tag (its mangled name when it
    // has no tag), preferring one declared in a file with the last path
    // component of `sourceFile`; else the last record with a file.
    String getFileAndLineByTypePointerInFile(const TypePointer& type, const char* sourceFile,
                                             unsigned long* line = nullptr);
    // The first class, depth first over the type and its bases in stored
    // order, whose tag is `tag` or `tag` followed by "<"; a null handle when
    // none (bounded like the hierarchy walk, TypePointer.h).
    TypePointer getTypeSuperclassByTag(const TypePointer& type, const char* tag);
    bool typeIsTemplateSubclassOf(const TypePointer& type, const char* tag);

    // ---- Function handles (FunctionPointer.cc) ----------------------------

    // The handle on the function getFunctionByAddress finds; a handle
    // without record when no function holds the address.
    FunctionPointer getFunctionPointerByAddress(uint32_t address);

    // The root's dump, "Data by location:\n" and the source index, the
    // memory's own dump, "OBJECTS MAP\n" and the object file map's dump.
    void print(_jyx_telva_utl::OutputStream& out);

    ~TypesData() override;

  private:
    // Empty: no memory, outdated flags false.
    TypesData();

    _jyx_telva_utl::indexed_memory::IndexedMemory* indexedMemory;
    uint32_t typesDataOnDisk;
    std::unique_ptr<TypesDataByDirectory> typesDataByDirectory;
    impl::Str2IndexMap<ondisk::NameInfo>* typenamesByPhysMap;
    // Null until the first lookup by address and after a change.
    std::unique_ptr<impl::FunctionAddressIndex> functionsByAddress;
    bool sourcesInfoOutdated;
    bool typenamesByPhysMapOutdated;
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_TYPESDATA_H
