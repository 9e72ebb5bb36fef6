/*
 * Evaluates, composes, compares and serializes the nodes of address trees. In memory a node calls
 * compute() down through its sub-expressions; through the debugger it uses computeInGDB(), where
 * the DWARF and local-variable nodes hand the work to Tcl procedures. Composition leaves the
 * existing node unchanged and returns either that node or a new one, folding offsets and DWARF
 * bytes together where the result stays the same. A missing sub-expression makes some nodes fail
 * and counts as 0 in others, so the two cases must be kept apart. Frame-relative evaluation in
 * memory depends on currentFrame or ContextData::current being set beforehand.
 */
#include "lambda/LambdaKinds.h"

#include "dwarf2/TargetMemory.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace lambda {

using _jyx_telva_dwarf2::calculator::ContextData;
using _jyx_telva_dwarf2::calculator::ContextProvider;
using _jyx_telva_dwarf2::calculator::DwarfUtil;
using _jyx_telva_dwarf2::calculator::EvaluationContext;
using _jyx_telva_dwarf2::calculator::RegisterContext;
using _jyx_telva_tcl::utl::Serializer;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlock;

namespace {

// An object of the run-time support at a 32-bit address read from memory.
template <class T>
const T* objectAt(uint32_t address) {
    // Going through uintptr_t widens the 32-bit value to the host's pointer size. The address is
    // not checked here, so the caller has to rule out 0 first, as LocalVariableLambda::compute
    // does.
    return reinterpret_cast<const T*>(uintptr_t(address));
}

// Byte for byte; compared through a copy, since the comparison may make its
// left side share the right side's block.
bool sameBytes(const ByteBlock& a, const ByteBlock& b) {
    ByteBlock left = a;
    return left == b;
}

// Runs a Tcl procedure of the script library and reads its answer as a long.
uint32_t askAddressProcedure(const TclObject& command) {
    // The answer is read as a signed long and cut to 32 bits, so an address in the upper half
    // survives even when it arrives as a negative number: -4096 becomes 0xFFFFF000.
    return uint32_t(command.eval_ex().getLong_ex());
}
// The same, kept for the debugger batch (impl::keptDebuggerAnswer).
uint32_t evalAddressProcedure(const TclObject& command) {
    // The command's text is the key of the kept answer, so whatever the answer depends on within
    // one stopped state has to be among the command's arguments.
    return impl::keptDebuggerAnswer(command, &askAddressProcedure);
}

}  // namespace

// ---- FixedPointerLambda -------------------------------------------------------------

uint32_t FixedPointerLambda::computeDeref() const { return computeDerefByPointer(address); }

// Reads at p directly, without the tests for a low or misaligned address that
// impl::readPointedWord makes.
uint32_t FixedPointerLambda::computeDerefByPointer(uint32_t p) {
    return _jyx_telva_dwarf2::memory::readWord(p);
}

uint32_t FixedPointerLambda::computeDerefInGDB() const { return impl::readWordInGDB(address); }

const Lambda* FixedPointerLambda::shift(int32_t offset) const {
    if (offset == 0) return this;
    // Unsigned addition makes negative offsets wrap as intended: 0x1000 shifted by -4 is 0x1000 +
    // 0xFFFFFFFC = 0xFFC.
    return new FixedPointerLambda(address + uint32_t(offset));
}

bool FixedPointerLambda::equals(const Lambda* other) const {
    // sameKind is false for null and for another dynamic type, so it has to come before the
    // static_cast. The other equals methods rely on the same order.
    return impl::sameKind(this, other) &&
           static_cast<const FixedPointerLambda*>(other)->address == address;
}

void FixedPointerLambda::serialize(Serializer& out) const { out.getResult() << address; }

// ---- FrameOffsetLambda ----------------------------------------------------------------

_jyx_telva_utl::LocalVariable<uint32_t> FrameOffsetLambda::currentFrame(0);

// currentFrame starts at 0, so until a frame is set the result is just the offset taken as an
// address.
uint32_t FrameOffsetLambda::compute() const { return currentFrame.get() + uint32_t(offset); }

const Lambda* FrameOffsetLambda::shift(int32_t n) const {
    if (n == 0) return this;
    // Added as unsigned because signed overflow would be undefined. Offset 8 shifted by -12 gives
    // 0xFFFFFFFC, which is stored as -4.
    return new FrameOffsetLambda(int32_t(uint32_t(offset) + uint32_t(n)));
}

