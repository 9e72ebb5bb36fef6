/*
 * Records traced objects of a program's memory image that is mapped into this process at the
 * program's own addresses. mapImageBelow2GiB maps the pages, copies the bytes in and installs
 * heldInImage, which tells the trace reads how many bytes an address has. runSchedule then takes
 * directives line by line, and ScheduleRun turns their names into trace numbers and calls the
 * TraceRecorder. The recorder sends a value operation through run(), where a failed read jumps or
 * throws back to guarded() and an unknown value is recorded instead. The mapping has to come
 * before the schedule, since reads and memory directives go straight to those addresses.
 */
#include "common/TraceRecorder.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "common/SpecialFields.h"
#include "debuggee/MemoryImage.h"
#include "lambda/LambdaKinds.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace trace_probe {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using access::trace::Trace;
using access::trace::Traceable;

// ------------------------------------------------------------ traced objects

TracedObject::TracedObject(const String& name, const types::TypePointer& type, uint32_t address,
                           int32_t tlmKind, const TracedObject* parent)
    : TracedObject(name, new types::LambdaAndType(new lambda::FixedPointerLambda(address), type),
                   tlmKind, parent) {}

TracedObject::TracedObject(const String& name, const types::LambdaAndType* path, int32_t tlmKind,
                           const TracedObject* parent)
    : Accessible(path), TraceableWatchable(path, tlmKind), name(name), parent(parent) {}

TracedObject::~TracedObject() {}

// Asks the access creator, which is made on the first call if there is none yet, so this query
// also settles the kind of creator (see getAccessCreator).
bool TracedObject::mustBeTracedWithParent() const {
    return getAccessCreator()->isSpecialAccess() || tracedWithParent;
}

// Prints the ancestors first by recursion: an object data in bus in top comes out as
// "top.bus.data". A null name prints as nothing, but its dot stays.
void TracedObject::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    if (parent != nullptr) {
        parent->printVisibleName(out);
        out << ".";
    }
    out << (name.isNull() ? "" : name.c_str());
}

TclObject& TracedObject::pushDescriptorElements(TclObject& list) const {
    if (parent != nullptr) parent->pushDescriptorElements(list);
    return list << name;
}

// Leaves out the outermost ancestor, unlike pushDescriptorElements: for top, bus, data it pushes
// bus and data. An object without a parent still pushes its own name, so the list gains at least
// one element.
TclObject& TracedObject::pushVisibleNameDescriptorElements(TclObject& list) const {
    if (parent != nullptr && parent->parent != nullptr)
        parent->pushVisibleNameDescriptorElements(list);
    return list << name;
}

// The creator is made on first use and kept. Its class depends on socketPair at that moment, so
// setSocketPair has to be called before anything asks for the creator or a trace made by it.
systemc::AccessCreator* TracedObject::getAccessCreator() const {
    if (creator == nullptr) creator = createAccessCreator();
    return creator;
}

systemc::AccessCreator* TracedObject::createAccessCreator() const {
    if (socketPair) return new systemc::TLMTransactionAccessCreator(this);
    return new systemc::AccessCreator(this);
}

void TracedObject::setSocketPair() {
    socketPair = true;
    setAccessType(37);
}

// ------------------------------------------------------------ the recorder

TraceRecorder::TraceRecorder(const std::string& wavePath, const std::string& scriptPath) {
    // An empty path means that output is not wanted; its entry in `writers` is then not set here.
    // Both outputs get the recorder's time and delta counters.
    if (!wavePath.empty()) {
        database.reset(new wave_db::DbOutDatabase(String(wavePath.c_str()), time, deltaCount,
                                                  currentDelta, false, false));
        writers.database = database.get();
    }
    if (!scriptPath.empty()) {
        script = new wave_db::DbOutDatabaseBinaryScript(String(scriptPath.c_str()), time,
                                                        deltaCount, currentDelta);
        writers.binaryScript = script;
    }
}

TraceRecorder::~TraceRecorder() {
    try {
        close();
    } catch (Exception*) {
        // Destruction cannot report; close() is the place to learn of it.
    }
}

