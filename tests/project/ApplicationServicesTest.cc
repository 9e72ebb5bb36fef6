// The application's services on the main document: show requests and their
// counters, the current main window's document, the project-name map, and
// the user's start-up script. The main document is the process's: each
// test builds it in a child process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/DocumentManager.h"
#include "document/ui/ApplicationInterfaces.h"
#include "project/ProjectTestSupport.h"
#include "support/ProcessTestSupport.h"

namespace project_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using AppInterfaces = _jyx_telva_v2::Interfaces;

// Each test calls buildMain and the service functions inside the lambda given to runInChild, since
// the main document, the Tcl interpreter and the environment they change belong to the process.
// The two helpers below supply what the tests share: a built main document and its variables as
// text.
class ApplicationServicesTest : public ProjectTest {
  protected:
    // The main document can be reached before this call, but its variables come into being with
    // doBuild. A test that checks behaviour without them has to make its calls before buildMain.
    Document* buildMain() {
        Document* main = Document::getMainDocument();
        WorkspaceBuilder(main, dir.path("work")).doBuild(nullptr);
        return main;
    }
    std::string value(Document* main, const _jyx_telva_object::InterfaceID& id) {
        auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(main->getModel(id));
        return model != nullptr ? model->getValue().getString() : "<none>";
    }
};

TEST_F(ApplicationServicesTest, ShowRequestsCountEachCall) {
    writeText(dir.path("shown.cpp"), "");
    EXPECT_CHILD_OK(testsupport::runInChild([&] {
        // Without the main document's variables nothing happens.
        AppInterfaces::showFile(String(dir.path("shown.cpp").c_str()), TclObject("12"));
        AppInterfaces::showMainWindow();
        Document* main = buildMain();
        // The "0" expected next covers two calls: this one, whose file does not exist on disk, and
        // the earlier showFile made before buildMain, which must not be counted afterwards.
        AppInterfaces::showFile(String(dir.path("missing.cpp").c_str()), TclObject("12"));
        EXPECT_EQ(value(main, AppInterfaces::FileToShowCounter), "0")
            << "a missing file is dropped";
        AppInterfaces::showFile(String(dir.path("shown.cpp").c_str()), TclObject("12 4"));
        EXPECT_EQ(value(main, AppInterfaces::FileToShow), dir.path("shown.cpp"));
        EXPECT_EQ(value(main, AppInterfaces::LineOrPositionToShow), "12 4");
        // The same file is asked for again with an empty position. The position must be
        // overwritten, so "12 4" gives way to "", and the counter must still rise from 1 to 2
        // although the file name did not change.
        AppInterfaces::showFile(String(dir.path("shown.cpp").c_str()), TclObject());
        EXPECT_EQ(value(main, AppInterfaces::LineOrPositionToShow), "");
        EXPECT_EQ(value(main, AppInterfaces::FileToShowCounter), "2");
        // Showing a file also raises the main window: two accepted files make 2 here, and the
        // plain showMainWindow call that follows makes 3.
        EXPECT_EQ(value(main, AppInterfaces::RaiseMainwidowCounter), "2");
        AppInterfaces::showMainWindow();
        AppInterfaces::saveSomeBuffers();
        AppInterfaces::saveSomeBuffers();
        EXPECT_EQ(value(main, AppInterfaces::RaiseMainwidowCounter), "3");
        EXPECT_EQ(value(main, AppInterfaces::SaveSomeBuffersCounter), "2");
        main->getModel(AppInterfaces::ProjectsNamesMap)->setValue(TclObject("/p/a.v2p A"));
        EXPECT_EQ(std::string(AppInterfaces::getProjectsNamesMap().getString()), "/p/a.v2p A");
    }));
}

