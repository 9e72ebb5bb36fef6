// v2_analog_db query (formerly v2_query): the tracks and line values of a
// simulation directory's analysis database, read through the query facade as
// the analysis window reads them.
//
//   v2_analog_db query tracks DIRECTORY
//   v2_analog_db query lines DIRECTORY KIND FROM TO SEGMENTS DESCRIPTOR...
//
// See `usage` below. Errors are one line on standard error and status 1; a
// wrong command line gives status 2. Damage found in the database is one
// "damaged:" line per damage on standard error after what could be read is
// printed, and status 1.
#include <sys/stat.h>
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "analog_db/read/LineQueries.h"
#include "analog_db/read/Segmenter.h"
#include "common/ToolMain.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "v2-analog-db/Commands.h"

namespace {

using namespace _jyx_telva_v2::analog_db;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::analog_db_tool::Invocation;

// How the command was called (Commands.h): the start of every message line
// and the command in the usage text.
Invocation invocation{"v2_query", "v2_query"};

// The usage text after its first two lines.
const char* const kUsageBody =
    "\n"
    "Reads the analysis database of a simulation directory read-only.\n"
    "\n"
    "tracks  lists every entry of the database: its descriptor (a Tcl list),\n"
    "        its kind (attribute tracks with their value type, socket tracks,\n"
    "        links, nodes) and, for tracks, their item count and time span.\n"
    "lines   prints the values of the line KIND of each DESCRIPTOR over the\n"
    "        ticks FROM to TO (both included) split into SEGMENTS equal\n"
    "        segments, one segment a line: start, end (excluded) and value,\n"
    "        or - for a segment without data (no sample touches it; for the\n"
    "        latencies, active and peak throughputs: no call).\n"
    "        A run holds its events up to and including its run time, its time\n"
    "        ends there: the segment holding the run time holds the events at\n"
    "        it and is valued over the time before it; no segment after it has\n"
    "        a line. FROM is at most the run time (a range starting there gives\n"
    "        the events at it).\n"
    "        Descriptors name what the analysis window names: an attribute or\n"
    "        socket track, a socket, an instance (its overall power), or\n"
    "        NAME_power:INSTANCE.\n"
    "        A query may take at most 1024 MiB for its values (about 25 bytes\n"
    "        a segment and line); larger ones are refused.\n"
    "\n"
    "Damaged tracks are listed as damaged (with the byte offset where the\n"
    "damage was found), and their lines hold what could be read; each damage\n"
    "is a line on standard error and the status is 1.\n"
    "\n"
    "KIND is a number or a name:\n"
    "   1 power-average            9 transaction-count       15 active-data-throughput\n"
    "   2 power-deviation         10 data-throughput         16 maximum-latency\n"
    "   3 power-maximum           11 transaction-throughput  17 peak-data-throughput\n"
    "   4 sample-average          12 latency                 18 peak-transaction-throughput\n"
    "   6 attribute-average       13 latency-per-data        19 ratio-percent\n"
    "   7 attribute-deviation     14 utilization             21 attribute-minimum\n"
    "   8 attribute-maximum\n"
    "Times are ticks of the database (see `tracks` for the resolution).\n"
    "\n"
    "Options:\n"
    "  --threads N  use at most N reader threads (1 to 16; default 16)\n"
    "  --cut N      end the last segment N ticks early\n"
    "  --repeat N   compute N times and report each computation's time on\n"
    "               standard error (the first one after opening is cold)\n"
    "  --quiet      print no values\n"
    "  --help       print this text\n";

// One row of the table that parseKind searches and listKinds prints in order.
struct KindName {
    int kind;
    const char* name;
};
// The numbers 5 and 20 have no row, so parseKind refuses them like any unknown word. The numbers
// are also cast to AnalogDatabaseLineKind in printLines, and kUsageBody repeats the rows as text,
// so a new kind has to be added in both places.
const KindName kKindNames[] = {
    {1, "power-average"},
    {2, "power-deviation"},
    {3, "power-maximum"},
    {4, "sample-average"},
    {6, "attribute-average"},
    {7, "attribute-deviation"},
    {8, "attribute-maximum"},
    {9, "transaction-count"},
    {10, "data-throughput"},
    {11, "transaction-throughput"},
    {12, "latency"},
    {13, "latency-per-data"},
    {14, "utilization"},
    {15, "active-data-throughput"},
    {16, "maximum-latency"},
    {17, "peak-data-throughput"},
    {18, "peak-transaction-throughput"},
    {19, "ratio-percent"},
    {21, "attribute-minimum"},
};

// Line kinds 9 to 18 whose value is an average or an extreme over the calls
// of a segment: without a call, the segment has no value.
bool isPerCallKind(int kind) { return kind == 12 || kind == 13 || (kind >= 15 && kind <= 18); }

// The most characters of an argument an error line quotes.
constexpr size_t kQuotedLength = 160;

// An argument as error lines quote it: control characters escaped (the
// message stays one line), and a long one cut to its first characters.
std::string quote(const std::string& argument) {
    std::string text;
    // The limit applies to the quoted text, not to the argument, so an escape counts as four
    // characters. An escape begun at 159 characters still goes in whole, which lets the text reach
    // 163.
    for (size_t i = 0; i < argument.size() && text.size() < kQuotedLength; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters. The cast keeps them as they are, so UTF-8 text is copied unescaped.
        unsigned char c = static_cast<unsigned char>(argument[i]);
        if (c < 0x20 || c == 0x7f) {
            // An escape such as \x1b takes four characters and the terminating null, so eight
            // bytes are enough.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        } else {
            text += char(c);
        }
    }
    // An argument of 200 plain characters gives its first 160 and then "... (200 characters)"; one
    // of exactly 160 is quoted whole, without the suffix.
    if (text.size() >= kQuotedLength && argument.size() > kQuotedLength)
        text += "... (" + std::to_string(argument.size()) + " characters)";
    return text;
}

// Ends the process with the failure status, so callers need no return after it and may rely on the
// tested condition from there on. std::exit does not unwind the stack: destructors of the callers'
// locals do not run.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", invocation.tool, message.c_str());
    std::exit(_jyx_telva_v2::tools::kExitFailure);
}

