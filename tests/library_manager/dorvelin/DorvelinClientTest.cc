// The model-builder client with our model builder (v2home/bin/
// telva_model_builder, tclsh) over real loopback connections: the start,
// the remote operations as the tool logs them, the deferred requests, the
// mirror, the nine callbacks, the tool dying mid-call, and the helpers.
//
// Every wait is bounded and pumps the event loop; every tool a test started
// is ended by closing its connection and, failing that, killed by its
// process id; TearDown fails a test that leaves one running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/tcl/FlipFlop.h"
#include "library_manager/LibraryTestSupport.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectInterfaces.h"
#include "project/Workspace.h"
#include "support/ScopedEnv.h"
#include "tcl/net/Connection.h"

namespace library_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::Exception;
using _jyx_telva_v2::dorvelin::ConsoleOutputEvent;
using _jyx_telva_v2::dorvelin::DorvelinClient;
using _jyx_telva_v2::dorvelin::DorvelinLibraryManagerEvent;
using _jyx_telva_v2::dorvelin::DorvelinListener;
using _jyx_telva_v2::dorvelin::DorvelinWindowManagerEvent;
using _jyx_telva_v2::dorvelin::VFSItem;

// Every item is appended as one list element, so "a b" stays a single word and is quoted when the
// list is turned into text.
TclObject words(std::initializer_list<const char*> items) {
    TclObject list;
    list.makeEmptyList();
    for (const char* item : items) list << item;
    return list;
}

// A command of the tool: its procedure (without namespace), then words.
TclObject tool(const char* procedure, std::initializer_list<TclObject> arguments = {}) {
    // The command is built as a list and not by joining text, so an argument with spaces, brackets
    // or semicolons reaches the procedure as one word.
    TclObject list;
    list.makeEmptyList();
    list << (std::string("::esl::ui::dorvelin_client::") + procedure).c_str();
    for (const TclObject& argument : arguments) list << argument;
    return list;
}

// Events are counted or stored and not checked here, since they come in while a test is pumping
// the event loop. A null console text is stored as "<null>", because a std::string cannot be made
// from a null pointer.
class Recorder : public DorvelinListener {
  public:
    void fire(const DorvelinLibraryManagerEvent&) override { ++treeEvents; }
    void fire(const DorvelinWindowManagerEvent&) override { ++windowEvents; }
    void fire(const ConsoleOutputEvent& event) override {
        console.push_back(event.text.isNull() ? "<null>" : event.text.c_str());
    }
    int treeEvents = 0;
    int windowEvents = 0;
    std::vector<std::string> console;
};

// The main document also carries a workspace (projects for model_saved);
// built once for the process, working in a directory of its own.
void buildWorkspaceOnce(Document* main) {
    // The main document outlives the single test, and its variables should be added once. The flag
    // is set before the build, so a build that throws is not tried again by the next test.
    static bool built = false;
    if (built) return;
    built = true;
    // The directory is static because the workspace goes on using it after this function returns,
    // through all later tests.
    static testsupport::TempDir work;
    struct Builder : _jyx_telva_document::tcl::DocumentBuilder {
        Builder(Document* document, std::string directory)
            : DocumentBuilder(document), directory(std::move(directory)) {
            buildDocumentWorkspace();
        }
        void createVariables() override {
            // The base class creates its variables first; the library lists, the name of the top
            // window and the workspace are added to the same document after them.
            DocumentBuilder::createVariables();
            _jyx_telva_v2::library_manager::addLibraryListVariables(*this);
            addTclStringVariable(_jyx_telva_v2::Interfaces::CurrentTopWindowWidgetName,
                                 "CurrentTopWindowWidgetName", "");
            _jyx_telva_v2::installWorkspace(*this, directory.c_str());
        }
        std::string directory;
    };
    Builder(main, work.path("work")).doBuild(nullptr);
}

class DorvelinTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        buildWorkspaceOnce(main);
        // Called for its effect alone: the connection manager has to exist before TearDown asks
        // ::Net::Ipc::connectionManager for its connections, even in a test that starts no tool.
        _jyx_telva_tcl::net::ConnectionManager::singleton();
        logFile = dir.path("builder.log");
        // A started tool inherits the environment of this process, so the log file has to be named
        // before the first client can start one.
        log.reset(new testsupport::ScopedEnv("TELVA_MODEL_BUILDER_LOG", logFile.c_str()));
        // A null value unsets the variable, so a setting in the developer's shell cannot change
        // which start command the tests see.
        original.reset(new testsupport::ScopedEnv("RUN_DORVELIN_WITH_ORIGINAL_GUI", nullptr));
        installManager();
        library = makeLibrary("lib");
        // The two models differ on purpose: cpu has two ports and so can be opened in the tree,
        // while empty is a model without children.
        write(library + "/cpu.mb",
              "# a processor\nadd_port clk sc_in<bool> slave\nadd_port bus tlm_initiator "
              "master\n");
        write(library + "/empty.mb", "# no ports\n");
        // The first list holds the normal libraries and the second the standard ones. The name
        // "lib" is in both with different paths, which lets a test see which of the two is passed
        // to the tool.
        setLibraries({{"lib", library}}, {{"lib", library + "/hidden"}, {"std", library}});
        // The mirror lives as long as the process; each test starts empty.
        run("catch {::v2::dorvelin::tree_model_ns::clear}");
    }

    // The order matters. Requests still queued leave while the connections are open, then the
    // connections are closed, and only then is each noted tool given ten seconds to end before it
    // is killed. The client is dropped and taken out of the main document after that, so the next
    // test starts without it.
    void TearDown() override {
        discharge();
        run("foreach c [::Net::Ipc::connectionManager getConnections] {$c close}");
        for (long pid : pids) {
            if (!waitUntil([&] { return !alive(pid); }, 10000)) {
                ADD_FAILURE() << "the tool " << pid << " outlived its connection";
                ::kill(pid_t(pid), SIGKILL);
            }
        }
        clients.clear();
        main->removeModel(DorvelinClient::ID);
        original.reset();
        log.reset();
        LibraryTest::TearDown();
    }

    // The registered client, its tool connected and initialised.
    DorvelinClient* connectedClient() {
        // The checks here do not return from the function, since an ASSERT cannot be used in a
        // function that returns a value. Callers therefore test the result for null themselves.
        // After a timeout the client is still returned, with the failure already recorded.
        DorvelinClient* client = DorvelinClient::getDorvelinClient();
        EXPECT_NE(client, nullptr);
        if (client == nullptr) return nullptr;
        // This reference holds the client until TearDown, whatever the test does with the raw
        // pointer.
        clients.emplace_back(client);
        EXPECT_TRUE(waitUntil([&] { return client->isReachable(); }, 30000))
            << "the tool did not connect";
        noteTool(client);
        return client;
    }

    long noteTool(DorvelinClient* client) {
        // The result is -1 without a connection, and only positive ids are kept. TearDown may pass
        // them to kill, where 0 and negative numbers stand for process groups instead of one
        // process.
        long pid = client->getConnection() != nullptr ? client->getConnection()->getPid() : -1;
        if (pid > 0) pids.push_back(pid);
        return pid;
    }

    void discharge() {
        auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
        // Work that is run from the queue can put new work into it, so one pass may not be enough.
        // Ten passes are the limit, so that work which keeps renewing itself cannot hang a test.
        for (int i = 0; i < 10 && queue->getPendingCount() > 0; ++i) queue->discharge();
    }

    std::vector<std::string> logged() {
        std::vector<std::string> lines;
        // The tool writes the log in another process, so the file is read afresh each time. A file
        // that does not exist yet gives no lines, which is how a test can show that nothing was
        // started.
        std::ifstream in(logFile);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The logged lines from `from` on, callbacks left out.
    std::vector<std::string> calls(size_t from) {
        // The index counts raw log lines, before callbacks and pid lines are filtered out. It must
        // therefore come from logged().size(); the size of an earlier result of this function
        // would be too small and show old lines again.
        std::vector<std::string> all = logged(), out;
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].rfind("callback ", 0) != 0 && all[i].rfind("pid ", 0) != 0)
                out.push_back(all[i]);
        return out;
    }
    // Waits until the log holds `line`.
    bool waitForLine(const std::string& line, int milliseconds = 10000) {
        return waitUntil(
            [&] {
                // Whole lines are compared, so waiting for "start" is not satisfied by
                // "start_gui_v2". The log is read again on each try.
                for (const std::string& l : logged())
                    if (l == line) return true;
                return false;
            },
            milliseconds);
    }

    // Exceptions are thrown as pointers, so they are caught that way. An action that does not
    // throw gives "<no error>", which makes a missing failure show up as a readable difference in
    // the comparison.
    std::string message(const std::function<void()>& action) {
        try {
            action();
        } catch (Exception* e) {
            return e->toOneLine().c_str();
        }
        return "<no error>";
    }

    // All tools a test starts share this file, so after a restart the lines of the second tool
    // follow those of the first.
    std::string logFile;
    std::string library;
    std::unique_ptr<testsupport::ScopedEnv> log;
    std::unique_ptr<testsupport::ScopedEnv> original;
    // Holds the process ids that TearDown waits for. A test that gets a tool in any way other than
    // connectedClient has to add the id itself.
    std::vector<long> pids;
    // These references keep the clients alive beyond the end of the test body, until the
    // connections are closed in TearDown.
    std::vector<ObjRef<DorvelinClient>> clients;
};

// ---- Helpers without the tool --------------------------------------------------------------

TEST_F(DorvelinTest, TheStartCommandFollowsTheOriginalGuiSwitch) {
    struct Case {
        const char* value;
        bool withC;
    };
    // In these cases the values that begin with 1 select the plain command, so "10" counts as set.
    // Unset, empty, "0" and "x1" all leave the extra start procedure in.
    for (const Case& c : std::vector<Case>{
             {nullptr, true}, {"0", true}, {"", true}, {"1", false}, {"10", false}, {"x1", true}}) {
        // Set anew in each round and restored at its end, on top of the fixture's own unset value.
        testsupport::ScopedEnv value("RUN_DORVELIN_WITH_ORIGINAL_GUI", c.value);
        TclObject command = DorvelinClient::DorvelinRunner::getCommandWords();
        EXPECT_EQ(command.getString(),
                  std::string(c.withC ? "telva_model_builder -c "
                                        "::esl::ui::dorvelin_client::start_gui_v2"
                                      : "telva_model_builder"))
            << (c.value == nullptr ? "unset" : c.value);
    }
}

TEST_F(DorvelinTest, PathHelpersAndItems) {
    // The path is cut at its slashes and the first part becomes the root ".". In "/TLM/lib/m" that
    // part is the empty text before the first slash, so TLM stays; in "TLM/lib/m" it is TLM
    // itself.
    EXPECT_EQ(DorvelinClient::vfsPathToTreePath(String("/TLM/lib/m")).getString(),
              std::string(". TLM lib m"));
    EXPECT_EQ(DorvelinClient::vfsPathToTreePath(String("TLM/lib/m")).getString(),
              std::string(". lib m"))
        << "without a leading / the first component goes";
    // The names contain a space and characters of Tcl syntax. The model name comes back bare, as
    // the last element, while the library path is a list again and so shows its third element as
    // {a b}.
    TclObject path = words({".", "TLM", "a b", "m;[x]"});
    EXPECT_EQ(DorvelinClient::getModelNameFromTreePath(path), "m;[x]");
    EXPECT_EQ(DorvelinClient::getLibraryFromTreePath(path).getString(), std::string(". TLM {a b}"));
    struct Name {
        const char* file;
        const char* model;
    };
    // The directory and the last extension go first, then one known ending such as _pv, _pvt, _t
    // or _model, in either case. In "x_pv.cpp.bak" only .bak is removed; what is left ends in .cpp
    // and not in a known ending, so it stays as it is.
    for (const Name& n : std::vector<Name>{{"Bus_pv.cpp", "Bus"},
                                           {"/x/y/Bus.mb", "Bus"},
                                           {"Bus_PV.CPP", "Bus"},
                                           {"dir/Cpu_model.h", "Cpu"},
                                           {"a_t.c", "a"},
                                           {"x_pvt.cpp", "x"},
                                           {"x_pv.cpp.bak", "x_pv.cpp"},
                                           {"m;[exit]_pv.h", "m;[exit]"}}) {
        EXPECT_EQ(DorvelinClient::get_model_name_from_some_file(String(n.file)), n.model) << n.file;
    }
    // An item is a name followed by its data: node or leaf, then the path, the class, the kind and
    // a list of options. The file name contains a space to show that the option is read as a list
    // element.
    TclObject model(
        "cpu {node {/TLM/lib/cpu esl::module::ModelDecl {model} "
        "{-modify_time 1 -master_port 1 -mbfile {/l/c p.mb}}}}");
    EXPECT_EQ(VFSItem(model).getMBFileName(), "/l/c p.mb");
    EXPECT_EQ(VFSItem(model).getVFSPath(), "/TLM/lib/cpu");
    // A port has no model-builder file even when its options carry -mbfile, so the class of the
    // item counts as well as the option. The model after it lacks the option, and its answer is
    // null too.
    EXPECT_TRUE(VFSItem(TclObject("p {leaf {/TLM/lib/cpu/p esl::module::PortDecl {port} "
                                  "{-mbfile x}}}"))
                    .getMBFileName()
                    .isNull());
    EXPECT_TRUE(VFSItem(TclObject("m {node {/TLM/lib/m esl::module::ModelDecl {model} "
                                  "{-modify_time 1}}}"))
                    .getMBFileName()
                    .isNull());
    TclObject items;
    items.makeEmptyList();
    items << model;
    TclObject files;
    files.makeEmptyList();
    files << words({"l;b", "/d/x{y.mb"}) << words({"lib", "/d/a\nb_pv.h"});
    // The paths of the items come first, then one path for each pair of library and file, so one
    // item and two files give three. Here only directory and extension are removed: "b_pv.h" keeps
    // its _pv, unlike in get_model_name_from_some_file.
    TclObject paths = VFSItem::getPathList(items, files);
    ASSERT_EQ(paths.getElementCount(), 3);
    EXPECT_EQ(std::string(paths.getElement(1).getString()), "/TLM/l;b/x{y");
    EXPECT_EQ(std::string(paths.getElement(2).getString()), "/TLM/lib/a\nb_pv");
}

