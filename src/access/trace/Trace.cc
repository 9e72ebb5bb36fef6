/*
 * Supplies the concrete traces and the choice among them. Traceable::createTrace maps an
 * access-type code to a TraceAccess, which reads through its accessor, compares with the last
 * value and writes to the declared tracks. Bool and ratio traces also accept flags from the owner,
 * past reading and comparing. The AC and fixed-point traces start with a null lambda and fill it
 * from the traceable's access path; one left without a lambda still exists but records no values.
 */
#include "access/trace/Trace.h"

#include "access/BigNumbers.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace access {
namespace trace {

using _jyx_telva_utl::BitSet;
using _jyx_telva_utl::ScLogicSet;
using _jyx_telva_utl::String;

Trace::~Trace() {}

void Trace::writeBooleanValue(const DbOutDatabasePair&, bool) const {}

// ------------------------------------------------------------ bool traces

namespace {

// The flag as the 32-bit number 0 or 1, to each declared track.
void writeFlag(const BoolTraceAccess& trace, const DbOutDatabasePair& pair, bool value) {
    // The track is declared 4 bytes wide, so an int goes out and not the bool. lastValue is left
    // alone: a later comparing writeValue still measures against the value it last recorded
    // itself.
    const int number = value ? 1 : 0;
    if (pair.database != nullptr && trace.databaseConsumer != nullptr)
        pair.database->addEvent(trace.databaseConsumer, &number);
    if (pair.binaryScript != nullptr && trace.scriptTrack != 0)
        pair.binaryScript->addEvent(trace.scriptTrack, &number, 4);
}

}  // namespace

BoolTrace::~BoolTrace() {}

void BoolTrace::writeBooleanValue(const DbOutDatabasePair& pair, bool value) const {
    writeFlag(*this, pair, value);
}

TraceWithIgnorePreviousValueAccess::~TraceWithIgnorePreviousValueAccess() {}

void TraceWithIgnorePreviousValueAccess::writeValue(const DbOutDatabasePair& pair) const {
    if (disabled || !AccessorPath<BoolAccess>::present(*this)) return;
    // No comparison is made, yet recordValue still clears valueUnknown, which lets a later
    // registerUnknownValue record its event again.
    recordValue(pair, readValue());
}

RatioTrace::~RatioTrace() {}

void RatioTrace::writeBooleanValue(const DbOutDatabasePair& pair, bool value) const {
    writeFlag(*this, pair, value);
}

TLMTransactionTrace::~TLMTransactionTrace() {}

void TLMTransactionTrace::initializeDatabaseTrack(const DbOutDatabasePair& pair,
                                                  const Traceable&) const {
    // TraceAccess sets this to true. With false here and lastValue at its initial 0, a first false
    // sample under a TLM kind above 3 already counts as unchanged.
    valueUnknown = false;
    if (pair.database != nullptr) hasDatabase = true;
    if (pair.binaryScript != nullptr) hasBinaryScript = true;
    // No track: databaseConsumer stays null and scriptTrack 0.
}

// ------------------------------------------------------------ AC traces

namespace {

// The member "v" of the traceable's path, held while its lambda is taken;
// null without a path or member.
struct MemberV {
    explicit MemberV(const Traceable& traceable)
        : path(traceable.getAccessPath()), v(path == nullptr ? nullptr : path->accessField("v")) {}
    const lambda::Lambda* lambda() const { return v == nullptr ? nullptr : v->getLambda(); }
    // The path's type visible name (null without the member: nothing parsed).
    String typeName() const {
        if (v == nullptr) return String();
        path->getTypePointer().update();
        return path->getTypePointer().getTypeVisibleName();
    }

