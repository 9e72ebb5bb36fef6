// The design-node handles (systemc/DesignNodeHandle.h).
#include "systemc/DesignNodeHandle.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/SocketPairHandle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/DesignNodeRegisterHandle.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/containers/TlmFifoHandle.h"
#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

using design::DesignElementPointer;

namespace {

// The getHandleAFSKey operations below join these keys with a bitwise or, so one handle can carry
// the keys of several kinds at once; the sc_vector lookups pass the design-node key by itself.
uint64_t keyOf(const String& kind) { return HandleAFSKinds::getAFSKindKey(kind); }

// The handle of one design node found among children.
const DesignNodeHandle* asDesignNode(const afs::AFSNode* node) {
    // A null node gives a null handle, and dynamic_cast of a null pointer is null again, so
    // callers have one result to test whether the node is missing or of another class.
    const Handle* handle = node == nullptr ? nullptr : node->getAFSHandle();
    return dynamic_cast<const DesignNodeHandle*>(handle);
}

// DesignNodeVisitor::dispatchTo, as the handles of this file call it.
template <class H>
void dispatchTo(HandleVisitor& visitor, const H* handle,
                void (DesignNodeVisitor::*operation)(const H*)) {
    // H is deduced from both the handle and the operation, so a dispatch that passes its own this
    // with the visit of another class does not compile.
    DesignNodeVisitor::dispatchTo(visitor, handle, operation);
}

}  // namespace

// ---- Visitor fallbacks ----------------------------------------------------------------

void DesignNodeVisitor::visitDesignNodeHandle(const DesignNodeHandle* h) { visitHandle(h); }
// Each fallback hands the handle on to the visit of a more general class, so a visitor overrides
// just the level it cares about. An sc_vector, for example, goes from visitScVectorHandle to
// visitOtherDesignNodeHandle, then visitDesignNodeHandle and at last visitHandle.
void DesignNodeVisitor::visitModuleHandle(const ModuleHandle* h) { visitDesignNodeHandle(h); }
void DesignNodeVisitor::visitDesignRootHandle(const DesignRootHandle* h) { visitModuleHandle(h); }
void DesignNodeVisitor::visitChannelHandle(const ChannelHandle* h) { visitDesignNodeHandle(h); }
// A hierarchical channel is a module and a channel at once, but falls back to the channel side. A
// visitor that overrides visitModuleHandle alone is therefore not given hierarchical channels
// there.
void DesignNodeVisitor::visitHierChannelHandle(const HierChannelHandle* h) {
    visitChannelHandle(h);
}
void DesignNodeVisitor::visitScVectorHandle(const ScVectorHandle* h) {
    visitOtherDesignNodeHandle(h);
}
void DesignNodeVisitor::visitOtherDesignNodeHandle(const OtherDesignNodeHandle* h) {
    visitDesignNodeHandle(h);
}
void DesignNodeVisitor::visitScEventHandle(const ScEventHandle* h) { visitDesignNodeHandle(h); }
void DesignNodeVisitor::visitScInterfaceHandle(const ScInterfaceHandle* h) {
    visitChannelHandle(h);
}
void DesignNodeVisitor::visitOtherChannelHandle(const OtherChannelHandle* h) {
    visitChannelHandle(h);
}
void DesignNodeVisitor::visitPrimChannelHandle(const PrimChannelHandle* h) {
    visitChannelHandle(h);
}
void DesignNodeVisitor::visitProcessHandle(const ProcessHandle* h) { visitDesignNodeHandle(h); }
void DesignNodeVisitor::visitMBDynamicProcessHandle(const MBDynamicProcessHandle* h) {
    visitProcessHandle(h);
}
// Goes straight to visitHandle, past visitDesignNodeHandle: a visitor of design nodes sees the
// dynamic processes but not the root they hang from.
void DesignNodeVisitor::visitMBDynamicProcessRootHandle(const MBDynamicProcessRootHandle* h) {
    visitHandle(h);
}

// ---- DesignNodeHandle -------------------------------------------------------------------

DesignNodeHandle::DesignNodeHandle(const DesignElementPointer& element)
    : Handle(nullptr), element(element) {}

DesignNodeHandle::DesignNodeHandle(const DesignNodeHandle* parent,
                                   const DesignElementPointer& element)
    : Handle(parent), element(element) {}

DesignNodeHandle::DesignNodeHandle(const MBDynamicProcessRootHandle* parent,
                                   const DesignElementPointer& element)
    : Handle(parent), element(element) {}

DesignNodeHandle::~DesignNodeHandle() {}

