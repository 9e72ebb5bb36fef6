#include "analog_db/read/TreeWalker.h"

#include <cstring>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/BlockRoom.h"
#include "analog_db/Dispatchers.h"
#include "analog_db/format/BlockInflator.h"
#include "storage/zlib/WholeBufferZlib.h"
#include "utl/FixedWidth.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;

// ---------------------------------------------------------------------------
// The walker's blocks

// The blocks of one database that the walkers of one tree keep (a reader
// and its helpers share them): the node tables of internal blocks keyed by
// (address, kind) and decompressed stored leaf blocks keyed by address, made
// in the room of the database's readers (analog_db/BlockRoom.h). The caches
// take lookups from several threads.
class TreeWalker::BlockMemory {
  public:
    typedef _jyx_telva_utl::Cache<uint64_t, ByteBlock> StoredBlocks;

    explicit BlockMemory(AnalogDatabase* database)
        : database(database),
          room(database->getReadDispatcher() != nullptr
                   ? database->getReadDispatcher()->blockRoom.get()
                   : nullptr),
          tables(kBlockMemory, nullptr),
          stored(kBlockMemory, nullptr) {}

    AnalogDatabase* const database;
    // Declared first: its blocks go with the caches below.
    BlockRoomHandle room;
    AnalogDatabase::BlockCache tables;
    StoredBlocks stored;
};

// One walker's way into its block memory: what is missing is read through
// the walker.
class TreeWalker::Blocks final {
  public:
    // Inflates a stored internal block read by the walker, as the
    // database's block creator does, and keeps its node table.
    class NodeTableCreator : public AnalogDatabase::BlockCache::DataCreator {
      public:
        NodeTableCreator(AnalogDatabase* database, TreeWalker* walker, BlockRoom* room)
            : database(database), walker(walker), room(room) {}
        ByteBlock createData(const AnalogDatabase::BlockKey& key) override {
            const _jyx_telva_flavor::FlavorRegistry* registry = database->getRegistry();
            if (key.address == 0 || registry == nullptr) return ByteBlock();
            const unsigned char* bytes;
            uint32_t length;
            if (!walker->readRecord(key.address, bytes, length, walker->internalRecordGuess) ||
                length == 0)
                return ByteBlock();
            // The inflated block only lives until its table is made: on the
            // heap, where the next one reuses its memory.
            ByteBlock inflated =
                BlockInflator::inflateStoredBlock(*registry, key.kind, bytes, length);
            return NodeTable::make(*registry, key.kind, key.address, inflated.getData(),
                                   inflated.getLength(), walker->getNodeLayout(), room);
        }

      private:
        AnalogDatabase* database;
        TreeWalker* walker;
        BlockRoom* room;
    };

    // Decompresses a stored block through the walker.
    class StoredBlockCreator : public BlockMemory::StoredBlocks::DataCreator {
      public:
        StoredBlockCreator(TreeWalker* walker, BlockRoom* room) : walker(walker), room(room) {}
        // Straight into a block of the tree's leaf size, followed by the
        // reader's notes: a stored block of another size is damage either
        // way.
        ByteBlock createData(const uint64_t& address) override {
            uint32_t size = walker->leafSize;
            if (size == 0 || size > kLargestStoredBlock) return ByteBlock();
            ByteBlock block = ByteBlock::zeroFilled(size + walker->getNotesSize(), room);
            if (walker->readStoredBlock(address, block.getWritableData(), size) != size)
                return ByteBlock();
            walker->noteStoredBlock(block.getWritableData(), size);
            return block;
        }

      private:
        TreeWalker* walker;
        BlockRoom* room;
    };

    Blocks(const std::shared_ptr<BlockMemory>& memory, TreeWalker* walker)
        : memory(memory),
          tableCreator(memory->database, walker, memory->room.get()),
          storedCreator(walker, memory->room.get()) {}

