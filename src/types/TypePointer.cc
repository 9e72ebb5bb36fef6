// Type handles: construction, revalidation, the queries, and the database's
// operations that take or return handles (rules in TypePointer.h).
#include "types/TypePointer.h"

#include <cstring>

#include "tcl/TclObject.h"
#include "types/NamedObjectsTable.h"
#include "types/TypeVisitors.h"
#include "types/TypesData.h"
#include "types/TypesDataOnDisk.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringUtilities;
using impl::TypeUtilities;
using ondisk::Type;

namespace {

// The bare record of `type`: below typedef, const and volatile layers.
Type* bareOf(const Type* type) {
    // Callers need the type's database bound, because peeling follows references from record to
    // record.
    return type == nullptr ? nullptr : type->peelOffConstAndVolatileTypes();
}

// Null answers 0, which lets the raw accessors further down compare a kind without testing the
// record first.
unsigned kindOf(const Type* type) { return type == nullptr ? 0 : type->getKind(); }

String textOf(const char* text) { return text == nullptr ? String() : String(text); }

}  // namespace

// ------------------------------------------------------------ construction

TypePointer::TypePointer(TypesData* data, MemoryIndexType<Type> index) : record(nullptr) {
    if (data == nullptr) return;
    // The database is stored before the index is looked at, so index 0 gives a null handle that
    // still knows its database.
    database = data;
    if (index.getIndex() == 0) return;
    // An index has meaning only relative to a database, so this one must be current while
    // derefType() resolves it.
    SetCurrentTypesData bind(data);
    record = TypeUtilities::derefType(index.getIndex());
}

TypePointer::TypePointer(TypesData* data, const String& mangledName) : record(nullptr) {
    if (data == nullptr) return;
    database = data;
    record = data->getTypeByMangledName(mangledName.c_str());
}

TypesData* TypePointer::revalidate() const {
    // A finalized database releases the weak reference as it is read.
    TypesData* data = database;
    // The record lies in the database's storage and must not be used after it. Clearing it here,
    // even through a const handle, is what makes isNull() reliable afterwards. Code that tests
    // isNull() on a handle therefore calls update() or binds it first.
    if (data == nullptr) record = nullptr;
    return data;
}

// Callers may pass null for "no such type" and need no separate branch for it.
TypePointer TypePointer::derived(const Type* type) const { return TypePointer(database, type); }

// ------------------------------------------------------ validity, identity

void TypePointer::update() const { revalidate(); }

TypesData* TypePointer::getTypesData() const { return revalidate(); }

bool TypePointer::operator==(const TypePointer& other) const {
    // Both sides are revalidated before the records are compared, so dangling records are never
    // matched. Two handles whose databases are gone compare equal, since both have become null.
    // Null handles on two different live databases are unequal.
    return revalidate() == other.revalidate() && record == other.record;
}

// ------------------------------------------------------------------ queries

namespace {

// The query frame: revalidate, bind, answer from the record (or the neutral
// value for a null or stale handle).
template <class R, class Answer>
R query(const TypePointer& handle, R neutral, const Answer& answer) {
    // The binding revalidates the handle, so the record must be read after it and not before. It
    // also has to outlive the call to `answer`, which may follow references inside the database.
    TypePointer::WithCorrectTypesData bind(handle);
    const Type* record = handle.getRecord();
    if (!bind || record == nullptr) return neutral;
    return answer(record);
}

// The same on the bare record.
template <class R, class Answer>
R bareQuery(const TypePointer& handle, R neutral, const Answer& answer) {
    // Nested in query() so that the layers are peeled while the database is bound. The neutral
    // value also covers a chain that ends in no record at all.
    return query(handle, neutral, [&](const Type* record) {
        Type* bare = bareOf(record);
        return bare == nullptr ? neutral : answer(bare);
    });
}

// Both ends are included, so the answer depends on the numeric order of the kind constants. The
// callers use kStruct to kClass, kUnion to kUnion2, and kStruct to kUnion2 for both groups
// together. A new kind placed between these would be accepted by the surrounding ranges.
bool bareKindIn(const TypePointer& handle, unsigned low, unsigned high) {
    return bareQuery(handle, false, [low, high](const Type* bare) {
        return bare->getKind() >= low && bare->getKind() <= high;
    });
}

}  // namespace

unsigned TypePointer::getTypeKind() const {
    return query(*this, 0u, [](const Type* r) { return kindOf(r); });
}

unsigned TypePointer::getBareTypeKind() const {
    return bareQuery(*this, 0u, [](const Type* bare) { return kindOf(bare); });
}

