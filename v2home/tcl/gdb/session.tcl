# Package gdb:session: the debugger's end of the "Gdb" connection. gdb
# (v2home/bin/telva_gdb, the host telva_host) runs the simulated program;
# the program that started gdb sends Tcl requests here and hears of the
# program's state through callbacks.
#
# Public procedures:
#   ::gdb::session::connect HOST PORT SECRET
#       connects back to the program that started gdb (its server at HOST
#       and PORT, admitted by SECRET) as a connection of type "Gdb"; when
#       that connection closes, gdb ends (the program and qemu with it)
#   ::v2::gdb::gui_tcl_call EXPRESSION WAIT
#       the wrapper of every request: evaluates the command list EXPRESSION
#       at global level and answers its result (its error is the answer's
#       error). WAIT is the caller's: 1 when it waits for a result. The
#       expression is evaluated before the answer; a command that sets the
#       program going answers once the program runs (after the busy
#       callback): the stop comes later, with the idle callback. A gdb
#       command line that sets the program going, sent with WAIT 1
#       (::gdb_immediate "step"), answers as gdb's console does: once the
#       program stopped again (or ended), after the idle callback, with
#       what gdb says of the stop
#   ::gdb::session::caller_waits
#       1 while a request sent with WAIT 1 is evaluated
#   ::gdb::session::answer_at_stop TEXT
#       in a request's evaluation, once the program was set going: the
#       request is answered at the program's next reported stop (or its
#       end) with TEXT followed by what gdb says of the stop
#   ::gdb::session::stepping_started
#       a gdb command that ends by itself (step, next, finish, until,
#       advance) sets the program going: until it stops, the deferred
#       stops wait for its end rather than interrupt it
#   ::v2::gdb::do_when_not_busy SCRIPT ?ANYSTATE?
#       evaluates SCRIPT once the current request is answered; with ANYSTATE
#       0, once the program is stopped as well. Answers nothing
#   ::gdb::session::run_deferred
#       evaluates now, in their order, the scripts do_when_not_busy left
#       for the event loop: a request that sets the program going runs them
#       first, so that what came before it is done before it
#   ::v2::gdb::continue_and_eval SCRIPT
#       evaluates SCRIPT; a stopped program then continues
#   ::v2::gdb::stop_and_eval_and_keep_state SCRIPT
#       evaluates SCRIPT with the program stopped and leaves it as it was:
#       a running program is interrupted, the script runs, the program
#       continues, and the program hears of no stop. When the program stops
#       for another reason meanwhile (a breakpoint), that stop is reported
#       and the program stays stopped. While the run control's own call
#       into the program runs (gdb:control's pause), SCRIPT waits for the
#       call's end
#   ::gdb::session::refusals
#       {COUNT MESSAGE}: how many deferred scripts (those of
#       stop_and_eval_and_keep_state, do_when_not_busy and the others,
#       whose errors nobody waits for) failed so far, and the error of the
#       last; a driver that sent one (a breakpoint the debugger refuses)
#       sees the count move rather than waiting for a change that never
#       comes
#   ::gdb::session::report_status ?TARGETALIVE?
#       tells the program where the program stands (the idle callback);
#       TARGETALIVE 0 reports a program that is gone (default: gdb's view)
#   ::gdb::session::report_again
#       the progress of the control's last stop and the idle callback again
#   ::gdb::session::ended
#       1 while the program is gone after ending by itself (an exit, or a
#       signal), else 0
#   ::gdb::session::stop_signal
#       the name of the signal the program stopped on at its last stop
#       ("SIGSEGV"; "SIGINT" for an interrupt); empty when that stop was no
#       signal's or the program ended
#   ::gdb::session::report_stop
#       reports the program's stop as gdb's stop event does (for a stop
#       whose report waited for work at the stop: gdb:control's timed
#       actions)
#   ::gdb::session::program
#       the connection to the program while it is open, else empty
#   ::gdb::session::values_changed
#       the user changed the program's memory or registers (gdb's
#       memory_changed and register_changed events, the run-time's own
#       blocks left out by the host): the program hears it once per turn
#       of the event loop (::v2::simulation::refresh_current_frame), so
#       that what it shows of the program is read again
#
# Callbacks (posted to the program with callWhenPossible, never waited
# for; see src/gdb/GdbSession.h for their arguments):
#   ::gdb::busy_callback TARGETALIVE            the program runs
#   ::gdb::idle_callback TID FRAMES KEPT LEVEL TARGETALIVE ACTUAL LOGICAL
#                                               the program stopped (or ended)
#   ::gdb::update_breakpoints_callback LIST     the breakpoint list changed
#   ::gdb::update_varobjs UPDATE...             variable objects changed
#   ::v2::simulation::at_exit_callback ?HOW WHAT?
#                                               the program ended, before
#                                               the idle callback that says
#                                               so: HOW "exited" and WHAT
#                                               its status, or HOW
#                                               "signalled" and WHAT the
#                                               signal's name; no words
#                                               when gdb does not know
#   ::v2::simulation::update_callback {TIME DELTA} MODEL ATTRIBUTES POSITION
#                                               before the idle callback of
#                                               a stop of the run-time's
#                                               control (gdb:control's
#                                               progress)
#   ::gdb::ipc_busy_callback, ::gdb::ipc_idle_callback
#                                               around a debuggee script
#   ::v2::simulation::update_last_event_time_callback {TIME DELTA}
#                                               before the progress report
#                                               of a stop, when the run's
#                                               recording holds an event
#                                               (gdb:control's last_event)
#   ::v2::simulation::refresh_current_frame     values_changed, above
#   ::v2::simulation::update_pending_breakpoints RECORDS
#                                               gdb:breakpoints: records
#                                               kept since a start were set
# The idle callback's FRAMES are the innermost frames that changed since the
# last report, KEPT the number of outer frames that stayed; ACTUAL is the
# SystemC process the program runs, LOGICAL the one the user looks at (the
# same until a user chooses another).
#
# gdb's events arrive from the host as ::gdb::session::resumed,
# ::gdb::session::stopped REASON DETAIL, ::gdb::session::exited CODE
# ?SIGNAL?, ::gdb::session::breakpoints_changed and
# ::gdb::session::values_changed. They report at once; what they make
# gdb do (continue after a quiet stop, deferred scripts) runs from the event
# loop afterwards, never inside gdb's own handling of the stop.

