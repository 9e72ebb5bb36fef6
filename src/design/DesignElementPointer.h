// DesignElementPointer: the value through which all other code reaches one
// element of a design memory (design/DesignMemory.h).
//
// Fields: a weak reference to the design memory, the element handle and the
// address of its record (cached). A pointer is valid while the record
// address is not null. Every query first validates: when the weak reference
// no longer yields a live design memory, the handle and the record address
// become 0 for good (also through const access). The weak reference never
// keeps a design memory alive.
//
// Queries never throw: an invalid pointer or an element of another kind
// answers 0, null, false, an empty sequence, kind 4 (unknown object) or
// identifier -1. Each query runs with the pointer's design memory current
// (WithCorrectDesignMemory), except the direct ones (names beginning and
// ending in "_", and those marked direct), which read the cached record and
// are used only while the memory is alive.
//
// Linking operations do nothing when this pointer is invalid or of another
// kind, or an argument of a named kind is invalid or of another kind. They
// refuse to close a cycle: a parent link that would make an element its own
// ancestor, an interface link that would make a chain come back. Values for
// 32-bit fields above 2^32 - 1 are refused with an Exception, never cut.
//
// As hash-map keys, pointers hash and compare by element handle alone.
#ifndef DESIGN_DESIGNELEMENTPOINTER_H
#define DESIGN_DESIGNELEMENTPOINTER_H

#include <cstddef>
#include <cstdint>

#include "access/Light.h"
#include "design/DesignElementKinds.h"
#include "design/DesignRecords.h"
#include "object/Object.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {
class TypesData;
class TypePointer;
class LambdaAndType;
}  // namespace types
namespace design {

class DesignMemory;
class SetCurrentDesignMemory;

class DesignElementPointer {
  public:
    DesignElementPointer();
    DesignElementPointer(DesignMemory* memory, uint32_t element);
    DesignElementPointer(DesignMemory* memory, uint32_t element, ondisk::DesignElement* record);
    DesignElementPointer(const DesignElementPointer& other);
    DesignElementPointer& operator=(const DesignElementPointer& other);
    ~DesignElementPointer();

    // Validates, then makes the pointer's design memory current for its
    // lifetime (nothing when the memory is gone).
    class WithCorrectDesignMemory {
      public:
        explicit WithCorrectDesignMemory(const DesignElementPointer& pointer);
        ~WithCorrectDesignMemory();
        WithCorrectDesignMemory(const WithCorrectDesignMemory&) = delete;
        WithCorrectDesignMemory& operator=(const WithCorrectDesignMemory&) = delete;

      private:
        SetCurrentDesignMemory* scope;
    };

    // Finds the first offered element with a wanted base name.
    class FindByBasenameCollector;

    // ---- Validity and identity --------------------------------------------
    bool isValidDesignElementPointer() const;
    DesignMemory* getDesignMemory() const;
    types::TypesData* getTypesData() const;
    // The element handle as held (0 once invalid); direct.
    uint32_t getElementIndex() const { return element; }
    ondisk::DesignElement* getRecord() const { return record; }
    int getDesignElementKind() const;
    long getDesignElementAsNumber() const;
    uint32_t getDesignElementActualPointer() const;
    int getLevelInHierarchy() const;
    _jyx_telva_utl::String getDesignElementPath() const;

