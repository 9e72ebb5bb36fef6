/*
 * Checks gzip output and input streams against real files in a temporary directory. A test usually
 * writes generated text through an output stream, closes it by a call or by leaving a scope, and
 * reads the file back through a new input stream. Positions on both sides count uncompressed
 * bytes. Faults are made by rewriting a finished file's bytes, and they show in the input stream's
 * status, since a read returns 0 both at a fault and at a proper end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "storage/zlib/CompressedStream.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace _jyx_telva_zlib {
namespace {

using _jyx_telva_utl::String;
using testsupport::readFile;
using testsupport::writeFile;

// A fresh directory per test, removed with its files afterwards.
class GzipStreamTest : public ::testing::Test {
  protected:
    std::string path(const char* name) const { return dir.path(name); }

    // Everything a fresh input stream reads from `p`, and its final status.
    static std::string readAll(const std::string& p, DecompressionStatus* status = nullptr) {
        CompressedInputStream in(String(p.c_str()));
        EXPECT_TRUE(in.open());
        std::string out;
        char buffer[777];
        for (;;) {
            unsigned n = in.read(buffer, sizeof buffer);
            EXPECT_LE(n, sizeof buffer);
            if (n == 0) break;
            out.append(buffer, n);
        }
        // Taken only after the read that returned 0: a fault near the end, such as a cut trailer,
        // is not known before the stream has been read through.
        if (status != nullptr) *status = in.getStatus();
        return out;
    }
    static std::string textData(unsigned n) {
        std::string s;
        // Seeding with the length makes the text repeatable: the same n gives the same bytes. The
        // loop may overshoot n by part of a line, which the final cut removes.
        std::mt19937 gen(n);
        while (s.size() < n) s += "line " + std::to_string(gen() % 1000) + "\n";
        return s.substr(0, n);
    }

    testsupport::TempDir dir;
};

TEST_F(GzipStreamTest, WriteOpenResetAndPositions) {
    std::string file = path("design.gz");
    CompressedOutputStream out{String(file.c_str())};
    EXPECT_FALSE(out.isOpen());
    ASSERT_TRUE(out.open());  // "wb" by default: creates the file
    EXPECT_EQ(0, out.getCurrentPosition());
    std::string data = textData(100000);
    EXPECT_EQ(data.size(), out.write(data.data(), unsigned(data.size())));
    EXPECT_EQ(int64_t(data.size()), out.getCurrentPosition());
    out.flush();
    EXPECT_EQ(0, out.close());
    std::string bytes = readFile(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ('\x1f', bytes[0]);
    EXPECT_EQ('\x8b', bytes[1]);
    EXPECT_LT(bytes.size(), data.size());
    // Starts at a value other than the expected one, so the check for Ok passes only if readAll
    // stored the status.
    DecompressionStatus status = DecompressionStatus::Damaged;
    EXPECT_TRUE(readAll(file, &status) == data);
    EXPECT_EQ(DecompressionStatus::Ok, status);

    // resetStream reopens with "wb", emptying the file.
    ASSERT_TRUE(out.open());
    out.write("old", 3);
    ASSERT_TRUE(out.resetStream());
    EXPECT_EQ(0, out.getCurrentPosition());
    out.write("new", 3);
    // A forward seek fills the gap with zeros; behind what was written is
    // refused.
    EXPECT_TRUE(out.setCurrentPosition(10));
    // Three bytes were written, so the seek adds seven zeros at offsets 3 to 9 and the next byte
    // goes to offset 10.
    EXPECT_EQ(10, out.getCurrentPosition());
    out.write("!", 1);
    EXPECT_FALSE(out.setCurrentPosition(4));
    EXPECT_FALSE(out.setCurrentPosition(-1));
    EXPECT_EQ(11, out.getCurrentPosition());
    EXPECT_EQ(0, out.close());
    // The length is given because the literal holds zero bytes, the first of which would otherwise
    // end the string.
    EXPECT_EQ(std::string("new\0\0\0\0\0\0\0!", 11), readAll(file));
}

TEST_F(GzipStreamTest, AppendAndReopenKeepEverything) {
    std::string file = path("log.gz");
    {
        CompressedOutputStream first{String(file.c_str())};
        ASSERT_TRUE(first.open());
        first.write("one ", 4);
    }  // the destructor closes
    // Append puts a new gzip member behind the finished one. The format allows members in
    // sequence, and the reader returns their contents as one text.
    CompressedOutputStream more(String(file.c_str()), CompressedOutputStream::Append);
    ASSERT_TRUE(more.open());
    more.write("two ", 4);
    // Opening again closes (and so completes) the member written so far.
    ASSERT_TRUE(more.open());
    more.write("three", 5);
    EXPECT_EQ(0, more.close());
    DecompressionStatus status = DecompressionStatus::Damaged;
    EXPECT_EQ("one two three", readAll(file, &status));
    EXPECT_EQ(DecompressionStatus::Ok, status);

    EXPECT_TRUE(CompressedOutputStream::getGZopenMode(0) == "wb");
    EXPECT_TRUE(CompressedOutputStream::getGZopenMode(1) == "ab");
    // An unknown mode number gives a null String rather than a default: the output side knows 0
    // and 1, the input side only 0.
    EXPECT_TRUE(CompressedOutputStream::getGZopenMode(2).isNull());
    EXPECT_TRUE(CompressedInputStream::getGZopenMode(0) == "rb");
    EXPECT_TRUE(CompressedInputStream::getGZopenMode(1).isNull());
}

TEST_F(GzipStreamTest, ClosedStreamsAnswerNeutrally) {
    // Never opened, a null path, and a path in a missing directory.
    CompressedOutputStream neverOpened{String(path("x.gz").c_str())};
    CompressedOutputStream nullPath{String()};
    CompressedOutputStream missingDir{String(path("no/such/dir/x.gz").c_str())};
    EXPECT_FALSE(nullPath.open());
    EXPECT_FALSE(missingDir.open());
    EXPECT_FALSE(missingDir.resetStream());
    // The three have no open file for different reasons, yet must answer alike: a write takes 0
    // bytes, the position is -1, a seek is refused, and close returns 0 because there is nothing
    // left to finish.
    for (CompressedOutputStream* out : {&neverOpened, &nullPath, &missingDir}) {
        EXPECT_FALSE(out->isOpen());
        EXPECT_EQ(0u, out->write("abc", 3));
        EXPECT_EQ(-1, out->getCurrentPosition());
        EXPECT_FALSE(out->setCurrentPosition(0));
        out->flush();
        out->clearError();
        EXPECT_EQ(0, out->close());
    }
    CompressedInputStream in{String(path("missing.gz").c_str())};
    EXPECT_FALSE(in.open());
    char c;
    EXPECT_EQ(0u, in.read(&c, 1));
    EXPECT_EQ(-1, in.getCurrentPosition());
    EXPECT_FALSE(in.setCurrentPosition(0));
    EXPECT_EQ(0, in.close());
}

TEST_F(GzipStreamTest, InputSeeksAreSixtyFourBit) {
    std::string file = path("seek.gz");
    std::string data = textData(50000);
    {
        CompressedOutputStream out{String(file.c_str())};
        ASSERT_TRUE(out.open());
        out.write(data.data(), unsigned(data.size()));
    }
    CompressedInputStream in{String(file.c_str())};
    ASSERT_TRUE(in.open());
    char buffer[16];
    ASSERT_TRUE(in.setCurrentPosition(40000));
    ASSERT_EQ(16u, in.read(buffer, 16));
    EXPECT_EQ(data.substr(40000, 16), std::string(buffer, 16));
    EXPECT_EQ(40016, in.getCurrentPosition());
    // Backward: rereads from the start.
    ASSERT_TRUE(in.setCurrentPosition(5));
    ASSERT_EQ(16u, in.read(buffer, 16));
    EXPECT_EQ(data.substr(5, 16), std::string(buffer, 16));
    EXPECT_FALSE(in.setCurrentPosition(-3));
    // Past 4 GiB: the position is kept whole, never cut to its low 32 bits
    // (which would land inside the data at 7).
    const int64_t far = (int64_t(5) << 30) + 7;
    ASSERT_TRUE(in.setCurrentPosition(far));
    // A seek beyond the 50000 bytes of data succeeds and the position reports the target; the
    // missing data shows only when the read returns 0.
    EXPECT_EQ(far, in.getCurrentPosition());
    EXPECT_EQ(0u, in.read(buffer, 16));
    // resetStream starts over.
    ASSERT_TRUE(in.resetStream());
    EXPECT_EQ(0, in.getCurrentPosition());
    ASSERT_EQ(16u, in.read(buffer, 16));
    EXPECT_EQ(data.substr(0, 16), std::string(buffer, 16));
}

TEST_F(GzipStreamTest, DamagedAndTruncatedFilesAreReported) {
    std::string good = path("good.gz");
    std::string data;
    {
        std::mt19937 gen(7);
        // Random letters from an alphabet of seven shrink only moderately, so the compressed body
        // far outweighs header and trailer and the file's middle byte lies inside it.
        for (int i = 0; i < 60000; ++i) data += char('a' + gen() % 7);
        CompressedOutputStream out{String(good.c_str())};
        ASSERT_TRUE(out.open());
        out.write(data.data(), unsigned(data.size()));
    }
    std::string bytes = readFile(good);
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x5a;
    std::string badCrc = bytes;
    // The gzip trailer is 8 bytes, a 4-byte CRC-32 and then a 4-byte length, so the sixth byte
    // from the end belongs to the CRC. The data still inflates, and only the comparison at the end
    // can fail.
    badCrc[bytes.size() - 6] ^= 1;
    struct Case {
        const char* name;
        std::string bytes;
        DecompressionStatus status;
    };
    // Missing bytes count as Truncated, wrong ones as Damaged. Cutting 3 bytes leaves 5 of the
    // trailer's 8: the CRC is whole, the length is not. The header cut leaves 5 of a gzip header's
    // 10 bytes.
    const Case cases[] = {
        {"whole", bytes, DecompressionStatus::Ok},
        {"cut in half", bytes.substr(0, bytes.size() / 2), DecompressionStatus::Truncated},
        {"trailer cut", bytes.substr(0, bytes.size() - 3), DecompressionStatus::Truncated},
        {"header cut", bytes.substr(0, 5), DecompressionStatus::Truncated},
        {"flipped data", flipped, DecompressionStatus::Damaged},
        {"bad crc", badCrc, DecompressionStatus::Damaged},
    };
    for (const Case& c : cases) {
        std::string file = path("case.gz");
        writeFile(file, c.bytes);
        DecompressionStatus status = DecompressionStatus::Ok;
        std::string back = readAll(file, &status);
        EXPECT_EQ(c.status, status) << c.name;
        // A faulty file may still yield the bytes decoded before the fault, so only an upper limit
        // holds for every case.
        EXPECT_LE(back.size(), data.size()) << c.name;
        if (c.status == DecompressionStatus::Ok) {
            EXPECT_TRUE(back == data);
        }
    }

    // clearError forgets the fault.
    writeFile(path("flip.gz"), flipped);
    CompressedInputStream in{String(path("flip.gz").c_str())};
    ASSERT_TRUE(in.open());
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) != 0) {
    }
    EXPECT_EQ(DecompressionStatus::Damaged, in.getStatus());
    in.close();
    // Closing keeps the status, so a caller may close first and ask afterwards.
    EXPECT_EQ(DecompressionStatus::Damaged, in.getStatus());
    in.clearError();
    EXPECT_EQ(DecompressionStatus::Ok, in.getStatus());
}

}  // namespace
}  // namespace _jyx_telva_zlib