bool FrameOffsetLambda::equals(const Lambda* other) const {
    return impl::sameKind(this, other) &&
           static_cast<const FrameOffsetLambda*>(other)->offset == offset;
}

void FrameOffsetLambda::serialize(Serializer& out) const { out.getResult() << offset; }

// ---- StackOffsetLambda ------------------------------------------------------------------

uint32_t StackOffsetLambda::compute() const {
    const ContextProvider* provider = ContextData::current.get();
    // Without a current provider or registers the address is 0, not a failure: no jump to the
    // guard happens, and the caller has to test for 0.
    if (provider == nullptr) return 0;
    // These registers are borrowed from the provider and not released here, unlike those that
    // LocalVariableLambda::compute gets from locateFrame.
    RegisterContext* registers = provider->getRegisterContext();
    if (registers == nullptr) return 0;
    const EvaluationContext context = {registers, loadShift, 0, 0};
    return DwarfUtil::computeDwarfExprInFrame(context, frameBase, location);
}

bool StackOffsetLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const StackOffsetLambda*>(other);
    return o->loadShift == loadShift && sameBytes(o->frameBase, frameBase) &&
           sameBytes(o->location, location);
}

uint32_t StackOffsetLambda::hashCode() const {
    // The factor 100 keeps two expressions with frameBase and location swapped from hashing alike
    // as a rule. All three terms are also compared by equals, so equal expressions have equal
    // hashes.
    return loadShift + frameBase.getHashCode() + 100 * location.getHashCode();
}

void StackOffsetLambda::serialize(Serializer& out) const {
    out.getResult() << loadShift << frameBase << location;
}

// ---- DerefLambda --------------------------------------------------------------------------

uint32_t DerefLambda::compute() const {
    if (lambda == nullptr) fail();
    // The sub-expression's value is the place to read, and the word there is the result: if it
    // gives 0x2000 and that word holds 0x3000, the answer is 0x3000. Values such as 0 or 0x2002
    // fail before the read.
    return impl::readPointedWord(lambda->compute());
}

uint32_t DerefLambda::computeInGDB() const {
    if (lambda == nullptr) return 0;
    // The debugger reads a long, which is 4 bytes in the 32-bit program and so covers a whole
    // pointer; the cast only undoes its sign.
    return uint32_t(lambda->computePointedLongInGDB());
}

bool DerefLambda::equals(const Lambda* other) const {
    return impl::sameKind(this, other) &&
           impl::sameLambda(static_cast<const DerefLambda*>(other)->lambda, lambda);
}

void DerefLambda::serialize(Serializer& out) const { out.serialize(lambda); }

// ---- ShiftLambda ----------------------------------------------------------------------------

uint32_t ShiftLambda::compute() const {
    if (lambda == nullptr) fail();
    return lambda->compute() + uint32_t(offset);
}

uint32_t ShiftLambda::computeInGDB() const {
    if (lambda == nullptr) return 0;
    return lambda->computeInGDB() + uint32_t(offset);
}

const Lambda* ShiftLambda::shift(int32_t n) const {
    if (n == 0) return this;
    // Builds on the inner expression instead of nesting, so repeated shifts stay one node deep.
    // Shifts that cancel still leave a ShiftLambda with offset 0, which equals does not match with
    // the bare inner expression.
    return new ShiftLambda(lambda, int32_t(uint32_t(offset) + uint32_t(n)));
}

bool ShiftLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const ShiftLambda*>(other);
    return o->offset == offset && impl::sameLambda(o->lambda, lambda);
}

void ShiftLambda::serialize(Serializer& out) const {
    out.serialize(lambda);
    out.getResult() << offset;
}

// ---- IndexLambda ----------------------------------------------------------------------------

uint32_t IndexLambda::compute() const {
    if (lambda == nullptr || indexLambda == nullptr) fail();
    uint32_t base = lambda->compute();
    // The index is the value of indexLambda itself, not a word read at it. With base 0x1000,
    // elementSize 4 and index 3 the result is 0x100C; a negative elementSize also works, since the
    // product wraps.
    return base + uint32_t(elementSize) * indexLambda->compute();
}

uint32_t IndexLambda::computeInGDB() const {
    if (lambda == nullptr || indexLambda == nullptr) return 0;
    uint32_t base = lambda->computeInGDB();
    return base + uint32_t(elementSize) * indexLambda->computeInGDB();
}

bool IndexLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const IndexLambda*>(other);
    return o->elementSize == elementSize && impl::sameLambda(o->lambda, lambda) &&
           impl::sameLambda(o->indexLambda, indexLambda);
}

