// The SystemC fixture's real design through `v2_design shell`: the
// elaboration writer's description written with the program's types
// database, then `list -tree -unlimited` shows every module (and every
// channel and process) under its SystemC name, gdb knows each of those
// names, each listed node's descriptor resolves back to it and no two nodes
// share a path, a visible name or a descriptor (NodeNames.h); its
// processes, events and channels by kind; every binding of a multiport and
// of a multi-passthrough socket with its pairs; what a tree trace counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "NodeNames.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;

using testsupport::lines;
using testsupport::quote;

struct FixtureDesign {
    testsupport::TempDir directory;
    std::string database;
    std::string types;
    FixtureDesign() {
        const debuggee::Facts& facts = debuggee::Facts::systemc();
        const std::string description =
            facts.directory + "/" + facts.one("designfile", "design.txt").name();
        database = directory.path("sc_fixture.dgn");
        types = directory.path("sc_fixture.tdb");
        ProgramRun imported = runProgram(std::string(V2_TYPES_DB_TOOL) + " import " +
                                         V2_SC_FIXTURE + " " + quote(types));
        if (imported.status != 0) throw std::runtime_error("import failed: " + imported.err);
        ProgramRun written =
            runProgram(std::string(V2_DESIGN_TOOL) + " write " + quote(description) + " " +
                       quote(database) + " --types " + quote(types));
        if (written.status != 0) throw std::runtime_error("write failed: " + written.err);
    }
    // Runs the shell over the design with `requests` on its input.
    ProgramRun shell(const std::string& requests) const {
        EXPECT_TRUE(testsupport::writeFile(directory.path("requests.txt"), requests));
        return runProgram(std::string(V2_DESIGN_TOOL) + " shell " + quote(database) + " --types " +
                          quote(types) + " < " + quote(directory.path("requests.txt")));
    }
};

const FixtureDesign& design() {
    static const FixtureDesign* made = [] {
        auto* design = new FixtureDesign;
        design->directory.removeAtExit();
        return design;
    }();
    return *made;
}

// The value of the describe line "WORD value".
std::string field(const std::vector<std::string>& described, size_t at, const char* word) {
    const std::string prefix = std::string(word) + " ";
    if (at >= described.size() || described[at].compare(0, prefix.size(), prefix) != 0)
        return "(missing " + std::string(word) + ")";
    return described[at].substr(prefix.size());
}

