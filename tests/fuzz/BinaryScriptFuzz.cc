#include "FuzzTarget.h"
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() { return {}; }
