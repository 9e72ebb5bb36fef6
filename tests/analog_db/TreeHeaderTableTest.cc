/*
 * Exercises a table that maps descriptors, which are space-separated paths of elements, to entries
 * with a record address, a node kind and children. add() writes a record into a small mapped
 * database, then has the table read it back by its address. Plain lookups need only the
 * descriptor, while those that follow links or ask for traced tracks also take the mapping,
 * because that information stays in the records. The tests cover ancestors, the change stamp,
 * limits on descriptors from a file, links, searches and the walk over the record list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::filedb::FileDbFileMapping;
using Strings = std::vector<std::string>;

// Each test gets a fixture of its own, so the table starts without records and the sizes checked
// below are exact. The directory is declared before the database and is therefore destroyed after
// it.
class TreeHeaderTableTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        db.reset(new HandMadeDatabase(dir.path("table.analog")));
        ASSERT_TRUE(db->header);
    }
    void TearDown() override {
        // Members are destroyed only after TearDown has ended, so the explicit reset is what
        // releases the database while the Tcl fixture is still set up.
        db.reset();
        tcl_test::TclTest::TearDown();
    }

    // Appends a record and enters it into the table.
    uint64_t add(const char* descriptor, int32_t type, int32_t kind = 0,
                 const char* link = nullptr) {
        // The address is the record's place in the mapping and serves as its identity from here
        // on; 0 means that nothing was appended.
        uint64_t address = db->append(TreeDescription(descriptor, type, kind, link));
        EXPECT_NE(0u, address);
        EXPECT_TRUE(table.cacheTreeHeader(db->mapping.get(), address)) << descriptor;
        return address;
    }
    // Gives each child as "key=descriptor", for instance "core=top cpu core". The list is sorted
    // because the tests do not rely on the order in which an entry holds its children.
    Strings children(const char* descriptor) {
        Strings all;
        for (const auto& c : table.getDescriptorEntry(descriptor).children)
            all.push_back(std::string(c.first.c_str()) + "=" + c.second.c_str());
        std::sort(all.begin(), all.end());
        return all;
    }
    std::string resolve(const char* descriptor) {
        return str(table.resolveDescriptorString(descriptor, db->mapping.get()));
    }

    testsupport::TempDir dir;
    std::unique_ptr<HandMadeDatabase> db;
    TreeHeaderTable table;
};

// One record of four elements must bring in its whole path. The ancestors get address 0 until a
// record of their own arrives, which fills the existing entry instead of replacing it.
TEST_F(TreeHeaderTableTest, AncestorsAreMadeAndTakeTheirRecordsLater) {
    uint64_t power = add("top cpu core power", TreeDescription::kAttributeTree, 6);
    table.checkInvariants();

    DescriptorEntry entry = table.getDescriptorEntry("top cpu core power");
    EXPECT_EQ(power, entry.recordAddress);
    EXPECT_EQ(NodeKindAttributeTree, entry.nodeKind);
    EXPECT_TRUE(entry.children.empty());
    for (const char* ancestor : {"top", "top cpu", "top cpu core"}) {
        DescriptorEntry a = table.getDescriptorEntry(ancestor);
        EXPECT_EQ(0u, a.recordAddress) << ancestor;
        EXPECT_EQ(NodeKindInstance, a.nodeKind) << ancestor;
        EXPECT_EQ(1u, a.children.size()) << ancestor;
    }
    EXPECT_EQ(Strings({"top=top"}), children(""));
    // The root, whose descriptor is empty, differs from the other made ancestors: it has no node
    // kind, so it does not turn up when instances are listed.
    EXPECT_EQ(NodeKindNone, table.getDescriptorEntry("").nodeKind);
    EXPECT_EQ(Strings({"core=top cpu core"}), children("top cpu"));
    // The root, three ancestors and the attribute itself make five. The same count after the
    // record of "top cpu" shows that no second entry was made for it.
    EXPECT_EQ(5u, table.size());

    // The second ancestor's own record makes it an initiator socket and
    // keeps its child.
    uint64_t cpu = add("top cpu", TreeDescription::kNodeRecord, NodeKindInitiatorSocket);
    EXPECT_EQ(cpu, table.getOffsetByDescriptor("top cpu"));
    EXPECT_EQ(NodeKindInitiatorSocket, table.getNodeKind("top cpu"));
    EXPECT_EQ(Strings({"core=top cpu core"}), children("top cpu"));
    EXPECT_EQ(5u, table.size());

    // Socket pairs hang from the root; multi-word elements are keyed by their
    // first word.
    add("top cpu s READ @", TreeDescription::kSocketTree);
    add("top {mem 0}", TreeDescription::kNodeRecord, NodeKindTargetSocket);
    // A socket pair is keyed under the root by its whole descriptor, unlike "top", which is keyed
    // by its element.
    EXPECT_EQ(Strings({"top cpu s READ @=top cpu s READ @", "top=top"}), children(""));
    EXPECT_EQ(Strings({"cpu=top cpu", "mem=top {mem 0}"}), children("top"));
    table.checkInvariants();

    table.setNodeKind("top cpu core", 9);
    // Setting the kind of an unknown descriptor must not create an entry, which the null lookup
    // below confirms.
    table.setNodeKind("nowhere", 9);
    EXPECT_EQ(9, table.getNodeKind("top cpu core"));
    EXPECT_EQ(nullptr, table.findEntry("nowhere"));

    // A missing descriptor gives the empty entry.
    DescriptorEntry missing = table.getDescriptorEntry("no such thing");
    EXPECT_EQ(0u, missing.recordAddress);
    EXPECT_EQ(0, missing.nodeKind);
    EXPECT_TRUE(missing.children.empty());
    EXPECT_EQ(0u, table.getOffsetByDescriptor(String()));
}

// A stamp lets a holder of earlier results see that the table has changed since. Each stamp is
// compared with the one taken just before it, so a change that fails to move it cannot hide behind
// an earlier one.
TEST_F(TreeHeaderTableTest, EveryChangeMovesTheStampAndLookupsLeaveIt) {
    TreeHeaderTable other;
    EXPECT_NE(table.getStamp(), other.getStamp()) << "two tables never share a stamp";
    TreeHeaderTable::Stamp before = table.getStamp();
    add("top cpu power", TreeDescription::kAttributeTree, 6);
    TreeHeaderTable::Stamp added = table.getStamp();
    EXPECT_NE(before, added);
    // Lookups and lists change nothing.
    (void)table.getDescriptorEntry("top cpu");
    (void)table.getOffsetByDescriptor("top cpu power");
    (void)resolve("top cpu power");
    (void)table.getAllDescendantLeaves_impl("top", db->mapping.get());
    EXPECT_EQ(added, table.getStamp());
    // Each change, also one that enters what is there already.
    table.setNodeKind("top cpu", NodeKindInstance);
    TreeHeaderTable::Stamp kind = table.getStamp();
    EXPECT_NE(added, kind);
    table.addDescriptorNode(TclObject("top"), "top dsp");
    TreeHeaderTable::Stamp node = table.getStamp();
    EXPECT_NE(kind, node);
    // The address of the existing power record is entered under a second descriptor, so one record
    // may stand behind two entries.
    EXPECT_TRUE(table.addTreeHeader(table.getOffsetByDescriptor("top cpu power"), "top dsp power",
                                    NodeKindAttributeTree));
    EXPECT_NE(node, table.getStamp());
    // A refused descriptor changes nothing.
    TreeHeaderTable::Stamp last = table.getStamp();
    // The address is not 0 here, which leaves the empty descriptor as the ground for the refusal.
    EXPECT_FALSE(table.addTreeHeader(1, "", NodeKindAttributeTree));
    EXPECT_EQ(last, table.getStamp());
}

// Descriptors come from file contents, so the table must refuse bad ones without leaving some of
// their ancestors behind. The size at the end would reveal such remains.
TEST_F(TreeHeaderTableTest, DescriptorsFromTheFileAreChecked) {
    std::string tooLong(TreeHeaderTable::kMaxDescriptorLength + 1, 'x');
    std::string tooDeep;
    // The loop includes the limit and so makes one element too many, while the loop for the
    // deepest descriptor stops exactly at the limit.
    for (int i = 0; i <= TreeHeaderTable::kMaxDescriptorElements; ++i) tooDeep += "a ";
    std::string deepest;
    for (int i = 0; i < TreeHeaderTable::kMaxDescriptorElements; ++i) deepest += "b ";
    // Within both limits, but its ancestors would hold a megabyte of text.
    std::string costly;
    // The text itself has 128 * 101 = 12928 characters. Its prefixes grow by 101 characters each,
    // so together they would take about 101 * 128 * 129 / 2 = 833856, which is what has to be
    // limited here.
    for (int i = 0; i < 128; ++i) costly += std::string(100, 'c') + " ";
    struct Case {
        std::string descriptor;
        bool accepted;
    } cases[] = {
        {"", false},     {"a {b", false}, {tooLong, false}, {tooDeep, false},
        {costly, false}, {deepest, true}, {"x", true},
    };
    for (const Case& c : cases) {
        uint64_t address = db->append(TreeDescription(c.descriptor.c_str(), 1, 6));
        EXPECT_EQ(c.accepted, table.cacheTreeHeader(db->mapping.get(), address))
            << c.descriptor.substr(0, 20);
    }
    // Nothing at all where no record is.
    EXPECT_FALSE(table.cacheTreeHeader(db->mapping.get(), 0));
    // This address is one tebibyte into the file, far behind its end, and must be refused rather
    // than read.
    EXPECT_FALSE(table.cacheTreeHeader(db->mapping.get(), uint64_t(1) << 40));
    EXPECT_EQ(0u, table.getOffsetByDescriptor(""));
    // The root, "x" and one entry for each element of the deepest descriptor are all that remain;
    // the five refused descriptors add nothing.
    EXPECT_EQ(size_t(2 + TreeHeaderTable::kMaxDescriptorElements), table.size());
    table.checkInvariants();
}

TEST_F(TreeHeaderTableTest, RecordsNamingPartsOfOneLongTextStaySmall) {
    // A crafted file: one long text of 250 elements, and records whose
    // descriptors start at different places in it (a string value is read up
    // to its NUL). Each would add some 250 ancestors keyed by texts of up to
    // 16 KiB: 32-byte records making megabytes of table each.
    std::string text;
    // An element takes 61 to 63 characters with its space, which gives 15640 in all. Entered in
    // full, one such descriptor would need 250 keys of some 7800 characters on average, nearly two
    // megabytes.
    for (int i = 0; i < 250; ++i)
        text += "element" + std::to_string(i) + std::string(52, 'x') + " ";
    ASSERT_LE(text.size(), TreeHeaderTable::kMaxDescriptorLength);
    uint64_t base = db->mapping->writeString(text.c_str());
    ASSERT_NE(0u, base);
    size_t keyText = 0;
    // The 200 starting places fall within the first four elements. Descriptors that start at
    // different characters have different first elements, so they cannot share their ancestors.
    for (uint64_t offset = 0; offset < 200; ++offset) {
        uint64_t address = db->append(TreeDescription("placeholder", 1, 6));
        ASSERT_NE(0u, address);
        // The descriptor field holds the text's offset in the file. It is redirected before the
        // table sees the record, so the placeholder text is never entered.
        stored::store<int64_t>(db->record(address)->bytes + TreeHeader::kDescriptorOffset,
                               int64_t(base + offset));
        // The result is left open on purpose: a record may be taken or refused, as long as the
        // total below stays bounded.
        table.cacheTreeHeader(db->mapping.get(), address);
    }
    for (const auto& entry : table.getEntries()) keyText += entry.first.length();
    // On average a record may add at most half of the cost allowed for a single descriptor.
    EXPECT_LE(keyText, 200 * TreeHeaderTable::kMaxDescriptorCost / 2);
    // A short descriptor in the same file is entered as ever.
    add("top cpu", TreeDescription::kNodeRecord, 6);
    EXPECT_EQ(6, table.getNodeKind("top cpu"));
    table.checkInvariants();
}

TEST_F(TreeHeaderTableTest, LinksAreFollowedAlongThePath) {
    // {top link} stands for {top other}, whose child {top other s} is itself
    // a link to the socket pair of {top target s}.
    add("top link", TreeDescription::kLinkRecord, 0, "top other");
    // The target is entered after the link that names it, so links have to be resolved at lookup
    // and not when they are entered.
    add("top other", TreeDescription::kNodeRecord, 6);
    add("top other s", TreeDescription::kLinkRecord, 2, "top target s @");
    add("top target s @", TreeDescription::kSocketTree);
    add("top other x", TreeDescription::kAttributeTree, 5);

    EXPECT_EQ("top other", resolve("top link"));
    // The linked prefix is replaced and the rest kept: "top link x" becomes "top other x". In the
    // next case "top link s" becomes "top other s", which is a link again and leads on to "top
    // target s @".
    EXPECT_EQ("top other x", resolve("top link x"));
    EXPECT_EQ("top target s @", resolve("top link s"));
    EXPECT_EQ("top target s @", resolve("top other s"));
    EXPECT_EQ("top target s @",
              str(table.resolveDescriptorString_one_level("top other s", db->mapping.get())));
    // One level only: the link on the path is not followed.
    EXPECT_EQ("top link s",
              str(table.resolveDescriptorString_one_level("top link s", db->mapping.get())));
    EXPECT_EQ("top nothing", resolve("top nothing"));
    EXPECT_EQ("", resolve(""));
    EXPECT_EQ("top target s @",
              str(table.getLinkDescriptorString("top other s", db->mapping.get())));
    // A record that is no link and a descriptor without an entry both give the null string, so a
    // caller cannot tell the two apart by it.
    EXPECT_EQ("<null>", str(table.getLinkDescriptorString("top other", db->mapping.get())));
    EXPECT_EQ("<null>", str(table.getLinkDescriptorString("top missing", db->mapping.get())));

    // The kind is that of the record reached after resolving, so "top link" reports the node
    // record of "top other" and not its own link record.
    EXPECT_EQ(TreeDescription::kSocketTree, table.getTrackKind("top link s", db->mapping.get()));
    EXPECT_EQ(TreeDescription::kAttributeTree, table.getTrackKind("top link x", db->mapping.get()));
    EXPECT_EQ(TreeDescription::kNodeRecord, table.getTrackKind("top link", db->mapping.get()));
    // An ancestor without a record gives 0, just as an absent descriptor does.
    EXPECT_EQ(0, table.getTrackKind("top", db->mapping.get()));
    EXPECT_EQ(0, table.getTrackKind("absent", db->mapping.get()));

    // A cycle of links, and a chain longer than the bound, read as
    // unresolved: the descriptor itself (a link, so no track).
    add("loop a", TreeDescription::kLinkRecord, 0, "loop b");
    add("loop b", TreeDescription::kLinkRecord, 0, "loop a");
    add("self", TreeDescription::kLinkRecord, 0, "self");
    EXPECT_EQ("loop a", resolve("loop a"));
    EXPECT_EQ("self", resolve("self"));
    // The text comes back as it was asked for, not as some state reached halfway round the cycle.
    EXPECT_EQ("loop a x", resolve("loop a x"));
    EXPECT_EQ(TreeDescription::kLinkRecord, table.getTrackKind("loop b", db->mapping.get()));
    const unsigned n = TreeHeaderTable::kMaxLinkSteps;
    // This makes n + 1 links, from "chain 0" up to "chain n+1". Starting at 1 takes exactly n
    // steps and succeeds, while starting at 0 takes one more and is given up.
    for (unsigned i = 0; i <= n; ++i) {
        std::string from = "chain " + std::to_string(i);
        std::string to = "chain " + std::to_string(i + 1);
        add(from.c_str(), TreeDescription::kLinkRecord, 0, to.c_str());
    }
    EXPECT_EQ("chain " + std::to_string(n + 1), resolve(("chain " + std::to_string(1)).c_str()));
    EXPECT_EQ("chain 0", resolve("chain 0"));
}

TEST_F(TreeHeaderTableTest, ListsAndSearches) {
    uint64_t traced = add("top cpu power", TreeDescription::kAttributeTree, 6);
    add("top cpu idle", TreeDescription::kAttributeTree, 6);
    add("top cpu core power", TreeDescription::kAttributeTree, 23);
    add("top mem power", TreeDescription::kAttributeTree, 6);
    // The record arrives after its child's, so it fills the entry already made as an ancestor and
    // turns it from an instance into a target socket.
    add("top mem", TreeDescription::kNodeRecord, NodeKindTargetSocket);
    add("top cpu s BOTH @", TreeDescription::kSocketTree);
    add("top cpu s", TreeDescription::kNodeRecord, NodeKindInitiatorSocket);
    add("top cpu m", TreeDescription::kLinkRecord, 1, "top cpu power");
    // The two links differ only in their targets: "top cpu power" is marked as traced below and
    // "top cpu idle" is not, so only "top cpu m" may count as traced.
    add("top cpu n", TreeDescription::kLinkRecord, 1, "top cpu idle");
    db->record(traced)->setTreeDataOffset(4096);  // sets the traced flag

    EXPECT_EQ(Strings({"", "top", "top cpu", "top cpu core", "top cpu core power", "top cpu idle",
                       "top cpu m", "top cpu n", "top cpu power", "top cpu s", "top cpu s BOTH @",
                       "top mem", "top mem power"}),
              sorted(table.getAllDescriptors()));
    EXPECT_EQ(Strings({"top", "top cpu", "top cpu core"}),
              sorted(table.getAllDescriptorsOfKind(NodeKindInstance)));
    // Links are listed under the kind stored in their own records, here 1, whatever they point to.
    EXPECT_EQ(Strings({"top cpu m", "top cpu n", "top cpu s"}),
              sorted(table.getAllDescriptorsOfKind(NodeKindInitiatorSocket)));
    EXPECT_EQ(
        Strings({"top cpu m", "top cpu n", "top cpu s", "top mem"}),
        sorted(table.getAllDescriptorsOfKinds(NodeKindInitiatorSocket, NodeKindTargetSocket)));
    // Nodes always; trees when traced; links when their target is traced.
    EXPECT_EQ(Strings({"top cpu m", "top cpu power", "top cpu s", "top mem"}),
              sorted(table.getAllTracedDescriptors(db->mapping.get())));

    FileDbFileMapping* m = db->mapping.get();
    // The nearest match wins: "top cpu core power" lies one level deeper and is left out.
    EXPECT_EQ(Strings({"top cpu power"}),
              elements(table.getFirstLevelPowerAttributesByName_impl("top cpu", "power", m)));
    EXPECT_EQ(Strings({"top cpu core power"}),
              elements(table.getFirstLevelPowerAttributesByName_impl("top cpu core", "power", m)));
    // A descriptor that is itself an attribute of the wanted name is its own result.
    EXPECT_EQ(
        Strings({"top cpu core power"}),
        elements(table.getFirstLevelPowerAttributesByName_impl("top cpu core power", "power", m)));
    // Both candidates are at the same depth and the order of children is open, so either one is
    // accepted.
    Strings first = elements(table.getFirstLevelPowerAttributesByName_impl("top", "power", m));
    ASSERT_EQ(1u, first.size());
    EXPECT_TRUE(first[0] == "top cpu power" || first[0] == "top mem power") << first[0];
    EXPECT_TRUE(table.getFirstLevelPowerAttributesByName_impl("top", "none", m).isEmpty());
    EXPECT_TRUE(table.getFirstLevelPowerAttributesByName_impl("absent", "power", m).isEmpty());

    EXPECT_EQ(Strings({"top cpu core power", "top cpu power", "top mem power"}),
              sorted(table.getAllPowerAttributesByName_impl("", "power", m)));
    // An attribute of the name stops the search below it.
    EXPECT_EQ(Strings({"top cpu power"}),
              elements(table.getAllPowerAttributesByName_impl("top cpu power", "power", m)));

    // Links count as leaves and are not followed. The node "top cpu s" has no children either, yet
    // it is not listed because it is no track or link.
    EXPECT_EQ(Strings({"top cpu core power", "top cpu idle", "top cpu m", "top cpu n",
                       "top cpu power", "top cpu s BOTH @", "top mem power"}),
              sorted(table.getAllDescendantLeaves_impl("", m)));
    // The descriptor itself comes last, after its children's results.
    Strings core = elements(table.getAllDescendantLeaves_impl("top cpu core power", m));
    EXPECT_EQ(Strings({"top cpu core power"}), core);
    Strings cpu = elements(table.getAllDescendantLeaves_impl("top cpu", m));
    // The five are the core's power, idle, power and the two links. The socket pair of "top cpu s"
    // hangs from the root and is therefore not found from here.
    EXPECT_EQ(5u, cpu.size());
}

TEST_F(TreeHeaderTableTest, RecordsComeFromTheListUpToItsCount) {
    // The records are only appended, not entered, so whatever the table holds afterwards came
    // through the walk over the list.
    for (int i = 0; i < 70; ++i) {
        std::string d = "top a" + std::to_string(i);
        db->append(TreeDescription(d.c_str(), 1, 6));
    }
    std::vector<uint64_t> addresses;
    db->header->forEachTreeHeaderRecord(db->mapping.get(), [&](uint64_t a, TreeHeader&) {
        addresses.push_back(a);
        table.cacheTreeHeader(db->mapping.get(), a);
    });
    ASSERT_EQ(70u, addresses.size());
    // Chunks of 2064 bytes: records at chunk + 16 + 32 i; the 65th in a
    // second chunk.
    EXPECT_EQ(addresses[0] + 32 * 63, addresses[63]);
    EXPECT_EQ(db->header->getTreeHeaderList().getLast() + 16, addresses[64]);
    // The 70 attributes, "top" and the root.
    EXPECT_EQ(72u, table.size());

    // A count lower than the slots in use stops the walk there (a writer
    // claims its slot before it counts it).
    db->header->getTreeHeaderList().setCount(65);
    // The count of 65 takes all 64 slots of the first chunk and a single one of the second, so it
    // has to hold across chunks.
    unsigned n = 0;
    db->header->forEachTreeHeaderRecord(db->mapping.get(), [&](uint64_t, TreeHeader&) { ++n; });
    EXPECT_EQ(65u, n);

    // A chunk list that loops back is walked once.
    db->header->getTreeHeaderList().setCount(1000);
    uint64_t last = db->header->getTreeHeaderList().getLast();
    auto chunk = db->mapping->getData<TreeHeaderList::Chunk>(last);
    // The last chunk now leads back to the first. The raised count would allow 1000 records, so
    // only noticing the loop can end the walk.
    chunk->setNext(db->header->getTreeHeaderList().getFirst());
    chunk->setUsed(5000);  // clamped to the chunk's 64 slots
    n = 0;
    db->header->forEachTreeHeaderRecord(db->mapping.get(), [&](uint64_t, TreeHeader&) { ++n; });
    // Two chunks of 64 slots each. The second chunk had only six records, but its raised use count
    // makes the walk visit its other slots too.
    EXPECT_EQ(128u, n);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
