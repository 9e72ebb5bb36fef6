// The watch evaluator: the debugger side of watches. It rebuilds the
// watches of one serialised batch (Watch.h) by their type keys, reads them
// through the watch policy's hooks, and answers one text per serialised
// watch.
//
// Tcl commands (V2watch_Init defines them in the interpreter that loads the
// package; the script library's gdb/watch.tcl loads it):
//
//   ::v2::watch FLAG BATCH WATCHES
//       Rebuilds and reads every element of the list WATCHES, then calls
//       ::v2::simulation::watch_results_received_callback [list BATCH TEXTS]
//       and returns TEXTS, the list of texts in the order of the watches:
//       exactly one text per element, whatever the element holds.
//       FLAG (a boolean: 1 for the first batch after the browsing side
//       cleared its results) and BATCH (a decimal integer) are checked,
//       nothing else of theirs is used: the evaluator keeps nothing
//       between batches. A watch that cannot be rebuilt or read gets the
//       text "<" message ">":
//         "<Unknown watch type>"      a type key without a watch class
//         "<Malformed watch>"         fields missing, extra or malformed
//                                     (numbers are decimal and fit their
//                                     field: lambda/LambdaTemplates.h);
//                                     an empty element; a reference to no
//                                     watch of the batch
//         "<Unhandled C Exception>"   the bad-address report
//         "<...>"                     a hook's message, e.g. "<Cannot
//                                     access memory at address 0x10>"
//       The list itself must be a Tcl list and FLAG and BATCH numbers: a
//       command error otherwise (nothing is called back).
//       An entry with fields rebuilds from its own fields even when its
//       number was used before in the batch (a reused number never reads
//       the old object); a reference (the number alone) is the object last
//       rebuilt under that number.
//       The request's shapes (the watches also as separate arguments after
//       BATCH) and the answer's are those of WatchMessages.h, which reads
//       and writes both.
//   ::v2::watch_type_names CODE NAME ?CODE NAME ...?
//       Registers the strings cache's numbers of type names (the browsing
//       side's OutStringsCache numbers them; TypeKeyCache::definitions
//       gives this list).
//   ::v2::watch_layout NAME VALUE ?NAME VALUE ...?
//       Sets layout values (light::SystemCFriend::set names, such as
//       "sc_bv_helper::m_size_shift"); an unknown name is an error and
//       sets nothing. With no arguments, returns every NAME VALUE pair.
//
// Hooks: readMemory is "gdb_read_mem ADDRESS COUNT" (a byte array of
// exactly COUNT bytes, else an error); readStringWithLimit reads the text
// in chunks of up to 64 bytes with the same command (byte by byte where a
// chunk cannot be read), up to its NUL or the limit; a byte that cannot be
// read before either is the command's error. Address expressions compute
// their addresses with the debugger commands of lambda/Lambda.h.
//
// Memory: rebuilt objects are released after each batch and finalized
// before ::v2::watch returns.
//
// Main thread only; every command may re-enter Tcl (the hooks evaluate the
// debugger commands).
#ifndef ACCESS_WATCHEVALUATOR_H
#define ACCESS_WATCHEVALUATOR_H

#include <tcl.h>

#include <vector>

#include "tcl/Serializer.h"
#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

// Numbers type names from 1 in order of first use; both directions, so one
// cache serves a batch made and evaluated in one process.
class TypeKeyCache : public _jyx_telva_tcl::utl::OutStringsCache,
                     public _jyx_telva_tcl::utl::InStringsCache {
  public:
    int cacheOutString(const _jyx_telva_utl::String& text) const override;
    _jyx_telva_utl::String getInString(int code) const override;
    // Registers a number for a name received from the other side.
    void define(int code, const _jyx_telva_utl::String& text);
    // The list {CODE NAME ...} of every number given so far (the arguments
    // of ::v2::watch_type_names).
    _jyx_telva_tcl::utl::TclObject definitions() const;

  private:
    mutable _jyx_telva_utl::StringHashMap<int> codes;
    mutable std::vector<_jyx_telva_utl::String> names;  // names[code - 1]
};

// Installs the hooks over "gdb_read_mem" (see the file comment).
void installDebuggerHooks();

// The texts of one batch, one per element of `watches`, read now; the
// type keys are looked up in `cache`. Registers the watch templates. The
// memory is read through the debugger in blocks kept for the batch
// (lambda::impl::DebuggerReadBatch).
_jyx_telva_tcl::utl::TclObject evaluateWatches(const _jyx_telva_tcl::utl::TclObject& watches,
                                               const _jyx_telva_tcl::utl::InStringsCache& cache);

// The process's cache of type keys received through ::v2::watch_type_names.
TypeKeyCache& receivedTypeKeys();

// Another package of the module that holds this one (lib/libv2_watch.so),
// registered by its unit as the module loads (no Tcl call). Tcl loads a
// file for one package only, so V2watch_Init makes each registered package
// a static package of the process: `load {} NAME` then gives it.
void addModulePackage(const char* name, Tcl_PackageInitProc* init);

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

// The package's entry: defines the commands above in `interp` (making it the
// current interpreter when none is), installs the hooks, makes the module's
// other packages static packages (addModulePackage) and provides the
// package "V2watch" 1.0.
extern "C" int V2watch_Init(Tcl_Interp* interp);

#endif  // ACCESS_WATCHEVALUATOR_H
