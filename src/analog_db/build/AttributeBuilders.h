// The builders of attribute tracks: the leaf item, the rules by which a level
// fills its stored block and accumulates its summary, and the tree builders
// of the seven value types that are written (bool, int, unsigned int, long
// long, unsigned long long, double, long double).
//
// LEAF ITEM (AttributeDataItem; the item the writers put into batches):
//   0 startTime u64 | 8 value (the type's stored width; a long double in 12
//   bytes) | padding to a multiple of 4.
//   T         bool  int  unsigned  long long  unsigned long long  double  long double
//   size      12    12   12        16         16                  16      20
//
// The stored blocks and summary items are those of analog_db/format/BlockLayout.h.
// Each level keeps two summaries in its state's internal-item buffers:
//   running  (first buffer)  the exact summary of the items committed into
//            the block so far; it becomes the block's item in the parent;
//   replayed (second buffer) the sums as a reader gets them by adding up the
//            stored slots of the block.
// A stored value slot of a leaf holds the item's value plus the carry
// (running minus replayed before the item), and replayed then advances by
// exactly what the slot stands for, so rounding in one slot is made good in
// the next: the decoded slots summed from the start of the block stay within
// one slot's rounding of the exact sum. (The carry is taken before the value
// is added: a running sum far larger than the value would swallow it.) Sums
// are not clamped: a signed track keeps its sign.
//
// Slot conversions saturate: a value beyond the slot type's range is stored
// as the nearest value the type holds, never converted out of range. An
// integer slot (compact code) leaves the rest to the next slot's carry. A
// float slot (double and long double tracks) that cannot hold the value, a
// value beyond the float range or one that is not finite, carries nothing:
// replayed is set to running, so that one huge value never turns the carry,
// and every later slot of the block, infinite or NaN; the later slots read
// back their own values. Internal slots (extended sums) hold their child's
// sums exactly and carry nothing.
#ifndef ANALOG_DB_BUILD_ATTRIBUTEBUILDERS_H
#define ANALOG_DB_BUILD_ATTRIBUTEBUILDERS_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "analog_db/build/TreeBuilder.h"
#include "analog_db/format/AttributeValueKinds.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/StoredValues.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// The compact code of the integer d at the width and signedness of V (the
// decoding is analog_db/format/BlockLayout.h's decodeCompactCode): 0 for 0; a
// magnitude below 256 with exponent 0 and itself as mantissa; otherwise the
// index b of its highest bit as exponent and the eight bits below that bit as
// mantissa (the magnitude rounded toward zero to nine bits); the sign bit for
// a negative d.
template <class V>
uint16_t encodeCompactCode(V d) {
    static_assert(std::is_integral<V>::value, "compact codes hold integers");
    typedef typename std::make_unsigned<V>::type U;
    if (d == 0) return 0;
    bool negative = std::is_signed<V>::value && d < V(0);
    uint64_t m = uint64_t(negative ? U(U(0) - U(d)) : U(d));
    unsigned b = 63u - unsigned(__builtin_clzll(m));
    uint16_t sign = negative ? 0x80 : 0;
    if (b <= 7) return uint16_t((m << 8) | sign);
    return uint16_t((((m >> (b - 8)) & 0xFF) << 8) | b | sign);
}

namespace impl {

// x truncated toward zero to V, saturating at V's range; NaN gives 0.
template <class V>
V saturate(long double x) {
    if (std::isnan(x)) return V(0);
    if (x <= static_cast<long double>(std::numeric_limits<V>::lowest()))
        return std::numeric_limits<V>::lowest();
    if (x >= static_cast<long double>(std::numeric_limits<V>::max()))
        return std::numeric_limits<V>::max();
    return static_cast<V>(x);
}

// What the slots of value type T hold and how the summaries start.
template <class T>
struct AttributeSlots {
    typedef ValueType<T> Traits;
    typedef typename Traits::Value Value;
    static constexpr uint32_t kWidth = (Traits::kSlot == SlotFormat::Byte)    ? 1
                                       : (Traits::kSlot == SlotFormat::Float) ? 4
                                                                              : 2;

    // The starting maximum and minimum of a summary: the type's lowest and
    // highest value (false and true for bool).
    static Value initialMaximum() {
        if constexpr (std::is_same<T, bool>::value)
            return 0;
        else
            return std::numeric_limits<Value>::lowest();
    }
    static Value initialMinimum() {
        if constexpr (std::is_same<T, bool>::value)
            return 1;
        else
            return std::numeric_limits<Value>::max();
    }