// The lookup runs through a chain: the variable holds a widget name, the command of that name
// answers get_document_ID, and the answer is turned into a document. A break at any step must give
// null.
TEST_F(ApplicationServicesTest, TheCurrentMainWindowsDocument) {
    EXPECT_CHILD_OK(testsupport::runInChild([&] {
        EXPECT_EQ(AppInterfaces::getCurrentMainWindowDocument(), nullptr);
        Document* main = buildMain();
        Document* window = makeDocument(document_test::typeB(), "Window");
        struct Case {
            std::string answer;  // what the widget's command returns
            Document* expected;
        };
        // Only the first answer is the ID of a live document. The others are text that is no
        // number, a negative number, and a number that no document here has.
        const Case cases[] = {{std::to_string(window->getID()), window},
                              {"not a number", nullptr},
                              {"-3", nullptr},
                              {"99999", nullptr}};
        main->getModel(AppInterfaces::CurrentTopWindowWidgetName)->setValue(TclObject(".w"));
        for (const Case& c : cases) {
            // Defining .w again replaces the previous proc, so each case has its own answer. The
            // braces after return keep "not a number" one word, and a word other than
            // get_document_ID raises an error.
            run(("proc .w {word} {if {$word eq \"get_document_ID\"} {return {" + c.answer +
                 "}}; error $word}")
                    .c_str());
            EXPECT_EQ(AppInterfaces::getCurrentMainWindowDocument(), c.expected) << c.answer;
        }
    }));
}

// Three runs are made: a script that works, a variable that is set but empty, and a script that
// fails. Each has its own child, so what the call removes from the environment is still set in the
// parent.
TEST_F(ApplicationServicesTest, TheStartupScript) {
    writeText(dir.path("good.tcl"), "set ::started [info exists ::env(V2_TCL_STARTUP_FILE)]\n");
    writeText(dir.path("bad.tcl"), "set x 1\nerror {startup went wrong}\n");
    testsupport::ScopedEnv other("TELVA_TCL_STARTUP_FILE", "/anything");
    {
        // The inner block ends this setting before the next one begins; TELVA_TCL_STARTUP_FILE,
        // set outside, lasts through all three runs.
        testsupport::ScopedEnv file("V2_TCL_STARTUP_FILE", dir.path("good.tcl").c_str());
        EXPECT_CHILD_OK(testsupport::runInChild([&] {
            AppInterfaces::run_tcl_startup_file();
            EXPECT_EQ(run("set ::started"), "0") << "removed before the script runs";
            // getenv looks at the C environment and "info exists ::env(...)" at the interpreter's
            // view of it; the removal has to show in both.
            EXPECT_EQ(std::getenv("V2_TCL_STARTUP_FILE"), nullptr);
            EXPECT_EQ(std::getenv("TELVA_TCL_STARTUP_FILE"), nullptr);
            EXPECT_EQ(run("info exists ::env(TELVA_TCL_STARTUP_FILE)"), "0");
            // The marker is overwritten first, because a script sourced twice would set it back to
            // "0" and so give itself away.
            run("set ::started again");
            AppInterfaces::run_tcl_startup_file();
            EXPECT_EQ(run("set ::started"), "again") << "a second call sources nothing";
        }));
    }
    {
        // An empty value names no script, yet both variables must still be removed.
        testsupport::ScopedEnv file("V2_TCL_STARTUP_FILE", "");
        EXPECT_CHILD_OK(testsupport::runInChild([&] {
            AppInterfaces::run_tcl_startup_file();
            EXPECT_EQ(std::getenv("V2_TCL_STARTUP_FILE"), nullptr);
            EXPECT_EQ(std::getenv("TELVA_TCL_STARTUP_FILE"), nullptr);
        }));
    }
    testsupport::ScopedEnv file("V2_TCL_STARTUP_FILE", dir.path("bad.tcl").c_str());
    testsupport::ChildResult failed =
        testsupport::runInChild([&] { AppInterfaces::run_tcl_startup_file(); });
    // A failing script ends the process with exit code 1, so the child's result is examined
    // directly instead of through EXPECT_CHILD_OK.
    EXPECT_TRUE(failed.exited() && failed.exitCode() == 1) << failed.describe();
    // The comparison is exact: the message follows the colon without a blank, and no Tcl stack
    // trace comes after it.
    EXPECT_EQ(failed.err, "Error in startup script:startup went wrong\n");
}

}  // namespace
}  // namespace project_test
