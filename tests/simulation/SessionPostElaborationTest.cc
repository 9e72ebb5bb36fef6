// The loading of a run's databases and the work after its elaboration: the
// files named after the executable in the simulation directory, a missing
// design refused before anything changes, the steps in their order (the
// trace sets emptied before the user's script, the listeners told before
// the restart transaction ends, the Tcl API's listeners last), the held
// files only re-read when they stay the same, and the opening of an
// existing directory. No debugger: trace requests stay queued. One process
// per case.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "design/DesignMemory.h"
#include "document/tcl/StorableModels.h"
#include "object/FileData.h"
#include "project/DesignTop.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionLoading.h"
#include "simulation/SessionTracingSupport.h"
#include "simulation/SimulationMap.h"
#include "simulation/TimeParamsHolder.h"
#include "types/TypesDataLoader.h"

namespace simulation_test {
namespace {

using _jyx_telva_document::tcl::StorableTclObjectSet;
using _jyx_telva_v2::simulation::Interfaces;
using _jyx_telva_v2::simulation::SimulationSessionListener;
using _jyx_telva_v2::simulation::TimeParamsHolder;

// What the session's state was when its listeners heard that elaboration
// was done.
class ElaborationWatcher : public SimulationSessionListener {
  public:
    // Keeps a plain pointer, so the document must live as long as events can arrive.
    explicit ElaborationWatcher(Document* document) : document(document) {}
    using SimulationSessionListener::fire;
    void fire(const ElaborationDone& event) override {
        // The state is written down while the event is being delivered. Asked after the callback
        // has returned, the transaction would already be over and the order could not be seen.
        seen.push_back(
            std::string(event.session->getIsElaborated() ? "elaborated" : "not") +
            (Interfaces::getBooleanFromModel(document, Interfaces::InResimulateTransaction)
                 ? " in-transaction"
                 : " finished"));
    }
    Document* document;
    std::vector<std::string> seen;
};

// Counts the changes a file-data model tells its own listeners.
class FileChanges : public _jyx_telva_utl::filedata::FileDataChangeListener {
  public:
    // What changed does not matter here, only how often the listeners were told.
    void fire(const _jyx_telva_utl::filedata::FileDataChangeEvent&) override { ++count; }
    int count = 0;
};

// A session with a design and types database but no debugger. The tests write the files, send the
// post-elaboration callback and look at the session, its document and the Tcl side.
class SessionPostElaborationTest : public SessionTracingTest {
  protected:
    void SetUp() override {
        SessionTracingTest::SetUp();
        // Needed before the scripts below can register a listener through the Tcl API.
        _jyx_telva_v2::simulation::initTclAPI();
        // The procedure adds its arguments as one element to the list in ::calls, so a test can
        // read back which events came and in what order.
        run("set ::calls {}\n"
            "proc ::record {args} {lappend ::calls $args}");
        document = makeSimulation(directory);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // document without checking it.
        ASSERT_NE(document, nullptr);
        session = sessionOf(document);
        // This has to be set before any database is written or loaded, since the file names are
        // derived from it.
        setAll(document, {{"Executable", "/w/bin/top.x"}});
    }
    // Both pointers are plain ones, so they are cleared before the base class takes down what they
    // point to.
    void TearDown() override {
        session = nullptr;
        document = nullptr;
        SessionTracingTest::TearDown();
    }

    // The run's two databases written where the session looks for them.
    void writeDatabases(const char* description = kSocketDesign) {
        // Both paths are asked of the session, so the files land exactly where the loading will
        // look for them.
        types->data()->write(getSimulationTypesDataFilePath(session).c_str());
        design_test::fromDescription(description)->write(getDesignMemoryFileName(session).c_str());
    }
    // ::v2::simulation::post_elaboration_callback ARGUMENTS for this session.
    std::string postElaboration(const std::string& arguments = "{1000000.0 1000 0} {}") {
        // The first argument is a list of resolution, ticks per unit and the cycles flag:
        // "{1000000.0 250 1}" later reads back as "1000000.0 250 1" from timeParams(). The session
        // is addressed by its own identifier, as there is no debugger connection.
        return callback("::v2::simulation::post_elaboration_callback",
                        session->getUniqueIdentifier().c_str(), arguments);
    }
    // Asks the session for its design each time, because a reload can replace it. Do not keep the
    // handle across a post-elaboration. Null when no design is loaded.
    const Handle* design(const char* path) {
        _jyx_telva_v2::systemc::Introspection* now = session->getIntrospection();
        return now == nullptr ? nullptr : now->getHandleByVisibleName(String(path));
    }
    std::string descriptorOf(const char* path) {
        const Handle* handle = design(path);
        return handle == nullptr ? "<none>" : text(handle->getDescriptor());
    }
    // As a member this hides any set() from an outer scope, which is why plain values are written
    // with setAll() in this fixture.
    StorableTclObjectSet* set(const _jyx_telva_object::ModelID<StorableTclObjectSet>& id) {
        return document->getModel(id);
    }
    // Resolution, ticks per unit and 1 or 0 for cycles, in the order the callback takes them, so
    // both can be compared as text.
    std::string timeParams() {
        TimeParamsHolder* holder = TimeParamsHolder::of(session);
        return text(listOf({TclObject(holder->getResolution()),
                            TclObject(std::to_string(holder->getTicksPerUnit()).c_str()),
                            TclObject(holder->isCycles() ? 1 : 0)}));
    }