// The tree package: the five queries, the changes and the calls of the
// owner's commands; names are data.
TEST_F(DorvelinTest, TheNamespaceTree) {
    // The tree is built in a scratch namespace of its own. The two virtual_ procedures are its
    // hooks; they note each notification in ::told, and the end of the test checks their order.
    run("pelmar_package_require Utilities:NsTree\n"
        "::Utilities::ns_tree::construct_basic_tree ::test_tree\n"
        "set ::told {}\n"
        "proc ::test_tree::virtual_on_node_changed {p} {lappend ::told [list changed $p]}\n"
        "proc ::test_tree::virtual_on_tree_removed {p} {lappend ::told [list removed $p]}");
    EXPECT_EQ(run("::test_tree::does_node_exist ."), "1");
    // A node whose children were never listed answers 1, since it may have some, while
    // get_children has nothing to give yet. Only a leaf, or a node that was listed with no
    // children, answers 0.
    EXPECT_EQ(run("::test_tree::has_children ."), "1") << "not listed yet";
    EXPECT_EQ(run("::test_tree::get_children ."), "");
    EXPECT_EQ(run("::test_tree::does_node_exist {. TLM}"), "0");
    // The name holds a semicolon, a command, a variable, an escaped brace and a line break. If a
    // part of it were evaluated or split, the lookups below would not find the node.
    const char* hostile = "{a;b [exit] $x \\{ \n}";
    run(std::string("set ::items [list [list TLM {node {/TLM c {} {}}}] [list ") + hostile +
        " {node {/TLM/h c {} {}}}] [list p {leaf {/TLM/p c {} {}}}]]\n"
        "::test_tree::add_children . $::items");
    EXPECT_EQ(run("expr {[::test_tree::get_children .] eq $::items}"), "1");
    EXPECT_EQ(run("::test_tree::has_children {. p}"), "0") << "a leaf";
    EXPECT_EQ(run("::test_tree::has_children {. TLM}"), "1") << "unlisted";
    EXPECT_EQ(run(std::string("::test_tree::does_node_exist [list . ") + hostile + "]"), "1");
    EXPECT_EQ(run("::test_tree::get_node_data {. TLM}"), "node {/TLM c {} {}}");
    run("::test_tree::add_children {. TLM} {{lib {node {/TLM/lib c {} {}}}}}\n"
        "::test_tree::add_children {. TLM lib} {}");
    EXPECT_EQ(run("::test_tree::has_children {. TLM lib}"), "0") << "listed, none";
    EXPECT_EQ(run("::test_tree::get_tree_data"), ". {. TLM} {. TLM lib}") << "no leaves";
    // Unchanged items keep their listed subtrees; a changed one loses it.
    run("::test_tree::add_children . $::items");
    EXPECT_EQ(run("::test_tree::does_node_exist {. TLM lib}"), "1");
    // TLM's data now says "other" where it said "c", so it counts as a new node and its subtree is
    // dropped. The hostile name and p are missing from the list, so they go as well.
    run("::test_tree::add_children . {{TLM {node {/TLM other {} {}}}}}");
    EXPECT_EQ(run("::test_tree::does_node_exist {. TLM lib}"), "0");
    EXPECT_EQ(run(std::string("::test_tree::does_node_exist [list . ") + hostile + "]"), "0")
        << "a child that went is removed";
    run("::test_tree::add_children {. TLM} {{lib {node {/TLM/lib c {} {}}}}}\n"
        "::test_tree::remove_tree {. TLM}");
    EXPECT_EQ(run("::test_tree::does_node_exist {. TLM lib}"), "0");
    EXPECT_EQ(run("::test_tree::get_children ."), "");
    // The node is named by the last element of the path; the first word of the item, "ignored", is
    // not used.
    run("::test_tree::add_node {. x} {ignored {leaf {/TLM/x c {} {}}}}");
    EXPECT_EQ(run("lindex [::test_tree::get_children .] 0 0"), "x");
    run("::test_tree::clear");
    EXPECT_EQ(run("::test_tree::get_children ."), "");
    // Six calls of add_children give six times "changed", even the one that repeated the same
    // items. Then follow remove_tree, add_node and clear. The children that a new list displaces
    // are not reported as removed on their own.
    EXPECT_EQ(run("lmap t $::told {lindex $t 0}"),
              "changed changed changed changed changed changed removed changed removed");
    // The interpreter is shared, so the scratch namespace is deleted to keep it from later tests.
    run("namespace delete ::test_tree");
}

