// The package fingerprint digest (rules in utl/DigestStream.h).
#include "utl/DigestStream.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

// FIPS 180-4, 5.3.3.
const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// FIPS 180-4, 4.2.2.
const uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must stay between 1 and 31: with 0 the left shift would be by 32 bits, which is undefined
// for a 32-bit word. The callers pass constants from 2 to 25.
inline uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// Expects 0 to 31: 9 gives '9', 10 gives 'a' and 31 gives 'v'.
char digitChar(unsigned v) { return v < 10 ? char('0' + v) : char('a' + v - 10); }

}  // namespace
}  // namespace impl

SHA256::SHA256() { std::memcpy(words, impl::kInitial, sizeof words); }

// Reads exactly 64 bytes from `b`, expands them into the schedule `w`, then runs the 64 steps on
// local copies of the state. Blocks must arrive in message order, since each one starts from the
// words the previous one left.
SHA256& SHA256::operator+=(const unsigned char* b) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
               uint32_t(b[4 * i + 3]) << 24;
    // Word t needs the words 2, 7, 15 and 16 places back, so the schedule has to be filled in
    // ascending order.
    for (int t = 16; t < 64; ++t) {
        uint32_t s0 = impl::rotr(w[t - 15], 7) ^ impl::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = impl::rotr(w[t - 2], 17) ^ impl::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = s1 + w[t - 7] + s0 + w[t - 16];
    }
    // The working variables are loaded once per block. The steps add into `words` but never read
    // it back into `a` to `h`, so the running additions influence the next block, not the later
    // steps of this one.
    uint32_t a = words[0], bb = words[1], c = words[2], d = words[3];
    uint32_t e = words[4], f = words[5], g = words[6], h = words[7];
    for (int t = 0; t < 64; ++t) {
        uint32_t S1 = impl::rotr(e, 6) ^ impl::rotr(e, 11) ^ impl::rotr(e, 25);
        uint32_t ch = (e & f) ^ (~e & g);
        uint32_t t1 = h + S1 + ch + impl::kK[t] + w[t];
        uint32_t S0 = impl::rotr(a, 2) ^ impl::rotr(a, 13) ^ impl::rotr(a, 22);
        // Bitwise majority: where `bb` and `c` agree the result is their bit, where they differ it
        // is the bit of `a`.
        uint32_t maj = (a & (bb ^ c)) ^ (bb & c);
        uint32_t t2 = S0 + maj;
        // The shift runs from `h` down to `a` so that each variable is read before it is
        // overwritten; `e = d + t1` has to come before `d = c`.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = bb;
        bb = a;
        a = t1 + t2;
        // This digest adds the working variables after every step.
        words[0] += a;
        words[1] += bb;
        words[2] += c;
        words[3] += d;
        words[4] += e;
        words[5] += f;
        words[6] += g;
        words[7] += h;
    }
    return *this;
}

void SHA256::printAscii(OutputStream& out) const {
    // Four pairs of 13 characters make 52, plus the terminating null.
    char text[53];
    char* p = text;
    for (int pair = 0; pair < 4; ++pair) {
        uint32_t first = words[2 * pair];
        uint32_t second = words[2 * pair + 1];
        // Six 5-bit groups cover bits 0 to 29 of a word, and the top two bits of both words share
        // the thirteenth character, at most 3 * 4 + 3 = 15. For bb45edcf the lowest group is 15,
        // written 'f'; with 26190189 as second word the shared character is 2 * 4 + 0, written
        // '8'.
        for (uint32_t word : {first, second})
            for (int group = 0; group < 6; ++group)
                *p++ = impl::digitChar((word >> (5 * group)) & 31);
        *p++ = impl::digitChar((first >> 30) * 4 + (second >> 30));
    }
    *p = '\0';
    out << text;
}

String SHA256::toAscii() const {
    StringBuffer buffer;
    printAscii(buffer);
    return buffer;
}

void SHA256::printHEXMultiline(OutputStream& out) const {
    FormattedOutputStream hex(&out, IntFormat::Hex);
    for (uint32_t word : words) hex << unsigned(word) << "\n";
}

void SHA256::readHEXMultiline(InputStream& in) {
    for (uint32_t& word : words) {
        StringBuffer line(80);
        in.readLine(&line);
        unsigned value = 0;
        // `%X` accepts the "0x" prefix that printHEXMultiline writes. An empty line makes sscanf
        // return EOF instead of 1, so the word becomes 0 and does not keep its old value.
        if (std::sscanf(line.makeString(), "%X", &value) != 1) value = 0;
        word = value;
    }
}

SHA256OutputStream::SHA256OutputStream(OutputStream* target)
    : DelegatedOutputStream(target), total(0), waiting(0) {
    std::memset(block, 0, sizeof block);
}

unsigned SHA256OutputStream::write(const char* data, unsigned len) {
    addToChecksum(data, len);
    return DelegatedOutputStream::write(data, len);
}

// Keeps `waiting` below 64 between calls by digesting each block as soon as it is full. With 60
// bytes waiting and 10 added, 4 complete the block and the other 6 start the next one.
void SHA256OutputStream::addToChecksum(const void* data, unsigned len) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    total += len;
    while (waiting + len >= 64) {
        unsigned take = 64 - waiting;
        std::memcpy(block + waiting, bytes, take);
        digest += block;
        waiting = 0;
        bytes += take;
        len -= take;
    }
    // The test keeps memcpy from being called with a possibly null `data` when nothing is left to
    // copy.
    if (len != 0) std::memcpy(block + waiting, bytes, len);
    waiting += len;
}

// Pads a copy of the digest and of the waiting bytes, which leaves the running state ready for
// more data.
SHA256 SHA256OutputStream::computeChecksum() const {
    SHA256 result = digest;
    unsigned char last[64];
    std::memcpy(last, block, waiting);
    last[waiting] = 0x01;
    // The marker fits because `waiting` is at most 63, but bytes 56 to 63 are reserved for the
    // length. With 55 bytes waiting the marker lands on byte 55 and one block is enough; with 56
    // the marker block is digested first and a second block carries only zeros and the length.
    if (waiting + 1 <= 56) {
        std::memset(last + waiting + 1, 0, 56 - (waiting + 1));
    } else {
        std::memset(last + waiting + 1, 0, 64 - (waiting + 1));
        result += last;
        std::memset(last, 0, 56);
    }
    for (int i = 0; i < 8; ++i) last[56 + i] = (unsigned char)(total >> (8 * i));
    result += last;
    return result;
}

}  // namespace _jyx_telva_utl
