// Type visitors: dispatch, the fallback chain and the visitors of the type
// model (the operation table is in TypeVisitors.h).
#include "types/TypeVisitors.h"

#include <algorithm>

#include "types/StlTypesRecognizer.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace types {

namespace impl {

// Selects the visit method from the record's kind and passes the record on as the matching
// subtype. Null and a kind without a case call no visit method, so the visitor keeps whatever
// result it had before; callers rely on that to get their initial value back for a type that does
// not resolve.
template <bool Const>
void BasicTypeVisitor<Const>::dispatchOn(Rec<Type>* type) {
    if (type == nullptr) return;
    // The static casts are unchecked: the kind alone decides how the record is read. A new kind
    // therefore needs a case whose cast fits the layout it is stored with, or it falls into the
    // default and is skipped.
    switch (type->getKind()) {
        case Type::kIllegal:
            visitIllegalType(type);
            break;
        case Type::kVoid:
            visitVoidType(type);
            break;
        case Type::kTypedef:
            visitTypedefType(static_cast<Rec<ReferringType>*>(type));
            break;
        case Type::kConst:
            visitConstType(static_cast<Rec<ReferringType>*>(type));
            break;
        case Type::kVolatile:
            visitVolatileType(static_cast<Rec<ReferringType>*>(type));
            break;
        case Type::kPointer:
            visitPointerType(static_cast<Rec<ReferringType>*>(type));
            break;
        case Type::kReference:
            visitReferenceType(static_cast<Rec<ReferringType>*>(type));
            break;
        case Type::kInt:
            visitIntType(static_cast<Rec<IntType>*>(type));
            break;
        case Type::kFloat:
            visitFloatType(static_cast<Rec<BuiltinType>*>(type));
            break;
        case Type::kComplex:
            visitComplexType(static_cast<Rec<BuiltinType>*>(type));
            break;
        case Type::kBool:
            visitBoolType(static_cast<Rec<BuiltinType>*>(type));
            break;
        case Type::kRange:
            visitRangeType(static_cast<Rec<RangeType>*>(type));
            break;
        case Type::kArray:
            visitArrayType(static_cast<Rec<ArrayType>*>(type));
            break;
        case Type::kSet:
            visitSetType(static_cast<Rec<SetType>*>(type));
            break;
        case Type::kOffset:
            visitOffsetType(static_cast<Rec<OffsetType>*>(type));
            break;
        case Type::kEnum:
            visitEnumType(static_cast<Rec<EnumType>*>(type));
            break;
        case Type::kFunction:
            visitFunctionType(static_cast<Rec<FunctionType>*>(type));
            break;
        case Type::kMethod:
            visitMethodType(static_cast<Rec<MethodType>*>(type));
            break;
        // Struct and class share one visit method, as do the two union kinds below, so a visitor
        // that must tell them apart has to ask the record itself.
        case Type::kStruct:
        case Type::kClass:
            visitClassType(static_cast<Rec<CompoundType>*>(type));
            break;
        case Type::kUnion:
        case Type::kUnion2:
            visitUnionType(static_cast<Rec<CompoundType>*>(type));
            break;
        default:
            break;
    }
}

// The one step by which visitors follow a reference to another type. It continues with the same
// visitor, so the target's visit method writes straight into the current result.
template <bool Const>
void BasicTypeVisitor<Const>::visitReferenced(const TypeReference& reference) {
    // The guard has to live until the nested dispatch returns, since it stands for one level of
    // the walk. When it refuses, the visitor is left with a partial result, which the entry points
    // below detect through VisitScope::exhausted() and discard.
    VisitDepth depth;
    if (!depth.allowed()) return;
    dispatchOn(reference.getType());
}

// By default a typedef is transparent: the visitor goes on to the target as if the typedef were
// not there. Visitors that care about the typedef record itself, such as those for the visible
// name, the dump and deletion, must override this.
template <bool Const>
void BasicTypeVisitor<Const>::visitTypedefType(Rec<ReferringType>* type) {
    visitReferenced(type->target);
}

// The member templates are defined in this source file, so both the mutable and the const variant
// have to be instantiated here for other translation units to link against them.
template class BasicTypeVisitor<false>;
template class BasicTypeVisitor<true>;

}  // namespace impl

