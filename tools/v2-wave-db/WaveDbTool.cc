// v2_wave_db: prints a wave database (wave_db/DbLayout.h) as text: the
// header's fields, the tracks in creation order with each block's debug
// line, and, on request, every event as the reader hands it out.
//
//   v2_wave_db dump FILE [--track DESCRIPTOR] [--events]
//   v2_wave_db --help
//
// Files of either byte order are read. Exit status: 0 when the whole file is
// sound; 1 when it cannot be read or is damaged (what can be read is printed,
// then one line on standard error names the file and the byte position of
// the first damage); 2 for a wrong command line.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/ToolMain.h"
#include "utl/BitSet.h"
#include "utl/Exception.h"
#include "utl/LineReader.h"
#include "utl/OutputStream.h"
#include "utl/SystemIO.h"
#include "wave_db/DbBlocks.h"
#include "wave_db/DbDatabaseMapping.h"
#include "wave_db/DbInputIterator.h"
#include "wave_db/DbTrack.h"

namespace {

using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;
using _jyx_telva_utl::SystemIO;
using namespace _jyx_telva_v2::wave_db;
using impl::DbBlockView;
using impl::DbDamage;
using impl::DbDatabaseHeader;

// Walks a wave database from its header down to single events, printing and checking it on the
// way. The command line is parsed by run, which passes file, track and events flag to dump; dump
// accepts only a regular file and builds a Dumper over it. The Dumper checks the header, collects
// the addresses of the track records, then prints each track and follows its chain of blocks. With
// events on, an iterator pushes the track's values into an EventPrinter, which shares the Dumper's
// read-only mapping to look up stored values. Track damage comes back as a DbDamage, and the first
// one found sets the exit status after the remaining tracks are printed.
const char kUsage[] =
    "Usage: v2_wave_db dump FILE [--track DESCRIPTOR] [--events]\n"
    "       v2_wave_db --help\n"
    "\n"
    "Prints the wave database FILE: the header's fields, then every track in\n"
    "creation order (or the one named by --track) with its record's fields\n"
    "and one line per block. --events adds the track's events as the reader\n"
    "hands them out, one a line: the time, then the value's bytes in database\n"
    "format (most significant first for integers), or \"unknown\"; a value the\n"
    "track keeps by reference as what it refers to: \"bits B...\" (a bit set,\n"
    "most significant bit first), \"logic L...\" (logic values 0, 1, Z, X, the\n"
    "most significant first) or \"text \\\"...\\\"\".\n"
    "Files written in the other byte order are read as well.\n"
    "\n"
    "Exit status 0 when the file is sound; 1 when it cannot be read or is\n"
    "damaged (one line on standard error names the byte position); 2 for a\n"
    "wrong command line.\n";

// Returns the exit code as well as printing, so a caller can leave with a single return statement.
int usageError(const char* what) {
    SystemIO::err() << "v2_wave_db: " << what << "\n" << kUsage;
    return _jyx_telva_v2::tools::kExitUsage;
}

int failure(const std::string& file, const std::string& message) {
    SystemIO::err() << _jyx_telva_utl::toolMessage("v2_wave_db", file, message).c_str() << "\n";
    return _jyx_telva_v2::tools::kExitFailure;
}

// A null String gives (none) without quotes, which keeps it apart from a present but empty text,
// shown as "". Quotes inside the text are not escaped.
std::string quoted(const String& text) {
    return text.isNull() ? std::string("(none)") : "\"" + std::string(text.c_str()) + "\"";
}

// All 64 bits set marks a value that is not there, so 0xffffffffffffffff prints as none while 0
// prints as 0.
std::string number(uint64_t value) {
    return value == ~uint64_t(0) ? std::string("none") : std::to_string(value);
}

// What a track's 8-byte values are, by its csc value kind (the traces'
// table, access/trace/Traceable.h): references to the file's stored bit
// sets (17, 18), logic-value sets (22) and texts (13), or the values
// themselves.
enum class Stored { None, Bits, Logic, Text };

// The size test comes first because a reference fills exactly 8 bytes, and EventPrinter::append
// reads 8 bytes for any kind but None. A track of kind 17 with a dataSize of 4 is therefore
// printed as plain hexadecimal.
Stored storedKindOf(const DbTrack& track) {
    if (track.dataSize != 8) return Stored::None;
    switch (track.cscValueKind) {
        case 17:
        case 18:
            return Stored::Bits;
        case 22:
            return Stored::Logic;
        case 13:
            return Stored::Text;
        default:
            return Stored::None;
    }
}

// Prints events one a line.
class EventPrinter : public DbEventConsumer {
  public:
    EventPrinter(OutputStream& out, uint32_t size, Stored stored, impl::DbDatabaseMapping& mapping)
        : out(out), size(size), stored(stored), mapping(mapping) {}
    // A null value pointer means the value is unknown at that time, so it has to be tested before
    // either branch below reads through the pointer.
    void append(int64_t time, const void* value) override {
        out << "    " << (long long)time << " ";
        if (value == nullptr) {
            out << "unknown\n";
            return;
        }
        if (stored != Stored::None) {
            // The reference in memory order (values come in database
            // format, wave_db/DbLayout.h).
            const unsigned char* format = static_cast<const unsigned char*>(value);
            unsigned char memory[8];
            // Turns the most-significant-first bytes around for a little-endian machine: a value
            // ending in 01 2c starts with 2c 01 in memory and loads as 300.
            for (int i = 0; i < 8; ++i) memory[i] = format[7 - i];
            int64_t word;
            // Copied instead of cast, since a byte array has no guaranteed alignment for an
            // int64_t.
            std::memcpy(&word, memory, sizeof word);
            out << referred(word).c_str() << "\n";
            return;
        }
        static const char digits[] = "0123456789abcdef";
        const unsigned char* bytes = static_cast<const unsigned char*>(value);
        std::string text;
        // Two digits a byte, high half first, in stored order: the bytes 01 2c print as 012c.
        for (uint32_t i = 0; i < size; ++i) {
            text += digits[bytes[i] >> 4];
            text += digits[bytes[i] & 15];
        }
        // A track whose values have no bytes still gets a visible mark, so the time is never left
        // alone on its line.
        out << (size == 0 ? "-" : text.c_str()) << "\n";
    }

