// The model-builder client (library_manager/dorvelin/DorvelinClient.h).
#include "library_manager/dorvelin/DorvelinClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "document/RecordReplay.h"
#include "document/tcl/BusyWindows.h"
#include "document/tcl/FlipFlop.h"
#include "library_manager/DirectoryListing.h"
#include "library_manager/Librarian.h"
#include "library_manager/LibraryManager.h"
#include "project/ProjectInterfaces.h"
#include "sandbox/Sandbox.h"
#include "shell/Shell.h"
#include "tcl/HelpUtilities.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "utl/Env.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/ShellCommand.h"
#include "utl/ShellUtilities.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace dorvelin {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::net::ConnectionObjectsMap;
using _jyx_telva_tcl::net::RpcConnection;
using _jyx_telva_tcl::net::RunAndWaitForConnection;
using _jyx_telva_utl::Exception;
using _jyx_telva_v2::library_manager::findOnSearchPath;

// Drives the external model-builder tool over an RPC connection and keeps a local mirror of its
// tree in a Tcl namespace. Requests are Tcl lists naming a procedure of the tool; they go out at
// once through the call functions, or are queued by call_later and sent together by a scheduled
// command. The tool calls back through commands bound to its open connection, which update the
// mirror, the project and the library map and notify listeners. init has to create those commands
// before the tool starts, and the client enters the connection map before the opening exchange.
_jyx_telva_object::ModelID<DorvelinClient> DorvelinClient::ID;
_jyx_telva_object::InterfaceID DorvelinClient::NotifyCommand::ID;
_jyx_telva_object::InterfaceID DorvelinClient::CallLaterCommand::ID;
// Shared by every client and overwritten whenever a connection opens, with the tool's reply to
// perform_init_actions; a null reply leaves it empty.
String DorvelinClient::interp_eval_body;
const char* const DorvelinClient::kProgram = "telva_model_builder";

namespace {

const char kTreeNamespace[] = "::v2::dorvelin::tree_model_ns";

// The clients whose connection is open, by connection; kept for the life of
// the process.
ConnectionObjectsMap<DorvelinClient>* dorvelinClientMap() {
    // The reference itself lives on the heap and is never deleted, so no static destructor
    // releases the map at exit while a connection event could still use it.
    static auto* holder = new _jyx_telva_object::ObjRef<ConnectionObjectsMap<DorvelinClient>>(
        new ConnectionObjectsMap<DorvelinClient>);
    return *holder;
}

// Process-wide guard of init: the script commands, the mirror's namespace and the document
// commands are registered by the first client only.
bool initialized = false;

// A command list: the procedure of the tool, then `arguments`' elements.
TclObject request(const char* procedure, std::initializer_list<TclObject> arguments) {
    TclObject command;
    command.makeEmptyList();
    // Every argument becomes exactly one list element, so a list or a text with spaces reaches the
    // tool as a single word. For example request("removeObjects", {paths}) has two elements
    // however many paths there are.
    command << (std::string("::esl::ui::dorvelin_client::") + procedure).c_str();
    for (const TclObject& argument : arguments) command << argument;
    return command;
}

TclObject emptyList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// Element `index` of `arguments` as a String; "" when missing.
String argument(const TclObject& arguments, int index) {
    // The callbacks read their words through this, so a call from the tool with fewer words than
    // expected yields empty texts instead of a read past the end.
    if (arguments.isNull() || index >= arguments.getElementCount()) return String("");
    return String(arguments.getElement(index).getString());
}

// A local procedure of the tree namespace with one argument, evaluated
// without throwing (null on failure).
TclObject treeQuery(const char* procedure, const TclObject& treePath) {
    TclObject command;
    command.makeEmptyList();
    command << (std::string(kTreeNamespace) + "::" + procedure).c_str() << treePath;
    return command.eval();
}

// Only a boolean value of 1 counts. A failed call or tree query gives null and so reads as "no",
// which is what isLearnEnabled and getChildren rely on.
bool isTrue(const TclObject& value) { return !value.isNull() && value.getBooleanIfPossible() == 1; }

// The tail of `file` without its extension.
String fileRoot(const String& file) {
    // The directory goes first, then the extension: "/work/dma.mb" becomes "dma.mb" and then
    // "dma".
    String tail = _jyx_telva_utl::ShellUtilities::basename(file);
    return _jyx_telva_shell::Shell::file_rootname(tail.c_str());
}

// The `file` of LoadBodyInterpreter: the main interpreter's, refusing what
// changes the file system or writes variables.
TclObject guardedFile(const TclObject& arguments) {
    // Has to come first, because element 0 is read below for the match.
    if (arguments.getElementCount() == 0)
        Exception::throwException("wrong # args: should be \"file subcommand ?arg ...?\"");
    // Expands an abbreviated subcommand to its full name before it is compared, since Tcl's file
    // accepts unique prefixes: "del" is tested as "delete" and refused like it. An unknown or
    // ambiguous word makes eval_ex throw, with Tcl's usual message about a bad subcommand.
    TclObject match;
    match.makeEmptyList();
    match << "::tcl::prefix"
          << "match"
          << "-message"
          << "subcommand"
          << TclObject(
                 "atime attributes channels copy delete dirname executable exists extension "
                 "isdirectory isfile join link lstat mkdir mtime nativename normalize owned "
                 "pathtype readable readlink rename rootname separator size split stat system "
                 "tail tempfile type volumes writable")
          << arguments.getElement(0);
    String subcommand(match.eval_ex().getString());
    int count = arguments.getElementCount();
    // count includes the subcommand itself. "mtime f" has 2 words and only reads, while "mtime f
    // 0" has 3 and sets the time; "attributes f -permissions" has 3 and reads, and a fourth word
    // would set the value. stat and lstat are refused because they store their result in an array
    // variable.
    bool refused = subcommand == "copy" || subcommand == "delete" || subcommand == "link" ||
                   subcommand == "mkdir" || subcommand == "rename" || subcommand == "tempfile" ||
                   subcommand == "stat" || subcommand == "lstat" ||
                   ((subcommand == "atime" || subcommand == "mtime") && count > 2) ||
                   (subcommand == "attributes" && count > 3);
    if (refused) Exception::throwException(String("file ") + subcommand + " is not allowed here");
    TclObject command;
    command.makeEmptyList();
    command << "file";
    // The words go on as they were given, abbreviation included; the real file command resolves
    // the prefix again by itself.
    for (int i = 0; i < count; ++i) command << arguments.getElement(i);
    return command.eval_ex();
}

}  // namespace