// The connection library's choice: requests as scripts only where a process
// asked for it.
TEST_F(DorvelinTest, RequestsAreScriptsOnlyWhereChosen) {
    // The name ::fake belongs to no connection; the choice is kept by name, so the rule can be
    // tried without a tool.
    run("pelmar_package_require Net:Ipc\nset ::a 0");
    // The reply is a status, 0 or 1, followed by the result or the error text. Under the list rule
    // the request is one command with the words "incr", "::a;", "incr" and "::a", which is one
    // argument too many.
    EXPECT_EQ(run("::Net::Ipc::EvaluateClientCall ::fake {incr ::a; incr ::a}"),
              "1 {wrong # args: should be \"incr varName ?increment?\"}")
        << "the list rule: one command";
    // Without a further argument the call only reads the choice, which is 0 until somebody sets
    // it.
    EXPECT_EQ(run("::Net::Ipc::evaluateRequestsAsScripts ::fake"), "0");
    run("::Net::Ipc::evaluateRequestsAsScripts ::fake 1");
    // As a script the text is three commands, and the result is that of the last one. It is 3
    // because the refused request above left ::a at 0.
    EXPECT_EQ(run("::Net::Ipc::EvaluateClientCall ::fake {incr ::a;incr ::a;incr ::a;}"), "0 3");
    run("::Net::Ipc::evaluateRequestsAsScripts ::fake 0");
    // Without spaces after the semicolons the list has three words: "incr", "::a;incr" and "::a;".
    // That is a valid number of arguments, so this time the increment is refused for not being an
    // integer.
    EXPECT_EQ(run("::Net::Ipc::EvaluateClientCall ::fake {incr ::a;incr ::a;}"),
              "1 {expected integer but got \"::a;\"}");
    // Over real connections: the model builder took the choice, another
    // companion (the directory monitor) did not.
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(std::string(client->call_ex(TclObject("set ::z 1;incr ::z;incr ::z")).getString()),
              "3");
    ObjRef<_jyx_telva_directory_monitor::DirectoryMonitor> monitor(
        new _jyx_telva_directory_monitor::DirectoryMonitor(TclObject(), TclObject()));
    // Here the same text is split into "set", "::z", "1;incr", "::z;incr" and "::z", so set gets
    // too many arguments.
    EXPECT_EQ(message([&] { monitor->call_ex(TclObject("set ::z 1;incr ::z;incr ::z")); }),
              "wrong # args: should be \"set varName ?newValue?\"");
    // The monitor's process is noted by hand, as noteTool accepts only the model builder's client.
    pids.push_back(monitor->getConnection()->getPid());
    // The variable was never made, so no part of the refused text was run. This request is a
    // single command and passes under the list rule.
    EXPECT_EQ(std::string(monitor->call_ex(TclObject("info exists ::z")).getString()), "0");
}

TEST_F(DorvelinTest, TheSafeInterpreterCannotChangeTheFileSystem) {
    // There is one such interpreter for the process, so what one use leaves in it is there for the
    // next.
    auto* interpreter = DorvelinClient::LoadBodyInterpreter::singleton();
    EXPECT_EQ(interpreter, DorvelinClient::LoadBodyInterpreter::singleton());
    std::string file = dir.path("keep");
    write(file, "x");
    std::string quoted = "{" + file + "}";
    EXPECT_EQ(
        std::string(interpreter->eval_ex(String(("file exists " + quoted).c_str())).getString()),
        "1");
    EXPECT_EQ(
        std::string(interpreter->eval_ex(String(("file tail " + quoted).c_str())).getString()),
        "keep");
    // Tcl accepts shortened subcommand names, so "file del" has to be refused along with "file
    // delete". A failing script makes eval return null, while the permitted ones above use
    // eval_ex, which returns their result.
    for (const std::string& script : std::vector<std::string>{
             "file delete " + quoted, "file del " + quoted, "file rename " + quoted + " /tmp/x",
             "file copy " + quoted + " " + quoted + "2", "file mkdir " + quoted + "d",
             "file link " + quoted + "l " + quoted, "file mtime " + quoted + " 0",
             "file attributes " + quoted + " -permissions 0777", "file stat " + quoted + " v",
             std::string("file tempfile")}) {
        EXPECT_TRUE(interpreter->eval(String(script.c_str())).isNull()) << script;
    }
    struct stat status;
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    // The modification time would be 0 if the "file mtime" script above had worked.
    EXPECT_NE(status.st_mtime, 0);
    EXPECT_NE(::stat((file + "d").c_str(), &status), 0);
    EXPECT_EQ(std::string(interpreter->eval_ex(String("puts -nonewline {}")).getString()), "");
}

// ---- With the tool -------------------------------------------------------------------------

TEST_F(DorvelinTest, StartAndInitActions) {
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    // Being connected does not yet mean that the tool has logged its start, so the test waits for
    // this line before it reads the log.
    ASSERT_TRUE(waitForLine("start_gui_v2"));
    std::vector<std::string> lines = calls(0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "start -c ::esl::ui::dorvelin_client::start_gui_v2");
    // Sorted by name, each once (the normal "lib" hides the standard one),
    // with actual paths; the mirror is empty.
    std::string libraries = "Generic_Library {} lib " + library + " protocols {} std " + library;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "perform_init_actions {" + libraries + "} {}"),
              lines.end())
        << testing::PrintToString(lines);
    // The four are Generic_Library, lib, protocols and std, so the count shows that the hidden
    // second "lib" was not passed.
    EXPECT_EQ(DorvelinClient::interp_eval_body, "4 libraries");
    EXPECT_EQ(run("::Application::WaitDialog::getConnectionVisibleName Dorvelin"), "ModelBuilder");
    // The catch turns the refusal into a value that can be compared, instead of an error of the
    // script itself.
    EXPECT_EQ(run("catch {::Net::Ipc::connectionManager createNewConnection Dorvelin} m; set m"),
              "Can't build from tcl");
}

