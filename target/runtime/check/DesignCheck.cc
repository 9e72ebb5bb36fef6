// Built with the run-time library (../CMakeLists.txt) and run under
// qemu-i386 by the tests runtime.design (with V2SimulationDesignDescription
// set) and runtime.design_off (without): a design with what the SystemC
// fixture of the debugger tests has not (a hierarchical channel, a plain
// channel, TLM FIFOs bounded and unbounded and of an element type the
// run-time never knows, FIFOs of an element type the run-time knows only
// when told and of one it never knows, signals of SystemC's data types of
// every writer policy and the channels made of signals, a socket bound
// through a parent module's socket, a socket attribute, a clocked thread,
// output and FIFO ports, a port bound to three channels of the program's own
// interface (registered) and one bound twice to an interface nobody
// registered, multiports of a signal interface and of a FIFO interface, a
// multi-passthrough initiator socket bound to two targets and a
// multi-passthrough target socket bound from two initiators). After
// elaboration it reads the description its run-time wrote and checks each
// element against its own objects, and checks where the run-time finds the
// values of signals and the events of FIFOs of any element type: one
// "design_check: FAULT" line per fault, "design_check: ok N" at the end.
#include <tlm_utils/multi_passthrough_initiator_socket.h>
#include <tlm_utils/multi_passthrough_target_socket.h>
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <systemc>
#include <tlm>
#include <vector>

#include "design/ElementTypes.h"

namespace {

struct count_if : virtual sc_core::sc_interface {
    virtual int count() const = 0;
};

// A hierarchical channel: a module implementing an interface.
struct Counter : sc_core::sc_module, count_if {
    explicit Counter(sc_core::sc_module_name name) : sc_core::sc_module(name) {}
    int count() const override { return 1; }
};

// A channel that is neither a module nor a primitive channel.
struct Plain : sc_core::sc_object, count_if {
    explicit Plain(const char* name) : sc_core::sc_object(name) {}
    int count() const override { return 2; }
};

// A primitive channel of the same interface.
struct Tally : sc_core::sc_prim_channel, count_if {
    explicit Tally(const char* name) : sc_core::sc_prim_channel(name) {}
    int count() const override { return 3; }
};

// An interface the run-time is never told about.
struct other_if : virtual sc_core::sc_interface {};
struct Other : sc_core::sc_object, other_if {
    explicit Other(const char* name) : sc_core::sc_object(name) {}
};

// FIFO element types: one the run-time is told about, one it is not.
struct Token {
    int value = 0;
    bool operator==(const Token& other) const { return value == other.value; }
};
struct Packet {
    int value = 0;
};
std::ostream& operator<<(std::ostream& out, const Token& token) { return out << token.value; }
std::ostream& operator<<(std::ostream& out, const Packet& packet) { return out << packet.value; }

struct Inner : sc_core::sc_module {
    tlm_utils::simple_initiator_socket<Inner> socket;
    explicit Inner(sc_core::sc_module_name name) : sc_core::sc_module(name), socket("socket") {}
};

struct Outer : sc_core::sc_module {
    tlm::tlm_initiator_socket<> socket;
    Inner inner;
    explicit Outer(sc_core::sc_module_name name)
        : sc_core::sc_module(name), socket("socket"), inner("inner") {
        inner.socket.bind(socket);
    }
};

struct Memory : sc_core::sc_module {
    tlm_utils::simple_target_socket<Memory> socket;
    sc_core::sc_attribute<int> latency;
    explicit Memory(sc_core::sc_module_name name)
        : sc_core::sc_module(name), socket("socket"), latency("latency", 3) {
        socket.add_attribute(latency);
    }
};

// A multi-passthrough target socket, bound from two initiators.
struct Hub : sc_core::sc_module {
    tlm_utils::multi_passthrough_target_socket<Hub> in;
    explicit Hub(sc_core::sc_module_name name) : sc_core::sc_module(name), in("in") {
        in.register_b_transport(this, &Hub::transport);
    }
    void transport(int, tlm::tlm_generic_payload&, sc_core::sc_time&) {}
};

struct Top : sc_core::sc_module {
    sc_core::sc_clock clock;
    Counter counter;
    Plain plain;
    tlm::tlm_fifo<int> bounded;
    tlm::tlm_fifo<int> unbounded;
    sc_core::sc_fifo<Token> tokens;
    sc_core::sc_fifo<Packet> packets;
    tlm::tlm_fifo<Packet> packetQueue;
    sc_core::sc_signal<int> value;
    sc_core::sc_port<count_if> toCounter;
    sc_core::sc_port<count_if> toPlain;
    sc_core::sc_out<int> out;
    sc_core::sc_fifo_in<Token> tokensIn;
    Outer outer;
    Memory memory;
    Tally tally;
    Other otherA;
    Other otherB;
    sc_core::sc_port<count_if, 3> toAll;
    sc_core::sc_port<other_if, 2> toOthers;
    sc_core::sc_signal<bool> flagA;
    sc_core::sc_signal<bool> flagB;
    sc_core::sc_port<sc_core::sc_signal_in_if<bool>, 2> flags;
    sc_core::sc_signal<int> intA;
    sc_core::sc_signal<int> intB;
    sc_core::sc_port<sc_core::sc_signal_in_if<int>, 2> ints;
    sc_core::sc_fifo<Token> moreTokens;
    sc_core::sc_port<sc_core::sc_fifo_out_if<Token>, 2> tokensOut;
    tlm_utils::multi_passthrough_initiator_socket<Top> fan;
    Memory left;
    Memory right;
    Hub hub;
    Inner senderA;
    Inner senderB;
    // Signals of several element types and writer policies, and the
    // channels made of signals.
    sc_core::sc_signal<sc_dt::sc_bv<70>> wide;
    sc_core::sc_signal<sc_dt::sc_int<5>, sc_core::SC_MANY_WRITERS> narrow;
    sc_core::sc_signal<Token, sc_core::SC_UNCHECKED_WRITERS> token;
    sc_core::sc_signal<char> letter;
    sc_core::sc_buffer<sc_dt::sc_lv<9>> lanes;
    sc_core::sc_signal_resolved resolved;
    sc_core::sc_signal_rv<4> rv;
    sc_core::sc_fifo<sc_dt::sc_biguint<65>> numbers;

