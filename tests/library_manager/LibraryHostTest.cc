// The host operation and the main document's library lists: the
// installation's libraries, the registration and the wiring.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/RecordReplay.h"
#include "library_manager/LibraryTestSupport.h"
#include "library_manager/MBUnit.h"
#include "support/ScopedEnv.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;
using _jyx_telva_directory_monitor::DirectoryMonitor;

// A plain TEST without the fixture, so it asks for the shared interpreter itself before it handles
// Tcl lists.
TEST(InstallationLibraries, EachFolderAsAFormalPathUnderTelvaRoot) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    testsupport::TempDir home;
    ::mkdir(home.path("libraries").c_str(), 0755);
    // Made out of alphabetical order, so the sorted result below can't come from creation order.
    // The blank in the third name checks that it stays one list element.
    for (const char* name : {"zeta", "alpha", "with blank"})
        ::mkdir(home.path(std::string("libraries/") + name).c_str(), 0755);
    // A plain file beside the folders must not turn up as a library.
    testsupport::writeFile(home.path("libraries/not_a_folder"), "");
    testsupport::ScopedEnv v2home("V2_HOME", home.path().c_str());
    // The variable stays unexpanded in the stored path. Tcl puts braces around an element with a
    // dollar sign or a blank, which is why "alpha" has none but its path does.
    EXPECT_EQ(tcl_test::text(getInstallationLibraries()),
              "alpha {$TELVA_ROOT/libraries/alpha} {with blank} {$TELVA_ROOT/libraries/with blank} "
              "zeta {$TELVA_ROOT/libraries/zeta}");
    testsupport::ScopedEnv root("TELVA_ROOT", nullptr);
    // TELVA_ROOT has no value here, so ensureTelvaRoot has to derive it from V2_HOME, the
    // temporary folder.
    ensureTelvaRoot();
    EXPECT_STREQ(std::getenv("TELVA_ROOT"), home.path().c_str());
    // No updateProcessEnviron call comes first: the path conversion must see the new value as soon
    // as ensureTelvaRoot returns.
    EXPECT_EQ(Librarian::convertFormalToActual(String("$TELVA_ROOT/libraries/alpha")),
              home.path("libraries/alpha").c_str());
    // An installation without libraries, and none at all.
    testsupport::TempDir bare;
    // This guard stacks on the earlier one for V2_HOME; they are destroyed in reverse order at the
    // end of the test.
    testsupport::ScopedEnv other("V2_HOME", bare.path().c_str());
    EXPECT_EQ(tcl_test::text(getInstallationLibraries()), "");
    testsupport::ScopedEnv none("V2_HOME", nullptr);
    EXPECT_EQ(tcl_test::text(getInstallationLibraries()), "");
}

class HostTest : public LibraryTest {
  protected:
    void TearDown() override {
        // Runs before the base teardown and closes what is still listed, so that no connection of
        // this test enters a count taken by a later one.
        run("foreach c [::Net::Ipc::connectionManager getConnections] {$c close}");
        LibraryTest::TearDown();
    }
};

