// The conversion of one run's binary script (binary_script/
// DbOutDatabaseBinaryScript.h says what its records mean) into the run's
// wave database (wave_db/DbOutDatabase.h), step by step while the run still
// writes the recording:
//
//   Conversion conversion(script, wave, deltaMode, counterMode);
//   conversion.convertTo(position);   // each time the run reports progress
//   conversion.getTime();             // how far the database now reaches
//
// WHAT BECOMES WHAT. The records replay the calls of the writer that made
// the recording against the wave database writer, with the same three
// counters (time, delta count, current delta), so the database equals the
// one a trace would have written directly from the same events:
//   initialize_track          the track, with the descriptor, names, size,
//                             value kind, TLM kind and parent flag it gives
//   data1 .. data8, data      the value of the track (bytes in this machine's
//                             order; a "data" block shorter than the track
//                             is filled up with zero bytes)
//   unknown_value             the unknown value
//   string, bit_set*,         the value stored in the database's value area,
//   sc_logic_set*             its reference recorded as the track's event
//   time_inc, delta_inc       the counters step as the writer stepped them
// PROBLEM: the script's reader gives an empty text and a null one alike
// (null); the conversion records both as the empty text, which a trace
// writes far more often.
// Every other record (the "_at" values, which a trace writes to the script
// only; kernel activity; transactions; socket information) is read and
// skipped. A value for a track id that was never declared is skipped.
//
// STEPS. convertTo(P) reads the records from where the last step stopped up
// to the uncompressed offset P (at most what the file holds now) and
// flushes the database, so a reader sees every whole record up to there.
// A record that the stretch holds only in part (the file is cut or still
// being written, or P falls inside it) is left for the next step: a cut
// recording is converted up to its last whole record.
//
// FILES. The run writes its recording as "JYX_TELVA_SIM_history.data" in
// the simulation directory (kScriptFileName); the converter writes the wave
// database beside it (kWaveFileName).
//
// STATES. Running -> ended. It ends for good on damage (a record that
// cannot be decoded, a compressed megabyte that does not inflate): the
// database keeps what was converted before, flushed and readable, and one
// line naming the file and the record goes to the debug stream (channel
// binary_script); and on cancel(). An ended conversion converts nothing
// more. A recording that does not exist yet is no damage: the step converts
// nothing.
//
// ERRORS. The constructor throws an Exception naming the wave database when
// it cannot be made (wave_db/DbOutDatabase.h). Nothing else throws.
//
// One thread.
#ifndef V2_CONVERTER_CONVERSION_H
#define V2_CONVERTER_CONVERSION_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "binary_script/BinaryScript.h"
#include "object/Object.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace wave_db {
class DbOutDatabase;
class DbEventConsumer;
}  // namespace wave_db

namespace converter {

class Conversion {
  public:
    static constexpr const char* kScriptFileName = "JYX_TELVA_SIM_history.data";
    static constexpr const char* kWaveFileName = "JYX_TELVA_SIM_history.data.wave_db";

    // A conversion of the binary script at `scriptPath` into the wave
    // database at `wavePath` (made, or reopened and appended to), whose
    // events carry times by `deltaMode` and `counterMode`.
    Conversion(const std::string& scriptPath, const std::string& wavePath, bool deltaMode,
               bool counterMode);
    ~Conversion();
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // One step (file comment): true when it went on, false when the
    // conversion has ended (now or before). With `maxRecords`, the step
    // stops after that many records; hasMore() then tells that it stopped
    // before `position` and what the file holds.
    bool convertTo(uint64_t position, uint64_t maxRecords = UINT64_MAX);
    // Ends the conversion; the database is flushed.
    void cancel();

    bool hasEnded() const { return ended; }
    bool hasMore() const { return more; }
    // The debug line of the damage that ended the conversion; empty when none.
    const std::string& getDamage() const { return damage; }
    // The counters after the last record converted.
    uint64_t getTime() const { return currentTime; }
    uint64_t getDeltaCount() const { return deltaCount; }
    // The offset after the last whole record converted.
    uint64_t getPosition() const { return position; }
    // Records read so far (definitions included).
    uint64_t getRecordCount() const { return recordCount; }

    // What a record does to the database, by its command's name (the table
    // in Conversion.cc). Public for that table only.
    enum class Action : uint8_t {
        kSkip,     // read and skipped
        kForeign,  // a known name with other arguments: damage
        kTrack,
        kValue,
        kUnknown,
        kText,
        kBitSet,
        kLogicSet,
        kTimeStep,
        kDeltaStep,
    };

  private:
    struct Resolved {
        const binary_script::Command* command = nullptr;
        uint32_t count = 0;  // the command's argument count when resolved
        Action action = Action::kSkip;
        // Width of a sized bit or logic command; value size of "dataN"; 0
        // for the forms with a block.
        unsigned width = 0;
        binary_script::ArgumentType type = binary_script::ArgumentType::None;  // of the value
    };
    struct Track {
        wave_db::DbEventConsumer* consumer;  // null: refused by the database
        uint32_t size;
    };

    // The action of `command` (cached by its id).
    const Resolved& resolve(const binary_script::Command* command);
    // Applies one decoded record; what is wrong with it, or null.
    const char* apply(const Resolved& resolved, const binary_script::CommandArguments& arguments);
    // The consumer of track `id` and its value size; null when the track
    // was never declared or the database refused it.
    wave_db::DbEventConsumer* consumerOf(uint32_t id, uint32_t* size) const;
    // Ends the conversion with `line` on the debug stream.
    void end(const std::string& line);

    std::string scriptPath;
    std::unique_ptr<wave_db::DbOutDatabase> database;
    _jyx_telva_object::ObjRef<binary_script::CommandRegistry> registry;
    Resolved resolved[256];
    std::unordered_map<uint32_t, Track> tracks;  // by the recording's track id
    std::vector<unsigned char> scratch;          // a padded value
    uint64_t currentTime = 0;
    uint64_t deltaCount = 0;
    uint64_t currentDelta = 0;
    uint64_t position = 0;
    uint64_t recordCount = 0;
    bool ended = false;
    bool more = false;
    std::string damage;
};

}  // namespace converter
}  // namespace _jyx_telva_v2

#endif  // V2_CONVERTER_CONVERSION_H
