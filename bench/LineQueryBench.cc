// Line queries on synthetic int tracks of 10^6, 10^7 and 10^8 events (one
// event every 1 to 16 ticks, a bounded random walk of values), read as the
// analysis window reads them:
//   WholeRangeCold   2000 segments over the whole track, the first query
//                    after the database is opened
//   WholeRangeWarm   the same query again and again
//   ZoomWarm         2000 segments over 1 % of the track, in its middle
//   BruteForce       the same 2000 segment averages by scanning every event
//                    in extended precision, as the readers sum
//   Scan             the same averages by the plain scan a C program would
//                    make of the events in memory (double sums)
//   ColdRatios       the whole-range query in a new process (nothing of the
//                    file decoded, no memory of the process reused), the
//                    warm query (both with 1 and with up to 16 reader
//                    threads) and the plain scan, measured side by side in
//                    each iteration: cold_ms (and the processor time of
//                    every thread of the new process, cold_cpu_ms, which
//                    the load of the machine moves less), warm_ms, scan_ms,
//                    cold/scan, cold/warm, and the memory the cold query
//                    added to its process (cold_rss_mb, resident pages after
//                    the query less before it) and the process's peak
//                    (cold_peak_mb)
//   TwentyTracks     20 tracks of 10^7 events in one request, with 1 and 16
//                    reader threads
//   SqliteRatio      the same 2000 segment averages by SQLite's range
//                    aggregates over the events in an in-memory table (one
//                    query a segment, the table's primary key the event's
//                    time), against the warm query, measured side by side
//                    in each iteration: sqlite_ms, warm_ms, sqlite/warm
//                    (built where the SQLite library is found)
// The other single-track queries use one reader thread. The databases are
// written through the program's writers under $V2_BENCH_DIR (default a
// folder of this process under $TMPDIR, else /tmp) on first use and removed
// at the end unless V2_BENCH_KEEP is set; 10^8 events take about 300 MB and
// half a minute.
//
//   build/bench/line_query_bench --benchmark_filter='Warm|Cold'
//   build/bench/line_query_bench --benchmark_filter=ColdRatios
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/build/TreeCompletion.h"
#include "analog_db/read/LineQueries.h"
#include "analog_db/read/Segmenter.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "utl/ShellUtilities.h"
#include "v2-sample-data/Random.h"

#ifdef V2_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

using namespace _jyx_telva_v2::analog_db;
using _jyx_telva_utl::String;

const uint32_t kSegments = 2000;

// The events of one track, kept for the brute-force scan: gaps and values.
struct Events {
    std::vector<uint8_t> gaps;  // ticks from the event before (0 for the first)
    std::vector<int16_t> values;
    uint64_t end = 0;  // the run time: last event + 1
};

using v2_sample_data::Random;

std::string benchDirectory() {
    const char* d = getenv("V2_BENCH_DIR");
    if (d != nullptr && *d) return d;
    // One folder per process: two runs at once never write over or remove
    // each other's databases.
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/v2-line-bench-" +
           std::to_string(getpid());
}

// Writes `tracks` int tracks "top track<i>" of `n` events each into a new
// database `file`; returns the first track's events when `keep`.
Events writeDatabase(const std::string& file, uint64_t n, int tracks, bool keep) {
    Events kept;
    AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(file.c_str());
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
    out->initializeDatabaseTrack(TreeDescription("top", TreeDescription::kNodeRecord, 6));
    std::vector<TreeWriterBase*> writers;
    for (int i = 0; i < tracks; ++i)
        writers.push_back(out->createAttributeWriter(("top track" + std::to_string(i)).c_str(), 5));
    if (keep) {
        kept.gaps.reserve(n);
        kept.values.reserve(n);
    }
    uint64_t latest = 0;
    for (int i = 0; i < tracks; ++i) {
        Random random(uint64_t(i) + 1);
        uint64_t time = 0;
        int level = 0;
        for (uint64_t e = 0; e < n; ++e) {
            uint64_t r = random.next();
            uint8_t gap = e == 0 ? 0 : uint8_t(1 + (r & 15));
            time += gap;
            level += int((r >> 4) % 9) - 4;
            if (level > 1000 || level < -1000) level /= 2;
            int value = level;
            writers[i]->addAttributeEvent(time, &value);
            if (keep && i == 0) {
                kept.gaps.push_back(gap);
                kept.values.push_back(int16_t(value));
            }
        }
        latest = time > latest ? time : latest;
    }
    out->flush();
    out->setRuntime(latest + 1);
    finishTrees(*out, latest + 1);
    out->flush();
    FileTable::freeAnalogDatabase(out);
    kept.end = latest + 1;
    return kept;
}

