// Files, pipes, file holders and file streams.
#include "utl/FileUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

// Wraps stdio and POSIX file calls so that failures come back either as plain results (null, -1,
// false, an errno value) or, in the _ex and checked_ functions, as exceptions. The stream classes
// sit on a shared `file` pointer: null means not open or already closed, and their methods test it
// before use. An output stream keeps the error of its opening and the first failed write, and
// reports them on closing. A whole-file stream writes to a temporary path, and its bytes reach the
// target only through prepare, then commit, which renames. Positions travel as int64_t, so a
// narrower off_t would cut large offsets.
static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

namespace impl {
namespace {

// Follows symbolic links, so the result describes what a link points to and a dangling link counts
// as missing. The null test here also protects the queries that call mayAccess after it.
bool statOf(const char* path, struct stat& st) { return path != nullptr && ::stat(path, &st) == 0; }
// Describes a link itself rather than its target, so a dangling link still succeeds here while
// statOf fails.
bool lstatOf(const char* path, struct stat& st) {
    return path != nullptr && ::lstat(path, &st) == 0;
}
// Expects a path that is not null. access() checks against the real user and group ids, not the
// effective ones.
bool mayAccess(const char* path, int mode) { return ::access(path, mode) == 0; }

// The message of a failed guarded open: pieces, then ".\nError: " and the
// system's text for `error`.
[[noreturn]] void throwOpenFailure(StringBuffer& message, int error) {
    // `error` must be saved by the caller right after the failing call, because building the
    // message can change errno.
    message << ".\nError: " << std::strerror(error);
    Exception::throwException(message);
}

}  // namespace
}  // namespace impl

// ---------------------------------------------------------------- stat queries

long long FileUtilities::getFileMode(const char* path) {
    struct stat st;
    return impl::statOf(path, st) ? (long long)st.st_mode : -1;
}

long long FileUtilities::getFileSize(const char* path) {
    struct stat st;
    return impl::statOf(path, st) ? (long long)st.st_size : -1;
}

// A failure gives 0 here, not the -1 of the mode and size queries, so a missing file compares as
// older than any file dated after the epoch.
long long FileUtilities::getTimestamp(const char* path) {
    struct stat st;
    return impl::statOf(path, st) ? (long long)st.st_mtime : 0;
}

long long FileUtilities::getFileOrLinkMode(const char* path) {
    struct stat st;
    return impl::lstatOf(path, st) ? (long long)st.st_mode : -1;
}

long long FileUtilities::getFileOrLinkSize(const char* path) {
    struct stat st;
    return impl::lstatOf(path, st) ? (long long)st.st_size : -1;
}

long long FileUtilities::getFileOrLinkTimestamp(const char* path) {
    struct stat st;
    return impl::lstatOf(path, st) ? (long long)st.st_mtime : 0;
}

bool FileUtilities::fileExists(const char* path) {
    struct stat st;
    return impl::statOf(path, st);
}

// For a dangling link this is true while fileExists is false.
bool FileUtilities::fileExistsOrSymbolicLink(const char* path) {
    struct stat st;
    return impl::lstatOf(path, st);
}

bool FileUtilities::fileIsSymbolicLink(const char* path) {
    struct stat st;
    return impl::lstatOf(path, st) && S_ISLNK(st.st_mode);
}

// Stricter than the name: the file must be a regular one after links are followed, so a FIFO,
// device or socket gives false just as a directory does.
bool FileUtilities::fileExistsAndNotDirectory(const char* path) {
    struct stat st;
    return impl::statOf(path, st) && S_ISREG(st.st_mode);
}

// A directory with read permission passes too; fileIsReadableAndNotDirectory narrows this to
// regular files.
bool FileUtilities::fileIsReadable(const char* path) {
    struct stat st;
    return impl::statOf(path, st) && impl::mayAccess(path, R_OK);
}

bool FileUtilities::fileIsExecutable(const char* path) {
    struct stat st;
    return impl::statOf(path, st) && impl::mayAccess(path, X_OK);
}

