// The table of a simulation document's commands: the document's
// SimulationCommandList is the table, its rules are the enable variables
// the document has, the simulation window names only its commands, and its
// simulator words are the run-control words the debugger side's test drives.
#include <set>
#include <string>

#include "document/tcl/DocumentBuilder.h"
#include "simulation/SimulationCommands.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::kSimulationCommandCount;
using _jyx_telva_v2::simulation::kSimulationCommands;

class SimulationCommandsTest : public SimulationTest {
  protected:
    // The elements of the Tcl list `list`.
    static std::set<std::string> elements(const std::string& list) {
        std::set<std::string> set;
        TclObject object(list.c_str());
        for (int i = 0; i < object.getElementCount(); ++i)
            set.insert(object.getElement(i).getString());
        return set;
    }
};

TEST_F(SimulationCommandsTest, TheListIsTheTableAndTheRulesAreTheEnableVariables) {
    Document* document = makeSimulation();
    ASSERT_NE(document, nullptr);
    TclObject list(var(document, SimInterfaces::SimulationCommandList).c_str());
    ASSERT_EQ(size_t(list.getElementCount()), kSimulationCommandCount);
    for (size_t i = 0; i < kSimulationCommandCount; ++i) {
        const auto& row = kSimulationCommands[i];
        SCOPED_TRACE(row.name);
        TclObject element = list.getElement(int(i));
        ASSERT_EQ(element.getElementCount(), 3);
        EXPECT_EQ(std::string(element.getElement(0).getString()), row.name);
        EXPECT_EQ(std::string(element.getElement(1).getString()), row.rule);
        EXPECT_EQ(std::string(element.getElement(2).getString()), row.word ? row.word : "");
        EXPECT_NE(document->getCommand(row.name), nullptr);
        // A command is always enabled exactly when it has no enable variable.
        std::string variable = _jyx_telva_document::tcl::DocumentBuilder(document)
                                   .getEnableVariableName(row.name)
                                   .c_str();
        EXPECT_EQ(run(("info exists " + variable).c_str()),
                  std::string(row.rule) == "always" ? "0" : "1");
    }
}

// The menus, the tool bar and the row menu of the simulation window
// (v2home/tcl/v2/ui/mainwindow/SimulationWindow.tcl) name commands of the
// table only, and every command that sends a simulator word has an entry.
TEST_F(SimulationCommandsTest, TheSimulationWindowNamesOnlyTheTablesCommands) {
    // The window's lists, read by evaluating the namespace block that
    // defines them in an interpreter of their own (nothing else of the
    // file runs).
    std::string file =
        project_test::sourceDir() + "/v2home/tcl/v2/ui/mainwindow/SimulationWindow.tcl";
    std::string named = run(
        ("set f [open {" + file +
         "}]; set text [read $f]; close $f\n"
         "set block {}\n"
         "foreach line [split $text \\n] {\n"
         "    if {$block eq {} && $line ne \"namespace eval ::v2::ui::mainwindow \\{\"} continue\n"
         "    append block $line \\n\n"
         "    if {[info complete $block]} break\n"
         "}\n"
         "set i [interp create -safe]\n"
         "$i eval $block\n"
         "set named {}\n"
         "foreach {menu entries} [$i eval {set ::v2::ui::mainwindow::SimulationMenus}] {\n"
         "    foreach entry $entries {if {$entry ne {-}} {lappend named [lindex $entry 1]}}\n"
         "}\n"
         "foreach entry [$i eval {set ::v2::ui::mainwindow::SimulationTools}] {\n"
         "    lappend named [lindex $entry 1]\n"
         "}\n"
         "foreach entry [$i eval {set ::v2::ui::mainwindow::SimulationRowMenu}] {\n"
         "    if {$entry ne {-}} {lappend named [lindex $entry 2]}\n"
         "}\n"
         "interp delete $i\n"
         "set named")
            .c_str());
    std::set<std::string> commands;
    for (const std::string& name : elements(named))
        if (!name.empty() && name.compare(0, 5, "view:") != 0) commands.insert(name);
    ASSERT_GT(commands.size(), 30u);
    std::set<std::string> table;
    for (size_t i = 0; i < kSimulationCommandCount; ++i) table.insert(kSimulationCommands[i].name);
    for (const std::string& name : commands) EXPECT_EQ(table.count(name), 1u) << name;
    for (size_t i = 0; i < kSimulationCommandCount; ++i) {
        if (kSimulationCommands[i].word == nullptr) continue;
        EXPECT_EQ(commands.count(kSimulationCommands[i].name), 1u) << kSimulationCommands[i].name;
    }
}

// The simulator words of the table are exactly the words the debugger
// side's run-control test drives through do_on_current_simulator
// (tests/gdb/control.test, control-1.4).
TEST_F(SimulationCommandsTest, TheWordsAreTheOnesTheDebuggerSideIsTestedWith) {
    std::string file = project_test::sourceDir() + "/tests/gdb/control.test";
    std::string words = run(("set f [open {" + file +
                             "}]; set text [read $f]; close $f\n"
                             "regexp {test control-1.4 .*?\\n\\} -result} $text body\n"
                             "regexp {foreach word \\{([^\\}]*)\\}} $body -> loop\n"
                             "set words $loop\n"
                             "foreach {-> word} [regexp -all -inline "
                             "{do_on_current_simulator ([a-z_]+)} $body] {lappend words $word}\n"
                             "set words")
                                .c_str());
    std::set<std::string> driven = elements(words);
    std::set<std::string> table;
    for (size_t i = 0; i < kSimulationCommandCount; ++i)
        if (kSimulationCommands[i].word != nullptr) table.insert(kSimulationCommands[i].word);
    EXPECT_EQ(table.size(), 9u);
    EXPECT_EQ(driven, table);
}

}  // namespace
}  // namespace simulation_test
