// The records of a types database: types, functions with their parameters and
// blocks of local variables, global and static variables, and the names that
// refer to types. They live in the database's indexed memory
// (storage/indexed_memory/IndexedMemory.h), are written by the build tools and only read,
// compared, renamed, deleted and dumped here: this program never creates one
// (types/build/ does, for the types-database tool and the tests).
//
// Storage conventions:
//   - Every record is a plain structure in one slot of the current indexed
//     memory (IndexedMemory::current, bound with the database by
//     SetCurrentTypesData), addressed by a 32-bit handle; 0 is none. The
//     structures below are laid over the slot bytes: 32-bit little-endian
//     words (the host order of the file's target and of this host), no
//     padding; the offsets are part of the file format and checked by
//     static assertions in TypeRecords.cc.
//   - A text field holds the handle of an interned counted string
//     (storage/indexed_memory/CountedString.h), 0 for no text; the record owns one reference
//     on it. A byte-block field (a DWARF location expression, a frame base, a
//     byte position) holds a counted byte-block handle the same way.
//   - A list is two words in its owner, first and last element; each element
//     begins with the handle of the next (0 ends the list).
//   - A type reference (TypeReference) names a type by the handle of its
//     interned mangled name and is resolved by name in the current database
//     each time it is followed.
//
// The database image is untrusted input. Every handle met in a record is
// checked before it is followed: a handle that names no slot, a free slot or
// a slot too small for its record reads as a missing record (null), a text
// handle whose string does not end inside its slot as no text. Lists stop
// after as many steps as the pool of their first element has slots, so a
// cyclic list ends. Nothing here throws on damaged records.
//
// Layouts (offset: width field), shared by all type records:
//
//   Type header, 16 bytes
//     0: 4   name: mangled name (text), the key of the type tables
//     4: 4   rank: unsigned preference among records of one name
//     8: 4   lock count (signed): table entries holding the record
//     12: 1  kind: low 7 bits the kind code (Kind), bit 7 names-resolved
//     13: 1  an enum's byte size (DW_AT_byte_size: 1, 2, 4 or 8), 0 when
//            not recorded (files written before it was: read as 4);
//            reserved (0) in every other kind
//     14: 2  reserved
//
//   kind                     record          after the header
//   0 illegal, 1 void        Type            -
//   2 typedef, 3 const,      ReferringType   16: target TypeReference
//   4 volatile, 5 pointer,
//   6 reference
//   7 int                    IntType         16: size (u32); 20: unsigned
//                                            flag (byte); 21: 3 reserved
//   8 float, 9 complex,      BuiltinType     16: size (u32)
//   10 bool
//   11 range                 RangeType       16: element; 20: low (i32);
//                                            24: high (i32)
//   12 array                 ArrayType       as range; 28: index reference
//   13 set                   SetType         16: element reference
//   14 offset                OffsetType      16: target; 20: base reference
//   15 enum                  EnumType        16,20: enumerators (list);
//                                            24: tag (text); 28: second text
//   16 function              FunctionType    16: return reference; 20,24:
//                                            arguments (list); 28: has
//                                            varargs (byte); 29: 3 reserved
//   17 method                MethodType      as function; 32: class reference
//   18, 19 class/struct,     CompoundType    16: size (u32); 20,24: bases;
//   20, 21 union                             28,32: fields; 36,40: methods;
//                                            44: tag; 48: name space (texts);
//                                            52: virtual-table base
//                                            reference; 56: forward
//                                            declaration (byte); 57: 3 reserved
//   Codes 22 to 127 are no kind.
//
//   EnumTypeValue          0 next; 4 name (text); 8 value (u32)            12
//   FunctionTypeArgument   0 next; 4 type reference                         8
//   BaseClass              0 next; 4 base reference; 8 byte position
//                          (bytes); 12 byte: low nibble visibility, high
//                          nibble virtuality (0 virtual); 13: 3 reserved     16
//   CompoundTypeField      0 next; 4 reference; 8 name; 12 physical name;
//                          16 demangled name; 20 byte position (bytes); 24
//                          byte size (u32); 28 bit size (i32); 32 bit offset
//                          (byte); 33 byte: low nibble visibility, high
//                          nibble 0 static member / else data member; 34: 2
//                          reserved                                         36
//   CompoundTypeMethod     0 next; 4 method type reference; 8 context
//                          reference; 12 name; 16 physical name; 20
//                          demangled name; 24 virtual-table offset (bytes);
//                          28 second byte block; 32 flags (u16, below); 34:
//                          2 reserved                                       36
//   Function               0,4 parameters (list); 8 mangled name; 12
//                          demangled name; 16 return reference; 20 file; 24
//                          line (u32); 28 outermost Block handle; 32 frame
//                          base (bytes); 36 start address (u32); 40 end
//                          address (u32); 44 load shift (i32); 48 lock count;
//                          52 linkage (u32)                                 56
//   FunctionParameter      0 next; 4 reference; 8 name; 12 file; 16 line;
//                          20 location (bytes); 24 parameter kind (u32)      28
//   Block                  0 next sibling; 4,8 nested blocks (list); 12,16
//                          variables (list); 20 owning Function handle; 24
//                          enclosing Block handle (0 outermost)             28
//   Variable               0 next variable of the block; 4 reference; 8
//                          mangled name; 12 demangled name; 16 file; 20
//                          line; 24 enclosing Block (0 global); 28 location
//                          (bytes); 32 load shift (i32); 36 lock count; 40
//                          byte: high nibble variable kind, low nibble
//                          linkage; 41: 3 reserved                          44
//   NameInfo               0 reference of the named type; 4 name; 8 file;
//                          12 line; 16 lock count; 20 kind byte; 21: 3
//                          reserved                                         24
//   FileLineInfo           0 file; 4 line                                    8
//
// Method flags (u16 at 32 of CompoundTypeMethod): bit 0 set when not static,
// bit 1 when not virtual, bit 2 when not const, bit 3 when not volatile; bits
// 4-6 the method kind (0 constructor, 1 destructor, else ordinary); bits 7-14
// the visibility.
//
// Variable kinds: 1 global, 2 another fixed-address kind, 3 local static, 4
// local automatic; kinds 1 to 3 take the load shift.
//
// Every operation runs against the current database (SetCurrentTypesData) on
// the main thread; the current bindings are process-wide, not per thread.
#ifndef TYPES_TYPERECORDS_H
#define TYPES_TYPERECORDS_H

