// Fuzz target: the report tools (tools/telva-reports: the dump of every
// stored item, and the summary of whole-run values) on a simulation run whose
// analysis database the input damages. Each report either comes out as the
// undamaged database's does, or ends with status 1 and a line naming the
// database file: damage is never read as other data, nor as no data.
//
// Input: byte 0 chooses the run (bit 0: the sample-data tool's example run,
// or a run of two-level trees whose builders sleep, completed when it is
// opened); then up to 8 damages of 9 bytes each, applied in order to the
// database as written (cut to its used size): a kind byte (its value modulo
// 4: 0 zeroes the 4 KiB block holding the offset, 1 cuts the file at the
// offset, 2 XORs the byte at the offset with the low byte of the value, 3
// writes the value's 4 bytes at the offset), a 32-bit offset (modulo the
// database's size) and a 32-bit value, little-endian.
//
// Promises checked: for each report, status 0 and the undamaged report, or
// status 1 (a problem line, or a refusal of the database) naming the file.
//
// Seeds: every zeroed block and a cut in every eighth of each run, and a
// tree whose node kind is another tree's; tests/fuzz/regressions/
// reportdamage holds the damages that the reports once read as other data
// or as no data (a registry, a tree data record, builder buffers zeroed;
// the default unit, a descriptor's end, a tree's item count changed).
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "analog_db/format/DescriptorDetails.h"
#include "storage/filedb/FileDb.h"
#include "tcl/StandaloneInterpreter.h"
#include "telva-reports/Commands.h"
#include "v2-sample-data/SampleData.h"

namespace rt = _jyx_telva_v2::report_tools;
namespace sd = _jyx_telva_v2::sample_data;

