// The SystemC program of the real-program tests: real SystemC 2.3.4 with
// TLM-2.0 (Debian's i386 libsystemc.so), a 32-bit program built like
// fixture.cc plus -femit-class-debug-always (without it the debug
// information only declares the classes whose key function is in the
// library: sc_int_base, sc_signed, sc_object, sc_process_b, ...), linked at
// a base of its own and run with a stack size of its own (CMakeLists.txt,
// run-harness.sh) so that its dumps never overlap the other runs'.
//
// A small design: an initiator whose SC_THREAD sends transactions through a
// simple_initiator_socket to a simple_target_socket, an SC_METHOD on a
// clock, a thread it starts with sc_spawn while it is elaborated (which
// drains its FIFO once the run is over), events, an sc_signal<int>, an
// sc_fifo<int> whose ring holds its values across the end of the buffer,
// an sc_signal_resolved
// and an sc_signal_rv<8>, an sc_export of the signal, an sc_attribute<int>
// and a default-named sc_signal<bool>. The thread stops at
// the line marked as the harness's stop "thread" (harness.py, mode SC), where every
// value below holds what it was set to.
//
// A second top-level module, "data", holds plain data (int, int*, char*,
// an array, a struct and a pointer to it) and a tlm_target_socket<64> and
// a simple_target_socket, each bound to a driving socket of its own.
//
// A third top-level module, "fan", has a port bound to three channels of
// an interface of the program's own (a hierarchical channel, a primitive
// channel and a plain one; the interface registered with the run-time), a
// multi-passthrough initiator socket bound to two targets (modules that
// implement the forward interface, their sockets bound to themselves), and
// a vector of ten ints.
//
// Four TLM generic payloads carry data buffers of 0, 1, 1024 and 5000
// bytes.
//
// The values: every SystemC value kind (sc_bit, sc_logic, sc_int and
// sc_uint of 5, 8 and 64 bits, sc_bv and sc_lv of 4, 32 and 70 bits with Z
// and X bits in an sc_lv, sc_bigint, sc_biguint, sc_signed, sc_unsigned),
// enums of 1, 2 and 4 bytes, character pointers, and every integer and
// floating width. Stand-ins of this program's own where SystemC 2.3.4 has
// no class: ac_int and ac_fixed (their word array "v" as the AC types keep
// it), sc_string (gone from 2.3.4; a pointer to a representation whose
// third word points to the characters) and the run-state records of
// processes and events (nine and three words, each the address of one
// piece of state).
//
// Before the stop the thread prints, one a line,
//   typeid NAME SOURCE VALUE SIZE SPELLING   (typeid_table.h)
//   text NAME BASE TEXT                      SystemC's own to_string(BASE)
//                                            of a value, BASE bin|hex|dec
// which the harness records.
//
// Keep every name the harness looks up (harness.py, SC_* tables) in step
// with this file.
// sc_spawn and sc_bind.
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <tlm_utils/multi_passthrough_initiator_socket.h>
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <systemc>
#include <tlm>
#include <vector>

#include "design/ElementTypes.h"
#include "typeid_table.h"

// ---- Stand-ins of the AC data types and of sc_string ---------------------

enum ac_q_mode {
    AC_TRN,
    AC_RND,
    AC_TRN_ZERO,
    AC_RND_ZERO,
    AC_RND_INF,
    AC_RND_MIN_INF,
    AC_RND_CONV
};
enum ac_o_mode { AC_WRAP, AC_SAT, AC_SAT_ZERO, AC_SAT_SYM };

// W bits in two's complement, least significant word first, sign-extended
// to the top of the array; an unsigned type keeps one bit more.
template <int W, bool S>
struct ac_int {
    enum { N = S ? (W + 31) / 32 : (W + 32) / 32 };
    int v[N];
    void set(long long value) {
        for (int i = 0; i < N; ++i) {
            v[i] = i < 2 ? int(value >> (32 * i)) : (value < 0 ? -1 : 0);
        }
        // Only W bits (W + 1 unsigned): sign-extend from the top bit kept.
        const int keep = S ? W : W + 1;
        if (keep % 32 != 0) {
            const int top = (keep - 1) / 32;
            const int shift = 32 - keep % 32;
            v[top] = int(unsigned(v[top]) << shift) >> shift;
        }
    }
};

