// What the two report tools share: telva_dump_events prints the stored items
// of a simulation directory's tracks (DumpEvents.cc), telva_summary_report
// their counts, spans and whole-run values with the run's summary data
// (SummaryReport.cc). Both read the analysis database read-only; the
// analysis window's reports dialog starts them through the shell with their
// standard output going to the report file.
//
// Tracks. A track of a report is one tree of the database: an attribute tree
// (one value over time) or a socket tree (the calls of a socket pair in one
// direction: "BOTH", "READ" or "WRITE"). Its name is its descriptor's
// elements joined by "." ("top.cpu.load", "top.cpu_mem.BOTH.@"); the names
// it is shown as are those of the links that lead to it (the sockets and
// monitors of a pair: "top.cpu.isock.BOTH"). A name pattern (Tcl's `string
// match` glob) selects a track when it matches its name or any name it is
// shown as, so "top.cpu*" selects what the instance top.cpu holds and the
// socket pairs its sockets belong to.
//
// Times. A database counts time in ticks of a number of femtoseconds (its
// resolution); the reports give times in a unit (fs, ps, ns, us, ms, s) as
// exact decimals: a tick of 1000 fs in ns is "0.001".
//
// Errors. A wrong command line throws UsageError (status 2); a missing
// directory, a damaged database or summary file and a failing write throw
// InputError or are reported by the commands as one line naming the file
// (status 1), after what could be read is printed.
#ifndef TELVA_REPORTS_REPORTTOOLS_H
#define TELVA_REPORTS_REPORTTOOLS_H

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace report_tools {

// A wrong command line: the message, then the tool's usage text, status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Input that cannot be read or a report that cannot be written: one line,
// status 1.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// ---- Command lines ---------------------------------------------------------------

// The femtoseconds of a unit "fs", "ps", "ns", "us", "ms" or "s"; false for
// any other text.
bool unitFemtoseconds(const std::string& unit, uint64_t& femtoseconds);
// A decimal integer of 0 to 2^64 - 1, digits only; false otherwise.
bool parseCount(const char* text, uint64_t& value);
// An argument as messages quote it: between double quotes, control
// characters escaped, at most 160 characters of it.
std::string quoted(const std::string& argument);

// ---- Output ---------------------------------------------------------------------

// Standard output (or any descriptor) written in large blocks: lines are
// appended to a 1 MiB buffer that is written out when full and at flush.
// A failing write throws InputError.
class Output {
  public:
    static constexpr size_t kBufferSize = size_t(1) << 20;

    explicit Output(int fd = 1);
    // Flushes; a failure here is not reported (flush first to see it).
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Room for at least `n` more bytes (at most kBufferSize / 2) at
    // `cursor()`; advance() by what was written there.
    char* reserve(size_t n) {
        if (used + n > kBufferSize) flush();
        return buffer + used;
    }
    void advance(size_t n) { used += n; }
    void write(const char* text, size_t n);
    void write(const std::string& text) { write(text.data(), text.size()); }
    void write(const char* text) { write(text, std::strlen(text)); }
    // Writes what is buffered.
    void flush();

  private:
    int fd;
    size_t used = 0;
    char* buffer;
};

// ---- Times -----------------------------------------------------------------------

// Tick counts as exact decimals of a unit: ticks * femtosecondsPerTick /
// unitFemtoseconds, trailing zeros of the fraction dropped ("12.5", "3").
class TimeFormatter {
  public:
    // A resolution of 0 (a damaged header) counts as 1 fs per tick.
    TimeFormatter(uint64_t femtosecondsPerTick, uint64_t unitFemtoseconds);

    // Writes the time of `ticks` at `out` (at least kMaxLength bytes) and
    // returns the end of what was written.
    static constexpr size_t kMaxLength = 48;
    char* format(uint64_t ticks, char* out) const;
    std::string format(uint64_t ticks) const;

    // The first tick at or after `count` units, and the last tick at or
    // before it (UINT64_MAX when beyond every tick).
    uint64_t firstTickAtOrAfter(uint64_t count) const;
    uint64_t lastTickAtOrBefore(uint64_t count) const;

  private:
    uint64_t resolution;
    uint64_t unit;
    // The ticks below which ticks * resolution fits 64 bits.
    uint64_t fastLimit;
    // The fraction's digits: log10(unit).
    int digits;
};

// ---- Runs and tracks ---------------------------------------------------------------

struct Track {
    _jyx_telva_utl::String descriptor;  // as the tree header table holds it
    std::string name;                   // elements joined by "."
    std::vector<std::string> shownAs;   // names of the links leading to it
    bool socket = false;
    int32_t valueKind = 0;       // CscValueKind of an attribute tree
    uint64_t recordAddress = 0;  // its tree header record

    // Whether the pattern (a glob, `string match` rules) matches the name or
    // a name it is shown as; an empty pattern matches every track.
    bool matches(const std::string& pattern) const;
    // "attribute int", "socket", "attribute (value kind 7)".
    std::string kindText() const;
    // The name, then " (" and the names it is shown as, ")", when any.
    std::string title() const;
};

// The C++ type name of an attribute value kind ("int"); null for a kind
// without reader.
const char* valueTypeName(int32_t valueKind);

// One simulation directory's analysis database, opened read-only.
class Run {
  public:
    // Opens the database of `directory`. Throws InputError naming the
    // directory or file: no such directory, no database in it, a file that
    // is no valid analysis database.
    explicit Run(const std::string& directory);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    analog_db::AnalogDatabase& database() const { return *db; }
    const std::string& directory() const { return dir; }
    std::string databaseFile() const;
    // Every attribute and socket tree, by name.
    const std::vector<Track>& tracks() const { return all; }
    // Femtoseconds per tick (1 when the header says 0).
    uint64_t resolution() const;
    // The run's default unit when it is one of the six, else "ns".
    std::string defaultUnit() const;

  private:
    std::string dir;
    analog_db::AnalogDatabase* db = nullptr;
    std::vector<Track> all;
};

// ---- Stored items ---------------------------------------------------------------

// Reads the stored items of one tree in time order, block by block, from the
// file: each block's record is decompressed and checked (its size that of the
// tree's blocks, its kind the tree's for its level, 1 to 256 items, times
// that do not run past 2^64, its children of the kind of the level below),
// the child blocks of an internal block walked
// one by one, and only the children whose time span reaches the range.
// Reads never reach past the file's end. A tree whose blocks yield more items
// than it says it holds is damaged too (blocks that share their children
// would otherwise be read again and again), and so is one whose blocks, all
// read, yield fewer.
class ItemReader {
  public:
    // Gets the items of each leaf block in the range.
    class Visitor {
      public:
        virtual ~Visitor() {}
        // Items first to last - 1 of the decompressed stored leaf `block`
        // (the tree's leaf layout, BlockLayout.h) lie in the range; item j
        // starts at times[j] (ticks).
        virtual void items(const unsigned char* block, unsigned first, unsigned last,
                           const uint64_t* times) = 0;
    };

    explicit ItemReader(analog_db::AnalogDatabase& database);

    // Reads the items of the tree of `track` whose times lie in [from, to]
    // (ticks). `leafSize` is the stored leaf block size of the track's value
    // type. False when the track is damaged: `damage` then says where and
    // why (and the database has it too); the items before the damage have
    // been given to the visitor.
    bool read(const Track& track, uint32_t leafSize, uint64_t from, uint64_t to, Visitor& visitor,
              analog_db::AnalogDatabase::Damage& damage);

  private:
    enum Result { Continue, Done, Damaged };
    Result walkBlock(uint64_t address, unsigned level, uint64_t start);
    // The decompressed block at `address` into the buffer of `level`; its
    // item count, 0 when damaged (damage set).
    unsigned readBlock(uint64_t address, unsigned level);
    Result damaged(uint64_t address, const std::string& reason);

    analog_db::AnalogDatabase& db;
    std::vector<unsigned char> record;
    std::vector<std::vector<unsigned char>> buffers;
    // The walk in progress.
    Visitor* visitor = nullptr;
    uint64_t from = 0, to = 0;
    uint64_t itemsLeft = 0;
    // Whether the walk left blocks or items out (outside the range).
    bool skipped = false;
    uint32_t sizes[2] = {0, 0};  // leaf, internal
    uint32_t kinds[2] = {0, 0};  // leaf, internal block kinds
    uint32_t nodeKind = 0;       // the head of every block names it
    uint64_t damageOffset = 0;
    std::string damageReason;
};

// The stored leaf block size of a socket track, and of an attribute track
// of a value kind (0 for a kind without reader).
uint32_t leafBlockSize(const Track& track);

}  // namespace report_tools
}  // namespace _jyx_telva_v2

#endif  // TELVA_REPORTS_REPORTTOOLS_H
