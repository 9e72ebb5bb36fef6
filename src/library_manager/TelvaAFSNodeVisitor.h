// The visitor over the classes of library nodes. Each concrete node class's
// dispatch calls the operation named after its class; an operation that a
// subclass does not override passes the node on to the operation of its
// base class (below), and visitTelvaAFSNode does nothing. So a visitor that
// overrides only visitUnitAFSNode receives every block-diagram,
// model-builder and model-interface unit there.
//
//   visitTelvaRootAFSNode, visitLibraryAFSNode, visitUnitAFSNode,
//   visitFileAFSNode, visitSideObjectAFSNode, visitPortAFSNode,
//   visitPlaceholderTelvaAFSNode,
//   visitSimulationDirectoryAFSNode           -> visitTelvaAFSNode
//   visitBlockDiagramUnitAFSNode, visitMBUnitAFSNode,
//   visitMifcUnitAFSNode                      -> visitUnitAFSNode
//   visitGraphicalSymbolAFSNode               -> visitSideObjectAFSNode
#ifndef LIBRARY_MANAGER_TELVAAFSNODEVISITOR_H
#define LIBRARY_MANAGER_TELVAAFSNODEVISITOR_H

namespace _jyx_telva_v2 {
namespace library_manager {

class TelvaAFSNode;
class TelvaRootAFSNode;
class LibraryAFSNode;
class UnitAFSNode;
class BlockDiagramUnitAFSNode;
class MBUnitAFSNode;
class FileAFSNode;
class MifcUnitAFSNode;
class SideObjectAFSNode;
class GraphicalSymbolAFSNode;
class PortAFSNode;
class PlaceholderTelvaAFSNode;
class SimulationDirectoryAFSNode;

class TelvaAFSNodeVisitor {
  public:
    virtual void visitTelvaAFSNode(const TelvaAFSNode* node);
    virtual void visitTelvaRootAFSNode(const TelvaRootAFSNode* node);
    virtual void visitLibraryAFSNode(const LibraryAFSNode* node);
    virtual void visitUnitAFSNode(const UnitAFSNode* node);
    virtual void visitBlockDiagramUnitAFSNode(const BlockDiagramUnitAFSNode* node);
    virtual void visitMBUnitAFSNode(const MBUnitAFSNode* node);
    virtual void visitFileAFSNode(const FileAFSNode* node);
    virtual void visitMifcUnitAFSNode(const MifcUnitAFSNode* node);
    virtual void visitSideObjectAFSNode(const SideObjectAFSNode* node);
    virtual void visitGraphicalSymbolAFSNode(const GraphicalSymbolAFSNode* node);
    virtual void visitPortAFSNode(const PortAFSNode* node);
    virtual void visitPlaceholderTelvaAFSNode(const PlaceholderTelvaAFSNode* node);
    virtual void visitSimulationDirectoryAFSNode(const SimulationDirectoryAFSNode* node);
    virtual ~TelvaAFSNodeVisitor();
};

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_TELVAAFSNODEVISITOR_H
