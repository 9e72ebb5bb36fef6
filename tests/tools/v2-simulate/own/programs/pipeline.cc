// A SystemC 2.3.4 / TLM-2.0 program of the kind a user writes, which the
// tool knows nothing of beforehand: the tests run it under the tool and
// under plain gdb and compare what each says.
//
//   top.src.run    thread: writes 1, 2, 3 ... into top.f1 every 5 ns
//   top.stage.run  thread: reads top.f1, keeps the value in history (a
//                  std::vector<int>) and stats (a struct), writes
//                  value * 7 + 1000 into top.f2 twice as fast as the sink
//                  reads it (top.f2 fills up, then drains at the end)
//   top.sink.run   thread: reads top.f2 every 9 ns until 150 ns, then every
//                  1 ns
//   top.clk        a 2 ns clock
//   top.tog.tick   method on the clock's rising edge: toggles top.flag at
//                  every 7th edge
//   top.mon.react  method sensitive to top.flag: writes top.mon.level
//                  (flag ? level + 10 : level - 3)
//   top.ctrl.run   thread: notifies top.ctrl.ping at once and with a delay
//                  and top.ctrl.evq (an sc_event_queue) every 20 ns
//   top.ctrl.seen  method sensitive to top.ctrl.ping
//   top.ctrl.queued method sensitive to top.ctrl.evq
//   top.ctrl.helper a thread made with sc_spawn in top.ctrl.run's first
//                  activation: counts to three, 10 ns apart
//   top.init.run   thread: a TLM initiator writing and reading top.mem
//                  every 25 ns through b_transport
//   top.mem        TLM target: 16 words
//
// It runs 200 ns. It prints its arguments first ("args N ARG..."). The
// program keeps its own record of what changed and prints it when
// sc_start() returned, a line each:
//
//   flag T V         top.flag took the value V at T (in ps)
//   level T V        top.mon.level took the value V at T (in ps)
//   f2 T N           top.f2 held N values after the update at T (in ps)
//   END time 200 ns delta N
//
// The tests find lines of this file by the "line-mark:" comments.
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdio>
#include <string>
#include <systemc>
#include <tlm>
#include <vector>

namespace {

// What the program records of its changes, printed at its end.
std::vector<std::string> changes;

unsigned long long nowPs() {
    return static_cast<unsigned long long>(sc_core::sc_time_stamp().value());
}

void record(const char* what, long long value) {
    changes.push_back(std::string(what) + " " + std::to_string(nowPs()) + " " +
                      std::to_string(value));
}

}  // namespace

struct Stats {
    int min;
    int max;
    int total;
};

struct Source : sc_core::sc_module {
    sc_core::sc_fifo_out<int> out;
    SC_HAS_PROCESS(Source);
    explicit Source(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_THREAD(run);
    }
    void run() {
        for (int value = 1;; ++value) {
            out.write(value);  // line-mark: src write
            wait(5, sc_core::SC_NS);
        }
    }
};

struct Stage : sc_core::sc_module {
    sc_core::sc_fifo_in<int> in;
    sc_core::sc_fifo_out<int> out;
    std::vector<int> history;
    Stats stats = {0, 0, 0};
    int count = 0;
    SC_HAS_PROCESS(Stage);
    explicit Stage(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_THREAD(run);
    }
    void keep(int value) {
        history.push_back(value);  // line-mark: keep
        if (count == 0 || value < stats.min) stats.min = value;
        if (count == 0 || value > stats.max) stats.max = value;
        stats.total += value;
        ++count;
    }
    void run() {
        for (;;) {
            const int value = in.read();  // line-mark: stage read
            keep(value);
            out.write(value * 7 + 1000);
            wait(3, sc_core::SC_NS);  // line-mark: stage wait
            ++count;                  // line-mark: after stage wait
            --count;
        }
    }
};

struct Sink : sc_core::sc_module {
    sc_core::sc_fifo_in<int> in;
    int taken = 0;
    long long sum = 0;
    SC_HAS_PROCESS(Sink);
    explicit Sink(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_THREAD(run);
    }
    void run() {
        wait(20, sc_core::SC_NS);
        for (;;) {
            const int value = in.read();  // line-mark: sink read
            sum += value;
            ++taken;
            wait(sc_core::sc_time_stamp() < sc_core::sc_time(150, sc_core::SC_NS) ? 9 : 1,
                 sc_core::SC_NS);
        }
    }
};

struct Toggler : sc_core::sc_module {
    sc_core::sc_in<bool> clk;
    sc_core::sc_out<bool> flag;
    int edges = 0;
    SC_HAS_PROCESS(Toggler);
    explicit Toggler(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_METHOD(tick);
        sensitive << clk.pos();
        dont_initialize();
    }
    void tick() {
        ++edges;  // line-mark: tick
        if (edges % 7 == 0) flag.write(!flag.read());
    }
};

struct Monitor : sc_core::sc_module {
    sc_core::sc_in<bool> flag;
    sc_core::sc_signal<int> level;
    int reactions = 0;
    SC_HAS_PROCESS(Monitor);
    explicit Monitor(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), level("level") {
        SC_METHOD(react);
        sensitive << flag;
        dont_initialize();
    }
    void react() {
        ++reactions;  // line-mark: react
        const int next = flag.read() ? level.read() + 10 : level.read() - 3;
        level.write(next);
    }
};

