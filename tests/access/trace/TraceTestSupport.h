// Shared fixture of the trace tests: the value-access fixture (a memory image
// mapped below 2 GiB, the test layout of the SystemC classes, a Tcl
// interpreter) with a trace recorder writing a wave database and a binary
// script into a throw-away folder, small traced objects over the image, and
// the readers of both files: every test reads its events back from what was
// written (texts, bit sets and logic sets through the wave database's string
// store).
#ifndef TESTS_ACCESS_TRACE_TRACETESTSUPPORT_H
#define TESTS_ACCESS_TRACE_TRACETESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "access/AccessTestSupport.h"
#include "access/trace/Trace.h"
#include "binary_script/ScriptReader.h"
#include "common/TraceRecorder.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "support/TempDir.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"
#include "utl/StringBuffer.h"
#include "wave_db/DbDatabaseMapping.h"
#include "wave_db/DbInputIterator.h"
#include "wave_db/DbTrack.h"

namespace trace_test {

using namespace access_test;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::trace_probe::TracedObject;
using _jyx_telva_v2::trace_probe::TraceRecorder;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;
using _jyx_telva_v2::wave_db::DbOutDatabasePair;
namespace trace = _jyx_telva_v2::access::trace;
namespace wave_db = _jyx_telva_v2::wave_db;

// How a track's values read back from the wave database.
enum class Stored {
    kNumber,  // the value's bytes, most significant first, in hex
    kText,    // the string at the reference, quoted
    kBits,    // the bit set at the reference, most significant bit first
    kLogic,   // the logic set at the reference, most significant value first
};

// Collects events as "TIME VALUE" lines ("TIME unknown"), leaving out the
// initial event every track starts with (time -10).
class EventLines : public wave_db::DbEventConsumer {
  public:
    EventLines(wave_db::impl::DbDatabaseMapping& mapping, uint32_t size, Stored kind)
        : mapping(mapping), size(size), kind(kind) {}
    void append(int64_t time, const void* value) override {
        if (time == -10) return;
        std::string text = std::to_string(time) + " ";
        if (value == nullptr) {
            lines.push_back(text + "unknown");
            return;
        }
        const unsigned char* bytes = static_cast<const unsigned char*>(value);
        if (kind == Stored::kNumber) {
            char hex[3];
            for (uint32_t i = 0; i < size; ++i) {
                std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
                text += hex;
            }
            lines.push_back(text);
            return;
        }
        // An 8-byte reference, most significant byte first.
        uint64_t reference = 0;
        for (uint32_t i = 0; i < 8 && i < size; ++i) reference = reference << 8 | bytes[i];
        if (kind == Stored::kText) {
            _jyx_telva_utl::String s;
            if (!mapping.readString(int64_t(reference), s)) {
                lines.push_back(text + "(unreadable)");
            } else {
                lines.push_back(text +
                                (s.isNull() ? "(null)" : "\"" + std::string(s.c_str()) + "\""));
            }
        } else if (kind == Stored::kBits) {
            const _jyx_telva_utl::BitSet set = mapping.fetchBitSet(int64_t(reference));
            for (unsigned i = set.getBitCount(); i-- > 0;)
                text += (set.getBits()[i / 8] >> (i % 8)) & 1 ? '1' : '0';
            lines.push_back(text);
        } else {
            const _jyx_telva_utl::ScLogicSet set = mapping.fetchScLogicSet(int64_t(reference));
            for (unsigned i = set.getValueCount(); i-- > 0;)
                text += _jyx_telva_utl::ScLogicSet::valueToChar(set.getValue(i));
            lines.push_back(text);
        }
    }

    std::vector<std::string> lines;

  private:
    wave_db::impl::DbDatabaseMapping& mapping;
    uint32_t size;
    Stored kind;
};

class TraceTest : public AccessTest {
  protected:
    void SetUp() override {
        AccessTest::SetUp();
        wavePath = dir.path("trace.wave");
        scriptPath = dir.path("trace.script");
        recorder.reset(new TraceRecorder(wavePath, scriptPath));
    }
    void TearDown() override {
        recorder.reset();
        types.reset();
        AccessTest::TearDown();
    }