    Document* document = nullptr;
    SimulationSession* session = nullptr;
};

TEST_F(SessionPostElaborationTest, TheDatabasesAreNamedAfterTheExecutable) {
    setAll(document, {{"SimulationDirectory", "/w/run"}});
    // The directory comes from SimulationDirectory and only the base name from the executable:
    // /w/bin/top.x loses its path and its .x, and /w/run/top.dgn remains.
    EXPECT_EQ(text(getDesignMemoryFileName(session)), "/w/run/top.dgn");
    EXPECT_EQ(text(getSimulationTypesDataFilePath(session)), "/w/run/top.db");
}

TEST_F(SessionPostElaborationTest, AMissingDesignChangesNothingButTheLoadedFiles) {
    // Opened here so that the test can see that the failed callback does not close it.
    setAll(document, {{"InResimulateTransaction", "1"}});
    run("jyx_telva_add_simulation_listener ::record fixed");
    ObjRef<ElaborationWatcher> watcher(new ElaborationWatcher(document));
    session->addListener(watcher);
    // Only the types database is written, which leaves the design as the one thing missing.
    types->data()->write(getSimulationTypesDataFilePath(session).c_str());

    // The values sent differ from the session's initial "1000.0 1000 0" in every position, so the
    // check of the time parameters below would show even a partial change.
    EXPECT_EQ(postElaboration("{2000000.0 5 1} {}"), "error: Introspection not found\n");
    EXPECT_FALSE(session->getIsElaborated());
    EXPECT_EQ(timeParams(), "1000.0 1000 0");
    EXPECT_TRUE(Interfaces::getBooleanFromModel(document, Interfaces::InResimulateTransaction));
    EXPECT_TRUE(watcher->seen.empty());
    EXPECT_EQ(run("set ::calls"), "");
    EXPECT_NE(session->getTypesDataHolder()->getTypesData(), nullptr)
        << "the types database is loaded all the same";
    {
        SCOPED_TRACE("a damaged design file is missing too");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the callback looks for it.
        std::ofstream(getDesignMemoryFileName(session).c_str()) << "DMLV3590RS1 cut";
        EXPECT_EQ(postElaboration(), "error: Introspection not found\n");
        EXPECT_FALSE(session->getIsElaborated());
    }
}

TEST_F(SessionPostElaborationTest, StepsInTheirOrder) {
    writeDatabases();
    // The first elaboration of the document: the design is loaded and the
    // descriptors are known.
    ASSERT_EQ(postElaboration(), "");
    const std::string signal = descriptorOf("top.sig");
    const std::string plain = descriptorOf("top.plain");
    ASSERT_NE(signal, "<none>");

    // A run started again: the trace sets of the earlier run, a script that
    // traces, listeners on both sides.
    setAll(document, {{"InResimulateTransaction", "1"},
                      {"RestoreLastTracing", "0"},
                      {"RunSimulationScript", "1"}});
    const std::string script = dir.path("script.tcl");
    // The script traces top.plain while the sets are filled with top.sig. With two different
    // objects the final sets show whether the emptying came before the script or after it.
    std::ofstream(script) << "trace top.plain\n";
    setAll(document, {{"SimulationScript", script.c_str()}});
    set(Interfaces::TraceList)->insert(TclObject(signal.c_str()));
    set(Interfaces::HistoricTraceList)->insert(TclObject(signal.c_str()));
    set(Interfaces::TraceBindingsList)->insert(TclObject(signal.c_str()));
    set(Interfaces::HistoricTraceBindingsList)->insert(TclObject(signal.c_str()));
    ObjRef<ElaborationWatcher> watcher(new ElaborationWatcher(document));
    session->addListener(watcher);
    run("jyx_telva_add_simulation_listener ::record fixed");
    // The Tcl API's listener notes the transaction's variable as it hears.
    auto* transaction = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
        document->getModel(Interfaces::InResimulateTransaction));
    ASSERT_NE(transaction, nullptr);
    // Tcl looks a procedure up by name when it is called, so the listener registered above uses
    // this new body. Each entry becomes a pair: the arguments, and the transaction variable's
    // value at that moment.
    const std::string recorder = "proc ::record {args} {lappend ::calls [list $args [set {" +
                                 std::string(transaction->getVariableName().c_str()) + "}]]}";
    run(recorder.c_str());
    // The first callback left the session elaborated. Without clearing it, the check after the
    // second one would pass even if nothing had been set.
    session->clearElaborated();

