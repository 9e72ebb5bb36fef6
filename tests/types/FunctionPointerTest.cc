// Function and variable handles: construction and identity, load shifts on
// addresses and location expressions, the parameter list, the pre-order walk
// of the local variables, lookups by address and by name, handles of an
// unloaded database, and walks over damaged lists and block trees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dwarf2/DwarfUtil.h"
#include "object/Finalizer.h"
#include "types/FunctionPointer.h"
#include "types/TypesDataOnDisk.h"
#include "types/TypesTestSupport.h"
#include "types/VariablePointer.h"

namespace types_test {
namespace {

using _jyx_telva_dwarf2::calculator::DwarfUtil;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_v2::types::FunctionPointer;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::VariableInFunctionPointer;
using _jyx_telva_v2::types::VariablePointer;
using Strings = std::vector<std::string>;

// Wraps the bytes by pointer and length. Callers such as `block(fbreg(0))` pass a temporary, which
// lives until the end of the comparison it stands in, so the result is used within that expression
// and not kept.
ByteBlock block(const Bytes& bytes) { return ByteBlock(bytes.data(), unsigned(bytes.size())); }

// DW_OP_fbreg `offset` (a parameter's or automatic variable's location).
Bytes fbreg(int8_t offset) { return Bytes{0x91, uint8_t(offset & 0x7f)}; }
const Bytes kFrameBase{0x9c};  // DW_OP_call_frame_cfa

// Each test starts with a fresh builder `b`, and so with its own database, which already holds the
// types `i`, `s` and `Pi`. Functions and variables of the tests name their types by these physical
// names; a name outside this set, such as `unknown`, serves to get an unresolved type.
class FunctionPointerTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        b.builtin(Type::kInt, "i", 4);
        b.builtin(Type::kInt, "s", 2);
        b.pointer("Pi", "i");
    }
    // Looks the name up anew at each call, by physical name (`_Z1fv`, not `f()`), so functions
    // added between two calls are found by the second.
    FunctionPointer function(const char* name) { return FunctionPointer(b.data(), String(name)); }

    // The names of the locals in walk order.
    static Strings walk(const FunctionPointer& f) {
        // The names are copied into strings, so the result doesn't depend on the iterator. The
        // loop has no step limit and suits intact block trees; the test on damaged lists counts
        // its steps instead.
        Strings names;
        for (auto v = f.getVariableIterator(); !v.atEnd(); ++v)
            names.push_back(str(v.getVariableName()));
        return names;
    }

    TypesBuilder b;
};

// Every query of a handle without a record gives its neutral answer.
void expectNeutral(const FunctionPointer& f) {
    // The database of the handle is left out on purpose: a handle for a missing name still has
    // one, a handle made without a database does not. Callers check `getTypesData()` themselves
    // where it matters.
    EXPECT_EQ(nullptr, f.getFunction());
    EXPECT_TRUE(f.getFunctionPhysicalName().isNull());
    EXPECT_TRUE(f.getFunctionDemangledName().isNull());
    EXPECT_TRUE(f.getFileName().isNull());
    EXPECT_EQ(0u, f.getLine());
    EXPECT_TRUE(f.getReturnTypePointer() == TypePointer());
    EXPECT_EQ(0u, f.getFunctionStartAddress());
    EXPECT_EQ(0u, f.getFunctionEndAddress());
    EXPECT_EQ(0, f.getFunctionLoadShift());
    EXPECT_TRUE(f.getFunctionFrameBase().isNull());
    EXPECT_TRUE(f.getParameterIterator().atEnd());
    EXPECT_TRUE(f.getVariableIterator().atEnd());
    // An iterator with nothing to give must equal a default-constructed one, besides reporting
    // `atEnd()`, so that either can serve as the end test of a walk.
    EXPECT_TRUE(f.getParameterIterator() == FunctionPointer::ParameterIterator());
    EXPECT_TRUE(f.getVariableIterator() == FunctionPointer::VariableIterator());
}

