// List, array, BLT-tree and compound models from C++: what scripts cannot
// reach (the array model's helpers, initial contents, events, lifetimes) and
// members that die. Their Tcl-visible behaviour is tested in links.test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentTestSupport.h"
#include "document/tcl/CompoundVariableModel.h"
#include "document/tcl/StructuredModels.h"

// Declared by hand for the tree test, which loads BLT into the test interpreter; C linkage is
// needed to match the library's symbol.
extern "C" int Blt_Init(Tcl_Interp* interp);

namespace {

using namespace document_test;
using namespace _jyx_telva_document::tcl;
using tcl_test::TclObject;
using tcl_test::text;

// Several tests spell this name out inside their scripts, so a change here has to be repeated
// there.
const char* const kArray = "::document::Document900::Model_Table";

// Keeps "<element>" of array events, "=<value>" of other events.
class EventListener : public VariableListener {
  public:
    // The kind of event is told by casting the model. A null element text stands for the whole
    // array and is replaced before it reaches std::string, which cannot be built from null.
    void fire(const VariableChangedEvent& event) override {
        if (dynamic_cast<ArrayVariableBasedModel*>(event.model) != nullptr) {
            String element = ArrayVariableChangedEvent::elementOf(event);
            seen.push_back(element.c_str() != nullptr ? element.c_str() : "<whole>");
        } else {
            EXPECT_EQ(ArrayVariableChangedEvent::elementOf(event).c_str(), nullptr);
            seen.push_back("=" + text(event.model->getValue()));
        }
    }
    // In firing order. Tests compare the complete vector, so a surplus or repeated event fails
    // them just as a missing one does.
    std::vector<std::string> seen;
};

class StructuredModelTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Tcl refuses to create a qualified variable in a namespace that does not exist, so this
        // has to come before a model is built.
        run("namespace eval ::document::Document900 {}");
        listener = hold(new EventListener);
    }
    template <class M>
    M* watch(M* model) {
        // The model is already constructed when the listener joins, so what its constructor writes
        // does not show up in seen.
        hold(model);
        model->addListener(listener);
        return model;
    }
    // Tcl gives array elements in no fixed order. Sorting with a stride of 2 orders the pairs by
    // name and keeps each value with its name: "y 2 x 1" becomes "x 1 y 2". The pairs are the ones
    // the model remembers, not a fresh read of Tcl.
    std::string sortedPairs(ArrayVariableBasedModel* model) {
        TclObject command;
        command << "lsort"
                << "-stride" << 2 << model->getValue();
        return text(command.eval_ex());
    }
    EventListener* listener = nullptr;
};

TEST_F(StructuredModelTest, ListModelsStartFromAnEmptyListAndReadTheirCache) {
    auto* list = watch(new ListVariableModel("::document::Document900::Model_L", TclObject()));
    EXPECT_EQ(text(list->getValue()), "");
    EXPECT_EQ(text(list->getInitialValue()), "");
    // The text is appended as one element, not as two words, so the length is 1 and the list reads
    // "{a b}".
    list->append("a b");
    EXPECT_EQ(list->getLength(), 1);
    EXPECT_EQ(text(list->getTclObjElement(0)), "a b");
    // An index past the end gives a null object, not an error.
    EXPECT_EQ(list->getTclObjElement(1).isNull(), true);
    // Position 5 does not exist, so the list stays equal and the append remains the single event.
    list->remove(5);
    EXPECT_EQ(listener->seen, std::vector<std::string>{"={a b}"}) << "an equal list writes nothing";
    // Reads come from the cache, which the trace keeps.
    run("set ::document::Document900::Model_L {x y}");
    EXPECT_EQ(list->getLastElement().c_str(), std::string("y"));
}

