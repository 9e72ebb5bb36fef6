// The trace family of namespace commands over a design namespace whose top
// module holds 150 int fields (a types database made in memory), a module
// without data, a port and an export bound to one signal: their texts,
// the limit, the filters of the transaction commands, what they hand the
// trace manager and the runs without a manager or an output.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "afs/AFSSession.h"
#include "afs/DataTree.h"
#include "support/ThrownText.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/MarkingTraceManager.h"
#include "systemc/TraceCommands.h"
#include "systemc/TypedNamespaceSupport.h"

namespace systemc_test {
namespace {

using _jyx_telva_v2::afs::AFSTclCommand;
using Lines = std::vector<std::string>;

const char* const kLimitMessage =
    "Limit of 100 operations reached.\nUse -limit option to increase the limit.\nUse -unlimited "
    "option to ignore the limit.\n";

// Records what the commands ask of it and marks it as the marking manager
// does.
class MarkingRecorder : public MarkingTraceManager {
  public:
    void trace(const Handle* h) override {
        calls.push_back("trace " + text(h->getSystemCPath()));
        MarkingTraceManager::trace(h);
    }
    void untrace(const Handle* h) override {
        calls.push_back("untrace " + text(h->getSystemCPath()));
        MarkingTraceManager::untrace(h);
    }
    void traceBindingsMethods(const Handle* h) override {
        calls.push_back("methods " + text(h->getSystemCPath()));
        MarkingTraceManager::traceBindingsMethods(h);
    }
    void untraceBindingsMethods(const Handle* h) override {
        calls.push_back("unmethods " + text(h->getSystemCPath()));
        MarkingTraceManager::untraceBindingsMethods(h);
    }
    Lines calls;
};

class TraceCommandTest : public TypedNamespaceTest {
  protected:
    void SetUp() override {
        TypedNamespaceTest::SetUp();
        using _jyx_telva_v2::types::build::Type;
        auto top = b->compound(Type::kClass, "3Top", "Top", 600);
        for (int i = 0; i < 150; ++i) top.field(("f" + std::to_string(i)).c_str(), "i", 4 * i);
        top.done();
        loadTyped(
            "design D separator .\n"
            "module top top type 3Top addr 0x804c000\n"
            "module top.cpu cpu parent top\n"
            "port top.in in parent top sub 1 bind sig\n"
            "export top.ex ex parent top bind sig\n"
            "prim sig sig parent top sub 1 chan 0x804c100 iface 0x804c0f0\n");
        parser = _jyx_telva_v2::afs::getDefaultAFSSession(introspection);
        manager = new MarkingRecorder;
    }
    void TearDown() override {
        parser = nullptr;
        manager = nullptr;
        TypedNamespaceTest::TearDown();
    }

    // Runs the command `make` gives on the words: what it wrote, then
    // "error: " and the problem when it threw.
    std::string run(const std::function<AFSTclCommand*(_jyx_telva_utl::OutputStream*)>& make,
                    const char* words) {
        out.clear();
        std::unique_ptr<AFSTclCommand> command(make(&out));
        std::string problem = testsupport::thrownText([&] { command->doit(TclObject(words)); });
        return out.makeString() + (problem.empty() ? "" : "error: " + problem);
    }
    // The command of that action name over `traceManager` (the test's
    // manager by default).
    std::function<AFSTclCommand*(_jyx_telva_utl::OutputStream*)> command(
        const std::string& action, TraceManager* traceManager = nullptr, bool useManager = true) {
        TraceManager* m =
            useManager ? (traceManager != nullptr ? traceManager : manager.operator->()) : nullptr;
        const _jyx_telva_v2::afs::AFSSession* p = parser;
        return [action, m, p](_jyx_telva_utl::OutputStream* o) -> AFSTclCommand* {
            if (action == "find") return new FindForTraceTclCommand(p, o, m);
            if (action == "trace") return new TraceTclCommand(p, o, m);
            if (action == "untrace") return new UntraceTclCommand(p, o, m);
            if (action == "trace_transactions") return new TraceMethodsTclCommand(p, o, m);
            return new UntraceMethodsTclCommand(p, o, m);
        };
    }
    std::string run(const std::string& action, const char* words) {
        return run(command(action), words);
    }

