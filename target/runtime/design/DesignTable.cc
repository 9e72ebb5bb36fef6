// The walk of the elaborated design into its table (DesignTable.h says what
// becomes what).
#include "design/DesignTable.h"

#include <cxxabi.h>
#include <tlm_utils/multi_socket_bases.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tlm>
#include <typeinfo>

#include "design/ElementTypes.h"
#include "recording/TlmTracer.h"

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

std::uintptr_t addressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

struct NamedValue {
    const char* name;
    int value;
};

int lookUp(const NamedValue* table, const char* name) {
    for (; table->name != nullptr; ++table) {
        if (std::strcmp(table->name, name) == 0) return table->value;
    }
    return 0;
}

// Port sub-kinds by SystemC's kind(): 1 input, 2 output, 3 input/output,
// 4 to 6 the same resolved.
const NamedValue kPortSubKinds[] = {
    {"sc_in", 1},          {"sc_out", 2},          {"sc_inout", 3},
    {"sc_in_resolved", 4}, {"sc_out_resolved", 5}, {"sc_inout_resolved", 6},
    {"sc_in_rv", 4},       {"sc_out_rv", 5},       {"sc_inout_rv", 6},
    {"sc_fifo_in", 1},     {"sc_fifo_out", 2},     {nullptr, 0},
};
const int kHiddenPort = 8;  // a socket's own port: left out of port folders

// Primitive-channel sub-kinds by kind(); 5 and 11 are FIFOs.
const NamedValue kChannelSubKinds[] = {
    {"sc_signal", 1},    {"sc_signal_resolved", 2},
    {"sc_signal_rv", 3}, {"sc_buffer", 4},
    {"sc_fifo", 5},      {"sc_mutex", 6},
    {"sc_semaphore", 7}, {"sc_clock", 9},
    {"tlm_fifo", 11},    {nullptr, 0},
};
const int kSocketAttribute = 2;
// Module sub-kind of a TLM tracer (recording/TlmTracer.h).
const int kTlmTracerModule = 2;

// The kernel events of a signal (made by asking for them).
void readSignalEvents(const sc_core::sc_object& object, DesignEntry& entry) {
    if (auto* signal = dynamic_cast<const sc_core::sc_signal_channel*>(&object)) {
        entry.defaultEvent = addressOf(&signal->default_event());
    }
    if (auto* edges = dynamic_cast<const sc_core::sc_signal_in_if<bool>*>(&object)) {
        entry.posedgeEvent = addressOf(&edges->posedge_event());
        entry.negedgeEvent = addressOf(&edges->negedge_event());
    } else if (auto* logic =
                   dynamic_cast<const sc_core::sc_signal_in_if<sc_dt::sc_logic>*>(&object)) {
        entry.posedgeEvent = addressOf(&logic->posedge_event());
        entry.negedgeEvent = addressOf(&logic->negedge_event());
    }
}

// The call that registers the interface type of `port` with the run-time,
// the type as the compiler spells it (its mangled name when it cannot be
// spelt).
std::string registrationOf(const sc_core::sc_port_base& port) {
    const char* mangled = port.get_interface_type().name();
    int status = 0;
    char* spelt = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string type = status == 0 && spelt != nullptr ? spelt : mangled;
    std::free(spelt);
    return "_jyx_telva_v2::runtime::addInterfaceType<" + type + ">()";
}

}  // namespace

int32_t processTypeOf(sc_core::sc_curr_proc_kind kind) {
    switch (kind) {
        case sc_core::SC_CTHREAD_PROC_:
            return 2;
        case sc_core::SC_THREAD_PROC_:
            return 3;
        default:
            return 1;
    }
}

int DesignTable::add(DesignEntry entry, const sc_core::sc_object* object) {
    elements.push_back(std::move(entry));
    objects.push_back(object);
    return int(elements.size()) - 1;
}

