// Shared fixture of the value-access tests: a memory image made by hand,
// mapped below 2 GiB so that its 32-bit addresses are host addresses (the
// trace policy reads them in place), the watch policy's hooks over the
// same image (directly, or through a test-side "gdb_read_mem" command as
// the evaluator uses), a layout of the SystemC classes of our own, and a
// fresh Tcl interpreter per test.
#ifndef TESTS_ACCESS_ACCESSTESTSUPPORT_H
#define TESTS_ACCESS_ACCESSTESTSUPPORT_H

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "access/Light.h"
#include "access/Watch.h"
#include "access/WatchEvaluator.h"
#include "access/WatchFactory.h"
#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "support/TclTestSupport.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace access_test {

using namespace _jyx_telva_v2::access;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::lambda::FixedPointerLambda;
using _jyx_telva_v2::lambda::Lambda;

// Bytes at fixed low addresses; everything outside [base, base + used) is
// "unmapped" for the hooks.
class Image {
  public:
    enum : uint32_t { capacity = 1u << 20 };

    Image() {
        void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("no low memory for the image");
        memory = static_cast<unsigned char*>(p);
        base = uint32_t(uintptr_t(p));
    }
    ~Image() { munmap(memory, capacity); }

    // `n` zeroed bytes, 8-aligned; their address.
    uint32_t alloc(uint32_t n) {
        used = (used + 7) & ~7u;
        uint32_t address = base + used;
        used += n;
        if (used > capacity) throw std::runtime_error("image full");
        return address;
    }
    unsigned char* at(uint32_t address) { return memory + (address - base); }
    void put8(uint32_t a, uint8_t v) { *at(a) = v; }
    void put32(uint32_t a, uint32_t v) { std::memcpy(at(a), &v, 4); }
    void put64(uint32_t a, uint64_t v) { std::memcpy(at(a), &v, 8); }
    uint32_t text(const char* s) {
        uint32_t a = alloc(uint32_t(std::strlen(s)) + 1);
        std::memcpy(at(a), s, std::strlen(s) + 1);
        return a;
    }
    uint32_t words(std::initializer_list<uint32_t> values) {
        uint32_t a = alloc(4 * uint32_t(values.size()));
        uint32_t k = 0;
        for (uint32_t v : values) put32(a + 4 * k++, v);
        return a;
    }
    bool contains(uint32_t address, uint32_t size) const {
        return address >= base && uint64_t(address) + size <= uint64_t(base) + used;
    }
    // Bytes at the very end of what is mapped (for texts without NUL).
    uint32_t tail(const char* bytes, uint32_t n) {
        uint32_t a = base + used;
        used += n;
        std::memcpy(at(a), bytes, n);
        return a;
    }
    uint32_t end() const { return base + used; }

    static Image* current;

    uint32_t base;
    uint32_t used = 0;
    unsigned char* memory;
};

inline Image* Image::current = nullptr;

// The watch hooks straight over the image.
inline void imageReadMemory(uint32_t address, uint32_t size, void* destination) {
    if (!Image::current->contains(address, size)) {
        Exception::throwExceptionFormat("Cannot access memory at address 0x%x", address);
    }
    std::memcpy(destination, Image::current->at(address), size);
}
inline String imageReadString(uint32_t address, uint32_t limit) {
    std::string text;
    for (uint32_t a = address; text.size() < limit; ++a) {
        if (!Image::current->contains(a, 1)) {
            Exception::throwExceptionFormat("Cannot access memory at address 0x%x", a);
        }
        char c = char(*Image::current->at(a));
        if (c == '\0') break;
        text.push_back(c);
    }
    return String(text.c_str());
}

// The layout of our test classes (not SystemC's): every helper's offsets.
inline void setTestLayout(uint32_t currentDelta) {
    using F = light::SystemCFriend;
    F::reset();
    const struct {
        const char* name;
        int32_t value;
    } values[] = {
        {"sc_bit_helper::m_val_shift", 4},
        {"sc_bit_helper::size", 8},
        {"sc_logic_helper::m_val_shift", 4},
        {"sc_logic_helper::size", 8},
        {"sc_int_helper::m_len_shift", 16},
        {"sc_int_helper::m_val_shift", 8},
        {"sc_int_helper::size", 24},
        {"sc_uint_helper::m_len_shift", 16},
        {"sc_uint_helper::m_val_shift", 8},
        {"sc_uint_helper::size", 24},
        {"sc_bv_helper::m_len_shift", 4},
        {"sc_bv_helper::m_size_shift", 8},
        {"sc_bv_helper::m_data_shift", 12},
        {"sc_bv_helper::size", 16},
        {"sc_lv_helper::m_len_shift", 4},
        {"sc_lv_helper::m_size_shift", 8},
        {"sc_lv_helper::m_data_shift", 12},
        {"sc_lv_helper::m_ctrl_shift", 16},
        {"sc_lv_helper::size", 20},
        {"sc_signed_helper::sgn_shift", 4},
        {"sc_signed_helper::nbits_shift", 8},
        {"sc_signed_helper::ndigits_shift", 12},
        {"sc_signed_helper::digit_shift", 16},
        {"sc_signed_helper::size", 20},
        {"sc_bigint_helper::sgn_shift", 4},
        {"sc_bigint_helper::nbits_shift", 8},
        {"sc_bigint_helper::ndigits_shift", 12},
        {"sc_bigint_helper::digit_shift", 16},
        {"sc_bigint_helper::size", 20},
        {"sc_unsigned_helper::nbits_shift", 8},
        {"sc_unsigned_helper::ndigits_shift", 12},
        {"sc_unsigned_helper::digit_shift", 16},
        {"sc_unsigned_helper::size", 20},
        {"sc_biguint_helper::nbits_shift", 8},
        {"sc_biguint_helper::ndigits_shift", 12},
        {"sc_biguint_helper::digit_shift", 16},
        {"sc_biguint_helper::size", 20},
        {"sc_fifo_helper::size", 40},
        {"sc_fifo_helper::m_num_readable_shift", 28},
        {"sc_fifo_helper::m_num_read_shift", 32},
        {"sc_process_b_helper::runnable_field_size", 4},
    };
    for (const auto& v : values) ASSERT_TRUE(F::set(v.name, v.value)) << v.name;
    F::pelmar_sc_portability_helper::pcurrent_delta = int32_t(currentDelta);
}

class AccessTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        TclTest::SetUp();
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
        Image::current = &image;
        currentDelta = image.alloc(8);
        setTestLayout(currentDelta);
        useDirectHooks();
        watch::registerWatchTemplates();
        // The tests' stand-ins of the debugger's commands (the DWARF
        // expressions of member paths), then "gdb_read_mem" over the image,
        // for the evaluator's own hooks.
        const char* source = std::getenv("V2_TEST_SOURCE_DIR");
        ASSERT_NE(nullptr, source);
        std::string standIn = std::string("source ") + source + "/tests/debuggee/gdb_stand_in.tcl";
        ASSERT_EQ(TCL_OK, Tcl_Eval(interp, standIn.c_str())) << Tcl_GetStringResult(interp);
        TclObject::createCommand("gdb_read_mem", [this](const TclObject& words) {
            uint32_t address = uint32_t(words.getElement(0).getLong_ex());
            uint32_t count = uint32_t(words.getElement(1).getLong_ex());
            if (!image.contains(address, count)) {
                Exception::throwExceptionFormat("Cannot access memory at address 0x%x", address);
            }
            return TclObject(_jyx_telva_utl::ByteBlock(image.at(address), count));
        });
    }
    void TearDown() override {
        held.clear();
        watch::Access::readMemory = nullptr;
        watch::Access::readStringWithLimit = nullptr;
        light::SystemCFriend::reset();
        Image::current = nullptr;
        EXPECT_TRUE(_jyx_telva_object::Finalizer::run());
        TclTest::TearDown();
    }

    void useDirectHooks() {
        watch::Access::readMemory = imageReadMemory;
        watch::Access::readStringWithLimit = imageReadString;
    }

    // Objects of the test layout in the image: an sc_int/sc_uint, a vector
    // (sc_bv, or sc_lv with `control`), a big number of 30-bit digits.
    uint32_t scInt(int32_t length, uint64_t value) {
        uint32_t a = image.alloc(24);
        image.put64(a + 8, value);
        image.put32(a + 16, uint32_t(length));
        return a;
    }
    uint32_t vector(int32_t bits, int32_t words, uint32_t data, uint32_t control = 0) {
        uint32_t a = image.alloc(20);
        image.put32(a + 4, uint32_t(bits));
        image.put32(a + 8, uint32_t(words));
        image.put32(a + 12, data);
        image.put32(a + 16, control);
        return a;
    }
    uint32_t big(int32_t sign, int32_t nbits, std::initializer_list<uint32_t> digits) {
        uint32_t d = image.words(digits);
        uint32_t a = image.alloc(20);
        image.put32(a + 4, uint32_t(sign));
        image.put32(a + 8, uint32_t(nbits));
        image.put32(a + 12, uint32_t(digits.size()));
        image.put32(a + 16, d);
        return a;
    }

    const Lambda* at(uint32_t address) {
        const Lambda* l = new FixedPointerLambda(address);
        held.push_back(_jyx_telva_object::ConstObjRef<_jyx_telva_object::Object>(l));
        return l;
    }
    template <class T>
    T* keep(T* object) {
        held.push_back(_jyx_telva_object::ConstObjRef<_jyx_telva_object::Object>(object));
        return object;
    }

    // The text of a watch, or "<" message ">" when it throws.
    static std::string textOf(const watch::Watch* w) {
        try {
            String s = w->getStringValue();
            return s.isNull() ? "" : s.c_str();
        } catch (Exception* e) {
            return "<" + std::string(e->front().c_str()) + ">";
        }
    }

    Image image;
    uint32_t currentDelta = 0;
    std::vector<_jyx_telva_object::ConstObjRef<_jyx_telva_object::Object>> held;
};

}  // namespace access_test

#endif  // TESTS_ACCESS_ACCESSTESTSUPPORT_H
