// The register creator's watch and trace per word type: the type of
// "m_mask" chooses one of eight instances (its size, then its signedness),
// the value kind follows it, and a mask of any other size or of no integer
// type gives no watch, no trace and the value kind 0.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "access/RegisterWatch.h"
#include "access/WatchEvaluator.h"
#include "access/trace/RegisterTrace.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/MbRegisterHandle.h"

namespace code_test {
namespace {

using namespace systemc;
namespace w = access::watch;
namespace t = access::trace;

class RegisterAccessTest : public CodeHandleTest {
  protected:
    void SetUp() override {
        CodeHandleTest::SetUp();
        b->builtin(Type::kInt, "s", 2);
        b->builtin(Type::kInt, "x", 8);
        b->compound(Type::kClass, "4Wide", "Wide", 12).done();
        b->compound(Type::kClass, "5Eight", "Eight", 8).done();
        root = top("4Wide");
    }
    // The register handle over a register type whose mask is of type
    // `mask` (its other members as in the fixture's register).
    const Handle* registerWithMask(const char* mask) { return own(makeRegister(mask)); }
    // The same, held by nobody.
    const Handle* makeRegister(const char* mask) {
        const std::string name = std::string("11mb_registerI") + mask + "E";
        b->compound(Type::kClass, name.c_str(), ("mb_register<" + std::string(mask) + ">").c_str(),
                    32)
            .field("m_from", "i", 0)
            .field("m_word", "Pi", 4)
            .field("m_mask", mask, 8)
            .field("m_wordOffset", "y", 24)
            .done();
        ConstObjRef<LambdaAndType> reg(path(name.c_str(), 0x4000));
        return new Leaf<MbRegisterHandle<FieldHandle>>(reg, reg, root, String(mask), reg);
    }

    const Parent* root = nullptr;
};

TEST_F(RegisterAccessTest, TheMaskTypeChoosesTheInstance) {
    struct Case {
        const char* mask;
        const char* watch;  // typeid names; "" for none
        const char* trace;
        uint32_t kind;
        uint32_t width;
    };
    // clang-format off
    const Case cases[] = {
        {"c", typeid(w::MbRegisterWatch<char>).name(),
              typeid(t::MbRegisterTrace<char, int>).name(), 19, 4},
        {"h", typeid(w::MbRegisterWatch<unsigned char>).name(),
              typeid(t::MbRegisterTrace<unsigned char, unsigned int>).name(), 20, 4},
        {"s", typeid(w::MbRegisterWatch<short>).name(),
              typeid(t::MbRegisterTrace<short, int>).name(), 5, 4},
        {"t", typeid(w::MbRegisterWatch<unsigned short>).name(),
              typeid(t::MbRegisterTrace<unsigned short, unsigned int>).name(), 10, 4},
        {"i", typeid(w::MbRegisterWatch<int>).name(),
              typeid(t::MbRegisterTrace<int, int>).name(), 5, 4},
        {"j", typeid(w::MbRegisterWatch<unsigned int>).name(),
              typeid(t::MbRegisterTrace<unsigned int, unsigned int>).name(), 10, 4},
        {"x", typeid(w::MbRegisterWatch<long long>).name(),
              typeid(t::MbRegisterTrace<long long, long long>).name(), 11, 8},
        {"y", typeid(w::MbRegisterWatch<unsigned long long>).name(),
              typeid(t::MbRegisterTrace<unsigned long long, unsigned long long>).name(), 12, 8},
        // No word type: a 16-byte integer, a 12-byte class.
        {"o", "", "", 0, 0},
        {"4Wide", "", "", 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const Handle* h = registerWithMask(c.mask);
        ObjRef<w::Watch> watch(h->createWatch('h'));
        ObjRef<t::Trace> trace(h->createTrace());
        EXPECT_EQ(c.watch, watch == nullptr ? std::string() : typeid(*watch).name());
        EXPECT_EQ(c.trace, trace == nullptr ? std::string() : typeid(*trace).name());
        EXPECT_EQ(c.kind, h->getCscValueKind());
        if (trace != nullptr) {
            EXPECT_EQ(c.width, trace->getDataWidth());
        }
        if (watch != nullptr) {
            // Word size, signedness and the offset not yet computed travel
            // in the serial form.
            w::TypeKeyCache cache;
            _jyx_telva_tcl::utl::Serializer out(cache);
            out.serialize(watch);
            const TclObject entry = out.getResult().getElement(0);
            EXPECT_EQ(std::to_string(c.width == 8 ? 8 : type(c.mask).getTypeSize()),
                      entry.getElement(6).getString());
            EXPECT_STREQ(type(c.mask).isUnsignedTypePointer() ? "1" : "0",
                         entry.getElement(7).getString());
            EXPECT_STREQ("18446744073709551615", entry.getElement(8).getString());
        }
    }
    // An 8-byte class counts by its size, as a signed word.
    ObjRef<w::Watch> eight(registerWithMask("5Eight")->createWatch('d'));
    ASSERT_NE(eight, nullptr);
    EXPECT_STREQ(typeid(w::MbRegisterWatch<long long>).name(), typeid(*eight).name());
}

// The trace needs its handle: once the handle is gone, the creator it made
// gives no trace, while a watch (which reads only its expressions) is still
// made.
TEST_F(RegisterAccessTest, TheTraceNeedsItsHandle) {
    ObjRef<AccessCreator> creator;
    {
        ConstObjRef<Handle> h(makeRegister("j"));
        creator = h->getAccessCreator();
        ObjRef<t::Trace> trace(creator->createTrace());
        EXPECT_NE(trace, nullptr);
    }
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(ObjRef<t::Trace>(creator->createTrace()), nullptr);
    EXPECT_NE(ObjRef<w::Watch>(creator->createWatch('d')), nullptr);
}

}  // namespace
}  // namespace code_test
