# Package Utilities:NsTree: a tree kept in a namespace, keyed by tree paths,
# for a local mirror of a tree that lives elsewhere (the model builder's items,
# src/library_manager/dorvelin/DorvelinClient.h).
#
#   ::Utilities::ns_tree::construct_basic_tree NS
#
# makes the namespace NS (replacing a tree made there before) holding the root
# node {.}, and in it the procedures below. A tree path is a list whose first
# element is "."; an item is {NAME {KIND ...}}, NAME the last element of its
# child's path and KIND "node" (a node whose children may be listed) or "leaf"
# (one that never has children). The data of a node is element 1 of the item
# that made it; the root's is empty.
#
# Queries:
#   does_node_exist PATH   1 when the tree holds PATH, else 0
#   has_children PATH      0 for a leaf, for a missing node and for a node
#                          listed as childless; else 1 (children listed, or
#                          not listed yet)
#   get_children PATH      the items under PATH, in order; empty when missing
#                          or not listed yet
#   get_node_data PATH     the node's data; empty when missing
#   get_tree_data          the paths whose children are listed, sorted: what a
#                          new source of the tree must list again
#
# Changes (the scripts the source sends are commands of these, evaluated in
# NS):
#   add_children PATH ITEMS   lists the children of PATH (made when missing,
#                             with its ancestors): each item becomes a node;
#                             a child that stays keeps its own listed
#                             children when its item is unchanged; children
#                             that go are removed with their subtrees
#   add_node PATH ITEM        makes or replaces one child of PATH's parent
#                             (PATH is the child's path)
#   remove_tree PATH          removes PATH and everything below it (the root
#                             only loses its children)
#   clear                     removes everything but the root
#
# After a change the tree calls, when they exist, NS::virtual_on_node_changed
# PATH (a node's children or data changed) or NS::virtual_on_tree_removed PATH
# (a subtree went). The procedures never evaluate a path, name or item.

namespace eval ::Utilities::ns_tree {}

proc ::Utilities::ns_tree::construct_basic_tree {ns} {
    if {![string match ::* $ns]} {
        set ns ::$ns
    }
    if {[namespace exists $ns]} {
        # The commands of the owner (the virtual_on_* callbacks) stay.
        foreach variable {nodes} {
            unset -nocomplain ${ns}::$variable
        }
    }
    namespace eval $ns {
        # Tree path -> {DATA LEAF LISTED CHILDREN}: LEAF 1 for a leaf,
        # LISTED 1 once the children are known, CHILDREN the items.
        variable nodes
        array set nodes {}
    }
    set ${ns}::nodes([list .]) [list {} 0 0 {}]
    foreach procedure {
        does_node_exist has_children get_children get_node_data get_tree_data
        add_children add_node remove_tree clear
    } {
        proc ${ns}::$procedure {*}[::Utilities::ns_tree::Template $procedure]
    }
    return $ns
}