    // The node table of the internal block of kind `s` at `address`; null
    // when it cannot be read or is damaged.
    ByteBlock getNodeTable(uint64_t address, SpiceIndex s) {
        if (address == 0) return ByteBlock();
        return memory->tables.get(AnalogDatabase::BlockKey{address, s}, tableCreator);
    }
    // The decompressed stored block at `address`; null when it cannot be
    // read.
    ByteBlock getStoredBlock(uint64_t address) {
        return memory->stored.get(address, storedCreator);
    }

    const std::shared_ptr<BlockMemory> memory;

  private:
    NodeTableCreator tableCreator;
    StoredBlockCreator storedCreator;
};

void TreeWalker::shareBlocksOf(TreeWalker& other, AnalogDatabase* database) {
    if (database == nullptr) return;
    if (!other.blocks || other.blocks->memory->database != database)
        other.blocks.reset(new Blocks(std::make_shared<BlockMemory>(database), &other));
    blocks.reset(new Blocks(other.blocks->memory, this));
}

// ---------------------------------------------------------------------------
// Frames

TreeWalker::NodeData::NodeData(TreeWalker& walker, const NodeRef& node, uint64_t length,
                               bool leftOrRoot)
    : node(node),
      length(length),
      leftOrRoot(leftOrRoot),
      walker(&walker),
      previous(walker.currentNodeData) {
    walker.currentNodeData = this;
}

TreeWalker::NodeData::~NodeData() {
    walker->currentNodeData = previous;
    if (item)
        walker->afterPopItem();
    else if (node)
        walker->afterPopNode(node, length, leftOrRoot);
}

// ---------------------------------------------------------------------------
// Hooks of the base

TreeWalker::TreeWalker()
    : segmenter(nullptr),
      mapping(nullptr),
      leafSize(0),
      currentNodeData(nullptr),
      position(0),
      remaining(0),
      leafKind(0),
      internalKind(0),
      damaged(false),
      damageOffset(0) {}

TreeWalker::~TreeWalker() {}

bool TreeWalker::getParentNodeRecord(const unsigned char*& record) {
    record = nullptr;
    const NodeData* parent = getCurrentNodeData();
    if (parent == nullptr || !parent->node) return true;
    unsigned k = parent->node.position;
    if (k == 0 || k >= kFirstSlot) {
        markDamaged();
        return false;
    }
    record = NodeTable::getRecord(parent->node.table, k);
    return true;
}

bool TreeWalker::onStart(const FlavorRef<Tree>&) { return true; }
void TreeWalker::beforePushNode(const NodeRef&, uint64_t, bool) {}
void TreeWalker::afterPopNode(const NodeRef&, uint64_t, bool) {}
const NodeTable::Layout& TreeWalker::getNodeLayout() const {
    static const NodeTable::Layout none = {nullptr, 0, nullptr, 0};
    return none;
}
uint32_t TreeWalker::getLeafNotesSize() const { return 0; }
void TreeWalker::noteLeafBlock(const unsigned char*, unsigned, unsigned char*) const {}
void TreeWalker::beforeReadLeafBlock(const unsigned char*, const unsigned char*, unsigned, unsigned,
                                     const ItemLengths&, bool) {}
void TreeWalker::beforePushItem(const unsigned char*, unsigned, uint64_t) {}
void TreeWalker::afterPopItem() {}

bool TreeWalker::onConsumeItems(const unsigned char* block, unsigned first, unsigned last,
                                const ItemLengths& lengths) {
    for (unsigned j = first; j < last; ++j) {
        beforePushItem(block, j, lengths[j]);
        NodeData frame(*this, NodeRef(), lengths[j], (j & 1) == 0);
        frame.item = true;
        if (!onConsumeCurrentNode()) return false;
    }
    return true;
}
bool TreeWalker::onConsumeCurrentNode() { return true; }
bool TreeWalker::onPartialConsumeCurrentNode(uint64_t, uint64_t) { return true; }
bool TreeWalker::onSegmentDone() { return segmenter->segmentDone(); }

