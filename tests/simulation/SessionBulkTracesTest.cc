// The session's bulk traces over a loaded design: the hierarchical paths of
// the user (with all_signals and all_sockets among them, missing ones
// reported together), the data log callback, all primitive channels and
// sockets, AC channels, power attributes and their switch in the
// environment, traces restored from the current or the historic lists, the
// socket pairs, the query of traced data, the descriptors of watch paths and
// the name of a field seen through a port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/tcl/StorableModels.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationTestSupport.h"
#include "simulation/TraceModel.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/SocketPairHandle.h"
#include "tcl/Interpreter.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"

namespace simulation_test {
namespace {

using _jyx_telva_document::tcl::StorableTclObjectSet;
using _jyx_telva_v2::simulation::TraceModel;
using _jyx_telva_v2::systemc::Handle;
using _jyx_telva_v2::systemc::Introspection;
using _jyx_telva_v2::types::build::Type;
using Lines = std::vector<std::string>;

// Two signals (the channels written on change), a primitive channel of
// another type, an AC channel, a port bound to a signal, two sockets of one
// pair with attributes of their own, a TLM tracer, and attributes of every
// kind the power traces look at.
const char kBulkDesign[] =
    "design D separator .\n"
    "module top top\n"
    "prim top.sig sig parent top sub 1 type 9sc_signalIiE addr 0x10004000 chan 0x10004000\n"
    "prim top.sig2 sig2 parent top sub 1 type 9sc_signalIiE addr 0x10004100 chan 0x10004100\n"
    "prim top.other other parent top sub 0 chan 0x10004200\n"
    "prim top.ac ac parent top sub 10 chan 0x10004300\n"
    "port top.in in parent top sub 1 bind top.sig\n"
    "module top.cpu cpu parent top\n"
    "isocket top.cpu.isock isock parent top.cpu pairs p1\n"
    "attribute top.cpu.dp dynamic_power parent top.cpu dtype d data 0x2000\n"
    "attribute top.cpu.bc contention parent top.cpu dtype d data 0x2010 sub 4\n"
    "attribute top.cpu.cr ratio parent top.cpu dtype d data 0x2018 sub 3\n"
    "attribute top.cpu.pl plain parent top.cpu dtype d data 0x2020\n"
    "module top.mem mem parent top\n"
    "tsocket top.mem.tsock tsock parent top.mem pairs p1 attr aw\n"
    "attribute aw s%last_WriteData parent top.mem.tsock sub 2 dtype i data 0x3000\n"
    "module top.tr tr parent top sub 2\n"
    "pair p1 initiator top.cpu.isock target top.mem.tsock\n";

// Every queued trace command starts with this word; traceLine() builds the whole line from it, and
// the tests compare that text with what pending() returns.
const char kTraceLine[] = "::pelmar_sc::do_trace_with_range";
// Unlike a trace line, a bindings line is this command followed by the descriptor alone, with no
// empty third element.
const char kBindingsLine[] = "::pelmar_sc::do_trace_bindings_methods";
// A variable of the public interpreter. The bulk traces may change it while they run, so the tests
// read it before and after and expect the earlier value back.
const char kTranscriptOff[] = "::v2::simulation::public::impl::dontWriteTranscript";

// The fixture writes kBulkDesign to a file, has the document's session load it and attaches a
// small set of types. Tests then trace through TraceModel and look at four results: the traced
// marks on the handles, the queued lines, the stored lists and the transcript.
class SessionBulkTracesTest : public SimulationTest {
  protected:
    // The order matters: the types must exist before they are bound and attached, and the design
    // file must be written and named to the holder before the session is asked for its
    // introspection.
    void SetUp() override {
        SimulationTest::SetUp();
        types.reset(new _jyx_telva_v2::types::build::TypesBuilder);
        types->objectFile("/build/a.out");
        types->builtin(Type::kInt, "i", 4);
        types->builtin(Type::kFloat, "d", 8);
        // The name has to equal the type text of top.sig and top.sig2 in kBulkDesign, since that
        // text is how the two channels refer to this structure.
        types->compound(Type::kStruct, "9sc_signalIiE", "sc_signal<int>", 16)
            .field("m_cur_val", "i", 8)
            .done();
        // Built from the data of `types`, so it must be released before `types` is; TearDown and
        // the order of the members both keep to that.
        bind.reset(new _jyx_telva_v2::types::SetCurrentTypesData(types->data()));

        document = makeOpenSimulation(dir.path("requests.log"));
        session = sessionOf(document);
        std::string file = dir.path("design.dgn");
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
            systemc_test::fromDescription(kBulkDesign);
        // The parsed description goes through a file because the holder accepts a file name, not a
        // design in memory.
        memory->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        ASSERT_NE(holder, nullptr);
        holder->setDesignFile(String(file.c_str()));
        introspection = session->getIntrospection();
        ASSERT_NE(introspection, nullptr);
        // The design refers to types by name only, so the types data is attached to the loaded
        // design before a signal's type is asked about.
        introspection->getDesignMemory()->setTypesData(types->data());
        // Checks the ground the signal tests stand on. A fatal failure in SetUp keeps the test
        // body from running, so a broken type setup shows here and not as a puzzling list of
        // traced channels.
        ASSERT_TRUE(node("top.sig")->isSpecialTraced()) << "the fixture's signal type";
    }
    void TearDown() override {
        // The fixture's own reference into the session goes first, before the base class tears
        // down; the binding and then the types follow once nothing here uses them.
        introspection = nullptr;
        SimulationTest::TearDown();
        bind.reset();
        types.reset();
    }

