// Resolving descriptors (Introspection::getHandle and the pipeline form).
//
// A descriptor is a Tcl list of elements {code name ...} from the design
// root (or a stand-alone object) down to a handle (afs/Handle.h). Each
// element is resolved under the handle the one before gave:
//
//   element                      resolves to
//   {a ...} opening              the design root, whatever its name
//   o (stand-alone object)       a new StandAloneHandle (name, address,
//                                type found by its physical name), made
//                                at every resolution and held by nobody
//   l (stand-alone register)     a new MbRegisterStandAloneHandle (name,
//                                address, type), made at every resolution
//                                and held by nobody
//   r z s t u (stand-alone       the registered container of that name
//   vector, bit vector, deque,   and type (moved to the address given),
//   list, stack or queue)        else a new one
//                                (systemc/containers/StlStandAloneHandle.h);
//                                a stack or queue is compared by its type too
//   n (function call)            the call of the function of that mangled
//                                name on a process's stack, found or made
//                                (systemc/ProcessHandle.h); nothing as
//                                the opening element or under another node
//   anything else                the child that the element, used whole as a
//                                path element {kind name}, names (an opening
//                                element is looked up under the root); under
//                                a process, a missing child whose kind
//                                selects processes is a dynamic process the
//                                simulation has not reported yet: it is
//                                created in advance, so that saved traces and
//                                breakpoints attach to it
//
// The first element that resolves to nothing makes the result null. The
// descriptor and each element are read as list data: a text that is not a
// list resolves to nothing.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionCallHandle.h"
#include "systemc/code/MbRegisterStandAloneHandle.h"
#include "systemc/containers/StlBitVectorHandle.h"
#include "systemc/containers/StlDequeHandle.h"
#include "systemc/containers/StlListHandle.h"
#include "systemc/containers/StlVectorHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

// The element count of a list, or -1 when the value is not a list.
int listLength(const TclObject& value) {
    if (value.isNull()) return 0;
    int length = 0;
    if (Tcl_ListObjLength(nullptr, value.getTclObj(), &length) != TCL_OK) return -1;
    return length;
}

bool isStandAloneCode(const char* code) {
    return code[0] != '\0' && code[1] == '\0' && std::strchr("lorstuz", code[0]) != nullptr;
}

// The pipeline index after "@": white space, one sign, decimal digits up to
// the first other character (none: 0); a minus negates modulo 2^32. False
// for a value beyond 32 bits.
bool pipelineIndex(const char* text, uint32_t& value) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint64_t number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        number = number * 10 + uint64_t(*text - '0');
        if (number > 0xFFFFFFFFull) return false;
    }
    value = negative ? uint32_t(0u - uint32_t(number)) : uint32_t(number);
    return true;
}

// The items of a stand-alone element {code name address type}: the address
// a 32-bit integer (-1 when the item is none or no integer), the type
// looked up by its physical name.
struct StandAloneItems {
    String name;
    long address = -1;
    String typeName;
    types::TypePointer type;
};

StandAloneItems readStandAloneItems(const TclObject& element, types::TypesData* data) {
    StandAloneItems items;
    items.name = String(element.getElement(1).getString());
    TclObject addressItem = element.getElement(2);
    Tcl_WideInt wide = 0;
    if (!addressItem.isNull() &&
        Tcl_GetWideIntFromObj(nullptr, addressItem.getTclObj(), &wide) == TCL_OK &&
        wide >= INT32_MIN && wide <= UINT32_MAX)
        items.address = long(int32_t(uint32_t(wide)));
    items.typeName = String(element.getElement(3).getString());
    items.type = types::TypePointer(data, items.typeName);
    return items;
}

}  // namespace

const Handle* Introspection::getOrCreateStlDequeStandAloneHandle(
    const String& name, long address, const types::TypePointer& type) const {
    return getOrCreateStlStandAloneHandle<StlDequeStandAloneHandle>(name, address, type);
}