void expectNeutral(const VariablePointer& v) {
    EXPECT_EQ(nullptr, v.getVariable());
    EXPECT_TRUE(v.getVariablePhysicalName().isNull());
    EXPECT_TRUE(v.getVariableDemangledName().isNull());
    EXPECT_TRUE(v.getFileName().isNull());
    EXPECT_EQ(0u, v.getLine());
    EXPECT_TRUE(v.getVariableTypePointer() == TypePointer());
    EXPECT_TRUE(v.getVariableLocationExpr().isNull());
    // One check for three flags: without a record a variable belongs to no storage class, so a
    // single true flag fails it.
    EXPECT_FALSE(v.isVariableGlobal() || v.isVariableLocalStatic() || v.isVariableLocalAutomatic());
}

TEST_F(FunctionPointerTest, ConstructionAndIdentity) {
    // `done()` ends the chain of calls and gives the record's index, from which the handle by
    // index is made below.
    const auto index = b.function("_Z1fv", "f()", "i", "/src/a.cc", 12, 0x100, 0x140).done();
    b.function("_Z1gv", "g()", "v", nullptr, 0, 0x140, 0x180);
    const FunctionPointer byName = function("_Z1fv");
    const FunctionPointer byIndex(b.data(), index);
    ASSERT_NE(nullptr, byName.getFunction());
    EXPECT_TRUE(byName == byIndex);
    // The third way to the same handle, from the record's address. Name, index and record must all
    // lead to equal handles, as callers may hold any of them.
    EXPECT_TRUE(byName == FunctionPointer(b.data(), byName.getFunction()));
    EXPECT_FALSE(byName == function("_Z1gv"));
    EXPECT_EQ(b.data(), byName.getTypesData());
    EXPECT_EQ("_Z1fv", str(byName.getFunctionPhysicalName()));
    EXPECT_EQ("f()", str(byName.getFunctionDemangledName()));
    EXPECT_EQ("/src/a.cc", str(byName.getFileName()));
    EXPECT_EQ(12u, byName.getLine());
    EXPECT_TRUE(byName.getReturnTypePointer() == TypePointer(b.data(), String("i")));
    // `_Z1gv` was made with a null file name, which must come back as a null string and not as an
    // empty one.
    EXPECT_TRUE(function("_Z1gv").getFileName().isNull());

    // A name the database lacks keeps the database, without record.
    const FunctionPointer missing = function("_Z7missingv");
    expectNeutral(missing);
    EXPECT_EQ(b.data(), missing.getTypesData());
    // Identity is the pair of database and record. This handle and the default one both lack a
    // record, but differ in the database; the null index on the next line gives the same pair as
    // the missing name.
    EXPECT_FALSE(missing == FunctionPointer());
    EXPECT_TRUE(missing == FunctionPointer(b.data(), _jyx_telva_utl::MemoryIndexType<Function>()));
    // No database: the null handle, also for a record given as is.
    for (const FunctionPointer& none :
         {FunctionPointer(), FunctionPointer(nullptr, String("_Z1fv")),
          FunctionPointer(nullptr, index), FunctionPointer(nullptr, byName.getFunction())}) {
        // The index and the record used here are valid in `b`, yet without a database they must be
        // dropped: the handle may not keep a record that it has no database for.
        expectNeutral(none);
        EXPECT_TRUE(none == FunctionPointer());
        EXPECT_EQ(nullptr, none.getTypesData());
    }
    // The same record through another database object is another handle.
    TypesBuilder other;
    // Both sides hold the same record address, so only the database can make them differ.
    EXPECT_FALSE(FunctionPointer(other.data(), byName.getFunction()) == byName);
    EXPECT_TRUE(
        FunctionPointer::createTypePointer(b.data(), byName.getReturnTypePointer().getRecord()) ==
        TypePointer(b.data(), String("i")));
}

