// The call stack of the debugged program as the debugger reports it.
//
// A frame is a Tcl list {tid address function file line}: the thread, the
// frame's pc in hexadecimal, the function's name, the source file the
// simulation document shows as current and the line in it (elements 1 to 4
// are what the program reads; the debugger side writes them,
// v2home/tcl/gdb/session.tcl). A stack is the list of its frames, innermost
// first.
#ifndef GDB_GDBSTACK_H
#define GDB_GDBSTACK_H

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_gdb {

// One frame read out of its list: element 2, 3, 4 (as a long, 0 when it is
// not one) and 1, each missing element read as empty.
struct GdbFrame {
    explicit GdbFrame(const _jyx_telva_tcl::utl::TclObject& frame);

    _jyx_telva_utl::String function;
    _jyx_telva_utl::String file;
    long line;
    _jyx_telva_utl::String address;
};

class GdbStack {
  public:
    // An empty stack.
    GdbStack();
    ~GdbStack();

    // Takes the debugger's change: the first (count - kept) frames are
    // replaced by all of `frames`, the last `kept` stay; with `kept` not
    // below the count, `frames` go in front of the whole stack (a negative
    // `kept` counts as 0). A null `frames` changes nothing. A `frames` that
    // is not a list throws Tcl's message and changes nothing.
    void change(const _jyx_telva_tcl::utl::TclObject& frames, int kept);
    // Empties the stack.
    void clear();

    // The frames, innermost first (never null).
    const _jyx_telva_tcl::utl::TclObject& getFrames() const { return frames; }
    int getFrameCount() const { return frames.getElementCount(); }
    // Frame `index` read out (an empty frame beyond the end).
    GdbFrame getFrame(int index) const;

  private:
    _jyx_telva_tcl::utl::TclObject frames;
};

}  // namespace _jyx_telva_gdb

#endif  // GDB_GDBSTACK_H