    // Finds a node by its visible path, which must exist in the design: a miss is recorded as a
    // failure with the path in the message, and null is returned. Tests that ask whether a node
    // exists at all call the introspection directly.
    const Handle* node(const char* path) {
        const Handle* handle = introspection->getHandleByVisibleName(String(path));
        EXPECT_NE(handle, nullptr) << path;
        return handle;
    }
    // The socket pair of the tracer module.
    const Handle* tracerPair() {
        // A tracer's pair is filed under the design element of the tracer module itself, so the
        // module handle is needed to reach it. Tests call extractSocketPairs() before this, as the
        // pair is made there.
        auto* tracer = dynamic_cast<const _jyx_telva_v2::systemc::ModuleHandle*>(node("top.tr"));
        const Handle* pair = tracer != nullptr
                                 ? introspection->findSocketPairHandle(tracer->getDesignElement())
                                 : nullptr;
        EXPECT_NE(pair, nullptr);
        return pair;
    }
    std::string descriptor(const char* path) { return text(node(path)->getDescriptor()); }
    StorableTclObjectSet* list(const _jyx_telva_object::ModelID<StorableTclObjectSet>& id) {
        return document->getModel(id);
    }
    // Sorted by Tcl's lsort, so a comparison with setOf() does not depend on the order in which
    // the set stores its elements.
    std::string members(const _jyx_telva_object::ModelID<StorableTclObjectSet>& id) {
        return text(listOf({"lsort", list(id)->serialize()}).eval_ex());
    }
    // The lines queued for the simulated program, taken out of the batch.
    Lines pending() {
        // Flushing empties the batch, so each call gives only the lines queued since the call
        // before. Tests use this to separate the effects of successive traces; the commands are in
        // element 1 of the returned script.
        TclObject script = session->getTraceManager()->flushScript();
        Lines lines;
        std::istringstream in(script.getElement(1).getString(""));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }
    // The queued trace line of the node at `path`.
    std::string traceLine(const char* path) {
        // Built as a Tcl list and not by joining strings, so that a descriptor with spaces or
        // braces is quoted as Tcl quotes it, and the empty last element appears as {}.
        return text(listOf({kTraceLine, node(path)->getDescriptor(), ""}));
    }
    // The paths of `paths` whose nodes are marked traced.
    std::string traced(std::initializer_list<const char*> paths) {
        // Keeps the order of the arguments, not that of tracing. With top.sig, top.cpu and
        // top.sig2 asked for and the last one untraced, the result is "top.sig top.cpu".
        std::string out;
        for (const char* path : paths)
            if (node(path)->isTraced()) out += std::string(out.empty() ? "" : " ") + path;
        return out;
    }
    // The thrown text of `action`, "" when nothing was thrown.
    template <class F>
    static std::string thrown(F action) {
        // These exceptions are thrown as pointers, hence the type caught. Anything else passes
        // through to the test framework and fails the test.
        try {
            action();
        } catch (_jyx_telva_utl::Exception* e) {
            return e->toString().c_str();
        }
        return "";
    }
    // The value of a variable of the public interpreter, "unset" for none.
    std::string publicVariable(const char* name) {
        // Existence is asked first because reading an unset variable is an error in Tcl; `string
        // cat unset` then yields the plain word as the result.
        std::string n = name;
        std::string script = "if {[info exists " + n + "]} {set " + n + "} else {string cat unset}";
        return text(session->getPublicInterpreter()->eval(TclObject(script.c_str())));
    }
    // The sorted text of the descriptors of `paths`, as members() shows them.
    std::string setOf(std::initializer_list<const char*> paths) {
        TclObject descriptors;
        descriptors.makeEmptyList();
        for (const char* path : paths) descriptors << node(path)->getDescriptor();
        return text(listOf({"lsort", descriptors}).eval_ex());
    }
    std::string transcript() {
        // A transcript file that does not exist reads as "" just like an empty one, so "" means
        // that no line was written in either case.
        std::ifstream in(get_transcript_file_name(session).c_str());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Owns the data that both `bind` and the loaded design use. It is declared before `bind` so
    // that it is destroyed after it.
    std::unique_ptr<_jyx_telva_v2::types::build::TypesBuilder> types;
    std::unique_ptr<_jyx_telva_v2::types::SetCurrentTypesData> bind;
    Document* document = nullptr;
    SimulationSession* session = nullptr;
    ObjRef<Introspection> introspection;
};

// Two of the four paths are missing. The call works through the whole list before it throws, so
// top.cpu, which comes after the missing top.nope, is traced all the same.
TEST_F(SessionBulkTracesTest, MissingHierarchicalPathsAreReportedTogetherAndTheOthersStayTraced) {
    std::string error = thrown([&] {
        TraceModel::of(session)->traceHierachicalPaths(
            listOf({"top.sig", "top.nope", "top.cpu", "x.y"}));
    });
    // A heading, then one line for each missing path in the order given, each ended by a newline.
    EXPECT_EQ(error, "Trace failed, cannot find hierarchical path:\ntop.nope\nx.y\n");
    EXPECT_EQ(traced({"top.sig", "top.cpu", "top.sig2"}), "top.sig top.cpu");
    EXPECT_EQ(pending(), (Lines{traceLine("top.sig"), traceLine("top.cpu")}));
    // Named paths are the user's: they enter TraceList, and write no
    // transcript line.
    EXPECT_EQ(members(SimInterfaces::TraceList), setOf({"top.sig", "top.cpu"}));
    EXPECT_EQ(transcript(), "");
    // An empty list finds nothing missing, so nothing is thrown.
    EXPECT_EQ(thrown([&] { TraceModel::of(session)->traceHierachicalPaths(listOf({})); }), "");
}

TEST_F(SessionBulkTracesTest, TheDataLogTracesPathsOrListsWhatIsTraced) {
    // The callback is told which session is meant by this connection name.
    std::string name = session->getTclConnectionName().c_str();
    EXPECT_EQ(callback("::v2::simulation::log_data", name, ""), "") << "nothing traced yet";
    EXPECT_EQ(callback("::v2::simulation::log_data", name, "top.sig top.cpu.dynamic_power"), "");
    // top.mem stands between two bad paths: the error names only those two, and the listing below
    // shows that top.mem was traced.
    EXPECT_EQ(callback("::v2::simulation::log_data", name, "nowhere top.mem bad.path"),
              "error: Trace failed, cannot find hierarchical path:\nnowhere\nbad.path\n");
    EXPECT_EQ(callback("::v2::simulation::log_data", name, ""),
              "top.sig\ntop.cpu.dynamic_power\ntop.mem\n")
        << "SystemC paths in the hierarchy's order, the path found beside the missing ones too";
    // An empty list given to the model directly lists the traced paths, as the empty text does
    // through the callback.
    EXPECT_EQ(text(TraceModel::of(session)->logData(listOf({}))),
              "top.sig\ntop.cpu.dynamic_power\ntop.mem\n");
}

TEST_F(SessionBulkTracesTest, AllSignalsTracesTheChannelsWrittenOnChangeOutsideTheLists) {
    // A recognizable element put in beforehand shows that the bulk trace neither adds to the list
    // nor clears it; an empty list would show only the first.
    list(SimInterfaces::TraceList)->restore(listOf({"old"}));
    // Set to "0" so that a value put back can be told from a variable that was removed or left
    // switched on.
    session->getPublicInterpreter()->eval(listOf({"set", kTranscriptOff, "0"}));
    TraceModel::of(session)->traceAllPrimChannelsAllSockets(true, false);
    // top.other and top.ac are primitive channels too, but not of the kind written on change, so
    // the first flag passes them over.
    EXPECT_EQ(traced({"top.sig", "top.sig2", "top.other", "top.ac", "top.cpu.isock"}),
              "top.sig top.sig2");
    EXPECT_EQ(pending(), (Lines{traceLine("top.sig"), traceLine("top.sig2")}));
    EXPECT_EQ(members(SimInterfaces::TraceList), "old") << "left alone";
    EXPECT_EQ(list(SimInterfaces::HistoricTraceList)->getSize(), 2) << "the history still grows";
    EXPECT_EQ(publicVariable(kTranscriptOff), "0") << "put back";
    // This switch is a static member, not part of one session, so leaving it on would reach past
    // this call.
    EXPECT_FALSE(_jyx_telva_v2::simulation::MasterTraceManager::dontUpdateTraceLists.get());
    EXPECT_EQ(transcript(), "");
}

// The sockets' extra traces are the session tracing's; the transcript stays
// empty, the variable that keeps it so is put back. A tracer is traced as
// its socket pair (made by extractSocketPairs, as after elaboration).
TEST_F(SessionBulkTracesTest, AllSocketsTracesSocketsAndTracersWithTheirExtraTraces) {
    TraceModel::of(session)->extractSocketPairs();
    std::string before = publicVariable(kTranscriptOff);
    TraceModel::of(session)->traceAllPrimChannelsAllSockets(false, true);
    EXPECT_EQ(traced({"top.sig", "top.cpu.isock", "top.mem.tsock", "top.cpu"}),
              "top.cpu.isock top.mem.tsock");
    EXPECT_TRUE(tracerPair()->isTraced());
    // The attribute is declared below the target socket and is named by nobody here; tracing the
    // socket brings it along.
    EXPECT_TRUE(node("top.mem.tsock.last_WriteData")->isTraced()) << "the socket's attribute";
    Lines lines = pending();
    ASSERT_FALSE(lines.empty());
    // The extra traces add lines of their own, so the test fixes only the first line and the
    // absence of the signal, not the full list.
    EXPECT_EQ(lines[0], traceLine("top.cpu.isock"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), traceLine("top.sig")), 0);
    EXPECT_EQ(list(SimInterfaces::TraceList)->getSize(), 0);
    EXPECT_EQ(publicVariable(kTranscriptOff), before);
    EXPECT_EQ(transcript(), "");
}

// A signal reached with both flags is traced once, as a channel; paths and
// the two words mix in any order.
TEST_F(SessionBulkTracesTest, BothFlagsAndMixedPathsTraceEachChannelOnceAsAChannel) {
    TraceModel::of(session)->extractSocketPairs();
    TraceModel::of(session)->traceAllPrimChannelsAllSockets(true, true);
    Lines both = pending();
    EXPECT_EQ(std::count(both.begin(), both.end(), traceLine("top.sig")), 1);

    // The channels and sockets are traced already from the call above, yet their lines are queued
    // again: a traced mark does not suppress a new request.
    TraceModel::of(session)->traceHierachicalPaths(
        listOf({"all_sockets", "top.other", "all_signals"}));
    EXPECT_EQ(traced({"top.sig", "top.sig2", "top.other", "top.cpu.isock"}),
              "top.sig top.sig2 top.other top.cpu.isock");
    EXPECT_TRUE(tracerPair()->isTraced());
    Lines mixed = pending();
    // Gives a line's position, or the size of `mixed` when it is absent. The three comparisons
    // form a chain, socket < top.other < top.sig < size, so together they prove the order of the
    // arguments and that all three lines are present.
    auto at = [&mixed](const std::string& line) {
        return std::find(mixed.begin(), mixed.end(), line) - mixed.begin();
    };
    EXPECT_LT(at(traceLine("top.cpu.isock")), at(traceLine("top.other")));
    EXPECT_LT(at(traceLine("top.other")), at(traceLine("top.sig")));
    EXPECT_LT(at(traceLine("top.sig")), long(mixed.size()));
    EXPECT_EQ(members(SimInterfaces::TraceList), setOf({"top.other"}))
        << "only the named path enters TraceList";
}

TEST_F(SessionBulkTracesTest, AcChannelsAreTheirOwnBulkTrace) {
    TraceModel::of(session)->traceAllAcChannels();
    EXPECT_EQ(traced({"top.sig", "top.other", "top.ac"}), "top.ac");
    // The comparison is exact: one line, with no signal, socket or other channel beside it.
    EXPECT_EQ(pending(), Lines{traceLine("top.ac")});
    EXPECT_EQ(list(SimInterfaces::TraceList)->getSize(), 0);
}

TEST_F(SessionBulkTracesTest, PowerAttributesFollowTheEnvironmentAndTheRatioSwitch) {
    const char* variable = "V2_DISABLE_AUTOMATIC_TRACE_FOR_POWER";
    const char* saved = std::getenv(variable);
    // Copied at once, because the setenv calls below may invalidate the text that getenv returned.
    // Afterwards `saved` serves only to tell set from unset.
    std::string keep = saved != nullptr ? saved : "";
    struct Case {
        const char* value;  // null: unset
        bool traces;
    };
    // The values that start with 1 switch the trace off, so "10" and "1x" count like "1". A
    // leading space is not skipped: " 1" still traces, as do "0", the empty text and other words.
    const Case cases[] = {{"1", false}, {"10", false}, {"1x", false}, {"0", true},
                          {"", true},   {" 1", true},  {"yes", true}, {nullptr, true}};
    for (const Case& c : cases) {
        std::string label = c.value != nullptr ? std::string("\"") + c.value + "\"" : "unset";
        if (c.value != nullptr)
            setenv(variable, c.value, 1);
        else
            unsetenv(variable);
        TraceModel::of(session)->tracePowerAttributes(listOf({}));
        // Attributes traced in an earlier round queue their lines again, so an empty batch means
        // that this round was switched off. Taking the batch also clears it for the next case.
        EXPECT_EQ(!pending().empty(), c.traces) << label;
    }
    // The checks in the loop do not leave the test when they fail, so this point is reached and
    // the caller's environment comes back for the tests that follow.
    if (saved != nullptr)
        setenv(variable, keep.c_str(), 1);
    else
        unsetenv(variable);

    // Power and bus contention, without the ratio while the switch is off.
    TraceModel::of(session)->tracePowerAttributes(listOf({}));
    // top.cpu.plain differs from top.cpu.dynamic_power only in name and data address and is not
    // traced, so it is the name that makes a power attribute. The contention attribute is picked
    // by its kind, sub 4.
    EXPECT_EQ(pending(),
              (Lines{traceLine("top.cpu.dynamic_power"), traceLine("top.cpu.contention")}));
    // With the switch on, the ratio attribute (sub 3) joins the other two in the same call.
    setAll(document, {{"TraceHitMisRatio", "1"}});
    TraceModel::of(session)->tracePowerAttributes(listOf({}));
    EXPECT_EQ(pending(), (Lines{traceLine("top.cpu.dynamic_power"), traceLine("top.cpu.contention"),
                                traceLine("top.cpu.ratio")}));
    EXPECT_EQ(list(SimInterfaces::TraceList)->getSize(), 0);
}

// A named attribute becomes a summed attribute of its module, traced when
// it is a power attribute; names that do not resolve are skipped.
TEST_F(SessionBulkTracesTest, NamedPowerAttributesAreAddedAsSums) {
    // A name is split into a module path and an attribute name. The first two resolve to top.mem;
    // the others fail through an unknown module, an empty attribute name, an empty module path and
    // a missing dot.
    TraceModel::of(session)->tracePowerAttributes(
        listOf({"top.mem.clock_power", "top.mem.count", "nowhere.x", "top.mem.", ".leakage_power",
                "noDot"}));
    // Looked up after the call because the design has no such attribute; the call itself creates
    // the handle.
    const Handle* clock = introspection->getHandleByVisibleName(String("top.mem.clock_power"));
    ASSERT_NE(clock, nullptr);
    EXPECT_NE(dynamic_cast<const _jyx_telva_v2::systemc::ScObjectAttributeSumHandle*>(clock),
              nullptr);
    EXPECT_TRUE(clock->isTraced());
    const Handle* count = introspection->getHandleByVisibleName(String("top.mem.count"));
    ASSERT_NE(count, nullptr) << "made, not traced: no power attribute";
    EXPECT_FALSE(count->isTraced());
    // Naming attributes does not replace the usual ones: the design's power attributes are queued
    // first and the named sum after them. top.mem.count has a handle but no line.
    EXPECT_EQ(pending(), (Lines{traceLine("top.cpu.dynamic_power"), traceLine("top.cpu.contention"),
                                traceLine("top.mem.clock_power")}));
}

// The historic or the current lists; handles before bindings; a descriptor
// that no longer resolves is passed over.
TEST_F(SessionBulkTracesTest, RestoreTakesTheChosenListsHandlesFirst) {
    std::string sig = descriptor("top.sig");
    std::string cpu = descriptor("top.cpu");
    std::string in = descriptor("top.in");
    // Has the shape of a path below top, but the design holds no such node.
    std::string gone = "{a top} {a gone}";
    // Restoring writes to the same lists it reads from, so they are filled anew before each run.
    // Each list has different content, which lets the result show which ones were used.
    auto fill = [&] {
        list(SimInterfaces::TraceList)->restore(listOf({sig.c_str(), gone.c_str()}));
        list(SimInterfaces::HistoricTraceList)->restore(listOf({sig.c_str(), cpu.c_str()}));
        list(SimInterfaces::TraceBindingsList)->restore(listOf({}));
        list(SimInterfaces::HistoricTraceBindingsList)->restore(listOf({in.c_str()}));
    };
    std::string bindingsLine = text(listOf({kBindingsLine, node("top.in")->getDescriptor()}));

    fill();
    TraceModel::of(session)->restoreTraces(false);
    // Only the current lists count here: top.cpu is in the historic list alone, and the current
    // list of bindings is empty.
    EXPECT_EQ(traced({"top.sig", "top.cpu", "top.in"}), "top.sig");
    EXPECT_EQ(pending(), Lines{traceLine("top.sig")});

    fill();
    TraceModel::of(session)->restoreTraces(true);
    EXPECT_EQ(traced({"top.sig", "top.cpu"}), "top.sig top.cpu");
    // Tracing a port's bindings has a mark of its own, separate from isTraced().
    EXPECT_TRUE(node("top.in")->areBindingsMethodsTraced());
    Lines lines = pending();
    ASSERT_EQ(lines.size(), 3u);
    // Two handles come first, so the bindings line has index 2. The order of the two handles
    // between themselves is left open.
    EXPECT_EQ(lines[2], bindingsLine) << "after the handles";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), traceLine("top.cpu")), 1);
    // Restored traces enter TraceList again.
    EXPECT_TRUE(list(SimInterfaces::TraceList)->contains(TclObject(cpu.c_str())));
    // fill() put top.in in the historic bindings list only, so finding it here shows that the
    // restore itself added it.
    EXPECT_TRUE(list(SimInterfaces::TraceBindingsList)->contains(TclObject(in.c_str())));
    EXPECT_EQ(transcript(), "");
}

