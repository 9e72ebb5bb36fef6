// The element records of a design database: one record per design element in
// the design memory's indexed memory (storage/indexed_memory/IndexedMemory.h).
// They are written into the ".dgn" file as part of the indexed-memory image
// and read back unchanged, so this layout is the file format.
//
// Storage conventions (records laid over indexed-memory slots, like
// types/TypeRecords.h; offsets checked by static assertions in
// DesignRecords.cc):
//   - A record is one slot addressed by its 32-bit handle; 0 is no element.
//   - Integers are 32-bit little-endian unless the width is 1; padding bytes
//     are never read.
//   - A string field is the handle of an interned counted string
//     (storage/indexed_memory/CountedString.h), 0 for the null string; the
//     record owns one reference.
//   - An address field is a 32-bit address in the simulated program.
//   - An element field is the handle of another record.
//   - A list field is an ExternalElementList (first node, last node; each
//     node 8 bytes: element handle, next node) in insertion order.
//   - Everything is resolved through IndexedMemory::current: code reading
//     records runs in a SetCurrentDesignMemory scope.
//
// Layouts (offset: width field):
//
//   DesignElement (base, 36 bytes; kinds 4, 14, 15 and 17 are exactly this)
//     0: 1 kind   1: 3 padding   4: identifier   8: base name (string)
//     12: type name (string, the types database's key)   16: field name
//     (string)   20: field struct name (string)   24: instance name (string)
//     28: address   32: parent (element)
//   Channel start (kinds 2, 3, 8, 9; Channel, kind 8, is exactly this: 64)
//     36: sensitive processes (list)   44: bound ports (list)
//     52: exports (list)   60: interface address
//   ScInterface (9, 72): 64: next linked (element)  68: previous linked
//   HierarchicalChannel (2, 72): 64: sub-kind   68: module (element)
//   PrimitiveChannel (3, 84): 64: sub-kind   68: channel address
//     72: default event address   76: posedge event   80: negedge event
//   FifoChannel (3 with sub-kind 5 or 11, 88): 84: FIFO size
//   Port (0, 76): 36: port sub-kind   40: bound hierarchical channels (list)
//     48: bound primitive channels (list)   56: bound channels (list)
//     64: bound sc_interface objects (list)   72: interface type name
//   TLMInitiatorSocket (12, 100): the Port fields, then 76: socket pairs
//     (list)   84: initiator socket sub-kind   88: attributes (list)
//     96: parent socket (element)
//   Export (7, 56): 36: 1 TLM target socket export flag   37: 3 padding
//     40: bound hierarchical channel   44: bound primitive channel
//     48: bound channel   52: bound sc_interface object (elements; at most
//     one is non-zero)
//   TLMTargetSocket (13, 80): the Export fields, then 56: socket pairs (list)
//     64: target socket sub-kind   68: attributes (list)   76: parent socket
//   Module (1, 196) and Design (6, the design top, 200):
//     36 ports   44 exports   52 TLM initiator sockets   60 TLM target
//     sockets   68 initiator socket exports   76 target socket ports
//     84 unknown objects   92 instantiated modules   100 primitive channels
//     108 channels   116 sc_interface objects   124 events   132 attributes
//     140 processes   148 MB dynamic processes (all lists)
//     156: hierarchical channel (element)   160: corresponding function name
//     164: module sub-kind   168, 172: MB name maps (0 in every record: the
//     maps live beside the design memory, design/DesignMemory.h)
//     176: register objects (list)   184: library   188: vendor
//     192: version (strings)   Design only: 196: 1 path separator (0 reads
//     as ".")   197: 3 padding
//   Process (5, 100): 36: process type   40: 8 current stack information
//     48: 36 running data (nine words)   84: running-data address
//     88: process identifier (0 elaborated, 1 with address 0 a placeholder
//     created in advance, else dynamic)   92: dynamic processes (list)
//   ScEvent (10, 52): 36: 12 running data (three words)
//     48: running-data address
//   ScObjectAttribute (11, 60): 36: data type name (string)   40: data
//     address   44: data length address   48: attribute sub-kind
//     52: bus width   56: bit width for the signal protocol
//   TLMSocketPair (16, 52): 36: initiator socket   40: target socket
//     44: forward interface   48: backward interface (elements)
//
// The record a kind needs is given by requiredRecordSize; a record read from
// a file is used only after design/DesignValidation.cc has checked it.
#ifndef DESIGN_DESIGNRECORDS_H
#define DESIGN_DESIGNRECORDS_H

#include <cstdint>

#include "access/Light.h"
#include "design/DesignElementKinds.h"
#include "storage/indexed_memory/ElementList.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace indexed_memory {
class IndexedMemory;
}
}  // namespace _jyx_telva_utl

namespace _jyx_telva_tcl {
namespace utl {
class TclObject;
}
}  // namespace _jyx_telva_tcl

