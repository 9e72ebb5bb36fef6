#include "v2-sample-data/SampleData.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/build/TreeCompletion.h"
#include "analog_db/build/TreeWriters.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "utl/Exception.h"
#include "utl/ShellUtilities.h"
#include "v2-sample-data/Random.h"

namespace _jyx_telva_v2 {
namespace sample_data {

using analog_db::AnalogDatabase;
using analog_db::AnalogOutDatabase;
using analog_db::SocketTrack;
using analog_db::TreeDescription;
using analog_db::TreeWriterBase;

namespace {

const char kUsage[] =
    "Usage: v2_sample_data [--partial] DESCRIPTION DIRECTORY\n"
    "       v2_sample_data [--partial] --synthetic [--tracks N] [--events M] [--seed S]\n"
    "                      [--type TYPE] DIRECTORY\n"
    "       v2_sample_data --help\n"
    "\n"
    "Writes the simulation directory DIRECTORY, which must not exist yet: the analysis\n"
    "database \"JYX_TELVA_SIM_history.data.analysis.analog\", \"JYX_TELVA_SIM_LastSummaryTime\"\n"
    "and \"JYX_TELVA_SIM_summary.tcl\". Nothing is left behind when it fails.\n"
    "\n"
    "  --partial    leave every tree's builder asleep in the database, as a simulation\n"
    "               that stopped leaves it (the viewer completes such trees)\n"
    "  --synthetic  N tracks (default 1) of M events each (default 1000) of TYPE: int,\n"
    "               unsigned, longlong, ulonglong, double, longdouble, bool, hitmiss or\n"
    "               socket (default int), under the instance \"top\"; events from the\n"
    "               seed S (default 1)\n"
    "\n"
    "DESCRIPTION holds one Tcl list of words per line; blank lines and lines starting\n"
    "with \"#\" are ignored. A DESCRIPTOR is a Tcl list of path elements.\n"
    "  resolution FS                 femtoseconds per tick (default 1000)\n"
    "  unit UNIT                     default time unit: fs, ps, ns, us, ms, s (ns)\n"
    "  clock PS                      fastest clock period in picoseconds (default 0)\n"
    "  runtime TICKS                 run time (default: the latest event, or call end)\n"
    "  instance DESCRIPTOR           an instance\n"
    "  attribute DESCRIPTOR TYPE     an attribute track of TYPE: bool, int, unsigned,\n"
    "                                longlong, ulonglong, double or longdouble\n"
    "  power INSTANCE NAME           the double attribute {INSTANCE.. NAME_power}; NAME is\n"
    "                                overall, dynamic, clock or leakage\n"
    "  hitmiss DESCRIPTOR            hit/miss tracks of a DESCRIPTOR ending in hit_ratio\n"
    "                                (its miss tracks have miss_ratio instead)\n"
    "  socket DESCRIPTOR initiator|target [PAIR]\n"
    "                                a socket whose calls go to the socket trees\n"
    "                                {PAIR.. BOTH|READ|WRITE @} (PAIR: the socket itself);\n"
    "                                sockets of one PAIR share the calls given under the\n"
    "                                first of them\n"
    "  monitor SOCKET forward|backward OTHER [PAIR]\n"
    "                                the monitor {SOCKET's parent.. T NAME->OTHER} (or\n"
    "                                NAME<-OTHER) of the socket NAME, with socket trees;\n"
    "                                arbitration-forward|arbitration-backward: its\n"
    "                                arbitration monitor arbitrationForward:NAME->OTHER\n"
    "                                (arbitrationBackward:NAME<-OTHER)\n"
    "Events follow the line of their track, one a line, in time order (times in ticks):\n"
    "  attribute, power              TIME VALUE\n"
    "  hitmiss                       TIME hit|miss read|write\n"
    "  socket, monitor               START DURATION BYTES COUNT read|write\n"
    "\n"
    "Errors name the description's line. Exit status 0 on success, 1 otherwise.\n";

const char kDatabaseFile[] = "JYX_TELVA_SIM_history.data.analysis.analog";
const char kLastSummaryTimeFile[] = "JYX_TELVA_SIM_LastSummaryTime";
const char kSummaryFile[] = "JYX_TELVA_SIM_summary.tcl";

// ---------------------------------------------------------------------------
// Tcl lists and numbers

// The words of a Tcl list; false for a malformed list.
bool splitList(const std::string& text, std::vector<std::string>& words) {
    int count = 0;
    const char** elements = nullptr;
    if (Tcl_SplitList(nullptr, text.c_str(), &count, &elements) != TCL_OK) return false;
    words.assign(elements, elements + count);
    Tcl_Free(reinterpret_cast<char*>(elements));
    return true;
}

std::string mergeList(const std::vector<std::string>& words) {
    std::vector<const char*> pointers;
    for (const std::string& w : words) pointers.push_back(w.c_str());
    char* merged = Tcl_Merge(int(pointers.size()), pointers.data());
    std::string text(merged);
    Tcl_Free(merged);
    return text;
}

// The canonical text of a descriptor: its elements as one Tcl list; empty
// when it is malformed, has no elements or would not be entered in a
// database.
std::string canonical(const std::string& descriptor) {
    std::vector<std::string> elements;
    if (!splitList(descriptor, elements) || elements.empty()) return "";
    std::string text = mergeList(elements);
    if (!analog_db::TreeHeaderTable::isAcceptableDescriptor(text.c_str())) return "";
    return text;
}

std::vector<std::string> elementsOf(const std::string& descriptor) {
    std::vector<std::string> elements;
    splitList(descriptor, elements);
    return elements;
}

// The first word of an element (an element may itself be a list).
std::string simpleName(const std::string& element) {
    std::vector<std::string> words;
    if (!splitList(element, words) || words.empty()) return element;
    return words[0];
}

// Elements 0 to n - 2 each followed by ".", then the last one's first word.
std::string visiblePath(const std::string& descriptor) {
    std::vector<std::string> elements = elementsOf(descriptor);
    std::string path;
    for (size_t i = 0; i + 1 < elements.size(); ++i) path += elements[i] + ".";
    if (!elements.empty()) path += simpleName(elements.back());
    return path;
}

bool parseUnsigned(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    unsigned long long v = strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    value = v;
    return true;
}

bool parseSigned(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    size_t digits = text[0] == '-' ? 1 : 0;
    if (digits == text.size()) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    errno = 0;
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    value = v;
    return true;
}

bool parseFloating(const std::string& text, long double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long double v = strtold(text.c_str(), &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// A value of an attribute of type T.
template <class T>
bool parseValue(const std::string& text, T& value) {
    if constexpr (std::is_same<T, bool>::value) {
        if (text == "1" || text == "true") return value = true, true;
        if (text == "0" || text == "false") return value = false, true;
        return false;
    } else if constexpr (std::is_floating_point<T>::value) {
        long double v;
        if (!parseFloating(text, v)) return false;
        if (std::is_same<T, double>::value && std::fabs(v) > std::numeric_limits<double>::max())
            return false;
        value = T(v);
        return true;
    } else if constexpr (std::is_unsigned<T>::value) {
        uint64_t v;
        if (!parseUnsigned(text, v) || v > std::numeric_limits<T>::max()) return false;
        value = T(v);
        return true;
    } else {
        int64_t v;
        if (!parseSigned(text, v) || v < std::numeric_limits<T>::lowest() ||
            v > std::numeric_limits<T>::max())
            return false;
        value = T(v);
        return true;
    }
}

std::string number(long double v) {
    char text[64];
    snprintf(text, sizeof text, "%.10Lg", v);
    return text;
}

// The value kinds of the attribute type names.
int32_t valueKindOfName(const std::string& name) {
    static const std::map<std::string, int32_t> kinds = {
        {"bool", 2},      {"int", 5},        {"double", 6},     {"unsigned", 10},
        {"longlong", 11}, {"ulonglong", 12}, {"longdouble", 23}};
    auto found = kinds.find(name);
    return found == kinds.end() ? 0 : found->second;
}

// Femtoseconds of a unit name, 0 when unknown.
uint64_t unitLength(const std::string& unit) {
    static const std::map<std::string, uint64_t> units = {
        {"fs", 1ull},          {"ps", 1000ull},          {"ns", 1000000ull},
        {"us", 1000000000ull}, {"ms", 1000000000000ull}, {"s", 1000000000000000ull}};
    auto found = units.find(unit);
    return found == units.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------
// Summaries of the events of one track

// Time-weighted values.
struct ValueStats {
    uint64_t count = 0, first = 0, lastTime = 0;
    long double last = 0, integral = 0, minimum = 0, maximum = 0;

    void add(uint64_t time, long double v) {
        if (count == 0) {
            first = time;
            minimum = maximum = v;
        } else {
            integral += last * (long double)(time - lastTime);
        }
        minimum = v < minimum ? v : minimum;
        maximum = v > maximum ? v : maximum;
        last = v;
        lastTime = time;
        ++count;
    }
    long double average(uint64_t runTime) const {
        if (count == 0) return 0;
        long double total = integral + last * (long double)(runTime - lastTime);
        return runTime > first ? total / (long double)(runTime - first) : last;
    }
};

struct HitStats {
    uint64_t accesses = 0, hits = 0;
    long double percent(bool hit) const {
        if (accesses == 0) return 0;
        return 100.0L * (long double)(hit ? hits : accesses - hits) / (long double)accesses;
    }
};

// Calls: each is busy from its start up to the next call's start or the
// latest end seen so far, whichever is earlier (the builders' rule).
struct CallStats {
    uint64_t calls = 0;
    long double durations = 0, bytes = 0, busy = 0;
    uint64_t pendingStart = 0, lastEnd = 0;

    void add(uint64_t start, uint64_t duration, uint32_t size) {
        if (calls != 0) busy += busyUntil(start);
        uint64_t end = start + duration < start ? UINT64_MAX : start + duration;
        lastEnd = end > lastEnd ? end : lastEnd;
        pendingStart = start;
        durations += (long double)duration;
        bytes += size;
        ++calls;
    }
    long double busyTime(uint64_t runTime) const {
        return calls == 0 ? 0 : busy + busyUntil(runTime);
    }

  private:
    long double busyUntil(uint64_t time) const {
        uint64_t until = time < lastEnd ? time : lastEnd;
        return until > pendingStart ? (long double)(until - pendingStart) : 0;
    }
};

// ---------------------------------------------------------------------------
// Tracks

enum class Kind { Instance, Attribute, HitMiss, Socket };

struct Track {
    Kind kind = Kind::Attribute;
    std::string descriptor;
    int line = 0;
    int32_t valueKind = 0;
    std::string powerInstance, powerName;  // power attributes
    std::string missDescriptor;            // hit/miss tracks
    int32_t nodeKind = 0;                  // sockets
    std::string pair;
    int pairOwner = -1;  // sockets: the track that holds the pair's calls
    // Events seen so far.
    uint64_t events = 0, lastTime = 0, lastEnd = 0;
    // Writing.
    TreeWriterBase* writer = nullptr;
    SocketTrack::SocketWriter* socketWriter = nullptr;
    ValueStats values;
    HitStats hits;
    CallStats calls;
};

struct Settings {
    uint64_t resolution = 1000;
    std::string unit = "ns";
    uint64_t clock = 0;
    bool hasRunTime = false;
    uint64_t runTime = 0;
    int runTimeLine = 0;
};

// ---------------------------------------------------------------------------
// The directory being written

class Output {
  public:
    explicit Output(const Options& options) : options(options) {}
    ~Output() { abandon(); }

    // Makes the temporary directory beside the target and the database in it.
    bool open(std::string& error) {
        struct stat st;
        if (lstat(options.output.c_str(), &st) == 0) {
            error = "\"" + options.output + "\" exists already; it is not replaced.";
            return false;
        }
        std::string parent = ".", name = options.output;
        size_t slash = options.output.find_last_of('/');
        if (slash != std::string::npos) {
            parent = slash == 0 ? "/" : options.output.substr(0, slash);
            name = options.output.substr(slash + 1);
        }
        if (name.empty() || name == "." || name == "..") {
            error = "\"" + options.output + "\" does not name a new directory.";
            return false;
        }
        std::string pattern = parent + "/." + name + ".partXXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            error = "Cannot make a directory in \"" + parent + "\": " + strerror(errno) + ".";
            return false;
        }
        temporary = pattern;
        database.reset(new AnalogOutDatabase((temporary + "/" + kDatabaseFile).c_str()));
        if (!database->isValid() || !database->getDatabaseHeader()) {
            _jyx_telva_utl::String why = database->getOpenError();
            error = why.isNull() ? "The analysis database cannot be made." : why.c_str();
            return false;
        }
        return true;
    }

    void setUp(const Settings& settings) {
        database->setTimeResolution(settings.resolution);
        database->setDefaultTimeUnit(settings.unit.c_str());
        database->setFastestSystemClockInPS(settings.clock);
    }

    // Enters the track's records and makes its writer.
    bool declare(std::vector<Track>& tracks, size_t index, std::string& error) {
        Track& t = tracks[index];
        const char* d = t.descriptor.c_str();
        switch (t.kind) {
            case Kind::Instance:
                database->initializeDatabaseTrack(
                    TreeDescription(d, TreeDescription::kNodeRecord, analog_db::NodeKindInstance));
                return true;
            case Kind::Attribute:
                t.writer = database->createAttributeWriter(d, t.valueKind);
                break;
            case Kind::HitMiss:
                database->addHitMissAttributeTrack(d, t.missDescriptor.c_str());
                t.writer = database->createAttributeWriter(d, 2);
                break;
            case Kind::Socket:
                database->addSocketInfo(d, t.pair.c_str(), t.nodeKind);
                if (t.pairOwner != int(index)) return true;
                t.socketWriter = database->createSocketWriter(t.pair.c_str());
                if (t.socketWriter == nullptr) {
                    error = "The socket trees of {" + t.pair + "} cannot be written.";
                    return false;
                }
                return true;
        }
        if (t.writer == nullptr) {
            error = "The track {" + t.descriptor + "} cannot be written.";
            return false;
        }
        return true;
    }

    // Flushes, sets the run time, finishes the trees (unless partial),
    // closes the database, writes the summary files and renames the
    // directory into place.
    bool finish(const Settings& settings, uint64_t runTime, const std::vector<Track>& tracks,
                std::string& error) {
        try {
            database->flush();
            database->setRuntime(runTime);
            if (!options.partial) analog_db::finishTrees(*database, runTime);
            database->flush();
        } catch (_jyx_telva_utl::Exception* e) {
            error = e->empty() ? "The analysis database cannot be written." : e->back().c_str();
            return false;
        }
        database.reset();
        if (!writeFile(kLastSummaryTimeFile, std::to_string(runTime) + "\n", error) ||
            !writeFile(kSummaryFile, summary(settings, runTime, tracks), error))
            return false;
        if (rename(temporary.c_str(), options.output.c_str()) != 0) {
            error = "Cannot rename \"" + temporary + "\" to \"" + options.output +
                    "\": " + strerror(errno) + ".";
            return false;
        }
        temporary.clear();
        return true;
    }

    // Drops the database and removes the temporary directory.
    void abandon() {
        database.reset();
        if (!temporary.empty()) _jyx_telva_utl::ShellUtilities::rm_rf(temporary.c_str());
        temporary.clear();
    }

  private:
    bool writeFile(const char* name, const std::string& text, std::string& error) {
        std::string path = temporary + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        bool ok = f != nullptr && fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f != nullptr && fclose(f) != 0) ok = false;
        if (!ok) error = "Cannot write \"" + path + "\": " + strerror(errno) + ".";
        return ok;
    }

    static std::string summary(const Settings& settings, uint64_t runTime,
                               const std::vector<Track>& tracks) {
        std::map<std::string, std::vector<std::string>> keys;
        auto pair = [&](const std::string& key, const std::string& name, const std::string& v) {
            keys[key].push_back(mergeList({name, v}));
        };
        // Ticks to time units.
        long double unit =
            (long double)settings.resolution / (long double)unitLength(settings.unit);
        long double run = (long double)runTime * unit;
        for (const Track& t : tracks) {
            std::string key = visiblePath(t.descriptor);
            switch (t.kind) {
                case Kind::Instance:
                    break;
                case Kind::Attribute:
                    pair(key, "attribute",
                         mergeList({number(t.values.minimum), number(t.values.average(runTime)),
                                    number(t.values.maximum)}));
                    if (!t.powerInstance.empty())
                        pair(visiblePath(t.powerInstance), t.powerName + "_power",
                             number(t.values.average(runTime)));
                    break;
                case Kind::HitMiss:
                    pair(key, "attribute", number(t.hits.percent(true)));
                    pair(visiblePath(t.missDescriptor), "attribute", number(t.hits.percent(false)));
                    break;
                case Kind::Socket: {
                    const CallStats& c = tracks[size_t(t.pairOwner)].calls;
                    long double calls = (long double)c.calls;
                    pair(key, "latency", number(calls > 0 ? c.durations * unit / calls : 0));
                    pair(key, "data", number(run > 0 ? c.bytes / run : 0));
                    pair(key, "throughput", number(run > 0 ? calls / run : 0));
                    pair(
                        key, "utilization",
                        number(runTime > 0 ? 100 * c.busyTime(runTime) / (long double)runTime : 0));
                    break;
                }
            }
        }
        std::string text =
            "# Summary of the simulation run, data only (written by v2_sample_data).\n"
            "# time_units UNIT: the unit of the values; summary KEY PAIRS: the {name value}\n"
            "# pairs of the design object KEY.\n";
        text += mergeList({"time_units", settings.unit}) + "\n";
        for (const auto& entry : keys)
            text += mergeList({"summary", entry.first, mergeList(entry.second)}) + "\n";
        return text;
    }

    const Options& options;
    std::string temporary;
    std::unique_ptr<AnalogOutDatabase> database;
};

// ---------------------------------------------------------------------------
// Text descriptions

class TextDescription {
  public:
    TextDescription(const std::string& path, std::vector<Track>& tracks, Settings& settings)
        : path(path), tracks(tracks), settings(settings) {}

    // Pass 1 (`output` null): reads the settings and tracks and checks every
    // line. Pass 2: writes the events through `output`'s writers.
    bool read(Output* writing, std::string& error) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "Cannot read the description \"" + path + "\".";
            return false;
        }
        output = writing;
        current = -1;
        declared = 0;
        std::string text;
        std::vector<std::string> words;
        for (line = 1; std::getline(in, text); ++line) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            size_t first = text.find_first_not_of(" \t");
            if (first == std::string::npos || text[first] == '#') continue;
            if (!splitList(text, words)) return fail("not a Tcl list of words", error);
            bool ok = (words[0][0] >= '0' && words[0][0] <= '9') ? event(words, error)
                                                                 : directive(words, error);
            if (!ok) return false;
        }
        if (in.bad()) return fail("cannot be read", error);
        return output != nullptr || finishReading(error);
    }

