// A reader of the random-access compressed file that follows its format as
// a reader must (storage/zlib/RandomAccessCompressedFile.h), for the tools
// and tests that read back what the project's writers stored: the binary
// script's dump tool and tests read recordings through it, the storage tests
// check the format with it.
//
// Untrusted files: the header's length is believed only as far as every
// megabyte up to it has an entry whose compressed bytes lie inside the file,
// and a megabyte that does not inflate to its full size is damage; either is
// reported (getError) and the content ends before it.
#ifndef STORAGE_ZLIB_RANDOMACCESSCOMPRESSEDFILEREADER_H
#define STORAGE_ZLIB_RANDOMACCESSCOMPRESSEDFILEREADER_H

#include <cstdint>
#include <string>

#include "storage/zlib/RandomAccessCompressedFile.h"
#include "utl/InputStream.h"

namespace _jyx_telva_pure_zlib {
namespace racf {

constexpr uint64_t kMegabyte = uint64_t(1) << 20;

// The file's structures, read-only.
class Reader {
  public:
    explicit Reader(const std::string& path);

    // The header's totalLength; 0 without a header.
    uint64_t totalLength();
    // The inflated bytes of the megabyte that holds `position`; false when it
    // has no entry or does not inflate completely.
    bool megabyte(uint64_t position, std::string& out);
    // Every byte from `from` (a megabyte boundary) up to totalLength; stops
    // before the first megabyte that cannot be read or has a wrong size.
    std::string readFrom(uint64_t from);

    _jyx_telva_pure_zlib::DirectAccessCompressedStream stream;
};

// The uncompressed content as a positionable input stream; one megabyte is
// inflated at a time.
class ContentStream : public _jyx_telva_utl::DirectAccessInputStream {
  public:
    // Opens `path` and checks its megabyte table (file comment).
    explicit ContentStream(const std::string& path);

    // The bytes that can be read: totalLength, or less when the file is
    // damaged.
    uint64_t getLength() const { return length; }
    // Empty while no damage was met; otherwise one line naming the byte
    // position at which the content stops being readable.
    const std::string& getError() const { return error; }

    // Up to `n` bytes from the position; fewer at the end of the readable
    // content or at a megabyte that does not inflate (which sets the error).
    unsigned read(void* dest, unsigned n) override;
    int64_t getCurrentPosition() const override { return int64_t(position); }
    // Accepts 0 to getLength().
    bool setCurrentPosition(int64_t position) override;
    bool resetStream() override;
    void clearError() override {}

  private:
    // Makes the megabyte that holds `at` the current one (inflating it into
    // the slot used less recently unless a slot holds it); false on damage.
    bool load(uint64_t at);
    void fail(uint64_t at, const std::string& what);

    Reader reader;
    uint64_t length;
    uint64_t position;
    // Two inflated megabytes, so that reads going back and forth across a
    // boundary inflate each once; start 1 = empty slot.
    uint64_t cachedStart[2];
    std::string cached[2];
    unsigned current;  // the slot of the last megabyte read
    std::string error;
};

}  // namespace racf
}  // namespace _jyx_telva_pure_zlib

#endif  // STORAGE_ZLIB_RANDOMACCESSCOMPRESSEDFILEREADER_H
