// Variable models: writes from the program and from Tcl through the traces,
// the typed validation rules, unsets, storing, recording of writes, and
// traces that outlive their namespace or interpreter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/DocumentTestSupport.h"
#include "document/RecordReplay.h"
#include "document/tcl/VariableModels.h"

namespace {

using namespace document_test;
using namespace _jyx_telva_document::tcl;
using tcl_test::TclObject;

// The recording test expects the number and the last part of this name as separate words, so both
// places change together.
const char* const kVariable = "::document::Document900::Model_Value";

// Counts notifications and remembers the value each one saw.
class CountingListener : public VariableListener {
  public:
    // The value is read from the model while the event is being delivered, so seen also shows that
    // the new value is in place by then. "?" marks a model of another class.
    void fire(const VariableChangedEvent& event) override {
        auto* model = dynamic_cast<VariableBasedModel*>(event.model);
        seen.push_back(model != nullptr ? model->getString().c_str() : "?");
    }
    std::vector<std::string> seen;
};

class VariableModelTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The variable's namespace must exist before a model is built, or Tcl cannot create the
        // variable.
        run("namespace eval ::document::Document900 {}");
        listener = hold(new CountingListener);
    }

    // Keeps the model for the test and listens to it.
    template <class M>
    M* watch(M* model) {
        // The listener joins after construction, so the initial value is not among the
        // notifications.
        hold(model);
        model->addListener(listener);
        return model;
    }

    // `set` from a script: "" when accepted, else the error message.
    std::string scriptSet(const std::string& value) {
        TclObject command;
        // Each part is added as a list word, so an empty value or one with blanks reaches Tcl as a
        // single argument.
        command << "set" << kVariable << value.c_str();
        // A null result means that the command failed. The message has to be read before another
        // command replaces it.
        if (!command.eval().isNull()) return "";
        return result();
    }

    CountingListener* listener = nullptr;
};

// One row per (model, value): whether a write from the program and one from
// a script are accepted.
struct TypedCase {
    // One of the kinds that makeModel knows.
    const char* model;
    const char* value;
    // One verdict serves both ways of writing: a script must not get past a rule that holds for
    // the program, nor the reverse.
    bool accepted;
};

// Each model starts from a value that its own rules accept, because the test writes that value
// back between its two halves. An unknown kind gives null, which the test asserts against. The
// caller owns the result.
BasicModel* makeModel(const std::string& kind) {
    String name(kVariable);
    if (kind == "string") return new StringVariableModel(name, "init");
    if (kind == "integer") return new IntegerVariableModel(name, 5);
    // The bounds come before the initial value, and both are themselves allowed: 1 and 10 pass, 0
    // and 11 do not.
    if (kind == "bounded 1..10") return new BoundedIntegerVariableModel(name, 1, 10, 5);
    // The 3 is a count, so the values 0 to 2 are allowed. The 1 is the initial value.
    if (kind == "enum 3") return new EnumVariableModel(name, 3, 1);
    if (kind == "boolean") return new BooleanVariableModel(name, false);
    if (kind == "long") return new LongVariableModel(name, 5);
    if (kind == "long long") return new LongLongVariableModel(name, 5);
    if (kind == "double") return new DoubleVariableModel(name, 0.5);
    if (kind == "long double") return new LDoubleVariableModel(name, 0.5L);
    return nullptr;
}