DesignTable DesignTable::walk(const sc_core::sc_object* exclude) {
    DesignTable table;
    // Each object before its children, the children in SystemC's order and
    // each one's own below it before the next, as a recursion would go; the
    // objects still to come are kept here instead of on the stack, which a
    // design thousands of levels deep would overflow (the walk runs on the
    // program's own stack, in a start_of_simulation callback).
    struct Pending {
        const sc_core::sc_object* object;
        int parent;
    };
    std::vector<Pending> pending;
    auto comeAfter = [&](const std::vector<sc_core::sc_object*>& objects, int parent) {
        for (auto object = objects.rbegin(); object != objects.rend(); ++object)
            if (*object != exclude) pending.push_back({*object, parent});
    };
    comeAfter(sc_core::sc_get_top_level_objects(), -1);
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        const int self = table.addObject(*next.object, next.parent);
        comeAfter(next.object->get_child_objects(), self);
    }
    table.bind();
    table.pairSockets();
    return table;
}

int DesignTable::addObject(const sc_core::sc_object& object, int parent) {
    DesignEntry entry;
    entry.baseName = object.basename();
    entry.typeName = typeid(object).name();
    entry.address = addressOf(dynamic_cast<const void*>(&object));
    entry.parent = parent;

    auto* interface = dynamic_cast<const sc_core::sc_interface*>(&object);
    const sc_core::sc_process_handle process(const_cast<sc_core::sc_object*>(&object));
    auto* socket = dynamic_cast<const tlm::tlm_base_socket_if*>(&object);
    int self = -1;
    if (process.valid()) {
        entry.kind = ElementKind::Process;
        entry.subKind = processTypeOf(process.proc_kind());
        auto* base = dynamic_cast<sc_core::sc_process_b*>(const_cast<sc_core::sc_object*>(&object));
        if (base != nullptr) entry.processRunState = processRunState(base);
    } else if (socket != nullptr && (socket->get_socket_category() & tlm::TLM_INITIATOR_SOCKET)) {
        entry.kind = ElementKind::InitiatorSocket;
        entry.subKind = socket->get_socket_category();
        entry.interfaceTypeName = socket->get_base_port().get_interface_type().name();
    } else if (socket != nullptr && (socket->get_socket_category() & tlm::TLM_TARGET_SOCKET)) {
        entry.kind = ElementKind::TargetSocket;
        entry.subKind = socket->get_socket_category();
    } else if (dynamic_cast<const sc_core::sc_module*>(&object) != nullptr) {
        entry.kind = ElementKind::Module;
        if (dynamic_cast<const TlmTracerBase*>(&object) != nullptr)
            entry.subKind = kTlmTracerModule;
        if (interface != nullptr) {
            // The module, then the channel it implements: a sibling of the
            // module's (its parent is the module's parent).
            self = add(entry, &object);
            DesignEntry channel = entry;
            channel.kind = ElementKind::HierarchicalChannel;
            channel.subKind = 0;
            channel.interfaceAddress = addressOf(interface);
            channel.module = self;
            interfaces[interface] = add(channel, nullptr);
        }
    } else if (auto* primitive = dynamic_cast<const sc_core::sc_prim_channel*>(&object)) {
        entry.kind = ElementKind::PrimitiveChannel;
        entry.subKind = lookUp(kChannelSubKinds, object.kind());
        entry.interfaceAddress = addressOf(interface);
        entry.channelAddress = addressOf(primitive);
        readSignalEvents(object, entry);
        entry.fifo = entry.subKind == 5 || entry.subKind == 11;
        if (entry.fifo && !fifoSizeOf(object, entry.fifoSize)) {
            notes.push_back(std::string("the size of the FIFO ") + object.name() +
                            " is unknown: no reader for its element type (" + entry.typeName +
                            "), see addElementType");
        }
    } else if (auto* port = dynamic_cast<const sc_core::sc_port_base*>(&object)) {
        entry.kind = ElementKind::Port;
        entry.subKind = lookUp(kPortSubKinds, object.kind());
        entry.interfaceTypeName = port->get_interface_type().name();
    } else if (dynamic_cast<const sc_core::sc_export_base*>(&object) != nullptr) {
        entry.kind = ElementKind::Export;
    } else if (interface != nullptr) {
        entry.kind = ElementKind::Channel;
        entry.interfaceAddress = addressOf(interface);
    } else {
        entry.kind = ElementKind::UnknownObject;
    }
    if (self < 0) self = add(entry, &object);
    byObject[&object] = self;
    if (interface != nullptr && interfaces.count(interface) == 0) interfaces[interface] = self;

    addAttributes(object, self);
    addEvents(object.get_child_events(), self);
    return self;
}

