// Fuzz target: the binary reader's varints, symmetric integers, strings and
// data blocks, and its buffer management (storage/binary_db/BinaryReader.h).
//
// Input:
//   byte 0        k, the number of operation bytes (above 64 taken as 64)
//   bytes 1, 2    g, little-endian: the stream starts with 16 * g zero bytes
//                 (so that the bytes below can lie across the reader's 1 MiB
//                 buffer boundary without a 1 MiB input)
//   next k bytes  operations, one byte each: the low four bits choose the
//                 operation (see `step`), the high four a variant or size
//   the rest      the stream's bytes after the zeros
//
// Each operation's result and the reader's new position are checked against
// a plain decoder of the stream format (storage/binary_db/BinaryWriter.h) that reads the
// stream byte by byte, zeros past its end. Then the same operations, with
// values taken from the stream's bytes, are written with the binary writer
// and must read back unchanged.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "storage/binary_db/BinaryReader.h"
#include "storage/binary_db/BinaryWriter.h"
#include "utl/InputStream.h"

using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::DirectAccessInputStream;
using _jyx_telva_utl::ReducedPrecisionFloat;
using _jyx_telva_utl::ReducedPrecisionInteger;
using _jyx_telva_v2::binary_db::BinaryReader;
using _jyx_telva_v2::binary_db::BinaryWriter;

namespace {

constexpr uint64_t kBuf = BinaryReader::kBufferSize;

// `gap` zero bytes, then `size` bytes at `bytes`; positions 0 to the end
// (exclusive) are accepted, as ByteBlockInputStream does.
class GapStream : public DirectAccessInputStream {
  public:
    GapStream(uint64_t gap, const uint8_t* bytes, size_t size)
        : gap(gap), bytes(bytes), size(size), position(0) {}
    // A request that straddles the end of the gap is served in two parts: with gap 16, position 10
    // and n 10, six zeros and then the first four of `bytes`. The count returned falls below `n`
    // only when the stream ends.
    unsigned read(void* dest, unsigned n) override {
        unsigned char* out = static_cast<unsigned char*>(dest);
        unsigned done = 0;
        if (position < gap && n > 0) {
            uint64_t zeros = std::min<uint64_t>(n, gap - position);
            std::memset(out, 0, size_t(zeros));
            done = unsigned(zeros);
            position += zeros;
        }
        // The test position >= gap must come first, since position - gap is unsigned and would
        // wrap inside the gap. At the end the difference equals `size`, so nothing is copied and 0
        // is returned.
        if (done < n && position >= gap && position - gap < size) {
            uint64_t piece = std::min<uint64_t>(n - done, size - (position - gap));
            std::memcpy(out + done, bytes + (position - gap), size_t(piece));
            done += unsigned(piece);
            position += piece;
        }
        return done;
    }
    bool resetStream() override {
        position = 0;
        return gap + size > 0;
    }
    int64_t getCurrentPosition() const override { return int64_t(position); }
    // A refused position leaves the old one in place. With gap 16 and size 4, position 19 is
    // accepted and 20 is refused, although reading up to the end leaves the stream at 20.
    bool setCurrentPosition(int64_t p) override {
        if (p < 0 || uint64_t(p) >= gap + size) return false;
        position = uint64_t(p);
        return true;
    }
    void clearError() override {}

  private:
    uint64_t gap;
    // Borrowed from the fuzz input, so that buffer must outlive the stream.
    const uint8_t* bytes;
    size_t size;
    uint64_t position;
};

// The stream as the model sees it.
struct Content {
    uint64_t gap;
    const uint8_t* bytes;
    size_t size;
    uint64_t length() const { return gap + size; }
    // Total over all offsets: the gap and everything past the end read as 0. The order of the
    // tests keeps a - gap from wrapping.
    uint8_t at(uint64_t a) const {
        if (a < gap || a - gap >= size) return 0;
        return bytes[a - gap];
    }
    // The `n` bytes from `a` (zeros outside the stream's bytes).
    std::string range(uint64_t a, uint64_t n) const {
        // Starts as all zeros, and only the overlap with the real bytes is copied in. With gap 16
        // and size 4, range(14, 4) takes from = 16 and to = 18, so two bytes land at s[2]. The
        // whole `n` is allocated even past the end, so callers must bound it.
        std::string s(size_t(n), '\0');
        if (a + n > gap && a < gap + size) {
            uint64_t from = std::max(a, gap);
            uint64_t to = std::min(a + n, gap + size);
            std::memcpy(&s[size_t(from - a)], bytes + (from - gap), size_t(to - from));
        }
        return s;
    }
};

// The plain decoder: reads at absolute offset `a`, advances it.
struct Model {
    const Content& c;
    uint64_t a;