// Like fail, but with the status for a wrong command line and a pointer to the help. The line
// starts with the tool's name while the hint uses the command as it was called, for example
// "v2_analog_db query --help".
[[noreturn]] void badUsage(const std::string& message) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", invocation.tool, message.c_str(),
                 invocation.usage);
    std::exit(_jyx_telva_v2::tools::kExitUsage);
}

// Accepts a decimal number only if it is the whole text, and writes `value` only on success, so a
// caller's default survives a refused text.
bool parseUnsigned(const char* text, uint64_t& value) {
    // strtoull itself would skip leading blanks and take a sign, turning "-1" into
    // 18446744073709551615. Asking for a digit first refuses these, and the empty text too.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    // strtoull sets errno on overflow but never clears it, so an old error would otherwise make a
    // good number look bad.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    // 18446744073709551616 fails by errno, "10k" by the character left at `end`.
    if (errno != 0 || *end != '\0') return false;
    value = v;
    return true;
}

// The kind a number or name names; -1 for anything else (the numbers
// without a line kind too).
int parseKind(const char* text) {
    // Stays unset when the text is no number; the loop below reads it only if `numeric` is true.
    uint64_t number;
    // A text that parses as a number is compared with the numbers only, any other with the names
    // only. "12" and "012" both give latency, since parsing is decimal. The comparison is made in
    // 64 bits, so 4294967297 is not cut down to kind 1.
    bool numeric = parseUnsigned(text, number);
    for (const KindName& k : kKindNames)
        if (numeric ? number == uint64_t(k.kind) : std::strcmp(k.name, text) == 0) return k.kind;
    return -1;
}

// "1 power-average, 2 power-deviation, ..."
std::string listKinds() {
    std::string all;
    for (const KindName& k : kKindNames) {
        // The separator goes before every item but the first, so the list has none at its end.
        if (!all.empty()) all += ", ";
        all += std::to_string(k.kind) + " " + k.name;
    }
    return all;
}

// Maps the value kind stored with an attribute track to a C++ type name. Null means a kind without
// a name here; listTracks then prints the number instead, so such a track is still listed.
const char* valueTypeName(int32_t kind) {
    switch (kind) {
        case 2:
            return "bool";
        case 5:
            return "int";
        case 6:
            return "double";
        case 10:
            return "unsigned int";
        case 11:
            return "long long";
        case 12:
            return "unsigned long long";
        case 23:
            return "long double";
        default:
            return nullptr;
    }
}

