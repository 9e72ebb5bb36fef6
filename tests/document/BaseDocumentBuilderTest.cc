// The application builder base: what each support flag brings, the parent's
// window for dialogs, the main-window and view helpers, and the help topics
// and about commands.
#include <gtest/gtest.h>

#include <string>

#include "document/DocumentTestSupport.h"
#include "document/tcl/StandardCommands.h"
#include "document/tcl/Variables.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "utl/Collector.h"

namespace {

using namespace document_test;
using _jyx_telva_document::tcl::HelpCommand;
using _jyx_telva_document::tcl::Variables;
using _jyx_telva_v2::ui::BaseDocumentBuilder;
using _jyx_telva_v2::ui::Interfaces;
using tcl_test::TclObject;

// A builder with the given support flags.
class FlagBuilder : public BaseDocumentBuilder {
  public:
    // The workspace is built here and not in the base constructor because virtual calls made there
    // would not reach the overrides below. By this point flags is set, so the overrides can read
    // it.
    FlagBuilder(Document* document, unsigned flags) : BaseDocumentBuilder(document), flags(flags) {
        buildDocumentWorkspace();
    }
    // Each flag is one bit, so flags can be added up; 31 turns on all five.
    enum { kTitle = 1, kWindowList = 2, kStatusLine = 4, kDialog = 8, kHelp = 16 };

  protected:
    bool hasTitleSupport() override { return (flags & kTitle) != 0; }
    bool hasWindowListSupport() override { return (flags & kWindowList) != 0; }
    bool hasStatusLineSupport() override { return (flags & kStatusLine) != 0; }
    bool hasDialogCommandSupport() override { return (flags & kDialog) != 0; }
    bool hasHelpSupport() override { return (flags & kHelp) != 0; }

  private:
    unsigned flags;
};

// The fixture replaces the Tcl window procedures by ones that append their name and arguments to
// ::calls, so no window is needed. Tests build a document, change its model variables with set,
// and read the effects back through model and calls.
class BaseDocumentBuilderTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        run("set ::calls {}; namespace eval ::UI {}\n"
            "proc ::UI::raiseWindow {args} {lappend ::calls [list raise {*}$args]}\n"
            "proc ::UI::create_help_about {args} {lappend ::calls [list about {*}$args]}");
    }
    // The builder is a temporary that is gone after the statement. Whatever the tests check
    // afterwards has to live in the document.
    Document* build(unsigned flags, Document* parent = nullptr) {
        Document* document = makeDocument(typeA(), "Window");
        FlagBuilder(document, flags).doBuild(parent);
        return document;
    }
    // The document's own names, sorted.
    std::string names(Document* document) {
        struct Names : _jyx_telva_utl::OutIterator<String> {
            void push(String name) override { list << name; }
            TclObject list;
        } names;
        // The document may report a name more than once, so the list is sorted and made unique. A
        // repeated name therefore does not show up in these tests.
        document->getKnownInterfaceNames_WithRepetitions(names);
        return tcl_test::text(names.list.sort_unique());
    }
    std::string model(Document* document, const char* name) {
        TclObject value;
        value.getValueFromVariable(Variables::getModelVariableName(document, name));
        // Tells a variable that does not exist from one that is empty, which the tests rely on.
        return value.isNull() ? "<unset>" : value.getString();
    }
    void set(Document* document, const char* name, const char* value) {
        TclObject(value).setValueToVariable(Variables::getModelVariableName(document, name));
    }
    // Returns the logged calls and empties the log, so each check sees only what happened since
    // the one before.
    std::string calls() {
        std::string answer = run("set ::calls");
        run("set ::calls {}");
        return answer;
    }
};

