// TLM socket pairs: one connection of an initiator socket to a target socket
// (element kind 16), or a module that stands for a TLM tracer, whose
// transactions can be traced.
//
// The pairs sit under one node of the design root, the socket-pairs root
// (DesignRootHandle::getSocketPairsRoot). The simulation run registers every
// element that is to become a pair (Introspection::addSocketPair), then asks
// the design root to make them (DesignRootHandle::createSocketPairs); from
// then on the namespace's registry maps each element to its pair handle,
// through which sockets and socket bindings find their pair.
//
//   class                  kind         key     descriptor element
//   SocketPairsRootHandle  socket_pair  bit 35  {x _socket_pairs_root_}
//   TLMSocketPairHandle    socket_pair  bit 35  {x NAME}
//
// A pair's NAME is the SystemC path of its initiator socket, "=>" and that of
// its target socket (top.cpu.isock=>top.mem.tsock); for a tracer module its
// path followed by "=>" (top.tr=>). A part that was never set reads as the
// empty path. The root answers to any name, a pair to its own name only; the
// canonical name of every pair is "socket_pair". A pair has no children, is
// not traced with its parent, has the access type 37 (socket pair) and is
// traced through a TLM transaction creator (no watch).
//
// Making the pairs again first removes the pairs of the previous call from
// the root's children, so the tree never shows a pair twice.
//
// Each pair keeps a summary of its transactions (count, latency and bytes by
// direction), filled by a resolver that the transaction pairing drives. A
// transaction that has not ended (end time 0 after a start other than 0), or
// whose end lies before its start, or that starts after the time being
// written, is refused and changes nothing.
//
// A pair's value is a fixed stand-in: the built-in int at address 0. The
// transaction trace writes no value of its own, and an address of this
// program would not fit the 32-bit access path nor mean anything in the
// simulated program.
#ifndef SYSTEMC_SOCKETPAIRHANDLE_H
#define SYSTEMC_SOCKETPAIRHANDLE_H

#include <cstdint>

#include "binary_script/TransactionsResolver.h"
#include "systemc/DesignNodeHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

// The summary of a pair's transactions. Latencies are in the time unit of
// the transactions' times; the write count is the transaction count less the
// read count.
struct TransactionSummaryReportData {
    uint64_t transactionCount = 0;
    long double maxReadLatency = 0;
    long double maxWriteLatency = 0;
    long double totalReadLatency = 0;
    long double totalWriteLatency = 0;
    long double totalReadBytes = 0;
    long double totalWriteBytes = 0;
    uint64_t readCount = 0;
};

class SummaryReportTransactionResolver : public wave_db::TransactionsResolverBase {
  public:
    // Fills `summary`, which it does not own.
    explicit SummaryReportTransactionResolver(TransactionSummaryReportData* summary);
    ~SummaryReportTransactionResolver() override;

    // Takes `t` into the summary; false (nothing changed) for a transaction
    // that starts after `now`, has not ended, or ends before it starts.
    bool writeSingleTransaction(wave_db::DbTlmTransaction* t, uint64_t now,
                                uint32_t remaining) override;

  private:
    TransactionSummaryReportData* summary;
};

class SocketPairsRootHandle : public Handle {
  public:
    static const char* const kName;  // "_socket_pairs_root_"

    explicit SocketPairsRootHandle(const DesignRootHandle* root);
    ~SocketPairsRootHandle() override;

    // Makes one pair per element registered in the namespace (in the
    // registry's order), appends each to this node's children and registers
    // it; the pairs of an earlier call leave the children first. Nothing
    // without a namespace.
    void createSocketPairChildren() const;

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    char getHandleSerializationCode() const override { return 'x'; }
    String getHandleSerializationName() const override;
    String getSimpleVisibleName() const override;
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    // Any name when socket pairs are asked for; for other kinds its own
    // name only.
    bool matchHandle(ChildFinder& finder) const override;
    void dispatch(HandleVisitor& visitor) const override;
};

class TLMSocketPairHandle : public virtual DesignNodeHandle {
  public:
    TLMSocketPairHandle(const SocketPairsRootHandle* root,
                        const design::DesignElementPointer& element);
    ~TLMSocketPairHandle() override;

    // The value path of every pair (see the top); null without types data.
    static const types::LambdaAndType* computeLambdaAndTypeParameter(const Handle* handle);

    // Raises the number of transaction tracks to `n`: false (no change)
    // when it is already `n` or more.
    bool updateNumberOfTransactionsTracks(uint32_t n) const;
    uint32_t getNumberOfTransactionsTracks() const { return numberOfTracks; }
    const TransactionSummaryReportData& getSummary() const { return summary; }
    SummaryReportTransactionResolver& getResolver() const { return resolver; }

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    char getHandleSerializationCode() const override { return 'x'; }
    String getHandleSerializationName() const override;
    // INITIATOR=>TARGET, or TRACER=> (see the top).
    String getSimpleVisibleName() const override;
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    // "socket_pair".
    String getHandleAFSCanonicalName() const override;
    // Its own name only.
    bool matchHandle(ChildFinder& finder) const override;
    // None.
    void createAFSChildren() const override;
    void dispatch(HandleVisitor& visitor) const override;
    // A transaction creator bound weakly to the pair.
    AccessCreator* createAccessCreator() const override;

  private:
    mutable TransactionSummaryReportData summary;
    mutable SummaryReportTransactionResolver resolver;
    mutable uint32_t numberOfTracks;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_SOCKETPAIRHANDLE_H
