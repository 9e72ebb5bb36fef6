// The types-database tool run as a program: a database built from a
// description and read back, description errors naming their line, the
// files import refuses, the dump of damaged files, the count of an
// import's notes, and the command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dwarf2/DwarfUtil.h"
#include "support/ProcessTestSupport.h"
#include "support/Programs.h"
#include "types/TypePointer.h"
#include "types/TypesDataOnDisk.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::TypePointer;

// What one run of the tool left behind. The status stays -1 when the shell could not be started or
// did not exit normally, so it never matches the 0, 1 or 2 the tests expect.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool as a separate program on files named through path(). The tests then judge it by
// exit status and printed text, and some also load the database it wrote into their own process to
// look at the records.
class TypesDbToolTest : public TypesTest {
  protected:
    // Runs the tool with `arguments` (already quoted for the shell).
    Outcome run(const std::string& arguments) {
        // popen() gives a pipe for standard output alone, so standard error goes through a file.
        // The next run overwrites that file, which is why its text is copied into the outcome
        // before returning.
        const std::string errFile = path("stderr");
        // The arguments reach the shell as they are, so a caller may add a redirection of its own,
        // as the notes test does with " >" and a file name. The outcome's out is then empty.
        const std::string command =
            std::string(V2_TYPES_DB_TOOL) + " " + arguments + " 2>" + errFile;
        Outcome outcome;
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) return outcome;
        char buffer[65536];
        // The length passed to append() keeps NUL bytes in the output; fread() returning 0 ends
        // the loop.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) outcome.out.append(buffer, n);
        // pclose() waits for the command to end. It has to come before the error file is read, or
        // the text could still be incomplete.
        const int status = pclose(p);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(errFile);
        std::stringstream text;
        text << err.rdbuf();
        outcome.err = text.str();
        return outcome;
    }
    // Writes the text to a file, replacing an earlier one of that name, and returns its path so
    // that the call can stand inside a command line. The stream is a temporary, destroyed at the
    // end of its statement, so the file is flushed and closed before the tool is started. Binary
    // mode and the string's own length keep each byte, NUL included.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // A stat() that fails for whatever reason counts as "does not exist".
    static bool exists(const std::string& file) {
        struct stat st;
        return stat(file.c_str(), &st) == 0;
    }
    // Counts newline characters, not pieces of text: an unfinished last line adds nothing.
    // Expecting 1 therefore also demands that the single message ends with a newline.
    static unsigned lines(const std::string& text) {
        return unsigned(std::count(text.begin(), text.end(), '\n'));
    }
};

// The type numbers are labels inside the description, and a record may use one defined further
// down: type 8 has a field of type 12, which points to type 14. Cycles are allowed too, as class 9
// has method 10, whose argument 13 is a pointer to class 9. The tests below depend on the sizes,
// offsets and names given here, so a change in one place needs a look at the other.
const char kDescription[] = R"desc(# A small program's types.
object /build/a.out load 0x1000 vma 0
type 1 int 4 name i
type 2 int 4 unsigned name j
type 3 int 1 name c
type 4 const 3
type 5 pointer 4               # char const*: named PKc
type 6 typedef 1               # the typedef chain of Count
type 7 typedef 6
typename Count 6 file "/src/a.h" line 3
typename Total 7 file /src/a.h line 4
type 8 struct 12 tag Point
  field x 1 offset 0 size 4
  field y 1 offset 4 size 4
  field "z" 1 at 2308 size 4 visibility 3
end
type 9 class 16 tag Shape namespace geo name N3geo5ShapeE vptrbase 9
  base 8 offset 4
  field _vptr.Shape 12 offset 0 size 4
  method area 10 flags 0x2D
  method make 11 flags 0xAE physical _ZN3geo5Shape4makeEv
end
type 10 method 9 1
  argument 13
end
type 11 function 13
end
type 12 pointer 14
type 13 pointer 9
type 14 void
type 15 enum tag Colour name 6Colour
  value Red 0
  value Blue -1
end
type 16 enum                       # anonymous: named by its fingerprint
  value A 1
end
type 17 array 1 0 9 index 2
type 18 offset 1 8
type 19 struct 4                   # anonymous struct
  field a 1 offset 0 size 4
end
type 20 function 1 varargs
  argument 5
end
function _Z4drawPN3geo5ShapeE 14 demangled "draw(geo::Shape*)" file /src/a.cc line 10 low 0x100 high 0x180 framebase 9c
  parameter shape 13 location 9100
  local count 7 location 9174
  block
    local inner 17 location 9170
    block
      local deep 5
    end
  end
end
variable gShape N3geo5ShapeE file /src/a.cc line 2 location 0300200000 linkage 1
variable gColours 17 location 0300300000
)desc";