    // ---- Kind tests (validating, direct) and typed accesses ----------------
    bool isDesignTop() const;
    bool _isDesignTop_() const { return hasKind(1u << DesignElementKinds::DesignTop); }
    ondisk::Design* getDesignTop() const;
    bool isModule() const;
    bool _isModule_() const { return hasKind(kModuleKinds); }
    ondisk::Module* getModule() const;
    bool isProcess() const;
    bool _isProcess_() const { return hasKind(1u << DesignElementKinds::Process); }
    ondisk::Process* getProcess() const;
    bool isHierarchicalChannel() const;
    bool _isHierarchicalChannel_() const {
        return hasKind(1u << DesignElementKinds::HierarchicalChannel);
    }
    ondisk::HierarchicalChannel* getHierarchicalChannel() const;
    bool isPrimitiveChannel() const;
    bool _isPrimitiveChannel_() const {
        return hasKind(1u << DesignElementKinds::PrimitiveChannel);
    }
    ondisk::PrimitiveChannel* getPrimitiveChannel() const;
    bool isFifoChannel() const;
    bool _isFifoChannel_() const;
    bool isChannel() const;
    bool _isChannel_() const { return hasKind(1u << DesignElementKinds::Channel); }
    ondisk::Channel* getChannel() const;
    bool isScInterface() const;
    bool _isScInterface_() const { return hasKind(1u << DesignElementKinds::ScInterface); }
    ondisk::ScInterface* getScInterface() const;
    bool isScEvent() const;
    bool _isScEvent_() const { return hasKind(1u << DesignElementKinds::ScEvent); }
    ondisk::ScEvent* getScEvent() const;
    bool isPort() const;
    bool _isPort_() const { return hasKind(kPortKinds); }
    ondisk::Port* getPort() const;
    bool isExport() const;
    bool _isExport_() const { return hasKind(kExportKinds); }
    ondisk::Export* getExport() const;
    bool isInterface() const;
    bool _isInterface_() const { return hasKind(kInterfaceKinds); }
    ondisk::DesignElementWithProcessesPortsAndExports* getInterface() const;
    bool isTLMSocketPair() const;
    bool _isTLMSocketPair_() const { return hasKind(1u << DesignElementKinds::TLMSocketPair); }
    ondisk::TLMSocketPair* getTLMSocketPair() const;
    bool isTLMInitiatorSocket() const;
    bool _isTLMInitiatorSocket_() const {
        return hasKind(1u << DesignElementKinds::TLMInitiatorSocket);
    }
    ondisk::TLMInitiatorSocket* getTLMInitiatorSocket() const;
    bool isTLMTargetSocket() const;
    bool _isTLMTargetSocket_() const { return hasKind(1u << DesignElementKinds::TLMTargetSocket); }
    ondisk::TLMTargetSocket* getTLMTargetSocket() const;
    bool isScObjectAttribute() const;
    bool _isScObjectAttribute_() const {
        return hasKind(1u << DesignElementKinds::ScObjectAttribute);
    }
    bool isMbRegister() const;
    bool _isMbRegister_() const { return hasKind(1u << DesignElementKinds::MbRegister); }
    bool isUnknownObject() const;
    bool _isUnknownObject_() const { return hasKind(1u << DesignElementKinds::UnknownObject); }

    // ---- Values ------------------------------------------------------------
    uint32_t getPortSubKind() const;
    uint32_t getPrimitiveChannelSubKind() const;
    uint32_t getHierarchicalChannelSubKind() const;
    uint32_t getModuleSubKind() const;
    uint32_t getScObjectAttributeSubKind() const;
    uint32_t getTlmInitiatorSocketSubKind() const;
    uint32_t getTlmTargetSocketSubKind() const;
    uint32_t getProcessType() const;
    uint32_t getProcessId() const;
    access::light::CurrentStackInfo getProcessCurrentStackInfo() const;
    access::light::ProcessRunningData getProcessRunningData() const;
    uint32_t getPointerToProcessRunningData() const;
    bool isDynamicProcess() const;
    bool isDynamicProcessCreatedInAdvance() const;
    access::light::EventRunningData getEventRunningData() const;
    uint32_t getPointerToEventRunningData() const;
    uint32_t getDesignElementPrimitiveChannelPointer() const;
    uint32_t getPrimitiveChannelDefaultEventPointer() const;
    uint32_t getPrimitiveChannelPosedgeEventPointer() const;
    uint32_t getPrimitiveChannelNegedgeEventPointer() const;
    uint32_t getFifoChannelSize() const;
    uint32_t getDesignElementInterfacePointer() const;
    bool isHierarchicalChannelModule() const;
    // Direct.
    bool isTLMTargetSocketExport() const;
    uint32_t getScObjectAttributeDataActualPointer() const;
    uint32_t getScObjectAttributeDataLengthActualPointer() const;
    uint32_t getScObjectAttributeBusWidth() const;
    uint32_t getScObjectAttributeBitWidthForSignalProtocol() const;
    // Direct, inside a scope of the element's own design memory.
    const char* getScObjectAttributeDataTypeName() const;

    // ---- Names -------------------------------------------------------------
    _jyx_telva_utl::String getDesignElementBasename() const;
    _jyx_telva_utl::String getDesignElementTypename() const;
    _jyx_telva_utl::String getDesignElementInstanceName() const;
    _jyx_telva_utl::String getDesignElementFieldName() const;
    _jyx_telva_utl::String getDesignElementFieldStructName() const;
    _jyx_telva_utl::String getModuleCorrespondingFunctionName() const;
    _jyx_telva_utl::String getModuleLibrary() const;
    _jyx_telva_utl::String getModuleVendor() const;
    _jyx_telva_utl::String getModuleVersion() const;
    _jyx_telva_utl::String getPortInterfaceTypeName() const;

