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
// skipped by the wave database. A value for a track id that was never
// declared is skipped.
//
// ANALYSIS. With setAnalysis, the tracks named by addAnalysisTracks (by
// descriptor, compared as Tcl lists) also go into the run's analysis
// database (analog_db/AnalogDatabase.h), made at the first such track (an
// earlier run's file is emptied then): a value track whose value kind has
// an attribute writer (2 bool, 5 int, 6 double, 10 unsigned, 11 long long,
// 12 unsigned long long, 23 long double) becomes the attribute track of its
// name, its values read from the recorded bytes (numbers in this
// machine's order; an unknown value is left out); a transaction track
// ("initialize_transaction_track") becomes the socket trees {N BOTH @},
// {N READ @}, {N WRITE @} of its name N and the initiator socket node N
// linked to them (what the viewer shows and asks lines of), each
// transaction one call from its start to its end with its byte count (at
// its end). A track's name in the analysis database is its visible-name
// descriptor as declared (the viewer's and the summary's name of it:
// "cpu_tracer=>" for the pair {a Design} {x _socket_pairs_root_}
// {x cpu_tracer=>}), its descriptor when it has none. A track named
// after it was declared is converted from then on. Each step leaves the
// database as a run still being written leaves it: flushed, its run time the
// run time (getRunTime: the time the run has reached, which the session
// tells with reachTime at each stop and at the program's end, or the last
// record's time when that is later), every tree's builder asleep in the
// file (readers complete such trees when they open it), and writes beside
// it "JYX_TELVA_SIM_LastSummaryTime" (the run time, in ticks, and a
// newline) and "JYX_TELVA_SIM_summary.tcl" (the summary in
// tools/v2-sample-data's form: time_units, then per track the extremes and
// time-weighted average of an attribute, the latency, data, throughput and
// utilization of a socket, every rate over the run time; a socket's under
// its key KEY, its reads' and writes' under KEY.READ and KEY.WRITE, the
// rows the viewer shows below it); analysisGrew() tells whether the step
// added to the database or moved its run time. A database that cannot be
// made or written ends the analysis half alone (one line on the debug
// stream); the wave database goes on.
//
// PIPELINES. A transaction track on which transactions overlap needs a
// track per depth in a wave; each step notes the pipeline descriptors
// ({D @K}, K the depth - 1) of the depths first reached on the way, for the
// step's report (takePipelines()).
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
// One thread (with the analysis half, or transaction tracks, one on which
// the Tcl library is set up: descriptors are Tcl lists).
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
namespace analog_db {
class AnalogOutDatabase;
}  // namespace analog_db

namespace converter {

class Conversion {
  public:
    static constexpr const char* kScriptFileName = "JYX_TELVA_SIM_history.data";
    static constexpr const char* kWaveFileName = "JYX_TELVA_SIM_history.data.wave_db";

    // A database an earlier run left at `path` in the run's directory,
    // emptied to be made anew; what stands there and is no regular file (a
    // symbolic link, a FIFO) is left as it is (the database's own open then
    // refuses it, naming it).
    static void emptyEarlierFile(const std::string& path);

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
    // Ends the conversion; the databases are flushed.
    void cancel();

    // Where and how the analysis half writes (file comment): the simulation
    // directory, femtoseconds per tick and the default time unit's name.
    // Before the first step. The analysis half, and the pipeline
    // descriptors, take descriptors apart with the Tcl library, which must
    // be set up on the thread.
    void setAnalysis(const std::string& directory, uint64_t resolution, const std::string& unit);
    // Names tracks for the analysis database, by descriptor.
    void addAnalysisTracks(const std::vector<std::string>& descriptors);
    // The run has reached the simulated time `time` (ticks) at the position
    // the last step converted to: the run time of the analysis database and
    // its summary from then on, where no recorded event lies later (a run
    // whose last activity lies before its end). Times only move forward.
    void reachTime(uint64_t time);
    // The run time the analysis half writes: the later of the last record's
    // time and the time reached.
    uint64_t getRunTime() const { return currentTime > reachedTime ? currentTime : reachedTime; }
    // Whether the steps since the last call added to the analysis database
    // or moved its run time.
    bool analysisGrew();
    // The pipeline descriptors noted since the last call.
    std::vector<std::string> takePipelines();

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

    static constexpr const char* kAnalysisFileName = "JYX_TELVA_SIM_history.data.analysis.analog";
    static constexpr const char* kLastSummaryTimeFileName = "JYX_TELVA_SIM_LastSummaryTime";
    static constexpr const char* kSummaryFileName = "JYX_TELVA_SIM_summary.tcl";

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
        kTransactionTrack,
        kTransactionStart,
        kTransactionEnd,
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
        wave_db::DbEventConsumer* consumer = nullptr;  // null: refused by the database
        uint32_t size = 0;
        std::string descriptor;  // canonical
        std::string name;        // canonical; its name in the analysis database
        uint32_t valueKind = 0;
        int analysis = -1;  // its entry in `analyses`; -1: none
    };
    struct Analysis;
    struct Open {
        uint64_t start;
        uint32_t bytes;
        bool isRead;
    };
    struct TransactionTrack {
        std::string descriptor;  // canonical
        std::string name;        // canonical; its name in the analysis database
        int analysis = -1;
        std::unordered_map<uint64_t, Open> open;  // by transaction id
        size_t deepest = 0;                       // most open at once so far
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
    // The analysis entry of a track of `descriptor` when the analysis half
    // takes it; -1 otherwise.
    int analysisOf(const std::string& descriptor, const std::string& name, uint32_t valueKind,
                   bool socket);
    // A declared track's name in the analysis database: its visible-name
    // descriptor, else its descriptor (both canonical).
    std::string analysisNameOf(const char* visibleNameDescriptor,
                               const std::string& descriptor) const;
    // A declared descriptor as the analysis half compares it: canonical
    // with the analysis half, as it is without.
    std::string descriptorOf(const char* text) const;
    // A value of track `track` for its attribute writer.
    void analyze(const Track& track, const void* bytes, uint32_t length);
    // Leaves the analysis database and its two files as the file comment
    // says; ends the analysis half on failure.
    void publishAnalysis();
    void endAnalysis(const std::string& line);
    std::string summary() const;

    std::string scriptPath;
    std::unique_ptr<wave_db::DbOutDatabase> database;
    _jyx_telva_object::ObjRef<binary_script::CommandRegistry> registry;
    Resolved resolved[256];
    std::unordered_map<uint32_t, Track> tracks;  // by the recording's track id
    std::unordered_map<uint32_t, TransactionTrack> transactionTracks;
    // The analysis half.
    std::string analysisDirectory;
    uint64_t resolution = 1000;
    std::string unit = "ns";
    std::unique_ptr<analog_db::AnalogOutDatabase> analysisDatabase;
    std::vector<std::unique_ptr<Analysis>> analyses;
    std::vector<std::string> analysisNames;  // canonical descriptors named
    bool analysisEnded = false;
    bool grew = false;
    uint64_t publishedEvents = 0, analysisEvents = 0;
    uint64_t publishedTime = 0;  // the run time of the last published step
    uint64_t reachedTime = 0;    // reachTime's
    std::vector<std::string> pipelines;
    std::vector<unsigned char> scratch;  // a padded value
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
