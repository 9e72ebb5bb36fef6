// The track queries of AnalogDatabase: the tree header table filled from the
// header's record list, the questions the tree views, tables and line
// queries ask about descriptors, and the units of line values. Several are answered by fixed text
// patterns:
//
//   test                               true when the descriptor's text
//   isContentionFolderDescriptor       ends with "Contention"
//   isArbitrationFolderDescriptor      ends with "Arbitration"
//   isHitMissAttributeTrack            ends with "READ", "WRITE" or "BOTH"
//                                      and contains "hit_ratio" or
//                                      "miss_ratio"; or ends with
//                                      "hit_ratio" or "miss_ratio"
//   matchHitMissRatioDescriptor        contains "hit_ratio" or "miss_ratio"
//   matchContentionAttributeDescriptor contains "contention" and an arrow
//   matchArbitrationMonitorDescriptor  contains "arbitration" and an arrow
//   matchUnusedMonitorDescriptor       contains "(unused)"
//
// Monitors of a socket S are the children of its T folder (the T sibling of
// S) whose names begin with S then "->" (forward) or "<-" (backward),
// "arbitrationForward:" S "->", "arbitrationBackward:" S "<-",
// "contentionAddress_Phase:" S "->" or "contentionData_Phase:" S "<-". An
// unused monitor has "(unused)" appended to the element with the arrow.
#include <cstring>

#include "analog_db/AnalogDatabase.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringUtilities;
using _jyx_telva_utl::filedb::FileDbPointer;

namespace {

const char kUnused[] = "(unused)";
// The terminating zero that sizeof counts is taken off, which leaves the 8 characters that the
// conversion back to a regular monitor cuts from the end of an element.
constexpr unsigned kUnusedLength = sizeof kUnused - 1;

// The list queries below start from this, so a caller gets a list of length zero, not a null
// object, when nothing matches or the database is unloaded.
TclObject emptyList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// A null String equals nothing here, so the name of a descriptor without one can be compared
// before it is tested for null, and strcmp never sees a null pointer.
bool equals(const String& text, const char* other) {
    return !text.isNull() && std::strcmp(text.c_str(), other) == 0;
}

// The index of the monitor element: the first element with an arrow that
// names neither arbitration nor contention; -1 when none.
int findMonitorElement(const TclObject& descriptor) {
    // In {top T s->m READ} the result is 2, the position of s->m. An element such as
    // arbitrationForward:s->m has an arrow too but is passed over, so the unused-monitor
    // conversions leave arbitration and contention monitors as they are.
    int count = descriptor.getElementCount();
    for (int i = 0; i < count; ++i) {
        const char* text = descriptor.getElement(i).getString();
        if (hasArrow(text) && !StringUtilities::containsSubString(text, "arbitration") &&
            !StringUtilities::containsSubString(text, "contention"))
            return i;
    }
    return -1;
}

String text(const TclObject& value) { return String(value.getString()); }

}  // namespace

bool hasArrow(const char* text) {
    // The null test has to come first, as strstr may not be given a null pointer. The arrow may
    // stand anywhere in the text, so this works for a single element and for a whole descriptor
    // alike.
    return text != nullptr &&
           (std::strstr(text, "->") != nullptr || std::strstr(text, "<-") != nullptr);
}

// ---------------------------------------------------------------------------
// Filling the table

void AnalogDatabase::fillTreeHeaderTable() {
    FileDbPointer<AnalogDatabaseHeader> header = getDatabaseHeader();
    // Without a usable header there is no record list to walk, and the table keeps what it holds.
    if (!header || treeHeaderTable == nullptr) return;
    FillTreeHeaderTable filler(this);
    // The addresses go through the filler to cacheTreeHeader rather than straight into the table,
    // so that a record the table refuses is also reported as damage.
    header->forEachTreeHeaderRecord(
        this, [&filler](uint64_t address, TreeHeader&) { filler.collect(address); });
}

void AnalogDatabase::cacheTreeHeader(uint64_t address) {
    // A record the table leaves out is a track that would vanish unseen.
    if (treeHeaderTable != nullptr && !treeHeaderTable->cacheTreeHeader(this, address))
        reportDamage(String(), address, "its tree header record names no descriptor");
}

uint64_t AnalogDatabase::getOffsetByDescriptor(const String& descriptor) const {
    // Address 0 stands both for an unknown descriptor and for an unloaded database; callers cannot
    // tell the two apart from the result.
    return treeHeaderTable != nullptr ? treeHeaderTable->getOffsetByDescriptor(descriptor) : 0;
}

// ---------------------------------------------------------------------------
// Kinds

