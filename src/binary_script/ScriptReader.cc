// The reader of a whole binary script (see the header).
#include "binary_script/ScriptReader.h"

#include <cinttypes>
#include <cstdio>

#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace binary_script {

using _jyx_telva_utl::Exception;
using binary_db::BinaryReader;

// The two constructors differ in their registry. This one makes a fresh CommandRegistry, which
// readNext fills from the definitions it meets from offset 0 on.
ScriptReader::ScriptReader(_jyx_telva_utl::DirectAccessInputStream& stream, uint64_t end)
    : reader(stream), end(end), position(0), registry(new CommandRegistry()) {}

// Reading begins at `start` with the registry as it stands, so definitions located before `start`
// must already have been applied to it. A `start` at or past `end` gives a reader whose first
// readNext returns false.
ScriptReader::ScriptReader(_jyx_telva_utl::DirectAccessInputStream& stream, uint64_t start,
                           uint64_t end, CommandRegistry* registry)
    : reader(stream), end(end), position(start), registry(registry) {}

ScriptReader::~ScriptReader() { releaseRecord(); }

// A non-null record.command is the mark that record.arguments holds values to release. Clearing it
// makes a second call harmless, so the destructor and the start of each read can call this without
// checking.
void ScriptReader::releaseRecord() {
    if (record.command != nullptr) record.command->releaseArguments(record.arguments);
    record.command = nullptr;
}

// `form` must contain exactly one 64-bit conversion, which takes `at`. The longer form needs 22
// characters, at most 20 digits and the terminator, which fits the 64 bytes. The same exception
// object is thrown on, so the lines it already carries are kept.
void ScriptReader::rethrowWithContext(Exception* e, const char* form, uint64_t at) {
    char line[64];
    std::snprintf(line, sizeof line, form, at);
    e->push_front(line);
    throw e;
}

// Each byte carries six bits, the highest group first. 200 is 3 * 64 + 8, so it is stored as 0x83
// (first flag, 3) and 0x48 (last flag, 8). A value below 64 takes one byte with both flags: 5 is
// 0xC5.
uint64_t ScriptReader::readTrailingLength(uint64_t limit, bool backward) {
    // First byte: flag 0x80; last byte: flag 0x40; bytes between: neither.
    uint64_t value = 0;
    // Eleven groups of six bits make 66, enough for a 64-bit value. A length that has not shown
    // its last flag by then is malformed.
    for (unsigned k = 0; k < 11; ++k) {
        if (reader.getAbsolutePosition() >= limit) {
            if (backward) Exception::throwException("Malformed record length");
            Exception::throwException("Read failed");
        }
        uint8_t byte = uint8_t(reader.readChar());
        // The first flag must be set on byte 0 and clear on the others. This is what lets the same
        // bytes be read from either end.
        if ((byte & 0x80) != (k == 0 ? 0x80 : 0))
            Exception::throwException("Malformed record length");
        value = (value << 6) | (byte & 0x3F);
        if ((byte & 0x40) != 0) return value;
    }
    Exception::throwException("Malformed record length");
}

// The record must have been released by the caller, since its arguments are overwritten here. The
// fields of `record` are set at the very end, once the stored length agrees with what was read.
void ScriptReader::decodeAt(uint64_t start, uint64_t fieldsLimit, uint64_t lengthLimit,
                            bool backward) {
    reader.goToReadPosition(start);
    const uint8_t id = uint8_t(reader.readChar());
    const Command* command = registry->getCommand(id);
    if (command == nullptr) Exception::throwExceptionFormat("Command id %u is not defined", id);
    command->readArguments(reader, record.arguments, fieldsLimit);
    const uint64_t fieldsEnd = reader.getAbsolutePosition();
    // From here the arguments are filled while record.command is still null, so releaseRecord
    // would skip them. The catch block therefore releases them through the local `command`.
    try {
        const uint64_t length = readTrailingLength(lengthLimit, backward);
        // The stored length covers the id byte and the arguments but not itself. A record starting
        // at 100 whose arguments end at 107 must store 7.
        if (length != fieldsEnd - start)
            Exception::throwExceptionFormat("The record length says %" PRIu64 " bytes but %" PRIu64
                                            " were read",
                                            length, fieldsEnd - start);
        record.position = start;
        record.length = length;
        record.end = reader.getAbsolutePosition();
        record.command = command;
    } catch (...) {
        command->releaseArguments(record.arguments);
        throw;
    }
}

