# The script library's interface: every procedure, class, variable and
# command of the library that the program (src/) or a tool (tools/) names,
# and the package that defines it. This table is the one list of them:
#   - tcl/Basics/init.tcl indexes the viewer's rows from it (Tcl's
#     auto_index), so that the first call of a name loads its package;
#   - the `v2home.interface` test scans src/ and tools/ for the names they
#     use and fails when one is missing here, or missing from the package
#     named here.
#
# One row per name:
#
#   called NAME PACKAGE ?INTERPRETER? ?STATE?
#
#   NAME         as the program writes it: "::A::b" for a name in a
#                namespace (a view class "v2::x::Y" is "::v2::x::Y"), a
#                bare word for a global procedure
#   PACKAGE      the package that defines it (A:B:C is tcl/A/B/C.tcl), or
#                "gdb" for a command of the debugger's own Tcl
#   INTERPRETER  the interpreter that evaluates it: "viewer" (default; the
#                program's own, running the viewer and its windows),
#                "debugger" (the Tcl inside the debugger), "simulated"
#                (the simulated program's) or "public" (a simulation's safe
#                interpreter of users' scripts), or a companion's: "gdb
#                shell" (the one that starts the debugger), "converter";
#                see docs/overview.md
#   STATE        "ready" (default), or "planned": the program calls it but
#                the package is not written yet; a call fails until it is
#
# The file is read by init.tcl's ::pelmar::interfaceTable, in a namespace
# where `called` records a row; it runs nothing else.

# ---- The viewer's interpreter: start-up and the application -----------------

called pelmar_package_require                                  Basics:init
called ::Application::initCurrentApplication                   Application
called ::Application::getCurrentApplicationName                Application
called ::Application::wait_for_connection                      Application
called ::Application::run_and_wait_for_connection              Application:RunAndWait
called ::Application::WaitDialog::setConnectionVisibleName     Application:WaitDialog
called ::jyx_telva_get_api_interpreter                         Application:ApiInterpreter

# ---- Connections to companions and to a master ---------------------------------

called ::Net::Ipc::connectionManager                           Net:Ipc
called ::Net::Ipc::getConnectionProcessId                      Net:Ipc
called ::Net::Ipc::connect                                     Net:Ipc
called ::Net::Ipc::waitForConnection                           Net:Ipc
called ::Net::TcpIp::server                                    Net:Ipc
called ::Net::Rpc::Rpc::getLastConnectionWhichReceivedClientCall Net:Ipc
called ::Net::Ipc::CommonSlave::create_slave_ipc               Net:Ipc:CommonSlave
called ::Net::Ipc::connectionFactory                           Net:Ipc:ConnectionFactory
called ::Net::TcpIp::passiveConnectionBuilder                  Net:TcpIp:Passive

# ---- The debugger runner (src/gdb/GdbRunner.h, src/simulation/InstallationGdbRunner.h) --

called ::v2::main::Net::V2GdbConnectionBuilder::getGdbExe      v2:main:Net
called ::v2::main::Net::V2GdbConnectionBuilder::getGdbArgs     v2:main:Net
called ::v2::main::Net::start_gdb_shell                        v2:main:Net
called ::v2::main::Net::create_simulation                      v2:main:Net
called ::v2::gdb::shell::execute                               v2:gdb:shell     {gdb shell}
called ::v2::gdb::shell::execute_and_attach                    v2:gdb:shell     {gdb shell}

# ---- The converter client (src/companions/wave/ConverterClient.h) ---------------

called ::Net::TcpIp::ConnectionBuilder                         Net:TcpIp
called ::v2::wave_db::converter::add_tracks                    v2:wave_db:converter converter
called ::v2::wave_db::converter::update                        v2:wave_db:converter converter
called ::v2::wave_db::converter::cancel                        v2:wave_db:converter converter
# The converter program's own start (tools/v2-converter/main.cc).
called ::v2::wave_db::converter::main                          v2:wave_db:converter converter
called ::Utilities::CallbackListener::addNewListener           Utilities:CallbackListener

# ---- Utilities for scripts -----------------------------------------------------------

called ::Utilities::splitre                                    Utilities:String
called ::Utilities::ns_tree::construct_basic_tree              Utilities:NsTree

