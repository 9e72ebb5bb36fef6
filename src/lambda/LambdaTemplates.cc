#include "lambda/LambdaTemplates.h"

#include <typeinfo>

#include "lambda/ContainerLambdas.h"
#include "lambda/LambdaKinds.h"

namespace _jyx_telva_v2 {
namespace lambda {

using _jyx_telva_tcl::utl::Deserializer;
using _jyx_telva_tcl::utl::Serializable;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;

namespace {

// The words of one restored object, read by position. A word that is
// missing or malformed, or a word more than the kind writes, makes the
// whole object malformed (malformed()): numbers are decimal (a leading 0 is
// a decimal digit), optionally signed where the field is, and fit the
// field's 32 bits.
class Fields {
  public:
    Fields(Deserializer& in, const TclObject& words)
        : in(in), words(words), count(words.getElementCount()) {}

    const Lambda* lambda(int k) {
        if (!present(k)) return nullptr;
        return dynamic_cast<const Lambda*>(in.restore(words.getElement(k)));
    }
    uint32_t unsignedWord(int k) { return uint32_t(number(k, 0, 0xFFFFFFFFll)); }
    int32_t signedWord(int k) { return int32_t(number(k, INT32_MIN, INT32_MAX)); }
    // A 32-bit count or size written by a signed or an unsigned field.
    int integer(int k) { return int(uint32_t(number(k, INT32_MIN, 0xFFFFFFFFll))); }
    ByteBlock bytes(int k) {
        if (!present(k)) return ByteBlock();
        return words.getElement(k).getByteBlock();
    }
    // Whether a word was missing or malformed, or words were left over.
    bool malformed() const { return bad || count != used; }

  private:
    bool present(int k) {
        if (k + 1 > used) used = k + 1;
        if (k >= count) bad = true;
        return !bad;
    }
    long long number(int k, long long low, long long high) {
        if (!present(k)) return 0;
        const _jyx_telva_utl::String text = words.getElement(k).getString();
        const char* p = text.isNull() ? "" : text.c_str();
        const bool negative = *p == '-';
        if (negative) ++p;
        long long value = 0;
        if (*p == '\0') bad = true;
        for (; *p != '\0' && !bad; ++p) {
            if (*p < '0' || *p > '9' || value > (high + 1) / 10 + 1) {
                bad = true;
                break;
            }
            value = value * 10 + (*p - '0');
        }
        if (negative) value = -value;
        if (bad || value < low || value > high) {
            bad = true;
            return 0;
        }
        return value;
    }

    Deserializer& in;
    const TclObject& words;
    int count;
    int used = 0;
    bool bad = false;
};

}  // namespace

// One template per kind: `Kind::Template` rebuilding from `f` (a Fields).
// The braces make the words be read in order: a sub-expression shared with
// an earlier word is written in full there and as its number alone later,
// so it must be restored in the order it was written. A malformed entry
// rebuilds as null; the object made of it is locked by no one and goes with
// the next finalization pass.
#define V2_LAMBDA_TEMPLATE(Kind, ...)                                                     \
    class Kind::Template : public Deserializer::Template {                                \
      public:                                                                             \
        Serializable* restore(Deserializer& in, const TclObject& fields) const override { \
            Fields f(in, fields);                                                         \
            Kind* made = new Kind{__VA_ARGS__};                                           \
            return f.malformed() ? nullptr : made;                                        \
        }                                                                                 \
    };

V2_LAMBDA_TEMPLATE(FixedPointerLambda, f.unsignedWord(0))
V2_LAMBDA_TEMPLATE(FrameOffsetLambda, f.signedWord(0))
V2_LAMBDA_TEMPLATE(StackOffsetLambda, f.unsignedWord(0), f.bytes(1), f.bytes(2))
V2_LAMBDA_TEMPLATE(DerefLambda, f.lambda(0))
V2_LAMBDA_TEMPLATE(ShiftLambda, f.lambda(0), f.signedWord(1))
V2_LAMBDA_TEMPLATE(IndexLambda, f.lambda(0), f.lambda(1), f.integer(2))
V2_LAMBDA_TEMPLATE(SignalValueLambda, f.lambda(0), f.lambda(1), f.lambda(2))
V2_LAMBDA_TEMPLATE(DwarfExprLambda, f.lambda(0), f.bytes(1))
V2_LAMBDA_TEMPLATE(LocalVariableLambda, f.lambda(0), f.lambda(1), f.unsignedWord(2), f.bytes(3),
                   f.bytes(4), f.unsignedWord(5), f.unsignedWord(6))
V2_LAMBDA_TEMPLATE(StlVectorElementLambda, f.lambda(0), f.lambda(1), f.unsignedWord(2),
                   f.unsignedWord(3))
V2_LAMBDA_TEMPLATE(StlVectorBackwardElementLambda, f.lambda(0), f.lambda(1), f.unsignedWord(2),
                   f.unsignedWord(3))
V2_LAMBDA_TEMPLATE(StlDequeElementLambda, f.lambda(0), f.lambda(1), f.unsignedWord(2),
                   f.unsignedWord(3))
V2_LAMBDA_TEMPLATE(StlDequeBackwardElementLambda, f.lambda(0), f.lambda(1), f.unsignedWord(2),
                   f.unsignedWord(3))
V2_LAMBDA_TEMPLATE(StlListElementLambda, f.lambda(0), f.unsignedWord(1))
V2_LAMBDA_TEMPLATE(StlListBackwardElementLambda, f.lambda(0), f.unsignedWord(1))
V2_LAMBDA_TEMPLATE(ScFifoElementLambda, f.lambda(0), f.lambda(1), f.unsignedWord(2), f.lambda(3),
                   f.lambda(4), unsigned(f.integer(5)), unsigned(f.integer(6)),
                   unsigned(f.integer(7)))
// The wire form puts the four sub-expressions first, unlike the constructor.
V2_LAMBDA_TEMPLATE(TlmFifoElementLambda, f.lambda(0), f.lambda(1), f.unsignedWord(4),
                   f.unsignedWord(5), f.lambda(2), f.lambda(3))

#undef V2_LAMBDA_TEMPLATE

namespace {
template <class Kind>
void registerTemplate() {
    static const typename Kind::Template instance;
    Deserializer::addTemplate(String(typeid(Kind).name()), &instance);
}
}  // namespace

void registerLambdaTemplates() {
    registerTemplate<FixedPointerLambda>();
    registerTemplate<FrameOffsetLambda>();
    registerTemplate<StackOffsetLambda>();
    registerTemplate<DerefLambda>();
    registerTemplate<ShiftLambda>();
    registerTemplate<IndexLambda>();
    registerTemplate<SignalValueLambda>();
    registerTemplate<DwarfExprLambda>();
    registerTemplate<LocalVariableLambda>();
    registerTemplate<StlVectorElementLambda>();
    registerTemplate<StlVectorBackwardElementLambda>();
    registerTemplate<StlDequeElementLambda>();
    registerTemplate<StlDequeBackwardElementLambda>();
    registerTemplate<StlListElementLambda>();
    registerTemplate<StlListBackwardElementLambda>();
    registerTemplate<ScFifoElementLambda>();
    registerTemplate<TlmFifoElementLambda>();
}

}  // namespace lambda
}  // namespace _jyx_telva_v2
