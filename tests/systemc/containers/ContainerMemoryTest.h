// The container tests over a design namespace: a module "top" of the class
// Top whose members are containers, laid out in arena memory (addresses
// below 2 GiB, read in place by the address expressions and watches), with
// types made by the record maker in the GNU library's shapes.
//
//   Top (size 200)           offset  type
//     v       vector<S12>    0       flat _M_impl {_M_start, _M_finish, _M_end}
//     vi      vector<int>    12      _M_impl in the base _Vector_base
//     vv      vector<vector<int>>    24
//     bits    vector<bool>   36      _M_impl {_Bit_iterator _M_start, _M_finish
//                                    (their _M_p, _M_offset in a base), _M_end}
//     f       tlm_fifo<int>  56      buffer -> circular_buffer {m_size, m_buf,
//                                    m_ri, m_wi, m_used}; hidden members
//     av      vector<int>[2] 92
//     ab      vector<bool>[2] 116
//     pv      vector<int>*   156
//     ints    int[4]         160
//     broken  vector<bool> without "_M_offset" in its finish  176
//     vb      vector<vector<bool>> 188
#ifndef TESTS_SYSTEMC_CONTAINERS_CONTAINERMEMORYTEST_H
#define TESTS_SYSTEMC_CONTAINERS_CONTAINERMEMORYTEST_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DebuggeeFacts.h"
#include "access/Light.h"
#include "access/Watch.h"
#include "support/ThrownText.h"
#include "systemc/NamespaceTestSupport.h"
#include "types/build/TypesBuilder.h"

