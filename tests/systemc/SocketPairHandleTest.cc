// Socket pairs over a design made from a description: the root under the
// design root, the pairs made from the registry (and made again without
// showing a pair twice), names, kinds, descriptors, the tracer's pair, the
// track count and the transaction summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NamespaceTestSupport.h"
#include "access/AccessCreator.h"
#include "access/trace/Trace.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/Lambda.h"
#include "systemc/PortHandle.h"
#include "systemc/SocketPairHandle.h"
#include "types/LambdaAndType.h"
#include "types/build/TypesBuilder.h"

namespace {

using namespace systemc_test;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;
using _jyx_telva_v2::wave_db::DbTlmTransaction;

// cpu and dma on one target; a socket bound to itself; a socket whose pair
// has none of its parts set; a tracer module.
const char* const kPairs =
    "design D separator .\n"
    "module top top\n"
    "module top.cpu cpu parent top\n"
    "isocket top.cpu.isock isock parent top.cpu pairs p1\n"
    "module top.mem mem parent top\n"
    "tsocket top.mem.tsock tsock parent top.mem pairs p1 pairs p2\n"
    "module top.dma dma parent top\n"
    "isocket top.dma.is is parent top.dma pairs p2\n"
    "isocket top.self self parent top pairs pS\n"
    "isocket top.bare bare parent top pairs pN\n"
    "module top.tr tr parent top sub 2\n"
    "pair p1 initiator top.cpu.isock target top.mem.tsock\n"
    "pair p2 initiator top.dma.is target top.mem.tsock\n"
    "pair pS initiator top.self target top.self\n"
    "pair pN\n";

class SocketPairTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        load(kPairs);
        types.objectFile("/build/a.out");
        types.builtin(Type::kInt, "i", 4);
        memory->setTypesData(types.data());
    }
    // The pair elements of a socket, in database order.
    std::vector<DesignElementPointer> pairsOf(const char* socket) {
        struct All : _jyx_telva_v2::design::ElementCollector {
            std::vector<DesignElementPointer> list;
            bool collect(const DesignElementPointer& e) override {
                list.push_back(e);
                return true;
            }
        } all;
        node(socket)->getDesignElement().getTLMSocketPairs(all);
        return all.list;
    }
    // Registers every pair of the design and the tracer, as the run does.
    void registerAll() {
        for (const char* socket : {"top.mem.tsock", "top.self", "top.bare"})
            for (const DesignElementPointer& pair : pairsOf(socket))
                introspection->addSocketPair(pair);
        introspection->addSocketPair(node("top.tr")->getDesignElement());
    }
    const SocketPairsRootHandle* pairsRoot() {
        return introspection->getDesignRoot()->getSocketPairsRoot();
    }
    const TLMSocketPairHandle* pairOf(const DesignElementPointer& element) {
        return dynamic_cast<const TLMSocketPairHandle*>(
            introspection->findSocketPairHandle(element));
    }
    TypesBuilder types;
};