// The constructors call this while their bases are still being built, before the element member
// has its value. That is why the element comes in as an argument and is not read from the handle.
const types::LambdaAndType* DesignNodeHandle::elementPath(const DesignElementPointer& element) {
    return element.getDesignElementLambdaAndType();
}

// The visible name is the element's instance name, while the serialization name, the SystemC name
// and the name matching below use its base name. Code that looks a node up must use the base name.
String DesignNodeHandle::getSimpleVisibleName() const {
    return element.getDesignElementInstanceName();
}

// The chain is gathered from this node upwards and printed backwards. With a root above a, a above
// b and b above this node c, the chain is c, b, a and the output is a, b, c with the separator
// between them.
void DesignNodeHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    // The instance names of the design-node ancestors below the top-most
    // handle, outermost first, without recursion: a design may be deeper
    // than the stack. An ancestor of another class prints its own visible
    // name in front.
    std::vector<const DesignNodeHandle*> chain{this};
    const Handle* prefix = nullptr;
    // The walk ends at the handle that has no parent, which is left out of the name. For a node
    // directly below the root the loop body never runs and the chain holds this node alone.
    for (const Handle* parent = getParentHandle();
         parent != nullptr && parent->getParentHandle() != nullptr;
         parent = parent->getParentHandle()) {
        const DesignNodeHandle* node = dynamic_cast<const DesignNodeHandle*>(parent);
        if (node == nullptr) {
            prefix = parent;
            break;
        }
        chain.push_back(node);
    }
    const char separator = getScPathSeparator();
    // The foreign ancestor's own printVisibleName covers all that lies above it, so the walk
    // stopped there and just one separator is needed to join the two parts.
    if (prefix != nullptr) {
        prefix->printVisibleName(out);
        out << separator;
    }
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0 and
    // stops there. Index 0 is this node, the last name, so no separator follows it.
    for (size_t i = chain.size(); i-- > 0;) {
        out << chain[i]->getSimpleVisibleName();
        if (i > 0) out << separator;
    }
}

bool DesignNodeHandle::mustBeTracedWithParent() const { return false; }

void DesignNodeHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitDesignNodeHandle);
}

String DesignNodeHandle::getHandleSerializationName() const {
    return element.getDesignElementBasename();
}

String DesignNodeHandle::getSimpleSystemCName() const { return element.getDesignElementBasename(); }

// A match on the base name is final. A match on the field name only makes this node a candidate,
// and the finder decides what the search does with it. A lookup can thus return a node whose base
// name differs from the name asked for, which is why ScVectorHandle::sibling compares the base
// name again.
bool DesignNodeHandle::matchHandle(ChildFinder& finder) const {
    if (finder.matchName(element.getDesignElementBasename())) return true;
    String field = element.getDesignElementFieldName();
    if (!field.isNull() && finder.matchName(field)) return finder.reportDesignNodeCandidate(this);
    return false;
}

namespace {

// Feeds the design-node children of a node to a visit of each.
template <class Visit>
class DesignChildren : public afs::AFSNodeCollector {
  public:
    // The visit is kept by reference, so it must outlive the collector. That holds in
    // forDesignChildren, where the collector is a local and the caller's lambda lives until the
    // call returns.
    explicit DesignChildren(const Visit& visit) : visit(visit) {}
    bool collect(const afs::AFSNode* node) override {
        // Children that are not design-node handles are passed over, and the result is always true
        // so that one of them does not end the walk early.
        if (const DesignNodeHandle* child = asDesignNode(node)) visit(child);
        return true;
    }

  private:
    const Visit& visit;
};

template <class Visit>
void forDesignChildren(const DesignNodeHandle* node, const Visit& visit) {
    DesignChildren<Visit> children(visit);
    node->getAFSChildren(children);
}

}  // namespace

// Writes the nodes in pre-order, each parent ahead of its children and siblings in the order of
// the child list, starting with this node itself.
void DesignNodeHandle::traverseHierarchy(DesignNodeOutIterator& out) const {
    // Depth first with an explicit stack (a design may be deeper than the C
    // stack); each node's children are held while they wait, so their list
    // lives until the walk has passed them. Ports and exports, which walk
    // differently (the interfaces under them are no part of the hierarchy),
    // override this operation and are entered through it.
    struct Pending {
        _jyx_telva_object::ConstObjRef<DesignNodeHandle> node;
    };
    std::vector<Pending> stack;
    stack.push_back({this});
    while (!stack.empty()) {
        // The reference is copied before the pop, because pop_back destroys the stack's own one
        // and the node must stay held while its children are gathered.
        _jyx_telva_object::ConstObjRef<DesignNodeHandle> node = stack.back().node;
        stack.pop_back();
        // The start node is exempt from this test: it is always handled by the loop itself, so an
        // override that calls this operation on its own handle is not entered again without end.
        if (node != this && (dynamic_cast<const PortHandle*>(node.operator->()) != nullptr ||
                             dynamic_cast<const ExportHandle*>(node.operator->()) != nullptr)) {
            node->traverseHierarchy(out);
            continue;
        }
        out.push(node);
        std::vector<Pending> children;
        forDesignChildren(node,
                          [&](const DesignNodeHandle* child) { children.push_back({child}); });
        // Pushed last to first, since the stack gives back the latest entry. Children a, b, c are
        // pushed as c, b, a, so a comes off first and its whole subtree is written before b.
        for (size_t i = children.size(); i-- > 0;) stack.push_back(children[i]);
    }
}

