// v2_simulate's design browser (Browser.h).
#include "v2-simulate/Browser.h"

#include <sys/stat.h>

#include <cctype>
#include <iostream>
#include <memory>
#include <vector>

#include "afs/Handle.h"
#include "common/ToolMain.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StandardInterfaces.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "gdb/GdbSession.h"
#include "object/Finalizer.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationSession.h"
#include "simulation/WatcherModel.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/code/FifoHandles.h"
#include "tcl/blt/BltTreeApi.h"
#include "ui/design/DesignBrowser.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/tree/RowMixins.h"
#include "utl/LocalVariable.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace _jyx_telva_v2 {
namespace simulate {

namespace {

// Whether the SystemC path `inner` is `outer` or lies below it.
bool isWithin(const std::string& inner, const std::string& outer) {
    if (inner.compare(0, outer.size(), outer) != 0) return false;
    if (inner.size() == outer.size()) return true;
    const char next = inner[outer.size()];
    return !std::isalnum(static_cast<unsigned char>(next)) && next != '_';
}

// Opens the row `node` (an entry number) of the browser document `browser`.
void openRow(Document* browser, int node) {
    _jyx_telva_utl::Local<int> argument(_jyx_telva_tcl::dynamic_tree::OpenNodeCommand::NodeArgument,
                                        node);
    _jyx_telva_document::DocumentManager::runCommand(
        browser, _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::ID);
}

// Whether the widget shows the row `node` open.
bool isOpen(const _jyx_telva_tcl::dynamic_tree::Tree& tree, int node) {
    if (tree.widgetPath.isNull() || *tree.widgetPath.c_str() == '\0') return false;
    return listOf({tree.widgetPath.c_str(), "entry", "isopen", node}).eval_ex().getBoolean(false);
}

// The rows directly below `node`, in order.
std::vector<Blt_TreeNode> childrenOf(Blt_TreeNode node) {
    std::vector<Blt_TreeNode> children;
    for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
         child = Blt_TreeNextSibling(child))
        children.push_back(child);
    return children;
}

// Below the open row `node` of the browser document `browser`: opens the
// rows on the way to the design object at SystemC path `target` (folders on
// the way opened, folders this opened that do not lead there closed again)
// and the object's own row, whose entry number goes to `found`. True when
// found. The rows still to look into are kept here rather than on the stack:
// a design may be thousands of levels deep. A row is looked into only when
// its object's path leads to `target`, a level of rows at a time (a design
// row and its folders), so the walk goes at most a few rows a character of
// `target` deep; past that bound the rows are taken for a loop and left.
bool openTowards(Document* browser, const _jyx_telva_tcl::dynamic_tree::Tree& tree,
                 Blt_TreeNode node, const std::string& target, long& found) {
    using _jyx_telva_tcl::dynamic_tree::Node;
    // A row looked into: its rows, the next one to look at, and the folder
    // to close again when none leads to `target` (-1: none).
    struct Level {
        std::vector<Blt_TreeNode> rows;
        size_t next;
        long close;
    };
    const size_t deepest = 64 + 4 * target.size();
    std::vector<Level> levels{{childrenOf(node), 0, -1}};
    auto lookInto = [&](Blt_TreeNode row, long close) {
        if (levels.size() < deepest) levels.push_back({childrenOf(row), 0, close});
    };
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.rows.size()) {
            // Nothing below leads there.
            if (level.close >= 0) {
                _jyx_telva_utl::Local<int> argument(
                    _jyx_telva_tcl::dynamic_tree::CloseNodeCommand::NodeArgument, int(level.close));
                _jyx_telva_document::DocumentManager::runCommand(
                    browser, _jyx_telva_tcl::dynamic_tree::CloseNodeCommand::ID);
            }
            levels.pop_back();
            continue;
        }
        const Blt_TreeNode child = level.rows[level.next++];
        Node row(tree, child);
        auto* design =
            dynamic_cast<_jyx_telva_v2::ui::design::HandleNodeObject*>(row.getNodeObject());
        if (design != nullptr) {
            if (design->getHandle() == nullptr) continue;
            const String path = design->getHandle()->getSystemCPath();
            if (path.isNull() || !isWithin(target, path.c_str())) continue;
            openRow(browser, int(row.getSerial()));
            if (target == path.c_str()) {
                found = long(row.getSerial());
                return true;
            }
            lookInto(child, -1);
            continue;
        }
        // Rows that are neither design rows nor design folders (the stand-in
        // rows a folder not drawn keeps for the rows shown in its place)
        // lead nowhere.
        if (dynamic_cast<_jyx_telva_v2::ui::design::HandleFolderNodeObjectBase*>(
                row.getNodeObject()) == nullptr)
            continue;
        // A folder: open it and look inside. A folder not drawn (its rows
        // stand in its place) is looked into as it is: opening it would
        // draw it.
        if (row.isHiddenNode()) {
            lookInto(child, -1);
            continue;
        }
        const bool wasOpen = isOpen(tree, int(row.getSerial()));
        openRow(browser, int(row.getSerial()));
        lookInto(child, wasOpen ? -1 : long(row.getSerial()));
    }
    return false;
}

