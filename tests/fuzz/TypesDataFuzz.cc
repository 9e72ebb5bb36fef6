// Fuzz target: the types database read from untrusted bytes, then the fixed
// query set that the program's uses stand for (tests/types/exercise/
// TypesExercise.h): lookups by name and address, every visitor over the
// records of the tables, container recognition, the object-file queries, the
// derived indexes with filters that admit everything, the dumps, removal of
// every object file, and writing and reading back what remains.
//
// Input: a types database file (layout in src/types/TypesData.h). A file
// the reader refuses ends the run; one it accepts must answer everything.
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "types/TypesData.h"
#include "types/build/TypesBuilder.h"
#include "types/exercise/TypesExercise.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::Exception;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::build::TypesBuilder;
using namespace _jyx_telva_v2::types::ondisk;

namespace {

// One interpreter for the whole process, with source-index filters that
// admit every candidate (so the index is built from everything).
void setUpTcl() {
    static Tcl_Interp* interp = [] {
        Tcl_Interp* i = _jyx_telva_tcl::utl::newStandaloneInterpreter();
        if (i == nullptr) {
            std::fprintf(stderr, "no Tcl 8.6 interpreter\n");
            abort();
        }
        TclObject::evalString(
            "namespace eval ::v2::types {\n"
            "    proc types_filter {name} { return 1 }\n"
            "    proc functions_filter {demangled mangled} { return 1 }\n"
            "    proc global_variables_filter {demangled file} { return 1 }\n"
            "}");
        return i;
    }();
    (void)interp;
}

std::string written(TypesBuilder& builder) {
    testsupport::TempDir dir;
    const std::string file = dir.path("seed.tdb");
    builder.write(file);
    return testsupport::readFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpTcl();
    {
        ByteBlockInputStream in(data, unsigned(size));
        try {
            ObjRef<TypesData> database = TypesData::read(in);
            const std::string answers = types_test::exerciseDatabase(database, 200);
            V2_FUZZ_CHECK(!answers.empty());
        } catch (Exception*) {
            // A refused file.
        }
    }
    V2_FUZZ_CHECK(_jyx_telva_object::Finalizer::run());
    return 0;
}

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    std::vector<Seed> seeds;
    {
        TypesBuilder empty;
        seeds.push_back({"empty", written(empty)});
    }
    {
        TypesBuilder rich;
        types_test::buildRichDatabase(rich);
        seeds.push_back({"rich", written(rich)});
    }
    {
        // Records shared by object files, several definitions of one name,
        // typedef chains and a table that has grown.
        TypesBuilder grown;
        grown.objectFile("/nonexistent/a.out", "DWARF", 0x1000, 0);
        grown.builtin(Type::kInt, "i", 4);
        std::string below = "i";
        for (int i = 0; i < 40; ++i) {
            const std::string name = "T:t" + std::to_string(i);
            grown.referring(Type::kTypedef, name.c_str(), below.c_str());
            grown.compound(Type::kStruct, "1S", "S", uint32_t(i)).rank(uint32_t(i % 3));
            below = name;
        }
        grown.objectFile("/nonexistent/b.out", "STABS", 0x2000, 0x100);
        grown.builtin(Type::kInt, "i", 4);
        grown.function("_Z1fv", "f()", "T:t39", "/src/f.cc", 3, 0x10, 0x40).parameter("x", "T:t3");
        grown.variable("v", "v", "T:t5", "/src/f.cc", 1);
        seeds.push_back({"grown", written(grown)});
    }
    return seeds;
}
