// The reading side of the binary script's framing: values read, released and
// printed by argument type (format in binary_script/BinaryScript.h).
//
// The stream is untrusted. Every read is bounded by the absolute offset at
// which the stream's bytes end: a number that runs past it, or a text or
// block longer than the bytes left, is "Read failed", and such a length is
// refused before anything is allocated. A 16- or 32-bit number (or length)
// whose bytes hold a value beyond its type is damage as well.
#include <cstdlib>
#include <new>

#include "binary_script/BinaryScript.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace binary_script {

using _jyx_telva_utl::Exception;
using binary_db::BinaryReader;

namespace {

[[noreturn]] void readFailed() { Exception::throwException("Read failed"); }

// The unsigned varint of a `bits`-bit argument (its zigzag form for a
// signed one); a value beyond the type is damage, never cut to fit.
uint32_t readChecked(BinaryReader& reader, unsigned bits, const char* what) {
    uint32_t value = 0;
    if (!reader.readCheckedUnsigned(bits, value))
        Exception::throwExceptionFormat("The %s holds a value beyond its type", what);
    return value;
}

int16_t unzigzag16(uint32_t z) { return int16_t(uint16_t((z >> 1) ^ (0u - (z & 1)))); }
int32_t unzigzag32(uint32_t z) { return int32_t((z >> 1) ^ (0u - (z & 1))); }

void checkWithin(const BinaryReader& reader, uint64_t end) {
    if (reader.getAbsolutePosition() > end) readFailed();
}

// The length of a text or block that begins at the reader's position, or
// false for the null form 0x80 (consumed). The length's bytes must end by
// `end`, and the length must fit in what is left after them.
bool readLength(BinaryReader& reader, uint64_t end, uint32_t& length) {
    const uint64_t at = reader.getAbsolutePosition();
    if (at >= end) readFailed();
    if (uint8_t(reader.readChar()) == 0x80) return false;
    // Back to the length's first byte: it was just read, so it is buffered.
    reader.goToReadPosition(at);
    length = readChecked(reader, 32, "length of a text or byte block");
    checkWithin(reader, end);
    if (length > end - reader.getAbsolutePosition()) readFailed();
    return true;
}

}  // namespace

void Argument::read(BinaryReader& reader, ArgumentType type, uint64_t end) {
    switch (type) {
        case ArgumentType::Char:
            charValue = reader.readChar();
            break;
        case ArgumentType::UINT8:
            uint8Value = uint8_t(reader.readChar());
            break;
        case ArgumentType::INT16:
            int16Value = unzigzag16(readChecked(reader, 16, "signed 16-bit argument"));
            break;
        case ArgumentType::UINT16:
            uint16Value = uint16_t(readChecked(reader, 16, "unsigned 16-bit argument"));
            break;
        case ArgumentType::INT32:
            int32Value = unzigzag32(readChecked(reader, 32, "signed 32-bit argument"));
            break;
        case ArgumentType::UINT32:
            uint32Value = readChecked(reader, 32, "unsigned 32-bit argument");
            break;
        case ArgumentType::INT64:
            int64Value = reader.readINT64();
            break;
        case ArgumentType::UINT64:
            uint64Value = reader.readUINT64();
            break;
        case ArgumentType::String: {
            stringValue = nullptr;
            uint32_t length;
            if (!readLength(reader, end, length) || length == 0) return;
            char* text = new char[std::size_t(length) + 1];
            reader.readRawData(text, length);
            text[length] = '\0';
            stringValue = text;
            return;
        }
        case ArgumentType::Data: {
            dataValue.length = 0;
            dataValue.bytes = nullptr;
            uint32_t length;
            if (!readLength(reader, end, length) || length == 0) return;
            void* bytes = std::malloc(length);
            if (bytes == nullptr) throw std::bad_alloc();
            reader.readRawData(bytes, length);
            dataValue.length = length;
            dataValue.bytes = bytes;
            return;
        }
        default:
            return;
    }
    checkWithin(reader, end);
}

void Argument::release(ArgumentType type) {
    if (type == ArgumentType::String) {
        delete[] stringValue;
        stringValue = nullptr;
    } else if (type == ArgumentType::Data) {
        std::free(const_cast<void*>(dataValue.bytes));
        dataValue.bytes = nullptr;
    }
}

void Argument::print(_jyx_telva_utl::OutputStream& out, ArgumentType type) const {
    switch (type) {
        case ArgumentType::Char:
            out.printCharAsNumber(static_cast<signed char>(charValue));
            break;
        case ArgumentType::UINT8:
            out.printCharAsNumber(static_cast<unsigned char>(uint8Value));
            break;
        case ArgumentType::INT16:
            out << int16Value;
            break;
        case ArgumentType::UINT16:
            out << uint16Value;
            break;
        case ArgumentType::INT32:
            out << int32Value;
            break;
        case ArgumentType::UINT32:
            out << uint32Value;
            break;
        case ArgumentType::INT64:
            out << static_cast<long long>(int64Value);
            break;
        case ArgumentType::UINT64:
            out << static_cast<unsigned long long>(uint64Value);
            break;
        case ArgumentType::String:
            out << '"' << stringValue << '"';
            break;
        case ArgumentType::Data: {
            out << "(" << dataValue.length << " bytes) [";
            const unsigned char* bytes = static_cast<const unsigned char*>(dataValue.bytes);
            for (uint32_t i = 0; i < dataValue.length && bytes != nullptr; ++i) {
                if (i > 0) out << ", ";
                out << unsigned(bytes[i]);
            }
            out << "]";
            break;
        }
        default:
            break;
    }
}

bool Command::readArguments(BinaryReader& reader, CommandArguments& arguments, uint64_t end) const {
    uint32_t done = 0;
    try {
        for (; done < argumentCount; ++done) arguments[done].read(reader, argumentTypes[done], end);
    } catch (...) {
        // The slot that failed holds nothing; those before it are released.
        for (uint32_t i = 0; i < done; ++i) arguments[i].release(argumentTypes[i]);
        throw;
    }
    return true;
}

void Command::releaseArguments(CommandArguments& arguments) const {
    for (uint32_t i = 0; i < argumentCount; ++i) arguments[i].release(argumentTypes[i]);
}

}  // namespace binary_script
}  // namespace _jyx_telva_v2
