// List, array and BLT-tree variable models (see StructuredModels.h).
#include "document/tcl/StructuredModels.h"

#include <cstring>

#include "utl/HashMap.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// ---- ListVariableModel -------------------------------------------------------------------

namespace {

TclObject listOrEmpty(const TclObject& value) {
    if (!value.isNull()) return value;
    TclObject empty;
    empty.makeEmptyList();
    return empty;
}

}  // namespace

ListVariableModel::ListVariableModel(const String& variableName, const TclObject& initial)
    : VariableBasedModel(variableName, listOrEmpty(initial)) {}

bool ListVariableModel::isValueValid(const TclObject& value) { return !value.isNull(); }

// The handle shares the cached object; the list operations copy a shared
// list before changing it, so the cache itself is never changed.

void ListVariableModel::append(const char* text) {
    if (text == nullptr) return;
    TclObject list(cachedValue);
    list << text;
    setValue(list);
}

void ListVariableModel::insert(int index, const char* text) {
    if (text == nullptr) return;
    TclObject list(cachedValue);
    list.insert(index, text);
    setValue(list);
}

void ListVariableModel::replace(int index, const char* text) {
    if (text == nullptr) return;
    TclObject list(cachedValue);
    list.replaceElement(index, TclObject(text));
    setValue(list);
}

void ListVariableModel::remove(int index) {
    if (cachedValue.isNull()) return;
    TclObject list(cachedValue);
    list.deleteElements(index, 1);
    setValue(list);
}

void ListVariableModel::removeAll() {
    TclObject empty;
    empty.makeEmptyList();
    setValue(empty);
}

int ListVariableModel::getLength() const { return cachedValue.getElementCount(); }

String ListVariableModel::getElement(int index) const {
    TclObject element = cachedValue.getElement(index);
    return element.isNull() ? String() : String(element.getString());
}

TclObject ListVariableModel::getTclObjElement(int index) const {
    return cachedValue.getElement(index);
}

String ListVariableModel::getLastElement() const {
    TclObject element = cachedValue.getElementFromEnd(0);
    return element.isNull() ? String() : String(element.getString());
}

void ListVariableModel::getData(_jyx_telva_utl::StringVector& out) const {
    int count = cachedValue.getElementCount();
    for (int i = 0; i < count; ++i) out.push(String(cachedValue.getElement(i).getString()));
}

// ---- ArrayVariableBasedModel -------------------------------------------------------------

class ArrayVariableBasedModel::ValueContainerByKey
    : public _jyx_telva_utl::StringHashMap<TclObject> {
  public:
    ValueContainerByKey() {}

    // A new list of every value.
    TclObject getValues() const {
        TclObject values;
        values.makeEmptyList();
        for (const auto& entry : *this) values << entry.second;
        return values;
    }
    // A new flat list: name, value, name, value, ...
    TclObject getData() const {
        TclObject pairs;
        pairs.makeEmptyList();
        for (const auto& entry : *this) pairs << entry.first << entry.second;
        return pairs;
    }
};

namespace {

const char* const kActiveElement = "active";
const char* const kTestKeyElement = "#TEST KEY#";

bool isIgnoredElement(const char* element) {
    return strcmp(element, kActiveElement) == 0 || strcmp(element, kTestKeyElement) == 0;
}

TclObject readElement(const String& array, const char* element) {
    TclObject value;
    value.getValueFromArrayElement(array, element);
    return value;
}

// Writes (null: unsets) one element in the current interpreter; the traces
// run. False when Tcl refused the write (a trace failed it, or the variable
// is no array).
bool writeArrayElement(const String& array, const char* element, const TclObject& value) {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp == nullptr || array.c_str() == nullptr) return false;
    if (value.isNull()) {
        Tcl_UnsetVar2(interp, array, element, TCL_GLOBAL_ONLY);
        return true;
    }
    if (Tcl_SetVar2Ex(interp, array, element, value.getTclObj(), TCL_GLOBAL_ONLY) != nullptr) {
        return true;
    }
    Tcl_ResetResult(interp);
    return false;
}

}  // namespace

