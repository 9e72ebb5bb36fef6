# Package v2:ui:analysis_report_dialog:ReportsDialog: the view of the
# analysis reports dialog (src/ui/analysis_report_dialog/AnalysisReportsDialog.h).
#
#   ::v2::ui::factory::create_analysis_reports_dialog_view KIND DOCID
#       The program calls it (KIND "AnalysisReportsDialog") for the dialog
#       document DOCID, built under the analysis window the reports are
#       written from. Makes the dialog's toplevel (its path goes into the
#       dialog's "WidgetName"), locks the document while it is shown, and
#       returns the path.
#
# The dialog binds its widgets to the dialog document's variables:
#   - "ReportsSimulationDirectory" (an entry; the title follows it);
#   - "ReportType": "Event dump" (dump_events) or "Summary report" (summary);
#   - "ReportFilePath": an entry and a "..." file chooser;
#   - "IsDumpInstance" with "InstancePath": a check box, an entry and
#     "Browse...", which runs the dialog's "OpenDesignBrowserCommand" on the
#     directory (the instance browser's OK fills "InstancePath");
#   - the event dump's "IsTransactions", "IsVariables", "StartTime",
#     "FinishTime" and the unit choice ("TimeUnits", "TimeUnitIndex", the
#     units of "TimeUnitsList"), disabled while the summary report is chosen;
#   - "ErrorMessage", shown in red under the fields (a refusal, or why a
#     report was not written), or in green when it confirms a report
#     ("Report written to FILE.").
# Apply runs "ApplyCommand", OK "OKCommand" (Apply, then the dialog closes
# when no error is left), Cancel, Escape and the window manager's close
# "DestroyCommand", Help "HelpCommand". The title is the document's "Title".
#
# Tcl re-enters the program in every ::Document::runCommand and in every
# write of a bound variable (the document's links).

namespace eval ::v2::ui::factory {}
namespace eval ::v2::ui::analysis_report_dialog::reports {
    # The labels of the report kinds: value and text.
    variable Kinds {dump_events "Event dump" summary "Summary report"}
}

