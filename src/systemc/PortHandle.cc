// Ports, exports and their bindings (systemc/PortHandle.h).
#include "systemc/PortHandle.h"

#include <string>

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/code/CodeChildren.h"

namespace _jyx_telva_v2 {
namespace systemc {

using design::DesignElementPointer;

namespace {

uint64_t keyOf(const String& kind) { return HandleAFSKinds::getAFSKindKey(kind); }

String decimal(uint32_t value) { return String(std::to_string(value).c_str()); }

// Appends a binding of `owner` to `bound` with index `index`, followed by
// the interface's handle when `bound` is a bare sc_interface object.
void addBinding(const DesignNodeHandle* owner, uint32_t index, const DesignElementPointer& bound) {
    // The interface's handle becomes a child of the owner, not of the binding, and uses up no
    // index, so binding numbers stay consecutive whatever kinds of object are bound.
    owner->addAFSChild(new BindingHandle(owner, index, bound.getDesignElementPath(),
                                         bound.getDesignElementLambdaAndType()));
    if (bound.getDesignElementKind() == 9) owner->addAFSChild(new ScInterfaceHandle(owner, bound));
}

// Goes by the handle's class, so it is true for a port or export handle only when that handle is
// also a socket.
bool isSocket(const Handle* handle) {
    return dynamic_cast<const TLMInitiatorSocketHandle*>(handle) != nullptr ||
           dynamic_cast<const TLMTargetSocketHandle*>(handle) != nullptr;
}

// Appends to `binding` the methods of the class of `bound` (nothing for
// null).
void addMethodsOf(const PlaceholderHandle* binding, const Handle* bound) {
    // The null case arises when the path of the bound object resolves to no design node; the
    // binding then simply has no children.
    if (bound != nullptr) CodeChildren::createMethodChildren(binding, bound->getAccessPath());
}

// Binding 0 of a port or export (its children made when needed).
const PlaceholderHandle* bindingZero(const Handle* owner) {
    // The empty name selects index 0 because matchPlaceholder reserves it for that binding. The
    // key limits the search to plain bindings, so a socket binding, which has a key of its own, is
    // not returned here. An unbound owner has no such child and gives null.
    return dynamic_cast<const PlaceholderHandle*>(
        owner->findHandleChild(keyOf(HandleAFSKinds::BINDING_AFS_KIND), String("")));
}

const afs::AFSNode* replacementOf(const Handle* owner) {
    const PlaceholderHandle* binding = bindingZero(owner);
    return binding == nullptr ? nullptr : binding->getActual();
}

// Asks the binding for its traceable handle, which for a plain binding is the object behind it, so
// tracing a port or export traces what it is bound to.
const Handle* traceableOf(const Handle* owner) {
    const PlaceholderHandle* binding = bindingZero(owner);
    return binding == nullptr ? nullptr : binding->getTraceableHandle();
}

// The peer socket of a socket pair, seen from one end.
typedef DesignElementPointer (DesignElementPointer::*PeerOfPair)() const;

// Appends one socket binding per socket pair of `socket`, standing for the
// pair's socket at the other end (`peer`).
void addSocketBindings(const DesignNodeHandle* socket, PeerOfPair peer) {
    // Returning true from collect asks for the next element. The index counts pairs on its own,
    // apart from the plain bindings, so one socket can have both a binding0 and a
    // tlm_socket_binding0.
    struct Pairs : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        Pairs(const DesignNodeHandle* socket, PeerOfPair peer) : socket(socket), peer(peer) {}
        bool collect(const DesignElementPointer& pair) override {
            DesignElementPointer other = (pair.*peer)();
            // The path and value are those of the socket at the other end, while the pair itself
            // is handed over too: the binding needs it later to find both ends and both
            // interfaces.
            socket->addAFSChild(
                new TLMSocketBindingHandle(socket, next++, other.getDesignElementPath(),
                                           other.getDesignElementLambdaAndType(), pair));
            return true;
        }
        const DesignNodeHandle* socket;
        PeerOfPair peer;
        uint32_t next = 0;
    } pairs(socket, peer);
    socket->getDesignElement().getTLMSocketPairs(pairs);
}

// Appends the socket's attributes, but those of sub-kind 5 (never shown).
void addSocketAttributes(const DesignNodeHandle* socket) {
    struct Attributes : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        explicit Attributes(const DesignNodeHandle* socket) : socket(socket) {}
        bool collect(const DesignElementPointer& attribute) override {
            if (attribute.getScObjectAttributeSubKind() !=
                design::DesignElementKinds::HiddenAttribute)
                socket->addAFSChild(new ScObjectAttributeHandle(socket, attribute));
            return true;
        }
        const DesignNodeHandle* socket;
    } attributes(socket);
    socket->getDesignElement().getSocketAttributes(attributes);
}

// The socket's child named `name` when it is an attribute.
const ScObjectAttributeHandle* socketAttribute(const DesignNodeHandle* socket, const char* name) {
    // The short names used by the callers work because a socket attribute matches by its shown
    // name, the part after the '%'. A missing child and a child of another class both give null.
    return dynamic_cast<const ScObjectAttributeHandle*>(
        socket->findHandleChild(HandleAFSKinds::kAllKinds, String(name)));
}

int socketBusWidth(const DesignNodeHandle* socket) {
    // The width comes from the read-data attribute alone; a socket without one reports 0, the same
    // as an attribute whose recorded width is unusable.
    const ScObjectAttributeHandle* attribute = socketAttribute(socket, "last_ReadData");
    return attribute == nullptr ? 0 : attribute->getBusWidth();
}

const Handle* firstSocketPairHandle(const DesignNodeHandle* socket) {
    const Introspection* introspection = socket->getIntrospection();
    if (introspection == nullptr) return nullptr;
    struct First : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        explicit First(const Introspection* introspection) : introspection(introspection) {}
        bool collect(const DesignElementPointer& pair) override {
            found = introspection->findSocketPairHandle(pair);
            // Stops at the first pair that has a handle, which need not be the first pair: pairs
            // without a handle are passed over. The result is null when none has one.
            return found == nullptr;
        }
        const Introspection* introspection;
        const Handle* found = nullptr;
    } first(introspection);
    socket->getDesignElement().getTLMSocketPairs(first);
    return first.found;
}

