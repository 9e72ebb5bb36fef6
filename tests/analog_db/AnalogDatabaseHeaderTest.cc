/*
 * Exercises the header of an analysis database file, with the records and tree data reached from
 * it, on files written to a temporary directory. A test builds a database through NewDatabase,
 * appends records and may attach tree data made by writeSleepingTree. It then checks accessors and
 * raw bytes, or syncs, closes and reopens the file read-only and starts again from the header at
 * address 8. From there readRegistry gives back the stored registry, and deepCopy gives a header
 * whose records and trees are followed with records() and filled(). Two tests damage their files
 * on purpose, to pin down what the record walk, the copy and the registry reader do then.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analog_db/BlockTestSupport.h"
#include "analog_db/format/AnalogDatabaseHeader.h"
#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeConstructor.h"
#include "flavor/FlavorRegistry.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "storage/zlib/CompressedStream.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_flavor::FlavorClassRegistry;
using _jyx_telva_flavor::FlavorImplementationRegistry;
using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_flavor::InflatorRegistry;
using _jyx_telva_flavor::SpiceIndex;
using _jyx_telva_flavor::SpiceMap;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

// Set in the addresses of objects that deepCopy creates. The file addresses met here are small
// offsets such as 8, so this bit tells a copied object from one still read out of the file.
const uint64_t kMemoryBit = uint64_t(1) << 62;

// Lets the constructors fill a SpiceMap and wraps it. The setup test compares this registry with
// the one read back from the file entry by entry, so position counts as well as content.
FlavorRegistry newDatabaseRegistry() {
    AnalogDatabaseConstructor constructors;
    SpiceMap map;
    constructors.build(map);
    return FlavorRegistry(map);
}

// A new writable analysis database: 8 reserved bytes, then the header set up.
class NewDatabase {
  public:
    explicit NewDatabase(const std::string& path)
        : mapping(new FileDbFileMapping(path.c_str(), FileDbAccess::ReadWrite)),
          registry(newDatabaseRegistry()) {
        // These bytes must be taken first: they put the header at address 8, and the tests reopen
        // their files with a literal 8.
        mapping->expandPermanentAllocation(8);
        uint64_t address = mapping->expandPermanentAllocation(AnalogDatabaseHeader::kSize);
        header = mapping->getData<AnalogDatabaseHeader>(address);
        // If the header's address cannot be mapped, setup is skipped and header stays empty, which
        // is why the tests assert db.header before going on.
        if (header) header->setup(mapping.get(), registry);
    }
    // Returns the file address of the new record, not a pointer; the chunk test takes 0 as a
    // failed append.
    uint64_t append(const TreeDescription& description) {
        return TreeHeader::create(header.get(), mapping.get(), description);
    }
    // The FileDbPointer is a temporary, so the raw pointer relies on the mapping staying open.
    // Tests hold on to the address and look the record up again.
    TreeHeader* record(uint64_t address) { return mapping->getData<TreeHeader>(address).get(); }
    void close() {
        // The header points into the mapping, so it is let go first.
        header.reset();
        mapping.reset();
    }

    // The order of these members matters: they are destroyed in reverse, so a database that goes
    // out of scope without close() still drops header before mapping.
    std::unique_ptr<FileDbFileMapping> mapping;
    FlavorRegistry registry;
    FileDbPointer<AnalogDatabaseHeader> header;
};

// Collects the records in walk order, so index i is the record appended i-th, counting from 0. The
// pointers refer to storage owned elsewhere: the header and the mapping must stay alive while the
// vector is in use.
std::vector<TreeHeader*> records(AnalogDatabaseHeader& header, FileDbFileMapping& mapping) {
    std::vector<TreeHeader*> all;
    header.forEachTreeHeader(&mapping, [&](TreeHeader& r) { all.push_back(&r); });
    return all;
}

TEST(AnalogDatabaseHeaderSetup, ANewHeaderPassesValidation) {
    testsupport::TempDir dir;
    std::string path = dir.path("new.analog");
    NewDatabase db(path);
    ASSERT_TRUE(db.header);
    ASSERT_EQ(8u, db.header.getAddress());
    AnalogDatabaseHeader& h = *db.header;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&h);
    EXPECT_TRUE(h.isValid());
    // 23 bytes cover the 22 characters and the terminating zero, so a longer name would not pass;
    // the 6 below does the same for the version.
    EXPECT_EQ(0, std::memcmp(bytes + 448, "jyx/telva/v2/analog_db", 23));
    EXPECT_EQ(0, std::memcmp(bytes + 480, "3.5.0", 6));
    EXPECT_EQ(600u, at<uint64_t>(bytes, 72));
    // Offset 512 holds the address of the registry, the field that the registry test below
    // overwrites. Offset 528 also holds an address, here of a string that the mapping resolves.
    EXPECT_NE(0u, at<uint64_t>(bytes, 512));
    EXPECT_STREQ("ns", db.mapping->getString(at<int64_t>(bytes, 528)).c_str());
    EXPECT_EQ(1000u, at<uint64_t>(bytes, 536));
    for (unsigned i = 544; i < 568; ++i) EXPECT_EQ(0, bytes[i]) << i;
    EXPECT_EQ(0x22032012u, at<uint32_t>(bytes, 568));
    EXPECT_EQ(0x1854u, at<uint32_t>(bytes, 572));
    for (unsigned i = 576; i < 596; ++i) EXPECT_EQ(0, bytes[i]) << i;

    std::unique_ptr<FlavorRegistry> read(h.readRegistry(db.mapping.get()));
    ASSERT_EQ(64u, read->getSpiceMap().size());
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_TRUE(read->getSpiceMap()[i] == db.registry.getSpiceMap()[i]) << i;

    // And the file reopened read-only.
    h.setRunTime(4242);
    // The run time has to reach the file before it is reopened. The reference h points into this
    // mapping and must not be used once close() has run.
    db.mapping->sync();
    db.close();
    FileDbFileMapping ro(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(ro.isValid());
    FileDbPointer<AnalogDatabaseHeader> header = ro.getData<AnalogDatabaseHeader>(8);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->isValid());
    EXPECT_EQ(4242u, header->getRunTime());
    std::unique_ptr<FlavorRegistry> again(header->readRegistry(&ro));
    EXPECT_EQ(64u, again->getSpiceMap().size());

    // The version is not checked; magic words in the other byte order fail.
    AnalogDatabaseHeader copy;
    // The mapping is read-only, so the edits go to a byte copy. That is enough because isValid()
    // takes no mapping.
    std::memcpy(&copy, header.get(), sizeof copy);
    unsigned char* raw = reinterpret_cast<unsigned char*>(&copy);
    std::memcpy(raw + 480, "9.9.9", 6);
    EXPECT_TRUE(copy.isValid());
    // 0x22032012 becomes 0x12200322. The second magic word at 572 is left alone, so one wrong word
    // is enough to fail validation.
    uint32_t swapped = __builtin_bswap32(0x22032012u);
    std::memcpy(raw + 568, &swapped, 4);
    EXPECT_FALSE(copy.isValid());
}

// 65 is the smallest number of records that needs a second chunk, so this covers a full chunk, the
// link to the next one and a chunk with a single record.
TEST(TreeHeaderRecords, AppendedInChunksOfSixtyFour) {
    testsupport::TempDir dir;
    NewDatabase db(dir.path("records.analog"));
    ASSERT_TRUE(db.header);
    std::vector<uint64_t> addresses;
    for (int i = 0; i < 65; ++i) {
        std::string descriptor = "instance" + std::to_string(i);
        addresses.push_back(db.append(TreeDescription(descriptor.c_str(), 1, i)));
        ASSERT_NE(0u, addresses.back());
    }
    TreeHeaderList::Head& list = db.header->getTreeHeaderList();
    EXPECT_EQ(65u, list.getCount());
    uint64_t first = list.getFirst();
    uint64_t second = list.getLast();
    ASSERT_NE(first, second);
    auto chunk = db.mapping->getData<TreeHeaderList::Chunk>(first);
    EXPECT_EQ(second, chunk->getNext());
    EXPECT_EQ(64u, chunk->getUsed());
    EXPECT_EQ(64u, chunk->getCapacity());
    auto last = db.mapping->getData<TreeHeaderList::Chunk>(second);
    EXPECT_EQ(0u, last->getNext());
    EXPECT_EQ(1u, last->getUsed());
    // A chunk is 16 bytes followed by slots of 32 bytes. The last slot of the first chunk starts
    // 16 + 63 * 32 = 2032 bytes in, and record 64 begins again at 16 in the second chunk.
    EXPECT_EQ(first + 16, addresses[0]);
    EXPECT_EQ(first + 16 + 63 * 32, addresses[63]);
    EXPECT_EQ(second + 16, addresses[64]);

    std::vector<TreeHeader*> all = records(*db.header, *db.mapping);
    ASSERT_EQ(65u, all.size());
    for (int i = 0; i < 65; ++i) {
        TreeDescription d = all[i]->getDescription(db.mapping.get());
        EXPECT_EQ("instance" + std::to_string(i), std::string(d.descriptor.c_str()));
        EXPECT_EQ(i, d.kind);
        EXPECT_EQ(i, all[i]->getNodeKind());
    }
}

TEST(TreeHeaderRecords, EveryRecordType) {
    testsupport::TempDir dir;
    NewDatabase db(dir.path("types.analog"));
    ASSERT_TRUE(db.header);
    uint64_t node = db.append(TreeDescription("top cpu", 1, 2));
    uint64_t link = db.append(TreeDescription("top alias", 2, 1, "top cpu"));
    uint64_t attribute = db.append(TreeDescription("top cpu power", 3, 23));
    uint64_t socket = db.append(TreeDescription("top cpu socket", 4, 99));
    uint64_t other = db.append(TreeDescription("odd", 7, 5));
    FileDbFileMapping* m = db.mapping.get();

    // What each record reads back as, which is not always what was appended. The attribute keeps
    // kind 23 and has node kind 4; the socket loses its 99 and reports node kind 3 and attribute
    // kind 24; type 7 reads as an empty description. A nullptr here demands a null string, as
    // EXPECT_STREQ does not take "" for it.
    struct Case {
        uint64_t address;
        const char* descriptor;
        int32_t type, kind, nodeKind, attributeKind;
        const char* link;
    } cases[] = {
        {node, "top cpu", 1, 2, 2, 0, nullptr},
        {link, "top alias", 2, 1, 1, 0, "top cpu"},
        {attribute, "top cpu power", 3, 23, 4, 23, nullptr},
        {socket, "top cpu socket", 4, 0, 3, 24, nullptr},
        {other, nullptr, 0, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TreeHeader* r = db.record(c.address);
        ASSERT_NE(nullptr, r);
        TreeDescription d = r->getDescription(m);
        EXPECT_STREQ(c.descriptor, d.descriptor.c_str());
        EXPECT_EQ(c.type, d.type);
        EXPECT_EQ(c.kind, d.kind);
        EXPECT_EQ(c.nodeKind, d.getNodeKind());
        EXPECT_EQ(c.attributeKind, d.getAttributeTypeKind());
        EXPECT_STREQ(c.link, d.getLinkDescriptorString().c_str());
        // The link text can be had from the description and straight from the record, and the two
        // must agree, including null for records that are not links.
        EXPECT_STREQ(c.link, r->getLinkDescriptorString(m).c_str());
        EXPECT_FALSE(r->isTraced());
        EXPECT_EQ(0u, r->getTreeDataOffset());
    }
    // Looks at the stored bytes too: the socket was appended with kind 99, yet both of these
    // fields are zero.
    EXPECT_EQ(0, db.record(socket)->bytes[24]);
    EXPECT_EQ(0, at<int32_t>(db.record(socket)->bytes, 20));

    // Tree data addresses are kept by trees only, and mark them traced.
    for (uint64_t address : {node, link, attribute, socket})
        db.record(address)->setTreeDataOffset(4096);
    // The node ignores the address altogether. The link must still give its text, which would fail
    // if the address had been written over it.
    EXPECT_EQ(0u, db.record(node)->getTreeDataOffset());
    EXPECT_FALSE(db.record(node)->isTraced());
    EXPECT_STREQ("top cpu", db.record(link)->getLinkDescriptorString(m).c_str());
    EXPECT_EQ(4096u, db.record(attribute)->getTreeDataOffset());
    EXPECT_TRUE(db.record(attribute)->isTraced());
    EXPECT_TRUE(db.record(socket)->isTraced());
    // The traced flag was set as a side effect of storing the address, but it can be cleared by
    // itself.
    db.record(socket)->setTraced(false);
    EXPECT_FALSE(db.record(socket)->isTraced());
}

// Writes a tree data record of an int attribute track with a leaf level and
// one level above, every buffer filled with its own byte; its address.
uint64_t writeSleepingTree(FileDbFileMapping& m) {
    // Gives back an address because the level states refer to their buffers by file address.
    auto buffer = [&m](uint32_t size, unsigned char fill) {
        uint64_t address = m.expandPermanentAllocation(size);
        std::memset(m.access(address).getMemory(), fill, size);
        return address;
    };
    uint64_t states[2];
    for (int level = 0; level < 2; ++level) {
        states[level] = m.expandPermanentAllocation(68);
        auto state = m.getData<BlockBuilderData>(states[level]);
        std::memset(state->bytes, 0, 68);
        // The fill bytes identify a buffer: the high digit stands for the field and the low digit
        // for the level, so 0x31 fills the buffer at offset 40 of level 1. A copy that swaps
        // fields or levels is then caught by filled().
        state->set<uint64_t>(0, 1000 + level);
        state->set<uint64_t>(24, buffer(72, 0x10 + level));
        state->set<uint64_t>(32, buffer(72, 0x20 + level));
        // These sizes are repeated in the tree record below, 2568 and 12 for the leaf level, 17420
        // and 72 for the level above. Change both places together.
        state->set<uint64_t>(40, buffer(level == 0 ? 2568 : 17420, 0x30 + level));
        state->set<uint64_t>(48, buffer(level == 0 ? 12 : 72, 0x40 + level));
        state->set<uint64_t>(56, buffer(level == 0 ? 12 : 72, 0x50 + level));
        state->bytes[64] = 1;
        state->bytes[65] = uint8_t(level);
        state->bytes[66] = uint8_t(level);
    }
    // Offset 16 leads to the level above and offset 8 back to the level below. They are set after
    // the loop because level 1 has no address yet while level 0 is written. The zeros left by
    // memset end the chain in both directions.
    m.getData<BlockBuilderData>(states[0])->set<uint64_t>(16, states[1]);
    m.getData<BlockBuilderData>(states[1])->set<uint64_t>(8, states[0]);

    uint64_t address = m.expandPermanentAllocation(92);
    auto tree = m.getData<TreeData>(address);
    std::memset(tree->bytes, 0, 92);
    tree->set<uint32_t>(TreeData::kTreeKindOffset, 28);
    tree->set<uint64_t>(TreeData::kItemCountOffset, 300);
    tree->set<int32_t>(TreeData::kRootKindOffset, -1);
    tree->set<uint32_t>(TreeData::kStateSizeOffset, 68);
    tree->set<uint32_t>(TreeData::kLeafItemSizeOffset, 12);
    tree->set<uint32_t>(TreeData::kInternalItemSizeOffset, 72);
    tree->set<uint32_t>(TreeData::kLeafPrimarySizeOffset, 2568);
    tree->set<uint32_t>(TreeData::kInternalPrimarySizeOffset, 17420);
    tree->set<uint32_t>(TreeData::kLeafBlockKindOffset, 29);
    tree->set<uint32_t>(TreeData::kInternalBlockKindOffset, 30);
    tree->set<uint32_t>(TreeData::kNodeKindOffset, 31);
    // Only the leaf state is named here; the level above is found by following the chain from it.
    tree->set<uint64_t>(TreeData::kLeafStateOffset, states[0]);
    tree->set<uint64_t>(TreeData::kParentItemOffset, buffer(72, 0x60));
    return address;
}

// Whether the `size` bytes at `address` all hold `fill`.
bool filled(FileDbFileMapping& m, uint64_t address, uint32_t size, unsigned char fill) {
    auto p = m.access(address);
    // An address that cannot be reached, or one with fewer than size bytes behind it, counts as
    // not filled. Testing this first keeps the loop within the available bytes.
    if (!p || p.getAvailable() < size) return false;
    const unsigned char* b = static_cast<const unsigned char*>(p.getMemory());
    for (uint32_t i = 0; i < size; ++i)
        if (b[i] != fill) return false;
    return true;
}

TEST(HeaderCopy, ReadOnlyOpenCopiesRecordsAndSleepingTrees) {
    testsupport::TempDir dir;
    std::string path = dir.path("copy.analog");
    {
        // The inner scope destroys the writable mapping before the file is opened read-only.
        NewDatabase db(path);
        ASSERT_TRUE(db.header);
        db.append(TreeDescription("top", 1, 7));
        uint64_t attribute = db.append(TreeDescription("top power", 3, 5));
        db.record(attribute)->setTreeDataOffset(writeSleepingTree(*db.mapping));
        // A value kind that completion does not serve is still copied.
        uint64_t odd = db.append(TreeDescription("top odd", 3, 24));
        db.record(odd)->setTreeDataOffset(writeSleepingTree(*db.mapping));
        // A tree whose tree data cannot be reached keeps no tree data.
        uint64_t lost = db.append(TreeDescription("top lost", 4, 0));
        db.record(lost)->setTreeDataOffset(uint64_t(1) << 40);
        db.header->setRunTime(777);
        db.mapping->sync();
    }
    FileDbFileMapping ro(path.c_str(), FileDbAccess::ReadOnly);
    ASSERT_TRUE(ro.isValid());
    FileDbPointer<AnalogDatabaseHeader> header = ro.getData<AnalogDatabaseHeader>(8);
    ASSERT_TRUE(header);
    FileDbPointer<AnalogDatabaseHeader> copy = header->deepCopy(&ro);
    ASSERT_TRUE(copy);
    EXPECT_NE(0u, copy.getAddress() & kMemoryBit);
    EXPECT_TRUE(copy->isValid());
    EXPECT_EQ(777u, copy->getRunTime());
    // The registry is not duplicated: the copy names the same file address, so reading it through
    // the copy still needs this mapping.
    EXPECT_EQ(header->getRegistryAddress(), copy->getRegistryAddress());
    EXPECT_EQ(4u, copy->getTreeHeaderList().getCount());

    std::vector<TreeHeader*> copied = records(*copy, ro);
    ASSERT_EQ(4u, copied.size());
    EXPECT_STREQ("top", copied[0]->getDescription(&ro).descriptor.c_str());
    EXPECT_EQ(7, copied[0]->getNodeKind());
    EXPECT_FALSE(copied[0]->isTraced());
    EXPECT_EQ(24, copied[2]->getDescription(&ro).kind);
    // The flag and the address are separate state: the unreachable address is reset to 0 while the
    // record stays traced.
    EXPECT_TRUE(copied[3]->isTraced());
    EXPECT_EQ(0u, copied[3]->getTreeDataOffset());

    // Both records have the same tree but different kinds, 5 and 24, so the same checks show that
    // the kind makes no difference to the copy.
    for (int r : {1, 2}) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(copied[r]->isTraced());
        uint64_t treeAddress = copied[r]->getTreeDataOffset();
        ASSERT_NE(0u, treeAddress & kMemoryBit);
        FileDbPointer<TreeData> tree = copied[r]->getTreeData(&ro);
        ASSERT_TRUE(tree);
        EXPECT_EQ(28u, tree->getTreeKind());
        EXPECT_EQ(300u, tree->getItemCount());
        EXPECT_EQ(31u, tree->getNodeKind());
        EXPECT_TRUE(filled(ro, tree->getParentItem(), 72, 0x60));
        // The level chain, each level with its own buffers.
        uint64_t level0 = tree->getLeafState();
        ASSERT_NE(0u, level0 & kMemoryBit);
        auto s0 = ro.getData<BlockBuilderData>(level0);
        ASSERT_TRUE(s0);
        EXPECT_EQ(1000u, s0->get<uint64_t>(0));
        EXPECT_EQ(0u, s0->get<uint64_t>(8));
        EXPECT_TRUE(filled(ro, s0->get<uint64_t>(40), 2568, 0x30));
        EXPECT_TRUE(filled(ro, s0->get<uint64_t>(56), 12, 0x50));
        uint64_t level1 = s0->get<uint64_t>(16);
        auto s1 = ro.getData<BlockBuilderData>(level1);
        ASSERT_TRUE(s1);
        EXPECT_EQ(1001u, s1->get<uint64_t>(0));
        // The way back must name the copied level 0. The old file address here would mean the
        // level was copied without being linked anew.
        EXPECT_EQ(level0, s1->get<uint64_t>(8));
        EXPECT_EQ(0u, s1->get<uint64_t>(16));
        EXPECT_TRUE(filled(ro, s1->get<uint64_t>(24), 72, 0x11));
        EXPECT_TRUE(filled(ro, s1->get<uint64_t>(40), 17420, 0x31));
        EXPECT_TRUE(filled(ro, s1->get<uint64_t>(48), 72, 0x41));
        EXPECT_EQ(1, s1->bytes[64]);
        EXPECT_EQ(1, s1->bytes[65]);
        EXPECT_EQ(1, s1->bytes[66]);
    }
}

TEST(HeaderCopy, DamagedListsAndTreesAreCutOff) {
    testsupport::TempDir dir;
    std::string path = dir.path("damaged.analog");
    {
        NewDatabase db(path);
        ASSERT_TRUE(db.header);
        // 70 records fill the first chunk with 64 and leave 6 in the second.
        for (int i = 0; i < 70; ++i) db.append(TreeDescription("n", 1, i));
        // The second chunk points back at the first: a cycle.
        uint64_t first = db.header->getTreeHeaderList().getFirst();
        db.mapping->getData<TreeHeaderList::Chunk>(db.header->getTreeHeaderList().getLast())
            ->setNext(first);
        // Tree data with another state size, and with a level that loops.
        uint64_t badSize = db.append(TreeDescription("bad size", 3, 5));
        uint64_t tree = writeSleepingTree(*db.mapping);
        db.mapping->getData<TreeData>(tree)->set<uint32_t>(TreeData::kStateSizeOffset, 64);
        db.record(badSize)->setTreeDataOffset(tree);
        uint64_t loop = db.append(TreeDescription("loop", 3, 5));
        tree = writeSleepingTree(*db.mapping);
        uint64_t leaf = db.mapping->getData<TreeData>(tree)->getLeafState();
        // Offset 16 normally leads to the level above. With the leaf naming itself, a walk that
        // only stops at 0 would not end.
        db.mapping->getData<BlockBuilderData>(leaf)->set<uint64_t>(16, leaf);
        db.record(loop)->setTreeDataOffset(tree);
        db.mapping->sync();
    }
    FileDbFileMapping ro(path.c_str(), FileDbAccess::ReadOnly);
    FileDbPointer<AnalogDatabaseHeader> header = ro.getData<AnalogDatabaseHeader>(8);
    ASSERT_TRUE(header);
    // The walk visits each chunk once: 64 + 8 records.
    EXPECT_EQ(72u, records(*header, ro).size());
    FileDbPointer<AnalogDatabaseHeader> copy = header->deepCopy(&ro);
    ASSERT_TRUE(copy);
    std::vector<TreeHeader*> copied = records(*copy, ro);
    ASSERT_EQ(72u, copied.size());
    EXPECT_STREQ("bad size", copied[70]->getDescription(&ro).descriptor.c_str());
    // The records survive with their descriptors, but a damaged tree is dropped as a whole and not
    // cut at the bad level.
    EXPECT_EQ(0u, copied[70]->getTreeDataOffset());
    EXPECT_EQ(0u, copied[71]->getTreeDataOffset());
}

TEST(HeaderRegistry, DamagedRegistriesAreRefusedWithTheFileAndOffset) {
    testsupport::TempDir dir;
    std::string path = dir.path("registry.analog");
    uint64_t registry;
    {
        NewDatabase db(path);
        ASSERT_TRUE(db.header);
        registry = db.header->getRegistryAddress();
        db.mapping->sync();
    }
    std::string bytes = testsupport::readFile(path);
    // Writes the given content over the file, reopens it and expects readRegistry to throw an
    // exception that names the path and the offset. The header itself must still map. A failed
    // ASSERT_TRUE leaves just this lambda, so the later cases still run.
    auto expectRefused = [&](const std::string& content, uint64_t offset, const char* what) {
        SCOPED_TRACE(what);
        testsupport::writeFile(path, content);
        FileDbFileMapping ro(path.c_str(), FileDbAccess::ReadOnly);
        FileDbPointer<AnalogDatabaseHeader> header = ro.getData<AnalogDatabaseHeader>(8);
        ASSERT_TRUE(header);
        try {
            // The caller owns the returned registry, so it is freed here if no exception comes.
            delete header->readRegistry(&ro);
            ADD_FAILURE() << "no exception";
        } catch (Exception* e) {
            std::string message(e->toString().c_str());
            EXPECT_NE(std::string::npos, message.find(path)) << message;
            EXPECT_NE(std::string::npos, message.find("offset " + std::to_string(offset)))
                << message;
        }
    };
    // A block that claims fewer bytes than the registry needs.
    std::string shorter = bytes;
    // Mapping addresses are offsets into the file, so the registry's address also indexes the
    // string. The block begins with its length in four bytes, and half of that is too little for
    // the content.
    uint32_t length = at<uint32_t>(reinterpret_cast<const unsigned char*>(bytes.data()), registry);
    uint32_t cut = length / 2;
    std::memcpy(&shorter[registry], &cut, 4);
    expectRefused(shorter, registry, "truncated registry");
    // A block that claims more bytes than the file holds.
    std::string longer = bytes;
    uint32_t huge = 0x7FFFFFFF;
    std::memcpy(&longer[registry], &huge, 4);
    expectRefused(longer, registry, "registry longer than the file");
    // A registry address beyond the file.
    std::string beyond = bytes;
    uint64_t far = uint64_t(1) << 40;
    // The header starts at 8 and keeps the registry address at 512, so the field is at file offset
    // 520. The message must give the bad address itself, 2 to the 40th or 1099511627776, not the
    // place it was read from.
    std::memcpy(&beyond[8 + 512], &far, 8);
    expectRefused(beyond, far, "registry beyond the file");

    // No registry at all reads as an empty one.
    std::string none = bytes;
    std::memset(&none[8 + 512], 0, 8);
    testsupport::writeFile(path, none);
    FileDbFileMapping ro(path.c_str(), FileDbAccess::ReadOnly);
    // An address of 0 is not an error: readRegistry still returns an object, with an empty map.
    std::unique_ptr<FlavorRegistry> empty(ro.getData<AnalogDatabaseHeader>(8)->readRegistry(&ro));
    EXPECT_TRUE(empty->getSpiceMap().empty());
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
