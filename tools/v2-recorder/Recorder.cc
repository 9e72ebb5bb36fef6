/*
 * Replays a stream of records into a trace script. Recorder::run pulls records from the reader and
 * hands each to take(), which checks the order (start, paths, declarations, then the rest) and
 * answers an empty string to go on or a message that ends the recording. Object bytes are copied
 * into a process-wide shadow at the very addresses they had in the traced program, so that traces
 * can read them through ordinary pointers. The first declaration opens the script, and finish()
 * closes it however the run ended.
 */
#include "v2-recorder/Recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "access/Light.h"
#include "common/ProbeSetup.h"
#include "common/TraceRecorder.h"
#include "debuggee/MemoryImage.h"
#include "lambda/LambdaKinds.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"
#include "utl/Exception.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace recorder {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// ------------------------------------------------------------ the shadow

namespace {

// The shadow's bytes that records gave, [start, end) by start, merged; and
// the pages mapped for them.
struct Shadow {
    // The ranges neither overlap nor touch, since putInShadow joins those that do; heldInShadow
    // relies on this to look at one range only.
    std::map<uint32_t, uint32_t> held;
    std::set<uint64_t> pages;
};

// Allocated once and never destroyed, so it stays usable while other statics are torn down. Every
// Recorder in the process shares it.
Shadow& shadow() {
    static auto* one = new Shadow;
    return *one;
}

// trace::Access::heldFrom over the shadow.
uint32_t heldInShadow(uint32_t address) {
    const auto& held = shadow().held;
    // The range that could hold the address is the last one starting at or before it, just ahead
    // of upper_bound. With [0x1000, 0x1010) held, 0x100c gives 4 and 0x1010 gives 0.
    auto after = held.upper_bound(address);
    if (after == held.begin()) return 0;
    --after;
    return address < after->second ? after->second - address : 0;
}

uint64_t pageSize() {
    static const uint64_t size = uint64_t(sysconf(_SC_PAGESIZE));
    return size;
}

// The lowest address this process may map (vm.mmap_min_addr; 64 KiB when it
// cannot be read), rounded up to a page.
uint64_t lowestShadowable() {
    static const uint64_t lowest = [] {
        std::ifstream setting("/proc/sys/vm/mmap_min_addr");
        uint64_t value = 0;
        if (!(setting >> value)) value = 0x10000;
        // Rounds up: with 4096-byte pages, 1000 becomes 4096 and 65536 stays as it is.
        return (value + pageSize() - 1) / pageSize() * pageSize();
    }();
    return lowest;
}

// Copies `bytes` to `address` in the shadow, mapping the pages first.
// Throws an Exception when a page cannot be mapped.
void putInShadow(uint32_t address, const std::string& bytes) {
    // Callers check shadowable() first, which keeps the range within the mappable addresses and
    // its end within 32 bits.
    if (bytes.empty()) return;
    Shadow& s = shadow();
    const uint64_t end = uint64_t(address) + bytes.size();
    // Begins at the page holding the first byte. With 4 KiB pages, 8 bytes at 0x10ffc need the
    // pages 0x10000 and 0x11000.
    for (uint64_t page = address / pageSize() * pageSize(); page < end; page += pageSize()) {
        if (s.pages.count(page) != 0) continue;
        debuggee::mapFreshMemory(uint32_t(page), size_t(pageSize()), "the shadow of the run");
        // Entered only after the mapping succeeded, so a page whose mapping threw is not taken for
        // mapped later.
        s.pages.insert(page);
    }
    std::memcpy(reinterpret_cast<void*>(uintptr_t(address)), bytes.data(), bytes.size());
    // Merge [address, end) into the held ranges.
    uint64_t start = address, stop = end;
    // Only the last range starting at or before the address can reach it from below. Using >=
    // joins touching ranges as well: [0x100, 0x110) and new bytes [0x110, 0x120) become [0x100,
    // 0x120).
    auto it = s.held.upper_bound(address);
    if (it != s.held.begin()) {
        auto before = std::prev(it);
        if (before->second >= start) {
            start = before->first;
            stop = std::max<uint64_t>(stop, before->second);
            it = s.held.erase(before);
        }
    }
    // Absorbs the ranges that start inside the new one or right at its end; stop may grow on the
    // way and so take in further ones.
    while (it != s.held.end() && it->first <= stop) {
        stop = std::max<uint64_t>(stop, it->second);
        it = s.held.erase(it);
    }
    s.held[uint32_t(start)] = uint32_t(stop);
    access::trace::Access::heldFrom = heldInShadow;
}

// A socket pair recorded by a TLM tracer: named as the session's
// namespace names the tracer's socket pair ("TRACER=>", under the socket
// pairs' root of the design), so that the converter and the viewers find
// its track by the descriptor the session gives.
class TracerSocketPair : public trace_probe::TracedObject {
  public:
    // Accessible is a virtual base, so this most derived class has to initialize it itself. A
    // tracer named "bus" gets the name "bus=>".
    TracerSocketPair(const String& tracer, const types::LambdaAndType* path, int32_t tlmKind)
        : Accessible(path),
          TracedObject(String((std::string(tracer.c_str()) + "=>").c_str()), path, tlmKind) {}
    _jyx_telva_tcl::utl::TclObject& pushDescriptorElements(
        _jyx_telva_tcl::utl::TclObject& list) const override {
        using _jyx_telva_tcl::utl::TclObject;
        list << TclObject::listOf({"a", "Design"})
             << TclObject::listOf({"x", "_socket_pairs_root_"})
             << TclObject::listOf({"x", getSimpleVisibleName()});
        return list;
    }
};

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

}  // namespace

