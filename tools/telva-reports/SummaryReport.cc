// telva_summary_report: per selected track of a simulation directory its
// kind, item count, time span and whole-run values, then the run's summary
// data (see Commands.h and kSummaryUsage).
//
// The report:
//   # summary of DIRECTORY
//   run time T UNIT (TICKS ticks of FS fs), default unit UNIT, N tracks
//   KIND NAME (SHOWN AS, ...): COUNT items from FIRST to END UNIT
//     whole run: NAME VALUE, ...
//   ...
//   # summary data (JYX_TELVA_SIM_summary.tcl), values in UNIT
//   KEY: NAME VALUE; NAME VALUE ...
// The whole-run values are the analysis window's lines over the whole run
// in one segment (analog_db/read/AnalogInDatabaseWrapper.h): attributes their
// time-weighted average, minimum, maximum and deviation; sockets their
// transaction count, mean and maximum latency (ns), data and transaction
// throughputs (per us) and utilization (percent). "-" stands for a value
// without data (no call). The summary data is what the simulation wrote, read
// by the script library's reader (v2home/tcl/v2/summary_report.tcl); with a
// pattern only the keys it matches.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "analog_db/FileTable.h"
#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "analog_db/read/LineQueries.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "telva-reports/Commands.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace report_tools {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using analog_db::AnalogDatabase;
using analog_db::AnalogInDatabaseWrapper;
using analog_db::DefaultComputeInterface;

// Command arguments become SummaryOptions, and summaryReport then works in two passes: the first
// picks the tracks and registers their whole-run lines with one WholeRun, the second prints them
// once all lines have been computed in a single call. The run's summary data follows, collected by
// a Tcl script in the current interpreter. Problems met on the way mostly do not stop the report:
// they gather in one list, which at the end decides the status and the message.
const char* const kSummaryUsage =
    "Usage: telva_summary_report SIMDIR [-name PATTERN]\n"
    "       telva_summary_report --help\n"
    "\n"
    "Prints the summary of the simulation directory SIMDIR: its run time, then\n"
    "for each track of its analysis database (by name) its kind, item count and\n"
    "time span with its values over the whole run (attributes: average,\n"
    "minimum, maximum, deviation; sockets: transactions, latency, maximum\n"
    "latency, data and transaction throughput, utilization; \"-\" where there\n"
    "is no call), then the run's summary data (JYX_TELVA_SIM_summary.tcl).\n"
    "\n"
    "  -name P     only the tracks whose name, or a name they are shown as, and\n"
    "              the summary keys that match the glob P (Tcl's string match)\n"
    "\n"
    "Exit status 0 on success; 1 when the directory, its database or its\n"
    "summary file cannot be read or is damaged (one line on standard error\n"
    "naming the file, after what could be read); 2 for a wrong command line.\n";

// Goes through the arguments once, left to right. An error before a help option is thrown, one
// after it goes unseen, because help returns at once and needs no directory.
SummaryOptions parseSummaryArguments(int argc, char** argv, bool& help) {
    SummaryOptions options;
    help = false;
    bool hasDirectory = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-help" || a == "-h") {
            help = true;
            return options;
        } else if (a == "-name") {
            if (i + 1 >= argc) throw UsageError(a + " needs a value");
            // The next argument is taken whatever it looks like, so "-name -x" sets the pattern
            // "-x". A repeated -name replaces the earlier pattern.
            options.pattern = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option " + quoted(a));
        } else if (hasDirectory) {
            throw UsageError("one simulation directory only, not also " + quoted(a));
        } else {
            // A lone "-" and an empty argument also arrive here, since the option test above asks
            // for more than one character.
            options.directory = a;
            hasDirectory = true;
        }
    }
    if (!hasDirectory) throw UsageError("a simulation directory is needed");
    return options;
}