void DesignTable::addEvents(const std::vector<sc_core::sc_event*>& events, int parent) {
    for (const sc_core::sc_event* event : events) {
        DesignEntry entry;
        entry.kind = ElementKind::Event;
        entry.baseName = event->basename();
        entry.typeName = typeid(*event).name();
        entry.address = addressOf(event);
        entry.parent = parent;
        entry.eventRunState = eventRunState(event);
        add(entry, nullptr);
    }
}

void DesignTable::addAttributes(const sc_core::sc_object& object, int parent) {
    if (object.num_attributes() == 0) return;
    const bool socket = dynamic_cast<const tlm::tlm_base_socket_if*>(&object) != nullptr;
    for (const sc_core::sc_attr_base* attribute : object.attr_cltn()) {
        DesignEntry entry;
        entry.kind = ElementKind::Attribute;
        entry.subKind = socket ? kSocketAttribute : 0;
        entry.baseName = attribute->name();
        entry.typeName = typeid(*attribute).name();
        entry.address = addressOf(dynamic_cast<const void*>(attribute));
        entry.parent = parent;
        const char* typeName = nullptr;
        const void* address = nullptr;
        if (attributeValueOf(*attribute, typeName, address)) {
            entry.dataTypeName = typeName;
            entry.dataAddress = addressOf(address);
        }
        add(entry, nullptr);
    }
}

// The entry of a bound interface, made (an sc_interface element) when no
// object of the table implements it; `user` is the port or export bound.
int DesignTable::interfaceEntry(const sc_core::sc_interface* interface, int user) {
    auto found = interfaces.find(interface);
    if (found != interfaces.end()) return found->second;
    DesignEntry entry;
    entry.kind = ElementKind::ScInterface;
    entry.typeName = typeid(*interface).name();
    entry.address = addressOf(dynamic_cast<const void*>(interface));
    entry.interfaceAddress = addressOf(interface);
    entry.parent = user;
    const int index = add(entry, nullptr);
    interfaces[interface] = index;
    return index;
}

std::vector<const sc_core::sc_interface*> DesignTable::bindingsOf(const sc_core::sc_port_base& port,
                                                                  bool tell) {
    std::vector<const sc_core::sc_interface*> bound;
    if (portBindingsOf(port, bound)) return bound;
    // Its interface type is unknown: the first binding, and the count.
    if (const sc_core::sc_interface* first = port.get_interface()) bound.push_back(first);
    const int count = const_cast<sc_core::sc_port_base&>(port).bind_count();
    if (tell && count > 1) {
        notes.push_back(std::string(port.name()) + ": " + std::to_string(count) +
                        " bindings, only the first recorded; to record them all, call " +
                        registrationOf(port) + " before sc_start");
    }
    return bound;
}

void DesignTable::bind() {
    // In entry order, as the description's lines are linked: a made
    // sc_interface element belongs to the last port or export bound to it.
    const int count = int(elements.size());
    for (int i = 0; i < count; ++i) {
        std::vector<const sc_core::sc_interface*> bound;
        switch (elements[i].kind) {
            case ElementKind::Port:
            case ElementKind::InitiatorSocket:
                bound = bindingsOf(dynamic_cast<const sc_core::sc_port_base&>(*objects[i]), true);
                break;
            case ElementKind::TargetSocket: {
                auto& socket = dynamic_cast<const tlm::tlm_base_socket_if&>(*objects[i]);
                auto found = byObject.find(&socket.get_base_port());
                if (found != byObject.end()) elements[found->second].subKind = kHiddenPort;
                [[fallthrough]];  // a target socket is an export
            }
            case ElementKind::Export:
                if (auto* interface =
                        dynamic_cast<const sc_core::sc_export_base&>(*objects[i]).get_interface())
                    bound.push_back(interface);
                break;
            default:
                break;
        }
        for (const sc_core::sc_interface* interface : bound) {
            if (interface == nullptr) continue;
            const int target = interfaceEntry(interface, i);
            elements[i].bound.push_back(target);
            if (elements[target].kind == ElementKind::ScInterface) elements[target].parent = i;
        }
    }
    // The made interfaces' names, numbered through the design: each is shown
    // under every port and export bound to it, where no two may share a
    // name.
    int made = 0;
    for (DesignEntry& entry : elements) {
        if (entry.kind == ElementKind::ScInterface)
            entry.baseName = "object_" + std::to_string(made++);
    }
}

