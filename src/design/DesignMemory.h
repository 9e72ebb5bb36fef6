// The design memory: one design database, the elaborated SystemC hierarchy of
// a simulation executable, held as element records (design/DesignRecords.h)
// in an indexed memory, read from or written to a ".dgn" file.
//
// File format (one gzip stream; integers 32-bit little-endian):
//
//   offset        size      field
//   0             11        magic "DMLV3590RS1" (no NUL)
//   11            4         r: a signed value chosen by the writer (rand())
//   15            variable  the indexed-memory image
//                           (storage/indexed_memory/IndexedMemory.h)
//   after image   4         root element handle (the design top)
//   next          4         next identifier
//   next          4         check word: r + 3590 modulo 2^32
//
// Nothing follows the check word. "3590" is both part of the magic and the
// difference between the check word and r; there is no other version field.
// The empty design memory (no records, no strings) is 43 bytes.
//
// The file is untrusted input. After the image is read, every handle
// reachable from the root is checked (DesignValidation.cc): each element
// handle names a live slot big enough for its kind's record, each string
// field an interned string, each list node a live node; parents, lists and
// interface chains do not loop; element fields and list members have the
// kinds the records' users dereference them as. A file that fails is refused
// with an exception naming the file (the file form) and the element, and no
// design memory is returned.
//
// Run-time additions (dynamic processes, summed attributes, socket pairs)
// go into the memory through the creation and linking operations; the file
// is never rewritten by the program. The MB name maps (path <-> name of the
// MB dynamic processes) live here, beside the records, and are made on
// first use; the records' two map words stay 0.
//
// Main thread only; `current` is process-wide.
#ifndef DESIGN_DESIGNMEMORY_H
#define DESIGN_DESIGNMEMORY_H

#include <cstdint>
#include <memory>

#include "design/DesignElementKinds.h"
#include "design/DesignElementPointer.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/HashMap.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class InputStream;
class OutputStream;
namespace indexed_memory {
class IndexedMemory;
}
}  // namespace _jyx_telva_utl

namespace _jyx_telva_v2 {
namespace types {
class TypesData;
}
namespace design {

class DesignMemory : public virtual _jyx_telva_object::DefaultObject {
  public:
    // The file's magic and the difference between check word and r.
    static constexpr char kMagic[] = "DMLV3590RS1";
    static constexpr unsigned kMagicLength = 11;
    static constexpr uint32_t kCheckOffset = 3590;

    // The current design memory (null when none is bound); see
    // SetCurrentDesignMemory.
    static _jyx_telva_utl::LocalVariable<DesignMemory*> current;
    // Serial numbers handed out so far (the first memory gets 1).
    static uint64_t lastDesignMemoryID;

    ~DesignMemory() override;

    // ---- Files ------------------------------------------------------------
    // Reads the file `file` (a gzip stream) and returns a new design memory
    // (the caller takes the reference). Throws an Exception whose first line
    // is "Reading design database \"FILE\"" and whose last line says what was
    // wrong: "Read failed" (missing, cut short), "Not a gzip file", "Bad
    // Design Memory magic word", "Bad Design Memory version number", "Damaged
    // gzip stream", "Data after the check word", the image's own errors
    // under "Reading IndexedMemory", or a damaged element.
    static DesignMemory* read(const char* file);
    // Reads the content from `in` (no file context line); as above.
    static DesignMemory* read(_jyx_telva_utl::InputStream& in);
    // Writes the file: a gzip stream of the content, through a temporary
    // file renamed into place when complete. Throws "Write failed" (with
    // "Writing IndexedMemory" in front when the image fails).
    void write(const char* file);
    // The same with `r` as the random value (tests and tools).
    void write(const char* file, int32_t r);
    // Writes the content (magic, rand(), image, root, next identifier, check
    // word) with this memory current.
    void write(_jyx_telva_utl::OutputStream& out);
    // Writes the content with `r` as the random value (tests and tools).
    void write(_jyx_telva_utl::OutputStream& out, int32_t r);