// Writes the module hierarchy in post-order, split in two: a node goes to first when at least one
// of its direct module children has a type derived from PVTBaseModel, otherwise to second. If top
// holds such a model cpu and cpu holds no modules, cpu goes to second and then top to first.
void DesignNodeHandle::backwardTraverseModuleHierarchy(DesignNodeOutIterator& first,
                                                       DesignNodeOutIterator& second) const {
    int models = 0;
    forDesignChildren(this, [&](const DesignNodeHandle* child) {
        // Only modules count and are descended into; hierarchical channels are modules too and
        // take part.
        if (dynamic_cast<const ModuleHandle*>(child) == nullptr) return;
        // The descent comes before the type test and does not depend on it, so models below a
        // child of another type are still reached. They count for their own parent and not for
        // this node.
        child->backwardTraverseModuleHierarchy(first, second);
        types::TypePointer type = child->getDesignElement().getDesignElementTypePointer();
        // A child without a known type is not counted; the null test has to come first, before the
        // type is asked for its bases.
        if (!type.isNull() && type.isTemplateSubclassOf("PVTBaseModel")) ++models;
    });
    (models != 0 ? first : second).push(this);
}

int DesignNodeHandle::getBusWidth() const { return 0; }

// Makes a new stand-alone handle at each call and does not keep it. The result is null when the
// types data or the introspection is missing or the address is 0, so callers can pass on an
// address that may not exist without a test of their own.
const Handle* DesignNodeHandle::makeRunningDataWatch(const char* name, uint32_t address,
                                                     int accessType) const {
    types::TypesData* data = getTypesData();
    const Introspection* introspection = getIntrospection();
    if (data == nullptr || introspection == nullptr || address == 0) return nullptr;
    // The address goes through a signed 32-bit value, so one with the top bit set arrives as a
    // negative long: 0xF0000000 becomes -268435456. Code that compares addresses of such handles
    // must expect that form.
    StandAloneHandle* watch =
        new StandAloneHandle(introspection, String(name), long(int32_t(address)),
                             types::TypePointer::createBuiltinTypePointer(data, String("i")));
    watch->setAccessType(accessType);
    return watch;
}

// Reads the names from the design elements themselves and creates no handles. A child with a field
// name gives that name; a child without one gives its base name if it is a module and is left out
// otherwise.
void DesignNodeHandle::getDesignNodeChildrenFields(_jyx_telva_utl::OutIterator<String>& out) const {
    // The kind must be Module exactly: a design top or a hierarchical channel element yields no
    // names here.
    if (element.getDesignElementKind() != design::DesignElementKinds::Module) return;
    struct Fields : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        explicit Fields(_jyx_telva_utl::OutIterator<String>& out) : out(out) {}
        bool collect(const DesignElementPointer& child) override {
            String field = child.getDesignElementFieldName();
            if (!field.isNull())
                out.push(field);
            else if (child.getDesignElementKind() == design::DesignElementKinds::Module)
                out.push(child.getDesignElementBasename());
            return true;
        }
        _jyx_telva_utl::OutIterator<String>& out;
    } fields(out);
    element.getModuleChildren(fields);
}

// ---- ModuleHandle --------------------------------------------------------------------------

ModuleHandle::ModuleHandle(const DesignNodeHandle* parent, const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(parent, element) {}

ModuleHandle::ModuleHandle(const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(element) {}

// Serves both as conversion and as test: the result is this handle for a tracer module and null
// for any other, and the operations below compare it with null.
const ModuleHandle* ModuleHandle::representAsTelvaTlmTracer() const {
    return getDesignElement().getModuleSubKind() == design::DesignElementKinds::TlmTracerModule
               ? this
               : nullptr;
}

void ModuleHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitModuleHandle);
}