// Builds the sample description, then loads the database in this process and compares types,
// names, functions and variables with what the description says. The dump is looked at last, on
// the same file.
TEST_F(TypesDbToolTest, BuildsADatabaseFromADescription) {
    const Outcome built = run(write("a.desc", kDescription) + " " + path("a.tdb"));
    ASSERT_EQ(2, built.status) << built.err;  // "build" missing: a usage error
    const Outcome outcome = run("build " + write("a.desc", kDescription) + " " + path("a.tdb"));
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("", outcome.err);
    EXPECT_NE(std::string::npos, outcome.out.find("Wrote " + path("a.tdb")));
    _jyx_telva_object::ObjRef<TypesData> data = TypesData::read(path("a.tdb").c_str());
    // Finds a type by its name in the loaded database. Many of the names tried below are not in
    // the description but are put together from the records: "5Point" is the tag Point with its
    // length in front, and "FiPKczE" is type 20, which returns int and takes a char const* and
    // varargs.
    auto handle = [&](const char* name) { return TypePointer(data, String(name)); };
    // Generated names, references by name, typedefs transparent.
    for (const char* name :
         {"i", "j", "c", "Kc", "PKc", "T:i", "5Point", "N3geo5ShapeE", "PN3geo5ShapeE", "Pv", "v",
          "6Colour", "[0..9]i", "[offsettarget]i[offsetbase]5Point", "FiPKczE", "FPN3geo5ShapeEvE",
          "M:N3geo5ShapeEFiPN3geo5ShapeEE"}) {
        const TypePointer found = handle(name);
        found.update();
        EXPECT_FALSE(found.isNull()) << name;
    }
    EXPECT_EQ("const char*", str(handle("PKc").getTypeVisibleName()));
    // Three fields of 4 bytes each, as the description's size 12 says.
    EXPECT_EQ(12u, handle("5Point").getTypeSize());
    // Field z is described by a location expression ("at") where x and y have a plain offset.
    // Evaluated for an object at address 0 it must give 8, the place right after y.
    EXPECT_EQ(8ul, handle("5Point").findOwnField("z").computeFieldLocation(0));
    EXPECT_EQ(3u, handle("5Point").findOwnField("z").getFieldVisibility());
    const TypePointer shape = handle("N3geo5ShapeE");
    EXPECT_EQ("Shape", str(shape.getCompoundTypeTag()));
    // The base Point lies at offset 4 of Shape, so for an object at 0x1000 it is found at 0x1004.
    EXPECT_EQ(0x1004ul, shape.getBaseClassIterator().computeBaseClassLocation(0x1000));
    // The field refers to type 12, a pointer to type 14, which is void. Neither has a name in the
    // description, so "Pv" is generated.
    EXPECT_EQ("Pv",
              str(shape.findOwnField("_vptr.Shape").getFieldTypePointer().getTypePhysicalName()));
    // The iterator is expected to give the methods in the order of the description: area first,
    // then make after one step.
    TypePointer::MethodIterator method = shape.getMethodIterator();
    EXPECT_EQ("area()", str(method.getMethodFullName()));
    EXPECT_FALSE(method.isMethodStatic());
    EXPECT_TRUE(method.getMethodReturnTypePointer() == handle("i"));
    ++method;
    EXPECT_TRUE(method.isMethodStatic());
    EXPECT_EQ("_ZN3geo5Shape4makeEv", str(method.getMethodPhysicalName()));
    unsigned long low = 0, high = 0;
    // Both bounds belong to the array: 0 to 9 makes ten elements, and ten ints of 4 bytes are the
    // 40 expected below.
    EXPECT_TRUE(handle("[0..9]i").getArrayTypeBounds(&low, &high));
    EXPECT_EQ(9ul, high);
    EXPECT_EQ(40u, handle("[0..9]i").getTypeSize());
    // The anonymous enum and struct, named by their fingerprints.
    SetCurrentTypesData bind(data);
    // From here on the test walks the stored records themselves instead of asking a TypePointer;
    // the binding made just before stays in force until the test ends.
    auto root = data->getTypesDataOnDisk();
    unsigned anonymous = 0;
    // A generated name starts with its length and an underscore, here "10._". Two records of the
    // description have neither tag nor name, enum 16 and struct 19, hence the count of 2. The
    // callback may be handed a null type, so that is checked before the name is read.
    root->taggedTypes.forEach([&](Type* type, MemoryIndexType<Type>) {
        if (type != nullptr && std::string(type->getName()).compare(0, 4, "10._") == 0) ++anonymous;
        return true;
    });
    EXPECT_EQ(2u, anonymous);
    // The typedef names name the final type.
    EXPECT_STREQ("i", TypeUtilities::derefObject(root->getNameInfoByName("Total"))->type.getName());
    unsigned long line = 0;
    EXPECT_EQ("/src/a.h", str(data->getFileAndLineByName("Count", &line)));
    EXPECT_EQ(3ul, line);
    // The function with its blocks, relocated by the object file's shift.
    const Function* draw = data->getFunctionByMangledName("_Z4drawPN3geo5ShapeE");
    ASSERT_NE(nullptr, draw);
    // The function's low address 0x100 plus the load address 0x1000, less the VMA of 0, is 0x1100.
    EXPECT_EQ(0x1100u, draw->getLoadedStart());
    EXPECT_STREQ("PN3geo5ShapeE", draw->parameters.getFirst()->type.getName());
    // The function has a block of its own that holds its direct local, count. The "block" records
    // of the description become children of it: inner is one level down, deep two levels down.
    const Block* outer = draw->getFunctionBlock();
    ASSERT_NE(nullptr, outer);
    EXPECT_STREQ("i", outer->variables.getFirst()->type.getName());
    const Block* nested = outer->blocks.getFirst();
    ASSERT_NE(nullptr, nested);
    EXPECT_STREQ("[0..9]i", nested->variables.getFirst()->type.getName());
    ASSERT_NE(nullptr, nested->blocks.getFirst());
    EXPECT_STREQ("PKc", nested->blocks.getFirst()->variables.getFirst()->type.getName());
    const Variable* global = data->getVariableByMangledName("gShape");
    ASSERT_NE(nullptr, global);
    EXPECT_EQ(1u, global->getLinkage());
    // The loaded form of the location already contains the object's shift of 0x1000, as the
    // function's start address above does.
    EXPECT_EQ(0x3000u, _jyx_telva_dwarf2::calculator::DwarfUtil::computeDwarfExpr(
                           global->getLoadedValueLocationExpr(), 0));
    // The dump of what was built.
    const Outcome dump = run("dump " + path("a.tdb"));
    EXPECT_EQ(0, dump.status) << dump.err;
    EXPECT_NE(std::string::npos, dump.out.find("Function "));
    // The dump prints the load address in decimal: 0x1000 of the description appears as 4096.
    EXPECT_NE(std::string::npos,
              dump.out.find("  Object /build/a.out loaded at address 4096 (VMA 0)"));
}

