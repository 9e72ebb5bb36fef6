// Variable models of structured values: a Tcl list in a scalar variable, a
// Tcl array validated and reported element by element, and a string variable
// that names a BLT tree.
//
//   ListVariableModel        a VariableBasedModel (VariableModels.h) whose
//                            element operations always write the whole new
//                            list, so every change is validated, passes the
//                            trace and notifies once
//   ArrayVariableBasedModel  a BasicModel over a Tcl array: no single cached
//                            value, not storable; it remembers the last
//                            accepted value of each element and tells its
//                            listeners which element changed
//                            (ArrayVariableChangedEvent)
//   BltTreeModel             a string model whose variable's full name is
//                            also the name of a BLT tree it creates and holds
//                            a token on (tcl/blt/TreeHolder.h)
//
// Array model. The traces are on the whole array, so Tcl reports every
// element write and unset with the element's name:
//
//   element write     the elements "active" and "#TEST KEY#" (Tk's and the
//   (trace onSet)     table widget's own) and the empty name are ignored;
//                     a value equal to the remembered one: nothing; valid:
//                     remembered, listeners told with the element's name;
//                     invalid: the remembered value is written back (the
//                     element unset when there is none) and Tcl fails the
//                     write with "Invalid value. Previous value restored."
//   element unset     an element with a remembered value is forgotten and
//                     the listeners told with its name
//   whole-array unset Tcl drops the traces: they are installed again, every
//                     remembered value is forgotten and, when there were
//                     any, the listeners are told once without an element
//                     name. The array stays unset.
//   whole-array       setValue(list, compare): see writeArray in the .cc
//   write             file; an odd number of elements (or a value that is no
//                     list) is refused and changes nothing
//
// So the remembered values are always elements the array has: getValue and
// getValues report nothing the array lost. Element writes are not reported
// for recording.
//
// Main thread only; traces may re-enter as VariableModels.h describes.
#ifndef DOCUMENT_TCL_STRUCTUREDMODELS_H
#define DOCUMENT_TCL_STRUCTUREDMODELS_H

#include "document/tcl/VariableModels.h"
#include "tcl/blt/TreeHolder.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {

// ---- ListVariableModel -------------------------------------------------------------------

class ListVariableModel : public VariableBasedModel {
  public:
    // A null initial value is a new empty list; it is written, cached and
    // kept as the initial value (VariableBasedModel's two-argument
    // constructor).
    ListVariableModel(const String& variableName, const TclObject& initial);

    // Every non-null value; the text need not be a well-formed list.
    bool isValueValid(const TclObject& value) override;

    // Each builds a new list from a copy of the cached value and writes it
    // with setValue. A null text does nothing; indexes out of range are
    // handled as TclObject's list operations handle them.
    void append(const char* text);
    void insert(int index, const char* text);
    void replace(int index, const char* text);
    // Nothing when there is no cached value.
    void remove(int index);
    // Writes a new empty list.
    void removeAll();

    // Read from the cached value, not from the variable.
    int getLength() const;
    // The element's text; null when there is no such element.
    String getElement(int index) const;
    TclObject getTclObjElement(int index) const;
    // Null for an empty list.
    String getLastElement() const;
    // Appends the text of every element, in order, to `out` (not cleared).
    void getData(_jyx_telva_utl::StringVector& out) const;
};

// ---- ArrayVariableBasedModel -------------------------------------------------------------

// The event of an array model: the model and the element that changed (null
// when the whole array did).
struct ArrayVariableChangedEvent : VariableChangedEvent {
    _jyx_telva_utl::String elementName;

    // The element name of `event` when it comes from an array model (the
    // only models that send this event), else the null string.
    static _jyx_telva_utl::String elementOf(const VariableChangedEvent& event);
};

class ArrayVariableBasedModel : public BasicModel {
  public:
    // Element name -> last accepted value (StructuredModels.cc).
    class ValueContainerByKey;

    // No remembered values; traces installed.
    explicit ArrayVariableBasedModel(const String& variableName);
    // `initial`, a flat list of names and values, is written element by
    // element and remembered (an invalid pair stops the writing), then the
    // traces are installed. Null: nothing written. The pairs are judged by
    // this class's isValueValid: a derived class is not built yet.
    ArrayVariableBasedModel(const String& variableName, const TclObject& initial);
    ~ArrayVariableBasedModel() override;

    // Writes one element (not remembered here: the trace does that). False
    // for a null or empty name, an invalid value or a write Tcl refused.
    bool setValue(const String& element, const TclObject& value);
    // Replaces the whole array by the pairs of `list`; with `compare`, an
    // array that already has exactly this content is left alone. False when
    // the list has an odd number of elements or is no list (nothing
    // changes), or when a pair was invalid (the pairs before it are written,
    // the rest skipped). No listener is told: a caller that needs them told
    // calls notify.
    virtual bool setValue(const TclObject& list, bool compare);
    using BasicModel::setValue;

    // A new flat list of the remembered names and values (in no particular
    // order); getIndexesAndValues is the same.
    TclObject getValue() override;
    TclObject getIndexesAndValues() { return getValue(); }
    // A new list of the remembered values.
    TclObject getValues();
    // The remembered value of `element`; null for a null name or an element
    // without one.
    TclObject getValueByIndex(const String& element);
    // The element's value read from Tcl now (null when it does not exist).
    TclObject getActualValueByIndex(const String& element) const;
    // Writes the element without comparing or validating (null unsets it);
    // the trace runs as usual.
    void actuallySetValue(const TclObject& value, const String& element);
    // When `value` differs from `old`: forgets the element, then remembers
    // `value` for it unless it is null.
    void replaceLastValue(const TclObject& value, const String& element, const TclObject& old);
    // Forgets every remembered value; Tcl and the listeners are not touched.
    void clearArrayValues();
    // Unsets the whole Tcl array (the trace then forgets every value, see
    // the file comment).
    void unsetArrayVariable();
    // The element part of a trace's two name parts; null when either is
    // null or the element is "active" or "#TEST KEY#".
    static const char* getIndexFrom2PartName(const char* name1, const char* name2);

    // Sends ArrayVariableChangedEvent with this model and `index` (may be
    // null) to every live listener.
    void notify(const char* index) override;
    const char* onSet(const char* name1, const char* name2) override;
    const char* onUnset(const char* name1, const char* name2) override;

    // The number of remembered values (diagnostics and tests).
    int getRememberedCount() const;

  protected:
    // One element: see the .cc file. `record` remembers the value here too.
    bool writeElement(const String& element, const TclObject& value, bool record);
    // The whole array: see the .cc file.
    bool writeArray(const TclObject& list, bool record, bool replace, bool compare);

  private:
    ValueContainerByKey* lastValues;  // owned, never null
};

// ---- BltTreeModel ------------------------------------------------------------------------

class BltTreeModel : public StringVariableModel, public _jyx_telva_tcl::blt::TreeHolder {
  public:
    // The string variable starts as the empty text; a BLT tree named exactly
    // as the variable is created with `rootLabel` on its root (node 0), and
    // the holder takes its token on it.
    BltTreeModel(const String& variableName, const char* rootLabel);
    // Releases the token; the tree itself stays with its Tcl command.
    ~BltTreeModel() override;

    // Evaluates "::blt::tree create <treeName>", then
    // "<treeName> label 0 <rootLabel>"; failures (a tree of that name exists
    // already, no such namespace) are ignored.
    static void createTree(const char* treeName, const char* rootLabel);

  private:
    // createTree, answering the tree's name for the TreeHolder part.
    static const char* createdTree(const String& treeName, const char* rootLabel);
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_STRUCTUREDMODELS_H
