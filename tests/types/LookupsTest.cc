// Lookups of a types database: the rank rule, the definition declared in a
// source file, functions by address, addresses and source positions by
// name, class relations, the typenames-by-physical-name map, and the source
// index built through the stand-in installation's filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "types/TypesDataByDirectory.h"
#include "types/TypesDataOnDisk.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::types::SourceDirectoryTypesData;
using _jyx_telva_v2::types::SourceFileTypesData;
using _jyx_telva_v2::types::TypesDataByDirectory;
using _jyx_telva_v2::types::impl::TypeUtilities;

// Shares one builder among the lookup tests. The builder makes records and hands back handles,
// which are indexes and not pointers, so they can be compared directly. type() follows a handle
// through TypeUtilities, which works on the database bound at that moment, so a test that calls it
// keeps a SetCurrentTypesData in scope.
class LookupsTest : public TypesTest {
  protected:
    Type* type(MemoryIndexType<Type> handle) { return TypeUtilities::derefType(handle.getIndex()); }

    TypesBuilder b;
};

// When several definitions carry one mangled name, the one with the greatest rank is returned.
// Rank 7 beats rank 3 although neither size nor order is asked about, and the declaration of rank
// 9 does not count because it defines nothing.
TEST_F(LookupsTest, TheGreatestRankAmongDefinitionsWins) {
    const auto three = b.compound(Type::kStruct, "1S", "S", 4).rank(3).done();
    const auto seven = b.compound(Type::kStruct, "1S", "S", 8).rank(7).done();
    b.compound(Type::kStruct, "1S", "S", 12).rank(9).forwardDeclaration();
    EXPECT_EQ(seven, b.data()->getTypeIndexByMangledName("1S"));
    (void)three;
    // On equal ranks the later definition wins: both have rank 5, and the one of size 8 replaces
    // the one of size 4.
    const auto firstEqual = b.compound(Type::kStruct, "1E", "E", 4).rank(5).done();
    const auto laterEqual = b.compound(Type::kStruct, "1E", "E", 8).rank(5).done();
    (void)firstEqual;
    EXPECT_EQ(laterEqual, b.data()->getTypeIndexByMangledName("1E"));
    // Only forward declarations: the untagged table decides.
    b.compound(Type::kStruct, "1F", "F", 0).forwardDeclaration();
    // A tagged type that is only declared forward yields a null handle, not the handle of the
    // declaration.
    EXPECT_TRUE(b.data()->getTypeIndexByMangledName("1F").isNull());
    // Two typedefs share the name here and the first is expected, so the rule that the later one
    // wins on a tie does not carry over to untagged types.
    const auto untagged = b.referring(Type::kTypedef, "1F", "i");
    b.referring(Type::kTypedef, "1F", "c");
    EXPECT_EQ(untagged, b.data()->getTypeIndexByMangledName("1F"));
    // An empty name, a default String and a null pointer are all accepted as input and find
    // nothing, so callers need not test the name first.
    EXPECT_TRUE(b.data()->getTypeIndexByMangledName("").isNull());
    EXPECT_TRUE(b.data()->getTypeIndexByMangledName(String()).isNull());
    EXPECT_EQ(nullptr, b.data()->getTypeByMangledName(nullptr));
    // Ranks compare unsigned.
    const auto high = b.compound(Type::kStruct, "1U", "U", 4).rank(0x80000000u).done();
    // Read as a signed number, 0x80000000 would be negative and lose to 1. This record is also the
    // later one, so an order rule could not explain the win of the first.
    b.compound(Type::kStruct, "1U", "U", 4).rank(1);
    EXPECT_EQ(high, b.data()->getTypeIndexByMangledName("1U"));
}

