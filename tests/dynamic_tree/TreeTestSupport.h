// The fixture of the C++ tree view tests: a Tcl interpreter with BLT's
// Tcl-only commands, the document framework's state reset around each test
// (DocumentTest), a recording stand-in for the tree view widget and for the
// script library's ::UI::getcombinedimage, and helpers over test trees
// (support/TestTree.h).
//
// The stand-in widget ".tv" answers `entry cget N -label` with the last
// label configured for N (the node's label before), logs every command; `winfo exists` is true for
// any existing command. The real widget is exercised by treeview.test.
#ifndef TESTS_DYNAMIC_TREE_TREETESTSUPPORT_H
#define TESTS_DYNAMIC_TREE_TREETESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/DocumentTestSupport.h"
#include "document/tcl/StructuredModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/support/TestTree.h"
#include "tcl/blt/BltTreeApi.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace tree_test {

using _jyx_telva_document::Document;
using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_tcl::dynamic_tree::TreeObject;
using _jyx_telva_utl::String;

class TreeTest : public document_test::DocumentTest {
  protected:
    void SetUp() override {
        document_test::DocumentTest::SetUp();
        ASSERT_EQ(Blt_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
        run(R"tcl(
            namespace eval ::widget {
                variable log {}
                variable labels
                array set labels {}
            }
            proc winfo {option path} {
                expr {$path ne "" && [llength [info commands $path]] == 1}
            }
            proc .tv {args} {
                lappend ::widget::log $args
                lassign $args what how entry option
                if {$what eq "entry" && $how eq "cget" && $option eq "-label"} {
                    if {[info exists ::widget::labels($entry)]} {
                        return $::widget::labels($entry)
                    }
                    # Like the tree view: the node's label until one is set.
                    return [$::widget::tree label $entry]
                }
                if {$what eq "entry" && $how eq "configure"} {
                    foreach {option value} [lrange $args 3 end] {
                        if {$option eq "-label"} {
                            set ::widget::labels($entry) $value
                        }
                    }
                }
                return ""
            }
            namespace eval ::UI {}
            proc ::UI::getcombinedimage {names} {
                if {[llength $names] == 0} {
                    return blank
                }
                return "img([join $names +])"
            }
        )tcl");
        TestNode::live = 0;
        TestNode::fills = 0;
        TestNode::closes = 0;
        TestNode::keyQuestions = 0;
        TestNode::onSetColumnData = nullptr;
        hierarchy = std::make_shared<Hierarchy>();
    }

    void TearDown() override {
        TestNode::onSetColumnData = nullptr;
        document_test::DocumentTest::TearDown();
        EXPECT_EQ(TestNode::live, 0) << "node objects outlived their tree";
    }

    // A tree document over `description`, held by the test, its widget
    // ".tv" bound.
    Document* makeTree(const char* description, bool strategies = true) {
        hierarchy->load(TclObject(description));
        Document* document = hold(makeTreeDocument(hierarchy, strategies));
        bindWidget(document, ".tv");
        return document;
    }

    // Writes the widget path into the document's "Tree" variable.
    void bindWidget(Document* document, const char* path) {
        auto* model = document->getModel(_jyx_telva_tcl::dynamic_tree::Interfaces::Tree);
        ASSERT_NE(model, nullptr);
        TclObject tree;
        tree << "set"
             << "::widget::tree" << model->getVariableName();
        tree.eval_ex();
        static_cast<_jyx_telva_document::tcl::BasicModel*>(model)->setValue(TclObject(path));
    }

    // The rows below the root (TestTree.h, describe).
    std::string rows(Document* document) {
        Tree tree = Tree::ofDocument(document);
        return describe(tree.token, Tree::getRoot(tree.token));
    }

    // The row of `path` ("a/b": labels from the root); null when missing.
    Node row(Document* document, const std::string& path) {
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode node = nullptr;
        _jyx_telva_tcl::blt::TreeHolder* holder =
            document->getModel(_jyx_telva_tcl::dynamic_tree::Interfaces::Tree);
        if (path.empty()) {
            node = Tree::getRoot(tree.token);
        } else {
            holder->findNodeByFullPath(node, path.c_str(), "/");
        }
        return Node(tree, node);
    }

    int serial(Document* document, const std::string& path) {
        Node node = row(document, path);
        return node.isNull() ? -1 : int(node.getSerial());
    }

    // Runs a tree command with NodeArgument bound to the row of `path`.
    template <class Command>
    void runOn(Document* document, const std::string& path) {
        _jyx_telva_utl::Local<int> argument(Command::NodeArgument, serial(document, path));
        Command::singleton()->execute(document);
    }
    void open(Document* document, const std::string& path) {
        runOn<_jyx_telva_tcl::dynamic_tree::OpenNodeCommand>(document, path);
    }
    void close(Document* document, const std::string& path) {
        runOn<_jyx_telva_tcl::dynamic_tree::CloseNodeCommand>(document, path);
    }
    // The children of the row of `path` made again.
    void update(Document* document, const std::string& path) {
        row(document, path).updateChildren();
    }

    // Drops the test's documents and finalizes what they held.
    void releaseAll() {
        held.clear();
        Finalizer::run();
        Finalizer::run();
    }

    // The value `option` of entry `serial` last configured in `log` (a
    // widget log, one command per line), whichever command carried it;
    // "none" when none did.
    std::string entryOption(const std::string& log, int64_t serial, const char* option) {
        TclObject script;
        script << "apply"
               << "{log entry option} {"
                  "    set found none\n"
                  "    foreach line [split $log \\n] {"
                  "        if {[lrange $line 0 2] ne [list entry configure $entry]} continue\n"
                  "        foreach {name value} [lrange $line 3 end] {"
                  "            if {$name eq $option} {set found $value}"
                  "        }"
                  "    }\n"
                  "    return $found"
                  "}"
               << log.c_str() << static_cast<long long>(serial) << option;
        return script.eval_ex().getString();
    }

    // The widget commands logged since the last call, one per line.
    std::string takeWidgetLog() {
        std::string log = run("join $::widget::log \\n");
        run("set ::widget::log {}");
        return log;
    }

    std::shared_ptr<Hierarchy> hierarchy;
};

}  // namespace tree_test

#endif  // TESTS_DYNAMIC_TREE_TREETESTSUPPORT_H
