# Package gdb:commands: gdb's command lines as the program sends them, and
# the execution control of the debugger side.
#
# Public procedures:
#   ::gdb_immediate LINE
#       runs the debugger command line LINE and answers its output. Lines
#       that set the program going (cont, continue, c, step, s, next, n,
#       finish, stepi, si, nexti, ni, until, u, advance, jump) run in the
#       background (gdb's "&"), so gdb keeps serving its event loop; sent
#       by a caller that waits (gui_tcl_call's WAIT 1, as a console sends
#       them) they answer at the program's next stop, with what gdb says
#       of it, as gdb's own console does; otherwise at once. While a step,
#       next, finish, until or advance runs, the deferred stops wait for
#       its end. "run ARGUMENTS" starts the program again with these
#       arguments (under qemu when it is an i386 one); "kill" kills the
#       program; "user_defined_break", and "enable", "disable" and
#       "delete" of breakpoint numbers (none: all; also after the word
#       "breakpoints"), go through the breakpoints of gdb:breakpoints,
#       while their other subcommands (enable pretty-printer, disable
#       frame-filter ...) are gdb's own lines; "set args" is refused
#       (the program's arguments are the run's). The user's lines are
#       read with the settings the user set (the language, the radixes),
#       the debugger side's own expressions with gdb's defaults whatever
#       the user set (telva_host/settings.py). The other lines run on
#       the stack of the process the user looks at (gdb:control's
#       switch_to_process); after each, gdb's own record of SIGTRAP and
#       SIGINT (the run control's signals: gdb stops and prints at them and
#       passes neither to the program) is read back, and a line that changed
#       it, however (handle, with, source, python), is refused: the
#       handling is set back (so it is, with a line on standard error,
#       before each resumption: a breakpoint's commands or a hook may have
#       changed it at the stop). A gdb error is the error. gdb's own
#       watchpoints (watch, rwatch, awatch) of a program under qemu-i386
#       are refused, saying what to use instead (CheckWatchpoint). Once the
#       program has ended, a line that reads its values (print, p, inspect, output,
#       call, x, printf) is refused: "The program has ended: it has no
#       values to read."
#   pelmar_gdb_stop
#       interrupts the running program (SIGINT to qemu, or to the native
#       program: qemu 7.2's gdbstub answers no interrupt of gdb's while the
#       program runs, a program looping in one process included); its stop
#       is reported with the idle callback, and the program goes on when
#       continued
#   ::v2::gdb::sendSIGINT
#       the same, as a script of the deferred continue
#   pelmar_send_idle
#       tells the program again where the stopped program stands (the
#       last stop's progress report and the idle callback); nothing while
#       the program runs (a deferred stop of a running program included)
#   ::v2::gdb::next_software_instruction_cmd
#       runs a program with the run-time's control to its processor model's
#       next instruction (gdb:control); steps one machine instruction
#       (stepi) of another, in the background
#   ::v2::gdb::v2_entry::until LOCATION COUNT
#       runs until LOCATION (a gdb location) is reached COUNT times; the
#       simulation window's "run to this line" (UntilCommand) sends a source
#       file and a line instead: a LOCATION that is only a source file of
#       the program runs until line COUNT of it
#   ::v2::gdb::v2_entry::kill_target
#       kills the program (and qemu) and reports that it is gone
#   ::v2::gdb::v2_entry::select_frame INDEX
#       selects the frame the program was last told of at INDEX of its
#       stack (the stack without the run-time's frames, numbered from 0:
#       gdb_stack), as gdb's `frame` selects one, on the stack of the
#       process the user looks at; the function a process is about to
#       enter stands for the frame below it

namespace eval ::gdb::commands {
    # The words of the lines that set the program going.
    variable resuming {cont continue c step s next n finish fin stepi si nexti ni until u
        advance jump}
    # Those that go on until the program stops elsewhere.
    variable continuing {cont continue c jump}
}

namespace eval ::v2::gdb::v2_entry {}