    // ---- Related elements --------------------------------------------------
    DesignElementPointer getDesignElementParentPointer() const;
    DesignElementPointer getExportInterface() const;
    DesignElementPointer getTLMInitiatorSocketFromSocketPair() const;
    DesignElementPointer getTLMTargetSocketFromSocketPair() const;
    DesignElementPointer getForwardInterfaceFromSocketPair() const;
    DesignElementPointer getBackwardInterfaceFromSocketPair() const;
    DesignElementPointer getTLMInitiatorSocketParent() const;
    DesignElementPointer getTLMTargetSocketParent() const;
    DesignElementPointer getModulePointer() const;
    DesignElementPointer getHierarchicalChannelPointer() const;
    DesignElementPointer getFirstPortInterface() const;
    // Next and previous linked interface of an sc_interface object.
    DesignElementPointer getNextLinkedInterface() const;
    DesignElementPointer getPreviousLinkedInterface() const;

    // ---- Enumerations ------------------------------------------------------
    void getModuleChildren(ElementCollector& out) const;
    void getModuleProcesses(ElementCollector& out) const;
    void getModuleMBDynamicProcesses(ElementCollector& out) const;
    void getModulePorts(ElementCollector& out) const;
    void getModuleInstantiatedModules(ElementCollector& out) const;
    void getModuleScObjectAttributes(ElementCollector& out) const;
    void getModuleSockets(ElementCollector& out) const;
    // Every list of a module in record order (the dump), all kinds.
    void getModuleLists(ElementCollector& out) const;
    void getTLMTargetSockets(ElementCollector& out) const;
    void getTLMInitiatorSockets(ElementCollector& out) const;
    bool hasTLMTargetSockets() const;
    bool hasTLMInitiatorSockets() const;
    void getProcessChildren(ElementCollector& out) const;
    void getTLMSocketPairs(ElementCollector& out) const;
    void getSocketAttributes(ElementCollector& out) const;
    void getPortInterfaces(ElementCollector& out) const;
    void getPortPrimitiveChannels(ElementCollector& out) const;
    void getInterfaceExports(ElementCollector& out) const;
    // Sensitive processes and bound ports of a channel (kinds 2, 3, 8, 9).
    void getInterfaceSensitivity(ElementCollector& out) const;
    void getInterfaceBoundPorts(ElementCollector& out) const;

    // ---- Finders -----------------------------------------------------------
    DesignElementPointer findModuleProcessByName(const char* name) const;
    DesignElementPointer findModuleMBProcessByName(const char* name) const;
    DesignElementPointer findProcessChildByName(const char* name) const;
    DesignElementPointer findTLMInitiatorSocketByName(const char* name) const;
    DesignElementPointer findTLMTargetSocketByName(const char* name) const;
    DesignElementPointer findSocketAttributeByName(const char* name) const;
    DesignElementPointer findModuleScObjectAttributeByName(const char* name) const;

    // ---- Types -------------------------------------------------------------
    types::TypePointer getDesignElementTypePointer() const;
    types::TypePointer getPortInterfaceTypePointer() const;
    // New object owned by the caller; null for an invalid pointer.
    types::LambdaAndType* getDesignElementLambdaAndType() const;

    // ---- Linking (design/DesignLinking.cc) ---------------------------------
    void addChild(const DesignElementPointer& child) const;
    void setHierarchicalChannel(const DesignElementPointer& channel) const;
    void linkWithScInterface(const DesignElementPointer& next) const;
    void addHierarchicalChannelToPort(const DesignElementPointer& channel) const;
    void addPrimitiveChannelToPort(const DesignElementPointer& channel) const;
    void addChannelToPort(const DesignElementPointer& channel) const;
    void addScInterfaceToPort(const DesignElementPointer& object) const;
    void setHierarchicalChannelToExport(const DesignElementPointer& channel) const;
    void setPrimitiveChannelToExport(const DesignElementPointer& channel) const;
    void setChannelToExport(const DesignElementPointer& channel) const;
    void setScInterfaceToExport(const DesignElementPointer& object) const;
    void addSensitiveProcess(const DesignElementPointer& process) const;
    void addSocketAttribute(const DesignElementPointer& attribute) const;
    void addTLMSocketPair(const DesignElementPointer& pair) const;
    void setTLMInitiatorSocketToSocketPair(const DesignElementPointer& socket) const;
    void setTLMTargetSocketToSocketPair(const DesignElementPointer& socket) const;
    void setForwardInterfaceToSocketPair(const DesignElementPointer& element) const;
    void setBackwardInterfaceToSocketPair(const DesignElementPointer& element) const;
    void setParentSocketToTLMInitiatorSocket(const DesignElementPointer& socket) const;
    void setParentSocketToTLMTargetSocket(const DesignElementPointer& socket) const;
    void setPortSubKind(DesignElementKinds::PortSubKind sub) const;
    void setFifoChannelSize(int size) const;
    void setPrimitiveChannelDefaultEventPointer(const void* address) const;
    void setPrimitiveChannelPosedgeEventPointer(const void* address) const;
    void setPrimitiveChannelNegedgeEventPointer(const void* address) const;
    void setPortInterfaceTypeName(const char* text) const;
    void setModuleCorrespondingFunctionName(const char* text) const;
    void setModuleVLV(const char* library, const char* vendor, const char* version) const;
    void setModuleParameters(const char* typeName, const void* address,
                             DesignElementKinds::ModuleSubKind sub) const;
    void setFieldName(const char* fieldName, const char* fieldStructName) const;
    // Whether `ancestor` is this element or one of its parents.
    bool hasAncestor(const DesignElementPointer& ancestor) const;

