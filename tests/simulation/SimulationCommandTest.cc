// The enable rules of the simulation commands over every combination of the
// debugger's four flags, and the enable links that keep a document's
// Enable_ and DisableReason_ variables current: one evaluation per link per
// discharge, whatever the burst of events.
#include <gtest/gtest.h>

#include "document/CommandClass.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "simulation/SimulationCommand.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::SimulationCommand;

// A command of each rule, counting the evaluations of its rule.
template <class Rule>
class CountingCommand : public Rule {
  public:
    using Rule::isEnabled;
    bool isEnabled(SimulationSession* session) override {
        ++evaluations;
        return Rule::isEnabled(session);
    }
    using Rule::run;
    void run(SimulationSession*) override { ++runs; }
    int evaluations = 0;
    int runs = 0;
};

class SimulationCommandTest : public SimulationTest {
  protected:
    // Sets the debugger's four flags directly.
    static void setFlags(GdbSession* gdb, unsigned bits) {
        gdb->setStatus(
            _jyx_telva_gdb::GdbStatus{(bits & 8) != 0, (bits & 4) != 0, (bits & 2) != 0});
        if ((bits & 1) != 0)
            gdb->ipcBusyCallback(TclObject());
        else
            gdb->ipcIdleCallback(TclObject());
    }
    // Registers `command` in `document` under `name` as a builder does.
    static void registerCommand(Document* document, _jyx_telva_document::Command* command,
                                const _jyx_telva_object::InterfaceID& id, const char* name) {
        _jyx_telva_document::tcl::DocumentBuilder builder(document);
        builder.addTclCommand(command, id, name);
    }
    std::string enableOf(Document* document, const char* name) {
        return run(("set " + std::string(_jyx_telva_document::tcl::DocumentBuilder(document)
                                             .getEnableVariableName(name)
                                             .c_str()))
                       .c_str());
    }
    std::string reasonOf(Document* document, const char* name) {
        return run(("set " + std::string(_jyx_telva_document::tcl::DocumentBuilder(document)
                                             .getDisableReasonVariableName(name)
                                             .c_str()))
                       .c_str());
    }
};

TEST_F(SimulationCommandTest, TheTenRulesOverTheSixteenFlagCombinations) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    GdbSession* gdb = gdbOf(document);
    // Column c (0 to 15) is the combination with alive = bit 3, busy = bit
    // 2, target alive = bit 1, IPC busy = bit 0; "1" enabled. The last two
    // rows are the continue rule with CanContinueWhenGdbBusyFlag false and
    // true; InResimulateTransaction changes no rule.
    // clang-format off
    struct Row {
        const char* rule;
        SimulationCommand* command;
        bool canContinue;
        const char* enabled;
    };
    ObjRef<SimulationCommand> dead(new SimulationCommand::EnabledWhenDead);
    ObjRef<SimulationCommand> deadOrIpcIdle(new SimulationCommand::EnabledWhenDeadOrIpcIdle);
    ObjRef<SimulationCommand> deadOrIdle(new SimulationCommand::EnabledWhenDeadOrIdle);
    ObjRef<SimulationCommand> aliveAndBusy(new SimulationCommand::EnabledWhenAliveAndBusy);
    ObjRef<SimulationCommand> alive(new SimulationCommand::EnabledWhenAlive);
    ObjRef<SimulationCommand> aliveAndIpcIdle(new SimulationCommand::EnabledWhenAliveAndIpcIdle);
    ObjRef<SimulationCommand> aliveAndIdle(new SimulationCommand::EnabledWhenAliveAndIdle);
    ObjRef<SimulationCommand> targetAlive(new SimulationCommand::EnabledWhenTargetAlive);
    ObjRef<SimulationCommand> targetAliveAndIdle(new SimulationCommand::EnabledWhenTargetAliveAndIdle);
    ObjRef<SimulationCommand> canContinue(new SimulationCommand::EnabledWhenTargetCanContinue);
    const Row rows[] = {
        //                                                   combination 0123456789012345
        {"EnabledWhenDead",               dead,               false, "1111111100000000"},
        {"EnabledWhenDeadOrIpcIdle",      deadOrIpcIdle,      false, "1111111110101010"},
        {"EnabledWhenDeadOrIdle",         deadOrIdle,         false, "1111111110100000"},
        {"EnabledWhenAliveAndBusy",       aliveAndBusy,       false, "0000000000000010"},
        {"EnabledWhenAlive",              alive,              false, "0000000011111111"},
        {"EnabledWhenAliveAndIpcIdle",    aliveAndIpcIdle,    false, "0000000010101010"},
        {"EnabledWhenAliveAndIdle",       aliveAndIdle,       false, "0000000010100000"},
        {"EnabledWhenTargetAlive",        targetAlive,        false, "0000000000100010"},
        {"EnabledWhenTargetAliveAndIdle", targetAliveAndIdle, false, "0000000000100000"},
        {"EnabledWhenTargetCanContinue",  canContinue,        false, "0000000000100000"},
        {"EnabledWhenTargetCanContinue",  canContinue,        true,  "0000000000100010"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.rule) + (row.canContinue ? " (can continue)" : ""));
        EXPECT_FALSE(row.command->isAlwaysEnabled(document));
        set(document, SimInterfaces::CanContinueWhenGdbBusyFlag, row.canContinue ? "1" : "0");
        for (const char* resimulating : {"0", "1"}) {
            set(document, SimInterfaces::InResimulateTransaction, resimulating);
            std::string answers;
            for (unsigned bits = 0; bits < 16; ++bits) {
                setFlags(gdb, bits);
                answers += row.command->isEnabled(session) ? '1' : '0';
                EXPECT_EQ(row.command->isExecutionEnabled(document),
                          row.command->isEnabled(session));
            }
            EXPECT_EQ(answers, row.enabled);
        }
    }
    // Without a session (a document of another kind) the flags read false.
    EXPECT_TRUE(dead->isEnabled(static_cast<SimulationSession*>(nullptr)));
    EXPECT_FALSE(alive->isEnabled(static_cast<SimulationSession*>(nullptr)));
    setFlags(gdb, 0);
}