TEST_F(StructuredModelTest, ElementNamesOfTraces) {
    const struct {
        const char* name1;
        const char* name2;
        // Null means that the trace names no element. An empty string is different: it is a valid
        // element name. The special names are matched with case, so "active" gives null while
        // "Active" is an ordinary element.
        const char* element;
    } cases[] = {
        {"a", "x", "x"},           {"a", "", ""},
        {"a", "active", nullptr},  {"a", "#TEST KEY#", nullptr},
        {"a", "Active", "Active"}, {nullptr, "x", nullptr},
        {"a", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const char* element = ArrayVariableBasedModel::getIndexFrom2PartName(c.name1, c.name2);
        if (c.element == nullptr) {
            EXPECT_EQ(element, nullptr) << (c.name2 ? c.name2 : "(null)");
        } else {
            EXPECT_STREQ(element, c.element);
        }
    }
}

TEST_F(StructuredModelTest, InitialPairsAreWrittenAndRememberedBeforeTheTraces) {
    auto* table = watch(new ArrayVariableBasedModel(kArray, TclObject("x 1 y 2")));
    EXPECT_EQ(sortedPairs(table), "x 1 y 2");
    EXPECT_EQ(run("lsort -stride 2 [array get ::document::Document900::Model_Table]"), "x 1 y 2");
    EXPECT_TRUE(listener->seen.empty());
    // The first write after construction is reported under its element, which shows that the
    // traces are in place by then.
    run("set ::document::Document900::Model_Table(x) 3");
    EXPECT_EQ(listener->seen, std::vector<std::string>{"x"});

    // Three words do not make pairs. The whole initial value is dropped, so that not even "x 1" is
    // remembered and the array is not created.
    auto* odd =
        hold(new ArrayVariableBasedModel("::document::Document900::Model_Odd", TclObject("x 1 y")));
    EXPECT_EQ(odd->getRememberedCount(), 0);
    EXPECT_EQ(run("array exists ::document::Document900::Model_Odd"), "0");
}

TEST_F(StructuredModelTest, RememberedValuesAreChangedOnlyAsAsked) {
    auto* table = watch(new ArrayVariableBasedModel(kArray, TclObject("x 1")));
    // The arguments are the new value, the element and the old value. Equal new and old values
    // change nothing, a null old value adds the element, and a null new value (below) takes it
    // out.
    table->replaceLastValue(TclObject("1"), "x", TclObject("1"));
    table->replaceLastValue(TclObject("2"), "y", TclObject());
    EXPECT_EQ(sortedPairs(table), "x 1 y 2");
    table->replaceLastValue(TclObject(), "y", TclObject("2"));
    EXPECT_EQ(sortedPairs(table), "x 1");
    table->clearArrayValues();
    EXPECT_EQ(table->getRememberedCount(), 0);
    // Reads the Tcl variable itself, past the remembered values that were just cleared.
    EXPECT_EQ(text(table->getActualValueByIndex("x")), "1") << "Tcl is not touched";
    EXPECT_TRUE(listener->seen.empty());

    // actuallySetValue skips the comparison and validation, not the trace.
    table->actuallySetValue(TclObject("5"), "x");
    // The trace has put x back among the remembered values, although they were cleared above.
    EXPECT_EQ(text(table->getValueByIndex("x")), "5");
    // A null value removes the element, and this too is reported as an event for x.
    table->actuallySetValue(TclObject(), "x");
    EXPECT_EQ(table->getValueByIndex("x").isNull(), true);
    EXPECT_EQ(table->getValueByIndex(String()).isNull(), true);
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"x", "x"}));
}

TEST_F(StructuredModelTest, AnElementWriteThatTclRefusesIsNoSuccess) {
    auto* table = watch(new ArrayVariableBasedModel(kArray, TclObject("a 1")));
    // Turns the array into a scalar behind the model's back. Tcl then refuses a write to an
    // element of that name.
    run("unset ::document::Document900::Model_Table; set ::document::Document900::Model_Table "
        "scalar");
    EXPECT_FALSE(table->setValue(String("b"), TclObject("2")));
    EXPECT_EQ(table->getRememberedCount(), 0);
    EXPECT_TRUE(table->setValue(TclObject("b 2"), false)) << "a whole write starts afresh";
    EXPECT_EQ(run("array get ::document::Document900::Model_Table"), "b 2");
    // The unset, the refused write and the whole write together yield a single event.
    EXPECT_EQ(listener->seen, std::vector<std::string>{"<whole>"});
}

