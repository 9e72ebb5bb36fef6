// The fixture of the element folder tests: the container tests' design
// namespace over arena memory (systemc/containers/ContainerMemoryTest.h)
// with a module "rows" of the class Rows below, under the tree helpers of
// FolderTreeTestSupport.h.
//
//   Rows         type                        elements
//     a110 ...   int[110], int[111], int[210], int[1000], int[1005],
//     a1500      int[1010], int[1500]
//     ax         int[] (extent unknown)      2^32: bounds 0 .. 0xFFFFFFFF
//     anone      int with bounds 5 .. 3      none
//     p          int*                        the range's
//     vi         vector<int>                 the size reported
//     l          list<int>                   the size reported
//     f          tlm_fifo<int>               the size reported
//     bits       vector<bool>                the size reported
#ifndef TESTS_UI_DESIGN_ELEMENTFOLDERSTESTSUPPORT_H
#define TESTS_UI_DESIGN_ELEMENTFOLDERSTESTSUPPORT_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "systemc/containers/ContainerMemoryTest.h"
#include "systemc/containers/StlRootHandle.h"
#include "ui/design/CodeHandlesAcceptor.h"
#include "ui/design/ContainerFolders.h"
#include "ui/design/FolderTreeTestSupport.h"
#include "ui/design/IndexFolders.h"

namespace element_folders_test {

using namespace container_memory_test;
using namespace folder_tree_test;

class ElementFoldersTest : public FolderTreeTest<ContainerMemoryTest> {
  protected:
    void SetUp() override {
        FolderTreeTest<ContainerMemoryTest>::SetUp();
        for (unsigned n : {110u, 111u, 210u, 1000u, 1005u, 1010u, 1500u}) {
            std::string name = "A" + std::to_string(n) + "_i";
            b->array(name.c_str(), "i", 0, int32_t(n - 1));
        }
        b->array("A_i", "i", 0, -1);
        b->array("A5_3_i", "i", 5, 3);
        defineList();
        b->compound(Type::kClass, "4Rows", "Rows", 128)
            .field("a110", "A110_i", 0)
            .field("a111", "A111_i", 0)
            .field("a210", "A210_i", 0)
            .field("a1000", "A1000_i", 0)
            .field("a1005", "A1005_i", 0)
            .field("a1010", "A1010_i", 0)
            .field("a1500", "A1500_i", 0)
            .field("ax", "A_i", 0)
            .field("anone", "A5_3_i", 0)
            .field("p", "Pi", 64)
            .field("vi", "St6vectorIiSaIiEE", 68)
            .field("l", "St4listIiSaIiEE", 80)
            .field("f", "8tlm_fifoIiE", 88)
            .field("bits", "St6vectorIbSaIbEE", 100)
            .done();
        rowsObject = allocate(128);
        std::ostringstream d;
        d << "design D\nmodule rows rows type 4Rows addr 0x" << std::hex
          << ::debuggee::address(rowsObject) << "\n";
        load(d.str());
        memory->setTypesData(b->data());
    }

    // The member of rows named `name`.
    const Handle* member(const char* name) {
        const Handle* handle =
            resolve((std::string("{a Design} {a rows} {c ") + name + "}").c_str());
        EXPECT_NE(handle, nullptr) << name;
        return handle;
    }
    // `root`'s container root, told that it holds `n` elements.
    void report(const Handle* root, unsigned long n) {
        ASSERT_NE(root->getStlRoot(), nullptr);
        TclObject list;
        list.makeEmptyList();
        root->getStlRoot()->sizeChanged(n, list);
    }
    // Gives `handle` the range `text` ("" clears it).
    static void setRange(const Handle* handle, const char* text) { handle->setRange(String(text)); }

    // The "Indexes" folder of `handle` as the root of a tree, opened.
    Document* indexes(const Handle* handle) {
        using namespace _jyx_telva_v2::ui::design;
        return tree(new IndexesRootFolderNodeObject(
            nullptr, handle,
            new CodeHandlesAcceptor<_jyx_telva_v2::systemc::IndexHandle>(String("Indexes")), 0));
    }
    // The "Fields" folder of the container `handle` as the root of a tree,
    // opened.
    Document* fields(const Handle* handle) {
        using namespace _jyx_telva_v2::ui::design;
        return tree(new StlRootFieldsFolderNodeObject(
            nullptr, handle,
            new CodeHandlesAcceptor<_jyx_telva_v2::systemc::FieldHandle>(String("Fields")), 0));
    }

    uint8_t* rowsObject = nullptr;

  private:
    // list<int> in the GNU library's shape (the element type from
    // "_M_create_node").
    void defineList() {
        b->compound(Type::kStruct, "St18_List_node_base", "_List_node_base", 8)
            .field("_M_next", "PSt18_List_node_base", 0)
            .field("_M_prev", "PSt18_List_node_base", 4)
            .done();
        b->pointer("PSt18_List_node_base", "St18_List_node_base");
        b->compound(Type::kStruct, "4LImp", "LImp", 8)
            .field("_M_node", "St18_List_node_base", 0)
            .done();
        b->referring(Type::kConst, "Ki", "i");
        b->referring(Type::kReference, "RKi", "Ki");
        b->pointer("PSt4listIiSaIiEE", "St4listIiSaIiEE");
        b->functionType("FvPSt4listIiSaIiEERKiE", "v", {"PSt4listIiSaIiEE", "RKi"});
        b->compound(Type::kClass, "St4listIiSaIiEE", "list<int>", 8)
            .field("_M_impl", "4LImp", 0)
            .method("_M_create_node", "FvPSt4listIiSaIiEERKiE", 0x127, "_ZNSt4list1cE")
            .done();
    }
};

}  // namespace element_folders_test

#endif  // TESTS_UI_DESIGN_ELEMENTFOLDERSTESTSUPPORT_H
