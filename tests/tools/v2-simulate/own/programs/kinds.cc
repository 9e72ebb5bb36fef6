// A SystemC 2.3.4 / TLM-2.0 program of a user's own with every kind of
// object a trace takes: signals of SystemC's data types and of C++ scalars,
// of several widths each, ports bound to them, FIFOs of SystemC's data
// types, initiators bound to memories through TLM tracers of the run-time
// library, and one initiator bound to its memory directly. The tests trace
// them under the tool and compare what the run recorded with what the
// program records itself.
//
//   top.s_NAME     signals of each kind (sc_int<5>, sc_int<64>, sc_uint<12>,
//                  sc_uint<64>, sc_bigint<100>, sc_biguint<65>, sc_bv<8>,
//                  sc_bv<70>, sc_lv<4>, sc_lv<40>, sc_logic, the
//                  fixed-point sc_fixed<16, 8>, sc_ufixed<70, 30> (more
//                  bits than a double holds), sc_fixed_fast<20, 6> and
//                  sc_fxval, signed char, short, long long, double, bool)
//                  and of a type of the program's own (Pixel); top.on_NAME
//                  records each one's changes
//   top.bytes, top.lanes  FIFOs of sc_uint<8> and sc_lv<9> (16 places each)
//   top.gen.run    thread: at 10, 20 ... 120 ns writes step i into every
//                  signal (the value of Step<T>::at below), and one value
//                  into each FIFO
//   top.use.run    thread: takes a value from each FIFO every 25 ns
//   top.use.addr   port (sc_in<sc_uint<12>>) bound to top.s_uint12
//   top.use.bits   port (sc_in<sc_lv<40>>) bound to top.s_lv40
//   top.cpuK.run   thread (K = 0 ... 4): a write and a read of top.memK
//                  every 5 + 2K ns until 120 ns, through top.tracerK
//   top.dma.run    thread: the same with top.dmem, bound directly
//
// The program keeps its own record of what changed and prints it when
// sc_start() returned, a line each:
//
//   NAME T VALUE     the signal top.NAME took VALUE at T (in ps): a
//                    SystemC integer or bit vector as its bits, most
//                    significant first; a logic vector or sc_logic as its
//                    characters (0, 1, X, Z); a fixed-point value as its
//                    to_string() (exact decimal; an sc_fxval in the same
//                    fixed notation); a C++ scalar in decimal
//   fill NAME T N    the FIFO top.NAME held N values after the update at T
//   transactions NAME N  the initiator top.NAME made N transactions
//   END time 200 ns delta N
#define SC_INCLUDE_FX
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <systemc>
#include <tlm>
#include <vector>

#include "recording/TlmTracer.h"

namespace {

std::vector<std::string> changes;

unsigned long long nowPs() {
    return static_cast<unsigned long long>(sc_core::sc_time_stamp().value());
}

// The bits of a SystemC integer or bit vector, most significant first.
template <class T>
std::string bits(const T& value, int width) {
    std::string text;
    for (int i = width - 1; i >= 0; --i) text += value[i].to_bool() ? '1' : '0';
    return text;
}

// SystemC's integers and bit vectors of width W, and its logic vectors.
template <template <int> class C, int W>
std::string text(const C<W>& v) {
    return bits(v, W);
}
template <int W>
std::string text(const sc_dt::sc_lv<W>& v) {
    return v.to_string();
}
std::string text(const sc_dt::sc_logic& v) { return std::string(1, v.to_char()); }
template <int W, int I, sc_dt::sc_q_mode Q, sc_dt::sc_o_mode O, int N>
std::string text(const sc_dt::sc_fixed<W, I, Q, O, N>& v) {
    return v.to_string();
}
template <int W, int I, sc_dt::sc_q_mode Q, sc_dt::sc_o_mode O, int N>
std::string text(const sc_dt::sc_ufixed<W, I, Q, O, N>& v) {
    return v.to_string();
}
template <int W, int I, sc_dt::sc_q_mode Q, sc_dt::sc_o_mode O, int N>
std::string text(const sc_dt::sc_fixed_fast<W, I, Q, O, N>& v) {
    return v.to_string();
}
// sc_fxval's to_string() writes an exponent ("15e+6", ".9375e-1"): its
// value in the fixed notation of the others.
std::string text(const sc_dt::sc_fxval& v) { return v.to_string(sc_dt::SC_DEC, sc_dt::SC_F); }
std::string text(bool v) { return v ? "1" : "0"; }
std::string text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}
template <class T>
std::string text(const T& v) {
    return std::to_string(v);
}

void record(const std::string& line) { changes.push_back(line); }

}  // namespace

