// v2_query: the tracks and line values of a simulation directory's analysis
// database, read through the query facade as the analysis window reads them.
//
//   v2_query tracks DIRECTORY
//   v2_query lines DIRECTORY KIND FROM TO SEGMENTS DESCRIPTOR...
//
// See `usage` below. Errors are one line on standard error and status 1; a
// wrong command line gives status 2.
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
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace {

using namespace _jyx_telva_v2::analog_db;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Printed on standard output by `--help`. The KIND list in this text is written out by hand, so a
// change to `kKindNames` has to be repeated here.
const char* const kUsage =
    "Usage: v2_query [OPTIONS] tracks DIRECTORY\n"
    "       v2_query [OPTIONS] lines DIRECTORY KIND FROM TO SEGMENTS DESCRIPTOR...\n"
    "\n"
    "Reads the analysis database of a simulation directory read-only.\n"
    "\n"
    "tracks  lists every entry of the database: its descriptor (a Tcl list),\n"
    "        its kind (attribute tracks with their value type, socket tracks,\n"
    "        links, nodes) and, for tracks, their item count and time span.\n"
    "lines   prints the values of the line KIND of each DESCRIPTOR over the\n"
    "        ticks FROM to TO (both included) split into SEGMENTS equal\n"
    "        segments, one segment a line: start, end (excluded) and value.\n"
    "        Descriptors name what the analysis window names: an attribute or\n"
    "        socket track, a socket, an instance (its overall power), or\n"
    "        NAME_power:INSTANCE.\n"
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

// Pairs a line kind's number with the word accepted for it on the command line. The number is
// later cast straight to `AnalogDatabaseLineKind`, so it has to agree with that enumeration.
struct KindName {
    int kind;
    const char* name;
};
// The numbering has gaps: 5 and 20, for instance, have no name here and can be asked for only by
// number.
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

// Ends the process through `std::exit`, so callers need no error return. Locals of the calling
// functions are not destroyed, and the release calls at the end of those functions are not
// reached.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "v2_query: %s\n", message.c_str());
    std::exit(1);
}

// Status 2 is kept for a wrongly built command line, so a script can tell it from the status 1 of
// `fail`.
[[noreturn]] void badUsage(const std::string& message) {
    std::fprintf(stderr, "v2_query: %s (see v2_query --help)\n", message.c_str());
    std::exit(2);
}

// Accepts plain decimal digits and nothing else; `value` is written only on success.
bool parseUnsigned(const char* text, uint64_t& value) {
    // `strtoull` would skip leading blanks and take a sign, turning "-1" into
    // 18446744073709551615. Demanding a digit first rules that out, and the empty string too.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    // `strtoull` reports overflow through `errno` but does not clear it on success, so a stale
    // value would look like a failure.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    // `end` stops at the first character that is not a digit, so "12x" is refused rather than read
    // as 12.
    if (errno != 0 || *end != '\0') return false;
    value = v;
    return true;
}

// Returns -1 for an unknown kind. Numbers are tried first and checked only against the upper
// limit, not against the name table: "12" and "latency" both give 12, "5" gives 5 and "23" gives
// -1.
int parseKind(const char* text) {
    uint64_t number;
    if (parseUnsigned(text, number)) return number <= 22 ? int(number) : -1;
    for (const KindName& k : kKindNames)
        if (std::strcmp(k.name, text) == 0) return k.kind;
    return -1;
}

// Gives null for a number without a name here; `listTracks` then prints the number itself.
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
    // Directory and file are checked apart, before the database is opened, so that the message
    // names what is really absent.
    struct stat info;
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        fail("no such directory: " + directory);
    std::string file = directory + "/" + DescriptorDetails::kDatabaseFileName;
    if (stat(file.c_str(), &info) != 0)
        fail("no analysis database in " + directory + " (no file " +
             DescriptorDetails::kDatabaseFileName + ")");
    // Filled in by the call below when it has a reason to give; it can stay null, and a general
    // message then takes its place.
    String error;
    AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str(), &error);
    if (db == nullptr)
        fail("cannot read the analysis database of " + directory + ": " +
             (error.isNull() ? "not a valid analysis database" : error.c_str()));
    // Never null, since each failure above ends the process. The caller has to hand the pointer
    // back with `FileTable::freeAnalogDatabase`.
    return db;
}

