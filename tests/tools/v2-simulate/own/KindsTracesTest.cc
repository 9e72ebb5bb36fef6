// The program of every kind a trace takes (programs/kinds.cc) under
// v2_simulate: signals of SystemC's data types of several widths (its
// fixed-point types among them) and of C++ scalars, ports bound to them and
// FIFOs of them record what the program records itself; a socket on either side of a TLM tracer, a
// tracer's own sockets and the tracer record the tracer's transactions, as many as the program
// counts; what the run-time cannot record is refused.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// A signal's record ("NAME T VALUE") and a FIFO's ("fill NAME T N"): the
// program's value texts by time, from its output.
typedef std::map<unsigned long long, std::string> Record;

// A value equal to the one before it is left out: a track shows no change
// there (a FIFO read and written in one delta cycle keeps its fill).
Record recordOf(const std::string& out, const std::string& prefix) {
    Record record;
    std::string last;
    for (const std::string& line : linesWith(out, prefix + " ")) {
        const std::string rest = line.substr(prefix.size() + 1);
        const size_t blank = rest.find(' ');
        if (blank == std::string::npos || rest.substr(blank + 1) == last) continue;
        last = rest.substr(blank + 1);
        record[std::strtoull(rest.c_str(), nullptr, 10)] = last;
    }
    return record;
}

std::string text(const Record& record) {
    std::string out;
    for (const auto& entry : record) out += std::to_string(entry.first) + ":" + entry.second + " ";
    return out;
}

// The hexadecimal bytes `hex` (most significant first) as a signed number
// of their width, in decimal.
std::string signedOfHex(const std::string& hex) {
    const unsigned long long raw = std::strtoull(hex.c_str(), nullptr, 16);
    const size_t bits = hex.size() * 4;
    if (bits == 0 || bits >= 64) return std::to_string(static_cast<long long>(raw));
    const unsigned long long sign = 1ULL << (bits - 1);
    return std::to_string(static_cast<long long>((raw ^ sign) - sign));
}

// A double's eight bytes (most significant first) as the program prints
// it (%.17g).
std::string doubleOfHex(const std::string& hex) {
    const unsigned long long raw = std::strtoull(hex.c_str(), nullptr, 16);
    double value;
    std::memcpy(&value, &raw, sizeof value);
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.17g", value);
    return printed;
}

// An sc_logic's recorded number (SystemC's 0, 1, Z, X) as its character.
std::string logicOfHex(const std::string& hex) {
    const unsigned long value = std::strtoul(hex.c_str(), nullptr, 16);
    return value < 4 ? std::string(1, "01ZX"[value]) : "?" + hex;
}

// How a track's dumped value reads as the program's text. A big signed
// integer's bit set carries one sign bit above its width
// (access/BigNumbers.h): the same number, compared without it.
enum class Reading { Bits, SignedBits, Logic, Number, Double, Character, Text };

std::string asProgramText(const std::string& value, Reading reading) {
    switch (reading) {
        case Reading::Bits:
            return value.compare(0, 5, "bits ") == 0 ? value.substr(5) : "(not bits) " + value;
        case Reading::SignedBits: {
            const std::string bits = asProgramText(value, Reading::Bits);
            return bits.size() >= 2 && bits[0] == bits[1] ? bits.substr(1) : bits;
        }
        case Reading::Logic:
            return value.compare(0, 6, "logic ") == 0 ? value.substr(6) : "(not logic) " + value;
        case Reading::Number:
            return signedOfHex(value);
        case Reading::Double:
            return doubleOfHex(value);
        case Reading::Character:
            return logicOfHex(value);
        case Reading::Text:
            return value.size() >= 7 && value.compare(0, 6, "text \"") == 0 && value.back() == '"'
                       ? value.substr(6, value.size() - 7)
                       : "(not text) " + value;
    }
    return value;
}

class KindsTracesTest : public OwnProgramTest {
  protected:
    KindsTracesTest() { binary = V2_KINDS_PROGRAM; }

    // The track `name`'s values as the program's texts, by time; the value
    // the trace took at its start (time 0, before the program wrote any)
    // left out.
    Record recorded(const std::string& name, Reading reading) {
        Record record;
        for (const Event& event : trackEvents(name))
            if (event.time > 0) record[event.time] = asProgramText(event.value, reading);
        return record;
    }