TEST_F(DorvelinTest, EachRemoteOperationSendsItsWords) {
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(waitForLine("start_gui_v2"));
    // The item is sent as one word, so in the expected log lines its text stands in braces.
    // Operations that need only the path log /TLM/lib/cpu.
    TclObject model(
        "cpu {node {/TLM/lib/cpu esl::module::ModelDecl {model} "
        "{-modify_time 1 -master_port 1 -mbfile x}}}");
    VFSItem item(model);
    TclObject items;
    items.makeEmptyList();
    items << model;
    TclObject files;
    files.makeEmptyList();
    // Pairs of library and file are turned into tree paths before they are sent, so this one shows
    // up as /TLM/lib/empty behind the path of the item.
    files << words({"lib", (library + "/empty.mb").c_str()});
    struct Operation {
        std::function<void()> run;
        std::string line;
    };
    std::string m = model.getString();
    // The order of the entries matters, because they all work on one tool: the kind of cpu is
    // "body" before generateModels and "generated" after it, and its files can be counted only
    // then.
    std::vector<Operation> operations{
        {[&] { client->openLearnPowerHDL_ex(item); }, "openLearnPowerHDL {" + m + "}"},
        {[&] { client->openGetMostActiveSignals_ex(item); },
         "openGetMostActiveSignals {" + m + "}"},
        {[&] { client->openLearn_ex(item); }, "openLearnDialog {" + m + "}"},
        {[&] { client->openReadVcd_ex(item); }, "openReadVcdDialog {" + m + "}"},
        {[&] {
             client->configFromIpXact_ex(String("a"), String("b c"), String(""), String("d"),
                                         String("e"));
         },
         "configFromIpXact a {b c} {} d e"},
        {[&] { client->removeObjectPaths_ex(words({"/TLM/lib/x"})); }, "removeObjects /TLM/lib/x"},
        {[&] {
             client->compileMBFiles_ex(words({(library + "/cpu.mb").c_str()}), TclObject("-o"));
         },
         "compileMBFiles " + library + "/cpu.mb -o"},
        {[&] { client->applySettings(); }, "applySettings"},
        {[&] { client->settings(); }, "settings"},
        {[&] { client->guessAndOpenObject(String("f.cpp"), String("12")); },
         "guessAndOpenObject f.cpp 12"},
        {[&] { EXPECT_TRUE(client->isLearnEnabled(item)); }, "isModelLearnEnabled {" + m + "}"},
        {[&] { EXPECT_FALSE(client->isModelAssociatedToHDL(item)); },
         "isModelAssociatedToHDL {" + m + "}"},
        {[&] { EXPECT_EQ(client->getModelImplementationKind(item), "body"); },
         "getModelImplementationKind {" + m + "}"},
        {[&] { client->openProtocolStateMachine_ex(items); },
         "openProtocolStateMachine /TLM/lib/cpu"},
        {[&] { client->raiseWindow(String("psm /TLM/lib/cpu")); },
         "raiseWindow {psm /TLM/lib/cpu}"},
        {[&] { client->closeWindow(String("psm /TLM/lib/cpu")); },
         "closeWindow {psm /TLM/lib/cpu}"},
        {[&] { EXPECT_EQ(client->closeAllWindows().getString(), std::string()); },
         "closeAllWindows"},
        {[&] { client->compileProtocols_ex(items); }, "compileProtocols /TLM/lib/cpu"},
        {[&] { client->generateModels_ex(items, files); },
         "generateModels {/TLM/lib/cpu /TLM/lib/empty}"},
        {[&] {
             // The three files are there because generateModels ran just before; the loop further
             // down looks for cpu_pv.h, cpu_pv.cpp and cpu_model.h.
             EXPECT_EQ(client->getModelGeneratedFiles(TclObject("/TLM/lib/cpu")).getElementCount(),
                       3);
         },
         "getModelGeneratedFiles /TLM/lib/cpu"},
        {[&] { EXPECT_EQ(client->getModelImplementationKind(item), "generated"); },
         "getModelImplementationKind {" + m + "}"},
        {[&] { client->openPVFile_ex(item); }, "openPVFile /TLM/lib/cpu"},
        {[&] { client->openObjects_ex(items, files); },
         "openObjects {/TLM/lib/cpu /TLM/lib/empty}"},
        {[&] { client->removeObjects_ex(items, TclObject()); }, "removeObjects /TLM/lib/cpu"},
        {[&] { client->newModel_ex(String("lib"), String("made")); }, "newModel lib made"},
        {[&] { client->newModel_ex(VFSItem(TclObject("x {node {/TLM/lib/other c {} {}}}"))); },
         "newModelWithVFSPath /TLM/lib/other"},
        {[&] { client->newModel_ex(); }, "newModel"},
        {[&] { client->updateStructure(); }, "updateStructure {Generic_Library {} lib " + library +
                                                 " protocols {} std " + library + "}"},
    };
    for (const Operation& operation : operations) {
        // The position is taken from the unfiltered log, as calls() expects, so lines of earlier
        // operations are not seen again.
        size_t before = logged().size();
        operation.run();
        std::vector<std::string> sent = calls(before);
        EXPECT_FALSE(sent.empty()) << operation.line;
        if (!sent.empty()) {
            // Only the first new line is compared, since the work behind an operation may log
            // further lines after it.
            EXPECT_EQ(sent[0], operation.line);
        }
    }
    // These files come from the operations above: made and other from the named forms of newModel,
    // NewModel_1 from the form without a name, and the rest from generateModels.
    for (const char* made : {"made.mb", "other.mb", "NewModel_1.mb", "cpu_pv.h", "cpu_pv.cpp",
                             "cpu_model.h", "empty_pv.h"}) {
        struct stat status;
        EXPECT_EQ(::stat((library + "/" + made).c_str(), &status), 0) << made;
    }
    // exit goes last: the tool ends.
    long pid = client->getConnection()->getPid();
    client->exit();
    EXPECT_TRUE(waitUntil([&] { return !alive(pid); }, 10000));
    EXPECT_EQ(calls(0).back(), "exitDorvelin");
}

TEST_F(DorvelinTest, FailuresOfCallsAndOfTheStart) {
    {
        // A search path of one folder of the test's own, never made.
        const std::string noBin = dir.path("no-bin");
        // The search path is changed both in the environment of the process and in Tcl's ::env
        // array, so the tool cannot be found by way of either.
        testsupport::ScopedEnv path("PATH", noBin.c_str());
        run("set ::env(PATH) {" + noBin + "}");
        // This client is made directly and not fetched through getDorvelinClient, so it has no
        // tool behind it.
        ObjRef<DorvelinClient> client(new DorvelinClient);
        // weakCall forms never start the tool and report nothing.
        client->exit();
        client->updateStructure();
        EXPECT_TRUE(client->closeAllWindows().isNull());
        client->closeWindow(String("w"));
        // A connection object exists even though nothing was started; it is its validity that
        // tells whether there is a tool.
        EXPECT_FALSE(client->getConnection()->isValid());
        EXPECT_EQ(message([&] { client->settings(); }),
                  "Cannot start the model builder: telva_model_builder is not on the search path");
        // The queries turn the same failure into a plain answer, false or null, where settings
        // throws. A caller cannot tell from them that the tool is not running.
        EXPECT_FALSE(client->isLearnEnabled(VFSItem(TclObject("x"))));
        EXPECT_TRUE(client->getModelImplementationKind(VFSItem(TclObject("x"))).isNull());
        EXPECT_TRUE(logged().empty()) << "nothing started";
    }
    run("pelmar_package_require Basics:init");
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    // An error raised in the tool travels back as an exception with the tool's own text. The same
    // request through call gives null, and the text is lost to the caller.
    EXPECT_EQ(message([&] { client->newModel_ex(String("nolib"), String("x")); }),
              "Unknown library \"nolib\".");
    EXPECT_TRUE(client->call(tool("newModel", {TclObject("nolib"), TclObject("x")})).isNull());
    EXPECT_EQ(message([&] { client->raiseWindow(String("none")); }),
              "There is no window \"none\".");
    // The tool takes a bare tree path here as well as a full item, and it still answers after the
    // failed requests.
    EXPECT_EQ(
        std::string(client->call(tool("getModelImplementationKind", {TclObject("/TLM/lib/cpu")}))
                        .getString()),
        "body");
}

