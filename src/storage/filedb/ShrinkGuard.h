// The guard of read-only file mappings against files cut under them.
//
// A private mapping reads its file's pages as they are when first touched:
// a page that lies past the file's end once another program has cut the
// file (a run being repeated, a copy being replaced) raises SIGBUS, and the
// process ends. Every read-only page of the paged file database
// (storage/filedb/FileDb.h) registers its mapping here while it is mapped.
// A SIGBUS at an address inside a registered mapping replaces the mapping
// from the faulting system page to its end by zero-filled memory, marks the
// file as cut (MappedFile::wasCut) and returns: the read that faulted reads
// zeros, which the readers' checks take as damage (null addresses, empty
// records). Any other SIGBUS goes to the handler installed before this one,
// or takes the default action.
//
// The handler is installed once per process, when the first mapping is
// registered, on the alternate signal stack when the thread has one. It
// only reads the slots, calls mmap and stores flags (async-signal-safe in
// practice on Linux).
//
// Threads: any thread registers and removes; registration is lock-free.
// A mapping is registered before it is published and removed before it is
// unmapped, so a fault in a published mapping always finds its slot.
//
// PROBLEM: at most kSlots mappings are guarded at the same time; further
// mappings work, unguarded (the paged file database keeps a few pages of
// each open file mapped, so this takes thousands of open files).
#ifndef STORAGE_FILEDB_SHRINKGUARD_H
#define STORAGE_FILEDB_SHRINKGUARD_H

#include <atomic>
#include <cstddef>

namespace _jyx_telva_utl {
namespace filedb {

class ShrinkGuard {
  public:
    static constexpr int kSlots = 4096;
    // What `add` answers when no slot is free.
    static constexpr int kNoSlot = -1;

    // Guards the mapping of `length` bytes at `start`; `cut` is set when a
    // fault in it is turned into zeros (it must outlive the registration).
    // Installs the handler on first use. The slot, or kNoSlot when every
    // slot is taken.
    static int add(void* start, size_t length, std::atomic<bool>* cut);
    // Stops guarding the mapping of `slot` (from add; kNoSlot does nothing).
    // Call it before the mapping is unmapped.
    static void remove(int slot);
};

}  // namespace filedb
}  // namespace _jyx_telva_utl

#endif  // STORAGE_FILEDB_SHRINKGUARD_H
