// Attributes that models attach to their SystemC objects (element kind 11):
// power figures, the latest read and written data of a TLM socket, cache
// hit/miss ratios, bus contention, signal-protocol data.
//
// An attribute handle is a leaf (kind "sc_object_attribute", key bits 33 and
// 15, descriptor element {a BASENAME}) whose value is the attribute's value
// in the simulated program: the element's data address, typed by its data
// type name. The module children creator makes one per attribute element
// (sub-kind 4 gets the zero-latency class below, sub-kind 5 nothing); a TLM
// socket makes one per socket attribute.
//
//   sub-kind  meaning               TLM kind  IO direction
//   0         plain                 6         3
//   1         summed (made here)    8         3
//   2         socket attribute      7         2 when the instance name holds
//                                             "Write", else 1
//   3         cache hit/miss ratio  6         3
//   4         bus contention        8         3
//   6         signal protocol       6         3
//
// Access type: 42 (payload data of variable length) when the element records
// a data-length address, else 17 when the data type is a string, else 43 for
// a cache ratio, else the one computed from the value's type.
//
// Names: a socket or signal-protocol attribute stored as PREFIX%last_NAME
// shows as "last_NAME" (the text after the '%' of the first "%last") and
// answers to both that and its stored name; every other attribute shows its
// instance name. Descriptors and SystemC paths keep the stored base name.
//
// Power kind, from the base name (exact, case-sensitive): "overall_power" 0,
// "dynamic_power" 1, "leakage_power" 2, "clock_power" 3, anything else 4 (not
// a power attribute).
//
// Cumulative values: the summed and zero-latency classes keep a value handed
// to them with its time; a stored value is accepted by the first flush whose
// first time lies after the value's time, or by any flush whose two times are
// equal, and then no longer pending. A plain attribute keeps none.
//
// A summed attribute lives only in this program: its design element (added
// under the module's element at run time) records address 0, since this
// program's addresses neither fit the record's 32-bit field nor mean anything
// in the simulated program. Its value is read through the cumulative
// operations; it has no value path, so no watch.
//
// A zero-latency attribute keeps the attribute's value in the simulated
// program as its value (what its watches and traces read); its cumulative
// value is kept beside it.
//
// A recorded bus width that does not fit a signed 32-bit number is no width
// (0).
//
// Writing a power value (setPowerAttributeValue) goes through the debugger,
// as the reads of the program's memory do: the data address lies in the
// simulated program, so the value is handed to the debugger's
// "gdb_write_mem" (lambda/Lambda.h) and works where that command is, in the
// debugger's interpreter. Nothing in the program calls it.
#ifndef SYSTEMC_OBJECTATTRIBUTEHANDLE_H
#define SYSTEMC_OBJECTATTRIBUTEHANDLE_H

#include <cstdint>

#include "design/DesignMemory.h"
#include "systemc/DesignNodeHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

class ScObjectAttributeHandle : public virtual DesignNodeHandle {
  public:
    enum PowerAttributeKind : int32_t {
        OverallPower = 0,
        DynamicPower = 1,
        LeakagePower = 2,
        ClockPower = 3,
        NotPower = 4,
    };

    ScObjectAttributeHandle(const DesignNodeHandle* parent,
                            const design::DesignElementPointer& element);
    ~ScObjectAttributeHandle() override;

    // The power kind of a base name (the table at the top).
    static int32_t computePowerAttributeKind(const String& name);
    // The value path of an attribute element: its data address typed by its
    // data type name; null for an element that is no attribute.
    static const types::LambdaAndType* computeAttributeLambdaAndTypeParameter(
        const design::DesignElementPointer& element);
    // A recorded bus width, 0 when it does not fit a signed 32-bit number.
    static int recordedBusWidth(const design::DesignElementPointer& element);

