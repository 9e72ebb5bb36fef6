// The design row's children and the sibling sorter (see
// HandleNodeObject.h).
//
// Folders a design row makes, in this order, each when its condition holds
// (the flags of DiscoverChildrenTypes over the handle's user-facing
// children); the position counts the folders made:
//
// clang-format off
//   condition                                        label                    folder
//   socket attributes                                "Data Structure"         SocketAttributes(true)
//   socket attributes                                "Phase and Status"       SocketAttributes(false)
//   TLM socket bindings and bindings                 "Socket Bindings"        SocketFolderNodeObject
//   TLM socket bindings, no bindings                 "Socket Bindings"        code <TLMSocketBinding>
//   bindings, no TLM socket bindings                 "Bindings"               code <Binding>
//   dereferences                                     "Dereferenced"           code <Deref>
//   modules                                          "Modules"                ModuleHandlesAcceptor
//   ports                                            "Ports"                  PortHandlesAcceptor
//   exports                                          "Exports"                ExportHandlesAcceptor
//   TLM initiator or target sockets                  "Sockets"                TLMSocketsHandlesAcceptor
//   registers, under a design node                   "Registers"              design kind 17
//   hierarchical channels                            "Hierarchical Channels"  HierChannelHandlesAcceptor
//   primitive channels                               "Primitive Channels"     design kind 3
//   other channels                                   "Channels"               design kind 8
//   processes                                        "Processes"              design kind 5
//   events                                           "Events"                 design kind 10
//   design attributes, no socket attributes          "Attributes"             design kind 11
//   other design nodes                               "Other"                  design kind 4
//   global variables                                 "Global Variables"       code <GlobalVariable>
//   base classes                                     "Base Classes"           code <BaseClass>
//   fields, on a container root                      "Fields"                 StlRootFieldsFolderNodeObject
//   fields, on an sc_fifo or a port bound to one     "Fields"                 FifoFieldsFolderNodeObject
//   fields, on any other handle                      "Fields"                 code <Field>
//   indexes                                          "Indexes"                IndexesRootFolderNodeObject
//   code attributes                                  "Attributes"             code <Attribute>
//   methods                                          "Methods"                code <Method>
//   stack                                            "Stack"                  CurrentStackHandlesAcceptor
//   local variables                                  "Local Variables"        code <Variable>
//   parameters                                       "Parameters"             code <Parameter>
//   MB dynamic process root, under the design root   "MB Dynamic Processes"   MBDynamicProcessRoot...
// clang-format on
//
// Whether a row has a folder (makeChildren(true)) is the same table's
// conditions, read without making the folders; a module's row first asks
// its design elements (designChildrenMakeFolder below), which answer most
// modules without the handles of their children.
//
// An sc_vector's row makes no folders: it lists its elements' rows, as a
// folder does (in groups of 100 beyond 110 elements, Folders.h).
#include "ui/design/HandleNodeObject.h"

#include <vector>

#include "afs/Handle.h"
#include "dynamic_tree/Node.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "ui/design/ChildrenKinds.h"
#include "ui/design/CodeHandlesAcceptor.h"
#include "ui/design/ContainerFolders.h"
#include "ui/design/Folders.h"
#include "ui/design/IndexFolders.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_v2::design::DesignElementKinds;

// ---- HandleNodeObject --------------------------------------------------------------------------

HandleNodeObject::HandleNodeObject(Document* designDocument, const Handle* handle)
    : tree::ObjectWithHandle(handle), requestPlaced(false), designDocument(designDocument) {}

HandleNodeObject::~HandleNodeObject() {}

HandleNodeObject::Document* HandleNodeObject::getDesignDocument() const { return designDocument; }

void HandleNodeObject::createDesignItemsFolder(const char* label, DesignElementKinds::Kind kind,
                                               int position) {
    childNode(new HandleFolderNodeObject(getDesignDocument(), getHandle(),
                                         new DesignHandlesAcceptor(label, kind), position));
}

template <class T>
void HandleNodeObject::createCodeItemsFolder(const char* label, int position) {
    childNode(new HandleFolderNodeObject(getDesignDocument(), getHandle(),
                                         new CodeHandlesAcceptor<T>(label), position));
}

