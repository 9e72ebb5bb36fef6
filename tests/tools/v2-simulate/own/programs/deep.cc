// A design as deep as a user's generator may make one: a chain of modules,
// each the only child of the one above, and at its bottom a module with a
// signal, a thread and a member, which the tests read through the tool at
// the deepest level.
//
//   top                    the chain's first level
//   top.l ... .l           the levels below it, one module each
//   ....leaf               below the last level
//   ....leaf.count         an sc_signal<int>: leaf.run writes 1, 2, 3, ...
//                          every 10 ns (from 10 ns on)
//   ....leaf.run           thread: writes count, adds to ticks; at its
//                          first write spawns ....leaf.beat
//   ....leaf.beat          a spawned thread: waits 5 ns, counts a beat,
//                          ends
//   ....leaf.ticks         member: what run wrote so far
//
//   deep [LEVELS [NS]]     LEVELS levels of modules (top and the l's; 10000
//                          unless given), run NS nanoseconds (100 unless
//                          given)
//
// Each level is made while the one above it is made (SystemC places a
// module below the module whose constructor runs), so the program's own
// stack holds a frame of each level's constructor for a moment; what is
// walked after that is walked by SystemC and by whoever reads the design.
// The program keeps the leaf in g_leaf (for plain gdb) and prints a line
// at each write of count and, at its end:
//
//   count T N              count written N at time T (in ps)
//   levels N               the levels it made
//   leaf NAME-LENGTH       the length of the leaf's SystemC name
//   ticks N                the leaf's member at the end
//   beats N                the spawned thread's beats
//   END time T delta N
//
// The tests find lines of this file by the "line-mark:" comments.
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <systemc>

struct Leaf : sc_core::sc_module {
    sc_core::sc_signal<int> count;
    int ticks = 0;
    int beats = 0;

    SC_HAS_PROCESS(Leaf);
    explicit Leaf(const sc_core::sc_module_name& name) : sc_core::sc_module(name), count("count") {
        SC_THREAD(run);
    }

    void run() {
        for (int n = 1;; ++n) {
            wait(10, sc_core::SC_NS);
            count.write(n);  // line-mark: leaf write
            ticks += n;
            std::printf("count %llu %d\n",
                        static_cast<unsigned long long>(sc_core::sc_time_stamp().value()), n);
            if (n == 1) sc_core::sc_spawn(sc_bind(&Leaf::beat, this), "beat");
        }
    }

    void beat() {
        sc_core::wait(5, sc_core::SC_NS);
        ++beats;
    }
};

Leaf* g_leaf = nullptr;
int g_levels = 0;

struct Level : sc_core::sc_module {
    Level* below = nullptr;
    Leaf* leaf = nullptr;

    // This level and `left` more below it.
    Level(const sc_core::sc_module_name& name, int left) : sc_core::sc_module(name) {
        ++g_levels;
        if (left > 0)
            below = new Level("l", left - 1);
        else
            g_leaf = leaf = new Leaf("leaf");
    }
    ~Level() override {
        delete below;
        delete leaf;
    }
};

int sc_main(int argc, char* argv[]) {
    const int levels = argc > 1 ? std::atoi(argv[1]) : 10000;
    const unsigned long ns = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
    if (levels < 1) {
        std::fprintf(stderr, "deep: LEVELS must be 1 or more\n");
        return 2;
    }
    Level top("top", levels - 1);  // line-mark: sc_main top
    sc_core::sc_start(static_cast<double>(ns), sc_core::SC_NS);
    std::printf("levels %d\n", g_levels);
    std::printf("leaf %zu\n", std::strlen(g_leaf->name()));
    std::printf("ticks %d\n", g_leaf->ticks);
    std::printf("beats %d\n", g_leaf->beats);
    std::printf("END time %s delta %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
