// Fuzz target: an analysis database file opened read-only through the query
// facade (analog_db/read/AnalogInDatabaseWrapper.h), as the analysis window and
// the query tool open a simulation run: its tracks listed, the descriptor
// queries asked of every entry, and line queries computed on every track.
//
// Input: the bytes of an analysis database file. Addresses 0 to 7 are
// reserved and never read as a record (writers leave them zero), so those
// bytes choose the queries instead:
//   byte 0  bit 0: reader threads (1 or 2); bits 1-2: the caller's time
//           scale against the database's resolution (same, 1000 times finer,
//           1000 times coarser, or 0: none given)
//   byte 1  segments of the zoomed query: 1 + byte 1 (1 to 256)
//   byte 2  start of the zoomed query: run time * byte 2 / 256
//   byte 3  its length: (rest of the run) * (byte 3 + 1) / 256, the whole
//           rest for 0 and 255
//   byte 4  ticks cut off the last segment of the zoomed query
//   byte 5  which line kinds are asked (a rotation of each kind list)
//   bytes 6-7  unused
//
// Queries: every track (and every link, node, instance and power or cache
// name of the table, at most kMaxEntries entries) is asked for three line
// kinds over the whole run in kWholeSegments segments, over the zoomed
// range, and over a range after the run (which reads nothing). The points of
// every power and cache track are read as the window's C-style surface reads
// them. Errors must come as the project's Exception; a database that cannot
// be opened must say why, naming the file.
//
// Mutations. The summary trees' blocks are stored compressed, and a mutated
// zlib stream almost never inflates (its checksum fails), so plain byte
// mutations never reach the block readers with damaged blocks. The custom
// mutator below therefore, one time in three, picks a compressed record of
// the input (an 8-aligned u32 length followed by a zlib stream that
// inflates), mutates the inflated block and compresses it again in place
// when it still fits the record; otherwise it mutates the input as a whole.
#include <tcl.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "analog_db/read/LineQueries.h"
#include "storage/filedb/FileDb.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "v2-sample-data/SampleData.h"

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using namespace _jyx_telva_v2::analog_db;