// ---- Listener -------------------------------------------------------------------------------

DorvelinListener::~DorvelinListener() {}
// The empty bodies let a listener override just the events it cares about.
void DorvelinListener::fire(const DorvelinLibraryManagerEvent&) {}
void DorvelinListener::fire(const DorvelinWindowManagerEvent&) {}
void DorvelinListener::fire(const ModelSavedEvent&) {}
void DorvelinListener::fire(const ModelGeneratedEvent&) {}
void DorvelinListener::fire(const ConsoleOutputEvent&) {}

// ---- VFS items --------------------------------------------------------------------------

TclObject VFSItem::getDeclaration() const {
    // An item is read as {x {y declaration}}, the declaration being element 1 of element 1. If
    // either level is too short the answer is an empty text, which counts as a list of no
    // elements, so the getters below fall through to their defaults.
    if (item.isNull() || item.getElementCount() < 2) return TclObject("");
    TclObject data = item.getElement(1);
    if (data.getElementCount() < 2) return TclObject("");
    return data.getElement(1);
}

String VFSItem::getVFSPath() const {
    // Element 0 of the declaration is the path and element 1 its class, so {/TLM/L/U
    // esl::module::ModelDecl ...} has the path "/TLM/L/U".
    TclObject declaration = getDeclaration();
    return declaration.getElementCount() > 0 ? String(declaration.getElement(0).getString())
                                             : String("");
}

String VFSItem::getDeclarationClass() const {
    TclObject declaration = getDeclaration();
    return declaration.getElementCount() > 1 ? String(declaration.getElement(1).getString())
                                             : String("");
}

String VFSItem::getMBFileName() const {
    // Only a model declaration carries the file, and only in the option list at element 3; any
    // other class, or a declaration of fewer than four elements, gives a default-constructed
    // String.
    if (getDeclarationClass() != "esl::module::ModelDecl") return String();
    TclObject declaration = getDeclaration();
    if (declaration.getElementCount() < 4) return String();
    TclObject options = declaration.getElement(3);
    // Option names are the even elements; a value follows each.
    int count = options.getElementCount();
    // Stopping at i + 1 < count ignores a last name that has no value. With {-a 1 -mbfile} count
    // is 3, so only i = 0 is looked at and the lone -mbfile is not found.
    for (int i = 0; i + 1 < count; i += 2) {
        if (String(options.getElement(i).getString()) == "-mbfile")
            return String(options.getElement(i + 1).getString());
    }
    return String();
}

TclObject VFSItem::getPathList(const TclObject& items) {
    // The result keeps the order and the length of the input: an item without a path still adds an
    // empty element.
    TclObject paths = emptyList();
    for (int i = 0; i < items.getElementCount(); ++i)
        paths << VFSItem(items.getElement(i)).getVFSPath();
    return paths;
}

TclObject VFSItem::getPathList(const TclObject& items, const TclObject& files) {
    TclObject paths = getPathList(items);
    for (int i = 0; i < files.getElementCount(); ++i) {
        // Each entry of files is a pair {library file}. The pair {L /d/U.mb} adds "/TLM/L/U" after
        // the paths of the items. The path is derived from the names alone, without asking the
        // mirror whether the tool knows such an object, and duplicates stay.
        TclObject pair = files.getElement(i);
        String library = argument(pair, 0);
        String file = argument(pair, 1);
        paths << (String("/TLM/") + library + "/" + fileRoot(file));
    }
    return paths;
}

// ---- Starting the tool ------------------------------------------------------------------

DorvelinRunnerBase::~DorvelinRunnerBase() {}

void DorvelinRunnerBase::run() {
    // The tool inherits its way back (address, secret, application name)
    // for the time of the start; each variable gets its value back after.
    _jyx_telva_tcl::net::CompanionEnvironment environment;
    _jyx_telva_utl::AutoexportString genericDir(String("TELVA_GENERIC_DIR"));
    genericDir.register_autoexport();
    // Undoes the registration on every way out, including an exception from run_dorvelin. Being
    // declared after genericDir it is destroyed before it, so the reference it holds is still
    // valid when it is used.
    struct Unregister {
        _jyx_telva_utl::AutoexportString& string;
        ~Unregister() { string.unregister_autoexport(); }
    } unregister{genericDir};
    run_dorvelin();
}

TclObject DorvelinClient::DorvelinRunner::getCommandWords() {
    TclObject words = emptyList();
    words << kProgram;
    // Only the first character counts: "1" and "10" both leave out the -c script, while an unset
    // or empty variable or "0" adds it.
    const char* original = std::getenv("RUN_DORVELIN_WITH_ORIGINAL_GUI");
    if (original == nullptr || original[0] != '1')
        words << "-c"
              << "::esl::ui::dorvelin_client::start_gui_v2";
    return words;
}

