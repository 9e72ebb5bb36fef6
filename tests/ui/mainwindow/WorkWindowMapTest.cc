// The work-window map over a recording notebook: a Tcl command standing
// for the main window's widget that records every call with its exact
// words and answers as the script library's notebook does, and work-window
// commands answering get_document. Adding, listing, retitling, removing
// and closing work windows; the documents the builders make; the text sent
// to the consoles of the current main window, and the model builder's
// output on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "document/DocumentTestSupport.h"
#include "document/TopLevelDocumentsModel.h"
#include "document/tcl/StandardInterfaces.h"
#include "ui/mainwindow/ConsoleOutput.h"
#include "ui/mainwindow/MainWindowBuilders.h"
#include "ui/mainwindow/WorkWindowMap.h"
#include "utl/Exception.h"

namespace mainwindow_test {
namespace {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::mainwindow::Interfaces;
using _jyx_telva_v2::ui::mainwindow::MainWindowDocumentBuilder;
using _jyx_telva_v2::ui::mainwindow::ModelBuilderConsoleOutput;
using _jyx_telva_v2::ui::mainwindow::WorkWindowDocumentBuilder;
using _jyx_telva_v2::ui::mainwindow::WorkWindowMapEvent;
using _jyx_telva_v2::ui::mainwindow::WorkWindowMapListener;
using _jyx_telva_v2::ui::mainwindow::WorkWindowMapModel;
using document_test::Log;
using document_test::LoggingCommand;

// The recording notebook. ::calls holds one list per call, its words
// exactly; ::tabs the work windows in tab order. A work window .wN answers
// get_document with ::docOf.wN, which answers get_ID with the identifier
// the tab was made for (::answers can override what either returns).
// Unknown commands (the empty word among them) are recorded as calls too.
const char* const kNotebook = R"tcl(
set ::calls {}
set ::tabs {}
set ::failAdd 0
set ::made 0
set ::mainDocument -1
array set ::answers {}
rename ::unknown ::_originalUnknown
proc ::unknown {args} { lappend ::calls [linsert $args 0 UNKNOWN]; error "invalid command" }
proc .main {args} {
    if {[lindex $args 0] eq "get_document_ID"} { return $::mainDocument }
    lappend ::calls [linsert $args 0 .main]
    lassign $args component notebook method
    switch -- $method {
        add_workwindow {
            if {$::failAdd} { error "notebook refused" }
            set ww .w[incr ::made]
            makeWorkWindow $ww [lindex $args 4]
            lappend ::tabs $ww
            return $ww
        }
        get_tab_ids { return $::tabs }
        remove_workwindow {
            set i [lsearch -exact $::tabs [lindex $args 3]]
            if {$i >= 0} { set ::tabs [lreplace $::tabs $i $i] }
            return
        }
        update_title { return }
    }
    error "bad method $method"
}
proc makeWorkWindow {ww id} {
    interp alias {} $ww {} workWindowCall $ww
    interp alias {} ::docOf$ww {} documentCall $ww $id
}
proc workWindowCall {ww method args} {
    lappend ::calls [list $ww $method {*}$args]
    if {$method eq "get_document"} {
        if {[info exists ::answers($ww,document)]} { return $::answers($ww,document) }
        return ::docOf$ww
    }
    return
}
proc documentCall {ww id method} {
    if {[info exists ::answers($ww,id)]} { return $::answers($ww,id) }
    return $id
}
)tcl";

class CountingListener : public WorkWindowMapListener {
  public:
    void fire(const WorkWindowMapEvent&) override { ++count; }
    int count = 0;
};

class WorkWindowMapTest : public document_test::DocumentTest {
  protected:
    void SetUp() override {
        document_test::DocumentTest::SetUp();
        run(kNotebook);
        MainWindowDocumentBuilder builder;
        builder.doBuild(nullptr);
        main = builder.getDocument();
        hold(static_cast<Document*>(main));
        StandardInterfaces::setStringToModel(main, Interfaces::MainWindowWidgetName, ".main");
        model = WorkWindowMapModel::getModel(main);
        listener = hold(new CountingListener);
        if (model != nullptr) model->addListener(listener);
    }
    void TearDown() override {
        // The work-window documents hold themselves until closed.
        for (auto& window : built)
            if (window != nullptr)
                DocumentManager::runCommand(window, Interfaces::OnDestroyWorkWindow);
        built.clear();
        main = nullptr;
        document_test::DocumentTest::TearDown();
    }

