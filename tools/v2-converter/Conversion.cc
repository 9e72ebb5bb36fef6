// The conversion of a binary script into a wave database (see the header).
#include "v2-converter/Conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/Dispatchers.h"
#include "analog_db/build/TreeWriters.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "binary_script/ScriptReader.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "utl/BitSet.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/SystemIO.h"
#include "wave_db/DbOutDatabase.h"

namespace _jyx_telva_v2 {
namespace converter {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using binary_script::ArgumentType;
using binary_script::Command;
using binary_script::CommandArguments;

namespace {

// What initialize_track declares, as the wave database writer asks for it.
class DeclaredTrack : public wave_db::DbTrackSpecification {
  public:
    // Picks the arguments by their place in the initialize_track row of kKnownCommands. resolve()
    // has compared the count and types with that row before apply() gets here, so the indexes up
    // to 7 exist. The track id (0) and the value size (6) are left out because apply() reads them
    // itself.
    explicit DeclaredTrack(const CommandArguments& a)
        : descriptor(a[1].stringValue),
          name(a[2].stringValue),
          simpleName(a[3].stringValue),
          typeName(a[4].stringValue),
          visibleNameDescriptor(a[5].stringValue),
          others(a[7].uint16Value) {}
    String getDescriptorString() const override { return descriptor; }
    String getVisibleName() const override { return name; }
    String getSimpleVisibleName() const override { return simpleName; }
    String getTypeVisibleName() const override { return typeName; }
    // "others": the value kind in the low 8 bits, the TLM kind from bit 8,
    // bit 15 for "traced with its parent".
    uint32_t getCscValueKind() const override { return others & 0xFF; }
    // The mask has seven bits so that bit 15, the parent flag, does not leak into the kind. For
    // others = 0x8105 the value kind is 5, the TLM kind 1, and the track is traced with its
    // parent.
    uint32_t getTlmKind() const override { return (others >> 8) & 0x7F; }
    bool mustBeTracedWithParent() const override { return (others & 0x8000) != 0; }
    String getVisibleNameDescriptorString() const override { return visibleNameDescriptor; }

