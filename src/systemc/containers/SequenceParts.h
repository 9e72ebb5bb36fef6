// What the deque and list roots (StlDequeHandle.h, StlListHandle.h) find
// on the typed path of their container, their "size" children, and the
// root template they share, StlSequenceHandle<B, Parts, Size, kind>: the
// root over the handle class B whose parts (StlDequeParts, StlListParts)
// are looked up once at construction (computeLambdasAndDataSize), whose
// size child is a Size and whose container kind is `kind`.
//
// The layouts are the GNU standard library's on the 32-bit target
// (lambda/ContainerLambdas.h draws them); members are found by name
// through the class hierarchy (LambdaAndType::accessField), so GCC 12's
// iterators in a base of "_M_impl" are found as well.
//
//   deque   start   "_M_impl"."_M_start"    the iterator's address expression
//           finish  "_M_impl"."_M_finish"   (both or neither)
//           element what "_M_start"."_M_cur" points to, with the element type
//           dataSize that type's size
//   list    head    "_M_impl"."_M_node"     the anchor's address expression
//           element the head's expression with the element type: the
//                   referenced type of the second parameter (after the
//                   object) of the list type's "_M_create_node()"; for a
//                   list type without one (GCC makes it a member template
//                   since C++11, "_M_create_node<int const&>()"), the bare
//                   type a reference to which its "front()" returns
//           dataSize that type's size
//
// Discovery stops at the first member it does not find; what it has not
// reached stays null (dataSize 0). Without its parts a root makes no
// element; its size child still exists, with no access creator when the
// members the size needs are missing (deque: the six iterator words and an
// element size other than 0; list: the anchor alone, so a list whose
// element type is unknown still shows its size).
//
// Elements are made for any index: positions at or beyond the current size
// read as an invalid address at read time.
//
// Lifetimes: the parts hold their expressions and paths strongly for the
// root's life; an element path made here is held by nobody yet.
#ifndef SYSTEMC_CONTAINERS_SEQUENCEPARTS_H
#define SYSTEMC_CONTAINERS_SEQUENCEPARTS_H

#include <cstdint>
#include <utility>

#include "lambda/Lambda.h"
#include "object/Object.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlRootHandle.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace systemc {

struct StlDequeParts {
    // Fills the parts from the deque `root` reads (nothing without a path).
    void discover(const Handle& root);
    // The path of element `index` from the front (from the back when
    // `backward`): a deque element expression typed as the element; null
    // when a part is missing or the element size is 0.
    const types::LambdaAndType* elementPath(uint32_t index, bool backward) const;

    lambda::LambdaRef start, finish;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> element;
    uint32_t dataSize = 0;
};

struct StlListParts {
    // Fills the parts from the list `root` reads; the element type needs
    // the list type's methods, which only a root whose namespace has a
    // types database asks for: without one, nothing.
    void discover(const Handle& root);
    // The path of element `index` from the front (from the back when
    // `backward`): a list element expression typed as the element; null
    // when the head or the element type is missing.
    const types::LambdaAndType* elementPath(uint32_t index, bool backward) const;
    // The element type of a list type: the second parameter of its first
    // method named "_M_create_node()" that has one, dereferenced; else the
    // bare target of what its first "front()" returns; the null handle
    // when there is neither.
    static types::TypePointer elementTypeOf(const types::TypePointer& listType);

    lambda::LambdaRef head;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> element;
    uint32_t dataSize = 0;
};

// The "size" of a deque: its creator reads the six iterator words and the
// size of what the start iterator points to.
class StlDequeSizeHandle : public StlSizeHandle {
  public:
    StlDequeSizeHandle(const Handle* root, const types::LambdaAndType* path)
        : Accessible(path), StlSizeHandle(root, path) {}
    ~StlDequeSizeHandle() override;
    // A StlDequeSizeAccessCreator, or null when a member is missing.
    AccessCreator* createAccessCreator() const override;
};

// The "size" of a list: its creator counts the nodes from the anchor.
class StlListSizeHandle : public StlSizeHandle {
  public:
    StlListSizeHandle(const Handle* root, const types::LambdaAndType* path)
        : Accessible(path), StlSizeHandle(root, path) {}
    ~StlListSizeHandle() override;
    // A StlListSizeAccessCreator, or null without "_M_impl"."_M_node".
    AccessCreator* createAccessCreator() const override;
};

// The element `index` of a sequence root at `path` (null: none made), added
// to the root's children in the order of its kind (from the back when
// `backward`).
const Handle* addSequenceElement(const Handle* root, const types::LambdaAndType* path,
                                 unsigned long index, bool backward);

template <class B, class Parts, class Size, int kind>
class StlSequenceHandle : public StlRootHandle<B> {
  public:
    // The container at `path` over B built with `arguments`; then the
    // parts' lookup and the stored range.
    template <class... A>
    explicit StlSequenceHandle(const types::LambdaAndType* path, A&&... arguments)
        : access::Accessible(path), StlRootHandle<B>(path, std::forward<A>(arguments)...) {
        computeLambdasAndDataSize();
        this->computeRange();
    }

    int getStlRootKind() const override { return kind; }
    const Handle* createSizeHandle() const override {
        return new Size(this, this->getAccessPath());
    }
    access::trace::Trace* createSizeTrace() const override {
        const Handle* sizeChild = this->getSizeHandle();
        return dynamic_cast<const Size*>(sizeChild) == nullptr ? nullptr : sizeChild->createTrace();
    }
    const Handle* createElement(unsigned long index) const override { return make(index, false); }
    const Handle* createBackwardElement(unsigned long index) const override {
        return make(index, true);
    }
    const types::LambdaAndType* getAddressedLambdaAndType() const override { return parts.element; }
    using StlRootHandleBase::createElement;

    // The parts' lookup on the accessible path.
    void computeLambdasAndDataSize() {
        parts = Parts();
        parts.discover(*this);
        this->dataSize = parts.dataSize;
    }
    const Parts& getParts() const { return parts; }

  private:
    const Handle* make(unsigned long index, bool backward) const {
        _jyx_telva_object::ConstObjRef<types::LambdaAndType> path(
            parts.elementPath(uint32_t(index), backward));
        return addSequenceElement(this, path, index, backward);
    }

    Parts parts;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_SEQUENCEPARTS_H
