// The data field of a TLM generic payload: its memory access creator, the
// watch and trace widths its length field chooses, the socket's bus width,
// and the bytes it shows from memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>

#include "access/AccessTestSupport.h"
#include "access/SpecialAccessCreator.h"
#include "access/SpecialWatches.h"
#include "access/trace/SpecialTraces.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"

namespace code_test {
namespace {

using namespace systemc;
namespace w = access::watch;
namespace t = access::trace;

// Gives the tests a set of payload classes and one route to the creator under test. Each test
// names a payload by its mangled type name, creatorOf puts an "m_data" field handle below a handle
// for that payload, and the field itself decides which creator it makes. The parent therefore has
// to carry the payload's type, since the length field is a sibling of "m_data" and not part of it.
class PayloadFieldTest : public CodeHandleTest {
  protected:
    // The base set-up has to run first, because the types are added to its builder. The members
    // sit at the same offsets in each class, data pointer at 12 and length at 16, and the last
    // test writes its memory image to match.
    void SetUp() override {
        CodeHandleTest::SetUp();
        b->pointer("Ph", "h");
        // Payloads whose length field has 4, 1, 2, 8 and 16 bytes, one
        // without a length, and a class with the same members that is no
        // payload.
        const struct {
            const char* name;
            const char* length;
        } payloads[] = {{"N3tlm19tlm_generic_payloadE", "j"}, {"N2p119tlm_generic_payloadE", "h"},
                        {"N2p219tlm_generic_payloadE", "t"},  {"N2p319tlm_generic_payloadE", "y"},
                        {"N2p419tlm_generic_payloadE", "o"},  {"N5other7PayloadE", "j"}};
        // The mangled names differ only in their namespace: "N2p119tlm_generic_payloadE" reads as
        // p1::tlm_generic_payload, with 19 as the length of the class name. All rows share one
        // demangled name, even "N5other7PayloadE", so that name alone can't make a class a
        // payload.
        for (auto p : payloads) {
            b->compound(Type::kClass, p.name, "tlm_generic_payload", 40)
                .field("m_address", "y", 0)
                .field("m_data", "Ph", 12)
                .field("m_length", p.length, 16)
                .done();
        }
        // Has a payload's name but no length, so only the missing field can be the reason for a
        // plain creator.
        b->compound(Type::kClass, "N2p519tlm_generic_payloadE", "tlm_generic_payload", 40)
            .field("m_data", "Ph", 12)
            .done();
    }

