// Writes constant data as GNU assembler source: a read-only data section,
// global and local symbols, arrays of bytes, 32-bit words and pointer-sized
// words, and comment lines. The virtual-prototype packager turns a package's
// files, links and settings into such a source, which is assembled and
// linked into a self-extracting program.
//
// Two dialects, 32-bit x86 and x86-64; they differ only in the directive for
// pointer-sized words (".long" / ".quad") and in how a 64-bit value is
// written (two 32-bit halves, low first / one number). Both produce source
// that GNU as accepts (--32 / --64). The output looks like this:
//
//   .section .rodata
//   .align 8
//   # declareGlobalSymbol files
//   .globl files
//   files = .s1
//   .s1 : .byte 104,105,0           (at most 16 values a line; further lines
//   .byte 7                          begin with the directive again)
//   # SymbolOutputStream done
//
// Local symbols are written with a leading "." (".s1"). Comment texts are
// kept on their line: a newline or carriage return in them is written as a
// blank, so no text can become an instruction.
//
// Call order: generateConstDataSectionHeader once; for each array one start,
// any adds, one finish; symbols and comments between arrays. The stream
// writes into a target it does not own and reports no errors of its own.
#ifndef UTL_ASSEMBLYOUTPUTSTREAM_H
#define UTL_ASSEMBLYOUTPUTSTREAM_H

#include <cstdint>

#include "utl/OutputStream.h"
#include "utl/ShellUtilities.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

class AssemblyOutputStream : public ShellUtilities {
  public:
    enum AssemblyType : int {
        X86_GNU = 0,     // 32-bit x86, GNU syntax (the default)
        X86_64_GNU = 1,  // x86-64, GNU syntax
        X86_MS = 2,      // 32-bit target of a Microsoft tool chain, same syntax as 0
    };

    // A file-private symbol, written as "." followed by its name.
    class LocalSymbol {
      public:
        explicit LocalSymbol(const String& name) : name(name) {}
        const String& getName() const { return name; }

      private:
        String name;
    };

    class SymbolOutputStream;

    virtual ~AssemblyOutputStream();

    // ".section .rodata\n.align 8\n".
    virtual void generateConstDataSectionHeader() = 0;
    // A comment "declareGlobalSymbol NAME", then ".globl NAME".
    virtual void declareGlobalSymbol(const char* name) = 0;
    // "NAME = .LOCAL".
    virtual void assignLocalSymbolToGlobal(const LocalSymbol& local, const char* name) = 0;
    // ".LOCAL : " and the pointer / byte directive; values follow on the line.
    // The note is not written.
    virtual void startPointerDataArrayAssignment(const LocalSymbol& local, const char* note) = 0;
    virtual void startByteArrayAssignment(const LocalSymbol& local, const char* note) = 0;
    // One value of the current array: a local symbol's address, a 64-bit
    // value (see the dialects), a signed number in the target's integer
    // format, a byte as unsigned decimal 0 to 255.
    virtual void addLocalSymbolValueToArray(const LocalSymbol& local) = 0;
    virtual void addLLongValueToArray(int64_t value) = 0;
    virtual void addLongValueToArray(long value) = 0;
    virtual void addIntValueToArray(int32_t value) = 0;
    virtual void addByteValueToArray(char value) = 0;
    // Ends the array (an empty one first receives addLLongValueToArray(0)),
    // then a comment line with the note.
    virtual void finishLocalSymbolAssignment(const char* note) = 0;
    // `count` times addLLongValueToArray(0), then finishLocalSymbolAssignment.
    virtual void finishLocalSymbolAssignmentByNULLEntry(unsigned count, const char* note) = 0;
    // "# TEXT" ("#" alone for a null or empty text).
    virtual void generateAssemblyComment(const char* text) = 0;

    // A new stream of the dialect, owned by the caller: x86 for types 0 and
    // 2, x86-64 for type 1, null for any other value.
    static AssemblyOutputStream* createAssemblyOutputStream(OutputStream* target,
                                                            AssemblyType type);
    // X86_GNU.
    static AssemblyType getDefaultAssemblyType();

    // A NUL-terminated string constant under `local`: a comment
    // "NOTE NAME = VALUE", then a byte array of the value's bytes and a 0.
    void generateStringSymbolEntry(const LocalSymbol& local, const String& value, const char* note);
    // addIntValueToArray of the low, then the high 32 bits.
    void addLLongValueToArrayAsTwoIntValues(int64_t value);
};

