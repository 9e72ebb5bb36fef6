/*
 * Turns a tree of acquisition values into nested Tcl lists, and deletes such a tree. Each
 * serialize() builds a new list and puts the lists of the objects below it in as single elements,
 * so one call on the top value walks compound, component and value down to the leaves. The fixed
 * words come from one shared table, the typed arguments from small helpers. Deletion takes the
 * same path, so deleting the top value frees everything below it.
 */
#include "systemc/acquire/CscValues.h"

namespace _jyx_telva_v2 {
namespace csc {

namespace {

// clang-format off
const char kIO[]              = "COM/owz/Quorvidel/csc/CscIO";
const char kNonCompoundMaker[] = "createNonCompoundObjectValue";
const char kNonCompoundSignature[] =
    "(Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;)"
    "LCOM/owz/Quorvidel/csc/CscIO$CscNonCompoundObjectValue;";
const char kRecordClass[]     = "COM/owz/Quorvidel/csc/CscIO$RecordObjectValue";
const char kArrayClass[]      = "COM/owz/Quorvidel/csc/CscIO$ArrayObjectValue";
const char kCompoundSignature[] =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II"
    "[LCOM/owz/Quorvidel/csc/CscIO$CscObjComponentValue;)V";
const char kComponentType[]   = "LCOM/owz/Quorvidel/csc/CscIO$CscObjComponentValue;";
const char kRecordComponentClass[] = "COM/owz/Quorvidel/csc/CscIO$CscRecordComponentValue";
const char kRecordComponentSignature[] =
    "(LCOM/owz/Quorvidel/csc/CscIO$CscObjectValue;Ljava/lang/String;)V";
// clang-format on

// The fixed words, made once (on first use: no Tcl value exists before the
// interpreter) and shared by every list: a tree of 10^4 values would
// otherwise copy each signature 10^4 times.
struct Words {
    TclObject scall{"scall"}, create{"new"}, io{kIO}, maker{kNonCompoundMaker},
        nonCompoundSignature{kNonCompoundSignature}, record{kRecordClass}, array{kArrayClass},
        compoundSignature{kCompoundSignature}, arrayWord{"array"}, componentType{kComponentType},
        recordComponent{kRecordComponentClass}, recordComponentSignature{kRecordComponentSignature},
        string{"string"}, integer{"int"}, null;
    // The missing text is a list with the one element null, so it is filled here and not by an
    // initializer like the other words.
    Words() {
        null.makeEmptyList();
        null << "null";
    }
};
const Words& words() {
    // The table is never deleted, so it can still be read while other static objects are being
    // destroyed.
    static const Words* made = new Words;  // kept for the process's life
    return *made;
}

// {string TEXT}, or {null} for a null text.
TclObject text(const String& value) {
    if (value.isNull()) return words().null;
    TclObject element;
    element.makeEmptyList();
    element << words().string << value;
    return element;
}

// {string TEXT} of a descriptor: never null. The descriptor itself is the
// element: its text is its text form, without a copy.
TclObject descriptorText(const TclObject& descriptor) {
    TclObject element;
    element.makeEmptyList();
    element << words().string;
    if (descriptor.isNull()) {
        // The empty element keeps the pair at two elements: {string {}}.
        element << "";
    } else {
        element << descriptor;
    }
    return element;
}

TclObject integer(int32_t value) {
    TclObject element;
    element.makeEmptyList();
    element << words().integer << int(value);
    return element;
}

}  // namespace

CscObjectValue::~CscObjectValue() {}

CscNonCompoundObjValue::CscNonCompoundObjValue(const TclObject& descriptor,
                                               const String& visibleName, const char* typeName,
                                               CscValueKind kind)
    : CscObjectValue(descriptor, visibleName),
      kind(kind),
      typeName(typeName == nullptr ? String() : String(typeName)) {}

CscNonCompoundObjValue::~CscNonCompoundObjValue() {}

TclObject CscNonCompoundObjValue::serialize() const {
    TclObject list;
    list.makeEmptyList();
    const Words& w = words();
    // The last four elements are the arguments and must stay in the order of the signature: text,
    // text, integer, text. An event leaf has {int 2} as the third.
    list << w.scall << w.io << w.maker << w.nonCompoundSignature << descriptorText(descriptor)
         << text(visibleName) << integer(int32_t(kind)) << text(typeName);
    return list;
}

CscCompoundValue::~CscCompoundValue() {
    // Every entry is deleted, so a component may be in one compound only, and only once.
    for (CscObjComponentValue* component : *this) delete component;
}

void CscCompoundValue::AddValue(CscObjComponentValue* component) {
    // Dropping null here matters because serialize() calls each component without a test.
    if (component != nullptr) push_back(component);
}

TclObject CscCompoundValue::serialize() const {
    TclObject components;
    components.makeEmptyList();
    const Words& w = words();
    components << w.arrayWord << w.componentType;
    for (const CscObjComponentValue* component : *this) components << component->serialize();
    TclObject list;
    list.makeEmptyList();
    // The upper bound is written as stored, not taken from the size: for three components the
    // builder has to set it to 2.
    list << w.create << (kind == kRecordValue ? w.record : w.array) << w.compoundSignature
         << descriptorText(descriptor) << text(visibleName) << text(typeName) << integer(lowerBound)
         << integer(upperBound) << components;
    return list;
}

CscObjComponentValue::~CscObjComponentValue() { delete value; }

CscRecordComponentValue::~CscRecordComponentValue() {}

TclObject CscRecordComponentValue::serialize() const {
    TclObject list;
    list.makeEmptyList();
    const Words& w = words();
    list << w.create << w.recordComponent << w.recordComponentSignature;
    if (value != nullptr) {
        list << value->serialize();
    } else {
        // A missing value still takes its place, so that the name stays the second argument.
        list << TclObject("");
    }
    list << text(name);
    return list;
}

}  // namespace csc
}  // namespace _jyx_telva_v2
