// The Tcl wire form of address expressions: the words each kind writes,
// shared sub-expressions, every kind through serialize and restore, and
// hostile lists on the reading side.
#include <map>
#include <typeinfo>

#include "LambdaTestSupport.h"
#include "lambda/LambdaTemplates.h"
#include "tcl/Serializer.h"
#include "tcl/StringsCacheTestSupport.h"

namespace lambda_test {
namespace {

using _jyx_telva_tcl::utl::Deserializer;
using _jyx_telva_tcl::utl::Serializer;
using _jyx_telva_utl::String;

using Strings = tcl_test::StringsCache;

// Checks the Tcl list text that address expressions are written to and rebuilt from. An expression
// goes through a Serializer to a list of its object number, type code, sub-expressions and plain
// fields, and a Deserializer turns such a list back into an object. Both sides work from the
// fixture's one strings cache, so a type code written by one means the same type to the other. The
// tests pin the type names and the exact words, then check sharing and full round trips, and end
// with damaged lists that must give null or an expression whose evaluation ends.
class LambdaWireTest : public LambdaTest {
  protected:
    // The base fixture is set up first, then the templates are registered, so both are in place
    // before a test body writes or restores anything.
    void SetUp() override {
        LambdaTest::SetUp();
        registerLambdaTemplates();
    }
    // Each call uses a new Serializer, so numbering starts again at 1 and the same expression
    // gives the same words however often it is written. The serializer's result is a list of
    // entries; the one expression written here is element 0.
    TclObject write(const Lambda* lambda) {
        Serializer out(strings);
        out.serialize(lambda);
        return out.getResult().getElement(0);
    }
    // The characters are copied into the returned std::string before the temporary TclObject is
    // destroyed at the end of the statement.
    std::string text(const Lambda* lambda) { return write(lambda).getString(); }
    // A new Deserializer per call means that a number in the entry can refer only to objects of
    // that same entry. The result is null when nothing was rebuilt or when the object is not a
    // Lambda, so callers test it before use.
    const Lambda* restore(const TclObject& entry) {
        Deserializer in(strings);
        return keep(dynamic_cast<const Lambda*>(in.restore(entry)));
    }
    const Lambda* restoreText(const char* text) { return restore(TclObject(text)); }
    std::string code(const std::type_info& type) { return std::to_string(strings.code(type)); }

