// The library node base, its kinds and the diagnostics
// (library_manager/TelvaAFSNode.h).
#include "library_manager/TelvaAFSNode.h"

#include <vector>

#include "library_manager/ChildFinders.h"
#include "library_manager/TelvaAFSNodeVisitor.h"
#include "object/Object.h"
#include "utl/HashMap.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_utl::StringBuffer;

// ---- Kinds ----------------------------------------------------------------------

const String TelvaAFSNodeKinds::ANY_AFS_KIND("any");
const String TelvaAFSNodeKinds::TELVA_ROOT_AFS_KIND("root");
const String TelvaAFSNodeKinds::LIBRARY_AFS_KIND("library");
const String TelvaAFSNodeKinds::GENERIC_LIBRARY_AFS_KIND("generic_library");
const String TelvaAFSNodeKinds::BLOCK_DIAGRAM_UNIT_AFS_KIND("schematics");
const String TelvaAFSNodeKinds::GENERIC_MODEL_AFS_KIND("generic_model");
const String TelvaAFSNodeKinds::MB_UNIT_AFS_KIND("mbunit");
const String TelvaAFSNodeKinds::MIFC_UNIT_AFS_KIND("mifc_unit");
const String TelvaAFSNodeKinds::SIDE_OBJECT_AFS_KIND("side_object");
const String TelvaAFSNodeKinds::GRAPHICAL_SYMBOL_AFS_KIND("symbol");
const String TelvaAFSNodeKinds::PORT_AFS_KIND("port");
const String TelvaAFSNodeKinds::FILE_AFS_KIND("file");
const String TelvaAFSNodeKinds::SIMULATION_DIRECTORY_AFS_KIND("simulation_directory");

uint64_t TelvaAFSNodeKinds::getAFSKindKey(const String& name) {
    if (name.isEmpty()) return kAllKinds;
    // Filled from literals, not from the constants above: a caller's static
    // initialiser may run before them.
    static const _jyx_telva_utl::StringHashMap<uint64_t>* keys = [] {
        auto* map = new _jyx_telva_utl::StringHashMap<uint64_t>();
        // clang-format off
        static const struct { const char* name; uint64_t key; } rows[] = {
            {"any",                  kAllKinds},
            {"root",                 1},
            {"library",              2},
            {"generic_library",      4},
            {"schematics",           16},
            {"generic_model",        8},
            {"mbunit",               32},
            {"mifc_unit",            64},
            {"side_object",          128},
            {"symbol",               256},
            {"port",                 512},
            {"file",                 1024},
            {"simulation_directory", 2048},
        };
        // clang-format on
        for (const auto& row : rows) (*map)[String(row.name)] = row.key;
        return map;
    }();
    auto found = keys->find(name);
    return found == keys->end() ? 0 : found->second;
}

// ---- Adaptors -------------------------------------------------------------------

class TelvaAFSNode::HasChildrenAdaptor : public afs::AFSNodeCollector {
  public:
    bool collect(const afs::AFSNode* child) override {
        if (dynamic_cast<const TelvaAFSNode*>(child) == nullptr) return true;
        found = true;
        return false;
    }
    bool found = false;
};

class TelvaAFSNode::TelvaAFSNodesCollectorAdaptor : public afs::AFSNodeCollector {
  public:
    explicit TelvaAFSNodesCollectorAdaptor(NodeCollector& target) : target(target) {}
    bool collect(const afs::AFSNode* child) override {
        const auto* node = dynamic_cast<const TelvaAFSNode*>(child);
        return node == nullptr || target.collect(node);
    }

  private:
    NodeCollector& target;
};

class TelvaAFSNode::WeakTraverseAdaptor : public afs::AFSNodeCollector {
  public:
    explicit WeakTraverseAdaptor(NodeOutIterator& out) : out(out) {}
    bool collect(const afs::AFSNode* child) override {
        const auto* node = dynamic_cast<const TelvaAFSNode*>(child);
        if (node == nullptr) return true;
        out.push(node);
        WeakTraverseAdaptor below(out);
        node->getAFSChildrenWithoutCreation(below);
        return true;
    }