    // A new, empty design memory (null root).
    static DesignMemory* create();
    // The design database name of an executable: its last path component
    // without its last extension, ".dgn" appended, chained to `directory`.
    static _jyx_telva_utl::String getValidDesignMemoryFileName(const char* executable,
                                                               const char* directory);

    // ---- State ------------------------------------------------------------
    void setTypesData(types::TypesData* types);
    types::TypesData* getTypesData() const;
    static types::TypesData* getTypesData(const DesignMemory* memory) {
        return memory == nullptr ? nullptr : memory->getTypesData();
    }
    _jyx_telva_utl::indexed_memory::IndexedMemory* getIndexedMemory() const { return heap.get(); }
    static _jyx_telva_utl::indexed_memory::IndexedMemory* getIndexedMemory(
        const DesignMemory* memory) {
        return memory == nullptr ? nullptr : memory->getIndexedMemory();
    }
    const DesignElementPointer& getRoot() const { return root; }
    // Sets the root (the tool and tests; the program never changes it).
    void setRoot(const DesignElementPointer& element);
    uint32_t getNextIdentifier() const { return nextIdentifier; }
    uint64_t getSerialNumber() const { return serialNumber; }

    // ---- Queries (with this memory current) -------------------------------
    // The separator of hierarchical paths: the design top's, "." without a
    // root record or for a stored 0.
    char getScPathSeparator();
    // The element at `path` below the design top (see the file comment of
    // DesignMemory.cc): a null pointer when not found, a pointer with handle
    // 0 when no component is left.
    DesignElementPointer getElement(const char* path);
    // Copies of the process and thread path lists, brought up to date.
    _jyx_telva_tcl::utl::TclObject getProcessPaths();
    _jyx_telva_tcl::utl::TclObject getThreadPaths();
    void getProcessPaths(PathCollector& out);
    void getThreadPaths(PathCollector& out);
    // Recomputes the lists when invalid (inside a current scope).
    void updateProcessLists();
    // Empties and invalidates the lists when valid.
    void invalidateProcessLists();

    // ---- Creation (each returns the new, unattached element) --------------
    // Addresses and other 32-bit values above 2^32 - 1 are refused with an
    // Exception ("Address 0x... does not fit in 32 bits"), never cut.
    DesignElementPointer createModule(const char* basename, const char* typeName,
                                      const void* address, DesignElementKinds::ModuleSubKind sub);
    DesignElementPointer createDesignPointer(char separator);
    DesignElementPointer createPort(DesignElementKinds::PortSubKind sub, const char* basename,
                                    const char* typeName, const void* address);
    DesignElementPointer createExport(const char* basename, const char* typeName,
                                      const void* address, bool tlmTargetSocketExport);
    DesignElementPointer createTLMInitiatorSocket(
        const char* basename, const char* typeName, const void* address,
        DesignElementKinds::TlmInitiatorSocketSubKind sub);
    DesignElementPointer createTLMTargetSocket(const char* basename, const char* typeName,
                                               const void* address,
                                               DesignElementKinds::TlmTargetSocketSubKind sub);
    DesignElementPointer createHierarchicalChannel(
        DesignElementKinds::HierarchicalChannelSubKind sub, const char* basename,
        const char* typeName, const void* address, const void* interfaceAddress);
    // Sub-kinds 5 and 11 (FIFO channels) get the 88-byte FIFO record.
    DesignElementPointer createPrimitiveChannel(DesignElementKinds::PrimitiveChannelSubKind sub,
                                                const char* basename, const char* typeName,
                                                const void* address, const void* channelAddress,
                                                const void* interfaceAddress);
    DesignElementPointer createFifoChannel(DesignElementKinds::PrimitiveChannelSubKind sub,
                                           const char* basename, const char* typeName,
                                           const void* address, const void* channelAddress,
                                           const void* interfaceAddress);
    DesignElementPointer createChannel(const char* basename, const char* typeName,
                                       const void* address, const void* interfaceAddress);
    DesignElementPointer createScInterface(const char* basename, const char* typeName,
                                           const void* address, const void* interfaceAddress);
    // The running-data address is where the simulated program keeps the
    // event's record; 0 (none given) is kept: the record's own copy has no
    // address in the simulated program.
    DesignElementPointer createScEvent(const char* basename, const char* typeName,
                                       const void* address,
                                       const access::light::EventRunningData& data,
                                       unsigned long runningDataAddress = 0);
    DesignElementPointer createScObjectAttribute(const char* basename, const char* typeName,
                                                 const void* address, const char* dataTypeName,
                                                 const void* dataAddress,
                                                 const void* dataLengthAddress,
                                                 DesignElementKinds::ScObjectAttributeSubKind sub,
                                                 unsigned int busWidth, unsigned int bitWidth);
    // A running-data address of 0 is kept (see createScEvent).
    DesignElementPointer createProcess(const char* basename, const char* typeName,
                                       const void* address, DesignElementKinds::ProcessType type,
                                       const access::light::CurrentStackInfo& stack,
                                       const access::light::ProcessRunningData& data,
                                       unsigned long runningDataAddress, unsigned long processId);
    DesignElementPointer createUnknownObject(const char* basename, const char* typeName,
                                             const void* address);
    DesignElementPointer createMbRegister(const char* basename, const char* typeName,
                                          const void* address);
    DesignElementPointer createTLMSocketPair();

