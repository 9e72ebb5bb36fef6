// The writer of a simulation's binary script (vocabulary and rules in the
// header).
#include "binary_script/DbOutDatabaseBinaryScript.h"

#include <initializer_list>

#include "storage/zlib/RandomAccessCompressedFile.h"
#include "utl/BitSet.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace wave_db {

using _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ExceptionLevel;
using _jyx_telva_utl::String;
using binary_script::ArgumentType;
using binary_script::CommandArguments;
using binary_script::CommandArgumentsDescription;

// A destructor is noexcept unless told otherwise, and an exception leaving a noexcept one ends the
// program. The specification here lets an exception pass on to the caller instead.
DbTrackSpecification::~DbTrackSpecification() noexcept(false) {}

namespace {

// One argument of a command: the type that fixes how its value is written, and the name it is
// defined under.
struct ArgumentSpec {
    ArgumentType type;
    const char* name;
};

// An initializer_list refers to its array without owning it. The entries of kVocabulary have
// static storage, so their arrays last as long as the table; a CommandSpec that outlived a
// temporary list would be left dangling.
struct CommandSpec {
    const char* name;
    std::initializer_list<ArgumentSpec> arguments;
};

// Short aliases keep each row of the table readable as a signature. The type in a row also decides
// which member of the argument slot the emitting method has to fill: U16 goes with uint16Value,
// STR with stringValue.
constexpr ArgumentType U8 = ArgumentType::UINT8;
constexpr ArgumentType U16 = ArgumentType::UINT16;
constexpr ArgumentType U32 = ArgumentType::UINT32;
constexpr ArgumentType U64 = ArgumentType::UINT64;
constexpr ArgumentType I32 = ArgumentType::INT32;
constexpr ArgumentType STR = ArgumentType::String;
constexpr ArgumentType DATA = ArgumentType::Data;

// The vocabulary in the order of definition (the header's table; the
// order gives the ids 3 to 72 and must match CommandIndex).
const CommandSpec kVocabulary[] = {
    {"::v2::wave_db::data", {{U32, "id"}, {DATA, "data"}}},
    {"::v2::wave_db::data1", {{U32, "id"}, {U8, "data"}}},
    {"::v2::wave_db::data2", {{U32, "id"}, {U16, "data"}}},
    {"::v2::wave_db::data4", {{U32, "id"}, {U32, "data"}}},
    {"::v2::wave_db::data8", {{U32, "id"}, {U64, "data"}}},
    {"::v2::wave_db::unknown_value", {{U32, "id"}}},
    {"::v2::wave_db::data_at", {{U32, "id"}, {DATA, "data"}, {U64, "time"}}},
    {"::v2::wave_db::data1_at", {{U32, "id"}, {U8, "data"}, {U64, "time"}}},
    {"::v2::wave_db::data2_at", {{U32, "id"}, {U16, "data"}, {U64, "time"}}},
    {"::v2::wave_db::data4_at", {{U32, "id"}, {U32, "data"}, {U64, "time"}}},
    {"::v2::wave_db::data8_at", {{U32, "id"}, {U64, "data"}, {U64, "time"}}},
    {"::v2::wave_db::unknown_value_at", {{U32, "id"}, {U64, "time"}}},
    {"::v2::wave_db::time_inc", {{U64, "timeinc"}, {U64, "deltainc"}, {U64, "current_delta"}}},
    {"::v2::wave_db::delta_inc", {{U64, "deltainc"}}},
    {"::v2::wave_db::string", {{U32, "id"}, {STR, "data"}}},
    {"::v2::wave_db::bit_set", {{U32, "id"}, {U32, "width"}, {DATA, "data"}}},
    {"::v2::wave_db::bit_set01", {{U32, "id"}, {U8, "data"}}},
    {"::v2::wave_db::bit_set02", {{U32, "id"}, {U8, "data"}}},
    {"::v2::wave_db::bit_set04", {{U32, "id"}, {U8, "data"}}},
    {"::v2::wave_db::bit_set08", {{U32, "id"}, {U8, "data"}}},
    {"::v2::wave_db::bit_set12", {{U32, "id"}, {U16, "data"}}},
    {"::v2::wave_db::bit_set16", {{U32, "id"}, {U16, "data"}}},
    {"::v2::wave_db::bit_set32", {{U32, "id"}, {U32, "data"}}},
    {"::v2::wave_db::bit_set64", {{U32, "id"}, {U64, "data"}}},
    {"::v2::wave_db::sc_logic_set", {{U32, "id"}, {U32, "width"}, {DATA, "data"}}},
    {"::v2::wave_db::sc_logic_set01", {{U32, "id"}, {U8, "data"}}},
    {"::v2::wave_db::sc_logic_set02", {{U32, "id"}, {U8, "data"}}},
    {"::v2::wave_db::sc_logic_set04", {{U32, "id"}, {U8, "data"}}},
    {"::v2::wave_db::sc_logic_set08", {{U32, "id"}, {U16, "data"}}},
    {"::v2::wave_db::sc_logic_set16", {{U32, "id"}, {U32, "data"}}},
    {"::v2::wave_db::sc_logic_set32", {{U32, "id"}, {U64, "data"}}},
    {"::v2::wave_db::initialize_track",
     {{U32, "id"},
      {STR, "descriptor"},
      {STR, "name"},
      {STR, "simple_name"},
      {STR, "type_name"},
      {STR, "visible_name_descriptor"},
      {U32, "size"},
      {U16, "others"}}},
    {"::v2::wave_db::initialize_time_units", {{U64, "time_units"}, {U64, "time_resolution"}}},
    {"::v2::wave_db::set_fastest_system_clock_in_ps", {{U64, "clock"}}},
    {"::v2::evd::init_process",
     {{I32, "process"}, {STR, "path"}, {U32, "count"}, {DATA, "events"}}},
    {"::v2::evd::init_event", {{I32, "event"}, {I32, "channel"}, {STR, "path"}, {STR, "name"}}},
    {"::v2::evd::init_prim_channel", {{I32, "channel"}, {STR, "path"}, {STR, "name"}}},
    {"::v2::evd::process_r", {{I32, "process"}, {U8, "timeout"}, {U8, "reset"}}},
    {"::v2::evd::process_t", {}},
    {"::v2::evd::process_s", {}},
    {"::v2::evd::process_s_cycles", {{I32, "cycles"}}},
    {"::v2::evd::process_s_event", {{I32, "event"}}},
    {"::v2::evd::process_s_event_vector_and", {{U32, "count"}, {DATA, "events"}}},
    {"::v2::evd::process_s_event_vector_or", {{U32, "count"}, {DATA, "events"}}},
    {"::v2::evd::process_s_time", {{U64, "time_delta"}}},
    {"::v2::evd::process_s_time_event", {{U64, "time_delta"}, {I32, "event"}}},
    {"::v2::evd::process_s_time_event_vector_and",
     {{U64, "time_delta"}, {U32, "count"}, {DATA, "events"}}},
    {"::v2::evd::process_s_time_event_vector_or",
     {{U64, "time_delta"}, {U32, "count"}, {DATA, "events"}}},
    {"::v2::evd::event_notify", {{I32, "event"}}},
    {"::v2::evd::event_notify_time", {{I32, "event"}, {U64, "time"}}},
    {"::v2::evd::event_notify_time_dummy", {{I32, "event"}, {U64, "time"}}},
    {"::v2::evd::event_notify_delayed", {{I32, "event"}}},
    {"::v2::evd::event_notify_delayed_time", {{I32, "event"}, {U64, "time"}}},
    {"::v2::evd::event_cancel", {{I32, "event"}}},
    {"::v2::evd::event_trigger", {{I32, "event"}}},
    {"::v2::evd::request_update", {{I32, "channel"}}},
    {"::v2::stack_ip_vector", {{U32, "count"}, {DATA, "stack_ip_vector"}}},
    {"::v2::wave_db::end_of_simulation", {{U64, "lastEventTime"}}},
    {"::v2::wave_db::initialize_transaction_track",
     {{U32, "id"}, {STR, "descriptor"}, {STR, "path"}, {STR, "visibleNameDescriptor"}}},
    {"::v2::wave_db::write_initial_data_for_tlm_transaction_track", {{STR, "descriptor"}}},
    {"::v2::wave_db::start_transaction",
     {{U32, "id"}, {U64, "startTime"}, {U8, "isRead"}, {U32, "size"}, {U64, "transactionId"}}},
    {"::v2::wave_db::end_transaction", {{U32, "id"}, {U64, "endTime"}, {U64, "transactionId"}}},
    {"::v2::wave_db::transaction_phase_change_start",
     {{U32, "id"}, {U64, "time"}, {U64, "transactionId"}}},
    {"::v2::wave_db::transaction_phase_change_end", {{U32, "id"}}},
    {"::v2::wave_db::add_socket_info",
     {{STR, "socketDescriptor"},
      {STR, "socketHandleDescriptor"},
      {STR, "socketPairHandleDescriptor"},
      {U8, "isTarget"}}},
    {"::v2::wave_db::add_socket_pair_track", {{STR, "socketPairHandleDescriptor"}}},
    {"::v2::wave_db::mark_database_track_as_traced",
     {{STR, "visibleNameDescriptor"}, {STR, "descriptor"}}},
    {"::v2::wave_db::start_method_transaction", {{U32, "trackId"}, {U64, "transactionId"}}},
    {"::v2::wave_db::end_method_transaction", {{U32, "trackId"}, {U64, "transactionId"}}},
    {"::v2::wave_db::initialize_method_transaction_track",
     {{U32, "id"}, {STR, "descriptor"}, {STR, "visibleName"}, {STR, "simpleName"}}},
};

// Little-endian numbers from the first bytes of packed bit storage.
uint64_t littleEndian(const unsigned char* bytes, unsigned count) {
    // The result does not depend on the byte order of the host: the bytes 0x34, 0x12 with a count
    // of 2 give 0x1234. Each byte is widened before the shift, because shifting a promoted int by
    // 32 or more is undefined. The count must not exceed 8.
    uint64_t v = 0;
    for (unsigned i = 0; i < count; ++i) v |= uint64_t(bytes[i]) << (8 * i);
    return v;
}

// The stream the writer writes to: a new compressed file at `path`, in a
// holder for the binary writer.
binary_script::OutputBinaryScript::StreamHolder* createFile(const String& path) {
    // This runs in the base initializer, before any member of the writer exists. A file that
    // cannot be opened is therefore looked for later, in the body of the constructor.
    return new binary_script::OutputBinaryScript::StreamHolder(
        new DirectAccessCompressedOutputStream(path, DirectAccessCompressedOutputStream::Create));
}

// The context line of the writer's errors; it names the file, if any.
String scriptLine(const String& path) {
    if (path.isNull()) return "Writing the binary script";
    _jyx_telva_utl::StringBuffer line;
    line << "Writing the binary script \"" << path << "\"";
    return line.makeString();
}

}  // namespace

