// Design element records: layout checks and the operations that work on
// records directly (layouts in DesignRecords.h).
#include "design/DesignRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "design/DesignElementPointer.h"
#include "design/DesignMemory.h"
#include "storage/indexed_memory/CountedString.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "tcl/TclObject.h"
#include "utl/StringBuffer.h"

// offsetof on the derived record classes is supported by both compilers.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace _jyx_telva_v2 {
namespace design {
namespace ondisk {

using _jyx_telva_utl::String;
using _jyx_telva_utl::indexed_memory::CountedString;
using _jyx_telva_utl::indexed_memory::CountedStringHandle;
using _jyx_telva_utl::indexed_memory::IndexedMemory;

// clang-format off
static_assert(sizeof(DesignElement) == 36 && offsetof(DesignElement, identifier) == 4 &&
              offsetof(DesignElement, basename) == 8 && offsetof(DesignElement, typeName) == 12 &&
              offsetof(DesignElement, fieldName) == 16 &&
              offsetof(DesignElement, fieldStructName) == 20 &&
              offsetof(DesignElement, instanceName) == 24 &&
              offsetof(DesignElement, address) == 28 && offsetof(DesignElement, parent) == 32,
              "base record");
// The arithmetic behind these offsets: a 36-byte base, three 8-byte lists at 36, 44 and 52, and a
// 4-byte address at 60 make 64. The interface, hierarchical channel and primitive channel records
// checked below put their first own field at 64, so a word added here moves their fields too and
// changes what an existing file means.
static_assert(sizeof(Channel) == 64 &&
              offsetof(DesignElementWithProcessesPortsAndExports, sensitiveProcesses) == 36 &&
              offsetof(DesignElementWithProcessesPortsAndExports, boundPorts) == 44 &&
              offsetof(DesignElementWithProcessesPortsAndExports, exports) == 52 &&
              offsetof(DesignElementWithProcessesPortsAndExports, interfaceAddress) == 60,
              "channel start");
static_assert(sizeof(ScInterface) == 72 && offsetof(ScInterface, nextLinked) == 64 &&
              offsetof(ScInterface, previousLinked) == 68, "sc_interface");
static_assert(sizeof(HierarchicalChannel) == 72 && offsetof(HierarchicalChannel, subKind) == 64 &&
              offsetof(HierarchicalChannel, module) == 68, "hierarchical channel");
static_assert(sizeof(PrimitiveChannel) == 84 && offsetof(PrimitiveChannel, subKind) == 64 &&
              offsetof(PrimitiveChannel, channelAddress) == 68 &&
              offsetof(PrimitiveChannel, defaultEventAddress) == 72 &&
              offsetof(PrimitiveChannel, posedgeEventAddress) == 76 &&
              offsetof(PrimitiveChannel, negedgeEventAddress) == 80, "primitive channel");
// One word beyond the 84 bytes of a primitive channel. The kind number is the same for both, so
// only the sub-kind tells a reader that the slot must hold 88 bytes.
static_assert(sizeof(FifoChannel) == 88 && offsetof(FifoChannel, fifoSize) == 84, "FIFO");
static_assert(sizeof(Port) == 76 && offsetof(Port, portSubKind) == 36 &&
              offsetof(Port, hierarchicalChannels) == 40 &&
              offsetof(Port, primitiveChannels) == 48 && offsetof(Port, channels) == 56 &&
              offsetof(Port, scInterfaces) == 64 && offsetof(Port, interfaceTypeName) == 72,
              "port");
static_assert(sizeof(TLMInitiatorSocket) == 100 &&
              offsetof(TLMInitiatorSocket, socketPairs) == 76 &&
              offsetof(TLMInitiatorSocket, initiatorSubKind) == 84 &&
              offsetof(TLMInitiatorSocket, attributes) == 88 &&
              offsetof(TLMInitiatorSocket, parentSocket) == 96, "initiator socket");
static_assert(sizeof(Export) == 56 && offsetof(Export, tlmTargetSocketExport) == 36 &&
              offsetof(Export, hierarchicalChannel) == 40 &&
              offsetof(Export, primitiveChannel) == 44 && offsetof(Export, channel) == 48 &&
              offsetof(Export, scInterface) == 52, "export");
static_assert(sizeof(TLMTargetSocket) == 80 && offsetof(TLMTargetSocket, socketPairs) == 56 &&
              offsetof(TLMTargetSocket, targetSubKind) == 64 &&
              offsetof(TLMTargetSocket, attributes) == 68 &&
              offsetof(TLMTargetSocket, parentSocket) == 76, "target socket");
// Fifteen 8-byte lists run without a gap from 36 to 156, followed by single words. The sixteenth
// list, mbRegisters, stands apart at 176, so code that steps over the lists as one array would
// miss it.
static_assert(sizeof(Module) == 196 && offsetof(Module, ports) == 36 &&
              offsetof(Module, exports) == 44 && offsetof(Module, initiatorSockets) == 52 &&
              offsetof(Module, targetSockets) == 60 &&
              offsetof(Module, initiatorSocketExports) == 68 &&
              offsetof(Module, targetSocketPorts) == 76 && offsetof(Module, unknownObjects) == 84 &&
              offsetof(Module, instantiatedModules) == 92 &&
              offsetof(Module, primitiveChannels) == 100 && offsetof(Module, channels) == 108 &&
              offsetof(Module, scInterfaces) == 116 && offsetof(Module, events) == 124 &&
              offsetof(Module, attributes) == 132 && offsetof(Module, processes) == 140 &&
              offsetof(Module, mbDynamicProcesses) == 148 &&
              offsetof(Module, hierarchicalChannel) == 156 &&
              offsetof(Module, correspondingFunctionName) == 160 &&
              offsetof(Module, moduleSubKind) == 164 && offsetof(Module, pathToNameMap) == 168 &&
              offsetof(Module, nameToPathMap) == 172 && offsetof(Module, mbRegisters) == 176 &&
              offsetof(Module, library) == 184 && offsetof(Module, vendor) == 188 &&
              offsetof(Module, version) == 192, "module");
// The design top is a whole Module record plus one word at 196. That shared start is what lets
// find and the path walks treat a top as a Module.
static_assert(sizeof(Design) == 200 && offsetof(Design, separator) == 196, "design top");
// The stack information takes 8 bytes (40 to 48) and the running data 36 (48 to 84). Both are
// structures declared elsewhere, so a change to either one shows up here as a failed offset.
static_assert(sizeof(Process) == 100 && offsetof(Process, processType) == 36 &&
              offsetof(Process, currentStackInfo) == 40 && offsetof(Process, runningData) == 48 &&
              offsetof(Process, runningDataAddress) == 84 && offsetof(Process, processId) == 88 &&
              offsetof(Process, dynamicProcesses) == 92, "process");
static_assert(sizeof(ScEvent) == 52 && offsetof(ScEvent, runningData) == 36 &&
              offsetof(ScEvent, runningDataAddress) == 48, "event");
static_assert(sizeof(ScObjectAttribute) == 60 && offsetof(ScObjectAttribute, dataTypeName) == 36 &&
              offsetof(ScObjectAttribute, dataAddress) == 40 &&
              offsetof(ScObjectAttribute, dataLengthAddress) == 44 &&
              offsetof(ScObjectAttribute, attributeSubKind) == 48 &&
              offsetof(ScObjectAttribute, busWidth) == 52 &&
              offsetof(ScObjectAttribute, bitWidthForSignalProtocol) == 56, "attribute");
static_assert(sizeof(TLMSocketPair) == 52 && offsetof(TLMSocketPair, initiatorSocket) == 36 &&
              offsetof(TLMSocketPair, targetSocket) == 40 &&
              offsetof(TLMSocketPair, forwardInterface) == 44 &&
              offsetof(TLMSocketPair, backwardInterface) == 48, "socket pair");
// clang-format on

uint32_t requiredRecordSize(uint8_t kind, uint32_t primitiveSubKind) {
    // clang-format off
    static const uint8_t sizes[DesignElementKinds::kKindCount] = {
        76,  // 0 port
        196, // 1 module
        72,  // 2 hierarchical channel
        84,  // 3 primitive channel (88 for a FIFO)
        36,  // 4 unknown object
        100, // 5 process
        200, // 6 design top
        56,  // 7 export
        64,  // 8 channel
        72,  // 9 sc_interface
        52,  // 10 event
        60,  // 11 attribute
        100, // 12 TLM initiator socket
        80,  // 13 TLM target socket
        36,  // 14 initiator socket export (base record only)
        36,  // 15 target socket port (base record only)
        52,  // 16 socket pair
        36,  // 17 register object
    };
    // clang-format on
    if (kind >= DesignElementKinds::kKindCount) return 0;
    // The sub-kind counts only for primitive channels and is ignored for other kinds. It lies at
    // offset 64, inside the 84 bytes common to both forms, so it can be read before it is known
    // whether the slot must hold 88.
    if (kind == DesignElementKinds::PrimitiveChannel &&
        DesignElementKinds::isFifoSubKind(primitiveSubKind))
        return sizeof(FifoChannel);
    // The entries are bytes, which is enough for 200, the largest size in the table. A record of
    // more than 255 bytes would need a wider entry type. An unknown kind has already returned 0,
    // which is no valid record size.
    return sizes[kind];
}

// Picks the pair list when `pairs` is true and the attribute list otherwise. The two socket kinds
// keep these lists at different offsets (76 and 88 against 56 and 68), so the kind must be tested
// before the cast. The result points into the record itself, and null means the element is not a
// socket.
ElementList* socketList(DesignElement* record, bool pairs) {
    if (record == nullptr) return nullptr;
    if (record->kind == DesignElementKinds::TLMInitiatorSocket) {
        auto* socket = static_cast<TLMInitiatorSocket*>(record);
        return pairs ? &socket->socketPairs : &socket->attributes;
    }
    if (record->kind == DesignElementKinds::TLMTargetSocket) {
        auto* socket = static_cast<TLMTargetSocket*>(record);
        return pairs ? &socket->socketPairs : &socket->attributes;
    }
    return nullptr;
}

// Turns a handle into a record of the current indexed memory, so the owning design memory must be
// current around every use. Null means no current memory, a dead handle or a slot smaller than
// `bytes`; with sizeof(Module), for instance, a slot under 196 bytes is refused. The kind is not
// looked at: callers that cast the result rely on the lists and links holding the right kinds.
DesignElement* resolve(uint32_t handle, uint32_t bytes) {
    IndexedMemory* heap = IndexedMemory::current;
    if (heap == nullptr || !heap->isLiveHandle(handle, bytes)) return nullptr;
    return static_cast<DesignElement*>(heap->deref(handle));
}

const char* stringText(uint32_t handle) {
    IndexedMemory* heap = IndexedMemory::current;
    const std::size_t header = sizeof(_jyx_telva_utl::indexed_memory::CountedStringRecord);
    // The extra byte asks for room for at least the closing NUL, so `room` below is at least 1 and
    // cannot wrap around.
    if (handle == 0 || heap == nullptr || !heap->isLiveHandle(handle, header + 1)) return nullptr;
    auto* record =
        static_cast<_jyx_telva_utl::indexed_memory::CountedStringRecord*>(heap->deref(handle));
    const std::size_t room = heap->getSlotSize(handle) - header;
    // A text without its end inside the slot (damage) reads as no text.
    if (strnlen(record->getText(), room) == room) return nullptr;
    return record->getText();
}

// Null equals only null, so a missing text and an empty one are different. The test also keeps
// null away from strcmp, whose behaviour on it is undefined.
bool sameText(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

void setStringField(uint32_t& field, const char* text) {
    // Equal text returns before anything is released. This matters when `text` is the pointer
    // stringText gave for this same field, because the release below could free the very
    // characters about to be copied.
    if (sameText(stringText(field), text)) return;
    CountedString::removeSpecialCountedString(CountedStringHandle(field));
    // Cleared before the new string is made: if that throws, the field holds 0 and not a handle
    // whose reference has already been given up.
    field = 0;
    CountedString holder;
    holder.doSet(text);
    // The field takes a reference of its own; the holder's goes with it.
    field = holder.createSpecialCountedString().getIndex();
}

IndexedMemory* DesignElement::getIndexedMemory() { return IndexedMemory::current; }

// Gives back the references held by the five string fields of the base record and zeroes each one,
// so that no reference is released twice. String fields added by derived records, such as
// interfaceTypeName of a port, are not touched here.
void DesignElement::releaseStrings() {
    uint32_t* fields[] = {&instanceName, &fieldStructName, &fieldName, &typeName, &basename};
    for (uint32_t* field : fields) {
        CountedString::removeSpecialCountedString(CountedStringHandle(*field));
        *field = 0;
    }
}

// Counts the element itself, so the design top is level 1, a module directly below it 2 and a port
// of that module 3. The walk follows the parent words alone; unlike getPath it does not replace a
// hierarchical channel by its module. A parent that does not resolve ends the count at the level
// reached so far.
int DesignElement::getLevelInHierarchy() const {
    // Parent chains of a validated memory end; the bound guards a memory
    // damaged after reading.
    int level = 1;
    uint32_t parentHandle = parent;
    for (int steps = 0; parentHandle != 0 && steps < (1 << 26); ++steps) {
        const DesignElement* up = resolve(parentHandle);
        if (up == nullptr) break;
        ++level;
        parentHandle = up->parent;
    }
    return level;
}

// Collects the elements from the bottom up and writes them in reverse. For a process "run" in
// module "cpu" below the top, the chain is run, cpu and the result "cpu.run" with a "." separator.
// The top's own name is left out, and the path of the top itself is the null string.
String DesignElement::getPath(DesignMemory* memory) const {
    // Up the parents to the first element without a path (the design top,
    // or one whose parent does not resolve); a hierarchical channel stands
    // for its module. Iterative: hierarchies can be deeper than the stack.
    std::vector<const DesignElement*> chain;
    const DesignElement* at = this;
    for (int steps = 0; steps < (1 << 26); ++steps) {
        // The channel is replaced without being pushed, so its module's base name appears in the
        // path and its own does not. The replacement uses up a step of the bound, which means a
        // channel and a module that lead to each other still end the loop.
        if (at->kind == DesignElementKinds::HierarchicalChannel) {
            at = static_cast<const HierarchicalChannel*>(at)->getModule();
            if (at == nullptr) break;
            continue;
        }
        const DesignElement* up =
            at->parent == 0 || memory == nullptr ? nullptr : resolve(at->parent);
        // Leaving before the push is what keeps the topmost element out of the path.
        if (up == nullptr) break;
        chain.push_back(at);
        at = up;
    }
    // With a null memory no parent is looked up and the chain stays empty, so the use of `memory`
    // after this line never meets null.
    if (chain.empty()) return String();
    // The parents were resolved in the current indexed memory while the separator comes from
    // `memory`, so the two must belong together.
    const char separator = memory->getScPathSeparator();
    _jyx_telva_utl::StringBuffer path(80);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Testing the length rather than the position means that an empty first name does not
        // leave a separator at the front.
        if (path.getLength() != 0) path << separator;
        path << (*it)->getBasename();
    }
    return path.makeString();
}

namespace {

// The first record of `list` whose base name is `name`.
DesignElement* findInList(const ElementList& list, const char* name, uint32_t* handle) {
    for (ElementList::Iterator it(list); !it.isEnd(); ++it) {
        DesignElement* child = resolve(it.getIndex().getIndex());
        // The first match in list order wins when names repeat. A null name matches a child
        // without a base name, since sameText treats two nulls as equal.
        if (child != nullptr && sameText(child->getBasename(), name)) {
            // Written only on a hit; after a miss the caller's variable keeps its earlier value.
            if (handle != nullptr) *handle = it.getIndex().getIndex();
            return child;
        }
    }
    return nullptr;
}

}  // namespace

// Looks one level down, not through the subtree. Only ports, modules and the design top are
// searched; sockets, exports and hierarchical channels give null, and a channel is not exchanged
// for its module as it is in getPath.
DesignElement* DesignElement::find(const char* name, uint32_t* handle) const {
    switch (kind) {
        case DesignElementKinds::Port:
            return static_cast<const Port*>(this)->find(name, handle);
        case DesignElementKinds::Module:
        case DesignElementKinds::DesignTop:
            return static_cast<const Module*>(this)->find(name, handle);
        default:
            return nullptr;
    }
}

DesignElement* Port::find(const char* name, uint32_t* handle) const {
    for (const ElementList* list :
         {&hierarchicalChannels, &primitiveChannels, &channels, &scInterfaces}) {
        if (DesignElement* found = findInList(*list, name, handle)) return found;
    }
    return nullptr;
}

// The order of the lists decides between equal names: a process "x" hides a port "x". MB dynamic
// processes and registers are not searched, although getChildren passes them on.
DesignElement* Module::find(const char* name, uint32_t* handle) const {
    for (const ElementList* list :
         {&processes, &primitiveChannels, &instantiatedModules, &ports, &exports, &initiatorSockets,
          &targetSockets, &initiatorSocketExports, &targetSocketPorts, &channels, &scInterfaces,
          &events, &attributes, &unknownObjects}) {
        if (DesignElement* found = findInList(*list, name, handle)) return found;
    }
    return nullptr;
}

// Takes one name per list element and goes down one level for each. An empty path returns the top
// itself and leaves `handle` unwritten. Each step that succeeds overwrites `handle`, so for {cpu
// run} with no "run" the result is null while `handle` holds the one for "cpu"; callers must go by
// the returned pointer.
DesignElement* Design::getElement(const _jyx_telva_tcl::utl::TclObject& path,
                                  uint32_t* handle) const {
    const DesignElement* current = this;
    int count = path.getElementCount();
    for (int i = 0; i < count; ++i) {
        _jyx_telva_tcl::utl::TclObject component = path.getElement(i);
        current = current->find(component.getString(), handle);
        if (current == nullptr) return nullptr;
    }
    return const_cast<DesignElement*>(current);
}

// True when the last occurrence of `prefix` is followed by digits, at least one, up to the end.
// Text in front is allowed: with "signal_", both "signal_12" and "top.signal_12" match, while
// "signal_" and "signal_1a" do not.
bool DesignElement::hasDefaultSystemcPattern(const char* text, const char* prefix) {
    // A null prefix is an ordinary argument, since the table in isDefaultSystemCName has entries
    // without one. An empty prefix has to be refused because strstr finds it at the closing NUL as
    // well, and the next search would start beyond the text.
    if (text == nullptr || prefix == nullptr || *prefix == '\0') return false;
    const char* last = nullptr;
    // The last occurrence is the one that counts: in "signal_signal_3" the first is followed by
    // "signal_3", which is not a number.
    for (const char* at = std::strstr(text, prefix); at != nullptr;
         at = std::strstr(at + 1, prefix))
        last = at;
    if (last == nullptr) return false;
    const char* digits = last + std::strlen(prefix);
    if (*digits == '\0') return false;
    for (; *digits != '\0'; ++digits)
        if (*digits < '0' || *digits > '9') return false;
    return true;
}

bool DesignElement::isDefaultSystemCName(const char* text) const {
    if (hasDefaultSystemcPattern(text, "object_")) return true;
    switch (kind) {
        case DesignElementKinds::Port:
            return hasDefaultSystemcPattern(text, "port_");
        case DesignElementKinds::PrimitiveChannel: {
            static const char* const prefixes[] = {nullptr,      "signal_",     "signal_resolved_",
                                                   "signal_rv_", "buffer_",     "fifo_",
                                                   "mutex_",     "semaphore_",  nullptr,
                                                   "clock_",     "ac_channel_", "fifo_"};
            // The sub-kind is the index into the table: 1 gives "signal_", 5 and 11 both give
            // "fifo_", and 0 and 8 have no prefix and so never match.
            uint32_t sub = static_cast<const PrimitiveChannel*>(this)->subKind;
            // This sub-kind has two possible prefixes and is settled before the table is used.
            // Here "sc_signal_4" and "fifo_4" count as defaults, but a plain "signal_4" does not.
            if (sub == DesignElementKinds::SignalOrFifoNamed)
                return hasDefaultSystemcPattern(text, "sc_signal_") ||
                       hasDefaultSystemcPattern(text, "fifo_");
            // The bound comes first because the sub-kind is a stored word and the table has
            // exactly 12 entries.
            return sub < 12 && hasDefaultSystemcPattern(text, prefixes[sub]);
        }
        case DesignElementKinds::Export:
            return hasDefaultSystemcPattern(text, "export_");
        case DesignElementKinds::Channel:
            return hasDefaultSystemcPattern(text, "signal_");
        case DesignElementKinds::ScEvent:
            return hasDefaultSystemcPattern(text, "event_");
        case DesignElementKinds::ScObjectAttribute:
            return hasDefaultSystemcPattern(text, "sc_object_attribute_");
        case DesignElementKinds::MbRegister:
            return hasDefaultSystemcPattern(text, "signal_");
        default:
            return false;
    }
}

// Replaces only a generated name. An event with the instance name "event_3" takes "done", and a
// later call with another name leaves "done" in place. An element with no instance name keeps
// none, because null does not count as a default.
void DesignElement::updateInstanceName(const char* name) {
    const char* current = stringText(instanceName);
    if (isDefaultSystemCName(current) && !sameText(current, name))
        setStringField(instanceName, name);
}

// For other kinds true means that the walk ended normally with nothing to add, not that something
// was found. Plain channels and interfaces share the same list layout but are answered this way
// too.
bool DesignElement::getSensitivity(DesignMemory* memory, ElementCollector& out) const {
    if (kind != DesignElementKinds::HierarchicalChannel &&
        kind != DesignElementKinds::PrimitiveChannel)
        return true;
    return static_cast<const DesignElementWithProcessesPortsAndExports*>(this)->getSensitivity(
        memory, out);
}

// Stops at the first element the collector refuses and returns false. A handle that does not
// resolve is still passed on, with a null record pointer, so collectors have to expect that.
bool DesignElement::pushListElements(DesignMemory* memory, const ElementList& list,
                                     ElementCollector& out) {
    for (ElementList::Iterator it(list); !it.isEnd(); ++it) {
        uint32_t handle = it.getIndex().getIndex();
        DesignElementPointer element(memory, handle, resolve(handle));
        if (!out.collect(element)) return false;
    }
    return true;
}

// Gathers the exports of all interfaces linked with this one. The earlier links come first,
// nearest first, then this record, then the later ones: asked at C in a chain A, B, C, D, the
// order is B, A, C, D.
void ScInterface::getExports(DesignMemory* memory, ElementCollector& out) const {
    // Chains of a validated memory end and links made here never close one.
    for (const ScInterface* at =
             static_cast<const ScInterface*>(resolve(previousLinked, sizeof(ScInterface)));
         at != nullptr;
         at = static_cast<const ScInterface*>(resolve(at->previousLinked, sizeof(ScInterface))))
        pushListElements(memory, at->exports, out);
    pushListElements(memory, exports, out);
    for (const ScInterface* at =
             static_cast<const ScInterface*>(resolve(nextLinked, sizeof(ScInterface)));
         at != nullptr;
         at = static_cast<const ScInterface*>(resolve(at->nextLinked, sizeof(ScInterface))))
        pushListElements(memory, at->exports, out);
}

// Null when the handle is dead or its slot cannot hold a Module; getPath depends on this to end
// its walk.
Module* HierarchicalChannel::getModule() const {
    return static_cast<Module*>(resolve(module, sizeof(Module)));
}

HierarchicalChannel* Module::getHierarchicalChannel() const {
    return static_cast<HierarchicalChannel*>(
        resolve(hierarchicalChannel, sizeof(HierarchicalChannel)));
}

// The results of the four calls are not looked at, so a refusal ends only the list in hand and the
// collector is asked again for the next one.
void Port::getInterfaces(DesignMemory* memory, ElementCollector& out) const {
    pushListElements(memory, hierarchicalChannels, out);
    pushListElements(memory, primitiveChannels, out);
    pushListElements(memory, channels, out);
    pushListElements(memory, scInterfaces, out);
}

// Passes the stored handles as they are, without resolving them, so a receiver must do its own
// check before using one as a record.
void Port::getPrimitiveChannelIndexes(HandleCollector& out) const {
    for (ElementList::Iterator it(primitiveChannels); !it.isEnd(); ++it)
        if (!out.collect(it.getIndex().getIndex())) return;
}

void Module::getPorts(HandleCollector& out) const {
    for (ElementList::Iterator it(ports); !it.isEnd(); ++it)
        if (!out.collect(it.getIndex().getIndex())) return;
}

// Returns the first word that is set, whether or not it leads to a record. The order is the same
// as in getInterface, but the answers can differ: with a dead handle 40 in primitiveChannel and a
// live 72 in channel, this gives 40 and getInterface gives the record of 72.
uint32_t Export::getInterfaceIndex() const {
    for (uint32_t bound : {hierarchicalChannel, primitiveChannel, channel, scInterface})
        if (bound != 0) return bound;
    return 0;
}

DesignElement* Export::getInterface() const {
    for (uint32_t bound : {hierarchicalChannel, primitiveChannel, channel, scInterface})
        if (DesignElement* found = resolve(bound)) return found;
    return nullptr;
}

// Passes the direct children only, grouped by list. The set is not the one find searches: MB
// dynamic processes and registers are included here, while scInterfaces is left out.
void Module::getChildren(DesignMemory* memory, ElementCollector& out) const {
    for (const ElementList* list :
         {&processes, &mbDynamicProcesses, &primitiveChannels, &instantiatedModules, &ports,
          &exports, &initiatorSockets, &targetSockets, &initiatorSocketExports, &targetSocketPorts,
          &channels, &attributes, &events, &mbRegisters, &unknownObjects})
        pushListElements(memory, *list, out);
}

namespace {

// One process's contribution to a path walk: its path (or `name` when
// given), passed only for threads when `threads`.
bool passProcess(const Process* process, const String& text, PathCollector& out, bool threads) {
    // Skipping returns true, which tells the walk to go on; false comes only from the collector.
    // Callers visit the dynamic processes separately, so a thread started below a skipped method
    // process is still reported.
    if (threads && !DesignElementKinds::isThreadType(process->processType)) return true;
    // getPath gives the null string for a process whose parent does not resolve, and such a
    // process is passed over.
    if (text.isNull()) return true;
    return out.collect(text);
}

}  // namespace

namespace {

// The records of a list of processes, in order.
std::vector<const Process*> processesOf(const ElementList& list) {
    // Handles that do not resolve to a slot of Process size are dropped, so the walks below need
    // no null checks.
    std::vector<const Process*> result;
    for (ElementList::Iterator it(list); !it.isEnd(); ++it) {
        if (auto* p =
                static_cast<const Process*>(resolve(it.getIndex().getIndex(), sizeof(Process))))
            result.push_back(p);
    }
    return result;
}

// The dynamic processes below `process`, depth first in list order (each
// path, then its own dynamic processes), without recursion: hierarchies can
// be deeper than the stack.
bool dynamicPaths(const Process* process, DesignMemory* memory, PathCollector& out, bool threads) {
    // Only processes below `process` are passed; reporting `process` itself is left to the caller.
    std::vector<const Process*> pending = processesOf(process->dynamicProcesses);
    // The vector is used as a stack, so reversing it makes the first list entry come off first.
    // With P1 and P2 in the list and C below P1, the stack goes from P2, P1 to P2, C and then P2,
    // which reports P1, C, P2.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const Process* next = pending.back();
        pending.pop_back();
        if (!passProcess(next, next->getPath(memory), out, threads)) return false;
        std::vector<const Process*> children = processesOf(next->dynamicProcesses);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return true;
}

// The paths of one module's own processes and MB dynamic processes.
bool ownPaths(const Module* module, DesignMemory* memory, PathCollector& out, bool threads) {
    for (const Process* process : processesOf(module->processes)) {
        if (!passProcess(process, process->getPath(memory), out, threads)) return false;
        if (!dynamicPaths(process, memory, out, threads)) return false;
    }
    // An MB dynamic process is reported by its mapped name instead of its path. Without a usable
    // name it is not reported at all.
    for (const Process* process : processesOf(module->mbDynamicProcesses)) {
        String path = process->getPath(memory);
        // Only the design top has the name maps.
        String name = memory == nullptr || module->kind != DesignElementKinds::DesignTop
                          ? String()
                          : memory->findMBDynamicProcessNameByPath(path.c_str());
        if (!name.isNull() && name.length() > 0 && !passProcess(process, name, out, threads))
            return false;
        // Runs whether or not the process had a name, and reports those below it by their real
        // paths.
        if (!dynamicPaths(process, memory, out, threads)) return false;
    }
    return true;
}

// The modules of the subtree, depth first in list order, without recursion.
bool modulePaths(const Module* module, DesignMemory* memory, PathCollector& out, bool threads) {
    std::vector<const Module*> pending{module};
    while (!pending.empty()) {
        const Module* next = pending.back();
        pending.pop_back();
        // A module's own processes are reported before those of its submodules, and a refusal ends
        // the whole walk.
        if (!ownPaths(next, memory, out, threads)) return false;
        std::vector<const Module*> children;
        for (ElementList::Iterator it(next->instantiatedModules); !it.isEnd(); ++it) {
            if (auto* m =
                    static_cast<const Module*>(resolve(it.getIndex().getIndex(), sizeof(Module))))
                children.push_back(m);
        }
        // Pushed in reverse so that the first submodule and everything below it is finished before
        // the second one starts.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return true;
}

}  // namespace

// The process itself is not part of the result, whereas the two Module versions do include the
// module's own processes. False means that the collector stopped the walk.
bool Process::getProcessPathsInSubtree(DesignMemory* memory, PathCollector& out,
                                       bool threads) const {
    return dynamicPaths(this, memory, out, threads);
}

bool Module::getProcessPathsInSubtree(DesignMemory* memory, PathCollector& out) const {
    return modulePaths(this, memory, out, false);
}

// Takes the same walk in the same order as the process version and only leaves out entries that
// are not threads.
bool Module::getThreadPathsInSubtree(DesignMemory* memory, PathCollector& out) const {
    return modulePaths(this, memory, out, true);
}

}  // namespace ondisk
}  // namespace design
}  // namespace _jyx_telva_v2
