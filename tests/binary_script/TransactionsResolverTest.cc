// The pairing of transaction starts and ends: the scenarios of its rules,
// and random runs against a small model of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "binary_script/TransactionsResolver.h"

namespace {

using _jyx_telva_v2::wave_db::DbTlmTransaction;
using _jyx_telva_v2::wave_db::TransactionsResolverBase;

// Raised and lowered by Counted alone. A value of 0 after the resolver is gone means that every
// transaction handed out by createNewTransaction was deleted exactly once.
int liveTransactions = 0;

// Counts itself and carries the number of its creation.
struct Counted : DbTlmTransaction {
    // The serial tells apart two transactions that share id and start time. Model numbers its
    // transactions in the same creation order, so a serial on one side names the same transaction
    // on the other.
    Counted(uint64_t start, uint64_t id, bool isRead, uint32_t size, unsigned serial)
        : DbTlmTransaction(start, id, isRead, size), serial(serial) {
        ++liveTransactions;
    }
    // The override makes a delete through a DbTlmTransaction pointer land here; without a virtual
    // destructor in the base the count would be wrong.
    ~Counted() override { --liveTransactions; }
    unsigned serial;
};

// The cast is unchecked, so the pointer must come from Recorder::createNewTransaction and must
// still be alive.
unsigned serialOf(const DbTlmTransaction* t) { return static_cast<const Counted*>(t)->serial; }

// Logs every hook; accepts what `accept` and `acceptStart` say.
class Recorder : public TransactionsResolverBase {
  public:
    std::vector<std::string> log;
    // Tests may replace this in the middle of a run. Returning false refuses the write, and the
    // resolver then keeps the transaction queued and offers it again in a later pass.
    std::function<bool(DbTlmTransaction*)> accept = [](DbTlmTransaction*) { return true; };
    // The same for start reports: after false the start stays among the unreported ones.
    std::function<bool(DbTlmTransaction*)> acceptStart = [](DbTlmTransaction*) { return true; };
    // Serials written and started, in order.
    std::vector<unsigned> written, started;
    // Runs parallel to `written`: index i is the same transaction in both. The values are copied
    // out (id, start, end, isRead, size) because the transaction itself is deleted later.
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t, bool, uint32_t>> writtenValues;
    // The serial the next transaction will get, and so also the number made so far.
    unsigned created = 0;
    // Counted even when `quiet` is set, so long runs can still compare them with the model.
    int duplicatedStarts = 0, duplicatedEnds = 0;
    bool quiet = false;  // no log (long runs)

