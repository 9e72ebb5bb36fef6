// Documents: lookups through inheritance, registration, enumerations, the
// named-object store, the main document and destruction.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/Command.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/DocumentTestSupport.h"
#include "document/TopLevelDocumentsModel.h"
#include "utl/Collector.h"
#include "utl/Storable.h"

namespace {

using namespace document_test;
using _jyx_telva_document::CommandRunner;
using _jyx_telva_object::DefaultObject;
using _jyx_telva_object::Object;

// Builds small families of documents and checks what a lookup finds, which document it names as
// the source, and what registration, storing and destruction do to the tables. A lookup tries the
// document's own entries first, then each inherited document in the order of the inherit calls,
// going through everything that one inherits before the next. Objects from makeDocument and hold
// live until the fixture's teardown, so tests about death use a scoped ObjRef or pass a bare new
// object, then call Finalizer::run().
InterfaceID IdX, IdY;

// A storable model that logs the files it is given.
class StoredValue : public DefaultObject, public _jyx_telva_utl::StorableObject {
  public:
    explicit StoredValue(Log& log) : log(log) { enableStoring(); }
    // Logs the path and writes no file, so the log shows exactly how the document joined
    // directory, prefix and name.
    void storeData(const char* path) override { log.push_back(std::string("store ") + path); }
    void loadData(const char* path) override { log.push_back(std::string("load ") + path); }
    Log& log;
};

// Collects what an enumeration pushes.
template <class T, class U = T>
struct Pushed : _jyx_telva_utl::OutIterator<T> {
    void push(T value) override { values.push_back(convert(value)); }
    // Interface identifiers are compared by address, and a vector cannot hold references, so the
    // pointer is kept. As a member of a template this body is compiled only where it is used, so U
    // need not be a pointer for other element types.
    static U convert(const InterfaceID& id) { return &id; }
    template <class V>
    static U convert(const V& value) {
        return U(value);
    }
    std::vector<U> values;
};

TEST_F(DocumentTest, OwnEntriesBeatInheritedOnesAndWhereNamesTheAnsweringDocument) {
    Document* parent = makeDocument(typeA(), "Parent");
    Document* child = makeDocument(typeB(), "Child");
    child->inherit(parent);
    PlainModel* own = hold(new PlainModel);
    PlainModel* inherited = hold(new PlainModel);
    child->addModel(IdX, own);
    parent->addModel(IdX, inherited);
    parent->addModel(IdY, inherited);

    // Set by the lookup to the document whose table answered: the child for IdX, which both
    // define, and the parent for IdY, which only the parent has.
    const Document* where = nullptr;
    EXPECT_EQ(child->getModel(IdX, &where), own);
    EXPECT_EQ(where, child);
    EXPECT_EQ(child->getModel(IdY, &where), inherited);
    EXPECT_EQ(where, parent);
}

TEST_F(DocumentTest, TheFirstInheritedDocumentWinsWithEverythingItInherits) {
    // child inherits A, then B; B defines X, A does not but A's own parent
    // does: the answer comes from A's parent.
    Document* grand = makeDocument(typeA(), "Grand");
    Document* a = makeDocument(typeA(), "A");
    Document* b = makeDocument(typeA(), "B");
    Document* child = makeDocument(typeB(), "Child");
    a->inherit(grand);
    // The order of these two calls decides the search order: Child, A, Grand, B.
    child->inherit(a);
    child->inherit(b);
    PlainModel* fromGrand = hold(new PlainModel);
    PlainModel* fromB = hold(new PlainModel);
    grand->addModel(IdX, fromGrand);
    b->addModel(IdX, fromB);
    Log log;
    LoggingCommand* grandCommand = hold(new LoggingCommand(log, "grand"));
    grand->addCommand(IdX, grandCommand);
    b->addCommand(IdX, hold(new LoggingCommand(log, "b")));
    grand->addName("name", IdX);
    // The same name stands for a different identifier than in Grand, so the identifier returned
    // shows which of the two documents answered.
    b->addName("name", IdY);

    const Document* where = nullptr;
    // Grand is two steps away and B only one, yet Grand wins because it is reached through A. A
    // search level by level would answer fromB here.
    EXPECT_EQ(child->getModel(IdX, &where), fromGrand);
    EXPECT_EQ(where, grand);
    EXPECT_EQ(child->getCommand(IdX, &where), grandCommand);
    EXPECT_EQ(where, grand);
    EXPECT_EQ(child->getInterfaceID("name", &where), &IdX);
    EXPECT_EQ(where, grand);
}

TEST_F(DocumentTest, ADeadWeakModelIsSkippedAndStaysReleased) {
    Document* parent = makeDocument(typeA(), "Parent");
    Document* child = makeDocument(typeB(), "Child");
    child->inherit(parent);
    PlainModel* inherited = hold(new PlainModel);
    parent->addModel(IdX, inherited);
    {
        // The only strong reference the test holds. The child gets the model as a weak one, so the
        // end of this block lets it die.
        ObjRef<PlainModel> shortLived(new PlainModel);
        child->addWeakModel(IdX, shortLived);
        EXPECT_EQ(child->getModel(IdX), shortLived.operator->());
    }
    Finalizer::run();
    const Document* where = nullptr;
    // The child's own entry is dead, so the search goes on to the parent as if the entry were
    // absent.
    EXPECT_EQ(child->getModel(IdX, &where), inherited);
    EXPECT_EQ(where, parent);
    // Asked a second time because the first lookup has already dealt with the dead entry; the
    // answer must stay the same.
    EXPECT_EQ(child->getModel(IdX), inherited);
}

TEST_F(DocumentTest, NothingFoundNamesTheLastDocumentConsultedOrLeavesWhereAlone) {
    Document* parent = makeDocument(typeA(), "Parent");
    Document* child = makeDocument(typeB(), "Child");
    const Document* where = nullptr;
    // Even a failed lookup sets where: it names the last document searched, which is the child
    // while it inherits nothing and the parent afterwards.
    EXPECT_EQ(child->getModel(IdX, &where), nullptr);
    EXPECT_EQ(where, child);
    child->inherit(parent);
    EXPECT_EQ(child->getCommand(IdX, &where), nullptr);
    EXPECT_EQ(where, parent);
    EXPECT_EQ(child->getEnableModel(IdX, &where), nullptr);
    EXPECT_EQ(where, parent);

    // A name that resolves to nothing leaves `where` untouched.
    where = nullptr;
    EXPECT_EQ(child->getModel("unknown", &where), nullptr);
    EXPECT_EQ(child->getCommand("unknown", &where), nullptr);
    EXPECT_EQ(where, nullptr);
    // A name resolved in the parent restarts the search at the child.
    PlainModel* own = hold(new PlainModel);
    // The name is known only to the parent and the model only to the child. Resolving the name and
    // finding the model are two separate searches, both starting at the child.
    parent->addName("name", IdX);
    child->addModel(IdX, own);
    EXPECT_EQ(child->getModel("name", &where), own);
    EXPECT_EQ(where, child);
}

TEST_F(DocumentTest, RepeatedInheritanceIsReportedAndCancelledOccurrenceByOccurrence) {
    Document* parent = makeDocument(typeA(), "Parent");
    Document* child = makeDocument(typeB(), "Child");
    child->inherit(parent);
    child->inherit(parent);
    parent->addName("shared", IdX);
    child->addName("shared", IdY);

    Pushed<int> ids;
    child->getAllInheritedDocumentsIDs_WithRepetitions(ids);
    EXPECT_EQ(ids.values, (std::vector<int>{parent->getID(), parent->getID()}));
    Pushed<String, std::string> names;
    child->getKnownInterfaceNames_WithRepetitions(names);
    // One "shared" from the child itself and one for each of the two times it inherits the parent.
    // The identifier behind the name plays no part, and duplicates are kept.
    EXPECT_EQ(names.values, (std::vector<std::string>{"shared", "shared", "shared"}));

    EXPECT_TRUE(child->isChildOf(parent));
    // Takes away one of the two occurrences, so the child is still a child of the parent until the
    // second call.
    child->cancelInheritance(parent);
    EXPECT_TRUE(child->isChildOf(parent));
    child->cancelInheritance(parent);
    EXPECT_FALSE(child->isChildOf(parent));
    EXPECT_FALSE(child->isChildOf(nullptr));
    child->cancelInheritance(parent);  // nothing left: nothing happens
}

TEST_F(DocumentTest, InheritanceCyclesAreRefused) {
    Document* a = makeDocument(typeA(), "A");
    Document* b = makeDocument(typeA(), "B");
    Document* c = makeDocument(typeA(), "C");
    b->inherit(a);
    c->inherit(b);
    // c already reaches a through b, so this link would close a loop. It is refused and reported,
    // and a stays without parents.
    a->inherit(c);  // a -> c -> b -> a
    a->inherit(a);
    EXPECT_FALSE(a->isChildOf(c));
    EXPECT_FALSE(a->isChildOf(a));
    // One report for the loop through c and one for a inheriting itself; the fixture's debugger
    // hook collects them.
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0], "Document inheritance cycle refused");
    // Lookups end, and a diamond is fine.
    Document* d = makeDocument(typeA(), "D");
    d->inherit(b);
    // d now reaches b twice, directly and through c. That is repetition and not a cycle, so it is
    // accepted without a new report.
    d->inherit(c);
    // No document defines IdX, so the search has to walk the whole family before it gives up. It
    // would not end if one of the refused links had been stored.
    EXPECT_EQ(d->getModel(IdX), nullptr);
    EXPECT_EQ(reports().size(), 2u);
}

