// The binary script's framing: records, definitions, the registry, the
// argument encodings and printed forms, and how a script ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "ScriptTestSupport.h"
#include "binary_script/BinaryScript.h"
#include "utl/Debugger.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"

namespace {

using namespace _jyx_telva_v2::binary_script;
using namespace script_test;
using _jyx_telva_utl::String;

// Scripts write into `out`, which outlives the finalizer's last pass.
class Framing : public ObjectsTest {
  protected:
    // Sinks made by sinkInto append the flushed bytes here. Scripts buffer what they write, so a
    // test flushes or closes before it looks at this string.
    std::string out;
    // Passed to sinkInto by address, so a test can make the sink fail while a script already holds
    // records. Those buffered records are then lost and `out` stays as it was.
    bool failing = false;
};

// Defining a command is itself written as records: id 1 names the command, id 2 adds one argument
// to it. Each record is an id byte, the fields, then its length without the length field. For the
// first one: 01, the new id 03, text length 09 and nine letters make 12 bytes, written CC, which
// is C0 + 0C.
TEST_F(Framing, DefinitionAndRecordOfTheSampleCommand) {
    {
        ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out)));
        script->flush();
        EXPECT_EQ("", hex(out)) << "a fresh script writes nothing";
        Command* command = script->testDefineCommand();
        EXPECT_EQ(3, command->getID());
        script->flush();
        EXPECT_EQ(hex(bytes("01 03 09 \"mycommand\" CC"
                            " 02 03 04 \"name\" 09 C8"
                            " 02 03 03 \"age\" 05 C7"
                            " 02 03 05 \"great\" 07 C9")),
                  hex(out));
    }
    // Dropping the last reference does not destroy the script at once; the finalizer does, and the
    // destructor makes a last flush. `out` is therefore cleared after this pass, so that nothing
    // of the first script can land among the bytes of the second.
    ASSERT_TRUE(Finalizer::run());

    out.clear();
    {
        ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out)));
        script->testUseCommands();
        script->close();
    }
    // Signed numbers are stored zigzag, which doubles a positive value: 19 becomes 38, written 26.
    // The id, five bytes of text, one byte for 19 and eight for the long number add up to 15,
    // hence CF.
    const std::string record = bytes("03 04 \"kuku\" 26 82 8B C9 C2 F8 93 85 6C CF");
    // The definitions precede this record, so just the tail is compared. Without this check a
    // short `out` would make the unsigned subtraction below wrap and substr throw.
    ASSERT_GE(out.size(), record.size());
    EXPECT_EQ(hex(record), hex(out.substr(out.size() - record.size())));
    EXPECT_EQ((std::vector<std::string>{
                  "proc 3 \"mycommand\"",
                  "arg 3 \"name\" 9",
                  "arg 3 \"age\" 5",
                  "arg 3 \"great\" 7",
                  "mycommand \"kuku\" 19 588402324038006",
              }),
              readRecords(out));
}

TEST_F(Framing, RecordLengthsTakeMoreBytesFrom64On) {
    ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out)));
    Command* none = script->defineCommand("none", CommandArgumentsDescription());
    CommandArgumentsDescription oneBlock;
    oneBlock.add(ArgumentType::Data, "block");
    Command* block = script->defineCommand("block", oneBlock);
    // Sends the two definitions out so that they can be dropped; from here on `out` holds just
    // what the next emitCommand adds.
    script->flush();
    out.clear();

    CommandArguments arguments;
    script->emitCommand(none, arguments);
    script->flush();
    EXPECT_EQ("03 C1", hex(out)) << "a command without arguments";

    // A length byte carries six bits of the value, highest group first; 80 marks the first byte
    // and 40 the last, which lets a reader find the field from either end. 63 fits in one byte
    // with both marks, FF. 100 is 1 * 64 + 36, so 81 and then 24 + 40 = 64. 4096 is 64 * 64 and
    // needs three bytes, the middle one without a mark.
    struct Case {
        uint32_t recordBytes;  // id, block length and block
        const char* lengthField;
    } cases[] = {{63, "FF"}, {64, "81 40"}, {100, "81 64"}, {4096, "81 00 40"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordBytes);
        // One byte of id; the block's length takes 1 byte below 128, 2 above.
        uint32_t payload = c.recordBytes - 2;
        // For 4096 the first guess is 4094, whose own length takes two bytes; with 4093 the sum 1
        // + 2 + 4093 is right again.
        if (payload >= 128) --payload;
        std::string data(payload, 'x');
        arguments[0].dataValue = {payload, data.data()};
        out.clear();
        script->emitCommand(block, arguments);
        script->flush();
        // Hex text of n bytes has 3n - 1 characters, so size / 3 + 1 gives n: "81 00 40" has 8
        // characters, and 8 / 3 + 1 = 3.
        ASSERT_EQ(c.recordBytes + std::string(c.lengthField).size() / 3 + 1, out.size());
        EXPECT_EQ(c.lengthField, hex(out.substr(c.recordBytes)));
    }
    script->emitCommand(nullptr, arguments);
    out.clear();
    script->flush();
    EXPECT_EQ("", hex(out)) << "a null command writes nothing";
}