String ModuleHandle::getHandleAFSKind() const { return HandleAFSKinds::MODULE_AFS_KIND; }

uint64_t ModuleHandle::getHandleAFSKey() const {
    // Computed at the first call and shared by all modules, which is possible because it depends
    // on nothing in the single handle.
    static const uint64_t key =
        keyOf(HandleAFSKinds::MODULE_AFS_KIND) | keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

// The switchboard of the design namespace: the handle class of each child
// element of a module.
//
//   element kind               handle
//   0 port                     PortHandle
//   1 module                   HierChannelHandle when its record refers to a
//                              hierarchical channel, else ModuleHandle
//   2 hierarchical channel     HierChannelHandle on the module it refers to
//   3 primitive channel        FifoHandle for an sc_fifo (sub-kind 5),
//                              TlmFifoHandle for a tlm_fifo (sub-kind 11),
//                              else PrimChannelHandle
//   4 unknown object           ScVectorHandle for an sc_vector, else
//                              OtherDesignNodeHandle
//   6 design top               ModuleHandle
//   7 export                   ExportHandle
//   8 channel                  OtherChannelHandle
//   9 interface                ScInterfaceHandle
//   10 event                   ScEventHandle
//   11 attribute               ScObjectAttributeIgnoreZeroLatencyHandle
//                              for bus contention (sub-kind 4), nothing
//                              for sub-kind 5, else ScObjectAttributeHandle
//   12, 13 sockets             TLMInitiatorSocketHandle,
//                              TLMTargetSocketHandle (a TLM tracer's two
//                              sockets too: a trace of one records the
//                              tracer's pair)
//   5 process                  ProcessHandle
//   17 register                DesignNodeRegisterHandle
//   others                     nothing
//
// A child whose base name begins with "unvisible_" gets nothing.
ModuleHandle::ChildClass ModuleHandle::getDesignNodeChildClass(
    const DesignElementPointer& child) const {
    // This choice is shared by the creator of the children and by forEachDesignNodeChildClass, so
    // the classes reported without creating handles are the ones creation would use. A rule about
    // which children appear belongs here and not in either caller.
    String base = child.getDesignElementBasename();
    // Tested ahead of the switch, so the prefix hides a child of any kind. The 10 is the length of
    // the prefix with its underscore; a null base name hides nothing.
    if (!base.isNull() && std::strncmp(base.c_str(), "unvisible_", 10) == 0)
        return ChildClass::None;
    switch (child.getDesignElementKind()) {
        case design::DesignElementKinds::Module:
            return child.isHierarchicalChannelModule() ? ChildClass::HierChannel
                                                       : ChildClass::Module;
        case design::DesignElementKinds::HierarchicalChannel:
            // The handle will be built on the module this element refers to, so an element whose
            // reference is not valid must be turned away here; the creator does not test it again.
            return child.getModulePointer().isValidDesignElementPointer()
                       ? ChildClass::HierChannelOfModule
                       : ChildClass::None;
        case design::DesignElementKinds::MbRegister:
            return ChildClass::Register;
        case design::DesignElementKinds::UnknownObject:
            // A vector has no element kind of its own and is told from other unknown objects by
            // its type name.
            return ScVectorHandle::isVector(child) ? ChildClass::Vector
                                                   : ChildClass::OtherDesignNode;
        case design::DesignElementKinds::DesignTop:
            return ChildClass::Module;
        case design::DesignElementKinds::PrimitiveChannel:
            if (child.getPrimitiveChannelSubKind() == design::DesignElementKinds::Fifo)
                return ChildClass::Fifo;
            if (child.getPrimitiveChannelSubKind() == design::DesignElementKinds::TlmFifo)
                return ChildClass::TlmFifo;
            return ChildClass::PrimChannel;
        case design::DesignElementKinds::Channel:
            return ChildClass::OtherChannel;
        case design::DesignElementKinds::ScInterface:
            return ChildClass::Interface;
        case design::DesignElementKinds::ScEvent:
            return ChildClass::Event;
        case design::DesignElementKinds::Process:
            return ChildClass::Process;
        case design::DesignElementKinds::Port:
            return ChildClass::Port;
        case design::DesignElementKinds::Export:
            return ChildClass::Export;
        case design::DesignElementKinds::ScObjectAttribute:
            switch (child.getScObjectAttributeSubKind()) {
                case design::DesignElementKinds::BusContentionAttribute:
                    return ChildClass::BusContentionAttribute;
                case design::DesignElementKinds::HiddenAttribute:
                    return ChildClass::None;
                default:
                    return ChildClass::Attribute;
            }
        case design::DesignElementKinds::TLMInitiatorSocket:
            return ChildClass::InitiatorSocket;
        case design::DesignElementKinds::TLMTargetSocket:
            return ChildClass::TargetSocket;
        default:
            return ChildClass::None;
    }
}

class ModuleHandle::DesignNodeChildrenCreator
    : public _jyx_telva_utl::Collector<const DesignElementPointer&> {
  public:
    explicit DesignNodeChildrenCreator(const ModuleHandle* module) : module(module) {}
    bool collect(const DesignElementPointer& child) override {
        const Handle* made = nullptr;
        // The switch has no default: a new ChildClass value needs a case here as well as in
        // getDesignNodeChildClass, or made stays null and the child silently gets no handle.
        switch (module->getDesignNodeChildClass(child)) {
            case ChildClass::None:
                break;
            case ChildClass::Port:
                made = new PortHandle(module, child);
                break;
            case ChildClass::Export:
                made = new ExportHandle(module, child);
                break;
            case ChildClass::Module:
                made = new ModuleHandle(module, child);
                break;
            case ChildClass::HierChannel:
                made = new HierChannelHandle(module, child);
                break;
            case ChildClass::HierChannelOfModule:
                // The handle takes the referred module as its element, so its names, path and
                // children come from that module and not from the channel element that was found.
                made = new HierChannelHandle(module, child.getModulePointer());
                break;
            case ChildClass::Register:
                made = new DesignNodeRegisterHandle(module, child);
                break;
            case ChildClass::OtherDesignNode:
                made = new OtherDesignNodeHandle(module, child);
                break;
            case ChildClass::Vector:
                made = new ScVectorHandle(module, child);
                break;
            case ChildClass::PrimChannel:
                made = new PrimChannelHandle(module, child);
                break;
            case ChildClass::Fifo:
                made = new FifoHandle(module, child);
                break;
            case ChildClass::TlmFifo:
                made = new TlmFifoHandle<PrimChannelHandle>(module, child);
                break;
            case ChildClass::OtherChannel:
                made = new OtherChannelHandle(module, child);
                break;
            case ChildClass::Interface:
                made = new ScInterfaceHandle(module, child);
                break;
            case ChildClass::Event:
                made = new ScEventHandle(module, child);
                break;
            case ChildClass::Process:
                made = new ProcessHandle(module, child);
                break;
            case ChildClass::Attribute:
                made = new ScObjectAttributeHandle(module, child);
                break;
            case ChildClass::BusContentionAttribute:
                made = new ScObjectAttributeIgnoreZeroLatencyHandle(module, child);
                break;
            case ChildClass::InitiatorSocket:
                made = new TLMInitiatorSocketHandle(module, child);
                break;
            case ChildClass::TargetSocket:
                made = new TLMTargetSocketHandle(module, child);
                break;
        }
        if (made != nullptr) module->addAFSChild(made);
        // True also for a child that got no handle, so that the walk goes on to the rest.
        return true;
    }

  private:
    const ModuleHandle* module;
};

void ModuleHandle::createDesignNodeChildren() const {
    DesignNodeChildrenCreator creator(this);
    getDesignElement().getModuleChildren(creator);
}

// Reports the class of each child element without creating handles. The result is true when the
// walk went through and false when the collector asked to stop.
bool ModuleHandle::forEachDesignNodeChildClass(ChildClassCollector& collector) const {
    // The element's walk goes on to its next list when one list is stopped:
    // once the collector has stopped, the rest is passed over.
    struct Classes : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        Classes(const ModuleHandle* module, ChildClassCollector& collector)
            : module(module), collector(collector) {}
        bool collect(const DesignElementPointer& child) override {
            if (stopped) return false;
            ChildClass kind = module->getDesignNodeChildClass(child);
            // A child of class None is never shown to the collector and cannot stop the walk,
            // because the test for None comes first. If the collector refuses the third child,
            // stopped is set, and the first call from any later list returns false before it
            // classifies anything.
            stopped = kind != ChildClass::None && !collector.collect(child, kind);
            return !stopped;
        }
        const ModuleHandle* module;
        ChildClassCollector& collector;
        bool stopped = false;
    } classes(this, collector);
    getDesignElement().getModuleChildren(classes);
    return !classes.stopped;
}