struct Track {
    std::string file;
    Events events;
};

// The database of `n` events (one track), written on first use.
Track& track(uint64_t n) {
    static std::map<uint64_t, Track> tracks;
    auto found = tracks.find(n);
    if (found != tracks.end()) return found->second;
    mkdir(benchDirectory().c_str(), 0755);
    Track& t = tracks[n];
    t.file = benchDirectory() + "/int" + std::to_string(n) + ".analog";
    std::remove(t.file.c_str());
    t.events = writeDatabase(t.file, n, 1, true);
    // On disk before anything is timed: no write-back competes with the
    // queries.
    sync();
    return t;
}

class Values : public _jyx_telva_utl::OutIterator<long double> {
  public:
    void push(long double v) override { values.push_back(v); }
    std::vector<long double> values;
};

// One computation of the average line of `descriptors` over [start, end).
size_t query(const std::string& file, const std::vector<std::string>& descriptors, uint64_t start,
             uint64_t end, uint32_t threads) {
    ReadDispatcher* dispatcher = ReadDispatcher::createReadDispatcher(file.c_str());
    if (dispatcher == nullptr) return 0;
    dispatcher->setThreadLimit(threads);
    std::vector<Values> out(descriptors.size());
    LinesReader lines(dispatcher, start, end, kSegments, 0);
    for (size_t i = 0; i < descriptors.size(); ++i)
        lines.addRequest(descriptors[i].c_str(), LineAttributeAverage, out[i]);
    lines.computeValues();
    size_t n = 0;
    for (const Values& v : out) n += v.values.size();
    return n;
}

void zoom(const Track& t, bool narrow, uint64_t& start, uint64_t& end) {
    start = 0;
    end = t.events.end;
    if (narrow) {
        start = t.events.end / 2;
        end = start + t.events.end / 100;
    }
}

void WholeRangeCold(benchmark::State& state) {
    Track& t = track(uint64_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        AnalogDatabase* db = FileTable::createAnalogInDatabase(t.file.c_str());
        state.ResumeTiming();
        size_t n = query(t.file, {"top track0"}, 0, t.events.end, 1);
        state.PauseTiming();
        FileTable::freeAnalogDatabase(db);
        if (n != kSegments) state.SkipWithError("wrong number of values");
        state.ResumeTiming();
    }
}

void Warm(benchmark::State& state, bool narrow) {
    Track& t = track(uint64_t(state.range(0)));
    uint64_t start, end;
    zoom(t, narrow, start, end);
    AnalogDatabase* db = FileTable::createAnalogInDatabase(t.file.c_str());
    query(t.file, {"top track0"}, start, end, 1);
    for (auto _ : state)
        if (query(t.file, {"top track0"}, start, end, 1) != kSegments)
            state.SkipWithError("wrong number of values");
    FileTable::freeAnalogDatabase(db);
}
void WholeRangeWarm(benchmark::State& state) { Warm(state, false); }
void ZoomWarm(benchmark::State& state) { Warm(state, true); }

// The segment ends of the whole-range query.
std::vector<uint64_t> segmentEnds(const Track& t) {
    std::vector<uint64_t> bounds;
    GenericSegmenter s(0, t.events.end, kSegments, 0);
    for (; s.hasSegment(); s.procede()) bounds.push_back(s.getSegmentTime() + s.getSegmentLength());
    return bounds;
}