    // The creator of the "m_data" field of a payload of type `typeName` at
    // `address`, under a parent handle that is the payload.
    ObjRef<AccessCreator> creatorOf(const char* typeName, uint32_t address = 0x1000) {
        ConstObjRef<LambdaAndType> payloadPath(path(typeName, address));
        const Parent* payload = top(typeName, "trans");
        (void)payload;
        const Parent* holder = own(new Parent(nullptr, "trans", payloadPath));
        // With the default address the field's path is 0x1000 + 12 = 0x100c.
        ConstObjRef<LambdaAndType> data(payloadPath->accessField("m_data"));
        const Handle* field = own(new Plain<FieldHandle>(data, holder, String("m_data"), data));
        return ObjRef<AccessCreator>(field->createAccessCreator());
    }
};

TEST_F(PayloadFieldTest, TheLengthWidthChoosesTheWatchAndTrace) {
    struct Case {
        const char* payload;
        std::function<bool(w::Watch*)> watchIs;
        std::function<bool(t::Trace*)> traceIs;
    };
    // The probe is a null pointer that only carries a type into the generic lambda and is never
    // dereferenced. The returned check has one signature for all widths, so the different template
    // instances fit in one table.
    auto watchOf = [](auto* probe) {
        using W = std::remove_pointer_t<decltype(probe)>;
        return [](w::Watch* watch) { return dynamic_cast<W*>(watch) != nullptr; };
    };
    auto traceOf = [](auto* probe) {
        using T = std::remove_pointer_t<decltype(probe)>;
        return [](t::Trace* trace) { return dynamic_cast<T*>(trace) != nullptr; };
    };
    const Case cases[] = {
        {"N3tlm19tlm_generic_payloadE", watchOf((w::MemoryWatch<unsigned int>*)nullptr),
         traceOf((t::MemoryTrace<unsigned int>*)nullptr)},
        {"N2p119tlm_generic_payloadE", watchOf((w::MemoryWatch<unsigned char>*)nullptr),
         traceOf((t::MemoryTrace<unsigned char>*)nullptr)},
        {"N2p219tlm_generic_payloadE", watchOf((w::MemoryWatch<unsigned short>*)nullptr),
         traceOf((t::MemoryTrace<unsigned short>*)nullptr)},
        {"N2p319tlm_generic_payloadE", watchOf((w::MemoryWatch<unsigned long long>*)nullptr),
         traceOf((t::MemoryTrace<unsigned long long>*)nullptr)},
        // A length of 16 bytes falls back to the 4-byte forms.
        {"N2p419tlm_generic_payloadE", watchOf((w::MemoryWatch<unsigned int>*)nullptr),
         traceOf((t::MemoryTrace<unsigned int>*)nullptr)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        ObjRef<AccessCreator> creator = creatorOf(c.payload);
        // dynamic_cast needs a raw pointer, so the reference is first converted to one. The
        // assertion ends the test here, before a watch is requested from the wrong kind of
        // creator.
        ASSERT_NE(dynamic_cast<MemoryAccessCreator*>(static_cast<AccessCreator*>(creator)),
                  nullptr);
        EXPECT_TRUE(creator->isSpecialAccess());
        ObjRef<w::Watch> watch(creator->createWatch('h'));
        EXPECT_TRUE(c.watchIs(watch));
        ObjRef<t::Trace> trace(creator->createTrace());
        EXPECT_TRUE(c.traceIs(trace));
    }
    // No payload, or no length: the plain creator.
    for (const char* plain : {"N5other7PayloadE", "N2p519tlm_generic_payloadE"}) {
        SCOPED_TRACE(plain);
        ObjRef<AccessCreator> creator = creatorOf(plain);
        EXPECT_EQ(dynamic_cast<MemoryAccessCreator*>(static_cast<AccessCreator*>(creator)),
                  nullptr);
        EXPECT_FALSE(creator->isSpecialAccess());
    }
}

TEST_F(PayloadFieldTest, BusWidthFromTheSocketTypeName) {
    struct Case {
        const char* name;
        uint32_t width;
    };
    // clang-format off
    const Case cases[] = {
        {"tlm_target_socket<64, tlm::tlm_base_protocol_types, 1, sc_core::SC_ONE_OR_MORE_BOUND>", 64},
        {"tlm_initiator_socket<32>", 32},
        {"tlm_initiator_socket<BUSWIDTH>", 0},       // no number
        {"tlm_target_socket<-8>", 0},                 // a sign
        {"tlm_target_socket<2147483647>", 2147483647},
        {"tlm_target_socket<2147483648>", 0},         // negative as a signed 32-bit number
        {"tlm_target_socket<4294967328>", 0},         // beyond 32 bits
        {"tlm_target_socket<99999999999999999999999>", 0},  // does not convert
        {"simple_target_socket<Target, 32>", 0},      // neither prefix
        {"tlm_utils::simple_target_socket<Target, 32, tlm::tlm_base_protocol_types>", 0},
        {"", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldHandle::busWidthFromSocketTypeName(String(c.name)), c.width);
    }
    // A default-constructed String is checked apart from the one built from "" in the table.
    EXPECT_EQ(FieldHandle::busWidthFromSocketTypeName(String()), 0u);
}

// Reads a payload with 300 data bytes through the watch, from a memory image that replaces the
// debuggee. The access hooks and the current image are static, so they are set before the watch
// reads and cleared at the end, before the local image goes away.
TEST_F(PayloadFieldTest, ThreeHundredBytesShowTheFirst254) {
    // The debugger's stand-in evaluates the members' DWARF expressions.
    const char* source = std::getenv("V2_TEST_SOURCE_DIR");
    // Appending a null pointer to a std::string is undefined, so the test stops here if the
    // variable is not set.
    ASSERT_NE(nullptr, source);
    std::string standIn = std::string("source ") + source + "/tests/debuggee/gdb_stand_in.tcl";
    ASSERT_EQ(TCL_OK, Tcl_Eval(interp, standIn.c_str())) << Tcl_GetStringResult(interp);
    access_test::Image image;
    access_test::Image::current = &image;
    w::Access::readMemory = access_test::imageReadMemory;
    w::Access::readStringWithLimit = access_test::imageReadString;
    TclObject::createCommand("gdb_read_mem", [&image](const TclObject& words) {
        uint32_t address = uint32_t(words.getElement(0).getLong_ex());
        uint32_t count = uint32_t(words.getElement(1).getLong_ex());
        // A range that is not wholly inside the image raises an error instead of returning bytes
        // from outside it.
        if (!image.contains(address, count))
            _jyx_telva_utl::Exception::throwExceptionFormat("Cannot access memory at address 0x%x",
                                                            address);
        return TclObject(_jyx_telva_utl::ByteBlock(image.at(address), count));
    });
    const uint32_t bytes = image.alloc(300);
    // The factor 7 is odd, so the values modulo 256 don't repeat within 256 bytes, and a shifted
    // or repeated read would change the text.
    for (uint32_t i = 0; i < 300; ++i) image.put8(bytes + i, uint8_t(i * 7));
    const uint32_t payload = image.alloc(40);
    // The pointer and the length go to offsets 12 and 16, as SetUp declares them, each as a 4-byte
    // word.
    image.put32(payload + 12, bytes);
    image.put32(payload + 16, 300);
    ObjRef<AccessCreator> creator = creatorOf("N3tlm19tlm_generic_payloadE", payload);
    ObjRef<w::Watch> watch(creator->createWatch('h'));
    ASSERT_TRUE(watch);
    std::string expected = "0x";
    char two[3];
    for (uint32_t i = 0; i < 254; ++i) {
        // The cast wraps the product to one byte: i = 37 gives 259, which becomes 3 and prints as
        // "03". Without it three digits would be produced, and the buffer holds two and the
        // terminator.
        snprintf(two, sizeof two, "%02x", unsigned(uint8_t(i * 7)));
        expected += two;
    }
    std::string shown;
    // Exceptions are thrown as pointers here. Turning one into text makes the comparison below
    // fail with its message, and the hooks are still reset.
    try {
        shown = str(watch->getStringValue());
    } catch (_jyx_telva_utl::Exception* e) {
        shown = "<" + std::string(e->front().c_str()) + ">";
    }
    EXPECT_EQ(shown, expected);
    // Two characters for "0x" and two for each of the 254 bytes, 510 in all.
    EXPECT_EQ(expected.size(), 2u + 508u);
    w::Access::readMemory = nullptr;
    w::Access::readStringWithLimit = nullptr;
    access_test::Image::current = nullptr;
}

}  // namespace
}  // namespace code_test
