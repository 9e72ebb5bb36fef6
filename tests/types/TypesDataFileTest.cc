// The types database file: its layout on written files and in the checked-in
// golden file, the table of refused files with their exact messages, writing
// and reading back, and the loader's per-file cache (one holder per file
// under any of its names, one reload per changed modification time, silent
// unloads, holders that live only while held) with the document model.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/Files.h"
#include "types/TypesDataLoader.h"
#include "types/TypesTestSupport.h"
#include "utl/FileUtilities.h"
#include "utl/InputStream.h"

namespace types_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::StringHasher;
using _jyx_telva_utl::filedata::FileDataChangeEvent;
using _jyx_telva_utl::filedata::FileDataChangeListener;
using _jyx_telva_utl::indexed_memory::IndexedMemory;
using _jyx_telva_v2::types::TypesDataHolder;
using _jyx_telva_v2::types::TypesDataLoader;
using _jyx_telva_v2::types::impl::TypeUtilities;

// ---------------------------------------------------------------------------
// Raw access to file bytes and record words

uint32_t wordAt(const std::string& bytes, std::size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void putWord(std::string& bytes, std::size_t offset, uint32_t value) {
    std::memcpy(&bytes[offset], &value, 4);
}

// The 32-bit word at `offset` in the slot `handle` of the heap.
uint32_t recordWord(IndexedMemory& heap, uint32_t handle, std::size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const char*>(heap.deref(handle)) + offset, 4);
    return value;
}

// The text of the counted string `handle` (its characters after 8 bytes).
std::string textAt(IndexedMemory& heap, uint32_t handle) {
    return handle == 0 ? "<none>" : static_cast<const char*>(heap.deref(handle)) + 8;
}

// The first record of a table record at `table` in `owner`: through the
// table's first entry (16 bytes: value, hash, next, previous).
uint32_t firstRecordOf(IndexedMemory& heap, uint32_t owner, std::size_t table) {
    const uint32_t entry = recordWord(heap, owner, table + 4);
    return entry == 0 ? 0 : recordWord(heap, entry, 0);
}

// The golden database: one object file with one record of each table kind,
// a class with a base, a field and a method, and a one-byte enum.
void buildGoldenDatabase(TypesBuilder& b) {
    b.setMergeCounter(0x12345678);
    b.objectFile("/nonexistent/golden.out", "DWARF", 0x1000, 0x400);
    b.builtin(Type::kInt, "i", 4);
    b.enumeration("4Mode", "Mode", {{"Off", 0}, {"On", 1}}, nullptr, 1);
    b.pointer("P3Foo", "3Foo");
    b.functionType("M:3Foo:get", "i", {"P3Foo"}, false, "3Foo");
    b.compound(Type::kClass, "4Base", "Base", 4);
    b.compound(Type::kStruct, "3Foo", "Foo", 8)
        .base("4Base", plusUconst(0))
        .field("x", "i", 4)
        .method("get", "M:3Foo:get", 0x0B | (2 << 4), "_ZNK3Foo3getEv", "Foo::get() const")
        .rank(7);
    b.typeName("Foo", "3Foo", "/src/foo.h", 12, 1);
    b.function("_ZNK3Foo3getEv", "Foo::get() const", "i", "/src/foo.cc", 30, 0x500, 0x540)
        .parameter("this", "P3Foo", "/src/foo.cc", 30, {0x91, 0x00})
        .frameBase({0x75, 0x08});
    b.variable("counter", "counter", "i", "/src/foo.cc", 3, addressLocation(0x2000), 1, 1);
}

class TypesDataFileTest : public TypesTest {
  protected:
    // A written database file's bytes.
    std::string writtenGolden() {
        TypesBuilder b;
        buildGoldenDatabase(b);
        const std::string file = path("golden.tdb");
        b.write(file);
        return testsupport::readFile(file);
    }
    // The message of the refusal of the bytes as a file.
    std::string refusal(const std::string& bytes) {
        const std::string file = path("refused.tdb");
        testsupport::writeFile(file, bytes);
        return thrownText([&] { TypesData::read(file.c_str()); });
    }
    // Checks the layout of a database file built by buildGoldenDatabase.
    void checkGoldenLayout(const std::string& bytes);
};

