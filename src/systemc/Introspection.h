// The design namespace: the browsable tree of handles over one design
// memory, with the registries that keep stateful handles alive.
//
// One namespace per loaded design file. Its root node is the design root
// handle (systemc/DesignNodeHandle.h), made on first request. Children of
// nodes are cached weakly (afs/AFS.h): a subtree nobody holds is released
// and rebuilt on demand. A handle that carries state of its own (a trace
// mark, a breakpoint, a size, a range, a frame number, a run-time
// registration) is kept alive by a strong reference in one of the
// registries below and found again through them.
//
// The operations, by file:
//
//   Introspection.cc            the root, the separator, the kind and name
//                               filters, the lookups by SystemC path, by
//                               visible name and of MB process names, the
//                               registries
//   IntrospectionPaths.cc       the path shorthand (preprocessAFSPath)
//   IntrospectionDescriptors.cc resolving descriptors and pipeline
//                               descriptors (getHandle)
//   IntrospectionMarks.cc       traced marks, traced roots, retracing, the
//                               bindings-methods walk, the range string
//   IntrospectionStorage.cc     the stored attribute list (storeData,
//                               loadData)
//
// The namespace is the context its handles ask (afs/HandleContext.h): its
// separator, types database, marks and stored ranges.
//
// Registries (strong references; sets hashed by address, so iteration is in
// hash order, never in insertion order):
//
//   frameNumbers                    handle -> frame number (>= 0)
//   tracedBindingsMethods, tracedHandles, untracedHandles, tracedMethods,
//   untracedMethods                 the marks
//   socketPairs                     pair element -> handle (may be empty)
//   mbDynamicProcesses              name -> handle (may be empty)
//   tlmTracers                      sc_interface address -> module handle
//   attributes, preservedProcesses, preservedHandlesWithBreakpoint,
//   handlesWithSize, handlesWithRange
//
// The registries take Handle pointers: the classes of function calls,
// processes, socket pairs, attributes and methods come with their handles
// and call these with themselves.
//
// Descriptors (afs/Handle.h) are read as list data: a text that is not a
// list, or a pipeline index beyond 32 bits, resolves to nothing. Shorthand
// rewriting and path splitting run on list objects; nothing a user types
// is evaluated.
//
// Lookups and queries never throw; absent results are null, -1, an empty
// list or the input unchanged. Main thread only; no locks.
//
// The handle classes and the design memory are only named here: a unit that
// uses them includes their headers (systemc/DesignNodeHandle.h,
// design/DesignMemory.h).
#ifndef SYSTEMC_INTROSPECTION_H
#define SYSTEMC_INTROSPECTION_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "afs/AFS.h"
#include "afs/HandleContext.h"
#include "afs/RangeInfo.h"
#include "afs/TraceVisitor.h"
#include "design/DesignElementPointer.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/Storable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace design {
class DesignMemory;
}  // namespace design
namespace types {
class TypePointer;
class TypesData;
}  // namespace types

namespace systemc {

class DesignNodeHandle;
class DesignRootHandle;
class Handle;
class ModuleHandle;

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

class Introspection : public afs::AFS, public HandleContext, public _jyx_telva_utl::Storable {
  public:
    // A set of strong references to handles, hashed by address.
    class HandlesSet {
      public:
        // True when the handle was not in the set (null: false).
        bool insert(const Handle* handle);
        // True when the handle was in the set.
        bool erase(const Handle* handle);
        bool contains(const Handle* handle) const;
        void clear();
        size_t size() const { return members.size(); }
        bool empty() const { return members.empty(); }
        // The members in the set's order.
        std::vector<const Handle*> snapshot() const;

      private:
        std::unordered_map<const Handle*, _jyx_telva_object::ConstObjRef<Handle>> members;
    };
    typedef HandlesSet TracedHandles;

    // A new namespace over `memory` (may be null), holding it; the caller
    // owns the result.
    static Introspection* createIntrospection(design::DesignMemory* memory);
    ~Introspection() override;

    // ---- Root and namespace hooks -----------------------------------------------

