// Packaging a tree of mixed files (text, incompressible bytes, structured
// records; sizes from 512 bytes to 4 MB), against the tools that do the same
// for tarballs:
//
//   BM_WritePackageSource/MB   the package source of the tree written (every
//                              file compressed at level 9 and written as text,
//                              the fingerprint computed) to /dev/null, in this
//                              process (its CPU column)
//   BM_Gzip9/MB                tar of the tree piped through gzip -9
//   BM_ExtractPackage/MB       the x86-64 package installing the tree into an
//                              empty root (INSTALL_VP_FILES); its link time is
//                              the counter link_s
//   BM_TarExtract/MB           tar xzf of a tarball of the same tree
//
//   build/bench/createvp_bench --benchmark_filter=/200
//
// The tools and the package run as child processes: their processor time is
// the counter child_cpu_s. Trees are made once per size in a throw-away directory (V2_BENCH_DIR,
// else $TMPDIR or /tmp) and removed at exit. The package linker and this build's client library are
// used (the source tree's v2home/bin first on PATH).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "createvp/minitar/MinitarStream.h"
#include "utl/FileUtilities.h"

namespace {

using _jyx_telva_utl::AssemblyOutputStream;
using _jyx_telva_utl::String;
using _jyx_telva_utl::minitar::Minitar;

std::string quote(const std::string& word) { return "'" + word + "'"; }

// The processor time the finished child processes used so far, in seconds:
// the tools run as children are timed by it, as the machine's load makes
// their real time say little.
double childSeconds() {
    struct rusage usage;
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int shell(const std::string& line) {
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The throw-away directory of this run.
const std::string& workDirectory() {
    static const std::string directory = [] {
        const char* base = std::getenv("V2_BENCH_DIR");
        if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/createvp-bench-XXXXXX";
        ::mkdir(pattern.substr(0, pattern.rfind('/')).c_str(), 0755);
        if (::mkdtemp(&pattern[0]) == nullptr) std::abort();
        // Kept past the destruction of statics: the exit handler uses it.
        static char* removed = ::strdup(pattern.c_str());
        std::atexit([] { shell("rm -rf " + quote(removed)); });
        return pattern;
    }();
    return directory;
}

// A tree of about `megabytes` MB of mixed files; made once per size.
std::string tree(int megabytes) {
    static std::map<int, std::string> made;
    auto found = made.find(megabytes);
    if (found != made.end()) return found->second;
    const std::string root = workDirectory() + "/tree" + std::to_string(megabytes);
    ::mkdir(root.c_str(), 0755);
    std::mt19937_64 random(megabytes);
    static const char* const words[] = {"sc_module",   "tlm_generic_payload",
                                        "b_transport", "wait",
                                        "sc_time",     "initiator",
                                        "target",      "socket",
                                        "router",      "memory",
                                        "return",      "const",
                                        "unsigned",    "void",
                                        "#include",    "{",
                                        "}",           ";"};
    const uint64_t total = uint64_t(megabytes) << 20;
    uint64_t written = 0;
    for (int n = 0; written < total; ++n) {
        if (n % 64 == 0) ::mkdir((root + "/d" + std::to_string(n / 64)).c_str(), 0755);
        const uint64_t size = std::min<uint64_t>(total - written, uint64_t(512) << (random() % 14));
        std::string content;
        content.reserve(size);
        switch (random() % 3) {
            case 0:  // text
                while (content.size() < size) {
                    content += words[random() % (sizeof words / sizeof words[0])];
                    content += random() % 9 == 0 ? '\n' : ' ';
                }
                break;
            case 1:  // incompressible
                while (content.size() < size) {
                    uint64_t r = random();
                    content.append(reinterpret_cast<const char*>(&r), 8);
                }
                break;
            default:  // structured records
                for (uint64_t i = 0; content.size() < size; ++i)
                    content +=
                        "record " + std::to_string(i) + " time " + std::to_string(i * 10) + " ns\n";
        }
        content.resize(size);
        std::ofstream(root + "/d" + std::to_string(n / 64) + "/f" + std::to_string(n),
                      std::ios::binary)
            << content;
        written += size;
    }
    return made[megabytes] = root;
}

Minitar packageOf(const std::string& root) {
    Minitar package;
    package.target = AssemblyOutputStream::X86_64_GNU;
    package.addRoot(String("$VPROOT/tree"), String(root.c_str()), false);
    package.defaultBehavior = String("INSTALL_VP_FILES");
    return package;
}

// Standard output (the packer's progress dots) sent to /dev/null for a scope.
class QuietOutput {
  public:
    QuietOutput() {
        std::fflush(stdout);
        saved = ::dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietOutput() {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }

  private:
    int saved;
};

void BM_WritePackageSource(benchmark::State& state) {
    const std::string root = tree(int(state.range(0)));
    for (auto _ : state) {
        QuietOutput quiet;
        Minitar package = packageOf(root);
        _jyx_telva_utl::FileOutputStream out("/dev/null");
        package.generate(&out, Minitar::kGlobalSymbol, true);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}
BENCHMARK(BM_WritePackageSource)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gzip9(benchmark::State& state) {
    const std::string root = tree(int(state.range(0)));
    const double before = childSeconds();
    for (auto _ : state) {
        if (shell("tar cf - -C " + quote(root) + " . | gzip -9 > /dev/null") != 0)
            state.SkipWithError("gzip failed");
    }
    state.counters["child_cpu_s"] = (childSeconds() - before) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}
BENCHMARK(BM_Gzip9)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The package of a tree, linked once per size; the link's seconds.
std::string linkedPackage(int megabytes, double* linkSeconds) {
    static std::map<int, std::pair<std::string, double>> linked;
    auto found = linked.find(megabytes);
    if (found == linked.end()) {
        const std::string root = tree(megabytes);
        const std::string source = workDirectory() + "/package" + std::to_string(megabytes) + ".s";
        {
            QuietOutput quiet;
            Minitar package = packageOf(root);
            _jyx_telva_utl::FileOutputStream out(source.c_str());
            package.generate(&out, Minitar::kGlobalSymbol, true);
        }
        const std::string executable =
            workDirectory() + "/package" + std::to_string(megabytes) + ".exe";
        auto start = std::chrono::steady_clock::now();
        const int status =
            shell("PATH=" + quote(std::string(V2_SOURCE_DIR) + "/v2home/bin") + ":\"$PATH\" " +
                  "TELVA_MINITAR_CLIENT_DIR=" + quote(V2_MINITAR_CLIENT_DIR) +
                  " telva_link_assembly_input -m64 " + quote(executable) +
                  " utl.minitar.client.libmain.a < " + quote(source));
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::unlink(source.c_str());
        found =
            linked.emplace(megabytes, std::make_pair(status == 0 ? executable : "", seconds)).first;
    }
    *linkSeconds = found->second.second;
    return found->second.first;
}

void BM_ExtractPackage(benchmark::State& state) {
    double linkSeconds = 0;
    const std::string package = linkedPackage(int(state.range(0)), &linkSeconds);
    if (package.empty()) {
        state.SkipWithError("the package could not be linked");
        return;
    }
    const std::string root = workDirectory() + "/extracted";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shell("rm -rf " + quote(root));
        const double before = childSeconds();
        state.ResumeTiming();
        if (shell(quote(package) + " " + quote(root)) != 0)
            state.SkipWithError("the package failed");
        cpu += childSeconds() - before;
    }
    state.counters["child_cpu_s"] = cpu / double(state.iterations());
    state.counters["link_s"] = linkSeconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}
BENCHMARK(BM_ExtractPackage)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TarExtract(benchmark::State& state) {
    const std::string root = tree(int(state.range(0)));
    const std::string tarball =
        workDirectory() + "/tree" + std::to_string(state.range(0)) + ".tar.gz";
    if (::access(tarball.c_str(), R_OK) != 0)
        shell("tar czf " + quote(tarball) + " -C " + quote(root) + " .");
    const std::string extracted = workDirectory() + "/untarred";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shell("rm -rf " + quote(extracted) + " && mkdir " + quote(extracted));
        const double before = childSeconds();
        state.ResumeTiming();
        if (shell("tar xzf " + quote(tarball) + " -C " + quote(extracted)) != 0)
            state.SkipWithError("tar failed");
        cpu += childSeconds() - before;
    }
    state.counters["child_cpu_s"] = cpu / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}
BENCHMARK(BM_TarExtract)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
