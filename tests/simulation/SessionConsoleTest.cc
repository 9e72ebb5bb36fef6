// The requests of the simulated program's console: the settings it sets and
// shows (texts, booleans read as Tcl booleans, unknown options), the
// watches and inspections it asks for, and the watches it deletes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/SessionConsole.h"
#include "simulation/SimulationTestSupport.h"
#include "support/ThrownText.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"

namespace simulation_test {
namespace {

// A module top with one child, top.sig, under the separator ".". The tests use "top.sig" as a name
// the design can resolve, and words such as "counter + 1" or "other" as names it cannot.
const char kConsoleDesign[] =
    "design D separator .\n"
    "module top top addr 0x10000000\n"
    "prim top.sig sig parent top sub 1 addr 0x10004000 chan 0x10004000 iface 0x10004004\n";

class SessionConsoleTest : public SimulationTest {
  protected:
    // An open document over the companion with the design loaded.
    Document* open() {
        // Takes the design by way of a file: the description is built in memory, written to disk,
        // and handed to the holder by its name. The holder is looked up on the opened document.
        Document* document = makeOpenSimulation(dir.path("log"));
        gdbOf(document)->idleCallback(listOf({1, listOf({}), 0, 0, 1}));
        std::string file = dir.path("design.dgn");
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
            systemc_test::fromDescription(kConsoleDesign);
        memory->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        // EXPECT is used with an explicit null check because the ASSERT macros return without a
        // value, which does not compile in a function that returns a pointer.
        EXPECT_NE(holder, nullptr);
        if (holder != nullptr) holder->setDesignFile(String(file.c_str()));
        newRequests();
        return document;
    }
    // The document's console model (SessionConsole.h).
    static _jyx_telva_v2::simulation::SessionConsole* consoleOf(SimulationSession* session) {
        return SimulationSession::getDocument(session)->getModel(
            _jyx_telva_v2::simulation::SessionConsole::ID);
    }
    static std::string show(Document* document, const char* option) {
        return text(consoleOf(sessionOf(document))->showCmd(listOf({option})));
    }
    static std::string descriptor(Document* document, const char* path) {
        // The path has to name an object of the loaded design, since the handle is used unchecked;
        // hence the callers get their document from open(). The returned std::string copies the
        // characters before the statement's temporaries end.
        return sessionOf(document)
            ->getIntrospection()
            ->getHandleByVisibleName(String(path))
            ->getDescriptorString()
            .c_str();
    }
};

TEST_F(SessionConsoleTest, SettingsAreSetAndShown) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    // A text option is stored and shown as given, blanks included. A boolean option is normalised
    // to 0 or 1 when stored and shown as off or on, so "yes", "true" and "5" are all stored as 1.
    const struct {
        const char* option;
        const _jyx_telva_object::InterfaceID* variable;
        const char* value;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"zqparams", &SimInterfaces::ParametersFilePath, "/p/a b.txt", "/p/a b.txt", "/p/a b.txt"},
        {"zqresults", &SimInterfaces::ZQResultsFilePath, "r.zq", "r.zq", "r.zq"},
        {"gdb-logfile", &SimInterfaces::GDBLogfile, "gdb.log", "gdb.log", "gdb.log"},
        {"systemc-logfile", &SimInterfaces::SystemCLogfile, "sc.log", "sc.log", "sc.log"},
        {"result-dir", &SimInterfaces::SimulationDirectory, "../other run", "../other run",
         "../other run"},
        {"enable-tsr", &SimInterfaces::SaveEventsCounter, "0", "0", "off"},
        {"enable-tsr", &SimInterfaces::SaveEventsCounter, "1", "1", "on"},
        {"trace-delta-cycles", &SimInterfaces::SaveDeltaCycles, "on", "1", "on"},
        {"trace-delta-cycles", &SimInterfaces::SaveDeltaCycles, "off", "0", "off"},
        {"enable-memory-profiling", &SimInterfaces::EnableMemoryProfiling, "yes", "1", "on"},
        {"enable-event-debugging", &SimInterfaces::EnableEventDebugging, "true", "1", "on"},
        {"enable-cause", &SimInterfaces::EnableStackLogging, "5", "1", "on"},
        {"enable-cause", &SimInterfaces::EnableStackLogging, "false", "0", "off"},
    };
    // The rows share one document. Options listed with both values, such as enable-tsr with 0 and
    // then 1, show that a later command overwrites the earlier one in either direction.
    for (const auto& c : cases) {
        consoleOf(session)->setCmd(listOf({c.option, c.value}));
        EXPECT_EQ(var(document, *c.variable), c.stored) << c.option << " " << c.value;
        EXPECT_EQ(show(document, c.option), c.shown) << c.option << " " << c.value;
    }
}