TEST_F(VariableModelTest, TypedModelsAcceptAndRejectByTheirRules) {
    // Chosen at the edges of each rule. Booleans are integers that equal 0 or 1, so "0x1" passes
    // and the word "true" does not. Long long takes both the smallest signed and the largest
    // unsigned 64-bit number. 1.5e4000 is beyond the range of a usual 8-byte double.
    const TypedCase cases[] = {
        {"string", "", true},
        {"string", "any text", true},
        {"integer", "0x10", true},
        {"integer", "-7", true},
        {"integer", "1.5", false},
        {"integer", "abc", false},
        {"bounded 1..10", "1", true},
        {"bounded 1..10", "10", true},
        {"bounded 1..10", "0", false},
        {"bounded 1..10", "11", false},
        {"bounded 1..10", "abc", false},
        {"enum 3", "0", true},
        {"enum 3", "2", true},
        {"enum 3", "-1", false},
        {"enum 3", "3", false},
        {"boolean", "1", true},
        {"boolean", "0x1", true},
        {"boolean", "2", false},
        {"boolean", "-1", false},
        {"boolean", "true", false},
        {"boolean", "", false},
        {"long", "123456789", true},
        {"long", "x", false},
        {"long long", "18446744073709551615", true},
        {"long long", "-9223372036854775808", true},
        {"long long", "1e3", false},
        {"double", "1e3", true},
        {"double", "abc", false},
        {"long double", "1.5e4000", true},
        {"long double", "x", false},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " <- \"" + c.value + "\"");
        ObjRef<BasicModel> model(makeModel(c.model));
        ASSERT_NE(model.operator->(), nullptr);
        auto* scalar = dynamic_cast<VariableBasedModel*>(model.operator->());
        // Kept to check that a refused write leaves the old text, and to start the script half
        // from the same state.
        std::string before = scalar->getString().c_str();
        EXPECT_EQ(model->isValueValid(TclObject(c.value)), c.accepted);
        EXPECT_EQ(model->setValue(TclObject(c.value)), c.accepted);
        // The text is not normalised: an integer written as "0x10" reads back as "0x10", not as
        // 16.
        EXPECT_EQ(scalar->getString().c_str(), c.accepted ? std::string(c.value) : before)
            << "the text written is kept as it is";
        // The same from a script, from the value before.
        ASSERT_TRUE(model->setValue(TclObject(before.c_str())));
        // Without the reset above, an accepted value would already be in the variable, and the
        // script would merely repeat it.
        std::string error = scriptSet(c.value);
        if (c.accepted) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(run((std::string("set ") + kVariable).c_str()), c.value);
        } else {
            // Tcl itself puts the "can't set" part with the variable's name in front of the text
            // that the trace returns.
            EXPECT_EQ(error, std::string("can't set \"") + kVariable +
                                 "\": Invalid value. Previous value restored.");
            EXPECT_EQ(run((std::string("set ") + kVariable).c_str()), before);
        }
        // The model has to be gone before the unset. A living model would restore its variable at
        // once, and the next row uses the same name.
        model = nullptr;
        Finalizer::run();
        run((std::string("unset -nocomplain ") + kVariable).c_str());
    }
}

TEST_F(VariableModelTest, AnInitialValueOutsideTheBoundsIsKeptUntilTheNextWrite) {
    // The constructor does not apply the bounds, so 42 reaches the variable although the limit is
    // 10. The refused 43 leaves it there, and 7 is the first value to pass.
    auto* model = watch(new BoundedIntegerVariableModel(kVariable, 1, 10, 42));
    EXPECT_EQ(run((std::string("set ") + kVariable).c_str()), "42");
    EXPECT_FALSE(model->setValue(TclObject(43)));
    EXPECT_TRUE(model->setValue(TclObject(7)));
    // With two values just 0 and 1 are valid, yet the initial 5 is kept as well.
    auto* enumModel = hold(new EnumVariableModel("::document::Document900::Model_E", 2, 5));
    EXPECT_STREQ(enumModel->getString().c_str(), "5");
}

TEST_F(VariableModelTest, WritesNotifyOnceAndEqualWritesNotAtAll) {
    auto* model = watch(new StringVariableModel(kVariable, "a"));
    EXPECT_TRUE(model->setValue(TclObject("b")));
    // Writing the same value again counts as a success but fires nothing, and the script's "b"
    // below is treated alike. Five writes therefore give three notifications.
    EXPECT_TRUE(model->setValue(TclObject("b")));
    EXPECT_EQ(scriptSet("b"), "");
    EXPECT_EQ(scriptSet("c"), "");
    EXPECT_EQ(scriptSet("bad"), "") << "a string model accepts any text";
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"b", "c", "bad"}));
    EXPECT_STREQ(model->getValue().getString(), "bad");
    // The remembered value and the one read from Tcl have to agree after a script write.
    EXPECT_STREQ(model->getActualValue().getString(), "bad");
}