# Builds the dialog of DOCID (see above); returns the toplevel's path.
proc ::v2::ui::factory::create_analysis_reports_dialog_view {kind docID} {
    set n 0
    while {[winfo exists .analysisReports$n]} {
        incr n
    }
    set top .analysisReports$n
    toplevel $top -class AnalysisReportsDialog
    set ns ::v2::ui::analysis_report_dialog::reports
    set var [list ${ns}::Var $docID]
    wm title $top [set [{*}$var Title]]
    set parent [set [{*}$var ParentWidgetName]]
    if {$parent ne "" && [winfo exists $parent]} {
        wm transient $top [winfo toplevel $parent]
    }
    ::Document::lockDocument $docID

    set f [ttk::frame $top.body -padding 10]
    ttk::label $f.directoryLabel -text "Simulation directory"
    ttk::entry $f.directory -textvariable [{*}$var ReportsSimulationDirectory] -width 50
    grid $f.directoryLabel $f.directory - -sticky w -pady 2

    ttk::label $f.kindLabel -text "Report"
    ttk::frame $f.kinds
    variable ${ns}::Kinds
    foreach {value text} $Kinds {
        ttk::radiobutton $f.kinds.$value -text $text -value $value \
            -variable [{*}$var ReportType]
        pack $f.kinds.$value -side left -padx {0 12}
    }
    grid $f.kindLabel $f.kinds - -sticky w -pady 2

    ttk::label $f.fileLabel -text "Output file"
    ttk::entry $f.file -textvariable [{*}$var ReportFilePath] -width 50
    ttk::button $f.chooseFile -text "\u2026" -width 3 \
        -command [list ${ns}::ChooseFile $docID $top]
    grid $f.fileLabel $f.file $f.chooseFile -sticky w -pady 2

    ttk::checkbutton $f.limit -text "Instance" -variable [{*}$var IsDumpInstance] \
        -onvalue 1 -offvalue 0 -command [list ${ns}::UpdateStates $docID $f]
    ttk::entry $f.instance -textvariable [{*}$var InstancePath] -width 50
    ttk::button $f.browse -text "Browse..." -command [list ${ns}::Browse $docID]
    grid $f.limit $f.instance $f.browse -sticky w -pady 2

    ttk::labelframe $f.dump -text "Event dump" -padding 6
    ttk::checkbutton $f.dump.transactions -text "Transactions" \
        -variable [{*}$var IsTransactions] -onvalue 1 -offvalue 0
    ttk::checkbutton $f.dump.variables -text "Variables" \
        -variable [{*}$var IsVariables] -onvalue 1 -offvalue 0
    ttk::label $f.dump.fromLabel -text "From"
    ttk::entry $f.dump.from -textvariable [{*}$var StartTime] -width 14
    ttk::label $f.dump.toLabel -text "To"
    ttk::entry $f.dump.to -textvariable [{*}$var FinishTime] -width 14
    ttk::combobox $f.dump.units -state readonly -width 6 \
        -values [set [{*}$var TimeUnitsList]]
    ${ns}::ShowUnit $docID $f.dump.units
    bind $f.dump.units <<ComboboxSelected>> [list ${ns}::ChooseUnit $docID $f.dump.units]
    grid $f.dump.transactions $f.dump.variables - - - -sticky w
    grid $f.dump.fromLabel $f.dump.from $f.dump.toLabel $f.dump.to $f.dump.units \
        -sticky w -padx {0 4} -pady {4 0}
    grid $f.dump - - -sticky ew -pady {6 2}

    ttk::label $f.error -textvariable [{*}$var ErrorMessage] -foreground red \
        -wraplength 480 -justify left
    grid $f.error - - -sticky w -pady {6 0}
    grid configure $f.directory $f.file $f.instance -sticky ew
    grid columnconfigure $f 1 -weight 1

    set buttons [ttk::frame $top.buttons -padding {10 0 10 10}]
    ttk::button $buttons.ok -text OK -default active \
        -command [list ${ns}::Run $docID OKCommand]
    ttk::button $buttons.apply -text Apply -command [list ${ns}::Run $docID ApplyCommand]
    ttk::button $buttons.cancel -text Cancel -command [list ${ns}::Cancel $docID]
    ttk::button $buttons.help -text Help -command [list ${ns}::Run $docID HelpCommand]
    pack $buttons.help -side left
    pack $buttons.cancel $buttons.apply $buttons.ok -side right -padx {6 0}
    pack $f -side top -fill both -expand 1
    pack $buttons -side top -fill x

    bind $top <Return> [list ${ns}::Run $docID OKCommand]
    bind $top <KP_Enter> [list ${ns}::Run $docID OKCommand]
    bind $top <Escape> [list ${ns}::Cancel $docID]
    wm protocol $top WM_DELETE_WINDOW [list ${ns}::Cancel $docID]

    # The title follows "Title"; the dump's fields follow the report kind.
    set traces [list \
        [list [{*}$var Title] [list ${ns}::ShowTitle $docID $top]] \
        [list [{*}$var ReportType] [list ${ns}::UpdateStates $docID $f]] \
        [list [{*}$var IsDumpInstance] [list ${ns}::UpdateStates $docID $f]] \
        [list [{*}$var TimeUnits] [list ${ns}::ShowUnit $docID $f.dump.units]] \
        [list [{*}$var ErrorMessage] [list ${ns}::ShowMessage $docID $f.error]]]
    foreach trace $traces {
        trace add variable [lindex $trace 0] write [lindex $trace 1]
    }
    bind $top <Destroy> [list ${ns}::Forget $docID $top %W $traces]
    ${ns}::UpdateStates $docID $f
    set [{*}$var WidgetName] $top
    focus $f.file
    return $top
}

