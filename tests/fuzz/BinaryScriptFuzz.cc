// Fuzz target: the binary script's reading side (binary_script/ScriptReader.h
// with the helpers of binary_script/BinaryScript.h) over a raw record stream.
//
// Input: the uncompressed bytes of a stream. It is read forwards up to its
// end or its first damage, then backwards. Promises: no crash, no leak, no
// allocation beyond what the input holds (the fuzzer's memory limit), a
// damage reported with its record's position; and when the forward walk
// reads every record of a stream whose definitions all stand at its start,
// the backward walk reads the same records in the opposite order.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FuzzTarget.h"
#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "binary_script/ScriptReader.h"
#include "object/Finalizer.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "utl/BitSet.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"

namespace racf = _jyx_telva_pure_zlib::racf;

using _jyx_telva_utl::Exception;
using _jyx_telva_v2::binary_script::CommandRegistry;
using _jyx_telva_v2::binary_script::ScriptReader;

namespace {

struct Walk {
    std::vector<std::pair<uint64_t, std::string>> records;
    bool complete = false;
    bool lateDefinition = false;  // a definition after another record
};

std::string printed(const ScriptReader& reader) {
    _jyx_telva_utl::StringBuffer out;
    reader.printRecord(out);
    return out.makeString();
}

// Whether an exception's first line names a record.
bool namesARecord(const Exception& e) {
    const char* first = e.empty() || e.front().isNull() ? "" : e.front().c_str();
    return std::strncmp(first, "Record at byte ", 15) == 0 ||
           std::strncmp(first, "Record ending at byte ", 22) == 0;
}

Walk walk(const uint8_t* data, size_t size, bool backward) {
    Walk result;
    _jyx_telva_utl::ByteBlockInputStream in(data, unsigned(size));
    ScriptReader reader(in, size);
    bool other = false;
    try {
        if (backward) reader.startBackward();
        while (backward ? reader.readPrevious() : reader.readNext()) {
            const auto& record = reader.getRecord();
            V2_FUZZ_CHECK(record.position < record.end && record.end <= size);
            const uint8_t id = record.command->getID();
            const bool definition = id == CommandRegistry::kProcID || id == CommandRegistry::kArgID;
            if (definition && other) result.lateDefinition = true;
            if (!definition) other = true;
            result.records.emplace_back(record.position, printed(reader));
        }
        result.complete = true;
    } catch (Exception* e) {
        V2_FUZZ_CHECK(namesARecord(*e));
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    {
        Walk forwards = walk(data, size, false);
        Walk backwards = walk(data, size, true);
        if (forwards.complete && !forwards.lateDefinition) {
            V2_FUZZ_CHECK(backwards.complete);
            V2_FUZZ_CHECK(backwards.records.size() == forwards.records.size());
            const size_t n = forwards.records.size();
            for (size_t i = 0; i < n; ++i)
                V2_FUZZ_CHECK(backwards.records[n - 1 - i] == forwards.records[i]);
        }
    }
    // The registries and commands are objects of the model.
    _jyx_telva_object::Finalizer::run();
    return 0;
}

// ---------------------------------------------------------------- seeds

namespace {

using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;

// A recording made by `write`, read back from its compressed file.
template <class F>
std::string recording(const testsupport::TempDir& dir, const std::string& name, F write) {
    std::string path = dir.path(name);
    uint64_t time = 0, deltas = 0, current = 0;
    {
        _jyx_telva_object::ObjRef<DbOutDatabaseBinaryScript> writer(
            new DbOutDatabaseBinaryScript(path.c_str(), time, deltas, current));
        write(*writer, time, deltas);
        writer->close();
    }
    _jyx_telva_object::Finalizer::run();
    return racf::Reader(path).readFrom(0);
}

}  // namespace

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    testsupport::TempDir dir;
    std::vector<Seed> seeds;
    seeds.push_back({"vocabulary",
                     recording(dir, "a", [](DbOutDatabaseBinaryScript&, uint64_t&, uint64_t&) {})});
    seeds.push_back(
        {"values",
         recording(dir, "b", [](DbOutDatabaseBinaryScript& w, uint64_t& time, uint64_t& deltas) {
             uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
             for (unsigned size : {0u, 1u, 2u, 3u, 4u, 8u, 9u}) {
                 time += 7;
                 w.addEvent((unsigned long)size + 1, bytes, size);
                 w.addEventAt((unsigned long)size + 200, bytes, size, 3);
             }
             ++deltas;
             w.addStringEvent(1ul, "text");
             w.addBitSetEvent(2ul, _jyx_telva_utl::BitSet(13, 0x1abc));
             w.addScLogicSetEvent(3ul, _jyx_telva_utl::ScLogicSet(5));
             w.endOfSimulation(time);
         })});
    seeds.push_back(
        {"kernel", recording(dir, "c", [](DbOutDatabaseBinaryScript& w, uint64_t& time, uint64_t&) {
             static char objects[4];
             auto* process = reinterpret_cast<const DbOutDatabaseBinaryScript::Process*>(objects);
             auto* event = reinterpret_cast<const DbOutDatabaseBinaryScript::Event*>(objects + 1);
             w.initializeProcess(process, "top.p", {event});
             w.processResumed(process, true, false);
             w.processSuspendedTimeEventVectorOr(time, {event, event});
             uint64_t later = 1000;
             w.eventTrigger(event, later);
             w.stackIP({objects, objects + 2});
             time = 5;
             w.addStartTransactionEvent(4ul, 5, true, 64, 77);
             w.addEndTransactionEvent(4ul, 9, 77);
             w.markDatabaseTrackAsTraced("a", "b");
         })});
    return seeds;
}