    bool writeSingleTransaction(DbTlmTransaction* t, uint64_t, uint32_t remaining) override {
        // Asked exactly once per offer, and before logging so that the entry can say "refused". In
        // random runs the callback draws from the generator, so a second call would change the
        // rest of the run.
        bool ok = accept(t);
        if (!quiet)
            log.push_back("write " + std::to_string(t->transactionId) + "@" +
                          std::to_string(t->startTime) + " remaining " + std::to_string(remaining) +
                          (ok ? "" : " refused"));
        if (ok) {
            written.push_back(serialOf(t));
            writtenValues.emplace_back(t->transactionId, t->startTime, t->endTime, t->isRead,
                                       t->size);
        }
        return ok;
    }
    bool writeTransactionStart(DbTlmTransaction* t, uint64_t) override {
        bool ok = acceptStart(t);
        if (!quiet)
            log.push_back("start " + std::to_string(t->transactionId) + "@" +
                          std::to_string(t->startTime) + (ok ? "" : " refused"));
        if (ok) started.push_back(serialOf(t));
        return ok;
    }
    DbTlmTransaction* createNewTransaction(uint64_t startTime, uint64_t transactionId, bool isRead,
                                           uint32_t size) override {
        // The resolver owns the result and must delete it whether it is written, dropped or left
        // open; Recorder frees nothing.
        return new Counted(startTime, transactionId, isRead, size, created++);
    }
    void transactionEnded(DbTlmTransaction* t) override {
        if (!quiet) log.push_back("ended " + std::to_string(t->transactionId));
    }
    void receivedDuplicatedEndTransaction(uint64_t id, uint64_t endTime) override {
        ++duplicatedEnds;
        if (!quiet)
            log.push_back("duplicated end " + std::to_string(id) + "@" + std::to_string(endTime));
    }
    void receivedDuplicatedStartTransaction(uint64_t id, uint64_t startTime) override {
        ++duplicatedStarts;
        if (!quiet)
            log.push_back("duplicated start " + std::to_string(id) + "@" +
                          std::to_string(startTime));
    }
    // Swapping empties the log, so an expectation covers just the hooks called since the previous
    // take().
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
};

// Later than most start times used below, so with start reporting switched on those starts are due
// at once.
constexpr uint64_t kNow = 1000;

// The count can be checked in TearDown because the test body has returned by then: its local
// resolvers are destroyed, along with any transactions they still held.
class Pairing : public ::testing::Test {
  protected:
    void SetUp() override { liveTransactions = 0; }
    void TearDown() override { EXPECT_EQ(0, liveTransactions) << "every transaction deleted"; }
};

// A lone transaction goes from start to write within two calls. No "start" line is expected, as
// start reporting has not been switched on.
TEST_F(Pairing, OneTransactionUsesTheSlotsOnly) {
    Recorder r;
    DbTlmTransaction* t = r.startTransaction(7, 10, true, 4, kNow);
    EXPECT_EQ(10u, t->startTime);
    EXPECT_EQ(1u, r.getOpenCount());
    r.endTransaction(7, 20, kNow);
    EXPECT_EQ((std::vector<std::string>{"ended 7", "write 7@10 remaining 0"}), r.take());
    EXPECT_EQ(0u, r.getOpenCount() + r.getFinishedCount());
    r.checkInvariants();
}

TEST_F(Pairing, RepeatedStarts) {
    Recorder r;
    DbTlmTransaction* first = r.startTransaction(7, 10, true, 4, kNow);
    // The repeat returns the existing object and overwrites its other values: isRead goes from
    // true to false and size from 4 to 8, with no second allocation.
    EXPECT_EQ(first, r.startTransaction(7, 10, false, 8, kNow));
    EXPECT_EQ((std::vector<std::string>{"duplicated start 7@10"}), r.take());
    EXPECT_EQ(1, liveTransactions);
    EXPECT_FALSE(first->isRead);
    EXPECT_EQ(8u, first->size);

    // Alone, a start of the same id at another time is a repeat too, and the
    // transaction takes the new start time.
    EXPECT_EQ(first, r.startTransaction(7, 15, true, 4, kNow));
    EXPECT_EQ(15u, first->startTime);
    EXPECT_EQ((std::vector<std::string>{"duplicated start 7@15"}), r.take());

    // With another id open as well, the same two starts make two transactions.
    Recorder m;
    // Once a different id is open, identity is the pair of id and start time, so 7@10 and 7@15 are
    // distinct and nothing is logged as duplicated.
    m.startTransaction(3, 5, true, 4, kNow);
    m.startTransaction(7, 10, true, 4, kNow);
    m.startTransaction(7, 15, true, 4, kNow);
    EXPECT_EQ(3u, m.getOpenCount());
    EXPECT_TRUE(m.take().empty());
    m.checkInvariants();
}

TEST_F(Pairing, ARefusedTransactionWaitsForTheOneStartedBefore) {
    Recorder r;
    // The callback queries the resolver from inside its own write pass, so the set of open
    // transactions must already be up to date when writeSingleTransaction is called.
    r.accept = [&](DbTlmTransaction* t) { return r.allPreviouslyStartedTransactionsEnded(t); };
    r.startTransaction(1, 10, true, 4, kNow);
    r.startTransaction(2, 12, true, 4, kNow);
    r.endTransaction(2, 13, kNow);
    EXPECT_EQ((std::vector<std::string>{"ended 2", "write 2@12 remaining 0 refused"}), r.take());
    EXPECT_EQ(1u, r.getFinishedCount());
    // Ending 1 removes the obstacle, and one pass writes both in start order. "remaining" counts
    // the other finished transactions still waiting: 1 while 2@12 is queued behind 1@10, then 0.
    r.endTransaction(1, 14, kNow);
    EXPECT_EQ(
        (std::vector<std::string>{"ended 1", "write 1@10 remaining 1", "write 2@12 remaining 0"}),
        r.take());
    r.checkInvariants();
}

TEST_F(Pairing, ARefusedTransactionDoesNotHoldBackLaterOnesWhenNothingEarlierIsOpen) {
    Recorder r;
    r.accept = [](DbTlmTransaction* t) { return t->transactionId != 1; };
    r.startTransaction(1, 10, true, 4, kNow);
    r.startTransaction(2, 12, true, 4, kNow);
    r.endTransaction(1, 13, kNow);
    // The pass offers 1 again, is refused, and goes on to 2. Both lines show "remaining 1": while
    // 1 is offered 2 is waiting, and while 2 is offered the refused 1 is still there.
    r.endTransaction(2, 14, kNow);
    EXPECT_EQ(
        (std::vector<std::string>{"ended 1", "write 1@10 remaining 0 refused", "ended 2",
                                  "write 1@10 remaining 1 refused", "write 2@12 remaining 1"}),
        r.take());
    EXPECT_EQ(1u, r.getFinishedCount()) << "1 stays queued";
    r.accept = [](DbTlmTransaction*) { return true; };
    // Finalizing offers the queue once more, so a transaction refused earlier gets out as soon as
    // the subclass accepts it.
    r.finalizeTransactions(kNow);
    EXPECT_EQ((std::vector<std::string>{"write 1@10 remaining 0"}), r.take());
}

TEST_F(Pairing, EndsThatCloseNothing) {
    Recorder r;
    r.startTransaction(1, 10, true, 4, kNow);
    r.startTransaction(2, 12, true, 4, kNow);
    // With two transactions open, an end of an unknown id is reported as duplicated. With a single
    // one open, as in the second half, the same end is ignored without any hook.
    r.endTransaction(9, 13, kNow);
    EXPECT_EQ((std::vector<std::string>{"duplicated end 9@13"}), r.take());

    Recorder single;
    single.startTransaction(1, 10, true, 4, kNow);
    single.endTransaction(9, 13, kNow);
    EXPECT_TRUE(single.take().empty()) << "an end of another id than the single open one";
    // The end time 3 lies before the start time 10. The single-transaction path matches by id and
    // does not compare times.
    single.endTransaction(1, 3, kNow);
    EXPECT_EQ((std::vector<std::string>{"ended 1", "write 1@10 remaining 0"}), single.take())
        << "the single open transaction ends whatever the time";
    // Nothing is open any more, so even an id that was valid before counts as a duplicated end.
    single.endTransaction(1, 14, kNow);
    EXPECT_EQ((std::vector<std::string>{"duplicated end 1@14"}), single.take());
}

TEST_F(Pairing, WhichOpenTransactionAnEndCloses) {
    Recorder r;
    r.startTransaction(1, 1, true, 4, kNow);  // puts the others in the maps
    r.startTransaction(7, 10, true, 4, kNow);
    r.startTransaction(7, 20, true, 4, kNow);
    r.take();
    // Both open starts, 10 and 20, are later than 5, so neither can be closed by this end.
    r.endTransaction(7, 5, kNow);
    EXPECT_EQ((std::vector<std::string>{"duplicated end 7@5"}), r.take());
    // Two candidates: 7@10 started before 20 and 7@20 exactly at it. A start strictly before the
    // end wins; the next call, with the same arguments, then closes the one that starts and ends
    // at 20.
    r.endTransaction(7, 20, kNow);
    EXPECT_EQ((std::vector<std::string>{"ended 7", "write 7@10 remaining 0"}), r.take());
    r.endTransaction(7, 20, kNow);
    EXPECT_EQ((std::vector<std::string>{"ended 7", "write 7@20 remaining 0"}), r.take());
    r.checkInvariants();
}

TEST_F(Pairing, TheLimitDropsTheEarliestStartedOpenTransaction) {
    Recorder r;
    r.quiet = true;
    // Fills the resolver exactly to the limit, with start times 100 to 4195, so that id 0 is the
    // earliest.
    for (uint64_t i = 0; i < TransactionsResolverBase::kMaxOpenTransactions; ++i)
        ASSERT_NE(nullptr, r.startTransaction(i, 100 + i, true, 4, kNow));
    EXPECT_EQ(4096u, r.getOpenCount());
    // One more: the one started at 100 goes, never written.
    EXPECT_NE(nullptr, r.startTransaction(5000, 5000, true, 4, kNow));
    EXPECT_EQ(4096u, r.getOpenCount());
    EXPECT_EQ(4096, liveTransactions);
    r.endTransaction(0, 6000, kNow);
    EXPECT_EQ(1, r.duplicatedEnds) << "transaction 0 was dropped";
    // A new start before every open one is dropped itself: no transaction
    // comes back.
    EXPECT_EQ(nullptr, r.startTransaction(6000, 1, true, 4, kNow));
    EXPECT_EQ(4096u, r.getOpenCount());
    r.checkInvariants();
    // Finalizing writes ended transactions, not open ones, so `written` stays empty and the 4096
    // open ones are left for the destructor.
    r.finalizeTransactions(kNow);
    EXPECT_TRUE(r.written.empty());
}

TEST_F(Pairing, ThePassCountsAParkedTransaction) {
    Recorder r;
    bool refuseOne = true;
    // `refuseOne` is captured by reference, so clearing it below lets 1 through without replacing
    // the callback.
    r.accept = [&](DbTlmTransaction* t) { return !(refuseOne && t->transactionId == 1); };
    // 1 ends while 2 is open and is refused: it waits in the finished queue.
    r.startTransaction(1, 1, true, 4, kNow);
    r.startTransaction(2, 2, true, 4, kNow);
    r.endTransaction(1, 3, kNow);
    r.endTransaction(2, 4, kNow);
    r.take();
    refuseOne = false;
    // 3 goes through the single slots and is parked beside the queue.
    r.startTransaction(3, 5, true, 4, kNow);
    // Two places hold finished transactions at this point. The pass must take the queued 1@1 first
    // because it started earlier, and must count the parked 3 in its "remaining 1".
    r.endTransaction(3, 6, kNow);
    EXPECT_EQ(
        (std::vector<std::string>{"ended 3", "write 1@1 remaining 1", "write 3@5 remaining 0"}),
        r.take());
}

TEST_F(Pairing, StartsAreReportedBeforeTheEnd) {
    Recorder r;
    r.setAllowWriteUnfinishedTransactions(true);
    // Start time and `now` are both 10: a start is due when it equals `now`, not just when it is
    // earlier.
    r.startTransaction(1, 10, true, 4, 10);
    EXPECT_EQ((std::vector<std::string>{"start 1@10"}), r.take());
    r.startTransaction(2, 12, true, 4, 12);
    EXPECT_EQ((std::vector<std::string>{"start 2@12"}), r.take());
    r.endTransaction(2, 13, 13);
    EXPECT_EQ((std::vector<std::string>{"ended 2", "write 2@12 remaining 0"}), r.take());
    r.startTransaction(3, 30, true, 4, 20);
    EXPECT_TRUE(r.take().empty()) << "a start after `now` waits";
    // No new notification is needed: a pass with a later `now` reports the start that was waiting.
    r.writeTransactions(30);
    EXPECT_EQ((std::vector<std::string>{"start 3@30"}), r.take());
    r.checkInvariants();
}

TEST_F(Pairing, AWrittenTransactionLeavesNoUnreportedStartBehind) {
    // Starts that cannot be reported while the ends are written: the entry of
    // each written transaction goes with it (a sanitizer build reports the
    // use of a deleted transaction otherwise).
    Recorder r;
    r.setAllowWriteUnfinishedTransactions(true);
    r.acceptStart = [](DbTlmTransaction*) { return false; };
    r.startTransaction(1, 1, true, 4, kNow);
    r.startTransaction(2, 2, true, 4, kNow);
    EXPECT_EQ(2u, r.getUnreportedCount());
    // A refused start report does not block the write. Transaction 1 is written and its unreported
    // entry goes too, leaving the entry of 2.
    r.endTransaction(1, 3, kNow);
    EXPECT_EQ(1u, r.written.size());
    EXPECT_EQ(1u, r.getUnreportedCount());
    r.checkInvariants();
    // Another reporting attempt walks the remaining entries, which would touch a stale one if the
    // write above had left it.
    r.writeTransactions(kNow);
    r.endTransaction(2, 4, kNow);
    EXPECT_EQ(2u, r.written.size());
    EXPECT_EQ(0u, r.getUnreportedCount());
    r.checkInvariants();
}

TEST_F(Pairing, TheLimitDropsTheDroppedTransactionsOwnUnreportedStart) {
    // Two transactions with one id and one start time, one ended and queued,
    // one open: dropping the open one by the limit must take its own entry
    // among the unreported starts, not its twin's (which would leave the
    // dropped one's entry naming a deleted transaction).
    Recorder r;
    r.quiet = true;
    r.setAllowWriteUnfinishedTransactions(true);
    bool reports = false;
    r.acceptStart = [&](DbTlmTransaction*) { return reports; };
    // Holds every transaction with id 7 in the finished queue until `reports` becomes true.
    r.accept = [&](DbTlmTransaction* t) { return reports || t->transactionId != 7; };
    r.startTransaction(1, 1, true, 4, kNow);
    r.startTransaction(7, 10, true, 4, kNow);
    // Stays open throughout, so the second 7@10 below meets another open transaction and does not
    // go through the single slot.
    r.startTransaction(2, 50, true, 4, kNow);
    r.endTransaction(1, 60, kNow);
    r.endTransaction(7, 60, kNow);  // the first 7@10: queued, start unreported
    EXPECT_EQ(1u, r.getFinishedCount());
    // The first 7@10 has already ended, so this is not a repeat but a new transaction, with serial
    // 3 where the first has serial 1.
    DbTlmTransaction* twin = r.startTransaction(7, 10, false, 8, kNow);
    ASSERT_NE(nullptr, twin);
    EXPECT_EQ(3u, r.getUnreportedCount());  // 7@10 ended, 2@50, 7@10 open
    // With 2@50 and the twin open, 4095 more starts make 4097, one over the limit. The last one
    // pushes out the twin, whose start time 10 is the earliest. Ids from 1000 up keep clear of 2
    // and 7.
    for (uint64_t i = 0; i < TransactionsResolverBase::kMaxOpenTransactions - 1; ++i)
        r.startTransaction(1000 + i, 100 + i, true, 4, 0);
    EXPECT_EQ(TransactionsResolverBase::kMaxOpenTransactions, r.getOpenCount())
        << "the open 7@10, started first, was dropped";
    r.checkInvariants();
    // Now the queued 7@10 can be reported and written. Looking for serial 1 shows that its own
    // entry survived, which id and time could not tell from its twin's.
    reports = true;
    r.writeTransactions(kNow);
    EXPECT_EQ(0u, r.getFinishedCount());
    EXPECT_EQ(1u, std::count(r.started.begin(), r.started.end(), 1u))
        << "the ended 7@10 (the second transaction made) had its start reported";
    r.checkInvariants();
}

// ---------------------------------------------------------------------------
// Random runs against a model of the rules: which transaction each
// notification opens, repeats, closes or drops.

class Model {
  public:
    struct Transaction {
        unsigned serial;
        uint64_t id, start;
        bool isRead;
        uint32_t size;
        uint64_t end;
    };
    // Creation order carries meaning: it settles ties when the limit drops a transaction, and
    // end() takes the first match in it. Removal must keep the order.
    std::vector<Transaction> open;  // in order of creation
    // Set when a start finds nothing open, and cleared by a second id or by the end. It is not set
    // again when several open transactions shrink back to one, so the looser slot rules do not
    // return until `open` has been empty.
    bool inSlot = false;            // the one open transaction is in the single slot
    std::vector<Transaction> ended;
    std::set<unsigned> dropped;
    unsigned created = 0;
    int duplicatedStarts = 0, duplicatedEnds = 0;

