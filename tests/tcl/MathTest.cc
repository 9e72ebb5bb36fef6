// Numbers over the numeric Tcl types and the MATH_ command family.
#include <string>

#include "support/TclTestSupport.h"
#include "utl/Exception.h"

namespace tcl_test {
namespace {

using _jyx_telva_utl::Exception;

// A MATH_ script, its completion code, result text and result type.
struct CommandCase {
    // Handed to Tcl_EvalEx with length -1, so it must end in a NUL; it is also printed as the
    // label of a failing row.
    const char* script;
    int code;
    const char* result;
    const char* type;  // null: not checked
};

// Each test gets the MATH_ commands registered afresh by SetUp; tests then go either through
// scripts (checkCommands) or directly to the TclObject methods.
class MathTest : public TclTest {
  protected:
    // The base set-up goes first, because commands can only be registered once there is an
    // interpreter to hold them.
    void SetUp() override {
        TclTest::SetUp();
        TclObject::createStandardCommands();
    }

    // The command's completion code, result text and the Tcl type of the
    // result object.
    struct Outcome {
        int code;
        std::string result;
        std::string type;
    };
    // Evaluates at global level and copies text and type name into strings, because the result
    // object belongs to the interpreter and the next evaluation may replace it.
    Outcome evaluate(const char* script) {
        int code = Tcl_EvalEx(interp, script, -1, TCL_EVAL_GLOBAL);
        Tcl_Obj* result = Tcl_GetObjResult(interp);
        // A plain text has no type pointer in Tcl; it is given as "", so a row could ask for an
        // untyped result with "" while null skips the check.
        std::string type = result->typePtr != nullptr ? result->typePtr->name : "";
        return {code, Tcl_GetString(result), type};
    }