    // Stores the leaf slot for `delta`, the item's value plus the carry, at
    // `slot`; returns what the slot stands for. `carries` tells whether the
    // difference between the two is to be carried to the next slot (false
    // for a float slot that could not hold `delta`).
    static long double storeLeafSlot(unsigned char* slot, long double delta, bool& carries) {
        carries = true;
        if constexpr (Traits::kSlot == SlotFormat::Byte) {
            static_assert(std::is_same<T, bool>::value, "only bool tracks have byte slots written");
            uint8_t b = delta != 0 ? 1 : 0;
            stored::store<uint8_t>(slot, b);
            return b;
        } else if constexpr (Traits::kSlot == SlotFormat::Compact) {
            // Unsigned types store 0 for a negative difference.
            uint16_t code = encodeCompactCode<Value>(saturate<Value>(delta));
            stored::store<uint16_t>(slot, code);
            return static_cast<long double>(decodeCompactCode<Value>(code));
        } else {
            static_assert(Traits::kSlot == SlotFormat::Float, "slot formats");
            float f = toFloatSlot(delta);
            stored::store<float>(slot, f);
            carries = std::isfinite(delta) && std::fabs(delta) <= std::numeric_limits<float>::max();
            return f;
        }
    }

    // Stores a maximum or minimum in the slot form of T.
    static void storeSummarySlot(unsigned char* slot, Value v) {
        if constexpr (Traits::kSlot == SlotFormat::Byte)
            storeValue<T>(slot, v);
        else if constexpr (Traits::kSlot == SlotFormat::Compact)
            stored::store<uint16_t>(slot, encodeCompactCode<Value>(v));
        else
            stored::store<float>(slot, float(v));  // infinite beyond the float range
    }

    // x as a float slot holds it: rounded to float, a finite x beyond the
    // float range saturated to the largest float of its sign; infinities and
    // NaN stay what they are.
    static float toFloatSlot(long double x) {
        constexpr float kLargest = std::numeric_limits<float>::max();
        if (std::isfinite(x) && std::fabs(x) > static_cast<long double>(kLargest))
            return x < 0 ? -kLargest : kLargest;
        // A double value is rounded to double first: its slot is the float
        // nearest to the double, as the value is written.
        return std::is_same<Value, double>::value ? float(double(x)) : float(x);
    }
};

// The summary work shared by the two levels of an attribute tree.
template <class P>
class AttributeLevel : public BlockBuilder {
  public:
    typedef AttributeTrack<P> Track;
    typedef typename P::Type Type;
    typedef typename P::Value Value;
    typedef typename Track::AttributeInternalDataItem Item;
    typedef AttributeSlots<Type> Slots;

    using BlockBuilder::BlockBuilder;

    // The count goes to 0 and both summaries start afresh (their time and
    // block address stay).
    void resetPrimaryData() override {
        BlockBuilder::resetPrimaryData();
        resetSummary(summaryBytes);
        resetSummary(secondSummaryBytes);
    }
    void initPrimaryData() override {
        BlockBuilder::initPrimaryData();
        resetSummary(summaryBytes);
        resetSummary(secondSummaryBytes);
    }

  protected:
    static void resetSummary(unsigned char* s) {
        stored::storeExtended(s + Item::kValueSumOffset, 0);
        stored::storeExtended(s + Item::kIntegralOffset, 0);
        stored::storeExtended(s + Item::kSquareIntegralOffset, 0);
        storeValue<Type>(s + Item::kMaximumOffset, Slots::initialMaximum());
        storeValue<Type>(s + Item::kMinimumOffset, Slots::initialMinimum());
        stored::storeExtended(s + Item::kItemCountOffset, 0);
    }
    // Raises the running maximum to `maximum` and lowers its minimum to
    // `minimum` (compared in T).
    void takeExtremes(Value maximum, Value minimum) {
        unsigned char* s = summaryBytes;
        if (maximum > loadValue<Type>(s + Item::kMaximumOffset))
            storeValue<Type>(s + Item::kMaximumOffset, maximum);
        if (minimum < loadValue<Type>(s + Item::kMinimumOffset))
            storeValue<Type>(s + Item::kMinimumOffset, minimum);
    }
    static void addExtended(unsigned char* field, long double v) {
        stored::storeExtended(field, stored::loadExtended(field) + v);
    }
};

}  // namespace impl

template <class P>
struct AttributeTrack<P>::AttributeDataItem {
    static constexpr uint32_t kStartTimeOffset = 0;
    static constexpr uint32_t kValueOffset = 8;
    static constexpr uint32_t kSize = (kValueOffset + AttributeTrack<P>::kWidth + 3) / 4 * 4;