// ---------------------------------------------------------------------------
// Walks

bool TreeWalker::walkTree(Segmenter& s, AnalogDatabase* database, const String& descriptor) {
    if (database == nullptr) return false;
    const TreeHeaderTable* table = database->getTreeHeaderTable();
    if (table == nullptr) return false;
    auto record = table->getRecord(descriptor, database);
    if (!record) return false;
    auto data = record->getTreeData(database);
    if (!data) return false;
    FlavorRef<Tree> tree = database->makeTreeView<Tree>(data.getAddress());
    if (!tree || tree->getTreeData() == nullptr) return false;
    walkTree(s, tree);
    return true;
}

TreeWalker::WalkStatus TreeWalker::walkTree(Segmenter& s, const FlavorRef<Tree>& tree) {
    if (!tree || tree->getTreeData() == nullptr) return WalkEnded;
    segmenter = &s;
    currentNodeData = nullptr;
    damaged = false;
    damageOffset = 0;
    mapping = tree->implementationData.mapping;
    // Blocks are read only from a database (no other mapping gives them).
    AnalogDatabase* database = dynamic_cast<AnalogDatabase*>(mapping);
    if (database != nullptr && (!blocks || blocks->memory->database != database))
        blocks.reset(new Blocks(std::make_shared<BlockMemory>(database), this));
    if (!onStart(tree)) return damaged ? WalkDamaged : WalkStopped;
    if (!s.hasSegment() || !update()) return WalkEnded;

    const TreeData* data = tree->getTreeData();
    uint64_t first = data->getFirstTime();
    uint64_t end = data->getEndTime();
    uint64_t rootAddress = data->getRootAddress();
    if (rootAddress == 0 || data->getItemCount() == 0) return WalkEnded;
    if (end < first || database == nullptr) return WalkDamaged;
    // Until a block below names its own address, the damage is the root's.
    damageOffset = rootAddress;
    leafKind = data->getLeafBlockKind();
    internalKind = data->getInternalBlockKind();
    nodeKind = data->getNodeKind();
    leafSize = data->getLeafPrimarySize();
    unsigned rootLevel = data->getRootLevel();
    if (rootLevel > kMaxLevels) return WalkDamaged;
    uint32_t rootKind = uint32_t(data->getRootKind());
    if (rootKind != (rootLevel == 0 ? leafKind : internalKind)) return WalkDamaged;

    Place root;
    if (!enterBlock(rootAddress, rootLevel, root)) return WalkDamaged;

    bool treeDone = false;
    for (;;) {
        Result r;
        if (!treeDone && position >= first && position <= end) {
            r = walkNodeSubtree(root, first, end - first, true);
            if (r == Continue) treeDone = true;
        } else if (position < first) {
            uint64_t gap = first - position;
            r = consumeEmptyTime(gap < remaining ? gap : remaining);
        } else {
            r = consumeEmptyTime(remaining);
        }
        if (r == Stop) return WalkStopped;
        if (r == Damaged || damaged) return WalkDamaged;
        if (r == Reposition) treeDone = false;
    }
}

bool TreeWalker::update() {
    for (;;) {
        uint64_t length = segmenter->getSegmentLength();
        if (length != 0) {
            remaining = length;
            position = segmenter->getSegmentTime();
            return true;
        }
        if (!onSegmentDone() || !segmenter->procede()) return false;
    }
}

TreeWalker::Result TreeWalker::finishSegment() {
    uint64_t expected = position;
    if (!onSegmentDone() || !segmenter->procede() || !update()) return Stop;
    return position == expected ? Continue : Reposition;
}

TreeWalker::Result TreeWalker::consumeEmptyTime(uint64_t t) {
    position += t;
    remaining -= t;
    if (remaining != 0) return Continue;
    return finishSegment();
}