  private:
    NodeOutIterator& out;
};

// ---- The node -------------------------------------------------------------------

TelvaAFSNode::TelvaAFSNode(const TelvaAFSNode* parent) : afs::AFSNode(parent) {}

TelvaAFSNode::~TelvaAFSNode() {}

const TelvaAFSNode* TelvaAFSNode::getTelvaParent() const {
    return dynamic_cast<const TelvaAFSNode*>(getAFSParent());
}

const afs::AFSNode* TelvaAFSNode::getAFSChild(const afs::AFSConcretePathElement& element) const {
    ConcreteChildFinder finder(element);
    getAFSChildren(finder);
    return finder.getResult();
}

bool TelvaAFSNode::getAFSChildrenWithWildcards(const afs::AFSPathElement& element,
                                               afs::AFSNodeCollector& collector) const {
    ChildrenFinderWithWildcards finder(element, &collector);
    return getAFSUserFriendlyChildren(finder);
}

bool TelvaAFSNode::hasTelvaAFSNodeChildren() const {
    HasChildrenAdaptor adaptor;
    getAFSChildren(adaptor);
    return adaptor.found;
}

bool TelvaAFSNode::hasTelvaAFSNodeUserFriendlyChildren() const {
    HasChildrenAdaptor adaptor;
    getAFSUserFriendlyChildren(adaptor);
    return adaptor.found;
}

bool TelvaAFSNode::matchNode(const ChildFinder& finder) const {
    return finder.matchName(getNodeName());
}

String TelvaAFSNode::getTelvaAFSNodeCanonicalName() const { return getNodeName(); }

TclObject TelvaAFSNode::getTelvaAFSNodeDescriptor() const {
    TclObject descriptor;
    descriptor.makeEmptyList();
    descriptor << getNodeKind() << getNodeName();
    return descriptor;
}

bool TelvaAFSNode::isBuiltin() const { return false; }

bool TelvaAFSNode::isStandard() const { return false; }

void TelvaAFSNode::pushDescriptorElements(TclObject& list) const {
    const TelvaAFSNode* parent = getTelvaParent();
    if (parent != nullptr) parent->pushDescriptorElements(list);
    list << getTelvaAFSNodeDescriptor();
}

void TelvaAFSNode::pushVisibleNameDescriptorElements(TclObject& list) const {
    const TelvaAFSNode* parent = getTelvaParent();
    // The root contributes only to its own list.
    if (parent != nullptr && parent->getTelvaParent() != nullptr)
        parent->pushVisibleNameDescriptorElements(list);
    list << getNodeName();
}

// ---- Paths ------------------------------------------------------------------------

TclObject TelvaAFSNode::getTelvaAFSNodePath() const {
    const TelvaAFSNode* parent = getTelvaParent();
    TclObject path;
    path.makeEmptyList();
    if (parent != nullptr && parent->getTelvaParent() != nullptr) {
        TclObject above = parent->getTelvaAFSNodePath();
        for (int i = 0; i < above.getElementCount(); ++i) path << above.getElement(i);
    }
    path << getTelvaAFSNodeDescriptor();
    return path;
}

namespace {

// Writes one path element: "(kind)" when the kind is not empty, then the name.
void writeElement(StringBuffer& out, const String& kind, const String& name) {
    if (!kind.isEmpty()) out << "(" << kind << ")";
    if (!name.isEmpty()) out << name;
}

// Writes the path string of `node` (the rule of getTelvaAFSNodePath, without
// building lists): the elements of the ancestors below the root, then the
// node's.
void writePathString(const TelvaAFSNode* node, StringBuffer& out) {
    const TelvaAFSNode* parent = node->getTelvaParent();
    if (parent != nullptr && parent->getTelvaParent() != nullptr) {
        writePathString(parent, out);
        out << "/";
    }
    writeElement(out, node->getNodeKind(), node->getNodeName());
}

}  // namespace