// The database of a directory, with the reason when there is none.
AnalogDatabase* openDirectory(const std::string& directory) {
    // stat follows symbolic links, so a link to a directory, or to the database file below, is
    // accepted like its target.
    struct stat info;
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        fail("no such directory: " + quote(directory));
    std::string file = directory + "/" + DescriptorDetails::kDatabaseFileName;
    if (stat(file.c_str(), &info) != 0)
        fail("no analysis database in " + quote(directory) + " (no file " +
             DescriptorDetails::kDatabaseFileName + ")");
    // A FIFO would make the open wait for a writer (the open refuses it too).
    if (!S_ISREG(info.st_mode)) fail(quote(file) + " is not a regular file");
    // May stay null when the open fails, so the message below has a general reason to fall back
    // on.
    String error;
    AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str(), &error);
    if (db == nullptr)
        fail("cannot read the analysis database of " + quote(directory) + ": " +
             (error.isNull() ? "not a valid analysis database" : error.c_str()));
    // Never null, as each failure above ends the process. The caller hands the database back with
    // FileTable::freeAnalogDatabase.
    return db;
}

// Writes one "damaged:" line per damage; whether there was any.
bool reportDamage(AnalogDatabase* db, const std::vector<AnalogDatabase::Damage>& damages) {
    for (const AnalogDatabase::Damage& d : damages)
        std::fprintf(stderr, "%s: damaged: %s\n", invocation.tool,
                     d.describe(db->getFileName()).c_str());
    return !damages.empty();
}

// The damage of the database as a whole (not of one track).
std::vector<AnalogDatabase::Damage> databaseDamage(AnalogDatabase* db) {
    std::vector<AnalogDatabase::Damage> found;
    // A null descriptor marks damage that belongs to no single track. printLines reports this part
    // first and asks for the damage of each line later, so damage to a track that was not queried
    // is not mixed in.
    for (const AnalogDatabase::Damage& d : db->getDamages())
        if (d.descriptor.isNull()) found.push_back(d);
    return found;
}

// Builds one text line per entry, sorts them, prints them and only then reports damage. A damaged
// database therefore still gives its full listing, with status 1.
int listTracks(const std::string& directory) {
    AnalogDatabase* db = openDirectory(directory);
    String unit = db->getDefaultTimeUnit();
    std::printf("# run time %" PRIu64 " ticks, %.0Lf fs per tick, default unit %s\n",
                db->getRuntime(), db->getTimeResolution(), unit.isNull() ? "?" : unit.c_str());
    const TreeHeaderTable* table = db->getTreeHeaderTable();
    std::vector<std::string> lines;
    for (const auto& entry : table->getEntries()) {
        // Address 0 means there is no record to load, so the entry gets no line; the same goes for
        // a record that getRecord does not return.
        if (entry.second.recordAddress == 0) continue;
        auto record = table->getRecord(entry.first, db);
        if (!record) continue;
        TreeDescription description = record->getDescription(db);
        // Each line starts with the descriptor, so sorting the finished lines orders the listing
        // by descriptor.
        std::string line = entry.first.c_str();
        // Large enough for every format written to it: the longest, with three 64-bit numbers of
        // at most 20 digits, stays under 80 characters.
        char text[160];
        switch (description.type) {
            case TreeDescription::kAttributeTree:
            case TreeDescription::kSocketTree: {
                if (description.type == TreeDescription::kSocketTree) {
                    line += "\tsocket";
                } else {
                    const char* type = valueTypeName(description.kind);
                    line += "\tattribute ";
                    line += type != nullptr
                                ? type
                                : "(value kind " + std::to_string(description.kind) + ")";
                }
                auto data = record->getTreeData(db);
                AnalogDatabase::Damage damage;
                // Damage takes precedence over the counts: a damaged track shows its reason in
                // place of items and time span. An offset of 0 is left out of the line.
                if (db->getTrackDamage(entry.first, &damage)) {
                    line += "\tdamaged";
                    if (damage.offset != 0)
                        line += " at byte offset " + std::to_string(damage.offset);
                    line += ": ";
                    line += damage.reason.c_str();
                    // The append after this chain runs for every branch. Without the empty text it
                    // would read an uninitialized buffer here.
                    text[0] = '\0';
                } else if (data && data->getItemCount() != 0)
                    std::snprintf(text, sizeof text, "\t%" PRIu64 " %s\t%" PRIu64 "..%" PRIu64,
                                  data->getItemCount(),
                                  data->getItemCount() == 1 ? "item" : "items",
                                  data->getFirstTime(), data->getEndTime());
                else
                    std::snprintf(text, sizeof text, "\tno items");
                line += text;
                break;
            }
            case TreeDescription::kLinkRecord: {
                String target = description.getLinkDescriptorString();
                line += "\tlink to {";
                // A null String must not reach the append as a pointer, so a link without a target
                // is shown as "link to {}".
                line += target.isNull() ? "" : target.c_str();
                line += "}";
                break;
            }
            case TreeDescription::kNodeRecord:
                std::snprintf(text, sizeof text, "\tnode (kind %d)", int(description.kind));
                line += text;
                break;
            default:
                // Applies to the loop over the entries, not to the switch: a record of any other
                // type skips the push_back and is not listed.
                continue;
        }
        lines.push_back(line);
    }
    // Compares bytes, so the output does not depend on the table's own order or on the locale.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    // Standard output may be buffered while standard error is not. Flushing here keeps the damage
    // lines after the listing when both go to the same place.
    std::fflush(stdout);
    // Takes all damage, of tracks and of the database as a whole. It must come before the database
    // is freed, since the lines name its file.
    bool damaged = reportDamage(db, db->getDamages());
    FileTable::freeAnalogDatabase(db);
    return damaged ? 1 : 0;
}

