// The record maker of types databases (see TypesBuilder.h).
#include "types/build/TypesBuilder.h"

#include <cstddef>
#include <cstring>

#include "storage/indexed_memory/CountedString.h"
#include "types/TypesDataOnDisk.h"

namespace _jyx_telva_v2 {
namespace types {
namespace build {

using _jyx_telva_utl::Local;
using _jyx_telva_utl::indexed_memory::CountedBinaryData;
using _jyx_telva_utl::indexed_memory::IndexedMemory;
using _jyx_telva_v2::types::AccessIndexedType;
using _jyx_telva_v2::types::SetCurrentTypesData;
using _jyx_telva_v2::types::impl::TypeUtilities;
using namespace _jyx_telva_v2::types::ondisk;

namespace {
// Word 0 of a list element: the next element.
void setNext(void* element, uint32_t next) { std::memcpy(element, &next, sizeof next); }
}  // namespace

// Encodes the offset as a location expression with seven bits per byte, low bits first, and the
// high bit set on every byte but the last. For 300 (0x12C) the first pass gives 0x2C with 2 left
// over, so it becomes 0xAC, and the second gives 0x02: bytes 23 AC 02.
Bytes plusUconst(uint32_t offset) {
    Bytes bytes{0x23};  // DW_OP_plus_uconst, then unsigned LEB128
    // The test comes at the end so that offset 0 still gets its one operand byte, 23 00.
    do {
        uint8_t byte = offset & 0x7F;
        offset >>= 7;
        if (offset != 0) byte |= 0x80;
        bytes.push_back(byte);
    } while (offset != 0);
    return bytes;
}

// The operand is written low byte first whatever the host's byte order: 0x1234 gives 03 34 12 00
// 00.
Bytes addressLocation(uint32_t address) {
    Bytes bytes{0x03};  // DW_OP_addr, then the 4-byte address
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(address >> (8 * i)));
    return bytes;
}

// ------------------------------------------------------------------ builder

TypesBuilder::TypesBuilder()
    : database(TypesData::create()), hasObjectFile(false), registration(true), loadShift(0) {}

// Starts with no object file chosen even if the database already holds some, so records go to the
// root tables only until objectFile is called.
TypesBuilder::TypesBuilder(TypesData* existing)
    : database(existing), hasObjectFile(false), registration(true), loadShift(0) {}

// Does not save the database; call write first if a file is wanted.
TypesBuilder::~TypesBuilder() {}

// Turns a handle into a pointer for immediate use. The makers here keep handles, not pointers,
// across steps that allocate or intern, and call this again afterwards; new makers should keep to
// that order.
void* TypesBuilder::at(uint32_t handle) { return database->getIndexedMemory()->deref(handle); }

// Other code here counts on the zero fill: appendElement takes a zero first word as an empty list,
// outermostBlock takes a zero block word as "not made yet", and fields that a maker does not set
// stay 0.
uint32_t TypesBuilder::allocate(std::size_t bytes) {
    // The derived indexes no longer show every record.
    database->rebuildSourcesInfo();
    IndexedMemory* heap = database->getIndexedMemory();
    const uint32_t handle = heap->alloc(bytes);
    std::memset(heap->deref(handle), 0, bytes);
    return handle;
}

// internString is given no database, so the right one must be made current first. Call this once
// for each field that stores the result, even for equal texts, because each field owns one
// reference.
uint32_t TypesBuilder::text(const char* value) {
    SetCurrentTypesData bind(database);
    return TypeUtilities::internString(value);
}

uint32_t TypesBuilder::bytes(const Bytes& value) {
    // Handle 0 stands for "no bytes", so an empty block is never stored as a record of its own.
    if (value.empty()) return 0;
    SetCurrentTypesData bind(database);
    CountedBinaryData holder;
    holder.doSet(value.data(), uint32_t(value.size()));
    return holder.createSpecialCountedBinaryData().getIndex();
}

// Lists are singly linked, with the first and last handles side by side in the owner at
// listOffset. Appending A to an empty list sets first and last to A; appending B then sets A's
// next word to B and last to B. Keeping the last handle avoids a walk and preserves the order of
// the calls.
uint32_t TypesBuilder::appendElement(uint32_t owner, std::size_t listOffset, std::size_t size) {
    // Allocate before taking the owner's address, so that the list pointer below is not held
    // across an allocation.
    const uint32_t element = allocate(size);
    auto* list = reinterpret_cast<uint32_t*>(static_cast<char*>(at(owner)) + listOffset);
    if (list[0] == 0) {
        list[0] = element;
    } else {
        // The old last element is linked before list[1] is overwritten, since that word is the
        // only direct way to it. The new element's own next word is already 0 and ends the list.
        setNext(at(list[1]), element);
    }
    list[1] = element;
    return element;
}

// Selects the object file for the records made from now on; records made earlier keep their tables
// and their load shift. The path must not be null, since it is copied into a std::string.
void TypesBuilder::objectFile(const char* path, const char* format, int32_t loadAddress,
                              int32_t vma) {
    // An existing object file may be relocated: its records' addresses move.
    database->rebuildSourcesInfo();
    AccessIndexedType<TypesDataOnDisk> root = database->getTypesDataOnDisk();
    root->objects.addObjectData(path, format, loadAddress, vma);
    // Path and format are kept as the keys by which enterRecord finds the object file's tables
    // again for each record.
    objectPath = path;
    // A std::string cannot be assigned from a null pointer, hence the test.
    objectFormat = format == nullptr ? "" : format;
    hasObjectFile = true;
    // The subtraction is done unsigned so that it wraps instead of overflowing a signed type. Load
    // address 0x1000 with vma 0 gives 0x1000; load address 0 with vma 0x1000 gives -0x1000.
    loadShift = int32_t(uint32_t(loadAddress) - uint32_t(vma));
}

// The stored path and format may stay as they are, because they are read only while hasObjectFile
// is set. The shift has to be cleared, because makeFunction and fillVariable read it without that
// test.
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

// Each kind has two specializations, one for the root and one for an object file's data, and both
// must map a number to the same table. The general template has no body, so a new record kind
// needs its own pair.
template <>
NamedObjectsTable<Type>& tableOf<Type>(TypesDataOnDisk& root, int which) {
    return which == 0 ? root.taggedTypes : root.untaggedTypes;
}
template <>
NamedObjectsTable<Type>& tableOf<Type>(ObjectFileData& data, int which) {
    return which == 0 ? data.taggedTypes : data.untaggedTypes;
}
// Names, functions and variables have a single table each, so the number is ignored here and in
// the specializations below.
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

// Types: 0 the tagged table (classes, unions, enums), 1 the untagged one.
template <class T>
int tableNumber(const T*) {
    return 0;
}
// Reads the kind from the record, so the kind must be stored before this is called.
template <>
int tableNumber<Type>(const Type* type) {
    return type->isCompound() || type->getKind() == Type::kEnum ? 0 : 1;
}
}  // namespace

template <class T>
void TypesBuilder::registerRecord(uint32_t handle, int which) {
    // With registration off the record still exists and its handle is valid, but no table leads to
    // it. enterUnique can enter it later.
    if (!registration) return;
    enterRecord<T>(handle, which, false);
}

// Puts the record into the root table, or finds its equal there, and then into the current object
// file's table. Callers must go on with the returned handle, because with unique the one passed in
// may have been destroyed.
template <class T>
uint32_t TypesBuilder::enterRecord(uint32_t handle, int which, bool unique) {
    using _jyx_telva_v2::types::impl::RecordTraits;
    AccessIndexedType<TypesDataOnDisk> root = database->getTypesDataOnDisk();
    MemoryIndexType<T> record(handle);
    NamedObjectsTable<T>& rootTable = tableOf<T>(*root.get(), which);
    // The search is made only on request. Plain registration accepts a record even if an equal one
    // is present, so the handle its caller holds stays the right one.
    const MemoryIndexType<T> equal =
        unique ? rootTable.findIdentical(record) : MemoryIndexType<T>();
    // A match with the handle itself is not a duplicate; without the second test a record already
    // in the table would be destroyed as its own copy.
    if (equal.getIndex() != 0 && equal.getIndex() != handle) {
        // From here on the handle passed in is dead, and record names the surviving one. That one
        // is in the root table already, so the append and the lock correction below are skipped.
        RecordTraits<T>::destroy(handle);
        record = equal;
    } else {
        // The append takes a lock that is given back at once. A new record's count goes 0, 1, 0
        // here, and then to 1 if an object file is chosen below.
        rootTable.appendAndLockUnique(record);
        // The root's entry does not count as a holder.
        _jyx_telva_v2::types::impl::dropLock(
            RecordTraits<T>::lockCount(*TypeUtilities::derefObject(record)));
    }
    if (hasObjectFile) {
        // Relies on objectFile having added this path and format to the same database.
        ObjectFileDataBundle* bundle = root->objects.findBundle(objectPath.c_str());
        tableOf<T>(*bundle->getObjectFileData(objectFormat.c_str()), which)
            .appendAndLockUnique(record);
    }
    return record.getIndex();
}

// Goes straight to enterRecord, so it works while registration is off. Fill the record completely
// first, since it is compared with the ones already entered. Returns 0 when the handle leads to no
// record.
template <class T>
uint32_t TypesBuilder::enterUnique(uint32_t handle) {
    SetCurrentTypesData bind(database);
    const T* record = TypeUtilities::derefObject<T>(handle);
    return record == nullptr ? 0 : enterRecord<T>(handle, tableNumber(record), true);
}

// The template's body is in this source file, so other files can link only against the kinds
// instantiated here.
template uint32_t TypesBuilder::enterUnique<Type>(uint32_t);
template uint32_t TypesBuilder::enterUnique<NameInfo>(uint32_t);
template uint32_t TypesBuilder::enterUnique<Function>(uint32_t);
template uint32_t TypesBuilder::enterUnique<Variable>(uint32_t);

void TypesBuilder::registerType(uint32_t handle) {
    registerRecord<Type>(handle, tableNumber(static_cast<const Type*>(at(handle))));
}

// Shared start of the type makers. The size is that of the full derived record, so callers can
// cast the slot and fill the rest. The record is already in its tables when this returns, with its
// remaining fields still 0.
uint32_t TypesBuilder::makeType(Type::Kind kind, const char* name, std::size_t size) {
    const uint32_t handle = allocate(size);
    const uint32_t nameText = text(name);
    Type* type = static_cast<Type*>(at(handle));
    type->name = nameText;
    // Must precede registerType, which picks the tagged or untagged table by the kind.
    type->kind = kind;
    registerType(handle);
    return handle;
}

MemoryIndexType<Type> TypesBuilder::plain(Type::Kind kind, const char* name) {
    return MemoryIndexType<Type>(makeType(kind, name, sizeof(Type)));
}

// Integers get the larger IntType record; isUnsigned has no effect for other kinds.
MemoryIndexType<Type> TypesBuilder::builtin(Type::Kind kind, const char* name, uint32_t size,
                                            bool isUnsigned) {
    const bool isInt = kind == Type::kInt;
    const uint32_t handle = makeType(kind, name, isInt ? sizeof(IntType) : sizeof(BuiltinType));
    auto* type = static_cast<BuiltinType*>(at(handle));
    type->size = size;
    // Guarded because other kinds were allocated at the size of BuiltinType, and the flag would
    // fall outside their record.
    if (isInt) static_cast<IntType*>(type)->isUnsigned = isUnsigned ? 1 : 0;
    return MemoryIndexType<Type>(handle);
}

// The target is stored as an interned name, not as a handle to a type record, so the target type
// may be made later or not at all.
MemoryIndexType<Type> TypesBuilder::referring(Type::Kind kind, const char* name,
                                              const char* target) {
    const uint32_t handle = makeType(kind, name, sizeof(ReferringType));
    const uint32_t word = text(target);
    static_cast<ReferringType*>(at(handle))->target.word = word;
    return MemoryIndexType<Type>(handle);
}

// The bounds are stored as given; neither their order nor their fit to the element type is
// checked.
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

// Without an index type its reference word stays 0.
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

MemoryIndexType<Type> TypesBuilder::offset(const char* name, const char* target, const char* base) {
    const uint32_t handle = makeType(Type::kOffset, name, sizeof(OffsetType));
    const uint32_t targetWord = text(target);
    const uint32_t baseWord = text(base);
    auto* type = static_cast<OffsetType*>(at(handle));
    type->target.word = targetWord;
    type->base.word = baseWord;
    return MemoryIndexType<Type>(handle);
}

MemoryIndexType<Type> TypesBuilder::enumeration(
    const char* name, const char* tag,
    std::initializer_list<std::pair<const char*, uint32_t>> values, const char* secondText,
    uint8_t size) {
    const uint32_t handle = makeType(Type::kEnum, name, sizeof(EnumType));
    const uint32_t tagText = text(tag);
    const uint32_t second = text(secondText);
    auto* type = static_cast<EnumType*>(at(handle));
    type->tag = tagText;
    type->secondText = second;
    type->enumSize = size;
    // Comes last because each call allocates; the type pointer must not be used after it.
    for (const auto& value : values) addEnumerator(handle, value.first, value.second);
    return MemoryIndexType<Type>(handle);
}

// A class type turns the function type into a method type, which changes both the kind and the
// size of the record.
MemoryIndexType<Type> TypesBuilder::functionType(const char* name, const char* returnType,
                                                 std::initializer_list<const char*> arguments,
                                                 bool varargs, const char* classType) {
    const bool isMethod = classType != nullptr;
    const uint32_t handle = makeType(isMethod ? Type::kMethod : Type::kFunction, name,
                                     isMethod ? sizeof(MethodType) : sizeof(FunctionType));
    const uint32_t returnWord = text(returnType);
    const uint32_t classWord = text(classType);
    auto* type = static_cast<FunctionType*>(at(handle));
    type->target.word = returnWord;
    type->hasVarargs = varargs ? 1 : 0;
    // Only a MethodType has room for this word; in a plain function type the write would pass the
    // end of the record.
    if (isMethod) static_cast<MethodType*>(type)->classType.word = classWord;
    // Arguments keep the order of the list, and a type given twice gets two elements.
    for (const char* argument : arguments) addArgument(handle, named(argument));
    return MemoryIndexType<Type>(handle);
}

// The class is registered before it has any members; the returned builder adds them to the same
// record through its handle.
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

CompoundBuilder& CompoundBuilder::base(const char* type, const Bytes& position, unsigned visibility,
                                       unsigned virtuality) {
    builder.addBase(handle, named(type), position, visibility, virtuality);
    return *this;
}

// Offset 8 is stored as the expression 23 08. Bit size and bit offset stay 0, so a bit field has
// to go through TypesBuilder::addField.
CompoundBuilder& CompoundBuilder::field(const char* name, const char* type, uint32_t offset,
                                        uint32_t byteSize, unsigned visibility) {
    FieldRecord field;
    field.name = name;
    field.type = named(type);
    field.position = plusUconst(offset);
    field.byteSize = byteSize;
    field.visibility = visibility;
    builder.addField(handle, field);
    return *this;
}

// No position is set; addField uses isStatic to leave that word 0 and to mark the member as
// static.
CompoundBuilder& CompoundBuilder::staticField(const char* name, const char* type,
                                              const char* physName, const char* demangled,
                                              unsigned visibility) {
    FieldRecord field;
    field.name = name;
    field.type = named(type);
    field.isStatic = true;
    field.physicalName = physName;
    field.demangledName = demangled;
    field.visibility = visibility;
    builder.addField(handle, field);
    return *this;
}

// Names left out, a missing context and an empty vtable offset all end up as 0 words in the
// record.
CompoundBuilder& CompoundBuilder::method(const char* name, const char* methodType, uint16_t flags,
                                         const char* physName, const char* demangled,
                                         const char* context, const Bytes& vtableOffset) {
    MethodRecord method;
    method.name = name;
    method.methodType = named(methodType);
    method.context = named(context);
    method.flags = flags;
    method.physicalName = physName;
    method.demangledName = demangled;
    method.virtualTableOffset = vtableOffset;
    builder.addMethod(handle, method);
    return *this;
}

CompoundBuilder& CompoundBuilder::forwardDeclaration() {
    static_cast<CompoundType*>(builder.at(handle))->forwardDecl = 1;
    return *this;
}

CompoundBuilder& CompoundBuilder::rank(uint32_t value) {
    static_cast<CompoundType*>(builder.at(handle))->rank = value;
    return *this;
}

CompoundBuilder& CompoundBuilder::vptrBase(const char* type) {
    // Interned before the record's address is taken, so no pointer is held across the interning.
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
    const uint32_t handle = makeTypeName(name, named(type), file, line, kind);
    registerRecord<NameInfo>(handle, 0);
    return MemoryIndexType<NameInfo>(handle);
}

// Linkage and frame base start as 0 and the parameter list empty; the returned builder fills them
// in the record that is already registered.
FunctionBuilder TypesBuilder::function(const char* mangled, const char* demangled,
                                       const char* returnType, const char* file, uint32_t line,
                                       uint32_t start, uint32_t end) {
    FunctionRecord function;
    function.mangledName = mangled;
    function.demangledName = demangled;
    function.returnType = named(returnType);
    function.file = file;
    function.line = line;
    function.start = start;
    function.end = end;
    const uint32_t handle = makeFunction(function);
    registerRecord<Function>(handle, 0);
    return FunctionBuilder(*this, handle);
}

// Makes a variable outside any block, which takes the current load shift whatever its kind. Locals
// go through FunctionBuilder::local.
MemoryIndexType<Variable> TypesBuilder::variable(const char* mangled, const char* demangled,
                                                 const char* type, const char* file, uint32_t line,
                                                 const Bytes& location, unsigned kind,
                                                 unsigned linkage) {
    VariableRecord variable;
    variable.name = mangled;
    variable.demangledName = demangled;
    variable.type = named(type);
    variable.file = file;
    variable.line = line;
    variable.location = location;
    variable.kind = kind;
    variable.linkage = linkage;
    const uint32_t handle = makeVariable(variable);
    registerRecord<Variable>(handle, 0);
    return MemoryIndexType<Variable>(handle);
}

// ----------------------------------------------------------- record makers

void TypesBuilder::addBase(uint32_t compound, TypeRef type, const Bytes& position,
                           unsigned visibility, unsigned virtuality) {
    // The element is linked into the class first and filled afterwards; its address is taken only
    // once all texts and bytes are stored. The other add methods follow the same order.
    const uint32_t element =
        appendElement(compound, listOffset(&CompoundType::bases), sizeof(BaseClass));
    const uint32_t word = reference(type);
    const uint32_t positionBytes = bytes(position);
    auto* record = static_cast<BaseClass*>(at(element));
    record->type.word = word;
    record->bytePosition = positionBytes;
    // Visibility takes the low four bits and virtuality the high four: 1 and 1 give 0x11, 1 and 0
    // give 0x01. Larger values lose their upper bits.
    record->visibilityVirtuality = uint8_t((visibility & 0x0F) | (virtuality << 4));
}

void TypesBuilder::addField(uint32_t compound, const FieldRecord& field) {
    const uint32_t element =
        appendElement(compound, listOffset(&CompoundType::fields), sizeof(CompoundTypeField));
    const uint32_t word = reference(field.type);
    const uint32_t nameText = text(field.name);
    // A position given for a static member is ignored rather than stored.
    const uint32_t position = field.isStatic ? 0 : bytes(field.position);
    const uint32_t physText = text(field.physicalName);
    const uint32_t demangledText = text(field.demangledName);
    auto* record = static_cast<CompoundTypeField*>(at(element));
    record->type.word = word;
    record->name = nameText;
    record->physName = physText;
    record->demangledName = demangledText;
    record->bytePosition = position;
    record->byteSize = field.byteSize;
    record->bitSize = field.bitSize;
    record->bitOffset = field.bitOffset;
    // Bit 0x10 marks a member with a position in the object: visibility 1 gives 0x11 for a data
    // member and 0x01 for a static one.
    record->visibilityKind = uint8_t((field.visibility & 0x0F) | (field.isStatic ? 0 : 0x10));
}

void TypesBuilder::addMethod(uint32_t compound, const MethodRecord& method) {
    const uint32_t element =
        appendElement(compound, listOffset(&CompoundType::methods), sizeof(CompoundTypeMethod));
    const uint32_t typeWord = reference(method.methodType);
    const uint32_t contextWord = reference(method.context);
    const uint32_t nameText = text(method.name);
    const uint32_t physText = text(method.physicalName);
    const uint32_t demangledText = text(method.demangledName);
    const uint32_t offsetBytes = bytes(method.virtualTableOffset);
    auto* record = static_cast<CompoundTypeMethod*>(at(element));
    record->methodType.word = typeWord;
    record->context.word = contextWord;
    record->name = nameText;
    record->physName = physText;
    record->demangledName = demangledText;
    record->virtualTableOffset = offsetBytes;
    record->flags = method.flags;
}

void TypesBuilder::addEnumerator(uint32_t enumeration, const char* name, uint32_t value) {
    // Values keep the order of the calls; repeated names or values are not looked for.
    const uint32_t element =
        appendElement(enumeration, listOffset(&EnumType::values), sizeof(EnumTypeValue));
    const uint32_t valueName = text(name);
    auto* record = static_cast<EnumTypeValue*>(at(element));
    record->name = valueName;
    record->value = value;
}

void TypesBuilder::addArgument(uint32_t functionType, TypeRef type) {
    const uint32_t element = appendElement(functionType, listOffset(&FunctionType::arguments),
                                           sizeof(FunctionTypeArgument));
    const uint32_t word = reference(type);
    static_cast<FunctionTypeArgument*>(at(element))->type.word = word;
}

// The result is in no table yet; function() registers it, and other callers can use enterUnique.
uint32_t TypesBuilder::makeFunction(const FunctionRecord& function) {
    const uint32_t handle = allocate(sizeof(Function));
    const uint32_t mangledText = text(function.mangledName);
    const uint32_t demangledText = text(function.demangledName);
    const uint32_t returnWord = reference(function.returnType);
    const uint32_t fileText = text(function.file);
    const uint32_t frameBytes = bytes(function.frameBase);
    auto* record = static_cast<Function*>(at(handle));
    record->mangledName = mangledText;
    record->demangledName = demangledText;
    record->returnType.word = returnWord;
    record->file = fileText;
    record->line = function.line;
    record->startAddress = function.start;
    record->endAddress = function.end;
    record->frameBase = frameBytes;
    record->linkage = function.linkage;
    // The addresses are stored unshifted with the shift beside them. It is the shift at the moment
    // of the call, so choose the object file first.
    record->loadShift = currentShift();
    return handle;
}

void TypesBuilder::addParameter(uint32_t function, const char* name, TypeRef type, const char* file,
                                uint32_t line, const Bytes& location, uint32_t kind) {
    const uint32_t element =
        appendElement(function, listOffset(&Function::parameters), sizeof(FunctionParameter));
    const uint32_t typeWord = reference(type);
    const uint32_t nameText = text(name);
    const uint32_t fileText = text(file);
    const uint32_t locationBytes = bytes(location);
    auto* record = static_cast<FunctionParameter*>(at(element));
    record->type.word = typeWord;
    record->name = nameText;
    record->file = fileText;
    record->line = line;
    record->location = locationBytes;
    record->kind = kind;
}

// The function's block word doubles as the "already made" mark, so repeated calls return the same
// block.
uint32_t TypesBuilder::outermostBlock(uint32_t function) {
    if (static_cast<Function*>(at(function))->block == 0) {
        const uint32_t outermost = allocate(sizeof(Block));
        static_cast<Block*>(at(outermost))->function = function;
        // The function's address is taken again here because the allocation came after the first
        // look.
        static_cast<Function*>(at(function))->block = outermost;
    }
    return static_cast<Function*>(at(function))->block;
}

// The new block becomes the last child of its parent. Its parent handle is set here, while an
// outermost block keeps 0 there.
uint32_t TypesBuilder::newBlock(uint32_t function, uint32_t parent) {
    const uint32_t block = appendElement(parent, listOffset(&Block::blocks), sizeof(Block));
    auto* made = static_cast<Block*>(at(block));
    made->function = function;
    made->parentBlock = parent;
    return block;
}

// Fills the same record for locals and globals. The handle must lead to a zeroed record, because
// without shifted the load shift is left untouched.
void TypesBuilder::fillVariable(uint32_t handle, const VariableRecord& fields, uint32_t block,
                                bool shifted) {
    const uint32_t typeWord = reference(fields.type);
    const uint32_t nameText = text(fields.name);
    const uint32_t demangledText = text(fields.demangledName);
    const uint32_t fileText = text(fields.file);
    const uint32_t locationBytes = bytes(fields.location);
    auto* record = static_cast<Variable*>(at(handle));
    record->type.word = typeWord;
    record->mangledName = nameText;
    record->demangledName = demangledText;
    record->file = fileText;
    record->line = fields.line;
    record->block = block;
    record->location = locationBytes;
    if (shifted) record->loadShift = currentShift();
    // Kind goes into the high four bits and linkage into the low four: kind 4 with linkage 0 gives
    // 0x40, kind 1 with linkage 2 gives 0x12.
    record->kindLinkage = uint8_t((fields.kind << 4) | (fields.linkage & 0x0F));
}

void TypesBuilder::addLocal(uint32_t block, const VariableRecord& variable) {
    const uint32_t element = appendElement(block, listOffset(&Block::variables), sizeof(Variable));
    // The range test depends on the kinds with a fixed address being numbered without gaps. Kind
    // 4, the default of FunctionBuilder::local, falls outside it and gets no shift.
    fillVariable(element, variable, block,
                 variable.kind >= Variable::kGlobal && variable.kind <= Variable::kLocalStatic);
}

uint32_t TypesBuilder::makeVariable(const VariableRecord& variable) {
    const uint32_t handle = allocate(sizeof(Variable));
    // Block 0 means the variable belongs to no block.
    fillVariable(handle, variable, 0, true);
    return handle;
}

uint32_t TypesBuilder::makeTypeName(const char* name, TypeRef type, const char* file, uint32_t line,
                                    uint8_t kind) {
    const uint32_t handle = allocate(sizeof(NameInfo));
    const uint32_t typeWord = reference(type);
    const uint32_t nameText = text(name);
    const uint32_t fileText = text(file);
    auto* info = static_cast<NameInfo*>(at(handle));
    info->type.word = typeWord;
    info->name = nameText;
    info->file = fileText;
    info->line = line;
    info->kind = kind;
    return handle;
}

void TypesBuilder::write(const std::string& path) { database->write(path.c_str()); }

// --------------------------------------------------------- function parts

FunctionBuilder& FunctionBuilder::parameter(const char* name, const char* type, const char* file,
                                            uint32_t line, const Bytes& location, uint32_t kind) {
    builder.addParameter(handle, name, named(type), file, line, location, kind);
    return *this;
}

// An empty value sets the word to 0, the same as no frame base.
FunctionBuilder& FunctionBuilder::frameBase(const Bytes& value) {
    const uint32_t word = builder.bytes(value);
    static_cast<Function*>(builder.at(handle))->frameBase = word;
    return *this;
}

FunctionBuilder& FunctionBuilder::linkage(uint32_t value) {
    static_cast<Function*>(builder.at(handle))->linkage = value;
    return *this;
}

// Walks from the outermost block, one nesting level for each index, and adds the variable where
// the path ends. An empty path means the outermost block itself; {0, 1} means the second child of
// its first child.
FunctionBuilder& FunctionBuilder::local(const std::vector<unsigned>& path, const char* name,
                                        const char* type, const Bytes& location, unsigned kind) {
    uint32_t block = builder.outermostBlock(handle);
    for (unsigned index : path) {
        // The index-th nested block, added when missing.
        uint32_t child = static_cast<Block*>(builder.at(block))->blocks.first;
        // Stops early when the siblings run out, leaving child at 0. One block is then appended,
        // so using indices in the order 0, 1, 2 puts each new block at its own index.
        for (unsigned i = 0; i < index && child != 0; ++i)
            child = static_cast<Block*>(builder.at(child))->nextSibling;
        if (child == 0) child = builder.newBlock(handle, block);
        block = child;
    }
    VariableRecord variable;
    variable.name = name;
    variable.type = named(type);
    variable.location = location;
    variable.kind = kind;
    // File, line, linkage and demangled name keep their defaults; to set them, call addLocal with
    // a full record.
    builder.addLocal(block, variable);
    return *this;
}

}  // namespace build
}  // namespace types
}  // namespace _jyx_telva_v2
