// The program's side of the model builder, the separate tool
// `telva_model_builder` (v2home/bin/) in which engineers write and generate
// TLM models.
//
// One client per process, a model of the main document (getDorvelinClient).
// It starts the tool on demand and keeps one remote-call connection to it,
// of type "Dorvelin" (tcl/net/Rpc.h). Over it the client calls the tool's
// procedures in ::esl::ui::dorvelin_client (the table of remote operations
// below), and the tool calls back the nine commands of ::v2::dorvelin
// (routed to the client owning the connection, tcl/net/ConnectionObjectsMap.h).
//
// The tool's tree of models, protocols and ports (paths "/TLM/LIB/MODEL/...")
// is mirrored in the local tree namespace ::v2::dorvelin::tree_model_ns
// (::Utilities::ns_tree, v2home/tcl/Utilities/NsTree.tcl), which the browser
// trees read without waiting on the tool: getChildren and getNodeData read
// the mirror and only queue an `open_node` request for what it lacks. The
// tool answers with a tree_model_changed callback whose scripts fill the
// mirror; the mirror then calls virtual_on_node_changed, which schedules the
// NotifyCommand, which tells the listeners (DorvelinLibraryManagerEvent).
//
// Formats:
//   VFS item     {NAME {KIND DECLARATION}}; NAME the last component of its
//                tree path, KIND "node" (may have children) or "leaf"
//   declaration  {VFSPATH CLASS {ICON} OPTIONS}; CLASS e.g.
//                "esl::module::ModelDecl", "esl::module::PortDecl";
//                OPTIONS "-name value ...", a model's "-mbfile" its body
//   tree path    {. TLM LIB MODEL ...}: "." then the VFS path's components
//   library list {NAME ACTUALPATH ...}, sorted by name, names unique
//
// Deferred requests: requestOpenNode / requestUpdateTree go through
// call_later, which appends each command's list form followed by ";" to a
// buffer and schedules the CallLaterCommand on the main document's deferred
// queue; at its discharge the buffer leaves as one request, one script
// "A;B;A;" evaluated by the tool as a script (its connection is made with
// the script choice of ::Net::Ipc::CommonSlave::create_slave_ipc). An
// immediate repetition of the last queued command is dropped. Because each
// command is appended in its list form, a name holding ";", "[", "$", braces
// or a line end reaches the tool as data.
//
// Failures: `call` forms answer null; `call_ex` forms throw the Tcl error
// of the call (the library's "The connection to Dorvelin was closed." when
// the tool died during the call); `weakCall` forms never start the tool.
// Starting looks the program up on the search path first; a missing one
// fails at once: "Cannot start the model builder: telva_model_builder is not
// on the search path". After the tool died the mirror stays readable and the
// next remote call starts it again (once per call; a start that fails throws
// from that call).
//
// Decisions beyond the letter of the protocol:
//   - The tool is started without a shell (Tcl's exec, in the background),
//     the program found on PATH being one word; the line written to the
//     debug stream is the shell-quoted command.
//   - getChildren reads the mirror even when the tool cannot be started
//     (the failure goes to the debug stream).
//   - A second client in one process shares the commands made once; the
//     NotifyCommand and the CallLaterCommand act on the client registered on
//     the main document.
//   - Documents a callback builds (a project's files after model_saved) are
//     built with recording held off.
//   - LoadBodyInterpreter's `file` refuses the subcommands that change the
//     file system or write variables (copy, delete, link, mkdir, rename,
//     tempfile, stat, lstat, and setting times or attributes).
//
// Main thread only; every remote call may spin nested event loops in which
// callbacks and connection events of this client run.
#ifndef LIBRARY_MANAGER_DORVELIN_DORVELINCLIENT_H
#define LIBRARY_MANAGER_DORVELIN_DORVELINCLIENT_H

#include <atomic>

#include "document/Command.h"
#include "document/Document.h"
#include "document/ui/ApplicationInterfaces.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/Interpreter.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "tcl/net/Rpc.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/String.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace dorvelin {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

struct DorvelinLibraryManagerEvent {};
struct DorvelinWindowManagerEvent {};
struct ModelSavedEvent {};
struct ModelGeneratedEvent {};
struct ConsoleOutputEvent {
    String text;
};

// Held weakly by the client; every operation does nothing unless overridden.
class DorvelinListener : public _jyx_telva_object::DefaultObject {
  public:
    ~DorvelinListener() override;
    virtual void fire(const DorvelinLibraryManagerEvent& event);
    virtual void fire(const DorvelinWindowManagerEvent& event);
    virtual void fire(const ModelSavedEvent& event);
    virtual void fire(const ModelGeneratedEvent& event);
    virtual void fire(const ConsoleOutputEvent& event);
};

