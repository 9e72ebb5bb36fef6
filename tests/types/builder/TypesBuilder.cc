// The test builder of types databases (see TypesBuilder.h).
#include "types/builder/TypesBuilder.h"

#include <cstddef>
#include <cstring>

#include "storage/indexed_memory/CountedString.h"
#include "types/TypesDataOnDisk.h"

namespace types_test {

using _jyx_telva_utl::Local;
using _jyx_telva_utl::indexed_memory::CountedBinaryData;
using _jyx_telva_utl::indexed_memory::IndexedMemory;
using _jyx_telva_v2::types::AccessIndexedType;
using _jyx_telva_v2::types::SetCurrentTypesData;
using _jyx_telva_v2::types::impl::TypeUtilities;
using namespace _jyx_telva_v2::types::ondisk;

namespace {
// The offset of a list member in its record (offsetof is only
// conditionally supported on the derived record classes).
template <class R, class L>
std::size_t listOffset(L R::*member) {
    // Measures the distance on static raw storage that is sized and aligned for R, so no record
    // has to be constructed. The member's address is taken but its contents are not read.
    alignas(R) static char probe[sizeof(R)];
    const R* record = reinterpret_cast<const R*>(probe);
    return std::size_t(reinterpret_cast<const char*>(&(record->*member)) - probe);
}

// Word 0 of a list element: the next element.
void setNext(void* element, uint32_t next) { std::memcpy(element, &next, sizeof next); }
}  // namespace

// Encodes the offset seven bits at a time, lowest group first. For 300 the first pass takes 0x2C,
// leaves 2 and so sets the top bit, giving 0xAC; the second pass writes 0x02. The result is 23 AC
// 02. The loop tests at its end so that offset 0 still gets an operand byte: 23 00.
Bytes plusUconst(uint32_t offset) {
    Bytes bytes{0x23};  // DW_OP_plus_uconst, then unsigned LEB128
    do {
        uint8_t byte = offset & 0x7F;
        offset >>= 7;
        // The shift has already been done here, so a nonzero remainder means that another group
        // follows and this byte needs the continuation bit.
        if (offset != 0) byte |= 0x80;
        bytes.push_back(byte);
    } while (offset != 0);
    return bytes;
}

// Writes the address lowest byte first by shifting, so the result does not depend on the byte
// order of the host. 0x8004 becomes 03 04 80 00 00.
Bytes addressLocation(uint32_t address) {
    Bytes bytes{0x03};  // DW_OP_addr, then the 4-byte address
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(address >> (8 * i)));
    return bytes;
}

// ------------------------------------------------------------------ builder

TypesBuilder::TypesBuilder()
    : database(TypesData::create()), hasObjectFile(false), registration(true), loadShift(0) {}

// Extends a database that already has contents. Object files it already knows are not picked up:
// until objectFile() is called, new records go into the root's tables alone.
TypesBuilder::TypesBuilder(TypesData* existing)
    : database(existing), hasObjectFile(false), registration(true), loadShift(0) {}

TypesBuilder::~TypesBuilder() {}

// The makers below keep handles, not pointers, across calls that allocate or intern, and come back
// here for a pointer just before they write. Keep that order when adding a field: fetch the texts
// and byte blocks first, then call at().
void* TypesBuilder::at(uint32_t handle) { return database->getIndexedMemory()->deref(handle); }

uint32_t TypesBuilder::allocate(std::size_t bytes) {
    // The derived indexes no longer show every record.
    database->rebuildSourcesInfo();
    // The block is cleared because the makers fill in just the fields they know. The rest relies
    // on zero: a list whose first word is 0 counts as empty in appendElement(), and a new
    // element's next word of 0 ends its list.
    IndexedMemory* heap = database->getIndexedMemory();
    const uint32_t handle = heap->alloc(bytes);
    std::memset(heap->deref(handle), 0, bytes);
    return handle;
}

