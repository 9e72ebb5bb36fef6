// The SystemC fixture's design as its run-time described it at elaboration
// (target/runtime/design; the harness keeps the description in facts/SC), made
// into a design database by `v2_design write --types` with the program's
// own types database, dumped, and read back: every SystemC object and event
// gdb finds in SystemC's child lists is an element at its SystemC name, at
// gdb's address, with a type name that finds its type in the types
// database (of gdb's size); bindings (every one of a multiport), the FIFO's
// size and the socket pairs (one per target of a multi-passthrough socket)
// are the source's; default-named objects that are members take the
// members' names, objects inside members keep their own.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "design/DesignElementPointer.h"
#include "design/DesignMemory.h"
#include "object/Object.h"
#include "support/Programs.h"
#include "support/TempDir.h"
#include "types/TypePointer.h"
#include "types/TypesData.h"
#include "utl/Collector.h"
#include "utl/Exception.h"
#include "utl/String.h"

namespace {

using _jyx_telva_v2::design::DesignElementPointer;
using _jyx_telva_v2::design::DesignMemory;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;

std::string text(const _jyx_telva_utl::String& value) {
    return value.c_str() == nullptr ? std::string("(null)") : std::string(value.c_str());
}

// Collects the elements an enumeration pushes.
struct Elements : _jyx_telva_utl::Collector<DesignElementPointer const&> {
    std::vector<DesignElementPointer> list;
    bool collect(DesignElementPointer const& element) override {
        list.push_back(element);
        return true;
    }
};

// The fixture's design: the description written into a design database
// with the program's types database, its dump, and the database read back.
struct Design {
    testsupport::TempDir directory;
    std::string description;
    std::string database;
    std::string types;
    testsupport::ProgramRun written;
    testsupport::ProgramRun dumped;
    _jyx_telva_object::ObjRef<TypesData> typesData;
    _jyx_telva_object::ObjRef<DesignMemory> memory;

    Design() {
        // Paths are split by Tcl's split.
        debuggee::newInterpreter();
        const debuggee::Facts& facts = debuggee::Facts::systemc();
        description = facts.directory + "/" + facts.one("designfile", "design.txt").name();
        database = directory.path("sc_fixture.dgn");
        types = directory.path("sc_fixture.tdb");
        const testsupport::ProgramRun imported = testsupport::runProgram(
            std::string(V2_TYPES_DB_TOOL) + " import " + V2_SC_FIXTURE + " " + types);
        if (imported.status != 0) throw std::runtime_error("import failed: " + imported.err);
        written = testsupport::runProgram(std::string(V2_DESIGN_TOOL) + " write " + description +
                                          " " + database + " --types " + types);
        dumped = testsupport::runProgram(std::string(V2_DESIGN_TOOL) + " dump " + database);
        try {
            typesData = TypesData::read(types.c_str());
            memory = DesignMemory::read(database.c_str());
        } catch (_jyx_telva_utl::Exception* e) {
            throw std::runtime_error(std::string("reading failed: ") + e->toString().c_str());
        }
        memory->setTypesData(typesData);
    }

