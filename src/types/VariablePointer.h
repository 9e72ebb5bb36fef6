// Handles on the variables of a loaded types database: the variables of its
// variable table (globals and other fixed-address variables, by mangled
// name) and the local variables of one function.
//
// VariablePointer is built and revalidated like FunctionPointer
// (FunctionPointer.h): a weak reference to the database and a pointer to a
// variable record; null, live or stale; every query revalidates and binds
// the database for its own duration; neutral answers, no throws, no caches.
//
// Variable kinds (the high nibble of the record's kind-and-linkage byte):
//   1 global, 2 another fixed-address kind, 3 local static, 4 local
//   automatic. Kinds 1 to 3 live at fixed addresses and take their object
//   file's load shift: their location expression is handed out with a push
//   of the shift and an addition appended. Kind 4 lives in a frame: its
//   expression is handed out as stored. A zero-length stored expression is
//   no expression (null), whatever the kind and shift.
//
// VariableInFunctionPointer keeps a function handle and a frozen position
// of that function's local-variable iterator (its function handle, the
// variable and the block holding it); queries rebuild the iterator from
// the position and ask it. The empty position (null handle, variable and
// block) stands for no variable.
//
// Main thread only.
#ifndef TYPES_VARIABLEPOINTER_H
#define TYPES_VARIABLEPOINTER_H

#include "types/FunctionPointer.h"

namespace _jyx_telva_v2 {
namespace types {

class VariablePointer : private impl::RecordHandle<ondisk::Variable> {
  public:
    // ---- Construction --------------------------------------------------

    // The null handle.
    VariablePointer() {}
    // The record as it is, the database weakly. Without a database the
    // first query clears the record.
    VariablePointer(TypesData* data, const ondisk::Variable* variable)
        : RecordHandle(data, variable) {}
    // The record of the index in the database (none for index 0); the null
    // handle for a null database.
    VariablePointer(TypesData* data, _jyx_telva_utl::MemoryIndexType<ondisk::Variable> index);
    // The record the database finds under the mangled name
    // (getVariableByMangledName); a name it lacks gives a handle with the
    // database and no record; the null handle for a null database.
    VariablePointer(TypesData* data, const _jyx_telva_utl::String& mangledName);

    // ---- Validity and identity -----------------------------------------

    void update() const { revalidate(); }
    TypesData* getTypesData() const { return revalidate(); }
    const ondisk::Variable* getVariable() const {
        revalidate();
        return record;
    }
    bool operator==(const VariablePointer& other) const { return sameAs(other); }
    bool operator!=(const VariablePointer& other) const { return !sameAs(other); }

    // ---- Queries ---------------------------------------------------------

    // Copies of the mangled name, the demangled name, the declaring file;
    // null when absent.
    _jyx_telva_utl::String getVariablePhysicalName() const;
    _jyx_telva_utl::String getVariableDemangledName() const;
    _jyx_telva_utl::String getFileName() const;
    // The stored line; 0 for a null handle.
    uint32_t getLine() const;
    // The type the reference resolves to, in this database.
    TypePointer getVariableTypePointer() const;
    // The location expression with the load shift folded in for kinds 1 to
    // 3; null when absent or empty.
    _jyx_telva_utl::ByteBlock getVariableLocationExpr() const;
    // Kind 1, 3, 4; false for a null handle.
    bool isVariableGlobal() const;
    bool isVariableLocalStatic() const;
    bool isVariableLocalAutomatic() const;

  private:
    bool hasKind(unsigned kind) const;
};

class VariableInFunctionPointer {
  public:
    // The empty position.
    VariableInFunctionPointer() {}
    // The function and a copy of the iterator's position.
    VariableInFunctionPointer(const FunctionPointer& function,
                              const FunctionPointer::VariableIterator& position)
        : function(function), position(position) {}
    // The function and the position of its first local variable, in walk
    // order, whose physical name equals `name` (both null, or the same
    // characters); the empty position when none does.
    VariableInFunctionPointer(const FunctionPointer& function, const _jyx_telva_utl::String& name);

    const FunctionPointer& getFunctionPointer() const { return function; }
    // An iterator rebuilt from the stored position.
    FunctionPointer::VariableIterator getVariableIterator() const {
        return FunctionPointer::VariableIterator(position.getFunctionPointer(),
                                                 position.getVariable(), position.getBlock());
    }

    // What the rebuilt iterator answers (FunctionPointer::VariableIterator).
    _jyx_telva_utl::String getVariableName() const;
    _jyx_telva_utl::String getVariableDemangledName() const;
    TypePointer getVariableTypePointer() const;
    bool isVariableLocalStatic() const;
    bool isVariableLocalAutomatic() const;

    // The same function handle and the same position, revalidated.
    bool operator==(const VariableInFunctionPointer& other) const {
        return function == other.function && position == other.position;
    }
    bool operator!=(const VariableInFunctionPointer& other) const { return !(*this == other); }

  private:
    FunctionPointer function;
    FunctionPointer::VariableIterator position;
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_VARIABLEPOINTER_H
