// Iterators over the source index: directories, files, declarations by line
// with their handles, the walks over every file that skip directories
// without files and files without entries, the index a database builds
// through the stand-in filters, and iterators that outlive their database.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "object/Finalizer.h"
#include "types/SourceIterators.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_v2::types::AllSourceFilesIterator;
using _jyx_telva_v2::types::AllSourceTypesDataIterator;
using _jyx_telva_v2::types::AllSourceVariablesIterator;
using _jyx_telva_v2::types::FunctionPointer;
using _jyx_telva_v2::types::SourceDirectoriesIterator;
using _jyx_telva_v2::types::SourceFilesIterator;
using _jyx_telva_v2::types::SourceFunctionsIterator;
using _jyx_telva_v2::types::SourceTypesIterator;
using _jyx_telva_v2::types::SourceVariablesIterator;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesDataByDirectory;
using _jyx_telva_v2::types::VariablePointer;
using Strings = std::vector<std::string>;

// The tests walk declaration indexes with iterators for directories, files, single declaration
// lists and whole indexes. Some indexes are filled by hand through getOrCreate and append, others
// come from a TypesBuilder's database. The fixture's functions and variables are made without a
// source file, so a hand-filled index can place the same records at whatever lines a test wants.
// Iterators receive the database along with the index data, and the last test destroys that
// database while they are still in use. Exhausted iterators are compared with default-constructed
// ones, which stand for the end.
class SourceIteratorsTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        b.builtin(Type::kInt, "i", 4);
        t1 = b.compound(Type::kClass, "2T1", "T1", 4).done();
        t2 = b.compound(Type::kClass, "2T2", "T2", 4).done();
        // The numeric ranges of f1 and f2 meet at 0x110 without overlapping. f1 is made first and
        // lies lower, which lets a test tell append order from creation or address order.
        f1 = b.function("_Z2f1v", "f1()", "i", nullptr, 0, 0x100, 0x110).done();
        f2 = b.function("_Z2f2v", "f2()", "i", nullptr, 0, 0x110, 0x120).done();
        v1 = b.variable("v1", "v1", "i", nullptr, 0);
        v2 = b.variable("v2", "v2", "i", nullptr, 0);
    }

    // "directory/file" of every file an all-files walk yields, sorted (map
    // order is the hash maps' own).
    static Strings allFiles(AllSourceFilesIterator files) {
        Strings seen;
        // The iterator arrives by value, so advancing it here leaves the caller's own where it
        // was.
        for (; !files.atEnd(); ++files)
            seen.push_back(str(files.getDirectoryName()) + "/" + str(files.getFileName()));
        std::sort(seen.begin(), seen.end());
        return seen;
    }

    TypesBuilder b;
    // These are indices into b's database and become handles only when paired with b.data().
    MemoryIndexType<Type> t1, t2;
    MemoryIndexType<Function> f1, f2;
    MemoryIndexType<Variable> v1, v2;
};

