// Stored numbers of the analysis database and the fifteen value types of
// attribute tracks.
//
// The file format follows the layout rules of 32-bit x86: little-endian,
// 64-bit integers and long doubles 4-byte aligned, `long` 32 bits wide, and a
// long double stored as the x87 80-bit extended value in 12 bytes (10 value
// bytes, then 2 bytes of padding written as zero). No C++ structure is laid
// over stored bytes: every field is read and written at its offset through
// the fixed-width loads and stores (utl/FixedWidth.h) and the helpers below
// for the extended values.
#ifndef ANALOG_DB_FORMAT_STOREDVALUES_H
#define ANALOG_DB_FORMAT_STOREDVALUES_H

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "utl/FixedWidth.h"

namespace _jyx_telva_v2 {
namespace analog_db {

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended format");
static_assert(sizeof(long double) >= 10, "long double holds the 10 x87 value bytes");

namespace stored {

// Width of a stored long double.
constexpr uint32_t kExtendedSize = 12;

using _jyx_telva_utl::fixed_width::load;
using _jyx_telva_utl::fixed_width::store;

// The x87 value in the first 10 bytes at `p`, copied into a zeroed long
// double: a load of the whole type straight from `p` would read past the 12
// stored bytes where a long double is 16 bytes wide (x86-64).
inline long double loadExtended(const void* p) {
    long double v = 0;
    std::memcpy(&v, p, 10);
    return v;
}
// The 10 value bytes of `v`, then 2 zero bytes of padding.
inline void storeExtended(void* p, long double v) {
    std::memcpy(p, &v, 10);
    std::memset(static_cast<unsigned char*>(p) + 10, 0, 2);
}

// `offset` rounded up to the format's alignment of a field `width` bytes
// wide: the width itself up to 4, 4 beyond.
constexpr uint32_t align(uint32_t offset, uint32_t width) {
    uint32_t a = width < 4 ? width : 4;
    return (offset + a - 1) / a * a;
}

}  // namespace stored

// The format's `long` and `unsigned long`: 32 bits wide. Distinct types, so
// that their tracks are separate registrations with their own stored names.
struct StoredLong {};
struct StoredUnsignedLong {};

// How the slots of a block hold values of a type.
enum class SlotFormat {
    Byte,     // the 8-bit value
    Short,    // the 16-bit value
    Compact,  // the 16-bit compact code (analog_db/format/BlockLayout.h)
    Float,    // an IEEE single-precision float
};

// One value type of attribute tracks (T is the C++ type, or StoredLong and
// StoredUnsignedLong): `Value` is how a value is held in memory, `kCode` the
// letter that stands for the type inside stored names, `kPosition` its
// place in the order of the registrations, `kWidth` its stored width. Values
// compare as `Value`s: signed for the chars, shorts, int, long and long long,
// unsigned for bool and the unsigned types, floating for the rest.
template <class T>
struct ValueType;

#define ANALOG_DB_VALUE_TYPE(T, V, code, position, slot)                         \
    template <>                                                                  \
    struct ValueType<T> {                                                        \
        typedef V Value;                                                         \
        static constexpr char kCode = code;                                      \
        static constexpr unsigned kPosition = position;                          \
        static constexpr SlotFormat kSlot = SlotFormat::slot;                    \
        static constexpr uint32_t kWidth = sizeof(V) > 8 ? stored::kExtendedSize \
                                                         : uint32_t(sizeof(V));  \
    }

// In the order of their registrations. A bool is held as the byte 0 or 1.
ANALOG_DB_VALUE_TYPE(char, int8_t, 'c', 0, Byte);
ANALOG_DB_VALUE_TYPE(signed char, int8_t, 'a', 1, Byte);
ANALOG_DB_VALUE_TYPE(unsigned char, uint8_t, 'h', 2, Byte);
ANALOG_DB_VALUE_TYPE(unsigned short, uint16_t, 't', 3, Short);
ANALOG_DB_VALUE_TYPE(short, int16_t, 's', 4, Short);
ANALOG_DB_VALUE_TYPE(unsigned int, uint32_t, 'j', 5, Compact);
ANALOG_DB_VALUE_TYPE(int, int32_t, 'i', 6, Compact);
ANALOG_DB_VALUE_TYPE(StoredUnsignedLong, uint32_t, 'm', 7, Compact);
ANALOG_DB_VALUE_TYPE(StoredLong, int32_t, 'l', 8, Compact);
ANALOG_DB_VALUE_TYPE(unsigned long long, uint64_t, 'y', 9, Compact);
ANALOG_DB_VALUE_TYPE(long long, int64_t, 'x', 10, Compact);
ANALOG_DB_VALUE_TYPE(float, float, 'f', 11, Float);
ANALOG_DB_VALUE_TYPE(double, double, 'd', 12, Float);
ANALOG_DB_VALUE_TYPE(long double, long double, 'e', 13, Float);
ANALOG_DB_VALUE_TYPE(bool, uint8_t, 'b', 14, Byte);

#undef ANALOG_DB_VALUE_TYPE

// The type T, as a value (for generic lambdas: `decltype(tag)::Type`).
template <class T>
struct ValueTypeTag {
    typedef T Type;
};

// Calls f(ValueTypeTag<T>()) for each of the fifteen value types, in the
// order of their registrations.
template <class F>
void forEachValueType(F f) {
    f(ValueTypeTag<char>());
    f(ValueTypeTag<signed char>());
    f(ValueTypeTag<unsigned char>());
    f(ValueTypeTag<unsigned short>());
    f(ValueTypeTag<short>());
    f(ValueTypeTag<unsigned int>());
    f(ValueTypeTag<int>());
    f(ValueTypeTag<StoredUnsignedLong>());
    f(ValueTypeTag<StoredLong>());
    f(ValueTypeTag<unsigned long long>());
    f(ValueTypeTag<long long>());
    f(ValueTypeTag<float>());
    f(ValueTypeTag<double>());
    f(ValueTypeTag<long double>());
    f(ValueTypeTag<bool>());
}

// A value of type T at `p` in its in-memory form (`kWidth` bytes).
template <class T>
inline typename ValueType<T>::Value loadValue(const void* p) {
    typedef typename ValueType<T>::Value V;
    if constexpr (sizeof(V) > 8) {
        return stored::loadExtended(p);
    } else if constexpr (std::is_same<T, bool>::value) {
        // Any byte but 0 is true: a damaged byte never makes an invalid bool.
        return stored::load<uint8_t>(p) != 0 ? 1 : 0;
    } else {
        return stored::load<V>(p);
    }
}
template <class T>
inline void storeValue(void* p, typename ValueType<T>::Value v) {
    if constexpr (sizeof(v) > 8) {
        stored::storeExtended(p, v);
    } else {
        stored::store(p, v);
    }
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_STOREDVALUES_H
