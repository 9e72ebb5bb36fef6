// The design folders and their acceptors (see Folders.h).
#include "ui/design/Folders.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "afs/Handle.h"
#include "design/DesignElementPointer.h"
#include "simulation/SimulationSession.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/FunctionCallHandle.h"
#include "types/TypePointer.h"
#include "ui/design/ElementGroups.h"
#include "ui/design/HandleNodeObject.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_utl::StringUtilities;
using _jyx_telva_v2::design::DesignElementKinds;
using systemc::DesignNodeHandle;
using systemc::PlaceholderHandle;

namespace {

// A placeholder replaced by its actual handle, one step; any other handle
// as it is.
const Handle* resolvePlaceholderOnce(const Handle* handle) {
    // A null handle fails the cast and comes back as null, and a placeholder without an actual
    // handle gives null too, so the result must be tested or cast before use.
    if (auto* placeholder = dynamic_cast<const PlaceholderHandle*>(handle))
        return placeholder->getActual();
    return handle;
}

// The design node of `child` (a placeholder resolved once) when its element
// is of `kind`; else null.
const DesignNodeHandle* designNodeOfKind(const Handle* child, int kind) {
    // The cast answers null for a null child, for a placeholder that has no actual handle and for
    // a handle that is no design node, so one null test covers all three. What comes back is the
    // resolved node, never the placeholder.
    auto* node = dynamic_cast<const DesignNodeHandle*>(resolvePlaceholderOnce(child));
    if (node == nullptr || node->getDesignElement().getDesignElementKind() != kind) return nullptr;
    return node;
}

}  // namespace

// ---- Acceptors ---------------------------------------------------------------------------------

ChildHandleAcceptor::~ChildHandleAcceptor() {}

bool ChildHandleAcceptor::shouldHaveGlobalName() const { return false; }

DesignHandlesAcceptor::~DesignHandlesAcceptor() {}

// The shared first step of the module, port, export and socket attribute acceptors, which call it
// and then narrow its answer. It answers either null or the DesignNodeHandle found by
// designNodeOfKind; PortHandlesAcceptor casts statically on the strength of that.
const Handle* DesignHandlesAcceptor::acceptChild(const Handle* child) {
    if (child == nullptr) return nullptr;
    const DesignNodeHandle* node = designNodeOfKind(child, kind);
    if (node == nullptr) return nullptr;
    // The name is tested for modules alone; a node of another kind with the same prefix stays in
    // its folder.
    if (kind == DesignElementKinds::Module &&
        StringUtilities::startsWith(node->getDesignElement().getDesignElementBasename(),
                                    "__Tramvelsyst__")) {
        return nullptr;
    }
    return node;
}

// Works in two steps: the switch picks a pair of options by kind, and the pair is read once at the
// end. Both flags are set to true beforehand, so a kind that returns from the switch is shown in
// full. A case that breaks out must set both pointers, since both are dereferenced after the
// switch.
void DesignHandlesAcceptor::getShowFlags(Document* document, bool& folderShown, bool& itemsShown) {
    folderShown = true;
    itemsShown = true;
    const ModelID<BooleanVariableModel>* folder = nullptr;
    const ModelID<BooleanVariableModel>* items = nullptr;
    switch (kind) {
        // Ports and exports share one pair of options, so the same two settings govern both
        // folders.
        case DesignElementKinds::Port:
        case DesignElementKinds::Export:
            folder = &ShowPortsAndExportsFolder;
            items = &ShowPortsAndExports;
            break;
        case DesignElementKinds::Module:
            folder = &ShowModulesFolder;
            items = &ShowModules;
            break;
        // These kinds read the same pair as HierChannelHandlesAcceptor, which names the channel
        // options itself because its stored kind is Module.
        case DesignElementKinds::HierarchicalChannel:
        case DesignElementKinds::PrimitiveChannel:
        case DesignElementKinds::Channel:
        case DesignElementKinds::ScInterface:
            folder = &ShowChannelsFolder;
            items = &ShowChannels;
            break;
        case DesignElementKinds::UnknownObject:
            // "Other": every object of the program that is none of the
            // kinds above (an empty sc_vector, a plain sc_object), always
            // shown.
            return;
        case DesignElementKinds::Process:
            folder = &ShowProcessesFolder;
            items = &ShowProcesses;
            break;
        case DesignElementKinds::ScEvent:
            folder = &ShowEventsFolder;
            items = &ShowEvents;
            break;
        case DesignElementKinds::ScObjectAttribute:
            folder = &ShowAttributesFolder;
            items = &ShowAttributes;
            break;
        case DesignElementKinds::TLMInitiatorSocket:
        case DesignElementKinds::TLMTargetSocket:
            folder = &ShowTLMSocketsFolder;
            items = &ShowTLMSockets;
            break;
        case DesignElementKinds::MbRegister:
            folder = &ShowMbRegistersFolder;
            items = &ShowMbRegisters;
            break;
        default:  // top module, socket pair, 14, 15 and anything above 17
            return;
    }
    folderShown = readOption(document, *folder);
    itemsShown = readOption(document, *items);
}

