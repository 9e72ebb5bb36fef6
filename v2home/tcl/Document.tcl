# Package Document: the script-library side of the program's documents.
#
# Loaded by the program once its ::Document:: commands exist
# (pelmar_package_require Document). It gives the program:
#
#   ::Document::splitVariableName NAME
#       Splits the full name of a document variable,
#       "::document::Document<id>::<local>" (an array element written as
#       the array's name followed by "(<element>)"), into the three-element
#       list {<id> <prefix> <local>}: the document identifier in decimal, the
#       prefix of the local name ("Model_", "Enable_", "DisableReason_", or
#       "" for any other variable), and the name inside the workspace. Any
#       other name is an error.
#
#   ::Document::isChild CHILD PARENT
#       1 when document CHILD inherits, directly or through others, from
#       document PARENT; 0 otherwise (also for unknown documents).
#
# and, for record scripts (written by the program's Tcl recorder) and their
# replay:
#
#   ::Document::lastDocument(<type name>)
#       Set by the program to the identifier of the live document of that
#       type created last.
#   ::Document::deleteRelationsBeforeSet
#       Set to 1 by the program each time replay is enabled again: the next
#       setRelations starts a new list of relations.
#   ::Document::setRelations PARENT PARENTTYPE CHILD CHILDTYPE
#       Called by the program for every inheritance a document builder sets
#       up; kept in ::Document::relations as {PARENT PARENTTYPE CHILD
#       CHILDTYPE} lists.
#   ::Document::replayEnabledModel notifyListeners REPLAY_ENABLED|REPLAY_DISABLED
#       Called by the program when replay is enabled or disabled; tells the
#       listeners added with `replayEnabledModel addListener SCRIPT` (the
#       event is appended to the script; removeListener drops one) and
#       wakes the replay procedures.
#   ::Document::replayUpdateLastDocument RECORDED TYPE
#       A record script line written after every document creation: from
#       now on the recorded identifier RECORDED stands for the live document
#       of that type created last (the one the previous line created).
#   ::Document::replayCommand RECORDED INTERFACE ?KEY VALUE ...?
#   ::Document::replaySet RECORDED INTERFACE VALUE
#       Run a recorded command again, or write a recorded value (VALUE is
#       the value quoted as one list element) into the model variable of
#       the interface, in the live document the recorded identifier stands
#       for (an identifier never mapped stands for itself). Each first waits
#       until replay is enabled, that is until the work the previous line
#       caused (deferred commands included) is done, for at most
#       ::Document::replayWaitLimit milliseconds.
#
# The reading and writing of document files (package Document:File) and the
# post hooks (package Document:Hooks) are loaded with this package.

namespace eval ::Document {
    variable lastDocument
    array set lastDocument {}
    variable deleteRelationsBeforeSet 0
    variable relations {}
    # Recorded identifier -> live identifier.
    variable replayedDocument
    array set replayedDocument {}
    # Scripts told of replay changes; the last event told.
    variable replayListeners {}
    variable replayState REPLAY_ENABLED
    # Written to wake the replay procedures waiting for replay.
    variable replayTick 0
    # How long a replay line waits for replay to be enabled.
    variable replayWaitLimit 10000
}

# The program splits the name of every variable it traces at the variable's
# first write, hundreds as a window opens: string comparisons, not regular
# expressions (five times slower).
proc ::Document::splitVariableName {name} {
    set head document::Document
    set rest $name
    if {[string equal -length 2 $rest ::]} {
        set rest [string range $rest 2 end]
    }
    set end [string first :: $rest [string length $head]]
    set id [string range $rest [string length $head] [expr {$end - 1}]]
    set local [string range $rest [expr {$end + 2}] end]
    # The identifier: decimal digits without a leading zero; the local name:
    # not empty, no namespace separator, not starting with a colon.
    if {![string equal -length [string length $head] $rest $head] || $end < 0 || $id eq ""
            || [string trim $id 0123456789] ne "" || ([string index $id 0] eq "0" && $id ne "0")
            || $local eq "" || [string index $local 0] eq ":" || [string first :: $local] >= 0} {
        return -code error "\"$name\" is not the name of a document variable"
    }
    set prefix ""
    foreach candidate {Model_ Enable_ DisableReason_} {
        if {[string equal -length [string length $candidate] $local $candidate]} {
            set prefix $candidate
            break
        }
    }
    return [list $id $prefix $local]
}

proc ::Document::isChild {child parent} {
    if {[catch {::Document::getInheritedDocumentsIDs $child} ancestors]} {
        return 0
    }
    expr {$parent in $ancestors}
}

proc ::Document::setRelations {parent parentType child childType} {
    variable relations
    variable deleteRelationsBeforeSet
    if {$deleteRelationsBeforeSet} {
        set relations {}
        set deleteRelationsBeforeSet 0
    }
    lappend relations [list $parent $parentType $child $childType]
    return
}

proc ::Document::replayEnabledModel {subcommand args} {
    variable replayListeners
    variable replayState
    switch -- $subcommand {
        notifyListeners {
            if {[llength $args] != 1 || [lindex $args 0] ni {REPLAY_ENABLED REPLAY_DISABLED}} {
                return -code error "usage: ::Document::replayEnabledModel notifyListeners\
                    REPLAY_ENABLED|REPLAY_DISABLED"
            }
            set replayState [lindex $args 0]
            set ::Document::replayTick 1
            foreach script $replayListeners {
                uplevel #0 [linsert $script end $replayState]
            }
        }
        addListener {
            if {[llength $args] != 1} {
                return -code error "usage: ::Document::replayEnabledModel addListener script"
            }
            if {[lindex $args 0] ni $replayListeners} {
                lappend replayListeners [lindex $args 0]
            }
        }
        removeListener {
            if {[llength $args] != 1} {
                return -code error "usage: ::Document::replayEnabledModel removeListener script"
            }
            set replayListeners [lsearch -all -inline -exact -not $replayListeners [lindex $args 0]]
        }
        default {
            return -code error "unknown subcommand \"$subcommand\": must be addListener,\
                notifyListeners or removeListener"
        }
    }
    return
}

proc ::Document::replayUpdateLastDocument {recorded typeName} {
    variable lastDocument
    variable replayedDocument
    if {[info exists lastDocument($typeName)]} {
        set replayedDocument($recorded) $lastDocument($typeName)
    }
    return
}

# The live document a recorded identifier stands for.
proc ::Document::LiveDocument {recorded} {
    variable replayedDocument
    if {[info exists replayedDocument($recorded)]} {
        return $replayedDocument($recorded)
    }
    return $recorded
}

# Waits, in the event loop, until replay is enabled: wakes at every replay
# event and every 10 ms.
proc ::Document::WaitForReplay {} {
    variable replayWaitLimit
    set deadline [expr {[clock milliseconds] + $replayWaitLimit}]
    while {![::Document::isReplayEnabled]} {
        if {[clock milliseconds] >= $deadline} {
            return -code error "Replay was not enabled within $replayWaitLimit ms"
        }
        set tick [after 10 [list set ::Document::replayTick 1]]
        vwait ::Document::replayTick
        after cancel $tick
    }
    return
}

proc ::Document::replayCommand {recorded interfaceName args} {
    WaitForReplay
    ::Document::runCommand [LiveDocument $recorded] $interfaceName {*}$args
}

proc ::Document::replaySet {recorded interfaceName value} {
    WaitForReplay
    set variable [::Document::getModelVariableName [LiveDocument $recorded] $interfaceName]
    set $variable [lindex $value 0]
    return
}

pelmar_package_require Document:File
pelmar_package_require Document:Hooks
