// The root record and the per-object-file data: debug-information queries,
// relocation, the list of binaries, the type-in-file test, dropping an
// object file's data, the sweep of unused records, and deletion giving back
// every lock and interned string.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/Files.h"
#include "tcl/TclList.h"
#include "types/TypesDataOnDisk.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_utl::indexed_memory::IndexedMemory;
using _jyx_telva_v2::types::AccessIndexedType;
using _jyx_telva_v2::types::impl::TypeUtilities;

// Each test gets its own builder `b`, so records, locks and interned strings start fresh and
// counts can be compared exactly. The usual pattern is to name an object file first and then add
// records, which are held by the object file and format named last. The assertions go either
// through `b.data()` or straight to the root record returned by `root()`.
class TypesDataOnDiskTest : public TypesTest {
  protected:
    AccessIndexedType<TypesDataOnDisk> root() { return b.data()->getTypesDataOnDisk(); }
    // The types data stays bound until the shift has been read, because the lookup and the read
    // through its result happen in the same statement. The shift is returned by value, so it
    // outlives the binding. The name must already be recorded: the lookup gives null for an
    // unknown name and nothing here checks for that.
    int32_t shiftOfFunction(const char* name) {
        SetCurrentTypesData bind(b.data());
        return b.data()->getFunctionByMangledName(name)->loadShift;
    }
    int32_t shiftOfVariable(const char* name) {
        SetCurrentTypesData bind(b.data());
        return b.data()->getVariableByMangledName(name)->loadShift;
    }

    TypesBuilder b;
};

TEST_F(TypesDataOnDiskTest, DebugInformationIsTypesNamesOrFunctions) {
    b.objectFile("/lib/libvars.so");
    b.builtin(Type::kInt, "i", 4);
    b.noObjectFile();
    b.objectFile("/lib/libonlyvars.so");
    // A variable is the only record of this object file, and that alone does not count as debug
    // information. The int above belongs to libvars.so.
    b.variable("g", "g", "i", "/src/g.cc", 1);
    // The function is held under STABS rather than DWARF, so the query has to look at both formats
    // of a bundle.
    b.objectFile("/lib/libf.so", "STABS");
    b.function("_Z1fv", "f()", "v", "/src/f.cc", 2, 0x10, 0x20);
    EXPECT_TRUE(b.data()->hasDebugInformation("/lib/libvars.so"));
    EXPECT_FALSE(b.data()->hasDebugInformation("/lib/libonlyvars.so"));
    EXPECT_TRUE(b.data()->hasDebugInformation("/lib/libf.so"));
    EXPECT_FALSE(b.data()->hasDebugInformation("/lib/unknown.so"));
    EXPECT_TRUE(b.data()->hasObjectFunctionByMangledName("/lib/libf.so", "_Z1fv"));
    EXPECT_FALSE(b.data()->hasObjectFunctionByMangledName("/lib/libvars.so", "_Z1fv"));
    EXPECT_FALSE(b.data()->hasObjectFunctionByMangledName("/lib/libf.so", "_Z1gv"));
    // A null name is answered with false, just like a name that was never recorded.
    EXPECT_FALSE(b.data()->hasObjectFunctionByMangledName("/lib/libf.so", nullptr));
}

