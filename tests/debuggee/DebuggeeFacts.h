// Test support over the real debugged program: the facts the harness wrote
// (harness.py describes the records), its memory dumps mapped at their
// original addresses, register contexts of its stops, a low memory arena
// for hand-made objects, and a Tcl interpreter whose debugger commands
// ("gdb_read_mem", "gdb_eval_silent", "::v2::compute_dwarf_expr_lambda",
// "::v2::compute_local_variable_lambda") answer from the same dumps
// (gdb_stand_in.tcl).
//
// In-memory evaluation reads the 32-bit address as host address, so every
// byte it reads must lie below 4 GiB in the test process, and below 2 GiB
// under AddressSanitizer, whose shadow memory starts there. The dumps and
// the arena are mapped with MAP_FIXED_NOREPLACE: a range already in use
// fails with a message naming it, never silently moves.
//
// Errors (missing facts, a malformed record, a clash) are thrown as
// std::runtime_error; the facts are read once per process.
#ifndef TESTS_DEBUGGEE_DEBUGGEEFACTS_H
#define TESTS_DEBUGGEE_DEBUGGEEFACTS_H

#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dwarf2/DwarfUtil.h"
#include "utl/String.h"

namespace debuggee {

// One line of facts.txt, split into words.
struct Record {
    std::vector<std::string> words;

    const std::string& kind() const { return words.at(0); }
    const std::string& name() const { return words.at(1); }
    // The word after the first word equal to `key`; throws when none.
    const std::string& after(const char* key) const;
    // A number ("0x" hexadecimal or decimal) / a byte string ("-" empty).
    uint32_t number(const char* key) const { return toNumber(after(key)); }
    _jyx_telva_utl::ByteBlock bytes(const char* key) const { return toBytes(after(key)); }
    bool has(const char* key) const;

    static uint32_t toNumber(const std::string& word);
    static _jyx_telva_utl::ByteBlock toBytes(const std::string& word);
};

// A stop of the program: its registers and the records written there.
struct Stop {
    std::string name;
    uint32_t pc = 0;
    uint32_t cfa = 0;
    uint32_t registers[9] = {};  // by DWARF number: eax ... edi, eip
    std::vector<Record> records;
};

class Facts {
  public:
    // The -O0 run and the -O2 run, their dumps mapped on first use (they
    // do not overlap).
    static const Facts& unoptimized();
    static const Facts& optimized();
    // The SystemC program's stop in its thread (sc_fixture.cc), its dumps
    // mapped on first use (they overlap neither of the others).
    static const Facts& systemc();
    // The facts file of the SystemC run, for memory images.
    static std::string systemcFactsFile();

    // Records outside any stop (and of the first stop), by kind.
    std::vector<Record> all(const char* kind) const;
    // The record of `kind` whose second word is `name`; throws when none.
    const Record& one(const char* kind, const char* name) const;
    // gdb's text of the record "print FORMAT EXPRESSION TEXT" (its words
    // joined by single blanks); throws when there is none.
    std::string printed(const std::string& format, const std::string& expression) const;
    // The elements of a container, in order.
    std::vector<uint32_t> elements(const char* container) const;

    std::string directory;
    std::vector<Record> records;  // every record, in file order
    std::vector<Stop> stops;

  private:
    explicit Facts(const std::string& directory);
    // Read once per process, never freed: the dumps stay mapped.
    static const Facts* loadAndMap(const std::string& directory);
};

// Maps every "dump" of the facts at its address (once per process).
void mapDumps(const Facts& facts);

// The registers of one stop, as the run-time support would give them.
class StopRegisters : public _jyx_telva_dwarf2::calculator::RegisterContext {
  public:
    explicit StopRegisters(const Stop& stop) : stop(stop) {}
    uint32_t getPC() const override { return stop.pc; }
    uint32_t getRegister(uint32_t regno) const override {
        return regno < 9 ? stop.registers[regno] : 0;
    }
    uint32_t getCFA() const override { return stop.cfa; }
    void release() override { ++releases; }

    int releases = 0;

  private:
    const Stop& stop;
};

// `bytes` of fresh zeroed memory at a low address, 16-byte aligned, from an
// arena of 64 MiB mapped once per process below 2 GiB. Never freed;
// resetArena() hands the same memory out again (tests call it between
// cases).
uint8_t* arenaAllocate(size_t bytes);
void resetArena();
// The 32-bit address of arena memory.
inline uint32_t address(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// A new interpreter (stubs set up, no Tk) made current through
// TclObject::initInterpreter; deleteInterpreter undoes both.
Tcl_Interp* newInterpreter();
void deleteInterpreter(Tcl_Interp* interp);
// Defines the stand-in debugger commands in `interp`, answering from the
// -O0 facts (or from the facts file given).
void loadStandIns(Tcl_Interp* interp, const std::string& facts = "");

}  // namespace debuggee

#endif  // TESTS_DEBUGGEE_DEBUGGEEFACTS_H
