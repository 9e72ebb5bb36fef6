// The value accessors: small classes without virtual operations that hold
// one address expression and turn the bytes of one object of the
// simulated program into a value with read(). Each is a template over the
// read policy (Light.h): trace::Access reads at the address in the running
// process, watch::Access through the evaluating side's hooks.
//
//   accessor                        value             object read
//   SimpleAccess<P, S, V, C>        V                 S through converter C
//     ScBitAccess                   bool              sc_bit (m_val byte)
//     ScLogicAccess                 LogicCode         sc_logic (m_val word)
//     ScIntAccess, ScUIntAccess     BitSet            sc_int / sc_uint (len, 64-bit val)
//     ScFifoAccess                  int               sc_fifo<int>: readable - read
//     StringAccess                  String            char*
//     ScStringAccess                String            sc_string (rep -> 3rd word -> text)
//   EnumAccess<P, T>                T                 the stored enumerator, 1/2/4 bytes
//   ScBitVectorAccess               BitSet            sc_bv (words, bits, data pointer)
//   ScLogicVectorAccess             ScLogicSet        sc_lv (+ control pointer)
//   ScBigNumberAccess<P, Helper, Signed>  BitSet      sc_signed, sc_unsigned, sc_bigint,
//                                                     sc_biguint (30-bit digits)
//   AcIntAccess                     BitSet            ac_int's member v
//   AcFixedAccess                   String (decimal)  ac_fixed's member v
//   ScFixedAccess                   String (decimal)  SystemC's fixed-point types
//
// Built-in stored types are the target's: target::Long and target::ULong
// are 4 bytes, target::LongDouble 12 (Light.h). Every count read from the
// target is bounded before it sizes a read (Light.h, BigNumbers.h); a
// count out of bounds is the bad-address report.
//
// Lifetimes: each accessor holds a strong, locking reference to its lambda.
#ifndef ACCESS_ACCESSORS_H
#define ACCESS_ACCESSORS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "access/BigNumbers.h"
#include "access/Light.h"
#include "lambda/Lambda.h"
#include "lambda/LambdaKinds.h"
#include "types/LambdaAndType.h"
#include "utl/BitSet.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace access {

// The target's types whose widths differ from the host's.
namespace target {
struct Long {
    int32_t value;
};
struct ULong {
    uint32_t value;
};
struct LongDouble {
    long double value;
};
}  // namespace target

// An sc_logic's code: 0 "0", 1 "1", 2 "Z", 3 "X".
struct LogicCode {
    int32_t code;
};

template <class Stored>
struct TargetSize {
    enum { value = sizeof(Stored) };
};
template <>
struct TargetSize<target::LongDouble> {
    enum { value = 12 };
};
template <>
struct TargetSize<light::ProcessRunningData> {
    enum { value = light::ProcessRunningData::bytes };
};
template <>
struct TargetSize<light::EventRunningData> {
    enum { value = light::EventRunningData::bytes };
};

// ------------------------------------------------------------ converters

// The stored value as it is, from its target bytes.
template <class Stored>
struct IdentityConverter {
    template <class Policy>
    static Stored convert(uint32_t address) {
        unsigned char bytes[TargetSize<Stored>::value];
        Policy::copy(address, sizeof bytes, bytes);
        return fromBytes(bytes);
    }
    static Stored fromBytes(const unsigned char* bytes) {
        Stored value;
        std::memcpy(&value, bytes, sizeof value);  // same width and order as the target
        return value;
    }
};
template <>
inline target::LongDouble IdentityConverter<target::LongDouble>::fromBytes(
    const unsigned char* bytes) {
    // The x87 extended value in the first 10 bytes, the host's own format.
    target::LongDouble value;
    std::memset(&value.value, 0, sizeof value.value);
    std::memcpy(&value.value, bytes, 10);
    return value;
}
template <>
inline light::ProcessRunningData IdentityConverter<light::ProcessRunningData>::fromBytes(
    const unsigned char* bytes) {
    light::ProcessRunningData value;
    for (int i = 0; i < light::ProcessRunningData::words; ++i)
        value.word[i] = loadWord(bytes + 4 * i);
    return value;
}
template <>
inline light::EventRunningData IdentityConverter<light::EventRunningData>::fromBytes(
    const unsigned char* bytes) {
    light::EventRunningData value;
    for (int i = 0; i < light::EventRunningData::words; ++i)
        value.word[i] = loadWord(bytes + 4 * i);
    return value;
}

