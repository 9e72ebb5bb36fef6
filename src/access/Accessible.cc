/*
 * Reduces a typed access path to one integer code and a visible type name. Construction from a
 * path and later redirection share redirectAccessPath, which stores the path, then has classify
 * choose the code from the type's kind and size, going through a table of template names for
 * classes. The traceability test works on the stored code alone, while the enumerator listing goes
 * back to the path's type.
 */
#include "access/Accessible.h"

#include <cstring>

#include "types/LambdaAndType.h"
#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace access {

using _jyx_telva_utl::String;
using types::TypePointer;

Accessible::Accessible(const types::LambdaAndType* path) : accessPath(), accessType(0) {
    redirectAccessPath(path);
}

void Accessible::redirectAccessPath(const types::LambdaAndType* path) {
    // Stored first, because computeAccessType reads the member and not the argument.
    accessPath = path;
    accessType = computeAccessType();
    // Cleared before the tests below, so a null path or null type cannot leave the previous path's
    // name behind.
    typeName = _jyx_telva_utl::String();
    if (path != nullptr) {
        path->getTypePointer().update();
        if (!path->getTypePointer().isNull())
            typeName = path->getTypePointer().getTypeVisibleName();
    }
}

Accessible::Accessible(const DUMMY&) : accessType(0) {}

Accessible::~Accessible() {}

TypePointer Accessible::getTypePointer() const {
    return static_cast<const types::LambdaAndType*>(accessPath) == nullptr
               ? TypePointer()
               : accessPath->getTypePointer();
}

Accessible::AccessType Accessible::computeAccessType() const {
    if (static_cast<const types::LambdaAndType*>(accessPath) == nullptr) return 0;
    return classify(accessPath->getTypePointer());
}

Accessible::AccessType Accessible::accessTypeOfTemplateName(const String& name) {
    // clang-format off
    static const struct { const char* name; AccessType code; } table[] = {
        {"6sc_bit", 2},   {"8sc_logic", 3},   {"18sc_signal_resolved", 3},
        {"5sc_bv", 4},    {"12sc_signal_rv", 4}, {"5sc_lv", 5},
        {"6sc_int", 6},   {"7sc_uint", 7},    {"9sc_bigint", 8},
        {"10sc_biguint", 9}, {"9sc_signed", 10}, {"11sc_unsigned", 11},
        {"9sc_string", 12}, {"6ac_int", 40},  {"8ac_fixed", 41},
        {"8sc_fixed", 44},  {"9sc_ufixed", 44}, {"6sc_fix", 44},  {"7sc_ufix", 44},
        {"8sc_fxval", 46},
        {"13sc_fixed_fast", 45}, {"14sc_ufixed_fast", 45}, {"11sc_fix_fast", 45},
        {"12sc_ufix_fast", 45},  {"13sc_fxval_fast", 45},
    };
    // clang-format on
    static const _jyx_telva_utl::StringHashMap<AccessType>* codes = [] {
        // Never deleted, so lookups stay valid even while static objects are being destroyed at
        // exit.
        auto* map = new _jyx_telva_utl::StringHashMap<AccessType>;
        // Keys carry the name's length in front, as in "6sc_int" for the six characters of sc_int;
        // a bare "sc_int" would miss and give 33.
        for (const auto& entry : table) (*map)[String(entry.name)] = entry.code;
        return map;
    }();
    if (name.isNull()) return 33;
    auto found = codes->find(name);
    return found == codes->end() ? 33 : found->second;
}

Accessible::AccessType Accessible::classify(const TypePointer& type) {
    type.update();
    if (type.isNull()) return 0;
    uint32_t size = type.getTypeSize();
    switch (type.getBareTypeKind()) {
        case 5:
        case 6:
            return type.isStringTypePointer() ? 17 : 19;
        // Size picks the pair and signedness the member: an unsigned 2-byte integer gives 23, a
        // signed one 22.
        case 7: {
            bool u = type.isUnsignedTypePointer();
            switch (size) {
                case 1:
                    return u ? 21 : 20;
                case 2:
                    return u ? 23 : 22;
                case 8:
                    return u ? 25 : 24;
                case 4:
                    return u ? 27 : 26;
                default:
                    // Reached only for sizes other than 1, 2, 4 and 8; characters then take the
                    // one-byte codes, the rest the 4-byte ones.
                    if (type.isCharTypePointer()) return u ? 21 : 20;
                    return u ? 27 : 26;
            }
        }
        case 8:
            // 12 is the target's long double width, as in TargetSize; an 8-byte double gives 15.
            return size == 4 ? 14 : size == 12 ? 16 : 15;
        case 10:
            return 1;
        case 12:
            return 32;
        case 15:
            return size == 1 ? 29 : size == 2 ? 30 : 31;
        case 18:
        case 19:
            return accessTypeOfTemplateName(type.getBareTypeTemplateName());
        case 20:
        case 21:
            return 34;
        default:
            return 0;
    }
}

// Lists the exclusions, so a newly introduced code counts as traceable until it is added here.
bool Accessible::isTraceableScalarCode(AccessType code) {
    switch (code) {
        case 0:
        case 28:
        case 32:
        case 33:
        case 34:
        case 36:
            return false;
        default:
            return true;
    }
}

// Uses the stored code, so a setAccessType call changes this answer without any new
// classification.
bool Accessible::isTraceableScalar() const { return isTraceableScalarCode(accessType); }

void Accessible::fillEnumValuesList(EnumNames& names) const {
    fillEnumValuesList(getTypePointer(), names);
}

void Accessible::fillEnumValuesList(const TypePointer& type, EnumNames& names) {
    for (TypePointer::EnumTypeValueIterator i = type.getEnumTypeValueIterator(); !i.atEnd(); ++i) {
        // The unsigned key matches the lookup in EnumAccess::nameOf: an enumerator of -1 is filed
        // under 4294967295, which is also what a stored -1 becomes there after sign extension.
        names[unsigned(i.getEnumTypeValueNumericValue())] = i.getEnumTypeValueName();
    }
}

}  // namespace access
}  // namespace _jyx_telva_v2
