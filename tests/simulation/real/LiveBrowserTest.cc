// The design browser on the sample virtual prototype's live run
// (samples/router, the CTest fixture gdb.sample_build) under qemu and the
// real debugger side: stopped after elaboration (the run's design and types
// databases written by the debugger side and loaded by the session), a
// browser (src/ui/design/DesignBrowser.h) opened over the run with every
// row open, then a step of 100 ns: the rows of the processes and of the
// signal show what they answer after the step (icons and values), and only
// the rows whose data changed are drawn again. The tree view widget is a
// recording stand-in (the real one is exercised by the browser's Tcl-level
// test, tests/ui/design/browser/browser.test): it keeps the label and icons
// each entry was last given and counts the entries configured. One run for
// the phases.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/DocumentManager.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "simulation/real/LiveWatchSupport.h"
#include "support/ScopedEnv.h"
#include "support/ThrownText.h"
#include "systemc/ProcessHandle.h"
#include "tcl/blt/BltTreeApi.h"
#include "ui/design/DesignBrowser.h"
#include "ui/design/HandleNodeObject.h"
#include "utl/LocalVariable.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace simulation_test {
namespace {

using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::OpenNodeCommand;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_v2::ui::design::DesignBrowser;
using _jyx_telva_v2::ui::design::HandleNodeObject;

// What one row shows and what its object answers.
struct Row {
    int entry;
    std::string kind;
    std::string label;  // the label the widget was last given
    std::string icons;  // the icons the widget was last given
};

class LiveBrowserTest : public LiveWatchTest {
  protected:
    void SetUp() override {
        LiveWatchTest::SetUp();
        ASSERT_EQ(Blt_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
        // The stand-in tree view: the last label and icons per entry, and
        // the entries configured since the last reset.
        run(R"tcl(
            namespace eval ::widget {
                variable labels
                variable icons
                variable configured
                array set labels {}
                array set icons {}
                array set configured {}
            }
            proc winfo {option path} {
                expr {$path ne "" && [llength [info commands $path]] == 1}
            }
            proc .tv {args} {
                lassign $args what how entry
                if {$what eq "entry" && $how eq "cget"} {
                    return [expr {[info exists ::widget::labels($entry)]
                                  ? $::widget::labels($entry) : ""}]
                }
                if {$what eq "entry" && $how eq "configure"} {
                    lappend ::widget::configured($entry) [lrange $args 3 end]
                    foreach {option value} [lrange $args 3 end] {
                        switch -- $option {
                            -label {set ::widget::labels($entry) $value}
                            -icon {set ::widget::icons($entry) $value}
                        }
                    }
                }
                return ""
            }
            proc ::widget::label {entry} {
                expr {[info exists ::widget::labels($entry)] ? $::widget::labels($entry) : ""}
            }
            proc ::widget::icons {entry} {
                expr {[info exists ::widget::icons($entry)] ? $::widget::icons($entry) : ""}
            }
            namespace eval ::UI {}
            proc ::UI::getcombinedimage {names} {
                return [join $names +]
            }
            proc ::UI::getimage {name} {
                return $name
            }
        )tcl");
    }

    std::string eval(const std::string& script) { return run(script.c_str()); }

    // Opens every row of the browser's tree that has children, level by
    // level, up to `depth` levels below the root.
    void openAll(Document* browser, int depth) {
        for (int level = 0; level < depth; ++level) {
            std::vector<int> closed;
            eachRow(browser, [&](Node row, NodeObject* object, int rowDepth) {
                if (rowDepth == level && object != nullptr && object->hasChildren())
                    closed.push_back(int(row.getSerial()));
            });
            for (int entry : closed) {
                _jyx_telva_utl::Local<int> argument(OpenNodeCommand::NodeArgument, entry);
                _jyx_telva_document::DocumentManager::runCommand(browser, OpenNodeCommand::ID);
            }
        }
    }

    // Calls `visit` for every row below the root with its depth (0 for the
    // root's children).
    void eachRow(Document* browser, const std::function<void(Node, NodeObject*, int)>& visit) {
        Tree tree = Tree::ofDocument(browser);
        std::function<void(Blt_TreeNode, int)> walk = [&](Blt_TreeNode node, int depth) {
            for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
                 child = Blt_TreeNextSibling(child)) {
                Node row(tree, child);
                visit(row, row.getNodeObject(), depth);
                walk(child, depth + 1);
            }
        };
        walk(Tree::getRoot(tree.token), 0);
    }