namespace {

constexpr size_t kMaxEntries = 64;
constexpr int kWholeSegments = 7;
constexpr int kPointSegments = 5;

// One interpreter for the whole process: descriptors are Tcl lists.
void setUpTcl() {
    static Tcl_Interp* interp = [] {
        Tcl_Interp* i = _jyx_telva_tcl::utl::newStandaloneInterpreter();
        if (i == nullptr) {
            std::fprintf(stderr, "no Tcl 8.6 interpreter\n");
            abort();
        }
        return i;
    }();
    (void)interp;
}

std::string text(const String& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

// Sums the values so that every value a reader hands out is really read.
volatile double sink;

const int kAttributeKinds[] = {6, 7, 8, 21, 1, 2, 3, 4, 19, 5, 20, 22};
const int kSocketKinds[] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

template <size_t N>
int pick(const int (&kinds)[N], unsigned rotation, unsigned i) {
    return kinds[(rotation + i) % N];
}

struct Parameters {
    uint32_t threads;
    unsigned scaleMode;
    int zoomSegments;
    unsigned zoomStart;
    unsigned zoomLength;
    uint64_t tail;
    unsigned rotation;
};

Parameters readParameters(const uint8_t* data, size_t size) {
    uint8_t b[8] = {};
    std::memcpy(b, data, size < 8 ? size : 8);
    Parameters p;
    p.threads = 1 + (b[0] & 1);
    p.scaleMode = (b[0] >> 1) & 3;
    p.zoomSegments = 1 + b[1];
    p.zoomStart = b[2];
    p.zoomLength = b[3];
    p.tail = b[4];
    p.rotation = b[5];
    return p;
}

// A descriptor and the three line kinds asked of it.
struct Request {
    std::string descriptor;
    int kinds[3];
};

// Lists the entries as the query tool does (at most kMaxEntries), asks the
// descriptor queries of each, and returns one request per entry: attribute
// kinds for attribute tracks, socket kinds for socket tracks, both for
// links, nodes and instances.
std::vector<Request> listTracks(AnalogDatabase& db, const Parameters& p) {
    std::vector<Request> requests;
    const TreeHeaderTable* table = db.getTreeHeaderTable();
    if (table == nullptr) return requests;
    (void)db.getRuntime();
    (void)db.getTimeResolution();
    (void)text(db.getDefaultTimeUnit());
    (void)db.getFastestSystemClockInPS();
    table->getAllTracedDescriptors(&db);
    db.getAllHitMissDescriptors();
    size_t seen = 0;
    for (const auto& entry : table->getEntries()) {
        if (seen++ >= kMaxEntries) break;
        const String& descriptor = entry.first;
        db.getTrackKind(descriptor);
        db.isActualTrackDescriptor(descriptor);
        db.getAllSubInstances(descriptor);
        db.getAllSocketMonitors(descriptor);
        table->resolveDescriptorString(descriptor, &db);
        table->getAllDescendantLeaves_impl(descriptor, &db);
        table->getAllPowerAttributesByName_impl(descriptor, "overall_power", &db);

        Request request;
        request.descriptor = text(descriptor);
        int mixed[3] = {pick(kAttributeKinds, p.rotation, 0), pick(kSocketKinds, p.rotation, 0),
                        pick(kAttributeKinds, p.rotation, 1)};
        const int* kinds = mixed;
        int attribute[3], socket[3];
        for (unsigned i = 0; i < 3; ++i) {
            attribute[i] = pick(kAttributeKinds, p.rotation, i);
            socket[i] = pick(kSocketKinds, p.rotation, i);
        }
        if (entry.second.recordAddress != 0) {
            auto record = table->getRecord(descriptor, &db);
            if (record) {
                TreeDescription description = record->getDescription(&db);
                switch (description.type) {
                    case TreeDescription::kAttributeTree:
                    case TreeDescription::kSocketTree: {
                        auto data = record->getTreeData(&db);
                        if (data) {
                            sink = sink + double(data->getItemCount()) +
                                   double(data->getFirstTime()) + double(data->getEndTime());
                        }
                        kinds =
                            description.type == TreeDescription::kSocketTree ? socket : attribute;
                        break;
                    }
                    case TreeDescription::kLinkRecord:
                        (void)text(description.getLinkDescriptorString());
                        (void)text(table->getLinkDescriptorString(descriptor, &db));
                        break;
                    default:
                        break;
                }
            }
        }
        std::memcpy(request.kinds, kinds, sizeof request.kinds);
        requests.push_back(request);
    }
    return requests;
}

// One computation through the facade; checks what it promises of the
// vectors it fills.
void compute(AnalogInDatabaseWrapper& facade, const std::vector<Request>& requests,
             const std::vector<std::string>& instances, int64_t from, int64_t to, int segments,
             uint64_t tail, double scale) {
    DefaultComputeInterface lines;
    auto add = [&](const std::string& descriptor, int kind) {
        TclList line;
        line << TclObject(facade.specification) << TclObject(descriptor.c_str()) << TclObject(kind);
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(lines, line);
    };
    for (const Request& r : requests)
        for (int kind : r.kinds) add(r.descriptor, kind);
    // Every track at once, and the power lines of the instances.
    add("", 6);
    add("", 10);
    for (const std::string& instance : instances) {
        add("overall_power:" + instance, 1);
        add("dynamic_power:" + instance, 3);
    }
    try {
        facade.computeValues(lines, from, to, segments, tail, scale);
    } catch (Exception* e) {
        V2_FUZZ_CHECK(e == Exception::current && !e->empty());
        V2_FUZZ_CHECK(!e->toString().isEmpty());
        return;
    }
    for (auto& entry : lines.getAverageVectorData()) {
        V2_FUZZ_CHECK(entry.second != nullptr);
        int n = entry.second->getLength();
        V2_FUZZ_CHECK(n >= 0 && n <= segments);
        const double* values = entry.second->getData();
        V2_FUZZ_CHECK((n == 0) == (values == nullptr));
        for (int i = 0; i < n; ++i) sink = sink + values[i];
        auto points = lines.getVectorData().find(entry.first);
        V2_FUZZ_CHECK(points != lines.getVectorData().end() && points->second != nullptr);
        V2_FUZZ_CHECK(points->second->getLength() == 2 * n);
    }
    for (auto& entry : lines.getAverageData()) sink = sink + double(entry.second.value);
}

// The C-style points of the power and cache tracks.
void readPoints(AnalogInDatabaseWrapper& facade, uint64_t from, uint64_t to) {
    for (int cache = 0; cache < 2; ++cache) {
        char** tracks = nullptr;
        int count = 0;
        try {
            if (cache)
                facade.getCacheTracks(&tracks, &count);
            else
                facade.getPowerTracks(&tracks, &count);
        } catch (Exception* e) {
            V2_FUZZ_CHECK(tracks == nullptr && count == 0 && !e->empty());
            continue;
        }
        V2_FUZZ_CHECK((count == 0) == (tracks == nullptr));
        if (count == 0) continue;
        if (count > int(kMaxEntries)) {
            // Read the first ones only; the array stays null-terminated.
            for (int i = int(kMaxEntries); i < count; ++i) {
                std::free(tracks[i]);
                tracks[i] = nullptr;
            }
            count = int(kMaxEntries);
        }
        unsigned long long times[kPointSegments];
        const size_t n = size_t(count);
        std::vector<double*> first(n), second(n), third(n);
        bool ok = cache ? facade.getPointsForCacheTracks(const_cast<const char**>(tracks), from, to,
                                                         kPointSegments, times, first.data(),
                                                         second.data(), third.data())
                        : facade.getPointsForPowerTracks(const_cast<const char**>(tracks), from, to,
                                                         kPointSegments, times, first.data(),
                                                         second.data(), third.data());
        for (std::vector<double*>* values : {&first, &second, &third}) {
            for (double* v : *values) {
                V2_FUZZ_CHECK(ok || v == nullptr);
                if (v != nullptr)
                    for (int i = 0; i < kPointSegments; ++i) sink = sink + v[i];
            }
            AnalogInDatabaseWrapper::freeValuesArray(values->data(), count);
        }
        AnalogInDatabaseWrapper::freeTracksArray(tracks);
    }
}

void exercise(AnalogInDatabaseWrapper& facade, const Parameters& p) {
    AnalogDatabase& db = *facade.database;
    db.checkInvariants();
    db.getReadDispatcher()->setThreadLimit(p.threads);
    std::vector<Request> requests = listTracks(db, p);

    std::vector<std::string> instances;
    TclObject all = db.getAllInstances();
    for (int i = 0; i < all.getElementCount() && instances.size() < 8; ++i)
        instances.push_back(all.getElement(i).getString(""));

    const uint64_t runTime = db.getRuntime();
    const long double resolution = db.getTimeResolution();
    double scale = double(resolution);
    switch (p.scaleMode) {
        case 1:
            scale /= 1000;
            break;
        case 2:
            scale *= 1000;
            break;
        case 3:
            scale = 0;
            break;
        default:
            break;
    }
    // The window's times for the database's ticks at the scale chosen.
    auto toView = [&](uint64_t ticks) -> int64_t {
        long double view = ticks;
        if (p.scaleMode == 1) view *= 1000;
        if (p.scaleMode == 2) view /= 1000;
        return view >= 9.2e18L ? INT64_MAX : int64_t(view);
    };

    compute(facade, requests, instances, 0, toView(runTime), kWholeSegments, 0, scale);

    uint64_t start = uint64_t((unsigned __int128)runTime * p.zoomStart / 256);
    uint64_t rest = runTime - start;
    uint64_t length = p.zoomLength == 0 || p.zoomLength == 255
                          ? rest
                          : uint64_t((unsigned __int128)rest * (p.zoomLength + 1) / 256);
    compute(facade, requests, instances, toView(start), toView(start + length), p.zoomSegments,
            p.tail, scale);

    // A range after the run reads nothing and leaves every vector empty.
    if (runTime < uint64_t(INT64_MAX) - 10 && p.scaleMode == 0) {
        DefaultComputeInterface after;
        TclList line;
        line << TclObject(facade.specification) << TclObject("") << TclObject(6);
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(after, line);
        facade.computeValues(after, int64_t(runTime + 1), int64_t(runTime + 10), 3, 0, scale);
        V2_FUZZ_CHECK(after.getAverageVectorData().find(line)->second->getLength() == 0);
    }

    readPoints(facade, start, start + length);
    db.checkInvariants();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpTcl();
    v2fuzz::ScratchFile& file = v2fuzz::ScratchFile::get();
    file.write(data, size);
    Parameters p = readParameters(data, size);
    const std::string& path = file.path();

    {
        AnalogInDatabaseWrapper facade(path.c_str());
        if (facade.database == nullptr) {
            // Refused: the reason names the file.
            String error;
            AnalogDatabase* db = FileTable::createAnalogInDatabase(path.c_str(), &error);
            V2_FUZZ_CHECK(db == nullptr);
            V2_FUZZ_CHECK(!error.isNull() && std::strstr(error.c_str(), path.c_str()) != nullptr);
        } else {
            V2_FUZZ_CHECK(facade.database->isValid());
            try {
                exercise(facade, p);
            } catch (Exception* e) {
                V2_FUZZ_CHECK(e == Exception::current && !e->empty());
            }
            FileTable::freeAnalogDatabase(facade.database);
        }
    }
    // Every hold was given back: the next input opens the file anew.
    V2_FUZZ_CHECK(FileTable::getReadonlyFilesTable().getUseCount(path.c_str()) == 0);
    return 0;
}

// ---------------------------------------------------------------- mutator

// libFuzzer's own mutation; only the fuzzer executable has it (the replay
// test never calls the custom mutator).
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize)
    __attribute__((weak));

namespace {

struct CompressedRecord {
    size_t offset;    // of the u32 length
    uint32_t length;  // of the compressed bytes
};

// The records of the input that may hold a zlib stream: 8-aligned, a length
// that fits the input and the largest record a reader takes, then a zlib
// header.
std::vector<CompressedRecord> findCompressedRecords(const uint8_t* data, size_t size) {
    std::vector<CompressedRecord> records;
    for (size_t p = 8; p + 6 <= size; p += 8) {
        uint32_t length = uint32_t(v2fuzz::loadLE(data + p, 4));
        if (length < 8 || length > 131072 || length > size - p - 4) continue;
        unsigned cmf = data[p + 4], flg = data[p + 5];
        if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 ||
            ((cmf << 8) | flg) % 31 != 0)
            continue;
        records.push_back({p, length});
    }
    return records;
}

// Mutates the inflated form of one compressed record in place; false when
// none inflates or the result no longer fits.
bool mutateCompressedRecord(uint8_t* data, size_t size, std::minstd_rand& random) {
    std::vector<CompressedRecord> records = findCompressedRecords(data, size);
    if (records.empty()) return false;
    static std::vector<uint8_t> raw(65536 + 1);
    static std::vector<uint8_t> packed(compressBound(raw.size()));
    for (int attempt = 0; attempt < 4; ++attempt) {
        const CompressedRecord& r = records[random() % records.size()];
        uLongf rawLength = raw.size();
        if (uncompress(raw.data(), &rawLength, data + r.offset + 4, r.length) != Z_OK) continue;
        size_t mutated = LLVMFuzzerMutate(raw.data(), rawLength, rawLength);
        // Readers refuse blocks of another size: mostly keep it.
        if (mutated < rawLength && random() % 8 != 0) {
            std::memset(raw.data() + mutated, 0, rawLength - mutated);
            mutated = rawLength;
        }
        uLongf packedLength = packed.size();
        if (compress2(packed.data(), &packedLength, raw.data(), mutated, 9) != Z_OK ||
            packedLength > r.length)
            continue;
        uint32_t length = uint32_t(packedLength);
        std::memcpy(data + r.offset, &length, 4);
        std::memcpy(data + r.offset + 4, packed.data(), packedLength);
        std::memset(data + r.offset + 4 + packedLength, 0, r.length - packedLength);
        return true;
    }
    return false;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    std::minstd_rand random(seed);
    if (random() % 3 == 0 && mutateCompressedRecord(data, size, random)) return size;
    return LLVMFuzzerMutate(data, size, maxSize);
}

// ---------------------------------------------------------------- seeds

namespace {

// A run with a track of every value type, power, a cache and a socket pair
// with its monitor.
const char kSmallRun[] =
    "resolution 1000000\n"
    "unit ns\n"
    "clock 2500\n"
    "runtime 1000\n"
    "instance top\n"
    "instance {top cpu}\n"
    "attribute {top cpu load} int\n"
    "0 0\n100 40\n400 -75\n800 10\n"
    "attribute {top cpu busy} bool\n"
    "0 0\n100 1\n900 0\n"
    "attribute {top cpu temperature} double\n"
    "0 25.5\n500 31.25\n"
    "attribute {top cpu level} longdouble\n"
    "0 0.5\n300 0.75\n"
    "power {top cpu} overall\n"
    "0 1.5\n500 2.5\n"
    "power {top cpu} dynamic\n"
    "0 1\n500 2\n";

const char kTypes[] =
    "resolution 1000\n"
    "runtime 5000\n"
    "attribute {top u} unsigned\n"
    "0 0\n250 3\n750 6\n"
    "attribute {top ull} ulonglong\n"
    "0 0\n250 192\n4750 18446744073709551615\n"
    "attribute {top ll} longlong\n"
    "0 -5\n600 -9223372036854775808\n601 12\n";

const char kSockets[] =
    "resolution 1000000\n"
    "runtime 1000\n"
    "instance top\n"
    "hitmiss {top cache hit_ratio}\n"
    "10 hit read\n20 miss write\n30 hit read\n40 hit write\n"
    "socket {top cpu isock} initiator {top cpu_mem}\n"
    "0 10 64 1 read\n20 15 64 1 write\n30 50 128 2 read\n100 10 0 1 read\n600 20 64 1 write\n"
    "socket {top mem tsock} target {top cpu_mem}\n"
    "monitor {top cpu isock} forward mem.tsock {top cpu_mem}\n";

// The analysis database of a run of the sample-data tool, cut at its
// database size; empty when the tool fails.
std::string writeRun(const testsupport::TempDir& dir, const std::string& name,
                     _jyx_telva_v2::sample_data::Options options, const char* description) {
    if (description != nullptr) {
        options.description = dir.path(name + ".txt");
        FILE* f = std::fopen(options.description.c_str(), "w");
        if (f == nullptr) return std::string();
        std::fputs(description, f);
        std::fclose(f);
    }
    options.output = dir.path(name);
    std::string error;
    if (_jyx_telva_v2::sample_data::run(options, error) != 0) {
        std::fprintf(stderr, "seed %s: %s\n", name.c_str(), error.c_str());
        return std::string();
    }
    std::string bytes =
        testsupport::readFile(options.output + "/" + DescriptorDetails::kDatabaseFileName);
    const size_t sizeField = 8 + _jyx_telva_utl::filedb::FileDbHeader::kDatabaseSizeOffset;
    if (bytes.size() >= sizeField + 8) {
        uint64_t used = v2fuzz::loadLE(reinterpret_cast<const uint8_t*>(&bytes[sizeField]), 8);
        if (used >= 8 + 600 && used < bytes.size()) bytes.resize(size_t(used));
    }
    return bytes;
}

}  // namespace

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    setUpTcl();
    testsupport::TempDir dir;
    namespace sd = _jyx_telva_v2::sample_data;
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const std::string& bytes) {
        if (!bytes.empty()) seeds.push_back({name, bytes});
    };
    sd::Options text;
    add("small-run", writeRun(dir, "small-run", text, kSmallRun));
    add("integer-types", writeRun(dir, "integer-types", text, kTypes));
    add("sockets", writeRun(dir, "sockets", text, kSockets));
    sd::Options partial;
    partial.partial = true;
    // Builders left asleep: the reader completes the trees when it opens.
    add("partial-sockets", writeRun(dir, "partial-sockets", partial, kSockets));
    add("partial-run", writeRun(dir, "partial-run", partial, kSmallRun));
    // Tracks of two block levels.
    sd::Options synthetic;
    synthetic.synthetic = true;
    synthetic.events = 600;
    synthetic.type = "int";
    add("two-levels-int", writeRun(dir, "two-levels-int", synthetic, nullptr));
    synthetic.type = "double";
    synthetic.events = 300;
    add("two-levels-double", writeRun(dir, "two-levels-double", synthetic, nullptr));
    synthetic.type = "socket";
    add("two-levels-socket", writeRun(dir, "two-levels-socket", synthetic, nullptr));
    // Zoomed queries with many segments and a cut, on two threads.
    std::string run = writeRun(dir, "zoomed", text, kSmallRun);
    if (run.size() > 8) {
        const unsigned char parameters[8] = {3, 200, 64, 100, 9, 4, 0, 0};
        std::memcpy(&run[0], parameters, 8);
        add("zoomed", run);
    }
    // A file still being written: its last records missing.
    std::string sockets = writeRun(dir, "truncated", text, kSockets);
    add("truncated", sockets.substr(0, sockets.size() * 3 / 4));
    return seeds;
}
