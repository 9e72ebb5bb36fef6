// The address expressions that are not container elements: three leaves
// (a fixed address, a position in the current frame record or stack frame,
// a local variable of a function active on a simulation process's stack)
// and four transformations of a sub-expression (read the pointer there,
// add a constant, add an element size times an index, run a DWARF
// expression on it), and a signal's value, which picks one of two. See Lambda.h for evaluation and
// lifetimes; the Tcl wire form of each kind is in LambdaTemplates.h.
//
// Frame and location descriptions are the byte strings of
// dwarf2/DwarfUtil.h: one DWARF expression, or a 0 byte and a location
// list. Load shifts follow the types database: function ranges include
// them, frame bases and the locations of parameters and automatic
// variables do not (the load shift is subtracted from the pc before it
// meets a location list).
#ifndef LAMBDA_LAMBDAKINDS_H
#define LAMBDA_LAMBDAKINDS_H

#include "dwarf2/DwarfUtil.h"
#include "lambda/Lambda.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace lambda {

// A fixed address.
class FixedPointerLambda : public Lambda {
  public:
    explicit FixedPointerLambda(uint32_t address) : address(address) {}

    uint32_t compute() const override { return address; }
    // The word at the address, read without the pointer test of DerefLambda.
    uint32_t computeDeref() const override;
    uint32_t computeInGDB() const override { return address; }
    // A FixedPointerLambda at the sum (this one for 0).
    const Lambda* shift(int32_t offset) const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override { return address; }
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    // The word at the address, through the debugger ("gdb_read_mem").
    uint32_t computeDerefInGDB() const;
    // The word at p, read directly.
    static uint32_t computeDerefByPointer(uint32_t p);

    uint32_t getAddress() const { return address; }
    class Template;

  private:
    uint32_t address;
};

// An offset in the frame record that the run-time support inside the
// debugged program is recording (currentFrame).
class FrameOffsetLambda : public Lambda {
  public:
    explicit FrameOffsetLambda(int32_t offset) : offset(offset) {}

    // The innermost binding of currentFrame plus the offset.
    uint32_t compute() const override;
    // Always 0: the front end has no frame record.
    uint32_t computeInGDB() const override { return 0; }
    // A FrameOffsetLambda with the offsets added (this one for 0).
    const Lambda* shift(int32_t offset) const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override { return uint32_t(offset) * 17 + 41; }
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    int32_t getOffset() const { return offset; }
    class Template;

    // The address of the current frame record; 0 unless the run-time
    // support binds it. Not per thread.
    static _jyx_telva_utl::LocalVariable<uint32_t> currentFrame;

  private:
    int32_t offset;
};

// A parameter or local of the frame whose register context the current
// context provider (ContextData::current) names.
class StackOffsetLambda : public Lambda {
  public:
    StackOffsetLambda(uint32_t loadShift, const _jyx_telva_utl::ByteBlock& frameBase,
                      const _jyx_telva_utl::ByteBlock& location)
        : loadShift(loadShift), frameBase(frameBase), location(location) {}

    // 0 without provider or register context, and when the DWARF
    // evaluation fails; otherwise the location in that frame.
    uint32_t compute() const override;
    // Always 0.
    uint32_t computeInGDB() const override { return 0; }
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    uint32_t getLoadShift() const { return loadShift; }
    const _jyx_telva_utl::ByteBlock& getFrameBase() const { return frameBase; }
    const _jyx_telva_utl::ByteBlock& getLocation() const { return location; }
    class Template;

  private:
    uint32_t loadShift;
    _jyx_telva_utl::ByteBlock frameBase;
    _jyx_telva_utl::ByteBlock location;
};

// The pointer stored at the sub-expression's address.
class DerefLambda : public Lambda {
  public:
    explicit DerefLambda(const Lambda* lambda) : lambda(lambda) {}

