/*
 * Checks a 256-bit digest, the stream that computes it while passing data on, and its text forms.
 * A helper pads a whole message in one piece and feeds it to the digest block by block, and the
 * stream must agree with it for many lengths. Other tests split the data in different ways, ask
 * for the digest midway, and convert it to text and back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "utl/DigestStream.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {
namespace {

std::vector<uint32_t> wordsOf(const SHA256& d) {
    return std::vector<uint32_t>(d.words, d.words + 8);
}

// The digest of `message` padded in one piece: data, 0x01, zeros up to 56
// mod 64, the byte count little-endian.
SHA256 referenceDigest(const std::string& message) {
    std::string padded = message;
    padded.push_back('\x01');
    while (padded.size() % 64 != 56) padded.push_back('\0');
    uint64_t n = message.size();
    for (int i = 0; i < 8; ++i) padded.push_back(char((n >> (8 * i)) & 0xFF));
    SHA256 d;
    // A new digest holds the start state, and each addition mixes in one 64-byte block. A 55-byte
    // message with marker and count fills exactly 64 bytes; at 56 the marker takes the count's
    // first place, so zeros run to 120 and there are two blocks.
    for (size_t pos = 0; pos < padded.size(); pos += 64)
        d += reinterpret_cast<const unsigned char*>(padded.data() + pos);
    return d;
}

// The factor 131 is odd, so the bytes repeat only after 256 and neighbouring 64-byte blocks
// differ. The text begins 7, 138, 13.
std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(char((i * 131 + 7) & 0xFF));
    return s;
}

TEST(SHA256, KnownValues) {
    SHA256OutputStream empty(NullOutputStream::singleton());
    // These words go with the 0x01 marker and little-endian count; standard SHA-256 vectors
    // differ.
    EXPECT_EQ((std::vector<uint32_t>{0xf5c87d12, 0x3cddd069, 0x7295f3f0, 0x6db176da, 0xb5ba55f7,
                                     0xab7c2ec8, 0xf64bb875, 0x53c3a8b1}),
              wordsOf(empty.computeChecksum()));

    StringBuffer copy;
    SHA256OutputStream abc(&copy);
    abc << "abc";
    SHA256 d = abc.computeChecksum();
    EXPECT_EQ((std::vector<uint32_t>{0xbb45edcf, 0x26190189, 0x87c17afe, 0x791f34c9, 0x4ff0bed0,
                                     0x6a62cc22, 0x18c946dc, 0xb25bcf10}),
              wordsOf(d));
    EXPECT_STREQ("ferbkt9c0i1j8unu2s396duhs9gmf1v721j56l5smhiccgojn5p2", d.toAscii().c_str());
    EXPECT_STREQ("abc", copy.makeString());  // passed through
    StringBuffer ascii;
    d.printAscii(ascii);
    EXPECT_STREQ(d.toAscii().c_str(), ascii.makeString());

    SHA256 initial;
    EXPECT_EQ(0x6a09e667u, initial.words[0]);
    EXPECT_EQ(0x5be0cd19u, initial.words[7]);
}

TEST(SHA256, TextFormUsesAllThirtyTwoDigitsAndTheTopBits) {
    SHA256 d;
    for (uint32_t& w : d.words) w = 0;
    // Each pair of words makes 13 digits of 5 bits: six from the low 30 bits of each word, lowest
    // group first, then one from their top bits. Here 3 and 1 give 3 * 4 + 1 = 13, the digit d; in
    // the last pair 0 and 2 give 2.
    d.words[0] = 0xC0000000u | 31u | (10u << 25);  // group 0 = v, group 5 = a, top bits 3
    d.words[1] = 0x40000000u;                      // top bits 1
    d.words[7] = 0x80000000u;                      // top bits 2 of the second word of pair 4
    std::string text = d.toAscii().c_str();
    ASSERT_EQ(52u, text.size());
    EXPECT_EQ(
        "v0000a"
        "000000"
        "d",
        text.substr(0, 13));
    EXPECT_EQ(
        "000000"
        "000000"
        "2",
        text.substr(39, 13));
}

TEST(SHA256OutputStream, FinalBlocksAroundTheLengthField) {
    // Lengths around one and two blocks: 55 waiting bytes use one final block,
    // 56 to 63 two.
    for (size_t n = 0; n <= 200; ++n) {
        std::string message = pattern(n);
        SHA256OutputStream stream(NullOutputStream::singleton());
        stream.addToChecksum(message.data(), unsigned(message.size()));
        ASSERT_EQ(wordsOf(referenceDigest(message)), wordsOf(stream.computeChecksum())) << n;
    }
}

TEST(SHA256OutputStream, ChunkingDoesNotMatter) {
    std::string message = pattern(1000);
    SHA256OutputStream whole(NullOutputStream::singleton());
    whole.writeBuffer(message.data(), unsigned(message.size()));
    const std::vector<uint32_t> expected = wordsOf(whole.computeChecksum());
    // The steps lie on both sides of the 64-byte block, and 200 spans several blocks in one call.
    for (unsigned step : {1u, 3u, 55u, 63u, 64u, 65u, 200u}) {
        StringBuffer copy;
        SHA256OutputStream pieces(&copy);
        for (size_t pos = 0; pos < message.size(); pos += step) {
            unsigned len = unsigned(std::min<size_t>(step, message.size() - pos));
            pieces.writeBuffer(message.data() + pos, len);
        }
        EXPECT_EQ(expected, wordsOf(pieces.computeChecksum())) << step;
        // The length is passed because the pattern holds zero bytes.
        EXPECT_EQ(message, std::string(copy.makeString(), copy.getLength()));
    }
}

TEST(SHA256OutputStream, ChecksumLeavesTheStreamGoingOn) {
    std::string message = pattern(150);
    SHA256OutputStream stream(NullOutputStream::singleton());
    stream.addToChecksum(message.data(), 100);
    SHA256 first = stream.computeChecksum();
    // Of the 100 bytes, 36 lie past the first full block; asking for the digest must not use them
    // up or mix padding into the running state.
    EXPECT_EQ(wordsOf(first), wordsOf(stream.computeChecksum()));
    EXPECT_EQ(wordsOf(referenceDigest(message.substr(0, 100))), wordsOf(first));
    stream.addToChecksum(message.data() + 100, 50);
    EXPECT_EQ(wordsOf(referenceDigest(message)), wordsOf(stream.computeChecksum()));
}

TEST(SHA256, HexLinesRoundTrip) {
    SHA256 d;
    d.words[3] = 0;
    d.words[5] = 0xFFFFFFFFu;
    StringBuffer text;
    d.printHEXMultiline(text);
    std::string printed(text.makeString(), text.getLength());
    EXPECT_EQ(0u, printed.find("0x6A09E667\n0xBB67AE85\n0x3C6EF372\n0x0\n"));

    ByteBlockInputStream in(printed.data(), unsigned(printed.size()));
    SHA256 back;
    // Filling the words first proves that each is overwritten, the zero one included.
    for (uint32_t& w : back.words) w = 12345;
    back.readHEXMultiline(in);
    EXPECT_EQ(wordsOf(d), wordsOf(back));

    // Lines that do not parse, and missing lines, give 0.
    std::string bad = "0x1\nzz\r\n0X2\n";
    ByteBlockInputStream badIn(bad.data(), unsigned(bad.size()));
    back.readHEXMultiline(badIn);
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 2, 0, 0, 0, 0, 0}), wordsOf(back));
}

}  // namespace
}  // namespace _jyx_telva_utl