TEST_F(DocumentTest, StoringTheSameObjectAgainChangesNothingAnotherReleasesThePrevious) {
    Document* document = makeDocument(typeA(), "Doc");
    PlainModel* first = hold(new PlainModel);
    PlainModel* second = hold(new PlainModel);
    document->addModel(IdX, first);
    // Taken after the first addModel, so the count already includes the document's reference.
    // Storing the same object again must leave it as it is.
    int32_t count = first->getStrongCount();
    document->addModel(IdX, first);
    EXPECT_EQ(first->getStrongCount(), count);
    document->addModel(IdX, second);
    // Replacing the model gives back exactly the one reference the document held.
    EXPECT_EQ(first->getStrongCount(), count - 1);
    // Null neither stores anything nor clears the entry; removeModel is the way to empty it.
    document->addModel(IdX, nullptr);
    EXPECT_EQ(document->getModel(IdX), second);
    document->removeModel(IdX);
    EXPECT_EQ(document->getModel(IdX), nullptr);
    // The reference left is the one taken by hold.
    EXPECT_EQ(second->getStrongCount(), 1);
}

TEST_F(DocumentTest, AnInheritedCommandRunnerServesTheInheritingDocument) {
    Document* parent = makeDocument(typeA(), "Parent");
    Document* child = makeDocument(typeB(), "Child");
    child->inherit(parent);
    CommandRunner* runner = hold(new CommandRunner);
    EXPECT_EQ(child->getCommandRunner(), nullptr);
    parent->setCommandRunner(runner);
    EXPECT_EQ(child->getCommandRunner(), runner);
    // The runner is kept as an ordinary model under CommandRunner::ID. That is why the child finds
    // it by inheritance and why it shows up among the parent's own model interfaces below.
    EXPECT_EQ(parent->getModel(CommandRunner::ID), dynamic_cast<Object*>(runner));

    Pushed<const InterfaceID&, const InterfaceID*> own;
    parent->getOwnModelInterfaces(own);
    EXPECT_EQ(own.values, (std::vector<const InterfaceID*>{&CommandRunner::ID}));
}

