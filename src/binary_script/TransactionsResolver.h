// The pairing of TLM transactions: the start and the end of a transaction
// arrive as two notifications carrying its 64-bit id and a time, several
// transactions may be open at once (some with the same id), and the
// resolver offers each completed transaction to its subclass in order of
// start time (writeSingleTransaction). The subclass may refuse one it cannot
// write yet: it stays queued, and a pass over the queue stops at it while a
// transaction that started earlier is still open. With "write unfinished
// transactions" set, every start is also reported in start order
// (writeTransactionStart) before the transaction ends.
//
// Where a transaction is, at any moment (exactly one of):
//   1. the single open slot: the one open transaction while no transaction
//      is in the open maps (the common case; no map entry is made for it);
//   2. both open maps (by id and by start);
//   3. the single finished slot: a just-ended transaction parked there when
//      it was offered alone and refused;
//   4. the finished map, by start.
// Then it is written and deleted, or deleted unwritten by the limit or by
// clear(). The resolver owns every transaction in 1 to 4. The map of
// unreported starts refers, without owning, to transactions of 2, 3 and 4
// whose start has not been reported; an entry never outlives its
// transaction.
//
// Invariants (checkInvariants):
//   1. The open maps hold the same transactions, each once, keyed by its id
//      and by its start; equal keys keep their order of insertion.
//   2. The single open slot is empty whenever the open maps are not.
//   3. The open maps hold at most 4096 transactions: a start that brings them
//      above drops the earliest-started open transaction, unwritten.
//   4. Every entry of the unreported starts is keyed by its transaction's
//      start and names a transaction the resolver holds.
//
// Matching an end: among the open transactions of its id (in order of
// start notification), the first that started before the end time, else
// the last that started at the end time; none is a duplicated end. The
// single open transaction is closed by any end with its id, whatever the
// time (an end with another id is then ignored without any call). A repeated
// start of an open transaction (same id and start time; for the single open
// transaction the same id alone, which then takes the new start time) is a
// duplicated start that updates its read flag and size.
//
// The hooks of a subclass (writeSingleTransaction, writeTransactionStart,
// ...) must not call the operations that change the resolver. Nothing is
// reported as an error. One thread drives a resolver.
#ifndef BINARY_SCRIPT_TRANSACTIONSRESOLVER_H
#define BINARY_SCRIPT_TRANSACTIONSRESOLVER_H

#include <cstddef>
#include <cstdint>
#include <map>

namespace _jyx_telva_v2 {
namespace wave_db {

// A transaction's times and id. Plain object, owned by whoever made it.
class DbBasicTransaction {
  public:
    DbBasicTransaction(uint64_t startTime, uint64_t transactionId);
    // Sets the two times and the creation mark to 0.
    virtual ~DbBasicTransaction();
    // Writes " startTime = %16.16llu ", " endTime = %16.16llu " and
    // " transactionId = %llu\n" to the standard output stream.
    virtual void print() const;

    uint64_t startTime;      // time of the start notification
    uint64_t endTime;        // time of the end notification; 0 while open
    uint64_t transactionId;  // carried by both notifications
    uint32_t creationMark;   // 1 from creation to destruction
};

// A TLM transaction: also its direction and data size.
class DbTlmTransaction : public DbBasicTransaction {
  public:
    DbTlmTransaction(uint64_t startTime, uint64_t transactionId, bool isRead, uint32_t size);
    // The base's text, then "isRead = " the flag as a number, " ", "size = "
    // the size and " ".
    void print() const override;

    bool isRead;
    uint32_t size;
};

class TransactionsResolverBase {
  public:
    static constexpr std::size_t kMaxOpenTransactions = 4096;

    TransactionsResolverBase();
    // clear(): nothing is written; call finalizeTransactions first to write
    // what can still be written.
    virtual ~TransactionsResolverBase();
    TransactionsResolverBase(const TransactionsResolverBase&) = delete;
    TransactionsResolverBase& operator=(const TransactionsResolverBase&) = delete;

