// The writes of the files the program saves for its users -- analysis
// sessions, projects, the workspace's lock file, generated make files -- go
// through one replaceable object (with the two questions that guard them:
// may this path be written, and the removal of a file), so that a test can make a write fail half
// way (a full disk, the file-size limit) and check what is left behind
// (in the manner of LevelDB's Env and SQLite's test VFS).
//
// Every such file is written whole (WholeFileOutputStream): its bytes go to
// a temporary file beside it, which replaces the file only when every byte
// reached the disk; a failure leaves the file as it was and throws one line
// naming it ("Cannot write \"PATH\": " and the system's reason). A Batch
// makes several files appear together: all of them, or none.
//
//   FileWrites::writeWhole(path, [&](OutputStream& out) { out << text; });
//
//   {
//       FileWrites::Batch batch;          // the files of one session
//       FileWrites::writeWhole(a, ...);   // prepared, not there yet
//       FileWrites::writeWhole(b, ...);   // a throw here: neither appears
//       batch.commit();                   // both appear
//   }
//
// A test puts its own object in force for a scope:
//
//   FailingWrites failing(100);           // a FileWrites whose streams
//   FileWrites::Replacement use(failing); // refuse bytes after the 100th
//
// Threads: the main thread only; the object in force and the open batch
// are process-wide and unlocked.
#ifndef UTL_FILEWRITES_H
#define UTL_FILEWRITES_H

#include <cstddef>
#include <memory>
#include <vector>

#include "utl/FileUtilities.h"

namespace _jyx_telva_utl {

class FileWrites {
  public:
    FileWrites() = default;
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;
    virtual ~FileWrites();

    // The whole-file stream of `path`, owned by the caller, never null. The
    // real object opens a WholeFileOutputStream; a replacement may hand out
    // a subclass that refuses some of its writes.
    virtual std::unique_ptr<WholeFileOutputStream> openWhole(const char* path);
    // Whether the process may write the path (access(2) with W_OK); a test's
    // object answers for a user that root is not.
    virtual bool isWritable(const char* path);
    // Removes the file (unlink(2)); whether it is gone afterwards.
    virtual bool remove(const char* path);

    // The object in force: that of the innermost live Replacement, else the
    // real file system (never destroyed).
    static FileWrites& current();

    // Writes the file `path` whole with what `fill(OutputStream&)` writes,
    // through current(). Throws as WholeFileOutputStream::writeWhole, and
    // `path` stays as it was. Inside an open Batch the file is only
    // prepared; it appears at the batch's commit.
    template <class Fill>
    static void writeWhole(const char* path, const Fill& fill) {
        std::unique_ptr<WholeFileOutputStream> out = current().openWhole(path);
        out->fillWith(fill);
        finish(std::move(out));
    }
    // The `length` bytes at `bytes` as the whole file `path`.
    static void writeWhole(const char* path, const char* bytes, size_t length);

    class Replacement;
    class Batch;

  private:
    // Commits `out`, or prepares it and hands it to the open batch.
    static void finish(std::unique_ptr<WholeFileOutputStream> out);
};

// Puts `writes` in force for the life of the object (Replacements nest);
// `writes` must outlive it.
class FileWrites::Replacement {
  public:
    explicit Replacement(FileWrites& writes);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

  private:
    FileWrites* previous;
};

// Files that appear together. While a batch is open (one at a time), each
// FileWrites::writeWhole writes its file completely into the temporary file
// and checks it; commit then renames every prepared file onto its path, in
// the order written. A batch that ends without commit -- a write failed, an
// exception passed through -- removes every temporary file: none of its
// files appears, and every path is left as it was.
// PROBLEM: a rename that fails inside commit (its path became a directory,
// or the temporary file was removed under the program) leaves the files
// renamed before it in place; commit throws naming that path.
class FileWrites::Batch {
  public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Makes every prepared file appear (see above); the batch is empty
    // afterwards.
    void commit();

  private:
    friend class FileWrites;
    std::vector<std::unique_ptr<WholeFileOutputStream>> prepared;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_FILEWRITES_H