    // GoogleTest makes a new fixture object for each test, so the codes belong to one test only.
    // Expected texts therefore ask code() for them instead of spelling out numbers.
    Strings strings;
};

// Pins the mangled names of the Itanium C++ ABI, where each part follows its length: 13 for
// _jyx_telva_v2, 6 for lambda, 18 for FixedPointerLambda. Renaming a class or moving it to another
// namespace fails here.
TEST_F(LambdaWireTest, TypeNames) {
    const struct {
        // A reference, because std::type_info cannot be copied; the objects that typeid yields
        // live until the program ends.
        const std::type_info& type;
        const char* name;
    } names[] = {
        // clang-format off
        {typeid(FixedPointerLambda),             "N13_jyx_telva_v26lambda18FixedPointerLambdaE"},
        {typeid(FrameOffsetLambda),              "N13_jyx_telva_v26lambda17FrameOffsetLambdaE"},
        {typeid(StackOffsetLambda),              "N13_jyx_telva_v26lambda17StackOffsetLambdaE"},
        {typeid(DerefLambda),                    "N13_jyx_telva_v26lambda11DerefLambdaE"},
        {typeid(ShiftLambda),                    "N13_jyx_telva_v26lambda11ShiftLambdaE"},
        {typeid(IndexLambda),                    "N13_jyx_telva_v26lambda11IndexLambdaE"},
        {typeid(DwarfExprLambda),                "N13_jyx_telva_v26lambda15DwarfExprLambdaE"},
        {typeid(LocalVariableLambda),            "N13_jyx_telva_v26lambda19LocalVariableLambdaE"},
        {typeid(StlVectorElementLambda),         "N13_jyx_telva_v26lambda22StlVectorElementLambdaE"},
        {typeid(StlVectorBackwardElementLambda), "N13_jyx_telva_v26lambda30StlVectorBackwardElementLambdaE"},
        {typeid(StlDequeElementLambda),          "N13_jyx_telva_v26lambda21StlDequeElementLambdaE"},
        {typeid(StlDequeBackwardElementLambda),  "N13_jyx_telva_v26lambda29StlDequeBackwardElementLambdaE"},
        {typeid(StlListElementLambda),           "N13_jyx_telva_v26lambda20StlListElementLambdaE"},
        {typeid(StlListBackwardElementLambda),   "N13_jyx_telva_v26lambda28StlListBackwardElementLambdaE"},
        {typeid(ScFifoElementLambda),            "N13_jyx_telva_v26lambda19ScFifoElementLambdaE"},
        {typeid(TlmFifoElementLambda),           "N13_jyx_telva_v26lambda20TlmFifoElementLambdaE"},
        {typeid(SignalValueLambda),              "N13_jyx_telva_v26lambda17SignalValueLambdaE"},
        // clang-format on
    };
    for (const auto& n : names) EXPECT_STREQ(n.name, n.type.name());
}

TEST_F(LambdaWireTest, TheWordsOfEachKind) {
    // Numbers are given from the outside in: the dereference is 1, the shift 2, the fixed pointer
    // 3. A nested expression is a braced list in its parent's words, and the shift's own 8 comes
    // after it.
    const Lambda* chain = keep(new DerefLambda(new ShiftLambda(new FixedPointerLambda(4096), 8)));
    EXPECT_EQ("1 " + code(typeid(DerefLambda)) + " {2 " + code(typeid(ShiftLambda)) + " {3 " +
                  code(typeid(FixedPointerLambda)) + " 4096} 8}",
              text(chain));

    const std::string fixed = code(typeid(FixedPointerLambda));
    EXPECT_EQ("1 " + code(typeid(FrameOffsetLambda)) + " -4",
              text(keep(new FrameOffsetLambda(-4))));
    EXPECT_EQ("1 " + fixed + " 4294967295", text(keep(new FixedPointerLambda(0xffffffff))))
        << "unsigned words stay positive";
    // The null sub-expression is written as an empty list. The block goes out as its characters,
    // not as digits: 0x23 is the character # and 0x10 a control character.
    EXPECT_EQ("1 " + code(typeid(DwarfExprLambda)) + " {} #\x10",
              text(keep(new DwarfExprLambda(nullptr, block({0x23, 0x10})))));
    EXPECT_EQ("1 " + code(typeid(IndexLambda)) + " {2 " + fixed + " 16} {} -4",
              text(keep(new IndexLambda(new FixedPointerLambda(16), nullptr, -4))));
    // The tlm_fifo puts its four sub-expressions first.
    EXPECT_EQ("1 " + code(typeid(TlmFifoElementLambda)) + " {2 " + fixed + " 1} {3 " + fixed +
                  " 2} {4 " + fixed + " 3} {5 " + fixed + " 4} 12 7",
              text(keep(new TlmFifoElementLambda(
                  new FixedPointerLambda(1), new FixedPointerLambda(2), 12, 7,
                  new FixedPointerLambda(3), new FixedPointerLambda(4)))));
    // The sc_fifo's refreshed words are not written.
    EXPECT_EQ("1 " + code(typeid(ScFifoElementLambda)) + " {2 " + fixed + " 1} {} 4 {} {} 16 3 16",
              text(keep(new ScFifoElementLambda(new FixedPointerLambda(1), nullptr, 4, nullptr,
                                                nullptr, 16, 3, 16))));
    // A backward kind writes its forward twin's words under its own name.
    const Lambda* s = keep(new FixedPointerLambda(0x100));
    // Both fixed pointers hold 0x100, yet they are written in full as 2 and 3: sharing goes by
    // object, not by equal value.
    EXPECT_EQ(
        "1 " + code(typeid(StlVectorBackwardElementLambda)) + " {2 " + fixed + " 256} {3 " + fixed +
            " 256} 4 2",
        text(keep(new StlVectorBackwardElementLambda(s, new FixedPointerLambda(0x100), 4, 2))));
}

TEST_F(LambdaWireTest, SharedSubExpressionsStayShared) {
    const Lambda* shared = keep(new DerefLambda(new FixedPointerLambda(0x2000)));
    const Lambda* both = keep(new IndexLambda(shared, shared, 4));
    // The first use writes object 2 in full, with 0x2000 as 8192 inside it; the second use is the
    // bare number 2. The last word, 4, is the index expression's own field.
    EXPECT_EQ("1 " + code(typeid(IndexLambda)) + " {2 " + code(typeid(DerefLambda)) + " {3 " +
                  code(typeid(FixedPointerLambda)) + " 8192}} 2 4",
              text(both));
    auto restored = dynamic_cast<const IndexLambda*>(restore(write(both)));
    ASSERT_NE(nullptr, restored);
    // Compares pointers: the bare 2 has to resolve to the object already rebuilt, not to an equal
    // copy.
    EXPECT_EQ(restored->getLambda(), restored->getIndexLambda());
    EXPECT_TRUE(restored->equals(both));

    // The very same sub-expression also where equality asks for identity.
    const Lambda* local =
        keep(new LocalVariableLambda(shared, shared, 1, block({0x9c}), block({0x91, 0x00}), 2, 3));
    auto restoredLocal = dynamic_cast<const LocalVariableLambda*>(restore(write(local)));
    ASSERT_NE(nullptr, restoredLocal);
    EXPECT_EQ(restoredLocal->getStackLambda(), restoredLocal->getFrameProviderLambda());
}

// Every kind goes out and comes back as the same kind writing the same
// words.
TEST_F(LambdaWireTest, EveryKindSurvivesTheRoundTrip) {
    const Lambda* a = keep(new FixedPointerLambda(0x1000));
    const Lambda* b = keep(new DerefLambda(new FixedPointerLambda(0x2000)));
    // The checks after the loop pick entries 8 and 17 by position, so new expressions belong at
    // the end. The values include edge cases: addresses with the top bit set, empty blocks, and
    // blocks holding zero bytes, which must not cut the text short.
    const Lambda* all[] = {
        a,
        keep(new FixedPointerLambda(0x80000000)),
        keep(new FrameOffsetLambda(-20)),
        keep(new StackOffsetLambda(0x100, block({0x9c}), block({0x91, 0x74}))),
        keep(new StackOffsetLambda(0xffffffff, ByteBlock(), ByteBlock())),
        b,
        keep(new ShiftLambda(b, -8)),
        keep(new IndexLambda(a, b, 12)),
        keep(new DwarfExprLambda(nullptr, block({0x03, 0x00, 0x80, 0x04, 0x08}))),
        keep(new DwarfExprLambda(a, block({0x12, 0x06, 0x3c, 0x1c, 0x06, 0x22}))),
        keep(new LocalVariableLambda(a, b, 0x10, block({0x75, 0x08}), block({0x00, 1, 2}),
                                     0x8049000, 0x8049100)),
        keep(new StlVectorElementLambda(a, b, 12, 3)),
        keep(new StlVectorBackwardElementLambda(a, b, 12, 3)),
        keep(new StlDequeElementLambda(a, b, 200, 4)),
        keep(new StlDequeBackwardElementLambda(a, b, 200, 4)),
        keep(new StlListElementLambda(a, 9)),
        keep(new StlListBackwardElementLambda(b, 0)),
        keep(new ScFifoElementLambda(a, b, 4, a, b, 8, 2, 8)),
        keep(new TlmFifoElementLambda(a, b, 16, 1, b, a)),
        keep(new SignalValueLambda(a, keep(new ShiftLambda(a, 8)), keep(new ShiftLambda(a, 9)))),
    };
    for (const Lambda* original : all) {
        TclObject written = write(original);
        const Lambda* back = restore(written);
        ASSERT_NE(nullptr, back) << written.getString();
        EXPECT_EQ(typeid(*original), typeid(*back)) << written.getString();
        // Writing the rebuilt expression again compares every written field at once, including
        // those for which this test calls no getter.
        EXPECT_EQ(std::string(written.getString()), text(back));
        // Two truth values are compared, so the check works both ways: hashes must match for the
        // other kinds and must differ for a LocalVariableLambda. Both objects exist at this
        // moment, so their addresses cannot coincide.
        EXPECT_EQ(original->hashCode() == back->hashCode(),
                  dynamic_cast<const LocalVariableLambda*>(original) == nullptr)
            << "hashes match except where they take object addresses: " << written.getString();
    }
    auto fifo = dynamic_cast<const ScFifoElementLambda*>(restore(write(all[17])));
    ASSERT_NE(nullptr, fifo);
    EXPECT_TRUE(fifo->isEmptyArray()) << "empty until its first evaluation";
    auto global = dynamic_cast<const DwarfExprLambda*>(restore(write(all[8])));
    ASSERT_NE(nullptr, global);
    EXPECT_EQ(nullptr, global->getLambda());
    // Byte 0x03 is DWARF's DW_OP_addr, followed by a little-endian address: 00 80 04 08 reads as
    // 0x08048000. The zero byte right after the operator must survive the text form.
    EXPECT_EQ(0x08048000u, global->compute());
}

// Damaged lists on the reading side: nothing throws, nothing crashes, and
// what is rebuilt can be evaluated (under the guard) without harm.
TEST_F(LambdaWireTest, HostileListsRestoreSafely) {
    const std::string fixed = code(typeid(FixedPointerLambda));
    const std::string deref = code(typeid(DerefLambda));
    const std::string index = code(typeid(IndexLambda));
    const std::string tlm = code(typeid(TlmFifoElementLambda));
    const std::string sc = code(typeid(ScFifoElementLambda));
    const std::string list = code(typeid(StlListElementLambda));
    const std::string dwarf = code(typeid(DwarfExprLambda));
    // Besides missing and superfluous words, some entries refer to themselves: in the dereference
    // entry ending in a bare 1, the sub-expression is the entry's own number, and {2} inside
    // object 2 does the same one level down. Followed blindly, such a reference would never end.
    const std::string cases[] = {
        "",
        "{}",
        "0",
        "1",
        "1 999",
        "1 " + fixed,
        "1 " + fixed + " notanumber",
        "1 " + fixed + " {1 2 3}",
        "1 " + fixed + " 1.5",
        "x " + fixed + " 4",
        "-1 " + fixed + " 4",
        "1 " + deref,
        "1 " + deref + " {}",
        "1 " + deref + " 1",
        "1 " + deref + " {1}",
        "1 " + deref + " {2}",
        "1 " + deref + " {2 " + deref + " {1}}",
        "1 " + deref + " {2 " + deref + " {2}}",
        "1 " + deref + " {{{{}}}}",
        "1 " + deref + " \"{unbalanced\"",
        "1 " + deref + " {unbalanced",
        "1 " + index + " {2 " + fixed + " 8} {2} notanumber",
        "1 " + index + " {2 " + fixed + " 8} {2 " + fixed + " 9} 4 extra words",
        "1 " + tlm + " {} {} {} {} {} {}",
        "1 " + tlm,
        "1 " + sc + " {2 " + fixed + " 8}",
        "1 " + sc + " {2 " + fixed + " 8} {3 " + fixed + " 12} 4 {} {} -1 -1 -1",
        "1 " + list + " {2 " + fixed + " 0} 99999999999999999999",
        "1 " + dwarf + " {} {}",
        "1 " + dwarf + " {2 " + dwarf + " {} \x06} \x06",
    };
    // The loop expects no particular result; the test passes this part by getting through it. Null
    // is an accepted answer, and whatever was rebuilt is evaluated, hashed and written again.
    for (const std::string& c : cases) {
        const Lambda* restored = restoreText(c.c_str());
        if (restored == nullptr) continue;
        // In memory under the guard, and through a debugger that has none
        // of the commands: every way of evaluating ends.
        restored->computeAndCheckCException(0xdead);
        thrownText([&] { restored->computeInGDB(); });
        restored->hashCode();
        text(restored);
    }

    // A word missing, malformed or too many rebuilds the expression as null
    // (the watch holding it is then malformed): numbers are decimal digits
    // (a leading 0 is decimal), a sign only where the field is signed, and
    // the value fits the 32-bit field. Nothing is evaluated.
    const std::string shift = code(typeid(ShiftLambda));
    // When rebuilt is false the address is only a filler and is not compared.
    struct Case {
        std::string entry;
        bool rebuilt;
        uint32_t address;  // of a FixedPointerLambda, or a ShiftLambda's offset
    };
    // The rows sit on the limits: 4294967295 is the largest 32-bit value and 4294967296 the first
    // that does not fit, while a signed offset stops at 2147483647. 0100 must give 100, where
    // octal reading would give 64. The braces around the exec text make it a single word, which
    // has to be refused as a number.
    const Case numbers[] = {
        {"1 " + fixed + " 4096", true, 4096},
        {"1 " + fixed + " 0100", true, 100},
        {"1 " + fixed + " 4294967295", true, 0xffffffffu},
        {"1 " + fixed + " 0", true, 0},
        {"1 " + fixed + " 4294967296", false, 0},
        {"1 " + fixed + " 99999999999999999999", false, 0},
        {"1 " + fixed + " -1", false, 0},
        {"1 " + fixed + " 0x40", false, 0},
        {"1 " + fixed + " {[exec touch X]}", false, 0},
        {"1 " + fixed + " { 5}", false, 0},
        {"1 " + fixed + " {}", false, 0},
        {"1 " + fixed, false, 0},
        {"1 " + fixed + " 4 5", false, 0},
        {"1 " + shift + " {} -2147483648", true, 0x80000000u},
        {"1 " + shift + " {} 2147483648", false, 0},
        {"1 " + shift + " {} -", false, 0},
        {"1 " + tlm + " {} {} {} {} five 2", false, 0},
        {"1 " + deref, false, 0},
    };
    for (const Case& c : numbers) {
        const Lambda* restored = restoreText(c.entry.c_str());
        EXPECT_EQ(c.rebuilt, restored != nullptr) << c.entry;
        // After a mismatch there is no meaningful value to compare, so only the expectation above
        // reports it.
        if (restored == nullptr || !c.rebuilt) continue;
        // The value is checked only for the two kinds handled here; a row that rebuilds another
        // kind needs its own branch.
        if (auto fixedPointer = dynamic_cast<const FixedPointerLambda*>(restored)) {
            EXPECT_EQ(c.address, fixedPointer->getAddress()) << c.entry;
        } else if (auto shifted = dynamic_cast<const ShiftLambda*>(restored)) {
            // The table keeps the offset as its bit pattern: 0x80000000 converts to -2147483648,
            // the value in the entry.
            EXPECT_EQ(int32_t(c.address), shifted->getOffset()) << c.entry;
        }
    }
    // An empty sub-expression is a null one, not a malformed entry.
    auto missing = dynamic_cast<const DerefLambda*>(restoreText(("1 " + deref + " {}").c_str()));
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(nullptr, missing->getLambda());
    // With no sub-expression there is no address to compute, so the caller's fallback value comes
    // back.
    EXPECT_EQ(0x77u, missing->computeAndCheckCException(0x77));
    EXPECT_EQ(nullptr, restoreText("1 999 4")) << "an unknown type code";
}

}  // namespace
}  // namespace lambda_test
