// The SystemC classes' layout values (src/debuggee/SystemCLayout.h) read
// from the SystemC program's types database equal gdb's offsets and sizes
// of the same members (the harness's "layout" and "sizeof" records of mode
// SC), and read through the program's stopped memory they give the values
// gdb printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "DebuggeeFacts.h"
#include "debuggee/SystemCLayout.h"
#include "types/TypesTestSupport.h"
#include "types/real/RealTypesSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::debuggee::readSystemCLayout;
using _jyx_telva_v2::debuggee::SystemCLayout;

// Both sides of a comparison come through this fixture: gdb's numbers from the harness's records,
// and words read from the program's memory. The lookups return a value, so they cannot use gtest's
// fatal checks. They note a failure with ADD_FAILURE and return a negative number, which no offset
// or size can equal.
class SystemCLayoutTest : public TypesTest {
  protected:
    // All helpers draw on this one set of facts, so offsets, addresses and printed values belong
    // to the same stopped run. Asking for it also maps the dumps that wordAt reads.
    static const debuggee::Facts& facts() { return debuggee::Facts::systemc(); }

    // gdb's offset (or size) of the member; -1 when gdb knows none.
    static int32_t gdbOffset(const std::string& cls, const std::string& member,
                             const char* what = "offset") {
        // Linear search in which the first record with this class and member decides. The names
        // must be spelled exactly as the harness writes them, template arguments included.
        for (const debuggee::Record& r : facts().all("layout")) {
            if (r.words.at(1) == cls && r.words.at(2) == member) {
                // An offset of 0 is a valid answer, so a member gdb could not resolve is told
                // apart by the record lacking the field, not by a 0.
                return r.has(what) ? int32_t(r.number(what)) : -1;
            }
        }
        ADD_FAILURE() << "no layout record of " << cls << "::" << member;
        // Kept distinct from -1, so a test expecting "gdb knows none" does not accept a record
        // that was not written at all.
        return -2;
    }
    static int32_t gdbSize(const std::string& cls) {
        for (const debuggee::Record& r : facts().all("sizeof")) {
            // The number is stored under the class name itself: the word after the name is either
            // the size or "none". That is why cls serves as the key here.
            if (r.words.at(1) == cls)
                return r.words.at(2) == "none" ? -1 : int32_t(r.number(cls.c_str()));
        }
        ADD_FAILURE() << "no sizeof record of " << cls;
        return -2;
    }
    // gdb's print of an expression in a format ("print FORMAT EXPRESSION TEXT").
    static std::string gdbPrint(const std::string& format, const std::string& expression) {
        return facts().printed(format, expression);
    }
    // The name is the harness's label for the object, which may be an expression such as
    // "this->fifo" as well as a global's name.
    static uint32_t addressOf(const char* object) {
        return facts().one("object", object).number("address");
    }
    // The address must lie within the mapped dumps, as there is no range check here. The 32-bit
    // address is widened to the host's pointer width first, and memcpy avoids any demand on
    // alignment or on the type stored there.
    static int32_t wordAt(uint32_t address) {
        int32_t value;
        std::memcpy(&value, reinterpret_cast<const void*>(uintptr_t(address)), 4);
        return value;
    }
};