void DorvelinClient::DorvelinRunner::run_dorvelin() {
    // Searching here turns a missing program into a clear exception before anything is launched,
    // and gives the full path that replaces word 0 in the exec command below.
    std::string program = findOnSearchPath(kProgram);
    if (program.empty()) {
        Exception::throwException(String("Cannot start the model builder: ") + kProgram +
                                  " is not on the search path");
    }
    TclObject words = getCommandWords();
    // The tool reads the models' bodies with this program's script reader.
    const char* reader = std::getenv("TELVA_SANDBOX_PROGRAM");
    // A value already set by the user is kept; unset and empty are treated alike. This must come
    // before the exec, since a child process takes its environment at the moment it is started.
    if (reader == nullptr || *reader == '\0')
        _jyx_telva_utl::Env::setenv("TELVA_SANDBOX_PROGRAM",
                                    _jyx_telva_sandbox::programPath().c_str());
    // This text serves only the debug log. It shows the plain program name as its first word,
    // while exec receives the path that was found.
    _jyx_telva_utl::StringBuffer line(80, true);
    bool written = false;
    for (int i = 0; i < words.getElementCount(); ++i)
        _jyx_telva_utl::ShellCommand::printArgument(words.getElement(i).getString(), line, written);
    V2_DEBUG(library) << "system_background: " << line.makeString() << "\n";
    // Writes out pending output before the child starts, so that it appears ahead of what the
    // child may print to the same stream.
    _jyx_telva_utl::OutputStream::flushall();
    // Started without a shell: the path found is one word, and so is each
    // argument.
    TclObject command = emptyList();
    command << "exec" << program.c_str();
    for (int i = 1; i < words.getElementCount(); ++i) command << words.getElement(i);
    // Tcl's exec interprets these two words itself: the tool reads end of file instead of sharing
    // this program's standard input, and the trailing & makes exec return without waiting for the
    // tool to end.
    command << "</dev/null"
            << "&";
    command.eval_ex();
}

// ---- The connection ---------------------------------------------------------------------

DorvelinClientBase::DorvelinClientBase(const String& name,
                                       _jyx_telva_tcl::net::ApplicationRunner* runner)
    : connectionName(name) {
    auto* builder =
        new RunAndWaitForConnection(name, runner, true, RunAndWaitForConnection::kDefaultTimeout);
    connection = new RpcConnection(name, builder);
    // Listening begins before the subclass constructor starts the tool, so the opened event cannot
    // be missed. The start is left to that constructor because virtual calls made during this one
    // would not reach the overrides in DorvelinClient.
    connection->addListener(this);
}

DorvelinClientBase::~DorvelinClientBase() { connection = nullptr; }

String DorvelinClientBase::getTclConnectionName() const {
    // An empty name means that there is no connection object, or that it has no Tcl counterpart
    // yet; isReachable depends on this.
    if (connection == nullptr) return String("");
    const TclObject& object = connection->getTclConnection();
    return object.isNull() ? String("") : String(object.getString());
}

TclObject DorvelinClientBase::call(const TclObject& command) {
    // A missing connection, a tool that cannot be started and a failed call all come back as null,
    // so the caller cannot tell them apart. Use call_ex where the reason matters.
    if (connection == nullptr) return TclObject();
    // A tool that cannot be started gives no reply, as a failed call.
    try {
        return connection->call(command);
    } catch (Exception* e) {
        V2_DEBUG(library) << "model builder: " << e->toOneLine() << "\n";
        return TclObject();
    }
}

TclObject DorvelinClientBase::call_ex(const TclObject& command) {
    if (connection == nullptr) Exception::throwException("Null connection");
    return connection->call_ex(command);
}

TclObject DorvelinClientBase::weakCall(const TclObject& command) {
    return connection == nullptr ? TclObject() : connection->weakCall(command);
}

TclObject DorvelinClientBase::weakCall_ex(const TclObject& command) {
    // With no connection object even this _ex form answers null, whereas call_ex throws.
    return connection == nullptr ? TclObject() : connection->weakCall_ex(command);
}

// ---- The client -------------------------------------------------------------------------

DorvelinClient* DorvelinClient::getDorvelinClient() {
    // The client is a model of the main document and is made at the first request, which also
    // starts the tool. Without a main document there is no client, so every caller has to handle
    // null.
    Document* main = Document::getMainDocument();
    if (main == nullptr) return nullptr;
    DorvelinClient* client = main->getModel(ID);
    if (client != nullptr) return client;
    // The local reference keeps the new client alive until the document has it; the returned
    // pointer then relies on the document. Since the model is added only after the constructor has
    // finished, nothing run by the constructor may call this function, or it would build a second
    // client.
    _jyx_telva_object::ObjRef<DorvelinClient> made(new DorvelinClient);
    main->addModel(ID, made);
    return made;
}

DorvelinClient::DorvelinClient()
    : DorvelinClientBase(String("Dorvelin"), new DorvelinRunner), scheduledScripts(80, true) {
    // The callback commands have to exist before the tool can connect and use them, hence init
    // comes before the start.
    init();
    // A tool that cannot be started fails the calls that need it.
    try {
        connection->startInBackground();
    } catch (Exception* e) {
        V2_DEBUG(library) << "model builder: " << e->toOneLine() << "\n";
    }
}

DorvelinClient::~DorvelinClient() {
    notifyCommand = nullptr;
    callLaterCommand = nullptr;
}

