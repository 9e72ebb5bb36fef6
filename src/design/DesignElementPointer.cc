// DesignElementPointer: construction, validation and every read query
// (contracts in DesignElementPointer.h). Linking is in DesignLinking.cc.
#include "design/DesignElementPointer.h"

#include "design/DesignMemory.h"
#include "design/DesignRecords.h"
#include "lambda/LambdaKinds.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace design {

using _jyx_telva_utl::String;
using _jyx_telva_utl::indexed_memory::IndexedMemory;
using namespace ondisk;

namespace {

// The record of `handle` in `memory` (live, at least a base record), or
// null.
DesignElement* resolveIn(DesignMemory* memory, uint32_t handle) {
    // The heap is fetched anew for each lookup and tested for null before the handle is checked,
    // so a memory without a heap yields a null record.
    IndexedMemory* heap = DesignMemory::getIndexedMemory(memory);
    // The size asked for is that of the base record, because the kind, and with it the full record
    // type, can be read only once the record has been reached.
    if (heap == nullptr || !heap->isLiveHandle(handle, sizeof(DesignElement))) return nullptr;
    // The result is typed as the base record. Later casts to a derived record rest on a kind test,
    // not on this lookup.
    return static_cast<DesignElement*>(heap->deref(handle));
}

// stringText() gets a handle and no memory, so the functions that use this helper first make the
// pointer's own memory current with WithCorrectDesignMemory.
String text(uint32_t handle) { return String(stringText(handle)); }

}  // namespace

// ------------------------------------------------------------ construction

DesignElementPointer::DesignElementPointer() : memory(), element(0), record(nullptr) {}

// Resolves the handle once and keeps the record's address. A handle that does not resolve leaves
// `record` null while `element` keeps its number, and validate() then reports false. The arguments
// of resolveIn() are the parameters, not the members of the same names, so the order of the
// members does not matter.
DesignElementPointer::DesignElementPointer(DesignMemory* memory, uint32_t element)
    : memory(memory), element(element), record(resolveIn(memory, element)) {}

// Takes a record the caller has already resolved and does not check it: `record` must be the one
// that `element` names in `memory`.
DesignElementPointer::DesignElementPointer(DesignMemory* memory, uint32_t element,
                                           DesignElement* record)
    : memory(memory), element(element), record(record) {}

// Copies the resolved record instead of looking the handle up again. The memory is read through
// live(), as in the rest of the class; if that is null, the copied element and record are dropped
// at the copy's first validate().
DesignElementPointer::DesignElementPointer(const DesignElementPointer& other)
    : memory(other.live()), element(other.element), record(other.record) {}

DesignElementPointer& DesignElementPointer::operator=(const DesignElementPointer& other) {
    // Self-assignment has nothing to copy.
    if (this == &other) return *this;
    DesignMemory* source = other.live();
    // The memory is written only when it differs, but the element and record below are copied in
    // every case, since two pointers into one memory can name different elements.
    if (live() != source) memory = source;
    element = other.element;
    record = other.record;
    return *this;
}

DesignElementPointer::~DesignElementPointer() {}

// The one place where the memory is read for use, so validate(), copying and the queries agree on
// which memory a pointer has.
DesignMemory* DesignElementPointer::live() const { return memory; }

// Decides whether the pointer can be used, and changes it although it is const: once the memory is
// null, the element and the cached record are cleared, so that no later query follows a record
// address into it. With a memory present nothing is looked up again; the answer is whether the
// constructor was given or found a record.
bool DesignElementPointer::validate() const {
    if (live() == nullptr) {
        element = 0;
        record = nullptr;
    }
    // Also false when the memory exists but the handle did not resolve.
    return record != nullptr;
}

// Makes the pointer's memory the current one for as long as this object lives, for record
// functions and text lookups that take no memory argument. Declare it first in a function: locals
// are destroyed in reverse order, and the return value is built before the scope ends.
DesignElementPointer::WithCorrectDesignMemory::WithCorrectDesignMemory(
    const DesignElementPointer& pointer)
    : scope(nullptr) {
    // Must come before any use of the record. Functions that open this scope rely on it when they
    // afterwards test only `record == nullptr`.
    pointer.validate();
    scope = new SetCurrentDesignMemory(pointer.live());
}