struct ScBitConverter {
    template <class Policy>
    static bool convert(uint32_t address) {
        typedef light::SystemCFriend::sc_bit_helper H;
        return LightObject::read<Policy>(address, H::size).byte(H::m_val_shift) != 0;
    }
};

struct ScLogicConverter {
    template <class Policy>
    static LogicCode convert(uint32_t address) {
        typedef light::SystemCFriend::sc_logic_helper H;
        return LogicCode{LightObject::read<Policy>(address, H::size).signedWord(H::m_val_shift)};
    }
};

template <class Helper>
struct ScIntConverterOf {
    template <class Policy>
    static _jyx_telva_utl::BitSet convert(uint32_t address) {
        LightObject object = LightObject::read<Policy>(address, Helper::size);
        int32_t length = object.signedWord(Helper::m_len_shift);
        return _jyx_telva_utl::BitSet(unsigned(length),
                                      (long long)object.word64(Helper::m_val_shift));
    }
};
typedef ScIntConverterOf<light::SystemCFriend::sc_int_helper> ScIntConverter;
typedef ScIntConverterOf<light::SystemCFriend::sc_uint_helper> ScUIntConverter;

struct ScFifoNumAvailableConverter {
    template <class Policy>
    static int convert(uint32_t address) {
        typedef light::SystemCFriend::sc_fifo_helper H;
        LightObject object = LightObject::read<Policy>(address, H::size);
        return int(uint32_t(object.signedWord(H::m_num_readable_shift)) -
                   uint32_t(object.signedWord(H::m_num_read_shift)));
    }
};

// A char*: the text it points to, cut at the policy's limit.
struct StringConverter {
    template <class Policy>
    static _jyx_telva_utl::String convert(uint32_t address) {
        uint32_t pointer = IdentityConverter<uint32_t>::convert<Policy>(address);
        Policy::checkPointer(pointer);
        return Policy::readString(pointer, Policy::textLimit());
    }
};

// An sc_string: its first word points at the representation, whose third
// word points at the characters; a null pointer on the way is the null text.
struct ScStringConverter {
    template <class Policy>
    static _jyx_telva_utl::String convert(uint32_t address) {
        uint32_t rep = IdentityConverter<uint32_t>::convert<Policy>(address);
        if (rep == 0) return _jyx_telva_utl::String();
        uint32_t chars = IdentityConverter<uint32_t>::convert<Policy>(rep + 8);
        if (chars == 0) return _jyx_telva_utl::String();
        return Policy::readString(chars, Policy::wholeTextLimit());
    }
};

// ------------------------------------------------------------ accessors

// What every accessor holds: the lambda of the object's address.
class LambdaHolder {
  public:
    explicit LambdaHolder(const lambda::Lambda* lambda) : lambda(lambda) {}
    const lambda::Lambda* getLambda() const { return lambda; }

  protected:
    lambda::LambdaRef lambda;
};

template <class Policy, class Stored, class Value, class Converter>
class SimpleAccess : public LambdaHolder {
  public:
    typedef Value ValueType;
    typedef Stored StoredType;
    explicit SimpleAccess(const lambda::Lambda* lambda) : LambdaHolder(lambda) {}
    Value read() const { return Converter::template convert<Policy>(Policy::address(getLambda())); }
};

// One accessor per named SystemC class; the classes are distinct (their
// names are the watches' type keys).
#define V2_NAMED_ACCESS(Name, Stored, Value, Converter)                  \
    template <class Policy>                                              \
    class Name : public SimpleAccess<Policy, Stored, Value, Converter> { \
      public:                                                            \
        explicit Name(const lambda::Lambda* lambda)                      \
            : SimpleAccess<Policy, Stored, Value, Converter>(lambda) {}  \
    };
