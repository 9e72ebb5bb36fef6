// Design "two_initiators": two initiators share a router in front of two
// memories, each writing and reading back its own words. Prints their
// errors and its end time. Each initiator's socket reaches the router
// through a TLM tracer of the run-time.
#include <cstdio>

#include "initiator.h"
#include "memory.h"
#include "recording/TlmTracer.h"
#include "router.h"

int sc_main(int, char*[]) {
    Initiator cpu0("cpu0", 0, 64, 8);
    _jyx_telva_v2::runtime::TlmTracer<> cpu0_tracer("cpu0_tracer");
    Initiator cpu1("cpu1", 4, 64, 8);
    _jyx_telva_v2::runtime::TlmTracer<> cpu1_tracer("cpu1_tracer");
    Router bus("bus", 2, 2);
    Memory ram0("ram0");
    Memory ram1("ram1");
    cpu0.socket.bind(cpu0_tracer.target_socket);
    cpu0_tracer.initiator_socket.bind(bus.in(0));
    cpu1.socket.bind(cpu1_tracer.target_socket);
    cpu1_tracer.initiator_socket.bind(bus.in(1));
    bus.out(0).bind(ram0.socket);
    bus.out(1).bind(ram1.socket);
    sc_core::sc_start();
    std::printf("errors %u %u accesses %u %u\n", cpu0.errors(), cpu1.errors(), ram0.accesses(),
                ram1.accesses());
    std::printf("end time %s\n", sc_core::sc_time_stamp().to_string().c_str());
    return cpu0.errors() + cpu1.errors() == 0 ? 0 : 1;
}
