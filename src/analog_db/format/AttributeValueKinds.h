// The value kinds (CscValueKind) of attribute tracks and the C++ type each
// kind stands for, one row each: the builders write, and the readers read,
// exactly these seven. Everything that goes from a kind to a type or back
// (the readers' and builders' dispatch, a receiver's kind) reads this table.
#ifndef ANALOG_DB_FORMAT_ATTRIBUTEVALUEKINDS_H
#define ANALOG_DB_FORMAT_ATTRIBUTEVALUEKINDS_H

#include <cstdint>
#include <type_traits>

#include "analog_db/format/StoredValues.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// One row: a value kind and its type.
template <int32_t K, class T>
struct AttributeValueKindRow {
    static constexpr int32_t kind = K;
    typedef T Type;
};

template <class... Rows>
struct AttributeValueKindTable {
    static constexpr int count = sizeof...(Rows);

    // Whether `kind` is one of the rows'.
    static constexpr bool has(int32_t kind) { return ((kind == Rows::kind) || ...); }

    // Calls f(ValueTypeTag<T>()) with the type T of `kind` and returns true;
    // false (f not called) for a kind of no row.
    template <class F>
    static bool with(int32_t kind, F&& f) {
        return ((kind == Rows::kind ? (f(ValueTypeTag<typename Rows::Type>()), true) : false) ||
                ...);
    }

    // The kind of type T; 0 for a type of no row.
    template <class T>
    static constexpr int32_t kindOf() {
        return ((std::is_same<T, typename Rows::Type>::value ? Rows::kind : 0) + ...);
    }
};

typedef AttributeValueKindTable<
    AttributeValueKindRow<2, bool>, AttributeValueKindRow<5, int>, AttributeValueKindRow<6, double>,
    AttributeValueKindRow<10, unsigned int>, AttributeValueKindRow<11, long long>,
    AttributeValueKindRow<12, unsigned long long>, AttributeValueKindRow<23, long double>>
    AttributeValueKinds;

// The value kind of type T (a type of the table only).
template <class T>
struct AttributeValueKind {
    static constexpr int32_t value = AttributeValueKinds::kindOf<T>();
    static_assert(value != 0, "no attribute value kind has this type");
};

namespace impl {
// The row of kind K among Rows (incomplete when there is none).
template <int32_t K, class... Rows>
struct RowOfKind;
template <int32_t K, class Row, class... Rest>
struct RowOfKind<K, Row, Rest...> : std::conditional_t<Row::kind == K, Row, RowOfKind<K, Rest...>> {
};
template <int32_t K, class Table>
struct RowOfKindIn;
template <int32_t K, class... Rows>
struct RowOfKindIn<K, AttributeValueKindTable<Rows...>> : RowOfKind<K, Rows...> {};
}  // namespace impl

// The type of value kind K (`::Type`; a kind of the table only).
template <int32_t K>
struct AttributeTypeOfKind : impl::RowOfKindIn<K, AttributeValueKinds> {};

// Whether attribute tracks of value kind `kind` are written and read.
inline constexpr bool isAttributeValueKind(int32_t kind) { return AttributeValueKinds::has(kind); }

// Calls f(ValueTypeTag<T>()) with the value type T of `kind` and returns
// true; false (f not called) for any other kind.
template <class F>
bool withAttributeValueType(int32_t kind, F&& f) {
    return AttributeValueKinds::with(kind, f);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_ATTRIBUTEVALUEKINDS_H