    SC_HAS_PROCESS(Top);
    explicit Top(sc_core::sc_module_name name)
        : sc_core::sc_module(name),
          clock("clock", 10, sc_core::SC_NS),
          counter("counter"),
          plain("plain"),
          bounded("bounded", 4),
          unbounded("unbounded", -16),
          tokens("tokens", 5),
          packets("packets", 6),
          packetQueue("packet_queue", 3),
          value("value"),
          toCounter("to_counter"),
          toPlain("to_plain"),
          out("out"),
          tokensIn("tokens_in"),
          outer("outer"),
          memory("memory"),
          tally("tally"),
          otherA("other_a"),
          otherB("other_b"),
          toAll("to_all"),
          toOthers("to_others"),
          flagA("flag_a"),
          flagB("flag_b"),
          flags("flags"),
          intA("int_a"),
          intB("int_b"),
          ints("ints"),
          moreTokens("more_tokens", 2),
          tokensOut("tokens_out"),
          fan("fan"),
          left("left"),
          right("right"),
          hub("hub"),
          senderA("sender_a"),
          senderB("sender_b"),
          wide("wide"),
          narrow("narrow"),
          token("token"),
          letter("letter"),
          lanes("lanes"),
          resolved("resolved"),
          rv("rv"),
          numbers("numbers", 7) {
        toCounter(counter);
        toPlain(plain);
        out(value);
        tokensIn(tokens);
        outer.socket.bind(memory.socket);
        toAll(counter);
        toAll(plain);
        toAll(tally);
        toOthers(otherA);
        toOthers(otherB);
        flags(flagA);
        flags(flagB);
        ints(intA);
        ints(intB);
        tokensOut(tokens);
        tokensOut(moreTokens);
        fan.bind(left.socket);
        fan.bind(right.socket);
        senderA.socket.bind(hub.in);
        senderB.socket.bind(hub.in);
        SC_CTHREAD(step, clock);
    }
    void step() {}
};

// ---- Reading the description back -----------------------------------------

struct Line {
    std::vector<std::string> words;
    // The values after each occurrence of an option.
    std::vector<std::string> all(const std::string& option) const {
        std::vector<std::string> values;
        // Options follow KIND KEY NAME; a pair has no name.
        const std::size_t first = !words.empty() && words[0] == "pair" ? 2 : 3;
        for (std::size_t i = first; i + 1 < words.size(); ++i) {
            if (words[i] == option) values.push_back(words[++i]);
        }
        return values;
    }
    std::string one(const std::string& option) const {
        const std::vector<std::string> values = all(option);
        return values.size() == 1 ? values[0] : "(" + std::to_string(values.size()) + ")";
    }
};

int faults = 0;
int checks = 0;

void expect(const std::string& what, const std::string& want, const std::string& have) {
    ++checks;
    if (want == have) return;
    ++faults;
    std::printf("design_check: %s is %s, not %s\n", what.c_str(), have.c_str(), want.c_str());
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string hex(const void* address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", reinterpret_cast<unsigned long>(address));
    return text;
}

// The words of a line: blank-separated; a quoted word takes a backslash as
// the escape of the next byte (enough for the names of this design).
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                word += text[i];
            }
            ++i;
        } else {
            for (; i < text.size() && text[i] != ' '; ++i) word += text[i];
        }
        words.push_back(word);
    }
    return words;
}