// The ids 3 to 72 make 70 rows. defineVocabulary() checks the table against kCommandCount as well,
// so a command added in one place alone does not compile.
static_assert(sizeof kVocabulary / sizeof kVocabulary[0] == 70, "the vocabulary has 70 commands");

// The base is initialized first, so the holder already exists when `file` is taken from it. The
// downcast holds because createFile() has just put a stream of exactly this type there. `file` is
// a second pointer to that stream and is not deleted here. Both "last" values start at 0, so the
// first time step is counted from time 0 and delta 0.
DbOutDatabaseBinaryScript::DbOutDatabaseBinaryScript(const String& path,
                                                     const uint64_t& currentTime,
                                                     const uint64_t& deltaCount,
                                                     const uint64_t& currentDelta)
    : OutputBinaryScript(createFile(path)),
      file(static_cast<DirectAccessCompressedOutputStream*>(getStreamHolder()->get())),
      fileName(path),
      currentTime(currentTime),
      deltaCount(deltaCount),
      currentDelta(currentDelta),
      nextTrackId(1),
      lastTime(0),
      lastDeltaCount(0),
      nextKernelObject(1) {
    // The context line applies from here to the end of the body. Anything thrown while the base or
    // the members are being initialized does not carry it.
    ExceptionLevel level(scriptLine(path));
    // The check comes before the vocabulary, which is the first thing written; without it the
    // definitions would go to a file that never opened. The file's own reason is preferred, and
    // the fixed text is used only when that reason is null.
    if (!file->isValid()) {
        const String& reason = file->getLoadError();
        Exception::throwException(reason.isNull() ? String("The file cannot be created") : reason);
    }
    defineVocabulary();
}