  private:
    String descriptor, name, simpleName, typeName, visibleNameDescriptor;
    uint16_t others;
};

constexpr ArgumentType U8 = ArgumentType::UINT8;
constexpr ArgumentType U16 = ArgumentType::UINT16;
constexpr ArgumentType U32 = ArgumentType::UINT32;
constexpr ArgumentType U64 = ArgumentType::UINT64;
constexpr ArgumentType Txt = ArgumentType::String;
constexpr ArgumentType Blk = ArgumentType::Data;

// The commands the conversion applies: name, what it does, the width of a
// sized bit or logic command (or the value size of "dataN"), and the
// argument types the writer's vocabulary gives it.
struct KnownCommand {
    const char* name;
    uint8_t action;  // Conversion::Action
    // 0 means that the record carries its own size: a byte block, or a width argument followed by
    // a block. apply() tests for 0 to choose between a block and a number argument.
    unsigned width;
    unsigned count;
    // Slots past count stay zero-initialised and are not compared. A row with more than eight
    // arguments needs a larger array.
    ArgumentType types[8];
};

}  // namespace

// clang-format off
#define V2_ACTION(a) uint8_t(Conversion::Action::a)
// resolve() searches this by exact name and wants exactly these argument types, so a changed row
// turns recordings that used the old types into damaged ones. Logic values take two bits each,
// which is why their argument is wider than that of the bit command of the same width: eight bits
// fit a U8, eight logic values need a U16, and 32 of them fill a U64.
static const KnownCommand kKnownCommands[] = {
    {"::v2::wave_db::initialize_track", V2_ACTION(kTrack), 0, 8, {U32, Txt, Txt, Txt, Txt, Txt, U32, U16}},
    {"::v2::wave_db::data",             V2_ACTION(kValue), 0, 2, {U32, Blk}},
    {"::v2::wave_db::data1",            V2_ACTION(kValue), 1, 2, {U32, U8}},
    {"::v2::wave_db::data2",            V2_ACTION(kValue), 2, 2, {U32, U16}},
    {"::v2::wave_db::data4",            V2_ACTION(kValue), 4, 2, {U32, U32}},
    {"::v2::wave_db::data8",            V2_ACTION(kValue), 8, 2, {U32, U64}},
    {"::v2::wave_db::unknown_value",    V2_ACTION(kUnknown), 0, 1, {U32}},
    {"::v2::wave_db::string",           V2_ACTION(kText), 0, 2, {U32, Txt}},
    {"::v2::wave_db::bit_set",          V2_ACTION(kBitSet), 0, 3, {U32, U32, Blk}},
    {"::v2::wave_db::bit_set01",        V2_ACTION(kBitSet), 1, 2, {U32, U8}},
    {"::v2::wave_db::bit_set02",        V2_ACTION(kBitSet), 2, 2, {U32, U8}},
    {"::v2::wave_db::bit_set04",        V2_ACTION(kBitSet), 4, 2, {U32, U8}},
    {"::v2::wave_db::bit_set08",        V2_ACTION(kBitSet), 8, 2, {U32, U8}},
    {"::v2::wave_db::bit_set12",        V2_ACTION(kBitSet), 12, 2, {U32, U16}},
    {"::v2::wave_db::bit_set16",        V2_ACTION(kBitSet), 16, 2, {U32, U16}},
    {"::v2::wave_db::bit_set32",        V2_ACTION(kBitSet), 32, 2, {U32, U32}},
    {"::v2::wave_db::bit_set64",        V2_ACTION(kBitSet), 64, 2, {U32, U64}},
    {"::v2::wave_db::sc_logic_set",     V2_ACTION(kLogicSet), 0, 3, {U32, U32, Blk}},
    {"::v2::wave_db::sc_logic_set01",   V2_ACTION(kLogicSet), 1, 2, {U32, U8}},
    {"::v2::wave_db::sc_logic_set02",   V2_ACTION(kLogicSet), 2, 2, {U32, U8}},
    {"::v2::wave_db::sc_logic_set04",   V2_ACTION(kLogicSet), 4, 2, {U32, U8}},
    {"::v2::wave_db::sc_logic_set08",   V2_ACTION(kLogicSet), 8, 2, {U32, U16}},
    {"::v2::wave_db::sc_logic_set16",   V2_ACTION(kLogicSet), 16, 2, {U32, U32}},
    {"::v2::wave_db::sc_logic_set32",   V2_ACTION(kLogicSet), 32, 2, {U32, U64}},
    {"::v2::wave_db::time_inc",         V2_ACTION(kTimeStep), 0, 3, {U64, U64, U64}},
    {"::v2::wave_db::delta_inc",        V2_ACTION(kDeltaStep), 0, 1, {U64}},
    {"::v2::wave_db::initialize_transaction_track", V2_ACTION(kTransactionTrack), 0, 4, {U32, Txt, Txt, Txt}},
    {"::v2::wave_db::start_transaction", V2_ACTION(kTransactionStart), 0, 5, {U32, U64, U8, U32, U64}},
    {"::v2::wave_db::end_transaction",  V2_ACTION(kTransactionEnd), 0, 3, {U32, U64, U64}},
};
#undef V2_ACTION
// clang-format on

namespace {

// The bytes of a number argument of `type`, as the number's low bytes in
// little-endian order.
uint64_t numberOf(const binary_script::Argument& a, ArgumentType type) {
    // Reads the member that matches the declared type, widened with zeros. The default branch
    // serves UINT64; the table gives sized commands no other argument type than the four numbers.
    switch (type) {
        case ArgumentType::UINT8:
            return a.uint8Value;
        case ArgumentType::UINT16:
            return a.uint16Value;
        case ArgumentType::UINT32:
            return a.uint32Value;
        default:
            return a.uint64Value;
    }
}

// Any failure of stat counts as absence, an unreadable directory on the way included. convertTo()
// then waits instead of reporting damage.
bool fileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// A descriptor as one canonical Tcl list (its own text when it is none).
std::string canonicalDescriptor(const char* text) {
    if (text == nullptr) return std::string();
    int count = 0;
    const char** elements = nullptr;
    // Splitting and merging again removes differences of spacing and quoting, so descriptors can
    // be compared as plain strings: "a  {b}" and "a b" both become "a b". On a failed split there
    // is nothing to free.
    if (Tcl_SplitList(nullptr, text, &count, &elements) != TCL_OK) return text;
    char* merged = Tcl_Merge(count, elements);
    std::string canonical(merged);
    Tcl_Free(merged);
    // Tcl_SplitList puts the pointer array and the element texts in one block, so this single call
    // frees both. It has to come after the merge, which still reads the elements.
    Tcl_Free(reinterpret_cast<char*>(elements));
    return canonical;
}

// A number as the summary writes it.
std::string summaryNumber(long double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10Lg", v);
    return text;
}

// Femtoseconds of a time unit's name; 0 when unknown.
uint64_t unitLength(const std::string& unit) {
    static const char* const names[] = {"fs", "ps", "ns", "us", "ms", "s"};
    // Grows by a factor of 1000 per name passed: "ns" is the third name and gives 1000000, "s"
    // gives 10^15, which still fits 64 bits.
    uint64_t length = 1;
    for (const char* name : names) {
        if (unit == name) return length;
        length *= 1000;
    }
    return 0;
}

// Whether the analysis database has an attribute writer for the kind.
bool attributeKind(uint32_t kind) {
    // Keep this list in step with the switch in analyze(): a kind accepted here without a case
    // there would get a track whose values are dropped. Kind 0 must stay out, since an Analysis
    // uses it to mark a socket.
    return kind == 2 || kind == 5 || kind == 6 || kind == 10 || kind == 11 || kind == 12 ||
           kind == 23;
}

// Writes `text` to `path` through a file beside it renamed into place, so
// that a reader never sees half of it. False when it cannot be written (and
// when what stands at the file beside it is no regular file: nothing is
// written through a link there).
bool replaceFile(const std::string& path, const std::string& text) {
    // Beside the target, hence in the same directory, so that the rename stays within one file
    // system and replaces the old file in one step.
    const std::string temporary = path + ".new";
    const int fd = _jyx_telva_utl::FileUtilities::openOwnFile(
        temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, nullptr);
    if (fd < 0) return false;
    FILE* file = ::fdopen(fd, "wb");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; when it fails, the
    // descriptor has to be closed by hand.
    if (file == nullptr) ::close(fd);
    bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered text may reach the disk no earlier than here, so a full disk can show up in fclose
    // alone. The check comes before the rename, which keeps the previous file in place when the
    // new one is incomplete.
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

}  // namespace

// Opens without O_CREAT, so a file that does not exist is not made. A failure to open is passed
// over; the caller learns of trouble when it opens the database itself.
void Conversion::emptyEarlierFile(const std::string& path) {
    const int fd =
        _jyx_telva_utl::FileUtilities::openOwnFile(path.c_str(), O_WRONLY | O_TRUNC, nullptr);
    if (fd >= 0) ::close(fd);
}

// One track of the analysis database, with what its summary needs.
struct Conversion::Analysis {
    // The calls of a socket in one direction (or both), with what its summary
    // needs: each busy from its start up to the next call's start or the latest
    // end so far, whichever is earlier.
    struct Calls {
        // pendingStart is the start of the call added last, whose busy time is not yet in busy;
        // lastEnd is the latest end of all calls so far, not just of the last one.
        uint64_t count = 0, pendingStart = 0, lastEnd = 0;
        long double durations = 0, bytes = 0, busy = 0;