    // Writes the item {time, value} at `item`, padding cleared.
    static void store(unsigned char* item, uint64_t time, typename P::Value value) {
        stored::store<uint64_t>(item + kStartTimeOffset, time);
        storeValue<typename P::Type>(item + kValueOffset, value);
        for (uint32_t b = kValueOffset + AttributeTrack<P>::kWidth; b < kSize; ++b) item[b] = 0;
    }
};

// The leaf level: one slot per item (its time length and its value slot).
template <class P>
class AttributeTrack<P>::AttributeLeafBlockBuilder : public impl::AttributeLevel<P> {
  public:
    typedef impl::AttributeLevel<P> Base;
    typedef typename AttributeTrack<P>::AttributeDataItem LeafItem;
    typedef typename AttributeTrack<P>::AttributePrimaryData Primary;
    static constexpr uint32_t kItemSize = LeafItem::kSize;
    static constexpr uint32_t kPrimaryDataSize = Primary::kSize;

    using Base::Base;

    // Commits the previous item r into slot i = count, its length ending at
    // t: the running sums, integrals (only when t is after r's time),
    // extremes and count take r; the value slot gets r's value plus the
    // carry (running minus replayed value sum before r) in slot form, and
    // replayed advances by what the slot holds (or becomes running when a
    // float slot could not hold it).
    void commitPreviousDataItem(uint64_t t) override {
        typedef typename Base::Item Item;
        uint16_t i = this->getItemCount();
        const unsigned char* r = this->getPreviousDataItem();
        BlockBuilder::commitPreviousDataItem(t);
        uint64_t start = stored::load<uint64_t>(r + LeafItem::kStartTimeOffset);
        typename Base::Value value = loadValue<typename Base::Type>(r + LeafItem::kValueOffset);
        long double v = static_cast<long double>(value);
        unsigned char* s = this->summaryBytes;
        long double before = stored::loadExtended(s + Item::kValueSumOffset);
        long double sum = before + v;
        stored::storeExtended(s + Item::kValueSumOffset, sum);
        if (t > start) {
            long double dt = static_cast<long double>(t - start);
            Base::addExtended(s + Item::kIntegralOffset, v * dt);
            Base::addExtended(s + Item::kSquareIntegralOffset, v * v * dt);
        }
        this->takeExtremes(value, value);
        Base::addExtended(s + Item::kItemCountOffset, 1);

        unsigned char* replayed = this->secondSummaryBytes + Item::kValueSumOffset;
        long double carry = before - stored::loadExtended(replayed);
        // An infinite or NaN sum (a value that was) leaves nothing to carry.
        if (!std::isfinite(carry)) carry = 0;
        bool carries;
        long double slot = Base::Slots::storeLeafSlot(
            this->primaryBytes + Primary::kValueOffset + Base::Slots::kWidth * i, v + carry,
            carries);
        stored::storeExtended(replayed, carries ? stored::loadExtended(replayed) + slot : sum);
    }
    // The summary counts the block's items, and the replayed sum is the sum
    // of what the slots hold, added up from 0 in slot order as the commits
    // added them; unless a float slot could not hold its value (the largest
    // float or none: the replayed sum then took the exact one).
    bool blockAgreesWithSummary() const override {
        typedef typename Base::Item Item;
        uint16_t n = this->getItemCount();
        if (stored::loadExtended(this->summaryBytes + Item::kItemCountOffset) != n) return false;
        long double replayed = 0;
        for (unsigned i = 0; i < n; ++i) {
            if constexpr (Base::Slots::Traits::kSlot == SlotFormat::Float) {
                float f = stored::load<float>(this->primaryBytes + Primary::kValueOffset + 4 * i);
                if (!std::isfinite(f) || std::fabs(f) == std::numeric_limits<float>::max())
                    return true;
            }
            replayed += static_cast<long double>(Primary::getValue(this->primaryBytes, i));
        }
        return stored::loadExtended(this->secondSummaryBytes + Item::kValueSumOffset) == replayed;
    }
};

// An internal level: one slot per child block (its time length, its address,
// its sums, count and extremes).
template <class P>
class AttributeTrack<P>::AttributeInternalBlockBuilder : public impl::AttributeLevel<P> {
  public:
    typedef impl::AttributeLevel<P> Base;
    typedef typename AttributeTrack<P>::AttributeInternalPrimaryData Primary;
    static constexpr uint32_t kItemSize = Base::Item::kSize;
    static constexpr uint32_t kPrimaryDataSize = Primary::kSize;

    using Base::Base;