proc ::gdb_immediate {line} {
    variable ::gdb::commands::resuming
    # The first word and the rest, in time linear in the line's length (a
    # line may be megabytes long).
    lassign [::gdb::commands::SplitLine $line] word rest
    if {$word eq ""} {
        return ""
    }
    switch -exact -- $word {
        run - r {
            return [::gdb::commands::Run $rest]
        }
        kill - k {
            ::v2::gdb::v2_entry::kill_target
            return ""
        }
        user_defined_break {
            return [::gdb::breakpoints::user_defined_break $rest]
        }
        enable - disable - delete - d {
            # Breakpoint numbers (gdb's and the user-defined ones), also
            # after gdb's word "breakpoints"; any other word is one of gdb's
            # own subcommands (enable pretty-printer, disable frame-filter,
            # delete display ...): the line is gdb's, below.
            lassign [::gdb::commands::SplitLine $rest] subcommand numbers
            if {$subcommand eq "breakpoints"} {
                return [::gdb::breakpoints::modify $word $numbers]
            }
            if {![regexp {^[[:alpha:]]} $rest]} {
                return [::gdb::breakpoints::modify $word $rest]
            }
        }
        set {
            ::gdb::commands::CheckSet $rest
        }
    }
    ::gdb::commands::CheckWatchpoint $word
    if {$rest eq "" && $word in {step s next n until u finish fin} &&
        [::gdb::control::enter_process $word]} {
        # From a stop before a process's activation: into that process's
        # own code, and the step from there (out of its function for a
        # finish).
        if {[::gdb::session::caller_waits]} {
            ::gdb::session::answer_at_stop ""
        }
        return ""
    }
    if {$word in $resuming} {
        set output [::gdb::commands::Resume $line]
        if {[::gdb::session::caller_waits]} {
            ::gdb::session::answer_at_stop $output
        }
        return $output
    }
    if {$word in {print p inspect output call x printf} && [::gdb::session::ended]} {
        # gdb would read what is left of the program in its file, or
        # nothing ("Cannot access memory at address ...").
        return -code error "The program has ended: it has no values to read."
    }
    # On the stack of the process the user looks at. Whatever the line did
    # (a handle line, "with", a sourced file, Python), gdb's own record of
    # the run control's signals is read back after it.
    set code [catch {gdb_process_view execute $line} output options]
    set refusal [gdb_program signals]
    if {$refusal ne ""} {
        return -code error $refusal
    }
    return -options $options $output
}

# {WORD REST}: the first word of `line` and the rest, without the white
# space around them; {"" ""} for a blank line. One search for the first
# white space and trims: a pattern such as ^\s*(\S+)\s*(.*?)\s*$ costs
# time quadratic in the line's length.
proc ::gdb::commands::SplitLine {line} {
    set text [string trim $line]
    if {![regexp -indices {\s} $text at]} {
        return [list $text ""]
    }
    set cut [lindex $at 0]
    return [list [string range $text 0 [expr {$cut - 1}]] \
        [string trimleft [string range $text $cut end]]]
}

# Runs a line that sets the program going, in the background.
proc ::gdb::commands::Resume {line} {
    variable continuing
    if {![gdb_program alive]} {
        return -code error "The program is not being run."
    }
    set line [string trimright $line]
    if {[string index $line end] ne "&"} {
        append line " &"
    }
    ::gdb::control::forget_process_choice
    # What a breakpoint's commands or a hook changed at the stop is set back
    # before the program runs.
    gdb_program keep-signals
    set stepping [expr {[lindex $line 0] ni $continuing}]
    if {$stepping} {
        ::gdb::control::step_begins [string trimright [string range $line 0 end-1]]
    }
    set output [gdb_execute -user $line]
    if {$stepping} {
        ::gdb::session::stepping_started
    }
    return $output
}

# gdb's "set args" would change nothing: the program is started with the
# run's arguments, which the program that drives this debugger keeps
# (its CommandLineArgs). Refused, saying where they are set.
proc ::gdb::commands::CheckSet {arguments} {
    if {[regexp {^args(\s|$)} $arguments]} {
        return -code error "The program's arguments are the run's, not gdb's: set them with\
            Simulation > Restart with Arguments... in the run's window, or with\
            \"telva restart ARGUMENT...\" here (they are kept for the next start)."
    }
}