TEST_F(SourceIteratorsTest, DeclarationsOfAFileByLine) {
    TypesDataByDirectory index;
    // Asking for "/src" again has to return the same entry, otherwise the six declarations would
    // not collect in one file. The kind of index passed to append selects the types, functions or
    // variables list.
    index.getOrCreate("/src").append(String("a.cc"), 30, t1);
    index.getOrCreate("/src").append(String("a.cc"), 10, t2);
    index.getOrCreate("/src").append(String("a.cc"), 30, t2);
    index.getOrCreate("/src").append(String("a.cc"), 20, f2);
    index.getOrCreate("/src").append(String("a.cc"), 20, f1);
    index.getOrCreate("/src").append(String("a.cc"), 5, v2);
    // The reference points into the local index, which has to outlive the iterators made from it
    // below.
    const auto& file = index.getOrCreate("/src").getSourceFileTypesData(String("a.cc"));

    // Ascending lines, equal lines in the order appended; handles on the
    // records.
    Strings types;
    for (SourceTypesIterator t(b.data(), String("/src"), String("a.cc"), file.getTypes());
         !t.atEnd(); ++t) {
        types.push_back(std::to_string(t.getLine()) + ":" +
                        str(t.getTypePointer().getTypePhysicalName()));
        EXPECT_EQ("/src", str(t.getDirectoryName()));
        EXPECT_EQ("a.cc", str(t.getFileName()));
    }
    EXPECT_EQ((Strings{"10:2T2", "30:2T1", "30:2T2"}), types);
    SourceFunctionsIterator functions(b.data(), String("/src"), String("a.cc"),
                                      file.getFunctions());
    EXPECT_EQ("_Z2f2v", str(functions.getFunctionPointer().getFunctionPhysicalName()));
    EXPECT_TRUE(functions.getFunctionPointer() == FunctionPointer(b.data(), f2));
    ++functions;
    EXPECT_TRUE(functions.getFunctionPointer() == FunctionPointer(b.data(), f1));
    EXPECT_EQ(20ul, functions.getLine());
    // A copy continues on its own.
    SourceFunctionsIterator copy = functions;
    ++functions;
    EXPECT_TRUE(functions.atEnd());
    EXPECT_FALSE(copy.atEnd());
    // Past the end the handle is empty and the line is 0. A further increment changes nothing, and
    // the iterator still equals a default-constructed one.
    EXPECT_TRUE(functions.getFunctionPointer() == FunctionPointer());
    EXPECT_EQ(0ul, functions.getLine());
    ++functions;
    EXPECT_TRUE(functions.atEnd());
    EXPECT_TRUE(functions == SourceFunctionsIterator());
    EXPECT_FALSE(copy == functions);
    SourceVariablesIterator variables(b.data(), String("/src"), String("a.cc"),
                                      file.getVariables());
    EXPECT_TRUE(variables.getVariablePointer() == VariablePointer(b.data(), v2));
    EXPECT_EQ("v2", str(variables.getVariablePointer().getVariablePhysicalName()));
    EXPECT_EQ(5ul, variables.getLine());
}