TEST(FixtureDesignShellTest, ListShowsEveryModuleAndDescriptorsResolveBack) {
    ProgramRun listed = design().shell("list -tree -unlimited\n");
    ASSERT_EQ(listed.status, 0) << listed.err << listed.out;
    std::vector<std::string> paths = lines(listed.out);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), "(root)");
    // Describe every listed node below the root that its path names alone,
    // then resolve each descriptor. Only the overloads of a method share a
    // path; every node has a visible name and a descriptor of its own
    // (NodeNames.h).
    std::map<std::string, int> listedTimes;
    for (const std::string& path : paths) ++listedTimes[path];
    for (const auto& listed : listedTimes) {
        if (listed.second > 1) {
            EXPECT_NE(listed.first.find(".(method)"), std::string::npos) << listed.first;
        }
    }
    paths.erase(std::remove_if(paths.begin() + 1, paths.end(),
                               [&](const std::string& path) { return listedTimes[path] > 1; }),
                paths.end());
    std::string describe;
    for (size_t i = 1; i < paths.size(); ++i) describe += "describe " + paths[i] + "\n";
    ProgramRun described = design().shell(describe);
    ASSERT_EQ(described.status, 0) << described.err;
    std::vector<std::string> answers = lines(described.out);
    std::set<std::string> modules;
    std::string resolve;
    std::vector<std::string> expected;
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    const std::set<std::string> codeKinds = {"field",     "index",           "deref",
                                             "base",      "method",          "return",
                                             "variable",  "global_variable", "parameter",
                                             "attribute", "method_call",     "method_start_time"};
    size_t at = 0;
    int interfaces = 0;
    std::vector<std::string> fifoElements;
    std::vector<node_names::DescribedNode> nodes;
    for (size_t i = 1; i < paths.size(); ++i, at += 5) {
        ASSERT_LT(at, answers.size()) << described.out;
        if (answers[at] == "none") {
            // A method named by a path alone is undecided between its
            // overloads (its descriptor, with the mangled name, decides).
            // A FIFO element's name holds brackets and is described all
            // the same.
            EXPECT_NE(paths[i].rfind(".(method)"), std::string::npos) << paths[i];
            at -= 4;
            continue;
        }
        if (paths[i].find(".(fifo)fifo.(field)element[") != std::string::npos)
            fifoElements.push_back(field(answers, at + 1, "visible"));
        const std::string systemc = field(answers, at + 2, "systemc");
        const std::string kind = field(answers, at + 3, "kind");
        if (kind == "module" || kind == "hierchannel") modules.insert(systemc);
        const std::string visible = field(answers, at + 1, "visible");
        nodes.push_back({paths[i], field(answers, at, "descriptor"), visible, systemc, kind});
        if (kind == "binding" || kind == "tlm_socket_binding") {
            // A binding is named after its port: "PORT(N)", N its index
            // (the last of a path's words).
            const std::string index = paths[i].substr(paths[i].find_last_not_of("0123456789") + 1);
            EXPECT_EQ(visible.substr(visible.rfind('(')), "(" + index + ")") << visible;
        } else if (kind == "interface") {
            // A bare interface (a simple socket's forwarding object) is no
            // sc_object: it follows its binding under the port or export,
            // whose SystemC name holds it as "object_N", numbered through
            // the design; so is its visible name.
            EXPECT_NE(systemc.find(".object_"), std::string::npos) << systemc;
            EXPECT_EQ(visible, systemc);
            ++interfaces;
        } else if (codeKinds.count(kind) == 0 && kind != "sc_object_attribute") {
            // (An attribute is published by a model's object, not a SystemC
            // object of its own.)
            // gdb's walk of SystemC's child lists finds an object (or an
            // event) at every listed SystemC name of a design node (the
            // data below them, fields, elements and methods, is named by
            // its types); a module's visible name is its SystemC name.
            EXPECT_NO_THROW(
                facts.one(kind == "event" ? "designevent" : "designobject", systemc.c_str()))
                << systemc;
            if (kind == "module" || kind == "hierchannel") {
                EXPECT_EQ(visible, systemc);
            }
        }
        resolve += "resolve " + field(answers, at, "descriptor") + "\n";
        expected.push_back(paths[i]);
    }
    EXPECT_EQ(at, answers.size()) << described.out;
    // The default-named objects that are members of their modules show the
    // members' names.
    node_names::expectUniqueNames(nodes, {{"top.initiator.event_0", "top.initiator.started"},
                                          {"top.initiator.event_1", "top.initiator.finished"},
                                          {"top.initiator.signal_0", "top.initiator.ready"}});
    // One per simple socket's port or export and per simple socket, and
    // one per port or export bound to a multi-passthrough socket's binder.
    EXPECT_EQ(interfaces, 11);
    // The FIFO's elements, one per slot of its eight, under the names a
    // listing prints.
    std::vector<std::string> slots;
    for (int i = 0; i < 8; ++i)
        slots.push_back("top.initiator.fifo.element[" + std::to_string(i) + "]");
    EXPECT_EQ(fifoElements, slots);
    // Every module line of the elaboration writer's description is listed.
    std::set<std::string> described_modules;
    for (const debuggee::Record& record : facts.all("design"))
        if (record.has("type") &&
            (record.after("type") == "Top" || record.after("type") == "Initiator" ||
             record.after("type") == "Target" || record.after("type") == "DataModule" ||
             record.after("type") == "FanModule" || record.after("type") == "Meter" ||
             record.after("type") == "Sink"))
            described_modules.insert(record.name());
    EXPECT_EQ(modules, described_modules);
    EXPECT_EQ(modules, std::set<std::string>({"top", "top.initiator", "top.target", "data", "fan",
                                              "fan.meter", "fan.left", "fan.right"}));
    ProgramRun resolved = design().shell(resolve);
    ASSERT_EQ(resolved.status, 0) << resolved.err;
    EXPECT_EQ(lines(resolved.out), expected);
}

