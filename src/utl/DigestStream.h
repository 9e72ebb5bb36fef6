// The package fingerprint digest and the pass-through stream that computes it.
//
// The digest is the program's own function, not SHA-256: it starts from
// SHA-256's initial hash value and uses its 64 constants, message schedule
// and compression step (FIPS 180-4, 4.2.2 and 5.3.3), but
//   1. message words are read little-endian;
//   2. the eight working variables are added into the state after every one
//      of the 64 steps (no separate addition after the last step);
//   3. the end marker after the data is the byte 0x01 (not 0x80);
//   4. the last eight bytes of the final block hold the message length in
//      bytes (not bits), unsigned 64-bit little-endian.
// Packages store the eight words of this digest and the package run-time
// library checks them, so none of these rules may change. The digest of
// "abc" is bb45edcf 26190189 87c17afe 791f34c9 4ff0bed0 6a62cc22 18c946dc
// b25bcf10; its text form is
// "ferbkt9c0i1j8unu2s396duhs9gmf1v721j56l5smhiccgojn5p2".
#ifndef UTL_DIGESTSTREAM_H
#define UTL_DIGESTSTREAM_H

#include <cstdint>

#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

// A digest value: eight 32-bit words H0 to H7.
class SHA256 {
  public:
    // SHA-256's initial hash value H(0).
    SHA256();

    // Processes one 64-byte block into the value (see the file comment).
    SHA256& operator+=(const unsigned char* block);

    // The 52-character text form: for each word pair (H0 H1, ..., H6 H7),
    // six characters per word for its 5-bit groups from the least
    // significant, then one character for the two top bits of the first word
    // times 4 plus those of the second. Digits run 0-9 then a-v.
    void printAscii(OutputStream& out) const;
    String toAscii() const;

    // Eight lines, H0 first, each the word in the Hex integer format
    // ("0x" and upper-case digits, no leading zeros) and a newline.
    void printHEXMultiline(OutputStream& out) const;
    // Reads eight lines as `printHEXMultiline` writes them into H0 to H7; a
    // line that does not parse as hexadecimal (or is missing) gives 0.
    void readHEXMultiline(InputStream& in);

    uint32_t words[8];  // H0 to H7
};

// Passes every byte written on to its target (not owned) and adds it to a
// running digest.
class SHA256OutputStream : public DelegatedOutputStream {
  public:
    explicit SHA256OutputStream(OutputStream* target);

    // Adds the bytes to the digest, then writes them to the target; returns
    // what the target accepted (the digest holds all `len` bytes).
    unsigned write(const char* data, unsigned len) override;
    // Adds bytes to the digest without writing them anywhere.
    void addToChecksum(const void* data, unsigned len);
    // The digest of every byte added so far. The stream is not changed and
    // may go on.
    SHA256 computeChecksum() const;

  private:
    SHA256 digest;
    unsigned char block[64];
    uint64_t total;    // bytes added
    unsigned waiting;  // bytes in `block`, 0 to 63
};

}  // namespace _jyx_telva_utl

#endif  // UTL_DIGESTSTREAM_H
