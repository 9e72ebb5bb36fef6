// GNU assembler source for constant data.
#include "utl/AssemblyOutputStream.h"

#include <cassert>

#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

// ---------------------------------------------------------------- AssemblyOutputStream

AssemblyOutputStream::~AssemblyOutputStream() {}

AssemblyOutputStream* AssemblyOutputStream::createAssemblyOutputStream(OutputStream* target,
                                                                       AssemblyType type) {
    switch (type) {
        case X86_GNU:
        case X86_MS:
            return new X86GNUAssemblyOutputStream(target);
        case X86_64_GNU:
            return new X86_64GNUAssemblyOutputStream(target);
    }
    // AssemblyType has a fixed int underlying type, so a cast can yield a value outside the three
    // enumerators. Such a value falls through the switch to here, and the caller must check for
    // null.
    return nullptr;
}

AssemblyOutputStream::AssemblyType AssemblyOutputStream::getDefaultAssemblyType() {
    return X86_GNU;
}

void AssemblyOutputStream::generateStringSymbolEntry(const LocalSymbol& local, const String& value,
                                                     const char* note) {
    StringBuffer comment(80, true);
    comment.chainSeparatedElement(note, ' ');
    comment.chainSeparatedElement(local.getName(), ' ');
    comment.chainSeparatedElement("=", ' ');
    comment.chainSeparatedElement(value, ' ');
    generateAssemblyComment(comment.makeString());
    // Opens the array, so the comment line has to be complete before this. The array ends when
    // `bytes` is destroyed at the closing brace, after the final 0 has been added.
    SymbolOutputStream bytes(this, local);
    bytes.writeBuffer(value.c_str(), value.length());
    bytes.writeChar('\0');
}

// Split on the unsigned bits, so that no negative number is shifted. 4294967298 (2^32 + 2) gives
// "2,1" and -2 gives "-2,-1"; low half first matches the little-endian layout of one 64-bit word.
void AssemblyOutputStream::addLLongValueToArrayAsTwoIntValues(int64_t value) {
    uint64_t bits = uint64_t(value);
    addIntValueToArray(int32_t(uint32_t(bits)));
    addIntValueToArray(int32_t(uint32_t(bits >> 32)));
}

// ---------------------------------------------------------------- SymbolOutputStream

AssemblyOutputStream::SymbolOutputStream::SymbolOutputStream(AssemblyOutputStream* stream,
                                                             const LocalSymbol& local)
    : stream(stream), local(local) {
    assert(stream != nullptr && "symbol stream without an assembly stream");
    stream->startByteArrayAssignment(local, "SymbolOutputStream");
}

// The only place that finishes the array. The directive and value count are kept once per assembly
// stream, so no second array or comment may be written to that stream while this object lives.
AssemblyOutputStream::SymbolOutputStream::~SymbolOutputStream() {
    stream->finishLocalSymbolAssignment("SymbolOutputStream done");
}

unsigned AssemblyOutputStream::SymbolOutputStream::write(const char* data, unsigned len) {
    for (unsigned i = 0; i < len; ++i) stream->addByteValueToArray(data[i]);
    counter.write(data, len);
    return len;
}

// ---------------------------------------------------------------- GenericAssemblyOutputStream

GenericAssemblyOutputStream::GenericAssemblyOutputStream(OutputStream* target)
    : target(target), dataPrefix(), lineCount(0) {
    assert(target != nullptr && "assembly stream without a target");
}

GenericAssemblyOutputStream::~GenericAssemblyOutputStream() {}

// Writes a whole line of its own, so it must not be called while an array line is open;
// finishLocalSymbolAssignment ends that line first.
void GenericAssemblyOutputStream::generateAssemblyComment(const char* text) {
    StringBuffer line(80, true);
    line.chainSeparatedElement(getCommentPrefix(), ' ');
    line.chainSeparatedElement(text, ' ');
    // A line end inside the text would end the comment and let the rest be
    // assembled.
    line.translate("\n\r", "  ");
    *target << line << "\n";
}

void GenericAssemblyOutputStream::declareGlobalSymbol(const char* name) {
    StringBuffer comment(80, true);
    comment.chainSeparatedElement("declareGlobalSymbol", ' ');
    comment.chainSeparatedElement(name, ' ');
    generateAssemblyComment(comment.makeString());
    *target << getGlobalSymbolPrefix() << " ";
    printGlobalSymbol(name);
    *target << "\n";
}

