// Function, variable, field and method handles, typed access paths and the
// source-index iterators over the fixture program's imported debug
// information, checked against what gdb answers about the same program
// (tests/debuggee): the TLM-2.0 methods of its initiator and target, the
// addresses of objects reached by access paths and of the parameters and
// locals of its stopped function (evaluated in memory over the dumps and
// through the debugger's stand-in procedures), the declarations of its
// files, and handles that outlive their database.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "types/FieldAndMethodPointer.h"
#include "types/FunctionPointer.h"
#include "types/LambdaAndType.h"
#include "types/SourceIterators.h"
#include "types/TypesDataOnDisk.h"
#include "types/TypesTestSupport.h"
#include "types/VariablePointer.h"
#include "types/real/RealTypesSupport.h"

namespace types_test {
namespace {

using _jyx_telva_dwarf2::calculator::ContextData;
using _jyx_telva_dwarf2::calculator::ContextProvider;
using _jyx_telva_dwarf2::calculator::RegisterContext;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::Local;
using _jyx_telva_v2::lambda::DwarfExprLambda;
using _jyx_telva_v2::lambda::Lambda;
using _jyx_telva_v2::lambda::LocalVariableLambda;
using _jyx_telva_v2::lambda::StackOffsetLambda;
using _jyx_telva_v2::types::AllSourceFilesIterator;
using _jyx_telva_v2::types::AllSourceVariablesIterator;
using _jyx_telva_v2::types::FieldPointer;
using _jyx_telva_v2::types::FunctionPointer;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::MethodPointer;
using _jyx_telva_v2::types::SourceDirectoriesIterator;
using _jyx_telva_v2::types::SourceFunctionsIterator;
using _jyx_telva_v2::types::SourceTypesIterator;
using _jyx_telva_v2::types::SourceVariablesIterator;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::VariableInFunctionPointer;
using _jyx_telva_v2::types::VariablePointer;
using debuggee::Facts;
using debuggee::Record;
using Strings = std::vector<std::string>;

// Shared base of the tests below. The path helpers return raw pointers, and `held` is what keeps
// the paths alive, so a path built in a test has to go through keep() if it is used after the
// statement that made it.
class RealHandlesTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        debuggee::loadStandIns(interp);
    }
    void TearDown() override {
        // The paths are released before the base tears down what they were built on.
        held.clear();
        TypesTest::TearDown();
    }

    TypesData* o0() { return types_real::importedO0().data; }
    TypePointer type(const char* name) { return TypePointer(o0(), String(name)); }
    // Takes a reference to the path and hands the same pointer back, so that an access step can be
    // wrapped in place. A null path is passed through without being stored, which lets the caller
    // see that a step failed.
    const LambdaAndType* keep(const LambdaAndType* path) {
        if (path != nullptr) held.emplace_back(path);
        return path;
    }
    // A global's path: its DWARF location and its type.
    const LambdaAndType* global(const std::string& name) {
        // An unknown name yields a handle without a variable, and the result is then null. Callers
        // have to test it before taking a step.
        const VariablePointer variable(o0(), String(name.c_str()));
        if (variable.getVariable() == nullptr) return nullptr;
        // The null first argument means that the expression starts from no other lambda. The
        // folding check in the access path test expects to find that same null after fields, bases
        // and elements have been added.
        return keep(
            new LambdaAndType(new DwarfExprLambda(nullptr, variable.getVariableLocationExpr()),
                              variable.getVariableTypePointer()));
    }
    // Both evaluations of the path's expression.
    void expectAddress(uint32_t expected, const LambdaAndType* path, const std::string& what) {
        // ASSERT leaves this helper but not the test that called it. A null path is therefore
        // reported here, and the caller goes on to its next statement.
        ASSERT_NE(nullptr, path) << what;
        ASSERT_NE(nullptr, path->getLambda()) << what;
        EXPECT_EQ(expected, path->getLambda()->computeAndCheckCException(0xdead))
            << what << " in memory";
        EXPECT_EQ(expected, path->getLambda()->computeInGDB()) << what << " through the debugger";
    }