TEST_F(HostTest, TheMainDocumentsListsShowTheExampleLibrary) {
    // The shared main document was built with the installation's list; the
    // fixture emptied it: set it as the builder made it.
    auto* standard = dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
        main->getModel(_jyx_telva_v2::Interfaces::StandardLibrariesMap));
    ASSERT_NE(standard, nullptr);
    // Written before the install, so the tree below comes from a list the document already holds,
    // not from a later change.
    standard->setValue(getInstallationLibraries());
    EXPECT_EQ(tcl_test::text(standard->getValue()), "example {$TELVA_ROOT/libraries/example}");
    installLibraryManager(main, Watching::Off);
    EXPECT_NE(LibraryManager::getLibraryManager(), nullptr);
    // Pointer comparisons: the registered objects must be the very models the document holds under
    // these IDs.
    EXPECT_EQ(LibraryManager::getLibrarian(), main->getModel(Librarian::ID));
    EXPECT_EQ(LibraryManager::getDirectoryMonitor(), main->getModel(DirectoryMonitor::ID));
    std::vector<std::string> units = findLines({"-kind", "mbunit|mifc_unit|schematics", "-tree"});
    // Sorted because the order of the units is not under test; the ports below are compared
    // unsorted, in the order bus, irq, clk.
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<std::string>{
                         "(library)example/(mbunit)cpu", "(library)example/(mbunit)memory",
                         "(library)example/(mifc_unit)uart", "(library)example/(schematics)dma"}));
    EXPECT_EQ(findLines({"example/cpu/(port)*"}),
              (std::vector<std::string>{"(library)example/(mbunit)cpu/(port)bus",
                                        "(library)example/(mbunit)cpu/(port)irq",
                                        "(library)example/(mbunit)cpu/(port)clk"}));
    auto* bus = dynamic_cast<const PortAFSNode*>(node("example/cpu/bus"));
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->getPortSubKind(), PortAFSNode::MASTER_PORT);
    // The standard mark belongs to the library node; a port beneath it does not report it.
    EXPECT_TRUE(bus->isStandard() == false && node("example")->isStandard());
}

TEST_F(HostTest, TheWiringWithoutWatching) {
    std::string library = makeLibrary("lib");
    write(library + "/a.mb");
    setList(_jyx_telva_v2::Interfaces::LibrariesMap, {{"lib", library}});
    // Baseline for the comparison at the end of the test.
    int connections =
        TclObject(run("::Net::Ipc::connectionManager getConnections").c_str()).getElementCount();
    // Built with recording held: the state goes off and comes back.
    bool recordingDuringInstall;
    struct Spy : _jyx_telva_document::RecordReplayListener {
        void fire(const _jyx_telva_document::RecordingStateChangedEvent& event) override {
            states.push_back(event.enabled);
        }
        std::vector<bool> states;
    };
    _jyx_telva_object::ObjRef<Spy> spy(new Spy);
    _jyx_telva_document::RecordReplay::getModelSingleton()->addListener(spy);
    LibraryManager* installed = installLibraryManager(main, Watching::Off);
    // Removed right after the install so that later changes add nothing; the ObjRef keeps the spy
    // alive for reading its states.
    _jyx_telva_document::RecordReplay::getModelSingleton()->removeListener(spy);
    // States of {false, true} give false and pass. With no event at all the result is true, so the
    // check fails, and front() is not called on an empty vector.
    recordingDuringInstall = spy->states.empty() || spy->states.front();
    EXPECT_FALSE(recordingDuringInstall);
    ASSERT_EQ(installed, LibraryManager::getLibraryManager());
    auto* monitor = dynamic_cast<DirectoryMonitor*>(main->getModel(DirectoryMonitor::ID));
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->getDirectories().isNull()) << "nothing watched, nothing started";
    // This lookup also builds the tree whose presence is asserted before the list changes.
    EXPECT_EQ(findLines({"lib/*"}), (std::vector<std::string>{"(library)lib/(mbunit)a"}));

    // A change of a list: the Librarian reads it and the tree is dropped.
    std::string other = makeLibrary("other");
    ASSERT_TRUE(installed->hasRootNode());
    // No update is called by hand: the write alone must reach the Librarian and drop the tree.
    setList(_jyx_telva_v2::Interfaces::StandardLibrariesMap, {{"other", other}});
    EXPECT_FALSE(installed->hasRootNode());
    EXPECT_EQ(tcl_test::text(LibraryManager::getLibrarian()->getLibrariesNames()),
              "protocols Generic_Library other lib");
    // A change the monitor reports drops the tree too.
    ASSERT_NE(installed->getAFSRootNode(), nullptr);
    // Called directly in place of a real report. The tree had to be fetched again first, since the
    // list change had already dropped it.
    monitor->on_update(TclObject("anything"));
    EXPECT_FALSE(installed->hasRootNode());
    int now =
        TclObject(run("::Net::Ipc::connectionManager getConnections").c_str()).getElementCount();
    EXPECT_EQ(now, connections);
}

}  // namespace
}  // namespace library_test
