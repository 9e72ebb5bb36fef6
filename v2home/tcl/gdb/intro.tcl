# Package gdb:intro: the design namespace of the run inside the debugger,
# and the trace marks of the simulated program.
#
# At the program's elaboration stop (gdb:control tells every stop of its
# own) the design the run-time library described (the file named by
# V2SimulationDesignDescription in the program's environment) is made a
# design database with the program's types database:
#     v2_design write DESCRIPTION DESIGN --types TYPES
# the types database made first when it is missing or older than the
# executable (a rebuilt program): a copy of the one the project's build
# made of the executable (gdb:build_types), else of the one kept of an
# earlier import of the same program (gdb:kept_types, in the folder
# V2_TYPES_CACHE names), else
#     v2_types_db import EXECUTABLE TYPES
# (whose database is then kept there, when a folder is named)
# each tool run as one argument list (never through a shell), each writing
# a file of its own beside its target (TARGET.tmp.PID) that is renamed onto
# the target only when the tool succeeded: a reader never sees half a
# database. The paths: those configured, else gdb's V2_DESIGN_DATABASE and
# V2_TYPES_DATABASE, else the program's V2SimulationDesignFile and
# V2SimulationTypesDataFile (the files the program's simulation document
# loads). Then the
# namespace is opened over it in this interpreter (package V2intro of the
# module lib/libv2_watch.so, src/systemc/DebuggerTracing.h), the watch
# evaluator's layout values (::v2::watch_layout) are set from the types
# database of the run (::v2::intro::layout; one holder, the module's, serves
# both packages), and the
# debuggee's interpreter gets ::pelmar_sc::tracing, through which its trace
# requests (package pelmar_sc:trace) reach the namespace. The marks of the
# namespace are written into the program's telva_v2_trace_marks
# (target/runtime/trace/TraceMarks.h) after each request, or once at the end of
# the conversation that made the requests (one batch of trace lines, one
# write), while the program is stopped, else at its next stop.
#
# Then the breakpoints gdb:breakpoints kept since the start are tried
# again (retry_pending) and the program that started gdb hears of the
# elaboration, from the event loop once the stop is reported, both calls
# through the "Gdb"
# connection: ::v2::simulation::post_elaboration_callback {RESOLUTION TICKS
# CYCLES} {} (the time base the run-time put into its state block at the
# stop: femtoseconds per tick, ticks of the default unit, 0; no power
# attributes), waited for, since it sends requests back to this debugger,
# then ::gdb::post_elaboration_callback 1 (0 when the design could not be
# written or the program refused the callback). A description or import
# that fails leaves one line on gdb's error stream and no design database
# at DESIGN (an earlier run's would describe another program): the
# program's callback then answers "Introspection not found", which is kept
# (::gdb::intro::report), and the run goes on. A program that did not ask
# to stop after elaboration goes on after the calls (a quiet stop, which
# the run-time makes whenever it wrote a description under the debugger).
#
# Public procedures:
#   ::gdb::intro::configure DESIGN TYPES ?DESIGN_TOOL? ?TYPES_TOOL?
#       where the design database is written and the types database is
#       (made when missing); the tools. Each left empty is taken from
#       gdb's environment (as the runner started it): V2_DESIGN_DATABASE,
#       V2_TYPES_DATABASE, V2_DESIGN_TOOL, V2_TYPES_DB; the tools else
#       v2_design and v2_types_db found on PATH. Without a design database
#       nothing is done at the stop.
#   ::gdb::intro::program_environment ENVIRONMENT
#       the program's environment (NAME VALUE ...) with
#       V2SimulationDesignDescription added when a design database is
#       named and ENVIRONMENT names no description: the design database's
#       path with the extension ".txt" in place of its own; and for the
#       program's recorder (target/runtime/recording), unless ENVIRONMENT sets
#       them, V2_TYPES_DATABASE, the types database named here (written at
#       the elaboration stop, before anything can be traced; without it the
#       recorder takes the program's V2SimulationTypesDataFile), and
#       V2_RECORDER when gdb's environment has it
#   ::gdb::intro::stopped REASON
#       gdb:control's stop of that reason ("" for a stop not its own): at
#       "elaborated" the design is written and opened; marks waiting for a
#       stop are written
#   ::gdb::intro::status
#       {open DESIGN}, {failed MESSAGE} (the last elaboration stop's
#       problem) or {none {}}
#   ::gdb::intro::report
#       {SUCCESS ERROR} of the last report of an elaboration to the
#       program: 1 or 0, and the callback's error ("" when none); empty
#       before one
#   ::gdb::intro::from_debuggee REQUEST WORD...
#       a trace request of the debuggee's interpreter (trace DESCRIPTOR
#       RANGE, untrace, trace_bindings, untrace_bindings DESCRIPTOR,
#       untrace_all, untrace_all_bindings); its error is the request's

