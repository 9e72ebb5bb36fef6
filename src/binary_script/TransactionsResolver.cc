// The pairing of TLM transactions (rules and invariants in the header).
#include "binary_script/TransactionsResolver.h"

#include <cassert>
#include <iterator>
#include <set>

#include "utl/FileUtilities.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace wave_db {

// ---------------------------------------------------------------------------
// Transactions

DbBasicTransaction::DbBasicTransaction(uint64_t startTime, uint64_t transactionId)
    : startTime(startTime), endTime(0), transactionId(transactionId), creationMark(1) {}

DbBasicTransaction::~DbBasicTransaction() {
    startTime = 0;
    endTime = 0;
    creationMark = 0;
}

// The casts match the %llu conversions whatever type uint64_t is on the platform. Times are padded
// with zeros to 16 digits, so 42 prints as 0000000000000042, while the id is not padded.
void DbBasicTransaction::print() const {
    _jyx_telva_utl::OutputStream& out = _jyx_telva_utl::SystemIO::out();
    out.printf(" startTime = %16.16llu ", (unsigned long long)startTime);
    out.printf(" endTime = %16.16llu ", (unsigned long long)endTime);
    out.printf(" transactionId = %llu\n", (unsigned long long)transactionId);
}

DbTlmTransaction::DbTlmTransaction(uint64_t startTime, uint64_t transactionId, bool isRead,
                                   uint32_t size)
    : DbBasicTransaction(startTime, transactionId), isRead(isRead), size(size) {}

void DbTlmTransaction::print() const {
    DbBasicTransaction::print();
    _jyx_telva_utl::SystemIO::out() << "isRead = " << int(isRead) << " "
                                    << "size = " << size << " ";
}

// ---------------------------------------------------------------------------
// Resolver: hooks

TransactionsResolverBase::TransactionsResolverBase()
    : allowWriteUnfinishedTransactions(false),
      singleOpenTransaction(nullptr),
      singleFinishedTransaction(nullptr),
      singleOpenStartReported(false) {}

// By the time this runs the subclass part is already destroyed, so no overridden hook could be
// reached. clear() calls none.
TransactionsResolverBase::~TransactionsResolverBase() { clear(); }

// Changes the flag and nothing else: transactions already in the open maps get no entry among the
// unreported starts. A caller that wants every start reported sets this before the first one.
void TransactionsResolverBase::setAllowWriteUnfinishedTransactions(bool allow) {
    allowWriteUnfinishedTransactions = allow;
}

bool TransactionsResolverBase::writeTransactionStart(DbTlmTransaction*, uint64_t) { return true; }

// A subclass may return its own derived type, which is deleted through the virtual destructor. It
// must keep the given start time and id, because startTransaction keys the maps by these arguments
// while later removals look entries up by the object's fields.
DbTlmTransaction* TransactionsResolverBase::createNewTransaction(uint64_t startTime,
                                                                 uint64_t transactionId,
                                                                 bool isRead, uint32_t size) {
    return new DbTlmTransaction(startTime, transactionId, isRead, size);
}

void TransactionsResolverBase::transactionEnded(DbTlmTransaction*) {}

void TransactionsResolverBase::receivedDuplicatedEndTransaction(uint64_t, uint64_t) {}

void TransactionsResolverBase::receivedDuplicatedStartTransaction(uint64_t, uint64_t) {}

// ---------------------------------------------------------------------------
// Resolver: bookkeeping

bool TransactionsResolverBase::eraseEntry(TransactionMap& map, uint64_t key,
                                          const DbTlmTransaction* t) {
    // Several transactions may share a key, so the entry is recognised by its pointer; erasing by
    // key would remove its neighbours too. The transaction itself is not deleted.
    auto range = map.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == t) {
            map.erase(it);
            return true;
        }
    }
    return false;
}

void TransactionsResolverBase::forgetUnreportedStart(const DbTlmTransaction* t) {
    // The entry is looked up by t->startTime, so `t` must still be alive and its start unchanged
    // since the entry was made. The test for emptiness spares the lookup when no start is waiting.
    if (!unreportedStartsByStart.empty()) eraseEntry(unreportedStartsByStart, t->startTime, t);
}

