// Damaged design database files: each is refused with a clean exception
// naming what is wrong (and, for a file, the file), never a crash, a hang or
// a leak (the suite runs under the sanitizers).
#include <zlib.h>

#include <functional>
#include <string>

#include "DesignTestSupport.h"
#include "design/DesignRecords.h"
#include "storage/indexed_memory/ElementList.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/ThrownText.h"

namespace design_test {
namespace {

namespace ondisk = _jyx_telva_v2::design::ondisk;
using testsupport::thrownText;

// Each line gives the damage below a record to work on: top.q reaches interface i, i leads to j,
// and top has both a port list and a process list. Names may be used ahead of their own line, as p
// does with s, so order matters little, but removing an element breaks the cases that look it up.
const char kDescription[] =
    "module top top type 3Top\n"
    "port top.p p parent top bind s\n"
    "prim s s parent top sub 1\n"
    "process top.run run parent top ptype 3\n"
    "interface i i next j\n"
    "interface j j\n"
    "port top.q q parent top bind i\n";

// Lays out four bytes, lowest first, as the content stores its numbers: word(0x2C0000FF) gives FF
// 00 00 2C. Shifting an unsigned value keeps the result independent of the host's byte order.
std::string word(uint32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return bytes;
}

// The content of the description's design after `damage` changed its
// records in place.
std::string damaged(const std::function<void(DesignMemory&)>& damage) {
    // A fresh memory for each call, so one case's damage cannot reach another's bytes. Damage must
    // happen before contentOf, which takes the records as they then stand.
    ObjRef<DesignMemory> memory(fromDescription(kDescription));
    _jyx_telva_v2::design::SetCurrentDesignMemory scope(memory);
    damage(*memory);
    return contentOf(*memory, 1);
}

// Hands out the record itself, not a copy, so a write through it goes around the setters and the
// refusals they make. The pointer is of use only while the memory lives, here until damaged()
// returns.
ondisk::DesignElement* record(DesignMemory& memory, const char* path) {
    return memory.getElement(path).getRecord();
}

TEST_F(DesignTest, DamagedContentIsRefused) {
    const std::string good = damaged([](DesignMemory&) {});
    // The image begins at 15 with the pool mask; the first pool's element
    // count follows it.
    std::string hugeCount = good;
    // The mask fills bytes 15 to 22, so the count is at 23 to 26. These offsets are tied to the
    // layout: if the header grows, the replacement would hit another field and the expected
    // message would no longer come.
    hugeCount.replace(23, 4, word(0x7FFFFFFF));
    std::string badMagic = good;
    // Index 10 is the last of eleven magic bytes; four more bytes bring the image to 15. Changing
    // only the last one shows that the comparison covers the whole magic.
    badMagic[10] = 'X';
    std::string badCheck = good;
    // The content ends in three words: root at size - 12, next identifier at size - 8 and check
    // word at size - 4. The final + 1 in the sum is the damage.
    badCheck.replace(good.size() - 4, 4, word(1 + 3590 + 1));
    std::string missingRoot = good;
    // A handle holds its pool number plus one above bit 26 and the slot below. 0x2C0000FF is thus
    // slot 255 of pool 10, which this small design never fills, while 0xF0000000 below asks for
    // pool 59.
    missingRoot.replace(good.size() - 12, 4, word(0x2C0000FF));
    std::string rootInNoPool = good;
    rootInNoPool.replace(good.size() - 12, 4, word(0xF0000000));

    // Each message is a fragment looked for in the last line of the error text, so handles and
    // wording around it may vary. The bytes are built while the table is initialised, before the
    // first of them is read.
    const struct {
        const char* what;
        std::string bytes;
        const char* message;  // the last line
    } cases[] = {
        {"huge pool count", hugeCount, "Element count 2147483647 exceeds the limit of 33554432"},
        {"wrong last magic byte", badMagic, "Bad Design Memory magic word"},
        {"check word one more", badCheck, "Bad Design Memory version number"},
        {"root names no slot", missingRoot, "Damaged design: root 0x2C0000FF names no element"},
        {"root names no pool", rootInNoPool, "Damaged design: root 0xF0000000 names no element"},
        {"kind byte larger than its slot",
         damaged([](DesignMemory& m) { record(m, "top.p")->kind = DesignElementKinds::Module; }),
         "ports 0x20000000 of kind 1 needs 196 bytes; its slot holds 96"},
        {"kind byte of no kind", damaged([](DesignMemory& m) { record(m, "top.p")->kind = 99; }),
         "has the kind 99, which is no element kind"},
        {"a port record where the module list wants a process",
         damaged([](DesignMemory& m) { record(m, "top.run")->kind = DesignElementKinds::Port; }),
         "processes 0x24000000 is an element of kind 0"},
        {"parent cycle", damaged([](DesignMemory& m) {
             // The module top already has the root as its parent, so making top the root's parent
             // closes a loop of two: top, root, top.
             m.getRoot().getRecord()->parent = m.getElement("top").getElementIndex();
         }),
         "parent chain comes back to"},
        {"self parent", damaged([](DesignMemory& m) {
             record(m, "top.run")->parent = m.getElement("top.run").getElementIndex();
         }),
         "parent chain comes back to"},
        {"list node cycle", damaged([](DesignMemory& m) {
             // The first node of the port list is made its own successor, so a reader that follows
             // next until zero would never finish.
             auto* top = static_cast<ondisk::Module*>(record(m, "top"));
             uint32_t node = top->ports.getFirstNode();
             auto* n = static_cast<ondisk::ElementList::Node*>(m.getIndexedMemory()->deref(node));
             n->next = node;
         }),
         "meets node"},
        {"list with a wrong last node", damaged([](DesignMemory& m) {
             auto* top = static_cast<ondisk::Module*>(record(m, "top"));
             // The list record is addressed as two words, the first node's handle and then the
             // last node's. The last is set to a real node, but one of the process list, so only a
             // walk to the end shows the mismatch.
             reinterpret_cast<uint32_t*>(&top->ports)[1] = top->processes.getFirstNode();
         }),
         "but names"},
        {"list node naming no node", damaged([](DesignMemory& m) {
             auto* top = static_cast<ondisk::Module*>(record(m, "top"));
             // Word 0 is the first node. 0x08FFFFFF is slot 16777215 of pool 1, far past the slots
             // in use.
             reinterpret_cast<uint32_t*>(&top->processes)[0] = 0x08FFFFFF;
         }),
         "names no list node"},
        {"interface link cycle", damaged([](DesignMemory& m) {
             auto* port = static_cast<ondisk::Port*>(record(m, "top.q"));
             // Finds i through the port: the first node of the port's interface list holds the
             // handle of i as its element.
             uint32_t i = port->scInterfaces.getFirstNode();
             uint32_t iHandle =
                 static_cast<ondisk::ElementList::Node*>(m.getIndexedMemory()->deref(i))
                     ->element.getIndex();
             auto* first = static_cast<ondisk::ScInterface*>(m.getIndexedMemory()->deref(iHandle));
             auto* second =
                 static_cast<ondisk::ScInterface*>(m.getIndexedMemory()->deref(first->nextLinked));
             // The description gives i to j; this adds j back to i. It has to be written into the
             // record, because linkWithScInterface refuses a link that closes a cycle.
             second->nextLinked = iHandle;
         }),
         "next interface chain comes back"},
        {"string field naming a non-string", damaged([](DesignMemory& m) {
             record(m, "top.run")->basename = m.getElement("top").getElementIndex();
         }),
         "the base name 0x"},
        {"string field naming a list node", damaged([](DesignMemory& m) {
             auto* top = static_cast<ondisk::Module*>(record(m, "top"));
             record(m, "top.run")->typeName = top->ports.getFirstNode();
         }),
         "names no string"},
        {"string that was never interned", damaged([](DesignMemory& m) {
             // The string is real and complete, but it is made directly in the indexed memory and
             // so never entered among the interned ones. A check of the slot's type alone would
             // accept it.
             uint32_t handle = m.getIndexedMemory()->createCountedString("loose").getIndex();
             record(m, "top.run")->fieldName = handle;
         }),
         "names no interned string"},
        {"module naming a module as its hierarchical channel", damaged([](DesignMemory& m) {
             auto* top = static_cast<ondisk::Module*>(record(m, "top"));
             top->hierarchicalChannel = m.getElement("top").getElementIndex();
         }),
         "hierarchical channel 0x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = thrownText([&] { readContent(c.bytes); });
        // An empty text means nothing was thrown. The test must stop here, since size() - 1 on the
        // next line would wrap around for an empty string.
        ASSERT_FALSE(text.empty());
        // Drops the closing newline first, otherwise the search for the last newline would find
        // that one and leave nothing: "A\nB\n" becomes "A\nB" and then "B".
        std::string last = text.substr(0, text.size() - 1);
        last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
        EXPECT_NE(last.find(c.message), std::string::npos) << last;
    }
    // Every cut is refused, wherever it falls (magic, r, image, root, next
    // identifier, check word).
    for (size_t length = 0; length < good.size(); ++length) {
        // The loop ends one short of the full length, because the uncut content is valid, as the
        // read after the loop confirms.
        EXPECT_NE(thrownText([&] { readContent(good.substr(0, length)); }), "") << length;
    }
    ObjRef<DesignMemory> whole(readContent(good));
    EXPECT_EQ(whole->getElement("top.p").getDesignElementKind(), 0);
}

TEST_F(DesignTest, DamagedFilesAreRefused) {
    ObjRef<DesignMemory> memory(fromDescription(kDescription));
    testsupport::TempDir dir;
    const std::string path = dir.path("good.dgn");
    memory->write(path.c_str(), 5);
    const std::string file = testsupport::readFile(path);
    const std::string plain = contentOf(*memory, 5);
    std::string flipped = file;
    // Exclusive or with a nonzero mask changes the byte whatever its value was, so this case can
    // never turn into the good file by chance.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"plain bytes instead of gzip", plain, "Not a gzip file"},
        {"cut gzip stream", file.substr(0, file.size() / 2), "Damaged gzip stream"},
        {"corrupt deflate data", flipped, "Damaged gzip stream"},
        {"empty file", "", "Not a gzip file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = dir.path("bad.dgn");
        ASSERT_TRUE(testsupport::writeFile(bad, c.bytes));
        std::string text = thrownText([&] { DesignMemory::read(bad.c_str()); });
        // The error text is built in lines: the first names the file being read, later ones the
        // cause. Only the first is compared whole.
        EXPECT_EQ(text.substr(0, text.find('\n')), "Reading design database \"" + bad + "\"");
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    // Data after the check word.
    const std::string longer = dir.path("long.dgn");
    // The stream is written with zlib itself, so the gzip layer is intact and the refusal must
    // come from the content inside.
    gzFile out = gzopen(longer.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string extra = plain + "X";
    ASSERT_EQ(gzwrite(out, extra.data(), unsigned(extra.size())), int(extra.size()));
    // Closing writes out what zlib still buffers along with the gzip trailer, so it has to precede
    // the read; otherwise the file would look cut.
    ASSERT_EQ(gzclose(out), Z_OK);
    EXPECT_EQ(thrownText([&] { DesignMemory::read(longer.c_str()); }),
              "Reading design database \"" + longer + "\"\nData after the check word\n");
}

}  // namespace
}  // namespace design_test