// The end is exclusive and may equal kMappedEnd. It is summed in 64 bits, because 0xfffffff0 plus
// 0x20 would wrap to a small address in 32 and pass the check.
bool shadowable(uint32_t address, uint32_t size) {
    const uint64_t end = uint64_t(address) + size;
    return address >= lowestShadowable() && end <= trace_probe::kMappedEnd;
}

// ------------------------------------------------------------ the recorder

Recorder::Recorder(std::ostream& errors, int answers) : errors(errors), answers(answers) {}

// After run() this finds no recorder and does nothing; it matters when run() was never called or
// did not get to its end. An exception leaving a destructor would terminate the process, hence the
// catch.
Recorder::~Recorder() {
    try {
        finish();
    } catch (Exception*) {
        // Destruction cannot report; run() is the place to learn of it.
    }
}

// Answers true only when the stream ended after a whole record, each record was accepted and the
// script closed without an exception. Whatever was recorded before a failure is kept.
bool Recorder::run(RecordReader& reader) {
    bool followed = true;
    Record record;
    RecordReader::Status status;
    while ((status = reader.next(record)) == RecordReader::kRecord) {
        std::string why;
        try {
            why = take(record);
        } catch (Exception* e) {
            why = std::string(e->toOneLine().c_str());
        }
        if (!why.empty()) {
            errors << why << " (the record at byte " << reader.offset()
                   << "); the recording ends there\n";
            followed = false;
            break;
        }
        // Counts accepted records only; a refused one has left the loop by now.
        ++taken;
    }
    // Skipped when a record was refused, as that has been reported already and the reader's status
    // is still kRecord.
    if (followed && status != RecordReader::kFinished) {
        errors << reader.why() << "; the recording ends at the last whole record\n";
        followed = false;
    }
    // Runs after a failure too, so that the script is closed in either case.
    try {
        finish();
    } catch (Exception* e) {
        errors << std::string(e->toOneLine().c_str()) << "\n";
        followed = false;
    }
    return followed;
}