// One item of the tool's tree (format at the top).
class VFSItem {
  public:
    explicit VFSItem(const TclObject& item) : item(item) {}
    const TclObject& getItem() const { return item; }
    // Element 1 of the item's data; an empty value when missing.
    TclObject getDeclaration() const;
    // Element 0 of the declaration.
    String getVFSPath() const;
    // Element 1 of the declaration.
    String getDeclarationClass() const;
    // The "-mbfile" option of a model ("esl::module::ModelDecl"); a null
    // String for another class or a model without the option.
    String getMBFileName() const;
    // The VFS paths of the items' declarations, in order.
    static TclObject getPathList(const TclObject& items);
    // That list, then "/TLM/" LIB "/" ROOT for each {LIB FILE} of `files`,
    // ROOT being the file's tail without its extension.
    static TclObject getPathList(const TclObject& items, const TclObject& files);

  private:
    TclObject item;
};

// Starts the tool: DorvelinRunnerBase::run binds its environment, then
// run_dorvelin starts it.
class DorvelinRunnerBase : public _jyx_telva_tcl::net::ApplicationRunner {
  public:
    ~DorvelinRunnerBase() override;
    // Inside a CompanionEnvironment (the server's address and secret,
    // MASTER_APP_NAME) and with TELVA_GENERIC_DIR registered for export,
    // calls run_dorvelin.
    void run() override;
    virtual void run_dorvelin() = 0;
};

class DorvelinClientBase : public _jyx_telva_tcl::net::ConnectionListener,
                           public _jyx_telva_tcl::net::ConnectionManagerListener,
                           public _jyx_telva_v2::Interfaces {
  public:
    // A connection named `name`, built by a RunAndWaitForConnection over
    // `runner` that reuses a valid connection of that name (wait 60 s).
    DorvelinClientBase(const String& name, _jyx_telva_tcl::net::ApplicationRunner* runner);
    ~DorvelinClientBase() override;

    // The text of the connection's library object; "" without one.
    String getTclConnectionName() const;
    _jyx_telva_tcl::net::RpcConnection* getConnection() const { return connection; }

    TclObject call(const TclObject& command);
    TclObject call_ex(const TclObject& command);
    TclObject weakCall(const TclObject& command);
    TclObject weakCall_ex(const TclObject& command);

  protected:
    String connectionName;
    _jyx_telva_object::ObjRef<_jyx_telva_tcl::net::RpcConnection> connection;
};