// Writes to a stream supplied by the caller. With `file` null, close() skips the check of the
// compressed file, and there is no path to name in error messages.
DbOutDatabaseBinaryScript::DbOutDatabaseBinaryScript(StreamHolder* holder,
                                                     const uint64_t& currentTime,
                                                     const uint64_t& deltaCount,
                                                     const uint64_t& currentDelta)
    : OutputBinaryScript(holder),
      file(nullptr),
      fileName(),
      currentTime(currentTime),
      deltaCount(deltaCount),
      currentDelta(currentDelta),
      nextTrackId(1),
      lastTime(0),
      lastDeltaCount(0),
      nextKernelObject(1) {
    defineVocabulary();
}

// Both constructors call this last, so each command is defined before a caller can emit one. The
// ids follow from the order of the calls, which means that moving a row in the table changes the
// ids in the stream.
void DbOutDatabaseBinaryScript::defineVocabulary() {
    static_assert(sizeof kVocabulary / sizeof kVocabulary[0] == kCommandCount,
                  "one handle per command");
    // The index c is the CommandIndex value as well as the row number, so commands[TimeInc] is the
    // right handle only while the enumeration and the table keep the same order.
    for (unsigned c = 0; c < kCommandCount; ++c) {
        // A fresh description for each command keeps the arguments of one row from running into
        // the next. A row with an empty list, such as process_t, defines a command without
        // arguments.
        CommandArgumentsDescription description;
        for (const ArgumentSpec& argument : kVocabulary[c].arguments)
            description.add(argument.type, argument.name);
        commands[c] = defineCommand(kVocabulary[c].name, description);
        commandIds[c] = commands[c]->getID();
    }
    // Pushes the definitions out now instead of leaving them in the writer until the first event.
    // The qualified name selects the base's flush directly.
    OutputBinaryScript::flush();
}

// The close has to happen in this destructor: once the base's destructor runs, `file` and
// `fileName` are gone and a virtual call would no longer reach this class. After an explicit
// close() the call returns at once.
DbOutDatabaseBinaryScript::~DbOutDatabaseBinaryScript() {
    // This close checks the compressed file as well; the base's would not.
    closeInDestructor([this] { close(); });
}

// Only forwards to the base. Whether the compressed bytes were really stored is asked in close().
void DbOutDatabaseBinaryScript::flush() { OutputBinaryScript::flush(); }

void DbOutDatabaseBinaryScript::close() {
    // A repeated close, including the one from the destructor, does nothing and reports nothing.
    if (isClosed()) return;
    ExceptionLevel level(scriptLine(fileName));
    // The file's own flush tells whether the last compressed bytes were
    // stored; the writer's flush cannot see that.
    bool stored = true;
    // The order matters: the writer's buffered bytes must enter the stream before the file is
    // flushed, or the file would answer for less than the whole script. A failure is only noted
    // here, so that the closing below still takes place.
    try {
        getWriter().flushToStream();
        // With a caller's stream there is no file to ask, and `stored` turns false only through an
        // exception.
        if (file != nullptr) stored = file->flush_self();
    } catch (Exception*) {
        stored = false;
    }
    // Runs even when the flush failed, so that the stream is closed in either case.
    try {
        OutputBinaryScript::close();
    } catch (Exception*) {
        stored = false;
    }
    // The pointer leads into the stream that has just been closed, so it is cleared before
    // anything can use it again.
    file = nullptr;
    // Thrown last, when the closing is over. One message stands for a failed flush, bytes that
    // were not stored and a failed close.
    if (!stored) Exception::throwException("BinaryWriter failed");
}

// ---------------------------------------------------------------------------
// Time

