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

// The words of one restored object, read by position; anything missing or
// malformed reads as 0, null or the empty byte string.
class Fields {
  public:
    Fields(Deserializer& in, const TclObject& words) : in(in), words(words) {}

    const Lambda* lambda(int k) const {
        return dynamic_cast<const Lambda*>(in.restore(words.getElement(k)));
    }
    uint32_t unsignedWord(int k) const { return uint32_t(words.getElement(k).getLong(0)); }
    int32_t signedWord(int k) const { return int32_t(words.getElement(k).getLong(0)); }
    int integer(int k) const { return words.getElement(k).getInteger(0); }
    ByteBlock bytes(int k) const { return words.getElement(k).getByteBlock(); }

  private:
    Deserializer& in;
    const TclObject& words;
};

}  // namespace

// One template per kind: `Kind::Template` rebuilding from `f` (a Fields).
// The braces make the words be read in order: a sub-expression shared with
// an earlier word is written in full there and as its number alone later,
// so it must be restored in the order it was written.
#define V2_LAMBDA_TEMPLATE(Kind, ...)                                                     \
    class Kind::Template : public Deserializer::Template {                                \
      public:                                                                             \
        Serializable* restore(Deserializer& in, const TclObject& fields) const override { \
            Fields f(in, fields);                                                         \
            return new Kind{__VA_ARGS__};                                                 \
        }                                                                                 \
    };

V2_LAMBDA_TEMPLATE(FixedPointerLambda, f.unsignedWord(0))
V2_LAMBDA_TEMPLATE(FrameOffsetLambda, f.signedWord(0))
V2_LAMBDA_TEMPLATE(StackOffsetLambda, f.unsignedWord(0), f.bytes(1), f.bytes(2))
V2_LAMBDA_TEMPLATE(DerefLambda, f.lambda(0))
V2_LAMBDA_TEMPLATE(ShiftLambda, f.lambda(0), f.signedWord(1))
V2_LAMBDA_TEMPLATE(IndexLambda, f.lambda(0), f.lambda(1), f.integer(2))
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