    // Fails for a missing sub-expression and for a pointer address below
    // 1024 or not a multiple of 4 (before reading).
    uint32_t compute() const override;
    // The debugger's "*(long*)" of the sub-expression's address; 0 without
    // sub-expression.
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override { return impl::hashOf(lambda) + 100; }
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    const Lambda* getLambda() const { return lambda; }
    class Template;

  private:
    LambdaRef lambda;
};

// The sub-expression plus a constant.
class ShiftLambda : public Lambda {
  public:
    ShiftLambda(const Lambda* lambda, int32_t offset) : lambda(lambda), offset(offset) {}

    uint32_t compute() const override;
    uint32_t computeInGDB() const override;
    // A ShiftLambda on the same sub-expression with the offsets added (this
    // one for 0; a sum of 0 still makes a node).
    const Lambda* shift(int32_t offset) const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override { return impl::hashOf(lambda) + 10 * uint32_t(offset); }
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    const Lambda* getLambda() const { return lambda; }
    int32_t getOffset() const { return offset; }
    class Template;

  private:
    LambdaRef lambda;
    int32_t offset;
};

// The sub-expression plus the element size times the index expression's
// value (a signed count).
class IndexLambda : public Lambda {
  public:
    IndexLambda(const Lambda* lambda, const Lambda* indexLambda, int elementSize)
        : lambda(lambda), indexLambda(indexLambda), elementSize(elementSize) {}

    uint32_t compute() const override;
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override {
        return impl::hashOf(lambda) + impl::hashOf(indexLambda) + 1000 * uint32_t(elementSize);
    }
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    const Lambda* getLambda() const { return lambda; }
    const Lambda* getIndexLambda() const { return indexLambda; }
    int getElementSize() const { return elementSize; }
    class Template;

  private:
    LambdaRef lambda;
    LambdaRef indexLambda;
    int elementSize;
};

// A DWARF expression run with the sub-expression's value as its initial
// stack entry (0 without sub-expression: an absolute location such as a
// global variable's). Member and base-class accesses fold into the one
// expression, which the debugger evaluates in a single command.
class DwarfExprLambda : public Lambda {
  public:
    DwarfExprLambda(const Lambda* lambda, const _jyx_telva_utl::ByteBlock& expression)
        : lambda(lambda), expression(expression) {}

    // The expression's value without register context and with frame base
    // 0; 0 when it fails.
    uint32_t compute() const override;
    // Fails on a value below 1024 or not a multiple of 4, else the word
    // there.
    uint32_t computeDeref() const override;
    // ::v2::compute_dwarf_expr_lambda with the sub-expression's debugger
    // value (0 without) and the expression bytes.
    uint32_t computeInGDB() const override;
    // Folds: a push and DW_OP_plus appended to a non-empty expression; a
    // FixedPointerLambda for an empty expression without sub-expression; a
    // ShiftLambda of this one for an empty expression with one.
    const Lambda* shift(int32_t offset) const override;
    // A DWARF-expression index is folded into one expression when this one
    // is not empty (see the .cc); other cases give an IndexLambda.
    const Lambda* index(const Lambda* indexLambda, int elementSize) const override;
    // The outer expression appended to this one's bytes.
    const Lambda* dwarf(const _jyx_telva_utl::ByteBlock& expression) const override;
    // The very same sub-expression object (or both none) and equal bytes.
    bool equals(const Lambda* other) const override;
    // The sub-expression's hash (0 without one) plus 10 times the bytes'.
    uint32_t hashCode() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    const Lambda* getLambda() const { return lambda; }
    const _jyx_telva_utl::ByteBlock& getExpression() const { return expression; }
    class Template;

  private:
    LambdaRef lambda;
    _jyx_telva_utl::ByteBlock expression;
};

