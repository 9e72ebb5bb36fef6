// Damaged analysis databases read the way the viewer reads a run: the
// read-only open through the file table, the listing of the run's tracks and
// the line queries of the query facade. One real database, written by the
// track writers, is cut at every structural boundary found in it and damaged
// in the ways a crashed, still running or hostile writer leaves a file. Every
// variant must give a clear error, or tracks that read as before or as
// empty, while the sound tracks of the same file still read as before: never
// a crash, a hang or an allocation beyond what the file holds. A listed track
// that reads as empty is reported as damaged (never "no data"), and one that
// reads as before is not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/BlockTestSupport.h"
#include "analog_db/FileTable.h"
#include "analog_db/build/TreeBuilder.h"
#include "analog_db/build/TreeCompletion.h"
#include "analog_db/build/TreeWriters.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "storage/zlib/CompressedStream.h"
#include "support/Files.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "tcl/TclList.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbHeader;

// ---------------------------------------------------------------------------
// The real database

// Header fields as file offsets (the header lies at address 8).
constexpr uint64_t kHeader = AnalogDatabaseHeader::kAddress;
constexpr uint64_t kTableRegistryField = kHeader + AnalogDatabaseHeader::kRegistryOffset;
constexpr uint64_t kTimeUnitField = kHeader + AnalogDatabaseHeader::kTimeUnitOffset;
constexpr uint64_t kTableFirstChunkField = kHeader + AnalogDatabaseHeader::kListOffset;
constexpr uint64_t kTableLastChunkField = kTableFirstChunkField + 8;
constexpr uint64_t kTableCountField = kTableFirstChunkField + 16;

constexpr uint64_t kRunTime = 400000;
constexpr uint32_t kSegments = 300;
constexpr int kNodes = 140;  // node records after the tracks: three list chunks

// The tracks the queries read: attribute tracks are asked for their average,
// maximum and minimum, socket tracks for their transaction count, data
// throughput and latency.
struct TrackSpec {
    const char* descriptor;
    bool socket;
};
const TrackSpec kTracks[] = {
    // int, 66,000 events: 258 leaf blocks, two blocks of level 1, a root of
    // level 2
    {"top cpu load", false},
    // int, 100 events: one leaf block as root
    {"top cpu mode", false},
    // double, 700 events: three leaf blocks under a root of level 1
    {"top cpu temperature", false},
    // int, 1,000 events, never finished: its builder sleeps in the file and
    // the open completes it
    {"top dsp load", false},
    {"top bus BOTH @", true},
    {"top bus READ @", true},
    {"top bus WRITE @", true},
    // a link to "top bus READ @"
    {"top cpu s READ", true},
};
const std::vector<int> kTableAttributeKinds = {6, 8, 21};
const std::vector<int> kTableSocketKinds = {9, 10, 12};

// Writes the real database at `file` through the file table and the track
// writers, as a simulation does.
void writeRealDatabase(const std::string& file) {
    AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(file.c_str());
    ASSERT_NE(nullptr, out);
    out->setTimeResolution(1000);
    TreeWriterBase* load = out->createAttributeWriter("top cpu load", 5);
    TreeWriterBase* mode = out->createAttributeWriter("top cpu mode", 5);
    TreeWriterBase* temperature = out->createAttributeWriter("top cpu temperature", 6);
    SocketTrack::SocketWriter* bus = out->createSocketWriter("top bus");
    ASSERT_TRUE(load && mode && temperature && bus);
    for (int i = 0; i < 66000; ++i) {
        int v = (i * 37) % 401 - 200;
        load->addAttributeEvent(uint64_t(i) * 6, &v);
    }
    for (int i = 0; i < 100; ++i) {
        int v = i % 3;
        mode->addAttributeEvent(uint64_t(i) * 4000, &v);
    }
    for (int i = 0; i < 700; ++i) {
        double v = 20 + (i % 17) * 0.25;
        temperature->addAttributeEvent(uint64_t(i) * 500 + 7, &v);
    }
    for (int i = 0; i < 600; ++i)
        bus->addSocketEvent(uint64_t(i) * 600, 20 + i % 50, 4 + i % 5 * 4, 1, i % 3 != 0);
    out->addSocketInfo("top cpu s", "top bus", 1);
    out->flush();
    out->setRuntime(kRunTime);
    finishTrees(*out, kRunTime);
    out->flush();

    // Written after the final finish: left asleep, as a simulation that
    // stopped leaves its trees.
    TreeWriterBase* dsp = out->createAttributeWriter("top dsp load", 5);
    ASSERT_NE(nullptr, dsp);
    for (int i = 0; i < 1000; ++i) {
        int v = i % 7;
        dsp->addAttributeEvent(uint64_t(i) * 300, &v);
    }
    out->flush();
    for (int i = 0; i < kNodes; ++i)
        out->initializeDatabaseTrack(
            TreeDescription(("n" + std::to_string(i)).c_str(), TreeDescription::kNodeRecord, 6));
    out->flush();
    FileTable::freeAnalogDatabase(out);
}

// The bytes of a database file, read and patched at file offsets.
class Image {
  public:
    explicit Image(std::string bytes) : bytes(std::move(bytes)) {}

    template <class V>
    V get(uint64_t at) const {
        V v;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return v;
    }
    template <class V>
    void put(uint64_t at, V v) {
        std::memcpy(&bytes[at], &v, sizeof v);
    }

    // The text of a string value word: an immediate, or the string record
    // at its address ("" for 0 or a record outside the file).
    std::string text(uint64_t word) const {
        if (word == 0) return "";
        if (word >> 63) {
            char chars[8] = {};
            std::memcpy(chars, &word, 7);
            return chars;
        }
        if (word >= bytes.size()) return "";
        return std::string(bytes.c_str() + word);
    }

    // The address the next record appended will get: the end of the file
    // (a page end, as the writers leave files), rounded to 8.
    uint64_t nextAddress() const { return (bytes.size() + 7) & ~uint64_t(7); }
    // Appends raw bytes at nextAddress; their address.
    uint64_t appendRaw(const Bytes& data) {
        uint64_t address = nextAddress();
        EXPECT_EQ(FileDbFileMapping::whatPage(address),
                  FileDbFileMapping::whatPage(address + data.size() - 1))
            << "an appended record crosses a page end";
        bytes.resize(address, '\0');
        bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
        return address;
    }
    // Appends a byte-block record (u32 length, then the bytes).
    uint64_t appendRecord(const Bytes& data) {
        Bytes record(4 + data.size());
        put32(record, uint32_t(data.size()));
        std::memcpy(record.data() + 4, data.data(), data.size());
        return appendRaw(record);
    }
    // Appends a block compressed as the writers store it.
    uint64_t appendBlock(const Bytes& plain) {
        _jyx_telva_utl::ByteBlock c =
            _jyx_telva_pure_zlib::Compress::compressData(plain.data(), unsigned(plain.size()));
        return appendRecord(Bytes(c.getData(), c.getData() + c.getLength()));
    }
    // The decompressed stored block of the record at `address`.
    Bytes block(uint64_t address) const {
        uint32_t length = get<uint32_t>(address);
        _jyx_telva_utl::ByteBlock plain =
            _jyx_telva_pure_zlib::Compress::decompressData(bytes.data() + address + 4, length);
        return Bytes(plain.getData(), plain.getData() + plain.getLength());
    }
    // A changed copy of the block at `address`, appended; its address. The
    // change is given the copy's own address.
    uint64_t rewriteBlock(uint64_t address, const std::function<void(Bytes&, uint64_t)>& change) {
        Bytes b = block(address);
        change(b, nextAddress());
        return appendBlock(b);
    }

