// Reading a record through the file database (pin the page, read, unpin)
// versus reading it through a plain pointer; records of a read-write file
// (mapped pages) and of a read-only mapping's memory allocations; one thread
// and several threads reading the same page.
//
//   build/bench/filedb_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/filedb/FileDb.h"

namespace {

using namespace _jyx_telva_utl::filedb;

constexpr unsigned kRecords = 4096;  // 128 KiB of 32-byte records: all in page 0

struct Record {
    unsigned char bytes[32];
    uint64_t value() const {
        uint64_t v;
        std::memcpy(&v, bytes + 8, 8);
        return v;
    }
};

// One read-write database with kRecords records, one read-only mapping of it
// with as many records in memory, and the same records in a plain array.
struct Data {
    Data() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/filedbbenchXXXXXX";
        int fd = mkstemp(&pattern[0]);
        if (fd >= 0) close(fd);
        path = pattern;
        writable.reset(new FileDbFileMapping(path.c_str(), FileDbAccess::ReadWrite));
        writable->expandPermanentAllocation(8);
        writable->getData<FileDbHeader>(writable->expandPermanentAllocation(FileDbHeader::kSize))
            ->initWriting();
        plain.resize(kRecords);
        for (unsigned i = 0; i < kRecords; ++i) {
            uint64_t a = writable->expandPermanentAllocation(sizeof(Record));
            fileAddresses.push_back(a);
            uint64_t v = i * 3 + 1;
            std::memcpy(writable->getData<Record>(a)->bytes + 8, &v, 8);
            std::memcpy(plain[i].bytes + 8, &v, 8);
        }
        writable->flush();
        readOnly.reset(new FileDbFileMapping(path.c_str(), FileDbAccess::ReadOnly));
        for (unsigned i = 0; i < kRecords; ++i) {
            uint64_t a = readOnly->expandPermanentAllocation(sizeof(Record));
            memoryAddresses.push_back(a);
            std::memcpy(readOnly->getData<Record>(a)->bytes, plain[i].bytes, sizeof(Record));
        }
    }
    ~Data() {
        readOnly.reset();
        writable.reset();
        unlink(path.c_str());
    }

    std::string path;
    std::unique_ptr<FileDbFileMapping> writable;
    std::unique_ptr<FileDbFileMapping> readOnly;
    std::vector<uint64_t> fileAddresses;
    std::vector<uint64_t> memoryAddresses;
    std::vector<Record> plain;
};

Data& data() {
    static Data* d = new Data;  // shared by every benchmark and thread
    return *d;
}

// The indexes visited: a fixed scramble so the reads do not run in order.
unsigned next(unsigned i) { return (i * 2654435761u + 12345) % kRecords; }

void BM_PlainPointerRead(benchmark::State& state) {
    Data& d = data();
    const Record* records = d.plain.data();
    unsigned i = unsigned(state.thread_index());
    uint64_t sum = 0;
    for (auto _ : state) {
        const Record* r = records + i;
        sum += r->value();
        i = next(i);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PlainPointerRead)->Threads(1)->Threads(4)->Threads(16);

void BM_MappedRecordAccess(benchmark::State& state) {
    Data& d = data();
    FileDbFileMapping& db = *d.writable;
    const uint64_t* addresses = d.fileAddresses.data();
    unsigned i = unsigned(state.thread_index());
    uint64_t sum = 0;
    for (auto _ : state) {
        FileDbPointer<Record> r = db.getData<Record>(addresses[i]);  // pin
        sum += r->value();                                           // read
        i = next(i);
    }  // unpin
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MappedRecordAccess)->Threads(1)->Threads(4)->Threads(16);

void BM_MemoryRecordAccess(benchmark::State& state) {
    Data& d = data();
    FileDbFileMapping& db = *d.readOnly;
    const uint64_t* addresses = d.memoryAddresses.data();
    unsigned i = unsigned(state.thread_index());
    uint64_t sum = 0;
    for (auto _ : state) {
        FileDbPointer<Record> r = db.getData<Record>(addresses[i]);
        sum += r->value();
        i = next(i);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MemoryRecordAccess)->Threads(1)->Threads(4)->Threads(16);

void BM_StoredStringRead(benchmark::State& state) {
    Data& d = data();
    FileDbFileMapping& db = *d.writable;
    static uint64_t word = db.writeString("a stored name of a track");
    size_t length = 0;
    for (auto _ : state) length += db.getString(int64_t(word)).length();
    benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_StoredStringRead);

}  // namespace
