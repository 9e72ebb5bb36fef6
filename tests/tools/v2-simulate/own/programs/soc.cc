// A small system on a chip of the kind a user writes: the tests run it
// under the tool, in the window and under plain gdb, and compare what each
// says at the program's stops.
//
//   top.clk              a 2 ns clock
//   top.tick.count       method on the clock's rising edge: counts g_ticks,
//                        toggles top.flag at every 7th edge
//   top.mon.react        method sensitive to top.flag: notifies top.mon.done
//   top.fabric.mem       an sc_vector of two memories, each with
//                        `unsigned char data[256]` and a record of 300
//                        words
//   top.fabric.router.a  thread: takes top.fabric.router.mtx (an sc_mutex),
//                        writes 4, 5, 6, 7 into mem_0.data[140..143],
//                        keeps it 3 ns, gives it back, waits 2 ns
//   top.fabric.router.b  thread: the same on mem_1, keeping it 2 ns
//   top.cluster.w0..w2   threads sharing top.cluster.slots (an sc_semaphore
//                        of 2): each takes a slot, keeps it 4 ns, gives it
//                        back, waits 1 ns
//
// The program's own globals: g_ticks, g_totals (a struct), g_table (an
// array), g_limits (a constant array of structs), soc::g_cycles (in a
// namespace), g_hidden (in an anonymous namespace) and g_seen (an array of
// a struct of an anonymous namespace, Seen, each pointing to the other;
// top.mon.seen is a member of that type, pointing to itself). It runs 60 ns
// and prints "END time 60 ns delta N".
//
// The tests find lines of this file by the "line-mark:" comments.
#include <cstdio>
#include <systemc>

struct Totals {
    int taken;
    int given;
};

int g_ticks = 0;
Totals g_totals = {0, 0};
short g_table[4] = {3, 1, 4, 1};
const Totals g_limits[2] = {{8, 9}, {10, 11}};

namespace soc {
long long g_cycles = 0;
}

namespace {
unsigned g_hidden = 7;

struct Seen {
    int count;
    Seen* self;
};
Seen g_seen[2] = {{1, &g_seen[1]}, {2, &g_seen[0]}};
}  // namespace

struct Ticker : sc_core::sc_module {
    sc_core::sc_in<bool> clk;
    sc_core::sc_out<bool> flag;
    SC_HAS_PROCESS(Ticker);
    explicit Ticker(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_METHOD(count);
        sensitive << clk.pos();
        dont_initialize();
    }
    void count() {
        ++g_ticks;  // line-mark: count
        soc::g_cycles += 2;
        if (g_ticks % 7 == 0) flag.write(!flag.read());
    }
};

struct Monitor : sc_core::sc_module {
    sc_core::sc_in<bool> flag;
    sc_core::sc_event done;
    int reactions = 0;
    int last = 0;
    Seen seen;
    SC_HAS_PROCESS(Monitor);
    explicit Monitor(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), done("done"), seen{0, &seen} {
        SC_METHOD(react);
        sensitive << flag;
        dont_initialize();
    }
    void react() {
        ++reactions;  // line-mark: react
        g_hidden += 1;
        seen.count += 3;
        last = scaled(2, 'a');
        done.notify();
    }
    int scaled(int factor, char unit) const { return reactions * factor + unit; }
};

struct Memory : sc_core::sc_module {
    unsigned char data[256] = {};
    unsigned int record[300];
    explicit Memory(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        for (unsigned int i = 0; i < 300; ++i) record[i] = 3 * i;
    }
    void store(int index, unsigned char value) { data[index] = value; }
};

struct Router : sc_core::sc_module {
    sc_core::sc_mutex mtx;
    sc_core::sc_vector<Memory>& mem;
    SC_HAS_PROCESS(Router);
    Router(const sc_core::sc_module_name& name, sc_core::sc_vector<Memory>& memories)
        : sc_core::sc_module(name), mtx("mtx"), mem(memories) {
        SC_THREAD(a);
        SC_THREAD(b);
    }
    void fill(Memory& memory, int round) {
        for (int i = 0; i < 4; ++i)
            memory.store(140 + i, static_cast<unsigned char>(4 + i + round));
    }
    void a() {
        for (int round = 0;; ++round) {
            mtx.lock();  // line-mark: a lock
            fill(mem[0], round);
            wait(3, sc_core::SC_NS);  // line-mark: a wait
            mtx.unlock();             // line-mark: a unlock
            wait(2, sc_core::SC_NS);
        }
    }
    void b() {
        for (int round = 0;; ++round) {
            mtx.lock();
            fill(mem[1], round);
            wait(2, sc_core::SC_NS);
            mtx.unlock();
            wait(2, sc_core::SC_NS);
        }
    }
};

struct Fabric : sc_core::sc_module {
    sc_core::sc_vector<Memory> mem;
    Router router;
    explicit Fabric(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), mem("mem", 2), router("router", mem) {}
};

struct Cluster : sc_core::sc_module {
    sc_core::sc_semaphore slots;
    SC_HAS_PROCESS(Cluster);
    explicit Cluster(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), slots("slots", 2) {
        SC_THREAD(w0);
        SC_THREAD(w1);
        SC_THREAD(w2);
    }
    void work() {
        for (;;) {
            slots.wait();
            ++g_totals.taken;
            wait(4, sc_core::SC_NS);  // line-mark: work
            slots.post();
            ++g_totals.given;
            wait(1, sc_core::SC_NS);
        }
    }
    void w0() { work(); }
    void w1() { work(); }
    void w2() { work(); }
};

struct Top : sc_core::sc_module {
    sc_core::sc_clock clk;
    sc_core::sc_signal<bool> flag;
    Ticker tick;
    Monitor mon;
    Fabric fabric;
    Cluster cluster;
    explicit Top(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          clk("clk", 2, sc_core::SC_NS),
          flag("flag"),
          tick("tick"),
          mon("mon"),
          fabric("fabric"),
          cluster("cluster") {
        tick.clk(clk);
        tick.flag(flag);
        mon.flag(flag);
    }
};

int sc_main(int, char*[]) {
    Top top("top");
    sc_core::sc_start(60, sc_core::SC_NS);  // line-mark: start
    std::printf("ticks %d taken %d given %d reactions %d limit %d\n", g_ticks, g_totals.taken,
                g_totals.given, top.mon.reactions, g_limits[1].given);
    std::printf("END time %s delta %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