// The caller must already have taken `t` out of the slot or maps that own it. What remains is the
// non-owning entry, which needs t->startTime to be found and so must go before the delete.
void TransactionsResolverBase::discard(DbTlmTransaction* t) {
    forgetUnreportedStart(t);
    delete t;
}

void TransactionsResolverBase::reportStartIfUnreported(DbTlmTransaction* t, uint64_t now) {
    // The entry of `t` itself: another transaction with the same id and
    // start (one that ended, and one started again) keeps its own.
    auto range = unreportedStartsByStart.equal_range(t->startTime);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != t) continue;
        // A refused report keeps its entry, so a later pass tries it again.
        if (writeTransactionStart(t, now)) unreportedStartsByStart.erase(it);
        return;
    }
}

bool TransactionsResolverBase::isTheSameTransaction(const DbTlmTransaction* a,
                                                    const DbTlmTransaction* b) {
    return a->transactionId == b->transactionId && a->startTime == b->startTime;
}

bool TransactionsResolverBase::allPreviouslyStartedTransactionsEnded(
    const DbTlmTransaction* t) const {
    // The map is ordered by start, so its first key is the earliest one. With open starts 10 and
    // 30, a transaction started at 10 gives true, since equal starts do not count as earlier, and
    // one started at 20 gives false.
    return openTransactionsByStart.empty() ||
           openTransactionsByStart.begin()->first >= t->startTime;
}

std::size_t TransactionsResolverBase::getOpenCount() const {
    // Open transactions outside the slot are in both open maps, so one map is counted.
    return openTransactionsById.size() + (singleOpenTransaction != nullptr ? 1 : 0);
}

std::size_t TransactionsResolverBase::getFinishedCount() const {
    return finishedTransactionsByStart.size() + (singleFinishedTransaction != nullptr ? 1 : 0);
}

void TransactionsResolverBase::clear() {
    delete singleOpenTransaction;
    singleOpenTransaction = nullptr;
    singleOpenStartReported = false;
    delete singleFinishedTransaction;
    singleFinishedTransaction = nullptr;
    // Transactions are deleted through the id map and the finished map alone. The by-start map and
    // the unreported starts point to the same objects, and deleting through them as well would
    // free an object twice.
    for (auto& entry : openTransactionsById) delete entry.second;
    for (auto& entry : finishedTransactionsByStart) delete entry.second;
    openTransactionsById.clear();
    finishedTransactionsByStart.clear();
    openTransactionsByStart.clear();
    unreportedStartsByStart.clear();
}

// Does nothing when NDEBUG is defined. Otherwise it walks the maps in full, so its cost grows with
// what is held.
void TransactionsResolverBase::checkInvariants() const {
#ifndef NDEBUG
    assert(openTransactionsById.size() == openTransactionsByStart.size() &&
           "both open maps hold the same transactions");
    assert(openTransactionsById.size() <= kMaxOpenTransactions && "the open maps are bounded");
    assert((singleOpenTransaction == nullptr || openTransactionsById.empty()) &&
           "the single open slot is used only while the open maps are empty");
    for (const auto& entry : openTransactionsById) {
        assert(entry.first == entry.second->transactionId && "open entries keyed by id");
        bool inStart = false;
        auto range = openTransactionsByStart.equal_range(entry.second->startTime);
        for (auto it = range.first; it != range.second; ++it) inStart |= it->second == entry.second;
        assert(inStart && "an open transaction is in both open maps");
    }
    for (const auto& entry : finishedTransactionsByStart)
        assert(entry.first == entry.second->startTime && "finished entries keyed by start");
    // The single open transaction is deliberately left out of this set. Whether its start was
    // reported is kept in singleOpenStartReported, so an entry for it among the unreported starts
    // would break the rules.
    std::set<const DbTlmTransaction*> held;
    if (singleFinishedTransaction != nullptr) held.insert(singleFinishedTransaction);
    for (const auto& open : openTransactionsById) held.insert(open.second);
    for (const auto& done : finishedTransactionsByStart) held.insert(done.second);
    for (const auto& entry : unreportedStartsByStart) {
        assert(entry.first == entry.second->startTime && "unreported entries keyed by start");
        assert(held.count(entry.second) == 1 &&
               "an unreported start names a transaction the resolver holds");
    }
#endif
}

