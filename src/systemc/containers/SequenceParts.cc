/*
 * Finds the internal members of deques and lists by name and turns them into the expressions that
 * elements and sizes are read through. A root runs discover once, then asks elementPath for a path
 * per element and passes it to addSequenceElement, which makes the child. The size handles do not
 * use the root's parts: they repeat the lookup on their own path when an access creator is wanted.
 * A failed lookup shows up as a null reference or null result, so callers must test for it.
 */
#include "systemc/containers/SequenceParts.h"

#include <cstring>

#include "access/SpecialAccessCreator.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/ContainerLambdas.h"
#include "systemc/containers/StlDequeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/StlListHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using types::LambdaAndType;
using types::TypePointer;

namespace {

// The member `name` of `path`; null without path or member. The result is
// held by the caller's reference.
ConstObjRef<LambdaAndType> member(const LambdaAndType* path, const char* name) {
    // Accepting a null path lets lookups be nested: if "_M_impl" is missing, looking up "_M_node"
    // in it gives null too, and one test at the end is enough.
    return ConstObjRef<LambdaAndType>(path == nullptr ? nullptr : path->accessField(name));
}

}  // namespace

// ---- Deque ----------------------------------------------------------------

void StlDequeParts::discover(const Handle& root) {
    ConstObjRef<LambdaAndType> impl = member(root.getAccessPath(), "_M_impl");
    ConstObjRef<LambdaAndType> first = member(impl, "_M_start");
    ConstObjRef<LambdaAndType> last = member(impl, "_M_finish");
    if (first == nullptr || last == nullptr) return;
    start = first->getLambda();
    finish = last->getLambda();
    ConstObjRef<LambdaAndType> cur = member(first, "_M_cur");
    // Start and finish stay set here, but with no element elementPath still returns null.
    if (cur == nullptr) return;
    element = cur->accessAddressed();
    if (element != nullptr) dataSize = element->getTypePointer().getTypeSize();
}

const LambdaAndType* StlDequeParts::elementPath(uint32_t index, bool backward) const {
    if (element == nullptr || start == nullptr || finish == nullptr || dataSize == 0) {
        return nullptr;
    }
    const lambda::Lambda* at =
        backward ? new lambda::StlDequeBackwardElementLambda(start, finish, dataSize, index)
                 : new lambda::StlDequeElementLambda(start, finish, dataSize, index);
    // The new expression gives the position, and the element found by discover lends its type.
    return new LambdaAndType(at, *element);
}

StlDequeSizeHandle::~StlDequeSizeHandle() {}

AccessCreator* StlDequeSizeHandle::createAccessCreator() const {
    ConstObjRef<LambdaAndType> impl = member(getAccessPath(), "_M_impl");
    ConstObjRef<LambdaAndType> first = member(impl, "_M_start");
    ConstObjRef<LambdaAndType> last = member(impl, "_M_finish");
    // In the GNU layout these words are enough for the size: what is left in the first node
    // ("_M_last" - "_M_cur"), what is used in the last node ("_M_cur" - "_M_first"), and the full
    // nodes between the two "_M_node" values. For 4-byte elements in two adjacent nodes, 40 bytes
    // left and 12 bytes used make 10 + 3 = 13 elements. The entries are used by index below, so
    // their order must change together with those uses.
    ConstObjRef<LambdaAndType> words[] = {member(first, "_M_node"), member(first, "_M_last"),
                                          member(first, "_M_cur"),  member(last, "_M_node"),
                                          member(last, "_M_cur"),   member(last, "_M_first")};
    for (const auto& word : words) {
        if (word == nullptr) return nullptr;
    }
    // Entry 2 is the start iterator's "_M_cur", whose target has the element type and so gives the
    // element size.
    ConstObjRef<LambdaAndType> element(words[2]->accessAddressed());
    if (element == nullptr) return nullptr;
    return new StlDequeSizeAccessCreator(this, words[0]->getLambda(), words[1]->getLambda(),
                                         words[2]->getLambda(), words[3]->getLambda(),
                                         words[4]->getLambda(), words[5]->getLambda(),
                                         element->getTypePointer().getTypeSize());
}

// ---- List -----------------------------------------------------------------