void DorvelinClient::init() {
    if (initialized) return;
    initialized = true;
    ConnectionObjectsMap<DorvelinClient>* map = dorvelinClientMap();
    // The commands made through the map run member functions on the client registered for the
    // calling connection, so they work only between its opened and closed events. Those made with
    // TclObject::createCommand further down are static and look the client up themselves.
    map->createCommand("::v2::dorvelin::accept_console_output",
                       &DorvelinClient::accept_console_output);
    map->createCommand("::v2::dorvelin::history_add_hook", &DorvelinClient::history_add_hook);
    map->createCommand("::v2::dorvelin::show_file", &DorvelinClient::show_file);
    map->createCommand("::v2::dorvelin::show_help_topic", &DorvelinClient::show_help_topic);
    map->createCommand("::v2::dorvelin::windows_structure_changed",
                       &DorvelinClient::windows_structure_changed);
    map->createCommand("::v2::dorvelin::tree_model_changed", &DorvelinClient::tree_model_changed);
    map->createCommand("::v2::dorvelin::model_saved", &DorvelinClient::model_saved);
    map->createCommand("::v2::dorvelin::model_generated", &DorvelinClient::model_generated);
    map->createCommand("::v2::dorvelin::libraries_map_changed",
                       &DorvelinClient::libraries_map_changed);
    // A connection of type "Dorvelin" cannot be built from the script side:
    // only this client's builder makes it.
    TclObject registration = emptyList();
    // The whole text is evaluated as one script. The "info commands" tests make it repeatable: the
    // class and its single builder object are defined only if they are missing, and the factory is
    // then pointed at that object.
    registration << "eval"
                 << "pelmar_package_require Utilities\n"
                    "pelmar_package_require Net:TcpIp\n"
                    "::Application::WaitDialog::setConnectionVisibleName Dorvelin ModelBuilder\n"
                    "namespace eval ::v2::dorvelin {\n"
                    "    if {[llength [info commands DorvelinConnectionBuilder]] == 0} {\n"
                    "        itcl::class DorvelinConnectionBuilder {\n"
                    "            inherit ::Net::TcpIp::ConnectionBuilder\n"
                    "            public method build {} {\n"
                    "                error \"Can't build from tcl\"\n"
                    "            }\n"
                    "        }\n"
                    "    }\n"
                    "    if {[llength [info commands dorvelinConnectionBuilder]] == 0} {\n"
                    "        DorvelinConnectionBuilder dorvelinConnectionBuilder\n"
                    "    }\n"
                    "}\n"
                    "::Net::Ipc::connectionFactory registerBuilder Dorvelin "
                    "::v2::dorvelin::dorvelinConnectionBuilder\n";
    registration.eval_ex();
    TclObject construct = emptyList();
    construct << "::Utilities::ns_tree::construct_basic_tree" << kTreeNamespace;
    construct.eval_ex();
    // Created after construct_basic_tree, so that these two replace any procedures of the same
    // names which that call may have put into the namespace.
    TclObject::createCommand("::v2::dorvelin::tree_model_ns::virtual_on_node_changed",
                             &DorvelinClient::virtual_on_node_changed);
    TclObject::createCommand("::v2::dorvelin::tree_model_ns::virtual_on_tree_removed",
                             &DorvelinClient::virtual_on_tree_removed);
    TclObject::createCommand("::v2::dorvelin::eval_dorvelin", &DorvelinClient::eval_in_dorvelin);
    TclObject::createCommand("::mb", &DorvelinClient::eval_in_dorvelin);
    TclObject::createCommand("::v2::dorvelin::exec_dorvelin", &DorvelinClient::exec_in_dorvelin);
    Document* main = Document::getMainDocument();
    // Without a main document neither command is registered, which is why call_later and
    // virtual_on_node_changed check the result of getCommand before scheduling.
    if (main != nullptr) {
        notifyCommand = new NotifyCommand;
        main->addCommand(NotifyCommand::ID, notifyCommand);
        callLaterCommand = new CallLaterCommand;
        main->addCommand(CallLaterCommand::ID, callLaterCommand);
    }
}

TclObject DorvelinClient::procedure(const char* name) {
    return TclObject((std::string("::esl::ui::dorvelin_client::") + name).c_str());
}

void DorvelinClient::send_ex(const char* name, const TclObject& arguments) {
    TclObject command = emptyList();
    command << procedure(name);
    // Spreads the elements of arguments into separate words of the command, unlike request, where
    // a list passed as one argument stays one word.
    for (int i = 0; i < arguments.getElementCount(); ++i) command << arguments.getElement(i);
    call_ex(command);
}

bool DorvelinClient::isReachable() const {
    // Both tests are needed: the connection must have a name, and the map must hold this very
    // client under it, which is so only from the opened event until the closed one.
    String name = getTclConnectionName();
    return !name.isEmpty() && dorvelinClientMap()->findObject(name) == this;
}

// ---- Remote operations ------------------------------------------------------------------

TclObject DorvelinClient::getModelGeneratedFiles(const TclObject& value) {
    // Sent with call, so a failure shows only as a null result and no exception reaches the
    // caller.
    return call(request("getModelGeneratedFiles", {value}));
}

void DorvelinClient::guessAndOpenObject(const String& first, const String& second) {
    call(request("guessAndOpenObject", {TclObject(first), TclObject(second)}));
}

void DorvelinClient::openLearnPowerHDL_ex(const VFSItem& item) {
    call_ex(request("openLearnPowerHDL", {item.getItem()}));
}

void DorvelinClient::openGetMostActiveSignals_ex(const VFSItem& item) {
    call_ex(request("openGetMostActiveSignals", {item.getItem()}));
}