void TypesDataFileTest::checkGoldenLayout(const std::string& bytes) {
    ASSERT_GT(bytes.size(), 23u);
    EXPECT_EQ("TDLV3590RS1", bytes.substr(0, 11));
    const uint32_t r = wordAt(bytes, 11);
    EXPECT_EQ(r + 3590, wordAt(bytes, bytes.size() - 4));
    const uint32_t root = wordAt(bytes, 15);

    ByteBlockBuffer image;
    image.writeBuffer(bytes.data() + 19, unsigned(bytes.size() - 23));
    std::unique_ptr<IndexedMemory> heap(IndexedMemory::read(image));
    ASSERT_TRUE(heap->isLiveHandle(root, 196));
    _jyx_telva_utl::Local<IndexedMemory*> bind(IndexedMemory::current, heap.get());

    // Root: the map at 0, five tables at 32..160, the merge counter at 192.
    EXPECT_EQ(0x12345678u, recordWord(*heap, root, 192));
    struct Table {
        std::size_t offset;
        uint32_t entries;
    };
    for (const Table& t :
         std::vector<Table>{{0, 1}, {32, 3}, {64, 3}, {96, 1}, {128, 1}, {160, 1}}) {
        EXPECT_EQ(t.entries, recordWord(*heap, root, t.offset + 12)) << t.offset;
        EXPECT_EQ(13u, recordWord(*heap, root, t.offset + 16)) << t.offset;  // directory cells
        EXPECT_EQ(13u, recordWord(*heap, root, t.offset + 20)) << t.offset;  // buckets
        EXPECT_EQ(0u, recordWord(*heap, root, t.offset + 28)) << t.offset;   // prime index
        const uint32_t directory = recordWord(*heap, root, t.offset);
        EXPECT_GE(heap->getSlotSize(directory), 52u) << t.offset;
        uint32_t filled = 0;
        for (int cell = 0; cell < 13; ++cell) filled += recordWord(*heap, directory, cell * 4) != 0;
        EXPECT_TRUE(filled >= 1 && filled <= t.entries) << t.offset;
        const uint32_t entry = recordWord(*heap, root, t.offset + 4);
        EXPECT_EQ(16u, heap->getSlotSize(entry)) << t.offset;
        EXPECT_EQ(0u, recordWord(*heap, entry, 12)) << t.offset;  // the first has no previous
    }

    // Bundle: path, load address, VMA, time, size, STABS at 28, DWARF at 192.
    const uint32_t bundle = firstRecordOf(*heap, root, 0);
    ASSERT_TRUE(heap->isLiveHandle(bundle, 356));
    EXPECT_EQ("/nonexistent/golden.out", textAt(*heap, recordWord(*heap, bundle, 0)));
    const uint32_t mapEntry = recordWord(*heap, root, 4);
    EXPECT_EQ(StringHasher::computeHashCode("/nonexistent/golden.out"),
              recordWord(*heap, mapEntry, 4));
    EXPECT_EQ(0x1000u, recordWord(*heap, bundle, 4));
    EXPECT_EQ(0x400u, recordWord(*heap, bundle, 8));
    EXPECT_EQ(0u, recordWord(*heap, bundle, 12));
    EXPECT_EQ(0u, recordWord(*heap, bundle, 16));
    EXPECT_EQ(0xFFFFFFFFu, recordWord(*heap, bundle, 20));
    EXPECT_EQ(0xFFFFFFFFu, recordWord(*heap, bundle, 24));
    EXPECT_EQ("STABS", textAt(*heap, recordWord(*heap, bundle, 28)));
    EXPECT_EQ("DWARF", textAt(*heap, recordWord(*heap, bundle, 192)));
    // ObjectFileData: tables at 4, 36, 68, 100, 132 (164 bytes).
    for (std::size_t table : {4u, 36u, 68u, 100u, 132u}) {
        EXPECT_EQ(0u, recordWord(*heap, bundle, 28 + table + 12)) << table;
        EXPECT_EQ(13u, recordWord(*heap, bundle, 28 + table + 20)) << table;
    }
    const std::size_t dwarf = 192;
    EXPECT_EQ(3u, recordWord(*heap, bundle, dwarf + 4 + 12));
    EXPECT_EQ(3u, recordWord(*heap, bundle, dwarf + 36 + 12));
    EXPECT_EQ(1u, recordWord(*heap, bundle, dwarf + 132 + 12));

    // Records: a function, a variable, a name, a class.
    const uint32_t function = firstRecordOf(*heap, root, 128);
    EXPECT_EQ("_ZNK3Foo3getEv", textAt(*heap, recordWord(*heap, function, 8)));
    EXPECT_EQ("/src/foo.cc", textAt(*heap, recordWord(*heap, function, 20)));
    EXPECT_EQ(30u, recordWord(*heap, function, 24));
    EXPECT_EQ(0x500u, recordWord(*heap, function, 36));
    EXPECT_EQ(0x540u, recordWord(*heap, function, 40));
    EXPECT_EQ(0xC00u, recordWord(*heap, function, 44));
    EXPECT_EQ(1u, recordWord(*heap, function, 48));
    const uint32_t parameter = recordWord(*heap, function, 0);
    EXPECT_EQ("this", textAt(*heap, recordWord(*heap, parameter, 8)));
    EXPECT_EQ("P3Foo", textAt(*heap, recordWord(*heap, parameter, 4)));
    const uint32_t variable = firstRecordOf(*heap, root, 160);
    EXPECT_EQ("counter", textAt(*heap, recordWord(*heap, variable, 8)));
    EXPECT_EQ(3u, recordWord(*heap, variable, 20));
    EXPECT_EQ(0xC00u, recordWord(*heap, variable, 32));
    EXPECT_EQ(1u, recordWord(*heap, variable, 36));
    EXPECT_EQ(0x11u, recordWord(*heap, variable, 40) & 0xFF);
    const uint32_t name = firstRecordOf(*heap, root, 96);
    EXPECT_EQ("3Foo", textAt(*heap, recordWord(*heap, name, 0)));
    EXPECT_EQ("Foo", textAt(*heap, recordWord(*heap, name, 4)));
    EXPECT_EQ("/src/foo.h", textAt(*heap, recordWord(*heap, name, 8)));
    EXPECT_EQ(12u, recordWord(*heap, name, 12));
    EXPECT_EQ(1u, recordWord(*heap, name, 16));
    EXPECT_EQ(1u, recordWord(*heap, name, 20) & 0xFF);
    uint32_t foo = 0;
    for (uint32_t entry = recordWord(*heap, root, 32 + 4); entry != 0;
         entry = recordWord(*heap, entry, 8)) {
        const uint32_t record = recordWord(*heap, entry, 0);
        if (textAt(*heap, recordWord(*heap, record, 0)) == "3Foo") foo = record;
    }
    ASSERT_NE(0u, foo);
    // The enum: kind 15 at 12, its byte size at 13, enumerators at 16.
    uint32_t mode = 0;
    for (uint32_t entry = recordWord(*heap, root, 32 + 4); entry != 0;
         entry = recordWord(*heap, entry, 8)) {
        const uint32_t record = recordWord(*heap, entry, 0);
        if (textAt(*heap, recordWord(*heap, record, 0)) == "4Mode") mode = record;
    }
    ASSERT_NE(0u, mode);
    EXPECT_EQ(0x010Fu, recordWord(*heap, mode, 12) & 0xFFFFFF);
    EXPECT_EQ("Off", textAt(*heap, recordWord(*heap, recordWord(*heap, mode, 16), 4)));
    EXPECT_EQ("Mode", textAt(*heap, recordWord(*heap, mode, 24)));
    EXPECT_EQ(7u, recordWord(*heap, foo, 4));  // rank
    EXPECT_EQ(1u, recordWord(*heap, foo, 8));  // lock count
    EXPECT_EQ(uint32_t(Type::kStruct), recordWord(*heap, foo, 12) & 0xFF);
    EXPECT_EQ(8u, recordWord(*heap, foo, 16));                    // size
    EXPECT_EQ("Foo", textAt(*heap, recordWord(*heap, foo, 44)));  // tag
    const uint32_t base = recordWord(*heap, foo, 20);
    EXPECT_EQ(base, recordWord(*heap, foo, 24));
    EXPECT_EQ("4Base", textAt(*heap, recordWord(*heap, base, 4)));
    const uint32_t field = recordWord(*heap, foo, 28);
    EXPECT_EQ("x", textAt(*heap, recordWord(*heap, field, 8)));
    EXPECT_EQ(0x11u, recordWord(*heap, field, 32) >> 8 & 0xFF);  // visibility 1, data member
    const uint32_t method = recordWord(*heap, foo, 36);
    EXPECT_EQ("M:3Foo:get", textAt(*heap, recordWord(*heap, method, 4)));
    EXPECT_EQ("get", textAt(*heap, recordWord(*heap, method, 12)));
    EXPECT_EQ(0x2Bu, recordWord(*heap, method, 32) & 0xFFFF);
}

