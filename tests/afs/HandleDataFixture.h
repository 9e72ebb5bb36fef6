// The fixture of the handle-base tests: a types database made in memory
// (ints, chars, int arrays of 3, 10 and 2000, an int pointer, a char
// pointer, a "CommunicationChannel" class), made current for each test, and
// a context namespace whose root is "top".
#ifndef TESTS_AFS_HANDLEDATAFIXTURE_H
#define TESTS_AFS_HANDLEDATAFIXTURE_H

#include <memory>

#include "afs/AfsTestFixture.h"
#include "afs/DataTree.h"
#include "afs/TestTree.h"
#include "lambda/LambdaKinds.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"

namespace afs_test {

class HandleDataTest : public AfsTest {
  protected:
    void SetUp() override {
        AfsTest::SetUp();
        using _jyx_telva_v2::types::build::Type;
        b.reset(new _jyx_telva_v2::types::build::TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(Type::kInt, "i", 4);
        b->builtin(Type::kInt, "c", 1);
        b->array("[0..2]i", "i", 0, 2);
        b->array("[0..9]i", "i", 0, 9);
        b->array("[0..1999]i", "i", 0, 1999);
        b->pointer("Pi", "i");
        b->pointer("Pc", "c");
        b->compound(Type::kClass, "20CommunicationChannel", "CommunicationChannel", 4).done();
        bind.reset(new _jyx_telva_v2::types::SetCurrentTypesData(b->data()));
        ns = new ContextNamespace(NodeShape{"root", "top", {}});
    }
    void TearDown() override {
        ns = nullptr;
        AfsTest::TearDown();
        bind.reset();
        b.reset();
    }

    // A path of the type `name` at a fixed address.
    const types::LambdaAndType* path(const char* name, uint32_t at = 0x4000) {
        return new types::LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(at),
                                        types::TypePointer(b->data(), String(name)));
    }
    // A handle under the root (or `parent`).
    ConstObjRef<DataHandle> handle(const std::string& kind, const std::string& name,
                                   const types::LambdaAndType* p = nullptr,
                                   const systemc::Handle* parent = nullptr) {
        return new DataHandle(parent != nullptr ? parent : ns->getRoot(), kind, name, p);
    }

    std::unique_ptr<_jyx_telva_v2::types::build::TypesBuilder> b;
    std::unique_ptr<_jyx_telva_v2::types::SetCurrentTypesData> bind;
    ObjRef<ContextNamespace> ns;
};

}  // namespace afs_test

#endif  // TESTS_AFS_HANDLEDATAFIXTURE_H
