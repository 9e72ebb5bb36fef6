/*
 * Checks the binary form of a flavor registry byte by byte and by reading it back. A registry is
 * written as four lists of names (implementations, classes, data records, inflators), each with
 * its count, followed by the kinds, whose numbers are positions in those lists. The reader
 * translates these numbers through the names into its own identifiers, so a file from a process
 * with another registration order still loads, and unknown names turn into absent entries. The
 * helpers write through a buffer and read from a string, which lets the tests compare, cut or
 * forge the bytes freely. Changing the order of fields or lists breaks the exact-byte tests and
 * the reading of stored data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeConstructor.h"
#include "flavor/FlavorRegistry.h"
#include "storage/binary_db/BinaryReader.h"
#include "storage/binary_db/BinaryWriter.h"
#include "utl/InputStream.h"

namespace _jyx_telva_flavor {
namespace {

using _jyx_telva_v2::binary_db::BinaryReader;
using _jyx_telva_v2::binary_db::BinaryWriter;
namespace adb = _jyx_telva_v2::analog_db;

// The bytes that `write` produces through a binary writer.
template <class F>
std::string bytesOf(F write) {
    // The buffer is declared outside the inner scope so that it outlives the writer; its bytes are
    // copied once the writer has been flushed and destroyed.
    _jyx_telva_utl::ByteBlockBuffer buffer;
    {
        BinaryWriter writer(buffer);
        write(writer);
        writer.flush();
    }
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getSize());
}

// Reads `bytes` as a serialized registry.
bool readRegistry(const std::string& bytes, FlavorRegistry& registry) {
    // The size is passed twice: it limits the stream and tells deserialize how long the registry
    // block is.
    _jyx_telva_utl::ByteBlockInputStream stream(bytes.data(), unsigned(bytes.size()));
    BinaryReader reader(stream);
    return registry.deserialize(reader, bytes.size());
}

std::string hex(const std::string& bytes) {
    std::string s;
    // Room for two digits, the space and the terminating zero.
    char b[4];
    // The loop variable is unsigned so that a byte such as 8F prints as two digits; a negative
    // char would widen to FFFFFF8F and be cut off by the buffer size.
    for (unsigned char c : bytes) {
        snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    return s;
}

const char* kTreeBinding =
    "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db4TreeENS_7file_db"
    "29DiskPointerImplementationDataINS2_8TreeDataEEEEE";
const char* kBlockBinding =
    "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db5BlockENS2_23BlockImplementationDataEEE";

// Numbers are written in groups of seven bits, highest group first, with the top bit set on each
// byte but the last. So 300 = 2 * 128 + 44 becomes 82 2C, and 4294967295, the value for no
// identifier, becomes 8F FF FF FF 7F. A default kind is two empty tables, no inflator and size 0.
TEST(SpiceMapSerialization, ExactBytesOfKinds) {
    EXPECT_EQ("00 ", hex(bytesOf([](BinaryWriter& w) { SpiceMap().serialize(w); })));
    EXPECT_EQ("00 00 8F FF FF FF 7F 00 ",
              hex(bytesOf([](BinaryWriter& w) { SpiceData().serialize(w); })));

    // Setting an entry lengthens its table up to that index and fills the gap with absent values.
    // The two kinds of absence differ on disk: a missing class is 4294967295, while a missing
    // offset is 2147483647, which zigzag coding turns into 4294967294 and thus a last byte of 7E,
    // not 7F.
    SpiceData kind;
    kind.setFlavorClass(ImplementationID(2), FlavorClassID(300));  // entries 0, 1 absent
    kind.setDataOffset(DataID(1), -3);                             // entry 0 absent
    kind.inflator = InflatorID(31);
    kind.dataSize = 23596;
    // M 3: none, none, 300; D 2: absent (zigzag 4294967294), -3 (zigzag 5);
    // inflator 31; size 23596.
    EXPECT_EQ("03 8F FF FF FF 7F 8F FF FF FF 7F 82 2C 02 8F FF FF FF 7E 05 1F 81 B8 2C ",
              hex(bytesOf([&](BinaryWriter& w) { kind.serialize(w); })));
}

// Rebuilds the expected bytes from the registries themselves, so the test covers the layout and
// the order of the lists, not particular names.
TEST(FlavorRegistrySerialization, NamesInIdentifierOrderThenTheMap) {
    FlavorRegistry registry;
    std::string bytes = bytesOf([&](BinaryWriter& w) { registry.serialize(w); });

    // Expected: every registry's count and names, then no kinds.
    std::string expected;
    // Appends one list: the count, then each name after its length. `nameOf` maps a position to
    // the registered name.
    auto names = [&](uint32_t count, auto nameOf) {
        expected += char(count);  // all counts are below 128
        for (uint32_t i = 0; i < count; ++i) {
            std::string n = nameOf(i);
            // Two length bytes hold 14 bits, so 16383 is the longest name this encoding by hand
            // can express. A failed assertion leaves just the lambda, and the comparison of the
            // whole then fails too.
            ASSERT_LT(n.size(), 16384u);
            if (n.size() >= 128) expected += char(0x80 | (n.size() >> 7));
            expected += char(n.size() & 0x7F);
            expected += n;
        }
    };
    names(54, [](uint32_t i) {
        return std::string(FlavorImplementationRegistry::getClassName(ImplementationID(i)));
    });
    names(54, [](uint32_t i) {
        return std::string(FlavorClassRegistry::getClassName(FlavorClassID(i)));
    });
    names(37, [](uint32_t i) { return std::string(FlavorDataRegistry::getClassName(DataID(i))); });
    names(33,
          [](uint32_t i) { return std::string(InflatorRegistry::getClassName(InflatorID(i))); });
    // A default registry has no kinds, so the kind count is a single zero byte.
    expected += char(0);
    EXPECT_EQ(expected, bytes);
    // The file starts with the count 54 and the binding of Tree.
    size_t length = std::strlen(kTreeBinding);
    // The binding's name has 121 characters, so its length fits in one byte and the text starts at
    // index 2, after the count and the length.
    ASSERT_GT(bytes.size(), length + 2);
    EXPECT_EQ(0x36, bytes[0]);
    EXPECT_EQ(char(length), bytes[1]);
    EXPECT_EQ(kTreeBinding, bytes.substr(2, length));
}

// Writer and reader share the same registries here, so each identifier translates to itself and
// the kinds must come back equal, in the same order.
TEST(FlavorRegistrySerialization, RoundTripOfANewDatabasesMap) {
    adb::AnalogDatabaseConstructor constructors;
    SpiceMap map;
    constructors.build(map);
    FlavorRegistry written(map);
    std::string bytes = bytesOf([&](BinaryWriter& w) { written.serialize(w); });

    FlavorRegistry read;
    ASSERT_TRUE(readRegistry(bytes, read));
    ASSERT_EQ(64u, read.getSpiceMap().size());
    for (uint32_t i = 0; i < 64; ++i) EXPECT_TRUE(map[i] == read.getSpiceMap()[i]) << "kind " << i;
}

// Writes a registry as another process would: its own names and identifiers.
struct ForeignRegistry {
    // The position of a name in its list is the identifier that `kinds` uses for it. The lists
    // keep bare pointers, so the strings must live until bytes() has run.
    std::vector<const char*> implementations, classes, data, inflators;
    std::vector<SpiceData> kinds;  // in the foreign identifiers

    std::string bytes() const {
        return bytesOf([this](BinaryWriter& w) {
            // This order must match the order in which FlavorRegistry writes its lists, since
            // nothing in the data says which list is which.
            for (const auto* list : {&implementations, &classes, &data, &inflators}) {
                w.writeUINT32(uint32_t(list->size()));
                for (const char* n : *list) w.writeString(n);
            }
            w.writeUINT32(uint32_t(kinds.size()));
            for (const SpiceData& kind : kinds) kind.serialize(w);
        });
    }
};

// The file lists known names in another order, mixed with names the reader doesn't have. Each kind
// then covers one way a number can translate: to another number, to absent because the name is
// unknown, or to absent because it lies beyond the file's list.
TEST(FlavorRegistrySerialization, ForeignOrderAndUnknownNamesTranslateByName) {
    ForeignRegistry file;
    // The null entry only takes up position 2, which makes the tree binding number 3 in the file
    // although it is 0 in the reader.
    file.implementations = {"N9_somebody7BindingE", kBlockBinding, nullptr, kTreeBinding};
    file.classes = {"N13_jyx_telva_v29analog_db7maximum11MaximumTreeIiEE",
                    "N13_jyx_telva_v29analog_db5BlockE", "N9_somebody5ClassE",
                    "N13_jyx_telva_v29analog_db4TreeE"};
    file.data = {"N9_somebody4DataE", "N13_jyx_telva_v29analog_db17InternalBlockDataE",
                 "N13_jyx_telva_v29analog_db9BlockDataE"};
    // Held in a local variable because the list below stores just the character pointer, which is
    // used when the file's bytes are made.
    _jyx_telva_utl::String socketInternal = adb::SocketInflators::Internal::getStoredName();
    file.inflators = {socketInternal.c_str(), "N9_somebody8InflatorE"};

    SpiceData tree;  // tree binding (3) -> Tree (3); unknown binding 0 -> class 0
    tree.setFlavorClass(ImplementationID(3), FlavorClassID(3));
    tree.setFlavorClass(ImplementationID(0), FlavorClassID(0));
    tree.setDataOffset(DataID(0), 12);  // unknown record kind
    tree.setDataOffset(DataID(2), 0);   // BlockData
    tree.dataSize = 92;
    SpiceData block;  // block binding (1) -> unknown class 2; block binding of none
    block.setFlavorClass(ImplementationID(1), FlavorClassID(2));
    block.setFlavorClass(ImplementationID(3), FlavorClassID(7));  // beyond the class count
    block.setDataOffset(DataID(1), 23596);
    block.inflator = InflatorID(0);
    block.dataSize = 25648;
    SpiceData unknownInflator;
    unknownInflator.inflator = InflatorID(1);
    SpiceData maximumForTree;  // a maximum tree serves the plain tree binding
    // Binding and class are translated separately, so the reader keeps this pair although the
    // binding was made for another class.
    maximumForTree.setFlavorClass(ImplementationID(3), FlavorClassID(0));
    file.kinds = {tree, block, unknownInflator, maximumForTree, SpiceData()};

    FlavorRegistry read;
    ASSERT_TRUE(readRegistry(file.bytes(), read));
    const SpiceMap& map = read.getSpiceMap();
    ASSERT_EQ(5u, map.size());

    ImplementationID treeBinding = FlavorImplementationRegistry::getClassID<adb::Tree::Binding>();
    ImplementationID blockBinding = FlavorImplementationRegistry::getClassID<adb::Block::Binding>();
    DataID blockData = FlavorDataRegistry::getClassID<adb::BlockData>();
    DataID internalData = FlavorDataRegistry::getClassID<adb::InternalBlockData>();

    EXPECT_EQ(FlavorClassRegistry::getClassID<adb::Tree>(), map[0].getFlavorClass(treeBinding));
    // The unknown binding has no place in the reader's table.
    EXPECT_EQ(treeBinding.getValue() + 1, map[0].flavorClasses.size());
    EXPECT_EQ(0, map[0].getDataOffset(blockData));
    // The file's absent entry for InternalBlockData reads as absent.
    EXPECT_EQ(SpiceData::kNoOffset, map[0].getDataOffset(internalData));
    // InternalBlockData is 2 in the reader, and its entry is kept although it is absent, which
    // gives three offsets. The class table above behaves differently: the file's empty entry for
    // the block binding does not lengthen it.
    EXPECT_EQ(3u, map[0].dataOffsets.size());
    EXPECT_TRUE(map[0].inflator.isNone());
    EXPECT_EQ(92u, map[0].dataSize);

    // An unknown class and one beyond the file's class count read as none.
    EXPECT_TRUE(map[1].getFlavorClass(blockBinding).isNone());
    EXPECT_TRUE(map[1].getFlavorClass(treeBinding).isNone());
    EXPECT_EQ(23596, map[1].getDataOffset(internalData));
    EXPECT_EQ(SpiceData::kNoOffset, map[1].getDataOffset(blockData));
    // Number 0 in the file becomes the reader's 32, because the name is what counts.
    EXPECT_EQ(InflatorRegistry::getClassID<adb::SocketInflators::Internal>(), map[1].inflator);
    EXPECT_EQ(25648u, map[1].dataSize);

    EXPECT_TRUE(map[2].inflator.isNone());
    EXPECT_EQ(FlavorClassRegistry::getClassID<adb::maximum::MaximumTree<int>>(),
              map[3].getFlavorClass(treeBinding));
    EXPECT_TRUE(map[4] == SpiceData());
}

// An absent offset is stored as an ordinary number, so it must survive the translation as the
// marker and not turn into a position. The record lookup has to return null for it.
TEST(FlavorRegistrySerialization, AbsentValuesReadAsAbsent) {
    ForeignRegistry file;
    file.data = {"N13_jyx_telva_v29analog_db9BlockDataE"};
    SpiceData kind;
    kind.setDataOffset(DataID(0), SpiceData::kNoOffset);
    file.kinds = {kind};
    FlavorRegistry read;
    ASSERT_TRUE(readRegistry(file.bytes(), read));
    EXPECT_EQ(SpiceData::kNoOffset, read.getSpiceMap()[0].getDataOffset(
                                        FlavorDataRegistry::getClassID<adb::BlockData>()));
    EXPECT_TRUE(read.getSpiceMap()[0].inflator.isNone());
    EXPECT_EQ(nullptr, read.findDataRecord(FlavorDataRegistry::getClassID<adb::BlockData>(),
                                           SpiceIndex(0), "x", 0, 1));
}

// A block of no bytes at all is a valid registry without kinds, whereas a single byte cut from a
// longer registry is refused; the truncation test therefore starts at length 1.
TEST(FlavorRegistrySerialization, EmptyBlockIsAnEmptyRegistry) {
    FlavorRegistry read;
    EXPECT_TRUE(readRegistry(std::string(), read));
    EXPECT_TRUE(read.getSpiceMap().empty());
}

TEST(FlavorRegistrySerialization, DamagedBlocksAreRefused) {
    adb::AnalogDatabaseConstructor constructors;
    SpiceMap map;
    constructors.build(map);
    std::string whole = bytesOf([&](BinaryWriter& w) { FlavorRegistry(map).serialize(w); });

    // Truncations of a valid registry are refused, never read as zeros: all
    // in the first names, then a spread through the rest, and the last bytes
    // of the kinds.
    std::vector<size_t> lengths;
    for (size_t length = 1; length < 300; ++length) lengths.push_back(length);
    for (size_t length = 300; length + 300 < whole.size(); length += 97) lengths.push_back(length);
    // The subtraction is unsigned and needs at least 300 bytes in `whole`; the 178 names of the
    // four lists provide far more.
    for (size_t length = whole.size() - 300; length < whole.size(); ++length)
        lengths.push_back(length);
    for (size_t length : lengths) {
        FlavorRegistry read;
        EXPECT_FALSE(readRegistry(whole.substr(0, length), read)) << "length " << length;
    }

    // Counts and lengths that claim more than the block holds. The reader must report failure for
    // them as it does for truncated data.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge name count", bytesOf([](BinaryWriter& w) { w.writeUINT32(0xFFFFFFFFu); })},
        {"name count above the bytes left", bytesOf([](BinaryWriter& w) {
             // Each name takes at least its length byte, so five names can't fit in the two bytes
             // that follow this count.
             w.writeUINT32(5);
             w.writeString("a");
         })},
        {"huge kind count", bytesOf([](BinaryWriter& w) {
             // Four empty name lists bring the reader to the kind count, so that the bad number is
             // met there and not earlier.
             for (int i = 0; i < 4; ++i) w.writeUINT32(0);
             w.writeUINT32(0x7FFFFFFFu);
         })},
        {"huge class table", bytesOf([](BinaryWriter& w) {
             for (int i = 0; i < 4; ++i) w.writeUINT32(0);
             w.writeUINT32(1);
             // The class table of the single kind claims 4294967280 entries while three bytes are
             // left.
             w.writeUINT32(0xFFFFFFF0u);
             w.writeUINT32(0);
             w.writeUINT32(0);
             w.writeUINT32(0);
         })},
        {"string longer than the block", bytesOf([](BinaryWriter& w) {
             w.writeUINT32(1);
             // Stands in for a string's length, which has the same form as a plain number: 200
             // bytes are promised and three follow.
             w.writeUINT32(200);
             w.writeRawData("abc", 3);
         })},
    };
    for (const Case& c : cases) {
        FlavorRegistry read;
        EXPECT_FALSE(readRegistry(c.bytes, read)) << c.what;
    }
}

}  // namespace
}  // namespace _jyx_telva_flavor