template <int W, int I, bool S = true, ac_q_mode Q = AC_TRN, ac_o_mode O = AC_WRAP>
struct ac_fixed {
    enum { N = S ? (W + 31) / 32 : (W + 32) / 32 };
    int v[N];
    // The stored W-bit integer (the value times 2 to the power W - I).
    void setBits(long long bits) {
        ac_int<W, S> i;
        i.set(bits);
        std::memcpy(v, i.v, sizeof v);
    }
};

namespace sc_dt {

// The representation an sc_string points to: a reference count, a size and
// the characters.
struct sc_string_rep {
    int ref_count;
    int size;
    char* str;
};

class sc_string {
  public:
    explicit sc_string(const char* text) : rep(new sc_string_rep) {
        rep->ref_count = 1;
        rep->size = int(std::strlen(text)) + 1;
        rep->str = new char[rep->size];
        std::memcpy(rep->str, text, rep->size);
    }
    sc_string() : rep(nullptr) {}
    sc_string_rep* rep;
};

}  // namespace sc_dt

// ---- Stand-ins of the run-state records --------------------------------------

// A process's detail record: 28 bytes.
struct fixture_process_detail {
    int kind;  // 11: none
    unsigned long long first;
    unsigned long long second;
    unsigned count;
    unsigned* words;  // count words
};

// A process's run-state record, 36 bytes: every word is the address of one
// piece of the process's state.
struct fixture_process_running_data {
    unsigned char* dormant;  // flag byte P1
    void* unused[3];
    unsigned long long* delta;         // compared with the kernel's delta count
    sc_core::sc_process_b** runnable;  // the process's runnable link
    unsigned char* suspended;          // flag byte P2
    fixture_process_detail* detail;    // or null
    const char** text;                 // or null
};

// An event's run-state record, 12 bytes.
struct fixture_event_running_data {
    int* kind;
    unsigned long long* at_time;   // read for kind 3
    unsigned long long* at_delta;  // read for kind 1
};

// ---- Enums -------------------------------------------------------------------

enum class Small : signed char { Low = 'L', High = 'H', Minus = -3 };
enum class Medium : short { Ten = 10, Negative = -300 };
enum Large { LargeZero, LargeBig = 100000, LargeNegative = -7 };
enum Same { SameFirst = 4, SameSecond = 4 };

// ---- The values ----------------------------------------------------------------

// Built-in widths.
bool gBool = true;
char gChar = 'q';
signed char gSignedChar = -1;
unsigned char gUnsignedChar = 255;
short gShort = -1;
unsigned short gUnsignedShort = 65535;
int gInt = -1;
unsigned gUnsigned = 255;
long gLong = -123456;
unsigned long gUnsignedLong = 0xffffffffu;
long long gLongLong = -1;
unsigned long long gUnsignedLongLong = 0x0123456789abcdefull;
float gFloat = 1.5f;
double gDouble = 1e20;
long double gLongDouble = -2.5L;
int gZero = 0;
unsigned char gTen = 10;

Small gSmall = Small::High;
Small gSmallUnnamed = Small(65);
Small gSmallUnprintable = Small(7);
Medium gMedium = Medium::Negative;
Medium gMediumUnnamed = Medium(-3);
Large gLarge = LargeBig;
Large gLargeUnnamed = Large(5);
Same gSame = SameFirst;

const char* gText = "top.p1";
const char* gNullText = nullptr;
const char* gEmptyText = "";

