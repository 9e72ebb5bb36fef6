// The binary script's framing: the stream of command records, the command
// registry that numbers the commands, the argument types, the writer that
// defines commands and emits records (OutputBinaryScript), and the helpers
// with which a reader rebuilds the registry from the stream itself. The
// vocabulary of a simulation's recording is defined by its writer
// (binary_script/DbOutDatabaseBinaryScript.h); a reader that walks a whole
// stream forwards and backwards is binary_script/ScriptReader.h.
//
// STREAM FORMAT. The stream is a plain sequence of records without a header
// of its own (the random-access compressed file around it has one,
// storage/zlib/RandomAccessCompressedFile.h). The value encodings are those of
// the binary writer (storage/binary_db/BinaryWriter.h). One record:
//
//   field               encoding
//   command id          one raw byte
//   argument 0 .. n-1   each in the encoding of its type, in slot order
//   record length       symmetric varint: the bytes of the two fields above
//                       (the length field itself not counted)
//
// The trailing length is readable from either end, so a reader steps from
// the end of a record back to its start. Examples: a command without
// arguments is its id byte and C1; a record of 63 bytes ends with FF, one of
// 64 bytes with 81 40, 100 with 81 64, 4096 with 81 00 40.
//
// Argument types (the code is one byte in the stream):
//
//   code  value                    written as                  printed as
//   0     nothing                  nothing                     nothing
//   1     character                one raw byte                signed decimal
//   2     unsigned 8-bit           one raw byte                unsigned decimal
//   3     signed 16-bit            zigzag, varint (1-3 bytes)  signed decimal
//   4     unsigned 16-bit          varint (1-3 bytes)          unsigned decimal
//   5     signed 32-bit            zigzag, varint (1-5 bytes)  signed decimal
//   6     unsigned 32-bit          varint (1-5 bytes)          unsigned decimal
//   7     signed 64-bit            zigzag, as code 8           signed decimal
//   8     unsigned 64-bit          varint, 1-8 bytes below     unsigned decimal
//                                  2^56, 9 bytes from 2^56 on
//   9     text                     null: 0x80; else length     "text" (between
//                                  (varint) and the bytes;     double quotes,
//                                  empty text: 0x00            unescaped)
//   10    byte block               null or empty: 0x80; else   (3 bytes) [1, 2,
//                                  length and the bytes        255]
//
// Codes above 10 behave like 0 everywhere. An empty text reads back as null.
//
// Command definitions. The ids 0 "quit" (no arguments), 1 "proc" ("id" code
// 2, "name" code 9) and 2 "arg" ("id" code 2, "name" code 9, "type" code 2)
// are built in and never described. Defining a command writes a "proc"
// record (its id and full name) and one "arg" record per argument (its id,
// the argument's name and type code) at once, so the stream defines every
// command before its first use. Example, "mycommand" with "name" (9), "age"
// (5) and "great" (7) as id 3:
//
//   01 03 09 "mycommand" CC | 02 03 04 "name" 09 C8 | 02 03 03 "age" 05 C7 |
//   02 03 05 "great" 07 C9
//
// and its record for "kuku", 19 and 588402324038006:
//
//   03 04 "kuku" 26 82 8B C9 C2 F8 93 85 6C CF
//
// Ids are numbered by the registry (CommandRegistry::nextID): commands
// defined after the built-ins take 3, 4, 5 ... in order of definition.
//
// Objects: commands and registries are objects of the model
// (object/Object.h). The registry's name map owns the commands; its id
// table and the built-in pointers refer to them without owning. One thread
// writes or reads a script; nothing here is locked.
#ifndef BINARY_SCRIPT_BINARYSCRIPT_H
#define BINARY_SCRIPT_BINARYSCRIPT_H

#include <cstdint>
#include <functional>
#include <memory>