// Takes references to both objects before using them, so that a traceable or trace nobody holds
// yet lives through the call and is released if it fails. A null `trace` asks the traceable for
// its own. If that gives none either, -1 is returned and nothing is stored.
int TraceRecorder::add(const Traceable& traceable, Trace* trace) {
    const _jyx_telva_object::ConstObjRef<Traceable> held(&traceable);
    const _jyx_telva_object::ConstObjRef<Trace> made(trace != nullptr ? trace
                                                                      : traceable.createTrace());
    if (made == nullptr) return -1;
    made->initializeDatabaseTrack(writers, traceable);
    // Stored only after the track is set up, so an Exception from the set-up leaves both lists
    // unchanged. They grow together: one number is the index of a trace and of its traceable.
    traceables.push_back(held);
    traces.push_back(made);
    return int(traces.size()) - 1;
}

const Trace* TraceRecorder::trace(int number) const {
    // The negative test must come before the cast: -1, which add returns for no trace, would turn
    // into a huge index.
    if (number < 0 || size_t(number) >= traces.size()) return nullptr;
    return traces[size_t(number)];
}

namespace {

// One operation of a trace. Runs between the guard's sigsetjmp and a possible
// jump back: nothing with a destructor is made in this frame.
void perform(const Trace* trace, const wave_db::DbOutDatabasePair* pair, int operation,
             uint64_t time, bool flag) {
    // run() passes its Operation as a plain int, so these cases depend on the enum's values:
    // kWrite has to be 0, kWriteAt 1 and kUnknown 2, and kBoolean falls to the default. Reordering
    // the enum would silently run the wrong operation.
    switch (operation) {
        case 0:
            trace->writeValue(*pair);
            break;
        case 1:
            trace->writeValueAtTime(*pair, time);
            break;
        case 2:
            trace->registerUnknownValue(*pair);
            break;
        default:
            trace->writeBooleanValue(*pair, flag);
            break;
    }
}

// `perform` with the guard armed: false when a read failed (a jump back, or
// an Exception out of the read).
bool guarded(const Trace* trace, const wave_db::DbOutDatabasePair* pair, int operation,
             uint64_t time, bool flag) {
    // volatile because a plain local changed after sigsetjmp may have an indeterminate value once
    // a jump has returned here, and this one is read after either path.
    volatile bool read = true;
    sigjmp_buf here;
    _jyx_telva_utl::CExceptionGuard guard(&here);
    try {
        // Returns 0 when first called and non-zero when a failed read jumps back, which selects
        // the else branch. The 0 argument means the signal mask is not saved, so the jump does not
        // restore it.
        if (sigsetjmp(here, 0) == 0) {
            perform(trace, pair, operation, time, flag);
        } else {
            read = false;
        }
    } catch (Exception*) {
        read = false;
    }
    return read;
}

}  // namespace

// A failed operation is followed by an unknown value, so that the track does not go on showing its
// last good value as if it were still current. That second call runs outside the guard: an
// Exception from it reaches the caller.
TraceRecorder::Outcome TraceRecorder::run(int number, Operation operation, uint64_t at, bool flag) {
    const Trace* t = trace(number);
    if (t == nullptr) return kNoTrace;
    if (guarded(t, &writers, int(operation), at, flag)) return kDone;
    t->registerUnknownValue(writers);
    return kBadAddress;
}

TraceRecorder::Outcome TraceRecorder::write(int number) { return run(number, kWrite, 0, false); }

TraceRecorder::Outcome TraceRecorder::writeAt(int number, uint64_t at) {
    return run(number, kWriteAt, at, false);
}

TraceRecorder::Outcome TraceRecorder::unknown(int number) {
    return run(number, kUnknown, 0, false);
}

TraceRecorder::Outcome TraceRecorder::boolean(int number, bool value) {
    return run(number, kBoolean, 0, value);
}

// deltaCount runs on over the whole recording, while currentDelta counts within one time and
// starts again. From time 10, deltaCount 5, currentDelta 2, advancing 5 ticks gives 15, 6 and 0.
// The sum is not checked here; the time directive checks it before calling.
void TraceRecorder::advanceTime(uint64_t ticks) {
    time += ticks;
    ++deltaCount;
    currentDelta = 0;
}