#include <cstdint>
#include <cstring>

#include "storage/indexed_memory/IndexedMemory.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_v2 {
namespace types {

class TypesData;

namespace ondisk {

class Type;
class ReferringType;
class TypeWithSize;
class BuiltinType;
class IntType;
class RangeType;
class ArrayType;
class SetType;
class OffsetType;
class EnumType;
class FunctionType;
class MethodType;
class CompoundType;
class TypeVisitor;
class ConstTypeVisitor;

}  // namespace ondisk

namespace impl {

using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_utl::indexed_memory::IndexedMemory;

// The identifier table of the naming step (GeneratedNames.h).
class ObjectByIndex;

// Access of the record code to the current indexed memory. Every accessor
// checks what it is given and answers null or 0 for a handle that is no
// sound record (see the file comment); none throws.
class TypeUtilities {
  public:
    // The largest type reference word that is a numeric identifier.
    static constexpr uint32_t kMaxIdentifier = 0x3FFFFFF;

    // The current indexed memory, null when none is bound.
    static IndexedMemory* getIndexedMemory() { return IndexedMemory::current.get(); }
    // Whether a type reference word holds a string handle (not 0 and not a
    // numeric identifier).
    static bool isStringID(uint32_t word) { return word > kMaxIdentifier; }

    // The address of the slot `handle` names in the current memory when it
    // is in use and holds at least `bytes` bytes; null otherwise (also for 0
    // and without a current memory).
    // A handle that is not 0 and fails is counted as damaged (below).
    static void* derefSlot(uint32_t handle, std::size_t bytes) {
        const IndexedMemory* heap = getIndexedMemory();
        if (handle == 0 || heap == nullptr) return nullptr;
        const unsigned poolNumber = IndexedMemory::getPoolNumber(handle);
        const auto* pool =
            poolNumber < IndexedMemory::kPoolCount ? heap->getPool(poolNumber) : nullptr;
        const uint32_t slot = handle & IndexedMemory::kSlotMask;
        if (pool == nullptr || slot >= pool->getElementCount() || pool->getElementSize() < bytes ||
            pool->isFree(slot)) {
            noteDamagedHandle(handle);
            return nullptr;
        }
        return pool->deref(slot);
    }
    // The handles met since the last reset that named no record: no pool,
    // a slot beyond its pool's count or free, or too small for the record
    // read there. The readers take such a handle as a missing record; a
    // walk over a whole image (the dump) counts them to report the image
    // damaged. Main thread.
    static void resetDamagedHandles() {
        damagedHandles = 0;
        firstDamagedHandle = 0;
    }
    static uint64_t getDamagedHandleCount() { return damagedHandles; }
    static uint32_t getFirstDamagedHandle() { return firstDamagedHandle; }

