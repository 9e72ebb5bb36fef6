// The reading side on damaged streams: every damage is reported with the
// position of its record, forwards and backwards, and nothing is allocated
// for a length the stream cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "binary_script/ScriptReader.h"

namespace {

using namespace _jyx_telva_v2::binary_script;
using namespace script_test;

class DamagedStreams : public ObjectsTest {
  protected:
    // The definition of "c" (id 3): n uint32, s string, d data.
    std::string definitions() {
        std::string out;
        {
            ObjRef<OutputBinaryScript> script(new OutputBinaryScript(sinkInto(&out)));
            CommandArgumentsDescription description(ArgumentType::UINT32, "n", ArgumentType::String,
                                                    "s");
            description.add(ArgumentType::Data, "d");
            script->defineCommand("c", description);
            script->close();
        }
        EXPECT_TRUE(Finalizer::run());
        return out;
    }
};

// "@k" in `text` stands for the byte position base + k.
std::string at(std::string text, uint64_t base) {
    for (size_t i; (i = text.find('@')) != std::string::npos;) {
        size_t end = i + 1;
        while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) ++end;
        text.replace(i, end - i,
                     std::to_string(base + std::stoull(text.substr(i + 1, end - i - 1))));
    }
    return text;
}

TEST_F(DamagedStreams, Table) {
    const std::string prefix = definitions();
    const std::vector<std::string> prefixLines = {"proc 3 \"c\"", "arg 3 \"n\" 6", "arg 3 \"s\" 9",
                                                  "arg 3 \"d\" 10"};
    struct Row {
        const char* name;
        const char* records;             // after the definitions
        std::vector<std::string> lines;  // read before the damage, after the definitions
        const char* error;               // forwards; "" for none
        // Backwards: the records read before the damage and where it is
        // met; by default none and at the end of the stream.
        unsigned backwardRecords = 0;
        const char* backwardError = nullptr;
    } rows[] = {
        {"a sound record", "03 05 02 61 62 03 01 02 03 C9", {"c 5 \"ab\" (3 bytes) [1, 2, 3]"}, ""},
        {"quit", "00 C1", {"quit"}, ""},
        {"no record", "", {}, ""},
        {"cut inside a number", "03 82", {}, "Record at byte @0 / Read failed"},
        {"cut inside a 64-bit length", "03 05 80 80 81", {}, "Record at byte @0 / Read failed"},
        {"cut before the length", "03 05 80 80", {}, "Record at byte @0 / Read failed"},
        {"a text longer than the rest", "03 05 64 61 62 C9", {}, "Record at byte @0 / Read failed"},
        {"a 4 GiB data length",
         "03 05 00 8F FF FF FF 7F 01 02 CA",
         {},
         "Record at byte @0 / Read failed"},
        {"a wrong trailing length",
         "03 05 02 61 62 03 01 02 03 C8",
         {},
         "Record at byte @0 / The record length says 8 bytes but 9 were read"},
        {"a length without its first flag",
         "03 05 80 80 09",
         {},
         "Record at byte @0 / Malformed record length"},
        {"a first flag inside the length",
         "03 05 80 80 81 80 44",
         {},
         "Record at byte @0 / Malformed record length"},
        {"an undefined id", "09 C1", {}, "Record at byte @0 / Command id 9 is not defined"},
        {"a command used before its definition",
         "04 C1 01 04 04 \"late\" C7",
         {},
         "Record at byte @0 / Command id 4 is not defined",
         1,
         "Record ending at byte @2 / Command id 4 is not defined"},
        {"damage after a sound record",
         "03 05 80 80 C4 03 05 80 80 C5",
         {"c 5 \"\" (0 bytes) []"},
         "Record at byte @5 / The record length says 5 bytes but 4 were read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string stream = prefix + bytes(row.records);
        std::vector<std::string> expected = prefixLines;
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        const bool damaged = *row.error != '\0';
        if (damaged) expected.push_back("ERROR " + at(row.error, prefix.size()));
        std::vector<std::string> forwards = readRecords(stream);
        EXPECT_EQ(expected, forwards);

        std::vector<std::string> backwards = readRecords(stream, true);
        if (damaged) {
            ASSERT_EQ(row.backwardRecords + 1, backwards.size());
            const std::string error =
                row.backwardError != nullptr
                    ? at(row.backwardError, prefix.size())
                    : "Record ending at byte " + std::to_string(stream.size()) + " / ";
            EXPECT_EQ(0u, backwards.back().find("ERROR " + error)) << backwards.back();
        } else {
            std::reverse(backwards.begin(), backwards.end());
            EXPECT_EQ(expected, backwards);
        }
    }
}

TEST_F(DamagedStreams, BackwardOnlyDamage) {
    struct Row {
        const char* name;
        const char* stream;
        const char* error;
    } rows[] = {
        {"a length reaching before the start", "FF",
         "Record ending at byte 1 / The record length 63 reaches before the start of the stream"},
        {"a last byte without the last flag", "00 C1 00 81",
         "Record ending at byte 4 / Malformed record length"},
        {"fields that end before the length", "00 05 C2",
         "Record ending at byte 3 / Malformed record length"},
        {"fields that run into the length", "00 C1 01 03 C2",
         "Record ending at byte 5 / Read failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> backwards = readRecords(bytes(row.stream), true);
        ASSERT_FALSE(backwards.empty());
        EXPECT_EQ(std::string("ERROR ") + row.error, backwards.back());
    }
}

TEST_F(DamagedStreams, ALengthIsCheckedBeforeAnythingIsAllocated) {
    // A text of 2^32 - 1 bytes claimed by a 16-byte stream; with the limit at
    // the record the reader refuses it before it asks for memory (a sanitizer
    // build would also report an allocation of that size).
    std::string stream = bytes("8F FF FF FF 7F \"short text\" 00");
    _jyx_telva_utl::ByteBlockInputStream in(stream.data(), unsigned(stream.size()));
    _jyx_telva_v2::binary_db::BinaryReader reader(in);
    Argument argument;
    EXPECT_EQ("Read failed",
              thrownText([&] { argument.read(reader, ArgumentType::String, stream.size()); }));
    EXPECT_EQ(nullptr, argument.stringValue);
    reader.goToReadPosition(0);
    EXPECT_EQ("Read failed",
              thrownText([&] { argument.read(reader, ArgumentType::Data, stream.size()); }));
    EXPECT_EQ(nullptr, argument.dataValue.bytes);
    EXPECT_EQ(0u, argument.dataValue.length);

    // A failure in a later slot releases the earlier ones (a sanitizer build
    // reports a leak otherwise).
    ObjRef<CommandRegistry> registry(new CommandRegistry());
    registry->mapCommand(3, "c");
    registry->mapArgument(3, "s", uint8_t(ArgumentType::String));
    registry->mapArgument(3, "d", uint8_t(ArgumentType::Data));
    registry->mapArgument(3, "n", uint8_t(ArgumentType::UINT64));
    std::string record = bytes("02 61 62 02 01 02 FF");
    _jyx_telva_utl::ByteBlockInputStream recordIn(record.data(), unsigned(record.size()));
    _jyx_telva_v2::binary_db::BinaryReader recordReader(recordIn);
    CommandArguments arguments;
    EXPECT_EQ("Read failed", thrownText([&] {
                  registry->getCommand(3)->readArguments(recordReader, arguments, record.size());
              }));
}

}  // namespace