# ---- Documents: record, replay, document files, post hooks -----------------------

called ::Document::splitVariableName                           Document
called ::Document::isChild                                     Document
called ::Document::replayUpdateLastDocument                    Document
called ::Document::replayCommand                               Document
called ::Document::replaySet                                   Document
called ::Document::replayEnabledModel                          Document
called ::Document::lastDocument                                Document
called ::Document::deleteRelationsBeforeSet                    Document
called ::Document::readDocumentFile                            Document:File
called ::Document::writeDocumentFile                           Document:File
called ::Document::fileError                                   Document:File
called ::Document::loadGeneratedHooks                          Document:Hooks
called ::main_doc                                              Document:Hooks

# ---- Windows, dialogs, messages, images ------------------------------------------

called ::UI::create_view                                       UI:Window
called ::UI::create_dialog_view                                UI:Window
called ::UI::create_help_about                                 UI:Window
called ::UI::HelpAbout                                         UI:Window
called ::UI::raiseWindow                                       UI:Window
called ::UI::hideWindow                                        UI:Window
called ::UI::silentDestroyWidget                               UI:Window
called ::UI::open_file_command                                 UI:Window
called ::UI::save_as_file_command                              UI:Window
called ::UI::tableArray                                        UI:TableArray
called ::UI::Message::errorMessage                             UI:Message
called ::UI::Message::warningMessage                           UI:Message
called ::UI::Message::okcancel                                 UI:Message
called exit_from_current_tk_messageBox                         UI:MessageBox
called ::UI::getcombinedimage                                  UI:Images
called ::UI::getimage                                          UI:Images

# ---- The design tree (src/ui/design/) --------------------------------------------

called ::v2::ui::design::browser                               v2:ui:design:browser

# ---- The analysis reports dialog (src/ui/analysis_report_dialog/) ---------------------

called ::v2::ui::factory::create_analysis_reports_dialog_view    v2:ui:analysis_report_dialog:ReportsDialog
called ::v2::ui::analysis_report_dialog::DesignInstanceBrowser   v2:ui:analysis_report_dialog:DesignInstanceBrowser

# ---- The library tree (src/ui/library/) -------------------------------------------

called ::v2::ui::library::browser                              v2:ui:library:browser

# ---- The projects tree (src/ui/projectview/) -----------------------------------------

called ::v2::ui::project::browser                              v2:ui:project:browser
called ::v2::ui::project::window                               v2:ui:project:browser
called ::v2::ui::project::placePanes                           v2:ui:project:browser

# ---- The main window (src/programs/telva/) ----------------------------------------------

called ::v2::ui::mainwindow::create_main_window                v2:ui:mainwindow:MainWindow
called ::v2::ui::mainwindow::simulation_view                   v2:ui:mainwindow:SimulationWindow

# ---- The analysis window (src/ui/analysis/) ----------------------------------------

called ::v2::ui::analysis::window::AnalysisWindow              v2:ui:analysis:window:AnalysisWindow
called ::v2::ui::analysis::window::unused_pattern              v2:ui:analysis:window:AnalysisWindow
called ::v2::ui::analysis::window::SaveSession                 v2:ui:analysis:window:SaveSession
called ::v2::summary_data::collect_summary_data                v2:summary_report
called ::v2::summary_data::time_units                          v2:summary_report

# ---- Types databases ------------------------------------------------------------------

called ::v2::types::types_filter                               v2:types
called ::v2::types::functions_filter                           v2:types
called ::v2::types::global_variables_filter                    v2:types

# ---- Make files of projects (Shell::escapeForMake and its kin) ---------------------

called ::Utilities::escapeForMake                              Utilities:Make
called ::Utilities::extendedEscapeForMake                      Utilities:Make
called ::Utilities::doubleDollarsEscapeForMake                 Utilities:Make
called ::Utilities::flattenFilename                            Utilities:Make
called ::Utilities::objectFileFromCFile                        Utilities:Make
called ::Utilities::exeFileFromCFile                           Utilities:Make
called ::Utilities::wpExeFileFromCFile                         Utilities:Make
called ::Utilities::vpExeFileFromCFile                         Utilities:Make

# ---- The workspace: full paths of files, the lock's question -------------------------