# The full name of DOCID's model variable NAME.
proc ::v2::ui::analysis_report_dialog::reports::Var {docID name} {
    return [::Document::getModelVariableName $docID $name]
}

proc ::v2::ui::analysis_report_dialog::reports::Value {docID name} {
    return [set [Var $docID $name]]
}

proc ::v2::ui::analysis_report_dialog::reports::ShowTitle {docID top args} {
    if {[winfo exists $top]} {
        wm title $top [Value $docID Title]
    }
}

# The event dump's fields are enabled for the event dump only, the instance
# entry while the check box is on.
proc ::v2::ui::analysis_report_dialog::reports::UpdateStates {docID f args} {
    if {![winfo exists $f]} {
        return
    }
    set dump [expr {[Value $docID ReportType] eq "dump_events"}]
    foreach w [winfo children $f.dump] {
        $w state [expr {$dump ? "!disabled" : "disabled"}]
    }
    set limited [expr {[string is true -strict [Value $docID IsDumpInstance]]}]
    foreach w [list $f.instance $f.browse] {
        $w state [expr {$limited ? "!disabled" : "disabled"}]
    }
}

# The message line: green for a report written, red for anything else.
proc ::v2::ui::analysis_report_dialog::reports::ShowMessage {docID label args} {
    if {[winfo exists $label]} {
        set written [string match "Report written to *" [Value $docID ErrorMessage]]
        $label configure -foreground [expr {$written ? "#1c7c1c" : "red"}]
    }
}

# The unit choice shows "TimeUnits" (also a unit the list lacks).
proc ::v2::ui::analysis_report_dialog::reports::ShowUnit {docID combobox args} {
    if {[winfo exists $combobox]} {
        $combobox set [Value $docID TimeUnits]
    }
}

# The user chose a unit: "TimeUnits" and its position "TimeUnitIndex".
proc ::v2::ui::analysis_report_dialog::reports::ChooseUnit {docID combobox} {
    set unit [$combobox get]
    set [Var $docID TimeUnitIndex] [lsearch -exact [Value $docID TimeUnitsList] $unit]
    set [Var $docID TimeUnits] $unit
}

# Lets the user pick the report file; a cancelled chooser changes nothing.
proc ::v2::ui::analysis_report_dialog::reports::ChooseFile {docID top} {
    set current [Value $docID ReportFilePath]
    set initial $current
    if {$initial eq ""} {
        set initial [file join [pwd] report.txt]
    }
    set chosen [::UI::save_as_file_command $initial "Report file" \
                    {{"Text Files" {.txt}} {"All Files" *}}]
    if {$chosen ne ""} {
        set [Var $docID ReportFilePath] $chosen
    }
}

# The instance browser on the dialog's directory.
proc ::v2::ui::analysis_report_dialog::reports::Browse {docID} {
    Run $docID OpenDesignBrowserCommand \
        SimulationDirectoryArg [Value $docID ReportsSimulationDirectory] WidgetNameArg ""
}

# Runs the dialog's COMMAND; an error of the program is shown, the dialog
# stays.
proc ::v2::ui::analysis_report_dialog::reports::Run {docID command args} {
    if {[catch {::Document::runCommand $docID $command {*}$args} message]} {
        ::UI::Message::errorMessage $message
    }
}

proc ::v2::ui::analysis_report_dialog::reports::Cancel {docID} {
    catch {::Document::runCommand $docID DestroyCommand}
}

# The end of the dialog's toplevel (not of a window inside it): the traces
# go and the document is let go.
proc ::v2::ui::analysis_report_dialog::reports::Forget {docID top window traces} {
    if {$window ne $top} {
        return
    }
    foreach trace $traces {
        catch {trace remove variable [lindex $trace 0] write [lindex $trace 1]}
    }
    catch {::Document::unlockDocument $docID}
}