// Each case makes an object file with its own load address and vma, then a function in it, and
// reads the shifted values back through the handle. The shift is load minus vma, and it applies to
// the function's two addresses and to the location of a static local, but not to the frame base,
// the parameter or the automatic local.
TEST_F(FunctionPointerTest, LoadShiftsOnAddressesAndExpressions) {
    // The worked examples: 100 to 200 shifted by 16 and -16, and a shift
    // that carries past 32 bits.
    struct Case {
        // `low` and `high` are the addresses as stored, `start` and `end` those expected after the
        // shift.
        int32_t load, vma;
        uint32_t low, high, start, end;
    };
    // The opcode is followed by a four-byte operand, lowest byte first: 00 10 00 00 is 0x1000.
    const Bytes staticAt{0x03, 0x00, 0x10, 0x00, 0x00};  // DW_OP_addr 0x1000
    // All cases go into one database, so the counter keeps the function and object file names
    // distinct; a repeated name would make the lookup below ambiguous.
    int n = 0;
    // Worked through, the second case gives 0x1000 - 0x1010 = -16, so 100 becomes 84 and 200
    // becomes 184. In the third, 0xFFFFFF00 + 0x200 = 0x100000100, of which the low 32 bits,
    // 0x100, remain; likewise 0xFFFFFFF0 ends at 0x1F0.
    for (const Case& c : std::vector<Case>{{0x1010, 0x1000, 100, 200, 116, 216},
                                           {0x1000, 0x1010, 100, 200, 84, 184},
                                           {0x200, 0, 0xFFFFFF00u, 0xFFFFFFF0u, 0x100, 0x1F0},
                                           {0, 0, 100, 200, 100, 200}}) {
        const std::string name = "_Z1fv" + std::to_string(n++);
        // Subtracting as unsigned wraps instead of overflowing, which would be undefined for
        // signed values. 0x1000 - 0x1010 gives 0xFFFFFFF0, which is -16 once converted back.
        const int32_t shift = int32_t(uint32_t(c.load) - uint32_t(c.vma));
        // Must come before the function: the builder puts the records that follow into the object
        // file named last, and the shift is taken from there.
        b.objectFile(("/obj/" + name).c_str(), "DWARF", c.load, c.vma);
        b.function(name.c_str(), "f()", "v", "/src/a.cc", 1, c.low, c.high)
            .frameBase(kFrameBase)
            .parameter("p", "i", nullptr, 0, fbreg(0))
            .local({}, "automatic", "i", fbreg(-4), 4)
            .local({}, "fixed", "i", staticAt, 3);
        const FunctionPointer f = function(name.c_str());
        EXPECT_EQ(c.start, f.getFunctionStartAddress()) << name;
        EXPECT_EQ(c.end, f.getFunctionEndAddress()) << name;
        EXPECT_EQ(shift, f.getFunctionLoadShift()) << name;
        // Frame base and parameter location as stored, whatever the shift.
        EXPECT_TRUE(f.getFunctionFrameBase() == block(kFrameBase)) << name;
        EXPECT_TRUE(f.getParameterIterator().getParameterLocationExpr() == block(fbreg(0))) << name;
        // Both locals lie in the top block, so the walk gives them in the order they were added:
        // first the automatic one, then the static one after a single step.
        FunctionPointer::VariableIterator v = f.getVariableIterator();
        EXPECT_TRUE(v.isVariableLocalAutomatic() && !v.isVariableLocalStatic()) << name;
        // `fbreg(-4)` masks the offset to seven bits and is stored as 0x91 0x7C. It is relative to
        // the frame, so moving the object file must leave it alone.
        EXPECT_TRUE(v.getVariableLocationExpr() == block(fbreg(-4))) << name;
        ++v;
        EXPECT_TRUE(v.isVariableLocalStatic() && !v.isVariableLocalAutomatic()) << name;
        // The local static's expression carries the shift.
        EXPECT_EQ(0x1000u + uint32_t(shift),
                  DwarfUtil::computeDwarfExpr(v.getVariableLocationExpr(), 0))
            << name;
        // Tests both directions: a shifted expression must differ from the stored bytes, and with
        // shift 0, the last case, it must equal them.
        EXPECT_EQ(shift == 0, v.getVariableLocationExpr() == block(staticAt)) << name;
    }
}

