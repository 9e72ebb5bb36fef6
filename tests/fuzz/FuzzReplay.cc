// The plain-build side of a fuzz target: replays, as GoogleTest cases, every
// input that once found a fault (tests/fuzz/regressions/<target>/, one case
// per file) and every seed, whole and cut short. Linked with one target
// source; V2_FUZZ_REGRESSION_DIR comes from v2_fuzz_target.
//
//   fuzz_<name>_replay                      the GoogleTest cases
//   fuzz_<name>_replay --write-seeds DIR    writes the seed corpus into DIR
//   fuzz_<name>_replay --run FILE...        runs the target on the files
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace {

void runInput(const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<std::string> regressionFiles() {
    std::vector<std::string> files;
    DIR* dir = opendir(V2_FUZZ_REGRESSION_DIR);
    if (dir == nullptr) return files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name == "README.md") continue;
        files.push_back(name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

// A test name of letters, digits and underscores.
std::string caseName(const std::string& file) {
    std::string name;
    for (char c : file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class FuzzInput : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzInput, RunsClean) {
    std::string path = std::string(V2_FUZZ_REGRESSION_DIR) + "/" + GetParam();
    std::string bytes = testsupport::readFile(path);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    ASSERT_EQ(bytes.size(), size_t(st.st_size)) << path;
    runInput(bytes);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzInput);
INSTANTIATE_TEST_SUITE_P(Regression, FuzzInput, ::testing::ValuesIn(regressionFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return caseName(info.param);
                         });

// The seeds are valid inputs; their cut-off prefixes are the first damaged
// files every reader meets.
TEST(FuzzSeeds, WholeAndCutShort) {
    std::vector<v2fuzz::Seed> seeds = v2fuzz::makeSeeds();
    ASSERT_FALSE(seeds.empty());
    runInput(std::string());
    for (const v2fuzz::Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        runInput(seed.bytes);
        const size_t n = seed.bytes.size();
        for (size_t k = 1; k <= 16 && n > 1; ++k) runInput(seed.bytes.substr(0, n * k / 17));
        if (n > 0) runInput(seed.bytes.substr(0, n - 1));
    }
}

int writeSeeds(const char* dir) {
    mkdir(dir, 0777);
    for (const v2fuzz::Seed& seed : v2fuzz::makeSeeds()) {
        std::string path = std::string(dir) + "/" + seed.name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr ||
            std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), f) != seed.bytes.size()) {
            std::perror(path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) return writeSeeds(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "--run") == 0) {
        for (int i = 2; i < argc; ++i) {
            std::fprintf(stderr, "Running %s\n", argv[i]);
            runInput(testsupport::readFile(argv[i]));
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
