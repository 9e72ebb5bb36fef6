// The library tree: what every node of it shares.
//
// The model libraries on disk are one namespace (afs/AFS.h) whose root is
// the library manager (library_manager/LibraryManager.h). Every node of it is
// a TelvaAFSNode: it has a kind (a short text and a 64-bit key with one bit
// per kind), a name, a descriptor {kind name} and paths built from its
// ancestors, and it is found among its siblings by the child finders of
// library_manager/ChildFinders.h. The node classes are in
// library_manager/LibraryNodes.h (root, library, units, side objects,
// files, simulation directories, placeholders) and
// library_manager/MBUnit.h (model-builder units and their ports); the
// visitor over them is library_manager/TelvaAFSNodeVisitor.h.
//
// Kinds and keys (the order is the order of declaration; "schematics" has
// the bit 16 and "generic_model" the bit 8):
//
// clang-format off
//   constant                        name                   key    reported by
//   ANY_AFS_KIND                    "any"                  all    none (wildcard)
//   TELVA_ROOT_AFS_KIND             "root"                 1      TelvaRootAFSNode
//   LIBRARY_AFS_KIND                "library"              2      LibraryAFSNode
//   GENERIC_LIBRARY_AFS_KIND        "generic_library"      4      none
//   BLOCK_DIAGRAM_UNIT_AFS_KIND     "schematics"           16     BlockDiagramUnitAFSNode
//   GENERIC_MODEL_AFS_KIND          "generic_model"        8      none
//   MB_UNIT_AFS_KIND                "mbunit"               32     MBUnitAFSNode
//   MIFC_UNIT_AFS_KIND              "mifc_unit"            64     MifcUnitAFSNode
//   SIDE_OBJECT_AFS_KIND            "side_object"          128    none (abstract class)
//   GRAPHICAL_SYMBOL_AFS_KIND       "symbol"               256    GraphicalSymbolAFSNode
//   PORT_AFS_KIND                   "port"                 512    PortAFSNode
//   FILE_AFS_KIND                   "file"                 1024   FileAFSNode
//   SIMULATION_DIRECTORY_AFS_KIND   "simulation_directory" 2048   SimulationDirectoryAFSNode
// clang-format on
//
// "any", the empty text and the null text have every bit; any other text
// (compared exactly, case included: "Library" is no kind) has none. A finder
// or filter matches a node when the node's key shares a bit with its mask.
//
// Descriptors and paths, for a model-builder unit U of library L:
//
//   descriptor         {mbunit U}; the root's is {root /}
//   pushDescriptor-    {root /} {library L} {mbunit U}: every ancestor from
//   Elements           the root down, then the node
//   path               {{library L} {mbunit U}}: the root is left out of
//                      every path but its own, {{root /}}
//   path string        (library)L/(mbunit)U, the root's (root)/; each
//                      element "(kind)" then the name, joined by "/"
//   simple path        L/U, the root's "/"
//
// Lifetime: a node is made by its parent's createAFSChildren and held by
// the parent's children list, which the parent holds only weakly (afs/AFS.h):
// a list nobody holds dies at the next finalization pass and is listed from
// the disk again at the next question. A node keeps its parent locked, so a
// held node keeps its ancestors. weakTraverseTree never makes children.
//
// Nothing here reports errors: a lookup that finds nothing answers null, a
// child that is not a library node is skipped by every walk. Main thread
// only; the concrete classes read the disk through Tcl (re-entry).
#ifndef LIBRARY_MANAGER_TELVAAFSNODE_H
#define LIBRARY_MANAGER_TELVAAFSNODE_H

#include <cstdint>

#include "afs/AFS.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

class ChildFinder;
class TelvaAFSNodeVisitor;

// The kinds of library nodes (table at the top).
class TelvaAFSNodeKinds {
  public:
    // The key of every kind.
    static constexpr uint64_t kAllKinds = ~uint64_t(0);

    static const String ANY_AFS_KIND;
    static const String TELVA_ROOT_AFS_KIND;
    static const String LIBRARY_AFS_KIND;
    static const String GENERIC_LIBRARY_AFS_KIND;
    static const String BLOCK_DIAGRAM_UNIT_AFS_KIND;
    static const String GENERIC_MODEL_AFS_KIND;
    static const String MB_UNIT_AFS_KIND;
    static const String MIFC_UNIT_AFS_KIND;
    static const String SIDE_OBJECT_AFS_KIND;
    static const String GRAPHICAL_SYMBOL_AFS_KIND;
    static const String PORT_AFS_KIND;
    static const String FILE_AFS_KIND;
    static const String SIMULATION_DIRECTORY_AFS_KIND;

    // The key of a kind name: all bits for "any", the empty and the null
    // text; the row's key for a kind of the table; 0 for anything else.
    // The lookup table is made at the first call.
    static uint64_t getAFSKindKey(const String& name);
};

class TelvaAFSNode : public afs::AFSNode, public TelvaAFSNodeKinds {
  public:
    typedef _jyx_telva_utl::Collector<const TelvaAFSNode*> NodeCollector;
    typedef _jyx_telva_utl::OutIterator<const TelvaAFSNode*> NodeOutIterator;