// ---------------------------------------------------------------------------
// Resolver: notifications

DbTlmTransaction* TransactionsResolverBase::startTransaction(uint64_t transactionId,
                                                             uint64_t startTime, bool isRead,
                                                             uint32_t size, uint64_t now) {
    const bool allow = allowWriteUnfinishedTransactions;
    // Empty open maps mean that at most one transaction is open, and it can live in the slot. Once
    // a second one arrives, both go to the maps, and the slot stays unused until the maps have
    // drained.
    if (openTransactionsById.empty()) {
        DbTlmTransaction* single = singleOpenTransaction;
        if (single == nullptr) {
            single = createNewTransaction(startTime, transactionId, isRead, size);
            singleOpenTransaction = single;
            singleOpenStartReported = false;
            // The pass may write and delete finished transactions, but `single` has not ended, so
            // the pointer returned below remains valid.
            if (allow) writeTransactions(now);
            return single;
        }
        if (single->transactionId == transactionId) {
            // The start time can be changed in place because no map holds an entry keyed by it
            // while the transaction is in the slot. Doing the same to one in the maps would make
            // its entries impossible to find.
            single->startTime = startTime;
            single->isRead = isRead;
            single->size = size;
            receivedDuplicatedStartTransaction(transactionId, startTime);
            if (allow && !singleOpenStartReported) writeTransactions(now);
            return single;
        }
        // A second transaction: both go to the maps.
        openTransactionsById.emplace(single->transactionId, single);
        openTransactionsByStart.emplace(single->startTime, single);
        // The report state moves with the transaction: the slot keeps it in a flag, the maps as an
        // entry among the unreported starts. A start already reported gets no entry, or it would
        // be reported twice.
        if (allow && !singleOpenStartReported)
            unreportedStartsByStart.emplace(single->startTime, single);
        singleOpenTransaction = nullptr;
        singleOpenStartReported = false;
        // This pass runs before the new transaction exists, so the one that was in the slot gets
        // its chance to be reported first.
        if (allow) writeTransactions(now);
    }

    DbTlmTransaction* result = nullptr;
    // In the maps a repeated start needs the same id and the same time. With id 7 open since 100,
    // another start of 7 at 100 updates it, while a start of 7 at 120 opens a second transaction
    // under that id.
    auto range = openTransactionsById.equal_range(transactionId);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->startTime == startTime) {
            result = it->second;
            result->isRead = isRead;
            result->size = size;
            receivedDuplicatedStartTransaction(transactionId, startTime);
            break;
        }
    }
    if (result == nullptr) {
        result = createNewTransaction(startTime, transactionId, isRead, size);
        openTransactionsById.emplace(transactionId, result);
        openTransactionsByStart.emplace(startTime, result);
        if (allow) unreportedStartsByStart.emplace(startTime, result);

        // The new transaction is counted too, so the 4097th open one triggers the drop, and a
        // single removal restores the limit. Among equal earliest starts, the one inserted first
        // goes.
        if (openTransactionsById.size() > kMaxOpenTransactions) {
            auto earliest = openTransactionsByStart.begin();
            DbTlmTransaction* dropped = earliest->second;
            openTransactionsByStart.erase(earliest);
            eraseEntry(openTransactionsById, dropped->transactionId, dropped);
            // The new transaction can itself be the earliest. The result is cleared so that the
            // caller does not receive a pointer to a deleted object.
            if (dropped == result) result = nullptr;
            discard(dropped);
        }
    }
    if (allow) {
        writeFinishedTransactions(now);
        writeUnfinishedTransactions(now);
    }
    return result;
}