    const Facts& facts = Facts::unoptimized();
    std::vector<ConstObjRef<LambdaAndType>> held;
};

// Collects the bits of all methods of three classes under the key "Class::method/count", then
// compares in both directions with the table. The expected values share 0x03 and add one bit of
// their own, for example 0x13 = 0x03 + 0x10 for b_transport and 0x83 = 0x03 + 0x80 for
// transport_dbg.
TEST_F(RealHandlesTest, TheSixInterfaceMethodsOfInitiatorAndTarget) {
    // Methods by class, name and argument count (the object included).
    const std::map<std::string, unsigned> recognised = {
        {"Target::nb_transport_fw/4", 0x07},    {"Target::b_transport/3", 0x13},
        {"Target::get_direct_mem_ptr/3", 0x23}, {"Target::transport_dbg/2", 0x83},
        {"Initiator::nb_transport_bw/4", 0x0B}, {"Initiator::invalidate_direct_mem_ptr/3", 0x43},
    };
    // Near misses: one argument too many, a misspelt name, and a listed name and count in a class
    // that is not in the table. They are absent from `recognised`, so the comparison below demands
    // 0 for them.
    const Strings decoys = {"Target::nb_transport_fw/5", "Target::b_transprot/3",
                            "Monitor::transport_dbg/2"};
    std::map<std::string, unsigned> found;
    // Types are looked up by mangled name, where the number is the length of the identifier:
    // "6Target" is Target. The key below uses the plain tag instead, so it reads "Target::...".
    for (const char* owner : {"6Target", "9Initiator", "7Monitor"}) {
        const TypePointer cls = type(owner);
        ASSERT_TRUE(cls.hasMethods()) << owner;
        for (TypePointer::MethodIterator m = cls.getMethodIterator(); !m.atEnd(); ++m) {
            // For b_transport the count is 3: the object, the payload and the time. Overloads of
            // one class with equal counts would share a key, and the last one visited would win.
            unsigned arguments = 0;
            for (auto a = m.getArgumentIterator(); !a.atEnd(); ++a) ++arguments;
            const std::string key = str(cls.getCompoundTypeTag()) + "::" + str(m.getMethodName()) +
                                    "/" + std::to_string(arguments);
            found[key] = MethodPointer(cls, m).getTLM20bits().toByte();
        }
    }
    // A method missing from the table must give 0, so a newly added fixture method that is
    // recognised fails here until it is listed.
    for (const auto& method : found) {
        const auto expected = recognised.find(method.first);
        EXPECT_EQ(expected == recognised.end() ? 0u : expected->second, method.second)
            << method.first;
    }
    // The loop above looks at the methods that were found. These two checks catch a listed method
    // or a decoy that the iteration never delivered, which would otherwise pass unnoticed.
    for (const auto& method : recognised) EXPECT_EQ(1u, found.count(method.first)) << method.first;
    for (const std::string& decoy : decoys) EXPECT_EQ(1u, found.count(decoy)) << decoy;

    // The implementation of a method, by its physical name.
    const TypePointer target = type("6Target");
    const MethodPointer transport(
        target, String("_ZN6Target11b_transportERN3tlm19tlm_generic_payloadERN7sc_core7sc_timeE"));
    EXPECT_EQ(0x13u, transport.getTLM20bits().toByte());
    unsigned long line = 0;
    EXPECT_EQ(std::string(V2_FIXTURE_SOURCE_DIR) + "/fixture.cc",
              str(transport.getImplementationFileAndLine(&line)));
    EXPECT_GT(line, 200ul);
}

