// What SystemC's public interface gives only through a class template: the
// size of a tlm::tlm_fifo<T> (`size()`, negative when unbounded), the value
// of an sc_attribute<T> (its type and address), and every binding of a port
// (`sc_port_b<IF>::size()` and `get_interface(int)`; the untyped
// `sc_port_base` gives only the first, `get_interface()`, and the count,
// `bind_count()`).
//
// The same holds for the current value of an sc_signal<T> (`read()`, a
// reference to the channel's own value), which the recordings take.
//
// The run-time reads them through one reader per type: per element type T
// the tlm_fifo, the signal and the attribute, per interface type IF the
// ports of IF. Built in (ElementTypes.cc): every C++ arithmetic type (the
// character types included), sc_logic and sc_bit as element types;
// TLM-2.0's forward and backward interfaces of the base protocol,
// sc_event_queue_if, sc_mutex_if, sc_semaphore_if, and the signal and FIFO
// interfaces of every built-in element type (`sc_signal_in_if<T>`,
// `sc_signal_inout_if<T>`, `sc_fifo_in_if<T>`, `sc_fifo_out_if<T>`) as
// interface types. A program adds its own before elaboration ends with
// `addElementType<T>()` (which adds T's signal and FIFO interfaces too:
// `sc_signal_in_if<T>`, `sc_signal_inout_if<T>`, `sc_fifo_in_if<T>`,
// `sc_fifo_out_if<T>`) and `addInterfaceType<IF>()`. Every reader is a
// class template instantiated into the program, with its debug
// information: the built-in list stays short.
//
// Signals and FIFOs of any element type need no reader (the recordings,
// the FIFO sizes and the FIFO watches take them, whatever T): SystemC's
// templates lay out what is read of them at offsets that do not depend on
// T. A signal (sc_signal_t<T, POL>, the base of sc_signal, sc_buffer,
// sc_clock, sc_signal_resolved and sc_signal_rv) keeps its current value
// at one offset from its sc_signal_channel part for each writer policy POL
// (its bases are the same for every T, and every element type of a 32-bit
// program is aligned at 4 bytes at most, unless declared with a larger
// alignas), its new value right after it; an sc_fifo<T> keeps its size and
// its two events at one offset each from its sc_prim_channel part (its
// buffer is a pointer). The offsets are the compiler's layout of
// sc_signal<int, POL> and sc_fifo<int> (anyElementSignalValues,
// anyElementFifo... below); no object is made or read to find them.
//
// PROBLEM: an attribute of another element type, or a tlm_fifo of one,
// cannot be read through the public interface: its value's type and
// address stay unknown (null, 0), the tlm_fifo's size 0 (and the writer
// names it on standard error). A port of any other interface type bound
// more than once keeps its first binding only, and the writer says so on
// standard error, naming the addInterfaceType call that would read it.
#ifndef RUNTIME_DESIGN_ELEMENTTYPES_H
#define RUNTIME_DESIGN_ELEMENTTYPES_H

#include <cstdint>
#include <systemc>
#include <tlm>
#include <typeinfo>
#include <vector>