void ModuleHandle::createAFSChildren() const {
    // A tracer's children are made from its design elements alone; other modules take the general
    // path of Handle.
    if (representAsTelvaTlmTracer() != nullptr) {
        createDesignNodeChildren();
        return;
    }
    Handle::createAFSChildren();
}

// A tracer is not traced as a module: the introspection is asked for the socket pair that belongs
// to its element. Callers must accept null, which is the result for a tracer without
// introspection.
const Handle* ModuleHandle::getTraceableHandle() const {
    if (representAsTelvaTlmTracer() == nullptr) return this;
    const Introspection* introspection = getIntrospection();
    return introspection == nullptr ? nullptr
                                    : introspection->findSocketPairHandle(getDesignElement());
}

// ---- DesignRootHandle ------------------------------------------------------------------------

DesignRootHandle::DesignRootHandle(const Introspection* introspection,
                                   const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(element), ModuleHandle(element) {
    // The root is built without a parent, so it is given its introspection here directly; the call
    // is skipped when that one is already set.
    if (getAFS() != introspection) setAFS(introspection);
}

DesignRootHandle::~DesignRootHandle() {}

// Clears only the two members. A later getSocketPairsRoot finds null and makes and adds a new
// root, so call this when the extra roots are no longer asked for.
void DesignRootHandle::releaseExtraRoots() const {
    mbProcessRoot = nullptr;
    socketPairsRoot = nullptr;
}

// Created at the first request and added as a child of this root, then returned from the member.
// Both steps belong inside the test, or the same root would be added again at each call.
const SocketPairsRootHandle* DesignRootHandle::getSocketPairsRoot() const {
    if (socketPairsRoot == nullptr) {
        socketPairsRoot = new SocketPairsRootHandle(this);
        addChild(socketPairsRoot);
    }
    return socketPairsRoot;
}

void DesignRootHandle::createSocketPairs() const {
    getSocketPairsRoot()->createSocketPairChildren();
}

void DesignRootHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitDesignRootHandle);
}