void DbOutDatabaseBinaryScript::emitTimeStep() {
    // Compares the simulation's counters with the last ones written and writes only the
    // difference. With lastTime 100 and lastDeltaCount 7, a current time of 150, a delta count of
    // 9 and a current delta of 1 give time_inc(50, 2, 1). If the count then rises to 10 at the
    // same time, delta_inc(1) follows.
    const uint64_t now = currentTime;
    const uint64_t deltas = deltaCount;
    CommandArguments arguments;
    if (now != lastTime) {
        // The subtraction is unsigned. After emitFutureTime() lastTime can lie ahead of the
        // current time, and the difference then wraps: from 150 back to 100 it is 2^64 - 50, and
        // adding that modulo 2^64 gives 100 again.
        arguments[0].uint64Value = now - lastTime;
        arguments[1].uint64Value = deltas - lastDeltaCount;
        arguments[2].uint64Value = currentDelta;
        emit(TimeInc, arguments);
        // The last values move only after emit() has returned. If it throws, the next step still
        // covers the same span.
        lastTime = now;
    } else if (deltas != lastDeltaCount) {
        arguments[0].uint64Value = deltas - lastDeltaCount;
        emit(DeltaInc, arguments);
    } else {
        // Neither counter moved, so nothing is written. Several events within one delta share the
        // step that came before them.
        return;
    }
    // Both branches that write a step arrive here, since time_inc carries the delta difference
    // too.
    lastDeltaCount = deltas;
}

// Moves the script to a time that may differ from the simulation's current one. A target of 0
// stands for "now", and it and the current time itself take the ordinary step.
void DbOutDatabaseBinaryScript::emitFutureTime(const uint64_t& t) {
    const uint64_t target = t;
    if (target == 0 || target == currentTime) {
        emitTime();
        return;
    }
    const uint64_t deltas = deltaCount;
    CommandArguments arguments;
    // The difference is taken from the last time written, not from the current time, because that
    // is where the script stands. With lastTime 100 and a target of 200 the increment is 100. A
    // second call for 200 writes an increment of 0: this path has no test for an unchanged time.
    arguments[0].uint64Value = target - lastTime;
    arguments[1].uint64Value = deltas - lastDeltaCount;
    // The simulation's current delta belongs to the current time, not to the target, so it is not
    // used here and 0 is written.
    arguments[2].uint64Value = 0;
    emit(TimeInc, arguments);
    // From now on differences count from the target. When the simulation reaches that time,
    // emitTimeStep() finds it already written and adds at most a delta_inc.
    lastTime = target;
    lastDeltaCount = deltas;
}

// Written without a time step before it, as is the clock command below; neither changes lastTime.
void DbOutDatabaseBinaryScript::initializeTimeUnits(uint64_t timeUnits, uint64_t timeResolution) {
    CommandArguments arguments;
    arguments[0].uint64Value = timeUnits;
    arguments[1].uint64Value = timeResolution;
    emit(InitializeTimeUnits, arguments);
}

void DbOutDatabaseBinaryScript::setFastestSystemClockInPS(uint64_t clock) {
    CommandArguments arguments;
    arguments[0].uint64Value = clock;
    emit(SetFastestSystemClockInPS, arguments);
}

// ---------------------------------------------------------------------------
// Tracks and values

uint32_t DbOutDatabaseBinaryScript::initializeDatabaseTrack(
    const DbTrackSpecification& specification, uint32_t size) {
    // This precedes the lookup, so even a repeated declaration can write a time step.
    emitTime();
    const String descriptor = specification.getDescriptorString();
    auto found = valueTracks.find(descriptor);
    // The descriptor alone identifies a track. Declaring it again returns the first id and writes
    // no second declaration, even if the size or the kinds now differ.
    if (found != valueTracks.end()) return found->second;

    const uint32_t valueKind = specification.getCscValueKind();
    const uint32_t tlmKind = specification.getTlmKind();
    const bool withParent = specification.mustBeTracedWithParent();
    // These locals keep the texts alive until emit() has read them. The argument slots hold bare
    // pointers, so taking c_str() from a temporary would leave a slot pointing at freed memory.
    const String visibleNameDescriptor = specification.getVisibleNameDescriptorString();
    const String typeName = specification.getTypeVisibleName();
    const String simpleName = specification.getSimpleVisibleName();
    const String name = specification.getVisibleName();

    const uint32_t id = nextTrackId;
    CommandArguments arguments;
    arguments[0].uint32Value = id;
    arguments[1].stringValue = descriptor.c_str();
    arguments[2].stringValue = name.c_str();
    arguments[3].stringValue = simpleName.c_str();
    arguments[4].stringValue = typeName.c_str();
    arguments[5].stringValue = visibleNameDescriptor.c_str();
    arguments[6].uint32Value = size;
    // Three fields share 16 bits: the value kind in the low byte, the TLM kind from bit 8, and the
    // parent flag in bit 15. Value kind 3, TLM kind 2 and a set flag give 0x8203. The value kind
    // must stay below 256 and the TLM kind below 128, or the fields overlap.
    arguments[7].uint16Value = uint16_t((tlmKind * 256) | valueKind | (withParent ? 0x8000 : 0));
    emit(InitializeTrack, arguments);
    // Entered only once the declaration is in the stream.
    valueTracks[descriptor] = id;
    // Value tracks and transaction tracks draw from this one counter, so an id is unique across
    // both. Since it advances after emit(), a declaration that throws uses up no id.
    ++nextTrackId;
    return id;
}