class Description {
  public:
    explicit Description(const char* file) {
        std::ifstream in(file);
        std::string text;
        while (std::getline(in, text)) {
            Line line;
            line.words = split(text);
            if (line.words.size() >= 2) {
                lines[line.words[1]] = line;
                order.push_back(line.words[1]);
            }
        }
    }
    // The line of a key; an empty line (and a fault) when there is none.
    const Line& of(const std::string& key) const {
        auto found = lines.find(key);
        if (found != lines.end()) return found->second;
        expect("the line of " + key, "present", "missing");
        static const Line none;
        return none;
    }
    // The key of the element of `kind` named `name` (for made keys).
    std::string keyOf(const std::string& kind, const std::string& name) const {
        for (const auto& line : lines) {
            if (line.second.words[0] == kind && line.second.words.size() > 2 &&
                line.second.words[2] == name)
                return line.first;
        }
        return "(no " + kind + " " + name + ")";
    }
    bool has(const std::string& key) const { return lines.count(key) != 0; }

  private:
    std::map<std::string, Line> lines;
    std::vector<std::string> order;
};

void check(const Top& top, const char* file) {
    const Description design(file);
    expect("the run-time's own module", "absent",
           design.has("telva_v2_design_writer") ? "present" : "absent");

    // A module implementing an interface: the module and its channel.
    const Line& module = design.of("top.counter");
    expect("top.counter's kind", "module", module.words.at(0));
    const std::string channelKey = design.keyOf("hchannel", "counter");
    const Line& channel = design.of(channelKey);
    expect("the hierarchical channel's module", "top.counter", channel.one("module"));
    expect("its interface address", hex(static_cast<const sc_core::sc_interface*>(&top.counter)),
           channel.one("iface"));
    expect("top.to_counter's binding", channelKey, design.of("top.to_counter").one("bind"));

    // A plain channel.
    const Line& plain = design.of("top.plain");
    expect("top.plain's kind", "channel", plain.words.at(0));
    expect("top.plain's address", hex(&top.plain), plain.one("addr"));
    expect("top.to_plain's binding", "top.plain", design.of("top.to_plain").one("bind"));

    // FIFOs: TLM FIFOs (sub-kind 11) bounded and unbounded (its negative
    // size as 32 bits) and one of a type the run-time does not know (size
    // 0); FIFOs of a type the run-time was told about and of types it does
    // not know.
    expect("top.bounded's sub-kind", "11", design.of("top.bounded").one("sub"));
    expect("top.bounded's size", "4", design.of("top.bounded").one("size"));
    expect("top.unbounded's size", std::to_string(std::uint32_t(-16)),
           design.of("top.unbounded").one("size"));
    expect("top.tokens's sub-kind", "5", design.of("top.tokens").one("sub"));
    expect("top.tokens's size", "5", design.of("top.tokens").one("size"));
    expect("top.packets's size", "6", design.of("top.packets").one("size"));
    expect("top.numbers's size", "7", design.of("top.numbers").one("size"));
    expect("top.packet_queue's size", "0", design.of("top.packet_queue").one("size"));

    // Ports: sub-kinds and bindings.
    expect("top.out's sub-kind", "2", design.of("top.out").one("sub"));
    expect("top.out's binding", "top.value", design.of("top.out").one("bind"));
    expect("top.tokens_in's sub-kind", "1", design.of("top.tokens_in").one("sub"));
    expect("top.tokens_in's binding", "top.tokens", design.of("top.tokens_in").one("bind"));

    // A clocked thread.
    expect("top.step's process type", "2", design.of("top.step").one("ptype"));

    // The socket bound through its parent module's socket: both initiator
    // sockets offered to the one pair, with the target socket and the
    // forward and backward interfaces.
    const std::string pairKey = design.of("top.memory.socket").one("pairs");
    const Line& pair = design.of(pairKey);
    const std::vector<std::string> initiators = pair.all("initiator");
    expect("the pair's initiator sockets", "2", std::to_string(initiators.size()));
    for (const char* socket : {"top.outer.socket", "top.outer.inner.socket"}) {
        expect(std::string(socket) + "'s pairs", pairKey, design.of(socket).one("pairs"));
    }
    expect("the pair's target socket", "top.memory.socket", pair.one("target"));
    expect("the pair's forward interface", design.of("top.memory.socket").one("bind"),
           pair.one("forward"));
    expect("the pair's backward interface",
           design.of("top.outer.inner.socket_export_0").one("bind"), pair.one("backward"));
    expect("the forward interface's kind", "interface", design.of(pair.one("forward")).words.at(0));

    // A port bound to three channels of the program's registered interface:
    // every binding, in SystemC's order (the hierarchical channel first);
    // one bound twice to an interface nobody registered: the first only.
    expect("top.to_all's bindings", channelKey + " top.plain top.tally",
           joined(design.of("top.to_all").all("bind")));
    expect("top.tally's kind", "prim", design.of("top.tally").words.at(0));
    expect("top.to_others's bindings", "top.other_a",
           joined(design.of("top.to_others").all("bind")));
    // Ports of a built-in signal interface, and of the FIFO interface of an
    // element type the program added.
    expect("top.flags's bindings", "top.flag_a top.flag_b",
           joined(design.of("top.flags").all("bind")));
    expect("top.ints's bindings", "top.int_a top.int_b", joined(design.of("top.ints").all("bind")));
    expect("top.tokens_out's bindings", "top.tokens top.more_tokens",
           joined(design.of("top.tokens_out").all("bind")));

    // A multi-passthrough initiator socket bound to two targets: both
    // targets' forward interfaces, a pair for each with the backward
    // interface its target's port is bound to.
    expect(
        "top.fan's bindings",
        design.of("top.left.socket").one("bind") + " " + design.of("top.right.socket").one("bind"),
        joined(design.of("top.fan").all("bind")));
    const std::vector<std::string> fanPairs = design.of("top.fan").all("pairs");
    expect("top.fan's pairs", "2", std::to_string(fanPairs.size()));
    for (std::size_t i = 0; i < fanPairs.size() && i < 2; ++i) {
        const std::string target = i == 0 ? "top.left" : "top.right";
        const Line& fanPair = design.of(fanPairs[i]);
        expect(fanPairs[i] + "'s initiator", "top.fan", fanPair.one("initiator"));
        expect(fanPairs[i] + "'s target", target + ".socket", fanPair.one("target"));
        expect(fanPairs[i] + "'s forward", design.of(target + ".socket").one("bind"),
               fanPair.one("forward"));
        expect(fanPairs[i] + "'s backward", design.of(target + ".socket_port_0").one("bind"),
               fanPair.one("backward"));
    }
    // A multi-passthrough target socket bound from two initiators: a pair
    // for each, its forward interface the binder the initiator is bound to.
    const std::vector<std::string> hubPairs = design.of("top.hub.in").all("pairs");
    expect("top.hub.in's pairs", "2", std::to_string(hubPairs.size()));
    for (std::size_t i = 0; i < hubPairs.size() && i < 2; ++i) {
        const std::string sender = i == 0 ? "top.sender_a.socket" : "top.sender_b.socket";
        const Line& hubPair = design.of(hubPairs[i]);
        expect(hubPairs[i] + "'s initiator", sender, hubPair.one("initiator"));
        expect(hubPairs[i] + "'s target", "top.hub.in", hubPair.one("target"));
        expect(hubPairs[i] + "'s forward", design.of(sender).one("bind"), hubPair.one("forward"));
        expect(hubPairs[i] + "'s backward", design.of(sender + "_export_0").one("bind"),
               hubPair.one("backward"));
    }
    expect(
        "the hub's two forward interfaces", "different",
        design.of("top.sender_a.socket").one("bind") == design.of("top.sender_b.socket").one("bind")
            ? "the same"
            : "different");

    // A socket's attribute: sub-kind 2, in the socket's list.
    const std::string attributeKey = design.of("top.memory.socket").one("attr");
    const Line& attribute = design.of(attributeKey);
    expect("the socket attribute's name", "latency", attribute.words.at(2));
    expect("its sub-kind", "2", attribute.one("sub"));
    expect("its parent", "top.memory.socket", attribute.one("parent"));
    expect("its data type", "i", attribute.one("dtype"));
    expect("its data address", hex(&top.memory.latency.value), attribute.one("data"));
}