#include "object/Object.h"
#include "storage/binary_db/BinaryReader.h"
#include "storage/binary_db/BinaryWriter.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_v2 {
namespace binary_script {

// The type code of an argument (table in the file comment). A code read
// from a stream may be any byte; codes above 10 behave like None.
enum class ArgumentType : uint8_t {
    None = 0,
    Char = 1,
    UINT8 = 2,
    INT16 = 3,
    UINT16 = 4,
    INT32 = 5,
    UINT32 = 6,
    INT64 = 7,
    UINT64 = 8,
    String = 9,
    Data = 10,
};

// A byte block argument: the length, then the bytes.
struct DataArgument {
    uint32_t length;
    const void* bytes;
};

// One argument value. Which member holds the value is chosen by the
// argument's type: Char charValue, UINT8 uint8Value, INT16 int16Value and so
// on, String stringValue (a NUL-terminated text or null), Data dataValue.
// The stream form does not depend on the host: a data block keeps its 32-bit
// length beside a host pointer.
struct Argument {
    union {
        char charValue;
        uint8_t uint8Value;
        int16_t int16Value;
        uint16_t uint16Value;
        int32_t int32Value;
        uint32_t uint32Value;
        int64_t int64Value;
        uint64_t uint64Value;
        const char* stringValue;
        DataArgument dataValue;
    };

    // Writes the value in the encoding of `type`; nothing for None and codes
    // above 10. "BinaryWriter failed" when the writer's stream refuses bytes.
    void emit(binary_db::BinaryWriter& writer, ArgumentType type) const {
        switch (type) {
            case ArgumentType::Char:
                writer.writeChar(charValue);
                break;
            case ArgumentType::UINT8:
                writer.writeChar(char(uint8Value));
                break;
            case ArgumentType::INT16:
                writer.writeINT16(int16Value);
                break;
            case ArgumentType::UINT16:
                writer.writeUINT16(uint16Value);
                break;
            case ArgumentType::INT32:
                writer.writeINT32(int32Value);
                break;
            case ArgumentType::UINT32:
                writer.writeUINT32(uint32Value);
                break;
            case ArgumentType::INT64:
                writer.writeINT64(int64Value);
                break;
            case ArgumentType::UINT64:
                writer.writeUINT64(uint64Value);
                break;
            case ArgumentType::String:
                writer.writeString(stringValue);
                break;
            case ArgumentType::Data:
                writer.writeData(dataValue.bytes, dataValue.length);
                break;
            default:
                break;
        }
    }

    // Reads one value of `type` from `reader`, which stands at it; the
    // stream's bytes end at the absolute offset `end`. A text becomes a new
    // array (delete[]), null for the 0x80 form and for length 0; a byte block
    // a block from malloc (free), null and length 0 for the 0x80 form; release
    // frees both. Every length is checked against the bytes left before
    // anything is allocated: a value that would reach past `end` throws "Read
    // failed" and leaves nothing allocated.
    void read(binary_db::BinaryReader& reader, ArgumentType type, uint64_t end);
    // Frees what `read` allocated for `type` and clears the pointer.
    void release(ArgumentType type);
    // Writes the value's printed form for `type` (table in the file comment);
    // numbers through the stream's integer format.
    void print(_jyx_telva_utl::OutputStream& out, ArgumentType type) const;
};

// The arguments of one record; slot i carries argument i. Slots beyond the
// command's count are not looked at.
struct CommandArguments {
    static constexpr unsigned kMaxArguments = 8;
    Argument slots[kMaxArguments];

    Argument& operator[](unsigned i) { return slots[i]; }
    const Argument& operator[](unsigned i) const { return slots[i]; }
};

// What a caller gives to define a command: the count (0 to 8) and, per
// slot, the argument's name and type.
struct CommandArgumentsDescription {
    uint32_t count;
    _jyx_telva_utl::String names[CommandArguments::kMaxArguments];
    ArgumentType types[CommandArguments::kMaxArguments];