// The attribute through which a socket's data are seen at signal level: its
// own "last_WriteData", else that of the socket of class `Peer` at the other
// end of its first socket pair; null when the one found records no
// signal-protocol width.
template <class Peer>
const Handle* signalProtocolAttribute(const DesignNodeHandle* socket, PeerOfPair peer) {
    // The socket's own attribute is preferred, and the other end is tried only when it is missing.
    // An own attribute that records width 0 ends the search with null at the last line; the peer
    // is not asked in that case.
    const ScObjectAttributeHandle* attribute = socketAttribute(socket, "last_WriteData");
    if (attribute == nullptr) {
        const Introspection* introspection = socket->getIntrospection();
        const auto* pair = dynamic_cast<const DesignNodeHandle*>(firstSocketPairHandle(socket));
        if (introspection == nullptr || pair == nullptr) return nullptr;
        // The pair leads to the peer's element, and the element's path leads to its handle. The
        // cast to Peer then rejects whatever else that path may name, so an initiator accepts only
        // a target socket and a target only an initiator socket.
        String path = (pair->getDesignElement().*peer)().getDesignElementPath();
        const auto* other =
            path.isNull() ? nullptr
                          : dynamic_cast<const Peer*>(introspection->getHandleByVisibleName(path));
        if (other == nullptr) return nullptr;
        attribute = socketAttribute(other, "last_WriteData");
        if (attribute == nullptr) return nullptr;
    }
    return attribute->getBitWidthForSignalProtocol() == 0 ? nullptr : attribute;
}

}  // namespace

// ---- Visitor fallbacks ----------------------------------------------------------------

