/*
 * Asks a type database where SystemC's classes keep certain members and how large their objects
 * are, so the offsets come from the database and not from constants here. readSystemCLayout finds
 * each class by its mangled name; builders for classes with like members fill most of the helpers,
 * resting on shift, sizeOf and, beneath shift, the recursive findMember. Nothing here reports a
 * failure: a class or member that is not found yields 0, which is also the offset of a first
 * member, so 0 alone does not tell the two apart. layoutValues turns the result into pairs of name
 * and number.
 */
#include "debuggee/SystemCLayout.h"

#include "types/TypePointer.h"
#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace debuggee {

using types::TypePointer;

namespace {

// The class of that mangled name (no record when the database lacks it).
TypePointer classOf(types::TypesData* data, const char* mangledName) {
    return TypePointer(data, _jyx_telva_utl::String(mangledName));
}

// The offset of the member of that name in the class, searched in the
// class's own fields and then, depth first, in its non-virtual bases (the
// base's offset added); false when none has it. `depth` bounds the walk
// over a damaged database's base chain.
bool findMember(const TypePointer& type, const char* name, int32_t& offset, int32_t& size,
                int depth = 0) {
    // Depth starts at 0, so levels 0 to 32 are examined and a base chain that leads back to itself
    // ends at 33. A class the database lacks ends the search here as well.
    if (type.isNull() || !type.isCompoundTypePointer() || depth > 32) return false;
    const TypePointer::FieldIterator field = type.findOwnField(name);
    // A static member has no place inside the object, so it does not count and the search goes on
    // in the bases.
    if (!field.atEnd() && !field.isFieldStatic()) {
        // Located from 0, the field's position is its offset within this class; the callers above
        // add the offsets of the bases.
        offset = int32_t(field.computeFieldLocation(0));
        size = int32_t(field.getFieldByteSize());
        return true;
    }
    // The first base that has the name wins; a second base with the same member is not noticed.
    for (TypePointer::BaseClassIterator base = type.getBaseClassIterator(); !base.atEnd(); ++base) {
        // Where a virtual base lies depends on the complete object, so there is no fixed offset to
        // add.
        if (base.isBaseClassVirtual()) continue;
        if (findMember(base.getBaseClassTypePointer(), name, offset, size, depth + 1)) {
            // Each level adds its own base's offset on the way back: a member at 8, in a base at
            // 16, in a base at 32, goes from 8 to 24 to 56. The size stays as the innermost level
            // set it.
            offset += int32_t(base.computeBaseClassLocation(0));
            return true;
        }
    }
    // Both outputs are written only on success, so here they still hold what the caller put in
    // them.
    return false;
}

// The member's offset, 0 when not found.
int32_t shift(const TypePointer& type, const char* name) {
    int32_t offset = 0;
    // findMember wants a place for the size; it is dropped here.
    int32_t size = 0;
    return findMember(type, name, offset, size) ? offset : 0;
}

int32_t sizeOf(const TypePointer& type) {
    return type.isNull() || !type.isCompoundTypePointer() ? 0 : int32_t(type.getTypeSize());
}

// Serves sc_signed and sc_unsigned alike. The sign member is looked up only for the signed class;
// otherwise sgn_shift keeps its initial value, and layoutValues lists none for the unsigned
// helpers.
SystemCLayout::BigHelper bigHelper(const TypePointer& type, bool isSigned) {
    SystemCLayout::BigHelper helper;
    helper.digit_shift = shift(type, "digit");
    helper.ndigits_shift = shift(type, "ndigits");
    if (isSigned) helper.sgn_shift = shift(type, "sgn");
    helper.nbits_shift = shift(type, "nbits");
    helper.size = sizeOf(type);
    return helper;
}

// Serves the bit and the logic vector. Four-valued logic needs a second array of words, m_ctrl,
// beside m_data, so its offset is looked up only when `logic` is set.
SystemCLayout::VectorHelper vectorHelper(const TypePointer& type, bool logic) {
    SystemCLayout::VectorHelper helper;
    helper.m_size_shift = shift(type, "m_size");
    helper.m_len_shift = shift(type, "m_len");
    helper.m_data_shift = shift(type, "m_data");
    if (logic) helper.m_ctrl_shift = shift(type, "m_ctrl");
    helper.size = sizeOf(type);
    return helper;
}

SystemCLayout::IntHelper intHelper(const TypePointer& type) {
    SystemCLayout::IntHelper helper;
    helper.m_len_shift = shift(type, "m_len");
    helper.m_val_shift = shift(type, "m_val");
    helper.size = sizeOf(type);
    return helper;
}

SystemCLayout::ValueHelper valueHelper(const TypePointer& type) {
    SystemCLayout::ValueHelper helper;
    helper.m_val_shift = shift(type, "m_val");
    helper.size = sizeOf(type);
    return helper;
}

}  // namespace

