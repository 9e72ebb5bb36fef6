// The tree header records of an analysis database as a hierarchy of
// descriptors (analog_db/format/DescriptorDetails.h describes descriptors).
//
// The records (analog_db/format/AnalogDatabaseHeader.h) are a flat list; the table
// holds one entry per descriptor that has a record or is an ancestor of one:
// the record's address, the node kind and the entry's children. The entry
// keyed by the empty text is the root; its children are the top-level
// descriptors (those whose parent is empty, every socket-pair descriptor
// among them). A child is keyed by its simple name, a socket-pair child by
// its whole text; a later child of the same key replaces the earlier one.
//
// Node kinds (AnalogDatabaseNodeKind): a record's kind is its stored kind for
// nodes and links, 4 for an attribute tree, 3 for a socket tree; an entry
// made only as an ancestor has kind 6 (an instance) and address 0 until its
// own record arrives; the root has kind 0. Records may come in any order.
//
// Untrusted input. Descriptors and link targets come from the file: a record
// whose descriptor cannot be read, is not UTF-8 (the text of a Tcl list; a
// damaged byte of a name mostly makes it none), has no elements, is longer
// than kMaxDescriptorLength characters, has more than kMaxDescriptorElements
// elements, or whose elements times characters exceed kMaxDescriptorCost is
// left out, and the database reports it as damage (so no hierarchy is deeper
// than that, and the ancestors one record
// adds, each keyed by its whole text, hold at most about half that cost in
// characters: records of a small file that all name parts of one long text
// cannot make the table gigabytes large); records that
// cannot be reached read as absent; a chain of links is followed for at most
// kMaxLinkSteps links, and a longer chain (a cycle among them) reads as
// unresolved: the descriptor itself.
//
// Invariants (checkInvariants):
//  1. The root entry exists when any entry does, with address 0.
//  2. Every child named by an entry has an entry of its own.
//  3. The parent of every entry's descriptor other than the root's names an
//     entry (the root for an empty parent).
//
// Threads: the table is filled and changed by the thread that loads or
// writes the database; lookups by text (getOffsetByDescriptor,
// getDescriptorEntry, findEntry) may then run on any number of threads at
// once while nothing changes it. Every operation that takes descriptors
// apart uses Tcl lists: main thread only.
#ifndef ANALOG_DB_FORMAT_TREEHEADERTABLE_H
#define ANALOG_DB_FORMAT_TREEHEADERTABLE_H

#include <cstdint>

#include "storage/filedb/FileDbPointer.h"
#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace filedb {
class FileDbFileMapping;
}
}  // namespace _jyx_telva_utl

namespace _jyx_telva_v2 {
namespace analog_db {

class TreeHeader;

// What an entry names.
enum AnalogDatabaseNodeKind : int32_t {
    NodeKindNone = 0,             // no entry, the root, or a record without kind
    NodeKindInitiatorSocket = 1,  // a node record
    NodeKindTargetSocket = 2,     // a node record
    NodeKindSocketTree = 3,       // a socket-pair track
    NodeKindAttributeTree = 4,    // an attribute track
    NodeKindInstance = 6,         // an ancestor made by the table, or such a node record
};

// One descriptor of the table. A value: copies copy the child map.
class DescriptorEntry {
  public:
    typedef _jyx_telva_utl::StringHashMap<_jyx_telva_utl::String> Children;

    // Address 0, no children, kind 0: what lookups of a missing descriptor
    // give.
    DescriptorEntry() : recordAddress(0), nodeKind(NodeKindNone) {}
    DescriptorEntry(uint64_t recordAddress, int32_t nodeKind)
        : recordAddress(recordAddress), nodeKind(nodeKind) {}

    // Adds the child `descriptor` (a whole descriptor text) under its key,
    // replacing a child of the same key.
    void addChild(const _jyx_telva_utl::String& descriptor);

