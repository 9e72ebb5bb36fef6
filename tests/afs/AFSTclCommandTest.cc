// The namespace command base: usage and limit texts and their placement,
// option problems with their exact messages, the order of the pipeline,
// uniqueness, -help, custom flags, and a hostile table of words.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "afs/AFSSession.h"
#include "afs/AFSTclCommand.h"
#include "afs/AfsTestFixture.h"
#include "afs/TestTree.h"
#include "support/ThrownText.h"
#include "utl/LocalVariable.h"

namespace afs_test {
namespace {

// The limit is the one in force when the text is written, which need not be the default of 100.
// The text in more stands directly before the closing bracket and so has to bring its own trailing
// blank.
std::string usageText(const char* action, int limit, const char* more = "") {
    return std::string("\nUsage: ") + action +
           " [ -tree | -kind <kind(s)> | -name <name> | <path> | -limit <number> | -unlimited " +
           more +
           "]*\n\nAt least one <path> must be specified unless -tree is specified.\nIf -tree is "
           "specified and no <path> is given, <path> is presumed to be root.\n\n-limit denotes "
           "the maximal number of " +
           action + " operations to be performed.\nThe current limit is " + std::to_string(limit) +
           ".\n\n<kind(s)> denote one or more element kinds, delimited by \"|\".\n";
}

std::string limitText(int limit) {
    return "Limit of " + std::to_string(limit) +
           " operations reached.\nUse -limit option to increase the limit.\nUse -unlimited "
           "option to ignore the limit.\n";
}

// What a problem writes: the message, ".\n", the usage text and "\n".
std::string problemText(const std::string& message, int limit = 100) {
    return message + ".\n" + usageText("trace", limit) + "\n";
}

// top: cpu (port a, port b, field r), mem (field x), big (149 ports),
// big2 (149 ports)
NodeShape commandTree() {
    NodeShape cpu{
        "module",
        "cpu",
        {NodeShape{"port", "a", {}}, NodeShape{"port", "b", {}}, NodeShape{"field", "r", {}}}};
    NodeShape mem{"module", "mem", {NodeShape{"field", "x", {}}}};
    // Each of the big modules makes a walk of 150 nodes, the module and its 149 ports: more than
    // the default limit of 100, and just what -limit 150 allows.
    return NodeShape{
        "root", "top", {cpu, mem, moduleWithPorts("big", 149), moduleWithPorts("big2", 149)}};
}

class CommandTest : public AfsTest {
  protected:
    void SetUp() override {
        AfsTest::SetUp();
        ns = new TestNamespace(commandTree());
        parser = afs::getDefaultAFSSession(ns);
    }
    void TearDown() override {
        parser = nullptr;
        ns = nullptr;
        AfsTest::TearDown();
    }

    // Runs a RecordingCommand on the words (a Tcl list text); the problem's
    // text, "" when it succeeded.
    std::string runCommand(const TclObject& words) {
        // The buffer is shared by all runs of a test and has to be emptied, while the command is
        // made anew so that limit, applied nodes and post actions start fresh. It stays in the
        // member afterwards, where the tests read its results.
        out.clear();
        command.reset(new RecordingCommand(parser, &out));
        return testsupport::thrownText([&] { command->doit(words); });
    }
    std::string runCommand(const char* words) { return runCommand(TclObject(words)); }
    std::string output() const { return out.makeString(); }

