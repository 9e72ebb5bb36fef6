// Points at which a developer stops the program in a debugger.
//
// Two switches are read from the environment at static initialisation,
// before any other code of the program runs:
//   UTL_DEBUGGER_ENABLE_BREAKPOINTS = "1"  breakpoints enabled (and reported);
//                                         the variable is then emptied so that
//                                         child processes do not inherit it;
//   UTL_DEBUGGER_REPORT_BREAKPOINTS = "1"  breakpoints reported.
// Any other value ("yes", "11") counts as not set.
//
// `Debugger::userBreakpoint` is the hook to which internal errors that are no
// user errors (an illegal deletion, a model cycle, a failed weak-list check)
// hand their text. It does nothing by itself and prints nothing; put a
// debugger breakpoint on it. Tests observe the reports through a test hook.
#ifndef UTL_DEBUGGER_H
#define UTL_DEBUGGER_H

namespace _jyx_telva_utl {

class OutputStream;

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

    // The start-up switches (see the file comment); both false until the
    // static initialisation of `init` has run.
    struct Init {
        Init();
        bool breakpointsEnabled;
        bool breakpointsReported;
    };
    static Init init;

    // Where debugger reports go: the error stream, set at start-up.
    static OutputStream* log;

    // Writes `message` and "\n" to `log` (nothing for null), flushes every C
    // stream, then executes a breakpoint trap; with `noTraps` set it instead
    // exits with status 0 when `exitOnTraps` is set, else returns. Nothing
    // calls it; it is there for a developer.
    static void stopHere(const char* message);
};

}  // namespace _jyx_telva_utl

#endif  // UTL_DEBUGGER_H
