// The design database file: its exact bytes, the check word, the read
// errors, file names, the golden file of an independent writer and round
// trips (src/design/DesignMemory.h).
#include <cstdlib>
#include <string>

#include "DesignTestSupport.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"
#include "support/ThrownText.h"

namespace design_test {
namespace {

using testsupport::thrownText;

// Lays out a 32-bit value as four bytes, lowest byte first, the order the file uses for its words.
// For example 3597 is 0x0E0D and gives 0D 0E 00 00. Taking uint32_t means that a negative r
// converts modulo 2^32 before it is split.
std::string hexWord(uint32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return bytes;
}

// A design with one of most kinds, linked, for round trips.
const char kRichDescription[] =
    "design D separator / type 3Top addr 0x100 library lib vendor \"ven dor\" version 1.0\n"
    "module top top type 3Top addr 0x804c000 function \"top::run\" sub 2\n"
    "port top/in in parent top type N7sc_core5sc_inIbEE addr 0x804c040 sub 1 bind sig"
    " iftype \"sc_signal_in_if<bool>\"\n"
    "prim sig signal_0 parent top sub 1 chan 0x804c100 iface 0x804c0f0 event 0x804c120"
    " posedge 0x804c124 negedge 0x804c128 sensitive top/run field m_sig 3Top\n"
    "prim top/f fifo_0 parent top sub 11 size 16 field \"m_fifo\" 3Top\n"
    "process top/run run parent top ptype 3 addr 0x804d000 stack 1 2"
    " rundata 1 2 3 4 5 6 7 8 9 rdaddr 0x900 pid 0\n"
    "process top/run/d d parent top/run ptype 1 pid 7\n"
    "process mb0 mb0 parent D mb pid 9\n"
    "export top/x x parent top bind ch tlm 1\n"
    "channel ch ch parent top iface 0x50\n"
    "interface i1 i1 iface 0x60 next i2\n"
    "interface i2 i2 iface 0x64\n"
    "port top/p2 port_2 parent top bind i1 bind ch\n"
    "hchannel hc clk iface 0x70 sub 1 module top/clkmod sensitive top/run\n"
    "module top/clkmod clkmod parent top\n"
    "event top/e event_0 parent top rundata 1 2 3 rdaddr 0x940\n"
    "attribute \"top/a b\" \"a b\" parent top dtype i data 0x804c200 length 0x804c204 sub 6"
    " bus 32 bits 8\n"
    "isocket top/init init parent top sub 3 pairs p0 attr top/sa parentsocket top/init2\n"
    "isocket top/init2 init2 parent D\n"
    "tsocket top/mem/t t parent top/mem pairs p0 sub 4\n"
    "module top/mem mem parent top type 3Mem\n"
    "attribute top/sa sa parent top/init sub 2\n"
    "pair p0 initiator top/init target top/mem/t forward ch backward i2\n"
    "unknown top/u \"[odd] $name\" parent top\n"
    "register top/r signal_3 parent top field reg 3Top\n";

// Pins the smallest possible file byte for byte: 11 bytes of magic, 4 of r, 16 of empty image,
// then 4 each for root, next identifier and check word, which makes 43. A change to the layout
// shows up here first. The bytes are the uncompressed content, without the gzip layer of a file on
// disk.
TEST_F(DesignTest, EmptyDesignMemoryIsFortyThreeBytes) {
    ObjRef<DesignMemory> memory(DesignMemory::create());
    // The second argument is the value that is normally random. Fixing it at 7 makes the output
    // repeatable.
    const std::string bytes = contentOf(*memory, 7);
    // Magic, r, the empty image (no pools, no sets), root 0, next
    // identifier 0, check word 7 + 3590.
    const std::string expected = std::string("DMLV3590RS1") + hexWord(7) + std::string(8, '\0') +
                                 hexWord(0) + hexWord(0) + hexWord(0) + hexWord(0) + hexWord(3597);
    EXPECT_EQ(bytes.size(), 43u);
    EXPECT_EQ(bytes, expected);
    // The empty description writes the same.
    ObjRef<DesignMemory> described(fromDescription(""));
    EXPECT_EQ(contentOf(*described, 7), expected);
    // Reading the bytes back gives a design without a root, and the separator falls back to a dot.
    ObjRef<DesignMemory> back(readContent(bytes));
    EXPECT_FALSE(back->getRoot().isValidDesignElementPointer());
    EXPECT_EQ(back->getScPathSeparator(), '.');
}

// The check word is r + 3590 in unsigned 32-bit arithmetic, and 3590 is 0xE06. INT32_MAX gives
// 0x7FFFFFFF + 0xE06 = 0x80000E05, past the signed range, and -3590 wraps to exactly 0. Writer and
// reader must wrap alike, so each case is also read back.
TEST_F(DesignTest, CheckWordWrapsModuloTwoToThe32) {
    ObjRef<DesignMemory> memory(fromDescription("module m m\n"));
    const struct {
        int32_t r;
        uint32_t check;
    } cases[] = {{INT32_MAX, 0x80000E05u}, {-1, 3589u}, {-3590, 0u}, {INT32_MIN, 0x80000E06u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        const std::string bytes = contentOf(*memory, c.r);
        // The check word is the last four bytes of the content.
        EXPECT_EQ(bytes.substr(bytes.size() - 4), hexWord(c.check));
        ObjRef<DesignMemory> back(readContent(bytes));
        EXPECT_EQ(dumpOf(*back, c.r), dumpOf(*memory, c.r));
    }
}

// Each case damages one part of a good content, so that only one check can fail. The texts are
// compared whole, with their final line feed.
TEST_F(DesignTest, ReadErrorsHaveTheirExactMessages) {
    ObjRef<DesignMemory> memory(fromDescription("module m m\n"));
    const std::string good = contentOf(*memory, 100);
    std::string badMagic = good;
    // The magic is 11 bytes long, so index 10 is its last one. A reader that compared fewer bytes
    // would accept this content.
    badMagic[10] = '2';
    std::string badCheck = good;
    // For r = 100 the good check word is 3690; this writes 3691 and leaves r as it was.
    badCheck.replace(good.size() - 4, 4, hexWord(100 + 3590 + 1));
    // Ends right after the image: no root, next identifier or check word.
    const std::string cut = good.substr(0, good.size() - 12);
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"last magic byte", badMagic, "Bad Design Memory magic word\n"},
        {"check word one more", badCheck, "Bad Design Memory version number\n"},
        {"ends after the image", cut, "Read failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(thrownText([&] { readContent(c.bytes); }), c.message);
    }
    // The file form names the file first.
    testsupport::TempDir dir;
    const std::string path = dir.path("m.dgn");
    ASSERT_TRUE(testsupport::writeFile(path, badMagic));
    // The file holds plain content that was never compressed, so the read fails at the gzip layer
    // and the bad magic inside is not reported.
    EXPECT_EQ(thrownText([&] { DesignMemory::read(path.c_str()); }),
              "Reading design database \"" + path + "\"\nNot a gzip file\n");
    // A file that does not exist gives the same text as one that ends too early; the path in the
    // first line is what helps the user.
    EXPECT_EQ(thrownText([&] { DesignMemory::read(dir.path("missing.dgn").c_str()); }),
              "Reading design database \"" + dir.path("missing.dgn") + "\"\nRead failed\n");
}

// The name is the last path component of the executable with its last extension replaced by .dgn,
// placed in the given directory. So /a/sim.tar.gz in d becomes d/sim.tar.dgn, and a name without
// an extension just gains one. A null or empty directory gives the bare name, and a directory that
// ends in a slash gets no second one.
TEST_F(DesignTest, FileNamesComeFromExecutablePaths) {
    const struct {
        const char* executable;
        const char* directory;
        const char* name;
    } cases[] = {
        {"/a/b/sim.x", "/tmp/run", "/tmp/run/sim.dgn"},
        {"sim.x", "", "sim.dgn"},
        {"sim.x", nullptr, "sim.dgn"},
        {"/a/sim.x", "/tmp/run/", "/tmp/run/sim.dgn"},
        {"/a/sim", "d", "d/sim.dgn"},
        {"/a/sim.tar.gz", "d", "d/sim.tar.dgn"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(DesignMemory::getValidDesignMemoryFileName(c.executable, c.directory).c_str(),
                     c.name)
            << c.executable;
    }
}

// The golden file comes from a Tcl script that lays out the bytes itself.
TEST_F(DesignTest, GoldenFileReadsAndDumpsExactly) {
    testsupport::TempDir dir;
    const std::string golden = dir.path("golden.dgn");
    const std::string source = V2_DESIGN_GOLDEN_DIR;
    // The two paths stand in single quotes so that blanks in them do not split the arguments.
    testsupport::ProgramRun run = testsupport::runProgram(std::string(V2_TCLSH) + " '" + source +
                                                          "/make_golden.tcl' '" + golden + "'");
    // An assertion, because without the generated file nothing below has a meaning; the script's
    // error output explains the failure.
    ASSERT_EQ(run.status, 0) << run.err;
    ObjRef<DesignMemory> memory(DesignMemory::read(golden.c_str()));
    const std::string expected = testsupport::readFile(source + "/golden.dump");
    // Takes r from the file itself, since the dump is made with it and has to match the stored
    // text.
    const int32_t r = _jyx_telva_v2::design_tool::readDesignHeader(golden.c_str());
    EXPECT_EQ(r, 12345);
    EXPECT_EQ(dumpOf(*memory, r), expected);
    EXPECT_EQ(memory->getElement("top.clk").getDesignElementKind(), DesignElementKinds::Port);
    EXPECT_STREQ(memory->getThreadPaths().getString(), "top.run");
    // Written again by the program's writer and read back: the same dump.
    const std::string again = dir.path("again.dgn");
    memory->write(again.c_str(), r);
    ObjRef<DesignMemory> back(DesignMemory::read(again.c_str()));
    // Dumps are compared here, not file bytes, so the two writers may compress differently.
    EXPECT_EQ(dumpOf(*back, r), expected);
}

// The literals are escaped twice, once for C++ and once for the description. The first module's
// name ends up as a, tab, b, blank, "c" in quotes, blank, byte 1, # and one backslash. A bare -
// after type means no type, while a quoted "-" is a real name.
TEST_F(DesignTest, QuotedWordsHoldAnyName) {
    ObjRef<DesignMemory> memory(fromDescription(
        "module \"key with blanks\" \"a\\tb \\\"c\\\" \\x01#\\\\\" type - addr 0x10\n"
        "module \"-\" \"-\" parent \"key with blanks\"\n"));
    DesignElementPointer m = memory->getRoot();
    // Keeps the element it is handed. Each level has a single module here, so the test can walk
    // down by pointer and needs no path made of these names.
    struct First : _jyx_telva_v2::design::ElementCollector {
        bool collect(const DesignElementPointer& e) override {
            found = e;
            return false;
        }
        DesignElementPointer found;
    } first;
    m.getModuleInstantiatedModules(first);
    EXPECT_STREQ(first.found.getDesignElementBasename().c_str(), "a\tb \"c\" \x01#\\");
    EXPECT_TRUE(first.found.getDesignElementTypename().isNull());
    First inner;
    first.found.getModuleInstantiatedModules(inner);
    EXPECT_STREQ(inner.found.getDesignElementBasename().c_str(), "-");
    // The dump quotes the same way.
    EXPECT_NE(dumpOf(*memory, 0).find("  basename \"a\\tb \\\"c\\\" \\x01#\\\\\"\n"),
              std::string::npos);
}

TEST_F(DesignTest, DescriptionsRoundTripThroughFiles) {
    ObjRef<DesignMemory> memory(fromDescription(kRichDescription));
    // The dump before writing is the reference. The same 42 goes into the dumps and the file, so r
    // cannot cause a difference.
    const std::string before = dumpOf(*memory, 42);
    testsupport::TempDir dir;
    const std::string path = dir.path("rich.dgn");
    memory->write(path.c_str(), 42);
    ObjRef<DesignMemory> back(DesignMemory::read(path.c_str()));
    EXPECT_EQ(dumpOf(*back, 42), before);
    EXPECT_EQ(back->getScPathSeparator(), '/');
    // Paths are made of base names, not of the keys in the description: the key is top/u, the name
    // "[odd] $name". Brackets and dollar signs are special to Tcl, which splits the paths, so this
    // name shows that they are not substituted.
    EXPECT_EQ(back->getElement("top/[odd] $name").getDesignElementKind(),
              DesignElementKinds::UnknownObject);
    // The process mb0 is missing from the list because it is an MB process and no name was mapped
    // for it.
    EXPECT_STREQ(back->getProcessPaths().getString(), "top/run top/run/d");
    // Running-data addresses: the event's as given; a process without one
    // keeps 0.
    EXPECT_EQ(back->getElement("top/event_0").getPointerToEventRunningData(), 0x940u);
    EXPECT_EQ(back->getElement("top/run").getPointerToProcessRunningData(), 0x900u);
    EXPECT_EQ(back->getElement("top/run/d").getPointerToProcessRunningData(), 0u);
    // A file written with rand() reads too.
    memory->write(path.c_str());
    ObjRef<DesignMemory> random(DesignMemory::read(path.c_str()));
    EXPECT_EQ(random->getNextIdentifier(), memory->getNextIdentifier());
}

}  // namespace
}  // namespace design_test
