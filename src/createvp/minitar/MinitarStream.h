// The package writer: what a self-extracting virtual-prototype executable
// carries (files, directories, symbolic links, empty directories, environment
// settings, the working directory, the program to run, its command line and
// the default behaviour), written as a GNU assembler source of read-only data.
// The package linker (v2home/bin/telva_link_assembly_input) assembles that
// source and links it with the client library (target/minitar_client/), which finds
// the package through one global symbol and installs and runs it.
//
// This file is the one description of the package format; the client
// library's header and the packer's commands refer to it. Both habits of the
// code base meet here: the text is produced through AssemblyOutputStream
// (utl/AssemblyOutputStream.h), and the memory image it assembles to is read
// by the client through fixed offsets, never by laying a struct over it.
//
// PACKAGE SOURCE TEXT. Lines end in "\n". The pointer directive is ".long"
// for targets 0 (32-bit x86) and 2 (the wine target, same text) and ".quad"
// for target 1 (x86-64). A label is "s" and a number from the object's
// counter ("s12"); the source writes it ".s12", comments without the dot.
//
//   header        ".section .rodata" and ".align 8"
//   comment       "# " and the words separated by blanks (a line end inside a
//                 word is written as a blank, so no text becomes code)
//   array         ".sN : DIRECTIVE " and the values separated by ",", at most
//                 16 a line, each further line beginning "DIRECTIVE "; then a
//                 newline and a comment with the closing words. A 64-bit
//                 value is two 32-bit values (low half first) on targets 0
//                 and 2, one number on target 1; a terminator of k null
//                 values is k such zeros
//   string entry  the comment "WORD .sN = TEXT" (TEXT left out when empty),
//                 then the ".byte" array of the text's bytes and a 0, closed
//                 by "SymbolOutputStream done"
//
// Order of the whole text:
//   1. the header;
//   2. with roots: for each root, its name (string entry "FileEntry::name")
//      and its data (below; a directory's members come before its array);
//   3. the comment "generateRootEntryList sN", the root list: one element per
//      root (with roots), then 6 null 64-bit values; closed by
//      "FileEntry::finishArray";
//   4. for each environment entry its key ("EnvironmentEntry::key") and value
//      ("EnvironmentEntry::value"), then the environment list: key and value
//      labels of each entry, then 2 null 64-bit values; closed by
//      "EnvironmentEntry::finishArray";
//   5. the string entries "WorkingDirectory", "Executable", "CommandLine",
//      "DefaultBehavior";
//   6. the package array: root list, environment list and the four strings of
//      step 5 (labels), the 8 words of the fingerprint (each one value of the
//      pointer directive, written as a signed 32-bit number), 1 null 64-bit
//      value; closed by "MinitarStream::generate";
//   7. "# declareGlobalSymbol NAME", ".globl NAME", "NAME = .sP".
// The fingerprint is the program's own digest (utl/DigestStream.h) of all
// text of steps 1 to 5.
//
// Data of an entry: a regular file is a ".byte" array of its contents in the
// zlib format (RFC 1950, level 9; a file past 1 GiB is a sequence of zlib
// streams); a symbolic link is a string entry "FileEntry::linkPath" of its
// target; a directory is a pointer array of its members' elements and the
// file-list terminator (comment "generateDirectoryDataEntries PATH sN"
// before the members); an empty directory (empty path) is the terminator
// alone (comment "generateMKDIR sN").
//
// File element: name label, data label, size, compressed size, modification
// time (seconds), mode (type and permission bits), each of the last four a
// 64-bit value. Size, time and mode are those of the path itself (links not
// followed) when the element is written ("." for an empty path): -1, 0 and
// -1 when it cannot be examined. The size of a regular file is the number of
// bytes its data holds (the bytes read while it was compressed).
//
// MEMORY IMAGE (what the client reads; little-endian, no alignment between
// arrays: a pointer array may start at any address):
//
//   array                      targets 0 and 2          target 1
//   file element               ptr name, ptr data,      6 slots of 8 bytes:
//                              4 values of 8 bytes      48 bytes
//                              (two 4-byte halves,
//                              low first): 40 bytes
//   file-list terminator       48 zero bytes            48 zero bytes
//   environment pair           2 pointers: 8 bytes      2 slots: 16 bytes
//   environment terminator     16 zero bytes            16 zero bytes
//   package array              6 pointers, 8 finger-    6 pointers, 8 finger-
//                              print words of 4 bytes,  print slots of 8 bytes
//                              8 zero bytes             (sign-extended), 8 zero
//                                                       bytes
//   strings                    bytes ending in 0        the same
//
// A reader starts at the global symbol, walks the root list until a null name
// pointer and tells an entry's data by the file type of its mode. Strings are
// never null pointers; an unset one is empty. The order of the text puts
// every entry's name before its data and everything a list's entries hold
// before the list, entry after entry: the client demands that order when it
// checks an image (target/minitar_client/image.c). The package linker moves the
// whole image into a section of its own, "minitar_package", so that the
// client knows where the image begins and ends.
//
// Install names. A root's name is where it is installed; the generation
// gives names beginning with "$VPROOT" (the install root), and environment
// values may refer to other variables with "$NAME" or "${NAME}"; the client
// resolves them. A directory member's name is its own file name.
//
// Lifetimes: a MinitarStream owns its entries; a copy copies them with their
// labels. Not thread-safe; the dynamically scoped flag below is process-wide.
#ifndef CREATEVP_MINITAR_MINITARSTREAM_H
#define CREATEVP_MINITAR_MINITARSTREAM_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "utl/AssemblyOutputStream.h"
#include "utl/LocalVariable.h"
#include "utl/OutputStream.h"
#include "utl/ShellUtilities.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace minitar {