TEST_F(Framing, NullAndEmptyTextsAndBlocks) {
    ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out)));
    Command* command = script->defineCommand(
        "both",
        CommandArgumentsDescription(ArgumentType::String, "text", ArgumentType::Data, "block"));
    script->flush();
    // Kept because readRecords must see the definition before it can decode a record with id 3;
    // each case starts again from these bytes.
    const std::string definitions = out;
    // A null text is written as 80 and an empty one as 00, yet both print as "". A block is
    // written as 80 when its length is zero or its pointer is null, so a length of 5 without a
    // pointer counts as no block. In the last row 1 + 3 + 4 bytes give the length 8, C8.
    struct Case {
        const char* text;
        const void* block;
        uint32_t length;
        const char* record;
        const char* printed;
    } cases[] = {
        {nullptr, nullptr, 0, "03 80 80 C3", "both \"\" (0 bytes) []"},
        {"", "", 0, "03 00 80 C3", "both \"\" (0 bytes) []"},
        {"", nullptr, 5, "03 00 80 C3", "both \"\" (0 bytes) []"},
        {"ab", "\x01\x02\xFF", 3, "03 02 61 62 03 01 02 FF C8",
         "both \"ab\" (3 bytes) [1, 2, 255]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        out = definitions;
        CommandArguments arguments;
        arguments[0].stringValue = c.text;
        arguments[1].dataValue = {c.length, c.block};
        script->emitCommand(command, arguments);
        script->flush();
        EXPECT_EQ(c.record, hex(out.substr(definitions.size())));
        std::vector<std::string> lines = readRecords(out);
        // One line for the command, two for its arguments and one for the record.
        ASSERT_EQ(4u, lines.size());
        EXPECT_EQ(c.printed, lines.back());
    }
    // An empty text comes back as null.
    std::string record = bytes("00");
    _jyx_telva_utl::ByteBlockInputStream in(record.data(), unsigned(record.size()));
    _jyx_telva_v2::binary_db::BinaryReader reader(in);
    Argument argument;
    // The last argument is the stream position that reading must not pass, here the end of the
    // single byte.
    argument.read(reader, ArgumentType::String, record.size());
    EXPECT_EQ(nullptr, argument.stringValue);
}

