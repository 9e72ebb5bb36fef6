// telva_dump_events: one line per stored item of the selected tracks of a
// simulation directory, in a time range (see Commands.h and kDumpUsage).
//
// The report:
//   # events of DIRECTORY, times in UNIT, from FROM to TO
//   KIND NAME (SHOWN AS, ...)          a track's line, then its items:
//   TIME VALUE                         an attribute's value from TIME on
//   START DURATION BYTES               a transaction (a call of the socket)
// Tracks come by name; a track without items in the range has its line
// only. Times and durations are exact decimals of the unit.
#include <charconv>
#include <cstdio>
#include <type_traits>

#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/StoredValues.h"
#include "telva-reports/Commands.h"

namespace _jyx_telva_v2 {
namespace report_tools {

using analog_db::AnalogDatabase;

// Turns a parsed command line into a text report of stored items. dumpEvents opens the run,
// converts the asked range to ticks, then goes through the run's tracks; readTrack picks the
// visitor for a track's value type, and the reader hands that visitor slots of decompressed
// blocks, which it formats straight into the Output's buffer. Damage is collected as text on the
// way and becomes the one problem line after the readable items are written. dumpEventsCommand
// ties this to standard output and to runCommand, which turns exceptions into exit statuses.
const char* const kDumpUsage =
    "Usage: telva_dump_events SIMDIR [-kind socket|attribute] [-name PATTERN]\n"
    "                         [-from N] [-to N] [-units U]\n"
    "       telva_dump_events --help\n"
    "\n"
    "Prints the events recorded in the analysis database of the simulation\n"
    "directory SIMDIR: for each track (by name) a line with its kind and name,\n"
    "then one line per stored item whose time lies in the range:\n"
    "  attribute tracks   TIME VALUE             the value from TIME on\n"
    "  socket tracks      START DURATION BYTES   one transaction\n"
    "A track's name is its path joined by \".\" (top.cpu.load); a socket pair's\n"
    "track also names the sockets and monitors that show it, in parentheses.\n"
    "\n"
    "  -kind K     only socket tracks (transactions) or attribute tracks\n"
    "              (variables); default both\n"
    "  -name P     only the tracks whose name, or a name they are shown as,\n"
    "              matches the glob P (* ? [chars] \\x, as Tcl's string match)\n"
    "  -from N     the range's start, default 0\n"
    "  -to N       the range's end (included), default the end of the run\n"
    "  -units U    the unit of N and of the printed times: fs, ps, ns, us, ms\n"
    "              or s; without it, or with an empty U, the run's own unit\n"
    "N is an integer from 0 to 18446744073709551615.\n"
    "VALUE is the value as the database keeps it: integers of more than nine\n"
    "significant bits and floating-point values are held to nine bits or as\n"
    "floats, what one item could not hold carried into the next.\n"
    "\n"
    "Exit status 0 on success; 1 when the directory or its database cannot be\n"
    "read or is damaged (one line on standard error naming the file, after the\n"
    "items read before the damage); 2 for a wrong command line.\n";

// Options and the directory may come in any order, and a repeated option overwrites its earlier
// value. A help option returns at once, so what follows it is not checked and the directory may
// still be empty; an error before it is thrown first.
DumpOptions parseDumpArguments(int argc, char** argv, bool& help) {
    DumpOptions options;
    help = false;
    bool hasDirectory = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so "-name -x" gives
        // the pattern "-x" and the loop does not see "-x" as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(a + " needs a value");
            return argv[++i];
        };
        auto count = [&](uint64_t& n) {
            std::string text = value();
            if (!parseCount(text.c_str(), n))
                throw UsageError(a + " takes an integer from 0 to 18446744073709551615, not " +
                                 quoted(text));
        };
        if (a == "--help" || a == "-help" || a == "-h") {
            help = true;
            return options;
        } else if (a == "-kind") {
            options.kind = value();
            if (options.kind != "socket" && options.kind != "attribute")
                throw UsageError("-kind takes socket or attribute, not " + quoted(options.kind));
        } else if (a == "-name") {
            options.pattern = value();
        } else if (a == "-from") {
            count(options.from);
            options.hasFrom = true;
        } else if (a == "-to") {
            count(options.to);
            options.hasTo = true;
        } else if (a == "-units") {
            options.units = value();
            // The factor is looked up just to check the name; dumpEvents looks it up again. An
            // empty unit passes and later stands for the run's own.
            uint64_t fs;
            if (!options.units.empty() && !unitFemtoseconds(options.units, fs))
                throw UsageError("unknown time unit " + quoted(options.units) +
                                 " (fs, ps, ns, us, ms or s)");
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" and an empty argument do not count as options and fall through to the
            // directory. That is why hasDirectory is kept apart from the string.
            throw UsageError("unknown option " + quoted(a));
        } else if (hasDirectory) {
            throw UsageError("one simulation directory only, not also " + quoted(a));
        } else {
            options.directory = a;
            hasDirectory = true;
        }
    }
    if (!hasDirectory) throw UsageError("a simulation directory is needed");
    // Both ends are in the same unit, so they compare before any conversion to ticks. Equal ends
    // are a valid range, as both are included.
    if (options.hasFrom && options.hasTo && options.from > options.to)
        throw UsageError("the range ends (-to " + std::to_string(options.to) +
                         ") before it starts (-from " + std::to_string(options.from) + ")");
    return options;
}