bool FileUtilities::fileIsReadableAndNotDirectory(const char* path) {
    struct stat st;
    return impl::statOf(path, st) && S_ISREG(st.st_mode) && impl::mayAccess(path, R_OK);
}

bool FileUtilities::fileIsExecutableAndNotDirectory(const char* path) {
    struct stat st;
    return impl::statOf(path, st) && S_ISREG(st.st_mode) && impl::mayAccess(path, X_OK);
}

bool FileUtilities::fileIsReadableDirectory(const char* path) {
    struct stat st;
    return impl::statOf(path, st) && S_ISDIR(st.st_mode) && impl::mayAccess(path, R_OK);
}

// access() grants the combined mask only if both permissions are there. On a directory, reading
// lists the names and executing allows entry to what is inside.
bool FileUtilities::fileIsReadableAndExecutableDirectory(const char* path) {
    struct stat st;
    return impl::statOf(path, st) && S_ISDIR(st.st_mode) && impl::mayAccess(path, R_OK | X_OK);
}

bool FileUtilities::fileIsFullPermissionsDirectory(const char* path) {
    struct stat st;
    return impl::statOf(path, st) && S_ISDIR(st.st_mode) &&
           impl::mayAccess(path, R_OK | W_OK | X_OK);
}

// ---------------------------------------------------------------- opens

FILE* FileUtilities::fopen(const char* path, const char* mode) {
    // An empty path is refused before the system sees it. WholeFileOutputStream relies on this:
    // its empty temporary path must open nothing.
    if (path == nullptr || path[0] == '\0' || mode == nullptr) return nullptr;
    return ::fopen(path, mode);
}

FILE* FileUtilities::do_popen(const char* command, const char* mode) {
    if (command == nullptr || mode == nullptr) return nullptr;
    return ::popen(command, mode);
}

// Passes on the wait status of pclose, not a bare exit code: on Linux a command that exits with 3
// gives 768 (3 * 256). A result of -1 means that pclose itself failed.
int FileUtilities::pipeclose(FILE* file) { return ::pclose(file); }

namespace impl {
namespace {
// The redirection is appended as text for the shell: "ls" becomes "ls 2>&1" when errors are merged
// into the output and "ls 2>/dev/null" when they are dropped.
String pipeCommand(const char* command, bool mergeErrors) {
    StringBuffer line(80, true);
    line << command << (mergeErrors ? " 2>&1" : " 2>/dev/null");
    return line;
}
}  // namespace
}  // namespace impl

// The first argument is ignored. The stream comes from popen, so it has to be closed with
// pipeclose rather than fclose.
FILE* FileUtilities::open_pipe(const char*, const char* command, const char* mode,
                               bool mergeErrors) {
    if (command == nullptr || mode == nullptr) return nullptr;
    return ::popen(impl::pipeCommand(command, mergeErrors), mode);
}

FILE* FileUtilities::fopen_ex(const char* path, const char* mode) {
    // The level puts "fopen" in front of whatever is thrown below, so a caught failure reads
    // "fopen", then the message with the system's reason. Opening it also frees an exception this
    // thread caught earlier.
    ExceptionLevel level("fopen");
    if (path == nullptr) Exception::throwException("path is NULL");
    if (mode == nullptr) Exception::throwException("mode is NULL");
    FILE* file = nullptr;
    int error = ENOENT;  // what opening the empty path would report
    if (path[0] != '\0') {
        file = ::fopen(path, mode);
        // Taken at once, before the message is built. It is meaningful only when `file` is null,
        // and is not looked at otherwise.
        error = errno;
    }
    if (file == nullptr) {
        StringBuffer message(80, true);
        message << "Could not open file " << path << " in mode " << mode;
        impl::throwOpenFailure(message, error);
    }
    return file;
}