TEST_F(SocketPairTest, RootUnderTheDesignRootAndPairsMadeFromTheRegistry) {
    registerAll();
    const DesignRootHandle* root = introspection->getDesignRoot();
    const SocketPairsRootHandle* pairs = pairsRoot();
    EXPECT_EQ(root->getSocketPairsRoot(), pairs);
    std::vector<std::string> top = children(root);
    EXPECT_EQ(std::count(top.begin(), top.end(), "(socket_pair)_socket_pairs_root_"), 1);
    // Nothing before the pairs are made.
    EXPECT_TRUE(children(pairs).empty());
    for (const DesignElementPointer& pair : pairsOf("top.mem.tsock"))
        EXPECT_EQ(introspection->findSocketPairHandle(pair), nullptr);

    root->createSocketPairs();
    std::vector<std::string> names = children(pairs);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "(socket_pair)=>", "(socket_pair)top.cpu.isock=>top.mem.tsock",
                         "(socket_pair)top.dma.is=>top.mem.tsock",
                         "(socket_pair)top.self=>top.self", "(socket_pair)top.tr=>"}));
    // Sockets, socket bindings and the tracer find their pairs.
    std::vector<DesignElementPointer> target = pairsOf("top.mem.tsock");
    const TLMSocketPairHandle* p1 = pairOf(target[0]);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(dynamic_cast<const TLMTargetSocketHandle*>(node("top.mem.tsock"))
                  ->getFirstSocketPairHandle(),
              p1);
    EXPECT_EQ(node("top.tr")->getTraceableHandle(),
              introspection->findSocketPairHandle(node("top.tr")->getDesignElement()));
    EXPECT_EQ(text(node("top.tr")->getTraceableHandle()->getSimpleVisibleName()), "top.tr=>");
    const Handle* binding =
        node("top.dma.is")
            ->findHandleChild(
                HandleAFSKinds::getAFSKindKey(HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND),
                String("0"));
    EXPECT_EQ(binding->getReallyTraceableHandle(), pairOf(target[1]));

    // A socket paired with itself, and one whose pair has no parts set,
    // give clean answers.
    const auto* self = dynamic_cast<const TLMInitiatorSocketHandle*>(node("top.self"));
    const auto* bare = dynamic_cast<const TLMInitiatorSocketHandle*>(node("top.bare"));
    EXPECT_EQ(self->getFirstSocketPairHandle(), pairOf(pairsOf("top.self")[0]));
    EXPECT_EQ(self->getAttributeForSignalProtocol(), nullptr);
    EXPECT_EQ(bare->getAttributeForSignalProtocol(), nullptr);
    EXPECT_EQ(bare->getBusWidth(), 0);
    EXPECT_EQ(text(bare->getFirstSocketPairHandle()->getSimpleVisibleName()), "=>");

    // Made again: fresh handles, each pair shown once.
    ConstObjRef<Handle> old = p1;
    root->createSocketPairs();
    EXPECT_EQ(children(pairs).size(), 5u);
    EXPECT_NE(pairOf(target[0]), old);
    EXPECT_EQ(text(pairOf(target[0])->getSimpleVisibleName()), "top.cpu.isock=>top.mem.tsock");
}

TEST_F(SocketPairTest, KindsNamesDescriptorsAndTracing) {
    registerAll();
    introspection->getDesignRoot()->createSocketPairs();
    const SocketPairsRootHandle* root = pairsRoot();
    const TLMSocketPairHandle* pair = pairOf(pairsOf("top.mem.tsock")[0]);
    ASSERT_NE(pair, nullptr);
    const uint64_t bit35 = uint64_t(1) << 35;
    for (const Handle* h : {static_cast<const Handle*>(root), static_cast<const Handle*>(pair)}) {
        EXPECT_EQ(text(h->getHandleAFSKind()), "socket_pair");
        EXPECT_EQ(h->getHandleAFSKey(), bit35);
        EXPECT_EQ(h->getHandleSerializationCode(), 'x');
    }
    EXPECT_EQ(text(root->getSimpleVisibleName()), "_socket_pairs_root_");
    EXPECT_EQ(text(root->getVisibleName()), "_socket_pairs_root_");
    EXPECT_EQ(text(pair->getVisibleName()), "top.cpu.isock=>top.mem.tsock");
    EXPECT_EQ(text(pair->getHandleAFSCanonicalName()), "socket_pair");
    EXPECT_EQ(text(pair->getHandleSerializationName()), "top.cpu.isock=>top.mem.tsock");
    EXPECT_EQ(pair->getAccessType(), 37);
    ASSERT_NE(pair->getAccessPath(), nullptr);  // the built-in int at a fixed address
    EXPECT_EQ(pair->getAccessPath()->getLambda()->compute(), 0u);
    EXPECT_EQ(pair->getTraceOrigin(), 0u);
    EXPECT_FALSE(pair->mustBeTracedWithParent());
    EXPECT_TRUE(children(pair).empty());
    EXPECT_TRUE(pair->isAnalyzableScalar());
    EXPECT_EQ(pair->getHandleForWriteOnChange(), pair);
    EXPECT_EQ(pair->getReallyTraceableHandle(), pair);
    EXPECT_NE(dynamic_cast<TLMTransactionAccessCreator*>(pair->getAccessCreator()), nullptr);
    EXPECT_EQ(pair->createWatch('d'), nullptr);
    EXPECT_TRUE(pair->isTraceableScalar());
    ObjRef<_jyx_telva_v2::access::trace::Trace> trace(pair->createTrace());
    EXPECT_NE(dynamic_cast<_jyx_telva_v2::access::trace::TLMTransactionTrace*>(trace.operator->()),
              nullptr);

    // The descriptor resolves back; the root answers to any name, a pair to
    // its own only; design-node filters pass neither.
    TclObject descriptor = pair->getDescriptor();
    EXPECT_EQ(text(descriptor),
              "{a Design} {x _socket_pairs_root_} {x top.cpu.isock=>top.mem.tsock}");
    EXPECT_EQ(resolve(descriptor.getString()), pair);
    EXPECT_EQ(resolve("{a Design} {x anything}"), root);
    // A hierarchical path asks for every kind: only the root's own name.
    EXPECT_EQ(introspection->getHandleByVisibleName(String("nosuch")), nullptr);
    EXPECT_EQ(introspection->getHandleByVisibleName(String("_socket_pairs_root_")), root);
    EXPECT_EQ(introspection->getHandleByVisibleName(String("top.mem.tsock")),
              node("top.mem.tsock"));
    EXPECT_EQ(resolve("{a Design} {x _socket_pairs_root_} {x top.dma.is=>top.cpu.isock}"), nullptr);
    EXPECT_EQ(introspection->getDesignRoot()->findHandleChild(
                  HandleAFSKinds::getAFSKindKey(HandleAFSKinds::DESIGN_NODE_AFS_KIND),
                  String("_socket_pairs_root_")),
              nullptr);
}

