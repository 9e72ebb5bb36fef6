// The model-builder client's costs, with our model builder
// (v2home/bin/telva_model_builder) started once and connected over loopback:
//
//   BM_GetChildrenOfMirroredNode   getChildren of a node of the local mirror
//                                  holding 5 000 items (what a browser tree
//                                  asks when it opens the node; the bar:
//                                  under 50 ms)
//   BM_QueueAndSend/N              N different requests queued in one turn
//                                  (call_later) and sent at the discharge as
//                                  one message the tool evaluates; N = 1 000
//                                  and 10 000 (the bar: one message, the cost
//                                  linear in N); queue_ms is the queueing
//                                  alone, in processor time
#include <benchmark/benchmark.h>
#include <tcl.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "library_manager/LibraryHost.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "object/CollectQueue.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/net/Connection.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::dorvelin::DorvelinClient;

// The interpreter with the script library, the main document and the client
// whose tool has connected; made once (the tool ends with the process).
DorvelinClient* client() {
    static DorvelinClient* made = [] {
        Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter(
            nullptr, _jyx_telva_tcl::utl::TclInit::Run);
        if (interp == nullptr) std::abort();
        const char* home = std::getenv("V2_HOME");
        std::string init =
            std::string(home != nullptr ? home : V2_SOURCE_DIR "/v2home") + "/tcl/Basics/init.tcl";
        Tcl_Obj* words[] = {Tcl_NewStringObj("source", -1), Tcl_NewStringObj(init.c_str(), -1)};
        if (Tcl_EvalObjEx(interp, Tcl_NewListObj(2, words), TCL_EVAL_GLOBAL) != TCL_OK)
            std::abort();
        _jyx_telva_document::tcl::createCommands();
        _jyx_telva_object::CollectQueue::singleton();
        _jyx_telva_tcl::net::ConnectionManager::singleton();
        _jyx_telva_v2::library_manager::LibraryListsBuilder(Document::getMainDocument())
            .doBuild(nullptr);
        DorvelinClient* client = DorvelinClient::getDorvelinClient();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!client->isReachable() && std::chrono::steady_clock::now() < deadline)
            Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT);
        if (!client->isReachable()) std::abort();
        return client;
    }();
    return made;
}

void BM_GetChildrenOfMirroredNode(benchmark::State& state) {
    DorvelinClient* dorvelin = client();
    TclObject::evalString(
        "set items {}\n"
        "for {set i 0} {$i < 5000} {incr i} {\n"
        "    lappend items [list model$i [list node [list /TLM/big/model$i "
        "esl::module::ModelDecl {model} [list -modify_time 0 -master_port 0 -mbfile "
        "/big/model$i.mb]]]]\n"
        "}\n"
        "::v2::dorvelin::tree_model_ns::add_children {. TLM big} $items\n"
        "unset items");
    TclObject path;
    path.makeEmptyList();
    path << "."
         << "TLM"
         << "big";
    for (auto _ : state) {
        TclObject children = dorvelin->getChildren(path);
        if (children.getElementCount() != 5000) {
            state.SkipWithError("the mirror does not hold 5000 items");
            break;
        }
        benchmark::DoNotOptimize(children.getTclObj());
    }
}
BENCHMARK(BM_GetChildrenOfMirroredNode)->Unit(benchmark::kMillisecond);

// The processor time of the calling thread, in milliseconds.
double threadMilliseconds() {
    struct timespec now;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_QueueAndSend(benchmark::State& state) {
    DorvelinClient* dorvelin = client();
    long count = state.range(0);
    double queueing = 0;
    for (auto _ : state) {
        double start = threadMilliseconds();
        for (long i = 0; i < count; ++i) {
            TclObject command;
            command.makeEmptyList();
            command << "set"
                    << "::last" << i;
            dorvelin->call_later(command);
        }
        queueing += threadMilliseconds() - start;
        dorvelin->sendScheduledScripts();
    }
    // The queueing alone, in processor time of this thread (the rest is the
    // message and the tool's evaluation).
    state.counters["queue_ms"] = benchmark::Counter(queueing / double(state.iterations()));
    TclObject last = dorvelin->call_ex(TclObject("set ::last"));
    if (last.getLong(-1) != count - 1) state.SkipWithError("the tool did not run the queue");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueueAndSend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