    int32_t getPowerAttributeKind() const { return powerKind; }
    bool isPowerAttribute() const { return powerKind != NotPower; }
    // For a power attribute, writes `value` as an 8-byte IEEE double, least
    // significant byte first (the target's order), at the attribute's data
    // address in the simulated program, through the debugger (see the top);
    // nothing for any other attribute. Throws an Exception when the address
    // is not known (a summed attribute's 0 included) or the debugger cannot
    // write there (its own message).
    void setPowerAttributeValue(double value) const;
    bool isSocketAttribute() const;
    bool isCacheHitMissRatioAttribute() const;
    bool isBusContentionAttribute() const;
    bool isSignalProtocolAttribute() const;

    // ---- Overrides ----------------------------------------------------------------
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    String getSimpleVisibleName() const override;
    // Socket attributes: 2 ("Write" in the instance name) or 1; others 3.
    int getIODirection() const override;
    // None, of any kind.
    void createAFSChildren() const override;
    // A socket attribute when it is itself marked traced; others never.
    bool mustBeTracedWithParent() const override;
    int getBusWidth() const override;
    // Socket and signal-protocol attributes: the shown name first; then the
    // design-node rule (base name, field name).
    bool matchHandle(ChildFinder& finder) const override;
    // The payload-data creator when a data-length address is recorded, else
    // the plain one.
    AccessCreator* createAccessCreator() const override;

    // ---- Own virtual operations ----------------------------------------------------
    virtual uint32_t getBitWidthForSignalProtocol() const;
    virtual bool hasCumulativeValue() const;
    virtual void setCumulativeValue(double value, uint64_t time) const;
    virtual double getCumulativeValue() const;
    virtual uint64_t getCumulativeValueTime() const;
    virtual bool acceptFlushRequest(uint64_t t1, uint64_t t2) const;

  private:
    // Sub-kinds 2 and 6.
    bool showsLastName() const;

    int32_t powerKind;
};

// What the summed and zero-latency classes share: a cumulative value with
// its time and whether it waits for a flush (see the top).
class CumulativeAttributeHandle : public virtual ScObjectAttributeHandle {
  public:
    ~CumulativeAttributeHandle() override;

    // True.
    bool hasCumulativeValue() const override;
    // Stores the value and its time; pending until a flush accepts it.
    void setCumulativeValue(double value, uint64_t time) const override;
    double getCumulativeValue() const override;
    uint64_t getCumulativeValueTime() const override;
    // Without a pending value false; true (and no longer pending) when the
    // value's time is earlier than t1 or t1 equals t2; otherwise false.
    bool acceptFlushRequest(uint64_t t1, uint64_t t2) const override;

  protected:
    // Over `element` with the value path `value` (the virtual bases are
    // built here only when this is the most derived class); sets the TLM
    // kind to 8; value 0.0 at time 0, nothing pending.
    CumulativeAttributeHandle(const DesignNodeHandle* parent,
                              const design::DesignElementPointer& element,
                              const types::LambdaAndType* value);

  private:
    mutable double value;
    mutable uint64_t time;
    mutable bool pending;
};

// A summed attribute made at run time under a module (see the top).
class ScObjectAttributeSumHandle : public CumulativeAttributeHandle {
  public:
    // Adds a summed attribute element named `name` under the parent's
    // element in `memory` (nothing is added without a memory); the caller
    // appends the handle to the parent's children.
    ScObjectAttributeSumHandle(const DesignNodeHandle* parent, const String& name,
                               design::DesignMemory* memory);
    ~ScObjectAttributeSumHandle() override;

  private:
    // The new element (invalid without a memory).
    static design::DesignElementPointer createElement(const DesignNodeHandle* parent,
                                                      const String& name,
                                                      design::DesignMemory* memory);
};

// A bus-contention attribute (sub-kind 4) of the design database.
class ScObjectAttributeIgnoreZeroLatencyHandle : public CumulativeAttributeHandle {
  public:
    ScObjectAttributeIgnoreZeroLatencyHandle(const DesignNodeHandle* parent,
                                             const design::DesignElementPointer& element);
    ~ScObjectAttributeIgnoreZeroLatencyHandle() override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_OBJECTATTRIBUTEHANDLE_H
