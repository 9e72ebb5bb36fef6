/*
 * Checks the writer of a random-access compressed file by reading back both the data and its
 * layout on disk. Written bytes collect in an open megabyte, which reaches the file when it is
 * full, on flush_self or when the writer is destroyed; a Reader then finds it through the header,
 * a gigapage and the megabyte's start and length. A file can be continued only at a whole
 * megabyte, and a writer stops once the signature in the file is no longer its own. Huge files and
 * foreign signatures are set up by patching header fields in place.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/filedb/FileDbTestSupport.h"
#include "storage/zlib/RandomAccessCompressedFile.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace racf = _jyx_telva_pure_zlib::racf;

namespace {

using _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream;
using _jyx_telva_pure_zlib::DirectAccessCompressedStream;
using namespace _jyx_telva_utl::filedb;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

using Writer = DirectAccessCompressedOutputStream;
constexpr uint64_t MB = uint64_t(1) << 20;
constexpr uint64_t GB = uint64_t(1) << 30;

// Compressible bytes that differ at every position: a slow counter mixed
// with a small alphabet.
std::string makeData(uint64_t from, size_t length) {
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        // The byte depends on the absolute position, so pieces made separately fit together:
        // makeData(0, 1000) followed by makeData(1000, 2000) equals makeData(0, 3000). The second
        // term below moves the letters up by 0 to 2, changing every 64 KiB.
        uint64_t p = from + i;
        data[i] = char("abcdefgh"[(p * 2654435761u >> 13) % 8] + (p >> 16) % 3);
    }
    return data;
}

// Overwrites `length` bytes of the file at `offset` through another handle.
void patchFile(const std::string& path, uint64_t offset, const void* bytes, size_t length) {
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(length), pwrite(fd, bytes, length, off_t(offset)));
    close(fd);
}

// File offsets of two neighbouring 8-byte header fields, the signature at 456 and the total length
// at 464. The tests overwrite them directly, so these constants must follow the header's layout.
constexpr uint64_t kTotalLengthOffset = 8 + 456;
constexpr uint64_t kSignatureOffset = 8 + 448;

using racf::Reader;

// The number of complete zlib streams in `packed`.
int countStreams(const std::string& packed) {
    int streams = 0;
    size_t at = 0;
    std::vector<unsigned char> sink(1 << 16);
    while (at < packed.size()) {
        z_stream z;
        std::memset(&z, 0, sizeof z);
        if (inflateInit(&z) != Z_OK) return -1;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + at));
        z.avail_in = uInt(packed.size() - at);
        int result;
        do {
            z.next_out = sink.data();
            z.avail_out = uInt(sink.size());
            result = inflate(&z, Z_NO_FLUSH);
        } while (result == Z_OK);
        // What inflate left unread belongs to the next stream: with 100 bytes remaining before and
        // 60 after, this stream used 40.
        size_t used = packed.size() - at - z.avail_in;
        inflateEnd(&z);
        // Input that ends in mid-stream stops the loop with Z_BUF_ERROR and corrupt input with
        // Z_DATA_ERROR; both give -1 rather than a lower count.
        if (result != Z_STREAM_END) return -1;
        ++streams;
        at += used;
    }
    return streams;
}

TEST(RandomAccessCompressedFile, ThreeMegabytesAndFive) {
    TempDir dir;
    std::string path = dir.path("script.bin");
    // Three full megabytes and 5 bytes more, 3145733 in all, so four megabyte entries are needed
    // and the last one is short.
    std::string data = makeData(0, 3 * MB + 5);
    uint64_t signature;
    {
        Writer out(path.c_str(), Writer::Create);
        ASSERT_TRUE(out.isValid());
        signature = out.getSignature();
        EXPECT_NE(0u, signature);
        EXPECT_EQ(data.size(), out.write(data.data(), unsigned(data.size())));
        EXPECT_EQ(data.size(), out.getPosition());
    }
    Reader reader(path);
    EXPECT_EQ(3145733u, reader.totalLength());
    auto header = reader.stream.getFileHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(signature, header->getSignature());
    EXPECT_EQ(8656u, header->getGigaPage(0)) << "the first gigapage follows the header area";
    // The table has 1023 entries, and 0 marks a gigapage the file does not have.
    for (unsigned g = 1; g < 1023; ++g) ASSERT_EQ(0u, header->getGigaPage(g)) << g;
    auto page = reader.stream.getGigaPage(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(signature, page->getSignature());
    // The first megabyte starts 12304 bytes behind the gigapage's own start, at 20960. The lengths
    // checked next are packed sizes, which depend on the compressor, so only zero or nonzero
    // matters.
    EXPECT_EQ(8656u + 12304u, page->getMegabyteStart(0));
    for (unsigned m = 0; m < 4; ++m) EXPECT_NE(0u, page->getMegabyteLength(m)) << m;
    EXPECT_EQ(0u, page->getMegabyteLength(4));

    std::string piece;
    for (unsigned m = 0; m < 4; ++m) {
        ASSERT_TRUE(reader.megabyte(m * MB, piece)) << m;
        EXPECT_EQ(m < 3 ? MB : 5u, piece.size()) << m;
        EXPECT_TRUE(piece == data.substr(m * MB, piece.size())) << m;
    }
    EXPECT_FALSE(reader.megabyte(4 * MB, piece));

    // The file is a file database a plain reader accepts.
    FileDbFileMapping db(path.c_str(), FileDbAccess::ReadOnly);
    EXPECT_TRUE(db.isValid()) << db.getLoadError().c_str();
}

TEST(RandomAccessCompressedFile, RoundTripsAcrossBoundaries) {
    TempDir dir;
    std::string path = dir.path("script.bin");
    std::string data = makeData(7, 5 * MB / 2 + 17);
    {
        Writer out(path.c_str(), Writer::Create);
        size_t at = 0;
        // The mix has an empty write, tiny ones and one 3 bytes short of a megabyte. At i = 5 that
        // one moves the position from 73459 to 1122032, across the boundary at 1048576, and a
        // flush follows; the other flush, at i = 16, comes after an empty write.
        unsigned sizes[] = {7919, 1, 0, 65536, 3, 1048573, 8};
        for (unsigned i = 0; at < data.size(); ++i) {
            unsigned n = unsigned(std::min<size_t>(sizes[i % 7], data.size() - at));
            ASSERT_EQ(n, out.write(data.data() + at, n)) << at;
            at += n;
            if (i % 11 == 5) {
                EXPECT_TRUE(out.flush_self());
            }
        }
        EXPECT_EQ(data.size(), out.getPosition());
    }
    Reader reader(path);
    EXPECT_EQ(data.size(), reader.totalLength());
    EXPECT_TRUE(data == reader.readFrom(0));
}

TEST(RandomAccessCompressedFile, FlushesAppendStreamsToTheOpenMegabyte) {
    TempDir dir;
    std::string path = dir.path("script.bin");
    std::string first = makeData(0, 1000), second = makeData(1000, 2000);
    Writer out(path.c_str(), Writer::Create);
    EXPECT_TRUE(out.flush_self()) << "nothing written yet";
    ASSERT_EQ(1000u, out.write(first.data(), 1000));
    EXPECT_TRUE(out.flush_self());
    std::string afterFirst = readFile(path);
    EXPECT_TRUE(out.flush_self());
    EXPECT_TRUE(afterFirst == readFile(path)) << "a flush without writes adds nothing";

    ASSERT_EQ(2000u, out.write(second.data(), 2000));
    EXPECT_TRUE(out.flush_self());
    // The writer is still open: the flush alone must make the data and the total length visible to
    // a separate reader.
    Reader reader(path);
    EXPECT_EQ(3000u, reader.totalLength());
    auto page = reader.stream.getGigaPage(0);
    ASSERT_TRUE(page);
    uint64_t start = page->getMegabyteStart(0);
    uint32_t length = page->getMegabyteLength(0);
    std::string packed(length, '\0');
    ASSERT_EQ(length, reader.stream.rawRead(start, &packed[0], length));
    // Each flush with new data leaves a data stream and an empty one, while the repeated flush
    // left none. The megabyte's recorded length covers all four.
    EXPECT_EQ(4, countStreams(packed)) << "data, empty, data, empty";
    std::string piece;
    ASSERT_TRUE(reader.megabyte(0, piece));
    EXPECT_TRUE(first + second == piece);
}

TEST(RandomAccessCompressedFile, ContinuingAtAMegabyteBoundary) {
    TempDir dir;
    std::string path = dir.path("script.bin");
    std::string data = makeData(0, 3 * MB + 5);
    uint64_t signature;
    {
        Writer out(path.c_str(), Writer::Create);
        signature = out.getSignature();
        // Exactly 2 MiB, so the file ends on a megabyte boundary, where Continue can pick it up.
        ASSERT_EQ(2 * MB, out.write(data.data(), unsigned(2 * MB)));
    }
    {
        Writer out(path.c_str(), Writer::Continue);
        ASSERT_TRUE(out.isValid()) << out.getLoadError().c_str();
        EXPECT_EQ(signature, out.getSignature());
        EXPECT_EQ(2 * MB, out.getPosition());
        ASSERT_EQ(MB + 5, out.write(data.data() + 2 * MB, unsigned(MB + 5)));
    }
    Reader reader(path);
    EXPECT_EQ(data.size(), reader.totalLength());
    EXPECT_TRUE(data == reader.readFrom(0));

    // Now the file ends 5 bytes into a megabyte: continuing it is refused.
    {
        Writer out(path.c_str(), Writer::Continue);
        EXPECT_EQ(0u, out.write("more", 4));
        EXPECT_FALSE(out.flush_self());
    }
    Reader again(path);
    EXPECT_EQ(data.size(), again.totalLength());
    EXPECT_TRUE(data == again.readFrom(0));
}

TEST(RandomAccessCompressedFile, FilesThatCannotBeContinued) {
    TempDir dir;
    std::string empty = dir.path("empty");
    writeFile(empty, "");
    {
        Writer out(empty.c_str(), Writer::Continue);
        EXPECT_FALSE(out.isValid());
        EXPECT_EQ(0u, out.write("abc", 3));
        EXPECT_FALSE(out.flush_self());
    }

    std::string foreign = dir.path("foreign");
    std::string text(10000, 'x');
    writeFile(foreign, text);
    {
        Writer out(foreign.c_str(), Writer::Continue);
        EXPECT_FALSE(out.isValid());
        EXPECT_FALSE(out.getLoadError().isNull());
        EXPECT_EQ(0u, out.write("abc", 3));
    }
    EXPECT_TRUE(text == readFile(foreign)) << "a file that is not ours is left alone";
}

TEST(RandomAccessCompressedFile, AnotherSignatureStopsTheWriter) {
    TempDir dir;
    std::string path = dir.path("script.bin");
    std::string data = makeData(0, MB + 100);
    Writer out(path.c_str(), Writer::Create);
    ASSERT_EQ(MB, out.write(data.data(), unsigned(MB)));  // one complete megabyte
    ASSERT_EQ(100u, out.write(data.data() + MB, 100));    // waits in the buffer
    uint64_t other = out.getSignature() + 1;
    patchFile(path, kSignatureOffset, &other, 8);  // "re-created by another writer"
    EXPECT_FALSE(out.isValid());
    // Read after the patch, so the comparison below covers only what the failing flush might
    // write, here the 100 buffered bytes.
    std::string before = readFile(path);
    EXPECT_FALSE(out.flush_self());
    EXPECT_TRUE(before == readFile(path)) << "nothing more is written";

    Writer fresh(dir.path("other.bin").c_str(), Writer::Create);
    ASSERT_EQ(MB, fresh.write(data.data(), unsigned(MB)));
    // XOR with a nonzero value always gives a different signature. No partial megabyte is waiting
    // this time, so the mismatch is met when a write starts the next one, not in a flush.
    uint64_t changed = fresh.getSignature() ^ 0x55;
    patchFile(dir.path("other.bin"), kSignatureOffset, &changed, 8);
    EXPECT_EQ(0u, fresh.write("x", 1)) << "the next megabyte cannot begin";
}

TEST(RandomAccessCompressedFile, GigapageBoundaryAndTheEndOfTheTable) {
    TempDir dir;
    // From 1 GiB less 1 MiB, a 2 MiB write puts one megabyte into gigapage 0 and the next into
    // gigapage 1. From 1023 GiB less 1 MiB, a single megabyte is left in the table's 1023
    // gigapages, so half the write is accepted.
    struct Case {
        const char* name;
        uint64_t start;     // the position the file is continued at
        unsigned accepted;  // of a 2 MiB write
    } cases[] = {
        {"crossing into gigapage 1", GB - MB, unsigned(2 * MB)},
        {"the last megabyte of the table", 1023 * GB - MB, unsigned(MB)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.path(c.name);
        { Writer out(path.c_str(), Writer::Create); }
        // Raising the recorded total length makes the file claim gigabytes that were never
        // written. Both starts are whole megabytes, as Continue requires.
        patchFile(path, kTotalLengthOffset, &c.start, 8);
        std::string data = makeData(c.start, 2 * MB);
        {
            Writer out(path.c_str(), Writer::Continue);
            EXPECT_EQ(c.start, out.getPosition());
            EXPECT_EQ(c.accepted, out.write(data.data(), unsigned(data.size())));
            EXPECT_EQ(c.start + c.accepted, out.getPosition());
            // After the short write the table is full, so one more byte is refused. In the other
            // case there is still room, so the write is empty and returns 0 for that reason.
            EXPECT_EQ(0u, out.write("x", c.accepted < 2 * MB ? 1 : 0));
        }
        Reader reader(path);
        EXPECT_EQ(c.start + c.accepted, reader.totalLength());
        EXPECT_TRUE(data.substr(0, c.accepted) == reader.readFrom(c.start));
    }
}

}  // namespace
