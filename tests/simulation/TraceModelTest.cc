// The trace model: registered on the simulation document, reached through
// the callback table's rows and their public aliases, the console's watch
// commands and the session's own calls, and quiet once its session or
// itself is gone. What the tracing does is SessionTracingTest's, what the
// bulk traces walk and restore SessionBulkTracesTest's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "simulation/SessionTracingSupport.h"
#include "simulation/TraceModel.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::Interfaces;
using _jyx_telva_v2::simulation::TraceModel;

// Sends trace commands through callbacks, public commands and direct model calls, then compares
// returned text, the set of traced names and the session's transcript. The first test builds up
// traces in a document with a design, then removes the model and expects the same state to survive
// further commands. The second calls a model built on a null session, where results must be null
// or empty.
class TraceModelTest : public SessionTracingTest {};

TEST_F(TraceModelTest, TheDocumentsModelTakesTheTraceCallbacks) {
    Document* document = documentWithDesign();
    ASSERT_NE(introspection, nullptr);
    SimulationSession* session = sessionOf(document);
    TraceModel* model = TraceModel::of(session);
    ASSERT_NE(model, nullptr);
    // The session lookup and the document's registry give the same object, which is why removing
    // it by ID further down silences the callbacks too.
    EXPECT_EQ(model, document->getModel(TraceModel::ID));
    EXPECT_EQ(TraceModel::of(nullptr), nullptr);

    // The callbacks find their session by this identifier, passed as their first argument.
    const std::string name = session->getUniqueIdentifier().c_str();
    EXPECT_EQ(callback("::v2::simulation::log_data", name, "top.plain top.sig"), "");
    EXPECT_EQ(traced(), (std::set<std::string>{"top.plain", "top.sig"}));
    // With no items, log_data lists what is traced, one name per line. The order matters here,
    // unlike in the traced() comparisons, which use a sorted set.
    EXPECT_EQ(callback("::v2::simulation::log_data", name, ""), "top.sig\ntop.plain\n");
    const std::string missing = callback("::v2::simulation::log_data", name, "top.nope");
    // Finding the text at position 0 means the reply starts with it. The path is looked for
    // separately, which leaves the wording between them free.
    EXPECT_EQ(missing.rfind("error: Trace failed, cannot find hierarchical path:", 0), 0u)
        << missing;
    EXPECT_NE(missing.find("top.nope"), std::string::npos) << missing;
    // The console's watch command splits its items through the model.
    EXPECT_EQ(callback("::v2::simulation::add_to_watch", name, "top.plain counter"), "");
    // Two items went in, but only top.plain has a descriptor in this list; counter leaves no entry
    // here.
    EXPECT_EQ(text(Interfaces::getListFromModel(document, Interfaces::BatchDescriptorsList)),
              text(listOf({child("top", "plain")->getDescriptor()})));

    // The debugger side's trace callback and the public commands.
    EXPECT_EQ(callback("::v2::simulation::trace", name, "top.leakage_power"), "");
    EXPECT_EQ(publicEval(session, "untrace top.plain"), "Untraced 1 data elements.\n");
    EXPECT_EQ(traced(), (std::set<std::string>{"top.sig", "top.leakage_power"}));
    // Only trace and untrace are in the transcript: the log_data and add_to_watch calls above left
    // nothing. The trace entry holds the path string from the handle, the untrace entry the text
    // as given. The copy is kept to show later that nothing was added.
    const std::string written = transcript(session);
    EXPECT_EQ(written,
              text(listOf({"trace", child("top", "leakage_power")->getHandleAFSPathString()})) +
                  "\nuntrace top.plain\n");

    SCOPED_TRACE("without the model the callbacks do nothing");
    document->removeModel(TraceModel::ID);
    // top.sig is still traced at this point, so an untrace that took effect would show in the set
    // compared below, and a recorded command would show in the transcript.
    for (const char* command : {"log_data", "trace", "untrace", "public::trace"})
        EXPECT_EQ(callback(std::string("::v2::simulation::") + command, name, "top.sig"), "")
            << command;
    // The same query listed names earlier; now it is empty although two signals are still traced.
    EXPECT_EQ(callback("::v2::simulation::log_data", name, ""), "");
    EXPECT_EQ(publicEval(session, "trace top.sig"), "");
    EXPECT_EQ(traced(), (std::set<std::string>{"top.sig", "top.leakage_power"}));
    EXPECT_EQ(transcript(session), written);
}

TEST_F(TraceModelTest, WithoutItsSessionNothingHappens) {
    ObjRef<TraceModel> model(new TraceModel(nullptr));
    // The braced list compiles only because these methods share one signature. Methods with other
    // parameters are called one by one below.
    for (auto callback : {&TraceModel::trace, &TraceModel::untrace, &TraceModel::traceTransactions,
                          &TraceModel::untraceTransactions, &TraceModel::traceBindingsMethods,
                          &TraceModel::untraceBindingsMethods, &TraceModel::public_command_find,
                          &TraceModel::public_command_trace, &TraceModel::public_command_untrace,
                          &TraceModel::public_command_trace_transactions,
                          &TraceModel::public_command_untrace_transactions})
        EXPECT_TRUE(((*model).*callback)(listOf({"top"})).isNull());
    // Where no result is compared, the check is that the call returns normally without a session.
    model->untraceAll();
    model->recordTraceCommand(String("trace"), listOf({"top"}));
    EXPECT_EQ(text(model->doAdditionalTraces(listOf({"top"}))), "");
    model->traceAllPrimChannelsAllSockets(true, true);
    model->traceAllAcChannels();
    model->tracePowerAttributes(listOf({"top.x.power"}));
    model->traceHierachicalPaths(listOf({"top.nope"}));
    model->restoreTraces(true);
    model->extractSocketPairs();
    // Both lists start filled, so finding them empty afterwards proves that the method clears its
    // outputs even when it can resolve nothing.
    TclObject descriptors = listOf({"stale"});
    TclObject expressions = listOf({"stale"});
    model->defineHierachicalPathsDescriptorsOrCodeExpressions(listOf({"top.nope"}), descriptors,
                                                              expressions, true);
    EXPECT_EQ(text(descriptors), "");
    EXPECT_EQ(text(expressions), "");
    EXPECT_TRUE(model->getListOfAllTracedData().isEmpty());
    EXPECT_EQ(text(model->logData(listOf({}))), "");
    // A path to trace gives a null object here, whereas an empty list gives empty text.
    EXPECT_TRUE(model->logData(listOf({"top.nope"})).isNull());
}

}  // namespace
}  // namespace simulation_test
