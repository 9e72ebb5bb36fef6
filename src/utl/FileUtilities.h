// Access to files and pipes: stat queries, plain and guarded opens, counted
// reads and writes, the holders that close a C FILE when they die, and the
// two file streams that plug a FILE into the stream classes.
//
// All positions and sizes are 64-bit (large-file build: fopen, fseeko and
// ftello are the 64-bit calls).
//
// Two error channels, as everywhere: the plain opens (`fopen`, `do_popen`,
// `open_pipe`, the stream constructors, PipeFileHolder) never throw and give
// a null FILE or a stream without one, on which reads and writes return 0 and
// position operations false or -1; the guarded opens (`fopen_ex`, `fdopen_ex`,
// `popen_ex`, `open_pipe_ex`) throw an Exception under a context line named
// after the operation:
//
//   fopen
//   Could not open file /x/y in mode r.
//   Error: No such file or directory
//
// Permission questions are asked of the running process (access(2)), not read
// from the owner bits, and "directory" always means a real directory.
//
// No locks: a stream or holder belongs to one thread at a time; stdio locks
// each FILE itself.
#ifndef UTL_FILEUTILITIES_H
#define UTL_FILEUTILITIES_H

#include <cstdint>
#include <cstdio>

#include "utl/Collector.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

class ShellCommand;

class FileUtilities {
  public:
    // Stat queries. A null path gives the failure value without a system
    // call. The plain forms follow symbolic links (stat), the "OrLink" forms
    // look at the link itself (lstat).

    // st_mode; -1 on failure.
    static long long getFileMode(const char* path);
    // st_size; -1 on failure.
    static long long getFileSize(const char* path);
    // st_mtime in seconds; 0 on failure.
    static long long getTimestamp(const char* path);
    static long long getFileOrLinkMode(const char* path);
    static long long getFileOrLinkSize(const char* path);
    static long long getFileOrLinkTimestamp(const char* path);

    // Whether the path names something (links followed).
    static bool fileExists(const char* path);
    // Whether the path names something or is a symbolic link (dangling too).
    static bool fileExistsOrSymbolicLink(const char* path);
    static bool fileIsSymbolicLink(const char* path);
    // A regular file (links followed).
    static bool fileExistsAndNotDirectory(const char* path);
    // The running process may read / execute (search) the path.
    static bool fileIsReadable(const char* path);
    static bool fileIsExecutable(const char* path);
    // A regular file the process may read / execute.
    static bool fileIsReadableAndNotDirectory(const char* path);
    static bool fileIsExecutableAndNotDirectory(const char* path);
    // A directory the process may list.
    static bool fileIsReadableDirectory(const char* path);
    // A directory the process may list and enter.
    static bool fileIsReadableAndExecutableDirectory(const char* path);
    // A directory the process may list, enter and create files in.
    static bool fileIsFullPermissionsDirectory(const char* path);

    // Plain opens: never throw.

    // fopen when the path is non-empty and the mode not null; else null.
    static FILE* fopen(const char* path, const char* mode);
    // popen when both are not null; else null.
    static FILE* do_popen(const char* command, const char* mode);
    // pclose and its result (the shell's wait status, -1 on failure).
    static int pipeclose(FILE* file);
    // popen of `command` followed by " 2>&1" (`mergeErrors`) or
    // " 2>/dev/null" (otherwise), so standard error is merged into the pipe
    // or discarded after any redirection of the command itself. Null when the
    // command or mode is null or popen fails. `program` names the command for
    // the caller's benefit (its first word) and is not looked at.
    static FILE* open_pipe(const char* program, const char* command, const char* mode,
                           bool mergeErrors);

    // Guarded opens: the opened FILE (owned by the caller), never null;
    // throw an Exception under the context line "fopen", "fdopen", "popen"
    // or "open_pipe" (see the file comment). An empty path fails like a
    // missing file, without a system call.
    static FILE* fopen_ex(const char* path, const char* mode);
    static FILE* fdopen_ex(int fd, const char* mode);
    static FILE* popen_ex(const char* command, const char* mode);
    static FILE* open_pipe_ex(const char* program, const char* command, const char* mode,
                              bool mergeErrors);

    // Opens `path` with open(2) `flags` (O_CLOEXEC added) only when it
    // names a regular file: the open itself never waits (O_NONBLOCK, taken
    // off again once the file is known to be regular), so a FIFO without a
    // writer, a device or a directory is refused at once. Returns the
    // descriptor, or -1 with `*notRegular` (when not null) telling whether
    // the path named something that is not a regular file (errno is then
    // EINVAL) rather than failing to open (errno from open).
    static int openRegularFile(const char* path, int flags, bool* notRegular);
    // fopen of a regular file for reading ("rb") through openRegularFile;
    // null with errno and `*notRegular` set as there.
    static FILE* fopenRegularFile(const char* path, bool* notRegular = nullptr);