// Where the run-time finds what it records of a signal or FIFO of any
// element type (design/ElementTypes.h): a signal's current value at the
// place of its writer policy, a FIFO's events and size.
void checkAnyElementType(const Top& top) {
    using namespace _jyx_telva_v2::runtime;
    // clang-format off
    const struct {
        const char* name;
        const sc_core::sc_signal_channel& signal;
        const void* value;
        int policy;  // 0 one writer, 1 many, 2 unchecked
    } signals[] = {
        {"top.wide",     top.wide,     &top.wide.read(),     0},
        {"top.narrow",   top.narrow,   &top.narrow.read(),   1},
        {"top.token",    top.token,    &top.token.read(),    2},
        {"top.letter",   top.letter,   &top.letter.read(),   0},
        {"top.lanes",    top.lanes,    &top.lanes.read(),    0},
        {"top.resolved", top.resolved, &top.resolved.read(), 1},
        {"top.rv",       top.rv,       &top.rv.read(),       1},
        {"top.clock",    top.clock,    &top.clock.read(),    0},
        {"top.value",    top.value,    &top.value.read(),    0},
    };
    // clang-format on
    for (const auto& signal : signals) {
        const void* places[kWriterPolicies];
        anyElementSignalValues(signal.signal, places);
        expect(std::string(signal.name) + "'s value", hex(signal.value),
               hex(places[signal.policy]));
    }
    const struct {
        const char* name;
        const sc_core::sc_object& fifo;
        const sc_core::sc_event* written;
        const sc_core::sc_event* read;
    } fifos[] = {
        {"top.packets", top.packets, &top.packets.data_written_event(),
         &top.packets.data_read_event()},
        {"top.numbers", top.numbers, &top.numbers.data_written_event(),
         &top.numbers.data_read_event()},
        {"top.tokens", top.tokens, &top.tokens.data_written_event(), &top.tokens.data_read_event()},
    };
    for (const auto& fifo : fifos) {
        expect(std::string(fifo.name) + "'s written event", hex(fifo.written),
               hex(fifoWrittenEventOf(fifo.fifo)));
        expect(std::string(fifo.name) + "'s read event", hex(fifo.read),
               hex(fifoReadEventOf(fifo.fifo)));
    }
    // Another channel has no FIFO events.
    expect("top.value's written event", hex(nullptr), hex(fifoWrittenEventOf(top.value)));
}

}  // namespace

int sc_main(int, char*[]) {
    sc_core::sc_report_handler::set_actions("/IEEE_Std_1666/deprecated", sc_core::SC_DO_NOTHING);
    _jyx_telva_v2::runtime::addElementType<Token>();
    _jyx_telva_v2::runtime::addInterfaceType<count_if>();
    Top top("top");
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    checkAnyElementType(top);
    const char* file = std::getenv("V2SimulationDesignDescription");
    const bool writer = sc_core::sc_find_object("telva_v2_design_writer") != nullptr;
    if (file == nullptr || file[0] == '\0') {
        expect("the run-time's module without a description", "absent",
               writer ? "present" : "absent");
    } else {
        expect("the run-time's module", "present", writer ? "present" : "absent");
        check(top, file);
    }
    if (faults == 0) std::printf("design_check: ok %d\n", checks);
    return faults == 0 ? 0 : 1;
}