// Ends the setting made in the constructor; the object was allocated there and belongs to this
// scope.
DesignElementPointer::WithCorrectDesignMemory::~WithCorrectDesignMemory() { delete scope; }

// Compares basenames, not paths. True asks for the next element, false asks the enumeration to
// stop. An element whose record did not resolve is passed over, so enumerations may offer such
// pointers.
bool DesignElementPointer::FindByBasenameCollector::collect(const DesignElementPointer& e) {
    DesignElement* r = e.getRecord();
    if (r == nullptr || !sameText(r->getBasename(), name)) return true;
    result = e;
    return false;
}

// Follows a handle stored in this element's record, which is meaningful only in the same memory. A
// handle that does not resolve gives a pointer that has the memory but no record, so callers test
// the result for validity.
DesignElementPointer DesignElementPointer::related(uint32_t handle) const {
    return DesignElementPointer(live(), handle);
}

// The gate for most typed queries: a record comes back only if the pointer is valid and its kind
// is in `mask`, which holds one bit per kind. ~0u accepts every kind, so it asks for validity
// alone. validate() goes first so that the kind is tested only when there is a record.
DesignElement* DesignElementPointer::recordOf(uint32_t mask) const {
    return validate() && hasKind(mask) ? record : nullptr;
}

// --------------------------------------------------- validity and identity

bool DesignElementPointer::isValidDesignElementPointer() const { return validate(); }

// Validates first so that the element and record are cleared together with a memory that is gone;
// the result is then null.
DesignMemory* DesignElementPointer::getDesignMemory() const {
    validate();
    return live();
}

types::TypesData* DesignElementPointer::getTypesData() const {
    return DesignMemory::getTypesData(getDesignMemory());
}

// An invalid pointer reports 4, the same number as a valid element of kind UnknownObject. Where
// the difference matters, ask isValidDesignElementPointer() or isUnknownObject().
int DesignElementPointer::getDesignElementKind() const {
    return validate() ? int(record->kind) : int(DesignElementKinds::UnknownObject);
}

// Invalid is -1 here, unlike the value queries below, which answer 0.
long DesignElementPointer::getDesignElementAsNumber() const {
    return validate() ? long(record->identifier) : -1;
}

// A result of 0 does not prove the pointer invalid: a valid record can hold address 0, which
// isDynamicProcessCreatedInAdvance() looks for.
uint32_t DesignElementPointer::getDesignElementActualPointer() const {
    return validate() ? record->address : 0;
}

int DesignElementPointer::getLevelInHierarchy() const {
    // The record function takes no memory, so the pointer's own has to be current while it runs.
    // The scope has also validated, which makes the null test below sufficient.
    WithCorrectDesignMemory scope(*this);
    return record == nullptr ? 0 : record->getLevelInHierarchy();
}

String DesignElementPointer::getDesignElementPath() const {
    // The memory is passed to getPath() and made current as well. An invalid pointer gives a
    // default String.
    WithCorrectDesignMemory scope(*this);
    return record == nullptr ? String() : record->getPath(live());
}

// ------------------------------------------------------------ kind tests

// clang-format off
#define DESIGN_KIND_TEST(test, direct, access, Record)                           \
    bool DesignElementPointer::test() const { return validate() && direct(); }   \
    Record* DesignElementPointer::access() const {                               \
        return direct() ? static_cast<Record*>(record) : nullptr;                \
    }
// Each line defines a pair: isX(), which validates and then tests the kind, and getX(), which
// returns the record as its own type, or null for another kind. Only isX() calls validate(). A new
// kind needs one line here besides its direct test in the header.
DESIGN_KIND_TEST(isDesignTop, _isDesignTop_, getDesignTop, Design)
DESIGN_KIND_TEST(isModule, _isModule_, getModule, Module)
DESIGN_KIND_TEST(isProcess, _isProcess_, getProcess, Process)
DESIGN_KIND_TEST(isHierarchicalChannel, _isHierarchicalChannel_, getHierarchicalChannel,
                 HierarchicalChannel)