// The instances the design rows make (the code-item folders of the table
// above), for callers in other files too.
template void HandleNodeObject::createCodeItemsFolder<systemc::MethodHandle>(const char*, int);
template void HandleNodeObject::createCodeItemsFolder<systemc::VariableHandle>(const char*, int);
template void HandleNodeObject::createCodeItemsFolder<systemc::ParameterHandle>(const char*, int);
template void HandleNodeObject::createCodeItemsFolder<systemc::TLMSocketBindingHandle>(const char*,
                                                                                       int);
template void HandleNodeObject::createCodeItemsFolder<systemc::BindingHandle>(const char*, int);
template void HandleNodeObject::createCodeItemsFolder<systemc::DerefHandle>(const char*, int);
template void HandleNodeObject::createCodeItemsFolder<systemc::GlobalVariableHandle>(const char*,
                                                                                     int);
template void HandleNodeObject::createCodeItemsFolder<systemc::BaseClassHandle>(const char*, int);
template void HandleNodeObject::createCodeItemsFolder<systemc::FieldHandle>(const char*, int);
template void HandleNodeObject::createCodeItemsFolder<systemc::AttributeHandle>(const char*, int);

bool HandleNodeObject::makeChildren(bool onlyCheck) {
    const Handle* handle = getHandle();
    if (getIntrospection() == nullptr || handle == nullptr) return false;
    // An sc_vector's row is the folder of its elements.
    if (auto* vector = dynamic_cast<const systemc::ScVectorHandle*>(handle)) {
        if (onlyCheck) return vector->getElementCount() > 0;
        addVectorElements(this, getDesignDocument(), vector);
        return false;
    }
    // A row shows an open button for each module it lists: their design
    // elements answer most of them without the 100 or so handles of each
    // module's children.
    if (onlyCheck) {
        auto* module = dynamic_cast<const systemc::ModuleHandle*>(handle);
        if (module != nullptr && impl::designChildrenMakeFolder(module)) return true;
    }
    // The kinds of the children the folders will show: a socket's parts
    // are none of them (Folders.h).
    impl::DiscoverChildrenTypes kinds;
    {
        struct Shown : _jyx_telva_utl::Collector<const Handle*> {
            explicit Shown(const Handle* parent) : parts(parent) {}
            bool collect(const Handle* child) override {
                if (!parts.contains(child)) children.emplace_back(child);
                return true;
            }
            impl::SocketParts parts;
            std::vector<_jyx_telva_object::ConstObjRef<Handle>> children;
        } shown(handle);
        handle->getHandleUserFriendlyChildren(shown);
        for (const auto& child : shown.children) kinds.dispatch(child);
    }

    Document* document = getDesignDocument();
    bool designNode = dynamic_cast<const systemc::DesignNodeHandle*>(handle) != nullptr;
    auto* designRoot = dynamic_cast<const systemc::DesignRootHandle*>(handle);
    // The folders below are made in the order of the file comment; each
    // takes the next position.
    int position = 0;
    auto add = [&](NodeObject* folder) {
        childNode(folder);
        ++position;
    };

    if (onlyCheck) return kinds.makeAnyFolder(handle);

    if (kinds.socketAttributes) {
        add(new HandleFolderNodeObject(document, handle,
                                       new SocketAttributesHandlesAcceptor("Data Structure", true),
                                       position));
        add(new HandleFolderNodeObject(
            document, handle, new SocketAttributesHandlesAcceptor("Phase and Status", false),
            position));
    }
    if (kinds.tlmSocketBindings && kinds.bindings) {
        add(new SocketFolderNodeObject(document, handle, "Socket Bindings", position));
    } else if (kinds.tlmSocketBindings) {
        createCodeItemsFolder<systemc::TLMSocketBindingHandle>("Socket Bindings", position++);
    } else if (kinds.bindings) {
        createCodeItemsFolder<systemc::BindingHandle>("Bindings", position++);
    }
    if (kinds.dereferences) createCodeItemsFolder<systemc::DerefHandle>("Dereferenced", position++);
    if (kinds.modules)
        add(new HandleFolderNodeObject(document, handle, new ModuleHandlesAcceptor("Modules"),
                                       position));
    if (kinds.ports)
        add(new HandleFolderNodeObject(document, handle, new PortHandlesAcceptor("Ports"),
                                       position));
    if (kinds.exports)
        add(new HandleFolderNodeObject(document, handle, new ExportHandlesAcceptor("Exports"),
                                       position));
    if (kinds.tlmInitiatorSockets || kinds.tlmTargetSockets)
        add(new HandleFolderNodeObject(document, handle, new TLMSocketsHandlesAcceptor("Sockets"),
                                       position));
    if (kinds.registers && designNode)
        createDesignItemsFolder("Registers", DesignElementKinds::MbRegister, position++);
    if (kinds.hierarchicalChannels)
        add(new HandleFolderNodeObject(
            document, handle, new HierChannelHandlesAcceptor("Hierarchical Channels"), position));
    if (kinds.primitiveChannels)
        createDesignItemsFolder("Primitive Channels", DesignElementKinds::PrimitiveChannel,
                                position++);
    if (kinds.otherChannels)
        createDesignItemsFolder("Channels", DesignElementKinds::Channel, position++);
    if (kinds.processes)
        createDesignItemsFolder("Processes", DesignElementKinds::Process, position++);
    if (kinds.events) createDesignItemsFolder("Events", DesignElementKinds::ScEvent, position++);
    if (kinds.designAttributes && !kinds.socketAttributes)
        createDesignItemsFolder("Attributes", DesignElementKinds::ScObjectAttribute, position++);
    // A module's objects of no kind of their own (a library's object such
    // as a payload event queue, a plain sc_object, an empty sc_vector) are
    // rows too, though a design database's module keeps them in a list
    // apart from its children: the tree lists every object of the
    // program's walk, so that whatever the program made can be found,
    // watched and typed from its row, not only the objects SystemC has a
    // kind for.
    if (kinds.otherDesignNodes)
        createDesignItemsFolder("Other", DesignElementKinds::UnknownObject, position++);
    if (kinds.globalVariables)
        createCodeItemsFolder<systemc::GlobalVariableHandle>("Global Variables", position++);
    if (kinds.baseClasses)
        createCodeItemsFolder<systemc::BaseClassHandle>("Base Classes", position++);
    if (kinds.fields) {
        if (handle->isStlRoot()) {
            add(new StlRootFieldsFolderNodeObject(
                document, handle, new CodeHandlesAcceptor<systemc::FieldHandle>("Fields"),
                position));
        } else if (systemc::FifoHandle::shownBy(handle) != nullptr) {
            // An sc_fifo's row, or a port's bound to one: the values it
            // holds, not its capacity.
            add(new FifoFieldsFolderNodeObject(
                document, handle, new CodeHandlesAcceptor<systemc::FieldHandle>("Fields"),
                position));
        } else {
            createCodeItemsFolder<systemc::FieldHandle>("Fields", position++);
        }
    }
    if (kinds.indexes)
        add(new IndexesRootFolderNodeObject(
            document, handle, new CodeHandlesAcceptor<systemc::IndexHandle>("Indexes"), position));
    if (kinds.codeAttributes)
        createCodeItemsFolder<systemc::AttributeHandle>("Attributes", position++);
    if (kinds.methods) createCodeItemsFolder<systemc::MethodHandle>("Methods", position++);
    if (kinds.stack)
        add(new HandleFolderNodeObject(document, handle, new CurrentStackHandlesAcceptor("Stack"),
                                       position));
    if (kinds.localVariables)
        createCodeItemsFolder<systemc::VariableHandle>("Local Variables", position++);
    if (kinds.parameters) createCodeItemsFolder<systemc::ParameterHandle>("Parameters", position++);
    if (kinds.mbDynamicProcessRoot && designRoot != nullptr) {
        add(new MBDynamicProcessRootFolderNodeObject(
            document, designRoot->getMBDynamicProcessRoot(),
            new DesignHandlesAcceptor("MB Dynamic Processes", DesignElementKinds::Process),
            position));
    }
    return false;
}