// A type of the user's own, which the run-time cannot record.
struct Pixel {
    int x = 0;
    int y = 0;
    bool operator==(const Pixel& other) const { return x == other.x && y == other.y; }
};
std::ostream& operator<<(std::ostream& out, const Pixel& p) { return out << p.x << "," << p.y; }
void sc_trace(sc_core::sc_trace_file*, const Pixel&, const std::string&) {}

// The value every signal takes at step i (1 ... 12): each kind crosses its
// sign, its top bit or its width at some step.
template <class T>
struct Step;
template <int W>
struct Step<sc_dt::sc_int<W>> {
    static sc_dt::sc_int<W> at(int i) { return sc_dt::sc_int<W>(-37LL * i * i * i + 11 * i); }
};
template <int W>
struct Step<sc_dt::sc_uint<W>> {
    static sc_dt::sc_uint<W> at(int i) {
        return sc_dt::sc_uint<W>(0xF00D0000BEEF0000ULL * i + 419ULL * i);
    }
};
template <int W>
struct Step<sc_dt::sc_bigint<W>> {
    static sc_dt::sc_bigint<W> at(int i) {
        sc_dt::sc_bigint<W> v = i;
        v = (v << (W - 8)) * (i % 2 == 0 ? 1 : -1) + 12345 * i;
        return v;
    }
};
template <int W>
struct Step<sc_dt::sc_biguint<W>> {
    static sc_dt::sc_biguint<W> at(int i) {
        sc_dt::sc_biguint<W> v = i;
        return (v << (W - 5)) + 1000 * i;
    }
};
template <int W>
struct Step<sc_dt::sc_bv<W>> {
    static sc_dt::sc_bv<W> at(int i) {
        sc_dt::sc_bv<W> v;
        for (int b = 0; b < W; ++b) v[b] = ((b * 7 + i * 3) % 5) < 2;
        return v;
    }
};
template <int W>
struct Step<sc_dt::sc_lv<W>> {
    static sc_dt::sc_lv<W> at(int i) {
        static const char kinds[] = "01XZ";
        std::string text;
        for (int b = 0; b < W; ++b) text += kinds[(b + i) % 4 == 3 && b % 3 ? 3 : (b * i + i) % 3];
        return sc_dt::sc_lv<W>(text.c_str());
    }
};
template <int W, int I>
struct Step<sc_dt::sc_fixed<W, I>> {
    static sc_dt::sc_fixed<W, I> at(int i) { return -3.25 * i + 20.0078125; }
};
template <int W, int I>
struct Step<sc_dt::sc_ufixed<W, I>> {
    // 2^29 on odd steps and 2^-39 units: exact in 70 bits, not in a double.
    static sc_dt::sc_ufixed<W, I> at(int i) {
        sc_dt::sc_ufixed<W, I> v = 536870912.0 * (i % 2) + 1000.5 * i;
        v += sc_dt::sc_ufixed<W, I>(std::ldexp(1.0, -39) * i);
        return v;
    }
};
template <int W, int I>
struct Step<sc_dt::sc_fixed_fast<W, I>> {
    static sc_dt::sc_fixed_fast<W, I> at(int i) { return 7.5 - 1.2345 * i; }
};
template <>
struct Step<sc_dt::sc_fxval> {
    static sc_dt::sc_fxval at(int i) { return sc_dt::sc_fxval(1.0 / (i + 2)); }
};
template <>
struct Step<sc_dt::sc_logic> {
    static sc_dt::sc_logic at(int i) { return sc_dt::sc_logic("01ZX"[i % 4]); }
};
template <>
struct Step<signed char> {
    static signed char at(int i) { return static_cast<signed char>(100 - 25 * i); }
};
template <>
struct Step<short> {
    static short at(int i) { return static_cast<short>(32000 - 7000 * i); }
};
template <>
struct Step<long long> {
    static long long at(int i) { return -123456789012345LL * i + (i % 2) * 7; }
};
template <>
struct Step<double> {
    static double at(int i) { return 0.25 * i - 1.0; }
};
template <>
struct Step<bool> {
    static bool at(int i) { return i % 3 != 0; }
};
template <>
struct Step<Pixel> {
    static Pixel at(int i) { return Pixel{i, -i}; }
};

// Writes step i into a signal.
typedef std::function<void(int)> Writer;

// The signal's writer, and a method of its own ("top.on_NAME") that records
// its changes (none for a Pixel, which has no text).
template <class T>
Writer follow(sc_core::sc_signal<T>& signal) {
    sc_core::sc_spawn_options options;
    options.spawn_method();
    options.dont_initialize();
    options.set_sensitivity(&signal.value_changed_event());
    const std::string label = signal.basename();
    sc_core::sc_spawn(
        [&signal, label] {
            record(label + " " + std::to_string(nowPs()) + " " + text(signal.read()));
        },
        ("on_" + label).c_str(), &options);
    return [&signal](int step) { signal.write(Step<T>::at(step)); };
}
template <>
Writer follow(sc_core::sc_signal<Pixel>& signal) {
    return [&signal](int step) { signal.write(Step<Pixel>::at(step)); };
}