    // Commits the previous child summary r into slot i = count: the running
    // sums, count and extremes take r; the sum slots get r's sums (the
    // extended slots hold them exactly, so there is nothing to carry; the
    // difference of running and replayed would lose a small sum after a
    // huge one, and be NaN after an infinite one), the count slot r's count,
    // the extremes r's in slot form; replayed advances by the slots.
    void commitPreviousDataItem(uint64_t t) override {
        typedef typename Base::Item Item;
        uint16_t i = this->getItemCount();
        BlockBuilder::commitPreviousDataItem(t);
        Item r = Item::load(this->getPreviousDataItem());
        unsigned char* s = this->summaryBytes;
        unsigned char* replayed = this->secondSummaryBytes;
        unsigned char* block = this->primaryBytes;
        const uint32_t sums[3] = {Item::kValueSumOffset, Item::kIntegralOffset,
                                  Item::kSquareIntegralOffset};
        const uint32_t slots[3] = {Primary::kValueSumOffset, Primary::kIntegralOffset,
                                   Primary::kSquareIntegralOffset};
        const long double childSums[3] = {r.valueSum, r.integral, r.squareIntegral};
        for (int k = 0; k < 3; ++k) {
            Base::addExtended(s + sums[k], childSums[k]);
            stored::storeExtended(block + slots[k] + 12 * i, childSums[k]);
            Base::addExtended(replayed + sums[k], childSums[k]);
        }
        this->takeExtremes(r.maximum, r.minimum);
        Base::addExtended(s + Item::kItemCountOffset, r.itemCount);
        stored::storeExtended(block + Primary::kItemCountOffset + 12 * i, r.itemCount);
        Base::addExtended(replayed + Item::kItemCountOffset, r.itemCount);
        Base::Slots::storeSummarySlot(block + Primary::kMaximumOffset + Base::Slots::kWidth * i,
                                      r.maximum);
        Base::Slots::storeSummarySlot(block + Primary::kMinimumOffset + Base::Slots::kWidth * i,
                                      r.minimum);
    }
    // The sum and count slots hold the children's values exactly: summed
    // from 0 in slot order, as the commits summed them, they are the
    // summary's (a NaN sum agrees with a NaN sum).
    bool blockAgreesWithSummary() const override {
        typedef typename Base::Item Item;
        const uint32_t sums[4] = {Item::kValueSumOffset, Item::kIntegralOffset,
                                  Item::kSquareIntegralOffset, Item::kItemCountOffset};
        const uint32_t slots[4] = {Primary::kValueSumOffset, Primary::kIntegralOffset,
                                   Primary::kSquareIntegralOffset, Primary::kItemCountOffset};
        uint16_t n = this->getItemCount();
        for (int k = 0; k < 4; ++k) {
            long double total = 0;
            for (unsigned i = 0; i < n; ++i)
                total += stored::loadExtended(this->primaryBytes + slots[k] + 12 * i);
            long double kept = stored::loadExtended(this->summaryBytes + sums[k]);
            if (!(kept == total || (std::isnan(kept) && std::isnan(total)))) return false;
        }
        return true;
    }
};

template <class P>
class AttributeTrack<P>::AttributeTreeBuilder
    : public GenericTreeBuilder<typename AttributeTrack<P>::AttributeLeafBlockBuilder,
                                typename AttributeTrack<P>::AttributeInternalBlockBuilder> {
  public:
    typedef GenericTreeBuilder<typename AttributeTrack<P>::AttributeLeafBlockBuilder,
                               typename AttributeTrack<P>::AttributeInternalBlockBuilder>
        Base;
    using Base::Base;
};

// The attribute tracks of the written value types, with their tree builder
// and writer (analog_db/build/TreeWriters.h).
template <class T>
class DefaultAttributeTrack : public AttributeTrack<AttributeTreeParams<T>> {
  public:
    typedef AttributeTrack<AttributeTreeParams<T>> Track;
    class AttributeTreeBuilder : public Track::AttributeTreeBuilder {
      public:
        using Track::AttributeTreeBuilder::AttributeTreeBuilder;
    };
    class AttributeWriter;
};

// The hit/miss tracks: six bool trees written together (analog_db/build/TreeWriters.h).
class HitMissAttributeTrack {
  public:
    typedef AttributeTrack<AttributeTreeParams<bool>> Track;
    class HitMissAttributeTreeBuilder : public Track::AttributeTreeBuilder {
      public:
        using Track::AttributeTreeBuilder::AttributeTreeBuilder;
    };
    class HitMissAttributeCallWriter;
    class HitMissAttributeWriter;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_BUILD_ATTRIBUTEBUILDERS_H