// Unlike designNodeOfKind this follows a chain of placeholders, not one step. For a placeholder
// whose actual handle is a hierarchical channel, the first pass moves to the actual handle and the
// second pass finds it is no placeholder and answers true.
bool DesignHandlesAcceptor::isHierChannelHandle(const Handle* handle) {
    // A placeholder never stands for a placeholder (getActual answers design
    // nodes), but the walk is bounded all the same.
    for (int steps = 0; handle != nullptr && steps < 64; ++steps) {
        auto* placeholder = dynamic_cast<const PlaceholderHandle*>(handle);
        // The cast's pointer is converted to bool: any handle that is neither a placeholder nor a
        // HierChannelHandle answers false here.
        if (placeholder == nullptr) return dynamic_cast<const systemc::HierChannelHandle*>(handle);
        handle = placeholder->getActual();
    }
    // Reached when the walk meets null, at the start or behind a placeholder, or after 64
    // placeholders in a row.
    return false;
}

ModuleHandlesAcceptor::ModuleHandlesAcceptor(const String& label)
    : DesignHandlesAcceptor(label, DesignElementKinds::Module) {}
ModuleHandlesAcceptor::~ModuleHandlesAcceptor() {}

// Hierarchical channels can have the element kind Module and would pass the kind test, so they are
// taken out here; HierChannelHandlesAcceptor accepts exactly what isHierChannelHandle confirms,
// which keeps a channel from standing in both folders.
const Handle* ModuleHandlesAcceptor::acceptChild(const Handle* child) {
    const Handle* accepted = DesignHandlesAcceptor::acceptChild(child);
    if (accepted == nullptr || isHierChannelHandle(accepted)) return nullptr;
    return accepted;
}

PortHandlesAcceptor::PortHandlesAcceptor(const String& label)
    : DesignHandlesAcceptor(label, DesignElementKinds::Port) {}
PortHandlesAcceptor::~PortHandlesAcceptor() {}

const Handle* PortHandlesAcceptor::acceptChild(const Handle* child) {
    // The static cast holds because the base method answers only null or a DesignNodeHandle. If it
    // ever answered another type of handle, this would have to become a dynamic cast.
    auto* accepted =
        static_cast<const DesignNodeHandle*>(DesignHandlesAcceptor::acceptChild(child));
    if (accepted == nullptr || accepted->getDesignElement().getPortSubKind() == 8) return nullptr;
    return accepted;
}

ExportHandlesAcceptor::ExportHandlesAcceptor(const String& label)
    : DesignHandlesAcceptor(label, DesignElementKinds::Export) {}
ExportHandlesAcceptor::~ExportHandlesAcceptor() {}

const Handle* ExportHandlesAcceptor::acceptChild(const Handle* child) {
    const Handle* accepted = DesignHandlesAcceptor::acceptChild(child);
    // A child the base refused is null, fails this cast and is returned as null below. A node of
    // the export kind that is not an ExportHandle skips the socket test and stays accepted.
    auto* exportHandle = dynamic_cast<const systemc::ExportHandle*>(accepted);
    if (exportHandle != nullptr && exportHandle->isTLMTargetSocketEport()) return nullptr;
    return accepted;
}