    // No arguments.
    CommandArgumentsDescription();
    // Two arguments: slot 0 (`type0`, `name0`) and slot 1.
    CommandArgumentsDescription(ArgumentType type0, const _jyx_telva_utl::String& name0,
                                ArgumentType type1, const _jyx_telva_utl::String& name1);
    // Appends one argument; a ninth is ignored.
    CommandArgumentsDescription& add(ArgumentType type, const _jyx_telva_utl::String& name);
};

// A defined command: its id in the stream, full name and arguments.
class Command : public _jyx_telva_object::DefaultObject {
  public:
    // A command with the description's arguments (a count above 8 is taken
    // as 8).
    Command(uint8_t id, const _jyx_telva_utl::String& name,
            const CommandArgumentsDescription& description);

    uint8_t getID() const { return id; }
    const _jyx_telva_utl::String& getName() const { return name; }
    uint32_t getArgumentCount() const { return argumentCount; }
    const _jyx_telva_utl::String& getArgumentName(unsigned i) const { return argumentNames[i]; }
    ArgumentType getArgumentType(unsigned i) const { return argumentTypes[i]; }

    // Writes one record: the id byte, each argument below the count in its
    // declared type, then the symmetric length of both. "BinaryWriter
    // failed" when the stream refuses bytes (the bytes before stay).
    void emit(binary_db::BinaryWriter& writer, const CommandArguments& arguments) const {
        const uint64_t start = writer.getPosition();
        writer.writeChar(char(id));
        for (uint32_t i = 0; i < argumentCount; ++i)
            arguments.slots[i].emit(writer, argumentTypes[i]);
        writer.writeSymmetricUINT64(writer.getPosition() - start);
    }
    // Writes this command's definition: a record of `procCommand` with {id,
    // name}, then per argument a record of `argCommand` with {id, argument
    // name, type code}.
    void emitDescription(binary_db::BinaryWriter& writer, const Command* procCommand,
                         const Command* argCommand) const;

    // Reads the arguments of one record from `reader`, which stands after
    // the id byte, into the slots below the count (Argument::read with
    // `end`). Returns true. On "Read failed" what was read is released first.
    bool readArguments(binary_db::BinaryReader& reader, CommandArguments& arguments,
                       uint64_t end) const;
    // Frees what readArguments allocated.
    void releaseArguments(CommandArguments& arguments) const;

    // The reading side's "arg" record: appends an argument; ignored when
    // there are 8 already.
    void appendArgument(const _jyx_telva_utl::String& name, ArgumentType type);

  private:
    uint8_t id;
    _jyx_telva_utl::String name;
    uint32_t argumentCount;
    _jyx_telva_utl::String argumentNames[CommandArguments::kMaxArguments];
    ArgumentType argumentTypes[CommandArguments::kMaxArguments];
};

// The commands of one script by id (256 slots) and by name.
//
// Invariants:
//   1. Every command in the id table is held by the name map (possibly under
//      another name than its own, on the reading side); the name map owns.
//   2. Slots 0, 1 and 2 hold the built-ins quit, proc and arg.
//   3. The id counter is the id the next definition tries first.
class CommandRegistry : public _jyx_telva_object::DefaultObject {
  public:
    static constexpr uint8_t kQuitID = 0;
    static constexpr uint8_t kProcID = 1;
    static constexpr uint8_t kArgID = 2;

    // An initialised registry (initCommandRegistry).
    CommandRegistry();
    ~CommandRegistry() override;

    // The id for the next command: the id counter when its slot is free,
    // otherwise the first free id from 0 to 254 (the counter then moves past
    // it); 0 when all of 0 to 254 are taken.
    uint8_t nextID();
    // Enters `command` under its id and its name (the name map locks it and
    // releases a command it held under that name) and advances the id
    // counter by one, wrapping from 255 to 0.
    void registerCommand(Command* command);
    // Empties the registry and registers the built-ins; nothing is written.
    void initCommandRegistry();