TEST(FixtureDesignShellTest, EventsAndPrimitiveChannelsByKind) {
    ProgramRun run = design().shell(
        "list -kind event top.initiator.*\n"
        "list -kind primchannel top.initiator.*\n"
        "list -kind channel top.*.*\n"
        "list -kind event top.*\n"
        "describe top.initiator.started\n"
        "describe top.initiator.fifo\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(lines(run.out), std::vector<std::string>({
                                  "(module)top.(module)initiator.(event)started",
                                  "(module)top.(module)initiator.(event)finished",
                                  "(module)top.(module)initiator.(primchannel)counter",
                                  "(module)top.(module)initiator.(fifo)fifo",
                                  "(module)top.(module)initiator.(primchannel)resolved",
                                  "(module)top.(module)initiator.(primchannel)bus",
                                  "(module)top.(module)initiator.(primchannel)ready",
                                  // The only channel: the FIFO (signals and the clock carry
                                  // no channel bit).
                                  "(module)top.(module)initiator.(fifo)fifo",
                                  // No event directly below top.
                                  "descriptor {a Design} {a top} {a initiator} {a event_0}",
                                  "visible top.initiator.started",
                                  "systemc top.initiator.event_0",
                                  "kind event",
                                  "key 0x100008000",
                                  "descriptor {a Design} {a top} {a initiator} {a fifo}",
                                  "visible top.initiator.fifo",
                                  "systemc top.initiator.fifo",
                                  "kind fifo",
                                  "key 0xc28000",
                              }))
        << run.out;
    // gdb knows the events under their SystemC names.
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    EXPECT_NO_THROW(facts.one("design", "top.initiator.event_0"));
    EXPECT_NO_THROW(facts.one("design", "top.initiator.event_1"));
}

