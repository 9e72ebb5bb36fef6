// The trace and acquire commands on design handles, run as users' scripts
// run them (the session's public commands in its public interpreter): their
// reports and usage texts, "-wave" with the wave's names file, the socket
// groups of an acquisition and what it leaves traced. The acquisition to
// analysis of analyzable handles needs the converter: its tests are in
// tests/companions/converter/TraceAnalysisTest.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "afs/AFSSession.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SessionTracingSupport.h"
#include "simulation/TraceTclCommands.h"
#include "systemc/DesignNodeHandle.h"
#include "utl/StringBuffer.h"

namespace simulation_test {
namespace {

typedef std::set<std::string> Paths;
using _jyx_telva_v2::simulation::TraceTclCommandWithWave;

class TraceTclCommandsTest : public SessionTracingTest {
  protected:
    void SetUp() override {
        SessionTracingTest::SetUp();
        document = documentWithDesign();
        session = sessionOf(document);
    }
    std::string eval(const std::string& script) { return publicEval(session, script); }
    // The public wave_add with `words`.
    std::string waveAdd(const std::string& words) {
        return eval("::v2::simulation::public::impl::wave_add " + words);
    }
    // Writes the names file of wave `title` listing the handles at `paths`.
    void namesFile(const char* title, std::initializer_list<const char*> paths) {
        std::ofstream out(directory + "/" + title + ".wave");
        for (const char* path : paths)
            out << text(listOf({listOf({introspection->getDesignNodeBySystemCPath(String(path))
                                            ->getDescriptor()})}))
                << "\n";
    }
    std::string namesFileText(const char* title) {
        std::ifstream in(directory + "/" + title + ".wave");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    const Handle* attribute(const char* name) { return child("top.mem.ts", name); }
    // The entry of an acquired handle in a names file: the list element
    // {descriptor {} visible-name}, a blank and a newline.
    static std::string entry(const Handle* handle) {
        return text(listOf({listOf({handle->getDescriptor(), "", handle->getVisibleName()})})) +
               " \n";
    }

    Document* document = nullptr;
    SimulationSession* session = nullptr;
};

TEST_F(TraceTclCommandsTest, ReportsOfEachCommand) {
    // clang-format off
    const struct { const char* script; const char* report; } cases[] = {
        {"trace top.plain",                          "Traced 1 data elements.\n"},
        {"trace top.plain",                          "No traceable data elements found.\n"},
        {"trace top.leakage_power",                  "Traced 1 data elements.\n"},
        {"untrace top.plain top.leakage_power",      "Untraced 2 data elements.\n"},
        {"untrace top.plain",                        "No traced data elements found.\n"},
        {"::v2::simulation::public::impl::wave_add w1 -trace top.plain",
                                                     "Acquired 1 data elements to w1.\n"
                                                     "Traced 1 data elements.\n"},
        {"::v2::simulation::public::impl::wave_add w1 -trace top.plain",
                                                     "Acquired 1 data elements to w1.\n"
                                                     "No traceable data elements found.\n"},
        {"::v2::simulation::public::impl::wave_add w1 top.leakage_power",
                                                     "Acquired 1 data elements to w1.\n"},
        // A channel without type: nothing to acquire, nothing handed on.
        {"::v2::simulation::public::impl::wave_add w1 top.sig",
                                                     "No acquirable data elements found.\n"},
        // Nothing analyzable among them: nothing for the analysis database
        // (the converter's part is tested with the converter).
        {"acquire_to_analysis top.mem.ts.last_WriteData top.mem.ts.last_ReadData",
                                                     "Acquired to analysis 2 data elements.\n"
                                                     "Traced 2 data elements.\n"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(eval(c.script), c.report) << c.script;
    // The wave got the entries of the two acquisitions, nothing of the
    // channel.
    const Handle* plain = child("top", "plain");
    const Handle* power = child("top", "leakage_power");
    EXPECT_EQ(namesFileText("w1"), entry(plain) + entry(plain) + entry(power));
}

TEST_F(TraceTclCommandsTest, UsageTextsNameTheOwnFlag) {
    // The base's usage ends with this line; then comes the command's own
    // text, then the summary of the run (-help runs no action).
    const std::string end = "\n<kind(s)> denote one or more element kinds, delimited by \"|\".\n";
    // clang-format off
    const struct { const char* script; const char* syntax; const char* extra; } cases[] = {
        {"trace -help",   "Usage: trace [ -tree | -kind <kind(s)> | -name <name> | <path> | "
                          "-limit <number> | -unlimited | -wave <wavename> ]*\n",
                          "\n-wave causes the tracing of the data elements from the wave file.\n"
                          "No traceable data elements found.\n"},
        // Sic: "the untracing the data elements" is the text scripts know.
        {"untrace -help", "Usage: untrace [ -tree | -kind <kind(s)> | -name <name> | <path> | "
                          "-limit <number> | -unlimited | -wave <wavename> ]*\n",
                          "\n-wave causes the untracing the data elements from the wave file.\n"
                          "No traced data elements found.\n"},
        {"::v2::simulation::public::impl::wave_add w1 -help",
                          "Usage: acquire [ -tree | -kind <kind(s)> | -name <name> | <path> | "
                          "-limit <number> | -unlimited | -trace ]*\n",
                          "\n-trace causes the acquired elements to be traced.\n"
                          "No acquirable data elements found.\n"},
        {"acquire_to_analysis -help",
                          "Usage: acquire_to_analysis [ -tree | -kind <kind(s)> | -name <name> | "
                          "<path> | -limit <number> | -unlimited ]*\n",
                          "No acquirable data elements found.\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string usage = eval(c.script);
        EXPECT_NE(usage.find(c.syntax), std::string::npos) << c.script << "\n" << usage;
        EXPECT_EQ(usage.substr(std::min(usage.size(), usage.rfind(end) + end.size())), c.extra)
            << c.script << "\n"
            << usage;
    }
}

TEST_F(TraceTclCommandsTest, AWaveNamesItsNamesFile) {
    namesFile("w1", {"top.plain", "top.leakage_power"});
    // Without a file of that name: the problem, the usage, then the error
    // line, nothing traced, no transcript line.
    for (const char* command : {"trace", "untrace"}) {
        std::string failed = eval(std::string(command) + " -wave nosuch top.plain");
        EXPECT_EQ(failed.rfind("error: Wave nosuch does not exist.\n\nUsage: ", 0), 0u) << failed;
        EXPECT_NE(failed.find("\nWave nosuch does not exist\n"), std::string::npos) << failed;
    }
    EXPECT_EQ(traced(), Paths{});
    std::string missing = eval("trace top.plain -wave");
    EXPECT_EQ(missing.rfind("error: Missing custom argument.\n", 0), 0u) << missing;
    EXPECT_EQ(transcript(session), "");
    // The file's handles, counted as one element, and no path needed.
    EXPECT_EQ(eval("trace -wave w1"), "Traced 1 data elements.\n");
    EXPECT_EQ(traced(), (Paths{"top.plain", "top.leakage_power"}));
    EXPECT_EQ(eval("trace -wave w1 top.mem.ts.last_Sig"), "Traced 2 data elements.\n");
    EXPECT_EQ(eval("untrace -wave w1"), "Untraced 1 data elements.\n");
    EXPECT_EQ(traced(), Paths{"top.mem.ts.q%last_Sig"});
    EXPECT_EQ(transcript(session),
              "trace -wave w1\ntrace -wave w1 top.mem.ts.last_Sig\nuntrace -wave w1\n");

    // Without a session bound the wave is not looked for: valid, and only
    // the paths count.
    _jyx_telva_utl::StringBuffer out(80);
    TraceTclCommandWithWave command(_jyx_telva_v2::afs::getDefaultAFSSession(introspection), &out,
                                    session->getTraceManager());
    command.doit(listOf({"-wave", "nosuch", "top.plain"}));
    EXPECT_EQ(text(String(out.makeString())), "Traced 1 data elements.\n");
}

TEST_F(TraceTclCommandsTest, SocketAttributesAreAcquiredAsTheirSocketsGroup) {
    const Handle* write = attribute("last_WriteData");
    const Handle* read = attribute("last_ReadData");
    const Handle* socket = node("top.mem.ts");
    auto group = [&](std::initializer_list<const Handle*> attributes) {
        TclObject descriptors;
        descriptors.makeEmptyList();
        for (const Handle* a : attributes) descriptors << a->getDescriptor();
        return text(listOf({listOf({socket->getDescriptorString(), "", socket->getVisibleName(),
                                    "fullName", descriptors})})) +
               " \n";
    };
    // Traced for the acquisition only, untraced after it.
    EXPECT_EQ(waveAdd("w2 top.mem.ts.last_WriteData top.mem.ts.last_ReadData"),
              "Acquired 2 data elements to w2.\n");
    EXPECT_EQ(namesFileText("w2"), group({write, read}));
    EXPECT_EQ(traced(), Paths{});

    // A trace that was there before the acquisition stays.
    EXPECT_EQ(eval("trace top.mem.ts.last_ReadData"), "Traced 1 data elements.\n");
    std::string before = transcript(session);
    EXPECT_EQ(waveAdd("w3 top.mem.ts.last_ReadData top.mem.ts.last_WriteData"),
              "Acquired 2 data elements to w3.\n");
    EXPECT_EQ(namesFileText("w3"), group({read, write}));
    EXPECT_TRUE(read->isTraced());
    EXPECT_FALSE(write->isTraced());
    EXPECT_EQ(transcript(session).substr(before.size()),
              text(listOf({"untrace", write->getHandleAFSPathString()})) + "\n");

    // With -trace: the socket and the attribute traced, and kept.
    const Handle* other = child("top.dma.js", "last_WriteData");
    EXPECT_EQ(waveAdd("w4 -trace top.dma.js.last_WriteData"),
              "Acquired 1 data elements to w4.\nTraced 2 data elements.\n");
    EXPECT_TRUE(other->isTraced());
    EXPECT_TRUE(node("top.dma.js")->isTraced());

    // A socket itself is an entry of the wave; with -trace it brings its
    // attributes as a trace would.
    setTraceMode("trace_socket_only");
    eval("untrace -tree -unlimited");
    EXPECT_EQ(waveAdd("w5 -trace top.mem.ts"),
              "Acquired 1 data elements to w5.\nTraced 1 data elements.\n");
    EXPECT_EQ(namesFileText("w5"), entry(socket));
    EXPECT_TRUE(attribute("last_Sig")->isTraced());
    EXPECT_FALSE(write->isTraced());
}

}  // namespace
}  // namespace simulation_test