const Handle* Introspection::getOrCreateStlDequeAdaptorStandAloneHandle(
    const String& name, long address, const types::TypePointer& type) const {
    return getOrCreateStlStandAloneHandle<StlDequeAdaptorStandAloneHandle>(name, address, type);
}

const Handle* Introspection::makeStandAloneHandle(const TclObject& element) const {
    StandAloneItems items = readStandAloneItems(element, getTypesData());
    const char code = element.getElement(0).getString()[0];
    if (code == 'r')
        return getOrCreateStlStandAloneHandle<StlVectorStandAloneHandle>(items.name, items.address,
                                                                         items.type);
    if (code == 'z')
        return getOrCreateStlStandAloneHandle<StlBitVectorStandAloneHandle>(
            items.name, items.address, items.type);
    if (code == 's')
        return getOrCreateStlDequeStandAloneHandle(items.name, items.address, items.type);
    if (code == 't')
        return getOrCreateStlStandAloneHandle<StlListStandAloneHandle>(items.name, items.address,
                                                                       items.type);
    if (code == 'u')
        return getOrCreateStlDequeAdaptorStandAloneHandle(items.name, items.address, items.type);
    return new StandAloneHandle(this, items.name, items.address, items.type, items.typeName);
}

const Handle* Introspection::makeStandAloneRegisterHandle(const TclObject& element) const {
    StandAloneItems items = readStandAloneItems(element, getTypesData());
    return new MbRegisterStandAloneHandle(this, items.name, items.address, items.type,
                                          items.typeName);
}

const Handle* Introspection::resolveElement(const Handle* current, const TclObject& element,
                                            bool opening) const {
    if (listLength(element) < 0) return nullptr;
    TclObject codeItem = element.getElement(0);
    const char* code = codeItem.isNull() ? "" : codeItem.getString();
    if (opening && std::strcmp(code, "a") == 0) return getDesignRoot();
    if (std::strcmp(code, "l") == 0) return makeStandAloneRegisterHandle(element);
    if (isStandAloneCode(code)) return makeStandAloneHandle(element);
    auto* process = opening ? nullptr : dynamic_cast<const ProcessHandle*>(current);
    if (std::strcmp(code, "n") == 0)
        return process == nullptr
                   ? nullptr
                   : process->getOrCreateFunctionCall(String(element.getElement(1).getString()));
    if (opening) current = getDesignRoot();
    if (current == nullptr) return nullptr;
    const afs::AFSConcretePathElement pathElement(element);
    const afs::AFSNode* child = current->getAFSChild(pathElement);
    if (child != nullptr) return child->getAFSHandle();
    // Only a kind that selects processes, so that the next resolution
    // finds the process made now instead of making another.
    static const uint64_t processKey =
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::PROCESS_AFS_KIND) |
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    if (process == nullptr || (ChildFinder::computeKey(pathElement) & processKey) == 0)
        return nullptr;
    return process->createDynamicProcessInAdvance(element.getElement(1).getString());
}

const Handle* Introspection::getHandle(const Handle* parent, const TclObject& descriptor) const {
    const int count = listLength(descriptor);
    if (count < 0) return nullptr;
    if (count == 0) return parent;
    const Handle* current = parent;
    for (int i = 0; i < count; ++i) {
        current = resolveElement(current, descriptor.getElement(i), i == 0 && parent == nullptr);
        if (current == nullptr) return nullptr;
    }
    return current;
}

const Handle* Introspection::getHandleByPipelineDescriptor(const TclObject& descriptor,
                                                           uint32_t& index) {
    const int count = listLength(descriptor);
    if (count < 2) return nullptr;
    TclObject last = descriptor.getElement(count - 1);
    const char* text = last.getString();
    if (text == nullptr || text[0] != '@') return nullptr;
    uint32_t value = 0;
    if (!pipelineIndex(text + 1, value) || (value & 0x80000000u) != 0) return nullptr;
    index = value;
    TclObject rest;
    rest.makeEmptyList();
    for (int i = 0; i < count - 1; ++i) rest << descriptor.getElement(i);
    return getHandle(nullptr, rest);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