// How each object the harness asked gdb about is reached from its global:
// ".f" the field f (searched through the bases), "#n" the n-th own field,
// "^B" the direct base of tag B, "->" the pointer's target, "@n" the n-th
// neighbour of the target, "[n]" element n of an array.
const std::map<std::string, std::string> kAccessPaths = {
    {"gTarget.id", "gTarget .id"},
    {"gTarget.size", "gTarget .size"},
    {"gTarget.memory[5]", "gTarget .memory [5]"},
    {"gTarget.accesses", "gTarget .accesses"},
    {"gInitiator.invalidations", "gInitiator .invalidations"},
    {"gMulti.b2", "gMulti .b2"},
    {"gMulti.m", "gMulti .m"},
    {"gSingle.b1", "gSingle ^Base1 .b1"},
    {"gDiamond.vb", "gDiamond .vb"},
    {"gDiamond.l", "gDiamond .l"},
    {"gDiamond.r", "gDiamond ^Right .r"},
    {"gDiamond.d", "gDiamond .d"},
    {"gMixed.vb", "gMixed .vb"},
    {"gMixed.b2", "gMixed .b2"},
    {"gMixed.x", "gMixed .x"},
    {"gSecondBase->b2", "gSecondBase -> .b2"},
    {"gVirtualBase->vb", "gVirtualBase -> .vb"},
    {"*gPointCursor", "gPointCursor ->"},
    {"gPointCursor[-1].y", "gPointCursor @-1 .y"},
    {"gPointCursor[1].z", "gPointCursor @1 .z"},
    {"gMatrix[2][3]", "gMatrix [2] [3]"},
    {"gFixed7.values[6]", "gFixed7 .values [6]"},
    {"gPayload.m_extension.id", "gPayload .m_extension .id"},
    {"gWithAnonymous.halves.high", "gWithAnonymous .halves .high"},
    {"gWithAnonymous.asFloat", "gWithAnonymous #1 .asFloat"},
    {"gWithAnonymous.colour", "gWithAnonymous .colour"},
};

// Interprets the chains of the table one word at a time, starting from the global named by the
// first word. For "gSingle ^Base1 .b1" it takes the path of gSingle, moves to its base Base1, then
// to the field b1, and compares the resulting address with gdb's.
TEST_F(RealHandlesTest, AccessPathsFromGlobalsAreWhereGdbFindsTheObjects) {
    unsigned checked = 0;
    for (const Record& access : facts.all("access")) {
        // A gdb record without a chain stops the test. The count at the end covers the opposite
        // case, a chain without a record.
        const auto chain = kAccessPaths.find(access.name());
        ASSERT_NE(kAccessPaths.end(), chain) << "no access path for " << access.name();
        std::istringstream steps(chain->second);
        std::string step;
        steps >> step;
        const LambdaAndType* path = global(step);
        ASSERT_NE(nullptr, path) << "no global " << step;
        // Stays true while the steps are fields, bases and array elements, which merely adjust a
        // location. Following a pointer or moving to a neighbour of its target clears it.
        bool onlyDwarf = true;
        // The path is tested before the next word is read. When a step returns null, `step`
        // therefore still holds the word that failed, and the assertion after the loop prints it.
        while (path != nullptr && steps >> step) {
            // Drops the marker character. For "[5]" this leaves "5]", which is enough because
            // std::stoul stops at the bracket.
            const std::string rest = step.substr(1);
            if (step[0] == '.') {
                path = keep(path->accessField(rest.c_str()));
            } else if (step[0] == '#') {
                // Positions count from 0, so "#1" advances once to the second own field. This
                // reaches a member by place, without using a name.
                TypePointer::FieldIterator field = path->getTypePointer().getFieldIterator();
                for (int i = std::stoi(rest); i > 0; --i) ++field;
                path = keep(path->accessField(field));
            } else if (step[0] == '^') {
                // Looks through the direct bases for the plain tag, such as "Base1", not the
                // mangled name. A tag that matches none leaves the iterator at its end.
                TypePointer::BaseClassIterator base = path->getTypePointer().getBaseClassIterator();
                while (!base.atEnd() &&
                       str(base.getBaseClassTypePointer().getCompoundTypeTag()) != rest)
                    ++base;
                path = keep(path->accessImmediateBase(base));
            } else if (step == "->") {
                // The address now depends on a pointer value read from the program, so the path is
                // no longer expected to be a single DWARF expression.
                path = keep(path->accessAddressed());
                onlyDwarf = false;
            } else if (step[0] == '@') {
                // Applied to the pointer itself, without a "->" before it: gPointCursor[-1].y is
                // "gPointCursor @-1 .y". The number is parsed as signed because neighbours may lie
                // before the target.
                path = keep(path->accessIndexed(std::stoi(rest)));
                onlyDwarf = false;
            } else {
                // One step removes one array dimension, which is why gMatrix[2][3] needs the two
                // words "[2] [3]".
                path = keep(path->accessIndexElement(std::stoul(rest)));
            }
        }
        ASSERT_NE(nullptr, path) << access.name() << " at " << step;
        EXPECT_FALSE(path->getTypePointer().getTypePhysicalName().isNull()) << access.name();
        expectAddress(access.number("address"), path, access.name());
        if (onlyDwarf) {
            // Fields, bases and elements of a DWARF-located object fold
            // into its one expression.
            const auto* folded = dynamic_cast<const DwarfExprLambda*>(path->getLambda());
            // The outermost lambda must be a DWARF expression with nothing beneath it. A non-null
            // inner lambda would mean that the steps had been stacked up instead of merged.
            ASSERT_NE(nullptr, folded) << access.name();
            EXPECT_EQ(nullptr, folded->getLambda()) << access.name();
        }
        ++checked;
    }
    // Since an unlisted record has already failed, equal counts mean that the whole table was
    // exercised, given that gdb's records do not repeat a name.
    EXPECT_EQ(kAccessPaths.size(), checked);
}