    // The calls recorded since the last clear, one line each. The
    // framework's own calls of the script library's ::Document:: procedures
    // (not loaded here: the variable models' traces) are left out.
    std::vector<std::string> calls() {
        std::vector<std::string> lines;
        TclObject list = TclObject::evalString("set ::calls");
        for (int i = 0; i < list.getElementCount(); ++i) {
            std::string line = list.getElement(i).getString();
            if (line.rfind("UNKNOWN ::Document::", 0) != 0) lines.push_back(line);
        }
        return lines;
    }
    void clearCalls() { run("set ::calls {}"); }

    // A work window added with a builder; its document is kept by the test.
    std::string add(const char* title) {
        WorkWindowDocumentBuilder builder{String(title)};
        String ww = model->addWorkWindow(String(title), builder);
        // The owner of the notebook names the work window in its document,
        // as the script library's work window does.
        if (Document* document = keepBuilt(builder.getDocument()))
            StandardInterfaces::setStringToModel(document, Interfaces::WorkWindowWidgetName,
                                                 ww.c_str());
        return ww.isNull() ? "<null>" : ww.c_str();
    }
    Document* documentOf(const std::string& ww) { return model->getDocument(String(ww.c_str())); }

    // Holds a built work-window document to the end of the test.
    Document* keepBuilt(Document* document) {
        if (document == nullptr) return nullptr;
        built.emplace_back(document);
        return hold(document);
    }