    // Whether starts are reported before the end (false at construction).
    virtual void setAllowWriteUnfinishedTransactions(bool allow);
    // The subclass writes the finished transaction `t` and returns true (the
    // resolver then deletes it), or returns false when it cannot write it
    // yet. `remaining` is 0 for a transaction offered alone; in a pass over
    // the finished queue, the entries the queue held when the pass began,
    // less one, less those written so far in the pass.
    virtual bool writeSingleTransaction(DbTlmTransaction* t, uint64_t now, uint32_t remaining) = 0;
    // Reports the start of `t`; true when done. The default writes nothing
    // and returns true.
    virtual bool writeTransactionStart(DbTlmTransaction* t, uint64_t now);
    // A new transaction with these values, endTime 0 and creation mark 1,
    // made with new (the resolver deletes it).
    virtual DbTlmTransaction* createNewTransaction(uint64_t startTime, uint64_t transactionId,
                                                   bool isRead, uint32_t size);
    // Called once per transaction when its end has been set. Nothing by
    // default.
    virtual void transactionEnded(DbTlmTransaction* t);
    // An end that closes no open transaction. Nothing by default.
    virtual void receivedDuplicatedEndTransaction(uint64_t transactionId, uint64_t endTime);
    // A repeated start of an open transaction. Nothing by default.
    virtual void receivedDuplicatedStartTransaction(uint64_t transactionId, uint64_t startTime);

    // A start notification; returns the transaction created or found (the
    // resolver owns it), or null when the limit dropped the new transaction
    // itself at once because it started before every other open one.
    DbTlmTransaction* startTransaction(uint64_t transactionId, uint64_t startTime, bool isRead,
                                       uint32_t size, uint64_t now);
    // An end notification (matching rules in the file comment); then writes
    // what can be written.
    void endTransaction(uint64_t transactionId, uint64_t endTime, uint64_t now);
    // writeFinishedTransactions, then writeUnfinishedTransactions.
    void writeTransactions(uint64_t now);
    void finalizeTransactions(uint64_t now);
    // One pass over the finished transactions in start order (equal starts
    // in order of their end), up to those that started after `now`: each is
    // offered; a written one is deleted; a refused one stays queued and ends
    // the pass when an open transaction started before it.
    void writeFinishedTransactions(uint64_t now);
    // Only with "write unfinished" set: reports the unreported starts up to
    // `now` in start order (and the single open transaction's in its place),
    // writing each reported transaction that has already ended.
    void writeUnfinishedTransactions(uint64_t now);
    // Offers `t` alone when it has ended (an end time not 0 and not before
    // its start); deletes it when written.
    void writeTransactionEndIfFinished(DbTlmTransaction* t, uint64_t now);
    // With "write unfinished" set, reports the start of `t` when it has not
    // been reported.
    void writeTransactionStartIfNeeded(DbTlmTransaction* t, uint64_t now);
    // True when no transaction of the open maps started before `t` (the
    // single open transaction is not considered).
    bool allPreviouslyStartedTransactionsEnded(const DbTlmTransaction* t) const;
    // Same id and same start time.
    static bool isTheSameTransaction(const DbTlmTransaction* a, const DbTlmTransaction* b);
    // Deletes every transaction unwritten and empties the resolver.
    void clear();

    // Diagnostics: transactions held open (slot and maps) and finished.
    std::size_t getOpenCount() const;
    std::size_t getFinishedCount() const;
    std::size_t getUnreportedCount() const { return unreportedStartsByStart.size(); }
    // Debug check of the invariants (file comment); asserts.
    void checkInvariants() const;

  private:
    typedef std::multimap<uint64_t, DbTlmTransaction*> TransactionMap;

    // Removes the entry of `map` under `key` whose transaction is `t`;
    // false when there is none.
    static bool eraseEntry(TransactionMap& map, uint64_t key, const DbTlmTransaction* t);
    // The start of `t`, when among the unreported ones, is reported; its
    // entry goes when that succeeds.
    void reportStartIfUnreported(DbTlmTransaction* t, uint64_t now);
    // Drops the entry of `t` among the unreported starts, if any; called
    // before `t` is deleted.
    void forgetUnreportedStart(const DbTlmTransaction* t);
    // Deletes `t` written (or dropped): its unreported start goes first.
    void discard(DbTlmTransaction* t);

    TransactionMap openTransactionsById;
    TransactionMap finishedTransactionsByStart;
    TransactionMap openTransactionsByStart;
    TransactionMap unreportedStartsByStart;
    bool allowWriteUnfinishedTransactions;
    DbTlmTransaction* singleOpenTransaction;
    DbTlmTransaction* singleFinishedTransaction;
    bool singleOpenStartReported;
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // BINARY_SCRIPT_TRANSACTIONSRESOLVER_H