namespace eval ::gdb::intro {
    variable design ""
    variable types ""
    variable designTool ""
    variable typesTool ""
    # {STATE TEXT} of the last elaboration stop.
    variable status {none {}}
    # 1 when marks wait for the program to stop.
    variable pending 0
    # {SUCCESS ERROR} of the last report to the program.
    variable report {}
    # 1 when the program is to go on once the report is made (a quiet
    # elaboration stop).
    variable resumeAfterReport 0
    # Entries written into the program per gdb command.
    variable chunk 1024
    # Conversations of the program's scripts under way.
    variable conversations 0
}

pelmar_package_require gdb:conversation
pelmar_package_require gdb:build_types
pelmar_package_require gdb:kept_types
trace add execution ::v2::Conversation::schedule_debuggee_script enter \
    ::gdb::intro::ConversationStarts
trace add execution ::v2::Conversation::schedule_debuggee_script leave \
    ::gdb::intro::ConversationEnds

proc ::gdb::intro::configure {design types {designTool ""} {typesTool ""}} {
    foreach name {design types designTool typesTool} {
        set ::gdb::intro::$name [set $name]
    }
    return
}

proc ::gdb::intro::status {} {
    variable status
    return $status
}

# A path for exec: absolute, so that no word of it is taken for one of
# exec's redirections ("<", ">", "|", "2>"...).
proc ::gdb::intro::ExecPath {path} {
    return [file normalize $path]
}

proc ::gdb::intro::report {} {
    variable report
    return $report
}

proc ::gdb::intro::program_environment {environment} {
    set design [Database $::gdb::intro::design V2_DESIGN_DATABASE V2SimulationDesignFile \
        $environment]
    if {$design ne "" && ![dict exists $environment V2SimulationDesignDescription]} {
        lappend environment V2SimulationDesignDescription [file rootname $design].txt
    }
    set types [Setting $::gdb::intro::types V2_TYPES_DATABASE]
    if {$types ne "" && ![dict exists $environment V2_TYPES_DATABASE]} {
        lappend environment V2_TYPES_DATABASE $types
    }
    if {[info exists ::env(V2_RECORDER)] && $::env(V2_RECORDER) ne "" &&
        ![dict exists $environment V2_RECORDER]} {
        lappend environment V2_RECORDER $::env(V2_RECORDER)
    }
    return $environment
}

# The value configured, else the environment's VARIABLE, else "".
proc ::gdb::intro::Setting {configured variable} {
    if {$configured ne ""} {
        return $configured
    }
    if {[info exists ::env($variable)]} {
        return $::env($variable)
    }
    return ""
}

# A database's path: the one configured, else gdb's environment's
# `variable`, else the program's environment's `programVariable`, else "".
proc ::gdb::intro::Database {configured variable programVariable environment} {
    set path [Setting $configured $variable]
    if {$path eq "" && [dict exists $environment $programVariable]} {
        set path [dict get $environment $programVariable]
    }
    return $path
}

# Runs a tool that writes `target`: into a file of its own beside it,
# renamed onto `target` when the tool succeeded, removed when it failed.
# `args` are the tool's words with the placeholder @OUT@ for its output.
proc ::gdb::intro::RunInto {target args} {
    set temporary $target.tmp.[pid]
    # The tool's file is one of this run's own: what stands at its name is
    # not the run's to write through or remove.
    if {![catch {file type $temporary}]} {
        return -code error "$temporary is in the way of the tool's output"
    }
    set words {}
    foreach word $args {
        lappend words [expr {$word eq "@OUT@" ? $temporary : $word}]
    }
    try {
        Run {*}$words
        file rename -force -- $temporary $target
    } finally {
        file delete -- $temporary
    }
    return
}

