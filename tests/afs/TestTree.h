// Small namespaces for the tests of the namespace base: handles made from a
// tree of node shapes (kind, name, children), a plain node that is no handle, a namespace over
// them with the design namespace's kind and name filters, and a command
// that records what it acts on.
#ifndef TESTS_AFS_TESTTREE_H
#define TESTS_AFS_TESTTREE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afs/AFSTclCommand.h"
#include "afs/ChildFinder.h"
#include "afs/Handle.h"
#include "afs/HandleVisitor.h"
#include "object/Finalizer.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace afs_test {

using namespace _jyx_telva_v2;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// One node of a test tree.
struct NodeShape {
    std::string kind;  // a kind name of the table ("module", "port", ...)
    std::string name;
    std::vector<NodeShape> children;
    // A secondary name, reported as a design-node ('d') or method ('m')
    // candidate.
    std::string secondary = "";
    char secondarySort = 'd';
    bool traversable = true;
    bool sortChildren = false;  // children added in the order of `order`
    int order = 0;
    bool plain = false;    // a node that is no handle
    char code = 'a';       // the serialization code
    bool unnamed = false;  // no serialization name (the null text)
    bool failing = false;  // making the children throws after the first one
    // Answers every lookup that names a kind, whatever the name (it reads
    // the finder's key, as the MB process root does).
    bool anyNameOfAKind = false;
};

// Counts of node objects made and destroyed, of getAFSChild calls and of
// the name matches of test handles.
struct Counts {
    int made = 0;
    int destroyed = 0;
    int childLookups = 0;
    int matches = 0;
};
inline Counts& counts() {
    static Counts c;
    return c;
}

// Orders handles by their shape's `order`.
class OrderComparator;

// A handle whose children are found with the child finders (a concrete
// lookup takes the finder's result, a wildcard lookup feeds the matches on)
// and that visitors receive as a plain handle.
class FindingHandle : public systemc::Handle {
  public:
    // The most derived class builds the accessible base with the same path.
    FindingHandle(const systemc::Handle* parent, const types::LambdaAndType* path)
        : Accessible(path), Handle(parent, path) {}
    // The declared path is the one the most derived class gave the
    // accessible base.
    explicit FindingHandle(const systemc::Handle* parent)
        : Accessible(Accessible::DUMMY()), Handle(parent) {}
    const afs::AFSNode* getAFSChild(const afs::AFSConcretePathElement& element) const override {
        ++counts().childLookups;
        systemc::ConcreteChildFinder finder(element);
        getAFSChildren(finder);
        return finder.getResult();
    }
    bool getAFSChildrenWithWildcards(const afs::AFSPathElement& element,
                                     afs::AFSNodeCollector& collector) const override {
        systemc::ChildrenFinderWithWildcards finder(element, &collector);
        return getAFSChildren(finder);
    }
    void dispatch(systemc::HandleVisitor& visitor) const override { visitor.visitHandle(this); }
    // The visible name: "visible " and the simple visible name.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override {
        out << "visible " << getSimpleVisibleName();
    }
    char getHandleSerializationCode() const override { return 'a'; }
    String getHandleSerializationName() const override { return getSimpleVisibleName(); }
    // No elements, ranges, class parts or replacement; the plain creator.
    bool hasHandleChildren() const override {
        _jyx_telva_utl::Collector<const afs::AFSNode*>::HasElements any;
        getAFSChildren(any);
        return any.found;
    }
    bool hasHandleUserFriendlyChildren() const override { return hasHandleChildren(); }
    const Handle* getOrCreateHandleForIndexKey(const String&) const override { return nullptr; }
    const Handle* getOrCreateElementByIndex(unsigned long) const override { return nullptr; }
    const Handle* getElementByIndex(unsigned long) const override { return nullptr; }
    const Handle* getOrCreateBackwardElementByIndex(unsigned long) const override {
        return nullptr;
    }
    const Handle* getBackwardElementByIndex(unsigned long) const override { return nullptr; }
    bool canHaveRange() const override { return false; }
    void createBaseClassChildren() const override {}
    void createFieldChildren() const override {}
    void createMethodChildren() const override {}
    const afs::AFSNode* getAFSTransparentReplacement() const override { return nullptr; }
    systemc::AccessCreator* createAccessCreator() const override {
        return new systemc::AccessCreator(this);
    }
    // Makes this node the namespace's root.
    void becomeRoot(const afs::AFS* root) const { setAFS(root); }
};

