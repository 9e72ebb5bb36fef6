// Variable models: a document's state as global Tcl variables, seen from the
// program as models.
//
// The Tcl variable is the one place a value lives. A write from Tcl (a
// widget, a script, `set`) and a write from the program (setValue) go the
// same way: the variable is written, its write trace runs (Variables.h,
// VariableTracer) and only the trace updates the model's cache and tells the
// listeners. So:
//
//   setValue(v)   equal to the variable's value: true, nothing happens;
//                 invalid: false, nothing changes; else the variable is
//                 written and the trace does the rest
//   trace onSet   the value read back equals the cache: nothing; else the
//                 write is reported for recording (RecordReplay.h), then
//                 valid: cached and notified; invalid: the cached value is
//                 written back and Tcl fails the write with
//                 "Invalid value. Previous value restored."
//   trace onUnset the variable is recreated with the cached value and traced
//                 again (an unset from a script cannot remove a model's
//                 variable); a variable that never held an accepted value
//                 stays unset, traced again
//
// Tcl runs no trace of a variable again while one of its traces runs: the
// restoring write of onSet reaches the variable directly, and a write of the
// model from inside its own notification changes the variable without
// passing onSet. Listeners may write other variables (nested traces) and
// evaluate any Tcl.
//
// Traces live in the interpreter that was current when the model was made.
// The model keeps that interpreter (Tcl_Preserve) so that its destruction
// removes the traces from it, and forgets it when the interpreter is
// deleted (its variables are then unset with TCL_INTERP_DESTROYED and
// nothing is restored).
//
// Models are objects of the model (object/Object.h) owned by their document;
// they hold their listeners weakly (object/WeakObjectList.h). Main thread
// only.
#ifndef DOCUMENT_TCL_VARIABLEMODELS_H
#define DOCUMENT_TCL_VARIABLEMODELS_H

#include <tcl.h>

#include "object/InterfaceID.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/Storable.h"
#include "utl/String.h"

namespace _jyx_telva_document {

class Document;

namespace tcl {

class BasicModel;

// The event of a change: the model that changed.
struct VariableChangedEvent {
    BasicModel* model;
};

class VariableListener : public _jyx_telva_object::DefaultObject {
  public:
    ~VariableListener() override;
    virtual void fire(const VariableChangedEvent& event) = 0;
};

// The root of the Tcl-variable models: the variable's name, its two traces
// and the listeners.
class BasicModel : public _jyx_telva_object::DefaultModel<VariableListener> {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // The message of a rejected write.
    static const char* const invalidValueMessage;  // "Invalid value. Previous value restored."

    // `variableName` is the variable's full global name; null: no variable,
    // no traces. Installs nothing by itself (see trace).
    explicit BasicModel(const String& variableName);
    // Removes the traces.
    ~BasicModel() override;

    // Installs the write and unset traces (TCL_GLOBAL_ONLY) in the current
    // interpreter, with this model as client data. Nothing for a null name
    // or without an interpreter.
    void trace();
    // Removes them. Nothing when they are not installed.
    void untrace();

    // Copies the other model's value: false for null, else
    // setValue(other->getValue()).
    bool setValue(BasicModel* other);

    // Defaults: setValue refuses; getValue is null; a value is valid when it
    // is not null; notify tells every listener with this model; the trace
    // handlers accept and do nothing.
    virtual bool setValue(const TclObject& value);
    virtual TclObject getValue();
    virtual bool isValueValid(const TclObject& value);
    virtual void notify(const char* index);
    virtual const char* onSet(const char* name1, const char* name2);
    virtual const char* onUnset(const char* name1, const char* name2);

    const String& getVariableName() const { return variableName; }

    // Called by the tracer when the interpreter is being deleted: its
    // traces are gone with it.
    void forgetInterpreter();

  protected:
    String variableName;

  private:
    Tcl_Interp* tracedInterp;  // preserved while traces may be installed in it
};

// The scalar models: a cache of the last accepted value, validation of every
// write, recording of writes, storing to and loading from a file.
class VariableBasedModel : public BasicModel, public _jyx_telva_utl::StorableObject {
  public:
    // The name alone: no value yet; traces installed. (The typed models then
    // write their initial value through setValue, past the trace.)
    explicit VariableBasedModel(const String& variableName);
    // Writes `initial` while no trace is installed, caches it whatever that
    // write answered, keeps it as the initial value, then installs the traces.
    VariableBasedModel(const String& variableName, const TclObject& initial);
    ~VariableBasedModel() override;