TreeWalker::Result TreeWalker::walkItem(uint64_t start, uint64_t length) {
    if (length == 0) return onConsumeCurrentNode() ? Continue : Stop;
    uint64_t end = start + length;
    while (position < end) {
        uint64_t offset = position - start;
        uint64_t rest = end - position;
        uint64_t take = rest < remaining ? rest : remaining;
        bool go = offset == 0 && take == length ? onConsumeCurrentNode()
                                                : onPartialConsumeCurrentNode(offset, take);
        if (!go) return Stop;
        position += take;
        remaining -= take;
        if (remaining == 0) {
            Result r = finishSegment();
            if (r != Continue) return r;
        }
    }
    return Continue;
}

TreeWalker::Result TreeWalker::walkNodeSubtree(const Place& place, uint64_t start, uint64_t length,
                                               bool leftOrRoot) {
    if (place.leaf != 0) return walkLeafBlock(place.leaf, start, length, leftOrRoot);
    beforePushNode(place.node, length, leftOrRoot);
    NodeData frame(*this, place.node, length, leftOrRoot);
    if (damaged) return Damaged;
    unsigned k = place.node.position;
    if (k >= kFirstSlot && !place.whole) return Damaged;  // slots are resolved or whole

    // An internal node: whole when it ends before the segment does.
    if (place.whole || (position == start && length < remaining)) {
        if (!onConsumeCurrentNode()) return Stop;
        position += length;
        remaining -= length;
        return Continue;
    }
    const unsigned char* table = place.node.table;
    unsigned right = 2 * k + 1;
    bool hasRight = isActivePosition(right, NodeTable::getItemCount(table));
    uint64_t leftLength = length;
    if (hasRight) {
        leftLength = NodeTable::getLeftLength(table, k);
        if (leftLength > length) return damagedAt(NodeTable::getAddress(table));
    }
    if (position <= start + leftLength) {
        Result r = walkChild(place, 2 * k, start, leftLength, true);
        if (r != Continue) return r;
    }
    if (hasRight) return walkChild(place, right, start + leftLength, length - leftLength, false);
    return Continue;
}

TreeWalker::Result TreeWalker::walkChild(const Place& parent, unsigned c, uint64_t start,
                                         uint64_t length, bool leftOrRoot) {
    Place child;
    child.level = parent.level;
    child.node.table = parent.node.table;
    child.node.position = c;
    if (c >= kFirstSlot) {
        if (position == start && length < remaining) {
            // A child block taken whole: no need to read it.
            child.whole = true;
        } else if (!makeChildRoot(parent.node.table, parent.level, c - kFirstSlot, child)) {
            return Damaged;
        }
    }
    return walkNodeSubtree(child, start, length, leftOrRoot);
}

void TreeWalker::noteStoredBlock(unsigned char* block, uint32_t size) const {
    if (size < StoredBlockHead::kSize) return;
    unsigned n = StoredBlockHead::getItemCount(block);
    if (n == 0 || n > kMaxItems) return;
    LengthNotes notes = {};
    for (unsigned j = 0; j + 1 < n; ++j) {
        uint64_t length = StoredBlockHead::getTimeLength(block, j);
        uint64_t& chunk = notes.chunks[j / kLengthChunk];
        chunk = __builtin_add_overflow(chunk, length, &chunk) ? UINT64_MAX : chunk;
        if (__builtin_add_overflow(notes.total, length, &notes.total)) {
            notes.total = UINT64_MAX;
            notes.overflow = 1;
        }
    }
    std::memcpy(block + size, &notes, sizeof notes);
    if (getLeafNotesSize() != 0) noteLeafBlock(block, n, block + size + sizeof notes);
}