FILE* FileUtilities::fdopen_ex(int fd, const char* mode) {
    ExceptionLevel level("fdopen");
    if (mode == nullptr) Exception::throwException("mode is NULL");
    FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        // Saved before the buffer is made, since an allocation may overwrite errno. The descriptor
        // is not closed on failure and stays with the caller.
        int error = errno;
        StringBuffer message(80, true);
        message << "Could not open file descriptor " << fd << " in mode " << mode;
        impl::throwOpenFailure(message, error);
    }
    return file;
}

FILE* FileUtilities::popen_ex(const char* command, const char* mode) {
    ExceptionLevel level("popen");
    if (command == nullptr) Exception::throwException("command is NULL");
    if (mode == nullptr) Exception::throwException("type is NULL");
    FILE* file = ::popen(command, mode);
    if (file == nullptr) {
        int error = errno;
        StringBuffer message(80, true);
        message << "Could not run " << command << " with type " << mode;
        impl::throwOpenFailure(message, error);
    }
    return file;
}

FILE* FileUtilities::open_pipe_ex(const char*, const char* command, const char* mode,
                                  bool mergeErrors) {
    ExceptionLevel level("open_pipe");
    if (command == nullptr) Exception::throwException("command is NULL");
    if (mode == nullptr) Exception::throwException("type is NULL");
    // popen_ex opens a level of its own, so a failure here carries two context lines, "open_pipe"
    // and then "popen", before "Could not run ...".
    return popen_ex(impl::pipeCommand(command, mergeErrors), mode);
}

size_t FileUtilities::checked_fwrite(const void* data, size_t itemSize, size_t count, FILE* file) {
    size_t written = std::fwrite(data, itemSize, count, file);
    // Counts whole items: if 4 are asked for and 3 fit, this throws although part of the data may
    // be written. Data still in the stream's buffer counts as written, so a full disk may show
    // only at a later flush or close.
    if (written < count) Exception::throwException("Write failed");
    return written;
}

size_t FileUtilities::checked_fread(void* buffer, size_t itemSize, size_t count, FILE* file) {
    size_t got = std::fread(buffer, itemSize, count, file);
    // Reaching the end of the file early throws the same "Read failed" as a device error, so the
    // caller must know how many items to expect. The items read before the failure are already in
    // `buffer`.
    if (got < count) Exception::throwException("Read failed");
    return got;
}

bool FileUtilities::doesFileContainsNonSpaceCharacters(const char* path) {
    FileInputStream in(path, FileInputStream::READ_TEXT);
    return !in.isSpace();
}

bool FileUtilities::collectExistingFile(const String& path, const StringConstCollector& collector) {
    // A missing file is skipped with true, the same answer as a collector that wants more; false
    // comes only from the collector itself.
    if (path.isEmpty() || !fileExists(path)) return true;
    return collector.collect(path);
}

// Offers candidate names without looking whether they exist, and stops as soon as the collector
// returns false. No dot is inserted, so `base` has to bring it: "manual." gives "manual.doc"
// first, then "manual.DOC".
void FileUtilities::getBinaryDocumentationExtensions(Collector<String>& collector,
                                                     const String& base) {
    static const char* const kExtensions[] = {"doc",  "DOC", "pdf", "PDF", "html",
                                              "HTML", "htm", "HTM", "ps",  "PS"};
    for (const char* extension : kExtensions) {
        StringBuffer name(80, true);
        name << base << extension;
        if (!collector.collect(name)) return;
    }
}

// ---------------------------------------------------------------- regular files

bool FileUtilities::fileHoldsExactly(const char* path, const char* bytes, size_t length) {
    int fd = openRegularFile(path, O_RDONLY, nullptr);
    if (fd < 0) return false;
    struct stat info;
    // The size comparison rejects most differences without reading content. With `length` 0 the
    // loop below does not run, and an empty file matches.
    bool same = ::fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_size) == length;
    char buffer[65536];
    for (size_t done = 0; same && done < length;) {
        // Never asks for more than is left to compare: for 70000 bytes the first request is 65536
        // and, if that is filled, the next is 4464. Short reads are fine because `done` advances
        // by what arrived.
        ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, length - done));
        // A read interrupted by a signal is retried from the same offset instead of counting as a
        // difference.
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 means the file shrank after fstat. It ends the loop as a mismatch, where it
        // would otherwise repeat forever.
        same = got > 0 && std::memcmp(buffer, bytes + done, size_t(got)) == 0;
        if (same) done += size_t(got);
    }
    ::close(fd);
    return same;
}