pelmar_package_require Application
pelmar_package_require Net:Ipc
pelmar_package_require gdb:commands
pelmar_package_require gdb:start
pelmar_package_require gdb:breakpoints
pelmar_package_require gdb:varobjs
pelmar_package_require gdb:conversation
pelmar_package_require gdb:simulator
pelmar_package_require gdb:control
pelmar_package_require gdb:spawned
pelmar_package_require gdb:console

namespace eval ::gdb::session {
    # The connection to the program; empty when gdb runs on its own.
    variable connection ""
    # 1 while the program knows the program as running (the busy callback
    # went, the idle callback not yet).
    variable busy 0
    # 1 while a start request makes the program: its stops are the start's.
    variable starting 0
    # The frames of the last idle callback, innermost first.
    variable lastFrames {}
    # The SystemC process the user looks at; empty: the actual one.
    variable logicalProcess ""
    # 1 from an interrupt of a quiet stop until its stop; the scripts that
    # wait for it.
    variable quietPending 0
    variable quietScripts {}
    # Scripts of do_when_not_busy waiting for the program to stop.
    variable whenStopped {}
    # Scripts of do_when_not_busy waiting for the event loop, in order.
    variable deferred {}
    # 1 while a request sent with WAIT 1 is evaluated.
    variable callerWaits 0
    # The requests answered at the next reported stop: {TOKEN TEXT} each.
    variable stopAnswers {}
    # 1 from a gdb command that ends by itself (a step) until the stop.
    variable stepping 0
    # 1 once the program ended by itself (it exited, or a signal ended it),
    # until a program runs again.
    variable ended 0
    # What gdb said of the last stop: {REASON DETAIL} (the signal's name,
    # or the number of the user's breakpoint hit); empty after the
    # program's end.
    variable lastStopReason {}
    # The last number of gdb's value history when a finish began.
    variable historyBefore ""
    # The reports due at the next turn of the event loop: NAME -> SCRIPT.
    variable due [dict create]
    # Counts the program's stops, resumptions and ends (gdb's events): the
    # program has not moved while it stays.
    variable stopCount 0
    # The deferred scripts that failed, and the last one's error (refusals).
    variable refusalCount 0
    variable lastRefusal ""
}

namespace eval ::v2::gdb {}

proc ::gdb::session::connect {host port secret} {
    variable connection
    ::Application::initCurrentApplication Gdb
    set connection [::Net::Ipc::connect $host $port Gdb $secret]
    ::Utilities::CallbackListener::addNewListener $connection ::gdb::session::ConnectionEvent
    return
}

