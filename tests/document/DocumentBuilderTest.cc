// The document builder: the order of the steps and what each sees, the
// values taken from the parent, commands with and without enable models,
// the variable operations, the storable forms, and the workspace's life.
#include <gtest/gtest.h>
#include <tcl.h>

#include <algorithm>
#include <functional>
#include <string>

#include "document/DocumentTestSupport.h"
#include "document/TopLevelDocumentsModel.h"
#include "document/tcl/CompoundVariableModel.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/EnableLinks.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/TableArrayVariableModel.h"
#include "document/tcl/Variables.h"
#include "support/TempDir.h"
#include "utl/Collector.h"
#include "utl/Exception.h"

// Declared by hand with C linkage so that the name matches the symbol in the BLT library. The test
// that makes a tree variable calls it first.
extern "C" int Blt_Init(Tcl_Interp* interp);

namespace {

using namespace document_test;
using namespace _jyx_telva_document::tcl;
using _jyx_telva_document::RecordInheritDocumentEvent;
using _jyx_telva_document::RecordReplayListener;
using _jyx_telva_document::TopLevelDocumentsModel;
using _jyx_telva_object::ModelID;
using tcl_test::TclObject;

// Parent and child use the same identifiers for their models. What sets Shared and Late apart is
// the step that creates them: Shared before the parent's values are copied, Late after it.
ModelID<StringVariableModel> Shared;
ModelID<StringVariableModel> Late;
ModelID<StringVariableModel> Copied;
InterfaceID Plain;
InterfaceID Ruled;

// A builder whose steps log their name and the value of "DocumentBuilt" at
// that moment ("-" while it does not exist), and run what the test gives.
class TraceBuilder : public DocumentBuilder {
  public:
    typedef std::function<void(TraceBuilder&)> Step;

    // Makes the workspace in the constructor, so the document has one before doBuild runs the
    // first step. The log is held by reference and must outlive the builder.
    TraceBuilder(Document* document, Log& log) : DocumentBuilder(document), log(log) {
        buildDocumentWorkspace();
    }

    // Hooks the test may leave empty. Each step checks its hook before calling it, because calling
    // an empty std::function throws.
    Step variables, ownVariables, commands, links, post;

  protected:
    // The order counts here. The trace comes first and so sees no "DocumentBuilt" yet; the base
    // class then creates the standard variables; the hook runs last and can add models that still
    // receive the parent's values.
    void createVariables() override {
        trace("createVariables");
        DocumentBuilder::createVariables();
        if (variables) variables(*this);
    }
    void createOwnVariables() override {
        trace("createOwnVariables");
        if (ownVariables) ownVariables(*this);
    }
    void createConstants() override { trace("createConstants"); }
    void createCommands() override {
        trace("createCommands");
        if (commands) commands(*this);
    }
    void createLinks() override {
        trace("createLinks");
        if (links) links(*this);
    }
    void postBuild() override {
        trace("postBuild");
        if (post) post(*this);
    }

  private:
    // While the model does not exist its variable name has a null c_str(), so nothing is read, the
    // value stays null and "-" is logged. Once the variable exists, its current text is logged
    // with the step's name.
    void trace(const char* step) {
        String variable = Variables::getModelVariableName(getDocument(), "DocumentBuilt");
        TclObject value;
        if (variable.c_str() != nullptr) value.getValueFromVariable(variable);
        log.push_back(std::string(step) + " " + (value.isNull() ? "-" : value.getString()));
    }