// Walks a list of three parameters, the last without name, known type or location, then checks how
// iterators behave at and past the end, for a list that was walked through and for one that is
// empty.
TEST_F(FunctionPointerTest, Parameters) {
    b.function("_Z1fis", "f(int, short)", "v", nullptr, 0, 0x100, 0x140)
        .parameter("this", "Pi", nullptr, 0, fbreg(0), 1)
        .parameter("count", "s", "/src/a.cc", 3, fbreg(4))
        .parameter(nullptr, "unknown", nullptr, 0, {});
    b.function("_Z1gv", "g()", "v", nullptr, 0, 0x140, 0x180);
    Strings seen;
    FunctionPointer::ParameterIterator p = function("_Z1fis").getParameterIterator();
    for (; !p.atEnd(); ++p) {
        const TypePointer type = p.getParameterTypePointer();
        type.update();
        seen.push_back(str(p.getParameterName()) + ":" + str(type.getTypePhysicalName()) + ":" +
                       std::to_string(p.getParameterLocationExpr().getLength()));
        // Holds for the unresolved type too: its handle has no type name but still knows the
        // database.
        EXPECT_EQ(b.data(), type.getTypesData());
    }
    // Each entry reads name, type and length of the location expression. `fbreg` yields two bytes,
    // hence 2; the third parameter has no expression, hence 0, and `str` shows null strings as
    // `<null>`.
    EXPECT_EQ((Strings{"this:Pi:2", "count:s:2", "<null>:<null>:0"}), seen);
    // Stepping an exhausted iterator keeps it exhausted; a function without
    // parameters starts exhausted.
    ++p;
    EXPECT_TRUE(p.atEnd());
    EXPECT_TRUE(p.getParameterName().isNull());
    EXPECT_TRUE(p == FunctionPointer::ParameterIterator());
    EXPECT_FALSE(function("_Z1fis").getParameterIterator() == FunctionPointer::ParameterIterator());
    FunctionPointer::ParameterIterator none = function("_Z1gv").getParameterIterator();
    EXPECT_TRUE(none.atEnd());
    ++none;
    EXPECT_TRUE(none.atEnd());
    EXPECT_TRUE(none == FunctionPointer::ParameterIterator());
    EXPECT_TRUE(none.getParameterTypePointer() == TypePointer());
    EXPECT_TRUE(none.getParameterLocationExpr().isNull());
}

// The braces in `local` are a path of child numbers from the top block: {} is the top block
// itself, {0} its first nested block, {0, 0} the first block within that one. A block's own
// variables come before those of its nested blocks, and a nested block is finished before its next
// sibling begins.
TEST_F(FunctionPointerTest, LocalsInBlockPreOrder) {
    // a in the top block; b in its first nested block, which holds c in a
    // nested block of its own; d in the second nested block.
    b.function("_Z1fv", "f()", "v", nullptr, 0, 0x100, 0x140)
        .local({}, "a", "i")
        .local({0}, "b", "i")
        .local({0, 0}, "c", "i")
        .local({1}, "d", "i");
    EXPECT_EQ((Strings{"a", "b", "c", "d"}), walk(function("_Z1fv")));
    FunctionPointer::VariableIterator second = function("_Z1fv").getVariableIterator();
    ++second;
    FunctionPointer::VariableIterator again = function("_Z1fv").getVariableIterator();
    // Two iterators obtained separately are equal exactly when they stand at the same variable:
    // `second` is at b while `again` is still at a, and one step brings them together.
    EXPECT_FALSE(second == again);
    ++again;
    EXPECT_TRUE(second == again);
    // From b, three steps pass c and d and reach the end, where the iterator equals the default
    // one.
    for (int i = 0; i < 3; ++i) ++second;
    EXPECT_TRUE(second == FunctionPointer::VariableIterator());
    // Blocks without variables are skipped, the top block included; two
    // variables of one block come in list order.
    b.function("_Z1gv", "g()", "v", nullptr, 0, 0x140, 0x180)
        .local({0, 0, 0}, "deep", "i")
        .local({1, 0}, "x", "i")
        .local({1, 0}, "y", "i")
        .local({2}, "last", "i");
    // The top block, the two blocks above `deep` and the block {1} hold no variable themselves.
    // The walk must go through them to their children, not stop there.
    EXPECT_EQ((Strings{"deep", "x", "y", "last"}), walk(function("_Z1gv")));
    // The iterator's block is the one holding the variable; it is null past
    // the end.
    FunctionPointer::VariableIterator v = function("_Z1gv").getVariableIterator();
    ASSERT_NE(nullptr, v.getBlock());
    {
        // The record's own accessor is called with the database bound as the current one; the
        // inner scope ends the binding right after the comparison.
        SetCurrentTypesData bind(b.data());
        EXPECT_EQ(v.getBlock(), v.getVariable()->getParentBlock());
    }
    // A function without blocks, and one with blocks but no variable.
    b.function("_Z1hv", "h()", "v", nullptr, 0, 0x180, 0x1c0);
    EXPECT_TRUE(function("_Z1hv").getVariableIterator().atEnd());
    EXPECT_TRUE(function("_Z1hv").getVariableIterator() == FunctionPointer::VariableIterator());
    const auto empty = b.function("_Z1kv", "k()", "v", nullptr, 0, 0x1c0, 0x200).done();
    {
        SetCurrentTypesData bind(b.data());
        // Gives the function a nested block below its outermost one, both without variables, so
        // the iterator has a tree to search but must come out exhausted, with no block left over
        // from the search.
        b.newBlock(empty.getIndex(), b.outermostBlock(empty.getIndex()));
    }
    FunctionPointer::VariableIterator none = function("_Z1kv").getVariableIterator();
    EXPECT_TRUE(none.atEnd());
    EXPECT_EQ(nullptr, none.getBlock());
    ++none;
    EXPECT_TRUE(none.atEnd());
}

