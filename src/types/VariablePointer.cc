// Variable handles (rules in VariablePointer.h).
#include "types/VariablePointer.h"

#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_utl::String;
using impl::textOf;
using impl::TypeUtilities;
using ondisk::Variable;

// ---------------------------------------------------------- VariablePointer

VariablePointer::VariablePointer(TypesData* data, MemoryIndexType<Variable> index) {
    // The members keep their defaults, which is the null handle.
    if (data == nullptr) return;
    database = data;
    // The index means something only within the memory of its own database, so that database is
    // bound while the index is resolved; the binding ends with the constructor.
    SetCurrentTypesData bind(data);
    record = TypeUtilities::derefObject(index);
}

VariablePointer::VariablePointer(TypesData* data, const String& mangledName) {
    if (data == nullptr) return;
    database = data;
    record = data->getVariableByMangledName(mangledName.c_str());
}

String VariablePointer::getVariablePhysicalName() const {
    // The first argument is the answer when there is no record to ask; the lambda receives a
    // reference and so needs no null check. The other queries follow the same pattern.
    return query(String(), [](const Variable& v) { return textOf(v.getMangledName()); });
}

String VariablePointer::getVariableDemangledName() const {
    return query(String(), [](const Variable& v) { return textOf(v.getDemangledName()); });
}

String VariablePointer::getFileName() const {
    return query(String(), [](const Variable& v) { return textOf(v.getFile()); });
}

uint32_t VariablePointer::getLine() const {
    return query(uint32_t(0), [](const Variable& v) { return v.line; });
}

TypePointer VariablePointer::getVariableTypePointer() const {
    // The type reference is resolved inside the query, while the database is bound, and the result
    // is tied to this handle's database.
    return query(TypePointer(),
                 [this](const Variable& v) { return TypePointer(database, v.type.getType()); });
}

ByteBlock VariablePointer::getVariableLocationExpr() const {
    return query(ByteBlock(), [](const Variable& v) { return impl::shiftedLocationOf(v); });
}

bool VariablePointer::hasKind(unsigned kind) const {
    // An exact match on one kind: a variable of kind 2 answers false to all three public tests
    // below.
    return query(false, [kind](const Variable& v) { return v.getVariableKind() == kind; });
}

bool VariablePointer::isVariableGlobal() const { return hasKind(Variable::kGlobal); }
bool VariablePointer::isVariableLocalStatic() const { return hasKind(Variable::kLocalStatic); }
bool VariablePointer::isVariableLocalAutomatic() const { return hasKind(Variable::kAutomatic); }

// ------------------------------------------------ VariableInFunctionPointer

VariableInFunctionPointer::VariableInFunctionPointer(const FunctionPointer& function,
                                                     const String& name)
    : function(function) {
    // If the walk ends without a match, `position` keeps its default, the empty position. The
    // function handle is stored either way.
    for (FunctionPointer::VariableIterator walk = function.getVariableIterator(); !walk.atEnd();
         ++walk) {
        if (walk.getVariableName() == name) {
            // Stops at the first match, so of several variables with the same name the earliest in
            // walk order is taken.
            position = walk;
            return;
        }
    }
}

String VariableInFunctionPointer::getVariableName() const {
    // The iterator is built anew for each query and the stored position is never advanced, so
    // repeated queries ask about the same variable.
    return getVariableIterator().getVariableName();
}

String VariableInFunctionPointer::getVariableDemangledName() const {
    return getVariableIterator().getVariableDemangledName();
}

TypePointer VariableInFunctionPointer::getVariableTypePointer() const {
    return getVariableIterator().getVariableTypePointer();
}

bool VariableInFunctionPointer::isVariableLocalStatic() const {
    return getVariableIterator().isVariableLocalStatic();
}

bool VariableInFunctionPointer::isVariableLocalAutomatic() const {
    return getVariableIterator().isVariableLocalAutomatic();
}

}  // namespace types
}  // namespace _jyx_telva_v2
