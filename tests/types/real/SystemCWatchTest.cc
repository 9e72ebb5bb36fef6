// Watches of the SystemC program's values (sc_fixture.cc), built as the
// browsing side builds them (the variable's type in the imported types
// database, its access-type code, the SystemC layout values read from that
// database) and read on both policies: in place over the mapped dumps (the
// watch hooks copying the program's memory at its own addresses) and
// through "gdb_read_mem" over the memory image (the evaluator's hooks).
// Their texts agree with gdb's prints of the same members and with
// SystemC's own texts of the values (the harness's facts, mode SC).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "DebuggeeFacts.h"
#include "access/Accessible.h"
#include "access/Light.h"
#include "access/Watch.h"
#include "access/WatchEvaluator.h"
#include "debuggee/MemoryImage.h"
#include "debuggee/SystemCLayout.h"
#include "lambda/LambdaKinds.h"
#include "tcl/Serializer.h"
#include "types/LambdaAndType.h"
#include "types/TypesTestSupport.h"
#include "types/VariablePointer.h"
#include "types/real/RealTypesSupport.h"
#include "utl/Exception.h"

namespace types_test {
namespace {

namespace access = _jyx_telva_v2::access;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::VariablePointer;

const debuggee::Facts& facts() { return debuggee::Facts::systemc(); }

// gdb's print of an expression in a format (in the SystemC run unless
// other facts are given).
std::string gdbPrint(const std::string& format, const std::string& expression,
                     const debuggee::Facts& from = facts()) {
    return from.printed(format, expression);
}

// SystemC's own text of a value ("text NAME BASE TEXT").
std::string systemcText(const std::string& name, const std::string& base) {
    for (const debuggee::Record& r : facts().all("text")) {
        if (r.words.at(1) == name && r.words.at(2) == base) return r.words.at(3);
    }
    ADD_FAILURE() << "no text " << base << " of " << name;
    return "";
}

uint32_t addressOf(const std::string& object) {
    return facts().one("object", object.c_str()).number("address");
}

// The in-place hooks: the program's memory where the dumps are mapped,
// refused outside the dumps of the image the test reads.
const _jyx_telva_v2::debuggee::MemoryImage& imageOf(const debuggee::Facts& facts) {
    static std::map<const debuggee::Facts*, _jyx_telva_v2::debuggee::MemoryImage> images;
    auto found = images.find(&facts);
    if (found == images.end()) {
        found = images
                    .emplace(&facts, _jyx_telva_v2::debuggee::MemoryImage::read(facts.directory +
                                                                                "/facts.txt"))
                    .first;
    }
    return found->second;
}
const _jyx_telva_v2::debuggee::MemoryImage* currentImage = nullptr;
bool mapped(uint32_t address, uint32_t size) {
    for (const auto& range : currentImage->ranges()) {
        if (address >= range.start && uint64_t(address) + size <= range.end) return true;
    }
    return false;
}
void readInPlace(uint32_t address, uint32_t size, void* destination) {
    if (!mapped(address, size)) {
        _jyx_telva_utl::Exception::throwExceptionFormat("Cannot access memory at address 0x%x",
                                                        address);
    }
    std::memcpy(destination, reinterpret_cast<const void*>(uintptr_t(address)), size);
}
_jyx_telva_utl::String readStringInPlace(uint32_t address, uint32_t limit) {
    std::string text;
    for (uint32_t a = address; text.size() < limit; ++a) {
        char c;
        readInPlace(a, 1, &c);
        if (c == '\0') break;
        text.push_back(c);
    }
    return _jyx_telva_utl::String(text.c_str());
}

class SystemCWatchTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        facts();  // maps the dumps
        currentImage = &imageOf(facts());
        // The debugger's commands over the image: gdb_read_mem and the
        // DWARF expressions of member paths (ac_int's and ac_fixed's v).
        debuggee::loadStandIns(interp, debuggee::Facts::systemcFactsFile());
        access::light::SystemCFriend::reset();
        for (const auto& value : _jyx_telva_v2::debuggee::layoutValues(
                 _jyx_telva_v2::debuggee::readSystemCLayout(types_real::importedSystemC().data))) {
            ASSERT_TRUE(access::light::SystemCFriend::set(value.first.c_str(), value.second))
                << value.first;
        }
        access::watch::registerWatchTemplates();
    }
    void TearDown() override {
        access::light::SystemCFriend::reset();
        access::watch::Access::readMemory = nullptr;
        access::watch::Access::readStringWithLimit = nullptr;
        TypesTest::TearDown();
    }