namespace {

const char kSummaryFile[] = "JYX_TELVA_SIM_summary.tcl";

// A whole-run value and its label.
struct LineKind {
    // Goes into the line descriptor as its third element, after the directory and the track's
    // descriptor.
    int kind;
    const char* label;
    // Carries its own leading space, so it can be appended directly to the number; empty for a
    // value shown without unit.
    const char* unit;
};
// clang-format off
const LineKind kAttributeLines[] = {
    {6,  "average",   ""},
    {21, "minimum",   ""},
    {8,  "maximum",   ""},
    {7,  "deviation", ""},
};
// The order of the rows is the order of printing. An entry's lines are added in the same order, so
// line i of a socket track belongs to row i here.
const LineKind kSocketLines[] = {
    {9,  "transactions",           ""},
    {12, "latency",                " ns"},
    {16, "maximum latency",        " ns"},
    {10, "data throughput",        " bytes/us"},
    {11, "transaction throughput", " /us"},
    {14, "utilization",            " %"},
};
// clang-format on

std::string number(double v) {
    // Ten significant digits without trailing zeros: 0.5 gives "0.5", a third gives
    // "0.3333333333". Sign, digits and exponent stay far below 64 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// The whole-run lines of the tracks with items, computed together.
class WholeRun {
  public:
    explicit WholeRun(const Run& run)
        : directory(run.directory()), facade(String(run.directory().c_str())) {}
    // The facade's database is handed back through the FileTable here, while the facade member
    // still exists; members are destroyed only after this body.
    ~WholeRun() {
        if (facade.database != nullptr) analog_db::FileTable::freeAnalogDatabase(facade.database);
    }

    // Registers one line and returns its descriptor, which is the key for value() and damage()
    // later. All lines must be added before computeAll, which works on what compute holds at that
    // time.
    TclList add(const Track& track, int kind) {
        TclList line;
        line << TclObject(directory.c_str()) << TclObject(track.descriptor.c_str())
             << TclObject(kind);
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, line);
        // The result is dropped on purpose: the lookup itself gives the line its coverage entry
        // before the computation.
        compute.coverageData[line];
        return line;
    }
    void computeAll(uint64_t runTime, double resolution) {
        // The range from 0 to the run time is one segment, so a line's result is the single
        // element at index 0 that value() reads.
        facade.computeValues(compute, 0, int64_t(runTime), 1, 0, resolution);
    }
    // "-" without a value or without data.
    std::string value(const TclList& line) {
        auto* vector = compute.averageVectorData[line];
        const std::vector<bool>& covered = compute.coverageData[line];
        if (vector == nullptr || vector->getLength() < 1) return "-";
        // Only an explicit "not covered" hides the number; an empty coverage vector lets it
        // through.
        if (!covered.empty() && !covered[0]) return "-";
        return number(vector->getData()[0]);
    }
    std::vector<AnalogDatabase::Damage> damage(const TclList& line) {
        return facade.getLineDamage(line);
    }

  private:
    std::string directory;
    AnalogInDatabaseWrapper facade;
    DefaultComputeInterface compute;
};

// Loads the summary reader of the script library `home` into the current
// interpreter; InputError when it cannot.
void loadSummaryReader(const std::string& home) {
    std::string script = home + "/tcl/v2/summary_report.tcl";
    struct stat info;
    // Checked before sourcing so that a wrong installation path gets the V2_HOME hint, while an
    // error inside the script is reported with Tcl's own message below.
    if (stat(script.c_str(), &info) != 0)
        throw InputError("the script library has no summary reader: " + quoted(script) +
                         " (set V2_HOME to the installation)");
    TclList source;
    // Built as a list, so a path with spaces stays one argument of source.
    source << "source" << TclObject(script.c_str());
    try {
        source.eval_ex();
    } catch (Exception* e) {
        throw InputError("cannot load " + quoted(script) + ": " + e->toOneLine().c_str());
    }
}

}  // namespace

