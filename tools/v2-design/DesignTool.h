// What `v2_design` does besides reading descriptions (Description.h), kept
// in its library so that tests and benchmarks run the same code:
//
//   dumpDesign        prints a design memory field by field
//   readDesignHeader  the r value of a file (the design memory does not keep
//                     it)
//   makeSyntheticDesign  a design of N elements for benchmarks
//   runShellRequest   one request of `v2_design shell`
//   useImageForWatches, runValueRequest
//                     its requests that read values (ShellValues.cc)
#ifndef TOOLS_V2_DESIGN_DESIGNTOOL_H
#define TOOLS_V2_DESIGN_DESIGNTOOL_H

#include <cstdint>
#include <string>

#include "design/DesignMemory.h"
#include "object/Object.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_v2 {
namespace debuggee {
class MemoryImage;
}
namespace systemc {
class Handle;
class Introspection;
}  // namespace systemc
namespace types {
class TypesData;
}
namespace design_tool {

// Prints the header values (r, root, next identifier, check word r + 3590
// modulo 2^32, separator) and then every element reachable from the root,
// in identifier order, one line per field:
//
//   element 0x2C000000 design-top
//     identifier 0
//     basename "Design"
//     ...
//
// Texts are quoted as in descriptions ("-" for the null string), numbers
// and handles in hexadecimal, lists as "[0x... 0x...]".
void dumpDesign(design::DesignMemory& memory, int32_t r, _jyx_telva_utl::OutputStream& out);

// The r value stored in the design database file `file` (a gzip stream);
// throws "Read failed" when it is too short.
int32_t readDesignHeader(const char* file);

// A design of about `elements` elements (at least the design top): a tree
// of modules, each with ports, primitive channels (some FIFOs), processes,
// events and attributes, ports bound to channels of their module, from a
// generator seeded with `seed`.
design::DesignMemory* makeSyntheticDesign(unsigned long elements, unsigned seed);

// `text` quoted as in descriptions: "-" for null, else in double quotes with
// \", \\, \n, \t and \xHH escapes.
std::string quoteText(const char* text);

// The node the last request of a shell reached (describe, resolve, acquire,
// watch), held until the next one reaches another. Children lists are
// cached weakly (afs/AFS.h): without a holder every request would make the
// children of each node on its path anew, and a run of requests over one
// branch (a tree described node by node) would make them once per request.
// Holding one node keeps its ancestors and their siblings, so the memory
// held is that of one path's children lists.
class ShellNodes {
  public:
    ShellNodes();
    ~ShellNodes();
    ShellNodes(const ShellNodes&) = delete;
    ShellNodes& operator=(const ShellNodes&) = delete;
    // Holds `handle` (may be null: then nothing) in place of the one held.
    void keep(const systemc::Handle* handle);
    const systemc::Handle* get() const;

  private:
    _jyx_telva_object::ConstObjRef<systemc::Handle> held;
};

// Runs one request line of `v2_design shell` over `introspection`, writing
// its answer to `out`; false when the request failed (its answer then is
// one line "error: ..."). Requests:
//
//   list WORDS          the namespace command's options and paths (-tree,
//                       -kind K, -name N, -limit N, -unlimited, -help,
//                       paths with the design's shorthand); one namespace
//                       path string per selected node
//   describe PATH       five lines: "descriptor D", "visible V", "systemc
//                       S", "kind K", "key 0xHEX"; "none" when PATH (a
//                       namespace path) names nothing
//   resolve DESCRIPTOR  the namespace path string of the handle the
//                       descriptor names, or "none"
//   find, trace, untrace, trace_transactions, untrace_transactions WORDS
//                       the trace family (systemc/TraceCommands.h) with
//                       list's options, over a marking trace manager (the
//                       marks live in the namespace, so they last from
//                       request to request): the text the command writes
//
//   acquire PATH [STAGES]
//                       the acquisition value (systemc/acquire/) of the
//                       object PATH names, as its serialised word list on
//                       one line; with STAGES (0 to 100000), the value of
//                       the TLM socket PATH with its first socket pair,
//                       its traced attributes and STAGES pipeline stages
//                       ("error: PATH has no socket pair" without one);
//                       "none" when PATH names nothing or has no value
//   watch PATH RADIX    the text the watch evaluator gives for the watch of
//                       the object PATH names in the radix letter, over the
//                       memory image (useImageForWatches; an error without
//                       one); "none" when it has no watch
//
// Nothing a request carries is evaluated by Tcl: words and descriptors are
// read as list data. Empty lines are no request (true, no answer).
// A request that reaches a node leaves it in `nodes` (ShellNodes).
bool runShellRequest(const systemc::Introspection& introspection, const std::string& line,
                     _jyx_telva_utl::OutputStream& out, ShellNodes& nodes);

// Makes `watch` requests read `image` as the debugger side would: its
// memory reader, the member offsets of address expressions and the SystemC
// layout values of `types` (may be null) in the current interpreter. The
// image and types must outlive every later request.
void useImageForWatches(const debuggee::MemoryImage& image, types::TypesData* types);

// Lets the first `acquire PATH STAGES` over `introspection` register the
// socket pairs of every TLM socket of the design and make their handles
// under the design root, as a simulation run does before it traces (from
// then on `list` shows them too).
void allowSocketPairs(systemc::Introspection& introspection);

// Runs `word` when it is a value request (acquire, watch: see
// runShellRequest), setting `ok`; false for any other word.
bool runValueRequest(const systemc::Introspection& introspection, const std::string& word,
                     const std::string& rest, _jyx_telva_utl::OutputStream& out, bool& ok,
                     ShellNodes& nodes);

}  // namespace design_tool
}  // namespace _jyx_telva_v2

#endif  // TOOLS_V2_DESIGN_DESIGNTOOL_H