// Ranges include their start and exclude their end, so 0x1ff is found and 0x200 is not. The
// shifted function has a shift of 0x10100 - 0x100 = 0x10000, which moves 0x100 to 0x10100; its
// stored range equals that of `first()`, so a lookup by unshifted addresses would confuse the two.
TEST_F(FunctionPointerTest, LookupByAddressIsTheFirstInTableOrder) {
    b.function("_Z5firstv", "first()", "v", nullptr, 0, 0x100, 0x200);
    b.function("_Z6nestedv", "nested()", "v", nullptr, 0, 0x140, 0x180);
    b.objectFile("/obj/shifted", "DWARF", 0x10100, 0x100);
    b.function("_Z7shiftedv", "shifted()", "v", nullptr, 0, 0x100, 0x200);
    // Of two functions holding an address, the one the function table's
    // chains list first.
    std::string firstInTable;
    // The expected answer for 0x150 is read from the table, as chain order need not follow
    // insertion order. `_Z7shiftedv` is left out because its loaded range doesn't hold 0x150; of
    // the two others, the first one met is kept, while returning true lets the walk go on.
    b.data()->getTypesDataOnDisk()->functions.forEach([&](Function* f, MemoryIndexType<Function>) {
        const std::string name = f->getMangledName();
        if (firstInTable.empty() && name != "_Z7shiftedv") firstInTable = name;
        return true;
    });
    struct Case {
        uint32_t address;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{0x100, "_Z5firstv"},
                                           {0x150, firstInTable},
                                           {0x1ff, "_Z5firstv"},
                                           {0x200, "<null>"},
                                           {0xff, "<null>"},
                                           {0x10100, "_Z7shiftedv"},
                                           {0x101ff, "_Z7shiftedv"},
                                           {0x10200, "<null>"}}) {
        const FunctionPointer f = b.data()->getFunctionPointerByAddress(c.address);
        EXPECT_EQ(c.expected, str(f.getFunctionPhysicalName())) << std::hex << c.address;
        // A miss, such as 0x200, must also give a handle that keeps its database.
        EXPECT_EQ(b.data(), f.getTypesData());
        SetCurrentTypesData bind(b.data());
        // The lookup for the bare record must agree with the one for the handle; on a miss both
        // are null.
        EXPECT_EQ(b.data()->getFunctionByAddress(c.address), f.getFunction());
    }
}

