// A fifth SystemC 2.3.4 / TLM-2.0 program of a user's own: an
// approximately-timed model. A 4-phase initiator reads commands from a FIFO
// of a struct and sends them through the run-time's tracer to a target six
// module levels down, which answers through a payload event queue; around
// them a clocked thread with a reset, an event queue, a buffer, a resolved
// signal, a logic-vector signal, spawned methods and short-lived spawned
// threads, a map and globals.
//
//   top.clk                 a 10 ns clock (rising at 0, 10, ...; falling at
//                           5, 15, ...)
//   top.rst                 reset, high until 25 ns
//   top.seq.run             thread on the clock's rising edge: back from
//                           wait(), writes the buffer top.pulse
//   top.seq.watch           method on top.pulse: counts its writes
//   top.sys.feed            thread: every 30 ns a Packet into top.sys.cmds
//                           (capacity 4), and a notify of top.sys.ticks (an
//                           sc_event_queue, two notifications 1 ns apart)
//   top.sys.on_tick         method on top.sys.ticks
//   top.sys.cpu.run         the initiator: reads a Packet from its port
//                           cmd_in (bound to top.sys.cmds) and runs it as a
//                           4-phase transaction (BEGIN_REQ, END_REQ,
//                           BEGIN_RESP, END_RESP): two waits in transact()
//   top.sys.cpu.socket      bound to top.sys.tracer's target socket; the
//                           tracer's initiator socket to top.sys.sub.socket,
//                           bound down through wrap and bank to
//                           top.sys.sub.wrap.bank.mem.socket
//   top.sys.sub.wrap.bank.mem   the target: nb_transport_fw into its
//                           peq_with_cb_and_phase (member peq, whose method
//                           is ...mem.fec_0); END_REQ at once, BEGIN_RESP
//                           3 ns later; writes top.sys.sub.wrap.bank.status
//                           (sc_lv<8>, a Z in its high bit every fourth
//                           request), exported as bank.status_out; a second
//                           socket, probe_socket, answers the blocking
//                           calls of top.sys.probe (the socket's own
//                           b2nb_thread_0 makes them non-blocking)
//   top.sys.probe.run       thread: a b_transport every 100 ns
//   top.sys.ctl.step        SC_CTHREAD on the clock's rising edge, reset by
//                           top.rst: counts clock cycles, drives the
//                           resolved signal top.sys.line
//   top.sys.drive.run       thread: the resolved signal's second driver
//   top.pool.boot           thread: at 0 spawns 36 methods (top.pool.m_N),
//                           each runs on top.pool.kick; from 100 ns on,
//                           every 10 ns, a thread (top.pool.t_N) that waits
//                           2 ns and ends: 60 in all
//
//   atm [NS]                runs NS nanoseconds (1000 unless given)
//
// While it runs it prints its own record of what a trace of it records
// and of the processes that end:
//
//   status T BITS           top.sys.sub.wrap.bank.status written at T ps
//                           (its bits, the most significant first)
//   ended T NAME            the process NAME ended at T ps (top.reset, and
//                           each short-lived thread top.pool.boot.t_N)
//
// At its end it prints a line each:
//
//   transactions N          what the initiator ran (and the target saw)
//   probes N                the blocking calls of the probe
//   ticks N                 top.sys.on_tick's activations
//   pulses N                top.seq.watch's activations
//   spawned T threads M methods, ran T threads M methods
//   cycles N                the clocked thread's cycles after its reset
//   END time T delta N
//
// The tests find lines of this file by the "line-mark:" comments.
#include <tlm_utils/peq_with_cb_and_phase.h>
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <systemc>
#include <tlm>
#include <utility>

#include "recording/TlmTracer.h"

// A command of the FIFO top.sys.cmds.
struct Packet {
    int id;
    unsigned addr;
};

inline std::ostream& operator<<(std::ostream& out, const Packet& packet) {
    return out << "{" << packet.id << " " << packet.addr << "}";
}

// The record of a process that ends: "ended T NAME" (see the top).
void printEnded() {
    std::printf("ended %llu %s\n",
                static_cast<unsigned long long>(sc_core::sc_time_stamp().value()),
                sc_core::sc_get_current_process_handle().name());
}

// The program's own globals.
int g_transactions = 0;
std::map<unsigned, int> g_touched;
const char* g_label = "atm";

namespace {

// A member's type of an anonymous namespace (top.sys.cpu.tally).
struct Tally {
    int value;
    Tally* self;
    std::pair<int, int> pair;
};

int threadsSpawned = 0, methodsSpawned = 0, threadsRan = 0, methodsRan = 0;

}  // namespace

