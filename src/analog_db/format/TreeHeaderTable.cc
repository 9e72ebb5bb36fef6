/*
 * Turns stored tree records into a hierarchy keyed by descriptor text and answers queries over it.
 * Loading starts in cacheTreeHeader, which reads a record's descriptor and passes it to
 * addTreeHeader, where missing ancestors are made before the address and kind are stored. Lookups
 * go through findEntry; link and track queries then use the stored address to fetch the record
 * again, so they need the mapping whose addresses were entered. The list searches walk the child
 * maps recursively and gather whole descriptors. The building methods also advance the change
 * count that getStamp hands out.
 */
#include "analog_db/format/TreeHeaderTable.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <vector>

#include "analog_db/format/AnalogDatabaseHeader.h"
#include "analog_db/format/DescriptorDetails.h"
#include "storage/filedb/FileDb.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using _jyx_telva_utl::filedb::FileDbPointer;

namespace {

// Depth of the recursive queries: no hierarchy is deeper than the longest
// descriptor accepted (plus the root).
constexpr int kMaxDepth = TreeHeaderTable::kMaxDescriptorElements + 2;

// A null text equals only another null, not the empty text; strcmp must not be given a null
// pointer.
bool sameText(const String& a, const String& b) {
    const char* x = a.c_str();
    const char* y = b.c_str();
    if (x == nullptr || y == nullptr) return x == y;
    return std::strcmp(x, y) == 0;
}

TclObject emptyList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// Puts the elements of `front` before those of `list`.
void prepend(TclObject& list, const TclObject& front) {
    int n = front.getElementCount();
    // Replacing zero elements at position 0 is an insertion at the front; the order within `front`
    // is kept.
    if (n > 0) list.replaceElements(0, 0, front, 0, n);
}

}  // namespace

// ---------------------------------------------------------------------------
// DescriptorEntry

void DescriptorEntry::addChild(const String& descriptor) {
    // A socket-pair descriptor keeps its whole text as key, so that it cannot collide with a
    // sibling's simple name.
    String key = DescriptorDetails::isSocketPairDescriptor(descriptor)
                     ? descriptor
                     : DescriptorDetails::getSimpleName(TclObject(descriptor));
    // A missing simple name is filed under the empty text, so the map gets no null key.
    if (key.isNull()) key = String("");
    children[key] = descriptor;
}

// ---------------------------------------------------------------------------
// Building

bool TreeHeaderTable::cacheTreeHeader(FileDbFileMapping* mapping, uint64_t address) {
    FileDbPointer<TreeHeader> record = mapping->getData<TreeHeader>(address);
    // An unreachable record ends here, before anything in the table or its change count is
    // touched.
    if (!record) return false;
    String descriptor =
        mapping->getString(stored::load<int64_t>(record->bytes + TreeHeader::kDescriptorOffset));
    return addTreeHeader(address, descriptor, record->getNodeKind());
}