    void start(uint64_t id, uint64_t start, bool isRead, uint32_t size) {
        if (open.empty()) {
            open.push_back({created++, id, start, isRead, size, 0});
            inSlot = true;
            return;
        }
        // In the slot the id alone decides: a start at another time is a repeat that moves the
        // start time. Another id ends the slot state and falls through to the general rule, where
        // id and start must both match.
        if (inSlot) {
            if (open[0].id == id) {
                open[0].start = start;
                open[0].isRead = isRead;
                open[0].size = size;
                ++duplicatedStarts;
                return;
            }
            inSlot = false;
        }
        // Plain loops over the elements: past the limit the model walks
        // thousands of open transactions at every start, and iterators
        // cost a call per step in the sanitized -O0 build.
        Transaction* first = open.data();
        Transaction* last = first + open.size();
        for (Transaction* t = first; t != last; ++t) {
            if (t->id == id && t->start == start) {
                t->isRead = isRead;
                t->size = size;
                ++duplicatedStarts;
                return;
            }
        }
        // Appending may move the elements, so the pointers taken above are invalid from here on;
        // the search below fetches its own.
        open.push_back({created++, id, start, isRead, size, 0});
        // Checked after the new transaction is added, so the new one can be chosen itself. The
        // strict comparison keeps the first of equals: with starts 5, 3, 3 the second element
        // goes.
        if (open.size() > TransactionsResolverBase::kMaxOpenTransactions) {
            // The first of those that started earliest.
            size_t earliest = 0;
            const Transaction* all = open.data();
            for (size_t i = 1, n = open.size(); i < n; ++i)
                if (all[i].start < all[earliest].start) earliest = i;
            dropped.insert(all[earliest].serial);
            open.erase(open.begin() + long(earliest));
        }
    }