struct Control : sc_core::sc_module {
    sc_core::sc_event ping;
    sc_core::sc_event_queue evq;
    int pings = 0;
    int queued = 0;
    int helped = 0;
    SC_HAS_PROCESS(Control);
    explicit Control(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), ping("ping"), evq("evq") {
        SC_THREAD(run);
        SC_METHOD(seen);
        sensitive << ping;
        dont_initialize();
        SC_METHOD(queuedEvent);
        sensitive << evq;
        dont_initialize();
    }
    void help() {
        for (int i = 0; i < 3; ++i) {
            wait(10, sc_core::SC_NS);
            ++helped;  // line-mark: helper
        }
    }
    void run() {
        sc_core::sc_spawn(sc_bind(&Control::help, this), "helper");
        for (int round = 0;; ++round) {
            if (round % 2 == 0)
                ping.notify();  // line-mark: ping now
            else
                ping.notify(4, sc_core::SC_NS);
            evq.notify(1, sc_core::SC_NS);
            wait(20, sc_core::SC_NS);
        }
    }
    void seen() { ++pings; }
    void queuedEvent() { ++queued; }
};

struct Memory : sc_core::sc_module {
    tlm_utils::simple_target_socket<Memory> socket;
    unsigned int words[16] = {};
    SC_HAS_PROCESS(Memory);
    explicit Memory(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket") {
        socket.register_b_transport(this, &Memory::b_transport);
    }
    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
        const unsigned int index = (payload.get_address() / 4) % 16;  // line-mark: b_transport
        unsigned int* data = reinterpret_cast<unsigned int*>(payload.get_data_ptr());
        if (payload.is_write())
            words[index] = *data;
        else
            *data = words[index];
        delay += sc_core::sc_time(2, sc_core::SC_NS);
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
    }
};

struct Initiator : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Initiator> socket;
    int errors = 0;
    SC_HAS_PROCESS(Initiator);
    explicit Initiator(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket") {
        SC_THREAD(run);
    }
    void access(tlm::tlm_command command, unsigned int address, unsigned int* data) {
        tlm::tlm_generic_payload payload;
        sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
        payload.set_command(command);
        payload.set_address(address);
        payload.set_data_ptr(reinterpret_cast<unsigned char*>(data));
        payload.set_data_length(4);
        payload.set_streaming_width(4);
        payload.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
        socket->b_transport(payload, delay);
        if (payload.is_response_error()) ++errors;
        wait(delay);
    }
    void run() {
        for (unsigned int n = 0;; ++n) {
            unsigned int value = 0x100 + n;
            access(tlm::TLM_WRITE_COMMAND, 4 * n, &value);
            unsigned int back = 0;
            access(tlm::TLM_READ_COMMAND, 4 * n, &back);
            if (back != value) ++errors;
            wait(21, sc_core::SC_NS);
        }
    }
};

// The recorder: a method of its own sensitive to what it records, so that
// the program's record is what SystemC's channels held after each update.
struct Recorder : sc_core::sc_module {
    sc_core::sc_in<bool> flag;
    sc_core::sc_in<int> level;
    sc_core::sc_fifo<int>& f2;
    SC_HAS_PROCESS(Recorder);
    Recorder(const sc_core::sc_module_name& name, sc_core::sc_fifo<int>& fifo)
        : sc_core::sc_module(name), f2(fifo) {
        SC_METHOD(onFlag);
        sensitive << flag;
        dont_initialize();
        SC_METHOD(onLevel);
        sensitive << level;
        dont_initialize();
        SC_METHOD(onFifo);
        sensitive << f2.data_written_event() << f2.data_read_event();
        dont_initialize();
    }
    void onFlag() { record("flag", flag.read() ? 1 : 0); }
    void onLevel() { record("level", level.read()); }
    void onFifo() { record("f2", f2.num_available()); }
};

struct Top : sc_core::sc_module {
    sc_core::sc_clock clk;
    sc_core::sc_signal<bool> flag;
    sc_core::sc_fifo<int> f1;
    sc_core::sc_fifo<int> f2;
    Source src;
    Stage stage;
    Sink sink;
    Toggler tog;
    Monitor mon;
    Control ctrl;
    Initiator init;
    Memory mem;
    Recorder rec;

    explicit Top(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          clk("clk", 2, sc_core::SC_NS),
          flag("flag"),
          f1("f1", 4),
          f2("f2", 16),
          src("src"),
          stage("stage"),
          sink("sink"),
          tog("tog"),
          mon("mon"),
          ctrl("ctrl"),
          init("init"),
          mem("mem"),
          rec("rec", f2) {
        src.out(f1);
        stage.in(f1);
        stage.out(f2);
        sink.in(f2);
        tog.clk(clk);
        tog.flag(flag);
        mon.flag(flag);
        init.socket.bind(mem.socket);
        rec.flag(flag);
        rec.level(mon.level);
    }
};

int sc_main(int argc, char* argv[]) {
    std::printf("args %d", argc - 1);
    for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
    std::printf("\n");
    std::fflush(stdout);
    Top top("top");
    sc_core::sc_start(200, sc_core::SC_NS);
    for (const std::string& line : changes) std::printf("%s\n", line.c_str());
    std::printf("stage count %d taken %d pings %d queued %d helped %d errors %d\n", top.stage.count,
                top.sink.taken, top.ctrl.pings, top.ctrl.queued, top.ctrl.helped, top.init.errors);
    std::printf("END time %s delta %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
