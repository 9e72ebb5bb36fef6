/*
 * Gives a container root's element children their names, the patterns that find them and their
 * order in the children list. Both element classes work from one stored index: the suffix feeds
 * the printed names, and the canonical name also serves for serialization. Forward and backward
 * elements differ in how they spell that index and in which visitor method they reach. The
 * comparators tell children apart by class, because one list mixes the size, elements and nested
 * roots.
 */
#include "systemc/containers/StlElementHandles.h"

#include <string>

#include "afs/ChildFinder.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/StlSizeHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

String decimal(unsigned long index) { return String(std::to_string(index).c_str()); }

// Index 0 carries no number, so the last element has the single spelling "end"; index 2 gives
// "end-2". The canonical name and the bracketed suffix both come from here, which keeps them in
// step.
String backwardName(unsigned long index) {
    return index == 0 ? String("end") : String(("end-" + std::to_string(index)).c_str());
}

// The root's simple visible name followed by `suffix`; null without a root.
String rootNameWith(const Handle* root, const std::string& suffix) {
    // Null tells the caller there is no root; a root whose own name is null still yields the
    // suffix alone, such as "[3]".
    if (root == nullptr) return String();
    String name = root->getSimpleVisibleName();
    return String(((name.isNull() ? "" : name.c_str()) + suffix).c_str());
}

template <class H>
const H* as(const afs::AFSNode* node) {
    // A null node and a node of another class both give null, so the comparators need one test for
    // either.
    const Handle* handle = node == nullptr ? nullptr : node->getAFSHandle();
    return dynamic_cast<const H*>(handle);
}

}  // namespace

// ---- Both -------------------------------------------------------------------------------

StlIndexedElement::StlIndexedElement(const Handle* root, const types::LambdaAndType* path,
                                     unsigned long index)
    : Accessible(path), FieldHandle(root, decimal(index), path), HandleWithIndex(index) {}

StlIndexedElement::~StlIndexedElement() {}

String StlIndexedElement::getSimpleVisibleName() const {
    return rootNameWith(getParentHandle(), getSuffix().c_str());
}

void StlIndexedElement::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    const Handle* root = getParentHandle();
    if (root == nullptr) return;
    root->printVisibleName(out);
    out << getSuffix();
}

// ---- StlElementHandle -------------------------------------------------------------------

StlElementHandle::StlElementHandle(const Handle* root, const types::LambdaAndType* path,
                                   unsigned long index)
    : Accessible(path), StlIndexedElement(root, path, index) {}

StlElementHandle::~StlElementHandle() {}

String StlElementHandle::getSuffix() const {
    return String(("[" + std::to_string(getElementIndex()) + "]").c_str());
}

String StlElementHandle::getHandleAFSCanonicalName() const { return decimal(getElementIndex()); }

void StlElementHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitStlElementHandle);
}

bool StlElementHandle::matchHandle(ChildFinder& finder) const {
    const unsigned long index = getElementIndex();
    if (finder.noname()) return index == 0;
    return finder.matchNameAsULong(index) ||
           finder.matchNameAsULongWithPrefix(index, String("index"));
}

// ---- StlBackwardElementHandle -------------------------------------------------------------

StlBackwardElementHandle::StlBackwardElementHandle(const Handle* root,
                                                   const types::LambdaAndType* path,
                                                   unsigned long index)
    : Accessible(path), StlIndexedElement(root, path, index) {}

StlBackwardElementHandle::~StlBackwardElementHandle() {}

String StlBackwardElementHandle::getSuffix() const {
    return String(("[" + std::string(backwardName(getElementIndex()).c_str()) + "]").c_str());
}

String StlBackwardElementHandle::getHandleAFSCanonicalName() const {
    return backwardName(getElementIndex());
}

void StlBackwardElementHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitStlBackwardElementHandle);
}

bool StlBackwardElementHandle::matchHandle(ChildFinder& finder) const {
    const unsigned long index = getElementIndex();
    if (finder.noname()) return index == 0;
    // Returning here keeps index 0 away from the prefix test below, so "end-0" finds nothing.
    if (index == 0) return finder.matchName(String("end"));
    return finder.matchNameAsULongWithPrefix(index, String("end-"));
}

// ---- Comparators --------------------------------------------------------------------------

bool StlElementsComparator::less(const afs::AFSNode* a, const afs::AFSNode* b) const {
    if (a == nullptr) return false;
    if (const StlElementHandle* element = as<StlElementHandle>(a)) {
        if (b == nullptr) return true;
        if (const StlElementHandle* other = as<StlElementHandle>(b))
            return element->getElementIndex() < other->getElementIndex();
        if (as<StlBackwardElementHandle>(b) != nullptr) return true;
        // What is left is the size or another child such as a nested root: an element goes after
        // the size and before the rest.
        return as<StlSizeHandle>(b) == nullptr;
    }
    // A backward element precedes nothing here, not even another one;
    // StlBackwardElementsComparator orders them among themselves.
    if (as<StlBackwardElementHandle>(a) != nullptr) return false;
    // The size precedes whatever it is compared with. Two children of other classes precede
    // neither one the other, so they tie.
    return as<StlSizeHandle>(a) != nullptr;
}

bool StlBackwardElementsComparator::less(const afs::AFSNode* a, const afs::AFSNode* b) const {
    const StlBackwardElementHandle* first = as<StlBackwardElementHandle>(a);
    // The size, front elements and nested roots all count as smaller, which gathers the backward
    // elements at the end of the list.
    if (first == nullptr) return true;
    const StlBackwardElementHandle* second = as<StlBackwardElementHandle>(b);
    if (second == nullptr) return false;
    return first->getElementIndex() < second->getElementIndex();
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
