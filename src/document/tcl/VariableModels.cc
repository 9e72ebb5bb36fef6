// Variable models (see VariableModels.h).
#include "document/tcl/VariableModels.h"

#include "document/Document.h"
#include "document/RecordReplay.h"
#include "document/tcl/Variables.h"
#include "utl/Exception.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// Tcl removes a trace only when flags, procedure and client data equal those it was set with, so
// trace() and untrace() have to share these constants. The global flag makes the name resolve the
// same way whichever procedure is running.
constexpr int kWriteTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES;
constexpr int kUnsetTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_UNSETS;

// The variable's value in the current interpreter; null when it does not
// exist.
TclObject readVariable(const String& name) {
    TclObject value;
    value.getValueFromVariable(name);
    return value;
}

// Writes (null: unsets) the variable in the current interpreter; the traces
// run. False when Tcl refused the write (a trace failed it, or the namespace
// does not exist).
bool writeVariable(const String& name, const TclObject& value) {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp == nullptr || name.c_str() == nullptr) return false;
    // A null value stands for "no variable", matching what readVariable returns for a missing one.
    // The result of the unset is ignored, so unsetting a variable that does not exist counts as
    // success.
    if (value.isNull()) {
        Tcl_UnsetVar2(interp, name, nullptr, TCL_GLOBAL_ONLY);
        return true;
    }
    return Tcl_SetVar2Ex(interp, name, nullptr, value.getTclObj(), TCL_GLOBAL_ONLY) != nullptr;
}

}  // namespace

const char* const BasicModel::invalidValueMessage = "Invalid value. Previous value restored.";

VariableListener::~VariableListener() {}

// ---- BasicModel -------------------------------------------------------------------------------

BasicModel::BasicModel(const String& variableName)
    : variableName(variableName), tracedInterp(nullptr) {}

BasicModel::~BasicModel() {
    // The traces carry a raw pointer to this model and must go while the interpreter is still
    // preserved; releasing it first could free the interpreter that untrace() needs.
    untrace();
    forgetInterpreter();
}

// Tcl does not merge equal traces, so calling this while the traces are in place would make each
// change report twice. It is meant for construction and for onUnset, where Tcl has already dropped
// them along with the variable.
void BasicModel::trace() {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (variableName.c_str() == nullptr || interp == nullptr) return;
    // Setting the traces again in the same interpreter must not preserve it a second time, because
    // forgetInterpreter releases it only once.
    if (tracedInterp != interp) {
        forgetInterpreter();
        Tcl_Preserve(interp);
        tracedInterp = interp;
    }
    ClientData self = static_cast<ClientData>(this);
    Tcl_TraceVar2(interp, variableName, nullptr, kWriteTraceFlags, impl::VariableTracer::onSet,
                  self);
    Tcl_TraceVar2(interp, variableName, nullptr, kUnsetTraceFlags, impl::VariableTracer::onUnset,
                  self);
}

void BasicModel::untrace() {
    // An interpreter whose deletion has begun keeps its variables and traces
    // until its last preservation (this model's among them) is released:
    // the traces go now, or its teardown would call a dead model.
    if (variableName.c_str() == nullptr || tracedInterp == nullptr) return;
    ClientData self = static_cast<ClientData>(this);
    Tcl_UntraceVar2(tracedInterp, variableName, nullptr, kWriteTraceFlags,
                    impl::VariableTracer::onSet, self);
    Tcl_UntraceVar2(tracedInterp, variableName, nullptr, kUnsetTraceFlags,
                    impl::VariableTracer::onUnset, self);
}

void BasicModel::forgetInterpreter() {
    if (tracedInterp == nullptr) return;
    Tcl_Interp* interp = tracedInterp;
    // Cleared before the release, which may run the interpreter's teardown: code that gets back
    // here then finds no interpreter and cannot release it twice.
    tracedInterp = nullptr;
    Tcl_Release(interp);
}

bool BasicModel::setValue(BasicModel* other) {
    if (other == nullptr) return false;
    // Takes what the other model reports as its value, which for a variable-based model is the
    // last accepted value and not a fresh read of the variable.
    return setValue(other->getValue());
}

// The base class holds no value: it refuses writes, reads as null and lets both trace callbacks
// pass. Subclasses override what they support.
bool BasicModel::setValue(const TclObject&) { return false; }

TclObject BasicModel::getValue() { return TclObject(); }

bool BasicModel::isValueValid(const TclObject& value) { return !value.isNull(); }

// The text argument is not used; listeners get only the model and have to ask it for the new
// value.
void BasicModel::notify(const char*) { notifyListeners(VariableChangedEvent{this}); }