void TraceRecorder::advanceDelta() {
    ++deltaCount;
    ++currentDelta;
}

// Moves to an absolute position and refuses to go back in either count, changing nothing then.
// From time 10, deltaCount 5, currentDelta 1, moveTo(10, 8) gives currentDelta 4, while moveTo(20,
// 8) gives 0.
bool TraceRecorder::moveTo(uint64_t ticks, uint64_t deltas) {
    if (ticks < time || deltas < deltaCount) return false;
    if (ticks > time) {
        currentDelta = 0;
    } else {
        // Needs the old deltaCount, so it has to run before the assignments below.
        currentDelta += deltas - deltaCount;
    }
    time = ticks;
    deltaCount = deltas;
    return true;
}

// Each member is emptied before its output is closed, so a second call, such as the destructor's,
// does not close it again. If closing the script throws, the database is still in its member and
// the next close() flushes it.
void TraceRecorder::close() {
    writers = wave_db::DbOutDatabasePair();
    if (script != nullptr) {
        const _jyx_telva_object::ObjRef<wave_db::DbOutDatabaseBinaryScript> closing = script;
        script = nullptr;
        closing->close();
    }
    if (database != nullptr) {
        std::unique_ptr<wave_db::DbOutDatabase> closing(database.release());
        // The local pointer destroys the database at the end of the block, also when flush throws.
        closing->flush();
    }
}

// ------------------------------------------------------------ the image

namespace {

// The parts of the image's ranges that are mapped, [start, end) by start:
// the bytes the recorder's reads may take.
std::vector<std::pair<uint32_t, uint32_t>>& heldParts() {
    // Never destroyed, so heldInImage can still use it while static objects are torn down at exit.
    static auto* parts = new std::vector<std::pair<uint32_t, uint32_t>>;
    return *parts;
}

// trace::Access::heldFrom over heldParts.
uint32_t heldInImage(uint32_t address) {
    // Finds the first part that starts after the address; the one before it is the only part that
    // can contain it. This needs the parts sorted by start. With a part [0x20000, 0x20010),
    // address 0x2000c gives 4 and 0x20010 gives 0. The count stops at the end of the part, even if
    // another begins there.
    const auto& parts = heldParts();
    auto after = std::upper_bound(
        parts.begin(), parts.end(), address,
        [](uint32_t a, const std::pair<uint32_t, uint32_t>& p) { return a < p.first; });
    if (after == parts.begin()) return 0;
    const auto& part = *(after - 1);
    return address < part.second ? part.second - address : 0;
}

// The end of page 0, which no program maps.
const uint32_t kPageZeroEnd = 4096;

// The lowest address this process may map (vm.mmap_min_addr; 64 KiB, the
// usual setting, when it cannot be read).
uint32_t lowestMappable() {
    std::ifstream setting("/proc/sys/vm/mmap_min_addr");
    uint64_t lowest = 0;
    if (!(setting >> lowest)) lowest = 0x10000;
    // The cap keeps the value within 32 bits, whatever the setting says.
    return lowest > kMappedEnd ? kMappedEnd : uint32_t(lowest);
}

}  // namespace

