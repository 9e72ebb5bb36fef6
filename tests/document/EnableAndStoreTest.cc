// The enable model and enable links from C++ (the variables' values, links
// over four listener kinds, commands and enablers that die), and the storing
// pieces that scripts cannot reach (store links without a model or a store,
// the exact text of a stored set).
#include <gtest/gtest.h>

#include <string>

#include "document/DocumentTestSupport.h"
#include "document/Link.h"
#include "document/tcl/EnableLinks.h"
#include "document/tcl/StorableModels.h"

namespace {

using namespace document_test;
using namespace _jyx_telva_document::tcl;
using _jyx_telva_object::ModelID;
using tcl_test::TclObject;

// Follows two chains that end outside C++. In the first, a model event makes an enable link queue
// itself in FlipFlop, and the discharge asks the command whether it is enabled and writes the
// answer to the two Tcl variables named here. In the second, a change to a storable model makes a
// store link queue itself, and the discharge writes the file. Nothing reaches the variables or the
// file before discharge(), so tests check the pending count first and the result after it.
const char* const kEnable = "::document::Document900::Enable_Apply";
const char* const kReason = "::document::Document900::DisableReason_Apply";

class EnableTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Tcl creates no namespace when a variable is set, so this has to come before the model
        // that creates its variable there.
        run("namespace eval ::document::Document900 {}");
        document = makeDocument(typeA(), "A");
        enabler = hold(new EnableCommandModel(kEnable, kReason));
    }
    // Reads both variables as one Tcl list, so a reason with spaces appears in braces and an empty
    // one as {}. The reason variable must already exist, which takes a first enableCommand.
    std::string state() {
        return run((std::string("list [set ") + kEnable + "] [set " + kReason + "]").c_str());
    }
    Document* document = nullptr;
    EnableCommandModel* enabler = nullptr;
    Log log;
};

TEST_F(EnableTest, TheEnableModelWritesTheFlagAndTheReason) {
    // A new enable model starts as enabled, with the flag set to 1 and no reason variable yet.
    EXPECT_EQ(run((std::string("set ") + kEnable).c_str()), "1");
    EXPECT_EQ(run((std::string("info exists ") + kReason).c_str()), "0");
    // A reason is kept only with a disabled flag: "ignored" is dropped because the command is
    // enabled. A null reason and an empty one both give an empty variable.
    const struct {
        bool enabled;
        const char* reason;
        const char* state;
    } cases[] = {
        {false, "No simulation", "0 {No simulation}"},
        {false, nullptr, "0 {}"},
        {true, "ignored", "1 {}"},
        {false, "", "0 {}"},
    };
    for (const auto& c : cases) {
        enabler->enableCommand(c.enabled, c.reason);
        EXPECT_EQ(state(), c.state);
    }
}

// Two listener interfaces with two events each.
struct Up {};
// The events carry no data; their type alone selects the fire overload.
struct Down {};
struct Left {};
struct Right {};
class Vertical : public _jyx_telva_object::DefaultObject {
  public:
    virtual void fire(const Up&) {}
    virtual void fire(const Down&) {}
};
class Horizontal : public _jyx_telva_object::DefaultObject {
  public:
    virtual void fire(const Left&) {}
    virtual void fire(const Right&) {}
};
class VerticalModel : public _jyx_telva_object::DefaultModel<Vertical> {
  public:
    static ModelID<VerticalModel> ID;
};
ModelID<VerticalModel> VerticalModel::ID;
class HorizontalModel : public _jyx_telva_object::DefaultModel<Horizontal> {
  public:
    static ModelID<HorizontalModel> ID;
};
ModelID<HorizontalModel> HorizontalModel::ID;

TEST_F(EnableTest, AFourKindLinkRecomputesOncePerBurstOfAnyOfItsEvents) {
    auto* vertical = hold(new VerticalModel);
    auto* horizontal = hold(new HorizontalModel);
    document->addModel(VerticalModel::ID, vertical);
    document->addModel(HorizontalModel::ID, horizontal);
    auto* command = hold(new LoggingCommand(log, "move"));
    // Gives the command a rule. Without one, isAlwaysEnabled answers true and the enabled field
    // would not count.
    command->setEnabled(true);
    command->reason = "blocked";
    int recomputations = 0;
    // Each pair is a listener interface and one of its events, so Vertical and Horizontal both
    // appear twice.
    typedef FlipFlopEnableLink4<Vertical, Up, Vertical, Down, Horizontal, Left, Horizontal, Right>
        Link4;
    auto* link = new Link4(document, enabler, command);
    // Four kinds but only two models, so two identifiers are enough, and the vertical model gets a
    // single entry for both of its events.
    document->addLinkByID(link, VerticalModel::ID, HorizontalModel::ID);
    EXPECT_EQ(vertical->getEntryCount(), 1u);
    // Adding the link has already computed the state once, without an event or a discharge.
    EXPECT_EQ(state(), "1 {}");
    command->enabled = false;
    vertical->notifyListeners(Up());
    vertical->notifyListeners(Down());
    horizontal->notifyListeners(Left());
    horizontal->notifyListeners(Right());
    // Four events from two models leave one pending entry, so the command is asked once for the
    // whole burst.
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 1u);
    EXPECT_EQ(state(), "1 {}") << "not before the discharge";
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(state(), "0 blocked");
    // The unary plus turns each lambda into a plain function pointer. Without it the four would
    // have different types and could not share one list.
    for (auto notify : {+[](VerticalModel*v, HorizontalModel*) { v->notifyListeners(Up()); },
                        +[](VerticalModel*v, HorizontalModel*) { v->notifyListeners(Down()); },
                        +[](VerticalModel*, HorizontalModel*h) { h->notifyListeners(Left()); },
                        +[](VerticalModel*, HorizontalModel*h) { h->notifyListeners(Right()); }}) {
        // Flipped before each event, so every round expects a new state: 1, 0, 1, 0, starting from
        // the blocked state above. An event that the link missed would leave the old value.
        command->enabled = !command->enabled;
        notify(vertical, horizontal);
        FlipFlop::singleton()->discharge();
        ++recomputations;
        EXPECT_EQ(state(), command->enabled ? "1 {}" : "0 blocked") << recomputations;
    }
    EXPECT_TRUE(log.empty()) << "recomputing runs no command";
}