// Refuses a descriptor the database cannot answer a line of: one that
// names no entry of its table and resolves to no track, and a power
// descriptor "NAME_power:INSTANCE" whose INSTANCE is no instance or has no
// such attribute. The whole database (the empty descriptor) is answered.
void checkDescriptor(AnalogDatabase* db, const std::string& descriptor, int kind) {
    if (descriptor.empty()) return;
    // Splits the descriptor for this line kind into a target and the tracks found for it; the
    // checks below look at both.
    LineTracks tracks = findLineTracks(*db, descriptor.c_str(), AnalogDatabaseLineKind(kind));
    if (descriptor.find("_power:") != std::string::npos) {
        // A power descriptor is decided entirely in this branch: its target has to be an instance
        // and at least one track has to be found. It never reaches the table lookup below, which
        // is for plain descriptors.
        if (!db->isInstanceDescriptor(TclObject(tracks.target)))
            fail("unknown track: " + quote(descriptor) + " (" + quote(tracks.target.c_str()) +
                 " is no instance)");
        if (tracks.tracks.empty())
            fail("unknown track: " + quote(descriptor) + " (no such attribute at or below " +
                 quote(tracks.target.c_str()) + ")");
        return;
    }
    // An entry of the table is enough. Only a target that is no entry has to resolve to a track,
    // and kind 0 means it does not.
    if (db->descriptorExists(TclObject(tracks.target))) return;
    if (db->getTrackKind(tracks.target) == 0) fail("unknown track: " + quote(descriptor));
}

// The most memory the values of one query may take, and what they take a
// segment and line: the per-segment value, the points (two values) and the
// coverage flag (analog_db/read/AnalogInDatabaseWrapper.h); the readers'
// records stay bounded (analog_db/read/LineQueries.h).
constexpr uint64_t kQueryMemory = uint64_t(1) << 30;
// Three doubles of 8 bytes and a flag make 25 bytes. At 10000000 segments, four lines take
// 1000000000 bytes and pass, while five take 1250000000 and are refused as about 1192 MiB.
constexpr uint64_t kBytesPerSegment = 3 * sizeof(double) + 1;

// The options of `lines`, with the values used when none is given. queryCommand checks the ranges
// of `threads` and `repeat` before they get here.
struct Options {
    uint32_t threads = 16;
    // In ticks. It has to reach both the computation and the segmenter that prints the times, or
    // the printed ends would not match the values.
    uint64_t cut = 0;
    uint64_t repeat = 1;
    // Drops the values and the "no values" note, but turns on the timing line. Damage is still
    // reported.
    bool quiet = false;
};

