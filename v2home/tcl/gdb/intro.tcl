# Package gdb:intro: the design namespace of the run inside the debugger,
# and the trace marks of the simulated program.
#
# At the program's elaboration stop (gdb:control tells every stop of its
# own) the design the run-time library described (the file named by
# V2SimulationDesignDescription in the program's environment) is made a
# design database with the program's types database:
#     v2_design write DESCRIPTION DESIGN --types TYPES
# the types database made first when it is missing:
#     v2_types_db import EXECUTABLE TYPES
# each tool run as one argument list (never through a shell); then the
# namespace is opened over it in this interpreter (package V2intro of the
# module lib/libv2_watch.so, src/systemc/DebuggerTracing.h), the watch
# evaluator's layout values (::v2::watch_layout) are set from the types
# database of the run (::v2::intro::layout; one holder, the module's, serves
# both packages), and the
# debuggee's interpreter gets ::pelmar_sc::tracing, through which its trace
# requests (package pelmar_sc:trace) reach the namespace. The marks of the
# namespace are written into the program's telva_v2_trace_marks
# (runtime/trace/TraceMarks.h) after each request, or once at the end of
# the conversation that made the requests (one batch of trace lines, one
# write), while the program is stopped, else at its next stop.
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
#       program's recorder (runtime/recording), unless ENVIRONMENT sets
#       them, V2_TYPES_DATABASE, the types database named here (written at
#       the elaboration stop, before anything can be traced), and
#       V2_RECORDER when gdb's environment has it
#   ::gdb::intro::stopped REASON
#       gdb:control's stop of that reason ("" for a stop not its own): at
#       "elaborated" the design is written and opened; marks waiting for a
#       stop are written
#   ::gdb::intro::status
#       {open DESIGN}, {failed MESSAGE} (the last elaboration stop's
#       problem) or {none {}}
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
    # Entries written into the program per gdb command.
    variable chunk 1024
    # Conversations of the program's scripts under way.
    variable conversations 0
}

pelmar_package_require gdb:conversation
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

proc ::gdb::intro::program_environment {environment} {
    set design [Setting $::gdb::intro::design V2_DESIGN_DATABASE]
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

proc ::gdb::intro::stopped {reason} {
    variable pending
    if {$reason eq "elaborated"} {
        Elaborated
    }
    if {$pending} {
        if {[catch {WriteMarks} message]} {
            puts stderr "telva_gdb: $message"
        }
    }
    return
}

# The executable gdb has loaded.
proc ::gdb::intro::Executable {} {
    set text [gdb_execute "python print(gdb.current_progspace().filename)"]
    return [string trimright $text "\n"]
}

proc ::gdb::intro::Elaborated {} {
    variable status
    set design [Setting $::gdb::intro::design V2_DESIGN_DATABASE]
    set types [Setting $::gdb::intro::types V2_TYPES_DATABASE]
    if {$design eq ""} {
        return
    }
    if {$types eq ""} {
        set status {failed {No types database is named (V2_TYPES_DATABASE)}}
        puts stderr "telva_gdb: [lindex $status 1]"
        return
    }
    set environment $::gdb::start::environment
    if {![dict exists $environment V2SimulationDesignDescription]} {
        set status {failed {The program's environment names no design description (V2SimulationDesignDescription)}}
        puts stderr "telva_gdb: [lindex $status 1]"
        return
    }
    set description [dict get $environment V2SimulationDesignDescription]
    if {[catch {
        if {![file exists $types]} {
            Run [Tool $::gdb::intro::typesTool V2_TYPES_DB v2_types_db] import \
                [ExecPath [Executable]] [ExecPath $types]
        }
        Run [Tool $::gdb::intro::designTool V2_DESIGN_TOOL v2_design] write \
            [ExecPath $description] [ExecPath $design] --types [ExecPath $types]
        LoadPackage
        ::v2::intro::open [ExecPath $design] [ExecPath $types]
    } message]} {
        set status [list failed $message]
        puts stderr "telva_gdb: the design of the run is not open: $message"
        return
    }
    set status [list open $design]
    # The watch evaluator reads the SystemC classes of this run's build.
    if {[llength [info commands ::v2::watch_layout]] &&
        [catch {::v2::watch_layout {*}[::v2::intro::layout]} message]} {
        puts stderr "telva_gdb: the watch layout is not set: $message"
    }
    [::gdb::conversation::interpreter] alias ::pelmar_sc::tracing ::gdb::intro::from_debuggee
    # A new run starts without marks.
    MarksChanged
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
        set hex [binary encode hex [binary format i* $words]]
        set address [expr {$base + 16 + 16 * $first}]
        gdb_execute "python gdb.selected_inferior().write_memory($address, bytes.fromhex('$hex'))"
    }
    gdb_execute "set var telva_v2_trace_marks.count = $count"
    gdb_execute "set var telva_v2_trace_marks.changes = telva_v2_trace_marks.changes + 1"
    if {$left} {
        return -code error "[expr {$count + $left}] objects are traced, the program holds $capacity: $left are not recorded"
    }
    return
}