    ASSERT_EQ(postElaboration("{1000000.0 250 1} {}"), "");
    EXPECT_TRUE(session->getIsElaborated());
    EXPECT_EQ(timeParams(), "1000000.0 250 1");
    {
        SCOPED_TRACE("the sets were emptied before the script traced");
        // Exactly one element: the signal inserted by hand is gone, and what the script traced is
        // there.
        EXPECT_EQ(text(set(Interfaces::TraceList)->serialize()), text(listOf({plain.c_str()})));
        EXPECT_TRUE(set(Interfaces::HistoricTraceList)->contains(TclObject(plain.c_str())));
        EXPECT_FALSE(set(Interfaces::HistoricTraceList)->contains(TclObject(signal.c_str())));
        EXPECT_EQ(set(Interfaces::TraceBindingsList)->getSize(), 0);
        EXPECT_EQ(set(Interfaces::HistoricTraceBindingsList)->getSize(), 0);
        EXPECT_TRUE(design("top.plain")->isTraced());
    }
    // One entry, so the event came once, and the session already counted as elaborated when it
    // did.
    EXPECT_EQ(watcher->seen, std::vector<std::string>{"elaborated in-transaction"})
        << "the listeners hear it before the restart transaction ends";
    EXPECT_FALSE(Interfaces::getBooleanFromModel(document, Interfaces::InResimulateTransaction));
    std::string id = std::to_string(session->getSessionNumber());
    // One pair. Its first part is the word fixed given at registration, then the session number
    // and the event, and its second part is 0, the transaction's value when the listener ran.
    EXPECT_EQ(run("set ::calls"), "{{fixed " + id + " {elaboration_done {}}} 0}")
        << "the Tcl API's listeners hear it last, once the transaction ended";
    EXPECT_NE(session->getDesignMemory(), nullptr);
    // The same object is expected and not merely equal contents.
    EXPECT_EQ(_jyx_telva_v2::design::DesignMemory::getTypesData(session->getDesignMemory()),
              session->getTypesDataHolder()->getTypesData())
        << "the design reads the run's types database";
}

TEST_F(SessionPostElaborationTest, TheLastRunsTracesComeBackWhenAsked) {
    writeDatabases();
    ASSERT_EQ(postElaboration(), "");
    const std::string plain = descriptorOf("top.plain");
    setAll(document, {{"RestoreLastTracing", "1"}});
    set(Interfaces::TraceList)->insert(TclObject(plain.c_str()));
    // Putting a descriptor into the set does not trace the object by itself, so the tracing seen
    // below is the work of the callback.
    ASSERT_FALSE(design("top.plain")->isTraced());
    ASSERT_EQ(postElaboration(), "");
    EXPECT_TRUE(design("top.plain")->isTraced());
    EXPECT_TRUE(set(Interfaces::TraceList)->contains(TclObject(plain.c_str())));
}

// The run's transcript replays through the session's own trace commands;
// one line that is no transcript command and nothing of it runs.
TEST_F(SessionPostElaborationTest, TheTranscriptReplaysItsTracesAndNothingElse) {
    writeDatabases();
    ASSERT_EQ(postElaboration(), "");
    // Restoring is off, so a trace on top.plain can come only from the transcript.
    setAll(document, {{"RunTranscript", "1"}, {"RestoreLastTracing", "0"}});
    const std::string transcript = get_transcript_file_name(session).c_str();
    const std::string marker = dir.path("transcript_ran");
    // The valid line stands first on purpose. If lines were run as they are read, top.plain would
    // be traced before the second line is refused. The marker file would show that the exec had
    // run.
    std::ofstream(transcript) << "trace top.plain\nexec touch " << marker << "\n";
    ASSERT_EQ(postElaboration(), "");
    EXPECT_FALSE(design("top.plain")->isTraced()) << "a refused file runs nothing";
    EXPECT_FALSE(std::ifstream(marker).good());

    // Opening the stream again empties the file, so only the valid line is left.
    std::ofstream(transcript) << "trace top.plain\n";
    ASSERT_EQ(postElaboration(), "");
    EXPECT_TRUE(design("top.plain")->isTraced());
    std::ifstream in(transcript);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function and not a string.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "trace top.plain\n") << "a replayed trace is not written again";
}