    ObjRef<TestNamespace> ns;
    ConstObjRef<afs::AFSSession> parser;
    // Declared before command, which writes through a pointer to it: members are destroyed in
    // reverse order, so the buffer outlives the command.
    _jyx_telva_utl::StringBuffer out;
    std::unique_ptr<RecordingCommand> command;
};

// The upper end is excluded: from 0 to 99 gives the 99 names that end in 0 to 98.
std::vector<std::string> range(const std::string& prefix, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i < to; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

TEST_F(CommandTest, HelpWritesTheUsageOnceAndSucceeds) {
    EXPECT_EQ(runCommand("-help"), "");
    EXPECT_EQ(output(), usageText("trace", 100));
    EXPECT_EQ(command->postActions, 1);

    // -foo and the -limit without a value would both be problems if they were read. The words
    // before -help do count: -limit 7 shows in the usage text below.
    EXPECT_EQ(runCommand("-limit 7 cpu -help -foo -limit"), "") << "words after -help are unread";
    EXPECT_EQ(output(), usageText("trace", 7));
    EXPECT_TRUE(command->applied.empty()) << "paths before -help are searched with no action";
    EXPECT_EQ(command->postActions, 1);
}

TEST_F(CommandTest, TheLimitStopsOneWalkAndIsWrittenPerWalk) {
    EXPECT_EQ(runCommand("-tree big"), "");
    std::vector<std::string> expected{"big"};
    // The module itself is the first operation, so 99 ports fill the limit of 100 and big.p98 is
    // the last node applied.
    for (const std::string& p : range("big.p", 0, 99)) expected.push_back(p);
    EXPECT_EQ(command->applied, expected);
    EXPECT_EQ(output(), limitText(100));
    EXPECT_EQ(command->postActions, 1);

    // The limit counts over the whole command, not per walk. The first walk uses it up, so the
    // second is stopped at its first node, and each of the two writes the message.
    EXPECT_EQ(runCommand("-tree big big2"), "");
    EXPECT_EQ(command->applied, expected) << "the second walk applies nothing";
    EXPECT_EQ(output(), limitText(100) + limitText(100));

    // big has exactly 150 nodes. The message comes when a further node arrives after the limit is
    // used up, not when the last permitted one is applied.
    EXPECT_EQ(runCommand("-tree -limit 150 big"), "");
    EXPECT_EQ(command->applied.size(), 150u);
    EXPECT_EQ(output(), "") << "exactly the limit: no message";

    EXPECT_EQ(runCommand("-limit 2 big.* cpu"), "");
    EXPECT_EQ(command->applied, (std::vector<std::string>{"big.p0", "big.p1"}));
    EXPECT_EQ(output(), limitText(2) + limitText(2)) << "each path's search meets the limit";
}

TEST_F(CommandTest, LimitAndUnlimitedKeepTheLastEffect) {
    // nosuch meets the demand for a path but matches no node, so these runs succeed without
    // applying anything and show the effect of the options alone.
    EXPECT_EQ(runCommand("-unlimited -limit 5 nosuch"), "");
    EXPECT_EQ(command->getLimit(), 5);
    EXPECT_EQ(runCommand("-limit 5 -unlimited nosuch"), "");
    EXPECT_EQ(command->getLimit(), INT_MAX);
    EXPECT_EQ(runCommand("-limit 0x10 nosuch"), "");
    EXPECT_EQ(command->getLimit(), 16);
    EXPECT_EQ(runCommand("-unlimited -tree big"), "");
    EXPECT_EQ(command->applied.size(), 150u);
}

TEST_F(CommandTest, Problems) {
    // 2147483648 is one more than INT_MAX, and 4294967297 is 2^32 + 1, which would pass as 1 if it
    // were cut to 32 bits. "-3" starts with a dash and is taken for the next flag, so the argument
    // counts as missing rather than as not positive.
    const std::pair<const char*, const char*> cases[] = {
        {"-limit 0 cpu", "Expecting positive argument to -limit"},
        {"-limit x cpu", "Expecting positive argument to -limit"},
        {"-limit 1.5 cpu", "Expecting positive argument to -limit"},
        {"-limit 99999999999 cpu", "Expecting positive argument to -limit"},
        {"-limit 2147483648 cpu", "Expecting positive argument to -limit"},
        {"-limit 4294967297 cpu", "Expecting positive argument to -limit"},
        {"-limit -3 cpu", "Missing argument to -limit"},
        {"cpu -limit", "Missing argument to -limit"},
        {"cpu -kind", "Missing argument to -kind"},
        {"-kind -tree", "Missing argument to -kind"},
        {"cpu -name", "Missing argument to -name"},
        {"-name -limit 3", "Missing argument to -name"},
        {"", "Missing path(s)"},
        {"-kind port", "Missing path(s)"},
        {"cpu -foo", "Unknown flag -foo"},
        {"cpu -", "Unknown flag -"},
        {"cpu -Tree", "Unknown flag -Tree"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runCommand(c.first), std::string(c.second) + "\n") << c.first;
        EXPECT_EQ(output(), problemText(c.second)) << c.first;
        EXPECT_TRUE(command->applied.empty()) << c.first;
        EXPECT_EQ(command->postActions, 0) << c.first;
    }
    // A number object beyond 32 bits is refused, not cut to its low bits.
    TclObject words;
    words << "-limit" << 4294967297L << "cpu";
    EXPECT_EQ(runCommand(words), "Expecting positive argument to -limit\n");
    // The usage of a problem shows the limit as it stands.
    EXPECT_EQ(runCommand("-limit 7 -bad"), "Unknown flag -bad\n");
    // -limit 7 was already processed when -bad was met, so the usage text shows 7 and not 100.
    EXPECT_EQ(output(), problemText("Unknown flag -bad", 7));
}

TEST_F(CommandTest, SelectionPipeline) {
    struct Case {
        const char* words;
        std::vector<std::string> applied;
    };
    // Several kinds, or several names, widen the selection, but kind and name must both fit: "b*"
    // matches the port cpu.b and the kind field matches cpu.r, so together they leave nothing.
    // "any" and an empty kind let all kinds pass. In "(port)cpu.*" the kind belongs to cpu, which
    // is a module, so that path adds nothing to the nodes of "cpu.*".
    const Case cases[] = {
        {"cpu", {"cpu"}},
        {"cpu cpu c*", {"cpu"}},  // a node selected twice is applied once
        {"cpu.* (port)cpu.*", {"cpu.a", "cpu.b", "cpu.r"}},
        {"-tree cpu", {"cpu", "cpu.a", "cpu.b", "cpu.r"}},
        {"-tree -kind port cpu", {"cpu.a", "cpu.b"}},
        {"-tree -kind port|field cpu mem", {"cpu.a", "cpu.b", "cpu.r", "mem.x"}},
        {"-tree -kind port -kind field cpu", {"cpu.a", "cpu.b", "cpu.r"}},
        {"-tree -kind nonsense cpu", {}},
        {"-tree -kind any cpu", {"cpu", "cpu.a", "cpu.b", "cpu.r"}},
        {"-tree -kind {} cpu", {"cpu", "cpu.a", "cpu.b", "cpu.r"}},
        {"-tree -name a* -name r cpu", {"cpu.a", "cpu.r"}},
        {"-tree -name b* -kind field cpu", {}},
        {"-limit 2 -kind port -tree cpu mem", {"cpu.a", "cpu.b"}},  // filtered nodes do not count
        {"-tree mem", {"mem", "mem.x"}},
        {"nosuch", {}},
        {"(field)cpu", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runCommand(c.words), "") << c.words;
        EXPECT_EQ(command->applied, c.applied) << c.words;
        EXPECT_EQ(command->postActions, 1) << c.words;
    }
    // -tree alone walks from the root, pre-order.
    EXPECT_EQ(runCommand("-tree -unlimited"), "");
    // The root, cpu with its 3 children, mem with its 1, and twice a module with 149 ports: 307
    // nodes. It is an ASSERT because the lines below index into the list.
    ASSERT_EQ(command->applied.size(), 1u + 4 + 2 + 150 + 150);
    EXPECT_EQ(command->applied[0], "");
    EXPECT_EQ(command->applied[1], "cpu");
    EXPECT_EQ(command->applied[2], "cpu.a");
    // Overlapping walks apply a node once per walk.
    TclObject words;
    words << "-tree"
          << "-unlimited"
          << ""
          << "cpu";
    EXPECT_EQ(runCommand(words), "");
    // The walk from the root and the walk from cpu both reach cpu.a. Uniqueness covers the nodes
    // that the paths select, as in "cpu cpu c*", and not the nodes met below them.
    EXPECT_EQ(std::count(command->applied.begin(), command->applied.end(), "cpu.a"), 2);
}

// A command with a flag of its own ("-mode <value>"), which refuses the
// value "bad", and a filter that drops nodes named "b".
class CustomCommand : public RecordingCommand {
  public:
    using RecordingCommand::RecordingCommand;
    // Returning false leaves the word unrecognised, and the command reports it as an unknown flag.
    // takesValue asks for the next word to be passed to processCustomArgument.
    bool processCustomFlag(const String& word, bool& takesValue) override {
        takesValue = std::string(word.c_str()) == "-mode";
        return takesValue;
    }
    // The value is stored before it is judged, so mode reads "bad" after a refusal. Setting
    // takesValue to false says that no further word belongs to the flag.
    bool processCustomArgument(const String& word, bool& takesValue) override {
        takesValue = false;
        mode = word.c_str();
        return mode != "bad";
    }
    void reportMissingCustomArgument() const override { *out << "Give -mode a value.\n"; }
    String moreOptionsSyntax() const override { return String("| -mode <value> "); }
    afs::AFSNodeCollector* createAdditionalFilter(afs::AFSNodeCollector* next) const override {
        struct NotB : _jyx_telva_utl::CollectorFilter<const afs::AFSNode*> {
            using CollectorFilter::CollectorFilter;
            // The test is on the whole path, so only the port b of cpu is dropped; a node named b
            // elsewhere would pass.
            bool check(const afs::AFSNode* node) override { return pathOf(node) != "cpu.b"; }
        };
        return new NotB(next);
    }
    std::string mode;
};

TEST_F(CommandTest, CustomFlagsAndFilters) {
    auto run = [&](const char* words, std::string& mode) {
        out.clear();
        CustomCommand custom(parser, &out);
        std::string problem = testsupport::thrownText([&] { custom.doit(TclObject(words)); });
        // Copied out because the command, and its mode with it, ends with this lambda.
        mode = custom.mode;
        command.reset();
        return problem;
    };
    std::string mode;
    const std::string usage = usageText("trace", 100, "| -mode <value> ");
    EXPECT_EQ(run("-mode fast -tree cpu", mode), "");
    EXPECT_EQ(mode, "fast");
    EXPECT_EQ(run("-help", mode), "");
    EXPECT_EQ(output(), usage);
    // Three ways to lack a value: no word follows, the next word is a flag, or the command refuses
    // the value. They share one outcome, with the command's own line written before the common
    // message and the usage text.
    for (const char* words : {"cpu -mode", "-mode -tree cpu", "-mode bad cpu"}) {
        EXPECT_EQ(run(words, mode), "Missing custom argument\n") << words;
        EXPECT_EQ(output(), "Give -mode a value.\nMissing custom argument.\n" + usage + "\n")
            << words;
    }
    EXPECT_EQ(run("-other cpu", mode), "Unknown flag -other\n");
    // The additional filter stands before the limit.
    out.clear();
    CustomCommand custom(parser, &out);
    // cpu and cpu.a use up the limit of 2. cpu.b is dropped before it reaches the limit, so it is
    // cpu.r that meets it and brings the message.
    custom.doit(TclObject("-limit 2 -tree cpu"));
    EXPECT_EQ(custom.applied, (std::vector<std::string>{"cpu", "cpu.a"}));
    EXPECT_EQ(output(), limitText(2));
}

TEST_F(CommandTest, CommandsThatCannotRun) {
    // A command without a session reports an ordinary problem, usage text included, instead of
    // reaching through the null pointer.
    RecordingCommand orphan(nullptr, &out);
    EXPECT_EQ(testsupport::thrownText([&] { orphan.doit(TclObject("cpu")); }),
              "Cannot run command\n");
    EXPECT_EQ(output(), problemText("Cannot run command"));

    // A path that cannot be parsed is the command's problem, never the root.
    _jyx_telva_utl::Local<Tcl_Interp*> none(_jyx_telva_tcl::utl::currentInterp, nullptr);
    std::string problem = runCommand("-tree cpu");
    ASSERT_NE(problem, "");
    // The wording of the failure is not fixed here. It is taken from the thrown text, whose final
    // newline is cut off because problemText adds its own ending.
    EXPECT_EQ(output(), problemText(problem.substr(0, problem.size() - 1)));
    EXPECT_TRUE(command->applied.empty());
    EXPECT_EQ(command->postActions, 0);
}

// Words a user or a script may throw at a command: each gives its result or
// its exact problem, and nothing in them runs.
TEST_F(CommandTest, HostileWords) {
    run("set ::ran 0; proc ::boom {args} {set ::ran 1}; set ::x cpu");
    struct Case {
        std::vector<std::string> words;
        std::string problem;
        std::vector<std::string> applied;
    };
    const std::string megabyte(1 << 20, 'n');
    // "cpu.\a" matches because a backslash in a glob pattern makes the next character literal.
    // "(port)cpu.\a" finds nothing, since cpu is not a port, and "cpu\.a" is split at the dot into
    // "cpu\" and "a". A path of dots alone has no elements and so selects the root, whose path is
    // "".
    const Case cases[] = {
        {{"[boom]"}, "", {}},
        {{"-tree", "-name", "[boom]"}, "", {"cpu.b"}},  // a glob pattern: b, o or m
        {{"-tree", "-kind", "[boom]"}, "", {}},
        {{"-tree", "-kind", "{port"}, "", {}},  // not a list: no kind
        {{"-tree", "-name", "{a"}, "", {}},     // not a list: no pattern
        {{"$x"}, "", {}},
        {{"cpu.{"}, "", {}},
        {{"cpu.}"}, "", {}},
        {{"\\"}, "", {}},
        {{"cpu\\.a"}, "", {}},
        {{"cpu;boom"}, "", {}},
        {{"cpu\n.a"}, "", {}},
        {{"cpu.[ab]"}, "", {"cpu.a", "cpu.b"}},
        {{"(port)cpu.\\a"}, "", {}},
        {{"cpu.\\a"}, "", {"cpu.a"}},
        {{std::string(100000, '.')}, "", {""}},
        {{megabyte}, "", {}},
        {{"(" + megabyte + ")x"}, "", {}},
        {{"-limit", "99999999999", "cpu"}, "Expecting positive argument to -limit", {}},
        {{"-limit", "[boom]", "cpu"}, "Expecting positive argument to -limit", {}},
        {{"-[boom]"}, "Unknown flag -[boom]", {}},
    };
    for (const Case& c : cases) {
        TclObject words;
        // Appended one by one, each text stays a single list element whatever braces, blanks or
        // brackets it holds. Joined into one list text, a word such as "cpu.{" could be read
        // differently.
        for (const std::string& w : c.words) words << w.c_str();
        // Cut to 40 characters so that a failure on a word of a megabyte does not print all of it.
        std::string label = c.words.back().substr(0, 40);
        EXPECT_EQ(runCommand(words), c.problem.empty() ? "" : c.problem + "\n") << label;
        if (!c.problem.empty()) {
            EXPECT_EQ(output(), problemText(c.problem)) << label;
        }
        EXPECT_EQ(command->applied, c.applied) << label;
    }
    EXPECT_EQ(run("set ::ran"), "0");
}

}  // namespace
}  // namespace afs_test