void DorvelinClient::openLearn_ex(const VFSItem& item) {
    call_ex(request("openLearnDialog", {item.getItem()}));
}

void DorvelinClient::openReadVcd_ex(const VFSItem& item) {
    call_ex(request("openReadVcdDialog", {item.getItem()}));
}

void DorvelinClient::raiseWindow(const String& window) {
    // Throws on failure although its name has no _ex; applySettings and settings do the same.
    call_ex(request("raiseWindow", {TclObject(window)}));
}

TclObject DorvelinClient::configFromIpXact_ex(const String& a, const String& b, const String& c,
                                              const String& d, const String& e) {
    return call_ex(request("configFromIpXact",
                           {TclObject(a), TclObject(b), TclObject(c), TclObject(d), TclObject(e)}));
}

void DorvelinClient::removeObjectPaths_ex(const TclObject& vfsPaths) {
    // Reaches the same remote procedure as removeObjects_ex, for callers that already hold paths.
    // The list travels as one argument, so several objects are removed by one call.
    call_ex(request("removeObjects", {vfsPaths}));
}

void DorvelinClient::compileMBFiles_ex(const TclObject& first, const TclObject& second) {
    call_ex(request("compileMBFiles", {first, second}));
}

void DorvelinClient::newModel_ex(const String& first, const String& second) {
    call_ex(request("newModel", {TclObject(first), TclObject(second)}));
}

void DorvelinClient::newModel_ex() { call_ex(request("newModel", {})); }

void DorvelinClient::newModel_ex(const VFSItem& item) {
    // Only the path of the item is sent, and to a remote procedure of its own, because newModel
    // takes either no words or two texts.
    call_ex(request("newModelWithVFSPath", {TclObject(item.getVFSPath())}));
}

void DorvelinClient::applySettings() { call_ex(request("applySettings", {})); }

void DorvelinClient::settings() { call_ex(request("settings", {})); }

bool DorvelinClient::isLearnEnabled(const VFSItem& item) {
    return isTrue(call(request("isModelLearnEnabled", {item.getItem()})));
}

bool DorvelinClient::isModelAssociatedToHDL(const VFSItem& item) {
    return isTrue(call(request("isModelAssociatedToHDL", {item.getItem()})));
}

String DorvelinClient::getModelImplementationKind(const VFSItem& item) {
    TclObject reply = call(request("getModelImplementationKind", {item.getItem()}));
    return reply.isNull() ? String() : String(reply.getString());
}

void DorvelinClient::exit() { weakCall(request("exitDorvelin", {})); }

// Sends the same list that the opening exchange sends, so that a connected tool can follow later
// changes of the libraries.
void DorvelinClient::updateStructure() { weakCall(request("updateStructure", {getLibraryList()})); }

TclObject DorvelinClient::closeAllWindows() { return weakCall_ex(request("closeAllWindows", {})); }

void DorvelinClient::closeWindow(const String& window) {
    weakCall_ex(request("closeWindow", {TclObject(window)}));
}

void DorvelinClient::openProtocolStateMachine_ex(const TclObject& items) {
    call_ex(request("openProtocolStateMachine", {VFSItem::getPathList(items)}));
}

void DorvelinClient::compileProtocols_ex(const TclObject& items) {
    call_ex(request("compileProtocols", {VFSItem::getPathList(items)}));
}

void DorvelinClient::openPVFile_ex(const VFSItem& item) {
    call_ex(request("openPVFile", {TclObject(item.getVFSPath())}));
}

void DorvelinClient::generateModels_ex(const TclObject& items, const TclObject& files) {
    // Items and files are merged into one list of paths, sent as a single argument: an item at
    // /TLM/L/A and the pair {L b.mb} give {/TLM/L/A /TLM/L/b}. openObjects_ex and removeObjects_ex
    // work the same way.
    call_ex(request("generateModels", {VFSItem::getPathList(items, files)}));
}

void DorvelinClient::openObjects_ex(const TclObject& items, const TclObject& files) {
    call_ex(request("openObjects", {VFSItem::getPathList(items, files)}));
}

void DorvelinClient::removeObjects_ex(const TclObject& items, const TclObject& files) {
    call_ex(request("removeObjects", {VFSItem::getPathList(items, files)}));
}

void DorvelinClient::requestUpdateTree(const TclObject& treePath) {
    DorvelinClient* client = getDorvelinClient();
    // Queued instead of sent, so it can be asked for in the middle of a tree query. With the
    // prefix added by request the name becomes
    // ::esl::ui::dorvelin_client::tree_model_ns::update_tree, a procedure of the tool and not of
    // the local mirror's namespace.
    if (client != nullptr) client->call_later(request("tree_model_ns::update_tree", {treePath}));
}

void DorvelinClient::requestOpenNode(const TclObject& treePath) {
    DorvelinClient* client = getDorvelinClient();
    if (client != nullptr) client->call_later(request("tree_model_ns::open_node", {treePath}));
}

// ---- Deferred calls ---------------------------------------------------------------------

void DorvelinClient::call_later(const TclObject& command) {
    // The list form: every word stays one word however it is spelt.
    TclObject words = emptyList();
    for (int i = 0; i < command.getElementCount(); ++i) words << command.getElement(i);
    // Drops a repeat only of the command queued last: A, A queues one A, but A, B, A queues all
    // three. The comparison is textual and works because both sides were rebuilt as lists in the
    // same way.
    if (!lastScheduledCall.isNull() &&
        String(lastScheduledCall.getString()) == String(words.getString()))
        return;
    lastScheduledCall = words;
    // The queue is one script in text form, each command closed by ";", such as "a x;b y;", so a
    // whole batch costs a single remote call.
    scheduledScripts << words.getString() << ";";
    Document* main = Document::getMainDocument();
    // Without a document or its command the text just stays in the queue, until a later call_later
    // schedules the command or sendScheduledScripts is called directly.
    if (main == nullptr) return;
    _jyx_telva_document::Command* command_ = main->getCommand(CallLaterCommand::ID);
    if (command_ != nullptr)
        _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(main, command_);
}