// ---- DesignNaturalOrderSorter ------------------------------------------------------------------

DesignNaturalOrderSorter* DesignNaturalOrderSorter::singleton() {
    static _jyx_telva_object::ObjRef<DesignNaturalOrderSorter>* holder =
        new _jyx_telva_object::ObjRef<DesignNaturalOrderSorter>(new DesignNaturalOrderSorter);
    return *holder;
}

int32_t DesignNaturalOrderSorter::compareNodes(NodeObject* left, NodeObject* right) {
    auto* a = dynamic_cast<HandleNodeObject*>(left);
    auto* b = dynamic_cast<HandleNodeObject*>(right);
    if (a == nullptr || b == nullptr) return 0;
    if (dynamic_cast<const systemc::DesignNodeHandle*>(a->getHandle()) == nullptr ||
        dynamic_cast<const systemc::DesignNodeHandle*>(b->getHandle()) == nullptr) {
        return 0;
    }
    return -1;
}

// ---- DiscoverChildrenTypes
// -----------------------------------------------------------------------

namespace impl {

DiscoverChildrenTypes::DiscoverChildrenTypes()
    : ports(false),
      exports(false),
      tlmInitiatorSockets(false),
      tlmTargetSockets(false),
      modules(false),
      hierarchicalChannels(false),
      primitiveChannels(false),
      otherChannels(false),
      processes(false),
      otherDesignNodes(false),
      fields(false),
      indexes(false),
      bindings(false),
      tlmSocketBindings(false),
      baseClasses(false),
      methods(false),
      dereferences(false),
      codeAttributes(false),
      designAttributes(false),
      socketAttributes(false),
      stack(false),
      localVariables(false),
      parameters(false),
      events(false),
      globalVariables(false),
      mbDynamicProcessRoot(false),
      registers(false) {}

bool DiscoverChildrenTypes::makeAnyFolder(const systemc::Handle* handle) const {
    bool designNode = dynamic_cast<const systemc::DesignNodeHandle*>(handle) != nullptr;
    bool designRoot = dynamic_cast<const systemc::DesignRootHandle*>(handle) != nullptr;
    return socketAttributes || tlmSocketBindings || bindings || dereferences || modules || ports ||
           exports || tlmInitiatorSockets || tlmTargetSockets || (registers && designNode) ||
           hierarchicalChannels || primitiveChannels || otherChannels || processes || events ||
           designAttributes || otherDesignNodes || globalVariables || baseClasses || fields ||
           indexes || codeAttributes || methods || stack || localVariables || parameters ||
           (mbDynamicProcessRoot && designRoot);
}

bool makesModuleFolder(systemc::ModuleHandle::ChildClass kind,
                       const _jyx_telva_v2::design::DesignElementPointer& child) {
    typedef systemc::ModuleHandle::ChildClass ChildClass;
    switch (kind) {
        case ChildClass::None:
        case ChildClass::Interface:
            return false;
        // The conditions of visitPortHandle, visitExportHandle and
        // visitScObjectAttributeHandle below, on the handle's element.
        case ChildClass::Port:
            return child.getPortSubKind() != 8;
        case ChildClass::Export:
            return !child.isTLMTargetSocketExport();
        case ChildClass::Attribute:
        case ChildClass::BusContentionAttribute:
            return child.getScObjectAttributeSubKind() !=
                   DesignElementKinds::SignalProtocolAttribute;
        // Registers make a folder under a design node, which a module is.
        default:
            return true;
    }
}

bool designChildrenMakeFolder(const systemc::ModuleHandle* module) {
    struct FirstFolder : systemc::ModuleHandle::ChildClassCollector {
        bool collect(const _jyx_telva_v2::design::DesignElementPointer& child,
                     systemc::ModuleHandle::ChildClass kind) override {
            found = makesModuleFolder(kind, child);
            return !found;
        }
        bool found = false;
    } first;
    module->forEachDesignNodeChildClass(first);
    return first.found;
}

void DiscoverChildrenTypes::visitPortHandle(const systemc::PortHandle* handle) {
    if (handle->getDesignElement().getPortSubKind() != 8) ports = true;
}
void DiscoverChildrenTypes::visitExportHandle(const systemc::ExportHandle* handle) {
    if (!handle->isTLMTargetSocketEport()) exports = true;
}
void DiscoverChildrenTypes::visitTLMInitiatorSocketHandle(
    const systemc::TLMInitiatorSocketHandle*) {
    tlmInitiatorSockets = true;
}
void DiscoverChildrenTypes::visitTLMTargetSocketHandle(const systemc::TLMTargetSocketHandle*) {
    tlmTargetSockets = true;
}
void DiscoverChildrenTypes::visitModuleHandle(const systemc::ModuleHandle*) { modules = true; }
void DiscoverChildrenTypes::visitDesignRootHandle(const systemc::DesignRootHandle*) {
    modules = true;
}
void DiscoverChildrenTypes::visitHierChannelHandle(const systemc::HierChannelHandle*) {
    hierarchicalChannels = true;
}
void DiscoverChildrenTypes::visitPrimChannelHandle(const systemc::PrimChannelHandle*) {
    primitiveChannels = true;
}
void DiscoverChildrenTypes::visitOtherChannelHandle(const systemc::OtherChannelHandle*) {
    otherChannels = true;
}
void DiscoverChildrenTypes::visitProcessHandle(const systemc::ProcessHandle*) { processes = true; }
void DiscoverChildrenTypes::visitOtherDesignNodeHandle(const systemc::OtherDesignNodeHandle*) {
    otherDesignNodes = true;
}
void DiscoverChildrenTypes::visitScVectorHandle(const systemc::ScVectorHandle* handle) {
    if (handle->getElementCount() == 0) otherDesignNodes = true;
}
void DiscoverChildrenTypes::visitScEventHandle(const systemc::ScEventHandle*) { events = true; }
void DiscoverChildrenTypes::visitScObjectAttributeHandle(
    const systemc::ScObjectAttributeHandle* handle) {
    if (!handle->isSignalProtocolAttribute()) designAttributes = true;
    if (!socketAttributes && handle->isSocketAttribute()) socketAttributes = true;
}
void DiscoverChildrenTypes::visitScInterfaceHandle(const systemc::ScInterfaceHandle*) {}
void DiscoverChildrenTypes::visitBindingHandle(const systemc::BindingHandle*) { bindings = true; }
void DiscoverChildrenTypes::visitTLMSocketBindingHandle(const systemc::TLMSocketBindingHandle*) {
    tlmSocketBindings = true;
}
void DiscoverChildrenTypes::visitMBDynamicProcessRootHandle(
    const systemc::MBDynamicProcessRootHandle*) {
    mbDynamicProcessRoot = true;
}

void DiscoverChildrenTypes::visitFieldHandle(const systemc::FieldHandle*) { fields = true; }
void DiscoverChildrenTypes::visitIndexHandle(const systemc::IndexHandle*) { indexes = true; }
void DiscoverChildrenTypes::visitBaseClassHandle(const systemc::BaseClassHandle*) {
    baseClasses = true;
}
void DiscoverChildrenTypes::visitMethodHandle(const systemc::MethodHandle*) { methods = true; }
void DiscoverChildrenTypes::visitDerefHandle(const systemc::DerefHandle*) { dereferences = true; }
void DiscoverChildrenTypes::visitAttributeHandle(const systemc::AttributeHandle*) {
    codeAttributes = true;
}
void DiscoverChildrenTypes::visitFunctionCallHandle(const systemc::FunctionCallHandle*) {
    stack = true;
}
void DiscoverChildrenTypes::visitVariableHandle(const systemc::VariableHandle*) {
    localVariables = true;
}
void DiscoverChildrenTypes::visitParameterHandle(const systemc::ParameterHandle*) {
    parameters = true;
}
void DiscoverChildrenTypes::visitGlobalVariableHandle(const systemc::GlobalVariableHandle*) {
    globalVariables = true;
}
void DiscoverChildrenTypes::visitReturnValueHandle(const systemc::ReturnValueHandle*) {}
void DiscoverChildrenTypes::visitMethodCallHandle(const systemc::MethodCallHandle*) {}
void DiscoverChildrenTypes::visitMethodStartTimeHandle(const systemc::MethodStartTimeHandle*) {}
void DiscoverChildrenTypes::visitStandAloneHandle(const systemc::StandAloneHandle*) {}
void DiscoverChildrenTypes::visitMbRegisterHandle(const systemc::MbRegisterHandleBase*) {
    registers = true;
}

}  // namespace impl

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