TEST_F(TypesDataFileTest, WrittenFilesHaveTheLayout) { checkGoldenLayout(writtenGolden()); }

TEST_F(TypesDataFileTest, GoldenFileKeepsTheLayout) {
    const std::string fresh = writtenGolden();
    if (getenv("V2_WRITE_TYPES_GOLDEN") != nullptr)
        testsupport::writeFile(V2_TYPES_GOLDEN_FILE, fresh);
    const std::string golden = testsupport::readFile(V2_TYPES_GOLDEN_FILE);
    checkGoldenLayout(golden);
    // The builder still makes the same image; only r and the trailer differ.
    ASSERT_EQ(golden.size(), fresh.size());
    EXPECT_EQ(golden.substr(0, 11), fresh.substr(0, 11));
    EXPECT_EQ(golden.substr(15, golden.size() - 19), fresh.substr(15, fresh.size() - 19));
    ObjRef<TypesData> data = TypesData::read(V2_TYPES_GOLDEN_FILE);
    SetCurrentTypesData bind(data);
    EXPECT_EQ("Foo", str(Type::getVisibleName(data->getTypeByMangledName("3Foo"))));
    EXPECT_EQ(1u, data->getTypeByMangledName("4Mode")->getSize());
    EXPECT_EQ("int (Foo*)", str(Type::getVisibleName(data->getTypeByMangledName("M:3Foo:get"))));
    EXPECT_EQ(0x12345678, data->getMergeCounter());
    unsigned long line = 0;
    EXPECT_EQ("/src/foo.cc",
              str(data->getFileAndLineByFunctionMangledName("_ZNK3Foo3getEv", &line)));
    EXPECT_EQ(30u, line);
}

