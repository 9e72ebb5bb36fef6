// Fuzz target: the random-access compressed file read as its format says a
// reader must (storage/zlib/RandomAccessCompressedFile.h), and the zlib-format
// inflaters under it (storage/zlib/CompressedStream.h).
//
// Input: the bytes of the file. Opened read-only; the header's totalLength
// and a few positions from the input choose gigapages and megabytes; each
// megabyte's stored bytes (as many as the file holds) are inflated both by
// CompressedInputStream (at most one megabyte and a byte taken) and by
// Compress::decompressData, which must agree.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "storage/zlib/CompressedStream.h"
#include "storage/zlib/RandomAccessCompressedFile.h"
#include "utl/InputStream.h"

using _jyx_telva_pure_zlib::Compress;
using _jyx_telva_pure_zlib::CompressedInputStream;
using _jyx_telva_pure_zlib::DecompressionStatus;
using _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream;
using _jyx_telva_pure_zlib::DirectAccessCompressedStream;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::ByteBlockInputStream;
using namespace _jyx_telva_utl::filedb;

namespace {

constexpr uint64_t kMegabyte = DirectAccessCompressedStream::kMegabyte;
constexpr unsigned kMaxMegabytes = 2;

void inflateMegabyte(DirectAccessCompressedStream& stream,
                     const FileDbPointer<DirectAccessCompressedStream::GigaPage>& page, unsigned m,
                     uint64_t fileSize) {
    uint32_t length = page->getMegabyteLength(m);
    uint64_t start = page->getMegabyteStart(m);
    if (length == 0 || start >= fileSize) return;
    // No more than the file holds.
    uint64_t available = fileSize - start;
    std::string packed(size_t(length < available ? length : available), '\0');
    uint32_t got = stream.rawRead(start, &packed[0], uint32_t(packed.size()));
    V2_FUZZ_CHECK(got <= packed.size());
    packed.resize(got);

    ByteBlockInputStream source(packed.data(), unsigned(packed.size()));
    CompressedInputStream inflater(&source);
    std::string streamed(kMegabyte + 1, '\0');
    unsigned n = 0;
    while (n < streamed.size()) {
        unsigned piece = inflater.read(&streamed[n], unsigned(streamed.size() - n));
        if (piece == 0) break;
        n += piece;
    }
    streamed.resize(n);

    DecompressionStatus status;
    ByteBlock whole = Compress::decompressData(packed.data(), unsigned(packed.size()), status);
    // Both inflate the same bytes as far as the stream went.
    size_t common = std::min<size_t>(n, whole.getLength());
    V2_FUZZ_CHECK(common == 0 || std::memcmp(streamed.data(), whole.getData(), common) == 0);
    if (n <= kMegabyte && inflater.getStatus() == DecompressionStatus::Ok)
        V2_FUZZ_CHECK(status == DecompressionStatus::Ok && whole.getLength() == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    v2fuzz::ScratchFile& file = v2fuzz::ScratchFile::get();
    file.write(data, size);
    DirectAccessCompressedStream stream(file.path().c_str(), FileDbAccess::ReadOnly);
    FileDbPointer<DirectAccessCompressedStream::FileHeader> header = stream.getFileHeader();
    uint64_t total = header ? header->getTotalLength() : 0;
    bool valid = stream.isValid();
    V2_FUZZ_CHECK(!valid || header);

    // The positions: the start, the last byte, and two words of the input.
    std::vector<uint64_t> positions = {0, total > 0 ? total - 1 : 0};
    if (size >= 16) {
        positions.push_back(v2fuzz::loadLE(data + size - 8, 8));
        positions.push_back(v2fuzz::loadLE(data + size - 16, 8) % (uint64_t(4) << 30));
    }
    std::vector<uint64_t> seen;
    for (uint64_t position : positions) {
        bool noHeader, beyondTable, signatureMismatch, notPresent;
        FileDbPointer<DirectAccessCompressedStream::GigaPage> page =
            stream.getGigaPage_raw(position, noHeader, beyondTable, signatureMismatch, notPresent);
        V2_FUZZ_CHECK(!page || !(noHeader || beyondTable || signatureMismatch || notPresent));
        if (!page) continue;
        V2_FUZZ_CHECK(page->getSignature() == stream.getSignature());
        unsigned first = unsigned((position / kMegabyte) % 1024);
        for (unsigned k = 0; k < kMaxMegabytes && first + k < 1024; ++k) {
            // Each megabyte once.
            uint64_t key = (position / DirectAccessCompressedStream::kGigabyte) * 1024 + first + k;
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(key);
            inflateMegabyte(stream, page, first + k, size);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- seeds

namespace {

// A file written by the writer, cut at its database size.
std::string writeFile(const testsupport::TempDir& dir, const std::string& name, size_t length,
                      bool flushHalfWay) {
    std::string path = dir.path(name);
    {
        DirectAccessCompressedOutputStream out(path.c_str(),
                                               DirectAccessCompressedOutputStream::Create);
        std::string data(length, '\0');
        for (size_t i = 0; i < length; ++i) data[i] = char("telva"[(i * 7 + i / 1000) % 5]);
        size_t half = flushHalfWay ? length / 2 : length;
        out.write(data.data(), unsigned(half));
        if (flushHalfWay) {
            out.flush();
            out.write(data.data() + half, unsigned(length - half));
        }
    }
    std::string bytes = testsupport::readFile(path);
    // The database size the file database stored in its header.
    uint64_t size;
    std::memcpy(&size, &bytes[8 + FileDbHeader::kDatabaseSizeOffset], 8);
    if (size < bytes.size()) bytes.resize(size_t(size));
    return bytes;
}

}  // namespace

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    testsupport::TempDir dir;
    std::vector<Seed> seeds;
    seeds.push_back({"small", writeFile(dir, "a", 3000, false)});
    seeds.push_back({"flushed", writeFile(dir, "b", 5000, true)});
    seeds.push_back({"two-megabytes", writeFile(dir, "c", kMegabyte + 100, false)});
    return seeds;
}