TEST_F(SystemCLayoutTest, EveryValueIsGdbsOffsetOrSizeOfItsMember) {
    const SystemCLayout layout = readSystemCLayout(types_real::importedSystemC().data);
    // One comparison: the value read from the database against gdb's answer for cls and member.
    // The first string just labels failures, and `what` has no effect in rows without a member, as
    // gdbSize does not take it.
    struct Row {
        const char* value;
        int32_t got;
        const char* cls;
        const char* member;  // null: the class's size
        const char* what;
    };
    // Offset rows for the vectors ask for the base class that declares the members, while their
    // size rows name a concrete width such as sc_bv<70>. For sc_bigint and sc_biguint the offsets
    // are checked at width 8 and the size at width 100, although the layout holds one set of
    // values for both.
    const char* bv = "sc_dt::sc_bv_base";
    const char* lv = "sc_dt::sc_lv_base";
    const char* sgn = "sc_dt::sc_signed";
    const char* usg = "sc_dt::sc_unsigned";
    const char* process = "sc_core::sc_process_b";
    // clang-format off
    const Row rows[] = {
        {"sc_bit m_val_shift",       layout.sc_bit_helper.m_val_shift,        "sc_dt::sc_bit",      "m_val",    "offset"},
        {"sc_bit size",              layout.sc_bit_helper.size,               "sc_dt::sc_bit",      nullptr,    nullptr},
        {"sc_logic m_val_shift",     layout.sc_logic_helper.m_val_shift,      "sc_dt::sc_logic",    "m_val",    "offset"},
        {"sc_logic size",            layout.sc_logic_helper.size,             "sc_dt::sc_logic",    nullptr,    nullptr},
        {"sc_int m_len_shift",       layout.sc_int_helper.m_len_shift,        "sc_dt::sc_int_base", "m_len",    "offset"},
        {"sc_int m_val_shift",       layout.sc_int_helper.m_val_shift,        "sc_dt::sc_int_base", "m_val",    "offset"},
        {"sc_int size",              layout.sc_int_helper.size,               "sc_dt::sc_int<5>",   nullptr,    nullptr},
        {"sc_uint m_len_shift",      layout.sc_uint_helper.m_len_shift,       "sc_dt::sc_uint_base","m_len",    "offset"},
        {"sc_uint m_val_shift",      layout.sc_uint_helper.m_val_shift,       "sc_dt::sc_uint_base","m_val",    "offset"},
        {"sc_uint size",             layout.sc_uint_helper.size,              "sc_dt::sc_uint<8>",  nullptr,    nullptr},
        {"sc_bv m_size_shift",       layout.sc_bv_helper.m_size_shift,        bv,                   "m_size",   "offset"},
        {"sc_bv m_len_shift",        layout.sc_bv_helper.m_len_shift,         bv,                   "m_len",    "offset"},
        {"sc_bv m_data_shift",       layout.sc_bv_helper.m_data_shift,        bv,                   "m_data",   "offset"},
        {"sc_bv size",               layout.sc_bv_helper.size,                "sc_dt::sc_bv<70>",   nullptr,    nullptr},
        {"sc_lv m_size_shift",       layout.sc_lv_helper.m_size_shift,        lv,                   "m_size",   "offset"},
        {"sc_lv m_len_shift",        layout.sc_lv_helper.m_len_shift,         lv,                   "m_len",    "offset"},
        {"sc_lv m_data_shift",       layout.sc_lv_helper.m_data_shift,        lv,                   "m_data",   "offset"},
        {"sc_lv m_ctrl_shift",       layout.sc_lv_helper.m_ctrl_shift,        lv,                   "m_ctrl",   "offset"},
        {"sc_lv size",               layout.sc_lv_helper.size,                "sc_dt::sc_lv<70>",   nullptr,    nullptr},
        {"sc_signed digit_shift",    layout.sc_signed_helper.digit_shift,     sgn,                  "digit",    "offset"},
        {"sc_signed ndigits_shift",  layout.sc_signed_helper.ndigits_shift,   sgn,                  "ndigits",  "offset"},
        {"sc_signed sgn_shift",      layout.sc_signed_helper.sgn_shift,       sgn,                  "sgn",      "offset"},
        {"sc_signed nbits_shift",    layout.sc_signed_helper.nbits_shift,     sgn,                  "nbits",    "offset"},
        {"sc_signed size",           layout.sc_signed_helper.size,            sgn,                  nullptr,    nullptr},
        {"sc_unsigned digit_shift",  layout.sc_unsigned_helper.digit_shift,   usg,                  "digit",    "offset"},
        {"sc_unsigned ndigits_shift",layout.sc_unsigned_helper.ndigits_shift, usg,                  "ndigits",  "offset"},
        {"sc_unsigned nbits_shift",  layout.sc_unsigned_helper.nbits_shift,   usg,                  "nbits",    "offset"},
        {"sc_unsigned size",         layout.sc_unsigned_helper.size,          usg,                  nullptr,    nullptr},
        {"sc_bigint digit_shift",    layout.sc_bigint_helper.digit_shift,     "sc_dt::sc_bigint<8>","digit",    "offset"},
        {"sc_bigint ndigits_shift",  layout.sc_bigint_helper.ndigits_shift,   "sc_dt::sc_bigint<8>","ndigits",  "offset"},
        {"sc_bigint sgn_shift",      layout.sc_bigint_helper.sgn_shift,       "sc_dt::sc_bigint<8>","sgn",      "offset"},
        {"sc_bigint nbits_shift",    layout.sc_bigint_helper.nbits_shift,     "sc_dt::sc_bigint<8>","nbits",    "offset"},
        {"sc_bigint size",           layout.sc_bigint_helper.size,            "sc_dt::sc_bigint<100>", nullptr, nullptr},
        {"sc_biguint digit_shift",   layout.sc_biguint_helper.digit_shift,    "sc_dt::sc_biguint<8>","digit",   "offset"},
        {"sc_biguint ndigits_shift", layout.sc_biguint_helper.ndigits_shift,  "sc_dt::sc_biguint<8>","ndigits", "offset"},
        {"sc_biguint nbits_shift",   layout.sc_biguint_helper.nbits_shift,    "sc_dt::sc_biguint<8>","nbits",   "offset"},
        {"sc_biguint size",          layout.sc_biguint_helper.size,           "sc_dt::sc_biguint<100>", nullptr, nullptr},
        {"sc_fifo size",             layout.sc_fifo_helper.size,              "sc_core::sc_fifo<int>", nullptr, nullptr},
        {"sc_fifo m_num_readable_shift", layout.sc_fifo_helper.m_num_readable_shift, "sc_core::sc_fifo<int>", "m_num_readable", "offset"},
        {"sc_fifo m_num_read_shift", layout.sc_fifo_helper.m_num_read_shift,  "sc_core::sc_fifo<int>", "m_num_read", "offset"},
        {"process m_name_shift",     layout.sc_process_b_helper.m_name_shift,     process,          "m_name",   "offset"},
        {"process entry_fn_shift",   layout.sc_process_b_helper.entry_fn_shift,   process,          "m_semantics_method_p", "offset"},
        {"process host_field_shift", layout.sc_process_b_helper.host_field_shift, process,          "m_semantics_host_p",   "offset"},
        {"process runnable_field_shift", layout.sc_process_b_helper.runnable_field_shift, process,  "m_runnable_p", "offset"},
        {"process runnable_field_size",  layout.sc_process_b_helper.runnable_field_size,  process,  "m_runnable_p", "size"},
        {"simcontext m_delta_count_shift", layout.sc_simcontext_helper.m_delta_count_shift, "sc_core::sc_simcontext", "m_delta_count", "offset"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // "sc_lv size" has no member and becomes gdbSize("sc_dt::sc_lv<70>"). "process
        // runnable_field_size" goes through gdbOffset despite being a size, because `what` is
        // "size" there.
        const int32_t want =
            row.member == nullptr ? gdbSize(row.cls) : gdbOffset(row.cls, row.member, row.what);
        // Zero passes, since a first member may lie at offset 0. A negative answer ends the whole
        // test, so the rows after it are not compared.
        ASSERT_GE(want, 0) << row.value << ": gdb knows no " << row.cls;
        // Not fatal, so one run reports every row that differs.
        EXPECT_EQ(want, row.got) << row.value;
    }
    // Not every value is 0 by accident: the sizes and most offsets are not.
    EXPECT_NE(0, layout.sc_lv_helper.m_ctrl_shift);
    // A value whose class is not found stays 0, which would also match a true offset of 0. A
    // nonzero value shows the member was really located.
    EXPECT_NE(0, layout.sc_process_b_helper.runnable_field_shift);
    // The member is a pointer, and the program's addresses are 32 bits wide.
    EXPECT_EQ(4, layout.sc_process_b_helper.runnable_field_size);
}

// Every member gdb shows of the values' classes (the "field" records) has
// the same offset and size in the imported database.
TEST_F(SystemCLayoutTest, TheDatabaseHoldsTheValuesClassesAsGdbShowsThem) {
    // By qualified name without blanks, as the facts write gdb's names.
    std::map<std::string, _jyx_telva_v2::types::TypePointer> classes;
    for (const auto& c : types_real::classesByQualifiedName(types_real::importedSystemC().data)) {
        std::string name = c.first;
        // Turns a name like "sc_fifo<sc_int<8> >" into "sc_fifo<sc_int<8>>". Blanks inside type
        // names go too, so "unsigned int" becomes "unsignedint"; the lookup works because the
        // facts' names are squeezed the same way.
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        // If two names differ only in blanks, emplace keeps the first one met.
        classes.emplace(name, c.second);
    }
    // Counts the fields really compared, so that the loop cannot pass by skipping its records.
    unsigned checked = 0;
    for (const debuggee::Record& r : facts().all("field")) {
        // Records with a nonzero base are neither looked up nor counted.
        if (r.number("base") != 0) continue;
        const std::string what = r.words.at(1) + "::" + r.words.at(2);
        const auto found = classes.find(r.words.at(1));
        // An unknown class fails the test but leaves the remaining records to be checked. The
        // continue is needed because found must not be dereferenced at end().
        if (found == classes.end()) {
            ADD_FAILURE() << "no class " << r.words.at(1);
            continue;
        }
        const auto field = found->second.findOwnField(r.words.at(2).c_str());
        // Fatal, since the location and size below have no meaning for an iterator at its end.
        ASSERT_FALSE(field.atEnd()) << what;
        // With the object placed at address 0, the field's location is its offset.
        EXPECT_EQ(r.number("offset"), field.computeFieldLocation(0)) << what;
        EXPECT_EQ(r.number("size"), field.getFieldByteSize()) << what;
        ++checked;
    }
    // Guards against a facts file whose records are absent or nearly all skipped.
    EXPECT_GE(checked, 40u);
}

// SystemC 2.3.4 installs no header of the thread-process and coroutine
// classes: gdb knows neither, and their values stay 0.
TEST_F(SystemCLayoutTest, ClassesTheProgramCannotDescribeLeaveZero) {
    const SystemCLayout layout = readSystemCLayout(types_real::importedSystemC().data);
    // Requires a record that exists but carries no offset; a record not found would give -2.
    EXPECT_EQ(-1, gdbOffset("sc_core::sc_thread_process", "m_cor_p"));
    EXPECT_EQ(-1, gdbOffset("sc_core::sc_cor_qt", "m_sp"));
    // Here 0 means "not found". The value alone does not tell that from a member at offset 0.
    EXPECT_EQ(0, layout.sc_thread_process_helper.m_cor_shift);
    EXPECT_EQ(0, layout.sc_cor_qt_helper.m_sp_shift);

    // A database without SystemC (the plain fixture) and none at all.
    for (const SystemCLayout& none :
         {readSystemCLayout(types_real::importedO0().data), readSystemCLayout(nullptr)}) {
        // One value from each of four helpers. The same checks run for the null database, so the
        // reader must accept null and return zeros instead of failing.
        EXPECT_EQ(0, none.sc_bv_helper.size);
        EXPECT_EQ(0, none.sc_fifo_helper.m_num_readable_shift);
        EXPECT_EQ(0, none.sc_process_b_helper.runnable_field_size);
        EXPECT_EQ(0, none.sc_simcontext_helper.m_delta_count_shift);
    }
}

// Read in place through the mapped dumps, the layout values reach the words
// gdb printed: a vector's length and word count, a big number's digit count
// and bit count, the fifo's counts, an sc_int's length.
TEST_F(SystemCLayoutTest, TheValuesReadTheStoppedProgramAsGdbDoes) {
    const SystemCLayout layout = readSystemCLayout(types_real::importedSystemC().data);
    // The same member reached in two ways: by object address plus shift, and by gdb evaluating the
    // expression.
    struct Row {
        const char* object;
        int32_t shift;
        const char* expression;
    };
    // clang-format off
    const Row rows[] = {
        {"gBv70",       layout.sc_bv_helper.m_len_shift,          "gBv70.m_len"},
        {"gBv70",       layout.sc_bv_helper.m_size_shift,         "gBv70.m_size"},
        {"gLv4",        layout.sc_lv_helper.m_size_shift,         "gLv4.m_size"},
        {"gLv70",       layout.sc_lv_helper.m_len_shift,          "gLv70.m_len"},
        {"gBigint100",  layout.sc_bigint_helper.ndigits_shift,    "gBigint100.ndigits"},
        {"gBigint8",    layout.sc_bigint_helper.sgn_shift,        "gBigint8.sgn"},
        {"gBiguint100", layout.sc_biguint_helper.nbits_shift,     "gBiguint100.nbits"},
        {"gSigned",     layout.sc_signed_helper.nbits_shift,      "gSigned.nbits"},
        {"gUnsignedBig",layout.sc_unsigned_helper.ndigits_shift,  "gUnsignedBig.ndigits"},
        {"gInt5",       layout.sc_int_helper.m_len_shift,         "gInt5.m_len"},
        {"gUint12",     layout.sc_uint_helper.m_val_shift,        "gUint12.m_val"},
        {"gLogicZ",     layout.sc_logic_helper.m_val_shift,       "gLogicZ.m_val"},
        {"this->fifo",  layout.sc_fifo_helper.m_num_readable_shift, "this->fifo.m_num_readable"},
        {"this->fifo",  layout.sc_fifo_helper.m_num_read_shift,   "this->fifo.m_num_read"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Compared as text: gdb's "d" format and std::to_string both write signed decimal. For a
        // 70-bit vector, m_len reads 70 and m_size 3, the number of 32-bit words that hold it. A
        // 12-bit m_val fits the first word of its 64-bit field on a little-endian machine, so four
        // bytes are enough.
        EXPECT_EQ(gdbPrint("d", row.expression),
                  std::to_string(wordAt(addressOf(row.object) + row.shift)))
            << row.expression;
    }
    // The fill of the fifo: five written, two taken.
    const uint32_t fifo = addressOf("this->fifo");
    // The difference is what SystemC reports as available. Reads within the current delta cycle
    // raise m_num_read and leave m_num_readable alone, giving 5 - 2. The channel's update then
    // folds them in, giving 3 - 0, so the result holds at either moment.
    EXPECT_EQ(3, wordAt(fifo + layout.sc_fifo_helper.m_num_readable_shift) -
                     wordAt(fifo + layout.sc_fifo_helper.m_num_read_shift));
}

}  // namespace
}  // namespace types_test
