// The random-access compressed file: a long byte stream stored compressed in
// a file database, cut into megabytes (2^20 bytes) that are compressed one by
// one, with page tables that tell where each megabyte's compressed bytes lie,
// so that a reader reaches any position by inflating one megabyte. The wave
// database's binary script is written through this stream.
//
// FORMAT. Addresses are file-database addresses (storage/filedb/FileDb.h), which
// are file offsets; integers are little-endian (the writer's order).
//
// Header area, 8,648 bytes at address 8 (the database's second allocation,
// after the reserved 8 bytes at address 0):
//
//   offset size   field
//   0      448    the file-database header (tag, magic and databaseSize are
//                 maintained by the file database; nothing of this format)
//   448    8      signature: u64 identity of the file, never 0
//   456    8      totalLength: uncompressed bytes recorded so far
//   464    8,184  gigaPages: 1,023 u64 addresses; entry g covers positions
//                 g * 2^30 to (g + 1) * 2^30 - 1; 0 = none yet
//
// Gigapage, 12,304 bytes, allocated when its first megabyte begins:
//
//   0      8      signature: a copy of the file's
//   8      8      currentMegabyteStart: where the megabyte being written
//                 begins
//   16     8,192  megabyteStarts: 1,024 u64 addresses, entry m for the
//                 megabyte at m * 2^20 inside the gigapage
//   8,208  4,096  megabyteLengths: 1,024 u32 counts of compressed bytes;
//                 0 = not (yet) valid
//
// A megabyte's compressed bytes are contiguous raw data of the file database
// and begin at a multiple of 8: one or more complete zlib streams laid end to
// end (each flush contributes the stream of the bytes written since the
// previous flush, then an empty 8-byte stream). Inflated one after the other
// they give the megabyte: 2^20 bytes, fewer for the last one (see
// totalLength). To read position p: gigapage p / 2^30, entry
// (p / 2^20) mod 1,024, offset p mod 2^20; positions at or above totalLength
// hold nothing.
//
// Writers keep readers of a file that grows safe: an entry is stored in the
// order length 0, start, length; totalLength rises only after the entry is
// registered; the file is synced after every completed megabyte and every
// flush; and the signature is checked before every flush, so a file re-created
// meanwhile by another writer receives nothing more.
//
// Continuing a file (any mode but Create) is allowed only at a megabyte
// boundary: the raw data of a reopened database resumes at the end of the
// file, so the rest of a megabyte begun earlier could not follow its first
// bytes. A file whose totalLength is not a multiple of 2^20 accepts nothing.
//
// Nothing here throws: writes report the count accepted, flushes a bool.
#ifndef STORAGE_ZLIB_RANDOMACCESSCOMPRESSEDFILE_H
#define STORAGE_ZLIB_RANDOMACCESSCOMPRESSEDFILE_H

#include <cstdint>
#include <cstring>

#include "storage/filedb/FileDb.h"
#include "storage/zlib/CompressedStream.h"
#include "utl/FixedWidth.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_pure_zlib {

// Holds no state; the helpers of this family.
class Details {};

class DirectAccessCompressedStream : private _jyx_telva_utl::filedb::FileDbFileMapping,
                                     private Details {
  public:
    static constexpr uint64_t kMegabyte = uint64_t(1) << 20;
    static constexpr uint64_t kGigabyte = uint64_t(1) << 30;
    static constexpr unsigned kGigaPageCount = 1023;
    static constexpr unsigned kMegabytesPerGigaPage = 1024;
    static constexpr uint32_t kHeaderAddress = 8;

    // The header area (layout in the file comment).
    class FileHeader {
      public:
        static constexpr unsigned kSize = 8648;
        uint64_t getSignature() const { return load64(448); }
        void setSignature(uint64_t v) {
            _jyx_telva_utl::fixed_width::store<uint64_t>(bytes + 448, v);
        }
        uint64_t getTotalLength() const { return load64(456); }
        void setTotalLength(uint64_t v) { storeAtomic(456, v); }
        uint64_t getGigaPage(unsigned g) const { return load64(464 + 8 * g); }
        void setGigaPage(unsigned g, uint64_t address) { storeAtomic(464 + 8 * g, address); }
        _jyx_telva_utl::filedb::FileDbHeader* getFileDbHeader() {
            return reinterpret_cast<_jyx_telva_utl::filedb::FileDbHeader*>(bytes);
        }

        unsigned char bytes[kSize];

      private:
        uint64_t load64(unsigned offset) const {
            return _jyx_telva_utl::fixed_width::load<uint64_t>(bytes + offset);
        }
        // A release store where the field is aligned (always, in a sound
        // file): other processes may read the file while it grows.
        void storeAtomic(unsigned offset, uint64_t v);
    };

    class GigaPage {
      public:
        static constexpr unsigned kSize = 12304;
        uint64_t getSignature() const { return load64(0); }
        void setSignature(uint64_t v) { store64(0, v); }
        uint64_t getCurrentMegabyteStart() const { return load64(8); }
        void setCurrentMegabyteStart(uint64_t v) { store64(8, v); }
        uint64_t getMegabyteStart(unsigned m) const { return load64(16 + 8 * m); }
        void setMegabyteStart(unsigned m, uint64_t v) { store64(16 + 8 * m, v); }
        uint32_t getMegabyteLength(unsigned m) const {
            return _jyx_telva_utl::fixed_width::load<uint32_t>(bytes + 8208 + 4 * m);
        }
        void setMegabyteLength(unsigned m, uint32_t v);

        unsigned char bytes[kSize];

      private:
        uint64_t load64(unsigned offset) const {
            return _jyx_telva_utl::fixed_width::load<uint64_t>(bytes + offset);
        }
        // A release store, as FileHeader's.
        void store64(unsigned offset, uint64_t v);
    };
    static_assert(sizeof(FileHeader) == 8648 && sizeof(GigaPage) == 12304, "record sizes");

    // Opens `path` as a file database with `access` (writers open it
    // read-write, readers read-only). The signature is 0 until known.
    DirectAccessCompressedStream(const _jyx_telva_utl::String& path,
                                 _jyx_telva_utl::filedb::FileDbAccess access);
    ~DirectAccessCompressedStream() override;

    // The header area at address 8; null when the file has none, or is no
    // file database (no file-database magic: a file of zeros, or one whose
    // magic was damaged, is no compressed file however long it is).
    _jyx_telva_utl::filedb::FileDbPointer<FileHeader> getFileHeader();
    // The header exists and carries this object's signature.
    bool isValid() override;
    // The gigapage that covers `position`, or null (see getGigaPage_raw).
    _jyx_telva_utl::filedb::FileDbPointer<GigaPage> getGigaPage(uint64_t position);
    // The same, telling why there is none: no header; the position lies
    // beyond the table (also `notPresent`); a header or gigapage carries
    // another signature; no gigapage yet. An object without a signature
    // adopts the header's.
    _jyx_telva_utl::filedb::FileDbPointer<GigaPage> getGigaPage_raw(uint64_t position,
                                                                    bool& noHeader,
                                                                    bool& beyondTable,
                                                                    bool& signatureMismatch,
                                                                    bool& notPresent);

    uint64_t getSignature() const { return signature; }

    using FileDbFileMapping::flush;
    using FileDbFileMapping::getLoadError;
    using FileDbFileMapping::getWriteError;
    using FileDbFileMapping::rawRead;

  protected:
    // The file-database operations the writer uses.
    using FileDbFileMapping::beginRawExpansion;
    using FileDbFileMapping::endRawExpansion;
    using FileDbFileMapping::expandPermanentAllocation;
    using FileDbFileMapping::expandPermanentAllocationForRawData;
    using FileDbFileMapping::getData;
    using FileDbFileMapping::rawWrite;
    using FileDbFileMapping::sync;

    uint64_t signature;
};

