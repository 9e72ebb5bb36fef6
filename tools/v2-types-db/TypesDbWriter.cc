// The writer side of a types database (see TypesDbWriter.h).
#include "v2-types-db/TypesDbWriter.h"

#include "types/SetCurrentTypesData.h"
#include "types/TypesDataOnDisk.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace types_db {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::MemoryIndexType;
using types::SetCurrentTypesData;
using types::impl::TypeUtilities;
using namespace types::ondisk;

// Gathers type, function, variable and type-name records under numeric identifiers, then names
// them and enters them into the tables in one closing step. Defining a type and referring to one
// both draw on the same key numbering, so a type can be referred to before or after it is defined.
// Each new record's handle goes into a list for its sort, and finish walks these lists, first to
// replace identifiers by names, then to register. Since registration is off until then, finish has
// to run before write.
TypesDbWriter::TypesDbWriter() : typeCount(0), duplicates(0), unnamed(0) {
    // Records enter the tables only once they are named (finish).
    builder.setRegistration(false);
}

TypesDbWriter::~TypesDbWriter() {}

void TypesDbWriter::objectFile(const char* path, int32_t loadAddress, int32_t vma) {
    builder.objectFile(path, "DWARF", loadAddress, vma);
}

// Identifiers start at 1, which leaves 0 free to mean no type, and keyOrder[i] belongs to
// identifier i + 1. If key 500 comes first and key 80 second, they get 1 and 2, and asking for 500
// again gives 1. The limit is checked before either container changes.
uint32_t TypesDbWriter::identifierOf(uint64_t key) {
    auto found = keys.find(key);
    if (found != keys.end()) return found->second;
    const std::size_t next = keyOrder.size() + 1;
    if (next > TypeUtilities::kMaxIdentifier) {
        Exception::throwExceptionFormat("More than %u types: the identifiers are exhausted",
                                        unsigned(TypeUtilities::kMaxIdentifier));
    }
    keys.emplace(key, uint32_t(next));
    keyOrder.push_back(key);
    return uint32_t(next);
}

uint32_t TypesDbWriter::newType(uint64_t key, Type::Kind kind, const char* name) {
    const uint32_t identifier = identifierOf(key);
    // A key that was only referenced has an identifier but index 0 here, so its first definition
    // passes. The 0 returned for a second one is no handle to fill in.
    if (identifiers.get(identifier).getIndex() != 0) return 0;
    const uint32_t nameText = builder.text(name);
    const uint32_t handle = builder.allocate(TypeUtilities::getRecordSize(kind));
    Type* type = record<Type>(handle);
    type->name = nameText;
    type->kind = kind;
    identifiers.set(identifier, MemoryIndexType<Type>(handle));
    types.push_back(handle);
    return handle;
}

// Looks the key up without numbering it, so asking does not add to undefinedKeys.
bool TypesDbWriter::isDefined(uint64_t key) const {
    auto found = keys.find(key);
    return found != keys.end() && identifiers.get(found->second).getIndex() != 0;
}

namespace {
// Two definitions of one type as units may describe it: the same kind,
// size, bases and fields (the methods may differ).
bool sameLayout(const Type* a, const Type* b) {
    if (a->getKind() != b->getKind()) return false;
    // An enum gets here only after enteredDefinition found the same pair unequal, so it ends up as
    // a conflict.
    if (!a->isCompound()) return Type::equal(a, b);
    const auto* x = static_cast<const CompoundType*>(a);
    const auto* y = static_cast<const CompoundType*>(b);
    return x->size == y->size && RecordList<BaseClass>::equal(x->bases, y->bases) &&
           RecordList<CompoundTypeField>::equal(x->fields, y->fields);
}
}  // namespace

uint32_t TypesDbWriter::enteredDefinition(uint32_t handle) {
    SetCurrentTypesData bind(data());
    const Type* type = record<Type>(handle);
    if (type == nullptr || type->getName() == nullptr || type->isForwardDecl()) return 0;
    if (!type->isCompound() && type->getKind() != Type::kEnum) return 0;
    const MemoryIndexType<Type> entered =
        data()->getTypesDataOnDisk()->getTypeIndexByMangledName(type->getName());
    const Type* other = TypeUtilities::derefType(entered.getIndex());
    // An entered forward declaration does not count as a definition, so a full definition of that
    // name still goes on to enterUnique.
    if (other == nullptr || other == type || other->isForwardDecl()) return 0;
    // An equal record is merged as before.
    return Type::equal(other, type) ? 0 : entered.getIndex();
}

uint32_t TypesDbWriter::reference(uint64_t key) { return key == 0 ? 0 : identifierOf(key); }

std::vector<uint64_t> TypesDbWriter::undefinedKeys() const {
    std::vector<uint64_t> missing;
    for (std::size_t i = 0; i < keyOrder.size(); ++i) {
        if (identifiers.get(uint32_t(i + 1)).getIndex() == 0) missing.push_back(keyOrder[i]);
    }
    return missing;
}

void TypesDbWriter::finish() {
    {
        SetCurrentTypesData bind(data());
        for (uint32_t handle : types) record<Type>(handle)->doReplaceIDsByNames(identifiers);
        // A loop of its own, so that each type has been through the first pass before dependent
        // identifiers are replaced.
        for (uint32_t handle : types)
            record<Type>(handle)->doReplaceDependentIDsByNames(identifiers);
        for (uint32_t handle : functions)
            record<Function>(handle)->doReplaceIDsByNames(identifiers);
        for (uint32_t handle : variables)
            record<Variable>(handle)->type.replaceIDByName(identifiers);
        for (uint32_t handle : typeNames)
            record<NameInfo>(handle)->type.replaceIDByName(identifiers);
        // A type that stayed unnamed cannot be looked up: it goes.
        for (uint32_t& handle : types) {
            if (record<Type>(handle)->getName() != nullptr) continue;
            Type::delete_it(MemoryIndexType<Type>(handle));
            // The zero marks the deleted record, which the registration loop below must not touch.
            handle = 0;
            ++unnamed;
        }
    }
    for (uint32_t handle : types) {
        if (handle == 0) continue;
        // Counts merged records too: 10 named types with 3 duplicates give 10 here, and the
        // summary in main.cc prints 7.
        ++typeCount;
        if (const uint32_t first = enteredDefinition(handle)) {
            SetCurrentTypesData bind(data());
            const Type* kept = TypeUtilities::derefType(first);
            const Type* again = record<Type>(handle);
            // The name is copied into conflicts before the record that holds it is deleted.
            if (!sameLayout(kept, again)) conflicts.push_back(again->getName());
            Type::delete_it(MemoryIndexType<Type>(handle));
            ++duplicates;
            continue;
        }
        // A different handle coming back means an equal record was already entered and is used
        // instead.
        if (builder.enterUnique<Type>(handle) != handle) ++duplicates;
    }
    for (uint32_t handle : functions) builder.enterUnique<Function>(handle);
    for (uint32_t handle : variables) builder.enterUnique<Variable>(handle);
    for (uint32_t handle : typeNames) builder.enterUnique<NameInfo>(handle);
}

void TypesDbWriter::write(const std::string& path) { data()->write(path.c_str()); }

}  // namespace types_db
}  // namespace _jyx_telva_v2
