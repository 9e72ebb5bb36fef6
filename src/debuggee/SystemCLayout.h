// The sizes and member offsets of the SystemC classes that the value
// decoders read without compiling against SystemC, taken from the types
// database of the simulated program (its debug information, imported by
// v2_types_db). One value per decoder need, grouped by the class they
// describe; the names are the decoders' own.
//
// Where each value comes from (class by its mangled name, member by name;
// a member of a base class is found through the non-virtual bases, its
// offset including the base's):
//
//   helper                      values                 class :: members
//   sc_bit_helper               m_val_shift, size      sc_dt::sc_bit :: m_val
//   sc_logic_helper             m_val_shift, size      sc_dt::sc_logic :: m_val
//   sc_int_helper               m_len_shift,           sc_dt::sc_int_base :: m_len, m_val
//                               m_val_shift, size
//   sc_uint_helper              the same               sc_dt::sc_uint_base
//   sc_bv_helper                m_size_shift,          sc_dt::sc_bv_base :: m_size, m_len,
//                               m_len_shift,           m_data
//                               m_data_shift, size
//   sc_lv_helper                as sc_bv, m_ctrl_shift sc_dt::sc_lv_base (+ m_ctrl)
//   sc_signed_helper            digit_shift,           sc_dt::sc_signed :: digit, ndigits,
//                               ndigits_shift,         sgn, nbits
//                               sgn_shift,
//                               nbits_shift, size
//   sc_unsigned_helper          as signed, no sgn      sc_dt::sc_unsigned
//   sc_bigint_helper            as sc_signed_helper    sc_dt::sc_signed (sc_bigint<W> adds
//                                                      no member: its base's layout)
//   sc_biguint_helper           as sc_unsigned_helper  sc_dt::sc_unsigned (likewise)
//   sc_fifo_helper              size,                  sc_core::sc_fifo<int> ::
//                               m_num_readable_shift,  m_num_readable, m_num_read
//                               m_num_read_shift
//   sc_process_b_helper         m_name_shift,          sc_core::sc_process_b :: m_name (of
//                               entry_fn_shift,        sc_object), m_semantics_method_p,
//                               host_field_shift,      m_semantics_host_p,
//                               runnable_field_shift,  m_runnable_p (its byte size for
//                               runnable_field_size    runnable_field_size)
//   sc_thread_process_helper    m_cor_shift            sc_core::sc_thread_process :: m_cor_p
//   sc_cor_qt_helper            m_sp_shift             sc_core::sc_cor_qt :: m_sp
//   sc_simcontext_helper        m_delta_count_shift    sc_core::sc_simcontext :: m_delta_count
//
// A class or member the database does not hold leaves its values 0:
// SystemC 2.3.4 installs no header of sc_thread_process and sc_cor_qt, so
// a program's debug information never describes them. The kernel's
// addresses (the current delta count, pcurrent_delta, is the simulation
// context's address plus m_delta_count_shift) are not in a types database;
// the side that reads the running program finds them.
#ifndef DEBUGGEE_SYSTEMCLAYOUT_H
#define DEBUGGEE_SYSTEMCLAYOUT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace _jyx_telva_v2 {
namespace types {
class TypesData;
}
namespace debuggee {

struct SystemCLayout {
    struct ValueHelper {
        int32_t m_val_shift = 0;
        int32_t size = 0;
    };
    struct IntHelper {
        int32_t m_len_shift = 0;
        int32_t m_val_shift = 0;
        int32_t size = 0;
    };
    struct VectorHelper {
        int32_t m_size_shift = 0;
        int32_t m_len_shift = 0;
        int32_t m_data_shift = 0;
        int32_t m_ctrl_shift = 0;  // sc_lv only
        int32_t size = 0;
    };
    struct BigHelper {
        int32_t digit_shift = 0;
        int32_t ndigits_shift = 0;
        int32_t sgn_shift = 0;  // the signed classes only
        int32_t nbits_shift = 0;
        int32_t size = 0;
    };
    struct FifoHelper {
        int32_t size = 0;
        int32_t m_num_readable_shift = 0;
        int32_t m_num_read_shift = 0;
    };
    struct ProcessHelper {
        int32_t m_name_shift = 0;
        int32_t entry_fn_shift = 0;
        int32_t host_field_shift = 0;
        int32_t runnable_field_shift = 0;
        int32_t runnable_field_size = 0;
    };

    ValueHelper sc_bit_helper;
    ValueHelper sc_logic_helper;
    IntHelper sc_int_helper;
    IntHelper sc_uint_helper;
    VectorHelper sc_bv_helper;
    VectorHelper sc_lv_helper;
    BigHelper sc_signed_helper;
    BigHelper sc_unsigned_helper;
    BigHelper sc_bigint_helper;
    BigHelper sc_biguint_helper;
    FifoHelper sc_fifo_helper;
    ProcessHelper sc_process_b_helper;
    struct {
        int32_t m_cor_shift = 0;
    } sc_thread_process_helper;
    struct {
        int32_t m_sp_shift = 0;
    } sc_cor_qt_helper;
    struct {
        int32_t m_delta_count_shift = 0;
    } sc_simcontext_helper;
};

// The layout values of the SystemC build that `data` describes (the table
// above). Reads only; a null database gives all 0.
SystemCLayout readSystemCLayout(types::TypesData* data);

// The values as the evaluating sides set them: pairs of the qualified name
// that light::SystemCFriend::set and ::v2::watch_layout take
// ("sc_bv_helper::m_size_shift") and the value, every value of the table
// above except m_delta_count_shift (an offset from which the evaluating
// side works out the address pcurrent_delta).
std::vector<std::pair<std::string, int32_t>> layoutValues(const SystemCLayout& layout);

}  // namespace debuggee
}  // namespace _jyx_telva_v2

#endif  // DEBUGGEE_SYSTEMCLAYOUT_H
