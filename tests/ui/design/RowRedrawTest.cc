// What a step redraws of the design tree: a row told a new value is redrawn
// once, at the next discharge of the deferred queue; a row told the value
// it had is left alone (most rows at most stops), except an sc_event's "%"
// value, whose text follows the current delta count.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/tcl/FlipFlop.h"
#include "ui/design/RowPresentationTestSupport.h"

namespace design_row_test {
namespace {

// Counts the rows drawn: the tree asks it once per row drawn.
class DrawCounter : public _jyx_telva_tcl::dynamic_tree::ColumnDataResolver {
  public:
    void resolveColumnData(NodeObject* row) override { ++drawn[row]; }
    std::map<NodeObject*, int> drawn;
};

class RowRedrawTest : public DesignRowTest {
  protected:
    void SetUp() override {
        DesignRowTest::SetUp();
        types->compound(Type::kClass, "3Top", "Top", 8).field("p2", "i", 4).done();
    }
};

TEST_F(RowRedrawTest, AStepRedrawsTheRowsWhoseValuesChangedOnce) {
    Document* document = simulation(
        "design D separator .\n"
        "module top top type 3Top addr 0x1000\n"
        "event top.e1 e1 parent top addr 0x5000\n"
        "process top.t t parent top ptype 3\n");
    ASSERT_NE(introspection, nullptr);
    struct FirstField : _jyx_telva_utl::Collector<const Handle*> {
        const Handle* found = nullptr;
        bool collect(const Handle* h) override {
            if (text(h->getSimpleVisibleName()) != "p2") return true;
            found = h;
            return false;
        }
    } p2;
    node("top")->getHandleUserFriendlyChildren(p2);
    ASSERT_NE(p2.found, nullptr);
    HandleNodeObject* field = new HandleNodeObject(document, p2.found);
    HandleNodeObject* event = new HandleNodeObject(document, node("top.e1"));
    HandleNodeObject* process = new HandleNodeObject(document, node("top.t"));
    Document* tree = showRows({field, event, process});
    ObjRef<DrawCounter> counter(new DrawCounter);
    _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree).setColumnDataResolver(counter);
    // clang-format off
    const struct { const char* field; const char* event; const char* process; int drawn[3]; } steps[] = {
        {"5", "%12",   "10000{3 0 0}", {1, 1, 1}},  // the first values
        {"5", "%12",   "10000{3 0 0}", {0, 1, 0}},  // the same again
        {"6", "@1000", "10000{3 0 0}", {1, 1, 0}},
        {"6", "@1000", "10000{3 0 0}", {0, 0, 0}},
        {"6", "@1000", "10000{5 0 0}", {0, 0, 1}},
        {"",  "@1000", "10000{5 0 0}", {1, 0, 0}},  // empty is a value too
    };
    // clang-format on
    HandleNodeObject* rows[] = {field, event, process};
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        counter->drawn.clear();
        const char* values[] = {s.field, s.event, s.process};
        // As the watcher model tells a row: the value, valueReady, and the
        // value remembered as told.
        for (int i = 0; i < 3; ++i) {
            rows[i]->result = String(values[i]);
            rows[i]->valueReady();
            rows[i]->readyResult = rows[i]->result;
        }
        EXPECT_TRUE(counter->drawn.empty()) << "drawn at the discharge, not before";
        discharge();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(counter->drawn[rows[i]], s.drawn[i]) << i;
    }
}

}  // namespace
}  // namespace design_row_test
