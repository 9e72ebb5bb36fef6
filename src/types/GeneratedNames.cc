// The naming step: generated names, fingerprints of anonymous types, and
// the replacement of identifiers by names (rules in GeneratedNames.h).
#include "types/GeneratedNames.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "abi/ManglingParser.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::StringUtilities;

// ------------------------------------------------------------ ObjectByIndex

namespace impl {

// Gaps opened by growing are filled with 0, so an identifier that was skipped reads the same as
// one past the end. Setting 7 in an empty table makes eight entries, 0 to 6 of them zero. A second
// set for the same identifier replaces the first.
void ObjectByIndex::set(uint32_t identifier, MemoryIndexType<ondisk::Type> handle) {
    if (identifier >= handles.size()) handles.resize(std::size_t(identifier) + 1, 0);
    handles[identifier] = handle.getIndex();
}

MemoryIndexType<ondisk::Type> ObjectByIndex::get(uint32_t identifier) const {
    return MemoryIndexType<ondisk::Type>(identifier < handles.size() ? handles[identifier] : 0);
}

// The pointer is looked up from the handle at each call; the table itself holds handles, not
// addresses.
ondisk::Type* ObjectByIndex::deref(uint32_t identifier) const {
    return TypeUtilities::derefType(get(identifier).getIndex());
}

}  // namespace impl

// ------------------------------------------------------ temporary names

String patchTemporaryGeneratedMangledName(const char* name, uint64_t uniquifier) {
    // "10._" and 16 digits take 20 characters plus the terminator, so the text fits without being
    // cut.
    char generated[32];
    std::snprintf(generated, sizeof generated, "10._%016" PRIx64, uniquifier);
    if (name == nullptr || name[0] == 0) return String(generated);
    const std::size_t length = std::strlen(name);
    std::string out;
    std::size_t position = 0;
    bool consumed = false;
    // Each pass either replaces one source name or copies one character, so position moves on
    // every time. For "P3._1" the "._" is at 2 and the digit 3 at 1: "P" is copied, the generated
    // text takes the place of "3._1", and position becomes 1 + 3 + 1 = 5, the end.
    for (;;) {
        const char* found = std::strstr(name + position, "._");
        if (found == nullptr) break;
        const std::size_t at = std::size_t(found - name);
        // When "._" starts right at position, there is no unread character in front of it to serve
        // as a length. At the start of the name, at - 1 would also wrap around.
        if (at != position) {
            // Only the single digit in front of "._" is read as a length.
            const std::size_t digit = at - 1;
            const char c = name[digit];
            // The digit counts as a length when that many characters really follow it. In "9._1"
            // just 3 characters follow the 9, so the text is left as it is.
            if (c >= '1' && c <= '9' && length - digit >= std::size_t(c - '0') + 1) {
                out.append(name + position, digit - position);
                out.append(generated);
                position = digit + std::size_t(c - '0') + 1;
                consumed = true;
                continue;
            }
        }
        // No source name here: one character is passed over and the search repeats. It may find
        // the same "._" again until position has moved beyond its dot.
        out.push_back(name[position]);
        ++position;
    }
    if (!consumed) return String(name);
    out.append(name + position);
    return String(out.c_str());
}