bool ScriptReader::readNext() {
    releaseRecord();
    if (position >= end) return false;
    try {
        // Going forwards, the end of the record is unknown until it is decoded, so the stream's
        // end serves as the limit for both the fields and the length.
        decodeAt(position, end, end, false);
    } catch (Exception* e) {
        rethrowWithContext(e, "Record at byte %" PRIu64, position);
    }
    // Definitions extend the registry as they come.
    const CommandArguments& arguments = record.arguments;
    if (record.command == registry->getProcCommand()) {
        registry->mapCommand(arguments[0].uint8Value, arguments[1].stringValue);
    } else if (record.command == registry->getArgCommand()) {
        registry->mapArgument(arguments[0].uint8Value, arguments[1].stringValue,
                              arguments[2].uint8Value);
    }
    // record.end lies after the trailing length, which is where the next id byte is. Moving here,
    // as the last step, leaves the position on this record if anything above throws.
    position = record.end;
    return true;
}

void ScriptReader::startBackward() {
    releaseRecord();
    registry->reset();
    position = 0;
    while (position < end) {
        // The id is peeked at to decide whether the record is a definition. readNext seeks to
        // `position` again itself, so the byte read here is not lost to it.
        reader.goToReadPosition(position);
        const uint8_t id = uint8_t(reader.readChar());
        if (id != CommandRegistry::kProcID && id != CommandRegistry::kArgID) break;
        readNext();
    }
    releaseRecord();
    // The position is taken as the end of a record by readPrevious, so `end` must fall exactly on
    // a record boundary.
    position = end;
}

bool ScriptReader::readPrevious() {
    releaseRecord();
    if (position == 0) return false;
    const uint64_t recordEnd = position;
    uint64_t start;
    try {
        // The buffer must hold the record before its end and a few bytes
        // after it (a forward read looks up to 11 bytes ahead): otherwise
        // every step back would reload it twice.
        const uint64_t bufferStart = reader.getBufferStart();
        const uint64_t kSlack = 4096;
        // The present buffer serves when recordEnd has at least 4096 bytes of room after it and
        // 4096 bytes before it, the latter waived when the buffer begins at offset 0. With a
        // buffer starting at 10000, a recordEnd of 12000 has 2000 bytes before it and causes a
        // reload.
        const bool inside = recordEnd >= bufferStart &&
                            recordEnd - bufferStart <= BinaryReader::kBufferSize - kSlack &&
                            (recordEnd - bufferStart >= kSlack || bufferStart == 0);
        if (inside) {
            reader.goToReadPosition(recordEnd);
        } else {
            // The new buffer is placed so that recordEnd sits kSlack bytes short of its full size,
            // which satisfies the upper bound tested above. Near the start of the stream `from` is
            // held at 0, as the unsigned subtraction would wrap.
            const uint64_t window = BinaryReader::kBufferSize - kSlack;
            const uint64_t from = recordEnd > window ? recordEnd - window : 0;
            reader.readInFullBufferAtPosition(from, uint32_t(recordEnd - from));
        }
        // Reading the length backwards leaves the reader on its first byte, which is also where
        // the arguments end. With recordEnd 50 and a one-byte length of 7, lengthStart is 49 and
        // the record starts at 42.
        const uint64_t length = reader.readSymmetricUINT64Backwards();
        const uint64_t lengthStart = reader.getAbsolutePosition();
        // Checked before the subtraction below, which would wrap to a huge offset.
        if (length > lengthStart)
            Exception::throwExceptionFormat(
                "The record length %" PRIu64 " reaches before the start of the stream", length);
        start = lengthStart - length;
        decodeAt(start, lengthStart, recordEnd, true);
        // The length is read a second time, forwards, and must end where the backward reading
        // began. decodeAt has already filled the record by now, so it is released before the
        // throw.
        if (record.end != recordEnd) {
            releaseRecord();
            Exception::throwException("Malformed record length");
        }
    } catch (Exception* e) {
        rethrowWithContext(e, "Record ending at byte %" PRIu64, recordEnd);
    }
    // Reached on success alone. After an exception the position is still recordEnd, so another
    // call tries the same record again.
    position = start;
    return true;
}

void ScriptReader::printRecord(_jyx_telva_utl::OutputStream& out) const {
    const Command* command = record.command;
    if (command == nullptr) return;
    out << command->getName();
    for (uint32_t i = 0; i < command->getArgumentCount(); ++i) {
        out << ' ';
        // The type comes from the command's declaration, so value i and declared argument i must
        // correspond.
        record.arguments[i].print(out, command->getArgumentType(i));
    }
}

}  // namespace binary_script
}  // namespace _jyx_telva_v2