DESIGN_KIND_TEST(isPrimitiveChannel, _isPrimitiveChannel_, getPrimitiveChannel, PrimitiveChannel)
DESIGN_KIND_TEST(isChannel, _isChannel_, getChannel, Channel)
DESIGN_KIND_TEST(isScInterface, _isScInterface_, getScInterface, ScInterface)
DESIGN_KIND_TEST(isScEvent, _isScEvent_, getScEvent, ScEvent)
DESIGN_KIND_TEST(isPort, _isPort_, getPort, Port)
DESIGN_KIND_TEST(isExport, _isExport_, getExport, Export)
DESIGN_KIND_TEST(isInterface, _isInterface_, getInterface,
                 DesignElementWithProcessesPortsAndExports)
DESIGN_KIND_TEST(isTLMSocketPair, _isTLMSocketPair_, getTLMSocketPair, TLMSocketPair)
DESIGN_KIND_TEST(isTLMInitiatorSocket, _isTLMInitiatorSocket_, getTLMInitiatorSocket,
                 TLMInitiatorSocket)
DESIGN_KIND_TEST(isTLMTargetSocket, _isTLMTargetSocket_, getTLMTargetSocket, TLMTargetSocket)
#undef DESIGN_KIND_TEST
// clang-format on

bool DesignElementPointer::isScObjectAttribute() const {
    // This test and the two after it are written out because the macro would also define a typed
    // record accessor.
    return validate() && _isScObjectAttribute_();
}
bool DesignElementPointer::isMbRegister() const { return validate() && _isMbRegister_(); }
// False for an invalid pointer, even though getDesignElementKind() reports UnknownObject for it.
bool DesignElementPointer::isUnknownObject() const { return validate() && _isUnknownObject_(); }

// The kind has to be tested before the cast, since the sub-kind is a field of primitive channel
// records. Sub-kinds 5 (Fifo) and 11 (TlmFifo) pass; a Signal, 1, does not.
bool DesignElementPointer::_isFifoChannel_() const {
    return _isPrimitiveChannel_() &&
           DesignElementKinds::isFifoSubKind(static_cast<PrimitiveChannel*>(record)->subKind);
}
bool DesignElementPointer::isFifoChannel() const { return validate() && _isFifoChannel_(); }

// ------------------------------------------------------------------ values

namespace {
// Turns a kind into its bit for recordOf(): Process, 5, becomes 1 << 5 = 32. The highest kind is
// 17, so every kind fits in 32 bits.
constexpr uint32_t bit(unsigned kind) { return 1u << kind; }
}  // namespace

// A field of the record when it has one of the kinds; 0 otherwise.
#define DESIGN_VALUE(name, mask, Record, field)                   \
    uint32_t DesignElementPointer::name() const {                 \
        DesignElement* r = recordOf(mask);                        \
        return r == nullptr ? 0 : static_cast<Record*>(r)->field; \
    }
// clang-format off
DESIGN_VALUE(getPortSubKind, kPortKinds, Port, portSubKind)
DESIGN_VALUE(getPrimitiveChannelSubKind, bit(DesignElementKinds::PrimitiveChannel),
             PrimitiveChannel, subKind)
DESIGN_VALUE(getModuleSubKind, kModuleKinds, Module, moduleSubKind)
DESIGN_VALUE(getScObjectAttributeSubKind, bit(DesignElementKinds::ScObjectAttribute),
             ScObjectAttribute, attributeSubKind)
DESIGN_VALUE(getTlmInitiatorSocketSubKind, bit(DesignElementKinds::TLMInitiatorSocket),
             TLMInitiatorSocket, initiatorSubKind)
DESIGN_VALUE(getTlmTargetSocketSubKind, bit(DesignElementKinds::TLMTargetSocket),
             TLMTargetSocket, targetSubKind)
DESIGN_VALUE(getProcessType, bit(DesignElementKinds::Process), Process, processType)
DESIGN_VALUE(getProcessId, bit(DesignElementKinds::Process), Process, processId)
DESIGN_VALUE(getPointerToProcessRunningData, bit(DesignElementKinds::Process), Process,
             runningDataAddress)