bool TypePointer::isExactCompoundTypePointer() const {
    // Looks at the record itself without peeling. For a typedef of a class this is false, while
    // isCompoundTypePointer() is true.
    return query(*this, false, [](const Type* r) { return r->isCompound(); });
}

bool TypePointer::isCompoundTypePointer() const {
    return bareKindIn(*this, Type::kStruct, Type::kUnion2);
}
bool TypePointer::isStructTypePointer() const {
    return bareKindIn(*this, Type::kStruct, Type::kClass);
}
bool TypePointer::isUnionTypePointer() const {
    return bareKindIn(*this, Type::kUnion, Type::kUnion2);
}
bool TypePointer::isAddressTypePointer() const {
    // Relies on kPointer and kReference being neighbours, whereas getAddressType() names the two
    // kinds one by one. A change to the set of address kinds has to be made in both places.
    return bareKindIn(*this, Type::kPointer, Type::kReference);
}
bool TypePointer::isPointerTypePointer() const {
    return bareKindIn(*this, Type::kPointer, Type::kPointer);
}
bool TypePointer::isArrayTypePointer() const {
    return bareKindIn(*this, Type::kArray, Type::kArray);
}
bool TypePointer::isFunctionTypePointer() const {
    return bareKindIn(*this, Type::kFunction, Type::kMethod);
}
bool TypePointer::isVoidTypePointer() const { return bareKindIn(*this, Type::kVoid, Type::kVoid); }

bool TypePointer::isCharTypePointer() const {
    return bareQuery(*this, false, [](const Type* bare) { return bare->isCharType(); });
}
bool TypePointer::isUnsignedTypePointer() const {
    return bareQuery(*this, false, [](const Type* bare) { return bare->isUnsignedType(); });
}
bool TypePointer::isStringTypePointer() const {
    return bareQuery(*this, false, [](const Type* bare) { return bare->isStringType(); });
}

int TypePointer::getTypeBuiltinKind() const {
    // The builtin kind is read only from a builtin record; any other type answers 0.
    return bareQuery(*this, 0, [](const Type* bare) {
        return bare->isBuiltin() ? ondisk::BuiltinType::getBuiltinKind(bare) : 0;
    });
}

uint32_t TypePointer::getTypeSize() const {
    // The size is that of the bare type, so a typedef or const layer reports the size of what it
    // stands for.
    return bareQuery(*this, uint32_t(0), [](const Type* bare) { return bare->getSize(); });
}

// Either pointer may be null when that bound is not wanted. For a type that is not an array the
// result is false and neither target is written.
bool TypePointer::getArrayTypeBounds(unsigned long* low, unsigned long* high) const {
    return bareQuery(*this, false, [low, high](const Type* bare) {
        if (bare->getKind() != Type::kArray) return false;
        const auto* array = static_cast<const ondisk::ArrayType*>(bare);
        // The stored 32-bit words, read as unsigned (an unknown extent's
        // high bound -1 is 0xFFFFFFFF, as the visible names print it).
        if (low != nullptr) *low = uint32_t(array->low);
        // The cast to 32 bits comes before the widening. Where unsigned long has 64 bits, widening
        // a signed -1 directly would give 64 one bits instead of 0xFFFFFFFF.
        if (high != nullptr) *high = uint32_t(array->high);
        return true;
    });
}

String TypePointer::getTypePhysicalName() const {
    return query(*this, String(), [](const Type* r) { return textOf(r->getName()); });
}

String TypePointer::getBareTypePhysicalName() const {
    return bareQuery(*this, String(), [](const Type* bare) { return textOf(bare->getName()); });
}

String TypePointer::getTypeVisibleName() const {
    // Works on the record as it is, so a typedef is shown under its own name and not under that of
    // the type below it.
    return query(*this, String(),
                 [](const Type* r) { return Type::getVisibleName(const_cast<Type*>(r)); });
}

String TypePointer::getTypeTemplateName() const {
    return query(*this, String(),
                 [](const Type* r) { return const_cast<Type*>(r)->getTemplateName(); });
}

String TypePointer::getBareTypeTemplateName() const {
    return bareQuery(*this, String(), [](Type* bare) { return bare->getTemplateName(); });
}

String TypePointer::getCompoundTypeTag() const {
    // The cast to the class record is valid only after isCompound() has confirmed the kind. Other
    // types, enums included, give a null string; enum tags come from getEnumTypeTag().
    return bareQuery(*this, String(), [](const Type* bare) {
        return bare->isCompound() ? textOf(static_cast<const ondisk::CompoundType*>(bare)->getTag())
                                  : String();
    });
}