// An enum's byte size: given, it is the enum's size; without it none is
// recorded and the enum reads as 4 bytes, as in files written before sizes
// were kept. The dump shows a recorded size.
TEST_F(TypesDbToolTest, EnumsKeepTheirSize) {
    const Outcome outcome = run("build " +
                                write("e.desc",
                                      "type 1 enum size 1 name 3One\nend\n"
                                      "type 2 enum size 2 name 3Two\nend\n"
                                      "type 3 enum size 8 name 5Eight\nend\n"
                                      "type 4 enum name 4None\nend\n") +
                                " " + path("e.tdb"));
    ASSERT_EQ(0, outcome.status) << outcome.err;
    _jyx_telva_object::ObjRef<TypesData> data = TypesData::read(path("e.tdb").c_str());
    const Outcome dump = run("dump " + path("e.tdb"));
    EXPECT_EQ(0, dump.status) << dump.err;
    // For each enum, the size the library reports and the exact rest of its line in the dump. The
    // two differ for 4None, which reads as 4 bytes while its line shows no size.
    struct Case {
        const char* name;
        uint32_t size;
        const char* dumped;
    };
    for (const Case& c : {Case{"3One", 1, "enum size 1\n"}, Case{"3Two", 2, "enum size 2\n"},
                          Case{"5Eight", 8, "enum size 8\n"}, Case{"4None", 4, "enum\n"}}) {
        EXPECT_EQ(c.size, TypePointer(data, String(c.name)).getTypeSize()) << c.name;
        // The space before and the " (" after make this match a whole name, not a part of a longer
        // one.
        const std::size_t at = dump.out.find(" " + std::string(c.name) + " (");
        ASSERT_NE(std::string::npos, at) << dump.out;
        // Skips the three characters of "): " to reach the kind, then compares up to and including
        // the newline. The whole rest of the line has to match, so "enum\n" proves that no size
        // was printed for 4None.
        const std::size_t kind = dump.out.find("): ", at) + 3;
        EXPECT_EQ(c.dumped, dump.out.substr(kind, dump.out.find('\n', kind) + 1 - kind)) << c.name;
    }
}