struct sc_bit_tag;
struct sc_logic_tag;
struct sc_int_tag;
struct sc_uint_tag;
struct sc_fifo_tag;
struct sc_string_tag;
V2_NAMED_ACCESS(ScBitAccess, sc_bit_tag, bool, ScBitConverter)
V2_NAMED_ACCESS(ScLogicAccess, sc_logic_tag, LogicCode, ScLogicConverter)
V2_NAMED_ACCESS(ScIntAccess, sc_int_tag, _jyx_telva_utl::BitSet, ScIntConverter)
V2_NAMED_ACCESS(ScUIntAccess, sc_uint_tag, _jyx_telva_utl::BitSet, ScUIntConverter)
V2_NAMED_ACCESS(ScFifoAccess, sc_fifo_tag, int, ScFifoNumAvailableConverter)
V2_NAMED_ACCESS(StringAccess, char*, _jyx_telva_utl::String, StringConverter)
V2_NAMED_ACCESS(ScStringAccess, sc_string_tag, _jyx_telva_utl::String, ScStringConverter)
#undef V2_NAMED_ACCESS

// The address stored in a char* (shown beside its text by the watch).
template <class Policy>
uint32_t readPointerValue(const lambda::Lambda* lambda) {
    return IdentityConverter<uint32_t>::convert<Policy>(Policy::address(lambda));
}

// An enumeration stored in T (char, short or int) and its names.
template <class Policy, class T>
class EnumAccess : public LambdaHolder {
  public:
    typedef _jyx_telva_utl::HashMap<unsigned, _jyx_telva_utl::String> Names;
    explicit EnumAccess(const lambda::Lambda* lambda) : LambdaHolder(lambda) {}
    T read() const {
        return IdentityConverter<T>::template convert<Policy>(Policy::address(getLambda()));
    }
    // The name of a value, sign-extended to 32 bits and looked up unsigned;
    // "?(" value ")" when it has none (a one-byte value as its character
    // when printable ASCII, else in decimal).
    _jyx_telva_utl::String nameOf(T value) const;
    _jyx_telva_utl::String readName() const { return nameOf(read()); }

    Names names;
};

template <class Policy, class T>
_jyx_telva_utl::String EnumAccess<Policy, T>::nameOf(T value) const {
    int32_t wide = int32_t(value);
    auto found = names.find(unsigned(wide));
    if (found != names.end()) return found->second;
    char text[32];
    if (sizeof(T) == 1 && wide >= 0x20 && wide <= 0x7e) {
        std::snprintf(text, sizeof text, "?(%c)", char(wide));
    } else {
        std::snprintf(text, sizeof text, "?(%d)", wide);
    }
    return _jyx_telva_utl::String(text);
}

// Reads the header of a vector object: its word count (1 to maxDigits) and
// bit count (1 to 32 x words); the bad-address report otherwise.
struct VectorHeader {
    int32_t words;
    int32_t bits;
    static VectorHeader of(const LightObject& object, int32_t sizeShift, int32_t lenShift) {
        VectorHeader h{object.signedWord(sizeShift), object.signedWord(lenShift)};
        if (h.words < 1 || h.words > maxDigits) badAddress();
        if (h.bits < 1 || int64_t(h.bits) > 32 * int64_t(h.words)) badAddress();
        return h;
    }
};

template <class Policy>
class ScBitVectorAccess : public LambdaHolder {
  public:
    explicit ScBitVectorAccess(const lambda::Lambda* lambda) : LambdaHolder(lambda) {}
    _jyx_telva_utl::BitSet read() const {
        typedef light::SystemCFriend::sc_bv_helper H;
        LightObject object = LightObject::read<Policy>(Policy::address(getLambda()), H::size);
        VectorHeader h = VectorHeader::of(object, H::m_size_shift, H::m_len_shift);
        TargetWords data =
            TargetWords::read<Policy>(object.word(H::m_data_shift), uint32_t(h.words));
        _jyx_telva_utl::BitSet set;
        set.init(unsigned(h.bits));
        for (int32_t i = 0; i < h.bits; ++i) {
            if ((data[uint32_t(i / 32)] >> (i % 32)) & 1) set.setBit(unsigned(i), true);
        }
        return set;
    }
};