// The kind Module is only stored: both methods that would read it, acceptChild and getShowFlags,
// are overridden below without calling the base.
HierChannelHandlesAcceptor::HierChannelHandlesAcceptor(const String& label)
    : DesignHandlesAcceptor(label, DesignElementKinds::Module) {}
HierChannelHandlesAcceptor::~HierChannelHandlesAcceptor() {}

const Handle* HierChannelHandlesAcceptor::acceptChild(const Handle* child) {
    // Neither the element kind nor the "__Tramvelsyst__" prefix is looked at here, since the base
    // method is not called.
    return isHierChannelHandle(child) ? child : nullptr;
}

void HierChannelHandlesAcceptor::getShowFlags(Document* document, bool& folderShown,
                                              bool& itemsShown) {
    // The base method would pick the module options for the stored kind, so the channel options
    // are read here by name.
    folderShown = readOption(document, ShowChannelsFolder);
    itemsShown = readOption(document, ShowChannels);
}

SocketAttributesHandlesAcceptor::SocketAttributesHandlesAcceptor(const String& label,
                                                                 bool dataStructure)
    : DesignHandlesAcceptor(label, DesignElementKinds::ScObjectAttribute),
      dataStructure(dataStructure) {}
SocketAttributesHandlesAcceptor::~SocketAttributesHandlesAcceptor() {}

const Handle* SocketAttributesHandlesAcceptor::acceptChild(const Handle* child) {
    const Handle* accepted = DesignHandlesAcceptor::acceptChild(child);
    if (accepted == nullptr) return nullptr;
    String name = accepted->getSimpleVisibleName();
    // The longer endings matter: a name that ends in plain "Status", without "Write" or "Read"
    // before it, matches none of the three and counts as data structure.
    bool phaseOrStatus = StringUtilities::endsWith(name, "Phase") ||
                         StringUtilities::endsWith(name, "WriteStatus") ||
                         StringUtilities::endsWith(name, "ReadStatus");
    // The inequality puts each attribute in exactly one of the two folders. A name ending in
    // "ReadStatus" gives true: with dataStructure false the values differ and it is accepted, with
    // dataStructure true they are equal and it is refused. A name with none of the endings goes
    // the other way round.
    return phaseOrStatus != dataStructure ? accepted : nullptr;
}

TLMSocketsHandlesAcceptor::~TLMSocketsHandlesAcceptor() {}

// A DesignHandlesAcceptor holds a single kind, so this class tries the two socket kinds itself,
// one after the other. Each try resolves a placeholder anew, and the second one's null is the
// refusal.
const Handle* TLMSocketsHandlesAcceptor::acceptChild(const Handle* child) {
    if (child == nullptr) return nullptr;
    if (const DesignNodeHandle* socket =
            designNodeOfKind(child, DesignElementKinds::TLMInitiatorSocket))
        return socket;
    return designNodeOfKind(child, DesignElementKinds::TLMTargetSocket);
}

void TLMSocketsHandlesAcceptor::getShowFlags(Document* document, bool& folderShown,
                                             bool& itemsShown) {
    folderShown = readOption(document, ShowTLMSocketsFolder);
    itemsShown = readOption(document, ShowTLMSockets);
}

CurrentStackHandlesAcceptor::~CurrentStackHandlesAcceptor() {}

const Handle* CurrentStackHandlesAcceptor::acceptChild(const Handle* child) {
    // Placeholders are not resolved here: only a child that is itself a FunctionCallHandle can be
    // accepted, and a null child fails the cast.
    auto* call = dynamic_cast<const systemc::FunctionCallHandle*>(child);
    if (call == nullptr || call->getFrameNumber() == -1) return nullptr;
    return call;
}

void CurrentStackHandlesAcceptor::getShowFlags(Document*, bool& folderShown, bool& itemsShown) {
    folderShown = true;
    itemsShown = true;
}

// ---- Folders
// -------------------------------------------------------------------------------------

