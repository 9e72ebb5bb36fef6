// The Librarian: builtin, standard and normal libraries from the document's
// list models, formal and actual paths, and the updates from the model
// builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_manager/LibraryTestSupport.h"
#include "support/ScopedEnv.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;

// Counts what a Librarian tells.
class CountingListener : public LibrarianListener {
  public:
    void fire(const LibrarianEvent&) override { ++events; }
    int events = 0;
};

// Counts the writes of a list model.
class WriteCounter : public _jyx_telva_document::tcl::VariableListener {
  public:
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent&) override { ++writes; }
    int writes = 0;
};

class LibrarianTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        installManager();
        // Paths with references: LIBS=/opt/l.
        _jyx_telva_utl::Environ::updateProcessEnviron(true);
    }
    void TearDown() override {
        librarian->checkInvariants();
        LibraryTest::TearDown();
    }

    std::string names() { return tcl_test::text(librarian->getLibrariesNames()); }
    std::string normalList() {
        return tcl_test::text(main->getModel(_jyx_telva_v2::Interfaces::LibrariesMap) != nullptr
                                  ? dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
                                        main->getModel(_jyx_telva_v2::Interfaces::LibrariesMap))
                                        ->getValue()
                                  : TclObject());
    }

    testsupport::ScopedEnv libs{"LIBS", "/opt/l"};
};

TEST_F(LibrarianTest, ANewLibrarianHasTheTwoBuiltinsWithEmptyPaths) {
    Librarian* fresh = new Librarian(nullptr);
    _jyx_telva_object::ObjRef<Librarian> hold(fresh);
    EXPECT_EQ(tcl_test::text(fresh->getLibrariesNames()), "protocols Generic_Library");
    EXPECT_EQ(tcl_test::text(fresh->getBuiltinLibrariesNames()), "protocols Generic_Library");
    EXPECT_EQ(tcl_test::text(fresh->getAllLibrariesActualKeyedList()),
              "protocols {} Generic_Library {}");
    EXPECT_EQ(fresh->getLibraryFormalPath(String("protocols")), "");
    EXPECT_EQ(fresh->getLibraryKind(String("Generic_Library")), BUILTIN_LIBRARY);
    EXPECT_EQ(fresh->getLibraryKind(String("nothing")), NO_LIBRARY);
    EXPECT_EQ(fresh->getLibraryFormalPath(String("nothing")), "");
    // Without a document: updates empty the lists, writes do nothing.
    fresh->update();
    fresh->commit();
    fresh->addUnresolvedLibraries(TclObject("x /x"));
    EXPECT_EQ(tcl_test::text(fresh->getRegularLibrariesNames()), "x");
    fresh->checkInvariants();
}

TEST_F(LibrarianTest, DocumentListsAreReadWithTheirRules) {
    setList(_jyx_telva_v2::Interfaces::StandardLibrariesMap, {{"std1", "/s/1"},
                                                              {"protocols", "/hijack"},
                                                              {"", "/empty"},
                                                              {"both", "/s/both"},
                                                              {"std1", "/s/second"}});
    setList(_jyx_telva_v2::Interfaces::LibrariesMap,
            {{"n1", "$LIBS/n1"}, {"Generic_Library", "/x"}, {"both", "/n/both"}, {"n1", "/dup"}});
    CountingListener* listener = new CountingListener;
    _jyx_telva_object::ObjRef<CountingListener> hold(listener);
    librarian->addListener(listener);
    librarian->update();
    EXPECT_EQ(listener->events, 1);
    EXPECT_EQ(names(), "protocols Generic_Library std1 n1 both");
    EXPECT_EQ(librarian->getLibraryFormalPath(String("std1")), "/s/1");
    EXPECT_EQ(librarian->getLibraryFormalPath(String("n1")), "$LIBS/n1");
    EXPECT_EQ(librarian->getLibraryFormalPath(String("protocols")), "");
    // A name of both lists is a normal library only.
    EXPECT_EQ(librarian->getLibraryKind(String("both")), NORMAL_LIBRARY);
    EXPECT_FALSE(librarian->isLibraryStandard(String("both")));
    EXPECT_EQ(librarian->getLibraryFormalPath(String("both")), "/n/both");
    EXPECT_EQ(tcl_test::text(librarian->getStandardLibrariesKeyedList()), "std1 /s/1");
    EXPECT_EQ(tcl_test::text(librarian->getNormalLibrariesKeyedList()),
              "n1 {$LIBS/n1} both /n/both");
    EXPECT_EQ(tcl_test::text(librarian->getAllLibrariesActualKeyedList()),
              "protocols {} Generic_Library {} std1 /s/1 n1 /opt/l/n1 both /n/both");
    // An odd last name gets an empty path.
    setList(_jyx_telva_v2::Interfaces::LibrariesMap, {});
    TclObject odd("alone");
    dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
        main->getModel(_jyx_telva_v2::Interfaces::LibrariesMap))
        ->setValue(odd);
    librarian->updateNormalLibraries();
    EXPECT_TRUE(librarian->isLibraryNormal(String("alone")));
    EXPECT_EQ(librarian->getLibraryFormalPath(String("alone")), "");
}