// Returns 0 when nothing was found wrong, otherwise 1 with the findings joined in `problem`, which
// is left untouched on success. A directory or database that cannot be opened throws from Run
// before anything is written.
int summaryReport(const SummaryOptions& options, const std::string& home, Output& out,
                  std::string& problem) {
    Run run(options.directory);
    AnalogDatabase& db = run.database();
    const std::string unit = run.defaultUnit();
    uint64_t unitFs = 1;
    // The result needs no test: defaultUnit() gives one of the six known units.
    unitFemtoseconds(unit, unitFs);
    TimeFormatter times(run.resolution(), unitFs);
    const uint64_t runTime = db.getRuntime();

    std::vector<std::string> found;
    // Only damage that names no track is taken here. Damage of a track is added when that track is
    // printed, so a track left out by the pattern does not change the status.
    for (const AnalogDatabase::Damage& d : db.getDamages())
        if (d.descriptor.isNull()) found.push_back(d.describe(db.getFileName()));

    // The selected tracks, and the lines of those with items.
    struct Entry {
        // Points into run.tracks(), so it holds only as long as `run` lives.
        const Track* track;
        uint64_t items = 0, first = 0, end = 0;
        bool readable = false;
        // In the order of the track kind's table; empty when there is nothing to compute.
        std::vector<TclList> lines;
    };
    std::vector<Entry> entries;
    WholeRun whole(run);
    for (const Track& track : run.tracks()) {
        if (!track.matches(options.pattern)) continue;
        Entry entry;
        entry.track = &track;
        auto record = db.getTreeHeaderTable()->getRecord(track.descriptor, &db);
        // A track without header record gets an empty handle of the same type; decltype only names
        // the type and makes no call. The entry then keeps its zeros and prints as "no items",
        // unless it is damaged.
        auto data = record ? record->getTreeData(&db) : decltype(record->getTreeData(&db))();
        if (data) {
            entry.items = data->getItemCount();
            entry.first = data->getFirstTime();
            entry.end = data->getEndTime();
        }
        entry.readable = track.socket || valueTypeName(track.valueKind) != nullptr;
        // Empty, unreadable and already damaged tracks register no line, so the computation is
        // never asked for them.
        if (entry.items != 0 && entry.readable && !db.getTrackDamage(track.descriptor)) {
            if (track.socket)
                for (const LineKind& k : kSocketLines)
                    entry.lines.push_back(whole.add(track, k.kind));
            else
                for (const LineKind& k : kAttributeLines)
                    entry.lines.push_back(whole.add(track, k.kind));
        }
        entries.push_back(std::move(entry));
    }
    try {
        whole.computeAll(runTime, double(db.getTimeResolution()));
    } catch (Exception* e) {
        // A failed computation becomes a finding instead of ending the report: the track list is
        // still printed, and the status is 1.
        found.push_back(std::string("\"") + db.getFileName().c_str() +
                        "\": " + e->toOneLine().c_str());
    }

    out.write("# summary of " + run.directory() + "\n");
    // For example, 12500 ticks of 1000 fs in ns give "run time 12.5 ns (12500 ticks of 1000 fs)".
    // The track count is that of the selected tracks.
    out.write("run time " + times.format(runTime) + " " + unit + " (" + std::to_string(runTime) +
              " ticks of " + std::to_string(run.resolution()) + " fs), default unit " + unit +
              ", " + std::to_string(entries.size()) + (entries.size() == 1 ? " track" : " tracks") +
              (options.pattern.empty() ? "" : " matching " + quoted(options.pattern)) + "\n");
    for (const Entry& entry : entries) {
        const Track& track = *entry.track;
        std::string line = track.kindText() + " " + track.title() + ": ";
        AnalogDatabase::Damage damage;
        // Tested before the item count, so that a damaged track whose items could not be counted
        // is not shown as "no items".
        if (db.getTrackDamage(track.descriptor, &damage)) {
            found.push_back(damage.describe(db.getFileName()));
            line += "damaged (" + std::string(damage.reason.isNull() ? "" : damage.reason.c_str()) +
                    ")";
        } else if (entry.items == 0) {
            line += "no items";
        } else {
            line += std::to_string(entry.items) + (entry.items == 1 ? " item" : " items") +
                    " from " + times.format(entry.first) + " to " + times.format(entry.end) + " " +
                    unit;
        }
        out.write(line + "\n");
        if (entry.lines.empty()) {
            // Explains the missing values only for a track that does hold items, of a kind
            // valueTypeName() has no name for.
            if (entry.items != 0 && !entry.readable)
                out.write("  (values of value kind " + std::to_string(track.valueKind) +
                          " are not read by this tool)\n");
            continue;
        }
        const LineKind* kinds = track.socket ? kSocketLines : kAttributeLines;
        std::string values = "  whole run:";
        bool damaged = false;
        for (size_t i = 0; i < entry.lines.size(); ++i) {
            // Each line is asked for its own damage, so damage seen by several lines of a track is
            // added once for each.
            for (const AnalogDatabase::Damage& d : whole.damage(entry.lines[i])) {
                damaged = true;
                found.push_back(d.describe(db.getFileName()));
            }
            values += (i == 0 ? " " : ", ") + std::string(kinds[i].label) + " " +
                      whole.value(entry.lines[i]);
            // The unit follows a number only: "latency 12.5 ns", but "latency -".
            if (whole.value(entry.lines[i]) != "-") values += kinds[i].unit;
        }
        if (damaged) values += " (damaged: what could be read)";
        out.write(values + "\n");
    }

    // The run's summary data.
    std::string file = run.directory() + "/" + kSummaryFile;
    struct stat info;
    if (stat(file.c_str(), &info) != 0) {
        // A run without summary file is no failure: the report says so, and the status stays as it
        // was.
        out.write(std::string("# no summary data (no file \"") + kSummaryFile + "\")\n");
    } else {
        // Loaded only now, so a run without summary data needs no script library. An InputError
        // from here skips the flush at the end; the text so far is then written by the destructor
        // of the caller's Output.
        loadSummaryReader(home);
        const auto* table = db.getTreeHeaderTable();
        TclList collect;
        collect << "::v2::summary_data::collect_summary_data" << TclObject(file.c_str())
                << TclObject(static_cast<long long>(table != nullptr ? table->size() : 0));
        TclObject pairs;
        bool read = true;
        try {
            pairs = collect.eval_ex();
        } catch (Exception* e) {
            // Only this section is lost, its heading included, since the heading waits for a
            // successful read.
            found.push_back(e->toOneLine().c_str());
            read = false;
        }
        if (read) {
            TclObject units;
            units.getValueFromVariable("::v2::summary_data::time_units");
            std::string head = std::string("# summary data (") + kSummaryFile + ")";
            if (!units.isNull()) head += std::string(", values in ") + units.getString("");
            out.write(head + "\n");
            int n = pairs.isNull() ? 0 : pairs.getElementCount();
            // The result is a flat list of key, value, key, value. With 5 elements the loop
            // handles 0-1 and 2-3, and the last key without a value is ignored.
            for (int p = 0; p + 1 < n; p += 2) {
                std::string key = pairs.getElement(p).getString("");
                if (!options.pattern.empty() &&
                    !Tcl_StringMatch(key.c_str(), options.pattern.c_str()))
                    continue;
                TclObject list = pairs.getElement(p + 1);
                std::string line = key + ":";
                int m = list.getElementCount();
                for (int q = 0; q < m; ++q) {
                    TclObject pair = list.getElement(q);
                    // The value is a list of name and value pairs: {{reads 12} {writes 3}} under
                    // the key "top.cpu" prints as "top.cpu: reads 12; writes 3". An empty list
                    // leaves just the key and its colon.
                    line += (q == 0 ? " " : "; ") + std::string(pair.getElement(0).getString("")) +
                            " " + pair.getElement(1).getString("");
                }
                out.write(line + "\n");
            }
        }
    }
    // Flushed explicitly because a failing write throws from here, whereas the destructor of
    // Output would keep it quiet.
    out.flush();
    if (found.empty()) return 0;
    problem = damageLine(found);
    return 1;
}

int summaryReportCommand(int argc, char** argv) {
    return runCommand("telva_summary_report", [&](std::string& problem) {
        bool help;
        SummaryOptions options = parseSummaryArguments(argc, argv, help);
        if (help) {
            std::fputs(kSummaryUsage, stdout);
            return 0;
        }
        // Local to the lambda, so leaving it, by return or by a caught exception, writes out what
        // is still buffered. The help text above goes through stdio and returns before this buffer
        // exists.
        Output out(1);
        return summaryReport(options, scriptLibraryHome(), out, problem);
    });
}

}  // namespace report_tools
}  // namespace _jyx_telva_v2
