// The types database object: its file, creation, the current binding, the
// lazily rebuilt derived indexes and the object-file operations (file layout
// in TypesData.h).
#include "types/TypesData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "types/FunctionAddressIndex.h"
#include "types/NamedObjectsTable.h"
#include "types/SetCurrentTypesData.h"
#include "types/TypesDataByDirectory.h"
#include "types/TypesDataOnDisk.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ExceptionLevel;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::indexed_memory::IndexedMemory;

_jyx_telva_utl::LocalVariable<TypesData*> TypesData::current(nullptr);

// ---------------------------------------------------------------- binding

SetCurrentTypesData::SetCurrentTypesData(TypesData* data) : bound(data != nullptr) {
    // A null database leaves both bindings unconstructed, so whatever an enclosing scope made
    // current stays in force. The destructor tests the same flag, because it must not destroy
    // objects that were never built.
    if (!bound) return;
    // Both bindings are built in place inside the object's own buffers, which lets the null case
    // skip them. The database is bound before its memory.
    new (dataBinding) DataBinding(TypesData::current, data);
    new (memoryBinding) MemoryBinding(IndexedMemory::current, data->getIndexedMemory());
}

SetCurrentTypesData::~SetCurrentTypesData() {
    if (!bound) return;
    // Undone in the reverse order of construction. The explicit destructor calls end the bindings
    // without freeing anything, since their storage belongs to this object.
    reinterpret_cast<MemoryBinding*>(memoryBinding)->~MemoryBinding();
    reinterpret_cast<DataBinding*>(dataBinding)->~DataBinding();
}

// ---------------------------------------------------------------- lifetime

TypesData::TypesData()
    : indexedMemory(nullptr),
      typesDataOnDisk(0),
      typesDataByDirectory(new TypesDataByDirectory),
      typenamesByPhysMap(new impl::Str2IndexMap<ondisk::NameInfo>),
      sourcesInfoOutdated(false),
      typenamesByPhysMapOutdated(false) {}

TypesData::~TypesData() {
    // The map's keys point into the memory: it goes first. The records are
    // not visited one by one; the memory goes whole.
    {
        // Bound so that the map and the memory are torn down with this database current. The inner
        // block ends the binding, and so restores the previous current memory, before the
        // destructor goes on.
        SetCurrentTypesData bind(this);
        delete typenamesByPhysMap;
        typenamesByPhysMap = nullptr;
        delete indexedMemory;
    }
    indexedMemory = nullptr;
}

// -------------------------------------------------------------------- file

TypesData* TypesData::read(const char* path) {
    // Anything but a regular file is refused at once (a FIFO would block);
    // a file that cannot be opened reads as "Read failed", as ever.
    bool notRegular = false;
    FILE* file = _jyx_telva_utl::FileUtilities::fopenRegularFile(path, &notRegular);
    if (notRegular) Exception::throwExceptionFormat("\"%s\" is not a regular file", path);
    _jyx_telva_utl::FileInputStream in(file, true);
    TypesData* data = new TypesData;
    data->load(in, path);
    return data;
}

TypesData* TypesData::read(_jyx_telva_utl::InputStream& in) {
    TypesData* data = new TypesData;
    data->load(in, nullptr);
    return data;
}

void TypesData::readMagic(_jyx_telva_utl::InputStream& in) {
    char magic[kMagicLength + 1];
    in.checkedReadBuffer(magic, kMagicLength);
    // The buffer holds 12 bytes: the 11 read and this terminator. The comparison covers all 12,
    // matching the NUL that ends the literal.
    magic[kMagicLength] = 0;
    if (std::memcmp(magic, kMagic, kMagicLength + 1) != 0)
        Exception::throwException("Bad Types Data magic word");
}

void TypesData::readMagic(const char* path) {
    _jyx_telva_utl::FileInputStream in(path, _jyx_telva_utl::FileInputStream::READ_TEXT);
    readMagic(in);
}

void TypesData::load(_jyx_telva_utl::InputStream& in, const char* name) {
    readMagic(in);
    int32_t r = 0;
    in.checkedReadRawINT32(r);
    uint32_t root = 0;
    in.checkedReadRawUINT32(root);
    // Only stored here: the handle precedes the image in the stream, so it cannot be tested until
    // the memory has been read.
    typesDataOnDisk = root;
    indexedMemory = IndexedMemory::read(in);
    int32_t trailer = 0;
    in.checkedReadRawINT32(trailer);
    // Unsigned subtraction undoes a wrap made at writing. With r = 2147483647 the trailer is
    // stored as -2147480059, and the difference is still 3590.
    if (uint32_t(trailer) - uint32_t(r) != uint32_t(kVersion))
        Exception::throwException("Bad Types Data version number");
    // The size is tested along with the handle, so that a later access through the root record
    // stays inside its slot.
    if (!indexedMemory->isLiveHandle(root, kRootRecordSize)) {
        Exception::throwExceptionFormat(
            "Bad Types Data root handle 0x%08X in %s: it names no record of %u bytes",
            unsigned(root), name == nullptr ? "the stream" : name, unsigned(kRootRecordSize));
    }
    // Loading builds no index. Setting the flags defers that work to the first getter that needs
    // each table.
    sourcesInfoOutdated = true;
    typenamesByPhysMapOutdated = true;
    functionsByAddress.reset();
}

