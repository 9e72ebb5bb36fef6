// Element records, navigation and linking: record sizes and the pools they
// imply, identifiers, lookups by path, default names and field names, socket
// pairs, export bindings, refused cycles and values, pointers that outlive
// their design memory, process and thread lists.
#include <string>
#include <vector>

#include "DesignTestSupport.h"
#include "design/DesignRecords.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "support/ThrownText.h"

namespace design_test {
namespace {

using _jyx_telva_utl::indexed_memory::IndexedMemory;
using _jyx_telva_v2::access::light::CurrentStackInfo;
using _jyx_telva_v2::access::light::EventRunningData;
using _jyx_telva_v2::access::light::ProcessRunningData;
namespace ondisk = _jyx_telva_v2::design::ondisk;

// Turns a number into a pointer for calls that record an address as a value. The tests do not
// dereference the result.
const void* at(uintptr_t address) { return reinterpret_cast<const void*>(address); }

// Collects base names.
class Names : public _jyx_telva_v2::design::ElementCollector {
  public:
    // Joins the names with single spaces in the order they arrive, so one string comparison checks
    // both content and order. An element without a base name shows as "-", and a walk that finds
    // nothing leaves the string empty.
    bool collect(const DesignElementPointer& element) override {
        names += (names.empty() ? "" : " ") +
                 std::string(element.getDesignElementBasename().isNull()
                                 ? "-"
                                 : element.getDesignElementBasename().c_str());
        // True asks for the next element; false would end the walk early, as FirstTwo does further
        // down.
        return true;
    }
    std::string names;
};

TEST_F(DesignTest, RecordSizesImplyPoolsAndFirstHandles) {
    // Each record alone in a fresh memory: its slot is the smallest pool
    // that holds it, its handle that pool's first slot.
    CurrentStackInfo stack = {};
    ProcessRunningData data = {};
    EventRunningData event = {};
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture. Processes and
        // events need the local stack, data and event values, which is why they are checked in a
        // block of their own after the loop.
        DesignElementPointer (*make)(DesignMemory&);
        int kind;
        unsigned record;
        unsigned slot;
    } cases[] = {
        {"design top", [](DesignMemory& m) { return m.createDesignPointer('.'); }, 6, 200, 256},
        {"module",
         [](DesignMemory& m) {
             return m.createModule("m", nullptr, nullptr, DesignElementKinds::PlainModule);
         },
         1, 196, 256},
        {"port",
         [](DesignMemory& m) {
             return m.createPort(DesignElementKinds::InPort, "p", nullptr, nullptr);
         },
         0, 76, 96},
        {"export", [](DesignMemory& m) { return m.createExport("e", nullptr, nullptr, false); }, 7,
         56, 64},
        {"initiator socket",
         [](DesignMemory& m) { return m.createTLMInitiatorSocket("i", nullptr, nullptr, 0); }, 12,
         100, 128},
        {"target socket",
         [](DesignMemory& m) { return m.createTLMTargetSocket("t", nullptr, nullptr, 0); }, 13, 80,
         96},
        {"hierarchical channel",
         [](DesignMemory& m) {
             return m.createHierarchicalChannel(DesignElementKinds::ClockChannel, "h", nullptr,
                                                nullptr, nullptr);
         },
         2, 72, 96},
        {"signal",
         [](DesignMemory& m) {
             return m.createPrimitiveChannel(DesignElementKinds::Signal, "s", nullptr, nullptr,
                                             nullptr, nullptr);
         },
         3, 84, 96},
        {"FIFO made as a primitive channel",
         [](DesignMemory& m) {
             // Made by the same call as the signal above, yet its record is 88 bytes instead of
             // 84: the sub kind decides the size. Both still fit the 96-byte slot.
             return m.createPrimitiveChannel(DesignElementKinds::TlmFifo, "f", nullptr, nullptr,
                                             nullptr, nullptr);
         },
         3, 88, 96},
        {"channel", [](DesignMemory& m) { return m.createChannel("c", nullptr, nullptr, nullptr); },
         8, 64, 64},
        {"sc_interface",
         [](DesignMemory& m) { return m.createScInterface("i", nullptr, nullptr, nullptr); }, 9, 72,
         96},
        {"attribute",
         [](DesignMemory& m) {
             return m.createScObjectAttribute("a", nullptr, nullptr, nullptr, nullptr, nullptr,
                                              DesignElementKinds::PlainAttribute, 0, 0);
         },
         11, 60, 64},
        {"unknown", [](DesignMemory& m) { return m.createUnknownObject("u", nullptr, nullptr); }, 4,
         36, 48},
        {"register", [](DesignMemory& m) { return m.createMbRegister("r", nullptr, nullptr); }, 17,
         36, 48},
        {"socket pair", [](DesignMemory& m) { return m.createTLMSocketPair(); }, 16, 52, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new memory for each case is what makes the handle predictable; in a shared one, a
        // second element of the same slot size would get a later slot.
        ObjRef<DesignMemory> memory(DesignMemory::create());
        DesignElementPointer e = c.make(*memory);
        EXPECT_EQ(e.getDesignElementKind(), c.kind);
        IndexedMemory* heap = memory->getIndexedMemory();
        EXPECT_EQ(heap->getSlotSize(e.getElementIndex()), c.slot);
        unsigned pool = IndexedMemory::getFixedMemoryIndex(c.slot);
        // The pool number is stored plus one, so handle 0 is left free to mean no element. A port,
        // with its 96-byte slot, is in pool 7 and gets (7 + 1) << 26 = 0x20000000.
        EXPECT_EQ(e.getElementIndex(), (pool + 1) << 26);
        // The sub kind is passed as well, since kind 3 alone does not settle between 84 and 88
        // bytes.
        EXPECT_EQ(ondisk::requiredRecordSize(uint8_t(c.kind), e.getPrimitiveChannelSubKind()),
                  c.record);
    }
    {
        ObjRef<DesignMemory> memory(DesignMemory::create());
        DesignElementPointer p = memory->createProcess(
            "p", nullptr, nullptr, DesignElementKinds::ThreadProcess, stack, data, 0, 0);
        // Only the slot sizes are compared here, not the handles, so the process and the event can
        // share one memory.
        EXPECT_EQ(memory->getIndexedMemory()->getSlotSize(p.getElementIndex()), 128u);
        DesignElementPointer ev = memory->createScEvent("e", nullptr, nullptr, event);
        EXPECT_EQ(memory->getIndexedMemory()->getSlotSize(ev.getElementIndex()), 64u);
    }
}

TEST_F(DesignTest, FifoSizesLiveOnlyInFifoRecords) {
    ObjRef<DesignMemory> memory(DesignMemory::create());
    // Both FIFO sub kinds go through the general creation call, which must still give them a
    // record with room for the size.
    for (auto sub : {DesignElementKinds::Fifo, DesignElementKinds::TlmFifo}) {
        DesignElementPointer made =
            memory->createPrimitiveChannel(sub, "f", nullptr, nullptr, nullptr, nullptr);
        made.setFifoChannelSize(12);
        EXPECT_TRUE(made.isFifoChannel());
        EXPECT_EQ(made.getFifoChannelSize(), 12u);
    }
    // The reverse case: the FIFO call with a sub kind that is no FIFO. The sub kind wins, so
    // setting the size does nothing and reading it gives 0.
    DesignElementPointer signal = memory->createFifoChannel(DesignElementKinds::Signal, "s",
                                                            nullptr, nullptr, nullptr, nullptr);
    signal.setFifoChannelSize(5);
    EXPECT_EQ(signal.getFifoChannelSize(), 0u);
    // Looks at the field itself, because the getter would report 0 even if the setter had written
    // there. The read stays inside the slot, which holds 96 bytes while a FIFO record needs 88.
    EXPECT_EQ(static_cast<ondisk::FifoChannel*>(signal.getRecord())->fifoSize, 0u);
}

TEST_F(DesignTest, IdentifiersCountFromZero) {
    ObjRef<DesignMemory> memory(DesignMemory::create());
    std::vector<long> numbers;
    numbers.push_back(memory->createDesignPointer('.').getDesignElementAsNumber());
    numbers.push_back(memory->createTLMSocketPair().getDesignElementAsNumber());
    numbers.push_back(
        memory->createUnknownObject("u", nullptr, nullptr).getDesignElementAsNumber());
    EXPECT_EQ(numbers, (std::vector<long>{0, 1, 2}));
    // The next identifier equals the number of elements made so far, and the socket pair uses one
    // up just as named elements do.
    EXPECT_EQ(memory->getNextIdentifier(), 3u);
}

TEST_F(DesignTest, LookupsByPath) {
    ObjRef<DesignMemory> memory(
        fromDescription("module top top\n"
                        "module top.u1 u1 parent top\n"
                        "process top.u1.run same parent top.u1\n"
                        "port top.u1.same same parent top.u1 bind c\n"
                        "prim c c parent top.u1\n"
                        "event top.e e parent top\n"
                        "unknown odd \"a[1] $x {y}\" parent top\n"));
    // Empty parts of a path are skipped, so "top..u1." finds top.u1, and a path of nothing but
    // separators names no element at all. Brackets, spaces and braces are ordinary characters of a
    // name. "top.u1.same.c" fails because "same" resolves to the process, and the port's binding
    // to c is not tried.
    const struct {
        const char* path;
        int kind;  // -1: null pointer; -2: invalid pointer with the memory
    } cases[] = {
        {"top.u1", 1},   {"top..u1.", 1}, {".top.u1", 1},         {"top.u1.same", 5},
        {"top.u1.c", 3}, {"top.e.x", -1}, {"top.u1.same.c", -1},  {"top.nothing", -1},
        {"", -2},        {"...", -2},     {"top.a[1] $x {y}", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DesignElementPointer e = memory->getElement(c.path);
        if (c.kind == -1) {
            // The two failures differ in the memory they carry: an unknown name gives a pointer
            // with none, while a path without names keeps the memory but is still not valid.
            EXPECT_EQ(e.getDesignMemory(), nullptr);
        } else if (c.kind == -2) {
            EXPECT_EQ(e.getDesignMemory(), static_cast<DesignMemory*>(memory));
            EXPECT_FALSE(e.isValidDesignElementPointer());
        } else {
            EXPECT_EQ(e.getDesignElementKind(), c.kind);
        }
    }
    // The process wins over the port of the same name; the port's children
    // are what it is bound to.
    EXPECT_EQ(memory->getElement("top.u1").findModuleProcessByName("same").getDesignElementKind(),
              5);
    EXPECT_STREQ(memory->getElement("top.u1.c").getDesignElementPath().c_str(), "top.u1.c");

    // With "/" as separator the dot is part of a name, so "u.1" is one element. "top.u.1" is then
    // a single name that nothing at the top level bears.
    ObjRef<DesignMemory> slashed(
        fromDescription("design D separator /\n"
                        "module top top\n"
                        "module u u.1 parent top\n"));
    EXPECT_EQ(slashed->getElement("top/u.1").getDesignElementKind(), 1);
    EXPECT_EQ(slashed->getElement("//top//u.1/").getDesignElementKind(), 1);
    EXPECT_EQ(slashed->getElement("top.u.1").getDesignMemory(), nullptr);
    EXPECT_STREQ(slashed->getElement("top/u.1").getDesignElementPath().c_str(), "top/u.1");
    // A stored separator of 0 reads as ".".
    ObjRef<DesignMemory> zero(
        fromDescription("design D separator \"\"\nmodule top top\n"
                        "module u u parent top\n"));
    EXPECT_EQ(zero->getScPathSeparator(), '.');
    EXPECT_EQ(zero->getElement("top.u").getDesignElementKind(), 1);
    EXPECT_STREQ(zero->getElement("top.u").getDesignElementPath().c_str(), "top.u");
}

TEST_F(DesignTest, DefaultInstanceNamesAndFieldNames) {
    // A default name ends in the prefix followed by at least one digit and nothing more. Text
    // before the prefix does not matter, so "top.port_3" and "port_1_port_2" both count, while
    // "port_" has no digits and "port_3a" has a letter after them.
    const struct {
        const char* text;
        const char* prefix;
        bool isDefault;
    } patterns[] = {
        {"port_12", "port_", true},  {"top.port_3", "port_", true},    {"port_", "port_", false},
        {"port_3a", "port_", false}, {"port_1_port_2", "port_", true}, {"x", "port_", false},
        {nullptr, "port_", false},
    };
    for (const auto& p : patterns) {
        // The null text is swapped for a word in the failure message, because streaming a null
        // character pointer is undefined.
        EXPECT_EQ(ondisk::DesignElement::hasDefaultSystemcPattern(p.text, p.prefix), p.isDefault)
            << (p.text == nullptr ? "(null)" : p.text);
    }
    ObjRef<DesignMemory> memory(
        fromDescription("module top top\n"
                        "port a port_5 parent top field clk 3Top\n"
                        "port b clk parent top field other 3Top\n"
                        "process c object_7 parent top field run 3Top\n"
                        "prim d sc_signal_4 parent top sub 8 field sig 3Top\n"
                        "prim e fifo_2 parent top sub 8 field fifo 3Top\n"
                        "prim f signal_2 parent top sub 0 field nope 3Top\n"
                        "event g event_9 parent top field ev 3Top\n"
                        "register h signal_1 parent top field reg 3Top\n"));
    // The field name replaces the base name only where the base name has the default form for that
    // kind of element. "clk" therefore stays although its field is "other", and "signal_2" stays
    // because its channel has sub kind 0, whereas "sc_signal_4" and "fifo_2" have sub kind 8.
    const struct {
        const char* path;
        const char* instance;
    } cases[] = {{"top.port_5", "clk"},      {"top.clk", "clk"},     {"top.object_7", "run"},
                 {"top.sc_signal_4", "sig"}, {"top.fifo_2", "fifo"}, {"top.signal_2", "signal_2"},
                 {"top.event_9", "ev"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(memory->getElement(c.path).getDesignElementInstanceName().c_str(), c.instance)
            << c.path;
    }
    // The same field name again with another struct name changes only the
    // struct name, and the rule still applies.
    DesignElementPointer port = memory->getElement("top.port_5");
    port.setFieldName("clk", "4Base");
    EXPECT_STREQ(port.getDesignElementFieldStructName().c_str(), "4Base");
    EXPECT_STREQ(port.getDesignElementFieldName().c_str(), "clk");
    // The base name is still the stored "port_5"; the instance name is a choice between it and the
    // field name, not a change to the record.
    EXPECT_STREQ(port.getDesignElementBasename().c_str(), "port_5");
    // Values that were not given, or that do not belong to this kind of element, read as null
    // strings and not as empty ones.
    EXPECT_TRUE(port.getModuleVersion().isNull());
    EXPECT_TRUE(port.getPortInterfaceTypeName().isNull());
    EXPECT_TRUE(memory->getElement("top").getModuleLibrary().isNull());
}

TEST_F(DesignTest, SocketPairsKeepTheHighestSocket) {
    ObjRef<DesignMemory> memory(DesignMemory::create());
    DesignElementPointer top = memory->createDesignPointer('.');
    memory->setRoot(top);
    // Modules at depths 2, 3, 4; sockets below them at depths 3, 4, 5.
    DesignElementPointer parent = top;
    std::vector<DesignElementPointer> sockets;
    // Each module goes under the one before it and receives one socket. The root is at level 1, so
    // the modules are at 2, 3 and 4 and their sockets one level lower.
    for (int i = 0; i < 3; ++i) {
        DesignElementPointer module =
            memory->createModule("m", nullptr, nullptr, DesignElementKinds::PlainModule);
        parent.addChild(module);
        DesignElementPointer socket = memory->createTLMTargetSocket("t", nullptr, nullptr, 0);
        module.addChild(socket);
        sockets.push_back(socket);
        parent = module;
    }
    DesignElementPointer d3 = sockets[0], d4 = sockets[1], d5 = sockets[2];
    ASSERT_EQ(d3.getLevelInHierarchy(), 3);
    ASSERT_EQ(d5.getLevelInHierarchy(), 5);
    DesignElementPointer pair = memory->createTLMSocketPair();
    EXPECT_TRUE(pair.hasTLMTargetSockets());  // one invalid pointer
    // The order covers both outcomes. d4 comes first and is kept, the higher d3 then takes its
    // place and becomes its parent, and d5, lower than d3, only gets d3 as its parent.
    pair.setTLMTargetSocketToSocketPair(d4);
    pair.setTLMTargetSocketToSocketPair(d3);
    pair.setTLMTargetSocketToSocketPair(d5);
    EXPECT_EQ(pair.getTLMTargetSocketFromSocketPair().getElementIndex(), d3.getElementIndex());
    EXPECT_EQ(d4.getTLMTargetSocketParent().getElementIndex(), d3.getElementIndex());
    EXPECT_EQ(d5.getTLMTargetSocketParent().getElementIndex(), d3.getElementIndex());
    // The socket kept by the pair has no socket above it, which shows as handle 0.
    EXPECT_EQ(d3.getTLMTargetSocketParent().getElementIndex(), 0u);
}

TEST_F(DesignTest, AnExportHasOneBinding) {
    ObjRef<DesignMemory> memory(
        fromDescription("module top top\n"
                        "prim p p parent top sub 1\n"
                        "channel c c parent top\n"
                        "export x x parent top bind p bind c\n"));
    // The description binds x to p and then to c, and the later binding replaces the earlier one.
    DesignElementPointer x = memory->getElement("top.x");
    EXPECT_EQ(x.getExportInterface().getElementIndex(),
              memory->getElement("top.c").getElementIndex());
    auto* record = static_cast<ondisk::Export*>(x.getRecord());
    // The getter could prefer c and hide a leftover, so the record is checked too: the field for
    // the primitive channel must have been cleared.
    EXPECT_EQ(record->primitiveChannel, 0u);
    Names exportsOfP;
    // Replacing the binding does not undo the entry on the other side: p still lists x among its
    // exports.
    memory->getElement("top.p").getInterfaceExports(exportsOfP);
    EXPECT_EQ(exportsOfP.names, "x");
}

TEST_F(DesignTest, LinksThatWouldCloseACycleAreRefused) {
    ObjRef<DesignMemory> memory(fromDescription("module a a\nmodule b b parent a\n"));
    DesignElementPointer a = memory->getElement("a");
    DesignElementPointer b = memory->getElement("a.b");
    // b is already below a, so this would make a its own ancestor. The call is refused without an
    // exception, and a remains under the design top, the element of kind 6.
    b.addChild(a);
    EXPECT_EQ(a.getDesignElementParentPointer().getDesignElementKind(), 6);
    a.addChild(a);
    // Level 2 means only the root is above a, so the refused self link left no trace.
    EXPECT_EQ(a.getLevelInHierarchy(), 2);
    Names children;
    b.getModuleChildren(children);
    EXPECT_EQ(children.names, "");
    DesignElementPointer i = memory->createScInterface("i", nullptr, nullptr, nullptr);
    DesignElementPointer j = memory->createScInterface("j", nullptr, nullptr, nullptr);
    DesignElementPointer k = memory->createScInterface("k", nullptr, nullptr, nullptr);
    // Builds i, j, k as a chain, then tries to lead k back to i. The refused call leaves k as the
    // end, with handle 0 for its next interface.
    i.linkWithScInterface(j);
    j.linkWithScInterface(k);
    k.linkWithScInterface(i);
    EXPECT_EQ(k.getNextLinkedInterface().getElementIndex(), 0u);
    // A refused link must not disturb the one already there, so i still leads to j afterwards.
    i.linkWithScInterface(i);
    EXPECT_EQ(i.getNextLinkedInterface().getElementIndex(), j.getElementIndex());
    // A port bound to its own ancestor would make the interface's parent
    // chain come back: refused as well.
    DesignElementPointer port =
        memory->createPort(DesignElementKinds::InPort, "p", nullptr, nullptr);
    a.addChild(port);
    port.addScInterfaceToPort(i);
    EXPECT_EQ(i.getDesignElementParentPointer().getElementIndex(), port.getElementIndex());
    // Elements of another memory are never linked.
    ObjRef<DesignMemory> other(fromDescription("module z z\n"));
    // A handle has meaning only within its own memory; stored in another, the number would name
    // some unrelated slot. The element z therefore keeps its own design top as parent.
    a.addChild(other->getElement("z"));
    EXPECT_EQ(other->getElement("z").getDesignElementParentPointer().getDesignElementKind(), 6);
}

TEST_F(DesignTest, ValuesAbove32BitsAreRefused) {
    // This must come before the shift below, which needs an address type wider than 32 bits.
    if (sizeof(void*) < 8) GTEST_SKIP() << "addresses cannot exceed 32 bits here";
    ObjRef<DesignMemory> memory(DesignMemory::create());
    // The smallest value that does not fit. Cut to 32 bits it would become 0 and pass for no
    // address.
    const uintptr_t big = uintptr_t(1) << 32;
    EXPECT_EQ(testsupport::thrownText([&] {
                  memory->createModule("m", nullptr, at(big), DesignElementKinds::PlainModule);
              }),
              "Address 0x100000000 does not fit in 32 bits\n");
    CurrentStackInfo stack = {};
    ProcessRunningData data = {};
    EXPECT_EQ(testsupport::thrownText([&] {
                  memory->createProcess("p", nullptr, nullptr, DesignElementKinds::ThreadProcess,
                                        stack, data, 0, 0x1FFFFFFFFul);
              }),
              "Process identifier 0x1FFFFFFFF does not fit in 32 bits\n");
    // Both refused creations left the counter alone, so the range checks come before an identifier
    // is given out.
    EXPECT_EQ(memory->getNextIdentifier(), 0u);
    DesignElementPointer channel = memory->createPrimitiveChannel(
        DesignElementKinds::Signal, "s", nullptr, at(0xFFFFFFFFu), nullptr, nullptr);
    // The largest 32-bit value is still accepted and comes back unchanged, without sign extension.
    EXPECT_EQ(channel.getDesignElementActualPointer(), 0xFFFFFFFFu);
    EXPECT_NE(
        testsupport::thrownText([&] { channel.setPrimitiveChannelDefaultEventPointer(at(big)); }),
        "");
    // The refused setter left the field at the null it was created with, not at the low half of
    // the large address.
    EXPECT_EQ(channel.getPrimitiveChannelDefaultEventPointer(), 0u);
}

TEST_F(DesignTest, APointerOutlivingItsMemoryIsInvalid) {
    // Declared outside the block so that it survives the reference to the memory. Holding such a
    // pointer does not keep the memory alive.
    DesignElementPointer kept;
    {
        ObjRef<DesignMemory> memory(fromDescription("module top top\n"));
        kept = memory->getElement("top");
        ASSERT_EQ(kept.getDesignElementKind(), 1);
        EXPECT_EQ(kept.getDesignElementParentPointer().getDesignMemory(),
                  static_cast<DesignMemory*>(memory));
        EXPECT_FALSE(
            memory->getRoot().getDesignElementParentPointer().isValidDesignElementPointer());
    }
    // The checks below come after the finalizers have run, once the block has dropped its
    // reference.
    _jyx_telva_object::Finalizer::run();
    EXPECT_FALSE(kept.isValidDesignElementPointer());
    // A dead pointer answers with fixed values instead of reaching for its record: kind 4, the
    // same as an unknown object, number -1, handle 0 and null strings.
    EXPECT_EQ(kept.getDesignElementKind(), 4);
    EXPECT_EQ(kept.getDesignElementAsNumber(), -1);
    EXPECT_TRUE(kept.getDesignElementBasename().isNull());
    EXPECT_EQ(kept.getElementIndex(), 0u);
    EXPECT_EQ(kept.getDesignMemory(), nullptr);
    Names none;
    kept.getModuleChildren(none);
    EXPECT_EQ(none.names, "");
}

TEST_F(DesignTest, ProcessAndThreadLists) {
    ObjRef<DesignMemory> memory(
        fromDescription("module top top\n"
                        "process t thread parent top ptype 3\n"
                        "process m method parent t ptype 1 pid 5\n"
                        "process d deep parent m ptype 2 pid 6\n"
                        "module top.sub sub parent top\n"
                        "process c cthread parent top.sub ptype 2\n"
                        "process x method2 parent top.sub ptype 0\n"));
    // The walk goes depth first and lists a process before those under it, so the whole branch of
    // "thread" comes before the processes of top.sub.
    EXPECT_STREQ(memory->getProcessPaths().getString(),
                 "top.thread top.thread.method top.thread.method.deep top.sub.cthread "
                 "top.sub.method2");
    // Only process types 2 and 3 count as threads here. A method is left out but the walk still
    // passes through it, otherwise "deep" below it would be lost.
    EXPECT_STREQ(memory->getThreadPaths().getString(),
                 "top.thread top.thread.method.deep top.sub.cthread");
    // A new process makes the next query recompute the lists.
    CurrentStackInfo stack = {};
    ProcessRunningData data = {};
    DesignElementPointer added = memory->createProcess(
        "late", nullptr, nullptr, DesignElementKinds::ThreadProcess, stack, data, 0, 0);
    // The process is created without a parent, and only this link gives it the path top.sub.late
    // that the next query must show.
    memory->getElement("top.sub").addChild(added);
    EXPECT_STREQ(memory->getThreadPaths().getString(),
                 "top.thread top.thread.method.deep top.sub.cthread top.sub.late");
    // The collector form stops where the collector says.
    struct FirstTwo : _jyx_telva_v2::design::PathCollector {
        bool collect(const _jyx_telva_utl::String& path) override {
            seen += std::string(path.c_str()) + ";";
            // The count is raised before the comparison: the first call returns true with 1, the
            // second false with 2. The second path is already in the string by then, so two paths
            // are seen and the third is not delivered.
            return ++count < 2;
        }
        int count = 0;
        std::string seen;
    } firstTwo;
    memory->getProcessPaths(firstTwo);
    EXPECT_EQ(firstTwo.seen, "top.thread;top.thread.method;");
}

// A hierarchy far deeper than any stack: paths, lists, depths, the dump
// and the reader's checks walk it without recursion.
TEST_F(DesignTest, DeepHierarchiesAreWalkedWithoutRecursion) {
    constexpr int kDepth = 100000;
    ObjRef<DesignMemory> memory(DesignMemory::create());
    DesignElementPointer top = memory->createDesignPointer('.');
    memory->setRoot(top);
    std::vector<DesignElementPointer> chain;
    CurrentStackInfo stack = {};
    ProcessRunningData data = {};
    // The modules are only created here and linked later, so their order in the vector alone
    // decides who will be whose parent.
    for (int i = 0; i < kDepth; ++i)
        chain.push_back(
            memory->createModule("m", nullptr, nullptr, DesignElementKinds::PlainModule));
    // A thread at the bottom, with a chain of dynamic processes below it.
    DesignElementPointer below = chain.back();
    // Each thread becomes a dynamic process of the previous one, the first of them of the deepest
    // module, which adds three more levels under the chain.
    for (int i = 0; i < 3; ++i) {
        DesignElementPointer p = memory->createProcess(
            "t", nullptr, nullptr, DesignElementKinds::ThreadProcess, stack, data, 0, i);
        below.addDynamicProcess(p, false);
        below = p;
    }
    // Linked from the bottom up, so that each link finds a short chain.
    for (int i = kDepth - 1; i > 0; --i) chain[size_t(i - 1)].addChild(chain[size_t(i)]);
    top.addChild(chain[0]);
    // The root is level 1 and chain[0] level 2, so the last of 100000 modules is at 100001.
    EXPECT_EQ(chain.back().getLevelInHierarchy(), kDepth + 1);
    // One letter for each of the 100000 modules and 99999 separators between them make 199999
    // characters; the design top adds no name.
    EXPECT_EQ(chain.back().getDesignElementPath().length(), unsigned(2 * kDepth - 1));
    EXPECT_EQ(memory->getThreadPaths().getElementCount(), 3);
    // Element 2 is the lowest of the three threads. Its path is the module path plus ".t" three
    // times, hence the 6.
    EXPECT_EQ(std::string(memory->getThreadPaths().getElement(2).getString()).size(),
              size_t(2 * kDepth - 1 + 6));
    // Writing and reading back sends the deep chain through the reader's parent check as well, the
    // one that refuses cycles.
    ObjRef<DesignMemory> back(readContent(contentOf(*memory, 3)));
    EXPECT_EQ(back->getProcessPaths().getElementCount(), 3);
    // Comparing the lengths keeps a failure to two numbers instead of printing both dumps.
    EXPECT_EQ(dumpOf(*back, 3).size(), dumpOf(*memory, 3).size());
}

TEST_F(DesignTest, ChannelsPortsAndModuleChildren) {
    ObjRef<DesignMemory> memory(
        fromDescription("module top top\n"
                        "port p p parent top bind h bind s1 bind s2 bind c\n"
                        "hchannel h clock iface 0x10 sub 1 module top.clk\n"
                        "module top.clk clk parent top\n"
                        "prim s1 s1 parent top sub 1\n"
                        "prim s2 s2 parent top sub 1\n"
                        "channel c c parent top\n"
                        "event e e parent top\n"
                        "attribute a a parent top\n"
                        "register r r parent top\n"
                        "unknown u u parent top\n"
                        "process pr pr parent top\n"));
    DesignElementPointer port = memory->getElement("top.p");
    Names interfaces;
    port.getPortInterfaces(interfaces);
    // The hierarchical channel appears under its own name "clock", not as "h", which is only its
    // label in the description. The groups come in a fixed order: hierarchical, primitive, then
    // plain channels.
    EXPECT_EQ(interfaces.names, "clock s1 s2 c");
    // The first element of the last non-empty list.
    EXPECT_STREQ(port.getFirstPortInterface().getDesignElementBasename().c_str(), "c");
    Names children;
    memory->getElement("top").getModuleChildren(children);
    // The unknown objects last: every object of the program is a child.
    EXPECT_EQ(children.names, "pr s1 s2 clk p c a e r u");
    DesignElementPointer clk = memory->getElement("top.clk");
    // The sub kind belongs to the channel h but is read through the module tied to it. A module
    // without such a channel, like top, gives 0.
    EXPECT_EQ(clk.getHierarchicalChannelSubKind(), 1u);
    EXPECT_TRUE(clk.isHierarchicalChannelModule());
    EXPECT_EQ(memory->getElement("top").getHierarchicalChannelSubKind(), 0u);
    // The path is that of the module, top.clk, and does not end in the channel's own name "clock".
    EXPECT_STREQ(clk.getHierarchicalChannelPointer().getDesignElementPath().c_str(), "top.clk");
}

}  // namespace
}  // namespace design_test