// `arguments` starts at KIND; the command and directory are already taken off. All checks that
// need no database come first, then those against the run time and the tracks, so a refused query
// computes nothing and prints no values.
int printLines(const std::string& directory, const std::vector<std::string>& arguments,
               const Options& options) {
    if (arguments.size() < 5) badUsage("lines needs KIND FROM TO SEGMENTS DESCRIPTOR...");
    int kind = parseKind(arguments[0].c_str());
    if (kind < 0)
        badUsage("unknown line kind: " + quote(arguments[0]) + " (the kinds: " + listKinds() + ")");
    // A malformed or impossible number from here on ends with status 1 through fail, unlike a
    // missing argument or an unknown kind, which give status 2.
    uint64_t from, to, segments;
    if (!parseUnsigned(arguments[1].c_str(), from) || !parseUnsigned(arguments[2].c_str(), to))
        fail("bad range: " + quote(arguments[1]) + " " + quote(arguments[2]) +
             " (ticks from 0 on)");
    // Equal values are fine: TO is included, so FROM 5 TO 5 is a range of one tick.
    if (from > to) fail("bad range: " + quote(arguments[1]) + " is after " + quote(arguments[2]));
    // The upper bound also keeps the casts of `segments` to int and uint32_t below from losing
    // anything.
    if (!parseUnsigned(arguments[3].c_str(), segments) || segments < 1 || segments > 10000000)
        fail("bad segment count: " + quote(arguments[3]) + " (1 to 10000000)");
    // computeValues takes signed ticks. The bound also keeps `to + 1` below from wrapping to 0.
    if (from > uint64_t(INT64_MAX) || to > uint64_t(INT64_MAX))
        fail("bad range: ticks beyond " + std::to_string(INT64_MAX));
    std::vector<std::string> descriptors(arguments.begin() + 4, arguments.end());
    // Cannot overflow: one line takes at most 250000000 bytes, and the number of descriptors is
    // limited by argc, an int.
    uint64_t memory = segments * descriptors.size() * kBytesPerSegment;
    if (memory > kQueryMemory)
        fail("too many segments: " + std::to_string(segments) + " segments of " +
             std::to_string(descriptors.size()) + (descriptors.size() == 1 ? " line" : " lines") +
             " would take about " + std::to_string(memory >> 20) + " MiB, more than the " +
             std::to_string(kQueryMemory >> 20) + " MiB a query may take");

    AnalogDatabase* db = openDirectory(directory);
    uint64_t runTime = db->getRuntime();
    // Only FROM is held to the run time. TO may lie beyond it; the segments after the run time
    // then have no line.
    if (from > runTime)
        fail("bad range: " + quote(arguments[1]) + " is after the run time " +
             std::to_string(runTime));
    bool damaged = reportDamage(db, databaseDamage(db));
    // Checks every descriptor before anything is computed, so a wrong last one does not leave the
    // values of the others printed.
    for (const std::string& d : descriptors) checkDescriptor(db, d, kind);
    db->getReadDispatcher()->setThreadLimit(options.threads);

    AnalogInDatabaseWrapper facade(directory.c_str());
    DefaultComputeInterface compute;
    std::vector<TclList> lines;
    // These kinds can have segments without a value, which need the coverage flags to be told
    // apart from a real 0. For the other kinds every value is printed as a number.
    bool perCall = isAttributeLineKind(kind) || isPerCallKind(kind);
    for (const std::string& d : descriptors) {
        TclList line;
        // The list of directory, descriptor and kind is the key of this line in the vectors, the
        // coverage flags and the damage query. It is kept in `lines` at the same index as its
        // descriptor.
        line << TclObject(directory.c_str()) << TclObject(d.c_str()) << TclObject(kind);
        lines.push_back(line);
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, line);
        // The subscript is there for its effect: it creates the line's coverage entry before
        // computeValues runs. With --quiet nothing would read the flags.
        if (perCall && !options.quiet) compute.coverageData[line];
    }
    double resolution = double(db->getTimeResolution());
    for (uint64_t i = 0; i < options.repeat; ++i) {
        // A steady clock is not moved by changes to the system time, so the difference is a true
        // duration.
        auto begin = std::chrono::steady_clock::now();
        facade.computeValues(compute, int64_t(from), int64_t(to), int(segments), options.cut,
                             resolution);
        auto end = std::chrono::steady_clock::now();
        // A plain single query prints no timing, which keeps its standard error empty unless there
        // is something to report.
        if (options.repeat > 1 || options.quiet)
            std::fprintf(stderr, "computation %" PRIu64 ": %.3f ms\n", i + 1,
                         std::chrono::duration<double, std::milli>(end - begin).count());
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!options.quiet) {
            // The heading tells the blocks apart, so a single line's output is values only.
            if (lines.size() > 1) std::printf("# %s\n", descriptors[i].c_str());
            const AnalogInDatabaseWrapper::ComputeInterface::TVector* vector =
                compute.averageVectorData[lines[i]];
            const std::vector<bool>& covered = compute.coverageData[lines[i]];
            const double* values = vector->getData();
            size_t n = size_t(vector->getLength());
            // The segmenter takes an excluded end, hence the 1: FROM 0 TO 99 covers 100 ticks. The
            // range, segment count and cut are those given to computeValues, so value j belongs to
            // the j-th segment.
            GenericSegmenter s(from, to + 1, uint32_t(segments), options.cut);
            // Stops at whichever ends first. The vector can hold fewer values than SEGMENTS, and
            // no times are printed for values that do not exist.
            for (size_t j = 0; j < n && s.hasSegment(); ++j, s.procede()) {
                uint64_t start = s.getSegmentTime(), end = start + s.getSegmentLength();
                // The size test comes first so that a flag is read only if there is one; a segment
                // without a flag prints its value.
                if (perCall && j < covered.size() && !covered[j])
                    std::printf("%" PRIu64 " %" PRIu64 " -\n", start, end);
                else
                    std::printf("%" PRIu64 " %" PRIu64 " %.10g\n", start, end, values[j]);
            }
        }
        // Asked even with --quiet, because the exit status depends on it.
        std::vector<AnalogDatabase::Damage> damage = facade.getLineDamage(lines[i]);
        std::fflush(stdout);
        // The note about missing values is given only for an undamaged line, where damage does not
        // already explain the gap. It leaves the status unchanged.
        if (reportDamage(db, damage))
            damaged = true;
        else if (!options.quiet && compute.averageVectorData[lines[i]]->getLength() == 0)
            std::fprintf(stderr, "%s: no values for %s (no data in the range)\n", invocation.tool,
                         quote(descriptors[i]).c_str());
    }
    // The facade's database and the one opened above are two separate pointers, each handed back
    // once, and only after the last damage line has used `db`.
    FileTable::freeAnalogDatabase(facade.database);
    FileTable::freeAnalogDatabase(db);
    return damaged ? 1 : 0;
}

}  // namespace