// The frame locator of the run-time support inside the debugged program:
// finds the frame of a function on a simulation process's stack.
class FrameLocator {
  public:
    virtual ~FrameLocator() {}
    // The register context of the frame of the function [functionStart,
    // functionEnd) on the stack that `stackValue` designates, or null. The
    // caller calls the context's release when done.
    virtual _jyx_telva_dwarf2::calculator::RegisterContext* locateFrame(
        uint32_t functionStart, uint32_t functionEnd, uint32_t stackValue) const = 0;
};

// The frame provider whose address the design database records for a
// simulation process.
class FrameProvider {
  public:
    // The locator, or null.
    virtual const FrameLocator* getFrameLocator() const = 0;
    virtual ~FrameProvider() {}
};

// An automatic variable or parameter of a function active on a simulation
// process's stack. The code handles build it from the two words the design
// database records as the process's stack information: `stackLambda` reads
// one (the stack), `frameProviderLambda` the other (the frame provider).
class LocalVariableLambda : public Lambda {
  public:
    LocalVariableLambda(const Lambda* stackLambda, const Lambda* frameProviderLambda,
                        uint32_t loadShift, const _jyx_telva_utl::ByteBlock& frameBase,
                        const _jyx_telva_utl::ByteBlock& location, uint32_t functionStart,
                        uint32_t functionEnd)
        : stackLambda(stackLambda),
          frameProviderLambda(frameProviderLambda),
          loadShift(loadShift),
          frameBase(frameBase),
          location(location),
          functionStart(functionStart),
          functionEnd(functionEnd) {}

    // Asks the frame provider at frameProviderLambda's value for its
    // locator, the locator for the function's frame, and evaluates the
    // location there; 0 when any of them is missing or the evaluation
    // fails.
    uint32_t compute() const override;
    // ::v2::compute_local_variable_lambda with the function's range and the
    // location bytes.
    uint32_t computeInGDB() const override;
    // The very same two sub-expression objects and equal numbers and bytes.
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    const Lambda* getStackLambda() const { return stackLambda; }
    const Lambda* getFrameProviderLambda() const { return frameProviderLambda; }
    uint32_t getLoadShift() const { return loadShift; }
    const _jyx_telva_utl::ByteBlock& getFrameBase() const { return frameBase; }
    const _jyx_telva_utl::ByteBlock& getLocation() const { return location; }
    uint32_t getFunctionStart() const { return functionStart; }
    uint32_t getFunctionEnd() const { return functionEnd; }
    class Template;

  private:
    LambdaRef stackLambda;
    LambdaRef frameProviderLambda;
    uint32_t loadShift;
    _jyx_telva_utl::ByteBlock frameBase;
    _jyx_telva_utl::ByteBlock location;
    uint32_t functionStart;
    uint32_t functionEnd;
};

// A signal's value: its current value (the member m_cur_val), or its new
// value (m_new_val) while the stopped program is in the update of that
// signal. The program's control stops for a signal's breakpoint after
// SystemC told the signal's change and before it copied the new value into
// the current one: there, what the signal holds is the new value, as plain
// gdb's watchpoint shows it once the copy is made.
class SignalValueLambda : public Lambda {
  public:
    // `object` the signal (its most derived object), `current` and `next`
    // the addresses of its two members.
    SignalValueLambda(const Lambda* object, const Lambda* current, const Lambda* next)
        : object(object), current(current), next(next) {}

    // The current value's address: in memory there is no stop.
    uint32_t compute() const override;
    // The new value's address when the debugger's "::v2::updating_signal"
    // answers the object's address, else the current value's; 0 without
    // sub-expressions.
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override {
        return impl::hashOf(object) + 3 * impl::hashOf(current) + 7 * impl::hashOf(next) + 17;
    }
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    const Lambda* getObjectLambda() const { return object; }
    const Lambda* getCurrentLambda() const { return current; }
    const Lambda* getNextLambda() const { return next; }
    class Template;

  private:
    LambdaRef object;
    LambdaRef current;
    LambdaRef next;
};

}  // namespace lambda
}  // namespace _jyx_telva_v2

#endif  // LAMBDA_LAMBDAKINDS_H
