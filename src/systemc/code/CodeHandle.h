// Code handles: the namespace nodes of data reached through the debugged
// program's C++ types rather than through the design database.
//
//   class                 kind              key      code  name
//   FieldHandle           "field"           4        'c'   the member's name
//   IndexHandle           "index"           128      'e'   the index
//   DerefHandle           "deref"           64       'd'   none ({deref})
//   BaseClassHandle       "base"            8        'b'   the base's tag
//   GlobalVariableHandle  "global_variable" 2        'p'   demangled name
//   StandAloneHandle      "standalone"      1        'o'   given name
// (CodeHandles.h holds the last five; FunctionHandles.h the handles of
// functions, their locals, parameters and return values; AttributeHandle.h
// and MbRegisterHandle.h the attribute and register nodes.)
//
// A code handle hangs under its parent handle (stand-alone handles have
// none) and holds nothing but what the handle base holds: the typed access
// path in the accessible base, given by the creator. The most derived class
// constructs the accessible base with that path, as for every handle.
//
// Trace origin ("category"): a code handle takes over its parent's trace
// origin unless it is the ordinary 1, so the mark of a method (2) or of an
// attribute (0) spreads down the data below it; container roots set theirs
// back to 1.
//
// Children (CodeChildren.h): base-class parts, fields, the pointer target,
// elements and methods of the handle's type, in that order.
#ifndef SYSTEMC_CODE_CODEHANDLE_H
#define SYSTEMC_CODE_CODEHANDLE_H

#include <cstdint>

#include "afs/Handle.h"
#include "design/DesignElementPointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

class CodeHandle : public Handle {
  public:
    // A handle under `parent` (null only for stand-alone handles) reading
    // `path` (when it is the most derived class's choice, as every
    // constructor below) with the trace-origin rule above.
    CodeHandle(const Handle* parent, const types::LambdaAndType* path);
    ~CodeHandle() override;

    // In this order: a special access creator says yes; no path or a type
    // that no longer resolves says no; a value that is no pointer or
    // reference, and a string pointer, say yes; access code 32 (a pointer
    // opened as an array) yes; 19 only for an index handle; others no.
    bool mustBeTracedWithParent() const override;
    // Null below a method (its parameters, return value and call record,
    // and their parts): their addresses are those of a traced call's
    // record, which the program fills while the call runs, and a stop of
    // the debugger reads none of them. Else the base's.
    const Handle* getWatchableHandle() const override;
    // The parent's visible name and "." when the parent is a handle, then
    // the simple visible name.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    // False for an internal SystemC type (Handle::isInternalSystemCType of
    // the bare template name): namespace walks neither report nor enter it.
    bool isAFSTraversable() const override;
    // The children of the type of the value (CodeChildren.h); the pointer
    // target comes after the fields.
    void createBaseClassChildren() const override;
    void createFieldChildren() const override;
    void createMethodChildren() const override;
    const Handle* createAppropriateIndexHandle(unsigned long index,
                                               const types::LambdaAndType* path) const override;
    const Handle* createIndexHandle(unsigned long index,
                                    const types::LambdaAndType* path) const override;

    // The type of the typed access path; the null handle without one.
    types::TypePointer getAccessTypePointer() const;
};

class FieldHandle : public CodeHandle {
  public:
    class AttributesCollector;

    // The member `name` of `parent` at `path` (the parent's path with the
    // member selected).
    FieldHandle(const Handle* parent, const String& name, const types::LambdaAndType* path);
    ~FieldHandle() override;

    String getSimpleVisibleName() const override { return name; }
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override { return 4; }
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override { return name; }
    char getHandleSerializationCode() const override { return 'c'; }
    // The finder's matchName of the member's name.
    bool matchHandle(ChildFinder& finder) const override;
    // For an ac_channel (bare template name "10ac_channel"), the container
    // root of its field child "chan" (made when needed); none otherwise and
    // when "chan" is no root.
    const StlRootHandleBase* getStlRoot() const override;
    // The payload's "m_data" in a TLM generic payload: a memory access
    // creator over the first data byte and the sibling "m_length" with the
    // bus width of the socket the payload came through; any other field:
    // the default creator.
    AccessCreator* createAccessCreator() const override;

    // The bus width of the socket a payload came through: the payload's
    // parent chain must be the payload, a handle G, a method handle, a
    // handle X, then the socket's design node S (0 when a link is missing
    // or of another class); then busWidthOfSocket of S, S's parent when
    // that is a design node, and the visible name of S's type.
    static uint32_t findBusWidth(const Handle* payload);
    // The bus width of a socket: the first non-zero bus width of the
    // socket's attributes, else of its module's object attributes (when
    // `module` is given), else the one its type's visible name carries.
    static uint32_t busWidthOfSocket(const design::DesignElementPointer& socket,
                                     const design::DesignElementPointer* module,
                                     const String& socketTypeVisibleName);
    // The bus width a socket type's visible name carries:
    // "tlm_initiator_socket<N" or "tlm_target_socket<N", N an unsigned
    // decimal number of at most 31 bits; 0 for any other name and for a
    // number that does not convert.
    static uint32_t busWidthFromSocketTypeName(const String& visibleName);

  private:
    String name;
};

// Takes the bus width of the first design element pushed whose object
// attributes carry a non-zero one, then stops.
class FieldHandle::AttributesCollector : public design::ElementCollector {
  public:
    bool collect(const design::DesignElementPointer& element) override;
    uint32_t busWidth = 0;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_CODEHANDLE_H