    std::string bytes;

  private:
    static void put32(Bytes& b, uint32_t v) { std::memcpy(b.data(), &v, 4); }
};

// ---------------------------------------------------------------------------
// The structure found in a file

struct Region {
    uint64_t start, end;
    std::string what;
};

// One summary tree as stored: its record, tree data and blocks by level.
struct StoredTreeMap {
    uint64_t record = 0, treeData = 0, root = 0;
    unsigned rootLevel = 0;
    std::vector<std::vector<uint64_t>> blocks;  // by level
    std::vector<uint64_t> states;               // builder states from the leaf level up
};

// Walks a database file the way its format describes it, collecting every
// structure with its bytes and, per descriptor, the end of the last byte the
// descriptor's track needs.
class FileMap {
  public:
    explicit FileMap(const Image& image) : image(image) {
        add(8, kHeader + FileDbHeader::kSize, "file-database header", "");
        add(kHeader + FileDbHeader::kSize, kHeader + AnalogDatabaseHeader::kSize, "analysis header",
            "");
        uint64_t registry = image.get<uint64_t>(kTableRegistryField);
        registryEnd = registry + 4 + image.get<uint32_t>(registry);
        add(registry, registry + 4, "registry length", "");
        add(registry + 4, registryEnd, "registry", "");
        stringRegion(image.get<uint64_t>(kTimeUnitField), "time unit", "");

        std::set<uint64_t> seen;
        uint32_t left = image.get<uint32_t>(kTableCountField);
        for (uint64_t chunk = image.get<uint64_t>(kTableFirstChunkField);
             chunk != 0 && left > 0 && seen.insert(chunk).second;
             chunk = image.get<uint64_t>(chunk)) {
            chunks.push_back(chunk);
            add(chunk, chunk + TreeHeaderList::kChunkHeaderSize, "list chunk header", "");
            add(chunk, chunk + TreeHeaderList::kChunkSize, "list chunk", "");
            uint32_t used = std::min(image.get<uint32_t>(chunk + 12), left);
            left -= used;
            for (uint32_t i = 0; i < used; ++i) {
                uint64_t record = chunk + 16 + 32 * i;
                readRecord(record, chunk);
            }
        }
        // A link needs what its target needs.
        for (const auto& link : links)
            needs[link.first] = std::max(needs[link.first], needs[link.second]);
    }

    // Every offset at which a cut ends one of the structures or falls one
    // byte inside it.
    std::set<uint64_t> cuts() const {
        std::set<uint64_t> all;
        for (const Region& r : regions) {
            all.insert(r.start);
            all.insert(r.end);
            if (r.end - r.start > 1) all.insert(r.end - 1);
            if (r.end - r.start > 2) all.insert(r.start + (r.end - r.start) / 2);
        }
        return all;
    }

    std::vector<Region> regions;
    uint64_t registryEnd = 0;
    std::vector<uint64_t> chunks;
    std::map<std::string, uint64_t> needs;
    std::map<std::string, uint64_t> records;
    std::map<std::string, StoredTreeMap> trees;

  private:
    void add(uint64_t start, uint64_t end, const std::string& what, const std::string& track) {
        regions.push_back({start, end, what});
        if (!track.empty()) needs[track] = std::max(needs[track], end);
    }
    void stringRegion(uint64_t word, const std::string& what, const std::string& track) {
        if (word == 0 || (word >> 63)) return;
        add(word, word + image.text(word).size() + 1, what, track);
    }

    // Enters the tree header record at `record` of the list chunk `chunk`.
    void readRecord(uint64_t record, uint64_t chunk) {
        std::string descriptor = image.text(image.get<uint64_t>(record));
        records[descriptor] = record;
        needs[descriptor] = std::max(needs[descriptor], chunk + TreeHeaderList::kChunkSize);
        needs[descriptor] = std::max(needs[descriptor], registryEnd);
        stringRegion(image.get<uint64_t>(record), "descriptor", descriptor);
        int32_t type = image.get<int32_t>(record + TreeHeader::kTypeOffset);
        uint64_t reference = image.get<uint64_t>(record + TreeHeader::kReferenceOffset);
        if (type == TreeDescription::kLinkRecord) {
            stringRegion(reference, "link target", descriptor);
            links[descriptor] = image.text(reference);
        }
        if ((type != TreeDescription::kAttributeTree && type != TreeDescription::kSocketTree) ||
            reference == 0)
            return;
        StoredTreeMap& tree = trees[descriptor];
        tree.record = record;
        tree.treeData = reference;
        add(reference, reference + TreeData::kSize, "tree data", descriptor);
        uint32_t internalItem = image.get<uint32_t>(reference + TreeData::kInternalItemSizeOffset);
        uint64_t parent = image.get<uint64_t>(reference + TreeData::kParentItemOffset);
        if (parent != 0) add(parent, parent + internalItem, "whole-tree summary", descriptor);
        tree.root = image.get<uint64_t>(reference + TreeData::kRootAddressOffset);
        tree.rootLevel = image.bytes[reference + TreeData::kRootLevelOffset];
        if (tree.root != 0) blockRegion(tree, tree.root, tree.rootLevel, descriptor);
        // A sleeping builder: its levels, their buffers and the blocks its
        // internal levels hold.
        uint64_t state = image.get<uint64_t>(reference + TreeData::kLeafStateOffset);
        uint32_t sizes[2][3] = {
            {internalItem, image.get<uint32_t>(reference + TreeData::kLeafPrimarySizeOffset),
             image.get<uint32_t>(reference + TreeData::kLeafItemSizeOffset)},
            {internalItem, image.get<uint32_t>(reference + TreeData::kInternalPrimarySizeOffset),
             internalItem}};
        for (unsigned level = 0; state != 0 && level <= TreeBuilder::kMostLevels; ++level) {
            tree.states.push_back(state);
            add(state, state + BlockBuilderData::kSize,
                "builder state of level " + std::to_string(level), descriptor);
            const uint32_t* s = sizes[level == 0 ? 0 : 1];
            const uint32_t offsets[] = {24, 32, 40, 48, 56};
            const uint32_t bufferSizes[] = {s[0], s[0], s[1], s[2], s[2]};
            for (int b = 0; b < 5; ++b) {
                uint64_t buffer = image.get<uint64_t>(state + offsets[b]);
                if (buffer == 0) continue;
                add(buffer, buffer + bufferSizes[b],
                    "builder buffer " + std::to_string(b) + " of level " + std::to_string(level),
                    descriptor);
                if (b == 2 && level > 0) {
                    unsigned n = image.get<uint16_t>(buffer + 2052);
                    for (unsigned j = 0; j < n && j < 256; ++j)
                        blockRegion(tree, image.get<uint64_t>(buffer + 2056 + 8 * j), level - 1,
                                    descriptor);
                }
            }
            // The pending item, not yet in the block, names the last block
            // below.
            unsigned current = uint8_t(image.bytes[state + BlockBuilderData::kCurrentItemOffset]);
            if (level > 0 && image.bytes[state + BlockBuilderData::kStartedOffset] != 0 &&
                current < 2) {
                uint64_t pending = image.get<uint64_t>(state + offsets[3 + (current ^ 1)]);
                blockRegion(tree, image.get<uint64_t>(pending + 8), level - 1, descriptor);
            }
            state = image.get<uint64_t>(state + BlockBuilderData::kAboveOffset);
        }
        if (tree.blocks.empty()) return;
        const std::vector<uint64_t>& leaves = tree.blocks[0];
        for (size_t j = 0; j < leaves.size(); ++j) {
            if (j < 3 || j + 2 >= leaves.size())
                add(leaves[j], leaves[j] + 4 + image.get<uint32_t>(leaves[j]), "leaf block",
                    descriptor);
        }
    }