// Answers "" when the stream can go on, else the reason to stop. Problems that concern a single
// track or a stray piece of memory are written to errors instead, and still answer "".
std::string Recorder::take(const Record& record) {
    // State 1 means that no start record has come yet. The payload must be exactly 12 bytes: the
    // 8-byte mark, then a little-endian version.
    if (state == 1) {
        if (record.kind != kStart) return "the stream does not begin with a start record";
        if (record.payload.size() != 12 || record.payload.compare(0, 8, kStartMagic, 8) != 0)
            return "a start record without its mark";
        uint32_t version = 0;
        for (int i = 3; i >= 0; --i)
            version = (version << 8) | uint8_t(record.payload[size_t(8 + i)]);
        if (version != kVersion)
            return "a stream of version " + std::to_string(version) + " (this recorder reads " +
                   std::to_string(kVersion) + ")";
        state = 2;
        return "";
    }
    // The kinds handled in this switch return from it, because they do not refer to a track
    // declared earlier. What falls out of it needs a valid track and moves the time.
    switch (record.kind) {
        case kStart:
            return "a second start record";
        case kPath:
            // The first declaration opens the script in the directory and looks its type up, so
            // paths must be settled before it.
            if (recorder != nullptr) return "a path after the first declaration";
            if (record.track == kSimulationDirectoryPath) {
                directory = record.payload;
            } else if (record.track == kTypesDatabasePath) {
                types = record.payload;
                // Cleared before reading, so that an empty path or a failed read leaves no
                // database from an earlier record in use.
                typesData = nullptr;
                // A types database that cannot be read leaves every track
                // unrecorded (each declaration says so); the stream goes on.
                if (!types.empty()) {
                    try {
                        typesData = types::TypesData::read(types.c_str());
                        tools::setSystemCLayout(typesData);
                    } catch (Exception* e) {
                        errors << types << ": " << std::string(e->toOneLine().c_str()) << "\n";
                        typesData = nullptr;
                    }
                }
            } else {
                return "a path of unknown use " + std::to_string(record.track);
            }
            return "";
        case kDeclare:
            return declare(record);
        case kSync:
            return sync(record);
        case kMemory:
            if (!shadowable(record.address, uint32_t(record.payload.size()))) {
                errors << "bytes at " << hex(record.address)
                       << " cannot be kept (not below 2 GiB); left out\n";
                return "";
            }
            // Stores the bytes without moving the time or writing a trace.
            putInShadow(record.address, record.payload);
            return "";
        default:
            break;
    }
    if (record.track >= tracks.size())
        return "a record of track " + std::to_string(record.track) + ", never declared";
    Track& track = tracks[record.track];
    // Time moves before the record takes effect, so its values and transactions land at its own
    // time; a step backwards ends the recording.
    const std::string moved = moveTo(record);
    if (!moved.empty()) return moved;
    switch (record.kind) {
        case kChange:
            // The bytes go into the shadow first, because the trace reads the object's value from
            // there. A track without a trace still has its bytes stored.
            if (place(track, record.address, record.payload) && track.trace >= 0)
                recorder->write(track.trace);
            return "";
        case kUnknown:
            if (track.trace >= 0) recorder->unknown(track.trace);
            return "";
        default:
            break;
    }
    // kBegin, kEnd: command (4), response (4), address (8), length (4), data.
    if (record.payload.size() < 20) return "a transaction record without its fields";
    // Transactions on tracks that are not socket pairs are ignored, though a payload too short for
    // its fields has already ended the recording.
    if (!track.socketPair || recorder->pair().binaryScript == nullptr) return "";
    wave_db::DbOutDatabaseBinaryScript* out = recorder->pair().binaryScript;
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.payload.data());
    const uint32_t command = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                             uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    // The length is at offset 16, after command, response and address: 40 00 00 00 gives 64.
    const uint32_t length = uint32_t(bytes[16]) | uint32_t(bytes[17]) << 8 |
                            uint32_t(bytes[18]) << 16 | uint32_t(bytes[19]) << 24;
    if (record.kind == kBegin) {
        // One counter serves all the tracks, so no two transactions share an id.
        const uint64_t id = ++transactions;
        // The record's address is the key by which the end record finds this id again.
        track.open[record.address] = id;
        out->addStartTransactionEvent(track.scriptId, record.time, command == 0, length, id);
        return "";
    }
    auto open = track.open.find(record.address);
    // An end without a matching open begin is dropped, and the recording goes on.
    if (open == track.open.end()) return "";
    out->addEndTransactionEvent(track.scriptId, record.time, open->second);
    track.open.erase(open);
    return "";
}

