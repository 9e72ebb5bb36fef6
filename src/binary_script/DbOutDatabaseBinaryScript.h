// The writer of a simulation's binary script: opens the recording (a
// random-access compressed file, storage/zlib/RandomAccessCompressedFile.h),
// defines the 70 commands of its vocabulary, then turns each call of the
// traces and of the SystemC kernel hooks into one record, preceded by a time
// step when the simulated time moved. Framing and argument encodings:
// binary_script/BinaryScript.h.
//
// VOCABULARY. Defined at construction in this order, so with the ids 3 to
// 72; the stream begins with these definitions and nothing else until the
// first event. Arguments in slot order; labels are the argument types.
//
//   id  name                                 arguments
//    3  ::v2::wave_db::data                  id uint32, data data
//    4  ::v2::wave_db::data1                 id uint32, data uint8
//    5  ::v2::wave_db::data2                 id uint32, data uint16
//    6  ::v2::wave_db::data4                 id uint32, data uint32
//    7  ::v2::wave_db::data8                 id uint32, data uint64
//    8  ::v2::wave_db::unknown_value         id uint32
//    9  ::v2::wave_db::data_at               id uint32, data data, time uint64
//   10  ::v2::wave_db::data1_at              id, data uint8, time uint64
//   11  ::v2::wave_db::data2_at              id, data uint16, time uint64
//   12  ::v2::wave_db::data4_at              id, data uint32, time uint64
//   13  ::v2::wave_db::data8_at              id, data uint64, time uint64
//   14  ::v2::wave_db::unknown_value_at      id uint32, time uint64
//   15  ::v2::wave_db::time_inc              timeinc, deltainc, current_delta
//                                            (uint64 each)
//   16  ::v2::wave_db::delta_inc             deltainc uint64
//   17  ::v2::wave_db::string                id uint32, data string
//   18  ::v2::wave_db::bit_set               id uint32, width uint32, data data
//   19  ::v2::wave_db::bit_set01             id uint32, data uint8
//   20  ::v2::wave_db::bit_set02                 (id, data uint8)
//   21  ::v2::wave_db::bit_set04                 (id, data uint8)
//   22  ::v2::wave_db::bit_set08                 (id, data uint8)
//   23  ::v2::wave_db::bit_set12                 (id, data uint16)
//   24  ::v2::wave_db::bit_set16                 (id, data uint16)
//   25  ::v2::wave_db::bit_set32                 (id, data uint32)
//   26  ::v2::wave_db::bit_set64                 (id, data uint64)
//   27  ::v2::wave_db::sc_logic_set          id uint32, width uint32, data data
//   28  ::v2::wave_db::sc_logic_set01            (id, data uint8)
//   29  ::v2::wave_db::sc_logic_set02            (id, data uint8)
//   30  ::v2::wave_db::sc_logic_set04            (id, data uint8)
//   31  ::v2::wave_db::sc_logic_set08            (id, data uint16)
//   32  ::v2::wave_db::sc_logic_set16            (id, data uint32)
//   33  ::v2::wave_db::sc_logic_set32            (id, data uint64)
//   34  ::v2::wave_db::initialize_track      id uint32, descriptor, name,
//                                            simple_name, type_name,
//                                            visible_name_descriptor (strings),
//                                            size uint32, others uint16
//   35  ::v2::wave_db::initialize_time_units time_units uint64,
//                                            time_resolution uint64
//   36  ::v2::wave_db::set_fastest_system_clock_in_ps   clock uint64
//   37  ::v2::evd::init_process              process int32, path string,
//                                            count uint32, events data
//   38  ::v2::evd::init_event                event int32, channel int32,
//                                            path string, name string
//   39  ::v2::evd::init_prim_channel         channel int32, path, name
//   40  ::v2::evd::process_r                 process int32, timeout uint8,
//                                            reset uint8
//   41  ::v2::evd::process_t                 (none)
//   42  ::v2::evd::process_s                 (none)
//   43  ::v2::evd::process_s_cycles          cycles int32
//   44  ::v2::evd::process_s_event           event int32
//   45  ::v2::evd::process_s_event_vector_and        count uint32, events data
//   46  ::v2::evd::process_s_event_vector_or         count uint32, events data
//   47  ::v2::evd::process_s_time            time_delta uint64
//   48  ::v2::evd::process_s_time_event      time_delta uint64, event int32
//   49  ::v2::evd::process_s_time_event_vector_and   time_delta uint64,
//                                                    count uint32, events data
//   50  ::v2::evd::process_s_time_event_vector_or    (the same)
//   51  ::v2::evd::event_notify              event int32
//   52  ::v2::evd::event_notify_time         event int32, time uint64
//   53  ::v2::evd::event_notify_time_dummy   event int32, time uint64
//   54  ::v2::evd::event_notify_delayed      event int32
//   55  ::v2::evd::event_notify_delayed_time event int32, time uint64
//   56  ::v2::evd::event_cancel              event int32
//   57  ::v2::evd::event_trigger             event int32
//   58  ::v2::evd::request_update            channel int32
//   59  ::v2::stack_ip_vector                count uint32, stack_ip_vector data
//   60  ::v2::wave_db::end_of_simulation     lastEventTime uint64
//   61  ::v2::wave_db::initialize_transaction_track   id uint32, descriptor,
//                                            path, visibleNameDescriptor
//   62  ::v2::wave_db::write_initial_data_for_tlm_transaction_track
//                                            descriptor string
//   63  ::v2::wave_db::start_transaction     id uint32, startTime uint64,
//                                            isRead uint8, size uint32,
//                                            transactionId uint64
//   64  ::v2::wave_db::end_transaction       id uint32, endTime uint64,
//                                            transactionId uint64
//   65  ::v2::wave_db::transaction_phase_change_start   id uint32, time
//                                            uint64, transactionId uint64
//   66  ::v2::wave_db::transaction_phase_change_end     id uint32
//   67  ::v2::wave_db::add_socket_info       socketDescriptor,
//                                            socketHandleDescriptor,
//                                            socketPairHandleDescriptor
//                                            (strings), isTarget uint8
//   68  ::v2::wave_db::add_socket_pair_track socketPairHandleDescriptor string
//   69  ::v2::wave_db::mark_database_track_as_traced   visibleNameDescriptor
//                                            string, descriptor string
//   70  ::v2::wave_db::start_method_transaction        trackId uint32,
//                                            transactionId uint64
//   71  ::v2::wave_db::end_method_transaction          (the same)
//   72  ::v2::wave_db::initialize_method_transaction_track   id uint32,
//                                            descriptor, visibleName,
//                                            simpleName (strings)
//
// The argument names are part of the format, spellings included. Ids 70 to
// 72 are defined and never emitted. No "quit" and no end marker is written.
//
// TIME. The writer reads three counters of its caller (time in ticks, the
// running delta count, the current delta) and sends time as increments that
// a reader adds up modulo 2^64. Operations marked "time first" emit:
// "time_inc" (timeinc = time - lastTime, deltainc = deltaCount -
// lastDeltaCount, current_delta) when the time moved; else "delta_inc" when
// the delta count moved; else nothing. A record placed at a future time t
// (emitFutureTime, eventTrigger) is preceded by a "time_inc" to t; the next
// ordinary emission then steps back by the two's complement of the distance.
//
// KERNEL OBJECTS. Processes, events and primitive channels are identified
// per writer by the numbers 1, 2, 3 ... in order of first appearance of their
// address (0 for a null pointer); an address may be reused by a later object
// and then keeps its number. Event vectors are their element count and a
// block of those 4-byte identifiers (little-endian); instruction-address
// vectors their count and a block of the host's pointers (8 bytes each on a
// 64-bit host).
//
// Tracks: value tracks and transaction tracks share one id sequence from 1;
// each descriptor is declared once per kind.
//
// States: open, then closed by close() or by destruction. One thread drives
// a writer and changes the counters only between calls; the counters must
// outlive the writer.
#ifndef BINARY_SCRIPT_DBOUTDATABASEBINARYSCRIPT_H
#define BINARY_SCRIPT_DBOUTDATABASEBINARYSCRIPT_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "binary_script/BinaryScript.h"
#include "binary_script/DbTrackSpecification.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace pelmar_sc {
namespace core {
// The SystemC kernel's classes; the writer only records their addresses.
class sc_process_b;
class sc_event;
class sc_prim_channel;
}  // namespace core
}  // namespace pelmar_sc