    void blockRegion(StoredTreeMap& tree, uint64_t address, unsigned level,
                     const std::string& descriptor) {
        if (address == 0 || address + 4 > image.bytes.size()) return;
        if (tree.blocks.size() <= level) tree.blocks.resize(level + 1);
        tree.blocks[level].push_back(address);
        uint64_t end = address + 4 + image.get<uint32_t>(address);
        // Leaf blocks are many: the first three and the last two of each
        // tree are cut (readRecord).
        if (level > 0) add(address, end, "block of level " + std::to_string(level), descriptor);
        needs[descriptor] = std::max(needs[descriptor], end);
        if (level == 0) return;
        Bytes b = image.block(address);
        unsigned n = at<uint16_t>(b, 2052);
        for (unsigned j = 0; j < n && j < 256; ++j)
            blockRegion(tree, at<uint64_t>(b, 2056 + 8 * j), level - 1, descriptor);
    }

    const Image& image;
    std::map<std::string, std::string> links;
};

// ---------------------------------------------------------------------------
// Reading as the viewer reads

// What the viewer gets from a run.
struct Reading {
    bool opened = false;
    std::string error;
    uint64_t runTime = 0;
    std::set<std::string> listed;  // descriptors with a record
    // Per track: the values of each line kind per segment, then the value
    // over the whole range of each.
    std::map<std::string, std::vector<std::vector<double>>> values;
    // The tracks whose lines the facade reports damaged.
    std::set<std::string> damaged;
    // The damage of the database as a whole.
    size_t databaseDamage = 0;

    bool empty(const std::string& track) const {
        auto found = values.find(track);
        if (found == values.end()) return true;
        for (size_t k = 0; k + 1 < found->second.size(); ++k)
            if (!found->second[k].empty()) return false;
        return true;
    }
};

class DamagedFileTableTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        run = dir.path("run");
        mkdir(run.c_str(), 0755);
        file = run + "/" + DescriptorDetails::kDatabaseFileName;
        std::string written = dir.path("written.analog");
        writeRealDatabase(written);
        ASSERT_FALSE(HasFatalFailure());
        real = testsupport::readFile(written);
        ASSERT_GT(real.size(), 100000u);
        full = readRun(real);
        ASSERT_TRUE(full.opened) << full.error;
        for (const TrackSpec& t : kTracks) {
            ASSERT_FALSE(full.empty(t.descriptor)) << t.descriptor;
            ASSERT_EQ(1u, full.listed.count(t.descriptor)) << t.descriptor;
        }
    }

    // Writes `bytes` as the run's database and reads it: the open, the
    // listing, and the lines of every track of kTracks over the run time.
    Reading readRun(const std::string& bytes) {
        testsupport::writeFile(file, bytes);
        return readRunAt(run, std::vector<TrackSpec>(std::begin(kTracks), std::end(kTracks)),
                         kRunTime);
    }

    // Reads the run directory `directory` as the viewer does: the open, the
    // listing, and the lines of `tracks` over [0, end] in kSegments segments.
    // `afterOpen` runs between the open and the queries.
    static Reading readRunAt(const std::string& directory, const std::vector<TrackSpec>& tracks,
                             uint64_t end,
                             const std::function<void()>& afterOpen = std::function<void()>()) {
        std::string database = directory + "/" + DescriptorDetails::kDatabaseFileName;
        Reading reading;
        AnalogInDatabaseWrapper facade(directory.c_str());
        if (facade.database == nullptr) {
            String error;
            AnalogDatabase* db = FileTable::createAnalogInDatabase(database.c_str(), &error);
            EXPECT_EQ(nullptr, db) << "a refused file opened the second time";
            FileTable::freeAnalogDatabase(db);
            reading.error = str(error);
            return reading;
        }
        AnalogDatabase* db = facade.database;
        reading.opened = true;
        reading.runTime = db->getRuntime();
        db->checkInvariants();
        const TreeHeaderTable* table = db->getTreeHeaderTable();
        for (const auto& entry : table->getEntries()) {
            if (entry.second.recordAddress == 0) continue;
            auto record = table->getRecord(entry.first, db);
            if (record) reading.listed.insert(str(entry.first));
        }
        for (int cache = 0; cache < 2; ++cache) {
            char** names = nullptr;
            int count = 0;
            if (cache)
                facade.getCacheTracks(&names, &count);
            else
                facade.getPowerTracks(&names, &count);
            AnalogInDatabaseWrapper::freeTracksArray(names);
        }

        if (afterOpen) afterOpen();

        DefaultComputeInterface compute;
        std::vector<std::pair<std::string, std::vector<TclList>>> lines;
        for (const TrackSpec& t : tracks) {
            std::vector<TclList> mine;
            for (int kind : t.socket ? kTableSocketKinds : kTableAttributeKinds) {
                TclList line;
                line << TclObject(directory.c_str()) << TclObject(t.descriptor) << TclObject(kind);
                AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, line);
                mine.push_back(line);
            }
            lines.emplace_back(t.descriptor, mine);
        }
        try {
            facade.computeValues(compute, 0, int64_t(end), int(kSegments), 0, 1000);
        } catch (_jyx_telva_utl::Exception* e) {
            ADD_FAILURE() << "line queries threw: " << e->toString().c_str();
        }
        for (const auto& track : lines) {
            std::vector<std::vector<double>>& out = reading.values[track.first];
            std::vector<double> overall;
            for (const TclList& line : track.second) {
                auto* v = compute.averageVectorData[line];
                out.emplace_back(v->getData(), v->getData() + v->getLength());
                overall.push_back(double(compute.averageData[line].value));
                if (!facade.getLineDamage(line).empty()) reading.damaged.insert(track.first);
            }
            out.push_back(overall);
        }
        for (const AnalogDatabase::Damage& d : db->getDamages())
            if (d.descriptor.isNull()) ++reading.databaseDamage;
        FileTable::freeAnalogDatabase(db);
        EXPECT_EQ(0u, FileTable::getReadonlyFilesTable().getUseCount(database.c_str()));
        return reading;
    }

    // Each track reads as in the sound file or as empty; those in `sound`
    // read as in the sound file, those in `lost` as empty. A listed track
    // that reads as empty is reported damaged (but those in `quiet`, whose
    // damage makes them read as another sound kind of record), one that
    // reads as in the sound file is not.
    void expectTracks(const Reading& got, const std::set<std::string>& sound,
                      const std::set<std::string>& lost, const std::string& trace,
                      const std::set<std::string>& quiet = {}) {
        ASSERT_TRUE(got.opened) << trace << ": " << got.error;
        for (const TrackSpec& t : kTracks) {
            const std::string d = t.descriptor;
            if (lost.count(d)) {
                EXPECT_TRUE(got.empty(d)) << trace << ": " << d << " reads";
            } else if (sound.count(d)) {
                EXPECT_EQ(full.values.at(d), got.values.at(d)) << trace << ": " << d;
            } else if (!got.empty(d)) {
                EXPECT_EQ(full.values.at(d), got.values.at(d)) << trace << ": " << d;
            }
            if (!got.listed.count(d) || quiet.count(d)) continue;
            EXPECT_EQ(got.empty(d), got.damaged.count(d) == 1)
                << trace << ": " << d << (got.empty(d) ? " reads empty" : " reads whole");
        }
    }

    testsupport::TempDir dir;
    std::string run, file;
    std::string real;
    Reading full;
};