TEST_F(SessionBulkTracesTest, SocketPairsAndTracersAreRegistered) {
    TraceModel::of(session)->extractSocketPairs();
    std::vector<_jyx_telva_v2::design::DesignElementPointer> pairs =
        introspection->getSocketPairElements();
    // The two sockets share pair p1 and count as one element; the tracer module adds the second.
    ASSERT_EQ(pairs.size(), 2u) << "the sockets' one pair and the tracer";
    const auto* tracer = dynamic_cast<const _jyx_telva_v2::systemc::ModuleHandle*>(node("top.tr"));
    ASSERT_NE(tracer, nullptr);
    EXPECT_NE(introspection->findSocketPairHandle(tracer->getDesignElement()), nullptr)
        << "the pairs are made under the socket-pairs root";
    // Each listed element must lead back to a handle, so the list of elements and the tree of
    // handles agree.
    for (const auto& pair : pairs) EXPECT_NE(introspection->findSocketPairHandle(pair), nullptr);
}

TEST_F(SessionBulkTracesTest, WatchPathsGiveDescriptorsOrCodeExpressions) {
    // Both outputs start with an element that must disappear: the call replaces their content and
    // does not append.
    TclObject descriptors = listOf({"stale"});
    TclObject code = listOf({"stale"});
    // With the last argument false, a path that is not found is taken as a code expression. The
    // found paths keep their order among themselves, top.sig before top.cpu.
    TraceModel::of(session)->defineHierachicalPathsDescriptorsOrCodeExpressions(
        listOf({"top.sig", "i + 1", "top.cpu"}), descriptors, code, false);
    EXPECT_EQ(text(descriptors),
              text(listOf({node("top.sig")->getDescriptor(), node("top.cpu")->getDescriptor()})));
    // One element, braced because it contains spaces.
    EXPECT_EQ(text(code), "{i + 1}");
    // With the last argument true, the same kind of miss is an error, and the missing paths are
    // reported together.
    std::string error = thrown([&] {
        TraceModel::of(session)->defineHierachicalPathsDescriptorsOrCodeExpressions(
            listOf({"a.b", "top.sig", "c"}), descriptors, code, true);
    });
    EXPECT_EQ(error, "Cannot find hierarchical path:\na.b\nc\n");
    // The "{i + 1}" of the first call is gone even though this call threw, so the output is
    // cleared before the error leaves.
    EXPECT_EQ(text(code), "");
}