// The fixture's ports, exports and sockets: the clock input bound to the
// clock signal, the export of the counter, the port and export inside the
// simple sockets (under their own SystemC names: no member is that object,
// bound to the forwarding object of the socket at the other end), and the
// two sockets, each with its binding and the socket binding of their one
// socket pair; bindings are reached by the shorthand "PORT(0)", described
// and resolved back.
TEST(FixtureDesignShellTest, PortsExportsSocketsAndTheirBindings) {
    ProgramRun listed = design().shell("list -tree -unlimited\n");
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> connectivity;
    // The methods listed right under each binding: "BINDING: M() M() ...".
    std::map<std::string, std::string> methods;
    auto data = [](const std::string& line) {
        for (const char* kind : {".(method)", ".(field)", ".(base)"})
            if (line.find(kind) != std::string::npos) return true;
        return false;
    };
    for (const std::string& line : lines(listed.out)) {
        const size_t method = line.find(".(method)");
        if (method != std::string::npos && line.find("binding") < method &&
            line.find('.', method + 9) == std::string::npos)
            methods[line.substr(0, method)] += " " + line.substr(method + 9);
        if (line.rfind("(module)top.", 0) == 0 && !data(line) &&
            (line.find("(port)") != std::string::npos ||
             line.find("(export)") != std::string::npos ||
             line.find("_socket)") != std::string::npos))
            connectivity.push_back(line);
    }
    const std::string initiator = "(module)top.(module)initiator.";
    const std::string target = "(module)top.(module)target.";
    // A simple socket's port or export is bound to the forwarding object of
    // the socket at the other end, a bare interface: its handle follows.
    EXPECT_EQ(connectivity,
              (std::vector<std::string>{
                  initiator + "(port)clock",
                  initiator + "(port)clock.(binding)binding0",
                  initiator + "(export)socket_export_0",
                  initiator + "(export)socket_export_0.(binding)binding0",
                  initiator + "(export)socket_export_0.(interface)object_1",
                  initiator + "(export)counter_export",
                  initiator + "(export)counter_export.(binding)binding0",
                  initiator + "(initiator_socket)socket",
                  initiator + "(initiator_socket)socket.(binding)binding0",
                  initiator + "(initiator_socket)socket.(interface)object_0",
                  initiator + "(initiator_socket)socket.(tlm_socket_binding)tlm_socket_binding0",
                  target + "(port)socket_port_0",
                  target + "(port)socket_port_0.(binding)binding0",
                  target + "(port)socket_port_0.(interface)object_1",
                  target + "(target_socket)socket",
                  target + "(target_socket)socket.(binding)binding0",
                  target + "(target_socket)socket.(interface)object_0",
                  target + "(target_socket)socket.(tlm_socket_binding)tlm_socket_binding0",
              }));
    // Methods from the real TLM headers: an initiator's socket binding lists
    // the forward interface (the target socket's forwarding object), a
    // target's the backward interface; a socket's own port or export
    // binding lists none; a port bound to a module implementing both
    // interfaces lists that module's methods.
    const std::string backward =
        " set_transport_ptr() set_invalidate_direct_mem_ptr() nb_transport_bw()"
        " invalidate_direct_mem_ptr() display_warning() display_error()";
    EXPECT_EQ(methods[initiator + "(initiator_socket)socket.(tlm_socket_binding)"
                                  "tlm_socket_binding0"],
              " start_of_simulation() set_nb_transport_ptr() set_b_transport_ptr()"
              " set_transport_dbg_ptr() set_get_direct_mem_ptr() nb_transport_fw() b_transport()"
              " transport_dbg() get_direct_mem_ptr() nb2b_thread() b2nb_thread() free()");
    EXPECT_EQ(methods[target + "(target_socket)socket.(tlm_socket_binding)tlm_socket_binding0"],
              backward);
    EXPECT_EQ(methods.count(initiator + "(initiator_socket)socket.(binding)binding0"), 0u);
    EXPECT_EQ(methods.count(target + "(target_socket)socket.(binding)binding0"), 0u);
    EXPECT_EQ(methods[target + "(port)socket_port_0.(binding)binding0"], backward);
    EXPECT_EQ(methods["(hierchannel)data.(port)wide_port_0.(binding)binding0"],
              " b_transport() nb_transport_fw() get_direct_mem_ptr() transport_dbg()"
              " nb_transport_bw() invalidate_direct_mem_ptr()");
    ProgramRun run = design().shell(
        "describe top.initiator.clock\n"
        "describe top.initiator.counter_export(0)\n"
        "describe top.initiator.socket_export_0\n"
        "list top.initiator.clock(0)\n"
        "list top.initiator.clock(1)\n"
        "list -kind binding top.initiator.*.binding0\n"
        "resolve {a Design} {a top} {a initiator} {a clock} {f 0}\n"
        "resolve {a Design} {a top} {a initiator} {a clock} {f 1}\n"
        "describe top.target.(target_socket)socket.(tlm_socket_binding)0\n"
        "describe top.target.socket\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(lines(run.out),
              (std::vector<std::string>{
                  "descriptor {a Design} {a top} {a initiator} {a clock}",
                  "visible top.initiator.clock",
                  "systemc top.initiator.clock",
                  "kind port",
                  "key 0x88000",
                  "descriptor {a Design} {a top} {a initiator} {a counter_export} {f 0}",
                  "visible top.initiator.counter_export(0)",
                  "systemc top.initiator.counter_export.counter_export(0)",
                  "kind binding",
                  "key 0x10",
                  "descriptor {a Design} {a top} {a initiator} {a socket_export_0}",
                  "visible top.initiator.socket_export_0",
                  "systemc top.initiator.socket_export_0",
                  "kind export",
                  "key 0x48000",
                  initiator + "(port)clock.(binding)binding0",
                  initiator + "(port)clock.(binding)binding0",
                  initiator + "(export)socket_export_0.(binding)binding0",
                  initiator + "(export)counter_export.(binding)binding0",
                  initiator + "(initiator_socket)socket.(binding)binding0",
                  initiator + "(port)clock.(binding)binding0",
                  "none",
                  "descriptor {a Design} {a top} {a target} {a socket} {v 0}",
                  "visible top.target.socket(0)",
                  "systemc top.target.socket.socket(0)",
                  "kind tlm_socket_binding",
                  "key 0x20",
                  "descriptor {a Design} {a top} {a target} {a socket}",
                  "visible top.target.socket",
                  "systemc top.target.socket",
                  "kind target_socket",
                  "key 0x248000",
              }));
}