uint32_t DbOutDatabaseBinaryScript::initializeTransactionDatabaseTrack(
    const String& descriptor, const String& path, const String& visibleNameDescriptor) {
    emitTime();
    // Transaction tracks have a map of their own. The same descriptor can thus name a value track
    // and a transaction track, each with a different id.
    auto found = transactionTracks.find(descriptor);
    if (found != transactionTracks.end()) return found->second;
    const uint32_t id = nextTrackId;
    CommandArguments arguments;
    arguments[0].uint32Value = id;
    arguments[1].stringValue = descriptor.c_str();
    arguments[2].stringValue = path.c_str();
    arguments[3].stringValue = visibleNameDescriptor.c_str();
    emit(InitializeTransactionTrack, arguments);
    // As with value tracks, the entry is made after emit(), so a track found in the map has been
    // declared in the stream.
    transactionTracks[descriptor] = id;
    ++nextTrackId;
    return id;
}

void DbOutDatabaseBinaryScript::writeInitialDataForTlmTransactionTrack(const String& descriptor) {
    // The track is named by its descriptor rather than its id, and no map is consulted, so nothing
    // here requires the track to have been declared.
    emitTime();
    CommandArguments arguments;
    arguments[0].stringValue = descriptor.c_str();
    emit(WriteInitialDataForTlmTransactionTrack, arguments);
}

// Chooses one of six consecutive commands by the size of the value. `first` is Data or DataAt, and
// both runs must keep the same order in CommandIndex: DataAt with 4 bytes gives DataAt + 3, which
// is data4_at. `time` must be given for the DataAt run and be null for the Data run. No time step
// is written here.
void DbOutDatabaseBinaryScript::emitValue(unsigned first, unsigned long id, const void* value,
                                          uint32_t size, const uint64_t* time) {
    // Offsets from `first`: the block, 1, 2, 4, 8 bytes, unknown.
    CommandArguments arguments;
    // Ids are issued as 32-bit numbers, so the narrowing from unsigned long loses nothing for an
    // id that came from this writer.
    arguments[0].uint32Value = uint32_t(id);
    unsigned offset;
    // The time follows the value, in slot 2. The unknown form has no value, so its time moves up
    // to slot 1.
    unsigned timeSlot = 2;
    // A null pointer and a size of 0 both mean that the value is unknown.
    if (value == nullptr || size == 0) {
        offset = 5;
        timeSlot = 1;
    } else {
        switch (size) {
            case 1:
                offset = 1;
                arguments[1].uint8Value = *static_cast<const uint8_t*>(value);
                break;
            case 2:
                offset = 2;
                // Copied with memcpy because the caller's bytes need not be aligned for the
                // number's type. The bytes are read in the order of the host.
                std::memcpy(&arguments[1].uint16Value, value, 2);
                break;
            case 4:
                offset = 3;
                std::memcpy(&arguments[1].uint32Value, value, 4);
                break;
            case 8:
                offset = 4;
                std::memcpy(&arguments[1].uint64Value, value, 8);
                break;
            // Any other size, such as 3 or 16, goes out as a block. The slot refers to the
            // caller's bytes, which must stay valid until emit() returns.
            default:
                offset = 0;
                arguments[1].dataValue.length = size;
                arguments[1].dataValue.bytes = value;
                break;
        }
    }
    if (time != nullptr) arguments[timeSlot].uint64Value = *time;
    emit(CommandIndex(first + offset), arguments);
}

// The path for values without a time of their own. Sizes 1, 2, 4 and 8 are loaded into a number
// and passed to emitSized(); the rest goes through the general emitValue().
void DbOutDatabaseBinaryScript::emitValueOfSize(unsigned long id, const void* value,
                                                uint32_t size) {
    if (value != nullptr) {
        switch (size) {
            case 1:
                emitSized(Data1, id, *static_cast<const uint8_t*>(value), 1);
                return;
            case 2: {
                // The local gives memcpy an aligned target, so `value` may point anywhere inside a
                // larger object.
                uint16_t v;
                std::memcpy(&v, value, 2);
                emitSized(Data2, id, v, 2);
                return;
            }
            case 4: {
                uint32_t v;
                std::memcpy(&v, value, 4);
                emitSized(Data4, id, v, 4);
                return;
            }
            case 8: {
                uint64_t v;
                std::memcpy(&v, value, 8);
                emitSized(Data8, id, v, 8);
                return;
            }
            default:
                break;
        }
    }
    // Reached with a null value or another size. A null value of size 4 becomes unknown_value, as
    // does a size of 0, while 3 bytes become a data block.
    emitValue(Data, id, value, size, nullptr);
}

// Each call builds a String and searches the value tracks; a caller that kept the id from the
// declaration avoids both. Transaction tracks are not searched.
void DbOutDatabaseBinaryScript::addEvent(const char* descriptor, const void* value, uint32_t size) {
    auto found = valueTracks.find(String(descriptor));
    if (found == valueTracks.end()) return;  // never declared: the event is dropped
    // The cast selects the overload that takes an id.
    addEvent((unsigned long)found->second, value, size);
}

void DbOutDatabaseBinaryScript::addEventAt(unsigned long id, const void* value, uint32_t size,
                                           unsigned long long time) {
    // The copy provides a uint64_t to point at: where uint64_t is unsigned long, a pointer to
    // unsigned long long does not convert to it. The time is written as given, with no time step,
    // and lastTime stays as it was.
    const uint64_t at = time;
    emitValue(DataAt, id, value, size, &at);
}

void DbOutDatabaseBinaryScript::addStringEvent(unsigned long id, const String& text) {
    // The command has no time argument, so the step before it is what dates the text.
    emitTime();
    CommandArguments arguments;
    arguments[0].uint32Value = uint32_t(id);
    arguments[1].stringValue = text.c_str();
    emit(StringValue, arguments);
}