// ---------------------------------------------------------------------------
// Truncation

// The file cut at the start, the end, the middle and one byte before the end
// of every structure found in it: the headers, the registry, the time unit,
// every list chunk, every descriptor, tree data record, builder state and
// buffer, every internal block and the first and last leaf blocks of every
// tree, and the file's last byte.
// Short of the headers and the registry the open is refused with the reason;
// beyond, every track whose structures all lie before the cut reads as in the
// whole file, and every other one reads as before or as empty.
TEST_F(DamagedFileTableTest, TruncationAtEveryStructuralBoundary) {
    Image image(real);
    FileMap map(image);
    ASSERT_EQ(3u, map.chunks.size());
    ASSERT_EQ(2u, map.trees["top cpu load"].rootLevel);
    std::set<uint64_t> cuts = map.cuts();
    cuts.insert(0);
    cuts.insert(real.size() - 1);
    int refused = 0, partial = 0, whole = 0;
    for (uint64_t cut : cuts) {
        if (cut > real.size()) continue;
        std::string trace = "cut at " + std::to_string(cut);
        for (const Region& r : map.regions)
            if (r.start < cut && cut <= r.end) trace += ", " + r.what;
        Reading got = readRun(real.substr(0, cut));
        if (cut < FileDbHeader::kSize) {
            EXPECT_NE(std::string::npos, got.error.find("is truncated")) << trace << got.error;
            EXPECT_NE(std::string::npos, got.error.find(file)) << trace << got.error;
            ++refused;
            continue;
        }
        if (cut < kHeader + AnalogDatabaseHeader::kSize) {
            EXPECT_NE(std::string::npos, got.error.find("too short for its 600-byte header"))
                << trace << got.error;
            ++refused;
            continue;
        }
        if (cut < map.registryEnd) {
            EXPECT_NE(std::string::npos, got.error.find("registry")) << trace << got.error;
            EXPECT_NE(std::string::npos, got.error.find("byte offset")) << trace << got.error;
            ++refused;
            continue;
        }
        std::set<std::string> sound;
        for (const TrackSpec& t : kTracks)
            if (map.needs.at(t.descriptor) <= cut) sound.insert(t.descriptor);
        expectTracks(got, sound, {}, trace);
        for (const std::string& d : got.listed)
            EXPECT_EQ(1u, full.listed.count(d)) << trace << ": listed " << d;
        for (const auto& need : map.needs) {
            if (need.second <= cut && map.records.count(need.first)) {
                EXPECT_EQ(1u, got.listed.count(need.first)) << trace << ": " << need.first;
            }
        }
        (sound.size() == std::size(kTracks) ? whole : partial)++;
        if (HasFailure()) return;
    }
    EXPECT_GT(refused, 10);
    EXPECT_GT(partial, 50);
    EXPECT_GT(whole, 0);
}

// ---------------------------------------------------------------------------
// Damage

// Stored block offsets (every kind): item count, first child address and
// the children's kind.
constexpr uint32_t kCount = 2052;
constexpr uint32_t kChildren = 2056;
constexpr uint32_t kChildKind = 4104;

// Rewrites the block reached from the tree's root through the child
// indices `path` with `change` (given the copy's address), appends the copy
// and a copy of every block above it pointing to it, and makes the tree data
// name the new root.
void changeBlock(Image& image, const StoredTreeMap& tree, const std::vector<unsigned>& path,
                 const std::function<void(Bytes&, uint64_t)>& change) {
    std::function<uint64_t(uint64_t, size_t)> rewrite = [&](uint64_t address, size_t depth) {
        if (depth == path.size()) return image.rewriteBlock(address, change);
        Bytes b = image.block(address);
        uint32_t slot = kChildren + 8 * path[depth];
        put<uint64_t>(b, slot, rewrite(at<uint64_t>(b, slot), depth + 1));
        return image.appendBlock(b);
    };
    image.put<uint64_t>(tree.treeData + TreeData::kRootAddressOffset, rewrite(tree.root, 0));
}

// Appends `chunks` list chunks of 64 tree header records of attribute
// trees, all naming the tree data at `treeData`, to the end of the list.
void appendSharingRecords(Image& image, const FileMap& map, uint64_t treeData, int chunks) {
    Bytes all(size_t(chunks) * TreeHeaderList::kChunkSize, 0);
    uint64_t first = image.nextAddress();
    const uint64_t descriptor = 0xFF00000000000078ull;  // the immediate "x"
    for (int c = 0; c < chunks; ++c) {
        size_t chunk = size_t(c) * TreeHeaderList::kChunkSize;
        put<uint64_t>(all, chunk, c + 1 < chunks ? first + chunk + TreeHeaderList::kChunkSize : 0);
        put<uint32_t>(all, chunk + 8, 64);
        put<uint32_t>(all, chunk + 12, 64);
        for (size_t i = 0; i < 64; ++i) {
            size_t record = chunk + 16 + 32 * i;
            put<uint64_t>(all, record, descriptor);
            put<int32_t>(all, record + 8, TreeDescription::kAttributeTree);
            put<uint64_t>(all, record + 12, treeData);
            put<int32_t>(all, record + 20, 5);
            all[record + 24] = 1;
        }
    }
    image.appendRaw(all);
    image.put<uint64_t>(map.chunks.back(), first);
    image.put<uint64_t>(kTableLastChunkField, first + all.size() - TreeHeaderList::kChunkSize);
    image.put<uint32_t>(kTableCountField, image.get<uint32_t>(kTableCountField) + 64 * chunks);
}

// How a damaged file reads.
struct Row {
    const char* damage;
    std::function<void(Image&, const FileMap&)> apply;
    // Fragments of the refusal (the file name is always in it); none: the
    // file opens.
    std::vector<const char*> refusal;
    // The tracks that read as empty; every other track of kTracks reads as
    // in the sound file.
    std::set<std::string> lost;
    // What the listing holds.
    enum Listing {
        AsBefore,  // every record of the sound file, nothing else
        Fewer,     // some of them
        Any,       // records read from damaged bytes too
    } listing;
    // Records of the sound file that are not listed.
    std::set<std::string> unlisted = {};
    // Lost tracks whose damage makes them another sound kind of record.
    std::set<std::string> quiet = {};
};

// Reads cases `first` to `count - 1` with `read` in a child process and
// watches it: the case it is on when it dies, runs one case for longer than
// `seconds` or grows its resident memory by more than `limit` bytes fails
// with the reason, and the cases after it are read by a new child. The
// failures by case; none when every case ends well.
std::map<int, std::string> watchInChildren(int count, const std::function<void(int)>& read,
                                           int64_t limit, double seconds) {
    std::map<int, std::string> failures;
    const int64_t page = sysconf(_SC_PAGESIZE);
    for (int first = 0; first < count;) {
        int channel[2];
        if (pipe(channel) != 0) {
            failures[first] = "cannot make a pipe";
            return failures;
        }
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid < 0) {
            failures[first] = "cannot fork";
            return failures;
        }
        if (pid == 0) {
            close(channel[0]);
            for (int c = first; c < count; ++c) {
                if (write(channel[1], &c, sizeof c) != sizeof c) _exit(3);
                read(c);
            }
            _exit(0);
        }
        close(channel[1]);
        fcntl(channel[0], F_SETFL, O_NONBLOCK);
        std::string statm = "/proc/" + std::to_string(pid) + "/statm";
        auto resident = [&]() -> int64_t {
            std::ifstream in(statm);
            int64_t size = 0, pages = -1;
            in >> size >> pages;
            return pages < 0 ? -1 : pages * page;
        };
        int64_t base = resident();
        int current = first;
        auto started = std::chrono::steady_clock::now();
        std::string why;
        for (;;) {
            int c;
            while (::read(channel[0], &c, sizeof c) == sizeof c) {
                current = c;
                started = std::chrono::steady_clock::now();
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
                why = WIFSIGNALED(status)
                          ? "the reader died of signal " + std::to_string(WTERMSIG(status))
                          : "the reader exited with " + std::to_string(WEXITSTATUS(status));
                break;
            }
            int64_t now = resident();
            if (base >= 0 && now - base > limit)
                why = "the reader grew by " + std::to_string((now - base) >> 20) + " MiB";
            else if (std::chrono::steady_clock::now() - started >
                     std::chrono::duration<double>(seconds))
                why = "the reader ran for more than " + std::to_string(int(seconds)) + " s";
            if (!why.empty()) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(1000);
        }
        close(channel[0]);
        if (why.empty()) break;
        failures[current] = why;
        first = current + 1;
    }
    return failures;
}

