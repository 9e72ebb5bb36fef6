// The root record and the per-object-file data (layouts in
// TypesDataOnDisk.h).
#include "types/TypesDataOnDisk.h"

#include <cstddef>
#include <type_traits>
#include <vector>

#include "storage/indexed_memory/IndexedMemory.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace types {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace layout_checks {
using namespace ondisk;
// The tables are stored byte for byte in the file image, so a changed size would make an existing
// image unreadable with this layout; these asserts turn such a change into a build error.
static_assert(sizeof(NamedObjectsTable<Type>) == 32 && sizeof(ObjectFileDataMap) == 32,
              "a table is its 32-byte header");
// The 4-byte name handle is followed by five tables without padding: 4 + 5 * 32 = 164.
static_assert(sizeof(ObjectFileData) == 164 && offsetof(ObjectFileData, taggedTypes) == 4 &&
                  offsetof(ObjectFileData, untaggedTypes) == 36 &&
                  offsetof(ObjectFileData, typenames) == 68 &&
                  offsetof(ObjectFileData, functions) == 100 &&
                  offsetof(ObjectFileData, variables) == 132,
              "object file data");
// The words before the two data take 28 bytes, so stabs ends at 28 + 164 = 192, where dwarf
// starts, and 192 + 164 = 356. The time sits at offset 12, which is not a multiple of 8; that is
// why it and the size are pairs of 32-bit words. An int64_t member could bring in padding on hosts
// that align it to 8.
static_assert(sizeof(ObjectFileDataBundle) == 356 &&
                  offsetof(ObjectFileDataBundle, loadAddress) == 4 &&
                  offsetof(ObjectFileDataBundle, vma) == 8 &&
                  offsetof(ObjectFileDataBundle, modificationTime) == 12 &&
                  offsetof(ObjectFileDataBundle, fileSize) == 20 &&
                  offsetof(ObjectFileDataBundle, stabs) == 28 &&
                  offsetof(ObjectFileDataBundle, dwarf) == 192,
              "bundle");
// The map and the five tables fill 6 * 32 = 192 bytes, and the counter brings the root to 196.
static_assert(sizeof(TypesDataOnDisk) == 196 && offsetof(TypesDataOnDisk, taggedTypes) == 32 &&
                  offsetof(TypesDataOnDisk, untaggedTypes) == 64 &&
                  offsetof(TypesDataOnDisk, typenames) == 96 &&
                  offsetof(TypesDataOnDisk, functions) == 128 &&
                  offsetof(TypesDataOnDisk, variables) == 160 &&
                  offsetof(TypesDataOnDisk, mergeCounter) == 192,
              "root");
}  // namespace layout_checks
#pragma GCC diagnostic pop

namespace impl {
uint32_t RecordTraits<ondisk::ObjectFileDataBundle>::key(const ondisk::ObjectFileDataBundle& b) {
    // The key is the handle of the interned path, which the bundle's destructor releases.
    // freeObjectData and clear therefore take a bundle out of the map before they destroy it.
    return b.path;
}
}  // namespace impl