    // The item count of the analysis database's socket track "NAME BOTH @"
    // (`v2_analog_db query tracks`); -1 when it has none.
    long long transactionsOf(const std::string& pair) {
        const ProgramRun tracks =
            runProgram(std::string(V2_ANALOG_DB_TOOL) + " query tracks " + quote(run()));
        for (const std::string& line : linesWith(tracks.out, pair + " BOTH @\t")) {
            const size_t items = line.find(" items");
            const size_t tab = line.rfind('\t', items);
            if (items != std::string::npos && tab != std::string::npos)
                return std::atoll(line.c_str() + tab + 1);
        }
        return -1;
    }
};

// One run traces every kind (a signal of each type through itself, two
// through a port bound to it, both FIFOs, a socket on either side of a
// tracer, a tracer's own sockets and a tracer): the wave database holds
// each signal's and FIFO's changes as the program records them, the
// analysis database each tracer's transactions, as many as its initiator
// made; the tracer that nothing traced and the socket bound to no tracer
// recorded nothing.
TEST_F(KindsTracesTest, EveryKindRecordsWhatTheProgramRecords) {
    // clang-format off
    const struct {
        const char* traced;   // the path traced
        const char* signal;   // the signal it records (its track)
        Reading reading;
    } signals[] = {
        {"top.s_int5",       "s_int5",       Reading::Bits},
        {"top.s_int64",      "s_int64",      Reading::Bits},
        {"top.use.addr",     "s_uint12",     Reading::Bits},
        {"top.s_uint64",     "s_uint64",     Reading::Bits},
        {"top.s_bigint100",  "s_bigint100",  Reading::SignedBits},
        {"top.s_biguint65",  "s_biguint65",  Reading::Bits},
        {"top.s_bv8",        "s_bv8",        Reading::Bits},
        {"top.s_bv70",       "s_bv70",       Reading::Bits},
        {"top.s_lv4",        "s_lv4",        Reading::Logic},
        {"top.use.bits",     "s_lv40",       Reading::Logic},
        {"top.s_logic",      "s_logic",      Reading::Character},
        {"top.s_fixed16",    "s_fixed16",    Reading::Text},
        {"top.s_ufixed70",   "s_ufixed70",   Reading::Text},
        {"top.s_fixfast20",  "s_fixfast20",  Reading::Text},
        {"top.s_fxval",      "s_fxval",      Reading::Text},
        {"top.s_schar",      "s_schar",      Reading::Number},
        {"top.s_short",      "s_short",      Reading::Number},
        {"top.s_llong",      "s_llong",      Reading::Number},
        {"top.s_double",     "s_double",     Reading::Double},
        {"top.s_bool",       "s_bool",       Reading::Number},
    };
    const struct {
        const char* traced;    // the path traced: a socket, a tracer
        const char* pair;      // the tracer's pair in the analysis database
        const char* initiator; // whose transactions it records
    } sockets[] = {
        {"top.mem0.socket",               "top.tracer0=>", "cpu0"},  // the target's side
        {"top.cpu1.socket",               "top.tracer1=>", "cpu1"},  // the initiator's side
        {"top.tracer2.initiator_socket",  "top.tracer2=>", "cpu2"},  // the tracer's own
        {"top.tracer3.target_socket",     "top.tracer3=>", "cpu3"},
        {"top.tracer4",                   "top.tracer4=>", "cpu4"},  // the tracer
    };
    // clang-format on
    std::string commands = "set AccelerateAnalysis 1\n";
    for (const auto& s : signals) commands += std::string("trace ") + s.traced + "\n";
    commands += "trace top.bytes\ntrace top.lanes\n";
    for (const auto& s : sockets) commands += std::string("trace ") + s.traced + "\n";
    commands += "continue\n";
    const ProgramRun simulated = simulateKept(commands);
    ASSERT_EQ(simulated.status, 0) << simulated.out << simulated.err;
    ASSERT_EQ(linesWith(simulated.out, "end status 0").size(), 1u) << simulated.out;
    ASSERT_EQ(linesWith(simulated.out, "converted all ").size(), 1u) << simulated.out;
    // Nothing is refused or left unread on the way.
    EXPECT_EQ(simulated.err.find("telva: "), std::string::npos) << simulated.err;

    for (const auto& s : signals) {
        SCOPED_TRACE(s.traced);
        const Record expected = recordOf(simulated.out, s.signal);
        ASSERT_GE(expected.size(), 6u) << simulated.out;
        EXPECT_EQ(text(recorded(std::string("top.") + s.signal, s.reading)), text(expected));
    }
    for (const char* fifo : {"bytes", "lanes"}) {
        SCOPED_TRACE(fifo);
        const Record expected = recordOf(simulated.out, std::string("fill ") + fifo);
        ASSERT_GE(expected.size(), 6u) << simulated.out;
        EXPECT_EQ(text(recorded(std::string("top.") + fifo, Reading::Number)), text(expected));
    }
    for (const auto& s : sockets) {
        SCOPED_TRACE(s.traced);
        const std::vector<std::string> counted =
            linesWith(simulated.out, std::string("transactions ") + s.initiator + " ");
        ASSERT_EQ(counted.size(), 1u) << simulated.out;
        const long long made = std::atoll(counted[0].c_str() + counted[0].rfind(' ') + 1);
        ASSERT_GT(made, 10);
        EXPECT_EQ(transactionsOf(s.pair), made);
    }
    // The fifth initiator's neighbour without a tracer, and no tracer
    // traced for it.
    EXPECT_EQ(transactionsOf("top.dma.socket=>top.dmem.socket"), -1);
}