TEST_F(SocketPairTest, TrackCountOnlyGrows) {
    registerAll();
    introspection->getDesignRoot()->createSocketPairs();
    const TLMSocketPairHandle* pair = pairOf(pairsOf("top.self")[0]);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->getNumberOfTransactionsTracks(), 1u);
    EXPECT_FALSE(pair->updateNumberOfTransactionsTracks(1));
    EXPECT_TRUE(pair->updateNumberOfTransactionsTracks(3));
    EXPECT_FALSE(pair->updateNumberOfTransactionsTracks(2));
    EXPECT_EQ(pair->getNumberOfTransactionsTracks(), 3u);
}

TEST_F(SocketPairTest, WithoutTypesDataAPairHasNoValuePathButItsAccessType) {
    memory->setTypesData(nullptr);
    registerAll();
    introspection->getDesignRoot()->createSocketPairs();
    const TLMSocketPairHandle* pair = pairOf(pairsOf("top.self")[0]);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->getAccessPath(), nullptr);
    EXPECT_EQ(pair->getAccessType(), 37);
}

// An initiator bound to a memory through a TLM tracer, and one bound
// directly.
const char* const kTracer =
    "design D separator .\n"
    "module top top\n"
    "module top.cpu cpu parent top\n"
    "isocket top.cpu.is is parent top.cpu pairs pIn\n"
    "module top.tr tr parent top sub 2\n"
    "tsocket top.tr.target_socket target_socket parent top.tr pairs pIn\n"
    "isocket top.tr.initiator_socket initiator_socket parent top.tr pairs pOut\n"
    "module top.mem mem parent top\n"
    "tsocket top.mem.ts ts parent top.mem pairs pOut\n"
    "module top.dma dma parent top\n"
    "isocket top.dma.is is parent top.dma pairs pD\n"
    "module top.dmem dmem parent top\n"
    "tsocket top.dmem.ts ts parent top.dmem pairs pD\n"
    "pair pIn initiator top.cpu.is target top.tr.target_socket\n"
    "pair pOut initiator top.tr.initiator_socket target top.mem.ts\n"
    "pair pD initiator top.dma.is target top.dmem.ts\n";

// A socket on either side of a tracer, the tracer's own sockets and the
// tracer are traced as the tracer's pair, which records their
// transactions, once the namespace knows its pairs (before, as
// themselves); a socket bound to no tracer as itself.
class TracerSocketsTest : public NamespaceTest {};

