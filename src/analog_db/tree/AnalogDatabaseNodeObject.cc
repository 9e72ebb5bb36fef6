// The rows of the summary trees: holders, node objects and the root (see
// AnalogDatabaseNodeObject.h).
#include "analog_db/tree/AnalogDatabaseNodeObject.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/format/DescriptorDetails.h"
#include "document/Document.h"
#include "document/tcl/StructuredModels.h"
#include "sctime/SimTime.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringHashSet;

// ---- AnalogInDatabaseHolder -------------------------------------------------------------------

namespace {

// Another use of the file of `database`; null for null.
AnalogDatabase* reopen(AnalogDatabase* database) {
    // Goes back to FileTable by file name instead of copying the pointer, because each holder
    // later hands its own pointer to freeAnalogDatabase. Two holders with one shared use would
    // give it back twice.
    if (database == nullptr) return nullptr;
    return FileTable::createAnalogInDatabase(database->getFileName());
}

}  // namespace

AnalogInDatabaseHolder::AnalogInDatabaseHolder(const AnalogInDatabaseHolder& other)
    : database(reopen(other.database)) {}

AnalogInDatabaseHolder& AnalogInDatabaseHolder::operator=(const AnalogInDatabaseHolder& other) {
    if (this != &other) {
        // Taken before the old database is let go: if reopening throws, this holder still has what
        // it had.
        AnalogDatabase* copy = reopen(other.database);
        release();
        database = copy;
    }
    return *this;
}

// Takes the pointer over without asking FileTable for another use. The source is set to null, so
// its destructor does not give back the use that now belongs here.
AnalogInDatabaseHolder& AnalogInDatabaseHolder::operator=(AnalogInDatabaseHolder&& other) noexcept {
    if (this != &other) {
        release();
        database = other.database;
        other.database = nullptr;
    }
    return *this;
}

AnalogInDatabaseHolder::~AnalogInDatabaseHolder() { release(); }

// Shared by both assignments and the destructor. The pointer is cleared after it is handed back,
// so a later release of the same holder does not return the same use again.
void AnalogInDatabaseHolder::release() {
    FileTable::freeAnalogDatabase(database);
    database = nullptr;
}

