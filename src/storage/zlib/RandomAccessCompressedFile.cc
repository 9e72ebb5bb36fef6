// The random-access compressed file (format in
// storage/zlib/RandomAccessCompressedFile.h).
#include "storage/zlib/RandomAccessCompressedFile.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstring>

#include "utl/FileUtilities.h"

namespace _jyx_telva_pure_zlib {

using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

namespace impl {
namespace {

// Stores `v` at `p` with release order when `p` is aligned for it, so that a
// reader in another process never sees a torn value.
template <class T>
void publish(unsigned char* p, T v) {
    // The mapped address decides the branch. An aligned field gets a single store that also orders
    // all earlier writes of this thread before it, so a reader that sees the new value can rely on
    // what was written ahead of it.
    if (reinterpret_cast<uintptr_t>(p) % sizeof(T) == 0) {
        __atomic_store_n(reinterpret_cast<T*>(p), v, __ATOMIC_RELEASE);
    } else {
        // An unaligned field cannot take the atomic store. The fence still keeps earlier writes
        // ahead of the copy, but the copy itself is not atomic.
        __atomic_thread_fence(__ATOMIC_RELEASE);
        std::memcpy(p, &v, sizeof(T));
    }
}

// Empties the file first when a new one is to be made: the file database
// opens the path before the writer's own constructor runs.
const String& erasedFirst(const String& path, int mode) {
    // Runs inside the base-class initializer, so no member of the writer may be used here; that is
    // why the helper takes its inputs as arguments and hands the same path back.
    DirectAccessCompressedOutputStream::eraseFile(
        path, mode == DirectAccessCompressedOutputStream::Create);
    return path;
}

}  // namespace
}  // namespace impl

void DirectAccessCompressedStream::FileHeader::storeAtomic(unsigned offset, uint64_t v) {
    impl::publish(bytes + offset, v);
}

void DirectAccessCompressedStream::GigaPage::store64(unsigned offset, uint64_t v) {
    impl::publish(bytes + offset, v);
}

void DirectAccessCompressedStream::GigaPage::setMegabyteLength(unsigned m, uint32_t v) {
    // The lengths follow the 1,024 eight-byte starts: 16 + 8 * 1,024 = 8,208. The length of
    // megabyte 3, for example, lies at 8,220.
    impl::publish(bytes + 8208 + 4 * m, v);
}

// ---------------------------------------------------------------- lookups

DirectAccessCompressedStream::DirectAccessCompressedStream(const String& path, FileDbAccess access)
    : FileDbFileMapping(path, access), signature(0) {}

DirectAccessCompressedStream::~DirectAccessCompressedStream() {}

FileDbPointer<DirectAccessCompressedStream::FileHeader>
DirectAccessCompressedStream::getFileHeader() {
    // The qualified call is essential: isValid() is overridden below and calls getFileHeader(), so
    // an unqualified call would recurse without end.
    if (!FileDbFileMapping::isValid()) return FileDbPointer<FileHeader>();
    return getData<FileHeader>(kHeaderAddress);
}

bool DirectAccessCompressedStream::isValid() {
    FileDbPointer<FileHeader> header = getFileHeader();
    // A signature of 0 means that none is known yet, so an object that has not adopted or
    // generated one is not valid even when the file has a header.
    return header && signature != 0 && header->getSignature() == signature;
}

FileDbPointer<DirectAccessCompressedStream::GigaPage> DirectAccessCompressedStream::getGigaPage(
    uint64_t position) {
    bool noHeader, beyondTable, signatureMismatch, notPresent;
    return getGigaPage_raw(position, noHeader, beyondTable, signatureMismatch, notPresent);
}

FileDbPointer<DirectAccessCompressedStream::GigaPage> DirectAccessCompressedStream::getGigaPage_raw(
    uint64_t position, bool& noHeader, bool& beyondTable, bool& signatureMismatch,
    bool& notPresent) {
    noHeader = beyondTable = signatureMismatch = notPresent = false;
    FileDbPointer<FileHeader> header = getFileHeader();
    if (!header) {
        noHeader = true;
        return FileDbPointer<GigaPage>();
    }
    uint64_t fileSignature = header->getSignature();
    if (fileSignature != signature) {
        // A known signature that differs means the file now belongs to another writer. Adoption
        // happens just while the own signature is 0; replacing a known one would hide that change.
        if (signature != 0) {
            signatureMismatch = true;
            return FileDbPointer<GigaPage>();
        }
        signature = fileSignature;
    }
    // Position 3,000,000,000 gives entry 2, which covers 2,147,483,648 to 3,221,225,471. The last
    // usable entry is 1,022.
    uint64_t g = position / kGigabyte;
    if (g >= kGigaPageCount) {
        beyondTable = notPresent = true;
        return FileDbPointer<GigaPage>();
    }
    uint64_t address = header->getGigaPage(unsigned(g));
    FileDbPointer<GigaPage> page = getData<GigaPage>(address);
    if (!page) {
        notPresent = true;
        return page;
    }
    // The page's own copy is compared too, so an address that leads to a page of another file
    // generation, or to something that is no gigapage, yields null.
    if (page->getSignature() != signature) {
        signatureMismatch = true;
        return FileDbPointer<GigaPage>();
    }
    return page;
}

// ---------------------------------------------------------------- writer

DirectAccessCompressedOutputStream::DirectAccessCompressedOutputStream(const String& path,
                                                                       Mode mode)
    : DirectAccessCompressedStream(impl::erasedFirst(path, mode), FileDbAccess::ReadWrite),
      compressor(nullptr),
      written(0),
      refused(false) {
    if (mode == Create) {
        expandPermanentAllocation(8);  // address 0 stays unused
        uint64_t address = expandPermanentAllocation(FileHeader::kSize);
        FileDbPointer<FileHeader> header = getFileHeader();
        if (address == kHeaderAddress && header) {
            signature = generateSignature();
            // Zeroing comes before the other fields are set: it makes totalLength 0 and marks all
            // gigapage entries as not yet made.
            std::memset(header->bytes, 0, FileHeader::kSize);
            // The file-database header makes the file recognisable when it
            // is opened again to be continued.
            header->getFileDbHeader()->initWriting();
            header->setSignature(signature);
        }
        return;
    }
    FileDbPointer<FileHeader> header = getFileHeader();
    if (!header) return;  // every write will fail: no gigapage can be made
    signature = header->getSignature();
    written = header->getTotalLength();
    // A length of 3,145,728 (3 * 2^20) can be continued, while 3,145,729 sets refused, after which
    // write_small() takes nothing and flush_buffer() returns false.
    refused = written % kMegabyte != 0;
}

DirectAccessCompressedOutputStream::~DirectAccessCompressedOutputStream() {
    flush_buffer();
    syncIfOurs();
    // flush_buffer() returns early for a refused or foreign file and may leave a compressor
    // behind. Deleting it still writes a closing stream into the buffer member, so it has to
    // happen here, before the members are destroyed.
    delete compressor;
    compressor = nullptr;
}

void DirectAccessCompressedOutputStream::eraseFile(const String& path, bool erase) {
    if (!erase || path.isNull()) return;
    _jyx_telva_utl::FileOutputStream out(path.c_str(),
                                         _jyx_telva_utl::FileOutputStream::WRITE_BINARY);
}

uint64_t DirectAccessCompressedOutputStream::generateSignature() {
    // Seconds (low 32 bits), milliseconds (10 bits) and the process id (22
    // bits, the largest Linux pid range): distinct for different processes
    // and different milliseconds.
    struct timeval now;
    gettimeofday(&now, nullptr);
    uint64_t seconds = uint64_t(now.tv_sec) & 0xFFFFFFFFu;
    uint64_t millis = uint64_t(now.tv_usec / 1000) & 0x3FF;
    uint64_t pid = uint64_t(getpid()) & 0x3FFFFF;
    // Seconds fill bits 32 to 63, milliseconds bits 22 to 31 and the process id bits 0 to 21, so
    // the parts cannot overlap. Seconds 1, milliseconds 2 and process id 3 give 4,294,967,296 +
    // 8,388,608 + 3 = 4,303,355,907.
    uint64_t value = (seconds << 32) | (millis << 22) | pid;
    return value != 0 ? value : 1;
}

FileDbPointer<DirectAccessCompressedStream::GigaPage>
DirectAccessCompressedOutputStream::createGigaPage(uint64_t position) {
    bool noHeader, beyondTable, signatureMismatch, allocationFailed;
    return createGigaPage_raw(position, noHeader, beyondTable, signatureMismatch, allocationFailed);
}

FileDbPointer<DirectAccessCompressedStream::GigaPage>
DirectAccessCompressedOutputStream::createGigaPage_raw(uint64_t position, bool& noHeader,
                                                       bool& beyondTable, bool& signatureMismatch,
                                                       bool& allocationFailed) {
    allocationFailed = false;
    bool notPresent;
    FileDbPointer<GigaPage> page =
        getGigaPage_raw(position, noHeader, beyondTable, signatureMismatch, notPresent);
    // Creation goes on just for a page that is missing inside the table. beyondTable needs its own
    // test because the lookup sets notPresent along with it, and without the test setGigaPage()
    // would index past the last entry.
    if (page || noHeader || beyondTable || signatureMismatch) return page;
    FileDbPointer<FileHeader> header = getFileHeader();
    uint64_t address = expandPermanentAllocation(GigaPage::kSize);
    page = getData<GigaPage>(address);
    if (!page || !header) {
        allocationFailed = true;
        return FileDbPointer<GigaPage>();
    }
    std::memset(page->bytes, 0, GigaPage::kSize);
    page->setSignature(signature);
    // The address is entered last, after the page is zeroed and signed, so a reader that follows
    // it finds an initialised page.
    header->setGigaPage(unsigned(position / kGigabyte), address);
    return page;
}

unsigned DirectAccessCompressedOutputStream::write(const char* data, unsigned len) {
    if (len == 0 || data == nullptr) return 0;
    // Uses the position of the last byte, not the one after it, so that a write ending exactly on
    // a megabyte boundary still counts as lying in one megabyte.
    uint64_t last = written + len - 1;
    if (last / kMegabyte == written / kMegabyte) return write_small(data, len);

    // With written at 1,048,000 and len 2,000,000, the first piece is 576 bytes, the loop writes
    // one whole megabyte, and the final call gets the remaining 950,848.
    unsigned piece = unsigned(kMegabyte - written % kMegabyte);
    unsigned total = write_small(data, piece);
    if (total < piece) return total;
    while (written / kMegabyte < last / kMegabyte) {
        unsigned n = write_small(data + total, unsigned(kMegabyte));
        total += n;
        if (n < kMegabyte) return total;
    }
    if (total < len) total += write_small(data + total, len - total);
    return total;
}

unsigned DirectAccessCompressedOutputStream::write_small(const char* data, unsigned len) {
    if (len == 0 || refused) return 0;
    // The start is recorded once per megabyte. After a flush in mid-megabyte this is skipped, so
    // later streams extend the same entry.
    if (written % kMegabyte == 0) {
        FileDbPointer<GigaPage> page = createGigaPage(written);
        if (!page) return 0;
        page->setCurrentMegabyteStart(beginRawExpansion());
    }
    if (compressor == nullptr) compressor = new CompressedOutputStream(&buffer);
    if (!compressor->writeBuffer(data, len)) return 0;
    written += len;
    if (written % kMegabyte == 0) {
        bool flushed = flush_buffer();
        syncIfOurs();
        endRawExpansion();
        return flushed ? len : 0;
    }
    return len;
}

bool DirectAccessCompressedOutputStream::flush_buffer() {
    if (refused || !isValid()) return false;
    if (compressor == nullptr) return true;
    // The compressor holds back compressed bytes until it is flushed, and its destructor adds
    // more, so both steps must precede reading the buffer's size.
    compressor->flush();
    delete compressor;  // appends an empty zlib stream
    compressor = nullptr;

    uint32_t size = buffer.getSize();
    uint64_t address = expandPermanentAllocationForRawData(size);
    uint32_t stored = address != 0 ? rawWrite(address, buffer.getData(), size) : 0;
    buffer.clear();
    // Returning here leaves the page entry and totalLength as they were, so readers are not
    // pointed at bytes that were not stored.
    if (stored < size) return false;
    if (!registerLastMegabyte(beginRawExpansion())) return false;
    FileDbPointer<FileHeader> header = getFileHeader();
    if (!header) return false;
    header->setTotalLength(written);
    return true;
}

bool DirectAccessCompressedOutputStream::registerLastMegabyte(uint64_t end) {
    if (written == 0) return true;
    FileDbPointer<GigaPage> page = createGigaPage(written - 1);
    if (!page) return false;
    // Subtracting 1 picks the megabyte just filled: with written at 1,048,576 the index is 0, not
    // 1. The createGigaPage() call above needs the same at a gigabyte boundary.
    unsigned m = unsigned(((written - 1) / kMegabyte) % kMegabytesPerGigaPage);
    uint64_t start = page->getCurrentMegabyteStart();
    uint32_t length = uint32_t(end - start);
    if (page->getMegabyteStart(m) != start) {
        // A length of 0 withdraws the entry while its start changes, so a reader does not pair a
        // new start with an old length.
        page->setMegabyteLength(m, 0);
        page->setMegabyteStart(m, start);
        page->setMegabyteLength(m, length);
    } else if (page->getMegabyteLength(m) != length) {
        // A later flush of the same megabyte just lengthens it: with start 30,000, an end of
        // 30,500 records 500 and a later end of 30,900 records 900.
        page->setMegabyteLength(m, length);
    }
    return true;
}

void DirectAccessCompressedOutputStream::flush() { flush_self(); }

bool DirectAccessCompressedOutputStream::flush_self() {
    bool flushed = flush_buffer();
    syncIfOurs();
    // The bytes must also have reached the file (write-back and close).
    return flushed && getWriteError().isNull();
}

void DirectAccessCompressedOutputStream::syncIfOurs() {
    // A file re-created by another writer gets nothing of ours, not even the
    // database size that a sync stores in its header.
    if (isValid()) sync();
}

}  // namespace _jyx_telva_pure_zlib
