// Which container root a datum of the debugged program becomes, by its
// type, and the making of that root over the handle class of the datum
// (a member, an array element, a parameter, a local, a return value).
//
//   type                                   kind        root
//   physical name "St6vector…", whose      BitVector   StlBitVectorHandle<B>
//   "_M_impl"."_M_start" is a structure
//   physical name "St6vector…" otherwise   Vector      StlVectorHandle<B>
//   physical name "St5deque…"              Deque       StlDequeHandle<B>
//   physical name "St4list…"               List        StlListHandle<B>
//   physical name "St5stack…", "St5queue…" Adaptor     StlDequeAdaptorHandle<B>
//                                                      (over the member "c")
//   bare template name "8tlm_fifo"         TlmFifo     TlmFifoHandle<FieldHandle>
//                                                      (members only)
//
// An array element of type vector<bool> is a bit-vector root too: a plain
// vector root could neither count nor open it. Any other type is no
// container (None) and keeps its ordinary handle.
#ifndef SYSTEMC_CONTAINERS_STLCONTAINERS_H
#define SYSTEMC_CONTAINERS_STLCONTAINERS_H

#include "systemc/containers/StlRootHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

class StlContainers {
  public:
    enum Kind { None, Vector, BitVector, Deque, List, Adaptor, TlmFifo };

    // The kind of the datum at `path` (None without a path or a type).
    static Kind classify(const types::LambdaAndType* path);

    // A new root of `kind` over B for the datum at `path` under `parent`
    // (B's arguments from `name` or `index`, StlRootMaker); null for None
    // and for a kind B does not take. Nobody holds it yet.
    template <class B>
    static const Handle* makeRoot(Kind kind, const Handle* parent, const String& name,
                                  unsigned long index, const types::LambdaAndType* path);
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_STLCONTAINERS_H