// The provider of the stopped frame's registers.
class StoppedFrame : public ContextProvider {
  public:
    // Stores the pointer without owning it, so the registers have to outlive the provider.
    explicit StoppedFrame(RegisterContext* registers) : registers(registers) {}
    RegisterContext* getRegisterContext() const override { return registers; }
    RegisterContext* registers;
};

// Finds the function from the stopped pc, then computes the address of its parameters and locals
// in two ways and compares both with gdb's. The names are also compared as sets, so neither side
// may know a variable that the other lacks.
TEST_F(RealHandlesTest, ParametersAndLocalsOfTheFunctionAtTheStop) {
    const debuggee::Stop& stop = facts.stops.at(0);
    const FunctionPointer function = o0()->getFunctionPointerByAddress(stop.pc);
    // Asserted rather than expected, because the facts used below belong to fixture_frame and
    // would be meaningless for another function.
    ASSERT_EQ("_Z13fixture_frameisRK5MultiP5Base25Point", str(function.getFunctionPhysicalName()));
    const Record& gdbFunction = facts.one("function", "fixture_frame");
    EXPECT_EQ(gdbFunction.number("low"), function.getFunctionStartAddress());
    EXPECT_EQ(gdbFunction.number("high"), function.getFunctionEndAddress());
    EXPECT_TRUE(function.getFunctionFrameBase() == gdbFunction.bytes("framebase"));

    // The order of these three declarations matters: they are destroyed in reverse, so the
    // registers and the provider are still there when the binding to ContextData::current ends.
    debuggee::StopRegisters registers(stop);
    StoppedFrame stopped(&registers);
    Local<const ContextProvider*> bound(ContextData::current, &stopped);
    // The path of a parameter or automatic local: in memory in the stopped
    // frame's registers, through the debugger by the function's range; a
    // reference is followed to the object it names.
    auto check = [&](const std::string& name, const TypePointer& type, const ByteBlock& location,
                     bool isStatic) {
        // The search does not stop at the first hit, so if gdb reported a name twice, the later
        // record would be the one compared.
        const Record* expected = nullptr;
        for (const Record& r : stop.records) {
            if (r.kind() == "variable" && r.name() == name) expected = &r;
        }
        // ASSERT returns from the lambda alone, so one missing variable does not keep the rest
        // from being checked.
        ASSERT_NE(nullptr, expected) << "gdb has no " << name;
        const bool reference = expected->after("kind") == "reference";
        // The type must agree with gdb on whether this is a reference, since the extra step below
        // is chosen from gdb's answer.
        EXPECT_EQ(reference, type.getTypeKind() == Type::kReference) << name;
        const Lambda* inMemory;
        const Lambda* inDebugger;
        if (isStatic) {
            // A static local does not live in the frame, so neither frame base nor function range
            // is needed, and one lambda serves both evaluations.
            inMemory = inDebugger = new DwarfExprLambda(nullptr, location);
        } else {
            // Automatic variables are located relative to the frame base, which is computed from
            // the registers bound above. The debugger variant also receives the function's start
            // and end addresses.
            inMemory = new StackOffsetLambda(uint32_t(function.getFunctionLoadShift()),
                                             function.getFunctionFrameBase(), location);
            inDebugger = new LocalVariableLambda(
                nullptr, nullptr, uint32_t(function.getFunctionLoadShift()),
                function.getFunctionFrameBase(), location, function.getFunctionStartAddress(),
                function.getFunctionEndAddress());
        }
        const LambdaAndType* memoryPath = keep(new LambdaAndType(inMemory, type));
        const LambdaAndType* debuggerPath = keep(new LambdaAndType(inDebugger, type));
        // Without this step the path would give the place where the reference itself is stored,
        // while gdb's record gives the address of the object it refers to.
        if (reference) {
            memoryPath = keep(memoryPath->accessAddressed());
            debuggerPath = keep(debuggerPath->accessAddressed());
        }
        ASSERT_NE(nullptr, memoryPath) << name;
        ASSERT_NE(nullptr, debuggerPath) << name;
        EXPECT_EQ(expected->number("address"),
                  memoryPath->getLambda()->computeAndCheckCException(0xdead))
            << name << " in memory";
        EXPECT_EQ(expected->number("address"), debuggerPath->getLambda()->computeInGDB())
            << name << " through the debugger";
    };
    std::set<std::string> seen;
    for (FunctionPointer::ParameterIterator p = function.getParameterIterator(); !p.atEnd(); ++p) {
        check(str(p.getParameterName()), p.getParameterTypePointer(), p.getParameterLocationExpr(),
              false);
        seen.insert(str(p.getParameterName()));
    }
    unsigned statics = 0;
    for (FunctionPointer::VariableIterator v = function.getVariableIterator(); !v.atEnd(); ++v) {
        // On two booleans, inequality says that exactly one holds: a local is either static or
        // automatic.
        EXPECT_NE(v.isVariableLocalStatic(), v.isVariableLocalAutomatic())
            << str(v.getVariableName());
        statics += v.isVariableLocalStatic() ? 1 : 0;
        check(str(v.getVariableName()), v.getVariableTypePointer(), v.getVariableLocationExpr(),
              v.isVariableLocalStatic());
        seen.insert(str(v.getVariableName()));
    }
    EXPECT_EQ(1u, statics);
    std::set<std::string> gdbNames;
    for (const Record& r : stop.records) {
        if (r.kind() == "variable") gdbNames.insert(r.name());
    }
    // check() has already failed for names gdb does not know. Set equality adds the other
    // direction, a variable that gdb lists and the iterators left out.
    EXPECT_EQ(gdbNames, seen);
    // A local by name: the static one.
    const VariableInFunctionPointer calls(function, String("calls"));
    EXPECT_TRUE(calls.isVariableLocalStatic());
    // "i" is the mangled name of int.
    EXPECT_EQ("i", str(calls.getVariableTypePointer().getTypePhysicalName()));
}