    // Moves on past the end of the stream too; the zeros found there have no continuation bit, so
    // a varint cut off by the end stops at the first of them.
    uint8_t byte() { return c.at(a++); }
    // Seven bits per byte, most significant group first, a set top bit meaning that more follows:
    // 0x82 0x2C gives 2, then (2 << 7) | 0x2C = 300. Callers pass 3 bytes for 16-bit values and 5
    // for 32-bit ones; surplus high bits are shifted out or cut by the caller's cast.
    uint32_t unsigned32(unsigned maxBytes) {
        uint32_t v = 0;
        for (unsigned i = 0; i < maxBytes; ++i) {
            uint8_t b = byte();
            // The last allowed byte is taken unmasked and ends the number whatever its top bit
            // says. That bit is ORed onto bit 7 of the result, where the lowest bit of the
            // previous group also lands.
            if (i == maxBytes - 1 && i > 0) return (v << 7) | b;
            v = (v << 7) | (b & 0x7F);
            if (b < 0x80) return v;
        }
        // Reached only with `maxBytes` below 2; with 3 or 5 the loop returns by itself.
        return v;
    }
    // Eight groups of seven bits make 56, and a ninth byte, read only if all eight had their top
    // bit set, adds its full eight bits to reach 64. Hence the shift by 8 at the end instead of 7.
    uint64_t unsigned64() {
        uint64_t v = 0;
        for (unsigned i = 0; i < 8; ++i) {
            uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (b < 0x80) return v;
        }
        return (v << 8) | byte();
    }
    // Six bits per byte, most significant first, with 0x40 marking the last byte. The bytes 0x81
    // 0x00 0x40 give 1, 64 and then 4096. The 0x80 bit is ignored in this direction. Eleven bytes
    // carry 66 bits, so the top two of a full-length 64-bit number are shifted out.
    uint64_t symmetric(unsigned maxBytes) {
        uint64_t v = 0;
        for (unsigned i = 0; i < maxBytes; ++i) {
            uint8_t b = byte();
            v = (v << 6) | (b & 0x3F);
            if (b & 0x40) break;
        }
        return v;
    }
    // The mirror of `symmetric`: starts from the byte before `a`, takes the least significant
    // group first and stops at 0x80, the mark of a number's first byte. The same 0x81 0x00 0x40
    // read from its end gives 0, 0 and 1 << 12 = 4096. At offset 0 it stops and leaves `a` there.
    uint64_t symmetricBackwards(unsigned maxBytes) {
        uint64_t v = 0;
        for (unsigned k = 0; k < maxBytes && a > 0; ++k) {
            uint8_t b = c.at(--a);
            v |= uint64_t(b & 0x3F) << (6 * k);
            if (b & 0x80) break;
        }
        return v;
    }
    // The kept bytes of a string or data block of `length` bytes at a: those
    // the stream holds. Moves past all `length`.
    std::string kept(uint32_t length) {
        // A length read from the input can be close to 4 GiB, so it is cut to what the stream
        // holds before `range` allocates. With 3 bytes left and a length of 100, 3 bytes are
        // returned but `a` still moves by 100.
        uint64_t n = a >= c.length() ? 0 : std::min<uint64_t>(length, c.length() - a);
        std::string s = c.range(a, n);
        a += length;
        return s;
    }
};

// Undoes the zigzag mapping, in which 0, 1, 2, 3 stand for 0, -1, 1, -2. For z = 3, 1 ^ 0xFFFF =
// 0xFFFE, which is -2. The inner cast is needed because -(z & 1) is computed as an int.
int16_t unzig16(uint16_t z) { return int16_t(uint16_t((z >> 1) ^ uint16_t(-(z & 1)))); }
int32_t unzig32(uint32_t z) { return int32_t((z >> 1) ^ (0u - (z & 1))); }
int64_t unzig64(uint64_t z) { return int64_t((z >> 1) ^ (uint64_t(0) - (z & 1))); }

// Indexed by the high four bits of a raw operation. Entries 8 to 11 lie just below, at, just above
// and beyond twice the buffer size.
const uint32_t kRawSizes[16] = {
    0, 1, 2, 5, 8, 63, 64, 1000, kBuf - 1, kBuf, kBuf + 1, 2 * kBuf + 5, 3, 17, 300, 4095};
// Inputs stay fast: at most kMaxOps operations, and only the first kBigRaw
// raw reads (or writes) of a sequence take the sizes of a megabyte or more.
constexpr size_t kMaxOps = 64;
constexpr unsigned kBigRaw = 3;

// The raw sizes of the operations of a sequence (0 for other operations).
std::vector<uint32_t> rawSizes(const uint8_t* ops, size_t count) {
    std::vector<uint32_t> sizes(count, 0);
    unsigned big = 0;
    for (size_t i = 0; i < count; ++i) {
        if ((ops[i] & 15) != 9) continue;
        uint32_t n = kRawSizes[ops[i] >> 4];
        // `big` counts only the large requests, because the increment runs only when the first
        // test holds. From the fourth one on, the variant number itself is the size, so a fourth
        // 0xA9 takes 10 bytes instead of kBuf + 1.
        if (n >= kBuf - 1 && big++ >= kBigRaw) n = ops[i] >> 4;
        sizes[i] = n;
    }
    return sizes;
}

// Indexed by the upper three bits of the variant; the lowest one picks the direction. None may
// exceed kBuf, since the checks in `step` require that much room within one buffer.
const uint32_t kSpaceSizes[8] = {1, 3, 6, 9, 11, 100, kBuf - 1, kBuf};

// Picks positions around the places where behaviour changes: the start, the end of the gap, the
// buffer boundaries, the end of the stream and the current position. The conditions keep the
// unsigned subtractions from wrapping. The last entry lies far past the stream yet still fits a
// signed 64-bit position.
uint64_t target(unsigned p, const Content& c, uint64_t now) {
    const uint64_t g = c.gap, l = c.length();
    const uint64_t t[16] = {0,
                            1,
                            g > 3 ? g - 3 : 0,
                            g,
                            g + 5,
                            kBuf - 4,
                            kBuf,
                            kBuf + 7,
                            l > 0 ? l - 1 : 0,
                            l,
                            l + 100,
                            2 * kBuf - 2,
                            g + kBuf - 5,
                            now + 3,
                            now > 3 ? now - 3 : 0,
                            uint64_t(1) << 62};
    return t[p];
}

// Runs one operation on the reader and checks it against the model.
void step(BinaryReader& r, const Content& c, uint8_t op, uint32_t rawSize) {
    const unsigned p = op >> 4;
    const uint64_t before = r.getAbsolutePosition();
    Model m{c, before};
    switch (op & 15) {
        case 0:
            // Both sides of such a check advance as they are evaluated, the reader on the left and
            // the model on the right, so each must run exactly once for the position check at the
            // end to hold.
            V2_FUZZ_CHECK(uint8_t(r.readChar()) == m.byte());
            break;
        case 1:
            // Odd variants read the signed form, which is the unsigned varint with zigzag applied
            // after the cut to 16 bits.
            if (p & 1)
                V2_FUZZ_CHECK(r.readINT16() == unzig16(uint16_t(m.unsigned32(3))));
            else
                V2_FUZZ_CHECK(r.readUINT16() == uint16_t(m.unsigned32(3)));
            break;
        case 2:
            if (p & 1)
                V2_FUZZ_CHECK(r.readINT32() == unzig32(m.unsigned32(5)));
            else
                V2_FUZZ_CHECK(r.readUINT32() == m.unsigned32(5));
            break;
        case 3:
            if (p & 1)
                V2_FUZZ_CHECK(r.readINT64() == unzig64(m.unsigned64()));
            else
                V2_FUZZ_CHECK(r.readUINT64() == m.unsigned64());
            break;
        case 4:
            if (p & 1)
                V2_FUZZ_CHECK(r.readSymmetricUINT64() == m.symmetric(11));
            else
                V2_FUZZ_CHECK(r.readSymmetricUINT32() == uint32_t(m.symmetric(6)));
            break;
        case 5:
            // Moves the model's position back, by at most 11 or 6 bytes. At position 0 the result
            // is 0 and the reader must stay there.
            if (p & 1)
                V2_FUZZ_CHECK(r.readSymmetricUINT64Backwards() == m.symmetricBackwards(11));
            else
                V2_FUZZ_CHECK(r.readSymmetricUINT32Backwards() ==
                              uint32_t(m.symmetricBackwards(6)));
            break;
        case 6:
            if (p & 1) {
                ReducedPrecisionFloat f = r.readReducedPrecisionFloat();
                // The low part is a zigzag varint of up to three bytes and the high part a plain
                // byte after it, so the two model reads must stay in this order.
                int16_t low = unzig16(uint16_t(m.unsigned32(3)));
                uint8_t high = m.byte();
                V2_FUZZ_CHECK(f.getLowPart() == low && f.getHighPart() == high);
            } else {
                ReducedPrecisionInteger v = r.readReducedPrecisionInteger();
                uint16_t low = m.byte();
                uint16_t high = m.byte();
                // Two plain bytes, low one first: 0x34 0x12 makes 0x1234.
                V2_FUZZ_CHECK(v.value == uint16_t(low | (high << 8)));
            }
            break;
        case 7:
        case 8: {
            bool isString = (op & 15) == 7;
            std::string expected;
            bool null;
            // A first byte of 0x80 stands for null and takes just that one byte. It has to be
            // tested before the length, because as a varint it would be an empty leading group
            // with more to follow.
            if (c.at(m.a) == 0x80) {
                ++m.a;
                null = true;
            } else {
                uint32_t length = m.unsigned32(5);
                expected = m.kept(length);
                // Strings and data differ when a nonzero length starts at or past the end of the
                // stream: the string comes back as an empty, non-null text, the data block as null
                // with length 0.
                null = length == 0 || (!isString && expected.empty());
            }
            if (isString) {
                char* text = r.readString();
                V2_FUZZ_CHECK((text == nullptr) == null);
                if (text != nullptr) {
                    // Compared by size, since the bytes may contain zeros. The terminator is
                    // expected after the bytes actually kept, not after the length stated in the
                    // stream.
                    V2_FUZZ_CHECK(std::memcmp(text, expected.data(), expected.size()) == 0 &&
                                  text[expected.size()] == '\0');
                }
                // The reader's strings are released with delete[], its data blocks below with
                // free; the two must not be swapped.
                delete[] text;
            } else {
                // A value set beforehand lets the check below notice a `readData` that returns
                // null without setting the length to 0.
                uint32_t length = 12345;
                unsigned char* data = r.readData(length);
                V2_FUZZ_CHECK((data == nullptr) == null);
                V2_FUZZ_CHECK(length == (null ? 0 : expected.size()));
                if (data != nullptr)
                    V2_FUZZ_CHECK(std::memcmp(data, expected.data(), expected.size()) == 0);
                std::free(data);
            }
            break;
        }
        case 9: {
            uint32_t n = rawSize;
            std::unique_ptr<unsigned char[]> out(new unsigned char[n + 1]);
            r.readRawData(out.get(), n);
            // The model's range is zero past the end, so the reader has to fill the rest of the
            // output with zeros and move on by the full `n`.
            V2_FUZZ_CHECK(n == 0 || std::memcmp(out.get(), m.c.range(m.a, n).data(), n) == 0);
            m.a += n;
            break;
        }
        case 10: {
            uint64_t to = target(p, c, before);
            // Worked out before the call, which may move the buffer. A position inside the current
            // buffer must be accepted even past the end of the stream; any other only if it is
            // below the stream's length.
            bool inBuffer = to >= r.getBufferStart() && to - r.getBufferStart() < kBuf;
            bool accepted = r.goToReadPosition(to);
            V2_FUZZ_CHECK(accepted == (inBuffer || to < c.length()));
            // Expected after a refusal as well: the reader must then stand at `to`, and later
            // operations read zeros there.
            m.a = to;
            break;
        }
        case 11: {
            // Only the first eight targets are used, because the top bit of the variant chooses
            // between an offset near the start of the buffer and one three bytes before its end.
            uint64_t to = target(p & 7, c, before);
            uint32_t newPosition = (p & 8) ? kBuf - 3 : 5;
            r.readInFullBufferAtPosition(to, newPosition);
            m.a = to + newPosition;
            break;
        }
        case 12:
            // `m.a` stays at `before`, so the check at the end demands that refilling leaves the
            // absolute position alone. The same goes for the two operations that follow.
            r.readInFullBufferAtCurrentPosition();
            break;
        case 13: {
            uint32_t n = kSpaceSizes[p >> 1];
            if (p & 1) {
                r.ensureBackwardsReadingSpace(n);
                // Fewer than `n` bytes behind the position are allowed only when the buffer begins
                // at the stream's start, where nothing earlier exists to load.
                V2_FUZZ_CHECK(r.getPosition() >= n || r.getBufferStart() == 0);
            } else {
                r.ensureReadingSpace(n);
                V2_FUZZ_CHECK(kBuf - r.getPosition() >= n);
            }
            break;
        }
        case 14:
            r.refresh();
            break;
        case 15:
            r.resetStream();
            m.a = 0;
            break;
    }
    // Equality is allowed: the buffer may be used up and not yet refilled.
    V2_FUZZ_CHECK(r.getPosition() <= kBuf);
    V2_FUZZ_CHECK(r.getAbsolutePosition() == m.a);
}

// Writes one value per operation with the binary writer, values taken from
// `values`, and checks that it reads back.
void roundTrip(const uint8_t* ops, size_t opCount, const uint8_t* values, size_t valueCount) {
    // Raw data carries no length in the stream, so the writing and the reading loop must share
    // this one list.
    const std::vector<uint32_t> raw = rawSizes(ops, opCount);
    // Depends only on `i`, so the reading loop can compute the expected value again instead of
    // storing it. Indices wrap around: with 3 bytes, value(1) takes indices 2, 0, 1, 2, 0, 1, 2,
    // 0. Without any bytes the value is 0.
    auto value = [&](size_t i) {
        uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (unsigned k = 0; k < 8 && valueCount > 0; ++k) b[k] = values[(8 * i + k) % valueCount];
        return v2fuzz::loadLE(b, 8);
    };
    auto text = [&](size_t i) {
        uint64_t v = value(i);
        std::string s(size_t(v & 63), 'x');
        for (size_t k = 0; k < s.size() && valueCount > 0; ++k) {
            char ch = char(values[(i + k) % valueCount]);
            // Strings are written through a C string pointer, so a zero byte inside would cut the
            // text short and the comparison on reading would fail.
            s[k] = ch == 0 ? 'z' : ch;
        }
        return s;
    };
    ByteBlockBuffer buffer;
    {
        BinaryWriter w(buffer);
        for (size_t i = 0; i < opCount; ++i) {
            const uint64_t v = value(i);
            const unsigned p = ops[i] >> 4;
            switch (ops[i] & 15) {
                case 0:
                    w.writeChar(char(v));
                    break;
                case 1:
                    (p & 1) ? w.writeINT16(int16_t(v)) : w.writeUINT16(uint16_t(v));
                    break;
                case 2:
                    (p & 1) ? w.writeINT32(int32_t(v)) : w.writeUINT32(uint32_t(v));
                    break;
                case 3:
                    (p & 1) ? w.writeINT64(int64_t(v)) : w.writeUINT64(v);
                    break;
                case 4:
                // Both symmetric operations are written alike and read back forwards; only `step`
                // reads backwards.
                case 5:
                    (p & 1) ? w.writeSymmetricUINT64(v) : w.writeSymmetricUINT32(uint32_t(v));
                    break;
                case 6:
                    if (p & 1)
                        w.writeReducedPrecisionFloat(ReducedPrecisionFloat{uint32_t(v)});
                    else
                        w.writeReducedPrecisionInteger(ReducedPrecisionInteger{uint16_t(v)});
                    break;
                case 7:
                    // The temporary string lives until the end of the full expression, so its
                    // pointer stays valid during the call.
                    w.writeString((p & 1) ? nullptr : text(i).c_str());
                    break;
                case 8: {
                    std::string s = text(i);
                    // The size passed with a null pointer may be nonzero; the reading loop still
                    // expects null and length 0.
                    w.writeData((p & 1) ? nullptr : s.data(), uint32_t(s.size()));
                    break;
                }
                case 9: {
                    std::string s(raw[i], char(v));
                    w.writeRawData(s.data(), uint32_t(s.size()));
                    break;
                }
                // Operations 10 to 15 only move or refill the reader. They write nothing here, and
                // the loop below must skip them too or the two would fall out of step.
                default:
                    break;
            }
        }
        // Has to come before the buffer is reset and read, so that no written bytes are still held
        // back in the writer.
        w.flush();
    }
    buffer.resetStream();
    BinaryReader r(buffer);
    for (size_t i = 0; i < opCount; ++i) {
        const uint64_t v = value(i);
        const unsigned p = ops[i] >> 4;
        switch (ops[i] & 15) {
            case 0:
                V2_FUZZ_CHECK(r.readChar() == char(v));
                break;
            case 1:
                if (p & 1)
                    V2_FUZZ_CHECK(r.readINT16() == int16_t(v));
                else
                    V2_FUZZ_CHECK(r.readUINT16() == uint16_t(v));
                break;
            case 2:
                if (p & 1)
                    V2_FUZZ_CHECK(r.readINT32() == int32_t(v));
                else
                    V2_FUZZ_CHECK(r.readUINT32() == uint32_t(v));
                break;
            case 3:
                if (p & 1)
                    V2_FUZZ_CHECK(r.readINT64() == int64_t(v));
                else
                    V2_FUZZ_CHECK(r.readUINT64() == v);
                break;
            case 4:
            case 5:
                if (p & 1)
                    V2_FUZZ_CHECK(r.readSymmetricUINT64() == v);
                else
                    V2_FUZZ_CHECK(r.readSymmetricUINT32() == uint32_t(v));
                break;
            case 6:
                if (p & 1) {
                    ReducedPrecisionFloat f = r.readReducedPrecisionFloat();
                    // Only 24 bits are stored, a 16-bit low part and an 8-bit high part, so the
                    // top byte of the value is dropped.
                    V2_FUZZ_CHECK(f.bits == (uint32_t(v) & 0xFFFFFF));
                } else {
                    V2_FUZZ_CHECK(r.readReducedPrecisionInteger().value == uint16_t(v));
                }
                break;
            case 7: {
                char* s = r.readString();
                std::string expected = (p & 1) ? std::string() : text(i);
                // An empty text is expected back as null, just like a null pointer; the format
                // does not keep them apart for the reader.
                V2_FUZZ_CHECK((s == nullptr) == expected.empty());
                if (s != nullptr) V2_FUZZ_CHECK(expected == s);
                delete[] s;
                break;
            }
            case 8: {
                uint32_t length;
                unsigned char* d = r.readData(length);
                std::string expected = (p & 1) ? std::string() : text(i);
                V2_FUZZ_CHECK(length == expected.size() && (d == nullptr) == expected.empty());
                if (d != nullptr) V2_FUZZ_CHECK(std::memcmp(d, expected.data(), length) == 0);
                std::free(d);
                break;
            }
            case 9: {
                std::string s(raw[i], '\0');
                r.readRawData(&s[0], uint32_t(s.size()));
                V2_FUZZ_CHECK(s == std::string(raw[i], char(v)));
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // The count is also limited by the bytes present: an input of 5 bytes whose first is 64 has
    // two operations and an empty stream.
    const size_t opCount = std::min<size_t>(std::min<size_t>(data[0], kMaxOps), size - 3);
    const uint8_t* ops = data + 3;
    const Content content{16 * v2fuzz::loadLE(data + 1, 2), ops + opCount, size - 3 - opCount};

    std::unique_ptr<DirectAccessInputStream> stream;
    // Without a gap the library's own stream is used, so it is exercised as well; with one,
    // `GapStream` supplies the zeros without storing them.
    if (content.gap == 0)
        stream.reset(new ByteBlockInputStream(content.bytes, unsigned(content.size)));
    else
        stream.reset(new GapStream(content.gap, content.bytes, content.size));
    {
        // The inner block destroys the reader before the stream it refers to.
        BinaryReader reader(*stream);
        const std::vector<uint32_t> raw = rawSizes(ops, opCount);
        for (size_t i = 0; i < opCount; ++i) step(reader, content, ops[i], raw[i]);
    }
    roundTrip(ops, opCount, content.bytes, content.size);
    return 0;
}

// ---------------------------------------------------------------- seeds

namespace {

// The count is stored in one byte and the target takes at most 64 operations, so a longer list
// would have its tail read as stream bytes.
std::string input(const std::vector<uint8_t>& ops, uint16_t gapUnits, const std::string& stream) {
    std::string bytes;
    bytes += char(ops.size());
    bytes += char(gapUnits & 0xFF);
    bytes += char(gapUnits >> 8);
    bytes.append(ops.begin(), ops.end());
    return bytes + stream;
}

// Every form once, as the writer writes it.
std::string writtenStream() {
    // The order of these writes must match the `forwards` list in `makeSeeds`, as the stream holds
    // no type marks that would tell the values apart.
    ByteBlockBuffer buffer;
    {
        BinaryWriter w(buffer);
        w.writeChar('c');
        w.writeUINT16(65535);
        w.writeINT16(-32768);
        w.writeUINT32(300);
        w.writeINT32(-2147483647 - 1);
        // The smallest value that does not fit eight groups of seven bits, so it needs the ninth
        // byte.
        w.writeUINT64(uint64_t(1) << 56);
        w.writeINT64(-5);
        w.writeSymmetricUINT32(4096);
        w.writeSymmetricUINT64(~uint64_t(0));
        w.writeReducedPrecisionInteger(ReducedPrecisionInteger{0x1234});
        w.writeReducedPrecisionFloat(ReducedPrecisionFloat::make(-3, 7));
        w.writeString("abc");
        w.writeString(nullptr);
        w.writeData("\x00\x01\x02", 3);
        w.writeData(nullptr, 0);
        // The seed reads this with 0x49, whose size is kRawSizes[4] = 8, so the last four bytes
        // come from past the end as zeros.
        w.writeRawData("raw!", 4);
        w.flush();
    }
    // The size is passed explicitly because the stream contains zero bytes.
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getSize());
}

}  // namespace

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    const std::string stream = writtenStream();
    // The operations that read the stream above in order.
    const std::vector<uint8_t> forwards = {0x00, 0x01, 0x11, 0x02, 0x12, 0x03, 0x13, 0x04,
                                           0x14, 0x06, 0x16, 0x07, 0x07, 0x08, 0x08, 0x49};
    std::vector<uint8_t> backwards = forwards;
    // These start 4 bytes past the end. 0x14 finds no stop mark in the zeros and takes 11 bytes,
    // to end + 15; the backward reads then go to end + 9 and end - 2, so the third one works on
    // real bytes. The rest asks for space in both directions and resets.
    backwards.insert(backwards.end(), {0x14, 0x05, 0x15, 0x05, 0x0D, 0x3D, 0xAF});
    std::vector<Seed> seeds;
    seeds.push_back({"forwards", input(forwards, 0, stream)});
    seeds.push_back({"backwards", input(backwards, 0, stream)});
    // The stream begins 16 bytes before the end of the first buffer: jump
    // there, then read across the boundary.
    std::vector<uint8_t> across = {0x3A};
    across.insert(across.end(), forwards.begin(), forwards.end());
    // 16 * 0xFFFF = 1048560, which is 1048576 - 16. The operation 0x3A goes to target 3, the end
    // of the gap.
    seeds.push_back({"buffer-end", input(across, 0xFFFF, stream)});
    std::vector<uint8_t> positioning = {0x4A, 0x02, 0x8A, 0xCE, 0x0C, 0x9B, 0x07, 0x1E, 0x0F};
    // The gap is 65536 bytes. 0x4A goes 5 bytes into the stream and 0x8A to its last byte; 0x9B
    // has target 1 and offset kBuf - 3, so the string after it is read at kBuf - 2, far past the
    // end, and is null.
    seeds.push_back({"positioning", input(positioning, 0x1000, stream)});
    std::vector<uint8_t> raw = {0xA9, 0x99, 0x07, 0x08, 0x09};
    // The sizes are kBuf + 1, kBuf and, at the end, 0. Both large ones stay within kBigRaw, so
    // neither is replaced by a small size.
    seeds.push_back({"raw-data", input(raw, 2, stream)});
    return seeds;
}