    // The record's address; 0 for an entry that is only an ancestor.
    uint64_t recordAddress;
    // Child key to the child's whole descriptor.
    Children children;
    int32_t nodeKind;
};

class TreeHeaderTable {
  public:
    typedef _jyx_telva_utl::StringHashMap<DescriptorEntry> Entries;

    static constexpr int kMaxDescriptorElements = 256;
    static constexpr unsigned kMaxDescriptorLength = 16384;
    static constexpr uint64_t kMaxDescriptorCost = 131072;
    static constexpr unsigned kMaxLinkSteps = 64;

    // An empty table (not even the root).
    TreeHeaderTable() {}
    TreeHeaderTable(const TreeHeaderTable&) = delete;
    TreeHeaderTable& operator=(const TreeHeaderTable&) = delete;

    // ---- Building -----------------------------------------------------------

    // Whether a descriptor text would be entered: not null or empty, UTF-8,
    // at most kMaxDescriptorLength characters, a list of 1 to
    // kMaxDescriptorElements elements, elements times characters at most
    // kMaxDescriptorCost.
    static bool isAcceptableDescriptor(const _jyx_telva_utl::String& descriptor);

    // Enters the record at `address` of `mapping`: its descriptor string and
    // its node kind (TreeHeader::getNodeKind). False, changing nothing, when
    // the record cannot be reached or its descriptor is refused (file
    // comment).
    bool cacheTreeHeader(_jyx_telva_utl::filedb::FileDbFileMapping* mapping, uint64_t address);
    // Makes sure the descriptor's ancestors exist, then sets its entry's
    // address and kind, keeping the children it has. False, changing
    // nothing, for a refused descriptor.
    bool addTreeHeader(uint64_t address, const _jyx_telva_utl::String& descriptor, int32_t kind);
    // Makes sure `parent` and its ancestors exist (ancestors made here get
    // address 0 and kind 6, the root address 0 and kind 0) and adds `child`
    // to the parent's children (to the root's for an empty parent).
    void addDescriptorNode(const _jyx_telva_tcl::utl::TclObject& parent,
                           const _jyx_telva_utl::String& child);
    // Sets the kind of an existing entry; nothing when there is none.
    void setNodeKind(const _jyx_telva_utl::String& descriptor, int32_t kind);

    // ---- Lookups (no Tcl) -----------------------------------------------------