int32_t AnalogDatabase::getDescriptorNodeKind(const TclObject& descriptor) const {
    // A null descriptor and an unloaded database give the same answer as a descriptor the table
    // does not know, so the kind tests built on this are plainly false for them.
    if (treeHeaderTable == nullptr || descriptor.isNull()) return NodeKindNone;
    return treeHeaderTable->getNodeKind(text(descriptor));
}

bool AnalogDatabase::isInstanceDescriptor(const TclObject& descriptor) const {
    return getDescriptorNodeKind(descriptor) == NodeKindInstance;
}

bool AnalogDatabase::isAttributeDescriptor(const TclObject& descriptor) const {
    return getDescriptorNodeKind(descriptor) == NodeKindAttributeTree;
}

bool AnalogDatabase::isSocketDescriptor(const TclObject& descriptor) const {
    int32_t kind = getDescriptorNodeKind(descriptor);
    return kind == NodeKindInitiatorSocket || kind == NodeKindTargetSocket ||
           kind == NodeKindSocketTree;
}

bool AnalogDatabase::descriptorExists(const TclObject& descriptor) const {
    return getDescriptorNodeKind(descriptor) != NodeKindNone;
}

int32_t AnalogDatabase::getTrackKind(const String& descriptor) {
    // The table is handed the database because the answer comes from the record reached through
    // links, whereas getDescriptorNodeKind asks the table for the descriptor's own entry.
    return treeHeaderTable != nullptr ? treeHeaderTable->getTrackKind(descriptor, this) : 0;
}

bool AnalogDatabase::isActualTrackDescriptor(const String& descriptor) {
    // As links are resolved first, a descriptor that is only a link to an attribute or socket tree
    // passes too.
    int32_t kind = getTrackKind(descriptor);
    return kind == TreeDescription::kAttributeTree || kind == TreeDescription::kSocketTree;
}

// ---------------------------------------------------------------------------
// Lists

TclObject AnalogDatabase::getAllInstances() const {
    TclObject list = emptyList();
    if (treeHeaderTable == nullptr) return list;
    TclObject t("T");
    TclObject pv("PV");
    for (const auto& entry : treeHeaderTable->getEntries()) {
        // The kind is tested before the text is taken apart as a list, so entries of other kinds
        // cost no parsing.
        if (entry.second.nodeKind != NodeKindInstance) continue;
        TclObject descriptor(entry.first);
        if (descriptor.hasElement(t) || descriptor.hasElement(pv)) continue;
        list << entry.first;
    }
    return list;
}

TclObject AnalogDatabase::getAllHitMissDescriptors() const {
    TclObject list = emptyList();
    if (treeHeaderTable == nullptr) return list;
    for (const auto& entry : treeHeaderTable->getEntries()) {
        // Only the text decides here. The entry's node kind is not looked at, so any entry with a
        // fitting name is listed.
        if (isHitMissAttributeTrack(entry.first)) list << entry.first;
    }
    return list;
}

TclObject AnalogDatabase::getAllSubInstances(const String& descriptor) const {
    TclObject list = emptyList();
    if (treeHeaderTable == nullptr) return list;
    String name = getSimpleName(TclObject(descriptor));
    // A "T" or "PV" descriptor is turned away by name before the lookup, even when its entry is an
    // instance with children.
    if (equals(name, "T") || equals(name, "PV")) return list;
    const DescriptorEntry* entry = treeHeaderTable->findEntry(descriptor);
    if (entry == nullptr || entry->children.empty() || entry->nodeKind != NodeKindInstance)
        return list;
    // A child pairs its simple name with its full descriptor: the name is tested against the
    // folder names, the descriptor is looked up and listed. Only direct children are visited, so a
    // caller wanting the whole hierarchy has to ask again for each result.
    for (const auto& child : entry->children) {
        if (equals(child.first, "T") || equals(child.first, "PV")) continue;
        if (treeHeaderTable->getNodeKind(child.second) == NodeKindInstance) list << child.second;
    }
    return list;
}

