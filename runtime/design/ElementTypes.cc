// The element-type readers: the built-in list, then the program's own.
#include "design/ElementTypes.h"

#include <vector>

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

// Expands the pack into one entry per type, in the order written, so readersOf<bool, char>()
// returns two entries, the one for bool first.
template <class... T>
std::vector<ElementTypeReader> readersOf() {
    return {{&readFifoSize<T>, &readAttributeValue<T>, &readFifoWrittenEvent<T>,
             &readSignalValue<T>}...};
}

// Built on the first call, so a program's static objects can add readers before main without
// depending on the order in which source files are initialised. It returns a reference because the
// add functions push into this same list.
std::vector<ElementTypeReader>& readers() {
    // char, signed char and unsigned char are three distinct types in C++, and a dynamic_cast to
    // the template instance of one fails for another, so each has its own entry.
    static std::vector<ElementTypeReader> list =
        readersOf<bool, char, signed char, unsigned char, short, unsigned short, int, unsigned,
                  long, unsigned long, long long, unsigned long long, float, double, long double,
                  sc_dt::sc_logic, sc_dt::sc_bit>();
    return list;
}

std::vector<PortBindingsReader>& interfaceReaders() {
    using Protocol = tlm::tlm_base_protocol_types;
    // Each entry tries one interface type, and portBindingsOf stops at the first that answers.
    // Program-added readers therefore run after these.
    static std::vector<PortBindingsReader> list = {
        &readPortBindings<tlm::tlm_fw_transport_if<Protocol>>,
        &readPortBindings<tlm::tlm_bw_transport_if<Protocol>>,
        &readPortBindings<sc_core::sc_event_queue_if>,
        &readPortBindings<sc_core::sc_mutex_if>,
        &readPortBindings<sc_core::sc_semaphore_if>,
        &readPortBindings<sc_core::sc_signal_in_if<bool>>,
        &readPortBindings<sc_core::sc_signal_inout_if<bool>>,
        &readPortBindings<sc_core::sc_signal_in_if<sc_dt::sc_logic>>,
        &readPortBindings<sc_core::sc_signal_inout_if<sc_dt::sc_logic>>,
    };
    return list;
}

}  // namespace

void addElementTypeReader(const ElementTypeReader& reader) { readers().push_back(reader); }

void addInterfaceTypeReader(PortBindingsReader reader) { interfaceReaders().push_back(reader); }

// Clears the result before the search, so bindings of a port asked about earlier cannot mix with
// those of this one.
bool portBindingsOf(const sc_core::sc_port_base& port,
                    std::vector<const sc_core::sc_interface*>& bound) {
    bound.clear();
    for (PortBindingsReader reader : interfaceReaders()) {
        if (reader(port, bound)) return true;
    }
    return false;
}

const sc_core::sc_event* fifoWrittenEventOf(const sc_core::sc_object& channel) {
    // A null event means that this reader does not know the channel, so the search goes on to the
    // next element type.
    for (const ElementTypeReader& reader : readers()) {
        if (const sc_core::sc_event* event = reader.fifoWrittenEvent(channel)) return event;
    }
    return nullptr;
}

const void* signalValueOf(const sc_core::sc_object& channel, uint32_t& size) {
    for (const ElementTypeReader& reader : readers()) {
        if (const void* value = reader.signalValue(channel, size)) return value;
    }
    // Readers share the caller's size, so a failed search resets it to 0 rather than leaving an
    // earlier value.
    size = 0;
    return nullptr;
}

bool fifoSizeOf(const sc_core::sc_object& channel, int& size) {
    for (const ElementTypeReader& reader : readers()) {
        if (reader.fifoSize(channel, size)) return true;
    }
    size = 0;
    return false;
}

bool attributeValueOf(const sc_core::sc_attr_base& attribute, const char*& typeName,
                      const void*& address) {
    // The first reader that accepts wins: adding a second reader for a built-in type has no effect
    // here.
    for (const ElementTypeReader& reader : readers()) {
        if (reader.attributeValue(attribute, typeName, address)) return true;
    }
    typeName = nullptr;
    address = nullptr;
    return false;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