namespace container_memory_test {

using namespace systemc_test;
using _jyx_telva_v2::types::build::Bytes;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;

// The word at `offset` of a byte block.
inline uint32_t& word(uint8_t* base, uint32_t offset) {
    return *reinterpret_cast<uint32_t*>(base + offset);
}

class ContainerMemoryTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        ::debuggee::resetArena();
        b.reset(new TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(Type::kInt, "i", 4);
        b->builtin(Type::kInt, "j", 4, true);
        b->builtin(Type::kBool, "b", 1);
        pointerTo("i");
        pointerTo("j");
        b->array("A4_i", "i", 0, 3);
        b->compound(Type::kStruct, "3S12", "S12", 12)
            .field("a", "i", 0)
            .field("b", "i", 4)
            .field("c", "i", 8)
            .done();
        vector("St6vectorI3S12SaIS0_EE", "vector<S12>", "3S12", false);
        vector("St6vectorIiSaIiEE", "vector<int>", "i", true);
        vector("St6vectorIS_IiSaIiEESaIS1_EE", "vector<vector<int>>", "St6vectorIiSaIiEE", false);
        b->compound(Type::kStruct, "St18_Bit_iterator_base", "_Bit_iterator_base", 8)
            .field("_M_p", "Pj", 0)
            .field("_M_offset", "j", 4)
            .done();
        b->compound(Type::kStruct, "St13_Bit_iterator", "_Bit_iterator", 8)
            .base("St18_Bit_iterator_base", Bytes{0x23, 0x00})
            .done();
        b->compound(Type::kStruct, "9NoOffset", "NoOffset", 8).field("_M_p", "Pj", 0).done();
        bitVector("St6vectorIbSaIbEE", "vector<bool>", "St13_Bit_iterator");
        bitVector("St6vectorIbXE", "vector<bool, X>", "9NoOffset");
        vector("St6vectorIS_IbSaIbEESaIS1_EE", "vector<vector<bool>>", "St6vectorIbSaIbEE", false);
        b->compound(Type::kClass, "15circular_bufferIiE", "circular_buffer<int>", 20)
            .field("m_size", "i", 0)
            .field("m_buf", "Pi", 4)
            .field("m_ri", "i", 8)
            .field("m_wi", "i", 12)
            .field("m_used", "i", 16)
            .done();
        b->pointer("P15circular_bufferIiE", "15circular_bufferIiE");
        b->compound(Type::kClass, "8tlm_fifoIiE", "tlm_fifo<int>", 36)
            .field("_vptr.tlm_fifo", "Pi", 0)
            .field("buffer", "P15circular_bufferIiE", 4)
            .field("m_size", "i", 8)
            .field("m_expand", "b", 12)
            .field("m_num_readable", "i", 16)
            .field("m_hqo_x", "i", 20)
            .field("m_data_read_event", "i", 24)
            .field("m_data_written_event", "i", 28)
            .field("m_num_read_no_notify", "i", 32)
            .done();
        b->array("A2_St6vectorIiSaIiEE", "St6vectorIiSaIiEE", 0, 1);
        b->array("A2_St6vectorIbSaIbEE", "St6vectorIbSaIbEE", 0, 1);
        b->compound(Type::kClass, "3Top", "Top", 200)
            .field("v", "St6vectorI3S12SaIS0_EE", 0)
            .field("vi", "St6vectorIiSaIiEE", 12)
            .field("vv", "St6vectorIS_IiSaIiEESaIS1_EE", 24)
            .field("bits", "St6vectorIbSaIbEE", 36)
            .field("f", "8tlm_fifoIiE", 56)
            .field("av", "A2_St6vectorIiSaIiEE", 92)
            .field("ab", "A2_St6vectorIbSaIbEE", 116)
            .field("pv", "PSt6vectorIiSaIiEE", 156)
            .field("ints", "A4_i", 160)
            .field("broken", "St6vectorIbXE", 176)
            .field("vb", "St6vectorIS_IbSaIbEESaIS1_EE", 188)
            .done();
        regions.clear();
        object = allocate(200);
        Tcl_CreateObjCommand(interp, "gdb_read_mem", readMemCommand, &regions, nullptr);
        // The debugger side in this process: memory read in place, and the
        // DWARF expressions of members and objects (DW_OP_addr and
        // DW_OP_plus_uconst are all the record maker and the design give).
        _jyx_telva_v2::access::watch::Access::readMemory = readInPlace;
        ASSERT_EQ(Tcl_Eval(interp, kDwarfStandIn), TCL_OK) << Tcl_GetStringResult(interp);
    }
    // Zeroed arena memory the debugger side may read.
    uint8_t* allocate(uint32_t bytes) {
        uint8_t* p = ::debuggee::arenaAllocate(bytes);
        std::memset(p, 0, bytes);
        regions.push_back({::debuggee::address(p), bytes});
        return p;
    }
    // gdb_read_mem ADDRESS COUNT over the allocated regions; an error
    // elsewhere, as gdb's.
    static int readMemCommand(ClientData data, Tcl_Interp* interp, int objc,
                              Tcl_Obj* const objv[]) {
        const auto* known = static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(data);
        Tcl_WideInt address = 0, count = 0;
        if (objc != 3 || Tcl_GetWideIntFromObj(interp, objv[1], &address) != TCL_OK ||
            Tcl_GetWideIntFromObj(interp, objv[2], &count) != TCL_OK)
            return TCL_ERROR;
        for (const auto& r : *known) {
            if (address >= r.first && address + count <= Tcl_WideInt(r.first) + r.second) {
                Tcl_SetObjResult(
                    interp,
                    Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(uintptr_t(address)),
                                        int(count)));
                return TCL_OK;
            }
        }
        Tcl_SetObjResult(interp, Tcl_NewStringObj("Cannot access memory", -1));
        return TCL_ERROR;
    }
    static void readInPlace(uint32_t address, uint32_t size, void* destination) {
        std::memcpy(destination, reinterpret_cast<const void*>(uintptr_t(address)), size);
    }
    static constexpr const char* kDwarfStandIn = R"(
        namespace eval ::v2 {}
        proc ::v2::compute_dwarf_expr_lambda {initial bytes} {
            binary scan $bytes cu* ops
            set value $initial
            for {set i 0} {$i < [llength $ops]} {} {
                set op [lindex $ops $i]
                incr i
                if {$op == 3} {
                    binary scan [string range $bytes $i [expr {$i + 3}]] iu value
                    incr i 4
                } elseif {$op == 0x23} {
                    set n 0
                    set shift 0
                    while 1 {
                        set byte [lindex $ops $i]
                        incr i
                        set n [expr {$n | (($byte & 0x7f) << $shift)}]
                        incr shift 7
                        if {!($byte & 0x80)} break
                    }
                    set value [expr {($value + $n) & 0xffffffff}]
                } else {
                    error "operation $op"
                }
            }
            return $value
        }
        proc gdb_eval_silent {text format} {
            regexp {\(([0-9]+)\)$} $text - address
            binary scan [gdb_read_mem $address 4] i value
            return $value
        })";
    void TearDown() override {
        _jyx_telva_v2::access::watch::Access::readMemory = nullptr;
        NamespaceTest::TearDown();
        b.reset();
    }

    // A vector type whose _M_impl holds three pointers to `element`, in a
    // base class when `inBase`.
    void vector(const char* tag, const char* name, const char* element, bool inBase) {
        std::string pointer = pointerTo(element);
        std::string impl = std::string("4Impl") + tag;
        b->compound(Type::kStruct, impl.c_str(), impl.c_str(), 12)
            .field("_M_start", pointer.c_str(), 0)
            .field("_M_finish", pointer.c_str(), 4)
            .field("_M_end_of_storage", pointer.c_str(), 8)
            .done();
        if (inBase) {
            std::string base = std::string("4Base") + tag;
            b->compound(Type::kStruct, base.c_str(), base.c_str(), 12)
                .field("_M_impl", impl.c_str(), 0)
                .done();
            b->compound(Type::kClass, tag, name, 12).base(base.c_str(), Bytes{0x23, 0x00}).done();
        } else {
            b->compound(Type::kClass, tag, name, 12).field("_M_impl", impl.c_str(), 0).done();
        }
        pointerTo(tag);
    }
    // The pointer type "P" element, made once.
    std::string pointerTo(const char* element) {
        std::string pointer = std::string("P") + element;
        if (pointers.insert(pointer).second) b->pointer(pointer.c_str(), element);
        return pointer;
    }
    void bitVector(const char* tag, const char* name, const char* finishIterator) {
        std::string impl = std::string("4Impl") + tag;
        b->compound(Type::kStruct, impl.c_str(), impl.c_str(), 20)
            .field("_M_start", "St13_Bit_iterator", 0)
            .field("_M_finish", finishIterator, 8)
            .field("_M_end_of_storage", "Pj", 16)
            .done();
        b->compound(Type::kClass, tag, name, 20).field("_M_impl", impl.c_str(), 0).done();
        pointerTo(tag);
    }

    // The design: module top of class Top at the arena object; a TLM FIFO
    // channel "chan" of `fifoSize` slots at `fifoAt` when given.
    void loadTop(const char* fifoSize = nullptr, uint32_t fifoAt = 0) {
        std::ostringstream d;
        d << "design D\nmodule top top type 3Top addr 0x" << std::hex << at() << "\n";
        if (fifoSize != nullptr)
            d << "prim top.chan chan parent top sub 11 size " << std::dec << fifoSize
              << " type 8tlm_fifoIiE addr 0x" << std::hex << fifoAt << "\n";
        load(d.str());
        memory->setTypesData(b->data());
    }
    uint32_t at(uint32_t offset = 0) const { return ::debuggee::address(object + offset); }
    // The handle a descriptor below top names: "{c v} {c 2}".
    const Handle* under(const std::string& rest) {
        return resolve(("{a Design} {a top} " + rest).c_str());
    }
    // The address an element reads, or "fails".
    static std::string reads(const Handle* h) {
        uint32_t value = 0;
        std::string error =
            testsupport::thrownText([&] { value = h->getAccessPath()->getLambda()->compute(); });
        return error.empty() ? std::to_string(value) : "fails";
    }
    // The text of a watch of `h` in `radix`, "none" without one, "fails"
    // when reading fails.
    static std::string watch(const Handle* h, char radix = 'd') {
        ConstObjRef<_jyx_telva_v2::access::watch::Watch> w(h->createWatch(radix));
        if (!w) return "none";
        std::string value;
        std::string error = testsupport::thrownText([&] { value = text(w->getStringValue()); });
        if (!error.empty() && std::getenv("V2_SHOW_FAILS") != nullptr)
            std::fprintf(stderr, "watch fails: %s\n", error.c_str());
        return error.empty() ? value : "fails";
    }

    std::unique_ptr<TypesBuilder> b;
    std::set<std::string> pointers;
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    uint8_t* object = nullptr;
};

}  // namespace container_memory_test

#endif  // TESTS_SYSTEMC_CONTAINERS_CONTAINERMEMORYTEST_H