// The attribute average of every segment straight from the events.
void BruteForce(benchmark::State& state) {
    Track& t = track(uint64_t(state.range(0)));
    std::vector<uint64_t> bounds = segmentEnds(t);
    std::vector<long double> sums(bounds.size());
    for (auto _ : state) {
        std::fill(sums.begin(), sums.end(), 0.0L);
        size_t segment = 0;
        uint64_t time = 0;
        size_t n = t.events.values.size();
        for (size_t i = 0; i < n; ++i) {
            time += t.events.gaps[i];
            uint64_t next = i + 1 < n ? time + t.events.gaps[i + 1] : t.events.end;
            long double v = t.events.values[i];
            uint64_t from = time;
            while (from < next && segment < bounds.size()) {
                uint64_t to = next < bounds[segment] ? next : bounds[segment];
                sums[segment] += v * (to - from);
                from = to;
                if (from == bounds[segment]) ++segment;
            }
        }
        benchmark::DoNotOptimize(sums.data());
    }
}

// The time integral of every segment by one pass over the events: each
// event's value holds from its time to the next event's.
void scanEvents(const Events& e, const std::vector<uint64_t>& bounds, std::vector<double>& sums) {
    std::fill(sums.begin(), sums.end(), 0.0);
    size_t n = e.values.size();
    size_t segment = 0;
    uint64_t bound = bounds[0];
    double sum = 0;
    uint64_t from = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t to = i + 1 < n ? from + e.gaps[i + 1] : e.end;
        double v = e.values[i];
        while (to > bound) {
            sum += v * double(bound - from);
            sums[segment++] = sum;
            sum = 0;
            from = bound;
            if (segment == bounds.size()) return;
            bound = bounds[segment];
        }
        sum += v * double(to - from);
        from = to;
    }
    if (segment < sums.size()) sums[segment] = sum;
}

void Scan(benchmark::State& state) {
    Track& t = track(uint64_t(state.range(0)));
    std::vector<uint64_t> bounds = segmentEnds(t);
    std::vector<double> sums(bounds.size());
    for (auto _ : state) {
        scanEvents(t.events, bounds, sums);
        benchmark::DoNotOptimize(sums.data());
    }
}