// A namespace without kind and name filters.
class UnfilteredNamespace : public afs::AFS {
  public:
    afs::AFSNodeCollector* createAFSKindsFilter(const TclObject&,
                                                afs::AFSNodeCollector*) const override {
        return nullptr;
    }
    afs::AFSNodeCollector* createAFSNamesFilter(const TclObject&,
                                                afs::AFSNodeCollector*) const override {
        return nullptr;
    }
};

// A handle made from a node shape; its children are made from its children.
class TestHandle : public FindingHandle {
  public:
    TestHandle(const TestHandle* parent, std::shared_ptr<const NodeShape> tree,
               const NodeShape* shape, const types::LambdaAndType* path = nullptr)
        : Accessible(path), FindingHandle(parent, path), tree(std::move(tree)), shape(shape) {
        ++counts().made;
    }
    // The same, with the accessible base's path as the declared path (the
    // handle constructor without a path).
    struct FromAccessible {};
    TestHandle(const TestHandle* parent, const NodeShape* shape, const types::LambdaAndType* path,
               FromAccessible)
        : Accessible(path), FindingHandle(parent), tree(), shape(shape) {
        ++counts().made;
    }
    ~TestHandle() override { ++counts().destroyed; }

    String getSimpleVisibleName() const override { return String(shape->name.c_str()); }
    String getHandleAFSKind() const override { return String(shape->kind.c_str()); }
    uint64_t getHandleAFSKey() const override {
        return systemc::HandleAFSKinds::getAFSKindKey(String(shape->kind.c_str()));
    }
    bool matchHandle(systemc::ChildFinder& finder) const override {
        ++counts().matches;
        if (shape->anyNameOfAKind && finder.getKey() != systemc::HandleAFSKinds::kAllKinds)
            return true;
        if (finder.matchName(String(shape->name.c_str()))) return true;
        if (shape->secondary.empty() || !finder.matchName(String(shape->secondary.c_str())))
            return false;
        return shape->secondarySort == 'm' ? finder.reportMethodCandidate(this)
                                           : finder.reportDesignNodeCandidate(this);
    }
    bool isAFSTraversable() const override { return shape->traversable; }
    char getHandleSerializationCode() const override { return shape->code; }
    String getHandleSerializationName() const override {
        return shape->unnamed ? String() : getSimpleVisibleName();
    }
    void createAFSChildren() const override;
    const afs::AFSNode* getAFSTransparentReplacement() const override { return replacement; }

    const NodeShape& getShape() const { return *shape; }

    const afs::AFSNode* replacement = nullptr;

  private:
    std::shared_ptr<const NodeShape> tree;
    const NodeShape* shape;
};

// A node that is no handle (as the nodes of the library tree).
class PlainNode : public afs::AFSNode {
  public:
    PlainNode(const afs::AFSNode* parent, std::shared_ptr<const NodeShape> tree,
              const NodeShape* shape)
        : AFSNode(parent), tree(std::move(tree)), shape(shape) {
        ++counts().made;
    }
    ~PlainNode() override { ++counts().destroyed; }
    const afs::AFSNode* getAFSChild(const afs::AFSConcretePathElement&) const override {
        return nullptr;
    }
    bool getAFSChildrenWithWildcards(const afs::AFSPathElement&,
                                     afs::AFSNodeCollector& collector) const override {
        return getAFSChildren(collector);
    }
    void createAFSChildren() const override {}

  private:
    std::shared_ptr<const NodeShape> tree;
    const NodeShape* shape;
};

class OrderComparator : public afs::AFSComparator {
  public:
    bool less(const afs::AFSNode* a, const afs::AFSNode* b) const override {
        return static_cast<const TestHandle*>(a)->getShape().order <
               static_cast<const TestHandle*>(b)->getShape().order;
    }
};