    // The design root, made on the first call.
    const DesignRootHandle* getDesignRoot() const;
    const afs::AFSNode* getAFSRootNode() const override;
    design::DesignMemory* getDesignMemory() const { return designMemory; }
    // The design's SystemC separator; '.' without a memory or for a stored 0.
    char getScPathSeparator() const override { return separator; }
    // The types database of the design memory, or null.
    types::TypesData* getTypesData() const override;
    // A kind filter over `kinds`, or null when they cover every kind.
    afs::AFSNodeCollector* createAFSKindsFilter(const TclObject& kinds,
                                                afs::AFSNodeCollector* next) const override;
    // For kinds that only modules hold below them (modules, hierarchical
    // channels): a stage that does not descend below other handles.
    afs::AFSNodeCollector* createAFSKindsDescentFilter(const TclObject& kinds,
                                                       afs::AFSNodeCollector* next) const override;
    // A name filter over a copy of `names`, or null for an empty list.
    afs::AFSNodeCollector* createAFSNamesFilter(const TclObject& names,
                                                afs::AFSNodeCollector* next) const override;
    // The design's shorthand rewritten into namespace path syntax:
    //   a->b       a.(deref).b          p(2)     p.(binding)2.
    //   a[3]       a.(index)3.          a[end-2] a.(index)end-2.
    //   a[2:5]     a.(range)2:5.        a[1-3]   a.(range)1-3.
    //   top/sub    top.sub (separator "/"; any separator taken literally)
    //   a..b       a.b
    String preprocessAFSPath(const String& path) const override;

    // ---- Lookups ------------------------------------------------------------------

    // The design node at a SystemC path (pieces split at the separator,
    // empty pieces skipped, each looked up as a design node); null for the
    // empty path or when absent.
    const DesignNodeHandle* getDesignNodeBySystemCPath(const String& path) const;
    // The handle at a namespace path (after "_mb_pool_processes_" and the
    // separator: the MB dynamic process of that name); null when absent. A
    // path that names nothing in the shorthand is read again with its
    // brackets as characters of the names, so that the names a listing
    // prints ("fifo.element[3]", "(field)element[3]") find their handles.
    // An element has either spelling: a container's element
    // ("history[2]") is also "history.element[2]", a FIFO's
    // ("f2.element[2]") also "f2[2]".
    const Handle* getHandleByVisibleName(const String& name) const;
    // The descriptor of the process `name` names, made of a known process or
    // module and the missing pieces as {a PIECE}; empty when none.
    TclObject getProcessDescriptorByVisibleName(const String& name) const;
    // "_mb_pool_processes_." and the hierarchical path of an actual MB name,
    // or the name unchanged.
    String getProcessHierarchicalPathByActual(const String& actual) const;
    // The actual name of a hierarchical path (prefix stripped up to the
    // first separator), or the argument unchanged.
    String getProcessActualNameByHierarchicalPath(const String& path) const;

    // ---- Descriptors (IntrospectionDescriptors.cc) ----------------------------------

    // The handle a descriptor names, from `parent` (null: from the design
    // root); the parent itself for an empty descriptor; null when an
    // element does not resolve. Takes no reference for the caller.
    const Handle* getHandle(const Handle* parent, const TclObject& descriptor) const;
    // A descriptor with a last element "@N": the handle of the rest, and N
    // in `index` (stored even when the rest does not resolve). Null with
    // fewer than two elements, without "@", or for N beyond 31 bits.
    const Handle* getHandleByPipelineDescriptor(const TclObject& descriptor, uint32_t& index);

    // ---- Registries -------------------------------------------------------------------