TEST_F(SourceIteratorsTest, WalksSkipWhatIsEmpty) {
    TypesDataByDirectory index;
    // getOrCreate alone registers a directory with no files, and on a directory it registers a
    // file with no declarations, as for "nothing.cc" below. These two kinds of emptiness are
    // skipped at different levels of the walks.
    index.getOrCreate("/empty");
    index.getOrCreate("/src").append(String("types.h"), 1, t1);
    index.getOrCreate("/src").append(String("types.h"), 2, f1);
    index.getOrCreate("/src").append(String("vars.cc"), 3, v1);
    index.getOrCreate("/src").append(String("vars.cc"), 4, v2);
    index.getOrCreate("/lib").append(String("lib.cc"), 9, v2);
    index.getOrCreate("/lib").getOrCreate(String("nothing.cc"));
    index.getOrCreate("/also-empty");

    Strings directories;
    // This walk does not look inside the directories, so both empty ones are yielded. The names
    // are sorted before comparing because the map order is not fixed.
    for (SourceDirectoriesIterator d(b.data(), index); !d.atEnd(); ++d)
        directories.push_back(str(d.getDirectoryName()));
    std::sort(directories.begin(), directories.end());
    EXPECT_EQ((Strings{"/also-empty", "/empty", "/lib", "/src"}), directories);
    // "nothing.cc" is listed although it declares nothing: the walk over files skips directories
    // without files, not files without entries.
    EXPECT_EQ((Strings{"/lib/lib.cc", "/lib/nothing.cc", "/src/types.h", "/src/vars.cc"}),
              allFiles(AllSourceFilesIterator(b.data(), index)));

    // Variables: the file with only types and functions and the empty file
    // are skipped.
    std::multiset<std::string> variables;
    // v2 is declared in two files and must be reported for each, hence the file and line in the
    // string. A multiset is used because the order between files is not fixed.
    for (AllSourceVariablesIterator v(b.data(), index); !v.atEnd(); ++v) {
        variables.insert(str(v.getFileName()) + ":" + std::to_string(v.getLine()) + ":" +
                         str(v.getVariablePointer().getVariablePhysicalName()));
    }
    EXPECT_EQ((std::multiset<std::string>{"vars.cc:3:v1", "vars.cc:4:v2", "lib.cc:9:v2"}),
              variables);
    // Only "types.h" declares a function, so the walk must find it wherever the maps place that
    // file, and a single step must pass all remaining files and reach the end.
    AllSourceTypesDataIterator<Function> functions(b.data(), index);
    ASSERT_FALSE(functions.atEnd());
    EXPECT_EQ("types.h", str(functions.getFileName()));
    EXPECT_EQ(f1.getIndex(), functions.getRecordIndex().getIndex());
    ++functions;
    EXPECT_TRUE(functions.atEnd());
    EXPECT_TRUE(functions == AllSourceTypesDataIterator<Function>());

    // Files of a directory that declares nothing, and of an absent one.
    for (const char* name : {"/empty", "/absent"}) {
        // The lookup must give the iterator something usable for an unknown directory too. The
        // exhausted iterator keeps its directory name and yet equals a default-constructed one, so
        // equality at the end does not depend on that name.
        SourceFilesIterator files(b.data(), String(name),
                                  index.getSourceDirectoryTypesData(String(name)));
        EXPECT_TRUE(files.atEnd()) << name;
        EXPECT_EQ(name, str(files.getDirectoryName()));
        EXPECT_TRUE(files.getFileName().isNull());
        EXPECT_TRUE(files == SourceFilesIterator());
    }
    // An index whose directories have no files.
    TypesDataByDirectory hollow;
    hollow.getOrCreate("/a");
    hollow.getOrCreate("/b");
    EXPECT_TRUE(AllSourceFilesIterator(b.data(), hollow).atEnd());
    EXPECT_TRUE(AllSourceVariablesIterator(b.data(), hollow).atEnd());
    // The directories themselves still count: only walks that need a file or an entry find this
    // index empty.
    EXPECT_FALSE(SourceDirectoriesIterator(b.data(), hollow).atEnd());
    TypesDataByDirectory none;
    EXPECT_TRUE(SourceDirectoriesIterator(b.data(), none).atEnd());
    EXPECT_TRUE(SourceDirectoriesIterator(b.data(), none) == SourceDirectoriesIterator());
}