// Interning works on the current memory, so the builder's database is bound as current for the
// length of the call. Each call takes a reference that goes with the returned handle, so a text
// stored in two fields needs two calls.
uint32_t TypesBuilder::text(const char* value) {
    SetCurrentTypesData bind(database);
    return TypeUtilities::internString(value);
}

// An empty block is not stored at all and gives handle 0, the value a cleared record already has
// in that field. Other contents are set into a temporary holder while this database is current,
// and the handle returned is that of the special block created from the holder.
uint32_t TypesBuilder::bytes(const Bytes& value) {
    if (value.empty()) return 0;
    SetCurrentTypesData bind(database);
    CountedBinaryData holder;
    holder.doSet(value.data(), uint32_t(value.size()));
    return holder.createSpecialCountedBinaryData().getIndex();
}

// A list member is two words, the handles of its first and last elements, and an element's own
// word 0 links to the next one. Appending A and then B to an empty list gives {A, A}, then {A, B}
// with A's word 0 set to B. The element type must therefore keep its link in word 0.
uint32_t TypesBuilder::appendElement(uint32_t owner, std::size_t listOffset, std::size_t size) {
    const uint32_t element = allocate(size);
    // The owner's address is taken after the allocation of the element, not before it, so that no
    // pointer is held across allocate().
    auto* list = reinterpret_cast<uint32_t*>(static_cast<char*>(at(owner)) + listOffset);
    if (list[0] == 0) {
        list[0] = element;
    } else {
        // Just the old last element has to be relinked. The new element's own link is still 0 from
        // allocate() and marks the end.
        setNext(at(list[1]), element);
    }
    list[1] = element;
    return element;
}

// Makes this the current object file: records made from now on are also entered in its tables,
// until the next objectFile() or noObjectFile(). Records made earlier stay where they are.
void TypesBuilder::objectFile(const char* path, const char* format, int32_t loadAddress,
                              int32_t vma) {
    AccessIndexedType<TypesDataOnDisk> root = database->getTypesDataOnDisk();
    root->objects.addObjectData(path, format, loadAddress, vma);
    objectPath = path;
    // A std::string cannot be built from a null pointer, so a null format is kept as the empty
    // string.
    objectFormat = format == nullptr ? "" : format;
    hasObjectFile = true;
    // The subtraction is done unsigned, where wrapping is well defined, and converted back
    // afterwards. A load address of 0x1000 with a vma of 0x3000 gives 0xFFFFE000, which is
    // -0x2000.
    loadShift = int32_t(uint32_t(loadAddress) - uint32_t(vma));
}

// The path and format of the last object file stay stored, but registerRecord() does not look at
// them while the flag is off.
void TypesBuilder::noObjectFile() {
    hasObjectFile = false;
    loadShift = 0;
}

void TypesBuilder::setMergeCounter(int32_t value) {
    database->getTypesDataOnDisk()->mergeCounter = value;
}

namespace {
// The table of kind T numbered `which` in a root or an object file's data:
// types 0 tagged, 1 untagged; the other kinds have one table each.
template <class T, class Holder>
NamedObjectsTable<T>& tableOf(Holder& holder, int which);

// The general template above has no body, so using a record kind without a specialization here
// fails at link time instead of choosing some table. The kind T is named by the caller and the
// holder type is deduced, which lets registerRecord() use the same call for the root and for an
// object file.
template <>
NamedObjectsTable<Type>& tableOf<Type>(TypesDataOnDisk& root, int which) {
    return which == 0 ? root.taggedTypes : root.untaggedTypes;
}
template <>
NamedObjectsTable<Type>& tableOf<Type>(ObjectFileData& data, int which) {
    return which == 0 ? data.taggedTypes : data.untaggedTypes;
}
template <>
NamedObjectsTable<NameInfo>& tableOf<NameInfo>(TypesDataOnDisk& root, int) {
    return root.typenames;
}
template <>
NamedObjectsTable<NameInfo>& tableOf<NameInfo>(ObjectFileData& data, int) {
    return data.typenames;
}
template <>
NamedObjectsTable<Function>& tableOf<Function>(TypesDataOnDisk& root, int) {
    return root.functions;
}
template <>
NamedObjectsTable<Function>& tableOf<Function>(ObjectFileData& data, int) {
    return data.functions;
}
template <>
NamedObjectsTable<Variable>& tableOf<Variable>(TypesDataOnDisk& root, int) {
    return root.variables;
}
template <>
NamedObjectsTable<Variable>& tableOf<Variable>(ObjectFileData& data, int) {
    return data.variables;
}
}  // namespace