    // What the logging commands record; lives as long as they do (the
    // fixture's end runs the closing commands of the documents again).
    Log log;
    std::vector<_jyx_telva_object::WeakObjRef<Document>> built;
    ObjRef<Document> main;
    WorkWindowMapModel* model = nullptr;
    CountingListener* listener = nullptr;
};

TEST_F(WorkWindowMapTest, TheMainWindowDocumentAndItsModel) {
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(&main->getType(), &Interfaces::DocumentTypeMainWindow);
    EXPECT_EQ(model->getMainWindowDocument(), main.operator->());
    EXPECT_EQ(WorkWindowMapModel::getModel(nullptr), nullptr);
    // A document with something else under the identifier has no model.
    Document* other = makeDocument(document_test::typeA(), "Other");
    other->addModel(WorkWindowMapModel::ID, hold(new document_test::PlainModel));
    EXPECT_EQ(WorkWindowMapModel::getModel(other), nullptr);
    for (const char* name : {"MainWindowWidgetName", "WorkWindowWidgetName", "Title"})
        EXPECT_NE(main->getModel(name), nullptr) << name;
    EXPECT_EQ(main->getModel("WorkWindowMapModel"), model);
}

TEST_F(WorkWindowMapTest, AddingMakesTheTabWithItsExactWords) {
    ASSERT_NE(model, nullptr);
    // Texts a spliced script would run or split: each stays one word.
    const char* titles[] = {"plain", "two words",   "[exit 3]",    "$env(HOME)",
                            "a;b",   "{unbalanced", "back\\slash", ""};
    int expectedNotices = 0;
    for (const char* title : titles) {
        clearCalls();
        WorkWindowDocumentBuilder builder{String(title)};
        String ww = model->addWorkWindow(String(title), builder);
        Document* document = keepBuilt(builder.getDocument());
        ASSERT_NE(document, nullptr) << title;
        ++expectedNotices;
        ASSERT_EQ(calls().size(), 1u) << title;
        TclObject words(calls()[0].c_str());
        ASSERT_EQ(words.getElementCount(), 6) << calls()[0];
        EXPECT_EQ(std::string(words.getElement(0).getString()), ".main");
        EXPECT_EQ(std::string(words.getElement(1).getString()), "run_component_command");
        EXPECT_EQ(std::string(words.getElement(2).getString()), "notebook");
        EXPECT_EQ(std::string(words.getElement(3).getString()), "add_workwindow");
        EXPECT_EQ(std::string(words.getElement(4).getString()), title);
        EXPECT_EQ(words.getElement(5).getInteger(-2), document->getID());
        EXPECT_EQ(listener->count, expectedNotices) << title;
        // The answer is the work window, whose document is the one built.
        ASSERT_FALSE(ww.isNull());
        EXPECT_EQ(documentOf(ww.c_str()), document);
        EXPECT_EQ(&document->getType(), &Interfaces::DocumentTypeWorkWindow);
        EXPECT_EQ(std::string(
                      StandardInterfaces::getStringFromModel(document, Interfaces::Title).c_str()),
                  title);
    }
    EXPECT_EQ(run("llength $::tabs"), "8");
}

TEST_F(WorkWindowMapTest, AddingTellsTheListenersEvenWhenTheNotebookRefuses) {
    ASSERT_NE(model, nullptr);
    run("set ::failAdd 1");
    EXPECT_EQ(add("refused"), "<null>");
    EXPECT_EQ(listener->count, 1);
    EXPECT_EQ(calls().size(), 1u);
    // A main window whose widget variable is gone: the call has an empty
    // first word, fails, and the listeners are still told.
    run("set ::failAdd 0");
    main->removeModel(Interfaces::MainWindowWidgetName);
    clearCalls();
    EXPECT_EQ(add("no widget"), "<null>");
    EXPECT_EQ(listener->count, 2);
    ASSERT_EQ(calls().size(), 1u);
    const std::string prefix =
        "UNKNOWN {} run_component_command notebook add_workwindow {no widget} ";
    EXPECT_EQ(calls()[0].substr(0, prefix.size()), prefix);
}

TEST_F(WorkWindowMapTest, NothingOnceTheMainWindowIsGone) {
    ASSERT_NE(model, nullptr);
    ObjRef<WorkWindowMapModel> kept(model);
    clearCalls();
    int before = listener->count;
    // Dropped: the model's weak reference reads null after the pass.
    held.clear();
    held.emplace_back(listener);
    main = nullptr;
    _jyx_telva_object::Finalizer::run();
    ASSERT_EQ(kept->getMainWindowDocument(), nullptr);
    WorkWindowDocumentBuilder builder{String("after")};
    EXPECT_TRUE(kept->addWorkWindow(String("after"), builder).isNull());
    EXPECT_TRUE(kept->getKeys().isNull());
    kept->updateTitle(String(".w1"), String("t"));
    kept->removeWorkWindow(String(".w1"), true);
    kept->onCloseAllWorkWindows();
    kept->setCurrentWorkWindow(String(".w1"));
    EXPECT_EQ(listener->count, before);
    EXPECT_TRUE(calls().empty());
}

TEST_F(WorkWindowMapTest, TheDocumentOfAWorkWindow) {
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(add("one"), ".w1");
    Document* document = documentOf(".w1");
    ASSERT_NE(document, nullptr);
    struct Case {
        const char* name;
        const char* documentAnswer;  // get_document's answer (null: ::docOf.w1)
        const char* idAnswer;        // get_ID's answer (null: the tab's)
        bool found;
        size_t calls;  // recorded calls (work-window calls only)
    };
    // clang-format off
    const Case cases[] = {
        {".w1",      nullptr,        nullptr, true,  1},
        {"",         nullptr,        nullptr, false, 0},
        {".missing", nullptr,        nullptr, false, 1},  // UNKNOWN .missing get_document
        {".w1",      "::noSuchCmd",  nullptr, false, 2},  // then UNKNOWN ::noSuchCmd get_ID
        {".w1",      nullptr,        "abc",   false, 1},
        {".w1",      nullptr,        "-1",    false, 1},
        {".w1",      nullptr,        "9999",  false, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        run("array unset ::answers");
        if (c.documentAnswer != nullptr)
            run(("set ::answers(.w1,document) " + std::string(c.documentAnswer)).c_str());
        if (c.idAnswer != nullptr)
            run(("set ::answers(.w1,id) " + std::string(c.idAnswer)).c_str());
        clearCalls();
        Document* found = model->getDocument(String(c.name));
        EXPECT_EQ(found, c.found ? document : nullptr) << c.name << " " << c.idAnswer;
        EXPECT_EQ(calls().size(), c.calls) << c.name;
    }
    // A null name asks nothing.
    clearCalls();
    EXPECT_EQ(model->getDocument(String()), nullptr);
    EXPECT_TRUE(calls().empty());
}

TEST_F(WorkWindowMapTest, ListingKeysAndDocumentsInTabOrder) {
    ASSERT_NE(model, nullptr);
    add("one");
    add("two");
    add("three");
    // A tab the notebook lists whose document cannot be found.
    run("lappend ::tabs .stranger");
    struct Names : _jyx_telva_utl::OutIterator<String> {
        std::vector<std::string> names;
        void push(String name) override { names.push_back(name.c_str()); }
    } names;
    model->getWorkWindows(names);
    EXPECT_EQ(names.names, (std::vector<std::string>{".w1", ".w2", ".w3", ".stranger"}));
    struct Documents : _jyx_telva_utl::OutIterator<Document*> {
        std::vector<Document*> documents;
        void push(Document* document) override { documents.push_back(document); }
    } documents;
    model->getWorkWindows(documents);
    ASSERT_EQ(documents.documents.size(), 4u);
    EXPECT_EQ(documents.documents[0], documentOf(".w1"));
    EXPECT_EQ(documents.documents[2], documentOf(".w3"));
    EXPECT_NE(documents.documents[0], nullptr);
    EXPECT_EQ(documents.documents[3], nullptr) << "null included";
    EXPECT_EQ(std::string(model->getKeys().getString()), ".w1 .w2 .w3 .stranger");
}

TEST_F(WorkWindowMapTest, RetitleAndTheCurrentWorkWindow) {
    ASSERT_NE(model, nullptr);
    add("one");
    clearCalls();
    model->updateTitle(String(), String("ignored"));
    EXPECT_TRUE(calls().empty()) << "a null name makes no call";
    model->updateTitle(String(".w1"), String("new [title] $x;"));
    model->updateTitle(String(".w1"), String());
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  ".main run_component_command notebook update_title .w1 {new [title] $x;}",
                  ".main run_component_command notebook update_title .w1 {}"}));
    model->setCurrentWorkWindow(String(".w1"));
    EXPECT_EQ(
        std::string(
            StandardInterfaces::getStringFromModel(main, Interfaces::WorkWindowWidgetName).c_str()),
        ".w1");
    model->setCurrentWorkWindow(String());
    EXPECT_EQ(
        std::string(
            StandardInterfaces::getStringFromModel(main, Interfaces::WorkWindowWidgetName).c_str()),
        "");
}

