// Type records: storage access, references, properties, builtin kinds,
// equality, deletion and the one-line dumps (layouts in TypeRecords.h).
#include "types/TypeRecords.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "abi/ManglingParser.h"
#include "dwarf2/DwarfUtil.h"
#include "storage/indexed_memory/CountedString.h"
#include "types/TypeVisitors.h"
#include "types/TypesData.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace types {

// ---------------------------------------------------------------- layouts

// The records are laid over slot bytes; these offsets are the file format.
// offsetof on the derived record classes is supported by both compilers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace layout_checks {
using namespace ondisk;
// This and the following checks fix the records as they lie in a stored database, so moving,
// widening or adding a member is a change of file format and not just of code. Type references
// take one word because they hold a handle and not a pointer, which keeps the layouts equal on
// hosts with 4-byte and 8-byte pointers.
static_assert(sizeof(TypeReference) == 4, "a type reference is one word");
// The shared header fills 16 bytes: enumSize is a single byte at 13 and the rest up to 16 is
// padding. The records built on the header therefore put their own first member at offset 16, as
// the checks below confirm for target, size and values.
static_assert(sizeof(Type) == 16 && offsetof(Type, rank) == 4 && offsetof(Type, lockCount) == 8 &&
                  offsetof(Type, kind) == 12 && offsetof(Type, enumSize) == 13,
              "type header");
static_assert(sizeof(ReferringType) == 20 && offsetof(ReferringType, target) == 16, "referring");
static_assert(sizeof(BuiltinType) == 20 && offsetof(BuiltinType, size) == 16, "builtin");
// The one-byte isUnsigned sits at 20, right after the 20 bytes of the builtin part, and padding
// brings the record to 24.
static_assert(sizeof(IntType) == 24 && offsetof(IntType, isUnsigned) == 20, "int");
static_assert(sizeof(RangeType) == 28 && offsetof(RangeType, low) == 20 &&
                  offsetof(RangeType, high) == 24,
              "range");
static_assert(sizeof(ArrayType) == 32 && offsetof(ArrayType, index) == 28, "array");
static_assert(sizeof(SetType) == 20, "set");
static_assert(sizeof(OffsetType) == 24 && offsetof(OffsetType, base) == 20, "offset");
static_assert(sizeof(EnumType) == 32 && offsetof(EnumType, values) == 16 &&
                  offsetof(EnumType, tag) == 24 && offsetof(EnumType, secondText) == 28,
              "enum");
// The argument list is two words, at 20 to 27, and hasVarargs follows at 28. Three bytes of
// padding complete the 32, and MethodType relies on that total: its classType starts at 32 and
// must not slip into the padding.
static_assert(sizeof(FunctionType) == 32 && offsetof(FunctionType, arguments) == 20 &&
                  offsetof(FunctionType, hasVarargs) == 28,
              "function type");
static_assert(sizeof(MethodType) == 36 && offsetof(MethodType, classType) == 32, "method type");
// The three member lists take 8 bytes each, at 20, 28 and 36, and four single words follow at 44,
// 48, 52 and 56, which gives 60 bytes. A change to the size of a list would move each member
// behind it.
static_assert(sizeof(CompoundType) == 60 && offsetof(CompoundType, size) == 16 &&
                  offsetof(CompoundType, bases) == 20 && offsetof(CompoundType, fields) == 28 &&
                  offsetof(CompoundType, methods) == 36 && offsetof(CompoundType, tag) == 44 &&
                  offsetof(CompoundType, nameSpace) == 48 &&
                  offsetof(CompoundType, vptrBase) == 52 &&
                  offsetof(CompoundType, forwardDecl) == 56,
              "compound");
static_assert(sizeof(EnumTypeValue) == 12 && offsetof(EnumTypeValue, value) == 8, "enumerator");
static_assert(sizeof(FunctionTypeArgument) == 8, "argument");
static_assert(sizeof(BaseClass) == 16 && offsetof(BaseClass, bytePosition) == 8 &&
                  offsetof(BaseClass, visibilityVirtuality) == 12,
              "base class");
// The last word of a field is shared by two one-byte members, bitOffset at 32 and visibilityKind
// at 33. Padding fills it up to 36.
static_assert(sizeof(CompoundTypeField) == 36 && offsetof(CompoundTypeField, bytePosition) == 20 &&
                  offsetof(CompoundTypeField, byteSize) == 24 &&
                  offsetof(CompoundTypeField, bitSize) == 28 &&
                  offsetof(CompoundTypeField, bitOffset) == 32 &&
                  offsetof(CompoundTypeField, visibilityKind) == 33,
              "field");
static_assert(sizeof(CompoundTypeMethod) == 36 && offsetof(CompoundTypeMethod, context) == 8 &&
                  offsetof(CompoundTypeMethod, virtualTableOffset) == 24 &&
                  offsetof(CompoundTypeMethod, secondBlock) == 28 &&
                  offsetof(CompoundTypeMethod, flags) == 32,
              "method");
// Between startAddress at 36 and loadShift at 44 there is room for two 32-bit words, the start and
// the end address. Program addresses are thus stored in 32 bits, whatever the pointer size of the
// host.
static_assert(sizeof(Function) == 56 && offsetof(Function, mangledName) == 8 &&
                  offsetof(Function, returnType) == 16 && offsetof(Function, file) == 20 &&
                  offsetof(Function, block) == 28 && offsetof(Function, frameBase) == 32 &&
                  offsetof(Function, startAddress) == 36 && offsetof(Function, loadShift) == 44 &&
                  offsetof(Function, lockCount) == 48 && offsetof(Function, linkage) == 52,
              "function");
static_assert(sizeof(FunctionParameter) == 28 && offsetof(FunctionParameter, location) == 20 &&
                  offsetof(FunctionParameter, kind) == 24,
              "parameter");
static_assert(sizeof(Block) == 28 && offsetof(Block, blocks) == 4 &&
                  offsetof(Block, variables) == 12 && offsetof(Block, function) == 20 &&
                  offsetof(Block, parentBlock) == 24,
              "block");
static_assert(sizeof(Variable) == 44 && offsetof(Variable, mangledName) == 8 &&
                  offsetof(Variable, block) == 24 && offsetof(Variable, location) == 28 &&
                  offsetof(Variable, loadShift) == 32 && offsetof(Variable, lockCount) == 36 &&
                  offsetof(Variable, kindLinkage) == 40,
              "variable");