String DesignRootHandle::getHandleAFSKind() const { return HandleAFSKinds::DESIGN_ROOT_AFS_KIND; }

// Carries the design-root key alone, without the module and design-node keys that ModuleHandle
// returns for the modules below it.
uint64_t DesignRootHandle::getHandleAFSKey() const {
    static const uint64_t key = keyOf(HandleAFSKinds::DESIGN_ROOT_AFS_KIND);
    return key;
}

// The root adds nothing to a path. This agrees with DesignNodeHandle::printVisibleName, which
// leaves the top-most handle out, so names start at the first level below the root.
void DesignRootHandle::printVisibleName(_jyx_telva_utl::OutputStream&) const {}

String DesignRootHandle::getSimpleVisibleName() const { return String(); }

// ---- Channels and other design nodes -----------------------------------------------------------

ChannelHandle::ChannelHandle(const DesignNodeHandle* parent, const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(parent, element) {}

// The module side and the channel side share one DesignNodeHandle. C++ has the most derived class
// initialise such a shared base, so the parent and element given to it here are the ones that take
// effect, and it must be named in this list.
HierChannelHandle::HierChannelHandle(const DesignNodeHandle* parent,
                                     const DesignElementPointer& element)
    : Accessible(elementPath(element)),
      DesignNodeHandle(parent, element),
      ModuleHandle(parent, element),
      ChannelHandle(parent, element) {}

void HierChannelHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitHierChannelHandle);
}

String HierChannelHandle::getHandleAFSKind() const {
    return HandleAFSKinds::HIERARCHICAL_CHANNEL_AFS_KIND;
}

uint64_t HierChannelHandle::getHandleAFSKey() const {
    static const uint64_t key = keyOf(HandleAFSKinds::HIERARCHICAL_CHANNEL_AFS_KIND) |
                                keyOf(HandleAFSKinds::MODULE_AFS_KIND) |
                                keyOf(HandleAFSKinds::CHANNEL_AFS_KIND) |
                                keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    static const uint64_t sockets = keyOf(HandleAFSKinds::TLM_INITIATOR_SOCKET_AFS_KIND) |
                                    keyOf(HandleAFSKinds::TLM_TARGET_SOCKET_AFS_KIND);
    // The socket keys are added per handle and not in the static, since only tracers have them. A
    // tracer thereby carries both socket kinds as well as those of a hierarchical channel.
    return representAsTelvaTlmTracer() != nullptr ? key | sockets : key;
}

// ---- Events and channels ------------------------------------------------------------------------

ScEventHandle::ScEventHandle(const DesignNodeHandle* parent, const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(parent, element) {}

void ScEventHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitScEventHandle);
}

String ScEventHandle::getHandleAFSKind() const { return HandleAFSKinds::SC_EVENT_AFS_KIND; }