    // ---- Dynamic processes and MB names (design/DesignLinking.cc) --
    void addDynamicProcess(const DesignElementPointer& process, bool mb) const;
    void resetDynamicProcess(const char* typeName, const void* address,
                             DesignElementKinds::ProcessType type,
                             const access::light::CurrentStackInfo& stack,
                             const access::light::ProcessRunningData& data,
                             unsigned long runningDataAddress, unsigned long processId) const;
    void resetMBDynamicProcessMapping() const;
    void addMBDynamicProcessMapping(const char* path, const char* name) const;
    _jyx_telva_utl::String getProcessNameByHierarchicalPath(const char* path) const;
    _jyx_telva_utl::String getProcessHierarchicalPathByActual(const char* name) const;

    // Hash-map key: the element handle.
    struct Hasher {
        std::size_t operator()(const DesignElementPointer& p) const { return p.element; }
        bool operator()(const DesignElementPointer& a, const DesignElementPointer& b) const {
            return a.element == b.element;
        }
    };

  private:
    static constexpr uint32_t kModuleKinds =
        (1u << DesignElementKinds::Module) | (1u << DesignElementKinds::DesignTop);
    static constexpr uint32_t kPortKinds =
        (1u << DesignElementKinds::Port) | (1u << DesignElementKinds::TLMInitiatorSocket);
    static constexpr uint32_t kExportKinds =
        (1u << DesignElementKinds::Export) | (1u << DesignElementKinds::TLMTargetSocket);
    static constexpr uint32_t kInterfaceKinds = (1u << DesignElementKinds::HierarchicalChannel) |
                                                (1u << DesignElementKinds::PrimitiveChannel) |
                                                (1u << DesignElementKinds::Channel) |
                                                (1u << DesignElementKinds::ScInterface);

    // Direct: the cached record's kind is in `mask` (bit per kind).
    bool hasKind(uint32_t mask) const { return record != nullptr && ((mask >> record->kind) & 1); }
    // The design memory if it is alive, else null (no validation).
    DesignMemory* live() const;
    // Validates (see the file comment); true when the pointer is valid.
    bool validate() const;
    // A pointer of this memory to `handle`.
    DesignElementPointer related(uint32_t handle) const;
    // The record if valid and of a kind in `mask`, else null (validating).
    ondisk::DesignElement* recordOf(uint32_t mask) const;
    // Runs a finder over one enumeration.
    template <class Enumerate>
    DesignElementPointer findBy(const char* name, Enumerate enumerate) const;
    void setSocketToSocketPair(const DesignElementPointer& socket, bool initiator) const;
    void setParentSocket(const DesignElementPointer& socket, bool initiator) const;

    _jyx_telva_object::WeakObjRef<DesignMemory> memory;
    mutable uint32_t element;
    mutable ondisk::DesignElement* record;
};

// Stores the first offered element whose base name is `name` (both null or
// equal bytes) and stops; passes on every other.
class DesignElementPointer::FindByBasenameCollector : public ElementCollector {
  public:
    explicit FindByBasenameCollector(const char* name) : name(name) {}
    bool collect(const DesignElementPointer& element) override;

    const char* name;
    DesignElementPointer result;
};

}  // namespace design
}  // namespace _jyx_telva_v2

#endif  // DESIGN_DESIGNELEMENTPOINTER_H