struct Generator : sc_core::sc_module {
    std::vector<Writer> writers;
    sc_core::sc_fifo_out<sc_dt::sc_uint<8>> bytes;
    sc_core::sc_fifo_out<sc_dt::sc_lv<9>> lanes;
    SC_HAS_PROCESS(Generator);
    explicit Generator(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_THREAD(run);
    }
    void run() {
        for (int step = 1; step <= 12; ++step) {
            wait(10, sc_core::SC_NS);
            for (const Writer& write : writers) write(step);  // line-mark: gen step
            bytes.write(sc_dt::sc_uint<8>(step * 21));
            lanes.write(Step<sc_dt::sc_lv<9>>::at(step));
        }
    }
};

struct User : sc_core::sc_module {
    sc_core::sc_in<sc_dt::sc_uint<12>> addr;
    sc_core::sc_in<sc_dt::sc_lv<40>> bits;
    sc_core::sc_fifo_in<sc_dt::sc_uint<8>> bytes;
    sc_core::sc_fifo_in<sc_dt::sc_lv<9>> lanes;
    SC_HAS_PROCESS(User);
    explicit User(const sc_core::sc_module_name& name) : sc_core::sc_module(name) {
        SC_THREAD(run);
    }
    void run() {
        for (;;) {
            wait(25, sc_core::SC_NS);
            bytes.read();
            lanes.read();
        }
    }
};

// Records a FIFO's fill after each of its updates.
template <class T>
struct Fill : sc_core::sc_module {
    sc_core::sc_fifo<T>& fifo;
    SC_HAS_PROCESS(Fill);
    Fill(const sc_core::sc_module_name& name, sc_core::sc_fifo<T>& fifo)
        : sc_core::sc_module(name), fifo(fifo) {
        SC_METHOD(changed);
        sensitive << fifo.data_written_event() << fifo.data_read_event();
        dont_initialize();
    }
    void changed() {
        record(std::string("fill ") + fifo.basename() + " " + std::to_string(nowPs()) + " " +
               std::to_string(fifo.num_available()));
    }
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
        const unsigned int index = (payload.get_address() / 4) % 16;
        unsigned int* data = reinterpret_cast<unsigned int*>(payload.get_data_ptr());
        if (payload.is_write())
            words[index] = *data;
        else
            *data = words[index];
        delay += sc_core::sc_time(1, sc_core::SC_NS);
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
    }
};

struct Initiator : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Initiator> socket;
    int period;
    int transactions = 0;
    SC_HAS_PROCESS(Initiator);
    Initiator(const sc_core::sc_module_name& name, int period)
        : sc_core::sc_module(name), socket("socket"), period(period) {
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
        ++transactions;
        wait(delay);
    }
    void run() {
        for (unsigned int n = 0; sc_core::sc_time_stamp() < sc_core::sc_time(120, sc_core::SC_NS);
             ++n) {
            unsigned int value = 0x100 + n;
            access(tlm::TLM_WRITE_COMMAND, 4 * n, &value);
            access(tlm::TLM_READ_COMMAND, 4 * n, &value);
            wait(period, sc_core::SC_NS);
        }
    }
};

using Tracer = _jyx_telva_v2::runtime::TlmTracer<>;

