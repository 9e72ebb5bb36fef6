// Acquisition values: the tree that describes one acquired object, built by
// the acquire manager (AcquireManager.h) and turned by the simulation
// session into one Tcl word list with serialize(). Each list asks the
// consumer of acquired data to construct one object of its value family,
// either by a static factory ("scall") or by a constructor ("new"), with
// typed arguments:
//
//   a text            {string TEXT}; a missing (null) text: {null}
//   an integer        {int N} (decimal)
//   the descriptor    always {string TEXT}, TEXT the descriptor's text form
//                     (an empty or null descriptor: {string {}}, never null)
//   a component array {array TYPE COMPONENT...}
//
// Word lists (C = "COM/owz/Quorvidel/csc/CscIO"):
//
//   CscNonCompoundObjValue   scall C createNonCompoundObjectValue
//     (Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;)LC$CscNonCompoundObjectValue;
//     descriptor, visible name, {int kind}, type name
//   CscCompoundValue         new C$RecordObjectValue (kind 16) or
//     C$ArrayObjectValue (any other kind)
//     (Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II[LC$CscObjComponentValue;)V
//     descriptor, visible name, type name, {int lower}, {int upper},
//     {array LC$CscObjComponentValue; COMPONENT-LIST...}
//   CscRecordComponentValue  new C$CscRecordComponentValue
//     (LC$CscObjectValue;Ljava/lang/String;)V
//     VALUE-LIST, name
//
// (The exact texts are in CscValues.cc, written once.) Nested objects are
// single elements holding their own lists.
//
// Value kinds (CscValueKind, the numbers of Traceable::getCscValueKind)
// used by the acquisition itself: 2 an event leaf, 5 a leaf of a handle
// that can have traced attributes, 13 a process leaf, 15 an array (pipeline
// stages), 16 a record.
//
// Ownership: plain heap objects. A compound owns its components (deleted
// with it), a component owns its value, the caller of the acquire manager
// owns the top value. Serialising changes nothing.
#ifndef SYSTEMC_ACQUIRE_CSCVALUES_H
#define SYSTEMC_ACQUIRE_CSCVALUES_H

#include <cstdint>
#include <vector>

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace csc {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

enum CscValueKind : uint32_t {
    kEventValue = 2,
    kAttributedValue = 5,
    kProcessValue = 13,
    kArrayValue = 15,
    kRecordValue = 16,
};

class CscObjectValue {
  public:
    CscObjectValue(const TclObject& descriptor, const String& visibleName)
        : descriptor(descriptor), visibleName(visibleName) {}
    CscObjectValue(const CscObjectValue&) = delete;
    CscObjectValue& operator=(const CscObjectValue&) = delete;
    virtual ~CscObjectValue();

    // A new list holding the value's words (file comment).
    virtual TclObject serialize() const = 0;

    const TclObject& getDescriptor() const { return descriptor; }
    const String& getVisibleName() const { return visibleName; }
    void setDescriptor(const TclObject& text) { descriptor = text; }
    void setVisibleName(const String& name) { visibleName = name; }

  protected:
    TclObject descriptor;
    String visibleName;
};

class CscNonCompoundObjValue : public CscObjectValue {
  public:
    // `typeName` is copied; null gives a null type name.
    CscNonCompoundObjValue(const TclObject& descriptor, const String& visibleName,
                           const char* typeName, CscValueKind kind);
    ~CscNonCompoundObjValue() override;

    TclObject serialize() const override;
    CscValueKind getKind() const { return kind; }
    const String& getTypeName() const { return typeName; }

  private:
    CscValueKind kind;
    String typeName;
};

class CscObjComponentValue;

class CscCompoundValue : public CscObjectValue, public std::vector<CscObjComponentValue*> {
  public:
    CscCompoundValue(const TclObject& descriptor, const String& visibleName, const String& typeName,
                     CscValueKind kind, int32_t upperBound = 0)
        : CscObjectValue(descriptor, visibleName),
          upperBound(upperBound),
          typeName(typeName),
          kind(kind) {}
    // Deletes every component (and so their values).
    ~CscCompoundValue() override;

    // Appends `component` (owned from now on); null is ignored.
    void AddValue(CscObjComponentValue* component);
    TclObject serialize() const override;

    int32_t getLowerBound() const { return lowerBound; }
    int32_t getUpperBound() const { return upperBound; }
    void setUpperBound(int32_t bound) { upperBound = bound; }
    const String& getTypeName() const { return typeName; }
    CscValueKind getKind() const { return kind; }

  private:
    int32_t lowerBound = 0;
    int32_t upperBound;
    String typeName;
    CscValueKind kind;
};

class CscObjComponentValue {
  public:
    // Takes `value` (may be null).
    explicit CscObjComponentValue(CscObjectValue* value) : value(value) {}
    CscObjComponentValue(const CscObjComponentValue&) = delete;
    CscObjComponentValue& operator=(const CscObjComponentValue&) = delete;
    // Deletes the value.
    virtual ~CscObjComponentValue();
    virtual TclObject serialize() const = 0;

    CscObjectValue* getValue() const { return value; }

  protected:
    CscObjectValue* value;
};

class CscRecordComponentValue : public CscObjComponentValue {
  public:
    // The member `name` holding `value` (owned from now on).
    CscRecordComponentValue(const String& name, CscObjectValue* value)
        : CscObjComponentValue(value), name(name) {}
    ~CscRecordComponentValue() override;
    TclObject serialize() const override;

    const String& getName() const { return name; }

  private:
    String name;
};

}  // namespace csc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_ACQUIRE_CSCVALUES_H