// Enters a finished record in the root's table and, when an object file is current, in the
// matching table of that file. Both entries take a lock but the root's is given back, so the
// record is left with one lock from its object file, or with none when there is no current file.
template <class T>
void TypesBuilder::registerRecord(uint32_t handle, int which) {
    // With registration off, the record exists in memory but can be reached just through the
    // handle its maker returns.
    if (!registration) return;
    AccessIndexedType<TypesDataOnDisk> root = database->getTypesDataOnDisk();
    const MemoryIndexType<T> record(handle);
    tableOf<T>(*root.get(), which).appendAndLockUnique(record);
    // The root's entry does not count as a holder.
    _jyx_telva_v2::types::impl::dropLock(
        _jyx_telva_v2::types::impl::RecordTraits<T>::lockCount(*TypeUtilities::derefObject(record)));
    if (!hasObjectFile) return;
    // The bundle is looked up again by path for each record and used without a null test, so the
    // current path must still be among the root's objects, where objectFile() put it.
    ObjectFileDataBundle* bundle = root->objects.findBundle(objectPath.c_str());
    tableOf<T>(*bundle->getObjectFileData(objectFormat.c_str()), which).appendAndLockUnique(record);
}

// Chooses the table from the kind stored in the record, so the kind must be written before this
// call. Compound types and enumerations go to the tagged table, all others to the untagged one.
void TypesBuilder::registerType(uint32_t handle) {
    const Type* type = static_cast<const Type*>(at(handle));
    const bool tagged = type->isCompound() || type->getKind() == Type::kEnum;
    registerRecord<Type>(handle, tagged ? 0 : 1);
}

// Common first half of the type makers. The size must be that of the record class belonging to the
// kind, because the callers cast the result to that class and write its extra fields. Name and
// kind are set before registration; the callers fill in the rest afterwards, on a record that is
// already in the tables.
uint32_t TypesBuilder::makeType(Type::Kind kind, const char* name, std::size_t size) {
    const uint32_t handle = allocate(size);
    const uint32_t nameText = text(name);
    Type* type = static_cast<Type*>(at(handle));
    type->name = nameText;
    type->kind = kind;
    registerType(handle);
    return handle;
}

MemoryIndexType<Type> TypesBuilder::plain(Type::Kind kind, const char* name) {
    return MemoryIndexType<Type>(makeType(kind, name, sizeof(Type)));
}

// Integers get the larger IntType record, which has room for the sign flag. For other kinds
// isUnsigned is ignored, since writing it would go past the end of a BuiltinType.
MemoryIndexType<Type> TypesBuilder::builtin(Type::Kind kind, const char* name, uint32_t size,
                                            bool isUnsigned) {
    const bool isInt = kind == Type::kInt;
    const uint32_t handle = makeType(kind, name, isInt ? sizeof(IntType) : sizeof(BuiltinType));
    auto* type = static_cast<BuiltinType*>(at(handle));
    type->size = size;
    if (isInt) static_cast<IntType*>(type)->isUnsigned = isUnsigned ? 1 : 0;
    return MemoryIndexType<Type>(handle);
}

// The target is stored as the interned name of a type, not as a handle to its record. Types can
// therefore be made in any order and can refer to each other, as a class and the pointer type of
// its own methods do.
MemoryIndexType<Type> TypesBuilder::referring(Type::Kind kind, const char* name,
                                              const char* target) {
    const uint32_t handle = makeType(kind, name, sizeof(ReferringType));
    const uint32_t word = text(target);
    static_cast<ReferringType*>(at(handle))->target.word = word;
    return MemoryIndexType<Type>(handle);
}

