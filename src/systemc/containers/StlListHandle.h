// std::list roots (GNU libstdc++'s layout for a 32-bit program, drawn in
// lambda/ContainerLambdas.h; what is looked up on the container's path is
// in SequenceParts.h).
//
//   child     class                     reads
//   "size"    StlListSizeHandle         the nodes counted from the anchor
//                                       "_M_impl"."_M_node" along the next
//                                       links, at most 100,000 in the watch
//                                       and the trace alike (">100000" in
//                                       the watch's radix, 100001 recorded)
//   [i]       StlElementHandle          8 bytes into the node i + 1 next
//                                       links from the anchor
//   [end-i]   StlBackwardElementHandle  8 bytes into the node i + 1 previous
//                                       links from the anchor
//
// The element type comes from the list type's method "_M_create_node()"
// (the referenced type of its second parameter), which only a root whose
// namespace has a types database looks up: without it, or without that
// method (a program that never made a node of the list), the root makes no
// elements; its size is unaffected. Walks follow at most 100,000 links and
// remember where they stopped (lambda/ContainerLambdas.h), so a list whose
// ring never comes back to its anchor cannot hold up the reader.
//
// StlListHandle<B> is the root of a list reached through the handle class B
// (FieldHandle, IndexHandle, ParameterHandle, VariableHandle,
// ReturnValueHandle), whose name, kind, key and code it keeps; container
// kind 2. Lists of the standard library's new ABI ("NSt7__cxx114list…")
// are not "St4list…": they keep their ordinary handles.
//
// StlListStandAloneHandle (StlStandAloneHandle.h): code 't', kind
// "stl_list_standalone", key 0x40000000; its parts are looked up again once
// its namespace is set.
#ifndef SYSTEMC_CONTAINERS_STLLISTHANDLE_H
#define SYSTEMC_CONTAINERS_STLLISTHANDLE_H

#include "systemc/containers/SequenceParts.h"
#include "systemc/containers/StlStandAloneHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

template <class B>
using StlListHandle = StlSequenceHandle<B, StlListParts, StlListSizeHandle, 2>;

struct StlListStandAloneIdentity {
    static String kind();
    static const uint64_t key = 0x40000000;
    static const char code = 't';
};

class StlListStandAloneHandle
    : public StlStandAloneHandle<StlListHandle<FieldHandle>, StlListStandAloneIdentity> {
  public:
    // The list at `address` of `type`, named `name`, in `space`: built
    // without a namespace, then looked up again in it.
    StlListStandAloneHandle(const Introspection* space, const String& name, long address,
                            const types::TypePointer& type);
    ~StlListStandAloneHandle() override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_STLLISTHANDLE_H