// Writes a random-access compressed file as an output stream. One thread.
//
// States of a megabyte: not begun; open (gigapage made, start recorded,
// compressed bytes waiting in `buffer`); flushed (bytes in the file, entry
// and totalLength up to date; more writes append and re-register); complete
// (its last byte was written, which flushes it). The position only grows.
class DirectAccessCompressedOutputStream : public _jyx_telva_utl::OutputStream,
                                           private DirectAccessCompressedStream {
  public:
    enum Mode : int {
        Create = 0,    // a new file (an existing one is emptied)
        Continue = 1,  // continue a file written before (any value but 0)
    };

    // Create: empties or creates the file, reserves address 0, allocates
    // the header area at address 8, writes the file-database header and a
    // new signature. Continue: takes the signature and position from the
    // header; a file without a header, or whose length is not a multiple of
    // 2^20, accepts nothing.
    DirectAccessCompressedOutputStream(const _jyx_telva_utl::String& path, Mode mode);
    // Flushes the open megabyte and syncs (as flush), then closes the file.
    ~DirectAccessCompressedOutputStream() override;

    // Accepts up to `len` bytes; the count accepted (fewer when a megabyte
    // cannot begin or be written, or past position 1,023 * 2^30).
    unsigned write(const char* data, unsigned len) override;
    // flush_buffer, then sync (skipped once the file carries another
    // signature); the result is dropped.
    void flush() override;
    // The same, returning whether flush_buffer worked and every byte
    // written back reached the file (no write-back or close failed:
    // getWriteError).
    bool flush_self();

    // Empties the file at `path` (opens it "wb" and closes it) when `erase`.
    static void eraseFile(const _jyx_telva_utl::String& path, bool erase);
    // A new signature from the time (seconds and milliseconds) and the
    // process id; never 0.
    static uint64_t generateSignature();

    // The gigapage for `position`, made (zeroed, signed, entered in the
    // header) when missing; null when it cannot be had.
    _jyx_telva_utl::filedb::FileDbPointer<GigaPage> createGigaPage(uint64_t position);
    _jyx_telva_utl::filedb::FileDbPointer<GigaPage> createGigaPage_raw(uint64_t position,
                                                                       bool& noHeader,
                                                                       bool& beyondTable,
                                                                       bool& signatureMismatch,
                                                                       bool& allocationFailed);
    // Enters the megabyte of the last byte written, from its start to `end`.
    bool registerLastMegabyte(uint64_t end);
    // Ends the compressed streams of the open megabyte, appends them to the
    // file and registers them. False when the file is not (or no longer)
    // this writer's, or a write fails.
    bool flush_buffer();
    // Writes bytes that stay within one megabyte; the count accepted.
    unsigned write_small(const char* data, unsigned len);

    // Uncompressed bytes accepted so far (the position).
    uint64_t getPosition() const { return written; }

    using DirectAccessCompressedStream::getFileHeader;
    using DirectAccessCompressedStream::getGigaPage;
    using DirectAccessCompressedStream::getLoadError;
    using DirectAccessCompressedStream::getSignature;
    using DirectAccessCompressedStream::isValid;

  private:
    // sync, unless the file has stopped being this writer's.
    void syncIfOurs();

    _jyx_telva_utl::ByteBlockBuffer buffer;
    CompressedOutputStream* compressor;
    uint64_t written;
    bool refused;  // continuing was refused: nothing is accepted
};

}  // namespace _jyx_telva_pure_zlib

#endif  // STORAGE_ZLIB_RANDOMACCESSCOMPRESSEDFILE_H