    // Must stay declared before v: members are initialised in declaration order, and v is made
    // from path.
    const types::LambdaAndType* path;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> v;
};

AcIntParameters acIntParameters(const MemberV& member) {
    const String name = member.typeName();
    return name.isNull() ? AcIntParameters() : parseAcIntName(name.c_str());
}

}  // namespace

AcIntTrace::AcIntTrace(const Traceable& traceable)
    : TraceAccess(int32_t(traceable.getTlmKind()), nullptr, 0, false) {
    const MemberV member(traceable);
    // Without "v" the null lambda, width 0 and unsigned given to the base stand, and
    // AccessorPath::present then keeps writeValue from reading.
    if (member.lambda() == nullptr) return;
    const AcIntParameters p = acIntParameters(member);
    lambda = member.lambda();
    width = p.width;
    isSigned = p.isSigned;
}

AcIntTrace::~AcIntTrace() {}

AcFixedTrace::AcFixedTrace(const Traceable& traceable)
    : TraceAccess(int32_t(traceable.getTlmKind()), nullptr) {
    computeLambdasAndParameters(traceable.getAccessPath());
}

AcFixedTrace::~AcFixedTrace() {}

ScFixedTrace::ScFixedTrace(const Traceable& traceable)
    : TraceAccess(int32_t(traceable.getTlmKind()), nullptr) {
    const types::LambdaAndType* path = traceable.getAccessPath();
    if (path == nullptr) return;
    // This is the whole object's lambda, not a member's as in AcIntTrace, so the value has to be
    // located through layout.
    lambda = path->getLambda();
    layout = ScFixedLayout::of(path);
}

ScFixedTrace::~ScFixedTrace() {}

// ------------------------------------------------------------ dispatch

namespace {

template <class Stored>
using Plain = SimpleAccess<Access, Stored, Stored, IdentityConverter<Stored>>;

template <class V, class A, class D>
Trace* make(const Traceable& traceable) {
    return new TraceAccess<V, A, D>(traceable);
}

template <class T>
Trace* makeEnum(const Traceable& traceable) {
    auto* trace = new TraceAccess<String, EnumAccess<Access, T>, long long>(traceable);
    // readForTrace reads an EnumAccess through readName, so the list of names is filled before the
    // trace is handed out.
    traceable.fillEnumValuesList(trace->names);
    return trace;
}

}  // namespace

// The code alone picks the accessor, and with it how the memory is read, so getAccessType must
// agree with what lies at the traceable's address.
Trace* Traceable::createTrace() const {
    switch (getAccessType()) {
        case 1:
            return new BoolTrace(*this);
        case 43:
            return new RatioTrace(*this);
        case 2:
            return make<int, ScBitAccess<Access>, int>(*this);
        case 3:
            return make<int, ScLogicAccess<Access>, int>(*this);
        case 4:
            // For BitSet, ScLogicSet and String the long long only fixes the track width at 8
            // bytes: toDatabase writes the uint64_t reference returned by the value store, not the
            // value itself.
            return make<BitSet, ScBitVectorAccess<Access>, long long>(*this);
        case 5:
            return make<ScLogicSet, ScLogicVectorAccess<Access>, long long>(*this);
        case 6:
            return make<BitSet, ScIntAccess<Access>, long long>(*this);
        case 7:
            return make<BitSet, ScUIntAccess<Access>, long long>(*this);
        case 8:
            return make<BitSet, ScBigIntAccess<Access>, long long>(*this);
        case 9:
            return make<BitSet, ScBigUIntAccess<Access>, long long>(*this);
        case 10:
            return make<BitSet, ScSignedAccess<Access>, long long>(*this);
        case 11:
            return make<BitSet, ScUnsignedAccess<Access>, long long>(*this);
        case 12:
            return make<String, ScStringAccess<Access>, long long>(*this);
        case 13:
            return make<int, ScFifoAccess<Access>, int>(*this);
        case 14:
            return make<double, Plain<float>, double>(*this);
        case 15:
            return make<double, Plain<double>, double>(*this);
        case 16:
            // The track width is 12 through the DataWidth specialisation, whatever sizeof(long
            // double) is on the host.
            return make<long double, Plain<target::LongDouble>, long double>(*this);
        case 17:
            return make<String, StringAccess<Access>, long long>(*this);
        case 18:
        case 19:
            // The target's long: 4 bytes whatever the host's.
            return make<int32_t, Plain<target::Long>, int32_t>(*this);
        case 20:
        case 21:
            return make<int, Plain<signed char>, int>(*this);
        case 22:
        case 23:
            // A 16-bit 65535 is read as the short -1 and recorded as the int 0xFFFFFFFF, for both
            // codes.
            return make<int, Plain<short>, int>(*this);
        case 24:
        case 25:
            return make<long long, Plain<long long>, long long>(*this);
        case 26:
        case 27:
        case 37:
            return make<int, Plain<int>, int>(*this);
        case 29:
            // The template argument follows the enumeration's stored size: 1, 2 or 4 bytes for
            // codes 29, 30 and 31.
            return makeEnum<signed char>(*this);
        case 30:
            return makeEnum<short>(*this);
        case 31:
            return makeEnum<int>(*this);
        case 40:
            return new AcIntTrace(*this);
        case 41:
            return new AcFixedTrace(*this);
        case 44:
        case 45:
        case 46:
            return new ScFixedTrace(*this);
        default:
            // Codes such as 28 or 42 end here, so a caller has to test the result before using it.
            return nullptr;
    }
}

}  // namespace trace
}  // namespace access
}  // namespace _jyx_telva_v2