MemoryIndexType<Type> TypesBuilder::range(const char* name, const char* element, int32_t low,
                                          int32_t high) {
    const uint32_t handle = makeType(Type::kRange, name, sizeof(RangeType));
    const uint32_t word = text(element);
    auto* type = static_cast<RangeType*>(at(handle));
    type->target.word = word;
    type->low = low;
    type->high = high;
    return MemoryIndexType<Type>(handle);
}

// Both bounds are stored as given and belong to the array: a four-element array has low 0 and high
// 3. Element and index types are linked by name.
MemoryIndexType<Type> TypesBuilder::array(const char* name, const char* element, int32_t low,
                                          int32_t high, const char* index) {
    const uint32_t handle = makeType(Type::kArray, name, sizeof(ArrayType));
    const uint32_t elementWord = text(element);
    const uint32_t indexWord = text(index);
    auto* type = static_cast<ArrayType*>(at(handle));
    type->target.word = elementWord;
    type->low = low;
    type->high = high;
    type->index.word = indexWord;
    return MemoryIndexType<Type>(handle);
}

// Describes a pointer to member: target is the type of the member and base the class it belongs
// to, both by name. For an int member of 3Foo these are "i" and "3Foo".
MemoryIndexType<Type> TypesBuilder::offset(const char* name, const char* target,
                                           const char* base) {
    const uint32_t handle = makeType(Type::kOffset, name, sizeof(OffsetType));
    const uint32_t targetWord = text(target);
    const uint32_t baseWord = text(base);
    auto* type = static_cast<OffsetType*>(at(handle));
    type->target.word = targetWord;
    type->base.word = baseWord;
    return MemoryIndexType<Type>(handle);
}

MemoryIndexType<Type> TypesBuilder::enumeration(
    const char* name, const char* tag, std::initializer_list<std::pair<const char*, uint32_t>> values,
    const char* secondText) {
    const uint32_t handle = makeType(Type::kEnum, name, sizeof(EnumType));
    const uint32_t tagText = text(tag);
    const uint32_t second = text(secondText);
    auto* type = static_cast<EnumType*>(at(handle));
    type->tag = tagText;
    type->secondText = second;
    for (const auto& value : values) {
        // Elements keep the order of the initializer list. The name is interned between creating
        // the element and fetching its address, so the element is held by handle until then.
        const uint32_t element =
            appendElement(handle, listOffset(&EnumType::values), sizeof(EnumTypeValue));
        const uint32_t valueName = text(value.first);
        auto* record = static_cast<EnumTypeValue*>(at(element));
        record->name = valueName;
        record->value = value.second;
    }
    return MemoryIndexType<Type>(handle);
}

MemoryIndexType<Type> TypesBuilder::functionType(const char* name, const char* returnType,
                                                 std::initializer_list<const char*> arguments,
                                                 bool varargs, const char* classType) {
    // A class name makes the record a method type, which has one more field than a function type.
    // Kind, allocated size and the later write of classType all hang on this one flag and have to
    // agree.
    const bool isMethod = classType != nullptr;
    const uint32_t handle = makeType(isMethod ? Type::kMethod : Type::kFunction, name,
                                     isMethod ? sizeof(MethodType) : sizeof(FunctionType));
    const uint32_t returnWord = text(returnType);
    const uint32_t classWord = text(classType);
    auto* type = static_cast<FunctionType*>(at(handle));
    type->target.word = returnWord;
    type->hasVarargs = varargs ? 1 : 0;
    if (isMethod) static_cast<MethodType*>(type)->classType.word = classWord;
    // For a method the caller lists the object pointer too, as nothing is added here: set(int) of
    // 3Foo is made with the arguments "P3Foo" and "i".
    for (const char* argument : arguments) {
        const uint32_t element =
            appendElement(handle, listOffset(&FunctionType::arguments), sizeof(FunctionTypeArgument));
        const uint32_t word = text(argument);
        static_cast<FunctionTypeArgument*>(at(element))->type.word = word;
    }
    return MemoryIndexType<Type>(handle);
}