namespace _jyx_telva_utl {
class BitSet;
class ScLogicSet;
}  // namespace _jyx_telva_utl

namespace _jyx_telva_pure_zlib {
class DirectAccessCompressedOutputStream;
}

namespace _jyx_telva_v2 {
namespace wave_db {

class DbOutDatabaseBinaryScript : public virtual _jyx_telva_object::Object,
                                  private binary_script::OutputBinaryScript {
  public:
    typedef pelmar_sc::core::sc_process_b Process;
    typedef pelmar_sc::core::sc_event Event;
    typedef pelmar_sc::core::sc_prim_channel PrimitiveChannel;
    using OutputBinaryScript::StreamHolder;

    // Creates the recording at `path` (an existing file is replaced),
    // defines the vocabulary and flushes it. The three counters are read,
    // never written. Throws, naming the path, when the file cannot be
    // created or the definitions cannot be written.
    DbOutDatabaseBinaryScript(const _jyx_telva_utl::String& path, const uint64_t& currentTime,
                              const uint64_t& deltaCount, const uint64_t& currentDelta);
    // The same recording into the stream that `holder` owns, uncompressed
    // (tests and the benchmark measure the writer alone with it).
    DbOutDatabaseBinaryScript(StreamHolder* holder, const uint64_t& currentTime,
                              const uint64_t& deltaCount, const uint64_t& currentDelta);
    // close(), when still open; a failure of that last flush goes to the
    // debug stream.
    ~DbOutDatabaseBinaryScript() override;

    // Time (file comment). emitFutureTime: with `t` 0 or equal to the
    // current time, the ordinary emission; otherwise "time_inc" to `t` with
    // current_delta 0.
    void emitTime() {
        if (currentTime != lastTime || deltaCount != lastDeltaCount) emitTimeStep();
    }
    void emitFutureTime(const uint64_t& t);

    void initializeTimeUnits(uint64_t timeUnits, uint64_t timeResolution);
    void setFastestSystemClockInPS(uint64_t clock);

    // Time first. Declares the track of `specification` with the data width
    // `size` and returns its id; a descriptor declared before gets its id
    // again and nothing more is written. "others" packs the value kind (low
    // 8 bits), the TLM kind (from bit 8) and bit 15 for "traced with its
    // parent", cut to 16 bits.
    uint32_t initializeDatabaseTrack(const DbTrackSpecification& specification, uint32_t size);
    // Time first. The same for a transaction track ("initialize_transaction_
    // track"), from the shared id sequence.
    uint32_t initializeTransactionDatabaseTrack(
        const _jyx_telva_utl::String& descriptor, const _jyx_telva_utl::String& path,
        const _jyx_telva_utl::String& visibleNameDescriptor);
    // Time first.
    void writeInitialDataForTlmTransactionTrack(const _jyx_telva_utl::String& descriptor);

    // Time first. The value of track `id` at the current time: "data1",
    // "data2", "data4", "data8" for sizes 1, 2, 4, 8 (the bytes read in host
    // order), "data" with the bytes for other sizes, "unknown_value" for a
    // null value or size 0.
    void addEvent(unsigned long id, const void* value, uint32_t size) {
        emitTime();
        // One byte, the case of every one-bit signal, without a call.
        if (value != nullptr && size == 1)
            emitSized(Data1, id, *static_cast<const uint8_t*>(value), 1);
        else
            emitValueOfSize(id, value, size);
    }
    // The same for the track declared under `descriptor`; nothing at all
    // (no time step either) for a descriptor that was never declared.
    void addEvent(const char* descriptor, const void* value, uint32_t size);
    // The same choice with the "_at" commands and `time` in their last slot;
    // the stream's time stays as it is.
    void addEventAt(unsigned long id, const void* value, uint32_t size, unsigned long long time);
    // Time first. "string" with the text (null stays null).
    void addStringEvent(unsigned long id, const _jyx_telva_utl::String& text);
    // Time first. By width: 1, 2, 4, 8 "bit_set01".."bit_set08" with the
    // first byte; 12, 16 the first two bytes and 32, 64 the first four and
    // eight, as little-endian numbers; others "bit_set" with the width and
    // (width + 7) / 8 bytes.
    void addBitSetEvent(unsigned long id, const _jyx_telva_utl::BitSet& bits);
    // Time first. By width: 1, 2, 4 the first byte; 8, 16, 32 the first two,
    // four, eight bytes as little-endian numbers; others "sc_logic_set" with
    // the width and (2 width + 7) / 8 bytes.
    void addScLogicSetEvent(unsigned long id, const _jyx_telva_utl::ScLogicSet& values);

    // Kernel activity. The declarations and processResumed emit time first;
    // the others do not.
    void initializeProcess(const Process* process, const _jyx_telva_utl::String& path,
                           const std::vector<const Event*>& events);
    void initializeEvent(const Event* event, const PrimitiveChannel* channel,
                         const _jyx_telva_utl::String& path, const _jyx_telva_utl::String& name);
    void initializePrimitiveChannel(const PrimitiveChannel* channel,
                                    const _jyx_telva_utl::String& path,
                                    const _jyx_telva_utl::String& name);
    void processResumed(const Process* process, bool timeout, bool reset);
    void processTerminated();
    void processSuspendedStatic();
    void processSuspendedCycles(int32_t cycles);
    void processSuspendedEvent(const Event* event);
    void processSuspendedEventVectorAnd(const std::vector<const Event*>& events);
    void processSuspendedEventVectorOr(const std::vector<const Event*>& events);
    void processSuspendedTime(const uint64_t& timeDelta);
    void processSuspendedTimeEvent(const uint64_t& timeDelta, const Event* event);
    void processSuspendedTimeEventVectorAnd(const uint64_t& timeDelta,
                                            const std::vector<const Event*>& events);
    void processSuspendedTimeEventVectorOr(const uint64_t& timeDelta,
                                           const std::vector<const Event*>& events);
    void eventNotify(const Event* event);
    void eventNotifyTime(const Event* event, const uint64_t& time);
    void eventNotifyTimeDummy(const Event* event, const uint64_t& time);
    void eventNotifyDelayed(const Event* event);
    void eventNotifyDelayedTime(const Event* event, const uint64_t& time);
    void eventCancel(const Event* event);
    // The future-time rule for `time`, then "event_trigger".
    void eventTrigger(const Event* event, const uint64_t& time);
    void requestUpdate(const PrimitiveChannel* channel);
    void stackIP(const std::vector<void*>& addresses);

    // Transactions (time first).
    void addStartTransactionEvent(unsigned long id, uint64_t startTime, bool isRead, uint32_t size,
                                  uint64_t transactionId);
    void addEndTransactionEvent(unsigned long id, uint64_t endTime, uint64_t transactionId);
    void addTransactionStatusAndPhaseChangeStartEvent(unsigned long id, uint64_t time,
                                                      uint64_t transactionId);
    void addTransactionStatusAndPhaseChangeEndEvent(unsigned long id);
    // Socket information (no time).
    void addSocketInfo(const _jyx_telva_utl::String& socketDescriptor,
                       const _jyx_telva_utl::String& socketHandleDescriptor,
                       const _jyx_telva_utl::String& socketPairHandleDescriptor, bool isTarget);
    void addSocketPairTrack(const _jyx_telva_utl::String& socketPairHandleDescriptor);
    // Time first. Writes `visibleNameDescriptor` in the first slot and
    // `descriptor` in the second.
    void markDatabaseTrackAsTraced(const _jyx_telva_utl::String& descriptor,
                                   const _jyx_telva_utl::String& visibleNameDescriptor);
    // Time first; neither flushes nor closes.
    void endOfSimulation(uint64_t lastEventTime);

    // Hands the buffered bytes to the file and flushes the file.
    void flush();
    // Flushes and closes the recording. "BinaryWriter failed" (after a line
    // naming the file) when the last bytes could not be stored; the writer
    // is closed either way, and every later write throws "BinaryWriter
    // failed". Nothing once closed.
    void close();
    using OutputBinaryScript::isClosed;
    // Uncompressed bytes written so far (handed to the file plus buffered).
    uint64_t getWritePosition() const { return OutputBinaryScript::getWritePosition(); }
    const _jyx_telva_utl::String& getFileName() const { return fileName; }

    // The command with `id` of this writer's registry (tests and tools).
    const binary_script::Command* getCommand(uint8_t id) const {
        return OutputBinaryScript::getCommand(id);
    }

  private:
    // The 70 commands in the order of their definition.
    enum CommandIndex : unsigned {
        Data,
        Data1,
        Data2,
        Data4,
        Data8,
        UnknownValue,
        DataAt,
        Data1At,
        Data2At,
        Data4At,
        Data8At,
        UnknownValueAt,
        TimeInc,
        DeltaInc,
        StringValue,
        BitSetData,
        BitSet01,
        BitSet02,
        BitSet04,
        BitSet08,
        BitSet12,
        BitSet16,
        BitSet32,
        BitSet64,
        ScLogicSetData,
        ScLogicSet01,
        ScLogicSet02,
        ScLogicSet04,
        ScLogicSet08,
        ScLogicSet16,
        ScLogicSet32,
        InitializeTrack,
        InitializeTimeUnits,
        SetFastestSystemClockInPS,
        InitProcess,
        InitEvent,
        InitPrimChannel,
        ProcessResumed,
        ProcessTerminated,
        ProcessSuspended,
        ProcessSuspendedCycles,
        ProcessSuspendedEvent,
        ProcessSuspendedEventVectorAnd,
        ProcessSuspendedEventVectorOr,
        ProcessSuspendedTime,
        ProcessSuspendedTimeEvent,
        ProcessSuspendedTimeEventVectorAnd,
        ProcessSuspendedTimeEventVectorOr,
        EventNotify,
        EventNotifyTime,
        EventNotifyTimeDummy,
        EventNotifyDelayed,
        EventNotifyDelayedTime,
        EventCancel,
        EventTrigger,
        RequestUpdate,
        StackIPVector,
        EndOfSimulation,
        InitializeTransactionTrack,
        WriteInitialDataForTlmTransactionTrack,
        StartTransaction,
        EndTransaction,
        TransactionPhaseChangeStart,
        TransactionPhaseChangeEnd,
        AddSocketInfo,
        AddSocketPairTrack,
        MarkDatabaseTrackAsTraced,
        StartMethodTransaction,
        EndMethodTransaction,
        InitializeMethodTransactionTrack,
        kCommandCount
    };

    // One record of command `c`.
    void emit(CommandIndex c, const binary_script::CommandArguments& arguments) {
        commands[c]->emit(getWriter(), arguments);
    }
    // The identifier of a kernel object (file comment).
    int32_t identify(const void* object);
    // The identifiers of `events` as the block of an event vector, in
    // `scratch`; the arguments `count` and `data` at slots `slot` and
    // `slot` + 1.
    void fillEventVector(const std::vector<const Event*>& events,
                         binary_script::CommandArguments& arguments, unsigned slot);
    // The suspension on an event vector, after the time delta when given.
    void emitEventVector(CommandIndex c, const uint64_t* timeDelta,
                         const std::vector<const Event*>& events);
    // The eventNotify family: one event argument, optionally a time.
    void emitEvent(CommandIndex c, const Event* event);
    void emitEventAndTime(CommandIndex c, const Event* event, uint64_t time);
    // Defines the vocabulary and flushes it.
    void defineVocabulary();
    // "time_inc" or "delta_inc" for counters that moved.
    void emitTimeStep();
    // The record of addEvent for a value of any size (time already emitted).
    void emitValueOfSize(unsigned long id, const void* value, uint32_t size);
    // A record of "data1" .. "data8": the bytes Command::emit writes for its
    // arguments (uint32 id, the value in `size` bytes' type), written here
    // without the walk over the command's argument types, since it is the
    // record of nearly every event.
    void emitSized(CommandIndex c, unsigned long id, uint64_t value, unsigned size) {
        binary_db::BinaryWriter& writer = getWriter();
        const uint64_t start = writer.getPosition();
        writer.writeChar(char(commandIds[c]));
        writer.writeUINT32(uint32_t(id));
        switch (size) {
            case 1:
                writer.writeChar(char(value));
                break;
            case 2:
                writer.writeUINT16(uint16_t(value));
                break;
            case 4:
                writer.writeUINT32(uint32_t(value));
                break;
            default:
                writer.writeUINT64(value);
                break;
        }
        writer.writeSymmetricUINT64(writer.getPosition() - start);
    }
    // A sized command of a packed vector: its width, and the bytes of
    // storage it carries as a little-endian number.
    struct PackedForm {
        unsigned width;
        CommandIndex command;
        unsigned bytes;
    };
    // Time first, then the record of a bit or logic vector of `width`
    // elements at `data`: the form of its width, else the `block` command
    // with the width and `blockBytes` bytes.
    void emitPacked(unsigned long id, unsigned width, const unsigned char* data,
                    const PackedForm* forms, unsigned formCount, CommandIndex block,
                    uint32_t blockBytes);
    // The value commands of addEvent/addEventAt: `first` is the command for
    // a block ("data" or "data_at"), the sized ones follow it in order and
    // then the unknown one; `time` goes in the last slot of the "_at" forms.
    void emitValue(unsigned first, unsigned long id, const void* value, uint32_t size,
                   const uint64_t* time);

    const binary_script::Command* commands[kCommandCount];
    uint8_t commandIds[kCommandCount];  // their ids, for emitSized
    // The compressed file, owned by the holder; null for another stream.
    _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream* file;
    _jyx_telva_utl::String fileName;
    const uint64_t& currentTime;
    const uint64_t& deltaCount;
    const uint64_t& currentDelta;
    _jyx_telva_utl::StringHashMap<uint32_t> valueTracks;
    _jyx_telva_utl::StringHashMap<uint32_t> transactionTracks;
    uint32_t nextTrackId;
    uint64_t lastTime;
    uint64_t lastDeltaCount;
    _jyx_telva_utl::PointerHashMap<const void*, int32_t> kernelObjects;
    int32_t nextKernelObject;
    std::vector<unsigned char> scratch;  // the block of an event vector
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // BINARY_SCRIPT_DBOUTDATABASEBINARYSCRIPT_H
