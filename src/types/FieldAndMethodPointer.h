// Handles on one data member (FieldPointer) and one member function
// (MethodPointer) of a class of a loaded types database.
//
// Each keeps, as plain values:
//   owner      the class type through which the member was reached
//   position   a frozen position of the member iterator (TypePointer.h): the
//              type whose member list holds the member, and the member
//              record (null: the handle stands for no member)
// They follow the revalidation of their TypePointer parts: once the
// database has died the iterators they yield are empty and every query
// answers neutrally. No operation throws or reports anything.
//
// A method is classified as one of the six TLM-2.0 interface methods
// (getTLM20bits) by its simple name and then by the full signature of the
// function that implements it: that function's record is found by the
// method's physical (mangled) name, its first parameter must be "this",
// and the count and types of its leading parameters, its return type and
// the interface template the class derives from must be those of the
// method:
//
//   method                      n  return             interface template
//   nb_transport_fw             4  tlm::tlm_sync_enum tlm_fw_nonblocking_transport_if
//   nb_transport_bw             4  tlm::tlm_sync_enum tlm_bw_nonblocking_transport_if
//   b_transport                 3  void               tlm_blocking_transport_if
//   get_direct_mem_ptr          3  bool               tlm_fw_direct_mem_if
//   invalidate_direct_mem_ptr   3  void               tlm_bw_direct_mem_if
//   transport_dbg               2  unsigned int       (none)
//
// n counts the leading parameters that have a type, "this" included,
// capped at 5, so a method with one parameter too many is not recognised.
// The parameter tests are in the .cc. Names are compared whole and exactly.
//
// Main thread only.
#ifndef TYPES_FIELDANDMETHODPOINTER_H
#define TYPES_FIELDANDMETHODPOINTER_H

#include <cstdint>

#include "types/TypePointer.h"
#include "types/TypesData.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_v2 {
namespace types {

class FieldPointer {
  public:
    // No owner, no member.
    FieldPointer() {}
    // Owner and position are the iterator's type and current field.
    explicit FieldPointer(const TypePointer::FieldIterator& field)
        : owner(field.getTypePointer()), position(field) {}
    FieldPointer(const TypePointer& owner, const TypePointer::FieldIterator& field)
        : owner(owner), position(field) {}
    // The first field, in the order of the owner's field iterator (its own
    // fields only), whose name equals `name` (both null, or the same
    // characters); with none the position is empty (null type, no field).
    FieldPointer(const TypePointer& owner, const _jyx_telva_utl::String& name);

    const TypePointer& getOwner() const { return owner; }
    // An iterator positioned on the field (a copy of the position).
    TypePointer::FieldIterator getFieldIterator() const {
        return TypePointer::FieldIterator(position.getTypePointer(), position.getCurrent());
    }

    // The same owner and position, revalidated.
    bool operator==(const FieldPointer& other) const;
    bool operator!=(const FieldPointer& other) const { return !(*this == other); }

  private:
    TypePointer owner;
    TypePointer::FieldIterator position;
};

class MethodPointer {
  public:
    // The classification of a method as a TLM-2.0 interface method: one
    // byte of flags, lowest bit first. A recognised method has
    // tlm_20_method, exactly one of the six method bits and possibly
    // base_protocol; any other method has every bit clear.
    struct TLM20Bits {
        uint8_t tlm_20_method : 1;
        // The parameters use the base protocol's types (the generic
        // payload, and the phase for the non-blocking methods); always set
        // for invalidate_direct_mem_ptr.
        uint8_t base_protocol : 1;
        uint8_t nb_transport_fw : 1;
        uint8_t nb_transport_bw : 1;
        uint8_t b_transport : 1;
        uint8_t get_direct_mem_ptr : 1;
        uint8_t invalidate_direct_mem_ptr : 1;
        uint8_t transport_dbg : 1;

        TLM20Bits()
            : tlm_20_method(0),
              base_protocol(0),
              nb_transport_fw(0),
              nb_transport_bw(0),
              b_transport(0),
              get_direct_mem_ptr(0),
              invalidate_direct_mem_ptr(0),
              transport_dbg(0) {}
        // The flags as one byte, bit 0 tlm_20_method ... bit 7 transport_dbg.
        uint8_t toByte() const;
        // "tlm_20_method=1 base_protocol=0 ... transport_dbg=0 ": each
        // flag's label, its value 0 or 1, and a blank (after the last too).
        void print(_jyx_telva_utl::OutputStream& out) const;
    };

    // No owner, no member.
    MethodPointer() {}
    MethodPointer(const TypePointer& owner, const TypePointer::MethodIterator& method)
        : owner(owner), position(method) {}
    // The first method, in the order of the owner's method iterator, whose
    // physical name (the mangled name of its implementation) equals
    // `physicalName`; with none the position is empty.
    MethodPointer(const TypePointer& owner, const _jyx_telva_utl::String& physicalName);

    const TypePointer& getOwner() const { return owner; }
    // An iterator positioned on the method (a copy of the position).
    TypePointer::MethodIterator getMethodIterator() const {
        return TypePointer::MethodIterator(position.getTypePointer(), position.getCurrent());
    }
    // The source file of the function that implements the method (the
    // function record of the method's physical name), its line stored
    // through `line` when that is not null; the null String, the line left
    // as it is, when the owner has no database or no such function exists.
    _jyx_telva_utl::String getImplementationFileAndLine(unsigned long* line) const;
    // The classification (see the file comment).
    TLM20Bits getTLM20bits() const;

    bool operator==(const MethodPointer& other) const;
    bool operator!=(const MethodPointer& other) const { return !(*this == other); }

  private:
    TypePointer owner;
    TypePointer::MethodIterator position;
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_FIELDANDMETHODPOINTER_H
