/*
 * Drives MappedFile and MappedFileUtilities against real files, with a fresh temporary directory
 * for each test. Results are mostly checked from outside the object, through stat, a separate read
 * of the path or the kernel's list of mappings, so a wrong answer from the class cannot confirm
 * itself. Cases that print to standard error or change process-wide limits run in a child process,
 * and the parent then checks its result. Offsets and lengths are chosen around the end of the
 * file, the page size and the signed 64-bit limit, where behaviour changes.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "storage/filedb/MappedFile.h"
#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::readFile;
using testsupport::runInChild;
using testsupport::TempDir;
using testsupport::writeFile;

// The second half is the system's text for EBADF, which a query on descriptor -1 yields. The
// captured output is compared exactly, newline included.
const std::string kSizeFailure = "Failed to get file size: Bad file descriptor\n";

// Asks the file system by path, so it works whether or not a MappedFile has the file open. A
// failed stat gives -1, which keeps a missing file distinct from an empty one.
long long sizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

TEST(MappedFile, OpenAndClose) {
    TempDir dir;
    std::string path = dir.path("db");
    MappedFile file(path.c_str());
    EXPECT_EQ(-1, MappedFile::invalidHandle());
    EXPECT_EQ(-1, file.getFileDescriptor());
    EXPECT_EQ(-1, file.openReadOnlyFile());  // does not exist yet
    int fd = file.openWritableFile();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fd, file.getFileDescriptor());
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // The mask clears the group and other write bits before comparing, so 0664 would pass as well.
    // A umask of 077 would leave 0600 and fail here.
    EXPECT_EQ(0644u, st.st_mode & 0777 & ~0022u);  // 0644 under the umask
    EXPECT_EQ(0, file.closeFile());
    EXPECT_EQ(-1, file.closeFile());
    EXPECT_GE(file.openReadOnlyFile(), 0);
    EXPECT_GE(file.openReadOnlyFile(), 0);  // reopening closes the previous descriptor
    // The flag is set while the descriptor is read-only; only the stored value is read back here.
    file.setWritable(true);
    EXPECT_TRUE(file.isWritable());

    MappedFile empty("");
    EXPECT_EQ(-1, empty.openWritableFile());
    EXPECT_EQ(-1, empty.openReadOnlyFile());
    // The extra parentheses matter: without them this line would declare a function named null
    // instead of an object.
    MappedFile null((String()));
    EXPECT_EQ(-1, null.openWritableFile());
}

TEST(MappedFile, RawTransfersAtOffsets) {
    TempDir dir;
    std::string path = dir.path("db");
    MappedFile file(path.c_str());
    ASSERT_GE(file.openWritableFile(), 0);
    // Writing 5 bytes at offset 10 of an empty file makes it 10 + 5 = 15 bytes long; the later
    // write at offset 0 must not change that.
    EXPECT_EQ(5, file.writeRawData(10, "hello", 5));
    EXPECT_EQ(15, sizeOf(path));
    EXPECT_EQ(3, file.writeRawData(0, "abc", 3));
    char buffer[32] = {};
    EXPECT_EQ(5, file.readRawData(10, buffer, 5));
    EXPECT_STREQ("hello", buffer);
    EXPECT_EQ(2, file.readRawData(13, buffer, 20));  // short only at the end
    EXPECT_EQ(0, file.readRawData(15, buffer, 4));
    EXPECT_EQ(0, file.readRawData(0, buffer, 0));
    // Neither 2^64 - 1 nor 2^63 fits a signed 64-bit file offset. Both calls report 0 bytes moved,
    // not -1.
    EXPECT_EQ(0, file.readRawData(uint64_t(-1), buffer, 1));
    EXPECT_EQ(0, file.writeRawData(uint64_t(1) << 63, "x", 1));

    // Large transfers arrive whole.
    std::vector<char> big(3 << 20);
    // Multiplying by 7 makes neighbouring bytes differ and repeats only after 256, so a chunk that
    // is lost or shifted by a few bytes breaks the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    EXPECT_EQ(int64_t(big.size()), file.writeRawData(4096, big.data(), unsigned(big.size())));
    std::vector<char> back(big.size());
    EXPECT_EQ(int64_t(back.size()), file.readRawData(4096, back.data(), unsigned(back.size())));
    EXPECT_EQ(big, back);

    MappedFile readOnly(path.c_str());
    ASSERT_GE(readOnly.openReadOnlyFile(), 0);
    // A write the system refuses gives -1, while the calls below on a closed file give 0.
    EXPECT_EQ(-1, readOnly.writeRawData(0, "x", 1));
    file.closeFile();
    EXPECT_EQ(0, file.readRawData(0, buffer, 1));
    EXPECT_EQ(0, file.writeRawData(0, "x", 1));
}

TEST(MappedFile, PositionsAndSize) {
    TempDir dir;
    std::string path = dir.path("db");
    writeFile(path, "0123456789");
    MappedFile file(path.c_str());
    ASSERT_GE(file.openReadOnlyFile(), 0);
    EXPECT_EQ(10u, file.getFileSize());
    uint64_t end = 0;
    EXPECT_TRUE(file.gotoEndOfFile(&end));
    EXPECT_EQ(10u, end);
    EXPECT_TRUE(file.gotoEndOfFile(nullptr));
    EXPECT_TRUE(file.setFilePosition(4));
    char c;
    // Reads through the raw descriptor to prove that the kernel's own file position moved; the
    // digit at offset 4 is '4'.
    ASSERT_EQ(1, ::read(file.getFileDescriptor(), &c, 1));
    EXPECT_EQ('4', c);
    EXPECT_FALSE(file.setFilePosition(uint64_t(-5)));
    EXPECT_GT(file.getFreeSpaceOnDevice(), 0);
    file.closeFile();
    EXPECT_FALSE(file.setFilePosition(0));
    EXPECT_FALSE(file.gotoEndOfFile(&end));
    EXPECT_EQ(0, file.getFreeSpaceOnDevice());
}

TEST(MappedFile, SizeQueriesOnAClosedFileReportOnStandardError) {
    TempDir dir;
    const std::string never = dir.path("never-made");
    // The child lets the parent compare everything written to standard error. The object is never
    // opened, so its descriptor is still -1 in these calls.
    ChildResult r = runInChild([&] {
        MappedFile file(never.c_str());
        EXPECT_EQ(0u, file.getFileSize());
        EXPECT_EQ(nullptr, file.mapPrivateMemory(0, 10));
        EXPECT_FALSE(file.setSize(100));
        EXPECT_FALSE(file.ensureSize(100));
        EXPECT_FALSE(file.ensureExpansion(100));
        EXPECT_TRUE(file.ensureExpansion(0));  // nothing asked, nothing printed
        EXPECT_FALSE(file.setExpandedSize(100));
    });
    EXPECT_CHILD_OK(r);
    // One line each, two for ensureExpansion (its own query and setSize's).
    std::string expected;
    for (int i = 0; i < 6; ++i) expected += kSizeFailure;
    EXPECT_EQ(expected, r.err);
}

TEST(MappedFile, SettingAndEnsuringSizes) {
    TempDir dir;
    std::string path = dir.path("db");
    writeFile(path, std::string(100, 'a'));
    MappedFile file(path.c_str());
    ASSERT_GE(file.openWritableFile(), 0);

    EXPECT_TRUE(file.setSize(40));  // truncates
    EXPECT_EQ(40, sizeOf(path));
    EXPECT_TRUE(file.setSize(8192));  // grows with a hole ending in a zero byte
    EXPECT_EQ(8192, sizeOf(path));
    std::string content = readFile(path);
    EXPECT_EQ(std::string(40, 'a'), content.substr(0, 40));
    // Bytes 40 to 99 held 'a' before the truncation. They must read back as zeros, which shows
    // that growing does not revive old content.
    EXPECT_EQ(std::string(8192 - 40, '\0'), content.substr(40));

    EXPECT_TRUE(file.ensureSize(100));  // never shrinks
    EXPECT_EQ(8192, sizeOf(path));
    EXPECT_TRUE(file.ensureSize(10000));
    EXPECT_EQ(10000, sizeOf(path));
    EXPECT_TRUE(file.ensureExpansion(0));
    // The argument is relative to the current size: 10000 + 24 = 10024.
    EXPECT_TRUE(file.ensureExpansion(24));
    EXPECT_EQ(10024, sizeOf(path));

    // setExpandedSize grows, and never overwrites bytes already there.
    ASSERT_EQ(1, file.writeRawData(10023, "z", 1));
    // The size asked for equals the current one, so growing by writing a zero to the last byte
    // would wipe out the 'z' at 10023.
    EXPECT_TRUE(file.setExpandedSize(10024));
    EXPECT_TRUE(file.setExpandedSize(5000));
    EXPECT_EQ(10024, sizeOf(path));
    EXPECT_EQ('z', readFile(path)[10023]);
    EXPECT_TRUE(file.setExpandedSize(20000));
    EXPECT_EQ(20000, sizeOf(path));
    // Zero is refused here, whereas setSize(0) empties the file.
    EXPECT_FALSE(file.setExpandedSize(0));
    EXPECT_TRUE(file.setSize(0));
    EXPECT_EQ(0, sizeOf(path));
}

// Reserving gives the bytes disk space (a write through a shared mapping of
// them cannot fault on a full file system), grows the file to their end and
// never changes the bytes already there; a reservation past the file-size
// limit fails, and the file keeps the errno.
TEST(MappedFile, ReservingSpace) {
    TempDir dir;
    std::string path = dir.path("db");
    writeFile(path, "abc");
    MappedFile file(path.c_str());
    ASSERT_GE(file.openWritableFile(), 0);
    EXPECT_TRUE(file.reserve(0, 1 << 20));
    EXPECT_EQ(1 << 20, sizeOf(path));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // st_blocks counts 512-byte units, so 1 MiB needs at least 2048 of them. A file that merely
    // had its length extended would show far fewer.
    EXPECT_GE((long long)st.st_blocks * 512, 1 << 20) << "the range is a hole";
    EXPECT_EQ("abc", readFile(path).substr(0, 3));
    EXPECT_TRUE(file.reserve(4096, 100));  // inside: nothing changes
    EXPECT_EQ(1 << 20, sizeOf(path));
    EXPECT_EQ(0, file.getGrowthError());

    // The signal setting and the limit apply to the whole process, and an unprivileged process
    // cannot raise a lowered hard limit again, so both are confined to a child.
    ChildResult child = runInChild([&] {
        // By default SIGXFSZ kills the process; when it is ignored, the oversized growth fails
        // with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1 << 21, 1 << 21};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        MappedFile again(path.c_str());
        if (again.openWritableFile() < 0) _exit(4);
        // The range ends at 1 MiB + 2 MiB = 3 MiB, past the 2 MiB limit. The size check below
        // shows that the failed call leaves the length at 1 MiB.
        EXPECT_FALSE(again.reserve(1 << 20, 2 << 20));
        EXPECT_EQ(EFBIG, again.getGrowthError());
        EXPECT_EQ(1 << 20, sizeOf(path));
        EXPECT_FALSE(again.reserve(uint64_t(1) << 63, 1));
    });
    EXPECT_CHILD_OK(child);
    EXPECT_FALSE(MappedFile("").reserve(0, 1));
}

TEST(MappedFile, SharedMappingsReachTheFile) {
    TempDir dir;
    std::string path = dir.path("db");
    MappedFile file(path.c_str());
    ASSERT_GE(file.openWritableFile(), 0);
    long page = sysconf(_SC_PAGESIZE);
    // The file must cover the window before it is touched: access to a mapped page wholly past the
    // end of the file raises SIGBUS. Mapping offsets must also be multiples of the page size.
    ASSERT_TRUE(file.setSize(uint64_t(2 * page)));
    char* window = static_cast<char*>(file.mapSharedMemory(uint64_t(page), unsigned(page)));
    ASSERT_TRUE(MappedFileUtilities::isMappedPointerValid(window));
    std::memcpy(window, "shared", 6);
    MappedFileUtilities::syncMemory(window, unsigned(page));
    MappedFileUtilities::unmapMemory(window, unsigned(page));
    EXPECT_EQ("shared", readFile(path).substr(size_t(page), 6));

    // Read-only descriptors cannot be mapped writable and shared.
    MappedFile readOnly(path.c_str());
    ASSERT_GE(readOnly.openReadOnlyFile(), 0);
    // The failure value here is MAP_FAILED, which is not null, so isMappedPointerValid has to
    // reject both values.
    void* refused = readOnly.mapSharedMemory(0, unsigned(page));
    EXPECT_EQ(MAP_FAILED, refused);
    EXPECT_FALSE(MappedFileUtilities::isMappedPointerValid(refused));
    EXPECT_FALSE(MappedFileUtilities::isMappedPointerValid(nullptr));
    MappedFileUtilities::syncMemory(nullptr, 10);  // nothing happens
    MappedFileUtilities::unmapMemory(MAP_FAILED, 10);
}

// The length of the mapping that starts at `start`, from /proc/self/maps.
long mappingLength(const void* start) {
    std::istringstream maps(readFile("/proc/self/maps"));
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        // Lines begin with a hexadecimal range such as 1000-3000, which gives 0x2000 = 8192. Only
        // an exact start matches; an address inside a larger mapping ends in -1.
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2 &&
            from == reinterpret_cast<unsigned long>(start)) {
            return long(to - from);
        }
    }
    return -1;
}

TEST(MappedFile, PrivateMappingsStayPrivateAndEndAtTheEndOfTheFile) {
    TempDir dir;
    std::string path = dir.path("db");
    long page = sysconf(_SC_PAGESIZE);
    writeFile(path, std::string(size_t(page) + 100, 'p'));
    MappedFile file(path.c_str());
    ASSERT_GE(file.openReadOnlyFile(), 0);
    // The file is one page plus 100 bytes long, so no bytes remain at this offset and the result
    // is nullptr.
    EXPECT_EQ(nullptr, file.mapPrivateMemory(uint64_t(page) + 100, 10));  // at the end
    EXPECT_EQ(nullptr, file.mapPrivateMemory(uint64_t(page) * 4, 10));

    char* view = static_cast<char*>(file.mapPrivateMemory(0, unsigned(page)));
    ASSERT_TRUE(MappedFileUtilities::isMappedPointerValid(view));
    // A private mapping may be written even though the file was opened read-only, because the
    // change goes to a copy of the page.
    view[0] = 'X';  // copy on write
    EXPECT_EQ('p', readFile(path)[0]);
    MappedFileUtilities::unmapMemory(view, unsigned(page));

    // A window past the end is cut to the 100 bytes left: one page mapped.
    char* tail = static_cast<char*>(file.mapPrivateMemory(uint64_t(page), unsigned(4 * page)));
    ASSERT_TRUE(MappedFileUtilities::isMappedPointerValid(tail));
    EXPECT_EQ('p', tail[99]);
    // With 4096-byte pages, the 16384 bytes asked for are cut to 100, which the kernel rounds up
    // to one page. An uncut window would show 16384 here.
    EXPECT_EQ(page, mappingLength(tail));
    // Unmapping also rounds up to whole pages, so a length of 100 releases the entire page.
    MappedFileUtilities::unmapMemory(tail, 100);
}

}  // namespace
}  // namespace _jyx_telva_utl