DESIGN_VALUE(getPointerToEventRunningData, bit(DesignElementKinds::ScEvent), ScEvent,
             runningDataAddress)
DESIGN_VALUE(getDesignElementPrimitiveChannelPointer, bit(DesignElementKinds::PrimitiveChannel),
             PrimitiveChannel, channelAddress)
DESIGN_VALUE(getPrimitiveChannelDefaultEventPointer, bit(DesignElementKinds::PrimitiveChannel),
             PrimitiveChannel, defaultEventAddress)
DESIGN_VALUE(getPrimitiveChannelPosedgeEventPointer, bit(DesignElementKinds::PrimitiveChannel),
             PrimitiveChannel, posedgeEventAddress)
DESIGN_VALUE(getPrimitiveChannelNegedgeEventPointer, bit(DesignElementKinds::PrimitiveChannel),
             PrimitiveChannel, negedgeEventAddress)
DESIGN_VALUE(getDesignElementInterfacePointer, kInterfaceKinds,
             DesignElementWithProcessesPortsAndExports, interfaceAddress)
// clang-format on
#undef DESIGN_VALUE

uint32_t DesignElementPointer::getFifoChannelSize() const {
    // Not made with DESIGN_VALUE because the kind alone is not enough: the size field belongs to
    // the longer record that only the FIFO sub-kinds have, so the sub-kind must be checked before
    // the cast.
    return validate() && _isFifoChannel_() ? static_cast<FifoChannel*>(record)->fifoSize : 0;
}

// Answers for both views of such a channel: the channel element itself, or the module that stands
// for it. The 0 given for other elements equals PlainHierarchicalChannel, so use
// isHierarchicalChannelModule() to learn whether a module has a channel at all.
uint32_t DesignElementPointer::getHierarchicalChannelSubKind() const {
    WithCorrectDesignMemory scope(*this);
    if (_isHierarchicalChannel_()) return static_cast<HierarchicalChannel*>(record)->subKind;
    if (!_isModule_()) return 0;
    // The lookup goes from the module's record to the channel's without a memory argument, and so
    // needs the scope opened above.
    HierarchicalChannel* channel = static_cast<Module*>(record)->getHierarchicalChannel();
    return channel == nullptr ? 0 : channel->subKind;
}

bool DesignElementPointer::isHierarchicalChannelModule() const {
    WithCorrectDesignMemory scope(*this);
    // Looks the channel record up rather than testing the stored handle against 0, so a handle
    // that leads to no record counts as no channel.
    return _isModule_() && static_cast<Module*>(record)->getHierarchicalChannel() != nullptr;
}

// Returns a copy of what the record holds; nothing is read from the running program here. An
// invalid pointer or another kind gives a value-initialised structure.
access::light::CurrentStackInfo DesignElementPointer::getProcessCurrentStackInfo() const {
    DesignElement* r = recordOf(bit(DesignElementKinds::Process));
    access::light::CurrentStackInfo none = {};
    return r == nullptr ? none : static_cast<Process*>(r)->currentStackInfo;
}

access::light::ProcessRunningData DesignElementPointer::getProcessRunningData() const {
    DesignElement* r = recordOf(bit(DesignElementKinds::Process));
    access::light::ProcessRunningData none = {};
    return r == nullptr ? none : static_cast<Process*>(r)->runningData;
}

// The same pattern for events: a copy from the record, or the value-initialised structure.
access::light::EventRunningData DesignElementPointer::getEventRunningData() const {
    DesignElement* r = recordOf(bit(DesignElementKinds::ScEvent));
    access::light::EventRunningData none = {};
    return r == nullptr ? none : static_cast<ScEvent*>(r)->runningData;
}

// getProcessId() is 0 for an invalid pointer and for other kinds, so these are not dynamic either.
bool DesignElementPointer::isDynamicProcess() const { return getProcessId() != 0; }

