# Package v2:ui:analysis:window:SaveSession: the view of the save-session
# dialog of an analysis window.
#
#   ::v2::ui::analysis::window::SaveSession DOCID
#       The program calls it through ::UI::create_dialog_view for the dialog
#       document DOCID, built under the analysis window whose session is to
#       be saved. Makes the dialog's toplevel (its path goes into the
#       dialog's "WidgetName") and returns the path.
#
# The dialog edits the dialog document's "SessionName" and
# "TargetSaveDirectory" (a directory chooser helps with the second) and
# shows where the session will be written: <directory>/<name>.ans. OK checks
# what the program would silently refuse (an empty name, a name with a "/",
# a directory that does not exist) and says so, asks before an existing
# session of that name is replaced, then runs the window's
# "SaveAnalysisSessionCommand" and closes the dialog. Cancel, Escape and the
# window manager's close run the dialog's "DestroyCommand".
#
# The dialog holds its document (::Document::lockDocument) while it is
# shown and lets it go when its toplevel is destroyed.

namespace eval ::v2::ui::analysis::window::saveSession {}

# Builds the save-session dialog of the dialog document DOCID (see above),
# locks the document; returns the toplevel's path.
proc ::v2::ui::analysis::window::SaveSession {docID} {
    set n 0
    while {[winfo exists .saveSession$n]} {
        incr n
    }
    set top .saveSession$n
    toplevel $top -class SaveSessionDialog
    wm title $top [set [::Document::getModelVariableName $docID Title]]
    set parent [set [::Document::getModelVariableName $docID ParentWidgetName]]
    if {$parent ne "" && [winfo exists $parent]} {
        wm transient $top [winfo toplevel $parent]
    }
    ::Document::lockDocument $docID
    set name [::Document::getModelVariableName $docID SessionName]
    set directory [::Document::getModelVariableName $docID TargetSaveDirectory]

    set f [ttk::frame $top.body -padding 10]
    ttk::label $f.nameLabel -text "Session name"
    ttk::entry $f.name -textvariable $name -width 40
    ttk::label $f.directoryLabel -text "Directory"
    ttk::entry $f.directory -textvariable $directory -width 40
    ttk::button $f.choose -text "\u2026" -width 3 \
        -command [list ::v2::ui::analysis::window::saveSession::ChooseDirectory $docID $top]
    ttk::label $f.target -foreground #505050
    grid $f.nameLabel $f.name - -sticky w -pady 2
    grid $f.directoryLabel $f.directory $f.choose -sticky w -pady 2
    grid $f.target - - -sticky w -pady {6 0}
    grid configure $f.name $f.directory -sticky ew
    grid columnconfigure $f 1 -weight 1
    set buttons [ttk::frame $top.buttons -padding {10 0 10 10}]
    ttk::button $buttons.ok -text OK -default active \
        -command [list ::v2::ui::analysis::window::saveSession::Ok $docID $top]
    ttk::button $buttons.cancel -text Cancel \
        -command [list ::v2::ui::analysis::window::saveSession::Cancel $docID]
    pack $buttons.cancel $buttons.ok -side right -padx {6 0}
    pack $f -side top -fill both -expand 1
    pack $buttons -side top -fill x

    bind $top <Return> [list ::v2::ui::analysis::window::saveSession::Ok $docID $top]
    bind $top <KP_Enter> [list ::v2::ui::analysis::window::saveSession::Ok $docID $top]
    bind $top <Escape> [list ::v2::ui::analysis::window::saveSession::Cancel $docID]
    wm protocol $top WM_DELETE_WINDOW [list ::v2::ui::analysis::window::saveSession::Cancel $docID]
    set shows [list ::v2::ui::analysis::window::saveSession::ShowTarget $docID $f.target]
    foreach variable [list $name $directory] {
        trace add variable $variable write $shows
    }
    bind $top <Destroy> [list ::v2::ui::analysis::window::saveSession::Forget $docID $top %W \
                             [list $name $directory] $shows]
    ::v2::ui::analysis::window::saveSession::ShowTarget $docID $f.target
    set [::Document::getModelVariableName $docID WidgetName] $top
    focus $f.name
    return $top
}

