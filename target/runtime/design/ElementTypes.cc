// The element-type readers: the built-in list, then the program's own.
#include "design/ElementTypes.h"

#include <vector>

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

template <class... T>
struct TypeList {};

// The built-in element types: every C++ arithmetic type, sc_logic and
// sc_bit.
using BuiltInTypes =
    TypeList<bool, char, signed char, unsigned char, wchar_t, char16_t, char32_t, short,
             unsigned short, int, unsigned, long, unsigned long, long long, unsigned long long,
             float, double, long double, sc_dt::sc_logic, sc_dt::sc_bit>;

template <class... T>
std::vector<ElementTypeReader> elementReaders(TypeList<T...>) {
    return {{&readFifoSize<T>, &readAttributeValue<T>, &readFifoWrittenEvent<T>,
             &readFifoReadEvent<T>, &readSignalValue<T>}...};
}

template <class... T>
std::vector<PortBindingsReader> elementInterfaceReaders(TypeList<T...>) {
    return {&readElementPortBindings<T>...};
}

std::vector<ElementTypeReader>& readers() {
    static std::vector<ElementTypeReader> list = elementReaders(BuiltInTypes());
    return list;
}

// The interfaces of the base protocol and the kernel's channels, then the
// signal and FIFO interfaces of every built-in element type.
std::vector<PortBindingsReader>& interfaceReaders() {
    using Protocol = tlm::tlm_base_protocol_types;
    static std::vector<PortBindingsReader> list = [] {
        std::vector<PortBindingsReader> readers = {
            &readPortBindings<tlm::tlm_fw_transport_if<Protocol>>,
            &readPortBindings<tlm::tlm_bw_transport_if<Protocol>>,
            &readPortBindings<sc_core::sc_event_queue_if>,
            &readPortBindings<sc_core::sc_mutex_if>,
            &readPortBindings<sc_core::sc_semaphore_if>,
        };
        for (PortBindingsReader reader : elementInterfaceReaders(BuiltInTypes()))
            readers.push_back(reader);
        return readers;
    }();
    return list;
}

}  // namespace

void addElementTypeReader(const ElementTypeReader& reader) { readers().push_back(reader); }

void addInterfaceTypeReader(PortBindingsReader reader) { interfaceReaders().push_back(reader); }

bool portBindingsOf(const sc_core::sc_port_base& port,
                    std::vector<const sc_core::sc_interface*>& bound) {
    bound.clear();
    for (PortBindingsReader reader : interfaceReaders()) {
        if (reader(port, bound)) return true;
    }
    return false;
}

const sc_core::sc_event* fifoWrittenEventOf(const sc_core::sc_object& channel) {
    for (const ElementTypeReader& reader : readers()) {
        if (const sc_core::sc_event* event = reader.fifoWrittenEvent(channel)) return event;
    }
    return nullptr;
}

const sc_core::sc_event* fifoReadEventOf(const sc_core::sc_object& channel) {
    for (const ElementTypeReader& reader : readers()) {
        if (const sc_core::sc_event* event = reader.fifoReadEvent(channel)) return event;
    }
    return nullptr;
}

const void* signalValueOf(const sc_core::sc_object& channel, uint32_t& size) {
    for (const ElementTypeReader& reader : readers()) {
        if (const void* value = reader.signalValue(channel, size)) return value;
    }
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
    for (const ElementTypeReader& reader : readers()) {
        if (reader.attributeValue(attribute, typeName, address)) return true;
    }
    typeName = nullptr;
    address = nullptr;
    return false;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
