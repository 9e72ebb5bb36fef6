// Traceable objects and access creators: descriptors, the eight-element track
// specification as the wave-database converter receives it (through a
// recording "::v2::wave_db::converter::add_tracks"), the csc value kinds,
// and the creators with their weakly held handles, the socket pair's
// transaction trace included, recorded and read back.
#include <typeinfo>

#include "access/AccessCreator.h"
#include "access/trace/TraceTestSupport.h"
#include "object/Finalizer.h"

namespace trace_test {
namespace {

using _jyx_telva_v2::systemc::AccessCreator;
using _jyx_telva_v2::systemc::TLMTransactionAccessCreator;

class TraceableTest : public TraceTest {
  protected:
    // Element `i` of a track specification.
    static std::string element(const TclObject& list, int i) {
        return list.getElement(i).getString();
    }
    TclObject specification(const TracedObject* o) {
        TclObject s = o->getDbTrackSpecificationAsTclObject();
        EXPECT_EQ(8, s.getElementCount()) << s.getString();
        return s;
    }
    // The csc value kind of an object of `type` classified as `code`.
    uint32_t kindOf(Accessible::AccessType code, const char* type) {
        TracedObject* o = typed("o", type, image.words({0, 0, 0, 0}));
        o->setAccessType(code);
        return o->getCscValueKind();
    }
};

TEST_F(TraceableTest, DescriptorsNamesAndTheTrackSpecification) {
    TracedObject* top = object("top", 26, image.words({1}));
    TracedObject* cpu =
        keep(new TracedObject(String("cpu"), TypePointer(), image.words({2}), 4, top));
    TracedObject* reg =
        keep(new TracedObject(String("reg x"), TypePointer(), image.words({3}), 2, cpu));
    reg->setAccessType(27);
    // One handle descriptor per level, the outermost first.
    EXPECT_EQ(1, top->getDescriptor().getElementCount());
    EXPECT_EQ(2, cpu->getDescriptor().getElementCount());
    EXPECT_STREQ("top cpu {reg x}", reg->getDescriptorString().c_str());
    // Visible-name descriptors start below the outermost handle.
    EXPECT_STREQ("top", top->getVisibleNameDescriptorString().c_str());
    EXPECT_STREQ("cpu", cpu->getVisibleNameDescriptorString().c_str());
    EXPECT_STREQ("cpu {reg x}", reg->getVisibleNameDescriptorString().c_str());
    EXPECT_STREQ("top.cpu.reg x", reg->getVisibleName().c_str());

    const TclObject s = specification(reg);
    EXPECT_EQ("top cpu {reg x}", element(s, 0));
    EXPECT_EQ("top.cpu.reg x", element(s, 1));
    EXPECT_EQ("reg x", element(s, 2));
    EXPECT_EQ("", element(s, 3)) << "no type: no type visible name";
    EXPECT_EQ("10", element(s, 4));
    EXPECT_EQ("2", element(s, 5));
    EXPECT_EQ("0", element(s, 6));
    EXPECT_EQ("cpu {reg x}", element(s, 7));
    reg->setTracedWithParent(true);
    EXPECT_EQ("1", element(specification(reg), 6));
}

// A visible name that begins with "_mb_pool_processes_" is replaced by the
// simple visible name; one that only contains it is kept. A null simple name
// still gives eight elements.
TEST_F(TraceableTest, ThePoolProcessesRuleAndNullNames) {
    const uint32_t v = image.words({1});
    TracedObject* pool = object("_mb_pool_processes_7", 26, v);
    TracedObject* inPool = keep(new TracedObject(String("p"), TypePointer(), v, 4, pool));
    EXPECT_EQ("p", element(specification(inPool), 1));
    EXPECT_EQ("p", element(specification(inPool), 2));
    EXPECT_EQ("_mb_pool_processes_7", element(specification(pool), 1));
    TracedObject* other = object("x_mb_pool_processes_", 26, v);
    TracedObject* inOther = keep(new TracedObject(String("p"), TypePointer(), v, 4, other));
    EXPECT_EQ("x_mb_pool_processes_.p", element(specification(inOther), 1));

    TracedObject* unnamed = keep(new TracedObject(String(), TypePointer(), v));
    const TclObject s = specification(unnamed);
    EXPECT_EQ("", element(s, 2));
    EXPECT_EQ("", element(s, 1));
}

// The converter receives the specifications as one list of eight-element
// lists; a recording procedure stands in for it.
TEST_F(TraceableTest, TheConverterReceivesTheSpecifications) {
    run("namespace eval ::v2::wave_db::converter {"
        "  proc add_tracks {tracks} { lappend ::received $tracks } }");
    TypesBuilder& b = builder();
    b.objectFile("/build/a.out");
    b.builtin(Type::kInt, "t", 2, true);
    TracedObject* a = typed("a", "t", image.words({1}), 6);
    TracedObject* pair = object("pair", 26, image.words({1}), 3);
    pair->setSocketPair();
    TclObject tracks;
    tracks << a->getDbTrackSpecificationAsTclObject() << pair->getDbTrackSpecificationAsTclObject();
    TclObject command;
    command << "::v2::wave_db::converter::add_tracks" << tracks;
    command.eval_ex();
    EXPECT_EQ("1", run("llength $::received"));
    EXPECT_EQ("{a a a {unsigned short} 10 6 0 a} {pair pair pair {} 24 3 1 pair}",
              run("lindex $::received 0"));
    EXPECT_EQ("8 8", run("lmap t [lindex $::received 0] { llength $t }"));
}

TEST_F(TraceableTest, CscValueKindsOfEveryCode) {
    // clang-format off
    const int table[][2] = {
        {0, 0},   {1, 2},   {2, 1},   {3, 9},   {4, 18},  {5, 22},  {6, 17},  {7, 18},
        {8, 17},  {9, 18},  {10, 17}, {11, 18}, {12, 13}, {13, 5},  {14, 6},  {15, 6},
        {16, 23}, {17, 13}, {18, 5},  {19, 5},  {20, 19}, {21, 20}, {22, 5},  {23, 10},
        {24, 11}, {25, 12}, {26, 5},  {27, 10}, {28, 16}, {29, 13}, {30, 13}, {31, 13},
        {32, 15}, {33, 16}, {34, 16}, {35, 10}, {36, 16}, {37, 24}, {38, 2},  {39, 0},
        {40, 18}, {41, 13}, {42, 18}, {43, 2},  {44, 13}, {45, 13}, {46, 13}, {47, 0},
        {1000, 0}, {-1, 0},
    };
    // clang-format on
    for (const auto& row : table) {
        EXPECT_EQ(uint32_t(row[1]), trace::Traceable::cscValueKindOf(row[0], nullptr, String()))
            << row[0];
        EXPECT_EQ(uint32_t(row[1]), object("o", row[0], image.words({0}))->getCscValueKind())
            << row[0];
    }
}

// A register field's kind follows its "m_mask" by size and signedness; an
// ac_int's is signed when "true" is anywhere in its type's visible name
// (while its trace reads the signedness after the ',' only).
TEST_F(TraceableTest, RegisterMasksAndAcInt) {
    TypesBuilder& b = builder();
    b.objectFile("/build/a.out");
    const struct {
        const char* type;
        uint32_t size;
        bool isUnsigned;
        uint32_t kind;
    } masks[] = {
        {"a", 1, false, 19}, {"h", 1, true, 20}, {"s", 2, false, 5},
        {"t", 2, true, 10},  {"i", 4, false, 5}, {"j", 4, true, 10},
        {"x", 8, false, 11}, {"y", 8, true, 12}, {"n", 16, false, 0},
    };
    for (const auto& m : masks) {
        b.builtin(Type::kInt, m.type, m.size, m.isUnsigned);
        const std::string name = std::string("3Reg") + m.type;
        b.compound(Type::kStruct, name.c_str(), name.c_str(), 16).field("m_mask", m.type, 0).done();
    }
    b.compound(Type::kStruct, "6NoMask", "NoMask", 4).field("m_value", "j", 0).done();
    acDeclared = true;  // "i" is one of the masks' types
    b.array("A1_i", "i", 0, 0);
    acType("6ac_intILi12ELb1EE", "ac_int<12, true>");
    acType("6ac_intILi12ELb0EE", "ac_int<12, false>");
    acType("6truex6ac_intILi8ELb0EE", "truex::ac_int<8, false>");
    for (const auto& m : masks)
        EXPECT_EQ(m.kind, kindOf(39, (std::string("3Reg") + m.type).c_str())) << m.type;
    EXPECT_EQ(0u, kindOf(39, "6NoMask"));
    EXPECT_EQ(0u, object("noPath", 39, 0)->getCscValueKind());

    EXPECT_EQ(17u, kindOf(40, "6ac_intILi12ELb1EE"));
    EXPECT_EQ(18u, kindOf(40, "6ac_intILi12ELb0EE"));
    TracedObject* spelt = typed("spelt", "6truex6ac_intILi8ELb0EE", image.words({0xff}));
    spelt->setAccessType(40);
    EXPECT_EQ(17u, spelt->getCscValueKind());
    const ObjRef<trace::Trace> made(spelt->createTrace());
    const auto* ac = dynamic_cast<const trace::AcIntTrace*>(static_cast<trace::Trace*>(made));
    ASSERT_NE(nullptr, ac);
    EXPECT_EQ(8, ac->width);
    EXPECT_FALSE(ac->isSigned);
}

// A plain handle's creator gives what the handle's own factories give.
TEST_F(TraceableTest, APlainCreatorHandsBackToItsHandle) {
    TracedObject* o = object("v", 26, image.words({42}));
    AccessCreator* creator = o->getAccessCreator();
    EXPECT_EQ(creator, o->getAccessCreator()) << "one creator per handle";
    EXPECT_FALSE(creator->isSpecialAccess());
    EXPECT_FALSE(o->mustBeTracedWithParent());
    for (char radix : {'h', 'd', 'b'}) {
        const ObjRef<watch::Watch> fromCreator(creator->createWatch(radix));
        const ObjRef<watch::Watch> own(o->createWatch(radix));
        ASSERT_NE(nullptr, fromCreator);
        EXPECT_EQ(typeid(*own), typeid(*fromCreator));
        EXPECT_EQ(textOf(own), textOf(fromCreator)) << radix;
    }
    const ObjRef<trace::Trace> fromCreator(creator->createTrace());
    const ObjRef<trace::Trace> own(o->createTrace());
    ASSERT_NE(nullptr, fromCreator);
    EXPECT_EQ(typeid(*own), typeid(*fromCreator));
    recorder->add(*o, creator->createTrace());
    recorder->write(0);
    EXPECT_EQ(lines({"0 0000002a"}), wave("v"));
}

// After its handle is gone, a creator held elsewhere gives nothing, for good.
TEST_F(TraceableTest, ACreatorOutlivesItsHandleHarmlessly) {
    ObjRef<TracedObject> handle(new TracedObject(String("gone"), TypePointer(), image.words({1})));
    handle->setAccessType(26);
    const ObjRef<AccessCreator> creator(handle->getAccessCreator());
    ASSERT_NE(nullptr, creator->getHandle());
    handle = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(nullptr, creator->getHandle());
        EXPECT_EQ(nullptr, creator->createWatch('h'));
        EXPECT_EQ(nullptr, creator->createTrace());
    }
    // The same for a socket pair's creator.
    ObjRef<TracedObject> pair(new TracedObject(String("pair"), TypePointer(), image.words({1})));
    pair->setSocketPair();
    const ObjRef<AccessCreator> pairCreator(pair->getAccessCreator());
    pair = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(nullptr, pairCreator->createTrace());
    EXPECT_EQ(nullptr, pairCreator->createTrace());
}

// A socket pair has no watch; its transaction trace carries the pair's TLM
// kind, declares no track and writes nothing to either writer.
TEST_F(TraceableTest, TheSocketPairsTransactionTrace) {
    TracedObject* pair = object("pair", 26, image.words({1}), 6);
    pair->setSocketPair();
    AccessCreator* creator = pair->getAccessCreator();
    EXPECT_NE(nullptr, dynamic_cast<TLMTransactionAccessCreator*>(creator));
    EXPECT_TRUE(creator->isSpecialAccess());
    EXPECT_TRUE(pair->mustBeTracedWithParent());
    EXPECT_EQ(24u, pair->getCscValueKind());
    for (char radix : {'h', 'd', 'b', 'x', 'q'}) EXPECT_EQ(nullptr, creator->createWatch(radix));
    trace::Trace* made = creator->createTrace();
    auto* transactions = dynamic_cast<trace::TLMTransactionTrace*>(made);
    ASSERT_NE(nullptr, transactions);
    EXPECT_EQ(6, transactions->tlmKind);
    EXPECT_EQ(0, transactions->lastValue);
    const int n = recorder->add(*pair, made);
    EXPECT_TRUE(transactions->hasDatabase);
    EXPECT_TRUE(transactions->hasBinaryScript);
    EXPECT_EQ(nullptr, transactions->databaseConsumer);
    EXPECT_EQ(0u, transactions->scriptTrack);
    EXPECT_FALSE(transactions->valueUnknown);
    EXPECT_TRUE(transactions->valueUnknownAtTime);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
        EXPECT_EQ(TraceRecorder::kDone, recorder->writeAt(n, 3));
        EXPECT_EQ(TraceRecorder::kDone, recorder->unknown(n));
        EXPECT_EQ(TraceRecorder::kDone, recorder->boolean(n, true));
        recorder->advanceTime(1);
    }
    EXPECT_EQ(lines({"no track"}), wave("pair"));
    EXPECT_TRUE(script().empty()) << script()[0];
}

}  // namespace
}  // namespace trace_test