    // The type of a global variable of the program.
    static TypePointer variableType(const char* name) {
        const VariablePointer variable(types_real::importedSystemC().data,
                                       _jyx_telva_utl::String(name));
        EXPECT_NE(nullptr, variable.getVariable()) << name;
        return variable.getVariable() == nullptr ? TypePointer()
                                                 : variable.getVariableTypePointer();
    }

    // The watch of `object` (its address from the facts) of that type; the
    // code is the classification's unless given.
    static access::watch::Watch* watchOf(const std::string& object, const TypePointer& type,
                                         char radix, int32_t code = -1) {
        const ConstObjRef<LambdaAndType> path(new LambdaAndType(
            new _jyx_telva_v2::lambda::FixedPointerLambda(addressOf(object)), type));
        if (code < 0) code = access::Accessible::classify(type);
        return access::watch::createWatch(path, code, radix);
    }

    // The texts of the watch on both policies; they must agree. A failure
    // reads "<" message ">".
    std::string texts(const ObjRef<access::watch::Watch>& watch) {
        if (watch == nullptr) return "<no watch>";
        access::watch::Access::readMemory = readInPlace;
        access::watch::Access::readStringWithLimit = readStringInPlace;
        std::string inPlace;
        try {
            inPlace = watch->getStringValue().c_str();
        } catch (_jyx_telva_utl::Exception* e) {
            inPlace = std::string("<") + e->front().c_str() + ">";
        }
        // Through the batch, as the debugger side gets it.
        access::watch::installDebuggerHooks();
        access::watch::TypeKeyCache cache;
        _jyx_telva_tcl::utl::Serializer out(cache);
        out.serialize(watch);
        const TclObject batch = out.getResult();
        const std::string evaluated =
            access::watch::evaluateWatches(batch, cache).getElement(0).getString();
        EXPECT_EQ(inPlace, evaluated) << batch.getString();
        return evaluated;
    }
    std::string textOf(const char* variable, char radix) {
        return texts(watchOf(variable, variableType(variable), radix));
    }
};

// Every SystemC value kind against SystemC's own texts (decimal; hex as a
// number; bits) and gdb's prints of its members.
TEST_F(SystemCWatchTest, SystemCValuesReadAsSystemCAndGdbShowThem) {
    // The integer classes and big numbers: decimal as SystemC writes it.
    for (const char* name : {"gInt5", "gInt8", "gInt64", "gUint5", "gUint8", "gUint12", "gUint64",
                             "gBigint8", "gBigint8Positive", "gBigint100", "gBiguint8",
                             "gBiguint100", "gSigned", "gUnsignedBig"}) {
        EXPECT_EQ(systemcText(name, "dec"), textOf(name, 'd')) << name;
    }
    // The non-negative ones in hexadecimal, the same number (SystemC and
    // the watches each write leading 0 digits of their own).
    auto number = [](std::string hex) {
        hex = hex.substr(0, 2) == "0x" ? hex.substr(2) : "<" + hex + ">";
        return hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size() - 1));
    };
    for (const char* name : {"gUint5", "gUint8", "gUint12", "gUint64", "gBiguint8", "gBiguint100",
                             "gUnsignedBig", "gBigint8Positive"}) {
        EXPECT_EQ(number(systemcText(name, "hex")), number(textOf(name, 'x'))) << name;
    }
    // The sc_int values as gdb prints their m_val.
    for (const char* name : {"gInt5", "gInt8", "gInt64", "gUint12"}) {
        EXPECT_EQ(gdbPrint("d", std::string(name) + ".m_val"), textOf(name, 'd')) << name;
    }
    // Bit and logic vectors: SystemC's bits, in the binary radix.
    for (const char* name : {"gBv4", "gBv32", "gBv70", "gLv4", "gLv32", "gLv70"}) {
        EXPECT_EQ(systemcText(name, "bits"), textOf(name, 'b')) << name;
    }
    // sc_bit and sc_logic as gdb prints their m_val.
    EXPECT_EQ(gdbPrint("d", "gBit.m_val"), textOf("gBit", 'b'));
    const std::map<std::string, std::string> logic = {
        {"sc_dt::Log_0", "0"}, {"sc_dt::Log_1", "1"}, {"sc_dt::Log_Z", "Z"}, {"sc_dt::Log_X", "X"}};
    for (const char* name : {"gLogic0", "gLogic1", "gLogicZ", "gLogicX"}) {
        EXPECT_EQ(logic.at(gdbPrint("-", std::string(name) + ".m_val")), textOf(name, 'b')) << name;
    }
    // The fifo's fill (its code is its handle's, 13): readable minus read.
    const int fill = std::stoi(gdbPrint("d", "this->fifo.m_num_readable")) -
                     std::stoi(gdbPrint("d", "this->fifo.m_num_read"));
    EXPECT_EQ(3, fill);
    EXPECT_EQ(std::to_string(fill),
              texts(watchOf("this->fifo",
                            TypePointer(types_real::importedSystemC().data,
                                        _jyx_telva_utl::String("N7sc_core7sc_fifoIiEE")),
                            'd', 13)));
}