// Every row is first read in a child process that may grow by this much
// (sound reads grow by a few MiB, a sanitizer's quarantine by up to 256):
// a file of a few MiB must never make the reader take more.
constexpr int64_t kGrowthLimit = int64_t(768) << 20;

TEST_F(DamagedFileTableTest, DamagedFilesGiveAnErrorOrTracksReadAsFarAsTheyHold) {
    static const char* const load = "top cpu load";
    static const char* const mode = "top cpu mode";
    static const char* const temperature = "top cpu temperature";
    static const char* const dsp = "top dsp load";
    static const char* const both = "top bus BOTH @";
    static const char* const read = "top bus READ @";
    static const char* const write = "top bus WRITE @";
    static const char* const linked = "top cpu s READ";
    auto tree = [](const FileMap& m, const char* d) { return m.trees.at(d); };
    auto treeField = [tree](const char* d, uint32_t offset, auto value) {
        return [=](Image& i, const FileMap& m) { i.put(tree(m, d).treeData + offset, value); };
    };
    auto patchBlock = [tree](const char* d, std::vector<unsigned> path,
                             std::function<void(Bytes&, uint64_t)> change) {
        return [=](Image& i, const FileMap& m) { changeBlock(i, tree(m, d), path, change); };
    };
    auto setCount = [](uint16_t n) {
        return [n](Bytes& b, uint64_t) { put<uint16_t>(b, kCount, n); };
    };
    auto setChild = [](unsigned j, uint64_t address) {
        return [=](Bytes& b, uint64_t) { put<uint64_t>(b, kChildren + 8 * j, address); };
    };
    auto state = [tree](const FileMap& m, unsigned level) { return tree(m, dsp).states.at(level); };
    auto bomb = []() {
        Bytes zeros(16 << 20, 0);
        _jyx_telva_utl::ByteBlock c =
            _jyx_telva_pure_zlib::Compress::compressData(zeros.data(), unsigned(zeros.size()));
        return Bytes(c.getData(), c.getData() + c.getLength());
    };
    static const uint64_t beyond = uint64_t(1) << 40;

    const Row rows[] = {
        // ---- Magic numbers
        {"the whole header in the reverse byte order",
         [](Image& i, const FileMap&) {
             i.put(kHeader + FileDbHeader::kMagicOffset,
                   __builtin_bswap64(i.get<uint64_t>(kHeader + FileDbHeader::kMagicOffset)));
             for (uint32_t o :
                  {AnalogDatabaseHeader::kMagic1Offset, AnalogDatabaseHeader::kMagic2Offset})
                 i.put(kHeader + o, __builtin_bswap32(i.get<uint32_t>(kHeader + o)));
         },
         {"is not an analysis database", "byte offset 576"},
         {},
         Row::Fewer},
        // The list's addresses are read reversed, leading nowhere.
        {"the file-database magic alone in the reverse byte order",
         [](Image& i, const FileMap&) {
             i.put(kHeader + FileDbHeader::kMagicOffset,
                   __builtin_bswap64(i.get<uint64_t>(kHeader + FileDbHeader::kMagicOffset)));
         },
         {},
         {load, mode, temperature, dsp, both, read, write, linked},
         Row::Fewer,
         {"n0", load}},

        // ---- Files caught while a writer sets them up
        {"a new file grown to its first page before its header is written",
         [](Image& i, const FileMap&) { i.bytes.assign(i.bytes.size(), '\0'); },
         {"no file-database magic", "byte offset 72"}, {}, Row::Fewer},
        {"a header set up before any track",
         [](Image& i, const FileMap&) {
             for (uint64_t f : {kTableFirstChunkField, kTableLastChunkField}) i.put<uint64_t>(f, 0);
             i.put<uint32_t>(kTableCountField, 0);
         },
         {}, {load, mode, temperature, dsp, both, read, write, linked}, Row::Fewer, {"n0", load}},

        // ---- Huge counts and lengths
        {"a registry name count of 2^32 - 1",
         [](Image& i, const FileMap&) {
             i.put<uint32_t>(i.get<uint64_t>(kTableRegistryField) + 4, ~0u);
         },
         {"registry", "damaged", "byte offset"},
         {},
         Row::Fewer},
        {"a registry name 2 GiB long",
         [](Image& i, const FileMap&) {
             // The first name's length, 2^31 - 1 as a varint.
             const unsigned char length[] = {0x87, 0xFF, 0xFF, 0xFF, 0x7F};
             std::memcpy(&i.bytes[i.get<uint64_t>(kTableRegistryField) + 5], length, 5);
         },
         {"registry", "damaged", "byte offset"},
         {},
         Row::Fewer},
        // The whole tree's summary counts fewer items: damage, not the tree.
        {"an item count of 2^64 - 1",
         treeField(load, TreeData::kItemCountOffset, ~uint64_t(0)),
         {},
         {load},
         Row::AsBefore},
        {"tree data asking for blocks of 2 GiB",
         treeField(load, TreeData::kLeafPrimarySizeOffset, 0x80000000u),
         {},
         {load},
         Row::AsBefore},
        {"a builder asking for items of 4 GiB",
         treeField(dsp, TreeData::kLeafItemSizeOffset, 0xFFFFFFFFu),
         {},
         {dsp},
         Row::AsBefore},
        {"a leaf block record of 4 GiB",
         [tree](Image& i, const FileMap& m) {
             i.put<uint32_t>(tree(m, load).blocks[0][5], 0xFFFFFFF0u);
         },
         {},
         {load},
         Row::AsBefore},
        {"a root block record of 4 GiB",
         [tree](Image& i, const FileMap& m) { i.put<uint32_t>(tree(m, load).root, 0xFFFFFFF0u); },
         {},
         {load},
         Row::AsBefore},
        {"an internal root inflating to 16 MiB",
         [tree, bomb](Image& i, const FileMap& m) {
             i.put(tree(m, load).treeData + TreeData::kRootAddressOffset, i.appendRecord(bomb()));
         },
         {},
         {load},
         Row::AsBefore},
        {"a leaf root inflating to 16 MiB",
         [tree, bomb](Image& i, const FileMap& m) {
             i.put(tree(m, mode).treeData + TreeData::kRootAddressOffset, i.appendRecord(bomb()));
         },
         {},
         {mode},
         Row::AsBefore},
        {"25,600 records sharing one tree data whose 20 builder levels share one buffer",
         [](Image& i, const FileMap& m) {
             uint64_t shared = i.appendRaw(Bytes(65536, 0));
             const unsigned levels = 20;
             uint64_t states = i.nextAddress();
             Bytes chain(72 * levels, 0);
             for (unsigned l = 0; l < levels; ++l) {
                 size_t s = 72 * l;
                 put<uint64_t>(chain, s + 8, l == 0 ? 0 : states + 72 * (l - 1));
                 put<uint64_t>(chain, s + 16, l + 1 < levels ? states + 72 * (l + 1) : 0);
                 for (uint32_t b = 24; b <= 56; b += 8) put<uint64_t>(chain, s + b, shared);
                 chain[s + 64] = 1;
                 chain[s + 66] = uint8_t(l);
             }
             i.appendRaw(chain);
             uint64_t sound = m.trees.at("top dsp load").treeData;
             Bytes t(i.bytes.begin() + sound, i.bytes.begin() + sound + TreeData::kSize);
             put<uint32_t>(t, TreeData::kLeafItemSizeOffset, 4096);
             put<uint32_t>(t, TreeData::kInternalItemSizeOffset, 4096);
             put<uint32_t>(t, TreeData::kLeafPrimarySizeOffset, 65536);
             put<uint32_t>(t, TreeData::kInternalPrimarySizeOffset, 65536);
             put<uint64_t>(t, TreeData::kLeafStateOffset, states);
             put<uint64_t>(t, TreeData::kParentItemOffset, shared);
             appendSharingRecords(i, m, i.appendRaw(t), 400);
         },
         {},
         {},
         Row::Any},
        {"25,600 more records naming the unfinished tree's data",
         [tree](Image& i, const FileMap& m) {
             appendSharingRecords(i, m, tree(m, dsp).treeData, 400);
         },
         {},
         {},
         Row::Any},

        // ---- Addresses out of range
        {"tree data past the end",
         [tree](Image& i, const FileMap& m) {
             i.put<uint64_t>(tree(m, load).record + TreeHeader::kReferenceOffset, beyond);
         },
         {},
         {load},
         Row::AsBefore},
        {"tree data inside the header",
         [tree](Image& i, const FileMap& m) {
             i.put<uint64_t>(tree(m, temperature).record + TreeHeader::kReferenceOffset, 16);
         },
         {},
         {temperature},
         Row::AsBefore},
        {"misaligned tree data",
         [tree](Image& i, const FileMap& m) {
             i.put<uint64_t>(tree(m, both).record + TreeHeader::kReferenceOffset,
                             tree(m, both).treeData + 3);
         },
         {},
         {both},
         Row::AsBefore},
        {"a root block past the end",
         treeField(mode, TreeData::kRootAddressOffset, beyond),
         {},
         {mode},
         Row::AsBefore},
        {"a root block inside the header",
         treeField(mode, TreeData::kRootAddressOffset, uint64_t(8)),
         {},
         {mode},
         Row::AsBefore},
        {"a misaligned root block",
         [tree](Image& i, const FileMap& m) {
             i.put(tree(m, load).treeData + TreeData::kRootAddressOffset, tree(m, load).root + 3);
         },
         {},
         {load},
         Row::AsBefore},
        {"a child block past the end",
         patchBlock(load, {1}, setChild(0, beyond)),
         {},
         {load},
         Row::AsBefore},
        {"a child block inside the header",
         patchBlock(temperature, {}, setChild(1, 8)),
         {},
         {temperature},
         Row::AsBefore},
        {"the second list chunk inside the header",
         [](Image& i, const FileMap& m) { i.put<uint64_t>(m.chunks[0], 8); },
         {},
         {},
         Row::Any,
         {"n53", "n139"}},
        {"the unfinished tree's summary past the end",
         treeField(dsp, TreeData::kParentItemOffset, beyond),
         {},
         {dsp},
         Row::AsBefore},
        {"the unfinished tree's leaf level misaligned",
         [state](Image& i, const FileMap& m) {
             i.put(m.trees.at(dsp).treeData + TreeData::kLeafStateOffset, state(m, 0) + 2);
         },
         {},
         {dsp},
         Row::AsBefore},
        {"a buffer of the unfinished tree's level 1 past the end",
         [state](Image& i, const FileMap& m) {
             i.put<uint64_t>(state(m, 1) + 40, uint64_t(1) << 40);
         },
         {},
         {dsp},
         Row::AsBefore},
        {"a descriptor past the end",
         [tree](Image& i, const FileMap& m) {
             i.put<uint64_t>(tree(m, temperature).record, uint64_t(1) << 40);
         },
         {},
         {temperature},
         Row::Fewer,
         {temperature}},

        // ---- A root and a sleeping builder (no sound file has both)
        {"a finished tree given the sleeping builder of another",
         [tree, state](Image& i, const FileMap& m) {
             i.put(tree(m, load).treeData + TreeData::kLeafStateOffset, state(m, 0));
         },
         {},
         {load},
         Row::AsBefore},
        {"an unfinished tree given a root",
         [tree](Image& i, const FileMap& m) {
             uint64_t data = tree(m, dsp).treeData;
             i.put(data + TreeData::kRootAddressOffset, tree(m, mode).root);
             i.put<int32_t>(data + TreeData::kRootKindOffset,
                            i.get<int32_t>(tree(m, mode).treeData + TreeData::kRootKindOffset));
         },
         {},
         {dsp},
         Row::AsBefore},

        // ---- Cycles
        {"the third list chunk loops back to the second, the count 2^32 - 1",
         [](Image& i, const FileMap& m) {
             i.put<uint64_t>(m.chunks[2], m.chunks[1]);
             i.put<uint32_t>(kTableCountField, ~0u);
         },
         {},
         {},
         Row::AsBefore},
        {"a link to itself",
         [](Image& i, const FileMap& m) {
             uint64_t r = m.records.at(linked);
             i.put<uint64_t>(r + TreeHeader::kReferenceOffset, i.get<uint64_t>(r));
         },
         {},
         {linked},
         Row::AsBefore},
        {"three links in a ring",
         [](Image& i, const FileMap& m) {
             const char* ring[] = {"top cpu s READ", "top cpu s WRITE", "top cpu s BOTH"};
             for (int k = 0; k < 3; ++k)
                 i.put<uint64_t>(m.records.at(ring[k]) + TreeHeader::kReferenceOffset,
                                 i.get<uint64_t>(m.records.at(ring[(k + 1) % 3])));
         },
         {},
         {linked},
         Row::AsBefore},
        {"a builder's last time after the tree's end",
         [state](Image& i, const FileMap& m) {
             i.put<uint64_t>(state(m, 0) + BlockBuilderData::kPreviousTimeOffset,
                             ~uint64_t(0) >> 1);
         },
         {},
         {dsp},
         Row::AsBefore},
        {"a builder's next item in buffer 7",
         [state](Image& i, const FileMap& m) {
             i.bytes[state(m, 0) + BlockBuilderData::kCurrentItemOffset] = 7;
         },
         {},
         {dsp},
         Row::AsBefore},
        {"a builder level above itself",
         [state](Image& i, const FileMap& m) { i.put<uint64_t>(state(m, 1) + 16, state(m, 1)); },
         {},
         {dsp},
         Row::AsBefore},
        {"a builder level above the leaf level looping back to it",
         [state](Image& i, const FileMap& m) { i.put<uint64_t>(state(m, 1) + 16, state(m, 0)); },
         {},
         {dsp},
         Row::AsBefore},

        // ---- Child blocks pointing back up
        {"a root whose child is the root itself",
         patchBlock(load, {}, [](Bytes& b, uint64_t self) { put<uint64_t>(b, kChildren, self); }),
         {},
         {load},
         Row::AsBefore},
        {"a level-1 block whose children are all itself",
         patchBlock(load, {1},
                    [](Bytes& b, uint64_t self) {
                        for (unsigned j = 0; j < at<uint16_t>(b, kCount); ++j)
                            put<uint64_t>(b, kChildren + 8 * j, self);
                    }),
         {},
         {load},
         Row::AsBefore},
        {"a level-1 block whose child is the root above it",
         [tree](Image& i, const FileMap& m) {
             StoredTreeMap t = tree(m, load);
             // The new root goes to a reserved address, named by its child
             // before it is written.
             uint64_t root = (i.nextAddress() + 65536) & ~uint64_t(7);
             uint64_t child = i.rewriteBlock(t.blocks[1][0], [root](Bytes& b, uint64_t) {
                 put<uint64_t>(b, kChildren + 8 * 7, root);
             });
             Bytes r = i.block(t.root);
             put<uint64_t>(r, kChildren, child);
             i.bytes.resize(root - 0, '\0');
             EXPECT_EQ(root, i.appendBlock(r));
             i.put(t.treeData + TreeData::kRootAddressOffset, root);
         },
         {},
         {load},
         Row::AsBefore},
        {"a socket root whose child is itself",
         patchBlock(both, {},
                    [](Bytes& b, uint64_t self) { put<uint64_t>(b, kChildren + 8, self); }),
         {},
         {both},
         Row::AsBefore},

        // ---- Blocks of the wrong kind
        {"an attribute root that is a socket block",
         [tree](Image& i, const FileMap& m) {
             i.put(tree(m, load).treeData + TreeData::kRootAddressOffset, tree(m, both).root);
         },
         {},
         {load},
         Row::AsBefore},
        {"a socket root that is an attribute block",
         [tree](Image& i, const FileMap& m) {
             i.put(tree(m, read).treeData + TreeData::kRootAddressOffset,
                   tree(m, load).blocks[1][1]);
         },
         {},
         {read, linked},
         Row::AsBefore},
        {"an internal root that is a leaf block",
         [tree](Image& i, const FileMap& m) {
             i.put(tree(m, load).treeData + TreeData::kRootAddressOffset,
                   tree(m, load).blocks[0][0]);
         },
         {},
         {load},
         Row::AsBefore},
        {"a leaf root that is an internal block",
         [tree](Image& i, const FileMap& m) {
             i.put(tree(m, mode).treeData + TreeData::kRootAddressOffset,
                   tree(m, load).blocks[1][0]);
         },
         {},
         {mode},
         Row::AsBefore},
        {"a double tree's leaf that is an int leaf",
         [tree](Image& i, const FileMap& m) {
             changeBlock(i, tree(m, temperature), {}, [&](Bytes& b, uint64_t) {
                 put<uint64_t>(b, kChildren + 8, tree(m, load).blocks[0][9]);
             });
         },
         {},
         {temperature},
         Row::AsBefore},
        {"a socket leaf that is the root of a socket tree",
         [tree](Image& i, const FileMap& m) {
             changeBlock(i, tree(m, both), {}, [&](Bytes& b, uint64_t) {
                 put<uint64_t>(b, kChildren + 8, tree(m, read).root);
             });
         },
         {},
         {both},
         Row::AsBefore},
        {"an int tree read as a socket tree",
         [tree](Image& i, const FileMap& m) {
             i.put(tree(m, load).treeData + TreeData::kTreeKindOffset,
                   i.get<uint32_t>(tree(m, both).treeData + TreeData::kTreeKindOffset));
         },
         {},
         {},
         Row::AsBefore},
        {"a double track recorded as an int track",
         [tree](Image& i, const FileMap& m) {
             i.put<int32_t>(tree(m, temperature).record + TreeHeader::kKindOffset, 5);
         },
         {}, {temperature}, Row::AsBefore},
        {"a track of value kind 99",
         [tree](Image& i, const FileMap& m) {
             i.put<int32_t>(tree(m, load).record + TreeHeader::kKindOffset, 99);
         },
         {}, {load}, Row::AsBefore},
        {"a socket track recorded as a node",
         [tree](Image& i, const FileMap& m) {
             i.put<int32_t>(tree(m, write).record + TreeHeader::kTypeOffset,
                            TreeDescription::kNodeRecord);
         },
         {}, {write}, Row::AsBefore, {}, {write}},
        {"a level-1 block naming internal children",
         patchBlock(load, {0},
                    [](Bytes& b, uint64_t) {
                        put<uint32_t>(b, kChildKind, at<uint32_t>(b, kChildKind) + 1);
                    }),
         {},
         {load},
         Row::AsBefore},

        // ---- Item counts above 256
        {"an int leaf of 257 items",
         patchBlock(load, {0, 3}, setCount(257)),
         {},
         {load},
         Row::AsBefore},
        {"an int level-1 block of 65,535 items",
         patchBlock(load, {1}, setCount(0xFFFF)),
         {},
         {load},
         Row::AsBefore},
        {"an int root of 257 items",
         patchBlock(load, {}, setCount(257)),
         {},
         {load},
         Row::AsBefore},
        {"a double leaf of 300 items",
         patchBlock(temperature, {2}, setCount(300)),
         {},
         {temperature},
         Row::AsBefore},
        {"a double root of 257 items",
         patchBlock(temperature, {}, setCount(257)),
         {},
         {temperature},
         Row::AsBefore},
        {"a socket leaf of 257 items",
         patchBlock(both, {0}, setCount(257)),
         {},
         {both},
         Row::AsBefore},
        {"a socket root of 300 items",
         patchBlock(both, {}, setCount(300)),
         {},
         {both},
         Row::AsBefore},
        {"a socket leaf root of 257 items",
         patchBlock(write, {}, setCount(257)),
         {},
         {write},
         Row::AsBefore},
        {"an unfinished leaf level of 300 items",
         [state](Image& i,
                 const FileMap&
                     m) { i.put<uint16_t>(i.get<uint64_t>(state(m, 0) + 40) + kCount, 300); },
         {},
         {dsp},
         Row::AsBefore},
        {"an unfinished level 1 of 65,535 items",
         [state](Image& i,
                 const FileMap&
                     m) { i.put<uint16_t>(i.get<uint64_t>(state(m, 1) + 40) + kCount, 0xFFFF); },
         {},
         {dsp},
         Row::AsBefore},
    };

    Image sound(real);
    FileMap map(sound);
    const int count = int(std::size(rows));
    std::vector<Image> images;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.damage);
        images.emplace_back(real);
        row.apply(images.back(), map);
        if (HasFatalFailure()) return;
    }
    // Each damaged file is read in a child process first, watched for
    // crashes, hangs and growth; those that pass are read here and judged.
    std::map<int, std::string> failed = watchInChildren(
        count, [&](int c) { readRun(images[size_t(c)].bytes); }, kGrowthLimit, 30);
    for (int c = 0; c < count; ++c) {
        const Row& row = rows[c];
        SCOPED_TRACE(row.damage);
        if (failed.count(c)) {
            ADD_FAILURE() << failed[c];
            continue;
        }
        const Image& image = images[size_t(c)];
        Reading got = readRun(image.bytes);
        if (!row.refusal.empty()) {
            EXPECT_FALSE(got.opened);
            EXPECT_NE(std::string::npos, got.error.find(file)) << got.error;
            for (const char* fragment : row.refusal)
                EXPECT_NE(std::string::npos, got.error.find(fragment)) << got.error;
            continue;
        }
        std::set<std::string> rest;
        for (const TrackSpec& t : kTracks)
            if (!row.lost.count(t.descriptor)) rest.insert(t.descriptor);
        expectTracks(got, rest, row.lost, row.damage, row.quiet);
        if (row.listing == Row::AsBefore) {
            EXPECT_EQ(full.listed, got.listed);
        } else if (row.listing == Row::Fewer) {
            for (const std::string& d : got.listed) EXPECT_EQ(1u, full.listed.count(d)) << d;
        }
        for (const std::string& d : row.unlisted) EXPECT_EQ(0u, got.listed.count(d)) << d;
    }
}