TEST_F(DocumentTest, TheNamedObjectStoreJoinsDirectoryPrefixAndName) {
    Log log;
    Document* parent = makeDocument(typeA(), "Parent");
    Document* document = makeDocument(typeB(), "Doc");
    document->inherit(parent);
    StoredValue* stored = hold(new StoredValue(log));
    StoredValue* disabled = hold(new StoredValue(log));
    disabled->disableStoring();
    parent->addModel(IdX, stored);  // found through inheritance
    document->addModel(IdY, disabled);
    document->addName("N", IdX);
    document->addName("Off", IdY);
    document->addName("Plain", IdX);
    parent->addName("ParentOnly", IdX);  // not an own name: never stored

    // The name and its model are both in place, so the unset directory is the only reason that
    // nothing is stored.
    document->storeNamedObject("N");
    EXPECT_TRUE(log.empty()) << "no store directory: nothing";

    // The process number in the name keeps test runs going on at the same time out of each other's
    // directory.
    std::string directory =
        run("package require tcltest; file join [::tcltest::temporaryDirectory] "
            "document-store-test-[pid]");
    document->storeDirectory = directory.c_str();
    document->storePrefix = "P";
    document->storeNamedObject("N");
    document->storeNamedObject("Off");
    document->storeNamedObject("ParentOnly");
    document->storeNamedObject("Missing");
    // One store out of four requests: "P" and "N" are joined into "PN". "Off" leads to a model
    // with storing disabled, "ParentOnly" is not the document's own name, and "Missing" is no name
    // at all.
    EXPECT_EQ(log, (Log{"store " + directory + "/PN"}));
    // StoredValue writes nothing, so the directory was made by the document before it called the
    // model.
    EXPECT_EQ(run(("file isdirectory " + directory).c_str()), "1");

    log.clear();
    document->storePrefix = String();
    document->loadNamedObject("N");
    EXPECT_EQ(log, (Log{"load " + directory + "/N"}));

    // "N" and "Plain" lead to the same model, so only a filter on the name can keep "N" out of the
    // log.
    struct OnlyPlain : _jyx_telva_utl::Filter<String> {
        bool isOk(const String& name) const override { return name == "Plain"; }
    } onlyPlain;
    log.clear();
    document->storeAllNamedObjects(&onlyPlain);
    document->loadAllNamedObjects(&onlyPlain);
    EXPECT_EQ(log, (Log{"store " + directory + "/Plain", "load " + directory + "/Plain"}));
    run(("file delete -force " + directory).c_str());
}