// SystemC value kinds (heap parts allocated by their constructors).
sc_dt::sc_bit gBit(true);
sc_dt::sc_logic gLogic0(sc_dt::SC_LOGIC_0);
sc_dt::sc_logic gLogic1(sc_dt::SC_LOGIC_1);
sc_dt::sc_logic gLogicZ(sc_dt::SC_LOGIC_Z);
sc_dt::sc_logic gLogicX(sc_dt::SC_LOGIC_X);
sc_dt::sc_int<5> gInt5 = -3;
sc_dt::sc_int<8> gInt8 = -1;
sc_dt::sc_int<64> gInt64 = -1234567890123ll;
sc_dt::sc_uint<5> gUint5 = 21;
sc_dt::sc_uint<8> gUint8 = 200;
sc_dt::sc_uint<12> gUint12 = 2748;
sc_dt::sc_uint<64> gUint64 = 0xfedcba9876543210ull;
sc_dt::sc_bv<4> gBv4 = "1010";
sc_dt::sc_bv<32> gBv32 = "11011110101011011011111011101111";
sc_dt::sc_bv<70> gBv70;
sc_dt::sc_bv<12> gBv12 = "000011110000";
sc_dt::sc_lv<4> gLv4 = "01ZX";
sc_dt::sc_lv<32> gLv32 = "1111000011110000ZZZZXXXX01010101";
sc_dt::sc_lv<70> gLv70;
sc_dt::sc_bigint<8> gBigint8 = -5;
sc_dt::sc_bigint<8> gBigint8Positive = 5;
sc_dt::sc_bigint<100> gBigint100 = -1;
sc_dt::sc_biguint<8> gBiguint8 = 200;
sc_dt::sc_biguint<100> gBiguint100;
sc_dt::sc_signed gSigned(40);  // -123456789012 below
sc_dt::sc_unsigned gUnsignedBig(40);

// Stand-ins.
ac_int<12, true> gAcInt12 = {};
ac_int<12, false> gAcUint12 = {};
ac_int<100, true> gAcInt100 = {};
ac_int<100, true> gAcInt100Negative = {};
ac_fixed<8, 4, true> gAcFixedHalf = {};
ac_fixed<8, 8, true, AC_RND, AC_SAT> gAcFixedMin = {};
ac_fixed<6, 3, false> gAcFixed5375 = {};
ac_fixed<4, 6, false> gAcFixed12 = {};
ac_fixed<4, 0, false> gAcFixedSmall = {};
ac_fixed<70, 35, true, AC_RND_CONV, AC_SAT_SYM> gAcFixedWide = {};
sc_dt::sc_string gScString("hello world");
sc_dt::sc_string gScStringNull;

// Run state: the records and the state they point to.
unsigned char gOne = 1, gNought = 0;
unsigned long long gDeltaNow = 0;  // set to the kernel's delta count at the stop
unsigned long long gDeltaOther = 12345;
sc_core::sc_process_b* gRunnableLink = reinterpret_cast<sc_core::sc_process_b*>(0x1234);
sc_core::sc_process_b* gNotRunnable = nullptr;
const char* gProcessText = "top.p1";
const char* gNoText = nullptr;
unsigned gDetailWords[3] = {7, 0xffffffffu, 42};
fixture_process_detail gDetail = {2, 1000000000000ull, 3, 3, gDetailWords};
fixture_process_detail gDetailNone = {11, 0, 0, 0, nullptr};
fixture_process_running_data gProcessRunning = {&gOne,    {},      &gDeltaNow,   &gRunnableLink,
                                                &gNought, nullptr, &gProcessText};
fixture_process_running_data gProcessDetailed = {&gOne,    {},       &gDeltaOther, &gNotRunnable,
                                                 &gNought, &gDetail, &gNoText};
fixture_process_running_data gProcessSuspended = {&gOne, {},       &gDeltaNow,   &gRunnableLink,
                                                  &gOne, &gDetail, &gProcessText};
fixture_process_running_data gProcessDormant = {&gNought, {},           &gDeltaNow, &gRunnableLink,
                                                &gOne,    &gDetailNone, nullptr};
int gKinds[6] = {0, 1, 2, 3, 4, 5};
unsigned long long gEventTime = 2500, gEventDelta = 77;
fixture_event_running_data gEvents[6] = {
    {&gKinds[0], &gEventTime, &gEventDelta}, {&gKinds[1], &gEventTime, &gEventDelta},
    {&gKinds[2], &gEventTime, &gEventDelta}, {&gKinds[3], &gEventTime, &gEventDelta},
    {&gKinds[4], &gEventTime, &gEventDelta}, {&gKinds[5], &gEventTime, &gEventDelta}};