TEST_F(SessionPostElaborationTest, UnchangedFilesAreOnlyReadAgainWhenTheyChange) {
    writeDatabases();
    ObjRef<FileChanges> designChanges(new FileChanges);
    ObjRef<FileChanges> typesChanges(new FileChanges);
    // Both listeners are added before the first load, so that load accounts for the count of 1 and
    // any later change would raise it.
    session->getTop()->addListener(designChanges);
    session->getTypesDataHolder()->addListener(typesChanges);
    ASSERT_EQ(postElaboration(), "");
    EXPECT_EQ(designChanges->count, 1);
    EXPECT_EQ(typesChanges->count, 1);
    // Kept to compare addresses. Once the design has been read again it must not be used to reach
    // the old object.
    _jyx_telva_v2::systemc::Introspection* first = session->getIntrospection();

    ASSERT_EQ(postElaboration(), "");
    EXPECT_EQ(designChanges->count, 1) << "the same files: the model's listeners hear nothing";
    EXPECT_EQ(typesChanges->count, 1);
    EXPECT_EQ(session->getIntrospection(), first);

    {
        SCOPED_TRACE("a design rewritten by the next run is read again");
        // The files are built from the same description as before, so the new object does not
        // depend on a design that differs.
        writeDatabases();
        ASSERT_EQ(postElaboration(), "");
        EXPECT_NE(session->getIntrospection(), nullptr);
        EXPECT_NE(session->getIntrospection(), first);
        EXPECT_NE(session->getDesignMemory(), nullptr);
        EXPECT_EQ(_jyx_telva_v2::design::DesignMemory::getTypesData(session->getDesignMemory()),
                  session->getTypesDataHolder()->getTypesData());
    }
}

TEST_F(SessionPostElaborationTest, OpeningADirectoryLoadsItsDesignAndItsStoredObjects) {
    writeDatabases();
    // A first document traces and stores; a second one opens the directory.
    ASSERT_EQ(postElaboration(), "");
    const std::string plain = descriptorOf("top.plain");
    set(Interfaces::HistoricTraceList)->insert(TclObject(plain.c_str()));
    // Seven ticks match neither the initial 1000 nor the 1000 sent by the callback, so a 7 in the
    // second document can only have come from the stored objects.
    TimeParamsHolder::of(session)->setValues(10.0, 7, false);
    // Must follow the two changes above, since the second document sees only what has been stored.
    session->save();

    Document* again = makeSimulation(directory);
    ASSERT_NE(again, nullptr);
    SimulationSession* reopened = sessionOf(again);
    // The second document has its own variables, and without the executable's name the loading
    // could not find the databases.
    setAll(again, {{"Executable", "/w/bin/top.x"}});
    loadSimulationDirectory(reopened);
    ASSERT_NE(reopened->getIntrospection(), nullptr);
    EXPECT_EQ(TimeParamsHolder::of(reopened)->getTicksPerUnit(), 7u);
    EXPECT_FALSE(reopened->getIsElaborated()) << "opening is no elaboration";
    const Handle* traced =
        reopened->getIntrospection()->getHandleByVisibleName(String("top.plain"));
    // Guards the next line, which uses the handle.
    ASSERT_NE(traced, nullptr);
    EXPECT_TRUE(traced->isTraced()) << "the historic traces are restored";

    SCOPED_TRACE("without a design file the stored objects still load");
    Document* bare = makeSimulation(dir.path("bare"));
    setAll(bare, {{"Executable", "/w/bin/top.x"}});
    loadSimulationDirectory(sessionOf(bare));
    // With no design file the opening returns normally and leaves the session without a design, so
    // callers must be ready for null here.
    EXPECT_EQ(sessionOf(bare)->getIntrospection(), nullptr);
}

}  // namespace
}  // namespace simulation_test
