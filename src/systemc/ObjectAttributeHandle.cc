// Attributes of SystemC objects (systemc/ObjectAttributeHandle.h).
#include "systemc/ObjectAttributeHandle.h"

#include <cstdint>
#include <cstring>

#include "access/SpecialAccessCreator.h"
#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/LambdaKinds.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace systemc {

using design::DesignElementKinds;
using design::DesignElementPointer;

namespace {

uint64_t keyOf(const String& kind) { return HandleAFSKinds::getAFSKindKey(kind); }

// The element's data type name, read inside its memory's scope.
String dataTypeNameOf(const DesignElementPointer& element) {
    // The String is built while the scope is still open, because locals are destroyed only after
    // the return value is made, so the characters are copied out with the right memory current. A
    // null name gives a null String, which the handle's constructor tests before it builds a type
    // from it.
    design::SetCurrentDesignMemory scope(element.getDesignMemory());
    const char* name = element.getScObjectAttributeDataTypeName();
    return name == nullptr ? String() : String(name);
}

// The shown name of a PREFIX%last_NAME instance name: from after the '%' of
// the first "%last"; the whole name without one.
String lastName(const String& instance) {
    if (instance.isNull()) return instance;
    // For "bus%last_WriteData" the search stops at the '%', and one past it gives
    // "last_WriteData". A name without "%last" comes back unchanged, so the result is null only
    // for a null instance name.
    const char* found = std::strstr(instance.c_str(), "%last");
    return found == nullptr ? instance : String(found + 1);
}

}  // namespace

void DesignNodeVisitor::visitScObjectAttributeHandle(const ScObjectAttributeHandle* h) {
    visitDesignNodeHandle(h);
}

// ---- ScObjectAttributeHandle ----------------------------------------------------------------

int32_t ScObjectAttributeHandle::computePowerAttributeKind(const String& name) {
    if (name.isNull()) return NotPower;
    // The position in this table is the value returned, so the order must stay that of
    // PowerAttributeKind, and the loop bound below must stay equal to the number of names.
    static const char* const names[] = {"overall_power", "dynamic_power", "leakage_power",
                                        "clock_power"};
    for (int32_t kind = 0; kind < 4; ++kind)
        if (std::strcmp(name.c_str(), names[kind]) == 0) return kind;
    return NotPower;
}

void ScObjectAttributeHandle::setPowerAttributeValue(double value) const {
    if (!isPowerAttribute()) return;
    // A summed attribute is built with a null path, so even one named "dynamic_power" ends in the
    // exception below instead of writing at address 0.
    const types::LambdaAndType* path = getAccessPath();
    if (path == nullptr || path->getLambda() == nullptr)
        _jyx_telva_utl::Exception::throwException(
            "Can not write the object: its address is not known");
    uint64_t bits;
    static_assert(sizeof bits == sizeof value, "a double is 8 bytes");
    // The bits are copied, not cast, which keeps clear of the aliasing rules; the shifts then fix
    // the byte order whatever the host's own is. For 1.0 the bits are 0x3FF0000000000000, so
    // bytes[7] is 0x3F, bytes[6] is 0xF0 and the other six are 0.
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(bits >> (8 * i));
    path->getLambda()->writeMemoryInGDB(bytes, sizeof bytes);
}

// Runs in the initializer of the Accessible base, before the handle holds its design element;
// hence it is static and takes the element as an argument.
const types::LambdaAndType* ScObjectAttributeHandle::computeAttributeLambdaAndTypeParameter(
    const DesignElementPointer& element) {
    if (!element.isScObjectAttribute()) return nullptr;
    return new types::LambdaAndType(
        new lambda::FixedPointerLambda(element.getScObjectAttributeDataActualPointer()),
        types::TypePointer(element.getTypesData(), dataTypeNameOf(element)));
}

int ScObjectAttributeHandle::recordedBusWidth(const DesignElementPointer& element) {
    uint32_t width = element.getScObjectAttributeBusWidth();
    // The comparison is made unsigned, before the narrowing: 0x7FFFFFFF passes through, while
    // 0x80000000 would turn negative as an int and gives 0 instead.
    return width > uint32_t(INT32_MAX) ? 0 : int(width);
}

