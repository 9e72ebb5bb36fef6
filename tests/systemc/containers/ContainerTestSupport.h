// The container tests' namespace and a minimal container: a namespace
// whose traced marks and stored ranges a test sets, and IntRow, a root
// over FieldHandle whose element i is the int at 0x1000 + 4i (no size
// reader), for what every container root shares.
#ifndef TESTS_SYSTEMC_CONTAINERS_CONTAINERTESTSUPPORT_H
#define TESTS_SYSTEMC_CONTAINERS_CONTAINERTESTSUPPORT_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/StlRootHandle.h"
#include "types/LambdaAndType.h"

namespace container_test {

using namespace code_test;
using namespace _jyx_telva_v2::systemc;

// A namespace where a test marks handles traced (by simple visible name)
// and gives ranges (by simple visible name).
class MarkingSpace : public TypedSpace {
  public:
    using TypedSpace::TypedSpace;
    bool isHandleTraced(const Handle* h) const override {
        return traced.count(str(h->getSimpleVisibleName())) != 0;
    }
    String getHandleRangeString(const Handle* h) const override {
        auto found = ranges.find(str(h->getSimpleVisibleName()));
        return found == ranges.end() ? String() : String(found->second.c_str());
    }
    std::set<std::string> traced;
    std::map<std::string, std::string> ranges;
};

// The root of a row of ints at 0x1000: element i at 0x1000 + 4i, the
// backward element i at 0x1000 + 4 * (count - 1 - i); no element at index
// `missing` and beyond.
class IntRow : public StlRootHandle<FieldHandle> {
  public:
    IntRow(const LambdaAndType* path, const Handle* parent, const char* name, TypePointer intType,
           unsigned count, unsigned long missing = ~0ul)
        : Accessible(path),
          StlRootHandle<FieldHandle>(path, parent, String(name), path),
          intType(intType),
          count(count),
          missing(missing) {
        dataSize = 4;
        computeRange();
    }
    int getStlRootKind() const override { return 0; }
    const Handle* createSizeHandle() const override {
        return new StlSizeHandle(this, getAccessPath());
    }
    const Handle* createElement(unsigned long i) const override {
        if (i >= missing) return nullptr;
        ConstObjRef<LambdaAndType> p(at(0x1000 + 4 * uint32_t(i)));
        const Handle* made = new StlElementHandle(this, p, i);
        addSortedAFSChildFromEnd(made, StlElementsComparator());
        return made;
    }
    const Handle* createBackwardElement(unsigned long i) const override {
        if (i >= missing) return nullptr;
        ConstObjRef<LambdaAndType> p(at(0x1000 + 4 * uint32_t(count - 1 - i)));
        const Handle* made = new StlBackwardElementHandle(this, p, i);
        addSortedAFSChildFromEnd(made, StlBackwardElementsComparator());
        return made;
    }
    const LambdaAndType* getAddressedLambdaAndType() const override { return nullptr; }

  private:
    const LambdaAndType* at(uint32_t address) const {
        return new LambdaAndType(new lambda::FixedPointerLambda(address), intType);
    }
    TypePointer intType;
    unsigned count;
    unsigned long missing;
};

// The simple visible names of `h`'s children, in order (made as needed).
inline std::vector<std::string> childNames(const Handle* h) {
    struct Names : afs::AFSNodeCollector {
        bool collect(const afs::AFSNode* node) override {
            const Handle* child = node->getAFSHandle();
            names.push_back(child == nullptr ? "?" : str(child->getSimpleVisibleName()));
            return true;
        }
        std::vector<std::string> names;
    } names;
    h->getAFSChildren(names);
    return names.names;
}

// The address an element reads (its path's expression); 0 without a path.
inline uint32_t addressOf(const Handle* h) {
    return h == nullptr || h->getAccessPath() == nullptr
               ? 0
               : h->getAccessPath()->getLambda()->compute();
}

// The fixture: a MarkingSpace over the shared types and an IntRow maker.
class ContainerTest : public CodeHandleTest {
  protected:
    void SetUp() override {
        CodeHandleTest::SetUp();
        marks = new MarkingSpace(b->data());
        space = static_cast<TypedSpace*>(static_cast<MarkingSpace*>(marks));
    }
    void TearDown() override {
        marks = nullptr;
        CodeHandleTest::TearDown();
    }
    // A parent in the marking space.
    const Parent* parent() {
        ConstObjRef<LambdaAndType> p(path("i"));
        const Parent* made = new Parent(nullptr, "top", p);
        made->becomeRoot(space);
        keep.push_back(made);
        return made;
    }
    // A row named `name` of `count` ints under a fresh parent, kept.
    const IntRow* row(const char* name = "v", unsigned count = 10, unsigned long missing = ~0ul) {
        const Parent* up = parent();
        ConstObjRef<LambdaAndType> p(path("i"));
        const IntRow* made = new IntRow(p, up, name, type("i"), count, missing);
        up->adopt(made);
        return own(made);
    }
    ObjRef<MarkingSpace> marks;
};

}  // namespace container_test

#endif  // TESTS_SYSTEMC_CONTAINERS_CONTAINERTESTSUPPORT_H
