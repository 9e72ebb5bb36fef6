// The element kinds of a design database and the sub-kind values that the
// records of some kinds carry. The numbers are stored in the design database
// file (design/DesignRecords.h): never renumber them.
#ifndef DESIGN_DESIGNELEMENTKINDS_H
#define DESIGN_DESIGNELEMENTKINDS_H

#include <cstdint>

namespace _jyx_telva_v2 {
namespace design {

struct DesignElementKinds {
    // The first byte of every element record. Modules are kinds 1 and 6;
    // ports 0 and 12; exports 7 and 13; interfaces (what a port or export is
    // bound to) 2, 3, 8 and 9.
    enum Kind : uint8_t {
        Port = 0,
        Module = 1,
        HierarchicalChannel = 2,
        PrimitiveChannel = 3,
        UnknownObject = 4,  // also the kind an invalid element pointer reports
        Process = 5,
        DesignTop = 6,
        Export = 7,
        Channel = 8,
        ScInterface = 9,
        ScEvent = 10,
        ScObjectAttribute = 11,
        TLMInitiatorSocket = 12,
        TLMTargetSocket = 13,
        TLMInitiatorSocketExport = 14,  // listed by modules; never created here
        TLMTargetSocketPort = 15,       // listed by modules; never created here
        TLMSocketPair = 16,
        MbRegister = 17,
    };
    static constexpr unsigned kKindCount = 18;

    // Ports and TLM initiator sockets (the browser chooses port icons by it).
    enum PortSubKind : uint32_t {
        UndefinedPort = 0,
        InPort = 1,
        OutPort = 2,
        InOutPort = 3,
        ResolvedInPort = 4,
        ResolvedOutPort = 5,
        ResolvedInOutPort = 6,
        InitiatorSocketPort = 7,  // every initiator-socket record carries 7
        HiddenPort = 8,           // left out of the browser's port folders
    };

    // Primitive channels; also selects the prefix of default instance names.
    enum PrimitiveChannelSubKind : uint32_t {
        OtherPrimitiveChannel = 0,
        Signal = 1,
        ResolvedSignal = 2,
        ResolvedVectorSignal = 3,
        Buffer = 4,
        Fifo = 5,
        Mutex = 6,
        Semaphore = 7,
        SignalOrFifoNamed = 8,
        Clock = 9,
        AcChannel = 10,
        TlmFifo = 11,
    };
    // FIFO channels (5 and 11) carry a FIFO size and have the 88-byte record.
    static bool isFifoSubKind(uint32_t subKind) { return subKind == Fifo || subKind == TlmFifo; }

    // 1: a clock implemented as a hierarchical channel; else a plain one.
    enum HierarchicalChannelSubKind : uint32_t { PlainHierarchicalChannel = 0, ClockChannel = 1 };

    enum ModuleSubKind : uint32_t { PlainModule = 0, DesignTopModule = 1, TlmTracerModule = 2 };

    // 2 and 3 are thread processes; every other value is a method process.
    enum ProcessType : uint32_t { MethodProcess = 1, ClockedThreadProcess = 2, ThreadProcess = 3 };
    static bool isThreadType(uint32_t type) {
        return type == ClockedThreadProcess || type == ThreadProcess;
    }

    enum ScObjectAttributeSubKind : uint32_t {
        PlainAttribute = 0,
        SummedAttribute = 1,
        SocketAttribute = 2,
        CacheRatioAttribute = 3,
        BusContentionAttribute = 4,
        HiddenAttribute = 5,
        SignalProtocolAttribute = 6,
    };

    // Stored and returned unchanged; no meaning here.
    typedef uint32_t TlmInitiatorSocketSubKind;
    typedef uint32_t TlmTargetSocketSubKind;
};

}  // namespace design
}  // namespace _jyx_telva_v2

#endif  // DESIGN_DESIGNELEMENTKINDS_H
