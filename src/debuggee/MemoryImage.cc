/*
 * Loads the dump records of a facts file into non-empty ranges, checks each dump's length, sorts
 * the ranges by start address and refuses overlaps. Later lookups lean on that order: the read by
 * address makes one binary search and answers from a single range, so a request crossing from one
 * range into an adjacent one gets false. The Tcl command goes through this same read, while
 * mapping copies each range to its own address by way of mapFreshMemory. Loading, mapping and
 * option parsing report failure through fail; the command leaves its message in the interpreter.
 */
#include "debuggee/MemoryImage.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "utl/Exception.h"

#ifndef MAP_FIXED_NOREPLACE
// The Linux value, for C library headers that lack the name. A kernel that does not know the flag
// takes the address as a mere hint, hence the comparison of addresses in mapFreshMemory.
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace _jyx_telva_v2 {
namespace debuggee {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

namespace {

[[noreturn]] void fail(const std::string& message) {
    Exception::throwException(String(message.c_str()));
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// "/tmp/s/facts" gives "/tmp/s" and "facts" gives "."; "/facts" gives an empty string, which still
// works because the caller adds "/" before the file name.
std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

int readMemCommand(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const auto* image = static_cast<const MemoryImage*>(data);
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "address count");
        return TCL_ERROR;
    }
    Tcl_WideInt address = 0;
    Tcl_WideInt count = 0;
    if (Tcl_GetWideIntFromObj(interp, objv[1], &address) != TCL_OK ||
        Tcl_GetWideIntFromObj(interp, objv[2], &count) != TCL_OK) {
        return TCL_ERROR;
    }
    // Checked while still 64 bits wide, before the casts below narrow both; the count must fit the
    // int that Tcl takes as a length. The message shows the low 32 bits, so address -1 appears as
    // 0xffffffff.
    if (address < 0 || address > 0xFFFFFFFFll || count < 0 || count > 0x7FFFFFFFll) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("Cannot access memory at address 0x%llx",
                                               (unsigned long long)(address & 0xFFFFFFFFll)));
        return TCL_ERROR;
    }
    Tcl_Obj* result = Tcl_NewByteArrayObj(nullptr, 0);
    unsigned char* bytes = Tcl_SetByteArrayLength(result, int(count));
    if (!image->read(uint32_t(address), uint32_t(count), bytes)) {
        // Nothing holds a reference to the new object yet, so this frees it; on success the
        // interpreter's result takes it over.
        Tcl_DecrRefCount(result);
        Tcl_SetObjResult(interp,
                         Tcl_ObjPrintf("Cannot access memory at address 0x%x", unsigned(address)));
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

}  // namespace

MemoryImage MemoryImage::read(const std::string& factsFile) {
    MemoryImage image;
    image.factsFile_ = factsFile;
    struct stat facts;
    if (stat(factsFile.c_str(), &facts) != 0)
        fail("cannot read the memory image " + factsFile + ": " + std::strerror(errno));
    // A folder opens and reads as no lines at all: an empty image, never.
    if (!S_ISREG(facts.st_mode)) fail("not a facts file: " + factsFile);
    std::ifstream in(factsFile);
    if (!in) fail("cannot read the memory image " + factsFile + ": " + std::strerror(errno));
    const std::string folder = folderOf(factsFile);
    std::string line;
    // Ignored lines are counted too, so the number in a message is the line's place in the file.
    for (unsigned number = 1; std::getline(in, line); ++number) {
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        if (words.empty() || words[0] != "dump") continue;
        const std::string where = factsFile + " line " + std::to_string(number);
        Range range;
        // The word count is tested first because the other tests index the words. A path
        // containing blanks splits into more than four words and is refused, as is an empty range.
        if (words.size() != 4 || !readNumber32(words[1], range.start) ||
            !readNumber32(words[2], range.end) || range.end <= range.start) {
            fail("malformed dump record in " + where + " (want: dump START END FILE)");
        }
        range.file = words[3][0] == '/' ? words[3] : folder + "/" + words[3];
        // The file's length first: the range sizes the buffer, and a record
        // may claim up to 4 GiB for a file of a few bytes.
        struct stat dumpFile;
        if (stat(range.file.c_str(), &dumpFile) != 0)
            fail("cannot read the dump " + range.file + " of " + where + ": " +
                 std::strerror(errno));
        if (!S_ISREG(dumpFile.st_mode))
            fail("cannot read the dump " + range.file + " of " + where + ": not a regular file");
        // Cannot wrap, since end is above start: 0x1000 to 0x3000 gives 0x2000, 8192 bytes.
        const uint64_t length = range.end - range.start;
        if (uint64_t(dumpFile.st_size) < length) {
            fail("the dump " + range.file + " is shorter than its range [" + hex(range.start) +
                 ", " + hex(range.end) + ") of " + where);
        }
        if (uint64_t(dumpFile.st_size) > length) {
            fail("the dump " + range.file + " is longer than its range [" + hex(range.start) +
                 ", " + hex(range.end) + ") of " + where);
        }
        std::ifstream dump(range.file, std::ios::binary);
        if (!dump) fail("cannot read the dump " + range.file + " of " + where);
        range.bytes.resize(length);
        // The file may have shrunk since stat; a short read fails the stream and is caught here.
        if (!dump.read(reinterpret_cast<char*>(range.bytes.data()),
                       std::streamsize(range.bytes.size()))) {
            fail("the dump " + range.file + " is shorter than its range [" + hex(range.start) +
                 ", " + hex(range.end) + ") of " + where);
        }
        image.ranges_.push_back(std::move(range));
    }
    std::sort(image.ranges_.begin(), image.ranges_.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    // In sorted order, comparing neighbours is enough: if two ranges overlap, some adjacent pair
    // does. Touching is allowed, as with [0x1000, 0x2000) and [0x2000, 0x3000).
    for (size_t i = 1; i < image.ranges_.size(); ++i) {
        if (image.ranges_[i].start < image.ranges_[i - 1].end) {
            fail("the dumps " + image.ranges_[i - 1].file + " and " + image.ranges_[i].file +
                 " of " + factsFile + " overlap");
        }
    }
    return image;
}

bool MemoryImage::read(uint32_t address, uint32_t size, uint8_t* destination) const {
    // The last range starting at or below the address.
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                  [](uint32_t a, const Range& r) { return a < r.start; });
    // The image is empty or every range starts above the address.
    if (after == ranges_.begin()) return false;
    const Range& range = *(after - 1);
    // Added in 64 bits: 0xfffffff0 plus 0x20 is 0x100000010, not a wrapped 0x10 that would pass.
    // An address in the gap after the range fails here too.
    if (uint64_t(address) + size > range.end) return false;
    if (size > 0) std::memcpy(destination, range.bytes.data() + (address - range.start), size);
    return true;
}

void* mapFreshMemory(uint32_t start, size_t size, const std::string& what) {
    const std::string where =
        "cannot map " + what + " at [" + hex(start) + ", " + hex(uint32_t(start + size)) + "): ";
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0 && start % uint32_t(page) != 0) fail(where + "the start is not page-aligned");
    void* want = reinterpret_cast<void*>(uintptr_t(start));
    void* got = mmap(want, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == want) return got;
    // Saved before munmap or the building of a message can change errno.
    const int error = errno;
    if (got != MAP_FAILED) {
        // Given back before throwing, so that a refused placement leaves no stray mapping.
        munmap(got, size);
        fail(where + "the system placed it elsewhere (the range is in use by this process)");
    }
    fail(where + std::strerror(error) +
         (error == EEXIST ? " (the range is in use by this process)" : ""));
}