// ---------------------------------------------------------------------------
// A file cut while it is read

// Another program cuts the database while the viewer has it open (a run
// being repeated, a copy being replaced): the listing and the lines read
// what is left and report the damage, and nothing ends the reader (a mapped
// page past the new end of the file would raise SIGBUS). First at fixed
// points between the open and the queries, then at random moments during
// the walks, again and again: each reading runs in a child process watched
// for its death.
TEST_F(DamagedFileTableTest, AFileCutWhileItIsReadReadsAsDamaged) {
    std::vector<TrackSpec> tracks(std::begin(kTracks), std::end(kTracks));
    // Where the written data ends (the file-database header's size field).
    uint64_t used = Image(real).get<uint64_t>(kHeader + 72);
    ASSERT_LE(used, real.size());
    const std::vector<uint64_t> cuts = {0, 1000, 20000, used / 4, used / 2, used - 100};
    const int racing = 40;
    std::map<int, std::string> failed = watchInChildren(
        int(cuts.size()) + racing,
        [&](int c) {
            testsupport::writeFile(file, real);
            if (c < int(cuts.size())) {
                uint64_t cut = cuts[size_t(c)];
                Reading got = readRunAt(run, tracks, kRunTime,
                                        [&] { EXPECT_EQ(0, truncate(file.c_str(), off_t(cut))); });
                // What lay past the cut is told as damage.
                if (cut <= used / 2) {
                    EXPECT_GT(got.damaged.size() + got.databaseDamage, 0u) << "cut to " << cut;
                }
                if (HasFailure()) _exit(1);
                return;
            }
            std::mt19937_64 random{uint64_t(c)};
            uint64_t cut = random() % real.size();
            unsigned delay = unsigned(random() % 3000);
            std::thread cutter;
            Reading got = readRunAt(run, tracks, kRunTime, [&] {
                cutter = std::thread([&] {
                    usleep(delay);
                    EXPECT_EQ(0, truncate(file.c_str(), off_t(cut)));
                });
            });
            cutter.join();
            if (HasFailure()) _exit(1);
        },
        kGrowthLimit, 60);
    for (const auto& f : failed)
        ADD_FAILURE() << (f.first < int(cuts.size())
                              ? "cut to " + std::to_string(cuts[size_t(f.first)])
                              : "racing cut " + std::to_string(f.first))
                      << ": " << f.second;
}

