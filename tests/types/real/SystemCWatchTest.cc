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
#include <vector>

#include "DebuggeeFacts.h"
#include "access/Accessible.h"
#include "access/Light.h"
#include "access/SpecialWatches.h"
#include "access/TraceFiles.h"
#include "access/Watch.h"
#include "access/WatchEvaluator.h"
#include "access/WatchFactory.h"
#include "common/SpecialFields.h"
#include "common/TraceRecorder.h"
#include "debuggee/MemoryImage.h"
#include "debuggee/SystemCLayout.h"
#include "lambda/LambdaKinds.h"
#include "support/TempDir.h"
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

// The texts of a watch on both policies: read in place over the mapped
// dumps and through its batch in the evaluator over the memory image; they
// must agree. A failure reads "<" message ">".
std::string bothTexts(const ObjRef<access::watch::Watch>& watch) {
    if (watch == nullptr) return "<no watch>";
    access::watch::Access::readMemory = readInPlace;
    access::watch::Access::readStringWithLimit = readStringInPlace;
    std::string inPlace;
    try {
        const _jyx_telva_utl::String text = watch->getStringValue();
        inPlace = text.isNull() ? "" : text.c_str();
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

    std::string texts(const ObjRef<access::watch::Watch>& watch) { return bothTexts(watch); }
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

// Enumerations read their own size: the types database keeps the byte size
// the importer reads (the one- and two-byte enums of C++11, enum class Small
// : signed char, classify as 29 and 30 and read 1 and 2 bytes); they read as
// gdb prints them.
TEST_F(SystemCWatchTest, EnumerationsReadTheirOwnSize) {
    struct Size {
        const char* name;
        uint32_t size;
        int32_t code;
    };
    for (const Size& s : {Size{"gSmall", 1, 29}, Size{"gMedium", 2, 30}, Size{"gLarge", 4, 31}}) {
        EXPECT_EQ(s.size, variableType(s.name).getTypeSize()) << s.name;
        EXPECT_EQ(s.size, facts().one("object", s.name).number("size")) << s.name;
        EXPECT_EQ(s.code, access::Accessible::classify(variableType(s.name))) << s.name;
    }
    struct Row {
        const char* name;
        const char* text;  // null: gdb's natural print without the scope
    };
    // clang-format off
    const Row rows[] = {
        // gdb prints 65 and 7: a one-byte code without a name is its
        // character when printable, else its number.
        {"gSmall", nullptr}, {"gSmallUnnamed", "?(A)"}, {"gSmallUnprintable", "?(7)"},
        {"gMedium", nullptr}, {"gMediumUnnamed", "?(-3)"},
    };
    // clang-format on
    for (const Row& row : rows) {
        std::string want = row.text != nullptr ? row.text : gdbPrint("-", row.name);
        if (row.text == nullptr) want = want.substr(want.rfind(':') + 1);
        EXPECT_EQ(want, textOf(row.name, 'd')) << row.name;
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

// Enumerations of one, two and eight bytes read their own size (codes 29,
// 30 and 31; an eight-byte one reads its low word, where every value of its
// enumerators lies), never their neighbours' bytes: the enumerator's name
// as gdb prints it, a value without a name as "?(" gdb's number ")".
TEST_F(FixtureWatchTest, EnumerationsOfOneTwoAndEightBytes) {
    const VariablePointer variable(types_real::importedO0().data,
                                   _jyx_telva_utl::String("gEnumSizes"));
    ASSERT_NE(nullptr, variable.getVariable());
    const ConstObjRef<LambdaAndType> object(new LambdaAndType(
        new _jyx_telva_v2::lambda::FixedPointerLambda(0x1000), variable.getVariableTypePointer()));
    struct Member {
        const char* name;
        uint32_t size;
        int32_t code;
    };
    for (const Member& m : {Member{"one", 1, 29}, Member{"two", 2, 30}, Member{"eight", 8, 31}}) {
        const ConstObjRef<LambdaAndType> field(object->accessField(m.name));
        ASSERT_NE(nullptr, field) << m.name;
        EXPECT_EQ(m.size, field->getTypePointer().getTypeSize()) << m.name;
        EXPECT_EQ(m.code, access::Accessible::classify(field->getTypePointer())) << m.name;
        std::string named = gdbPrint("-", std::string("gEnumSizes.") + m.name, o0());
        named = named.substr(named.rfind(':') + 1);
        EXPECT_EQ(named, textOf("gEnumSizes", {m.name}, 'd')) << m.name;
        EXPECT_EQ("?(" + gdbPrint("d", std::string("gEnumSizesUnnamed.") + m.name, o0()) + ")",
                  textOf("gEnumSizesUnnamed", {m.name}, 'd'))
            << m.name;
    }
}

// ---- The special watches over the programs' containers and payloads -----------

namespace special {

using _jyx_telva_v2::tools::Special;
using _jyx_telva_v2::tools::SpecialFields;

// The fields of `kind` for the object of `type` at `address`.
SpecialFields fieldsOf(Special kind, const TypePointer& type, uint32_t address) {
    const ConstObjRef<LambdaAndType> path(
        new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(address), type));
    SpecialFields fields;
    std::string why;
    EXPECT_TRUE(_jyx_telva_v2::tools::findSpecialFields(kind, path, &fields, &why)) << why;
    return fields;
}

std::string text(Special kind, const SpecialFields& fields, char radix, uint32_t number = 0) {
    if (fields.fields.empty()) return "<no fields>";
    return bothTexts(ObjRef<access::watch::Watch>(
        _jyx_telva_v2::tools::createSpecialWatch(kind, fields, radix, number)));
}

// The size read in place on the trace policy, as the recorder reads it.
uint32_t sizeInPlace(Special kind, const SpecialFields& s) {
    const auto& f = s.fields;
    typedef access::trace::Access P;
    switch (kind) {
        case Special::listSize:
            return access::StlListSizeAccess<P>(f[0], 0).read();
        case Special::dequeSize:
            return access::StlDequeSizeAccess<P>(f[0], f[1], f[2], f[3], f[4], f[5], s.elementSize)
                .read();
        case Special::vectorSize:
            return access::StlVectorSizeAccess<P>(f[0], f[1], s.elementSize).read();
        default:
            return access::StlBitVectorSizeAccess<P>(f[0], f[1], f[2], f[3]).read();
    }
}

// Bytes as "0x" and their hexadecimal digits, the last byte first (the
// bytes as one little-endian number), and as such numbers of `group`
// bytes joined by "_".
std::string number(const std::string& hex) {
    std::string out = "0x";
    for (size_t i = hex.size(); i >= 2; i -= 2) out += hex.substr(i - 2, 2);
    return out;
}
std::string groups(const std::string& hex, size_t group) {
    std::string out;
    for (size_t at = 0; at < hex.size(); at += 2 * group) {
        if (!out.empty()) out += "_";
        out += number(hex.substr(at, 2 * group));
    }
    return out;
}

// The size watch's kind and fields of a global container of the -O0
// program, or of a member of one ("gOldSequences.stack.c": members after
// the first dot); false for a local and an element.
bool containerFields(const debuggee::Record& c, Special* kind, SpecialFields* fields) {
    const std::string whole = c.words.at(2);
    const std::string name = whole.substr(0, whole.find('.'));
    if (name.find('[') != std::string::npos) return false;
    // Lists of the new ABI are named by their mangled names.
    VariablePointer variable(types_real::importedO0().data, _jyx_telva_utl::String(name.c_str()));
    if (variable.getVariable() == nullptr) {
        const std::string mangled = "_Z" + std::to_string(name.size()) + name + "B5cxx11";
        variable =
            VariablePointer(types_real::importedO0().data, _jyx_telva_utl::String(mangled.c_str()));
    }
    if (variable.getVariable() == nullptr) return false;
    *kind = c.words.at(1) == "list"    ? Special::listSize
            : c.words.at(1) == "deque" ? Special::dequeSize
                                       : Special::vectorSize;
    // The old ABI's unit is no part of the globals the harness records:
    // its global's address is its location's.
    const debuggee::Facts& facts = debuggee::Facts::unoptimized();
    uint32_t address = 0;
    for (const debuggee::Record& g : facts.all("global"))
        if (g.name() == name) address = g.number("address");
    if (address == 0) {
        const _jyx_telva_utl::ByteBlock location = variable.getVariableLocationExpr();
        if (location.getLength() != 5 || location.getData()[0] != 0x03) return false;  // DW_OP_addr
        std::memcpy(&address, location.getData() + 1, 4);
    }
    ConstObjRef<LambdaAndType> path(new LambdaAndType(
        new _jyx_telva_v2::lambda::FixedPointerLambda(address), variable.getVariableTypePointer()));
    for (size_t dot = whole.find('.'); path != nullptr && dot != std::string::npos;) {
        const size_t next = whole.find('.', dot + 1);
        const std::string member = whole.substr(dot + 1, next - dot - 1);
        path = path->accessField(member.c_str());
        dot = next;
    }
    if (path == nullptr) return false;
    *fields = fieldsOf(*kind, path->getTypePointer(), path->getLambda()->compute());
    return true;
}

}  // namespace special

// Every global list, deque, vector and the vector<bool> of the fixture:
// sizes as gdb (and the standard library) give them, on both policies and
// in place on the trace policy; the bits as the standard library gives
// them, forwards and backwards.
TEST_F(FixtureWatchTest, ContainerSizesAndBitsAreTheStandardLibrarys) {
    using special::Special;
    int seen = 0;
    for (const debuggee::Record& c : o0().all("container")) {
        const std::string name = c.words.at(2);
        Special kind;
        special::SpecialFields fields;
        if (!special::containerFields(c, &kind, &fields)) continue;  // a local
        const uint32_t count = c.number("count");
        // A list walk counts at most 100,000 links (the old ABI's list of
        // 100,001 nodes): its watch shows the bound, the count in place
        // reads one more.
        const bool cut = count > 100000;
        char hex[16];
        std::snprintf(hex, sizeof hex, cut ? ">0x%x" : "0x%x", cut ? 100000 : count);
        _jyx_telva_v2::lambda::StlListElementLambda::reset();
        EXPECT_EQ(cut ? ">100000" : std::to_string(count), special::text(kind, fields, 'd'))
            << name;
        if (kind == Special::listSize && !cut) {
            // The walk arrived: the list-element expressions know the size.
            EXPECT_EQ(c.number("anchor"),
                      _jyx_telva_v2::lambda::StlListElementLambda::currentNextNodeAddress);
            EXPECT_EQ(count, _jyx_telva_v2::lambda::StlListElementLambda::currentSize);
        }
        EXPECT_EQ(hex, special::text(kind, fields, 'x')) << name;
        EXPECT_EQ(cut ? 100001u : count, special::sizeInPlace(kind, fields)) << name;
        ++seen;
    }
    // Three lists, two deques, four vectors (gNested among them): the
    // globals of fixture.cc (localList is a local, the containers named by
    // element expressions are no globals); then the old ABI's members.
    EXPECT_EQ(18, seen);
    _jyx_telva_v2::lambda::StlListElementLambda::reset();

    const debuggee::Record& bits = o0().one("bitvector", "gBits");
    const VariablePointer variable(types_real::importedO0().data, _jyx_telva_utl::String("gBits"));
    ASSERT_NE(nullptr, variable.getVariable());
    const uint32_t address = o0().one("global", "gBits").number("address");
    EXPECT_EQ(address, bits.number("start"));
    const special::SpecialFields fields =
        special::fieldsOf(Special::bitsSize, variable.getVariableTypePointer(), address);
    const uint32_t count = bits.number("count");
    EXPECT_EQ(70u, count);
    EXPECT_EQ("70", special::text(Special::bitsSize, fields, 'd'));
    EXPECT_EQ(count, special::sizeInPlace(Special::bitsSize, fields));
    std::vector<std::string> expected(count);
    for (const debuggee::Record& r : o0().all("bit")) {
        if (r.words.at(1) == "gBits") expected.at(std::stoul(r.words.at(2))) = r.words.at(3);
    }
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(expected[i], special::text(Special::bit, fields, 'h', i)) << i;
        EXPECT_EQ(expected[i], special::text(Special::bitBack, fields, 'd', count - 1 - i)) << i;
        EXPECT_EQ(expected[i],
                  std::to_string(access::StlBitVectorElementAccess<access::trace::Access>(
                                     fields.fields[0], fields.fields[1], fields.fields[2],
                                     fields.fields[3], i, false)
                                     .read()))
            << i;
    }
    EXPECT_EQ("<Unhandled C Exception>", special::text(Special::bit, fields, 'd', count));
    EXPECT_EQ("<Unhandled C Exception>", special::text(Special::bitBack, fields, 'd', count));
}

// The payloads of 0, 1, 1024 and 5000 data bytes: their data as gdb shows
// it (the first 1024 bytes), as one number and as 32-bit bus words; their
// data field's first 254 bytes; on both policies and in place on the trace
// policy.
TEST_F(SystemCWatchTest, PayloadDataAndDataFieldsAreGdbsBytes) {
    using special::Special;
    for (const char* name : {"gPayload0", "gPayload1", "gPayload1024", "gPayload5000"}) {
        const uint32_t length =
            uint32_t(std::stoul(gdbPrint("d", std::string(name) + ".m_length")));
        std::string bytes = facts().one("payloaddata", name).words.at(2);
        if (bytes == "-") bytes.clear();
        EXPECT_EQ(std::min(length, 1024u), bytes.size() / 2) << name;
        const special::SpecialFields payload =
            special::fieldsOf(Special::payload, variableType(name), addressOf(name));
        const special::SpecialFields memory =
            special::fieldsOf(Special::memory, variableType(name), addressOf(name));
        EXPECT_EQ(4u, memory.lengthSize);
        access::PayloadDataAccess<access::trace::Access> payloadInPlace(payload.fields.at(0),
                                                                        payload.fields.at(1));
        access::MemoryAccess<access::trace::Access, unsigned int> memoryInPlace(
            memory.fields.at(0), memory.fields.at(1), 0);
        if (length == 0) {
            EXPECT_EQ("<Unhandled C Exception>", special::text(Special::payload, payload, 'h'));
            EXPECT_EQ("", special::text(Special::memory, memory, 'h'));
            EXPECT_TRUE(memoryInPlace.read().isNull());
            continue;
        }
        EXPECT_EQ(special::number(bytes), special::text(Special::payload, payload, 'h')) << name;
        // A payload narrower than the bus word is one word, its value with
        // leading zeros for the missing bytes (BitSetBase::toString: one
        // byte 03 on a 32-bit bus is 0x00000003).
        const std::string padded = length < 4 ? "0x" + std::string(2 * (4 - length), '0') +
                                                    special::number(bytes).substr(2)
                                              : special::groups(bytes, 4);
        EXPECT_EQ(padded, special::text(Special::payload, payload, 'h', 32)) << name;
        const _jyx_telva_utl::BitSet read = payloadInPlace.read();
        std::string readHex;
        for (unsigned i = 0; i < read.getBitCount() / 8; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", read.getBits()[i]);
            readHex += two;
        }
        EXPECT_EQ(bytes, readHex) << name;
        const std::string first254 = bytes.substr(0, 2 * 254);
        EXPECT_EQ("0x" + first254, special::text(Special::memory, memory, 'h')) << name;
        EXPECT_EQ("0x" + first254, memoryInPlace.read().c_str()) << name;
        EXPECT_EQ(length < 4 ? padded : special::groups(first254, 4),
                  special::text(Special::memory, memory, 'd', 32))
            << name;
    }
}

// ---- The special traces over the same containers and payloads ----------------

namespace special {

// Records the special trace of `kind` of each object through the recorder
// (one write each, in place over the mapped dumps) and answers the outcome
// of each write; the files are then closed, in `dir`.
struct Recorded {
    std::vector<_jyx_telva_v2::trace_probe::TraceRecorder::Outcome> outcomes;
    std::string wave, script;
};
struct TracedSpecial {
    std::string name;  // the traced object's name (its descriptor)
    Special kind;
    SpecialFields fields;
    uint32_t number;
};
Recorded record(const testsupport::TempDir& dir, const std::vector<TracedSpecial>& objects) {
    using _jyx_telva_v2::trace_probe::TracedObject;
    Recorded out{{}, dir.path("trace.wave"), dir.path("trace.script")};
    _jyx_telva_v2::trace_probe::TraceRecorder recorder(out.wave, out.script);
    for (const TracedSpecial& o : objects) {
        const ObjRef<TracedObject> handle(new TracedObject(
            _jyx_telva_utl::String(o.name.c_str()), static_cast<const LambdaAndType*>(nullptr)));
        const ObjRef<_jyx_telva_v2::systemc::AccessCreator> creator(
            _jyx_telva_v2::tools::createSpecialCreator(o.kind, o.fields, handle, o.number));
        const int number = recorder.add(*handle, creator->createTrace());
        EXPECT_LE(0, number) << o.name;
        out.outcomes.push_back(recorder.write(number));
    }
    recorder.close();
    return out;
}

}  // namespace special

// The sizes and bits of the fixture's containers recorded as traces: each
// track's one event is the size (or bit) the standard library gives.
TEST_F(FixtureWatchTest, ContainerSizesAndBitsTracedAreTheStandardLibrarys) {
    using special::Special;
    std::vector<special::TracedSpecial> objects;
    std::vector<std::string> expected;
    for (const debuggee::Record& c : o0().all("container")) {
        const std::string name = c.words.at(2);
        special::TracedSpecial object{name, Special::listSize, {}, 0};
        if (!special::containerFields(c, &object.kind, &object.fields)) continue;  // a local
        objects.push_back(object);
        expected.push_back("0:" + std::to_string(c.number("count")));
    }
    // The bounded list walk records the old ABI's list of 100,001 nodes as
    // 100,001: one more than its limit.
    ASSERT_EQ(18u, objects.size());
    const VariablePointer bits(types_real::importedO0().data, _jyx_telva_utl::String("gBits"));
    const special::SpecialFields bitFields =
        special::fieldsOf(Special::bitsSize, bits.getVariableTypePointer(),
                          o0().one("global", "gBits").number("address"));
    objects.push_back({"gBits", Special::bitsSize, bitFields, 0});
    expected.push_back("0:" + std::to_string(o0().one("bitvector", "gBits").number("count")));
    for (const debuggee::Record& r : o0().all("bit")) {
        if (r.words.at(1) != "gBits") continue;
        objects.push_back({"gBits." + r.words.at(2), Special::bit, bitFields,
                           uint32_t(std::stoul(r.words.at(2)))});
        expected.push_back("0:" + r.words.at(3));
    }
    testsupport::TempDir dir;
    const special::Recorded recorded = special::record(dir, objects);
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(_jyx_telva_v2::trace_probe::TraceRecorder::kDone, recorded.outcomes[i]);
        EXPECT_EQ(std::vector<std::string>{expected[i]},
                  trace_files::waveEvents(recorded.wave, objects[i].name))
            << objects[i].name;
    }
}

// The payloads recorded as traces: their data bit sets hold gdb's bytes (at
// most 1024), their data fields' texts gdb's first 254; the payload without
// data is a value that cannot be read.
TEST_F(SystemCWatchTest, PayloadsTracedAreGdbsBytes) {
    using special::Special;
    std::vector<special::TracedSpecial> objects;
    for (const char* name : {"gPayload0", "gPayload1", "gPayload1024", "gPayload5000"}) {
        objects.push_back({std::string(name) + ".data", Special::payload,
                           special::fieldsOf(Special::payload, variableType(name), addressOf(name)),
                           0});
        objects.push_back({std::string(name) + ".m_data", Special::memory,
                           special::fieldsOf(Special::memory, variableType(name), addressOf(name)),
                           0});
    }
    testsupport::TempDir dir;
    const special::Recorded recorded = special::record(dir, objects);
    for (size_t i = 0; i < objects.size(); i += 2) {
        const std::string name = objects[i].name.substr(0, objects[i].name.find('.'));
        std::string bytes = facts().one("payloaddata", name.c_str()).words.at(2);
        if (bytes == "-") {
            EXPECT_EQ(_jyx_telva_v2::trace_probe::TraceRecorder::kBadAddress, recorded.outcomes[i]);
            EXPECT_EQ(std::vector<std::string>{},
                      trace_files::waveEvents(recorded.wave, objects[i].name, 'b'));
            EXPECT_EQ(std::vector<std::string>{"0:(null)"},
                      trace_files::waveEvents(recorded.wave, objects[i + 1].name, 's'));
            continue;
        }
        EXPECT_EQ(std::vector<std::string>{"0:" + std::to_string(4 * bytes.size()) + "/" + bytes},
                  trace_files::waveEvents(recorded.wave, objects[i].name, 'b'))
            << name;
        EXPECT_EQ(std::vector<std::string>{"0:0x" + bytes.substr(0, 2 * 254)},
                  trace_files::waveEvents(recorded.wave, objects[i + 1].name, 's'))
            << name;
    }
}

}  // namespace
}  // namespace types_test