called ::UI::get_realfullpathname                              UI:FullPath
called ::UI::update_request_fullpathname                       UI:FullPath
called ::UI::search_realfullpathname                           UI:FullPath
called ::UI::Message::okCancelErrorMessage                     UI:Message

# ---- Projects: readable files, link packages, schematic headers ----------------------

called ::Utilities::canBeReadable                              Utilities:Files
called ::v2::project::find_packages                            v2:project
called ::v2::project::recognize_schematics_h_file              v2:project

# ---- The debugger's interpreter: memory, address expressions, watches -------------

called gdb_read_mem                                            gdb     debugger
called gdb_eval_silent                                         gdb     debugger
called gdb_print_value                                         gdb     debugger
called ::v2::compute_dwarf_expr_lambda                         gdb:lambda debugger
called ::v2::compute_local_variable_lambda                     gdb:lambda debugger
called ::v2::updating_signal                                   gdb:lambda debugger
called ::v2::simulation::watch_results_received_callback       gdb:watch  debugger

# ---- The debugger session (src/gdb/): its status mutex, names of variable objects --

called ::Mutex::createMutex                                    Mutex
called ::Mutex::waitOnMutex                                    Mutex
called ::Mutex::deleteMutex                                    Mutex
called ::Utilities::createUniqueIdentifier                     Utilities:Identifier

# ---- The debugger's interpreter: the session's requests (src/gdb/Interpreters.h) --

called ::v2::gdb::gui_tcl_call                                 gdb:session      debugger
called ::v2::gdb::do_when_not_busy                             gdb:session      debugger
called ::v2::gdb::continue_and_eval                            gdb:session      debugger
called ::v2::gdb::stop_and_eval_and_keep_state                 gdb:session      debugger
called ::gdb_immediate                                         gdb:commands     debugger
called pelmar_gdb_stop                                         gdb:commands     debugger
called ::v2::gdb::sendSIGINT                                   gdb:commands     debugger
called ::v2::gdb::next_software_instruction_cmd                gdb:commands     debugger
called ::v2::gdb::v2_entry::until                              gdb:commands     debugger
called ::v2::gdb::v2_entry::select_frame                       gdb:commands     debugger
called ::v2::gdb::v2_entry::kill_target                        gdb:commands     debugger
called pelmar_start_simulation                                 gdb:start        debugger
called ::v2::gdb::reuse_gdb_for_simulation                     gdb:start        debugger
# A reset of the run the debugger side makes (the program hears
# ::v2::simulation::reset_started and reset_finished).
called ::v2::gdb::reset_simulation                             gdb:start        debugger
called ::v2::gdb::set_breakpoint                               gdb:breakpoints  debugger
called ::v2::gdb::set_breakpoints                              gdb:breakpoints  debugger
called ::v2::gdb::procede_restoring_breakpoints                gdb:breakpoints  debugger
called ::v2::gdb::user_defined_break                           gdb:breakpoints  debugger
called gdb_set_bp_addr                                         gdb:breakpoints  debugger
called ::v2::gdb::v2_entry::add_varobj_request                 gdb:varobjs      debugger
called ::v2::gdb::delete_varobjs                               gdb:varobjs      debugger
called ::v2::gdb::get_varobj_children                          gdb:varobjs      debugger
called ::v2::Conversation::schedule_debuggee_script            gdb:conversation debugger
# Run control (src/simulation/RunControlCommands.h, DebuggerLinks.h,
# CurrentProcessModel.h): the timing model and the logical current process.
called pelmar_send_idle                                        gdb:commands     debugger
called ::v2::switch_to_lt_model                                gdb:control      debugger
called ::v2::switch_to_at_model                                gdb:control      debugger
called ::v2::gdb::switch_to_process                            gdb:control      debugger
called ::v2::gdb::Simulator::do_on_current_simulator           gdb:simulator    debugger
# A command of the HDL simulator front end, sent through the one above; no
# front end attaches to this debugger side.
called add_small_help_request                                  gdb:simulator    debugger planned

# ---- The debugger's interpreter: what v2_simulate asks of a run ------------------
# (tools/v2-simulate/Shared.cc, Start.cc, Verbs.cc): whether the program is
# there and where it stopped, the breakpoints gdb holds and the lines it
# refused, the design namespace's state and report, the recording's
# position, and the words of the lines that set the program going.