void IndexLambda::serialize(Serializer& out) const {
    out.serialize(lambda);
    out.serialize(indexLambda);
    out.getResult() << elementSize;
}

// ---- DwarfExprLambda ------------------------------------------------------------------------

uint32_t DwarfExprLambda::compute() const {
    // A missing sub-expression means an initial value of 0 here, not a failure, because an
    // expression may push its own address.
    uint32_t initial = lambda == nullptr ? 0 : lambda->compute();
    return DwarfUtil::computeDwarfExpr(expression, initial);
}

uint32_t DwarfExprLambda::computeDeref() const { return impl::readPointedWord(compute()); }

uint32_t DwarfExprLambda::computeInGDB() const {
    uint32_t initial = lambda == nullptr ? 0 : lambda->computeInGDB();
    TclObject command;
    command.makeEmptyList();
    // The initial value is part of the command, so the same expression started from different
    // addresses gets separate kept answers in a batch.
    command << "::v2::compute_dwarf_expr_lambda" << initial << expression;
    return evalAddressProcedure(command);
}

const Lambda* DwarfExprLambda::shift(int32_t offset) const {
    if (offset == 0) return this;
    if (expression.getLength() != 0) {
        // The addition goes into the expression itself, so the new node keeps the same
        // sub-expression and the tree grows no deeper.
        return new DwarfExprLambda(lambda, DwarfUtil::addToDwarfExpr(expression, offset));
    }
    // With neither expression nor sub-expression the value is 0, so shifting it yields the offset
    // alone as a fixed address.
    if (lambda == nullptr) return new FixedPointerLambda(uint32_t(offset));
    // An empty expression has its sub-expression's value: shift that value.
    return Lambda::shift(offset);
}

const Lambda* DwarfExprLambda::index(const Lambda* indexLambda, int elementSize) const {
    // Folding needs both sides in DWARF form. A null or other kind of index gives null here and
    // falls back to an IndexLambda, as does an empty expression of this node.
    auto dwarfIndex = dynamic_cast<const DwarfExprLambda*>(indexLambda);
    if (dwarfIndex == nullptr || expression.getLength() == 0) {
        return Lambda::index(indexLambda, elementSize);
    }
    const ByteBlock& indexExpression = dwarfIndex->expression;
    if (indexExpression.getLength() == 0) {
        // An empty index expression has its sub-expression's value, which
        // the fold would drop; without sub-expression it is 0.
        if (dwarfIndex->lambda != nullptr) return Lambda::index(indexLambda, elementSize);
        return this;
    }
    // A zero element size cancels any index, so the base address is already the answer.
    if (elementSize == 0) return this;
    // expression, index expression, [size push, DW_OP_mul,] DW_OP_plus. The
    // index expression must not rely on its initial entry.
    uint8_t tail[8];
    // The longest tail fills all 8 bytes: DW_OP_constu, five LEB128 bytes for a size such as -1
    // (0xFFFFFFFF), DW_OP_mul and DW_OP_plus. Size 4 takes three bytes (literal, multiply, add),
    // size 100 takes four, and size 1 needs only the add.
    unsigned length = 0;
    if (elementSize != 1) {
        if (elementSize >= 0 && elementSize <= 31) {
            tail[length++] = uint8_t(_jyx_telva_dwarf2::calculator::DW_OP_lit0 + elementSize);
        } else {
            tail[length++] = _jyx_telva_dwarf2::calculator::DW_OP_constu;
            length += DwarfUtil::write_uleb128(tail + length, uint32_t(elementSize));
        }
        tail[length++] = _jyx_telva_dwarf2::calculator::DW_OP_mul;
    }
    tail[length++] = _jyx_telva_dwarf2::calculator::DW_OP_plus;
    // The order matters: the base stays on the stack while the index expression pushes its value
    // above it, then the tail scales the top entry and adds the two.
    return new DwarfExprLambda(lambda, expression + indexExpression + ByteBlock(tail, length));
}

const Lambda* DwarfExprLambda::dwarf(const ByteBlock& outer) const {
    if (outer.getLength() == 0) return this;
    if (expression.getLength() == 0) return new DwarfExprLambda(lambda, outer);
    // Joining the bytes works because the result of the first expression is left on top of the
    // stack, where the outer one expects its initial value.
    return new DwarfExprLambda(lambda, expression + outer);
}

bool DwarfExprLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const DwarfExprLambda*>(other);
    // Sub-expressions are compared by identity, not structure: two nodes with equal bytes over
    // separately built but equal children are unequal.
    return static_cast<const Lambda*>(o->lambda) == static_cast<const Lambda*>(lambda) &&
           sameBytes(o->expression, expression);
}

