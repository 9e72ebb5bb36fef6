/*
 * Holds the process-wide state behind the two read policies and does the checks that a value must
 * pass before its bytes are used. Layout values are separate static integers tied to their names
 * by one table, and setting, getting, resetting and listing them all go through that table. An
 * object read takes its size from such a value, is checked on construction, filled by a policy's
 * copy, and then has each member access checked against that size. Trace reads touch memory
 * directly after their checks, while watch reads go through hooks that must be installed first.
 * Failed checks end in badAddress, a missing watch hook in an Exception.
 */
#include "access/Light.h"

#include <cstdint>
#include <cstring>

#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace access {

using _jyx_telva_utl::CExceptionHandler;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// Declared noreturn in the header, so callers carry on after a failed check without a return of
// their own; throwCException must therefore never come back.
void badAddress() { CExceptionHandler::throwCException(); }

namespace light {

// clang-format off
int32_t SystemCFriend::sc_bit_helper::m_val_shift, SystemCFriend::sc_bit_helper::size;
int32_t SystemCFriend::sc_logic_helper::m_val_shift, SystemCFriend::sc_logic_helper::size;
int32_t SystemCFriend::sc_int_helper::m_len_shift, SystemCFriend::sc_int_helper::m_val_shift,
    SystemCFriend::sc_int_helper::size;
int32_t SystemCFriend::sc_uint_helper::m_len_shift, SystemCFriend::sc_uint_helper::m_val_shift,
    SystemCFriend::sc_uint_helper::size;
int32_t SystemCFriend::sc_bv_helper::m_size_shift, SystemCFriend::sc_bv_helper::m_len_shift,
    SystemCFriend::sc_bv_helper::m_data_shift, SystemCFriend::sc_bv_helper::size;
int32_t SystemCFriend::sc_lv_helper::m_size_shift, SystemCFriend::sc_lv_helper::m_len_shift,
    SystemCFriend::sc_lv_helper::m_data_shift, SystemCFriend::sc_lv_helper::m_ctrl_shift,
    SystemCFriend::sc_lv_helper::size;
int32_t SystemCFriend::sc_signed_helper::digit_shift, SystemCFriend::sc_signed_helper::ndigits_shift,
    SystemCFriend::sc_signed_helper::sgn_shift, SystemCFriend::sc_signed_helper::nbits_shift,
    SystemCFriend::sc_signed_helper::size;
int32_t SystemCFriend::sc_unsigned_helper::digit_shift,
    SystemCFriend::sc_unsigned_helper::ndigits_shift, SystemCFriend::sc_unsigned_helper::nbits_shift,
    SystemCFriend::sc_unsigned_helper::size;
int32_t SystemCFriend::sc_bigint_helper::digit_shift, SystemCFriend::sc_bigint_helper::ndigits_shift,
    SystemCFriend::sc_bigint_helper::sgn_shift, SystemCFriend::sc_bigint_helper::nbits_shift,
    SystemCFriend::sc_bigint_helper::size;
int32_t SystemCFriend::sc_biguint_helper::digit_shift,
    SystemCFriend::sc_biguint_helper::ndigits_shift, SystemCFriend::sc_biguint_helper::nbits_shift,
    SystemCFriend::sc_biguint_helper::size;
int32_t SystemCFriend::sc_fifo_helper::size, SystemCFriend::sc_fifo_helper::m_num_readable_shift,
    SystemCFriend::sc_fifo_helper::m_num_read_shift;
int32_t SystemCFriend::sc_process_b_helper::m_name_shift,
    SystemCFriend::sc_process_b_helper::entry_fn_shift,
    SystemCFriend::sc_process_b_helper::host_field_shift,
    SystemCFriend::sc_process_b_helper::runnable_field_shift,
    SystemCFriend::sc_process_b_helper::runnable_field_size;
int32_t SystemCFriend::sc_thread_process_helper::m_cor_shift;
int32_t SystemCFriend::sc_cor_qt_helper::m_sp_shift;
int32_t SystemCFriend::pelmar_sc_portability_helper::pprocess_wrapper,
    SystemCFriend::pelmar_sc_portability_helper::pcurrent_delta;

namespace {

// Ties a qualified name to the static integer it stands for; the entry holds a pointer, so a write
// through it changes the value the accessors read.
struct NamedValue {
    const char* name;
    int32_t* value;
};

// Builds the name and the address from the same two tokens, so they cannot disagree:
// V2_LAYOUT(sc_bv_helper, size) gives "sc_bv_helper::size" and the address of that member.
#define V2_LAYOUT(helper, member) {#helper "::" #member, &SystemCFriend::helper::member}
// A layout value left out of this table could not be set or read by name, and reset would skip it.
// The order here is the order names() returns.
const NamedValue layoutValues[] = {
    V2_LAYOUT(sc_bit_helper, m_val_shift),      V2_LAYOUT(sc_bit_helper, size),
    V2_LAYOUT(sc_logic_helper, m_val_shift),    V2_LAYOUT(sc_logic_helper, size),
    V2_LAYOUT(sc_int_helper, m_len_shift),      V2_LAYOUT(sc_int_helper, m_val_shift),
    V2_LAYOUT(sc_int_helper, size),
    V2_LAYOUT(sc_uint_helper, m_len_shift),     V2_LAYOUT(sc_uint_helper, m_val_shift),
    V2_LAYOUT(sc_uint_helper, size),
    V2_LAYOUT(sc_bv_helper, m_size_shift),      V2_LAYOUT(sc_bv_helper, m_len_shift),
    V2_LAYOUT(sc_bv_helper, m_data_shift),      V2_LAYOUT(sc_bv_helper, size),
    V2_LAYOUT(sc_lv_helper, m_size_shift),      V2_LAYOUT(sc_lv_helper, m_len_shift),
    V2_LAYOUT(sc_lv_helper, m_data_shift),      V2_LAYOUT(sc_lv_helper, m_ctrl_shift),
    V2_LAYOUT(sc_lv_helper, size),
    V2_LAYOUT(sc_signed_helper, digit_shift),   V2_LAYOUT(sc_signed_helper, ndigits_shift),
    V2_LAYOUT(sc_signed_helper, sgn_shift),     V2_LAYOUT(sc_signed_helper, nbits_shift),
    V2_LAYOUT(sc_signed_helper, size),
    V2_LAYOUT(sc_unsigned_helper, digit_shift), V2_LAYOUT(sc_unsigned_helper, ndigits_shift),
    V2_LAYOUT(sc_unsigned_helper, nbits_shift), V2_LAYOUT(sc_unsigned_helper, size),
    V2_LAYOUT(sc_bigint_helper, digit_shift),   V2_LAYOUT(sc_bigint_helper, ndigits_shift),
    V2_LAYOUT(sc_bigint_helper, sgn_shift),     V2_LAYOUT(sc_bigint_helper, nbits_shift),
    V2_LAYOUT(sc_bigint_helper, size),
    V2_LAYOUT(sc_biguint_helper, digit_shift),  V2_LAYOUT(sc_biguint_helper, ndigits_shift),
    V2_LAYOUT(sc_biguint_helper, nbits_shift),  V2_LAYOUT(sc_biguint_helper, size),
    V2_LAYOUT(sc_fifo_helper, size),            V2_LAYOUT(sc_fifo_helper, m_num_readable_shift),
    V2_LAYOUT(sc_fifo_helper, m_num_read_shift),
    V2_LAYOUT(sc_process_b_helper, m_name_shift), V2_LAYOUT(sc_process_b_helper, entry_fn_shift),
    V2_LAYOUT(sc_process_b_helper, host_field_shift),
    V2_LAYOUT(sc_process_b_helper, runnable_field_shift),
    V2_LAYOUT(sc_process_b_helper, runnable_field_size),
    V2_LAYOUT(sc_thread_process_helper, m_cor_shift),
    V2_LAYOUT(sc_cor_qt_helper, m_sp_shift),
    V2_LAYOUT(pelmar_sc_portability_helper, pprocess_wrapper),
    V2_LAYOUT(pelmar_sc_portability_helper, pcurrent_delta),
};
#undef V2_LAYOUT
// clang-format on

const NamedValue* findValue(const char* name) {
    // strcmp needs a real string, so a null name is answered as an unknown one.
    if (name == nullptr) return nullptr;
    for (const NamedValue& v : layoutValues) {
        if (std::strcmp(v.name, name) == 0) return &v;
    }
    return nullptr;
}

}  // namespace

// The table is const but the integers it points to are not, so this clears the live values in
// place.
void SystemCFriend::reset() {
    for (const NamedValue& v : layoutValues) *v.value = 0;
}

// The value is stored without a range check; a senseless size or offset is only caught when a
// LightObject is built or accessed with it.
bool SystemCFriend::set(const char* name, int32_t value) {
    const NamedValue* v = findValue(name);
    if (v == nullptr) return false;
    *v->value = value;
    return true;
}

// On an unknown name *value is left as the caller had it.
bool SystemCFriend::get(const char* name, int32_t* value) {
    const NamedValue* v = findValue(name);
    if (v == nullptr) return false;
    *value = *v->value;
    return true;
}

const char* const* SystemCFriend::names() {
    // Built once, on the first call; the array is static too, so the returned pointer stays valid
    // for the rest of the process.
    static const char* const* table = [] {
        // One slot more than the table has entries, for the closing null.
        static const char* list[sizeof layoutValues / sizeof layoutValues[0] + 1];
        unsigned i = 0;
        for (const NamedValue& v : layoutValues) list[i++] = v.name;
        list[i] = nullptr;
        return list;
    }();
    return table;
}

_jyx_telva_utl::LocalVariable<int32_t> stringLimit(256);

}  // namespace light