namespace ondisk {

// ------------------------------------------------------------ fingerprints

uint64_t EnumType::getUniquifier() const {
    // A plain sum that wraps modulo 2^64, so the order of the enumerators does not change the
    // result.
    uint64_t sum = kEnum;
    RecordList<EnumTypeValue>::Walk walk(values);
    while (const EnumTypeValue* value = walk.next()) {
        sum += value->value;
        sum += TypeUtilities::getStringHashCode(value->name);
    }
    return sum;
}

uint64_t CompoundType::getUniquifier() const {
    // Field and method types are not part of the sum. Their reference words change from
    // identifiers to names during this step, so including them would make the fingerprint depend
    // on when it is taken.
    uint64_t sum = uint64_t(size) + getKind();
    RecordList<CompoundTypeField>::Walk fieldWalk(fields);
    while (const CompoundTypeField* field = fieldWalk.next()) {
        sum += TypeUtilities::getStringHashCode(field->name);
        sum += field->byteSize;
        // Visibility is moved above the low 16 bits before it is added; a visibility of 2 adds
        // 131072.
        sum += uint32_t(field->getVisibility()) * 65536u;
    }
    RecordList<CompoundTypeMethod>::Walk methodWalk(methods);
    while (const CompoundTypeMethod* method = methodWalk.next()) {
        const uint32_t flags = method->flags;
        sum += TypeUtilities::getStringHashCode(method->name);
        // Flag bits 0 to 3 are moved to bits 13 down to 10, the method kind starts at bit 8 and
        // the visibility is added at the bottom. Bits 0 and 2 together add 8192 + 2048 = 10240.
        sum += ((flags & 1u) << 13) + (((flags >> 1) & 1u) << 12) + (((flags >> 2) & 1u) << 11) +
               (((flags >> 3) & 1u) << 10) +
               (((flags & CompoundTypeMethod::kKindMask) >> CompoundTypeMethod::kKindShift) << 8) +
               method->getVisibility();
    }
    return sum;
}

// ------------------------------------------------------- generated names

namespace {

// The name a reference word holds, no resolution; null for none.
const char* nameOf(const TypeReference& reference) { return reference.getName(); }

// Names the record `prefix` + the target's name; nothing without one.
void prefixed(Type* type, const char* prefix, const TypeReference& target) {
    // The reference is read as it stands, so it must have been converted to a name already. With a
    // target "i", a pointer becomes "Pi".
    const char* name = nameOf(target);
    if (name == nullptr) return;
    type->setName((std::string(prefix) + name).c_str());
}

// "[low..high]" with the bounds as unsigned decimal numbers.
std::string bounds(int32_t low, int32_t high) {
    // Negative bounds come out as large numbers: low 0 and high -1 give "[0..4294967295]".
    return "[" + std::to_string(uint32_t(low)) + ".." + std::to_string(uint32_t(high)) + "]";
}

// The tag with its decimal length; nothing without a tag.
void byTag(Type* type, const char* tag) {
    if (tag == nullptr) return;
    // The tag "Point" gives "5Point".
    type->setName((std::to_string(std::strlen(tag)) + tag).c_str());
}

}  // namespace

String Type::FixNameVisitor::mangleFunctionType(const FunctionType* type) {
    _jyx_telva_abi::NameBuilder builder;
    builder.setMangledReturnType(String(nameOf(type->target)));
    RecordList<FunctionTypeArgument>::Walk walk(type->arguments);
    while (const FunctionTypeArgument* argument = walk.next()) {
        const char* name = nameOf(argument->type);
        builder.addMangledArgumentType(String(name == nullptr ? "7unknown" : name));
    }
    if (type->hasVarargs != 0) builder.addEllipsis();
    return builder.getMangledNameForFunctionType();
}

void Type::FixNameVisitor::visitVoidType(Type* type) { type->setName("v"); }
void Type::FixNameVisitor::visitTypedefType(ReferringType* type) {
    prefixed(type, TypedefSupport::mangledNamePrefix, type->target);
}
void Type::FixNameVisitor::visitConstType(ReferringType* type) {
    prefixed(type, "K", type->target);
}
void Type::FixNameVisitor::visitVolatileType(ReferringType* type) {
    prefixed(type, "V", type->target);
}
void Type::FixNameVisitor::visitPointerType(ReferringType* type) {
    prefixed(type, "P", type->target);
}
void Type::FixNameVisitor::visitReferenceType(ReferringType* type) {
    prefixed(type, "R", type->target);
}
void Type::FixNameVisitor::visitFloatType(BuiltinType* type) {
    // Any size other than 4 and 12 gets "d", not just 8.
    type->setName(type->size == 4 ? "f" : type->size == 12 ? "e" : "d");
}
void Type::FixNameVisitor::visitComplexType(BuiltinType* type) { type->setName("Ci"); }
void Type::FixNameVisitor::visitBoolType(BuiltinType* type) { type->setName("b"); }

void Type::FixNameVisitor::visitIntType(IntType* type) {
    const bool isUnsigned = type->isUnsigned != 0;
    switch (type->size) {
        case 1:
            type->setName(isUnsigned ? "h" : "a");
            break;
        case 2:
            type->setName(isUnsigned ? "t" : "s");
            break;
        case 8:
            type->setName(isUnsigned ? "y" : "x");
            break;
        // Size 4 lands here, and so does any size without a case of its own.
        default:
            type->setName(isUnsigned ? "m" : "i");
            break;
    }
}

void Type::FixNameVisitor::visitRangeType(RangeType* type) {
    // The target type does not enter the name: ranges with equal bounds get equal names, such as
    // "[0..9]v".
    type->setName((bounds(type->low, type->high) + "v").c_str());
}

void Type::FixNameVisitor::visitArrayType(ArrayType* type) {
    // The index type is left out of the name; ten elements of "i" starting at 0 give "[0..9]i".
    prefixed(type, bounds(type->low, type->high).c_str(), type->target);
}

void Type::FixNameVisitor::visitOffsetType(OffsetType* type) {
    const char* target = nameOf(type->target);
    const char* base = nameOf(type->base);
    if (target == nullptr || base == nullptr) return;
    type->setName((std::string("[offsettarget]") + target + "[offsetbase]" + base).c_str());
}

void Type::FixNameVisitor::visitEnumType(EnumType* type) { byTag(type, type->getTag()); }
void Type::FixNameVisitor::visitCompoundType(CompoundType* type) { byTag(type, type->getTag()); }

void Type::FixNameVisitor::visitFunctionType(FunctionType* type) {
    type->setName(mangleFunctionType(type).c_str());
}

void Type::FixNameVisitor::visitMethodType(MethodType* type) {
    // Without a class name the method stays unnamed, even if its function part could be built.
    // Class "5Point", return "v" and one argument "i" give "M:5PointFviE".
    const char* owner = nameOf(type->classType);
    if (owner == nullptr) return;
    type->setName((std::string("M:") + owner + mangleFunctionType(type).c_str()).c_str());
}

void Type::fixName() {
    // An existing name is kept, including one that doReplaceIDsByNames has set just before.
    if (getName() != nullptr) return;
    FixNameVisitor visitor;
    dispatch(visitor);
}

// ------------------------------------------------------------- references

void TypeReference::replaceIDByName(const impl::ObjectByIndex& table) {
    // A string word is already a name, so converting the same reference twice does no harm.
    if (word == 0 || TypeUtilities::isStringID(word)) return;
    Type* type = table.deref(word);
    if (type == nullptr) return;
    {
        // Chains of unnamed records are followed to depth 256; a record
        // past it keeps what it has (classes are named before this step).
        impl::VisitDepth depth;
        // The target gets its own name first, whatever order the caller visits the records in. If
        // the target is already marked but still unnamed, as in a pointer that refers to itself,
        // the call returns at once and the reference becomes 0 below.
        if (depth.allowed()) type->doReplaceIDsByNames(table);
    }
    // Read after the call above, which may have just created or changed the name. A typedef named
    // "T:i" leaves "i" in the reference.
    const char* name = type->getName();
    if (name == nullptr) {
        word = 0;
        return;
    }
    // The reference holds its own reference on the (possibly shorter) name.
    word = TypeUtilities::internString(TypedefSupport::getActualName(name));
}

void Type::ReplaceIDsByNamesVisitor::visitReferringType(ReferringType* type) {
    type->target.replaceIDByName(table);
}
void Type::ReplaceIDsByNamesVisitor::visitTypedefType(ReferringType* type) {
    type->target.replaceIDByName(table);
}
void Type::ReplaceIDsByNamesVisitor::visitArrayType(ArrayType* type) {
    type->target.replaceIDByName(table);
    type->index.replaceIDByName(table);
}
void Type::ReplaceIDsByNamesVisitor::visitOffsetType(OffsetType* type) {
    type->target.replaceIDByName(table);
    type->base.replaceIDByName(table);
}
void Type::ReplaceIDsByNamesVisitor::visitFunctionType(FunctionType* type) {
    type->replaceIDsByNames(table);
}
void Type::ReplaceIDsByNamesVisitor::visitMethodType(MethodType* type) {
    // The return type, the arguments and the class must all be converted here, because
    // visitMethodType of FixNameVisitor builds the name from them.
    type->replaceIDsByNames(table);
    type->classType.replaceIDByName(table);
}

void Type::ReplaceDependentIDsByNamesVisitor::visitCompoundType(CompoundType* type) {
    type->replaceDependentIDsByNames(table);
}

void FunctionType::replaceIDsByNames(const impl::ObjectByIndex& table) {
    target.replaceIDByName(table);
    RecordList<FunctionTypeArgument>::Walk walk(arguments);
    while (FunctionTypeArgument* argument = walk.next()) argument->type.replaceIDByName(table);
}

void CompoundTypeMethod::replaceIDsByNames(const impl::ObjectByIndex& table) {
    methodType.replaceIDByName(table);
    context.replaceIDByName(table);
}

void CompoundType::replaceDependentIDsByNames(const impl::ObjectByIndex& table) {
    // Targets not yet named are named on the way by replaceIDByName, so classes may refer to each
    // other in any order.
    vptrBase.replaceIDByName(table);
    RecordList<BaseClass>::Walk baseWalk(bases);
    while (BaseClass* base = baseWalk.next()) base->type.replaceIDByName(table);
    RecordList<CompoundTypeField>::Walk fieldWalk(fields);
    while (CompoundTypeField* field = fieldWalk.next()) field->type.replaceIDByName(table);
    RecordList<CompoundTypeMethod>::Walk methodWalk(methods);
    while (CompoundTypeMethod* method = methodWalk.next()) method->replaceIDsByNames(table);
}

void Type::doReplaceIDsByNames(const impl::ObjectByIndex& table) {
    // The caller's loop and the recursion through references can both reach a record; the second
    // arrival does nothing.
    if ((kind & kNamesResolvedBit) != 0) return;
    // Marked first: a cycle back to this record ends here.
    kind |= kNamesResolvedBit;
    const char* own = getName();
    // A name with "._" anywhere counts as temporary, but patching changes just the length-prefixed
    // parts. Other names stay untouched.
    const bool temporary = own == nullptr || own[0] == 0 || std::strstr(own, "._") != nullptr;
    if (getKind() == kEnum && temporary) {
        setName(
            patchTemporaryGeneratedMangledName(own, static_cast<EnumType*>(this)->getUniquifier())
                .c_str());
    } else if (isCompound() && temporary) {
        auto* compound = static_cast<CompoundType*>(this);
        const char* tag = compound->getTag();
        // A tag is used when there is no name at all. An empty name or one holding "._" goes to
        // the fingerprint even if a tag exists.
        if (own == nullptr && tag != nullptr) {
            byTag(this, tag);
        } else {
            setName(patchTemporaryGeneratedMangledName(own, compound->getUniquifier()).c_str());
        }
    }
    // References are converted before fixName, which puts the targets' names into this record's
    // name. The other way round, a pointer would find an identifier where it needs "i".
    ReplaceIDsByNamesVisitor references(table);
    dispatch(references);
    fixName();
}

void Type::doReplaceDependentIDsByNames(const impl::ObjectByIndex& table) {
    // The names-resolved bit is neither tested nor set here, so this works on classes that
    // doReplaceIDsByNames has already marked.
    ReplaceDependentIDsByNamesVisitor visitor(table);
    dispatch(visitor);
}

// ------------------------------------------------------ functions, blocks

namespace {
void replaceInBlock(Block& block, const impl::ObjectByIndex& table, unsigned depth) {
    RecordList<Variable>::Walk variables(block.variables);
    while (Variable* variable = variables.next()) variable->type.replaceIDByName(table);
    // A block at the depth limit still has its own variables converted; the blocks nested in it
    // are not entered.
    if (depth >= impl::VisitDepth::kMaxDepth) return;
    RecordList<Block>::Walk nested(block.blocks);
    while (Block* child = nested.next()) replaceInBlock(*child, table, depth + 1);
}
}  // namespace

void Block::doReplaceIDsByNames(const impl::ObjectByIndex& table) {
    replaceInBlock(*this, table, 0);
}

void Function::doReplaceIDsByNames(const impl::ObjectByIndex& table) {
    returnType.replaceIDByName(table);
    RecordList<FunctionParameter>::Walk walk(parameters);
    while (FunctionParameter* parameter = walk.next()) parameter->type.replaceIDByName(table);
    // Local variables are reached through the outermost block; a function without one has just its
    // return type and parameters converted.
    if (Block* outermost = getFunctionBlock()) outermost->doReplaceIDsByNames(table);
}

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2
