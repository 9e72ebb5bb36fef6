// The SystemC fixture's processes in the design its run-time described,
// typed by the program's own types database: the SC_THREAD, the SC_METHOD
// and the thread started with sc_spawn show the file and line of the member
// function behind each, as the fixture's source has them; the clock's own
// method processes, behind which no member of their module stands, show
// none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DebuggeeFacts.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ProcessHandle.h"
#include "types/SetCurrentTypesData.h"
#include "types/real/RealTypesSupport.h"

namespace systemc_test {
namespace {

// The number of the first line of the fixture's source that begins with
// `text`; 0 when none does.
int fixtureLine(const std::string& text) {
    const char* source = std::getenv("V2_TEST_SOURCE_DIR");
    if (source == nullptr) return 0;
    std::ifstream in(std::string(source) + "/tests/debuggee/sc_fixture.cc");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.compare(0, text.size(), text) == 0) return number;
    return 0;
}

TEST_F(NamespaceTest, TheFixturesProcessesShowTheMemberFunctionsBehindThem) {
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    _jyx_telva_v2::types::TypesData* data = types_real::importedSystemC().data;
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    std::ifstream in(facts.directory + "/" + facts.one("designfile", "design.txt").name());
    std::stringstream description;
    description << in.rdbuf();
    load(description.str());
    memory->setTypesData(data);

    struct Row {
        const char* path;
        const char* definition;
        bool thread;
    } rows[] = {
        {"top.initiator.run", "    void run() {", true},
        {"top.initiator.tick", "    void tick() {", false},
        {"top.initiator.drain", "    void drain() {", true},  // started with sc_spawn
    };
    for (const Row& row : rows) {
        auto* process = dynamic_cast<const ProcessHandle*>(node(row.path));
        ASSERT_NE(process, nullptr) << row.path;
        const std::string file = text(process->getSourceFile());
        EXPECT_EQ(file.substr(file.rfind('/') + 1), "sc_fixture.cc") << row.path;
        const int line = fixtureLine(row.definition);
        ASSERT_GT(line, 0) << row.definition;
        EXPECT_EQ(process->getSourceLine(), line) << row.path;
        EXPECT_EQ(process->isThread(), row.thread) << row.path;
        // gdb finds the process object at that SystemC name.
        EXPECT_NO_THROW(facts.one("designobject", row.path)) << row.path;
    }
    for (const char* path : {"top.clock_posedge_action_0", "top.clock_negedge_action_0"}) {
        auto* process = dynamic_cast<const ProcessHandle*>(node(path));
        ASSERT_NE(process, nullptr) << path;
        EXPECT_EQ(process->getSourceLine(), -1) << path;
        EXPECT_TRUE(process->isMethod()) << path;
    }
}

}  // namespace
}  // namespace systemc_test