// fan.levels, a port bound to a hierarchical channel, a primitive channel
// and a plain one, and fan.spread, a multi-passthrough initiator socket
// bound to two targets: every binding is listed (by the tree and by a
// pattern), described and resolved back, and each of the socket's two pairs
// is registered and traced through its socket binding.
TEST(FixtureDesignShellTest, EveryBindingOfAMultiportAndOfAMultiSocket) {
    ProgramRun run = design().shell(
        "list -tree fan.levels\n"
        "list -kind binding fan.levels.*\n"
        "describe fan.levels(2)\n"
        "resolve {a Design} {a fan} {a levels} {f 2}\n"
        "list -kind binding|tlm_socket_binding fan.spread.*\n"
        "describe fan.spread.(tlm_socket_binding)1\n"
        "resolve {a Design} {a fan} {a spread} {v 1}\n"
        "acquire fan.spread 1\n"
        "resolve {a Design} {x _socket_pairs_root_} {x fan.spread=>fan.left.socket}\n"
        "resolve {a Design} {x _socket_pairs_root_} {x fan.spread=>fan.right.socket}\n"
        "resolve {a Design} {x _socket_pairs_root_} {x fan.spread=>fan.spread}\n"
        "trace fan.spread.(tlm_socket_binding)1\n"
        "trace fan.right.socket.(tlm_socket_binding)0\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const std::string levels = "(module)fan.(port)levels";
    const std::string spread = "(module)fan.(initiator_socket)spread";
    const std::string pair = "(socket_pair)_socket_pairs_root_.(socket_pair)socket_pair";
    std::vector<std::string> out;
    for (const std::string& line : lines(run.out))
        if (line.find(".(method)") == std::string::npos) out.push_back(line);
    // The acquisition's word list names the first pair.
    auto acquired = std::find_if(out.begin(), out.end(), [](const std::string& line) {
        return line.rfind("scall ", 0) == 0;
    });
    ASSERT_NE(acquired, out.end()) << run.out;
    EXPECT_NE(acquired->find("{string fan.spread=>fan.left.socket}"), std::string::npos);
    out.erase(acquired);
    EXPECT_EQ(out, (std::vector<std::string>{
                       levels,
                       levels + ".(binding)binding0",
                       levels + ".(binding)binding1",
                       levels + ".(binding)binding2",
                       levels + ".(binding)binding0",
                       levels + ".(binding)binding1",
                       levels + ".(binding)binding2",
                       "descriptor {a Design} {a fan} {a levels} {f 2}",
                       "visible fan.levels(2)",
                       "systemc fan.levels.levels(2)",
                       "kind binding",
                       "key 0x10",
                       levels + ".(binding)binding2",
                       spread + ".(binding)binding0",
                       spread + ".(binding)binding1",
                       spread + ".(tlm_socket_binding)tlm_socket_binding0",
                       spread + ".(tlm_socket_binding)tlm_socket_binding1",
                       "descriptor {a Design} {a fan} {a spread} {v 1}",
                       "visible fan.spread(1)",
                       "systemc fan.spread.spread(1)",
                       "kind tlm_socket_binding",
                       "key 0x20",
                       spread + ".(tlm_socket_binding)tlm_socket_binding1",
                       pair,
                       pair,
                       "none",
                       // The socket binding is traced as the pair; the
                       // right target's socket binding, traced as the same
                       // pair, gets its own mark.
                       "Traced 1 data elements.",
                       "Traced 1 data elements.",
                   }));
}

TEST(FixtureDesignShellTest, WhatATracedTransportCallRecordsByKind) {
    // nb_transport_bw of the target socket's backward interface returns a
    // tlm_sync_enum: parameters, the return value, the call, the start time.
    const std::string method =
        "top.target.(target_socket)socket.(tlm_socket_binding)0."
        "(method)nb_transport_bw*";
    ProgramRun run = design().shell("list " + method + ".*\n" +            //
                                    "list " + method + ".(return)foo\n" +  // nothing
                                    "list " + method + ".(return)return\n" + "list " + method +
                                    ".(method_call)anything\n" + "list " + method +
                                    ".(method_start_time)method_start_time\n" + "list " + method +
                                    ".(method_start_time)start\n" +    // nothing
                                    "list " + method + ".nothing\n");  // the call takes any name
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const std::string at =
        "(module)top.(module)target.(target_socket)socket.(tlm_socket_binding)"
        "tlm_socket_binding0.(method)nb_transport_bw().";
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{
                                  at + "(parameter)this",
                                  at + "(parameter)trans",
                                  at + "(parameter)phase",
                                  at + "(parameter)t",
                                  at + "(return)",
                                  at + "(method_call)",
                                  at + "(method_start_time)",
                                  at + "(return)",
                                  at + "(method_call)",
                                  at + "(method_start_time)",
                                  at + "(method_call)",
                              }));
}