// The resident memory of this process, in bytes.
double residentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The processor time of this process so far (every thread, user and
// system), in ms.
double cpuMilliseconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

template <class F>
double milliseconds(F f) {
    auto begin = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

// In a new process (this program run with --cold-query FILE END): opens
// the database, runs the whole-range query once and prints its time in ms,
// the resident bytes it added and the process's peak resident bytes.
int coldQueryProcess(const char* file, uint64_t end, uint32_t threads) {
    AnalogDatabase* db = FileTable::createAnalogInDatabase(file);
    if (db == nullptr) return 1;
    double before = residentBytes();
    double cpuBefore = cpuMilliseconds();
    size_t n = 0;
    double ms = milliseconds([&] { n = query(file, {"top track0"}, 0, end, threads); });
    double cpu = cpuMilliseconds() - cpuBefore;
    double added = residentBytes() - before;
    // The peak of this program's pages (getrusage would report the peak of
    // the process that started it, whose memory this one shared at first).
    double peak = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atof(line + 6) * 1024;
        std::fclose(f);
    }
    std::printf("%.6f %.0f %.0f %.6f\n", ms, added, peak, cpu);
    FileTable::freeAnalogDatabase(db);
    return n == kSegments ? 0 : 1;
}

// Runs coldQueryProcess in a new process; false when it fails.
bool coldQuery(const Track& t, uint32_t threads, double& ms, double& added, double& peak,
               double& cpu) {
    std::string end = std::to_string(t.events.end);
    std::string limit = std::to_string(threads);
    std::vector<char*> argv = {const_cast<char*>("/proc/self/exe"),
                               const_cast<char*>("--cold-query"),
                               const_cast<char*>(t.file.c_str()),
                               &end[0],
                               &limit[0],
                               nullptr};
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child;
    int failed = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while (failed == 0 && (got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(text.c_str(), "%lf %lf %lf %lf", &ms, &added, &peak, &cpu) == 4;
}

void ColdRatios(benchmark::State& state) {
    Track& t = track(uint64_t(state.range(0)));
    uint32_t threads = uint32_t(state.range(1));
    std::vector<uint64_t> bounds = segmentEnds(t);
    std::vector<double> sums(bounds.size());
    double cold = 0, coldCpu = 0, warm = 0, scan = 0, added = 0, peak = 0;
    for (auto _ : state) {
        double ms = 0, cpu = 0;
        if (!coldQuery(t, threads, ms, added, peak, cpu)) {
            state.SkipWithError("the cold query failed");
            break;
        }
        // Open here only: a database open in another process is read
        // another way.
        AnalogDatabase* db = FileTable::createAnalogInDatabase(t.file.c_str());
        state.SetIterationTime(ms / 1000);
        cold += ms;
        coldCpu += cpu;
        double w = 1e300;
        for (int i = 0; i < 6; ++i)
            w = std::min(w,
                         milliseconds([&] { query(t.file, {"top track0"}, 0, t.events.end, 1); }));
        warm += w;
        double c = 1e300;
        for (int i = 0; i < 3; ++i)
            c = std::min(c, milliseconds([&] { scanEvents(t.events, bounds, sums); }));
        benchmark::DoNotOptimize(sums.data());
        scan += c;
        FileTable::freeAnalogDatabase(db);
    }
    double n = double(state.iterations());
    if (n == 0) return;
    state.counters["cold_ms"] = cold / n;
    state.counters["cold_cpu_ms"] = coldCpu / n;
    state.counters["warm_ms"] = warm / n;
    state.counters["scan_ms"] = scan / n;
    state.counters["cold/scan"] = cold / scan;
    state.counters["cold/warm"] = cold / warm;
    state.counters["cold_rss_mb"] = added / 1048576;
    state.counters["cold_peak_mb"] = peak / 1048576;
}

void TwentyTracks(benchmark::State& state) {
    static std::string file;
    static uint64_t end = 0;
    if (file.empty()) {
        mkdir(benchDirectory().c_str(), 0755);
        file = benchDirectory() + "/twenty.analog";
        std::remove(file.c_str());
        end = writeDatabase(file, 10000000, 20, false).end;
    }
    std::vector<std::string> descriptors;
    for (int i = 0; i < 20; ++i) descriptors.push_back("top track" + std::to_string(i));
    uint32_t threads = uint32_t(state.range(0));
    AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str());
    query(file, descriptors, 0, end, threads);
    for (auto _ : state)
        if (query(file, descriptors, 0, end, threads) != 20 * kSegments)
            state.SkipWithError("wrong number of values");
    FileTable::freeAnalogDatabase(db);
}

#ifdef V2_BENCH_SQLITE
// The events of `e` in a new in-memory SQLite database: a table of each
// event's time (the primary key), value and end (the next event's time).
sqlite3* loadSqlite(const Events& e) {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return nullptr;
    sqlite3_exec(db, "CREATE TABLE events(t INTEGER PRIMARY KEY, v INTEGER, e INTEGER)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO events VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
    uint64_t time = 0;
    size_t n = e.values.size();
    for (size_t i = 0; i < n; ++i) {
        time += e.gaps[i];
        uint64_t next = i + 1 < n ? time + e.gaps[i + 1] : e.end;
        sqlite3_bind_int64(insert, 1, int64_t(time));
        sqlite3_bind_int64(insert, 2, e.values[i]);
        sqlite3_bind_int64(insert, 3, int64_t(next));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

// The time integral of every segment (ends `bounds`) by one range query a
// segment: the events from the one holding at the segment's start to the
// last starting before its end, each over the part of the segment it
// holds.
bool sqliteIntegrals(sqlite3* db, const std::vector<uint64_t>& bounds, std::vector<double>& sums) {
    static const char* const kQuery =
        "SELECT total(v * (min(e, ?2) - max(t, ?1))) FROM events "
        "WHERE t >= ifnull((SELECT max(t) FROM events WHERE t <= ?1), 0) AND t < ?2";
    sqlite3_stmt* range = nullptr;
    if (sqlite3_prepare_v2(db, kQuery, -1, &range, nullptr) != SQLITE_OK) return false;
    uint64_t from = 0;
    bool ok = true;
    for (size_t i = 0; i < bounds.size() && ok; ++i) {
        sqlite3_bind_int64(range, 1, int64_t(from));
        sqlite3_bind_int64(range, 2, int64_t(bounds[i]));
        ok = sqlite3_step(range) == SQLITE_ROW;
        if (ok) sums[i] = sqlite3_column_double(range, 0);
        sqlite3_reset(range);
        from = bounds[i];
    }
    sqlite3_finalize(range);
    return ok;
}

void SqliteRatio(benchmark::State& state) {
    Track& t = track(uint64_t(state.range(0)));
    std::vector<uint64_t> bounds = segmentEnds(t);
    sqlite3* sql = loadSqlite(t.events);
    std::vector<double> sums(bounds.size()), scanned(bounds.size());
    if (sql == nullptr || !sqliteIntegrals(sql, bounds, sums)) {
        state.SkipWithError("SQLite failed");
        sqlite3_close(sql);
        return;
    }
    // Both compute the same integrals.
    scanEvents(t.events, bounds, scanned);
    for (size_t i = 0; i < sums.size(); ++i)
        if (std::abs(sums[i] - scanned[i]) > 1e-9 * (1 + std::abs(scanned[i]))) {
            state.SkipWithError("SQLite's integrals differ from the scan's");
            sqlite3_close(sql);
            return;
        }
    AnalogDatabase* db = FileTable::createAnalogInDatabase(t.file.c_str());
    query(t.file, {"top track0"}, 0, t.events.end, 1);
    double lite = 0, warm = 0;
    for (auto _ : state) {
        double ms = milliseconds([&] { sqliteIntegrals(sql, bounds, sums); });
        benchmark::DoNotOptimize(sums.data());
        state.SetIterationTime(ms / 1000);
        lite += ms;
        double w = 1e300;
        for (int i = 0; i < 6; ++i)
            w = std::min(w,
                         milliseconds([&] { query(t.file, {"top track0"}, 0, t.events.end, 1); }));
        warm += w;
    }
    FileTable::freeAnalogDatabase(db);
    sqlite3_close(sql);
    double n = double(state.iterations());
    if (n == 0) return;
    state.counters["sqlite_ms"] = lite / n;
    state.counters["warm_ms"] = warm / n;
    state.counters["sqlite/warm"] = lite / warm;
}
BENCHMARK(SqliteRatio)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(WholeRangeCold)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(100000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WholeRangeWarm)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(100000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomWarm)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BruteForce)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Scan)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdRatios)
    ->Args({10000000, 1})
    ->Args({10000000, 16})
    ->Args({100000000, 1})
    ->Args({100000000, 16})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TwentyTracks)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter(argv[0]);
    if (interp == nullptr) return 1;
    if (argc == 5 && std::strcmp(argv[1], "--cold-query") == 0)
        return coldQueryProcess(argv[2], std::strtoull(argv[3], nullptr, 10),
                                uint32_t(std::atoi(argv[4])));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (getenv("V2_BENCH_KEEP") == nullptr)
        _jyx_telva_utl::ShellUtilities::rm_rf(benchDirectory().c_str());
    _jyx_telva_tcl::utl::TclObject::initInterpreter(nullptr);
    Tcl_DeleteInterp(interp);
    return 0;
}
