// The document manager's table of identifiers and its static operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "document/DocumentTestSupport.h"
#include "utl/Collector.h"
#include "utl/StringBuffer.h"

namespace {

using namespace document_test;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_document::impl::DocumentManagerImpl;

// Checks the document table on local DocumentManagerImpl objects and the static calls through the
// process-wide singleton. Local tables are filled directly with addDocument, so their identifiers
// start at 0. In the singleton tests getID() gives out the number, so those tests compare it with
// other answers and expect no fixed value. Entries hold no document alive: a test drops its last
// reference, calls Finalizer::run(), and only then looks at what the number answers.
InterfaceID X, Y, NeverNumbered;

// Keeps the identifiers in the order they were pushed, so a whole listing can be compared at once.
struct Ids : _jyx_telva_utl::OutIterator<int> {
    void push(int id) override { values.push_back(id); }
    std::vector<int> values;
};

TEST_F(DocumentTest, IdentifiersAreTheLowestFreeEntriesAndTheTableDoubles) {
    DocumentManagerImpl table;
    std::vector<ObjRef<Document>> documents;
    // One document more than the 16 entries the table has before it grows.
    for (int i = 0; i < 17; ++i) documents.emplace_back(new Document(typeA(), "Doc"));
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(table.addDocument(documents[i]), i);
    EXPECT_EQ(table.getCapacity(), 16u);
    // Entries 0 to 15 are taken, so the capacity doubles to 32 and the newcomer gets 16, the first
    // entry of the new half.
    EXPECT_EQ(table.addDocument(documents[16]), 16u);
    EXPECT_EQ(table.getCapacity(), 32u);
    // Null is answered with ~0u, the unsigned form of the -1 that getDocumentID gives for null.
    EXPECT_EQ(table.addDocument(nullptr), ~0u);

    // Documents 1 and 3 die: the next newcomers take 1, then 3.
    documents[1] = nullptr;
    documents[3] = nullptr;
    // Pending finalization must be over before entries 1 and 3 can be expected to be free.
    Finalizer::run();
    ObjRef<Document> late(new Document(typeA(), "Late"));
    ObjRef<Document> later(new Document(typeA(), "Later"));
    EXPECT_EQ(table.addDocument(late), 1u);
    EXPECT_EQ(table.addDocument(later), 3u);
    EXPECT_EQ(table.getDocument(1), late.operator->());
}

TEST_F(DocumentTest, DeadAndMissingEntriesAnswerNullAndAreEmptied) {
    DocumentManagerImpl table;
    std::vector<ObjRef<Document>> documents;
    for (int i = 0; i < 4; ++i) {
        documents.emplace_back(new Document(typeA(), "Doc"));
        table.addDocument(documents.back());
    }
    documents[0] = nullptr;
    documents[2] = nullptr;
    Finalizer::run();
    // Four ways to miss: below the range, just past entries 0 to 15, an entry never filled, and an
    // entry whose document died.
    EXPECT_EQ(table.getDocument(-1), nullptr);
    EXPECT_EQ(table.getDocument(16), nullptr);
    EXPECT_EQ(table.getDocument(5), nullptr);
    EXPECT_EQ(table.getDocument(2), nullptr);
    Ids ids;
    table.getAllDocuments(ids);
    // Entry 0 was not asked for after its document died, so the listing itself has to skip a dead
    // entry, not just one that getDocument has already met.
    EXPECT_EQ(ids.values, (std::vector<int>{1, 3}));
}

TEST_F(DocumentTest, ListingSurvivesAReceiverThatGrowsTheTable) {
    DocumentManagerImpl table;
    std::vector<ObjRef<Document>> documents;
    // Adds 20 documents from inside the first push. With the one already there they take
    // identifiers 0 to 20, and the table doubles to 32 while it is being listed.
    struct Growing : _jyx_telva_utl::OutIterator<int> {
        void push(int id) override {
            seen.push_back(id);
            // The first push fills the table past its capacity.
            while (id == 0 && made.size() < 20) {
                made.emplace_back(new Document(typeA(), "Grown"));
                table->addDocument(made.back());
            }
        }
        DocumentManagerImpl* table;
        std::vector<int> seen;
        std::vector<ObjRef<Document>> made;
    } growing;
    growing.table = &table;
    documents.emplace_back(new Document(typeA(), "First"));
    table.addDocument(documents.back());
    table.getAllDocuments(growing);
    // 1 + 20: documents added during the listing are listed too, so the loop must follow the
    // table's current size and storage.
    EXPECT_EQ(growing.seen.size(), 21u);
    EXPECT_EQ(table.getCapacity(), 32u);
}

TEST_F(DocumentTest, TheSingletonStoresTheIdentifierOnce) {
    Document* document = makeDocument(typeA(), "Doc");
    int id = document->getID();
    EXPECT_GE(id, 0);
    EXPECT_EQ(document->getID(), id);
    // Adding a document that already has a number returns that number and takes no second entry.
    EXPECT_EQ(DocumentManager::singleton()->addDocument(document), id);
    EXPECT_EQ(DocumentManager::singleton()->getDocument(id), document);
    EXPECT_EQ(DocumentManager::getDocumentID(document), id);
    EXPECT_EQ(DocumentManager::getDocumentID(nullptr), -1);
    Ids ids;
    DocumentManager::singleton()->getAllDocuments(ids);
    // Looks for membership only, because the singleton may list other documents as well.
    EXPECT_NE(std::find(ids.values.begin(), ids.values.end(), id), ids.values.end());
    DocumentManager::singleton()->getImplementation().checkInvariants();
}

TEST_F(DocumentTest, CommandsRunOnTheAskingDocumentAndDisabledOnesStillAnswerTrue) {
    Log log;
    Document* parent = makeDocument(typeA(), "Parent");
    Document* child = makeDocument(typeB(), "Child");
    child->inherit(parent);
    LoggingCommand* inherited = hold(new LoggingCommand(log, "inherited"));
    LoggingCommand* disabled = hold(new LoggingCommand(log, "disabled"));
    disabled->setEnabled(false);
    disabled->reason = "not now";
    parent->addCommand(X, inherited);
    parent->addName("Run", X);
    child->addCommand(Y, disabled);

    // The command is found in the parent but is handed the document that was asked, hence "@Child"
    // in the log. The next two calls reach it by name and by the pair of numbers.
    EXPECT_TRUE(DocumentManager::runCommand(child, X));
    EXPECT_TRUE(DocumentManager::runCommand(child, "Run"));
    EXPECT_TRUE(DocumentManager::runCommand(child->getID(), X.getID()));
    // True means that a command was found, not that it ran: the log below has three entries for
    // four calls.
    EXPECT_TRUE(DocumentManager::runCommand(child, Y));
    EXPECT_EQ(log, (Log{"inherited@Child", "inherited@Child", "inherited@Child"}));

    EXPECT_FALSE(DocumentManager::runCommand(nullptr, X));
    // Inheritance works in one direction, so the parent does not see the child's command.
    EXPECT_FALSE(DocumentManager::runCommand(parent, Y));
    EXPECT_FALSE(DocumentManager::runCommand(child, "Unknown"));
    EXPECT_FALSE(DocumentManager::runCommand(child->getID(), -1));

    EXPECT_TRUE(DocumentManager::isCommandEnabled(child, X));
    EXPECT_FALSE(DocumentManager::isCommandEnabled(child, Y));
    EXPECT_FALSE(DocumentManager::isCommandEnabled(child, "Unknown"));
    _jyx_telva_utl::StringBuffer reason(80, true);
    DocumentManager::printDisableReason(child->getID(), Y.getID(), reason);
    EXPECT_STREQ(reason.makeString(), "not now");
}

TEST_F(DocumentTest, NumericFormsResolveTheInterfaceBeforeTheDocument) {
    Document* document = makeDocument(typeA(), "Doc");
    // An interface number never given out answers null without asking for
    // the document (whose identifier is not even assigned then).
    int unassigned = 1000000;
    EXPECT_EQ(DocumentManager::getModel(unassigned, 1 << 30), nullptr);
    EXPECT_EQ(DocumentManager::getModel(document->getID(), -1), nullptr);
    EXPECT_EQ(DocumentManager::getSubdocumentFromHolder(nullptr), nullptr);
    // An object that is not a DocumentHolder is answered with null, just as null is.
    EXPECT_EQ(DocumentManager::getSubdocumentFromHolder(document), nullptr);
    Document* sub = makeDocument(typeB(), "Sub");
    DocumentHolder* holder = hold(new DocumentHolder(sub));
    document->addModel(X, holder);
    EXPECT_EQ(DocumentManager::getSubdocumentFromHolder(
                  DocumentManager::getModel(document->getID(), X.getID())),
              sub);
    EXPECT_EQ(DocumentManager::getModel(document, X), holder);
}

TEST_F(DocumentTest, IsChildNeedsBothDocumentsAlive) {
    Document* child = makeDocument(typeB(), "Child");
    int childId = child->getID();
    int parentId;
    {
        // Not made with makeDocument, which would keep the parent alive until the end of the test.
        ObjRef<Document> parent(new Document(typeA(), "Parent"));
        parentId = parent->getID();
        child->inherit(parent);
        EXPECT_TRUE(DocumentManager::isChild(childId, parentId));
        EXPECT_FALSE(DocumentManager::isChild(parentId, childId));
    }
    Finalizer::run();
    // The child still lives, but the parent's number no longer leads to a document, so the answer
    // is false.
    EXPECT_FALSE(DocumentManager::isChild(childId, parentId));
    EXPECT_FALSE(DocumentManager::isChild(-1, childId));
}

}  // namespace