// The record is registered before it has members. The returned builder refers back to this
// TypesBuilder and appends to the record through its handle, so the TypesBuilder must outlive it.
CompoundBuilder TypesBuilder::compound(Type::Kind kind, const char* name, const char* tag,
                                       uint32_t size) {
    const uint32_t handle = makeType(kind, name, sizeof(CompoundType));
    const uint32_t tagText = text(tag);
    auto* type = static_cast<CompoundType*>(at(handle));
    type->size = size;
    type->tag = tagText;
    return CompoundBuilder(*this, handle);
}

// ----------------------------------------------------------- class members

CompoundBuilder& CompoundBuilder::base(const char* type, const Bytes& position,
                                       unsigned visibility, unsigned virtuality) {
    const uint32_t element =
        builder.appendElement(handle, listOffset(&CompoundType::bases), sizeof(BaseClass));
    const uint32_t word = builder.text(type);
    const uint32_t bytes = builder.bytes(position);
    auto* record = static_cast<BaseClass*>(builder.at(element));
    record->type.word = word;
    record->bytePosition = bytes;
    // Visibility takes the low four bits and virtuality the high four: visibility 1 with
    // virtuality 2 gives 0x21.
    record->visibilityVirtuality = uint8_t((visibility & 0x0F) | (virtuality << 4));
    return *this;
}

CompoundBuilder& CompoundBuilder::field(const char* name, const char* type, uint32_t offset,
                                        uint32_t byteSize, unsigned visibility) {
    const uint32_t element =
        builder.appendElement(handle, listOffset(&CompoundType::fields), sizeof(CompoundTypeField));
    const uint32_t word = builder.text(type);
    const uint32_t nameText = builder.text(name);
    // The position is stored as a location expression, not as a number: offset 4 becomes the bytes
    // 23 04.
    const uint32_t position = builder.bytes(plusUconst(offset));
    auto* record = static_cast<CompoundTypeField*>(builder.at(element));
    record->type.word = word;
    record->name = nameText;
    record->bytePosition = position;
    record->byteSize = byteSize;
    // The 0x10 in the high half sets fields placed in the object apart from static ones, which
    // staticField() stores with a high half of 0.
    record->visibilityKind = uint8_t((visibility & 0x0F) | 0x10);
    return *this;
}

CompoundBuilder& CompoundBuilder::staticField(const char* name, const char* type,
                                              const char* physName, const char* demangled,
                                              unsigned visibility) {
    // Static fields share the list with ordinary ones. They get a physical name in place of a
    // position, and bytePosition and byteSize stay 0 from the allocation.
    const uint32_t element =
        builder.appendElement(handle, listOffset(&CompoundType::fields), sizeof(CompoundTypeField));
    const uint32_t word = builder.text(type);
    const uint32_t nameText = builder.text(name);
    const uint32_t physText = builder.text(physName);
    const uint32_t demangledText = builder.text(demangled);
    auto* record = static_cast<CompoundTypeField*>(builder.at(element));
    record->type.word = word;
    record->name = nameText;
    record->physName = physText;
    record->demangledName = demangledText;
    record->visibilityKind = uint8_t(visibility & 0x0F);
    return *this;
}

// The signature comes from a separate function type that is named here and may be made later.
// Flags are stored unchanged, so the caller packs them. An empty vtableOffset leaves handle 0 in
// the record.
CompoundBuilder& CompoundBuilder::method(const char* name, const char* methodType, uint16_t flags,
                                         const char* physName, const char* demangled,
                                         const char* context, const Bytes& vtableOffset) {
    const uint32_t element =
        builder.appendElement(handle, listOffset(&CompoundType::methods), sizeof(CompoundTypeMethod));
    const uint32_t typeWord = builder.text(methodType);
    const uint32_t contextWord = builder.text(context);
    const uint32_t nameText = builder.text(name);
    const uint32_t physText = builder.text(physName);
    const uint32_t demangledText = builder.text(demangled);
    const uint32_t offsetBytes = builder.bytes(vtableOffset);
    auto* record = static_cast<CompoundTypeMethod*>(builder.at(element));
    record->methodType.word = typeWord;
    record->context.word = contextWord;
    record->name = nameText;
    record->physName = physText;
    record->demangledName = demangledText;
    record->virtualTableOffset = offsetBytes;
    record->flags = flags;
    return *this;
}