template <class Policy>
class ScLogicVectorAccess : public LambdaHolder {
  public:
    explicit ScLogicVectorAccess(const lambda::Lambda* lambda) : LambdaHolder(lambda) {}
    _jyx_telva_utl::ScLogicSet read() const {
        typedef light::SystemCFriend::sc_lv_helper H;
        LightObject object = LightObject::read<Policy>(Policy::address(getLambda()), H::size);
        VectorHeader h = VectorHeader::of(object, H::m_size_shift, H::m_len_shift);
        // Both arrays checked before the first is read (a failing second read
        // would jump past the first's storage on the trace side).
        Policy::checkPointer(object.word(H::m_ctrl_shift));
        Policy::checkRange(object.word(H::m_ctrl_shift), 4 * uint32_t(h.words));
        TargetWords data =
            TargetWords::read<Policy>(object.word(H::m_data_shift), uint32_t(h.words));
        TargetWords control =
            TargetWords::read<Policy>(object.word(H::m_ctrl_shift), uint32_t(h.words));
        _jyx_telva_utl::ScLogicSet set(unsigned(h.bits));
        for (int32_t i = 0; i < h.bits; ++i) {
            unsigned d = (data[uint32_t(i / 32)] >> (i % 32)) & 1;
            unsigned c = (control[uint32_t(i / 32)] >> (i % 32)) & 1;
            set.setValue(unsigned(i), _jyx_telva_utl::ScLogicSet::Value(d + 2 * c));
        }
        return set;
    }
};

// The four big-number classes: Helper names the layout values; the signed
// classes have a sign word and keep nbits bits, the unsigned ones nbits - 1.
template <class Policy, class Helper, bool Signed>
class ScBigNumberAccess : public LambdaHolder {
  public:
    explicit ScBigNumberAccess(const lambda::Lambda* lambda) : LambdaHolder(lambda) {}
    _jyx_telva_utl::BitSet read() const {
        LightObject object = LightObject::read<Policy>(Policy::address(getLambda()), Helper::size);
        int32_t ndigits = object.signedWord(Helper::ndigits_shift);
        if (ndigits < 1 || ndigits > maxDigits) badAddress();
        int32_t nbits = object.signedWord(Helper::nbits_shift);
        if (!Signed) nbits = int32_t(uint32_t(nbits) - 1);
        // The bits must fit the 30-bit digits, checked before the digits are read.
        if (nbits < 1 || int64_t(nbits) > int64_t(digitBits) * ndigits) badAddress();
        bool negative = Signed && signWord(object) == -1;
        TargetWords digits =
            TargetWords::read<Policy>(object.word(Helper::digit_shift), uint32_t(ndigits));
        return Signed ? signedDigitsToBitSet(digits.data(), ndigits, nbits, negative)
                      : unsignedDigitsToBitSet(digits.data(), ndigits, nbits);
    }

  private:
    template <class H = Helper>
    static int32_t signWord(const LightObject& object) {
        if constexpr (Signed) {
            return object.signedWord(H::sgn_shift);
        } else {
            return 0;
        }
    }
};

template <class Policy>
class ScSignedAccess
    : public ScBigNumberAccess<Policy, light::SystemCFriend::sc_signed_helper, true> {
  public:
    using ScBigNumberAccess<Policy, light::SystemCFriend::sc_signed_helper,
                            true>::ScBigNumberAccess;
};
template <class Policy>
class ScUnsignedAccess
    : public ScBigNumberAccess<Policy, light::SystemCFriend::sc_unsigned_helper, false> {
  public:
    using ScBigNumberAccess<Policy, light::SystemCFriend::sc_unsigned_helper,
                            false>::ScBigNumberAccess;
};
template <class Policy>
class ScBigIntAccess
    : public ScBigNumberAccess<Policy, light::SystemCFriend::sc_bigint_helper, true> {
  public:
    using ScBigNumberAccess<Policy, light::SystemCFriend::sc_bigint_helper,
                            true>::ScBigNumberAccess;
};
template <class Policy>
class ScBigUIntAccess
    : public ScBigNumberAccess<Policy, light::SystemCFriend::sc_biguint_helper, false> {
  public:
    using ScBigNumberAccess<Policy, light::SystemCFriend::sc_biguint_helper,
                            false>::ScBigNumberAccess;
};