    // The reading side's counterparts of a "proc" and an "arg" record.
    // mapCommand: when slot `id` is empty, a command with that id and name
    // and no arguments is put there; then the name maps to the slot's
    // command. The id counter is not touched. mapArgument: appends (name,
    // type) to the command of slot `id`; nothing for an empty slot, a
    // command with 8 arguments, or a built-in (never described in a stream;
    // arguments given to "proc" or "arg" would change how the stream's own
    // definitions read).
    virtual void mapCommand(uint8_t id, const _jyx_telva_utl::String& name);
    virtual void mapArgument(uint8_t id, const _jyx_telva_utl::String& name, uint8_t type);
    // initCommandRegistry; ids start again at 3.
    virtual void reset();

    // The command of `id`, or null.
    Command* getCommand(uint8_t id) const { return commands[id]; }
    // The command registered under `name`, or null.
    Command* findCommand(const _jyx_telva_utl::String& name) const;
    const Command* getQuitCommand() const { return quitCommand; }
    const Command* getProcCommand() const { return procCommand; }
    const Command* getArgCommand() const { return argCommand; }

    // Debug check of the invariants; asserts.
    void checkInvariants() const;

  private:
    Command* commands[256];
    _jyx_telva_utl::StringHashMap<_jyx_telva_object::ObjRef<Command>> commandsByName;
    uint8_t idCounter;
    Command* quitCommand;
    Command* procCommand;
    Command* argCommand;
};

// A registry that writes its definitions and records to a binary writer over
// a shared output stream.
//
// States: open (the writer exists) and closed (after close, or when a last
// flush was attempted in the destructor). Writing to a closed script throws
// "BinaryWriter failed".
class OutputBinaryScript : public CommandRegistry {
  public:
    typedef binary_db::BinaryWriter::StreamHolder StreamHolder;

    // A script writing through the stream that `holder` owns; the writer
    // keeps the holder locked. "BinaryWriter failed" for a null holder or
    // one without a stream.
    explicit OutputBinaryScript(StreamHolder* holder);
    // close(), when still open; a failure of that last flush is written to
    // the debug stream (a destructor reports nothing else).
    ~OutputBinaryScript() override;

    // Defines the command `name` with `description`: takes nextID, registers
    // the command, writes its definition at once and returns it (the
    // registry owns it). Throws, naming the command, for a name that is
    // already defined and when no id is free; "BinaryWriter failed" when
    // the stream refuses the definition (the command stays registered).
    Command* defineCommand(const _jyx_telva_utl::String& name,
                           const CommandArgumentsDescription& description);
    // One record of `command`; nothing for a null command.
    void emitCommand(const Command* command, const CommandArguments& arguments);

    // Hands the buffered bytes to the stream and flushes it; "BinaryWriter
    // failed" when it refuses them.
    void flush();
    // Flushes, then frees the writer and drops the stream holder (the last
    // reference deletes the stream, which completes the file). "BinaryWriter
    // failed" when the flush fails; the script is closed either way. Nothing
    // once closed.
    void close();
    bool isClosed() const { return !writer; }

    // The number of bytes written: handed to the stream plus buffered.
    uint64_t getWritePosition() const { return writer ? writer->getPosition() : closedPosition; }

    // Samples of the format: "mycommand" with "name" (String), "age"
    // (INT32) and "great" (INT64); the second also emits one record of it
    // with "kuku", 19 and 588402324038006.
    Command* testDefineCommand();
    void testUseCommands();

  protected:
    // The open writer; throws "BinaryWriter failed" once closed.
    binary_db::BinaryWriter& getWriter() {
        if (!writer) throwClosed();
        return *writer;
    }
    // The holder of the stream; null once closed.
    StreamHolder* getStreamHolder() const { return holder; }
    // For destructors: runs `closing` (a close) when still open, and writes a
    // failure to the debug stream instead of letting it out.
    void closeInDestructor(const std::function<void()>& closing);

  private:
    [[noreturn]] static void throwClosed();

    _jyx_telva_object::ObjRef<StreamHolder> holder;
    std::unique_ptr<binary_db::BinaryWriter> writer;
    uint64_t closedPosition;
};

}  // namespace binary_script
}  // namespace _jyx_telva_v2

#endif  // BINARY_SCRIPT_BINARYSCRIPT_H