namespace {

// The item lines of an attribute track of value type T.
template <class T>
class AttributeLines : public ItemReader::Visitor {
  public:
    typedef analog_db::AttributeTrack<analog_db::AttributeTreeParams<T>> Layout;
    typedef typename Layout::Value Value;

    AttributeLines(Output& out, const TimeFormatter& times) : out(out), times(times) {}

    // The slots to print are first to last - 1. Both the block and `starts` are indexed by the
    // slot's place in the block, not counted from `first`.
    void items(const unsigned char* block, unsigned first, unsigned last,
               const uint64_t* starts) override {
        for (unsigned j = first; j < last; ++j) {
            // Room for the longest line is asked for beforehand: a time, a space, up to 48
            // characters of value and a newline. Afterwards advance counts just the characters
            // written.
            char* begin = out.reserve(TimeFormatter::kMaxLength + 64);
            char* p = times.format(starts[j], begin);
            *p++ = ' ';
            Value v = Layout::AttributePrimaryData::getValue(block, j);
            // Printing as a float matters: a stored 0.1f gives "0.1", while the same value widened
            // to double would give "0.10000000149011612".
            if constexpr (std::is_floating_point<Value>::value) {
                // The slots hold floats (BlockLayout.h): their shortest form.
                p = std::to_chars(p, p + 48, float(v)).ptr;
            } else if constexpr (sizeof(Value) == 1) {
                // A bool goes through unsigned to print as 0 or 1, since std::to_chars has no
                // overload for bool.
                p = std::to_chars(p, p + 48, unsigned(v)).ptr;
            } else {
                p = std::to_chars(p, p + 48, v).ptr;
            }
            *p++ = '\n';
            out.advance(size_t(p - begin));
        }
    }

  private:
    Output& out;
    const TimeFormatter& times;
};

// The item lines of a socket track: start, duration, bytes.
class SocketLines : public ItemReader::Visitor {
  public:
    typedef analog_db::SocketTrack::SocketPrimaryData Layout;

    SocketLines(Output& out, const TimeFormatter& times) : out(out), times(times) {}

    void items(const unsigned char* block, unsigned first, unsigned last,
               const uint64_t* starts) override {
        namespace stored = analog_db::stored;
        for (unsigned j = first; j < last; ++j) {
            // Two times, two spaces, a 32-bit count of at most 10 digits and the newline: 13
            // characters beside the times, within the 32 allowed.
            char* begin = out.reserve(2 * TimeFormatter::kMaxLength + 32);
            char* p = times.format(starts[j], begin);
            *p++ = ' ';
            // Durations and byte counts lie in separate arrays of the block, 8 and 4 bytes a slot:
            // slot 3 has its duration 24 bytes into the first and its count 12 bytes into the
            // second.
            p = times.format(stored::load<uint64_t>(block + Layout::kDurationOffset + 8 * j), p);
            *p++ = ' ';
            p = std::to_chars(p, p + 16,
                              stored::load<uint32_t>(block + Layout::kByteCountOffset + 4 * j))
                    .ptr;
            *p++ = '\n';
            out.advance(size_t(p - begin));
        }
    }

  private:
    Output& out;
    const TimeFormatter& times;
};

// Reads the items of `track` with the visitor of its value type; false
// when it has no reader for its type (nothing read).
bool readTrack(ItemReader& reader, const Track& track, uint64_t from, uint64_t to, Output& out,
               const TimeFormatter& times, AnalogDatabase::Damage& damage, bool& sound) {
    uint32_t size = leafBlockSize(track);
    // The temporary visitor lives until the calling return statement is done, which covers the
    // whole read. The answer is true even for a damaged track: `sound` carries the damage, the
    // return value just whether a reader exists.
    auto with = [&](ItemReader::Visitor&& lines) {
        sound = reader.read(track, size, from, to, lines, damage);
        return true;
    };
    if (track.socket) return with(SocketLines(out, times));
    // These numbers must pair with the same types as in leafBlockSize and valueTypeName. A new
    // kind has to be added to all three, or blocks would be checked against one layout and read by
    // another.
    switch (track.valueKind) {
        case 2:
            return with(AttributeLines<bool>(out, times));
        case 5:
            return with(AttributeLines<int>(out, times));
        case 6:
            return with(AttributeLines<double>(out, times));
        case 10:
            return with(AttributeLines<unsigned int>(out, times));
        case 11:
            return with(AttributeLines<long long>(out, times));
        case 12:
            return with(AttributeLines<unsigned long long>(out, times));
        case 23:
            return with(AttributeLines<long double>(out, times));
        default:
            // The size is 0 here and is not used; `sound` keeps the caller's true, so an unread
            // kind does not count as damage.
            return false;
    }
}

}  // namespace

