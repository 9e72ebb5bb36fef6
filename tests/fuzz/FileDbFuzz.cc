// Fuzz target: the paged file database opened read-only, and its stored
// records read (storage/filedb/FileDb.h, FileDbPointer.h, FileDbList.h).
//
// Input: the bytes of a database file. Addresses 0 to 7 are reserved and
// never read as a record, so byte 0 also chooses the layout of the file:
//   0      the file is the input;
//   else   the first min(size, 1024) bytes start the file and the rest (the
//          tail) is placed to end near the end of page 0: at 1 MiB - 8 *
//          byte 1, zeros between; records in the tail then meet the end of
//          page 0.
//
// The client's header (from address 456) is read as the analysis database
// reads its own: a list head at 456 (20 bytes, storage/filedb/FileDbList.h), then
// value words from 480 on. Each value word is read as every kind of stored
// value (string, bit set, logic-value set, byte block, list chunk, raw
// record), and what reads back is stored again in the mapping's memory and
// must read back equal. The list is copied into memory with the deep copier
// (as the analysis database copies its tree headers), and also appended to
// the file's own, possibly damaged, head. Finally the mapping is unloaded and
// loaded again.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "storage/filedb/FileDb.h"
#include "storage/filedb/FileDbList.h"
#include "utl/Exception.h"

using _jyx_telva_utl::BitSet;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ScLogicSet;
using _jyx_telva_utl::String;
using namespace _jyx_telva_utl::filedb;

namespace {

constexpr uint64_t kClientHeader = 8 + FileDbHeader::kSize;  // 456
constexpr uint64_t kListHead = kClientHeader;
constexpr uint64_t kFirstWord = kClientHeader + 24;  // 480
constexpr unsigned kMaxWords = 40;
constexpr uint64_t kPage0End = 1u << 20;
constexpr size_t kHeadPart = 1024;

// A 32-byte list record: a value word naming a string, then plain bytes.
struct Record {
    uint64_t name;
    unsigned char rest[24];