    void end(uint64_t id, uint64_t endTime) {
        if (open.empty()) {
            ++duplicatedEnds;
            return;
        }
        if (inSlot) {
            // An end of another id is ignored here and not counted, unlike in the general case
            // below.
            if (open[0].id != id) return;
            close(0, endTime);
            inSlot = false;
            return;
        }
        // The first-created transaction of this id that started before the end wins; one starting
        // exactly at the end is the fallback. With starts 10 and 20, an end at 20 closes the
        // first, one at 10 closes it by the fallback, and one at 5 is a duplicated end.
        int chosen = -1, lastAtEnd = -1;
        const Transaction* all = open.data();
        for (size_t i = 0, n = open.size(); i < n; ++i) {
            if (all[i].id != id) continue;
            if (all[i].start < endTime) {
                chosen = int(i);
                break;
            }
            if (all[i].start == endTime) lastAtEnd = int(i);
        }
        if (chosen < 0) chosen = lastAtEnd;
        if (chosen < 0) {
            ++duplicatedEnds;
            return;
        }
        close(size_t(chosen), endTime);
    }

  private:
    void close(size_t i, uint64_t endTime) {
        // Copied before the erase, which shifts the later elements into this place.
        Transaction t = open[i];
        t.end = endTime;
        ended.push_back(t);
        open.erase(open.begin() + long(i));
    }
};

struct RunOptions {
    const char* name;
    bool unfinished;    // report starts before the ends
    bool orderedRule;   // the subclass writes a transaction only when nothing earlier is open
    int refusePercent;  // random refusals of writes (and of start reports)
    uint64_t ids;       // transaction ids drawn from 0 .. ids - 1
    int endPercent;     // share of ends among the notifications
    int steps;
};

void randomRun(const RunOptions& options, unsigned seed) {
    SCOPED_TRACE(options.name);
    SCOPED_TRACE(seed);
    std::mt19937_64 random(seed);
    // True for p of the 100 possible remainders, so 0 never holds and 100 always does. The write
    // and start callbacks draw from the same generator, yet a given seed still repeats the run as
    // long as the resolver makes the same calls.
    auto percent = [&](int p) { return int(random() % 100) < p; };
    Recorder r;
    r.quiet = true;
    r.setAllowWriteUnfinishedTransactions(options.unfinished);
    bool finalizing = false;
    r.accept = [&](DbTlmTransaction* t) {
        // Comes before the other tests so that finalizing accepts everything and can empty the
        // queue, whatever was refused during the run.
        if (finalizing) return true;
        if (options.orderedRule && !r.allPreviouslyStartedTransactionsEnded(t)) return false;
        return !percent(options.refusePercent);
    };
    r.acceptStart = [&](DbTlmTransaction*) {
        return finalizing || !percent(options.refusePercent);
    };
    Model model;
    uint64_t clock = 1;
    for (int step = 0; step < options.steps; ++step) {
        // Advances by 0, 1 or 2 and never goes back. Steps of 0 produce starts and ends at the
        // same time, which exercises the fallback in Model::end.
        clock += random() % 3;
        const uint64_t id = random() % options.ids;
        if (percent(options.endPercent)) {
            // Mostly the id of an open transaction.
            const uint64_t endId = !model.open.empty() && percent(70)
                                       ? model.open[random() % model.open.size()].id
                                       : id;
            // Resolver and model get the same notification, one after the other; the comparison at
            // the end of the step stops the run at the first difference in the number of open
            // transactions.
            r.endTransaction(endId, clock, clock);
            model.end(endId, clock);
        } else if (!model.open.empty() && percent(20)) {
            // A repeated start of an open transaction.
            const Model::Transaction& t = model.open[random() % model.open.size()];
            const uint64_t repeatId = t.id, repeatStart = t.start;
            const bool isRead = percent(50);
            r.startTransaction(repeatId, repeatStart, isRead, 8, clock);
            model.start(repeatId, repeatStart, isRead, 8);
        } else {
            const bool isRead = percent(50);
            const uint32_t size = uint32_t(random() % 256);
            r.startTransaction(id, clock, isRead, size, clock);
            model.start(id, clock, isRead, size);
        }
        if (step % 256 == 0) r.checkInvariants();
        ASSERT_EQ(model.open.size(), r.getOpenCount()) << step;
    }
    r.checkInvariants();
    finalizing = true;
    // With the largest possible `now` no start is still in the future.
    r.finalizeTransactions(UINT64_MAX);
    r.checkInvariants();

    // The run went through the paths it is meant for.
    EXPECT_GT(model.ended.size(), 100u);
    EXPECT_GT(model.duplicatedStarts, 0);
    EXPECT_GT(model.duplicatedEnds, 0);
    if (options.ids > TransactionsResolverBase::kMaxOpenTransactions) {
        EXPECT_FALSE(model.dropped.empty());
    }
    EXPECT_EQ(model.created, r.created);
    EXPECT_EQ(model.duplicatedStarts, r.duplicatedStarts);
    EXPECT_EQ(model.duplicatedEnds, r.duplicatedEnds);
    EXPECT_EQ(0u, r.getFinishedCount()) << "every ended transaction written";

    // Each ended transaction written exactly once, with its values; dropped
    // and open ones never.
    std::map<unsigned, int> writes;
    // Writes are matched by serial because an id and start time can occur again once the earlier
    // transaction has ended.
    for (unsigned serial : r.written) ++writes[serial];
    for (const auto& w : writes) ASSERT_EQ(1, w.second) << "written twice: " << w.first;
    // Equal sizes, no serial written twice and every ended serial found below together mean the
    // two sets are the same, so no open transaction was written either.
    ASSERT_EQ(model.ended.size(), r.written.size());
    std::map<unsigned, size_t> writtenAt;
    for (size_t i = 0; i < r.written.size(); ++i) writtenAt[r.written[i]] = i;
    for (const Model::Transaction& t : model.ended) {
        auto at = writtenAt.find(t.serial);
        ASSERT_NE(writtenAt.end(), at) << "never written: " << t.serial;
        // For a repeated start these are the values of the last repeat, as the model overwrites
        // them too.
        EXPECT_EQ(std::make_tuple(t.id, t.start, t.end, t.isRead, t.size),
                  r.writtenValues[at->second]);
    }
    for (unsigned serial : model.dropped) EXPECT_EQ(0u, writes.count(serial));

    // Checked just without random refusals, since a refused transaction may be overtaken by a
    // later one. Equal start times are allowed.
    if (options.orderedRule && options.refusePercent == 0) {
        for (size_t i = 1; i < r.writtenValues.size(); ++i)
            ASSERT_LE(std::get<1>(r.writtenValues[i - 1]), std::get<1>(r.writtenValues[i]))
                << "written out of start order at " << i;
    }
    if (options.unfinished) {
        std::set<unsigned> reported;
        for (unsigned serial : r.started)
            ASSERT_TRUE(reported.insert(serial).second) << "start reported twice: " << serial;
        // With refusals a transaction may be written although its start was never accepted, so
        // this holds for runs without them.
        if (options.refusePercent == 0) {
            // Every written transaction had its start reported first.
            for (unsigned serial : r.written) EXPECT_EQ(1u, reported.count(serial)) << serial;
        }
    }
}

TEST_F(Pairing, RandomRunsAgainstAModel) {
    // The "one id" run never leaves the single slot, since any start while its transaction is open
    // is a repeat. The last two runs draw from 20000 ids with few ends, so open transactions pile
    // up past the limit of 4096.
    const RunOptions runs[] = {
        {"accepting", false, false, 0, 8, 45, 4000},
        {"in start order", false, true, 0, 8, 45, 4000},
        {"refusals", false, false, 30, 8, 45, 4000},
        {"in start order with refusals", false, true, 30, 8, 45, 4000},
        {"starts reported", true, false, 0, 8, 45, 4000},
        {"starts reported, in start order", true, true, 0, 8, 45, 4000},
        {"starts reported with refusals", true, false, 30, 8, 45, 4000},
        {"one id", false, false, 10, 1, 50, 4000},
        {"past the limit", false, true, 0, 20000, 10, 8000},
        {"past the limit, starts reported with refusals", true, false, 20, 20000, 10, 8000},
    };
    for (const RunOptions& options : runs) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            randomRun(options, seed);
            // A failed ASSERT inside randomRun returns from that function alone; this check stops
            // the remaining runs as well.
            ASSERT_FALSE(HasFatalFailure());
            // The resolver was local to randomRun, so a leak shows up right after the run that
            // caused it rather than in TearDown.
            EXPECT_EQ(0, liveTransactions);
        }
    }
}

}  // namespace