void DesignNodeVisitor::visitPlaceholderHandle(const PlaceholderHandle* handle) {
    // A visitor that does not handle bindings itself is passed on to the bound object and sees it
    // as its real class. Only a placeholder whose object cannot be found is visited as a plain
    // handle.
    if (const DesignNodeHandle* actual = handle->getActual())
        actual->dispatch(*this);
    else
        visitHandle(handle);
}
// These fallbacks climb one class at a time, so a visitor that overrides only the port case also
// receives initiator sockets, and one that overrides only the export case also receives target
// sockets. Both end at the design-node case when nothing is overridden.
void DesignNodeVisitor::visitBindingHandle(const BindingHandle* h) { visitPlaceholderHandle(h); }
void DesignNodeVisitor::visitPortHandle(const PortHandle* h) { visitDesignNodeHandle(h); }
void DesignNodeVisitor::visitExportHandle(const ExportHandle* h) { visitDesignNodeHandle(h); }
void DesignNodeVisitor::visitTLMSocketBindingHandle(const TLMSocketBindingHandle* h) {
    visitPlaceholderHandle(h);
}
void DesignNodeVisitor::visitTLMInitiatorSocketHandle(const TLMInitiatorSocketHandle* h) {
    visitPortHandle(h);
}
void DesignNodeVisitor::visitTLMTargetSocketHandle(const TLMTargetSocketHandle* h) {
    visitExportHandle(h);
}

// ---- PlaceholderHandle ------------------------------------------------------------------

PlaceholderHandle::PlaceholderHandle(const Handle* parent, uint32_t index, const String& path)
    : Handle(parent), index(index), path(path) {}

PlaceholderHandle::~PlaceholderHandle() {}

const DesignNodeHandle* PlaceholderHandle::resolve(
    _jyx_telva_object::ConstWeakObjRef<DesignNodeHandle>& reference, const String& path) const {
    // A node found earlier is returned without a new lookup. When the reference reads null, the
    // path is looked up again, and a failed lookup is not remembered, so a node that appears later
    // can still be found.
    if (const DesignNodeHandle* held = reference) return held;
    const Introspection* introspection = getIntrospection();
    if (introspection == nullptr || path.isNull()) return nullptr;
    reference = introspection->getDesignNodeBySystemCPath(path);
    const DesignNodeHandle* found = reference;
    return found;
}

const DesignNodeHandle* PlaceholderHandle::getActual() const { return resolve(actual, path); }

String PlaceholderHandle::getHandleSerializationName() const { return decimal(index); }

void PlaceholderHandle::createAFSChildren() const {}

const afs::AFSNode* PlaceholderHandle::getAFSTransparentReplacement() const {
    // Only binding 0 gives way to its object. The bindings with higher numbers stay visible as
    // themselves, which is how the further objects of a port bound several times are told apart.
    return index == 0 ? getActual() : nullptr;
}

// The default for plain bindings; TLMSocketBindingHandle overrides it to name the socket pair
// instead of the peer socket.
const Handle* PlaceholderHandle::getTraceableHandle() const { return getActual(); }

void PlaceholderHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitPlaceholderHandle);
}

String PlaceholderHandle::placeholderSimpleVisibleName() const {
    const Handle* parent = getParentHandle();
    if (parent == nullptr) return String();
    // The null check is needed because a std::string must not be built from a null pointer. With
    // the parent name "port" and index 2 the result is "port(2)"; a parent without a name gives
    // "(2)".
    std::string name = parent->getSimpleVisibleName().isNull()
                           ? std::string()
                           : std::string(parent->getSimpleVisibleName().c_str());
    return String((name + "(" + std::to_string(index) + ")").c_str());
}

// Differs from the simple name in printing the parent's full visible name first, so the index
// follows the whole path of the port, export or socket.
void PlaceholderHandle::printPlaceholderVisibleName(_jyx_telva_utl::OutputStream& out) const {
    const Handle* parent = getParentHandle();
    if (parent == nullptr) return;
    parent->printVisibleName(out);
    out << "(" << decimal(index) << ")";
}

bool PlaceholderHandle::matchPlaceholder(ChildFinder& finder, const String& prefix) const {
    // The empty name is binding 0's alone. A pattern that matches the empty
    // text among others ('*') is no empty name: it matches every binding by
    // its number, binding 0 too.
    if (finder.noname()) {
        // For the empty name, index 0 matches at once and index 1 is refused two lines below. With
        // '*' index 1 passes that test and goes on to the match by number.
        if (index == 0) return true;
        const String& name = finder.getName();
        if (name.isNull() || name.c_str()[0] == '\0') return false;
    }
    // Index 2 answers to the plain number and to the number with the prefix, which the callers set
    // to the kind of their binding. The bare number is also the serialization name, so a
    // serialized binding matches here.
    return finder.matchNameAsULong(index) || finder.matchNameAsULongWithPrefix(index, prefix);
}