namespace _jyx_telva_v2 {
namespace design {

class DesignMemory;
class DesignElementPointer;

typedef _jyx_telva_utl::Collector<const DesignElementPointer&> ElementCollector;
typedef _jyx_telva_utl::Collector<const _jyx_telva_utl::String&> PathCollector;
typedef _jyx_telva_utl::Collector<uint32_t> HandleCollector;

namespace ondisk {

struct DesignElement;
typedef _jyx_telva_utl::indexed_memory::ExternalElementList<DesignElement> ElementList;

// The bytes a record of `kind` needs (FIFO sub-kinds of kind 3 need 88); 0
// for a kind byte above 17.
uint32_t requiredRecordSize(uint8_t kind, uint32_t primitiveSubKind = 0);

// The text of the string handle `handle` in the current indexed memory, or
// null.
const char* stringText(uint32_t handle);
// Sets the string field `field` to `text` (interned), releasing the old
// string, only when the texts differ (null-safe).
void setStringField(uint32_t& field, const char* text);
// Whether two texts are equal: both null, or equal bytes.
bool sameText(const char* a, const char* b);

struct DesignElement {
    uint8_t kind;
    uint8_t padding[3];
    uint32_t identifier;
    uint32_t basename;
    uint32_t typeName;
    uint32_t fieldName;
    uint32_t fieldStructName;
    uint32_t instanceName;
    uint32_t address;
    uint32_t parent;

    const char* getBasename() const { return stringText(basename); }
    const char* getTypename() const { return stringText(typeName); }
    // Depth: 1 without a parent that resolves, else 1 + the parents that
    // resolve on the way up.
    int getLevelInHierarchy() const;
    // The hierarchical path (null for the design top, for a parent that does
    // not resolve, or without `memory`).
    _jyx_telva_utl::String getPath(DesignMemory* memory) const;
    // The child with base name `name`: the record (null when none) and its
    // handle through `handle` when given.
    DesignElement* find(const char* name, uint32_t* handle = nullptr) const;
    // Default-name tests: `text` contains `prefix` and what follows the last
    // occurrence is non-empty decimal digits.
    static bool hasDefaultSystemcPattern(const char* text, const char* prefix);
    // Whether `text` is a default SystemC name for this record's kind.
    bool isDefaultSystemCName(const char* text) const;
    // Replaces a default instance name by `name` (when they differ).
    void updateInstanceName(const char* name);
    // Sensitive processes of a hierarchical or primitive channel.
    bool getSensitivity(DesignMemory* memory, ElementCollector& out) const;

    // Hands the elements of `list` to `out` in order; false when `out`
    // stopped it.
    static bool pushListElements(DesignMemory* memory, const ElementList& list,
                                 ElementCollector& out);
    static _jyx_telva_utl::indexed_memory::IndexedMemory* getIndexedMemory();

    // Releases the five string fields (instance name first, base name last).
    void releaseStrings();
};

struct DesignElementWithProcessesPortsAndExports : DesignElement {
    ElementList sensitiveProcesses;
    ElementList boundPorts;
    ElementList exports;
    uint32_t interfaceAddress;

    bool getSensitivity(DesignMemory* memory, ElementCollector& out) const {
        return pushListElements(memory, sensitiveProcesses, out);
    }
    bool getExports(DesignMemory* memory, ElementCollector& out) const {
        return pushListElements(memory, exports, out);
    }
};

struct Channel : DesignElementWithProcessesPortsAndExports {};

struct ScInterface : DesignElementWithProcessesPortsAndExports {
    uint32_t nextLinked;
    uint32_t previousLinked;

    // Exports along the linked chain: predecessors (nearest first), own,
    // successors.
    void getExports(DesignMemory* memory, ElementCollector& out) const;
};

struct HierarchicalChannel : DesignElementWithProcessesPortsAndExports {
    uint32_t subKind;
    uint32_t module;
    struct Module* getModule() const;
};

struct PrimitiveChannel : DesignElementWithProcessesPortsAndExports {
    uint32_t subKind;
    uint32_t channelAddress;
    uint32_t defaultEventAddress;
    uint32_t posedgeEventAddress;
    uint32_t negedgeEventAddress;
};

struct FifoChannel : PrimitiveChannel {
    uint32_t fifoSize;
};

struct Port : DesignElement {
    uint32_t portSubKind;
    ElementList hierarchicalChannels;
    ElementList primitiveChannels;
    ElementList channels;
    ElementList scInterfaces;
    uint32_t interfaceTypeName;

    const char* getInterfaceTypeName() const { return stringText(interfaceTypeName); }
    DesignElement* find(const char* name, uint32_t* handle = nullptr) const;
    void getInterfaces(DesignMemory* memory, ElementCollector& out) const;
    void getPrimitiveChannels(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, primitiveChannels, out);
    }
    void getPrimitiveChannelIndexes(HandleCollector& out) const;
};

struct TLMInitiatorSocket : Port {
    ElementList socketPairs;
    uint32_t initiatorSubKind;
    ElementList attributes;
    uint32_t parentSocket;

    void getSocketPairs(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, socketPairs, out);
    }
    void getScObjectAttributes(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, attributes, out);
    }
};

struct Export : DesignElement {
    uint8_t tlmTargetSocketExport;
    uint8_t padding2[3];
    uint32_t hierarchicalChannel;
    uint32_t primitiveChannel;
    uint32_t channel;
    uint32_t scInterface;