inline void TestHandle::createAFSChildren() const {
    OrderComparator byOrder;
    for (const NodeShape& child : shape->children) {
        if (child.plain) {
            addAFSChild(new PlainNode(this, tree, &child));
        } else if (shape->sortChildren) {
            addSortedAFSChild(new TestHandle(this, tree, &child), byOrder);
        } else {
            addAFSChild(new TestHandle(this, tree, &child));
        }
        if (shape->failing)
            _jyx_telva_utl::Exception::throwException(String("Cannot read children"));
    }
}

// A namespace over a shape tree, with the design namespace's filters: a kind
// filter unless the -kind values select every kind, a name filter unless
// there are no -name values.
class TestNamespace : public afs::AFS {
  public:
    explicit TestNamespace(NodeShape rootSpec)
        : tree(std::make_shared<const NodeShape>(std::move(rootSpec))) {
        root = new TestHandle(nullptr, tree, tree.get());
        root->becomeRoot(this);
    }
    ~TestNamespace() override { root = nullptr; }

    const afs::AFSNode* getAFSRootNode() const override { return root; }
    afs::AFSNodeCollector* createAFSKindsFilter(const TclObject& kinds,
                                                afs::AFSNodeCollector* next) const override {
        uint64_t key = systemc::ChildFinder::computeORKey(kinds);
        if (key == systemc::HandleAFSKinds::kAllKinds) return nullptr;
        return new systemc::AFSKindFilter(next, key);
    }
    afs::AFSNodeCollector* createAFSNamesFilter(const TclObject& names,
                                                afs::AFSNodeCollector* next) const override {
        if (names.getElementCount() == 0) return nullptr;
        return new systemc::AFSNameFilter(next, names);
    }
    String preprocessAFSPath(const String& path) const override {
        return rewrite ? rewrite(path) : path;
    }

    const TestHandle* getRoot() const { return root; }

    std::function<String(const String&)> rewrite;

  private:
    std::shared_ptr<const NodeShape> tree;
    ConstObjRef<TestHandle> root;
};

// The path of a node below the root: the names joined by '.'; "" for the root.
inline std::string pathOf(const afs::AFSNode* node) {
    std::string path;
    for (; node != nullptr && node->getAFSParent() != nullptr; node = node->getAFSParent()) {
        const TestHandle* handle = dynamic_cast<const TestHandle*>(node);
        std::string name = handle != nullptr ? handle->getShape().name : "<plain>";
        path = path.empty() ? name : name + "." + path;
    }
    return path;
}

// Collects the paths of the nodes it gets; answers false from the `stopAt`th
// node on (0: never).
class PathCollector : public afs::AFSNodeCollector {
  public:
    explicit PathCollector(int stopAt = 0) : stopAt(stopAt) {}
    bool collect(const afs::AFSNode* node) override {
        paths.push_back(pathOf(node));
        return stopAt == 0 || int(paths.size()) < stopAt;
    }
    std::vector<std::string> paths;
    int stopAt;
};

// A command that records the paths of the nodes it is applied to.
class RecordingCommand : public afs::AFSTclCommand {
  public:
    RecordingCommand(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out)
        : AFSTclCommand(parser, out) {}
    bool apply(const afs::AFSNode* node) override {
        applied.push_back(pathOf(node));
        ++count;
        return true;
    }
    bool isNodeTraversable(const afs::AFSNode*) override { return true; }
    String getActionName() const override { return String("trace"); }
    void postAction() override { ++postActions; }

    int getLimit() const { return limit; }
    std::vector<std::string> applied;
    int postActions = 0;
};

// A module named `name` with `n` ports p0 .. p(n-1).
inline NodeShape moduleWithPorts(const std::string& name, int n) {
    NodeShape module{"module", name, {}};
    for (int i = 0; i < n; ++i)
        module.children.push_back(NodeShape{"port", "p" + std::to_string(i), {}});
    return module;
}

}  // namespace afs_test

#endif  // TESTS_AFS_TESTTREE_H