// ---- BindingHandle ------------------------------------------------------------------------

BindingHandle::BindingHandle(const Handle* parent, uint32_t index, const String& path,
                             const types::LambdaAndType* lambdaAndType)
    : Accessible(lambdaAndType), PlaceholderHandle(parent, index, path) {}

String BindingHandle::getHandleAFSKind() const { return HandleAFSKinds::BINDING_AFS_KIND; }

uint64_t BindingHandle::getHandleAFSKey() const {
    static const uint64_t key = keyOf(HandleAFSKinds::BINDING_AFS_KIND);
    return key;
}

String BindingHandle::getHandleAFSCanonicalName() const {
    // The index makes the name unique among the plain bindings of one parent: the third is
    // "binding2".
    return String(("binding" + std::to_string(getIndex())).c_str());
}

String BindingHandle::getSimpleVisibleName() const { return placeholderSimpleVisibleName(); }

void BindingHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    printPlaceholderVisibleName(out);
}

bool BindingHandle::matchHandle(ChildFinder& finder) const {
    return matchPlaceholder(finder, HandleAFSKinds::BINDING_AFS_KIND);
}

void BindingHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitBindingHandle);
}

void BindingHandle::createAFSChildren() const {
    // A socket's port or export part lists no methods: its socket bindings
    // do.
    if (isSocket(getParentHandle())) return;
    // Looks up the bound object by its path the first time it is needed; an object that cannot be
    // found leaves the binding without children.
    addMethodsOf(this, getActual());
}

// ---- TLMSocketBindingHandle ----------------------------------------------------------------

TLMSocketBindingHandle::TLMSocketBindingHandle(const Handle* parent, uint32_t index,
                                               const String& path,
                                               const types::LambdaAndType* lambdaAndType,
                                               const DesignElementPointer& pair)
    : Accessible(lambdaAndType), PlaceholderHandle(parent, index, path), pair(pair) {}

// Each of the four lookups keeps its result in a reference of its own, so finding one end does not
// fill in the others. The paths come from the pair, not from the path the binding was built with,
// which names only the far end.
const DesignNodeHandle* TLMSocketBindingHandle::getInitiatorHandle() const {
    return resolve(initiator, pair.getTLMInitiatorSocketFromSocketPair().getDesignElementPath());
}

const DesignNodeHandle* TLMSocketBindingHandle::getTargetHandle() const {
    return resolve(target, pair.getTLMTargetSocketFromSocketPair().getDesignElementPath());
}

const DesignNodeHandle* TLMSocketBindingHandle::getForwardInterfaceHandle() const {
    return resolve(forwardInterface,
                   pair.getForwardInterfaceFromSocketPair().getDesignElementPath());
}

const DesignNodeHandle* TLMSocketBindingHandle::getBackwardInterfaceHandle() const {
    return resolve(backwardInterface,
                   pair.getBackwardInterfaceFromSocketPair().getDesignElementPath());
}

String TLMSocketBindingHandle::getHandleAFSKind() const {
    return HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND;
}

uint64_t TLMSocketBindingHandle::getHandleAFSKey() const {
    static const uint64_t key = keyOf(HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND);
    return key;
}

String TLMSocketBindingHandle::getHandleAFSCanonicalName() const {
    // The prefix differs from that of a plain binding, which keeps the names apart under a socket
    // that has both sorts.
    return String(("tlm_socket_binding" + std::to_string(getIndex())).c_str());
}

String TLMSocketBindingHandle::getSimpleVisibleName() const {
    return placeholderSimpleVisibleName();
}

void TLMSocketBindingHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    printPlaceholderVisibleName(out);
}

bool TLMSocketBindingHandle::matchHandle(ChildFinder& finder) const {
    return matchPlaceholder(finder, HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND);
}

void TLMSocketBindingHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitTLMSocketBindingHandle);
}