HandleFolderNodeObjectBase::HandleFolderNodeObjectBase(Document* designDocument,
                                                       const Handle* handle, const String& label,
                                                       int position)
    : tree::ObjectWithHandle(handle),
      designDocument(designDocument),
      label(label),
      position(position) {}

HandleFolderNodeObjectBase::~HandleFolderNodeObjectBase() {}

Document* HandleFolderNodeObjectBase::getDesignDocument() const { return designDocument; }

bool HandleFolderNodeObjectBase::hasChildren() { return true; }

_jyx_telva_utl::String HandleFolderNodeObjectBase::getName() { return label; }

void HandleFolderNodeObjectBase::setColumnData() {
    setNodeData("Kind", TclObject("general_folder"));
}

Node HandleFolderNodeObjectBase::getOwnNode() const { return Node(this); }

// The base is built before the member, so the name acceptor in the label expression means the
// parameter. It is tested first because a folder may be made without an acceptor; such a folder
// has a null label and opens empty.
HandleFolderNodeObject::HandleFolderNodeObject(Document* designDocument, const Handle* handle,
                                               ChildHandleAcceptor* acceptor, int position)
    : HandleFolderNodeObjectBase(designDocument, handle,
                                 acceptor != nullptr ? acceptor->getLabel() : String(), position),
      acceptor(acceptor) {}

HandleFolderNodeObject::~HandleFolderNodeObject() {}

// The handle's children are walked twice: building the collector goes over the handle's children
// to find the TLM sockets among them, then the user-friendly children are pushed into it one by
// one and become rows.
void HandleFolderNodeObject::createChildren() {
    const Handle* handle = getHandle();
    if (getIntrospection() == nullptr || handle == nullptr) return;
    // The collector keeps plain pointers to the document and the acceptor. It lives only within
    // this call, during which the folder holds its acceptor.
    impl::CreateChildren collector(getOwnNode(), getDesignDocument(), acceptor, handle);
    handle->getHandleUserFriendlyChildren(collector);
}

void HandleFolderNodeObject::getShowFlags(Document* document, bool& folderShown, bool& itemsShown) {
    folderShown = true;
    itemsShown = true;
    if (acceptor != nullptr) acceptor->getShowFlags(document, folderShown, itemsShown);
}

bool HandleFolderNodeObject::shouldHaveGlobalName() const {
    return acceptor != nullptr && acceptor->shouldHaveGlobalName();
}

void HandleFolderNodeObject::addHandleRow(const Node& node, const Handle* handle) {
    impl::addDesignRow(node, getDesignDocument(), handle);
}

SocketFolderNodeObject::SocketFolderNodeObject(Document* designDocument, const Handle* handle,
                                               const String& label, int position)
    : HandleFolderNodeObjectBase(designDocument, handle, label, position) {}

SocketFolderNodeObject::~SocketFolderNodeObject() {}

void SocketFolderNodeObject::createChildren() {
    const Handle* handle = getHandle();
    if (getIntrospection() == nullptr || handle == nullptr) return;
    // The direction is settled once, from the folder's own handle: a TLMTargetSocketHandle makes
    // this the target end, any other handle counts as the initiator end.
    bool target = dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle) != nullptr;
    // Inside this class the name means the nested collector, not impl::CreateChildren, so no
    // acceptor and no socket part filter apply to these rows.
    CreateChildren collector(getOwnNode(), getDesignDocument(), target);
    handle->getHandleUserFriendlyChildren(collector);
}

void SocketFolderNodeObject::getShowFlags(Document*, bool& folderShown, bool& itemsShown) {
    folderShown = false;
    itemsShown = true;
}

bool SocketFolderNodeObject::shouldHaveGlobalName() const { return true; }

SocketFolderNodeObject::CreateChildren::CreateChildren(const Node& node, Document* designDocument,
                                                       bool targetSocket)
    : node(node), designDocument(designDocument), targetSocket(targetSocket) {}