// The shift of a record is the load address minus the VMA of its object file. The first file is
// loaded at 0x1000 with VMA 0x100, which gives 0xF00. It is recorded in both formats, so a move
// has to reach the DWARF and the STABS records, functions and variables alike.
TEST_F(TypesDataOnDiskTest, RelocationSetsEveryShiftOfTheObjectFile) {
    b.objectFile("/lib/liba.so", "DWARF", 0x1000, 0x100);
    b.function("_Z1fv", "f()", "v", "/src/f.cc", 2, 0x110, 0x120);
    b.variable("g", "g", "i", "/src/g.cc", 1);
    b.objectFile("/lib/liba.so", "STABS", 0x1000, 0x100);
    b.function("_Z1hv", "h()", "v", "/src/h.cc", 2, 0x130, 0x140);
    b.objectFile("/lib/libb.so", "DWARF", 0x5000, 0);
    b.function("_Z1kv", "k()", "v", "/src/k.cc", 2, 0x10, 0x20);
    EXPECT_EQ(0xF00, shiftOfFunction("_Z1fv"));
    // False here means the address is the one already recorded, and the shifts stay as they were.
    // An unknown path further down gives false too, so the result tells only whether something
    // moved.
    EXPECT_FALSE(b.data()->updateObjectFileLoadAddress("/lib/liba.so", 0x1000));
    EXPECT_EQ(0xF00, shiftOfFunction("_Z1fv"));
    EXPECT_TRUE(b.data()->updateObjectFileLoadAddress("/lib/liba.so", 0x40000000));
    EXPECT_EQ(0x40000000 - 0x100, shiftOfFunction("_Z1fv"));
    EXPECT_EQ(0x40000000 - 0x100, shiftOfFunction("_Z1hv"));
    EXPECT_EQ(0x40000000 - 0x100, shiftOfVariable("g"));
    // The other object file keeps its own shift, 0x5000 - 0, when its neighbour moves.
    EXPECT_EQ(0x5000, shiftOfFunction("_Z1kv"));
    EXPECT_FALSE(b.data()->updateObjectFileLoadAddress("/lib/none.so", 0x1000));
    uint32_t start = 0;
    uint32_t end = 0;
    // The addresses come back relocated. The recorded start 0x110 plus the shift 0x3FFFFF00 is
    // 0x40000010, and the end 0x120 becomes 0x40000020.
    EXPECT_TRUE(b.data()->getFunctionAddressesByFunctionMangledName("_Z1fv", &start, &end));
    EXPECT_EQ(0x40000010u, start);
    EXPECT_EQ(0x40000020u, end);
}

TEST_F(TypesDataOnDiskTest, ReaddingAMovedObjectFileRelocatesItsRecordsAtOnce) {
    b.objectFile("/lib/liba.so", "DWARF", 0x1000, 0);
    b.function("_Z1fv", "f()", "v", "/src/f.cc", 2, 0x10, 0x20);
    {
        AccessIndexedType<TypesDataOnDisk> r = root();
        // Adding the same path with an unchanged address and VMA leaves the function's shift at
        // 0x1000.
        r->objects.addObjectData("/lib/liba.so", "DWARF", 0x1000, 0);
    }
    EXPECT_EQ(0x1000, shiftOfFunction("_Z1fv"));
    {
        AccessIndexedType<TypesDataOnDisk> r = root();
        // Both values change here. The bundle takes the new pair, and the function recorded
        // earlier moves to 0x8000 - 0x200 = 0x7E00 without a separate relocation call.
        r->objects.addObjectData("/lib/liba.so", "DWARF", 0x8000, 0x200);
        EXPECT_EQ(0x8000, r->objects.findBundle("/lib/liba.so")->loadAddress);
        EXPECT_EQ(0x200, r->objects.findBundle("/lib/liba.so")->vma);
    }
    EXPECT_EQ(0x8000 - 0x200, shiftOfFunction("_Z1fv"));
    // Recorded address and shifts agree: relocating to it changes nothing.
    EXPECT_FALSE(b.data()->updateObjectFileLoadAddress("/lib/liba.so", 0x8000));
}

TEST_F(TypesDataOnDiskTest, ListOfBinariesAndFormatSelection) {
    EXPECT_EQ("", str(b.data()->getListOfBinaries().getString()));
    b.objectFile("/build/a.out", "DWARF", 0, 0);
    // Load addresses are signed 32-bit values, so one in the upper half is listed as negative:
    // 0xB7000000 is 3070230528, and minus 2^32 that is -1224736768.
    b.objectFile("/lib/libc.so", "STABS", int32_t(0xB7000000u), 0);
    std::set<std::string> entries;
    _jyx_telva_tcl::utl::TclObject list = b.data()->getListOfBinaries();
    // Reading past the last element gives a null object, which ends the loop. The entries go into
    // a set so that the test does not depend on the order in which the map lists its bundles.
    for (int i = 0; !list.getElement(i).isNull(); ++i)
        entries.insert(list.getElement(i).getString());
    EXPECT_EQ((std::set<std::string>{"/build/a.out 0", "/lib/libc.so -1224736768"}), entries);
    AccessIndexedType<TypesDataOnDisk> r = root();
    ObjectFileDataBundle* bundle = r->objects.findBundle("/build/a.out");
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(&bundle->stabs, bundle->getObjectFileData("STABS"));
    EXPECT_EQ(&bundle->dwarf, bundle->getObjectFileData("DWARF"));
    // The format name is compared with its case: lower-case "stabs" selects the DWARF data, and so
    // does null.
    EXPECT_EQ(&bundle->dwarf, bundle->getObjectFileData("stabs"));
    EXPECT_EQ(&bundle->dwarf, bundle->getObjectFileData(nullptr));
    EXPECT_EQ("STABS", str(bundle->stabs.getName()));
    EXPECT_EQ(nullptr, r->objects.findBundle("/build/b.out"));
}