# The text under the entries: where the session goes.
proc ::v2::ui::analysis::window::saveSession::ShowTarget {docID label args} {
    if {![winfo exists $label]} {
        return
    }
    set name [string trim [Value $docID SessionName]]
    set directory [Value $docID TargetSaveDirectory]
    if {$name eq ""} {
        $label configure -text "Saved as <directory>/<session name>.ans"
    } else {
        $label configure -text "Saved as [file join $directory $name.ans]"
    }
    return
}

# The value of DOCID's model variable NAME.
proc ::v2::ui::analysis::window::saveSession::Value {docID name} {
    return [set [::Document::getModelVariableName $docID $name]]
}

# Lets the user pick an existing directory and writes it to DOCID's
# "TargetSaveDirectory"; a cancelled chooser changes nothing.
proc ::v2::ui::analysis::window::saveSession::ChooseDirectory {docID top} {
    set initial [Value $docID TargetSaveDirectory]
    if {![file isdirectory $initial]} {
        set initial [pwd]
    }
    set chosen [tk_chooseDirectory -parent $top -initialdir $initial -mustexist 1 \
                    -title "Directory of the session"]
    if {$chosen ne ""} {
        set [::Document::getModelVariableName $docID TargetSaveDirectory] $chosen
    }
    return
}

# Checks the name and directory, saves through the window and closes the
# dialog; a refusal or a failed save is shown and the dialog stays. Tcl
# re-enters the program in "SaveAnalysisSessionCommand" and "DestroyCommand",
# whose handlers may call back into the views.
proc ::v2::ui::analysis::window::saveSession::Ok {docID top} {
    set name [string trim [Value $docID SessionName]]
    set directory [Value $docID TargetSaveDirectory]
    set problem ""
    if {$name eq ""} {
        set problem "Give the session a name."
    } elseif {[string first / $name] >= 0} {
        set problem "A session name cannot contain \"/\"."
    } elseif {![file isdirectory $directory]} {
        set problem "The directory \"$directory\" does not exist."
    }
    if {$problem ne ""} {
        ::UI::Message::errorMessage $problem $top
        return
    }
    set target [file join $directory $name.ans]
    if {[file exists $target] &&
            ![::UI::Message::okcancel "A session \"$name\" exists in $directory. Replace it?" $top]} {
        return
    }
    set window [::Document::getParent $docID DocumentTypeNewAnalysisWindow]
    if {[catch {
        ::Document::runCommand $window SaveAnalysisSessionCommand \
            ResultDirectoryArg $directory ResultSessionNameArg $name
    } message]} {
        ::UI::Message::errorMessage $message $top
        return
    }
    # A save that fails raises 'The session "<name>.ans" was not saved.' with
    # the file's reason, shown by the catch above. This check stays as a last
    # guard that the session directory is there.
    if {![file isdirectory $target]} {
        ::UI::Message::errorMessage "The session could not be written to $target." $top
        return
    }
    ::Document::runCommand $docID DestroyCommand
    return
}

# Closes the dialog through its "DestroyCommand" (the program's handlers run
# there); an error of that command is ignored.
proc ::v2::ui::analysis::window::saveSession::Cancel {docID} {
    catch {::Document::runCommand $docID DestroyCommand}
    return
}

# The end of the dialog's toplevel (not of a window inside it): the traces
# go and the document is let go.
proc ::v2::ui::analysis::window::saveSession::Forget {docID top window variables script} {
    if {$window ne $top} {
        return
    }
    foreach variable $variables {
        catch {trace remove variable $variable write $script}
    }
    catch {::Document::unlockDocument $docID}
    return
}