namespace tree {

namespace {

// ---- Kinds ------------------------------------------------------------------------------------

const int32_t kArbitrationFolderKind = 7;
// Both folder kinds are also indexes into kKinds, so they must stay equal to the positions of the
// two folder rows there.
const int32_t kContentionFolderKind = 8;

// What a row shows for its kind: text goes to the "Kind" column, icon to getIcon and order to
// getOrderNumber.
struct KindInfo {
    const char* text;
    const char* icon;  // kinds 4 and 5: see iconOf
    int order;
};

// Indexed directly by the kind number, so the position of a line is its meaning: kind 7 is
// arbitration_folder with order 8. A line inserted in the middle would shift the kinds after it.
// Kinds 4 and 5 share text and icon and differ only in order, 3 against 2.
const KindInfo kKinds[] = {
    {"invalid", "module", 7},
    {"initiator", "initiator_socket", 5},
    {"target", "target_socket", 4},
    {"socket_pair", "module", 6},
    {"attr", "data_member", 3},
    {"attr", "data_member", 2},
    {"module", "module", 1},
    {"arbitration_folder", "open_normal_folder", 8},
    {"contention_folder", "open_normal_folder", 9},
};

// Checks both ends of the range. With nine lines in the table, kinds 0 to 8 give an entry, while
// -1 or 9 gives null, which the callers test for.
const KindInfo* kindInfo(int32_t kind) {
    return kind >= 0 && kind < int32_t(sizeof kKinds / sizeof kKinds[0]) ? &kKinds[kind] : nullptr;
}

// The value columns setColumnData empties, in order.
const char* const kValueColumns[] = {
    "throughput_data", "throughput_trans", "latency",       "arbitration", "contention",
    "utilization",     "overall_power",    "dynamic_power", "clock_power", "leakage_power",
    "attr_avg",        "attr_max",         "attr_min",
};

// ---- Name sets (each filled once; C++ statics are initialised once) ---------------------

StringHashSet makeSet(std::initializer_list<const char*> names) {
    StringHashSet set;
    for (const char* name : names) set.insert(String(name));
    return set;
}

// Leaf names left out of the flat trees of modules and attributes. They are compared with the last
// part of a descriptor, unlike the part sets below, which are compared with each element.
const StringHashSet& excludedAttributes() {
    static const StringHashSet set = makeSet({"overall_power", "dynamic_power", "clock_power",
                                              "leakage_power", "BOTH", "READ", "WRITE"});
    return set;
}
const StringHashSet& excludedSockets() {
    static const StringHashSet set = makeSet({"BOTH", "READ", "WRITE"});
    return set;
}
// Deliberately usable though empty: makeFlatChildren needs some set for the modes other than
// sockets and attributes, and this one leaves nothing out.
const StringHashSet& excludedParts() {
    static const StringHashSet set;
    return set;
}
const StringHashSet& excludedPartsForAttributes() {
    static const StringHashSet set = makeSet({"T"});
    return set;
}
const StringHashSet& excludedPartsForSockets() {
    static const StringHashSet set = makeSet({"T", "PV"});
    return set;
}
// Compared with the child names of a descriptor entry in makeChildren. READ and WRITE are not in
// it, so rows of those names do appear there although the flat trees drop them as leaves.
const StringHashSet& commonExcludedNames() {
    static const StringHashSet set =
        makeSet({"BOTH", "overall_power", "dynamic_power", "clock_power", "leakage_power", "T"});
    return set;
}

bool contains(const StringHashSet& set, const char* name) {
    return name != nullptr && set.find(String(name)) != set.end();
}

// A null text equals nothing, not even "", so the callers can compare a leaf or a key without a
// null test of their own.
bool equals(const String& text, const char* other) {
    return !text.isNull() && std::strcmp(text.c_str(), other) == 0;
}

// The first word of a list element (the element itself when it is no
// list or has no words).
std::string firstWord(const TclObject& element) {
    if (element.getElementCount() > 0) return element.getElement(0).getString("");
    return element.getString("");
}

// Already a list before anything is appended, so a caller that finds nothing to add still returns
// an empty list.
TclObject emptyList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// One open database of a row, with its letter, for one fill: the holder is
// a copy, so the database stays open whatever happens to the row while Tcl
// runs during the fill.
struct OpenDatabase {
    AnalogInDatabaseHolder holder;
    TclObject letter;
    // This pointer and the table are borrowed. They come from the row's own holder and are not to
    // be freed through this struct; the holder copy above gives back its own use.
    AnalogDatabase* database;
    const TreeHeaderTable* table;
};

// The open databases (with tables) of `row`, in holder order.
std::vector<OpenDatabase> openDatabasesOf(const AnalogDatabaseNodeObject& row) {
    std::vector<OpenDatabase> open;
    for (std::size_t i = 0; i < row.databases.size(); ++i) {
        AnalogDatabase* database = row.databases[i].getDatabase();
        if (database == nullptr || database->getTreeHeaderTable() == nullptr) continue;
        // The letter is read at the position in the row, not in the result, because databases and
        // letters run in parallel. With letters A and B and no database at position 0, the result
        // is one entry with letter B.
        open.push_back(OpenDatabase{row.databases[i], row.letters.getElement(int(i)), database,
                                    database->getTreeHeaderTable()});
    }
    return open;
}

// The rows one fill makes, in the order first made, found by key.
class ChildRows {
  public:
    // The row of `key` (made by `make` when it is new) takes `open`'s
    // database and letter.
    template <class Make>
    void merge(const std::string& key, const OpenDatabase& open, Make make) {
        // The index stores positions in rows, not pointers, so it stays right when the vector
        // grows. A key that comes again, usually from the second run, finds the first row and only
        // adds to it; descriptor and kind stay those of the first.
        auto found = index.find(key);
        if (found == index.end()) {
            found = index.emplace(key, rows.size()).first;
            rows.emplace_back(make());
        }
        AnalogDatabaseNodeObject* row = rows[found->second];
        // Database and letter are appended as a pair; the rest of the class relies on position i
        // of one belonging to position i of the other.
        row->databases.push_back(open.holder);
        row->letters << open.letter;
    }
    // Gives every row to the tree under `parent`.
    void attachTo(AnalogDatabaseNodeObject& parent) {
        // Called after the loop over the databases, when each row has its full set of letters.
        // Rows enter in the order their keys were first met.
        for (const ObjRef<AnalogDatabaseNodeObject>& row : rows) parent.childNode(row);
    }