// The last argument of `variable` selects the storage class, and the table of cases shows the
// effect: 1 counts as global, 3 as local static, 4 as automatic, and 2 as none of the three.
TEST_F(FunctionPointerTest, VariableHandles) {
    const Bytes at{0x03, 0x00, 0x20, 0x00, 0x00};  // DW_OP_addr 0x2000
    b.variable("gPlain", "plain", "i", "/src/a.cc", 4, at, 1);
    // From here on each variable belongs to this object file, with a shift of 0x3000 - 0x1000 =
    // 0x2000. The same stored 0x2000 thus evaluates to 0x4000, while `gPlain`, added before, stays
    // at 0x2000.
    b.objectFile("/obj/shifted", "DWARF", 0x3000, 0x1000);
    const auto shiftedIndex = b.variable("gShifted", "shifted", "Pi", "/src/b.cc", 5, at, 1);
    b.variable("gFixed", "fixed", "i", nullptr, 0, at, 2);
    b.variable("gAutomatic", "automatic", "i", nullptr, 0, fbreg(8), 4);
    b.variable("gStatic", "static", "i", nullptr, 0, at, 3);
    b.variable("gNoLocation", "no location", "i", nullptr, 0, {}, 1);
    struct Case {
        const char* name;
        // A case with 0 skips the evaluation: the automatic variable's location depends on a frame
        // and `gNoLocation` has nothing to evaluate.
        uint32_t address;  // of the location expression, 0: not evaluated
        bool global, localStatic, automatic;
    };
    for (const Case& c : std::vector<Case>{{"gPlain", 0x2000, true, false, false},
                                           {"gShifted", 0x4000, true, false, false},
                                           {"gFixed", 0x4000, false, false, false},
                                           {"gStatic", 0x4000, false, true, false},
                                           {"gAutomatic", 0, false, false, true},
                                           {"gNoLocation", 0, true, false, false}}) {
        const VariablePointer v(b.data(), String(c.name));
        ASSERT_NE(nullptr, v.getVariable()) << c.name;
        EXPECT_EQ(c.global, v.isVariableGlobal()) << c.name;
        EXPECT_EQ(c.localStatic, v.isVariableLocalStatic()) << c.name;
        EXPECT_EQ(c.automatic, v.isVariableLocalAutomatic()) << c.name;
        if (c.address != 0) {
            EXPECT_EQ(c.address, DwarfUtil::computeDwarfExpr(v.getVariableLocationExpr(), 0))
                << c.name;
        }
    }
    // Unshifted and automatic expressions are the stored bytes; no stored
    // expression is no expression, whatever the shift.
    EXPECT_TRUE(VariablePointer(b.data(), String("gPlain")).getVariableLocationExpr() == block(at));
    EXPECT_TRUE(VariablePointer(b.data(), String("gAutomatic")).getVariableLocationExpr() ==
                block(fbreg(8)));
    // The variable lies in the shifted object file, so the shift must not turn an absent
    // expression into one with content.
    EXPECT_TRUE(
        VariablePointer(b.data(), String("gNoLocation")).getVariableLocationExpr().isNull());

    const VariablePointer shifted(b.data(), shiftedIndex);
    EXPECT_TRUE(shifted == VariablePointer(b.data(), String("gShifted")));
    EXPECT_EQ("gShifted", str(shifted.getVariablePhysicalName()));
    EXPECT_EQ("shifted", str(shifted.getVariableDemangledName()));
    EXPECT_EQ("/src/b.cc", str(shifted.getFileName()));
    EXPECT_EQ(5u, shifted.getLine());
    EXPECT_EQ("Pi", str(shifted.getVariableTypePointer().getTypePhysicalName()));
    const VariablePointer missing(b.data(), String("gMissing"));
    expectNeutral(missing);
    EXPECT_EQ(b.data(), missing.getTypesData());
    expectNeutral(VariablePointer(nullptr, String("gPlain")));
    // Even a valid record gives a neutral handle when no database comes with it.
    expectNeutral(VariablePointer(nullptr, shifted.getVariable()));
    EXPECT_TRUE(VariablePointer(nullptr, shiftedIndex) == VariablePointer());
}