void mapImageBelow2GiB(const debuggee::MemoryImage& image) {
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    // Rounded up to a whole page: with 4096-byte pages, 65536 stays and 65537 becomes 69632.
    const uint64_t lowest = (lowestMappable() + page - 1) / page * page;
    // The pages of the ranges below kMappedEnd, from the lowest mappable
    // one on; ranges that share a page share its mapping.
    struct Part {
        uint32_t start, end;
        const debuggee::MemoryImage::Range* range;
    };
    // `parts` are the exact bytes to copy and later allow reads of; `spans` are the whole pages to
    // map for them.
    std::vector<Part> parts;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const auto& range : image.ranges()) {
        // This loop only plans. A refused range throws before any page is mapped or any byte
        // copied.
        if (range.start < kPageZeroEnd) {
            std::ostringstream text;
            text << "the range [0x" << std::hex << range.start << ", 0x" << range.end << ") of "
                 << range.file << " lies in page 0, which no program maps";
            _jyx_telva_utl::Exception::throwException(text.str().c_str());
        }
        // A range that ends past kMappedEnd is left out whole, even if it starts below;
        // heldInImage then reports no bytes for it.
        if (range.end > kMappedEnd) continue;
        const uint64_t first = std::max<uint64_t>(range.start / page * page, lowest);
        const uint64_t end = (uint64_t(range.end) + page - 1) / page * page;
        if (first >= end) continue;  // wholly in the unmappable first pages
        // Joins overlapping and touching spans, so that no page is mapped twice. With 4096-byte
        // pages, [0x20000, 0x20800) and [0x20900, 0x21100) become the one span [0x20000, 0x22000).
        // Only the last span is compared, so the ranges have to come in ascending order of start.
        if (!spans.empty() && first <= spans.back().second) {
            spans.back().second = std::max(spans.back().second, end);
        } else {
            spans.emplace_back(first, end);
        }
        // `first` is the later of the two only when the range starts below the lowest mappable
        // page. With that page at 0x10000, a range from 0x8000 to 0x12000 keeps just the part from
        // 0x10000 on.
        parts.push_back(Part{uint32_t(std::max<uint64_t>(range.start, first)), range.end, &range});
    }
    for (const auto& span : spans) {
        std::string what = "the pages of";
        // Names the file of each part that overlaps the span, so a file with two parts there
        // appears twice.
        for (const Part& part : parts) {
            if (part.end > span.first && part.start < span.second) what += " " + part.range->file;
        }
        debuggee::mapFreshMemory(uint32_t(span.first), size_t(span.second - span.first), what);
    }
    auto& held = heldParts();
    for (const Part& part : parts) {
        // The offset skips the bytes cut off at the front: for a range from 0x8000 whose part
        // starts at 0x10000, copying begins 0x8000 bytes into the range.
        std::memcpy(reinterpret_cast<void*>(uintptr_t(part.start)),
                    part.range->bytes.data() + (part.start - part.range->start),
                    part.end - part.start);
        held.emplace_back(part.start, part.end);
    }
    // The list keeps the parts of earlier calls, so it is sorted as a whole again; the binary
    // search in heldInImage depends on it.
    std::sort(held.begin(), held.end());
    access::trace::Access::heldFrom = heldInImage;
}

// ------------------------------------------------------------ schedules

namespace {

// Reads decimal, or hexadecimal after 0x or 0X, without sign or blanks. `value` is set only on
// success, so a caller's default survives a failure.
bool number64(const std::string& word, uint64_t& value) {
    if (word.empty()) return false;
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string digits = hex ? word.substr(2) : word;
    // Leading zeros count towards the limit: a decimal word of 21 digits is refused whatever its
    // value.
    if (digits.empty() || digits.size() > (hex ? 16u : 20u)) return false;
    uint64_t result = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = unsigned(c - 'A' + 10);
        } else {
            return false;
        }
        const uint64_t base = hex ? 16 : 10;
        // Tests before multiplying, since the product could wrap unnoticed. After
        // 1844674407370955161 a decimal digit 5 still fits, giving the largest 64-bit number, and
        // a 6 is refused.
        if (result > (~uint64_t(0) - digit) / base) return false;
        result = result * base + digit;
    }
    value = result;
    return true;
}

// Takes bare digit pairs in address order: "0a1F" gives 0x0a, 0x1f. A leading 0x is refused,
// because its x is no digit. After a bad pair `bytes` holds the pairs before it.
bool hexBytes(const std::string& word, std::vector<uint8_t>& bytes) {
    if (word.empty() || word.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < word.size(); i += 2) {
        uint64_t byte = 0;
        if (!number64("0x" + word.substr(i, 2), byte)) return false;
        bytes.push_back(uint8_t(byte));
    }
    return true;
}

const char* outcomeText(TraceRecorder::Outcome outcome) {
    switch (outcome) {
        case TraceRecorder::kDone:
            return "ok";
        case TraceRecorder::kBadAddress:
            return "bad address";
        default:
            return "no trace";
    }
}

// One directive: "" when it ran (its outcome in `result`), else the reason.
struct ScheduleRun {
    TraceRecorder& recorder;
    types::TypesData* types;
    const debuggee::MemoryImage& image;
    // Trace numbers by directive name. A name is entered only once its trace exists, so a failed
    // directive leaves it free to use again.
    std::map<std::string, int> traced;