const char* BasicModel::onSet(const char*, const char*) { return nullptr; }

const char* BasicModel::onUnset(const char*, const char*) { return nullptr; }

// ---- VariableBasedModel --------------------------------------------------------------------

VariableBasedModel::VariableBasedModel(const String& variableName)
    : BasicModel(variableName), splitDone(false) {
    trace();
}

VariableBasedModel::VariableBasedModel(const String& variableName, const TclObject& initial)
    : BasicModel(variableName), initialValue(initial), splitDone(false) {
    // Written before this model's traces exist, so its onSet does not run: there is no report to
    // the recorder and no notification, and the cache has to be filled by hand on the next line.
    setValue(initial);
    cachedValue = initial;
    trace();
}

VariableBasedModel::~VariableBasedModel() {}

// Compares with the variable itself, not with the cache. An equal value returns true without a
// write, so no trace runs and listeners stay quiet. Otherwise the value is validated first and
// then written; the cache is left to onSet, which the write triggers.
bool VariableBasedModel::setValue(const TclObject& value) {
    if (readVariable(variableName) == value) return true;
    if (!isValueValid(value)) return false;
    return writeVariable(variableName, value);
}

TclObject VariableBasedModel::getValue() { return cachedValue; }

// Runs after the variable has changed, whether through setValue or from a script. An accepted
// value moves into the cache and is announced; a rejected one is replaced by the cached value, and
// the returned message tells the caller. Null means the write stands.
const char* VariableBasedModel::onSet(const char*, const char*) {
    TclObject value = readVariable(variableName);
    // Without this, writing the same value again would be recorded and announced as a change.
    if (value == cachedValue) return nullptr;
    if (!splitDone) {
        // The two name parts are kept, so the split normally happens once. A result of 2 leaves
        // the flag false: this change is not reported, and the next one tries again.
        splitDone = Variables::splitVariableName(variableName, splitDocument, splitName) != 2;
    }
    // The block limits the report's lifetime: it is destroyed at the closing brace, before any
    // listener is notified.
    if (splitDone) {
        // Reported before the validation: a rejected write is recorded too.
        RecordReplay report(splitDocument, splitName,
                            Variables::quoteListElement(value.getString()));
    }
    if (isValueValid(value)) {
        cachedValue = value;
        notify(nullptr);
        return nullptr;
    }
    writeVariable(variableName, cachedValue);
    return invalidValueMessage;
}

const char* VariableBasedModel::onUnset(const char*, const char*) {
    TclObject value = readVariable(variableName);
    // The variable has been created again in the meantime, so there is nothing to restore or
    // announce.
    if (!value.isNull()) return nullptr;
    // Tcl discards a variable's traces when it is unset. They are set again before the value is
    // restored, or later writes would go unnoticed.
    trace();
    if (cachedValue.isNull()) return nullptr;
    // The value is null here, so this asks whether the model may be without a value. The check in
    // BasicModel says no, and so does the one for strings; for them the variable comes back with
    // its cached value.
    if (isValueValid(value)) {
        cachedValue = TclObject();
        notify(nullptr);
        return nullptr;
    }
    // If the new write trace runs for this, onSet finds the variable equal to the cache and does
    // nothing.
    writeVariable(variableName, cachedValue);
    return invalidValueMessage;
}

void VariableBasedModel::storeData(const char* path) { getValue().writeWholeFile_ex(path); }

void VariableBasedModel::loadData(const char* path) {
    TclObject content;
    if (content.readFile(path)) {
        setValue(content);
    } else {
        // An unreadable file asks for the variable to be unset. A model whose validation refuses
        // null keeps its present value instead, and the refusal is not passed on to the caller.
        setValue(TclObject());
    }
}

// Reads the variable afresh, whereas getValue answers from the cache. The two can differ while a
// write is being judged.
TclObject VariableBasedModel::getActualValue() const { return readVariable(variableName); }

void VariableBasedModel::actuallySetValue(const TclObject& value) {
    // Skips the check and the comparison made in setValue, but not the traces: onSet still judges
    // the value and puts the cached one back if it is invalid. A null value unsets the variable.
    writeVariable(variableName, value);
}

bool VariableBasedModel::setInteger(int value) { return setValue(TclObject(value)); }

String VariableBasedModel::getString() const {
    return String(cachedValue.isNull() ? "" : cachedValue.getString());
}

// ---- Typed models ----------------------------------------------------------------------------