TEST_F(WorkWindowMapTest, ClosingRunsTheCommandsInOrder) {
    ASSERT_NE(model, nullptr);
    struct Case {
        bool force;
        bool queryEnabled;
        bool queryThrows;
        Log expected;
    };
    // clang-format off
    const Case cases[] = {
        {false, true,  false, {"query", "subwindows", "destroy"}},
        {true,  true,  false, {"subwindows", "destroy"}},
        {false, false, false, {"subwindows", "destroy"}},  // not enabled: skipped
        {false, true,  true,  {"query", "subwindows", "destroy"}},  // its failure stops nothing
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string ww = add("closing");
        Document* document = documentOf(ww);
        ASSERT_NE(document, nullptr);
        log.clear();
        auto* query = hold(new LoggingCommand(log, "query"));
        if (!c.queryEnabled) query->setEnabled(false);
        if (c.queryThrows)
            query->body = [](Document*) {
                _jyx_telva_utl::Exception::throwException(String("the query failed"));
            };
        document->addCommand(Interfaces::QueryCloseWorkWindow, query);
        document->addCommand(Interfaces::RemoveSubWindows,
                             hold(new LoggingCommand(log, "subwindows")));
        auto* destroy = hold(new LoggingCommand(log, "destroy"));
        // Still the builder's work: the document's hold on itself released.
        destroy->body = [](Document* d) {
            WorkWindowDocumentBuilder::OnDestroyWorkWindowCommand::singleton()->run(d);
        };
        document->addCommand(Interfaces::OnDestroyWorkWindow, destroy);
        model->onCloseWorkWindow(String(ww.c_str()), c.force);
        std::vector<std::string> names;
        for (const std::string& entry : log) names.push_back(entry.substr(0, entry.find('@')));
        EXPECT_EQ(names, c.expected) << "force " << c.force;
        EXPECT_FALSE(WorkWindowDocumentBuilder::isHeld(document));
    }
    // A work window without a document: nothing runs, no error.
    model->onCloseWorkWindow(String(".stranger"), false);
}

