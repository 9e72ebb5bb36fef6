# Whether another client of the display can run Tcl in this program through
# Tk's send. Sourced by a probe of a program that runs under a virtual
# display; `sendProbe DIRECTORY DONE` starts two wish processes on the same
# display (a control application named telva_send_control, and a second
# interpreter that sends to it and then to this program, asking it to
# create DIRECTORY/reached) and returns; the program's own event loop goes
# on, and once the second interpreter is done DONE is called with the
# report appended as one more word, four lines:
#
#   control CODE ANSWER     the send to the control: "0 reached" shows that
#                           this display accepts sends at all
#   program CODE MESSAGE    the send to this program, by its name
#   listed  0|1             whether this program's name is among the
#                           display's interpreters (winfo interps)
#   reached 0|1             whether the file was created
#
# The helpers end within five minutes whatever happens.

proc sendProbe {directory done} {
    set name [tk appname]
    set control [file join $directory send-control.tcl]
    set sender [file join $directory send-sender.tcl]
    set result [file join $directory send-result]
    set marker [file join $directory reached]
    set ready [file join $directory send-control-ready]
    # The control says when its name is registered, and the sender waits
    # for that rather than looking at the display's interpreters meanwhile:
    # Tk lists an application's new name in the display's registry before
    # its window carries it, and a `winfo interps` in between takes the
    # name for a dead one's and removes it from the registry for good.
    set f [open $control w]
    puts $f {
        wm withdraw .
        tk appname telva_send_control
        update
        close [open [lindex $argv 0] w]
        after 300000 exit
    }
    close $f
    set f [open $sender w]
    puts $f {
        wm withdraw .
        lassign $argv name marker result ready
        set deadline [expr {[clock milliseconds] + 30000}]
        while {![file exists $ready] && [clock milliseconds] < $deadline} {
            after 100
        }
        set code [catch {send telva_send_control {set reached reached}} answer]
        set refused [catch {send $name [list exec touch $marker]} message]
        set listed [expr {$name in [winfo interps]}]
        catch {send -async telva_send_control exit}
        set f [open $result.part w]
        puts $f [list control $code $answer]
        puts $f [list program $refused $message]
        puts $f [list listed $listed]
        close $f
        file rename $result.part $result
        exit
    }
    close $f
    exec wish8.6 $control $ready &
    exec wish8.6 $sender $name $marker $result $ready &
    SendProbeWait $result $marker $done [expr {[clock milliseconds] + 50000}]
}

proc SendProbeWait {result marker done deadline} {
    if {![file exists $result]} {
        if {[clock milliseconds] < $deadline} {
            after 100 [list SendProbeWait $result $marker $done $deadline]
        } else {
            {*}$done "no result from the second interpreter"
        }
        return
    }
    set f [open $result]
    set report [string trimright [read $f] \n]
    close $f
    append report \n [list reached [file exists $marker]]
    {*}$done $report
}