// Tracing a socket binding traces the transactions of its pair, so the pair's handle is returned
// and not the peer socket, which getActual gives. It is null when there is no introspection or the
// pair has no handle.
const Handle* TLMSocketBindingHandle::getTraceableHandle() const {
    const Introspection* introspection = getIntrospection();
    return introspection == nullptr ? nullptr : introspection->findSocketPairHandle(pair);
}

bool TLMSocketBindingHandle::isTraceableScalar() const { return false; }

void TLMSocketBindingHandle::createAFSChildren() const {
    const Handle* socket = getParentHandle();
    // The methods listed are those the socket calls at the other end. In TLM-2.0 an initiator
    // calls the forward interface, implemented on the target side, and a target calls the backward
    // interface, implemented on the initiator side. Under any other parent the binding stays
    // empty.
    if (dynamic_cast<const TLMInitiatorSocketHandle*>(socket) != nullptr)
        addMethodsOf(this, getForwardInterfaceHandle());
    else if (dynamic_cast<const TLMTargetSocketHandle*>(socket) != nullptr)
        addMethodsOf(this, getBackwardInterfaceHandle());
}

// ---- PortHandle -------------------------------------------------------------------------------

class PortHandle::InterfaceCollector
    : public _jyx_telva_utl::Collector<const DesignElementPointer&> {
  public:
    explicit InterfaceCollector(const PortHandle* port) : port(port), next(0) {}
    bool collect(const DesignElementPointer& bound) override {
        // Bindings are numbered from 0 in the order in which the element reports its interfaces,
        // so binding 0, the one used for replacement and tracing, is the first interface reported.
        addBinding(port, next++, bound);
        return true;
    }

  private:
    const PortHandle* port;
    uint32_t next;
};

PortHandle::PortHandle(const DesignNodeHandle* parent, const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(parent, element) {}

types::TypePointer PortHandle::getInterfaceTypePointer() const {
    return getDesignElement().getPortInterfaceTypePointer();
}

String PortHandle::getHandleAFSKind() const { return HandleAFSKinds::PORT_AFS_KIND; }

uint64_t PortHandle::getHandleAFSKey() const {
    // Joins the port and design-node kinds, so a search for either finds the port. The socket
    // class builds its own key on top of this one.
    static const uint64_t key =
        keyOf(HandleAFSKinds::PORT_AFS_KIND) | keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

void PortHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitPortHandle);
}

void PortHandle::createAFSChildren() const {
    // An element that reports no interface leaves the port without children; its replacement and
    // its traceable handle are then both null.
    InterfaceCollector collector(this);
    getDesignElement().getPortInterfaces(collector);
}

// A port gives way to the object behind its binding 0. Finding that binding may first make the
// port's children.
const afs::AFSNode* PortHandle::getAFSTransparentReplacement() const { return replacementOf(this); }

const Handle* PortHandle::getTraceableHandle() const { return traceableOf(this); }

// Pushes the port itself and nothing below it, so the traversal does not pass through the port
// into the objects it is bound to.
void PortHandle::traverseHierarchy(DesignNodeOutIterator& out) const { out.push(this); }

// ---- ExportHandle -----------------------------------------------------------------------------

ExportHandle::ExportHandle(const DesignNodeHandle* parent, const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(parent, element) {}

bool ExportHandle::isTLMTargetSocketEport() const {
    return getDesignElement().isTLMTargetSocketExport();
}

String ExportHandle::getHandleAFSKind() const { return HandleAFSKinds::EXPORT_AFS_KIND; }

uint64_t ExportHandle::getHandleAFSKey() const {
    static const uint64_t key =
        keyOf(HandleAFSKinds::EXPORT_AFS_KIND) | keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

void ExportHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitExportHandle);
}

void ExportHandle::createAFSChildren() const {
    DesignElementPointer bound = getDesignElement().getExportInterface();
    // An export has one interface at most, so its binding always has index 0. An unbound export
    // yields an invalid pointer and gets no children.
    if (bound.isValidDesignElementPointer()) addBinding(this, 0, bound);
}