// Tree keys are Tcl lists: the interpreter of the plain fixture.
class SessionBulkTracesNames : public SimulationTest {};

TEST_F(SessionBulkTracesNames, AFieldSeenThroughAPortIsNamedUnderThePort) {
    // The type text that marks a tree key as a folder. The name "Ports" or "Fields" alone is not
    // enough, as the case with type X shows.
    const char* folder = "N13_jyx_telva_v22ui6design22HandleFolderNodeObjectE";
    // A tree key is a list of two elements, the shown name and the type.
    auto key = [](const char* name, const char* type) { return listOf({name, type}); };
    TclObject ports = key("Ports", folder);
    TclObject fields = key("Fields", folder);
    struct Case {
        const char* name;
        TclObject path;
        const char* expected;  // null: the null text
    };
    // In the first case the port is `in` and the field top.sig. The field keeps what follows its
    // last dot, sig, the last element adds .m_cur_val beyond the field, and the port goes in
    // front: in.sig.m_cur_val. Each other case breaks one condition of that and must give the null
    // text, which tells the caller that there is no corrected name.
    const std::vector<Case> cases = {
        {"a field of the bound channel",
         listOf({key("top", "M"), ports, key("in", "P"), fields, key("top.sig", "F"),
                 key("top.sig.m_cur_val", "F")}),
         "in.sig.m_cur_val"},
        {"the field named under the port already",
         listOf({ports, key("in", "P"), fields, key("in.x", "F"), key("in.x.y", "F")}), nullptr},
        {"a field without a dot",
         listOf({ports, key("in", "P"), fields, key("sig", "F"), key("sig.v", "F")}), nullptr},
        {"a last element outside the field",
         listOf({ports, key("in", "P"), fields, key("top.sig", "F"), key("other.v", "F")}),
         nullptr},
        {"folders of another class",
         listOf({key("Ports", "X"), key("in", "P"), key("Fields", "X"), key("top.sig", "F"),
                 key("top.sig.v", "F")}),
         nullptr},
        {"the fields folder missing",
         listOf({ports, key("in", "P"), key("top.sig", "F"), key("top.sig.v", "F")}), nullptr},
        {"cut short after the fields folder", listOf({ports, key("in", "P"), fields}), nullptr},
        {"empty", listOf({}), nullptr},
    };
    for (const Case& c : cases) {
        String name = TraceModel::getDescriptorCorrectedVisibleNameFromLogicalPath(c.path);
        // Null and empty are different answers here, so null is tested by isNull(). Where a name
        // is expected, a null one is shown as "(null)", because a std::string cannot be built from
        // a null pointer.
        if (c.expected == nullptr)
            EXPECT_TRUE(name.isNull()) << c.name << ": " << name.c_str();
        else
            EXPECT_EQ(std::string(name.isNull() ? "(null)" : name.c_str()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace simulation_test