// ------------------------------------------------------------ trace policy

uint32_t (*trace::Access::heldFrom)(uint32_t) = nullptr;

// The cheap low-address test comes first, then the held-bytes test, then the page probe. With
// heldFrom answering 6 for a size of 8, the report comes before any probe.
void trace::Access::checkRange(uint32_t address, uint32_t size) {
    checkPointer(address);
    if (heldFrom != nullptr && heldFrom(address) < size) badAddress();
    if (!_jyx_telva_utl::isRangeReadable(reinterpret_cast<const void*>(uintptr_t(address)), size))
        badAddress();
}

String trace::Access::readString(uint32_t address, int32_t limit) {
    checkPointer(address);
    const char* text = reinterpret_cast<const char*>(uintptr_t(address));
    if (heldFrom != nullptr) {
        // Only the held bytes: a text that runs past them without its NUL
        // (and before the limit) cannot be read.
        const uint32_t held = heldFrom(address);
        // True when the limit ends the text inside the held bytes, so no NUL is needed. With 300
        // bytes held and a limit of 256, up to 256 characters are taken; with 100 held, the scan
        // stops at 100 and must have met a NUL before that. Testing limit >= 1 first keeps a
        // negative limit out of the unsigned cast.
        const bool cut = limit >= 1 && uint32_t(limit) <= held;
        const size_t length = strnlen(text, cut ? size_t(limit) : size_t(held));
        // Reaching the end of the held bytes means no NUL was found in them; with 0 bytes held
        // this is always so.
        if (!cut && length == held) badAddress();
        return String(text, unsigned(length));
    }
    // Without a limit the scan runs until it meets a NUL, wherever that lies.
    size_t length = limit < 1 ? std::strlen(text) : strnlen(text, size_t(limit));
    return String(text, unsigned(length));
}

