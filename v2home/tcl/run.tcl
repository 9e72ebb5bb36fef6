# The analysis viewer's start-up file: Tk's rc file, sourced by the program
# (telva_analysis) once its main document is built.
#
#   telva_analysis [simulation_directory] [simulation_directory2]
#                  [-session session-path] [-help]
#
# The command line arrives in ::libc_argv (the program's name first). This
# file reads it and opens a stand-alone analysis window with the main
# document's "OpenNewAnalysisWindowCommand": the first directory as side A,
# the second as side B, the session to load. "-help" prints the program's
# usage (the program prints it itself when V2_HELP_REQUESTED is set, which
# the launcher bin/analysis_viewer does). A wrong command line prints the
# usage's first line and ends with status 2; a directory that does not
# exist is reported and opened all the same (its side shows no data until
# it is corrected in the window).

namespace eval ::v2::analysis_viewer {}

# The options and directories of a command line (without the program's
# name): a dictionary with "directories", "session" and "help"; an error
# for an unknown option, a -session without its path or a third directory.
proc ::v2::analysis_viewer::parseArguments {words} {
    set result [dict create directories {} session "" help 0]
    for {set i 0} {$i < [llength $words]} {incr i} {
        set word [lindex $words $i]
        switch -glob -- $word {
            -help - --help - -h {
                dict set result help 1
            }
            -session {
                if {$i + 1 >= [llength $words]} {
                    return -code error "-session needs the path of a session"
                }
                dict set result session [lindex $words [incr i]]
            }
            -* {
                return -code error "unknown option \"$word\""
            }
            default {
                if {[llength [dict get $result directories]] == 2} {
                    return -code error "at most two simulation directories can be compared"
                }
                dict lappend result directories $word
            }
        }
    }
    return $result
}

# Opens the window of the command line; ends the process on a wrong one.
proc ::v2::analysis_viewer::start {} {
    set words [lrange $::libc_argv 1 end]
    if {[catch {parseArguments $words} arguments]} {
        puts stderr "telva_analysis: $arguments"
        puts stderr "usage: telva_analysis \[simulation_directory\] \[simulation_directory2\]\
            \[-session session-path\] \[-help\]"
        exit 2
    }
    if {[dict get $arguments help]} {
        # The program prints its usage when asked through the environment.
        set ::env(V2_HELP_REQUESTED) 1
        catch {exec [info nameofexecutable] >@ stdout 2>@ stderr}
        exit 0
    }
    lassign [dict get $arguments directories] first second
    foreach directory [list $first $second] {
        if {$directory ne "" && ![file isdirectory $directory]} {
            puts stderr "telva_analysis: $directory: no such simulation directory"
        }
    }
    pelmar_package_require v2:ui:analysis:window:AnalysisWindow
    # The stand-alone viewer's look: the flat theme where there is one (a
    # theme is the whole program's, so an analysis window inside telva keeps
    # telva's).
    if {"clam" in [ttk::style theme names]} {
        ttk::style theme use clam
        ttk::style configure Bar.TButton -padding {3 1}
    }
    if {[catch {
        ::Document::runCommand [::Document::getMainDocument] OpenNewAnalysisWindowCommand \
            SimulationDirectory $first SecondSimulationDirectory $second \
            SavedSessionPath [dict get $arguments session] IsStandAloneArg 1
    } message]} {
        puts stderr "telva_analysis: cannot open the analysis window: $message"
        exit 1
    }
    return
}

::v2::analysis_viewer::start
