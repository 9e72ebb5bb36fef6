// The debugged program of the real debugger tests: it counts, stepping a
// record through a small call chain. Built twice without the project's
// flags: natively (x86-64, run under gdb) and for i386 (run under qemu).
//
//   counting [ROUNDS]     ROUNDS rounds (default 10); 0: for ever, a
//                         millisecond apart
//
// The tests find lines by the "line-mark:" comments. With COUNTING_GREETING
// in its environment it prints that text first, with its number of
// arguments (argc) and of environment variables.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

struct Pair {
    int first;
    int second;
};

struct Record {
    int id;
    Pair pair;
    int values[3];
    Record* self;
};

Record gRecord = {7, {1, 2}, {10, 20, 30}, &gRecord};
volatile long gCount = 0;

int add(int a, int b) {
    int sum = a + b;  // line-mark: add
    return sum;
}

void step(Record& record, int i) {
    record.pair.first = i;           // line-mark: step-first
    record.pair.second = add(i, 1);  // line-mark: step-second
    record.values[i % 3] += 1;       // line-mark: step-values
}

int main(int argc, char** argv) {
    const char* greeting = std::getenv("COUNTING_GREETING");
    if (greeting != nullptr) {
        int variables = 0;
        for (char** variable = environ; *variable != nullptr; ++variable) ++variables;
        std::printf("greeting %s argc %d env %d\n", greeting, argc, variables);
        std::fflush(stdout);
    }
    long rounds = argc > 1 ? std::atol(argv[1]) : 10;
    for (long i = 0; rounds == 0 || i < rounds; ++i) {
        step(gRecord, int(i % 1000));
        ++gCount;  // line-mark: count
        if (rounds == 0) usleep(1000);
    }
    std::printf("counted %ld\n", long(gCount));  // line-mark: end
    return 0;
}
