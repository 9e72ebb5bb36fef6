// The update key of handle rows: the handle's descriptor, the key under
// which the trace manager, the breakpoint marks and the current process
// redraw rows (dynamic_tree/UpdateTreeCommand.h); none without a handle.
#include <gtest/gtest.h>

#include "systemc/NamespaceTestSupport.h"
#include "ui/design/HandleNodeObject.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::design::HandleNodeObject;

class RowUpdateKeyTest : public systemc_test::NamespaceTest {};

TEST_F(RowUpdateKeyTest, AHandleRowIsKeyedByItsHandlesDescriptor) {
    load(
        "design D separator .\n"
        "module top top addr 0x1000\n"
        "process top.run run parent top ptype 3 addr 0x2000\n"
        "event top.ev ev parent top addr 0x3000\n");
    for (const char* path : {"top", "top.run", "top.ev"}) {
        const auto* handle = introspection->getHandleByVisibleName(String(path));
        ASSERT_NE(handle, nullptr) << path;
        ObjRef<HandleNodeObject> row(new HandleNodeObject(nullptr, handle));
        EXPECT_EQ(systemc_test::text(row->getUpdateKey()),
                  systemc_test::text(handle->getDescriptor()))
            << path;
    }
    ObjRef<HandleNodeObject> empty(new HandleNodeObject(nullptr, nullptr));
    EXPECT_TRUE(empty->getUpdateKey().isNull());
}

}  // namespace