// 2.3.4's resolved signals are channels: codes 4 and 3 read them at their
// own address, where the channel's first word (a virtual-table pointer)
// lies, not their value m_cur_val (at 100). The value itself reads right.
TEST_F(SystemCWatchTest, ResolvedSignalsReadAtTheirOwnAddress) {
    const TypePointer resolved(types_real::importedSystemC().data,
                               _jyx_telva_utl::String("N7sc_core18sc_signal_resolvedE"));
    ASSERT_FALSE(resolved.isNull());
    EXPECT_EQ(3, access::Accessible::classify(resolved));
    // The channel's first word (its virtual-table pointer) as an sc_logic
    // code: "X", not the value's "Z".
    EXPECT_EQ("X", texts(watchOf("this->resolved", resolved, 'b')));
    const TypePointer logic(types_real::importedSystemC().data,
                            _jyx_telva_utl::String("N5sc_dt8sc_logicE"));
    const std::map<std::string, std::string> codes = {
        {"sc_dt::Log_0", "0"}, {"sc_dt::Log_1", "1"}, {"sc_dt::Log_Z", "Z"}, {"sc_dt::Log_X", "X"}};
    EXPECT_EQ(codes.at(gdbPrint("-", "this->resolved.m_cur_val.m_val")),
              texts(watchOf("this->resolved.m_cur_val", logic, 'b')));
}

// The plain values of the program: integers of every width, enums and
// character pointers, as gdb prints them in the matching format. Where the
// watches' own rules differ from gdb's, the row holds the watch's text.
TEST_F(SystemCWatchTest, IntegersEnumsAndTextsReadAsGdbPrintsThem) {
    struct Row {
        const char* name;
        char radix;
        const char* format;          // gdb's format of the same text ("-": natural)
        const char* text = nullptr;  // or the watch's own text
    };
    // clang-format off
    const Row rows[] = {
        {"gShort", 'd', "d"}, {"gShort", 'x', "x"}, {"gShort", 'o', "o"}, {"gShort", 'b', "t"},
        {"gUnsignedShort", 'd', "-"}, {"gUnsignedShort", 'x', "x"}, {"gUnsignedShort", 'b', "t"},
        {"gInt", 'd', "d"}, {"gInt", 'x', "x"}, {"gInt", 'o', "o"}, {"gInt", 'b', "t"},
        {"gUnsigned", 'd', "-"}, {"gUnsigned", 'X', nullptr, "0xFF"},
        {"gLong", 'd', "d"}, {"gLong", 'x', "x"}, {"gLong", 'o', "o"}, {"gLong", 'b', "t"},
        {"gUnsignedLong", 'd', "-"}, {"gUnsignedLong", 'x', "x"},
        {"gLongLong", 'd', "d"}, {"gLongLong", 'x', "x"}, {"gLongLong", 'o', "o"},
        {"gUnsignedLongLong", 'd', "-"}, {"gUnsignedLongLong", 'x', "x"},
        {"gZero", 'd', "d"}, {"gZero", 'x', "x"}, {"gZero", 'b', "t"},
        {"gZero", 'o', nullptr, "00"},           // the octal prefix before the digits
        // One-byte integers: through a base, of the value widened to 32 bits;
        // at least two hex digits, three octal, eight binary.
        {"gChar", 'd', "d"}, {"gChar", 'x', "x"}, {"gChar", 'o', nullptr, "161"},
        {"gChar", 'b', nullptr, "01110001"},
        {"gUnsignedChar", 'd', "u"}, {"gUnsignedChar", 'x', "x"},
        {"gUnsignedChar", 'o', nullptr, "377"}, {"gUnsignedChar", 'b', "t"},
        {"gSignedChar", 'd', "d"}, {"gSignedChar", 'x', nullptr, "0xffffffff"},
        {"gSignedChar", 'o', nullptr, "37777777777"}, {"gSignedChar", 'b', "t"},
        {"gTen", 'd', "d"}, {"gTen", 'x', nullptr, "0x0a"}, {"gTen", 'o', nullptr, "012"},
        // Character pointers: the pointer, then the text (below: the
        // pointer is gdb's, wherever the program's layout puts the text).
        // A null pointer is read like any other address.
        {"gNullText", 'x', nullptr, "<Cannot access memory at address 0x0>"},
        // Enumerations of 4 bytes: the enumerator's name; a value without
        // one in the watch's own form; of two names of one value the later.
        {"gLarge", 'd', "-"}, {"gLargeUnnamed", 'd', nullptr, "?(5)"},
        {"gSame", 'd', nullptr, "SameSecond"},
    };
    // clang-format on
    for (const Row& row : rows) {
        const std::string want = row.format != nullptr ? gdbPrint(row.format, row.name) : row.text;
        EXPECT_EQ(want, textOf(row.name, row.radix)) << row.name << " " << row.radix;
    }
    // The pointer of gText as gdb prints it.
    EXPECT_EQ(gdbPrint("x", "gText") + " top.p1", textOf("gText", 'x'));
    EXPECT_EQ(gdbPrint("x", "gEmptyText") + " ", textOf("gEmptyText", 'x'));
}