static_assert(sizeof(NameInfo) == 24 && offsetof(NameInfo, name) == 4 &&
                  offsetof(NameInfo, file) == 8 && offsetof(NameInfo, lockCount) == 16 &&
                  offsetof(NameInfo, kind) == 20,
              "name info");
static_assert(sizeof(FileLineInfo) == 8, "file and line");
}  // namespace layout_checks
#pragma GCC diagnostic pop

namespace impl {

using _jyx_telva_utl::CurrentExceptionKeeper;
using _jyx_telva_utl::indexed_memory::CountedBinaryData;
using _jyx_telva_utl::indexed_memory::CountedBinaryDataHandle;
using _jyx_telva_utl::indexed_memory::CountedBinaryDataRecord;
using _jyx_telva_utl::indexed_memory::CountedString;
using _jyx_telva_utl::indexed_memory::CountedStringHandle;
using _jyx_telva_utl::indexed_memory::CountedStringRecord;

// ---------------------------------------------------------- TypeUtilities

std::size_t TypeUtilities::getRecordSize(unsigned kind) {
    using ondisk::Type;
    // The kind byte is masked first, so bits outside the mask do not influence the size. A kind
    // without a case of its own counts as a bare 16-byte header, which means that no member beyond
    // the header is assumed to exist for it.
    switch (kind & Type::kKindMask) {
        case Type::kTypedef:
        case Type::kConst:
        case Type::kVolatile:
        case Type::kPointer:
        case Type::kReference:
            return sizeof(ondisk::ReferringType);
        case Type::kInt:
            return sizeof(ondisk::IntType);
        case Type::kFloat:
        case Type::kComplex:
        case Type::kBool:
            return sizeof(ondisk::BuiltinType);
        case Type::kRange:
            return sizeof(ondisk::RangeType);
        case Type::kArray:
            return sizeof(ondisk::ArrayType);
        case Type::kSet:
            return sizeof(ondisk::SetType);
        case Type::kOffset:
            return sizeof(ondisk::OffsetType);
        case Type::kEnum:
            return sizeof(ondisk::EnumType);
        case Type::kFunction:
            return sizeof(ondisk::FunctionType);
        case Type::kMethod:
            return sizeof(ondisk::MethodType);
        case Type::kStruct:
        case Type::kClass:
        case Type::kUnion:
        case Type::kUnion2:
            return sizeof(ondisk::CompoundType);
        default:
            return sizeof(Type);
    }
}

uint64_t TypeUtilities::damagedHandles = 0;
uint32_t TypeUtilities::firstDamagedHandle = 0;

// Resolves a handle in two steps, because the size needed is known only after the kind has been
// read. The slot must first hold the 16-byte header; then its size is compared with the full
// record of that kind. For example, a 16-byte slot whose kind says struct would need 60 bytes, so
// the handle is noted as damaged and the result is null. Callers may therefore cast the result by
// its kind and read the members of that record.
ondisk::Type* TypeUtilities::derefType(uint32_t handle) {
    auto* type = static_cast<ondisk::Type*>(derefSlot(handle, sizeof(ondisk::Type)));
    if (type == nullptr) return nullptr;
    const std::size_t needed = getRecordSize(type->kind);
    // Kinds that consist of the header alone need no second look, since derefSlot was already
    // asked for that size.
    if (needed > sizeof(ondisk::Type) && getIndexedMemory()->getSlotSize(handle) < needed) {
        noteDamagedHandle(handle);
        return nullptr;
    }
    return type;
}

// Gives the text inside the slot, or null when no terminator lies within it. The minimum size
// asked for is the record header plus one byte, enough for an empty text. With 8 bytes left after
// the header, a text of up to 7 characters is accepted, while 8 characters without a zero are
// refused, so that callers can use the result as an ordinary C string.
const char* TypeUtilities::derefString(uint32_t handle) {
    auto* record =
        static_cast<const CountedStringRecord*>(derefSlot(handle, sizeof(CountedStringRecord) + 1));
    if (record == nullptr) return nullptr;
    const std::size_t room = getIndexedMemory()->getSlotSize(handle) - sizeof(CountedStringRecord);
    const char* text = record->getText();
    return strnlen(text, room) < room ? text : nullptr;
}

// Needs just the record header, so the hash is available without a check of the text behind it.
// The result 0 also stands for a handle that leads to no record.
uint32_t TypeUtilities::getStringHashCode(uint32_t handle) {
    auto* record =
        static_cast<const CountedStringRecord*>(derefSlot(handle, sizeof(CountedStringRecord)));
    return record == nullptr ? 0 : record->hashCode;
}

// Compares without measuring the stored text. `length` must be the length of `text`, whose
// terminator is read as well. The size class is checked first because it needs the handle alone
// and no access to the record.
bool TypeUtilities::stringEquals(uint32_t handle, const char* text, std::size_t length) {
    if (text == nullptr || handle == 0) return false;
    // A record holding `length` characters lives in the size class of
    // length + 9 bytes; a slot of any other class holds another text.
    if (IndexedMemory::getPoolNumber(handle) !=
        IndexedMemory::getFixedMemoryIndex(length + sizeof(CountedStringRecord) + 1)) {
        return false;
    }
    auto* record = static_cast<const CountedStringRecord*>(
        derefSlot(handle, length + sizeof(CountedStringRecord) + 1));
    // The comparison covers the terminator, length + 1 bytes in total. Without it a longer stored
    // text of the same size class would match its own beginning: looking for "int" would accept a
    // stored "inta".
    return record != nullptr && std::memcmp(record->getText(), text, length + 1) == 0;
}

// Sets `length` to 0 before anything can fail, so a caller that gets null also sees a length of 0.
// The stored length is checked against the room in the slot before it is handed out, because
// callers read that many bytes. An existing but empty block gives a non-null pointer with length
// 0, so test both.
const unsigned char* TypeUtilities::derefBinaryData(uint32_t handle, uint32_t& length) {
    length = 0;
    auto* record = static_cast<const CountedBinaryDataRecord*>(
        derefSlot(handle, sizeof(CountedBinaryDataRecord)));
    if (record == nullptr) return nullptr;
    const std::size_t room =
        getIndexedMemory()->getSlotSize(handle) - sizeof(CountedBinaryDataRecord);
    if (record->length > room) return nullptr;
    length = record->length;
    return record->getBytes();
}

// The handle returned carries a reference that belongs to the caller. Store it in a record word
// and give it back later through dropString, or the string stays in the string set.
uint32_t TypeUtilities::internString(const char* text) {
    // The holder gives up its own reference when it goes; the caller keeps
    // the second one.
    CountedString holder;
    holder.doSet(text);
    return holder.createSpecialCountedString().getIndex();
}

// Takes the word by reference and clears it before the removal. The record thus stops naming the
// string even if the removal throws, and a second call on the same word does nothing, which makes
// the release methods below repeatable. The same holds for dropBinaryData.
void TypeUtilities::dropString(uint32_t& word) {
    const uint32_t handle = word;
    word = 0;
    if (handle == 0) return;
    // A damaged string set may refuse the removal; the string then stays.
    CurrentExceptionKeeper keep;
    // The exception ends here because dropping is one step of a longer release: if it escaped, the
    // remaining words of the record would keep their references.
    try {
        CountedString::removeSpecialCountedString(CountedStringHandle(handle));
    } catch (...) {
    }
}

void TypeUtilities::dropBinaryData(uint32_t& word) {
    const uint32_t handle = word;
    word = 0;
    if (handle == 0) return;
    CurrentExceptionKeeper keep;
    try {
        CountedBinaryData::removeSpecialCountedBinaryData(CountedBinaryDataHandle(handle));
    } catch (...) {
    }
}

// Frees the slot alone. Strings and binary data named by the record must be dropped beforehand,
// since their handles are lost with it. A handle that is no longer live is ignored.
void TypeUtilities::freeRecord(uint32_t handle) {
    IndexedMemory* heap = getIndexedMemory();
    if (heap != nullptr && heap->isLiveHandle(handle)) heap->free(handle);
}

// The handle is printed next to the text, so a word that is 0 can be told from one whose text
// could not be read: both show (NULL), but with a different number.
void TypeUtilities::printString(_jyx_telva_utl::OutputStream& out, uint32_t handle) {
    const char* text = derefString(handle);
    out << (text == nullptr ? "(NULL)" : text);
    out.printf(" (%u)", unsigned(handle));
}

void TypeUtilities::printBinaryData(_jyx_telva_utl::OutputStream& out, uint32_t handle) {
    uint32_t length = 0;
    const unsigned char* bytes = derefBinaryData(handle, length);
    if (bytes == nullptr || length == 0) {
        out << "(NULL)";
    } else {
        out << "0x";
        for (uint32_t i = 0; i < length; ++i) out.printf("%02x", unsigned(bytes[i]));
    }
    out.printf(" (%u)", unsigned(handle));
}

// Gives the capacity of the pool the handle lies in, used as an upper bound for the length of a
// list: a chain with more steps than the pool has slots must have come back to an earlier record.
// The pool number comes out of the handle itself and is therefore checked before it is used as an
// index. A handle without a pool gives 0.
uint32_t TypeUtilities::getPoolSlotCount(uint32_t handle) {
    const IndexedMemory* heap = getIndexedMemory();
    if (handle == 0 || heap == nullptr) return 0;
    const unsigned poolNumber = IndexedMemory::getPoolNumber(handle);
    if (poolNumber >= IndexedMemory::kPoolCount) return 0;
    const auto* pool = heap->getPool(poolNumber);
    return pool == nullptr ? 0 : pool->getElementCount();
}

// ------------------------------------------------------------ visit bounds

unsigned VisitDepth::depth = 0;
unsigned VisitDepth::visits = 0;
unsigned VisitDepth::scopes = 0;
bool VisitDepth::exhausted = false;

// Counts one level of recursion for the lifetime of the object. Whoever creates it has to test
// `ok` and go no deeper when it is false.
VisitDepth::VisitDepth() : ok(true) {
    ++depth;
    // Visits are counted per question: only inside a scope.
    if (scopes != 0) ++visits;
    // The depth was raised even if the visit is refused, because the destructor lowers it in
    // either case. The exhausted flag is not cleared when the recursion unwinds; it remains set
    // until the next outermost VisitScope begins, so the end of a question can still show that a
    // part was cut off.
    if (depth > kMaxDepth || visits > kMaxVisits) {
        ok = false;
        exhausted = true;
    }
}

VisitDepth::~VisitDepth() { --depth; }

// Opens a question whose visits are counted together. Only the outermost scope resets the count
// and the flag; a nested one continues with the budget already partly used, otherwise each inner
// query would restart the limit and the total work would have no bound.
VisitScope::VisitScope() : outermost(VisitDepth::scopes == 0) {
    if (outermost) {
        VisitDepth::visits = 0;
        VisitDepth::exhausted = false;
    }
    ++VisitDepth::scopes;
}

VisitScope::~VisitScope() { --VisitDepth::scopes; }

}  // namespace impl