uint64_t ScEventHandle::getHandleAFSKey() const {
    static const uint64_t key =
        keyOf(HandleAFSKinds::SC_EVENT_AFS_KIND) | keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

// An event is a leaf: the empty body keeps the general creation of children in Handle from
// running.
void ScEventHandle::createAFSChildren() const {}

TclObject ScEventHandle::getDbTrackSpecificationAsTclObject() const {
    TclObject specification;
    // Eight values in a fixed order, with the kind as the literal sc_event and the flag as 1 or 0.
    // A reader that goes by position depends on this order, so a new value cannot be put in the
    // middle.
    specification << getDescriptorString() << getVisibleName() << getSimpleVisibleName()
                  << "sc_event" << int(getCscValueKind()) << int(getTlmKind())
                  << (mustBeTracedWithParent() ? "1" : "0") << getVisibleNameDescriptorString();
    return specification;
}

// What is watched is the event's running data and not the event handle. An address of 0 makes
// makeRunningDataWatch return null, so an event without such data is not watchable.
const Handle* ScEventHandle::getWatchableHandle() const {
    return makeRunningDataWatch("event", getDesignElement().getPointerToEventRunningData(), 36);
}

ScInterfaceHandle::ScInterfaceHandle(const DesignNodeHandle* parent,
                                     const DesignElementPointer& element)
    : Accessible(elementPath(element)),
      DesignNodeHandle(parent, element),
      ChannelHandle(parent, element) {}

void ScInterfaceHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitScInterfaceHandle);
}

String ScInterfaceHandle::getHandleAFSKind() const { return HandleAFSKinds::SC_INTERFACE_AFS_KIND; }

uint64_t ScInterfaceHandle::getHandleAFSKey() const {
    static const uint64_t key = keyOf(HandleAFSKinds::SC_INTERFACE_AFS_KIND) |
                                keyOf(HandleAFSKinds::CHANNEL_AFS_KIND) |
                                keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

OtherChannelHandle::OtherChannelHandle(const DesignNodeHandle* parent,
                                       const DesignElementPointer& element)
    : Accessible(elementPath(element)),
      DesignNodeHandle(parent, element),
      ChannelHandle(parent, element) {}

void OtherChannelHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitOtherChannelHandle);
}

String OtherChannelHandle::getHandleAFSKind() const { return HandleAFSKinds::CHANNEL_AFS_KIND; }

// This class stands for channels with no closer class, so its kind is the plain channel kind, and
// its key adds only the design-node key.
uint64_t OtherChannelHandle::getHandleAFSKey() const {
    static const uint64_t key =
        keyOf(HandleAFSKinds::CHANNEL_AFS_KIND) | keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

PrimChannelHandle::PrimChannelHandle(const DesignNodeHandle* parent,
                                     const DesignElementPointer& element)
    : Accessible(elementPath(element)),
      DesignNodeHandle(parent, element),
      ChannelHandle(parent, element) {}

void PrimChannelHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitPrimChannelHandle);
}

String PrimChannelHandle::getHandleAFSKind() const {
    return HandleAFSKinds::PRIMARY_CHANNEL_AFS_KIND;
}

uint64_t PrimChannelHandle::getHandleAFSKey() const {
    static const uint64_t key = keyOf(HandleAFSKinds::PRIMARY_CHANNEL_AFS_KIND) |
                                keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

OtherDesignNodeHandle::OtherDesignNodeHandle(const DesignNodeHandle* parent,
                                             const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(parent, element) {}

void OtherDesignNodeHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitOtherDesignNodeHandle);
}

String OtherDesignNodeHandle::getHandleAFSKind() const {
    return HandleAFSKinds::DESIGN_NODE_AFS_KIND;
}

uint64_t OtherDesignNodeHandle::getHandleAFSKey() const {
    // ScVectorHandle derives from this class, and its holderOf looks a vector up with this same
    // design-node key.
    static const uint64_t key = keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

// ---- ScVectorHandle --------------------------------------------------------------------

ScVectorHandle::ScVectorHandle(const DesignNodeHandle* parent, const DesignElementPointer& element)
    : Accessible(elementPath(element)),
      OtherDesignNodeHandle(parent, element),
      elementCount(SIZE_MAX) {}

bool ScVectorHandle::isVector(const DesignElementPointer& element) {
    // typeid(sc_core::sc_vector<T>).name(): the nested name sc_core,
    // sc_vector, then T's template arguments.
    static const char kVectorType[] = "N7sc_core9sc_vectorI";
    // Other kinds are turned away first, so the type name is fetched for unknown objects only.
    if (element.getDesignElementKind() != design::DesignElementKinds::UnknownObject) return false;
    const String type = element.getDesignElementTypename();
    // The length leaves out the closing null character, so this compares a prefix: sc_vector of
    // any T matches, while a class of another name derived from sc_vector does not.
    return !type.isNull() && std::strncmp(type.c_str(), kVectorType, sizeof kVectorType - 1) == 0;
}

// The elements of a vector are not its children but stand beside it under the same parent, named
// after it. For a vector v, index 0 is the parent's child v_0 and index 1 is v_1. The result is
// null for a vector without a parent or a base name.
const DesignNodeHandle* ScVectorHandle::sibling(size_t index) const {
    const Handle* parent = getParentHandle();
    const String base = getDesignElement().getDesignElementBasename();
    if (parent == nullptr || base.isNull()) return nullptr;
    const std::string name = std::string(base.c_str()) + "_" + std::to_string(index);
    const Handle* found =
        parent->findHandleChild(keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND), String(name.c_str()));
    auto* node = dynamic_cast<const DesignNodeHandle*>(found);
    // Found by its own name, not by a field name of that spelling.
    if (node == nullptr || node->getDesignElement().getDesignElementBasename() != name.c_str())
        return nullptr;
    return node;
}