String ArrayVariableChangedEvent::elementOf(const VariableChangedEvent& event) {
    if (dynamic_cast<ArrayVariableBasedModel*>(event.model) == nullptr) return String();
    return static_cast<const ArrayVariableChangedEvent&>(event).elementName;
}

ArrayVariableBasedModel::ArrayVariableBasedModel(const String& variableName)
    : BasicModel(variableName), lastValues(new ValueContainerByKey) {
    trace();
}

ArrayVariableBasedModel::ArrayVariableBasedModel(const String& variableName,
                                                 const TclObject& initial)
    : BasicModel(variableName), lastValues(new ValueContainerByKey) {
    if (!initial.isNull()) writeArray(initial, true, false, true);
    trace();
}

ArrayVariableBasedModel::~ArrayVariableBasedModel() {
    // The traces go first (also done by ~BasicModel): no trace may reach the
    // model once its values are gone.
    untrace();
    delete lastValues;
}

bool ArrayVariableBasedModel::setValue(const String& element, const TclObject& value) {
    return writeElement(element, value, false);
}

bool ArrayVariableBasedModel::setValue(const TclObject& list, bool compare) {
    return writeArray(list, false, true, compare);
}

TclObject ArrayVariableBasedModel::getValue() { return lastValues->getData(); }

TclObject ArrayVariableBasedModel::getValues() { return lastValues->getValues(); }

TclObject ArrayVariableBasedModel::getValueByIndex(const String& element) {
    if (element.c_str() == nullptr) return TclObject();
    auto found = lastValues->find(element);
    return found != lastValues->end() ? found->second : TclObject();
}

TclObject ArrayVariableBasedModel::getActualValueByIndex(const String& element) const {
    if (element.c_str() == nullptr) return TclObject();
    return readElement(variableName, element);
}

void ArrayVariableBasedModel::actuallySetValue(const TclObject& value, const String& element) {
    if (element.c_str() == nullptr) return;
    writeArrayElement(variableName, element, value);
}

void ArrayVariableBasedModel::replaceLastValue(const TclObject& value, const String& element,
                                               const TclObject& old) {
    if (value == old) return;
    lastValues->erase(element);
    if (!value.isNull()) (*lastValues)[element] = value;
}

void ArrayVariableBasedModel::clearArrayValues() { lastValues->clear(); }

void ArrayVariableBasedModel::unsetArrayVariable() {
    if (variableName.c_str() != nullptr) TclObject::unsetArray(variableName);
}

const char* ArrayVariableBasedModel::getIndexFrom2PartName(const char* name1, const char* name2) {
    if (name1 == nullptr || name2 == nullptr || isIgnoredElement(name2)) return nullptr;
    return name2;
}

int ArrayVariableBasedModel::getRememberedCount() const { return int(lastValues->size()); }

void ArrayVariableBasedModel::notify(const char* index) {
    ArrayVariableChangedEvent event;
    event.model = this;
    event.elementName = String(index);
    notifyListeners<VariableChangedEvent>(event);
}

const char* ArrayVariableBasedModel::onSet(const char* name1, const char* name2) {
    const char* element = getIndexFrom2PartName(name1, name2);
    if (element == nullptr || element[0] == '\0') return nullptr;
    String name(element);
    TclObject value = readElement(variableName, element);
    TclObject last = getValueByIndex(name);
    if (value == last) return nullptr;
    if (isValueValid(value)) {
        replaceLastValue(value, name, last);
        notify(element);
        return nullptr;
    }
    writeArrayElement(variableName, element, last);
    return invalidValueMessage;
}

