// Field and method handles and the classification of TLM-2.0 interface
// methods (rules in FieldAndMethodPointer.h).
#include "types/FieldAndMethodPointer.h"

#include "types/FunctionPointer.h"
#include "types/TypesData.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;

namespace {

// The member an iterator stands on while its database lives; null after.
template <class Member>
const Member* liveMember(const impl::MemberIteratorBase<Member>& position) {
    // The member is read only when the database could be bound. The binding is local to this call,
    // so the returned pointer serves for comparison and must not be read through afterwards.
    TypePointer::WithCorrectTypesData bind(position.getTypePointer());
    return bind ? position.getCurrent() : nullptr;
}

// Both members may be null, and then equality of the type handles alone decides.
template <class Member>
bool samePosition(const impl::MemberIteratorBase<Member>& a,
                  const impl::MemberIteratorBase<Member>& b) {
    return liveMember(a) == liveMember(b) && a.getTypePointer() == b.getTypePointer();
}

// The first position of the walk from `first` whose key equals `wanted`;
// an exhausted iterator when none does.
template <class Iterator, class Key>
Iterator findMember(Iterator first, const String& wanted, const Key& key) {
    // A linear walk that stops at the first match, so among members with equal keys the earliest
    // wins. `first` is a copy, so the caller's iterator does not move.
    for (; !first.atEnd(); ++first) {
        if (key(first) == wanted) return first;
    }
    return Iterator();
}

}  // namespace

// ----------------------------------------------------------------- fields

FieldPointer::FieldPointer(const TypePointer& owner, const String& name)
    : owner(owner),
      position(findMember(owner.getFieldIterator(), name,
                          [](const TypePointer::FieldIterator& f) { return f.getFieldName(); })) {}

// Failed lookups hold a default iterator, so without the owner check two of them on different
// types could compare equal.
bool FieldPointer::operator==(const FieldPointer& other) const {
    return owner == other.owner && samePosition(position, other.position);
}

// ---------------------------------------------------------------- methods

MethodPointer::MethodPointer(const TypePointer& owner, const String& physicalName)
    : owner(owner),
      position(findMember(
          owner.getMethodIterator(), physicalName,
          [](const TypePointer::MethodIterator& m) { return m.getMethodPhysicalName(); })) {}

bool MethodPointer::operator==(const MethodPointer& other) const {
    return owner == other.owner && samePosition(position, other.position);
}

// Finds the source position by the method's mangled name, which tells overloads apart. Without a
// database the result is an empty String and `*line` is left unwritten.
String MethodPointer::getImplementationFileAndLine(unsigned long* line) const {
    TypesData* data = owner.getTypesData();
    if (data == nullptr) return String();
    const String name = getMethodIterator().getMethodPhysicalName();
    return data->getFileAndLineByFunctionMangledName(name.c_str(), line);
}

// ---------------------------------------------------- TLM-2.0 classification

namespace {

// The candidates by simple name; the bit each one sets.
enum Candidate {
    kNone,
    kNbTransportFw,
    kNbTransportBw,
    kBTransport,
    kGetDirectMemPtr,
    kInvalidateDirectMemPtr,
    kTransportDbg,
};

// Compares whole names, so a name that merely starts with `b_transport` gives kNone. It looks at
// no types, which lets the caller drop other methods before it reads any parameters.
Candidate candidateOf(const String& name) {
    static const struct {
        const char* name;
        Candidate candidate;
    } names[] = {
        {"nb_transport_fw", kNbTransportFw},
        {"nb_transport_bw", kNbTransportBw},
        {"b_transport", kBTransport},
        {"get_direct_mem_ptr", kGetDirectMemPtr},
        {"invalidate_direct_mem_ptr", kInvalidateDirectMemPtr},
        {"transport_dbg", kTransportDbg},
    };
    for (const auto& entry : names) {
        if (name == entry.name) return entry.candidate;
    }
    return kNone;
}

bool isPresent(const TypePointer& type) {
    type.update();
    return !type.isNull();
}

// The bare name of the type a reference or pointer type refers to.
String referentName(const TypePointer& type) {
    // The names compared with this result are Itanium type encodings, each part preceded by its
    // length: sc_core::sc_time is "N7sc_core7sc_timeE".
    return type.dereferenceAddressTypePointer().getBareTypePhysicalName();
}

// A reference to the generic payload (the type itself, not its referent).
bool matchGenericPayloadRef(const TypePointer& type) {
    // The leading R encodes an lvalue reference, so the name is taken without dereferencing;
    // through `referentName` the R would be gone and nothing would match.
    return type.getBareTypePhysicalName() == "RN3tlm19tlm_generic_payloadE";
}

// The referent (for "this", the class whose method is classified) derives
// from an instance of the interface template.
bool matchTemplateReference(const TypePointer& type, const char* templateName) {
    // The template is named without arguments, so interfaces instantiated with other protocol
    // types pass as well.
    return type.dereferenceAddressTypePointer().isTemplateSubclassOf(templateName);
}

bool matchScTimeRef(const TypePointer& type) { return referentName(type) == "N7sc_core7sc_timeE"; }

}  // namespace

