/*
 * Builds and parses the two Tcl messages of a batch of watches: the request script and the answer
 * callback. The writers append word by word to an empty list, so the list of watches or texts
 * stays one element. The readers accept both shapes a message can arrive in and bring them to one
 * form, a list of watches or a pair of batch and texts.
 */
#include "access/WatchMessages.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

using _jyx_telva_tcl::utl::TclObject;

namespace {

// Whether `word` is one integer (an object number or a type key), not a
// list of several words.
bool isNumberWord(Tcl_Obj* word) {
    int length = 0;
    Tcl_WideInt number;
    return Tcl_ListObjLength(nullptr, word, &length) == TCL_OK && length == 1 &&
           Tcl_GetWideIntFromObj(nullptr, word, &number) == TCL_OK;
}

}  // namespace

TclObject watchRequest(bool cleared, long long batch, const TclObject& watches) {
    TclObject request;
    request.makeEmptyList();
    request << "eval"
            << "::v2::watch" << TclObject(cleared ? 1 : 0) << TclObject(batch) << watches;
    return request;
}

bool readWatchRequest(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bool* cleared,
                      Tcl_WideInt* batch, TclObject* watches) {
    if (objc < 4) return false;
    int flag;
    if (Tcl_GetBooleanFromObj(interp, objv[1], &flag) != TCL_OK ||
        Tcl_GetWideIntFromObj(interp, objv[2], batch) != TCL_OK) {
        return false;
    }
    *cleared = flag != 0;
    if (objc > 4) {
        *watches = TclObject(objc - 3, objv + 3);
        return true;
    }
    int count;
    Tcl_Obj** elements;
    // On failure here *cleared and *batch are already set, while *watches is untouched.
    if (Tcl_ListObjGetElements(interp, objv[3], &count, &elements) != TCL_OK) return false;
    // {12 5 x} becomes the one-element list {{12 5 x}}. In {{12 5 x} {13 5 y}} the first element
    // is no number, so the list is taken as it stands, as is an empty one.
    const bool oneWatch =
        count >= 1 && isNumberWord(elements[0]) && (count == 1 || isNumberWord(elements[1]));
    *watches = oneWatch ? TclObject(1, objv + 3) : TclObject(objv[3]);
    return true;
}

TclObject watchAnswerCall(const TclObject& batch, const TclObject& texts) {
    TclObject answer;
    answer.makeEmptyList();
    answer << batch << texts;
    TclObject call;
    call.makeEmptyList();
    call << kWatchAnswerCallback << answer;
    return call;
}

WatchAnswer readWatchAnswer(const TclObject& arguments) {
    // The single argument {7 {a b}} is unwrapped to 7 and {a b}; two plain arguments fail the
    // count test and are used directly.
    const TclObject pair =
        arguments.getElementCount() == 1 && arguments.getElement(0).getElementCount() == 2
            ? arguments.getElement(0)
            : arguments;
    WatchAnswer answer;
    answer.batch = pair.getElement(0).getInteger(-1);
    answer.texts = pair.getElement(1);
    return answer;
}

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2