// The processes by kind: the initiator's thread, its method and the thread
// it started with sc_spawn, and the clock's two method processes, filed
// under the module that holds the clock.
TEST(FixtureDesignShellTest, ProcessesByKind) {
    ProgramRun run = design().shell(
        "list -kind process top.*\n"
        "list -kind process top.*.*\n"
        "describe top.initiator.drain\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(lines(run.out), std::vector<std::string>({
                                  "(module)top.(process)clock_posedge_action_0",
                                  "(module)top.(process)clock_negedge_action_0",
                                  "(module)top.(module)initiator.(process)run",
                                  "(module)top.(module)initiator.(process)tick",
                                  "(module)top.(module)initiator.(process)drain",
                                  "descriptor {a Design} {a top} {a initiator} {a drain}",
                                  "visible top.initiator.drain",
                                  "systemc top.initiator.drain",
                                  "kind process",
                                  "key 0x4008000",
                              }))
        << run.out;
}

TEST(FixtureDesignShellTest, RequestsWithShorthandKindsAndBadInput) {
    ProgramRun run = design().shell(
        "list -kind module top.*\n"
        "list (module)top.(module)init*\n"
        "describe top.nothing\n"
        "resolve {a Design} {a top} {a target}\n"
        "resolve {a Design} {a top} {a nothing}\n"
        "resolve {a Design\n"
        "list -limit\n"
        "\n"
        "frobnicate\n");
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), 8u) << run.out;
    EXPECT_EQ(out[0], "(module)top.(module)initiator");
    EXPECT_EQ(out[1], "(module)top.(module)target");
    EXPECT_EQ(out[2], "(module)top.(module)initiator");
    EXPECT_EQ(out[3], "none");
    EXPECT_EQ(out[4], "(module)top.(module)target");
    EXPECT_EQ(out[5], "none");
    EXPECT_EQ(out[6], "none");
    EXPECT_EQ(out.back(),
              "error: unknown request \"frobnicate\" (list, describe PATH, resolve "
              "DESCRIPTOR, find, trace, untrace, trace_transactions, untrace_transactions, "
              "acquire PATH [STAGES], watch PATH RADIX)");
    EXPECT_NE(run.out.find("error: "), std::string::npos);
}

// The fixture's sc_attribute: a leaf of kind sc_object_attribute under its
// module, found by name and kind, its descriptor resolving back.
TEST(FixtureDesignShellTest, ModuleAttribute) {
    ProgramRun run = design().shell(
        "describe top.initiator.depth\n"
        "list -kind sc_object_attribute -tree top\n"
        "list top.initiator.depth.*\n"
        "resolve {a Design} {a top} {a initiator} {a depth}\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{
                                  "descriptor {a Design} {a top} {a initiator} {a depth}",
                                  "visible top.initiator.depth",
                                  "systemc top.initiator.depth",
                                  "kind sc_object_attribute",
                                  "key 0x200008000",
                                  "(module)top.(module)initiator.(sc_object_attribute)depth",
                                  "(module)top.(module)initiator.(sc_object_attribute)depth",
                              }));
}

TEST(FixtureDesignShellTest, FindListsMethodsButNotTheirValues) {
    ProgramRun listed = design().shell("list -tree -unlimited\n");
    ProgramRun found = design().shell("find -tree -unlimited\n");
    ASSERT_EQ(found.status, 0) << found.out;
    std::vector<std::string> expected;
    size_t methods = 0, values = 0;
    for (const std::string& path : lines(listed.out)) {
        // What a method opens into (parameters, return value, call, start
        // time) follows the method's own element.
        size_t method = path.find(".(method)");
        if (method != std::string::npos && path.find(".(", method + 1) != std::string::npos) {
            ++values;
            continue;
        }
        if (method != std::string::npos) ++methods;
        expected.push_back(path);
    }
    EXPECT_GT(methods, 0u);
    EXPECT_GT(values, 0u);
    EXPECT_EQ(lines(found.out), expected);
}

