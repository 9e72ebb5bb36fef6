/*
 * Exercises the analysis database through real files in a temporary directory. Databases come from
 * the file table, which counts uses per file name and keeps writable and read-only opens in
 * separate tables, so what a test takes it also gives back. The usual path is to create a writable
 * database, append track records or set header fields, flush or free it, and then check the result
 * as raw bytes or through a read-only open. That order matters, because a reader works on a copy
 * of the header made when the file is loaded. Later tests cover flushing through the writer pool,
 * reloading, and the tree completion hook.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/BlockTestSupport.h"
#include "analog_db/Dispatchers.h"
#include "analog_db/FileTable.h"
#include "storage/zlib/CompressedStream.h"
#include "support/Files.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "threads/ThreadSupport.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbPointer;
using Strings = std::vector<std::string>;

// gtest builds a new fixture object for each test, so the tests share no directory and can reuse
// simple file names.
class AnalogDatabaseTest : public tcl_test::TclTest {
  protected:
    std::string path(const char* name) { return dir.path(name); }

    // A new writable database through the file table; the test frees it.
    AnalogOutDatabase* create(const std::string& file) {
        String error;
        AnalogOutDatabase* db = FileTable::createAnalogOutDatabase(file.c_str(), &error);
        // EXPECT does not stop the test, so a failed open still returns null here and a caller
        // that goes on to use the database has to check for it.
        EXPECT_NE(nullptr, db) << str(error);
        return db;
    }

    // The descriptors, types, kinds and link targets of every record, in
    // list order.
    Strings records(AnalogDatabase* db) {
        // One string per record, "descriptor|type|kind", so that a whole list can be compared at
        // once, order included. For example, kind 6 on a type 3 record gives "top cpu power|3|6".
        Strings all;
        FileDbPointer<AnalogDatabaseHeader> header = db->getDatabaseHeader();
        header->forEachTreeHeader(db, [&](TreeHeader& r) {
            TreeDescription d = r.getDescription(db);
            std::string line =
                str(d.descriptor) + "|" + std::to_string(d.type) + "|" + std::to_string(d.kind);
            // Only link records have a target, so only their lines get a fourth field, as in "top
            // cpu i BOTH|2|1|top mem t BOTH @".
            if (d.type == TreeDescription::kLinkRecord)
                line += "|" + str(d.getLinkDescriptorString());
            all.push_back(line);
        });
        return all;
    }

    testsupport::TempDir dir;
};

// Checks the defaults of a fresh file, then changes four fields and looks for them twice: as raw
// bytes at fixed offsets and through a read-only open.
TEST_F(AnalogDatabaseTest, ANewWritableDatabaseWritesItsHeader) {
    std::string file = path("new.analog");
    AnalogOutDatabase* db = create(file);
    ASSERT_NE(nullptr, db);
    EXPECT_TRUE(db->isValid());
    EXPECT_TRUE(db->getOpenError().isNull());
    ASSERT_NE(nullptr, db->getRegistry());
    EXPECT_EQ(64u, db->getRegistry()->getSpiceMap().size());
    EXPECT_EQ(1000.0L, db->getTimeResolution());
    EXPECT_EQ("ns", str(db->getDefaultTimeUnit()));
    EXPECT_EQ(0u, db->getRuntime());
    EXPECT_EQ(0u, db->getFastestSystemClockInPS());
    // A writable database hands out the header in place, at file offset 8, so the setters below
    // change the file's own header.
    EXPECT_EQ(8u, db->getDatabaseHeader().getAddress());
    db->checkInvariants();
    db->setRuntime(123456);
    db->setFastestSystemClockInPS(2500);
    db->setTimeResolution(1);
    db->setDefaultTimeUnit("ps");
    db->flush();
    FileTable::freeAnalogDatabase(db);
    // The count is asked for by name because db must not be touched after it is freed.
    EXPECT_EQ(0u, FileTable::getWritableFilesTable().getUseCount(file.c_str()));

    // The bytes on disk, at the file offsets of the layout (header at 8).
    std::string bytes = testsupport::readFile(file);
    // 608 is the 8 bytes in front of the header plus the header's 600, so every offset read below
    // lies inside the string.
    ASSERT_GE(bytes.size(), 608u);
    const unsigned char* h = reinterpret_cast<const unsigned char*>(bytes.data()) + 8;
    // The lengths include the terminating zero: 20 characters plus one here, 22 plus one and 5
    // plus one below. A longer text that merely starts the same way would therefore fail.
    EXPECT_EQ(0, std::memcmp(h, "jyx/telva/utl/filedb", 21));
    EXPECT_EQ(0, std::memcmp(h + 448, "jyx/telva/v2/analog_db", 23));
    EXPECT_EQ(0, std::memcmp(h + 480, "3.5.0", 6));
    EXPECT_NE(0u, at<uint64_t>(h, 512));
    EXPECT_EQ(123456u, at<uint64_t>(h, 520));
    EXPECT_NE(0u, at<uint64_t>(h, 528));
    // The time resolution is kept as an integer in the file, although the getter returns it as a
    // floating-point value.
    EXPECT_EQ(1u, at<uint64_t>(h, 536));
    EXPECT_EQ(2500u, at<uint64_t>(h, 544));
    EXPECT_EQ(0x22032012u, at<uint32_t>(h, 568));
    EXPECT_EQ(0x1854u, at<uint32_t>(h, 572));
    EXPECT_EQ(0u, at<uint64_t>(h, 576));
    EXPECT_EQ(0u, at<uint64_t>(h, 584));
    EXPECT_EQ(0u, at<uint32_t>(h, 592));

    // Read back read-only: the fields come from the header copy.
    AnalogDatabase* ro = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, ro);
    EXPECT_EQ(123456u, ro->getRuntime());
    EXPECT_EQ(1.0L, ro->getTimeResolution());
    EXPECT_EQ("ps", str(ro->getDefaultTimeUnit()));
    EXPECT_EQ(2500u, ro->getFastestSystemClockInPS());
    // Any address other than 8 shows that this is the copy and not the header in the file.
    EXPECT_NE(8u, ro->getDatabaseHeader().getAddress());
    ro->checkInvariants();
    // Changing the copy never writes the file.
    ro->setRuntime(1);
    // updateTime only raises the run time, so it takes effect here because the line above lowered
    // it to 1.
    ro->updateTime(999999999);
    ro->flush();
    EXPECT_EQ(999999999u, ro->getRuntime());
    FileTable::freeAnalogDatabase(ro);
    // Compares the whole file, so a write anywhere in it would show, not just one to the run time.
    EXPECT_EQ(bytes, testsupport::readFile(file));
}

TEST_F(AnalogDatabaseTest, TrackSetUpsAppendTheirRecords) {
    std::string file = path("tracks.analog");
    AnalogOutDatabase* db = create(file);
    ASSERT_NE(nullptr, db);
    // One call appends four records: the plain name, then BOTH, READ and WRITE. The hit/miss call
    // does the same for each of its two names, which gives eight.
    db->addReadWriteAttributeTrack("top cpu power", 6);
    db->addHitMissAttributeTrack("top c hit_ratio", "top c miss_ratio");
    db->addSocketPairTrack("top cpu s");
    // Appends one record for the socket itself, then three pairs of a target and the link to it.
    db->addSocketInfo("top cpu i", "top mem t", 1);
    db->addSocketMethodInfo("top dma m", "top mem u", 2);
    // The order is part of the check. A link's target is appended just before the link, so the
    // target record already exists when the link refers to it. There are 24 records in all, a
    // number the chunk arithmetic further down relies on.
    Strings expected = {
        "top cpu power|3|6",         "top cpu power BOTH|3|6",
        "top cpu power READ|3|6",    "top cpu power WRITE|3|6",
        "top c hit_ratio|3|2",       "top c hit_ratio BOTH|3|2",
        "top c hit_ratio READ|3|2",  "top c hit_ratio WRITE|3|2",
        "top c miss_ratio|3|2",      "top c miss_ratio BOTH|3|2",
        "top c miss_ratio READ|3|2", "top c miss_ratio WRITE|3|2",
        "top cpu s BOTH @|4|0",      "top cpu s READ @|4|0",
        "top cpu s WRITE @|4|0",     "top cpu i|1|1",
        "top mem t BOTH @|4|0",      "top cpu i BOTH|2|1|top mem t BOTH @",
        "top mem t READ @|4|0",      "top cpu i READ|2|1|top mem t READ @",
        "top mem t WRITE @|4|0",     "top cpu i WRITE|2|1|top mem t WRITE @",
        "top mem u @|4|0",           "top dma m|2|2|top mem u @",
    };
    EXPECT_EQ(expected, records(db));

    // Setting a track up again finds its record and appends nothing.
    FileDbPointer<TreeHeader> again =
        db->initializeDatabaseTrack(TreeDescription("top cpu power READ", 3, 6));
    ASSERT_TRUE(again);
    // The same address means that the existing record was returned, not an equal copy of it.
    EXPECT_EQ(db->getOffsetByDescriptor("top cpu power READ"), again.getAddress());
    again.reset();
    db->addSocketPairTrack("top cpu s");
    EXPECT_EQ(expected.size(), records(db).size());
    // An empty descriptor is refused, and so is "a {b", whose open brace is never closed, so it is
    // not a valid Tcl list. Both give a null pointer.
    EXPECT_FALSE(db->initializeDatabaseTrack(TreeDescription("", 1, 6)));
    EXPECT_FALSE(db->initializeDatabaseTrack(TreeDescription("a {b", 1, 6)));

    // Past the 64th record the list goes on in a second chunk.
    for (int i = 0; i < 41; ++i) db->addSocketPairTrack(("top s" + std::to_string(i)).c_str());
    // 41 sockets with three records each add 123, which brings the list from 24 to 147 records.
    FileDbPointer<AnalogDatabaseHeader> header = db->getDatabaseHeader();
    TreeHeaderList::Head& list = header->getTreeHeaderList();
    EXPECT_EQ(expected.size() + 123, list.getCount());
    ASSERT_NE(list.getFirst(), list.getLast());
    // Record 64 (of index 63) ends the first chunk, record 65 opens the
    // second: records 25 to 147 are {top sI X @}, three per socket.
    uint64_t first = list.getFirst();
    uint64_t second = db->getData<TreeHeaderList::Chunk>(first)->getNext();
    // A chunk starts with 16 bytes of its own, followed by 64 records of 32 bytes. Record 64 is
    // the 40th of the new ones, and 39 = 13 * 3 + 0 makes it the first of socket 13, its BOTH
    // record. The READ record after it is the first of the next chunk.
    EXPECT_EQ(first + 16 + 63 * 32, db->getOffsetByDescriptor("top s13 BOTH @"));
    EXPECT_EQ(second + 16, db->getOffsetByDescriptor("top s13 READ @"));
    EXPECT_EQ(expected.size() + 123, records(db).size());
    // The pointer refers into the database, so it is let go before the database is freed.
    header.reset();
    db->flush();
    FileTable::freeAnalogDatabase(db);

    // An existing file opened for writing keeps its header and records.
    std::string before = testsupport::readFile(file);
    AnalogOutDatabase* reopened = create(file);
    ASSERT_NE(nullptr, reopened);
    EXPECT_EQ(expected.size() + 123, records(reopened).size());
    EXPECT_EQ(NodeKindSocketTree, reopened->getDescriptorNodeKind(TclObject("top mem u @")));
    // The records were read from the file this time, and setting the track up again must still
    // find them instead of appending four more.
    reopened->addReadWriteAttributeTrack("top cpu power", 6);
    EXPECT_EQ(expected.size() + 123, records(reopened).size());
    FileTable::freeAnalogDatabase(reopened);
    std::string after = testsupport::readFile(file);
    // The analysis header is as it was (the file database keeps its own size
    // field at 80).
    EXPECT_EQ(before.substr(8 + 448, 152), after.substr(8 + 448, 152));
}

TEST_F(AnalogDatabaseTest, ReadOnlyOpensShareOneObject) {
    std::string file = path("shared.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    out->addReadWriteAttributeTrack("top power", 23);
    // There is no flush before this: freeing the writer is enough for its records to reach the
    // read-only open below.
    FileTable::freeAnalogDatabase(out);

    String name(file.c_str());
    FileTable& table = FileTable::getReadonlyFilesTable();
    AnalogDatabase* a = FileTable::createAnalogInDatabase(name);
    AnalogDatabase* b = FileTable::createAnalogInDatabase(name);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(2u, table.getUseCount(name));
    EXPECT_EQ(0u, FileTable::getWritableFilesTable().getUseCount(name));
    EXPECT_TRUE(a->isAttributeDescriptor(TclObject("top power READ")));
    // Looking a database up by name also takes a hold, so it has to be paired with a free like an
    // open does.
    EXPECT_EQ(a, table.getAnalogDatabase(name));
    EXPECT_EQ(3u, table.getUseCount(name));
    // The holds are counted on the entry and not per caller, so the same pointer may be freed once
    // for each hold: 3 goes to 1 here, and the free of b ends it.
    FileTable::freeAnalogDatabase(a);
    FileTable::freeAnalogDatabase(a);
    EXPECT_EQ(1u, table.getUseCount(name));
    FileTable::freeAnalogDatabase(b);
    EXPECT_EQ(0u, table.getUseCount(name));
    // With the last hold gone the entry is gone too, and a lookup by name does not open the file
    // again.
    EXPECT_EQ(nullptr, table.getAnalogDatabase(name));
    table.freeAnalogDatabase(name);  // nothing left: nothing happens

    // Another text for the same file is another object.
    std::string other = dir.path(".") + "/shared.analog";
    AnalogDatabase* c = FileTable::createAnalogInDatabase(name);
    AnalogDatabase* d = FileTable::createAnalogInDatabase(other.c_str());
    ASSERT_NE(nullptr, d);
    EXPECT_NE(c, d);
    FileTable::freeAnalogDatabase(c);
    FileTable::freeAnalogDatabase(d);
    // Freeing null is allowed and does nothing.
    FileTable::freeAnalogDatabase(nullptr);

    // A writable database is released from the writable table only.
    AnalogOutDatabase* w = create(path("w.analog"));
    // With one database open in each table, freeing w must lower only the writable count and leave
    // the read-only count at 1.
    AnalogDatabase* r = FileTable::createAnalogInDatabase(name);
    EXPECT_EQ(1u, FileTable::getWritableFilesTable().getUseCount(path("w.analog").c_str()));
    FileTable::freeAnalogDatabase(w);
    EXPECT_EQ(0u, FileTable::getWritableFilesTable().getUseCount(path("w.analog").c_str()));
    EXPECT_EQ(1u, table.getUseCount(name));
    FileTable::freeAnalogDatabase(r);

    // A missing file is not entered, so a later call tries again.
    String error;
    EXPECT_EQ(nullptr, FileTable::createAnalogInDatabase(path("later.analog").c_str(), &error));
    EXPECT_NE(std::string::npos, str(error).find("later.analog")) << str(error);
    EXPECT_EQ(0u, table.getUseCount(path("later.analog").c_str()));
    EXPECT_EQ(nullptr, FileTable::createAnalogInDatabase(String()));
    // A directory is no database.
    EXPECT_EQ(nullptr, FileTable::createAnalogInDatabase(dir.path(".").c_str(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A hold taken on a database already held (how a run's readers share the
// database of its facade): one more count on that very entry, and only on
// a read-only database the table gave out.
TEST_F(AnalogDatabaseTest, HoldsTakenOnAHeldDatabase) {
    std::string file = path("held.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    out->addReadWriteAttributeTrack("top power", 23);
    EXPECT_EQ(nullptr, FileTable::holdAnalogDatabase(out));  // writable: not this table's
    // The refused hold left the writer's count alone, so the single free below is still the right
    // number.
    EXPECT_EQ(1u, FileTable::getWritableFilesTable().getUseCount(file.c_str()));
    FileTable::freeAnalogDatabase(out);
    EXPECT_EQ(nullptr, FileTable::holdAnalogDatabase(nullptr));

    String name(file.c_str());
    FileTable& table = FileTable::getReadonlyFilesTable();
    AnalogDatabase* held = FileTable::createAnalogInDatabase(name);
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(held, FileTable::holdAnalogDatabase(held));
    EXPECT_EQ(2u, table.getUseCount(name));
    // Holding a dispatcher takes a hold on its database as well, which raises the count from 2 to
    // 3. Freeing the dispatcher gives that hold back.
    ReadDispatcher* dispatcher = ReadDispatcher::holdReadDispatcher(held);
    ASSERT_NE(nullptr, dispatcher);
    EXPECT_EQ(held, dispatcher->database);
    EXPECT_EQ(3u, table.getUseCount(name));
    ReadDispatcher::freeReadDispatcher(dispatcher);
    FileTable::freeAnalogDatabase(held);
    EXPECT_EQ(1u, table.getUseCount(name));
    FileTable::freeAnalogDatabase(held);
    EXPECT_EQ(0u, table.getUseCount(name));
    EXPECT_EQ(nullptr, ReadDispatcher::holdReadDispatcher(nullptr));
}

TEST_F(AnalogDatabaseTest, CompressedByteBlocks) {
    AnalogOutDatabase* db = create(path("blocks.analog"));
    ASSERT_NE(nullptr, db);
    uint64_t size = db->getDatabaseSize();
    // Address 0 stands for "nothing written". Empty input in each of its forms returns it, and the
    // unchanged database size shows that not even an empty record was appended.
    EXPECT_EQ(0u, db->writeCompressedByteBlock(ByteBlock()));
    EXPECT_EQ(0u, db->writeCompressedByteBlock(ByteBlock("", 0)));
    EXPECT_EQ(0u, db->writeCompressedByteBlockData(_jyx_telva_utl::filedb::ByteBlockData()));
    EXPECT_EQ(size, db->getDatabaseSize());

    // A run of one repeated byte compresses very well, so a stored length under 200 for 10000
    // bytes shows that the record really holds compressed data.
    std::string text(10000, 'z');
    uint64_t address = db->writeCompressedByteBlock(ByteBlock(text.data(), unsigned(text.size())));
    ASSERT_NE(0u, address);
    _jyx_telva_utl::filedb::FileDbByteBlockPointer record(db, address);
    ASSERT_TRUE(record);
    EXPECT_LT(record.getLength(), 200u);
    ByteBlock back =
        _jyx_telva_pure_zlib::Compress::decompressData(record.getBytes(), record.getLength());
    EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(back.getData()), back.getLength()));
    record.reset();
    FileTable::freeAnalogDatabase(db);
}

TEST_F(AnalogDatabaseTest, RunTimeUpdates) {
    AnalogOutDatabase* db = create(path("time.analog"));
    ASSERT_NE(nullptr, db);
    db->setRuntime(500);
    // updateTime ignores a time below the present one, while setRuntime and updateLastEventTime
    // store what they are given, even if it is lower.
    db->updateTime(400);
    EXPECT_EQ(500u, db->getRuntime());
    db->updateTime(600);
    EXPECT_EQ(600u, db->getRuntime());
    db->setRuntime(100);
    EXPECT_EQ(100u, db->getRuntime());
    db->updateLastEventTime(50);
    EXPECT_EQ(50u, db->getRuntime());

    // Writers raising the time at once never lower it.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([db, t] {
            // Thread t goes through t, t + 8, t + 16 and so on, so no two threads write the same
            // value. The highest is 19999 * 8 + 7 = 159999, from thread 7, and it must survive
            // whichever thread finishes last.
            for (uint64_t i = 0; i < 20000; ++i) db->updateTime(i * 8 + uint64_t(t));
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(19999u * 8 + 7, db->getRuntime());
    FileTable::freeAnalogDatabase(db);
}

// A writer whose flush builds its mark on the writer pool.
class CountingWriter : public TreeWriterBase {
  public:
    CountingWriter(WriteDispatcher* dispatcher, uint32_t marks, std::atomic<int>* built)
        : dispatcher(dispatcher), marks(marks), built(built) {}
    void flush() override {
        // Only queues the work and returns. The marks are built later on pool threads, and it is
        // the database's flush that waits for them.
        for (uint32_t i = 0; i < marks; ++i) dispatcher->pool.addAction(new Mark(this));
    }
    // Must equal the number of marks that flush() queues, since each mark counts the flush mutex
    // down exactly once and the counter has to end at zero.
    uint32_t getFlushMutexCounter() const override { return marks; }

  private:
    class Mark : public _jyx_telva_utl::Runnable {
      public:
        explicit Mark(CountingWriter* writer) : writer(writer) {}
        void run() override {
            // The delay keeps marks unfinished for a while, so a flush that failed to wait would
            // return with too low a count.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Counted before the mutex is lowered. The other way round, the waiting flush could
            // return before the last mark was added, and the test would read 6 instead of 7.
            writer->built->fetch_add(1);
            writer->dispatcher->flushMutex.dec();
        }

      private:
        // Borrowed, so the writer has to outlive every mark it has queued.
        CountingWriter* writer;
    };
    WriteDispatcher* dispatcher;
    uint32_t marks;
    // Owned by the test and shared by its writers. It must outlive the database, because freeing
    // the database flushes the writers again.
    std::atomic<int>* built;
};

TEST_F(AnalogDatabaseTest, FlushWaitsForEveryMark) {
    AnalogOutDatabase* db = create(path("flush.analog"));
    ASSERT_NE(nullptr, db);
    db->flush();  // no writer: returns at once
    // The pools start their threads on demand, so a database without writers has none running.
    EXPECT_EQ(0u, db->getWriteDispatcher()->pool.getNumStartedThreads());
    EXPECT_EQ(0u, db->getReadDispatcher()->pool.getNumStartedThreads());

    std::atomic<int> built{0};
    WriteDispatcher* writers = db->getWriteDispatcher();
    writers->addWriter("a", new CountingWriter(writers, 1, &built));
    writers->addWriter("b", new CountingWriter(writers, 6, &built));
    // A writer with no marks to announce must not hold up the flush. The three writers together
    // build 1 + 6 + 0 = 7 marks each time.
    writers->addWriter("c", new CountingWriter(writers, 0, &built));
    db->flush();
    EXPECT_EQ(7, built.load());
    EXPECT_EQ(0u, writers->flushMutex.getCounter());
    db->flush();
    EXPECT_EQ(14, built.load());
    // The writers are flushed once more and deleted when the database goes.
    FileTable::freeAnalogDatabase(db);
    EXPECT_EQ(21, built.load());

    // Events forwarded to a null writer go nowhere.
    AnalogDatabase::addAttributeEvent(nullptr, &built, 1);
    AnalogDatabase::addReadWriteAttributeEvent(nullptr, &built, 1, true);
    AnalogDatabase::addHitMissAttributeEvent(nullptr, &built, 1, false);
}

TEST_F(AnalogDatabaseTest, UnloadAndLoadRereadTheFile) {
    std::string file = path("reload.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    out->addReadWriteAttributeTrack("top a", 5);
    // The writer stays open in this test, so it has to flush for the read-only open to find "top
    // a".
    out->flush();

    AnalogDatabase* ro = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, ro);
    EXPECT_TRUE(ro->isAttributeDescriptor(TclObject("top a")));
    // This failed lookup must not be remembered: after the reload the same name has to be found.
    EXPECT_FALSE(ro->isAttributeDescriptor(TclObject("top b")));
    out->addReadWriteAttributeTrack("top b", 5);
    out->setRuntime(77);
    out->flush();
    ro->unload();
    ro->checkInvariants();
    // Unloading drops the tables and the registry but keeps the object, so the pointer and its
    // hold in the file table stay good for load().
    EXPECT_EQ(nullptr, ro->getTreeHeaderTable());
    EXPECT_EQ(nullptr, ro->getRegistry());
    ro->load();
    ro->checkInvariants();
    EXPECT_TRUE(ro->isValid());
    // Loading twice keeps one of everything.
    ro->load();
    ro->checkInvariants();
    EXPECT_TRUE(ro->isAttributeDescriptor(TclObject("top b")));
    EXPECT_TRUE(ro->isAttributeDescriptor(TclObject("top b WRITE")));
    EXPECT_EQ(77u, ro->getRuntime());
    FileTable::freeAnalogDatabase(ro);
    FileTable::freeAnalogDatabase(out);
}

TEST_F(AnalogDatabaseTest, TreeCompletionRunsOnReadOnlyOpens) {
    std::string file = path("complete.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    out->addReadWriteAttributeTrack("top a", 5);
    out->setRuntime(4000);
    FileTable::freeAnalogDatabase(out);

    // Static variables can be used by the lambda without a capture. They keep their values between
    // runs of the test in one process, which is why calls is set back to 0.
    static int calls;
    static uint64_t seenRunTime;
    static uint32_t seenRecords;
    calls = 0;
    // The hook is shared by all databases in the process, so the one found here is put back at the
    // end for the tests that follow.
    AnalogDatabase::TreeCompletion before = AnalogDatabase::getTreeCompletion();
    AnalogDatabase::setTreeCompletion([](AnalogDatabase& db, AnalogDatabaseHeader& copy) {
        ++calls;
        seenRunTime = copy.getRunTime();
        seenRecords = copy.getTreeHeaderList().getCount();
        // The hook gets the very header copy that the database hands out, so what it changes there
        // is what readers of this database see.
        EXPECT_EQ(&copy, db.getDatabaseHeader().get());
    });
    AnalogDatabase* ro = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, ro);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(4000u, seenRunTime);
    // The four records of the one track: the plain name, BOTH, READ and WRITE.
    EXPECT_EQ(4u, seenRecords);
    FileTable::freeAnalogDatabase(ro);
    AnalogOutDatabase* again = create(file);  // writable: nothing completed
    EXPECT_EQ(1, calls);
    FileTable::freeAnalogDatabase(again);

    // A completion that fails makes the database invalid, with its reason.
    AnalogDatabase::setTreeCompletion([](AnalogDatabase&, AnalogDatabaseHeader&) {
        _jyx_telva_utl::Exception::throwException("a tree could not be completed");
    });
    String error;
    EXPECT_EQ(nullptr, FileTable::createAnalogInDatabase(file.c_str(), &error));
    // The text of the exception arrives unchanged as the open error, and the caller gets null
    // instead of the exception.
    EXPECT_EQ("a tree could not be completed", str(error));
    // Null removes the hook. The same file then opens normally, so the failure above left nothing
    // behind in the file or the table.
    AnalogDatabase::setTreeCompletion(nullptr);
    AnalogDatabase* plain = FileTable::createAnalogInDatabase(file.c_str());
    EXPECT_NE(nullptr, plain);
    FileTable::freeAnalogDatabase(plain);
    AnalogDatabase::setTreeCompletion(before);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