TEST_F(WorkWindowMapTest, CloseAllQueriesOnceOnlyWithWindowsAndLeavesTheTabs) {
    ASSERT_NE(model, nullptr);
    main->addCommand(Interfaces::QueryCloseAllWorkWindows, hold(new LoggingCommand(log, "all")));
    model->onCloseAllWorkWindows();
    EXPECT_TRUE(log.empty()) << "no work window, no query";

    for (const char* title : {"one", "two"}) {
        std::string ww = add(title);
        Document* document = documentOf(ww);
        document->addCommand(Interfaces::QueryCloseWorkWindow,
                             hold(new LoggingCommand(log, ("query" + ww).c_str())));
        document->addCommand(Interfaces::RemoveSubWindows,
                             hold(new LoggingCommand(log, ("sub" + ww).c_str())));
    }
    int notices = listener->count;
    clearCalls();
    model->onCloseAllWorkWindows();
    std::vector<std::string> names;
    for (const std::string& entry : log) names.push_back(entry.substr(0, entry.find('@')));
    // The forced closes never ask the work windows themselves.
    EXPECT_EQ(names, (std::vector<std::string>{"all", "sub.w1", "sub.w2"}));
    EXPECT_EQ(run("set ::tabs"), ".w1 .w2") << "the tabs stay";
    for (const std::string& call : calls())
        EXPECT_EQ(call.find("remove_workwindow"), std::string::npos) << call;
    EXPECT_EQ(listener->count, notices);
}

TEST_F(WorkWindowMapTest, RemovingClosesThenRemovesTheTabThenTells) {
    ASSERT_NE(model, nullptr);
    ObjRef<Document> document;
    {
        WorkWindowDocumentBuilder builder{String("removed")};
        model->addWorkWindow(String("removed"), builder);
        document = builder.getDocument();
    }
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(WorkWindowDocumentBuilder::isHeld(document));
    auto* query = hold(new LoggingCommand(log, "query"));
    query->body = [&](Document*) {
        // Still a tab while the closing commands run.
        log.push_back("tabs " + run("set ::tabs"));
    };
    document->addCommand(Interfaces::QueryCloseWorkWindow, query);
    int notices = listener->count;
    clearCalls();
    model->removeWorkWindow(String(".w1"), false);
    EXPECT_EQ(log, (Log{"query@DocumentTypeWorkWindow", "tabs .w1"}));
    EXPECT_EQ(calls(), (std::vector<std::string>{".w1 get_document",
                                                 ".main run_component_command notebook "
                                                 "remove_workwindow .w1"}));
    EXPECT_EQ(listener->count, notices + 1);
    EXPECT_EQ(run("set ::tabs"), "");
    // The builder's OnDestroyWorkWindow released the document's hold on
    // itself: it ends with the last outside reference.
    EXPECT_FALSE(WorkWindowDocumentBuilder::isHeld(document));
    _jyx_telva_object::WeakObjRef<Document> weak(document.operator->());
    document = nullptr;
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(static_cast<Document*>(weak), nullptr);
}