# gdb's watchpoints (watch, rwatch, awatch, by any prefix gdb takes) of a
# program under qemu-i386: gdb makes a hardware watchpoint, which qemu's
# gdbstub does not insert ("Could not insert hardware watchpoint" at the
# next resumption, which then does not happen), and a software one (after
# "set can-use-hw-watchpoints 0") single-steps the whole simulation, some
# thousands of instructions a second. Refused, saying what watches and
# breaks on an object instead, unless the user asked for software
# watchpoints. A native program's hardware watchpoints work.
proc ::gdb::commands::CheckWatchpoint {word} {
    if {![regexp {^(wa(t(ch?)?)?|rw(a(t(ch?)?)?)?|aw(a(t(ch?)?)?)?)$} $word]
        || [gdb_program kind] ne "qemu"} {
        return
    }
    if {[regexp {is 0\.\s*$} [gdb_execute "show can-use-hw-watchpoints"]]} {
        return
    }
    return -code error "gdb's watchpoints cannot be used under qemu-i386: its gdbstub inserts\
        no hardware watchpoint, and a software one single-steps the whole simulation. Watch\
        the object instead (Watch in its row's menu, the Watches tab; \"watch PATH RADIX\"\
        in v2_simulate), or stop where it changes (Break on It in its row's menu;\
        \"break PATH\" in v2_simulate). \"set can-use-hw-watchpoints 0\" first makes\
        gdb's software watchpoints, some thousands of instructions a second."
}

# Starts the loaded program again with `arguments` (the environment of its
# start), and sets it going.
proc ::gdb::commands::Run {arguments} {
    if {[gdb_program kind] eq ""} {
        return -code error "No executable file specified."
    }
    ::gdb::start::restart $arguments
    return ""
}

proc pelmar_gdb_stop {} {
    if {[::gdb::control::calling]} {
        # The run control's own call into the program runs: its SIGINT
        # would not stop the program. It goes once the call ended.
        ::gdb::control::after_call pelmar_gdb_stop
    } elseif {[gdb_program running]} {
        gdb_program interrupt
    }
    return
}

proc ::v2::gdb::sendSIGINT {} {
    if {[::gdb::control::calling]} {
        ::gdb::control::after_call ::v2::gdb::sendSIGINT
        return
    }
    gdb_program interrupt
    return
}

proc pelmar_send_idle {} {
    if {![gdb_program alive] || [gdb_program running] || $::gdb::session::busy} {
        return
    }
    ::gdb::session::report_again
    return
}

# A program with the run-time's control stops at its processor model's next
# instruction (when it was started with V2_IO_DEBUG_ENABLED 1); another
# program steps one machine instruction.
proc ::v2::gdb::next_software_instruction_cmd {} {
    if {[::gdb::control::available]} {
        ::gdb::control::Set software_step 1
        return [::gdb::control::resume]
    }
    return [::gdb::commands::Resume stepi]
}

proc ::v2::gdb::v2_entry::until {location count} {
    if {![string is integer -strict $count]} {
        return -code error "The count must be an integer, not \"$count\"."
    }
    ::gdb::control::forget_process_choice
    ::gdb::control::step_begins -place
    gdb_program until $location $count
    return
}

proc ::v2::gdb::v2_entry::select_frame {index} {
    if {![string is integer -strict $index]} {
        return -code error "A frame's index is an integer, not \"$index\"."
    }
    return [::gdb_immediate "frame [gdb_stack level $index]"]
}

proc ::v2::gdb::v2_entry::kill_target {} {
    set alive [gdb_program alive]
    gdb_program kill
    ::gdb::session::forget_stack
    if {$alive} {
        set ::gdb::session::busy 0
        ::gdb::session::report_status 0
        ::gdb::session::AnswerAtStop "\[Inferior 1 killed\]"
    }
    return
}
