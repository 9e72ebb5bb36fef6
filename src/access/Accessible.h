// Access types and the accessible base: every object of the simulated
// program that can be watched or traced is reached by a typed access path
// (types/LambdaAndType.h) and reduced, once, to an access-type code that
// alone selects its accessor (Accessors.h) and watch (Watch.h).
//
// Codes (the classification below gives those marked *; handles of other
// areas set the others on their own Accessible):
//   0*  nothing (no path, no type, void, typedef, complex, range, set,
//       offset, function, method, illegal)
//   1*  bool              2*  sc_bit          3*  sc_logic, sc_signal_resolved
//   4*  sc_bv, sc_signal_rv                   5*  sc_lv
//   6*  sc_int            7*  sc_uint         8*  sc_bigint     9*  sc_biguint
//   10* sc_signed         11* sc_unsigned     12* sc_string
//   13  sc_fifo<int> fill 14* float (4 bytes) 15* other floating sizes
//   16* long double (12 bytes)                17* pointer to characters
//   18  long              19* other pointers and references
//   20*/21* 1-byte integer signed/unsigned (and characters of other sizes)
//   22*/23* 2 bytes       24*/25* 8 bytes     26*/27* 4 and other sizes
//   28  process run state 29*/30*/31* enumerations of 1, 2, other bytes
//   32* array             33* class not in the table      34* union
//   35  container size    36  event run state 37  socket pair
//   38  vector<bool> element                  39  register object
//   40* ac_int            41* ac_fixed        42  attribute with length
//   43  cache ratio attribute
//   44* SystemC's fixed-point numbers, their value behind a pointer:
//       sc_fixed, sc_ufixed, sc_fix, sc_ufix (an sc_fxnum)
//   45* their fast forms, a double in place: sc_fixed_fast,
//       sc_ufixed_fast, sc_fix_fast, sc_ufix_fast, sc_fxval_fast
//   46* sc_fxval, its value behind a pointer
//
// The class table (accessTypeOfTemplateName) maps bare template names, as
// the types database gives them ("6sc_int" for every sc_int), to codes;
// it is built once on first use and never changed.
//
// Lifetimes: an Accessible holds its path strongly (locking reference); the
// code and the visible type name are fixed at construction.
//
// The path and type classes are only named here: a unit that reads the path
// or the type handle includes types/LambdaAndType.h or types/TypePointer.h.
#ifndef ACCESS_ACCESSIBLE_H
#define ACCESS_ACCESSIBLE_H

#include <cstdint>

#include "object/Object.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {
class LambdaAndType;
class TypePointer;
}  // namespace types

namespace access {

class Accessible : public virtual _jyx_telva_object::DefaultObject {
  public:
    typedef int32_t AccessType;
    typedef _jyx_telva_utl::HashMap<unsigned, _jyx_telva_utl::String> EnumNames;
    struct DUMMY {};

    // Takes a locking reference on the path (may be null), classifies it
    // and keeps its type's visible name (null without path or type).
    explicit Accessible(const types::LambdaAndType* path);
    // No path: code 0, no name.
    explicit Accessible(const DUMMY&);
    ~Accessible() override;

    // The classification of the path (0 without one); stores nothing.
    AccessType computeAccessType() const;
    // The code of a type handle (0 for a null one).
    static AccessType classify(const types::TypePointer& type);
    // The code of a bare template name ("5sc_bv"), 33 for any other name
    // (and for null).
    static AccessType accessTypeOfTemplateName(const _jyx_telva_utl::String& name);

    AccessType getAccessType() const { return accessType; }
    void setAccessType(AccessType code) { accessType = code; }
    const types::LambdaAndType* getAccessPath() const {
        return static_cast<const types::LambdaAndType*>(accessPath);
    }
    const _jyx_telva_utl::String& getTypeName() const { return typeName; }
    // A copy of the path's type handle; the null handle without a path.
    types::TypePointer getTypePointer() const;

    // False for codes 0, 28, 32, 33, 34 and 36; true for every other.
    virtual bool isTraceableScalar() const;
    static bool isTraceableScalarCode(AccessType code);

    // Sets names[value] = name for each enumerator of the path's type, in
    // the database's order (a later one with the same value wins); other
    // entries stay. Nothing for other types or without a path.
    void fillEnumValuesList(EnumNames& names) const;
    // The same for a type handle.
    static void fillEnumValuesList(const types::TypePointer& type, EnumNames& names);

  protected:
    // Reads the value at `path` (may be null) from now on: the path is
    // locked instead of the old one, the code computed again and the type
    // name taken from its type (null without path or type). The handles of
    // signal-like channels read their channel's current value so.
    void redirectAccessPath(const types::LambdaAndType* path);
    // Shows another type name than the path's (a process shows "process").
    void setTypeName(const _jyx_telva_utl::String& name) { typeName = name; }

  private:
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> accessPath;
    AccessType accessType;
    _jyx_telva_utl::String typeName;
};

}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_ACCESSIBLE_H