namespace ondisk {

using _jyx_telva_utl::FormattedOutputStream;
using _jyx_telva_utl::IntFormat;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::StringUtilities;

namespace {

// Whether two text handles name equal texts: interned texts of one memory
// are equal exactly when their handles are.
inline bool sameText(uint32_t a, uint32_t b) { return a == b; }

// The first text of a record list element whose name equals `name` (two
// null texts being equal).
template <class T>
T* findByName(const RecordList<T>& list, const char* name) {
    typename RecordList<T>::Walk walk(list);
    while (T* element = walk.next()) {
        if (StringUtilities::equal(element->getName(), name)) return element;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------- TypeReference

Type* TypeReference::getType() const {
    // A reference is a mangled name and not a direct link, so each call looks the name up again in
    // the database bound at that moment. The same record can give a different type, or null, under
    // another database. Null also results when there is no readable name or no current database,
    // so callers must test the result.
    const char* text = getName();
    if (text == nullptr) return nullptr;
    TypesData* data = TypesData::current;
    return data == nullptr ? nullptr : data->getTypeByMangledName(text);
}

void TypeReference::print(OutputStream& out) const {
    const char* text = getName();
    out << (text == nullptr ? "(NULL)" : text) << " (" << word << ")";
}

void TypeReference::release() {
    // A word that isStringID accepts owns a reference to an interned string and must give it back.
    // Other words own nothing and are simply cleared; passing them to dropString would try to
    // remove a string that does not exist.
    if (TypeUtilities::isStringID(word)) {
        TypeUtilities::dropString(word);
    } else {
        word = 0;
    }
}

// --------------------------------------------------------- TypedefSupport

const char* TypedefSupport::getActualName(const char* text) {
    // Strips each leading "T:", so "T:T:size" gives "size" and "T:" gives the empty text. The
    // result points into `text` and lives as long as it does. The second character is looked at
    // only after the first was a 'T', so the loop does not read beyond the terminator.
    if (text == nullptr) return nullptr;
    while (text[0] == 'T' && text[1] == ':') text += 2;
    return text;
}

// ---------------------------------------------------------- Type properties

Type* Type::getActual() {
    // Removes one typedef layer, no more: for a typedef of a typedef the result is the inner
    // typedef. It is null when the target is not in the current database.
    if (getKind() != kTypedef) return this;
    return static_cast<ReferringType*>(this)->target.getType();
}

bool Type::isUnsignedType() const {
    // Looks at the record's own kind, so a typedef or const of an unsigned type answers false.
    // Peel the type first if the layers should not matter.
    return getKind() == kInt && static_cast<const IntType*>(this)->isUnsigned != 0;
}

bool Type::isForwardDecl() const {
    return isCompound() && static_cast<const CompoundType*>(this)->forwardDecl != 0;
}

bool Type::isReferringType() const {
    switch (getKind()) {
        case kTypedef:
        case kConst:
        case kVolatile:
        case kPointer:
        case kReference:
        case kRange:
        case kArray:
        case kFunction:
        case kMethod:
            return true;
        default:
            return false;
    }
}

bool Type::isCharType() const {
    return isBuiltin() && static_cast<const BuiltinType*>(this)->isCharType();
}

bool Type::isStringType() const {
    // The outer type must itself be a pointer; a reference or a typedef of a pointer is refused.
    // The layers are peeled from the pointee alone. For "PKc" the pointer leads to the const type,
    // peeling gives the char, and the answer is true. Either lookup may fail on an incomplete
    // database, hence the two null tests.
    if (getKind() != kPointer) return false;
    const Type* pointee = static_cast<const ReferringType*>(this)->target.getType();
    if (pointee == nullptr) return false;
    const Type* peeled = pointee->peelOffConstAndVolatileTypes();
    return peeled != nullptr && peeled->isCharType();
}

// Gives the record a new name and brings size and signedness in line with it. An equal name keeps
// its string and handle. Otherwise the old string is dropped before `text` is read, so `text` must
// not point into the record's present name.
void Type::setName(const char* text) {
    if (!StringUtilities::equal(getName(), text)) {
        TypeUtilities::dropString(name);
        name = TypeUtilities::internString(text);
    }
    // Runs even for an unchanged name and after the name is stored, because update works out the
    // builtin kind from it. Int records come first: their update reads the intSize and signedness
    // columns of the table, whereas that of BuiltinType reads otherSize.
    if (getKind() == kInt) {
        static_cast<IntType*>(this)->update();
    } else if (isBuiltin()) {
        static_cast<BuiltinType*>(this)->update();
    }
}

String Type::getTemplateName() {
    // Sees through one typedef layer and through no const or volatile layer. The parser works on
    // the mangled name, so the record's other members play no part; without a type or a name the
    // result is the null String.
    Type* type = getActual();
    const char* text = type == nullptr ? nullptr : type->getName();
    if (text == nullptr) return String();
    _jyx_telva_abi::ClassNameParser parser(text);
    parser.Parse();
    return parser.getSourceName();
}

int Type::getIntegerTemplateArgument() {
    Type* type = getActual();
    const char* text = type == nullptr ? nullptr : type->getName();
    // The 0 returned here cannot be told from a template argument whose value is 0.
    if (text == nullptr) return 0;
    _jyx_telva_abi::ClassNameParser parser(text);
    parser.Parse();
    return parser.getValue();
}

bool Type::equal(const Type* a, const Type* b) {
    // Two null pointers are not equal, although they are the same pointer: equality means that
    // there is a type on both sides. The comparisons of functions, variables and name infos below
    // follow the same rule.
    if (a == b) return a != nullptr;
    if (a == nullptr || b == nullptr) return false;
    // Names are compared as handles, which is meaningful only if both records lie in the same
    // indexed memory. For most kinds the mangled name already describes the whole type, so equal
    // names suffice. An enum or a class can have different contents under one name, for example a
    // forward declaration and the full class, and is compared further.
    if (a->getKind() != b->getKind() || !sameText(a->name, b->name)) return false;
    if (a->getKind() == kEnum) {
        return EnumType::equal(*static_cast<const EnumType*>(a), *static_cast<const EnumType*>(b));
    }
    if (a->isCompound()) {
        return CompoundType::equal(*static_cast<const CompoundType*>(a),
                                   *static_cast<const CompoundType*>(b));
    }
    return true;
}

// ------------------------------------------------------------ Builtin kinds

namespace {

// One row of the builtin table: the mangled name, the visible name (null:
// by record kind), the int record's size (0: unchanged) and signedness (-1
// kept, 0 signed, 1 unsigned), and the float, complex or bool record's size
// (0: unchanged). Row i is builtin kind i.
struct BuiltinRow {
    const char* mangled;
    const char* visible;
    uint32_t intSize;
    int intUnsigned;
    uint32_t otherSize;
};

// The position in the table is the builtin kind, so a row inserted or moved changes the meaning of
// the kind constants and of the range test in isCharType. The sizes are written out and not taken
// from sizeof, because they describe the types of the examined program: "l" and "m" have 4 bytes
// here even on a host whose long has 8.
const BuiltinRow kBuiltins[] = {
    {nullptr, nullptr, 0, -1, 0},          // 0: anything else
    {"i", "int", 4, 0, 0},                 // 1
    {"b", "bool", 1, -1, 1},               // 2
    {"w", "wchar_t", 4, -1, 0},            // 3
    {"e", "long double", 0, -1, 12},       // 4
    {"d", "double", 0, -1, 8},             // 5
    {"f", nullptr, 0, -1, 4},              // 6
    {"h", "unsigned char", 1, 1, 0},       // 7
    {"a", "signed char", 1, 0, 0},         // 8
    {"c", "char", 1, -1, 0},               // 9
    {"t", "unsigned short", 2, 1, 0},      // 10
    {"s", "short", 2, 0, 0},               // 11
    {"y", "unsigned long long", 8, 1, 0},  // 12
    {"x", "long long", 8, 0, 0},           // 13
    {"m", "unsigned long", 4, 1, 0},       // 14
    {"j", "unsigned int", 4, 1, 0},        // 15
    {"l", "long", 4, 0, 0},                // 16
    {"Ce", nullptr, 0, -1, 0},             // 17
    {"Cd", nullptr, 0, -1, 0},             // 18
    {"Cf", nullptr, 0, -1, 0},             // 19
    {"Ci", nullptr, 0, -1, 0},             // 20
};
constexpr int kBuiltinRows = int(sizeof kBuiltins / sizeof kBuiltins[0]);

}  // namespace

// Used when the name says nothing. Complex has no default kind and gives kOther, while
// getDefaultBuiltinName below still has a name for it.
int BuiltinType::getDefaultBuiltinKind(const Type* type) {
    if (type == nullptr) return kOther;
    switch (type->getKind()) {
        case Type::kInt:
            return kIntKind;
        case Type::kFloat:
            return kFloatKind;
        case Type::kBool:
            return kBoolKind;
        default:
            return kOther;
    }
}

int BuiltinType::getBuiltinKind(const Type* type) {
    if (type == nullptr) return kOther;
    // One typedef layer is looked through to find the name. The fallback at the end works on the
    // original record again, so a typedef whose target is not in the table gives kOther.
    const Type* named = type;
    if (type->getKind() == Type::kTypedef) {
        named = static_cast<const ReferringType*>(type)->target.getType();
    }
    const char* text = named == nullptr ? nullptr : named->getName();
    if (text != nullptr) {
        // Starts at 1 because row 0 has no mangled name and strcmp must not get a null pointer.
        // The whole name must match, so "i" is not found in "Ci".
        for (int kind = 1; kind < kBuiltinRows; ++kind) {
            if (std::strcmp(text, kBuiltins[kind].mangled) == 0) return kind;
        }
    }
    return getDefaultBuiltinKind(type);
}

const char* BuiltinType::getDefaultBuiltinName(const Type* type) {
    if (type == nullptr) return nullptr;
    switch (type->getKind()) {
        case Type::kInt:
            return "int";
        case Type::kFloat:
            return "float";
        case Type::kComplex:
            return "complex";
        case Type::kBool:
            return "bool";
        default:
            return nullptr;
    }
}

// Rows without a visible name fall back to the record kind. A float record named "f" finds row 6,
// whose visible name is null, and gets "float"; a complex record named "Cd" finds row 18 and gets
// "complex". A type that is neither in the table nor of a builtin kind gives null.
const char* BuiltinType::getVisibleNameFromPhysicalName(const Type* type) {
    const char* visible = kBuiltins[getBuiltinKind(type)].visible;
    return visible != nullptr ? visible : getDefaultBuiltinName(type);
}

bool BuiltinType::isCharType() const {
    const int kind = getBuiltinKind(this);
    // Relies on the three char rows "h", "a" and "c" standing side by side in the table, as 7, 8
    // and 9. wchar_t has its own row outside this range and does not count as a character type.
    return kind >= kUnsignedCharKind && kind <= kCharKind;
}

int BuiltinType::update() {
    const int kind = getBuiltinKind(this);
    // A 0 in the table means that the stored size is kept. A record named "d" gets 8, while for
    // "Cd" the size read from the debug information remains.
    if (kBuiltins[kind].otherSize != 0) size = kBuiltins[kind].otherSize;
    return kind;
}

int IntType::update() {
    const int kind = getBuiltinKind(this);
    const BuiltinRow& row = kBuiltins[kind];
    // The name overrides what was stored: "h" sets size 1 and unsigned. For "c" and "w" the table
    // has -1, so the size is set but the signedness stays as recorded, because the language leaves
    // it to the platform. A name that is not in the table takes the row of kIntKind.
    if (row.intSize != 0) size = row.intSize;
    if (row.intUnsigned >= 0) isUnsigned = uint8_t(row.intUnsigned);
    return kind;
}

// ------------------------------------------------------------------ enums

bool EnumTypeValue::operator==(const EnumTypeValue& other) const {
    return this == &other || (sameText(name, other.name) && value == other.value);
}

const char* EnumType::getEnumNameByValue(uint32_t wanted) const {
    // Several enumerators may share a value; the first in stored order gives the name. The text
    // returned lies in the indexed memory and is not a copy.
    RecordList<EnumTypeValue>::Walk walk(values);
    while (EnumTypeValue* value = walk.next()) {
        if (value->value == wanted) return value->getName();
    }
    return nullptr;
}

const char* EnumType::getEnumNameByValue(const char* text) const {
    if (text == nullptr) return nullptr;
    // Parsed with 64 bits and then cut to 32, so that both spellings of a value find the same
    // enumerator: "-1" and "4294967295" each become 0xffffffff. A plain long of 32 bits would stop
    // at 2147483647 for the second one.
    const uint32_t value = uint32_t(std::strtoll(text, nullptr, 10));
    const char* found = getEnumNameByValue(value);
    // Without a matching enumerator the caller gets its own text back, so the result lives either
    // as long as the database's string or as long as the argument.
    return found != nullptr ? found : text;
}

const char* EnumType::getEnumNameByHexValue(const char* text) const {
    if (text == nullptr) return nullptr;
    char* end = nullptr;
    const uint32_t value = uint32_t(std::strtoull(text, &end, 16));
    // Text that does not begin with a hexadecimal number is returned as it is; otherwise the
    // parsed 0 would turn it into the name of the enumerator with value 0. An "0x" prefix is
    // accepted, so "0x10" and "10" both look for 16.
    if (end == text) return text;
    const char* found = getEnumNameByValue(value);
    return found != nullptr ? found : text;
}

bool EnumType::equal(const EnumType& a, const EnumType& b) {
    return a.getKind() == b.getKind() && sameText(a.name, b.name) && a.getSize() == b.getSize() &&
           RecordList<EnumTypeValue>::equal(a.values, b.values);
}

// -------------------------------------------------------- function types

bool FunctionType::equal(const FunctionType& a, const FunctionType& b) {
    // Referenced types are compared by their name words and not followed. The comparison therefore
    // needs no current database and cannot run in circles through types that refer to each other.
    return a.hasVarargs == b.hasVarargs && a.target.word == b.target.word &&
           RecordList<FunctionTypeArgument>::equal(a.arguments, b.arguments);
}

// --------------------------------------------------------- class members

const char* BaseClass::getTypeTag() const {
    const Type* base = type.getType();
    // The kind is tested before the cast because the base is found by name, and the record under
    // that name need not be a class.
    return base != nullptr && base->isCompound() ? static_cast<const CompoundType*>(base)->getTag()
                                                 : nullptr;
}

bool BaseClass::operator==(const BaseClass& other) const {
    return type.word == other.type.word && bytePosition == other.bytePosition &&
           visibilityVirtuality == other.visibilityVirtuality;
}

bool CompoundTypeField::isVirtualTablePointer() const {
    // The compiler names the hidden pointer after the class, as in "_vptr.Shape", so the prefix is
    // tested and not the whole name.
    return StringUtilities::startsWith(getName(), "_vptr.");
}

bool CompoundTypeField::operator==(const CompoundTypeField& other) const {
    return sameText(name, other.name) && type.word == other.type.word &&
           visibilityKind == other.visibilityKind && bytePosition == other.bytePosition &&
           byteSize == other.byteSize && bitOffset == other.bitOffset && bitSize == other.bitSize &&
           sameText(physName, other.physName);
}

CompoundTypeMethod::MethodKind CompoundTypeMethod::getMethodKind() const {
    const unsigned kind = (flags & kKindMask) >> kKindShift;
    // Any value other than the two special ones counts as an ordinary method, so the result is one
    // of the three enumerators even if the stored bits hold something else.
    return kind == kConstructor ? kConstructor : kind == kDestructor ? kDestructor : kOrdinary;
}

FunctionType* CompoundTypeMethod::getFunctionType() const {
    Type* type = methodType.getType();
    if (type == nullptr) return nullptr;
    // A method type begins with all the members of a function type and adds its class behind them,
    // so the same cast serves both kinds. Null means that the type is absent or of another kind.
    return type->getKind() == Type::kFunction || type->getKind() == Type::kMethod
               ? static_cast<FunctionType*>(type)
               : nullptr;
}

// Builds a compact key out of the name, five flag positions and the mangled argument types. A
// virtual const method "find" taking an int and a const char* gives "find[_vC__]iPKc": not static,
// virtual, const, not volatile, neither constructor nor destructor. The arguments are taken by
// name, so their types need not be in the database.
String CompoundTypeMethod::getSignature() const {
    StringBuffer out;
    out << getName() << "[" << (isStatic() ? "s" : "_") << (isVirtual() ? "v" : "_")
        << (isConst() ? "C" : "_") << (isVolatile() ? "V" : "_");
    const MethodKind kind = getMethodKind();
    out << (kind == kConstructor ? "C" : kind == kDestructor ? "D" : "_") << "]";
    if (const FunctionType* function = getFunctionType()) {
        RecordList<FunctionTypeArgument>::Walk walk(function->arguments);
        // The stored list of a non-static method begins with the object argument, which is left
        // out here.
        bool skip = !isStatic();
        while (FunctionTypeArgument* argument = walk.next()) {
            if (skip) {
                skip = false;
                continue;
            }
            out << argument->type.getName();
        }
    }
    return String(out.makeString());
}

String CompoundTypeMethod::getVisibleName(bool withArguments) const {
    const MethodKind kind = getMethodKind();
    if (kind == kDestructor) return String("Destructor");
    StringBuffer out;
    out << (kind == kConstructor ? "Constructor" : getName()) << "(";
    // Stays null if no arguments are wanted and also if the method has no function type; in both
    // cases the parentheses remain empty.
    const FunctionType* function = withArguments ? getFunctionType() : nullptr;
    if (function != nullptr) {
        RecordList<FunctionTypeArgument>::Walk walk(function->arguments);
        bool skip = !isStatic();
        bool first = true;
        while (FunctionTypeArgument* argument = walk.next()) {
            Type* type = argument->type.getType();
            if (type == nullptr) continue;
            if (skip) {
                skip = false;
                continue;
            }
            if (!first) out << ", ";
            first = false;
            out << type->getVisibleName();
        }
    }
    out << ")";
    return String(out.makeString());
}

const char* CompoundTypeMethod::getIconName() const {
    // The method kind takes precedence over the virtual flag, so a virtual destructor gets the
    // destructor icon.
    switch (getMethodKind()) {
        case kConstructor:
            return "constructor";
        case kDestructor:
            return "destructor";
        default:
            return isVirtual() ? "virtual_method" : "method";
    }
}

bool CompoundTypeMethod::operator==(const CompoundTypeMethod& other) const {
    // The flags are masked so that bits outside kFlagBits do not make two methods different. The
    // mangled name in physName takes the place of a comparison of the simple names.
    return context.word == other.context.word && (flags & kFlagBits) == (other.flags & kFlagBits) &&
           virtualTableOffset == other.virtualTableOffset && secondBlock == other.secondBlock &&
           sameText(physName, other.physName) && methodType.word == other.methodType.word;
}

CompoundTypeField* CompoundType::getProperField(const char* wanted) const {
    return findByName(fields, wanted);
}

CompoundTypeMethod* CompoundType::getProperMethod(const char* wanted) const {
    return findByName(methods, wanted);
}

BaseClass* CompoundType::getProperBase(const char* mangledName) const {
    RecordList<BaseClass>::Walk walk(bases);
    while (BaseClass* base = walk.next()) {
        // Compares the name held in the base's reference and looks up no type, so a base is found
        // even if its type is not in the database.
        if (StringUtilities::equal(base->type.getName(), mangledName)) return base;
    }
    return nullptr;
}

BaseClass* CompoundType::getProperBaseByTemplateName(const String& templateName) const {
    RecordList<BaseClass>::Walk walk(bases);
    while (BaseClass* base = walk.next()) {
        Type* type = base->type.getType();
        // Unlike getProperBase this needs the base's type, and bases whose type cannot be found
        // are passed over. Template arguments do not count: with vector<int> and vector<char> as
        // bases, a search for the name of vector gives the one stored first.
        if (type != nullptr && type->getTemplateName() == templateName) return base;
    }
    return nullptr;
}

bool CompoundType::equal(const CompoundType& a, const CompoundType& b) {
    // The single words are compared before the lists, so that most differences are found without
    // walking a list. forwardDecl takes part, so a declaration and the definition of the same
    // class are different. Member types are compared by name word and not entered, which keeps a
    // class that points to itself from causing endless recursion.
    return a.getKind() == b.getKind() && sameText(a.name, b.name) &&
           a.forwardDecl == b.forwardDecl && a.size == b.size &&
           a.vptrBase.word == b.vptrBase.word && RecordList<BaseClass>::equal(a.bases, b.bases) &&
           RecordList<CompoundTypeField>::equal(a.fields, b.fields) &&
           RecordList<CompoundTypeMethod>::equal(a.methods, b.methods);
}

// ------------------------------------------------------------- parameters

bool FunctionParameter::operator==(const FunctionParameter& other) const {
    return sameText(name, other.name) && type.word == other.type.word && kind == other.kind &&
           location == other.location && line == other.line && sameText(file, other.file);
}

// Gives back what the parameter owns but leaves its link to the next one and its slot alone;
// Function::release reads the link and then frees the slot.
void FunctionParameter::release() {
    TypeUtilities::dropBinaryData(location);
    TypeUtilities::dropString(file);
    TypeUtilities::dropString(name);
    type.release();
}

// ----------------------------------------------------------------- blocks

namespace {

constexpr unsigned kMaxBlockDepth = impl::VisitDepth::kMaxDepth;

// Delivers the variables of a block before those of the blocks nested in it, so outer variables
// come first. A block at the depth limit still gives its own variables, but its children are not
// entered; this ends the recursion if a damaged tree leads back into itself.
void collectVariables(const Block& block, _jyx_telva_utl::OutIterator<const Variable*>& out,
                      unsigned depth) {
    RecordList<Variable>::Walk variables(block.variables);
    while (const Variable* variable = variables.next()) out.push(variable);
    if (depth >= kMaxBlockDepth) return;
    RecordList<Block>::Walk nested(block.blocks);
    while (const Block* child = nested.next()) collectVariables(*child, out, depth + 1);
}

void printBlock(const Block& block, OutputStream& out, unsigned depth) {
    out << "{\n";
    RecordList<Variable>::Walk variables(block.variables);
    while (const Variable* variable = variables.next()) variable->print(out, 0);
    if (depth < kMaxBlockDepth) {
        RecordList<Block>::Walk nested(block.blocks);
        while (const Block* child = nested.next()) printBlock(*child, out, depth + 1);
    }
    // Written even where the depth limit cuts the nesting off, so the braces in the dump stay
    // balanced.
    out << "}\n";
}

// Deletes the block at `handle`: the block is cut from its lists and freed
// first, so a damaged tree that comes back to it finds a free slot.
void deleteBlock(uint32_t handle, unsigned depth) {
    Block* block = TypeUtilities::derefObject<Block>(handle);
    if (block == nullptr) return;
    // The lists are copied out because the block's slot is freed before its contents are
    // processed; from then on the record must not be read.
    const RecordList<Block> nested = block->blocks;
    const RecordList<Variable> variables = block->variables;
    block->blocks = RecordList<Block>{0, 0};
    block->variables = RecordList<Variable>{0, 0};
    TypeUtilities::freeRecord(handle);
    RecordList<Variable>::Walk walkVariables(variables);
    // The walk gives pointers, but freeing needs the handle, so the handle is carried along beside
    // it. It starts at the first element and moves on by the same link that chains the list.
    uint32_t variableHandle = variables.first;
    while (Variable* variable = walkVariables.next()) {
        // Read before the record is freed, since the link is lost with the slot.
        const uint32_t next = variable->next;
        variable->release();
        TypeUtilities::freeRecord(variableHandle);
        variableHandle = next;
    }
    if (depth >= kMaxBlockDepth) return;
    RecordList<Block>::Walk walkBlocks(nested);
    uint32_t blockHandle = nested.first;
    while (Block* child = walkBlocks.next()) {
        // The nested call frees the child, so its sibling link has to be saved first.
        const uint32_t next = child->nextSibling;
        deleteBlock(blockHandle, depth + 1);
        blockHandle = next;
    }
}

}  // namespace

Function* Block::getParentFunction() const {
    return TypeUtilities::derefObject<Function>(function);
}

void Block::getVariables(_jyx_telva_utl::OutIterator<const Variable*>& out) const {
    collectVariables(*this, out, 0);
}

void Block::print(OutputStream& out) const { printBlock(*this, out, 0); }

void Block::deleteTree(uint32_t handle) { deleteBlock(handle, 0); }

// -------------------------------------------------------------- functions

FunctionParameter* Function::getParameter(const char* wanted) const {
    return findByName(parameters, wanted);
}

bool Function::equal(const Function* a, const Function* b) {
    // Same rule as in Type::equal: two null pointers are not equal.
    if (a == b) return a != nullptr;
    if (a == nullptr || b == nullptr) return false;
    // The tree of blocks and the demangled name take no part, so two functions that differ only in
    // their local variables are equal. Strings and the frame base are compared by handle, which
    // requires both functions to lie in the same memory.
    return sameText(a->mangledName, b->mangledName) && a->line == b->line &&
           sameText(a->file, b->file) && a->returnType.word == b->returnType.word &&
           a->linkage == b->linkage && a->startAddress == b->startAddress &&
           a->endAddress == b->endAddress && a->loadShift == b->loadShift &&
           RecordList<FunctionParameter>::equal(a->parameters, b->parameters) &&
           a->frameBase == b->frameBase;
}

void Function::print(OutputStream& plain, unsigned index) const {
    // The wrapper formats integers written with << in hexadecimal, and this applies to line
    // numbers as well as to addresses. The text still goes to the stream passed in.
    FormattedOutputStream out(&plain, IntFormat::Hex);
    out << "Function " << index << ": ";
    TypeUtilities::printString(out, mangledName);
    out << " demangled=";
    TypeUtilities::printString(out, demangledName);
    out << " returns ";
    returnType.print(out);
    out << " file ";
    TypeUtilities::printString(out, file);
    out << " line " << line << " linkage=" << linkage << " address=" << startAddress << ":"
        << endAddress << " @" << loadShift << " frame_base=";
    TypeUtilities::printBinaryData(out, frameBase);
    out << "\n";
    RecordList<FunctionParameter>::Walk walk(parameters);
    while (const FunctionParameter* parameter = walk.next()) {
        out << "  parameter ";
        TypeUtilities::printString(out, parameter->name);
        out << " at ";
        TypeUtilities::printString(out, parameter->file);
        out << " line " << parameter->line << " type ";
        parameter->type.print(out);
        out << " kind=" << parameter->kind << " address=";
        TypeUtilities::printBinaryData(out, parameter->location);
        out << "\n";
    }
    if (const Block* outermost = getFunctionBlock()) outermost->print(out);
}

// Gives back everything the function owns: the block tree, the strings, the binary data and the
// parameters. The function's own slot is freed afterwards by deleteRecord, which still needs the
// record while this runs.
void Function::release() {
    const uint32_t outermost = block;
    // Cleared before the tree is deleted, so that the function does not refer to a freed block in
    // the meantime. The parameter list further down is detached in the same way.
    block = 0;
    Block::deleteTree(outermost);
    TypeUtilities::dropBinaryData(frameBase);
    TypeUtilities::dropString(file);
    returnType.release();
    TypeUtilities::dropString(demangledName);
    TypeUtilities::dropString(mangledName);
    const RecordList<FunctionParameter> list = parameters;
    parameters = RecordList<FunctionParameter>{0, 0};
    RecordList<FunctionParameter>::Walk walk(list);
    uint32_t handle = list.first;
    while (FunctionParameter* parameter = walk.next()) {
        // The link is taken before the slot is freed; `handle` accompanies the walk because
        // freeRecord needs a handle and not the pointer.
        const uint32_t next = parameter->next;
        parameter->release();
        TypeUtilities::freeRecord(handle);
        handle = next;
    }
}

namespace {

// Runs `release` on the record at `handle` with the current memory bound
// again for the scope, then frees the record; nothing for a missing record.
template <class T>
void deleteRecord(MemoryIndexType<T> handle) {
    impl::IndexedMemory* heap = TypeUtilities::getIndexedMemory();
    if (heap == nullptr) return;
    _jyx_telva_utl::Local<impl::IndexedMemory*> bind(impl::IndexedMemory::current, heap);
    T* record = TypeUtilities::derefObject<T>(handle);
    if (record == nullptr) return;
    // The record is released before its slot is freed, because release reads the handles of the
    // owned strings and data from it. The lockCount of the record is not consulted here, so the
    // caller has to know that nobody uses the record any more.
    record->release();
    TypeUtilities::freeRecord(handle.getIndex());
}

}  // namespace

void Function::delete_it(MemoryIndexType<Function> handle) { deleteRecord(handle); }

// -------------------------------------------------------------- variables

Function* Variable::getParentFunction() const {
    // The function is taken from the block that holds the variable, without climbing through the
    // enclosing blocks. A variable without a block has no parent function.
    const Block* parent = getParentBlock();
    return parent == nullptr ? nullptr : parent->getParentFunction();
}

_jyx_telva_utl::ByteBlock Variable::getLoadedValueLocationExpr() const {
    uint32_t length = 0;
    const unsigned char* bytes = TypeUtilities::derefBinaryData(location, length);
    _jyx_telva_utl::ByteBlock expression;
    if (bytes != nullptr && length != 0) expression = _jyx_telva_utl::ByteBlock(bytes, length);
    const unsigned kind = getVariableKind();
    // The shift between linked and loaded address matters for variables at a fixed address, not
    // for those found through a register or the frame. The test covers a contiguous range of
    // kinds, so a kind inserted between kGlobal and kLocalStatic would be shifted too. With a
    // shift of 0 the stored expression is returned unchanged.
    if (loadShift != 0 && kind >= kGlobal && kind <= kLocalStatic) {
        return _jyx_telva_dwarf2::calculator::DwarfUtil::addToDwarfExpr(expression, loadShift);
    }
    return expression;
}

bool Variable::equal(const Variable* a, const Variable* b) {
    if (a == b) return a != nullptr;
    if (a == nullptr || b == nullptr) return false;
    // The block takes part in the comparison, so two locals of the same name and type in different
    // blocks remain distinct. The demangled name is left out.
    return a->type.word == b->type.word && sameText(a->mangledName, b->mangledName) &&
           a->line == b->line && sameText(a->file, b->file) && a->kindLinkage == b->kindLinkage &&
           a->location == b->location && a->loadShift == b->loadShift && a->block == b->block;
}

void Variable::print(OutputStream& plain, unsigned index) const {
    FormattedOutputStream out(&plain, IntFormat::Hex);
    out << "Variable " << index << ": ";
    TypeUtilities::printString(out, mangledName);
    out << " demangled=";
    TypeUtilities::printString(out, demangledName);
    out << " type ";
    type.print(out);
    out << " file ";
    TypeUtilities::printString(out, file);
    out << " line " << line << " kind=" << getVariableKind() << " linkage=" << getLinkage()
        << " shift=";
    TypeUtilities::printBinaryData(out, location);
    out << "\n";
}

// The block is referred to but not owned, so its word is left alone. Each drop clears its word, so
// a repeated release has no further effect.
void Variable::release() {
    type.release();
    TypeUtilities::dropString(mangledName);
    TypeUtilities::dropString(demangledName);
    TypeUtilities::dropString(file);
    TypeUtilities::dropBinaryData(location);
}

void Variable::delete_it(MemoryIndexType<Variable> handle) { deleteRecord(handle); }

// ------------------------------------------------------------- name infos

bool NameInfo::equal(const NameInfo* a, const NameInfo* b) {
    if (a == b) return a != nullptr;
    if (a == nullptr || b == nullptr) return false;
    // Unlike most other records, the kind is part of the identity here: the same name for the same
    // type counts as a different entry if the kind differs.
    return sameText(a->name, b->name) && a->type.word == b->type.word && a->kind == b->kind &&
           a->line == b->line && sameText(a->file, b->file);
}

void NameInfo::print(OutputStream& plain, unsigned index) const {
    // Index and line number come out in hexadecimal here too, as in the dumps of functions and
    // variables.
    FormattedOutputStream out(&plain, IntFormat::Hex);
    out << "Name " << index << ": ";
    TypeUtilities::printString(out, name);
    out << " for type ";
    type.print(out);
    out << " file ";
    TypeUtilities::printString(out, file);
    out << " line " << line << "\n";
}

void NameInfo::release() {
    type.release();
    TypeUtilities::dropString(name);
    TypeUtilities::dropString(file);
}

void NameInfo::delete_it(MemoryIndexType<NameInfo> handle) { deleteRecord(handle); }

void FileLineInfo::print(OutputStream& out) const {
    TypeUtilities::printString(out, file);
    out << " line " << line;
}

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2