class DorvelinClient : public _jyx_telva_object::DefaultModel<DorvelinListener>,
                       public DorvelinClientBase {
  public:
    static _jyx_telva_object::ModelID<DorvelinClient> ID;
    // The reply text of the last perform_init_actions; null at start.
    static String interp_eval_body;
    // The program's name, found on the search path.
    static const char* const kProgram;  // "telva_model_builder"

    // Fires DorvelinLibraryManagerEvent at the registered client's listeners.
    class NotifyCommand : public _jyx_telva_document::Command {
      public:
        static _jyx_telva_object::InterfaceID ID;
        void run(_jyx_telva_document::Document* document) override;
    };
    // Sends the registered client's queued scripts.
    class CallLaterCommand : public _jyx_telva_document::Command {
      public:
        static _jyx_telva_object::InterfaceID ID;
        void run(_jyx_telva_document::Document* document) override;
    };
    // Runs telva_model_builder, with "-c ::esl::ui::dorvelin_client::
    // start_gui_v2" unless RUN_DORVELIN_WITH_ORIGINAL_GUI begins with "1".
    class DorvelinRunner : public DorvelinRunnerBase {
      public:
        void run_dorvelin() override;
        // The words of the command line run_dorvelin uses (the program's
        // name first).
        static TclObject getCommandWords();
    };
    // The process-wide safe child interpreter whose `puts` and `file` are
    // the main interpreter's (the `file` refusing changes, see the top).
    class LoadBodyInterpreter : public _jyx_telva_tcl::utl::Interpreter {
      public:
        static LoadBodyInterpreter* singleton();

      private:
        LoadBodyInterpreter();
    };

    // The client registered on the main document, made and registered when
    // there is none; null without a main document.
    static DorvelinClient* getDorvelinClient();

    // Makes the commands (once per process), then starts the tool in the
    // background. An error of the registration throws.
    DorvelinClient();
    ~DorvelinClient() override;

    // ---- Remote operations (one command of ::esl::ui::dorvelin_client) ----
    TclObject getModelGeneratedFiles(const TclObject& value);
    void guessAndOpenObject(const String& first, const String& second);
    void openLearnPowerHDL_ex(const VFSItem& item);
    void openGetMostActiveSignals_ex(const VFSItem& item);
    void openLearn_ex(const VFSItem& item);
    void openReadVcd_ex(const VFSItem& item);
    void raiseWindow(const String& window);
    TclObject configFromIpXact_ex(const String& a, const String& b, const String& c,
                                  const String& d, const String& e);
    void removeObjectPaths_ex(const TclObject& vfsPaths);
    void compileMBFiles_ex(const TclObject& first, const TclObject& second);
    void newModel_ex(const String& first, const String& second);
    void newModel_ex();
    void newModel_ex(const VFSItem& item);
    void applySettings();
    void settings();
    bool isLearnEnabled(const VFSItem& item);
    bool isModelAssociatedToHDL(const VFSItem& item);
    String getModelImplementationKind(const VFSItem& item);
    void exit();
    void updateStructure();
    TclObject closeAllWindows();
    void closeWindow(const String& window);
    void openProtocolStateMachine_ex(const TclObject& items);
    void compileProtocols_ex(const TclObject& items);
    void openPVFile_ex(const VFSItem& item);
    void generateModels_ex(const TclObject& items, const TclObject& files);
    void openObjects_ex(const TclObject& items, const TclObject& files);
    void removeObjects_ex(const TclObject& items, const TclObject& files);
    // Queue tree_model_ns::update_tree / open_node with the path through the
    // registered client's call_later; nothing without one.
    static void requestUpdateTree(const TclObject& treePath);
    static void requestOpenNode(const TclObject& treePath);

    // ---- Deferred calls ----
    void call_later(const TclObject& command);
    void sendScheduledScripts();
    // The text queued for the next discharge.
    String getScheduledScripts() const;

    // ---- The mirror ----
    TclObject getChildren(const TclObject& treePath);
    TclObject getNodeData(const TclObject& treePath);
    TclObject findTlmModelReturnTreePath(const String& library, const String& file);
    const TclObject& getWindowStructure() const { return windowStructure; }

    // ---- Path helpers ----
    static TclObject vfsPathToTreePath(const String& vfsPath);
    static String getModelNameFromTreePath(const TclObject& treePath);
    static TclObject getLibraryFromTreePath(const TclObject& treePath);
    static String get_model_name_from_some_file(const String& file);
    // The library list sent to the tool (format at the top).
    static TclObject getLibraryList();

    // ---- Callbacks (routed; `arguments` numbered from 0) ----
    TclObject accept_console_output(const TclObject& arguments);
    TclObject history_add_hook(const TclObject& arguments);
    TclObject show_file(const TclObject& arguments);
    TclObject show_help_topic(const TclObject& arguments);
    TclObject windows_structure_changed(const TclObject& arguments);
    TclObject tree_model_changed(const TclObject& arguments);
    TclObject model_saved(const TclObject& arguments);
    TclObject model_generated(const TclObject& arguments);
    TclObject libraries_map_changed(const TclObject& arguments);

    // ---- Plain commands ----
    static TclObject virtual_on_node_changed(const TclObject& arguments);
    static TclObject virtual_on_tree_removed(const TclObject& arguments);
    static TclObject eval_in_dorvelin(const TclObject& arguments);
    static TclObject exec_in_dorvelin(const TclObject& arguments);

    // ---- Connection events ----
    void fire(const _jyx_telva_tcl::net::ConnectionCreatedEvent& event) override;
    void fire(const _jyx_telva_tcl::net::ConnectionRemovedEvent& event) override;
    void fire(const _jyx_telva_tcl::net::ConnectionClosedEvent& event) override;
    void fire(const _jyx_telva_tcl::net::ConnectionOpenedEvent& event) override;

    // Whether the client is the one the callbacks of its connection reach.
    bool isReachable() const;

  private:
    // The commands and the registration, once per process.
    void init();
    // Sends one command of the tool through `call_ex`.
    void send_ex(const char* procedure, const TclObject& arguments);
    static TclObject procedure(const char* name);

    TclObject windowStructure;
    _jyx_telva_utl::StringBuffer scheduledScripts;
    TclObject lastScheduledCall;
    _jyx_telva_object::ObjRef<NotifyCommand> notifyCommand;
    _jyx_telva_object::ObjRef<CallLaterCommand> callLaterCommand;
};

}  // namespace dorvelin
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_DORVELIN_DORVELINCLIENT_H