// Two object files each define 3Foo, with sizes 4 and 8, and each names it from its own source
// file. The lookup in a file has to tell these two definitions apart, and it falls back to the
// first definition when the file does not decide.
TEST_F(LookupsTest, TheDefinitionDeclaredInASourceFile) {
    b.objectFile("/build/a.o");
    const auto inA = b.compound(Type::kClass, "3Foo", "Foo", 4).done();
    b.typeName("Foo", "3Foo", "/src/a/a.cc", 3);
    b.objectFile("/build/b.o");
    const auto inB = b.compound(Type::kClass, "3Foo", "Foo", 8).done();
    b.typeName("Foo", "3Foo", "/src/b/b.cc", 3);
    SetCurrentTypesData bind(b.data());
    auto root = b.data()->getTypesDataOnDisk();
    // The directory asked for differs from the recorded /src/b, so the match rests on the file
    // name alone: b.cc picks the second definition. No record mentions c.cc, so the next lookup
    // gets the first.
    EXPECT_EQ(inB, root->getTypeIndexByMangledNameInFile("3Foo", "/elsewhere/b.cc"));
    EXPECT_EQ(inA, root->getTypeIndexByMangledNameInFile("3Foo", "/elsewhere/c.cc"));
    // A header: the first definition, even when a later one names it.
    EXPECT_EQ(inA, root->getTypeIndexByMangledNameInFile("3Foo", "/src/b/b.h"));
    // Only the last extension counts: b.cc.h is a header, although b.cc is part of its name.
    EXPECT_EQ(inA, root->getTypeIndexByMangledNameInFile("3Foo", "b.cc.h"));
    for (const char* file : {"x.c", "x.cpp", "x.C", "x.cxx"})
        EXPECT_EQ(inA, root->getTypeIndexByMangledNameInFile("3Foo", file)) << file;
    // The fallback to the first definition needs a name that has one. A null name or an unknown
    // one gives a null handle, even for a file that is recorded.
    EXPECT_TRUE(root->getTypeIndexByMangledNameInFile(nullptr, "b.cc").isNull());
    EXPECT_TRUE(root->getTypeIndexByMangledNameInFile("3Bar", "b.cc").isNull());
}

