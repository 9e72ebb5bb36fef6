// The element-type readers: the built-in list, then the program's own.
#include "design/ElementTypes.h"

#include <cstddef>
#include <cstring>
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
    return {{&readFifoSize<T>, &readAttributeValue<T>, &readSignalValue<T>}...};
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

// The layouts of SystemC's signal and FIFO templates (ElementTypes.h, "Any
// element type"): the offsets of the members read, from the channel's part
// the design walk finds, taken from the compiler's layout of the int
// instantiations. An object is laid over storage that is never read: only
// addresses are worked out (a conversion to a non-virtual base and a
// member's address are offsets the compiler knows).
template <sc_core::sc_writer_policy POL>
struct SignalLayout : sc_core::sc_signal<int, POL> {
    static std::ptrdiff_t valueOffset() {
        alignas(SignalLayout) static unsigned char storage[sizeof(SignalLayout)];
        auto* laid = reinterpret_cast<SignalLayout*>(storage);
        return reinterpret_cast<const char*>(&laid->m_cur_val) -
               reinterpret_cast<const char*>(static_cast<sc_core::sc_signal_channel*>(laid));
    }
};

struct FifoLayout : sc_core::sc_fifo<int> {
    template <class M>
    static std::ptrdiff_t offsetOf(M sc_core::sc_fifo<int>::*member) {
        alignas(FifoLayout) static unsigned char storage[sizeof(FifoLayout)];
        auto* laid = reinterpret_cast<FifoLayout*>(storage);
        return reinterpret_cast<const char*>(&(laid->*member)) -
               reinterpret_cast<const char*>(static_cast<sc_core::sc_prim_channel*>(laid));
    }
    static std::ptrdiff_t size() { return offsetOf(&FifoLayout::m_size); }
    static std::ptrdiff_t readEvent() { return offsetOf(&FifoLayout::m_data_read_event); }
    static std::ptrdiff_t writtenEvent() { return offsetOf(&FifoLayout::m_data_written_event); }
};

// The member at `offset` from the sc_prim_channel part of an sc_fifo of any
// element type; null for another channel.
const char* anyElementFifoMember(const sc_core::sc_object& channel, std::ptrdiff_t offset) {
    if (std::strcmp(channel.kind(), "sc_fifo") != 0) return nullptr;
    auto* primitive = dynamic_cast<const sc_core::sc_prim_channel*>(&channel);
    return primitive != nullptr ? reinterpret_cast<const char*>(primitive) + offset : nullptr;
}

}  // namespace

void anyElementSignalValues(const sc_core::sc_signal_channel& signal,
                            const void* places[kWriterPolicies]) {
    static const std::ptrdiff_t offsets[kWriterPolicies] = {
        SignalLayout<sc_core::SC_ONE_WRITER>::valueOffset(),
        SignalLayout<sc_core::SC_MANY_WRITERS>::valueOffset(),
        SignalLayout<sc_core::SC_UNCHECKED_WRITERS>::valueOffset()};
    const char* start = reinterpret_cast<const char*>(&signal);
    for (int i = 0; i < kWriterPolicies; ++i) places[i] = start + offsets[i];
}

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
    return reinterpret_cast<const sc_core::sc_event*>(
        anyElementFifoMember(channel, FifoLayout::writtenEvent()));
}

const sc_core::sc_event* fifoReadEventOf(const sc_core::sc_object& channel) {
    return reinterpret_cast<const sc_core::sc_event*>(
        anyElementFifoMember(channel, FifoLayout::readEvent()));
}

const void* signalValueOf(const sc_core::sc_object& channel, uint32_t& size) {
    for (const ElementTypeReader& reader : readers()) {
        if (const void* value = reader.signalValue(channel, size)) return value;
    }
    size = 0;
    return nullptr;
}

bool fifoSizeOf(const sc_core::sc_object& channel, int& size) {
    if (const char* member = anyElementFifoMember(channel, FifoLayout::size())) {
        std::memcpy(&size, member, sizeof size);
        return true;
    }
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
