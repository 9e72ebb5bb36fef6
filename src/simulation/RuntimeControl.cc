/*
 * Answers two questions about a simulated program from files alone: whether its ELF symbol tables
 * define the request block, and how far its run has got. runtimeControlOf goes from the ELF header
 * to the section headers, then to a symbol table and the string table it links to; ElfFile checks
 * the bounds of those reads and field decodes numbers in the file's byte order. readRunProgress is
 * independent of that path: it takes one line of fixed length from the run's directory and parses
 * it strictly. No state is kept between calls.
 */
#include "simulation/RuntimeControl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "utl/FileUtilities.h"

namespace _jyx_telva_v2 {
namespace simulation {

namespace {

const char kRequestBlock[] = "telva_v2_control_request";

// The executable's bytes, read on demand with every range checked against
// the file's size.
class ElfFile {
  public:
    explicit ElfFile(const std::string& path) : in(path, std::ios::binary) {
        if (in) {
            in.seekg(0, std::ios::end);
            size = static_cast<uint64_t>(in.tellg());
        }
    }
    bool read(uint64_t offset, uint64_t length, std::vector<unsigned char>& out) {
        // Comparing length with size - offset, after offset is known to be within size, avoids the
        // sum offset + length, which could wrap around for values taken from a damaged file.
        if (!in || offset > size || length > size - offset) return false;
        out.resize(static_cast<size_t>(length));
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
        // A short read sets the stream's fail state, so this call and the later ones on the same
        // object return false.
        return bool(in);
    }