TEST_F(StructuredModelTest, NotifyCarriesTheElementAndTheWholeArrayIsReportedOnce) {
    auto* table = watch(new ArrayVariableBasedModel(kArray));
    table->notify("row");
    table->notify(nullptr);
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"row", "<whole>"}));
    listener->seen.clear();
    run("unset -nocomplain ::document::Document900::Model_Table");
    EXPECT_TRUE(listener->seen.empty()) << "nothing was remembered";
    // Tcl drops a variable's traces when it is unset, so the event for a proves that the model has
    // installed them again.
    run("array set ::document::Document900::Model_Table {a 1}");
    EXPECT_EQ(listener->seen, std::vector<std::string>{"a"}) << "traced again";
}

TEST_F(StructuredModelTest, AnArrayModelLeavesNothingBehindItsNamespaceInterpreterOrItself) {
    {
        // This reference is the sole owner, so clearing it and running the finalizer destroys the
        // model. The write and the unset that follow would call into freed memory if a trace were
        // left.
        ObjRef<ArrayVariableBasedModel> gone(new ArrayVariableBasedModel(kArray, TclObject("a 1")));
        gone = nullptr;
        Finalizer::run();
        run("set ::document::Document900::Model_Table(b) 2; unset "
            "::document::Document900::Model_Table");
    }
    auto* table = watch(new ArrayVariableBasedModel(kArray, TclObject("a 1")));
    // Here the model is still alive while its variable goes. It must not bring the array back, as
    // that would need the namespace being deleted.
    run("namespace delete ::document::Document900");
    EXPECT_EQ(run("namespace exists ::document::Document900"), "0");
    EXPECT_EQ(table->getRememberedCount(), 0);

    Tcl_Interp* other = tcl_test::newInterpreter();
    ASSERT_NE(other, nullptr);
    ObjRef<ArrayVariableBasedModel> orphan;
    {
        // The model has to be built while the other interpreter is the current one, so that its
        // array and traces belong there.
        _jyx_telva_utl::Local<Tcl_Interp*> current(_jyx_telva_tcl::utl::currentInterp, other);
        orphan = new ArrayVariableBasedModel("::orphan", TclObject("a 1"));
    }
    // The order matters: the interpreter goes first, so the model's destruction must cope with an
    // interpreter that no longer exists.
    Tcl_DeleteInterp(other);
    orphan = nullptr;
    Finalizer::run();
}

TEST_F(StructuredModelTest, ATreeModelBindsToAnExistingTreeAndLeavesItsTree) {
    ASSERT_EQ(Blt_Init(interp), TCL_OK);
    run("::blt::tree create ::document::Document900::Model_Tree");
    {
        ObjRef<BltTreeModel> model(new BltTreeModel("::document::Document900::Model_Tree", "Root"));
        EXPECT_NE(model->getTree(), nullptr);
        // Node 0 is the root of a BLT tree; the model has given it the label passed to its
        // constructor.
        EXPECT_EQ(run("::document::Document900::Model_Tree label 0"), "Root");
        ObjRef<BltTreeModel> noNamespace(new BltTreeModel("::nowhere::Model_Tree", "Root"));
        EXPECT_EQ(noNamespace->getTree(), nullptr);
    }
    // Finishes the models before the check, as the tree command has to outlast them.
    Finalizer::run();
    EXPECT_EQ(run("info commands ::document::Document900::Model_Tree"),
              "::document::Document900::Model_Tree");
}

TEST_F(StructuredModelTest, AMemberThatDiesCountsAsNone) {
    typedef CompoundVariableBasedModel<ListVariableModel> CompoundList;
    auto* compound =
        watch(new CompoundList("::document::Document900::Model_C", TclObject("initial list")));
    // Not passed to hold, so that clearing this reference can end the member. The compound does
    // not keep its current member alive.
    ObjRef<ListVariableModel> member(
        new ListVariableModel("::document::Document900::Model_M", TclObject("member list")));
    compound->getCompoundModel()->setCurrent(member);
    EXPECT_EQ(text(compound->getValue()), "member list");
    member = nullptr;
    Finalizer::run();
    EXPECT_EQ(compound->getCurrentMember(), nullptr);
    // With the member dead, the compound takes this write as its own value.
    run("set ::document::Document900::Model_C {typed alone}");
    compound->getCompoundModel()->setCurrent(nullptr);
    EXPECT_EQ(text(compound->getValue()), "typed alone")
        << "a dead member is none already: choosing none changes nothing";
    // The member's death fires nothing by itself, and neither does choosing none afterwards.
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"=member list", "=typed alone"}));
}

}  // namespace