void TransactionsResolverBase::endTransaction(uint64_t transactionId, uint64_t endTime,
                                              uint64_t now) {
    DbTlmTransaction* t = nullptr;
    if (!openTransactionsById.empty()) {
        auto range = openTransactionsById.equal_range(transactionId);
        auto chosen = openTransactionsById.end();
        auto lastAtEnd = openTransactionsById.end();
        // The candidates come in the order their starts were notified. With id 7 open at 100 and
        // 150, an end at 150 closes the one from 100, as it started strictly earlier. With 150 and
        // 200 open, an end at 150 finds none earlier and falls back to the one from 150. An end at
        // 120 then matches neither.
        for (auto it = range.first; it != range.second; ++it) {
            const DbTlmTransaction* c = it->second;
            if (c->endTime != 0) continue;
            if (c->startTime < endTime) {
                chosen = it;
                break;
            }
            if (c->startTime == endTime) lastAtEnd = it;
        }
        if (chosen == openTransactionsById.end()) chosen = lastAtEnd;
        if (chosen == openTransactionsById.end()) {
            receivedDuplicatedEndTransaction(transactionId, endTime);
            return;
        }
        t = chosen->second;
        // The parked transaction ended before `t`, so it enters the map first. Equal keys keep
        // their insertion order, which makes it come out first when both started at the same time.
        if (singleFinishedTransaction != nullptr) {
            finishedTransactionsByStart.emplace(singleFinishedTransaction->startTime,
                                                singleFinishedTransaction);
            singleFinishedTransaction = nullptr;
        }
        finishedTransactionsByStart.emplace(t->startTime, t);
        openTransactionsById.erase(chosen);
        // The start map is updated through t->startTime. An entry of `t` among the unreported
        // starts is left alone: it is keyed by start, which an end does not change, and `t` is
        // still held, now by the finished map.
        eraseEntry(openTransactionsByStart, t->startTime, t);
    } else {
        if (singleOpenTransaction == nullptr) {
            receivedDuplicatedEndTransaction(transactionId, endTime);
            return;
        }
        if (singleOpenTransaction->transactionId != transactionId) return;
        t = singleOpenTransaction;
        if (singleFinishedTransaction != nullptr) {
            finishedTransactionsByStart.emplace(singleFinishedTransaction->startTime,
                                                singleFinishedTransaction);
            finishedTransactionsByStart.emplace(t->startTime, t);
            singleFinishedTransaction = nullptr;
        } else {
            // With nothing else parked, `t` takes the finished slot and needs no map entry. The
            // pass below moves it to the map if other finished transactions are queued.
            singleFinishedTransaction = t;
        }
        singleOpenTransaction = nullptr;
        // Leaving the open slot, `t` loses the flag that recorded its report state. An entry takes
        // over that role, so the pass below can report the start before offering the finished
        // transaction.
        if (allowWriteUnfinishedTransactions && !singleOpenStartReported)
            unreportedStartsByStart.emplace(t->startTime, t);
        singleOpenStartReported = false;
    }
    t->endTime = endTime;
    // The hook runs before the writing passes, since these may write and delete `t`. For the same
    // reason `t` must not be used after them.
    transactionEnded(t);
    writeFinishedTransactions(now);
    writeUnfinishedTransactions(now);
}

// ---------------------------------------------------------------------------
// Resolver: writing

void TransactionsResolverBase::writeTransactions(uint64_t now) {
    // Finished transactions go first. Any that are refused remain queued, and the second pass can
    // offer them again once it has reported their starts.
    writeFinishedTransactions(now);
    writeUnfinishedTransactions(now);
}

// Does no more than an ordinary pass. Transactions still open or refused again stay in the
// resolver until a later pass or clear().
void TransactionsResolverBase::finalizeTransactions(uint64_t now) { writeTransactions(now); }

