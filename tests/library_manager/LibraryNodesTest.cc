// The library nodes over directories laid out by the tests: listing order,
// file classification, units and their documentation, what each node
// answers, the root's order of libraries, units found by file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library_manager/LibraryTestSupport.h"
#include "support/ScopedEnv.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;
using _jyx_telva_object::ConstObjRef;

// Checks the library tree end to end: files are written into a throw-away directory, the Librarian
// is given name/path pairs, and the nodes are read back by visible path. The first two tests need
// no directory, since they pass bare names to static functions. The later ones lay out their files
// before setLibraries, which drops the old root, and then ask for nodes. Listings are compared as
// path strings in which every segment carries its kind, as in "(library)A/(mbunit)m", while
// lookups use the plain form "A/m".
TEST(FileTypes, ClassificationOfPaths) {
    // A plain TEST does not run the fixture's SetUp, so the shared interpreter is made here before
    // the classification is called.
    ASSERT_NE(sharedInterpreter(), nullptr);
    // clang-format off
    const struct { const char* path; FileAFSNode::FileType type; } rows[] = {
        {"/l/a.h",                     FileAFSNode::HEADER_FILE},
        {"/l/a.hpp",                   FileAFSNode::HEADER_FILE},
        {"/l/a.H",                     FileAFSNode::HEADER_FILE},
        {"/l/a.hxx",                   FileAFSNode::HEADER_FILE},
        {"/l/a.hh",                    FileAFSNode::HEADER_FILE},
        {"/l/a.c",                     FileAFSNode::SOURCE_FILE},
        {"/l/a.cpp",                   FileAFSNode::SOURCE_FILE},
        {"/l/a.C",                     FileAFSNode::SOURCE_FILE},
        {"/l/a.cxx",                   FileAFSNode::SOURCE_FILE},
        {"/l/a.cc",                    FileAFSNode::SOURCE_FILE},
        {"/l/notes.txt",               FileAFSNode::DOCUMENTATION_FILE},
        {"/l/notes.TXT",               FileAFSNode::DOCUMENTATION_FILE},
        {"/l/notes.html",              FileAFSNode::DOCUMENTATION_FILE},
        {"/l/notes.PS",                FileAFSNode::DOCUMENTATION_FILE},
        {"/l/notes.pdf",               FileAFSNode::DOCUMENTATION_FILE},
        {"/l/a_learning_report.html",  FileAFSNode::LEARN_REPORT_FILE},
        {"/l/toggle_counts.txt",       FileAFSNode::RTL_POWER_FILE},
        {"/l/power_report.html",       FileAFSNode::RTL_POWER_FILE},
        {"/l/allowed_signals.txt",     FileAFSNode::RTL_POWER_FILE},
        {"/l/map_signals_2_sc.txt",    FileAFSNode::RTL_POWER_FILE},
        {"/l/x/power_report.html.txt", FileAFSNode::DOCUMENTATION_FILE},
        {"/l/a.o",                     FileAFSNode::OTHER_FILE},
        {"/l/a.Txt",                   FileAFSNode::OTHER_FILE},
        {"/l/README",                  FileAFSNode::OTHER_FILE},
        {"/l/a.CC",                    FileAFSNode::OTHER_FILE},
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(FileAFSNode::getFileType(String(row.path)), row.type) << row.path;
    // A default-constructed String and an empty one are both accepted and answer false; a bare
    // name without a directory, two lines down, still matches.
    EXPECT_FALSE(FileAFSNode::isRTLPowerFile(String()));
    EXPECT_FALSE(FileAFSNode::isRTLPowerFile(String("")));
    EXPECT_TRUE(FileAFSNode::isRTLPowerFile(String("toggle_counts.txt")));
    // Case counts for the report suffix: the table's "a_learning_report.html" is a learn report,
    // the same name with ".HTML" is not.
    EXPECT_FALSE(FileAFSNode::isLearnReportFile(String("a_learning_report.HTML")));
}

// Only a trailing ".schematics", dot included, is cut off. So ".schematics" leaves an empty name,
// while "schematics" and "a.schematics.x" come back whole.
TEST(UnitDirectoryNames, SchematicsSuffix) {
    // clang-format off
    const struct { const char* directory; const char* unit; } rows[] = {
        {"cpu.schematics", "cpu"},
        {"cpu",            "cpu"},
        {".schematics",    ""},
        {"schematics",     "schematics"},
        {"a.schematics.x", "a.schematics.x"},
    };
    // clang-format on
    for (const auto& row : rows) {
        EXPECT_EQ(LibraryManager::TELVA_VISUAL_UNIT_NAME_BY_UNIT_DIRECTORY(String(row.directory)),
                  row.unit);
    }
}

// Gives every test a registered LibraryManager and Librarian, without which setLibraries would
// write the lists but nothing would read them.
class LibraryNodesTest : public LibraryTest {
  protected:
    void SetUp() override {
        // Must come first: it sets the main document that installManager registers on, and it
        // removes earlier models, which would also take off ones installed before it.
        LibraryTest::SetUp();
        installManager();
    }
};

TEST_F(LibraryNodesTest, ALibraryListsBlockDiagramsThenModelsThenInterfacesThenFiles) {
    std::string a = makeLibrary("A");
    write(a + "/notes.html");
    write(a + "/i.mifc");
    write(a + "/m.mb");
    // write makes the missing directories too, so this line creates x.schematics as well as its
    // body.
    write(a + "/x.schematics/body.bdb");
    // A directory without the suffix is a unit too, as long as it holds body.bdb.
    write(a + "/y/body.bdb");
    write(a + "/z.schematics/other.bdb");  // no body.bdb: no unit
    write(a + "/README");                  // no extension: not listed
    write(a + "/odd.Txt");                 // other case: not listed
    write(a + "/a_learning_report.html");
    write(a + "/toggle_counts.txt");
    write(a + "/power_report.html");
    setLibraries({{"A", a}});
    // Eight entries remain: two block diagrams, one .mb unit, one .mifc unit and four files. The z
    // directory, README and odd.Txt must be absent.
    std::vector<std::string> listed = children(node("A"));
    // Within a step glob's order; the steps in their order.
    ASSERT_EQ(listed.size(), 8u) << testing::PrintToString(listed);
    std::vector<std::string> units(listed.begin(), listed.begin() + 4);
    // Only the two block diagrams are sorted, because their order within the step is not fixed.
    // The model and the interface stay where they were listed, so the order of the steps is still
    // tested.
    std::sort(units.begin(), units.begin() + 2);
    EXPECT_EQ(units,
              (std::vector<std::string>{"(library)A/(schematics)x", "(library)A/(schematics)y",
                                        "(library)A/(mbunit)m", "(library)A/(mifc_unit)i"}));
    std::vector<std::string> files(listed.begin() + 4, listed.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{
                  "(library)A/(file)a_learning_report.html", "(library)A/(file)notes.html",
                  "(library)A/(file)power_report.html", "(library)A/(file)toggle_counts.txt"}));
    // Looks a file up by its visible path and gives its type; the listing above has already shown
    // that these files exist as nodes.
    auto type = [&](const char* path) {
        return dynamic_cast<const FileAFSNode*>(node(path))->getType();
    };
    EXPECT_EQ(type("A/a_learning_report.html"), FileAFSNode::LEARN_REPORT_FILE);
    EXPECT_EQ(type("A/toggle_counts.txt"), FileAFSNode::RTL_POWER_FILE);
    EXPECT_EQ(type("A/power_report.html"), FileAFSNode::RTL_POWER_FILE);
    EXPECT_EQ(type("A/notes.html"), FileAFSNode::DOCUMENTATION_FILE);

    auto* x = dynamic_cast<const BlockDiagramUnitAFSNode*>(node("A/x"));
    auto* y = dynamic_cast<const BlockDiagramUnitAFSNode*>(node("A/y"));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // No x.h was written: the unit file is a name worked out from the unit, not a file found on
    // disk.
    EXPECT_EQ(x->getUnitFile(), (a + "/x.h").c_str());
    EXPECT_EQ(x->calculateUnitDirectory(), (a + "/x.schematics").c_str());
    // The unit was found in the directory "y", yet the calculated directory carries the suffix: it
    // follows from the unit's name, not from where the body lies.
    EXPECT_EQ(y->calculateUnitDirectory(), (a + "/y.schematics").c_str());
    // The name is the given prefix plus the suffix inside the library directory; the unit's own
    // name "x" takes no part.
    EXPECT_EQ(x->calculateUnitFile(String("pre"), String(".suf")), (a + "/pre.suf").c_str());
}

