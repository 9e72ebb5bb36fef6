// Values and conversions: the handle, construction from native values,
// in-place set, the typed getters and parsers, and the program's own
// "wideInt" and "ldouble" types.
#include <climits>
#include <cstring>
#include <functional>

#include "support/TclTestSupport.h"
#include "support/ThrownText.h"
#include "utl/Exception.h"

namespace tcl_test {
namespace {

using _jyx_telva_tcl::utl::LispSymbol;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// Checks how Tcl object handles are built from native values, changed in place, read back as
// numbers and compared. Most tests pair a value with its expected text and Tcl type name, because
// a value can look the same as text while its internal representation differs. Getters come in two
// forms: one takes a default and returns it on failure, the other ends in _ex and throws. Reading
// must not change a value's type, and setting one handle must not alter another that shares the
// object, so types, object pointers and reference counts are compared before and after the calls.
class TclObjectTest : public TclTest {};

using testsupport::thrownText;

TEST_F(TclObjectTest, ConstructionFromNativeValues) {
    struct Case {
        const char* what;
        std::function<TclObject()> make;
        const char* text;
        const char* type;  // Tcl type right after construction
    };
    // Unsigned int and unsigned long keep their bits in a signed Tcl int, so 4294967295u, with all
    // 32 bits set, reads as -1. 3000000000 is above INT_MAX and keeps its value as a wideInt. The
    // largest unsigned long long is stored as text and has no type name. A long double prints with
    // six significant digits, which is why one third reads 0.333333.
    const Case cases[] = {
        {"bool (an int in 8.6)", [] { return TclObject(true); }, "1", "int"},
        {"char", [] { return TclObject('x'); }, "x", ""},
        {"NUL char", [] { return TclObject('\0'); }, "", ""},
        {"int", [] { return TclObject(-5); }, "-5", "int"},
        {"unsigned int keeps 32 bits", [] { return TclObject(4294967295u); }, "-1", "int"},
        {"long", [] { return TclObject(-7L); }, "-7", "int"},
        {"unsigned long keeps the bits", [] { return TclObject(ULONG_MAX); }, "-1", "int"},
        {"long long", [] { return TclObject(3000000000LL); }, "3000000000", "wideInt"},
        {"unsigned long long", [] { return TclObject(18446744073709551615ULL); },
         "18446744073709551615", ""},
        {"double", [] { return TclObject(2.5); }, "2.5", "double"},
        {"long double", [] { return TclObject(1.0L / 3.0L); }, "0.333333", "ldouble"},
        {"text", [] { return TclObject("a b"); }, "a b", ""},
        {"null text", [] { return TclObject(static_cast<const char*>(nullptr)); }, "", ""},
        {"String", [] { return TclObject(String("s")); }, "s", ""},
        {"null String", [] { return TclObject(String()); }, "", ""},
        {"bytes with a length", [] { return TclObject("abcdef", 3); }, "abc", ""},
        {"bytes up to NUL", [] { return TclObject("abcdef", -1); }, "abcdef", ""},
        {"Lisp symbol", [] { return TclObject(LispSymbol("name")); }, ":S name", ""},
    };
    for (const Case& c : cases) {
        TclObject value = c.make();
        // The type first: reading the text would not change it, but keep
        // the check independent of that.
        EXPECT_EQ(typeName(value), c.type) << c.what;
        EXPECT_EQ(text(value), c.text) << c.what;
    }
}

TEST_F(TclObjectTest, UnsignedValuesReadBackAsTheirBits) {
    // 3000000000 does not fit a signed 32-bit int, so the same bits read as 3000000000 -
    // 4294967296 = -1294967296. The signed wide form on the next line has room for the value
    // itself.
    EXPECT_EQ(TclObject(3000000000u).getInteger(0), int(3000000000LL - 4294967296LL));
    EXPECT_EQ(TclObject(3000000000LL).getLongLong(0), 3000000000LL);
    TclObject max(18446744073709551615ULL);
    EXPECT_EQ(max.getULongLong(0), 18446744073709551615ULL);
    // The value is 2^64 - 1, so its 64 bits are all set and the signed getter returns -1.
    EXPECT_EQ(max.getLongLong(0), -1);
}

TEST_F(TclObjectTest, ListAndByteArrayConstruction) {
    Tcl_Obj* elements[] = {Tcl_NewStringObj("a", -1), Tcl_NewIntObj(5)};
    TclObject list(2, elements);
    EXPECT_EQ(typeName(list), "list");
    EXPECT_EQ(text(list), "a 5");
    // A negative count is taken as zero: the array is not read and the result is an empty list,
    // not a null handle.
    TclObject none(-3, elements);
    EXPECT_TRUE(none.isList());
    EXPECT_EQ(none.getElementCount(), 0);

    // The bytes 0 and 255 show that the block is carried as raw data by length, not as a text that
    // ends at the first NUL.
    const unsigned char bytes[] = {0, 1, 255};
    TclObject array{ByteBlock(bytes, 3)};
    EXPECT_EQ(typeName(array), "bytearray");
    EXPECT_TRUE(array.getByteBlock() == ByteBlock(bytes, 3));
    // A null block survives the round trip as null, and a null handle reads as a null block too.
    EXPECT_TRUE(TclObject(ByteBlock()).getByteBlock().isNull());
    EXPECT_TRUE(TclObject().getByteBlock().isNull());
}

TEST_F(TclObjectTest, HandlesShareAndReleaseTheirObject) {
    Tcl_Obj* o = Tcl_NewStringObj("v", -1);
    Tcl_IncrRefCount(o);  // the test's own reference
    {
        // With the test's own reference the count is 1. Handle a makes it 2 and its copy b makes
        // it 3; assigning a null handle to b gives one back.
        TclObject a(o);
        EXPECT_EQ(o->refCount, 2);
        TclObject b(a);
        EXPECT_EQ(b.getTclObj(), o);
        EXPECT_EQ(o->refCount, 3);
        b = b;  // assigning the held object changes nothing
        EXPECT_EQ(o->refCount, 3);
        b = TclObject();
        EXPECT_EQ(o->refCount, 2);
        // Handle a moves to a duplicate and releases its share of the original, which leaves the
        // test as the only holder. Destroying a later frees the duplicate and leaves this count at
        // 1.
        a.makeNotShared();  // shared with the test: duplicated
        EXPECT_NE(a.getTclObj(), o);
        EXPECT_EQ(text(a), "v");
        EXPECT_EQ(o->refCount, 1);
    }
    EXPECT_EQ(o->refCount, 1);
    Tcl_DecrRefCount(o);
}

TEST_F(TclObjectTest, NullIsNoValueButReadsEmpty) {
    TclObject null;
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_STREQ(null.getString(), "");
    EXPECT_STREQ(null.getString("dflt"), "dflt");
    // The 42 is a marker: a null handle yields no data and must leave the caller's length
    // untouched.
    int length = 42;
    EXPECT_EQ(null.getBinaryData(&length), nullptr);
    EXPECT_EQ(length, 42);

    TclObject empty("");
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    TclObject bytes("a\0b", 3);
    const char* data = bytes.getBinaryData(&length);
    // The length is needed to compare all three bytes, since a plain C string would stop after
    // "a".
    EXPECT_EQ(std::string(data, size_t(length)), std::string("a\0b", 3));
}

TEST_F(TclObjectTest, SetNeverChangesAValueSeenByAnotherHolder) {
    struct Case {
        const char* what;
        std::function<void(TclObject&)> set;
        const char* text;
    };
    // set follows the constructors for unsigned int, so 4294967295u reads as -1 here too. A byte
    // count of 2 cuts "xyz" to "xy", and a null pointer gives an empty text whatever length comes
    // with it.
    const Case cases[] = {
        {"bool", [](TclObject& v) { v.set(false); }, "0"},
        {"char", [](TclObject& v) { v.set('c'); }, "c"},
        {"int", [](TclObject& v) { v.set(12); }, "12"},
        {"unsigned int", [](TclObject& v) { v.set(4294967295u); }, "-1"},
        {"long", [](TclObject& v) { v.set(13L); }, "13"},
        {"unsigned long", [](TclObject& v) { v.set(14UL); }, "14"},
        {"long long", [](TclObject& v) { v.set(15LL); }, "15"},
        {"unsigned long long", [](TclObject& v) { v.set(16ULL); }, "16"},
        {"double", [](TclObject& v) { v.set(1.5); }, "1.5"},
        {"long double", [](TclObject& v) { v.set(0.25L); }, "0.25"},
        {"text", [](TclObject& v) { v.set("t"); }, "t"},
        {"null text", [](TclObject& v) { v.set(static_cast<const char*>(nullptr)); }, ""},
        {"bytes", [](TclObject& v) { v.set("xyz", 2); }, "xy"},
        {"null bytes", [](TclObject& v) { v.set(static_cast<const void*>(nullptr), 5); }, ""},
    };
    // Each setter meets three starting states: a shared object, which must be left alone for the
    // other holder; a null handle, which has no object to change and needs a new one; and an
    // unshared object, which can be reused.
    for (const Case& c : cases) {
        TclObject original("original");
        TclObject shared(original);
        c.set(shared);
        EXPECT_EQ(text(original), "original") << c.what;
        EXPECT_EQ(text(shared), c.text) << c.what;

        TclObject null;
        c.set(null);
        EXPECT_EQ(text(null), c.text) << c.what << " on a null handle";

        // An unshared value keeps its object.
        TclObject own("own");
        Tcl_Obj* before = own.getTclObj();
        c.set(own);
        // These two kinds are exempt from the check that the object stays the same. The exemption
        // goes by the row's label, so renaming either row in the table would bring the check back
        // for it.
        if (strcmp(c.what, "long long") != 0 && strcmp(c.what, "long double") != 0) {
            EXPECT_EQ(own.getTclObj(), before) << c.what;
        }
    }
}

TEST_F(TclObjectTest, WideIntegerParsing) {
    struct Case {
        const char* text;
        bool ok;
        long long value;
        const char* message;  // what getLongLong_ex throws
    };
    // The prefix selects the base: 0x or 0X is hexadecimal and a leading 0 is octal, so "010" is
    // 8. Values from 2^63 up to 2^64 - 1 are accepted and wrap to negative numbers, and 2^64 is
    // the first one refused. Spaces around the number are allowed, but other trailing characters
    // are not.
    const Case cases[] = {
        {"42", true, 42, nullptr},
        {"0x10", true, 16, nullptr},
        {"0X1f", true, 31, nullptr},
        {"010", true, 8, nullptr},
        {" 42 ", true, 42, nullptr},
        {"-17", true, -17, nullptr},
        {"9223372036854775808", true, LLONG_MIN, nullptr},  // 2^63, same bits
        {"18446744073709551615", true, -1, nullptr},
        {"18446744073709551616", false, 0, "integer value too large to represent"},
        {"42abc", false, 0, "expected integer but got 42abc"},
        {"", false, 0, "expected integer but got "},
        {"abc", false, 0, "expected integer but got abc"},
    };
    for (const Case& c : cases) {
        TclObject value(c.text);
        // None of the expected values is -99, so getting it back proves that the default was used
        // and not a parsed number.
        EXPECT_EQ(value.getLongLong(-99), c.ok ? c.value : -99) << c.text;
        if (c.ok) {
            EXPECT_EQ(value.getLongLong_ex(), c.value) << c.text;
        } else {
            // The exception's text ends in a newline that the table leaves out, so it is added
            // here.
            EXPECT_EQ(thrownText([&] { value.getLongLong_ex(); }), std::string(c.message) + "\n")
                << c.text;
        }
        EXPECT_EQ(typeName(value), "") << c.text << ": parsing must not convert the value";
    }
    EXPECT_EQ(TclObject("18446744073709551615").getULongLong_ex(), 18446744073709551615ULL);
    EXPECT_EQ(thrownText([] { TclObject("7x").getULongLong_ex(); }),
              "expected integer but got 7x\n");
}

TEST_F(TclObjectTest, LongDoubleParsing) {
    EXPECT_EQ(TclObject("2.5").getLDouble(0), 2.5L);
    EXPECT_EQ(TclObject(" -1e3 ").getLDouble(0), -1000.0L);
    EXPECT_EQ(TclObject("x").getLDouble(7), 7.0L);
    // The valid start "1.5" is not enough; the whole text has to be a number. The next check uses
    // a well-formed number that is out of range, which gets a message of its own.
    EXPECT_EQ(thrownText([] { TclObject("1.5q").getLDouble_ex(); }),
              "expected ldouble but got 1.5q\n");
    EXPECT_EQ(thrownText([] { TclObject("1e99999").getLDouble_ex(); }),
              "ldouble value too large to represent\n");
}

TEST_F(TclObjectTest, TclParsesIntLongDoubleAndBoolean) {
    EXPECT_EQ(TclObject("12").getInteger(0), 12);
    EXPECT_EQ(TclObject("12").getLong(0), 12);
    // A negative text is accepted for the unsigned type and wraps, so -1 becomes the largest
    // unsigned long.
    EXPECT_EQ(TclObject("-1").getULong(0), ULONG_MAX);
    EXPECT_EQ(TclObject("0.5").getDouble(0), 0.5);
    EXPECT_TRUE(TclObject("yes").getBoolean(false));
    EXPECT_FALSE(TclObject("off").getBoolean(true));
    // Tcl's own parser puts the offending text in quotes. The wide integer and long double parsers
    // do not, so the two message styles must not be mixed up in expectations.
    EXPECT_EQ(thrownText([] { TclObject("abc").getInteger_ex(); }),
              "expected integer but got \"abc\"\n");
    EXPECT_EQ(thrownText([] { TclObject("abc").getDouble_ex(); }),
              "expected floating-point number but got \"abc\"\n");
    EXPECT_EQ(thrownText([] { TclObject("maybe").getBoolean_ex(); }),
              "expected boolean value but got \"maybe\"\n");
}

TEST_F(TclObjectTest, NullHandlesAndDefaults) {
    TclObject null;
    EXPECT_EQ(null.getInteger(3), 3);
    EXPECT_EQ(null.getLDouble(1.5L), 1.5L);
    EXPECT_EQ(null.getBooleanIfPossible(), -1);
    // The throwing getters have no default to fall back on, so a null handle must raise an error.
    // The message is the same for all the target types listed.
    for (auto getter : std::vector<std::function<void()>>{
             [&] { null.getInteger_ex(); }, [&] { null.getLong_ex(); }, [&] { null.getULong_ex(); },
             [&] { null.getLongLong_ex(); }, [&] { null.getULongLong_ex(); },
             [&] { null.getDouble_ex(); }, [&] { null.getLDouble_ex(); },
             [&] { null.getBoolean_ex(); }}) {
        EXPECT_EQ(thrownText(getter), "Null object\n");
    }
}

TEST_F(TclObjectTest, DefaultFormLeavesNoMessage) {
    // A known result is planted first. The failing reads below cover both Tcl's parser and the
    // program's own ones, and any message left by either would overwrite "kept".
    Tcl_SetObjResult(interp, Tcl_NewStringObj("kept", -1));
    EXPECT_EQ(TclObject("abc").getInteger(7), 7);
    EXPECT_EQ(TclObject("abc").getLongLong(7), 7);
    EXPECT_EQ(TclObject("abc").getLDouble(7), 7);
    EXPECT_EQ(TclObject("abc").getBooleanIfPossible(), -1);
    EXPECT_EQ(result(), "kept");
}

TEST_F(TclObjectTest, BooleanIfPossible) {
    struct Case {
        TclObject value;
        int expected;
    };
    // The answer has three states: 1, 0, or -1 when the value is no boolean. Any nonzero number
    // counts as true, so 0.5 gives 1 even though it would truncate to 0 as an integer.
    const Case cases[] = {
        {TclObject("yes"), 1}, {TclObject("false"), 0}, {TclObject("maybe"), -1},
        {TclObject("2"), 1},   {TclObject(0), 0},       {TclObject(0.5), 1},
        {TclObject(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.getBooleanIfPossible(), c.expected) << text(c.value);
}

// Every numeric type read into every target, from its internal
// representation; the type never changes.
TEST_F(TclObjectTest, NumericRepresentationsConvertWithoutShimmering) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each call yields a new object with the representation under test.
        Tcl_Obj* (*make)();
        int asInt;
        long long asWide;
        unsigned long long asWideU;
        double asDouble;
        int asBoolean;
    };
    // Floating values truncate toward zero, so -2.9 becomes -2, but a negative one read as
    // unsigned gives 0. Integers keep their bits instead: -3 read as unsigned is 2^64 - 3. For
    // 2^32 + 2, the int column holds the low 32 bits, which are 2, while the wide columns keep the
    // full value.
    const Case cases[] = {
        {"double 2.9", [] { return Tcl_NewDoubleObj(2.9); }, 2, 2, 2, 2.9, 1},
        {"double -2.9", [] { return Tcl_NewDoubleObj(-2.9); }, -2, -2, 0, -2.9, 1},
        {"double 0", [] { return Tcl_NewDoubleObj(0.0); }, 0, 0, 0, 0.0, 0},
        {"ldouble 7.75", [] { return TclObject::_NewLDoubleObj(7.75L); }, 7, 7, 7, 7.75, 1},
        {"wideInt 2^32+2", [] { return TclObject::_NewWideIntObj(4294967298LL); }, 2, 4294967298LL,
         4294967298ULL, 4294967298.0, 1},
        {"wideInt -1", [] { return TclObject::_NewWideIntObj(-1); }, -1, -1,
         18446744073709551615ULL, -1.0, 1},
        {"int -3", [] { return Tcl_NewIntObj(-3); }, -3, -3, 18446744073709551613ULL, -3.0, 1},
        {"int 0", [] { return Tcl_NewIntObj(0); }, 0, 0, 0, 0.0, 0},
    };
    for (const Case& c : cases) {
        TclObject value(c.make());
        // Saved before any getter runs, so the comparison after the reads can show that none of
        // them changed the representation.
        const Tcl_ObjType* type = value.getTclObj()->typePtr;
        ASSERT_TRUE(TclObject::isNumeric(value.getTclObj())) << c.what;
        EXPECT_EQ(value.getInteger(99), c.asInt) << c.what;
        EXPECT_EQ(value.getLongLong(99), c.asWide) << c.what;
        EXPECT_EQ(value.getULongLong(99), c.asWideU) << c.what;
        EXPECT_DOUBLE_EQ(value.getDouble(99), c.asDouble) << c.what;
        EXPECT_EQ(value.getBooleanIfPossible(), c.asBoolean) << c.what;
        EXPECT_EQ(value.getTclObj()->typePtr, type) << c.what;
        int ignored;
        // Neither an interpreter nor a place for the result is supplied, so the conversion must
        // also work as a mere test of whether the value can be read.
        EXPECT_EQ(TclObject::_GetIntFromObj(nullptr, value.getTclObj(), nullptr), TCL_OK);
        EXPECT_EQ(TclObject::_GetBooleanFromObj(nullptr, value.getTclObj(), &ignored), TCL_OK);
    }
    EXPECT_FALSE(TclObject::isNumeric(nullptr));
    // "5" looks like a number but has no numeric type; the check goes by the representation and
    // does not parse the text.
    EXPECT_FALSE(TclObject::isNumeric(TclObject("5").getTclObj()));
    EXPECT_TRUE(TclObject::isFloatingPoint(TclObject(1.0L).getTclObj()));
    EXPECT_FALSE(TclObject::isFloatingPoint(TclObject(1LL).getTclObj()));
}

TEST_F(TclObjectTest, RawAccessorsAnswerZeroOutsideTheirGroup) {
    // Inside this test the name text is a handle and hides the helper function of that name, so
    // the helper cannot be called here.
    TclObject wide(5LL), dbl(2.5), text("5");
    EXPECT_EQ(TclObject::_GetWideIntFromIntegralObj(wide.getTclObj()), 5);
    EXPECT_EQ(TclObject::_GetWideIntFromIntegralObj(dbl.getTclObj()), 0);
    EXPECT_EQ(TclObject::_GetIntFromFloatingPointObj(dbl.getTclObj()), 2);
    EXPECT_EQ(TclObject::_GetIntFromFloatingPointObj(wide.getTclObj()), 0);
    EXPECT_EQ(TclObject::_GetWideIntFromNumericObj(text.getTclObj()), 0);
    EXPECT_EQ(TclObject::_GetWideIntFromWideIntObj(wide.getTclObj()), 5);
    // The value 5 would fit a long, but its type is wideInt and not Tcl's int, so this narrower
    // accessor answers 0.
    EXPECT_EQ(TclObject::_GetLongFromIntegerObj(wide.getTclObj()), 0);
    EXPECT_EQ(TclObject::_GetDoubleFromDoubleObj(dbl.getTclObj()), 2.5);
    EXPECT_EQ(TclObject::_GetLDoubleFromLDoubleObj(TclObject(0.5L).getTclObj()), 0.5L);
    // Out of range floating values saturate rather than being undefined.
    TclObject huge(1e30);
    // 1e30 is far above INT_MAX and stops there. In the same way -4.0 stops at 0, the lowest
    // unsigned value.
    EXPECT_EQ(TclObject::_GetIntFromFloatingPointObj(huge.getTclObj()), INT_MAX);
    EXPECT_EQ(TclObject::_GetWideUIntFromFloatingPointObj(TclObject(-4.0).getTclObj()), 0u);
}

TEST_F(TclObjectTest, OwnTypesMakeTheirTextLazilyAndDuplicate) {
    ASSERT_NE(TclObject::getWideIntType(), nullptr);
    EXPECT_STREQ(TclObject::getWideIntType()->name, "wideInt");
    EXPECT_EQ(Tcl_GetObjType("wideInt"), TclObject::getWideIntType());
    // Registered on first use: ask for it before looking it up (the order in
    // which one comparison evaluates its operands differs between compilers).
    const Tcl_ObjType* ldoubleType = TclObject::getLDoubleType();
    EXPECT_EQ(Tcl_GetObjType("ldouble"), ldoubleType);

    TclObject wide(TclObject::_NewWideIntObj(-9000000000LL));
    // A null bytes pointer means that no text exists yet; the read on the next line creates it.
    EXPECT_EQ(wide.getTclObj()->bytes, nullptr);
    EXPECT_EQ(text(wide), "-9000000000");
    // The text made above is now stored in the object, so the setter has to discard it. Otherwise
    // the next read would still show -9000000000.
    TclObject::_SetWideIntToWideIntObj(wide.getTclObj(), 12);
    EXPECT_EQ(text(wide), "12");

    // The product is about 1e600, beyond the range of a double. The expected text therefore relies
    // on a platform whose long double has a wider exponent range.
    TclObject ld(TclObject::_NewLDoubleObj(1e300L * 1e300L));
    EXPECT_EQ(text(ld), "1e+600");
    TclObject::_SetLDoubleToLDoubleObj(ld.getTclObj(), 0.5L);
    EXPECT_EQ(text(ld), "0.5");

    // The source holds both a text and a number at this point. Checking the type name shows that
    // the duplicate keeps the number form and is not a text that would be parsed again.
    TclObject copy(Tcl_DuplicateObj(wide.getTclObj()));
    EXPECT_EQ(typeName(copy), "wideInt");
    EXPECT_EQ(copy.getLongLong(0), 12);
    TclObject ldCopy(Tcl_DuplicateObj(ld.getTclObj()));
    EXPECT_EQ(typeName(ldCopy), "ldouble");
    EXPECT_EQ(ldCopy.getLDouble(0), 0.5L);
}

TEST_F(TclObjectTest, OwnTypesConvertFromText) {
    TclObject number("0x20");
    // Conversion through Tcl's general entry point uses the parser of the registered type, so the
    // hexadecimal 0x20 becomes 32.
    ASSERT_EQ(Tcl_ConvertToType(interp, number.getTclObj(), TclObject::getWideIntType()), TCL_OK);
    EXPECT_EQ(typeName(number), "wideInt");
    EXPECT_EQ(number.getLongLong(0), 32);

    TclObject bad("nope");
    // A failed conversion leaves its message in the interpreter and the value as it was, still
    // without a type.
    EXPECT_EQ(Tcl_ConvertToType(interp, bad.getTclObj(), TclObject::getLDoubleType()), TCL_ERROR);
    EXPECT_EQ(result(), "expected ldouble but got nope");
    EXPECT_EQ(typeName(bad), "");

    TclObject real("1.25");
    ASSERT_EQ(Tcl_ConvertToType(interp, real.getTclObj(), TclObject::getLDoubleType()), TCL_OK);
    EXPECT_EQ(real.getLDouble(0), 1.25L);
}

// Tcl does not know the program's "wideInt": its commands read the value
// through its text and convert it.
TEST_F(TclObjectTest, TclCommandsShimmerTheOwnWideInt) {
    TclObject(5000000000LL).setValueToVariable("w");
    // expr reads the variable without storing to it, so incr still starts from 5000000000. The
    // lindex check then sees the incremented value.
    EXPECT_EQ(run("expr {$w * 2}"), "10000000000");
    EXPECT_EQ(run("incr w"), "5000000001");
    EXPECT_EQ(run("lindex [list $w] 0"), "5000000001");
}

TEST_F(TclObjectTest, ComparisonIsByText) {
    TclObject null, empty(""), a("a"), b("b"), one("1"), oneDotZero("1.0"), x1("x"), x2("x");
    EXPECT_EQ(TclObject::compareValues(null.getTclObj(), null.getTclObj()), 0);
    // Null sorts just before the empty text, and the exact values -1 and 1 are expected for that
    // pair. For two real texts only the sign is checked.
    EXPECT_EQ(TclObject::compareValues(null.getTclObj(), empty.getTclObj()), -1);
    EXPECT_EQ(TclObject::compareValues(empty.getTclObj(), null.getTclObj()), 1);
    EXPECT_LT(TclObject::compareValues(a.getTclObj(), b.getTclObj()), 0);
    EXPECT_GT(TclObject::compareValues(b.getTclObj(), a.getTclObj()), 0);
    EXPECT_TRUE(TclObject::areValuesEqual(x1.getTclObj(), x2.getTclObj()));
    EXPECT_FALSE(TclObject::areValuesEqual(one.getTclObj(), oneDotZero.getTclObj()));
    EXPECT_FALSE(TclObject::areValuesEqual(null.getTclObj(), empty.getTclObj()));
    EXPECT_TRUE(TclObject::areValuesEqual(null.getTclObj(), null.getTclObj()));
    // An integer object and a text object are equal when their texts match, whatever their types
    // are. "1" and "1.0" differ above for the same reason, although they are the same number.
    EXPECT_TRUE(TclObject(1) == TclObject("1"));
}

}  // namespace
}  // namespace tcl_test