// Follows binding 0 just as a port does, which here is the only plain binding there can be.
const afs::AFSNode* ExportHandle::getAFSTransparentReplacement() const {
    return replacementOf(this);
}

const Handle* ExportHandle::getTraceableHandle() const { return traceableOf(this); }

void ExportHandle::traverseHierarchy(DesignNodeOutIterator& out) const { out.push(this); }

// ---- TLM sockets ------------------------------------------------------------------------------

namespace {

// The TLM tracer module `socket` (a socket element) belongs to; an invalid
// pointer for another parent or none.
DesignElementPointer tracerModuleOf(const DesignElementPointer& socket) {
    // Validity is tested before the parent is asked for, and again on the parent before its kind
    // is read, so an end missing from a pair simply yields no tracer.
    if (!socket.isValidDesignElementPointer()) return DesignElementPointer();
    const DesignElementPointer parent = socket.getDesignElementParentPointer();
    return parent.isValidDesignElementPointer() && parent.isModule() &&
                   parent.getModuleSubKind() == design::DesignElementKinds::TlmTracerModule
               ? parent
               : DesignElementPointer();
}

}  // namespace

DesignElementPointer recordingTlmTracer(const DesignElementPointer& socket) {
    // The socket's own parent is tried first, so a socket that sits in a tracer module is settled
    // without looking at its pairs.
    const DesignElementPointer tracer = tracerModuleOf(socket);
    if (tracer.isValidDesignElementPointer()) return tracer;
    struct Pairs : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        bool collect(const DesignElementPointer& pair) override {
            // Within a pair the initiator's parent is tried before the target's, and the walk
            // stops at the first tracer found. A socket with several pairs therefore gets the
            // tracer of the earliest pair that has one. Without any, `found` keeps its invalid
            // default.
            found = tracerModuleOf(pair.getTLMInitiatorSocketFromSocketPair());
            if (!found.isValidDesignElementPointer())
                found = tracerModuleOf(pair.getTLMTargetSocketFromSocketPair());
            return !found.isValidDesignElementPointer();
        }
        DesignElementPointer found;
    } pairs;
    socket.getTLMSocketPairs(pairs);
    return pairs.found;
}

namespace {

// What a socket is traced as (TLMInitiatorSocketHandle::getTraceableHandle).
const Handle* tracedAs(const DesignNodeHandle* socket) {
    // The lookup is keyed by the tracer module here, not by one of the socket's pairs. If there is
    // no tracer, no introspection or no handle for the tracer, the socket is traced as itself, so
    // the result is never null.
    const DesignElementPointer tracer = recordingTlmTracer(socket->getDesignElement());
    const Introspection* introspection = socket->getIntrospection();
    const Handle* pair = tracer.isValidDesignElementPointer() && introspection != nullptr
                             ? introspection->findSocketPairHandle(tracer)
                             : nullptr;
    return pair != nullptr ? pair : socket;
}

}  // namespace

TLMInitiatorSocketHandle::TLMInitiatorSocketHandle(const DesignNodeHandle* parent,
                                                   const DesignElementPointer& element)
    : Accessible(elementPath(element)), PortHandle(parent, element) {}

const Handle* TLMInitiatorSocketHandle::getFirstSocketPairHandle() const {
    return firstSocketPairHandle(this);
}

String TLMInitiatorSocketHandle::getHandleAFSKind() const {
    return HandleAFSKinds::TLM_INITIATOR_SOCKET_AFS_KIND;
}

uint64_t TLMInitiatorSocketHandle::getHandleAFSKey() const {
    // The call is qualified with PortHandle on purpose: an unqualified one would dispatch back to
    // this override while its static is still being initialized. The port bits stay in the key, so
    // searches for ports find initiator sockets too.
    static const uint64_t key =
        PortHandle::getHandleAFSKey() | keyOf(HandleAFSKinds::TLM_INITIATOR_SOCKET_AFS_KIND);
    return key;
}

void TLMInitiatorSocketHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitTLMInitiatorSocketHandle);
}

const Handle* TLMInitiatorSocketHandle::getAttributeForSignalProtocol() const {
    // An initiator's peer is the target socket of the pair. The class and the member function must
    // name the same end, or the cast in signalProtocolAttribute fails and the peer's attribute is
    // never found.
    return signalProtocolAttribute<TLMTargetSocketHandle>(
        this, &DesignElementPointer::getTLMTargetSocketFromSocketPair);
}