    void deepCopy(FileDbFileMapping* target, Record& destination) const {
        destination.name = target->writeString(source->getString(int64_t(name)));
        std::memcpy(destination.rest, rest, sizeof rest);
    }
    static FileDbFileMapping* source;
};
FileDbFileMapping* Record::source = nullptr;
using List = FileDbSList<Record>;

// Sums bytes so that every byte a reader hands out is really read.
volatile unsigned sink;
void touch(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += b[i];
    sink = sink + s;
}

bool sameLogicSet(const ScLogicSet& a, const ScLogicSet& b) {
    if (a.getValueCount() != b.getValueCount()) return false;
    size_t bytes = (2 * size_t(a.getValueCount()) + 7) / 8;
    if (bytes == 0) return true;
    if (a.getValues() == nullptr || b.getValues() == nullptr) return a.getValues() == b.getValues();
    return std::memcmp(a.getValues(), b.getValues(), bytes) == 0;
}

// Reads `word` as each kind of stored value; stores what it read in the
// mapping and reads it back.
void readWord(FileDbFileMapping& db, uint64_t word) {
    FileDbPointer<void> raw = db.access(word);
    if (raw) {
        // The whole readable range must really be there.
        touch(raw.getMemory(), 1);
        touch(static_cast<char*>(raw.getMemory()) + raw.getAvailable() - 1, 1);
    }

    String text = db.getString(int64_t(word));
    if (!text.isNull()) {
        touch(text.c_str(), text.length());
        if (int64_t(word) < 0) V2_FUZZ_CHECK(text.length() <= 7);
        String again = db.getString(int64_t(db.writeString(text)));
        V2_FUZZ_CHECK(!again.isNull() && again.length() == text.length() &&
                      std::memcmp(again.c_str(), text.c_str(), text.length()) == 0);
    }

    BitSet bits = db.getBitSet(int64_t(word));
    if (bits.getBits() != nullptr) {
        touch(bits.getBits(), (size_t(bits.getBitCount()) + 7) / 8);
        BitSet again = db.getBitSet(int64_t(db.writeBitSet(bits)));
        V2_FUZZ_CHECK(again == bits);
    }

    ScLogicSet logic = db.getScLogicSet(int64_t(word));
    if (logic.getValues() != nullptr) {
        touch(logic.getValues(), (2 * size_t(logic.getValueCount()) + 7) / 8);
        ScLogicSet again = db.getScLogicSet(int64_t(db.writeScLogicSet(logic)));
        V2_FUZZ_CHECK(sameLogicSet(again, logic));
    }

    FileDbByteBlockPointer block(&db, word);
    if (block) {
        V2_FUZZ_CHECK(uint64_t(block.getLength()) + 4 <= block.getAvailable());
        ByteBlock copy = block.getByteBlock();
        touch(copy.getData(), copy.getLength());
        uint64_t stored = db.writeByteBlock(copy);
        FileDbByteBlockPointer again(&db, stored);
        V2_FUZZ_CHECK((copy.getLength() == 0) == !again);
        if (again) {
            V2_FUZZ_CHECK(again.getLength() == copy.getLength() &&
                          std::memcmp(again.getBytes(), copy.getData(), copy.getLength()) == 0);
        }
    }

    FileDbPointer<List::Chunk> chunk = db.getData<List::Chunk>(word);
    if (chunk) {
        V2_FUZZ_CHECK(chunk.getAvailable() >= List::kChunkSize);
        for (uint32_t i = 0; i < chunk->getValidCount(); ++i)
            touch(&chunk->slot(i), sizeof(Record));
    }
}

// Copies the list whose head is at kListHead into memory, walking at most as
// many chunks as the file could hold, and checks the copy.
void copyList(FileDbFileMapping& db, uint64_t fileSize) {
    FileDbPointer<FileDbSListHead> head = db.getData<FileDbSListHead>(kListHead);
    if (!head) return;
    uint64_t copyAddress = db.expandPermanentAllocation(sizeof(FileDbSListHead));
    FileDbPointer<FileDbSListHead> copy = db.getData<FileDbSListHead>(copyAddress);
    V2_FUZZ_CHECK(copy);
    Record::source = &db;
    List::DeepCopier copier(&db, copy.get());
    std::vector<Record> copied;
    uint64_t next = head->getFirst();
    for (uint64_t steps = 0; next != 0 && steps <= fileSize / List::kChunkSize; ++steps) {
        FileDbPointer<List::Chunk> chunk = db.getData<List::Chunk>(next);
        if (!chunk) break;
        for (uint32_t i = 0; i < chunk->getValidCount(); ++i) {
            copier.push(&chunk->slot(i));
            copied.push_back(chunk->slot(i));
        }
        next = chunk->getNext();
    }
    V2_FUZZ_CHECK(copy->getCount() == copied.size());

    // The copy reads back as what was copied, the names as the same texts.
    size_t index = 0;
    next = copy->getFirst();
    while (next != 0) {
        V2_FUZZ_CHECK((next & FileDbFileMapping::kMemoryBit) != 0);
        FileDbPointer<List::Chunk> chunk = db.getData<List::Chunk>(next);
        V2_FUZZ_CHECK(chunk);
        for (uint32_t i = 0; i < chunk->getValidCount(); ++i, ++index) {
            V2_FUZZ_CHECK(index < copied.size());
            const Record& record = chunk->slot(i);
            V2_FUZZ_CHECK(std::memcmp(record.rest, copied[index].rest, sizeof record.rest) == 0);
            String original = db.getString(int64_t(copied[index].name));
            String text = db.getString(int64_t(record.name));
            V2_FUZZ_CHECK(original.isNull() == text.isNull());
            V2_FUZZ_CHECK(original.isNull() || std::strcmp(original.c_str(), text.c_str()) == 0);
        }
        next = chunk->getNext();
    }
    V2_FUZZ_CHECK(index == copied.size());

    // Appending to the file's own head follows its (untrusted) last chunk.
    if (!copied.empty()) {
        List::DeepCopier appender(&db, head.get());
        for (int i = 0; i < 3; ++i) appender.push(&copied[0]);
    }
}

void exercise(FileDbFileMapping& db, const uint8_t* data, size_t size, uint64_t fileSize) {
    db.checkInvariants();
    if (!db.isValid()) {
        V2_FUZZ_CHECK(!db.getLoadError().isNull());
        try {
            db.checkValid_ex();
            V2_FUZZ_CHECK(false && "an invalid mapping passed its check");
        } catch (Exception* e) {
            V2_FUZZ_CHECK(e == Exception::current && !e->empty());
        }
    }
    // The words of the client's header, as stored and byte-reversed.
    for (unsigned i = 0; i < kMaxWords; ++i) {
        uint64_t offset = kFirstWord + 8 * i;
        if (offset + 8 > size) break;
        uint64_t word = v2fuzz::loadLE(data + offset, 8);
        readWord(db, word);
        if (db.readingFlags.byteSwapped) readWord(db, __builtin_bswap64(word));
    }
    // Addresses around the page ends and past the file.
    const uint64_t probes[] = {1,
                               8,
                               455,
                               456,
                               fileSize - 1,
                               fileSize,
                               kPage0End - 8,
                               kPage0End,
                               fileSize + 8,
                               uint64_t(1) << 61};
    for (uint64_t probe : probes) readWord(db, probe);
    copyList(db, fileSize);
    // Memory records of a read-only mapping; a word of the input as a size.
    uint32_t request = size >= 4 ? uint32_t(v2fuzz::loadLE(data + size - 4, 4)) % 100000 : 24;
    uint64_t block = db.alloc(request);
    if (block != 0) {
        FileDbPointer<void> p = db.access(block);
        V2_FUZZ_CHECK(p && p.getAvailable() >= request);
        std::memset(p.getMemory(), 0xA5, request);
        db.free(block, request);
    }
    db.checkInvariants();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    v2fuzz::ScratchFile& file = v2fuzz::ScratchFile::get();
    uint64_t fileSize = size;
    if (size >= 2 && data[0] != 0 && size > kHeadPart) {
        uint64_t tail = kPage0End - 8 * uint64_t(data[1]);
        size_t tailSize = size - kHeadPart;
        fileSize = tail + tailSize;
        file.write({{0, data, kHeadPart}, {tail, data + kHeadPart, tailSize}}, fileSize);
    } else {
        file.write(data, size);
    }

    FileDbFileMapping db(file.path().c_str(), FileDbAccess::ReadOnly);
    exercise(db, data, size, fileSize);
    db.unload();
    V2_FUZZ_CHECK(!db.isValid());
    db.load();
    readWord(db, size >= kFirstWord + 8 ? v2fuzz::loadLE(data + kFirstWord, 8) : 8);
    db.checkInvariants();
    return 0;
}

// ---------------------------------------------------------------- seeds

namespace {

// A database written through the read-write mapping, cut at its database
// size: the header, a list of `records` records at 456 and value words of
// each kind from 480 on.
std::string writeDatabase(const testsupport::TempDir& dir, const std::string& name,
                          unsigned records, bool swapMagic) {
    std::string path = dir.path(name);
    uint64_t size;
    {
        FileDbFileMapping db(path.c_str(), FileDbAccess::ReadWrite);
        db.expandPermanentAllocation(8);
        uint64_t header = db.expandPermanentAllocation(FileDbHeader::kSize + 24 + 8 * kMaxWords);
        {
            FileDbPointer<FileDbHeader> h = db.getData<FileDbHeader>(header);
            h->initWriting();
        }
        std::vector<uint64_t> words;
        words.push_back(db.writeString("short"));
        words.push_back(db.writeString(""));
        words.push_back(db.writeString("a stored string of the database"));
        words.push_back(db.writeString("seven77"));
        BitSet small(40, 0x123456789all);
        words.push_back(db.writeBitSet(small));
        BitSet large;
        large.init(200);
        for (unsigned i = 0; i < 200; i += 3) large.setBit(i, true);
        words.push_back(db.writeBitSet(large));
        ScLogicSet fewValues(20);
        fewValues.setValue(3, ScLogicSet::Value(3));
        words.push_back(db.writeScLogicSet(fewValues));
        ScLogicSet manyValues(100);
        for (unsigned i = 0; i < 100; ++i) manyValues.setValue(i, ScLogicSet::Value(i % 4));
        words.push_back(db.writeScLogicSet(manyValues));
        const char blockBytes[] = "\x01\x02\x03 bytes of a block \xff";
        words.push_back(db.writeByteBlock(ByteBlock(blockBytes, sizeof blockBytes)));
        {
            FileDbPointer<FileDbSListHead> head = db.getData<FileDbSListHead>(kListHead);
            Record::source = &db;
            List::DeepCopier copier(&db, head.get());
            for (unsigned i = 0; i < records; ++i) {
                Record record;
                std::string text = "tree header " + std::to_string(i);
                record.name = db.writeString(text.c_str());
                std::memset(record.rest, int(i), sizeof record.rest);
                copier.push(&record);
            }
            words.push_back(head->getFirst());
        }
        FileDbPointer<void> client = db.access(kFirstWord);
        std::memcpy(client.getMemory(), words.data(), 8 * words.size());
        size = db.getDatabaseSize();
    }
    std::string bytes = testsupport::readFile(path);
    bytes.resize(size_t(size));
    if (swapMagic) {
        uint64_t magic;
        std::memcpy(&magic, &bytes[8 + FileDbHeader::kMagicOffset], 8);
        magic = __builtin_bswap64(magic);
        std::memcpy(&bytes[8 + FileDbHeader::kMagicOffset], &magic, 8);
    }
    return bytes;
}

}  // namespace

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    testsupport::TempDir dir;
    std::vector<Seed> seeds;
    seeds.push_back({"records", writeDatabase(dir, "a.db", 3, false)});
    seeds.push_back({"two-chunks", writeDatabase(dir, "b.db", 70, false)});
    seeds.push_back({"byte-swapped", writeDatabase(dir, "c.db", 3, true)});
    // The same records with the tail moved to the end of page 0, the
    // header's addresses following them (those inside the tail do not).
    std::string tail = writeDatabase(dir, "d.db", 70, false);
    tail[0] = 1;
    tail[1] = 16;
    const uint64_t moved = kPage0End - 8 * 16 - kHeadPart;
    for (uint64_t offset = kListHead; offset + 8 <= kFirstWord + 8 * kMaxWords; offset += 8) {
        if (offset == kListHead + 16) continue;  // the count and padding
        uint64_t word;
        std::memcpy(&word, &tail[offset], 8);
        if (word < kHeadPart || word >= tail.size()) continue;
        word += moved;
        std::memcpy(&tail[offset], &word, 8);
    }
    seeds.push_back({"page-end", tail});
    return seeds;
}