// The row for 0 is the base set, and each other row is that set plus what its flag adds. An exact
// comparison also catches a name that turns up under the wrong flag.
TEST_F(BaseDocumentBuilderTest, EachFlagBringsItsVariablesAndCommands) {
    const struct {
        unsigned flags;
        const char* names;
    } cases[] = {
        {0, "DocumentBuilt RaiseMainWindowCommand WidgetName"},
        {FlagBuilder::kTitle, "DocumentBuilt RaiseMainWindowCommand Title WidgetName"},
        {FlagBuilder::kWindowList, "DocumentBuilt RaiseMainWindowCommand WidgetName WindowList"},
        {FlagBuilder::kStatusLine, "DocumentBuilt ErrorMessage RaiseMainWindowCommand WidgetName"},
        {FlagBuilder::kDialog,
         "DocumentBuilt HideWindowCommand OKCommand ParentWidgetName RaiseMainWindowCommand "
         "WidgetName"},
        {FlagBuilder::kHelp,
         "AboutCommand DocumentBuilt HelpCommand HelpTopic HelpTopicsCommand "
         "RaiseMainWindowCommand WidgetName"},
    };
    for (const auto& c : cases) {
        Document* document = build(c.flags);
        EXPECT_EQ(names(document), c.names) << c.flags;
        EXPECT_EQ(model(document, "WidgetName"), "") << c.flags;
    }
    // 31 is 1 + 2 + 4 + 8 + 16. With all flags on, the help topic starts at the opening screen,
    // and LastCommandResult still does not exist.
    Document* all = build(31);
    EXPECT_EQ(model(all, "Title"), "");
    EXPECT_EQ(model(all, "WindowList"), "");
    EXPECT_EQ(model(all, "HelpTopic"), "TELVA_HELP_OPENING_SCREEN");
    EXPECT_EQ(model(all, "LastCommandResult"), "<unset>");
}

TEST_F(BaseDocumentBuilderTest, ADialogBelongsToItsParentsWindow) {
    Document* main = build(0);
    set(main, "WidgetName", ".main");
    // A dialog built with a parent has the parent's WidgetName as its ParentWidgetName; built
    // without one, the variable exists but is empty.
    EXPECT_EQ(model(build(FlagBuilder::kDialog, main), "ParentWidgetName"), ".main");
    EXPECT_EQ(model(build(FlagBuilder::kDialog), "ParentWidgetName"), "");
}

TEST_F(BaseDocumentBuilderTest, TheMainWindowHelpers) {
    Document* document = build(0);
    struct Extra : BaseDocumentBuilder {
        using BaseDocumentBuilder::BaseDocumentBuilder;
        // Starts with no main window but with .main as the top window. Setting the main window to
        // .main later makes the two equal, which is the case where selecting has nothing to do.
        void createOwnVariables() override {
            addTclStringVariable(Interfaces::MainWindowWidgetName, "MainWindowWidgetName", "");
            addTclStringVariable(Interfaces::CurrentTopWindowWidgetName,
                                 "CurrentTopWindowWidgetName", ".main");
        }
    };
    Document* window = makeDocument(typeB(), "Main");
    {
        // The inherited constructor does not build the workspace, so the test does it before
        // doBuild. The block ends the builder's life before the checks.
        Extra builder(window);
        builder.buildDocumentWorkspace();
        builder.doBuild(nullptr);
    }
    EXPECT_FALSE(Interfaces::raiseMainWindow(nullptr));
    EXPECT_FALSE(Interfaces::raiseMainWindow(document));  // no model
    EXPECT_FALSE(Interfaces::raiseMainWindow(window));    // empty
    EXPECT_EQ(calls(), "");
    set(window, "MainWindowWidgetName", ".main");
    EXPECT_FALSE(Interfaces::selectMainWindow(window));  // already the top window
    EXPECT_EQ(calls(), "");
    // The command raises the window even though it is already on top; only selectMainWindow
    // compares the two names first.
    window->getCommand("RaiseMainWindowCommand")->execute(window);
    EXPECT_EQ(calls(), "{raise .main}");
    set(window, "CurrentTopWindowWidgetName", ".other");
    // The top window is now another one, so selecting raises .main and reports true.
    EXPECT_TRUE(Interfaces::selectMainWindow(window));
    EXPECT_EQ(calls(), "{raise .main}");
}

