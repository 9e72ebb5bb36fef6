// The two messages of a batch of watches between the simulation session
// (the browsing side, simulation/WatcherModel.h) and the watch evaluator in
// the debugger's Tcl (WatchEvaluator.h). Both sides write and read them
// here only.
//
//   request  {eval ::v2::watch FLAG BATCH WATCHES}
//            the script the session has the debugger evaluate at a stop:
//            FLAG 1 for the first batch after the session cleared its
//            results (else 0), BATCH the batch's number, WATCHES the list
//            of serialised watches (Watch.h), one element each. eval
//            concatenates, so the evaluator's ::v2::watch gets each watch
//            as an argument of its own after BATCH; called directly it gets
//            the list. readRequest takes both.
//   answer   ::v2::simulation::watch_results_received_callback BATCH TEXTS
//            the batch's number and one text per watch of the request, in
//            its order. The evaluator calls it with the one argument
//            {BATCH TEXTS}; the debugger's package gdb:watch passes it on to
//            the session over the "Gdb" connection as the two arguments.
//            readAnswer takes both.
#ifndef ACCESS_WATCHMESSAGES_H
#define ACCESS_WATCHMESSAGES_H

#include <tcl.h>

#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

// The callback that carries an answer.
constexpr const char kWatchAnswerCallback[] = "::v2::simulation::watch_results_received_callback";

// The request script of a batch.
_jyx_telva_tcl::utl::TclObject watchRequest(bool cleared, long long batch,
                                            const _jyx_telva_tcl::utl::TclObject& watches);

// What ::v2::watch's words (objv[0] the command) ask: the flag, the batch's
// number and the list of watches, one element per serialised watch. False,
// with the interpreter's result the error, when FLAG is no boolean, BATCH no
// integer or the watches no list (fewer than four words: false, the result
// left alone). Of several arguments after BATCH each is a watch; one
// argument that is itself one watch (its first two words numbers: object
// number and type key; or a number alone, a reference) is that watch, any
// other the list of watches.
// PROBLEM: a list whose first two watches are both references reads as one
// entry. The serializer never writes one: its first watch is written in
// full (nothing is numbered before it). And eval makes nothing of a batch of
// one null watch (an empty element): the session never sends null watches.
bool readWatchRequest(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bool* cleared,
                      Tcl_WideInt* batch, _jyx_telva_tcl::utl::TclObject* watches);

// The callback command of an answer, in the evaluator's shape (one argument
// {BATCH TEXTS}); `batch` as the request spelt it.
_jyx_telva_tcl::utl::TclObject watchAnswerCall(const _jyx_telva_tcl::utl::TclObject& batch,
                                               const _jyx_telva_tcl::utl::TclObject& texts);

struct WatchAnswer {
    int batch = -1;                        // -1 when the answer names none
    _jyx_telva_tcl::utl::TclObject texts;  // one text per watch; null when none came
};

// The answer of the callback's arguments: BATCH TEXTS, or the one argument
// {BATCH TEXTS}.
WatchAnswer readWatchAnswer(const _jyx_telva_tcl::utl::TclObject& arguments);

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_WATCHMESSAGES_H