TreeWalker::Result TreeWalker::walkLeafBlock(uint64_t address, uint64_t start, uint64_t length,
                                             bool leftOrRoot) {
    uint32_t notesSize = getNotesSize();
    ByteBlock stored = blocks->getStoredBlock(address);
    if (stored.isNull() || stored.getLength() != leafSize + notesSize) return damagedAt(address);
    const unsigned char* b = stored.getData();
    unsigned n = StoredBlockHead::getItemCount(b);
    if (n == 0 || n > kMaxItems || StoredBlockHead::getBlockClass(b) != nodeKind)
        return damagedAt(address);
    LengthNotes notes;
    std::memcpy(&notes, b + leafSize, sizeof notes);
    // The items but the last must fit into the block's length (item by
    // item: their lengths are not negative); the last takes the rest.
    if (notes.overflow != 0 || notes.total > length) return damagedAt(address);
    const ItemLengths lengths(b, n - 1, length - notes.total);
    uint64_t end = start + length;
    // Moves j (at s) past the items that `passesItem(start, length)`
    // accepts one after the other: at a chunk's first item (never the last
    // item's chunk), when `passes(start, chunk length)` holds every item of
    // the chunk passes, and the chunk goes at once.
    auto scan = [&](unsigned& j, uint64_t& s, auto passes, auto passesItem) {
        for (;;) {
            if (j % kLengthChunk == 0 && j + kLengthChunk < n &&
                passes(s, notes.chunks[j / kLengthChunk])) {
                s += notes.chunks[j / kLengthChunk];
                j += kLengthChunk;
            } else if (j < n && passesItem(s, lengths[j])) {
                s += lengths[j++];
            } else {
                return;
            }
        }
    };
    // Items that end before the position, or at it after starting before
    // it, are behind the walk; a chunk that ends before it is.
    unsigned first = 0;
    uint64_t s = start;
    scan(
        first, s, [&](uint64_t from, uint64_t chunk) { return chunk < position - from; },
        [&](uint64_t from, uint64_t itemLength) {
            uint64_t e = from + itemLength;
            return e < position || (e == position && from < position);
        });
    beforeReadLeafBlock(b, b + leafSize + sizeof notes, n, first, lengths, leftOrRoot);
    if (damaged) return Damaged;
    for (unsigned j = first; j < n;) {
        uint64_t itemLength = lengths[j];
        uint64_t e = s + itemLength;
        if (s == position) {
            // The items from here that the segment holds whole, at once;
            // items at the segment's end belong to the next segment.
            uint64_t segmentEnd = position + remaining;
            unsigned k = j;
            uint64_t t = s;
            if (end < segmentEnd) {
                // The rest of the block ends inside the segment.
                k = n;
                t = end;
            }
            scan(
                k, t, [&](uint64_t from, uint64_t chunk) { return chunk < segmentEnd - from; },
                [&](uint64_t from, uint64_t itemLength) {
                    return from < segmentEnd && itemLength <= segmentEnd - from;
                });
            if (k > j) {
                if (!onConsumeItems(b, j, k, lengths)) return Stop;
                remaining -= t - position;
                position = t;
                s = t;
                j = k;
                if (remaining == 0) {
                    Result r = finishSegment();
                    if (r != Continue) return r;
                }
                continue;
            }
        }
        beforePushItem(b, j, itemLength);
        Result r;
        {
            NodeData frame(*this, NodeRef(), itemLength, (j & 1) == 0);
            frame.item = true;
            if (damaged) return Damaged;
            r = walkItem(s, itemLength);
        }
        if (r != Continue) return r;
        s = e;
        ++j;
    }
    return Continue;
}