// Each faulty description must end with status 1, one line on standard error that names the file,
// the line and the cause, and no output file.
TEST_F(TypesDbToolTest, DescriptionErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {"type 1 int 4\nbogus 1\n", "line 2: unknown record \"bogus\""},
             {"type 1 integer 4\n", "line 1: unknown type kind \"integer\""},
             {"type 1 int 4\ntype 1 int 2\n", "line 2: type 1 is defined twice"},
             {"type 1 pointer 7\n\n\n", "line 1: type 7 is not defined"},
             {"type 1 struct 4\n  field x 2 offset 0\nend\n", "line 2: type 2 is not defined"},
             {"type 1 struct 4\n  field x i\n", "line 2: the record of line 1 has no \"end\""},
             {"end\n", "line 1: \"end\" without an open record"},
             {"type 1 int four\n", "line 1: \"four\" is no number"},
             {"type 1 int 4 name\n", "line 1: option \"name\" needs a value"},
             {"type 1 int 4 colour red\n", "line 1: unknown option \"colour\" of \"type\""},
             {"type 1 struct 4\n  value A 1\nend\n",
              "line 2: \"value\" does not belong in this record"},
             {"function f -\n  parameter a - location 9\nend\n",
              "line 2: \"9\" is no hexadecimal byte string"},
             {"variable v - location zz\n", "line 1: \"zz\" is no hexadecimal byte string"},
             {"type 1 array i 0\n", "line 1: \"type\" needs more arguments"},
             {"type 1 struct 4 tag \"open\n", "line 1: a quoted word is not closed"},
             {"type 0 int 4\n", "line 1: the number 0 is out of range"},
             {"function f -\n  block\n    parameter p i\n  end\nend\n",
              "line 3: a parameter belongs to the function, not a block"},
             {"type 1 enum size 3\nend\n", "line 1: the size of an enum is 1, 2, 4 or 8"},
             {"type 1 enum size 0\nend\n", "line 1: the size of an enum is 1, 2, 4 or 8"},
         }) {
        // All cases share one output path. As each must leave nothing there, a file found after a
        // case can only come from that case.
        const std::string out = path("out.tdb");
        const Outcome outcome = run("build " + write("bad.desc", c.text) + " " + out);
        EXPECT_EQ(1, outcome.status) << c.text;
        EXPECT_EQ(1u, lines(outcome.err)) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(c.message)) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find("bad.desc")) << outcome.err;
        // Nothing half-written is left.
        EXPECT_FALSE(exists(out));
        EXPECT_FALSE(exists(out + ".partial"));
    }
    // A description that is missing altogether has no line to name, so only the file and the
    // reason are expected.
    const Outcome missing = run("build " + path("none.desc") + " " + path("out.tdb"));
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.err.find("none.desc: cannot be read"));
}

// Files that cannot be imported must give status 1, a single line with the reason, and no
// database.
TEST_F(TypesDbToolTest, ImportRefusesWhatItCannotRead) {
    struct Case {
        // Owned strings, because some of the paths are results of write() and path() that would
        // not outlive the building of the list. The messages are literals, so a pointer is enough
        // for them.
        std::string file;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {V2_REFUSED_64BIT, "a 64-bit ELF file: only 32-bit files are imported"},
             {V2_REFUSED_DWARF5, "is DWARF 5: only DWARF 4 is imported"},
             {write("text.txt", "not an ELF file\n"), "no ELF file"},
             {path("missing"), "No such file or directory"},
             {V2_REFUSED_NO_DEBUG, "no DWARF debug information"},
         }) {
        const std::string out = path("out.tdb");
        const Outcome outcome = run("import " + c.file + " " + out);
        EXPECT_EQ(1, outcome.status) << c.file;
        EXPECT_EQ(1u, lines(outcome.err)) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(c.message)) << outcome.err;
        EXPECT_FALSE(exists(out));
    }
}

// Skipping something is no failure: the import still ends with status 0 and writes its database,
// and the report on standard output tells what was left out.
TEST_F(TypesDbToolTest, ImportReportsWhatItSkipped) {
    const Outcome outcome = run(std::string("import ") + V2_FIXTURE_O0 + " " + path("fixture.tdb"));
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_NE(std::string::npos, outcome.out.find("from 5 compilation units in "));
    EXPECT_NE(std::string::npos, outcome.out.find("skipped 1: DW_TAG_inlined_subroutine"));
    // The list header node of std::list differs between the library's two
    // ABIs (the old one has no size): the fixture's old-ABI unit's is
    // skipped, the first unit's kept.
    EXPECT_NE(std::string::npos, outcome.out.find("skipped a second, different type named "
                                                  "NSt8__detail17_List_node_headerE\n"));
    // Every name it cannot form is counted and listed: the one explicit
    // specialization whose argument is a bare number (typeid_names.cc).
    EXPECT_NE(std::string::npos,
              outcome.out.find("\n1 types keep a spelt-out name (their ABI name cannot be formed)\n"
                               "  names::Count<-4>: a template argument known only by its "
                               "spelling\n"))
        << outcome.out;
    EXPECT_TRUE(exists(path("fixture.tdb")));
}