// ------------------------------------------------------------ watch policy

void (*watch::Access::readMemory)(uint32_t, uint32_t, void*) = nullptr;
String (*watch::Access::readStringWithLimit)(uint32_t, uint32_t) = nullptr;
void (*watch::Access::assign_ullong_ex)(uint32_t, unsigned long long) = nullptr;
void (*watch::Access::assign_ulong_ex)(uint32_t, uint32_t) = nullptr;

// Only a missing lambda is reported; the computed address is passed on as it is, even 0.
uint32_t watch::Access::address(const lambda::Lambda* lambda) {
    if (lambda == nullptr) badAddress();
    return lambda->computeInGDB();
}

void watch::Access::copy(uint32_t address, uint32_t size, void* destination) {
    if (readMemory == nullptr) Exception::throwException("No memory reader is installed");
    readMemory(address, size, destination);
}

// The limit reaches the hook as unsigned, so 0 arrives as 0 and is not turned into "no limit"
// here.
String watch::Access::readString(uint32_t address, int32_t limit) {
    if (readStringWithLimit == nullptr) Exception::throwException("No memory reader is installed");
    return readStringWithLimit(address, uint32_t(limit));
}

// ------------------------------------------------------------ light objects

LightObject::LightObject(int32_t size) : size(size) {
    // Runs before LightObject::read copies anything, so the copy can never exceed the fixed
    // buffer.
    if (size < 1 || size > maxSize) badAddress();
}

// Comparing with size - width avoids the overflow that offset + width could have for a huge
// offset. In an 8-byte object a 4-byte member may start at 4 but not at 5; in a 4-byte object an
// 8-byte member gives -4, which no offset passes.
const unsigned char* LightObject::at(int32_t offset, int32_t width) const {
    if (offset < 0 || offset > size - width) badAddress();
    return bytes + offset;
}

uint32_t LightObject::field(int32_t offset, int32_t width) const {
    // Returns before the offset is looked at, so an empty field is 0 even at an offset outside the
    // object.
    if (width <= 0) return 0;
    // Cut before the bounds check, so only the bytes really read have to lie inside the object.
    if (width > 4) width = 4;
    const unsigned char* p = at(offset, width);
    uint32_t value = 0;
    // Goes from the highest byte down because the lowest address holds the least significant byte:
    // bytes 34 12 with width 2 give 0x12, then 0x1234.
    for (int32_t i = width - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

}  // namespace access
}  // namespace _jyx_telva_v2