bool DesignElementPointer::isDynamicProcessCreatedInAdvance() const {
    DesignElement* r = recordOf(bit(DesignElementKinds::Process));
    // Process id 1 together with address 0 marks this state. Id 1 with a nonzero address fails the
    // test, as does id 2 with address 0. As the id is nonzero, isDynamicProcess() holds for these
    // too.
    return r != nullptr && static_cast<Process*>(r)->processId == 1 && r->address == 0;
}

bool DesignElementPointer::isTLMTargetSocketExport() const {
    // The kind test guards the cast; the field serves as a flag, any nonzero value counting as
    // true.
    return _isExport_() && static_cast<Export*>(record)->tlmTargetSocketExport != 0;
}

// A field of an attribute record, or 0 for elements of other kinds. A stored 0 looks the same to
// the caller.
#define DESIGN_ATTRIBUTE_VALUE(name, field)                                                  \
    uint32_t DesignElementPointer::name() const {                                            \
        return _isScObjectAttribute_() ? static_cast<ScObjectAttribute*>(record)->field : 0; \
    }
DESIGN_ATTRIBUTE_VALUE(getScObjectAttributeDataActualPointer, dataAddress)
DESIGN_ATTRIBUTE_VALUE(getScObjectAttributeDataLengthActualPointer, dataLengthAddress)
DESIGN_ATTRIBUTE_VALUE(getScObjectAttributeBusWidth, busWidth)
DESIGN_ATTRIBUTE_VALUE(getScObjectAttributeBitWidthForSignalProtocol, bitWidthForSignalProtocol)
#undef DESIGN_ATTRIBUTE_VALUE

const char* DesignElementPointer::getScObjectAttributeDataTypeName() const {
    // Returns a plain character pointer, so another kind is reported as null and not as a default
    // String; test it before use.
    return _isScObjectAttribute_() ? static_cast<ScObjectAttribute*>(record)->getDataTypeName()
                                   : nullptr;
}

// ------------------------------------------------------------------- names

#define DESIGN_NAME(name, mask, Record, field)                                 \
    String DesignElementPointer::name() const {                                \
        WithCorrectDesignMemory scope(*this);                                  \
        DesignElement* r = recordOf(mask);                                     \
        return r == nullptr ? String() : text(static_cast<Record*>(r)->field); \
    }
// clang-format off
DESIGN_NAME(getDesignElementBasename, ~0u, DesignElement, basename)
DESIGN_NAME(getDesignElementTypename, ~0u, DesignElement, typeName)
DESIGN_NAME(getDesignElementInstanceName, ~0u, DesignElement, instanceName)
DESIGN_NAME(getDesignElementFieldName, ~0u, DesignElement, fieldName)
DESIGN_NAME(getDesignElementFieldStructName, ~0u, DesignElement, fieldStructName)
DESIGN_NAME(getModuleCorrespondingFunctionName, kModuleKinds, Module, correspondingFunctionName)
DESIGN_NAME(getModuleLibrary, kModuleKinds, Module, library)
DESIGN_NAME(getModuleVendor, kModuleKinds, Module, vendor)
DESIGN_NAME(getModuleVersion, kModuleKinds, Module, version)
DESIGN_NAME(getPortInterfaceTypeName, kPortKinds, Port, interfaceTypeName)
// clang-format on
#undef DESIGN_NAME

// -------------------------------------------------------- related elements

#define DESIGN_RELATED(name, mask, Record, field)                                               \
    DesignElementPointer DesignElementPointer::name() const {                                   \
        DesignElement* r = recordOf(mask);                                                      \
        return r == nullptr ? DesignElementPointer() : related(static_cast<Record*>(r)->field); \
    }
// clang-format off
DESIGN_RELATED(getDesignElementParentPointer, ~0u, DesignElement, parent)
DESIGN_RELATED(getExportInterface, kExportKinds, Export, getInterfaceIndex())
DESIGN_RELATED(getTLMInitiatorSocketFromSocketPair, bit(DesignElementKinds::TLMSocketPair),
               TLMSocketPair, initiatorSocket)
DESIGN_RELATED(getTLMTargetSocketFromSocketPair, bit(DesignElementKinds::TLMSocketPair),
               TLMSocketPair, targetSocket)