TypePointer StlListParts::elementTypeOf(const TypePointer& listType) {
    TypePointer front;
    for (TypePointer::MethodIterator m = listType.getMethodIterator(); !m.atEnd(); ++m) {
        const String name = m.getMethodSimpleName();
        if (name.isNull()) continue;
        // The first usable "front()" is kept, so a later overload does not replace it. The loop
        // goes on, because a suitable "_M_create_node()" found afterwards takes precedence.
        if (front.isNull() && std::strcmp(name.c_str(), "front()") == 0) {
            front = m.getMethodReturnTypePointer().dereferenceAddressTypePointer();
        }
        if (std::strcmp(name.c_str(), "_M_create_node()") != 0) continue;
        TypePointer::ArgumentIterator argument = m.getArgumentIterator();
        // An overload with no parameter, or with the object alone, is passed over and the search
        // continues with the next method.
        if (argument.atEnd()) continue;
        ++argument;  // the object
        if (argument.atEnd()) continue;
        return argument.getArgumentTypePointer().dereferenceAddressTypePointer();
    }
    // Since C++11 the node maker is a member template ("_M_create_node<int
    // const&>", its parameters the element's constructor arguments): the
    // element a reference to which "front()" returns.
    return front.getBareTypePointer();
}

void StlListParts::discover(const Handle& root) {
    if (root.getTypesData() == nullptr) return;
    const LambdaAndType* own = root.getAccessPath();
    ConstObjRef<LambdaAndType> anchor = member(member(own, "_M_impl"), "_M_node");
    if (anchor == nullptr) return;
    // Stored before the type is looked up, so an unknown element type leaves the head set and the
    // element null.
    head = anchor->getLambda();
    // The path cannot be null here, since the anchor was found through it.
    const TypePointer type = elementTypeOf(own->getTypePointer());
    if (type.isNull()) return;
    // The address in this path is the anchor's, not that of an element; elementPath puts its own
    // expression in place of it and uses the type.
    element = new LambdaAndType(head, type);
    dataSize = type.getTypeSize();
}

const LambdaAndType* StlListParts::elementPath(uint32_t index, bool backward) const {
    // Unlike the deque, no element size is tested: the list expressions take just the head and the
    // index.
    if (element == nullptr || head == nullptr) return nullptr;
    const lambda::Lambda* at = backward ? new lambda::StlListBackwardElementLambda(head, index)
                                        : new lambda::StlListElementLambda(head, index);
    return new LambdaAndType(at, *element);
}

StlListSizeHandle::~StlListSizeHandle() {}

AccessCreator* StlListSizeHandle::createAccessCreator() const {
    ConstObjRef<LambdaAndType> anchor = member(member(getAccessPath(), "_M_impl"), "_M_node");
    if (anchor == nullptr) return nullptr;
    return new StlListSizeAccessCreator(this, anchor->getLambda());
}

// ---- Roots ----------------------------------------------------------------

const Handle* addSequenceElement(const Handle* root, const LambdaAndType* path, unsigned long index,
                                 bool backward) {
    if (path == nullptr) return nullptr;
    // Each direction pairs its element class with the comparator for that class; mixing them would
    // break the order of the children.
    if (backward) {
        const Handle* made = new StlBackwardElementHandle(root, path, index);
        root->addSortedAFSChildFromEnd(made, StlBackwardElementsComparator());
        return made;
    }
    const Handle* made = new StlElementHandle(root, path, index);
    root->addSortedAFSChildFromEnd(made, StlElementsComparator());
    return made;
}

String StlDequeStandAloneIdentity::kind() { return HandleAFSKinds::STL_DEQUE_STAND_ALONE_AFS_KIND; }

String StlDequeAdaptorStandAloneIdentity::kind() {
    return HandleAFSKinds::STL_DEQUE_ADAPTOR_STAND_ALONE_AFS_KIND;
}

String StlListStandAloneIdentity::kind() { return HandleAFSKinds::STL_LIST_STAND_ALONE_AFS_KIND; }

StlListStandAloneHandle::StlListStandAloneHandle(const Introspection* space, const String& name,
                                                 long address, const TypePointer& type)
    : Accessible(StandAloneHandle::makePath(uint32_t(address), type)),
      StlStandAloneHandle(space, name, address, type) {
    // The element type is looked up through the namespace's types
    // database, which the handle reaches only now.
    computeLambdasAndDataSize();
    // The lookup above resets and refills the parts and the data size, so the range is computed
    // after it, the same order as in the shared root template's constructor.
    computeRange();
}

StlListStandAloneHandle::~StlListStandAloneHandle() {}

}  // namespace systemc
}  // namespace _jyx_telva_v2