  private:
    static void noteDamagedHandle(uint32_t handle) {
        if (damagedHandles++ == 0) firstDamagedHandle = handle;
    }
    static uint64_t damagedHandles;
    static uint32_t firstDamagedHandle;

  public:
    // The type record `handle` names, or null: its slot must also hold the
    // whole record of its kind (a damaged kind byte cannot make a reader
    // pass the slot's end).
    static ondisk::Type* derefType(uint32_t handle);
    // The bytes a record of kind code `kind` (low 7 bits) occupies.
    static std::size_t getRecordSize(unsigned kind);

    // The record of kind T that `handle` names, or null (derefSlot).
    template <class T>
    static T* derefObject(uint32_t handle) {
        return static_cast<T*>(derefSlot(handle, sizeof(T)));
    }
    template <class T>
    static T* derefObject(MemoryIndexType<T> handle) {
        return derefObject<T>(handle.getIndex());
    }

    // The characters of the interned string `handle` (after its 8-byte
    // header); null for 0 and for a handle that is no string ending inside
    // its slot.
    static const char* derefString(uint32_t handle);
    // The hash word stored at the head of the interned string; 0 for 0 or a
    // damaged handle.
    static uint32_t getStringHashCode(uint32_t handle);
    // Whether the interned string `handle` holds exactly `text` (of
    // `length` characters, no NUL among them); false for 0, a null text or a
    // damaged handle.
    static bool stringEquals(uint32_t handle, const char* text, std::size_t length);
    // The bytes of the counted byte block `handle` and their count; null and
    // 0 for 0 and for a damaged handle.
    static const unsigned char* derefBinaryData(uint32_t handle, uint32_t& length);

    // Interns `text` in the current memory with one reference held by the
    // caller; 0 for null.
    static uint32_t internString(const char* text);
    // Gives up the reference held in `word` and sets it to 0. A failure of
    // a damaged string set is swallowed (the string stays).
    static void dropString(uint32_t& word);
    static void dropBinaryData(uint32_t& word);
    // Frees a record slot; a damaged handle is ignored.
    static void freeRecord(uint32_t handle);

    // "<text> (<handle>)" as CountedString::print writes it, "(NULL)" for
    // no text; the handle in decimal.
    static void printString(_jyx_telva_utl::OutputStream& out, uint32_t handle);
    // "0x" and two lowercase hex digits per byte, "(NULL)" for no bytes;
    // then " (<handle>)" as CountedBinaryData::print writes it.
    static void printBinaryData(_jyx_telva_utl::OutputStream& out, uint32_t handle);

    // The number of slots of the pool `handle` names (0 when none): the
    // most steps a walk along records of that pool can take.
    static uint32_t getPoolSlotCount(uint32_t handle);
};

// Type records are always read through derefType, which also checks the
// slot against the record's kind.
template <>
inline ondisk::Type* TypeUtilities::derefObject<ondisk::Type>(uint32_t handle) {
    return derefType(handle);
}

// Bounds the nested visits of one type question: typedef chains, base
// classes, element and argument types, container elements. A visit that
// would pass depth 256, or the 100,000th visit of one question (the visits
// inside the outermost VisitScope), is not made and marks the question
// exhausted; the outermost operation then answers its neutral result. A
// visitor dispatched outside any scope is bounded by the depth alone.
// Process-wide, main thread only.
class VisitDepth {
  public:
    static constexpr unsigned kMaxDepth = 256;
    static constexpr unsigned kMaxVisits = 100000;

    // Enters one nested visit; `allowed` tells whether it may go on.
    VisitDepth();
    ~VisitDepth();
    VisitDepth(const VisitDepth&) = delete;
    VisitDepth& operator=(const VisitDepth&) = delete;
    bool allowed() const { return ok; }

  private:
    friend class VisitScope;
    static unsigned depth;
    static unsigned visits;
    static unsigned scopes;
    static bool exhausted;
    bool ok;
};

// Opened by the operations that run a visitor. The outermost one resets the
// counters; `exhausted` tells whether any nested visit was refused since.
class VisitScope {
  public:
    VisitScope();
    ~VisitScope();
    VisitScope(const VisitScope&) = delete;
    VisitScope& operator=(const VisitScope&) = delete;
    bool exhausted() const { return VisitDepth::exhausted; }
    bool isOutermost() const { return outermost; }

  private:
    bool outermost;
};

}  // namespace impl

namespace ondisk {

using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;
using impl::TypeUtilities;

// A list field: first and last element. Elements begin with the handle of
// the next one.
template <class T>
struct RecordList {
    uint32_t first;
    uint32_t last;

