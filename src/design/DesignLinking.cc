// Linking and setting operations of DesignElementPointer, dynamic processes
// and the MB name maps (contracts in DesignElementPointer.h).
//
// Every operation runs with this pointer's design memory current and does
// nothing unless this pointer is valid and of the operation's kinds, and
// every element argument is valid, of the same design memory and (where
// the operation names one) of its kind. Links that would close a cycle are
// refused the same way: a parent chain that would come back to the child,
// an interface chain that would come back to its start.
#include <cstdint>

#include "design/DesignElementPointer.h"
#include "design/DesignMemory.h"
#include "design/DesignRecords.h"
#include "storage/indexed_memory/IndexedMemory.h"

namespace _jyx_telva_v2 {
namespace design {

using _jyx_telva_utl::String;
using _jyx_telva_utl::indexed_memory::IndexedMemory;
using namespace ondisk;

namespace {

// Builds the kind masks used below, one bit per element kind. Kinds 2 and 3 give 4 | 8 = 12, and
// testing kind 3 computes (12 >> 3) & 1 = 1. A kind must stay below 32, because a wider shift of a
// 32-bit value is undefined.
constexpr uint32_t bit(unsigned kind) { return 1u << kind; }

// The record of `other` when it is a valid element of `memory` whose kind is
// in `mask`; null otherwise.
DesignElement* argument(DesignMemory* memory, const DesignElementPointer& other,
                        uint32_t mask = ~0u) {
    // A null `memory` is refused first: an invalid `other` can answer null as well, and two nulls
    // would compare equal. A handle means something only within its own memory, so an element of
    // another memory is refused even when its number would fit here.
    if (memory == nullptr || other.getDesignMemory() != memory) return nullptr;
    // getRecord() reads the cached address without validating, so it has to come after
    // getDesignMemory(), which validates `other`.
    DesignElement* r = other.getRecord();
    // The default mask ~0u has all 32 bits set, so callers that pass no mask accept an element of
    // whatever kind.
    return r != nullptr && ((mask >> r->kind) & 1) ? r : nullptr;
}

// Appends `handle` to `list` (nothing for 0).
void append(ElementList& list, uint32_t handle) {
    list.append(_jyx_telva_utl::MemoryIndexType<DesignElement>(handle));
}

// The most steps a chain of records can take in the current heap: one per
// slot of a pool of records (2^26 bounds every pool).
constexpr int kMostSteps = 1 << 26;

}  // namespace

// Climbs from this element through the parent handles until it meets the wanted one. The walk
// starts at the element itself, so an element counts as its own ancestor; setParent() relies on
// that to refuse a self-link. Only handles are compared, so both pointers must belong to the same
// memory, which the callers here check through argument() beforehand.
bool DesignElementPointer::hasAncestor(const DesignElementPointer& ancestor) const {
    WithCorrectDesignMemory scope(*this);
    // Handle 0 stands for no element and also ends the walk, so it is never reported as an
    // ancestor.
    if (!validate() || ancestor.getElementIndex() == 0) return false;
    uint32_t wanted = ancestor.getElementIndex();
    uint32_t at = element;
    // The step limit of 2^26 = 67,108,864 ends the walk even if the stored parents already form a
    // loop. Running out of steps answers false, just like reaching an element without a parent.
    for (int steps = 0; at != 0 && steps < kMostSteps; ++steps) {
        if (at == wanted) return true;
        // resolve() is not told which memory to use, so this line depends on the scope opened at
        // the top of the method.
        DesignElement* r = resolve(at);
        if (r == nullptr) return false;
        at = r->parent;
    }
    return false;
}

namespace {

// Sets the parent of `child` to `parent` unless that closes a cycle (the
// child is the parent or one of its ancestors); true when set.
bool setParent(const DesignElementPointer& parent, const DesignElementPointer& child) {
    // With A the parent of B, making B the parent of A walks B, then A, finds the child and
    // refuses. Making A its own parent is refused at the first step.
    if (parent.hasAncestor(child)) return false;
    // Writes straight through the cached record, so the caller must have checked `child` with
    // argument(). The previous parent handle is overwritten; the lists of a previous parent are
    // not touched here.
    child.getRecord()->parent = parent.getElementIndex();
    return true;
}

}  // namespace

// Links in two stages: the child's parent field is set first, then, if this element is a module or
// design top, the child's handle is appended to the list for its kind.
void DesignElementPointer::addChild(const DesignElementPointer& child) const {
    WithCorrectDesignMemory scope(*this);
    if (!validate()) return;
    DesignElement* c = argument(live(), child);
    // A refused parent link leaves before the lists are reached, so an element whose link would
    // close a cycle does not show up among the module's children.
    if (c == nullptr || !setParent(*this, child)) return;
    // _isModule_() also accepts the DesignTop kind, so children of the design top go into the same
    // lists as those of a plain module.
    if (!_isModule_()) return;  // another parent only fills the parent field
    Module* m = static_cast<Module*>(record);
    ElementList* list = nullptr;
    switch (c->kind) {
        case DesignElementKinds::Port:
            list = &m->ports;
            break;
        case DesignElementKinds::Module:
            list = &m->instantiatedModules;
            break;
        case DesignElementKinds::PrimitiveChannel:
            list = &m->primitiveChannels;
            break;
        case DesignElementKinds::UnknownObject:
            list = &m->unknownObjects;
            break;
        case DesignElementKinds::Process:
            // The design memory's process lists are invalidated before the module's own list
            // grows, as in addDynamicProcess(). This is the only child kind here that needs it, so
            // new code that adds processes must do the same.
            live()->invalidateProcessLists();
            list = &m->processes;
            break;
        case DesignElementKinds::Export:
            list = &m->exports;
            break;
        case DesignElementKinds::Channel:
            list = &m->channels;
            break;
        case DesignElementKinds::ScEvent:
            list = &m->events;
            break;
        case DesignElementKinds::ScObjectAttribute:
            list = &m->attributes;
            break;
        case DesignElementKinds::TLMInitiatorSocket:
            list = &m->initiatorSockets;
            break;
        case DesignElementKinds::TLMTargetSocket:
            list = &m->targetSockets;
            break;
        case DesignElementKinds::TLMInitiatorSocketExport:
            list = &m->initiatorSocketExports;
            break;
        case DesignElementKinds::TLMTargetSocketPort:
            list = &m->targetSocketPorts;
            break;
        case DesignElementKinds::MbRegister:
            list = &m->mbRegisters;
            break;
        default:
            break;  // 2, 6, 9, 16: only the parent
    }
    // `list` is still null for the kinds without a list of their own; for them the parent handle
    // set above is the whole link.
    if (list != nullptr) append(*list, child.getElementIndex());
}

// Cross-links a module and a channel: the module stores the channel's handle, and the channel
// stores the module's handle plus the module's parent. The two end up side by side under one
// parent, not one below the other.
void DesignElementPointer::setHierarchicalChannel(const DesignElementPointer& channel) const {
    WithCorrectDesignMemory scope(*this);
    if (recordOf(kModuleKinds) == nullptr) return;
    auto* c = static_cast<HierarchicalChannel*>(
        argument(live(), channel, bit(DesignElementKinds::HierarchicalChannel)));
    if (c == nullptr) return;
    // The channel takes the module's parent: refused when that would make
    // the channel its own ancestor.
    DesignElementPointer up = getDesignElementParentPointer();
    // If the module sits below this very channel, `up` is the channel or one of its descendants,
    // and copying the parent would close a loop. A module without a parent passes, since the
    // channel then receives parent 0.
    if (up.getElementIndex() != 0 && up.hasAncestor(channel)) return;
    // Every check is done before this first write, so a refused call leaves both records as they
    // were.
    static_cast<Module*>(record)->hierarchicalChannel = channel.getElementIndex();
    c->module = element;
    // Only the parent field is filled; the channel is not appended to a list of that parent and is
    // reached through the module instead.
    c->parent = record->parent;
}

// Makes `next` the successor of this object in a doubly linked chain, after walking both
// directions to make sure no loop would arise. The loops have no step limit and rely on existing
// chains being free of loops, which these checks preserve.
void DesignElementPointer::linkWithScInterface(const DesignElementPointer& next) const {
    WithCorrectDesignMemory scope(*this);
    if (recordOf(bit(DesignElementKinds::ScInterface)) == nullptr) return;
    auto* n =
        static_cast<ScInterface*>(argument(live(), next, bit(DesignElementKinds::ScInterface)));
    if (n == nullptr) return;
    // Refused when the chain after `next` or the one before this comes back.
    for (const ScInterface* at = n; at != nullptr;
         at = static_cast<const ScInterface*>(resolve(at->nextLinked, sizeof(ScInterface)))) {
        // With A linked to B, linking B to A walks A, then B, which is this record, and stops.
        // Linking an object to itself is caught at the first step.
        if (at == record) return;
    }
    // nextLinked and previousLinked are separate fields, so a clear forward walk says nothing
    // about the backward chain, and that one is checked on its own.
    for (const ScInterface* at = static_cast<ScInterface*>(record); at != nullptr;
         at = static_cast<const ScInterface*>(resolve(at->previousLinked, sizeof(ScInterface)))) {
        if (at == n) return;
    }
    // Both ends are written together, so that getNextLinkedInterface() on one side has its
    // counterpart in getPreviousLinkedInterface() on the other.
    static_cast<ScInterface*>(record)->nextLinked = next.getElementIndex();
    n->previousLinked = element;
}

namespace {

// Which list of a port a bound interface goes to.
ElementList* portList(Port* port, uint8_t kind) {
    // The default case serves ScInterface, the one remaining kind that the binding operations
    // below pass in.
    switch (kind) {
        case DesignElementKinds::HierarchicalChannel:
            return &port->hierarchicalChannels;
        case DesignElementKinds::PrimitiveChannel:
            return &port->primitiveChannels;
        case DesignElementKinds::Channel:
            return &port->channels;
        default:
            return &port->scInterfaces;
    }
}

}  // namespace

// Generates one binding operation per interface kind. A channel is linked both ways: it gets the
// port in boundPorts, and the port gets the channel in the list chosen by portList(). An
// sc_interface object takes the port as its parent instead and gets no boundPorts entry.
// kPortKinds lets a TLM initiator socket act as the port.
#define DESIGN_PORT_BINDING(name, kind)                                               \
    void DesignElementPointer::name(const DesignElementPointer& other) const {        \
        WithCorrectDesignMemory scope(*this);                                         \
        if (recordOf(kPortKinds) == nullptr) return;                                  \
        auto* c = static_cast<DesignElementWithProcessesPortsAndExports*>(            \
            argument(live(), other, bit(kind)));                                      \
        if (c == nullptr) return;                                                     \
        if (kind == DesignElementKinds::ScInterface) {                                \
            if (!setParent(*this, other)) return;                                     \
        } else {                                                                      \
            append(c->boundPorts, element);                                           \
        }                                                                             \
        append(*portList(static_cast<Port*>(record), kind), other.getElementIndex()); \
    }
// Binding a channel leaves its parent alone, so one channel can be bound to several ports. For
// addScInterfaceToPort the parent link comes before the append, so a refused cycle leaves the
// port's list unchanged.
DESIGN_PORT_BINDING(addHierarchicalChannelToPort, DesignElementKinds::HierarchicalChannel)
DESIGN_PORT_BINDING(addPrimitiveChannelToPort, DesignElementKinds::PrimitiveChannel)
DESIGN_PORT_BINDING(addChannelToPort, DesignElementKinds::Channel)
DESIGN_PORT_BINDING(addScInterfaceToPort, DesignElementKinds::ScInterface)
#undef DESIGN_PORT_BINDING

#define DESIGN_EXPORT_BINDING(name, kind, field)                                         \
    void DesignElementPointer::name(const DesignElementPointer& other) const {           \
        WithCorrectDesignMemory scope(*this);                                            \
        if (recordOf(kExportKinds) == nullptr) return;                                   \
        auto* c = static_cast<DesignElementWithProcessesPortsAndExports*>(               \
            argument(live(), other, bit(kind)));                                         \
        if (c == nullptr) return;                                                        \
        if (kind == DesignElementKinds::ScInterface && !setParent(*this, other)) return; \
        Export* e = static_cast<Export*>(record);                                        \
        e->hierarchicalChannel = e->primitiveChannel = e->channel = e->scInterface = 0;  \
        e->field = other.getElementIndex();                                              \
        append(c->exports, element);                                                     \
    }
DESIGN_EXPORT_BINDING(setHierarchicalChannelToExport, DesignElementKinds::HierarchicalChannel,
                      hierarchicalChannel)
DESIGN_EXPORT_BINDING(setPrimitiveChannelToExport, DesignElementKinds::PrimitiveChannel,
                      primitiveChannel)
DESIGN_EXPORT_BINDING(setChannelToExport, DesignElementKinds::Channel, channel)
DESIGN_EXPORT_BINDING(setScInterfaceToExport, DesignElementKinds::ScInterface, scInterface)
#undef DESIGN_EXPORT_BINDING

void DesignElementPointer::addSensitiveProcess(const DesignElementPointer& process) const {
    WithCorrectDesignMemory scope(*this);
    // This mask is narrower than kInterfaceKinds: elements of kind Channel and ScInterface are
    // ignored.
    DesignElement* r = recordOf(bit(DesignElementKinds::HierarchicalChannel) |
                                bit(DesignElementKinds::PrimitiveChannel));
    if (r == nullptr || argument(live(), process, bit(DesignElementKinds::Process)) == nullptr)
        return;
    // The link is one-way: the process record does not learn which channels it is sensitive to.
    append(static_cast<DesignElementWithProcessesPortsAndExports*>(r)->sensitiveProcesses,
           process.getElementIndex());
}

void DesignElementPointer::addSocketAttribute(const DesignElementPointer& attribute) const {
    WithCorrectDesignMemory scope(*this);
    // No kind is asked of the attribute, only that it is a valid element of this memory.
    // validate() must run before the direct kind tests below, which read the cached record.
    if (!validate() || argument(live(), attribute) == nullptr) return;
    if (_isTLMInitiatorSocket_())
        append(static_cast<TLMInitiatorSocket*>(record)->attributes, attribute.getElementIndex());
    else if (_isTLMTargetSocket_())
        append(static_cast<TLMTargetSocket*>(record)->attributes, attribute.getElementIndex());
}

// Fills only the socket's list of pairs. The pair's own socket fields are set separately, through
// setSocketToSocketPair().
void DesignElementPointer::addTLMSocketPair(const DesignElementPointer& pair) const {
    WithCorrectDesignMemory scope(*this);
    if (!validate() || argument(live(), pair) == nullptr) return;
    if (_isTLMInitiatorSocket_())
        append(static_cast<TLMInitiatorSocket*>(record)->socketPairs, pair.getElementIndex());
    else if (_isTLMTargetSocket_())
        append(static_cast<TLMTargetSocket*>(record)->socketPairs, pair.getElementIndex());
}

// Stores `socket` as parent socket only if it lies strictly higher, that is, has a smaller level.
// For a socket at level 3, a parent at level 2 is stored and one at level 3 or 4 is refused.
void DesignElementPointer::setParentSocket(const DesignElementPointer& socket,
                                           bool initiator) const {
    WithCorrectDesignMemory scope(*this);
    DesignElement* r = recordOf(initiator ? bit(DesignElementKinds::TLMInitiatorSocket)
                                          : bit(DesignElementKinds::TLMTargetSocket));
    if (r == nullptr) return;
    int level = r->getLevelInHierarchy();
    // An invalid argument counts as level 0, which passes the comparison below for a socket with a
    // positive level and then clears the parent socket to 0.
    int other = argument(live(), socket) == nullptr ? 0 : socket.getLevelInHierarchy();
    // The strict comparison keeps a socket from becoming its own parent and two sockets of equal
    // level from pointing at each other. A socket whose own level is 0 is never changed.
    if (other >= level) return;
    uint32_t handle = other == 0 ? 0 : socket.getElementIndex();
    if (initiator)
        static_cast<TLMInitiatorSocket*>(r)->parentSocket = handle;
    else
        static_cast<TLMTargetSocket*>(r)->parentSocket = handle;
}

void DesignElementPointer::setParentSocketToTLMInitiatorSocket(
    const DesignElementPointer& socket) const {
    setParentSocket(socket, true);
}

void DesignElementPointer::setParentSocketToTLMTargetSocket(
    const DesignElementPointer& socket) const {
    setParentSocket(socket, false);
}

// Offers a socket for one side of the pair. Sockets may arrive in any order of depth: each call
// compares the new one with the one held, links the deeper to the higher and keeps the higher in
// the pair.
void DesignElementPointer::setSocketToSocketPair(const DesignElementPointer& socket,
                                                 bool initiator) const {
    WithCorrectDesignMemory scope(*this);
    auto* pair = static_cast<TLMSocketPair*>(recordOf(bit(DesignElementKinds::TLMSocketPair)));
    if (pair == nullptr || argument(live(), socket) == nullptr) return;
    // The pair keeps the socket highest in the hierarchy; deeper ones point
    // to it through their parent socket.
    int given = socket.getLevelInHierarchy();
    // Level 0 also stands for "no socket held" below, so a socket with that level cannot be ranked
    // and is left out.
    if (given == 0) return;
    uint32_t& field = initiator ? pair->initiatorSocket : pair->targetSocket;
    // An empty field holds handle 0, which gives an invalid pointer here and therefore level 0 in
    // `held`.
    DesignElementPointer current = related(field);
    int held = current.getLevelInHierarchy();
    // Held 2, given 4: the given socket gets the held one as parent and the pair stays as it is.
    // Held 4, given 2: the held socket gets the given one as parent and the pair switches to it.
    // Held 0, given 3: the given socket's parent is cleared and it enters the pair. At equal
    // levels nothing changes, so the first one stays.
    if (held < given) socket.setParentSocket(current, initiator);
    if (given < held) current.setParentSocket(socket, initiator);
    if (held == 0 || given < held) field = socket.getElementIndex();
}

void DesignElementPointer::setTLMInitiatorSocketToSocketPair(
    const DesignElementPointer& socket) const {
    setSocketToSocketPair(socket, true);
}

void DesignElementPointer::setTLMTargetSocketToSocketPair(
    const DesignElementPointer& socket) const {
    setSocketToSocketPair(socket, false);
}

void DesignElementPointer::setForwardInterfaceToSocketPair(
    const DesignElementPointer& other) const {
    auto* pair = static_cast<TLMSocketPair*>(recordOf(bit(DesignElementKinds::TLMSocketPair)));
    // An argument that is invalid or from another memory stores 0 and so clears the former link,
    // where the list operations would leave things unchanged. No kind is asked of the element.
    if (pair != nullptr)
        pair->forwardInterface = argument(live(), other) == nullptr ? 0 : other.getElementIndex();
}

void DesignElementPointer::setBackwardInterfaceToSocketPair(
    const DesignElementPointer& other) const {
    auto* pair = static_cast<TLMSocketPair*>(recordOf(bit(DesignElementKinds::TLMSocketPair)));
    // As with the forward interface, an unusable argument clears the field.
    if (pair != nullptr)
        pair->backwardInterface = argument(live(), other) == nullptr ? 0 : other.getElementIndex();
}

void DesignElementPointer::setPortSubKind(DesignElementKinds::PortSubKind sub) const {
    if (DesignElement* r = recordOf(kPortKinds)) static_cast<Port*>(r)->portSubKind = sub;
}

void DesignElementPointer::setFifoChannelSize(int size) const {
    // The order matters: _isFifoChannel_() reads the cached record directly and may be called only
    // once validate() has confirmed the memory is alive.
    if (validate() && _isFifoChannel_())
        static_cast<FifoChannel*>(record)->fifoSize = uint32_t(size);
}

// The address is checked before the pointer is looked at, so one above 2^32 - 1 raises the
// Exception even on an invalid pointer or another kind. 0xFFFFFFFF still fits; 0x100000000 does
// not.
#define DESIGN_EVENT_SETTER(name, field)                                                           \
    void DesignElementPointer::name(const void* address) const {                                   \
        uint32_t value = DesignMemory::checked32(reinterpret_cast<uintptr_t>(address), "Address"); \
        if (DesignElement* r = recordOf(bit(DesignElementKinds::PrimitiveChannel)))                \
            static_cast<PrimitiveChannel*>(r)->field = value;                                      \
    }
DESIGN_EVENT_SETTER(setPrimitiveChannelDefaultEventPointer, defaultEventAddress)
DESIGN_EVENT_SETTER(setPrimitiveChannelPosedgeEventPointer, posedgeEventAddress)
DESIGN_EVENT_SETTER(setPrimitiveChannelNegedgeEventPointer, negedgeEventAddress)
#undef DESIGN_EVENT_SETTER

void DesignElementPointer::setPortInterfaceTypeName(const char* text) const {
    // setStringField() is not told which memory to use, so the scope must be open around it.
    // setPortSubKind() writes a plain number in the record and does without.
    WithCorrectDesignMemory scope(*this);
    if (DesignElement* r = recordOf(kPortKinds))
        setStringField(static_cast<Port*>(r)->interfaceTypeName, text);
}

void DesignElementPointer::setModuleCorrespondingFunctionName(const char* text) const {
    WithCorrectDesignMemory scope(*this);
    if (DesignElement* r = recordOf(kModuleKinds))
        setStringField(static_cast<Module*>(r)->correspondingFunctionName, text);
}

// Replaces all three texts in one call; there is no way here to keep one of them while changing
// another.
void DesignElementPointer::setModuleVLV(const char* library, const char* vendor,
                                        const char* version) const {
    WithCorrectDesignMemory scope(*this);
    if (DesignElement* r = recordOf(kModuleKinds)) {
        Module* m = static_cast<Module*>(r);
        setStringField(m->library, library);
        setStringField(m->vendor, vendor);
        setStringField(m->version, version);
    }
}

void DesignElementPointer::setModuleParameters(const char* typeName, const void* address,
                                               DesignElementKinds::ModuleSubKind sub) const {
    // Checked before anything is written, so an address that does not fit leaves the type name and
    // sub-kind untouched as well.
    uint32_t value = DesignMemory::checked32(reinterpret_cast<uintptr_t>(address), "Address");
    WithCorrectDesignMemory scope(*this);
    if (DesignElement* r = recordOf(kModuleKinds)) {
        setStringField(r->typeName, typeName);
        r->address = value;
        static_cast<Module*>(r)->moduleSubKind = sub;
    }
}

// Works on elements of every kind, since these fields belong to the common record.
void DesignElementPointer::setFieldName(const char* fieldName, const char* fieldStructName) const {
    WithCorrectDesignMemory scope(*this);
    if (!validate()) return;
    setStringField(record->fieldName, fieldName);
    setStringField(record->fieldStructName, fieldStructName);
    // The instance name depends on the field name, so it is brought up to date in the same call;
    // the struct name plays no part in it.
    record->updateInstanceName(fieldName);
}

// ------------------------------------------------------ dynamic processes

void DesignElementPointer::addDynamicProcess(const DesignElementPointer& process, bool mb) const {
    // There are three routes. Under a process, the new process joins dynamicProcesses and `mb` is
    // ignored. Otherwise `mb` selects the module's mbDynamicProcesses, and without it addChild()
    // puts the process among the module's ordinary ones.
    WithCorrectDesignMemory scope(*this);
    if (!validate() || argument(live(), process, bit(DesignElementKinds::Process)) == nullptr)
        return;
    if (_isProcess_()) {
        // The cycle check comes first, so a refused link neither invalidates the process lists nor
        // adds an entry.
        if (!setParent(*this, process)) return;
        live()->invalidateProcessLists();
        append(static_cast<Process*>(record)->dynamicProcesses, process.getElementIndex());
    } else if (mb) {
        // With `mb` set, an element that is not a module does nothing at all, whereas the
        // addChild() route would still fill the parent field.
        if (!_isModule_() || !setParent(*this, process)) return;
        live()->invalidateProcessLists();
        append(static_cast<Module*>(record)->mbDynamicProcesses, process.getElementIndex());
    } else {
        // addChild() does its own cycle check and invalidates the process lists itself.
        addChild(process);
    }
}

// Refills an existing process record in place for a new run. Parent, field names and list
// memberships are kept, so handles to the element stay usable.
void DesignElementPointer::resetDynamicProcess(const char* typeName, const void* address,
                                               DesignElementKinds::ProcessType type,
                                               const access::light::CurrentStackInfo& stack,
                                               const access::light::ProcessRunningData& data,
                                               unsigned long runningDataAddress,
                                               unsigned long processId) const {
    // All three values are checked before the record is touched: if the third does not fit, the
    // first two have not been stored either.
    uint32_t actual = DesignMemory::checked32(reinterpret_cast<uintptr_t>(address), "Address");
    uint32_t dataAddress = DesignMemory::checked32(runningDataAddress, "Running-data address");
    uint32_t id = DesignMemory::checked32(processId, "Process identifier");
    WithCorrectDesignMemory scope(*this);
    auto* p = static_cast<Process*>(recordOf(bit(DesignElementKinds::Process)));
    // A record whose stored identifier is 0 is left alone. Passing 0 as `processId` therefore
    // makes this reset the last one that takes effect.
    if (p == nullptr || p->processId == 0) return;
    setStringField(p->typeName, typeName);
    p->address = actual;
    p->processType = type;
    p->currentStackInfo = stack;
    p->runningData = data;
    p->runningDataAddress = dataAddress;
    p->processId = id;
}

void DesignElementPointer::resetMBDynamicProcessMapping() const {
    // The name maps belong to the design memory, and only the design top gives access to them.
    // recordOf() has validated the pointer, so live() can be used without another null test.
    if (recordOf(bit(DesignElementKinds::DesignTop)) != nullptr)
        live()->resetMBDynamicProcessMapping();
}

void DesignElementPointer::addMBDynamicProcessMapping(const char* path, const char* name) const {
    if (recordOf(bit(DesignElementKinds::DesignTop)) != nullptr)
        live()->addMBDynamicProcessMapping(path, name);
}

String DesignElementPointer::getProcessNameByHierarchicalPath(const char* path) const {
    // Any element other than a valid design top answers an empty string instead of failing.
    if (recordOf(bit(DesignElementKinds::DesignTop)) == nullptr) return String();
    return live()->findMBDynamicProcessNameByPath(path);
}

// The reverse lookup of getProcessNameByHierarchicalPath(): it starts from the name and has the
// same design-top condition.
String DesignElementPointer::getProcessHierarchicalPathByActual(const char* name) const {
    if (recordOf(bit(DesignElementKinds::DesignTop)) == nullptr) return String();
    return live()->findMBDynamicProcessNameByActual(name);
}

}  // namespace design
}  // namespace _jyx_telva_v2
