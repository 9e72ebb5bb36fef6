// The request road's costs: ::Document::runCommand of a trivial command with
// two key/value pairs against a plain Tcl procedure that sets the same two
// variables; a validated write of a model variable through its Tcl trace;
// and many writes that charge one deferred link, then the one discharge.
//
// The set-up is the program's: the ::Document:: commands with the record
// hub's Tcl scheduler (so each command switches recording off and on and
// re-arms the enable-replay timer), and the installation's package Document
// (so every model write is split and reported for recording).
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "document/Command.h"
#include "document/Document.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "document/tcl/Variables.h"
#include "object/Finalizer.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"

namespace {

using namespace _jyx_telva_document;
using namespace _jyx_telva_document::tcl;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

LocalVariable<String> textArgument;
LocalVariable<int> countArgument(0);

// Two arguments, nothing to do.
class TrivialCommand : public Command {
  public:
    LocalVariable<String>* getStringArgumentVariable(const String& name) override {
        return name == "text" ? &textArgument : nullptr;
    }
    LocalVariable<int>* getIntegerArgumentVariable(const String& name) override {
        return name == "count" ? &countArgument : nullptr;
    }
    void run(Document*) override {
        benchmark::DoNotOptimize(textArgument.get().c_str());
        benchmark::DoNotOptimize(countArgument.get());
        ++runs;
    }
    long runs = 0;
};

// Counts its runs: one at its addition, then one per discharge after changes.
class CountingLink : public FlipFlopLink<VariableListener, VariableChangedEvent> {
  public:
    explicit CountingLink(Document* document) : FlipFlopLink(document) {}
    void run(Document*) override { ++runs; }
    long runs = 0;
};

InterfaceID WindowType, Run, Value;
_jyx_telva_object::ModelID<IntegerVariableModel> LinkedValue;

// The interpreter, the commands and one document for the whole run.
struct Setup {
    Setup() {
        interp = _jyx_telva_tcl::utl::newStandaloneInterpreter(nullptr,
                                                               _jyx_telva_tcl::utl::TclInit::Run);
        if (interp == nullptr) abort();
        createCommands();
        // The package as the program loads it: through the script library's
        // entry, which defines the loader the package uses for its own.
        std::string source = "source " + std::string(V2_SOURCE_DIR) +
                             "/v2home/tcl/Basics/init.tcl; pelmar_package_require Document";
        if (Tcl_Eval(interp, source.c_str()) != TCL_OK) {
            std::fprintf(stderr, "document_bench: %s\n", Tcl_GetStringResult(interp));
            abort();
        }
        document = new Document(WindowType, "Window");
        document->inherit(Document::getMainDocument());
        id = document->getID();
        std::string workspace = "namespace eval ::document::Document" + std::to_string(id) + " {}";
        Tcl_Eval(interp, workspace.c_str());
        command = new TrivialCommand;
        document->addName("Run", Run);
        document->addCommand(Run, command);
        document->addName("Value", Value);
        valueModel =
            new IntegerVariableModel(Variables::getModelVariableName(document, "Value"), 0);
        document->addModel(Value, valueModel);
        document->addName("LinkedValue", LinkedValue);
        linkedModel =
            new IntegerVariableModel(Variables::getModelVariableName(document, "LinkedValue"), 0);
        document->addModel(LinkedValue, linkedModel);
        link = new CountingLink(document);
        document->addLinkByID(link, LinkedValue);
        Tcl_Eval(interp, "proc plain {text count} {set ::text $text; set ::count $count}");
    }

