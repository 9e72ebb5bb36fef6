// The kinds of plotted lines: what a line asks of a track per segment
// (LineQueries.h answers them).
#ifndef ANALOG_DB_READ_LINEKIND_H
#define ANALOG_DB_READ_LINEKIND_H

#include <cstdint>
#include <iterator>

namespace _jyx_telva_v2 {
namespace analog_db {

// What a plotted line asks of a track per segment.
enum AnalogDatabaseLineKind : int32_t {
    LineNone = 0,
    LinePowerAverage = 1,                // time-weighted average, not below 0
    LinePowerDeviation = 2,              // time-weighted standard deviation
    LinePowerMaximum = 3,                // maximum, not below 0
    LineSampleAverage = 4,               // sample sum / time-weighted sample count
    LineReserved5 = 5,                   // 0
    LineAttributeAverage = 6,            // time-weighted average
    LineAttributeDeviation = 7,          // as 2
    LineAttributeMaximum = 8,            // maximum
    LineTransactionCount = 9,            // transactions
    LineDataThroughput = 10,             // data per microsecond
    LineTransactionThroughput = 11,      // transactions per microsecond
    LineLatency = 12,                    // average duration in nanoseconds
    LineLatencyPerData = 13,             // nanoseconds per unit of data
    LineUtilization = 14,                // busy time in percent
    LineActiveDataThroughput = 15,       // data per microsecond of transaction time
    LineMaximumLatency = 16,             // longest duration in nanoseconds
    LinePeakDataThroughput = 17,         // peak data rate per microsecond
    LinePeakTransactionThroughput = 18,  // peak transaction rate per microsecond
    LineRatioPercent = 19,               // sample mean times 100
    LineReserved20 = 20,                 // 0
    LineAttributeMinimum = 21,           // minimum
    LineReserved22 = 22,                 // 0
};

// Which track family answers a kind: attribute tracks (power, attribute and
// sample tracks) or socket tracks; none for LineNone.
enum class LineFamily { None, Attribute, Socket };

// One row per kind, in the enum's order.
struct LineKindRow {
    AnalogDatabaseLineKind kind;
    LineFamily family;
};
// clang-format off
inline constexpr LineKindRow kLineKinds[] = {
    {LineNone,                      LineFamily::None},
    {LinePowerAverage,              LineFamily::Attribute},
    {LinePowerDeviation,            LineFamily::Attribute},
    {LinePowerMaximum,              LineFamily::Attribute},
    {LineSampleAverage,             LineFamily::Attribute},
    {LineReserved5,                 LineFamily::Attribute},
    {LineAttributeAverage,          LineFamily::Attribute},
    {LineAttributeDeviation,        LineFamily::Attribute},
    {LineAttributeMaximum,          LineFamily::Attribute},
    {LineTransactionCount,          LineFamily::Socket},
    {LineDataThroughput,            LineFamily::Socket},
    {LineTransactionThroughput,     LineFamily::Socket},
    {LineLatency,                   LineFamily::Socket},
    {LineLatencyPerData,            LineFamily::Socket},
    {LineUtilization,               LineFamily::Socket},
    {LineActiveDataThroughput,      LineFamily::Socket},
    {LineMaximumLatency,            LineFamily::Socket},
    {LinePeakDataThroughput,        LineFamily::Socket},
    {LinePeakTransactionThroughput, LineFamily::Socket},
    {LineRatioPercent,              LineFamily::Attribute},
    {LineReserved20,                LineFamily::Attribute},
    {LineAttributeMinimum,          LineFamily::Attribute},
    {LineReserved22,                LineFamily::Attribute},
};
// clang-format on
constexpr int32_t kLastLineKind = kLineKinds[std::size(kLineKinds) - 1].kind;

namespace impl {
constexpr bool lineKindsInOrder() {
    int32_t next = 0;
    for (const LineKindRow& row : kLineKinds)
        if (row.kind != next++) return false;
    return true;
}
static_assert(lineKindsInOrder(), "kLineKinds has one row per kind, in the enum's order");
static_assert(kLastLineKind < 32, "a family mask has 32 bits");
}  // namespace impl

// The kinds of `family` as a bit mask (bit k for kind k).
constexpr uint32_t lineFamilyMask(LineFamily family) {
    uint32_t mask = 0;
    for (const LineKindRow& row : kLineKinds)
        if (row.family == family) mask |= uint32_t(1) << row.kind;
    return mask;
}

// Whether attribute tracks (socket tracks) answer `kind`; false for a number
// that is no kind.
inline bool isAttributeLineKind(int32_t kind) {
    constexpr uint32_t mask = lineFamilyMask(LineFamily::Attribute);
    return kind >= 0 && kind <= kLastLineKind && ((mask >> kind) & 1u) != 0;
}
inline bool isSocketLineKind(int32_t kind) {
    constexpr uint32_t mask = lineFamilyMask(LineFamily::Socket);
    return kind >= 0 && kind <= kLastLineKind && ((mask >> kind) & 1u) != 0;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_LINEKIND_H