    // The shown rows by entry: kind, and the label and icons the widget got.
    std::map<int, Row> shownRows(Document* browser) {
        std::map<int, Row> rows;
        eachRow(browser, [&](Node row, NodeObject* object, int) {
            if (object == nullptr) return;
            const int entry = int(row.getSerial());
            const std::string index = std::to_string(entry);
            Row& shown = rows[entry];
            shown.entry = entry;
            shown.kind = text(object->getNodeData("Kind"));
            shown.label = eval("::widget::label " + index);
            shown.icons = eval("::widget::icons " + index);
        });
        return rows;
    }

    // Waits until the deferred commands and the watch answers have settled:
    // no request of the document's watch model waiting or unanswered, the
    // debugger idle and no entry configured, ten times in a row 100 ms
    // apart.
    void settle(Document* document, GdbSession* gdb) {
        auto* watches = document->getModel(_jyx_telva_v2::simulation::WatcherModel::ID);
        int quiet = 0;
        gdb_test::waitUntil(
            [&] {
                discharge();
                const std::string before = eval("array size ::widget::configured");
                gdb_test::waitUntil([] { return false; }, 100);
                discharge();
                const bool idle = eval("array size ::widget::configured") == before &&
                                  !gdb->isBusy() && !gdb->isIpcBusy() &&
                                  (watches == nullptr || (watches->pendingCount() == 0 &&
                                                          watches->unansweredBatchCount() == 0));
                quiet = idle ? quiet + 1 : 0;
                return quiet >= 10;
            },
            kWait);
    }
};

TEST_F(LiveBrowserTest, Scenario) {
    ObjRef<_jyx_telva_v2::simulation::InstallationGdbRunner> runner(
        new _jyx_telva_v2::simulation::InstallationGdbRunner(kWait));
    const std::string gdbLog = dir.path("gdb log");
    Document* document = makeSimulationThroughShell(runner, gdbLog);
    ASSERT_NE(document, nullptr);
    GdbSession* gdb = gdbOf(document);
    auto log = [&] { return gdb_test::readFile(gdbLog); };
    testsupport::ScopedEnv designTool("V2_DESIGN_TOOL", V2_DESIGN_TOOL);
    testsupport::ScopedEnv typesTool("V2_TYPES_DB", V2_TYPES_DB_TOOL);
    {
        SCOPED_TRACE("stopped after elaboration, the run's databases written and loaded");
        TclObject environment =
            withSessionDatabases(document, V2_SAMPLE_BUILD "/build/one_initiator",
                                 listOf({"V2_STOP_AFTER_ELABORATION", "1"}));
        std::string thrown = testsupport::thrownText([&] {
            gdb->open(gdb_test::startRequest(V2_SAMPLE_BUILD "/build/one_initiator", "",
                                             environment, listOf({})));
        });
        ASSERT_EQ(thrown, "") << log();
        ASSERT_TRUE(waitStopped(gdb, 3 * kWait)) << log();
        ASSERT_TRUE(sessionLoadedDesign(document)) << log();
        setAll(document, {{"CurrentTime", "0 0"}});
        discharge();
    }
    ObjRef<Document> browser(DesignBrowser::build(document, nullptr));
    ASSERT_NE(browser, nullptr);
    eval("set " +
         eval("::Document::getModelVariableName " + std::to_string(browser->getID()) + " Tree") +
         " .tv");
    openAll(browser, 4);
    settle(document, gdb);
    std::map<int, Row> before = shownRows(browser);
    // The rows of the processes and of the signal cpu.progress (a design
    // object may show in more than one row).
    std::set<int> processes;
    std::set<int> progress;
    eachRow(browser, [&](Node row, NodeObject* object, int) {
        auto* design = dynamic_cast<HandleNodeObject*>(object);
        if (design == nullptr || design->getHandle() == nullptr) return;
        if (dynamic_cast<const _jyx_telva_v2::systemc::ProcessHandle*>(design->getHandle()))
            processes.insert(int(row.getSerial()));
        if (text(design->getHandle()->getSystemCPath()) == "cpu.progress")
            progress.insert(int(row.getSerial()));
    });
    {
        SCOPED_TRACE("the open browser shows the sample's modules, processes and signal");
        EXPECT_GT(before.size(), 20u);
        EXPECT_EQ(processes.size(), 2u) << "cpu.run and cpu.follow";
        ASSERT_FALSE(progress.empty()) << "the signal cpu.progress";
    }
    run("array unset ::widget::configured");
    {
        SCOPED_TRACE("a step of 100 ns");
        ASSERT_EQ(runCommand(document, "RunForCommand", "Magnitude 100 TimeUnit ns"), "");
        ASSERT_TRUE(waitStopped(gdb)) << log();
        settle(document, gdb);
    }
    std::map<int, Row> after = shownRows(browser);
    std::set<int> changed;
    for (const auto& [entry, row] : after) {
        auto was = before.find(entry);
        if (was == before.end() || was->second.label != row.label || was->second.icons != row.icons)
            changed.insert(entry);
    }
    {
        SCOPED_TRACE("the processes' icons and the signal's value follow the step");
        for (int entry : progress)
            EXPECT_NE(before[entry].label, after[entry].label)
                << "the signal's value changes in 100 ns";
        int processesChanged = 0;
        for (int entry : processes) processesChanged += int(changed.count(entry));
        EXPECT_GT(processesChanged, 0) << "a process's picture or wait changes from elaboration";
        // What each process row shows is what its object answers now.
        eachRow(browser, [&](Node row, NodeObject* object, int) {
            if (processes.count(int(row.getSerial())) == 0 || object == nullptr) return;
            const Row& shown = after[int(row.getSerial())];
            EXPECT_EQ(shown.icons, text(object->getIcon().getFullIconList())) << shown.label;
            EXPECT_EQ(shown.label, text(object->getLabel()));
        });
    }
    {
        SCOPED_TRACE("only the changed rows are drawn again");
        std::set<int> configured;
        TclObject names = TclObject(run("array names ::widget::configured").c_str());
        for (int i = 0; i < names.getElementCount(); ++i)
            configured.insert(names.getElement(i).getInteger(-1));
        EXPECT_FALSE(configured.empty());
        // The kinds of the rows drawn again without a change, for the
        // message.
        std::map<std::string, int> unchanged;
        for (int entry : configured)
            if (changed.count(entry) == 0) ++unchanged[after[entry].kind];
        std::string kinds;
        for (const auto& [kind, count] : unchanged)
            kinds +=
                " " + (kind.empty() ? std::string("(none)") : kind) + ":" + std::to_string(count);
        EXPECT_LE(configured.size(), changed.size() + processes.size() + progress.size())
            << configured.size() << " of " << after.size() << " rows drawn, " << changed.size()
            << " changed; unchanged rows drawn by kind:" << kinds << "; e.g. "
            << eval("lindex [array get ::widget::configured] 1");
        EXPECT_LT(configured.size() * 4, after.size()) << "a step redraws a few rows, not the tree";
    }
    browser = nullptr;
    gdb->close(GdbSession::KillGdb);
    discharge();
}

}  // namespace
}  // namespace simulation_test