TEST_F(BaseDocumentBuilderTest, TheConsoleAndCompilationViews) {
    struct Views : BaseDocumentBuilder {
        // The member console is set before the body runs, so createOwnVariables finds it ready
        // whichever build step calls it.
        Views(Document* d, bool console) : BaseDocumentBuilder(d), console(console) {
            buildDocumentWorkspace();
        }
        void createOwnVariables() override {
            addTclStringVariable(Interfaces::CurrentCompilationTab, "CurrentCompilationTab",
                                 "none");
            addTclBooleanVariable(Interfaces::ShowCompilationView, "ShowCompilationView", false);
            addTclBooleanVariable(Interfaces::HasConsole, "HasConsole", console);
        }
        bool console;
    };
    Document* without = makeDocument(typeA(), "NoConsole");
    Views(without, false).doBuild(nullptr);
    // Without a console the call reports false and changes nothing: the tab stays at none and the
    // view stays hidden.
    EXPECT_FALSE(Interfaces::showConsoleView(without));
    EXPECT_EQ(model(without, "CurrentCompilationTab"), "none");
    EXPECT_EQ(model(without, "ShowCompilationView"), "0");
    EXPECT_FALSE(Interfaces::showConsoleView(build(0)));  // no HasConsole at all

    Document* with = makeDocument(typeA(), "Console");
    Views(with, true).doBuild(nullptr);
    // Showing the console does two things: it selects the console tab and makes the compilation
    // view visible, since the tab is part of that view.
    EXPECT_TRUE(Interfaces::showConsoleView(with));
    EXPECT_EQ(model(with, "CurrentCompilationTab"), "console");
    EXPECT_EQ(model(with, "ShowCompilationView"), "1");
    EXPECT_TRUE(Interfaces::hideCompilationView(with));
    EXPECT_EQ(model(with, "ShowCompilationView"), "0");
    // The same view is shown again, this time with the tab emacs_compilation in place of console.
    EXPECT_TRUE(Interfaces::showCompilationView(with));
    EXPECT_EQ(model(with, "CurrentCompilationTab"), "emacs_compilation");
    EXPECT_EQ(model(with, "ShowCompilationView"), "1");
    EXPECT_FALSE(Interfaces::showCompilationView(nullptr));
    EXPECT_FALSE(Interfaces::hideCompilationView(nullptr));
}

// Replaces the document's help command by one that logs its topic.
class TopicLog : public HelpCommand {
  public:
    // Keeps a reference, so the log must outlive the command; the test declares it before the
    // command is added.
    explicit TopicLog(Log& log) : log(log) {}
    void run(Document*) override {
        // Logs a null topic as <null>, since a string cannot be made from a null pointer.
        log.push_back(TopicArg.get().c_str() != nullptr ? TopicArg.get().c_str() : "<null>");
    }
    Log& log;
};

TEST_F(BaseDocumentBuilderTest, HelpTopicsOpensTheOpeningScreenAndAboutShowsTheAboutWindow) {
    Document* document = build(FlagBuilder::kHelp);
    set(document, "HelpTopic", "SOMETHING_ELSE");
    Log topics;
    // Added under the same ID, so the builder's HelpTopicsCommand, which runs the help command,
    // reaches the logging one.
    document->addCommand(HelpCommand::ID, hold(new TopicLog(topics)));
    document->getCommand("HelpTopicsCommand")->execute(document);
    // The model's HelpTopic was set to another value first, so this shows that the command passes
    // the opening screen itself and does not take the topic from the model.
    EXPECT_EQ(topics, (Log{"TELVA_HELP_OPENING_SCREEN"}));
    EXPECT_EQ(HelpCommand::TopicArg.get().c_str(), nullptr);  // the binding ended
    document->getCommand("AboutCommand")->execute(document);
    // The log holds the about call alone, so HelpTopicsCommand called neither of the two window
    // procedures.
    EXPECT_EQ(calls(), "{about ::UI::HelpAbout}");
}

}  // namespace