TEST_F(DocumentTest, TheMainDocumentIsMadeOnceAndCarriesTheTopLevelModel) {
    Document* main = Document::getMainDocument();
    EXPECT_EQ(Document::getMainDocument(), main);
    EXPECT_STREQ(main->typeName.c_str(), "DocumentTypeMain");
    Pushed<const InterfaceID&, const InterfaceID*> own;
    main->getOwnModelInterfaces(own);
    // The main document is created with a single model of its own, the top-level one, and that is
    // the singleton itself and not a copy.
    ASSERT_EQ(own.values.size(), 1u);
    EXPECT_EQ(own.values[0], &_jyx_telva_document::TopLevelDocumentsModel::ID);
    EXPECT_EQ(main->getModel(_jyx_telva_document::TopLevelDocumentsModel::ID),
              _jyx_telva_document::TopLevelDocumentsModel::singleton());
}

// A deleter that logs what it sees of the dying document.
class SeeingDeleter : public Document::Deleter {
  public:
    SeeingDeleter(Log& log, const char* name) : log(log), name(name) {}
    // Looks up the model and the command from inside the callback, to show that a dying document
    // can still be searched while its deleters run.
    void removeDocument(Document* document) override {
        log.push_back(name + (document->isDestroying() ? " destroying" : " alive") +
                      (document->getModel(IdX) != nullptr ? " with model" : " without model") +
                      (document->getCommand(IdX) != nullptr ? " with command" : ""));
    }
    Log& log;
    std::string name;
};

// An owned object that logs its destruction.
class LoggedOnDeath : public DefaultObject {
  public:
    LoggedOnDeath(Log& log, const char* name) : log(log), name(name) {}
    ~LoggedOnDeath() override { log.push_back(name + " released"); }
    Log& log;
    std::string name;
};

TEST_F(DocumentTest, DestructionTellsTheDeletersInOrderWithTheTablesIntact) {
    Log log;
    {
        ObjRef<Document> document(new Document(typeA(), "Dying"));
        // Neither the models nor the deleters go through hold, so the test keeps no reference that
        // would outlive the document.
        document->addModel(IdX, new PlainModel);
        document->addCommand(IdX, new LoggingCommand(log, "command"));
        document->addDeleter(new SeeingDeleter(log, "first"));
        document->addDeleter(new SeeingDeleter(log, "second"));
        document->addOwnedObject(new LoggedOnDeath(log, "owned 1"));
        document->addOwnedObject(new LoggedOnDeath(log, "owned 2"));
        // Null deleters and null owned objects are ignored: the expected log has no trace of them.
        document->addDeleter(nullptr);
        document->addOwnedObject(nullptr);
    }
    Finalizer::run();
    // Deleters come first, in the order they were added, and the owned objects are released only
    // after the last of them, also in order.
    EXPECT_EQ(log, (Log{"first destroying with model with command",
                        "second destroying with model with command", "owned 1 released",
                        "owned 2 released"}));
}

TEST_F(DocumentTest, TheDebugStringShowsTheTablesWithoutAssigningAnIdentifier) {
    Log log;
    Document* parent = makeDocument(typeA(), "Parent");
    Document* document = makeDocument(typeB(), "Window");
    // Gives the parent a number for the "inherits" line. The document itself is never asked for
    // one, so it must print as -1.
    parent->getID();
    document->inherit(parent);
    document->addName("Title", IdX);
    document->addModel(IdX, new PlainModel);
    document->addName("Echo", IdY);
    document->addCommand(IdY, new LoggingCommand(log, "echo"));
    // The name refers to an identifier for which the document has no entry, so nothing follows its
    // colon. Added last, it is printed first: the names come out sorted.
    document->addName("Away", typeA());
    std::string expected =
        "Document -1 \"Window\"\n  inherits: " + std::to_string(parent->getID()) +
        "\n  Away:\n  Echo: command\n  Title: model\n"
        "  1 models, 0 weak models, 1 commands, 0 enable models, 0 enablers, "
        "0 deleters, 0 owned objects\n";
    EXPECT_EQ(std::string(document->debugString().c_str()), expected);
}

}  // namespace