    // Takes the half-open range [begin, end). The EXPECT macros do not stop the loop, so one run
    // shows every failing row, each named by its script.
    void checkCommands(const CommandCase* begin, const CommandCase* end) {
        for (const CommandCase* c = begin; c != end; ++c) {
            Outcome outcome = evaluate(c->script);
            EXPECT_EQ(outcome.code, c->code) << c->script;
            EXPECT_EQ(outcome.result, c->result) << c->script;
            // Without this guard a null type would be compared with a std::string as if it were
            // text, which is undefined behaviour.
            if (c->type != nullptr) {
                EXPECT_EQ(outcome.type, c->type) << c->script;
            }
        }
    }
};

TEST_F(MathTest, CommandsTable) {
    // Integer results are expected to wrap in 64 bits: 2^62 * 4 is 2^64, which leaves 0, and the
    // largest value plus 1 gives the smallest. A leading zero means octal, so 010 + 1 is 9.
    // Integer division drops the fraction towards zero (-7 / 2 is -3), and only an integer
    // division by zero is an error: 7.0 / 0 is inf. In the comparisons, 10 < 9 is 0 because both
    // are numbers (as text it would be 1), and nan differs even from itself.
    const CommandCase cases[] = {
        // Folding: none, one (unchanged, even when no number), several.
        {"MATH_PLUS", TCL_OK, "0", "int"},
        {"MATH_TIMES", TCL_OK, "1", "int"},
        {"MATH_MUL 2 3 4", TCL_OK, "24", "wideInt"},
        {"MATH_PLUS abc", TCL_OK, "abc", nullptr},
        {"MATH_PLUS 1 2", TCL_OK, "3", "wideInt"},
        {"MATH_PLUS 1 2.5", TCL_OK, "3.5", "ldouble"},
        {"MATH_PLUS 0x10 1", TCL_OK, "17", "wideInt"},
        {"MATH_PLUS 010 1", TCL_OK, "9", "wideInt"},
        {"MATH_PLUS { 7 } 1", TCL_OK, "8", "wideInt"},
        {"MATH_PLUS 9223372036854775807 1", TCL_OK, "-9223372036854775808", "wideInt"},
        {"MATH_TIMES 4611686018427387904 4", TCL_OK, "0", "wideInt"},
        {"MATH_MINUS 5", TCL_OK, "-5", "wideInt"},
        {"MATH_MINUS 5 7", TCL_OK, "-2", "wideInt"},
        {"MATH_MINUS 1.5 0.25", TCL_OK, "1.25", "ldouble"},
        {"MATH_MINUS", TCL_ERROR, "wrong # of args\n", nullptr},
        {"MATH_MINUS 1 2 3", TCL_ERROR, "wrong # of args\n", nullptr},
        // Division.
        {"MATH_DIV 7 2", TCL_OK, "3", "wideInt"},
        {"MATH_DIV -7 2", TCL_OK, "-3", "wideInt"},
        {"MATH_DIV 7 0", TCL_ERROR, "Division by zero.\n", nullptr},
        {"MATH_DIV 7.0 0", TCL_OK, "inf", "ldouble"},
        {"MATH_DIV 7.0 2", TCL_OK, "3.5", "ldouble"},
        {"MATH_DIV -9223372036854775808 -1", TCL_OK, "-9223372036854775808", "wideInt"},
        {"MATH_DIV 1", TCL_ERROR, "wrong # of args\n", nullptr},
        // Minimum and maximum.
        {"MATH_MINIMUM", TCL_ERROR, "wrong # of args\n", nullptr},
        {"MATH_MAXIMUM", TCL_ERROR, "wrong # of args\n", nullptr},
        {"MATH_MIN xyz", TCL_OK, "xyz", nullptr},
        {"MATH_MAXIMUM 3 5 2", TCL_OK, "5", "wideInt"},
        {"MATH_MIN 3 5 2", TCL_OK, "2", "wideInt"},
        {"MATH_MAX 2.5 1", TCL_OK, "2.5", "ldouble"},
        // abs and floor.
        {"MATH_ABS -4", TCL_OK, "4", "wideInt"},
        {"MATH_ABS -2.5", TCL_OK, "2.5", "ldouble"},
        {"MATH_ABS -9223372036854775808", TCL_OK, "-9223372036854775808", "wideInt"},
        {"MATH_FLOOR -1.5", TCL_OK, "-1", "wideInt"},
        {"MATH_FLOOR 2.75", TCL_OK, "2", "wideInt"},
        {"MATH_FLOOR 1e300", TCL_OK, "9223372036854775807", "wideInt"},
        {"MATH_ABS", TCL_ERROR, "wrong # of args\n", nullptr},
        // Comparisons: numeric when both are numbers, else by text.
        {"MATH_LESS abc abd", TCL_OK, "1", nullptr},
        {"MATH_LT 10 9", TCL_OK, "0", nullptr},
        {"MATH_LESS 9 10", TCL_OK, "1", nullptr},
        {"MATH_LESS 9 abc", TCL_OK, "1", nullptr},
        {"MATH_EQUAL 1 1.0", TCL_OK, "1", nullptr},
        {"MATH_EQUAL 1 01", TCL_OK, "1", nullptr},
        {"MATH_EQ abc abc", TCL_OK, "1", nullptr},
        {"MATH_NE 1 2", TCL_OK, "1", nullptr},
        {"MATH_GREATER 3 2", TCL_OK, "1", nullptr},
        {"MATH_GT 2 3", TCL_OK, "0", nullptr},
        {"MATH_LE 2 2", TCL_OK, "1", nullptr},
        {"MATH_GE 2 2.5", TCL_OK, "0", nullptr},
        {"MATH_GREATER_OR_EQUAL 3 2", TCL_OK, "1", nullptr},
        {"MATH_EQUAL nan nan", TCL_OK, "0", nullptr},
        {"MATH_NOT_EQUAL nan nan", TCL_OK, "1", nullptr},
        {"MATH_LESS_OR_EQUAL nan 1", TCL_OK, "0", nullptr},
        {"MATH_EQUAL 1", TCL_ERROR, "wrong # of args\n", nullptr},
        // Conversions.
        {"MATH_TO_DOUBLE 3", TCL_OK, "3.0", "double"},
        {"MATH_LDOUBLE 1.5", TCL_OK, "1.5", "ldouble"},
        {"MATH_TO_INTEGRAL 42", TCL_OK, "42", "wideInt"},
        {"MATH_LONG_LONG 0x20", TCL_OK, "32", "wideInt"},
        {"MATH_INTEGRAL abc", TCL_ERROR, "expected integer but got abc\n", nullptr},
        {"MATH_IS_NUMBER 12abc", TCL_OK, "0", nullptr},
        {"MATH_IS_NUMBER { 12 }", TCL_OK, "1", nullptr},
        {"MATH_IS_NUMBER {}", TCL_OK, "0", nullptr},
        {"MATH_IS_LDOUBLE 1e400", TCL_OK, "1", nullptr},
        {"MATH_IS_NUMBER .5", TCL_OK, "1", nullptr},
        // Strict operations on what is no number.
        {"MATH_PLUS 1 abc", TCL_ERROR, "Cannot convert abc to numeric.\n", nullptr},
        {"MATH_PLUS abc 1", TCL_ERROR, "Cannot convert abc to numeric.\n", nullptr},
        {"MATH_TIMES 2 {}", TCL_ERROR, "Cannot convert an empty string to numeric.\n", nullptr},
        {"MATH_FLOOR 1.5x", TCL_ERROR, "Cannot convert 1.5x to numeric.\n", nullptr},
    };
    // The bounds come from the array itself, so rows can be added or removed without keeping a
    // count.
    checkCommands(std::begin(cases), std::end(cases));
}

// Texts of 2^63 .. 2^64-1 are no signed integers: they are converted once,
// to a floating value, or compared as such; nothing converts them again and
// again.
TEST_F(MathTest, UnsignedRangeTakesTheFloatingPath) {
    // 2^63 is 9223372036854775808, one more than the largest signed 64-bit value. The floating
    // results print six significant digits, so the added 1 does not show in 9.22337e+18. Comparing
    // 2^64-1 with 1 is checked both ways round: wrapped to a signed value it would be -1, and the
    // first comparison would give 1. Likewise -(2^64-1) wrapped to 64 bits would be 1 instead of
    // -1.84467e+19.
    const CommandCase cases[] = {
        {"MATH_PLUS 9223372036854775808 1", TCL_OK, "9.22337e+18", "ldouble"},
        {"MATH_ABS 18446744073709551615", TCL_OK, "1.84467e+19", "ldouble"},
        {"MATH_FLOOR 18446744073709551615", TCL_OK, "9223372036854775807", "wideInt"},
        {"MATH_LESS 18446744073709551615 1", TCL_OK, "0", nullptr},
        {"MATH_LESS 1 18446744073709551615", TCL_OK, "1", nullptr},
        {"MATH_IS_NUMBER 18446744073709551615", TCL_OK, "0", nullptr},
        {"MATH_DIV 18446744073709551615 0", TCL_OK, "inf", "ldouble"},
        // A negative text is not read as its unsigned two's complement.
        {"MATH_PLUS -18446744073709551615 0", TCL_OK, "-1.84467e+19", "ldouble"},
        {"MATH_PLUS 18446744073709551616 0", TCL_OK, "1.84467e+19", "ldouble"},
    };
    checkCommands(std::begin(cases), std::end(cases));
}

TEST_F(MathTest, ToNumericReadsTheNarrowestFittingType) {
    // Here the type is checked for every row, with "" meaning that the object still has no Tcl
    // type after the call.
    struct Case {
        const char* text;
        const char* type;  // "" for a plain text
        // The text after conversion, which can differ from the source: 1e3 comes back as 1000.0
        // and 017 as 15.
        const char* printed;
    };
    // The rows go from int through double to ldouble. 08 is not valid octal, so it is read as the
    // double 8.0; 1e400 is beyond the range of a double, so it needs the long double. 2^63 fits
    // none of the integer forms and is expected to stay a plain text, with no exception even
    // though the call is strict.
    const Case cases[] = {
        {"12", "int", "12"},
        {" 12 ", "int", "12"},
        {"-0x1f", "int", "-31"},
        {"017", "int", "15"},
        {"2.5", "double", "2.5"},
        {"1e3", "double", "1000.0"},
        {"08", "double", "8.0"},
        {"1e400", "ldouble", "1e+400"},
        {"9223372036854775808", "", "9223372036854775808"},
    };
    for (const Case& c : cases) {
        TclObject number = TclObject(c.text).toNumeric(true);
        EXPECT_EQ(typeName(number), c.type) << c.text;
        EXPECT_EQ(text(number), c.printed) << c.text;
    }
    // Already numeric: the very same value.
    TclObject integer(7L);
    // Compares the object pointers, not the values: a conversion that made an equal copy would
    // fail here.
    EXPECT_EQ(integer.toNumeric(true).getTclObj(), integer.getTclObj());
    // Not strict, no number is the null value.
    EXPECT_TRUE(TclObject("12abc").toNumeric(false).isNull());
    // The null value is treated like a text that is no number: null when not strict, an exception
    // when strict, as the next block checks.
    EXPECT_TRUE(TclObject().toNumeric(false).isNull());
    try {
        TclObject().toNumeric(true);
        ADD_FAILURE() << "the null value converted";
    } catch (Exception* e) {
        // The exception is thrown and caught as a pointer, and its text ends in a newline, as do
        // the error results in the command table.
        EXPECT_STREQ(e->toString().c_str(), "Cannot convert an empty string to numeric.\n");
    }
}

// The second argument false selects the non-strict form. The operand that is no number is tried on
// the left, on the right and as the null value, since each must give null instead of throwing.
TEST_F(MathTest, NotStrictOperationsGiveNullAndComparisonsNeverThrow) {
    TclObject word("abc");
    TclObject one(1);
    EXPECT_TRUE(word.plus(one, false).isNull());
    EXPECT_TRUE(one.minus(word, false).isNull());
    EXPECT_TRUE(word.abs(false).isNull());
    EXPECT_TRUE(word.floor(false).isNull());
    EXPECT_TRUE(TclObject().times(one, false).isNull());
    // A zero divisor gives the dividend when not strict.
    EXPECT_EQ(text(TclObject(7).div(TclObject(0), false)), "7");
    // floor of an integer is that very value.
    TclObject five(5L);
    // Same object pointer again, so no new object is made when there is nothing to round.
    EXPECT_EQ(five.floor(true).getTclObj(), five.getTclObj());
    // The null value sorts before every text and equals only itself.
    EXPECT_EQ(text(TclObject().math_less(word)), "1");
    EXPECT_EQ(text(TclObject().math_equal(TclObject())), "1");
    EXPECT_EQ(text(TclObject().math_not_equal(word)), "1");
}

TEST_F(MathTest, CreateStandardCommandsSetsLetterMu) {
    EXPECT_EQ(run("set ::LETTER_MU"), "u");
    // The count is exact over all names starting with MATH_, aliases such as MATH_LT and MATH_LESS
    // included, so adding or removing one command name means changing this number.
    EXPECT_EQ(run("llength [info commands MATH_*]"), "33");
}

}  // namespace
}  // namespace tcl_test
