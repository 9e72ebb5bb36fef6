// The two read policies of the value accessors, the layout values of the
// SystemC classes read without SystemC, and the byte views through which
// objects of the simulated program are read.
//
// The simulated program is a 32-bit little-endian program: pointers, `long`
// and `unsigned long` are 4 bytes, `long double` 12 (the x87 extended value
// in its first 10 bytes). Nothing here lays a host struct over its bytes:
// every member is taken at its byte offset with an explicit width
// (LightObject), so the host's widths and padding never matter.
//
// Read policies (classes of static members only):
//   trace::Access  code running inside the simulated program (and tests
//                  over its memory mapped at the same addresses): addresses
//                  from Lambda::compute(), bytes read directly at the
//                  32-bit address. An address of 1023 or less is never
//                  read: the bad-address report instead.
//   watch::Access  the debugger side: addresses from Lambda::computeInGDB(),
//                  bytes copied through the hooks readMemory and
//                  readStringWithLimit, which the evaluating side installs
//                  (WatchEvaluator.h). No address check: a hook answers for
//                  what it cannot read by throwing an Exception.
//
// The bad-address report (badAddress) is CExceptionHandler::throwCException:
// a jump back to the armed guard, else the Exception "Unhandled C
// Exception". It is also the answer to an object whose own counts or sizes
// are inconsistent, and to a layout value that makes no sense (a size of 0
// or above LightObject::maxSize, an offset outside the object): such an
// object is not initialised or the address is wrong.
//
// Layout values (SystemCFriend): process-wide, 0 until the evaluating side
// sets them for the simulated program's SystemC build; `size` is an object's
// byte size, every `..._shift` a member's byte offset in it, except
// `runnable_field_size` (a byte size) and the two addresses of
// `pelmar_sc_portability_helper`. They are plain values; whoever knows the
// build sets them (from a types database, or by hand in tests).
//
// Main thread only (the layout values and hooks are set before reading and
// only read afterwards).
#ifndef ACCESS_LIGHT_H
#define ACCESS_LIGHT_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "lambda/Lambda.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace access {

// The bad-address report; never returns.
[[noreturn]] void badAddress();

