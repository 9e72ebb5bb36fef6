// The track reader (wave_db/DbInputIterator.h).
#include "wave_db/DbInputIterator.h"

#include <algorithm>

namespace _jyx_telva_v2 {
namespace wave_db {

using impl::DbBlockHeader;
using impl::DbBlockView;

// ---------------------------------------------------------------- hooks

void DbInputIterator::ValidityHook::invalidate() {
    // With no reference left, no later removeRef could delete the hook, so it has to go here.
    // Otherwise it is only marked invalid and stays readable for the iterators that still hold it.
    if (referenceCount <= 0) {
        delete this;
        return;
    }
    valid = false;
}

void DbInputIterator::ValidityHook::removeRef() {
    // A count of zero alone does not delete the hook: while it is valid the owner still has it and
    // may hand it to new iterators.
    if (--referenceCount <= 0 && !valid) delete this;
}

void DbInputIterator::ReleaseMethod::release(DbInputIterator*) {}

void DbInputIterator::ReleaseMethod::destroy(DbInputIterator* iterator) { delete iterator; }

// ---------------------------------------------------------------- life cycle

DbInputIterator::DbInputIterator(impl::DbDatabaseMapping* database, const DbTrack& track,
                                 ReleaseMethod* releaseMethod, ValidityHook* hook)
    : database(database),
      track(track),
      readingFlags(track.readingFlags),
      currentBlock(0),
      currentIndex(0),
      releaseMethod(releaseMethod),
      validityHook(hook) {
    if (validityHook != nullptr) validityHook->addRef();
    // If the first block is missing or fails the checks, the iterator starts with no block and
    // canGet answers false.
    setCurrentBlock(track.firstBlock);
}

DbInputIterator::~DbInputIterator() {
    if (validityHook != nullptr) validityHook->removeRef();
    delete releaseMethod;
}

void DbInputIterator::release() {
    // A release method may call destroy, which deletes this iterator and, through the destructor,
    // the release method itself. No member may be touched after this call.
    if (releaseMethod != nullptr)
        releaseMethod->release(this);
    else
        delete this;
}

void DbInputIterator::copyBrainFrom(const DbInputIterator& other) {
    database = other.database;
    track = other.track;
    readingFlags = other.readingFlags;
    currentBlock = other.currentBlock;
    currentIndex = other.currentIndex;
    block = other.block;
}

bool DbInputIterator::load(DbBlockView& view, uint64_t address) const {
    if (view.load(database, address, track.dataSize, readingFlags.byteSwapped) !=
        DbBlockView::kSound)
        return false;
    // Reached only by blocks that passed the checks, so a failing block keeps no page mapped.
    database->keepMapped(view.getPointer());
    return true;
}

bool DbInputIterator::moveTo(uint64_t address) {
    // Loading into a local view leaves block and currentBlock untouched when the load fails. The
    // index is never changed here; callers that need another one set it themselves.
    DbBlockView view;
    if (address == 0 || !load(view, address)) return false;
    block = std::move(view);
    currentBlock = address;
    return true;
}

// Unlike moveTo, a failure here gives up the old position: the view is emptied, so isAtEvent is
// false afterwards.
void DbInputIterator::setCurrentBlock(uint64_t address) {
    if (address == 0 || !load(block, address)) {
        block.clear();
        currentBlock = 0;
        return;
    }
    currentBlock = address;
}

// ---------------------------------------------------------------- positioning

void DbInputIterator::goToFirst() {
    if (!isValid()) return;
    setCurrentBlock(track.firstBlock);
    currentIndex = 0;
}

void DbInputIterator::goToFirstBlock() { setCurrentBlock(track.firstBlock); }

void DbInputIterator::goToLastBlock() {
    // moveTo answers false for address 0 and for a block that fails the checks, so the loop stops
    // on the last readable block.
    while (block.isLoaded() && moveTo(block.getNextAddress())) {
    }
}

void DbInputIterator::goToPrevBlock() { moveTo(block.getPrevAddress()); }

// The kept index may lie at or beyond the new block's event count; the iterator is then not at an
// event until it is positioned again.
void DbInputIterator::goToNextBlock() { moveTo(block.getNextAddress()); }

void DbInputIterator::goToLast() {
    if (!isValid()) return;
    goToLastBlock();
    // Five events give index 4. The test for an empty block keeps the unsigned subtraction from
    // wrapping around.
    currentIndex = block.getEventCount() > 0 ? block.getEventCount() - 1 : 0;
}

namespace {
// Block moves a lookup by time makes before it jumps by the block index.
constexpr uint64_t kWalkLimit = 8;
}  // namespace

bool DbInputIterator::walkBlocks(int64_t time, uint64_t limit) {
    uint64_t moves = 0;
    for (;;) {
        uint64_t next = block.getNextAddress();
        DbBlockView view;
        if (next == 0 || !load(view, next) || view.getEventCount() == 0 ||
            view.getBlockTime() > time)
            break;
        // Tested only once a further move is known to be needed, so arriving after exactly `limit`
        // moves still counts as success. On false the iterator stays at the block it has reached,
        // not where it started.
        if (moves == limit) return false;
        block = std::move(view);
        currentBlock = next;
        ++moves;
    }
    // Each forward move went to a block that starts at or before `time`, so there is nothing to
    // walk back over.
    if (moves > 0) return true;
    while (block.getBlockTime() > time) {
        uint64_t prev = block.getPrevAddress();
        DbBlockView view;
        if (prev == 0 || !load(view, prev)) break;
        if (moves == limit) return false;
        block = std::move(view);
        currentBlock = prev;
        ++moves;
    }
    return true;
}

bool DbInputIterator::jumpByIndex(int64_t time, const impl::DbBlockIndex& index) {
    if (index.empty()) return false;
    // Finds the first block that starts after `time`; the entry before it is the wanted one. With
    // block times 0, 100 and 200, time 150 finds 200 and so picks 100, while time -5 finds the
    // first entry, which has none before it, and picks the front.
    auto after = std::upper_bound(
        index.begin(), index.end(), time,
        [](int64_t t, const impl::DbBlockIndexEntry& e) { return t < e.blockTime; });
    const impl::DbBlockIndexEntry& target = after == index.begin() ? index.front() : *(after - 1);
    return target.address != currentBlock && moveTo(target.address);
}

void DbInputIterator::goToTime(int64_t time) {
    if (!isValid() || !block.isLoaded() || block.getEventCount() == 0) return;
    uint64_t startBlock = currentBlock;
    if (const impl::DbBlockIndex* index =
            database->findBlockIndex(track.firstBlock, track.dataSize)) {
        jumpByIndex(time, *index);
        walkBlocks(time, UINT64_MAX);  // blocks linked after the index was made
    } else if (!walkBlocks(time, kWalkLimit)) {
        // The limited walk gave up part of the way. An empty index leaves the iterator there, and
        // the unlimited walk below finishes the search either way.
        jumpByIndex(time, database->getBlockIndex(track.firstBlock, track.dataSize));
        walkBlocks(time, UINT64_MAX);
    }
    // An index means something only within its own block, so the old one serves as a hint only if
    // the block did not change.
    uint64_t hint = currentBlock == startBlock ? currentIndex : ~uint64_t(0);
    int64_t index = block.getEventIndex(time, DbBlockHeader::kFirstAtOrLastBefore, hint);
    currentIndex = index < 0 ? 0 : uint64_t(index);
    // Earlier blocks may end with events at the same time.
    while (currentIndex == 0 && block.getEventCount() > 0 && block.getEventTime(0) == time) {
        // Say one block holds times 90, 100, 100 and the next starts at 100. A lookup of 100 lands
        // on index 0 of the later block, then moves back to index 1 of the earlier one. A block
        // filled entirely with that time gives index 0 again, and the loop goes on.
        uint64_t prev = block.getPrevAddress();
        DbBlockView view;
        if (prev == 0 || !load(view, prev) || view.getEventCount() == 0 ||
            view.getEventTime(view.getEventCount() - 1) != time)
            break;
        block = std::move(view);
        currentBlock = prev;
        index = block.getEventIndex(time, DbBlockHeader::kFirstAtOrLastBefore);
        currentIndex = index < 0 ? 0 : uint64_t(index);
    }
}

void DbInputIterator::goToLastAtOrBefore(int64_t time) {
    goToTime(time);
    // goToTime ended on an event at another time, so no event at `time` was found and its position
    // is already the answer.
    if (!canGet() || block.getEventTime(currentIndex) != time) return;
    for (;;) {
        int64_t index = block.getEventIndex(time, DbBlockHeader::kLastAtOrFirstAfter);
        if (index >= 0 && uint64_t(index) >= currentIndex) currentIndex = uint64_t(index);
        // An event that follows in this block has a later time, so the search is over. Only when
        // the block ends with `time` can the next block continue it.
        if (currentIndex + 1 < block.getEventCount()) return;
        uint64_t next = block.getNextAddress();
        DbBlockView view;
        if (next == 0 || !load(view, next) || view.getEventCount() == 0 ||
            view.getEventTime(0) != time)
            return;
        block = std::move(view);
        currentBlock = next;
        currentIndex = 0;
    }
}

bool DbInputIterator::goNext() {
    if (!block.isLoaded()) return false;
    if (currentIndex + 1 < block.getEventCount()) {
        ++currentIndex;
        return true;
    }
    block.refreshEventCount();  // a writer of this process may have added events
    if (currentIndex + 1 < block.getEventCount()) {
        ++currentIndex;
        return true;
    }
    if (!moveTo(block.getNextAddress())) return false;
    // The old index belongs to the block just left.
    currentIndex = 0;
    return true;
}

bool DbInputIterator::goPrev() {
    if (currentIndex > 0) {
        --currentIndex;
        return true;
    }
    if (!block.isLoaded() || !moveTo(block.getPrevAddress())) return false;
    currentIndex = block.getEventCount() > 0 ? block.getEventCount() - 1 : 0;
    return true;
}

bool DbInputIterator::goNext(DbEventConsumer& consumer) {
    if (!isValid()) return false;
    bool moved = goNext();
    if (moved && isValid()) getEvent(consumer);
    return moved;
}

bool DbInputIterator::goPrev(DbEventConsumer& consumer) {
    if (!isValid()) return false;
    bool moved = goPrev();
    if (moved && isValid()) getEvent(consumer);
    return moved;
}

// ---------------------------------------------------------------- reading

bool DbInputIterator::canGet() const { return isValid() && isAtEvent(); }

void DbInputIterator::getEvent(DbEventConsumer& consumer) const {
    if (isValid() && isAtEvent()) block.getEvent(currentIndex, consumer);
}

uint64_t DbInputIterator::getEventCountInRange(const DbInputIterator& from,
                                               const DbInputIterator& to) {
    if (!from.canGet() || !to.canGet()) return 0;
    // Later blocks of a chain lie at higher addresses, so comparing addresses gives the order of
    // the blocks.
    if (to.currentBlock < from.currentBlock) return 0;
    if (to.currentBlock == from.currentBlock)
        return to.currentIndex > from.currentIndex ? to.currentIndex - from.currentIndex : 0;
    // Counts the event at `from` itself. From index 7 of 10 events, across a block of 20, to index
    // 4 gives 3 + 20 + 4 = 27.
    uint64_t sum = from.block.getEventCount() - from.currentIndex;
    DbBlockView view = from.block;
    for (;;) {
        uint64_t next = view.getNextAddress();
        // Passing the address of `to` without meeting it means its block is not on this chain.
        if (next == 0 || next > to.currentBlock) return 0;
        if (next == to.currentBlock) return sum + to.currentIndex;
        DbBlockView following;
        if (!from.load(following, next)) return 0;
        sum += following.getEventCount();
        view = std::move(following);
    }
}

_jyx_telva_utl::String DbInputIterator::getString(int64_t reference) {
    return database == nullptr ? _jyx_telva_utl::String() : database->getString(reference);
}

_jyx_telva_utl::BitSet DbInputIterator::getBitSet(int64_t reference) {
    return database == nullptr ? _jyx_telva_utl::BitSet() : database->fetchBitSet(reference);
}

_jyx_telva_utl::ScLogicSet DbInputIterator::getScLogicSet(int64_t reference) {
    return database == nullptr ? _jyx_telva_utl::ScLogicSet()
                               : database->fetchScLogicSet(reference);
}

}  // namespace wave_db
}  // namespace _jyx_telva_v2