// The SystemC classes of the table of type names (the types-database tests).
// The program has no socket of 64 bits: instantiated here, so that its debug
// information describes the class.
template class tlm::tlm_target_socket<64>;
const FixtureTypeRow kSystemCTypeRows[] = {
    FIXTURE_TYPE_ROW("9sc_signal", 0, sc_core::sc_signal<int>),
    FIXTURE_TYPE_ROW("7sc_fifo", 0, sc_core::sc_fifo<int>),
    FIXTURE_TYPE_ROW("5sc_bv", 12, sc_dt::sc_bv<12>),
    // The last integer argument is the defaulted port policy (0), not the
    // width: tlm_target_socket<64, tlm_base_protocol_types, 1, SC_ONE_OR_MORE_BOUND>.
    FIXTURE_TYPE_ROW("17tlm_target_socket", 0, tlm::tlm_target_socket<64>),
};

// SystemC's own texts of its values, for the decoders' tests.
template <class T>
void printText(const char* name, const T& value) {
    std::printf("text %s bin %s\n", name, value.to_string(sc_dt::SC_BIN).c_str());
    std::printf("text %s hex %s\n", name, value.to_string(sc_dt::SC_HEX).c_str());
    std::printf("text %s dec %s\n", name, value.to_string(sc_dt::SC_DEC).c_str());
}

void printTexts() {
    printText("gInt5", gInt5);
    printText("gInt8", gInt8);
    printText("gInt64", gInt64);
    printText("gUint5", gUint5);
    printText("gUint8", gUint8);
    printText("gUint12", gUint12);
    printText("gUint64", gUint64);
    printText("gBigint8", gBigint8);
    printText("gBigint8Positive", gBigint8Positive);
    printText("gBigint100", gBigint100);
    printText("gBiguint8", gBiguint8);
    printText("gBiguint100", gBiguint100);
    printText("gSigned", gSigned);
    printText("gUnsignedBig", gUnsignedBig);
    // The vectors' bit strings (no base prefix).
    for (const auto& v :
         {std::make_pair("gBv4", gBv4.to_string()), std::make_pair("gBv32", gBv32.to_string()),
          std::make_pair("gBv70", gBv70.to_string()), std::make_pair("gLv4", gLv4.to_string()),
          std::make_pair("gLv32", gLv32.to_string()), std::make_pair("gLv70", gLv70.to_string())}) {
        std::printf("text %s bits %s\n", v.first, v.second.c_str());
    }
    std::fflush(stdout);
}

void setValues() {
    gBv70 = 0;
    gBv70[69] = 1;
    gBv70[33] = 1;
    gBv70[0] = 1;
    gBv70.range(47, 40) = 0xa5;
    gLv70 = sc_dt::sc_lv<70>(sc_dt::SC_LOGIC_0);
    gLv70[69] = sc_dt::SC_LOGIC_X;
    gLv70[64] = sc_dt::SC_LOGIC_Z;
    gLv70[40] = sc_dt::SC_LOGIC_1;
    gLv70[1] = sc_dt::SC_LOGIC_Z;
    gBiguint100 = 1;
    gBiguint100 <<= 95;
    gBiguint100 += 12345;
    gSigned = -123456789012ll;
    gUnsignedBig = 1099511627775ull;
    gAcInt12.set(-1);
    gAcUint12.set(4095);
    gAcInt100.set(5);
    gAcInt100Negative.set(-6);
    gAcFixedHalf.setBits(0xF8);
    gAcFixedMin.setBits(-128);
    gAcFixed5375.setBits(0x2B);
    gAcFixed12.setBits(0x3);
    gAcFixedSmall.setBits(0x1);
    gAcFixedWide.setBits(-3);
}

// ---- TLM generic payloads with data ---------------------------------------