// `notes` counts what an import's report notes, a line each (a kind of
// thing skipped, a second type, a type named in full), and names the
// report; a report of nothing noted, nothing at all.
TEST_F(TypesDbToolTest, NotesCountWhatAnImportNoted) {
    struct Case {
        const char* name;
        std::string report;
        const char* count;  // null: nothing printed
    };
    // The summary line each report but the empty one starts with. It must not be counted as a
    // note, nor must the line about 0 spelt-out names in the "clean" case.
    const std::string wrote =
        "Wrote /b/p.tdb: 9 types (0 equal ones merged, 0 left unnamed), "
        "1 functions, 0 variables, 2 type names from 1 compilation units "
        "in 0.010 s\n";
    // In "each-kind" the 5 is two skipped tags, one second type and two names listed one by one.
    // The 12 in front of a tag is not added up, and the heading "2 types keep" does not count
    // beside its two entries. The space after "1 note" makes sure that one note is not printed as
    // "1 notes".
    const std::vector<Case> cases{
        {"clean", wrote + "0 types keep a spelt-out name (their ABI name cannot be formed)\n",
         nullptr},
        {"empty", "", nullptr},
        {"each-kind",
         wrote + "skipped 12: DW_TAG_imported_declaration\nskipped 1: DW_TAG_inlined_subroutine\n"
                 "skipped a second, different type named N1aE\n"
                 "2 types keep a spelt-out name (their ABI name cannot be formed)\n"
                 "  names::Count<-4>: a template argument known only by its spelling\n"
                 "  names::Count<-5>: a template argument known only by its spelling\n",
         "5 notes"},
        {"one", wrote + "skipped a second, different type named N1aE\n", "1 note "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = write(std::string(c.name) + ".notes", c.report);
        const Outcome outcome = run("notes " + report);
        EXPECT_EQ(0, outcome.status) << outcome.err;
        EXPECT_EQ("", outcome.err);
        if (c.count == nullptr) {
            EXPECT_EQ("", outcome.out);
        } else {
            // A position of 0 means the line begins with this text, so nothing may be printed
            // before it.
            EXPECT_EQ(0u, outcome.out.find(std::string("v2_types_db: ") + c.count)) << outcome.out;
            EXPECT_NE(std::string::npos, outcome.out.find(": " + report + "\n")) << outcome.out;
            EXPECT_EQ(1u, lines(outcome.out)) << outcome.out;
        }
    }
    // A real import's report: at least its three kinds of note.
    const std::string report = path("fixture.tdb.notes");
    const Outcome import =
        run(std::string("import ") + V2_FIXTURE_O0 + " " + path("fixture.tdb") + " >" + report);
    ASSERT_EQ(0, import.status) << import.err;
    const Outcome outcome = run("notes " + report);
    EXPECT_EQ(0, outcome.status) << outcome.err;
    unsigned long count = 0;
    // sscanf() returns how many values it converted, so 1 means the line began as expected and a
    // number was read.
    EXPECT_EQ(1, std::sscanf(outcome.out.c_str(), "v2_types_db: %lu notes", &count)) << outcome.out;
    // A lower bound, not an exact count, so a fixture or a library that gives more notes does not
    // break the test.
    EXPECT_GE(count, 3u) << outcome.out;
    // A report that cannot be read is one line naming it.
    const Outcome missing = run("notes " + path("none.notes"));
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.err.find(path("none.notes"))) << missing.err;
    EXPECT_EQ("", missing.out);
}

