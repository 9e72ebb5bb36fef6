// The table array variable model against a stand-in table widget (a Tcl
// procedure that logs its words and answers "cget -rows" and "getMaxRow"
// from ::rows and ::maxRow).
#include <gtest/gtest.h>

#include <string>

#include "document/DocumentTestSupport.h"
#include "document/tcl/TableArrayVariableModel.h"

namespace {

using namespace document_test;
using _jyx_telva_document::tcl::TableArrayVariableModel;
using tcl_test::TclObject;

const char* const kTable = "::document::Document900::Model_Table";

class TableArrayVariableModelTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        run("namespace eval ::document::Document900 {}\n"
            "set ::widget {}; set ::rows 3; set ::maxRow 0\n"
            "proc .table {args} {\n"
            "    lappend ::widget $args\n"
            "    switch -- [lindex $args 0] {\n"
            "        cget {return $::rows}\n"
            "        getMaxRow {return $::maxRow}\n"
            "        configure {set ::rows [lindex $args 2]}\n"
            "    }\n"
            "    return\n"
            "}");
    }
    // A model of three columns (data width 2) as the document builder makes it.
    TableArrayVariableModel* table(const char* values) {
        return hold(new TableArrayVariableModel(kTable, TclObject(values), 3, 0, 0, 1, 1));
    }
    // The array's elements, sorted by name, as "name=value" words.
    std::string cells() {
        return run((std::string("join [lmap name [lsort [array names ") + kTable +
                    "]] {string cat $name = [set " + kTable + "($name)]}]")
                       .c_str());
    }
    std::string widget() {
        std::string calls = run("set ::widget");
        run("set ::widget {}");
        return calls;
    }
    void setCell(const char* index, const char* value) {
        TclObject(value).setValueToArrayElement(kTable, index);
    }
};

TEST_F(TableArrayVariableModelTest, ValuesArePlacedRowByRow) {
    EXPECT_EQ(std::string(TableArrayVariableModel::createIndex(-1, 3)), "-1,3");
    EXPECT_EQ(tcl_test::text(
                  TableArrayVariableModel::initTableArrayValue(TclObject("a b c d e"), 0, 0, 3, 1)),
              "0,0 a 0,1 b 1,0 c 1,1 d 2,0 e");
    // The column starts again at 0, not at the first column.
    EXPECT_EQ(tcl_test::text(
                  TableArrayVariableModel::initTableArrayValue(TclObject("a b c"), 1, 1, 4, 1)),
              "1,1 a 2,0 b 2,1 c");
    EXPECT_TRUE(TableArrayVariableModel::initTableArrayValue(TclObject(""), 0, 0, 3, 1).isNull());
    TableArrayVariableModel* model = table("a b c d e");
    EXPECT_EQ(cells(), "0,0=a 0,1=b 1,0=c 1,1=d 2,0=e");
    const struct {
        const char* values;
        int rows;
    } cases[] = {{"a b c d e", 3}, {"a b c d", 3}, {"a b c", 2}, {"", 1}};
    for (const auto& c : cases) {
        int rows = -1;
        model->buildTableArrayValue(TclObject(c.values), &rows);
        EXPECT_EQ(rows, c.rows) << c.values;
    }
    int untouched = -7;
    EXPECT_TRUE(model->buildTableArrayValue(TclObject(), &untouched).isNull());
    EXPECT_EQ(untouched, -7);
}

TEST_F(TableArrayVariableModelTest, ASetKeepsTheTitlesAndTheWidgetAndGrowsTheWidget) {
    TableArrayVariableModel* model = table("");
    setCell("_widget_", ".table");
    setCell("-1,0", "Name");
    setCell("-1,1", "");         // an empty title is not kept
    setCell("-1,2", "Ignored");  // beyond the data width: not a title cell
    setCell("0,0", "old");
    setCell("7,1", "stale");
    EXPECT_EQ(tcl_test::text(model->getTitles()), "-1,0 Name");
    widget();
    EXPECT_TRUE(model->setValue(TclObject("a b c d e")));
    EXPECT_EQ(widget(), "activate {cget -rows} {configure -rows 4}");
    EXPECT_EQ(cells(), "-1,0=Name 0,0=a 0,1=b 1,0=c 1,1=d 2,0=e _widget_=.table");
    // Whole rows only: still one empty row more than the data needs.
    run("set ::rows 2");
    EXPECT_TRUE(model->setValue(TclObject("a b c d")));
    EXPECT_EQ(widget(), "activate {cget -rows} {configure -rows 4}");
    // A widget with enough rows is not touched; it never shrinks.
    run("set ::rows 10");
    EXPECT_TRUE(model->setValue(TclObject("x")));
    EXPECT_EQ(widget(), "activate {cget -rows}");
    EXPECT_EQ(cells(), "-1,0=Name 0,0=x _widget_=.table");
    // An empty list leaves no data cells.
    EXPECT_TRUE(model->setValue(TclObject("")));
    EXPECT_EQ(cells(), "-1,0=Name _widget_=.table");
}

TEST_F(TableArrayVariableModelTest, OneCellIsWrittenAsAListElement) {
    TableArrayVariableModel* model = table("");
    setCell("_widget_", ".table");
    widget();
    EXPECT_TRUE(model->set("a b", 1, 0));
    EXPECT_TRUE(model->set("plain", 1, 1));
    EXPECT_EQ(widget(), "activate activate");  // prepareToSet(0) only activates
    EXPECT_EQ(cells(), "1,0={a b} 1,1=plain _widget_=.table");
    EXPECT_EQ(std::string(model->getElement(1, 0)), "{a b}");
    EXPECT_EQ(std::string(model->getElement(5, 5)), "");
}

TEST_F(TableArrayVariableModelTest, TheDataIsReadFromTheNonEmptyRowsBelowTheMaxRow) {
    TableArrayVariableModel* model = table("a b {} {} c {} d e");
    EXPECT_TRUE(model->getData().isNull());  // no widget name
    setCell("_widget_", ".table");
    run("set ::maxRow 4");
    EXPECT_EQ(tcl_test::text(model->getData()), "a b c {} d e");
    run("set ::maxRow 2");
    EXPECT_EQ(tcl_test::text(model->getData()), "a b");
    run("set ::maxRow 0");
    EXPECT_EQ(tcl_test::text(model->getData()), "");
    EXPECT_FALSE(model->getData().isNull());
    // A widget that fails answers -1: no rows.
    run("proc .table {args} {error broken}");
    EXPECT_EQ(tcl_test::text(model->getData()), "");
    EXPECT_TRUE(model->setValue(TclObject("z")));
    EXPECT_EQ(cells(), "0,0=z _widget_=.table");
}

}  // namespace
