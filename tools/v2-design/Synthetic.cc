// Synthetic designs for benchmarks (DesignTool.h): a tree of modules, four
// submodules each, every module with two ports, a signal bound to the first
// port, every third module with a FIFO bound to the second, a thread process
// sensitive to the signal, an event and an attribute. Elements are created
// breadth first until the count is reached.
#include <deque>
#include <string>

#include "design/DesignElementPointer.h"
#include "v2-design/DesignTool.h"

namespace _jyx_telva_v2 {
namespace design_tool {

using design::DesignElementKinds;
using design::DesignElementPointer;
using design::DesignMemory;

namespace {

// A small linear congruential generator (the numbers only vary addresses
// and type names).
class Generator {
  public:
    // The arithmetic wraps modulo 2^32 by design of unsigned types. Seed 0 starts with state 1, so
    // the first number drawn is 1664525 + 1013904223 = 1015568748. The same seed repeats the same
    // sequence, and so the same design.
    explicit Generator(unsigned seed) : state(seed * 2654435761u + 1) {}
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state;
    }

  private:
    uint32_t state;
};

// The value is widened to pointer size before the cast. The result is just a number to be stored
// in the design and is not dereferenced here.
const void* address(uint32_t value) { return reinterpret_cast<const void*>(uintptr_t(value)); }

}  // namespace

// Builds the tree until `elements` have been made, counting the top, so 0 and 1 both give the top
// alone. A full module accounts for seven elements, or eight with a FIFO. With 9, the top and the
// complete m0 make 8, and m1 is created as the ninth without ports or anything else inside.
DesignMemory* makeSyntheticDesign(unsigned long elements, unsigned seed) {
    _jyx_telva_object::ObjRef<DesignMemory> memory(DesignMemory::create());
    Generator random(seed);
    DesignElementPointer top = memory->createDesignPointer('.');
    memory->setRoot(top);
    unsigned long made = 1;
    // Mangled type names: the leading digit is the length of the name after it, so a changed name
    // needs its digit changed too.
    static const char* const moduleTypes[] = {"3Cpu", "3Bus", "6Memory", "5Timer"};
    // Parents are taken from the front and new modules added at the back, which gives the
    // breadth-first order.
    std::deque<DesignElementPointer> modules{top};
    unsigned long serial = 0;
    auto room = [&] { return made < elements; };
    while (room() && !modules.empty()) {
        DesignElementPointer parent = modules.front();
        modules.pop_front();
        for (int child = 0; child < 4 && room(); ++child) {
            // The mask clears the low four bits and the top byte, so bases are multiples of 16
            // from 0x08000000 to 0x08FFFFF0. A draw of 0x12345678 gives base 0x08345670, and the
            // first port then lies at 0x08345674. The fixed offsets below keep the objects of one
            // module apart.
            uint32_t base = 0x08000000u + (random.next() & 0x00FFFFF0u);
            std::string name = "m" + std::to_string(serial++);
            DesignElementPointer module =
                memory->createModule(name.c_str(), moduleTypes[random.next() % 4], address(base),
                                     DesignElementKinds::PlainModule);
            parent.addChild(module);
            modules.push_back(module);
            // Every element is attached to its parent before it is counted, so stopping here or at
            // a later check leaves no loose element. The break ends the child loop, and room()
            // then ends the outer one.
            if (++made >= elements) break;
            DesignElementPointer in = memory->createPort(DesignElementKinds::InPort, "in",
                                                         "N7sc_core5sc_inIbEE", address(base + 4));
            module.addChild(in);
            if (++made >= elements) break;
            DesignElementPointer out = memory->createPort(
                DesignElementKinds::OutPort, "port_1", "N7sc_core6sc_outIiEE", address(base + 8));
            module.addChild(out);
            out.setFieldName("out", moduleTypes[0]);
            if (++made >= elements) break;
            DesignElementPointer signal = memory->createPrimitiveChannel(
                DesignElementKinds::Signal, "signal_0", "N7sc_core9sc_signalIbEE",
                address(base + 16), address(base + 20), address(base + 16));
            module.addChild(signal);
            // The binding is made before the count is checked, so a signal that is the last
            // element is still bound to its port.
            in.addPrimitiveChannelToPort(signal);
            if (++made >= elements) break;
            // `serial` was already advanced when the name was made, so m0 is tested with 1. The
            // FIFOs therefore go to m2, m5, m8 and so on.
            if (serial % 3 == 0) {
                DesignElementPointer fifo = memory->createPrimitiveChannel(
                    DesignElementKinds::Fifo, "fifo", "N7sc_core7sc_fifoIiEE", address(base + 64),
                    address(base + 68), address(base + 64));
                fifo.setFifoChannelSize(16);
                module.addChild(fifo);
                out.addPrimitiveChannelToPort(fifo);
                if (++made >= elements) break;
            }
            // The stack and running data are zeroed, as no simulation stands behind this process.
            access::light::CurrentStackInfo stack = {};
            access::light::ProcessRunningData data = {};
            DesignElementPointer process =
                memory->createProcess("run", "N7sc_core13sc_thread_processE", address(base + 128),
                                      DesignElementKinds::ThreadProcess, stack, data, 0, 0);
            module.addChild(process);
            signal.addSensitiveProcess(process);
            if (++made >= elements) break;
            access::light::EventRunningData eventData = {};
            DesignElementPointer event = memory->createScEvent("event_0", "N7sc_core8sc_eventE",
                                                               address(base + 160), eventData);
            module.addChild(event);
            if (++made >= elements) break;
            DesignElementPointer attribute = memory->createScObjectAttribute(
                "latency", "N7sc_core12sc_attributeIiEE", address(base + 192), "i",
                address(base + 196), nullptr, DesignElementKinds::PlainAttribute, 0, 0);
            module.addChild(attribute);
            // No check is needed after the last element, because the loop condition calls room()
            // before the next child.
            ++made;
        }
    }
    DesignMemory* result = memory;
    memory = nullptr;
    return result;
}

}  // namespace design_tool
}  // namespace _jyx_telva_v2
