// The top-level documents model: the list of built documents and its events.
#include <gtest/gtest.h>

#include <string>

#include "document/DocumentTestSupport.h"
#include "document/TopLevelDocumentsModel.h"
#include "utl/Exception.h"

namespace {

using namespace document_test;
using _jyx_telva_document::TopLevelDocumentAddedEvent;
using _jyx_telva_document::TopLevelDocumentChangedEvent;
using _jyx_telva_document::TopLevelDocumentRemovedEvent;
using _jyx_telva_document::TopLevelDocumentsListener;
using _jyx_telva_document::TopLevelDocumentsModel;

// Logs "added/removed/changed <type name>"; may throw on added events.
class TopLevelLogger : public TopLevelDocumentsListener {
  public:
    TopLevelLogger(Log& log, const char* name) : log(log), name(name) {}
    void fire(const TopLevelDocumentAddedEvent& event) override {
        // Logged before the throw, so a failing listener still leaves its entry.
        log.push_back(name + " added " + event.document->typeName.c_str());
        if (throws) _jyx_telva_utl::Exception::throwException("listener failed");
    }
    void fire(const TopLevelDocumentRemovedEvent& event) override {
        log.push_back(name + " removed " + event.document->typeName.c_str());
    }
    void fire(const TopLevelDocumentChangedEvent& event) override {
        log.push_back(name + " changed " + event.document->typeName.c_str());
    }
    // Refers to a local of the test body, while the held logger lives on after it. A test whose
    // documents outlive the body therefore has to remove the logger first.
    Log& log;
    std::string name;
    bool throws = false;
};

// The live documents of the model's list, by type name.
std::string listed(TopLevelDocumentsModel* model) {
    // getElements hands each document to push, which joins the type names with single blanks in
    // list order.
    struct Names : _jyx_telva_utl::OutIterator<Document*> {
        void push(Document* document) override {
            text += (text.empty() ? "" : " ") + std::string(document->typeName.c_str());
        }
        std::string text;
    } names;
    model->getDocuments().getElements(names);
    return names.text;
}

TEST_F(DocumentTest, DocumentsJoinInOrderAndLeaveWhenTheyDie) {
    Log log;
    TopLevelDocumentsModel* model = hold(new TopLevelDocumentsModel);
    TopLevelLogger* listener = hold(new TopLevelLogger(log, "L"));
    model->addListener(listener);
    Document* a = makeDocument(typeA(), "A");
    Document* c = makeDocument(typeA(), "C");
    // Unlike the other two, this document is owned by the test's own reference alone, so it can
    // die in the middle of the test.
    ObjRef<Document> b(new Document(typeB(), "B"));
    model->addDocument(a);
    model->addDocument(b);
    model->addDocument(c);
    EXPECT_EQ(listed(model), "A B C");
    // No call to removeDocument is needed: the death of the document takes it off the list and
    // fires the removed event. The list does not keep its documents alive.
    b = nullptr;
    Finalizer::run();
    EXPECT_EQ(listed(model), "A C");
    model->addDocument(makeDocument(typeB(), "D"));
    EXPECT_EQ(listed(model), "A C D");
    EXPECT_EQ(log, (Log{"L added A", "L added B", "L added C", "L removed B", "L added D"}));

    // A again: the list stays, the event fires again, and A now carries the
    // remover twice.
    log.clear();
    model->addDocument(a);
    EXPECT_EQ(listed(model), "A C D");
    EXPECT_EQ(log, (Log{"L added A"}));
    // B was of this type too, but it is dead, so D is found.
    EXPECT_STREQ(model->findDocumentByTypeImpl(typeB())->typeName.c_str(), "D");
    // The search prefers the document that stands last in the list. Adding A again did not move
    // it, so C still comes after it.
    EXPECT_STREQ(model->findDocumentByTypeImpl(typeA())->typeName.c_str(), "C");
    // The documents die after the test: nobody may log then.
    model->removeListener(listener);
}

TEST_F(DocumentTest, ADocumentAddedTwiceFiresTwoRemovedEventsWhenItDies) {
    Log log;
    TopLevelDocumentsModel* model = hold(new TopLevelDocumentsModel);
    // This logger is not removed at the end, because the test's one document dies before the log
    // does.
    model->addListener(hold(new TopLevelLogger(log, "L")));
    {
        ObjRef<Document> twice(new Document(typeA(), "Twice"));
        model->addDocument(twice);
        model->addDocument(twice);
    }
    Finalizer::run();
    // Each add attached its own remover, and both run at the death. The second finds nothing left
    // in the list but still fires.
    EXPECT_EQ(log, (Log{"L added Twice", "L added Twice", "L removed Twice", "L removed Twice"}));
    EXPECT_EQ(listed(model), "");
}

TEST_F(DocumentTest, RemovingAnUnlistedDocumentStillFiresAndAThrowingListenerIsPassedOver) {
    Log log;
    TopLevelDocumentsModel* model = hold(new TopLevelDocumentsModel);
    TopLevelLogger* first = hold(new TopLevelLogger(log, "first"));
    TopLevelLogger* second = hold(new TopLevelLogger(log, "second"));
    // The exception must neither leave addDocument nor keep the second listener from hearing of
    // the document.
    first->throws = true;
    model->addListener(first);
    model->addListener(second);
    Document* listedDocument = makeDocument(typeA(), "Listed");
    Document* unlisted = makeDocument(typeA(), "Unlisted");
    model->addDocument(listedDocument);
    // This document was never added. The list stays as it is, yet both listeners get a removed
    // event.
    model->removeDocument(unlisted);
    EXPECT_EQ(listed(model), "Listed");
    EXPECT_EQ(model->findDocumentByTypeImpl(typeB()), nullptr);
    EXPECT_EQ(log, (Log{"first added Listed", "second added Listed", "first removed Unlisted",
                        "second removed Unlisted"}));
    // Both documents die after the test body, when the log they would be written to is gone.
    model->removeListener(first);
    model->removeListener(second);
}

TEST_F(DocumentTest, OnlyDocumentsThatReachTheModelThroughTheirLookupAreAdded) {
    Log log;
    // The singleton is shared with other tests and outlives this one, so the listener has to be
    // taken off again at the end.
    TopLevelDocumentsModel* model = TopLevelDocumentsModel::singleton();
    TopLevelLogger* listener = hold(new TopLevelLogger(log, "L"));
    model->addListener(listener);
    Document* orphan = makeDocument(typeA(), "Orphan");
    // The orphan inherits from nothing, so its lookup finds no model and it is silently left out,
    // as is a null document.
    TopLevelDocumentsModel::addDocumentToTopLevelDocumentsModel(orphan);
    TopLevelDocumentsModel::addDocumentToTopLevelDocumentsModel(nullptr);
    Document* built = makeDocument(typeB(), "Built");
    // Inheriting from the main document is what lets the lookup reach the model. It has to happen
    // before the add.
    built->inherit(Document::getMainDocument());
    TopLevelDocumentsModel::addDocumentToTopLevelDocumentsModel(built);
    TopLevelDocumentsModel::notifyOnDocumentChange(built);
    EXPECT_EQ(log, (Log{"L added Built", "L changed Built"}));
    model->removeListener(listener);
}

}  // namespace