// Returns a descriptor the caller must close, or -1 with errno set. The type is checked with fstat
// on the opened descriptor, not on the path, so swapping the file in between cannot mislead it.
// `notRegular` may be null.
int FileUtilities::openRegularFile(const char* path, int flags, bool* notRegular) {
    if (notRegular != nullptr) *notRegular = false;
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    int opened;
    // Non-blocking, so that a FIFO in the file's place is refused rather than
    // waited on; regular files ignore the flag, which is cleared again.
    do {
        // 0644 matters only when `flags` has O_CREAT, and the umask still applies. O_CLOEXEC keeps
        // the descriptor out of programs started later with exec.
        opened = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0644);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        if (notRegular != nullptr) *notRegular = errno == EISDIR;  // a directory opened to write
        return -1;
    }
    struct stat info;
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (notRegular != nullptr) *notRegular = true;
        ::close(opened);
        // Set after the close, which could change errno.
        errno = EINVAL;
        return -1;
    }
    int status = ::fcntl(opened, F_GETFL);
    if (status >= 0) ::fcntl(opened, F_SETFL, status & ~O_NONBLOCK);
    return opened;
}

// Null means either a regular file or nothing that could be looked at, so it does not prove that
// the file exists. lstat makes a link count as a link even when it leads to a regular file. The
// texts are literals, so callers may keep the pointer.
const char* FileUtilities::notRegularKind(const char* path) {
    struct stat info;
    if (path == nullptr || path[0] == '\0' || ::lstat(path, &info) != 0) return nullptr;
    if (S_ISREG(info.st_mode)) return nullptr;
    if (S_ISLNK(info.st_mode)) return "a symbolic link";
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return "not a regular file";
}

int FileUtilities::openOwnFile(const char* path, int flags, const char** refused) {
    if (refused != nullptr) *refused = nullptr;
    // Looked at first: what is no regular file is never opened (a device's
    // open may act).
    const char* kind = notRegularKind(path);
    // O_NOFOLLOW below makes open fail with ELOOP if a link has appeared since the look. A missing
    // path has no kind, so it still reaches the open, and O_CREAT in `flags` can create it.
    bool notRegular = false;
    const int opened =
        kind != nullptr ? -1 : openRegularFile(path, flags | O_NOFOLLOW, &notRegular);
    // Made something else in between: refused as what it is now.
    if (opened < 0 && kind == nullptr && (notRegular || errno == ELOOP || errno == ENXIO))
        kind = notRegularKind(path);
    // `refused` is set only when the kind of file is the reason. For other failures, such as
    // missing permission, it stays null and errno tells why.
    if (opened < 0 && kind != nullptr) {
        if (refused != nullptr) *refused = kind;
        errno = EINVAL;
    }
    return opened;
}

