// What SystemC's public interface gives only through a class template: the
// size of an sc_fifo<T> (`num_free()`, all of it free at the end of
// elaboration) or a tlm::tlm_fifo<T> (`size()`, negative when unbounded),
// and the value of an sc_attribute<T> (its type and address). The run-time
// reads them through one reader per element type T: the built-in list
// (ElementTypes.cc: the C++ arithmetic types, sc_logic, sc_bit) and the
// types a program adds with `addElementType<T>()` before elaboration ends.
//
// PROBLEM: a FIFO or an attribute of any other element type cannot be read
// through the public interface: its size stays 0 (and the writer names it
// on standard error), its value's type and address stay unknown (null, 0).
#ifndef RUNTIME_DESIGN_ELEMENTTYPES_H
#define RUNTIME_DESIGN_ELEMENTTYPES_H

#include <systemc>
#include <tlm>
#include <typeinfo>

namespace _jyx_telva_v2 {
namespace runtime {

// One element type's readers; each answers false when the object is not of
// its type.
struct ElementTypeReader {
    bool (*fifoSize)(const sc_core::sc_object& channel, int& size);
    bool (*attributeValue)(const sc_core::sc_attr_base& attribute, const char*& typeName,
                           const void*& address);
};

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

template <class T>
void addElementType() {
    addElementTypeReader({&readFifoSize<T>, &readAttributeValue<T>});
}

// The size of a FIFO channel through the readers; false when no reader
// knows its element type.
bool fifoSizeOf(const sc_core::sc_object& channel, int& size);
// An attribute's value: its type's typeid name and its address; false
// (null, 0) when no reader knows it.
bool attributeValueOf(const sc_core::sc_attr_base& attribute, const char*& typeName,
                      const void*& address);

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_DESIGN_ELEMENTTYPES_H