TEST_F(TypesDataFileTest, RefusedFiles) {
    const std::string good = writtenGolden();
    std::string wrongVersion = good;
    putWord(wrongVersion, good.size() - 4, wordAt(good, 11) + 3591);
    std::string badMagic = good;
    badMagic[10] = '2';
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty file", "", "Read failed\n"},
        {"cut magic word", "TDLV3", "Read failed\n"},
        {"magic word not ending in 1", badMagic, "Bad Types Data magic word\n"},
        {"other magic word", "TDLV3590RS2" + good.substr(11), "Bad Types Data magic word\n"},
        {"cut in r", good.substr(0, 13), "Read failed\n"},
        {"cut in the root handle", good.substr(0, 17), "Read failed\n"},
        {"no image", good.substr(0, 19), "Reading IndexedMemory\nRead failed\n"},
        {"cut in the trailer", good.substr(0, good.size() - 2), "Read failed\n"},
        {"no trailer", good.substr(0, good.size() - 4), "Read failed\n"},
        {"wrong version", wrongVersion, "Bad Types Data version number\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, refusal(c.bytes)) << c.what;
    // A missing file reads as an empty one.
    EXPECT_EQ("Read failed\n", thrownText([&] { TypesData::read(path("missing.tdb").c_str()); }));
    // Cut inside the image: the image reader's refusal under its context.
    for (std::size_t cut = 27; cut < good.size() - 8; cut += 97) {
        const std::string message = refusal(good.substr(0, cut));
        EXPECT_EQ(0u, message.find("Reading IndexedMemory\n")) << cut << ": " << message;
    }
    // The magic probe alone.
    testsupport::writeFile(path("bad.tdb"), badMagic);
    EXPECT_EQ("Bad Types Data magic word\n",
              thrownText([&] { TypesData::readMagic(path("bad.tdb").c_str()); }));
}

TEST_F(TypesDataFileTest, TheVersionIsCheckedWithWrapAroundAfterTheImage) {
    std::string bytes = writtenGolden();
    putWord(bytes, 11, 2147483647u);
    putWord(bytes, bytes.size() - 4, uint32_t(-2147480059));
    const std::string file = path("wrapped.tdb");
    testsupport::writeFile(file, bytes);
    ObjRef<TypesData> data = TypesData::read(file.c_str());
    EXPECT_EQ(wordAt(bytes, 15), data->getRootHandle());
    // A damaged image with a wrong trailer: the image's refusal comes first.
    std::string damaged = bytes;
    putWord(damaged, 19, 0xFFFFFFFF);
    putWord(damaged, damaged.size() - 4, 0);
    EXPECT_EQ(0u, refusal(damaged).find("Reading IndexedMemory\n"));
}

TEST_F(TypesDataFileTest, RootHandlesThatNameNoRootAreRefused) {
    const std::string good = writtenGolden();
    const uint32_t root = wordAt(good, 15);
    // The string "i": a live slot, far too small.
    ByteBlockBuffer image;
    image.writeBuffer(good.data() + 19, unsigned(good.size() - 23));
    std::unique_ptr<IndexedMemory> heap(IndexedMemory::read(image));
    uint32_t small = 0;
    {
        _jyx_telva_utl::Local<IndexedMemory*> bind(IndexedMemory::current, heap.get());
        small = handleOfText("i");
    }
    for (uint32_t handle : {0u, small, root + 1, 0x7C000001u, 0x04000000u | 0x3FFFFFFu}) {
        std::string bytes = good;
        putWord(bytes, 15, handle);
        char expected[160];
        snprintf(expected, sizeof expected,
                 "Bad Types Data root handle 0x%08X in %s: it names no record of 196 bytes\n",
                 handle, path("refused.tdb").c_str());
        EXPECT_EQ(expected, refusal(bytes)) << std::hex << handle;
    }
    std::string fromStream = good;
    putWord(fromStream, 15, 0);
    _jyx_telva_utl::ByteBlockInputStream in(fromStream.data(), unsigned(fromStream.size()));
    EXPECT_EQ(
        "Bad Types Data root handle 0x00000000 in the stream: it names no record of 196 "
        "bytes\n",
        thrownText([&] { TypesData::read(in); }));
}

TEST_F(TypesDataFileTest, WriteThenReadGivesTheSameRecords) {
    TypesBuilder b;
    buildGoldenDatabase(b);
    const std::string first = path("first.tdb");
    const std::string second = path("second.tdb");
    srand(1);
    b.write(first);
    srand(2);
    b.write(second);
    const std::string a = testsupport::readFile(first);
    const std::string c = testsupport::readFile(second);
    ASSERT_EQ(a.size(), c.size());
    EXPECT_NE(a.substr(11, 4), c.substr(11, 4));
    EXPECT_EQ(a.substr(15, a.size() - 19), c.substr(15, c.size() - 19));
    ObjRef<TypesData> read = TypesData::read(first.c_str());
    EXPECT_EQ(b.data()->getRootHandle(), read->getRootHandle());
    EXPECT_EQ(b.data()->getTypeIndexByMangledName("3Foo"), read->getTypeIndexByMangledName("3Foo"));
    EXPECT_EQ(b.data()->getFunctionIndexByMangledName("_ZNK3Foo3getEv"),
              read->getFunctionIndexByMangledName("_ZNK3Foo3getEv"));
    auto dumpOf = [](TypesData* data) {
        SetCurrentTypesData bind(data);
        return capture(
            [&](OutputStream& out) { data->getTypeByMangledName("3Foo")->print(out, 1); });
    };
    EXPECT_EQ(dumpOf(b.data()), dumpOf(read));
    // A database written to a stream that refuses bytes.
    _jyx_telva_utl::FileOutputStream full("/dev/full",
                                          _jyx_telva_utl::FileOutputStream::WRITE_BINARY, true);
    EXPECT_EQ("Writing types data\nWrite failed\n", thrownText([&] { b.data()->write(full); }));
    EXPECT_NO_THROW(TypesData::readMagic(first.c_str()));
}

// ---------------------------------------------------------------------------
// The loader and the document model

// Counts the change events it is told.
class CountingListener : public FileDataChangeListener {
  public:
    void fire(const FileDataChangeEvent&) override { ++fired; }
    int fired = 0;
};

class TypesDataLoaderTest : public TypesDataFileTest {
  protected:
    void SetUp() override {
        TypesDataFileTest::SetUp();
        file = path("program.tdb");
        writeVersion("3Foo", 100);
    }
    // Writes a database holding one class named `name` and gives the file
    // the modification time `seconds`.
    void writeVersion(const char* name, long seconds) {
        TypesBuilder b;
        b.compound(Type::kStruct, name, name, 4);
        b.write(file);
        setTime(seconds);
    }
    void setTime(long seconds) {
        struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(0, utimes(file.c_str(), times));
    }
    bool holds(TypesData* data, const char* name) {
        return data != nullptr && data->getTypeByMangledName(name) != nullptr;
    }

    std::string file;
};

TEST_F(TypesDataLoaderTest, OneHolderPerFileUnderAnyOfItsNames) {
    TypesDataLoader* loader = TypesDataLoader::singleton();
    EXPECT_EQ(loader, TypesDataLoader::singleton());
    ObjRef<TypesDataHolder::DataHolder> holder = loader->getDataHolder(file.c_str());
    ASSERT_NE(nullptr, static_cast<TypesDataHolder::DataHolder*>(holder));
    EXPECT_TRUE(holds(holder->getFileData(), "3Foo"));
    EXPECT_EQ(static_cast<TypesDataHolder::DataHolder*>(holder),
              loader->getDataHolder(file.c_str()));
    const std::string link = path("link.tdb");
    ASSERT_EQ(0, ::link(file.c_str(), link.c_str()));
    EXPECT_EQ(static_cast<TypesDataHolder::DataHolder*>(holder),
              loader->getDataHolder(link.c_str()));
    const char* home = getenv("HOME");
    const std::string savedHome = home == nullptr ? "" : home;
    setenv("HOME", path("").c_str(), 1);
    EXPECT_EQ(static_cast<TypesDataHolder::DataHolder*>(holder),
              loader->getDataHolder("$HOME/program.tdb"));
    if (home != nullptr) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    // Once nobody holds it, the next request reads the file anew.
    TypesData* first = holder->getFileData();
    (void)first;
    holder = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    writeVersion("3Bar", 200);
    ObjRef<TypesDataHolder::DataHolder> again = loader->getDataHolder(file.c_str());
    EXPECT_TRUE(holds(again->getFileData(), "3Bar"));
}

TEST_F(TypesDataLoaderTest, OneReloadPerChangedModificationTime) {
    ObjRef<TypesDataHolder::DataHolder> holder =
        TypesDataLoader::singleton()->getDataHolder(file.c_str());
    ObjRef<CountingListener> listener = new CountingListener;
    holder->addListener(listener);
    TypesData* before = holder->getFileData();
    holder->updateFileData();
    EXPECT_EQ(0, listener->fired);
    EXPECT_EQ(before, holder->getFileData());
    writeVersion("3Bar", 101);
    holder->updateFileData();
    EXPECT_EQ(1, listener->fired);
    EXPECT_TRUE(holds(holder->getFileData(), "3Bar"));
    holder->updateFileData();
    EXPECT_EQ(1, listener->fired);
    // Silent unload: the next update reads again and tells nobody.
    holder->unloadFileDataSilently();
    EXPECT_EQ(nullptr, holder->getFileData());
    holder->updateFileData();
    EXPECT_EQ(1, listener->fired);
    EXPECT_TRUE(holds(holder->getFileData(), "3Bar"));
}

TEST_F(TypesDataLoaderTest, BadFilesGiveNullDataAndAreNotReadAgainUntilChanged) {
    testsupport::writeFile(file, "not a types database");
    setTime(300);
    ObjRef<TypesDataHolder::DataHolder> holder =
        TypesDataLoader::singleton()->getDataHolder(file.c_str());
    ASSERT_NE(nullptr, static_cast<TypesDataHolder::DataHolder*>(holder));
    EXPECT_EQ(nullptr, holder->getFileData());
    // Repaired under the same time: not read again.
    writeVersion("3Foo", 300);
    holder->updateFileData();
    EXPECT_EQ(nullptr, holder->getFileData());
    setTime(301);
    holder->updateFileData();
    EXPECT_TRUE(holds(holder->getFileData(), "3Foo"));
    // A root handle that names no root: null data too.
    std::string bytes = testsupport::readFile(file);
    putWord(bytes, 15, 0);
    testsupport::writeFile(file, bytes);
    setTime(302);
    holder->updateFileData();
    EXPECT_EQ(nullptr, holder->getFileData());
    // A missing file: a holder with null data.
    ObjRef<TypesDataHolder::DataHolder> missing =
        TypesDataLoader::singleton()->getDataHolder(path("missing.tdb").c_str());
    ASSERT_NE(nullptr, static_cast<TypesDataHolder::DataHolder*>(missing));
    EXPECT_EQ(nullptr, missing->getFileData());
}

// The debug stream is chosen once per process: this test runs its loader
// in a fresh process of this program whose debug stream is a file.
TEST_F(TypesDataLoaderTest, TheReasonOfABadFileGoesToTheDebugStream) {
    if (const char* bad = getenv("V2_TYPES_TEST_BAD_FILE")) {
        ObjRef<TypesDataHolder::DataHolder> holder =
            TypesDataLoader::singleton()->getDataHolder(bad);
        EXPECT_EQ(nullptr, holder->getFileData());
        return;
    }
    testsupport::writeFile(file, "TDLV3590RS2 and more");
    const std::string log = path("debug.log");
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv("V2_DEBUG_STREAM", log.c_str(), 1);
        setenv("V2_TYPES_TEST_BAD_FILE", file.c_str(), 1);
        execl("/proc/self/exe", "types_tests",
              "--gtest_filter=TypesDataLoaderTest.TheReasonOfABadFileGoesToTheDebugStream",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(std::string::npos, testsupport::readFile(log).find("Cannot load types data " + file +
                                                                 ": Bad Types Data magic word\n"));
}

TEST_F(TypesDataLoaderTest, DocumentModelAttachSteps) {
    ObjRef<TypesDataHolder> model = new TypesDataHolder;
    ObjRef<CountingListener> listener = new CountingListener;
    model->addListener(listener);
    EXPECT_EQ(nullptr, model->getTypesData());
    model->attach(file.c_str());
    EXPECT_EQ(1, listener->fired);
    EXPECT_TRUE(holds(model->getTypesData(), "3Foo"));
    // The same path: an update only, which tells nobody while unchanged.
    model->attach(file.c_str());
    EXPECT_EQ(1, listener->fired);
    writeVersion("3Bar", 102);
    model->attach(file.c_str());
    EXPECT_EQ(2, listener->fired);
    EXPECT_TRUE(holds(model->getTypesData(), "3Bar"));
    // Another file: the model leaves the first and tells its listeners.
    const std::string other = path("other.tdb");
    {
        TypesBuilder b;
        b.compound(Type::kStruct, "5Other", "Other", 4);
        b.write(other);
    }
    model->attach(other.c_str());
    EXPECT_EQ(3, listener->fired);
    EXPECT_TRUE(holds(model->getTypesData(), "5Other"));
    writeVersion("3Baz", 103);
    ObjRef<TypesDataHolder::DataHolder> first =
        TypesDataLoader::singleton()->getDataHolder(file.c_str());
    first->updateFileData();
    EXPECT_EQ(3, listener->fired);
    EXPECT_GE(TypesDataHolder::ID.getID(), 0);
}

}  // namespace
}  // namespace types_test