const char* ArrayVariableBasedModel::onUnset(const char* name1, const char* name2) {
    if (name2 == nullptr) {
        // The whole array is gone and Tcl has dropped its traces. The model
        // keeps following the variable, and forgets what it no longer has.
        trace();
        if (lastValues->empty()) return nullptr;
        lastValues->clear();
        notify(nullptr);
        return nullptr;
    }
    const char* element = getIndexFrom2PartName(name1, name2);
    if (element == nullptr) return nullptr;
    String name(element);
    if (lastValues->find(name) == lastValues->end()) return nullptr;
    lastValues->erase(name);
    notify(element);
    return nullptr;
}

// One element, given its name, a value and whether to remember it here:
//   1. a null or empty name: false;
//   2. when the element's current value differs: an invalid value gives
//      false; otherwise the value is written (null unsets the element), which
//      while the traces are installed runs onSet (remembered, notified);
//      false when Tcl refuses the write;
//   3. with `record`, the value is remembered (a null value is not);
//   4. true.
bool ArrayVariableBasedModel::writeElement(const String& element, const TclObject& value,
                                           bool record) {
    if (element.c_str() == nullptr || element.c_str()[0] == '\0') return false;
    if (readElement(variableName, element) != value) {
        if (!isValueValid(value)) return false;
        if (!writeArrayElement(variableName, element, value)) return false;
    }
    if (record) replaceLastValue(value, element, TclObject());
    return true;
}

// The whole array, given a flat list of names and values and three flags
// (setValue(list, compare): record clear, replace set; the constructor:
// record set, replace clear, compare set):
//   1. an odd number of elements, or a value that is null or no list: false,
//      nothing changes;
//   2. without `replace`, go to 6 (Tcl and the remembered values untouched);
//   3. with `compare`, when the list has as many pairs as there are
//      remembered values and each pair's value equals the array's element of
//      that name (or the list is empty): go to 6, nothing is unset;
//   4. remove the traces, then unset the whole array (no trace runs); from
//      here on the values are remembered here (`record` set);
//   5. forget every remembered value: they are rebuilt from the pairs
//      written below, so nothing the array lost stays remembered;
//   6. write the pairs in list order with writeElement while all before
//      succeeded; after the first failure the rest are skipped;
//   7. when the traces were removed in 4, install them again;
//   8. true when every pair was written.
// While the traces are removed no element write reaches onSet: nobody is
// told of the new content.
bool ArrayVariableBasedModel::writeArray(const TclObject& list, bool record, bool replace,
                                         bool compare) {
    int count = 0;
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (list.isNull() || Tcl_ListObjLength(interp, list.getTclObj(), &count) != TCL_OK) {
        if (interp != nullptr) Tcl_ResetResult(interp);
        return false;
    }
    if (count % 2 != 0) return false;
    bool untraced = false;
    if (replace) {
        bool same = false;
        if (compare && count == 2 * int(lastValues->size())) {
            same = true;
            for (int i = 0; same && i < count; i += 2) {
                same = readElement(variableName, list.getElement(i).getString()) ==
                       list.getElement(i + 1);
            }
        }
        if (!same) {
            untrace();
            unsetArrayVariable();
            untraced = true;
            record = true;
            lastValues->clear();
        }
    }
    bool written = true;
    for (int i = 0; written && i < count; i += 2) {
        written =
            writeElement(String(list.getElement(i).getString()), list.getElement(i + 1), record);
    }
    if (untraced) trace();
    return written;
}

// ---- BltTreeModel ------------------------------------------------------------------------

BltTreeModel::BltTreeModel(const String& variableName, const char* rootLabel)
    : StringVariableModel(variableName, ""), TreeHolder(createdTree(variableName, rootLabel)) {}

BltTreeModel::~BltTreeModel() {}

void BltTreeModel::createTree(const char* treeName, const char* rootLabel) {
    TclObject create;
    create << "::blt::tree"
           << "create" << treeName;
    create.eval();
    TclObject label;
    label << treeName << "label" << 0 << rootLabel;
    label.eval();
}

const char* BltTreeModel::createdTree(const String& treeName, const char* rootLabel) {
    createTree(treeName, rootLabel);
    return treeName;
}

}  // namespace tcl
}  // namespace _jyx_telva_document