    // What stands at `path` when it is not a regular file, its last
    // component not followed: "a symbolic link", "a FIFO", "a folder", "a
    // device", "a socket"; null for a regular file and for nothing there
    // (or nothing that can be looked at).
    static const char* notRegularKind(const char* path);
    // Opens `path`, a file a program keeps in a folder of its own (a run's
    // directory), as openRegularFile does, its last component never
    // followed: a symbolic link standing there is refused as one, so that
    // nothing is written through it to where it points. Returns the
    // descriptor; or -1 with `*refused` (when not null) the notRegularKind
    // of what stands there, else null with errno from open.
    static int openOwnFile(const char* path, int flags, const char** refused);

    // Ends the writing of a FILE: flushes it, then closes it, checking the
    // stream's error flag, the flush and the close (buffered bytes reach the
    // file only there, where a full disk or a file-size limit shows). The
    // FILE is closed in every case. 0 when everything was written, else the
    // errno of the first failure (EIO when the system gave none).
    static int closeWrittenFile(FILE* file);

    // fwrite / fread and their item counts; fewer items than asked throw
    // "Write failed" / "Read failed".
    static size_t checked_fwrite(const void* data, size_t itemSize, size_t count, FILE* file);
    static size_t checked_fread(void* buffer, size_t itemSize, size_t count, FILE* file);

    // Whether the regular file `path` holds exactly the `length` bytes at
    // `bytes` (a file that cannot be opened or read holds nothing; an empty
    // file holds no bytes). Reads at most `length` bytes of it.
    static bool fileHoldsExactly(const char* path, const char* bytes, size_t length);

    // Whether the file holds any byte that is not white space; a file that
    // cannot be opened counts as empty (false).
    static bool doesFileContainsNonSpaceCharacters(const char* path);

    // Hands a non-empty existing path to `collector` and returns its answer;
    // true (go on) otherwise.
    static bool collectExistingFile(const String& path, const StringConstCollector& collector);

    // Offers `base` followed by "doc", "DOC", "pdf", "PDF", "html", "HTML",
    // "htm", "HTM", "ps", "PS", in this order, stopping at the first false
    // answer. Callers pass a base ending with a dot.
    static void getBinaryDocumentationExtensions(Collector<String>& collector, const String& base);
};

// Owns a C FILE and closes it with `Close` on destruction (the result of the
// close is dropped). The pointer is cleared before the close runs.
template <int (*Close)(FILE*)>
class FileHolder {
  public:
    explicit FileHolder(FILE* file = nullptr) : file(file) {}
    virtual ~FileHolder() {
        if (file != nullptr) {
            FILE* old = file;
            file = nullptr;
            (void)Close(old);
        }
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    // The held FILE, null when none.
    FILE* getFile() const { return file; }

  protected:
    FILE* file;
};

// A FILE on a regular file (usually the result of FileUtilities::fopen),
// closed with fclose, with the position interface of a direct-access stream.
class RegularFileHolder : public FileHolder<&fclose>, public virtual DirectAccessStream {
  public:
    explicit RegularFileHolder(FILE* file = nullptr) : FileHolder<&fclose>(file) {}
    ~RegularFileHolder() override;

    // ftello; -1 without a FILE.
    int64_t getCurrentPosition() const override;
    // fseeko from the start; false for a negative position, without a FILE
    // or when the seek fails (the position is then unchanged).
    bool setCurrentPosition(int64_t position) override;
    // rewind and true; false without a FILE.
    bool resetStream() override;
    // clearerr when there is a FILE.
    void clearError() override;
};

// The read end of a pipe on a shell command, closed with pclose.
class PipeFileHolder : public FileHolder<&FileUtilities::pipeclose> {
  public:
    // Runs `command` for reading: its working directory is checked, its
    // command line built as ShellCommand::printCommandLine writes it and
    // opened with FileUtilities::open_pipe (standard error discarded). When
    // the directory cannot be entered or popen fails, no FILE is held;
    // nothing is reported. Wrap the FILE in a non-owning FileInputStream.
    explicit PipeFileHolder(const ShellCommand& command);
    ~PipeFileHolder() override;
};

// Writes to a C FILE.
class FileOutputStream : public DirectAccessOutputStream, public RegularFileHolder {
  public:
    enum Mode : int {
        WRITE_TEXT = 0,     // "w"
        WRITE_BINARY = 1,   // "wb"
        APPEND_TEXT = 2,    // "a"
        APPEND_BINARY = 3,  // "ab"
    };

    // Opens `path` (owned). `unbuffered` switches stdio buffering off. A
    // failed open leaves the stream without a FILE; nothing is thrown.
    explicit FileOutputStream(const char* path, Mode mode = WRITE_BINARY, bool unbuffered = false);
    // Writes to `file`; closes it on destruction only when `owns`.
    FileOutputStream(FILE* file, bool owns);
    // Flushes; closes the FILE when owned, else just forgets it.
    ~FileOutputStream() override;

    // The fopen mode of `mode`; any value outside the table gives "wb".
    static const char* mode2str(Mode mode);

    // fwrite of single bytes; the count written, 0 without a FILE. The
    // first count that falls short keeps its errno for close_ex.
    unsigned write(const char* data, unsigned len) override;
    // fflush when there is a FILE.
    void flush() override;