namespace _jyx_telva_v2 {
namespace analog_db_tool {

// Parses options and words in one pass, so options may stand anywhere among the words, then runs
// the command. argv[0] is skipped: it is the program or, when called through main's `query`, the
// command word.
int queryCommand(const Invocation& how, int argc, char** argv) {
    // Comes first because fail and badUsage, which any later step may call, print these names.
    invocation = how;
    Options options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Reads the argument after the option and moves `i` past it, so the loop does not take the
        // number for a word. A missing or malformed number ends the process, so the caller can use
        // the value at once.
        auto number = [&](uint64_t& value) {
            if (i + 1 >= argc || !parseUnsigned(argv[i + 1], value))
                badUsage(quote(a) + " needs a number");
            ++i;
        };
        // Acts as soon as it is reached: a wrong option before it is reported instead, anything
        // after it is not looked at.
        if (a == "--help" || a == "-h") {
            std::printf(
                "Usage: %s [OPTIONS] tracks DIRECTORY\n"
                "       %s [OPTIONS] lines DIRECTORY KIND FROM TO SEGMENTS DESCRIPTOR...\n",
                how.usage, how.usage);
            std::fputs(kUsageBody, stdout);
            return tools::kExitSuccess;
        } else if (a == "--threads") {
            uint64_t n;
            number(n);
            // Tested in 64 bits before the cast, so 4294967297 is refused and not cut down to 1.
            if (n < 1 || n > 16) badUsage("--threads takes 1 to 16");
            options.threads = uint32_t(n);
        } else if (a == "--cut") {
            number(options.cut);
        } else if (a == "--repeat") {
            number(options.repeat);
            if (options.repeat < 1) badUsage("--repeat takes 1 or more");
        } else if (a == "--quiet") {
            // Only words with two dashes and more count as options. A FROM of "-5" is kept as a
            // word and refused later as a bad range.
            options.quiet = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            badUsage("unknown option: " + quote(a));
        } else {
            words.push_back(a);
        }
    }
    if (words.size() < 2) badUsage("a command and a directory are needed");

    // What the readers throw is reported by the tool's main (runTool).
    const std::string& command = words[0];
    // A copy, because trailing slashes are removed: "sim//" becomes "sim", while "/" stays since
    // one character is always kept. The result goes into the file path and the line keys.
    std::string directory = words[1];
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (command == "tracks") {
        if (words.size() != 2) badUsage("tracks takes one directory");
        return listTracks(directory);
    }
    if (command == "lines")
        return printLines(directory, std::vector<std::string>(words.begin() + 2, words.end()),
                          options);
    // badUsage does not return, so the function needs no return value here.
    badUsage("unknown command: " + quote(command));
}

}  // namespace analog_db_tool
}  // namespace _jyx_telva_v2
