// The find command telva_find: selections, filters, the limit and every
// message, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library_manager/LibraryTestSupport.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;

// The usage text with the limit it names, written out here once.
std::string usageText(const std::string& limit = "100") {
    // The text opens and closes with a line end, and problem() relies on both for the blank lines
    // around it. The limit is a parameter because the command names the limit in force when it
    // writes the text: 100 unless an earlier -limit or -unlimited changed it.
    return "\nUsage: telva_find [ -tree | -kind <kind(s)> | -name <name> | <path> | -limit "
           "<number> | -unlimited ]*\n"
           "\n"
           "At least one <path> must be specified unless -tree is specified.\n"
           "If -tree is specified and no <path> is given, <path> is presumed to be root.\n"
           "\n"
           "-limit denotes the maximal number of telva_find operations to be performed.\n"
           "The current limit is " +
           limit +
           ".\n"
           "\n"
           "<kind(s)> denote one or more element kinds, delimited by \"|\".\n";
}

// The message of a problem: the line, ".\n", the usage, "\n", the line again.
std::string problem(const std::string& line, const std::string& limit = "100") {
    // For "Missing path(s)" this gives "Missing path(s).", a blank line, the usage, a blank line,
    // then "Missing path(s)" again without the full stop.
    return line + ".\n" + usageText(limit) + "\n" + line + "\n";
}

// Three lines, each with its own line end; TheLimit counts them when it expects 100 + 3 line ends.
const char kLimitText[] =
    "Limit of %s operations reached.\nUse -limit option to increase the limit.\nUse -unlimited "
    "option to ignore the limit.\n";

// Puts the number in place of the two characters "%s", so "1" gives "Limit of 1 operations
// reached." and the two fixed lines. The placeholder must stay in kLimitText: without it find()
// returns npos and replace() throws.
std::string limitText(const std::string& limit) {
    std::string text = kLimitText;
    return text.replace(text.find("%s"), 2, limit);
}

// Library lib1 with the model-builder units cpu (ports i, t) and cpu2, the
// interface bus and the file notes.txt; library other with the unit dsp.
class FindTest : public LibraryTest {
  protected:
    // The counts in the tests below are worked out from exactly these files, so one more file here
    // changes several of them.
    void SetUp() override {
        LibraryTest::SetUp();
        installManager();
        std::string lib1 = makeLibrary("lib1");
        write(lib1 + "/cpu.mb", "add_port i x master\nadd_port t x slave\n");
        write(lib1 + "/cpu2.mb");
        write(lib1 + "/bus.mifc");
        write(lib1 + "/notes.txt");
        std::string other = makeLibrary("other");
        write(other + "/dsp.mb");
        setLibraries({{"lib1", lib1}, {"other", other}});
    }
};

TEST_F(FindTest, PathsSelectNodes) {
    EXPECT_EQ(findLines({"/"}), (std::vector<std::string>{"(root)/"}));
    // Empty path elements are skipped, so doubled slashes select the root just as one does.
    EXPECT_EQ(findLines({"//"}), (std::vector<std::string>{"(root)/"}));
    // protocols and Generic_Library are listed although setLibraries did not name them, and they
    // come before the libraries it did name.
    EXPECT_EQ(findLines({"(library)*"}),
              (std::vector<std::string>{"(library)protocols", "(library)Generic_Library",
                                        "(library)lib1", "(library)other"}));
    EXPECT_EQ(findLines({"lib1/(mbunit)cpu*"}).size(), 2u);
    // The answer is written in normal form, with each element's kind and without the extra slashes
    // of the request.
    EXPECT_EQ(findLines({"/lib1//cpu/"}), (std::vector<std::string>{"(library)lib1/(mbunit)cpu"}));
    EXPECT_EQ(findLines({"lib1/cpu/*"}),
              (std::vector<std::string>{"(library)lib1/(mbunit)cpu/(port)i",
                                        "(library)lib1/(mbunit)cpu/(port)t"}));
    EXPECT_EQ(findLines({"*/(port|mifc_unit)*"}),
              (std::vector<std::string>{"(library)lib1/(mifc_unit)bus"}));
    // A node selected twice is printed once.
    EXPECT_EQ(findLines({"lib1", "lib*", "(library)lib1"}),
              (std::vector<std::string>{"(library)lib1"}));
    // Nothing selected: an empty result, no error.
    EXPECT_EQ(find({"nothing/here"}), std::make_pair(0, std::string()));
    // lib1 exists but is a library, so asking for a file of that name selects nothing.
    EXPECT_EQ(find({"(file)lib1"}), std::make_pair(0, std::string()));
}