TEST_F(TypesDataOnDiskTest, UpToDateWhileTimeAndSizeAreTheRecordedOnes) {
    const std::string file = path("libx.so");
    testsupport::writeFile(file, "12345");
    // The second entry is the modification time, the one that is recorded; the first is the access
    // time. Setting it explicitly keeps the test independent of the clock.
    struct timeval times[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(0, utimes(file.c_str(), times));
    b.objectFile(file.c_str());
    b.objectFile(path("missing.so").c_str());
    {
        AccessIndexedType<TypesDataOnDisk> r = root();
        EXPECT_EQ(1000000, r->objects.findBundle(file.c_str())->getModificationTime());
        EXPECT_EQ(5, r->objects.findBundle(file.c_str())->getFileSize());
        // A file that cannot be found is recorded with time 0 and size -1. It therefore counts as
        // up to date for as long as it stays missing, whereas a path that was never recorded does
        // not.
        EXPECT_EQ(0, r->objects.findBundle(path("missing.so").c_str())->getModificationTime());
        EXPECT_EQ(-1, r->objects.findBundle(path("missing.so").c_str())->getFileSize());
    }
    EXPECT_TRUE(b.data()->checkObjectFileUpToDate(file.c_str()));
    EXPECT_TRUE(b.data()->checkObjectFileUpToDate(path("missing.so").c_str()));
    EXPECT_FALSE(b.data()->checkObjectFileUpToDate("/not/recorded"));
    // Only the time moves, by one second, while the size stays at 5. This shows that a difference
    // in time is enough.
    times[1].tv_sec = 1000001;
    ASSERT_EQ(0, utimes(file.c_str(), times));
    EXPECT_FALSE(b.data()->checkObjectFileUpToDate(file.c_str()));
    // Recording it again (the build tools' update) makes it current.
    b.objectFile(file.c_str());
    EXPECT_TRUE(b.data()->checkObjectFileUpToDate(file.c_str()));
    testsupport::writeFile(file, "123456");
    // Writing the file changed its time as well, so the recorded time is put back. Only the size,
    // now 6 instead of 5, can then make the answer false.
    ASSERT_EQ(0, utimes(file.c_str(), times));
    EXPECT_FALSE(b.data()->checkObjectFileUpToDate(file.c_str()));
    // Even an empty file differs from the recorded state, since its size is 0 and no longer -1.
    testsupport::writeFile(path("missing.so"), "");
    EXPECT_FALSE(b.data()->checkObjectFileUpToDate(path("missing.so").c_str()));
}

TEST_F(TypesDataOnDiskTest, TypeInFileComparesOnlyTheLastPathComponents) {
    b.objectFile("/build/a.out");
    b.compound(Type::kStruct, "1S", "S", 4);
    b.typeName("S", "1S", "/src/include/s.h", 3);
    b.builtin(Type::kInt, "i", 4);
    b.typeName("i", "i", "/src/int.h", 1);
    b.objectFile("/build/b.out");
    // This struct gets no name record, unlike S and the int, so no source file can be found for
    // it.
    b.compound(Type::kStruct, "1T", "T", 4);
    AccessIndexedType<TypesDataOnDisk> r = root();
    const auto s = r->getTypeIndexByMangledName("1S");
    const auto t = r->getTypeIndexByMangledName("1T");
    // The name record of a struct is looked up by its tag, while the int below uses its plain
    // name. The cast is valid because "1S" was built as a struct.
    const uint32_t tagS = static_cast<CompoundType*>(TypeUtilities::derefType(s.getIndex()))->tag;
    // The record says /src/include/s.h, yet another directory or no directory matches as well,
    // because only s.h is compared. The same directory with t.h does not match.
    EXPECT_TRUE(r->objects.doesTypeExistInFile("/elsewhere/s.h", s, tagS));
    EXPECT_TRUE(r->objects.doesTypeExistInFile("s.h", s, tagS));
    EXPECT_FALSE(r->objects.doesTypeExistInFile("/src/include/t.h", s, tagS));
    // No name record of its key.
    EXPECT_FALSE(r->objects.doesTypeExistInFile("/src/t.h", t,
                                                TypeUtilities::derefType(t.getIndex())->name));
    const auto i = r->getTypeIndexByMangledName("i");
    EXPECT_TRUE(
        r->objects.doesTypeExistInFile("int.h", i, TypeUtilities::derefType(i.getIndex())->name));
    // Index 0 stands for no type and is answered with false.
    EXPECT_FALSE(r->objects.doesTypeExistInFile("int.h", MemoryIndexType<Type>(0), 0));
}

TEST_F(TypesDataOnDiskTest, DroppingAnObjectFileLeavesSharedRecords) {
    b.objectFile("/lib/liba.so");
    b.builtin(Type::kInt, "i", 4);
    // Indexes are kept rather than pointers, because the test asks about records after they may
    // have been freed. Looking up a freed index gives null, while a kept pointer would dangle.
    const auto onlyA = b.function("_Z1av", "a()", "i", "/src/a.cc", 1, 0x10, 0x20).done();
    b.objectFile("/lib/libb.so");
    const auto onlyB = b.variable("b", "b", "i", "/src/b.cc", 2);
    // The same path in a second format shares one bundle, so libb.so holds the variable in one
    // format and the function in the other. Removing the object file has to release both.
    b.objectFile("/lib/libb.so", "STABS");
    const auto both = b.function("_Z1bv", "b()", "i", "/src/b.cc", 3, 0x30, 0x40).done();
    {
        // Also held by liba.
        AccessIndexedType<TypesDataOnDisk> r = root();
        // This puts a second lock on the function, which is why it survives the removal of libb.so
        // with a count of 1. The variable has no other holder and is swept.
        r->objects.findBundle("/lib/liba.so")->dwarf.functions.appendAndLockUnique(both);
    }
    b.data()->removeObject("/lib/libb.so");
    SetCurrentTypesData bind(b.data());
    EXPECT_EQ(nullptr, b.data()->getVariableByMangledName("b"));
    EXPECT_EQ(nullptr, TypeUtilities::derefObject(onlyB));
    EXPECT_NE(nullptr, TypeUtilities::derefObject(onlyA));
    ASSERT_NE(nullptr, TypeUtilities::derefObject(both));
    EXPECT_EQ(1, TypeUtilities::derefObject(both)->lockCount);
    EXPECT_EQ(nullptr, root()->objects.findBundle("/lib/libb.so"));
    EXPECT_EQ(1u, root()->objects.getEntryCount());
    // One format only: the bundle stays, the format's records lose a lock.
    root()->objects.freeObjectData("/lib/liba.so", "DWARF");
    // Freeing one format only takes the lock away, from 1 to 0. The record can still be reached,
    // because the sweep is a separate step done by `removeObject`.
    EXPECT_EQ(0, TypeUtilities::derefObject(both)->lockCount);
    EXPECT_FALSE(b.data()->hasDebugInformation("/lib/liba.so"));
    EXPECT_NE(nullptr, root()->objects.findBundle("/lib/liba.so"));
    // An unrecorded path still sweeps the unlocked records.
    b.data()->removeObject("/not/recorded");
    EXPECT_EQ(nullptr, TypeUtilities::derefObject(both));
    EXPECT_EQ(nullptr, TypeUtilities::derefObject(onlyA));
    // The int goes as well, although both functions used it as their return type: nothing that
    // remains holds it.
    EXPECT_EQ(nullptr, b.data()->getTypeByMangledName("i"));
}

TEST_F(TypesDataOnDiskTest, ClearingTheMapDestroysEveryBundleButNoRecord) {
    b.objectFile("/lib/liba.so");
    b.builtin(Type::kInt, "i", 4);
    b.objectFile("/lib/libb.so", "STABS");
    b.function("_Z1fv", "f()", "i", "/src/f.cc", 1, 0x10, 0x20);
    // The handle of the path is taken while the bundle still exists. Afterwards it can show that
    // the text itself was freed, which a failed bundle lookup alone would not prove.
    const uint32_t pathText = [this] {
        SetCurrentTypesData bind(b.data());
        return handleOfText("/lib/liba.so");
    }();
    AccessIndexedType<TypesDataOnDisk> r = root();
    r->objects.clear();
    EXPECT_EQ(0u, r->objects.getEntryCount());
    // The emptied map has 13 buckets and remains usable, as adding the object file again at the
    // end shows.
    EXPECT_EQ(13u, r->objects.getBucketCount());
    EXPECT_EQ(nullptr, r->objects.findBundle("/lib/liba.so"));
    EXPECT_EQ("", str(r->objects.getListOfBinaries().getString()));
    // The paths went with their bundles; the records stay.
    EXPECT_EQ(nullptr, TypeUtilities::derefString(pathText));
    EXPECT_FALSE(r->getFunctionIndexByMangledName("_Z1fv").isNull());
    b.objectFile("/lib/liba.so");
    EXPECT_NE(nullptr, r->objects.findBundle("/lib/liba.so"));
}

// The interned strings and byte blocks of a memory with their reference
// counts, and the slots in use per pool.
struct HeapState {
    std::map<std::string, uint32_t> strings;
    std::map<std::string, uint32_t> blocks;
    // One entry per pool index, with 0 for a pool that does not exist, so two states line up index
    // by index.
    std::vector<unsigned> liveSlots;

    // Handles take no part in the comparison. A text that was freed and interned again elsewhere
    // still compares equal if its reference count is the same.
    bool operator==(const HeapState& other) const {
        return strings == other.strings && blocks == other.blocks && liveSlots == other.liveSlots;
    }
};

// Builds the state from the printed listing of the heap plus a walk over its pools. An entry line
// holds a handle, the text and a count, for example "0x10: Foo::g(double) (2)". The text runs from
// the first ": " to the last " (", so it may contain either sequence itself. Here that is 14
// characters from position 6, and `stoul` reads the 2 and stops at the bracket.
HeapState stateOf(IndexedMemory& heap) {
    HeapState state;
    const std::string listing = capture([&heap](OutputStream& out) { heap.print(out); });
    std::map<std::string, uint32_t>* into = &state.strings;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        // The listing must end in a newline: `end` is used without a check, and stepping past a
        // failed search would wrap around to 0.
        at = end + 1;
        // The listing prints strings first. From this heading on, entries are counted as byte
        // blocks.
        if (line == "BYTE BLOCKS") into = &state.blocks;
        const std::size_t colon = line.find(": ");
        const std::size_t refs = line.rfind(" (");
        // Headings and other lines without a handle are skipped before `refs` is used, as it is
        // only meaningful on entry lines.
        if (line.compare(0, 2, "0x") != 0 || colon == std::string::npos) continue;
        (*into)[line.substr(colon + 2, refs - colon - 2)] = std::stoul(line.substr(refs + 2));
    }
    for (unsigned pool = 0; pool < IndexedMemory::kPoolCount; ++pool) {
        unsigned live = 0;
        if (const auto* p = heap.getPool(pool)) {
            for (unsigned slot = 0; slot < p->getElementCount(); ++slot) live += !p->isFree(slot);
        }
        state.liveSlots.push_back(live);
    }
    return state;
}