        // Settles the previous call's busy time up to this start, then makes this call the pending
        // one. Overlaps thus count once: for calls (start 0, duration 10), (4, 2) and (20, 5),
        // busy grows by 4, then by 10 - 4 = 6, and busyTime(30) adds 25 - 20 = 5, giving 15.
        void add(uint64_t start, uint64_t duration, uint32_t size) {
            if (count != 0) busy += busyUntil(start);
            // The unsigned sum wraps for a very long duration; the end is then held at the largest
            // time instead of landing before the start.
            const uint64_t end = start + duration < start ? UINT64_MAX : start + duration;
            lastEnd = std::max(lastEnd, end);
            pendingStart = start;
            durations += (long double)duration;
            bytes += size;
            ++count;
        }
        // Adds the pending call without storing it, so a summary can be made in the middle of a
        // run and more calls added afterwards.
        long double busyTime(uint64_t runTime) const {
            return count == 0 ? 0 : busy + busyUntil(runTime);
        }
        // Gives 0 when the time is not past the pending start. That happens because calls are
        // added when they end: an outer call that began earlier comes after its inner one, and a
        // plain unsigned difference would wrap.
        long double busyUntil(uint64_t time) const {
            const uint64_t until = std::min(time, lastEnd);
            return until > pendingStart ? (long double)(until - pendingStart) : 0;
        }
    };

    std::string name;        // its descriptor in the analysis database
    // Also part of an analysis's identity: analysisOf() compares name and whether this is 0, so a
    // socket and an attribute of the same name stay apart.
    uint32_t valueKind = 0;  // 0: a socket
    // analysisOf() sets either this or socket, according to the track, and drops the analysis when
    // it gets neither. Both come from analysisDatabase and are not freed here.
    analog_db::TreeWriterBase* writer = nullptr;
    analog_db::SocketTrack::SocketWriter* socket = nullptr;
    // Attribute values, weighed by the time up to the next one.
    uint64_t values = 0, first = 0, lastTime = 0;
    // last is the newest value, which is not in integral yet because how long it holds is unknown
    // until the next value or the run time.
    long double last = 0, integral = 0, minimum = 0, maximum = 0;
    // Socket calls: all of them, the reads, the writes.
    Calls both, reads, writes;