// Builds one line of text for each entry and prints them only after the whole table has been read,
// so that they can be sorted first.
int listTracks(const std::string& directory) {
    AnalogDatabase* db = openDirectory(directory);
    String unit = db->getDefaultTimeUnit();
    std::printf("# run time %" PRIu64 " ticks, %.0Lf fs per tick, default unit %s\n",
                db->getRuntime(), db->getTimeResolution(), unit.isNull() ? "?" : unit.c_str());
    const TreeHeaderTable* table = db->getTreeHeaderTable();
    std::vector<std::string> lines;
    for (const auto& entry : table->getEntries()) {
        // Entries with record address zero, and those for which no record comes back, are left out
        // of the listing without a message.
        if (entry.second.recordAddress == 0) continue;
        auto record = table->getRecord(entry.first, db);
        if (!record) continue;
        TreeDescription description = record->getDescription(db);
        std::string line = entry.first.c_str();
        // Holds only the parts of bounded length. The longest, three 20-digit numbers with their
        // separators, takes about 70 characters. Descriptors and link targets can have any length
        // and are therefore appended to `line` directly.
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
                // Absent tree data and a tree with zero items are shown alike, and the time span
                // is then not asked for.
                if (data && data->getItemCount() != 0)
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
                line += target.isNull() ? "" : target.c_str();
                line += "}";
                break;
            }
            case TreeDescription::kNodeRecord:
                std::snprintf(text, sizeof text, "\tnode (kind %d)", int(description.kind));
                line += text;
                break;
            default:
                // Acts on the enclosing loop, not the switch, so an entry of another type skips
                // the `push_back` below and is not listed.
                continue;
        }
        lines.push_back(line);
    }
    // Each line begins with its descriptor, so sorting whole lines groups the entries by
    // descriptor and makes the output independent of the table's own order.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    FileTable::freeAnalogDatabase(db);
    return 0;
}

// Whether the database can answer a line of `descriptor`: the whole
// database, or what the line's tracks are found from is an entry of its
// table or resolves to a track.
bool knowsDescriptor(AnalogDatabase* db, const std::string& descriptor, int kind) {
    if (descriptor.empty()) return true;
    // The kind takes part in the lookup, so a descriptor is judged for the line that was asked for
    // and not by its name alone.
    String target = findLineTracks(*db, descriptor.c_str(), AnalogDatabaseLineKind(kind)).target;
    if (db->descriptorExists(TclObject(target))) return true;
    // Reached when the target is no entry of the table itself; a track kind of 0 counts as not
    // found.
    return db->getTrackKind(target) != 0;
}

// Settings collected by `main` and read by `printLines`; `tracks` accepts the options but makes no
// use of them.
struct Options {
    uint32_t threads = 16;
    uint64_t cut = 0;
    uint64_t repeat = 1;
    bool quiet = false;
};

// Checks all arguments first, then computes every line in one request, and prints last.
// `arguments` begins at KIND, so indexes 0 to 3 are KIND, FROM, TO and SEGMENTS, and descriptors
// start at 4.
int printLines(const std::string& directory, const std::vector<std::string>& arguments,
               const Options& options) {
    if (arguments.size() < 5) badUsage("lines needs KIND FROM TO SEGMENTS DESCRIPTOR...");
    int kind = parseKind(arguments[0].c_str());
    if (kind < 0) badUsage("unknown line kind: " + arguments[0]);
    uint64_t from, to, segments;
    if (!parseUnsigned(arguments[1].c_str(), from) || !parseUnsigned(arguments[2].c_str(), to))
        fail("bad range: " + arguments[1] + " " + arguments[2] + " (ticks from 0 on)");
    if (from > to) fail("bad range: " + arguments[1] + " is after " + arguments[2]);
    // The upper limit also keeps the later casts of `segments` to `int` and `uint32_t` free of
    // loss.
    if (!parseUnsigned(arguments[3].c_str(), segments) || segments < 1 || segments > 10000000)
        fail("bad segment count: " + arguments[3] + " (1 to 10000000)");
    // `computeValues` is given signed 64-bit times. The limit also means that `to + 1` further
    // down cannot wrap to 0.
    if (from > uint64_t(INT64_MAX) || to > uint64_t(INT64_MAX))
        fail("bad range: ticks beyond " + std::to_string(INT64_MAX));

    AnalogDatabase* db = openDirectory(directory);
    uint64_t runTime = db->getRuntime();
    // Only FROM is held against the run time; TO may lie beyond it.
    if (from > runTime)
        fail("bad range: " + arguments[1] + " is after the run time " + std::to_string(runTime));
    std::vector<std::string> descriptors(arguments.begin() + 4, arguments.end());
    // All descriptors are checked before anything is computed, so one misspelt name ends the run
    // with no values printed.
    for (const std::string& d : descriptors)
        if (!knowsDescriptor(db, d, kind)) fail("unknown track: " + d);
    db->getReadDispatcher()->setThreadLimit(options.threads);

    AnalogInDatabaseWrapper facade(directory.c_str());
    DefaultComputeInterface compute;
    std::vector<TclList> lines;
    for (const std::string& d : descriptors) {
        // The list of directory, descriptor and kind identifies a line. It is registered with
        // `compute` here and serves again as the lookup key when printing, so `lines[i]` has to
        // stay in step with `descriptors[i]`.
        TclList line;
        line << TclObject(directory.c_str()) << TclObject(d.c_str()) << TclObject(kind);
        lines.push_back(line);
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, line);
    }
    double resolution = double(db->getTimeResolution());
    // Every round works on the same `compute` object, and printing takes place once, after the
    // last round.
    for (uint64_t i = 0; i < options.repeat; ++i) {
        auto begin = std::chrono::steady_clock::now();
        facade.computeValues(compute, int64_t(from), int64_t(to), int(segments), options.cut,
                             resolution);
        auto end = std::chrono::steady_clock::now();
        // Times go to standard error to keep standard output free for values. With `--quiet`, even
        // a single computation is timed.
        if (options.repeat > 1 || options.quiet)
            std::fprintf(stderr, "computation %" PRIu64 ": %.3f ms\n", i + 1,
                         std::chrono::duration<double, std::milli>(end - begin).count());
    }
    if (!options.quiet) {
        std::vector<std::pair<uint64_t, uint64_t>> bounds;
        // TO is included but the segmenter's end is not, hence `to + 1`: FROM 0 and TO 99 give a
        // range of 100 ticks, or 10 ticks for each of 10 segments. Segment count and cut must be
        // the ones passed to `computeValues`, because values and bounds are matched by index
        // alone.
        GenericSegmenter s(from, to + 1, uint32_t(segments), options.cut);
        for (; s.hasSegment(); s.procede())
            bounds.emplace_back(s.getSegmentTime(), s.getSegmentTime() + s.getSegmentLength());
        for (size_t i = 0; i < lines.size(); ++i) {
            // The heading appears only with several descriptors, so the output for a single one is
            // nothing but rows.
            if (lines.size() > 1) std::printf("# %s\n", descriptors[i].c_str());
            auto found = compute.getAverageVectorData().find(lines[i]);
            const double* values = found->second->getData();
            size_t n = size_t(found->second->getLength());
            for (size_t j = 0; j < n && j < bounds.size(); ++j)
                std::printf("%" PRIu64 " %" PRIu64 " %.10g\n", bounds[j].first, bounds[j].second,
                            values[j]);
            // A line without values is only reported on standard error; the remaining lines are
            // still printed and the status stays 0.
            if (n == 0)
                std::fprintf(stderr, "v2_query: no values for %s (no data in the range)\n",
                             descriptors[i].c_str());
        }
    }
    // The facade's database is released by a call of its own, besides the one for `db`, and only
    // after the last value has been read.
    FileTable::freeAnalogDatabase(facade.database);
    FileTable::freeAnalogDatabase(db);
    return 0;
}

}  // namespace