  private:
    // The stored value the reference `word` names.
    std::string referred(int64_t word) {
        std::string text;
        if (stored == Stored::Bits) {
            const _jyx_telva_utl::BitSet set = mapping.fetchBitSet(word);
            const unsigned char* bits = set.getBits();
            // Counts down so that the highest bit is printed first; testing before the decrement
            // lets the unsigned index stop at 0, and an empty set prints no digits. Bit 9 of a set
            // of 10 is found in byte 1, shifted right by 1.
            for (unsigned i = set.getBitCount(); i-- > 0;)
                text += (bits[i / 8] >> (i % 8)) & 1 ? '1' : '0';
            return "bits " + text;
        }
        if (stored == Stored::Logic) {
            const _jyx_telva_utl::ScLogicSet set = mapping.fetchScLogicSet(word);
            // Same downward walk as for the bit sets: the value with the highest index comes
            // first.
            for (unsigned i = set.getValueCount(); i-- > 0;)
                text += _jyx_telva_utl::ScLogicSet::valueToChar(set.getValue(i));
            return "logic " + text;
        }
        String value;
        return "text " + (mapping.readString(word, value) ? quoted(value) : "(unreadable)");
    }

    OutputStream& out;
    uint32_t size;
    Stored stored;
    // Borrowed from the Dumper; the printer is a local of dumpTrack, so the mapping outlives it.
    impl::DbDatabaseMapping& mapping;
};

class Dumper {
  public:
    Dumper(const std::string& file, OutputStream& out)
        : file(file), out(out), mapping(file.c_str(), impl::FileDbAccess::ReadOnly) {}