void DbOutDatabaseBinaryScript::emitPacked(unsigned long id, unsigned width,
                                           const unsigned char* data, const PackedForm* forms,
                                           unsigned formCount, CommandIndex block,
                                           uint32_t blockBytes) {
    // A width listed in `forms` is written as a single number, and any other as a block. The match
    // is exact: 12 bits use bit_set12, while 5 bits are not rounded up to the 8-bit form, because
    // the width would then be lost.
    emitTime();
    CommandArguments arguments;
    arguments[0].uint32Value = uint32_t(id);
    for (unsigned f = 0; f < formCount; ++f) {
        if (forms[f].width != width) continue;
        const uint64_t value = littleEndian(data, forms[f].bytes);
        // The member filled here must agree with the type in the command's row of the vocabulary,
        // so the byte count in a form and that type have to be changed together.
        switch (forms[f].bytes) {
            case 1:
                arguments[1].uint8Value = uint8_t(value);
                break;
            case 2:
                arguments[1].uint16Value = uint16_t(value);
                break;
            case 4:
                arguments[1].uint32Value = uint32_t(value);
                break;
            // Takes the 8-byte forms; the two tables contain no byte counts other than 1, 2, 4 and
            // 8.
            default:
                arguments[1].uint64Value = value;
                break;
        }
        emit(forms[f].command, arguments);
        return;
    }
    // The block states its width because its length alone is ambiguous: 9 bits and 16 bits both
    // fill 2 bytes.
    arguments[1].uint32Value = width;
    arguments[2].dataValue.length = blockBytes;
    arguments[2].dataValue.bytes = data;
    emit(block, arguments);
}

void DbOutDatabaseBinaryScript::addBitSetEvent(unsigned long id,
                                               const _jyx_telva_utl::BitSet& bits) {
    // Each row gives the width in bits, the command, and the bytes of the number that holds it.
    // The 12-bit form needs 2 bytes.
    static const PackedForm forms[] = {{1, BitSet01, 1},  {2, BitSet02, 1},  {4, BitSet04, 1},
                                       {8, BitSet08, 1},  {12, BitSet12, 2}, {16, BitSet16, 2},
                                       {32, BitSet32, 4}, {64, BitSet64, 8}};
    const unsigned width = bits.getBitCount();
    // The 8 is the number of rows above and must follow any change to them. The length is rounded
    // up to whole bytes, so 13 bits take (13 + 7) / 8 = 2. The sum is made in 64 bits so that a
    // width near the 32-bit limit cannot wrap.
    emitPacked(id, width, bits.getBits(), forms, 8, BitSetData,
               uint32_t((uint64_t(width) + 7) / 8));
}

void DbOutDatabaseBinaryScript::addScLogicSetEvent(unsigned long id,
                                                   const _jyx_telva_utl::ScLogicSet& values) {
    // A logic value takes two bits, so each form needs twice the storage of a bit set of the same
    // width: 8 values fill 2 bytes and 32 fill 8, the largest number a command can carry.
    static const PackedForm forms[] = {{1, ScLogicSet01, 1},  {2, ScLogicSet02, 1},
                                       {4, ScLogicSet04, 1},  {8, ScLogicSet08, 2},
                                       {16, ScLogicSet16, 4}, {32, ScLogicSet32, 8}};
    const unsigned width = values.getValueCount();
    // The width counts values, not bits. Five values occupy 10 bits, and (10 + 7) / 8 gives 2
    // bytes.
    emitPacked(id, width, values.getValues(), forms, 6, ScLogicSetData,
               uint32_t((uint64_t(width) * 2 + 7) / 8));
}

// ---------------------------------------------------------------------------
// Kernel activity

int32_t DbOutDatabaseBinaryScript::identify(const void* object) {
    // 0 is kept for "no object", which is why nextKernelObject starts at 1.
    if (object == nullptr) return 0;
    // insert() leaves an existing entry alone, so one lookup serves both new and known objects.
    // Processes, events and channels share the map and the counter: a process seen first gets 1,
    // an event after it 2, and the process keeps 1 from then on.
    auto inserted = kernelObjects.insert(std::make_pair(object, nextKernelObject));
    if (inserted.second) ++nextKernelObject;
    return inserted.first->second;
}

void DbOutDatabaseBinaryScript::fillEventVector(const std::vector<const Event*>& events,
                                                CommandArguments& arguments, unsigned slot) {
    // `scratch` is a shared buffer, and the argument slot points into it. The command has to be
    // emitted before the next call refills it.
    scratch.resize(events.size() * 4);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const uint32_t identifier = uint32_t(identify(events[i]));
        // The identifiers are laid out lowest byte first on any host: 1 and 258 become 01 00 00 00
        // 02 01 00 00.
        for (unsigned b = 0; b < 4; ++b) scratch[4 * i + b] = uint8_t(identifier >> (8 * b));
    }
    // Fills two neighbouring slots, the count and then the block, whose length is four times the
    // count. An empty list gives 0 and a null block.
    arguments[slot].uint32Value = uint32_t(events.size());
    arguments[slot + 1].dataValue.length = uint32_t(scratch.size());
    arguments[slot + 1].dataValue.bytes = scratch.empty() ? nullptr : scratch.data();
}

void DbOutDatabaseBinaryScript::initializeProcess(const Process* process, const String& path,
                                                  const std::vector<const Event*>& events) {
    emitTime();
    CommandArguments arguments;
    // The process is numbered before its events, since identify() hands out numbers in the order
    // of the calls.
    arguments[0].int32Value = identify(process);
    arguments[1].stringValue = path.c_str();
    fillEventVector(events, arguments, 2);
    emit(InitProcess, arguments);
}