size_t ScVectorHandle::getElementCount() const {
    // SIZE_MAX marks a count not yet taken. The first call fixes the number for the life of the
    // handle, so elements that appear later are not seen.
    if (elementCount == SIZE_MAX) {
        size_t count = 0;
        // Bounded by the parent's children: no element is counted twice.
        while (sibling(count) != nullptr) ++count;
        elementCount = count;
    }
    return elementCount;
}

const DesignNodeHandle* ScVectorHandle::getElement(size_t index) const {
    // The count is the limit even if a node of that name exists: in the example with the gap,
    // index 3 gives null although v_3 is there.
    return index < getElementCount() ? sibling(index) : nullptr;
}

// The reverse of getElement: finds the vector a node belongs to from the node's name, then has the
// vector confirm it. Null means that the node is no vector element.
const ScVectorHandle* ScVectorHandle::holderOf(const DesignNodeHandle* node) {
    if (node == nullptr) return nullptr;
    const String base = node->getDesignElement().getDesignElementBasename();
    const Handle* parent = node->getParentHandle();
    if (base.isNull() || parent == nullptr) return nullptr;
    // NAME_INDEX: the vector NAME, the element INDEX (decimal, no leading
    // zero but for 0 itself).
    const std::string name(base.c_str());
    // The last underscore is the cut, because the vector's own name may hold others: bus_ctl_12
    // splits into the vector bus_ctl and the index 12. Names without an underscore, with nothing
    // before it such as _3, or with nothing after it such as v_ are no elements.
    const size_t cut = name.rfind('_');
    if (cut == std::string::npos || cut == 0 || cut + 1 == name.size()) return nullptr;
    const std::string digits = name.substr(cut + 1);
    // The spelling must be the one sibling builds with std::to_string, so v_01 is refused. Nine
    // digits at most keep the value below 1000000000, which fits the result of strtoul.
    if (digits.find_first_not_of("0123456789") != std::string::npos ||
        (digits.size() > 1 && digits[0] == '0') || digits.size() > 9)
        return nullptr;
    auto* vector = dynamic_cast<const ScVectorHandle*>(parent->findHandleChild(
        keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND), String(name.substr(0, cut).c_str())));
    // A node that merely has the name before the cut, but is no vector, ends the search here.
    if (vector == nullptr) return nullptr;
    const size_t index = std::strtoul(digits.c_str(), nullptr, 10);
    // The name alone is no proof. The vector must return this very handle for the index, which
    // fails for a v_3 that lies behind a gap in the numbering.
    return vector->getElement(index) == node ? vector : nullptr;
}

void ScVectorHandle::dispatch(HandleVisitor& visitor) const {
    dispatchTo(visitor, this, &DesignNodeVisitor::visitScVectorHandle);
}

// Left empty because the elements are already children of the vector's parent; they are reached
// through getElement instead.
void ScVectorHandle::createAFSChildren() const {}

const Handle* ScVectorHandle::getWatchableHandle() const { return nullptr; }

// Despite the name nothing is created for the index: key 2 on a vector v returns the existing
// handle of v_2, or null when the index is not below the count.
const Handle* ScVectorHandle::getOrCreateHandleForIndexKey(const String& key) const {
    if (key.isNull() || key.c_str()[0] == '\0') return nullptr;
    const std::string digits(key.c_str());
    // Refuses signs, blanks and letters, and numbers of more than nine digits before they reach
    // strtoul. Leading zeros are allowed here, unlike in holderOf, so 02 means element 2.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return nullptr;
    return getElement(std::strtoul(digits.c_str(), nullptr, 10));
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