  private:
    std::ifstream in;
    uint64_t size = 0;
};

// A field of `width` bytes at `at` of `bytes`, in the file's byte order.
uint64_t field(const std::vector<unsigned char>& bytes, size_t at, int width, bool big) {
    // Takes the most significant byte first in either order. The little-endian bytes 34 12 at
    // width 2 are visited as 0x12, then 0x34, and give 0x1234. Nothing is checked here: the caller
    // guarantees that at + width lies within bytes.
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        const unsigned char byte = bytes[at + (big ? size_t(i) : size_t(width - 1 - i))];
        value = (value << 8) | byte;
    }
    return value;
}

}  // namespace

RuntimeControl runtimeControlOf(const std::string& executable) {
    ElfFile file(executable);
    std::vector<unsigned char> header;
    // 64 bytes hold the 64-bit header and 52 the 32-bit one. The second attempt serves a file
    // shorter than 64 bytes; the size checks below then reject it if it claims to be 64-bit.
    if (!file.read(0, 64, header) && !file.read(0, 52, header)) return RuntimeControl::Unreadable;
    // e_ident: 0x7f "ELF", then the class (1: 32-bit, 2: 64-bit) and the
    // byte order (1: little, 2: big endian).
    const unsigned char magic[] = {0x7f, 'E', 'L', 'F'};
    if (std::memcmp(header.data(), magic, sizeof magic) != 0) return RuntimeControl::Unreadable;
    const bool wide = header[4] == 2;
    const bool big = header[5] == 2;
    if ((header[4] != 1 && header[4] != 2) || (header[5] != 1 && header[5] != 2))
        return RuntimeControl::Unreadable;
    if (!wide && header.size() < 52) return RuntimeControl::Unreadable;
    if (wide && header.size() < 64) return RuntimeControl::Unreadable;
    // Section headers: e_shoff, e_shentsize, e_shnum.
    const uint64_t sectionsAt = wide ? field(header, 0x28, 8, big) : field(header, 0x20, 4, big);
    const uint64_t entrySize = field(header, wide ? 0x3a : 0x2e, 2, big);
    const uint64_t count = field(header, wide ? 0x3c : 0x30, 2, big);
    // The minimum entry size keeps the fixed field offsets used below inside each entry. Larger
    // entries are accepted, since the lambdas step by entrySize and not by the minimum.
    if (entrySize < (wide ? 64u : 40u) || count == 0) return RuntimeControl::Unreadable;
    std::vector<unsigned char> sections;
    // Both factors are 16-bit fields, so the product cannot overflow 64 bits.
    if (!file.read(sectionsAt, entrySize * count, sections)) return RuntimeControl::Unreadable;
    // A section header's sh_type, sh_offset, sh_size, sh_link.
    auto type = [&](uint64_t i) { return field(sections, size_t(i * entrySize + 4), 4, big); };
    auto offset = [&](uint64_t i) {
        return wide ? field(sections, size_t(i * entrySize + 0x18), 8, big)
                    : field(sections, size_t(i * entrySize + 0x10), 4, big);
    };
    auto length = [&](uint64_t i) {
        return wide ? field(sections, size_t(i * entrySize + 0x20), 8, big)
                    : field(sections, size_t(i * entrySize + 0x14), 4, big);
    };
    auto link = [&](uint64_t i) {
        return field(sections, size_t(i * entrySize + (wide ? 0x28 : 0x18)), 4, big);
    };
    // Size of one symbol entry in each class; the loop steps by it and ignores a partial entry at
    // the end of the table.
    const uint64_t symbolSize = wide ? 24 : 16;
    // Tells a program whose tables were read without a match (Missing) from one that has no symbol
    // table at all (Unreadable).
    bool sawTable = false;
    for (const uint64_t wanted : {2u /* SHT_SYMTAB */, 11u /* SHT_DYNSYM */}) {
        for (uint64_t i = 0; i < count; ++i) {
            if (type(i) != wanted) continue;
            const uint64_t names = link(i);
            std::vector<unsigned char> symbols, strings;
            // sh_link of a symbol table is the index of its string table. It comes from the file,
            // so it is checked against count before offset and length use it as an index.
            if (names >= count || !file.read(offset(i), length(i), symbols) ||
                !file.read(offset(names), length(names), strings))
                return RuntimeControl::Unreadable;
            sawTable = true;
            for (size_t at = 0; at + symbolSize <= symbols.size(); at += size_t(symbolSize)) {
                // st_name, and st_shndx (0: undefined here).
                const uint64_t name = field(symbols, at, 4, big);
                const uint64_t index = field(symbols, at + (wide ? 6 : 14), 2, big);
                // An undefined entry only refers to the name, so it does not count as linked. A
                // name offset past the string table is skipped, not treated as an error.
                if (index == 0 || name >= strings.size()) continue;
                const size_t room = strings.size() - size_t(name);
                // The comparison includes the terminating null, so a longer name that merely
                // starts with the block's name does not match. The room test keeps those 25 bytes
                // inside the string table.
                if (room > sizeof kRequestBlock - 1 &&
                    std::memcmp(&strings[size_t(name)], kRequestBlock, sizeof kRequestBlock) == 0)
                    return RuntimeControl::Linked;
            }
        }
    }
    return sawTable ? RuntimeControl::Missing : RuntimeControl::Unreadable;
}

std::string missingRuntimeMessage(const std::string& executable, const std::string& library) {
    return executable +
           " does not link the run-time library: without it the program makes no elaboration "
           "stop and cannot be run for a time, stepped or watched. Link it whole, before "
           "-lsystemc: -Wl,--whole-archive " +
           library +
           " -Wl,--no-whole-archive (a project's link options: -Wl,--whole-archive "
           "$(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive)";
}

bool readRunProgress(const std::string& directory, RunProgress& progress, std::string* refusal) {
    // One line of 42 bytes: "%020llu %020llu\n" (the run-time's writer).
    static const size_t kLine = 42;
    if (refusal != nullptr) refusal->clear();
    const std::string path = directory + "/" + kRunProgressFile;
    const char* kind = nullptr;
    const int fd = _jyx_telva_utl::FileUtilities::openOwnFile(path.c_str(), O_RDONLY, &kind);
    if (fd < 0) {
        // A failed open without a kind returns false and leaves the refusal empty, so the caller
        // can tell it from a wrong sort of file.
        if (kind != nullptr && refusal != nullptr)
            *refusal = path + " is " + kind + ", not a regular file";
        return false;
    }
    struct stat info;
    char line[kLine + 1] = {};
    ssize_t got = -1;
    // Asks for one byte more than the line, so a file that grew after fstat yields 43 bytes and
    // fails the length test below.
    if (::fstat(fd, &info) == 0 && info.st_size <= off_t(kLine)) got = ::read(fd, line, kLine + 1);
    ::close(fd);
    if (got < 0 && info.st_size > off_t(kLine) && refusal != nullptr)
        *refusal = path + " holds " + std::to_string(info.st_size) +
                   " bytes, not the run-time's line of " + std::to_string(kLine);
    // A got of -1 turns into a huge size_t and fails here too. The layout is 20 digits, a space at
    // 20, 20 digits and a newline at 41.
    if (size_t(got) != kLine || line[20] != ' ' || line[41] != '\n') return false;
    unsigned long long numbers[2] = {0, 0};
    for (int part = 0; part < 2; ++part) {
        for (size_t i = 0; i < 20; ++i) {
            // The second number starts at column 21, after the 20 digits and the space.
            const char digit = line[part * 21 + i];
            if (digit < '0' || digit > '9') return false;
            const unsigned long long value = numbers[part] * 10 + unsigned(digit - '0');
            // Unsigned arithmetic wraps, and the division exposes it: 18446744073709551616 wraps
            // to 0 at its last digit, and 0 / 10 is not the 1844674407370955161 gathered before.
            if (value / 10 != numbers[part]) return false;  // beyond 64 bits
            numbers[part] = value;
        }
    }
    // Written only after both numbers parsed, so a false return leaves the caller's progress as it
    // was.
    progress.ticks = numbers[0];
    progress.delta = numbers[1];
    return true;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