// The types database keeps no size of enumerations (every one reads as 4
// bytes): the one- and two-byte enums of C++11 (enum class Small : signed
// char) classify as 4-byte enums and read 4 bytes. With the code of their
// real size (the browsing side's, from gdb's size) they read as gdb prints
// them.
TEST_F(SystemCWatchTest, SmallEnumsNeedTheCodeOfTheirSize) {
    EXPECT_EQ(4u, variableType("gSmall").getTypeSize());
    EXPECT_EQ(1u, facts().one("object", "gSmall").number("size"));
    EXPECT_EQ(31, access::Accessible::classify(variableType("gSmall")));
    EXPECT_EQ(31, access::Accessible::classify(variableType("gMedium")));
    struct Row {
        const char* name;
        int32_t code;
        const char* text;  // null: gdb's natural print without the scope
    };
    // clang-format off
    const Row rows[] = {
        // gdb prints 65 and 7: a one-byte code without a name is its
        // character when printable, else its number.
        {"gSmall", 29, nullptr}, {"gSmallUnnamed", 29, "?(A)"},
        {"gSmallUnprintable", 29, "?(7)"},
        {"gMedium", 30, nullptr}, {"gMediumUnnamed", 30, "?(-3)"},
    };
    // clang-format on
    for (const Row& row : rows) {
        std::string want = row.text != nullptr ? row.text : gdbPrint("-", row.name);
        if (row.text == nullptr) want = want.substr(want.rfind(':') + 1);
        EXPECT_EQ(want, texts(watchOf(row.name, variableType(row.name), 'd', row.code)))
            << row.name;
    }
}

// ac_int and ac_fixed: the value of v in the type's format, and the
// quantisation and overflow modes read from the type's name as g++ spells
// it ("ac_fixed<8, 8, true, (ac_q_mode)1, (ac_o_mode)1>").
TEST_F(SystemCWatchTest, AcValuesAndTheirModes) {
    std::string v = gdbPrint("d", "gAcInt12.v");  // "{-1}"
    v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == '{' || c == '}'; }),
            v.end());
    EXPECT_EQ(v, textOf("gAcInt12", 'd'));
    struct Row {
        const char* name;
        const char* text;  // gdb's v scaled by 2^(I - W)
        int32_t Q, O;
    };
    // clang-format off
    const Row rows[] = {
        {"gAcFixedHalf",  "-0.5",   0, 0},   // v -8, <8, 4>
        {"gAcFixedMin",   "-128",   1, 1},   // v -128, <8, 8, AC_RND, AC_SAT>
        {"gAcFixed5375",  "5.375",  0, 0},   // v 43, <6, 3>
        {"gAcFixed12",    "12",     0, 0},   // v 3, <4, 6>
        {"gAcFixedSmall", "0.0625", 0, 0},   // v 1, <4, 0>
        {"gAcFixedWide",  "-0.00000000008731149137020111083984375", 6, 3},
                                             // v -3, <70, 35, AC_RND_CONV, AC_SAT_SYM>
    };
    // clang-format on
    for (const Row& row : rows) {
        const ObjRef<access::watch::Watch> watch = watchOf(row.name, variableType(row.name), 'd');
        ASSERT_NE(nullptr, watch) << row.name;
        const auto* fixed = dynamic_cast<const access::watch::AcFixedWatch*>(
            static_cast<const access::watch::Watch*>(watch));
        ASSERT_NE(nullptr, fixed) << row.name;
        EXPECT_EQ(row.Q, fixed->Q) << row.name;
        EXPECT_EQ(row.O, fixed->O) << row.name;
        EXPECT_EQ(row.text, texts(watch)) << row.name;
    }
}

