// v2_analog_db dump (formerly v2_db_dump): an analysis database file as
// text, for developers.
//
//   v2_analog_db dump FILE                    the header, the registry of
//                                             stored classes and every tree
//                                             header record with its tree data
//   v2_analog_db dump FILE --block ADDRESS    also one stored block: its items
//                                             (or children) in stored form and
//                                             the summaries of its inflated
//                                             nodes
//
// The file is read as it is stored: read-only, without the completion of
// partly written trees that the viewer applies, so a tree whose builder
// sleeps shows its builder's state. Layouts: analog_db/format/
// AnalogDatabaseHeader.h, TreeData.h and BlockLayout.h.
//
// A damaged file is read as far as it holds. Where the dump cannot go on (no
// file database, a header cut short, wrong magic words, a damaged registry,
// an unreadable block) it prints "stops: " and the reason, naming the byte
// offset, repeats the reason on standard error and exits with status 1;
// damage it can step over (a tree header list that ends early, a tree data
// record that cannot be read) is printed as "damaged: ..." in place, and the
// status is 1 at the end. A wrong command line gives status 2.
#include <cxxabi.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "analog_db/build/AttributeBuilders.h"
#include "analog_db/format/AnalogDatabaseHeader.h"
#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeData.h"
#include "common/ToolMain.h"
#include "flavor/FlavorRegistry.h"
#include "storage/filedb/FileDb.h"
#include "utl/Exception.h"
#include "v2-analog-db/Commands.h"

