# Package gdb:console: the console of the simulated program. A user of the
# debugger types "telva REQUEST ARGUMENT..." (the gdb command of
# the host, tcl/gdb/telva_host; a simulation's console sends the lines its public
# interpreter does not know to this debugger, so "telva ..." typed there
# lands here too) to read and change the settings of the simulation that
# drives this debugger, watch, inspect and trace its objects, set its
# breakpoints on time and processes, save and load its breakpoints, list
# and choose its processes, evaluate in its public interpreter, show a
# location's code, and restart or quit it.
#
# Each request is one callback of the program that drives this debugger
# (::v2::simulation::NAME, src/simulation/SimulationSession.h), called
# with the request's words as they were typed. The requests that end or
# renew the run (quit, restart, resimulate) are posted; the others are
# waited for, and their answer is the request's answer (printed by the
# gdb command) or error.
#
#   request                        callback                       words
#   set OPTION VALUE               set_cmd                        as typed
#   show OPTION                    show_cmd                       as typed
#   watch ITEM...                  add_to_watch                   as typed
#   inspect EXPRESSION...          add_to_inspect                 the rest of
#                                                                 the line
#                                                                 as typed
#   delete_watch all|ITEM...       delete_watch                   as typed
#   trace ITEM...                  trace                          as typed
#   untrace ITEM...                untrace                        as typed
#   trace_transactions ARG...      trace_transactions             as typed
#   untrace_transactions ARG...    untrace_transactions           as typed
#   trace_bindings_methods ITEM... trace_bindings_methods         as typed
#   untrace_bindings_methods ITEM... untrace_bindings_methods     as typed
#   untrace_all_handles            untrace_all_handles            none
#   untrace_all_bindings_methods   untrace_all_bindings_methods   none
#   log_data ?PATH...?             log_data                       as typed
#   break_on_time MAGNITUDE UNIT ?RELATIVE?
#                                  break_on_time                  MAGNITUDE
#                                                                 UNIT
#                                                                 RELATIVE
#                                                                 (0 when
#                                                                 left out)
#   break_on_process PATH...       break_on_process               as typed
#   save_breakpoints FILE          save_breakpoints               as typed
#   load_breakpoints FILE          load_breakpoints               as typed
#   print_processes                print_processes                none
#   switch_to_process PATH         switch_to_process              as typed
#   convert_time_value MAGNITUDE ?UNIT?
#                                  convert_time_value             as typed
#   eval SCRIPT...                 public_eval                    the rest of
#                                                                 the line
#                                                                 as typed
#   go_to_code LOCATION...         go_to_code_results_received_callback
#                                                                 FILE LINE
#                                                                 of the
#                                                                 location
#                                                                 (gdb's
#                                                                 "info
#                                                                 line")
#   resimulate ARG...              resimulate (posted)            as typed
#   restart ARG...                 restart (posted)               as typed
#   quit ?N?                       quit (posted)                  N (1 when
#                                                                 left out:
#                                                                 the
#                                                                 simulation
#                                                                 quits; any
#                                                                 other, its
#                                                                 window
#                                                                 does)
#
# Public procedures:
#   ::gdb::console::telva TEXT
#       the request TEXT: its words as a Tcl list (braces and double
#       quotes group words). Answers the program's answer ("FILE:LINE" for
#       go_to_code, nothing for a posted request). Errors: the program's,
#       "usage: telva ..." for a request with the wrong words, the list of
#       requests for an unknown one, and "telva: no simulation drives this
#       debugger" without the program's connection

namespace eval ::gdb::console {
    # The requests: REQUEST -> {CALLBACK MIN MAX HOW USAGE}; MAX -1 for
    # any number of words; HOW "call" (waited for), "post", "join" (one
    # word, waited for), "time" (RELATIVE 0 added when left out)
    # or "code" (go_to_code); "join" sends the rest of the line as typed.
    variable requests {
        set                          {set_cmd 2 2 call {OPTION VALUE}}
        show                         {show_cmd 1 1 call OPTION}
        watch                        {add_to_watch 1 -1 call ITEM...}
        inspect                      {add_to_inspect 1 -1 join EXPRESSION...}
        delete_watch                 {delete_watch 1 -1 call all|ITEM...}
        trace                        {trace 1 -1 call ITEM...}
        untrace                      {untrace 1 -1 call ITEM...}
        trace_transactions           {trace_transactions 1 -1 call ARG...}
        untrace_transactions         {untrace_transactions 1 -1 call ARG...}
        trace_bindings_methods       {trace_bindings_methods 1 -1 call ITEM...}
        untrace_bindings_methods     {untrace_bindings_methods 1 -1 call ITEM...}
        untrace_all_handles          {untrace_all_handles 0 0 call {}}
        untrace_all_bindings_methods {untrace_all_bindings_methods 0 0 call {}}
        log_data                     {log_data 0 -1 call ?PATH...?}
        break_on_time                {break_on_time 2 3 time {MAGNITUDE UNIT ?RELATIVE?}}
        break_on_process             {break_on_process 1 -1 call PATH...}
        save_breakpoints             {save_breakpoints 1 1 call FILE}
        load_breakpoints             {load_breakpoints 1 1 call FILE}
        print_processes              {print_processes 0 0 call {}}
        switch_to_process            {switch_to_process 1 1 call PATH}
        convert_time_value           {convert_time_value 1 2 call {MAGNITUDE ?UNIT?}}
        eval                         {public_eval 1 -1 join SCRIPT...}
        go_to_code                   {go_to_code_results_received_callback 1 -1 code LOCATION...}
        resimulate                   {resimulate 0 -1 post ?ARG...?}
        restart                      {restart 0 -1 post ?ARG...?}
        quit                         {quit 0 1 post ?N?}
    }
}

proc ::gdb::console::telva {text} {
    variable requests
    if {[catch {llength $text}]} {
        return -code error "telva: the request is no list of words: $text"
    }
    set words [lassign $text request]
    if {$request eq "" || ![dict exists $requests $request]} {
        return -code error "usage: telva REQUEST ARGUMENT..., REQUEST one of:\
            [join [dict keys $requests] {, }]"
    }
    lassign [dict get $requests $request] callback min max how usage
    set count [llength $words]
    if {$count < $min || ($max >= 0 && $count > $max)} {
        return -code error [string trimright "usage: telva $request $usage"]
    }
    set connection [::gdb::session::program]
    if {$connection eq ""} {
        return -code error "telva: no simulation drives this debugger"
    }
    set command ::v2::simulation::$callback
    switch -exact -- $how {
        post {
            if {$request eq "quit" && $count == 0} {
                set words 1
            }
            ::gdb::session::Notify $command {*}$words
            return ""
        }
        join {
            # The rest of the line as typed, not its words.
            regexp {^\s*\S+\s*(.*?)\s*$} $text -> rest
            return [$connection call [list $command $rest]]
        }
        time {
            if {$count == 2} {
                lappend words 0
            }
            return [$connection call [list $command {*}$words]]
        }
        code {
            lassign [Line [join $words " "]] file line
            $connection call [list $command $file $line]
            return "$file:$line"
        }
    }
    return [$connection call [list $command {*}$words]]
}

# {FILE LINE} of gdb's location LOCATION (a function, FILE:LINE, *ADDRESS);
# an error when gdb knows no source line there.
proc ::gdb::console::Line {location} {
    if {[catch {gdb_execute -user "with filename-display absolute -- info line $location"} said]} {
        return -code error "telva: $said"
    }
    if {![regexp {Line ([0-9]+) of "([^"]*)"} $said -> line file]} {
        return -code error "telva: no source line is known for $location"
    }
    return [list $file $line]
}