namespace {

// Whether `text` is well-formed UTF-8 (no stray continuation byte, no
// sequence cut short, no lead byte that starts none).
bool isUtf8(const unsigned char* text, size_t length) {
    for (size_t i = 0; i < length;) {
        unsigned char c = text[i];
        // `n` is the number of continuation bytes the lead byte calls for; 4 marks a byte that
        // cannot start a sequence, such as 0x80 to 0xC1 or 0xF5 and above.
        size_t n = c < 0x80                 ? 0
                   : c >= 0xC2 && c <= 0xDF ? 1
                   : c >= 0xE0 && c <= 0xEF ? 2
                   : c >= 0xF0 && c <= 0xF4 ? 3
                                            : 4;
        // Since i < length, the subtraction cannot wrap. For the two bytes E2 82, n is 2 but only
        // 1 byte follows, so the text is refused as cut short.
        if (n == 4 || length - i - 1 < n) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((text[i + k] & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

bool TreeHeaderTable::isAcceptableDescriptor(const String& descriptor) {
    // The length limit comes before the UTF-8 scan and the list parse, so an overlong text costs
    // neither.
    if (descriptor.isEmpty() || descriptor.length() > kMaxDescriptorLength) return false;
    if (!isUtf8(reinterpret_cast<const unsigned char*>(descriptor.c_str()), descriptor.length()))
        return false;
    int count = TclObject(descriptor).getElementCount();
    // The product is taken in 64 bits. At the full 16384 characters a descriptor may have 8
    // elements (8 * 16384 = 131072), while 256 elements leave room for 512 characters.
    return count > 0 && count <= kMaxDescriptorElements &&
           uint64_t(count) * descriptor.length() <= kMaxDescriptorCost;
}

uint64_t TreeHeaderTable::nextSerial() {
    static std::atomic<uint64_t> made(0);
    // The atomic increment gives each table its own number, starting at 1, even when tables are
    // made on several threads.
    return ++made;
}

bool TreeHeaderTable::addTreeHeader(uint64_t address, const String& descriptor, int32_t kind) {
    if (!isAcceptableDescriptor(descriptor)) return false;
    ++changes;
    // This links the descriptor into its parent but makes entries only for the ancestors. The
    // descriptor's own entry is made below, and without it the parent would name a child that has
    // none. The lookup comes afterwards because this call may insert into the same map.
    addDescriptorNode(DescriptorDetails::getParentDescriptor(TclObject(descriptor)), descriptor);
    Entries::iterator it = entries.find(descriptor);
    if (it != entries.end()) {
        // The entry may already exist because a descendant's record came earlier: after {A B}, the
        // entry {A} has address 0 and kind 6, and its own record now fills both in while its
        // children stay.
        it->second.recordAddress = address;
        it->second.nodeKind = kind;
    } else {
        entries.insert(std::make_pair(descriptor, DescriptorEntry(address, kind)));
    }
    return true;
}

void TreeHeaderTable::addDescriptorNode(const TclObject& parent, const String& child) {
    ++changes;
    // The ancestry of `child` from the top down: each ancestor is linked to
    // its own parent before it gets its child, so that the whole path exists.
    std::vector<TclObject> chain;
    TclObject current = parent;
    // Walks up until the parent is empty. The size test ends the loop even if the parents never
    // run out.
    while (current.getElementCount() > 0 && int(chain.size()) <= kMaxDescriptorElements) {
        chain.push_back(current);
        current = DescriptorDetails::getParentDescriptor(current);
    }
    String above("");
    // Runs from the last chain element, the topmost ancestor, to the first. For the child {A B C}
    // the chain is {A B}, {A}; the links made are root to {A}, {A} to {A B}, and after the loop {A
    // B} to {A B C}.
    for (std::size_t i = chain.size(); i-- > 0;) {
        String text(chain[i].getString());
        linkChild(above, text);
        above = text;
    }
    linkChild(above, child);
}

void TreeHeaderTable::linkChild(const String& parent, const String& child) {
    Entries::iterator it = entries.find(parent);
    if (it == entries.end()) {
        // Only the empty text is the root and gets kind 0; any other entry made here stands for an
        // ancestor without a record so far.
        bool root = parent.isEmpty();
        it = entries
                 .insert(std::make_pair(parent,
                                        DescriptorEntry(0, root ? NodeKindNone : NodeKindInstance)))
                 .first;
    }
    it->second.addChild(child);
}

void TreeHeaderTable::setNodeKind(const String& descriptor, int32_t kind) {
    // Counted even when no entry matches, so a stamp may differ although the table's content is
    // the same.
    ++changes;
    Entries::iterator it = entries.find(descriptor);
    if (it != entries.end()) it->second.nodeKind = kind;
}

// ---------------------------------------------------------------------------
// Lookups

const DescriptorEntry* TreeHeaderTable::findEntry(const String& descriptor) const {
    // A null text names nothing; the root is found by the empty text instead.
    if (descriptor.isNull()) return nullptr;
    Entries::const_iterator it = entries.find(descriptor);
    return it == entries.end() ? nullptr : &it->second;
}

DescriptorEntry TreeHeaderTable::getDescriptorEntry(const String& descriptor) const {
    const DescriptorEntry* entry = findEntry(descriptor);
    return entry != nullptr ? *entry : DescriptorEntry();
}

uint64_t TreeHeaderTable::getOffsetByDescriptor(const String& descriptor) const {
    const DescriptorEntry* entry = findEntry(descriptor);
    // 0 comes back both for a missing entry and for one that is only an ancestor; use findEntry to
    // tell them apart.
    return entry != nullptr ? entry->recordAddress : 0;
}

int32_t TreeHeaderTable::getNodeKind(const String& descriptor) const {
    const DescriptorEntry* entry = findEntry(descriptor);
    return entry != nullptr ? entry->nodeKind : int32_t(NodeKindNone);
}

FileDbPointer<TreeHeader> TreeHeaderTable::getRecord(const String& descriptor,
                                                     FileDbFileMapping* mapping) const {
    uint64_t address = getOffsetByDescriptor(descriptor);
    // Address 0 stands for no record, so it is not looked up in the mapping.
    if (address == 0) return FileDbPointer<TreeHeader>();
    return mapping->getData<TreeHeader>(address);
}

// ---------------------------------------------------------------------------
// Links and tracks

String TreeHeaderTable::getLinkDescriptorString(const String& descriptor,
                                                FileDbFileMapping* mapping) const {
    FileDbPointer<TreeHeader> record = getRecord(descriptor, mapping);
    return record ? record->getLinkDescriptorString(mapping) : String();
}

String TreeHeaderTable::resolveDescriptorString_one_level(const String& descriptor,
                                                          FileDbFileMapping* mapping) const {
    String current = descriptor;
    for (unsigned step = 0;; ++step) {
        String target = getLinkDescriptorString(current, mapping);
        // The end of the chain is tested before the limit, so a chain of exactly 64 links still
        // resolves. With 65 links, or a cycle such as A to B to A, step 64 still finds a target
        // and the starting descriptor is returned.
        if (target.isEmpty()) return current;
        if (step == kMaxLinkSteps) return descriptor;
        current = target;
    }
}

String TreeHeaderTable::resolveDescriptorString(const String& descriptor,
                                                FileDbFileMapping* mapping) const {
    // The recursion over the parents, done from the top: `resolved` is the
    // resolution of the prefix of k elements.
    TclObject list(descriptor);
    int count = list.getElementCount();
    // These have no parent path to resolve, so only their own chain of links is followed.
    if (count <= 1 || DescriptorDetails::isSocketPairDescriptor(descriptor))
        return resolveDescriptorString_one_level(descriptor, mapping);
    String resolved;
    String parent;  // the prefix of k - 1 elements, as its parent is named
    for (int k = 1; k <= count; ++k) {
        // The last prefix is the given text itself rather than a list written anew, since entries
        // are found by their exact text.
        String prefix =
            k == count ? descriptor : String(list.lrange(0, unsigned(k - 1)).getString());
        // The prefix is used as it stands when there is no parent, when it is a socket pair, or
        // when resolving left the parent unchanged.
        if (k == 1 || DescriptorDetails::isSocketPairDescriptor(prefix) ||
            sameText(resolved, parent)) {
            resolved = resolveDescriptorString_one_level(prefix, mapping);
        } else {
            // The parent led elsewhere, so the leaf moves under its resolution. If A links to X,
            // {A B C} goes through X, then {X B}, then {X B C}, with links followed after each
            // step.
            TclObject child = DescriptorDetails::getChildDescriptor(
                TclObject(resolved),
                TclObject(DescriptorDetails::getDescriptorLeaf(TclObject(prefix))));
            resolved = resolveDescriptorString_one_level(String(child.getString()), mapping);
        }
        // Keeps the unresolved prefix, so that the next round can see whether a link changed the
        // path.
        parent = prefix;
    }
    return resolved;
}

int32_t TreeHeaderTable::getTrackKind(const String& descriptor, FileDbFileMapping* mapping) const {
    String resolved = resolveDescriptorString(descriptor, mapping);
    FileDbPointer<TreeHeader> record = getRecord(resolved, mapping);
    if (!record) return 0;
    int32_t type = record->getType();
    // A type outside 1 to 4 in the record reads as 0, the same as no record.
    return type >= TreeDescription::kNodeRecord && type <= TreeDescription::kSocketTree ? type : 0;
}

// ---------------------------------------------------------------------------
// Lists

TclObject TreeHeaderTable::getAllDescriptors() const {
    TclObject list = emptyList();
    for (const auto& entry : entries) list << entry.first;
    return list;
}

TclObject TreeHeaderTable::getAllDescriptorsOfKind(int32_t kind) const {
    // Passing the kind twice is harmless: the test is an "or", so an entry is listed once.
    return getAllDescriptorsOfKinds(kind, kind);
}

TclObject TreeHeaderTable::getAllDescriptorsOfKinds(int32_t kind, int32_t other) const {
    TclObject list = emptyList();
    for (const auto& entry : entries) {
        if (entry.second.nodeKind == kind || entry.second.nodeKind == other) list << entry.first;
    }
    return list;
}

TclObject TreeHeaderTable::getAllTracedDescriptors(FileDbFileMapping* mapping) const {
    TclObject list = emptyList();
    for (const auto& entry : entries) {
        if (entry.second.recordAddress == 0) continue;
        FileDbPointer<TreeHeader> record = mapping->getData<TreeHeader>(entry.second.recordAddress);
        if (!record) continue;
        String target = record->getLinkDescriptorString(mapping);
        bool traced;
        if (!target.isEmpty()) {
            // The target is looked up directly, not resolved: when it is itself a link, that
            // link's own record decides.
            FileDbPointer<TreeHeader> linked = getRecord(target, mapping);
            traced = linked && linked->isTraced();
        } else {
            // A node record counts as traced without its flag being asked.
            traced = record->getType() == TreeDescription::kNodeRecord || record->isTraced();
        }
        if (traced) list << entry.first;
    }
    return list;
}

TclObject TreeHeaderTable::getFirstLevelPowerAttributesByName_impl(const String& descriptor,
                                                                   const String& name,
                                                                   FileDbFileMapping*) const {
    TclObject list = emptyList();
    String found;
    firstAttributeByName(descriptor, name, 0, found);
    // `found` stays null when nothing matched, and the list is then returned empty.
    if (!found.isNull()) list << found;
    return list;
}

void TreeHeaderTable::firstAttributeByName(const String& descriptor, const String& name, int depth,
                                           String& found) const {
    // Bounds the recursion over the child maps; past the limit the search simply finds nothing
    // more.
    if (depth > kMaxDepth) return;
    if (isAttribute(descriptor) &&
        sameText(DescriptorDetails::getDescriptorLeaf(TclObject(descriptor)), name)) {
        found = descriptor;
        return;
    }
    const DescriptorEntry* entry = findEntry(descriptor);
    if (entry == nullptr) return;
    // All direct children are tested before any subtree is entered. With {A B power} and {A power}
    // in the table, a search for power from {A} gives {A power}, whatever the map's order.
    for (const auto& child : entry->children) {
        if (isAttribute(child.second) &&
            sameText(DescriptorDetails::getDescriptorLeaf(TclObject(child.second)), name)) {
            found = child.second;
            return;
        }
    }
    for (const auto& child : entry->children) {
        firstAttributeByName(child.second, name, depth + 1, found);
        if (!found.isNull()) return;
    }
}

TclObject TreeHeaderTable::getAllPowerAttributesByName_impl(const String& descriptor,
                                                            const String& name,
                                                            FileDbFileMapping*) const {
    TclObject list = emptyList();
    allAttributesByName(descriptor, name, 0, list);
    return list;
}

void TreeHeaderTable::allAttributesByName(const String& descriptor, const String& name, int depth,
                                          TclObject& list) const {
    if (depth > kMaxDepth) return;
    if (isAttribute(descriptor) &&
        sameText(DescriptorDetails::getDescriptorLeaf(TclObject(descriptor)), name)) {
        list << descriptor;
        // A match ends the descent, so attributes of the same name beneath it are not listed.
        return;
    }
    const DescriptorEntry* entry = findEntry(descriptor);
    if (entry == nullptr) return;
    for (const auto& child : entry->children) {
        // Each child gathers into a fresh list that is then put in front: results a from the first
        // child and b from the second give {b a}.
        TclObject childList = emptyList();
        allAttributesByName(child.second, name, depth + 1, childList);
        prepend(list, childList);
    }
}

TclObject TreeHeaderTable::getAllDescendantLeaves_impl(const String& descriptor,
                                                       FileDbFileMapping* mapping) const {
    TclObject list = emptyList();
    descendantLeaves(descriptor, mapping, 0, list);
    return list;
}

void TreeHeaderTable::descendantLeaves(const String& descriptor, FileDbFileMapping* mapping,
                                       int depth, TclObject& list) const {
    if (depth > kMaxDepth) return;
    // The track kind follows links, so a link that leads to a track is listed too, under its own
    // descriptor and not its target's.
    int32_t track = getTrackKind(descriptor, mapping);
    if (track == TreeDescription::kAttributeTree || track == TreeDescription::kSocketTree)
        list << descriptor;
    // Unlike the search by name, the walk goes on below a track. It uses the entry's own children,
    // not those of a link's target. As child results go in front, the descriptor itself ends up
    // last in the list.
    const DescriptorEntry* entry = findEntry(descriptor);
    if (entry == nullptr) return;
    for (const auto& child : entry->children) {
        TclObject childList = emptyList();
        descendantLeaves(child.second, mapping, depth + 1, childList);
        prepend(list, childList);
    }
}

// ---------------------------------------------------------------------------
// Invariants

void TreeHeaderTable::checkInvariants() const {
#ifndef NDEBUG
    // A table that was never filled has no root entry, so the checks below would not hold for it.
    if (entries.empty()) return;
    const DescriptorEntry* root = findEntry(String(""));
    assert(root != nullptr && "a non-empty table has a root");
    assert(root->recordAddress == 0 && "the root has no record");
    for (const auto& entry : entries) {
        for (const auto& child : entry.second.children)
            assert(findEntry(child.second) != nullptr && "every child has an entry");
        // The root is skipped because it has no parent to look for; for a top-level descriptor the
        // parent text is empty and finds the root.
        if (entry.first.isEmpty()) continue;
        String parent(DescriptorDetails::getParentDescriptor(TclObject(entry.first)).getString());
        assert(findEntry(parent) != nullptr && "every entry's parent has an entry");
    }
    (void)root;
#endif
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
