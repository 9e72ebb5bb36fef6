/*
 * Builds the texts and numbers that describe a traceable object's track. Derived classes supply
 * the names and descriptor elements through virtual methods; the code here collects them into Tcl
 * lists or a string buffer and hands back the text. The value kind comes from a static mapping
 * that needs only an access-type code, a path and a type name. Everything is computed anew on each
 * call, so a result follows the current state of the object.
 */
#include "access/trace/Traceable.h"

#include <cstring>

#include "object/Object.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace access {
namespace trace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

const char kPoolProcessesPrefix[] = "_mb_pool_processes_";

// A register field's kind from its "m_mask" field: size and signedness.
uint32_t registerFieldKind(const types::LambdaAndType* path) {
    // A null path, a missing field and a null type give 0, the same answer as a code without a
    // kind.
    if (path == nullptr) return 0;
    const types::LambdaAndType* mask = path->accessField("m_mask");
    if (mask == nullptr) return 0;
    // Keeps the mask referenced until the function returns, as the type is read from it below.
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> hold(mask);
    const types::TypePointer type = mask->getTypePointer();
    type.update();
    if (type.isNull()) return 0;
    const bool isUnsigned = type.isUnsignedTypePointer();
    // An unsigned mask of 4 bytes gives 10 and a signed one of 8 bytes gives 11. Sizes 2 and 4
    // share their kinds, so the width cannot be told back from the result.
    switch (type.getTypeSize()) {
        case 1:
            return isUnsigned ? 20 : 19;
        case 2:
        case 4:
            return isUnsigned ? 10 : 5;
        case 8:
            return isUnsigned ? 12 : 11;
        default:
            return 0;
    }
}

}  // namespace

String Traceable::getDescriptorString() const {
    TclObject list = getDescriptor();
    return String(list.getString());
}

String Traceable::getVisibleName() const {
    _jyx_telva_utl::StringBuffer buffer(80, true);
    printVisibleName(buffer);
    return buffer;
}

String Traceable::getTypeVisibleName() const { return getTypeName(); }

uint32_t Traceable::getCscValueKind() const {
    return cscValueKindOf(getAccessType(), getAccessPath(), getTypeName());
}

String Traceable::getVisibleNameDescriptorString() const {
    TclObject list;
    pushVisibleNameDescriptorElements(list);
    return String(list.getString());
}

Traceable::~Traceable() {}

TclObject Traceable::getDescriptor() const {
    TclObject list;
    pushDescriptorElements(list);
    return list;
}

TclObject Traceable::getDbTrackSpecificationAsTclObject() const {
    const String simpleName = getSimpleVisibleName();
    String visibleName = getVisibleName();
    // The null test must precede c_str. The array's size counts the terminating zero, so one is
    // subtracted: 19 characters are compared, and a longer name that starts with them matches too.
    if (!visibleName.isNull() && std::strncmp(visibleName.c_str(), kPoolProcessesPrefix,
                                              sizeof kPoolProcessesPrefix - 1) == 0) {
        visibleName = simpleName;
    }
    // A null String appends an empty element, so the list always has eight.
    TclObject specification;
    // The local visible name is appended, so the replacement shows only in this list;
    // getVisibleName still answers the prefixed text.
    specification << getDescriptorString() << visibleName << simpleName << getTypeVisibleName()
                  << int(getCscValueKind()) << int(getTlmKind())
                  << (mustBeTracedWithParent() ? "1" : "0") << getVisibleNameDescriptorString();
    return specification;
}

// The path matters only for code 39 and the type name only for code 40.
uint32_t Traceable::cscValueKindOf(AccessType code, const types::LambdaAndType* path,
                                   const String& typeName) {
    switch (code) {
        case 2:
            return 1;
        case 1:
        case 38:
        case 43:
            return 2;
        case 13:
        case 18:
        case 19:
        case 22:
        case 26:
            return 5;
        case 14:
        case 15:
            return 6;
        case 3:
            return 9;
        case 23:
        case 27:
        case 35:
            return 10;
        case 24:
            return 11;
        case 25:
            return 12;
        case 12:
        case 17:
        case 29:
        case 30:
        case 31:
        case 41:
        case 44:
        case 45:
        case 46:
            return 13;
        case 32:
            return 15;
        case 28:
        case 33:
        case 34:
        case 36:
            return 16;
        case 6:
        case 8:
        case 10:
            return 17;
        case 4:
        case 7:
        case 9:
        case 11:
        case 42:
            return 18;
        case 20:
            return 19;
        case 21:
            return 20;
        case 5:
            return 22;
        case 16:
            return 23;
        case 37:
            return 24;
        case 39:
            return registerFieldKind(path);
        case 40:
            // A null name gives 18; "ac_int<8, true>" gives 17.
            return !typeName.isNull() && std::strstr(typeName.c_str(), "true") != nullptr ? 17 : 18;
        default:  // 0 and every code above 46
            return 0;
    }
}

TraceableWatchable::~TraceableWatchable() {}

}  // namespace trace
}  // namespace access
}  // namespace _jyx_telva_v2
