// The pseudo-random sequence of synthetic sample data: splitmix64 to spread
// the seed, then xorshift64*. Small, fast and the same on every machine, so a
// seed names one data set (the line-query benchmark regenerates the tool's
// kind of events with it).
#ifndef TOOLS_SAMPLE_DATA_RANDOM_H
#define TOOLS_SAMPLE_DATA_RANDOM_H

#include <cstdint>

namespace v2_sample_data {

class Random {
  public:
    explicit Random(uint64_t seed) {
        uint64_t z = seed + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        state = (z ^ (z >> 31)) | 1;
    }
    // The next 64 random bits.
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }

  private:
    uint64_t state;
};

}  // namespace v2_sample_data

#endif  // TOOLS_SAMPLE_DATA_RANDOM_H