// An ac_int of `width` bits; its lambda is that of the member v.
template <class Policy>
class AcIntAccess : public LambdaHolder {
  public:
    AcIntAccess(const lambda::Lambda* v, int32_t width, bool isSigned)
        : LambdaHolder(v), width(width), isSigned(isSigned) {}
    _jyx_telva_utl::BitSet read() const {
        if (width < 1 || width > maxAcWidth) badAddress();
        uint32_t address = Policy::address(getLambda());
        if (width > 64) return readMoreThan64(address);
        TargetWords words = TargetWords::read<Policy>(address, width <= 32 ? 1 : 2);
        long long value;
        if (width <= 32) {
            value = isSigned ? (long long)int32_t(words[0]) : (long long)words[0];
        } else {
            value = (long long)(uint64_t(words[0]) | uint64_t(words[1]) << 32);
        }
        _jyx_telva_utl::BitSet set(unsigned(width), value);
        set.setSignedness(isSigned ? 1 : 2);
        return set;
    }
    _jyx_telva_utl::BitSet readMoreThan64(uint32_t address) const {
        uint32_t count = acWordCount(width, isSigned);
        TargetWords words = TargetWords::read<Policy>(address, count);
        return acIntShortest(words.data(), count, isSigned);
    }

    int32_t width;
    bool isSigned;
};

// An ac_fixed<W, I, S, Q, O>; its lambda is that of the member v.
template <class Policy>
class AcFixedAccess : public LambdaHolder {
  public:
    explicit AcFixedAccess(const lambda::Lambda* v, const AcFixedParameters& p = {})
        : LambdaHolder(v), W(p.W), I(p.I), S(p.S), Q(p.Q), O(p.O) {}

    // Takes the lambda of the member "v" of `path` (the ac_fixed object's
    // typed access path) and W, I, S, Q and O from its type's visible name
    // (parseAcFixedName; the parameters after the first missing one keep
    // their values). Nothing without a path or member "v"; only the lambda
    // when the name has no "<". The factories call it once, on an accessor
    // made with no lambda and all parameters 0.
    void computeLambdasAndParameters(const types::LambdaAndType* path) {
        if (path == nullptr) return;
        _jyx_telva_object::ConstObjRef<types::LambdaAndType> v(path->accessField("v"));
        if (v == nullptr) return;
        lambda = v->getLambda();
        path->getTypePointer().update();
        const AcFixedParameters p = parseAcFixedName(
            path->getTypePointer().getTypeVisibleName().c_str(), AcFixedParameters{W, I, S, Q, O});
        W = p.W;
        I = p.I;
        S = p.S;
        Q = p.Q;
        O = p.O;
    }
    _jyx_telva_utl::String read() const {
        if (W < 1 || W > maxAcWidth) badAddress();
        if (I < -maxAcWidth || I > maxAcWidth) badAddress();
        uint32_t count = acWordCount(W, S);
        TargetWords words = TargetWords::read<Policy>(Policy::address(getLambda()), count);
        return _jyx_telva_utl::String(acFixedText(words.data(), count, W, I, S).c_str());
    }

    int32_t W, I;
    bool S;
    int32_t Q, O;
};

// Where a SystemC fixed-point value lies in its object (ScFixedAccess),
// as the program's own SystemC build lays it out: found in the program's
// types through the object's typed path.
//   sc_fxnum, sc_fxval (sc_fixed, sc_ufixed, sc_fix, sc_ufix, sc_fxval):
//     the member m_rep points to an scfx_rep, a magnitude of 32-bit words
//     (its m_mant's m_array and m_size), the index of the units' word
//     (m_wp), the sign (m_sign, 1 or -1) and the state (m_state, 0 for a
//     number; infinity and not-a-number have no text)
//   sc_fxnum_fast, sc_fxval_fast (the _fast forms): the double m_val
struct ScFixedLayout {
    bool fast = false;
    int32_t valueShift = -1;  // m_rep's or m_val's offset; -1: not found
    int32_t repSize = 0;
    int32_t arrayShift = 0, sizeShift = 0, wpShift = 0, signShift = 0, stateShift = 0;

