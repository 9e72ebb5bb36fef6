// The replaceable writer of the files the program saves (see FileWrites.h).
#include "utl/FileWrites.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>

namespace _jyx_telva_utl {

namespace impl {
namespace {

// The replacement in force (null: the real file system) and the open batch.
FileWrites* inForce = nullptr;
FileWrites::Batch* openBatch = nullptr;

}  // namespace
}  // namespace impl

FileWrites::~FileWrites() = default;

std::unique_ptr<WholeFileOutputStream> FileWrites::openWhole(const char* path) {
    return std::unique_ptr<WholeFileOutputStream>(new WholeFileOutputStream(path));
}

bool FileWrites::isWritable(const char* path) {
    return path != nullptr && ::access(path, W_OK) == 0;
}

// A path that is already missing counts as success; `errno` is read only after `unlink` has
// failed, so a stale value cannot matter.
bool FileWrites::remove(const char* path) {
    if (path == nullptr) return false;
    return ::unlink(path) == 0 || errno == ENOENT;
}

FileWrites& FileWrites::current() {
    if (impl::inForce != nullptr) return *impl::inForce;
    // Allocated once and never deleted, so destructors running at program exit can still use it.
    static FileWrites* real = new FileWrites();
    return *real;
}

void FileWrites::writeWhole(const char* path, const char* bytes, size_t length) {
    writeWhole(path, [bytes, length](OutputStream& out) {
        // With a `length` of 0 the loop is skipped and the file is committed empty.
        for (size_t done = 0; done < length;) {
            // At most 1 GiB per call keeps the cast to `unsigned` lossless: 2.5 GiB goes out as 1,
            // 1 and 0.5 GiB.
            unsigned chunk = unsigned(std::min<size_t>(length - done, 1u << 30));
            if (!out.writeBuffer(bytes + done, chunk)) return;  // the commit tells why
            done += chunk;
        }
    });
}

void FileWrites::finish(std::unique_ptr<WholeFileOutputStream> out) {
    if (impl::openBatch == nullptr) {
        out->commit();
        return;
    }
    // If this throws, `out` was not yet handed to the batch and dies here, taking its temporary
    // file with it.
    out->prepare();
    impl::openBatch->prepared.push_back(std::move(out));
}

FileWrites::Replacement::Replacement(FileWrites& writes) : previous(impl::inForce) {
    impl::inForce = &writes;
}

// Restores what was in force at construction, so nested Replacements must end in reverse order.
FileWrites::Replacement::~Replacement() { impl::inForce = previous; }

FileWrites::Batch::Batch() {
    assert(impl::openBatch == nullptr && "one batch of files at a time");
    impl::openBatch = this;
}

FileWrites::Batch::~Batch() {
    // Uncommitted streams remove their temporary files.
    impl::openBatch = nullptr;
}

void FileWrites::Batch::commit() {
    std::vector<std::unique_ptr<WholeFileOutputStream>> files;
    // Emptying `prepared` first means that when a commit throws, the local vector destroys the
    // streams not yet renamed, which removes their temporary files. The batch stays open, so later
    // writes need another commit.
    files.swap(prepared);
    for (std::unique_ptr<WholeFileOutputStream>& file : files) file->commit();
}

}  // namespace _jyx_telva_utl