TEST_F(DorvelinTest, DeferredCallsLeaveInOneMessagePerDischarge) {
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(waitForLine("start_gui_v2"));
    // The start may have left requests in the queue, so it is emptied first; otherwise they would
    // show up in the scheduled text below.
    discharge();
    TclObject a = tool("compileProtocols", {TclObject("A")});
    TclObject b = tool("compileProtocols", {TclObject("B")});
    // A request equal to the last one in the queue is dropped, but an earlier equal one does not
    // count. So a, b, a, a becomes "a;b;a;": the third stays because b stands before it, and the
    // fourth goes.
    client->call_later(a);
    client->call_later(b);
    client->call_later(a);
    client->call_later(a);
    std::string aText = a.getString(), bText = b.getString();
    EXPECT_EQ(client->getScheduledScripts(), (aText + ";" + bText + ";" + aText + ";").c_str());
    size_t before = logged().size();
    discharge();
    EXPECT_EQ(client->getScheduledScripts(), "");
    EXPECT_EQ(calls(before), (std::vector<std::string>{"compileProtocols A", "compileProtocols B",
                                                       "compileProtocols A"}));
    // Names that would be syntax reach the tool as data.
    const char* hostile = "x;set ::hit 1;[set ::hit 2]$::env(HOME){\n}";
    TclObject probe;
    probe.makeEmptyList();
    // The request is a list of three words, the last being the whole hostile text. Had the tool
    // evaluated any of it, ::hit would exist there.
    probe << "set"
          << "::received" << hostile;
    client->call_later(probe);
    discharge();
    EXPECT_EQ(std::string(client->call_ex(TclObject("set ::received")).getString()), hostile);
    EXPECT_EQ(std::string(client->call_ex(TclObject("info exists ::hit")).getString()), "0");
}

TEST_F(DorvelinTest, TheMirrorAnswersAtOnceAndAsksOncePerDischarge) {
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(waitForLine("start_gui_v2"));
    discharge();
    ObjRef<Recorder> recorder(new Recorder);
    client->addListener(recorder);
    TclObject library_ = words({".", "TLM", "lib"});
    // The mirror has no list for this path yet, so the answer is empty at once and a request is
    // queued. The second query and the one for the node's data find that request waiting and add
    // no other.
    EXPECT_EQ(client->getChildren(library_).getElementCount(), 0);
    EXPECT_EQ(client->getChildren(library_).getElementCount(), 0);
    EXPECT_EQ(client->getNodeData(library_).getString(), std::string());
    std::string open = "::esl::ui::dorvelin_client::tree_model_ns::open_node {. TLM lib};";
    EXPECT_EQ(client->getScheduledScripts(), open.c_str()) << "one request";
    size_t before = logged().size();
    // The request goes out here and the answer fills the mirror, so the same query returns both
    // models afterwards.
    discharge();
    EXPECT_EQ(calls(before), std::vector<std::string>{"tree_model_ns::open_node {. TLM lib}"});
    EXPECT_GE(recorder->treeEvents, 1) << "the mirror changed";
    TclObject models = client->getChildren(library_);
    ASSERT_EQ(models.getElementCount(), 2);
    EXPECT_EQ(VFSItem(models.getElement(0)).getVFSPath(), "/TLM/lib/cpu");
    EXPECT_EQ(VFSItem(models.getElement(0)).getMBFileName(), (library + "/cpu.mb").c_str());
    // The queries since the discharge were answered from the mirror, so nothing is waiting to be
    // sent.
    EXPECT_EQ(client->getScheduledScripts(), "");
    // A model: unlisted, asked once; then its ports.
    TclObject cpu = words({".", "TLM", "lib", "cpu"});
    EXPECT_EQ(client->getChildren(cpu).getElementCount(), 0);
    discharge();
    TclObject ports = client->getChildren(cpu);
    ASSERT_EQ(ports.getElementCount(), 2);
    EXPECT_EQ(std::string(ports.getElement(1).getString()),
              "bus {leaf {/TLM/lib/cpu/bus esl::module::PortDecl port {-type tlm_initiator "
              "-role master}}}");
    // A known node without children sends nothing.
    TclObject empty = words({".", "TLM", "lib", "empty"});
    // The answer to this first query is not checked: the mirror may still have to learn that the
    // node is empty. After the discharge it knows, and asking again queues nothing.
    client->getChildren(empty);
    discharge();
    EXPECT_EQ(client->getChildren(empty).getElementCount(), 0);
    EXPECT_EQ(client->getScheduledScripts(), "");
    EXPECT_EQ(client->getChildren(words({".", "TLM", "lib", "cpu", "bus"})).getElementCount(), 0);
    EXPECT_EQ(client->getScheduledScripts(), "") << "a port is a leaf";
    // The model is found by the file's name within the library, so the directory /x plays no part.
    // A name without a model gives an empty path.
    EXPECT_EQ(client->findTlmModelReturnTreePath(String("lib"), String("/x/cpu.mb")).getString(),
              std::string(". TLM lib cpu"));
    EXPECT_EQ(client->findTlmModelReturnTreePath(String("lib"), String("gone.mb")).getString(),
              std::string());
    // The builtin libraries, one model with its manual.
    client->getChildren(words({".", "TLM", "Generic_Library"}));
    discharge();
    TclObject builtin = client->getChildren(words({".", "TLM", "Generic_Library"}));
    ASSERT_EQ(builtin.getElementCount(), 3);
    EXPECT_NE(
        std::string(builtin.getElement(2).getString()).find("docs/Generic_Library/Memory.pdf"),
        std::string::npos);
}