TEST_F(TypesDataOnDiskTest, DeletionGivesBackEveryLockAndInternedString) {
    // Enough texts and blocks that the two sets do not grow below.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "warm" + std::to_string(i);
        b.text(name.c_str());
        // The second byte keeps the blocks distinct beyond 255. Without it, 256 would produce the
        // same block as 0, and interning would merge the two.
        b.bytes(Bytes{uint8_t(i), uint8_t(i >> 8), 0x77});
    }
    b.objectFile("/build/a.out");
    b.builtin(Type::kInt, "i", 4);
    b.builtin(Type::kFloat, "d", 8);
    // The base class belongs to a.out and is part of the snapshot. The derived class below refers
    // to it but must not take it along when it is deleted.
    b.compound(Type::kClass, "4Base", "Base", 4).field("b", "i", 0);
    const HeapState before = stateOf(*b.data()->getIndexedMemory());
    const auto lockOf = [this](const char* name) {
        SetCurrentTypesData bind(b.data());
        return b.data()->getTypeByMangledName(name)->lockCount;
    };
    const int32_t intLock = lockOf("i");

    b.objectFile("/lib/libgone.so", "DWARF", 0x1000, 0);
    b.objectFile("/lib/libgone.so", "STABS", 0x1000, 0);
    b.builtin(Type::kInt, "i", 4);  // a second record of a shared name
    // The records name one another in a ring: the pointer names the class, the method's type takes
    // the pointer, and the class has that method and is its own vptr base. Deletion must free them
    // even so.
    b.pointer("P3Foo", "3Foo");
    b.functionType("M:3Foo:g", "i", {"P3Foo", "d"}, false, "3Foo");
    b.compound(Type::kClass, "3Foo", "Foo", 16)
        .base("4Base", plusUconst(0), 1, 1)
        .field("x", "i", 4)
        .staticField("s", "d", "_ZN3Foo1sE", "Foo::s")
        .method("g", "M:3Foo:g", 0x0F | (2 << 4), "_ZN3Foo1gEd", "Foo::g(double)", "3Foo",
                {0x10, 0x04})
        .nameSpace("ns")
        .vptrBase("3Foo");
    b.enumeration("4Mode", "Mode", {{"OFF", 0}, {"ON", 1}}, "second");
    b.array("A4_d", "d", 0, 3, "i");
    b.offset("M3Fooi", "i", "3Foo");
    b.typeName("Foo", "3Foo", "/src/foo.h", 10, 1);
    // The function covers the nested parts that own texts and location blocks: parameters, a frame
    // base and locals in blocks three levels deep. The innermost local has no location, which
    // covers that case too.
    b.function("_ZN3Foo1gEd", "Foo::g(double)", "i", "/src/foo.cc", 20, 0x100, 0x180)
        .parameter("this", "P3Foo", "/src/foo.cc", 20, {0x91, 0x00}, 1)
        .parameter("v", "d", "/src/foo.cc", 20, {0x91, 0x04}, 1)
        .frameBase({0x75, 0x00})
        .local({}, "r", "i", {0x91, 0x78})
        .local({0}, "inner", "d", {0x91, 0x70})
        .local({0, 0}, "innermost", "i")
        .linkage(2);
    b.variable("_ZN3Foo1sE", "Foo::s", "d", "/src/foo.cc", 5, addressLocation(0x8000), 1, 1);
    // Guards the comparison below: if the snapshot did not notice the added records, finding it
    // equal after the removal would prove nothing.
    ASSERT_FALSE(before == stateOf(*b.data()->getIndexedMemory()));

    b.data()->removeObject("/lib/libgone.so");
    EXPECT_TRUE(before == stateOf(*b.data()->getIndexedMemory()));
    // The removed object file used the int as return, field, index and local type. The count being
    // back at its old value shows that each of those locks was given up.
    EXPECT_EQ(intLock, lockOf("i"));
    SetCurrentTypesData bind(b.data());
    EXPECT_EQ(nullptr, b.data()->getTypeByMangledName("3Foo"));
    EXPECT_EQ(nullptr, b.data()->getFunctionByMangledName("_ZN3Foo1gEd"));
    EXPECT_NE(nullptr, b.data()->getTypeByMangledName("4Base"));
}