    // A copy of the entry; for a missing descriptor the empty entry.
    DescriptorEntry getDescriptorEntry(const _jyx_telva_utl::String& descriptor) const;
    // The entry itself, null when missing; valid until the table changes.
    const DescriptorEntry* findEntry(const _jyx_telva_utl::String& descriptor) const;
    // The entry's record address, 0 when missing.
    uint64_t getOffsetByDescriptor(const _jyx_telva_utl::String& descriptor) const;
    // The entry's kind, 0 when missing.
    int32_t getNodeKind(const _jyx_telva_utl::String& descriptor) const;
    // The entry's record in `mapping`, pinned; null when missing, address 0
    // or unreachable.
    _jyx_telva_utl::filedb::FileDbPointer<TreeHeader> getRecord(
        const _jyx_telva_utl::String& descriptor,
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    const Entries& getEntries() const { return entries; }
    std::size_t size() const { return entries.size(); }

    // What the table holds, as a value: a number no other table of the
    // process has had, and the count of changes (addTreeHeader,
    // addDescriptorNode, setNodeKind) so far. Equal stamps mean an
    // unchanged table, so a cache of lookups keyed by the stamp stays
    // true.
    struct Stamp {
        uint64_t table;
        uint64_t changes;
        bool operator==(const Stamp& other) const {
            return table == other.table && changes == other.changes;
        }
        bool operator!=(const Stamp& other) const { return !(*this == other); }
    };
    Stamp getStamp() const { return Stamp{serial, changes}; }

    // ---- Links and tracks -------------------------------------------------------

    // The link target of the entry's record; null when the entry is missing,
    // has no record or its record is no link.
    _jyx_telva_utl::String getLinkDescriptorString(
        const _jyx_telva_utl::String& descriptor,
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // The descriptor with the chain of links at its last level followed to
    // its end (the descriptor itself when it is no link or the chain is
    // unresolved, file comment).
    _jyx_telva_utl::String resolveDescriptorString_one_level(
        const _jyx_telva_utl::String& descriptor,
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // The descriptor with every link on its path followed: the parent
    // resolved first, the leaf appended to a changed parent, then the last
    // level followed.
    _jyx_telva_utl::String resolveDescriptorString(
        const _jyx_telva_utl::String& descriptor,
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // The record type (1 to 4) of the record the descriptor resolves to; 0
    // when it has none.
    int32_t getTrackKind(const _jyx_telva_utl::String& descriptor,
                         _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;

    // ---- Lists (in the table's iteration order) -----------------------------------

    // Every key (the root's empty text included).
    _jyx_telva_tcl::utl::TclObject getAllDescriptors() const;
    // The keys whose kind is `kind`, or either of the two.
    _jyx_telva_tcl::utl::TclObject getAllDescriptorsOfKind(int32_t kind) const;
    _jyx_telva_tcl::utl::TclObject getAllDescriptorsOfKinds(int32_t kind, int32_t other) const;
    // The entries with a reachable record that are traced: a link whose
    // target's own record is traced; any other record that is a node or
    // traced.
    _jyx_telva_tcl::utl::TclObject getAllTracedDescriptors(
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // At most one attribute named `name` (leaf text) at or below
    // `descriptor`: the descriptor itself, else a child, else the first
    // found below the children in turn.
    _jyx_telva_tcl::utl::TclObject getFirstLevelPowerAttributesByName_impl(
        const _jyx_telva_utl::String& descriptor, const _jyx_telva_utl::String& name,
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // The descriptor when it is an attribute named `name`; otherwise every
    // such attribute below it (each child's results put in front of those
    // gathered before).
    _jyx_telva_tcl::utl::TclObject getAllPowerAttributesByName_impl(
        const _jyx_telva_utl::String& descriptor, const _jyx_telva_utl::String& name,
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;
    // Every track (track kind 3 or 4) at or below the descriptor, the
    // descriptor first, each child's results put in front.
    _jyx_telva_tcl::utl::TclObject getAllDescendantLeaves_impl(
        const _jyx_telva_utl::String& descriptor,
        _jyx_telva_utl::filedb::FileDbFileMapping* mapping) const;

    // Asserts the invariants of the file comment (debug builds; uses Tcl).
    void checkInvariants() const;

  private:
    // Adds `child` to the children of `parent`'s entry (the root's for the
    // empty text), making the entry when it is missing.
    void linkChild(const _jyx_telva_utl::String& parent, const _jyx_telva_utl::String& child);
    bool isAttribute(const _jyx_telva_utl::String& descriptor) const {
        return getNodeKind(descriptor) == NodeKindAttributeTree;
    }
    void firstAttributeByName(const _jyx_telva_utl::String& descriptor,
                              const _jyx_telva_utl::String& name, int depth,
                              _jyx_telva_utl::String& found) const;
    void allAttributesByName(const _jyx_telva_utl::String& descriptor,
                             const _jyx_telva_utl::String& name, int depth,
                             _jyx_telva_tcl::utl::TclObject& list) const;
    void descendantLeaves(const _jyx_telva_utl::String& descriptor,
                          _jyx_telva_utl::filedb::FileDbFileMapping* mapping, int depth,
                          _jyx_telva_tcl::utl::TclObject& list) const;

    Entries entries;
    const uint64_t serial = nextSerial();
    uint64_t changes = 0;

    static uint64_t nextSerial();
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_TREEHEADERTABLE_H
