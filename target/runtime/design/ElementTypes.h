// What SystemC's public interface gives only through a class template: the
// size of an sc_fifo<T> (`num_free()`, all of it free at the end of
// elaboration) or a tlm::tlm_fifo<T> (`size()`, negative when unbounded),
// the value of an sc_attribute<T> (its type and address), and every
// binding of a port (`sc_port_b<IF>::size()` and `get_interface(int)`; the
// untyped `sc_port_base` gives only the first, `get_interface()`, and the
// count, `bind_count()`).
//
// The same holds for the current value of an sc_signal<T> (`read()`, a
// reference to the channel's own value), which the recordings take.
//
// The run-time reads them through one reader per type: per element type T
// the FIFO, the signal and the attribute, per interface type IF the ports
// of IF. Built in (ElementTypes.cc): every C++ arithmetic type (the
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
// PROBLEM: a FIFO or an attribute of any other element type cannot be read
// through the public interface: its size stays 0 (and the writer names it
// on standard error), its value's type and address stay unknown (null, 0).
// A port of any other interface type bound more than once keeps its first
// binding only, and the writer says so on standard error, naming the
// addInterfaceType call that would read it.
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
    // An sc_fifo<T>'s data_written_event; null when not of the type.
    const sc_core::sc_event* (*fifoWrittenEvent)(const sc_core::sc_object& channel);
    // An sc_fifo<T>'s data_read_event; null when not of the type.
    const sc_core::sc_event* (*fifoReadEvent)(const sc_core::sc_object& channel);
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
const sc_core::sc_event* readFifoWrittenEvent(const sc_core::sc_object& channel) {
    auto* fifo = dynamic_cast<const sc_core::sc_fifo_in_if<T>*>(&channel);
    return fifo != nullptr ? &fifo->data_written_event() : nullptr;
}

template <class T>
const sc_core::sc_event* readFifoReadEvent(const sc_core::sc_object& channel) {
    auto* fifo = dynamic_cast<const sc_core::sc_fifo_out_if<T>*>(&channel);
    return fifo != nullptr ? &fifo->data_read_event() : nullptr;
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
    addElementTypeReader({&readFifoSize<T>, &readAttributeValue<T>, &readFifoWrittenEvent<T>,
                          &readFifoReadEvent<T>, &readSignalValue<T>});
    addInterfaceTypeReader(&readElementPortBindings<T>);
}

template <class IF>
void addInterfaceType() {
    addInterfaceTypeReader(&readPortBindings<IF>);
}

// The size of a FIFO channel through the readers; false when no reader
// knows its element type.
bool fifoSizeOf(const sc_core::sc_object& channel, int& size);
// The data_written_event of an sc_fifo through the readers; null when no
// reader knows its element type.
const sc_core::sc_event* fifoWrittenEventOf(const sc_core::sc_object& channel);
// The data_read_event of an sc_fifo likewise.
const sc_core::sc_event* fifoReadEventOf(const sc_core::sc_object& channel);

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