// Function ranges are half open and are moved by the address of their object file. With 0x10000 as
// that address, f covers 0x10100 up to but not including 0x10140, and g starts exactly there.
TEST_F(LookupsTest, FunctionsByAddressAtBothEndsOfTheirRange) {
    b.objectFile("/lib/liba.so", "DWARF", 0x10000, 0);
    b.function("_Z1fv", "f()", "v", "/src/f.cc", 1, 0x100, 0x140);
    b.function("_Z1gv", "g()", "v", "/src/g.cc", 2, 0x140, 0x180);
    // A recorded start of 0 is still usable inside an object file with an address: it becomes
    // 0x10000, and the end 0x10 becomes 0x10010.
    b.function("_Z4zerov", "zero()", "v", "/src/z.cc", 3, 0, 0x10);
    // The two functions below belong to no object file, so nothing is added to their addresses and
    // a 0 stays 0. That is how the failing start and the failing end are produced.
    b.noObjectFile();
    b.function("_Z4nullv", "null()", "v", "/src/z.cc", 4, 0, 0);
    b.function("_Z4endzv", "endz()", "v", "/src/z.cc", 5, 0x4, 0);
    SetCurrentTypesData bind(b.data());
    // Turns a failed lookup into the text "none", so hits and misses can be compared alike and no
    // null pointer is followed.
    auto nameAt = [this](uint32_t address) {
        Function* f = b.data()->getFunctionByAddress(address);
        return f == nullptr ? std::string("none") : str(f->getMangledName());
    };
    EXPECT_EQ("_Z1fv", nameAt(0x10100));
    EXPECT_EQ("_Z1fv", nameAt(0x1013F));
    EXPECT_EQ("_Z1gv", nameAt(0x10140));
    // g ends at 0x10180, so that address is already outside it. The next check asks for 0x100, the
    // recorded start of f before the object file's address is added, and this must not match
    // either.
    EXPECT_EQ("none", nameAt(0x10180));
    EXPECT_EQ("none", nameAt(0x100));
    EXPECT_EQ(b.data()->getFunctionIndexByMangledName("_Z1gv"),
              b.data()->getFunctionIndexByAddress(0x1017F));
    // Start values that no lookup below produces, so a result that was not written would show up.
    uint32_t start = 7;
    uint32_t end = 7;
    EXPECT_TRUE(b.data()->getFunctionAddressesByFunctionMangledName("_Z4zerov", &start, &end));
    EXPECT_EQ(0x10000u, start);
    // The start comes out as 0, which counts as no address. It is written all the same, while end
    // keeps 0x10010 from the call before.
    EXPECT_FALSE(b.data()->getFunctionAddressesByFunctionMangledName("_Z4nullv", &start, &end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(0x10010u, end);  // not reached: the start failed first
    // Here the start 4 is good and the end 0 is not. Both are written before the call reports
    // failure, so a false result does not mean the outputs are unchanged.
    EXPECT_FALSE(b.data()->getFunctionAddressesByFunctionMangledName("_Z4endzv", &start, &end));
    EXPECT_EQ(4u, start);
    EXPECT_EQ(0u, end);
    // Without a pointer for the end, only the start has to be valid, so the same function that
    // failed above now succeeds.
    EXPECT_TRUE(b.data()->getFunctionAddressesByFunctionMangledName("_Z4endzv", &start));
    EXPECT_FALSE(b.data()->getFunctionAddressesByFunctionMangledName(nullptr, &start));
    EXPECT_FALSE(b.data()->getFunctionAddressesByFunctionMangledName("_Z5nonev", &start));
}

TEST_F(LookupsTest, SourcePositionsByName) {
    b.builtin(Type::kInt, "i", 4);
    b.typeName("count_t", "i", "/src/types.h", 12);
    b.typeName("count_t", "i", "/src/other.h", 99);
    b.function("_Z3runv", "run()", "v", "/src/main.cc", 40, 0x10, 0x20);
    b.variable("counter", "counter", "i", "/src/main.cc", 5);
    unsigned long line = 1234;
    EXPECT_EQ("/src/types.h", str(b.data()->getFileAndLineByName("count_t", &line)));
    EXPECT_EQ(12u, line);
    EXPECT_EQ("/src/main.cc", str(b.data()->getFileAndLineByFunctionMangledName("_Z3runv", &line)));
    EXPECT_EQ(40u, line);
    // Puts back a recognizable number, because the lookups above overwrote it. The three failing
    // lookups must leave it at 1234, so a caller has to test the returned name before using the
    // line.
    line = 1234;
    EXPECT_TRUE(b.data()->getFileAndLineByName(nullptr, &line).isNull());
    EXPECT_TRUE(b.data()->getFileAndLineByName("absent", &line).isNull());
    EXPECT_TRUE(b.data()->getFileAndLineByFunctionMangledName(nullptr, &line).isNull());
    EXPECT_EQ(1234u, line);
    // The line pointer may be left out when only the file is wanted.
    EXPECT_EQ("/src/main.cc", str(b.data()->getFileAndLineByFunctionMangledName("_Z3runv")));
    SetCurrentTypesData bind(b.data());
    EXPECT_EQ(5u, b.data()->getVariableByMangledName("counter")->line);
    EXPECT_EQ(nullptr, b.data()->getVariableByMangledName("absent"));
}

// Both conditions are needed, a class and a name with angle brackets. The enumeration E<int> has
// the brackets but is no class, the union U has none, and a null type is answered with false.
TEST_F(LookupsTest, TemplatedClassesAreClassesWithAngleBrackets) {
    const auto vector = b.compound(Type::kClass, "vec", "vector<int>", 12).done();
    const auto plain = b.compound(Type::kUnion, "1U", "U", 4).done();
    const auto e = b.enumeration("1E", "E<int>", {});
    SetCurrentTypesData bind(b.data());
    EXPECT_TRUE(b.data()->typeIsTemplatedClass(type(vector)));
    EXPECT_FALSE(b.data()->typeIsTemplatedClass(type(plain)));
    EXPECT_FALSE(b.data()->typeIsTemplatedClass(type(e)));
    EXPECT_FALSE(b.data()->typeIsTemplatedClass(nullptr));
}

// The map goes from the name of a type to the type names declared for it, so count_t and index_t
// both stand under "i". It is built on request: outdated at first, and current once
// getTypenamesByPhysMap() has run.
TEST_F(LookupsTest, TypenamesByTheNameOfTheirType) {
    b.builtin(Type::kInt, "i", 4);
    const auto a = b.typeName("count_t", "i", "/src/types.h", 12);
    const auto c = b.typeName("index_t", "i", "/src/types.h", 13);
    b.typeName("loose", nullptr, "/src/types.h", 14);
    EXPECT_TRUE(b.data()->isTypenamesByPhysMapOutdated());
    SetCurrentTypesData bind(b.data());
    auto& map = b.data()->getTypenamesByPhysMap();
    EXPECT_FALSE(b.data()->isTypenamesByPhysMapOutdated());
    // Three type names were added but only two are in the map, because "loose" refers to no type
    // and so has no key to stand under.
    EXPECT_EQ(2u, map.size());
    EXPECT_TRUE(map.hasSame("i", a.getIndex()));
    EXPECT_TRUE(map.hasSame("i", c.getIndex()));
}

// ---------------------------------------------------------------------------
// The source index

class SourceIndexTest : public LookupsTest {
  protected:
    // Fills one database with declarations that should enter the source index and with others that
    // should stay out for different reasons: no file, a type that does not resolve, a member
    // function, library code, or a name generated for start-up. The tests below rely on these
    // exact files and line numbers.
    void SetUp() override {
        LookupsTest::SetUp();
        b.objectFile("/build/app");
        b.builtin(Type::kInt, "i", 4);
        b.compound(Type::kClass, "3Foo", "Foo", 4);
        // Needed by Foo::get() below, whose first parameter "this" has this pointer type. That
        // parameter is what keeps the function out of the index as a member.
        b.pointer("P3Foo", "3Foo");
        b.typeName("Foo", "3Foo", "/src/app/foo.h", 7);
        b.typeName("_IO_FILE", "i", "/usr/include/stdio.h", 3);
        b.typeName("size_t", "i", "/usr/include/stddef.h", 4);
        b.typeName("nowhere", "i", "", 5);
        b.typeName("unknown_t", "unknown", "/src/app/foo.h", 6);
        b.function("_Z3runv", "run()", "v", "/src/app/main.cc", 10, 0x10, 0x20);
        b.function("_Z4run2v", "run2()", "v", "/src/app/main.cc", 10, 0x20, 0x30);
        b.function("_Z5firstv", "first()", "v", "/src/app/main.cc", 2, 0x30, 0x40);
        b.function("_ZN3Foo3getEv", "Foo::get()", "i", "/src/app/foo.cc", 20, 0x40, 0x50)
            .parameter("this", "P3Foo");
        b.function("_ZNSt6vectorIiSaIiEE9push_backERKi", "std::vector<int>::push_back(int const&)",
                   "v", "/usr/include/c++/12/bits/stl_vector.h", 1200, 0x50, 0x60);
        b.function("_ZSt4sortIPiEvT_S1_", "void std::sort<int*>(int*, int*)", "v",
                   "/usr/include/c++/12/bits/stl_algo.h", 4800, 0x60, 0x70);
        b.function("_Z41__static_initialization_and_destruction_0ii",
                   "__static_initialization_and_destruction_0(int, int)", "v", "/src/app/main.cc",
                   60, 0x70, 0x80);
        b.function("_GLOBAL__sub_I_main.cc", "_GLOBAL__sub_I_main.cc", "v", "/src/app/main.cc", 60,
                   0x80, 0x90);
        b.function("_Z6helperv", "helper()", "v", "", 1, 0x90, 0xA0);
        b.variable("counter", "counter", "i", "/src/app/main.cc", 3);
        b.variable("_ZStL8__ioinit", "__ioinit", "i", "/src/app/main.cc", 4);
        b.variable("_ZSt4cout", "std::cout", "i", "/usr/include/c++/12/iostream", 61);
        b.variable("hidden", "hidden", "i", "", 1);
    }

    // Goes through getTypesDataByDirectory(), which builds the index when it is outdated, so
    // filters have to be in place before the first call. A name that is not in the index gives an
    // empty record, so the result can be used without a test.
    const SourceFileTypesData& file(const char* directory, const char* name) {
        return b.data()
            ->getTypesDataByDirectory()
            .getSourceDirectoryTypesData(directory)
            .getSourceFileTypesData(name);
    }
    // The names of a file's entries of one kind, "name@line" in index order.
    template <class T>
    std::vector<std::string> names(const SourceFileTypesData::Map<T>& entries) {
        // The index holds handles only. They are followed through the current database, so it must
        // be bound for as long as the records are read.
        SetCurrentTypesData bind(b.data());
        std::vector<std::string> out;
        for (const auto& entry : entries) {
            const T* record = TypeUtilities::derefObject(entry.second);
            std::string name;
            if constexpr (std::is_same<T, Type>::value) {
                // For a type the listing shows the name of the type record, 3Foo, while the line
                // is that of the type name declared for it, as in "3Foo@7".
                name = str(record->getName());
            } else {
                name = str(record->getMangledName());
            }
            out.push_back(name + "@" + std::to_string(entry.first));
        }
        return out;
    }
    // Every entry of the index, "directory/file:name".
    std::vector<std::string> everything() {
        // Walks directories, then files, then the three kinds of entries. The kind is not part of
        // the text, so a type and a function of the same name and line would look alike here.
        std::vector<std::string> out;
        for (const auto& directory : b.data()->getTypesDataByDirectory().getDirectories()) {
            for (const auto& f : directory.second.getFiles()) {
                for (const std::string& n : names(f.second.getTypes()))
                    out.push_back(str(directory.first) + "/" + str(f.first) + ":" + n);
                for (const std::string& n : names(f.second.getFunctions()))
                    out.push_back(str(directory.first) + "/" + str(f.first) + ":" + n);
                for (const std::string& n : names(f.second.getVariables()))
                    out.push_back(str(directory.first) + "/" + str(f.first) + ":" + n);
            }
        }
        // Sorting makes the result independent of the order in which directories, files and kinds
        // are walked, so tests can compare it with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SourceIndexTest, TheStandInFiltersKeepTheProgramsOwnDeclarations) {
    loadStandInFilters();
    // There is no entry for foo.cc, since its one function is a member, and none under
    // /usr/include. size_t is missing although the filter accepts its name, because its type is a
    // builtin.
    EXPECT_EQ((std::vector<std::string>{
                  "/src/app/foo.h:3Foo@7",
                  "/src/app/main.cc:_Z3runv@10",
                  "/src/app/main.cc:_Z4run2v@10",
                  "/src/app/main.cc:_Z5firstv@2",
                  "/src/app/main.cc:counter@3",
              }),
              everything());
    // Entries of one line keep the order they were added in: the order of
    // the functions table.
    std::vector<std::string> expected{"_Z5firstv@2"};
    {
        // Needed to read the function names in the walk. The block ends this binding before
        // names() makes its own.
        SetCurrentTypesData bind(b.data());
        b.data()->getTypesDataOnDisk()->functions.forEach(
            [&expected](Function* f, MemoryIndexType<Function>) {
                if (f->line == 10) expected.push_back(str(f->getMangledName()) + "@10");
                return true;
            });
    }
    EXPECT_EQ(expected, names(file("/src/app", "main.cc").getFunctions()));
    _jyx_telva_v2::types::SourceFileTypesData direct;
    direct.append(10, MemoryIndexType<Function>(3));
    direct.append(2, MemoryIndexType<Function>(1));
    direct.append(10, MemoryIndexType<Function>(2));
    direct.append(10, MemoryIndexType<Function>(1));
    std::vector<uint32_t> order;
    for (const auto& entry : direct.getFunctions()) order.push_back(entry.second.getIndex());
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 2, 1}), order);
}

