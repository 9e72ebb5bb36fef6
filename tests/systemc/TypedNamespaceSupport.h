// The design namespace tests whose data has types: the namespace fixture
// with a types database made in memory (the builder holds "i", a 4-byte
// int; tests add their own types), made current for each test.
#ifndef TESTS_SYSTEMC_TYPEDNAMESPACESUPPORT_H
#define TESTS_SYSTEMC_TYPEDNAMESPACESUPPORT_H

#include <memory>

#include "systemc/NamespaceTestSupport.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"

namespace systemc_test {

class TypedNamespaceTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        b.reset(new _jyx_telva_v2::types::build::TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
        bind.reset(new _jyx_telva_v2::types::SetCurrentTypesData(b->data()));
    }
    void TearDown() override {
        NamespaceTest::TearDown();
        bind.reset();
        b.reset();
    }
    // Makes the namespace over the design `description` describes, typed
    // by the builder's database.
    void loadTyped(const std::string& description) {
        memory = fromDescription(description);
        memory->setTypesData(b->data());
        introspection = Introspection::createIntrospection(memory);
    }

    std::unique_ptr<_jyx_telva_v2::types::build::TypesBuilder> b;
    std::unique_ptr<_jyx_telva_v2::types::SetCurrentTypesData> bind;
};

}  // namespace systemc_test

#endif  // TESTS_SYSTEMC_TYPEDNAMESPACESUPPORT_H
