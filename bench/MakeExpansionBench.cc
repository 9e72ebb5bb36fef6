// The costs of make-variable expansion through real GNU make: a cached
// expansion against a make run (each make run starts a process, which is
// why every distinct text is asked for once), and the five texts a project
// needs most fetched in one make run against five single expansions (each
// iteration forgets the caches, so both pay for every make run and one make
// file write).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "project/MakeBasedObject.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "utl/OutputStream.h"

namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::MakeBasedObject;

const char* const kTexts[] = {"$(PRJDIR)", "$(PRJFILE_BASENAME)", "$(V2_PROJECT_BUILD_DIRECTORY)",
                              "$(v2_dbfile)",
                              "$(call v2_fix_for_win,$V2_PROJECT_BUILD_DIRECTORY/$v2_dbfile)"};

// A project-like make file in a throw-away directory.
class BenchMakeObject : public MakeBasedObject {
  public:
    explicit BenchMakeObject(const std::string& directory)
        : MakeBasedObject(nullptr), directory(directory) {}
    void createMakefile(_jyx_telva_utl::OutputStream& out) const override {
        const char* home = std::getenv("V2_HOME");
        out << "include " << home << "/make/preMakefile\n\n"
            << "PRJDIR = /projects/bench\n"
            << "PRJFILE_BASENAME = bench\n"
            << "v2_project_name = bench\n"
            << "V2_PROJECT_BUILD_DIRECTORY = $(PRJDIR)/build\n"
            << "include " << home << "/make/postMakefile\n";
    }
    String getMakefileName() const override { return String("bench.gmake"); }
    String getMakefileDirectory() const override { return String(directory.c_str()); }

  private:
    std::string directory;
};

// The interpreter with the script library's escapes, and the object, for
// the whole process.
BenchMakeObject& object() {
    static BenchMakeObject* made = [] {
        _jyx_telva_tcl::utl::newStandaloneInterpreter(nullptr, _jyx_telva_tcl::utl::TclInit::Run);
        ::setenv("V2_HOME", V2_SOURCE_DIR "/v2home", 1);
        TclObject::evalString("source {" V2_SOURCE_DIR "/v2home/tcl/Utilities/Make.tcl}");
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/v2-make-bench-XXXXXX";
        char* directory = ::mkdtemp(&pattern[0]);
        return new BenchMakeObject(directory != nullptr ? directory : "/tmp");
    }();
    return *made;
}

TclObject texts() {
    TclObject list;
    list.makeEmptyList();
    for (const char* text : kTexts) list << text;
    return list;
}

void BM_CachedExpansion(benchmark::State& state) {
    BenchMakeObject& make = object();
    String text("$(PRJDIR)/src");
    make.expandString(text);
    for (auto _ : state) benchmark::DoNotOptimize(make.expandString(text).c_str());
}
BENCHMARK(BM_CachedExpansion);

void BM_MakeRun(benchmark::State& state) {
    BenchMakeObject& make = object();
    String text("$(PRJDIR)/src");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            make.expandStringWithAdditionalMakeOptions(text, String("")).c_str());
}
BENCHMARK(BM_MakeRun)->Unit(benchmark::kMillisecond);

void BM_FiveTextFill(benchmark::State& state) {
    BenchMakeObject& make = object();
    TclObject list = texts();
    unsigned before = make.getMakeRunCount();
    for (auto _ : state) {
        make.invalidateMakefile();
        make.fillBasicExpandedStringsCache(list);
        for (const char* text : kTexts)
            benchmark::DoNotOptimize(make.expandString(String(text)).c_str());
    }
    state.counters["make runs"] = benchmark::Counter(double(make.getMakeRunCount() - before),
                                                     benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FiveTextFill)->Unit(benchmark::kMillisecond);

void BM_FiveSingleExpansions(benchmark::State& state) {
    BenchMakeObject& make = object();
    unsigned before = make.getMakeRunCount();
    for (auto _ : state) {
        make.invalidateMakefile();
        for (const char* text : kTexts)
            benchmark::DoNotOptimize(make.expandString(String(text)).c_str());
    }
    state.counters["make runs"] = benchmark::Counter(double(make.getMakeRunCount() - before),
                                                     benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FiveSingleExpansions)->Unit(benchmark::kMillisecond);

}  // namespace
