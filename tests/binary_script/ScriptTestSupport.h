// Helpers of the binary script tests: streams in memory, hexadecimal
// dumps, records read back as the lines the dump tool prints, and a
// fixture that runs the finalizer around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "binary_script/BinaryScript.h"
#include "binary_script/ScriptReader.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"

namespace script_test {

using _jyx_telva_object::CollectQueue;
using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::Exception;
using _jyx_telva_v2::binary_script::ScriptReader;

// Appends what is written to a string of the test; refuses every write
// while `*failing` is set.
class StringSink : public _jyx_telva_utl::OutputStream {
  public:
    explicit StringSink(std::string* bytes, const bool* failing = nullptr)
        : bytes(bytes), failing(failing) {}
    unsigned write(const char* data, unsigned len) override {
        if (failing != nullptr && *failing) return 0;
        bytes->append(data, len);
        return len;
    }

  private:
    std::string* bytes;
    const bool* failing;
};

// A new stream holder over a StringSink.
inline _jyx_telva_v2::binary_script::OutputBinaryScript::StreamHolder* sinkInto(
    std::string* bytes, const bool* failing = nullptr) {
    return new _jyx_telva_v2::binary_script::OutputBinaryScript::StreamHolder(
        new StringSink(bytes, failing));
}

// "01 03 0A" for the bytes 1, 3, 10.
inline std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The bytes of a text of hexadecimal pairs separated by spaces; quoted
// parts ("abc") stand for their characters.
inline std::string bytes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text[i] == '"') {
            size_t close = text.find('"', i + 1);
            out += text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            out += char(std::stoi(text.substr(i, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// The text of the exception that `f` throws (lines joined by " / "), or
// "no exception".
template <class F>
std::string thrownText(F f) {
    try {
        f();
    } catch (Exception* e) {
        std::string text;
        for (const auto& line : *e) {
            if (!text.empty()) text += " / ";
            text += line.isNull() ? "" : line.c_str();
        }
        return text;
    }
    return "no exception";
}

// The last record of `reader` as the dump tool prints it.
inline std::string printed(const ScriptReader& reader) {
    _jyx_telva_utl::StringBuffer out;
    reader.printRecord(out);
    return out.makeString();
}

// Every record of `stream` (its bytes up to `end`) as printed lines,
// forwards or backwards; a damage ends the list with "ERROR " and its text.
inline std::vector<std::string> readRecords(_jyx_telva_utl::DirectAccessInputStream& stream,
                                            uint64_t end, bool backward = false) {
    std::vector<std::string> lines;
    ScriptReader reader(stream, end);
    std::string error = thrownText([&] {
        if (backward) {
            reader.startBackward();
            while (reader.readPrevious()) lines.push_back(printed(reader));
        } else {
            while (reader.readNext()) lines.push_back(printed(reader));
        }
    });
    if (error != "no exception") lines.push_back("ERROR " + error);
    return lines;
}

inline std::vector<std::string> readRecords(const std::string& stream, bool backward = false) {
    _jyx_telva_utl::ByteBlockInputStream in(stream.data(), unsigned(stream.size()));
    return readRecords(in, stream.size(), backward);
}

// Runs the finalizer before and after each test, so that objects of the
// model made by a test are destroyed within it.
class ObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CollectQueue::singleton();
        ASSERT_TRUE(Finalizer::run());
    }
    void TearDown() override {
        EXPECT_TRUE(Finalizer::run());
        EXPECT_EQ(0u, Finalizer::getQueueLength());
    }
};

}  // namespace script_test