TEST_F(LibraryNodesTest, UnitsListSymbolsThenTheirDocumentation) {
    std::string a = makeLibrary("A");
    write(a + "/i.mifc");
    write(a + "/i.pdf");
    write(a + "/i.TXT");
    write(a + "/i.schematics/s1.syb");
    write(a + "/ix.pdf");  // another unit's name
    setLibraries({{"A", a}});
    std::vector<std::string> unit = children(node("A/i"));
    // One symbol and two documents. Were ix.pdf matched by its leading "i", there would be four.
    ASSERT_EQ(unit.size(), 3u) << testing::PrintToString(unit);
    EXPECT_EQ(unit[0], "(library)A/(mifc_unit)i/(symbol)s1");
    // Compared unsorted: i.TXT comes before i.pdf although it was written second.
    EXPECT_EQ(std::vector<std::string>(unit.begin() + 1, unit.end()),
              (std::vector<std::string>{"(library)A/(mifc_unit)i/(file)i.TXT",
                                        "(library)A/(mifc_unit)i/(file)i.pdf"}));
    // The library lists the documentation too.
    EXPECT_NE(node("A/i.pdf"), nullptr);
    auto* symbol = dynamic_cast<const GraphicalSymbolAFSNode*>(node("A/i/s1"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->getSideObjectFile(), (a + "/i.schematics/s1.syb").c_str());
    EXPECT_EQ(symbol->getUnitName(), "i");
    EXPECT_EQ(symbol->getReprObjectPath(), "A.i.<side_objects>.s1");
    EXPECT_TRUE(symbol->getDorvelinVFSPath().isNull());
    // collect is const, so the paths go through a pointer to a vector outside the collector; it
    // must be set before the collector is used.
    struct Files : _jyx_telva_utl::StringConstCollector {
        bool collect(const String& path) const override {
            seen->push_back(path.c_str());
            // True asks for the next path; the calls below answer true because the collector never
            // stops them.
            return true;
        }
        std::vector<std::string>* seen;
    };
    std::vector<std::string> seen;
    Files files;
    files.seen = &seen;
    EXPECT_TRUE(dynamic_cast<const UnitAFSNode*>(node("A/i"))->getAllUnitFiles(files));
    // The unit's own files are its .mifc and its symbols. The documents are children of the unit
    // but are not collected.
    EXPECT_EQ(seen, (std::vector<std::string>{a + "/i.mifc", a + "/i.schematics/s1.syb"}));
    seen.clear();
    EXPECT_TRUE(symbol->getAllObjectFiles(files));
    EXPECT_EQ(seen, (std::vector<std::string>{a + "/i.schematics/s1.syb"}));
}

TEST_F(LibraryNodesTest, GlobCharactersOfAUnitNameMatchOnlyThemselves) {
    std::string a = makeLibrary("A");
    write(a + "/a[1]*.mifc");
    write(a + "/a[1]*.txt");
    // Read as a pattern, "a[1]*.txt" takes "[1]" as the single character 1 and "*" as any run, so
    // it would match a1x.txt and a1.txt but not the unit's own a[1]*.txt.
    write(a + "/a1x.txt");  // what the unescaped pattern would match
    write(a + "/a1.txt");
    setLibraries({{"A", a}});
    std::vector<std::string> unit = children(node("A/a[1]*"));
    EXPECT_EQ(unit, (std::vector<std::string>{"(library)A/(mifc_unit)a[1]*/(file)a[1]*.txt"}));
}

TEST_F(LibraryNodesTest, WhatEachNodeAnswers) {
    std::string n = makeLibrary("N");
    write(n + "/u.mifc");
    write(n + "/f.h");
    write(n + "/u.txt");
    std::string s = makeLibrary("S");
    write(s + "/g.h");
    // N goes in as a normal library and S as a standard one, which the root's order and the
    // standard column below depend on.
    setLibraries({{"N", n}}, {{"S", s}});
    const TelvaAFSNode* root = LibraryManager::getTelvaRootAFSNode();
    // Compared unsorted: builtin libraries first, then standard, then normal, so S precedes N.
    EXPECT_EQ(children(root),
              (std::vector<std::string>{"(library)protocols", "(library)Generic_Library",
                                        "(library)S", "(library)N"}));
    // clang-format off
    const struct { const char* path; const char* repr; const char* vfs; bool builtin;
                   // Builtin and standard are separate answers: protocols has only the first, S
                   // only the second, and the file S/g.h answers standard as its library does.
                   bool standard; } rows[] = {
        {"/",                "",      "/TLM",          false, false},
        {"protocols",        "protocols", "/TLM/protocols", true, false},
        {"S",                "S",     "/TLM/S",        false, true},
        {"S/g.h",            "",      "",              false, true},
        {"N",                "N",     "/TLM/N",        false, false},
        {"N/u",              "N.u",   "/TLM/N/u",      false, false},
        {"N/u/u.txt",        "",      "",              false, false},
        {"N/f.h",            "",      "",              false, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        const TelvaAFSNode* found = node(row.path);
        ASSERT_NE(found, nullptr) << row.path;
        EXPECT_EQ(found->getReprObjectPath(), row.repr) << row.path;
        // Libraries and units join names with dots in one path and with slashes under /TLM in the
        // other: N/u gives "N.u" and "/TLM/N/u". Files have neither.
        EXPECT_EQ(found->getDorvelinVFSPath(), row.vfs) << row.path;
        EXPECT_EQ(found->isBuiltin(), row.builtin) << row.path;
        EXPECT_EQ(found->isStandard(), row.standard) << row.path;
    }
    // Builtin libraries list nothing (no path); their kind answers so.
    EXPECT_TRUE(children(node("protocols")).empty());
    auto* builtin = dynamic_cast<const LibraryAFSNode*>(node("Generic_Library"));
    EXPECT_EQ(builtin->getLibraryKind(), BUILTIN_LIBRARY);
    auto* unit = dynamic_cast<const UnitAFSNode*>(node("N/u"));
    EXPECT_EQ(unit->getLibraryName(), "N");
}

TEST_F(LibraryNodesTest, UnitsFoundByTheirFile) {
    std::string a = makeLibrary("A");
    write(a + "/i.mifc");
    write(a + "/m.mb");
    setLibraries({{"A", a}});
    // Pointers are compared, so the lookup must give the very node that the tree holds, not an
    // equal one.
    EXPECT_EQ(LibraryAFSNode::getUnitByFile(String((a + "/i.mifc").c_str())), node("A/i"));
    EXPECT_EQ(LibraryAFSNode::getUnitByFile(String((a + "/m.mb").c_str())), node("A/m"));
    // The directory is library A's but no such unit exists in it; the next line has a known file
    // name in a directory that is no library.
    EXPECT_EQ(LibraryAFSNode::getUnitByFile(String((a + "/x.mifc").c_str())), nullptr);
    EXPECT_EQ(LibraryAFSNode::getUnitByFile(String((dir.path() + "/i.mifc").c_str())), nullptr);
    EXPECT_EQ(LibraryAFSNode::getUnitByFile(String("i.mifc")), nullptr);
    EXPECT_EQ(LibraryAFSNode::getUnitByFile(String()), nullptr);
    // The same directory by another name.
    std::string link = dir.path("alias");
    ASSERT_EQ(::symlink(a.c_str(), link.c_str()), 0);
    // The link's text differs from A's path, so a match shows that the directories are compared
    // and not their spelling.
    EXPECT_EQ(LibraryManager::getLibraryNodeByActualPath(String(link.c_str())), node("A"));
    EXPECT_EQ(LibraryManager::getLibraryNodeByActualPath(String("")), nullptr);
}

TEST_F(LibraryNodesTest, FormalPathsAreSubstitutedOnce) {
    std::string a = makeLibrary("A");
    write(a + "/m.mb");
    // The variable is set before the environment is updated, and both come before the library path
    // that uses it is handed over.
    testsupport::ScopedEnv where("LIBRARY_TEST_HOME", dir.path().c_str());
    _jyx_telva_utl::Environ::updateProcessEnviron(true);
    setLibraries({{"A", "$LIBRARY_TEST_HOME/A"}});
    auto* library = dynamic_cast<const LibraryAFSNode*>(node("A"));
    ASSERT_NE(library, nullptr);
    // The formal path keeps the variable as written, while the actual path has it replaced; the
    // children are then read from the real directory.
    EXPECT_EQ(library->getFormalPath(), "$LIBRARY_TEST_HOME/A");
    EXPECT_EQ(library->getLibraryPathActual(), a.c_str());
    EXPECT_EQ(children(library), (std::vector<std::string>{"(library)A/(mbunit)m"}));
}

TEST_F(LibraryNodesTest, APlaceholderShowsItsActualNodesChildren) {
    std::string a = makeLibrary("A");
    // The single add_port line gives the unit exactly one child, the port p, which the placeholder
    // should show later.
    write(a + "/m.mb", "add_port p master x\n");
    setLibraries({{"A", a}});
    // Supplies fixed answers for the node's identity only; the actual node, the text and both
    // child listings come from the inherited code under test.
    class Stand : public PlaceholderTelvaAFSNode {
      public:
        using PlaceholderTelvaAFSNode::PlaceholderTelvaAFSNode;
        uint64_t getNodeKey() const override { return 1024; }
        String getNodeName() const override { return String("stand"); }
        String getNodeKind() const override { return FILE_AFS_KIND; }
        String getReprObjectPath() const override { return String(""); }
        String getDorvelinVFSPath() const override { return String(""); }
    };
    ConstObjRef<TelvaAFSNode> unit(node("A/m"));
    // The stand has no parent; its actual node is the unit and "text" is what it displays.
    ConstObjRef<PlaceholderTelvaAFSNode> stand(new Stand(nullptr, unit, String("text")));
    EXPECT_EQ(stand->getActual(), unit);
    EXPECT_EQ(stand->getText(), "text");
    PathCollector own;
    stand->getTelvaAFSNodeChildren(own);
    // The placeholder's own children stay empty; only the user-friendly listing passes on to the
    // actual node.
    EXPECT_TRUE(own.paths.empty());
    PathCollector friendly;
    stand->getTelvaAFSNodeUserFriendlyChildren(friendly);
    // The port keeps its path under the unit, with no trace of the stand in it.
    EXPECT_EQ(friendly.paths, (std::vector<std::string>{"(library)A/(mbunit)m/(port)p"}));
    EXPECT_TRUE(stand->hasTelvaAFSNodeUserFriendlyChildren());
    EXPECT_FALSE(stand->hasTelvaAFSNodeChildren());
}

}  // namespace
}  // namespace library_test