    // Walks the elements from the first, stopping at the end, at a handle
    // that is no element, or after as many steps as the first element's pool
    // has slots (a cycle).
    class Walk {
      public:
        explicit Walk(const RecordList& list)
            : handle(list.first), steps(0), limit(TypeUtilities::getPoolSlotCount(list.first)) {}
        // The next element, null at the end.
        T* next() {
            if (handle == 0 || steps >= limit) return nullptr;
            ++steps;
            T* element = TypeUtilities::derefObject<T>(handle);
            // Word 0 of every element is the next one.
            if (element == nullptr) {
                handle = 0;
            } else {
                std::memcpy(&handle, element, sizeof handle);
            }
            return element;
        }

      private:
        uint32_t handle;
        uint32_t steps;
        uint32_t limit;
    };

    // The first element (null when none or damaged).
    T* getFirst() const { return TypeUtilities::derefObject<T>(first); }
    // Element-wise equality with T's own; both lists must end together.
    static bool equal(const RecordList& a, const RecordList& b) {
        Walk left(a);
        Walk right(b);
        for (;;) {
            T* x = left.next();
            T* y = right.next();
            if (x == nullptr || y == nullptr) return x == y;
            if (!(*x == *y)) return false;
        }
    }
};

// A reference to a type: 0 none, 1..0x3FFFFFF a numeric identifier (only
// while a database is built), above that the handle of the interned mangled
// name of the type, on which the reference holds one reference.
struct TypeReference {
    uint32_t word;

    // The referenced mangled name; null for 0, an identifier or a damaged
    // handle.
    const char* getName() const {
        return TypeUtilities::isStringID(word) ? TypeUtilities::derefString(word) : nullptr;
    }
    // The referenced type, looked up by name in the current database
    // (TypesData::current); null when there is no name or no such type.
    Type* getType() const;
    // The name ("(NULL)" for none), " (", the raw word in the stream's
    // integer format, ")".
    void print(OutputStream& out) const;
    // Drops the reference held on the name (nothing for 0 or an identifier)
    // and clears the word: what destroying a reference does.
    void release();
    // Naming step (GeneratedNames.h): an identifier becomes the final name
    // of the record it identifies, 0 when that record stays unnamed.
    void replaceIDByName(const impl::ObjectByIndex& table);
};

// The typedef naming convention of generated names.
struct TypedefSupport {
    // The prefix of the generated name of an unnamed typedef.
    static constexpr const char* mangledNamePrefix = "T:";
    // `text` without every leading "T:" pair; null stays null.
    static const char* getActualName(const char* text);
};

class Type {
  public:
    // The kind codes (low 7 bits of the kind byte).
    enum Kind : uint8_t {
        kIllegal = 0,
        kVoid = 1,
        kTypedef = 2,
        kConst = 3,
        kVolatile = 4,
        kPointer = 5,
        kReference = 6,
        kInt = 7,
        kFloat = 8,
        kComplex = 9,
        kBool = 10,
        kRange = 11,
        kArray = 12,
        kSet = 13,
        kOffset = 14,
        kEnum = 15,
        kFunction = 16,
        kMethod = 17,
        kStruct = 18,  // 18 and 19: class or struct, treated alike
        kClass = 19,
        kUnion = 20,  // 20 and 21: union, treated alike
        kUnion2 = 21,
        kKindCount = 22,
    };
    static constexpr uint8_t kKindMask = 0x7F;
    static constexpr uint8_t kNamesResolvedBit = 0x80;

    class GetSizeVisitor;
    class PointerDerefVisitor;
    class PeelOffConstAndVolatileTypesVisitor;
    class PeelReferringTypesVisitor;
    class IsSubtypeVisitor;
    class PrintTypeVisitor;
    class VisibleNameVisitor;
    class DeleteTypeVisitor;
    class FixNameVisitor;
    class ReplaceIDsByNamesVisitor;
    class ReplaceDependentIDsByNamesVisitor;

    uint32_t name;
    uint32_t rank;
    int32_t lockCount;
    uint8_t kind;
    uint8_t enumSize;  // EnumType::getSize reads it
    uint8_t reserved[2];

    Kind getKind() const { return Kind(kind & kKindMask); }
    // The mangled name, null when none.
    const char* getName() const { return TypeUtilities::derefString(name); }
    bool isCompound() const { return getKind() >= kStruct && getKind() <= kUnion2; }
    bool isUnion() const { return getKind() == kUnion || getKind() == kUnion2; }
    // Int, float, complex and bool records.
    bool isBuiltin() const { return getKind() >= kInt && getKind() <= kBool; }