namespace {

using namespace _jyx_telva_v2::analog_db;
using _jyx_telva_flavor::FlavorClassRegistry;
using _jyx_telva_flavor::FlavorDataRegistry;
using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_flavor::InflatorRegistry;
using _jyx_telva_flavor::SpiceData;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbAccess;
using _jyx_telva_utl::filedb::FileDbByteBlockPointer;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;
using _jyx_telva_v2::analog_db_tool::Invocation;
// On some 64-bit platforms uint64_t is unsigned long, which does not match %llu, so 64-bit values
// are cast to this type before they are passed to printf.
typedef unsigned long long ull;

// How the command was called (Commands.h): the start of every message line
// and the command in the usage text.
Invocation invocation{"v2_db_dump", "v2_db_dump"};

// The usage text after its first line.
const char* const kUsageBody =
    "\n"
    "Prints an analysis database file as text: its header, its registry of\n"
    "stored classes and its tree header records with their tree data; with\n"
    "--block, also the stored block at byte offset ADDRESS with its items and\n"
    "the summaries of its nodes. Stops with status 1 where the file is\n"
    "damaged, saying where and why.\n";

// Called from the argument loop of dumpCommand, before a file is opened. It does not return, so
// its callers need no return after it.
[[noreturn]] void badUsage(const std::string& why) {
    std::fprintf(stderr, "%s: %s\nUsage: %s FILE [--block ADDRESS]\n%s", invocation.tool,
                 why.c_str(), invocation.usage, kUsageBody);
    std::exit(_jyx_telva_v2::tools::kExitUsage);
}

// Stops the dump at damage it cannot step over.
[[noreturn]] void stop(const std::string& reason) {
    // The reason goes to both streams: standard output shows how far the dump came, standard error
    // carries the tool's name for whoever runs it in a script.
    std::printf("stops: %s\n", reason.c_str());
    // Standard output may be buffered while standard error is not. Without this flush the message
    // could appear ahead of the dump lines that led to it when both go to one terminal or log.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", invocation.tool, reason.c_str());
    std::exit(_jyx_telva_v2::tools::kExitFailure);
}

// A std::string must not be built from a null pointer, so a null String becomes an empty text
// here. Callers can then test empty() or print the result with %s.
std::string text(const String& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

// A stored name (a mangled type) as the C++ type it names, without the
// program's namespaces ("-" for none).
std::string typeName(const String& stored) {
    if (stored.isNull()) return "-";
    int status = 0;
    // The demangler allocates its result with malloc and gives null on failure. The name is
    // therefore copied into a std::string before the buffer is released with free, which accepts
    // null too. A name that does not demangle is kept as it is stored.
    char* plain = abi::__cxa_demangle(stored.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && plain != nullptr ? plain : stored.c_str();
    std::free(plain);
    // The inner loop erases every occurrence, not just a leading one, because the namespaces also
    // turn up inside template arguments: "_jyx_telva_flavor::A<_jyx_telva_flavor::B>" becomes
    // "A<B>".
    for (const char* prefix : {"_jyx_telva_v2::analog_db::", "_jyx_telva_flavor::"})
        for (size_t at; (at = name.find(prefix)) != std::string::npos;)
            name.erase(at, std::strlen(prefix));
    return name;
}

// The layout of the blocks an inflator inflates: attribute blocks of the
// value type with mangling code `code`, socket blocks, or none of the
// format's.
struct Layout {
    // None stands for an inflator that layoutOf did not recognize. name() is then empty, which
    // kindName and registryOfClasses take as the sign to fall back to a class name, and
    // printTypedBlock returns false.
    enum Family { None, Attribute, Socket } family = None;
    bool leaf = false;
    char code = 0;

    // The code of a value type is a one-letter mangled type, so it can go through typeName like a
    // stored class name: 'd' comes out as "double", giving "attribute leaf blocks of double".
    std::string name() const {
        if (family == None) return "";
        std::string kind = leaf ? "leaf" : "internal";
        if (family == Socket) return "socket " + kind + " blocks";
        return "attribute " + kind + " blocks of " + typeName(String(std::string(1, code).c_str()));
    }
};

// Finds the layout by comparing the ID with the registered ID of every inflator the format has: a
// leaf and an internal one for each value type, then the socket pair. An ID that matches none
// leaves the default Layout, whose family is None.
Layout layoutOf(_jyx_telva_flavor::InflatorID inflator) {
    Layout layout;
    // The tag carries the value type at compile time. The return inside leaves just this call of
    // the lambda, so the search goes on with the next value type.
    forEachValueType([&](auto tag) {
        typedef typename decltype(tag)::Type T;
        typedef AttributeInflators<T> Inflators;
        bool leaf = inflator == InflatorRegistry::getClassID<typename Inflators::Leaf>();
        if (!leaf && inflator != InflatorRegistry::getClassID<typename Inflators::Internal>())
            return;
        layout.family = Layout::Attribute;
        layout.leaf = leaf;
        // The type itself cannot be returned from a run-time search, so its code is kept.
        // printTypedBlock later turns the code back into the type by the same walk over the value
        // types.
        layout.code = ValueType<T>::kCode;
    });
    if (inflator == InflatorRegistry::getClassID<SocketInflators::Leaf>() ||
        inflator == InflatorRegistry::getClassID<SocketInflators::Internal>()) {
        layout.family = Layout::Socket;
        layout.leaf = inflator == InflatorRegistry::getClassID<SocketInflators::Leaf>();
    }
    return layout;
}

// A NUL-terminated text of at most `width` bytes.
std::string fixedText(const unsigned char* bytes, size_t width) {
    // The width is tested before the byte is read, so a header field filled to its last byte, with
    // no NUL in it, is returned whole and nothing behind it is read.
    size_t n = 0;
    while (n < width && bytes[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

template <class V>
std::string valueText(V v) {
    // Values are widened to the largest type of their sort so that three formats serve all value
    // types; this also prints one-byte types as numbers, not characters. The longest integer text
    // is 20 characters, well within the buffer.
    char buffer[64];
    // The floating-point test has to come first: std::is_signed is true for floating-point types
    // as well, and a double of 0.75 taken by the second branch would print as 0.
    if constexpr (std::is_floating_point<V>::value)
        std::snprintf(buffer, sizeof buffer, "%.10Lg", static_cast<long double>(v));
    else if constexpr (std::is_signed<V>::value)
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
    else
        std::snprintf(buffer, sizeof buffer, "%llu", static_cast<ull>(v));
    return buffer;
}

// The blocks of the dumped file, inflated as the viewer inflates them.
class FileBlocks : public BlockSource {
  public:
    // Both arguments are kept as references, so the mapping and the registry must outlive this
    // object. Dump::block makes it as a local while the Dump owns both.
    FileBlocks(FileDbFileMapping& mapping, const FlavorRegistry& registry)
        : mapping(mapping), registry(registry) {}
    ByteBlock getInflatedBlock(uint64_t address, SpiceIndex s) override {
        FileDbByteBlockPointer record(&mapping, address);
        // An address without a byte-block record yields an empty block instead of ending the
        // process; Dump::block notices it by the null bytes of its view.
        if (!record) return ByteBlock();
        return BlockInflator::inflateStoredBlock(registry, s, record.getBytes(),
                                                 record.getLength());
    }

  private:
    FileDbFileMapping& mapping;
    const FlavorRegistry& registry;
};

// ---------------------------------------------------------------------------
// Summaries of the two track families

template <class T>
void printAttributeSummary(
    const char* lead,
    const typename AttributeTrack<AttributeTreeParams<T>>::AttributeInternalDataItem& item) {
    // The extremes have the tree's value type and go through valueText; sums and the item count
    // are long double and show ten significant digits, so a count of 12345678901 prints as
    // 1.23456789e+10.
    std::printf(
        "%ssum %.10Lg, integral %.10Lg, square integral %.10Lg, maximum %s, minimum %s, "
        "%.10Lg items\n",
        lead, item.valueSum, item.integral, item.squareIntegral, valueText(item.maximum).c_str(),
        valueText(item.minimum).c_str(), item.itemCount);
}

// Durations and counts are integers and print exactly, while sums and rates are long double and
// are rounded to ten significant digits. The caller's lead lets one line serve both the whole tree
// and a child.
void printSocketSummary(const char* lead, const SocketTrack::SocketInternalDataItem& item) {
    std::printf(
        "%sdurations %.10Lg, bytes %.10Lg, %.10Lg calls, busy %.10Lg, longest %llu, most "
        "in one call %u, peak byte rate %.10Lg, peak call rate %.10Lg\n",
        lead, item.durationSum, item.byteSum, item.itemCount, item.busySum,
        ull(item.maximumDuration), unsigned(item.maximumCount), item.maximumByteRate,
        item.maximumItemRate);
}

// The node summaries of an inflated block: each active node's left side and
// the losers of its contests (L: from the left child, R: from the right).
template <class T>
void printAttributeNodes(const unsigned char* b, unsigned n) {
    typedef typename AttributeTrack<AttributeTreeParams<T>>::AttributeBlockData Nodes;
    // Nodes are numbered from 1 and end before the first slot number. Which of them are in use
    // depends on the item count n, so the others are skipped: a partly filled block has no
    // meaningful summaries there.
    for (unsigned k = 1; k < Details::kFirstSlot; ++k) {
        if (!Details::isBlockNode(k, n)) continue;
        std::printf(
            "  node %u: left sum %.10Lg, integral %.10Lg, square integral %.10Lg, "
            "%.10Lg items; maximum loser %s (%c), minimum loser %s (%c)\n",
            k, Nodes::getValueSum(b, k), Nodes::getIntegral(b, k), Nodes::getSquareIntegral(b, k),
            Nodes::getItemCount(b, k), valueText(Nodes::getMaximumLoser(b, k)).c_str(),
            Nodes::isMaximumFromLeft(b, k) ? 'L' : 'R',
            valueText(Nodes::getMinimumLoser(b, k)).c_str(),
            Nodes::isMinimumFromLeft(b, k) ? 'L' : 'R');
    }
}

void printSocketNodes(const unsigned char* b, unsigned n) {
    typedef SocketTrack::SocketBlockData Nodes;
    for (unsigned k = 1; k < Details::kFirstSlot; ++k) {
        // The same walk as for attribute blocks. The four contests of a node are decided
        // separately, so one node can show L for the longest duration and R for a peak rate.
        if (!Details::isBlockNode(k, n)) continue;
        std::printf(
            "  node %u: left durations %.10Lg, bytes %.10Lg, %.10Lg calls, busy %.10Lg; "
            "losers: longest %llu (%c), peak byte rate %.10Lg (%c), peak call rate "
            "%.10Lg (%c), most in one call %u (%c)\n",
            k, Nodes::getDurationSum(b, k), Nodes::getByteSum(b, k), Nodes::getItemCount(b, k),
            Nodes::getBusySum(b, k), ull(Nodes::getMaximumDuration(b, k)),
            Nodes::isMaximumDurationFromLeft(b, k) ? 'L' : 'R', Nodes::getMaximumByteRate(b, k),
            Nodes::isMaximumByteRateFromLeft(b, k) ? 'L' : 'R', Nodes::getMaximumItemRate(b, k),
            Nodes::isMaximumItemRateFromLeft(b, k) ? 'L' : 'R',
            unsigned(Nodes::getMaximumCount(b, k)),
            Nodes::isMaximumCountFromLeft(b, k) ? 'L' : 'R');
    }
}

// Child addresses are an array of 8-byte values in the internal frame: child 3 is read 24 bytes
// behind the start of the array. There is no check here; the block must be an internal one and j
// below its item count.
uint64_t childAddress(const unsigned char* stored, unsigned j) {
    return stored::load<uint64_t>(stored + StoredInternalFrame::kChildAddressOffset + 8 * j);
}

// The items (or children) of a decompressed stored block and the summaries
// of its inflated nodes, by the block's layout; false for a layout none of
// the format's.
bool printTypedBlock(const Layout& layout, const unsigned char* stored, const unsigned char* b) {
    // The count comes from the file and bounds the loops below. Dump::block has by then checked
    // that it is at most Details::kMaxItems and that the stored length is exactly that of a leaf
    // or internal block.
    unsigned n = StoredBlockHead::getItemCount(stored);
    if (layout.family == Layout::Attribute) {
        forEachValueType([&](auto tag) {
            typedef typename decltype(tag)::Type T;
            typedef AttributeTrack<AttributeTreeParams<T>> Track;
            // The lambda is called for every value type, and all but the one with the layout's
            // code return here. This is how a code known at run time selects the templates for T.
            if (ValueType<T>::kCode != layout.code) return;
            for (unsigned j = 0; j < n; ++j) {
                uint64_t length = StoredBlockHead::getTimeLength(stored, j);
                if (layout.leaf) {
                    std::printf(
                        "  item %u: time length %llu, value %s\n", j, ull(length),
                        valueText(Track::AttributePrimaryData::getValue(stored, j)).c_str());
                } else {
                    std::printf("  child %u: time length %llu, block at %llu: ", j, ull(length),
                                ull(childAddress(stored, j)));
                    // The lead is empty because the printf before it has already begun the line
                    // with the child's number, length and address.
                    printAttributeSummary<T>(
                        "", Track::AttributeInternalPrimaryData::readSlot(stored, j));
                }
            }
            // Items are read from the stored form, but the node summaries exist in the inflated
            // form, so b is passed here and not stored.
            printAttributeNodes<T>(b, n);
        });
        return true;
    }
    if (layout.family != Layout::Socket) return false;
    typedef SocketTrack::SocketPrimaryData Calls;
    for (unsigned j = 0; j < n; ++j) {
        uint64_t length = StoredBlockHead::getTimeLength(stored, j);
        if (layout.leaf) {
            // A socket leaf keeps one array per field, not one record per call. For call 5 the
            // duration and busy time lie 40 bytes into their arrays, the byte count and count 20
            // bytes into theirs.
            std::printf(
                "  call %u: time length %llu, duration %llu, busy %llu, %u bytes, "
                "count %u\n",
                j, ull(length),
                ull(stored::load<uint64_t>(stored + Calls::kDurationOffset + 8 * j)),
                ull(stored::load<uint64_t>(stored + Calls::kBusyTimeOffset + 8 * j)),
                unsigned(stored::load<uint32_t>(stored + Calls::kByteCountOffset + 4 * j)),
                unsigned(stored::load<uint32_t>(stored + Calls::kCountOffset + 4 * j)));
        } else {
            std::printf("  child %u: time length %llu, block at %llu: ", j, ull(length),
                        ull(childAddress(stored, j)));
            printSocketSummary("", SocketTrack::SocketInternalPrimaryData::readSlot(stored, j));
        }
    }
    printSocketNodes(b, n);
    return true;
}

// ---------------------------------------------------------------------------
// The parts of the file

class Dump {
  public:
    explicit Dump(const std::string& path) : path(path) {}

    // The four steps must run in this order: header() opens the mapping and finds the header
    // record, registryOfClasses() needs both, treeHeaderRecords() needs the registry and fills
    // kindsByNode, and block() looks its node kind up there.
    void header();
    void registryOfClasses();
    void treeHeaderRecords();
    void block(uint64_t address);
    // The first damage stepped over; empty when none.
    const std::string& getFirstDamage() const { return firstDamage; }

  private:
    // Unlike stop(), this returns and the dump goes on. Every damage is printed in place, but the
    // first one is kept, and dumpCommand turns it into the exit status at the end.
    void damage(const std::string& what) {
        std::printf("  damaged: %s\n", what.c_str());
        if (firstDamage.empty()) firstDamage = what;
    }
    void treeData(const TreeHeader& record, const TreeDescription& description);
    template <class Item>
    bool loadSummary(const TreeData& data, Item& item);
    std::string kindName(uint32_t kind) const;

    // The block kinds of the trees met, by their node kind: a stored block
    // names only its node kind, its own kind follows from its size.
    struct TreeKinds {
        // The sizes are those of decompressed blocks. block() compares them with the length it got
        // from decompressing to tell a leaf from an internal block.
        uint32_t leafKind, leafSize, internalKind, internalSize;
    };

    std::string path;
    std::map<uint32_t, TreeKinds> kindsByNode;
    // The mapping is declared before the header record and the registry and is therefore destroyed
    // after them. Keep this order, since the header record points into the mapping.
    std::unique_ptr<FileDbFileMapping> mapping;
    FileDbPointer<AnalogDatabaseHeader> headerRecord;
    std::unique_ptr<FlavorRegistry> registry;
    std::string firstDamage;
};

void Dump::header() {
    // Read-only access keeps the dump from changing the file it describes.
    mapping.reset(new FileDbFileMapping(String(path.c_str()), FileDbAccess::ReadOnly));
    if (!mapping->isValid()) {
        std::string why = text(mapping->getLoadError());
        // The mapping's own error text is preferred as the more exact one; the general sentence
        // with the path is used when it gives none.
        stop(why.empty() ? "\"" + path + "\" cannot be opened as a file database" : why);
    }
    struct stat status;
    // The size is taken from the file system and not from the header, so the two can be compared
    // when a file was cut short. It is -1 if stat fails.
    std::printf("file \"%s\": %lld bytes%s\n", path.c_str(),
                ::stat(path.c_str(), &status) == 0 ? (long long)status.st_size : -1LL,
                mapping->readingFlags.byteSwapped ? ", written in the other byte order" : "");
    headerRecord = mapping->getData<AnalogDatabaseHeader>(AnalogDatabaseHeader::kAddress);
    if (!headerRecord) stop("the file is too short for its 600-byte header at byte offset 8");
    const AnalogDatabaseHeader& h = *headerRecord;
    // The identification and version are fixed-width fields that need not end in a NUL, so they
    // are read from the raw bytes by offset through fixedText.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&h);
    std::printf("header at byte offset 8:\n");
    std::printf("  file database: magic 0x%016llx, size %llu\n", ull(h.fileDbHeader.getMagic()),
                ull(h.fileDbHeader.getDatabaseSize()));
    std::printf("  identification \"%s\", version \"%s\"\n",
                fixedText(bytes + AnalogDatabaseHeader::kIdentificationOffset, 32).c_str(),
                fixedText(bytes + AnalogDatabaseHeader::kVersionOffset, 32).c_str());
    std::printf("  magic words 0x%08x 0x%08x\n",
                unsigned(h.get<uint32_t>(AnalogDatabaseHeader::kMagic1Offset)),
                unsigned(h.get<uint32_t>(AnalogDatabaseHeader::kMagic2Offset)));
    // The check comes after the identification and magic words are printed, so that a wrong file
    // still shows what it holds there. The fields below are read only once the magic words are
    // right.
    if (!h.isValid())
        stop("\"" + path +
             "\" is not an analysis database: its magic words at byte offset 576 are "
             "wrong");
    String unit = mapping->getString(int64_t(h.getTimeUnitAddress()));
    std::printf(
        "  run time %llu ticks, time resolution %llu fs per tick, default unit \"%s\", "
        "fastest clock %llu ps\n",
        ull(h.getRunTime()), ull(h.getTimeResolution()), text(unit).c_str(),
        ull(h.getFastestClock()));
    const TreeHeaderList::Head& list = h.getTreeHeaderList();
    std::printf("  registry at %llu; tree header list: %u records, chunks from %llu to %llu\n",
                ull(h.getRegistryAddress()), unsigned(list.getCount()), ull(list.getFirst()),
                ull(list.getLast()));
}

// Prefers the layout of the kind's inflator, since that says leaf or internal and the value type;
// otherwise it names the first class that is not none. The registry must have been read.
std::string Dump::kindName(uint32_t kind) const {
    const SpiceData* data = registry->getSpiceMap().find(SpiceIndex(kind));
    if (data == nullptr) return "(no such kind)";
    FlavorClassRegistry::ClassID cls;
    for (const auto& c : data->flavorClasses)
        if (!c.isNone()) {
            cls = c;
            break;
        }
    std::string layout = layoutOf(data->inflator).name();
    if (!layout.empty()) return layout;
    if (!cls.isNone()) return typeName(FlavorClassRegistry::getClassName(cls));
    return "no class";
}

void Dump::registryOfClasses() {
    try {
        registry.reset(headerRecord->readRegistry(mapping.get()));
    } catch (_jyx_telva_utl::Exception* e) {
        // The last message of the exception is the reason shown. Because stop() ends the process,
        // later steps can use the registry without testing it for null.
        stop(e->empty() ? "the registry of stored classes is damaged" : text(e->back()));
    }
    const auto& kinds = registry->getSpiceMap();
    std::printf("registry: %zu kinds\n", kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const SpiceData& kind = kinds[i];
        std::printf("  kind %zu: data size %u", i, unsigned(kind.dataSize));
        for (size_t b = 0; b < kind.flavorClasses.size(); ++b)
            if (!kind.flavorClasses[b].isNone())
                std::printf(
                    ", class %s",
                    typeName(FlavorClassRegistry::getClassName(kind.flavorClasses[b])).c_str());
        // The position in dataOffsets is the ID of the data class and the value is that class's
        // offset within the kind's data. Classes the kind does not have are marked with kNoOffset
        // and left out.
        for (size_t d = 0; d < kind.dataOffsets.size(); ++d)
            if (kind.dataOffsets[d] != SpiceData::kNoOffset)
                std::printf(", %s at %d",
                            typeName(FlavorDataRegistry::getClassName(
                                         FlavorDataRegistry::ClassID(uint32_t(d))))
                                .c_str(),
                            int(kind.dataOffsets[d]));
        if (!kind.inflator.isNone()) {
            std::string layout = layoutOf(kind.inflator).name();
            // The temporary string behind c_str() lives until the end of this whole call, so its
            // pointer may be passed directly.
            std::printf(", inflator of %s",
                        layout.empty()
                            ? typeName(InflatorRegistry::getClassName(kind.inflator)).c_str()
                            : layout.c_str());
        }
        std::printf("\n");
    }
}

template <class Item>
bool Dump::loadSummary(const TreeData& data, Item& item) {
    // An empty tree, a tree without a parent item or one whose items have another size has no
    // summary to show, which is not damage. The size test also keeps an item of one type from
    // being read as another.
    if (data.getItemCount() == 0 || data.getParentItem() == 0 ||
        data.getInternalItemSize() != Item::kSize)
        return false;
    FileDbPointer<void> stored = mapping->access(data.getParentItem());
    // The bytes available are compared with the item size before loading, so a summary cut off by
    // the end of the file is reported instead of read past. On false, item is left untouched.
    if (!stored || stored.getAvailable() < Item::kSize) {
        damage("the summary item at " + std::to_string(data.getParentItem()) + " cannot be read");
        return false;
    }
    item = Item::load(static_cast<const unsigned char*>(stored.get()));
    return true;
}

void Dump::treeData(const TreeHeader& record, const TreeDescription& description) {
    uint64_t address = record.getTreeDataOffset();
    // Address 0 means that the record has no tree data, which is a normal state; a nonzero address
    // that leads nowhere is damage.
    if (address == 0) {
        std::printf("    no tree data\n");
        return;
    }
    FileDbPointer<TreeData> data = record.getTreeData(mapping.get());
    if (!data) {
        damage("the tree data at " + std::to_string(address) + " cannot be read");
        return;
    }
    // Noted before the tree object is made, so that block() can still recognize blocks of a tree
    // whose kind names no class. Trees sharing a node kind share one entry, the last one met.
    kindsByNode[data->getNodeKind()] =
        TreeKinds{data->getLeafBlockKind(), data->getLeafPrimarySize(),
                  data->getInternalBlockKind(), data->getInternalPrimarySize()};
    // The result is null if the tree kind names no tree class in the registry. This is printed as
    // part of the line and the summary below is still tried, as it needs just the tree data.
    FlavorRef<Tree> tree =
        _jyx_telva_flavor::makeFlavor<Tree>(registry.get(), SpiceIndex(data->getTreeKind()),
                                            Tree::ImplementationData(mapping.get(), address));
    std::printf(
        "    tree data at %llu: %s\n", ull(address),
        tree ? text(tree->debugString()).c_str()
             : ("kind " + std::to_string(data->getTreeKind()) + " names no tree class").c_str());
    if (description.type == TreeDescription::kSocketTree) {
        SocketTrack::SocketInternalDataItem whole;
        if (loadSummary(*data, whole)) printSocketSummary("    whole tree: ", whole);
        return;
    }
    // Turns the value kind of the record into the type T, which fixes the layout of the summary
    // item. If the tree data gives a different item size, loadSummary returns false and no line is
    // printed.
    withAttributeValueType(description.kind, [&](auto tag) {
        typedef typename decltype(tag)::Type T;
        typename AttributeTrack<AttributeTreeParams<T>>::AttributeInternalDataItem whole;
        if (loadSummary(*data, whole)) printAttributeSummary<T>("    whole tree: ", whole);
    });
}

void Dump::treeHeaderRecords() {
    std::printf("tree header records:\n");
    unsigned count = 0;
    // The walk returns a null String when it reached the end of the list, or else the reason it
    // ended early. Records met before that point have been printed by then.
    String stopped = headerRecord->forEachTreeHeaderRecord(mapping.get(), [&](uint64_t address,
                                                                              TreeHeader& record) {
        // Counted before the type is looked at, so records of an unknown type are part of the
        // total too.
        ++count;
        TreeDescription d = record.getDescription(mapping.get());
        std::string descriptor = "{" + text(d.descriptor) + "}";
        // Tested here but reported after the switch, so that the damage line stands below the
        // record it belongs to.
        const bool readable = record.hasReadableStrings(mapping.get());
        switch (d.type) {
            case TreeDescription::kNodeRecord:
                std::printf("  record at %llu: node %s, node kind %d\n", ull(address),
                            descriptor.c_str(), int(d.kind));
                break;
            case TreeDescription::kLinkRecord:
                std::printf("  record at %llu: link %s to {%s}, node kind %d\n", ull(address),
                            descriptor.c_str(), text(d.getLinkDescriptorString()).c_str(),
                            int(d.kind));
                break;
            case TreeDescription::kAttributeTree:
            case TreeDescription::kSocketTree:
                if (d.type == TreeDescription::kAttributeTree)
                    std::printf("  record at %llu: attribute tree %s, value kind %d%s\n",
                                ull(address), descriptor.c_str(), int(d.kind),
                                record.isTraced() ? ", traced" : "");
                else
                    std::printf("  record at %llu: socket tree %s%s\n", ull(address),
                                descriptor.c_str(), record.isTraced() ? ", traced" : "");
                treeData(record, d);
                break;
            default:
                std::printf("  record at %llu:\n", ull(address));
                damage("record type " + std::to_string(record.getType()) + " is none of 1 to 4");
                // Leaves the lambda for this record alone. Without a known type its strings mean
                // nothing, so the readability report below is skipped.
                return;
        }
        // A string that names no readable record is damage, not an empty
        // descriptor.
        if (!readable)
            damage("a string of the record at " + std::to_string(address) + " cannot be read");
    });
    if (!stopped.isNull()) damage(text(stopped));
    std::printf("%u records\n", count);
}

// Prints one block in two forms. It decompresses the record itself to check the head and find the
// block's kind, then makes a view that inflates the same record through FileBlocks. Every check
// that fails ends the dump, as the later steps rely on it.
void Dump::block(uint64_t address) {
    std::string at = "the block at byte offset " + std::to_string(address);
    FileDbByteBlockPointer record(mapping.get(), address);
    if (!record) stop(at + " is no byte-block record of the file");
    std::unique_ptr<unsigned char[]> stored;
    uint32_t storedLength = 0;
    if (!BlockInflator::decompressStoredBlock(record.getBytes(), record.getLength(), stored,
                                              storedLength))
        stop(at + " does not decompress (" + std::to_string(record.getLength()) +
             " compressed bytes)");
    // The head must be complete before the node kind and item count are read from it.
    if (storedLength < StoredBlockHead::kSize)
        stop(at + " is " + std::to_string(storedLength) + " bytes, too short for a block head");
    uint32_t nodeKind = StoredBlockHead::getBlockClass(stored.get());
    unsigned n = StoredBlockHead::getItemCount(stored.get());
    std::printf("block at %llu: %u bytes compressed, %u stored, node kind %u, %u items\n",
                ull(address), unsigned(record.getLength()), unsigned(storedLength), nodeKind, n);
    // The count is printed first and checked afterwards, so a bad one is visible in the output. A
    // count of 257 stops here, before it is used as a loop bound over the arrays of the block.
    if (n > Details::kMaxItems) stop(at + " holds " + std::to_string(n) + " items, more than 256");
    auto trees = kindsByNode.find(nodeKind);
    if (trees == kindsByNode.end())
        stop(at + " has the node kind " + std::to_string(nodeKind) +
             ", which no tree of the file has");
    const TreeKinds& k = trees->second;
    if (storedLength != k.leafSize && storedLength != k.internalSize)
        stop(at + " is " + std::to_string(storedLength) + " bytes, the size of neither the leaf (" +
             std::to_string(k.leafSize) + ") nor the internal blocks (" +
             std::to_string(k.internalSize) + ") of its trees");
    // After the test above the length is one of the two sizes; should both be equal, the block is
    // taken as a leaf.
    uint32_t kind = storedLength == k.leafSize ? k.leafKind : k.internalKind;
    const SpiceData* data = registry->getSpiceMap().find(SpiceIndex(kind));
    if (data == nullptr)
        stop(at + " is of kind " + std::to_string(kind) + ", which is not in the registry");
    std::printf("kind %u: %s\n", kind, kindName(kind).c_str());
    // The view keeps a pointer to this source and fetches its bytes through it, so the source must
    // be declared before the view and destroyed after it.
    FileBlocks blocks(*mapping, *registry);
    FlavorRef<Block> view = _jyx_telva_flavor::makeFlavor<Block>(
        registry.get(), SpiceIndex(kind), BlockImplementationData(&blocks, address));
    // The view can exist while its bytes are null, namely when inflating failed, so both are
    // tested before the nodes are read.
    if (!view || view->getBytes() == nullptr)
        stop(at + " cannot be inflated as a block of kind " + std::to_string(kind));
    std::printf("%s", text(view->debugString()).c_str());
    if (!printTypedBlock(layoutOf(data->inflator), stored.get(), view->getBytes()))
        std::printf("(a kind whose items this tool does not know)\n");
}

bool parseAddress(const char* text, uint64_t& value) {
    // A leading minus is refused here because strtoull accepts it and wraps the value around: "-1"
    // would give 18446744073709551615.
    if (text == nullptr || *text == '\0' || *text == '-') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for a failure of this number.
    errno = 0;
    // Base 0 takes the base from the prefix: "4096", "0x1000" and "010000" are all the same
    // address. Text left over after the number, as in "12k", is refused below, and value is set
    // only on success.
    unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0') return false;
    value = v;
    return true;
}

}  // namespace

namespace _jyx_telva_v2 {
namespace analog_db_tool {

int dumpCommand(const Invocation& how, int argc, char** argv) {
    // Must come before the arguments are read, as badUsage and stop take the program's name from
    // it.
    invocation = how;
    std::string file;
    bool withBlock = false;
    uint64_t address = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("Usage: %s FILE [--block ADDRESS]\n%s", how.usage, kUsageBody);
            // Help ends the command at once with success, so arguments after it are not looked at.
            return tools::kExitSuccess;
        } else if (a == "--block") {
            // The address is parsed in the condition itself, after the test that an argument
            // follows. Address 0 is refused like a malformed one.
            if (i + 1 >= argc || !parseAddress(argv[i + 1], address) || address == 0)
                badUsage("--block needs a byte offset");
            withBlock = true;
            // Steps over the address, which would otherwise be taken as the file name.
            ++i;
        } else if (a.size() > 1 && a[0] == '-') {
            // The length test lets a single "-" through as a file name; longer words that begin
            // with a minus are unknown options.
            badUsage("unknown option: " + a);
        } else if (file.empty()) {
            file = a;
        } else {
            badUsage("one file at a time");
        }
    }
    if (file.empty()) badUsage("a file is needed");

    Dump dump(file);
    dump.header();
    dump.registryOfClasses();
    dump.treeHeaderRecords();
    // Runs last because it needs the node kinds collected from the trees. If the block cannot be
    // read, stop() ends the process here and the damage met earlier is not repeated on standard
    // error.
    if (withBlock) dump.block(address);
    // The dump went through to its end, but a file with damage that was stepped over must still
    // not count as a success.
    if (!dump.getFirstDamage().empty()) {
        return tools::reportFailure(how.tool, "damaged: " + dump.getFirstDamage());
    }
    return tools::kExitSuccess;
}

}  // namespace analog_db_tool
}  // namespace _jyx_telva_v2