    DesignElementPointer at(const std::string& path) const {
        return memory->getElement(path.c_str());
    }
};

const Design& design() {
    static const Design* made = [] {
        auto* design = new Design;
        design->directory.removeAtExit();
        return design;
    }();
    return *made;
}

const debuggee::Facts& facts() { return debuggee::Facts::systemc(); }

// gdb's address of a design record (harness.py, SC_DESIGN).
uint32_t gdbAddress(const char* name) { return facts().one("design", name).number("address"); }

// Every element below `element` (itself included), depth first.
void below(const DesignElementPointer& element, std::vector<DesignElementPointer>& all) {
    all.push_back(element);
    Elements children;
    element.getModuleChildren(children);
    for (const DesignElementPointer& child : children.list) below(child, all);
}

// One element of the dump: its kind word and its fields by name (the rest
// of each "  NAME VALUE" line).
struct DumpedElement {
    std::string kind;
    std::map<std::string, std::string> fields;
};

// The dump's elements by handle.
std::map<std::string, DumpedElement> dumpedElements(const std::string& dump) {
    std::map<std::string, DumpedElement> elements;
    DumpedElement* current = nullptr;
    std::size_t at = 0;
    while (at < dump.size()) {
        std::size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        const std::string line = dump.substr(at, end - at);
        at = end + 1;
        if (line.rfind("element ", 0) == 0) {
            const std::size_t handleEnd = line.find(' ', 8);
            current = &elements[line.substr(8, handleEnd - 8)];
            current->kind =
                line.substr(handleEnd + 1, line.find(' ', handleEnd + 1) - handleEnd - 1);
        } else if (current != nullptr && line.rfind("  ", 0) == 0) {
            const std::size_t space = line.find(' ', 2);
            current->fields[line.substr(2, space - 2)] =
                space == std::string::npos ? "" : line.substr(space + 1);
        }
    }
    return elements;
}

// The dump shows the design as written: each element's SystemC path (its
// base names up the parent handles) and gdb's address, the FIFO's size and
// the pair.
// Whether a name of the harness's design table is a SystemC path below one
// of the program's three top-level modules (not one of the table's own
// names).
bool isModulePath(const std::string& name) {
    return name.rfind("top", 0) == 0 || name.rfind("data", 0) == 0 || name.rfind("fan", 0) == 0;
}

TEST(ElaboratedDesignTest, TheDumpShowsTheDesignAsGdbSeesIt) {
    ASSERT_EQ(0, design().written.status) << design().written.err;
    ASSERT_EQ(0, design().dumped.status) << design().dumped.err;
    const std::map<std::string, DumpedElement> elements = dumpedElements(design().dumped.out);
    std::map<std::string, const DumpedElement*> byPath;
    for (const auto& element : elements) {
        std::string path;
        for (const DumpedElement* e = &element.second; e->kind != "design-top";) {
            const std::string& base = e->fields.at("basename");
            path = base.substr(1, base.size() - 2) + (path.empty() ? "" : "." + path);
            auto parent = elements.find(e->fields.at("parent"));
            if (parent == elements.end()) break;
            e = &parent->second;
        }
        if (element.second.kind != "socket-pair") byPath[path] = &element.second;
    }
    for (const debuggee::Record& record : facts().all("design")) {
        if (!isModulePath(record.name())) continue;
        auto found = byPath.find(record.name());
        ASSERT_NE(byPath.end(), found) << record.name();
        EXPECT_EQ(record.number("address"),
                  debuggee::Record::toNumber(found->second->fields.at("address")))
            << record.name();
    }
    EXPECT_EQ("8", byPath.at("top.initiator.fifo")->fields.at("fifo-size"));
    // The pairs, each an initiator socket and its target socket.
    std::map<const DumpedElement*, std::string> pathOf;
    for (const auto& entry : byPath) pathOf[entry.second] = entry.first;
    std::multiset<std::pair<std::string, std::string>> pairs;
    for (const auto& element : elements) {
        if (element.second.kind != "socket-pair") continue;
        pairs.emplace(pathOf[&elements.at(element.second.fields.at("initiator-socket"))],
                      pathOf[&elements.at(element.second.fields.at("target-socket"))]);
    }
    EXPECT_EQ(pairs, (std::multiset<std::pair<std::string, std::string>>{
                         {"top.initiator.socket", "top.target.socket"},
                         {"data.wide_driver", "data.wide"},
                         {"data.simple_driver", "data.simple"},
                         {"fan.spread", "fan.left.socket"},
                         {"fan.spread", "fan.right.socket"}}));
    EXPECT_EQ('.', design().memory->getScPathSeparator());
}

// The elements with SystemC names are exactly the objects and events gdb
// finds in SystemC's child lists from "top", "data" and "fan" (the run-time's own module is
// not among them), each at its SystemC name with gdb's address: the
// object's whole address where the harness names it, its sc_object pointer
// for the processes (whose class has no description to take a whole
// object from), the event's address.
TEST(ElaboratedDesignTest, EveryObjectAndEventIsAnElementAtGdbsAddress) {
    std::map<std::string, uint32_t> gdb;  // SystemC name -> gdb's address
    for (const debuggee::Record& record : facts().all("designobject")) {
        gdb[record.name()] = record.number("pointer");
    }
    for (const debuggee::Record& record : facts().all("designevent")) {
        gdb[record.name()] = record.number("address");
    }
    for (const debuggee::Record& record : facts().all("design")) {
        if (isModulePath(record.name())) gdb[record.name()] = record.number("address");
    }
    ASSERT_GE(gdb.size(), 25u);

    std::vector<DesignElementPointer> all;
    below(DesignElementPointer(design().memory, design().memory->getRoot().getElementIndex()), all);
    std::set<std::string> described;
    for (const DesignElementPointer& element : all) {
        const int kind = element.getDesignElementKind();
        // The design top, attributes, made interfaces and pairs have no
        // SystemC object of their own.
        if (kind == 6 || kind == 11 || kind == 9 || kind == 16) continue;
        described.insert(text(element.getDesignElementPath()));
    }
    // A module's children hold its unknown objects too.
    std::set<std::string> found;
    for (const auto& object : gdb) found.insert(object.first);
    EXPECT_EQ(found.count("top.target.m_peq_0"), 1u);
    EXPECT_EQ(found, described);
    EXPECT_TRUE(design().at("top.target.m_peq_0").isUnknownObject());

    for (const auto& object : gdb) {
        const DesignElementPointer element = design().at(object.first);
        ASSERT_TRUE(element.isValidDesignElementPointer()) << object.first;
        EXPECT_EQ(object.second, element.getDesignElementActualPointer()) << object.first;
        EXPECT_EQ(object.first.substr(object.first.rfind('.') + 1),
                  text(element.getDesignElementBasename()));
    }
    EXPECT_FALSE(design().at("telva_v2_design_writer").isValidDesignElementPointer());
}

// Each type name the run-time wrote is the key of the object's type in the
// program's own types database, of gdb's size; only the process classes,
// which SystemC declares in headers it does not install (the program's debug
// information only declares them), find no type.
TEST(ElaboratedDesignTest, TypeNamesFindTheirTypesInTheProgramsDatabase) {
    TypesData* types = design().typesData;
    for (const debuggee::Record& record : facts().all("design")) {
        const std::string& name = record.name();
        DesignElementPointer element = design().at(name);
        if (name == "forward" || name == "backward") {
            Elements pairs;
            design().at("top.initiator.socket").getTLMSocketPairs(pairs);
            ASSERT_EQ(1u, pairs.list.size());
            element = name == "forward" ? pairs.list[0].getForwardInterfaceFromSocketPair()
                                        : pairs.list[0].getBackwardInterfaceFromSocketPair();
        } else if (name == "depth") {
            element = design().at("top.initiator").findModuleScObjectAttributeByName("depth");
        } else if (name == "depth.value") {
            continue;
        }
        ASSERT_TRUE(element.isValidDesignElementPointer()) << name;
        EXPECT_EQ(record.number("address"), element.getDesignElementActualPointer()) << name;
        const std::string key = text(element.getDesignElementTypename());
        const TypePointer type(types, _jyx_telva_utl::String(key.c_str()));
        ASSERT_TRUE(type.isCompoundTypePointer()) << name << " " << key;
        EXPECT_EQ(record.number("size"), type.getTypeSize()) << name << " " << key;
        EXPECT_EQ(key, text(type.getTypePhysicalName())) << name;
    }
    std::set<std::string> declaredOnly;
    std::vector<DesignElementPointer> all;
    below(DesignElementPointer(design().memory, design().memory->getRoot().getElementIndex()), all);
    for (const DesignElementPointer& element : all) {
        const _jyx_telva_utl::String key = element.getDesignElementTypename();
        if (key.c_str() == nullptr) continue;
        const TypePointer type(types, key);
        if (type.isNull()) {
            declaredOnly.insert(text(key));
            continue;
        }
        EXPECT_TRUE(type.isCompoundTypePointer()) << text(key);
        EXPECT_NE(0u, type.getTypeSize()) << text(key);
        EXPECT_EQ(text(key), text(type.getTypePhysicalName()));
    }
    EXPECT_EQ(
        (std::set<std::string>{"N7sc_core17sc_method_processE", "N7sc_core17sc_thread_processE"}),
        declaredOnly);
}

TEST(ElaboratedDesignTest, BindingsFifoSizeAndSocketPairAreTheSources) {
    // initiator.clock(clock): an input port bound to the clock channel.
    const DesignElementPointer port = design().at("top.initiator.clock");
    EXPECT_EQ(1u, port.getPortSubKind());
    Elements bound;
    port.getPortInterfaces(bound);
    ASSERT_EQ(1u, bound.list.size());
    EXPECT_EQ("top.clock", text(bound.list[0].getDesignElementPath()));
    EXPECT_EQ(9u, bound.list[0].getPrimitiveChannelSubKind());
    // counterExport(counter).
    EXPECT_EQ("top.initiator.counter", text(design()
                                                .at("top.initiator.counter_export")
                                                .getExportInterface()
                                                .getDesignElementPath()));
    // fifo("fifo", 8): SystemC's own size, as gdb reads it.
    const DesignElementPointer fifo = design().at("top.initiator.fifo");
    EXPECT_TRUE(fifo.isFifoChannel());
    EXPECT_EQ(8, fifo.getFifoChannelSize());
    EXPECT_EQ(facts().printed("d", "this->fifo.m_size"), std::to_string(fifo.getFifoChannelSize()));
    // A signal's edge events exist; a resolved signal's too.
    for (const char* signal : {"top.initiator.signal_0", "top.clock", "top.initiator.resolved"}) {
        const DesignElementPointer channel = design().at(signal);
        EXPECT_NE(0u, channel.getPrimitiveChannelDefaultEventPointer()) << signal;
        EXPECT_NE(0u, channel.getPrimitiveChannelPosedgeEventPointer()) << signal;
        EXPECT_NE(0u, channel.getPrimitiveChannelNegedgeEventPointer()) << signal;
    }
    // SC_THREAD(run) and SC_METHOD(tick).
    EXPECT_EQ(3u, design().at("top.initiator.run").getProcessType());
    EXPECT_EQ(1u, design().at("top.initiator.tick").getProcessType());
    // The run-time's run-state record of the thread: word 5 is the address
    // of SystemC's m_runnable_p (offset 148 of sc_process_b).
    const DesignElementPointer run = design().at("top.initiator.run");
    EXPECT_NE(0u, run.getPointerToProcessRunningData());
    EXPECT_EQ(run.getDesignElementActualPointer() + 148, run.getProcessRunningData().word[5]);

    // initiator.socket.bind(target.socket): one pair, with the target's
    // forward implementation and the initiator's backward one, at gdb's
    // addresses; the sockets bound to them, the target's own port hidden.
    const DesignElementPointer initiator = design().at("top.initiator.socket");
    const DesignElementPointer target = design().at("top.target.socket");
    ASSERT_TRUE(initiator.isTLMInitiatorSocket());
    ASSERT_TRUE(target.isTLMTargetSocket());
    Elements pairs;
    initiator.getTLMSocketPairs(pairs);
    ASSERT_EQ(1u, pairs.list.size());
    const DesignElementPointer& pair = pairs.list[0];
    EXPECT_EQ("top.initiator.socket",
              text(pair.getTLMInitiatorSocketFromSocketPair().getDesignElementPath()));
    EXPECT_EQ("top.target.socket",
              text(pair.getTLMTargetSocketFromSocketPair().getDesignElementPath()));
    const DesignElementPointer forward = pair.getForwardInterfaceFromSocketPair();
    const DesignElementPointer backward = pair.getBackwardInterfaceFromSocketPair();
    EXPECT_EQ(gdbAddress("forward"), forward.getDesignElementActualPointer());
    EXPECT_EQ(gdbAddress("backward"), backward.getDesignElementActualPointer());
    EXPECT_EQ(forward.getDesignElementAsNumber(),
              target.getExportInterface().getDesignElementAsNumber());
    Elements targetPairs;
    target.getTLMSocketPairs(targetPairs);
    ASSERT_EQ(1u, targetPairs.list.size());
    EXPECT_EQ(pair.getDesignElementAsNumber(), targetPairs.list[0].getDesignElementAsNumber());
    Elements forwardBound;
    initiator.getPortInterfaces(forwardBound);
    ASSERT_EQ(1u, forwardBound.list.size());
    EXPECT_EQ(forward.getDesignElementAsNumber(), forwardBound.list[0].getDesignElementAsNumber());
    const DesignElementPointer hidden = design().at("top.target.socket_port_0");
    EXPECT_EQ(8u, hidden.getPortSubKind());
    Elements backwardBound;
    hidden.getPortInterfaces(backwardBound);
    ASSERT_EQ(1u, backwardBound.list.size());
    EXPECT_EQ(backward.getDesignElementAsNumber(),
              backwardBound.list[0].getDesignElementAsNumber());

    // The attribute: its value's type and address.
    const DesignElementPointer depth =
        design().at("top.initiator").findModuleScObjectAttributeByName("depth");
    ASSERT_TRUE(depth.isScObjectAttribute());
    EXPECT_EQ(gdbAddress("depth.value"), depth.getScObjectAttributeDataActualPointer());
}

// fan.levels, a port bound to a hierarchical channel, a primitive channel
// and a plain one, keeps all three; fan.spread, a multi-passthrough
// initiator socket bound to two targets, both targets' forward interfaces
// (the modules that implement them) and a pair for each, with the backward
// interface its target's own port is bound to (one of the socket's binders).
TEST(ElaboratedDesignTest, AMultiportAndAMultiSocketKeepEveryBinding) {
    Elements bound;
    design().at("fan.levels").getPortInterfaces(bound);
    std::vector<std::string> paths;
    for (const DesignElementPointer& e : bound.list)
        paths.push_back(text(e.getDesignElementPath()));
    EXPECT_EQ(paths, (std::vector<std::string>{"fan.meter", "fan.gauge", "fan.dial"}));
    ASSERT_EQ(bound.list.size(), 3u);
    EXPECT_TRUE(bound.list[0].isHierarchicalChannel());
    EXPECT_EQ(gdbAddress("fan.meter"), bound.list[0].getDesignElementActualPointer());
    EXPECT_EQ(gdbAddress("fan.gauge"), bound.list[1].getDesignElementActualPointer());
    EXPECT_EQ(gdbAddress("fan.dial"), bound.list[2].getDesignElementActualPointer());

    const DesignElementPointer spread = design().at("fan.spread");
    Elements forwards, pairs;
    spread.getPortInterfaces(forwards);
    spread.getTLMSocketPairs(pairs);
    ASSERT_EQ(forwards.list.size(), 2u);
    ASSERT_EQ(pairs.list.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string target = i == 0 ? "fan.left" : "fan.right";
        SCOPED_TRACE(target);
        const DesignElementPointer socket = design().at(target + ".socket");
        const DesignElementPointer& pair = pairs.list[i];
        EXPECT_EQ("fan.spread",
                  text(pair.getTLMInitiatorSocketFromSocketPair().getDesignElementPath()));
        EXPECT_EQ(socket.getElementIndex(),
                  pair.getTLMTargetSocketFromSocketPair().getElementIndex());
        EXPECT_EQ(socket.getExportInterface().getElementIndex(),
                  pair.getForwardInterfaceFromSocketPair().getElementIndex());
        EXPECT_EQ(forwards.list[i].getElementIndex(),
                  pair.getForwardInterfaceFromSocketPair().getElementIndex());
        Elements backward;
        design().at(target + ".socket_port_0").getPortInterfaces(backward);
        ASSERT_EQ(backward.list.size(), 1u);
        EXPECT_EQ(backward.list[0].getElementIndex(),
                  pair.getBackwardInterfaceFromSocketPair().getElementIndex());
        Elements targetPairs;
        socket.getTLMSocketPairs(targetPairs);
        ASSERT_EQ(targetPairs.list.size(), 1u);
        EXPECT_EQ(pair.getElementIndex(), targetPairs.list[0].getElementIndex());
    }
    EXPECT_NE(pairs.list[0].getBackwardInterfaceFromSocketPair().getElementIndex(),
              pairs.list[1].getBackwardInterfaceFromSocketPair().getElementIndex());
}

// Objects SystemC named by default (event_0, signal_0) take the name of the
// member that is the object; named ones keep their names. Objects that only
// lie inside a member (the port, export and events of a socket member, the
// socket's forwarding object) keep their SystemC names.
TEST(ElaboratedDesignTest, DefaultNamedObjectsTakeTheNamesOfTheMembersTheyAre) {
    struct Row {
        const char* path;
        const char* instance;
        const char* field;
        const char* structName;
    };
    // clang-format off
    const Row rows[] = {
        {"top.initiator.event_0",         "started",         "started",       "9Initiator"},
        {"top.initiator.event_1",         "finished",        "finished",      "9Initiator"},
        {"top.initiator.signal_0",        "ready",           "ready",         "9Initiator"},
        {"top.initiator.counter",         "counter",         "counter",       "9Initiator"},
        {"top.initiator.counter_export",  "counter_export",  "counterExport", "9Initiator"},
        {"top.initiator.socket",          "socket",          "socket",        "9Initiator"},
        {"top.target.socket",             "socket",          "socket",        "6Target"},
        {"fan.levels",                    "levels",          "levels",        "9FanModule"},
        {"top.initiator.socket_export_0", "socket_export_0", "(null)",        "(null)"},
        {"top.target.socket_port_0",      "socket_port_0",   "(null)",        "(null)"},
        {"top.target.event_0",            "event_0",         "(null)",        "(null)"},
        {"top.target.event_2",            "event_2",         "(null)",        "(null)"},
        {"fan.spread_export_0",           "spread_export_0", "(null)",        "(null)"},
    };
    // clang-format on
    for (const Row& row : rows) {
        const DesignElementPointer element = design().at(row.path);
        EXPECT_EQ(row.instance, text(element.getDesignElementInstanceName())) << row.path;
        EXPECT_EQ(row.field, text(element.getDesignElementFieldName())) << row.path;
        EXPECT_EQ(row.structName, text(element.getDesignElementFieldStructName())) << row.path;
    }
    // The forwarding object of a socket (an interface element) takes no
    // member's name either.
    EXPECT_EQ(
        "(null)",
        text(design().at("top.target.socket").getExportInterface().getDesignElementFieldName()));
}

}  // namespace