TEST_F(SourceIteratorsTest, TheIndexOfADatabaseThroughTheFilters) {
    // The filters are loaded before the index is requested below, since they decide which
    // declarations enter it.
    loadStandInFilters();
    // Here "2T1" gets a name and a place, and the walk reports it by physical name, not as
    // "Model". Of the six declarations, "_Reserved" and the two under /usr/include are expected to
    // be left out. The fixture's own functions and variables have no file and do not appear
    // either.
    b.typeName("Model", "2T1", "/home/me/model/model.h", 12);
    b.typeName("_Reserved", "2T2", "/home/me/model/model.h", 14);
    b.function("_Z4stepv", "step()", "v", "/home/me/model/model.cc", 40, 0x200, 0x240);
    b.function("_ZNSt6vectorIiE4sizeEv", "std::vector<int>::size()", "j",
               "/usr/include/c++/12/bits/stl_vector.h", 900, 0x240, 0x260);
    b.variable("gModel", "gModel", "i", "/home/me/model/model.cc", 8);
    b.variable("stdout", "stdout", "i", "/usr/include/stdio.h", 140);
    TypesDataByDirectory& index = b.data()->getTypesDataByDirectory();
    Strings seen;
    for (AllSourceFilesIterator files(b.data(), index); !files.atEnd(); ++files) {
        // The file data holds the three declaration lists, and the inner iterators take their
        // directory and file names from the outer one.
        const auto* data = files.getFileData();
        const std::string place = str(files.getDirectoryName()) + "/" + str(files.getFileName());
        for (SourceTypesIterator t(b.data(), files.getDirectoryName(), files.getFileName(),
                                   data->getTypes());
             !t.atEnd(); ++t)
            seen.push_back("type " + str(t.getTypePointer().getTypePhysicalName()) + " " + place +
                           ":" + std::to_string(t.getLine()));
        for (SourceFunctionsIterator f(b.data(), files.getDirectoryName(), files.getFileName(),
                                       data->getFunctions());
             !f.atEnd(); ++f)
            seen.push_back("function " + str(f.getFunctionPointer().getFunctionDemangledName()) +
                           " " + place + ":" + std::to_string(f.getLine()));
        for (SourceVariablesIterator v(b.data(), files.getDirectoryName(), files.getFileName(),
                                       data->getVariables());
             !v.atEnd(); ++v)
            seen.push_back("variable " + str(v.getVariablePointer().getVariableDemangledName()) +
                           " " + place + ":" + std::to_string(v.getLine()));
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(
        (Strings{"function step() /home/me/model/model.cc:40", "type 2T1 /home/me/model/model.h:12",
                 "variable gModel /home/me/model/model.cc:8"}),
        seen);
}

TEST_F(SourceIteratorsTest, IteratorsThatOutliveTheirDatabase) {
    loadStandInFilters();
    // A separate builder on the heap can be destroyed in the middle of the test while the
    // fixture's own stays intact.
    auto other = std::make_unique<TypesBuilder>();
    other->builtin(Type::kInt, "i", 4);
    other->function("_Z1fv", "f()", "i", "/src/a.cc", 3, 0x100, 0x110);
    other->variable("gX", "gX", "i", "/src/a.cc", 1);
    other->variable("gY", "gY", "i", "/src/b.cc", 2);
    TypesDataByDirectory& index = other->data()->getTypesDataByDirectory();
    SourceDirectoriesIterator directories(other->data(), index);
    SourceFilesIterator files(other->data(), String("/src"),
                              index.getSourceDirectoryTypesData(String("/src")));
    AllSourceFilesIterator all(other->data(), index);
    AllSourceVariablesIterator variables(other->data(), index);
    const auto& a =
        index.getSourceDirectoryTypesData(String("/src")).getSourceFileTypesData(String("a.cc"));
    SourceFunctionsIterator functions(other->data(), String("/src"), String("a.cc"),
                                      a.getFunctions());
    // All five must be live here, or finding them exhausted later would prove nothing.
    ASSERT_FALSE(directories.atEnd() || files.atEnd() || all.atEnd() || variables.atEnd() ||
                 functions.atEnd());
    ASSERT_FALSE(functions.getFunctionPointer().getFunction() == nullptr);

    // The index dies with its database: the iterators are exhausted and
    // never read its freed maps again (the sanitizer build checks that).
    other.reset();
    // The checks below assume the database is gone, so the test stops if the finalizer does not
    // report success. From here on the references index and a dangle and must not be used.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_TRUE(directories.atEnd());
    EXPECT_TRUE(directories.getDirectoryName().isNull());
    EXPECT_EQ(nullptr, directories.getDirectoryData());
    EXPECT_TRUE(files.atEnd());
    EXPECT_TRUE(files.getFileName().isNull());
    EXPECT_TRUE(all.atEnd());
    EXPECT_TRUE(all.getFileName().isNull());
    EXPECT_TRUE(variables.atEnd());
    EXPECT_TRUE(variables.getVariablePointer() == VariablePointer());
    EXPECT_TRUE(functions.atEnd());
    EXPECT_EQ(0ul, functions.getLine());
    EXPECT_TRUE(functions.getFunctionPointer() == FunctionPointer());
    // Stepping an iterator whose database is gone must do nothing and leave it equal to a
    // default-constructed one.
    ++directories;
    ++files;
    ++all;
    ++variables;
    ++functions;
    EXPECT_TRUE(directories == SourceDirectoriesIterator());
    EXPECT_TRUE(files == SourceFilesIterator());
    EXPECT_TRUE(all == AllSourceFilesIterator());
    EXPECT_TRUE(variables == AllSourceVariablesIterator());
    EXPECT_TRUE(functions == SourceFunctionsIterator());
}

}  // namespace
}  // namespace types_test