// Payloads whose data buffers hold 0, 1, 300, 1024 and 5000 bytes, byte i of
// each being (7i + 3) mod 256; set up before sc_main by the object that
// follows them (its constructor runs after theirs).
unsigned char gPayloadData1[1];
unsigned char gPayloadData300[300];
unsigned char gPayloadData1024[1024];
unsigned char gPayloadData5000[5000];
tlm::tlm_generic_payload gPayload0;
tlm::tlm_generic_payload gPayload1;
tlm::tlm_generic_payload gPayload300;
tlm::tlm_generic_payload gPayload1024;
tlm::tlm_generic_payload gPayload5000;

struct PayloadSetUp {
    static void fill(tlm::tlm_generic_payload& payload, unsigned char* data, unsigned length) {
        for (unsigned i = 0; i < length; ++i) data[i] = (unsigned char)(7 * i + 3);
        payload.set_command(tlm::TLM_WRITE_COMMAND);
        payload.set_data_ptr(data);
        payload.set_data_length(length);
    }
    PayloadSetUp() {
        fill(gPayload0, gPayloadData1, 0);
        fill(gPayload1, gPayloadData1, 1);
        fill(gPayload300, gPayloadData300, 300);
        fill(gPayload1024, gPayloadData1024, 1024);
        fill(gPayload5000, gPayloadData5000, 5000);
    }
} gPayloadSetUp;

// ---- The design -------------------------------------------------------------

struct Target : sc_core::sc_module {
    tlm_utils::simple_target_socket<Target> socket;
    unsigned char memory[64];
    int accesses = 0;

    SC_HAS_PROCESS(Target);
    explicit Target(sc_core::sc_module_name name) : sc_module(name), socket("socket") {
        std::memset(memory, 0, sizeof memory);
        socket.register_b_transport(this, &Target::b_transport);
    }

    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
        ++accesses;
        const sc_dt::uint64 address = payload.get_address();
        const unsigned length = payload.get_data_length();
        if (address + length > sizeof memory) {
            payload.set_response_status(tlm::TLM_ADDRESS_ERROR_RESPONSE);
            return;
        }
        if (payload.is_write()) {
            std::memcpy(memory + address, payload.get_data_ptr(), length);
        } else {
            std::memcpy(payload.get_data_ptr(), memory + address, length);
        }
        delay += sc_core::sc_time(10, sc_core::SC_NS);
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
    }
};

struct Initiator : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Initiator> socket;
    sc_core::sc_in<bool> clock;
    sc_core::sc_signal<int> counter;
    sc_core::sc_fifo<int> fifo;
    sc_core::sc_signal_resolved resolved;
    sc_core::sc_signal_rv<8> bus;
    sc_core::sc_event started;
    sc_core::sc_event finished;
    // For the run-time's design description: an export of the counter, an
    // attribute, and a signal with SystemC's default name (signal_0).
    sc_core::sc_export<sc_core::sc_signal_inout_if<int>> counterExport;
    sc_core::sc_attribute<int> depth;
    sc_core::sc_signal<bool> ready;
    int ticks = 0;

    SC_HAS_PROCESS(Initiator);
    explicit Initiator(sc_core::sc_module_name name)
        : sc_module(name),
          socket("socket"),
          clock("clock"),
          counter("counter"),
          fifo("fifo", 8),
          resolved("resolved"),
          bus("bus"),
          counterExport("counter_export"),
          depth("depth", 8) {
        counterExport(counter);
        add_attribute(depth);
        SC_THREAD(run);
        SC_METHOD(tick);
        sensitive << clock.pos();
        dont_initialize();
        sc_core::sc_spawn(sc_core::sc_bind(&Initiator::drain, this), "drain");
    }

    void drain() {
        wait(finished);
        while (fifo.num_available() > 0) fifo.read();
    }

    void tick() {
        ++ticks;
        counter.write(ticks);
        started.notify(sc_core::SC_ZERO_TIME);
    }

    void run() {
        unsigned char data[4] = {1, 2, 3, 4};
        tlm::tlm_generic_payload payload;
        sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
        payload.set_command(tlm::TLM_WRITE_COMMAND);
        payload.set_address(8);
        payload.set_data_ptr(data);
        payload.set_data_length(4);
        payload.set_streaming_width(4);
        payload.set_byte_enable_ptr(nullptr);
        socket->b_transport(payload, delay);
        payload.set_command(tlm::TLM_READ_COMMAND);
        socket->b_transport(payload, delay);
        wait(delay);
        wait(started);
        // Four values through first, so that the ring's read and write
        // indexes stand at 4; then five values in and two out: three left
        // for a reader, held in slots 6, 7 and 0 (read index 6, write
        // index 1).
        for (int i = 0; i < 4; ++i) fifo.write(-1);
        wait(sc_core::SC_ZERO_TIME);
        for (int i = 0; i < 4; ++i) fifo.read();
        wait(sc_core::SC_ZERO_TIME);
        for (int i = 1; i <= 5; ++i) fifo.write(i * 10);
        resolved.write(sc_dt::SC_LOGIC_Z);
        bus.write(sc_dt::sc_lv<8>("01ZX10XZ"));
        wait(sc_core::SC_ZERO_TIME);
        int first = fifo.read();
        int second = fifo.read();
        sc_dt::sc_int<8> local = first + second;  // 30
        gDeltaNow = sc_core::sc_delta_count();
        fixture_print_type_rows(kSystemCTypeRows);
        printTexts();
        stop(local);  // harness-stop: thread
        finished.notify();
    }

    // The harness's breakpoint is on the call above; this keeps the local
    // alive.
    static void stop(const sc_dt::sc_int<8>& value) { std::printf("stop %d\n", int(value)); }
};