// Tracks are numbered by their place in the vector, so declarations must come as 0, 1, 2 and so
// on, without gaps or repeats.
std::string Recorder::declare(const Record& record) {
    if (record.track != tracks.size())
        return "a declaration of track " + std::to_string(record.track) + " where " +
               std::to_string(tracks.size()) + " was next";
    Declaration declaration;
    if (!readDeclaration(record.payload, declaration)) return "a malformed declaration";
    if (recorder == nullptr) {
        const std::string opened = openScript();
        if (!opened.empty()) return opened;
    }
    // The declaration's time, when it is not before the present one (the
    // track is declared then).
    recorder->moveTo(record.time, record.delta);
    // Added before the type is looked up, so that a track that cannot be recorded still takes its
    // number. If track 3 has no type, the next declaration must still be 4.
    tracks.emplace_back();
    Track& track = tracks.back();
    const String name(declaration.name.c_str());
    types::TypePointer type;
    if (typesData != nullptr)
        type = types::TypePointer(typesData, String(declaration.typeKey.c_str()));
    if (type.isNull()) {
        errors << declaration.name << ": no type " << declaration.typeKey
               << (typesData == nullptr ? " (no types database)" : " in the types database")
               << "; not recorded\n";
        return "";
    }
    // A signal-like channel is traced by its current value, as the
    // debugger's handles of such channels trace it: its member "m_cur_val".
    const _jyx_telva_object::ConstObjRef<types::LambdaAndType> declared(
        new types::LambdaAndType(new lambda::FixedPointerLambda(record.address), type));
    const _jyx_telva_object::ConstObjRef<types::LambdaAndType> current(
        declaration.code == 37 ? nullptr : declared->accessField("m_cur_val"));
    // Code 37 marks a socket pair. Otherwise the member "m_cur_val" is traced when the type has
    // one, and the whole object when it has not.
    _jyx_telva_object::ObjRef<trace_probe::TracedObject> object(
        declaration.code == 37 ? new TracerSocketPair(name, declared, declaration.tlmKind)
        : current != nullptr   ? new trace_probe::TracedObject(name, current, declaration.tlmKind)
                             : new trace_probe::TracedObject(name, declared, declaration.tlmKind));
    // Holds on to the object after the local reference is gone; add() below is handed only the
    // object itself.
    objects.push_back(object);
    if (declaration.code == 37) {
        // A socket pair gets a transaction track in the script rather than a value trace, and
        // returns before add(). Its scriptId is what begin and end records write to.
        object->setSocketPair();
        track.socketPair = true;
        wave_db::DbOutDatabaseBinaryScript* out = recorder->pair().binaryScript;
        const String descriptor = object->getDescriptorString();
        track.scriptId = out->initializeTransactionDatabaseTrack(
            descriptor, name, object->getVisibleNameDescriptorString());
        out->writeInitialDataForTlmTransactionTrack(descriptor);
        return "";
    }
    // The mark's code, the debugger's classification, unless the value is
    // the channel's current value (classified by its own type).
    if (declaration.code != 0 && current == nullptr)
        object->setAccessType(int32_t(declaration.code));
    // A negative result means no trace; change and unknown records test for it before writing.
    track.trace = recorder->add(*object);
    if (track.trace < 0)
        errors << declaration.name << ": the type " << declaration.typeKey
               << " has no trace; not recorded\n";
    return "";
}

// Called once, at the first declaration. From then on recorder is set, which also closes the door
// to further path records.
std::string Recorder::openScript() {
    if (directory.empty()) return "no simulation directory before the first declaration";
    script = directory + "/" + kScriptName;
    recorder.reset(new trace_probe::TraceRecorder("", script));
    return "";
}

bool Recorder::place(Track& track, uint32_t address, const std::string& bytes) {
    if (!shadowable(address, uint32_t(bytes.size()))) {
        // Reported once per track, or a track with many changes would flood the errors. The number
        // is the element's distance from the start of the vector.
        if (!track.refused)
            errors << "track " << (&track - tracks.data()) << ": bytes at " << hex(address)
                   << " cannot be kept (not below 2 GiB); its values are not recorded\n";
        track.refused = true;
        return false;
    }
    putInShadow(address, bytes);
    return true;
}

std::string Recorder::moveTo(const Record& record) {
    if (recorder->moveTo(record.time, record.delta)) return "";
    return "time " + std::to_string(record.time) + " delta " + std::to_string(record.delta) +
           " is before time " + std::to_string(recorder->getTime()) + " delta " +
           std::to_string(recorder->getDeltaCount());
}

// Answers with the number it was sent and the script's length, so the program can match the reply
// to its request. Before the first declaration there is no script and the length is 0.
std::string Recorder::sync(const Record& record) {
    if (record.payload.size() != 8) return "a sync record without its number";
    uint64_t number = 0;
    for (int i = 7; i >= 0; --i) number = (number << 8) | uint8_t(record.payload[size_t(i)]);
    uint64_t length = 0;
    if (recorder != nullptr) {
        const std::string moved = moveTo(record);
        if (!moved.empty()) return moved;
        if (wave_db::DbOutDatabaseBinaryScript* out = recorder->pair().binaryScript) {
            // Flushed before the position is taken, so that the length told to the program covers
            // bytes already written out.
            out->flush();
            length = out->getWritePosition();
        }
    }
    // A negative descriptor means nobody wants answers; the flush above has still been done.
    if (answers < 0) return "";
    const std::string answer = encodeAnswer(number, length);
    size_t done = 0;
    while (done < answer.size()) {
        const ssize_t n = ::write(answers, answer.data() + done, answer.size() - done);
        // An interrupted write is repeated from the same place, and a partial one continues after
        // the bytes already sent.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            answers = -1;  // the program is gone: its end ends the input too
            break;
        }
        done += size_t(n);
    }
    return "";
}

void Recorder::finish() {
    state = 3;
    if (recorder == nullptr) return;
    // Taken out of the member before closing, so that if close() throws, a second finish() from
    // the destructor finds nothing left to close. The local pointer frees the recorder either way.
    std::unique_ptr<trace_probe::TraceRecorder> closing(recorder.release());
    closing->close();
}

}  // namespace recorder
}  // namespace _jyx_telva_v2
