// A memory image of the simulated program: the memory a stop of it left
// behind, read from a facts file (the harness's, tests/debuggee/harness.py,
// or one made by hand). Of the facts file only its dump records are read:
//
//   dump START END FILE     the bytes [START, END) of the program's memory
//                           are the whole of FILE, a path relative to the
//                           facts file's folder; START and END are "0x"
//                           hexadecimal or decimal 32-bit numbers
//
// every other line is ignored, so a hand-made image is a facts file of dump
// records. Ranges must not overlap.
//
// The image answers reads by copying (read, and the Tcl command
// "gdb_read_mem" that answers as the debugger's does) or is mapped at the
// program's own addresses in the calling process (mapAtOriginalAddresses),
// for code that reads the simulated program's memory in place. The tools
// take the image with one option, "--image FACTS" (takeImageOption).
//
// Errors (a missing facts file or dump file, a facts file that is not a
// regular file: "not a facts file: PATH", a malformed dump record, a dump
// file whose length is not its range's, found before anything is
// allocated, overlapping ranges, a range that cannot be mapped) are thrown
// as _jyx_telva_utl::Exception naming the file and, for records, the line.
#ifndef DEBUGGEE_MEMORYIMAGE_H
#define DEBUGGEE_MEMORYIMAGE_H

#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace _jyx_telva_v2 {
namespace debuggee {

class MemoryImage {
  public:
    struct Range {
        uint32_t start = 0;
        uint32_t end = 0;  // exclusive; start < end
        std::string file;  // the dump file's full path
        std::vector<uint8_t> bytes;
    };

    // Reads the dump records of the facts file and their files.
    static MemoryImage read(const std::string& factsFile);

    // Copies `size` bytes at `address` into `destination` and answers true
    // when one range holds all of them; otherwise copies nothing and
    // answers false.
    bool read(uint32_t address, uint32_t size, uint8_t* destination) const;

    // Maps every range at its own address in this process, holding the
    // image's bytes (MAP_FIXED_NOREPLACE: a range already in use, also by
    // an earlier mapping of the same image, is an error naming it, never a
    // silent move). The mappings stay until the process ends. The addresses
    // must be free in the calling process: below 2 GiB under
    // AddressSanitizer.
    void mapAtOriginalAddresses() const;

    // Defines the Tcl command "gdb_read_mem ADDRESS COUNT" in `interp`,
    // answering as the debugger's does from this image: the COUNT bytes at
    // ADDRESS as a byte array, or the error "Cannot access memory at
    // address 0x..." for memory outside the image. The image must outlive
    // the command (it is deleted with the interpreter).
    void defineReadCommand(Tcl_Interp* interp) const;

    const std::vector<Range>& ranges() const { return ranges_; }
    const std::string& factsFile() const { return factsFile_; }

  private:
    std::string factsFile_;
    std::vector<Range> ranges_;  // by start address
};

// Fresh zeroed memory at exactly [start, start + size) in this process
// (MAP_FIXED_NOREPLACE), never freed; `start` must be page-aligned. A range
// that cannot be mapped throws "cannot map WHAT at [START, END): REASON",
// the reason "... (the range is in use by this process)" when it is.
void* mapFreshMemory(uint32_t start, size_t size, const std::string& what);

// A 32-bit number as the facts write addresses ("0x" hexadecimal or
// decimal digits only: no sign, no blanks, and a leading 0 is a decimal
// digit, never octal): stores it and answers true, or answers false.
bool readNumber32(const std::string& word, uint32_t& value);

// Removes "--image FACTS" from the arguments (argv[0] excluded) and answers
// FACTS; answers "" when the option is absent. An "--image" without a file
// or given twice throws.
std::string takeImageOption(std::vector<std::string>& arguments);

}  // namespace debuggee
}  // namespace _jyx_telva_v2

#endif  // DEBUGGEE_MEMORYIMAGE_H