DESIGN_RELATED(getForwardInterfaceFromSocketPair, bit(DesignElementKinds::TLMSocketPair),
               TLMSocketPair, forwardInterface)
DESIGN_RELATED(getBackwardInterfaceFromSocketPair, bit(DesignElementKinds::TLMSocketPair),
               TLMSocketPair, backwardInterface)
DESIGN_RELATED(getTLMInitiatorSocketParent, bit(DesignElementKinds::TLMInitiatorSocket),
               TLMInitiatorSocket, parentSocket)
DESIGN_RELATED(getTLMTargetSocketParent, bit(DesignElementKinds::TLMTargetSocket),
               TLMTargetSocket, parentSocket)
DESIGN_RELATED(getNextLinkedInterface, bit(DesignElementKinds::ScInterface), ScInterface,
               nextLinked)
DESIGN_RELATED(getPreviousLinkedInterface, bit(DesignElementKinds::ScInterface), ScInterface,
               previousLinked)
// clang-format on
#undef DESIGN_RELATED

DesignElementPointer DesignElementPointer::getModulePointer() const {
    // A hierarchical channel and its module are two records that hold each other's handles. This
    // function and the next cross from one to the other, and return the element unchanged if it is
    // already on the wanted side.
    if (!validate()) return DesignElementPointer();
    if (_isModule_()) return *this;
    if (_isHierarchicalChannel_())
        return related(static_cast<HierarchicalChannel*>(record)->module);
    return DesignElementPointer();
}

DesignElementPointer DesignElementPointer::getHierarchicalChannelPointer() const {
    if (!validate()) return DesignElementPointer();
    if (_isHierarchicalChannel_()) return *this;
    // For a module without a channel the handle goes to related() untested, and the caller gets a
    // pointer that is not valid.
    if (_isModule_()) return related(static_cast<Module*>(record)->hierarchicalChannel);
    return DesignElementPointer();
}

namespace {

// Keeps the element offered last and stops the current list.
class GetFirstInterface : public ElementCollector {
  public:
    bool collect(const DesignElementPointer& element) override {
        result = element;
        return false;
    }
    // Stays a default, invalid pointer if no element is offered.
    DesignElementPointer result;
};

}  // namespace

DesignElementPointer DesignElementPointer::getFirstPortInterface() const {
    // Each list offers its first element and a later list's replaces it: the
    // first element of the last non-empty list.
    GetFirstInterface first;
    // For an element that is not a port nothing is offered, and the invalid default is returned.
    getPortInterfaces(first);
    return first.result;
}

// ------------------------------------------------------------ enumerations

#define DESIGN_ENUMERATION(name, mask, Record, call)                  \
    void DesignElementPointer::name(ElementCollector& out) const {    \
        WithCorrectDesignMemory scope(*this);                         \
        DesignElement* r = recordOf(mask);                            \
        if (r != nullptr) static_cast<Record*>(r)->call(live(), out); \
    }
// clang-format off
DESIGN_ENUMERATION(getModuleChildren, kModuleKinds, Module, getChildren)
DESIGN_ENUMERATION(getModuleProcesses, kModuleKinds, Module, getProcesses)
DESIGN_ENUMERATION(getModuleMBDynamicProcesses, kModuleKinds, Module, getDynamicProcesses)
DESIGN_ENUMERATION(getModulePorts, kModuleKinds, Module, getPorts)
DESIGN_ENUMERATION(getModuleInstantiatedModules, kModuleKinds, Module, getInstantiatedModules)
DESIGN_ENUMERATION(getModuleScObjectAttributes, kModuleKinds, Module, getScObjectAttributes)
DESIGN_ENUMERATION(getModuleSockets, kModuleKinds, Module, getSockets)
DESIGN_ENUMERATION(getProcessChildren, bit(DesignElementKinds::Process), Process,
                   getDynamicProcesses)
DESIGN_ENUMERATION(getPortInterfaces, kPortKinds, Port, getInterfaces)
DESIGN_ENUMERATION(getPortPrimitiveChannels, kPortKinds, Port, getPrimitiveChannels)
DESIGN_ENUMERATION(getInterfaceSensitivity, kInterfaceKinds,
                   DesignElementWithProcessesPortsAndExports, getSensitivity)