// Waits until the browser's rows have followed the last stop: the deferred
// commands run, the document's watch model with no request waiting or
// unanswered and the debugger idle, five times in a row 100 ms apart (at
// most the start's time limit). A row's value comes from the debugger after
// the stop, so a label read at once may still show the one before it.
void settleRows(simulation::SimulationSession* session) {
    Document* document = simulation::SimulationSession::getDocument(session);
    auto* watches =
        document != nullptr ? document->getModel(simulation::WatcherModel::ID) : nullptr;
    GdbSession* gdb = session->getGdbSession();
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    int quiet = 0;
    waitUntil(
        [&] {
            queue->discharge();
            waitUntil([] { return false; }, 100);
            queue->discharge();
            const bool idle =
                (gdb == nullptr || !gdb->isAlive() || (!gdb->isBusy() && !gdb->isIpcBusy())) &&
                (watches == nullptr ||
                 (watches->pendingCount() == 0 && watches->unansweredBatchCount() == 0));
            quiet = idle ? quiet + 1 : 0;
            return quiet >= 5;
        },
        kStartMilliseconds);
}

}  // namespace

long openInBrowser(simulation::SimulationSession* session, const std::string& path) {
    if (theState.browsing == nullptr) Exception::throwException(String("there is no browser"));
    loadRunDesign(session);
    const _jyx_telva_v2::systemc::Handle* handle =
        session->getIntrospection()->getHandleByVisibleName(String(path.c_str()));
    if (handle == nullptr) Exception::throwException(String(("no design object " + path).c_str()));
    const String target = handle->getSystemCPath();
    _jyx_telva_tcl::dynamic_tree::Tree tree =
        _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(theState.browsing);
    long found = -1;
    auto open = [&] {
        return !target.isNull() &&
               openTowards(theState.browsing, tree,
                           _jyx_telva_tcl::dynamic_tree::Tree::getRoot(tree.token), target.c_str(),
                           found);
    };
    // A folder made from a value shows its rows once the value came (a
    // FIFO's elements follow its fill): the rows settled, once more.
    bool opened = open();
    if (!opened && !target.isNull()) {
        settleRows(session);
        opened = open();
    }
    if (!opened) Exception::throwException(String(("the browser shows no row of " + path).c_str()));
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    return found;
}

void printLabel(simulation::SimulationSession* session, const std::string& path) {
    const long entry = openInBrowser(session, path);
    settleRows(session);
    listOf({"update", "idletasks"}).eval_ex();
    const _jyx_telva_tcl::dynamic_tree::Tree tree =
        _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(theState.browsing);
    const TclObject label =
        listOf({tree.widgetPath.c_str(), "entry", "cget", entry, "-label"}).eval_ex();
    std::cout << "label " << path << ": " << oneLine(label.getString("")) << "\n";
}