class MinitarStream : public ShellUtilities {
  public:
    class FileEntry;
    class EnvironmentEntry;

    // The global symbol of a package (targets 0 and 1; target 2 puts "_"
    // in front).
    static const char kGlobalSymbol[];

    MinitarStream();
    MinitarStream(const MinitarStream& other);
    MinitarStream& operator=(const MinitarStream&) = delete;
    virtual ~MinitarStream();

    // The next label number (the first is 1).
    virtual unsigned getNextInternalSymbolNumber() = 0;

    // ---- Collecting ---------------------------------------------------------

    // Appends a root: `name` where it is installed, `path` the source on this
    // machine (empty: an empty directory), `keepLinks` false to follow a
    // symbolic link at `path` to what it names. The entry takes its two
    // labels now.
    void addRoot(const String& name, const String& path, bool keepLinks);
    // Appends an environment setting (two labels now).
    void addEnvironment(const String& key, const String& value);
    // An executable or library whose shared libraries are packed too; a
    // base name of a library that is never packed. Duplicates are ignored.
    void addDependencies(const String& path);
    void ignoreDependency(const String& baseName);

    // ---- Writing ------------------------------------------------------------

    // Writes the whole package source into `out` (see the file comment);
    // without roots the root list holds only its terminator, though the
    // dependencies are still resolved. Throws on the first failure: a file
    // that cannot be read, an entry that is no link, readable file or
    // readable directory ("Cannot generate file entry for PATH", when
    // throwExceptionOnError is true), a lister that fails, a write refused
    // by `out` ("Write failed").
    void generate(OutputStream* out, const char* globalSymbol, bool withRoots);
    // Turns the dependencies into roots "$VPROOT/BASENAME" (keep links false),
    // one per library base name, the path printed last winning; the
    // dependencies set is emptied. The lister is $TELVA_ROOT/bin/telva_invoke
    // -v2-generic-perl-script perl/get_required_libraries.pl FILE, run once
    // per dependency; its status is checked ("Cannot list required libraries
    // of FILE"). An empty TELVA_ROOT with dependencies to resolve is an error.
    void resolveRunnables();

    // The roots' names and data (with roots) and the root list. `text` is the
    // stream `out` writes into: file data goes there directly.
    void generateRootEntryList(const String& label, AssemblyOutputStream& out, bool withRoots,
                               OutputStream& text);
    void generateEnvironmentEntryList(const String& label, AssemblyOutputStream& out);

    // ---- Names and streams --------------------------------------------------

    // "s" followed by the number.
    static String getInternalSymbol(unsigned number);
    // Copies ASCII letters and digits, writes every other byte as "_" and two
    // upper-case hexadecimal digits.
    static void replaceNonSymbolCharacters(const char* text, OutputStream& out);
    // "_jyx_telva___MINITAR_DATA__" and the name so escaped.
    static String getFileDataEntrySymbolName(const char* name);
    // Whether TELVA_DEBUG_MINITAR began with "1" (read once per process).
    static bool isDebuggingMinitar();
    // Progress (dots, or lines when debugging) and warnings.
    static OutputStream& getMessageStream();
    static OutputStream& getDiagnosticsStream();
    // Writes one progress report (see isDebuggingMinitar) and flushes.
    static void reportProgress(const std::string& words);
    // Ends a line of progress dots, when one was begun.
    static void endProgressLine();

    // Whether an entry that is no link, readable file or readable directory
    // is an error (the default) rather than a warning only.
    static LocalVariable<bool> throwExceptionOnError;