    void addMBDynamicProcessHandle(const Handle* handle, const String& name) const;
    void addMBDynamicProcess(const String& name);
    const Handle* findMBDynamicProcessHandle(const String& name) const;
    void addSocketPair(const design::DesignElementPointer& pair);
    void addSocketPairHandle(const Handle* handle, const design::DesignElementPointer& pair) const;
    const Handle* findSocketPairHandle(const design::DesignElementPointer& pair) const;
    // The registered pair elements, in the registry's (hash) order.
    std::vector<design::DesignElementPointer> getSocketPairElements() const;
    // Registers every socket pair of the design (each pair of a TLM
    // socket, and each TLM tracer module, which stands for the pair it
    // records, also by its sc_interface) and makes their handles under the
    // design root (DesignRootHandle::createSocketPairs): from then on a
    // socket and its socket bindings find their pairs. Nothing without a
    // design root.
    void registerSocketPairs();
    // Registers a TLM tracer by the address of its hierarchical channel's
    // sc_interface; a zero address or a null module registers nothing.
    void addTelvaTlmTracerByScInterface(const ModuleHandle* module);
    const ModuleHandle* getTelvaTlmTracerByScInterface(uint32_t address) const;
    // The stand-alone container of class T for a descriptor element: the
    // registered one of that name and type, following `address`, or a new
    // one (defined in systemc/containers/StlStandAloneHandle.h).
    template <class T>
    const T* getOrCreateStlStandAloneHandle(const String& name, long address,
                                            const types::TypePointer& type) const;
    // The same for the two deque classes (descriptor codes 's' and 'u'): a
    // StlDequeStandAloneHandle and a StlDequeAdaptorStandAloneHandle
    // (systemc/containers/StlDequeHandle.h, whose alias templates cannot be
    // declared here, hence the Handle pointer).
    const Handle* getOrCreateStlDequeStandAloneHandle(const String& name, long address,
                                                      const types::TypePointer& type) const;
    const Handle* getOrCreateStlDequeAdaptorStandAloneHandle(const String& name, long address,
                                                             const types::TypePointer& type) const;
    void addHandleWithSize(const Handle* h) const { handlesWithSize.insert(h); }
    void removeHandleWithSize(const Handle* h) const { handlesWithSize.erase(h); }
    void addHandleWithRange(const Handle* h) const override { handlesWithRange.insert(h); }
    void removeHandleWithRange(const Handle* h) const override { handlesWithRange.erase(h); }
    void addPreservedHandleWithBreakpoint(const Handle* h) const {
        preservedHandlesWithBreakpoint.insert(h);
    }
    void removePreservedHandleWithBreakpoint(const Handle* h) const {
        preservedHandlesWithBreakpoint.erase(h);
    }
    void addPreservedProcess(const Handle* h) const { preservedProcesses.insert(h); }
    void removePreservedProcess(const Handle* h) const { preservedProcesses.erase(h); }
    void addAttribute(const Handle* h) const { attributes.insert(h); }
    bool hasAttribute(const Handle* h) const { return attributes.contains(h); }
    // n >= 0 records n (overwriting); n < 0 removes the handle.
    void setFrameNumber(const Handle* handle, int32_t n) const;
    // The recorded number; -1 when none.
    int32_t getFrameNumber(const Handle* handle) const;
    void clearFrameNumbers() const;

    // ---- Stored attribute lists (IntrospectionStorage.cc) ---------------------------

    // Writes the attribute list: the text of the list {Attributes
    // DESCRIPTORS}, one descriptor per member of `attributes` in the set's
    // order (empty descriptors left out). The file is written whole or not
    // at all: a failure keeps the previous list and writes one line on the
    // document debug channel.
    void storeData(const char* path) override;
    // Reads an attribute list as list data (nothing in it runs): the value
    // of the key "Attributes" of the file's keyed list; each descriptor
    // that resolves joins `attributes`, then each is marked traced (without
    // touching `untracedHandles`). A missing, unreadable or malformed file
    // and descriptors that no longer resolve change nothing; the sets are
    // added to, never emptied.
    void loadData(const char* path) override;

    // ---- Traced marks (IntrospectionMarks.cc) --------------------------------------

    void markHandleTraced(const Handle* handle) const;
    void unmarkHandleTraced(const Handle* handle) const;
    bool isHandleTraced(const Handle* handle) const override {
        return tracedHandles.contains(handle);
    }
    // Every traced handle becomes untraced.
    void unmarkAllHandleTraced() const;
    void markMethodTraced(const Handle* method) const;
    void unmarkMethodTraced(const Handle* method) const;
    void markBindingsMethodsTraced(const Handle* h) const { tracedBindingsMethods.insert(h); }
    void unmarkBindingsMethodsTraced(const Handle* h) const { tracedBindingsMethods.erase(h); }
    bool areBindingsMethodsTraced(const Handle* h) const override {
        return tracedBindingsMethods.contains(h);
    }
    bool areBindingsMethodsTraced() const { return !tracedBindingsMethods.empty(); }
    void unmarkAllBindingsMethodsTraced() const { tracedBindingsMethods.clear(); }
    // The handles whose bindings methods are traced, in the set's order.
    void getTracedBindingRoots(_jyx_telva_utl::OutIterator<const Handle*>& out) const;
    TclObject getTracedBindingRoots() const;
    // Walks the children of every handle whose bindings methods are traced
    // (a copy of the set) into `visitor`, with
    // TraceMethodsVisitor::connectorHandle bound to that handle for the walk;
    // the marks stay as they are.
    void untraceAllBindingsMethods(_jyx_telva_utl::Collector<const Handle*>& visitor) const;
    // Traces through `manager`, in this namespace, what is marked traced in
    // `old` (resolved by descriptor; what no longer resolves is skipped).
    // Nothing when either is null.
    void retraceHandles(TraceManager* manager, const Introspection* old) const;
    // The same for the bindings-methods marks (traceBindingsMethods).
    void retraceBindingsMethods(TraceManager* manager, const Introspection* old) const;
    // The traced handles not covered by a traced parent and not under a
    // method, in the set's order.
    void getTracedRoots(_jyx_telva_utl::OutIterator<const Handle*>& out) const;
    TclObject getTracedRoots() const;