    // ---- Record properties (TypeRecords.cc) ------------------------------

    // For a typedef its resolved target (null when it does not resolve);
    // otherwise the record itself. One level only.
    Type* getActual();
    // The unsigned flag of an int record; false for every other kind.
    bool isUnsignedType() const;
    // The forward-declaration byte of a class or union; false otherwise.
    bool isForwardDecl() const;
    // Typedef, const, volatile, pointer, reference, range, array, function
    // and method.
    bool isReferringType() const;
    // An int, float, complex or bool record of builtin kind 7 to 9.
    bool isCharType() const;
    // A pointer record (not a typedef of one) whose pointee, with const,
    // volatile and typedef layers peeled off, is a character type.
    bool isStringType() const;

    // Renames the record when `text` differs from its name (the old name's
    // reference is dropped, `text` interned), then brings int, float,
    // complex and bool sizes in line with the name (IntType::update,
    // BuiltinType::update).
    void setName(const char* text);
    // The last source name of the mangled name with its length prefix
    // ("11mb_register"), null when there is none; a typedef is replaced by
    // its target first.
    String getTemplateName();
    // The last integer template argument of the mangled name, 0 when none.
    int getIntegerTemplateArgument();

    // Kind and name; then enums as EnumType and classes and unions as
    // CompoundType; false when either side is null.
    static bool equal(const Type* a, const Type* b);
    bool operator==(const Type& other) const { return equal(this, &other); }

    // ---- Visitors (TypeVisitors.cc) --------------------------------------

    // Calls the visitor's operation for the record's kind; nothing for codes
    // 22 to 127. The static forms do nothing for a null record.
    void dispatch(TypeVisitor& visitor);
    void dispatch(ConstTypeVisitor& visitor) const;
    static void dispatch(Type* type, TypeVisitor& visitor);
    static void dispatch(const Type* type, ConstTypeVisitor& visitor);

    // Size in bytes; 0 when it cannot be found.
    uint32_t getSize() const;
    // The pointee of a pointer or reference (through const, volatile and
    // typedef layers); null otherwise.
    Type* doPointerDerefOnce() const;
    // The first record below const, volatile and typedef layers; null when a
    // target does not resolve.
    Type* peelOffConstAndVolatileTypes() const;
    // The record below all pointer, reference, const, volatile and typedef
    // layers; `levels` receives the pointer and reference layers passed.
    Type* peelOffReferringTypes(unsigned& levels) const;
    // Whether a direct or indirect base class has the mangled name.
    bool isSubtype(const char* mangledName) const;
    // The name a user sees; "Unknown" for a null record (static form).
    String getVisibleName();
    static String getVisibleName(Type* type);
    // The diagnostic dump of the record with its index.
    void print(OutputStream& out, unsigned index) const;
    // Deletes the record at `handle` with what it holds; nothing when the
    // handle names no record.
    static void delete_it(MemoryIndexType<Type> handle);

    // ---- Naming step (GeneratedNames.cc) ---------------------------------

    // Gives an unnamed record its generated name; a named one is left.
    void fixName();
    // Names the record and converts its own references, once per record
    // (the names-resolved bit).
    void doReplaceIDsByNames(const impl::ObjectByIndex& table);
    // Converts the member references of a class or union.
    void doReplaceDependentIDsByNames(const impl::ObjectByIndex& table);
};

class ReferringType : public Type {
  public:
    TypeReference target;
};

class TypeWithSize : public Type {
  public:
    uint32_t size;
};

class BuiltinType : public TypeWithSize {
  public:
    // Builtin kinds (see the builtin table in TypeRecords.cc).
    enum BuiltinKind {
        kOther = 0,
        kIntKind = 1,
        kBoolKind = 2,
        kWcharKind = 3,
        kLongDoubleKind = 4,
        kDoubleKind = 5,
        kFloatKind = 6,
        kUnsignedCharKind = 7,
        kSignedCharKind = 8,
        kCharKind = 9,
        kUnsignedShortKind = 10,
        kShortKind = 11,
        kUnsignedLongLongKind = 12,
        kLongLongKind = 13,
        kUnsignedLongKind = 14,
        kUnsignedIntKind = 15,
        kLongKind = 16,
        kComplexLongDoubleKind = 17,
        kComplexDoubleKind = 18,
        kComplexFloatKind = 19,
        kComplexIntKind = 20,
    };

