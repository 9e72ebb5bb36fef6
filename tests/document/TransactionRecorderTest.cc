// The transaction recorder from C++: events straight from the record hub,
// the operations' hook names, and how references to documents are chosen.
// (Whole transactions through ::Document::runCommand, with their hook files,
// are in recording.test.)
#include <gtest/gtest.h>

#include <string>

#include "document/DocumentTestSupport.h"
#include "document/tcl/PostHooks.h"
#include "document/tcl/TransactionRecorder.h"
#include "utl/Collector.h"

namespace {

using namespace document_test;
using namespace _jyx_telva_document::tcl;
using _jyx_telva_utl::StringVector;

class TransactionRecorderTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The library's answer to ::Document::isChild CHILD PARENT: a table.
        run("namespace eval ::Document {}; array set ::children {}\n"
            "proc ::Document::isChild {child parent} {info exists ::children($child,$parent)}");
        recorder = hold(new TclTransactionRecorder(String()));
        // Document 0 (the main document's identifier) is none of the test's.
        makeDocument(typeA(), "Filler")->getID();
    }
    // The references of the open transaction's operations, one per line.
    std::string references() {
        impl::Transaction* transaction = recorder->getTransaction();
        transaction->resolveDocumentIds();
        std::string text;
        for (std::size_t i = 0; i < transaction->getOperationCount(); ++i) {
            text += std::string(transaction->getOperation(i)->reference.makeString()) + "|";
        }
        return text;
    }
    TclTransactionRecorder* recorder = nullptr;
};

TEST_F(TransactionRecorderTest, WhatOpensATransactionAndWhatJoinsIt) {
    Document* document = makeDocument(typeA(), "Dlg");
    StringVector none;
    // Nothing open: a document or a type, an argument, ExitCommand, a
    // variable that is no model variable, or null texts open nothing.
    recorder->fire(_jyx_telva_document::RecordDocumentEvent{*document});
    recorder->fire(_jyx_telva_document::RecordArgumentEvent{"a", "b"});
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*document, "ExitCommand", none});
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*document, nullptr, none});
    recorder->fire(_jyx_telva_document::VariableSetEvent{"3", "Enable_Apply", "1"});
    recorder->fire(_jyx_telva_document::VariableSetEvent{"3", "Model_Title", nullptr});
    EXPECT_EQ(recorder->getTransaction(), nullptr);
    // A command opens one; ExitCommand then joins like any command.
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*document, "Apply", none});
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*document, "ExitCommand", none});
    ASSERT_NE(recorder->getTransaction(), nullptr);
    EXPECT_EQ(recorder->getTransaction()->getOperationCount(), 2u);
    EXPECT_EQ(std::string(recorder->getTransaction()->getPostHookName()), "Dlg.Apply");
    EXPECT_EQ(std::string(recorder->getTransaction()->getPostHookArgs()), "docID tag args");
    // A write whose document text is no number is of document 0.
    recorder->fire(_jyx_telva_document::VariableSetEvent{"abc", "Model_Status", "x"});
    EXPECT_EQ(recorder->getTransaction()->getOperation(2)->documentId, 0);
    EXPECT_EQ(references(), "$docID|$docID|$::main_doc|");
}

TEST_F(TransactionRecorderTest, ReferencesFollowInheritanceThenTheLastNewDocument) {
    Document* dialog = makeDocument(typeA(), "Dlg");
    Document* child = makeDocument(typeB(), "Pane");
    Document* parent = makeDocument(typeB(), "Main Window");
    Document* fresh = makeDocument(typeB(), "Note");
    Document* other = makeDocument(typeB(), "Other");
    run(("set ::children(" + std::to_string(child->getID()) + "," +
         std::to_string(dialog->getID()) + ") 1; set ::children(" +
         std::to_string(dialog->getID()) + "," + std::to_string(parent->getID()) + ") 1")
            .c_str());
    StringVector none;
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*dialog, "Apply", none});
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*child, "Refresh", none});
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*parent, "Update", none});
    recorder->fire(_jyx_telva_document::RecordDocumentEvent{*fresh});
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*fresh, "Show", none});
    recorder->fire(_jyx_telva_document::RecordCommandEvent{*other, "Ignore", none});
    // A type name with a blank is quoted as one word.
    EXPECT_EQ(references(),
              "$docID|[getChild $docID Pane]|[getParent $docID {Main Window}]|"
              "$::Document::lastDocument|$::Document::lastDocument||");
    EXPECT_EQ(recorder->getTransaction()->getLastNewDocumentId(), fresh->getID());
}

TEST_F(TransactionRecorderTest, OperationsNameTheirHooks) {
    Document* document = makeDocument(typeA(), "Dlg");
    StringVector none;
    impl::NewDocumentOperation created(document->getID());
    impl::RunCommandOperation command(document->getID(), "Apply", none);
    impl::SetVariableOperation write(document->getID(), "Title");
    impl::SetVariableOperation unknown(99999, "Title");  // no such document: no type
    const struct {
        impl::Operation* operation;
        const char* name;
        const char* arguments;
    } cases[] = {
        {&created, "Dlg.new_dochook", "docID docType"},
        {&command, "Dlg.Apply", "docID tag args"},
        {&write, "Dlg.set_Title", "docID tag args"},
        {&unknown, ".set_Title", "docID tag args"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(c.operation->getPostHookName()), c.name);
        EXPECT_EQ(std::string(c.operation->getPostHookArgs()), c.arguments);
    }
    impl::Transaction empty(nullptr);
    EXPECT_EQ(empty.getTransactionDocumentId(), 0);
    EXPECT_EQ(empty.getPostHookName().c_str(), nullptr);
    EXPECT_EQ(empty.getPostHookArgs().c_str(), nullptr);
    EXPECT_EQ(empty.generatePostHook(), nullptr);
}

}  // namespace
