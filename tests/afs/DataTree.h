// Handles with the base behaviour of children, elements and tracing, for
// the tests of the handle base: a data handle that overrides only what
// every handle class must give, its element handles, and a namespace that
// is a handle context (separator, traced marks, range adviser) recording
// what handles ask of it.
#ifndef TESTS_AFS_DATATREE_H
#define TESTS_AFS_DATATREE_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "afs/HandleContext.h"
#include "afs/HandleWithIndex.h"
#include "afs/TestTree.h"
#include "afs/TraceVisitor.h"

namespace afs_test {

// A handle of a kind and name whose children are the base's (design nodes,
// global variables, class parts, fields and methods come from `extra`,
// called with the step's name). Elements are DataElement handles.
class DataHandle : public systemc::Handle {
  public:
    DataHandle(const systemc::Handle* parent, std::string kind, std::string name,
               const types::LambdaAndType* path = nullptr)
        : Accessible(path), Handle(parent, path), kind(std::move(kind)), name(std::move(name)) {
        ++counts().made;
    }
    ~DataHandle() override { ++counts().destroyed; }

    String getSimpleVisibleName() const override { return String(name.c_str()); }
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override {
        const systemc::Handle* parent = getParentHandle();
        if (parent != nullptr && parent->getParentHandle() != nullptr) {
            parent->printVisibleName(out);
            out << ".";
        }
        out << name.c_str();
    }
    String getHandleAFSKind() const override { return String(kind.c_str()); }
    uint64_t getHandleAFSKey() const override {
        return systemc::HandleAFSKinds::getAFSKindKey(String(kind.c_str()));
    }
    void dispatch(systemc::HandleVisitor& visitor) const override { visitor.visitHandle(this); }
    String getHandleSerializationName() const override { return String(name.c_str()); }
    char getHandleSerializationCode() const override { return 'c'; }
    // A dereference also answers to the empty name.
    bool matchHandle(systemc::ChildFinder& finder) const override {
        return finder.matchName(String(name.c_str())) ||
               (kind == "deref" && finder.matchName(String("")));
    }
    bool mustBeTracedWithParent() const override { return withParent; }
    bool mustBeTracedWithoutCodeHandleChildren() const override { return withoutCode; }
    const systemc::Handle* getTraceableHandle() const override {
        return traceable ? traceable(this) : this;
    }

    void createDesignNodeChildren() const override { step("design"); }
    void createGlobalVariableChildren() const override { step("global"); }
    void createBaseClassChildren() const override { step("base"); }
    void createFieldChildren() const override { step("field"); }
    void createMethodChildren() const override { step("method"); }
    const systemc::Handle* createAppropriateIndexHandle(
        unsigned long index, const types::LambdaAndType* path) const override;
    const systemc::Handle* createIndexHandle(unsigned long index,
                                             const types::LambdaAndType* path) const override;

    // Adds a child of this kind and name (and path) to the list being built.
    const DataHandle* add(const std::string& kind, const std::string& name,
                          const types::LambdaAndType* path = nullptr) const {
        DataHandle* child = new DataHandle(this, kind, name, path);
        child->extra = extra;
        addAFSChild(child);
        return child;
    }

    std::string kind;
    std::string name;
    bool withParent = true;
    bool withoutCode = false;
    bool makesElements = true;  // false: element creation makes nothing
    mutable int elementAttempts = 0;
    std::function<const systemc::Handle*(const DataHandle*)> traceable;
    // Children of the creation steps: (handle, step name).
    std::function<void(const DataHandle*, const char*)> extra;

  private:
    void step(const char* which) const {
        if (extra) extra(this, which);
    }
};

// An element of an array or pointer: kind "index", named by its index.
class DataElement : public DataHandle, public systemc::HandleWithIndex {
  public:
    DataElement(const DataHandle* parent, unsigned long index, const types::LambdaAndType* path,
                bool plain)
        : Accessible(path),
          DataHandle(parent, "index", std::to_string(index), path),
          HandleWithIndex(index),
          plain(plain) {}
    bool plain;  // made as a plain index handle
};

inline const systemc::Handle* DataHandle::createAppropriateIndexHandle(
    unsigned long index, const types::LambdaAndType* path) const {
    ++elementAttempts;
    return makesElements ? new DataElement(this, index, path, false) : nullptr;
}

inline const systemc::Handle* DataHandle::createIndexHandle(
    unsigned long index, const types::LambdaAndType* path) const {
    ++elementAttempts;
    step("element");
    return makesElements ? new DataElement(this, index, path, true) : nullptr;
}

// A test namespace that is a handle context.
class ContextNamespace : public TestNamespace, public systemc::HandleContext {
  public:
    explicit ContextNamespace(NodeShape rootSpec) : TestNamespace(std::move(rootSpec)) {}
    ~ContextNamespace() override { withRange.clear(); }

    char getScPathSeparator() const override { return separator; }
    types::TypesData* getTypesData() const override { return typesData; }
    bool isHandleTraced(const systemc::Handle* h) const override { return traced.count(h) != 0; }
    bool areBindingsMethodsTraced(const systemc::Handle* h) const override {
        return methodsTraced.count(h) != 0;
    }
    // The adviser: the range stored for the visible name and type name.
    String getHandleRangeString(const systemc::Handle* h) const override {
        std::string visible = h->getVisibleName().c_str();
        std::string type = h->getTypeVisibleName().isNull() ? "" : h->getTypeVisibleName().c_str();
        asked.push_back(visible + "|" + type);
        auto found = ranges.find(visible);
        return found == ranges.end() ? String() : String(found->second.c_str());
    }
    void addHandleWithRange(const systemc::Handle* h) const override { withRange[h] = h; }
    void removeHandleWithRange(const systemc::Handle* h) const override { withRange.erase(h); }

    char separator = '/';
    types::TypesData* typesData = nullptr;
    std::set<const systemc::Handle*> traced;
    std::set<const systemc::Handle*> methodsTraced;
    std::map<std::string, std::string> ranges;  // visible name -> range text
    mutable std::vector<std::string> asked;
    mutable std::map<const systemc::Handle*, ConstObjRef<systemc::Handle>> withRange;
};

// Collects the simple visible names of the nodes it gets ("<plain>" for a
// node that is no handle); answers false from the `stopAt`th on (0: never).
class NameCollector : public afs::AFSNodeCollector {
  public:
    explicit NameCollector(int stopAt = 0) : stopAt(stopAt) {}
    bool collect(const afs::AFSNode* node) override {
        const systemc::Handle* h = node->getAFSHandle();
        names.push_back(h == nullptr ? "<plain>" : h->getSimpleVisibleName().c_str());
        return stopAt == 0 || int(names.size()) < stopAt;
    }
    std::vector<std::string> names;
    int stopAt;
};

// The names of the handle children of `h` (made when needed), in order.
inline std::vector<std::string> childNames(const systemc::Handle* h) {
    struct Names : _jyx_telva_utl::OutIterator<const systemc::Handle*> {
        void push(const systemc::Handle* c) override {
            names.push_back(c->getSimpleVisibleName().c_str());
        }
        std::vector<std::string> names;
    } names;
    h->getHandleChildren(names);
    return names.names;
}

}  // namespace afs_test

#endif  // TESTS_AFS_DATATREE_H
