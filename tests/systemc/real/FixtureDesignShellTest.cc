// The SystemC fixture's real design through `v2_design shell`: the
// elaboration writer's description written with the program's types
// database, then `list -tree -unlimited` shows every module (and every
// channel and process as far as their handle classes exist) under its
// SystemC name, gdb knows each of those names, and each listed node's
// descriptor resolves back to it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;

std::string quote(const std::string& path) { return "'" + path + "'"; }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) list.push_back(line);
    return list;
}

struct FixtureDesign {
    testsupport::TempDir directory;
    std::string database;
    std::string types;
    FixtureDesign() {
        const debuggee::Facts& facts = debuggee::Facts::systemc();
        const std::string description =
            facts.directory + "/" + facts.one("designfile", "design.txt").name();
        database = directory.path("sc_fixture.dgn");
        types = directory.path("sc_fixture.tdb");
        ProgramRun imported = runProgram(std::string(V2_TYPES_DB_TOOL) + " import " +
                                         V2_SC_FIXTURE + " " + quote(types));
        if (imported.status != 0) throw std::runtime_error("import failed: " + imported.err);
        ProgramRun written =
            runProgram(std::string(V2_DESIGN_TOOL) + " write " + quote(description) + " " +
                       quote(database) + " --types " + quote(types));
        if (written.status != 0) throw std::runtime_error("write failed: " + written.err);
    }
    // Runs the shell over the design with `requests` on its input.
    ProgramRun shell(const std::string& requests) const {
        EXPECT_TRUE(testsupport::writeFile(directory.path("requests.txt"), requests));
        return runProgram(std::string(V2_DESIGN_TOOL) + " shell " + quote(database) + " --types " +
                          quote(types) + " < " + quote(directory.path("requests.txt")));
    }
};

const FixtureDesign& design() {
    static const FixtureDesign* made = new FixtureDesign;
    return *made;
}

// The value of the describe line "WORD value".
std::string field(const std::vector<std::string>& described, size_t at, const char* word) {
    const std::string prefix = std::string(word) + " ";
    if (at >= described.size() || described[at].compare(0, prefix.size(), prefix) != 0)
        return "(missing " + std::string(word) + ")";
    return described[at].substr(prefix.size());
}

TEST(FixtureDesignShellTest, ListShowsEveryModuleAndDescriptorsResolveBack) {
    ProgramRun listed = design().shell("list -tree -unlimited\n");
    ASSERT_EQ(listed.status, 0) << listed.err << listed.out;
    std::vector<std::string> paths = lines(listed.out);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), "(root)");
    // Describe every listed node below the root, then resolve each
    // descriptor.
    std::string describe;
    for (size_t i = 1; i < paths.size(); ++i) describe += "describe " + paths[i] + "\n";
    ProgramRun described = design().shell(describe);
    ASSERT_EQ(described.status, 0) << described.err;
    std::vector<std::string> answers = lines(described.out);
    ASSERT_EQ(answers.size(), 5 * (paths.size() - 1)) << described.out;
    std::set<std::string> modules;
    std::string resolve;
    std::vector<std::string> expected;
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    const std::set<std::string> codeKinds = {"field",     "index",    "deref",    "base",
                                             "method",    "return",   "variable", "global_variable",
                                             "parameter", "attribute"};
    for (size_t i = 1; i < paths.size(); ++i) {
        const size_t at = 5 * (i - 1);
        const std::string systemc = field(answers, at + 2, "systemc");
        const std::string kind = field(answers, at + 3, "kind");
        if (kind == "module" || kind == "hierchannel") modules.insert(systemc);
        // gdb finds an object at every listed SystemC name of a design
        // node; the data below them (fields, elements, methods) is named
        // by its types.
        if (codeKinds.count(kind) == 0) {
            EXPECT_NO_THROW(facts.one("design", systemc.c_str())) << systemc;
            EXPECT_EQ(field(answers, at + 1, "visible"), systemc);
        }
        resolve += "resolve " + field(answers, at, "descriptor") + "\n";
        expected.push_back(paths[i]);
    }
    // Every module line of the elaboration writer's description is listed.
    std::set<std::string> described_modules;
    for (const debuggee::Record& record : facts.all("design"))
        if (record.has("type") &&
            (record.after("type") == "Top" || record.after("type") == "Initiator" ||
             record.after("type") == "Target" || record.after("type") == "DataModule"))
            described_modules.insert(record.name());
    EXPECT_EQ(modules, described_modules);
    EXPECT_EQ(modules, std::set<std::string>({"top", "top.initiator", "top.target", "data"}));
    ProgramRun resolved = design().shell(resolve);
    ASSERT_EQ(resolved.status, 0) << resolved.err;
    EXPECT_EQ(lines(resolved.out), expected);
}

TEST(FixtureDesignShellTest, RequestsWithShorthandKindsAndBadInput) {
    ProgramRun run = design().shell(
        "list -kind module top.*\n"
        "list (module)top.(module)init*\n"
        "describe top.nothing\n"
        "resolve {a Design} {a top} {a target}\n"
        "resolve {a Design} {a top} {a nothing}\n"
        "resolve {a Design\n"
        "list -limit\n"
        "\n"
        "frobnicate\n");
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), 8u) << run.out;
    EXPECT_EQ(out[0], "(module)top.(module)initiator");
    EXPECT_EQ(out[1], "(module)top.(module)target");
    EXPECT_EQ(out[2], "(module)top.(module)initiator");
    EXPECT_EQ(out[3], "none");
    EXPECT_EQ(out[4], "(module)top.(module)target");
    EXPECT_EQ(out[5], "none");
    EXPECT_EQ(out[6], "none");
    EXPECT_EQ(out.back(),
              "error: unknown request \"frobnicate\" (list, describe PATH, resolve "
              "DESCRIPTOR)");
    EXPECT_NE(run.out.find("error: "), std::string::npos);
}

}  // namespace