// `trace -tree` over a vector of ten ints acts on the vector (traced as its
// size and elements), on the pointers of its implementation that its own
// trace leaves out (the base part's _M_start, _M_finish and
// _M_end_of_storage) and on every method of the vector, its bases and its
// allocator whose calls can be recorded (a method is acquirable through its
// parameters); no element is made. The counts add up whatever the order.
TEST(FixtureDesignShellTest, ATreeTraceOfAVectorCountsTheVectorItsPointersAndItsMethods) {
    auto count = [](const std::string& line) {
        const std::string prefix = "Traced ";
        return line.rfind(prefix, 0) == 0 ? std::stoi(line.substr(prefix.size())) : 0;
    };
    ProgramRun parts = design().shell(
        "trace fan.samples\n"
        "trace -tree -unlimited -kind method fan.samples\n"
        "trace -tree -unlimited fan.samples\n"
        "find -tree -unlimited fan.samples\n");
    ASSERT_EQ(parts.status, 0) << parts.out;
    std::vector<std::string> out = lines(parts.out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "Traced 1 data elements.");
    const int methods = count(out[1]);
    EXPECT_GT(methods, 10) << out[1];
    EXPECT_EQ(out[2], "Traced 3 data elements.");
    size_t listedMethods = 0;
    for (size_t i = 3; i < out.size(); ++i) {
        EXPECT_EQ(out[i].find('['), std::string::npos) << out[i];
        if (out[i].find(".(method)") != std::string::npos) ++listedMethods;
    }
    EXPECT_GE(listedMethods, size_t(methods));
    ProgramRun whole = design().shell(
        "trace -tree -unlimited fan.samples\n"
        "untrace -tree -unlimited fan.samples\n");
    ASSERT_EQ(whole.status, 0) << whole.out;
    const std::string total = std::to_string(1 + methods + 3);
    EXPECT_EQ(lines(whole.out),
              (std::vector<std::string>{"Traced " + total + " data elements.",
                                        "Untraced " + total + " data elements."}));
}

TEST(FixtureDesignShellTest, TracingTheRealDesignsObjects) {
    // Each traceable kind of object: traced once, then found traced, then
    // untraced once. The sockets are traced without their data, and their
    // bindings lead to no registered pair: nothing traceable.
    struct Case {
        const char* path;
        bool traceable;
    };
    // clang-format off
    const Case cases[] = {
        {"top.clock",                    true},   // sc_clock
        {"top.initiator.counter",        true},   // sc_signal<int>
        {"top.initiator.fifo",           true},   // sc_fifo<int>
        {"top.initiator.resolved",       true},
        {"top.initiator.bus",            true},   // sc_signal<sc_lv<8>>
        {"top.initiator.counter_export", true},   // traced as what it exports
        {"top.initiator.ticks",          true},   // a member
        {"top.target.memory",            true},   // an array member
        {"top.initiator",                true},   // a module with data
        {"top.initiator.socket",         false},
        {"top.target.socket",            false},
        {"top.initiator.started",        false},  // an event
        {"top",                          false},  // a module without data of its own
    };
    // clang-format on
    std::string requests;
    std::string expected;
    for (const Case& c : cases) {
        requests += std::string("trace ") + c.path + "\ntrace " + c.path + "\nuntrace " + c.path +
                    "\nuntrace " + c.path + "\n";
        expected += c.traceable ? "Traced 1 data elements.\nNo traceable data elements found.\n"
                                  "Untraced 1 data elements.\nNo traced data elements found.\n"
                                : "No traceable data elements found.\nNo traceable data elements "
                                  "found.\nNo traced data elements found.\nNo traced data elements "
                                  "found.\n";
    }
    ProgramRun run = design().shell(requests);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, expected);
}

TEST(FixtureDesignShellTest, APortTracedAsItsTracedChannelAndTheTransactionCommands) {
    ProgramRun run = design().shell(
        // The port is traced as the clock: once the clock is traced, the
        // port still gets its own mark, once.
        "trace top.clock\n"
        "trace top.initiator.clock\n"
        "trace top.initiator.clock top.clock\n"
        "untrace top.initiator.clock\n"
        "untrace top.clock top.initiator.clock\n"
        // Ports, exports and the sockets (14 in top and data, 7 in fan);
        // untracing takes ports only (an initiator socket is one).
        "trace_transactions -tree -kind initiator_socket|target_socket|port|export\n"
        "trace_transactions -tree\n"
        "untrace_transactions -tree\n"
        "untrace_transactions top.target.socket\n"
        "trace_transactions top.initiator.socket\n"
        // Of the sockets named socket the target's is an export: the
        // initiator socket alone.
        "untrace_transactions top.*.socket\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{
                                  "Traced 1 data elements.",
                                  "Traced 1 data elements.",
                                  "No traceable data elements found.",
                                  "Untraced 1 data elements.",
                                  "No traced data elements found.",
                                  "Traced transactions for 21 ports.",
                                  "No traceable ports found.",
                                  "Untraced transactions for 11 ports.",
                                  "No traced ports found.",
                                  "Traced transactions for 1 ports.",
                                  "Untraced transactions for 1 ports.",
                              }));
}

}  // namespace
