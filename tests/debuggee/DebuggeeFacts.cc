/*
 * Turns the text of facts.txt into word-split records, groups them by program stop, and supplies
 * the memory and Tcl interpreters that tests use with them. The Facts constructor does all the
 * parsing, and the lookups afterwards are linear scans over the stored records that convert words
 * to numbers only when asked. Each accessor for a run parses its directory and then maps the dumps
 * before it hands out a reference. The arena keeps its own file-local state, shared by allocation
 * and reset.
 */
#include "DebuggeeFacts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "debuggee/MemoryImage.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace debuggee {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_v2::debuggee::MemoryImage;

// ---- Records ----------------------------------------------------------------------

const std::string& Record::after(const char* key) const {
    // Stops one word early, so a key in last place has no value and counts as absent. For "stop
    // main pc 0x10 cfa 0x20", the key "pc" gives "0x10".
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == key) return words[i + 1];
    }
    throw std::runtime_error(std::string("no \"") + key + "\" in facts record: " + kind());
}

bool Record::has(const char* key) const {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == key) return true;
    }
    return false;
}

uint32_t Record::toNumber(const std::string& word) {
    size_t used = 0;
    // Base 0 lets the prefix choose the radix: "0x10" is 16, "10" is 10, and a leading zero means
    // octal, so "010" is 8.
    unsigned long long value = std::stoull(word, &used, 0);
    // Comparing the consumed length rejects trailing text: "12zz" stops after 2 of 4 characters.
    if (used != word.size() || value > 0xFFFFFFFFull) {
        throw std::runtime_error("not a 32-bit number in facts: " + word);
    }
    return uint32_t(value);
}

ByteBlock Record::toBytes(const std::string& word) {
    // Splitting on blanks can't yield an empty word, so "-" stands for no bytes.
    if (word == "-") return ByteBlock();
    if (word.size() % 2 != 0) throw std::runtime_error("odd byte string in facts: " + word);
    std::vector<uint8_t> bytes;
    // Two hex digits make one byte, in text order: "0aff" becomes 0x0a, 0xff.
    for (size_t i = 0; i < word.size(); i += 2) {
        bytes.push_back(uint8_t(std::stoul(word.substr(i, 2), nullptr, 16)));
    }
    return ByteBlock(bytes.data(), unsigned(bytes.size()));
}

// ---- Facts ---------------------------------------------------------------------------

Facts::Facts(const std::string& dir) : directory(dir) {
    std::ifstream in(dir + "/facts.txt");
    if (!in) {
        throw std::runtime_error("no harness facts in " + dir +
                                 " (the CTest fixture debuggee.harness writes them)");
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream split(line);
        Record record;
        std::string word;
        while (split >> word) record.words.push_back(word);
        if (record.words.empty()) continue;
        // A stop line opens a new group, and the lines after it belong to that stop until the next
        // one.
        if (record.kind() == "stop") {
            Stop stop;
            stop.name = record.name();
            stop.pc = record.number("pc");
            stop.cfa = record.number("cfa");
            stops.push_back(stop);
        } else if (record.kind() == "reg" && !stops.empty()) {
            uint32_t number = Record::toNumber(record.words.at(1));
            // The bound protects the nine-entry array. A higher register number is dropped here,
            // but its line still reaches the full record list.
            if (number < 9) stops.back().registers[number] = Record::toNumber(record.words.at(2));
        } else if (!stops.empty()) {
            stops.back().records.push_back(record);
        }
        // Runs for each non-blank line, including the stop and reg lines that a stop's own list
        // leaves out.
        records.push_back(record);
    }
    if (records.empty()) throw std::runtime_error("empty harness facts in " + dir);
}

const Facts* Facts::loadAndMap(const std::string& dir) {
    auto* facts = new Facts(dir);
    mapDumps(*facts);
    return facts;
}

const Facts& Facts::unoptimized() {
    // Initialized on the first call only. If loading throws, the static stays unset and the next
    // call tries again. The macro must be a string literal, since it is joined to the suffix at
    // compile time.
    static const Facts* facts = loadAndMap(V2_DEBUGGEE_FACTS "/O0");
    return *facts;
}

const Facts& Facts::optimized() {
    static const Facts* facts = loadAndMap(V2_DEBUGGEE_FACTS "/O2");
    return *facts;
}

const Facts& Facts::systemc() {
    static const Facts* facts = loadAndMap(V2_DEBUGGEE_FACTS "/SC");
    return *facts;
}

std::string Facts::systemcFactsFile() { return V2_DEBUGGEE_FACTS "/SC/facts.txt"; }

