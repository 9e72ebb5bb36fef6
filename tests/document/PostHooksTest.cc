// Post hook bodies, their files and the loader, byte for byte; the rules by
// which lines are added; the collection; and a hook file that cannot be
// written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "document/DocumentTestSupport.h"
#include "document/tcl/PostHooks.h"
#include "support/TempDir.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace {

using namespace document_test;
using namespace _jyx_telva_document::tcl::impl;
using tcl_test::TclObject;

// Reads in binary mode, so line ends are compared as they were written. A file that cannot be
// opened gives "<missing>", which keeps an absent file apart from an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Not a pure read: generating clears the hook's modified state, so a second call without force
// returns an empty text.
std::string textOf(PostHookBody& hook, bool force) {
    _jyx_telva_utl::StringBuffer out(80, true);
    hook.generate(out, force);
    return out.makeString();
}

class PostHooksTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // A directory of this process's own: the cases run in parallel.
        directory = work.path("post-hooks");
    }
    testsupport::TempDir work;
    std::string directory;
};

// uncomment drops leading blanks, then the # signs, then the blanks behind them, and also the
// blanks at the end: "  ##  logCommand $docID Refresh" becomes "logCommand $docID Refresh". Null
// gives an empty text, not null.
TEST_F(PostHooksTest, UncommentGivesTheComparisonForm) {
    const struct {
        const char* line;
        const char* form;
    } cases[] = {
        {"  logCommand $docID Refresh  ", "logCommand $docID Refresh"},
        {"# logCommand $docID Refresh", "logCommand $docID Refresh"},
        {"  ##  logCommand $docID Refresh", "logCommand $docID Refresh"},
        {"\tlogCommand", "\tlogCommand"},  // only blanks count
        {"#", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        // Streaming a null char pointer is undefined behaviour, so the null case is printed as a
        // word.
        EXPECT_EQ(std::string(uncomment(c.line)), c.form) << (c.line ? c.line : "null");
    }
}

TEST_F(PostHooksTest, LinesAreAddedOnceTrimmedAndCommentedLinesCountAsPresent) {
    TclObject loaded;
    loaded << "  # logCommand $docID Old"
           << "  kept verbatim  "
           << "  kept verbatim  "
           << "";
    // The argument list is trimmed as well: " docID tag args " comes out as "{ docID tag args }"
    // with one blank at either side.
    PostHookBody hook("T.Apply", " docID tag args ", loaded);
    EXPECT_FALSE(hook.isModified());
    EXPECT_EQ(hook.getLines().size(), 3u);  // duplicates and blanks kept, the empty line not
    // Lines are compared in their uncommented form. The loaded "  # logCommand $docID Old" and
    // this line both reduce to "logCommand $docID Old", so nothing is added and a line the user
    // switched off stays off.
    hook.addBodyPart("logCommand $docID Old", false);  // commented out by the user
    hook.addBodyPart("   ", false);
    hook.addBodyPart("", false);
    EXPECT_FALSE(hook.isModified());
    // The first line is stored trimmed, so the second one matches it: 3 loaded lines plus 1 make
    // 4.
    hook.addBodyPart("  logCommand $docID New  ", false);
    hook.addBodyPart("logCommand $docID New", false);
    EXPECT_TRUE(hook.isModified());
    EXPECT_EQ(hook.getLines().size(), 4u);
    // Body lines are written trimmed, indented by two blanks and followed by an empty line. This
    // call also clears the modified flag, on which the next checks depend.
    EXPECT_EQ(textOf(hook, false),
              "hook T.Apply { docID tag args } {\n"
              "  # logCommand $docID Old\n"
              "  kept verbatim\n"
              "  kept verbatim\n"
              "  logCommand $docID New\n"
              "\n"
              "}\n");
    EXPECT_FALSE(hook.isModified());
    EXPECT_EQ(textOf(hook, false), "");
    EXPECT_EQ(textOf(hook, true).substr(0, 10), "hook T.App");
    // A name that is not one plain word stays one word of the hook command.
    PostHookBody spaced("Main Window.Apply", "docID tag args");
    // Without the braces the blank in the name would split it into two words of the Tcl command. A
    // hook that has no lines still gets the empty line before its closing brace.
    EXPECT_EQ(textOf(spaced, true), "hook {Main Window.Apply} { docID tag args } {\n\n}\n");
}

TEST_F(PostHooksTest, AHookFileIsWrittenOnlyWhenItGainedLines) {
    PostHookBody hook("Dlg.Apply", "docID tag args");
    hook.generate(directory.c_str(), false);
    // The directory is made, no file written.
    EXPECT_EQ(run(("file isdirectory " + directory).c_str()), "1");
    EXPECT_EQ(readFile(directory + "/Dlg.Apply.tcl"), "<missing>");
    hook.addBodyPart("logVariableValue $docID Title", false);
    hook.generate(directory.c_str(), false);
    EXPECT_EQ(readFile(directory + "/Dlg.Apply.tcl"),
              "hook Dlg.Apply { docID tag args } {\n"
              "  logVariableValue $docID Title\n"
              "\n"
              "}\n");
    EXPECT_EQ(std::string(hook.resolveFileName()), "Dlg.Apply.tcl");
    EXPECT_EQ(std::string(hook.resolveFileName("/hooks")), "/hooks/Dlg.Apply.tcl");
}

TEST_F(PostHooksTest, AHookFileThatCannotBeWrittenStaysModifiedAndLosesNoLine) {
    PostHookBody hook("Dlg.Apply", "docID tag args");
    hook.addBodyPart("logCommand $docID One", false);
    // A directory where the file should be.
    run(("file mkdir " + directory + "/Dlg.Apply.tcl").c_str());
    // The error is thrown as a pointer, so the handler has to catch Exception*; a handler for a
    // reference would not match.
    try {
        hook.generate(directory.c_str(), false);
        ADD_FAILURE() << "no exception";
    } catch (_jyx_telva_utl::Exception* e) {
        EXPECT_EQ(std::string(e->toString()),
                  "Could not write file " + directory + "/Dlg.Apply.tcl.\nError: Is a directory\n");
    }
    // A failed write must leave the flag set. If it were cleared, the unforced generate below
    // would write nothing and the added line would be lost.
    EXPECT_TRUE(hook.isModified());
    run(("file delete " + directory + "/Dlg.Apply.tcl").c_str());
    hook.generate(directory.c_str(), false);
    EXPECT_FALSE(hook.isModified());
    EXPECT_EQ(readFile(directory + "/Dlg.Apply.tcl"),
              "hook Dlg.Apply { docID tag args } {\n  logCommand $docID One\n\n}\n");
}

TEST_F(PostHooksTest, TheLoaderIsByteExact) {
    // What follows the namespace line is the same for both loaders. The script imports from
    // ::Document unless it is loaded in that namespace itself, then sources the .tcl files beside
    // it. It leaves itself out, since sourcing itself would recurse without end.
    const std::string body =
        "  if {[string compare [namespace current] \"::Document\"]} {\n"
        "    namespace import -force ::Document::*\n"
        "  }\n"
        "  foreach file [glob -nocomplain [file dirname [info script]]/*.tcl] {\n"
        "    if {[string compare $file [info script]]} {\n"
        "      source $file\n"
        "     }\n"
        "  }\n"
        "  add_hook_namespace [namespace current]\n"
        "}\n";
    PostHookBody::generateLoader(directory.c_str(), "::MyHooks");
    EXPECT_EQ(readFile(directory + "/Loader.tcl"), "namespace eval ::MyHooks {\n" + body);
    // Without directory and namespace: ./Loader.tcl and ::StandardHooks.
    std::string here = run("pwd");
    // Tcl's cd moves the whole process, so the old directory is kept in here and restored right
    // after the call.
    run(("cd " + directory).c_str());
    PostHookBody::generateLoader(nullptr, nullptr);
    run(("cd " + here).c_str());
    EXPECT_EQ(readFile(directory + "/Loader.tcl"), "namespace eval ::StandardHooks {\n" + body);
    // A loader that cannot be written is an error.
    run(("file delete " + directory + "/Loader.tcl; file mkdir " + directory + "/Loader.tcl")
            .c_str());
    EXPECT_THROW(PostHookBody::generateLoader(directory.c_str(), "::MyHooks"),
                 _jyx_telva_utl::Exception*);
}

TEST_F(PostHooksTest, TheCollectionReplacesHooksByName) {
    PostHookCollection collection;
    auto* first = new PostHookBody("A.new_dochook", "docID docType");
    collection.insertHook(first);
    EXPECT_EQ(collection.getHook("A.new_dochook"), first);
    auto* second = new PostHookBody("A.new_dochook", "docID docType");
    // From here on first points to a deleted object, so the checks below use second and the count.
    collection.insertHook(second);  // deletes the first
    EXPECT_EQ(collection.getHook("A.new_dochook"), second);
    EXPECT_EQ(collection.size(), 1u);
    collection.insertHook(nullptr);
    // A hook without a name cannot be looked up later, but the collection has taken it over and
    // has to free it.
    collection.insertHook(new PostHookBody(nullptr, "x"));  // deleted, not stored
    EXPECT_EQ(collection.size(), 1u);
    EXPECT_EQ(collection.getHook(nullptr), nullptr);
    EXPECT_EQ(collection.getHook("B.x"), nullptr);
    // Unknown and null names are ignored; the count falls from 1 to 0 through the last call.
    collection.deleteHook("B.x");
    collection.deleteHook(nullptr);
    collection.deleteHook("A.new_dochook");
    EXPECT_EQ(collection.size(), 0u);
}

TEST_F(PostHooksTest, LoadAsksTheLibraryForTheDirectory) {
    run("namespace eval ::Document {}; set ::asked {}\n"
        "proc ::Document::loadGeneratedHooks {directory} {lappend ::asked $directory}");
    PostHookCollection::load("/some/hooks");
    // A default String is passed on as ".", the current directory, so the logged list has two
    // elements.
    PostHookCollection::load(String());
    EXPECT_EQ(run("set ::asked"), "/some/hooks .");
}

}  // namespace