    bool ownsFile() const { return owns; }

    // Flushes and closes the FILE, checking that every byte written reached
    // the file (closeWrittenFile); throws an Exception naming the file when
    // one did not ("Cannot write \"PATH\": " and the system's text). The
    // stream has no FILE afterwards. A stream without a FILE throws the same
    // (the open failed). The plain close of the destructor reports nothing.
    void close_ex();
    // The path given to the constructor; empty for a FILE given directly.
    const String& getPath() const { return path; }

  protected:
    // close_ex without the throw: 0, or the errno of the first failure.
    int closeChecked();

    String path;
    int openError;   // errno of a failed open
    int writeError;  // errno of the first write that fell short

  private:
    bool owns;
};

// A file that appears whole or not at all. The bytes go to a temporary file
// beside `path` (the path followed by ".partial", which is created or
// truncated); `commit` ends the writing with the checks of close_ex and then
// renames the temporary file onto `path`. A path that names something other
// than a regular file (a device, a FIFO, a directory) is never replaced:
// nothing is opened and the commit fails ("not a regular file"); nor is
// anything written through a symbolic link, or into a FIFO, standing at the
// temporary file's name ("PATH.partial is a symbolic link, not a regular
// file"). When the commit fails, or the
// stream dies without one, the temporary file is removed and `path` is left
// as it was. Every writer of a file the program promises complete goes
// through it.
class WholeFileOutputStream : public FileOutputStream {
  public:
    // What the temporary file's name adds to the path.
    static constexpr char kTemporarySuffix[] = ".partial";

    // Opens the temporary file; a failure shows at `commit` (which throws),
    // and every write until then is refused.
    explicit WholeFileOutputStream(const char* path);
    // Without a commit: closes and removes the temporary file.
    ~WholeFileOutputStream() override;

    // Closes the temporary file and renames it onto the path. Throws an
    // Exception naming the path when a byte could not be written, the close
    // or the rename failed; nothing is left at the temporary path then.
    void commit();
    // The first half of commit: closes the temporary file with the same
    // checks and throws the same; a later commit only renames. Lets several
    // files be written completely before any of them appears.
    void prepare();
    // When a write was refused (or the temporary file could not be made),
    // throws "Cannot write \"PATH\": " and the system's text of the first
    // failure; returns otherwise.
    void throwWriteError() const;

    // The whole writing of one file: `fill(out)` writes the bytes into a
    // WholeFileOutputStream of `path`, then the stream is committed. An
    // Exception from `fill` that a refused write caused becomes the one
    // line naming the path and the system's reason (a full disk, the
    // file-size limit), any other is passed on; in both cases `path` is
    // left as it was.
    template <class Fill>
    static void writeWhole(const char* path, const Fill& fill) {
        WholeFileOutputStream out(path);
        out.fillWith(fill);
        out.commit();
    }
    // The writing half of writeWhole: `fill(*this)`, with an Exception that
    // a refused write caused turned into the one line naming the path.
    template <class Fill>
    void fillWith(const Fill& fill) {
        try {
            fill(static_cast<OutputStream&>(*this));
        } catch (Exception*) {
            throwWriteError();
            throw;
        }
    }
    // The temporary path.
    const String& getTemporaryPath() const { return FileOutputStream::getPath(); }
    // The path the file is committed to.
    const String& getTargetPath() const { return target; }

  private:
    [[noreturn]] void throwFailure(int error) const;

    String target;
    bool prepared;
    bool committed;
    // What stands at the temporary file's name when it is no regular file
    // (a symbolic link: the bytes would go where it points); null else.
    const char* inTheWay;
};

// Reads from a C FILE.
class FileInputStream : public DirectAccessInputStream, public RegularFileHolder {
  public:
    enum Mode : int {
        READ_TEXT = 0,    // "r"
        READ_BINARY = 1,  // "rb" (so is every other value)
    };

    // Opens `path` (owned); a failed open leaves the stream without a FILE.
    explicit FileInputStream(const char* path, Mode mode = READ_BINARY);
    // Reads `file` (a pipe, standard input); closes it only when `owns`.
    FileInputStream(FILE* file, bool owns);
    ~FileInputStream() override;

    // Up to `n` bytes; 0 without a FILE, at the end or after an error.
    unsigned read(void* dest, unsigned n) override;

    // One line without its end: "\n" ends the line, and a "\r" right before
    // it (or before the end of the file) is dropped with it; a "\r" inside
    // the line is kept (as InputStream::readLine does). False when
    // there is no FILE, the FILE is at its end or in error before anything
    // was read, or a write to `out` fails; true otherwise (a last line
    // without "\n" included). A null `out` discards the text.
    bool readLine(OutputStream* out) override;
    // One line with its end exactly as stored ("\r" kept, "\n" written when
    // the line had one). False as for readLine.
    bool readLineWithEOL(OutputStream* out) override;

    bool ownsFile() const { return owns; }

  private:
    bool owns;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_FILEUTILITIES_H