TEST_F(DorvelinTest, TheNineCallbacks) {
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(waitForLine("start_gui_v2"));
    discharge();
    ObjRef<Recorder> recorder(new Recorder);
    client->addListener(recorder);
    // The tool is asked to call back, so the callback is served here while call_ex still waits for
    // its own reply. The returned text is the callback's status and result as the tool saw them:
    // "0 {}" is success with nothing returned.
    auto send = [&](std::initializer_list<TclObject> arguments) {
        TclObject command = tool("test_send_callback", arguments);
        return std::string(client->call_ex(command).getString());
    };
    EXPECT_EQ(send({TclObject("accept_console_output"), TclObject("a\nb [x]")}), "0 {}");
    EXPECT_EQ(recorder->console, std::vector<std::string>{"a\nb [x]"});
    EXPECT_EQ(send({TclObject("history_add_hook"), TclObject("puts {from the builder}")}), "0 {}");
    EXPECT_EQ(run("history event 0"), "puts {from the builder}");
    std::string shown = library + "/cpu.mb";
    EXPECT_EQ(send({TclObject("show_file"), TclObject(shown.c_str())}), "0 {}");
    // The callback only stores the path in a variable of the main document, so that is where the
    // test looks for it.
    EXPECT_EQ(std::string(_jyx_telva_v2::Interfaces::getStringFromModel(
                              main, _jyx_telva_v2::Interfaces::FileToShow)
                              .c_str()),
              shown);
    // The help topic reaches the help program as one word.
    std::string help = dir.path("help");
    // A stand-alone script takes the place of the help program and writes each argument on a line
    // of its own. The topic appears on a single line with its semicolon and $(x) intact, so no
    // shell has split or expanded it.
    write(help + "/jyx_online_help.exe",
          "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir.path("help.log") + "'\necho OK\n");
    ::chmod((help + "/jyx_online_help.exe").c_str(), 0755);
    {
        // The directory goes in front of the existing search path, so the script is found first
        // while other programs can still be found.
        const char* path = std::getenv("PATH");
        testsupport::ScopedEnv helpFirst("PATH",
                                         (help + ":" + (path != nullptr ? path : "")).c_str());
        EXPECT_EQ(send({TclObject("show_help_topic"), TclObject("model builder;$(x)")}), "0 {}");
    }
    EXPECT_EQ(testsupport::readFile(dir.path("help.log")),
              "Telva_Users_Guide\nmodel builder;$(x)\nnormal\n");
    // Each argument is the name of one window, so "w 2" must remain one element of the structure
    // that the client keeps.
    EXPECT_EQ(send({TclObject("windows_structure_changed"), TclObject("w1"), TclObject("w 2")}),
              "0 {}");
    EXPECT_EQ(recorder->windowEvents, 1);
    EXPECT_EQ(std::string(client->getWindowStructure().getString()), "w1 {w 2}");
    // A failing tree script is skipped; the others run.
    TclObject scripts;
    scripts.makeEmptyList();
    scripts << "add_children {. A} {{x {leaf {/TLM/A/x c {} {}}}}}"
            << "error broken"
            << "add_children {. B} {}";
    // The callback reports success although the second script fails, so the tool does not learn of
    // it.
    EXPECT_EQ(send({TclObject("tree_model_changed"), scripts}), "0 {}");
    EXPECT_EQ(run("::v2::dorvelin::tree_model_ns::does_node_exist {. A x}"), "1");
    EXPECT_EQ(run("::v2::dorvelin::tree_model_ns::does_node_exist {. B}"), "1");
    discharge();
    EXPECT_GE(recorder->treeEvents, 1);
    // The libraries the tool reports reach the Librarian.
    EXPECT_EQ(send({TclObject("libraries_map_changed"),
                    words({"lib", library.c_str(), "new", (library + "/n").c_str()})}),
              "0 {}");
    EXPECT_TRUE(librarian->isLibraryNormal(String("new")));
    // Over another connection, or none: no client.
    EXPECT_EQ(run("catch {::v2::dorvelin::accept_console_output -overrideconnection ::none x} m;"
                  " set m"),
              "Unable to find Connection Object");
    // The name is taken before the connection is closed. Afterwards it must be refused just like
    // ::none, which never was a connection.
    std::string name = client->getTclConnectionName().c_str();
    client->getConnection()->close();
    EXPECT_EQ(run("catch {::v2::dorvelin::accept_console_output -overrideconnection " + name +
                  " x} m; set m"),
              "Unable to find Connection Object");
}

TEST_F(DorvelinTest, ModelsSavedAndGeneratedJoinTheProject) {
    // The message procedure is replaced by one that collects its texts, so an error while the
    // project is made waits for no user and can be shown by the assertion below.
    run("pelmar_package_require Document:File\n"
        "pelmar_package_require Utilities:Files\n"
        "set ::messages {}\n"
        "namespace eval ::UI::Message {}\n"
        "proc ::UI::Message::errorMessage {args} {lappend ::messages [join $args {}]}");
    std::string projects = dir.path("projects");
    ::mkdir(projects.c_str(), 0755);
    testsupport::ScopedEnv pwd("PWD", projects.c_str());
    // With a null buffer getcwd allocates the text itself, so it is copied and then freed. The
    // test goes back to this directory at its end.
    char* here = ::getcwd(nullptr, 0);
    std::string previous = here;
    std::free(here);
    ASSERT_EQ(::chdir(projects.c_str()), 0);
    String file =
        _jyx_telva_v2::project::builder::ProjectBuilder::createProject("mine", projects.c_str());
    discharge();
    ASSERT_FALSE(file.isNull()) << run("set ::messages");
    String path = _jyx_telva_v2::project::Interfaces::getProjectPathByName("mine");
    ASSERT_FALSE(path.isNull());
    // The project is reached through the workspace of the main document, which is why the fixture
    // builds one there.
    Document* project =
        _jyx_telva_v2::Workspace::getWorkspace(main)->getProjectDocumentByProjectPath(path);
    ASSERT_NE(project, nullptr);
    auto folder = [&](const char* name) -> std::string {
        TclObject value = _jyx_telva_v2::project::Interfaces::getListFromModel(
                              project, _jyx_telva_v2::project::Interfaces::Files)
                              .getKeyedValue(TclObject(name));
        return value.isNull() ? "<none>" : value.getString();
    };
    DorvelinClient* client = connectedClient();
    // A condition and not an assertion, so that a tool that fails to start still lets the test
    // reach the change back to the earlier directory.
    if (client != nullptr && waitForLine("start_gui_v2")) {
        auto send = [&](std::initializer_list<TclObject> arguments) {
            return std::string(client->call_ex(tool("test_send_callback", arguments)).getString());
        };
        EXPECT_EQ(send({TclObject("model_saved"), TclObject("/TLM/lib/cpu"), TclObject(""),
                        TclObject("mine")}),
                  "0 {}");
        EXPECT_EQ(folder("Models"), "<none>") << "an empty file changes nothing";
        std::string cpu = library + "/cpu.mb";
        EXPECT_EQ(send({TclObject("model_saved"), TclObject("/TLM/lib/cpu"), TclObject(cpu.c_str()),
                        TclObject("mine")}),
                  "0 {}");
        EXPECT_NE(folder("Models").find("cpu.mb"), std::string::npos) << folder("Models");
        std::string empty = library + "/empty.mb";
        // A generated model goes to the same folder as a saved one; this callback merely has more
        // arguments, with the project name in the next to last place.
        EXPECT_EQ(send({TclObject("model_generated"), TclObject("/TLM/lib/empty"),
                        TclObject(empty.c_str()), TclObject("TLM2.0"), TclObject("mine"),
                        TclObject("model_builder")}),
                  "0 {}");
        EXPECT_NE(folder("Models").find("empty.mb"), std::string::npos) << folder("Models");
        // The tool's own save reports to its project.
        client->call_ex(tool("setProject", {TclObject("mine")}));
        // The tool reports its save while newModel_ex is still waiting, so the project can be
        // checked as soon as the call returns.
        client->newModel_ex(String("lib"), String("fresh"));
        EXPECT_NE(folder("Models").find("fresh.mb"), std::string::npos) << folder("Models");
    }
    EXPECT_EQ(::chdir(previous.c_str()), 0);
}

TEST_F(DorvelinTest, TheToolDyingMidCall) {
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(waitForLine("start_gui_v2"));
    TclObject lib = words({".", "TLM", "lib"});
    // The mirror is filled before the tool is killed, so that there is something to read
    // afterwards and a listed path to hand to the next tool.
    client->getChildren(lib);
    discharge();
    ASSERT_EQ(client->getChildren(lib).getElementCount(), 2);
    long pid = client->getConnection()->getPid();
    ASSERT_GT(pid, 0);
    // The tool is killed while it works on a call.
    run("after 300 [list exec kill -9 " + std::to_string(pid) + "]");
    // The request keeps the tool busy for five seconds. The timer set above runs in this process
    // and fires after 0.3 seconds, because the waiting call pumps the event loop, so the tool dies
    // in the middle of its work.
    EXPECT_EQ(message([&] { client->call_ex(TclObject("after 5000")); }),
              "The connection to Dorvelin was closed.");
    EXPECT_TRUE(waitUntil([&] { return !alive(pid); }, 5000));
    EXPECT_FALSE(client->isReachable());
    // The mirror stays readable.
    EXPECT_EQ(run("llength [::v2::dorvelin::tree_model_ns::get_children {. TLM lib}]"), "2");
    // The next call starts the tool once, and it gets the mirror's listed
    // paths.
    size_t before = logged().size();
    EXPECT_EQ(std::string(client->call(TclObject("expr {6 * 7}")).getString()), "42");
    // The restarted tool is a new process, so it is noted as well; otherwise TearDown would not
    // wait for it.
    long second = noteTool(client);
    EXPECT_NE(second, pid);
    std::vector<std::string> after = calls(before);
    // The blank in "start " matters: it keeps the line "start_gui_v2" from being counted as a
    // second start.
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& l) { return l.rfind("start ", 0) == 0; }),
              1);
    // The last argument is a list of listed paths with one entry, {. TLM lib}. At a first start,
    // with an empty mirror, it is {}.
    EXPECT_TRUE(waitForLine("perform_init_actions {Generic_Library {} lib " + library +
                            " protocols {} std " + library + "} {{. TLM lib}}"))
        << testing::PrintToString(calls(before));
}