    // ---- Set directly by the packer -----------------------------------------

    String workingDirectory;
    String executable;
    String commandLine;
    String defaultBehavior;
    AssemblyOutputStream::AssemblyType target;

    const std::vector<FileEntry>& getRoots() const { return roots; }
    const std::vector<EnvironmentEntry>& getEnvironment() const { return environment; }
    const std::vector<std::string>& getDependencies() const { return dependencies; }

  private:
    std::vector<FileEntry> roots;
    std::vector<EnvironmentEntry> environment;
    // Insertion order, duplicates kept out by the sets.
    std::vector<std::string> dependencies;
    std::set<std::string> dependencySet;
    std::set<std::string> ignoredDependencies;
};

class MinitarStream::FileEntry {
  public:
    // Takes the data label, then the name label, from `owner`.
    FileEntry(MinitarStream& owner, const String& name, const String& path, bool keepLinks);

    // The name's string entry.
    void generateNameEntry(AssemblyOutputStream& out) const;
    // The data (first match: a symbolic link, a readable regular file, an
    // empty path or a readable directory; anything else is reported and,
    // when throwExceptionOnError, an error). Records and returns the
    // compressed size (0 but for regular files).
    uint64_t generateFileEntry(MinitarStream& owner, AssemblyOutputStream& out, OutputStream& text);
    uint64_t generateRegularFileDataEntry(AssemblyOutputStream& out, OutputStream& text);
    void generateSymbolicLinkDataEntry(AssemblyOutputStream& out, const String& target) const;
    void generateDirectoryDataEntries(MinitarStream& owner, AssemblyOutputStream& out,
                                      OutputStream& text);
    // The element (see the file comment).
    void addArrayEntry(AssemblyOutputStream& out) const;
    // The 6-value terminator and the closing words.
    static void finishArray(AssemblyOutputStream& out);
    // For a plain root (keep links false) with a path: the path followed
    // through symbolic links.
    void resolvePathLinks();

    String name;
    String path;
    bool keepLinks;
    String dataLabel;
    String nameLabel;
    uint64_t compressedSize;
    // For a regular file, the bytes read while it was compressed; -1 until
    // then (the element takes the size of the path then).
    int64_t dataSize;
};

class MinitarStream::EnvironmentEntry {
  public:
    // Takes the key label, then the value label, from `owner`.
    EnvironmentEntry(MinitarStream& owner, const String& key, const String& value);

    void generateKeyAndValueEntries(AssemblyOutputStream& out) const;
    void addArrayEntry(AssemblyOutputStream& out) const;
    static void finishArray(AssemblyOutputStream& out);

    String key;
    String value;
    String keyLabel;
    String valueLabel;
};

// A package with its own label counter (starting at 0, so the first label is
// s1). A copy goes on numbering where the copied object stood.
class Minitar : public MinitarStream {
  public:
    Minitar() : counter(0) {}
    Minitar(const Minitar& other) = default;
    unsigned getNextInternalSymbolNumber() override { return ++counter; }
    unsigned getCounter() const { return counter; }

  private:
    unsigned counter;
};

namespace impl {

// Writes the values of one ".byte" array exactly as AssemblyOutputStream
// writes them (16 a line, "," between, ".byte " at the start of each further
// line), from a table and a buffer instead of one formatted print per byte:
// the file data of a package is most of its text. Made, it writes the label
// line; `finish` closes the array as finishLocalSymbolAssignment does (an
// array without values first gets one 64-bit zero of the target).
class ByteArrayWriter : public OutputStream {
  public:
    ByteArrayWriter(OutputStream* target, const String& label,
                    AssemblyOutputStream::AssemblyType type);
    ~ByteArrayWriter() override;

    // Formats every byte; returns `len`. The text reaches the target in
    // pieces.
    unsigned write(const char* data, unsigned len) override;
    // Hands the formatted text on (the target itself is not flushed).
    void flush() override;
    // Closes the array (see above) and hands everything on.
    void finish();
    // Bytes written into the array.
    uint64_t getCount() const { return count; }
    // Whether the target refused a piece: from then on every write is
    // refused (returns 0) and nothing more reaches the target. Never thrown
    // from here, so that a compressor writing into this stream can still be
    // destroyed while an error passes.
    bool hasFailed() const { return failed; }

  private:
    void handOver();

    OutputStream* target;
    AssemblyOutputStream::AssemblyType type;
    uint64_t count;
    std::vector<char> buffer;
    size_t used;
    bool failed;
};

}  // namespace impl

}  // namespace minitar
}  // namespace _jyx_telva_utl

#endif  // CREATEVP_MINITAR_MINITARSTREAM_H
