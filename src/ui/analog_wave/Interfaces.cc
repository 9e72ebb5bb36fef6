// The shared identifiers and nice time values (see Interfaces.h).
#include "ui/analog_wave/Interfaces.h"

#include <cmath>
#include <cstdint>

#include "utl/MathUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ModelID;

// Each static member declared in Interfaces.h needs its one definition here, with the same model
// type; a new identifier without one fails to link where it is used.
ModelID<Interfaces::LongLongVariableModel> Interfaces::TotalRuntimeInViewResolution;
ModelID<Interfaces::LongLongVariableModel> Interfaces::LongViewStartTime;
ModelID<Interfaces::LongLongVariableModel> Interfaces::LongViewEndTime;
ModelID<Interfaces::LongLongVariableModel> Interfaces::LongViewIntervalTime;
ModelID<Interfaces::DoubleVariableModel> Interfaces::ViewTimeResolution;
ModelID<Interfaces::StringVariableModel> Interfaces::DefaultTimeUnit;
InterfaceID Interfaces::FastestSystemClock;
ModelID<Interfaces::StringVariableModel> Interfaces::ViewStartTimeStr;
ModelID<Interfaces::StringVariableModel> Interfaces::ViewEndTimeStr;
ModelID<Interfaces::StringVariableModel> Interfaces::ViewIntervalTimeStr;
ModelID<Interfaces::ListVariableModel> Interfaces::YAxisBounds;
ModelID<Interfaces::ListVariableModel> Interfaces::DefaultLineConfiguration;
ModelID<Interfaces::ListVariableModel> Interfaces::SimulationDirectoryWithLineStyleList;
ModelID<Interfaces::ListVariableModel> Interfaces::DescriptorDatabaseStyleAndColorVar;
ModelID<Interfaces::StringVariableModel> Interfaces::SourceTitle;
ModelID<Interfaces::StringVariableModel> Interfaces::SourceIcon;
ModelID<Interfaces::BooleanVariableModel> Interfaces::HasSourceInformation;
ModelID<Interfaces::StringVariableModel> Interfaces::BltplotWidget;
ModelID<Interfaces::IntegerVariableModel> Interfaces::PlotWidth;

// Changes `value` in place; the range only sets the step. Width 1000 gives m = 3 and step 10, so
// 1234 becomes 1230 and 1235 becomes 1240.
void Interfaces::makeNiceTimeValue(unsigned long long& value, unsigned long long rangeStart,
                                   unsigned long long rangeEnd) {
    // The difference as a signed 64-bit number, then its magnitude.
    unsigned long long difference = rangeEnd - rangeStart;
    // The logarithm of 0 is minus infinity, which has no valid conversion to an integer.
    if (difference == 0) return;
    // For a reversed range, such as 5000 to 2000, the subtraction wraps; negating it as unsigned
    // gives 3000 without signed overflow.
    unsigned long long width = static_cast<int64_t>(difference) < 0 ? 0 - difference : difference;
    // The small addend keeps exact powers of ten from falling one short.
    long double logarithm = std::log10(static_cast<long double>(width)) + 1e-8L;
    // The width is at least 1, so the logarithm is positive and the cast rounds down: 999 gives 2,
    // 1000 gives 3.
    long long m = static_cast<long long>(logarithm);
    // With m = 2 the step would be 1, and below that a fraction, so a whole number has nothing to
    // round.
    if (m <= 2) return;
    long double step = std::pow(10.0L, static_cast<long double>(m - 2));
    unsigned long long quotient =
        _jyx_telva_utl::math::truncateToUnsigned64(static_cast<long double>(value) / step + 0.5L);
    // The added half keeps a product that lands just under a whole number from being cut to the
    // one below. A value under half a step becomes 0.
    value = _jyx_telva_utl::math::truncateToUnsigned64(step * static_cast<long double>(quotient) +
                                                       0.5L);
}

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2
