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

// {string TEXT}, or {null} for a null text.
TclObject text(const String& value) {
    TclObject element;
    element.makeEmptyList();
    if (value.isNull()) {
        element << "null";
    } else {
        element << "string" << value;
    }
    return element;
}

// {string TEXT} of a descriptor: never null.
TclObject descriptorText(const TclObject& descriptor) {
    TclObject element;
    element.makeEmptyList();
    element << "string" << descriptor.getString();
    return element;
}

TclObject integer(int32_t value) {
    TclObject element;
    element.makeEmptyList();
    element << "int" << int(value);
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
    TclObject words;
    words.makeEmptyList();
    words << "scall" << kIO << kNonCompoundMaker << kNonCompoundSignature
          << descriptorText(descriptor) << text(visibleName) << integer(int32_t(kind))
          << text(typeName);
    return words;
}

CscCompoundValue::~CscCompoundValue() {
    for (CscObjComponentValue* component : *this) delete component;
}

void CscCompoundValue::AddValue(CscObjComponentValue* component) {
    if (component != nullptr) push_back(component);
}

TclObject CscCompoundValue::serialize() const {
    TclObject components;
    components.makeEmptyList();
    components << "array" << kComponentType;
    for (const CscObjComponentValue* component : *this) components << component->serialize();
    TclObject words;
    words.makeEmptyList();
    words << "new" << (kind == kRecordValue ? kRecordClass : kArrayClass) << kCompoundSignature
          << descriptorText(descriptor) << text(visibleName) << text(typeName)
          << integer(lowerBound) << integer(upperBound) << components;
    return words;
}

CscObjComponentValue::~CscObjComponentValue() { delete value; }

CscRecordComponentValue::~CscRecordComponentValue() {}

TclObject CscRecordComponentValue::serialize() const {
    TclObject words;
    words.makeEmptyList();
    words << "new" << kRecordComponentClass << kRecordComponentSignature;
    if (value != nullptr) {
        words << value->serialize();
    } else {
        words << TclObject("");
    }
    words << text(name);
    return words;
}

}  // namespace csc
}  // namespace _jyx_telva_v2