void TransactionsResolverBase::writeFinishedTransactions(uint64_t now) {
    const bool allow = allowWriteUnfinishedTransactions;
    // The parked transaction counts among the entries of the pass.
    const std::size_t entries =
        finishedTransactionsByStart.size() + (singleFinishedTransaction != nullptr ? 1 : 0);
    if (singleFinishedTransaction != nullptr) {
        DbTlmTransaction* parked = singleFinishedTransaction;
        // A parked transaction with an empty queue is offered on its own, with 0 remaining. If
        // refused it stays in the slot, so the common case needs no entry in the finished map.
        if (finishedTransactionsByStart.empty()) {
            if (allow) reportStartIfUnreported(parked, now);
            if (writeSingleTransaction(parked, now, 0)) {
                singleFinishedTransaction = nullptr;
                discard(parked);
            }
            return;
        }
        // The parked one joins the queue to be offered in its place by start time. It was already
        // counted in `entries` above, so the count does not change here.
        finishedTransactionsByStart.emplace(parked->startTime, parked);
        singleFinishedTransaction = nullptr;
    }
    std::size_t written = 0;
    for (auto it = finishedTransactionsByStart.begin(); it != finishedTransactionsByStart.end();) {
        DbTlmTransaction* c = it->second;
        // The map is ordered by start, so those that follow also started after `now`.
        if (c->startTime > now) break;
        if (allow) reportStartIfUnreported(c, now);
        // With three entries the first is offered with 2 remaining, and once it is written the
        // next gets 1. A refusal does not lower the number: if the first is refused and the pass
        // goes on, the second also gets 2. The comparison keeps the unsigned subtraction from
        // wrapping.
        const std::size_t remaining = entries > written + 1 ? entries - 1 - written : 0;
        if (writeSingleTransaction(c, now, uint32_t(remaining))) {
            // The entry is erased before the transaction is deleted. discard touches the
            // unreported starts but not this map, so the iterator returned by erase stays valid.
            it = finishedTransactionsByStart.erase(it);
            ++written;
            discard(c);
            continue;
        }
        // An earlier open transaction may still end and need writing before `c`, so the pass stops
        // at this refusal. For a refused start of 50, an open start of 40 stops it, while one of
        // 50 does not. Without an earlier one, later entries are still offered.
        if (!openTransactionsByStart.empty() &&
            openTransactionsByStart.begin()->first < c->startTime)
            break;
        ++it;
    }
}

void TransactionsResolverBase::writeUnfinishedTransactions(uint64_t now) {
    if (!allowWriteUnfinishedTransactions) return;
    // The single open transaction has no entry in the map walked below, so it is merged into the
    // pass by hand. The pointer is null when the slot is empty or its start was already reported,
    // and the merging is then skipped.
    DbTlmTransaction* single =
        singleOpenStartReported ? nullptr : singleOpenTransaction;  // null when none
    bool singleAttempted = false;
    auto reportSingle = [&] {
        singleAttempted = true;
        if (writeTransactionStart(single, now)) singleOpenStartReported = true;
    };
    for (auto it = unreportedStartsByStart.begin(); it != unreportedStartsByStart.end();) {
        // Reported just before the first entry that started later. With entries at 10 and 30 and
        // the single one at 20, the order is 10, 20, 30; at equal starts the map's entry goes
        // first.
        if (single != nullptr && !singleOpenStartReported && it->first > single->startTime)
            reportSingle();
        if (it->first > now) break;
        DbTlmTransaction* c = it->second;
        // Taken before the erase, which invalidates `it`. A refused start keeps its entry, and the
        // pass goes on to the next one.
        auto next = std::next(it);
        if (writeTransactionStart(c, now)) {
            unreportedStartsByStart.erase(it);
            // Deletes at most `c`, whose entry is gone: `next` stays valid.
            writeTransactionEndIfFinished(c, now);
        }
        it = next;
    }
    // Covers the case where the loop met no entry with a later start, for example because the map
    // is empty or its entries all started earlier. singleAttempted prevents a second try here
    // after a refusal in the loop.
    if (single != nullptr && !singleAttempted) reportSingle();
}

void TransactionsResolverBase::writeTransactionEndIfFinished(DbTlmTransaction* t, uint64_t now) {
    // An end time of 0 means still open. A transaction whose end precedes its start is not offered
    // here either; it stays where it is held.
    if (t->endTime == 0 || t->endTime < t->startTime) return;
    if (!writeSingleTransaction(t, now, 0)) return;
    // A finished transaction is either parked in the slot or queued in the map, and it must leave
    // that place before it is deleted, or a dangling pointer would remain there.
    if (singleFinishedTransaction == t)
        singleFinishedTransaction = nullptr;
    else
        eraseEntry(finishedTransactionsByStart, t->startTime, t);
    discard(t);
}

void TransactionsResolverBase::writeTransactionStartIfNeeded(DbTlmTransaction* t, uint64_t now) {
    // The search covers the map of unreported starts, so a transaction in the single open slot is
    // not reported from here; writeUnfinishedTransactions takes care of that one.
    if (allowWriteUnfinishedTransactions) reportStartIfUnreported(t, now);
}

}  // namespace wave_db
}  // namespace _jyx_telva_v2
