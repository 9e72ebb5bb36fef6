# Package v2:simulation:public:init: the start of the public interpreter of a
# simulation, the safe child interpreter in which users' scripts run (the
# simulation script, the transcript, the commands of the simulation's
# console and of jyx_telva_eval_on_simulation). The program sources it once
# per session, at the session's making (src/simulation/SimulationSession.h),
# and creates the aliases of the session's public commands beside it:
# ::v2::simulation::public::impl::show_file, ...::remote_puts and the
# others under ::v2::simulation::public::impl::, and the plain commands
# find, trace, untrace, trace_transactions, untrace_transactions, next,
# acquire_to_analysis and remove_timed_action.
#
# The interpreter is Tcl's safe interpreter with source, file, socket, open,
# pwd, glob, exec, encoding, load, fconfigure and puts given back: it is no
# sandbox, a user's script has the program's rights.
#
# Public procedures and variables:
#   ::v2::simulation::public::impl::dontWriteTranscript
#       1 while the program replays a script (a user script or the
#       transcript): traces made then are not written to the transcript
#       again; 0 otherwise
#   ::v2::simulation::public::impl::set_current_wave NAME
#       records NAME as the wave that wave commands without a wave name
#       mean; returns nothing
#   ::v2::simulation::public::impl::current_wave
#       the wave recorded last ("" before any)
#   unknown NAME ARGS...
#       a command this interpreter does not know is the debugger's: the
#       error "TRYGDB: invalid command name \"NAME\"", upon which
#       jyx_telva_eval_on_simulation sends the words to the simulation's
#       debugger as one command line
#
# ::v2::simulation::public::impl::hidden_trace is left undefined: the
# session's own trace command runs unless a user's script defines it.

namespace eval ::v2::simulation::public::impl {
    variable dontWriteTranscript 0
    variable currentWave ""
}

proc ::v2::simulation::public::impl::set_current_wave {name} {
    variable currentWave
    set currentWave $name
    return
}

proc ::v2::simulation::public::impl::current_wave {} {
    variable currentWave
    return $currentWave
}

proc ::unknown {name args} {
    return -code error "TRYGDB: invalid command name \"$name\""
}
