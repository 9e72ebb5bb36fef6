// Design "one_initiator": one initiator writes and reads back words spread
// over two memories behind a router. Prints its errors and its end time.
// The initiator's socket reaches the router through a TLM tracer of the
// run-time, which records its transactions while it is traced.
#include <cstdio>

#include "initiator.h"
#include "memory.h"
#include "recording/TlmTracer.h"
#include "router.h"

int sc_main(int, char*[]) {
    Initiator cpu("cpu", 0, 60, 8);
    _jyx_telva_v2::runtime::TlmTracer<> cpu_tracer("cpu_tracer");
    Router bus("bus", 1, 2);
    Memory ram0("ram0");
    Memory ram1("ram1");
    cpu.socket.bind(cpu_tracer.target_socket);
    cpu_tracer.initiator_socket.bind(bus.in(0));
    bus.out(0).bind(ram0.socket);
    bus.out(1).bind(ram1.socket);
    sc_core::sc_start();
    std::printf("errors %u accesses %u %u\n", cpu.errors(), ram0.accesses(), ram1.accesses());
    std::printf("end time %s\n", sc_core::sc_time_stamp().to_string().c_str());
    return cpu.errors() == 0 ? 0 : 1;
}