    // Records without one of the writers from here on (a new recorder).
    void recordInto(bool wave, bool script) {
        recorder.reset();
        recorder.reset(new TraceRecorder(wave ? wavePath : "", script ? scriptPath : ""));
    }

    // A traced object of access type `code` at `address` (no type).
    TracedObject* object(const char* name, Accessible::AccessType code, uint32_t address,
                         int32_t tlmKind = 4) {
        auto* o = keep(new TracedObject(
            String(name), keep(new LambdaAndType(at(address), TypePointer())), tlmKind));
        o->setAccessType(code);
        return o;
    }
    // A traced object of a type of `types` at `address`, classified by it.
    TracedObject* typed(const char* name, const char* type, uint32_t address, int32_t tlmKind = 4) {
        _jyx_telva_v2::types::SetCurrentTypesData bind(types->data());
        return keep(new TracedObject(String(name), TypePointer(types->data(), String(type)),
                                     address, tlmKind));
    }
    // The types of the tests that need some (made on first use).
    TypesBuilder& builder() {
        if (!types) types.reset(new TypesBuilder);
        return *types;
    }

    // A class `name` (visible as `visible`) of 4 bytes with its member "v"
    // an int array, as ac_int and ac_fixed are; declares the array first.
    void acType(const char* name, const char* visible) {
        TypesBuilder& b = builder();
        if (!acDeclared) {
            b.builtin(Type::kInt, "i", 4);
            b.array("A1_i", "i", 0, 0);
            acDeclared = true;
        }
        b.compound(Type::kStruct, name, visible, 4).field("v", "A1_i", 0).done();
    }

    // Adds the object's trace to the recorder; its number.
    int traced(TracedObject* o) {
        const int number = recorder->add(*o);
        EXPECT_GE(number, 0) << "no trace for " << o->getSimpleVisibleName().c_str();
        return number;
    }

    // Closes the recorder's files (once).
    void finish() {
        if (recorder) recorder->close();
    }

    // The events of the wave database's track `descriptor` ("no track" when
    // there is none); closes the files first.
    std::vector<std::string> wave(const std::string& descriptor, Stored kind = Stored::kNumber) {
        finish();
        wave_db::impl::DbDatabaseMapping mapping(wavePath.c_str(),
                                                 _jyx_telva_utl::filedb::FileDbAccess::ReadOnly);
        auto record = mapping.getHandleByDescriptor(String(descriptor.c_str()));
        if (!record) return {"no track"};
        const wave_db::DbTrack track(record.get(), mapping.readingFlags);
        record.reset();
        waveSize = track.dataSize;
        wave_db::DbInputIterator it(&mapping, track);
        EventLines lines(mapping, track.dataSize, kind);
        it.getEvent(lines);
        while (it.goNext(lines)) {
        }
        return lines.lines;
    }

    // The records of the binary script after its definitions, as
    // v2_binary_script dump prints them; closes the files first.
    std::vector<std::string> script() {
        finish();
        _jyx_telva_pure_zlib::racf::ContentStream content(scriptPath);
        EXPECT_EQ("", content.getError());
        _jyx_telva_v2::binary_script::ScriptReader reader(content, content.getLength());
        std::vector<std::string> lines;
        try {
            while (reader.readNext()) {
                _jyx_telva_utl::StringBuffer out;
                reader.printRecord(out);
                std::string line = out.makeString();
                if (line.rfind("proc ", 0) == 0 || line.rfind("arg ", 0) == 0) continue;
                lines.push_back(line);
            }
        } catch (Exception* e) {
            lines.push_back("ERROR " + std::string(e->toOneLine().c_str()));
        }
        return lines;
    }

    testsupport::TempDir dir;
    std::string wavePath, scriptPath;
    std::unique_ptr<TraceRecorder> recorder;
    std::unique_ptr<TypesBuilder> types;
    uint32_t waveSize = 0;  // the data size of the track wave() read last
    bool acDeclared = false;
};

// Lines for EXPECT_EQ of vectors.
inline std::vector<std::string> lines(std::initializer_list<const char*> texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

}  // namespace trace_test

#endif  // TESTS_ACCESS_TRACE_TRACETESTSUPPORT_H