// The characters of a text, "" for the null String.
const char* textOf(const String& text) { return text.isNull() ? "" : text.c_str(); }

// Where a declaration of the index stands: directory, file and line.
std::string place(const String& directory, const String& file, unsigned long line) {
    // Gives "/src/fixture.cc:12" for "/src", "fixture.cc" and 12. The lookup of gdb's declarations
    // builds its key as path, colon and number, so the two formats must stay identical.
    return str(directory) + "/" + str(file) + ":" + std::to_string(line);
}

// Flattens the index into sets of labels keyed by place, checks on the way that the entries pass
// the filters, and then looks up gdb's declarations in that map. It ends by confirming that
// standard library functions are in the database but not in the map.
TEST_F(RealHandlesTest, TheSourceIndexListsTheFixturesDeclarationsWhereGdbDoes) {
    // The filters must be defined before the rebuild, because the index is built through those the
    // interpreter has at that moment.
    loadStandInFilters();
    o0()->rebuildSourcesInfo();
    const auto& index = o0()->getTypesDataByDirectory();
    // Every entry of the index by place: "type TAG" ("type" alone for a
    // type without tag), "function MANGLED", "variable MANGLED".
    std::map<std::string, std::set<std::string>> entries;
    // A multiset, so that several variables declared on one line are counted separately when
    // compared with the second walk.
    std::multiset<std::string> variables;
    unsigned files = 0, functions = 0;
    for (AllSourceFilesIterator file(o0(), index); !file.atEnd(); ++file, ++files) {
        const auto* data = file.getFileData();
        const String directory = file.getDirectoryName(), name = file.getFileName();
        for (SourceTypesIterator t(o0(), directory, name, data->getTypes()); !t.atEnd(); ++t) {
            const TypePointer type = t.getTypePointer();
            // An enum has no compound tag, so its own tag is tried next.
            String tag = type.getCompoundTypeTag();
            if (tag.isNull()) tag = type.getEnumTypeTag();
            entries[place(directory, name, t.getLine())].insert("type " + str(tag));
            entries[place(directory, name, t.getLine())].insert("type");
        }
        for (SourceFunctionsIterator f(o0(), directory, name, data->getFunctions()); !f.atEnd();
             ++f, ++functions) {
            const FunctionPointer function = f.getFunctionPointer();
            entries[place(directory, name, f.getLine())].insert(
                "function " + str(function.getFunctionPhysicalName()));
            EXPECT_EQ(f.getLine(), function.getLine());
            // Nothing the filters refuse: no function of the standard
            // library, of the compiler, or with a reserved name.
            TclObject filter;
            // Repeats the filter's decision on an entry that is already in the index. textOf()
            // turns a null name into an empty word, so the procedure is still called with two
            // arguments.
            filter << "::v2::types::functions_filter" << textOf(function.getFunctionDemangledName())
                   << textOf(function.getFunctionPhysicalName());
            EXPECT_TRUE(filter.eval_ex().getBoolean(false))
                << str(function.getFunctionDemangledName());
        }
        for (SourceVariablesIterator v(o0(), directory, name, data->getVariables()); !v.atEnd();
             ++v) {
            const VariablePointer variable = v.getVariablePointer();
            entries[place(directory, name, v.getLine())].insert(
                "variable " + str(variable.getVariablePhysicalName()));
            variables.insert(place(directory, name, v.getLine()));
            EXPECT_TRUE(variable.isVariableGlobal());
            EXPECT_EQ(std::string::npos, str(directory).find("/usr/include"))
                << str(variable.getFileName());
            TclObject filter;
            // This filter takes the demangled name and the file name, whereas the one for
            // functions takes the demangled and the physical name.
            filter << "::v2::types::global_variables_filter"
                   << textOf(variable.getVariableDemangledName()) << textOf(variable.getFileName());
            EXPECT_TRUE(filter.eval_ex().getBoolean(false))
                << str(variable.getVariableDemangledName());
        }
    }
    // The walk over every file's variables sees the same ones.
    std::multiset<std::string> all;
    // This iterator crosses from file to file by itself, so comparing places also verifies that it
    // reports the right directory and file after a crossing.
    for (AllSourceVariablesIterator v(o0(), index); !v.atEnd(); ++v)
        all.insert(place(v.getDirectoryName(), v.getFileName(), v.getLine()));
    EXPECT_EQ(variables, all);
    unsigned directories = 0;
    for (SourceDirectoriesIterator d(o0(), index); !d.atEnd(); ++d) ++directories;
    EXPECT_GE(files, 2u);
    // Holds when no directory is listed without a file in it.
    EXPECT_LE(directories, files);

    // gdb's declarations of the fixture's files, each in the index at its
    // file and line.
    const std::string layout = V2_FIXTURE_LAYOUT;
    // Cuts the layout path at its last slash to get the directory in which the declarations are
    // expected.
    std::ifstream in(layout.substr(0, layout.rfind('/')) + "/declarations.txt");
    ASSERT_TRUE(in) << "no declarations beside " << layout;
    unsigned declarations = 0;
    std::set<std::string> kinds;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string record, kind, name, fileKey, path, lineKey, number;
        // Lines with fewer than seven words are skipped without a failure. The minimum count after
        // the loop keeps a mostly unreadable list from passing.
        if (!(words >> record >> kind >> name >> fileKey >> path >> lineKey >> number)) continue;
        // Words are split at blanks, so a blank inside a name is written as '~' in the list and
        // restored here.
        for (char& c : name) c = c == '~' ? ' ' : c;
        const std::string where = path + ":" + number;
        std::string label;
        if (kind == "type") {
            // The tag: the name without its namespaces.
            const std::size_t scope = name.rfind("::", name.find('<'));
            // The backward search began at the first '<', so a "::" inside template arguments is
            // ignored: "a::B<c::D>" becomes "B<c::D>". A name without '<' is searched from its
            // end.
            label = "type " + (scope == std::string::npos ? name : name.substr(scope + 2));
        } else if (kind == "typedef") {
            // A typedef's entry is the type it names. Only typedefs of
            // classes, unions and enums enter the index (the rebuild looks
            // them up among the tagged types).
            if (name.find("TargetDevice") == std::string::npos) continue;
            // The entry stands at the line of the typedef but carries the tag of the class it
            // names.
            label = "type Target";
        } else {
            label = kind + " " + name;
        }
        // Indexing with an unknown place creates an empty set, so a missing place shows up as a
        // count of 0 and not as an error.
        EXPECT_EQ(1u, entries[where].count(label)) << label << " at " << where;
        kinds.insert(kind);
        ++declarations;
    }
    // Guards against an empty or misread list, with which the loop would have checked nothing.
    EXPECT_GT(declarations, 90u);
    EXPECT_EQ((std::set<std::string>{"function", "type", "typedef", "variable"}), kinds);
    // What the filters refuse is in the database, not in the index.
    SetCurrentTypesData bind(o0());
    unsigned standard = 0;
    o0()->getTypesDataOnDisk()->functions.forEach([&](Function* f, MemoryIndexType<Function>) {
        const std::string mangled = f->getMangledName() == nullptr ? "" : f->getMangledName();
        // "_ZNS" starts a nested name whose first component is one of the standard abbreviations,
        // such as "St" for std. Const member functions begin with "_ZNK" and are not counted.
        if (mangled.compare(0, 4, "_ZNS") == 0 && f->getFile() != nullptr) {
            ++standard;
            for (const auto& entry : entries)
                EXPECT_EQ(0u, entry.second.count("function " + mangled));
        }
        return true;
    });
    // Shows that such functions really are in the database, since otherwise their absence from the
    // index would prove nothing.
    EXPECT_GT(standard, 10u);
}