called ::gdb::control::available                               gdb:control      debugger
called ::gdb::control::now                                     gdb:control      debugger
called ::gdb::control::reported_stop                           gdb:control      debugger
called ::gdb::control::going_on                                gdb:control      debugger
called ::gdb::control::recording_position                      gdb:control      debugger
called ::gdb::session::stop_signal                             gdb:session      debugger
called ::gdb::session::refusals                                gdb:session      debugger
called ::gdb::breakpoints::records                             gdb:breakpoints  debugger
called ::gdb::intro::status                                    gdb:intro        debugger
called ::gdb::intro::report                                    gdb:intro        debugger
called ::gdb::commands::resuming                               gdb:commands     debugger

# ---- External HDL simulator front ends (src/companions/external/) -----------------
# The script library's side of an external restart or quit (with the
# debugger runner's package), and the debugger side's: the HDL simulator
# shell's restart and quit, and Vizeduded's restart beginning. Vizeduded's
# own procedures (::v2::simvision::) are the peer's, bin/vizeduded.tcl.

called ::v2::main::Net::start_external_resimulating             v2:main:Net      viewer
called ::v2::main::Net::start_external_quiting                  v2:main:Net      viewer
called ::v2::main::Net::break_external_resimulating             v2:main:Net      viewer
called ::v2::gdb::HqoSimulator::resimulate                      gdb:simulator    debugger
called ::v2::gdb::HqoSimulator::quit                            gdb:simulator    debugger
called ::v2::gdb::start_external_resimulating                   gdb:simulator    debugger

# ---- A simulation's public interpreter (src/simulation/): its start ----------------

called ::schedule                                             v2:simulation:public:init public
called ::v2::simulation::public::impl::dontWriteTranscript     v2:simulation:public:init public
called ::v2::simulation::public::impl::set_current_wave        v2:simulation:public:init public
# The hook of the public trace command (src/simulation/TraceModel.cc):
# left to users' scripts, so the package never defines it; while it is
# undefined the session's own trace runs.
called ::v2::simulation::public::impl::hidden_trace            v2:simulation:public:init public planned

# ---- The simulated program's interpreter: the trace manager's lines -----------------
# Sent in the scripts of the debuggee's conversations (src/simulation/
# MasterTraceManager.h); marked in the debugger's design namespace of the run
# (gdb:intro) for the run-time library's recorders.

called ::pelmar_sc::do_trace_with_range                        pelmar_sc:trace simulated
called ::pelmar_sc::do_untrace                                 pelmar_sc:trace simulated
called ::pelmar_sc::do_trace_bindings_methods                  pelmar_sc:trace simulated
called ::pelmar_sc::do_untrace_bindings_methods                pelmar_sc:trace simulated
called ::pelmar_sc::do_untrace_all_handles                     pelmar_sc:trace simulated
called ::pelmar_sc::do_untrace_all_bindings_methods            pelmar_sc:trace simulated

# ---- The simulated program's interpreter: run control and timed actions -----------
# Sent in the debuggee's conversations (src/simulation/RunControlCommands.h,
# SessionTime.h); they come with the run-time library's control.

called ::pelmar_sc::add_breakpoint_on_time                     pelmar_sc:control simulated
called ::pelmar_sc::remove_breakpoint_on_time                  pelmar_sc:control simulated
called ::pelmar_sc::update_simulation                          pelmar_sc:control simulated
called ::pelmar_sc::add_timed_tcl_action                       pelmar_sc:control simulated
called ::pelmar_sc::remove_timed_tcl_action                    pelmar_sc:control simulated
# The session's special breakpoints (src/simulation/BreakpointModel.cc):
# the differences of each kind's list.
called ::pelmar_sc::update_breakpoints_on_time                 pelmar_sc:control simulated
called ::pelmar_sc::update_breakpoints_on_process              pelmar_sc:control simulated
called ::pelmar_sc::update_breakpoints_on_event                pelmar_sc:control simulated
called ::pelmar_sc::update_breakpoints_on_primitive_channel    pelmar_sc:control simulated
