// The plain-text design description from which `v2_design write` makes a
// design database file (".dgn"). The run-time library of the simulated
// program writes it at the end of elaboration; tests and benchmarks write it
// by hand or synthetically. One element a line.
//
// Lexical rules
//   - Words are separated by blanks and tabs. A word in double quotes may
//     hold blanks, brackets, "#" and anything else; inside quotes, \" is a
//     quote, \\ a backslash, \n a newline, \t a tab and \xHH the byte of two
//     hexadecimal digits (any byte but NUL). Outside quotes a backslash is an
//     ordinary character.
//   - An unquoted word beginning with "#" begins a comment (to the line end).
//     Blank lines and comment lines are ignored.
//   - The unquoted word "-" is "none": the null string for a text, no element
//     for a key. The quoted word "-" is the one-character text "-".
//   - N is a decimal or "0x" hexadecimal number, 0 to 4294967295 (2^32 - 1):
//     addresses, sizes, sub-kinds and identifiers are 32-bit fields, and a
//     larger value is refused, never cut. Negative numbers are refused.
//   - A line holds at most 65536 bytes and no NUL byte.
//
// Lines
//   design KEY [separator C] [MODULE-OPTIONS] the design top (at most one line;
//                                             only as the first element line)
//   KIND KEY NAME [OPTIONS]                   one element
//   pair KEY [PAIR-OPTIONS]                   one TLM socket pair (no names)
//
//   KEY is any word (e.g. the element's full SystemC name, or its line
//   number) unique in the description; other lines refer to the element by
//   it, before or after its own line (the unquoted "-" is no key). NAME is
//   the element's base name (the last component of its SystemC name).
//   Options are a keyword followed by its values; each may come once unless
//   marked (repeatable), and in any order.
//
//   The separator C is a one-byte word ("." when absent; the quoted empty
//   word "" stores 0, which every reader reads as "."). A description without
//   a design line but with elements gets a design top (without a key: lines
//   reach it only as the default parent) with separator "."; an
//   empty description (no element lines) writes the empty design memory,
//   which has no design top and root 0.
//
// Kinds (KIND word -> element kind; the numbers are src/design's kinds):
//   port 0   module 1   hchannel 2   prim 3   unknown 4   process 5
//   export 7   channel 8   interface 9   event 10   attribute 11
//   isocket 12   tsocket 13   register 17   (pair 16, design 6 above)
//
// Options of every element line:
//   type TEXT           type name: the name typeid(T).name() gives (the key
//                       of the program's types database)
//   addr N              address of the object (dynamic_cast<void*>)
//   parent KEY          the element it belongs to; absent: the design top,
//                       except for hchannel, interface and pair elements
//                       (their parent comes from `module`, from a binding,
//                       or stays none); "-": no parent at all. A module or
//                       the design top lists the element in the list of its
//                       kind; a process parent takes a process as a dynamic
//                       process (below); any other parent only fills the
//                       element's parent field.
//   field NAME STRUCT   the member through which the parent object holds
//                       this one and the class declaring it ("-" for
//                       none: both values must be given); a default
//                       SystemC instance name (port_3, signal_0, object_2,
//                       ...) is replaced by NAME. With `--types DB`, an
//                       element without `field` gets the member of its
//                       parent's class (or of a non-virtual base) that is
//                       its object: at its address and of its type. An
//                       object that only lies inside a member (the port of
//                       a socket member, an element of an array member)
//                       gets none and keeps its SystemC name; so does an
//                       interface element (shown under every port and
//                       export bound to it, it belongs to none of them).
//
// Options by kind (the sub-kind tables are in src/design/DesignElementKinds.h):
//   design    separator C; module options below (sub defaults to 1)
//   module    sub N (0 plain, 2 TLM tracer); function TEXT; library TEXT;
//             vendor TEXT; version TEXT; hchannel KEY (the hierarchical
//             channel this module implements)
//   port      sub N (port sub-kind, 0..8); iftype TEXT (interface type name);
//             bind KEY (repeatable: an hchannel, prim, channel or interface
//             element, appended in line order to the list of its kind)
//   isocket   sub N (initiator socket sub-kind); portsub N (port sub-kind,
//             default 7); iftype TEXT; bind KEY (repeatable, as port);
//             pairs KEY (repeatable: append a pair to the socket's list);
//             attr KEY (repeatable: append an attribute to the socket's
//             list); parentsocket KEY (the socket highest in the chain)
//   export    tlm 0|1 (TLM target socket export flag); bind KEY (an hchannel,
//             prim, channel or interface element; one binding)
//   tsocket   sub N (target socket sub-kind); bind KEY; pairs KEY
//             (repeatable); attr KEY (repeatable); parentsocket KEY
//   hchannel  sub N (1 clock); iface N (interface address); module KEY (the
//             module implementing it: its parent becomes that module's
//             parent); sensitive KEY (repeatable: a process)
//   prim      sub N (primitive channel sub-kind, 0..11); chan N (channel
//             address); iface N (interface address); event N, posedge N,
//             negedge N (event addresses); size N (FIFO size: sub-kinds 5
//             and 11 only, which always have the FIFO record); sensitive KEY
//             (repeatable: a process)
//   channel   iface N
//   interface iface N; next KEY (the next linked interface; the chain may
//             not come back)
//   event     rundata N N N (event running data); rdaddr N (running-data
//             address, 0 when absent)
//   attribute dtype TEXT (data type name); data N (data address); length N
//             (data length address); sub N (attribute sub-kind); bus N (bus
//             width); bits N (bit width for the signal protocol)
//   process   ptype N (2 clocked thread, 3 thread, else a method); stack N N
//             (current stack information); rundata N*9 (process running
//             data, nine words); rdaddr N (running-data address, 0 when
//             absent); pid N (process identifier: 0 for the elaborated
//             design's processes); mb (an MB dynamic process: its parent,
//             a module or the design top, lists it among its MB dynamic
//             processes). A process whose parent is a process is one of that
//             process's dynamic processes.
//   unknown, register   the common options only
//   pair      initiator KEY, target KEY (repeatable: an isocket or tsocket
//             offered to the pair; the one highest in the hierarchy is kept
//             and the deeper ones point to it as parent socket); forward KEY,
//             backward KEY (any element: the forward and backward interface);
//             parent KEY
//
// Order. Elements are created in line order, so the identifiers (0, 1, 2,
// ...) follow the lines, the design top first. Then they are linked in four
// passes over all lines, each in line order: parents; module links (a
// hierarchical channel takes its module's parent); bindings (an interface
// takes the port or export bound to it as parent); then pairs, attributes,
// sensitivity, chains and field names. So a key may name a line before or
// after its own, and what a link reads of another element (a parent, a
// depth) is already set. The lists of a record keep line order. A reference
// to a key no line defines, a key defined twice, an option the kind does
// not have, a bind to an element of a kind that cannot be bound there, a
// value out of range and a link that would close a cycle (parents, module
// links, interface chains) are errors.
//
// Errors are Exceptions whose text begins "line N: " with the line of the
// fault; `v2_design write` then leaves no output file.
//
// Example (a whole description; its lines are kept as they are, and a test
// reads them from here):
// clang-format off
//   design D separator .
//   module top top type 3Top addr 0x804c000
//   port top.in in parent top type N7sc_core5sc_inIbEE addr 0x804c040 sub 1 bind sig
//   prim sig sig parent top type N7sc_core9sc_signalIbLNS_16sc_writer_policyE0EEE sub 1 chan 0x804c100 iface 0x804c0f0 event 0x804c120
//   prim top.f fifo_0 parent top sub 5 size 16 field "m_fifo" 3Top
//   process top.run run parent top ptype 3 addr 0x804d000
//   isocket top.init init parent top sub 0 pairs p0
//   tsocket top.mem.t t parent top.mem pairs p0
//   module top.mem mem parent top type 3Mem
//   pair p0 initiator top.init target top.mem.t
//   attribute "top.a b" "a b" parent top dtype i data 0x804c200 sub 0
// clang-format on
#ifndef TOOLS_V2_DESIGN_DESCRIPTION_H
#define TOOLS_V2_DESIGN_DESCRIPTION_H

#include "design/DesignMemory.h"
#include "utl/LineReader.h"

namespace _jyx_telva_v2 {
namespace types {
class TypesData;
}
namespace design_tool {

// Reads the whole description into a new design memory (owned by the
// caller's reference) and returns it; the root is the design top, or null
// for an empty description. With `types`, field names are filled as the file
// comment says. Throws "line N: ..." on the first fault.
design::DesignMemory* readDescription(_jyx_telva_utl::LineReader& lines,
                                      types::TypesData* types = nullptr);

}  // namespace design_tool
}  // namespace _jyx_telva_v2

#endif  // TOOLS_V2_DESIGN_DESCRIPTION_H
