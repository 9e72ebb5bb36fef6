// The debugged program's call stack (see GdbStack.h).
#include "gdb/GdbStack.h"

#include <tcl.h>

#include "utl/Exception.h"

namespace _jyx_telva_gdb {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// The text of a frame's element; null when it is missing.
String textOf(const TclObject& frame, int index) {
    TclObject element = frame.getElement(index);
    return element.isNull() ? String() : String(element.getString());
}

}  // namespace

GdbFrame::GdbFrame(const TclObject& frame)
    : function(textOf(frame, 2)),
      file(textOf(frame, 3)),
      line(frame.getElement(4).getLong(0)),
      address(textOf(frame, 1)) {}

GdbStack::GdbStack() { frames.makeEmptyList(); }

GdbStack::~GdbStack() {}

void GdbStack::change(const TclObject& newFrames, int kept) {
    if (newFrames.isNull()) return;
    int newCount = 0;
    Tcl_Obj** newElements = nullptr;
    // Checked before anything changes: a value that is not a list throws.
    if (Tcl_ListObjGetElements(TclObject::getInterpreter(), newFrames.getTclObj(), &newCount,
                               &newElements) != TCL_OK) {
        TclObject::throwTclError();
    }
    int count = frames.getElementCount();
    if (kept < 0) kept = 0;
    int replaced = kept >= count ? 0 : count - kept;
    frames.replaceElements(0, replaced, newFrames, 0, newCount);
}

void GdbStack::clear() { frames.makeEmptyList(); }

GdbFrame GdbStack::getFrame(int index) const { return GdbFrame(frames.getElement(index)); }

}  // namespace _jyx_telva_gdb
