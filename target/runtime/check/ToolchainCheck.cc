// Built by the run-time library's rules (../CMakeLists.txt) and run under
// qemu-i386 by the test runtime.toolchain: SystemC and its TLM-2.0 headers
// compile, the program links against the 32-bit libsystemc.so and runs,
// and it is a 32-bit program.
#include <cstdio>
#include <systemc>
#include <tlm>

int sc_main(int, char*[]) {
    tlm::tlm_generic_payload payload;
    payload.set_data_length(4);
    if (payload.get_data_length() != 4) return 1;
    std::printf("toolchain_check: SystemC %d.%d.%d with TLM-2.0, %u-byte pointers\n",
                SC_VERSION_MAJOR, SC_VERSION_MINOR, SC_VERSION_PATCH, unsigned(sizeof(void*)));
    return 0;
}