    // The builtin kind by the mangled name of the record (of a typedef's
    // target for a typedef), else the record kind's default.
    static int getBuiltinKind(const Type* type);
    // 1 for an int record, 6 float, 2 bool, 0 otherwise.
    static int getDefaultBuiltinKind(const Type* type);
    // "int", "float", "complex", "bool" by record kind; null otherwise.
    static const char* getDefaultBuiltinName(const Type* type);
    // The visible name of the builtin kind, the default name by record kind
    // where the kind gives none.
    static const char* getVisibleNameFromPhysicalName(const Type* type);
    // Builtin kind 7 to 9.
    bool isCharType() const;
    // The size rule for float, complex and bool records by name; the
    // builtin kind.
    int update();
};

class IntType : public BuiltinType {
  public:
    uint8_t isUnsigned;
    uint8_t reserved2[3];

    // The size and signedness rule of int records by name; the builtin kind.
    int update();
};

class RangeType : public ReferringType {
  public:
    int32_t low;
    int32_t high;
};

class ArrayType : public RangeType {
  public:
    TypeReference index;
};

class SetType : public ReferringType {};

class OffsetType : public ReferringType {
  public:
    TypeReference base;
};

struct EnumTypeValue {
    uint32_t next;
    uint32_t name;
    uint32_t value;

    const char* getName() const { return TypeUtilities::derefString(name); }
    bool operator==(const EnumTypeValue& other) const;
};

class EnumType : public Type {
  public:
    RecordList<EnumTypeValue> values;
    uint32_t tag;
    uint32_t secondText;

    const char* getTag() const { return TypeUtilities::derefString(tag); }
    // The recorded byte size; 4 when none is recorded (0).
    uint32_t getSize() const { return enumSize == 0 ? 4 : enumSize; }
    // The name of the first enumerator of that value, null when none.
    const char* getEnumNameByValue(uint32_t value) const;
    // `text` read as a decimal integer (leading blanks and sign accepted,
    // trailing text ignored, no digits read as 0), then the enumerator's
    // name; `text` itself when none matches or the match has no name.
    const char* getEnumNameByValue(const char* text) const;
    // The same with `text` hexadecimal ("0x" accepted); `text` when nothing
    // can be read.
    const char* getEnumNameByHexValue(const char* text) const;
    // Kind, name, size and the enumerator list.
    static bool equal(const EnumType& a, const EnumType& b);
    // The fingerprint an anonymous enum is named by (GeneratedNames.cc).
    uint64_t getUniquifier() const;
};

struct FunctionTypeArgument {
    uint32_t next;
    TypeReference type;

    bool operator==(const FunctionTypeArgument& other) const {
        return type.word == other.type.word;
    }
};

class FunctionType : public ReferringType {
  public:
    // The return type is the target.
    RecordList<FunctionTypeArgument> arguments;
    uint8_t hasVarargs;
    uint8_t reserved2[3];

    const TypeReference& getReturnType() const { return target; }
    // Varargs, return reference, argument references.
    static bool equal(const FunctionType& a, const FunctionType& b);
    // Converts the return and argument references (GeneratedNames.cc).
    void replaceIDsByNames(const impl::ObjectByIndex& table);
};

class MethodType : public FunctionType {
  public:
    TypeReference classType;
};

struct BaseClass {
    uint32_t next;
    TypeReference type;
    uint32_t bytePosition;
    uint8_t visibilityVirtuality;
    uint8_t reserved[3];

    BaseClass* getNext() const { return TypeUtilities::derefObject<BaseClass>(next); }
    unsigned getVisibility() const { return visibilityVirtuality & 0x0F; }
    // 0 for a virtual base, non-zero for a non-virtual one.
    unsigned getVirtuality() const { return visibilityVirtuality >> 4; }
    // The tag of the resolved base type; null when it does not resolve.
    const char* getTypeTag() const;
    bool operator==(const BaseClass& other) const;
};

struct CompoundTypeField {
    uint32_t next;
    TypeReference type;
    uint32_t name;
    uint32_t physName;
    uint32_t demangledName;
    uint32_t bytePosition;
    uint32_t byteSize;
    int32_t bitSize;
    uint8_t bitOffset;
    uint8_t visibilityKind;
    uint8_t reserved[2];