namespace ondisk {

using _jyx_telva_utl::FileUtilities;
using _jyx_telva_utl::StringUtilities;
using _jyx_telva_utl::indexed_memory::IndexedMemory;

using impl::guarded;

namespace {
// Every table of a data, with its label in the dumps.
template <class Data, class Visit>
void forEachTable(Data& data, const Visit& visit) {
    // Clearing, lock subtraction and printing all go through this list, so a table added to
    // ObjectFileData has to be added here too. The tables differ in type, hence the generic
    // lambdas of the callers. The order here is the order of the dump.
    visit(data.taggedTypes, "    Tagged types: ");
    visit(data.untaggedTypes, "    Untagged types: ");
    visit(data.typenames, "    Typenames: ");
    visit(data.functions, "    Functions: ");
    visit(data.variables, "    Variables: ");
}
}  // namespace

// ---------------------------------------------------------- ObjectFileData

ObjectFileData::ObjectFileData(const char* text) : name(TypeUtilities::internString(text)) {}

// Gives back the string the constructor interned; the member destructors of the tables run after
// this body.
ObjectFileData::~ObjectFileData() { TypeUtilities::dropString(name); }

void ObjectFileData::clear() {
    // Lock counts stay as they are. A caller that wants them lowered must call
    // decreaseReferenceCounters first, because afterwards there are no entries left to find the
    // records by.
    forEachTable(*this, [](auto& table, const char*) { table.clear(); });
}

void ObjectFileData::decreaseReferenceCounters() {
    forEachTable(*this, [](auto& table, const char*) { table.decreaseReferenceCounters(); });
}

bool ObjectFileData::hasObjectFunctionByMangledName(const char* mangledName) const {
    // A null name answers false before the table is searched.
    return mangledName != nullptr && !functions.findFirst(mangledName).isNull();
}

bool ObjectFileData::hasDebugInformation() const {
    return taggedTypes.getEntryCount() != 0 || untaggedTypes.getEntryCount() != 0 ||
           typenames.getEntryCount() != 0 || functions.getEntryCount() != 0;
}

bool ObjectFileData::doesTypeExistInFile(const char* sourceFile, MemoryIndexType<Type> handle,
                                         uint32_t key) const {
    // The answer is built in steps, each of which can end it with false: the type needs a name,
    // that name needs an entry in one of the two type tables, `key` needs a readable name record,
    // and that record's file must match.
    const Type* type = TypeUtilities::derefType(handle.getIndex());
    if (type == nullptr || type->name == 0) return false;
    // The search is by name alone: the handle found is not compared with `handle`, so another type
    // record of the same name also satisfies this step.
    impl::RunWalk<Type> tagged(taggedTypes, type->name);
    if (tagged.next() == 0) {
        impl::RunWalk<Type> untagged(untaggedTypes, type->name);
        if (untagged.next() == 0) return false;
    }
    impl::RunWalk<NameInfo> names(typenames, key);
    const NameInfo* info = nullptr;
    // Stops at the first handle that resolves to a record and skips those that do not. Later
    // records under the same key are not tried, even if the file of the first one differs.
    for (uint32_t h = names.next(); h != 0 && info == nullptr; h = names.next())
        info = TypeUtilities::derefObject<NameInfo>(h);
    if (info == nullptr) return false;
    // Only the last path components are compared, as Tcl's "file tail"
    // gives them.
    auto tail = [](const char* path) {
        // For example "/src/lib/a.cc" and "a.cc" both give "a.cc" and so count as the same file,
        // as do two files of that name in different directories.
        _jyx_telva_tcl::utl::TclObject command;
        command << "file"
                << "tail" << (path == nullptr ? "" : path);
        return command.eval();
    };
    _jyx_telva_tcl::utl::TclObject declared = tail(info->getFile());
    _jyx_telva_tcl::utl::TclObject wanted = tail(sourceFile);
    // strcmp needs two strings, so a missing result on either side answers false first.
    if (declared.isNull() || wanted.isNull()) return false;
    return std::strcmp(declared.getString(), wanted.getString()) == 0;
}

void ObjectFileData::updateObjectFileLoadAddress(int32_t, int32_t offset) {
    // The shift is assigned, not added to the old one, so repeating the call with the same offset
    // changes nothing. The load address parameter is unnamed because only the offset is needed.
    functions.forEach([offset](Function* function, MemoryIndexType<Function>) {
        if (function != nullptr) function->loadShift = offset;
        return true;
    });
    variables.forEach([offset](Variable* variable, MemoryIndexType<Variable>) {
        if (variable != nullptr) variable->loadShift = offset;
        return true;
    });
}

void ObjectFileData::print(OutputStream& out) const {
    const char* text = getName();
    out << "  " << (text == nullptr ? "(NULL)" : text) << ":\n";
    forEachTable(*this, [&out](auto& table, const char* label) {
        out << label << table.getEntryCount() << ":\n";
        table.print(out);
    });
}

// ---------------------------------------------------- ObjectFileDataBundle

ObjectFileDataBundle::ObjectFileDataBundle(const char* text, int32_t loadAddress, int32_t vma)
    : path(TypeUtilities::internString(text)),
      loadAddress(loadAddress),
      vma(vma),
      modificationTime(),
      fileSize(),
      stabs("STABS"),
      dwarf("DWARF") {
    // Has to run after the path is interned, since it looks the file up through getPath.
    recordFile();
}

ObjectFileDataBundle::~ObjectFileDataBundle() { TypeUtilities::dropString(path); }

void ObjectFileDataBundle::recordFile() {
    const char* file = getPath();
    write64(modificationTime, FileUtilities::getTimestamp(file));
    write64(fileSize, FileUtilities::getFileSize(file));
}

void ObjectFileDataBundle::updateInfo(int32_t newLoadAddress, int32_t newVma) {
    // Only the recorded addresses change here; the load shifts of the records keep their old
    // values until relocate runs, which is left to the caller.
    loadAddress = newLoadAddress;
    vma = newVma;
    recordFile();
}

ObjectFileData* ObjectFileDataBundle::getObjectFileData(const char* format) {
    return StringUtilities::equal(format, "STABS") ? &stabs : &dwarf;
}

bool ObjectFileDataBundle::checkObjectFileUpToDate() const {
    const char* file = getPath();
    // Both values are tested for equality, not order, so a file replaced by an older one also
    // counts as changed.
    return FileUtilities::getTimestamp(file) == getModificationTime() &&
           FileUtilities::getFileSize(file) == getFileSize();
}

void ObjectFileDataBundle::relocate() {
    // The subtraction is done unsigned so that it wraps instead of overflowing a signed type. Load
    // address 0x40000000 with VMA 0x08048000 gives the shift 0x37FB8000; a load address below the
    // VMA gives a negative shift.
    const int32_t offset = int32_t(uint32_t(loadAddress) - uint32_t(vma));
    stabs.updateObjectFileLoadAddress(loadAddress, offset);
    dwarf.updateObjectFileLoadAddress(loadAddress, offset);
}

bool ObjectFileDataBundle::updateObjectFileLoadAddress(int32_t newLoadAddress) {
    if (newLoadAddress == loadAddress) return false;
    // Must be stored before relocate, which computes the shift from the member.
    loadAddress = newLoadAddress;
    relocate();
    return true;
}

void ObjectFileDataBundle::freeObjectData(const char* format) {
    ObjectFileData* data = getObjectFileData(format);
    // The locks are subtracted while the entries still lead to the records; clearing first would
    // leave the counts too high.
    data->decreaseReferenceCounters();
    data->clear();
}

void ObjectFileDataBundle::print(OutputStream& out) const {
    const char* file = getPath();
    out << "  Object " << (file == nullptr ? "(NULL)" : file) << " loaded at address "
        << loadAddress << " (VMA " << vma << ") with filesize " << (long long)getFileSize()
        << " and timestamp " << (long long)getModificationTime() << ":\n";
    stabs.print(out);
    dwarf.print(out);
}

// ------------------------------------------------------- ObjectFileDataMap

uint32_t ObjectFileDataMap::findBundleHandle(const char* path) const {
    impl::RunWalk<ObjectFileDataBundle> run(*this, path);
    // Entries whose handle does not resolve to a bundle are passed over, so a nonzero result can
    // be dereferenced.
    for (uint32_t h = run.next(); h != 0; h = run.next()) {
        if (TypeUtilities::derefObject<ObjectFileDataBundle>(h) != nullptr) return h;
    }
    return 0;
}

ObjectFileDataBundle* ObjectFileDataMap::findBundle(const char* path) const {
    return TypeUtilities::derefObject<ObjectFileDataBundle>(findBundleHandle(path));
}

ObjectFileData* ObjectFileDataMap::addObjectData(const char* path, const char* format,
                                                 int32_t loadAddress, int32_t vma) {
    if (ObjectFileDataBundle* bundle = findBundle(path)) {
        // Compared before updateInfo overwrites the old addresses; afterwards the change could no
        // longer be seen.
        const bool moved = bundle->loadAddress != loadAddress || bundle->vma != vma;
        bundle->updateInfo(loadAddress, vma);
        // The recorded addresses and the load shifts must agree.
        if (moved) bundle->relocate();
        return bundle->getObjectFileData(format);
    }
    IndexedMemory* heap = TypeUtilities::getIndexedMemory();
    // The constructor interns the path and records the file's time and size. The tables of a new
    // bundle are empty, so there is nothing to relocate yet.
    const uint32_t handle = heap->create<ObjectFileDataBundle>(path, loadAddress, vma).getIndex();
    guarded([this, handle] { insert(handle); });
    return TypeUtilities::derefObject<ObjectFileDataBundle>(handle)->getObjectFileData(format);
}

bool ObjectFileDataMap::updateObjectFileLoadAddress(const char* path, int32_t loadAddress) {
    ObjectFileDataBundle* bundle = findBundle(path);
    // False stands both for an unknown path and for an address that is already the recorded one.
    return bundle != nullptr && bundle->updateObjectFileLoadAddress(loadAddress);
}

bool ObjectFileDataMap::checkObjectFileUpToDate(const char* path) const {
    ObjectFileDataBundle* bundle = findBundle(path);
    // An unknown path answers false, just as a changed file does.
    return bundle != nullptr && bundle->checkObjectFileUpToDate();
}

bool ObjectFileDataMap::hasDebugInformation(const char* path) const {
    ObjectFileDataBundle* bundle = findBundle(path);
    return bundle != nullptr &&
           (bundle->stabs.hasDebugInformation() || bundle->dwarf.hasDebugInformation());
}

bool ObjectFileDataMap::hasObjectFunctionByMangledName(const char* path,
                                                       const char* mangledName) const {
    ObjectFileDataBundle* bundle = findBundle(path);
    return bundle != nullptr && (bundle->stabs.hasObjectFunctionByMangledName(mangledName) ||
                                 bundle->dwarf.hasObjectFunctionByMangledName(mangledName));
}

_jyx_telva_tcl::utl::TclObject ObjectFileDataMap::getListOfBinaries() const {
    _jyx_telva_tcl::utl::TclObject list;
    list.makeEmptyList();
    forEachBundle([&list](const ObjectFileDataBundle* bundle) {
        _jyx_telva_tcl::utl::TclObject pair;
        const char* file = bundle->getPath();
        // The address goes in as a signed int, so one at 0xF7000000 is held as -150994944.
        pair << (file == nullptr ? "" : file) << int(bundle->loadAddress);
        list << pair;
    });
    return list;
}

bool ObjectFileDataMap::doesTypeExistInFile(const char* sourceFile, MemoryIndexType<Type> type,
                                            uint32_t key) const {
    bool found = false;
    forEachBundle([&](const ObjectFileDataBundle* bundle) {
        // forEachBundle cannot be stopped early, so the flag skips the remaining tests and keeps a
        // later bundle from overwriting a true answer.
        if (!found) {
            found = bundle->stabs.doesTypeExistInFile(sourceFile, type, key) ||
                    bundle->dwarf.doesTypeExistInFile(sourceFile, type, key);
        }
    });
    return found;
}

void ObjectFileDataMap::freeObjectData(const char* path) {
    const uint32_t bundleHandle = findBundleHandle(path);
    ObjectFileDataBundle* bundle = TypeUtilities::derefObject<ObjectFileDataBundle>(bundleHandle);
    if (bundle == nullptr) return;
    // Removal comes first because it needs the bundle's key intact. If it fails, the function
    // returns with the locks, the tables and the bundle untouched.
    if (!guarded([this, bundleHandle] { remove(bundleHandle); })) return;
    for (ObjectFileData* data : {&bundle->stabs, &bundle->dwarf}) {
        data->decreaseReferenceCounters();
        data->clear();
    }
    // The bundle lives in the indexed memory, so its destructor is called by hand to release the
    // tables and the path; only then is the storage of the record itself given back.
    bundle->~ObjectFileDataBundle();
    TypeUtilities::freeRecord(bundleHandle);
}

void ObjectFileDataMap::freeObjectData(const char* path, const char* format) {
    // Unlike the overload without a format, this keeps the bundle in the map, with its addresses
    // and the data of the other format.
    if (ObjectFileDataBundle* bundle = findBundle(path)) bundle->freeObjectData(format);
}

ObjectFileDataMap& ObjectFileDataMap::clear() {
    // The handles are copied out because reset drops the entries that hold them, and the bundles
    // are destroyed only after the map has let go of them.
    std::vector<uint32_t> handles;
    forEachValue([&handles](uint32_t value) {
        handles.push_back(value);
        return true;
    });
    reset();
    for (uint32_t handle : handles) {
        if (auto* bundle = TypeUtilities::derefObject<ObjectFileDataBundle>(handle)) {
            // No locks are subtracted on this path; the lock counts of the records stay as they
            // were.
            bundle->~ObjectFileDataBundle();
            TypeUtilities::freeRecord(handle);
        }
    }
    return *this;
}

void ObjectFileDataMap::print(OutputStream& out) const {
    out << "Objects: " << getEntryCount() << ":\n";
    forEachBundle([&out](const ObjectFileDataBundle* bundle) { bundle->print(out); });
}

// --------------------------------------------------------- TypesDataOnDisk

TypesDataOnDisk::TypesDataOnDisk() : mergeCounter(0) {}

void TypesDataOnDisk::removeUnusedData() {
    // Sweeps the root tables only. It is the second step after freeObjectData, which lowers the
    // counts and empties the tables of the object file but deletes no record.
    taggedTypes.removeUnusedObjects();
    untaggedTypes.removeUnusedObjects();
    typenames.removeUnusedObjects();
    functions.removeUnusedObjects();
    variables.removeUnusedObjects();
}

namespace {
// "Types: " and the like: count, then every record by its own dump with
// its handle; in a types table a definition named like the definition before
// it is announced as a duplicate.
template <class T>
void printRecords(OutputStream& plain, const char* label, const NamedObjectsTable<T>& table) {
    // Handles are written through this wrapper in hexadecimal, while counts and text go to the
    // plain stream, so the two formats do not mix.
    _jyx_telva_utl::FormattedOutputStream hex(&plain, _jyx_telva_utl::IntFormat::Hex);
    plain << label << table.getEntryCount() << ":\n";
    const T* previous = nullptr;
    uint32_t previousHandle = 0;
    table.forEach([&](T* record, MemoryIndexType<T> handle) {
        if (record == nullptr) return true;
        // Keeps the isForwardDecl call from being compiled for the other record types.
        if constexpr (std::is_same<T, Type>::value) {
            if (!record->isForwardDecl()) {
                // Names are compared by handle, and only with the definition just before; forward
                // declarations in between do not break the pair. Definitions A, A, A give two
                // announcements, first with second and second with third, while A, B, A gives
                // none. Unnamed types, with handle 0, are not reported.
                if (previous != nullptr && record->name != 0 && previous->name == record->name) {
                    const char* text = record->getName();
                    plain << "Duplicates for << " << (text == nullptr ? "(NULL)" : text) << " (";
                    hex << previousHandle;
                    plain << ") and (";
                    hex << handle.getIndex();
                    plain << ")\n";
                }
                previous = record;
                previousHandle = handle.getIndex();
            }
        }
        record->print(plain, handle.getIndex());
        return true;
    });
}
}  // namespace

void TypesDataOnDisk::print(OutputStream& out) const {
    printRecords(out, "Types: ", taggedTypes);
    printRecords(out, "Types: ", untaggedTypes);
    printRecords(out, "Typenames: ", typenames);
    printRecords(out, "Functions: ", functions);
    printRecords(out, "Variables: ", variables);
}

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2
