#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "analog_db/BlockRoom.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using _jyx_telva_utl::ByteBlock;

// Slots of a room, every one still out given back when this goes (a room
// goes only once all its slots are back).
class Slots {
  public:
    explicit Slots(BlockRoom* room) : room(room) {}
    ~Slots() {
        for (auto& out : taken) room->giveRoom(out.first, out.second);
    }
    // A slot of `size`; a fresh one must read as zero.
    unsigned char* take(unsigned size) {
        bool zeroed = false;
        void* p = room->takeRoom(size, zeroed);
        if (p == nullptr) return nullptr;
        if (zeroed)
            for (unsigned i = 0; i < size; ++i)
                if (static_cast<unsigned char*>(p)[i] != 0) {
                    ADD_FAILURE() << "fresh room not zero";
                    break;
                }
        taken.emplace_back(p, size);
        return static_cast<unsigned char*>(p);
    }
    void giveBack(void* p) {
        for (size_t i = 0; i < taken.size(); ++i)
            if (taken[i].first == p) {
                room->giveRoom(p, taken[i].second);
                taken.erase(taken.begin() + long(i));
                return;
            }
        ADD_FAILURE() << "not taken";
    }

  private:
    BlockRoom* room;
    std::vector<std::pair<void*, unsigned>> taken;
};

TEST(BlockRoomTest, SlotsOfOneSizeAreReusedAndSizesKeepApart) {
    BlockRoomHandle handle;
    BlockRoom* room = handle.get();
    Slots slots(room);
    EXPECT_EQ(nullptr, slots.take(0));
    EXPECT_EQ(nullptr, slots.take(BlockRoom::kLargestSlot + 1));
    EXPECT_EQ(0u, room->getMappedBytes());

    unsigned char* a = slots.take(27704);
    unsigned char* b = slots.take(27700);  // the same slot size once rounded
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16);
    EXPECT_EQ(27712, b - a);
    std::memset(a, 1, 27704);
    std::memset(b, 2, 27700);
    unsigned char* leaf = slots.take(2584);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(2 * BlockRoom::kFirstChunk, room->getMappedBytes());

    slots.giveBack(a);
    EXPECT_EQ(a, slots.take(27700)) << "a slot given back is taken first";
    EXPECT_NE(a, slots.take(2584));
    slots.giveBack(leaf);
    EXPECT_EQ(leaf, slots.take(2590));
}

TEST(BlockRoomTest, TheEndOfAChunkServesSmallerSlots) {
    BlockRoomHandle handle;
    BlockRoom* room = handle.get();
    Slots slots(room);
    unsigned char* first = slots.take(40000);
    ASSERT_NE(nullptr, first);
    // 25,536 bytes of the first chunk are left when the second slot needs a
    // new chunk; smaller slots come from them before any other chunk.
    ASSERT_NE(nullptr, slots.take(40000));
    EXPECT_EQ(BlockRoom::kFirstChunk * 3, room->getMappedBytes());
    for (int i = 0; i < 9; ++i) {
        unsigned char* small = slots.take(2584);
        ASSERT_NE(nullptr, small);
        EXPECT_EQ(first + 40000 + 2592 * i, small) << i;
        std::memset(small, 3, 2584);
    }
    EXPECT_EQ(BlockRoom::kFirstChunk * 3, room->getMappedBytes());
    // Trimming leaves the slots handed out as they are.
    room->trim();
    EXPECT_EQ(3, first[40000 + 2592 * 8 + 2583]);
    // The tenth no longer fits.
    slots.take(2584);
    EXPECT_EQ(BlockRoom::kFirstChunk * 4, room->getMappedBytes());
}

TEST(BlockRoomTest, ARoomThatGoesLeavesItsChunksToTheNextOne) {
    unsigned char* first;
    {
        BlockRoomHandle handle;
        Slots slots(handle.get());
        first = slots.take(40000);
        ASSERT_NE(nullptr, first);
        std::memset(first, 7, 40000);
    }
    BlockRoomHandle handle;
    bool zeroed = true;
    void* again = handle.get()->takeRoom(40000, zeroed);
    EXPECT_EQ(first, again) << "the chunk of the room that went";
    EXPECT_FALSE(zeroed) << "used memory passed off as zero";
    handle.get()->giveRoom(again, 40000);
    // A block made there reads as zero all the same.
    ByteBlock block = ByteBlock::zeroFilled(40000 - 16, handle.get());
    ASSERT_EQ(first + 16, block.getData());
    for (unsigned i = 0; i < block.getLength(); ++i) ASSERT_EQ(0, block.getData()[i]) << i;
}

TEST(BlockRoomTest, ChunksDoubleUpToHugePagesAlignedToTheirSize) {
    BlockRoomHandle handle;
    BlockRoom* room = handle.get();
    Slots taken(room);
    std::set<void*> slots;
    // 64 KiB + 128 KiB + ... + 2 MiB, then 2 MiB chunks.
    const unsigned slot = 32768;
    size_t before = 0;
    std::vector<size_t> chunks;
    for (int i = 0; i < 200; ++i) {
        void* p = taken.take(slot);
        ASSERT_NE(nullptr, p);
        EXPECT_TRUE(slots.insert(p).second) << "a slot handed out twice";
        std::memset(p, i, slot);
        if (room->getMappedBytes() != before) {
            chunks.push_back(room->getMappedBytes() - before);
            before = room->getMappedBytes();
            if (chunks.back() == BlockRoom::kLargestChunk) {
                EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % BlockRoom::kLargestChunk);
            }
        }
    }
    // 200 slots of 32 KiB: 6.25 MiB.
    EXPECT_EQ((std::vector<size_t>{64 << 10, 128 << 10, 256 << 10, 512 << 10, 1 << 20, 2 << 20,
                                   2 << 20, 2 << 20}),
              chunks);
}

TEST(BlockRoomTest, TheRoomOutlivesItsOwnerWhileBlocksAreHeld) {
    std::vector<ByteBlock> blocks;
    {
        BlockRoomHandle handle;
        for (unsigned i = 0; i < 100; ++i) {
            blocks.push_back(ByteBlock::zeroFilled(1000 + i, handle.get()));
            blocks.back().getWritableData()[999] = (unsigned char)i;
        }
    }
    // The owner has let go; the blocks still hold the room, from any thread.
    for (unsigned i = 0; i < 100; ++i) {
        ASSERT_EQ(1000 + i, blocks[i].getLength());
        EXPECT_EQ(i, blocks[i].getData()[999]);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&blocks, t] {
            for (size_t i = size_t(t); i < blocks.size(); i += 4) blocks[i] = ByteBlock();
        });
    for (std::thread& t : threads) t.join();
}

TEST(BlockRoomTest, SlotsGivenBackByOtherThreadsWhileTaking) {
    BlockRoomHandle handle;
    BlockRoom* room = handle.get();
    std::vector<ByteBlock> made;
    std::thread giver;
    for (int round = 0; round < 20; ++round) {
        std::vector<ByteBlock> batch;
        for (int i = 0; i < 200; ++i) batch.push_back(ByteBlock::zeroFilled(2568, room));
        if (giver.joinable()) giver.join();
        giver = std::thread([old = std::move(batch)]() mutable { old.clear(); });
    }
    giver.join();
    // Never more than about three batches at once.
    EXPECT_LE(room->getMappedBytes(), size_t(4) << 20);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