TEST_F(TracerSocketsTest, AreTracedAsTheTracersPair) {
    load(kTracer);
    // clang-format off
    const struct {
        const char* path;
        bool recorded;  // by the tracer
    } cases[] = {
        {"top.cpu.is",              true},
        {"top.tr.target_socket",    true},
        {"top.tr.initiator_socket", true},
        {"top.mem.ts",              true},
        {"top.dma.is",              false},
        {"top.dmem.ts",             false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const DesignNodeHandle* socket = node(c.path);
        ASSERT_NE(socket, nullptr);
        EXPECT_EQ(socket->getReallyTraceableHandle(), socket);
        const DesignElementPointer tracer = recordingTlmTracer(socket->getDesignElement());
        EXPECT_EQ(tracer.isValidDesignElementPointer(), c.recorded);
        if (c.recorded) {
            EXPECT_EQ(text(tracer.getDesignElementPath()), "top.tr");
        }
    }
    introspection->registerSocketPairs();
    const Handle* pair = introspection->findSocketPairHandle(node("top.tr")->getDesignElement());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(text(pair->getSimpleVisibleName()), "top.tr=>");
    EXPECT_EQ(node("top.tr")->getReallyTraceableHandle(), pair);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const DesignNodeHandle* socket = node(c.path);
        EXPECT_EQ(socket->getReallyTraceableHandle(), c.recorded ? pair : socket);
    }
}

// The summary, fed through the transaction pairing and directly.
TEST(TransactionSummaryTest, ReadsWritesAndRefusedTransactions) {
    TransactionSummaryReportData summary;
    SummaryReportTransactionResolver resolver(&summary);
    // A read of 16 bytes from 10 to 25, through the pairing.
    resolver.startTransaction(1, 10, true, 16, 10);
    resolver.endTransaction(1, 25, 30);
    EXPECT_EQ(summary.transactionCount, 1u);
    EXPECT_EQ(summary.readCount, 1u);
    EXPECT_EQ(summary.totalReadLatency, 15);
    EXPECT_EQ(summary.totalReadBytes, 16);
    EXPECT_GE(summary.maxReadLatency, 15);
    EXPECT_EQ(summary.totalWriteBytes, 0);

    // A write changes only the write fields and the count.
    DbTlmTransaction write(40, 2, false, 8);
    write.endTime = 47;
    EXPECT_TRUE(resolver.writeSingleTransaction(&write, 50, 0));
    EXPECT_EQ(summary.transactionCount, 2u);
    EXPECT_EQ(summary.readCount, 1u);
    EXPECT_EQ(summary.totalWriteLatency, 7);
    EXPECT_EQ(summary.maxWriteLatency, 7);
    EXPECT_EQ(summary.totalWriteBytes, 8);
    EXPECT_EQ(summary.totalReadLatency, 15);

    struct Case {
        uint64_t start, end, now;
        bool taken;
    };
    // clang-format off
    const Case cases[] = {
        {5, 0, 100, false},     // not ended
        {30, 20, 100, false},   // ends before it starts
        {200, 210, 100, false}, // starts after the time written
        {0, 0, 100, true},      // both times 0: latency 0
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "->" + std::to_string(c.end));
        TransactionSummaryReportData before = summary;
        DbTlmTransaction t(c.start, 9, true, 4);
        t.endTime = c.end;
        EXPECT_EQ(resolver.writeSingleTransaction(&t, c.now, 0), c.taken);
        EXPECT_EQ(summary.transactionCount, before.transactionCount + (c.taken ? 1 : 0));
        EXPECT_EQ(summary.totalReadLatency, before.totalReadLatency);
        EXPECT_EQ(summary.maxReadLatency, before.maxReadLatency);
    }
    // Large times keep every bit of the latency.
    TransactionSummaryReportData big;
    SummaryReportTransactionResolver exact(&big);
    DbTlmTransaction t(1, 3, true, 0);
    t.endTime = (uint64_t(1) << 63) + 2;
    EXPECT_TRUE(exact.writeSingleTransaction(&t, t.endTime, 0));
    EXPECT_EQ(big.totalReadLatency, static_cast<long double>((uint64_t(1) << 63) + 1));
}

}  // namespace