    // The first non-zero bound field (hierarchical channel, primitive
    // channel, channel, sc_interface object), 0 when none.
    uint32_t getInterfaceIndex() const;
    // The first bound field that resolves to a record, or null.
    DesignElement* getInterface() const;
};

struct TLMTargetSocket : Export {
    ElementList socketPairs;
    uint32_t targetSubKind;
    ElementList attributes;
    uint32_t parentSocket;

    void getSocketPairs(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, socketPairs, out);
    }
    void getScObjectAttributes(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, attributes, out);
    }
};

struct Module : DesignElement {
    ElementList ports;
    ElementList exports;
    ElementList initiatorSockets;
    ElementList targetSockets;
    ElementList initiatorSocketExports;
    ElementList targetSocketPorts;
    ElementList unknownObjects;
    ElementList instantiatedModules;
    ElementList primitiveChannels;
    ElementList channels;
    ElementList scInterfaces;
    ElementList events;
    ElementList attributes;
    ElementList processes;
    ElementList mbDynamicProcesses;
    uint32_t hierarchicalChannel;
    uint32_t correspondingFunctionName;
    uint32_t moduleSubKind;
    uint32_t pathToNameMap;  // 0 in every record: see the file comment
    uint32_t nameToPathMap;  // 0 in every record
    ElementList mbRegisters;
    uint32_t library;
    uint32_t vendor;
    uint32_t version;

    DesignElement* find(const char* name, uint32_t* handle = nullptr) const;
    // The children: processes, MB dynamic processes, primitive channels,
    // modules, ports, exports, the four socket lists, channels,
    // attributes, events, registers, then the unknown objects (every
    // object of the program is a design object: an sc_vector is one); the
    // sc_interface objects are their ports' and exports'.
    void getChildren(DesignMemory* memory, ElementCollector& out) const;
    void getPorts(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, ports, out);
    }
    void getPorts(HandleCollector& out) const;
    void getProcesses(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, processes, out);
    }
    void getDynamicProcesses(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, mbDynamicProcesses, out);
    }
    void getInstantiatedModules(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, instantiatedModules, out);
    }
    void getScObjectAttributes(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, attributes, out);
    }
    void getMbRegisters(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, mbRegisters, out);
    }
    void getTLMTargetSockets(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, targetSockets, out);
    }
    void getTLMInitiatorSockets(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, initiatorSockets, out);
    }
    void getSockets(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, targetSockets, out);
        pushListElements(memory, initiatorSockets, out);
    }
    // Paths of every process (threads only) in the subtree, MB dynamic
    // processes by their mapped names; false when `out` stopped the walk.
    bool getProcessPathsInSubtree(DesignMemory* memory, PathCollector& out) const;
    bool getThreadPathsInSubtree(DesignMemory* memory, PathCollector& out) const;

    HierarchicalChannel* getHierarchicalChannel() const;
};

struct Design : Module {
    char separator;
    uint8_t padding3[3];

    // Walks the Tcl list `path` of base names from this record; null when a
    // component finds nothing. `handle` is written only when a child is
    // found.
    DesignElement* getElement(const _jyx_telva_tcl::utl::TclObject& path, uint32_t* handle) const;
};

struct Process : DesignElement {
    uint32_t processType;
    access::light::CurrentStackInfo currentStackInfo;
    access::light::ProcessRunningData runningData;
    uint32_t runningDataAddress;
    uint32_t processId;
    ElementList dynamicProcesses;

    void getDynamicProcesses(DesignMemory* memory, ElementCollector& out) const {
        pushListElements(memory, dynamicProcesses, out);
    }
    bool getProcessPathsInSubtree(DesignMemory* memory, PathCollector& out, bool threads) const;
};

struct ScEvent : DesignElement {
    access::light::EventRunningData runningData;
    uint32_t runningDataAddress;
};

struct ScObjectAttribute : DesignElement {
    uint32_t dataTypeName;
    uint32_t dataAddress;
    uint32_t dataLengthAddress;
    uint32_t attributeSubKind;
    uint32_t busWidth;
    uint32_t bitWidthForSignalProtocol;

    const char* getDataTypeName() const { return stringText(dataTypeName); }
};

struct TLMSocketPair : DesignElement {
    uint32_t initiatorSocket;
    uint32_t targetSocket;
    uint32_t forwardInterface;
    uint32_t backwardInterface;
};

struct MbRegister : DesignElement {};

// The socket-pair list (`pairs`) or the attribute list of a TLM initiator
// or target socket, for the linker to append to; null for records of other
// kinds. Readers push them through the sockets' getSocketPairs and
// getScObjectAttributes.
ElementList* socketList(DesignElement* record, bool pairs);

// The record of `handle` in the current indexed memory when its slot holds
// `bytes` bytes and it is in use; null otherwise (never throws).
DesignElement* resolve(uint32_t handle, uint32_t bytes = sizeof(DesignElement));

}  // namespace ondisk
}  // namespace design
}  // namespace _jyx_telva_v2

#endif  // DESIGN_DESIGNRECORDS_H