TEST_F(TypesDataOnDiskTest, Dumps) {
    // The path must not exist, which fixes the size at -1 and the timestamp at 0 in the expected
    // text. The addresses are printed in decimal: 0x100 as 256 and 0x10 as 16.
    b.objectFile("/nonexistent/a.out", "DWARF", 0x100, 0x10);
    b.builtin(Type::kInt, "i", 4);
    b.compound(Type::kStruct, "1S", "S", 4);
    // Same name but another size, so this is a second definition. The forward declaration that
    // follows makes a third tagged record.
    b.compound(Type::kStruct, "1S", "S", 8);
    b.compound(Type::kStruct, "1S", "S", 8).forwardDeclaration();
    AccessIndexedType<TypesDataOnDisk> r = root();
    const std::string objects = capture([&](OutputStream& out) { r->objects.print(out); });
    // Comparing with position 0 requires the dump to begin with exactly this text. The STABS
    // section comes first and is empty, as the records were added under DWARF.
    EXPECT_EQ(0u, objects.find("Objects: 1:\n  Object /nonexistent/a.out loaded at address 256 "
                               "(VMA 16) with filesize -1 and timestamp 0:\n  STABS:\n"
                               "    Tagged types: 0:\n    Untagged types: 0:\n"))
        << objects;
    EXPECT_NE(std::string::npos, objects.find("  DWARF:\n    Tagged types: 3:\n1S ("));
    const std::string all = capture([&](OutputStream& out) { r->print(out); });
    const auto first = r->taggedTypes.findFirst("1S");
    EXPECT_EQ(0u, all.find("Types: 3:\nType "));
    // The duplicate notice is expected to carry the index of the record that a lookup of the name
    // finds first.
    const std::size_t duplicates = all.find("Duplicates for << 1S (" + hexText(first.getIndex()));
    EXPECT_NE(std::string::npos, duplicates);
    // Announced once: the forward declaration is no definition.
    EXPECT_EQ(std::string::npos, all.find("Duplicates", duplicates + 1));
    // The second type table holds the int alone, apart from the three tagged records counted at
    // the start of the dump.
    EXPECT_NE(std::string::npos, all.find("Types: 1:\nType "));
    EXPECT_NE(std::string::npos, all.find("Typenames: 0:\nFunctions: 0:\nVariables: 0:\n"));
}

}  // namespace
}  // namespace types_test