TEST_F(LibrarianTest, FormalAndActualPaths) {
    EXPECT_EQ(Librarian::convertFormalToActual(String("$LIBS/cpu")), "/opt/l/cpu");
    EXPECT_EQ(Librarian::convertFormalToActual(String("${LIBS}/cpu")), "/opt/l/cpu");
    EXPECT_EQ(Librarian::convertFormalToActual(String("/plain")), "/plain");
    EXPECT_TRUE(Librarian::convertFormalToActual(String()).isNull());
    Librarian::PathMap map;
    Librarian::updateActualToFormalMap(String("/no/dollar"), map);
    EXPECT_TRUE(map.empty()) << "a formal path without $ is never recorded";
    Librarian::updateActualToFormalMap(String("$LIBS/cpu"), map);
    EXPECT_EQ(map[String("/opt/l/cpu")], "$LIBS/cpu");
    // A second formal path of the same actual path: the first stays while it
    // is not longer than the actual path.
    Librarian::updateActualToFormalMap(String("${LIBS}/cpu"), map);
    EXPECT_EQ(map[String("/opt/l/cpu")], "$LIBS/cpu");
    Librarian::PathMap longer;
    longer[String("/opt/l/cpu")] = String("/opt/../opt/l/./cpu");
    Librarian::updateActualToFormalMap(String("$LIBS/cpu"), longer);
    EXPECT_EQ(longer[String("/opt/l/cpu")], "$LIBS/cpu");
    // The Librarian's maps.
    setLibraries({{"n", "$LIBS/n"}}, {{"s", "$LIBS/s"}, {"p", "/plain"}});
    EXPECT_EQ(librarian->getStandardActualToFormalMap().size(), 1u);
    EXPECT_EQ(librarian->getNormalActualToFormalMap().size(), 2u);
}