// An output stream whose bytes become the values of one byte array: made, it
// starts the array; destroyed, it finishes it. Counts the bytes written.
class AssemblyOutputStream::SymbolOutputStream : public OutputStream {
  public:
    // `stream` is not owned and must outlive this one.
    SymbolOutputStream(AssemblyOutputStream* stream, const LocalSymbol& local);
    ~SymbolOutputStream() override;

    // Each byte becomes one addByteValueToArray; returns `len`.
    unsigned write(const char* data, unsigned len) override;

    // The bytes written so far (the packager's size of the data).
    unsigned getSize() const { return counter.getSize(); }
    const CalculateSizeOutputStream& getCounter() const { return counter; }

  private:
    CalculateSizeOutputStream counter;
    AssemblyOutputStream* stream;
    LocalSymbol local;
};

// The array-writing rules shared by the dialects, in terms of their
// spellings.
class GenericAssemblyOutputStream : public AssemblyOutputStream {
  public:
    // Writes into `target` (not owned).
    explicit GenericAssemblyOutputStream(OutputStream* target);
    ~GenericAssemblyOutputStream() override;

    void declareGlobalSymbol(const char* name) override;
    void assignLocalSymbolToGlobal(const LocalSymbol& local, const char* name) override;
    void startPointerDataArrayAssignment(const LocalSymbol& local, const char* note) override;
    void startByteArrayAssignment(const LocalSymbol& local, const char* note) override;
    void addLocalSymbolValueToArray(const LocalSymbol& local) override;
    void addLongValueToArray(long value) override;
    void addIntValueToArray(int32_t value) override;
    void addByteValueToArray(char value) override;
    void finishLocalSymbolAssignment(const char* note) override;
    void finishLocalSymbolAssignmentByNULLEntry(unsigned count, const char* note) override;
    void generateAssemblyComment(const char* text) override;

    virtual const char* getPointerDataPrefix() const = 0;
    virtual const char* getByteDataPrefix() const = 0;
    virtual const char* getGlobalSymbolPrefix() const = 0;
    virtual const char* getSymbolDataDelimeter() const = 0;
    virtual const char* getCommentPrefix() const = 0;
    virtual void printLocalSymbol(const LocalSymbol& local) = 0;
    virtual void printGlobalSymbol(const char* name) = 0;

    // Before every value: a "," between values, a new line beginning with
    // the directive after 16 values.
    void prepareAddValueToArray();

  protected:
    void startArray(const LocalSymbol& local, const char* prefix);

    OutputStream* target;
    String dataPrefix;  // directive of the array being written
    int32_t lineCount;  // values on the current line; 0 outside an array
};

// The GNU spellings.
class GNUAssemblyOutputStream : public GenericAssemblyOutputStream {
  public:
    explicit GNUAssemblyOutputStream(OutputStream* target) : GenericAssemblyOutputStream(target) {}

    void generateConstDataSectionHeader() override;
    const char* getByteDataPrefix() const override { return ".byte"; }
    const char* getGlobalSymbolPrefix() const override { return ".globl"; }
    const char* getSymbolDataDelimeter() const override { return ":"; }
    const char* getCommentPrefix() const override { return "#"; }
    void printLocalSymbol(const LocalSymbol& local) override;
    void printGlobalSymbol(const char* name) override;
};

// 32-bit x86: ".long" words; 64-bit values as two 32-bit halves.
class X86GNUAssemblyOutputStream : public GNUAssemblyOutputStream {
  public:
    explicit X86GNUAssemblyOutputStream(OutputStream* target) : GNUAssemblyOutputStream(target) {}
    const char* getPointerDataPrefix() const override { return ".long"; }
    void addLLongValueToArray(int64_t value) override;
};

// x86-64: ".quad" words; 64-bit values as one number.
class X86_64GNUAssemblyOutputStream : public GNUAssemblyOutputStream {
  public:
    explicit X86_64GNUAssemblyOutputStream(OutputStream* target)
        : GNUAssemblyOutputStream(target) {}
    const char* getPointerDataPrefix() const override { return ".quad"; }
    void addLLongValueToArray(int64_t value) override;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_ASSEMBLYOUTPUTSTREAM_H