    uint64_t runTime = 0;

  private:
    bool fail(const std::string& message, std::string& error) const {
        error = path + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    bool directive(const std::vector<std::string>& w, std::string& error) {
        const std::string& d = w[0];
        if (output != nullptr) {
            // Pass 2: only the order of the tracks matters.
            if (d == "instance" || d == "attribute" || d == "power" || d == "hitmiss" ||
                d == "socket" || d == "monitor")
                current = int(declared++);
            return true;
        }
        auto arguments = [&](size_t least, size_t most) {
            return w.size() - 1 >= least && w.size() - 1 <= most;
        };
        uint64_t n;
        if (d == "resolution" || d == "clock" || d == "runtime") {
            if (!arguments(1, 1) || !parseUnsigned(w[1], n))
                return fail("\"" + d + "\" takes one unsigned integer", error);
            if (d == "resolution") {
                if (n == 0) return fail("the resolution must not be 0", error);
                settings.resolution = n;
            } else if (d == "clock") {
                settings.clock = n;
            } else {
                settings.hasRunTime = true;
                settings.runTime = n;
                settings.runTimeLine = line;
            }
            return true;
        }
        if (d == "unit") {
            if (!arguments(1, 1) || unitLength(w[1]) == 0)
                return fail("\"unit\" takes one of fs, ps, ns, us, ms and s", error);
            settings.unit = w[1];
            return true;
        }
        Track t;
        t.line = line;
        if (d == "instance") {
            if (!arguments(1, 1)) return fail("\"instance\" takes a descriptor", error);
            t.kind = Kind::Instance;
            if (!descriptor(w[1], t.descriptor, error)) return false;
        } else if (d == "attribute") {
            if (!arguments(2, 2)) return fail("\"attribute\" takes a descriptor and a type", error);
            if (!descriptor(w[1], t.descriptor, error)) return false;
            t.valueKind = valueKindOfName(w[2]);
            if (t.valueKind == 0)
                return fail("unknown type \"" + w[2] +
                                "\" (bool, int, unsigned, longlong, ulonglong, double, longdouble)",
                            error);
        } else if (d == "power") {
            if (!arguments(2, 2)) return fail("\"power\" takes an instance and a name", error);
            if (w[2] != "overall" && w[2] != "dynamic" && w[2] != "clock" && w[2] != "leakage")
                return fail("unknown power \"" + w[2] + "\" (overall, dynamic, clock, leakage)",
                            error);
            if (!descriptor(w[1], t.powerInstance, error)) return false;
            std::vector<std::string> e = elementsOf(t.powerInstance);
            e.push_back(w[2] + "_power");
            t.descriptor = mergeList(e);
            t.powerName = w[2];
            t.valueKind = 6;
        } else if (d == "hitmiss") {
            if (!arguments(1, 1)) return fail("\"hitmiss\" takes a descriptor", error);
            if (!descriptor(w[1], t.descriptor, error)) return false;
            std::vector<std::string> e = elementsOf(t.descriptor);
            if (e.back() != "hit_ratio")
                return fail("a hit/miss descriptor ends in \"hit_ratio\"", error);
            e.back() = "miss_ratio";
            t.missDescriptor = mergeList(e);
            t.kind = Kind::HitMiss;
        } else if (d == "socket" || d == "monitor") {
            if (!socket(w, t, error)) return false;
        } else {
            return fail("unknown directive \"" + d + "\"", error);
        }
        if (!claim(t, error)) return false;
        tracks.push_back(t);
        current = int(tracks.size() - 1);
        return true;
    }

    bool socket(const std::vector<std::string>& w, Track& t, std::string& error) {
        bool monitor = w[0] == "monitor";
        size_t base = monitor ? 4 : 3;
        if (w.size() < base || w.size() > base + 1)
            return fail(monitor ? "\"monitor\" takes a socket, forward or backward, the other "
                                  "end and optionally a pair"
                                : "\"socket\" takes a descriptor, initiator or target and "
                                  "optionally a pair",
                        error);
        std::string socketDescriptor;
        if (!descriptor(w[1], socketDescriptor, error)) return false;
        t.kind = Kind::Socket;
        if (monitor) {
            bool arbitration = w[2].compare(0, 12, "arbitration-") == 0;
            std::string direction = arbitration ? w[2].substr(12) : w[2];
            if (direction != "forward" && direction != "backward")
                return fail("a monitor is forward, backward, arbitration-forward or "
                            "arbitration-backward",
                            error);
            bool forward = direction == "forward";
            std::vector<std::string> e = elementsOf(socketDescriptor);
            std::string name = std::string(arbitration ? (forward ? "arbitrationForward:"
                                                                  : "arbitrationBackward:")
                                                       : "") +
                               simpleName(e.back()) + (forward ? "->" : "<-") + w[3];
            e.back() = "T";
            e.push_back(name);
            t.descriptor = mergeList(e);
            t.nodeKind =
                forward ? analog_db::NodeKindInitiatorSocket : analog_db::NodeKindTargetSocket;
            if (canonical(t.descriptor).empty()) return fail("bad monitor name", error);
        } else {
            if (w[2] != "initiator" && w[2] != "target")
                return fail("a socket is initiator or target", error);
            t.descriptor = socketDescriptor;
            t.nodeKind = w[2] == "initiator" ? analog_db::NodeKindInitiatorSocket
                                             : analog_db::NodeKindTargetSocket;
        }
        t.pair = t.descriptor;
        if (w.size() == base + 1 && !descriptor(w[base], t.pair, error)) return false;
        auto owner = pairs.find(t.pair);
        t.pairOwner = owner == pairs.end() ? int(tracks.size()) : owner->second;
        pairs.emplace(t.pair, t.pairOwner);
        return true;
    }

    bool descriptor(const std::string& text, std::string& out, std::string& error) {
        out = canonical(text);
        if (out.empty()) return fail("bad descriptor {" + text + "}", error);
        return true;
    }

    // Takes every descriptor the track enters in the database; two tracks
    // never share one.
    bool claim(const Track& t, std::string& error) {
        std::vector<std::string> names = {t.descriptor};
        auto directions = [&](const std::string& d, const char* suffix) {
            for (const char* x : {"BOTH", "READ", "WRITE"}) {
                std::vector<std::string> e = elementsOf(d);
                e.push_back(x);
                if (suffix != nullptr) e.push_back(suffix);
                names.push_back(mergeList(e));
            }
        };
        if (t.kind == Kind::HitMiss) {
            names.push_back(t.missDescriptor);
            directions(t.descriptor, nullptr);
            directions(t.missDescriptor, nullptr);
        } else if (t.kind == Kind::Socket) {
            directions(t.descriptor, nullptr);
            if (t.pairOwner == int(tracks.size())) directions(t.pair, "@");
        }
        for (const std::string& name : names) {
            auto found = claimed.find(name);
            if (found != claimed.end())
                return fail(
                    "{" + name + "} is made by line " + std::to_string(found->second) + " already",
                    error);
        }
        for (const std::string& name : names) claimed.emplace(name, line);
        return true;
    }

    bool event(const std::vector<std::string>& w, std::string& error) {
        if (current < 0) return fail("an event before any track", error);
        Track& t = tracks[size_t(current)];
        uint64_t time;
        if (!parseUnsigned(w[0], time)) return fail("bad time \"" + w[0] + "\"", error);
        if (output != nullptr) return write(t, time, w);
        if (t.kind == Kind::Instance) return fail("an instance has no events", error);
        if (t.events > 0 && time < t.lastTime)
            return fail("the time " + w[0] + " is before the track's previous event", error);
        uint64_t end = time;
        switch (t.kind) {
            case Kind::Attribute: {
                if (w.size() != 2) return fail("an attribute event is: TIME VALUE", error);
                bool ok = false;
                analog_db::withAttributeValueType(t.valueKind, [&](auto tag) {
                    typename decltype(tag)::Type v;
                    ok = parseValue(w[1], v);
                });
                if (!ok) return fail("bad value \"" + w[1] + "\" for the track's type", error);
                break;
            }
            case Kind::HitMiss:
                if (w.size() != 3 || (w[1] != "hit" && w[1] != "miss") ||
                    (w[2] != "read" && w[2] != "write"))
                    return fail("a hit/miss event is: TIME hit|miss read|write", error);
                break;
            case Kind::Socket: {
                uint64_t duration, bytes, count;
                if (w.size() != 5 || !parseUnsigned(w[1], duration) ||
                    !parseUnsigned(w[2], bytes) || bytes > UINT32_MAX ||
                    !parseUnsigned(w[3], count) || count > UINT32_MAX ||
                    (w[4] != "read" && w[4] != "write"))
                    return fail("a socket call is: START DURATION BYTES COUNT read|write", error);
                if (t.pairOwner != current)
                    return fail("the calls of {" + t.pair + "} belong under line " +
                                    std::to_string(tracks[size_t(t.pairOwner)].line),
                                error);
                end = time + duration < time ? UINT64_MAX : time + duration;
                break;
            }
            case Kind::Instance:
                break;
        }
        ++t.events;
        t.lastTime = time;
        if (end > latest) {
            latest = end;
            latestLine = line;
        }
        return true;
    }

    // Pass 2: one event through the track's writer.
    bool write(Track& t, uint64_t time, const std::vector<std::string>& w) {
        switch (t.kind) {
            case Kind::Attribute:
                analog_db::withAttributeValueType(t.valueKind, [&](auto tag) {
                    typename decltype(tag)::Type v;
                    parseValue(w[1], v);
                    t.writer->addAttributeEvent(time, &v);
                    t.values.add(time, (long double)v);
                });
                break;
            case Kind::HitMiss: {
                bool hit = w[1] == "hit";
                t.writer->addHitMissAttributeEvent(time, &hit, w[2] == "read");
                t.hits.accesses++;
                t.hits.hits += hit;
                break;
            }
            case Kind::Socket: {
                uint64_t duration = 0, bytes = 0, count = 0;
                parseUnsigned(w[1], duration);
                parseUnsigned(w[2], bytes);
                parseUnsigned(w[3], count);
                t.socketWriter->addSocketEvent(time, duration, uint32_t(bytes), uint32_t(count),
                                               w[4] == "read");
                t.calls.add(time, duration, uint32_t(bytes));
                break;
            }
            case Kind::Instance:
                break;
        }
        return true;
    }

    bool finishReading(std::string& error) {
        runTime = latest;
        if (settings.hasRunTime) {
            if (settings.runTime < latest) {
                line = settings.runTimeLine;
                return fail("the run time " + std::to_string(settings.runTime) +
                                " is before the event of line " + std::to_string(latestLine),
                            error);
            }
            runTime = settings.runTime;
        }
        return true;
    }

    std::string path;
    std::vector<Track>& tracks;
    Settings& settings;
    Output* output = nullptr;
    int line = 0;
    int current = -1;
    size_t declared = 0;
    uint64_t latest = 0;
    int latestLine = 0;
    std::map<std::string, int> pairs;    // pair descriptor to its owner track
    std::map<std::string, int> claimed;  // descriptor to the line making it
};

// ---------------------------------------------------------------------------
// Synthetic tracks

using v2_sample_data::Random;

bool synthetic(const Options& options, std::string& error) {
    int32_t kind = valueKindOfName(options.type);
    bool hitMiss = options.type == "hitmiss", socket = options.type == "socket";
    if (kind == 0 && !hitMiss && !socket) {
        error = "Unknown track type \"" + options.type + "\".";
        return false;
    }
    std::vector<Track> tracks(1);
    tracks[0].kind = Kind::Instance;
    tracks[0].descriptor = "top";
    for (uint64_t i = 0; i < options.tracks; ++i) {
        Track t;
        std::string n = std::to_string(i);
        if (hitMiss) {
            t.kind = Kind::HitMiss;
            t.descriptor = "top cache" + n + " hit_ratio";
            t.missDescriptor = "top cache" + n + " miss_ratio";
        } else if (socket) {
            t.kind = Kind::Socket;
            t.descriptor = t.pair = "top socket" + n;
            t.nodeKind = analog_db::NodeKindInitiatorSocket;
            t.pairOwner = int(tracks.size());
        } else {
            t.descriptor = "top track" + n;
            t.valueKind = kind;
        }
        tracks.push_back(t);
    }
    Settings settings;
    Output output(options);
    if (!output.open(error)) return false;
    output.setUp(settings);
    for (size_t i = 0; i < tracks.size(); ++i)
        if (!output.declare(tracks, i, error)) return false;

    Random random(options.seed);
    std::vector<uint64_t> times(tracks.size(), 0);
    std::vector<int64_t> levels(tracks.size(), 0);
    uint64_t latest = 0;
    for (uint64_t e = 0; e < options.events; ++e) {
        for (size_t i = 1; i < tracks.size(); ++i) {
            Track& t = tracks[i];
            uint64_t r = random.next();
            uint64_t time = times[i] += (e == 0 ? 0 : 1 + (r & 15));
            r >>= 4;
            uint64_t end = time;
            if (hitMiss) {
                bool hit = (r & 3) != 0;
                t.writer->addHitMissAttributeEvent(time, &hit, (r & 4) != 0);
                t.hits.accesses++;
                t.hits.hits += hit;
            } else if (socket) {
                uint64_t duration = 1 + (r & 31);
                uint32_t bytes = 4u << ((r >> 5) % 5);
                t.socketWriter->addSocketEvent(time, duration, bytes, 1, (r & 1024) != 0);
                t.calls.add(time, duration, bytes);
                end = time + duration;
            } else {
                // A bounded random walk.
                int64_t& level = levels[i];
                level += int64_t(r % 9) - 4;
                if (level > 1000 || level < -1000) level /= 2;
                analog_db::withAttributeValueType(kind, [&](auto tag) {
                    typedef typename decltype(tag)::Type T;
                    T v;
                    if constexpr (std::is_same<T, bool>::value)
                        v = (r & 64) != 0;
                    else if constexpr (std::is_floating_point<T>::value)
                        v = T(level) * T(0.25);
                    else if constexpr (std::is_unsigned<T>::value)
                        v = T(level + 1000);
                    else
                        v = T(level);
                    t.writer->addAttributeEvent(time, &v);
                    t.values.add(time, (long double)v);
                });
            }
            latest = end > latest ? end : latest;
        }
    }
    return output.finish(settings, latest + 1, tracks, error);
}

bool text(const Options& options, std::string& error) {
    std::vector<Track> tracks;
    Settings settings;
    TextDescription description(options.description, tracks, settings);
    if (!description.read(nullptr, error)) return false;
    Output output(options);
    if (!output.open(error)) return false;
    output.setUp(settings);
    for (size_t i = 0; i < tracks.size(); ++i)
        if (!output.declare(tracks, i, error)) return false;
    if (!description.read(&output, error)) return false;
    return output.finish(settings, description.runTime, tracks, error);
}

}  // namespace

const char* usageText() { return kUsage; }

bool parseArguments(int argc, const char* const* argv, Options& options, bool& help,
                    std::string& error) {
    help = false;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        auto number = [&](uint64_t& value) {
            if (i + 1 >= argc || !parseUnsigned(argv[i + 1], value)) {
                error = a + " takes an unsigned integer.";
                return false;
            }
            ++i;
            return true;
        };
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        } else if (a == "--partial") {
            options.partial = true;
        } else if (a == "--synthetic") {
            options.synthetic = true;
        } else if (a == "--tracks") {
            if (!number(options.tracks)) return false;
        } else if (a == "--events") {
            if (!number(options.events)) return false;
        } else if (a == "--seed") {
            if (!number(options.seed)) return false;
        } else if (a == "--type") {
            if (i + 1 >= argc) {
                error = "--type takes a track type.";
                return false;
            }
            options.type = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            error = "Unknown option \"" + a + "\".";
            return false;
        } else {
            positional.push_back(a);
        }
    }
    size_t wanted = options.synthetic ? 1 : 2;
    if (positional.size() != wanted) {
        error = options.synthetic ? "--synthetic takes one directory."
                                  : "A description and a directory are wanted.";
        return false;
    }
    if (options.synthetic && (options.tracks == 0 || options.tracks > 100000)) {
        error = "--tracks takes 1 to 100000.";
        return false;
    }
    if (!options.synthetic) options.description = positional[0];
    options.output = positional.back();
    return true;
}

int run(const Options& options, std::string& error) {
    bool ok;
    try {
        ok = options.synthetic ? synthetic(options, error) : text(options, error);
    } catch (_jyx_telva_utl::Exception* e) {
        error = e->empty() ? "The simulation directory cannot be written." : e->back().c_str();
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace sample_data
}  // namespace _jyx_telva_v2