String TypePointer::getEnumTypeTag() const {
    return bareQuery(*this, String(), [](const Type* bare) {
        return bare->getKind() == Type::kEnum
                   ? textOf(static_cast<const ondisk::EnumType*>(bare)->getTag())
                   : String();
    });
}

namespace {
// The pointer to member selects which list of the class record is tested, so one function serves
// bases, fields and methods. A type that is not a class or union answers false.
template <class Member>
bool hasList(const TypePointer& handle, ondisk::RecordList<Member> ondisk::CompoundType::*list) {
    return bareQuery(handle, false, [list](const Type* bare) {
        return bare->isCompound() &&
               (static_cast<const ondisk::CompoundType*>(bare)->*list).getFirst() != nullptr;
    });
}
}  // namespace

bool TypePointer::hasBaseClasses() const { return hasList(*this, &ondisk::CompoundType::bases); }
bool TypePointer::hasFields() const { return hasList(*this, &ondisk::CompoundType::fields); }
bool TypePointer::hasMethods() const { return hasList(*this, &ondisk::CompoundType::methods); }

// ------------------------------------------------------------ related types

TypePointer TypePointer::getBareTypePointer() const {
    // The raw accessors do not revalidate, so the binding must succeed before one is called. The
    // same pattern is used by the functions that follow. If it fails, null is passed on and the
    // result is a null handle.
    WithCorrectTypesData bind(*this);
    return derived(bind ? getBareType() : nullptr);
}

TypePointer TypePointer::getAddressTypePointer() const {
    WithCorrectTypesData bind(*this);
    return derived(bind ? getAddressType() : nullptr);
}

TypePointer TypePointer::dereferenceAddressTypePointer() const {
    WithCorrectTypesData bind(*this);
    // Removes one level only: for a typedef of int** the typedef is peeled and the result is int*.
    return derived(bind ? dereferenceAddressType() : nullptr);
}

TypePointer TypePointer::getArrayElementTypePointer() const {
    WithCorrectTypesData bind(*this);
    return derived(bind ? getArrayElementType() : nullptr);
}

// ----------------------------------------------------------------- members

TypePointer::BaseClassIterator TypePointer::getBaseClassIterator() const {
    WithCorrectTypesData bind(*this);
    const ondisk::CompoundType* compound = bind ? getCompoundType() : nullptr;
    // A type without a class record gives a default iterator. A class with an empty list gives one
    // that holds the handle but has no current member. Loops treat the two alike.
    if (compound == nullptr) return BaseClassIterator();
    return BaseClassIterator(*this, compound->bases.getFirst());
}

TypePointer::FieldIterator TypePointer::getFieldIterator() const {
    WithCorrectTypesData bind(*this);
    const ondisk::CompoundType* compound = bind ? getCompoundType() : nullptr;
    if (compound == nullptr) return FieldIterator();
    return FieldIterator(*this, compound->fields.getFirst());
}

TypePointer::MethodIterator TypePointer::getMethodIterator() const {
    WithCorrectTypesData bind(*this);
    const ondisk::CompoundType* compound = bind ? getCompoundType() : nullptr;
    if (compound == nullptr) return MethodIterator();
    return MethodIterator(*this, compound->methods.getFirst());
}

TypePointer::EnumTypeValueIterator TypePointer::getEnumTypeValueIterator() const {
    WithCorrectTypesData bind(*this);
    const ondisk::EnumType* enumeration = bind ? getEnumType() : nullptr;
    if (enumeration == nullptr) return EnumTypeValueIterator();
    return EnumTypeValueIterator(*this, enumeration->values.getFirst());
}

TypePointer::FieldIterator TypePointer::findOwnField(const char* name) const {
    WithCorrectTypesData bind(*this);
    // The result is positioned on the found field, and advancing it goes on from that record's
    // link rather than starting at the first field. When nothing is found there is no current
    // member, so callers test atEnd().
    return FieldIterator(*this, bind ? getOwnField(name) : nullptr);
}

TypePointer::BaseClassIterator TypePointer::findImmediateBaseClass(const char* name) const {
    WithCorrectTypesData bind(*this);
    return BaseClassIterator(*this, bind ? getImmediateBaseClass(name) : nullptr);
}

// --------------------------------------------------------------- hierarchy

TypePointer TypePointer::getSuperclassByTag(const char* tag) const {
    // Nothing is bound here, because the search works through handle queries that each do their
    // own binding.
    TypesData* data = revalidate();
    return data == nullptr ? TypePointer() : data->getTypeSuperclassByTag(*this, tag);
}

