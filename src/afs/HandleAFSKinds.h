// Handle kinds and kind keys.
//
// Every handle of the design namespace belongs to one or more kinds. A kind
// has a name (used in path elements such as '(port)clk' and in the -kind
// option of the namespace commands), a bit in a 64-bit kind key and, for
// most kinds, a one-letter code: the serialization code of its handle class
// in descriptors, which selects the same bit. A handle's key has the bits of
// every kind it belongs to; a kind text selects a handle when the two keys
// share a bit.
//
//   name                         code bit    name                    code bit
//   any                               all    interface                    16
//   standalone                   o    0      fifo                         17
//   global_variable              p    1      export                       18
//   field                        c    2      port                         19
//   base                         b    3      initiator_socket             20
//   binding                      f    4      target_socket                21
//   tlm_socket_binding           v    5      channel                      22
//   deref                        d    6      primchannel                  23
//   index                        e    7      hierchannel                  24
//   stl_vector_standalone        r    28     module                       25
//   stl_bitvector_standalone     z    37     process                      26
//   stl_deque_standalone         s    29     root                         34
//   stl_list_standalone          t    30     event                        32
//   stl_stack_queue_standalone   u    31     sc_object_attribute          33
//   method                       h    8      socket_pair             x    35
//   method_call                  k    9      mb_process              y    36
//   method_start_time            w    10     mb_register_standalone  l    38
//   parameter                    i    11     mb_register             A    39
//   return                       j    12
//   variable                     m    13
//   attribute                    g    14
//   design_node                  a    15
//   funcall                      n    27
//
// "any", the empty text and the null text mean all 64 bits; bits 40 to 63
// belong to no kind. The design-node kinds (interface to
// sc_object_attribute) have no letter: their handles serialize with "a",
// the design-node bit. "q" is not used. Names and codes are compared exactly
// (case sensitive).
#ifndef AFS_HANDLEAFSKINDS_H
#define AFS_HANDLEAFSKINDS_H

#include <cstdint>

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_utl::String;

class HandleAFSKinds {
  public:
    // The key of every kind.
    static constexpr uint64_t kAllKinds = ~uint64_t(0);

    // The kind names, in the order of the table.
    static const String ANY_AFS_KIND;
    static const String STAND_ALONE_AFS_KIND;
    static const String GLOBAL_VARIABLE_AFS_KIND;
    static const String FIELD_AFS_KIND;
    static const String BASE_CLASS_AFS_KIND;
    static const String BINDING_AFS_KIND;
    static const String TLM_SOCKET_BINDING_AFS_KIND;
    static const String DEREF_AFS_KIND;
    static const String INDEX_AFS_KIND;
    static const String STL_VECTOR_STAND_ALONE_AFS_KIND;
    static const String STL_BIT_VECTOR_STAND_ALONE_AFS_KIND;
    static const String STL_DEQUE_STAND_ALONE_AFS_KIND;
    static const String STL_LIST_STAND_ALONE_AFS_KIND;
    static const String STL_DEQUE_ADAPTOR_STAND_ALONE_AFS_KIND;
    static const String METHOD_AFS_KIND;
    static const String METHOD_CALL_AFS_KIND;
    static const String METHOD_START_TIME_AFS_KIND;
    static const String PARAMETER_AFS_KIND;
    static const String RETURN_AFS_KIND;
    static const String VARIABLE_AFS_KIND;
    static const String ATTRIBUTE_AFS_KIND;
    static const String DESIGN_NODE_AFS_KIND;
    static const String FUNCTION_CALL_AFS_KIND;
    static const String SC_INTERFACE_AFS_KIND;
    static const String FIFO_AFS_KIND;
    static const String EXPORT_AFS_KIND;
    static const String PORT_AFS_KIND;
    static const String TLM_INITIATOR_SOCKET_AFS_KIND;
    static const String TLM_TARGET_SOCKET_AFS_KIND;
    static const String CHANNEL_AFS_KIND;
    static const String PRIMARY_CHANNEL_AFS_KIND;
    static const String HIERARCHICAL_CHANNEL_AFS_KIND;
    static const String MODULE_AFS_KIND;
    static const String PROCESS_AFS_KIND;
    static const String DESIGN_ROOT_AFS_KIND;
    static const String SC_EVENT_AFS_KIND;
    static const String SC_OBJECT_ATTRIBUTE_AFS_KIND;
    static const String TLM_SOCKET_PAIR_AFS_KIND;
    static const String MB_PROCESS_AFS_KIND;
    static const String MB_REGISTER_STAND_ALONE_AFS_KIND;
    static const String MB_REGISTER_AFS_KIND;

    // The key of one kind word: all ones for "any", the empty and the null
    // text; the kind's bit for a name or code letter; 0 for anything else.
    // The lookup table is filled on the first call.
    static uint64_t getAFSKindKey(const String& word);
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_HANDLEAFSKINDS_H
