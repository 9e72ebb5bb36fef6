// The binding of a types database as the current one.
//
// Records of a types database are addressed by 32-bit handles that mean
// something only in that database's indexed memory, and no record operation
// takes the database as an argument. Instead a scope makes the database
// current together with its memory:
//
//   {
//       SetCurrentTypesData bind(data);   // TypesData::current = data,
//       ...                               // IndexedMemory::current = its memory
//   }
//
// Bindings are dynamically scoped (utl/LocalVariable.h): guards may end in
// any order and readers always see the innermost live binding. Both current
// settings are process-wide, not per thread; everything runs on the main
// thread.
#ifndef TYPES_SETCURRENTTYPESDATA_H
#define TYPES_SETCURRENTTYPESDATA_H

#include "storage/indexed_memory/IndexedMemory.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace types {

class TypesData;

class SetCurrentTypesData {
  public:
    // Binds `data` as TypesData::current and its indexed memory as
    // IndexedMemory::current; binds nothing for null.
    explicit SetCurrentTypesData(TypesData* data);
    // Unbinds the memory, then the database.
    ~SetCurrentTypesData();
    SetCurrentTypesData(const SetCurrentTypesData&) = delete;
    SetCurrentTypesData& operator=(const SetCurrentTypesData&) = delete;

    // Whether a binding was made.
    explicit operator bool() const { return bound; }

  private:
    typedef _jyx_telva_utl::Local<TypesData*> DataBinding;
    typedef _jyx_telva_utl::Local<_jyx_telva_utl::indexed_memory::IndexedMemory*> MemoryBinding;

    // The two bindings live in place, constructed only when bound (the
    // memory binding after the database binding).
    alignas(DataBinding) unsigned char dataBinding[sizeof(DataBinding)];
    alignas(MemoryBinding) unsigned char memoryBinding[sizeof(MemoryBinding)];
    bool bound;
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_SETCURRENTTYPESDATA_H