TEST_F(FindTest, TreeKindAndNameFilters) {
    std::vector<std::string> all = findLines({"-unlimited", "-tree"});
    // The root, four libraries, the six nodes below lib1 (cpu, its ports i and t, cpu2, bus,
    // notes.txt) and dsp make 12.
    ASSERT_EQ(all.size(), 12u);
    // Depth first, each node before its children; within lib1 glob's order.
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
              (std::vector<std::string>{"(root)/", "(library)protocols", "(library)Generic_Library",
                                        "(library)lib1"}));
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"(library)other", "(library)other/(mbunit)dsp"}));
    // Cuts off the four nodes up to lib1 and the two of other, which leaves lib1's six descendants
    // at indexes 0 to 5.
    std::vector<std::string> lib1(all.begin() + 4, all.end() - 2);
    // Gives a line's index in that slice, or 6 when the line is missing, which matches none of the
    // positions expected below.
    auto at = [&](const std::string& line) {
        return std::find(lib1.begin(), lib1.end(), line) - lib1.begin();
    };
    EXPECT_EQ(at("(library)lib1/(mbunit)cpu/(port)i"), at("(library)lib1/(mbunit)cpu") + 1);
    EXPECT_EQ(at("(library)lib1/(mbunit)cpu/(port)t"), at("(library)lib1/(mbunit)cpu") + 2);
    // The two units and cpu's two ports fill indexes 0 to 3 whichever unit glob gives first, so
    // bus is at 4 in either case.
    EXPECT_EQ(at("(library)lib1/(mifc_unit)bus"), 4);
    EXPECT_EQ(at("(library)lib1/(file)notes.txt"), 5);
    // -tree with a path: the node, then its subtree depth first.
    EXPECT_EQ(
        findLines({"-tree", "lib1/cpu"}),
        (std::vector<std::string>{"(library)lib1/(mbunit)cpu", "(library)lib1/(mbunit)cpu/(port)i",
                                  "(library)lib1/(mbunit)cpu/(port)t"}));
    std::vector<std::string> units = findLines({"-kind", "mbunit", "-tree"});
    // Sorted because the order of cpu and cpu2 is glob's and not fixed.
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units,
              (std::vector<std::string>{"(library)lib1/(mbunit)cpu", "(library)lib1/(mbunit)cpu2",
                                        "(library)other/(mbunit)dsp"}));
    // Ports i and t and the interface bus.
    EXPECT_EQ(findLines({"-kind", "port|mifc_unit", "-tree"}).size(), 3u);
    // A repeated -kind adds to the earlier one: two ports and four libraries.
    EXPECT_EQ(findLines({"-kind", "port", "-kind", "library", "-tree"}).size(), 6u);
    // Two blank-separated words: the first only.
    EXPECT_EQ(findLines({"-kind", "port library", "-tree"}).size(), 2u);
    // A known kind that no node has gives an empty result, while an unknown kind is an error.
    EXPECT_EQ(find({"-kind", "generic_model", "-tree"}), std::make_pair(0, std::string()));
    // -name filters the selected nodes, not their children.
    EXPECT_EQ(find({"lib1", "-name", "cpu*"}), std::make_pair(0, std::string()));
    EXPECT_EQ(findLines({"lib1", "-name", "lib*"}), (std::vector<std::string>{"(library)lib1"}));
    // Repeated -name patterns are alternatives, matched against a node's own name without kind or
    // path: cpu* takes both units, t takes the port, and port i drops out.
    std::vector<std::string> named = findLines({"-tree", "-name", "cpu*", "-name", "t"});
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"(library)lib1/(mbunit)cpu",
                                               "(library)lib1/(mbunit)cpu/(port)t",
                                               "(library)lib1/(mbunit)cpu2"}));
}