// A program compiled from a relative source name records its files as one
// compiled from the absolute name does: joined to the compile directory, as
// gdb names them, with the "../" of the join folded away.
TEST_F(TypesDbToolTest, FilesAreNamedAlikeHoweverTheProgramWasCompiled) {
    // One list of dump lines for each of the two programs: index 0 for the absolute source name,
    // index 1 for the relative one.
    std::vector<std::string> named[2];
    const char* programs[2] = {V2_NAMED_ABSOLUTE, V2_NAMED_RELATIVE};
    for (int i = 0; i < 2; ++i) {
        const std::string out = path("named" + std::to_string(i) + ".tdb");
        const Outcome imported = run(std::string("import ") + programs[i] + " " + out);
        ASSERT_EQ(0, imported.status) << imported.err;
        const Outcome dumped = run("dump " + out);
        ASSERT_EQ(0, dumped.status) << dumped.err;
        // Inside this loop the stream hides the fixture's function of the same name.
        std::istringstream lines(dumped.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("programs/named") != std::string::npos) named[i].push_back(line);
        }
        // The names are the point, not the order the dump lists the files
        // table in (it differed between two checkouts of the same tree).
        std::sort(named[i].begin(), named[i].end());
    }
    // Two empty lists would be equal as well. The search below rules that out: it needs both files
    // in the second list, and through this comparison in the first.
    EXPECT_EQ(named[0], named[1]);
    const std::string directory = V2_SOURCE_DIR "/tests/tools/v2-types-db/programs/";
    for (const char* file : {"named.cpp", "named.h"}) {
        // With a space on either side the full folded path has to stand alone in the line; a name
        // that still had "../" in it would not match.
        EXPECT_TRUE(std::any_of(named[1].begin(), named[1].end(), [&](const std::string& line) {
            return line.find(" " + directory + file + " ") != std::string::npos;
        })) << file;
    }
}

// Classes keyed by ABI names in a description; a second, different type
// under a name taken is reported and skipped, the same type described again
// (another method) is merged silently; references by name find the first.
TEST_F(TypesDbToolTest, ASecondDifferentTypeUnderOneNameIsSkipped) {
    // Types 2, 3 and 4 share one name. Type 3 has a second field and size 8, so it is a different
    // type; type 4 has the layout of type 2 and only adds a method. The fields of User refer to
    // their types by name, not by number, to show which of the three such a reference finds.
    const char description[] = R"desc(object /build/a.out
type 1 int 4 name i
type 2 struct 4 tag Twin namespace ns name N2ns4TwinE
  field a 1 offset 0 size 4
end
type 3 struct 8 tag Twin namespace ns name N2ns4TwinE
  field a 1 offset 0 size 4
  field b 1 offset 4 size 4
end
type 4 struct 4 tag Twin namespace ns name N2ns4TwinE
  field a 1 offset 0 size 4
  method get 6
end
type 5 struct 12 tag "vector<int, std::allocator<int> >" namespace std name St6vectorIiSaIiEE
  field _M_start 7 offset 0 size 4
end
type 6 method N2ns4TwinE 1
end
type 7 pointer 1
type 8 struct 16 tag User name 4User
  field twin N2ns4TwinE offset 0 size 4
  field list St6vectorIiSaIiEE offset 4 size 12
end
)desc";
    const Outcome outcome = run("build " + write("twins.desc", description) + " " + path("t.tdb"));
    ASSERT_EQ(0, outcome.status) << outcome.err;
    // The first line of the output is the summary and is cut off. Exactly one line may follow:
    // type 3 is reported, while type 4 must leave no trace.
    EXPECT_EQ(1u, lines(outcome.out.substr(outcome.out.find('\n') + 1))) << outcome.out;
    EXPECT_NE(std::string::npos,
              outcome.out.find("\nskipped a second, different type named N2ns4TwinE\n"));
    _jyx_telva_object::ObjRef<TypesData> data = TypesData::read(path("t.tdb").c_str());
    const TypePointer twin(data, String("N2ns4TwinE"));
    // Size 4 and the lack of a field b show that the type kept is type 2; type 3 would give 8 and
    // have the field.
    EXPECT_EQ(4u, twin.getTypeSize());
    EXPECT_TRUE(twin.findOwnField("b").atEnd());
    const TypePointer user(data, String("4User"));
    EXPECT_EQ(4u, user.findOwnField("twin").getFieldTypePointer().getTypeSize());
    EXPECT_EQ(12u, user.findOwnField("list").getFieldTypePointer().getTypeSize());
    // The template's name is taken without its arguments and with its length in front:
    // "vector<int, ...>" gives "6vector".
    EXPECT_EQ("6vector", str(TypePointer(data, String("St6vectorIiSaIiEE")).getTypeTemplateName()));
}