void DbOutDatabaseBinaryScript::initializeEvent(const Event* event, const PrimitiveChannel* channel,
                                                const String& path, const String& name) {
    emitTime();
    CommandArguments arguments;
    arguments[0].int32Value = identify(event);
    // An event without a channel passes null and gets channel 0.
    arguments[1].int32Value = identify(channel);
    arguments[2].stringValue = path.c_str();
    arguments[3].stringValue = name.c_str();
    emit(InitEvent, arguments);
}

void DbOutDatabaseBinaryScript::initializePrimitiveChannel(const PrimitiveChannel* channel,
                                                           const String& path, const String& name) {
    emitTime();
    CommandArguments arguments;
    arguments[0].int32Value = identify(channel);
    arguments[1].stringValue = path.c_str();
    arguments[2].stringValue = name.c_str();
    emit(InitPrimChannel, arguments);
}

// Resuming writes a time step, whereas the suspending and terminating commands below do not and so
// fall under the last step written.
void DbOutDatabaseBinaryScript::processResumed(const Process* process, bool timeout, bool reset) {
    emitTime();
    CommandArguments arguments;
    arguments[0].int32Value = identify(process);
    arguments[1].uint8Value = timeout ? 1 : 0;
    arguments[2].uint8Value = reset ? 1 : 0;
    emit(ProcessResumed, arguments);
}

// The command carries no process number. A reader can link it only to the process_r that came
// before it.
void DbOutDatabaseBinaryScript::processTerminated() { emit(ProcessTerminated, CommandArguments()); }

void DbOutDatabaseBinaryScript::processSuspendedStatic() {
    emit(ProcessSuspended, CommandArguments());
}

void DbOutDatabaseBinaryScript::processSuspendedCycles(int32_t cycles) {
    CommandArguments arguments;
    arguments[0].int32Value = cycles;
    emit(ProcessSuspendedCycles, arguments);
}

void DbOutDatabaseBinaryScript::processSuspendedEvent(const Event* event) {
    emitEvent(ProcessSuspendedEvent, event);
}

// `timeDelta` decides the layout: when given, it takes slot 0 and moves the count and the block to
// slots 1 and 2. It must therefore be non-null exactly for the commands whose row begins with
// time_delta.
void DbOutDatabaseBinaryScript::emitEventVector(CommandIndex c, const uint64_t* timeDelta,
                                                const std::vector<const Event*>& events) {
    CommandArguments arguments;
    unsigned slot = 0;
    if (timeDelta != nullptr) arguments[slot++].uint64Value = *timeDelta;
    fillEventVector(events, arguments, slot);
    emit(c, arguments);
}

void DbOutDatabaseBinaryScript::processSuspendedEventVectorAnd(
    const std::vector<const Event*>& events) {
    emitEventVector(ProcessSuspendedEventVectorAnd, nullptr, events);
}

void DbOutDatabaseBinaryScript::processSuspendedEventVectorOr(
    const std::vector<const Event*>& events) {
    emitEventVector(ProcessSuspendedEventVectorOr, nullptr, events);
}

// The delta is the length of the wait and is written unchanged; it has no effect on lastTime.
void DbOutDatabaseBinaryScript::processSuspendedTime(const uint64_t& timeDelta) {
    CommandArguments arguments;
    arguments[0].uint64Value = timeDelta;
    emit(ProcessSuspendedTime, arguments);
}

void DbOutDatabaseBinaryScript::processSuspendedTimeEvent(const uint64_t& timeDelta,
                                                          const Event* event) {
    CommandArguments arguments;
    arguments[0].uint64Value = timeDelta;
    arguments[1].int32Value = identify(event);
    emit(ProcessSuspendedTimeEvent, arguments);
}

void DbOutDatabaseBinaryScript::processSuspendedTimeEventVectorAnd(
    const uint64_t& timeDelta, const std::vector<const Event*>& events) {
    const uint64_t delta = timeDelta;
    emitEventVector(ProcessSuspendedTimeEventVectorAnd, &delta, events);
}

void DbOutDatabaseBinaryScript::processSuspendedTimeEventVectorOr(
    const uint64_t& timeDelta, const std::vector<const Event*>& events) {
    const uint64_t delta = timeDelta;
    emitEventVector(ProcessSuspendedTimeEventVectorOr, &delta, events);
}

// For the commands whose only argument is an event. It writes no time step, so a caller that needs
// one has to write it first, as eventTrigger() does.
void DbOutDatabaseBinaryScript::emitEvent(CommandIndex c, const Event* event) {
    CommandArguments arguments;
    arguments[0].int32Value = identify(event);
    emit(c, arguments);
}

// The time goes into the command as given, and the script's own time does not move.
void DbOutDatabaseBinaryScript::emitEventAndTime(CommandIndex c, const Event* event,
                                                 uint64_t time) {
    CommandArguments arguments;
    arguments[0].int32Value = identify(event);
    arguments[1].uint64Value = time;
    emit(c, arguments);
}

void DbOutDatabaseBinaryScript::eventNotify(const Event* event) { emitEvent(EventNotify, event); }

void DbOutDatabaseBinaryScript::eventNotifyTime(const Event* event, const uint64_t& time) {
    emitEventAndTime(EventNotifyTime, event, time);
}

void DbOutDatabaseBinaryScript::eventNotifyTimeDummy(const Event* event, const uint64_t& time) {
    emitEventAndTime(EventNotifyTimeDummy, event, time);
}