TEST_F(SimulationCommandTest, EnableLinksFollowTheDebuggerOncePerDischarge) {
    Document* document = makeSimulation();
    GdbSession* gdb = gdbOf(document);
    typedef CountingCommand<SimulationCommand::EnabledWhenTargetCanContinue> Continue;
    static _jyx_telva_object::InterfaceID continueId;
    ObjRef<Continue> command(new Continue);
    registerCommand(document, command, continueId, "ContinueLike");
    // The link's first run sets the variables at once.
    EXPECT_EQ(command->evaluations, 1);
    EXPECT_EQ(enableOf(document, "ContinueLike"), "0");
    EXPECT_EQ(reasonOf(document, "ContinueLike"), "");
    // A burst of status and IPC events: one evaluation at the discharge.
    setFlags(gdb, 8);
    setFlags(gdb, 12);
    setFlags(gdb, 13);
    setFlags(gdb, 10);
    EXPECT_EQ(command->evaluations, 1) << "nothing inside the callbacks";
    discharge();
    EXPECT_EQ(command->evaluations, 2);
    EXPECT_EQ(enableOf(document, "ContinueLike"), "1") << "stopped, target alive";
    // The other events of the debugger change nothing.
    gdb->updateBreakpointsCallback(listOf({listOf({})}));
    gdb->stackLevelCallback(listOf({2}));
    discharge();
    EXPECT_EQ(command->evaluations, 2);
    // Running: disabled, until the flag lets it continue, with no debugger
    // event.
    setFlags(gdb, 14);
    discharge();
    EXPECT_EQ(enableOf(document, "ContinueLike"), "0");
    EXPECT_EQ(reasonOf(document, "ContinueLike"), "") << "disable reasons are empty";
    set(document, SimInterfaces::CanContinueWhenGdbBusyFlag, "1");
    discharge();
    EXPECT_EQ(enableOf(document, "ContinueLike"), "1");
    // InResimulateTransaction is listened to as well.
    int before = command->evaluations;
    set(document, SimInterfaces::InResimulateTransaction, "1");
    discharge();
    EXPECT_EQ(command->evaluations, before + 1);
    setFlags(gdb, 0);
}

TEST_F(SimulationCommandTest, TwoDocumentsShareTheCommandNotTheirLinks) {
    Document* first = makeSimulation(dir.path("a"));
    Document* second = makeSimulation(dir.path("b"));
    typedef CountingCommand<SimulationCommand::EnabledWhenAlive> Quit;
    static _jyx_telva_object::InterfaceID quitId;
    ObjRef<Quit> command(new Quit);
    registerCommand(first, command, quitId, "QuitLike");
    registerCommand(second, command, quitId, "QuitLike");
    EXPECT_EQ(command->evaluations, 2);
    setFlags(gdbOf(first), 8);
    discharge();
    EXPECT_EQ(command->evaluations, 3) << "the first document's link only";
    EXPECT_EQ(enableOf(first, "QuitLike"), "1");
    EXPECT_EQ(enableOf(second, "QuitLike"), "0");
    // A disabled command run through ::Document::runCommand is skipped.
    setFlags(gdbOf(first), 0);
    EXPECT_TRUE(_jyx_telva_document::DocumentManager::runCommand(first, quitId));
    EXPECT_EQ(command->runs, 0);
    setFlags(gdbOf(first), 8);
    EXPECT_TRUE(_jyx_telva_document::DocumentManager::runCommand(first, quitId));
    EXPECT_EQ(command->runs, 1);
    setFlags(gdbOf(first), 0);
}

}  // namespace
}  // namespace simulation_test
