// The reader of the random-access compressed file (see the header).
#include "storage/zlib/RandomAccessCompressedFileReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "storage/zlib/CompressedStream.h"

namespace _jyx_telva_pure_zlib {
namespace racf {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbPointer;

// Opens the file read-only. A file that cannot be opened or parsed shows up later as a null
// header, not as a failure here.
Reader::Reader(const std::string& path) : stream(path.c_str(), FileDbAccess::ReadOnly) {}

uint64_t Reader::totalLength() {
    FileDbPointer<DirectAccessCompressedStream::FileHeader> header = stream.getFileHeader();
    return header ? header->getTotalLength() : 0;
}

// Works on one entry of the megabyte table: find the page for the position, read the entry, then
// inflate the stored bytes. Any position inside the megabyte gives the same result. On failure
// `out` keeps its earlier content, because it is assigned only after the inflation succeeded.
bool Reader::megabyte(uint64_t position, std::string& out) {
    FileDbPointer<DirectAccessCompressedStream::GigaPage> page = stream.getGigaPage(position);
    if (!page) return false;
    // A page covers 1024 megabytes, so the index wraps within it: position 1.5 GiB is megabyte
    // 1536, entry 512 of its page.
    unsigned m = unsigned((position / kMegabyte) % 1024);
    uint32_t length = page->getMegabyteLength(m);
    uint64_t start = page->getMegabyteStart(m);
    // A zero length marks an entry with nothing stored, and a start that is not a multiple of 8 is
    // rejected before any read.
    if (length == 0 || start % 8 != 0) return false;
    std::string packed(length, '\0');
    if (stream.rawRead(start, &packed[0], length) != length) return false;
    DecompressionStatus status;
    ByteBlock bytes = Compress::decompressData(packed.data(), length, status);
    if (status != DecompressionStatus::Ok) return false;
    out.assign(reinterpret_cast<const char*>(bytes.getData()), bytes.getLength());
    return true;
}

std::string Reader::readFrom(uint64_t from) {
    std::string all;
    uint64_t total = totalLength();
    for (uint64_t p = from; p < total; p += kMegabyte) {
        std::string piece;
        // The last piece may be short: with a total of 2.5 MiB, the piece at 2 MiB must have
        // exactly 0.5 MiB. A wrong size ends the loop, so the result is always a gapless prefix.
        if (!megabyte(p, piece) || piece.size() != std::min<uint64_t>(kMegabyte, total - p)) break;
        all += piece;
    }
    return all;
}

namespace {

std::string at(uint64_t position) { return "byte " + std::to_string(position) + ": "; }

}  // namespace

// Leaves the stream usable in every case: without a header the length stays 0, and with a gap in
// the table it is cut to the gap's start. Only table entries are checked here; damage inside the
// compressed bytes is found when load() inflates them.
ContentStream::ContentStream(const std::string& path)
    : reader(path), length(0), position(0), cachedStart{1, 1}, current(0) {
    FileDbPointer<DirectAccessCompressedStream::FileHeader> header = reader.stream.getFileHeader();
    if (!header) {
        const char* reason = reader.stream.getLoadError().c_str();
        error = std::string("not a random-access compressed file") +
                (reason != nullptr && *reason ? std::string(": ") + reason : std::string());
        return;
    }
    struct stat st;
    // A failed stat counts as size 0, which makes every entry fail the range check below.
    const uint64_t fileSize = stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    const uint64_t total = header->getTotalLength();
    // Every megabyte up to the recorded length must have stored bytes inside
    // the file; the content ends before the first that has not.
    for (uint64_t p = 0; p < total; p += kMegabyte) {
        FileDbPointer<DirectAccessCompressedStream::GigaPage> page = reader.stream.getGigaPage(p);
        bool stored = false;
        if (page) {
            unsigned m = unsigned((p / kMegabyte) % 1024);
            uint32_t packed = page->getMegabyteLength(m);
            uint64_t start = page->getMegabyteStart(m);
            // The start is compared first so that the subtraction cannot wrap below zero. With a
            // file of 100 bytes and a start of 96, a packed length of 8 fails because only 4 bytes
            // remain.
            stored =
                packed != 0 && start % 8 == 0 && start <= fileSize && packed <= fileSize - start;
        }
        if (!stored) {
            length = p;
            fail(p, "the file records " + std::to_string(total) +
                        " bytes but holds no stored data from here on");
            return;
        }
    }
    length = total;
}

void ContentStream::fail(uint64_t where, const std::string& what) {
    // Only the first damage is kept, so later failures do not hide where the trouble began.
    if (error.empty()) error = at(where) + what;
}

// Needs `where` below `length`, which read() checks; otherwise the expected size would be computed
// from a wrapped difference.
bool ContentStream::load(uint64_t where) {
    const uint64_t start = where - where % kMegabyte;
    for (unsigned slot = 0; slot < 2; ++slot) {
        if (cachedStart[slot] == start) {
            current = slot;
            return true;
        }
    }
    std::string bytes;
    const uint64_t expected = std::min<uint64_t>(kMegabyte, length - start);
    // Checked before a slot is given up, so a failed load leaves both cached megabytes and
    // `current` as they were.
    if (!reader.megabyte(start, bytes) || bytes.size() != expected) {
        fail(start, "the megabyte stored here does not inflate to its " + std::to_string(expected) +
                        " bytes");
        return false;
    }
    // On a miss the slot not read last is replaced, which keeps the neighbour when reads alternate
    // across a boundary.
    current = 1 - current;
    cached[current].swap(bytes);
    cachedStart[current] = start;
    return true;
}

unsigned ContentStream::read(void* dest, unsigned n) {
    unsigned done = 0;
    while (done < n && position < length) {
        // The position has not moved past the damage, so the bytes copied so far are still
        // returned and a later read tries the same megabyte again.
        if (!load(position)) break;
        const std::string& bytes = cached[current];
        const uint64_t offset = position - cachedStart[current];
        // At least 1 here, since load() accepted only a full-sized megabyte; each pass therefore
        // advances. A read of 10 bytes at 1048570 takes 6 from the first megabyte and 4 from the
        // second.
        const uint64_t available = std::min<uint64_t>(bytes.size() - offset, length - position);
        const unsigned piece = unsigned(std::min<uint64_t>(available, n - done));
        std::memcpy(static_cast<char*>(dest) + done, bytes.data() + offset, piece);
        done += piece;
        position += piece;
    }
    return done;
}

bool ContentStream::setCurrentPosition(int64_t to) {
    // The end itself is accepted, and a read there returns 0.
    if (to < 0 || uint64_t(to) > length) return false;
    position = uint64_t(to);
    return true;
}

bool ContentStream::resetStream() {
    position = 0;
    return length > 0;
}

}  // namespace racf
}  // namespace _jyx_telva_pure_zlib
