// std::deque roots and the stack and queue roots over them (GNU libstdc++'s
// layout for a 32-bit program, drawn in lambda/ContainerLambdas.h; what is
// looked up on the container's path is in SequenceParts.h).
//
//   child     class                     reads
//   "size"    StlDequeSizeHandle        C * ((finish node - start node) / 4 - 1)
//                                       + (start last - start cur + finish cur
//                                       - finish first) / E, C = 512 / E for
//                                       E < 512 bytes, else 1; 0 when a word is 0
//   [i]       StlElementHandle          start cur + i * E within the first
//                                       buffer, else map slot (i + skipped) / C
//                                       from start node, + ((i + skipped) mod C) * E
//   [end-i]   StlBackwardElementHandle  element n - 1 - i
//
// StlDequeHandle<B> is the root of a deque reached through the handle class
// B (FieldHandle, IndexHandle, ParameterHandle, VariableHandle,
// ReturnValueHandle), whose name, kind, key and code it keeps; container
// kind 1. Elements are made for any index: positions at or beyond the
// current size read as an invalid address at read time.
//
// StlDequeAdaptorHandle<B> is the root of a std::stack or std::queue: a
// deque root that reads the adaptor's member "c" (its accessible path, so
// its elements, size and type name are those of "c") and keeps the adaptor
// object itself (its declared path) for its base-class parts and methods.
// Element 0 is the front of "c" (a queue's next out, a stack's bottom),
// [end] its back (a queue's last in, a stack's top). Whatever the type of
// "c" is, it is read as a deque; without "c" the root has no elements and a
// size that can be neither watched nor traced.
//
// Stand-alone forms (StlStandAloneHandle.h): StlDequeStandAloneHandle,
// code 's', kind "stl_deque_standalone", key 0x20000000; and
// StlDequeAdaptorStandAloneHandle, code 'u', kind
// "stl_stack_queue_standalone", key 0x80000000. Both are found again by
// name and type physical name (the adaptor's own type for a stack or
// queue), and follow a new address.
#ifndef SYSTEMC_CONTAINERS_STLDEQUEHANDLE_H
#define SYSTEMC_CONTAINERS_STLDEQUEHANDLE_H

#include <utility>

#include "systemc/code/CodeChildren.h"
#include "systemc/containers/SequenceParts.h"
#include "systemc/containers/StlStandAloneHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

template <class B>
using StlDequeHandle = StlSequenceHandle<B, StlDequeParts, StlDequeSizeHandle, 1>;

template <class B>
class StlDequeAdaptorHandle : public StlDequeHandle<B> {
  public:
    // The stack or queue at `path` over B built with `arguments`: its
    // member "c" read as a deque, `path` kept for its parts and methods.
    template <class... A>
    explicit StlDequeAdaptorHandle(const types::LambdaAndType* path, A&&... arguments)
        : access::Accessible(path), StlDequeHandle<B>(path, std::forward<A>(arguments)...) {
        computeLambdasAndDataSize();
        this->computeRange();
    }

    // The adaptor's own base-class parts and methods (not those of "c").
    void createBaseClassChildren() const override {
        CodeChildren::createBaseClassChildren(this, object);
    }
    void createMethodChildren() const override { CodeChildren::createMethodChildren(this, object); }

    // Takes the accessible path, which holds the adaptor object at
    // construction and after a stand-alone relocation, as the object;
    // reads its member "c" from then on and finds the deque's parts there.
    void computeLambdasAndDataSize() {
        object = this->getAccessPath();
        _jyx_telva_object::ConstObjRef<types::LambdaAndType> c(
            object == nullptr ? nullptr : object->accessField("c"));
        this->redirectAccessPath(c);
        StlDequeHandle<B>::computeLambdasAndDataSize();
    }
    const types::LambdaAndType* getObjectLambdaAndType() const { return object; }

  private:
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> object;
};

struct StlDequeStandAloneIdentity {
    static String kind();
    static const uint64_t key = 0x20000000;
    static const char code = 's';
};
typedef StlStandAloneHandle<StlDequeHandle<FieldHandle>, StlDequeStandAloneIdentity>
    StlDequeStandAloneHandle;

struct StlDequeAdaptorStandAloneIdentity {
    static String kind();
    static const uint64_t key = 0x80000000;
    static const char code = 'u';
};
typedef StlStandAloneHandle<StlDequeAdaptorHandle<FieldHandle>, StlDequeAdaptorStandAloneIdentity>
    StlDequeAdaptorStandAloneHandle;

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_STLDEQUEHANDLE_H