// ---------------------------------------------------------------------------
// A file written while it is read

// A simulation goes on writing its database while the viewer opens and reads
// it: the writer's pool builds blocks and rewrites tree data, builder states
// and the list while the reader copies them at its open and walks its copy.
// Every open succeeds and sees the run time and every track made before it;
// a track finished before reading starts always reads the same; opened after
// a flush (no build running), the growing tracks read whole over the run
// time with only values they were given; and whatever moment an open
// catches, nothing crashes (the sanitizer build watches every read).
TEST_F(DamagedFileTableTest, AFileWrittenWhileItIsReadReadsConsistently) {
    std::string live = dir.path("live");
    mkdir(live.c_str(), 0755);
    std::string liveFile = live + "/" + DescriptorDetails::kDatabaseFileName;
    AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(liveFile.c_str());
    ASSERT_NE(nullptr, out);
    out->setTimeResolution(1000);
    TreeWriterBase* done = out->createAttributeWriter("top done", 5);
    ASSERT_NE(nullptr, done);
    for (int i = 0; i < 5000; ++i) {
        int v = i % 9 - 4;
        done->addAttributeEvent(uint64_t(i) * 10, &v);
    }
    out->flush();
    out->setRuntime(50000);
    finishTrees(*out, 50000);
    out->flush();

    // Growing tracks take values 10 to 20, one event every 3 ticks.
    struct Growing {
        std::string descriptor;
        TreeWriterBase* writer;
        uint64_t next;
    };
    std::vector<Growing> growing;
    auto start = [&](const std::string& descriptor) {
        growing.push_back({descriptor, out->createAttributeWriter(descriptor.c_str(), 5), 0});
        ASSERT_NE(nullptr, growing.back().writer);
    };
    auto grow = [&](Growing& g, uint64_t until) {
        for (; g.next < until; g.next += 3) {
            int v = 10 + int(g.next % 11);
            g.writer->addAttributeEvent(g.next, &v);
        }
    };
    start("top steady");
    std::vector<std::string> names = {"top done", "top steady"};
    std::vector<TrackSpec> tracks;
    auto spec = [&]() {
        tracks.clear();
        for (const std::string& n : names) tracks.push_back({n.c_str(), false});
    };
    std::vector<std::vector<double>> doneValues;
    uint64_t time = 50000;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        time += 9000;
        for (Growing& g : growing) grow(g, time);
        if (round % 4 == 1) {
            names.push_back("top t" + std::to_string(round));
            start(names.back());
            grow(growing.back(), time);
        }
        out->setRuntime(time);
        // Even rounds open a quiet file; odd ones open it while the pool
        // builds what was just handed over. Both go on writing between the
        // open and the queries, so the walks run beside the builds.
        bool quiet = round % 2 == 0;
        if (quiet) out->flush();
        spec();
        Reading got = readRunAt(live, tracks, time - 1, [&]() {
            for (Growing& g : growing) grow(g, time + 6000);
        });
        ASSERT_TRUE(got.opened) << got.error;
        EXPECT_EQ(time, got.runTime);
        for (const std::string& n : names) EXPECT_EQ(1u, got.listed.count(n)) << n;
        // The finished track over its own time, from a second open.
        Reading again = readRunAt(live, {{"top done", false}}, 49999);
        if (doneValues.empty()) doneValues = again.values["top done"];
        EXPECT_EQ(doneValues, again.values["top done"]);
        if (!quiet) continue;
        for (size_t t = 1; t < names.size(); ++t) {
            const std::vector<std::vector<double>>& v = got.values[names[t]];
            for (size_t k = 0; k < kTableAttributeKinds.size(); ++k) {
                ASSERT_EQ(kSegments, v[k].size())
                    << names[t] << " kind " << kTableAttributeKinds[k];
                for (double x : v[k]) {
                    EXPECT_GE(x, 10) << names[t] << " kind " << kTableAttributeKinds[k];
                    EXPECT_LE(x, 20) << names[t] << " kind " << kTableAttributeKinds[k];
                }
            }
            EXPECT_EQ(20, v.back()[1]) << names[t];
            EXPECT_EQ(10, v.back()[2]) << names[t];
        }
    }
    EXPECT_EQ(kSegments, doneValues[0].size());
    for (Growing& g : growing) grow(g, time);
    out->flush();
    finishTrees(*out, time);
    out->flush();
    FileTable::freeAnalogDatabase(out);
    Reading last = readRunAt(live, {{"top done", false}}, 49999);
    ASSERT_TRUE(last.opened) << last.error;
    EXPECT_EQ(doneValues, last.values["top done"]);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