// The lookups are independent of each other: a class missing from the database zeroes its own
// entries and leaves the rest intact.
SystemCLayout readSystemCLayout(types::TypesData* data) {
    SystemCLayout layout;
    // Without a database the layout goes back just as its constructor made it.
    if (data == nullptr) return layout;
    // In these mangled names N and E enclose a nested name and each part follows its length: 5 and
    // sc_dt, 6 and sc_bit, for sc_dt::sc_bit. A wrong length matches no class and shows only as
    // zeros.
    layout.sc_bit_helper = valueHelper(classOf(data, "N5sc_dt6sc_bitE"));
    layout.sc_logic_helper = valueHelper(classOf(data, "N5sc_dt8sc_logicE"));
    // The base classes are asked for because sc_int<W> and sc_uint<W> derive from them, so one
    // lookup serves every width.
    layout.sc_int_helper = intHelper(classOf(data, "N5sc_dt11sc_int_baseE"));
    layout.sc_uint_helper = intHelper(classOf(data, "N5sc_dt12sc_uint_baseE"));
    layout.sc_bv_helper = vectorHelper(classOf(data, "N5sc_dt10sc_bv_baseE"), false);
    layout.sc_lv_helper = vectorHelper(classOf(data, "N5sc_dt10sc_lv_baseE"), true);
    const TypePointer scSigned = classOf(data, "N5sc_dt9sc_signedE");
    const TypePointer scUnsigned = classOf(data, "N5sc_dt11sc_unsignedE");
    layout.sc_signed_helper = bigHelper(scSigned, true);
    layout.sc_unsigned_helper = bigHelper(scUnsigned, false);
    // In SystemC sc_bigint<W> derives from sc_signed and sc_biguint<W> from sc_unsigned, hence the
    // copies; they must follow the two lines that fill the originals.
    layout.sc_bigint_helper = layout.sc_signed_helper;
    layout.sc_biguint_helper = layout.sc_unsigned_helper;

    // A template has a class record only per instantiation; this name is sc_fifo<int>, the "Ii"
    // opening its argument list with int. A database without that instantiation gives zeros.
    const TypePointer fifo = classOf(data, "N7sc_core7sc_fifoIiEE");
    layout.sc_fifo_helper.size = sizeOf(fifo);
    layout.sc_fifo_helper.m_num_readable_shift = shift(fifo, "m_num_readable");
    layout.sc_fifo_helper.m_num_read_shift = shift(fifo, "m_num_read");

    const TypePointer process = classOf(data, "N7sc_core12sc_process_bE");
    SystemCLayout::ProcessHelper& p = layout.sc_process_b_helper;
    p.m_name_shift = shift(process, "m_name");
    p.entry_fn_shift = shift(process, "m_semantics_method_p");
    p.host_field_shift = shift(process, "m_semantics_host_p");
    int32_t runnableSize = 0;
    // Called directly, not through shift, because the size of this member is needed as well as its
    // offset. A failed search writes neither, so the branch sets both to the 0 that shift would
    // give.
    if (!findMember(process, "m_runnable_p", p.runnable_field_shift, runnableSize)) {
        p.runnable_field_shift = 0;
        runnableSize = 0;
    }
    p.runnable_field_size = runnableSize;

    // This offset and the next form a chain: a thread process points through m_cor_p at its
    // coroutine, which with QuickThreads is an sc_cor_qt keeping its stack pointer in m_sp.
    layout.sc_thread_process_helper.m_cor_shift =
        shift(classOf(data, "N7sc_core17sc_thread_processE"), "m_cor_p");
    layout.sc_cor_qt_helper.m_sp_shift = shift(classOf(data, "N7sc_core9sc_cor_qtE"), "m_sp");
    layout.sc_simcontext_helper.m_delta_count_shift =
        shift(classOf(data, "N7sc_core13sc_simcontextE"), "m_delta_count");
    return layout;
}