    // See the file comment; true when the variable now holds `value`.
    bool setValue(const TclObject& value) override;
    using BasicModel::setValue;
    // The cached value itself (not a copy).
    TclObject getValue() override;
    const char* onSet(const char* name1, const char* name2) override;
    const char* onUnset(const char* name1, const char* name2) override;

    // Writes the text of getValue() as the whole file (no line end added; a
    // null value gives an empty file) through FileWrites; a failure throws
    // and leaves the file as it was (TclObject::writeWholeFile_ex).
    void storeData(const char* path) override;
    // setValue of the file's content (validated like any write); a file that
    // cannot be read gives setValue of null, which every model refuses.
    void loadData(const char* path) override;

    // The variable's value read from Tcl now (null when it does not exist).
    TclObject getActualValue() const;
    // Writes the variable without comparing or validating (null unsets it);
    // the traces run as usual.
    void actuallySetValue(const TclObject& value);
    bool setInteger(int value);
    // A copy of the cached text ("" when there is none).
    String getString() const;
    // The value given to the two-argument constructor (null otherwise).
    const TclObject& getInitialValue() const { return initialValue; }

  protected:
    TclObject cachedValue;
    TclObject initialValue;

  private:
    // The split of the variable's name (Variables::splitVariableName), made
    // at the first write that needs it and kept: the name never changes.
    bool splitDone;
    String splitDocument;
    String splitName;
};

// ---- Typed scalar models -----------------------------------------------------------------
// Each validates by parsing the value with the throwing getter of TclObject
// (a parse failure is simply invalid) and asking its added check. The value
// kept is the text or object written; nothing is rewritten into a canonical
// form ("0x10" stays "0x10").

class StringVariableModel : public VariableBasedModel {
  public:
    // A null initial text is the empty text.
    StringVariableModel(const String& variableName, const char* initial);
    bool isValueValid(const TclObject& value) override;
    virtual bool isStringValid(const char* text);  // true for any non-null text
};

class IntegerVariableModel : public VariableBasedModel {
  public:
    IntegerVariableModel(const String& variableName, int initial);
    bool isValueValid(const TclObject& value) override;
    virtual bool isIntegerValid(int value);  // always true
};

// lowerBound <= value <= upperBound. The initial value is written before the
// bounds take effect.
class BoundedIntegerVariableModel : public IntegerVariableModel {
  public:
    BoundedIntegerVariableModel(const String& variableName, int lowerBound, int upperBound,
                                int initial);
    bool isIntegerValid(int value) override;

  private:
    int32_t lowerBound;
    int32_t upperBound;
};

// 0 <= value < memberCount. The initial value is written before the count
// takes effect.
class EnumVariableModel : public IntegerVariableModel {
  public:
    EnumVariableModel(const String& variableName, int memberCount, int initial);
    bool isIntegerValid(int value) override;

  private:
    int32_t memberCount;
};

// Exactly 0 and 1 (integers: "true" is no integer).
class BooleanVariableModel : public EnumVariableModel {
  public:
    BooleanVariableModel(const String& variableName, bool initial);
};

class LongVariableModel : public VariableBasedModel {
  public:
    LongVariableModel(const String& variableName, long initial);
    bool isValueValid(const TclObject& value) override;
    virtual bool isLongValid(long value);
};

class LongLongVariableModel : public VariableBasedModel {
  public:
    LongLongVariableModel(const String& variableName, long long initial);
    bool isValueValid(const TclObject& value) override;
    virtual bool isLongLongValid(long long value);
};

class DoubleVariableModel : public VariableBasedModel {
  public:
    DoubleVariableModel(const String& variableName, double initial);
    bool isValueValid(const TclObject& value) override;
    virtual bool isDoubleValid(double value);
};

class LDoubleVariableModel : public VariableBasedModel {
  public:
    LDoubleVariableModel(const String& variableName, long double initial);
    bool isValueValid(const TclObject& value) override;
    virtual bool isLDoubleValid(long double value);
};

// The cached text of the string model of `id` in `document` (own or
// inherited); null for a null document, no model, or a model of another
// class.
_jyx_telva_utl::String getModelString(Document* document,
                                      const _jyx_telva_object::ModelID<StringVariableModel>& id);

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_VARIABLEMODELS_H