// Makes up to three rows for each TLM socket binding, in a fixed order: the other end, the forward
// interface, the backward interface. Other children, port bindings among them, are passed over,
// and a null handle makes no row because addDesignRow drops it. Two bindings thus give at most six
// rows.
void SocketFolderNodeObject::CreateChildren::push(const Handle* child) {
    auto* binding = dynamic_cast<const systemc::TLMSocketBindingHandle*>(child);
    if (binding == nullptr) return;
    impl::addDesignRow(node, designDocument,
                       targetSocket ? binding->getInitiatorHandle() : binding->getTargetHandle());
    impl::addDesignRow(node, designDocument, binding->getForwardInterfaceHandle());
    impl::addDesignRow(node, designDocument, binding->getBackwardInterfaceHandle());
}

MBDynamicProcessRootFolderNodeObject::MBDynamicProcessRootFolderNodeObject(
    Document* designDocument, const Handle* handle, ChildHandleAcceptor* acceptor, int position)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position) {}

MBDynamicProcessRootFolderNodeObject::~MBDynamicProcessRootFolderNodeObject() {}

// Checks that the folder still belongs to the current design and then leaves the work to the base
// method. Each check that fails returns before any row is made, so the folder opens empty.
void MBDynamicProcessRootFolderNodeObject::createChildren() {
    const systemc::Introspection* introspection = getIntrospection();
    // The folder's own introspection must exist even where the session's replaces it below.
    if (introspection == nullptr) return;
    // The design root "now" is the one of the namespace the design document
    // has loaded, when it has one: a folder left over from a design read
    // before (its handle still answers its own, older namespace) makes
    // nothing.
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(getDesignDocument());
    if (session != nullptr && session->getIntrospection() != nullptr)
        introspection = session->getIntrospection();
    // Asked of the current design root only when the folder's handle belongs
    // to it: asking makes an MB root where there is none.
    const systemc::DesignRootHandle* root = introspection->getDesignRoot();
    const Handle* handle = getHandle();
    // This parent test has to stay ahead of the call in the next statement, which would create an
    // MB root in a design that has none.
    if (root == nullptr || handle == nullptr || handle->getParentHandle() != root) return;
    // Having the right parent is not enough: the handle must be the very MB root that the design
    // root answers now.
    if (root->getMBDynamicProcessRoot() != handle) return;
    HandleFolderNodeObject::createChildren();
}

// The vector must not be null, as its name is read for the label while the base is being built.
// For a vector named v, the indexes 100 and 199 give "v[100:199]". The label is fixed here and
// does not follow a later change of the name.
VectorGroupFolderNodeObject::VectorGroupFolderNodeObject(Document* designDocument,
                                                         const Handle* vector, uint64_t first,
                                                         uint64_t last, int position)
    : HandleFolderNodeObjectBase(designDocument, vector,
                                 impl::frontLabel(vector->getSimpleVisibleName(), first, last),
                                 position),
      first(first),
      last(last) {}

VectorGroupFolderNodeObject::~VectorGroupFolderNodeObject() {}

void VectorGroupFolderNodeObject::createChildren() {
    // The base keeps the vector as a plain Handle, so its type is recovered here; a null handle
    // fails the cast as well.
    auto* vector = dynamic_cast<const systemc::ScVectorHandle*>(getHandle());
    if (getIntrospection() == nullptr || vector == nullptr) return;
    // The bound is inclusive. The groups made by addVectorElements end at count - 1 at most, which
    // is below 2^64-1, so index can step past last without wrapping and the loop ends. An element
    // that getElement answers as null makes no row.
    for (uint64_t index = first; index <= last; ++index)
        impl::addDesignRow(getOwnNode(), getDesignDocument(), vector->getElement(index));
}

void VectorGroupFolderNodeObject::getShowFlags(Document*, bool& folderShown, bool& itemsShown) {
    folderShown = true;
    itemsShown = true;
}

bool VectorGroupFolderNodeObject::shouldHaveGlobalName() const { return false; }