TclObject AnalogDatabase::getAllSocketMonitors(const String& descriptor) const {
    TclObject list = emptyList();
    if (treeHeaderTable == nullptr) return list;
    TclObject d(descriptor);
    String name = getSimpleName(d);
    bool arbitration = equals(name, "Arbitration");
    bool contention = equals(name, "Contention");
    TclObject folder;
    // For {top s Arbitration} the name becomes s and the folder {top T}, the same pair that {top
    // s} itself gives; the two flags then narrow the prefixes. From here on `name` is the parent's
    // name in the folder case, which the direction test further down relies on.
    if (arbitration || contention) {
        TclObject parent = getParentDescriptor(d);
        name = getSimpleName(parent);
        folder = getTSibling(parent);
    } else {
        folder = getTSibling(d);
    }
    // The prefixes are built from the name, and a std::string cannot be made from a null pointer.
    if (name.isNull()) return list;
    std::string n(name.c_str());

    const DescriptorEntry* monitors = treeHeaderTable->findEntry(text(folder));
    if (monitors != nullptr && !monitors->children.empty()) {
        // Each prefix runs up to and includes the arrow, so that socket s finds s->m but not
        // s1->m, which belongs to another socket.
        std::vector<std::string> prefixes;
        if (!contention) {
            prefixes.push_back("arbitrationForward:" + n + "->");
            prefixes.push_back("arbitrationBackward:" + n + "<-");
        }
        if (!arbitration) {
            prefixes.push_back("contentionAddress_Phase:" + n + "->");
            prefixes.push_back("contentionData_Phase:" + n + "<-");
        }
        if (!arbitration && !contention) {
            prefixes.push_back(n + "->");
            prefixes.push_back(n + "<-");
        }
        for (const auto& child : monitors->children) {
            for (const std::string& prefix : prefixes) {
                if (StringUtilities::startsWith(child.first.c_str(), prefix.c_str())) {
                    list << child.second;
                    // The first matching prefix settles the child, so a monitor is entered only
                    // once.
                    break;
                }
            }
        }
    }

    // This pass adds to what the first one found. `name` is the direction for {top s READ} and
    // also for {top s READ Arbitration}, where it was taken from the parent; in the second case
    // the socket lies two levels up instead of one.
    if (equals(name, "READ") || equals(name, "WRITE")) {
        // A direction of a socket (or a folder below one): the direction
        // tracks of the socket's own monitors.
        TclObject base =
            arbitration ? getParentDescriptor(getParentDescriptor(d)) : getParentDescriptor(d);
        String m = getSimpleName(base);
        const DescriptorEntry* above = treeHeaderTable->findEntry(text(getTSibling(base)));
        if (!m.isNull() && above != nullptr) {
            std::string ms(m.c_str());
            std::vector<std::string> prefixes;
            // Below an arbitration folder only arbitration monitors are wanted; otherwise the
            // plain forward and backward monitors are searched as well.
            if (!arbitration) {
                prefixes.push_back(ms + "->");
                prefixes.push_back(ms + "<-");
            }
            prefixes.push_back("arbitrationForward:" + ms + "->");
            prefixes.push_back("arbitrationBackward:" + ms + "<-");
            for (const auto& child : above->children) {
                for (const std::string& prefix : prefixes) {
                    if (!StringUtilities::startsWith(child.first.c_str(), prefix.c_str())) continue;
                    // For {top s READ} and the monitor {top T s->m} this makes {top T s->m READ}.
                    // The descriptor is put together from names alone, so the table is asked
                    // whether such a track exists before it is listed.
                    TclObject track = getChildDescriptor(TclObject(child.second), TclObject(name));
                    if (descriptorExists(track)) list << track;
                    break;
                }
            }
        }
    }
    return list;
}

// ---------------------------------------------------------------------------
// Unused monitors

TclObject AnalogDatabase::convertRegularMonitorToUnusedMonitorDescriptor(
    const TclObject& descriptor, bool& changed) {
    // Cleared before the early returns, so `changed` is valid on every path.
    changed = false;
    int index = findMonitorElement(descriptor);
    if (index < 0) return descriptor;
    String element(descriptor.getElement(index).getString());
    // An element already marked is returned untouched, so converting twice does not append the
    // suffix twice.
    if (StringUtilities::endsWith(element.c_str(), kUnused)) return descriptor;
    TclObject result = descriptor;
    // {top T s->m READ} becomes {top T s->m(unused) READ}; the elements around the monitor, such
    // as a direction, keep their places.
    result.replaceElement(index, TclObject((std::string(element.c_str()) + kUnused).c_str()));
    changed = true;
    return result;
}

TclObject AnalogDatabase::convertRegularMonitorToUnusedMonitorDescriptor(
    const TclObject& descriptor) {
    // May stay uninitialised, since the overload sets it before anything else.
    bool changed;
    return convertRegularMonitorToUnusedMonitorDescriptor(descriptor, changed);
}

