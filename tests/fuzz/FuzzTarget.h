// What every fuzz target source provides and the helpers they share (with
// the test support: testsupport::TempDir for seed writers, readFile).
//
// A target is one source file (tests/fuzz/<Topic>Fuzz.cc) declared in
// tests/fuzz/CMakeLists.txt with v2_fuzz_target. It defines
//
//   LLVMFuzzerTestOneInput  the body: reads one input with the readers under
//                           test and checks what they promise; a broken
//                           promise aborts through V2_FUZZ_CHECK;
//   v2fuzz::makeSeeds       small valid inputs made with the project's own
//                           writers (the seed corpus).
//
// The same source is compiled twice: into the libFuzzer executable
// fuzz_<name> (clang, -DV2_FUZZ=ON only) and into the plain test executable
// fuzz_<name>_replay, which replays every file of
// tests/fuzz/regressions/<name>/ and every seed (tests/fuzz/FuzzReplay.cc).
#ifndef TESTS_FUZZ_FUZZTARGET_H
#define TESTS_FUZZ_FUZZTARGET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A promise of the code under test did not hold: print where and abort, so
// that libFuzzer keeps the input and the replay test fails.
#define V2_FUZZ_CHECK(cond)                                            \
    do {                                                               \
        if (!(cond)) ::v2fuzz::checkFailed(#cond, __FILE__, __LINE__); \
    } while (0)

namespace v2fuzz {

[[noreturn]] void checkFailed(const char* what, const char* file, int line);

struct Seed {
    std::string name;   // a file name: letters, digits, '-' and '_'
    std::string bytes;  // the input
};

// The seed corpus of the target linked into this executable.
std::vector<Seed> makeSeeds();

// A file that holds the current input, for readers that open files by name.
// One per process, kept open (an anonymous memory file where the system has
// them, else a temporary file removed at exit); rewriting it is cheap.
class ScratchFile {
  public:
    // The process's scratch file.
    static ScratchFile& get();
    // Replaces the content by `size` bytes at `data` followed by nothing.
    void write(const void* data, size_t size);
    // Replaces the content by the pieces: each at its offset, zeros between
    // them, the file ending at `length`.
    struct Piece {
        uint64_t offset;
        const void* data;
        size_t size;
    };
    void write(const std::vector<Piece>& pieces, uint64_t length);
    // The name through which the content can be opened.
    const std::string& path() const { return name; }

  private:
    ScratchFile();
    int fd;
    std::string name;
};

// A little-endian integer of `n` bytes at `p` (n <= 8).
inline uint64_t loadLE(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

}  // namespace v2fuzz

#endif  // TESTS_FUZZ_FUZZTARGET_H