    // A node under `parent` (null for the root): see afs::AFSNode.
    explicit TelvaAFSNode(const TelvaAFSNode* parent);
    ~TelvaAFSNode() override;

    // The path separator, '/'.
    static char getTelvaAFSNodePathSeparator() { return '/'; }

    // ---- What the node classes supply -------------------------------------

    // The first own child whose key shares a bit with the element's kind
    // mask and whose name equals the element's name exactly; null when none.
    const afs::AFSNode* getAFSChild(const afs::AFSConcretePathElement& element) const override;
    // Feeds every user-friendly child that is a library node, is of one of
    // the element's kinds (any kind for an element without kind) and whose
    // name matches the element's name as a glob pattern, in list order; the
    // collector's verdict.
    bool getAFSChildrenWithWildcards(const afs::AFSPathElement& element,
                                     afs::AFSNodeCollector& collector) const override;

    // Whether at least one own (user-friendly) child is a library node;
    // makes the children when there is no live list.
    virtual bool hasTelvaAFSNodeChildren() const;
    virtual bool hasTelvaAFSNodeUserFriendlyChildren() const;

    virtual uint64_t getNodeKey() const = 0;
    virtual String getNodeName() const = 0;
    virtual String getNodeKind() const = 0;

    // The finder's matchName of the node's name.
    virtual bool matchNode(const ChildFinder& finder) const;

    // The node's name.
    virtual String getTelvaAFSNodeCanonicalName() const;
    // {kind name}.
    virtual TclObject getTelvaAFSNodeDescriptor() const;

    // false here.
    virtual bool isBuiltin() const;
    virtual bool isStandard() const;

    // The node's path in the model builder's file system ("/TLM/L/U") and
    // the dotted name of what it stands for ("L.U").
    virtual String getDorvelinVFSPath() const = 0;
    virtual String getReprObjectPath() const = 0;

    // Calls the visitor's operation of the node's own class.
    virtual void dispatch(TelvaAFSNodeVisitor& visitor) const = 0;

    // Appends the descriptors of the library ancestors from the root down,
    // then the node's own (see the top).
    virtual void pushDescriptorElements(TclObject& list) const;
    // Appends the names from below the root down to the node (the root's
    // own name for the root).
    virtual void pushVisibleNameDescriptorElements(TclObject& list) const;

    // ---- Paths ------------------------------------------------------------

    // The list of descriptors from below the root down to the node.
    TclObject getTelvaAFSNodePath() const;
    // That path as one text: "(kind)name" elements joined by "/".
    String getTelvaAFSNodePathString() const;
    // The names from below the root down to the node joined by "/".
    void printSimplePath(_jyx_telva_utl::OutputStream& out) const;
    String getSimplePath() const;

    // The parent when it is a library node, else null.
    const TelvaAFSNode* getTelvaParent() const;

    // ---- Children ---------------------------------------------------------

    // The first own child of any kind named exactly `name` (null as empty).
    const TelvaAFSNode* getTelvaAFSNodeChild(const String& name) const;
    // Feed the own (user-friendly) children that are library nodes, in list
    // order; false when the collector stopped the walk.
    bool getTelvaAFSNodeChildren(NodeCollector& collector) const;
    bool getTelvaAFSNodeUserFriendlyChildren(NodeCollector& collector) const;
    // Copy the children first, then dispatch each library child in order,
    // so that the visitor may query or rebuild the tree meanwhile.
    void dispatchToChildren(TelvaAFSNodeVisitor& visitor) const;
    void dispatchToUserFriendlyChildren(TelvaAFSNodeVisitor& visitor) const;
    // Pushes this node and every library node below it that exists now,
    // depth first, each before its children; never makes children.
    void weakTraverseTree(NodeOutIterator& out) const;

    // The walks' adaptors from namespace nodes to library nodes; each skips
    // a child that is not a library node and goes on.
    class HasChildrenAdaptor;
    class TelvaAFSNodesCollectorAdaptor;
    class WeakTraverseAdaptor;
};

}  // namespace library_manager
}  // namespace _jyx_telva_v2

// Diagnostics for a debugger ("call jyx_telva_print_telva_afs_node_full(p)"),
// written to SystemIO::err(); nothing for null.
//   short: " SimplePath: " and the simple path, one line.
//   full:  "TelvaAFSNode: " address, " Parent: " the parent's address when it
//          is a library node (else 0), " SimplePath: ", " SimpleVisibleName: "
//          and " VisibleName: " (the name twice), five lines; addresses in
//          signed decimal.
extern "C" void jyx_telva_print_telva_afs_node_short(
    const _jyx_telva_v2::library_manager::TelvaAFSNode* node);
extern "C" void jyx_telva_print_telva_afs_node_full(
    const _jyx_telva_v2::library_manager::TelvaAFSNode* node);

#endif  // LIBRARY_MANAGER_TELVAAFSNODE_H
