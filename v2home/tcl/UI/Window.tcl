# Package UI:Window: the windows of documents, as the program asks for them.
#
#   ::UI::create_view VIEWCLASS DOCID ?ARG ...?
#       Creates the view of document DOCID. VIEWCLASS is an [incr Tcl]
#       class (an object `VIEWCLASS #auto DOCID ?ARG ...?` is made at global
#       level) or a command (called as `VIEWCLASS DOCID ?ARG ...?`), loaded
#       first through the procedure index when it does not exist. Returns
#       the object's name, or what the command returns. A VIEWCLASS that is
#       neither is an error.
#   ::UI::create_dialog_view VIEWCLASS DOCID ?ARG ...?
#       The same for the view of a dialog document.
#   ::UI::create_help_about VIEWCLASS ?ARG ...?
#       The same for the about window, which belongs to no document
#       (::UI::HelpAbout is the library's own).
#   ::UI::raiseWindow PATH, ::UI::hideWindow PATH
#       Show and raise, or withdraw, the toplevel window that holds PATH.
#   ::UI::silentDestroyWidget PATH
#       Destroys PATH when it exists; never an error.
#   ::UI::open_file_command INITIALFILE TITLE TYPES
#       Asks for an existing file (Tk's open dialog; TYPES as its
#       -filetypes). Returns its path, or "" when cancelled.
#   ::UI::save_as_file_command INITIALFILE TITLE TYPES
#       Asks for a file to write (Tk's save dialog, which asks before an
#       existing file is replaced). Returns its path, or "" when cancelled.
#   ::UI::fitToScreen TOP WIDTH HEIGHT ?X Y?
#       Gives the toplevel TOP the size WIDTH x HEIGHT (at X,Y when given),
#       made smaller where the screen it opens on is smaller: the whole
#       window, its menu bar (which lies above the geometry's height)
#       included, stays on the screen, moved towards its top left corner
#       when it would reach past the right or the bottom edge. Once the
#       window is shown, what still reaches past the screen's right or bottom
#       edge (a menu bar or a window manager's frame taller than reckoned) is
#       taken off its size. Returns the geometry set.

namespace eval ::UI {}

proc ::UI::create_view {viewClass docID args} {
    return [::UI::CreateFrom $viewClass $docID {*}$args]
}

proc ::UI::create_dialog_view {viewClass docID args} {
    return [::UI::CreateFrom $viewClass $docID {*}$args]
}

proc ::UI::create_help_about {viewClass args} {
    return [::UI::CreateFrom $viewClass {*}$args]
}

# Makes an object of the class VIEWCLASS, or calls the command VIEWCLASS,
# with the arguments, at global level.
proc ::UI::CreateFrom {name args} {
    # View names are global: "v2::ui::X" is "::v2::ui::X", not a name in
    # ::UI.
    set viewClass $name
    if {![string match ::* $viewClass]} {
        set viewClass ::$viewClass
    }
    # A view of a library package not loaded yet is loaded through the
    # procedure index.
    if {[llength [info commands $viewClass]] == 0} {
        catch {auto_load $viewClass}
    }
    if {[llength [info commands ::itcl::is]] && [::itcl::is class $viewClass]} {
        return [uplevel #0 [list $viewClass #auto {*}$args]]
    }
    if {[llength [info commands $viewClass]] == 0} {
        return -code error "Unknown view \"$name\": it is neither a class nor a command"
    }
    return [uplevel #0 [list $viewClass {*}$args]]
}

proc ::UI::raiseWindow {path} {
    if {![winfo exists $path]} {
        return
    }
    set top [winfo toplevel $path]
    wm deiconify $top
    raise $top
    return
}

proc ::UI::hideWindow {path} {
    if {![winfo exists $path]} {
        return
    }
    wm withdraw [winfo toplevel $path]
    return
}

proc ::UI::silentDestroyWidget {path} {
    catch {destroy $path}
    return
}

proc ::UI::open_file_command {initialFile title types} {
    return [tk_getOpenFile {*}[::UI::FileDialogOptions $initialFile $title $types]]
}

proc ::UI::save_as_file_command {initialFile title types} {
    return [tk_getSaveFile {*}[::UI::FileDialogOptions $initialFile $title $types]]
}

proc ::UI::fitToScreen {top width height {x ""} {y ""}} {
    set screenWidth [winfo screenwidth $top]
    set screenHeight [winfo screenheight $top]
    # The menu bar's height: its font's line and the entries' padding.
    set menuHeight 0
    set menu [$top cget -menu]
    if {$menu ne "" && [winfo exists $menu]} {
        set menuHeight [expr {[font metrics [$menu cget -font] -linespace] + 10}]
    }
    set width [expr {min($width, $screenWidth)}]
    set height [expr {min($height, $screenHeight - $menuHeight)}]
    set geometry ${width}x${height}
    if {$x ne "" && $y ne ""} {
        set x [expr {max(0, min($x, $screenWidth - $width))}]
        set y [expr {max(0, min($y, $screenHeight - $menuHeight - $height))}]
        append geometry +$x+$y
    } elseif {$width == $screenWidth || $height == $screenHeight - $menuHeight} {
        append geometry +0+0
    }
    wm geometry $top $geometry
    bind $top <Map> [list ::UI::KeepOnScreen $top %W]
    return $geometry
}

# The toplevel TOP, shown: its size less what reaches past the screen's
# right and bottom edges (once: the binding goes).
proc ::UI::KeepOnScreen {top window} {
    if {$window ne $top} {
        return
    }
    bind $top <Map> {}
    update idletasks
    set right [expr {[winfo rootx $top] + [winfo width $top] - [winfo screenwidth $top]}]
    set below [expr {[winfo rooty $top] + [winfo height $top] - [winfo screenheight $top]}]
    if {$right > 0 || $below > 0} {
        wm geometry $top [expr {[winfo width $top] - max($right, 0)}]x[expr {
            [winfo height $top] - max($below, 0)}]
    }
}

# The options of Tk's file dialogs for the two commands above.
proc ::UI::FileDialogOptions {initialFile title types} {
    set options [list -title $title]
    if {$initialFile ne ""} {
        lappend options -initialdir [file dirname $initialFile] \
            -initialfile [file tail $initialFile]
    }
    if {[llength $types] > 0} {
        lappend options -filetypes $types
    }
    return $options
}

# The about window: the application's name, build and copyright (from the
# environment the program publishes), and a Close button. Shown again when
# it exists. Returns its path.
proc ::UI::HelpAbout {} {
    set window .helpAbout
    if {[winfo exists $window]} {
        ::UI::raiseWindow $window
        return $window
    }
    toplevel $window
    wm title $window "About"
    set name [::Application::getCurrentApplicationName]
    set lines [list $name]
    foreach variable {THIS_PRODUCT_BUILD_INFO THIS_PRODUCT_COPYRIGHT} {
        if {[info exists ::env($variable)]} {
            lappend lines $::env($variable)
        }
    }
    label $window.text -text [join $lines \n] -justify left -padx 12 -pady 12
    button $window.close -text Close -command [list destroy $window]
    pack $window.text -side top -fill both -expand 1
    pack $window.close -side bottom -pady 6
    return $window
}