TEST_F(SessionConsoleTest, WrongWordsAndUnknownOptions) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    // Starts from "on", so that a refused word wrongly stored as 0 would show as "off" below.
    consoleOf(session)->setCmd(listOf({"enable-tsr", "1"}));
    // A word that is no boolean is refused, naming the option; nothing
    // changes.
    for (const char* word : {"maybe", "", "1 0"}) {
        // The word is repeated in the message as it was given, and the message ends with a
        // newline. "1 0" is passed as one element and is refused as a whole, although each half
        // alone would be a boolean.
        EXPECT_EQ(testsupport::thrownText([&] {
                      consoleOf(session)->setCmd(listOf({"enable-tsr", word}));
                  }),
                  std::string("Invalid value for enable-tsr: ") + word + "\n");
        EXPECT_EQ(show(document, "enable-tsr"), "on") << word;
    }
    // Options compare exactly; unknown ones change nothing and show "off".
    std::string directory = var(document, SimInterfaces::SimulationDirectory);
    // This differs from the known option result-dir in case alone, and the directory read
    // beforehand must still be there afterwards.
    consoleOf(session)->setCmd(listOf({"Result-Dir", "/elsewhere"}));
    consoleOf(session)->setCmd(listOf({"no-such-option", "1"}));
    EXPECT_EQ(var(document, SimInterfaces::SimulationDirectory), directory);
    // An unknown option shows the same "off" as a boolean that is false, so the answer does not
    // tell the two apart.
    EXPECT_EQ(show(document, "Result-Dir"), "off");
    EXPECT_EQ(show(document, "no-such-option"), "off");
}

TEST_F(SessionConsoleTest, WatchesSplitIntoDesignObjectsAndExpressions) {
    Document* document = open();
    SimulationSession* session = sessionOf(document);
    set(document, SimInterfaces::BatchCommandCalled, "0");
    // Each word is looked up in the design first: top.sig is an object there and goes to the
    // descriptor list, while "counter + 1" is not and becomes a variable object of the debugger.
    consoleOf(session)->addToWatchCmd(listOf({"top.sig", "counter + 1"}));
    // The list holds the object's descriptor and not the name that was typed, and the expression
    // is not in it.
    EXPECT_EQ(var(document, SimInterfaces::BatchDescriptorsList),
              text(listOf({descriptor(document, "top.sig").c_str()})));
    EXPECT_EQ(var(document, SimInterfaces::BatchCommandCalled), "2");
    // The expression stays one element despite its blanks, which is why its text form is braced.
    EXPECT_EQ(text(gdbOf(document)->saveRootVarObjs()), "{{counter + 1} natural {}}");

    // Expressions alone: a variable object, no window request.
    set(document, SimInterfaces::BatchCommandCalled, "0");
    consoleOf(session)->addToWatchCmd(listOf({"other"}));
    // The variable was set to 0 just before, so finding 0 here means the command left it alone;
    // with a design object among the words it became 2 above.
    EXPECT_EQ(var(document, SimInterfaces::BatchCommandCalled), "0");
    // The new expression is appended, and the one from the first command stays.
    EXPECT_EQ(text(gdbOf(document)->saveRootVarObjs()),
              "{{counter + 1} natural {}} {other natural {}}");
}

TEST_F(SessionConsoleTest, InspectionsAlwaysAskTheWindow) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    consoleOf(session)->addToInspectCmd(listOf({"a->b"}));
    EXPECT_EQ(var(document, SimInterfaces::BatchInspectExpression), "a->b");
    EXPECT_EQ(var(document, SimInterfaces::BatchCommandCalled), "4");
    set(document, SimInterfaces::BatchCommandCalled, "0");
    // An empty expression keeps the previous text but still makes the request: the variable was
    // reset to 0 and reads 4 again.
    consoleOf(session)->addToInspectCmd(listOf({""}));
    EXPECT_EQ(var(document, SimInterfaces::BatchInspectExpression), "a->b");
    EXPECT_EQ(var(document, SimInterfaces::BatchCommandCalled), "4");
}

TEST_F(SessionConsoleTest, DeletedWatchesLeaveTheRestSorted) {
    // The design is needed because a name to delete, such as top.sig, is compared with roots that
    // are stored as descriptors.
    Document* document = open();
    SimulationSession* session = sessionOf(document);
    std::string sig = descriptor(document, "top.sig");
    // What remains comes back sorted even when nothing matches: zeta, alpha, mid becomes alpha,
    // mid, zeta. A design object is deleted by its visible name although the root holds its
    // descriptor, and the word "all" empties the list, also when a root itself is called all.
    const struct {
        TclObject roots;
        TclObject deleted;
        std::string left;
    } cases[] = {
        // TclX's intersect3 answers its lists sorted.
        {listOf({"zeta", "alpha", "mid"}), listOf({"nothing"}), "alpha mid zeta"},
        {listOf({"zeta", "alpha", "mid"}), listOf({"mid"}), "alpha zeta"},
        {listOf({"x", sig.c_str()}), listOf({"top.sig"}), "x"},
        {listOf({"x", sig.c_str()}), listOf({"all"}), ""},
        {listOf({"x", "all"}), listOf({"all", "x"}), ""},
    };
    // Each row writes WatchRoots afresh, so no row depends on what an earlier deletion left.
    for (const auto& c : cases) {
        set(document, SimInterfaces::WatchRoots, text(c.roots).c_str());
        consoleOf(session)->deleteWatchCmd(c.deleted);
        EXPECT_EQ(var(document, SimInterfaces::WatchRoots), c.left) << text(c.deleted);
    }
}

}  // namespace
}  // namespace simulation_test
