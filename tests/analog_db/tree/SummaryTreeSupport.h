// The fixture of the summary-tree tests: the tree view fixture of
// tests/dynamic_tree (a Tcl interpreter with BLT's Tcl-only commands and a
// stand-in widget ".tv"), runs written by the sample-data tool's library,
// a stand-in window document with the "SummaryData" array and the
// "SummaryGaps" list, and tree
// documents below it whose root is a summary-tree root.
#ifndef TESTS_ANALOG_DB_TREE_SUMMARYTREESUPPORT_H
#define TESTS_ANALOG_DB_TREE_SUMMARYTREESUPPORT_H

#include <fstream>
#include <string>

#include "analog_db/tree/AnalogDatabaseNodeObject.h"
#include "analog_db/tree/Interfaces.h"
#include "document/tcl/DocumentBuilder.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/TreeTestSupport.h"
#include "support/TempDir.h"
#include "v2-sample-data/SampleData.h"

namespace summary_tree_test {

using _jyx_telva_v2::analog_db::tree::AnalogDatabaseNodeObject;
using _jyx_telva_v2::analog_db::tree::AnalogDatabaseRootNodeObject;
using _jyx_telva_v2::analog_db::tree::TreeMode;
using namespace tree_test;

// The stand-in window: the "SummaryData" array its tables read.
class WindowBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    explicit WindowBuilder(Document* document) : DocumentBuilder(document) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        addTclArrayVariable(_jyx_telva_v2::analog_db::tree::Interfaces::SummaryData, "SummaryData");
        addTclListVariable(_jyx_telva_v2::analog_db::tree::Interfaces::SummaryGaps, "SummaryGaps");
    }
};

// A tree document over `root`, sorted alphabetically (or by `sorter`).
class TableBuilder : public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder {
  public:
    TableBuilder(Document* document, NodeObject* root) : DynamicTreeBuilder(document), root(root) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        _jyx_telva_tcl::dynamic_tree::Tree made = createTree(root);
        auto* sorter = new _jyx_telva_tcl::dynamic_tree::CompositeSorter;
        sorter->addLastSorter(_jyx_telva_tcl::dynamic_tree::SameClassAlphabetSorter::singleton());
        made.setSorter(sorter);
    }

  private:
    ObjRef<NodeObject> root;
};

class SummaryTreeTest : public TreeTest {
  protected:
    void SetUp() override {
        TreeTest::SetUp();
        window = makeDocument(windowType(), "TestWindow");
        WindowBuilder(window).doBuild(nullptr);
    }

    // Writes the run `name` from the description `text` (lines of the
    // sample-data tool's format) and answers its directory.
    std::string makeRun(const char* name, const std::string& text) {
        std::string description = directory + "/" + name + ".txt";
        std::ofstream(description) << text;
        _jyx_telva_v2::sample_data::Options options;
        options.description = description;
        options.output = directory + "/" + name;
        std::string error;
        EXPECT_EQ(0, _jyx_telva_v2::sample_data::run(options, error)) << error;
        return options.output;
    }

    // A table of `root` below the window, bound to the stand-in widget.
    Document* makeTable(AnalogDatabaseRootNodeObject* root) {
        Document* table = makeDocument(tableType(), "TestTable");
        TableBuilder(table, root).doBuild(window);
        bindWidget(table, ".tv");
        return table;
    }

    // A root of `mode` over the runs, the first "A", the second "B".
    AnalogDatabaseRootNodeObject* makeRoot(TreeMode mode, const std::string& a,
                                           const std::string& b = "") {
        auto* root = new AnalogDatabaseRootNodeObject(mode);
        if (!a.empty()) root->addDatabase(a.c_str(), "A");
        if (!b.empty()) root->addDatabase(b.c_str(), "B");
        return root;
    }

    // Sets the window's summary of `path`.
    void setSummary(const char* path, const char* value) {
        auto* model = window->getModel(_jyx_telva_v2::analog_db::tree::Interfaces::SummaryData);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(model->setValue(String(path), TclObject(value)));
    }

    // Sets the window's list of runs whose summary gave nothing.
    void setGaps(const char* value) {
        auto* model = window->getModel(_jyx_telva_v2::analog_db::tree::Interfaces::SummaryGaps);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(model->setValue(TclObject(value)));
    }

    // A node value of the row at `path`; "<none>" when missing.
    std::string cell(Document* table, const std::string& path, const char* key) {
        Node node = row(table, path);
        if (node.isNull()) return "<no row>";
        TclObject value = node.getColumnData(key);
        return value.isNull() ? "<none>" : value.getString();
    }

    // The label the widget was given for the row at `path`.
    std::string label(Document* table, const std::string& path) {
        int n = serial(table, path);
        return run(("set ::widget::labels(" + std::to_string(n) + ")").c_str());
    }

    static _jyx_telva_object::InterfaceID& windowType() {
        static _jyx_telva_object::InterfaceID id;
        return id;
    }
    static _jyx_telva_object::InterfaceID& tableType() {
        static _jyx_telva_object::InterfaceID id;
        return id;
    }

    testsupport::TempDir temporary;
    std::string directory = temporary.path();
    Document* window = nullptr;
};

}  // namespace summary_tree_test

#endif  // TESTS_ANALOG_DB_TREE_SUMMARYTREESUPPORT_H