    // `w` must have at least one word; runSchedule skips lines without any. A bad address counts
    // as a directive that ran: it shows in `result`, not as an error.
    std::string runLine(const std::vector<std::string>& w, std::string& result) {
        const std::string& verb = w[0];
        uint64_t value = 0;
        if (verb == "trace") {
            if (w.size() < 4 || w.size() > 6)
                return "want trace NAME TYPE ADDRESS [TLMKIND [CODE]]";
            if (traced.count(w[1]) != 0) return "the name " + w[1] + " is traced already";
            const types::TypePointer type(types, String(w[2].c_str()));
            if (type.isNull()) return "no type " + w[2] + " in the types database";
            uint64_t tlmKind = 4;
            if (!number64(w[3], value) || value > 0xffffffffu)
                return "the address " + w[3] + " is not a 32-bit number";
            if (w.size() >= 5 && (!number64(w[4], tlmKind) || tlmKind > 127))
                return "the TLM kind " + w[4] + " is not a number from 0 to 127";
            uint64_t code = 0;
            if (w.size() == 6 && (!number64(w[5], code) || code > 127))
                return "the access type " + w[5] + " is not a number from 0 to 127";
            auto* object =
                new TracedObject(String(w[1].c_str()), type, uint32_t(value), int32_t(tlmKind));
            // Keeps the object alive until the recorder holds it too, and lets it go on return if
            // it has no trace.
            const ConstObjRef<TracedObject> hold(object);
            // Has to come before add, which has the object make its trace. Without CODE the
            // object's own access type stands.
            if (w.size() == 6) object->setAccessType(int32_t(code));
            const int number = recorder.add(*object);
            if (number < 0) return "the type " + w[2] + " has no trace";
            traced[w[1]] = number;
            result = "track " + std::to_string(number);
            return "";
        }
        if (verb == "special") return special(w, result);
        if (verb == "time") {
            if (w.size() != 2) return "want time TICKS";
            if (!number64(w[1], value)) {
                // Tells a number that is too large from a word that is no decimal number; a
                // hexadecimal one that does not fit gets the usage text.
                const bool digits = w[1].find_first_not_of("0123456789") == std::string::npos;
                return digits ? "the time " + w[1] + " does not fit in 64 bits" : "want time TICKS";
            }
            // The wave database's times are signed 64-bit numbers: a time
            // past the last one would wrap and run backwards.
            if (value > uint64_t(kLastTime) - recorder.getTime())
                return "the time " + std::to_string(recorder.getTime()) + " + " + w[1] +
                       " is past the last time recorded, " + std::to_string(kLastTime);
            // The check above subtracts because adding could wrap. It relies on the current time
            // being no later than kLastTime, and keeps it so: at time 10 the most it lets through
            // is kLastTime - 10.
            recorder.advanceTime(value);
            result = "now " + std::to_string(recorder.getTime());
            return "";
        }
        if (verb == "delta") {
            if (w.size() != 1) return "want delta";
            recorder.advanceDelta();
            return "";
        }
        if (verb == "memory") {
            std::vector<uint8_t> bytes;
            if (w.size() != 3 || !number64(w[1], value) || value > 0xffffffffu ||
                !hexBytes(w[2], bytes))
                return "want memory ADDRESS HEXBYTES";
            if (!holds(uint32_t(value), uint32_t(bytes.size())))
                return "the mapped image holds no " + std::to_string(bytes.size()) + " bytes at " +
                       w[1];
            // The image lies at its own addresses, so the number is used directly as the pointer.
            // The holds check must come first, as this copy has no guard against a fault.
            std::memcpy(reinterpret_cast<void*>(uintptr_t(value)), bytes.data(), bytes.size());
            return "";
        }
        const bool operation =
            verb == "write" || verb == "write_at" || verb == "unknown" || verb == "boolean";
        if (!operation) return "unknown directive " + verb;
        const size_t arguments = verb == "write" || verb == "unknown" ? 2 : 3;
        if (w.size() != arguments) {
            return verb == "write_at"  ? "want write_at NAME TIME"
                   : verb == "boolean" ? "want boolean NAME 0|1"
                                       : "want " + verb + " NAME";
        }
        auto found = traced.find(w[1]);
        if (found == traced.end()) return "no trace named " + w[1];
        TraceRecorder::Outcome outcome;
        if (verb == "write") {
            outcome = recorder.write(found->second);
        } else if (verb == "unknown") {
            outcome = recorder.unknown(found->second);
        } else if (verb == "write_at") {
            if (!number64(w[2], value)) return "the time " + w[2] + " is not a number";
            outcome = recorder.writeAt(found->second, value);
        } else {
            if (w[2] != "0" && w[2] != "1") return "want boolean NAME 0|1";
            outcome = recorder.boolean(found->second, w[2] == "1");
        }
        result = outcomeText(outcome);
        return "";
    }