// The entries come in the fixed order written here whatever their values, so two results can be
// compared position by position. The labels are plain strings: renaming a field in the struct does
// not change its label.
std::vector<std::pair<std::string, int32_t>> layoutValues(const SystemCLayout& layout) {
    const SystemCLayout& l = layout;
    // clang-format off
    return {
        {"sc_bit_helper::m_val_shift",              l.sc_bit_helper.m_val_shift},
        {"sc_bit_helper::size",                     l.sc_bit_helper.size},
        {"sc_logic_helper::m_val_shift",            l.sc_logic_helper.m_val_shift},
        {"sc_logic_helper::size",                   l.sc_logic_helper.size},
        {"sc_int_helper::m_len_shift",              l.sc_int_helper.m_len_shift},
        {"sc_int_helper::m_val_shift",              l.sc_int_helper.m_val_shift},
        {"sc_int_helper::size",                     l.sc_int_helper.size},
        {"sc_uint_helper::m_len_shift",             l.sc_uint_helper.m_len_shift},
        {"sc_uint_helper::m_val_shift",             l.sc_uint_helper.m_val_shift},
        {"sc_uint_helper::size",                    l.sc_uint_helper.size},
        {"sc_bv_helper::m_size_shift",              l.sc_bv_helper.m_size_shift},
        {"sc_bv_helper::m_len_shift",               l.sc_bv_helper.m_len_shift},
        {"sc_bv_helper::m_data_shift",              l.sc_bv_helper.m_data_shift},
        {"sc_bv_helper::size",                      l.sc_bv_helper.size},
        {"sc_lv_helper::m_size_shift",              l.sc_lv_helper.m_size_shift},
        {"sc_lv_helper::m_len_shift",               l.sc_lv_helper.m_len_shift},
        {"sc_lv_helper::m_data_shift",              l.sc_lv_helper.m_data_shift},
        {"sc_lv_helper::m_ctrl_shift",              l.sc_lv_helper.m_ctrl_shift},
        {"sc_lv_helper::size",                      l.sc_lv_helper.size},
        {"sc_signed_helper::digit_shift",           l.sc_signed_helper.digit_shift},
        {"sc_signed_helper::ndigits_shift",         l.sc_signed_helper.ndigits_shift},
        {"sc_signed_helper::sgn_shift",             l.sc_signed_helper.sgn_shift},
        {"sc_signed_helper::nbits_shift",           l.sc_signed_helper.nbits_shift},
        {"sc_signed_helper::size",                  l.sc_signed_helper.size},
        {"sc_unsigned_helper::digit_shift",         l.sc_unsigned_helper.digit_shift},
        {"sc_unsigned_helper::ndigits_shift",       l.sc_unsigned_helper.ndigits_shift},
        {"sc_unsigned_helper::nbits_shift",         l.sc_unsigned_helper.nbits_shift},
        {"sc_unsigned_helper::size",                l.sc_unsigned_helper.size},
        {"sc_bigint_helper::digit_shift",           l.sc_bigint_helper.digit_shift},
        {"sc_bigint_helper::ndigits_shift",         l.sc_bigint_helper.ndigits_shift},
        {"sc_bigint_helper::sgn_shift",             l.sc_bigint_helper.sgn_shift},
        {"sc_bigint_helper::nbits_shift",           l.sc_bigint_helper.nbits_shift},
        {"sc_bigint_helper::size",                  l.sc_bigint_helper.size},
        {"sc_biguint_helper::digit_shift",          l.sc_biguint_helper.digit_shift},
        {"sc_biguint_helper::ndigits_shift",        l.sc_biguint_helper.ndigits_shift},
        {"sc_biguint_helper::nbits_shift",          l.sc_biguint_helper.nbits_shift},
        {"sc_biguint_helper::size",                 l.sc_biguint_helper.size},
        {"sc_fifo_helper::size",                    l.sc_fifo_helper.size},
        {"sc_fifo_helper::m_num_readable_shift",    l.sc_fifo_helper.m_num_readable_shift},
        {"sc_fifo_helper::m_num_read_shift",        l.sc_fifo_helper.m_num_read_shift},
        {"sc_process_b_helper::m_name_shift",       l.sc_process_b_helper.m_name_shift},
        {"sc_process_b_helper::entry_fn_shift",     l.sc_process_b_helper.entry_fn_shift},
        {"sc_process_b_helper::host_field_shift",   l.sc_process_b_helper.host_field_shift},
        {"sc_process_b_helper::runnable_field_shift", l.sc_process_b_helper.runnable_field_shift},
        {"sc_process_b_helper::runnable_field_size", l.sc_process_b_helper.runnable_field_size},
        {"sc_thread_process_helper::m_cor_shift",   l.sc_thread_process_helper.m_cor_shift},
        {"sc_cor_qt_helper::m_sp_shift",            l.sc_cor_qt_helper.m_sp_shift},
    };
    // clang-format on
}

}  // namespace debuggee
}  // namespace _jyx_telva_v2