void TLMInitiatorSocketHandle::createAFSChildren() const {
    // The children come in three groups: the port's own bindings, one binding per socket pair,
    // then the attributes. The bindings of the first group list no methods when their parent is a
    // socket.
    PortHandle::createAFSChildren();
    addSocketBindings(this, &DesignElementPointer::getTLMTargetSocketFromSocketPair);
    addSocketAttributes(this);
}

// Searches the socket's children by name, so the attributes added by createAFSChildren are what
// gives a socket its width.
int TLMInitiatorSocketHandle::getBusWidth() const { return socketBusWidth(this); }

// Cancels the replacement inherited from PortHandle. The socket would otherwise give way to the
// object behind binding 0, although it has socket bindings and attributes of its own to show.
const afs::AFSNode* TLMInitiatorSocketHandle::getAFSTransparentReplacement() const {
    return nullptr;
}

// Unlike a plain port, a socket is not traced as the object it is bound to, but as the pair handle
// of a tracer or as itself.
const Handle* TLMInitiatorSocketHandle::getTraceableHandle() const { return tracedAs(this); }

const Handle* TLMInitiatorSocketHandle::getWatchableHandle() const { return nullptr; }

// The trace visitors skip the code-handle children of a handle that answers true, so tracing a
// socket does not pull in the data of the methods listed under its bindings.
bool TLMInitiatorSocketHandle::mustBeTracedWithoutCodeHandleChildren() const { return true; }

TLMTargetSocketHandle::TLMTargetSocketHandle(const DesignNodeHandle* parent,
                                             const DesignElementPointer& element)
    : Accessible(elementPath(element)), ExportHandle(parent, element) {}

const Handle* TLMTargetSocketHandle::getFirstSocketPairHandle() const {
    return firstSocketPairHandle(this);
}

String TLMTargetSocketHandle::getHandleAFSKind() const {
    return HandleAFSKinds::TLM_TARGET_SOCKET_AFS_KIND;
}

uint64_t TLMTargetSocketHandle::getHandleAFSKey() const {
    // The same scheme as for the initiator, built on the export key: the qualified call avoids
    // recursion, and searches for exports find target sockets too.
    static const uint64_t key =
        ExportHandle::getHandleAFSKey() | keyOf(HandleAFSKinds::TLM_TARGET_SOCKET_AFS_KIND);
    return key;
}

void TLMTargetSocketHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitTLMTargetSocketHandle);
}

const Handle* TLMTargetSocketHandle::getAttributeForSignalProtocol() const {
    // The mirror of the initiator's case: when this socket has no "last_WriteData" of its own,
    // that of the pair's initiator socket is used.
    return signalProtocolAttribute<TLMInitiatorSocketHandle>(
        this, &DesignElementPointer::getTLMInitiatorSocketFromSocketPair);
}

void TLMTargetSocketHandle::createAFSChildren() const {
    // The export part adds one plain binding at most, while the next call adds one socket binding
    // for each pair, so several initiators bound to this target are each listed.
    ExportHandle::createAFSChildren();
    addSocketBindings(this, &DesignElementPointer::getTLMInitiatorSocketFromSocketPair);
    addSocketAttributes(this);
}

int TLMTargetSocketHandle::getBusWidth() const { return socketBusWidth(this); }

// Cancels the export's replacement, for the same reason as in the initiator socket: the socket has
// to remain reachable as itself.
const afs::AFSNode* TLMTargetSocketHandle::getAFSTransparentReplacement() const { return nullptr; }

// Uses the same rule as the initiator, so both ends of a pair recorded by one tracer can lead to
// the same pair handle.
const Handle* TLMTargetSocketHandle::getTraceableHandle() const { return tracedAs(this); }

const Handle* TLMTargetSocketHandle::getWatchableHandle() const { return nullptr; }

bool TLMTargetSocketHandle::mustBeTracedWithoutCodeHandleChildren() const { return true; }

}  // namespace systemc
}  // namespace _jyx_telva_v2