// Works in three stages: the simple name picks one candidate, the implementing function supplies
// the parameter and return types, and the switch checks them against that candidate's signature. A
// mismatch returns `none`, not a partly filled `bits`.
MethodPointer::TLM20Bits MethodPointer::getTLM20bits() const {
    const TLM20Bits none;
    const TypePointer::MethodIterator method = getMethodIterator();
    const Candidate candidate = candidateOf(method.getMethodName());
    if (candidate == kNone) return none;

    // The implementing function's leading parameters: "this", then up to
    // four more; T[i] is absent past the last parameter.
    const FunctionPointer implementation(owner.getTypesData(), method.getMethodPhysicalName());
    FunctionPointer::ParameterIterator parameter = implementation.getParameterIterator();
    // A function whose first parameter is not "this", such as a static member function, is
    // rejected here, so t[0] below is the object pointer.
    if (parameter.atEnd() || !(parameter.getParameterName() == "this")) return none;
    TypePointer t[5];
    // Five slots are read although the longest accepted signature has four parameters, so that an
    // extra one shows up in the count. The loop does not test for the end; it relies on an
    // exhausted iterator answering an absent type.
    for (TypePointer& type : t) {
        type = parameter.getParameterTypePointer();
        ++parameter;
    }
    if (!isPresent(t[0]) || !isPresent(t[1])) return none;
    // The count includes "this" and stops at the first absent slot: "this", payload, phase and
    // time give 4. A result of 5 means five or more.
    const unsigned n = !isPresent(t[2]) ? 2 : !isPresent(t[3]) ? 3 : !isPresent(t[4]) ? 4 : 5;
    const TypePointer result = implementation.getReturnTypePointer();

    // Parameter count, return type, interface, further parameters; the
    // base protocol decides bit 1 only.
    TLM20Bits bits;
    bool protocol = false;
    switch (candidate) {
        case kNbTransportFw:
        case kNbTransportBw:
            if (n != 4 || !(result.getBareTypePhysicalName() == "N3tlm13tlm_sync_enumE"))
                return none;
            // Both directions share one signature and differ in the interface that the class must
            // derive from.
            if (!matchTemplateReference(t[0], candidate == kNbTransportFw
                                                  ? "tlm_fw_nonblocking_transport_if"
                                                  : "tlm_bw_nonblocking_transport_if"))
                return none;
            if (!matchScTimeRef(t[3])) return none;
            // Payload and phase types are not grounds for rejection: a method with its own types
            // still counts as a TLM-2.0 method, with `base_protocol` 0.
            protocol = matchGenericPayloadRef(t[1]) && referentName(t[2]) == "N3tlm9tlm_phaseE";
            (candidate == kNbTransportFw ? bits.nb_transport_fw : bits.nb_transport_bw) = 1;
            break;
        case kBTransport:
            if (n != 3 || !result.isVoidTypePointer()) return none;
            if (!matchTemplateReference(t[0], "tlm_blocking_transport_if")) return none;
            if (!matchScTimeRef(t[2])) return none;
            protocol = matchGenericPayloadRef(t[1]);
            bits.b_transport = 1;
            break;
        case kGetDirectMemPtr:
            // The record's own kind: a typedef of bool does not count.
            if (n != 3 || result.getTypeKind() != ondisk::Type::kBool) return none;
            if (!matchTemplateReference(t[0], "tlm_fw_direct_mem_if")) return none;
            // The DMI descriptor type is required, while the transaction type in t[1] only affects
            // the protocol bit.
            if (!(referentName(t[2]) == "N3tlm7tlm_dmiE")) return none;
            protocol = matchGenericPayloadRef(t[1]);
            bits.get_direct_mem_ptr = 1;
            break;
        case kInvalidateDirectMemPtr:
            if (n != 3 || !result.isVoidTypePointer()) return none;
            if (!matchTemplateReference(t[0], "tlm_bw_direct_mem_if")) return none;
            // The kind must be exactly unsigned long long; unsigned long is refused even where
            // both have 64 bits.
            if (t[1].getTypeBuiltinKind() != ondisk::BuiltinType::kUnsignedLongLongKind ||
                t[2].getTypeBuiltinKind() != ondisk::BuiltinType::kUnsignedLongLongKind)
                return none;
            // No parameter carries a transaction type, so the signature has nothing to tell
            // protocols apart by.
            protocol = true;
            bits.invalidate_direct_mem_ptr = 1;
            break;
        case kTransportDbg:
            if (n != 2 || result.getTypeBuiltinKind() != ondisk::BuiltinType::kUnsignedIntKind)
                return none;
            protocol = matchGenericPayloadRef(t[1]);
            bits.transport_dbg = 1;
            break;
        case kNone:
            return none;
    }
    // Reached only when a case has passed its checks and set its own method bit, so
    // `tlm_20_method` comes with one of the six method bits.
    bits.tlm_20_method = 1;
    bits.base_protocol = protocol ? 1 : 0;
    return bits;
}

// The bit positions must match the order of the labels in `print`. A `b_transport` of the base
// protocol gives 1 + 2 + 16 = 19.
uint8_t MethodPointer::TLM20Bits::toByte() const {
    return uint8_t(tlm_20_method | base_protocol << 1 | nb_transport_fw << 2 |
                   nb_transport_bw << 3 | b_transport << 4 | get_direct_mem_ptr << 5 |
                   invalidate_direct_mem_ptr << 6 | transport_dbg << 7);
}

void MethodPointer::TLM20Bits::print(OutputStream& out) const {
    static const char* const labels[] = {
        "tlm_20_method=", "base_protocol=",      "nb_transport_fw=",           "nb_transport_bw=",
        "b_transport=",   "get_direct_mem_ptr=", "invalidate_direct_mem_ptr=", "transport_dbg=",
    };
    // Printing from the byte lets one loop pair label and bit by index. For 19, bits 0, 1 and 4
    // print 1 and the others 0; a space follows each value, the last included.
    const unsigned flags = toByte();
    for (unsigned bit = 0; bit < 8; ++bit) {
        out << labels[bit] << ((flags >> bit) & 1u) << " ";
    }
}

}  // namespace types
}  // namespace _jyx_telva_v2