// Accessible and DesignNodeHandle are virtual bases, so their initializers here count only when
// this class is the most derived one. A subclass has to name both itself, and may thereby choose
// another value path.
ScObjectAttributeHandle::ScObjectAttributeHandle(const DesignNodeHandle* parent,
                                                 const DesignElementPointer& element)
    : Accessible(computeAttributeLambdaAndTypeParameter(element)),
      DesignNodeHandle(parent, element),
      powerKind(computePowerAttributeKind(element.getDesignElementBasename())) {
    setTraceOrigin(0);
    // CumulativeAttributeHandle overwrites this with 8 in its own constructor body, which runs
    // after this one.
    tlmKind = isSocketAttribute() ? 7 : 6;
    // The order of the tests is the precedence: a recorded data-length address wins over a string
    // type, and a string type over a cache ratio. When none applies, the access type is left as
    // the base classes set it.
    if (element.getScObjectAttributeDataLengthActualPointer() != 0) {
        setAccessType(42);
    } else {
        String dataType = dataTypeNameOf(element);
        types::TypePointer builtin =
            dataType.isNull()
                ? types::TypePointer()
                : types::TypePointer::createBuiltinTypePointer(getTypesData(), dataType);
        if (!builtin.isNull() && builtin.isStringTypePointer())
            setAccessType(17);
        else if (isCacheHitMissRatioAttribute())
            setAccessType(43);
    }
}

ScObjectAttributeHandle::~ScObjectAttributeHandle() {}

bool ScObjectAttributeHandle::isSocketAttribute() const {
    return getDesignElement().getScObjectAttributeSubKind() == DesignElementKinds::SocketAttribute;
}

bool ScObjectAttributeHandle::isCacheHitMissRatioAttribute() const {
    return getDesignElement().getScObjectAttributeSubKind() ==
           DesignElementKinds::CacheRatioAttribute;
}

bool ScObjectAttributeHandle::isBusContentionAttribute() const {
    return getDesignElement().getScObjectAttributeSubKind() ==
           DesignElementKinds::BusContentionAttribute;
}

bool ScObjectAttributeHandle::isSignalProtocolAttribute() const {
    return getDesignElement().getScObjectAttributeSubKind() ==
           DesignElementKinds::SignalProtocolAttribute;
}

bool ScObjectAttributeHandle::showsLastName() const {
    return isSocketAttribute() || isSignalProtocolAttribute();
}

void ScObjectAttributeHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitScObjectAttributeHandle);
}

String ScObjectAttributeHandle::getHandleAFSKind() const {
    return HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND;
}