TEST_F(SourceIndexTest, DirectoriesAreFoundByAnyFormOfTheirPath) {
    loadStandInFilters();
    const char* saved = getenv("PWD");
    // The text is copied because the pointer from getenv() may no longer be valid after setenv().
    // Later the pointer itself is only compared with null.
    const std::string savedPwd = saved == nullptr ? "" : saved;
    // Relative forms are completed from this variable: "app" and "./app/" become /src/app. The
    // working directory of the process is not changed.
    setenv("PWD", "/src", 1);
    for (const char* form :
         {"/src/app", "/src/app/", "/src//app", "/src/./app", "/src/x/../app", "app", "./app/"}) {
        // The three functions are run, run2 and first. EXPECT lets the loop go on after a failure,
        // so the code that restores PWD is still reached.
        EXPECT_EQ(3u, file(form, "main.cc").getFunctions().size()) << form;
    }
    // The variable belongs to the whole process, so later tests would see the change. If it was
    // not set before, it is removed and not left empty.
    if (saved != nullptr) {
        setenv("PWD", savedPwd.c_str(), 1);
    } else {
        unsetenv("PWD");
    }
    // An unknown directory gives an empty record and not an error, and the same holds for an
    // unknown file in a known directory.
    const SourceDirectoryTypesData& none =
        b.data()->getTypesDataByDirectory().getSourceDirectoryTypesData("/nothing/here");
    EXPECT_TRUE(none.getFiles().empty());
    EXPECT_TRUE(file("/src/app", "absent.cc").isEmpty());
    EXPECT_TRUE(file("/src/app", "./main.cc").isEmpty());  // file names are used as given
}