    CompoundTypeField* getNext() const {
        return TypeUtilities::derefObject<CompoundTypeField>(next);
    }
    const char* getName() const { return TypeUtilities::derefString(name); }
    unsigned getVisibility() const { return visibilityKind & 0x0F; }
    bool isStatic() const { return (visibilityKind >> 4) == 0; }
    // The name begins with "_vptr.".
    bool isVirtualTablePointer() const;
    bool operator==(const CompoundTypeField& other) const;
};

struct CompoundTypeMethod {
    enum Flags : uint16_t {
        kNotStatic = 1,
        kNotVirtual = 2,
        kNotConst = 4,
        kNotVolatile = 8,
        kKindShift = 4,
        kKindMask = 0x70,
        kVisibilityShift = 7,
        kFlagBits = 0x7FFF,  // bits 0 to 14
    };
    enum MethodKind { kConstructor = 0, kDestructor = 1, kOrdinary = 2 };

    uint32_t next;
    TypeReference methodType;
    TypeReference context;
    uint32_t name;
    uint32_t physName;
    uint32_t demangledName;
    uint32_t virtualTableOffset;
    uint32_t secondBlock;
    uint16_t flags;
    uint8_t reserved[2];

    CompoundTypeMethod* getNext() const {
        return TypeUtilities::derefObject<CompoundTypeMethod>(next);
    }
    const char* getName() const { return TypeUtilities::derefString(name); }
    bool isStatic() const { return (flags & kNotStatic) == 0; }
    bool isVirtual() const { return (flags & kNotVirtual) == 0; }
    bool isConst() const { return (flags & kNotConst) == 0; }
    bool isVolatile() const { return (flags & kNotVolatile) == 0; }
    // kConstructor, kDestructor, or kOrdinary for every other value.
    MethodKind getMethodKind() const;
    unsigned getVisibility() const { return (flags >> kVisibilityShift) & 0xFF; }

    // The resolved method type when it is a function or method record.
    FunctionType* getFunctionType() const;
    // The overload key: name "[" five flag letters "]" argument mangled
    // names (the object argument of a non-static method left out).
    String getSignature() const;
    // "Destructor"; else "Constructor" or the name, "(", the argument types'
    // visible names when asked, ")".
    String getVisibleName(bool withArguments) const;
    // "constructor", "destructor", "method" or "virtual_method".
    const char* getIconName() const;
    bool operator==(const CompoundTypeMethod& other) const;
    // Converts the method type and context references (GeneratedNames.cc).
    void replaceIDsByNames(const impl::ObjectByIndex& table);
};

class CompoundType : public TypeWithSize {
  public:
    RecordList<BaseClass> bases;
    RecordList<CompoundTypeField> fields;
    RecordList<CompoundTypeMethod> methods;
    uint32_t tag;
    uint32_t nameSpace;
    TypeReference vptrBase;
    uint8_t forwardDecl;
    uint8_t reserved2[3];

    const char* getTag() const { return TypeUtilities::derefString(tag); }
    // The first field (method) of the name, two null names being equal;
    // inherited members are not searched.
    CompoundTypeField* getProperField(const char* name) const;
    CompoundTypeMethod* getProperMethod(const char* name) const;
    // The first base whose reference names `mangledName`.
    BaseClass* getProperBase(const char* mangledName) const;
    // The first base whose resolved type has the template name.
    BaseClass* getProperBaseByTemplateName(const String& templateName) const;
    // Kind, name, forward declaration, size, virtual-table base word, base,
    // field and method lists.
    static bool equal(const CompoundType& a, const CompoundType& b);
    // The fingerprint an anonymous class or union is named by, and the
    // conversion of the member references (GeneratedNames.cc).
    uint64_t getUniquifier() const;
    void replaceDependentIDsByNames(const impl::ObjectByIndex& table);
};

struct FunctionParameter {
    uint32_t next;
    TypeReference type;
    uint32_t name;
    uint32_t file;
    uint32_t line;
    uint32_t location;
    uint32_t kind;

    FunctionParameter* getNext() const {
        return TypeUtilities::derefObject<FunctionParameter>(next);
    }
    const char* getName() const { return TypeUtilities::derefString(name); }
    bool operator==(const FunctionParameter& other) const;
    // Drops what the parameter holds (location, file, name, reference).
    void release();
};

class Variable;
class Function;

class Block {
  public:
    uint32_t nextSibling;
    RecordList<Block> blocks;
    RecordList<Variable> variables;
    uint32_t function;
    uint32_t parentBlock;

