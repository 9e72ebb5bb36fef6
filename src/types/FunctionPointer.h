// Handles on the functions of a loaded types database, with iterators over
// a function's parameters and over the local variables of its blocks.
//
// A FunctionPointer is two words, like a TypePointer (TypePointer.h): a weak
// reference to the TypesData and a read-only pointer to a function record
// inside that database's indexed memory. It never keeps a database alive.
// States:
//
//   null    no record (also a handle built without a database, from its
//           first query on)
//   live    record present, database alive
//   stale   record present, database finalized: the next query turns it
//           into null for good; it never re-attaches, not even to a database
//           reloaded from the same file
//
// Every query revalidates first, then binds the database as the current one
// (SetCurrentTypesData) for its own duration, because the handles inside a
// record mean something only in their own memory. A null or stale handle, a
// missing name or expression give the neutral answer: the null String, the
// null ByteBlock, the null TypePointer, 0, false, an exhausted iterator. No
// query throws and none caches anything.
//
// Addresses: the stored start and end addresses are link-time addresses;
// the handle adds the record's load shift (its object file's load address
// minus its link address, signed 32-bit, TypeRecords.h) with 32-bit
// wrap-around. The frame base and the parameters' location expressions are
// handed out exactly as stored: whoever needs absolute addresses from them
// applies the shift (lambda/LambdaKinds.h's local-variable expressions take
// it for that). A local static variable's expression comes with the shift
// folded in.
//
// Iterators hold the function handle and the current record; they are
// exhausted when the current record is null (getParameter, getVariable), and
// exhausted iterators compare equal (to default-constructed ones as well).
// The local-variable walk visits the function's lexical blocks in
// pre-order (a block, the subtree of its first nested block, then the
// subtrees of the following siblings) and each block's variables in list
// order, skipping blocks without variables. A step of an iterator whose
// database has died exhausts it, and so does a query that finds it dead;
// a walk stops after as many moves as the database's memory has record
// slots (cyclic lists and block trees of a damaged file): every walk ends.
//
// Main thread only: the current bindings are process-wide. Iterators are
// used within one pass of the main loop.
#ifndef TYPES_FUNCTIONPOINTER_H
#define TYPES_FUNCTIONPOINTER_H

#include <cstdint>

#include "object/Object.h"
#include "types/TypePointer.h"
#include "types/TypeRecords.h"
#include "types/TypesData.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {

class TypesData;

namespace impl {

// The two words of a handle on one record of a database, with the
// revalidation and the query frame that every such handle shares.
template <class Record>
class RecordHandle {
  public:
    RecordHandle() : record(nullptr) {}
    RecordHandle(TypesData* data, const Record* record) : database(data), record(record) {}

    // The live database, or null; a handle whose database is gone (or that
    // never had one) loses its record for good.
    TypesData* revalidate() const {
        TypesData* data = database;
        if (data == nullptr) record = nullptr;
        return data;
    }
    // The record as it is now (no revalidation).
    const Record* getRawRecord() const { return record; }
    // Both revalidated: the same database (none counts) and the same record.
    bool sameAs(const RecordHandle& other) const {
        return revalidate() == other.revalidate() && record == other.record;
    }

    // Revalidates, binds the database for the call of `answer` on the
    // record; `neutral` for a null or stale handle.
    template <class R, class Answer>
    R query(R neutral, const Answer& answer) const {
        SetCurrentTypesData bind(revalidate());
        if (!bind || record == nullptr) return neutral;
        return answer(*record);
    }

  protected:
    mutable _jyx_telva_object::WeakObjRef<TypesData> database;
    mutable const Record* record;
};

// A copy of a stored text; null for none.
_jyx_telva_utl::String textOf(const char* text);
// A copy of a stored byte block; null when missing or empty.
_jyx_telva_utl::ByteBlock bytesOf(uint32_t handle);
// A variable's location expression with the load shift folded in for the
// fixed-address kinds 1 to 3 (Variable::getLoadedValueLocationExpr); null
// when the stored expression is missing or empty.
_jyx_telva_utl::ByteBlock shiftedLocationOf(const ondisk::Variable& variable);
// The most moves a walk over records of the current memory can make
// without visiting a record twice: the number of slots of all its pools.
uint32_t recordSlotLimit();

}  // namespace impl

class FunctionPointer : private impl::RecordHandle<ondisk::Function> {
  public:
    class ParameterIterator;
    class VariableIterator;

    // ---- Construction --------------------------------------------------

    // The null handle.
    FunctionPointer() {}
    // The record as it is, the database weakly. Without a database the
    // first query clears the record.
    FunctionPointer(TypesData* data, const ondisk::Function* function)
        : RecordHandle(data, function) {}
    // The record of the index in the database (none for index 0); the null
    // handle for a null database.
    FunctionPointer(TypesData* data, _jyx_telva_utl::MemoryIndexType<ondisk::Function> index);
    // The record the database finds under the mangled name
    // (getFunctionByMangledName); a name it lacks gives a handle with the
    // database and no record; the null handle for a null database.
    FunctionPointer(TypesData* data, const _jyx_telva_utl::String& mangledName);
    // The type handle of `type` in `data`.
    static TypePointer createTypePointer(TypesData* data, const ondisk::Type* type) {
        return TypePointer(data, type);
    }

    // ---- Validity and identity -----------------------------------------