int dumpEvents(const DumpOptions& options, Output& out, std::string& problem) {
    Run run(options.directory);
    AnalogDatabase& db = run.database();
    const std::string unit = options.units.empty() ? run.defaultUnit() : options.units;
    uint64_t unitFs = 1;
    // The lookup finds its unit: the parser has checked a given one, and defaultUnit answers a
    // name from the same table.
    unitFemtoseconds(unit, unitFs);
    TimeFormatter times(run.resolution(), unitFs);
    const uint64_t runTime = db.getRuntime();

    // The ends are rounded inward to whole ticks. With ticks of 1 ns and the unit ps, -from 1500
    // becomes tick 2 and -to 1500 becomes tick 1, so a range from 1500 to 1500 holds no tick and
    // `empty` is set.
    uint64_t from = options.hasFrom ? times.firstTickAtOrAfter(options.from) : 0;
    // Without -to the range is open up to the largest tick, not cut at the run time; the run time
    // just appears in the heading.
    uint64_t to = options.hasTo ? times.lastTickAtOrBefore(options.to) : UINT64_MAX;
    // A start between two ticks that lies beyond the last tick selects nothing.
    bool empty = options.hasFrom && options.hasTo && from > to;

    std::string head = "# events of " + run.directory() + ", times in " + unit + ", from " +
                       std::to_string(options.from) + " " + unit + " to ";
    head += options.hasTo ? std::to_string(options.to) + " " + unit
                          : "the end of the run (" + times.format(runTime) + " " + unit + ")";
    out.write(head + "\n");

    std::vector<std::string> found;
    // Damage without a descriptor belongs to the database as a whole. Damage of a single track is
    // added when that track is read, so a damaged track that is not selected does not change the
    // exit status.
    for (const AnalogDatabase::Damage& d : db.getDamages())
        if (d.descriptor.isNull()) found.push_back(d.describe(db.getFileName()));

    ItemReader reader(db);
    size_t selected = 0;
    for (const Track& track : run.tracks()) {
        if (options.kind == "socket" && !track.socket) continue;
        if (options.kind == "attribute" && track.socket) continue;
        if (!track.matches(options.pattern)) continue;
        // Counted before the range is looked at, so the "no track" line below speaks of the
        // filters, not of tracks without items.
        ++selected;
        out.write(track.kindText() + " " + track.title() + "\n");
        if (empty) continue;
        AnalogDatabase::Damage damage;
        bool sound = true;
        // The item lines go out during the walk, so those before a damaged block are already in
        // the report when `sound` comes back false. The next track is read all the same.
        if (!readTrack(reader, track, from, to, out, times, damage, sound))
            out.write("# values of value kind " + std::to_string(track.valueKind) +
                      " are not read by this tool\n");
        if (!sound) found.push_back(damage.describe(db.getFileName()));
    }
    if (selected == 0)
        out.write(
            "# no " + (options.kind.empty() ? std::string() : options.kind + " ") + "track" +
            (options.pattern.empty() ? std::string() : " matches " + quoted(options.pattern)) +
            "\n");
    // Flushed here and not left to the destructor, which drops write errors: a failure has to
    // throw from here to reach the exit status. It also puts the report ahead of the problem line
    // on standard error.
    out.flush();
    if (found.empty()) return 0;
    problem = damageLine(found);
    return 1;
}

int dumpEventsCommand(int argc, char** argv) {
    return runCommand("telva_dump_events", [&](std::string& problem) {
        // Set by parseDumpArguments before it reads the first argument.
        bool help;
        DumpOptions options = parseDumpArguments(argc, argv, help);
        if (help) {
            std::fputs(kDumpUsage, stdout);
            return 0;
        }
        // Made after the help text's return, so stdio's buffer and this one do not both write to
        // descriptor 1.
        Output out(1);
        return dumpEvents(options, out, problem);
    });
}

}  // namespace report_tools
}  // namespace _jyx_telva_v2