TEST_F(Framing, EveryTypeRoundTripsAndPrints) {
    // Numbers wider than a byte go out in groups of seven bits, highest first, with 80 set while
    // more follow: 300 is 2 * 128 + 44, so 82 2C. Signed ones are zigzagged first: -300 becomes
    // 599, 4 * 128 + 87, so 84 57. Eight groups hold 56 bits; from 2^56 on, a ninth byte carries
    // eight full bits without a flag, which is why UINT64_MAX ends in FF. The one-byte types are
    // written as they are.
    struct Case {
        ArgumentType type;
        uint64_t bits;  // the value, as the member of its type holds it
        const char* encoded;
        const char* printed;
    } cases[] = {
        {ArgumentType::Char, uint64_t(uint8_t(-5)), "FB", "-5"},
        {ArgumentType::UINT8, 255, "FF", "255"},
        {ArgumentType::INT16, uint64_t(uint16_t(int16_t(-300))), "84 57", "-300"},
        {ArgumentType::INT16, uint64_t(uint16_t(INT16_MIN)), "83 FF 7F", "-32768"},
        {ArgumentType::UINT16, 65535, "83 FF 7F", "65535"},
        {ArgumentType::INT32, uint64_t(uint32_t(INT32_MIN)), "8F FF FF FF 7F", "-2147483648"},
        {ArgumentType::UINT32, 300, "82 2C", "300"},
        {ArgumentType::UINT32, UINT32_MAX, "8F FF FF FF 7F", "4294967295"},
        {ArgumentType::INT64, uint64_t(INT64_MIN), "FF FF FF FF FF FF FF FF FF",
         "-9223372036854775808"},
        {ArgumentType::UINT64, (uint64_t(1) << 56) - 1, "FF FF FF FF FF FF FF 7F",
         "72057594037927935"},
        {ArgumentType::UINT64, uint64_t(1) << 56, "80 C0 80 80 80 80 80 80 00",
         "72057594037927936"},
        {ArgumentType::UINT64, UINT64_MAX, "FF FF FF FF FF FF FF FF FF", "18446744073709551615"},
        {ArgumentType::None, 7, "", ""},
        {ArgumentType(11), 7, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        // The last two rows both print as an empty text, so the type is needed to tell their
        // failures apart.
        SCOPED_TRACE(int(c.type));
        Argument argument;
        // The signed types are set through the unsigned member of the same width; this relies on
        // the members of an argument sharing their storage.
        switch (c.type) {
            case ArgumentType::Char:
                argument.charValue = char(c.bits);
                break;
            case ArgumentType::UINT8:
                argument.uint8Value = uint8_t(c.bits);
                break;
            case ArgumentType::INT16:
            case ArgumentType::UINT16:
                argument.uint16Value = uint16_t(c.bits);
                break;
            case ArgumentType::INT32:
            case ArgumentType::UINT32:
                argument.uint32Value = uint32_t(c.bits);
                break;
            // The 64-bit types come here, and so do None and the unknown type 11. Their 7 must
            // neither be written nor printed.
            default:
                argument.uint64Value = c.bits;
                break;
        }
        // Hides the fixture's `out`, so each case starts with an empty buffer of its own.
        std::string out;
        {
            StringSink sink(&out);
            _jyx_telva_v2::binary_db::BinaryWriter writer(sink);
            argument.emit(writer, c.type);
            writer.flush();
        }
        EXPECT_EQ(c.encoded, hex(out));
        _jyx_telva_utl::StringBuffer text;
        argument.print(text, c.type);
        EXPECT_EQ(c.printed, std::string(text.makeString()));

        _jyx_telva_utl::ByteBlockInputStream in(out.data(), unsigned(out.size()));
        _jyx_telva_v2::binary_db::BinaryReader reader(in);
        Argument back;
        // Clears the full width, so that a type whose read stores fewer bytes, or none, does not
        // leave the rest undefined.
        back.uint64Value = 0;
        back.read(reader, c.type, out.size());
        // Reading must use up exactly the bytes that were written; otherwise the next field of a
        // record would start at the wrong place.
        EXPECT_EQ(out.size(), reader.getAbsolutePosition());
        _jyx_telva_utl::StringBuffer again;
        back.print(again, c.type);
        EXPECT_EQ(c.printed, std::string(again.makeString()));
    }
}

// A reader learns ids and names from the stream, so mapCommand takes the id as given, where
// defineCommand picks a free one. Ids 0 to 2 are built in, which makes 3 the first id to hand out.
TEST_F(Framing, TheReadingSideRebuildsCommands) {
    ObjRef<CommandRegistry> registry(new CommandRegistry());
    registry->checkInvariants();
    EXPECT_EQ(3, registry->nextID());
    EXPECT_STREQ("proc", registry->getCommand(1)->getName().c_str());

    registry->mapCommand(40, "::late");
    Command* late = registry->getCommand(40);
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(late, registry->findCommand("::late"));
    EXPECT_EQ(3, registry->nextID()) << "the id counter is not touched";
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    // The type numbers cycle through 2, 3 and 4. Argument 6 gets 2 + 6 % 3 = 2, which is UINT8,
    // and argument 7, "h", is the last one that fits.
    for (unsigned i = 0; i < 9; ++i) registry->mapArgument(40, names[i], uint8_t(2 + i % 3));
    EXPECT_EQ(8u, late->getArgumentCount()) << "a ninth argument is ignored";
    EXPECT_STREQ("h", late->getArgumentName(7).c_str());
    EXPECT_EQ(ArgumentType::UINT8, late->getArgumentType(6));

    registry->mapArgument(41, "nobody", 2);  // no command: ignored
    EXPECT_EQ(nullptr, registry->getCommand(41));
    for (uint8_t builtIn = 0; builtIn < 3; ++builtIn) registry->mapArgument(builtIn, "extra", 2);
    EXPECT_EQ(0u, registry->getCommand(0)->getArgumentCount()) << "built-ins keep their arguments";
    EXPECT_EQ(2u, registry->getCommand(1)->getArgumentCount());
    EXPECT_EQ(3u, registry->getCommand(2)->getArgumentCount());
    // A second name for a taken id maps to the command already there.
    registry->mapCommand(40, "::other");
    EXPECT_EQ(late, registry->findCommand("::other"));
    registry->checkInvariants();

    // Drops what was mapped from both directions, by id and by name, and leaves the built-in
    // commands in place.
    registry->reset();
    EXPECT_EQ(nullptr, registry->getCommand(40));
    EXPECT_EQ(nullptr, registry->findCommand("::late"));
    EXPECT_EQ(3, registry->nextID());
    registry->checkInvariants();
}

TEST_F(Framing, DefinitionsAreRefusedTwiceAndWhenNoIdIsLeft) {
    ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out)));
    // Takes id 3, so the loop further down starts at 4.
    script->defineCommand("first", CommandArgumentsDescription());
    EXPECT_EQ("Command \"first\" is already defined in this binary script",
              thrownText([&] { script->defineCommand("first", CommandArgumentsDescription()); }));

    // Ids 4 to 255: 252 more commands, then none is free.
    for (unsigned i = 4; i < 256; ++i) {
        Command* command =
            script->defineCommand(("c" + std::to_string(i)).c_str(), CommandArgumentsDescription());
        // The first pass also shows that the refused duplicate used up no id: otherwise "c4" would
        // get 5.
        ASSERT_EQ(i, command->getID());
    }
    EXPECT_EQ(
        "Command \"one too many\" cannot be defined: every command id of this binary script is "
        "taken",
        thrownText([&] { script->defineCommand("one too many", CommandArgumentsDescription()); }));
    // The id is a single byte, so a counter running past 255 could come round to 0 and replace the
    // built-in command there.
    EXPECT_STREQ("quit", script->getCommand(0)->getName().c_str()) << "id 0 stays quit's";
    script->checkInvariants();
}