FILE* FileUtilities::fopenRegularFile(const char* path, bool* notRegular) {
    int fd = openRegularFile(path, O_RDONLY, notRegular);
    if (fd < 0) return nullptr;
    // On success the stream owns the descriptor, and fclose closes both. On failure it is still
    // ours and is closed below, with the errno of fdopen kept across that close.
    FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

// Returns 0 or an errno value, and the stream is gone afterwards in both cases. The first error
// wins: a failing fclose does not replace one found by the flush.
int FileUtilities::closeWrittenFile(FILE* file) {
    if (file == nullptr) return EBADF;
    errno = 0;
    int error = 0;
    // ferror catches a write that failed earlier even if this flush succeeds. Since errno was
    // cleared, no stale value is reported in that case, and EIO stands in.
    if (std::fflush(file) != 0 || std::ferror(file)) error = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

// ---------------------------------------------------------------- holders

RegularFileHolder::~RegularFileHolder() {}

int64_t RegularFileHolder::getCurrentPosition() const {
    if (file == nullptr) return -1;
    return ::ftello(file);
}

bool RegularFileHolder::setCurrentPosition(int64_t position) {
    if (position < 0 || file == nullptr) return false;
    return ::fseeko(file, off_t(position), SEEK_SET) == 0;
}

bool RegularFileHolder::resetStream() {
    if (file == nullptr) return false;
    // rewind also clears the error and end-of-file marks but reports no failure, so true only
    // means that there was a stream.
    std::rewind(file);
    return true;
}

// Needed to read on after the end of a file that has grown, or after an error: the read methods of
// FileInputStream refuse while either mark is set.
void RegularFileHolder::clearError() {
    if (file != nullptr) std::clearerr(file);
}

PipeFileHolder::~PipeFileHolder() {}

// ---------------------------------------------------------------- FileOutputStream

const char* FileOutputStream::mode2str(Mode mode) {
    switch (mode) {
        case WRITE_TEXT:
            return "w";
        case WRITE_BINARY:
            return "wb";
        case APPEND_TEXT:
            return "a";
        case APPEND_BINARY:
            return "ab";
    }
    // Reached only by a value outside the four enumerators.
    return "wb";
}

FileOutputStream::FileOutputStream(const char* path, Mode mode, bool unbuffered)
    : RegularFileHolder(FileUtilities::fopen(path, mode2str(mode))),
      path(path == nullptr ? "" : path),
      openError(file == nullptr ? (errno != 0 ? errno : ENOENT) : 0),
      writeError(0),
      owns(true) {
    // Must come before the first write, because setbuf is only allowed on a stream that has not
    // been used yet.
    if (unbuffered && file != nullptr) std::setbuf(file, nullptr);
}

FileOutputStream::FileOutputStream(FILE* file, bool owns)
    : RegularFileHolder(file),
      path(""),
      openError(file == nullptr ? EBADF : 0),
      writeError(0),
      owns(owns) {}

// Lets go of the stream whether or not it succeeds, so later writes return 0 and a second call
// gives an error rather than 0. A stream that is not owned is flushed but left open for its owner.
int FileOutputStream::closeChecked() {
    if (file == nullptr) return openError != 0 ? openError : EBADF;
    FILE* old = file;
    file = nullptr;
    int error = 0;
    if (owns) {
        error = FileUtilities::closeWrittenFile(old);
    } else {
        errno = 0;
        if (std::fflush(old) != 0 || std::ferror(old)) error = errno != 0 ? errno : EIO;
    }
    // The error of the first failed write is preferred because it is more exact: after a full
    // disk, write may have kept ENOSPC while the close finds only the error mark and gives EIO.
    return writeError != 0 ? writeError : error;
}

void FileOutputStream::close_ex() {
    if (int error = closeChecked())
        Exception::throwExceptionFormat("Cannot write \"%s\": %s", path.c_str(),
                                        std::strerror(error));
}

FileOutputStream::~FileOutputStream() {
    // A failure of this flush is lost. Callers who need to know whether the data arrived call
    // closeChecked or close_ex first.
    if (file != nullptr) std::fflush(file);
    // Hides a borrowed stream from the base class destructors, which run after this one.
    if (!owns) file = nullptr;
}

unsigned FileOutputStream::write(const char* data, unsigned len) {
    if (file == nullptr || len == 0) return 0;
    errno = 0;
    unsigned written = unsigned(std::fwrite(data, 1, len, file));
    // Only the first failure is kept, for closeChecked to report later. errno was cleared above so
    // that an old value is not taken for the reason.
    if (written < len && writeError == 0) writeError = errno != 0 ? errno : EIO;
    return written;
}

void FileOutputStream::flush() {
    // The result is dropped, but a failed flush leaves the stream's error mark set, and
    // closeChecked finds it there.
    if (file != nullptr) std::fflush(file);
}

// ---------------------------------------------------------------- WholeFileOutputStream

namespace impl {
namespace {

// The temporary path of a whole file at `path`; empty, so that nothing is
// opened, when `path` names something that is not a regular file (a device
// or a FIFO must never be replaced by a rename).
String temporaryPathFor(const char* path) {
    struct stat st;
    if (path == nullptr || path[0] == '\0') return String("");
    // A target that does not exist yet passes. stat follows links, so a link to a regular file
    // passes as well.
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return String("");
    const String temporary = String(path) + WholeFileOutputStream::kTemporarySuffix;
    // The program's own file: what stands at its name and is no regular
    // file is not opened.
    if (FileUtilities::notRegularKind(temporary.c_str()) != nullptr) return String("");
    return temporary;
}

}  // namespace
}  // namespace impl

// Opens the temporary file at once and leaves the target alone until commit. `inTheWay` is filled
// when something other than a regular file stands at the temporary name, so that throwFailure can
// say what it is.
WholeFileOutputStream::WholeFileOutputStream(const char* path)
    : FileOutputStream(impl::temporaryPathFor(path).c_str(), WRITE_BINARY),
      target(path == nullptr ? "" : path),
      prepared(false),
      committed(false),
      inTheWay(path == nullptr || path[0] == '\0'
                   ? nullptr
                   : FileUtilities::notRegularKind(
                         (String(path) + WholeFileOutputStream::kTemporarySuffix).c_str())) {
    // Replaces the error left by opening an empty path with EINVAL, which throwFailure turns into
    // "not a regular file".
    if (file == nullptr && getTemporaryPath().isEmpty()) openError = EINVAL;
}

// Without a commit the output is thrown away and the target keeps its old content, for example
// when an exception unwinds past the stream.
WholeFileOutputStream::~WholeFileOutputStream() {
    if (committed) return;
    if (file != nullptr) {
        FILE* old = file;
        file = nullptr;
        (void)std::fclose(old);
    }
    // openError 0 means that this object opened the temporary file and has not removed it yet.
    // This also covers a stream that was prepared but not committed.
    if (openError == 0) std::remove(getTemporaryPath().c_str());
}

void WholeFileOutputStream::prepare() {
    // closeChecked gives an error on a second call, so this test is what lets commit follow an
    // explicit prepare.
    if (prepared) return;
    int error = closeChecked();
    if (error != 0) {
        // Tested before openError changes: if the opening had failed, there is no file of ours to
        // remove.
        if (openError == 0) std::remove(getTemporaryPath().c_str());
        openError = EBADF;  // nothing is left to remove
        throwFailure(error);
    }
    prepared = true;
}

// To be called once: after a success the temporary name is gone, and another rename would fail.
// rename replaces an existing target in one step, so a reader finds the old file or the new one,
// not a half-written one.
void WholeFileOutputStream::commit() {
    prepare();
    if (std::rename(getTemporaryPath().c_str(), target.c_str()) != 0) {
        int error = errno;
        std::remove(getTemporaryPath().c_str());
        openError = EBADF;
        throwFailure(error);
    }
    committed = true;
}

// Lets a writer stop early instead of waiting for commit. It does not flush, so a failure still
// hidden in the buffer is not seen yet.
void WholeFileOutputStream::throwWriteError() const {
    int error = openError != 0 ? openError : writeError;
    if (error != 0) throwFailure(error);
}

void WholeFileOutputStream::throwFailure(int error) const {
    if (inTheWay != nullptr && getTemporaryPath().isEmpty())
        Exception::throwExceptionFormat("Cannot write \"%s\": %s%s is %s, not a regular file",
                                        target.c_str(), target.c_str(), kTemporarySuffix, inTheWay);
    // EINVAL alone is not enough for the special text, since rename can report it too; an empty
    // temporary path shows that the target was refused before opening.
    Exception::throwExceptionFormat("Cannot write \"%s\": %s", target.c_str(),
                                    error == EINVAL && getTemporaryPath().isEmpty()
                                        ? "not a regular file"
                                        : std::strerror(error));
}

// ---------------------------------------------------------------- FileInputStream

FileInputStream::FileInputStream(const char* path, Mode mode)
    : RegularFileHolder(FileUtilities::fopen(path, mode == READ_TEXT ? "r" : "rb")), owns(true) {}

FileInputStream::FileInputStream(FILE* file, bool owns) : RegularFileHolder(file), owns(owns) {}

FileInputStream::~FileInputStream() {
    if (!owns) file = nullptr;
}

unsigned FileInputStream::read(void* dest, unsigned n) {
    // Once the end or an error has been met, this returns 0 without touching the stream until
    // clearError, resetStream or a successful seek allows it. A short count does not tell end of
    // file from error.
    if (file == nullptr || n == 0 || std::ferror(file) || std::feof(file)) return 0;
    return unsigned(std::fread(dest, 1, n, file));
}

namespace impl {
namespace {

// Collects the bytes of one line and hands them on in chunks, so a long line
// costs one write per chunk rather than one per byte.
class LineChunk {
  public:
    explicit LineChunk(OutputStream* out) : out(out), used(0), failed(false) {}
    void add(char c) {
        // Flushes only when another byte needs the room: a line of 300 bytes goes out as 128, 128
        // and, by the final flush, 44.
        if (used == sizeof bytes) flush();
        bytes[used++] = c;
    }
    // False once a write to the target has failed.
    bool flush() {
        // With a null target the bytes are dropped and this still succeeds, so a line can be
        // skipped. After a failed write nothing more is sent, but the reader goes on to the end of
        // the line.
        if (used != 0 && out != nullptr && !failed) failed = !out->writeBuffer(bytes, used);
        used = 0;
        return !failed;
    }

  private:
    OutputStream* out;
    char bytes[128];
    unsigned used;
    bool failed;
};

}  // namespace
}  // namespace impl

// Writes the line without its "\n" or "\r\n". True with nothing written is an empty line; false
// means end of input, an unusable stream or a failed write. A last line without a newline still
// counts.
bool FileInputStream::readLine(OutputStream* out) {
    if (file == nullptr || std::ferror(file) || std::feof(file)) return false;
    impl::LineChunk chunk(out);
    bool readAny = false;
    bool pendingReturn = false;  // a "\r" that may end the line
    ::flockfile(file);
    for (;;) {
        // The unlocked read needs the stream lock taken above, which is held once for the line
        // instead of once per byte.
        int c = ::getc_unlocked(file);
        if (c == EOF) break;
        readAny = true;
        if (c == '\n') break;
        // The held "\r" was not part of the line end after all, so it goes out before the current
        // byte. "a\rb\r\n" yields "a\rb"; a "\r" still held at "\n" or at the end of the file is
        // dropped.
        if (pendingReturn) chunk.add('\r');
        pendingReturn = c == '\r';
        if (!pendingReturn) chunk.add(char(c));
    }
    ::funlockfile(file);
    return chunk.flush() && readAny;
}

// Keeps the bytes as they are, including "\r" and the final "\n", so joining the results of
// successive calls gives back the input. A last line without "\n" is how a caller sees that the
// file ends without one.
bool FileInputStream::readLineWithEOL(OutputStream* out) {
    if (file == nullptr || std::ferror(file) || std::feof(file)) return false;
    impl::LineChunk chunk(out);
    bool readAny = false;
    ::flockfile(file);
    for (;;) {
        int c = ::getc_unlocked(file);
        if (c == EOF) break;
        readAny = true;
        chunk.add(char(c));
        if (c == '\n') break;
    }
    ::funlockfile(file);
    // flush stands first so that the remaining bytes are written before `readAny` is considered.
    return chunk.flush() && readAny;
}

}  // namespace _jyx_telva_utl