// clang-format on
#undef DESIGN_ENUMERATION

void DesignElementPointer::getInterfaceBoundPorts(ElementCollector& out) const {
    WithCorrectDesignMemory scope(*this);
    DesignElement* r = recordOf(kInterfaceKinds);
    // Elements that are not interfaces offer nothing and raise no error, as with the enumerations
    // defined above.
    if (r != nullptr)
        DesignElement::pushListElements(
            live(), static_cast<DesignElementWithProcessesPortsAndExports*>(r)->boundPorts, out);
}

// Offers the contents of all the lists of a module record, in the fixed order below. The
// hierarchical channel is a single handle and not a list, so it is not among them. A new list in
// the record has to be added here to be offered.
void DesignElementPointer::getModuleLists(ElementCollector& out) const {
    WithCorrectDesignMemory scope(*this);
    // Casting a null record gives null, so one test covers both an invalid pointer and a wrong
    // kind.
    auto* m = static_cast<Module*>(recordOf(kModuleKinds));
    if (m == nullptr) return;
    // The braces hold pointers, so the lists are not copied. The loop has no early exit: a
    // collector that returned false for one list is still given the next.
    for (const ElementList* list :
         {&m->ports, &m->exports, &m->initiatorSockets, &m->targetSockets,
          &m->initiatorSocketExports, &m->targetSocketPorts, &m->unknownObjects,
          &m->instantiatedModules, &m->primitiveChannels, &m->channels, &m->scInterfaces,
          &m->events, &m->attributes, &m->processes, &m->mbDynamicProcesses, &m->mbRegisters})
        DesignElement::pushListElements(live(), *list, out);
}

void DesignElementPointer::getTLMTargetSockets(ElementCollector& out) const {
    WithCorrectDesignMemory scope(*this);
    // The scope has already validated; this adds the early return for a pointer without a record,
    // before the kind tests.
    if (!validate()) return;
    if (_isModule_()) {
        static_cast<Module*>(record)->getTLMTargetSockets(live(), out);
    } else if (_isTLMSocketPair_()) {
        // A socket pair has exactly one target socket. Its pointer is offered without testing that
        // the handle resolved, so a collector must cope with a null record, as
        // FindByBasenameCollector does.
        out.collect(related(static_cast<TLMSocketPair*>(record)->targetSocket));
    }
}

// The counterpart of getTLMTargetSockets(): a module's own enumeration, or the single initiator of
// a socket pair.
void DesignElementPointer::getTLMInitiatorSockets(ElementCollector& out) const {
    WithCorrectDesignMemory scope(*this);
    if (!validate()) return;
    if (_isModule_()) {
        static_cast<Module*>(record)->getTLMInitiatorSockets(live(), out);
    } else if (_isTLMSocketPair_()) {
        out.collect(related(static_cast<TLMSocketPair*>(record)->initiatorSocket));
    }
}

// Runs the full query with a collector that just notes whether something was offered, so the
// answer follows the same kind rules: an element that is neither a module nor a socket pair has
// none.
bool DesignElementPointer::hasTLMTargetSockets() const {
    _jyx_telva_utl::Collector<const DesignElementPointer&>::HasElements has;
    getTLMTargetSockets(has);
    return has.found;
}

bool DesignElementPointer::hasTLMInitiatorSockets() const {
    _jyx_telva_utl::Collector<const DesignElementPointer&>::HasElements has;
    getTLMInitiatorSockets(has);
    return has.found;
}

void DesignElementPointer::getTLMSocketPairs(ElementCollector& out) const {
    WithCorrectDesignMemory scope(*this);
    if (!validate() || record == nullptr) return;
    // Compares the exact kinds 12 and 13, since the two sockets have different record types and
    // each cast must match. The related kinds 14 and 15 offer nothing.
    if (record->kind == DesignElementKinds::TLMInitiatorSocket)
        static_cast<TLMInitiatorSocket*>(record)->getSocketPairs(live(), out);
    else if (record->kind == DesignElementKinds::TLMTargetSocket)
        static_cast<TLMTargetSocket*>(record)->getSocketPairs(live(), out);
}