std::vector<Record> Facts::all(const char* kind) const {
    std::vector<Record> found;
    for (const Record& r : records) {
        if (r.kind() == kind) found.push_back(r);
    }
    return found;
}

const Record& Facts::one(const char* kind, const char* name) const {
    for (const Record& r : records) {
        // The size test comes first because name() throws on a one-word record. The first match in
        // file order wins.
        if (r.kind() == kind && r.words.size() > 1 && r.name() == name) return r;
    }
    throw std::runtime_error(std::string("no facts record ") + kind + " " + name);
}

std::string Facts::printed(const std::string& format, const std::string& expression) const {
    for (const Record& r : records) {
        if (r.kind() == "print" && r.words.size() > 2 && r.words[1] == format &&
            r.words[2] == expression) {
            std::string text;
            // Words 0 to 2 are the kind, format and expression, so the text starts at word 3. Runs
            // of blanks in the original come back as one.
            for (size_t i = 3; i < r.words.size(); ++i) text += (i > 3 ? " " : "") + r.words[i];
            return text;
        }
    }
    throw std::runtime_error("no facts record print " + format + " " + expression);
}

std::vector<uint32_t> Facts::elements(const char* container) const {
    std::vector<uint32_t> found;
    for (const Record& r : records) {
        if (r.kind() == "element" && r.name() == container) {
            // Word 3 holds the value. A container without records gives an empty vector, not an
            // error.
            found.push_back(Record::toNumber(r.words.at(3)));
        }
    }
    return found;
}

void mapDumps(const Facts& facts) {
    try {
        MemoryImage::read(facts.directory + "/facts.txt").mapAtOriginalAddresses();
    } catch (_jyx_telva_utl::Exception* e) {
        // The library throws exceptions by pointer, so they are converted here to the type that
        // callers of this code expect.
        throw std::runtime_error(e->toString().c_str());
    }
}

// ---- Arena -----------------------------------------------------------------------------

namespace {
// The arena ends at 0x24000000 (0x20000000 plus 64 MiB), so its addresses fit in 32 bits and stay
// below 2 GiB.
const uint32_t kArenaStart = 0x20000000;
const size_t kArenaSize = 64u << 20;
uint8_t* arenaBase = nullptr;
size_t arenaUsed = 0;
// End of the memory handed out since the last reset, which is as far as resetArena has to clear.
size_t arenaHighWater = 0;
}  // namespace

uint8_t* arenaAllocate(size_t bytes) {
    if (arenaBase == nullptr) {
        try {
            arenaBase = static_cast<uint8_t*>(
                _jyx_telva_v2::debuggee::mapFreshMemory(kArenaStart, kArenaSize, "the test arena"));
        } catch (_jyx_telva_utl::Exception* e) {
            throw std::runtime_error(e->toString().c_str());
        }
    }
    // Rounds up to a multiple of 16: with 20 bytes used, the next block starts at 32.
    size_t start = (arenaUsed + 15) & ~size_t(15);
    // Checked before arenaUsed moves, so a refused request leaves the arena as it was.
    if (start + bytes > kArenaSize) throw std::runtime_error("the test arena is full");
    arenaUsed = start + bytes;
    if (arenaUsed > arenaHighWater) arenaHighWater = arenaUsed;
    return arenaBase + start;
}

void resetArena() {
    // Must run before the high-water mark is zeroed. Blocks handed out earlier are reused
    // afterwards, so pointers to them must not outlive this call.
    if (arenaBase != nullptr) std::memset(arenaBase, 0, arenaHighWater);
    arenaUsed = 0;
    arenaHighWater = 0;
}

// ---- Interpreter ---------------------------------------------------------------------

Tcl_Interp* newInterpreter() {
    Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
    if (interp == nullptr) throw std::runtime_error("no Tcl 8.6 interpreter");
    return interp;
}

void loadStandIns(Tcl_Interp* interp, const std::string& facts) {
    // The braces keep Tcl from substituting "$" or "[" inside the paths.
    std::string script = std::string("source {") + V2_DEBUGGEE_SOURCE +
                         "/gdb_stand_in.tcl}; ::debuggee::load {" +
                         (facts.empty() ? V2_DEBUGGEE_FACTS "/O0" : facts) + "}";
    if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK) {
        throw std::runtime_error(std::string("the debugger stand-ins do not load: ") +
                                 Tcl_GetStringResult(interp));
    }
}

void deleteInterpreter(Tcl_Interp* interp) {
    // Clears the current interpreter first, so that TclObject is not left pointing at a deleted
    // one.
    TclObject::initInterpreter(nullptr);
    Tcl_DeleteInterp(interp);
}

}  // namespace debuggee
