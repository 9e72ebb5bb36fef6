// The description reader of v2_design write (tools/v2-design/Description.h):
// links that read another element (a hierarchical channel takes its
// module's parent, a socket pair keeps the highest socket by depth) give the
// same design whatever the order of the lines; the example of the format's
// header parses as it stands there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "design/DesignTestSupport.h"
#include "support/ThrownText.h"
#include "utl/Collector.h"

namespace {

using design_test::DesignElementPointer;
using design_test::DesignMemory;
using design_test::DesignTest;
using design_test::fromDescription;
using design_test::ObjRef;

// A null string becomes "(null)", so it stays distinct from an empty path in a failed comparison.
std::string text(const _jyx_telva_utl::String& value) {
    return value.isNull() ? std::string("(null)") : std::string(value.c_str());
}

// Copies each element it is handed, in call order, so that a test can count and index the results
// once the query has returned.
struct Elements : _jyx_telva_utl::Collector<DesignElementPointer const&> {
    std::vector<DesignElementPointer> list;
    bool collect(DesignElementPointer const& element) override {
        list.push_back(element);
        return true;
    }
};

// The path of the target socket the one pair of socket `socket` keeps.
std::string pairTarget(DesignMemory& memory, const char* socket) {
    Elements pairs;
    memory.getElement(socket).getTLMSocketPairs(pairs);
    // Any count but one is returned as text, such as "0 pairs" or "2 pairs". The caller's
    // comparison then fails showing the count, and element 0 is not read from an empty list.
    if (pairs.list.size() != 1) return std::to_string(pairs.list.size()) + " pairs";
    return text(pairs.list[0].getTLMTargetSocketFromSocketPair().getDesignElementPath());
}

TEST_F(DesignTest, LinksReadOtherElementsWhateverTheLineOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // What the design must show, as a text.
        std::function<std::string(DesignMemory&)> shown;
        // One text for all orders of the lines: the order must not show in the design.
        std::string expected;
    };
    const Case cases[] = {
        {"a hierarchical channel takes its module's parent",
         {"module top top", "hchannel H hier module top.hier", "module top.hier hier parent top"},
         [](DesignMemory& memory) {
             // The H line names the module but no parent, so the "top" in the result has to come
             // from the module's own line. The channel is fetched through the module, which checks
             // the link from the other end as well.
             DesignElementPointer module = memory.getElement("top.hier");
             DesignElementPointer channel = module.getHierarchicalChannelPointer();
             return text(channel.getDesignElementParentPointer().getDesignElementPath()) + " " +
                    text(channel.getDesignElementPath());
         },
         "top top.hier"},
        {"the module's own hchannel option",
         {"module top top", "module top.hier hier parent top hchannel H", "hchannel H hier"},
         [](DesignMemory& memory) {
             // Here the link stands on the module's line and the H line names no module, yet the
             // channel must get the same parent.
             DesignElementPointer channel =
                 memory.getElement("top.hier").getHierarchicalChannelPointer();
             return text(channel.getDesignElementParentPointer().getDesignElementPath());
         },
         "top"},
        {"a pair keeps the highest target socket, its parents read first",
         {"pair p target top.a.b.deep target top.a.shallow", "module top top",
          "module top.a a parent top", "module top.a.b b parent top.a",
          "tsocket top.a.b.deep deep parent top.a.b pairs p",
          "tsocket top.a.shallow shallow parent top.a pairs p"},
         [](DesignMemory& memory) {
             // Starts from the deep socket on purpose: top.a.b.deep lies one level below
             // top.a.shallow, so both the pair's target and the deep socket's target parent must
             // come out as the shallow one.
             return pairTarget(memory, "top.a.b.deep") + " " +
                    text(memory.getElement("top.a.b.deep")
                             .getTLMTargetSocketParent()
                             .getDesignElementPath());
         },
         "top.a.shallow top.a.shallow"},
    };
    for (const Case& c : cases) {
        // Every rotation of the lines, and the lines reversed.
        std::vector<std::vector<std::string>> orders;
        // Rotation i moves the first i lines to the end, so each line comes first once; i = 0
        // keeps the order as written. A case of three lines is run in four orders, one of six
        // lines in seven.
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            std::vector<std::string> order = c.lines;
            std::rotate(order.begin(), order.begin() + long(i), order.end());
            orders.push_back(order);
        }
        // Together with the unrotated order, this puts any two lines in both relative orders.
        orders.emplace_back(c.lines.rbegin(), c.lines.rend());
        for (const std::vector<std::string>& order : orders) {
            std::string description;
            for (const std::string& line : order) description += line + "\n";
            // A failure then prints the exact description that caused it, ready to be run alone.
            SCOPED_TRACE(std::string(c.name) + ":\n" + description);
            ObjRef<DesignMemory> memory(fromDescription(description));
            EXPECT_EQ(c.shown(*memory), c.expected);
        }
    }
}

