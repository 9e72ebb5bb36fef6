// The dump tool run as a program on the sample-data tool's example run: what
// it prints of a sound database and of one block, and where and why it stops
// on damaged copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"
#include "utl/FixedWidth.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;

const char* const kDumpedDatabase = "JYX_TELVA_SIM_history.data.analysis.analog";

class DbDumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string sim = dir.path("example.sim");
        ProgramRun made = runProgram(
            std::string(V2_SAMPLE_DATA_TOOL " " V2_SAMPLE_DATA_EXAMPLE " ") + "'" + sim + "'");
        ASSERT_EQ(0, made.status) << made.err;
        file = sim + "/" + kDumpedDatabase;
        sound = testsupport::readFile(file);
        ASSERT_FALSE(sound.empty());
    }

    ProgramRun dump(const std::string& path, const std::string& options = "") {
        return runProgram(std::string(V2_DB_DUMP_TOOL) + " '" + path + "' " + options);
    }
    // The number that the group of `pattern` (a regular expression with one
    // group) matches first in `text`.
    static uint64_t numberIn(const std::string& text, const std::string& pattern) {
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(pattern))) {
            ADD_FAILURE() << "nothing matches " << pattern;
            return 0;
        }
        return std::strtoull(m[1].str().c_str(), nullptr, 10);
    }
    // A copy of the database with `damage` applied to its bytes.
    std::string damaged(const std::string& name, void (*damage)(std::string&, uint64_t),
                        uint64_t address) {
        std::string bytes = sound;
        damage(bytes, address);
        std::string path = dir.path(name);
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }

    testsupport::TempDir dir;
    std::string file;
    std::string sound;
};

TEST_F(DbDumpTest, PrintsTheHeaderRegistryRecordsAndTrees) {
    ProgramRun r = dump(file);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    for (const char* expected :
         {"header at byte offset 8:\n",
          "  identification \"jyx/telva/v2/analog_db\", version \"3.5.0\"\n",
          "  magic words 0x22032012 0x00001854\n",
          "  run time 1000 ticks, time resolution 1000000 fs per tick, default unit \"ns\", "
          "fastest clock 2500 ps\n",
          "registry: 64 kinds\n", ", inflator of attribute leaf blocks of int\n",
          ", inflator of socket internal blocks\n", ": node {top cpu}, node kind 6\n",
          ": attribute tree {top cpu load}, value kind 5, traced\n",
          "    whole tree: sum 125, integral 44000, square integral 2750000, maximum 75, "
          "minimum 0, 4 items\n",
          ": attribute tree {top cache hit_ratio}, value kind 2\n    no tree data\n",
          ": link {top cpu isock READ} to {top cpu_mem READ @}, node kind 1\n",
          "    whole tree: durations 105, bytes 320, 5 calls, busy 100, longest 50, most in "
          "one call 2, peak byte rate 6.4, peak call rate 0.1\n",
          "\n38 records\n"})
        EXPECT_NE(std::string::npos, r.out.find(expected)) << expected;
}

// A block by its address: its kind found through its trees, its items in
// stored form, then the summaries of the nodes of its inflated form.
TEST_F(DbDumpTest, PrintsOneBlockWithItemsAndNodeSummaries) {
    std::string all = dump(file).out;
    uint64_t root = numberIn(all, "tree data at [0-9]+: kind 28, root block at ([0-9]+)");
    ProgramRun r = dump(file, "--block " + std::to_string(root));
    ASSERT_EQ(0, r.status) << r.err;
    std::string block = r.out.substr(r.out.find("\nblock at"));
    EXPECT_EQ("\nblock at " + std::to_string(root) +
                  ": 51 bytes compressed, 2568 stored, node kind 31, 4 items\n"
                  "kind 29: attribute leaf blocks of int\n"
                  "kind 29, 4 items, root position 64, 25636 bytes inflated\n"
                  "node 64: left length 400\n"
                  "node 128: left length 100\n"
                  "node 129: left length 400\n"
                  "  item 0: time length 100, value 0\n"
                  "  item 1: time length 300, value 40\n"
                  "  item 2: time length 400, value 75\n"
                  "  item 3: time length 200, value 10\n"
                  "  node 64: left sum 40, integral 12000, square integral 480000, 2 items; "
                  "maximum loser 40 (R), minimum loser 10 (L)\n"
                  "  node 128: left sum 0, integral 0, square integral 0, 1 items; maximum loser "
                  "0 (R), minimum loser 40 (L)\n"
                  "  node 129: left sum 75, integral 30000, square integral 2250000, 1 items; "
                  "maximum loser 10 (L), minimum loser 75 (R)\n",
              block);
}