TEST_F(VariableModelTest, RejectedScriptWritesRestoreTheValueAndNotifyNobody) {
    auto* model = watch(new IntegerVariableModel(kVariable, 3));
    EXPECT_EQ(scriptSet("four"), std::string("can't set \"") + kVariable +
                                     "\": Invalid value. Previous value restored.");
    EXPECT_STREQ(model->getString().c_str(), "3");
    // Restoring the old value changes the variable once more, but listeners hear neither of the
    // refused value nor of its replacement.
    EXPECT_TRUE(listener->seen.empty());
}

TEST_F(VariableModelTest, AnUnsetVariableComesBackWithItsValueAndStaysTraced) {
    auto* model = watch(new IntegerVariableModel(kVariable, 3));
    // The unset removes both the value and its traces in Tcl, so the model has to write 3 back and
    // trace the variable anew.
    run((std::string("unset ") + kVariable).c_str());
    EXPECT_EQ(run((std::string("set ") + kVariable).c_str()), "3");
    EXPECT_NE(scriptSet("x"), "") << "still validated after the unset";
    EXPECT_EQ(scriptSet("8"), "");
    EXPECT_STREQ(model->getString().c_str(), "8");
    // A model that never accepted a value leaves its variable unset, but
    // traced.
    auto* empty = watch(new VariableBasedModel(String("::document::Document900::Model_Empty")));
    run("set ::document::Document900::Model_Empty v; unset ::document::Document900::Model_Empty");
    // This model did accept v from the script, so the unset brings the variable back.
    EXPECT_EQ(run("info exists ::document::Document900::Model_Empty"), "1");
    EXPECT_STREQ(empty->getString().c_str(), "v");
    ObjRef<VariableBasedModel> fresh(
        new VariableBasedModel(String("::document::Document900::Model_Fresh")));
    // The variable has no value yet, hence -nocomplain. The model has nothing to restore, so
    // afterwards the name is still unset.
    run("unset -nocomplain ::document::Document900::Model_Fresh");
    EXPECT_EQ(run("info exists ::document::Document900::Model_Fresh"), "0");
    run("set ::document::Document900::Model_Fresh w");
    EXPECT_STREQ(fresh->getString().c_str(), "w") << "the traces were installed again";
}

TEST_F(VariableModelTest, AModelWithoutAVariableNameInstallsNoTraces) {
    ObjRef<StringVariableModel> model(new StringVariableModel(String(), "x"));
    // An explicit call must do no harm either when there is no name to trace.
    model->trace();
    EXPECT_FALSE(model->setValue(TclObject("y")));
    // The initial "x" is not remembered, as there was no variable to take it.
    EXPECT_EQ(model->getValue().isNull(), true);
}

TEST_F(VariableModelTest, StoreAndLoadGoThroughTheFile) {
    // The blank and the newline show that the file is read back whole, not word by word or line by
    // line.
    auto* model = watch(new StringVariableModel(kVariable, "a b\nc"));
    // The process id in the name keeps test runs that share the directory apart.
    std::string file =
        run("package require tcltest; file join [::tcltest::temporaryDirectory] "
            "variable-model-[pid]");
    model->storeData(file.c_str());
    EXPECT_TRUE(model->setValue(TclObject("other")));
    model->loadData(file.c_str());
    EXPECT_STREQ(model->getString().c_str(), "a b\nc");
    model->loadData((file + ".missing").c_str());
    EXPECT_STREQ(model->getString().c_str(), "a b\nc") << "a missing file changes nothing";

    // Opening for writing cuts the file to zero length, so the next loads read an empty text. The
    // string model takes it as a value, while the integer model refuses it and keeps 4.
    run(("close [open " + file + " w]").c_str());
    auto* number = watch(new IntegerVariableModel("::document::Document900::Model_N", 4));
    number->loadData(file.c_str());
    EXPECT_STREQ(number->getString().c_str(), "4") << "an empty file is no integer";
    model->loadData(file.c_str());
    EXPECT_STREQ(model->getString().c_str(), "");
    run(("file delete " + file).c_str());
}