namespace {

// One walk over the browser's rows (printRows): printing them, or only
// opening them and asking for the values the rows below depend on.
struct RowWalk {
    Document* browser;
    const _jyx_telva_tcl::dynamic_tree::Tree& tree;
    bool print;
    // The walk asked for such a value.
    bool asked = false;
};

// A row to print (printRows): its node, its level, and the SystemC path of
// the nearest design object's row above it (empty at the top), shared by the
// rows below one row.
struct RowToPrint {
    Blt_TreeNode node;
    size_t depth;
    std::shared_ptr<const std::string> within;
};

// The row `node` of the walk's browser on a line of its own (see
// Browser.h: printTree), `depth` levels in; its rows, when they are to be
// listed, go to `below`, opened first when they are the design's own below
// `within`, the SystemC path of the nearest design object's row above
// (empty at the top). Nothing for a row that is not shown (a folder not
// drawn, the stand-ins it keeps for the rows shown in its place: those rows
// are listed where they show).
void printRow(RowWalk& walk, const RowToPrint& at, std::vector<RowToPrint>& below) {
    using _jyx_telva_tcl::dynamic_tree::Node;
    using _jyx_telva_tcl::dynamic_tree::NodeObject;
    Node row(walk.tree, at.node);
    NodeObject* object = row.getNodeObject();
    if (object == nullptr || row.isHiddenNode() ||
        dynamic_cast<_jyx_telva_tcl::dynamic_tree::PlaceholderNodeObject*>(object) != nullptr)
        return;
    auto* withHandle = dynamic_cast<_jyx_telva_v2::ui::tree::ObjectWithHandle*>(object);
    if (walk.print) {
        const std::string kind = row.getColumnData("Kind").getString("");
        const std::string type = row.getColumnData("Type").getString("");
        // A design row without the value it may have: the tree is the same
        // whether an answer came in yet or not.
        auto* design = dynamic_cast<_jyx_telva_v2::ui::design::HandleNodeObject*>(object);
        const String name = design != nullptr ? design->getLabelWithoutValue() : object->getLabel();
        std::cout << std::string(2 * at.depth, ' ') << oneLine(name.isNull() ? "" : name.c_str())
                  << " (" << oneLine(kind) << (type.empty() ? "" : ", " + oneLine(type)) << ")\n";
    } else if (withHandle != nullptr &&
               dynamic_cast<const _jyx_telva_v2::systemc::FifoAvailableHandle*>(
                   withHandle->getHandle()) != nullptr) {
        // An sc_fifo's fill: its folder lists as many elements as it holds,
        // once the value came.
        object->getLabel();
        walk.asked = true;
    }
    // Opened: a design object's row below the one above (a module's part),
    // an element's row below its sc_vector's (the element is the vector's
    // parent's part, shown in the vector), and a folder of that row's
    // object (its processes, ports, channels, sockets, fields). Listed
    // only: a design object shown elsewhere than below its own parent (what
    // a port or a socket is bound to, which leads back round), and the
    // program's data (a field, an element), whose rows go on without end
    // (pointers, containers).
    auto* handle = dynamic_cast<const _jyx_telva_v2::systemc::DesignNodeHandle*>(
        withHandle != nullptr ? withHandle->getHandle() : nullptr);
    if (handle == nullptr) return;
    // The design root's folders (sc_main's own objects) are the top's: their
    // path is the empty one of the top, whatever name the root's element has.
    const String systemcPath =
        dynamic_cast<const _jyx_telva_v2::systemc::DesignRootHandle*>(handle) != nullptr
            ? String()
            : handle->getSystemCPath();
    const std::string path = systemcPath.isNull() ? "" : systemcPath.c_str();
    const std::string& within = *at.within;
    const bool folder =
        dynamic_cast<_jyx_telva_v2::ui::design::HandleFolderNodeObjectBase*>(object) != nullptr;
    const _jyx_telva_v2::systemc::ScVectorHandle* vector =
        folder ? nullptr : _jyx_telva_v2::systemc::ScVectorHandle::holderOf(handle);
    const String vectorPath = vector != nullptr ? vector->getSystemCPath() : String();
    const bool element = !vectorPath.isNull() && within == vectorPath.c_str();
    if (folder ? path != within
               : path.empty() || path == within ||
                     (!within.empty() && !element && !isWithin(path, within)))
        return;
    openRow(walk.browser, int(row.getSerial()));
    const std::vector<Blt_TreeNode> rows = childrenOf(at.node);
    const auto shared = folder ? at.within : std::make_shared<const std::string>(path);
    for (auto child = rows.rbegin(); child != rows.rend(); ++child)
        below.push_back({*child, at.depth + 1, shared});
}

// The rows of `top` and the rows below them, in order (printRow), each
// before its own. The rows still to print are kept here rather than on the
// stack: a design may be thousands of levels deep, and each level of the
// listing is a level of the design (a row is opened only for a part of the
// object above it).
void printRows(RowWalk& walk, std::vector<RowToPrint> top) {
    std::vector<RowToPrint> pending(top.rbegin(), top.rend());
    while (!pending.empty()) {
        const RowToPrint next = pending.back();
        pending.pop_back();
        printRow(walk, next, pending);
    }
}

}  // namespace