TEST_F(Framing, NextIdFillsGapsFromTheBottom) {
    ObjRef<CommandRegistry> registry(new CommandRegistry());
    // Ids taken by the reading side leave gaps that later definitions fill.
    registry->mapCommand(3, "x");
    registry->mapCommand(5, "y");
    EXPECT_EQ(4, registry->nextID()) << "slot 3 taken: the first free id";
    // With 4 registered, the next candidate 5 is already mapped to "y", so the search goes on to
    // 6.
    registry->registerCommand(new Command(4, "z", CommandArgumentsDescription()));
    EXPECT_EQ(6, registry->nextID()) << "registering moved the counter to 6";
}

TEST_F(Framing, CloseReportsAFailedFlushAndEndsTheScript) {
    ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out, &failing)));
    Command* command = script->testDefineCommand();
    // Set after the definition, whose records are still in the buffer; close is thus the first to
    // meet the failing sink.
    failing = true;
    EXPECT_EQ("BinaryWriter failed", thrownText([&] { script->close(); }));
    // The script counts as closed although close threw, so the second call returns without trying
    // the flush again.
    EXPECT_TRUE(script->isClosed());
    EXPECT_EQ("", hex(out));
    EXPECT_EQ("no exception", thrownText([&] { script->close(); })) << "closed once";
    CommandArguments arguments;
    arguments[0].stringValue = "late";
    EXPECT_EQ("BinaryWriter failed", thrownText([&] { script->emitCommand(command, arguments); }));
    EXPECT_EQ("BinaryWriter failed",
              thrownText([&] { script->defineCommand("later", CommandArgumentsDescription()); }));
    // The refused definition must not leave its name behind, or the registry would know a command
    // that the stream does not define.
    EXPECT_EQ(nullptr, script->findCommand("later"));
}

// A plain function, as the hook takes a function pointer; it turns a report to the debugger into a
// failure of the running test.
void recordReport(const char* message) { ADD_FAILURE() << "debugger report: " << message; }

TEST_F(Framing, DestructionNeverThrows) {
    // A failing last flush in the destructor, run by the finalizer: nothing
    // escapes (an exception would be reported to the debugger hook).
    auto previous = _jyx_telva_utl::Debugger::setUserBreakpointHook(&recordReport);
    {
        ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out, &failing)));
        script->testUseCommands();
        // Switched before the reference goes away, so the records of testUseCommands are still
        // waiting when the destructor flushes.
        failing = true;
    }
    // The destructor runs here, so the hook must still be installed at this point.
    EXPECT_TRUE(Finalizer::run());
    EXPECT_EQ("", hex(out));
    // The hook is shared by the whole program; the earlier one goes back so that later tests do
    // not report through this one.
    _jyx_telva_utl::Debugger::setUserBreakpointHook(previous);
}

TEST_F(Framing, TheDestructorReportsALostFlushOnTheDebugStream) {
    // This style starts the test program anew for the child, so no earlier test has already fixed
    // the debug stream there. The child sets its environment before it touches a script, loses a
    // flush as in the test above, and exits with 0 to show that the failure was reported without
    // ending the program. The expected text is matched against the child's error stream.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process the debug stream is chosen at its first use: the
    // error stream, with TELVA_DEBUG_INVOKER=1.
    EXPECT_EXIT(
        {
            unsetenv("V2_DEBUG_STREAM");
            setenv("TELVA_DEBUG_INVOKER", "1", 1);
            std::string out;
            bool failing = false;
            {
                ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out, &failing)));
                script->testUseCommands();
                failing = true;
            }
            Finalizer::run();
            exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Binary script: the last flush failed, the records not yet written are lost\n"
        "BinaryWriter failed");
}

}  // namespace