// Sorts the arguments into options and plain words, sets up Tcl, runs the command and turns a
// thrown library exception into a one-line error. Options may stand anywhere, even after the
// descriptors.
int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Reads the argument after the current option and moves `i` past it, so the loop does not
        // take the number for a word. It returns only on success, so `value` is always set
        // afterwards.
        auto number = [&](uint64_t& value) {
            if (i + 1 >= argc || !parseUnsigned(argv[i + 1], value))
                badUsage(a + " needs a number");
            ++i;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--threads") {
            uint64_t n;
            number(n);
            if (n < 1 || n > 16) badUsage("--threads takes 1 to 16");
            options.threads = uint32_t(n);
        } else if (a == "--cut") {
            number(options.cut);
        } else if (a == "--repeat") {
            number(options.repeat);
            if (options.repeat < 1) badUsage("--repeat takes 1 or more");
        } else if (a == "--quiet") {
            options.quiet = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            badUsage("unknown option: " + a);
        } else {
            // Single-dash words and a bare "--" also end up here. So does an empty argument, which
            // as a descriptor means the whole database.
            words.push_back(a);
        }
    }
    if (words.size() < 2) badUsage("a command and a directory are needed");

    Tcl_FindExecutable(argv[0]);
    // The parentheses keep a function-like macro of this name from expanding, so the library
    // function itself is called. A call through the stub table could not work yet, as
    // `Tcl_InitStubs` sets that table up only afterwards and needs an interpreter to do it.
    Tcl_Interp* interp = (Tcl_CreateInterp)();
    if (Tcl_InitStubs(interp, "8.6", 0) == nullptr) fail("cannot set up Tcl 8.6");
    // Done before either command runs, as both of them work with `TclObject` values.
    TclObject::initInterpreter(interp);

    int status = 0;
    try {
        const std::string& command = words[0];
        // Trailing slashes are dropped, but a lone one is kept for the root: "runs/a//" becomes
        // "runs/a" and "/" stays. The cleaned name goes into messages, the file path and the line
        // lists.
        std::string directory = words[1];
        while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
        if (command == "tracks") {
            if (words.size() != 2) badUsage("tracks takes one directory");
            status = listTracks(directory);
        } else if (command == "lines") {
            status = printLines(directory, std::vector<std::string>(words.begin() + 2, words.end()),
                                options);
        } else {
            badUsage("unknown command: " + command);
        }
    } catch (_jyx_telva_utl::Exception* e) {
        // The text is copied at once because `toString()` returns a temporary. Trailing newlines
        // are cut and inner ones become blanks, which keeps the error on one line: "a\nb\n" is
        // reported as "a b".
        std::string text = e->toString().c_str();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        for (char& c : text)
            if (c == '\n') c = ' ';
        fail(text);
    }
    // Detaches `TclObject` from the interpreter before it is deleted. The lists and objects made
    // by the commands were locals of functions that have returned by now.
    TclObject::initInterpreter(nullptr);
    Tcl_DeleteInterp(interp);
    return status;
}