void put32(std::string& bytes, uint64_t at, uint32_t v) {
    _jyx_telva_utl::fixed_width::store<uint32_t>(&bytes[at], v);
}
void put64(std::string& bytes, uint64_t at, uint64_t v) {
    _jyx_telva_utl::fixed_width::store<uint64_t>(&bytes[at], v);
}

// Damaged copies: the dump stops where it cannot go on, or steps over the
// damage, naming the byte offset either way; status 1.
TEST_F(DbDumpTest, SaysWhereAndWhyADamagedFileStops) {
    std::string all = dump(file).out;
    uint64_t record = numberIn(all, "record at ([0-9]+): attribute tree \\{top cpu load\\}");
    uint64_t root = numberIn(all, "tree data at [0-9]+: kind 28, root block at ([0-9]+)");
    uint64_t node = numberIn(all, "record at ([0-9]+): node \\{");
    const struct {
        const char* name;
        void (*damage)(std::string&, uint64_t);
        uint64_t address;
        std::string options;
        std::string expected;  // the line on standard error
    } cases[] = {
        {"cut", [](std::string& b, uint64_t) { b.resize(300); }, 0, "",
         "is truncated: 300 bytes, too short for its header at byte offset 8"},
        {"magic", [](std::string& b, uint64_t) { put32(b, 8 + 568, 0); }, 0, "",
         "is not an analysis database: its magic words at byte offset 576 are wrong"},
        {"registry", [](std::string& b, uint64_t) { put32(b, 608, 0xFFFFFFF0u); }, 0, "",
         "has no readable registry of stored classes at byte offset 608"},
        {"list", [](std::string& b, uint64_t) { put64(b, 8 + 576, 1ull << 40); }, 0, "",
         "damaged: The tree header list of the analysis database"},
        {"tree data", [](std::string& b, uint64_t at) { put64(b, at + 12, 1ull << 40); }, record,
         "", "damaged: the tree data at 1099511627776 cannot be read"},
        // A descriptor string that cannot be read (here: past the end of
        // the file) is damage, not an empty descriptor.
        {"node string", [](std::string& b, uint64_t at) { put64(b, at, b.size() + 64); }, node, "",
         "damaged: a string of the record at " + std::to_string(node) + " cannot be read"},
        {"tree string", [](std::string& b, uint64_t at) { put64(b, at, b.size() + 64); }, record,
         "", "damaged: a string of the record at " + std::to_string(record) + " cannot be read"},
        {"no record", [](std::string&, uint64_t) {}, 0, "--block 12345",
         "the block at byte offset 12345 is no byte-block record of the file"},
        {"block bytes",
         [](std::string& b, uint64_t at) { put64(b, at + 4, 0x0123456789abcdefull); }, root,
         "--block " + std::to_string(root),
         "the block at byte offset " + std::to_string(root) +
             " does not decompress (51 compressed bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun r = dump(damaged(c.name, c.damage, c.address), c.options);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(c.expected)) << r.err;
        // One line, the last.
        EXPECT_EQ(r.err.size() - 1, r.err.find('\n', r.err.find(c.expected))) << r.err;
    }
    // The list that cannot be followed says how far it got and where.
    ProgramRun list = dump(dir.path("list"));
    EXPECT_NE(std::string::npos,
              list.out.find("stops after 0 of its 38 records at byte offset 1099511627776: no "
                            "chunk can be read there.\n0 records\n"))
        << list.out;
    // Stopping prints what was read up to there, then the reason.
    ProgramRun magic = dump(dir.path("magic"));
    EXPECT_NE(std::string::npos, magic.out.find("  magic words 0x00000000 0x00001854\nstops: "));
}

TEST(DbDumpProgram, Usage) {
    ProgramRun help = runProgram(V2_DB_DUMP_TOOL " --help");
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.find("Usage: v2_db_dump FILE [--block ADDRESS]"));
    for (const char* arguments : {"", " a b", " a --block", " a --block x", " a --what"}) {
        ProgramRun r = runProgram(std::string(V2_DB_DUMP_TOOL) + arguments);
        EXPECT_EQ(2, r.status) << arguments;
        EXPECT_EQ(0u, r.err.find("v2_db_dump: ")) << arguments;
    }
}

}  // namespace