void DorvelinClient::sendScheduledScripts() {
    // The queue is copied and emptied before the call. Requests queued by callbacks while the call
    // is running then start a new batch instead of being wiped afterwards, and a call that throws
    // does not leave old text behind to be sent twice. Resetting lastScheduledCall lets the same
    // command be queued again for the next batch.
    lastScheduledCall = TclObject();
    String text(scheduledScripts.makeString());
    scheduledScripts.clear();
    if (text.isEmpty()) return;
    call_ex(TclObject(text));
}

String DorvelinClient::getScheduledScripts() const {
    // Shows the queue without emptying it; the cast is there because makeString is called on a
    // non-const buffer.
    return String(const_cast<_jyx_telva_utl::StringBuffer&>(scheduledScripts).makeString());
}

void DorvelinClient::NotifyCommand::run(Document*) {
    DorvelinClient* client = getDorvelinClient();
    // Reached by way of the scheduler from virtual_on_node_changed, so listeners are not called
    // from inside the script that is changing the tree.
    if (client != nullptr) client->notifyListeners(DorvelinLibraryManagerEvent());
}

void DorvelinClient::CallLaterCommand::run(Document*) {
    DorvelinClient* client = getDorvelinClient();
    if (client == nullptr) return;
    try {
        client->sendScheduledScripts();
    } catch (Exception* e) {
        // The requests are lost with the tool; the mirror asks again.
        V2_DEBUG(library) << "model builder: queued requests not sent: " << e->toOneLine() << "\n";
    }
}

// ---- The mirror -------------------------------------------------------------------------

TclObject DorvelinClient::getChildren(const TclObject& treePath) {
    // Tries to bring the connection up before the mirror is read. A failure is only logged, and
    // the answer then comes from whatever the mirror already holds.
    if (connection != nullptr) {
        try {
            connection->makeValid();
        } catch (Exception* e) {
            V2_DEBUG(library) << "model builder: " << e->toOneLine() << "\n";
        }
    }
    // The mirror does not know this node yet. The tool is asked to open it and the caller gets an
    // empty list for now, so an empty answer does not prove that there are no children; the caller
    // has to ask again after a tree change is announced.
    if (!isTrue(treeQuery("does_node_exist", treePath))) {
        requestOpenNode(treePath);
        return emptyList();
    }
    // Here the node is known and marked as having no children, so the empty answer is final and
    // nothing is requested.
    if (!isTrue(treeQuery("has_children", treePath))) return emptyList();
    TclObject children = treeQuery("get_children", treePath);
    // The node claims children but none are listed, so its content has still to be fetched with a
    // request to open it.
    if (children.isNull() || children.getElementCount() == 0) {
        requestOpenNode(treePath);
        return children.isNull() ? emptyList() : children;
    }
    return children;
}

TclObject DorvelinClient::getNodeData(const TclObject& treePath) {
    TclObject data = treeQuery("get_node_data", treePath);
    // An empty text is treated like a missing node: both queue an open request and return "".
    // Unlike getChildren, this does not try to bring up the connection first.
    if (!data.isNull() && !data.isEmpty()) return data;
    requestOpenNode(treePath);
    return TclObject("");
}

TclObject DorvelinClient::findTlmModelReturnTreePath(const String& library, const String& file) {
    // For library "L" and file "/d/U.mb" the path is "/TLM/L/U", the tree path {. TLM L U} and the
    // parent {. TLM L}. The tree path is returned only if a child of that parent declares exactly
    // this path; "" can therefore also mean that the library's children are not loaded yet, in
    // which case getChildren has just requested them.
    String vfsPath = String("/TLM/") + library + "/" + fileRoot(file);
    TclObject treePath = vfsPathToTreePath(vfsPath);
    TclObject parent = getLibraryFromTreePath(treePath);
    TclObject children = getChildren(parent);
    for (int i = 0; i < children.getElementCount(); ++i) {
        if (VFSItem(children.getElement(i)).getVFSPath() == vfsPath) return treePath;
    }
    return TclObject("");
}

// ---- Path helpers -----------------------------------------------------------------------

TclObject DorvelinClient::vfsPathToTreePath(const String& vfsPath) {
    // Turns "/TLM/L/U" into {. TLM L U}, where "." stands for the root. The first piece is dropped
    // without being looked at, so a path lacking the leading "/" loses its first name: "TLM/L"
    // gives {. L}. A null or empty path gives just {.}.
    TclObject path = emptyList();
    path << ".";
    std::string text = vfsPath.isNull() ? std::string() : std::string(vfsPath.c_str());
    // The pieces between "/"; the first (empty for an absolute path) goes.
    size_t start = 0;
    bool first = true;
    for (;;) {
        size_t slash = text.find('/', start);
        std::string piece = text.substr(start, slash == std::string::npos ? slash : slash - start);
        if (!first) path << piece.c_str();
        first = false;
        if (slash == std::string::npos) break;
        // After a final "/" start equals the length of the text. substr accepts that position and
        // returns an empty piece, so "/TLM/" ends with an empty element.
        start = slash + 1;
    }
    return path;
}

String DorvelinClient::getModelNameFromTreePath(const TclObject& treePath) {
    // The last element is the model's own name: "U" for {. TLM L U}.
    int count = treePath.getElementCount();
    return count == 0 ? String("") : String(treePath.getElement(count - 1).getString());
}

