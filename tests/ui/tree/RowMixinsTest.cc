// The tree-row mixins: a row without a handle has no context.
#include <gtest/gtest.h>

#include "object/Object.h"
#include "ui/design/HandleNodeObject.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::ui::design::HandleNodeObject;

TEST(RowMixinsTest, ARowWithoutHandleHasNoIntrospectionMemoryOrTypes) {
    ObjRef<HandleNodeObject> row(new HandleNodeObject(nullptr, nullptr));
    EXPECT_EQ(row->getIntrospection(), nullptr);
    EXPECT_EQ(row->getDesignMemory(), nullptr);
    EXPECT_EQ(row->getTypesData(), nullptr);
    EXPECT_EQ(row->getDesignDocument(), nullptr);
    EXPECT_FALSE(row->hasChildren());
}

}  // namespace