bool TreeWalker::readRecord(uint64_t address, const unsigned char*& bytes, uint32_t& length,
                            uint32_t& guess) {
    if ((address & _jyx_telva_utl::filedb::FileDbFileMapping::kMemoryBit) != 0) {
        // Records of a read-only database's in-memory copies (the blocks its
        // completed trees gained at the open).
        _jyx_telva_utl::filedb::FileDbByteBlockPointer record(mapping, address);
        if (!record) return false;
        length = record.getLength();
        recordBuffer.assign(record.getBytes(), record.getBytes() + length);
        bytes = recordBuffer.data();
        return true;
    }
    // Read from the file (a byte-block record: a 32-bit length, then the
    // bytes) rather than through the pages mapped for the header and the
    // tree records: one read instead of a page fault for every page the
    // block spans. A read that comes short (the file ends inside the record,
    // or was cut while it is read) leaves the record unread: never a mapped
    // page past the end of the file.
    if (guess < kLeastRecordGuess || guess > kRecordGuess) guess = kRecordGuess;
    uint32_t asked = guess;
    if (recordBuffer.size() < asked) recordBuffer.resize(asked);
    uint32_t n = mapping->rawRead(address, recordBuffer.data(), asked);
    if (n < 4) return false;
    length = _jyx_telva_utl::fixed_width::load<uint32_t>(recordBuffer.data());
    if (length > kLargestRecord) return false;
    // The next record of its kind is read about as long as this one, with
    // room to spare: no more bytes copied than it takes.
    uint32_t next =
        (length + 4 + length / 4 + kLeastRecordGuess - 1) / kLeastRecordGuess * kLeastRecordGuess;
    guess = next < kRecordGuess ? next : kRecordGuess;
    if (uint64_t(length) + 4 > n) {
        if (n < asked) return false;  // the file ends inside it
        recordBuffer.resize(size_t(length) + 4);
        uint32_t more = length + 4 - n;
        if (mapping->rawRead(address + n, recordBuffer.data() + n, more) != more) return false;
    }
    bytes = recordBuffer.data() + 4;
    return true;
}

uint32_t TreeWalker::readStoredBlock(uint64_t address, unsigned char* out, uint32_t capacity) {
    const unsigned char* bytes;
    uint32_t length;
    if (!readRecord(address, bytes, length, leafRecordGuess) || length == 0) return 0;
    size_t size = 0;
    if (!_jyx_telva_pure_zlib::inflateStreams(bytes, length, out, capacity, size)) return 0;
    return uint32_t(size);
}

// ---------------------------------------------------------------------------
// Navigation with checks

ByteBlock TreeWalker::getNodeTable(uint64_t address) {
    return blocks->getNodeTable(address, SpiceIndex(internalKind));
}

bool TreeWalker::enterBlock(uint64_t address, unsigned level, Place& out) {
    for (;;) {
        if (level == 0) {
            // Leaf blocks are read in their stored form when walked.
            out.node = NodeRef();
            out.level = 0;
            out.leaf = address;
            return true;
        }
        damageOffset = address;
        ByteBlock table = getNodeTable(address);
        if (table.isNull()) return false;
        const unsigned char* t = table.getData();
        if (NodeTable::getNodeClass(t) != nodeKind) return false;
        unsigned root = ROOT_NODE_POSITIONS[NodeTable::getItemCount(t)];
        if (root < kFirstSlot) {
            out.node.table = t;
            out.node.position = root;
            out.level = level;
            out.held = std::move(table);
            return true;
        }
        // A block of one child: it starts in the child.
        uint64_t child = NodeTable::getChildAddress(t, root - kFirstSlot);
        --level;
        if (child == 0 || NodeTable::getChildClass(t) != (level == 0 ? leafKind : internalKind))
            return false;
        address = child;
    }
}

bool TreeWalker::makeChildRoot(const unsigned char* table, unsigned level, unsigned j, Place& out) {
    // A child that cannot be had is damage of the block naming it.
    damageOffset = NodeTable::getAddress(table);
    if (level == 0 || j >= NodeTable::getItemCount(table)) return false;
    uint64_t address = NodeTable::getChildAddress(table, j);
    unsigned childLevel = level - 1;
    if (address == 0 ||
        NodeTable::getChildClass(table) != (childLevel == 0 ? leafKind : internalKind))
        return false;
    return enterBlock(address, childLevel, out);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