TclObject DorvelinClient::getLibraryFromTreePath(const TclObject& treePath) {
    int count = treePath.getElementCount();
    // Drops the last element: {. TLM L U} has 4, so the range 0 to 2 gives {. TLM L}. The test on
    // count also keeps count - 2 from going negative before the cast to unsigned.
    return count <= 1 ? emptyList() : treePath.lrange(0, unsigned(count - 2));
}

String DorvelinClient::get_model_name_from_some_file(const String& file) {
    TclObject command = emptyList();
    // Replaces a generated-file suffix by ".ext", ignoring case, so that file_rootname always has
    // an extension to strip: "dma_model.cpp" becomes "dma.ext" and then "dma". Were the suffix
    // simply deleted, "a.b_model.h" would shrink to "a.b" and then lose ".b" as well. A name
    // without such a suffix, like "dma.cpp", passes unchanged and just loses its own extension.
    command << "regsub"
            << "-all"
            << "-nocase"
            << "--"
            << "_model\\.h$|_model\\.cpp$|_model\\.c$|_t\\.h$|_t\\.cpp$|_t\\.c$|_pv\\.h$|_pv\\."
               "cpp$|_pv\\.c$|_pvt\\.h$|_pvt\\.cpp$|_pvt\\.c$"
            << _jyx_telva_utl::ShellUtilities::basename(file) << ".ext";
    TclObject replaced = command.eval_ex();
    return _jyx_telva_shell::Shell::file_rootname(replaced.getString());
}

TclObject DorvelinClient::getLibraryList() {
    library_manager::Librarian* librarian = library_manager::LibraryManager::getLibrarian();
    // With no librarian the tool is told of an empty set of libraries instead of the call failing.
    if (librarian == nullptr) return emptyList();
    return librarian->getAllLibrariesActualKeyedList().sortKeyedListUnique();
}

// ---- Callbacks --------------------------------------------------------------------------

TclObject DorvelinClient::accept_console_output(const TclObject& arguments) {
    notifyListeners(ConsoleOutputEvent{argument(arguments, 0)});
    return TclObject();
}

TclObject DorvelinClient::history_add_hook(const TclObject& arguments) {
    TclObject which = emptyList();
    // The history belongs to another interpreter, whose name is asked for on each call. If that
    // question fails, the line is dropped silently and the tool sees no error.
    which << "::jyx_telva_get_api_interpreter";
    TclObject interpreter = which.eval();
    if (interpreter.isNull()) return TclObject();
    TclObject history = emptyList();
    history << "history"
            << "add" << (arguments.getElementCount() > 0 ? arguments.getElement(0) : TclObject(""));
    // The history command is passed as one nested list, so interp eval gets a single well-formed
    // script and the recorded line keeps its spaces, braces and dollar signs unchanged.
    TclObject command = emptyList();
    command << "interp"
            << "eval" << interpreter << history;
    command.eval();
    return TclObject();
}

TclObject DorvelinClient::show_file(const TclObject& arguments) {
    Interfaces::showFile(argument(arguments, 0), emptyList());
    return TclObject();
}

TclObject DorvelinClient::show_help_topic(const TclObject& arguments) {
    String topic = argument(arguments, 0);
    _jyx_telva_utl::help::HelpUtilities::open_online_help(topic.c_str(), "");
    return TclObject();
}

TclObject DorvelinClient::windows_structure_changed(const TclObject& arguments) {
    // Stored before the listeners are told, so one that reads the structure from the event already
    // sees the new one. The whole argument list is kept, not just its first word.
    windowStructure = arguments;
    notifyListeners(DorvelinWindowManagerEvent());
    return TclObject();
}

TclObject DorvelinClient::tree_model_changed(const TclObject& arguments) {
    if (arguments.getElementCount() == 0) return TclObject();
    // The first word is a list of scripts, each evaluated inside the mirror's namespace in the
    // order sent, so a later script can build on nodes made by an earlier one.
    TclObject scripts = arguments.getElement(0);
    for (int i = 0; i < scripts.getElementCount(); ++i) {
        TclObject command = emptyList();
        command << "namespace"
                << "eval" << kTreeNamespace << scripts.getElement(i);
        // A failing script is skipped; the others still run.
        if (command.eval().isNull()) {
            // The interpreter holds only the latest result, so the error text has to be fetched
            // before anything else is evaluated.
            TclObject message = TclObject::getLastResult();
            V2_DEBUG(library) << "model builder: a tree script failed: "
                              << (message.isNull() ? "" : message.getString()) << "\n";
        }
    }
    return TclObject();
}

namespace {

// Adds `file` to the project, with recording held off.
void addToProject(const String& project, const String& file, const String& package) {
    // An empty name also stands for a missing word, as argument returns "" for it, so an
    // incomplete callback adds nothing to the project.
    if (file.isEmpty()) return;
    _jyx_telva_document::RecordReplay noRecording(false);
    TclObject files = emptyList();
    files << file;
    _jyx_telva_v2::project::Interfaces::addModelBuilderFilesToProject(project, files, package);
}

}  // namespace

TclObject DorvelinClient::model_saved(const TclObject& arguments) {
    // Word 1 is the file and word 2 the project; the package is fixed for saved models.
    addToProject(argument(arguments, 2), argument(arguments, 1), String("TLM2.0"));
    return TclObject();
}

TclObject DorvelinClient::model_generated(const TclObject& arguments) {
    // The layout differs from model_saved: the project is word 3 and the package comes from the
    // tool as word 4.
    addToProject(argument(arguments, 3), argument(arguments, 1), argument(arguments, 4));
    return TclObject();
}