void TypesData::write(_jyx_telva_utl::OutputStream& out) {
    ExceptionLevel level("Writing types data");
    out.checkedWriteBuffer(kMagic, kMagicLength);
    const int32_t r = std::rand();
    out.checkedWriteRawINT32(r);
    out.checkedWriteRawUINT32(typesDataOnDisk);
    indexedMemory->write(out);
    // Added as unsigned because r may be close to the largest int32_t, where a signed sum would
    // overflow. The reader subtracts the same way.
    out.checkedWriteRawINT32(int32_t(uint32_t(r) + uint32_t(kVersion)));
}

void TypesData::write(const char* path) {
    _jyx_telva_utl::WholeFileOutputStream::writeWhole(
        path, [this](_jyx_telva_utl::OutputStream& out) { write(out); });
}

TypesData* TypesData::create() {
    TypesData* data = new TypesData;
    data->indexedMemory = new IndexedMemory;
    // The root record is created in the current memory, so the new one has to be bound first. The
    // previous memory is current again when this function returns.
    Local<IndexedMemory*> bind(IndexedMemory::current, data->indexedMemory);
    data->typesDataOnDisk = data->indexedMemory->create<ondisk::TypesDataOnDisk>().getIndex();
    return data;
}

// ------------------------------------------------------------------ access

AccessIndexedType<ondisk::TypesDataOnDisk> TypesData::getTypesDataOnDisk() {
    // The accessor cannot be copied, so it is constructed directly in the caller's object. The
    // database therefore stays bound until the caller's variable goes out of scope.
    return AccessIndexedType<ondisk::TypesDataOnDisk>(this, typesDataOnDisk);
}

void TypesData::rebuildSourcesInfo() {
    // The two tables keep their old contents until their getters run; only the address index is
    // released at once.
    sourcesInfoOutdated = true;
    typenamesByPhysMapOutdated = true;
    functionsByAddress.reset();
}

TypesDataByDirectory& TypesData::getTypesDataByDirectory() {
    if (sourcesInfoOutdated) {
        // Clearing the flag first also means that a nested call during the rebuild returns the
        // table as filled so far instead of starting another rebuild.
        sourcesInfoOutdated = false;
        AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
        if (root) root->rebuildSourcesInfo(*typesDataByDirectory);
    }
    return *typesDataByDirectory;
}

impl::Str2IndexMap<ondisk::NameInfo>& TypesData::getTypenamesByPhysMap() {
    if (typenamesByPhysMapOutdated) {
        // This flag is independent of the one for sources, so asking for names does not rebuild
        // the source index. Without a root record the map is returned as it stands.
        typenamesByPhysMapOutdated = false;
        AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
        if (root) root->rebuildTypenamesByPhysMap(*typenamesByPhysMap);
    }
    return *typenamesByPhysMap;
}

// ------------------------------------------------------------ object files

_jyx_telva_tcl::utl::TclObject TypesData::getListOfBinaries() {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) {
        _jyx_telva_tcl::utl::TclObject empty;
        empty.makeEmptyList();
        return empty;
    }
    return root->objects.getListOfBinaries();
}

bool TypesData::hasDebugInformation(const char* path) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    // A missing root record answers false before the object map is touched.
    return root && root->objects.hasDebugInformation(path);
}

bool TypesData::hasObjectFunctionByMangledName(const char* path, const char* mangledName) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    return root && root->objects.hasObjectFunctionByMangledName(path, mangledName);
}

bool TypesData::checkObjectFileUpToDate(const char* path) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    return root && root->objects.checkObjectFileUpToDate(path);
}

bool TypesData::updateObjectFileLoadAddress(const char* path, int32_t loadAddress) {
    // Lookups by address add the load shift: a function at 0x100 with shift 0x1000 is found at
    // 0x1100, and with shift 0x2000 at 0x2100. Such a move leaves the number of functions
    // unchanged, so the entry count would not reveal it and the index must be dropped here.
    functionsByAddress.reset();
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    return root && root->objects.updateObjectFileLoadAddress(path, loadAddress);
}

void TypesData::removeObject(const char* path) {
    functionsByAddress.reset();
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) return;
    // The object's data goes first, so that the sweep that follows can find the records only this
    // object was using. In the opposite order they would remain until a later sweep.
    root->objects.freeObjectData(path);
    root->removeUnusedData();
}

void TypesData::removeUnusedData() {
    functionsByAddress.reset();
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (root) root->removeUnusedData();
}

int32_t TypesData::getMergeCounter() {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    // Zero also stands for a missing root record, so callers cannot tell the two apart by the
    // value.
    return root ? root->mergeCounter : 0;
}

}  // namespace types
}  // namespace _jyx_telva_v2
