// The kinds of plotted lines: what a line asks of a track per segment
// (LineQueries.h answers them).
#ifndef ANALOG_DB_READ_LINEKIND_H
#define ANALOG_DB_READ_LINEKIND_H

#include <cstdint>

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

// Kinds 1 to 8 and 19 to 22.
inline bool isAttributeLineKind(int32_t kind) {
    return kind >= 0 && kind <= 22 && ((0x7801feu >> kind) & 1u) != 0;
}
// Kinds 9 to 18.
inline bool isSocketLineKind(int32_t kind) {
    return kind >= 0 && kind <= 22 && ((0x7fe00u >> kind) & 1u) != 0;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_LINEKIND_H