TclObject DorvelinClient::libraries_map_changed(const TclObject& arguments) {
    library_manager::Librarian* librarian = library_manager::LibraryManager::getLibrarian();
    // A call without words is not ignored: it hands the librarian an empty map.
    if (librarian != nullptr)
        librarian->updateLibrariesMap(arguments.getElementCount() > 0 ? arguments.getElement(0)
                                                                      : emptyList());
    return TclObject();
}

// ---- Plain commands ---------------------------------------------------------------------

TclObject DorvelinClient::virtual_on_node_changed(const TclObject&) {
    Document* main = Document::getMainDocument();
    // Uses getModel and not getDorvelinClient, so that a mere change in the mirror never creates a
    // client and starts the tool. Changes that occur before the client has been added to the
    // document are not announced.
    DorvelinClient* client = main == nullptr ? nullptr : main->getModel(ID);
    if (client != nullptr) {
        _jyx_telva_document::Command* notify = main->getCommand(NotifyCommand::ID);
        if (notify != nullptr)
            _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(main, notify);
    }
    return TclObject();
}

TclObject DorvelinClient::virtual_on_tree_removed(const TclObject& arguments) {
    // For listeners a removed tree is the same as a changed node: they get one general event and
    // read the mirror again.
    return virtual_on_node_changed(arguments);
}

TclObject DorvelinClient::eval_in_dorvelin(const TclObject& arguments) {
    DorvelinClient* client = getDorvelinClient();
    if (client == nullptr) Exception::throwException("There is no model builder client");
    // Only the first word is sent, as a complete script: "::mb {set a 1}" runs "set a 1" in the
    // tool, and further words are ignored. No word at all sends an empty script.
    return client->call_ex(arguments.getElementCount() > 0 ? arguments.getElement(0)
                                                           : TclObject(""));
}

TclObject DorvelinClient::exec_in_dorvelin(const TclObject& arguments) {
    DorvelinClient* client = getDorvelinClient();
    if (client == nullptr) Exception::throwException("There is no model builder client");
    // Here all the words together form the command, so "exec_dorvelin set a 1" needs no braces and
    // each word stays separate.
    return client->call_ex(arguments);
}

// ---- Connection events ------------------------------------------------------------------

void DorvelinClient::fire(const _jyx_telva_tcl::net::ConnectionCreatedEvent&) {}

void DorvelinClient::fire(const _jyx_telva_tcl::net::ConnectionRemovedEvent&) {}

void DorvelinClient::fire(const _jyx_telva_tcl::net::ConnectionOpenedEvent&) {
    // Must precede the exchange below: the tool may call back while it handles
    // perform_init_actions, and those commands find their client through this map.
    dorvelinClientMap()->addElement(this);
    // This and the next object last until the end of the function, so the shorter busy delay and
    // the suspended recording cover the whole exchange.
    _jyx_telva_utl::Local<int> busyDelay(_jyx_telva_document::tcl::AppBusy::busy_delay, 1);
    _jyx_telva_document::RecordReplay noRecording(false);
    TclObject treeData = emptyList();
    const char* procedure = "get_tree_data";
    // The mirror's present content goes along with the library list, so a tool that was started
    // again learns what this side still holds. The variable first carries the query and then its
    // result.
    treeData << (std::string(kTreeNamespace) + "::" + procedure).c_str();
    treeData = treeData.eval_ex();
    TclObject reply = call_ex(request("perform_init_actions", {getLibraryList(), treeData}));
    interp_eval_body = String(reply.isNull() ? "" : reply.getString());
}

void DorvelinClient::fire(const _jyx_telva_tcl::net::ConnectionClosedEvent&) {
    // From here on the tool's commands find no client and isReachable answers false. The mirror is
    // not cleared, so tree queries keep answering from its last content.
    dorvelinClientMap()->removeElement(this);
}

// ---- The safe interpreter ---------------------------------------------------------------

DorvelinClient::LoadBodyInterpreter::LoadBodyInterpreter() : Interpreter(SAFE) {
    // A safe Tcl interpreter hides file and does not share the standard channels. The aliases
    // restore both by running their targets in the main interpreter: puts directly, and file
    // through guardedFile, which therefore needs a command name of its own there.
    Tcl_Interp* child = getTclInterp();
    TclObject none = emptyList();
    TclObject::createCommand("::v2::dorvelin::load_body_file", &guardedFile);
    TclObject::createAlias(child, "puts", "puts", none);
    TclObject::createAlias(child, "file", "::v2::dorvelin::load_body_file", none);
}

DorvelinClient::LoadBodyInterpreter* DorvelinClient::LoadBodyInterpreter::singleton() {
    // 0 means not made, 1 being made and 2 ready. The one caller that changes 0 to 1 builds the
    // instance while the others yield until they read 2. The constructor must not call singleton,
    // since the same thread would then wait for itself.
    static std::atomic<int> state(0);
    static LoadBodyInterpreter* instance = nullptr;
    int expected = 0;
    if (state.compare_exchange_strong(expected, 1)) {
        // Kept for the life of the process.
        static auto* holder =
            new _jyx_telva_object::ObjRef<LoadBodyInterpreter>(new LoadBodyInterpreter);
        instance = *holder;
        // Stored only after instance is set: the atomic write makes the plain pointer visible to a
        // thread that reads 2.
        state.store(2);
    } else {
        while (state.load() != 2) std::this_thread::yield();
    }
    return instance;
}

}  // namespace dorvelin
}  // namespace _jyx_telva_v2