// Just sets the flag: the size and tag given to compound() stay, and the record keeps its place in
// the tables beside a full definition of the same name.
CompoundBuilder& CompoundBuilder::forwardDeclaration() {
    static_cast<CompoundType*>(builder.at(handle))->forwardDecl = 1;
    return *this;
}

CompoundBuilder& CompoundBuilder::rank(uint32_t value) {
    static_cast<CompoundType*>(builder.at(handle))->rank = value;
    return *this;
}

CompoundBuilder& CompoundBuilder::vptrBase(const char* type) {
    const uint32_t word = builder.text(type);
    static_cast<CompoundType*>(builder.at(handle))->vptrBase.word = word;
    return *this;
}

CompoundBuilder& CompoundBuilder::nameSpace(const char* value) {
    const uint32_t word = builder.text(value);
    static_cast<CompoundType*>(builder.at(handle))->nameSpace = word;
    return *this;
}

// ------------------------------------------------- names, functions, vars

MemoryIndexType<NameInfo> TypesBuilder::typeName(const char* name, const char* type,
                                                 const char* file, uint32_t line, uint8_t kind) {
    const uint32_t handle = allocate(sizeof(NameInfo));
    const uint32_t typeWord = text(type);
    const uint32_t nameText = text(name);
    const uint32_t fileText = text(file);
    auto* info = static_cast<NameInfo*>(at(handle));
    info->type.word = typeWord;
    info->name = nameText;
    info->file = fileText;
    info->line = line;
    info->kind = kind;
    // Registration comes last, once the name and the other fields are in the record.
    registerRecord<NameInfo>(handle, 0);
    return MemoryIndexType<NameInfo>(handle);
}

FunctionBuilder TypesBuilder::function(const char* mangled, const char* demangled,
                                       const char* returnType, const char* file, uint32_t line,
                                       uint32_t start, uint32_t end) {
    const uint32_t handle = allocate(sizeof(Function));
    const uint32_t mangledText = text(mangled);
    const uint32_t demangledText = text(demangled);
    const uint32_t returnWord = text(returnType);
    const uint32_t fileText = text(file);
    auto* record = static_cast<Function*>(at(handle));
    record->mangledName = mangledText;
    record->demangledName = demangledText;
    record->returnType.word = returnWord;
    record->file = fileText;
    record->line = line;
    record->startAddress = start;
    record->endAddress = end;
    // Start and end are stored as given and the shift is kept beside them, so a record holds the
    // addresses of the object file together with what loading adds to them.
    record->loadShift = currentShift();
    registerRecord<Function>(handle, 0);
    return FunctionBuilder(*this, handle);
}

MemoryIndexType<Variable> TypesBuilder::variable(const char* mangled, const char* demangled,
                                                 const char* type, const char* file,
                                                 uint32_t line, const Bytes& location,
                                                 unsigned kind, unsigned linkage) {
    const uint32_t handle = allocate(sizeof(Variable));
    const uint32_t typeWord = text(type);
    const uint32_t mangledText = text(mangled);
    const uint32_t demangledText = text(demangled);
    const uint32_t fileText = text(file);
    const uint32_t locationBytes = bytes(location);
    auto* record = static_cast<Variable*>(at(handle));
    record->type.word = typeWord;
    record->mangledName = mangledText;
    record->demangledName = demangledText;
    record->file = fileText;
    record->line = line;
    record->location = locationBytes;
    record->loadShift = currentShift();
    // Kind goes into the high four bits and linkage into the low four: kind 3 with linkage 1 gives
    // 0x31. A kind above 15 would lose its upper bits in the cast.
    record->kindLinkage = uint8_t((kind << 4) | (linkage & 0x0F));
    registerRecord<Variable>(handle, 0);
    return MemoryIndexType<Variable>(handle);
}