// Takes a sound database, damages copies of it in different places, and expects each dump to end
// with status 1 and one line that names the file and the check that failed.
TEST_F(TypesDbToolTest, TheDumpOfADamagedFileFailsCleanly) {
    ASSERT_EQ(0, run("build " + write("a.desc", kDescription) + " " + path("a.tdb")).status);
    std::ifstream in(path("a.tdb"), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The edits below need a file with content: on an empty one, size() - 1 would wrap around and
    // index far outside the string.
    ASSERT_GT(good.size(), 100u);
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badTrailer = good;
    // An exclusive or with a value other than zero changes the byte whatever it was, so the
    // trailer is sure to differ.
    badTrailer[badTrailer.size() - 1] ^= 0x55;
    struct Case {
        std::string bytes;
        const char* message;
    };
    // The cuts fail at different stages: half a file still gets past the start and breaks while
    // the memory is read, whereas 5 bytes or none fail in the first reads.
    for (const Case& c : std::vector<Case>{
             {good.substr(0, good.size() / 2), "Reading IndexedMemory"},
             {good.substr(0, 5), "Read failed"},
             {"", "Read failed"},
             {badMagic, "Bad Types Data magic word"},
             {badTrailer, "Bad Types Data version number"},
         }) {
        const Outcome outcome = run("dump " + write("damaged.tdb", c.bytes));
        EXPECT_EQ(1, outcome.status);
        EXPECT_EQ(1u, lines(outcome.err)) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(c.message)) << outcome.err;
        EXPECT_EQ(0u, outcome.err.find("v2_types_db: " + path("damaged.tdb") + ": "))
            << outcome.err;
    }
    EXPECT_EQ(1, run("dump " + path("missing.tdb")).status);
}

// Under a file-size limit of 1 KiB the database cannot be written: the
// failure of the writes (or of the final flush and close) is one line that
// names the output file, the status is 1, and no file is left, whether the
// tool inherits SIGXFSZ ignored or not. Import names its output file too,
// not the program it read.
TEST_F(TypesDbToolTest, WritesPastTheFileSizeLimitFailAndLeaveNoFile) {
    const std::string description = write("a.desc", kDescription);
    struct Case {
        const char* command;
        std::string input;
    };
    for (const Case& c : {Case{"build", description}, Case{"import", V2_FIXTURE_O0}}) {
        // By default SIGXFSZ ends a process that writes past its limit; when ignored, the write
        // fails with EFBIG. An ignored signal stays ignored across exec, so the tool can be
        // started in either state and must behave the same in both.
        for (bool ignored : {true, false}) {
            const std::string out = path("limited.tdb");
            // The limit is set in a child process, so it holds for the tool alone and the test
            // itself can go on writing files.
            testsupport::ChildResult child = testsupport::runInChild([&] {
                if (ignored) signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit = {1024, 1024};
                // The codes 3 and 4 differ from the tool's own 0, 1 and 2, so a failed setup or a
                // failed exec is not taken for the refusal expected below.
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
                // The tool's path is given twice, as the file to run and as its argv[0]. The end
                // mark is cast because a variadic call does not turn a bare null constant into a
                // pointer.
                execl(V2_TYPES_DB_TOOL, V2_TYPES_DB_TOOL, c.command, c.input.c_str(), out.c_str(),
                      static_cast<char*>(nullptr));
                _exit(4);
            });
            SCOPED_TRACE(std::string(c.command) + (ignored ? ", SIGXFSZ ignored" : ""));
            EXPECT_EQ(1, child.exitCode()) << child.describe();
            EXPECT_EQ("v2_types_db: Cannot write \"" + out + "\": File too large\n", child.err);
            // Success may be announced only after the last write and the close have worked.
            EXPECT_EQ(std::string::npos, child.out.find("Wrote")) << child.out;
            EXPECT_FALSE(exists(out));
            EXPECT_FALSE(exists(out + ".partial"));
        }
    }
    // Without the limit both are written.
    EXPECT_EQ(0, run("build " + description + " " + path("a.tdb")).status);
    EXPECT_EQ(0, run("dump " + path("a.tdb")).status);
}