namespace {

// Parses with a throwing getter and judges the parsed value; a parse failure
// is an invalid value.
template <class Parse, class Check>
bool parseAndCheck(Parse parse, Check check) {
    // The check sees the parsed number, not the text. In a model bounded by 1 and 5, "7" parses
    // and then fails the check, while text that does not parse never reaches it; both end as
    // false.
    try {
        return check(parse());
    } catch (_jyx_telva_utl::Exception*) {
        return false;
    }
}

}  // namespace

StringVariableModel::StringVariableModel(const String& variableName, const char* initial)
    : VariableBasedModel(variableName) {
    // Set after the base constructor has placed the traces, so the write goes through onSet, which
    // fills the cache.
    setValue(TclObject(initial));
}

bool StringVariableModel::isValueValid(const TclObject& value) {
    return !value.isNull() && isStringValid(value.getString());
}

bool StringVariableModel::isStringValid(const char* text) { return text != nullptr; }

IntegerVariableModel::IntegerVariableModel(const String& variableName, int initial)
    : VariableBasedModel(variableName) {
    setValue(TclObject(initial));
}

bool IntegerVariableModel::isValueValid(const TclObject& value) {
    // Parsing is settled here; the range is left to the virtual isIntegerValid, so bounded and
    // enumerated models override only that.
    return parseAndCheck([&] { return value.getInteger_ex(); },
                         [&](int v) { return isIntegerValid(v); });
}

bool IntegerVariableModel::isIntegerValid(int) { return true; }

BoundedIntegerVariableModel::BoundedIntegerVariableModel(const String& variableName, int lowerBound,
                                                         int upperBound, int initial)
    : IntegerVariableModel(variableName, initial), lowerBound(lowerBound), upperBound(upperBound) {}

bool BoundedIntegerVariableModel::isIntegerValid(int value) {
    // Both bounds are included: with 1 and 5, the values 1 and 5 pass while 0 and 6 fail.
    return lowerBound <= value && value <= upperBound;
}

EnumVariableModel::EnumVariableModel(const String& variableName, int memberCount, int initial)
    : IntegerVariableModel(variableName, initial), memberCount(memberCount) {}

// Members count from zero, so a count of 3 accepts 0, 1 and 2. The boolean model uses a count of 2
// and thus accepts 0 and 1.
bool EnumVariableModel::isIntegerValid(int value) { return 0 <= value && value < memberCount; }

BooleanVariableModel::BooleanVariableModel(const String& variableName, bool initial)
    : EnumVariableModel(variableName, 2, initial ? 1 : 0) {}

LongVariableModel::LongVariableModel(const String& variableName, long initial)
    : VariableBasedModel(variableName) {
    setValue(TclObject(initial));
}

bool LongVariableModel::isValueValid(const TclObject& value) {
    return parseAndCheck([&] { return value.getLong_ex(); },
                         [&](long v) { return isLongValid(v); });
}

bool LongVariableModel::isLongValid(long) { return true; }

LongLongVariableModel::LongLongVariableModel(const String& variableName, long long initial)
    : VariableBasedModel(variableName) {
    setValue(TclObject(initial));
}

bool LongLongVariableModel::isValueValid(const TclObject& value) {
    return parseAndCheck([&] { return value.getLongLong_ex(); },
                         [&](long long v) { return isLongLongValid(v); });
}

bool LongLongVariableModel::isLongLongValid(long long) { return true; }

DoubleVariableModel::DoubleVariableModel(const String& variableName, double initial)
    : VariableBasedModel(variableName) {
    setValue(TclObject(initial));
}

bool DoubleVariableModel::isValueValid(const TclObject& value) {
    return parseAndCheck([&] { return value.getDouble_ex(); },
                         [&](double v) { return isDoubleValid(v); });
}

bool DoubleVariableModel::isDoubleValid(double) { return true; }

LDoubleVariableModel::LDoubleVariableModel(const String& variableName, long double initial)
    : VariableBasedModel(variableName) {
    setValue(TclObject(initial));
}

bool LDoubleVariableModel::isValueValid(const TclObject& value) {
    return parseAndCheck([&] { return value.getLDouble_ex(); },
                         [&](long double v) { return isLDoubleValid(v); });
}

bool LDoubleVariableModel::isLDoubleValid(long double) { return true; }

// A missing document or model gives a null string, while a model without a value gives an empty
// one, so callers can tell the two apart.
String getModelString(Document* document,
                      const _jyx_telva_object::ModelID<StringVariableModel>& id) {
    if (document == nullptr) return String();
    StringVariableModel* model = document->getModel(id);
    if (model == nullptr) return String();
    return model->getString();
}

}  // namespace tcl
}  // namespace _jyx_telva_document