TEST_F(LibrarianTest, TheModelBuildersListWritesOnlyWhatChanged) {
    setLibraries({{"a", "$LIBS/a"}, {"b", "/b"}}, {{"s", "/s"}});
    WriteCounter* counter = new WriteCounter;
    _jyx_telva_object::ObjRef<WriteCounter> hold(counter);
    auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
        main->getModel(_jyx_telva_v2::Interfaces::LibrariesMap));
    model->addListener(counter);

    // The same libraries (actual paths) and the standard one as it is.
    librarian->updateLibrariesMap(TclObject("a /opt/l/a b /b s /s"));
    EXPECT_EQ(counter->writes, 0);
    EXPECT_EQ(names(), "protocols Generic_Library s a b");

    // One more: appended after the existing names, its formal path known.
    librarian->addUnresolvedLibraries(TclObject(""));  // nothing added: nothing written
    EXPECT_EQ(counter->writes, 0);
    librarian->updateLibrariesMap(TclObject("c /opt/l/c a /opt/l/a b /b s /s"));
    EXPECT_EQ(counter->writes, 1);
    EXPECT_EQ(names(), "protocols Generic_Library s a b c");
    EXPECT_EQ(normalList(), "a {$LIBS/a} b /b c /opt/l/c");

    // One left out.
    librarian->updateLibrariesMap(TclObject("a /opt/l/a c /opt/l/c s /s"));
    EXPECT_EQ(counter->writes, 2);
    EXPECT_EQ(normalList(), "a {$LIBS/a} c /opt/l/c");

    // A moved normal library takes its new path.
    librarian->updateLibrariesMap(TclObject("a /elsewhere c /opt/l/c s /s"));
    EXPECT_EQ(normalList(), "a /elsewhere c /opt/l/c");

    // A standard library reported with another path becomes normal.
    librarian->updateLibrariesMap(TclObject("a /elsewhere c /opt/l/c s /moved"));
    EXPECT_EQ(librarian->getLibraryKind(String("s")), NORMAL_LIBRARY);
    EXPECT_EQ(tcl_test::text(librarian->getStandardLibrariesKeyedList()), "");
    EXPECT_EQ(normalList(), "a /elsewhere c /opt/l/c s /moved");
}

TEST_F(LibrarianTest, AStandardLibraryLeftOutRebuildsTheStandardOnes) {
    setLibraries({{"a", "/a"}}, {{"s", "/s"}, {"t", "/t"}});
    // "t" is not reported: the standard libraries are read again (from the
    // document, which still has both), and the normal list is written.
    librarian->updateLibrariesMap(TclObject("a /a s /s"));
    EXPECT_EQ(names(), "protocols Generic_Library s t a");
    EXPECT_EQ(normalList(), "a /a");
    // Builtin and empty names and repeated names are skipped.
    librarian->updateLibrariesMap(TclObject("{} /x protocols /y a /a a /other s /s t /t"));
    EXPECT_EQ(names(), "protocols Generic_Library s t a");
}

TEST_F(LibrarianTest, UnresolvedLibrariesKeepKnownFormalPaths) {
    setLibraries({{"a", "$LIBS/a"}});
    librarian->addUnresolvedLibraries(TclObject("a /ignored b /opt/l/a c /new {} /x protocols /p"));
    EXPECT_EQ(names(), "protocols Generic_Library a b c");
    EXPECT_EQ(librarian->getLibraryFormalPath(String("b")), "$LIBS/a");
    EXPECT_EQ(librarian->getLibraryFormalPath(String("c")), "/new");
    EXPECT_EQ(normalList(), "a {$LIBS/a} b {$LIBS/a} c /new");
    // setNormalLibrariesMap writes the model, the lists follow at the next
    // update.
    librarian->setNormalLibrariesMap(TclObject("z /z"));
    EXPECT_EQ(normalList(), "z /z");
    EXPECT_TRUE(librarian->isLibraryNormal(String("a")));
    librarian->updateNormalLibraries();
    EXPECT_EQ(names(), "protocols Generic_Library z");
}

TEST_F(LibrarianTest, CollectingNamesStopsWhenRefused) {
    setLibraries({{"n", "/n"}}, {{"s", "/s"}});
    struct Refuse : _jyx_telva_utl::Collector<String> {
        bool collect(String name) override {
            seen.push_back(name.c_str());
            return seen.size() < 2;
        }
        std::vector<std::string> seen;
    } refuse;
    EXPECT_FALSE(librarian->collectLibraryNames(refuse));
    EXPECT_EQ(refuse.seen, (std::vector<std::string>{"protocols", "Generic_Library"}));
}

TEST_F(LibrarianTest, UpdateDropsTheRootOfTheRegisteredManager) {
    setLibraries({});
    ASSERT_NE(manager->getAFSRootNode(), nullptr);
    EXPECT_TRUE(manager->hasRootNode());
    librarian->update();
    EXPECT_FALSE(manager->hasRootNode());
}

}  // namespace
}  // namespace library_test