uint32_t DwarfExprLambda::hashCode() const {
    // The child's structural hash still agrees with equals, since the same child object gives the
    // same hash.
    return impl::hashOf(lambda) + 10 * expression.getHashCode();
}

void DwarfExprLambda::serialize(Serializer& out) const {
    out.serialize(lambda);
    out.getResult() << expression;
}

// ---- LocalVariableLambda ----------------------------------------------------------------------

uint32_t LocalVariableLambda::compute() const {
    // Evaluated before the provider is checked, so a failure in stackLambda interrupts the
    // evaluation even when there is no provider and the answer would be 0.
    uint32_t stack = stackLambda == nullptr ? 0 : stackLambda->compute();
    if (frameProviderLambda == nullptr) return 0;
    uint32_t providerAddress = frameProviderLambda->compute();
    if (providerAddress == 0) return 0;
    const FrameLocator* locator = objectAt<FrameProvider>(providerAddress)->getFrameLocator();
    if (locator == nullptr) return 0;
    RegisterContext* registers = locator->locateFrame(functionStart, functionEnd, stack);
    if (registers == nullptr) return 0;
    const EvaluationContext context = {registers, loadShift, 0, 0};
    uint32_t address = DwarfUtil::computeDwarfExprInFrame(context, frameBase, location);
    // The registers from locateFrame are given back here, so the address has to be computed before
    // this call.
    registers->release();
    return address;
}

uint32_t LocalVariableLambda::computeInGDB() const {
    TclObject command;
    command.makeEmptyList();
    // Only the function range and the location are sent, so nodes that differ in other fields
    // share one kept answer in a batch.
    command << "::v2::compute_local_variable_lambda" << functionStart << functionEnd << location;
    return evalAddressProcedure(command);
}

bool LocalVariableLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const LocalVariableLambda*>(other);
    // Both sub-expressions must be the very same objects; the remaining fields are compared by
    // value.
    return static_cast<const Lambda*>(o->stackLambda) == static_cast<const Lambda*>(stackLambda) &&
           static_cast<const Lambda*>(o->frameProviderLambda) ==
               static_cast<const Lambda*>(frameProviderLambda) &&
           o->loadShift == loadShift && sameBytes(o->frameBase, frameBase) &&
           sameBytes(o->location, location) && o->functionStart == functionStart &&
           o->functionEnd == functionEnd;
}

uint32_t LocalVariableLambda::hashCode() const {
    auto addressOf = [](const Lambda* l) { return uint32_t(reinterpret_cast<uintptr_t>(l)); };
    // Hashing the children's addresses matches the identity test in equals, but makes the hash
    // differ between runs, so it must not be stored. The function range is left out: nodes that
    // differ only there collide and are told apart by equals.
    return addressOf(stackLambda) + addressOf(frameProviderLambda) + loadShift +
           100 * location.getHashCode() + 10 * frameBase.getHashCode();
}

void LocalVariableLambda::serialize(Serializer& out) const {
    out.serialize(stackLambda);
    out.serialize(frameProviderLambda);
    out.getResult() << loadShift << frameBase << location << functionStart << functionEnd;
}

// ---- SignalValueLambda ----------------------------------------------------------------------

uint32_t SignalValueLambda::compute() const {
    // In memory only current is consulted; object and next matter only to the evaluation through
    // the debugger.
    if (current == nullptr) fail();
    return current->compute();
}

uint32_t SignalValueLambda::computeInGDB() const {
    if (object == nullptr || current == nullptr || next == nullptr) return 0;
    TclObject command;
    command.makeEmptyList();
    command << "::v2::updating_signal";
    const uint32_t updating = evalAddressProcedure(command);
    // When the program stopped in this signal's own update, next is used in place of current. The
    // test against 0 keeps an object whose address could not be computed from matching the answer
    // for no updating signal.
    if (updating != 0 && updating == object->computeInGDB()) return next->computeInGDB();
    return current->computeInGDB();
}

bool SignalValueLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const SignalValueLambda*>(other);
    // All three children are compared by structure, so separately built but equal trees match, and
    // a null child matches only null.
    return impl::sameLambda(o->object, object) && impl::sameLambda(o->current, current) &&
           impl::sameLambda(o->next, next);
}

void SignalValueLambda::serialize(Serializer& out) const {
    out.serialize(object);
    out.serialize(current);
    out.serialize(next);
}

}  // namespace lambda
}  // namespace _jyx_telva_v2