// Little-endian loads from bytes of the simulated program.
inline uint32_t loadWord(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t loadWord64(const unsigned char* p) {
    return uint64_t(loadWord(p)) | uint64_t(loadWord(p + 4)) << 32;
}

namespace light {

struct SystemCFriend {
    // clang-format off
    struct sc_bit_helper     { static int32_t m_val_shift, size; };
    struct sc_logic_helper   { static int32_t m_val_shift, size; };
    struct sc_int_helper     { static int32_t m_len_shift, m_val_shift, size; };
    struct sc_uint_helper    { static int32_t m_len_shift, m_val_shift, size; };
    struct sc_bv_helper      { static int32_t m_size_shift, m_len_shift, m_data_shift, size; };
    struct sc_lv_helper      { static int32_t m_size_shift, m_len_shift, m_data_shift, m_ctrl_shift, size; };
    struct sc_signed_helper  { static int32_t digit_shift, ndigits_shift, sgn_shift, nbits_shift, size; };
    struct sc_unsigned_helper { static int32_t digit_shift, ndigits_shift, nbits_shift, size; };
    struct sc_bigint_helper  { static int32_t digit_shift, ndigits_shift, sgn_shift, nbits_shift, size; };
    struct sc_biguint_helper { static int32_t digit_shift, ndigits_shift, nbits_shift, size; };
    struct sc_fifo_helper    { static int32_t size, m_num_readable_shift, m_num_read_shift; };
    struct sc_process_b_helper {
        static int32_t m_name_shift, entry_fn_shift, host_field_shift, runnable_field_shift,
            runnable_field_size;
    };
    struct sc_thread_process_helper { static int32_t m_cor_shift; };
    struct sc_cor_qt_helper  { static int32_t m_sp_shift; };
    struct pelmar_sc_portability_helper { static int32_t pprocess_wrapper, pcurrent_delta; };
    // clang-format on

    // Sets every value to 0 (the state of a program that has not set them).
    static void reset();
    // Sets one value by its qualified name ("sc_bv_helper::m_size_shift");
    // false for a name that is not a layout value.
    static bool set(const char* name, int32_t value);
    // The names of all values, in the order of the table above, ending
    // with null.
    static const char* const* names();
    // The value of a name; false when there is none.
    static bool get(const char* name, int32_t* value);
};

// The limit of texts read on the trace side: 256 unless a scope binds
// another; below 1, texts are not cut.
extern _jyx_telva_utl::LocalVariable<int32_t> stringLimit;

}  // namespace light

namespace trace {

struct Access {
    // Null inside the simulated program, where every mapped byte is the
    // program's own. A process that maps a memory image of the program by
    // whole pages around the image's ranges (v2_trace_probe) sets it to
    // answer how many bytes from `address` on the image holds (0 for
    // none): copy, checkRange and readString then take only those, and a
    // read beside a range is the bad-address report.
    static uint32_t (*heldFrom)(uint32_t address);

    // (Inline: they are the recorder's hot path, one read per traced value.)
    // Fails with the bad-address report for an address of 1023 or less.
    static void checkPointer(uint32_t address) {
        if (address <= 1023) badAddress();
    }
    // The lambda's address (compute()), checked.
    static uint32_t address(const lambda::Lambda* lambda) {
        if (lambda == nullptr) badAddress();
        const uint32_t address = lambda->compute();
        checkPointer(address);
        return address;
    }
    // Copies `size` bytes at the (checked) address.
    static void copy(uint32_t address, uint32_t size, void* destination) {
        checkPointer(address);
        if (heldFrom != nullptr && heldFrom(address) < size) badAddress();
        std::memcpy(destination, reinterpret_cast<const void*>(uintptr_t(address)), size);
    }
    // The bad-address report unless the `size` bytes at the (checked)
    // address can be read (a guarded probe of every page; copy's own fault
    // would leave what the caller allocated before it behind).
    static void checkRange(uint32_t address, uint32_t size);
    // The NUL-terminated text at the (checked) address, cut at `limit`
    // characters when the limit is 1 or more.
    static _jyx_telva_utl::String readString(uint32_t address, int32_t limit);
    // The limit of character pointers: the current light::stringLimit.
    static int32_t textLimit() { return light::stringLimit; }
    // The limit of whole texts (sc_string): none.
    static int32_t wholeTextLimit() { return 0; }
};

}  // namespace trace

namespace watch {

struct Access {
    // The hooks; null until the evaluating side sets them.
    static void (*readMemory)(uint32_t address, uint32_t size, void* destination);
    static _jyx_telva_utl::String (*readStringWithLimit)(uint32_t address, uint32_t limit);
    // Kept for the evaluating sides; no accessor calls them.
    static void (*assign_ullong_ex)(uint32_t address, unsigned long long value);
    static void (*assign_ulong_ex)(uint32_t address, uint32_t value);

    // The lambda's address (computeInGDB()); the bad-address report without
    // a lambda.
    static uint32_t address(const lambda::Lambda* lambda);
    static void checkPointer(uint32_t) {}
    static void checkRange(uint32_t, uint32_t) {}
    // Through readMemory; an Exception "No memory reader is installed" when
    // the hook is not set.
    static void copy(uint32_t address, uint32_t size, void* destination);
    // Through readStringWithLimit (the same Exception without the hook).
    static _jyx_telva_utl::String readString(uint32_t address, int32_t limit);
    // Character pointers always ask for at most 256 characters.
    static int32_t textLimit() { return 256; }
    static int32_t wholeTextLimit() { return 256; }
};

}  // namespace watch

// The bytes of one object of the simulated program, copied whole into a
// buffer of its layout size (at most maxSize bytes), its members read at
// their byte offsets. A size of 0 or above maxSize, and a member outside
// the object, is the bad-address report.
class LightObject {
  public:
    // Room for the largest object read whole: sc_fifo<int> is 328 bytes
    // in SystemC 2.3.4.
    enum { maxSize = 1024 };

    template <class Policy>
    static LightObject read(uint32_t address, int32_t size) {
        LightObject object(size);
        Policy::copy(address, uint32_t(size), object.bytes);
        return object;
    }

    int32_t getSize() const { return size; }
    uint8_t byte(int32_t offset) const { return *at(offset, 1); }
    uint32_t word(int32_t offset) const { return loadWord(at(offset, 4)); }
    int32_t signedWord(int32_t offset) const { return int32_t(word(offset)); }
    uint64_t word64(int32_t offset) const { return loadWord64(at(offset, 8)); }
    // `width` bytes (at most 4) at the offset, zero-extended.
    uint32_t field(int32_t offset, int32_t width) const;

  private:
    explicit LightObject(int32_t size);
    const unsigned char* at(int32_t offset, int32_t width) const;

    int32_t size;
    unsigned char bytes[maxSize];
};

// Words of the simulated program read as one array (digits, bit-vector
// words, the `v` of AC types). The count must be checked by the caller
// before (it bounds the copy).
class TargetWords {
  public:
    template <class Policy>
    static TargetWords read(uint32_t address, uint32_t count) {
        // Checked before anything is allocated: a trace-side read that
        // fails jumps back to the recorder's guard, past this frame.
        Policy::checkPointer(address);
        if (count > 0) Policy::checkRange(address, 4 * count);
        TargetWords words;
        words.values.resize(count);
        if (count > 0) Policy::copy(address, 4 * count, words.values.data());
        return words;
    }
    uint32_t operator[](uint32_t i) const { return values[i]; }
    uint32_t size() const { return uint32_t(values.size()); }
    const uint32_t* data() const { return values.data(); }

  private:
    std::vector<uint32_t> values;  // little-endian host: the target's words as they are
};

namespace light {

// The run-state records of processes and events: nine and three 32-bit
// words of the simulated program, each an address there (their meaning is
// in Watch.cc, valueText).
// A process's current stack as the simulated program reports it: two words.
struct CurrentStackInfo {
    enum { words = 2, bytes = 8 };
    uint32_t word[words];
};
struct ProcessRunningData {
    enum { words = 9, bytes = 36 };
    uint32_t word[words];
};
struct EventRunningData {
    enum { words = 3, bytes = 12 };
    uint32_t word[words];
};

}  // namespace light

}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_LIGHT_H