struct AtCpu : sc_core::sc_module {
    sc_core::sc_fifo_in<Packet> cmd_in;
    tlm_utils::simple_initiator_socket<AtCpu> socket;
    sc_core::sc_event end_req, begin_resp;
    tlm::tlm_generic_payload trans;
    unsigned char data[4] = {};
    int sent = 0;
    int done = 0;
    Tally tally;

    SC_HAS_PROCESS(AtCpu);
    explicit AtCpu(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), cmd_in("cmd_in"), socket("socket"), tally{0, &tally, {1, 2}} {
        socket.register_nb_transport_bw(this, &AtCpu::nb_transport_bw);
        SC_THREAD(run);
    }

    tlm::tlm_sync_enum nb_transport_bw(tlm::tlm_generic_payload&, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) {
        if (phase == tlm::END_REQ)
            end_req.notify(delay);  // line-mark: end req
        else if (phase == tlm::BEGIN_RESP)
            begin_resp.notify(delay);
        return tlm::TLM_ACCEPTED;
    }

    // One 4-phase transaction: it waits twice.
    void transact(const Packet& packet) {
        trans.set_command(packet.id % 2 ? tlm::TLM_WRITE_COMMAND : tlm::TLM_READ_COMMAND);
        trans.set_address(packet.addr);
        data[0] = static_cast<unsigned char>(packet.id);
        trans.set_data_ptr(data);
        trans.set_data_length(4);
        trans.set_streaming_width(4);
        trans.set_byte_enable_ptr(nullptr);
        trans.set_dmi_allowed(false);
        trans.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
        tlm::tlm_phase phase = tlm::BEGIN_REQ;
        sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
        socket->nb_transport_fw(trans, phase, delay);  // line-mark: begin req
        wait(end_req);                                 // line-mark: wait end req
        wait(begin_resp);                              // line-mark: wait begin resp
        phase = tlm::END_RESP;
        delay = sc_core::SC_ZERO_TIME;
        socket->nb_transport_fw(trans, phase, delay);
        ++done;
        ++g_transactions;
    }

    void run() {
        for (;;) {
            Packet p = cmd_in->read();  // line-mark: cmd read
            ++sent;                     // line-mark: after read
            tally.value += p.id;
            transact(p);          // line-mark: transact
            ++g_touched[p.addr];  // line-mark: after transact
        }
    }
};

struct AtMem : sc_core::sc_module {
    tlm_utils::simple_target_socket<AtMem> socket;
    tlm_utils::simple_target_socket<AtMem> probe_socket;
    tlm_utils::peq_with_cb_and_phase<AtMem> peq;
    sc_core::sc_out<sc_dt::sc_lv<8>> status_out;
    unsigned char store[64] = {};
    int requests = 0;

    explicit AtMem(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          socket("socket"),
          probe_socket("probe_socket"),
          peq("peq", this, &AtMem::peq_cb),
          status_out("status_out") {
        socket.register_nb_transport_fw(this, &AtMem::nb_transport_fw);
        probe_socket.register_nb_transport_fw(this, &AtMem::probe_fw);
    }

    tlm::tlm_sync_enum nb_transport_fw(tlm::tlm_generic_payload& trans, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) {
        if (phase == tlm::END_RESP) return tlm::TLM_COMPLETED;
        peq.notify(trans, phase, delay);  // line-mark: peq notify
        return tlm::TLM_ACCEPTED;
    }

    void access(tlm::tlm_generic_payload& trans) {
        const unsigned at = static_cast<unsigned>(trans.get_address()) % (sizeof store - 4);
        if (trans.is_write())
            for (unsigned k = 0; k < 4; ++k) store[at + k] = trans.get_data_ptr()[k];
        else
            for (unsigned k = 0; k < 4; ++k) trans.get_data_ptr()[k] = store[at + k];
        trans.set_response_status(tlm::TLM_OK_RESPONSE);
    }

    void peq_cb(tlm::tlm_generic_payload& trans, const tlm::tlm_phase& phase) {
        if (phase == tlm::BEGIN_REQ) {
            ++requests;  // line-mark: peq begin req
            sc_dt::sc_lv<8> status(static_cast<unsigned>(requests) & 0x7f);
            if (requests % 4 == 0) status[7] = sc_dt::SC_LOGIC_Z;
            status_out.write(status);
            std::printf("status %llu %s\n",
                        static_cast<unsigned long long>(sc_core::sc_time_stamp().value()),
                        status.to_string().c_str());
            tlm::tlm_phase next = tlm::END_REQ;
            sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
            socket->nb_transport_bw(trans, next, delay);
            peq.notify(trans, tlm::BEGIN_RESP, sc_core::sc_time(3, sc_core::SC_NS));
        } else if (phase == tlm::BEGIN_RESP) {
            access(trans);  // line-mark: peq begin resp
            tlm::tlm_phase next = tlm::BEGIN_RESP;
            sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
            socket->nb_transport_bw(trans, next, delay);
        }
    }

    // The probe's calls: the socket's b2nb thread waits for BEGIN_RESP.
    tlm::tlm_sync_enum probe_fw(tlm::tlm_generic_payload& trans, tlm::tlm_phase& phase,
                                sc_core::sc_time& delay) {
        if (phase == tlm::BEGIN_REQ) {
            access(trans);
            phase = tlm::BEGIN_RESP;
            delay += sc_core::sc_time(2, sc_core::SC_NS);
            return tlm::TLM_UPDATED;
        }
        return tlm::TLM_COMPLETED;
    }
};

// The levels between the initiator's sub-system and the target, each
// passing the target's socket on to the level above.
struct Bank : sc_core::sc_module {
    tlm::tlm_target_socket<> socket;
    tlm::tlm_target_socket<> probe_socket;
    sc_core::sc_export<sc_core::sc_signal_in_if<sc_dt::sc_lv<8>>> status_x;
    sc_core::sc_signal<sc_dt::sc_lv<8>> status;
    AtMem mem;