// The -O0 fixture program (fixture.cc): its integers, enums and a text
// (the character pointer inside a std::string) as gdb prints them.
class FixtureWatchTest : public TypesTest {
  protected:
    static const debuggee::Facts& o0() { return debuggee::Facts::unoptimized(); }
    void SetUp() override {
        TypesTest::SetUp();
        currentImage = &imageOf(o0());
        debuggee::loadStandIns(interp);
        access::light::SystemCFriend::reset();
        access::watch::registerWatchTemplates();
    }
    void TearDown() override {
        access::watch::Access::readMemory = nullptr;
        access::watch::Access::readStringWithLimit = nullptr;
        TypesTest::TearDown();
    }
    // The text of a global (through the member names after it) on both
    // policies; `mangled` names the variable in the database where its name
    // is not its key.
    std::string textOf(const char* global, std::initializer_list<const char*> members, char radix,
                       const char* mangled = nullptr) {
        const VariablePointer variable(types_real::importedO0().data,
                                       _jyx_telva_utl::String(mangled ? mangled : global));
        ConstObjRef<LambdaAndType> path(new LambdaAndType(
            new _jyx_telva_v2::lambda::FixedPointerLambda(
                o0().one("global", global).number("address")),
            variable.getVariable() == nullptr ? TypePointer() : variable.getVariableTypePointer()));
        for (const char* member : members) {
            const LambdaAndType* next = path->accessField(member);
            if (next == nullptr) return std::string("<no member ") + member + ">";
            path = next;
        }
        const ObjRef<access::watch::Watch> watch(access::watch::createWatch(path, radix));
        if (watch == nullptr) return "<no watch>";
        access::watch::Access::readMemory = readInPlace;
        access::watch::Access::readStringWithLimit = readStringInPlace;
        const std::string inPlace = watch->getStringValue().c_str();
        access::watch::installDebuggerHooks();
        access::watch::TypeKeyCache cache;
        _jyx_telva_tcl::utl::Serializer out(cache);
        out.serialize(watch);
        const std::string evaluated =
            access::watch::evaluateWatches(out.getResult(), cache).getElement(0).getString();
        EXPECT_EQ(inPlace, evaluated);
        return evaluated;
    }
};

TEST_F(FixtureWatchTest, IntegersEnumsAndTextsReadAsGdbPrintsThem) {
    struct Row {
        const char* global;
        char radix;
        const char* format;
    };
    // clang-format off
    const Row rows[] = {
        {"gInt", 'd', "d"}, {"gInt", 'x', "x"}, {"gInt", 'o', "o"}, {"gInt", 'b', "t"},
        {"gShort", 'd', "d"}, {"gShort", 'x', "x"}, {"gShort", 'o', "o"}, {"gShort", 'b', "t"},
        {"gSum", 'd', "d"}, {"gSum", 'x', "x"},            // through its typedef
        {"gColour", 'd', "-"}, {"gAnonymousEnum", 'd', "-"},
    };
    // clang-format on
    for (const Row& row : rows) {
        EXPECT_EQ(gdbPrint(row.format, row.global, o0()), textOf(row.global, {}, row.radix))
            << row.global << " " << row.radix;
    }
    // The text: gdb's pointer, then the characters it points to.
    EXPECT_EQ(gdbPrint("x", "gString._M_dataplus._M_p", o0()) + " fixture string",
              textOf("gString", {"_M_dataplus", "_M_p"}, 'x', "_Z7gStringB5cxx11"));
}

}  // namespace
}  // namespace types_test
