// What the report tools share (see the header).
#include "telva-reports/ReportTools.h"

#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "analog_db/FileTable.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/TreeData.h"
#include "analog_db/format/TreeDescription.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "analog_db/read/TreeWalker.h"
#include "storage/filedb/FileDb.h"
#include "storage/zlib/WholeBufferZlib.h"
#include "tcl/TclObject.h"
#include "utl/FixedWidth.h"

namespace _jyx_telva_v2 {
namespace report_tools {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using analog_db::AnalogDatabase;
using analog_db::FileTable;
using analog_db::StoredBlockHead;
using analog_db::TreeData;
using analog_db::TreeDescription;

namespace {

// Opens a simulation directory's analysis database, lists its tracks and reads their stored items,
// with the number parsing, time conversion and buffered output the reports need. Run's constructor
// builds the sorted track list. ItemReader::read then checks a track's tree data and starts
// walkBlock at the root; it calls itself for the children, readBlock decompresses each block into
// its level's buffer, and leaf slots in the range go to the visitor. Range, remaining items,
// expected sizes and damage are members shared along the walk, so a reader runs one walk at a
// time. The first damage ends the track's walk and is reported to the database.
typedef unsigned __int128 Wide;

// Every factor is a power of ten. TimeFormatter relies on that when it takes the number of
// fraction digits from the unit.
const struct {
    const char* name;
    uint64_t femtoseconds;
} kUnits[] = {
    {"fs", 1},          {"ps", 1000},          {"ns", 1000000},
    {"us", 1000000000}, {"ms", 1000000000000}, {"s", 1000000000000000},
};

// The digits of `value` at `out`; the end.
char* writeWide(Wide value, char* out) {
    // Also the path for 0, for which the loop below would write no digit at all.
    if (value <= std::numeric_limits<uint64_t>::max())
        return std::to_chars(out, out + 24, uint64_t(value)).ptr;
    // The largest 128-bit value has 39 digits. They come lowest first and are copied out in
    // reverse.
    char digits[40];
    int n = 0;
    while (value != 0) {
        digits[n++] = char('0' + unsigned(value % 10));
        value /= 10;
    }
    while (n > 0) *out++ = digits[--n];
    return out;
}

}  // namespace

// ---- Command lines ---------------------------------------------------------------

bool unitFemtoseconds(const std::string& unit, uint64_t& femtoseconds) {
    // Names match exactly, case included. For an unknown name the caller's `femtoseconds` stays as
    // it was.
    for (const auto& u : kUnits)
        if (unit == u.name) {
            femtoseconds = u.femtoseconds;
            return true;
        }
    return false;
}

// Accepts plain decimal digits alone: "", "-1", "+5", " 5" and "0x10" are refused.
bool parseCount(const char* text, uint64_t& value) {
    if (text == nullptr || *text == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return false;
    auto result = std::from_chars(text, text + std::strlen(text), value);
    // Digits alone can still be too many: 18446744073709551616 is one past the range, so
    // from_chars reports an error and leaves `value` unchanged.
    return result.ec == std::errc() && *result.ptr == '\0';
}

// Keeps an error message on one line and short: control bytes become escapes such as \x0a, and
// after 160 bytes the text is cut and its full length given.
std::string quoted(const std::string& argument) {
    constexpr size_t kMost = 160;
    std::string text = "\"";
    for (size_t i = 0; i < argument.size() && i < kMost; ++i) {
        // Taken as unsigned, so that bytes from 0x80 up, as in UTF-8 names, are not negative and
        // mistaken for control characters.
        unsigned char c = static_cast<unsigned char>(argument[i]);
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        } else {
            text += char(c);
        }
    }
    text += "\"";
    if (argument.size() > kMost) text += "... (" + std::to_string(argument.size()) + " characters)";
    return text;
}

// ---- Output ---------------------------------------------------------------------

Output::Output(int fd) : fd(fd), buffer(new char[kBufferSize]) {}

// A failed write is dropped here, because an exception leaving a destructor ends the program. A
// caller that must know of it calls flush first.
Output::~Output() {
    try {
        flush();
    } catch (const InputError&) {
    }
    delete[] buffer;
}

// Text of any length is taken in pieces. A full buffer is flushed before the next copy, so `part`
// is at least 1 and the loop moves on.
void Output::write(const char* text, size_t n) {
    while (n > 0) {
        if (used == kBufferSize) flush();
        size_t part = std::min(n, kBufferSize - used);
        std::memcpy(buffer + used, text, part);
        used += part;
        text += part;
        n -= part;
    }
}

// write may take fewer bytes than offered, for instance on a pipe, so the loop goes on from `done`
// until the whole buffer is out.
void Output::flush() {
    size_t done = 0;
    while (done < used) {
        ssize_t n = ::write(fd, buffer + done, used - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 sets no errno and would repeat forever if retried; it is reported as EIO.
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            // The buffer is emptied before the throw, so the destructor's flush finds nothing and
            // does not try the failed write again.
            used = 0;
            throw InputError(std::string("cannot write the report: ") + std::strerror(error));
        }
        done += size_t(n);
    }
    used = 0;
}

// ---- Times -----------------------------------------------------------------------

TimeFormatter::TimeFormatter(uint64_t femtosecondsPerTick, uint64_t unitFemtoseconds)
    : resolution(femtosecondsPerTick == 0 ? 1 : femtosecondsPerTick),
      unit(unitFemtoseconds == 0 ? 1 : unitFemtoseconds),
      fastLimit(std::numeric_limits<uint64_t>::max() / resolution),
      digits(0) {
    // The number of decimals a fraction of the unit can have: 3 for a unit of 1000 fs, 0 for 1 fs.
    for (uint64_t u = unit; u >= 10; u /= 10) ++digits;
}

// Writes no ending zero byte and returns the end of the text. With ticks of 1000 fs and the unit
// ns, 1500 ticks are 1500000 fs: whole 1, fraction 500000, printed as "1.5".
char* TimeFormatter::format(uint64_t ticks, char* out) const {
    Wide whole, fraction;
    // fastLimit is the largest tick count whose product with the resolution fits 64 bits. Past it
    // the same sum is done in 128 bits, slower but as exact.
    if (ticks <= fastLimit) {
        uint64_t fs = ticks * resolution;
        whole = fs / unit;
        fraction = fs % unit;
    } else {
        Wide fs = Wide(ticks) * resolution;
        whole = fs / unit;
        fraction = fs % unit;
    }
    out = writeWide(whole, out);
    if (fraction != 0) {
        *out++ = '.';
        uint64_t f = uint64_t(fraction);
        char text[20];
        // Filled from the last digit back, which keeps leading zeros: a fraction of 5000 in a unit
        // of 1000000 gives "005000", and ".005" once the ending zeros are dropped.
        for (int i = digits - 1; i >= 0; --i) {
            text[i] = char('0' + f % 10);
            f /= 10;
        }
        int n = digits;
        while (n > 0 && text[n - 1] == '0') --n;
        std::memcpy(out, text, size_t(n));
        out += n;
    }
    return out;
}

std::string TimeFormatter::format(uint64_t ticks) const {
    char text[kMaxLength];
    return std::string(text, format(ticks, text));
}

// Rounds up: with 2000 fs a tick, 3 units of 1000 fs give (3000 + 1999) / 2000 = 2. The product is
// taken in 128 bits, and a result past 64 bits is held at the largest tick instead of wrapping to
// an early one.
uint64_t TimeFormatter::firstTickAtOrAfter(uint64_t count) const {
    Wide fs = Wide(count) * unit;
    Wide tick = (fs + resolution - 1) / resolution;
    return tick > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                       : uint64_t(tick);
}

// Rounds down, the counterpart of firstTickAtOrAfter: the same 3000 fs at 2000 fs a tick give tick
// 1.
uint64_t TimeFormatter::lastTickAtOrBefore(uint64_t count) const {
    Wide tick = Wide(count) * unit / resolution;
    return tick > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                       : uint64_t(tick);
}

// ---- Runs and tracks ---------------------------------------------------------------

bool Track::matches(const std::string& pattern) const {
    if (pattern.empty()) return true;
    // The pattern must match the whole name, and "*" also runs across dots: "top.*" matches
    // top.cpu.load.
    if (Tcl_StringMatch(name.c_str(), pattern.c_str())) return true;
    for (const std::string& shown : shownAs)
        if (Tcl_StringMatch(shown.c_str(), pattern.c_str())) return true;
    return false;
}

// Null for a kind the tools cannot read. The kinds named here are the ones leafBlockSize has a
// size for.
const char* valueTypeName(int32_t valueKind) {
    switch (valueKind) {
        case 2:
            return "bool";
        case 5:
            return "int";
        case 6:
            return "double";
        case 10:
            return "unsigned";
        case 11:
            return "longlong";
        case 12:
            return "ulonglong";
        case 23:
            return "longdouble";
        default:
            return nullptr;
    }
}

std::string Track::kindText() const {
    if (socket) return "socket";
    const char* type = valueTypeName(valueKind);
    return type != nullptr ? std::string("attribute ") + type
                           : "attribute (value kind " + std::to_string(valueKind) + ")";
}

std::string Track::title() const {
    std::string text = name;
    if (!shownAs.empty()) {
        text += " (";
        for (size_t i = 0; i < shownAs.size(); ++i) {
            if (i != 0) text += ", ";
            text += shownAs[i];
        }
        text += ")";
    }
    return text;
}

namespace {

// A descriptor's elements joined by ".".
std::string dottedName(const String& descriptor) {
    TclObject list(descriptor.c_str());
    int n = list.getElementCount();
    // A descriptor that yields no elements is shown as it stands. Otherwise the list quoting goes:
    // "top {my cpu} load" becomes "top.my cpu.load".
    if (n <= 0) return descriptor.c_str();
    std::string name;
    for (int i = 0; i < n; ++i) {
        if (i != 0) name += '.';
        name += list.getElement(i).getString("");
    }
    return name;
}

}  // namespace

// The directory and the file are checked before the open, so that each cause gets its own message;
// an InputError is thrown for the first that fails.
Run::Run(const std::string& directory) : dir(directory) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct stat info;
    if (dir.empty() || stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw InputError("no such directory: " + quoted(directory));
    std::string file = databaseFile();
    if (stat(file.c_str(), &info) != 0)
        throw InputError("no analysis database in " + quoted(dir) + " (no file \"" +
                         AnalogDatabase::kDatabaseFileName + "\")");
    // A FIFO would make the open wait for a writer.
    if (!S_ISREG(info.st_mode)) throw InputError(quoted(file) + " is not a regular file");
    String error;
    db = FileTable::createAnalogInDatabase(file.c_str(), &error);
    if (db == nullptr)
        throw InputError(error.isNull() ? quoted(file) + ": not a valid analysis database"
                                        : std::string(error.c_str()));

    const analog_db::TreeHeaderTable* table = db->getTreeHeaderTable();
    std::map<std::string, std::string> links;  // link descriptor to target
    std::map<std::string, size_t> byDescriptor;
    for (const auto& entry : table->getEntries()) {
        // An entry without a record describes nothing that could be listed.
        if (entry.second.recordAddress == 0) continue;
        auto record = table->getRecord(entry.first, db);
        if (!record) continue;
        TreeDescription description = record->getDescription(db);
        if (description.type == TreeDescription::kAttributeTree ||
            description.type == TreeDescription::kSocketTree) {
            Track track;
            track.descriptor = entry.first;
            track.name = dottedName(entry.first);
            track.socket = description.type == TreeDescription::kSocketTree;
            track.valueKind = description.kind;
            track.recordAddress = entry.second.recordAddress;
            // An index into `all`, good until the list is sorted at the end. The links must be
            // resolved before that.
            byDescriptor[entry.first.c_str()] = all.size();
            all.push_back(track);
        } else if (description.type == TreeDescription::kLinkRecord) {
            String target = description.getLinkDescriptorString();
            if (!target.isNull()) links[entry.first.c_str()] = target.c_str();
        }
    }
    // Each link shows the tree it leads to, through at most as many links as
    // the table follows.
    for (const auto& link : links) {
        std::string target = link.second;
        // The bound ends a chain of links that leads back to itself. Its last target is a link and
        // not a tree, so such links are shown nowhere.
        for (unsigned step = 0; step < analog_db::TreeHeaderTable::kMaxLinkSteps; ++step) {
            auto next = links.find(target);
            if (next == links.end()) break;
            target = next->second;
        }
        // A link whose target is not among the listed tracks is left out without a message.
        auto tree = byDescriptor.find(target);
        if (tree != byDescriptor.end())
            all[tree->second].shownAs.push_back(dottedName(String(link.first.c_str())));
    }
    for (Track& track : all) std::sort(track.shownAs.begin(), track.shownAs.end());
    // Puts the tracks in the order the report prints them. From here on the indexes in
    // byDescriptor no longer hold.
    std::sort(all.begin(), all.end(),
              [](const Track& a, const Track& b) { return a.name < b.name; });
}

// The run owns the database, so whatever reads through database() must be done before the run
// goes; dumpEvents declares its reader after the run for that order.
Run::~Run() {
    if (db != nullptr) FileTable::freeAnalogDatabase(db);
}

std::string Run::databaseFile() const { return dir + "/" + AnalogDatabase::kDatabaseFileName; }

uint64_t Run::resolution() const {
    long double r = db->getTimeResolution();
    // Written as a negated comparison so that a NaN is caught too. The upper limit keeps the value
    // within what llround can return. Anything outside counts as 1 fs a tick.
    if (!(r >= 1) || r > 1e18L) return 1;
    return uint64_t(std::llround(r));
}

std::string Run::defaultUnit() const {
    String unit = db->getDefaultTimeUnit();
    uint64_t fs;
    // A stored unit counts just when the table knows it, so callers can look up the answer without
    // a check of their own.
    if (!unit.isNull() && unitFemtoseconds(unit.c_str(), fs)) return unit.c_str();
    return "ns";
}

// ---- Stored items ---------------------------------------------------------------

uint32_t leafBlockSize(const Track& track) {
    using namespace analog_db;
    // Socket tracks share one layout, so their value kind is not looked at.
    if (track.socket) return SocketTrack::SocketPrimaryData::kSize;
    switch (track.valueKind) {
        case 2:
            return AttributeTrack<AttributeTreeParams<bool>>::AttributePrimaryData::kSize;
        case 5:
            return AttributeTrack<AttributeTreeParams<int>>::AttributePrimaryData::kSize;
        case 6:
            return AttributeTrack<AttributeTreeParams<double>>::AttributePrimaryData::kSize;
        case 10:
            return AttributeTrack<AttributeTreeParams<unsigned int>>::AttributePrimaryData::kSize;
        case 11:
            return AttributeTrack<AttributeTreeParams<long long>>::AttributePrimaryData::kSize;
        case 12:
            return AttributeTrack<
                AttributeTreeParams<unsigned long long>>::AttributePrimaryData::kSize;
        case 23:
            return AttributeTrack<AttributeTreeParams<long double>>::AttributePrimaryData::kSize;
        default:
            // No layout for this kind. readTrack turns such a track away before the size would be
            // used.
            return 0;
    }
}

// One buffer for each level from 0 to kMaxLevels: a parent's block must stay intact while its
// children are read.
ItemReader::ItemReader(AnalogDatabase& database)
    : db(database), buffers(analog_db::TreeWalker::kMaxLevels + 1) {}

// Answers false for a damaged track, with `damage` filled; items handed to the visitor before the
// damage was met stay delivered. No items, or none in the range, is a success.
bool ItemReader::read(const Track& track, uint32_t leafSize, uint64_t rangeFrom, uint64_t rangeTo,
                      Visitor& v, AnalogDatabase::Damage& damage) {
    damageOffset = 0;
    damageReason.clear();
    AnalogDatabase::Damage known;
    if (db.getTrackDamage(track.descriptor, &known)) {
        // Found damaged when the database was opened (its tree data could
        // not be copied, its tree not completed: the copy then names no
        // tree data) or by an earlier read.
        damage = known;
        return false;
    }
    Result result = Continue;
    uint64_t itemCount = 0;
    auto record = db.getTreeHeaderTable()->getRecord(track.descriptor, &db);
    // The decltype expression just makes an empty pointer of the same type for the case without a
    // record.
    auto data = record ? record->getTreeData(&db) : decltype(record->getTreeData(&db))();
    if (!data) {
        // A tree that was never traced has no tree data: no items.
        if (record && record->getTreeDataOffset() == 0) return true;
        result = damaged(0, "its tree data cannot be read");
    } else {
        itemCount = data->getItemCount();
    }
    // The walk indexes buffers by level and sizes its output by these fields, so they are checked
    // before the first block is read. A tree without items needs no root and skips the checks.
    if (result == Continue && itemCount != 0) {
        if (data->getRootAddress() == 0)
            result = damaged(0, "it has items but no root block");
        else if (data->getRootLevel() > analog_db::TreeWalker::kMaxLevels)
            result = damaged(data->getRootAddress(),
                             "its root block is at level " + std::to_string(data->getRootLevel()));
        else if (data->getLeafPrimarySize() != leafSize)
            result =
                damaged(0, "its leaf blocks have " + std::to_string(data->getLeafPrimarySize()) +
                               " bytes, not the " + std::to_string(leafSize) + " of its kind (" +
                               track.kindText() + ")");
        else if (data->getInternalPrimarySize() == 0 ||
                 data->getInternalPrimarySize() > analog_db::TreeWalker::kLargestStoredBlock)
            result = damaged(0, "its internal blocks have " +
                                    std::to_string(data->getInternalPrimarySize()) + " bytes");
        else if (data->getRootKind() != int32_t(data->getRootLevel() == 0
                                                    ? data->getLeafBlockKind()
                                                    : data->getInternalBlockKind()))
            result = damaged(data->getRootAddress(), "its root block's kind " +
                                                         std::to_string(data->getRootKind()) +
                                                         " is not the tree's for its level");
        // A tree that begins after the range is not walked at all, and so its item count is not
        // checked either.
        if (result == Continue && data->getFirstTime() <= rangeTo) {
            visitor = &v;
            from = rangeFrom;
            to = rangeTo;
            itemsLeft = data->getItemCount();
            // In `sizes` and `kinds`, index 0 is for leaf blocks and index 1 for the internal
            // blocks of every level above.
            sizes[0] = leafSize;
            sizes[1] = data->getInternalPrimarySize();
            kinds[0] = data->getLeafBlockKind();
            kinds[1] = data->getInternalBlockKind();
            nodeKind = data->getNodeKind();
            skipped = false;
            result = walkBlock(data->getRootAddress(), data->getRootLevel(), data->getFirstTime());
            visitor = nullptr;
            // A walk through every block meets every item the tree holds.
            if (result == Continue && !skipped && itemsLeft != 0)
                result = damaged(data->getRootAddress(),
                                 "its blocks hold " + std::to_string(itemCount - itemsLeft) +
                                     " items, not the tree's " + std::to_string(itemCount));
        }
    }
    // Done, the early end past the range, is as good as Continue here.
    if (result != Damaged) return true;
    // Lets a later read of the same track stop at getTrackDamage instead of walking into the
    // damage again.
    db.reportDamage(track.descriptor, damageOffset, String(damageReason.c_str()));
    damage.descriptor = track.descriptor;
    // An address with the memory bit is no place in the file, so 0 is given instead.
    damage.offset = (damageOffset & FileDbFileMapping::kMemoryBit) != 0 ? 0 : damageOffset;
    damage.reason = String(damageReason.c_str());
    return false;
}

// Returns Damaged so that a check can note the reason and leave in one statement.
ItemReader::Result ItemReader::damaged(uint64_t address, const std::string& reason) {
    damageOffset = address;
    damageReason = reason;
    return Damaged;
}

// Leaves the decompressed block in buffers[level] and returns its item count, which is at least 1;
// 0 means damage, already noted through `bad`.
unsigned ItemReader::readBlock(uint64_t address, unsigned level) {
    auto bad = [&](const std::string& reason) {
        damaged(address, reason);
        return 0u;
    };
    const unsigned char* bytes = nullptr;
    uint32_t length = 0;
    // Declared outside the branch because `bytes` points into it and is still read by the
    // decompression below.
    _jyx_telva_utl::filedb::FileDbByteBlockPointer held;
    if ((address & FileDbFileMapping::kMemoryBit) != 0) {
        // A block of a tree completed at the open, in memory.
        held = _jyx_telva_utl::filedb::FileDbByteBlockPointer(&db, address);
        if (!held) return bad("its block cannot be read");
        bytes = held.getBytes();
        length = held.getLength();
    } else {
        // A byte-block record: a 32-bit length, then the compressed bytes.
        unsigned char head[4];
        if (db.rawRead(address, head, 4) != 4)
            return bad("its block lies past the end of the file");
        length = _jyx_telva_utl::fixed_width::load<uint32_t>(head);
        // Checked before the buffer grows, since a damaged length could otherwise ask for up to 4
        // GiB.
        if (length == 0 || length > analog_db::TreeWalker::kLargestRecord)
            return bad("its block record has " + std::to_string(length) + " bytes");
        // The record buffer just grows and serves all levels in turn: the compressed bytes are not
        // needed once decompressed.
        if (record.size() < length) record.resize(length);
        if (db.rawRead(address + 4, record.data(), length) != length)
            return bad("its block lies past the end of the file");
        bytes = record.data();
    }
    const bool leaf = level == 0;
    uint32_t expected = sizes[leaf ? 0 : 1];
    std::vector<unsigned char>& out = buffers[level];
    // One byte more than expected, so that a block that is too long shows up as a wrong size
    // instead of just filling the buffer.
    if (out.size() < size_t(expected) + 1) out.resize(size_t(expected) + 1);
    size_t produced = 0;
    if (!_jyx_telva_pure_zlib::inflateStreams(bytes, length, out.data(), out.size(), produced) ||
        produced != expected)
        return bad(std::string("its ") + (leaf ? "leaf" : "internal") +
                   " block does not decompress to " + std::to_string(expected) + " bytes");
    unsigned n = StoredBlockHead::getItemCount(out.data());
    // walkBlock keeps one start time a slot in an array of kMaxItems, so a larger count must not
    // get through; 0 is the sign for damage.
    if (n < 1 || n > analog_db::Details::kMaxItems)
        return bad("its block holds " + std::to_string(n) + " items");
    if (StoredBlockHead::getBlockClass(out.data()) != nodeKind)
        return bad("its block has the node kind " +
                   std::to_string(StoredBlockHead::getBlockClass(out.data())) +
                   ", not the tree's " + std::to_string(nodeKind));
    return n;
}

// Walks the subtree at `address`, whose first item starts at `start`. Continue means go on with
// the next sibling, Done that the range's end is passed. Each call goes one level down, so the
// recursion ends at the leaves whatever addresses the blocks hold.
ItemReader::Result ItemReader::walkBlock(uint64_t address, unsigned level, uint64_t start) {
    unsigned n = readBlock(address, level);
    if (n == 0) return Damaged;
    const unsigned char* block = buffers[level].data();
    // Slot j starts where the slots before it end; the last slot's length is
    // not stored (its parent's covers it).
    uint64_t times[analog_db::Details::kMaxItems];
    // With a start of 100 and stored lengths 10, 0 and 30, four slots start at 100, 110, 110 and
    // 140. Lengths are unsigned and the sum is checked before it is made, so the times never fall,
    // as the binary searches below require.
    uint64_t t = start;
    for (unsigned j = 0; j < n; ++j) {
        times[j] = t;
        if (j + 1 < n) {
            uint64_t length = StoredBlockHead::getTimeLength(block, j);
            if (length > std::numeric_limits<uint64_t>::max() - t)
                return damaged(address, "its block's times run past 2^64");
            t += length;
        }
    }
    if (level == 0) {
        if (n > itemsLeft) return damaged(address, "its blocks hold more items than the tree");
        // The whole block counts, slots outside the range too, because the total is compared with
        // the tree's own count.
        itemsLeft -= n;
        // For starts 100, 110, 110 and 140 and the range 110 to 120, first is 1 and last is 3:
        // slots 1 and 2. An item that starts before the range is not picked, even if it lasts into
        // it.
        unsigned first = unsigned(std::lower_bound(times, times + n, from) - times);
        unsigned last = unsigned(std::upper_bound(times, times + n, to) - times);
        if (first < last) visitor->items(block, first, last, times);
        // A slot past the range's end means that all later blocks lie past it too, so Done stops
        // the whole walk, not just this block.
        if (last < n) {
            skipped = true;
            return Done;
        }
        return Continue;
    }
    // The kind of every child block: the tree's kind for the level below.
    uint32_t childKind = _jyx_telva_utl::fixed_width::load<uint32_t>(
        block + analog_db::StoredInternalFrame::kChildClassOffset);
    // Children of level 1 are leaves, those of higher levels internal blocks; readBlock expects
    // their size by the same rule.
    if (childKind != kinds[level == 1 ? 0 : 1])
        return damaged(address, "its block's children are of kind " + std::to_string(childKind) +
                                    ", not the tree's " +
                                    std::to_string(kinds[level == 1 ? 0 : 1]));
    for (unsigned j = 0; j < n; ++j) {
        if (times[j] > to) {
            skipped = true;
            return Done;
        }
        // Child j's items lie in [times[j], times[j + 1]].
        if (j + 1 < n && times[j + 1] < from) {
            // Some items now go uncounted, so read must not compare the total.
            skipped = true;
            continue;
        }
        uint64_t child = _jyx_telva_utl::fixed_width::load<uint64_t>(
            block + analog_db::StoredInternalFrame::kChildAddressOffset + 8 * j);
        // A child's start comes from its parent's slot times. The call overwrites buffers of lower
        // levels alone, so `block` stays valid for the next child.
        Result r = walkBlock(child, level - 1, times[j]);
        // Done and Damaged both pass up through every level and end the walk.
        if (r != Continue) return r;
    }
    return Continue;
}

}  // namespace report_tools
}  // namespace _jyx_telva_v2