void TypesBuilder::write(const std::string& path) { database->write(path.c_str()); }

// --------------------------------------------------------- function parts

FunctionBuilder& FunctionBuilder::parameter(const char* name, const char* type, const char* file,
                                            uint32_t line, const Bytes& location, uint32_t kind) {
    // Parameters keep the order of the calls, so chain them in the order of the signature. They
    // belong to the function's list and are not entered in any table.
    const uint32_t element = builder.appendElement(handle, listOffset(&Function::parameters),
                                                   sizeof(FunctionParameter));
    const uint32_t typeWord = builder.text(type);
    const uint32_t nameText = builder.text(name);
    const uint32_t fileText = builder.text(file);
    const uint32_t locationBytes = builder.bytes(location);
    auto* record = static_cast<FunctionParameter*>(builder.at(element));
    record->type.word = typeWord;
    record->name = nameText;
    record->file = fileText;
    record->line = line;
    record->location = locationBytes;
    record->kind = kind;
    return *this;
}

FunctionBuilder& FunctionBuilder::frameBase(const Bytes& value) {
    const uint32_t word = builder.bytes(value);
    static_cast<Function*>(builder.at(handle))->frameBase = word;
    return *this;
}

FunctionBuilder& FunctionBuilder::linkage(uint32_t value) {
    static_cast<Function*>(builder.at(handle))->linkage = value;
    return *this;
}

// The path says which nested block gets the variable: {} is the outermost block, {0} its first
// child and {0, 0} the first child of that. Blocks missing on the way are created, so the first
// local of a function needs no preparation.
FunctionBuilder& FunctionBuilder::local(const std::vector<unsigned>& path, const char* name,
                                        const char* type, const Bytes& location, unsigned kind) {
    auto* function = static_cast<Function*>(builder.at(handle));
    // The outermost block is made on first use. The function is looked up anew after the
    // allocation, both to store the handle and to read it back.
    if (function->block == 0) {
        const uint32_t outermost = builder.allocate(sizeof(Block));
        static_cast<Block*>(builder.at(outermost))->function = handle;
        static_cast<Function*>(builder.at(handle))->block = outermost;
    }
    uint32_t block = static_cast<Function*>(builder.at(handle))->block;
    for (unsigned index : path) {
        // The index-th nested block, added when missing.
        uint32_t child = static_cast<Block*>(builder.at(block))->blocks.first;
        // Follows the sibling links until the index is used up or the chain ends. An index past
        // the end gives 0 and leads to one new block at the end, however large it was: index 5
        // among two children makes the third.
        for (unsigned i = 0; i < index && child != 0; ++i)
            child = static_cast<Block*>(builder.at(child))->nextSibling;
        if (child == 0) {
            // appendElement() links through word 0 of the block, and the walk above follows the
            // same link as nextSibling.
            child = builder.appendElement(block, listOffset(&Block::blocks), sizeof(Block));
            auto* made = static_cast<Block*>(builder.at(child));
            made->function = handle;
            made->parentBlock = block;
        }
        block = child;
    }
    // A local belongs to its block alone: it is not registered in the variable tables, and its
    // loadShift stays 0. Its plain name goes into mangledName, and the block handle leads back to
    // the enclosing function.
    const uint32_t element = builder.appendElement(block, listOffset(&Block::variables), sizeof(Variable));
    const uint32_t typeWord = builder.text(type);
    const uint32_t nameText = builder.text(name);
    const uint32_t locationBytes = builder.bytes(location);
    auto* variable = static_cast<Variable*>(builder.at(element));
    variable->type.word = typeWord;
    variable->mangledName = nameText;
    variable->block = block;
    variable->location = locationBytes;
    variable->kindLinkage = uint8_t(kind << 4);
    return *this;
}

}  // namespace types_test