TEST_F(WorkWindowMapTest, TheWorkWindowDocument) {
    ASSERT_NE(model, nullptr);
    // The main window's own values are not copied into the work window.
    StandardInterfaces::setStringToModel(main, Interfaces::WorkWindowWidgetName, ".current");
    StandardInterfaces::setStringToModel(main, Interfaces::Title, "Main title");
    Document* simulation = makeDocument(document_test::typeB(), "Simulation");
    WorkWindowDocumentBuilder builder(String("Run 1"), simulation, document_test::typeB(),
                                      "DocumentTypeSimulation");
    model->addWorkWindow(String("Run 1"), builder);
    Document* window = keepBuilt(builder.getDocument());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isChildOf(main));
    // clang-format off
    const std::pair<const char*, const char*> values[] = {
        {"WorkWindowWidgetName",  ""},
        {"Title",                 "Run 1"},
        {"HasConsole",            "1"},
        {"CurrentCompilationTab", "console"},
        {"ShowCompilationView",   "0"},
    };
    // clang-format on
    for (const auto& v : values) {
        auto* variable =
            dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(window->getModel(v.first));
        const Document* where = nullptr;
        window->getModel(v.first, &where);
        ASSERT_NE(variable, nullptr) << v.first;
        EXPECT_EQ(where, window) << v.first << " is the work window's own";
        EXPECT_EQ(std::string(variable->getValue().getString()), v.second) << v.first;
    }
    EXPECT_EQ(WorkWindowDocumentBuilder::getHeldDocument(window, document_test::typeB()),
              simulation);
    EXPECT_EQ(window->getModel("DocumentTypeSimulation"), window->getModel(document_test::typeB()));
    EXPECT_NE(window->getCommand(Interfaces::OnDestroyWorkWindow), nullptr);
    EXPECT_EQ(WorkWindowDocumentBuilder::getHeldDocument(main, document_test::typeB()), nullptr);
    EXPECT_FALSE(WorkWindowDocumentBuilder::isHeld(main));
    // Its console view is shown by the base helper.
    EXPECT_TRUE(Interfaces::showConsoleView(window));
    EXPECT_TRUE(StandardInterfaces::getBooleanFromModel(window, Interfaces::ShowCompilationView));
    // OnDestroyWorkWindow through the document manager, twice: harmless.
    EXPECT_TRUE(DocumentManager::runCommand(window, Interfaces::OnDestroyWorkWindow));
    EXPECT_TRUE(DocumentManager::runCommand(window, Interfaces::OnDestroyWorkWindow));
    EXPECT_FALSE(WorkWindowDocumentBuilder::isHeld(window));
}

// ---- Consoles: the current main window is read from the main document, so
// every case runs in a process of its own (OWN_PROCESS).

class ConsoleTest : public WorkWindowMapTest {
  protected:
    void SetUp() override {
        WorkWindowMapTest::SetUp();
        struct MainBuilder : _jyx_telva_document::tcl::DocumentBuilder {
            MainBuilder() : DocumentBuilder(Document::getMainDocument()) {
                buildDocumentWorkspace();
            }
            void createVariables() override {
                DocumentBuilder::createVariables();
                addTclStringVariable(_jyx_telva_v2::Interfaces::CurrentTopWindowWidgetName,
                                     "CurrentTopWindowWidgetName", "");
            }
        };
        MainBuilder().doBuild(nullptr);
    }
    void makeCurrent() {
        StandardInterfaces::setStringToModel(Document::getMainDocument(),
                                             _jyx_telva_v2::Interfaces::CurrentTopWindowWidgetName,
                                             ".main");
        run(("set ::mainDocument " + std::to_string(main->getID())).c_str());
    }
    // The console calls recorded (the calls that find the main window, its
    // work windows and their documents left out).
    std::vector<std::string> consoleCalls() {
        std::vector<std::string> lines;
        for (const std::string& call : calls())
            if (call.find("get_document") == std::string::npos &&
                call.find("get_tab_ids") == std::string::npos)
                lines.push_back(call);
        return lines;
    }
};