bool TypePointer::isTemplateSubclassOf(const char* tag) const {
    TypePointer found = getSuperclassByTag(tag);
    // The update makes isNull() reflect a database that has gone away since the search. The search
    // begins with the type itself, so a class counts as a subclass of its own tag.
    found.update();
    return !found.isNull();
}

String TypePointer::getFileAndLine(unsigned long* line) const {
    TypesData* data = revalidate();
    return data == nullptr ? String() : data->getFileAndLineByTypePointer(*this, line);
}

String TypePointer::getFileAndLineInFile(const char* sourceFile, unsigned long* line) const {
    TypesData* data = revalidate();
    return data == nullptr ? String()
                           : data->getFileAndLineByTypePointerInFile(*this, sourceFile, line);
}

// -------------------------------------------------------------- raw records

Type* TypePointer::getBareType() const { return bareOf(record); }

// This and the other raw accessors read `record` without revalidating it. The caller must hold a
// binding for this handle, both while calling and for as long as the returned pointer is used.
ondisk::EnumType* TypePointer::getEnumType() const {
    Type* bare = getBareType();
    return kindOf(bare) == Type::kEnum ? static_cast<ondisk::EnumType*>(bare) : nullptr;
}

ondisk::ReferringType* TypePointer::getAddressType() const {
    Type* bare = getBareType();
    const unsigned kind = kindOf(bare);
    return kind == Type::kPointer || kind == Type::kReference
               ? static_cast<ondisk::ReferringType*>(bare)
               : nullptr;
}

ondisk::ArrayType* TypePointer::getArrayType() const {
    Type* bare = getBareType();
    return kindOf(bare) == Type::kArray ? static_cast<ondisk::ArrayType*>(bare) : nullptr;
}

ondisk::CompoundType* TypePointer::getCompoundType() const {
    Type* bare = getBareType();
    return bare != nullptr && bare->isCompound() ? static_cast<ondisk::CompoundType*>(bare)
                                                 : nullptr;
}

ondisk::CompoundType* TypePointer::getExactCompoundType() const {
    // No layers are peeled, in contrast to getCompoundType(), so a const or typedef record gives
    // null.
    return record != nullptr && record->isCompound()
               ? static_cast<ondisk::CompoundType*>(const_cast<Type*>(record))
               : nullptr;
}

Type* TypePointer::getArrayElementType() const {
    const ondisk::ArrayType* array = getArrayType();
    return array == nullptr ? nullptr : array->target.getType();
}

Type* TypePointer::dereferenceAddressType() const {
    const ondisk::ReferringType* address = getAddressType();
    return address == nullptr ? nullptr : address->target.getType();
}

ondisk::CompoundTypeField* TypePointer::getOwnField(const char* name) const {
    const ondisk::CompoundType* compound = getCompoundType();
    return compound == nullptr ? nullptr : compound->getProperField(name);
}

ondisk::BaseClass* TypePointer::getImmediateBaseClass(const char* name) const {
    const ondisk::CompoundType* compound = getCompoundType();
    // A null name is answered here and does not reach the lookup in the class record.
    return compound == nullptr || name == nullptr ? nullptr : compound->getProperBase(name);
}

// ------------------------------------------------ the database's operations

namespace {

// Whether a class tag matches the wanted tag: equal, or the wanted tag
// followed by "<" (template arguments).
bool tagMatches(const String& tag, const char* wanted) {
    if (tag.isNull() || wanted == nullptr) return false;
    const std::size_t length = std::strlen(wanted);
    const char* text = tag.c_str();
    // For the wanted tag "vector", both "vector" and "vector<int>" match, while "vector_base"
    // fails on the character after the prefix. Reading text[length] stays within the string
    // because the comparison before it has already matched `length` characters.
    return std::strncmp(text, wanted, length) == 0 && (text[length] == 0 || text[length] == '<');
}

// Depth-first pre-order search of the class hierarchy, bounded in depth and
// in the number of classes examined (bases that lead back into themselves).
TypePointer superclassByTag(const TypePointer& type, const char* tag, unsigned depth,
                            unsigned& visits) {
    if (!type.isCompoundTypePointer()) return TypePointer();
    // The tag is compared before the limits are checked, so a class sitting exactly at the depth
    // limit can still be found, although its bases are not searched.
    if (tagMatches(type.getCompoundTypeTag(), tag)) return type;
    // `depth` is passed by value and measures one path, whereas `visits` is a reference shared by
    // the whole search. A base reached along two paths is examined and counted twice, since no set
    // of seen classes is kept here.
    if (depth >= impl::VisitDepth::kMaxDepth || ++visits > impl::VisitDepth::kMaxVisits) {
        return TypePointer();
    }
    for (TypePointer::BaseClassIterator base = type.getBaseClassIterator(); !base.atEnd(); ++base) {
        TypePointer found = superclassByTag(base.getBaseClassTypePointer(), tag, depth + 1, visits);
        found.update();
        // The first match wins. With bases B and C both leading to a match, the one found through
        // B is returned and C is not examined.
        if (!found.isNull()) return found;
    }
    return TypePointer();
}

// The last path component, as Tcl's "file tail" gives it; null when the
// command fails.
String fileTail(const char* path) {
    // For "src/types/a.cc" the result is "a.cc". A null path is passed on as an empty one.
    _jyx_telva_tcl::utl::TclObject command;
    command << "file"
            << "tail" << (path == nullptr ? "" : path);
    _jyx_telva_tcl::utl::TclObject tail = command.eval();
    return tail.isNull() ? String() : String(tail.getString());
}

}  // namespace