struct Top : sc_core::sc_module {
    sc_core::sc_signal<sc_dt::sc_int<5>> s_int5;
    sc_core::sc_signal<sc_dt::sc_int<64>> s_int64;
    sc_core::sc_signal<sc_dt::sc_uint<12>> s_uint12;
    sc_core::sc_signal<sc_dt::sc_uint<64>> s_uint64;
    sc_core::sc_signal<sc_dt::sc_bigint<100>> s_bigint100;
    sc_core::sc_signal<sc_dt::sc_biguint<65>> s_biguint65;
    sc_core::sc_signal<sc_dt::sc_bv<8>> s_bv8;
    sc_core::sc_signal<sc_dt::sc_bv<70>> s_bv70;
    sc_core::sc_signal<sc_dt::sc_lv<4>> s_lv4;
    sc_core::sc_signal<sc_dt::sc_lv<40>> s_lv40;
    sc_core::sc_signal<sc_dt::sc_logic> s_logic;
    sc_core::sc_signal<sc_dt::sc_fixed<16, 8>> s_fixed16;
    sc_core::sc_signal<sc_dt::sc_ufixed<70, 30>> s_ufixed70;
    sc_core::sc_signal<sc_dt::sc_fixed_fast<20, 6>> s_fixfast20;
    sc_core::sc_signal<sc_dt::sc_fxval> s_fxval;
    sc_core::sc_signal<signed char> s_schar;
    sc_core::sc_signal<short> s_short;
    sc_core::sc_signal<long long> s_llong;
    sc_core::sc_signal<double> s_double;
    sc_core::sc_signal<bool> s_bool;
    sc_core::sc_signal<Pixel> s_pixel;
    sc_core::sc_fifo<sc_dt::sc_uint<8>> bytes;
    sc_core::sc_fifo<sc_dt::sc_lv<9>> lanes;
    Generator gen;
    User use;
    Fill<sc_dt::sc_uint<8>> fill_bytes;
    Fill<sc_dt::sc_lv<9>> fill_lanes;
    Initiator cpu0, cpu1, cpu2, cpu3, cpu4, dma;
    Tracer tracer0, tracer1, tracer2, tracer3, tracer4;
    Memory mem0, mem1, mem2, mem3, mem4, dmem;

    explicit Top(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          s_int5("s_int5"),
          s_int64("s_int64"),
          s_uint12("s_uint12"),
          s_uint64("s_uint64"),
          s_bigint100("s_bigint100"),
          s_biguint65("s_biguint65"),
          s_bv8("s_bv8"),
          s_bv70("s_bv70"),
          s_lv4("s_lv4"),
          s_lv40("s_lv40"),
          s_logic("s_logic"),
          s_fixed16("s_fixed16"),
          s_ufixed70("s_ufixed70"),
          s_fixfast20("s_fixfast20"),
          s_fxval("s_fxval"),
          s_schar("s_schar"),
          s_short("s_short"),
          s_llong("s_llong"),
          s_double("s_double"),
          s_bool("s_bool"),
          s_pixel("s_pixel"),
          bytes("bytes", 16),
          lanes("lanes", 16),
          gen("gen"),
          use("use"),
          fill_bytes("fill_bytes", bytes),
          fill_lanes("fill_lanes", lanes),
          cpu0("cpu0", 5),
          cpu1("cpu1", 7),
          cpu2("cpu2", 9),
          cpu3("cpu3", 11),
          cpu4("cpu4", 13),
          dma("dma", 6),
          tracer0("tracer0"),
          tracer1("tracer1"),
          tracer2("tracer2"),
          tracer3("tracer3"),
          tracer4("tracer4"),
          mem0("mem0"),
          mem1("mem1"),
          mem2("mem2"),
          mem3("mem3"),
          mem4("mem4"),
          dmem("dmem") {
        gen.writers = {follow(s_int5),     follow(s_int64),     follow(s_uint12),
                       follow(s_uint64),   follow(s_bigint100), follow(s_biguint65),
                       follow(s_bv8),      follow(s_bv70),      follow(s_lv4),
                       follow(s_lv40),     follow(s_logic),     follow(s_schar),
                       follow(s_short),    follow(s_llong),     follow(s_double),
                       follow(s_bool),     follow(s_pixel),     follow(s_fixed16),
                       follow(s_ufixed70), follow(s_fixfast20), follow(s_fxval)};
        gen.bytes(bytes);
        gen.lanes(lanes);
        use.bytes(bytes);
        use.lanes(lanes);
        use.addr(s_uint12);
        use.bits(s_lv40);
        Initiator* cpus[] = {&cpu0, &cpu1, &cpu2, &cpu3, &cpu4};
        Tracer* tracers[] = {&tracer0, &tracer1, &tracer2, &tracer3, &tracer4};
        Memory* mems[] = {&mem0, &mem1, &mem2, &mem3, &mem4};
        for (int k = 0; k < 5; ++k) {
            cpus[k]->socket.bind(tracers[k]->target_socket);
            tracers[k]->initiator_socket.bind(mems[k]->socket);
        }
        dma.socket.bind(dmem.socket);
    }
};

int sc_main(int, char*[]) {
    Top top("top");
    sc_core::sc_start(200, sc_core::SC_NS);
    for (const std::string& line : changes) std::printf("%s\n", line.c_str());
    for (const Initiator* cpu : {&top.cpu0, &top.cpu1, &top.cpu2, &top.cpu3, &top.cpu4, &top.dma})
        std::printf("transactions %s %d\n", cpu->basename(), cpu->transactions);
    std::printf("END time %s delta %llu\n", sc_core::sc_time_stamp().to_string().c_str(),
                static_cast<unsigned long long>(sc_core::sc_delta_count()));
    return 0;
}