TEST_F(ConsoleTest, TextGoesToEveryWorkWindowWithTheErrorFlag) {
    ASSERT_NE(model, nullptr);
    add("one");
    add("two");
    makeCurrent();
    struct Case {
        const char* text;
        bool error;
        const char* method;
    };
    // clang-format off
    const Case cases[] = {
        {"make: Entering directory\n", false, "accept_console_output"},
        {"error: [exec rm -rf /] $HOME;", true, "accept_console_error_output"},
        {"",                            false, "accept_console_output"},
    };
    // clang-format on
    for (const Case& c : cases) {
        clearCalls();
        Interfaces::printToConsole(String(c.text), c.error);
        std::vector<std::string> got = consoleCalls();
        ASSERT_EQ(got.size(), 2u) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            TclObject words(got[i].c_str());
            ASSERT_EQ(words.getElementCount(), 3) << got[i];
            EXPECT_EQ(std::string(words.getElement(0).getString()), i == 0 ? ".w1" : ".w2");
            EXPECT_EQ(std::string(words.getElement(1).getString()), c.method);
            EXPECT_EQ(std::string(words.getElement(2).getString()), c.text);
        }
    }
    // Each work window's console view is shown.
    for (const char* ww : {".w1", ".w2"}) {
        Document* document = documentOf(ww);
        EXPECT_TRUE(
            StandardInterfaces::getBooleanFromModel(document, Interfaces::ShowCompilationView));
        EXPECT_EQ(std::string(StandardInterfaces::getStringFromModel(
                                  document, Interfaces::CurrentCompilationTab)
                                  .c_str()),
                  "console");
    }
}

TEST_F(ConsoleTest, NothingWithoutACurrentMainWindowOrItsModel) {
    ASSERT_NE(model, nullptr);
    add("one");
    clearCalls();
    Interfaces::printToConsole(String("nobody"), false);
    EXPECT_TRUE(consoleCalls().empty()) << "no current main window";
    // A current main window whose document has no work-window map.
    Document* bare = makeDocument(document_test::typeA(), "Bare");
    StandardInterfaces::setStringToModel(Document::getMainDocument(),
                                         _jyx_telva_v2::Interfaces::CurrentTopWindowWidgetName,
                                         ".main");
    run(("set ::mainDocument " + std::to_string(bare->getID())).c_str());
    Interfaces::printToConsole(String("nobody"), true);
    EXPECT_TRUE(consoleCalls().empty()) << "no model";
    makeCurrent();
    Interfaces::printToConsole(String("somebody"), false);
    EXPECT_EQ(consoleCalls(), (std::vector<std::string>{".w1 accept_console_output somebody"}));
}

TEST_F(ConsoleTest, AWorkWindowWithoutItsDocumentGetsAnEmptyFirstWord) {
    ASSERT_NE(model, nullptr);
    add("one");
    // A document without "WorkWindowWidgetName" and without a console.
    Document* bare = makeDocument(document_test::typeA(), "Bare");
    run(("makeWorkWindow .bare " + std::to_string(bare->getID())).c_str());
    run("lappend ::tabs .bare .stranger");
    makeCurrent();
    clearCalls();
    Interfaces::printToConsole(String("text"), false);
    EXPECT_EQ(consoleCalls(), (std::vector<std::string>{".w1 accept_console_output text",
                                                        "UNKNOWN {} accept_console_output text",
                                                        "UNKNOWN {} accept_console_output text"}));
    // The bare document has no console: nothing of it changed.
    EXPECT_EQ(bare->getModel(Interfaces::ShowCompilationView), nullptr);
    EXPECT_TRUE(StandardInterfaces::getBooleanFromModel(documentOf(".w1"),
                                                        Interfaces::ShowCompilationView));
}

TEST_F(ConsoleTest, TheModelBuildersOutputReachesTheConsoles) {
    ASSERT_NE(model, nullptr);
    add("one");
    makeCurrent();
    clearCalls();
    auto* forwarder = hold(new ModelBuilderConsoleOutput);
    forwarder->fire(_jyx_telva_v2::dorvelin::ConsoleOutputEvent{String("DONE\n")});
    EXPECT_EQ(consoleCalls(), (std::vector<std::string>{".w1 accept_console_output {DONE\n}"}));
    EXPECT_EQ(ModelBuilderConsoleOutput::install(nullptr), nullptr);
}

}  // namespace
}  // namespace mainwindow_test