// Only names of the C++ mangling (beginning "_Z") are demangled: the
// fixture's global "i" and its C function "Ss" keep their names, and Ss,
// whose name is no standard-library function's, enters the source index.
TEST_F(RealHandlesTest, NamesThatAreNoManglingsAreNotDemangled) {
    // As mangled types, "i" stands for int and "Ss" for std::string, so a demangler given these
    // bare names could turn them into those types.
    const VariablePointer i(o0(), String("i"));
    ASSERT_NE(nullptr, i.getVariable());
    EXPECT_EQ("i", str(i.getVariableDemangledName()));
    const FunctionPointer ss(o0(), String("Ss"));
    ASSERT_FALSE(ss.getFunctionPhysicalName().isNull());
    EXPECT_EQ("Ss", str(ss.getFunctionDemangledName()));
    // A mangled name still is.
    EXPECT_EQ("fixture_types()",
              str(FunctionPointer(o0(), String("_Z13fixture_typesv")).getFunctionDemangledName()));
    loadStandInFilters();
    o0()->rebuildSourcesInfo();
    const auto& index = o0()->getTypesDataByDirectory();
    std::set<std::string> functions;
    for (AllSourceFilesIterator file(o0(), index); !file.atEnd(); ++file) {
        const String directory = file.getDirectoryName(), name = file.getFileName();
        const auto* data = file.getFileData();
        for (SourceFunctionsIterator f(o0(), directory, name, data->getFunctions()); !f.atEnd();
             ++f)
            functions.insert(str(f.getFunctionPointer().getFunctionPhysicalName()));
    }
    // A name wrongly expanded to a std:: one could be refused by the function filter, and Ss would
    // then be missing here.
    EXPECT_EQ(1u, functions.count("Ss"));
    EXPECT_EQ(1u, functions.count("_Z13fixture_typesv"));
}