// A missing filter refuses its candidates. With filters defined, "yes" accepts, while an error and
// the answer "maybe", which is no boolean, both refuse, so only the type is left in the index.
TEST_F(SourceIndexTest, WithoutFiltersTheIndexIsEmpty) {
    EXPECT_TRUE(everything().empty());
    // Tcl does not create a namespace for a proc, so it has to exist before the filters are
    // defined in it.
    run("namespace eval ::v2::types {}");
    run("proc ::v2::types::types_filter {name} { return yes }");
    run("proc ::v2::types::functions_filter {demangled mangled} { error refused }");
    run("proc ::v2::types::global_variables_filter {demangled file} { return maybe }");
    // The first call of everything() already built an index, an empty one. New filters have no
    // effect on it until it is marked as outdated.
    b.data()->rebuildSourcesInfo();
    // Names of builtin types never enter: their types are untagged.
    EXPECT_EQ((std::vector<std::string>{"/src/app/foo.h:3Foo@7"}), everything());
}

// Each filter writes down what it was asked in ::asked, with a letter for its kind, so the test
// can see which candidates reached it and when. The type filter refuses all, the other two accept
// all.
TEST_F(SourceIndexTest, FiltersAreAskedOncePerCandidateAndOncePerBuild) {
    run("set ::asked {}");
    run("namespace eval ::v2::types {}");
    run("proc ::v2::types::types_filter {name} { lappend ::asked t:$name; return 0 }");
    run("proc ::v2::types::functions_filter {demangled mangled} {"
        " lappend ::asked f:$mangled; return 1 }");
    run("proc ::v2::types::global_variables_filter {demangled file} {"
        " lappend ::asked v:$demangled; return true }");
    b.data()->getTypesDataByDirectory();
    EXPECT_FALSE(b.data()->isSourcesInfoOutdated());
    // Forgets the questions of the first build, so the list read below comes from the rebuild
    // alone.
    run("set ::asked {}");
    b.data()->rebuildSourcesInfo();
    // rebuildSourcesInfo() only marks the index; the work is done by the next
    // getTypesDataByDirectory().
    EXPECT_TRUE(b.data()->isSourcesInfoOutdated());
    b.data()->getTypesDataByDirectory();
    EXPECT_FALSE(b.data()->isSourcesInfoOutdated());
    const std::string asked = run("lsort $::asked");
    // Members ("this") and declarations without a file never reach a filter;
    // a name of a type that does not resolve neither.
    EXPECT_EQ(std::string::npos, asked.find("f:_ZN3Foo3getEv"));
    EXPECT_EQ(std::string::npos, asked.find("_Z6helperv"));
    EXPECT_EQ(std::string::npos, asked.find("v:hidden"));
    EXPECT_EQ(std::string::npos, asked.find("t:nowhere"));
    EXPECT_EQ(std::string::npos, asked.find("t:unknown_t"));
    EXPECT_NE(std::string::npos, asked.find("t:Foo"));
    EXPECT_NE(std::string::npos, asked.find("f:_Z3runv"));
    EXPECT_NE(std::string::npos, asked.find("v:counter"));
    run("set ::asked {}");
    b.data()->getTypesDataByDirectory();
    // An index that is up to date is returned as it is, so no filter ran and the list is still
    // empty.
    EXPECT_EQ("", run("set ::asked"));
    // The functions filter accepted the standard library's here.
    EXPECT_EQ(1u, file("/usr/include/c++/12/bits", "stl_vector.h").getFunctions().size());
    // A database read from a file builds its index on first use.
    const std::string path = dir.path("app.tdb");
    b.write(path);
    ObjRef<TypesData> read = TypesData::read(path.c_str());
    EXPECT_TRUE(read->isSourcesInfoOutdated());
    EXPECT_TRUE(read->isTypenamesByPhysMapOutdated());
    // Asking the first database adds no questions, as its index is current. Anything in ::asked
    // afterwards therefore comes from the database that was read.
    EXPECT_EQ(b.data()->getTypesDataByDirectory().getDirectories().size(),
              read->getTypesDataByDirectory().getDirectories().size());
    EXPECT_NE("", run("set ::asked"));
}