    // Prints the whole file (or one track); 0, or 1 after the damage line.
    int run(const char* onlyTrack, bool events) {
        // Nothing else may be asked of the mapping before this test; a file that did not load has
        // only its load error to report.
        if (!mapping.isValid()) return failure(file, mapping.getLoadError().c_str());
        bool reverted = mapping.isReverted();
        auto header = mapping.getDatabaseHeader();
        if (!header)
            return damaged(DbDamage(DbDatabaseHeader::kAddress, "no whole database header"));
        // The magic text is tested before the version, so a foreign file is reported as not being
        // a wave database instead of as one of the wrong version.
        if (!header->hasMagicText())
            return damaged(DbDamage(DbDatabaseHeader::kAddress + DbDatabaseHeader::kMagicTextOffset,
                                    "not a wave database (no magic text)"));
        if (!header->hasVersionText())
            return damaged(
                DbDamage(DbDatabaseHeader::kAddress + DbDatabaseHeader::kVersionTextOffset,
                         "not a wave database of version 2.3.0"));
        out << "file " << file.c_str() << "\n";
        out << "byte order " << (reverted ? "reversed" : "native") << "\n";
        // The file database's word at 72: the database size at the last flush.
        out << "databaseSize "
            << (unsigned long long)impl::load64(header->bytes, DbDatabaseHeader::kHeaderSizeOffset,
                                                reverted)
            << "\n";
        out << "magic \"" << DbDatabaseHeader::kMagicText << "\" version \""
            << DbDatabaseHeader::kVersionText << "\"\n";
        out << "deltaMode " << int(header->getDeltaMode()) << " counterMode "
            << int(header->getCounterMode()) << " optionFlag3 " << int(header->getOptionFlag3())
            << " optionFlag4 " << int(header->getOptionFlag4()) << "\n";
        out << "lastTime " << number(header->getLastTime(reverted)).c_str() << " lastDelta "
            << number(header->getLastDelta(reverted)).c_str() << " eventCounter "
            << (unsigned long long)header->getEventCounter(reverted) << "\n";
        // Kept in a local because the header is released below, while the count is still compared
        // after the walk over the records.
        uint32_t trackCount = header->getTrackCount(reverted);
        out << "trackCount " << trackCount << " firstHandleChunk "
            << (unsigned long long)header->getFirstHandleChunk(reverted) << " lastHandleChunk "
            << (unsigned long long)header->getLastHandleChunk(reverted) << "\n";
        header.reset();

        struct Collect : _jyx_telva_utl::OutIterator<unsigned long long> {
            std::vector<uint64_t> records;
            void push(unsigned long long a) override { records.push_back(a); }
        } collect;
        // Records pushed before the walk meets damage stay in the list and are still printed; the
        // damage is held back until the end.
        DbDamage damage = mapping.walkHandles(collect);
        if (onlyTrack != nullptr) {
            auto record = mapping.getHandleByDescriptor(onlyTrack);
            if (!record) {
                // With a damaged record list the wanted track may lie beyond the damage, so the
                // damage is reported in preference to a missing track.
                if (damage.found()) return damaged(damage);
                return failure(file, std::string("no track \"") + onlyTrack + "\"");
            }
            // Replaces the whole list by the one record. The track count is not compared in this
            // case, as the check belongs to the other branch.
            collect.records.assign(1, record.getAddress());
        } else if (!damage.found() && collect.records.size() != trackCount) {
            damage = DbDamage(DbDatabaseHeader::kAddress + DbDatabaseHeader::kTrackCountOffset,
                              "the track count differs from the records");
        }
        for (size_t i = 0; i < collect.records.size(); ++i) {
            DbDamage trackDamage = dumpTrack(collect.records[i], events);
            // Only the first damage is kept, with the record walk ahead of the tracks; later
            // tracks are printed all the same.
            if (!damage.found() && trackDamage.found()) damage = trackDamage;
        }
        return damage.found() ? damaged(damage) : 0;
    }

  private:
    // Flushes the output first so that the dump appears ahead of the error line when both go to
    // the same place.
    int damaged(const DbDamage& damage) {
        out.flush();
        return failure(
            file, "damaged at byte offset " + std::to_string(damage.position) + ": " + damage.what);
    }