  private:
    std::unordered_map<std::string, std::size_t> index;
    std::vector<ObjRef<AnalogDatabaseNodeObject>> rows;
};

// The line symbol of a letter; empty for letters other than "A" and "B".
const char* symbolOf(const char* letter) {
    static const char* const symbols[] = {"v_square", "v_triangle"};
    // Only the first character counts, and the range test keeps the index within the two symbols:
    // "A" gives v_square, "B" gives v_triangle, "C" or null gives "".
    if (letter == nullptr || letter[0] < 'A' || letter[0] > 'B') return "";
    return symbols[letter[0] - 'A'];
}

}  // namespace

// ---- AnalogDatabaseNodeObject ------------------------------------------------------------------

AnalogDatabaseNodeObject::AnalogDatabaseNodeObject(const String& descriptor, int32_t kind,
                                                   bool flatNaming,
                                                   const AnalogDatabaseNodeObject* parent)
    : descriptor(descriptor),
      leaf(DescriptorDetails::getDescriptorLeaf(
          TclObject(descriptor.isNull() ? "" : descriptor.c_str()))),
      kind(kind),
      treeMode(parent != nullptr ? parent->treeMode : 0),
      flatNaming(flatNaming),
      flatTree(parent != nullptr && parent->flatTree),
      hierarchy(parent != nullptr && parent->hierarchy),
      underPV((parent != nullptr && parent->underPV) ||
              (!leaf.isNull() && std::strcmp(leaf.c_str(), "PV") == 0)),
      compare(parent != nullptr && parent->compare) {
    // A new row stands in no database yet; whoever makes it appends databases and letters in
    // pairs. The tree-wide flags were copied from the parent at construction, so a later change in
    // the parent does not reach existing rows. underPV turns on at a leaf "PV" and holds for all
    // rows beneath it.
    letters.makeEmptyList();
}

AnalogDatabaseNodeObject::~AnalogDatabaseNodeObject() {}

// ---- Children
// ------------------------------------------------------------------------------------

bool AnalogDatabaseNodeObject::makeChildren(bool onlyCheck) {
    // With onlyCheck the method makes no rows and answers true at the first candidate; a real fill
    // returns false whatever it made. In a flat tree an instance row has no children. The root has
    // that kind too, which is why its override fills flat trees by makeFlatChildren instead.
    if ((flatTree && kind == NodeKindInstance) || databases.empty()) return false;
    // The hierarchy and the flat lists leave out the same names.
    const StringHashSet& excluded = commonExcludedNames();
    // Inside a folder its own sort of monitor must be listed as plain rows. Without these two
    // tests the folder would put its monitors into yet another folder beneath itself.
    bool isArbitrationFolder = equals(leaf, "Arbitration");
    bool isContentionFolder = equals(leaf, "Contention");
    if (!onlyCheck) {
        // The folders are made again by this fill (file comment).
        arbitrationFolder = nullptr;
        contentionFolder = nullptr;
    }
    // Holds a reference to this row for the whole fill, so it can't be destroyed under the loop if
    // the tree lets go of it meanwhile.
    ObjRef<AnalogDatabaseNodeObject> keep(this);
    // A monitor of both runs is one row with both letters, as every other
    // row of both runs is.
    ChildRows monitorRows;
    ChildRows rows;
    for (const OpenDatabase& open : openDatabasesOf(*this)) {
        AnalogDatabase* database = open.database;
        const TreeHeaderTable& table = *open.table;

        // a. The monitors of a socket (or of one of its folders).
        if (!equals(leaf, "T")) {
            TclObject monitors = database->getAllSocketMonitors(String(text()));
            int count = monitors.getElementCount();
            for (int m = 0; m < count; ++m) {
                TclObject monitor = monitors.getElement(m);
                if (onlyCheck) return true;
                if (AnalogDatabase::matchUnusedMonitorDescriptor(monitor)) continue;
                if (!isArbitrationFolder &&
                    AnalogDatabase::matchArbitrationMonitorDescriptor(monitor)) {
                    // Only the folder is made or extended here; the monitor itself gets no row at
                    // this level. It is listed when the folder runs this same method with
                    // isArbitrationFolder set.
                    findOrCreateArbitrationFolder(descriptor, open.holder, open.letter);
                    continue;
                }
                if (!isContentionFolder &&
                    AnalogDatabase::matchContentionAttributeDescriptor(monitor)) {
                    findOrCreateContentionFolder(descriptor, open.holder, open.letter);
                    continue;
                }
                String name(monitor.getString(""));
                // Given its databases before it is shown: its label and
                // cells are written when it enters the tree.
                monitorRows.merge(name.c_str(), open, [&] {
                    return new AnalogDatabaseNodeObject(name, table.getNodeKind(name), false, this);
                });
            }
        }

        // b. The children of the descriptor's entry, following links while
        // it has none. A chain of links is followed a bounded number of
        // steps and never through a descriptor seen before.
        String current(text());
        DescriptorEntry entry = table.getDescriptorEntry(current);
        std::unordered_set<std::string> seen{current.c_str()};
        for (unsigned step = 0; entry.children.empty() && step < TreeHeaderTable::kMaxLinkSteps;
             ++step) {
            String resolved = table.resolveDescriptorString(current, database);
            // Ends the walk at a descriptor that links nowhere or leads back. If a links to b and
            // b to a, seen starts with a, takes b in the first step, and refuses a in the second.
            // The entry left is then one without children, and the loop below does nothing.
            if (resolved.isNull() || !seen.insert(resolved.c_str()).second) break;
            current = resolved;
            entry = table.getDescriptorEntry(current);
        }
        for (const auto& child : entry.children) {
            // Tested on the child's name, while the kind tests below use its descriptor. Names are
            // also the merge key, so children of the same name in two runs share one row even when
            // links led to different descriptors.
            if (contains(excluded, child.first.c_str())) continue;
            if (DescriptorDetails::isSocketPairDescriptor(child.second)) continue;
            int32_t childKind = table.getNodeKind(child.second);
            if (flatTree && childKind == NodeKindInstance) continue;
            // Below a PV part no sockets or socket trees are shown; the flag is inherited, so this
            // holds at any depth.
            if (underPV && (childKind == NodeKindInitiatorSocket ||
                            childKind == NodeKindTargetSocket || childKind == NodeKindSocketTree))
                continue;
            // Placed after all the filters, so that a child which would be skipped does not count
            // as one.
            if (onlyCheck) return true;
            rows.merge(child.first.c_str(), open, [&] {
                return new AnalogDatabaseNodeObject(child.second, childKind, false, this);
            });
        }
    }
    if (onlyCheck) return false;
    // A folder the second run joined was shown with the first run's label.
    for (AnalogDatabaseNodeObject* folder :
         {arbitrationFolder.operator->(), contentionFolder.operator->()})
        if (folder != nullptr && folder->letters.getElementCount() > 1) folder->updateView();
    // Both sets wait until each database has been visited, and monitors go in ahead of the
    // ordinary children. The folders are already in the tree, since findOrCreateFolder adds them
    // at once; hence the refresh above.
    monitorRows.attachTo(*this);
    rows.attachTo(*this);
    return false;
}

bool AnalogDatabaseNodeObject::makeFlatChildren(bool onlyCheck, const StringHashSet* leafExclusions,
                                                int32_t kind) {
    // The tree mode decides which parts rule a descriptor out. The mode is copied from parent to
    // child, so it is the one the root was built with.
    const StringHashSet& parts = treeMode == TreeModeSockets      ? excludedPartsForSockets()
                                 : treeMode == TreeModeAttributes ? excludedPartsForAttributes()
                                                                  : excludedParts();
    ObjRef<AnalogDatabaseNodeObject> keep(this);
    ChildRows rows;
    for (const OpenDatabase& open : openDatabasesOf(*this)) {
        TclObject found = open.table->getAllDescriptorsOfKind(kind);
        int count = found.getElementCount();
        for (int d = 0; d < count; ++d) {
            TclObject descriptor = found.getElement(d);
            bool skip = false;
            int elements = descriptor.getElementCount();
            for (int e = 0; e < elements && !skip; ++e) {
                // Looks at each element, not just the leaf. In the sockets tree "top PV s" is
                // dropped for its middle element, while the attributes tree, whose set has only
                // "T", would keep it.
                skip = contains(parts, descriptor.getElement(e).getString(""));
            }
            if (skip) continue;
            if (leafExclusions != nullptr &&
                contains(*leafExclusions, DescriptorDetails::getDescriptorLeaf(descriptor)))
                continue;
            if (onlyCheck) return true;
            // The key is the full descriptor, since flat lists mix rows from all levels and equal
            // leaf names there are different things. The row is made with flatNaming on, so
            // getName shows its dotted path.
            rows.merge(descriptor.getString(""), open, [&] {
                return new AnalogDatabaseNodeObject(String(descriptor.getString("")), kind, true,
                                                    this);
            });
        }
    }
    if (onlyCheck) return false;
    rows.attachTo(*this);
    return false;
}

AnalogDatabaseNodeObject* AnalogDatabaseNodeObject::findOrCreateArbitrationFolder(
    const String& descriptor, const AnalogInDatabaseHolder& holder, const TclObject& letter) {
    return findOrCreateFolder(arbitrationFolder, kArbitrationFolderKind, "Arbitration", descriptor,
                              holder, letter);
}

AnalogDatabaseNodeObject* AnalogDatabaseNodeObject::findOrCreateContentionFolder(
    const String& descriptor, const AnalogInDatabaseHolder& holder, const TclObject& letter) {
    return findOrCreateFolder(contentionFolder, kContentionFolderKind, "Contention", descriptor,
                              holder, letter);
}

AnalogDatabaseNodeObject* AnalogDatabaseNodeObject::findOrCreateFolder(
    _jyx_telva_object::WeakObjRef<AnalogDatabaseNodeObject>& folder, int32_t folderKind,
    const char* name, const String& descriptor, const AnalogInDatabaseHolder& holder,
    const TclObject& letter) {
    const char* prefix = descriptor.isNull() ? "" : descriptor.c_str();
    // The member is a weak reference and reads as null once the folder is gone. An existing folder
    // is reused only if its text starts with the given descriptor; otherwise a new one takes its
    // place in the member.
    AnalogDatabaseNodeObject* made = folder;
    if (made != nullptr && _jyx_telva_utl::StringUtilities::startsWith(made->text(), prefix)) {
        // Asked for by the other run's monitors too: the folder stands in
        // both runs, so that it lists the monitors of each.
        int count = made->letters.getElementCount();
        bool held = false;
        for (int i = 0; i < count && !held; ++i)
            held =
                std::strcmp(made->letters.getElement(i).getString(""), letter.getString("")) == 0;
        // Adds a run once however many of its monitors ask for the folder. Three monitors of A
        // followed by two of B leave the letters A and B and two databases.
        if (!held) {
            made->databases.push_back(holder);
            made->letters << letter;
        }
        return made;
    }
    // The blanks separate list elements, so "top s" becomes a list of three whose leaf is
    // "Arbitration" or "Contention". makeChildren recognises a folder by exactly that leaf.
    std::string folderDescriptor = std::string(prefix) + "  " + name;
    ObjRef<AnalogDatabaseNodeObject> row(
        new AnalogDatabaseNodeObject(String(folderDescriptor.c_str()), folderKind, false, this));
    // Filled before childNode, because label and cells are written as the row enters the tree. The
    // local reference keeps the row alive until then, as the member is only weak.
    row->databases.push_back(holder);
    row->letters << letter;
    folder = row.operator->();
    childNode(row);
    return row;
}

// Looks only at the descriptor's own entry and does not follow links as makeChildren does. One
// match in any open database is enough; databases without a table or without that entry are passed
// over.
bool AnalogDatabaseNodeObject::hasChildrenOfKind(const String& descriptor, int32_t kind) const {
    for (const AnalogInDatabaseHolder& holder : databases) {
        AnalogDatabase* database = holder.getDatabase();
        if (database == nullptr || database->getTreeHeaderTable() == nullptr) continue;
        const TreeHeaderTable& table = *database->getTreeHeaderTable();
        const DescriptorEntry* entry = table.findEntry(descriptor);
        if (entry == nullptr) continue;
        for (const auto& child : entry->children) {
            if (table.getNodeKind(child.second) == kind) return true;
        }
    }
    return false;
}

// ---- Names, labels and icons -------------------------------------------------------------------

String AnalogDatabaseNodeObject::getSimpleNameConsiderMonitors(const String& descriptor) {
    TclObject list(descriptor.isNull() ? "" : descriptor.c_str());
    int count = list.getElementCount();
    if (count == 0) return String();
    for (int i = 0; i < count; ++i) {
        TclObject element = list.getElement(i);
        // The first element with an arrow wins over the last element and is returned whole.
        // Without one, the first word of the last element is the name: "top cpu {bus x}" gives
        // "bus". An empty descriptor gives a null string.
        if (hasArrow(element.getString(""))) return String(element.getString(""));
    }
    return String(firstWord(list.getElement(count - 1)).c_str());
}

String AnalogDatabaseNodeObject::getVisiblePath() const {
    // Joins the elements with dots but takes only the first word of the last one: "top cpu {bus
    // x}" gives "top.cpu.bus". setColumnData looks up the summary by this same path, so a change
    // of format here would also lose the values.
    TclObject list(text());
    int count = list.getElementCount();
    if (count == 0) return String();
    std::string path;
    for (int i = 0; i + 1 < count; ++i) {
        path += list.getElement(i).getString("");
        path += '.';
    }
    path += firstWord(list.getElement(count - 1));
    return String(path.c_str());
}

String AnalogDatabaseNodeObject::getName() {
    return flatNaming ? getVisiblePath() : getSimpleNameConsiderMonitors(descriptor);
}

String AnalogDatabaseNodeObject::getLabel() {
    String name = getName();
    std::string s = name.isNull() ? "" : name.c_str();
    // Only names with an arrow are shortened; a plain name that happens to begin with these words
    // stays whole. The counts 11 and 10 are the lengths of the two prefixes and must change with
    // them.
    if (hasArrow(s.c_str())) {
        if (s.compare(0, 11, "arbitration") == 0) {
            s.erase(0, 11);
        } else if (s.compare(0, 10, "contention") == 0) {
            s.erase(0, 10);
        }
    }
    int count = letters.getElementCount();
    // A single run shows the bare name unless the tree is comparing, when even a row of one run
    // carries its letter. For letters A and B the name "cpu" becomes "(A) cpu" above "(B) cpu", in
    // the same line order that the cells use.
    if (count <= 1 && !compare) return String(s.c_str());
    std::string label;
    for (int i = 0; i < count; ++i) {
        if (i > 0) label += '\n';
        label += std::string("(") + letters.getElement(i).getString("") + ") " + s;
    }
    return String(label.c_str());
}

NodeIcons AnalogDatabaseNodeObject::getIcon() {
    // A row with an empty descriptor, such as the root, gets the default icons, before its kind is
    // looked at.
    if (TclObject(text()).getElementCount() == 0) return NodeIcons();
    const KindInfo* info = kindInfo(kind);
    if (info == nullptr) return NodeIcons(static_cast<const char*>(nullptr));
    // A contention monitor has an attribute's kind but is shown with the target socket's icon, so
    // the descriptor has to be tested before the table's icon is used.
    if ((kind == NodeKindAttributeTree || kind == 5) &&
        AnalogDatabase::matchContentionAttributeDescriptor(TclObject(text()))) {
        return NodeIcons("target_socket");
    }
    return NodeIcons(info->icon);
}

// An unknown kind gets 10, one more than the largest order in the table.
int AnalogDatabaseNodeObject::getOrderNumber() const {
    const KindInfo* info = kindInfo(kind);
    return info == nullptr ? 10 : info->order;
}

// ---- Columns
// --------------------------------------------------------------------------------------

void AnalogDatabaseNodeObject::setColumnData() {
    if (const KindInfo* info = kindInfo(kind)) setNodeData("Kind", TclObject(info->text));
    // Emptied first, because updateData merges into what a cell already holds. Old lines would
    // otherwise survive for a run that no longer reports a value.
    for (const char* column : kValueColumns) setNodeData(column, TclObject(""));
    TclObject d(text());
    bool arbitration = AnalogDatabase::matchArbitrationMonitorDescriptor(d);
    bool contention = AnalogDatabase::matchContentionAttributeDescriptor(d);
    bool ratio = AnalogDatabase::matchHitMissRatioDescriptor(d);

    ObjRef<_jyx_telva_tcl::dynamic_tree::TreeObject> tree(treeObject.operator->());
    // Without a tree there is no document to read from, and the value columns stay empty.
    if (tree == nullptr) return;
    TclObject summary;
    TclObject gaps;
    if (ObjRef<_jyx_telva_document::Document> document = tree->document.operator->()) {
        // A model that is absent leaves its list without entries. fillGaps still runs in that
        // case.
        if (auto* model = document->getModel(SummaryData)) {
            summary = model->getValueByIndex(getVisiblePath());
        }
        if (auto* model = document->getModel(SummaryGaps)) gaps = model->getValue();
    }
    ObjRef<AnalogDatabaseNodeObject> keep(this);
    const long double ns = _jyx_telva_sctime::NS_UNIT.femtoseconds;
    const long double us = _jyx_telva_sctime::US_UNIT.femtoseconds;
    int entries = summary.getElementCount();
    for (int e = 0; e < entries; ++e) {
        TclObject entry = summary.getElement(e);
        // An entry holds the run's index, its time unit and a list of key and value pairs. A
        // missing index becomes -1 and wraps as unsigned; updateData then looks for the character
        // before 'A', which is no run's letter.
        unsigned index = unsigned(entry.getElement(0).getInteger(-1));
        const _jyx_telva_sctime::TimeUnit* unit =
            _jyx_telva_sctime::TimeUnit::get(entry.getElement(1).getString(""));
        TclObject pairs = entry.getElement(2);
        int count = pairs.getElementCount();
        for (int p = 0; p < count; ++p) {
            TclObject pair = pairs.getElement(p);
            std::string key = pair.getElement(0).getString("");
            TclObject value = pair.getElement(1);
            std::string stored = key;
            long double scale = 1;
            if (key == "latency") {
                // Brings latency to nanoseconds. A unit of picoseconds gives 1000 / 1000000 =
                // 0.001, so 2500 becomes 2.5. An unknown unit leaves the number as it is.
                if (unit != nullptr) scale = unit->femtoseconds / ns;
                value = value.getElement(0);
                // The latency of an arbitration monitor goes to its own column; updateData refuses
                // any other key for such a row.
                stored = arbitration ? "arbitration" : "latency";
            } else if (key == "overall_power" || key == "dynamic_power" || key == "clock_power" ||
                       key == "leakage_power") {
                value = value.getElement(0);
            } else if (key == "attribute") {
                // The value is a list read by position. Ordinarily element 0 is the minimum, 1 the
                // average and 2 the maximum. A ratio takes its average from element 0 and leaves
                // the other two columns empty, and a contention monitor puts element 1 in its own
                // column.
                if (ratio) {
                    stored = "attr_avg";
                    value = value.getElement(0);
                } else if (contention) {
                    stored = "contention";
                    value = value.getElement(1);
                } else {
                    updateData("attr_max", value.getElement(2).getLDouble(0), index);
                    updateData("attr_min", value.getElement(0).getLDouble(0), index);
                    stored = "attr_avg";
                    value = value.getElement(1);
                }
            } else if (key == "data" || key == "throughput") {
                stored = key == "data" ? "throughput_data" : "throughput_trans";
                // Turns a rate per unit into one per microsecond: for nanoseconds 1000000000 /
                // 1000000 = 1000, so 0.5 becomes 500. With no known unit the factor is also 1000,
                // as if the unit were nanoseconds.
                scale = unit != nullptr ? us / unit->femtoseconds : 1000;
            }
            // A key not handled above goes to the column of its own name with scale 1.
            updateData(String(stored.c_str()), scale * value.getLDouble(0), index);
        }
    }
    // Last, because it must know which lines are still empty after all runs have written their
    // values.
    fillGaps(gaps);
}

namespace {

// The lines of a cell's text ("" has none).
std::vector<std::string> splitLines(const std::string& cell) {
    std::vector<std::string> lines;
    // A line break at the end yields a further empty line, which matters because line numbers
    // stand for letters: a cell of a break followed by 7 gives an empty first line and "7" as the
    // second.
    for (std::size_t from = 0; !cell.empty();) {
        std::size_t end = cell.find('\n', from);
        lines.push_back(cell.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string cell;
    for (std::size_t i = 0; i < lines.size(); ++i) cell += (i > 0 ? "\n" : "") + lines[i];
    return cell;
}

}  // namespace

// Completes the cells of rows that stand in two or more runs. A row of one run has no lines to
// tell apart and is left alone.
void AnalogDatabaseNodeObject::fillGaps(const TclObject& gaps) {
    int count = letters.getElementCount();
    if (count < 2) return;
    // The text of each letter's line that has no value: why its run gave
    // none, when its summary gave nothing at all.
    std::vector<std::string> why(static_cast<std::size_t>(count));
    int gapCount = gaps.isNull() ? 0 : gaps.getElementCount();
    for (int g = 0; g < gapCount; ++g) {
        TclObject gap = gaps.getElement(g);
        // A gap is a pair of run index and text. Index 1 is matched with letter B wherever that
        // letter stands in the row; a negative or missing index matches nothing.
        int index = gap.getElement(0).getInteger(-1);
        for (int line = 0; line < count; ++line)
            if (index >= 0 && letters.getElement(line).getString("")[0] == char('A' + index))
                why[std::size_t(line)] = gap.getElement(1).getString("");
    }
    // A column with a value of some run gets one line per letter, so that
    // each value stands on its own run's line.
    for (const char* column : kValueColumns) {
        std::vector<std::string> lines = splitLines(getNodeData(column).getString(""));
        // A column without a value from any run stays blank and does not repeat the reasons.
        if (lines.empty()) continue;
        // Pads to one line per letter. With letters A and B and only "3.2" from A, a second line
        // is added and takes the text for B, or stays empty if there is none.
        lines.resize(std::size_t(count));
        for (std::size_t line = 0; line < lines.size(); ++line)
            if (lines[line].empty()) lines[line] = why[line];
        setNodeData(column, TclObject(joinLines(lines).c_str()));
    }
}

void AnalogDatabaseNodeObject::updateData(const String& key, long double value, unsigned index) {
    TclObject d(text());
    // An unused monitor shows no transaction throughput or latency, even if the summary reports
    // them.
    if ((equals(key, "throughput_trans") || equals(key, "latency")) &&
        AnalogDatabase::matchUnusedMonitorDescriptor(d))
        return;
    // A monitor of either sort accepts only its own column. This also drops the power and
    // throughput values that setColumnData passes on without looking at the row's sort.
    if (!equals(key, "arbitration") && AnalogDatabase::matchArbitrationMonitorDescriptor(d)) return;
    if (!equals(key, "contention") && AnalogDatabase::matchContentionAttributeDescriptor(d)) return;
    // Keeps a ratio just short of 100 from being rounded up to a full 100. A value of 100 or more
    // passes unchanged.
    if (equals(key, "attr_avg") && std::strstr(text(), "_ratio") != nullptr && value > 99.99L &&
        value < 100)
        value = 99.99L;
    char buffer[_jyx_telva_utl::StringUtilities::FLOAT_BUFFER_SIZE];
    _jyx_telva_utl::StringUtilities::numberToString(value, buffer, 4, false);
    const char* column = key.isNull() ? "" : key.c_str();
    int count = letters.getElementCount();
    if (count == 0) {
        setNodeData(column, TclObject(buffer));
        return;
    }
    // The value goes on the line of its database's letter, and nowhere when
    // the row does not stand in that database: each run's values stay its
    // own, whichever runs reported anything.
    int line = 0;
    while (line < count && letters.getElement(line).getString("")[0] != char('A' + index)) ++line;
    if (line == count) return;
    if (count == 1) {
        setNodeData(column, TclObject(buffer));
        return;
    }
    std::vector<std::string> lines = splitLines(getNodeData(column).getString(""));
    // Grows the cell but does not cut it, so the other run's line survives. If B reports 7 first,
    // the cell is an empty line and 7; when A then reports 5, it becomes 5 and 7.
    if (lines.size() < std::size_t(line + 1)) lines.resize(std::size_t(line + 1));
    lines[std::size_t(line)] = buffer;
    setNodeData(column, TclObject(joinLines(lines).c_str()));
}

// ---- Databases
// -------------------------------------------------------------------------------------

TclObject AnalogDatabaseNodeObject::getDatabaseSpecifications() const {
    TclObject specifications = emptyList();
    for (const AnalogInDatabaseHolder& holder : databases) {
        String name;
        // A holder without a database still gives an entry, with an empty name, so that positions
        // keep matching the letters.
        if (holder.getDatabase() != nullptr) {
            name = DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(
                holder.getDatabase()->getFileName().c_str());
        }
        TclObject one;
        // Wrapped in a list of its own, so a specification that contains blanks stays one element.
        one << TclObject(name.isNull() ? "" : name.c_str());
        specifications << one;
    }
    return specifications;
}

TclObject AnalogDatabaseNodeObject::getNodeSymbols() const {
    TclObject symbols = emptyList();
    int count = letters.getElementCount();
    std::string first = count > 0 ? letters.getElement(0).getString("") : "";
    // A missing or empty first letter ends the list, whatever follows it.
    if (first.empty()) return symbols;
    symbols << symbolOf(first.c_str());
    std::string second = count > 1 ? letters.getElement(1).getString("") : "";
    // The second run's symbol is marked as vertical: letters A and B give v_square and
    // vertical_v_triangle. Further letters have no symbol.
    if (!second.empty()) symbols << (std::string("vertical_") + symbolOf(second.c_str())).c_str();
    return symbols;
}

TclObject AnalogDatabaseNodeObject::getDatabaseSpecificationsAndSymbols() const {
    TclObject specifications = getDatabaseSpecifications();
    TclObject symbols = getNodeSymbols();
    TclObject pairs = emptyList();
    // The specifications set the length. There are at most two symbols, so an entry beyond them is
    // paired with an empty one.
    int count = specifications.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject pair;
        pair << specifications.getElement(i).getElement(0)
             << TclObject(symbols.getElement(i).getString(""));
        pairs << pair;
    }
    return pairs;
}

// ---- AnalogDatabaseRootNodeObject --------------------------------------------------------------

AnalogDatabaseRootNodeObject::AnalogDatabaseRootNodeObject(TreeMode mode)
    : AnalogDatabaseNodeObject(String(""), NodeKindInstance, false, nullptr) {
    // The base constructor had no parent to copy from, so the mode and its two flags are set here.
    // They must stand before the first fill, since each row copies them when it is made.
    treeMode = mode;
    flatTree = mode != TreeModeHierarchy;
    hierarchy = mode == TreeModeHierarchy;
}

// Adds one run and returns how many there are now. A specification that yields no file still takes
// a place, with a null database, so databases and letters stay in step; the fills skip it.
uint32_t AnalogDatabaseRootNodeObject::addDatabase(const String& specification,
                                                   const String& letter) {
    String file = DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(
        specification.isNull() ? "" : specification.c_str());
    AnalogDatabase* database = nullptr;
    if (!file.isNull() && file.c_str()[0] != '\0')
        database = FileTable::createAnalogInDatabase(file);
    databases.emplace_back(database);
    letters << TclObject(letter.isNull() ? "" : letter.c_str());
    uint32_t count = uint32_t(letters.getElementCount());
    // Rows copy this flag when they are made, so the databases should all be added before the tree
    // is filled.
    if (count > 1) compare = true;
    return count;
}

// Empties databases and letters together to keep them parallel, and gives back the root's uses of
// the files. Rows already made have their own holders and are not touched; the tree mode stays.
void AnalogDatabaseRootNodeObject::resetData() {
    databases.clear();
    letters.makeEmptyList();
    compare = false;
}

bool AnalogDatabaseRootNodeObject::makeChildren(bool onlyCheck) {
    if (treeMode == TreeModeHierarchy) return AnalogDatabaseNodeObject::makeChildren(onlyCheck);
    if (databases.empty()) return false;
    switch (treeMode) {
        case TreeModeModules:
            return makeFlatChildren(onlyCheck, &excludedAttributes(), NodeKindInstance);
        case TreeModeAttributes:
            return makeFlatChildren(onlyCheck, &excludedAttributes(), NodeKindAttributeTree);
        case TreeModeSockets: {
            bool targets = makeFlatChildren(onlyCheck, &excludedSockets(), NodeKindTargetSocket);
            // A check can stop at the first target found. In a fill makeFlatChildren returns
            // false, so both calls run and the targets are added before the initiators.
            if (onlyCheck && targets) return true;
            bool initiators =
                makeFlatChildren(onlyCheck, &excludedSockets(), NodeKindInitiatorSocket);
            return onlyCheck && initiators;
        }
        default:
            return false;
    }
}

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2