TEST_F(VariableModelTest, GetModelStringReadsStringModelsOnly) {
    // Both ids are typed for string models, although an integer model is stored under the second.
    // That mismatch is what the test is about: the lookup gives null, not a wrongly cast pointer.
    static _jyx_telva_object::ModelID<StringVariableModel> text, number;
    Document* document = makeDocument(typeA(), "Doc");
    document->addModel(text, hold(new StringVariableModel(kVariable, "hello")));
    document->addModel(number,
                       hold(new IntegerVariableModel("::document::Document900::Model_N", 4)));
    EXPECT_STREQ(getModelString(document, text).c_str(), "hello");
    EXPECT_EQ(getModelString(document, number).c_str(), nullptr);
    // A null document is answered with a null text.
    EXPECT_EQ(getModelString(nullptr, text).c_str(), nullptr);
    EXPECT_EQ(document->getModel(number), nullptr) << "the typed lookup casts to the id's class";
}

// Logs the variable writes reported to the record hub.
class SetRecorder : public _jyx_telva_document::RecordReplayListener {
  public:
    void fire(const _jyx_telva_document::VariableSetEvent& e) override {
        sets.push_back(std::string(e.documentId) + " " + e.variableName + " " + e.value);
    }
    std::vector<std::string> sets;
};

TEST_F(VariableModelTest, WritesAreReportedForRecordingEvenWhenRejected) {
    run("namespace eval ::Document {}");
    // Stands in for the library's procedure. For kVariable it returns the list "900 Model_
    // Model_Value": the document's number, the prefix and the local name.
    run("proc ::Document::splitVariableName {name} {"
        "  regexp {Document(\\d+)::(.*)} $name -> id local; list $id Model_ $local }");
    auto* recorder = hold(new SetRecorder);
    // Added before the model is built, so the initial value 3 is recorded as the first write.
    _jyx_telva_document::RecordReplay::getModelSingleton()->addListener(recorder);
    watch(new IntegerVariableModel(kVariable, 3));
    scriptSet("4");
    scriptSet("not a number");
    // The hub is a singleton that outlives the test, so the recorder has to leave it.
    _jyx_telva_document::RecordReplay::getModelSingleton()->removeListener(recorder);
    // The value is reported as a list word, which is why the refused text with blanks carries
    // braces and 3 and 4 do not.
    EXPECT_EQ(recorder->sets, (std::vector<std::string>{"900 Model_Value 3", "900 Model_Value 4",
                                                        "900 Model_Value {not a number}"}));
}

TEST_F(VariableModelTest, DeletingTheNamespaceOrTheInterpreterLeavesNothingDangling) {
    auto* model = watch(new StringVariableModel(kVariable, "kept"));
    // Deleting the namespace unsets the variable. The model must not write it back this time, but
    // it keeps its own copy of the value.
    run("namespace delete ::document::Document900");
    EXPECT_EQ(run("namespace exists ::document::Document900"), "0");
    EXPECT_STREQ(model->getString().c_str(), "kept");
    // A namespace of the same name made later is not the model's business.
    run("namespace eval ::document::Document900 {}");
    run((std::string("set ") + kVariable + " fresh").c_str());

    // A model whose interpreter is deleted before it.
    Tcl_Interp* other = tcl_test::newInterpreter();
    ASSERT_NE(other, nullptr);
    ObjRef<StringVariableModel> orphan;
    {
        _jyx_telva_utl::Local<Tcl_Interp*> current(_jyx_telva_tcl::utl::currentInterp, other);
        // The namespace is needed in the other interpreter; the one made in SetUp belongs to the
        // test's own.
        Tcl_Eval(other, "namespace eval ::document::Document901 {}");
        orphan = new StringVariableModel("::document::Document901::Model_X", "x");
        // Confirms that the variable was created in the other interpreter, so deleting that one
        // really concerns this model.
        EXPECT_STREQ(Tcl_GetVar(other, "::document::Document901::Model_X", TCL_GLOBAL_ONLY), "x");
    }
    Tcl_DeleteInterp(other);
    // The model is destroyed after its interpreter, so its cleanup must not use the deleted one.
    orphan = nullptr;
    Finalizer::run();
}

}  // namespace