    // The layout of the class of `path` (a null path or a class none of
    // the four leaves valueShift -1). Reads nothing of the program.
    static ScFixedLayout of(const types::LambdaAndType* path) {
        ScFixedLayout layout;
        if (path == nullptr) return layout;
        // The members' offsets from a path at a made-up address: their
        // expressions add offsets to it and read nothing.
        const uint32_t base = 0x10000;
        typedef _jyx_telva_object::ConstObjRef<types::LambdaAndType> Path;
        auto shiftOf = [base](const types::LambdaAndType* member) -> int32_t {
            const Path held(member);
            if (member == nullptr || member->getLambda() == nullptr) return -1;
            const uint32_t at = member->getLambda()->computeAndCheckCException(0);
            return at < base || at - base > 4096 ? -1 : int32_t(at - base);
        };
        const Path object(new types::LambdaAndType(new lambda::FixedPointerLambda(base), *path));
        for (const char* fast : {"13sc_fxnum_fast", "13sc_fxval_fast"}) {
            const Path holder(object->accessClassInHierarchy(fast));
            if (!holder) continue;
            layout.fast = true;
            layout.valueShift = shiftOf(holder->accessField("m_val"));
            return layout;
        }
        for (const char* kind : {"8sc_fxnum", "8sc_fxval"}) {
            const Path holder(object->accessClassInHierarchy(kind));
            const Path member(holder ? holder->accessField("m_rep") : nullptr);
            const Path addressed(member ? member->accessAddressed() : nullptr);
            if (!addressed) continue;
            const Path rep(new types::LambdaAndType(new lambda::FixedPointerLambda(base),
                                                    addressed->getTypePointer()));
            const Path mantissa(rep->accessField("m_mant"));
            if (!mantissa) return layout;
            layout.arrayShift = shiftOf(mantissa->accessField("m_array"));
            layout.sizeShift = shiftOf(mantissa->accessField("m_size"));
            layout.wpShift = shiftOf(rep->accessField("m_wp"));
            layout.signShift = shiftOf(rep->accessField("m_sign"));
            layout.stateShift = shiftOf(rep->accessField("m_state"));
            rep->getTypePointer().update();
            layout.repSize = int32_t(rep->getTypePointer().getTypeSize());
            for (int32_t shift : {layout.arrayShift, layout.sizeShift, layout.wpShift,
                                  layout.signShift, layout.stateShift})
                if (shift < 0 || shift + 4 > layout.repSize) return layout;
            if (layout.repSize > LightObject::maxSize) return layout;
            layout.valueShift = shiftOf(member);
            return layout;
        }
        return layout;
    }
};

// A SystemC fixed-point value (ScFixedLayout) as its exact decimal text, as
// the program's to_string() prints it (scFixedText). An unknown layout, a
// mantissa of no words or more than maxAcWidth bits, a units' word beyond
// that, a state other than a number or a fast form's value that is no
// finite number is the bad-address report.
template <class Policy>
class ScFixedAccess : public LambdaHolder {
  public:
    explicit ScFixedAccess(const lambda::Lambda* object, const ScFixedLayout& layout = {})
        : LambdaHolder(object), layout(layout) {}

    _jyx_telva_utl::String read() const {
        const ScFixedLayout& l = layout;
        if (l.valueShift < 0) badAddress();
        const uint32_t object = Policy::address(getLambda()) + uint32_t(l.valueShift);
        if (l.fast) {
            const double value = IdentityConverter<double>::convert<Policy>(object);
            if (!std::isfinite(value)) badAddress();
            return _jyx_telva_utl::String(scFixedText(value).c_str());
        }
        const uint32_t at = IdentityConverter<uint32_t>::convert<Policy>(object);
        Policy::checkPointer(at);
        const LightObject rep = LightObject::read<Policy>(at, l.repSize);
        const int32_t count = rep.signedWord(l.sizeShift);
        const int32_t wp = rep.signedWord(l.wpShift);
        const int32_t most = maxAcWidth / 32;
        if (rep.signedWord(l.stateShift) != 0 || count < 1 || count > most || wp < -most ||
            wp > most || count - wp > most)
            badAddress();
        const TargetWords words =
            TargetWords::read<Policy>(rep.word(l.arrayShift), uint32_t(count));
        const bool negative = rep.signedWord(l.signShift) < 0;
        return _jyx_telva_utl::String(
            scFixedText(words.data(), uint32_t(count), wp, negative).c_str());
    }

    ScFixedLayout layout;
};

}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_ACCESSORS_H