void printTree(simulation::SimulationSession* session, const std::string& path) {
    loadRunDesign(session);
    Document* simulationDocument = simulation::SimulationSession::getDocument(session);
    systemc::Introspection* introspection = session->getIntrospection();
    if (simulationDocument == nullptr || introspection == nullptr)
        Exception::throwException(String("the run has no design"));
    String target;
    if (!path.empty()) {
        const _jyx_telva_v2::systemc::Handle* handle =
            introspection->getHandleByVisibleName(String(path.c_str()));
        if (handle == nullptr)
            Exception::throwException(String(("no design object " + path).c_str()));
        target = handle->getSystemCPath();
    }
    // The browser's rows live in a BLT tree: its Tcl-only commands, which
    // run needs no display for, are loaded once.
    if (listOf({"info", "commands", "::blt::tree"}).eval_ex().getElementCount() == 0 &&
        Blt_Init(TclObject::getInterpreter()) != TCL_OK)
        Exception::throwException(String("cannot load the design browser's trees (BLT)"));
    _jyx_telva_object::ObjRef<Document> browser(
        _jyx_telva_v2::ui::design::DesignBrowser::build(simulationDocument, nullptr));
    if (browser == nullptr) Exception::throwException(String("cannot make the design browser"));
    const _jyx_telva_tcl::dynamic_tree::Tree tree =
        _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(browser);
    // The rows of the object and below: the row of a design object below
    // its parent's path, as a row of the whole tree is.
    std::string within;
    if (!target.isNull()) {
        const std::string systemcPath = target.c_str();
        const size_t dot = systemcPath.rfind('.');
        within = dot == std::string::npos ? std::string() : systemcPath.substr(0, dot);
    }
    // Twice: opened first, with the values asked for that decide which rows
    // there are (a FIFO's elements follow its fill), then, once they came,
    // printed. The object's row is found each time: an update may have made
    // the rows anew.
    for (const bool print : {false, true}) {
        Blt_TreeNode from = _jyx_telva_tcl::dynamic_tree::Tree::getRoot(tree.token);
        long found = -1;
        if (!target.isNull() && !openTowards(browser, tree, from, target.c_str(), found))
            Exception::throwException(String(("the browser shows no row of " + path).c_str()));
        RowWalk walk{browser, tree, print};
        if (print) std::cout << "tree" << (path.empty() ? "" : " " + oneLine(path)) << "\n";
        const auto shared = std::make_shared<const std::string>(within);
        std::vector<RowToPrint> rows;
        if (!target.isNull())
            rows.push_back({Blt_TreeGetNode(tree.token, found), 0, shared});
        else
            for (Blt_TreeNode child : childrenOf(from)) rows.push_back({child, 0, shared});
        printRows(walk, rows);
        if (walk.asked) settleRows(session);
    }
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
}

void closeBrowser() {
    if (theState.browsing == nullptr) Exception::throwException(String("there is no browser"));
    typedef _jyx_telva_document::tcl::StandardInterfaces Standard;
    const String widget = Standard::getStringFromModel(theState.browsing, Standard::WidgetName);
    if (!widget.isNull() && *widget.c_str() != '\0')
        listOf({"destroy", listOf({"winfo", "toplevel", widget.c_str()}).eval_ex()}).eval_ex();
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    std::cout << "closed\n";
}

_jyx_telva_object::ObjRef<Document> openBrowser(Document* simulationDocument) {
    using _jyx_telva_v2::ui::design::DesignBrowser;
    _jyx_telva_object::ObjRef<Document> browser(
        DesignBrowser::open(simulationDocument, nullptr, String("")));
    if (browser == nullptr) Exception::throwException(String("cannot open the design browser"));
    return browser;
}

void waitWhileBrowsing(Document* browser) {
    typedef _jyx_telva_document::tcl::StandardInterfaces Standard;
    const String widget = Standard::getStringFromModel(browser, Standard::WidgetName);
    if (widget.isNull() || *widget.c_str() == '\0') return;
    // Closed already (the close command).
    if (!listOf({"winfo", "exists", widget.c_str()}).eval_ex().getBoolean(false)) return;
    const TclObject top = listOf({"winfo", "toplevel", widget.c_str()}).eval_ex();
    while (listOf({"winfo", "exists", top}).eval_ex().getBoolean(false)) {
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
    }
}

int browseFinishedRun(const std::string& directory) {
    struct stat info;
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return tools::reportFailure(kTool, "no simulation directory " + directory);
    // Opening a directory stores the run's variables into it: a directory
    // that holds no run (no stored executable) is left untouched.
    const std::string stored =
        directory + "/" + simulation::SimulationSession::simulationStoragePrefix + "Executable";
    if (::stat(stored.c_str(), &info) != 0)
        return tools::reportFailure(kTool, "no simulation run in " + directory);
    ScratchDirectory scratch;
    if (scratch.path.empty())
        return tools::reportFailure(kTool, "cannot make a workspace: " + scratch.error);
    ::mkdir((scratch.path + "/workspace").c_str(), 0755);
    buildMainWorkspace(scratch.path + "/workspace");
    simulation::initTclAPI();
    int status = tools::kExitSuccess;
    _jyx_telva_object::ObjRef<Document> document;
    _jyx_telva_object::ObjRef<Document> browser;
    try {
        document = simulation::builder::SimulationDocumentBuilder::load(String(directory.c_str()),
                                                                        nullptr, false, true);
        simulation::SimulationSession* session =
            simulation::SimulationSession::getSimulationSession(document);
        if (session == nullptr || session->getIntrospection() == nullptr)
            Exception::throwException(String(("no design database in " + directory).c_str()));
        browser = openBrowser(document);
        waitWhileBrowsing(browser);
    } catch (Exception* e) {
        status = tools::reportFailure(kTool, e->toOneLine().c_str());
    }
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    browser = nullptr;
    document = nullptr;
    _jyx_telva_object::Finalizer::run();
    return status;
}

}  // namespace simulate
}  // namespace _jyx_telva_v2
