// The calculator on the expressions the compiler wrote for the fixture
// program, against what gdb answered about the stopped program
// (tests/debuggee): globals, the parameters and locals of a frame, virtual
// bases of dumped objects, and at -O2 the location lists of every pc of a
// function.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

#include "DebuggeeFacts.h"
#include "dwarf2/DwarfUtil.h"
#include "dwarf2/TargetMemory.h"

namespace {

using _jyx_telva_dwarf2::calculator::DwarfUtil;
using _jyx_telva_dwarf2::calculator::EvaluationContext;
using _jyx_telva_utl::ByteBlock;
using debuggee::Facts;
using debuggee::Record;
using debuggee::StopRegisters;

// The dumps lie where the program had them; mapping them over memory in use
// fails naming the range instead of moving them.
TEST(RealProgramTest, DumpsMapAtTheirAddressesOrFailNamingTheRange) {
    const Facts& facts = Facts::unoptimized();
    const Record first = facts.all("dump").at(0);
    try {
        debuggee::mapDumps(facts);
        FAIL() << "mapped twice";
    } catch (const std::runtime_error& e) {
        char range[32];
        std::snprintf(range, sizeof range, "at [0x%08x, ", Record::toNumber(first.words[1]));
        EXPECT_NE(std::string::npos, std::string(e.what()).find(range)) << e.what();
    }
    const uint32_t gInt = facts.one("global", "gInt").number("address");
    EXPECT_EQ(7u, _jyx_telva_dwarf2::memory::readWord(gInt)) << "the program's own value";
}

TEST(RealProgramTest, EveryGlobalIsAtItsSymbolsAddress) {
    const Facts& facts = Facts::unoptimized();
    std::vector<Record> globals = facts.all("global");
    ASSERT_GE(globals.size(), 20u);
    for (const Record& g : globals) {
        ByteBlock location = g.bytes("location");
        ASSERT_EQ(5u, location.getLength()) << g.name();
        EXPECT_EQ(0x03, location.getData()[0]) << g.name() << ": DW_OP_addr";
        EXPECT_EQ(g.number("address"), DwarfUtil::computeDwarfExpr(location, 0)) << g.name();
    }
}

TEST(RealProgramTest, ParametersAndLocalsOfTheStoppedFrame) {
    const Facts& facts = Facts::unoptimized();
    ASSERT_EQ(1u, facts.stops.size());
    StopRegisters registers(facts.stops[0]);
    const EvaluationContext context = {&registers, 0, 0, 0};
    const ByteBlock frameBase = facts.one("function", "fixture_frame").bytes("framebase");
    std::vector<Record> variables = facts.all("variable");
    ASSERT_GE(variables.size(), 9u) << "parameters and locals of fixture_frame";
    for (const Record& v : variables) {
        uint32_t address =
            DwarfUtil::computeDwarfExprInFrame(context, frameBase, v.bytes("location"));
        if (v.after("kind") == "reference") {
            // The slot holds the address of the object the reference names.
            EXPECT_EQ(v.number("address"), _jyx_telva_dwarf2::memory::readWord(address))
                << v.name();
        } else {
            EXPECT_EQ(v.number("address"), address) << v.name();
        }
    }
}

TEST(RealProgramTest, VirtualBaseExpressionsFindTheSubobjects) {
    const Facts& facts = Facts::unoptimized();
    std::vector<Record> bases = facts.all("virtualbase");
    ASSERT_GE(bases.size(), 5u);
    for (const Record& b : bases) {
        // The expression reads the subobject's virtual table (dumped).
        EXPECT_EQ(b.number("to"),
                  DwarfUtil::computeDwarfExpr(b.bytes("expression"), b.number("from")))
            << b.words[1] << " " << b.words[2] << " -> " << b.words[3];
    }
}

// At every pc of the optimised function: the entry of each location list
// that readelf shows covering the pc is the one evaluated; entries holding
// DW_OP_stack_value or DW_OP_piece fail cleanly; lists without entry for
// the pc give 0; and a memory location is gdb's address.
TEST(RealProgramTest, LocationListsOfTheOptimisedFunctionAtEveryPc) {
    const Facts& facts = Facts::optimized();
    ASSERT_GE(facts.stops.size(), 10u);
    const ByteBlock frameBase = facts.one("function", "fixture_optimized").bytes("framebase");
    std::set<std::string> seen;
    for (const auto& stop : facts.stops) {
        StopRegisters registers(stop);
        const EvaluationContext context = {&registers, 0, 0, 0};
        bool failed = true;
        const uint32_t base = DwarfUtil::computeLocationBasedExpression(
            context, frameBase.getData(), frameBase.getData() + frameBase.getLength(), 0, failed);
        ASSERT_FALSE(failed) << stop.name;
        EXPECT_EQ(stop.cfa, base) << stop.name << ": DW_OP_call_frame_cfa";
        const EvaluationContext inFrame = {&registers, 0, base, 0};

        for (const Record& r : stop.records) {
            const std::string where = stop.name + " " + r.name();
            if (r.kind() == "variable") {
                EXPECT_EQ(r.number("address"), DwarfUtil::computeDwarfExprInFrame(
                                                   context, frameBase, r.bytes("location")))
                    << where;
                continue;
            }
            if (r.kind() != "loclist") continue;
            const ByteBlock list = r.bytes("list");
            const uint8_t* first = list.getData();
            const uint8_t* end = first + list.getLength();
            const uint32_t value =
                DwarfUtil::computeLocationBasedExpression(inFrame, first, end, 0, failed);
            const uint32_t inFrameValue =
                DwarfUtil::computeDwarfExprInFrame(context, frameBase, list);
            if (r.after("entry") == "none") {
                seen.insert("none");
                EXPECT_FALSE(failed) << where;
                EXPECT_EQ(0u, value) << where;
                EXPECT_EQ(0u, inFrameValue) << where;
                continue;
            }
            // The entry's expression, as the harness cut it from the list
            // at readelf's range.
            const std::vector<std::string>& w = r.words;
            size_t at = 0;
            while (w[at] != "entry") ++at;
            const ByteBlock entry = Record::toBytes(w.at(at + 3));
            bool entryFailed = false;
            const uint32_t expected = DwarfUtil::computeDwarfExprInContext(
                inFrame, entry.getData(), entry.getData() + entry.getLength(), 0, entryFailed);
            const bool unsupported = r.after("unsupported") == "1";
            seen.insert(unsupported ? "unsupported" : "supported");
            EXPECT_EQ(unsupported, entryFailed) << where;
            EXPECT_EQ(unsupported, failed) << where;
            EXPECT_EQ(expected, value) << where;
            EXPECT_EQ(unsupported ? 0u : expected, inFrameValue) << where;
            if (r.after("gdb") != "none" && !unsupported) {
                EXPECT_EQ(r.number("gdb"), value) << where;
            }
        }
    }
    EXPECT_EQ((std::set<std::string>{"none", "supported", "unsupported"}), seen)
        << "the walk met every kind of list entry";
}

}  // namespace