    Tcl_Interp* interp;
    ObjRef<Document> document;
    int id;
    TrivialCommand* command;
    IntegerVariableModel* valueModel;
    IntegerVariableModel* linkedModel;
    CountingLink* link;
};

Setup& setup() {
    static Setup* instance = new Setup;
    return *instance;
}

// Pre-built words, as a widget's binding holds them.
struct Words {
    explicit Words(std::initializer_list<Tcl_Obj*> objects) : words(objects) {
        for (Tcl_Obj* word : words) Tcl_IncrRefCount(word);
    }
    ~Words() {
        for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
    }
    int eval(Tcl_Interp* interp) {
        return Tcl_EvalObjv(interp, int(words.size()), words.data(), TCL_EVAL_GLOBAL);
    }
    std::vector<Tcl_Obj*> words;
};

Tcl_Obj* text(const std::string& s) { return Tcl_NewStringObj(s.c_str(), -1); }

void BM_RunCommandTwoPairs(benchmark::State& state) {
    Setup& s = setup();
    Words call{text("::Document::runCommand"),
               Tcl_NewIntObj(s.id),
               text("Run"),
               text("text"),
               text("hello"),
               text("count"),
               text("42")};
    long before = s.command->runs;
    for (auto _ : state) {
        if (call.eval(s.interp) != TCL_OK) state.SkipWithError(Tcl_GetStringResult(s.interp));
    }
    if (s.command->runs - before != long(state.iterations())) state.SkipWithError("lost runs");
    _jyx_telva_object::Finalizer::run();
}
BENCHMARK(BM_RunCommandTwoPairs);

void BM_PlainProcTwoSets(benchmark::State& state) {
    Setup& s = setup();
    Words call{text("plain"), text("hello"), text("42")};
    for (auto _ : state) {
        if (call.eval(s.interp) != TCL_OK) state.SkipWithError(Tcl_GetStringResult(s.interp));
    }
}
BENCHMARK(BM_PlainProcTwoSets);

// `set` of the model variable from a script, alternating two valid values so
// that every write changes it (validated, cached, reported, notified).
void BM_ValidatedModelWrite(benchmark::State& state) {
    Setup& s = setup();
    std::string name = s.valueModel->getVariableName().c_str();
    Words one{text("set"), text(name), text("1")};
    Words two{text("set"), text(name), text("2")};
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if ((flip ? one : two).eval(s.interp) != TCL_OK) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_ValidatedModelWrite);

// The same write of a plain Tcl variable, for scale.
void BM_PlainVariableWrite(benchmark::State& state) {
    Setup& s = setup();
    Words one{text("set"), text("::plainVariable"), text("1")};
    Words two{text("set"), text("::plainVariable"), text("2")};
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        (flip ? one : two).eval(s.interp);
    }
}
BENCHMARK(BM_PlainVariableWrite);

// The discharges below are called directly, so the queue's own timers
// ("after 1 ::Document::dischargeFlipFlop") never fire; they are cancelled
// instead, as they would have been consumed by the event loop. Left alone
// they pile up, and every new Tcl timer walks the pile.
void cancelAfterEvents(Tcl_Interp* interp) {
    Tcl_Eval(interp, "foreach event [after info] {after cancel $event}");
}

// N writes of a model whose change charges one deferred link, then the
// discharge; reported per write. The link runs once per iteration.
void BM_DeferredLinkWrites(benchmark::State& state) {
    Setup& s = setup();
    const int n = int(state.range(0));
    long before = s.link->runs;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) s.linkedModel->setInteger(i + 1);
        FlipFlop::singleton()->discharge();
        s.linkedModel->setInteger(0);
        FlipFlop::singleton()->discharge();
        cancelAfterEvents(s.interp);
    }
    if (s.link->runs - before != 2 * long(state.iterations())) {
        state.SkipWithError("the link did not run once per discharge");
    }
    state.SetItemsProcessed(state.iterations() * (n + 1));
}
BENCHMARK(BM_DeferredLinkWrites)->Arg(10000)->Unit(benchmark::kMillisecond);

// The discharge alone, after N writes (the writes are not timed): its cost
// must not grow with N. Timed by hand, with a fixed number of iterations
// (the untimed writes would otherwise make the run last for minutes).
void BM_DischargeAfterWrites(benchmark::State& state) {
    Setup& s = setup();
    const int n = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) s.linkedModel->setInteger(i + 1);
        auto start = std::chrono::steady_clock::now();
        FlipFlop::singleton()->discharge();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        s.linkedModel->setInteger(0);
        FlipFlop::singleton()->discharge();
        cancelAfterEvents(s.interp);
    }
}
BENCHMARK(BM_DischargeAfterWrites)
    ->Arg(1)
    ->Arg(100)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
