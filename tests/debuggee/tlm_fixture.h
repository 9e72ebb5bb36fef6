// A small TLM-2.0-style header of the fixture program (fixture.cc): the
// generic payload, the phase, the synchronisation enum, the direct-memory
// descriptor and the transport interface class templates of namespace tlm,
// with the time class and the interface base of namespace sc_core and the
// 64-bit type of sc_dt. Minimal declarations written for the tests: enough
// for the compiler to describe the classes, the interface methods'
// signatures and the inheritance through which the types database
// recognises initiator and target methods.
#ifndef TESTS_DEBUGGEE_TLM_FIXTURE_H
#define TESTS_DEBUGGEE_TLM_FIXTURE_H

namespace sc_dt {
typedef unsigned long long uint64;
}  // namespace sc_dt

namespace sc_core {

class sc_time {
  public:
    explicit sc_time(double value = 0) : m_value(value) {}
    double value() const { return m_value; }

  private:
    double m_value;
};

class sc_interface {
  public:
    virtual ~sc_interface() {}
};

}  // namespace sc_core

namespace tlm {

enum tlm_command { TLM_READ_COMMAND, TLM_WRITE_COMMAND, TLM_IGNORE_COMMAND };

struct tlm_generic_payload {
    unsigned long long m_address;
    tlm_command m_command;
    unsigned char* m_data;
    unsigned int m_length;
    struct Extension {
        int id;
    } m_extension;
};

template <unsigned int BUSWIDTH>
struct tlm_base_socket {
    int id;
    unsigned int width() const { return BUSWIDTH; }
};

class tlm_phase {
  public:
    tlm_phase(unsigned int id = 0) : m_id(id) {}
    unsigned int id() const { return m_id; }

  private:
    unsigned int m_id;
};

enum tlm_sync_enum { TLM_ACCEPTED, TLM_UPDATED, TLM_COMPLETED };

class tlm_dmi {
  public:
    unsigned char* m_dmi_ptr = nullptr;
    sc_dt::uint64 m_dmi_start_address = 0;
    sc_dt::uint64 m_dmi_end_address = 0;
};

template <typename TRANS = tlm_generic_payload, typename PHASE = tlm_phase>
class tlm_fw_nonblocking_transport_if : public virtual sc_core::sc_interface {
  public:
    virtual tlm_sync_enum nb_transport_fw(TRANS& trans, PHASE& phase, sc_core::sc_time& t) = 0;
};

template <typename TRANS = tlm_generic_payload, typename PHASE = tlm_phase>
class tlm_bw_nonblocking_transport_if : public virtual sc_core::sc_interface {
  public:
    virtual tlm_sync_enum nb_transport_bw(TRANS& trans, PHASE& phase, sc_core::sc_time& t) = 0;
};

template <typename TRANS = tlm_generic_payload>
class tlm_blocking_transport_if : public virtual sc_core::sc_interface {
  public:
    virtual void b_transport(TRANS& trans, sc_core::sc_time& t) = 0;
};

template <typename TRANS = tlm_generic_payload>
class tlm_fw_direct_mem_if : public virtual sc_core::sc_interface {
  public:
    virtual bool get_direct_mem_ptr(TRANS& trans, tlm_dmi& dmi_data) = 0;
};

class tlm_bw_direct_mem_if : public virtual sc_core::sc_interface {
  public:
    virtual void invalidate_direct_mem_ptr(sc_dt::uint64 start_range, sc_dt::uint64 end_range) = 0;
};

template <typename TRANS = tlm_generic_payload>
class tlm_transport_dbg_if : public virtual sc_core::sc_interface {
  public:
    virtual unsigned int transport_dbg(TRANS& trans) = 0;
};

struct tlm_base_protocol_types {
    typedef tlm_generic_payload tlm_payload_type;
    typedef tlm_phase tlm_phase_type;
};

template <typename TYPES = tlm_base_protocol_types>
class tlm_fw_transport_if
    : public virtual tlm_fw_nonblocking_transport_if<typename TYPES::tlm_payload_type,
                                                     typename TYPES::tlm_phase_type>,
      public virtual tlm_blocking_transport_if<typename TYPES::tlm_payload_type>,
      public virtual tlm_fw_direct_mem_if<typename TYPES::tlm_payload_type>,
      public virtual tlm_transport_dbg_if<typename TYPES::tlm_payload_type> {};

template <typename TYPES = tlm_base_protocol_types>
class tlm_bw_transport_if
    : public virtual tlm_bw_nonblocking_transport_if<typename TYPES::tlm_payload_type,
                                                     typename TYPES::tlm_phase_type>,
      public virtual tlm_bw_direct_mem_if {};

}  // namespace tlm

#endif  // TESTS_DEBUGGEE_TLM_FIXTURE_H