TEST_F(EnableTest, ADisabledCommandWithoutReasonAndALinkWhoseCommandDied) {
    static ModelID<IntegerVariableModel> watched;
    auto* model = new IntegerVariableModel("::document::Document900::Model_W", 0);
    document->addModel(watched, model);
    auto* command = new LoggingCommand(log, "quiet");
    // The test's only strong reference to the command. Neither the link nor hold keeps it alive,
    // so clearing this one lets it die.
    ObjRef<LoggingCommand> commandRef(command);
    command->setEnabled(false);
    document->addLinkByID(new StandardEnableLink(document, enabler, command), watched);
    EXPECT_EQ(state(), "0 {}");
    commandRef = nullptr;
    Finalizer::run();
    // Set by hand to the opposite of what the dead command last answered, so a recomputation with
    // the old answer would show up as 0.
    enabler->enableCommand(true, nullptr);
    model->setInteger(1);
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(state(), "1 {}") << "the variables stay as they were";

    // This command has no rule, so it counts as always enabled and the state reads 1 without a
    // reason.
    auto* flipFlop = new FlipFlopEnableLink(document, enabler, hold(new LoggingCommand(log, "x")));
    document->addLinkByID(flipFlop, watched);
    EXPECT_EQ(state(), "1 {}");
}

// ---- Storing -----------------------------------------------------------------------------

class StoreTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        run("package require tcltest");
        // Only the name is made here; the directory comes into being with the first store, which a
        // later test relies on.
        directory = run("file join [::tcltest::temporaryDirectory] store-test-[pid]");
        document = makeDocument(typeA(), "A");
    }
    void TearDown() override {
        // Runs a Tcl command, so it must come before the base class ends the interpreter.
        run(("file delete -force " + directory).c_str());
        DocumentTest::TearDown();
    }
    std::string read(const std::string& name) {
        TclObject content;
        EXPECT_TRUE(content.readFile((directory + "/" + name).c_str()));
        return tcl_test::text(content);
    }
    std::string directory;
    Document* document = nullptr;
};

TEST_F(StoreTest, ASetIsStoredAsOneTclListAndNotifiesOnlyOnChange) {
    static ModelID<StorableTclObjectSet> traced;
    auto* set = new StorableTclObjectSet;
    document->addModel(traced, set);
    document->addName("Traced", traced);
    auto* link = new StoreModelLink<StorableTclObjectSet, StorableTclObjectSetChangedEvent>(
        document, set, "Traced");
    // Set after the link was made but before the discharge; the path is put together when the set
    // is stored.
    document->storeDirectory = String(directory.c_str());
    document->storePrefix = String("A.");
    set->insert(TclObject("a b"));
    // The set already has this element, so it is stored once: the file holds one list element,
    // braced because of its space.
    set->insert(TclObject("a b"));
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 1u);
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(read("A.Traced"), "{a b}");
    // Erasing a missing element and clearing an empty set change nothing; the first clear is the
    // change that leads to the empty file.
    set->erase(TclObject("nothing"));
    set->clear();
    set->clear();
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(read("A.Traced"), "");
    EXPECT_EQ(link->getStoredName().c_str(), std::string("Traced"));
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 0u);
}

TEST_F(StoreTest, StoreLinksWithoutModelOrStoreDoNothing) {
    run("namespace eval ::document::Document900 {}");
    auto* model = new StringVariableModel("::document::Document900::Model_S", "x");
    // Hides the fixture's list of the same name inside this test.
    ObjRef<StringVariableModel> held(model);
    model->enableStoring();
    auto* unowned = new StoreVariableModelLink(document, nullptr, "S");
    ObjRef<StoreVariableModelLink> watch(unowned);
    int32_t before = unowned->getStrongCount();
    // The only reference is the one in watch: with no model to listen to, the link was not handed
    // to the document.
    EXPECT_EQ(before, 1) << "not owned by the document";
    auto* link = new StoreVariableModelLink(document, model, "S");
    EXPECT_EQ(model->getEntryCount(), 1u);
    model->setValue(TclObject("y"));
    FlipFlop::singleton()->discharge();
    // The link does listen to the model and the change was discharged, but this document was never
    // given a store directory.
    EXPECT_EQ(run(("file exists " + directory).c_str()), "0") << "no store directory";
    (void)link;
}

}  // namespace
