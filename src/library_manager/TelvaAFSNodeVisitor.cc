// The visitor's fallbacks (library_manager/TelvaAFSNodeVisitor.h).
#include "library_manager/TelvaAFSNodeVisitor.h"

#include "library_manager/LibraryNodes.h"
#include "library_manager/MBUnit.h"

namespace _jyx_telva_v2 {
namespace library_manager {

// Fallback operations that hand a node unchanged to the operation of its base class, one level per
// call, until visitTelvaAFSNode ends the chain by doing nothing. Each hop is a virtual call, so an
// override at a higher level still catches the nodes whose own operation was left alone: a
// graphical symbol tries the side-object operation next and the general one last.
TelvaAFSNodeVisitor::~TelvaAFSNodeVisitor() {}

void TelvaAFSNodeVisitor::visitTelvaAFSNode(const TelvaAFSNode*) {}

void TelvaAFSNodeVisitor::visitTelvaRootAFSNode(const TelvaRootAFSNode* node) {
    visitTelvaAFSNode(node);
}

void TelvaAFSNodeVisitor::visitLibraryAFSNode(const LibraryAFSNode* node) {
    visitTelvaAFSNode(node);
}

void TelvaAFSNodeVisitor::visitUnitAFSNode(const UnitAFSNode* node) { visitTelvaAFSNode(node); }

void TelvaAFSNodeVisitor::visitBlockDiagramUnitAFSNode(const BlockDiagramUnitAFSNode* node) {
    visitUnitAFSNode(node);
}

void TelvaAFSNodeVisitor::visitMBUnitAFSNode(const MBUnitAFSNode* node) {
    // The conversion to the base class compiles only where MBUnitAFSNode is a complete type, which
    // is why MBUnit.h is included besides LibraryNodes.h.
    visitUnitAFSNode(static_cast<const UnitAFSNode*>(node));
}

void TelvaAFSNodeVisitor::visitFileAFSNode(const FileAFSNode* node) { visitTelvaAFSNode(node); }

void TelvaAFSNodeVisitor::visitMifcUnitAFSNode(const MifcUnitAFSNode* node) {
    visitUnitAFSNode(node);
}

void TelvaAFSNodeVisitor::visitSideObjectAFSNode(const SideObjectAFSNode* node) {
    visitTelvaAFSNode(node);
}

void TelvaAFSNodeVisitor::visitGraphicalSymbolAFSNode(const GraphicalSymbolAFSNode* node) {
    visitSideObjectAFSNode(node);
}

void TelvaAFSNodeVisitor::visitPortAFSNode(const PortAFSNode* node) { visitTelvaAFSNode(node); }

void TelvaAFSNodeVisitor::visitPlaceholderTelvaAFSNode(const PlaceholderTelvaAFSNode* node) {
    visitTelvaAFSNode(node);
}

void TelvaAFSNodeVisitor::visitSimulationDirectoryAFSNode(const SimulationDirectoryAFSNode* node) {
    visitTelvaAFSNode(node);
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
