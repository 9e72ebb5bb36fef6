# Package Document:Hooks: post hooks, the procedures that the program's hook
# generator writes while the user works (one file per hook in a hook
# directory, with a Loader.tcl that sources them; see the program's
# document/tcl/PostHooks.h for both formats).
#
#   hook NAME ARGUMENTS BODY
#       Called by a hook file, in the namespace its loader made: defines the
#       procedure NAME there and hands the hook (its non-blank body lines) to
#       the program's collection (::Document::addHookToCollection), so that
#       the generator adds to it rather than starting it again.
#   add_hook_namespace NAMESPACE
#       Called by a loader: the namespace holds hooks
#       (::Document::hookNamespaces lists them, once each).
#   ::Document::loadGeneratedHooks DIRECTORY
#       Sources DIRECTORY/Loader.tcl at global level when it exists.
#
# and what generated hook bodies call (DOC a document identifier):
#
#   getChild DOC TYPE    the live document of type TYPE that inherits from
#                        DOC (the one whose inheritance was set up last; an
#                        error when there is none)
#   getParent DOC TYPE   the document of type TYPE that DOC inherits from (an
#                        error when there is none)
#   logCommand DOC NAME, logVariableValue DOC NAME
#                        append {command DOC NAME}, or {variable DOC NAME
#                        VALUE} with the model variable's value, to
#                        ::Document::hookLog
#   $::main_doc          the main document's identifier
#
# The hook procedures are exported from ::Document, so that a loader's
# `namespace import ::Document::*` brings them into its namespace.

namespace eval ::Document {
    namespace export hook add_hook_namespace getChild getParent logCommand logVariableValue
    variable hookNamespaces {}
    variable hookLog {}
}

set ::main_doc [::Document::getMainDocument]

proc ::Document::hook {name arguments body} {
    set namespace [string trimright [uplevel 1 {namespace current}] :]
    proc ${namespace}::$name $arguments $body
    set lines {}
    foreach line [split $body \n] {
        if {[string trim $line] ne ""} {
            lappend lines $line
        }
    }
    ::Document::addHookToCollection $name [string trim $arguments] $lines
    return
}

proc ::Document::add_hook_namespace {namespace} {
    variable hookNamespaces
    if {$namespace ni $hookNamespaces} {
        lappend hookNamespaces $namespace
    }
    return
}

proc ::Document::loadGeneratedHooks {directory} {
    set loader [file join $directory Loader.tcl]
    if {[file exists $loader]} {
        uplevel #0 [list source $loader]
    }
    return
}

proc ::Document::getChild {docID type} {
    variable relations
    # The inheritance set up last first: the newest child of that type.
    for {set i [llength $relations]} {[incr i -1] >= 0} {} {
        lassign [lindex $relations $i] parent parentType child childType
        if {$parent == $docID && $childType eq $type && [IsLiveDocumentOfType $child $type]} {
            return $child
        }
    }
    foreach child [lreverse [::Document::getDocumentIDs]] {
        if {[::Document::getDocumentType $child] eq $type && [::Document::isChild $child $docID]} {
            return $child
        }
    }
    return -code error "Document $docID has no child of type $type"
}

proc ::Document::getParent {docID type} {
    foreach parent [::Document::getInheritedDocumentsIDs $docID] {
        if {[::Document::getDocumentType $parent] eq $type} {
            return $parent
        }
    }
    return -code error "Document $docID has no parent of type $type"
}

proc ::Document::logCommand {docID name} {
    variable hookLog
    lappend hookLog [list command $docID $name]
    return
}

proc ::Document::logVariableValue {docID name} {
    variable hookLog
    lappend hookLog [list variable $docID $name \
        [set [::Document::getModelVariableName $docID $name]]]
    return
}

# Whether DOC is a live document of type TYPE.
proc ::Document::IsLiveDocumentOfType {docID type} {
    expr {![catch {::Document::getDocumentType $docID} actual] && $actual eq $type}
}