    // Prints one track: record, blocks and (when asked) events; the first
    // damage of its chain.
    DbDamage dumpTrack(uint64_t address, bool events) {
        auto record = mapping.getData<impl::DbHandle>(address);
        DbTrack track(record.get(), mapping.readingFlags);
        // The copy keeps the track number as stored; shown in this machine's
        // order.
        uint32_t trackNumber = record
                                   ? impl::load32(record->bytes, impl::DbHandle::kTrackNumberOffset,
                                                  track.readingFlags.byteSwapped)
                                   : 0;
        record.reset();
        DbDamage damage;
        // A string that names no readable record is damage, not "(none)".
        auto text = [&](uint64_t word, uint32_t offset, const char* unreadable) {
            String value;
            if (mapping.readString(int64_t(word), value)) return quoted(value);
            if (!damage.found()) damage = DbDamage(address + offset, unreadable);
            return std::string("(unreadable)");
        };
        // The strings made by text live until the end of this whole statement, which keeps the
        // c_str() pointers valid while they are written.
        out << "track " << (unsigned long long)address << " "
            << text(track.descriptorString, impl::DbHandle::kDescriptorStringOffset,
                    "the descriptor string cannot be read")
                   .c_str()
            << " name "
            << text(track.visibleName, impl::DbHandle::kVisibleNameOffset,
                    "the name string cannot be read")
                   .c_str()
            << " simpleName "
            << text(track.simpleVisibleName, impl::DbHandle::kSimpleVisibleNameOffset,
                    "the simple name string cannot be read")
                   .c_str()
            << " typeName "
            << text(track.typeVisibleName, impl::DbHandle::kTypeVisibleNameOffset,
                    "the type name string cannot be read")
                   .c_str()
            << " dataSize " << track.dataSize << " cscValueKind " << track.cscValueKind
            << " tlmKind " << track.tlmKind << " mustBeTracedWithParent "
            << track.mustBeTracedWithParent << " trackNumber " << trackNumber << "\n";
        // The first block has to store 0 as its previous block, so the link check below needs no
        // special case for it.
        uint64_t previous = 0;
        for (uint64_t block = track.firstBlock; block != 0;) {
            DbBlockView view;
            DbBlockView::Problem problem =
                view.load(&mapping, block, track.dataSize, track.readingFlags.byteSwapped);
            // A block that does not load soundly ends the walk, because its header cannot be
            // relied on for the next address.
            if (problem != DbBlockView::kSound) {
                damage = DbDamage(block, DbBlockView::describe(problem));
                break;
            }
            out << "  block " << (unsigned long long)block << " ";
            view.getHeader()->printForDebug(out, track.readingFlags.byteSwapped);
            // Both directions of the chain must agree: if block 4096 leads to block 8192, the
            // latter has to store 4096 as its previous block. The block's own line is already
            // printed by then.
            if (view.getStoredPrevBlock() != previous) {
                damage = DbDamage(block + impl::DbBlockHeader::kPrevBlockOffset,
                                  "previous block is not the one before it");
                break;
            }
            uint64_t next = view.getStoredNextBlock();
            // A stored address that the view answers with 0 is one it rejects. Requiring each next
            // block to lie further on in the file also keeps a circular chain from looping
            // forever.
            if (next != 0 && view.getNextAddress() == 0) {
                damage = DbDamage(block + impl::DbBlockHeader::kNextBlockOffset,
                                  "next block does not lie after its block");
                break;
            }
            previous = block;
            block = next;
        }
        if (events) {
            out << "  events\n";
            DbInputIterator it(&mapping, track);
            EventPrinter printer(out, track.dataSize, storedKindOf(track), mapping);
            // Hands over the event the iterator starts on; the loop then advances and prints in
            // one call, so its body stays empty.
            it.getEvent(printer);
            while (it.goNext(printer)) {
            }
        }
        return damage;
    }

    std::string file;
    OutputStream& out;
    impl::DbDatabaseMapping mapping;
};

int dump(const std::string& file, const char* track, bool events) {
    struct stat st;
    // Tested before the mapping is opened, so that a missing file gives the system's own message
    // and a directory or device is turned away.
    if (stat(file.c_str(), &st) != 0) return failure(file, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return failure(file, "not a regular file");
    OutputStream& out = SystemIO::out();
    try {
        // Built inside the try block, so an exception thrown while opening the file is reported
        // like one thrown during the dump.
        Dumper dumper(file, out);
        int status = dumper.run(track, events);
        out.flush();
        return status;
    } catch (_jyx_telva_utl::Exception* e) {
        // What was printed before the exception is written out ahead of the error line.
        out.flush();
        return failure(file, e->toOneLine().c_str());
    }
}

// The command has to come first, but file and options may follow in any order, and a repeated
// --track keeps the last descriptor. Help is recognised only as the sole argument; after dump it
// is an unknown option.
int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        SystemIO::out() << kUsage;
        SystemIO::out().flush();
        return 0;
    }
    if (args.empty() || args[0] != "dump") return usageError("expected the command dump");
    std::string file;
    const char* track = nullptr;
    bool events = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--events") {
            events = true;
        } else if (args[i] == "--track") {
            if (++i == args.size()) return usageError("--track needs a descriptor");
            // Since args begins at argv[1], args[i] is argv[i + 1]: in "dump FILE --track NAME",
            // NAME is args[3] and argv[4]. The descriptor is taken as it stands, even with a
            // leading dash.
            track = argv[i + 1];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usageError(("unknown option " + args[i]).c_str());
        } else if (file.empty()) {
            file = args[i];
        } else {
            return usageError("more than one file");
        }
    }
    if (file.empty()) return usageError("no file given");
    return dump(file, track, events);
}

}  // namespace

int main(int argc, char** argv) {
    return _jyx_telva_v2::tools::runTool("v2_wave_db", argc, argv, run);
}
