#!/usr/bin/env tclsh
# The stand-in of the installation's waveform viewer (the real one is a Java
# program). The program starts it through jre/bin/java:
#
#   jre/bin/java -DTELVA_GENERIC_DIR=DIR -DV2_BASIC_ARCH=ARCH COM.owz.Main
#
# It records its arguments and V2_BOOTSTRAP_FILE_NAME, connects back to the
# program (MASTER_SERVER_HOST, MASTER_SERVER_PORT, MASTER_SERVER_SECRET) as a
# connection of type "Wave", and answers the program's requests from its
# state: the waves of each simulation document, their signals, names files,
# times and flags. With a display (DISPLAY set and Tk loadable) each wave is
# a window listing its signals, placed in the middle of the screen;
# closing one destroys the wave and calls ::wave::on_destroyed NAME back in
# the program, as every destruction of a wave does. It ends when the
# program's connection closes.
#
# Requests are written in the viewer's grammar (src/companions/wave/
# WaveMessages.h): each is a static call ("scall") or an object call
# ("ocall") of one of the classes below, its arguments expressions ("string",
# "null", "int", "long", "double", "array", "new", nested calls). An unknown
# class, method or descriptor, a malformed expression and a wave name the
# viewer does not know are errors, which the program receives as the call's
# error.
#
#   COM/owz/wfe/RemoteInterface (static)
#     Wave NAME DOCUMENT DIRECTORY FILE        a new wave; answers NAME
#     getWave NAME                             the wave (the target of object
#                                              calls)
#     get_wave_info_list                       {NAME FILE DOCUMENT} per wave,
#     get_wave_info_list_viewing_simulation D  in order of creation (all, or
#                                              those of document D)
#     set_acquire_mode MODE                    kept
#     destroy_waves {NAME...}                  the known ones destroyed
#     refresh_waves_viewing_simulation D ...   the nine values kept for D
#     destroy_waves_viewing_simulation D       D's waves destroyed
#     sync_time_waves D A B C                  kept for D
#     prepare_for_resimulate D DIR LE RLZ      kept for D; D's waves cleared
#     reacquire D {SIGNAL...}                  D's waves get these signals
#   COM/owz/wfe/RemoteInterface$Wave (object calls on a wave)
#     clear, run_command TEXT, set_runtime T, hide, show, save (the signal
#     names into the wave's file, one a line), do_zoom A B, refresh, resort
#     (signals sorted), reacquire {SIGNAL...} (replaces), acquire
#     {SIGNAL...} (appends), REVIEW_THIS_FUNCTION_save PATH (names into
#     PATH), REVIEW_THIS_FUNCTION_load PATH (names from PATH), enableDatabase
#
# A signal is a "new" expression of COM/owz/wfe/sim/SignalDescription whose
# first argument is the signal's name. Its value argument is built of "new"
# expressions of the value classes and the static call
# COM/owz/Quorvidel/csc/CscIO createNonCompoundObjectValue (a leaf value).
#
# With V2_WAVE_VIEWER_LOG naming a file, the viewer appends to it the lines
# "arguments ARGS" and "bootstrap NAME" at its start, then "request R" for
# every request it receives (line ends written \n, backslashes doubled).
# ::viewer::state NAME answers a wave's state as a dictionary, for tests.

set home [file dirname [file dirname [file normalize [info script]]]]
if {![info exists ::env(V2_HOME)] || $::env(V2_HOME) eq ""} {
    set ::env(V2_HOME) $home
}
source [file join $home tcl Basics init.tcl]
pelmar_package_require Application
pelmar_package_require Net:Ipc:CommonSlave

namespace eval ::viewer {
    # The command line and the bootstrap file name it was started with.
    variable arguments $::argv
    variable bootstrap ""
    if {[info exists ::env(V2_BOOTSTRAP_FILE_NAME)]} {
        set bootstrap $::env(V2_BOOTSTRAP_FILE_NAME)
    }
    # Wave name -> dictionary (document directory file signals commands
    # runtime shown zoom refreshes database window).
    variable waves
    array set waves {}
    # The wave names in order of creation.
    variable order {}
    # Per document: the last refresh, sync and prepare values.
    variable refreshed
    variable synced
    variable prepared
    array set refreshed {}
    array set synced {}
    array set prepared {}
    variable acquireMode ""
    # 1 when Tk is loaded; the windows are numbered.
    variable tk 0
    variable lastWindow 0
    variable connection ""
    variable logChannel ""

