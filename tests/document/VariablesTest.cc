// Document variable names, interface paths, the split of a variable name and
// the variable tracer.
#include <gtest/gtest.h>

#include <string>

#include "document/DocumentHolder.h"
#include "document/DocumentTestSupport.h"
#include "document/tcl/Variables.h"

namespace {

using namespace document_test;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::tcl::Variables;
using tcl_test::TclObject;

// File-scope identifiers shared by the tests below. A name and an identifier are separate things
// here: Title is registered under several names, and the models are added under the identifier,
// not under the name.
InterfaceID Title, Pane, Holder, Table;

// A null String becomes the visible word "<null>", so a missing result can't pass for an empty
// one, and the comparison is by content.
std::string text(const String& s) { return s.c_str() == nullptr ? "<null>" : s.c_str(); }

// "::document::Document<id>" as a std::string.
std::string workspace(const Document* document) {
    return "::document::Document" + std::to_string(document->getID());
}

TEST_F(DocumentTest, WorkspaceNamesNeedNoDocument) {
    EXPECT_EQ(text(Variables::getDocumentWorkspace(0)), "::document::Document0");
    EXPECT_EQ(text(Variables::getDocumentWorkspace(999)), "::document::Document999");
    // A negative identifier gives a null name, not "::document::Document-1".
    EXPECT_EQ(text(Variables::getDocumentWorkspace(-1)), "<null>");
}

TEST_F(DocumentTest, VariableNamesLiveInTheWorkspaceOfTheDocumentThatRegisteredTheName) {
    Document* parent = makeDocument(typeA(), "Parent");
    Document* child = makeDocument(typeB(), "Child");
    child->inherit(parent);
    // Both names share the identifier Title, so only the name itself can lead the lookups below to
    // the right document.
    child->addName("LastCommandResult", Title);
    parent->addName("Inherited", Title);
    // Names are asked before the parent has an identifier: it gets one now.
    std::string inherited = text(Variables::getModelVariableName(child, "Inherited"));
    EXPECT_EQ(inherited, workspace(parent) + "::Model_Inherited");
    EXPECT_EQ(text(Variables::getModelVariableName(child, "LastCommandResult")),
              workspace(child) + "::Model_LastCommandResult");
    EXPECT_EQ(text(Variables::getEnableVariableName(child, "Inherited")),
              workspace(parent) + "::Enable_Inherited");
    EXPECT_EQ(text(Variables::getDisableReasonVariableName(child, "LastCommandResult")),
              workspace(child) + "::DisableReason_LastCommandResult");
    // The sub-name follows the inherited variable's full name after a slash, still in the parent's
    // workspace.
    EXPECT_EQ(text(Variables::getSubEnableVariableName(child, "Inherited", "row3")),
              workspace(parent) + "::Enable_Inherited/row3");
    // An unknown name makes the whole result null; no partial name ending in "/row3" comes back.
    EXPECT_EQ(text(Variables::getSubEnableVariableName(child, "Unknown", "row3")), "<null>");
    EXPECT_EQ(text(Variables::getModelVariableName(child, "Unknown")), "<null>");
    EXPECT_EQ(text(Variables::getModelVariableName(nullptr, "Inherited")), "<null>");
}

TEST_F(DocumentTest, InterfacePathsGoThroughDocumentHolders) {
    Document* window = makeDocument(typeA(), "Window");
    Document* pane = makeDocument(typeB(), "Pane");
    window->addName("DocumentTypeSocketSummary", Holder);
    window->addModel(Holder, hold(new DocumentHolder(pane)));
    window->addName("NotAHolder", Title);
    // The model is a DocumentHolder but holds no document, so a path through it has nowhere to go
    // on.
    window->addModel(Title, hold(new DocumentHolder(nullptr)));
    window->addName("Plain", Table);
    window->addModel(Table, hold(new PlainModel));
    window->addName("CurrentSelection", Pane);  // known to the window only
    // The same name and identifier exist in both documents, so only the resulting target shows
    // where a path ended.
    pane->addName("CurrentSelection", Pane);

    Document* target = nullptr;
    String last;
    struct Case {
        const char* path;
        bool followed;
        Document* target;
        const char* last;
    } cases[] = {
        {"{DocumentTypeSocketSummary CurrentSelection}", true, pane, "CurrentSelection"},
        {"CurrentSelection", true, window, "CurrentSelection"},
        {"{}", false, nullptr, nullptr},
        {"{Unknown CurrentSelection}", false, nullptr, nullptr},
        {"{NotAHolder CurrentSelection}", false, nullptr, nullptr},
        {"{Plain CurrentSelection}", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Both outputs are reset for each case, so a result left by an earlier path can't satisfy
        // or spoil the next check.
        target = nullptr;
        last = String();
        // Evaluating the path directly would run it as a command. Taking element 0 of a
        // one-element list yields the path itself: "{}" gives an empty value, and the first case
        // gives a list of two names.
        TclObject path =
            TclObject::evalString((std::string("lindex [list ") + c.path + "] 0").c_str());
        EXPECT_EQ(Variables::processInterfaceList(window, path, target, last), c.followed)
            << c.path;
        EXPECT_EQ(target, c.target) << c.path;
        EXPECT_EQ(text(last), c.last == nullptr ? "<null>" : c.last) << c.path;
    }
    // The name-function form: a path broken in its middle gives null even
    // though its last name is known to the first document.
    TclObject broken = TclObject::evalString("list Unknown CurrentSelection");
    // Falling back to the window would give its own "::Model_CurrentSelection" here instead of
    // null.
    EXPECT_EQ(
        text(Variables::processInterfaceList(window, broken, Variables::getModelVariableName)),
        "<null>");
    TclObject through = TclObject::evalString("list DocumentTypeSocketSummary CurrentSelection");
    EXPECT_EQ(
        text(Variables::processInterfaceList(window, through, Variables::getEnableVariableName)),
        workspace(pane) + "::Enable_CurrentSelection");
    EXPECT_EQ(text(Variables::getSubEnableVariableName(window, through, "x")),
              workspace(pane) + "::Enable_CurrentSelection/x");
}

TEST_F(DocumentTest, SplittingGoesThroughTheScriptLibraryProcedure) {
    String first("untouched"), last("untouched");
    // This call must stay ahead of the proc definition below: it checks that a failed split
    // returns 2 and leaves both outputs alone.
    EXPECT_EQ(Variables::splitVariableName("::document::Document12::Model_X", first, last), 2)
        << "the procedure is not defined";
    EXPECT_EQ(text(first), "untouched");
    // Tcl refuses to create a procedure in a namespace that doesn't exist yet.
    run("namespace eval ::Document {}");
    // For "::document::Document12::Model_X" this answers {12 Model_ Model_X}; for "Enable_X" the
    // prefix element is empty, which goes with the result 1 instead of 0. A name without
    // "Document" and digits raises an error.
    run("proc ::Document::splitVariableName {name} {"
        "  if {![regexp {Document(\\d+)::((Model_)?.*)} $name -> id local prefix]} {error no};"
        "  list $id $prefix $local }");
    EXPECT_EQ(Variables::splitVariableName("::document::Document12::Model_X", first, last), 0);
    EXPECT_EQ(text(first), "12");
    EXPECT_EQ(text(last), "Model_X");
    EXPECT_EQ(Variables::splitVariableName("::document::Document3::Enable_X", first, last), 1);
    EXPECT_EQ(text(last), "Enable_X");
    EXPECT_EQ(Variables::splitVariableName("::elsewhere", first, last), 2);
    // The failed split keeps the 3 from the call before it.
    EXPECT_EQ(text(first), "3");
}

TEST_F(DocumentTest, TheTracerIgnoresNullClientData) {
    using _jyx_telva_document::tcl::impl::VariableTracer;
    // A null return from a Tcl variable trace means success, so the access being traced goes on
    // normally.
    EXPECT_EQ(VariableTracer::onSet(nullptr, interp, "a", nullptr, TCL_TRACE_WRITES), nullptr);
    EXPECT_EQ(VariableTracer::onUnset(nullptr, interp, "a", nullptr, TCL_TRACE_UNSETS), nullptr);
}

}  // namespace