    ConstObjRef<_jyx_telva_v2::afs::AFSSession> parser;
    ObjRef<MarkingRecorder> manager;
    _jyx_telva_utl::StringBuffer out;
};

TEST_F(TraceCommandTest, EverySummaryForSomethingAndForNothing) {
    // Run in order: each line's marks are the next one's state.
    struct Case {
        const char* action;
        const char* words;
        const char* output;
    };
    // clang-format off
    const Case cases[] = {
        {"find",                 "top.f1 top.f2",  "(module)top.(field)f1\n(module)top.(field)f2\n"},
        {"find",                 "top.nothing",    ""},
        {"trace",                "top.f1 top.f2",  "Traced 2 data elements.\n"},
        {"trace",                "top.f1",         "No traceable data elements found.\n"},
        {"trace",                "top.cpu",        "No traceable data elements found.\n"},
        {"untrace",              "top.f1",         "Untraced 1 data elements.\n"},
        {"untrace",              "top.f1 top.cpu", "No traced data elements found.\n"},
        {"trace_transactions",   "top.in",         "Traced transactions for 1 ports.\n"},
        {"trace_transactions",   "top.in top.cpu", "No traceable ports found.\n"},
        {"untrace_transactions", "top.in",         "Untraced transactions for 1 ports.\n"},
        {"untrace_transactions", "top.in",         "No traced ports found.\n"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(run(c.action, c.words), c.output) << c.action << " " << c.words;
    EXPECT_EQ(manager->calls, (Lines{"trace top.f1", "trace top.f2", "untrace top.f1",
                                     "methods top.in", "unmethods top.in"}));
}

TEST_F(TraceCommandTest, TheLimitStopsAtOneHundredOfTheHundredAndFiftyFields) {
    out.clear();
    TraceTclCommand trace(parser, &out, manager);
    trace.doit(TclObject("top.*"));
    EXPECT_EQ(out.makeString(), std::string(kLimitMessage) + "Traced 100 data elements.\n");
    // What was traced, in order, by descriptor.
    const TclObject& traced = trace.getTracedDescriptors();
    ASSERT_EQ(traced.getElementCount(), 100);
    EXPECT_EQ(text(traced.getElement(0)),
              text(node("top")->getHandleChild(String("f0"))->getDescriptor()));
    EXPECT_EQ(text(traced.getElement(99)),
              text(node("top")->getHandleChild(String("f99"))->getDescriptor()));
    EXPECT_EQ(introspection->getTracedHandles().size(), 100u);
    // The rest, and then nothing; the limit counts acted-on handles only.
    EXPECT_EQ(run("trace", "-unlimited top.*"), "Traced 50 data elements.\n");
    out.clear();
    TraceTclCommand again(parser, &out, manager);
    again.doit(TclObject("top.*"));
    EXPECT_EQ(std::string(out.makeString()), "No traceable data elements found.\n");
    EXPECT_EQ(again.getTracedDescriptors().getElementCount(), 0);
    EXPECT_EQ(run("untrace", "-limit 150 top.*"), "Untraced 150 data elements.\n");
    EXPECT_EQ(run("untrace", "-tree"), "No traced data elements found.\n");
}

TEST_F(TraceCommandTest, AHandleTracedInPlaceOfATracedOneGoesToTheManagerOnce) {
    const Handle* f0 = node("top")->getHandleChild(String("f0"));
    ASSERT_NE(f0, nullptr);
    afs_test::DataHandle* a = new afs_test::DataHandle(node("top"), "port", "a");
    node("top")->addChild(a);
    a->traceable = [f0](const afs_test::DataHandle*) { return f0; };
    EXPECT_EQ(run("trace", "top.f0"), "Traced 1 data elements.\n");
    // f0 is traced, a is not: a goes to the manager and gets its mark.
    EXPECT_EQ(run("trace", "top.a"), "Traced 1 data elements.\n");
    EXPECT_TRUE(a->isTraced());
    EXPECT_EQ(run("trace", "top.a top.f0"), "No traceable data elements found.\n");
    EXPECT_EQ(manager->calls, (Lines{"trace top.f0", "trace top.a"}));
}

TEST_F(TraceCommandTest, TransactionCommandsSelectPortsAndExportsOrPortsOnly) {
    // -tree offers every node; the filters let through ports and exports,
    // then ports alone.
    EXPECT_EQ(run("trace_transactions", "-tree"), "Traced transactions for 2 ports.\n");
    EXPECT_EQ(manager->calls, (Lines{"methods top.in", "methods top.ex"}));
    EXPECT_TRUE(introspection->areBindingsMethodsTraced(node("top.ex")));
    EXPECT_EQ(run("untrace_transactions", "-tree"), "Untraced transactions for 1 ports.\n");
    EXPECT_EQ(run("untrace_transactions", "top.ex"), "No traced ports found.\n");
    EXPECT_TRUE(introspection->areBindingsMethodsTraced(node("top.ex")));
    EXPECT_EQ(run("trace_transactions", "-kind module -tree"), "No traceable ports found.\n");
}

TEST_F(TraceCommandTest, WithoutATraceManagerTheCommandsCannotRun) {
    for (const char* action : {"trace", "untrace", "trace_transactions", "untrace_transactions"}) {
        // With an output: the problem with the usage, no summary.
        std::string said = run(command(action, nullptr, false), "top.in top.f1");
        EXPECT_EQ(said.rfind(std::string("Cannot run command.\n\nUsage: ") + action + " [ ", 0), 0u)
            << said;
        EXPECT_EQ(said.substr(said.size() - 27), "\nerror: Cannot run command\n") << said;
        EXPECT_EQ(said.find("found"), std::string::npos) << said;
        // Without one: thrown all the same, nothing written.
        std::unique_ptr<AFSTclCommand> silent(command(action, nullptr, false)(nullptr));
        EXPECT_EQ(testsupport::thrownText([&] { silent->doit(TclObject("top.in top.f1")); }),
                  "Cannot run command\n");
    }
    EXPECT_TRUE(manager->calls.empty());
    EXPECT_TRUE(introspection->getTracedHandles().empty());
    // find needs no manager.
    EXPECT_EQ(run(command("find", nullptr, false), "top.f1"), "(module)top.(field)f1\n");
}

TEST_F(TraceCommandTest, WithoutAnOutputNothingIsWrittenAndFindStopsAtOnce) {
    // Neither the limit, nor a bad option, nor -help writes anywhere.
    TraceTclCommand trace(parser, nullptr, manager);
    trace.doit(TclObject("top.*"));
    EXPECT_EQ(introspection->getTracedHandles().size(), 100u);
    UntraceTclCommand untrace(parser, nullptr, manager);
    EXPECT_EQ(testsupport::thrownText([&] { untrace.doit(TclObject("-bogus top.*")); }),
              "Unknown flag -bogus\n");
    UntraceTclCommand help(parser, nullptr, manager);
    EXPECT_EQ(testsupport::thrownText([&] { help.doit(TclObject("-help")); }), "");
    // find stops at the first node.
    struct Counting : FindForTraceTclCommand {
        using FindForTraceTclCommand::FindForTraceTclCommand;
        bool apply(const _jyx_telva_v2::afs::AFSNode* node) override {
            ++applied;
            return FindForTraceTclCommand::apply(node);
        }
        int applied = 0;
    } find(parser, nullptr, nullptr);
    EXPECT_EQ(testsupport::thrownText([&] { find.doit(TclObject("top.*")); }), "");
    EXPECT_EQ(find.applied, 1);
}

}  // namespace
}  // namespace systemc_test