TEST_F(DesignTest, AModuleLinkThatWouldMakeACycleIsAnError) {
    // The channel would take its module's parent, which is the channel.
    EXPECT_EQ(testsupport::thrownText([] {
                  ObjRef<DesignMemory> memory(
                      fromDescription("hchannel H h module top.m\nmodule top.m m parent H\n"));
              }),
              "line 1: the module link would make a cycle\n");
}

// The lines of the example in Description.h, between its clang-format fences,
// without the comment's "//   ".
std::string headerExample() {
    // If the header cannot be opened, the loop does not run and the result is empty; the test's
    // first assertion then fails.
    std::ifstream in(V2_DESCRIPTION_HEADER);
    std::string line, example;
    bool inside = false, seen = false;
    while (std::getline(in, line)) {
        if (line.rfind("// Example", 0) == 0) seen = true;
        if (seen && line == "// clang-format off") {
            inside = true;
        } else if (inside && line == "// clang-format on") {
            break;
        } else if (inside) {
            // Drops the five characters of the prefix. A line without it gets a "?" in front, so
            // that it does not pass for a well-formed example line.
            example += (line.rfind("//   ", 0) == 0 ? line.substr(5) : "?" + line) + "\n";
        }
    }
    return example;
}

TEST_F(DesignTest, TheHeaderExampleParses) {
    const std::string example = headerExample();
    // Stops here if the extraction found no example, before an empty or partial text reaches the
    // reader.
    ASSERT_NE(example.find("design D separator ."), std::string::npos) << example;
    ObjRef<DesignMemory> memory(fromDescription(example));
    // The values from here on mirror the example in the header, so a change to it may need a
    // matching change here.
    EXPECT_EQ(memory->getNextIdentifier(), 11u);
    Elements bound;
    memory->getElement("top.in").getPortInterfaces(bound);
    ASSERT_EQ(bound.list.size(), 1u);
    EXPECT_EQ(text(bound.list[0].getDesignElementPath()), "top.sig");
    EXPECT_EQ(memory->getElement("top.sig").getPrimitiveChannelDefaultEventPointer(), 0x804c120u);
    const DesignElementPointer fifo = memory->getElement("top.fifo_0");
    EXPECT_EQ(fifo.getFifoChannelSize(), 16);
    EXPECT_EQ(text(fifo.getDesignElementInstanceName()), "m_fifo");
    EXPECT_EQ(memory->getElement("top.run").getProcessType(), 3u);
    // The pair is asked for from its initiator and from its target; both must lead to the same
    // target socket.
    EXPECT_EQ(pairTarget(*memory, "top.init"), "top.mem.t");
    EXPECT_EQ(pairTarget(*memory, "top.mem.t"), "top.mem.t");
    // The attribute's name contains a space, so this also checks that the reader keeps such a name
    // whole.
    EXPECT_TRUE(memory->getElement("top")
                    .findModuleScObjectAttributeByName("a b")
                    .isValidDesignElementPointer());
}

}  // namespace