    explicit Bank(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          socket("socket"),
          probe_socket("probe_socket"),
          status_x("status_x"),
          status("status"),
          mem("mem") {
        socket.bind(mem.socket);
        probe_socket.bind(mem.probe_socket);
        mem.status_out(status);
        status_x(status);
    }
};

struct Wrap : sc_core::sc_module {
    tlm::tlm_target_socket<> socket;
    tlm::tlm_target_socket<> probe_socket;
    Bank bank;

    explicit Wrap(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket"), probe_socket("probe_socket"), bank("bank") {
        socket.bind(bank.socket);
        probe_socket.bind(bank.probe_socket);
    }
};

struct Sub : sc_core::sc_module {
    tlm::tlm_target_socket<> socket;
    tlm::tlm_target_socket<> probe_socket;
    Wrap wrap;

    explicit Sub(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket"), probe_socket("probe_socket"), wrap("wrap") {
        socket.bind(wrap.socket);
        probe_socket.bind(wrap.probe_socket);
    }
};

// A blocking initiator into the target's second socket.
struct Probe : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Probe> socket;
    int probes = 0;

    SC_HAS_PROCESS(Probe);
    explicit Probe(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), socket("socket") {
        SC_THREAD(run);
    }

    void run() {
        for (;;) {
            wait(100, sc_core::SC_NS);
            unsigned char bytes[4] = {1, 2, 3, 4};
            tlm::tlm_generic_payload trans;
            trans.set_command(tlm::TLM_WRITE_COMMAND);
            trans.set_address(8);
            trans.set_data_ptr(bytes);
            trans.set_data_length(4);
            trans.set_streaming_width(4);
            trans.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
            sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
            socket->b_transport(trans, delay);  // line-mark: probe call
            wait(delay);
            ++probes;
        }
    }
};

// The clocked thread with its reset.
struct Ctl : sc_core::sc_module {
    sc_core::sc_in<bool> clk;
    sc_core::sc_in<bool> rst;
    sc_core::sc_out_resolved line;
    int cycles = 0;

    SC_HAS_PROCESS(Ctl);
    explicit Ctl(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), clk("clk"), rst("rst"), line("line") {
        SC_CTHREAD(step, clk.pos());
        reset_signal_is(rst, true);
    }

    void step() {
        cycles = 0;  // line-mark: cthread reset
        line.write(sc_dt::SC_LOGIC_Z);
        wait();
        for (;;) {
            ++cycles;  // line-mark: cthread cycle
            line.write(cycles % 2 ? sc_dt::SC_LOGIC_1 : sc_dt::SC_LOGIC_Z);
            wait();
        }
    }
};

struct Drive : sc_core::sc_module {
    sc_core::sc_out_resolved line;

    SC_HAS_PROCESS(Drive);
    explicit Drive(const sc_core::sc_module_name& name) : sc_core::sc_module(name), line("line") {
        SC_THREAD(run);
    }

    void run() {
        for (;;) {
            line.write(sc_dt::SC_LOGIC_Z);
            wait(35, sc_core::SC_NS);
            line.write(sc_dt::SC_LOGIC_0);
            wait(15, sc_core::SC_NS);
        }
    }
};

struct Sys : sc_core::sc_module {
    sc_core::sc_in<bool> clk;
    sc_core::sc_in<bool> rst;
    sc_core::sc_fifo<Packet> cmds;
    sc_core::sc_event_queue ticks;
    sc_core::sc_signal_resolved line;
    AtCpu cpu;
    _jyx_telva_v2::runtime::TlmTracer<> tracer;
    Sub sub;
    Probe probe;
    Ctl ctl;
    Drive drive;
    int ticked = 0;