TEST_F(SourceIndexTest, DumpListsTheIndex) {
    loadStandInFilters();
    // Nothing in this test asked for the index before, so printing has to build it. The filters
    // must be loaded first, or the location part would list no entries.
    const std::string text = capture([this](OutputStream& out) { b.data()->print(out); });
    SetCurrentTypesData bind(b.data());
    const auto function = b.data()->getFunctionIndexByMangledName("_Z3runv");
    EXPECT_NE(std::string::npos, text.find("Data by location:\n"));
    EXPECT_NE(std::string::npos, text.find("  Directory /src/app:\n"));
    EXPECT_NE(std::string::npos, text.find("    File main.cc:\n"));
    EXPECT_NE(std::string::npos, text.find("      Function (" + hexText(function.getIndex()) +
                                           ") at line 0xA _Z3runv\n"));
    EXPECT_NE(std::string::npos, text.find("STR TABLE\n"));
    EXPECT_NE(std::string::npos, text.find("OBJECTS MAP\nObjects: 1:\n  Object /build/app "));
}

}  // namespace
}  // namespace types_test

namespace types_test {
namespace {

// The stand-in installation's filters, one candidate at a time.
TEST_F(LookupsTest, StandInFilterRules) {
    loadStandInFilters();
    // One filter call in Tcl syntax and the text it must return. Braces keep a demangled name with
    // spaces together as one argument, and {} passes an empty one.
    struct Case {
        const char* call;
        const char* answer;
    };
    // What counts is where the function itself lives, not which types it mentions: ns::make
    // returns a std::vector and is accepted, while std::sort is refused behind its return type
    // void. For variables the path must match a whole directory name, so /usr/includes passes
    // although /usr/include does not, and __ioinit is refused by name even in a program file.
    for (const Case& c : std::vector<Case>{
             {"types_filter Foo", "1"},
             {"types_filter size_t", "1"},
             {"types_filter _IO_FILE", "0"},
             {"types_filter {}", "0"},
             {"functions_filter run() _Z3runv", "1"},
             {"functions_filter main main", "1"},
             {"functions_filter {ns::Foo::get() const} _ZNK2ns3Foo3getEv", "1"},
             {"functions_filter {std::vector<int> ns::make<int>()} "
              "_ZN2ns4makeIiEESt6vectorIiSaIiEEv",
              "1"},
             {"functions_filter {mylib::operator std::string() const} _ZNK5mylibcvSsEv", "1"},
             {"functions_filter {std::vector<int>::push_back(int const&)} "
              "_ZNSt6vectorIiSaIiEE9push_backERKi",
              "0"},
             {"functions_filter {void std::sort<int*>(int*, int*)} _ZSt4sortIPiEvT_S1_", "0"},
             {"functions_filter {std::string::size() const} _ZNKSs4sizeEv", "0"},
             {"functions_filter {std::ostream::flush()} _ZNSo5flushEv", "0"},
             {"functions_filter {__gnu_cxx::__exchange_and_add(int*, int)} "
              "_ZN9__gnu_cxx18__exchange_and_addEPii",
              "0"},
             {"functions_filter {std::terminate_handler_c} std::terminate_handler_c", "0"},
             {"functions_filter {__static_initialization_and_destruction_0(int, int)} "
              "_Z41__static_initialization_and_destruction_0ii",
              "0"},
             {"functions_filter _GLOBAL__sub_I_main.cc _GLOBAL__sub_I_main.cc", "0"},
             {"functions_filter {global constructors keyed to main.cc} _GLOBAL__I_main", "0"},
             {"functions_filter _start _start", "0"},
             {"global_variables_filter counter /src/app/main.cc", "1"},
             {"global_variables_filter counter relative/main.cc", "1"},
             {"global_variables_filter std::cout /usr/include/c++/12/iostream", "0"},
             {"global_variables_filter errno_copy /usr/local/include/x.h", "0"},
             {"global_variables_filter max_align /usr/lib/gcc/x86_64-linux-gnu/12/include/s.h",
              "0"},
             {"global_variables_filter shadow /usr/includes/s.h", "1"},
             {"global_variables_filter __ioinit /src/app/main.cc", "0"},
         }) {
        EXPECT_EQ(c.answer, run((std::string("::v2::types::") + c.call).c_str())) << c.call;
    }
}

}  // namespace
}  // namespace types_test