# Imports the types of `executable` into the types database `types`.
proc ::gdb::intro::ImportTypes {types executable} {
    RunInto [ExecPath $types] [Tool $::gdb::intro::typesTool V2_TYPES_DB v2_types_db] \
        import $executable @OUT@
}

# The path of the types tool (one found on PATH looked up there); its name
# when it is not found.
proc ::gdb::intro::Importer {} {
    set tool [Tool $::gdb::intro::typesTool V2_TYPES_DB v2_types_db]
    if {[file pathtype $tool] ne "absolute"} {
        set found [auto_execok $tool]
        if {[llength $found] == 1} {
            return [lindex $found 0]
        }
    }
    return $tool
}

# Writes the run's design from `description` over the types database
# `types` and opens both in the program's namespace.
proc ::gdb::intro::OpenDesign {design types description} {
    RunInto [ExecPath $design] [Tool $::gdb::intro::designTool V2_DESIGN_TOOL v2_design] \
        write [ExecPath $description] @OUT@ --types [ExecPath $types]
    LoadPackage
    ::v2::intro::open [ExecPath $design] [ExecPath $types]
}

# Whether the types database is to be made: missing, or older than the
# program it describes.
proc ::gdb::intro::TypesOutdated {types executable} {
    if {![file exists $types]} {
        return 1
    }
    return [expr {[file exists $executable] && [file mtime $executable] > [file mtime $types]}]
}

# The tool: the one configured, else the environment's, else the name
# (found on PATH).
proc ::gdb::intro::Tool {configured variable name} {
    set tool [Setting $configured $variable]
    if {$tool eq ""} {
        return $name
    }
    return [ExecPath $tool]
}

# Runs a tool, its words one argument each; its error is what the tool
# wrote (standard error and output), else how it ended.
proc ::gdb::intro::Run {args} {
    if {[catch {exec -- {*}$args 2>@1} output options]} {
        set output [string trim $output]
        if {[lindex [dict get $options -errorcode] 0] eq "CHILDSTATUS"} {
            set output [string trim [string map {"child process exited abnormally" ""} $output]]
            if {$output eq ""} {
                set output "[file tail [lindex $args 0]] failed"
            }
        }
        return -code error $output
    }
    return
}

# Answers 1 when a report to the program was scheduled (the elaboration
# of a program whose design is written), else 0.
proc ::gdb::intro::stopped {reason} {
    variable pending
    set reporting 0
    if {$reason eq "elaborated"} {
        set reporting [Elaborated]
    }
    if {$pending} {
        if {[catch {WriteMarks} message]} {
            puts stderr "telva_gdb: $message"
        }
    }
    return $reporting
}

# The executable gdb has loaded.
proc ::gdb::intro::Executable {} {
    return [gdb_program executable]
}

# The environment of the program's last start (NAME VALUE ...).
proc ::gdb::intro::program_start_environment {} {
    if {[info exists ::gdb::start::environment]} {
        return $::gdb::start::environment
    }
    return {}
}