    SC_HAS_PROCESS(Sys);
    explicit Sys(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          clk("clk"),
          rst("rst"),
          cmds("cmds", 4),
          ticks("ticks"),
          line("line"),
          cpu("cpu"),
          tracer("tracer"),
          sub("sub"),
          probe("probe"),
          ctl("ctl"),
          drive("drive") {
        cpu.cmd_in(cmds);
        cpu.socket.bind(tracer.target_socket);
        tracer.initiator_socket.bind(sub.socket);
        probe.socket.bind(sub.probe_socket);
        ctl.clk(clk);
        ctl.rst(rst);
        ctl.line(line);
        drive.line(line);
        SC_THREAD(feed);
        SC_METHOD(on_tick);
        sensitive << ticks;
        dont_initialize();
    }

    void feed() {
        for (int id = 1;; ++id) {
            wait(30, sc_core::SC_NS);
            cmds.write(Packet{id, 4u * static_cast<unsigned>(id % 8)});  // line-mark: feed write
            ticks.notify(sc_core::SC_ZERO_TIME);
            ticks.notify(1, sc_core::SC_NS);
        }
    }

    void on_tick() { ++ticked; }  // line-mark: on tick
};

struct Seq : sc_core::sc_module {
    sc_core::sc_in<bool> clk;
    sc_core::sc_port<sc_core::sc_signal_inout_if<int>> pulse;
    int written = 0;
    int seen = 0;

    SC_HAS_PROCESS(Seq);
    explicit Seq(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name), clk("clk"), pulse("pulse") {
        SC_THREAD(run);
        sensitive << clk.pos();
        dont_initialize();
        SC_METHOD(watch);
        sensitive << pulse;
        dont_initialize();
    }

    void run() {
        for (;;) {
            ++written;                  // line-mark: seq back
            pulse->write(written % 3);  // line-mark: seq write
            wait();
        }
    }

    void watch() { ++seen; }
};

struct Pool : sc_core::sc_module {
    sc_core::sc_event kick;
    int methodRuns[36] = {};

    SC_HAS_PROCESS(Pool);
    explicit Pool(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_THREAD(boot);
    }

    void method(int n) {
        ++methodRuns[n];  // line-mark: pool method
        ++methodsRan;
    }

    static void shortLived() {
        ++threadsRan;  // line-mark: pool thread
        sc_core::wait(2, sc_core::SC_NS);
        printEnded();
    }

    void boot() {
        for (int n = 0; n < 36; ++n) {  // line-mark: pool boot
            sc_core::sc_spawn_options options;
            options.spawn_method();
            options.set_sensitivity(&kick);
            options.dont_initialize();
            sc_core::sc_spawn(sc_bind(&Pool::method, this, n), sc_core::sc_gen_unique_name("m"),
                              &options);
            ++methodsSpawned;
        }
        wait(100, sc_core::SC_NS);
        for (int n = 0; n < 60; ++n) {
            sc_core::sc_spawn(&Pool::shortLived, sc_core::sc_gen_unique_name("t"));
            ++threadsSpawned;
            if (n % 12 == 0) kick.notify(sc_core::SC_ZERO_TIME);
            wait(10, sc_core::SC_NS);
        }
    }
};

struct Top : sc_core::sc_module {
    sc_core::sc_clock clk;
    sc_core::sc_signal<bool> rst;
    sc_core::sc_buffer<int> pulse;
    Seq seq;
    Sys sys;
    Pool pool;

    SC_HAS_PROCESS(Top);
    explicit Top(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          clk("clk", 10, sc_core::SC_NS),
          rst("rst"),
          pulse("pulse"),
          seq("seq"),
          sys("sys"),
          pool("pool") {
        seq.clk(clk);
        seq.pulse(pulse);
        sys.clk(clk);
        sys.rst(rst);
        SC_THREAD(reset);
    }

    void reset() {
        rst.write(true);
        wait(25, sc_core::SC_NS);
        rst.write(false);
        printEnded();
    }
};

int sc_main(int argc, char* argv[]) {
    const unsigned long ns = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    Top top("top");  // line-mark: sc_main top
    sc_core::sc_start(static_cast<double>(ns), sc_core::SC_NS);
    std::printf("transactions %d %d\n", top.sys.cpu.done, top.sys.sub.wrap.bank.mem.requests);
    std::printf("probes %d\n", top.sys.probe.probes);
    std::printf("ticks %d\n", top.sys.ticked);
    std::printf("pulses %d\n", top.seq.seen);
    std::printf("spawned %d threads %d methods, ran %d threads %d methods\n", threadsSpawned,
                methodsSpawned, threadsRan, methodsRan);
    std::printf("cycles %d\n", top.sys.ctl.cycles);
    std::printf("END time %s delta %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