    Log& log;
};

// Counts the values given to it through setValue.
class CountingStringModel : public StringVariableModel {
  public:
    using StringVariableModel::StringVariableModel;
    // Counts each call, even one that brings the same value, and then lets the base class store
    // it. Overriding this one overload hides the others of that name, so the using declaration
    // brings them back.
    bool setValue(const TclObject& value) override {
        ++sets;
        return StringVariableModel::setValue(value);
    }
    using StringVariableModel::setValue;
    int sets = 0;
};

// Counts the changes of a model it listens to.
class ChangeCounter : public VariableListener {
  public:
    void fire(const VariableChangedEvent&) override { ++changes; }
    int changes = 0;
};

// Publishes its own state to the enabler it is given.
class RuledCommand : public LoggingCommand {
  public:
    // Starts under the enable rule and disabled, which is what makes the builder create an enable
    // model for it. A plain LoggingCommand would be always enabled and get none.
    explicit RuledCommand(Log& log) : LoggingCommand(log, "ruled") {
        setEnabled(false);
        reason = "Not now";
    }
    // Publishes the first state through the enabler. The builder test later finds it in the
    // workspace as Enable_Ruled with "0" and DisableReason_Ruled with "Not now".
    void setupListeners(Document* document, EnableCommand* enabler) override {
        log.push_back("setupListeners");
        enabler->enableCommand(isExecutionEnabled(document), reason.c_str());
    }
};

// Logs the inheritance events of the hub.
class InheritLog : public RecordReplayListener {
  public:
    explicit InheritLog(Log& log) : log(log) {}
    void fire(const RecordInheritDocumentEvent& e) override {
        log.push_back("inherit " + std::string(e.parent.typeName) + " " +
                      std::string(e.child.typeName));
    }
    Log& log;
};

class DocumentBuilderTest : public DocumentTest {
  protected:
    // The value of a document's variable ("<unset>" when it does not exist).
    std::string value(Document* document, const char* prefix, const char* name) {
        // Builds the full name from the workspace, a prefix and the variable's name, such as
        // Model_DocumentBuilt or Enable_Plain within the document's namespace.
        std::string variable =
            std::string(Variables::getDocumentWorkspace(document->getID())) + "::" + prefix + name;
        TclObject v;
        v.getValueFromVariable(variable.c_str());
        // Keeps a variable that does not exist apart from one holding an empty string; several
        // tests expect "" as a real value.
        return v.isNull() ? "<unset>" : v.getString();
    }
    std::string model(Document* document, const char* name) {
        return value(document, "Model_", name);
    }
    bool listed(Document* document) {
        bool found = false;
        // A local struct cannot use the function's local variables, so the wanted document and the
        // address of the result are handed over as fields. The "or" in push keeps an earlier hit
        // when later documents do not match.
        struct Finder : _jyx_telva_utl::OutIterator<Document*> {
            Document* wanted;
            bool* found;
            void push(Document* d) override { *found = *found || d == wanted; }
        } finder;
        finder.wanted = document;
        finder.found = &found;
        TopLevelDocumentsModel::singleton()->getDocuments().getElements(finder);
        return found;
    }
    Log log;
};

TEST_F(DocumentBuilderTest, TheStepsRunInOrderAndDocumentBuiltIsZeroUntilTheLast) {
    Document* document = makeDocument(typeA(), "A");
    TraceBuilder builder(document, log);
    auto* counter = hold(new ChangeCounter);
    // The listener is added in the links step, after "DocumentBuilt" was set to 0, so the single
    // change it counts is the final switch to 1.
    builder.links = [&](TraceBuilder&) {
        document->getModel(StandardInterfaces::DocumentBuilt)->addListener(counter);
    };
    builder.post = [&](TraceBuilder&) {
        log.push_back(listed(document) ? "listed" : "not listed");
    };
    // The main document carries the top-level documents model.
    builder.doBuild(Document::getMainDocument());
    // The document is already listed when postBuild runs, though "DocumentBuilt" still reads 0
    // there. Code in that step can find the document among the top-level ones but must not take it
    // as finished.
    EXPECT_EQ(log, (Log{"createVariables -", "createOwnVariables 0", "createConstants 0",
                        "createCommands 0", "createLinks 0", "postBuild 0", "listed"}));
    EXPECT_EQ(model(document, "DocumentBuilt"), "1");
    EXPECT_EQ(counter->changes, 1);
    // The standard variables, each with its enable variable.
    for (const char* name : {"DocumentStdout", "DocumentStderr", "LastCommandResult"}) {
        EXPECT_EQ(model(document, name), "") << name;
        EXPECT_EQ(value(document, "Enable_", name), "1") << name;
    }
    EXPECT_EQ(value(document, "Enable_", "DocumentBuilt"), "1");
}

TEST_F(DocumentBuilderTest, WithoutAParentNothingIsInheritedCopiedOrListed) {
    Document* document = makeDocument(typeA(), "A");
    TraceBuilder builder(document, log);
    // A null parent is a valid argument: the build still completes and sets "DocumentBuilt" to 1,
    // but no parent link is made, not even to the main document.
    builder.doBuild(nullptr);
    EXPECT_EQ(builder.getParent(), nullptr);
    EXPECT_EQ(document->parent.operator->(), nullptr);
    EXPECT_FALSE(document->isChildOf(Document::getMainDocument()));
    EXPECT_FALSE(listed(document));
    EXPECT_EQ(model(document, "DocumentBuilt"), "1");
}

TEST_F(DocumentBuilderTest, TheParentsValuesGoOnlyIntoTheModelsThatExistBeforeCopying) {
    Log events;
    auto* inherits = hold(new InheritLog(events));
    // The hub is a singleton that lives on after the test, while events is a local variable. The
    // listener must therefore be removed at the end, or a later event would write into a dead log.
    RecordReplay::getModelSingleton()->addListener(inherits);

    Document* parent = makeDocument(typeA(), "Parent");
    TraceBuilder parentBuilder(parent, log);
    parentBuilder.ownVariables = [](TraceBuilder& b) {
        b.addTclStringVariable(Shared, "Shared", "parent shared");
        b.addTclStringVariable(Late, "Late", "parent late");
    };
    parentBuilder.doBuild(nullptr);
    // Writes the Tcl variable after the parent was built, so the child can only show this text if
    // copying takes the parent's current value and not its first one.
    run(("set " + std::string(Variables::getModelVariableName(parent, "DocumentStdout")) +
         " {from parent}")
            .c_str());

    Document* child = makeDocument(typeB(), "Child");
    // A model the child shares with its parent is not copied onto itself.
    auto* sharedModel = hold(new CountingStringModel(
        Variables::getModelVariableName(parent, "Copied").c_str(), "same object"));
    // The same model object is registered with both documents. The counter later shows 0 calls, so
    // copying must notice that source and target are one object.
    parent->addName("Copied", Copied);
    parent->addModel(Copied, sharedModel);
    child->addModel(Copied, sharedModel);
    TraceBuilder childBuilder(child, log);
    // This hook runs inside createVariables, before the copying, so "child shared" is overwritten
    // with "parent shared". The Late model is made in createOwnVariables, after the copying, and
    // keeps "child late".
    childBuilder.variables = [](TraceBuilder& b) {
        b.addTclStringVariable(Shared, "Shared", "child shared");
    };
    childBuilder.ownVariables = [](TraceBuilder& b) {
        b.addTclStringVariable(Late, "Late", "child late");
    };
    childBuilder.doBuild(parent);

    EXPECT_EQ(model(child, "DocumentStdout"), "from parent");
    EXPECT_EQ(model(child, "Shared"), "parent shared");
    EXPECT_EQ(model(child, "Late"), "child late");
    EXPECT_EQ(sharedModel->sets, 0);
    EXPECT_EQ(child->parent.operator->(), parent);
    EXPECT_EQ(childBuilder.getParent(), parent);
    EXPECT_TRUE(child->isChildOf(parent));
    // One event, with the parent named first. The parent's own build had the listener too but was
    // given no parent, so it adds no entry.
    EXPECT_EQ(events, (Log{"inherit Parent Child"}));
    RecordReplay::getModelSingleton()->removeListener(inherits);
}

TEST_F(DocumentBuilderTest, AStepThatThrowsStopsTheBuildWithDocumentBuiltAtZero) {
    Document* document = makeDocument(typeA(), "A");
    TraceBuilder builder(document, log);
    builder.commands = [](TraceBuilder&) {
        _jyx_telva_utl::Exception::throwException("no commands today");
    };
    // The exception is thrown as a pointer, so it is caught as one in order to check its text.
    // toString() ends the message with a newline.
    try {
        builder.doBuild(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (_jyx_telva_utl::Exception* e) {
        EXPECT_STREQ(e->toString(), "no commands today\n");
    }
    // The last trace is the step that threw, so neither createLinks nor postBuild ran. The
    // variables made before it stay, with "DocumentBuilt" at 0 to mark the unfinished build.
    EXPECT_EQ(log.back(), "createCommands 0");
    EXPECT_EQ(model(document, "DocumentBuilt"), "0");
    EXPECT_FALSE(listed(document));
}

TEST_F(DocumentBuilderTest, OnlyACommandThatIsNotAlwaysEnabledGetsAnEnableModel) {
    Document* document = makeDocument(typeA(), "A");
    TraceBuilder builder(document, log);
    auto* plain = hold(new LoggingCommand(log, "plain"));
    auto* ruled = hold(new RuledCommand(log));
    Command* answers[3] = {};
    builder.commands = [&](TraceBuilder& b) {
        // addTclCommand gives back the command it was handed, and null for null. The third call
        // reuses the identifier Plain with a null command, and the earlier "Plain" is still found
        // afterwards.
        answers[0] = b.addTclCommand(plain, Plain, "Plain");
        answers[1] = b.addTclCommand(ruled, Ruled, "Ruled");
        answers[2] = b.addTclCommand(nullptr, Plain, "Nothing");
    };
    // Commands are created before links, so a link made in this step can count on the enable model
    // of a ruled command being there.
    builder.links = [&](TraceBuilder&) {
        log.push_back(document->getEnableModel(Ruled) != nullptr ? "enable model" : "none");
    };
    builder.doBuild(nullptr);
    EXPECT_EQ(answers[0], plain);
    EXPECT_EQ(answers[1], ruled);
    EXPECT_EQ(answers[2], nullptr);
    EXPECT_EQ(document->getCommand("Plain"), plain);
    EXPECT_EQ(document->getCommand("Ruled"), ruled);
    EXPECT_EQ(document->getEnableModel(Plain), nullptr);
    EXPECT_EQ(value(document, "Enable_", "Plain"), "<unset>");
    EXPECT_EQ(value(document, "Enable_", "Ruled"), "0");
    EXPECT_EQ(value(document, "DisableReason_", "Ruled"), "Not now");
    // The log also holds the step traces, so single entries are searched for instead of comparing
    // the whole log.
    EXPECT_NE(std::find(log.begin(), log.end(), "setupListeners"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "enable model"), log.end());
}

TEST_F(DocumentBuilderTest, EveryVariableOperationMakesItsModelItsVariableAndItsEnableModel) {
    // Has to come before the build, since addBltTreeVariable needs BLT's tree command in this
    // interpreter.
    ASSERT_EQ(Blt_Init(interp), TCL_OK);
    static ModelID<BasicModel> ids[20];
    Document* document = makeDocument(typeA(), "A");
    TraceBuilder builder(document, log);
    TclObject pair;
    // A list of two elements, the second with a space in it. Its text is "x {y z}", so the braces
    // in the expected values show that the list was kept as a list and not joined.
    pair << "x"
         << "y z";
    builder.ownVariables = [&](TraceBuilder& b) {
        EXPECT_NE(b.addTclStringVariable(ids[0], "S", "text"), nullptr);
        EXPECT_NE(b.addTclIntegerVariable(ids[1], "I", -4), nullptr);
        // The arguments are the lower bound, the upper bound and the first value. 99 lies outside
        // 0 to 10 and is still read back as 99, so the first value is not checked, whereas the
        // later write of 11 fails.
        EXPECT_NE(b.addTclBoundedIntegerVariable(ids[2], "Bounded", 0, 10, 99), nullptr);
        EXPECT_NE(b.addTclLongVariable(ids[3], "L", 1234567L), nullptr);
        // 1 shifted by 40 is 1099511627776, too large for 32 bits, so a model that narrowed the
        // value would be caught.
        EXPECT_NE(b.addTclLongLongVariable(ids[4], "LL", 1LL << 40), nullptr);
        EXPECT_NE(b.addTclDoubleVariable(ids[5], "D", 2.5), nullptr);
        EXPECT_NE(b.addTclLDoubleVariable(ids[6], "LD", 0.25L), nullptr);
        EXPECT_NE(b.addTclBooleanVariable(ids[7], "B", true), nullptr);
        EXPECT_NE(b.addTclEnumVariable(3, ids[8], "E", 7), nullptr);
        EXPECT_NE(b.addTclListVariable(ids[9], "EmptyList"), nullptr);
        EXPECT_NE(b.addTclListVariable(ids[10], "List", pair), nullptr);
        EXPECT_NE(b.addTclArrayVariable(ids[11], "Array"), nullptr);
        EXPECT_NE(b.addTclTableArrayVariable(ids[12], "Table", pair, 3), nullptr);
        EXPECT_NE(b.addBltTreeVariable(ids[13], "Tree", "root label"), nullptr);
        EXPECT_NE(b.addCompoundTclStringVariable(ids[14], "CS", "compound"), nullptr);
        EXPECT_NE(b.addCompoundTclIntegerVariable(ids[15], "CI", 5), nullptr);
        EXPECT_NE(b.addCompoundTclBooleanVariable(ids[16], "CB", false), nullptr);
        EXPECT_NE(b.addCompoundTclListVariable(ids[17], "CL", pair), nullptr);
    };
    builder.doBuild(nullptr);
    const struct {
        const char* name;
        const char* value;
    } scalars[] = {
        {"S", "text"},
        {"I", "-4"},
        {"Bounded", "99"},
        {"L", "1234567"},
        {"LL", "1099511627776"},
        {"D", "2.5"},
        {"LD", "0.25"},
        {"B", "1"},
        {"E", "7"},
        {"EmptyList", ""},
        {"List", "x {y z}"},
        {"Tree", ""},
        {"CS", "compound"},
        {"CI", "5"},
        {"CB", "0"},
        {"CL", "x {y z}"},
    };
    for (const auto& c : scalars) {
        EXPECT_EQ(model(document, c.name), c.value) << c.name;
        EXPECT_EQ(value(document, "Enable_", c.name), "1") << c.name;
    }
    std::string table = Variables::getModelVariableName(document, "Table").c_str();
    // array get lists keys and values in no fixed order. Sorting all four words gives one stable
    // result: the keys 0,0 and 0,1, then the values x and {y z}.
    EXPECT_EQ(run(("lsort [array get " + table + "]").c_str()), "0,0 0,1 x {y z}");
    EXPECT_EQ(value(document, "Enable_", "Array"), "1");
    std::string tree = Variables::getModelVariableName(document, "Tree").c_str();
    // The variable's name is also the name of the tree's command, and node 0 is its root, which
    // carries the label given when it was added.
    EXPECT_EQ(run((tree + " label 0").c_str()), "root label");
    // The bounds and the member count apply to later writes.
    EXPECT_EQ(run(("catch {set " +
                   std::string(Variables::getModelVariableName(document, "Bounded")) + " 11}")
                      .c_str()),
              "1");
    EXPECT_NE(dynamic_cast<TableArrayVariableModel*>(document->getModel("Table")), nullptr);
    EXPECT_NE(dynamic_cast<BltTreeModel*>(document->getModel("Tree")), nullptr);
}

TEST_F(DocumentBuilderTest, StorableVariablesAreStoredOnEveryChange) {
    testsupport::TempDir work;
    std::string directory = work.path("builder-store");
    static ModelID<StringVariableModel> stored;
    static ModelID<StringVariableModel> plainId;
    Document* document = makeDocument(typeA(), "A");
    // The directory and the prefix are set before the build creates the storable model. Together
    // with the variable's name they give the file: "w." and "Stored" make w.Stored in that
    // directory.
    document->storeDirectory = directory.c_str();
    document->storePrefix = "w.";
    TraceBuilder builder(document, log);
    StringVariableModel* model = nullptr;
    builder.ownVariables = [&](TraceBuilder& b) {
        model = b.addStorableTclStringVariable(stored, "Stored", "first");
        b.addTclStringVariable(plainId, "Plain", "never stored");
    };
    builder.doBuild(nullptr);
    EXPECT_TRUE(model->isStoringEnabled());
    model->setValue(TclObject("second"));
    // Discharges the flip-flop before the file is read, so that a write still waiting there has
    // been carried out.
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    EXPECT_EQ(
        run(("set f [open " + directory + "/w.Stored]; set t [read $f]; close $f; set t").c_str()),
        "second");
    EXPECT_EQ(run(("file exists " + directory + "/w.Plain").c_str()), "0");
}

TEST_F(DocumentBuilderTest, TheWorkspaceGoesWithTheDocumentAndCopyVariablesCopiesIntoIt) {
    static ModelID<StringVariableModel> textId;
    // Held in ObjRef variables instead of through hold(), so that the test itself can drop the
    // target later by clearing its reference.
    ObjRef<Document> source = new Document(typeA(), "Source");
    TraceBuilder sourceBuilder(source, log);
    sourceBuilder.ownVariables = [](TraceBuilder& b) {
        b.addTclStringVariable(textId, "Text", "source text");
    };
    sourceBuilder.doBuild(nullptr);

    ObjRef<Document> target = new Document(typeB(), "Target");
    {
        TraceBuilder targetBuilder(target, log);
        targetBuilder.ownVariables = [](TraceBuilder& b) {
            b.addTclStringVariable(textId, "Text", "target text");
        };
        targetBuilder.doBuild(nullptr);
    }
    // The source comes first and the target second. Both documents have a model under textId, and
    // the target's own "target text" is replaced.
    DocumentBuilder::copyVariables(source, target);
    EXPECT_EQ(model(target, "Text"), "source text");

    // The workspace name is taken while the target is alive, because its identifier cannot be
    // asked for after the reference is dropped.
    std::string workspace = Variables::getDocumentWorkspace(target->getID()).c_str();
    EXPECT_EQ(run(("namespace exists " + workspace).c_str()), "1");
    // Two deleters now: the second finds the namespace gone and does nothing.
    target = nullptr;
    Finalizer::run();
    EXPECT_EQ(run(("namespace exists " + workspace).c_str()), "0");
    // Besides the namespace being gone, no error may have been reported while the deleters ran.
    EXPECT_TRUE(reports().empty());
}

TEST_F(DocumentBuilderTest, ABuilderOfADeadDocumentDoesNothing) {
    // A raw pointer lets the builder outlive the block that owns the document. The builder does
    // not keep its document alive, so it is left without one.
    TraceBuilder* builder;
    {
        ObjRef<Document> document = new Document(typeA(), "Gone");
        builder = new TraceBuilder(document, log);
    }
    Finalizer::run();
    builder->doBuild(nullptr);
    builder->buildDocumentWorkspace();
    // Even a real command gives null here, because there is no document left to add it to. The
    // empty log below shows that doBuild did not start a single step either.
    EXPECT_EQ(builder->addTclCommand(hold(new LoggingCommand(log, "x")), Plain, "X"), nullptr);
    EXPECT_EQ(builder->getDocument(), nullptr);
    EXPECT_TRUE(log.empty());
    delete builder;
}

}  // namespace