// Serves sockets only; the attributes of a module come from getModuleScObjectAttributes().
void DesignElementPointer::getSocketAttributes(ElementCollector& out) const {
    WithCorrectDesignMemory scope(*this);
    if (!validate() || record == nullptr) return;
    if (record->kind == DesignElementKinds::TLMInitiatorSocket)
        static_cast<TLMInitiatorSocket*>(record)->getScObjectAttributes(live(), out);
    else if (record->kind == DesignElementKinds::TLMTargetSocket)
        static_cast<TLMTargetSocket*>(record)->getScObjectAttributes(live(), out);
}

void DesignElementPointer::getInterfaceExports(ElementCollector& out) const {
    WithCorrectDesignMemory scope(*this);
    DesignElement* r = recordOf(kInterfaceKinds);
    if (r == nullptr) return;
    // The version of getExports() is chosen here by the stored kind. An ScInterface has to be cast
    // to its own type to reach its own version; the other interface kinds share the one of the
    // common record.
    if (r->kind == DesignElementKinds::ScInterface)
        static_cast<ScInterface*>(r)->getExports(live(), out);
    else
        static_cast<DesignElementWithProcessesPortsAndExports*>(r)->getExports(live(), out);
}

// ----------------------------------------------------------------- finders

template <class Enumerate>
DesignElementPointer DesignElementPointer::findBy(const char* name, Enumerate enumerate) const {
    // The collector starts with an invalid result, which is what the caller gets when no basename
    // matches.
    FindByBasenameCollector finder(name);
    // The search is finished when this returns, so `name` has to stay valid only during the call.
    enumerate(finder);
    return finder.result;
}

// Wraps an enumeration of this element in a lambda for findBy(). Each finder thus inherits the
// kind rules of its enumeration: findProcessChildByName() on a module finds nothing, because
// getProcessChildren() offers nothing there.
#define DESIGN_FINDER(name, enumeration)                                            \
    DesignElementPointer DesignElementPointer::name(const char* wanted) const {     \
        return findBy(wanted, [this](ElementCollector& out) { enumeration(out); }); \
    }
DESIGN_FINDER(findModuleProcessByName, getModuleProcesses)
DESIGN_FINDER(findModuleMBProcessByName, getModuleMBDynamicProcesses)
DESIGN_FINDER(findProcessChildByName, getProcessChildren)
DESIGN_FINDER(findTLMInitiatorSocketByName, getTLMInitiatorSockets)
DESIGN_FINDER(findTLMTargetSocketByName, getTLMTargetSockets)
DESIGN_FINDER(findSocketAttributeByName, getSocketAttributes)
DESIGN_FINDER(findModuleScObjectAttributeByName, getModuleScObjectAttributes)
#undef DESIGN_FINDER

// ------------------------------------------------------------------- types

types::TypePointer DesignElementPointer::getDesignElementTypePointer() const {
    // The type is looked up by name in the types database on each call; the record stores the
    // name, not a type. An element without a type name has no type pointer.
    String name = getDesignElementTypename();
    if (name.isNull()) return types::TypePointer();
    return types::TypePointer::createCompoundTypePointer(getTypesData(), name);
}

types::TypePointer DesignElementPointer::getPortInterfaceTypePointer() const {
    // The interface type name exists only in port records, so other elements leave before the
    // lookup.
    if (!isPort()) return types::TypePointer();
    return types::TypePointer::createCompoundTypePointer(getTypesData(),
                                                         getPortInterfaceTypeName());
}

types::LambdaAndType* DesignElementPointer::getDesignElementLambdaAndType() const {
    // Guards the direct read of `record->address` below.
    if (!validate()) return nullptr;
    // Pairs the element's address with its type. The type pointer may be an empty one if the
    // element has no type name. The object is made with new and handed out as a raw pointer, so
    // the caller takes it over.
    return new types::LambdaAndType(new lambda::FixedPointerLambda(record->address),
                                    getDesignElementTypePointer());
}

}  // namespace design
}  // namespace _jyx_telva_v2