# The connection to the program closed: gdb has nothing left to do. Closed
# before the program's welcome, it was refused.
proc ::gdb::session::ConnectionEvent {connection event data} {
    if {$event ne "CONNECTION_CLOSED"} {
        return
    }
    if {[::Net::Ipc::getConnectionProcessId $connection] == -1} {
        puts stderr "telva_gdb: the program refused the connection."
        gdb_quit 1
    }
    gdb_quit 0
}

proc ::gdb::session::program {} {
    variable connection
    if {$connection eq "" || [catch {$connection isValid} valid] || !$valid} {
        return ""
    }
    return $connection
}

# Posts the command ARGS to the program; nothing without a connection.
proc ::gdb::session::Notify {args} {
    set connection [program]
    if {$connection eq ""} {
        return
    }
    catch {$connection callWhenPossible $args}
    return
}

proc ::v2::gdb::gui_tcl_call {expression wait} {
    variable ::gdb::session::callerWaits
    set outer $callerWaits
    set callerWaits [expr {[string is true -strict $wait]}]
    try {
        return [uplevel #0 [lrange $expression 0 end]]
    } finally {
        set callerWaits $outer
    }
}

proc ::gdb::session::caller_waits {} {
    variable callerWaits
    return $callerWaits
}

proc ::gdb::session::answer_at_stop {text} {
    variable stopAnswers
    variable historyBefore
    if {$historyBefore eq ""} {
        set historyBefore [LastHistoryNumber]
    }
    lappend stopAnswers [list [::Net::Ipc::deferAnswer] $text]
    return
}

proc ::gdb::session::stepping_started {} {
    variable stepping
    set stepping 1
}

# The requests waiting for the stop are answered with `text` (what gdb says
# of it) after what each started with.
proc ::gdb::session::AnswerAtStop {text} {
    variable stopAnswers
    variable historyBefore
    set answers $stopAnswers
    set stopAnswers {}
    set historyBefore ""
    foreach answer $answers {
        lassign $answer token started
        catch {::Net::Ipc::answerDeferred $token 0 [string trim "$started\n$text" \n]}
    }
}

# What gdb's console says of the stop just reported: its reason (a signal,
# a breakpoint of the user's), where the program stands, and the value a
# finish returned.
proc ::gdb::session::StopText {} {
    variable lastStopReason
    variable historyBefore
    lassign $lastStopReason reason detail
    set text ""
    if {$reason eq "signal" && $detail ne ""} {
        set text "Program received signal $detail, [SignalDescription $detail].\n"
    }
    set location ""
    catch {set location [gdb_execute frame]}
    regsub {^#0\s+} $location "" location
    if {$reason eq "breakpoint" && [string is integer -strict $detail] && $detail > 0} {
        append text "Breakpoint $detail, "
    }
    append text [string trimright $location \n]
    if {$historyBefore ne ""} {
        set last [LastHistoryNumber]
        if {$last ne "" && $last ne $historyBefore} {
            catch {append text "\nValue returned is \$$last = [gdb_execute "output \$$last"]"}
        }
    }
    return $text
}

# gdb's description of a signal ("Interrupt" for SIGINT).
proc ::gdb::session::SignalDescription {name} {
    if {![catch {gdb_execute "info signals $name"} table]} {
        foreach line [split $table \n] {
            if {[lindex $line 0] eq $name} {
                return [lindex [split $line \t] end]
            }
        }
    }
    return $name
}

# The number of the last value of gdb's value history; 0 when it is empty.
proc ::gdb::session::LastHistoryNumber {} {
    if {[catch {gdb_execute "show values"} values]} {
        return 0
    }
    set last 0
    foreach line [split $values \n] {
        regexp {^\$([0-9]+) = } $line -> last
    }
    return $last
}

proc ::v2::gdb::do_when_not_busy {script {anyState 1}} {
    variable ::gdb::session::whenStopped
    if {!$anyState && [gdb_program running]} {
        lappend whenStopped $script
        return
    }
    variable ::gdb::session::deferred
    if {$deferred eq {}} {
        after 0 ::gdb::session::run_deferred
    }
    lappend deferred $script
    return
}

proc ::gdb::session::run_deferred {} {
    variable deferred
    set scripts $deferred
    set deferred {}
    EvaluateAll $scripts
}

proc ::v2::gdb::continue_and_eval {script} {
    set running [gdb_program running]
    ::gdb::session::Evaluate $script
    if {!$running && [gdb_program alive] && ![gdb_program running]} {
        ::gdb::commands::Resume cont
    }
    return
}

proc ::v2::gdb::stop_and_eval_and_keep_state {script} {
    variable ::gdb::session::quietPending
    variable ::gdb::session::quietScripts
    variable ::gdb::session::stepping
    variable ::gdb::session::whenStopped
    if {[::gdb::control::calling]} {
        # The run control's own call into the program runs: an interrupt
        # would abandon it. The script waits for its end.
        ::gdb::control::after_call [list ::v2::gdb::stop_and_eval_and_keep_state $script]
        return
    }
    if {![gdb_program running]} {
        ::gdb::session::Evaluate $script
        return
    }
    if {$stepping} {
        # An interrupt would end the step where it stands (and the program
        # would go on unstepped): the script waits for the step's own stop.
        lappend whenStopped $script
        return
    }
    lappend quietScripts $script
    if {!$quietPending} {
        set quietPending 1
        gdb_program interrupt
    }
    return
}

# Evaluates a deferred script at global level; its error goes to gdb's
# error stream (nobody waits for it).
proc ::gdb::session::Evaluate {script} {
    variable refusalCount
    variable lastRefusal
    if {[catch {uplevel #0 $script} message]} {
        puts stderr "telva_gdb: $message"
        incr refusalCount
        set lastRefusal $message
    }
    return
}

proc ::gdb::session::refusals {} {
    variable refusalCount
    variable lastRefusal
    return [list $refusalCount $lastRefusal]
}

# ---- gdb's events ----------------------------------------------------------------

proc ::gdb::session::ended {} {
    variable ended
    return [expr {$ended && ![gdb_program alive]}]
}

proc ::gdb::session::resumed {} {
    variable busy
    variable stopCount
    variable ended 0
    incr stopCount
    if {$busy} {
        return
    }
    set busy 1
    Notify ::gdb::busy_callback [gdb_program alive]
}

proc ::gdb::session::stopped {reason detail} {
    variable quietPending
    variable quietScripts
    variable starting
    variable stepping
    variable lastStopReason
    variable stopCount
    incr stopCount
    set stepping 0
    set lastStopReason [list $reason $detail]
    if {$starting} {
        return
    }
    if {$quietPending} {
        set quietPending 0
        set scripts $quietScripts
        set quietScripts {}
        if {$reason eq "signal" && $detail eq "SIGINT"} {
            # The interrupt of a quiet stop: nobody hears of it.
            after 0 [list ::gdb::session::QuietStop $scripts]
            return
        }
        after 0 [list ::gdb::session::EvaluateAll $scripts]
    }
    # A stop of the run-time's control that only ran timed actions: the
    # program went on, nobody hears of it.
    if {[::gdb::control::handle_stop]} {
        return
    }
    Stopped
}

proc ::gdb::session::stop_signal {} {
    variable lastStopReason
    lassign $lastStopReason reason detail
    return [expr {$reason eq "signal" ? $detail : ""}]
}

# The program stopped where the program should hear of it.
proc ::gdb::session::Stopped {} {
    variable busy
    variable whenStopped
    set busy 0
    # A step into a process that another stop ended before it got there.
    catch {gdb_process_entry forget}
    # The processes spawned since the last stop first: the stop's report
    # may name one as the current process. Whatever the program did to the
    # table, the stop is reported.
    if {[catch {::gdb::spawned::report} message]} {
        puts stderr "telva_gdb: $message"
    }
    ReportWhere
    ::gdb::varobjs::report
    variable stopAnswers
    if {$stopAnswers ne {}} {
        AnswerAtStop [StopText]
    }
    set scripts $whenStopped
    set whenStopped {}
    after 0 [list ::gdb::session::EvaluateAll $scripts]
    # Breakpoints kept since the start may be settable now (the program's
    # libraries are loaded).
    after 0 ::gdb::breakpoints::retry_pending
}

proc ::gdb::session::report_stop {} {
    Stopped
}

proc ::gdb::session::EvaluateAll {scripts} {
    foreach script $scripts {
        Evaluate $script
    }
}

# The scripts of a quiet stop, then the program goes on as it went.
proc ::gdb::session::QuietStop {scripts} {
    EvaluateAll $scripts
    if {[gdb_program alive] && ![gdb_program running]} {
        if {[catch {gdb_execute "continue &"} message]} {
            puts stderr "telva_gdb: the program cannot go on: $message"
            Stopped
        }
    }
}

proc ::gdb::session::exited {code {signal ""}} {
    variable busy
    variable quietPending
    variable quietScripts
    variable starting
    variable stopCount
    incr stopCount
    if {$starting} {
        return
    }
    variable stepping
    variable whenStopped
    set busy 0
    set stepping 0
    set quietPending 0
    set scripts [concat $quietScripts $whenStopped]
    set quietScripts {}
    set whenStopped {}
    variable lastStopReason {}
    # How the program ended by itself, before the report that it is gone: a
    # kill (no exit code, no signal) is no end of the program's own.
    if {$signal ne ""} {
        variable ended 1
        Notify ::v2::simulation::at_exit_callback signalled $signal
    } elseif {[string is integer -strict $code] && $code >= 0} {
        variable ended 1
        Notify ::v2::simulation::at_exit_callback exited $code
    }
    # gdb still knows the process while it tells of its end.
    report_status 0
    ::gdb::varobjs::report
    variable stopAnswers
    if {$stopAnswers ne {}} {
        AnswerAtStop [ExitText $code $signal]
    }
    after 0 [list ::gdb::session::EvaluateAll $scripts]
}

# What gdb's console says of the program's end with status `code`, or by
# `signal`.
proc ::gdb::session::ExitText {code {signal ""}} {
    if {$signal ne ""} {
        set description [SignalDescription $signal]
        return "Program terminated with signal $signal, $description.\nThe program no longer exists."
    }
    if {![string is integer -strict $code] || $code < 0} {
        return "\[Inferior 1 exited\]"
    }
    if {$code == 0} {
        return "\[Inferior 1 exited normally\]"
    }
    return [format {[Inferior 1 exited with code %02o]} $code]
}

proc ::gdb::session::values_changed {} {
    Due values {Notify ::v2::simulation::refresh_current_frame}
}

proc ::gdb::session::breakpoints_changed {} {
    Due breakpoints {Notify ::gdb::update_breakpoints_callback [::gdb::breakpoints::records]}
}

# Evaluates SCRIPT (in this namespace) at the next turn of the event loop,
# once however often the report NAME is asked for until then.
proc ::gdb::session::Due {name script} {
    variable due
    if {![dict exists $due $name]} {
        dict set due $name $script
        after 0 [list ::gdb::session::Report $name]
    }
}

proc ::gdb::session::Report {name} {
    variable due
    set script [dict get $due $name]
    dict unset due $name
    namespace eval ::gdb::session $script
}

# ---- Reports ---------------------------------------------------------------------

proc ::gdb::session::report_status {{targetAlive ""}} {
    variable lastFrames
    variable logicalProcess
    if {$targetAlive eq ""} {
        set targetAlive [gdb_program alive]
    }
    lassign [expr {$targetAlive ? [gdb_stack] : {0 -1 {}}}] tid level frames
    set kept [KeptFrames $lastFrames $frames]
    set lastFrames $frames
    set actual [::gdb::control::actual_process]
    set logical [expr {$logicalProcess ne "" ? $logicalProcess : $actual}]
    Notify ::gdb::idle_callback $tid [lrange $frames 0 end-$kept] $kept $level $targetAlive \
        $actual $logical
}

proc ::gdb::session::report_again {} {
    ReportWhere -again
}

# Tells the program where the stopped program stands: the progress of the
# control's stop when there is one to tell (`again` -again: its last stop,
# also when reported), else the simulation's time where gdb stopped it,
# then the idle callback. The recording's last event
# comes first (the progress report refreshes the waves, which show the data
# up to it).
proc ::gdb::session::ReportWhere {{again ""}} {
    set progress [::gdb::control::progress {*}$again]
    if {$progress ne ""} {
        set lastEvent [::gdb::control::last_event]
        if {$lastEvent ne ""} {
            Notify ::v2::simulation::update_last_event_time_callback $lastEvent
        }
        Notify ::v2::simulation::update_callback {*}$progress
    } else {
        # A stop of gdb's own (a breakpoint, a step, the Stop): the
        # simulation's time where the program stands, so that the time the
        # windows show and the next Run For count from there.
        set progress [::gdb::control::own_stop_progress]
        if {$progress ne ""} {
            Notify ::v2::simulation::update_callback {*}$progress
        }
    }
    report_status
}

# How many outer frames of `old` and `new` are the same.
proc ::gdb::session::KeptFrames {old new} {
    set kept 0
    set i [expr {[llength $old] - 1}]
    set j [expr {[llength $new] - 1}]
    while {$i >= 0 && $j >= 0 && [lindex $old $i] eq [lindex $new $j]} {
        incr kept
        incr i -1
        incr j -1
    }
    return $kept
}

# Forgets the reported stack (a new program: the program's is empty).
proc ::gdb::session::forget_stack {} {
    variable lastFrames
    set lastFrames {}
}