    // Adds the previous value times the time it held, then keeps the new one as last. The
    // difference of times needs values in time order, which holds as analyze() passes currentTime
    // and the time steps add to it. Two values at the same time add nothing to the integral, but
    // both count for minimum and maximum.
    void addValue(uint64_t time, long double v) {
        if (values == 0) {
            first = time;
            minimum = maximum = v;
        } else {
            integral += last * (long double)(time - lastTime);
        }
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        last = v;
        lastTime = time;
        ++values;
    }
    // The mean weighed by time from the first value to runTime, with the last value held to the
    // end. Value 2 at time 0 and 6 at time 10 with a run time of 20 give (20 + 60) / 20 = 4.
    // Without any time after the first value there is nothing to divide by, and the last value is
    // returned.
    long double average(uint64_t runTime) const {
        if (values == 0) return 0;
        const long double total =
            integral + last * (long double)(runTime > lastTime ? runTime - lastTime : 0);
        return runTime > first ? total / (long double)(runTime - first) : last;
    }
    void addCall(uint64_t start, uint64_t duration, uint32_t size, bool isRead) {
        both.add(start, duration, size);
        (isRead ? reads : writes).add(start, duration, size);
    }
};

// The registry outlives the readers: convertTo() makes a new ScriptReader for each step and hands
// it this one, so that a step starting in the middle of the stream still has the commands defined
// before it.
Conversion::Conversion(const std::string& scriptPath, const std::string& wavePath, bool deltaMode,
                       bool counterMode)
    : scriptPath(scriptPath), registry(new binary_script::CommandRegistry()) {
    database.reset(new wave_db::DbOutDatabase(wavePath.c_str(), currentTime, deltaCount,
                                              currentDelta, deltaMode, counterMode));
}

Conversion::~Conversion() {
    // The writers first, then the database (its pool ends with it).
    if (analysisDatabase != nullptr) {
        // An exception leaving a destructor would end the program, so a failing flush is swallowed
        // and unload still runs.
        try {
            analysisDatabase->flush();
        } catch (Exception*) {
            // Reported when it was published; nothing more is written.
        }
        analysisDatabase->unload();
    }
}

// Finds what to do for a command and caches it by the command's ID, so that the names are not
// compared for each record. A name outside the table keeps the action of a fresh Resolved; a known
// name with other arguments becomes kForeign, which apply() reports as damage.
const Conversion::Resolved& Conversion::resolve(const Command* command) {
    Resolved& slot = resolved[command->getID()];
    // A stream may add arguments to a command after its first use.
    if (slot.command == command && slot.count == command->getArgumentCount()) return slot;
    slot = Resolved();
    slot.command = command;
    slot.count = command->getArgumentCount();
    for (const KnownCommand& known : kKnownCommands) {
        if (std::strcmp(command->getName().c_str(), known.name) != 0) continue;
        // The count is compared first, so the loop does not ask the command for arguments it
        // lacks.
        bool same = slot.count == known.count;
        for (unsigned i = 0; same && i < known.count; ++i)
            same = command->getArgumentType(i) == known.types[i];
        if (!same) {
            slot.action = Action::kForeign;
            return slot;
        }
        slot.action = Action(known.action);
        slot.width = known.width;
        // The last argument holds the value in the sized commands, and numberOf() needs its type:
        // U16 for bit_set12, for example. Commands without a width do not use this.
        slot.type = known.count > 1 ? known.types[known.count - 1] : known.types[0];
        return slot;
    }
    return slot;
}

// Null means an undeclared track or one the database gave no consumer; callers record nothing in
// both cases. The size is written when the track is found and left alone otherwise.
wave_db::DbEventConsumer* Conversion::consumerOf(uint32_t id, uint32_t* size) const {
    auto found = tracks.find(id);
    if (found == tracks.end()) return nullptr;
    *size = found->second.size;
    return found->second.consumer;
}

// Applies one record; returns a damage description, or null.
const char* Conversion::apply(const Resolved& r, const CommandArguments& a) {
    // Records that name an undeclared track are passed over without a message. The cases reported
    // as damage are foreign arguments, a track without a descriptor, and a vector whose block does
    // not fit its width.
    uint32_t size = 0;
    switch (r.action) {
        case Action::kSkip:
            return nullptr;
        case Action::kForeign:
            return "the command's arguments are not those of a recording's vocabulary";
        case Action::kTimeStep:
            // The first two arguments are increments, the third replaces the old value: at time
            // 100 the record (5, 2, 0) gives time 105, two more deltas and current delta 0. Values
            // that follow are stamped with the new time, so records must be applied in stream
            // order.
            currentTime += a[0].uint64Value;
            deltaCount += a[1].uint64Value;
            currentDelta = a[2].uint64Value;
            return nullptr;
        case Action::kDeltaStep:
            deltaCount += a[0].uint64Value;
            return nullptr;
        case Action::kTrack: {
            const uint32_t id = a[0].uint32Value;
            if (a[1].stringValue == nullptr) return "a track without a descriptor";
            DeclaredTrack track(a);
            wave_db::DbEventConsumer* consumer =
                database->initializeDatabaseTrack(track, a[6].uint32Value);
            Track& declared = tracks[id];
            // An id declared again starts over, so that nothing of the earlier track stays behind,
            // its analysis index included.
            declared = Track();
            declared.consumer = consumer;
            declared.size = a[6].uint32Value;
            declared.descriptor = descriptorOf(a[1].stringValue);
            declared.name = analysisNameOf(a[5].stringValue, declared.descriptor);
            declared.valueKind = a[7].uint16Value & 0xFF;
            // Comes last because it needs the descriptor, the name and the kind. The result is an
            // index into analyses, or -1 when the track is not analysed.
            declared.analysis =
                analysisOf(declared.descriptor, declared.name, declared.valueKind, false);
            return nullptr;
        }
        case Action::kUnknown: {
            wave_db::DbEventConsumer* consumer = consumerOf(a[0].uint32Value, &size);
            // A null value pointer stands for the unknown value here; the other actions pass the
            // address of a value or of a reference.
            if (consumer != nullptr) database->addEvent(consumer, nullptr);
            return nullptr;
        }
        case Action::kValue: {
            auto found = tracks.find(a[0].uint32Value);
            if (found == tracks.end()) return nullptr;
            const Track& track = found->second;
            wave_db::DbEventConsumer* consumer = track.consumer;
            size = track.size;
            const void* bytes;
            uint32_t length;
            uint64_t number = 0;
            if (r.width == 0) {
                bytes = a[1].dataValue.bytes;
                length = a[1].dataValue.length;
            } else {
                // The writer read the value's bytes in this machine's order.
                number = numberOf(a[1], r.type);
                // The low bytes come first on a little-endian machine, so r.width bytes from here
                // are the value: 0x1234 of a data2 record gives 34 12. The variable is declared
                // outside the branch because the pointer is used after it.
                bytes = &number;
                length = r.width;
            }
            // The consumer was set up for the declared size, so the value is fitted to it: two
            // bytes for a track of four get two zero bytes appended, and a longer value is cut to
            // its first bytes.
            if (length != size) {
                // Never read past what the record holds: the rest is zero.
                scratch.assign(size, 0);
                if (bytes != nullptr) std::memcpy(scratch.data(), bytes, std::min(length, size));
                bytes = scratch.data();
            }
            // The wave database and the analysis are served independently: a track without a
            // consumer can still be analysed. Both get the fitted bytes.
            if (consumer != nullptr) database->addEvent(consumer, bytes);
            if (track.analysis >= 0) analyze(track, bytes, size);
            return nullptr;
        }
        case Action::kText: {
            wave_db::DbEventConsumer* consumer = consumerOf(a[0].uint32Value, &size);
            if (consumer == nullptr) return nullptr;
            // The reader gives an empty text as null (it cannot tell the two
            // apart); traces record texts they read, empty ones among them.
            const char* text = a[1].stringValue;
            // The text itself goes to the database first; the event then carries the reference to
            // it. Bit and logic sets below are stored the same way.
            const uint64_t reference = database->writeString(String(text == nullptr ? "" : text));
            database->addEvent(consumer, &reference);
            return nullptr;
        }
        case Action::kBitSet:
        case Action::kLogicSet: {
            wave_db::DbEventConsumer* consumer = consumerOf(a[0].uint32Value, &size);
            if (consumer == nullptr) return nullptr;
            const bool logic = r.action == Action::kLogicSet;
            const unsigned width = r.width != 0 ? r.width : a[1].uint32Value;
            // Rounds the bits up to whole bytes: 12 bits take (12 + 7) / 8 = 2 bytes, 12 logic
            // values (24 + 7) / 8 = 3. The 64-bit product matters because the width comes from the
            // record and doubling it could overflow 32 bits.
            const uint64_t bytes = ((logic ? 2 : 1) * uint64_t(width) + 7) / 8;
            // The bytes the set is made of: the block, or the number's bytes
            // from the lowest.
            unsigned char packed[8];
            const unsigned char* from = packed;
            if (r.width == 0) {
                // Must come before the copy below, which takes exactly this many bytes from the
                // block.
                if (a[2].dataValue.length != bytes)
                    return "a vector whose bytes do not fit its width";
                from = static_cast<const unsigned char*>(a[2].dataValue.bytes);
            } else {
                const uint64_t number = numberOf(a[1], r.type);
                // Eight bytes suffice for the sized commands: the widest are 64 bits and 32 logic
                // values. Shifting gives the lowest byte first whatever the machine's byte order.
                for (unsigned i = 0; i < 8; ++i) packed[i] = uint8_t(number >> (8 * i));
            }
            uint64_t reference;
            if (logic) {
                _jyx_telva_utl::ScLogicSet set(width);
                // A set of width 0 has no bytes, and the block's pointer may then be null, so the
                // copy is skipped.
                if (bytes != 0) std::memcpy(set.getMutableValues(), from, bytes);
                reference = database->writeScLogicSet(set);
            } else {
                _jyx_telva_utl::BitSet set;
                set.init(width);
                if (bytes != 0) std::memcpy(set.getMutableBits(), from, bytes);
                reference = database->writeBitSet(set);
            }
            database->addEvent(consumer, &reference);
            return nullptr;
        }
        case Action::kTransactionTrack: {
            // Unlike a value track, a transaction track declared again keeps its open calls and
            // its greatest depth; just the descriptor, name and analysis are set anew.
            TransactionTrack& track = transactionTracks[a[0].uint32Value];
            track.descriptor = descriptorOf(a[1].stringValue);
            track.name = analysisNameOf(a[3].stringValue, track.descriptor);
            track.analysis = analysisOf(track.descriptor, track.name, 0, true);
            return nullptr;
        }
        case Action::kTransactionStart: {
            auto found = transactionTracks.find(a[0].uint32Value);
            if (found == transactionTracks.end()) return nullptr;
            TransactionTrack& track = found->second;
            // Keyed by the transaction's id, by which its end finds it. A second start with the
            // same id replaces the first. The call is counted when it ends, so calls still open
            // are missing from the summary.
            track.open[a[4].uint64Value] =
                Open{a[1].uint64Value, a[3].uint32Value, a[2].uint8Value != 0};
            // Tests for a new greatest depth, so each further track is announced once. Three calls
            // open at the same time yield "@1" and then "@2"; later overlaps of three or fewer add
            // nothing.
            if (track.open.size() > track.deepest) {
                track.deepest = track.open.size();
                // Depths from the second on need a track of their own.
                if (track.deepest > 1)
                    // A word without special characters appended to a
                    // list: a list one element longer.
                    pipelines.push_back(track.descriptor + " @" +
                                        std::to_string(track.deepest - 1));
            }
            return nullptr;
        }
        case Action::kTransactionEnd: {
            auto found = transactionTracks.find(a[0].uint32Value);
            if (found == transactionTracks.end()) return nullptr;
            TransactionTrack& track = found->second;
            auto open = track.open.find(a[2].uint64Value);
            if (open == track.open.end()) return nullptr;  // an end without its start
            const Open call = open->second;
            // Removed before the analysis is looked at: the number of open calls decides the depth
            // for tracks that are not analysed, too.
            track.open.erase(open);
            if (track.analysis < 0) return nullptr;
            Analysis& analysis = *analyses[size_t(track.analysis)];
            const uint64_t end = a[1].uint64Value;
            // An end before its start gives a duration of 0; the unsigned difference would be a
            // huge number.
            const uint64_t duration = end > call.start ? end - call.start : 0;
            if (analysis.socket != nullptr)
                analysis.socket->addSocketEvent(call.start, duration, call.bytes, 1, call.isRead);
            analysis.addCall(call.start, duration, call.bytes, call.isRead);
            ++analysisEvents;
            return nullptr;
        }
    }
    return nullptr;
}

// Applies the records from position up to target, at most maxRecords of them, then publishes the
// result. True means that the conversion can go on, even when there was nothing to do; false that
// it has ended, now or earlier. The member more tells that records were left because the budget
// ran out.
bool Conversion::convertTo(uint64_t target, uint64_t maxRecords) {
    more = false;
    if (ended) return false;
    // A script that does not exist yet is not an error: position stays, and a later call tries
    // again.
    if (target <= position || !fileExists(scriptPath)) return true;
    _jyx_telva_pure_zlib::racf::ContentStream content(scriptPath);
    // The file is opened anew for each call, so a recording that is still growing shows its
    // present length. The smaller of this and target bounds the step.
    const uint64_t available = content.getLength();
    const uint64_t limit = std::min(target, available);
    std::string problem;
    if (limit > position) {
        binary_script::ScriptReader reader(content, position, limit, registry);
        uint64_t budget = maxRecords;
        try {
            while (true) {
                if (budget == 0) {
                    // Checked before the next read, so a budget of 0 applies nothing. If the last
                    // record allowed ended exactly at the limit, nothing is left and more stays
                    // false.
                    more = position < limit;
                    break;
                }
                --budget;
                if (!reader.readNext()) break;
                const binary_script::ScriptRecord& record = reader.getRecord();
                ++recordCount;
                const char* wrong = apply(resolve(record.command), record.arguments);
                if (wrong != nullptr) {
                    char line[96];
                    std::snprintf(line, sizeof line, "Record at byte %" PRIu64 ": ",
                                  record.position);
                    problem = std::string(line) + record.command->getName().c_str() + ": " + wrong;
                    break;
                }
                // Moves on after the record has been applied in full. A record that was cut off is
                // therefore read again from its start in the next step.
                position = record.end;
            }
        } catch (Exception* e) {
            const std::string text = e->toOneLine().c_str();
            // A record the stretch holds only in part waits for the next
            // step, unless the file is damaged there.
            const std::string cut = "Read failed";
            // A cut record is known by the end of the exception's text alone. If the reader's
            // wording changed, a recording still being written would be taken for damaged and its
            // conversion would end.
            const bool partial = text.size() >= cut.size() &&
                                 text.compare(text.size() - cut.size(), cut.size(), cut) == 0;
            if (!partial || !content.getError().empty()) problem = text;
        }
    }
    // An error of the compressed file is held back while readable bytes remain, so that the
    // records before it are still converted in later steps.
    if (problem.empty() && !content.getError().empty() && position >= available)
        problem = content.getError();
    try {
        // Done after a problem as well, so that the records before the damage reach the database.
        // An earlier problem keeps its message; a failing flush is reported if there was none.
        database->flush();
    } catch (Exception* e) {
        if (problem.empty()) problem = e->toOneLine().c_str();
    }
    publishAnalysis();
    if (!problem.empty()) {
        end(scriptPath + ": " + problem);
        return false;
    }
    return true;
}

// Ends the conversion without setting damage, which tells it apart from one stopped by an error.
// Later convertTo() calls return false, and what was converted so far is written and published. A
// second call does nothing.
void Conversion::cancel() {
    if (ended) return;
    ended = true;
    try {
        database->flush();
    } catch (Exception*) {
        // Nothing more is converted; what could not be written is lost.
    }
    publishAnalysis();
}

void Conversion::end(const std::string& line) {
    ended = true;
    damage = line;
    V2_DEBUG(binaryScript) << "converter: conversion ended: " << line.c_str() << "\n";
}

std::string Conversion::descriptorOf(const char* text) const {
    // The Tcl round trip is needed just for comparing with analysisNames, so without an analysis
    // the text is kept as recorded.
    if (analysisDirectory.empty()) return text == nullptr ? std::string() : std::string(text);
    return canonicalDescriptor(text);
}

// Call this before records are converted: tracks declared while the directory is empty keep their
// descriptors uncanonicalised, and addAnalysisTracks() may then fail to match them.
void Conversion::setAnalysis(const std::string& directory, uint64_t ticks,
                             const std::string& unitName) {
    analysisDirectory = directory;
    resolution = ticks;
    // An unknown unit falls back to "ns", so that summary(), which divides by the unit's length,
    // does not divide by 0.
    unit = unitLength(unitName) != 0 ? unitName : std::string("ns");
}

void Conversion::addAnalysisTracks(const std::vector<std::string>& descriptors) {
    for (const std::string& d : descriptors) {
        const std::string canonical = canonicalDescriptor(d.c_str());
        if (std::find(analysisNames.begin(), analysisNames.end(), canonical) != analysisNames.end())
            continue;
        // Has to precede the loops below, because analysisOf() refuses a descriptor that is not in
        // this list.
        analysisNames.push_back(canonical);
        // Tracks declared already are converted from now on.
        for (auto& entry : tracks) {
            // Values converted before this point are not made up for: the analysis starts with the
            // next one.
            Track& track = entry.second;
            if (track.analysis < 0 && track.descriptor == canonical)
                track.analysis = analysisOf(canonical, track.name, track.valueKind, false);
        }
        for (auto& entry : transactionTracks) {
            TransactionTrack& track = entry.second;
            if (track.analysis < 0 && track.descriptor == canonical)
                track.analysis = analysisOf(canonical, track.name, 0, true);
        }
    }
}

// Reading clears the flag, so each growth is reported to one caller once. It is set by a new
// analysis track and by a publication with new events or another run time.
bool Conversion::analysisGrew() {
    const bool was = grew;
    grew = false;
    return was;
}

std::vector<std::string> Conversion::takePipelines() {
    std::vector<std::string> taken;
    // The swap leaves the member empty, so a pipeline is handed out once.
    taken.swap(pipelines);
    return taken;
}

std::string Conversion::analysisNameOf(const char* visibleNameDescriptor,
                                       const std::string& descriptor) const {
    // The descriptor stands in for a missing or empty visible name, so an analysis has a name
    // whenever its track has a descriptor.
    if (analysisDirectory.empty() || visibleNameDescriptor == nullptr) return descriptor;
    const std::string name = canonicalDescriptor(visibleNameDescriptor);
    return name.empty() ? descriptor : name;
}

// Finds or makes the analysis of a track and returns its index, or -1 when there is none to feed.
// Indexes kept in tracks stay valid because analyses are appended and not removed.
int Conversion::analysisOf(const std::string& descriptor, const std::string& name,
                           uint32_t valueKind, bool socket) {
    if (analysisEnded || analysisDirectory.empty()) return -1;
    if (std::find(analysisNames.begin(), analysisNames.end(), descriptor) == analysisNames.end())
        return -1;
    if (!socket && !attributeKind(valueKind)) return -1;
    if (!analog_db::TreeHeaderTable::isAcceptableDescriptor(String(name.c_str()))) return -1;
    for (size_t i = 0; i < analyses.size(); ++i)
        if (analyses[i]->name == name && (analyses[i]->valueKind == 0) == socket) return int(i);
    // Made with the first track that passes the checks above, so a run that analyses nothing
    // leaves no database and does not touch an earlier one.
    if (analysisDatabase == nullptr) {
        const std::string path = analysisDirectory + "/" + kAnalysisFileName;
        // An earlier run's database: emptied, made anew.
        emptyEarlierFile(path);
        analysisDatabase.reset(new analog_db::AnalogOutDatabase(String(path.c_str())));
        if (!analysisDatabase->isValid() || !analysisDatabase->getDatabaseHeader()) {
            const String why = analysisDatabase->getOpenError();
            // Ends the analysis for good, and later calls return -1 at once; the wave database is
            // still converted.
            endAnalysis(why.isNull() ? path + ": the analysis database cannot be made"
                                     : std::string(why.c_str()));
            return -1;
        }
        analysisDatabase->setTimeResolution(resolution);
        analysisDatabase->setDefaultTimeUnit(String(unit.c_str()));
    }
    std::unique_ptr<Analysis> analysis(new Analysis);
    analysis->name = name;
    analysis->valueKind = socket ? 0 : valueKind;
    const String named(name.c_str());
    try {
        if (socket) {
            analysis->socket = analysisDatabase->createSocketWriter(named);
            // The pair is also the node the viewer shows and asks lines of
            // (an initiator socket, its links to the trees): as the sample
            // data's socket named without a pair of its own.
            if (analysis->socket != nullptr)
                analysisDatabase->addSocketInfo(named, named, analog_db::NodeKindInitiatorSocket);
        } else {
            analysis->writer = analysisDatabase->createAttributeWriter(named, valueKind);
        }
    } catch (Exception* e) {
        V2_DEBUG(binaryScript) << "converter: no analysis track {" << name.c_str()
                               << "}: " << e->toOneLine() << "\n";
        return -1;
    }
    if (analysis->socket == nullptr && analysis->writer == nullptr) {
        V2_DEBUG(binaryScript) << "converter: no analysis track {" << name.c_str() << "}\n";
        return -1;
    }
    analyses.push_back(std::move(analysis));
    // Tells analysisGrew() that there is a new track, even before it has a value.
    grew = true;
    return int(analyses.size() - 1);
}

// Needs a track whose analysis index is not -1, and at least length bytes. Decodes the number by
// its kind, records it in the analysis database at the current time and adds it to the running
// statistics.
void Conversion::analyze(const Track& track, const void* bytes, uint32_t length) {
    Analysis& analysis = *analyses[size_t(track.analysis)];
    const unsigned char* from = static_cast<const unsigned char*>(bytes);
    // The recorded number: `length` bytes in this machine's (little-endian)
    // order, sign-extended for the signed kinds.
    uint64_t raw = 0;
    std::memcpy(&raw, from, std::min<uint32_t>(length, 8));
    const bool isSigned = analysis.valueKind == 5 || analysis.valueKind == 11;
    // Fills the bytes above the value with ones when its top bit is set: the two bytes FE FF give
    // 0xFFFE, and with the upper 48 bits set that is -2. The limits on length matter: a shift by
    // 64 is undefined, and length 0 has no last byte.
    if (isSigned && length < 8 && length > 0 && (from[length - 1] & 0x80) != 0)
        raw |= ~uint64_t(0) << (8 * length);
    long double value = 0;
    const uint64_t time = currentTime;
    switch (analysis.valueKind) {
        case 2: {
            const bool v = raw != 0;
            // Each case passes the address of a variable of the kind's own type, not of raw, whose
            // size may differ from what the writer of that kind takes.
            analog_db::AnalogDatabase::addAttributeEvent(analysis.writer, &v, time);
            value = v;
            break;
        }
        case 5: {
            const int v = int(int64_t(raw));
            analog_db::AnalogDatabase::addAttributeEvent(analysis.writer, &v, time);
            value = v;
            break;
        }
        case 10: {
            const unsigned v = unsigned(raw);
            analog_db::AnalogDatabase::addAttributeEvent(analysis.writer, &v, time);
            value = v;
            break;
        }
        case 11: {
            const long long v = (long long)raw;
            analog_db::AnalogDatabase::addAttributeEvent(analysis.writer, &v, time);
            value = v;
            break;
        }
        case 12: {
            const unsigned long long v = raw;
            analog_db::AnalogDatabase::addAttributeEvent(analysis.writer, &v, time);
            value = v;
            break;
        }
        case 6:
        case 23: {
            // A double of 8 bytes, a float of 4, the x87 extended number of
            // a long double in its first 10 bytes.
            long double v = 0;
            if (length == 4) {
                float f;
                std::memcpy(&f, from, 4);
                v = f;
            } else if (length == 8) {
                double d;
                std::memcpy(&d, from, 8);
                v = d;
            } else if (length >= 10 && sizeof(long double) >= 10) {
                // Zeroed first, because a long double usually takes more room than its 10 bytes of
                // number and the rest would otherwise be undefined. A length that fits no branch
                // leaves the value 0.
                unsigned char extended[sizeof(long double)] = {};
                std::memcpy(extended, from, 10);
                std::memcpy(&v, extended, sizeof v);
            }
            // The length chooses how the bytes are read, the kind how they are stored: kind 6 goes
            // to its writer as a double, kind 23 as a long double.
            if (analysis.valueKind == 6) {
                const double d = double(v);
                analog_db::AnalogDatabase::addAttributeEvent(analysis.writer, &d, time);
            } else {
                analog_db::AnalogDatabase::addAttributeEvent(analysis.writer, &v, time);
            }
            value = v;
            break;
        }
        default:
            return;
    }
    analysis.addValue(time, value);
    // publishAnalysis() compares this count with the one it published last to see whether there is
    // something new.
    ++analysisEvents;
}

void Conversion::reachTime(uint64_t time) {
    // The time moves forwards alone; an earlier or equal one would publish nothing new. After the
    // end of the conversion the published state stays as it is.
    if (ended || time <= reachedTime) return;
    reachedTime = time;
    publishAnalysis();
}

void Conversion::publishAnalysis() {
    if (analysisDatabase == nullptr || analysisEnded) return;
    const uint64_t runTime = getRunTime();
    try {
        // The events are flushed before the run time is updated, and the second flush writes out
        // the update itself.
        analysisDatabase->flush();
        analysisDatabase->updateTime(runTime);
        analysisDatabase->flush();
    } catch (Exception* e) {
        endAnalysis(e->toOneLine().c_str());
        return;
    }
    // A write failure can also be kept by the database instead of thrown, so it is asked for after
    // the flushes.
    const String unwritten = analysisDatabase->getWriteError();
    if (!unwritten.isNull()) {
        endAnalysis(unwritten.c_str());
        return;
    }
    // New values, or only a later run time: either way the readers of the
    // database (an analysis window on a live run) have more to show.
    if (analysisEvents != publishedEvents || runTime != publishedTime) grew = true;
    // Remembered so that publishing again without new events or a later time does not set grew.
    publishedEvents = analysisEvents;
    publishedTime = runTime;
    const std::string base = analysisDirectory + "/";
    // If the time file cannot be written, the summary is not tried. Either failure is just logged
    // and does not end the analysis; the next publication writes both again.
    if (!replaceFile(base + kLastSummaryTimeFileName, std::to_string(runTime) + "\n") ||
        !replaceFile(base + kSummaryFileName, summary()))
        V2_DEBUG(binaryScript) << "converter: the summary files in " << analysisDirectory.c_str()
                               << " cannot be written\n";
}

// The flag stops analysisOf() and publishAnalysis() from then on; the wave conversion does not
// look at it.
void Conversion::endAnalysis(const std::string& line) {
    analysisEnded = true;
    V2_DEBUG(binaryScript) << "converter: analysis database ended: " << line.c_str() << "\n";
}

std::string Conversion::summary() const {
    // Ticks to time units.
    const uint64_t runTicks = getRunTime();
    // Both lengths are in femtoseconds, so this is units per tick: a resolution of 1000 with "ns"
    // gives 1000 / 1000000 = 0.001, and 5000 ticks are 5 ns.
    const long double perUnit = (long double)resolution / (long double)unitLength(unit);
    const long double run = (long double)runTicks * perUnit;
    std::string text =
        "# Summary of the simulation run, data only (written by v2_converter).\n"
        "# time_units UNIT: the unit of the values; summary KEY PAIRS: the {name value}\n"
        "# pairs of the design object KEY.\n";
    text += "time_units " + unit + "\n";
    // One line "summary KEY PAIRS" (made once, words quoted as Tcl lists).
    auto line = [&text](const std::string& key, const std::vector<std::string>& pairs) {
        // Holds pointers into pairs, which must stay unchanged until the merge is done.
        std::vector<const char*> words;
        for (const std::string& p : pairs) words.push_back(p.c_str());
        char* list = Tcl_Merge(int(words.size()), words.data());
        // The pairs are merged first and then go in as a single word, so Tcl quotes them as one
        // element: summary top.s {{latency 2.5} {data 4}}.
        const char* record[3] = {"summary", key.c_str(), list};
        char* merged = Tcl_Merge(3, record);
        text += std::string(merged) + "\n";
        Tcl_Free(merged);
        Tcl_Free(list);
    };
    auto pair = [](std::vector<std::string>& pairs, const char* name, const std::string& value) {
        const char* words[2] = {name, value.c_str()};
        char* merged = Tcl_Merge(2, words);
        pairs.push_back(merged);
        Tcl_Free(merged);
    };
    for (const auto& entry : analyses) {
        const Analysis& a = *entry;
        // The key: the elements joined by ".", the last one's first word.
        int count = 0;
        const char** elements = nullptr;
        std::string key;
        if (Tcl_SplitList(nullptr, a.name.c_str(), &count, &elements) == TCL_OK) {
            // The name "top cpu {sock x}" gives the key "top.cpu.sock". A last element that is no
            // valid list, or has no words, is used whole.
            for (int i = 0; i + 1 < count; ++i) key += std::string(elements[i]) + ".";
            if (count > 0) {
                int words = 0;
                const char** first = nullptr;
                if (Tcl_SplitList(nullptr, elements[count - 1], &words, &first) == TCL_OK &&
                    words > 0)
                    key += first[0];
                else
                    key += elements[count - 1];
                // An empty list still gets an allocated array, so what is tested is the pointer
                // and not the number of words; it stays null when the split failed.
                if (first != nullptr) Tcl_Free(reinterpret_cast<char*>(first));
            }
            Tcl_Free(reinterpret_cast<char*>(elements));
        }
        if (a.valueKind != 0) {
            std::vector<std::string> pairs;
            // Minimum, average and maximum, in this order, form one text with spaces, which pair()
            // turns into a single quoted value.
            pair(pairs, "attribute",
                 summaryNumber(a.minimum) + " " + summaryNumber(a.average(runTicks)) + " " +
                     summaryNumber(a.maximum));
            line(key, pairs);
            continue;
        }
        // The socket as a whole under its own key, its reads and writes
        // under KEY.READ and KEY.WRITE: the rows the viewer shows below it.
        const struct {
            const char* suffix;
            const Analysis::Calls* calls;
        } directions[] = {{"", &a.both}, {".READ", &a.reads}, {".WRITE", &a.writes}};
        for (const auto& direction : directions) {
            const Analysis::Calls& c = *direction.calls;
            const long double calls = (long double)c.count;
            std::vector<std::string> pairs;
            // The mean duration in time units; data and throughput are bytes and calls per time
            // unit of the whole run. Without calls or run time they are 0 instead of a division by
            // zero.
            pair(pairs, "latency", summaryNumber(calls > 0 ? c.durations * perUnit / calls : 0));
            pair(pairs, "data", summaryNumber(run > 0 ? c.bytes / run : 0));
            pair(pairs, "throughput", summaryNumber(run > 0 ? calls / run : 0));
            // The share of the run with at least one call under way, in percent: 15 busy ticks of
            // 30 give 50. Both sides are in ticks, so no unit conversion is needed.
            pair(pairs, "utilization",
                 summaryNumber(runTicks > 0 ? 100 * c.busyTime(runTicks) / (long double)runTicks
                                            : 0));
            line(key + direction.suffix, pairs);
        }
    }
    return text;
}

}  // namespace converter
}  // namespace _jyx_telva_v2