// The two variables named `x` are told apart by type: the nested one is `s`, the outer one `i`.
// The nested one is added first, so finding `i` shows that the search follows the walk and not the
// order of creation.
TEST_F(FunctionPointerTest, LocalVariablesByName) {
    const Bytes at{0x03, 0x00, 0x20, 0x00, 0x00};
    b.function("_Z1fv", "f()", "v", nullptr, 0, 0x100, 0x140)
        .local({0}, "x", "s")
        .local({}, "x", "i")
        .local({}, "counter", "i", at, 3)
        .local({1}, nullptr, "i");
    const FunctionPointer f = function("_Z1fv");
    // The outer block's x comes first in pre-order.
    const VariableInFunctionPointer x(f, String("x"));
    EXPECT_EQ("x", str(x.getVariableName()));
    EXPECT_EQ("i", str(x.getVariableTypePointer().getTypePhysicalName()));
    EXPECT_TRUE(x.isVariableLocalAutomatic() && !x.isVariableLocalStatic());
    EXPECT_TRUE(x.getFunctionPointer() == f);
    const VariableInFunctionPointer counter(f, String("counter"));
    EXPECT_TRUE(counter.isVariableLocalStatic() && !counter.isVariableLocalAutomatic());
    // From an iterator's position: the same variable.
    FunctionPointer::VariableIterator position = f.getVariableIterator();
    // The walk gives the outer `x`, `counter`, the nested `x`, then the unnamed variable, so one
    // step from the start stands at `counter`.
    ++position;
    EXPECT_TRUE(VariableInFunctionPointer(f, position) == counter);
    // No such name: the empty position.
    const VariableInFunctionPointer none(f, String("y"));
    EXPECT_TRUE(none.getVariableName().isNull());
    EXPECT_TRUE(none.getVariableDemangledName().isNull());
    EXPECT_TRUE(none.getVariableTypePointer() == TypePointer());
    EXPECT_FALSE(none.isVariableLocalStatic() || none.isVariableLocalAutomatic());
    EXPECT_TRUE(none.getVariableIterator() == FunctionPointer::VariableIterator());
    // The null name finds the variable without name.
    EXPECT_FALSE(VariableInFunctionPointer(f, String()).getVariableIterator().atEnd());
}

// Takes handles, a copy and iterators while the database lives, then destroys it and checks that
// each of them has turned neutral. The builder is held by pointer so that it can be destroyed in
// mid-test.
TEST_F(FunctionPointerTest, HandlesOfAnUnloadedDatabase) {
    auto other = std::make_unique<TypesBuilder>();
    other->builtin(Type::kInt, "i", 4);
    other->function("_Z1fv", "f()", "i", "/src/a.cc", 3, 0x100, 0x140)
        .frameBase(kFrameBase)
        .parameter("p", "i")
        .parameter("q", "i")
        .local({}, "a", "i")
        .local({0}, "b", "i");
    other->variable("gX", "x", "i", "/src/a.cc", 1, {0x03, 0, 0x10, 0, 0});
    FunctionPointer f(other->data(), String("_Z1fv"));
    const VariablePointer v(other->data(), String("gX"));
    FunctionPointer::ParameterIterator parameter = f.getParameterIterator();
    FunctionPointer::VariableIterator local = f.getVariableIterator();
    const VariableInFunctionPointer named(f, String("b"));
    const FunctionPointer copy = f;
    // Confirms that the iterators stood at real entries before the unload; otherwise the checks
    // for empty answers below would prove nothing.
    ASSERT_EQ("p", str(parameter.getParameterName()));
    ASSERT_EQ("a", str(local.getVariableName()));

    other.reset();
    // The handles are queried only after the builder is gone and the finalizer has run; both steps
    // belong to the unload tested here.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    expectNeutral(f);
    expectNeutral(copy);
    expectNeutral(v);
    // A handle that had a database now equals the default one, unlike a handle for a missing name,
    // whose database is still there.
    EXPECT_TRUE(f == FunctionPointer());
    EXPECT_TRUE(v == VariablePointer());
    EXPECT_EQ(nullptr, v.getTypesData());
    // Iterators answer nothing and compare equal to exhausted ones; a walk
    // that was under way ends.
    EXPECT_TRUE(parameter.getParameterName().isNull());
    EXPECT_TRUE(local.getVariableLocationExpr().isNull());
    EXPECT_TRUE(parameter == FunctionPointer::ParameterIterator());
    EXPECT_TRUE(local == FunctionPointer::VariableIterator());
    // The limit of 10 makes a walk that fails to end show up as a failed check instead of a hang.
    // Both loops share the counter, so 0 means that neither iterator took a step.
    int steps = 0;
    for (; !local.atEnd() && steps < 10; ++local) ++steps;
    for (; !parameter.atEnd() && steps < 10; ++parameter) ++steps;
    EXPECT_EQ(0, steps);
    EXPECT_TRUE(named.getVariableName().isNull());
    EXPECT_FALSE(named.isVariableLocalAutomatic());
    EXPECT_TRUE(named == VariableInFunctionPointer());
}

