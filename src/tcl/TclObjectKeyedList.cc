// Keyed lists, pair lists, option lists and configurations.
//
//   keyed list     {size 10 color red}: keys at even positions, each value
//                  right after its key; a key at the end has no value.
//   pair list      {{size 10} {color red}}
//   option list    {-a 1 x -b 2}: "-name" followed by its value; other
//                  elements are positional words.
//   configuration  a keyed list of option names, each once.
//
// Every operation is const, builds a new value and never throws; the null
// value means "not found" and is distinct from an empty list. Elements are
// compared by their text.
#include <cstring>
#include <vector>

#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "tcl/TclObjectPrivate.h"
#include "tcl/Utilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The elements of `value`; false (and none) for null or a value that is not
// a list. The array belongs to the list and stays valid while the list is
// not changed.
bool elementsOf(const TclObject& value, int& n, Tcl_Obj**& elements) {
    n = 0;
    elements = nullptr;
    if (value.isNull()) return false;
    if (Tcl_ListObjGetElements(TclObject::getInterpreter(), value.getTclObj(), &n, &elements) !=
        TCL_OK) {
        n = 0;
        elements = nullptr;
        return false;
    }
    return true;
}

TclObject newEmptyList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// The value of the pair whose key is at `i` (an empty element for a key at
// the end).
Tcl_Obj* valueAt(int i, int n, Tcl_Obj** elements) { return i + 1 < n ? elements[i + 1] : nullptr; }

}  // namespace

TclObject TclObject::getKeyedKeyAndValue(const TclObject& key) const {
    int n;
    Tcl_Obj** elements;
    if (!elementsOf(*this, n, elements)) return TclObject();
    for (int i = 0; i < n; i += 2) {
        if (!areValuesEqual(elements[i], key.obj)) continue;
        TclObject pair = newEmptyList();
        if (i + 1 < n) pair << elements[i] << elements[i + 1];
        return pair;
    }
    return TclObject();
}

TclObject TclObject::getKeyedValue(const TclObject& key) const {
    return getKeyedKeyAndValue(key).getElement(1);
}

TclObject TclObject::getKeyByValue(const TclObject& value) const {
    int n;
    Tcl_Obj** elements;
    if (!elementsOf(*this, n, elements) || n < 2) return TclObject();
    for (int i = 1; i < n; i += 2) {
        if (areValuesEqual(elements[i], value.obj)) return TclObject(elements[i - 1]);
    }
    return TclObject();
}

TclObject TclObject::getKeyList() const {
    TclObject result = newEmptyList();
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    for (int i = 0; i < n; i += 2) result << elements[i];
    return result;
}

TclObject TclObject::getValueList() const {
    TclObject result = newEmptyList();
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    for (int i = 1; i < n; i += 2) result << elements[i];
    return result;
}

TclObject TclObject::setKeyedValue(const TclObject& key, const TclObject& value) const {
    TclObject result = newEmptyList();
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    bool matched = false;
    for (int i = 0; i < n; i += 2) {
        if (areValuesEqual(elements[i], key.obj)) {
            if (matched) continue;  // later pairs of the key are dropped
            matched = true;
            result << elements[i];
            result.appendObj(value.isEmpty() ? nullptr : value.obj);
        } else {
            result << elements[i];
            result.appendObj(valueAt(i, n, elements));
        }
    }
    if (!matched) result << key << value;
    return result;
}

TclObject TclObject::deleteKeyedValue(const TclObject& key) const {
    TclObject result = newEmptyList();
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    for (int i = 0; i < n; i += 2) {
        if (areValuesEqual(elements[i], key.obj)) continue;
        result << elements[i];
        result.appendObj(valueAt(i, n, elements));
    }
    return result;
}

TclObject TclObject::regsubKeyedValue(const TclObject& key, const TclObject& switches,
                                      const String& expression, const String& substitution) const {
    TclObject result = newEmptyList();
    int n;
    Tcl_Obj** elements;
    // Held: regsub runs Tcl code, which must not pull the array away.
    TclObject self(*this);
    elementsOf(self, n, elements);
    impl::HeldElements held(n, elements);
    bool matched = false;
    for (int i = 0; i < n; i += 2) {
        Tcl_Obj* const* e = held.get();
        if (areValuesEqual(e[i], key.obj)) {
            if (matched) continue;
            matched = true;
            String old = i + 1 < n ? String(Tcl_GetString(e[i + 1])) : String("");
            String rewritten = Utilities::regsub(switches, expression, old, substitution);
            result << e[i] << TclObject(rewritten);
        } else {
            result << e[i];
            result.appendObj(i + 1 < n ? e[i + 1] : nullptr);
        }
    }
    return result;
}

TclObject TclObject::convertPairListToKeyedList() const {
    TclObject result = newEmptyList();
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    for (int i = 0; i < n; ++i) {
        TclObject pair(elements[i]);
        result << pair.getElement(0) << pair.getElement(1);
    }
    return result;
}

TclObject TclObject::convertKeyedListToPairList() const {
    TclObject result = newEmptyList();
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    for (int i = 0; i < n; i += 2) {
        TclObject pair = newEmptyList();
        pair << elements[i];
        pair.appendObj(valueAt(i, n, elements));
        result << pair;
    }
    return result;
}

TclObject TclObject::getOption(const String& name) const {
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    const char* text = name.c_str() != nullptr ? name.c_str() : "";
    for (int i = 0; i < n; ++i) {
        if (strcmp(Tcl_GetString(elements[i]), text) == 0) {
            return i + 1 < n ? TclObject(elements[i + 1]) : TclObject();
        }
    }
    return TclObject();
}

TclObject TclObject::convertToConfiguration() const {
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    std::vector<TclObject> names;
    TclObjectHashMap<TclObject> values;
    for (int i = 0; i < n; ++i) {
        if (Tcl_GetString(elements[i])[0] != '-') continue;
        TclObject name(elements[i]);
        TclObject value = i + 1 < n ? TclObject(elements[i + 1]) : TclObject();
        ++i;  // the value is consumed, never taken for a name
        auto found = values.find(name);
        if (found == values.end()) {
            names.push_back(name);
            values[name] = value;
        } else {
            found->second = value;
        }
    }
    TclObject result = newEmptyList();
    for (const TclObject& name : names) result << name << values[name];
    return result;
}

String TclObject::toCmdLine() const {
    StringBuffer line(80, true);
    int n;
    Tcl_Obj** elements;
    elementsOf(*this, n, elements);
    for (int i = 0; i < n; ++i) {
        if (i > 0) line << ' ';
        line << '"' << Tcl_GetString(elements[i]) << '"';
    }
    return String(line.makeString());
}

TclObject TclObject::getEvalForm() const {
    TclObject command;
    command << "join" << *this << "\n";
    TclObject result = newEmptyList();
    result << "eval" << command.eval();
    return result;
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