TEST_F(FindTest, TheLimit) {
    // 12 nodes: -tree stops at 100 only with more; build a library of 120.
    std::string big = makeLibrary("big");
    for (int i = 0; i < 120; ++i) write(big + "/f" + std::to_string(i) + ".h");
    // Replaces lib1 and other, so the whole tree is the root, three libraries and 120 files, 124
    // nodes in all.
    setLibraries({{"big", big}});
    auto answer = find({"-tree"});
    // Reaching the limit is no error: the status stays 0 and the notice follows the nodes already
    // written.
    ASSERT_EQ(answer.first, 0);
    std::string text = answer.second;
    // Stops the test here when the answer is too short, since the subtraction below would wrap
    // around and substr() would throw.
    ASSERT_GE(text.size(), std::string(limitText("100")).size());
    EXPECT_EQ(text.substr(text.size() - limitText("100").size()), limitText("100"));
    EXPECT_EQ(text.substr(0, 8), "(root)/\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100 + 3);
    EXPECT_EQ(findLines({"-unlimited", "-tree"}).size(), 1u + 3u + 120u);
    // Each later path writes the text again at its first node.
    EXPECT_EQ(find({"-limit", "1", "/", "big", "protocols"}),
              std::make_pair(0, "(root)/\n" + limitText("1") + limitText("1")));
    // Nodes that the filters reject do not count.
    EXPECT_EQ(findLines({"-limit", "1", "-kind", "library", "-tree"}).size(), 1u + 3u);
}

// Each row pairs the words with the whole message. A word starting with "-" is not taken as the
// argument of -limit or -kind. 4294967297 is 2^32 + 1, which would pass as 1 if cut to 32 bits,
// and must be refused. A bad kind is told before a missing path, and a line end within a kind is
// written escaped. A refused limit leaves 100 in the usage, an accepted 7 shows there, and
// -unlimited shows the largest 32-bit signed number.
TEST_F(FindTest, EveryMessageByteForByte) {
    // clang-format off
    const struct { std::vector<std::string> words; std::string message; } rows[] = {
        {{"-x", "/"},                   problem("Unknown flag -x")},
        {{"/", "-Tree"},                problem("Unknown flag -Tree")},
        {{"-limit", "0", "/"},          problem("Expecting positive argument to -limit")},
        {{"-limit", "many", "/"},       problem("Expecting positive argument to -limit")},
        {{"-limit", "4294967297", "/"}, problem("Expecting positive argument to -limit")},
        {{"/", "-limit"},               problem("Missing argument to -limit")},
        {{"-limit", "-tree"},           problem("Missing argument to -limit")},
        {{"-kind"},                     problem("Missing argument to -kind")},
        {{"-kind", "-tree"},            problem("Missing argument to -kind")},
        {{"/", "-name"},                problem("Missing argument to -name")},
        {{},                            problem("Missing path(s)")},
        {{"-kind", "port"},             problem("Missing path(s)")},
        {{"-kind", "bogus"},            problem("Unknown kind bogus")},
        {{"-kind", "port|bogus", "-tree"}, problem("Unknown kind bogus")},
        {{"(bo\ngus)x"},                problem("Unknown kind bo\\ngus")},
        {{"(mbunit"},                   problem("Malformed path element (mbunit")},
        {{"lib1/ (port/x"},             problem("Malformed path element  (port")},
        {{"lib1/(mbunit|bogus)cpu"},    problem("Unknown kind bogus")},
        {{"-limit", "7"},               problem("Missing path(s)", "7")},
        {{"-help"},                     usageText() + problem("Missing path(s)")},
        {{"-unlimited", "-help"},       usageText("2147483647") +
                                            problem("Missing path(s)", "2147483647")},
    };
    // clang-format on
    for (const auto& row : rows) {
        // Status 1 goes with every row, including -help without a path, where the usage comes
        // first and the missing path is still an error.
        EXPECT_EQ(find(row.words), std::make_pair(1, row.message))
            << testing::PrintToString(row.words);
    }
    // A name beginning with "(" is written after an empty kind.
    EXPECT_EQ(find({"()(mbunit"}), std::make_pair(0, std::string()));
    // -help after a path: the usage text is the result; the words after it
    // are not read.
    EXPECT_EQ(find({"/", "-help"}), std::make_pair(0, usageText()));
    // The limit read before -help is the one the usage names.
    EXPECT_EQ(find({"/", "-limit", "5", "-help", "-bogus"}), std::make_pair(0, usageText("5")));
}

TEST_F(FindTest, WithoutARegisteredManagerTheAnswerIsEmpty) {
    removeModels();
    EXPECT_EQ(find({"-tree"}), std::make_pair(0, std::string()));
    // Without a manager the words are not checked either: the same -x is an unknown flag with
    // status 1 when one is registered.
    EXPECT_EQ(find({"-x"}), std::make_pair(0, std::string()));
    EXPECT_EQ(LibraryManager::getTelvaRootAFSNode(), nullptr);
    EXPECT_EQ(LibraryManager::getTelvaAFSNodeByVisiblePath(String("/")), nullptr);
    EXPECT_EQ(LibraryManager::getLibraryNodeByActualPath(String("/")), nullptr);
    EXPECT_EQ(LibraryManager::getLibraryManager(), nullptr);
    // The default Librarian serves the lookups.
    EXPECT_NE(LibraryManager::getLibrarian(), nullptr);
    // Repeated calls give the same Librarian, not a new one each time.
    EXPECT_EQ(LibraryManager::getLibrarian(), LibraryManager::getLibrarian());
}

TEST_F(FindTest, TheManagersListenersHearUpdates) {
    struct Counting : LibraryManagerListener {
        void fire(const LibraryManagerEvent&) override { ++events; }
        int events = 0;
    };
    // The test's own reference keeps the listener alive after removeListener, so its count can
    // still be read at the end.
    _jyx_telva_object::ObjRef<Counting> listener(new Counting);
    manager->addListener(listener);
    const _jyx_telva_v2::afs::AFSNode* before = manager->getAFSRootNode();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(manager->getAFSRootNode(), before) << "kept until dropped";
    // One update fires one event and drops the tree. The pointer taken before it is not used
    // again, as the next lookup may build other nodes.
    manager->updateAFS();
    EXPECT_EQ(listener->events, 1);
    EXPECT_FALSE(manager->hasRootNode());
    manager->removeListener(listener);
    // An update after the removal must leave the count at 1.
    manager->updateAFS();
    EXPECT_EQ(listener->events, 1);
    EXPECT_EQ(LibraryManager::getTelvaAFSNode(node("/"), TclObject("x")), nullptr);
}

}  // namespace
}  // namespace library_test