namespace _jyx_telva_v2 {
namespace runtime {

// The interfaces a port is bound to, in SystemC's order, appended to
// `bound`; false (nothing appended) when the port is not of the reader's
// interface type.
using PortBindingsReader = bool (*)(const sc_core::sc_port_base& port,
                                    std::vector<const sc_core::sc_interface*>& bound);

// One element type's readers; each answers false when the object is not of
// its type.
struct ElementTypeReader {
    bool (*fifoSize)(const sc_core::sc_object& channel, int& size);
    bool (*attributeValue)(const sc_core::sc_attr_base& attribute, const char*& typeName,
                           const void*& address);
    // A signal's current value of T (its address; `size` sizeof(T)); null
    // when not of the type.
    const void* (*signalValue)(const sc_core::sc_object& channel, uint32_t& size);
};

template <class IF>
bool readPortBindings(const sc_core::sc_port_base& port,
                      std::vector<const sc_core::sc_interface*>& bound) {
    auto* typed = dynamic_cast<const sc_core::sc_port_b<IF>*>(&port);
    if (typed == nullptr) return false;
    for (int i = 0; i < typed->size(); ++i) bound.push_back(typed->get_interface(i));
    return true;
}

template <class T>
bool readElementPortBindings(const sc_core::sc_port_base& port,
                             std::vector<const sc_core::sc_interface*>& bound) {
    return readPortBindings<sc_core::sc_signal_in_if<T>>(port, bound) ||
           readPortBindings<sc_core::sc_signal_inout_if<T>>(port, bound) ||
           readPortBindings<sc_core::sc_fifo_in_if<T>>(port, bound) ||
           readPortBindings<sc_core::sc_fifo_out_if<T>>(port, bound);
}

template <class T>
bool readFifoSize(const sc_core::sc_object& channel, int& size) {
    if (auto* fifo = dynamic_cast<const sc_core::sc_fifo_out_if<T>*>(&channel)) {
        size = fifo->num_free();
        return true;
    }
    if (auto* fifo = dynamic_cast<const tlm::tlm_fifo_debug_if<T>*>(&channel)) {
        size = fifo->size();
        return true;
    }
    return false;
}

template <class T>
const void* readSignalValue(const sc_core::sc_object& channel, uint32_t& size) {
    auto* signal = dynamic_cast<const sc_core::sc_signal_in_if<T>*>(&channel);
    if (signal == nullptr) return nullptr;
    size = uint32_t(sizeof(T));
    return &signal->read();
}

template <class T>
bool readAttributeValue(const sc_core::sc_attr_base& attribute, const char*& typeName,
                        const void*& address) {
    auto* typed = dynamic_cast<const sc_core::sc_attribute<T>*>(&attribute);
    if (typed == nullptr) return false;
    typeName = typeid(T).name();
    address = &typed->value;
    return true;
}

// Adds a reader to the list the writer tries (in the order added, after
// the built-in types).
void addElementTypeReader(const ElementTypeReader& reader);
// Adds a reader of the ports of one interface type (tried after the
// built-in ones, in the order added).
void addInterfaceTypeReader(PortBindingsReader reader);

template <class T>
void addElementType() {
    addElementTypeReader({&readFifoSize<T>, &readAttributeValue<T>, &readSignalValue<T>});
    addInterfaceTypeReader(&readElementPortBindings<T>);
}

template <class IF>
void addInterfaceType() {
    addInterfaceTypeReader(&readPortBindings<IF>);
}

// The size of a FIFO channel through the readers, or for an sc_fifo of any
// element type its size; false when no reader knows the element type of a
// tlm_fifo.
bool fifoSizeOf(const sc_core::sc_object& channel, int& size);
// The data_written_event of an sc_fifo of any element type; null for
// another channel.
const sc_core::sc_event* fifoWrittenEventOf(const sc_core::sc_object& channel);
// The data_read_event of an sc_fifo likewise.
const sc_core::sc_event* fifoReadEventOf(const sc_core::sc_object& channel);

// The places where a signal of any element type keeps its current value,
// one per writer policy (SC_ONE_WRITER, SC_MANY_WRITERS,
// SC_UNCHECKED_WRITERS): the one its own policy gives is the value's
// address, whose size only the value's type tells (a trace mark's size).
// The places of the other policies lie inside the signal's own object.
enum { kWriterPolicies = 3 };
void anyElementSignalValues(const sc_core::sc_signal_channel& signal,
                            const void* places[kWriterPolicies]);

// The address and size of a signal's current value through the readers;
// null when no reader knows its element type.
const void* signalValueOf(const sc_core::sc_object& channel, uint32_t& size);
// An attribute's value: its type's typeid name and its address; false
// (null, 0) when no reader knows it.
bool attributeValueOf(const sc_core::sc_attr_base& attribute, const char*& typeName,
                      const void*& address);
// Every interface a port is bound to, in SystemC's order, through the
// readers; false (and `bound` empty) when no reader knows its interface
// type.
bool portBindingsOf(const sc_core::sc_port_base& port,
                    std::vector<const sc_core::sc_interface*>& bound);

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_DESIGN_ELEMENTTYPES_H
