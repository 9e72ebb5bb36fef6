// Function handles and their parameter and local-variable iterators (rules
// in FunctionPointer.h), and the database's lookup of a function handle by
// address.
#include "types/FunctionPointer.h"

#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_utl::String;
using _jyx_telva_utl::indexed_memory::IndexedMemory;
using impl::TypeUtilities;
using ondisk::Block;
using ondisk::Function;
using ondisk::FunctionParameter;
using ondisk::Variable;

// ------------------------------------------------------------------ helpers

namespace impl {

String textOf(const char* text) { return text == nullptr ? String() : String(text); }

ByteBlock bytesOf(uint32_t handle) {
    uint32_t length = 0;
    const unsigned char* bytes = TypeUtilities::derefBinaryData(handle, length);
    return bytes == nullptr || length == 0 ? ByteBlock() : ByteBlock(bytes, length);
}

ByteBlock shiftedLocationOf(const Variable& variable) {
    uint32_t length = 0;
    if (TypeUtilities::derefBinaryData(variable.location, length) == nullptr || length == 0) {
        // Absent: the shift alone would be no location.
        return ByteBlock();
    }
    return variable.getLoadedValueLocationExpr();
}

uint32_t recordSlotLimit() {
    const IndexedMemory* heap = TypeUtilities::getIndexedMemory();
    if (heap == nullptr) return 0;
    uint32_t slots = 0;
    for (unsigned pool = 0; pool < IndexedMemory::kPoolCount; ++pool) {
        if (heap->getPool(pool) != nullptr) slots += heap->getPool(pool)->getElementCount();
    }
    return slots;
}

}  // namespace impl

using impl::bytesOf;
using impl::textOf;

// ------------------------------------------------------------- construction

FunctionPointer::FunctionPointer(TypesData* data, MemoryIndexType<Function> index) {
    if (data == nullptr) return;
    database = data;
    SetCurrentTypesData bind(data);
    record = TypeUtilities::derefObject(index);
}

FunctionPointer::FunctionPointer(TypesData* data, const String& mangledName) {
    if (data == nullptr) return;
    database = data;
    record = data->getFunctionByMangledName(mangledName.c_str());
}

FunctionPointer TypesData::getFunctionPointerByAddress(uint32_t address) {
    return FunctionPointer(this, getFunctionByAddress(address));
}

// ------------------------------------------------------------------ queries

String FunctionPointer::getFunctionPhysicalName() const {
    return query(String(), [](const Function& f) { return textOf(f.getMangledName()); });
}

String FunctionPointer::getFunctionDemangledName() const {
    return query(String(), [](const Function& f) { return textOf(f.getDemangledName()); });
}

String FunctionPointer::getFileName() const {
    return query(String(), [](const Function& f) { return textOf(f.getFile()); });
}

uint32_t FunctionPointer::getLine() const {
    return query(uint32_t(0), [](const Function& f) { return f.line; });
}

TypePointer FunctionPointer::getReturnTypePointer() const {
    return query(TypePointer(), [this](const Function& f) {
        return TypePointer(database, f.returnType.getType());
    });
}

uint32_t FunctionPointer::getFunctionStartAddress() const {
    return query(uint32_t(0), [](const Function& f) { return f.getLoadedStart(); });
}

uint32_t FunctionPointer::getFunctionEndAddress() const {
    return query(uint32_t(0), [](const Function& f) { return f.getLoadedEnd(); });
}

int32_t FunctionPointer::getFunctionLoadShift() const {
    return query(int32_t(0), [](const Function& f) { return f.loadShift; });
}

ByteBlock FunctionPointer::getFunctionFrameBase() const {
    return query(ByteBlock(), [](const Function& f) { return bytesOf(f.frameBase); });
}

FunctionPointer::ParameterIterator FunctionPointer::getParameterIterator() const {
    return query(ParameterIterator(), [this](const Function& f) {
        const FunctionParameter* first = f.parameters.getFirst();
        return first == nullptr ? ParameterIterator() : ParameterIterator(*this, first);
    });
}

FunctionPointer::VariableIterator FunctionPointer::getVariableIterator() const {
    return query(VariableIterator(), [this](const Function& f) {
        const Block* top = f.getFunctionBlock();
        if (top == nullptr) return VariableIterator();
        VariableIterator iterator(*this, top->variables.getFirst(), top);
        if (iterator.variable == nullptr) iterator.step(impl::recordSlotLimit());
        return iterator;
    });
}

// --------------------------------------------------------------- parameters

