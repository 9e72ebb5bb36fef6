// Recording steps of the bound-method walks for the visitor tests: a
// receiver that writes down what it is handed, a methods step whose
// marking hook writes down what it sees, and a member inside a container.
#ifndef TESTS_SYSTEMC_CODE_TRACEVISITORSTESTSUPPORT_H
#define TESTS_SYSTEMC_CODE_TRACEVISITORSTESTSUPPORT_H

#include <string>
#include <vector>

#include "systemc/TraceVisitors.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"

namespace code_test {

using Names = std::vector<std::string>;

// What a receiver is handed: "KIND NAME" per handle ("null" for null).
struct Receiver : _jyx_telva_utl::OutIterator<const systemc::Handle*> {
    void push(const systemc::Handle* h) override {
        names.push_back(h == nullptr
                            ? "null"
                            : str(h->getHandleAFSKind()) + " " + str(h->getSimpleVisibleName()));
    }
    Names names;
};

// The methods step with a marking hook that records the plain names of
// the methods it sees and refuses the one named `refuse`.
struct Marking : systemc::TraceMethodsVisitor {
    using TraceMethodsVisitor::TraceMethodsVisitor;
    bool visitMethod(const systemc::MethodHandle* method) override {
        const std::string name = str(method->getMethodName());
        marked.push_back(name);
        return name != refuse;
    }
    Names marked;
    std::string refuse;
};

// A member named "p" inside a container: only whether its root is there is
// read.
struct ContainedField : Plain<systemc::FieldHandle> {
    ContainedField(const systemc::Handle* parent, const LambdaAndType* path)
        : access::Accessible(path), Plain<systemc::FieldHandle>(path, parent, String("p"), path) {}
    const systemc::StlRootHandleBase* getStlRoot() const override {
        return reinterpret_cast<const systemc::StlRootHandleBase*>(this);
    }
};

}  // namespace code_test

#endif  // TESTS_SYSTEMC_CODE_TRACEVISITORSTESTSUPPORT_H