    # The methods and their descriptors.
    variable static {
        Wave {(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)Ljava/lang/String;}
        getWave {(Ljava/lang/String;)LCOM/owz/wfe/RemoteInterface$Wave;}
        get_wave_info_list {()Ljava/lang/String;}
        get_wave_info_list_viewing_simulation {(I)Ljava/lang/String;}
        set_acquire_mode {(Ljava/lang/String;)V}
        destroy_waves {([Ljava/lang/String;)V}
        refresh_waves_viewing_simulation {(IJJJDJLjava/lang/String;DI)V}
        destroy_waves_viewing_simulation {(I)V}
        sync_time_waves {(IJJJ)V}
        prepare_for_resimulate {(ILjava/lang/String;II)V}
        reacquire {(I[LCOM/owz/wfe/sim/SignalDescription;)V}
    }
    variable object {
        clear {()V}
        run_command {(Ljava/lang/String;)V}
        set_runtime {(J)V}
        hide {()V}
        show {()V}
        save {()V}
        do_zoom {(JJ)V}
        refresh {()V}
        resort {()V}
        reacquire {([LCOM/owz/wfe/sim/SignalDescription;)V}
        acquire {([LCOM/owz/wfe/sim/SignalDescription;)V}
        REVIEW_THIS_FUNCTION_save {(Ljava/lang/String;)V}
        REVIEW_THIS_FUNCTION_load {(Ljava/lang/String;)V}
        enableDatabase {()V}
    }
}

# ---- Requests ---------------------------------------------------------------------------

# A static call of the program: {scall CLASS METHOD DESCRIPTOR ARGUMENT...}.
proc scall {class method descriptor args} {
    ::viewer::Log request [list scall $class $method $descriptor {*}$args]
    return [::viewer::StaticCall $class $method $descriptor $args]
}

# An object call of the program: {ocall TARGET CLASS METHOD DESCRIPTOR ARGUMENT...}.
proc ocall {target class method descriptor args} {
    ::viewer::Log request [list ocall $target $class $method $descriptor {*}$args]
    return [::viewer::ObjectCall $target $class $method $descriptor $args]
}

# The value of one argument expression: texts and numbers as themselves,
# null as the empty text, arrays as lists, constructions as dictionaries.
proc ::viewer::Value {expression} {
    set kind [lindex $expression 0]
    switch -- $kind {
        string {
            if {[llength $expression] != 2} {
                error "Malformed text: $expression"
            }
            return [lindex $expression 1]
        }
        null {
            if {[llength $expression] != 1} {
                error "Malformed null: $expression"
            }
            return ""
        }
        int - long - double {
            set value [lindex $expression 1]
            set ok [expr {[llength $expression] == 2 && (
                $kind eq "int" ? [string is integer -strict $value] :
                $kind eq "long" ? [string is wideinteger -strict $value] :
                [string is double -strict $value])}]
            if {!$ok} {
                error "Malformed $kind: $expression"
            }
            return $value
        }
        array {
            return [lmap element [lrange $expression 2 end] {Value $element}]
        }
        new {
            return [dict create class [lindex $expression 1] \
                        arguments [lmap a [lrange $expression 3 end] {Value $a}]]
        }
        scall {
            return [StaticCall {*}[lrange $expression 1 3] [lrange $expression 4 end]]
        }
        ocall {
            return [ObjectCall {*}[lrange $expression 1 4] [lrange $expression 5 end]]
        }
    }
    error "Malformed expression: $expression"
}

# Checks a method's descriptor against the table `table` of `class`.
proc ::viewer::Method {table class method descriptor} {
    if {![dict exists $table $method] || [dict get $table $method] ne $descriptor} {
        error "No method $method$descriptor in $class"
    }
}

proc ::viewer::StaticCall {class method descriptor arguments} {
    variable static
    if {$class eq "COM/owz/Quorvidel/csc/CscIO"} {
        return [ValueFactory $method $descriptor $arguments]
    }
    if {$class ne "COM/owz/wfe/RemoteInterface"} {
        error "No class $class"
    }
    Method $static $class $method $descriptor
    set values [lmap a $arguments {Value $a}]
    return [Static_$method {*}$values]
}

# The acquisition values' one static factory (the other value classes are
# made with "new"): a leaf value, kept as the dictionary of its arguments.
proc ::viewer::ValueFactory {method descriptor arguments} {
    set expected {(Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;)LCOM/owz/Quorvidel/csc/CscIO$CscNonCompoundObjectValue;}
    if {$method ne "createNonCompoundObjectValue" || $descriptor ne $expected} {
        error "No method $method$descriptor in COM/owz/Quorvidel/csc/CscIO"
    }
    return [dict create class {COM/owz/Quorvidel/csc/CscIO$CscNonCompoundObjectValue} \
                arguments [lmap a $arguments {Value $a}]]
}

proc ::viewer::ObjectCall {target class method descriptor arguments} {
    variable object
    if {$class ne {COM/owz/wfe/RemoteInterface$Wave}} {
        error "No class $class"
    }
    Method $object $class $method $descriptor
    set name [Value $target]
    set values [lmap a $arguments {Value $a}]
    set result [Wave_$method $name {*}$values]
    Show $name
    return $result
}

# ---- Static methods -----------------------------------------------------------------------

proc ::viewer::Static_Wave {name document directory file} {
    variable waves
    variable order
    if {[info exists waves($name)]} {
        error "A wave named $name exists."
    }
    set waves($name) [dict create document $document directory $directory file $file \
                          signals {} commands {} runtime 0 shown 1 zoom {} refreshes 0 \
                          database 0 window ""]
    lappend order $name
    Show $name
    return $name
}

proc ::viewer::Static_getWave {name} {
    Require $name
    return $name
}

proc ::viewer::Static_get_wave_info_list {} {
    variable waves
    variable order
    return [lmap name $order {Info $name}]
}

proc ::viewer::Static_get_wave_info_list_viewing_simulation {document} {
    variable waves
    variable order
    set list {}
    foreach name $order {
        if {[dict get $waves($name) document] == $document} {
            lappend list [Info $name]
        }
    }
    return $list
}

proc ::viewer::Static_set_acquire_mode {mode} {
    variable acquireMode $mode
    return
}

proc ::viewer::Static_destroy_waves {names} {
    variable waves
    foreach name $names {
        if {[info exists waves($name)]} {
            Destroy $name
        }
    }
    return
}

proc ::viewer::Static_refresh_waves_viewing_simulation {document args} {
    variable refreshed
    set refreshed($document) $args
    return
}

proc ::viewer::Static_destroy_waves_viewing_simulation {document} {
    variable waves
    variable order
    foreach name $order {
        if {[dict get $waves($name) document] == $document} {
            Destroy $name
        }
    }
    return
}

proc ::viewer::Static_sync_time_waves {document args} {
    variable synced
    set synced($document) $args
    return
}

proc ::viewer::Static_prepare_for_resimulate {document directory littleEndian leadingZeroes} {
    variable prepared
    variable waves
    variable order
    set prepared($document) [list $directory $littleEndian $leadingZeroes]
    foreach name $order {
        if {[dict get $waves($name) document] == $document} {
            dict set waves($name) signals {}
            Show $name
        }
    }
    return
}

proc ::viewer::Static_reacquire {document signals} {
    variable waves
    variable order
    foreach name $order {
        if {[dict get $waves($name) document] == $document} {
            dict set waves($name) signals [SignalNames $signals]
            Show $name
        }
    }
    return
}

# ---- Methods of a wave ----------------------------------------------------------------------

proc ::viewer::Wave_clear {name} {
    variable waves
    dict set waves($name) signals {}
    return
}

proc ::viewer::Wave_run_command {name command} {
    variable waves
    dict lappend waves($name) commands $command
    return
}

proc ::viewer::Wave_set_runtime {name runtime} {
    variable waves
    dict set waves($name) runtime $runtime
    return
}

proc ::viewer::Wave_hide {name} {
    variable waves
    dict set waves($name) shown 0
    return
}

proc ::viewer::Wave_show {name} {
    variable waves
    dict set waves($name) shown 1
    return
}

proc ::viewer::Wave_save {name} {
    variable waves
    WriteNames [dict get $waves($name) file] [dict get $waves($name) signals]
    return
}

proc ::viewer::Wave_do_zoom {name first second} {
    variable waves
    dict set waves($name) zoom [list $first $second]
    return
}

proc ::viewer::Wave_refresh {name} {
    variable waves
    dict incr waves($name) refreshes
    return
}

proc ::viewer::Wave_resort {name} {
    variable waves
    dict set waves($name) signals [lsort [dict get $waves($name) signals]]
    return
}

proc ::viewer::Wave_reacquire {name signals} {
    variable waves
    dict set waves($name) signals [SignalNames $signals]
    return
}

proc ::viewer::Wave_acquire {name signals} {
    variable waves
    dict set waves($name) signals [concat [dict get $waves($name) signals] [SignalNames $signals]]
    return
}

proc ::viewer::Wave_REVIEW_THIS_FUNCTION_save {name path} {
    variable waves
    WriteNames $path [dict get $waves($name) signals]
    return
}

proc ::viewer::Wave_REVIEW_THIS_FUNCTION_load {name path} {
    variable waves
    set channel [open $path]
    set names [split [string trimright [read $channel] \n] \n]
    close $channel
    dict set waves($name) signals $names
    return
}

proc ::viewer::Wave_enableDatabase {name} {
    variable waves
    dict set waves($name) database 1
    return
}

# ---- State --------------------------------------------------------------------------------

# A wave's state as a dictionary (see the waves array); an error for a name
# the viewer does not know.
proc ::viewer::state {name} {
    variable waves
    Require $name
    return [dict remove $waves($name) window]
}

# An error unless a wave of that name exists.
proc ::viewer::Require {name} {
    variable waves
    if {![info exists waves($name)]} {
        error "No wave named \"$name\"."
    }
}

# The entry of the wave-info lists: name, wave file, document identifier.
proc ::viewer::Info {name} {
    variable waves
    return [list $name [dict get $waves($name) file] [dict get $waves($name) document]]
}

# The names of signal descriptions (the first argument of each).
proc ::viewer::SignalNames {signals} {
    return [lmap signal $signals {lindex [dict get $signal arguments] 0}]
}

# Writes the names to `path`, one a line.
proc ::viewer::WriteNames {path names} {
    set channel [open $path w]
    foreach name $names {
        puts $channel $name
    }
    close $channel
}

# Forgets the wave, closes its window and tells the program.
proc ::viewer::Destroy {name} {
    variable waves
    variable order
    set window [dict get $waves($name) window]
    unset waves($name)
    set order [lsearch -all -inline -exact -not $order $name]
    if {$window ne "" && [winfo exists $window]} {
        destroy $window
    }
    Tell ::wave::on_destroyed $name
}

# Posts a callback to the program (after the answer of the request running).
proc ::viewer::Tell {args} {
    variable connection
    if {$connection ne ""} {
        catch {$connection callWhenPossible $args}
    }
}

# ---- Windows ------------------------------------------------------------------------------

# Shows the wave's state in its window (made on first use); nothing without
# Tk or for a wave that is gone.
proc ::viewer::Show {name} {
    variable tk
    variable waves
    variable lastWindow
    if {!$tk || ![info exists waves($name)]} {
        return
    }
    set window [dict get $waves($name) window]
    if {$window eq "" || ![winfo exists $window]} {
        set window .wave[incr lastWindow]
        toplevel $window
        wm title $window $name
        listbox $window.signals -width 60 -height 16
        pack $window.signals -fill both -expand 1
        Place $window $lastWindow
        wm protocol $window WM_DELETE_WINDOW [list ::viewer::Closed $name]
        dict set waves($name) window $window
    }
    $window.signals delete 0 end
    foreach signal [dict get $waves($name) signals] {
        $window.signals insert end $signal
    }
    if {[dict get $waves($name) shown]} {
        wm deiconify $window
    } else {
        wm withdraw $window
    }
}

# Places a new wave window (the count-th) in the middle of the screen,
# where the program's main window lies, each next one a little lower and
# to the right, rather than over the main window's menus in a corner
# (where a screen without a window manager puts it). A window manager may
# place it otherwise.
proc ::viewer::Place {window count} {
    update idletasks
    set width [winfo reqwidth $window]
    set height [winfo reqheight $window]
    set step [expr {(($count - 1) % 8) * 24}]
    set x [expr {max(0, ([winfo screenwidth $window] - $width) / 2 + $step)}]
    set y [expr {max(0, ([winfo screenheight $window] - $height) / 2 + $step)}]
    wm geometry $window +$x+$y
}

# The user closed a wave's window.
proc ::viewer::Closed {name} {
    variable waves
    if {[info exists waves($name)]} {
        Destroy $name
    }
}

# ---- Start --------------------------------------------------------------------------------

# Appends one line to the log file, if any.
proc ::viewer::Log {kind text} {
    variable logChannel
    if {$logChannel ne ""} {
        puts $logChannel "$kind [string map [list \\ \\\\ \n \\n \r \\r] $text]"
        flush $logChannel
    }
}

proc ::viewer::main {} {
    variable arguments
    variable bootstrap
    variable logChannel
    variable connection
    variable tk
    if {[info exists ::env(V2_WAVE_VIEWER_LOG)] && $::env(V2_WAVE_VIEWER_LOG) ne ""} {
        set logChannel [open $::env(V2_WAVE_VIEWER_LOG) a]
        fconfigure $logChannel -encoding utf-8
    }
    Log arguments $arguments
    Log bootstrap $bootstrap
    if {[info exists ::env(DISPLAY)] && $::env(DISPLAY) ne ""} {
        # Tk reads its own options from ::argv: it gets none.
        set saved $::argv
        set ::argv {}
        set tk [expr {![catch {package require Tk}]}]
        set ::argv $saved
        if {$tk} {
            wm withdraw .
        }
    }
    ::Application::initCurrentApplication Wave
    if {[catch {::Net::Ipc::CommonSlave::create_slave_ipc} connection]} {
        puts stderr "wave_viewer: $connection"
        exit 2
    }
    vwait forever
}

::viewer::main