TclObject AnalogDatabase::convertUnusedMonitorToRegularMonitorDescriptor(
    const TclObject& descriptor, bool& changed) {
    changed = false;
    // The suffix contains no arrow and neither excluded word, so a marked element is found at the
    // same index as its regular form.
    int index = findMonitorElement(descriptor);
    if (index < 0) return descriptor;
    String element(descriptor.getElement(index).getString());
    if (!StringUtilities::endsWith(element.c_str(), kUnused)) return descriptor;
    TclObject result = descriptor;
    // The endsWith test above guarantees at least 8 characters, so the subtraction cannot wrap
    // below zero. For s->m(unused) it is 12 - 8, which keeps the 4 characters s->m.
    result.replaceElement(index, TclObject(element.c_str(), int(element.length() - kUnusedLength)));
    changed = true;
    return result;
}

TclObject AnalogDatabase::convertUnusedMonitorToRegularMonitorDescriptor(
    const TclObject& descriptor) {
    bool changed;
    return convertUnusedMonitorToRegularMonitorDescriptor(descriptor, changed);
}

// ---------------------------------------------------------------------------
// Text tests

bool AnalogDatabase::isContentionFolderDescriptor(const TclObject& descriptor) {
    // The end of the whole text is compared, not the last element as such, so a last element that
    // merely ends in this word matches too. The tree header table is not asked.
    return StringUtilities::endsWith(descriptor.getString(), "Contention");
}

bool AnalogDatabase::isArbitrationFolderDescriptor(const TclObject& descriptor) {
    return StringUtilities::endsWith(descriptor.getString(), "Arbitration");
}

bool AnalogDatabase::isHitMissAttributeTrack(const String& descriptor) {
    const char* t = descriptor.c_str();
    if (t == nullptr) return false;
    // Accepts the ratio track itself, such as {top cache hit_ratio}; its direction tracks, such as
    // {top cache hit_ratio READ}, are left to the test below. {top cache READ} fails both.
    if (StringUtilities::endsWith(t, "hit_ratio") || StringUtilities::endsWith(t, "miss_ratio"))
        return true;
    bool direction = StringUtilities::endsWith(t, "READ") ||
                     StringUtilities::endsWith(t, "WRITE") || StringUtilities::endsWith(t, "BOTH");
    return direction && (StringUtilities::containsSubString(t, "hit_ratio") ||
                         StringUtilities::containsSubString(t, "miss_ratio"));
}

bool AnalogDatabase::matchHitMissRatioDescriptor(const TclObject& descriptor) {
    const char* t = descriptor.getString();
    // Looser than isHitMissAttributeTrack: the word may stand anywhere, so {top hit_ratio x}
    // matches here but not there.
    return StringUtilities::containsSubString(t, "hit_ratio") ||
           StringUtilities::containsSubString(t, "miss_ratio");
}

bool AnalogDatabase::matchContentionAttributeDescriptor(const TclObject& descriptor) {
    const char* t = descriptor.getString();
    // Both tests search the whole text, so the word and the arrow need not be in the same element.
    // Requiring the arrow keeps out descriptors that only mention contention.
    return StringUtilities::containsSubString(t, "contention") && hasArrow(t);
}

bool AnalogDatabase::matchArbitrationMonitorDescriptor(const TclObject& descriptor) {
    const char* t = descriptor.getString();
    return StringUtilities::containsSubString(t, "arbitration") && hasArrow(t);
}

bool AnalogDatabase::matchUnusedMonitorDescriptor(const TclObject& descriptor) {
    // The marker is accepted anywhere in the text, because a direction element may follow the
    // monitor element, as in {top T s->m(unused) READ}.
    return StringUtilities::containsSubString(descriptor.getString(), kUnused);
}

// ---------------------------------------------------------------------------
// Units

long double AnalogDatabase::convertTimeToUS(long double t) {
    long double r = getTimeResolution();
    // A microsecond has 1e9 femtoseconds. With r = 1000, 5000000 ticks give 5000000 * 1e-6 = 5
    // microseconds. Without a header r is 0, and the value passes through in ticks instead of
    // collapsing to 0.
    return r != 0 ? t * (r / 1e9L) : t;
}

long double AnalogDatabase::convertTimeToNS(long double t) {
    long double r = getTimeResolution();
    // With r = 1000, 2500 ticks give 2500 * 0.001 = 2.5 nanoseconds.
    return r != 0 ? t * (r / 1e6L) : t;
}

long double AnalogDatabase::convertThroughputPerTimeToThroughputPerUS(long double x) {
    long double r = getTimeResolution();
    // A rate has time in its denominator, so the factor divides here: with r = 1000, 0.002 per
    // tick becomes 0.002 / 1e-6 = 2000 per microsecond. The test for 0 also prevents a division by
    // zero.
    return r != 0 ? x / (r / 1e9L) : x;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