uint64_t ScObjectAttributeHandle::getHandleAFSKey() const {
    // Both kinds are joined in one key, so the attribute answers to a search by its own kind and
    // to one for design nodes in general. The key is computed on the first call and then kept.
    static const uint64_t key = keyOf(HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND) |
                                keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

String ScObjectAttributeHandle::getSimpleVisibleName() const {
    String instance = getDesignElement().getDesignElementInstanceName();
    return showsLastName() ? lastName(instance) : instance;
}

int ScObjectAttributeHandle::getIODirection() const {
    if (!isSocketAttribute()) return Handle::getIODirection();
    String instance = getDesignElement().getDesignElementInstanceName();
    // The search is case-sensitive and covers the whole stored name: "bus%last_WriteData" gives 2,
    // "bus%last_ReadData" gives 1, and so does a null name.
    return !instance.isNull() && std::strstr(instance.c_str(), "Write") != nullptr ? 2 : 1;
}

void ScObjectAttributeHandle::createAFSChildren() const {}

bool ScObjectAttributeHandle::mustBeTracedWithParent() const {
    return isSocketAttribute() && isTraced();
}

int ScObjectAttributeHandle::getBusWidth() const { return recordedBusWidth(getDesignElement()); }

bool ScObjectAttributeHandle::matchHandle(ChildFinder& finder) const {
    if (showsLastName()) {
        // Failing to match the shown name is not final: control falls through to the base rule,
        // which is what keeps the stored name usable in searches.
        String shown = getSimpleVisibleName();
        if (!shown.isNull() && finder.matchName(shown)) return true;
    }
    return DesignNodeHandle::matchHandle(finder);
}

AccessCreator* ScObjectAttributeHandle::createAccessCreator() const {
    const DesignElementPointer& element = getDesignElement();
    // Despite its name this is an address in the simulated program, the place where the data
    // length is stored. That is why it is wrapped in a pointer lambda of its own below, and why 0
    // means that no length is recorded.
    uint32_t length = element.getScObjectAttributeDataLengthActualPointer();
    if (length == 0) return Handle::createAccessCreator();
    return new PayloadDataAccessCreator(
        this, new lambda::FixedPointerLambda(element.getScObjectAttributeDataActualPointer()),
        new lambda::FixedPointerLambda(length), uint32_t(recordedBusWidth(element)));
}

uint32_t ScObjectAttributeHandle::getBitWidthForSignalProtocol() const {
    return getDesignElement().getScObjectAttributeBitWidthForSignalProtocol();
}

bool ScObjectAttributeHandle::hasCumulativeValue() const { return false; }

// The value is dropped without an error, so a caller that needs it kept has to ask
// hasCumulativeValue first.
void ScObjectAttributeHandle::setCumulativeValue(double, uint64_t) const {}

double ScObjectAttributeHandle::getCumulativeValue() const { return 0.0; }

uint64_t ScObjectAttributeHandle::getCumulativeValueTime() const { return 0; }

bool ScObjectAttributeHandle::acceptFlushRequest(uint64_t, uint64_t) const { return false; }

// ---- CumulativeAttributeHandle --------------------------------------------------------------

CumulativeAttributeHandle::CumulativeAttributeHandle(const DesignNodeHandle* parent,
                                                     const DesignElementPointer& element,
                                                     const types::LambdaAndType* path)
    : Accessible(path),
      DesignNodeHandle(parent, element),
      ScObjectAttributeHandle(parent, element),
      value(0.0),
      time(0),
      pending(false) {
    tlmKind = 8;
}

CumulativeAttributeHandle::~CumulativeAttributeHandle() {}

bool CumulativeAttributeHandle::hasCumulativeValue() const { return true; }

// Changes a const handle through mutable members. Only the latest value is held: a second call
// before a flush replaces the first value and its time, and the first is then never flushed.
void CumulativeAttributeHandle::setCumulativeValue(double newValue, uint64_t newTime) const {
    value = newValue;
    time = newTime;
    pending = true;
}

double CumulativeAttributeHandle::getCumulativeValue() const { return value; }

uint64_t CumulativeAttributeHandle::getCumulativeValueTime() const { return time; }

bool CumulativeAttributeHandle::acceptFlushRequest(uint64_t t1, uint64_t t2) const {
    if (!pending) return false;
    // With a value stored at time 100, a flush (100, 200) is refused and leaves it pending, (101,
    // 200) accepts it, and (100, 100) accepts it because the two times are equal. Acceptance
    // clears only the pending flag; the value and its time can still be read.
    if (time < t1 || t1 == t2) {
        pending = false;
        return true;
    }
    return false;
}

// ---- ScObjectAttributeSumHandle -----------------------------------------------------------------

DesignElementPointer ScObjectAttributeSumHandle::createElement(const DesignNodeHandle* parent,
                                                               const String& name,
                                                               design::DesignMemory* memory) {
    if (memory == nullptr) return DesignElementPointer();
    // Address 0: see the top of the header.
    DesignElementPointer element = memory->createScObjectAttribute(
        name.isNull() ? nullptr : name.c_str(), "11zqAttributeIeE", nullptr, "d", nullptr, nullptr,
        DesignElementKinds::SummedAttribute, 0, 0);
    // Without a parent the element is still created in the memory but hangs under no other
    // element.
    if (parent != nullptr) parent->getDesignElement().addChild(element);
    return element;
}

// createElement is called once, for the DesignNodeHandle base, and the later bases take the
// element from there; a second call would add a second element under the parent. This relies on
// virtual bases being constructed before the others, in the order shown.
ScObjectAttributeSumHandle::ScObjectAttributeSumHandle(const DesignNodeHandle* parent,
                                                       const String& name,
                                                       design::DesignMemory* memory)
    : Accessible(nullptr),
      DesignNodeHandle(parent, createElement(parent, name, memory)),
      ScObjectAttributeHandle(parent, getDesignElement()),
      CumulativeAttributeHandle(parent, getDesignElement(), nullptr) {}

ScObjectAttributeSumHandle::~ScObjectAttributeSumHandle() {}

// ---- ScObjectAttributeIgnoreZeroLatencyHandle
// ----------------------------------------------------

ScObjectAttributeIgnoreZeroLatencyHandle::ScObjectAttributeIgnoreZeroLatencyHandle(
    const DesignNodeHandle* parent, const DesignElementPointer& element)
    : Accessible(computeAttributeLambdaAndTypeParameter(element)),
      DesignNodeHandle(parent, element),
      ScObjectAttributeHandle(parent, element),
      CumulativeAttributeHandle(parent, element, nullptr) {}

ScObjectAttributeIgnoreZeroLatencyHandle::~ScObjectAttributeIgnoreZeroLatencyHandle() {}

}  // namespace systemc
}  // namespace _jyx_telva_v2
