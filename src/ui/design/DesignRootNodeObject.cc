// The root row of a design tree (see DesignRootNodeObject.h).
#include "ui/design/DesignRootNodeObject.h"

#include "dynamic_tree/UpdateTreeCommand.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/IntrospectionLoader.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_tcl::dynamic_tree::NodeObject;
using simulation::SimulationSession;

DesignRootNodeObject::DesignRootNodeObject(Document* treeDocument, const String& name,
                                           Document* simulationDocument)
    : HandleNodeObject(simulationDocument, getDesignRoot(simulationDocument)),
      Link(treeDocument),
      name(name) {
    SimulationSession* session = SimulationSession::getSimulationSession(simulationDocument);
    if (session == nullptr || dynamic_cast<simulation::Top*>(session->getTop()) == nullptr) return;
    auto* holder = dynamic_cast<systemc::IntrospectionHolder*>(
        simulationDocument->getModel(systemc::IntrospectionHolder::ID));
    // Registered once: the list ignores a listener it holds already.
    if (holder != nullptr)
        holder->addListener(static_cast<_jyx_telva_utl::filedata::FileDataChangeListener*>(this));
}

DesignRootNodeObject::~DesignRootNodeObject() {}

DesignRootNodeObject::String DesignRootNodeObject::getName() { return name; }
DesignRootNodeObject::String DesignRootNodeObject::getLabel() { return name; }
DesignRootNodeObject::String DesignRootNodeObject::getFileName() { return name; }
DesignRootNodeObject::String DesignRootNodeObject::getCodeFileName() { return getFileName(); }
bool DesignRootNodeObject::isFileDirectory() { return false; }

DesignRootNodeObject::NodeIcons DesignRootNodeObject::getIcon() { return NodeIcons("sc_main"); }

void DesignRootNodeObject::setColumnData() {
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    setNodeData("File", TclObject(name == "Design" ? "" : name.c_str()));
    setNodeData("Line", TclObject(0));
    setNodeData("Kind", TclObject("sc_main"));
}

void DesignRootNodeObject::run(Document*) {
    // The design file was read again: the rows below hold handles of the
    // namespace of before. The root takes the design root of the namespace
    // now loaded (null when the new file could not be read), and the tree is
    // made again from it.
    Document* document = getDesignDocument();
    if (document == nullptr) return;
    setHandle(getDesignRoot(document));
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::schedule(static_cast<NodeObject*>(this));
}

systemc::IntrospectionHolder* DesignRootNodeObject::getIntrospectionHolder(
    Document* simulationDocument) {
    SimulationSession* session = SimulationSession::getSimulationSession(simulationDocument);
    return session != nullptr ? dynamic_cast<simulation::Top*>(session->getTop()) : nullptr;
}

const systemc::DesignRootHandle* DesignRootNodeObject::getDesignRoot(Document* simulationDocument) {
    SimulationSession* session = SimulationSession::getSimulationSession(simulationDocument);
    return session != nullptr ? session->getDesignRoot() : nullptr;
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