proc ::gdb::intro::Elaborated {} {
    variable status
    set environment [program_start_environment]
    set design [Database $::gdb::intro::design V2_DESIGN_DATABASE V2SimulationDesignFile \
        $environment]
    set types [Database $::gdb::intro::types V2_TYPES_DATABASE V2SimulationTypesDataFile \
        $environment]
    if {$design eq ""} {
        return 0
    }
    if {$types eq ""} {
        Failed $design {No types database is named (V2_TYPES_DATABASE)}
        return [ScheduleReport 0]
    }
    if {![dict exists $environment V2SimulationDesignDescription]} {
        Failed $design {The program's environment names no design description (V2SimulationDesignDescription)}
        return [ScheduleReport 0]
    }
    set description [dict get $environment V2SimulationDesignDescription]
    if {[catch {
        set executable [ExecPath [Executable]]
        # The build's database of the program, when it made one, or the one
        # kept of an earlier run's import (gdb:kept_types) saves the import;
        # a copy that cannot be read is imported anew, once.
        set taken ""
        set imported 0
        if {[TypesOutdated $types $executable]} {
            if {[::gdb::build_types::take $executable [ExecPath $types]]} {
                set taken build
            } elseif {[::gdb::kept_types::take $executable [Importer] [ExecPath $types]]} {
                set taken kept
            } else {
                ImportTypes $types $executable
                set imported 1
            }
        }
        if {[catch {OpenDesign $design $types $description} message]} {
            if {$taken eq ""} {
                error $message
            }
            if {$taken eq "kept"} {
                puts stderr "telva_gdb: the kept types database of $executable cannot be read, its types are imported again: $message"
                catch {::gdb::kept_types::forget $executable}
            }
            ImportTypes $types $executable
            set imported 1
            OpenDesign $design $types $description
        }
        if {$imported && [::gdb::kept_types::folder] ne "" &&
            [catch {::gdb::kept_types::keep $executable [Importer] [ExecPath $types]} message]} {
            puts stderr "telva_gdb: the types database of $executable is not kept: $message"
        }
    } message]} {
        Failed $design "the design of the run is not open: $message"
        return [ScheduleReport 0]
    }
    set status [list open $design]
    # The watch evaluator reads the SystemC classes of this run's build.
    if {[llength [info commands ::v2::watch_layout]] &&
        [catch {::v2::watch_layout {*}[::v2::intro::layout]} message]} {
        puts stderr "telva_gdb: the watch layout is not set: $message"
    }
    if {[llength [info commands ::v2::watch_layout]] && [catch {DeltaCountAddress} message]} {
        puts stderr "telva_gdb: the process watches cannot read the delta count: $message"
    }
    [::gdb::conversation::interpreter] alias ::pelmar_sc::tracing ::gdb::intro::from_debuggee
    # A new run starts without marks.
    MarksChanged
    return [ScheduleReport 1]
}

# The design of this elaboration is not there: one line, and no database
# of an earlier run left at `design`.
proc ::gdb::intro::Failed {design message} {
    variable status
    set status [list failed $message]
    puts stderr "telva_gdb: $message"
    catch {file delete -- $design}
    return
}

# The report to the program, from the event loop (never inside gdb's
# handling of the stop); 1.
proc ::gdb::intro::ScheduleReport {written} {
    variable report {}
    after 0 [list ::gdb::intro::Report $written]
    return 1
}

# The time base of the stopped program's run-time: {RESOLUTION TICKS 0};
# empty when the program's state block has none. The program reads it with
# ElaborationTimeBase::decode (src/simulation/PostElaborationModel.h).
proc ::gdb::intro::TimeBase {} {
    if {[catch {
        set resolution [gdb_eval_silent telva_v2_control_state.time_resolution]
        set ticks [gdb_eval_silent telva_v2_control_state.default_time_unit]
    }] || ![string is double -strict $resolution] || $resolution <= 0 ||
        ![string is wideinteger -strict $ticks] || $ticks <= 0} {
        return {}
    }
    return [list $resolution $ticks 0]
}

proc ::gdb::intro::Report {written} {
    variable report
    variable resumeAfterReport
    # Breakpoints kept since the start (in the program's libraries, loaded
    # by now) are set before the program goes on.
    if {[namespace which ::gdb::breakpoints::retry_pending] ne ""} {
        ::gdb::breakpoints::retry_pending
    }
    set connection ""
    if {[info exists ::gdb::session::connection]} {
        set connection $::gdb::session::connection
    }
    set error ""
    if {$connection ne "" && ![catch {$connection isValid} valid] && $valid} {
        if {[catch {
            $connection call [list ::v2::simulation::post_elaboration_callback [TimeBase] {}]
        } message]} {
            set error [string trimright $message "\n"]
            # A design not written was told already.
            if {$written} {
                puts stderr "telva_gdb: the program's post-elaboration failed: $error"
            }
        }
        ::gdb::session::Notify ::gdb::post_elaboration_callback \
            [expr {$written && $error eq "" ? 1 : 0}]
    }
    set report [list [expr {$written && $error eq "" ? 1 : 0}] $error]
    if {$resumeAfterReport} {
        set resumeAfterReport 0
        if {[gdb_program alive] && ![gdb_program running]} {
            ::gdb::control::resume
        }
    }
    return
}

# Tells the watch evaluator where this run's simulation context keeps its
# delta count (a process watch compares a process's own count with it).
# Left unknown (0), the process watches do without it.
proc ::gdb::intro::DeltaCountAddress {} {
    set address [gdb_execute "output/d (unsigned long)&(*(sc_core::sc_simcontext**)&sc_core::sc_curr_simcontext)->m_delta_count"]
    ::v2::watch_layout pelmar_sc_portability_helper::pcurrent_delta [string trim $address]
    return
}

# Loads V2intro once: a copy linked into this program, else the module
# named by V2_WATCH_LIBRARY; with it the installation's filters of the
# types database's source index (package v2:types), which the namespace
# asks when it lists the program's global variables.
proc ::gdb::intro::LoadPackage {} {
    pelmar_package_require v2:types
    if {[llength [info commands ::v2::intro::open]]} {
        return
    }
    if {[catch {load {} V2intro}]} {
        if {![info exists ::env(V2_WATCH_LIBRARY)]} {
            return -code error "The design namespace is not linked in and V2_WATCH_LIBRARY is not set"
        }
        load $::env(V2_WATCH_LIBRARY) V2intro
    }
    return
}

proc ::gdb::intro::from_debuggee {request args} {
    switch -exact -- $request {
        trace - untrace - trace_bindings - untrace_bindings - untrace_all -
        untrace_all_bindings {
            if {![llength [info commands ::v2::intro::$request]]} {
                return -code error "No design is open for tracing"
            }
            ::v2::intro::$request {*}$args
            MarksChanged
            return
        }
        default {
            return -code error "Unknown trace request of the simulated program: $request"
        }
    }
}

# The marks are written now when the program is stopped, else at its next
# stop; within a conversation of the program's scripts (a batch of trace
# lines), once at its end.
proc ::gdb::intro::MarksChanged {} {
    variable pending
    variable conversations
    set pending 1
    if {$conversations == 0} {
        WriteWhenStopped
    }
    return
}

proc ::gdb::intro::WriteWhenStopped {} {
    variable pending
    if {$pending && [gdb_program alive] && ![gdb_program running]} {
        WriteMarks
    }
    return
}

# The conversations of the program's scripts: counted while they run (they
# may nest); the marks their requests changed are written as the last one
# ends, its error (a cut table) the conversation's when it had none.
proc ::gdb::intro::ConversationStarts {args} {
    variable conversations
    incr conversations
    return
}

proc ::gdb::intro::ConversationEnds {command code result operation} {
    variable conversations
    incr conversations -1
    if {$conversations == 0} {
        if {[catch {WriteWhenStopped} message] && $code == 0} {
            return -code error $message
        }
    }
    return
}

# Writes the namespace's marks into the stopped program: the entries, then
# the count, then one more change. More entries than the program holds: the
# first ones are written and the error says how many were left out.
proc ::gdb::intro::WriteMarks {} {
    variable pending
    variable chunk
    set pending 0
    if {[catch {gdb_eval_silent {(unsigned long)&telva_v2_trace_marks}} base]} {
        return -code error "The program has no trace marks (telva_v2_trace_marks): it is not linked with the run-time library"
    }
    set capacity [gdb_eval_silent \
        {sizeof(telva_v2_trace_marks.marks) / sizeof(telva_v2_trace_marks.marks[0])}]
    set marks [::v2::intro::marks]
    set count [llength $marks]
    set left 0
    if {$count > $capacity} {
        set left [expr {$count - $capacity}]
        set marks [lrange $marks 0 [expr {$capacity - 1}]]
        set count $capacity
    }
    for {set first 0} {$first < $count} {incr first $chunk} {
        set words [concat {*}[lrange $marks $first [expr {$first + $chunk - 1}]]]
        gdb_write_mem [expr {$base + 16 + 16 * $first}] [binary format i* $words]
    }
    gdb_execute "set var telva_v2_trace_marks.count = $count"
    gdb_execute "set var telva_v2_trace_marks.changes = telva_v2_trace_marks.changes + 1"
    # The program reads the marks as a slice starts: one running ends at
    # its delta cycle.
    if {[namespace which ::gdb::control::slice_changed] ne ""} {
        ::gdb::control::slice_changed
    }
    if {$left} {
        return -code error "[expr {$count + $left}] objects are traced, the program holds $capacity: $left are not recorded"
    }
    return
}
