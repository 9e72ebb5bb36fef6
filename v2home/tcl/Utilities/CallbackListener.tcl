# Package Utilities:CallbackListener: callbacks registered per source (any
# word naming something that has events, such as a connection object) and
# called with the source, the event and its data when the source has news.

namespace eval ::Utilities::CallbackListener {
    # Source -> its callbacks (command prefixes), in registration order.
    variable listeners
    array set listeners {}
}

# Registers `callback` for the events of `source`. A callback already
# registered for the source is not added again. Returns nothing.
proc ::Utilities::CallbackListener::addNewListener {source callback} {
    variable listeners
    if {![info exists listeners($source)]} {
        set listeners($source) {}
    }
    if {$callback ni $listeners($source)} {
        lappend listeners($source) $callback
    }
    return
}

# Unregisters `callback` for `source`; nothing when it is not registered.
proc ::Utilities::CallbackListener::removeListener {source callback} {
    variable listeners
    if {![info exists listeners($source)]} {
        return
    }
    set index [lsearch -exact $listeners($source) $callback]
    if {$index >= 0} {
        set listeners($source) [lreplace $listeners($source) $index $index]
    }
    if {[llength $listeners($source)] == 0} {
        unset listeners($source)
    }
    return
}

# Forgets every callback of `source`.
proc ::Utilities::CallbackListener::removeAllListeners {source} {
    variable listeners
    unset -nocomplain listeners($source)
    return
}

# The callbacks registered for `source`, in registration order.
proc ::Utilities::CallbackListener::getListeners {source} {
    variable listeners
    if {[info exists listeners($source)]} {
        return $listeners($source)
    }
    return {}
}

# Calls every callback of `source` at global level as
# `{*}$callback $source $event $data`, in registration order. The callbacks
# registered when the call starts are called, unless one of them unregisters
# a later one. An error of one callback does not stop the others: it becomes
# a background error (bgerror) once the event loop runs again.
proc ::Utilities::CallbackListener::notify {source event data} {
    foreach callback [getListeners $source] {
        if {$callback ni [getListeners $source]} {
            continue
        }
        if {[catch {uplevel #0 [list {*}$callback $source $event $data]} message]} {
            after 0 [list error $message]
        }
    }
    return
}