// The mapped bytes are a writable copy, so writes to them do not reach the image. When a range
// fails, those before it stay mapped.
void MemoryImage::mapAtOriginalAddresses() const {
    for (const Range& range : ranges_) {
        void* memory =
            mapFreshMemory(range.start, range.end - range.start, "the dump " + range.file);
        std::memcpy(memory, range.bytes.data(), range.bytes.size());
    }
}

void MemoryImage::defineReadCommand(Tcl_Interp* interp) const {
    // The command borrows the image: no delete procedure is given, and readMemCommand casts the
    // pointer back to const.
    Tcl_CreateObjCommand(interp, "gdb_read_mem", readMemCommand, const_cast<MemoryImage*>(this),
                         nullptr);
}

bool readNumber32(const std::string& word, uint32_t& value) {
    const bool hexadecimal =
        word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const size_t first = hexadecimal ? 2 : 0;
    const unsigned base = hexadecimal ? 16 : 10;
    if (word.size() <= first) return false;
    uint64_t number = 0;
    for (size_t i = first; i < word.size(); ++i) {
        const char c = word[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (hexadecimal && c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else if (hexadecimal && c >= 'A' && c <= 'F') {
            digit = unsigned(c - 'A' + 10);
        } else {
            return false;
        }
        number = number * base + digit;
        // Testing after each digit keeps the next step, at most 0xffffffff * 16 + 15, far inside
        // 64 bits. On any refusal the caller's value is untouched.
        if (number > 0xFFFFFFFFull) return false;
    }
    value = uint32_t(number);
    return true;
}

std::string takeImageOption(std::vector<std::string>& arguments) {
    std::string facts;
    // No step forward after an erase, as the next argument has slid into place i: {a, --image, f,
    // b} becomes {a, b} and answers f.
    for (size_t i = 0; i < arguments.size();) {
        if (arguments[i] != "--image") {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size()) fail("--image needs a facts file");
        if (!facts.empty()) fail("--image given twice");
        facts = arguments[i + 1];
        // An empty name would also defeat the test for a second option, which takes empty to mean
        // not given yet.
        if (facts.empty()) fail("--image needs a facts file");
        arguments.erase(arguments.begin() + long(i), arguments.begin() + long(i) + 2);
    }
    return facts;
}

}  // namespace debuggee
}  // namespace _jyx_telva_v2
