# What the scenarios run by the program telva as its start-up script
# (first-use.tcl, copied-workspace.tcl, live-simulate.tcl) share: sourced by
# them after tests/support/top-level.tcl, under a virtual X display.
#
# Sets the globals main (the main document), window (the main window's
# widget), windowDocument (its document) and failures (0).
#
#   endOnFailure SECONDS              a background error ends the program
#                                     with status 7, and a scenario that
#                                     takes more than V2_SCENARIO_LIMIT
#                                     seconds (SECONDS unless set) with
#                                     status 3
#   v DOC NAME, setv DOC NAME VALUE   a document variable, and a write of it
#   (pause and waitFor come from tests/support/top-level.tcl)
#   step NAME BODY                    runs BODY at the global level: "ok
#                                     NAME", or "FAILED NAME: WHY" and one
#                                     more failure when it raises WHY
#   check WHAT GOT EXPECTED           an error unless GOT is EXPECTED
#   viewOf CLASS                      the first view object of the class
#   documentsOfType TYPE              the documents of that type, in order
#   waitForDescriptions VIEW          serves events until no row of the tree
#                                     view VIEW says its description or
#                                     model body is being evaluated (the
#                                     window reads them aside), then its
#                                     idle callbacks

proc endOnFailure {seconds} {
    proc ::bgerror {message} {
        puts "FAILED background error: $message"
        exit 7
    }
    set limit [expr {[info exists ::env(V2_SCENARIO_LIMIT)] ? $::env(V2_SCENARIO_LIMIT) : $seconds}]
    after [expr {$limit * 1000}] {
        puts "FAILED timed out"
        exit 3
    }
}

set main [::Document::getMainDocument]
set window [set [::Document::getModelVariableName $main CurrentTopWindowWidgetName]]
set windowDocument [$window get_document_ID]
set failures 0

proc v {doc name} {
    return [set [::Document::getModelVariableName $doc $name]]
}
proc setv {doc name value} {
    set [::Document::getModelVariableName $doc $name] $value
}
proc step {name body} {
    if {[catch {uplevel #0 $body} message]} {
        puts "FAILED $name: $message"
        incr ::failures
    } else {
        puts "ok $name"
    }
    flush stdout
}
proc check {what got expected} {
    if {$got ne $expected} {
        error "$what: got \"$got\", expected \"$expected\""
    }
}
proc viewOf {class} {
    return [lindex [itcl::find objects -class $class] 0]
}
proc documentsOfType {type} {
    lsort -integer [lmap id [::Document::getDocumentIDs] {
        if {[::Document::getDocumentType $id] ne $type} continue
        set id
    }]
}

# Whether a row of the tree widget `tv` says it is being evaluated.
proc evaluatingRows {tv} {
    foreach entry [$tv find] {
        if {[string match "*(evaluating\u2026)" [$tv entry cget $entry -label]]} {
            return 1
        }
    }
    return 0
}
proc waitForDescriptions {view} {
    waitFor "!\[::evaluatingRows [list [$view component treeview]]\]" 120
    update idletasks
}