// `text` with the address of each fixed-point value's representation
// ("m_rep = 0x...") left out: it lies elsewhere in the tool's run and in
// plain gdb's.
std::string withoutRepresentation(std::string text) {
    const std::string member = "m_rep = 0x";
    for (size_t at = 0; (at = text.find(member, at)) != std::string::npos;) {
        at += member.size() - 2;
        size_t end = at + 2;
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        text.replace(at, end - at, "...");
    }
    return text;
}

// A fixed-point signal is watched as plain gdb prints its value at the same
// time: the representation (sc_fixed, sc_ufixed, sc_fxval: its words
// behind m_rep, its parameters), the double of a fast form.
TEST_F(KindsTracesTest, AFixedPointSignalIsWatchedAsGdbPrintsIt) {
    // clang-format off
    const struct {
        const char* path;
        const char* radix;
        const char* gdb;   // plain gdb's print of the same value
    } cases[] = {
        {"top.s_fixed16",    "d", "print $top->s_fixed16.m_cur_val"},
        {"top.s_ufixed70",   "x", "print/x $top->s_ufixed70.m_cur_val"},
        {"top.s_fixfast20",  "d", "print $top->s_fixfast20.m_cur_val"},
        {"top.s_fxval",      "d", "print $top->s_fxval.m_cur_val"},
    };
    // clang-format on
    // After the generator's third step (30 ns); plain gdb before its fourth.
    std::string commands = "run-for 35 ns\n";
    std::string script = "break sc_main\ncontinue\nset $top = &top\nbreak kinds.cc:" +
                         std::to_string(lineOf("gen step", V2_KINDS_SOURCE)) +
                         "\ncontinue\ncontinue\ncontinue\ncontinue\n";
    for (const auto& c : cases) {
        commands += std::string("watch ") + c.path + " " + c.radix + "\n";
        script += std::string(c.gdb) + "\n";
    }
    const ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb(script);
    const std::vector<std::string> expected = gdbValues(gdb.out);
    ASSERT_EQ(expected.size(), std::size(cases)) << gdb.out << gdb.err;
    EXPECT_NE(expected[2].find("m_val = 3.79644775390625"), std::string::npos) << expected[2];

    std::vector<std::string> printed;
    for (const std::string& line : testsupport::lines(run.out.substr(run.out.rfind("\nstop "))))
        if (!line.empty() && line.rfind("stop ", 0) != 0 && line.rfind("frame ", 0) != 0)
            printed.push_back(line);
    ASSERT_EQ(printed.size(), std::size(cases)) << run.out;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(withoutRepresentation(printed[i]), withoutRepresentation(expected[i]))
            << cases[i].path;
}

// A trace the run-time cannot record is refused, naming why, and the
// commands end there: a signal of a type of the program's own, a socket
// bound to no tracer (either side).
TEST_F(KindsTracesTest, WhatCannotBeRecordedIsRefused) {
    // clang-format off
    const struct {
        std::string path;
        std::string err;
    } cases[] = {
        {"top.s_pixel",     "top.s_pixel cannot be recorded: the run-time library records the "
                            "value of a signal of a SystemC data type or of a C++ scalar, and "
                            "Pixel is neither"},
        {"top.dmem.socket", "top.dmem.socket cannot be recorded: a socket's transactions are "
                            "recorded through a TLM tracer of the run-time library bound to it "
                            "(target/runtime/recording/TlmTracer.h), and it is bound to none"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramRun simulated = simulate("trace " + c.path + "\ncontinue\n");
        EXPECT_EQ(simulated.status, 1) << simulated.out << simulated.err;
        EXPECT_NE(simulated.err.find(":1: " + c.err + "\n"), std::string::npos) << simulated.err;
        EXPECT_EQ(simulated.out.find("traced "), std::string::npos) << simulated.out;
    }
}

}  // namespace
