/*
 * Turns the per-segment records that attribute receivers gather in their own value types into long
 * double records, merges those of several tracks, and computes the number a line kind shows for
 * one merged record. Records are matched by index alone, so receivers merged together must have
 * walked the same segments in the same order. Divisions happen only in the final step, which lets
 * the merge work on plain sums and extremes.
 */
#include "analog_db/read/AttributeReader.h"

#include <cmath>

namespace _jyx_telva_v2 {
namespace analog_db {

namespace {

template <class T>
using Track = AttributeTrack<AttributeTreeParams<T>>;

typedef ExtendedAttributeTrack::AttributeReceiver ExtendedReceiver;

// Sets `target` from `source` when it is a receiver of value type T.
template <class T>
bool setFrom(ExtendedReceiver& target, const DataReceiver& source) {
    // The cast checks the receiver's real type against its reported kind; on a mismatch the target
    // keeps its records.
    auto* typed = dynamic_cast<const typename Track<T>::AttributeReceiver*>(&source);
    if (typed == nullptr) return false;
    target.set_impl<AttributeTreeParams<T>>(typed);
    return true;
}

}  // namespace

void StandardAttributeReceiver::set(const DataReceiver& other) {
    // set_impl clears the target before it reads the source, so setting a receiver from itself
    // would lose every record.
    if (&other == this) return;
    withAttributeValueType(other.getValueKind(),
                           [&](auto tag) { setFrom<typename decltype(tag)::Type>(*this, other); });
}

void StandardAttributeReceiver::add(const DataReceiver& other) {
    int32_t kind = other.getValueKind();
    if (!isAttributeValueKind(kind)) return;
    // The first track added fixes how many records there are; later ones can neither lengthen nor
    // shorten the list.
    if (records.empty()) {
        set(other);
        return;
    }
    StandardAttributeReceiver converted;
    converted.set(other);
    size_t n =
        records.size() < converted.records.size() ? records.size() : converted.records.size();
    for (size_t i = 0; i < n; ++i) {
        Record& a = records[i];
        const Record& b = converted.records[i];
        // segmentLength stays as it is, since both records span the same time. Integrals of 20 and
        // 30 over 10 ticks therefore average 5, the sum of the tracks' averages 2 and 3, whereas
        // the sample average divides by the added counts and so pools the samples.
        a.weightedLeafCount += b.weightedLeafCount;
        a.current.valueSum += b.current.valueSum;
        a.current.integral += b.current.integral;
        a.current.squareIntegral += b.current.squareIntegral;
        a.current.itemCount += b.current.itemCount;
        if (b.current.maximum > a.current.maximum) a.current.maximum = b.current.maximum;
        if (b.current.minimum < a.current.minimum) a.current.minimum = b.current.minimum;
    }
}

long double getAttributeLineValue(const ExtendedAttributeTrack::AttributeSegmentData& record,
                                  int32_t kind) {
    const auto& r = record.current;
    const long double L = static_cast<long double>(record.segmentLength);
    // A segment of no time (one starting at the run time) holds only the
    // samples at its start: its average is theirs.
    auto instantMean = [&]() -> long double {
        return r.itemCount > 0 ? r.valueSum / r.itemCount : 0;
    };
    switch (kind) {
        case LinePowerAverage:
            if (record.segmentLength == 0) return Details::getNicePositiveNumber(instantMean());
            return Details::getNicePositiveNumber(r.integral / L);
        case LinePowerDeviation:
        case LineAttributeDeviation: {
            if (record.segmentLength == 0) return 0;
            long double mean = r.integral / L;
            // Value 1 for 5 ticks, then 3 for 5 ticks: integral 20, square integral 50, mean 2,
            // variance 5 - 4 = 1.
            long double variance = r.squareIntegral / L - mean * mean;
            // Written as a negation so that NaN also gives 0, as does a variance that rounding
            // took below 0.
            if (!(variance >= 0)) return 0;
            return Details::getNicePositiveNumber(std::sqrt(variance));
        }
        case LinePowerMaximum:
            return r.maximum >= 0 ? r.maximum : 0;
        case LineSampleAverage:
            if (record.weightedLeafCount == 0) return 0;
            return Details::getNiceNumber(r.valueSum / record.weightedLeafCount);
        case LineAttributeAverage:
            if (record.segmentLength == 0) return Details::getNiceNumber(instantMean());
            return Details::getNiceNumber(r.integral / L);
        case LineAttributeMaximum:
            return r.maximum;
        case LineRatioPercent: {
            if (r.itemCount == 0) return 0;
            // Divides by the samples that start in the segment, not by time: samples 0.2 and 0.3
            // give about 25 however long each holds.
            long double mean = r.valueSum / r.itemCount;
            if (!(mean >= 0)) return 0;
            long double y = Details::getNiceNumber(mean);
            return y >= 0 ? y * 100 : 0;
        }
        case LineAttributeMinimum:
            return r.minimum;
        default:
            return 0;
    }
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