    void update() const { revalidate(); }
    // Revalidates; the database or null.
    TypesData* getTypesData() const { return revalidate(); }
    // Revalidates; the record or null.
    const ondisk::Function* getFunction() const {
        revalidate();
        return record;
    }
    // Revalidates both: same database (both none counts) and same record.
    bool operator==(const FunctionPointer& other) const { return sameAs(other); }
    bool operator!=(const FunctionPointer& other) const { return !sameAs(other); }

    // ---- Queries ---------------------------------------------------------

    // Copies of the mangled name, the demangled name, the declaring file.
    _jyx_telva_utl::String getFunctionPhysicalName() const;
    _jyx_telva_utl::String getFunctionDemangledName() const;
    _jyx_telva_utl::String getFileName() const;
    // The stored line; 0 for a null handle.
    uint32_t getLine() const;
    // The type the return reference resolves to, in this database (a handle
    // without record when it does not resolve).
    TypePointer getReturnTypePointer() const;
    // Low (high) address plus the load shift, 32-bit; 0 for a null handle.
    uint32_t getFunctionStartAddress() const;
    uint32_t getFunctionEndAddress() const;
    // The load shift alone; 0 for a null handle.
    int32_t getFunctionLoadShift() const;
    // A copy of the frame-base expression as stored (no shift).
    _jyx_telva_utl::ByteBlock getFunctionFrameBase() const;
    // On the first parameter / the first local variable in walk order;
    // exhausted (with a null function handle) for a null handle, a function
    // without parameters / without blocks.
    ParameterIterator getParameterIterator() const;
    VariableIterator getVariableIterator() const;

  private:
    friend class ParameterIterator;
    friend class VariableIterator;
};

class FunctionPointer::ParameterIterator {
  public:
    // Exhausted.
    ParameterIterator() : parameter(nullptr), steps(0) {}
    ParameterIterator(const FunctionPointer& function, const ondisk::FunctionParameter* parameter)
        : function(function), parameter(parameter), steps(0) {}

    // The next parameter; an exhausted iterator stays exhausted, one whose
    // database has died becomes exhausted.
    ParameterIterator& operator++();
    // The current parameter record after revalidation; null: exhausted.
    const ondisk::FunctionParameter* getParameter() const;
    bool atEnd() const { return getParameter() == nullptr; }
    const FunctionPointer& getFunctionPointer() const { return function; }

    // A copy of the parameter's name; null when exhausted.
    _jyx_telva_utl::String getParameterName() const;
    // The parameter's type in the function's database.
    TypePointer getParameterTypePointer() const;
    // A copy of the location expression as stored (no shift); null when
    // missing, empty or exhausted.
    _jyx_telva_utl::ByteBlock getParameterLocationExpr() const;

    // Both exhausted, or the same function handle and the same current
    // parameter, both revalidated.
    bool operator==(const ParameterIterator& other) const {
        if (getParameter() == nullptr || other.getParameter() == nullptr)
            return getParameter() == other.getParameter();
        return parameter == other.parameter && function == other.function;
    }
    bool operator!=(const ParameterIterator& other) const { return !(*this == other); }

  private:
    template <class R, class Answer>
    R access(R neutral, const Answer& answer) const;

    FunctionPointer function;
    mutable const ondisk::FunctionParameter* parameter;
    uint32_t steps;
};

class FunctionPointer::VariableIterator {
  public:
    // Exhausted.
    VariableIterator() : variable(nullptr), block(nullptr), steps(0) {}
    // A position as it is: the variable and the block whose list holds it.
    VariableIterator(const FunctionPointer& function, const ondisk::Variable* variable,
                     const ondisk::Block* block)
        : function(function), variable(variable), block(block), steps(0) {}

    // The next local variable in walk order (see the file comment).
    VariableIterator& operator++();
    // The current variable record after revalidation; null: exhausted.
    const ondisk::Variable* getVariable() const;
    // The block holding it (null once the walk has left the block tree).
    const ondisk::Block* getBlock() const { return block; }
    bool atEnd() const { return getVariable() == nullptr; }
    const FunctionPointer& getFunctionPointer() const { return function; }

    // Copies of the physical name (for a local variable its plain name) and
    // of the demangled name; null when exhausted.
    _jyx_telva_utl::String getVariableName() const;
    _jyx_telva_utl::String getVariableDemangledName() const;
    TypePointer getVariableTypePointer() const;
    // The location expression, the load shift folded in for a local static
    // variable (kinds 1 to 3); as stored for an automatic one.
    _jyx_telva_utl::ByteBlock getVariableLocationExpr() const;
    bool isVariableLocalStatic() const;
    bool isVariableLocalAutomatic() const;

    // Both exhausted, or the same function handle and position.
    bool operator==(const VariableIterator& other) const {
        if (getVariable() == nullptr || other.getVariable() == nullptr)
            return getVariable() == other.getVariable();
        return variable == other.variable && block == other.block && function == other.function;
    }
    bool operator!=(const VariableIterator& other) const { return !(*this == other); }

  private:
    friend class FunctionPointer;
    template <class R, class Answer>
    R access(R neutral, const Answer& answer) const;
    // One move of the walk with the database bound: the next variable of
    // the block, else the first variable of the next block in pre-order.
    void step(uint32_t limit);

    FunctionPointer function;
    mutable const ondisk::Variable* variable;
    mutable const ondisk::Block* block;
    uint32_t steps;
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_FUNCTIONPOINTER_H
