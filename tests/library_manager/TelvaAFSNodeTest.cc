// What every library node shares: kinds and keys, descriptors and paths, the
// child finders, the walks and the visitor's fallbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_manager/ChildFinders.h"
#include "library_manager/DirectoryListing.h"
#include "library_manager/LibraryTestSupport.h"
#include "library_manager/MBUnit.h"
#include "library_manager/TelvaAFSNodeVisitor.h"
#include "utl/SystemIO.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;
using _jyx_telva_object::ConstObjRef;

// A known kind owns a single bit, so keys can be joined with a bitwise or and tested against a
// mask. Both "any" and the empty name set all 64 bits, while an unknown name gives 0, a mask that
// shares no bit with any kind.
TEST(KindKeys, EveryKindNameAndTheWildcards) {
    // clang-format off
    const struct { const char* name; uint64_t key; } rows[] = {
        {"any",                  ~uint64_t(0)},
        {"",                     ~uint64_t(0)},
        {"root",                 1},
        {"library",              2},
        {"generic_library",      4},
        {"generic_model",        8},
        {"schematics",           16},
        {"mbunit",               32},
        {"mifc_unit",            64},
        {"side_object",          128},
        {"symbol",               256},
        {"port",                 512},
        {"file",                 1024},
        {"simulation_directory", 2048},
        {"Library",              0},  // case counts
        {"mbunits",              0},
        {"module",               0},  // a kind of the design namespace only
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(TelvaAFSNodeKinds::getAFSKindKey(String(row.name)), row.key) << row.name;
    // A default-constructed String is checked apart from the "" row, because the finders can tell
    // a null String from an empty one; as a kind both mean no restriction.
    EXPECT_EQ(TelvaAFSNodeKinds::getAFSKindKey(String()), TelvaAFSNodeKinds::kAllKinds);
    // The constant speaks of a block diagram unit but its text is "schematics", and the text is
    // what appears in descriptors and paths.
    EXPECT_EQ(TelvaAFSNodeKinds::BLOCK_DIAGRAM_UNIT_AFS_KIND, "schematics");
    EXPECT_EQ(TelvaAFSNodeKinds::GENERIC_MODEL_AFS_KIND, "generic_model");
    EXPECT_EQ(TelvaAFSNodeKinds::SIMULATION_DIRECTORY_AFS_KIND, "simulation_directory");
}

// The kind text is the first list word of a path element. It is split at bars, commas and white
// space, and the keys of the parts are joined: "{ port\tfile } x" gives 512 | 1024 = 1536. An
// unknown part adds 0, so "{nothing|library} x" is still 2. A text of separators alone names no
// kind and gives 0, unlike the empty text, which gives every kind.
TEST(ChildFinderKeys, KindTextsOfPathElementsAndKindValues) {
    // The assertion ends the test here if there is no shared interpreter, before a Tcl value is
    // read as a list.
    ASSERT_NE(sharedInterpreter(), nullptr);
    // clang-format off
    const struct { const char* element; uint64_t key; } rows[] = {
        {"{} x",                    ~uint64_t(0)},
        {"",                        ~uint64_t(0)},
        {"| x",                     0},
        {"{library|mbunit} x",      2 | 32},
        {"{library,mbunit} x",      2 | 32},
        {"{library mbunit} x",      2 | 32},
        {"{ port\tfile } x",        512 | 1024},
        {"{nothing|library} x",     2},
        {"nothing x",               0},
        {"{unbalanced",             0},  // no list: no kind
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(ChildFinder::computeKey(TclObject(row.element)), row.key) << row.element;
    // -kind values: each read as a list, its first word taken.
    TclObject values;
    // An empty list of -kind values is no restriction, so it gives the mask of all kinds rather
    // than 0.
    values.makeEmptyList();
    EXPECT_EQ(ChildFinder::computeORKey(values), TelvaAFSNodeKinds::kAllKinds);
    // These are two elements. The first has a single word, "library|mbunit", and adds 2 | 32; the
    // second has two words, of which "port" adds 512 and "file" is passed over. The sum is 546,
    // without the 1024 of "file".
    values << "library|mbunit"
           << "port file";
    EXPECT_EQ(ChildFinder::computeORKey(values), uint64_t(2 | 32 | 512));
    // The name is the second word of the path element, so an element with one word has an empty
    // name.
    EXPECT_EQ(ChildFinder::computeName(TclObject("{} name")), "name");
    EXPECT_EQ(ChildFinder::computeName(TclObject("kind")), "");
}

TEST(ChildFinderNames, ExactAndGlobMatching) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    // The concrete finder compares text literally: its star is an ordinary character, so "cpu*"
    // matches itself and not "cpu0". The wildcard finder below gets the same pattern and treats it
    // as a glob, still with regard to case.
    ConcreteChildFinder exact(TelvaAFSNodeKinds::kAllKinds, String("cpu*"));
    EXPECT_TRUE(exact.matchName(String("cpu*")));
    EXPECT_FALSE(exact.matchName(String("cpu0")));
    EXPECT_TRUE(exact.matchStrings(String(), String()));
    // The exact finder keeps a null String apart from an empty one. The wildcard finder accepts
    // the same pair further down, so the two classes are not interchangeable where a name can be
    // null.
    EXPECT_FALSE(exact.matchStrings(String(), String("")));
    ChildrenFinderWithWildcards glob(TelvaAFSNodeKinds::kAllKinds, String("cpu*"), nullptr);
    EXPECT_TRUE(glob.matchName(String("cpu0")));
    EXPECT_FALSE(glob.matchName(String("Cpu0")));
    EXPECT_TRUE(glob.matchStrings(String(), String("")));

    // The number is matched as if its decimal text followed the prefix: "p" and -3 make "p-3",
    // while "p" and the unsigned 3 make "p3", which differs.
    ConcreteChildFinder prefixed(TelvaAFSNodeKinds::kAllKinds, String("p-3"));
    EXPECT_TRUE(prefixed.matchNameAsIntegerWithPrefix(-3, String("p")));
    EXPECT_TRUE(prefixed.matchNameAsLongWithPrefix(-3L, String("p")));
    EXPECT_FALSE(prefixed.matchNameAsULongWithPrefix(3UL, String("p")));
    // This is 2 to the power 64 minus 1, the value of ~0UL where unsigned long has 64 bits. The
    // same bits read as a signed long are -1, whose text is "-1", so the signed match has to fail.
    ConcreteChildFinder number(TelvaAFSNodeKinds::kAllKinds, String("18446744073709551615"));
    EXPECT_TRUE(number.matchNameAsULong(~0UL));
    EXPECT_FALSE(number.matchNameAsLong(-1L));
    // A finder made with a null name reports that it has none, and its name still compares equal
    // to the empty text.
    ConcreteChildFinder empty(TelvaAFSNodeKinds::kAllKinds, String());
    EXPECT_TRUE(empty.noname());
    EXPECT_EQ(empty.getName(), "");
}

// A library L with a model-builder unit U (two ports), a block diagram B
// with a symbol, a model interface I and a file F.
class NodeTest : public LibraryTest {
  protected:
    // The files are on disk before the manager is installed and told of the library, so the first
    // listing of L already finds its four entries. The base class goes first because it provides
    // what makeLibrary and write work on.
    void SetUp() override {
        LibraryTest::SetUp();
        library = makeLibrary("L");
        // The two add_port lines become the port nodes p and q, so U has children that come from
        // the content of a file, while the children of L come from directory entries.
        write(library + "/U.mb", "add_port p master x\nadd_port q slave y\n");
        write(library + "/B.schematics/body.bdb");
        write(library + "/B.schematics/sym.syb");
        write(library + "/I.mifc");
        write(library + "/F.h");
        installManager();
        setLibraries({{"L", library}});
    }
    std::string library;
};

TEST_F(NodeTest, DescriptorsPathsAndSimplePaths) {
    const TelvaAFSNode* root = LibraryManager::getTelvaRootAFSNode();
    ASSERT_NE(root, nullptr);
    // A descriptor is a list of kind and name, and a path is a list of descriptors. That is why
    // the root's path has one more level of braces than its descriptor.
    EXPECT_EQ(tcl_test::text(root->getTelvaAFSNodeDescriptor()), "root /");
    EXPECT_EQ(tcl_test::text(root->getTelvaAFSNodePath()), "{root /}");
    EXPECT_EQ(root->getTelvaAFSNodePathString(), "(root)/");
    EXPECT_EQ(root->getSimplePath(), "/");

    const TelvaAFSNode* lib = node("L");
    ASSERT_NE(lib, nullptr);
    // The root takes part only in its own path: the path of a library starts with the library
    // itself, in the list form and in both text forms.
    EXPECT_EQ(tcl_test::text(lib->getTelvaAFSNodePath()), "{library L}");
    EXPECT_EQ(lib->getTelvaAFSNodePathString(), "(library)L");
    EXPECT_EQ(lib->getSimplePath(), "L");

    // clang-format off
    const struct { const char* path; const char* descriptor; const char* pathString;
                   const char* simplePath; const char* names; } rows[] = {
        {"L/U",       "mbunit U",     "(library)L/(mbunit)U",             "L/U",     "L U"},
        {"L/U/p",     "port p",       "(library)L/(mbunit)U/(port)p",     "L/U/p",   "L U p"},
        {"L/B",       "schematics B", "(library)L/(schematics)B",         "L/B",     "L B"},
        {"L/B/sym",   "symbol sym",   "(library)L/(schematics)B/(symbol)sym", "L/B/sym", "L B sym"},
        {"L/I",       "mifc_unit I",  "(library)L/(mifc_unit)I",          "L/I",     "L I"},
        {"L/F.h",     "file F.h",     "(library)L/(file)F.h",             "L/F.h",   "L F.h"},
    };
    // clang-format on
    for (const auto& row : rows) {
        // The rows are looked up by names alone, without a kind in parentheses, so the kinds in
        // the expected texts come from the nodes that were found.
        const TelvaAFSNode* found = node(row.path);
        ASSERT_NE(found, nullptr) << row.path;
        EXPECT_EQ(tcl_test::text(found->getTelvaAFSNodeDescriptor()), row.descriptor);
        EXPECT_EQ(found->getTelvaAFSNodePathString(), row.pathString);
        EXPECT_EQ(found->getSimplePath(), row.simplePath);
        EXPECT_EQ(found->getTelvaAFSNodeCanonicalName(), found->getNodeName());
        TclObject names;
        // The push functions append to the list they are given, so it has to be an empty list
        // before the call.
        names.makeEmptyList();
        found->pushVisibleNameDescriptorElements(names);
        EXPECT_EQ(tcl_test::text(names), row.names) << row.path;
    }
    TclObject descriptors;
    descriptors.makeEmptyList();
    // Unlike getTelvaAFSNodePath, this walk includes the root's descriptor, so a list made here is
    // one element longer than the path of the same node.
    node("L/U")->pushDescriptorElements(descriptors);
    EXPECT_EQ(tcl_test::text(descriptors), "{root /} {library L} {mbunit U}");
    TclObject path = node("L/U/p")->getTelvaAFSNodePath();
    EXPECT_EQ(tcl_test::text(path), "{library L} {mbunit U} {port p}");
}

TEST_F(NodeTest, ChildLookupsByKindAndName) {
    const TelvaAFSNode* lib = node("L");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(node("L/(file)U"), nullptr) << "a unit is no file";
    // The comparison is of pointers: different ways to ask for a child must lead to the same node
    // object, not to equal copies.
    EXPECT_EQ(node("L/(any)U"), node("L/(mbunit)U"));
    EXPECT_EQ(node("L/(library|mbunit)U"), node("L/U"));
    EXPECT_EQ(node("L/u"), nullptr) << "names are exact";
    EXPECT_EQ(node("L/U*"), nullptr) << "a concrete path takes no wildcards";
    EXPECT_EQ(lib->getTelvaAFSNodeChild(String("F.h")), node("L/F.h"));
    // A null name selects no child, although a null or empty kind selects every kind.
    EXPECT_EQ(lib->getTelvaAFSNodeChild(String()), nullptr);
    EXPECT_TRUE(lib->hasTelvaAFSNodeChildren());
    EXPECT_TRUE(lib->hasTelvaAFSNodeUserFriendlyChildren());
    EXPECT_FALSE(node("L/F.h")->hasTelvaAFSNodeChildren());
}

// Records which visit operation received which node.
class RecordingVisitor : public TelvaAFSNodeVisitor {
  public:
    // This is the last fallback. A visit operation that a subclass does not override ends here, so
    // a "node" entry shows that nothing more specific took the node.
    void visitTelvaAFSNode(const TelvaAFSNode* node) override {
        seen.push_back("node " + std::string(node->getNodeName().c_str()));
    }
    std::vector<std::string> seen;
};
class UnitsOnly : public RecordingVisitor {
  public:
    // Only the common unit operation is overridden, yet block diagrams, model-builder units and
    // interfaces all arrive here, because their own operations fall back to it first.
    void visitUnitAFSNode(const UnitAFSNode* node) override {
        seen.push_back("unit " + std::string(node->getNodeName().c_str()));
    }
};
class SideObjectsOnly : public RecordingVisitor {
  public:
    void visitSideObjectAFSNode(const SideObjectAFSNode* node) override {
        seen.push_back("side " + std::string(node->getNodeName().c_str()));
    }
};

TEST_F(NodeTest, VisitorFallsBackToTheBaseClassOperation) {
    UnitsOnly units;
    LibraryManager::dispatchToChildren(node("L"), units);
    // The order is not alphabetical: the block diagram comes first, then the model-builder unit,
    // the interface and the file. Other tests here rely on the same order.
    EXPECT_EQ(units.seen, (std::vector<std::string>{"unit B", "unit U", "unit I", "node F.h"}));
    SideObjectsOnly sides;
    LibraryManager::dispatchToUserFriendlyChildren(node("L/B"), sides);
    EXPECT_EQ(sides.seen, (std::vector<std::string>{"side sym"}));
    RecordingVisitor plain;
    LibraryManager::dispatchToChildren(node("L/U"), plain);
    EXPECT_EQ(plain.seen, (std::vector<std::string>{"node p", "node q"}));
    // The visitor keeps what it has seen, so only the last entry is checked after this. The
    // dispatch on the root visits the root itself, not its children.
    LibraryManager::dispatchToChildren(nullptr, plain);  // nothing for null
    LibraryManager::getTelvaRootAFSNode()->dispatch(plain);
    EXPECT_EQ(plain.seen.back(), "node /");
}

// A visitor that drops the tree while it is being dispatched.
class RebuildingVisitor : public TelvaAFSNodeVisitor {
  public:
    void visitTelvaAFSNode(const TelvaAFSNode* node) override {
        ++visits;
        LibraryManager::getLibraryManager()->updateAFS();
        // Running the finalizer at once destroys whatever lost its last reference in the update.
        // The name is read only afterwards, so the visit works only if the dispatch itself holds
        // the node and its remaining siblings.
        _jyx_telva_object::Finalizer::run();
        names.push_back(node->getNodeName().c_str());
    }
    int visits = 0;
    std::vector<std::string> names;
};

TEST_F(NodeTest, DispatchSurvivesAVisitorThatRebuildsTheTree) {
    // The reference keeps the library node alive while its own visitor drops the tree. A raw
    // pointer would have nothing to hold it once the finalizer runs.
    ConstObjRef<TelvaAFSNode> lib(node("L"));
    RebuildingVisitor visitor;
    lib->dispatchToChildren(visitor);
    EXPECT_EQ(visitor.names, (std::vector<std::string>{"B", "U", "I", "F.h"}));
}

TEST_F(NodeTest, ChildrenListsDieAndComeBackFromTheDisk) {
    ConstObjRef<TelvaAFSNode> lib(node("L"));
    EXPECT_EQ(children(lib).size(), 4u);
    // Nobody holds a child: the list dies at the next pass.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // The weak walk reports nodes that exist and makes none, so after the finalizer only the held
    // library is left to report.
    PathCollector existing;
    lib->weakTraverseTree(existing);
    EXPECT_EQ(existing.paths, (std::vector<std::string>{"(library)L"}));
    // The file is added after the old list died, so it can show up below only if the new list is
    // read from the disk.
    write(library + "/added.cc");
    EXPECT_TRUE(lib->hasTelvaAFSNodeChildren()) << "the list is made again";
    EXPECT_EQ(children(lib).back(), "(library)L/(file)added.cc");
}

TEST_F(NodeTest, WeakTraverseTreeNeverReadsTheDisk) {
    ConstObjRef<TelvaAFSNode> unit(node("L/U"));
    EXPECT_EQ(children(unit).size(), 2u);
    // Holding the port as well as its unit keeps U's list of ports through the finalizer pass.
    // Holding the unit alone would keep the library's list but not this one.
    ConstObjRef<TelvaAFSNode> port(node("L/U/p"));
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // The counter goes up with directory readings, so an equal value after the walk shows that no
    // directory was read.
    long readings = DirectoryListing::getReadings();
    PathCollector existing;
    LibraryManager::getTelvaRootAFSNode()->weakTraverseTree(existing);
    EXPECT_EQ(DirectoryListing::getReadings(), readings);
    // The same walk that makes children reads the disk.
    EXPECT_TRUE(node("L/B")->hasTelvaAFSNodeChildren());
    // The paths compared below were collected before this reading, so the children that the query
    // has just made for B do not appear in them.
    EXPECT_GT(DirectoryListing::getReadings(), readings);
    // The held port keeps its siblings, its unit with the unit's siblings,
    // the library and the root's list; the symbol's list died.
    EXPECT_EQ(existing.paths, (std::vector<std::string>{
                                  "(root)/", "(library)protocols", "(library)Generic_Library",
                                  "(library)L", "(library)L/(schematics)B", "(library)L/(mbunit)U",
                                  "(library)L/(mbunit)U/(port)p", "(library)L/(mbunit)U/(port)q",
                                  "(library)L/(mifc_unit)I", "(library)L/(file)F.h"}));
}

TEST_F(NodeTest, PrintFunctionsForADebugger) {
    const TelvaAFSNode* port = node("L/U/p");
    const TelvaAFSNode* unit = node("L/U");
    testing::internal::CaptureStderr();
    jyx_telva_print_telva_afs_node_short(port);
    jyx_telva_print_telva_afs_node_full(port);
    jyx_telva_print_telva_afs_node_full(LibraryManager::getTelvaRootAFSNode());
    jyx_telva_print_telva_afs_node_short(nullptr);
    jyx_telva_print_telva_afs_node_full(nullptr);
    // The print functions write through SystemIO's own stream, so it is flushed before the
    // captured text is taken.
    _jyx_telva_utl::SystemIO::err().flush();
    std::string printed = testing::internal::GetCapturedStderr();
    // The addresses change from run to run, so the expected text is built from the same pointers,
    // printed as signed decimal numbers. The root's parent is printed as 0, and the two calls with
    // null add nothing.
    std::string expected =
        " SimplePath: L/U/p\n"
        "TelvaAFSNode: " +
        std::to_string(long(reinterpret_cast<intptr_t>(port))) + "\n" +
        " Parent: " + std::to_string(long(reinterpret_cast<intptr_t>(unit))) + "\n" +
        " SimplePath: L/U/p\n SimpleVisibleName: p\n VisibleName: p\n"
        "TelvaAFSNode: " +
        std::to_string(long(reinterpret_cast<intptr_t>(LibraryManager::getTelvaRootAFSNode()))) +
        "\n Parent: 0\n SimplePath: /\n SimpleVisibleName: /\n VisibleName: /\n";
    EXPECT_EQ(printed, expected);
}

}  // namespace
}  // namespace library_test
