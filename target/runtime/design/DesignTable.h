// The elaborated design as the run-time finds it through SystemC's public
// interface: one entry per design element, in the order the writer gives
// them (the design top first, every parent before its children), with the
// values the design database keeps of each.
//
// What becomes what (`DesignTable::walk`, from `sc_get_top_level_objects`
// down `get_child_objects`, with each object's `get_child_events` and
// attributes):
//   process (sc_process_handle valid)    process, type 1 method, 2 clocked
//                                        thread, 3 thread
//   tlm_base_socket_if, initiator        TLM initiator socket (a port)
//   tlm_base_socket_if, target           TLM target socket (an export)
//   sc_module that is an sc_interface    a module and its hierarchical channel
//   TlmTracerBase (a TLM tracer)         module sub-kind 2, with its channel
//   sc_module                            module
//   sc_prim_channel                      primitive channel, sub-kind by kind()
//   sc_port_base                         port, sub-kind by kind(); a socket's
//                                        own port (target side) sub-kind 8
//   sc_export_base                       export
//   any other sc_interface               channel
//   any other sc_object                  unknown object
//   child event                          event
//   attribute                            attribute (of a socket: sub-kind 2)
// A bound interface that is no object of the table (a socket's forward or
// backward implementation) becomes an sc_interface element named
// "object_N" (SystemC's own form of a default name, numbered through the
// design: the namespace shows it under every port and export bound to it,
// and a multiport may be bound to several), its parent the last port or
// export bound to it in entry order (as the design tool links the
// description's lines).
//
// Bindings: a port (and an initiator socket, which is one) records every
// interface it is bound to, in SystemC's order, read through the port's
// interface type (ElementTypes.h: `sc_port_b<IF>::size()` and
// `get_interface(int)`); an export (and a target socket) has one.
//
// Socket pairs: one for every forward interface that an initiator socket is
// bound to and a target socket offers (a multi-passthrough target socket
// offers one per initiator bound to it, its binders; any other target
// socket its export's interface). A pair lists every such socket (the
// database keeps the highest of each side), the forward interface and the
// backward one: the binding of the target socket's own port made with that
// connection (its n-th for the n-th forward interface). So a
// multi-passthrough initiator socket bound to two targets is in two pairs.
//
// Addresses are those of the running program: an object's is its whole
// object (`dynamic_cast<void*>`), an interface address that of its
// sc_interface part, a channel address that of its sc_prim_channel part.
// Processes and events get their run-state records (control/RunState.h):
// the records' words and addresses are the description's running data.
//
// PROBLEM: through `sc_port_base` the public interface gives only a port's
// first binding and their count: a port of an interface type no reader
// knows (a program's own, not registered with `addInterfaceType<IF>()`)
// keeps its first binding, and a note says so when it has more, naming the
// call that registers the type ("PORT: N bindings, only the first
// recorded; to record them all, call
// _jyx_telva_v2::runtime::addInterfaceType<IF>() before sc_start", IF as
// the compiler spells the port's interface type).
// Multi-passthrough target sockets are read for the base protocol only. A
// process's static sensitivity is private to the kernel:
// channels list no sensitive processes. The default, positive- and
// negative-edge events of signals are SystemC's lazily made kernel events:
// asking for them makes them.
#ifndef RUNTIME_DESIGN_DESIGNTABLE_H
#define RUNTIME_DESIGN_DESIGNTABLE_H

#include <cstdint>
#include <map>
#include <string>
#include <systemc>
#include <vector>

#include "control/RunState.h"

namespace _jyx_telva_v2 {
namespace runtime {

// The design database's element kinds.
enum class ElementKind : int {
    Port = 0,
    Module = 1,
    HierarchicalChannel = 2,
    PrimitiveChannel = 3,
    UnknownObject = 4,
    Process = 5,
    Design = 6,
    Export = 7,
    Channel = 8,
    ScInterface = 9,
    Event = 10,
    Attribute = 11,
    InitiatorSocket = 12,
    TargetSocket = 13,
    SocketPair = 16,
};

struct DesignEntry {
    ElementKind kind = ElementKind::UnknownObject;
    // Port, primitive-channel, hierarchical-channel, module, socket or
    // attribute sub-kind; for a process its process type.
    int subKind = 0;
    std::string baseName;
    std::string typeName;  // typeid name of the object's dynamic type
    std::uintptr_t address = 0;
    int parent = -1;  // entry index; -1 for the design top's children

    // Channels (kinds 2, 3, 8, 9): the address of the sc_interface part.
    std::uintptr_t interfaceAddress = 0;
    // Primitive channels.
    std::uintptr_t channelAddress = 0;
    std::uintptr_t defaultEvent = 0;
    std::uintptr_t posedgeEvent = 0;
    std::uintptr_t negedgeEvent = 0;
    bool fifo = false;  // sub-kind 5 or 11: fifoSize is meaningful
    int fifoSize = 0;
    // Hierarchical channel: the module entry that implements it.
    int module = -1;

    // Ports and initiator sockets: the interface type's typeid name.
    std::string interfaceTypeName;
    // Ports, exports and sockets: the interface entries bound (an export
    // at most one).
    std::vector<int> bound;

    // Attributes: the value's type (typeid name) and address.
    std::string dataTypeName;
    std::uintptr_t dataAddress = 0;

    // Processes and events: their run-state records.
    const telva_v2_process_run_state* processRunState = nullptr;
    const telva_v2_event_run_state* eventRunState = nullptr;

    // Socket pairs: their sockets and interfaces (entry indexes, -1: none).
    std::vector<int> initiators;
    std::vector<int> targets;
    int forward = -1;
    int backward = -1;
};

class DesignTable {
  public:
    // Walks the elaborated design, leaving out `exclude` and everything
    // below it (the run-time's own objects). Runs after binding is complete
    // (at the end of elaboration or later).
    static DesignTable walk(const sc_core::sc_object* exclude);

    const std::vector<DesignEntry>& entries() const { return elements; }
    // The SystemC name of an entry ("top.sub.port"); socket pairs have none.
    std::string pathOf(int index) const;
    // What could not be read (a FIFO whose element type no reader knows, a
    // port bound more than once whose interface type none knows), one line
    // each.
    const std::vector<std::string>& problems() const { return notes; }

  private:
    int add(DesignEntry entry, const sc_core::sc_object* object);
    // The entries of `object` (not of its children) below `parent`; the
    // index of its own.
    int addObject(const sc_core::sc_object& object, int parent);
    void addEvents(const std::vector<sc_core::sc_event*>& events, int parent);
    void addAttributes(const sc_core::sc_object& object, int parent);
    int interfaceEntry(const sc_core::sc_interface* interface, int user);
    // Every interface `port` is bound to; its first alone when no reader
    // knows its interface type (with a note, when `tell`, if it has more).
    std::vector<const sc_core::sc_interface*> bindingsOf(const sc_core::sc_port_base& port,
                                                         bool tell);
    static std::vector<const sc_core::sc_interface*> offeredBy(const sc_core::sc_object& target);
    void bind();
    void pairSockets();

    std::vector<DesignEntry> elements;
    std::vector<const sc_core::sc_object*> objects;  // by entry, null for made ones
    std::map<const sc_core::sc_interface*, int> interfaces;
    std::map<const sc_core::sc_object*, int> byObject;
    std::vector<std::string> notes;
};

// The process type of a process of `kind` as the design's description and
// the table of spawned processes (control/Spawned.h) give it: 1 method, 2
// clocked thread, 3 thread.
int32_t processTypeOf(sc_core::sc_curr_proc_kind kind);

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_DESIGN_DESIGNTABLE_H
