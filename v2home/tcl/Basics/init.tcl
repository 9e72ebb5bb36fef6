# Entry of the installation's script library. The program sources this file
# at start-up, once its Tcl and Tk packages are loaded; everything else of
# the library is loaded on demand with pelmar_package_require.

namespace eval ::pelmar {
    # The installation home: two levels above this file (tcl/Basics).
    variable home [file dirname [file dirname [file dirname [file normalize [info script]]]]]
    # Name -> 1 for every package that has been (or is being) loaded.
    variable loaded
    array set loaded {}
}

# Loads the script-library package `name` once. A package named A:B:C is the
# script tcl/A/B/C.tcl under the installation home, sourced at global level.
# Returns nothing. An unknown or malformed name is an error, and so is an
# error of the script, after which the package counts as not loaded.
proc pelmar_package_require {name} {
    if {[info exists ::pelmar::loaded($name)]} {
        return
    }
    if {![regexp {^[A-Za-z0-9_]+(:[A-Za-z0-9_]+)*$} $name]} {
        return -code error "Invalid package name \"$name\""
    }
    set file [file join $::pelmar::home tcl {*}[split $name :]].tcl
    if {![file readable $file]} {
        return -code error "Unknown package $name: there is no readable $file"
    }
    # Marked first, so that packages requiring each other load once.
    set ::pelmar::loaded($name) 1
    if {[catch {uplevel #0 [list source $file]} message options]} {
        unset ::pelmar::loaded($name)
        return -options $options $message
    }
    return
}

namespace eval ::Utilities {}

# The micro sign of the units the windows show ("bytes/\u00b5s", "10 \u00b5s");
# the program starts it as "u".
set ::LETTER_MU \u00b5

# Procedures that the program calls by name, and the package that defines
# each: the first call loads the package (Tcl's auto_index, used by
# `unknown`; global procedures are indexed without a leading "::", as
# auto_load looks them up).
foreach {procedure package} {
    ::Net::Ipc::connectionManager                         Net:Ipc
    ::Net::Ipc::getConnectionProcessId                    Net:Ipc
    ::Net::Ipc::connect                                   Net:Ipc
    ::Net::Ipc::waitForConnection                         Net:Ipc
    ::Net::TcpIp::server                                  Net:Ipc
    ::Net::Rpc::Rpc::getLastConnectionWhichReceivedClientCall Net:Ipc
    ::Utilities::CallbackListener::addNewListener         Utilities:CallbackListener
    ::Application::wait_for_connection                    Application
    ::Application::getCurrentApplicationName              Application
    exit_from_current_tk_messageBox                       UI:MessageBox
    ::v2::types::types_filter                             v2:types
    ::v2::types::functions_filter                         v2:types
    ::v2::types::global_variables_filter                  v2:types
    ::v2::summary_data::collect_summary_data              v2:summary_report
    ::UI::create_view                                     UI:Window
    ::UI::create_dialog_view                              UI:Window
    ::UI::create_help_about                               UI:Window
    ::UI::HelpAbout                                       UI:Window
    ::UI::raiseWindow                                     UI:Window
    ::UI::hideWindow                                      UI:Window
    ::UI::silentDestroyWidget                             UI:Window
    ::UI::open_file_command                               UI:Window
    ::UI::save_as_file_command                            UI:Window
    ::UI::tableArray                                      UI:TableArray
    ::UI::Message::errorMessage                           UI:Message
    ::UI::Message::warningMessage                         UI:Message
    ::UI::Message::okcancel                               UI:Message
    ::Document::readDocumentFile                          Document:File
    ::Document::writeDocumentFile                         Document:File
    ::UI::getcombinedimage                                UI:Images
    ::v2::ui::analysis::window::AnalysisWindow            v2:ui:analysis:window:AnalysisWindow
    ::v2::ui::analysis::window::SaveSession               v2:ui:analysis:window:SaveSession
} {
    set ::auto_index($procedure) [list pelmar_package_require $package]
}
unset procedure package

# The installation's programs (the online-help program among them) are found
# through PATH.
apply {{} {
    set bin [file join $::pelmar::home bin]
    if {![info exists ::env(PATH)] || $::env(PATH) eq ""} {
        set ::env(PATH) $bin
    } elseif {$bin ni [split $::env(PATH) :]} {
        set ::env(PATH) $bin:$::env(PATH)
    }
}}