// The accessor frame of both iterators: revalidate and bind the function's
// database, answer from the current record, or the neutral value when there
// is none or the database has died (which exhausts the iterator).
template <class R, class Answer>
R FunctionPointer::ParameterIterator::access(R neutral, const Answer& answer) const {
    SetCurrentTypesData bind(function.revalidate());
    if (!bind) parameter = nullptr;
    if (parameter == nullptr) return neutral;
    return answer(*parameter);
}

const FunctionParameter* FunctionPointer::ParameterIterator::getParameter() const {
    if (parameter != nullptr && function.revalidate() == nullptr) parameter = nullptr;
    return parameter;
}

FunctionPointer::ParameterIterator& FunctionPointer::ParameterIterator::operator++() {
    access(0, [this](const FunctionParameter& current) {
        // A cyclic list of a damaged file ends after as many steps as the
        // pool of its elements has slots.
        if (current.next == 0 || ++steps >= TypeUtilities::getPoolSlotCount(current.next)) {
            parameter = nullptr;
        } else {
            parameter = current.getNext();
        }
        return 0;
    });
    return *this;
}

String FunctionPointer::ParameterIterator::getParameterName() const {
    return access(String(), [](const FunctionParameter& p) { return textOf(p.getName()); });
}

TypePointer FunctionPointer::ParameterIterator::getParameterTypePointer() const {
    return access(TypePointer(), [this](const FunctionParameter& p) {
        return TypePointer(function.database, p.type.getType());
    });
}

ByteBlock FunctionPointer::ParameterIterator::getParameterLocationExpr() const {
    return access(ByteBlock(), [](const FunctionParameter& p) { return bytesOf(p.location); });
}

// ---------------------------------------------------------- local variables

template <class R, class Answer>
R FunctionPointer::VariableIterator::access(R neutral, const Answer& answer) const {
    SetCurrentTypesData bind(function.revalidate());
    if (!bind) {
        variable = nullptr;
        block = nullptr;
    }
    if (variable == nullptr) return neutral;
    return answer(*variable);
}

const Variable* FunctionPointer::VariableIterator::getVariable() const {
    if (variable != nullptr && function.revalidate() == nullptr) {
        variable = nullptr;
        block = nullptr;
    }
    return variable;
}

FunctionPointer::VariableIterator& FunctionPointer::VariableIterator::operator++() {
    SetCurrentTypesData bind(function.revalidate());
    if (!bind) {
        // The database is gone: the walk ends here.
        variable = nullptr;
        block = nullptr;
        return *this;
    }
    step(impl::recordSlotLimit());
    return *this;
}

void FunctionPointer::VariableIterator::step(uint32_t limit) {
    // Every move (to a variable, into a block, up to a parent) counts
    // against the limit, so damaged lists and block trees end the walk.
    auto exhausted = [this]() {
        variable = nullptr;
        block = nullptr;
    };
    if (variable != nullptr) {
        if (++steps > limit) return exhausted();
        variable = TypeUtilities::derefObject<Variable>(variable->next);
        if (variable != nullptr) return;
    }
    while (block != nullptr) {
        // The next block in pre-order: the first nested one, else the next
        // sibling of this block or of the nearest ancestor that has one.
        const Block* next = block->blocks.getFirst();
        for (const Block* up = block; next == nullptr && up != nullptr; up = up->getParentBlock()) {
            if (++steps > limit) return exhausted();
            next = TypeUtilities::derefObject<Block>(up->nextSibling);
        }
        block = next;
        if (block == nullptr) return exhausted();
        if (++steps > limit) return exhausted();
        variable = block->variables.getFirst();
        if (variable != nullptr) return;
    }
    exhausted();
}

String FunctionPointer::VariableIterator::getVariableName() const {
    return access(String(), [](const Variable& v) { return textOf(v.getMangledName()); });
}

String FunctionPointer::VariableIterator::getVariableDemangledName() const {
    return access(String(), [](const Variable& v) { return textOf(v.getDemangledName()); });
}

TypePointer FunctionPointer::VariableIterator::getVariableTypePointer() const {
    return access(TypePointer(), [this](const Variable& v) {
        return TypePointer(function.database, v.type.getType());
    });
}

ByteBlock FunctionPointer::VariableIterator::getVariableLocationExpr() const {
    return access(ByteBlock(), [](const Variable& v) { return impl::shiftedLocationOf(v); });
}

bool FunctionPointer::VariableIterator::isVariableLocalStatic() const {
    return access(false,
                  [](const Variable& v) { return v.getVariableKind() == Variable::kLocalStatic; });
}

bool FunctionPointer::VariableIterator::isVariableLocalAutomatic() const {
    return access(false,
                  [](const Variable& v) { return v.getVariableKind() == Variable::kAutomatic; });
}

}  // namespace types
}  // namespace _jyx_telva_v2