struct Top : sc_core::sc_module {
    sc_core::sc_clock clock;
    Initiator initiator;
    Target target;

    explicit Top(sc_core::sc_module_name name)
        : sc_module(name),
          clock("clock", 10, sc_core::SC_NS),
          initiator("initiator"),
          target("target") {
        initiator.socket.bind(target.socket);
        initiator.clock(clock);
    }
};

// ---- A module of plain data, with sockets of both TLM kinds -------------------

struct DataRecord {
    int id;
    short flags;
    char tag[4];
};

struct DataModule;
DataModule* gDataModule = nullptr;

// A module of its own holding plain data (its bases SystemC's internal
// classes) and the sockets whose bus widths come from their type names:
// tlm_target_socket<64> (64) and simple_target_socket (a name the widths
// are not read from), each bound to a driving socket of the module itself.
struct DataModule : sc_core::sc_module, tlm::tlm_fw_transport_if<>, tlm::tlm_bw_transport_if<> {
    int count;
    int* countPointer;
    char* label;
    int table[5];
    DataRecord record;
    DataRecord* recordPointer;
    tlm::tlm_target_socket<64> wide;
    tlm::tlm_initiator_socket<64> wideDriver;
    tlm_utils::simple_target_socket<DataModule> simple;
    tlm_utils::simple_initiator_socket<DataModule> simpleDriver;
    // SystemC's own TLM FIFO, of four slots, left empty: its circular
    // buffer lies inside it (the container handles' layout has a pointer).
    tlm::tlm_fifo<int> queue;

    explicit DataModule(sc_core::sc_module_name name)
        : sc_module(name),
          count(17),
          countPointer(&count),
          label(labelText),
          record{7, -2, {'a', 'b', 'c', '\0'}},
          recordPointer(&record),
          wide("wide"),
          wideDriver("wide_driver"),
          simple("simple"),
          simpleDriver("simple_driver"),
          queue("queue", 4) {
        for (int i = 0; i < 5; ++i) table[i] = 100 * i + 1;
        wide.bind(*this);
        wideDriver.bind(*this);
        wideDriver.bind(wide);
        simple.register_b_transport(this, &DataModule::b_transport);
        simpleDriver.bind(simple);
        gDataModule = this;
    }

    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) override {
        delay += sc_core::SC_ZERO_TIME;
        payload.set_response_status(tlm::TLM_OK_RESPONSE);
    }
    tlm::tlm_sync_enum nb_transport_fw(tlm::tlm_generic_payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) override {
        return nb_transport_bw(payload, phase, delay);
    }
    bool get_direct_mem_ptr(tlm::tlm_generic_payload& payload, tlm::tlm_dmi& dmi) override {
        return payload.get_data_length() == 0 && dmi.get_granted_access() == 0;
    }
    unsigned transport_dbg(tlm::tlm_generic_payload& payload) override {
        return payload.get_data_length();
    }
    tlm::tlm_sync_enum nb_transport_bw(tlm::tlm_generic_payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) override {
        return payload.get_data_length() == 0 && phase == tlm::BEGIN_REQ && delay == delay
                   ? tlm::TLM_ACCEPTED
                   : tlm::TLM_COMPLETED;
    }
    void invalidate_direct_mem_ptr(sc_dt::uint64 start, sc_dt::uint64 end) override {
        count += int(end - start) * 0;
    }

    char labelText[8] = "data";
};