    // The index range the adviser proposes for `handle` (its visible name
    // and type visible name); the null text without a live adviser.
    String getHandleRangeString(const Handle* handle) const override;
    // The adviser (referred to weakly; the view options set themselves).
    void setHandleRangeAdviser(const HandleRangeAdviser* adviser) const {
        handleRangeAdviser = adviser;
    }

    // The sets themselves (tests and the trace managers).
    const HandlesSet& getTracedHandles() const { return tracedHandles; }
    const HandlesSet& getUntracedHandles() const { return untracedHandles; }
    const HandlesSet& getTracedMethods() const { return tracedMethods; }
    const HandlesSet& getUntracedMethods() const { return untracedMethods; }
    const HandlesSet& getTracedBindingsMethods() const { return tracedBindingsMethods; }
    const HandlesSet& getHandlesWithSize() const { return handlesWithSize; }
    const HandlesSet& getPreservedProcesses() const { return preservedProcesses; }
    const HandlesSet& getPreservedHandlesWithBreakpoint() const {
        return preservedHandlesWithBreakpoint;
    }
    const HandlesSet& getAttributes() const { return attributes; }

  protected:
    explicit Introspection(design::DesignMemory* memory);

  private:
    // getHandleByVisibleName for one spelling.
    const Handle* findByVisibleName(const String& name) const;
    struct ElementHash {
        size_t operator()(const design::DesignElementPointer& e) const {
            return std::hash<uint32_t>()(e.getElementIndex());
        }
    };
    struct ElementEqual {
        bool operator()(const design::DesignElementPointer& a,
                        const design::DesignElementPointer& b) const {
            return a.getElementIndex() == b.getElementIndex();
        }
    };
    struct StringHash {
        size_t operator()(const String& s) const;
    };
    struct StringEqual {
        bool operator()(const String& a, const String& b) const;
    };
    typedef _jyx_telva_object::ConstObjRef<Handle> HandleRef;

    // The stand-alone handle for a descriptor element {code name address
    // type}: a new object handle for 'o', the stand-alone container lookup
    // for 'r' and 'z'; held by nobody.
    const Handle* makeStandAloneHandle(const TclObject& element) const;
    // The same for a stand-alone register {l name address type}: a new
    // MbRegisterStandAloneHandle, held by nobody.
    const Handle* makeStandAloneRegisterHandle(const TclObject& element) const;
    // The element under the current handle while resolving (see the .cc).
    const Handle* resolveElement(const Handle* current, const TclObject& element,
                                 bool opening) const;

    _jyx_telva_object::ObjRef<design::DesignMemory> designMemory;
    char separator;
    mutable _jyx_telva_object::ConstObjRef<DesignRootHandle> designRoot;
    mutable std::unordered_map<const Handle*, std::pair<HandleRef, int32_t>> frameNumbers;
    mutable HandlesSet tracedBindingsMethods;
    mutable HandlesSet tracedHandles;
    mutable HandlesSet untracedHandles;
    mutable HandlesSet tracedMethods;
    mutable HandlesSet untracedMethods;
    mutable std::unordered_map<design::DesignElementPointer, HandleRef, ElementHash, ElementEqual>
        socketPairs;
    mutable std::unordered_map<String, HandleRef, StringHash, StringEqual> mbDynamicProcesses;
    std::unordered_map<uint32_t, _jyx_telva_object::ConstObjRef<ModuleHandle>> tlmTracers;
    mutable HandlesSet attributes;
    mutable HandlesSet preservedProcesses;
    mutable HandlesSet preservedHandlesWithBreakpoint;
    mutable HandlesSet handlesWithSize;
    mutable HandlesSet handlesWithRange;
    mutable _jyx_telva_object::ConstWeakObjRef<HandleRangeAdviser> handleRangeAdviser;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_INTROSPECTION_H