// Inputs that would hang or fill the memory are refused at once, with one
// line that names the file (and the line of a description).
TEST_F(TypesDbToolTest, HostileInputsAreRefusedAtOnce) {
    // Opening a FIFO for reading blocks until somebody opens it for writing, and nobody does here.
    // The tool has to look at the kind of file before it opens or reads it.
    const std::string fifo = path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // With "type 1 int " in front the line has 60011 bytes, still under the limit of 65536, so it
    // passes the length check and fails as a number. The message must then cut the word to 64
    // characters.
    const std::string longWord(60000, 'w');
    // The second line has 11 + 70000 bytes and is over the limit. The short line before it shows
    // that the right line number is reported.
    const std::string tooLong =
        write("long.desc", "type 1 int 4 name i\ntype 2 int " + std::string(70000, '7') + "\n");
    const std::string longNumber = write("number.desc", "type 1 int " + longWord + "\n");
    // The length 15 is needed, as the string would otherwise end at the NUL: 13 bytes for the
    // first line with its newline, then the NUL and another newline.
    const std::string nul = write("nul.desc", std::string("type 1 int 4\n\0\n", 15));
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Messages are compared in full, so their wording, quotes and final newline are fixed here.
    // path("") stands for a directory, another thing that is no regular file.
    const Case cases[] = {
        {"dump " + fifo, "v2_types_db: \"" + fifo + "\" is not a regular file\n"},
        {"build " + fifo + " " + path("o.tdb"),
         "v2_types_db: " + fifo + ": cannot be read: not a regular file\n"},
        {"import " + fifo + " " + path("o.tdb"),
         "v2_types_db: " + fifo + ": cannot be read: not a regular file\n"},
        {"build /dev/zero " + path("o.tdb"),
         "v2_types_db: /dev/zero: cannot be read: not a regular file\n"},
        {"dump " + path(""), "v2_types_db: \"" + path("") + "\" is not a regular file\n"},
        {"build " + tooLong + " " + path("o.tdb"),
         "v2_types_db: " + tooLong + ": line 2: the line is longer than 65536 bytes\n"},
        {"build " + longNumber + " " + path("o.tdb"), "v2_types_db: " + longNumber +
                                                          ": line 1: \"" + std::string(64, 'w') +
                                                          "...\" is no number\n"},
        {"build " + nul + " " + path("o.tdb"),
         "v2_types_db: " + nul + ": line 2: a NUL byte in the line\n"},
    };
    for (const Case& c : cases) {
        // A refusal that waited on the FIFO would end by the timeout.
        const testsupport::ProgramRun outcome = testsupport::runProgram(
            "timeout 120 " + std::string(V2_TYPES_DB_TOOL) + " " + c.arguments);
        // timeout ends with status 124 when it has to stop the command, so a 1 shows that the tool
        // itself refused.
        EXPECT_EQ(1, outcome.status) << c.arguments;
        EXPECT_EQ(c.message, outcome.err) << c.arguments;
        EXPECT_FALSE(exists(path("o.tdb")));
    }
}

// A handle that names no record (here a pool that does not exist) reads as a
// missing record, which the dump shows as "(NULL)": the dump then reports the
// image damaged.
TEST_F(TypesDbToolTest, TheDumpReportsHandlesThatNameNoRecord) {
    ASSERT_EQ(0, run("build " + write("a.desc", kDescription) + " " + path("a.tdb")).status);
    struct Case {
        const char* what;
        uint32_t handle;
    };
    for (const Case& c : {Case{"a pool that does not exist", 0xA0000003u},
                          Case{"a slot beyond its pool's count", 0x04FFFFFFu}}) {
        {
            // Each case reads the sound file anew, so the change made for one case is not carried
            // into the next. The inner scope lets go of the data and its binding before the
            // finalizer runs.
            _jyx_telva_object::ObjRef<TypesData> data = TypesData::read(path("a.tdb").c_str());
            SetCurrentTypesData bind(data);
            auto* point = static_cast<CompoundType*>(data->getTypeByMangledName("5Point"));
            ASSERT_NE(nullptr, point);
            // Overwrites the handle of Point's tag in the loaded image. The result goes to a
            // second file, which leaves a.tdb unchanged for the next case and for the last check.
            point->tag = c.handle;
            data->write(path("dangling.tdb").c_str());
        }
        // Runs once the scope above has ended, so that the database of this case is given up
        // before the tool is started on the file.
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
        const Outcome outcome = run("dump " + path("dangling.tdb"));
        EXPECT_EQ(1, outcome.status) << c.what;
        EXPECT_NE(std::string::npos, outcome.out.find("(NULL)")) << c.what;
        EXPECT_EQ(1u, lines(outcome.err)) << outcome.err;
        EXPECT_EQ(0u, outcome.err.find("v2_types_db: " + path("dangling.tdb") + ": damaged: "))
            << outcome.err;
        // "0x" and eight digits with the end mark take 11 of the 16 bytes. The padding matters for
        // the second case, which must read 0x04FFFFFF with its leading zero.
        char first[16];
        std::snprintf(first, sizeof first, "0x%08X", unsigned(c.handle));
        EXPECT_NE(std::string::npos,
                  outcome.err.find(std::string("name no record, the first ") + first))
            << outcome.err;
    }
    // The sound file dumps with status 0.
    EXPECT_EQ(0, run("dump " + path("a.tdb")).status);
}

// Status 2 stands for a command line that is wrong in itself, apart from the 1 that the other
// tests see for inputs that cannot be used.
TEST_F(TypesDbToolTest, CommandLine) {
    EXPECT_EQ(0, run("--help").status);
    // Covers no command, too few arguments, too many, and an unknown command. The names a and b
    // need not exist, as the count or the command is refused first.
    for (const char* arguments :
         {"", "dump", "dump a b", "build a", "import a", "notes", "notes a b", "export a b"}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(2, outcome.status) << arguments;
        EXPECT_NE(std::string::npos, outcome.err.find("Usage: v2_types_db")) << arguments;
    }
}

}  // namespace
}  // namespace types_test