void DbOutDatabaseBinaryScript::eventNotifyDelayed(const Event* event) {
    emitEvent(EventNotifyDelayed, event);
}

void DbOutDatabaseBinaryScript::eventNotifyDelayedTime(const Event* event, const uint64_t& time) {
    emitEventAndTime(EventNotifyDelayedTime, event, time);
}

void DbOutDatabaseBinaryScript::eventCancel(const Event* event) { emitEvent(EventCancel, event); }

void DbOutDatabaseBinaryScript::eventTrigger(const Event* event, const uint64_t& time) {
    // A trigger may be recorded for a time other than the current one, so the script is moved
    // there first. Reversing these two calls would date the trigger with the step before it.
    emitFutureTime(time);
    emitEvent(EventTrigger, event);
}

void DbOutDatabaseBinaryScript::requestUpdate(const PrimitiveChannel* channel) {
    CommandArguments arguments;
    arguments[0].int32Value = identify(channel);
    emit(RequestUpdate, arguments);
}

void DbOutDatabaseBinaryScript::stackIP(const std::vector<void*>& addresses) {
    CommandArguments arguments;
    arguments[0].uint32Value = uint32_t(addresses.size());
    // Unlike the event lists, the addresses are written as they lie in memory, so their size and
    // byte order are those of the host. The count makes the size recoverable: 3 addresses in 24
    // bytes are 8 bytes each.
    arguments[1].dataValue.length = uint32_t(addresses.size() * sizeof(void*));
    arguments[1].dataValue.bytes = addresses.empty() ? nullptr : addresses.data();
    emit(StackIPVector, arguments);
}

// ---------------------------------------------------------------------------
// Transactions, sockets, marks and the end

void DbOutDatabaseBinaryScript::addStartTransactionEvent(unsigned long id, uint64_t startTime,
                                                         bool isRead, uint32_t size,
                                                         uint64_t transactionId) {
    // The step records when the event was reported. startTime travels separately as an absolute
    // value and need not equal it.
    emitTime();
    CommandArguments arguments;
    arguments[0].uint32Value = uint32_t(id);
    arguments[1].uint64Value = startTime;
    arguments[2].uint8Value = isRead ? 1 : 0;
    arguments[3].uint32Value = size;
    arguments[4].uint64Value = transactionId;
    emit(StartTransaction, arguments);
}

void DbOutDatabaseBinaryScript::addEndTransactionEvent(unsigned long id, uint64_t endTime,
                                                       uint64_t transactionId) {
    emitTime();
    CommandArguments arguments;
    arguments[0].uint32Value = uint32_t(id);
    arguments[1].uint64Value = endTime;
    // The transaction id is what pairs this command with its start_transaction, which allows
    // several transactions to be open on one track.
    arguments[2].uint64Value = transactionId;
    emit(EndTransaction, arguments);
}

void DbOutDatabaseBinaryScript::addTransactionStatusAndPhaseChangeStartEvent(
    unsigned long id, uint64_t time, uint64_t transactionId) {
    emitTime();
    CommandArguments arguments;
    arguments[0].uint32Value = uint32_t(id);
    arguments[1].uint64Value = time;
    arguments[2].uint64Value = transactionId;
    emit(TransactionPhaseChangeStart, arguments);
}

// Carries only the track, neither a time nor a transaction id, so its moment is that of the time
// step before it.
void DbOutDatabaseBinaryScript::addTransactionStatusAndPhaseChangeEndEvent(unsigned long id) {
    emitTime();
    CommandArguments arguments;
    arguments[0].uint32Value = uint32_t(id);
    emit(TransactionPhaseChangeEnd, arguments);
}

void DbOutDatabaseBinaryScript::addSocketInfo(const String& socketDescriptor,
                                              const String& socketHandleDescriptor,
                                              const String& socketPairHandleDescriptor,
                                              bool isTarget) {
    // Socket descriptions are written without a time step, as is the pair track below.
    CommandArguments arguments;
    arguments[0].stringValue = socketDescriptor.c_str();
    arguments[1].stringValue = socketHandleDescriptor.c_str();
    arguments[2].stringValue = socketPairHandleDescriptor.c_str();
    arguments[3].uint8Value = isTarget ? 1 : 0;
    emit(AddSocketInfo, arguments);
}

void DbOutDatabaseBinaryScript::addSocketPairTrack(const String& socketPairHandleDescriptor) {
    CommandArguments arguments;
    arguments[0].stringValue = socketPairHandleDescriptor.c_str();
    emit(AddSocketPairTrack, arguments);
}

void DbOutDatabaseBinaryScript::markDatabaseTrackAsTraced(const String& descriptor,
                                                          const String& visibleNameDescriptor) {
    emitTime();
    CommandArguments arguments;
    // The command takes the visible name first, the reverse of this method's parameters. Both are
    // texts, so swapping them would still compile.
    arguments[0].stringValue = visibleNameDescriptor.c_str();
    arguments[1].stringValue = descriptor.c_str();
    emit(MarkDatabaseTrackAsTraced, arguments);
}

// Writes the last time step and then the end mark. It neither flushes nor closes the script; that
// is left to close() or the destructor.
void DbOutDatabaseBinaryScript::endOfSimulation(uint64_t lastEventTime) {
    emitTime();
    CommandArguments arguments;
    arguments[0].uint64Value = lastEventTime;
    emit(EndOfSimulation, arguments);
}

}  // namespace wave_db
}  // namespace _jyx_telva_v2