// Creates one of each kind of handle and iterator on a database of its own, drops that database,
// and requires them all to behave like empty ones.
TEST_F(RealHandlesTest, HandlesAndIteratorsOfAFinalizedDatabase) {
    loadStandInFilters();
    // Reads a separate copy from the file, so that dropping it does not take away the database
    // that o0() gives to the other tests.
    ObjRef<TypesData> data = TypesData::read(types_real::importedO0().file.c_str());
    const FunctionPointer function = data->getFunctionPointerByAddress(facts.stops.at(0).pc);
    FunctionPointer::ParameterIterator parameter = function.getParameterIterator();
    FunctionPointer::VariableIterator local = function.getVariableIterator();
    const VariableInFunctionPointer sum(function, String("sum"));
    const VariablePointer variable(data, String("gTarget"));
    const TypePointer target = variable.getVariableTypePointer();
    const FieldPointer field(target, String("memory"));
    const MethodPointer method(target, target.getMethodIterator());
    // The path stays in `held` until TearDown, so it outlives the database whose type it refers
    // to.
    const LambdaAndType* path = keep(new LambdaAndType(
        new DwarfExprLambda(nullptr, variable.getVariableLocationExpr()), target));
    auto& index = data->getTypesDataByDirectory();
    SourceDirectoriesIterator directories(data, index);
    AllSourceFilesIterator files(data, index);
    AllSourceVariablesIterator variables(data, index);
    // All of them must be live at this point, or the comparisons with default-constructed objects
    // further down would hold without showing anything.
    ASSERT_FALSE(function.getFunction() == nullptr || parameter.atEnd() || local.atEnd() ||
                 sum.getVariableName().isNull() || variable.getVariable() == nullptr ||
                 field.getFieldIterator().atEnd() || method.getMethodIterator().atEnd() ||
                 path->accessField("id") == nullptr || directories.atEnd() || files.atEnd() ||
                 variables.atEnd());
    // This run happens while `data` still refers to the database. The next one comes after the
    // reference is gone, and the handles are examined after that.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());

    // The handles created above are still in scope here. The expectations that follow therefore
    // also show that they do not keep the database alive.
    data = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_TRUE(function == FunctionPointer());
    EXPECT_TRUE(function.getFunctionPhysicalName().isNull());
    EXPECT_EQ(0u, function.getFunctionStartAddress());
    EXPECT_TRUE(parameter == FunctionPointer::ParameterIterator());
    EXPECT_TRUE(local == FunctionPointer::VariableIterator());
    EXPECT_TRUE(parameter.getParameterName().isNull());
    EXPECT_TRUE(local.getVariableLocationExpr().isNull());
    EXPECT_TRUE(sum == VariableInFunctionPointer());
    EXPECT_TRUE(sum.getVariableName().isNull());
    EXPECT_TRUE(variable == VariablePointer());
    EXPECT_TRUE(variable.getVariableLocationExpr().isNull());
    EXPECT_TRUE(target == TypePointer());
    EXPECT_TRUE(field == FieldPointer());
    EXPECT_TRUE(method == MethodPointer());
    EXPECT_EQ(0u, method.getTLM20bits().toByte());
    // The same call gave a path before the database went away. Now the type has nothing behind it,
    // and the step must fail with null.
    EXPECT_EQ(nullptr, path->accessField("id"));
    EXPECT_TRUE(directories == SourceDirectoriesIterator());
    EXPECT_TRUE(files == AllSourceFilesIterator());
    EXPECT_TRUE(variables == AllSourceVariablesIterator());
    // A handle taken from a stale iterator must be empty too.
    EXPECT_TRUE(variables.getVariablePointer() == VariablePointer());
}

}  // namespace
}  // namespace types_test