// The forward interfaces a target socket offers, one per connection: a
// multi-passthrough target socket's binders (one made for each initiator
// bound to it, in binding order), else its export's interface.
std::vector<const sc_core::sc_interface*> DesignTable::offeredBy(const sc_core::sc_object& target) {
    using Binders = tlm_utils::multi_target_base_if<tlm::tlm_base_protocol_types>;
    std::vector<const sc_core::sc_interface*> offered;
    if (auto* multi = dynamic_cast<Binders*>(const_cast<sc_core::sc_object*>(&target))) {
        for (const sc_core::sc_interface* binder : multi->get_binders()) offered.push_back(binder);
        if (!offered.empty()) return offered;
    }
    if (auto* interface = dynamic_cast<const sc_core::sc_export_base&>(target).get_interface())
        offered.push_back(interface);
    return offered;
}

void DesignTable::pairSockets() {
    // By forward interface entry: the sockets on it, the backward interface.
    // A target socket's n-th forward interface goes with the n-th binding
    // of its own port (both are made by one binding of an initiator).
    std::map<int, DesignEntry> pairs;
    const int count = int(elements.size());
    for (int i = 0; i < count; ++i) {
        if (elements[i].kind != ElementKind::TargetSocket) continue;
        auto& socket = dynamic_cast<const tlm::tlm_base_socket_if&>(*objects[i]);
        const std::vector<const sc_core::sc_interface*> forwards = offeredBy(*objects[i]);
        const std::vector<const sc_core::sc_interface*> backwards =
            bindingsOf(socket.get_base_port(), false);
        for (std::size_t n = 0; n < forwards.size(); ++n) {
            auto forward = interfaces.find(forwards[n]);
            if (forward == interfaces.end()) continue;  // bound to nothing
            DesignEntry& pair = pairs[forward->second];
            if (pair.backward < 0 && n < backwards.size()) {
                auto backward = interfaces.find(backwards[n]);
                if (backward != interfaces.end()) pair.backward = backward->second;
            }
            pair.targets.push_back(i);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (elements[i].kind != ElementKind::InitiatorSocket) continue;
        for (int forward : elements[i].bound) {
            auto found = pairs.find(forward);
            if (found == pairs.end()) continue;
            std::vector<int>& initiators = found->second.initiators;
            if (std::find(initiators.begin(), initiators.end(), i) == initiators.end())
                initiators.push_back(i);
        }
    }
    // A target that no initiator reaches is no connection.
    for (auto& pair : pairs) {
        if (pair.second.initiators.empty()) continue;
        pair.second.kind = ElementKind::SocketPair;
        pair.second.forward = pair.first;
        add(pair.second, nullptr);
    }
}

std::string DesignTable::pathOf(int index) const {
    const DesignEntry* entry = &elements.at(index);
    if (entry->kind == ElementKind::SocketPair) return std::string();
    if (entry->kind == ElementKind::HierarchicalChannel) entry = &elements.at(entry->module);
    // The names from the entry up to the top, joined from the top down; a
    // loop, since a design may be deeper than the stack holds calls.
    std::vector<const std::string*> names{&entry->baseName};
    std::size_t length = entry->baseName.size();
    for (int up = entry->parent; up >= 0; up = elements.at(up).parent) {
        names.push_back(&elements.at(up).baseName);
        length += names.back()->size() + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (name != names.rbegin()) path += '.';
        path += **name;
    }
    return path;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
