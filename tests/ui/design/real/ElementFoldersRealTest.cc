// The "Fields" folder of a TLM FIFO of the fixture program stopped under
// gdb (tests/debuggee/tlm_fifo_old_abi.cc: gTlmFifo, four slots, three
// entries that wrap around the end of the slots): the FIFO's own members
// first, its size, then one row per entry, each reading the entry the
// harness recorded; grown past 110 entries, the entries in groups whose
// rows read the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "lambda/LambdaKinds.h"
#include "systemc/code/real/ContainersRealSupport.h"
#include "systemc/containers/TlmFifoHandle.h"
#include "types/SetCurrentTypesData.h"
#include "types/VariablePointer.h"
#include "ui/design/CodeHandlesAcceptor.h"
#include "ui/design/ContainerFolders.h"
#include "ui/design/FolderTreeTestSupport.h"

namespace folder_tree_test {
namespace {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_utl::String;
using _jyx_telva_v2::systemc::FieldHandle;
using _jyx_telva_v2::systemc::Handle;
using _jyx_telva_v2::systemc::TlmFifoHandle;
using _jyx_telva_v2::types::LambdaAndType;

class ElementFoldersRealTest : public FolderTreeTest<systemc_test::ContainersRealSupport> {
  protected:
    // The global `name` at `address` as the member factory makes it under
    // the module, held by the test.
    const Handle* global(const char* name, uint32_t address) {
        _jyx_telva_v2::types::VariablePointer variable(data, String(name));
        EXPECT_NE(variable.getVariable(), nullptr) << name;
        ConstObjRef<LambdaAndType> path(
            new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(address),
                              variable.getVariableTypePointer()));
        return keptMember(name, path);
    }
    // The "Fields" folder of `handle` as the root of a tree, opened.
    Document* fields(const Handle* handle) {
        using namespace _jyx_telva_v2::ui::design;
        return tree(new StlRootFieldsFolderNodeObject(
            nullptr, handle, new CodeHandlesAcceptor<FieldHandle>(String("Fields")), 0));
    }
    // The handles of the design rows below the row at `path`, in order.
    std::vector<const Handle*> rowHandles(Document* document, const std::string& path = "") {
        std::vector<const Handle*> out;
        Node node = row(document, path);
        for (Blt_TreeNode child = Blt_TreeFirstChild(node.node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            auto* object = dynamic_cast<HandleNodeObject*>(Node(node.tree, child).getNodeObject());
            if (object != nullptr) out.push_back(object->getHandle());
        }
        return out;
    }
    // `root` told that it holds `n` entries.
    static void report(const Handle* root, unsigned long n) {
        _jyx_telva_tcl::utl::TclObject list;
        list.makeEmptyList();
        root->getStlRoot()->sizeChanged(n, list);
    }
};

TEST_F(ElementFoldersRealTest, AFifoShowsItsMembersItsSizeAndItsEntries) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    const debuggee::Record& fifo = facts().one("tlmfifo", "gTlmFifo");
    const Handle* root = global("gTlmFifo", fifo.number("address"));
    ASSERT_NE(dynamic_cast<const TlmFifoHandle<FieldHandle>*>(root), nullptr);
    const std::vector<uint32_t> entries = facts().elements("gTlmFifo");
    ASSERT_EQ(entries.size(), fifo.number("used"));
    ASSERT_EQ(entries.size(), 3u);

    report(root, entries.size());
    Document* document = fields(root);
    EXPECT_EQ(rows(document),
              "m_num_readable m_peeks buffer_size element[0] element[1] element[2]");
    std::vector<const Handle*> handles = rowHandles(document);
    ASSERT_EQ(handles.size(), 6u);
    EXPECT_EQ(watched(handles[2]), std::to_string(fifo.number("slots")));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(inPlace(handles[3 + i]), std::to_string(entries[i])) << i;
        EXPECT_EQ(throughDebugger(handles[3 + i]), std::to_string(entries[i])) << i;
    }

    // Grown past 110 entries: groups named "element", whose rows read the
    // entries held and nothing beyond them.
    report(root, 500);
    document = fields(root);
    EXPECT_EQ(rows(document),
              "m_num_readable m_peeks buffer_size element[0:99] element[100:199] "
              "element[200:299] element[300:399] element[400:499]");
    open(document, "element[0:99]");
    handles = rowHandles(document, "element[0:99]");
    ASSERT_EQ(handles.size(), 100u);
    EXPECT_EQ(span(children(document, "element[0:99]")), "element[0] .. element[99] (100)");
    for (size_t i = 0; i < 5; ++i) {
        const std::string expected = i < entries.size() ? std::to_string(entries[i]) : "fails";
        EXPECT_EQ(inPlace(handles[i]), expected) << i;
    }
}

}  // namespace
}  // namespace folder_tree_test