// Here the increment is the first thing done to the iterators after the unload, with no query
// before it. `q` and `b` would be next in a live database, so a null result shows that the step
// did not follow the old records.
TEST_F(FunctionPointerTest, StepsOfADeadDatabaseEndTheWalk) {
    // The database dies between two steps of a walk (it cannot within one
    // pass of the main loop; a walk must end anyway).
    auto other = std::make_unique<TypesBuilder>();
    other->builtin(Type::kInt, "i", 4);
    other->function("_Z1fv", "f()", "i", nullptr, 0, 0x100, 0x140)
        .parameter("p", "i")
        .parameter("q", "i")
        .local({}, "a", "i")
        .local({}, "b", "i");
    const FunctionPointer f(other->data(), String("_Z1fv"));
    FunctionPointer::ParameterIterator parameter = f.getParameterIterator();
    FunctionPointer::VariableIterator local = f.getVariableIterator();
    other.reset();
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    ++parameter;
    ++local;
    EXPECT_EQ(nullptr, parameter.getParameter());
    EXPECT_EQ(nullptr, local.getVariable());
    EXPECT_EQ(nullptr, local.getBlock());
}

// Links records into cycles by hand and checks that the iterators end by themselves. The limit of
// a million steps only keeps a failing test from running forever: reaching it is the failure.
TEST_F(FunctionPointerTest, WalksOverDamagedListsEnd) {
    const auto index = b.function("_Z1fv", "f()", "v", nullptr, 0, 0x100, 0x140)
                           .parameter("p", "i")
                           .local({}, "a", "i")
                           .local({0}, "b", "i")
                           .done();
    {
        // A parameter list that leads back to its head, and a nested block
        // whose next sibling is itself.
        SetCurrentTypesData bind(b.data());
        // Records refer to each other by index, and `b.at` turns an index into an address. The
        // links written below must therefore be indexes too.
        Function* record = static_cast<Function*>(b.at(index.getIndex()));
        FunctionParameter* p = static_cast<FunctionParameter*>(b.at(record->parameters.first));
        // The list has a single parameter, so its head is the parameter itself and `next` now
        // leads from it to itself.
        p->next = record->parameters.first;
        Block* top = static_cast<Block*>(b.at(record->block));
        // This is the block {0}, which holds `b`. Once done with it, the walk is sent to the same
        // block again instead of finding the end of the sibling list.
        static_cast<Block*>(b.at(top->blocks.first))->nextSibling = top->blocks.first;
    }
    const FunctionPointer f = function("_Z1fv");
    int steps = 0;
    for (auto p = f.getParameterIterator(); !p.atEnd() && steps < 1000000; ++p) ++steps;
    EXPECT_LT(steps, 1000000);
    steps = 0;
    for (auto v = f.getVariableIterator(); !v.atEnd() && steps < 1000000; ++v) ++steps;
    EXPECT_LT(steps, 1000000);
    // Ending at once would also satisfy the limit, so at least two steps are required: `a` and `b`
    // both come before the damaged link is followed.
    EXPECT_GE(steps, 2);
}

}  // namespace
}  // namespace types_test