TypePointer TypesData::getTypeSuperclassByTag(const TypePointer& type, const char* tag) {
    // The counter starts afresh for each search, so the visit limit applies per call.
    unsigned visits = 0;
    return superclassByTag(type, tag, 0, visits);
}

bool TypesData::typeIsTemplateSubclassOf(const TypePointer& type, const char* tag) {
    TypePointer found = getTypeSuperclassByTag(type, tag);
    found.update();
    return !found.isNull();
}

String TypesData::getFileAndLineByTypePointer(const TypePointer& type, unsigned long* line) {
    impl::Str2IndexMap<ondisk::NameInfo>& map = getTypenamesByPhysMap();
    type.update();
    // The handle is updated first, so that a record from a finalized database counts as null.
    if (type.isNull()) return String();
    const String physicalName = type.getTypePhysicalName();
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) return String();
    const ondisk::NameInfo* info = nullptr;
    // The physical name is tried first. A type without one skips this lookup and goes on to the
    // tag.
    if (!physicalName.isNull()) {
        auto found = map.getMap().find(physicalName.c_str());
        if (found != map.getMap().end()) {
            info = TypeUtilities::derefObject<ondisk::NameInfo>(found->second);
        }
    }
    // Reached both when the name is not in the map and when its handle gives no record. Only
    // classes and unions have a tag to fall back on, so other types end here with a null string.
    if (info == nullptr) {
        const String tag = type.getCompoundTypeTag();
        if (tag.isNull() || tag.c_str()[0] == 0) return String();
        info = TypeUtilities::derefObject(root->getNameInfoByName(tag.c_str()));
        if (info == nullptr) return String();
    }
    // `line` is written only once an entry has been found. After a null result from an earlier
    // return it keeps its old value, so callers should not read it then.
    if (line != nullptr) *line = info->line;
    return textOf(info->getFile());
}

String TypesData::getFileAndLineByTypePointerInFile(const TypePointer& type, const char* sourceFile,
                                                    unsigned long* line) {
    // Without a file to prefer, the lookup by physical name gives the answer.
    if (sourceFile == nullptr || sourceFile[0] == 0) return getFileAndLineByTypePointer(type, line);
    // Only last path components are compared, so "include/list.h" and "src/list.h" count as the
    // same file.
    const String wanted = fileTail(sourceFile);
    String key = type.getCompoundTypeTag();
    // The order is the reverse of getFileAndLineByTypePointer(): the tag comes first, and the
    // physical name serves types that have none.
    if (key.isNull() || key.c_str()[0] == 0) key = type.getTypePhysicalName();
    if (key.isNull()) return String();
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) return String();
    String remembered;
    // Several entries can share one key, for example when a name is declared in more than one
    // file, so the walk goes through the run of entries for that key.
    impl::RunWalk<ondisk::NameInfo> run(root->typenames, key.c_str());
    for (uint32_t handle = run.next(); handle != 0; handle = run.next()) {
        const ondisk::NameInfo* info = TypeUtilities::derefObject<ondisk::NameInfo>(handle);
        const char* file = info == nullptr ? nullptr : info->getFile();
        // Entries without a file are skipped before anything is stored, so they cannot replace an
        // earlier usable one.
        if (file == nullptr || file[0] == 0) continue;
        remembered = String(file);
        if (line != nullptr) *line = info->line;
        const String tail = fileTail(file);
        // fileTail() gives null when the command fails, so both sides are tested before they are
        // compared; such an entry can still be the fallback.
        if (!tail.isNull() && !wanted.isNull() &&
            StringUtilities::equal(tail.c_str(), wanted.c_str()))
            return remembered;
    }
    // No entry matched: this is the last usable one, or a null string with `line` untouched if
    // there was none.
    return remembered;
}

}  // namespace types
}  // namespace _jyx_telva_v2