    // The enclosing block, null for the outermost.
    Block* getParentBlock() const { return TypeUtilities::derefObject<Block>(parentBlock); }
    Function* getParentFunction() const;
    // Pushes the block's variables in list order, then each nested block's
    // by the same rule (depth first, nesting bounded at 256).
    void getVariables(_jyx_telva_utl::OutIterator<const Variable*>& out) const;
    // Owning function and enclosing block handles.
    bool operator==(const Block& other) const {
        return function == other.function && parentBlock == other.parentBlock;
    }
    // "{", each variable (index 0), each nested block, "}", lines.
    void print(OutputStream& out) const;
    // Deletes the block at `handle` with its nested blocks and variables.
    static void deleteTree(uint32_t handle);
    // Converts the references of the block's variables and nested blocks
    // (GeneratedNames.cc).
    void doReplaceIDsByNames(const impl::ObjectByIndex& table);
};

class Function {
  public:
    RecordList<FunctionParameter> parameters;
    uint32_t mangledName;
    uint32_t demangledName;
    TypeReference returnType;
    uint32_t file;
    uint32_t line;
    uint32_t block;
    uint32_t frameBase;
    uint32_t startAddress;
    uint32_t endAddress;
    int32_t loadShift;
    int32_t lockCount;
    uint32_t linkage;

    const char* getMangledName() const { return TypeUtilities::derefString(mangledName); }
    const char* getDemangledName() const { return TypeUtilities::derefString(demangledName); }
    const char* getFile() const { return TypeUtilities::derefString(file); }
    // The outermost block.
    Block* getFunctionBlock() const { return TypeUtilities::derefObject<Block>(block); }
    // The first parameter of the name; null when none.
    FunctionParameter* getParameter(const char* name) const;
    // Run-time addresses: start (end) plus the load shift, 32-bit.
    uint32_t getLoadedStart() const { return startAddress + uint32_t(loadShift); }
    uint32_t getLoadedEnd() const { return endAddress + uint32_t(loadShift); }

    // Name, line, file, return reference, linkage, addresses, load shift,
    // parameter list, frame base; false when either side is null.
    static bool equal(const Function* a, const Function* b);
    bool operator==(const Function& other) const { return equal(this, &other); }
    void print(OutputStream& out, unsigned index) const;
    // Drops everything the function holds (blocks, variables, parameters,
    // texts, byte blocks, reference) in place.
    void release();
    static void delete_it(MemoryIndexType<Function> handle);
    // Converts the return, parameter and block references
    // (GeneratedNames.cc).
    void doReplaceIDsByNames(const impl::ObjectByIndex& table);
};

class Variable {
  public:
    uint32_t next;
    TypeReference type;
    uint32_t mangledName;
    uint32_t demangledName;
    uint32_t file;
    uint32_t line;
    uint32_t block;
    uint32_t location;
    int32_t loadShift;
    int32_t lockCount;
    uint8_t kindLinkage;
    uint8_t reserved[3];

    enum VariableKind { kGlobal = 1, kFixedAddress = 2, kLocalStatic = 3, kAutomatic = 4 };

    const char* getMangledName() const { return TypeUtilities::derefString(mangledName); }
    const char* getDemangledName() const { return TypeUtilities::derefString(demangledName); }
    const char* getFile() const { return TypeUtilities::derefString(file); }
    unsigned getVariableKind() const { return kindLinkage >> 4; }
    unsigned getLinkage() const { return kindLinkage & 0x0F; }
    Block* getParentBlock() const { return TypeUtilities::derefObject<Block>(block); }
    // The function owning the enclosing block; null without a block.
    Function* getParentFunction() const;
    // The location bytes, with the load shift added for kinds 1 to 3
    // (DwarfUtil::addToDwarfExpr); a null block without location.
    _jyx_telva_utl::ByteBlock getLoadedValueLocationExpr() const;

    static bool equal(const Variable* a, const Variable* b);
    bool operator==(const Variable& other) const { return equal(this, &other); }
    void print(OutputStream& out, unsigned index) const;
    void release();
    static void delete_it(MemoryIndexType<Variable> handle);
};

class NameInfo {
  public:
    TypeReference type;
    uint32_t name;
    uint32_t file;
    uint32_t line;
    int32_t lockCount;
    uint8_t kind;
    uint8_t reserved[3];

    const char* getName() const { return TypeUtilities::derefString(name); }
    const char* getFile() const { return TypeUtilities::derefString(file); }

    static bool equal(const NameInfo* a, const NameInfo* b);
    bool operator==(const NameInfo& other) const { return equal(this, &other); }
    void print(OutputStream& out, unsigned index) const;
    // Drops the reference and the texts in place.
    void release();
    static void delete_it(MemoryIndexType<NameInfo> handle);
};

struct FileLineInfo {
    uint32_t file;
    uint32_t line;

    // The file text, " (", its handle, ") line ", the line.
    void print(OutputStream& out) const;
};

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_TYPERECORDS_H
