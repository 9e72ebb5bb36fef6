// Points at which a developer stops the program in a debugger.
//
// `Debugger::userBreakpoint` is the hook to which internal errors that are no
// user errors (an illegal deletion, a model cycle, a failed weak-list check)
// hand their text. It does nothing by itself and prints nothing; put a
// debugger breakpoint on it. Tests observe the reports through a test hook.
#ifndef UTL_DEBUGGER_H
#define UTL_DEBUGGER_H

namespace _jyx_telva_utl {

// Trap switches, zero at start and set by nothing in the program; a developer
// may set them from a debugger. noTraps: do not execute the breakpoint trap
// on fatal paths; exitOnTraps (with noTraps): exit with status 0 instead.
extern volatile int noTraps;
extern volatile int exitOnTraps;

class Debugger {
  public:
    // Receives the text of an internal error. Does nothing beyond calling the
    // test hook, when one is set.
    static void userBreakpoint(const char* message);

    // Test hook: called by userBreakpoint with its message. Returns the hook
    // it replaces; null removes it.
    typedef void (*UserBreakpointHook)(const char* message);
    static UserBreakpointHook setUserBreakpointHook(UserBreakpointHook hook);
};

}  // namespace _jyx_telva_utl

#endif  // UTL_DEBUGGER_H