# The arguments and body of each procedure of a tree; `variable nodes` is
# the tree's own array.
proc ::Utilities::ns_tree::Template {procedure} {
    switch -- $procedure {
        does_node_exist {
            return {{path} {
                variable nodes
                return [info exists nodes([::Utilities::ns_tree::Key $path])]
            }}
        }
        has_children {
            return {{path} {
                variable nodes
                set key [::Utilities::ns_tree::Key $path]
                if {![info exists nodes($key)]} {
                    return 0
                }
                lassign $nodes($key) data leaf listed children
                if {$leaf} {
                    return 0
                }
                return [expr {!$listed || [llength $children] > 0}]
            }}
        }
        get_children {
            return {{path} {
                variable nodes
                set key [::Utilities::ns_tree::Key $path]
                if {![info exists nodes($key)]} {
                    return {}
                }
                return [lindex $nodes($key) 3]
            }}
        }
        get_node_data {
            return {{path} {
                variable nodes
                set key [::Utilities::ns_tree::Key $path]
                if {![info exists nodes($key)]} {
                    return {}
                }
                return [lindex $nodes($key) 0]
            }}
        }
        get_tree_data {
            return {{} {
                variable nodes
                set listed {}
                foreach key [array names nodes] {
                    if {[lindex $nodes($key) 2] && ![lindex $nodes($key) 1]} {
                        lappend listed $key
                    }
                }
                return [lsort $listed]
            }}
        }
        add_children {
            return {{path items} {
                variable nodes
                set key [::Utilities::ns_tree::Key $path]
                ::Utilities::ns_tree::MakeNode nodes $key
                lassign $nodes($key) data leaf listed old
                set kept {}
                foreach item $old {
                    dict set kept [lindex $item 0] $item
                }
                set seen {}
                foreach item $items {
                    set name [lindex $item 0]
                    dict set seen $name 1
                    set child [::Utilities::ns_tree::Key [concat $key [list $name]]]
                    if {[dict exists $kept $name] && [dict get $kept $name] eq $item &&
                        [info exists nodes($child)]} {
                        continue
                    }
                    ::Utilities::ns_tree::RemoveBelow nodes $child
                    set nodes($child) [::Utilities::ns_tree::NodeOfItem $item]
                }
                foreach item $old {
                    set name [lindex $item 0]
                    if {![dict exists $seen $name]} {
                        set child [::Utilities::ns_tree::Key [concat $key [list $name]]]
                        ::Utilities::ns_tree::RemoveBelow nodes $child
                        unset -nocomplain nodes($child)
                    }
                }
                set nodes($key) [list $data $leaf 1 $items]
                ::Utilities::ns_tree::Tell [namespace current] virtual_on_node_changed $key
                return
            }}
        }
        add_node {
            return {{path item} {
                variable nodes
                set key [::Utilities::ns_tree::Key $path]
                if {[llength $key] < 2} {
                    return -code error "add_node needs a path below the root"
                }
                set parent [lrange $key 0 end-1]
                ::Utilities::ns_tree::MakeNode nodes $parent
                lassign $nodes($parent) data leaf listed children
                set item [lreplace $item 0 0 [lindex $key end]]
                set index -1
                set i 0
                foreach child $children {
                    if {[lindex $child 0] eq [lindex $key end]} {
                        set index $i
                        break
                    }
                    incr i
                }
                if {$index < 0} {
                    lappend children $item
                } else {
                    set children [lreplace $children $index $index $item]
                }
                ::Utilities::ns_tree::RemoveBelow nodes $key
                set nodes($key) [::Utilities::ns_tree::NodeOfItem $item]
                set nodes($parent) [list $data $leaf $listed $children]
                ::Utilities::ns_tree::Tell [namespace current] virtual_on_node_changed $parent
                return
            }}
        }
        remove_tree {
            return {{path} {
                variable nodes
                set key [::Utilities::ns_tree::Key $path]
                if {![info exists nodes($key)]} {
                    return
                }
                ::Utilities::ns_tree::RemoveBelow nodes $key
                if {[llength $key] == 1} {
                    set nodes($key) [list {} 0 0 {}]
                } else {
                    unset nodes($key)
                    set parent [lrange $key 0 end-1]
                    if {[info exists nodes($parent)]} {
                        lassign $nodes($parent) data leaf listed children
                        set left {}
                        foreach child $children {
                            if {[lindex $child 0] ne [lindex $key end]} {
                                lappend left $child
                            }
                        }
                        set nodes($parent) [list $data $leaf $listed $left]
                    }
                }
                ::Utilities::ns_tree::Tell [namespace current] virtual_on_tree_removed $key
                return
            }}
        }
        clear {
            return {{} {
                variable nodes
                array unset nodes
                set nodes([list .]) [list {} 0 0 {}]
                ::Utilities::ns_tree::Tell [namespace current] virtual_on_tree_removed [list .]
                return
            }}
        }
    }
}

# A path as the key of the array: its canonical list form.
proc ::Utilities::ns_tree::Key {path} {
    return [lrange $path 0 end]
}

# The node an item makes.
proc ::Utilities::ns_tree::NodeOfItem {item} {
    set data [lindex $item 1]
    set leaf [expr {[lindex $data 0] eq "leaf"}]
    return [list $data $leaf $leaf {}]
}

# Makes the node `key` of the array named `arrayName` when it is missing,
# with its ancestors; a made node has no data and unlisted children.
proc ::Utilities::ns_tree::MakeNode {arrayName key} {
    upvar 1 $arrayName nodes
    for {set i 0} {$i < [llength $key]} {incr i} {
        set part [lrange $key 0 $i]
        if {![info exists nodes($part)]} {
            set nodes($part) [list {} 0 0 {}]
        }
    }
}

# Removes every node below `key` (the node itself stays).
proc ::Utilities::ns_tree::RemoveBelow {arrayName key} {
    upvar 1 $arrayName nodes
    if {![info exists nodes($key)]} {
        return
    }
    set pending [list $key]
    while {[llength $pending] > 0} {
        set current [lindex $pending end]
        set pending [lrange $pending 0 end-1]
        foreach item [lindex $nodes($current) 3] {
            set child [lrange [concat $current [list [lindex $item 0]]] 0 end]
            if {[info exists nodes($child)]} {
                lappend pending $child
            }
        }
        if {$current ne $key} {
            unset nodes($current)
        }
    }
}

# Calls NS::name with the path when the owner made that command.
proc ::Utilities::ns_tree::Tell {ns name path} {
    if {[llength [info commands ${ns}::$name]] != 0} {
        ${ns}::$name $path
    }
}