namespace ondisk {

using _jyx_telva_utl::IntFormat;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::StringUtilities;
using impl::VisitDepth;
using impl::VisitScope;

// ---------------------------------------------------------------- dispatch

void Type::dispatch(TypeVisitor& visitor) { visitor.dispatchOn(this); }
void Type::dispatch(ConstTypeVisitor& visitor) const { visitor.dispatchOn(this); }
// Unlike the member forms, the static forms may be given a null type, because dispatchOn returns
// at once for it.
void Type::dispatch(Type* type, TypeVisitor& visitor) { visitor.dispatchOn(type); }
void Type::dispatch(const Type* type, ConstTypeVisitor& visitor) { visitor.dispatchOn(type); }

// ---------------------------------------------------------------- the size

uint64_t Type::GetSizeVisitor::getElementCount(int32_t low, int32_t high) {
    // Widened before subtracting, since the distance between two int32_t values can exceed 32 bits
    // signed: the full range gives 4294967295, and 4294967296 elements after the increment.
    const int64_t difference = int64_t(high) - int64_t(low);
    if (difference == -1) return 0;
    return uint64_t(difference < 0 ? -difference : difference) + 1;
}

namespace {
// The size of the referenced type by a fresh visitor (0 when it does not
// resolve).
uint64_t sizeOf(const TypeReference& reference) {
    Type::GetSizeVisitor visitor;
    visitor.visitReferenced(reference);
    return visitor.size;
}
}  // namespace

// The size is taken from the target through a separate visitor, so a target that does not resolve
// gives 0 here.
void Type::GetSizeVisitor::visitConstType(const ReferringType* type) {
    size = sizeOf(type->target);
}
void Type::GetSizeVisitor::visitVolatileType(const ReferringType* type) {
    size = sizeOf(type->target);
}
// Pointers and references take 4 bytes whatever they refer to. The target is not visited, which
// also ends the walk for types that point back to themselves.
void Type::GetSizeVisitor::visitPointerType(const ReferringType*) { size = 4; }
void Type::GetSizeVisitor::visitReferenceType(const ReferringType*) { size = 4; }
void Type::GetSizeVisitor::visitTypeWithSize(const TypeWithSize* type) { size = type->size; }
void Type::GetSizeVisitor::visitRangeType(const RangeType*) { size = 4; }
// Element count times element size, in 64 bits: bounds 0..9 over a pointer give 10 * 4 = 40.
// Nested arrays multiply up through sizeOf, and an element of unknown size makes the whole array
// 0.
void Type::GetSizeVisitor::visitArrayType(const ArrayType* type) {
    size = getElementCount(type->low, type->high) * sizeOf(type->target);
}
void Type::GetSizeVisitor::visitOffsetType(const OffsetType* type) { size = sizeOf(type->target); }
void Type::GetSizeVisitor::visitEnumType(const EnumType* type) { size = type->getSize(); }

// Returns 0 both for an unknown size and for one that does not fit 32 bits, so callers cannot tell
// these from a real size of 0.
uint32_t Type::getSize() const {
    VisitScope scope;
    GetSizeVisitor visitor;
    dispatch(visitor);
    // The visitor computes in 64 bits, so the limit is tested before narrowing: 65536 elements of
    // 65536 bytes make 4294967296, which a bare cast would also turn into 0, but one byte more
    // would come out as 1.
    if (scope.exhausted() || visitor.size > UINT32_MAX) return 0;
    return uint32_t(visitor.size);
}

// ---------------------------------------------------------------- peeling

void Type::PointerDerefVisitor::visitConstType(const ReferringType* type) {
    visitReferenced(type->target);
}
void Type::PointerDerefVisitor::visitVolatileType(const ReferringType* type) {
    visitReferenced(type->target);
}
// Stores the direct target and goes no further: a pointer to const T yields the const record, not
// T.
void Type::PointerDerefVisitor::visitPointerType(const ReferringType* type) {
    result = type->target.getType();
}
void Type::PointerDerefVisitor::visitReferenceType(const ReferringType* type) {
    result = type->target.getType();
}

// Removes one pointer or reference layer. The handlers above store a result only on reaching such
// a layer; an exhausted walk gives null.
Type* Type::doPointerDerefOnce() const {
    VisitScope scope;
    PointerDerefVisitor visitor;
    dispatch(visitor);
    return scope.exhausted() ? nullptr : visitor.result;
}

// The end of the peeling: a type without its own handler is the answer. The visitor walks const
// records while the interface returns a mutable pointer, hence the const_cast.
void Type::PeelOffConstAndVolatileTypesVisitor::visitType(const Type* type) {
    result = const_cast<Type*>(type);
}
void Type::PeelOffConstAndVolatileTypesVisitor::visitConstType(const ReferringType* type) {
    visitReferenced(type->target);
}
void Type::PeelOffConstAndVolatileTypesVisitor::visitVolatileType(const ReferringType* type) {
    visitReferenced(type->target);
}

// Strips stacked qualifiers in any order, so const volatile T gives T. Pointers are not entered: a
// pointer to const T comes back as the pointer itself.
Type* Type::peelOffConstAndVolatileTypes() const {
    VisitScope scope;
    PeelOffConstAndVolatileTypesVisitor visitor;
    dispatch(visitor);
    return scope.exhausted() ? nullptr : visitor.result;
}

// The innermost type, reached once no qualifier, pointer or reference is left; counting starts
// from 0 here and grows as the peelLayer calls return.
void Type::PeelReferringTypesVisitor::visitType(const Type* type) {
    result = const_cast<Type*>(type);
    *levels = 0;
}
// Qualifiers are looked through but add nothing to the level count.
void Type::PeelReferringTypesVisitor::visitConstType(const ReferringType* type) {
    visitReferenced(type->target);
}
void Type::PeelReferringTypesVisitor::visitVolatileType(const ReferringType* type) {
    visitReferenced(type->target);
}
void Type::PeelReferringTypesVisitor::visitPointerType(const ReferringType* type) {
    peelLayer(type);
}
void Type::PeelReferringTypesVisitor::visitReferenceType(const ReferringType* type) {
    peelLayer(type);
}
// Peels one pointer or reference. The rest of the chain is handled by an inner visitor with its
// own counter, and this layer is added on the way back: for a pointer to a const pointer to T, the
// inner call reports 1 and this one 2.
void Type::PeelReferringTypesVisitor::peelLayer(const ReferringType* type) {
    unsigned below = 0;
    PeelReferringTypesVisitor inner(below);
    inner.visitReferenced(type->target);
    result = inner.result;
    *levels = below + 1;
}

// Returns the type below all pointers, references and qualifiers, and sets levels to the number of
// pointers and references removed.
Type* Type::peelOffReferringTypes(unsigned& levels) const {
    VisitScope scope;
    // Cleared first because a type that does not resolve reaches no handler that would write it.
    levels = 0;
    PeelReferringTypesVisitor visitor(levels);
    dispatch(visitor);
    // A walk cut short may have counted some layers already, so the count is reset together with
    // the null result.
    if (scope.exhausted()) {
        levels = 0;
        return nullptr;
    }
    return visitor.result;
}

// ----------------------------------------------------------------- subtype

void Type::IsSubtypeVisitor::visitConstType(const ReferringType* type) {
    visitReferenced(type->target);
}
void Type::IsSubtypeVisitor::visitVolatileType(const ReferringType* type) {
    visitReferenced(type->target);
}
void Type::IsSubtypeVisitor::visitCompoundType(const CompoundType* type) {
    // Another path to a class walked already adds nothing to the answer.
    if (std::find(walked.begin(), walked.end(), type) != walked.end()) return;
    // Recorded before its bases are walked, so a chain of bases leading back to this class ends at
    // the check above. In a diamond where B and C both derive from A, the bases of A are searched
    // only once.
    walked.push_back(type);
    RecordList<BaseClass>::Walk bases(type->bases);
    while (const BaseClass* base = bases.next()) {
        const Type* baseType = base->type.getType();
        // A base that does not resolve is skipped; the remaining bases can still match.
        if (baseType == nullptr) continue;
        const char* baseName = baseType->getName();
        // A base named through a typedef is compared by the name its target is referenced with,
        // because the typedef record carries a name of its own.
        if (baseType->getKind() == kTypedef) {
            baseName = static_cast<const ReferringType*>(baseType)->target.getName();
        }
        if (StringUtilities::equal(baseName, wanted.c_str())) {
            found = true;
        } else {
            // Only a base that does not match is searched further. A match does not stop the loop,
            // but found is never set back, so later bases cannot undo it.
            visitReferenced(base->type);
        }
    }
}

// Compares names of direct and indirect bases, not the name of this type: a class is not reported
// as a subtype of itself. An exhausted walk answers false even if a match had been found before.
bool Type::isSubtype(const char* mangledName) const {
    VisitScope scope;
    IsSubtypeVisitor visitor(mangledName);
    dispatch(visitor);
    return !scope.exhausted() && visitor.found;
}

// ------------------------------------------------------------ visible name

String Type::VisibleNameVisitor::getName() const {
    if (suffix.isNull() || suffix.c_str()[0] == 0) return prefix.isNull() ? String("") : prefix;
    return prefix + suffix;
}

// Names a referenced type with a fresh visitor, leaving the caller's own halves untouched. Only
// the prefix is handed back; bounds collected in the suffix are not part of it.
String Type::VisibleNameVisitor::prefixOf(const TypeReference& reference) {
    VisibleNameVisitor fresh;
    fresh.visitReferenced(reference);
    return fresh.prefix.isNull() ? String("") : fresh.prefix;
}

void Type::VisibleNameVisitor::visitIllegalType(Type*) { prefix = "<illegal>"; }
void Type::VisibleNameVisitor::visitVoidType(Type*) { prefix = "void"; }
// Overrides the transparent default so that the typedef's own name is shown instead of its
// target's.
void Type::VisibleNameVisitor::visitTypedefType(ReferringType* type) {
    const char* own = type->getName();
    prefix = own == nullptr ? "" : own;
}
// Names are composed from the inside out: a pointer to const void first gets "void", then "const
// void", then "const void*".
void Type::VisibleNameVisitor::visitConstType(ReferringType* type) {
    prefix = String("const ") + prefixOf(type->target);
}
void Type::VisibleNameVisitor::visitVolatileType(ReferringType* type) {
    prefix = String("volatile ") + prefixOf(type->target);
}
void Type::VisibleNameVisitor::visitPointerType(ReferringType* type) {
    prefix = prefixOf(type->target) + "*";
}
void Type::VisibleNameVisitor::visitReferenceType(ReferringType* type) {
    prefix = prefixOf(type->target) + "&";
}
void Type::VisibleNameVisitor::visitBuiltinType(BuiltinType* type) {
    const char* visible = BuiltinType::getVisibleNameFromPhysicalName(type);
    prefix = visible == nullptr ? "" : visible;
}
// Bounds are gathered on the way in, the element name on the way out. For an array 0..1 of arrays
// 0..2 of void, the outer call passes "[0..1]" down, the inner one extends it to "[0..1][0..2]",
// and "void" comes back as the prefix.
void Type::VisibleNameVisitor::visitArrayType(ArrayType* type) {
    StringBuffer bounds;
    // The bounds are written as unsigned, so the high bound -1 of an empty array appears as
    // 4294967295.
    bounds << suffix << "[" << uint32_t(type->low) << ".." << uint32_t(type->high) << "]";
    VisibleNameVisitor element;
    // Handing the collected bounds to the element keeps them in source order, outermost first; an
    // element that is not an array leaves this suffix as it is.
    element.suffix = String(bounds.makeString());
    element.visitReferenced(type->target);
    prefix = element.prefix.isNull() ? String("") : element.prefix;
    suffix = element.suffix;
}
void Type::VisibleNameVisitor::visitSetType(SetType* type) {
    prefix = String("set of ") + prefixOf(type->target);
}
void Type::VisibleNameVisitor::visitOffsetType(OffsetType* type) {
    prefix = prefixOf(type->target) + " offset";
}
void Type::VisibleNameVisitor::visitEnumType(EnumType* type) {
    const char* tag = type->getTag();
    prefix = tag == nullptr ? "" : tag;
}
// Writes the return type followed by the argument types in parentheses, for example "void (void*,
// void*)". An empty argument list gives "void ()".
void Type::VisibleNameVisitor::visitFunctionType(FunctionType* type) {
    StringBuffer text;
    text << prefixOf(type->target) << " (";
    RecordList<FunctionTypeArgument>::Walk arguments(type->arguments);
    bool first = true;
    while (const FunctionTypeArgument* argument = arguments.next()) {
        if (!first) text << ", ";
        first = false;
        text << prefixOf(argument->type);
    }
    text << ")";
    prefix = String(text.makeString());
}
void Type::VisibleNameVisitor::visitCompoundType(CompoundType* type) {
    impl::StlVisibleNameVisitor stl;
    // The STL recognizer gets the first try, so that a recognized class shows the name it
    // composes; only otherwise is the plain tag used.
    if (impl::StlTypesRecognizer::recognizeType(type, stl)) {
        prefix = stl.getName();
        return;
    }
    const char* tag = type->getTag();
    prefix = tag == nullptr ? "" : tag;
}

// Gives an empty string when the walk is exhausted, rather than a truncated name. The static
// overload below answers "Unknown" for a null type, so the two cases stay distinguishable.
String Type::getVisibleName() {
    VisitScope scope;
    VisibleNameVisitor visitor;
    dispatch(visitor);
    if (scope.exhausted()) return String("");
    return visitor.getName();
}

String Type::getVisibleName(Type* type) {
    return type == nullptr ? String("Unknown") : type->getVisibleName();
}

// ------------------------------------------------------------------- dump

Type::PrintTypeVisitor::PrintTypeVisitor(OutputStream& out, unsigned index)
    : out(out), index(index), hex(&out, IntFormat::Hex) {}

// Starts the entry of every record. The visitor writes through two streams over the same output:
// hex for indices, handles and bounds, out for counts and sizes. Each number has to go to the
// stream whose format it needs.
void Type::PrintTypeVisitor::printHeader(const Type* type) {
    hex << "Type " << index << " ";
    TypeUtilities::printString(hex, type->name);
    out << " (" << type->lockCount << " refs): ";
}

void Type::PrintTypeVisitor::printReferring(const ReferringType* type, const char* what) {
    printHeader(type);
    out << what << " ";
    // The target is printed as a reference, not visited, so a dump covers this record alone.
    type->target.print(hex);
    out << "\n";
}

void Type::PrintTypeVisitor::printArguments(const FunctionType* type) {
    RecordList<FunctionTypeArgument>::Walk arguments(type->arguments);
    while (const FunctionTypeArgument* argument = arguments.next()) {
        out << "  argument type=";
        argument->type.print(hex);
        out << "\n";
    }
}

void Type::PrintTypeVisitor::visitIllegalType(const Type* type) {
    printHeader(type);
    out << "illegal\n";
}
void Type::PrintTypeVisitor::visitVoidType(const Type* type) {
    printHeader(type);
    out << "void\n";
}
void Type::PrintTypeVisitor::visitTypedefType(const ReferringType* type) {
    printReferring(type, "typedef");
}
void Type::PrintTypeVisitor::visitConstType(const ReferringType* type) {
    printReferring(type, "const");
}
void Type::PrintTypeVisitor::visitVolatileType(const ReferringType* type) {
    printReferring(type, "volatile");
}
void Type::PrintTypeVisitor::visitPointerType(const ReferringType* type) {
    printReferring(type, "pointer to");
}
void Type::PrintTypeVisitor::visitReferenceType(const ReferringType* type) {
    printReferring(type, "reference to");
}
void Type::PrintTypeVisitor::visitSetType(const SetType* type) { printReferring(type, "set of"); }
void Type::PrintTypeVisitor::visitIntType(const IntType* type) {
    printHeader(type);
    // The cast makes the flag print as a number, even if the field has a character-sized type.
    out << "int size=" << type->size << " is_unsigned=" << unsigned(type->isUnsigned) << "\n";
}
void Type::PrintTypeVisitor::visitFloatType(const BuiltinType* type) {
    printHeader(type);
    out << "float size=" << type->size << "\n";
}
void Type::PrintTypeVisitor::visitComplexType(const BuiltinType* type) {
    printHeader(type);
    out << "complex size=" << type->size << "\n";
}
void Type::PrintTypeVisitor::visitBoolType(const BuiltinType* type) {
    printHeader(type);
    out << "bool size=" << type->size << "\n";
}
void Type::PrintTypeVisitor::visitRangeType(const RangeType* type) {
    printHeader(type);
    hex << "range " << type->low << ":" << type->high << " of ";
    type->target.print(hex);
    out << "\n";
}
void Type::PrintTypeVisitor::visitArrayType(const ArrayType* type) {
    printHeader(type);
    out << "array indexed by ";
    type->index.print(hex);
    hex << " " << type->low << ":" << type->high << " of ";
    type->target.print(hex);
    out << "\n";
}
void Type::PrintTypeVisitor::visitOffsetType(const OffsetType* type) {
    printHeader(type);
    out << "offset base ";
    type->base.print(hex);
    out << " ref ";
    type->target.print(hex);
    out << "\n";
}
void Type::PrintTypeVisitor::visitEnumType(const EnumType* type) {
    printHeader(type);
    out << "enum";
    // A size of 0 means none is stored in the record, so it is left out of the dump.
    if (type->enumSize != 0) out << " size " << unsigned(type->enumSize);
    out << "\n";
    RecordList<EnumTypeValue>::Walk values(type->values);
    while (const EnumTypeValue* value = values.next()) {
        out << "  ";
        const char* name = value->getName();
        out << (name == nullptr ? "(NULL)" : name);
        hex << "=" << value->value << "\n";
    }
}
void Type::PrintTypeVisitor::visitFunctionType(const FunctionType* type) {
    printHeader(type);
    out << "function returns ";
    type->target.print(hex);
    if (type->hasVarargs) out << " has varargs";
    out << "\n";
    printArguments(type);
}
void Type::PrintTypeVisitor::visitMethodType(const MethodType* type) {
    printHeader(type);
    out << "method of ";
    type->classType.print(hex);
    out << " returns ";
    type->target.print(hex);
    if (type->hasVarargs) out << " has varargs";
    out << "\n";
    printArguments(type);
}
void Type::PrintTypeVisitor::visitCompoundType(const CompoundType* type) {
    printHeader(type);
    // Struct and class records are both labelled "struct"; only unions are told apart.
    out << (type->isUnion() ? "union" : "struct") << " tag=";
    const char* tag = type->getTag();
    out << (tag == nullptr ? "(NULL)" : tag) << " (";
    // The stored tag value follows its text, so the entry can still be matched to the string when
    // the text reads (NULL). The same is done for nameSpace.
    hex << type->tag;
    out << ") nameSpace=";
    const char* nameSpace = TypeUtilities::derefString(type->nameSpace);
    out << (nameSpace == nullptr ? "(NULL)" : nameSpace) << " (";
    hex << type->nameSpace;
    out << ") ";
    if (type->forwardDecl) out << "(forward declaration) ";
    out << "size=" << type->size;
    // The vptr base is optional; a reference without a name means there is none to print.
    if (type->vptrBase.getName() != nullptr) {
        out << " vptrbase=";
        type->vptrBase.print(hex);
    }
    out << "\n";
    RecordList<BaseClass>::Walk bases(type->bases);
    while (const BaseClass* base = bases.next()) {
        out << "  base class ";
        base->type.print(hex);
        hex << " visibility=" << base->getVisibility() << " virtuality=" << base->getVirtuality()
            << " byte position=";
        TypeUtilities::printBinaryData(hex, base->bytePosition);
        out << "\n";
    }
    RecordList<CompoundTypeField>::Walk fields(type->fields);
    while (const CompoundTypeField* field = fields.next()) {
        // Static fields have no place inside the object, so their physical and demangled names are
        // printed in place of the bit and byte position.
        if (field->isStatic()) {
            out << "  static field ";
            TypeUtilities::printString(hex, field->name);
            out << " type ";
            field->type.print(hex);
            hex << " visibility=" << field->getVisibility() << " physname=";
            TypeUtilities::printString(hex, field->physName);
            out << " demangled=";
            TypeUtilities::printString(hex, field->demangledName);
        } else {
            out << "  field ";
            TypeUtilities::printString(hex, field->name);
            out << " type ";
            field->type.print(hex);
            hex << " visibility=" << field->getVisibility()
                << " bit offset=" << unsigned(field->bitOffset) << " bit size=" << field->bitSize
                << " byte position=";
            TypeUtilities::printBinaryData(hex, field->bytePosition);
        }
        out << "\n";
    }
    RecordList<CompoundTypeMethod>::Walk methods(type->methods);
    while (const CompoundTypeMethod* method = methods.next()) {
        out << "  ";
        if (method->isStatic()) out << "static ";
        if (method->isVirtual()) {
            out << "virtual (offset ";
            TypeUtilities::printBinaryData(hex, method->virtualTableOffset);
            out << " in context ";
            method->context.print(hex);
            out << ") ";
        }
        if (method->isConst()) out << "const ";
        if (method->isVolatile()) out << "volatile ";
        const CompoundTypeMethod::MethodKind kind = method->getMethodKind();
        out << (kind == CompoundTypeMethod::kConstructor  ? "constructor "
                : kind == CompoundTypeMethod::kDestructor ? "destructor "
                                                          : "method ");
        TypeUtilities::printString(hex, method->name);
        hex << " visibility=" << method->getVisibility() << " physname=";
        TypeUtilities::printString(hex, method->physName);
        out << " demangled=";
        TypeUtilities::printString(hex, method->demangledName);
        const FunctionType* function = method->getFunctionType();
        // Without a resolved function type there is no return type or argument list to read, so
        // the line is ended here and the next method follows.
        if (function == nullptr) {
            out << "\n";
            continue;
        }
        out << " methodType ";
        method->methodType.print(hex);
        out << " returns ";
        function->target.print(hex);
        if (function->hasVarargs) out << " has varargs";
        out << "\n";
        RecordList<FunctionTypeArgument>::Walk arguments(function->arguments);
        while (const FunctionTypeArgument* argument = arguments.next()) {
            out << "    argument type=";
            argument->type.print(hex);
            out << "\n";
        }
    }
}

// Opens no VisitScope, unlike the other entry points, because the print visitor does not follow
// references to other records.
void Type::print(OutputStream& out, unsigned index) const {
    PrintTypeVisitor visitor(out, index);
    dispatch(visitor);
}

// ---------------------------------------------------------------- deletion

void Type::DeleteTypeVisitor::finish(Type* type) {
    TypeUtilities::dropString(type->name);
    TypeUtilities::freeRecord(handle.getIndex());
}

void Type::DeleteTypeVisitor::visitType(Type* type) { finish(type); }
// Shared tail for records with a target. Handlers for richer kinds release their extra references
// and then end here instead of calling finish themselves.
void Type::DeleteTypeVisitor::visitReferringType(ReferringType* type) {
    type->target.release();
    finish(type);
}
// Must not fall back to the transparent default: that would walk on to the target and run its
// deletion handler with this typedef's handle.
void Type::DeleteTypeVisitor::visitTypedefType(ReferringType* type) { visitReferringType(type); }
void Type::DeleteTypeVisitor::visitTypeWithSize(TypeWithSize* type) { finish(type); }
void Type::DeleteTypeVisitor::visitBuiltinType(BuiltinType* type) { finish(type); }
void Type::DeleteTypeVisitor::visitIntType(IntType* type) { finish(type); }
void Type::DeleteTypeVisitor::visitRangeType(RangeType* type) { visitReferringType(type); }
void Type::DeleteTypeVisitor::visitArrayType(ArrayType* type) {
    type->index.release();
    visitReferringType(type);
}
void Type::DeleteTypeVisitor::visitSetType(SetType* type) { visitReferringType(type); }
void Type::DeleteTypeVisitor::visitOffsetType(OffsetType* type) {
    type->base.release();
    visitReferringType(type);
}

namespace {
// Frees every element of a list after `drop` has released what it holds.
// The list is emptied first; each element's successor is read before the
// element is freed.
template <class T, class Drop>
void freeList(RecordList<T>& list, Drop drop) {
    // The copy keeps the head for the walk while the owner's list already reads as empty, so
    // nothing reached from drop finds elements that are being freed.
    const RecordList<T> elements = list;
    list = RecordList<T>{0, 0};
    typename RecordList<T>::Walk walk(elements);
    // The walk yields pointers but freeRecord takes an index, so the index is stepped alongside:
    // with elements at 7 and 9, 7 is freed first, then 9 as read from its next field.
    uint32_t handle = elements.first;
    while (T* element = walk.next()) {
        const uint32_t next = element->next;
        drop(*element);
        TypeUtilities::freeRecord(handle);
        handle = next;
    }
}
}  // namespace

void Type::DeleteTypeVisitor::visitEnumType(EnumType* type) {
    freeList(type->values, [](EnumTypeValue& value) { TypeUtilities::dropString(value.name); });
    TypeUtilities::dropString(type->tag);
    TypeUtilities::dropString(type->secondText);
    finish(type);
}
// Releases the arguments only. The return type is the record's target and is released by
// visitReferringType.
void Type::DeleteTypeVisitor::dropFunctionParts(FunctionType* type) {
    freeList(type->arguments, [](FunctionTypeArgument& argument) { argument.type.release(); });
}
void Type::DeleteTypeVisitor::visitFunctionType(FunctionType* type) {
    dropFunctionParts(type);
    visitReferringType(type);
}
// Releases what a method has beyond a function, then runs the chain visitFunctionType,
// visitReferringType, finish.
void Type::DeleteTypeVisitor::visitMethodType(MethodType* type) {
    type->classType.release();
    visitFunctionType(type);
}
// Compound types have no target, so this handler releases everything itself and calls finish
// directly. A string, reference or binary block added to a base, field or method needs a matching
// drop in the lambda for that list.
void Type::DeleteTypeVisitor::visitCompoundType(CompoundType* type) {
    freeList(type->bases, [](BaseClass& base) {
        base.type.release();
        TypeUtilities::dropBinaryData(base.bytePosition);
    });
    // Static and non-static fields are treated alike: all names and the position are dropped
    // whichever of them the field uses.
    freeList(type->fields, [](CompoundTypeField& field) {
        field.type.release();
        TypeUtilities::dropString(field.name);
        TypeUtilities::dropString(field.physName);
        TypeUtilities::dropString(field.demangledName);
        TypeUtilities::dropBinaryData(field.bytePosition);
    });
    freeList(type->methods, [](CompoundTypeMethod& method) {
        method.methodType.release();
        method.context.release();
        TypeUtilities::dropString(method.name);
        TypeUtilities::dropString(method.physName);
        TypeUtilities::dropString(method.demangledName);
        TypeUtilities::dropBinaryData(method.virtualTableOffset);
        TypeUtilities::dropBinaryData(method.secondBlock);
    });
    TypeUtilities::dropString(type->tag);
    TypeUtilities::dropString(type->nameSpace);
    type->vptrBase.release();
    finish(type);
}

// Frees the record behind a handle together with the strings, lists and references it holds. Does
// nothing when there is no heap or the handle does not resolve.
void Type::delete_it(MemoryIndexType<Type> handle) {
    impl::IndexedMemory* heap = TypeUtilities::getIndexedMemory();
    if (heap == nullptr) return;
    // The heap is made current before the handle is resolved and stays bound until the visitor has
    // finished freeing.
    _jyx_telva_utl::Local<impl::IndexedMemory*> bind(impl::IndexedMemory::current, heap);
    Type* type = TypeUtilities::derefType(handle.getIndex());
    if (type == nullptr) return;
    // The visitor carries the handle because the record is freed by index, which the type pointer
    // alone does not give.
    DeleteTypeVisitor visitor(handle);
    type->dispatch(visitor);
}

}  // namespace ondisk
}  // namespace types
}  // namespace _jyx_telva_v2