// Gives the global name the address of the local array. The label may be defined further down,
// since the assembler resolves forward references.
void GenericAssemblyOutputStream::assignLocalSymbolToGlobal(const LocalSymbol& local,
                                                            const char* name) {
    printGlobalSymbol(name);
    *target << " = ";
    printLocalSymbol(local);
    *target << "\n";
}

void GenericAssemblyOutputStream::startArray(const LocalSymbol& local, const char* prefix) {
    printLocalSymbol(local);
    *target << " " << getSymbolDataDelimeter() << " " << prefix << " ";
    // Kept for continuation lines. A count of 0 tells prepareAddValueToArray that the directive
    // has just been written, so the first value needs neither comma nor line break.
    dataPrefix = prefix;
    lineCount = 0;
}

void GenericAssemblyOutputStream::startPointerDataArrayAssignment(const LocalSymbol& local,
                                                                  const char*) {
    startArray(local, getPointerDataPrefix());
}

void GenericAssemblyOutputStream::startByteArrayAssignment(const LocalSymbol& local, const char*) {
    startArray(local, getByteDataPrefix());
}

// Must run exactly once before each value. The first value sets the count to 1, values 2 to 16 get
// a comma, and the 17th starts a new line with the count back at 1. The break waits for a further
// value, so an array of exactly 16 leaves no directive without operands.
void GenericAssemblyOutputStream::prepareAddValueToArray() {
    if (lineCount == 16) {
        *target << "\n" << dataPrefix << " ";
        lineCount = 1;
    } else if (lineCount != 0) {
        *target << ",";
        ++lineCount;
    } else {
        lineCount = 1;
    }
}

void GenericAssemblyOutputStream::addLocalSymbolValueToArray(const LocalSymbol& local) {
    prepareAddValueToArray();
    printLocalSymbol(local);
}

void GenericAssemblyOutputStream::addLongValueToArray(long value) {
    prepareAddValueToArray();
    *target << value;
}

void GenericAssemblyOutputStream::addIntValueToArray(int32_t value) {
    prepareAddValueToArray();
    *target << int(value);
}

void GenericAssemblyOutputStream::addByteValueToArray(char value) {
    prepareAddValueToArray();
    // Where char is signed, byte 0xFF is -1 and would print as 4294967295 if converted directly;
    // going through unsigned char gives 255.
    target->printf("%u", unsigned(static_cast<unsigned char>(value)));
}

void GenericAssemblyOutputStream::finishLocalSymbolAssignment(const char* note) {
    // A directive without operands emits no bytes, and the label would then share its address with
    // whatever follows. An empty pointer array becomes ".long 0,0" on x86 and ".quad 0" on x86-64.
    if (lineCount == 0) addLLongValueToArray(0);
    lineCount = 0;
    *target << "\n";
    generateAssemblyComment(note);
}

void GenericAssemblyOutputStream::finishLocalSymbolAssignmentByNULLEntry(unsigned count,
                                                                         const char* note) {
    for (unsigned i = 0; i < count; ++i) addLLongValueToArray(0);
    finishLocalSymbolAssignment(note);
}

// ---------------------------------------------------------------- GNU dialects

void GNUAssemblyOutputStream::generateConstDataSectionHeader() {
    *target << ".section .rodata\n.align 8\n";
}

void GNUAssemblyOutputStream::printLocalSymbol(const LocalSymbol& local) {
    *target << "." << local.getName();
}

void GNUAssemblyOutputStream::printGlobalSymbol(const char* name) { *target << name; }

void X86GNUAssemblyOutputStream::addLLongValueToArray(int64_t value) {
    // No prepareAddValueToArray here: addIntValueToArray calls it for each half, and one more call
    // would add a stray comma. The halves count as two values and may fall on different lines,
    // which leaves the bytes adjacent all the same.
    addLLongValueToArrayAsTwoIntValues(value);
}

void X86_64GNUAssemblyOutputStream::addLLongValueToArray(int64_t value) {
    prepareAddValueToArray();
    *target << (long long)value;
}

}  // namespace _jyx_telva_utl