namespace {

constexpr size_t kDamageSize = 9;
constexpr size_t kMostDamages = 8;

// A run of two-level trees: an int attribute and a socket of 600 events.
std::string twoLevelDescription() {
    std::string text = "resolution 1000\nunit ps\ninstance top\nattribute {top big} int\n";
    for (int i = 0; i < 600; ++i)
        text += std::to_string(i * 3 + i % 2) + " " + std::to_string((i * 37) % 1000 - 500) + "\n";
    text += "socket {top bus} initiator\n";
    for (int i = 0; i < 600; ++i)
        text += std::to_string(i * 10) + " " + std::to_string(i % 9 + 1) + " " +
                std::to_string((i % 5) * 16) + " 1 " + (i % 3 == 0 ? "write" : "read") + "\n";
    return text;
}

// One of the two runs: its directory, its undamaged database and reports.
struct Run {
    std::string directory;
    std::string database;  // the file's name
    std::string bytes;     // the undamaged database, cut to its used size
    std::string dump, summary;
};

struct Reports {
    int dumpStatus, summaryStatus;
    std::string dump, summary;
    std::string dumpProblem, summaryProblem;
};

// A report written by `write` into an anonymous file, read back.
template <class Write>
int report(Write write, std::string& text, std::string& problem) {
    int fd = ::memfd_create("report", 0);
    if (fd < 0) {
        std::perror("memfd_create");
        abort();
    }
    int status;
    try {
        rt::Output out(fd);
        status = write(out, problem);
        out.flush();
    } catch (const rt::InputError& e) {
        problem = e.what();
        status = 1;
    }
    text.clear();
    char buffer[65536];
    ssize_t n;
    ::lseek(fd, 0, SEEK_SET);
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    ::close(fd);
    return status;
}

Reports reportsOf(const std::string& directory) {
    Reports r;
    rt::DumpOptions dump;
    dump.directory = directory;
    dump.units = "ns";
    r.dumpStatus = report(
        [&](rt::Output& out, std::string& problem) { return rt::dumpEvents(dump, out, problem); },
        r.dump, r.dumpProblem);
    rt::SummaryOptions summary;
    summary.directory = directory;
    r.summaryStatus =
        report([&](rt::Output& out,
                   std::string& problem) { return rt::summaryReport(summary, "", out, problem); },
               r.summary, r.summaryProblem);
    return r;
}

// Makes the run `name` from `description` (partial: builders asleep) in
// `dir`, without its summary file (the reports then need no script library).
Run makeRun(const testsupport::TempDir& dir, const std::string& name,
            const std::string& description, bool partial) {
    Run run;
    sd::Options options;
    options.partial = partial;
    options.description = dir.path(name + ".txt");
    testsupport::writeFile(options.description, description);
    options.output = dir.path(name);
    std::string error;
    if (sd::run(options, error) != 0) {
        std::fprintf(stderr, "run %s: %s\n", name.c_str(), error.c_str());
        abort();
    }
    run.directory = options.output;
    run.database =
        run.directory + "/" + _jyx_telva_v2::analog_db::DescriptorDetails::kDatabaseFileName;
    ::unlink((run.directory + "/JYX_TELVA_SIM_summary.tcl").c_str());
    run.bytes = testsupport::readFile(run.database);
    const size_t sizeField = 8 + _jyx_telva_utl::filedb::FileDbHeader::kDatabaseSizeOffset;
    uint64_t used = v2fuzz::loadLE(reinterpret_cast<const uint8_t*>(&run.bytes[sizeField]), 8);
    if (used > sizeField && used < run.bytes.size()) run.bytes.resize(size_t(used));
    testsupport::writeFile(run.database, run.bytes);
    Reports undamaged = reportsOf(run.directory);
    if (undamaged.dumpStatus != 0 || undamaged.summaryStatus != 0) {
        std::fprintf(stderr, "run %s reads as damaged: %s %s\n", name.c_str(),
                     undamaged.dumpProblem.c_str(), undamaged.summaryProblem.c_str());
        abort();
    }
    run.dump = undamaged.dump;
    run.summary = undamaged.summary;
    return run;
}

// The two runs, made once per process.
std::vector<Run>& runs() {
    static testsupport::TempDir* dir = new testsupport::TempDir();
    static std::vector<Run> made = [] {
        if (_jyx_telva_tcl::utl::newStandaloneInterpreter() == nullptr) {
            std::fprintf(stderr, "no Tcl 8.6 interpreter\n");
            abort();
        }
        std::string source = __FILE__;
        std::string example =
            source.substr(0, source.rfind("tests/fuzz/")) + "tools/v2-sample-data/example.txt";
        std::vector<Run> all;
        all.push_back(makeRun(*dir, "example", testsupport::readFile(example), false));
        all.push_back(makeRun(*dir, "partial", twoLevelDescription(), true));
        return all;
    }();
    return made;
}

// Damage as the input describes it (file comment).
std::string damaged(const std::string& bytes, const uint8_t* data, size_t size) {
    std::string out = bytes;
    for (size_t at = 1, n = 0; at + kDamageSize <= size && n < kMostDamages;
         at += kDamageSize, ++n) {
        if (out.empty()) break;
        unsigned kind = data[at] % 4;
        size_t offset = size_t(v2fuzz::loadLE(data + at + 1, 4) % out.size());
        uint32_t value = uint32_t(v2fuzz::loadLE(data + at + 5, 4));
        switch (kind) {
            case 0: {
                size_t block = offset / 4096 * 4096;
                std::memset(&out[block], 0, std::min<size_t>(4096, out.size() - block));
                break;
            }
            case 1:
                out.resize(offset);
                break;
            case 2:
                out[offset] = char(out[offset] ^ char(value));
                break;
            default:
                for (size_t i = 0; i < 4 && offset + i < out.size(); ++i)
                    out[offset + i] = char(value >> (8 * i));
        }
    }
    return out;
}

// Whether one report holds: the undamaged text, or damage naming the file.
bool sound(int status, const std::string& text, const std::string& problem,
           const std::string& undamaged, const std::string& file) {
    if (status == 0) return text == undamaged;
    return status == 1 && problem.find(file) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No whole damage: the undamaged run, whose reports made the baseline.
    if (size < 1 + kDamageSize) return 0;
    Run& run = runs()[data[0] & 1];
    testsupport::writeFile(run.database, damaged(run.bytes, data, size));
    Reports r = reportsOf(run.directory);
    if (!sound(r.dumpStatus, r.dump, r.dumpProblem, run.dump, run.database))
        std::fprintf(stderr, "dump: status %d, %s\n", r.dumpStatus, r.dumpProblem.c_str());
    V2_FUZZ_CHECK(sound(r.dumpStatus, r.dump, r.dumpProblem, run.dump, run.database));
    if (!sound(r.summaryStatus, r.summary, r.summaryProblem, run.summary, run.database))
        std::fprintf(stderr, "summary: status %d, %s\n", r.summaryStatus, r.summaryProblem.c_str());
    V2_FUZZ_CHECK(sound(r.summaryStatus, r.summary, r.summaryProblem, run.summary, run.database));
    return 0;
}

namespace {

std::string damage(unsigned kind, uint32_t offset, uint32_t value = 0) {
    std::string d(kDamageSize, '\0');
    d[0] = char(kind);
    for (int i = 0; i < 4; ++i) {
        d[1 + i] = char(offset >> (8 * i));
        d[5 + i] = char(value >> (8 * i));
    }
    return d;
}

}  // namespace

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    std::vector<Seed> seeds;
    const char* names[2] = {"example", "partial"};
    for (unsigned r = 0; r < 2; ++r) {
        const size_t size = runs()[r].bytes.size();
        const std::string head(1, char(r));
        for (size_t block = 0; block < size; block += 4096)
            seeds.push_back({std::string(names[r]) + "-zeroed-block-" + std::to_string(block),
                             head + damage(0, uint32_t(block))});
        for (int k = 1; k < 8; ++k)
            seeds.push_back({std::string(names[r]) + "-cut-" + std::to_string(k),
                             head + damage(1, uint32_t(size * k / 8))});
    }
    // The node kind of the example's {top cpu load} tree (tree data at
    // 22728, node kind at 72) another tree's: every block of it is of the
    // wrong kind.
    seeds.push_back(
        {"example-node-kind-of-another-tree", std::string(1, '\0') + damage(3, 22728 + 72, 7)});
    return seeds;
}