// Lists the elements directly or cuts them into folders, as groupParameters decides. 109 elements
// give 109 rows. 110 elements give (100, 2), hence the folders 0 to 99 and 100 to 109, as the 10
// indexes left after the first exceed the slack of 9. 250 elements give 0 to 99, 100 to 199 and
// 200 to 249.
void addVectorElements(NodeObject* row, Document* designDocument,
                       const systemc::ScVectorHandle* vector) {
    const uint64_t count = vector->getElementCount();
    const Node node(row);
    const impl::GroupParameters groups = impl::groupParameters(count);
    // An empty vector also ends here: its parameters are (0, 0), the loop makes nothing, and the
    // return keeps count - 1 below from wrapping around at zero.
    if (groups.size == 0) {
        for (uint64_t index = 0; index < count; ++index)
            impl::addDesignRow(node, designDocument, vector->getElement(index));
        return;
    }
    int position = 0;
    for (const impl::IndexSpan& span :
         impl::splitIntoGroups(impl::IndexSpan{0, count - 1}, groups, impl::kElementsSlack))
        Node(node).childNode(new VectorGroupFolderNodeObject(designDocument, vector, span.first,
                                                             span.last, position++));
}

// ---- Collectors
// ----------------------------------------------------------------------------------

namespace impl {

namespace {

// Whether the typeid name `type` is one of SystemC's simple target sockets
// (tlm_utils::simple_target_socket<...>, ..._tagged<...>), which spawn a
// b2nb_thread in their module at the start of the simulation.
bool spawnsInItsModule(const String& type) {
    if (type.isNull()) return false;
    const std::string name = type.c_str();
    for (const char* prefix :
         {"N9tlm_utils20simple_target_socketI", "N9tlm_utils27simple_target_socket_taggedI"})
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

// Whether `name` is one that sc_gen_unique_name makes of "b2nb_thread"
// ("b2nb_thread_0", "b2nb_thread_1", ...).
bool isSocketThreadName(const String& name) {
    static const char prefix[] = "b2nb_thread_";
    // The size of the array less one leaves out its terminating zero, so 12 characters are
    // compared. A shorter name differs at its own end and is refused, which guarantees that the
    // pointer taken next still lies within the string.
    if (name.isNull() || std::strncmp(name.c_str(), prefix, sizeof prefix - 1) != 0) return false;
    const char* digits = name.c_str() + sizeof prefix - 1;
    // At least one digit is required: "b2nb_thread_" alone is refused, "b2nb_thread_12" passes,
    // and "b2nb_thread_1a" fails in the loop.
    if (*digits == 0) return false;
    for (; *digits != 0; ++digits)
        if (*digits < '0' || *digits > '9') return false;
    return true;
}

}  // namespace

// Gathers what contains needs in one walk over the parent's children: the address range of each
// TLM socket and whether one of them is a simple target socket. A null parent leaves both empty,
// so contains then answers false for every child.
SocketParts::SocketParts(const Handle* parent) {
    struct Sockets : _jyx_telva_utl::Collector<const Handle*> {
        bool collect(const Handle* child) override {
            auto* node = dynamic_cast<const DesignNodeHandle*>(child);
            if (node == nullptr) return true;
            const int kind = node->getDesignElement().getDesignElementKind();
            if (kind != DesignElementKinds::TLMInitiatorSocket &&
                kind != DesignElementKinds::TLMTargetSocket)
                return true;
            // Once true it stays true, and the type name is not read again. It is settled before
            // the address and size are looked at, so a simple target socket of unknown size still
            // counts as spawning.
            spawning = spawning ||
                       (kind == DesignElementKinds::TLMTargetSocket &&
                        spawnsInItsModule(node->getDesignElement().getDesignElementTypename()));
            const uint64_t first = node->getDesignElement().getDesignElementActualPointer();
            const uint64_t size =
                node->getDesignElement().getDesignElementTypePointer().getTypeSize();
            // The end is exclusive: a socket at 0x1000 of size 0x200 is kept as (0x1000, 0x1200),
            // so 0x11ff lies inside and 0x1200 does not. Without an address or a size there is no
            // range to test against, and the socket is left out of the list.
            if (first != 0 && size != 0) found.emplace_back(first, first + size);
            return true;
        }
        std::vector<std::pair<uint64_t, uint64_t>> found;
        bool spawning = false;
    } sockets;
    if (parent != nullptr) parent->getHandleChildren(sockets);
    // The local collector hides the member of the same name, hence the explicit this.
    this->sockets.swap(sockets.found);
    // The binary search in contains relies on this order.
    std::sort(this->sockets.begin(), this->sockets.end());
    spawning = sockets.spawning;
}

bool SocketParts::contains(const Handle* child) const {
    auto* node = dynamic_cast<const DesignNodeHandle*>(child);
    if (node == nullptr) return false;
    const int kind = node->getDesignElement().getDesignElementKind();
    // Processes are judged by name alone and before the test for an empty list, because a spawning
    // socket may have given no address range.
    if (kind == DesignElementKinds::Process)
        return spawning && isSocketThreadName(node->getDesignElement().getDesignElementBasename());
    if (sockets.empty()) return false;
    // A socket's own address is the start of its own range, so without this exception each socket
    // would count as a part of itself and vanish from the tree. Modules are likewise never treated
    // as parts.
    if (kind == DesignElementKinds::TLMInitiatorSocket ||
        kind == DesignElementKinds::TLMTargetSocket || kind == DesignElementKinds::Module)
        return false;
    const uint64_t address = node->getDesignElement().getDesignElementActualPointer();
    if (address == 0) return false;
    // The last socket that begins at or before the address.
    auto after =
        std::upper_bound(sockets.begin(), sockets.end(), std::make_pair(address, UINT64_MAX));
    // Pairing the address with UINT64_MAX makes a socket that starts exactly there count as before
    // it. With (100, 200) and (300, 400), address 300 finds the second range and lies inside;
    // address 250 finds the first and lies beyond its end. The test against begin comes first,
    // since with no socket at or below the address there is nothing for std::prev to step back to.
    return after != sockets.begin() && address < std::prev(after)->second;
}

// Building parts walks the parent's children, so the socket ranges are complete before the first
// push.
CreateChildren::CreateChildren(const Node& node, Document* designDocument,
                               ChildHandleAcceptor* acceptor, const Handle* parent)
    : node(node), designDocument(designDocument), acceptor(acceptor), parts(parent) {}

void CreateChildren::push(const Handle* child) {
    // Parts are dropped before the acceptor is asked, so a socket's inner port does not turn up
    // under the ports. Without an acceptor nothing is pushed at all.
    if (acceptor == nullptr || parts.contains(child)) return;
    // An sc_vector's elements are its row's: the vector stands where its
    // first element would.
    auto* vector = dynamic_cast<const systemc::ScVectorHandle*>(child);
    // A vector with elements is brought in by its first element below; an empty one has none to do
    // that and goes on to the acceptor like any other child.
    if (vector != nullptr && vector->getElementCount() > 0) return;
    auto* designNode = dynamic_cast<const DesignNodeHandle*>(child);
    if (const systemc::ScVectorHandle* holder =
            designNode != nullptr ? systemc::ScVectorHandle::holderOf(designNode) : nullptr) {
        // The acceptor judges the element, but the row is made for the vector. For a vector of
        // three ports, the folder of ports gets one row, at element 0; the folder of modules
        // refuses that element and gets none.
        if (holder->getElement(0) == designNode && acceptor->acceptChild(designNode) != nullptr)
            addDesignRow(node, designDocument, holder);
        // Leaves for the later elements and for a refused first one too, so that no element falls
        // through to a row of its own.
        return;
    }
    // The row shows the handle the acceptor answers, which may differ from the child; a refusal is
    // null and is dropped by addDesignRow.
    addDesignRow(node, designDocument, acceptor->acceptChild(child));
}

void addDesignRow(const Node& node, Document* designDocument, const Handle* handle) {
    // The callers above count on this test: they pass on refused children, absent binding ends and
    // missing vector elements without checking them. A null node means there is no entry to hang
    // the row under.
    if (handle == nullptr || node.isNull()) return;
    Node(node).childNode(new HandleNodeObject(designDocument, handle));
}

}  // namespace impl

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