    // "special NAME KIND TYPE ADDRESS [NUMBER]": the special trace KIND
    // (common/SpecialFields.h) of the container or payload of TYPE at ADDRESS,
    // made by its access creator, NUMBER the element number or bus width.
    std::string special(const std::vector<std::string>& w, std::string& result) {
        // `number` stays 0 when NUMBER is left out, which means element 0 for bit and bit-back.
        uint64_t value = 0, number = 0;
        tools::Special kind;
        if (w.size() != 5 && w.size() != 6) return "want special NAME KIND TYPE ADDRESS [NUMBER]";
        if (traced.count(w[1]) != 0) return "the name " + w[1] + " is traced already";
        if (!tools::specialKind(w[2], &kind)) return "no special kind " + w[2];
        const types::TypePointer type(types, String(w[3].c_str()));
        if (type.isNull()) return "no type " + w[3] + " in the types database";
        if (!number64(w[4], value) || value > 0xffffffffu)
            return "the address " + w[4] + " is not a 32-bit number";
        if (w.size() == 6 && (!number64(w[5], number) || number > 0xffffffffu))
            return "the number " + w[5] + " is not a 32-bit number";
        const _jyx_telva_object::ObjRef<TracedObject> object(
            new TracedObject(String(w[1].c_str()), type, uint32_t(value)));
        tools::SpecialFields fields;
        std::string why;
        if (!tools::findSpecialFields(kind, object->getAccessPath(), &fields, &why)) return why;
        // The creator is bound to the object and needed only to make the trace; the recorder keeps
        // the object and the trace after both local references are gone.
        const _jyx_telva_object::ObjRef<systemc::AccessCreator> creator(
            tools::createSpecialCreator(kind, fields, object, uint32_t(number)));
        const int trace = recorder.add(*object, creator->createTrace());
        if (trace < 0) return "the " + w[2] + " of " + w[3] + " has no trace";
        traced[w[1]] = trace;
        result = "track " + std::to_string(trace);
        return "";
    }

    // Whether one mapped range of the image holds the bytes.
    bool holds(uint32_t address, uint32_t size) const { return heldInImage(address) >= size; }
};

}  // namespace

bool runSchedule(TraceRecorder& recorder, types::TypesData* types,
                 const debuggee::MemoryImage& image, std::istream& schedule, std::ostream& log,
                 std::ostream& errors) {
    ScheduleRun run{recorder, types, image, {}};
    bool all = true;
    std::string line;
    // Counts blank and comment lines too, so the numbers match the schedule's own lines, though
    // those lines are not logged.
    for (unsigned number = 1; std::getline(schedule, line); ++number) {
        std::istringstream split(line);
        std::vector<std::string> words;
        // Words end at white space, so a name or type containing a blank cannot be given.
        for (std::string word; split >> word;) words.push_back(word);
        if (words.empty() || words[0][0] == '#') continue;
        std::string result;
        const std::string error = run.runLine(words, result);
        log << number << " " << line;
        if (!error.empty()) {
            log << ": " << error << "\n";
            errors << "line " << number << ": " << error << "\n";
            all = false;
        } else {
            // Directives without a result, such as delta and memory, are logged as the bare line.
            log << (result.empty() ? "" : ": ") << result << "\n";
        }
    }
    return all;
}

}  // namespace trace_probe
}  // namespace _jyx_telva_v2