String TelvaAFSNode::getTelvaAFSNodePathString() const {
    StringBuffer out;
    writePathString(this, out);
    return String(out.makeString());
}

void TelvaAFSNode::printSimplePath(_jyx_telva_utl::OutputStream& out) const {
    const TelvaAFSNode* parent = getTelvaParent();
    if (parent != nullptr && parent->getTelvaParent() != nullptr) {
        parent->printSimplePath(out);
        out << "/";
    }
    out << getNodeName();
}

String TelvaAFSNode::getSimplePath() const {
    StringBuffer out(80);
    printSimplePath(out);
    return String(out.makeString());
}

// ---- Children -------------------------------------------------------------------

const TelvaAFSNode* TelvaAFSNode::getTelvaAFSNodeChild(const String& name) const {
    ConcreteChildFinder finder(kAllKinds, name.isNull() ? String("") : name);
    getAFSChildren(finder);
    return finder.getResult();
}

bool TelvaAFSNode::getTelvaAFSNodeChildren(NodeCollector& collector) const {
    TelvaAFSNodesCollectorAdaptor adaptor(collector);
    return getAFSChildren(adaptor);
}

bool TelvaAFSNode::getTelvaAFSNodeUserFriendlyChildren(NodeCollector& collector) const {
    TelvaAFSNodesCollectorAdaptor adaptor(collector);
    return getAFSUserFriendlyChildren(adaptor);
}

namespace {

// The children copied, each held, so that a visitor may rebuild the tree
// while they are dispatched.
class HoldingCopy : public afs::AFSNodeCollector {
  public:
    bool collect(const afs::AFSNode* child) override {
        nodes.emplace_back(child);
        return true;
    }
    void dispatch(TelvaAFSNodeVisitor& visitor) const {
        for (const auto& held : nodes) {
            const auto* node =
                dynamic_cast<const TelvaAFSNode*>(static_cast<const afs::AFSNode*>(held));
            if (node != nullptr) node->dispatch(visitor);
        }
    }

  private:
    std::vector<_jyx_telva_object::ConstObjRef<afs::AFSNode>> nodes;
};

}  // namespace

void TelvaAFSNode::dispatchToChildren(TelvaAFSNodeVisitor& visitor) const {
    HoldingCopy copy;
    getAFSChildren(copy);
    copy.dispatch(visitor);
}

void TelvaAFSNode::dispatchToUserFriendlyChildren(TelvaAFSNodeVisitor& visitor) const {
    HoldingCopy copy;
    getAFSUserFriendlyChildren(copy);
    copy.dispatch(visitor);
}

void TelvaAFSNode::weakTraverseTree(NodeOutIterator& out) const {
    out.push(this);
    WeakTraverseAdaptor adaptor(out);
    getAFSChildrenWithoutCreation(adaptor);
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2

// ---- Diagnostics ------------------------------------------------------------------

using _jyx_telva_utl::String;
using _jyx_telva_utl::SystemIO;
using _jyx_telva_v2::library_manager::TelvaAFSNode;

extern "C" void jyx_telva_print_telva_afs_node_short(const TelvaAFSNode* node) {
    if (node == nullptr) return;
    SystemIO::err() << " SimplePath: " << node->getSimplePath() << "\n";
}

extern "C" void jyx_telva_print_telva_afs_node_full(const TelvaAFSNode* node) {
    if (node == nullptr) return;
    const TelvaAFSNode* parent = node->getTelvaParent();
    String name = node->getNodeName();
    SystemIO::err() << "TelvaAFSNode: " << long(reinterpret_cast<intptr_t>(node)) << "\n"
                    << " Parent: " << long(reinterpret_cast<intptr_t>(parent)) << "\n"
                    << " SimplePath: " << node->getSimplePath() << "\n"
                    << " SimpleVisibleName: " << name << "\n"
                    << " VisibleName: " << name << "\n";
}