// ---- A port bound to three channels, a socket bound to two targets -------------

// An interface of the program's own, implemented by a module (a
// hierarchical channel), a primitive channel and a plain object.
struct level_if : virtual sc_core::sc_interface {
    virtual int level() const = 0;
};

struct Meter : sc_core::sc_module, level_if {
    explicit Meter(sc_core::sc_module_name name) : sc_module(name) {}
    int level() const override { return 1; }
};

struct Gauge : sc_core::sc_prim_channel, level_if {
    explicit Gauge(const char* name) : sc_core::sc_prim_channel(name) {}
    int level() const override { return 2; }
};

struct Dial : sc_core::sc_object, level_if {
    explicit Dial(const char* name) : sc_core::sc_object(name) {}
    int level() const override { return 3; }
};

// A target of the multi-passthrough socket: a module implementing the
// forward interface (so a hierarchical channel), its socket bound to
// itself.
struct Sink : sc_core::sc_module, tlm::tlm_fw_transport_if<> {
    tlm::tlm_target_socket<> socket;
    explicit Sink(sc_core::sc_module_name name) : sc_module(name), socket("socket") {
        socket.bind(*this);
    }
    void b_transport(tlm::tlm_generic_payload&, sc_core::sc_time&) override {}
    tlm::tlm_sync_enum nb_transport_fw(tlm::tlm_generic_payload&, tlm::tlm_phase&,
                                       sc_core::sc_time&) override {
        return tlm::TLM_COMPLETED;
    }
    bool get_direct_mem_ptr(tlm::tlm_generic_payload&, tlm::tlm_dmi&) override { return false; }
    unsigned transport_dbg(tlm::tlm_generic_payload&) override { return 0; }
};

struct FanModule;
FanModule* gFanModule = nullptr;

struct FanModule : sc_core::sc_module {
    sc_core::sc_port<level_if, 3> levels;
    tlm_utils::multi_passthrough_initiator_socket<FanModule> spread;
    Meter meter;
    Gauge gauge;
    Dial dial;
    Sink left;
    Sink right;
    std::vector<int> samples;

    explicit FanModule(sc_core::sc_module_name name)
        : sc_module(name),
          levels("levels"),
          spread("spread"),
          meter("meter"),
          gauge("gauge"),
          dial("dial"),
          left("left"),
          right("right"),
          samples(10) {
        levels(meter);
        levels(gauge);
        levels(dial);
        spread.bind(left.socket);
        spread.bind(right.socket);
        for (int i = 0; i < 10; ++i) samples[i] = i * i;
        gFanModule = this;
    }
};

// The run lasts 200 ns, or the nanoseconds of the first argument (the run
// control's tests pause a long run).
int sc_main(int argc, char* argv[]) {
    const int nanoseconds = argc > 1 ? std::atoi(argv[1]) : 200;
    setValues();
    _jyx_telva_v2::runtime::addInterfaceType<level_if>();
    Top top("top");
    DataModule data("data");
    FanModule fan("fan");
    sc_core::sc_start(nanoseconds, sc_core::SC_NS);
    std::printf("done ticks %d accesses %d\n", top.initiator.ticks, top.target.accesses);
    return 0;
}