TEST_F(DorvelinTest, ASecondClientSharesTheCommands) {
    DorvelinClient* first = connectedClient();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitForLine("start_gui_v2"));
    size_t before = logged().size();
    // Made directly, so the client registered with the main document remains the first one. The
    // reference in the fixture holds it until the connections are closed.
    ObjRef<DorvelinClient> second(new DorvelinClient);
    clients.push_back(second);
    // It reuses the tool's connection: nothing is started.
    EXPECT_EQ(std::string(second->call_ex(TclObject("expr {1 + 1}")).getString()), "2");
    // Equal process ids show that both clients talk to one tool, so ending it ends it for both.
    EXPECT_EQ(second->getConnection()->getPid(), first->getConnection()->getPid());
    // Queued requests of either leave through the registered client's queue
    // command.
    second->call_later(tool("compileProtocols", {TclObject("S")}));
    discharge();
    std::vector<std::string> sent = calls(before);
    // The log is read from a point after the first start, so any start line found here would
    // belong to a second tool.
    EXPECT_EQ(
        std::count(sent.begin(), sent.end(), "start -c ::esl::ui::dorvelin_client::start_gui_v2"),
        0);
}

// The original GUI (Tk) under a virtual display: run by the test
// library_manager.dorvelin_tk through tests/support/virtual-display.sh.
TEST_F(DorvelinTest, TheOriginalGuiStartsUnderADisplay) {
    // Both variables are needed, so an ordinary run on a desktop with a display skips this test
    // too.
    if (std::getenv("DISPLAY") == nullptr || std::getenv("V2_DORVELIN_TK_TEST") == nullptr)
        GTEST_SKIP() << "needs a display (library_manager.dorvelin_tk)";
    // The switch has to be set before the client starts the tool. The command then has no -c part,
    // and the log begins with a bare "start".
    testsupport::ScopedEnv gui("RUN_DORVELIN_WITH_ORIGINAL_GUI", "1");
    DorvelinClient* client = connectedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(waitForLine("start"));
    EXPECT_EQ(calls(0)[0], "start");
    EXPECT_EQ(std::string(client->call_ex(TclObject("wm title .")).getString()), "Model builder");
    EXPECT_TRUE(waitUntil(
        [&] {
            // A failed call gives null, which counts as not ready, so the poll goes on until the
            // list is filled or ten seconds have passed.
            TclObject size = client->call(TclObject(".items size"));
            return !size.isNull() && size.getLong(0) >= 6;
        },
        10000))
        << "the libraries and models are listed";
}

}  // namespace
}  // namespace library_test