    // ---- MB name maps (made on first use) ---------------------------------
    void resetMBDynamicProcessMapping();
    void addMBDynamicProcessMapping(const char* path, const char* name);
    // The null string when the map does not exist or has no entry.
    _jyx_telva_utl::String findMBDynamicProcessNameByPath(const char* path) const;
    _jyx_telva_utl::String findMBDynamicProcessNameByActual(const char* name) const;

    // A 32-bit value, or an Exception "<what> 0x... does not fit in 32
    // bits".
    static uint32_t checked32(unsigned long long value, const char* what);

    // The collectors that fill the path lists.
    class ProcessSubCollector;
    class ThreadSubCollector;

  private:
    DesignMemory();
    // Allocates a record of `size` bytes of `kind` with the common fields.
    DesignElementPointer createElement(uint8_t kind, uint32_t size, const char* basename,
                                       const char* typeName, const void* address);
    // Checks every record reachable from `root` in an image just read
    // (DesignValidation.cc); throws "Damaged design: ...".
    static void validate(_jyx_telva_utl::indexed_memory::IndexedMemory& heap, uint32_t root);

    typedef _jyx_telva_utl::StringHashMap<_jyx_telva_utl::String> NameMap;

    _jyx_telva_object::ObjRef<types::TypesData> typesData;
    std::unique_ptr<_jyx_telva_utl::indexed_memory::IndexedMemory> heap;
    DesignElementPointer root;
    bool processListsValid;
    _jyx_telva_tcl::utl::TclObject processPaths;
    _jyx_telva_tcl::utl::TclObject threadPaths;
    uint32_t nextIdentifier;
    uint64_t serialNumber;
    std::unique_ptr<NameMap> pathToName;
    std::unique_ptr<NameMap> nameToPath;
};

// Makes a design memory and its indexed memory current for a scope; nothing
// for null. Guards nest and may end in any order.
class SetCurrentDesignMemory {
  public:
    explicit SetCurrentDesignMemory(DesignMemory* memory);
    ~SetCurrentDesignMemory();
    SetCurrentDesignMemory(const SetCurrentDesignMemory&) = delete;
    SetCurrentDesignMemory& operator=(const SetCurrentDesignMemory&) = delete;

  private:
    struct Bindings;
    Bindings* bindings;
};

}  // namespace design
}  // namespace _jyx_telva_v2

#endif  // DESIGN_DESIGNMEMORY_H
