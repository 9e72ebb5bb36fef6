// Selection queries: single and first selected object.
#include <gtest/gtest.h>

#include <vector>

#include "object/ObjectTestSupport.h"
#include "object/SelectionModel.h"

namespace object_test {
namespace {

// A selection of fixed objects; counts how many it was asked to offer.
class FixedSelection : public SelectionModel {
  public:
    // Offers the objects in list order and stops at the first refusal, so `offered` tells how far
    // a query walked.
    void getSelection(_jyx_telva_utl::Collector<Object*>& collector) override {
        for (Object* o : selected) {
            // Counted before the collector answers, so the object at which it stops is included.
            ++offered;
            if (!collector.collect(o)) return;
        }
    }
    bool empty() override { return selected.empty(); }

    // Plain pointers that own nothing: whoever fills the list must keep the objects alive while
    // the model is queried.
    std::vector<Object*> selected;
    int offered = 0;
};

// Gives these tests a suite name of their own while keeping the shared set-up and tear-down.
typedef ObjectModelTest SelectionModelTest;

TEST_F(SelectionModelTest, SingleAndFirstSelection) {
    std::vector<ObjRef<Tracked>> objects;
    for (const char* name : {"a", "b", "c"}) objects.push_back(new Tracked(name));
    struct Case {
        unsigned count;     // the first `count` objects are selected
        int single;         // index of the single selection, -1 for null
        int first;          // index of the first selection, -1 for null
        int offeredSingle;  // objects the single query asked for
    };
    // With three selected, the single query takes "a", is stopped at "b" and gives null: 2
    // offered, "c" never reached.
    const Case cases[] = {{0, -1, -1, 0}, {1, 0, 0, 1}, {2, -1, 0, 2}, {3, -1, 0, 2}};
    for (const Case& c : cases) {
        ObjRef<FixedSelection> model(new FixedSelection);
        for (unsigned i = 0; i < c.count; ++i) model->selected.push_back(objects[i]);
        EXPECT_EQ(c.count == 0, model->empty());
        Object* single = model->getSingleSelection();
        EXPECT_EQ(c.single < 0 ? nullptr : static_cast<Object*>(objects[c.single]), single)
            << c.count;
        EXPECT_EQ(c.offeredSingle, model->offered) << c.count;
        // Reset so that the bound below measures the first-object query alone.
        model->offered = 0;
        Object* first = SelectionModel::getFirstSelectedObject(model);
        EXPECT_EQ(c.first < 0 ? nullptr : static_cast<Object*>(objects[c.first]), first) << c.count;
        // An upper bound, since the empty selection offers 0 and the others may offer just their
        // first object.
        EXPECT_LE(model->offered, 1);
        EXPECT_EQ(single, SelectionModel::getSingleSelection(model));
    }
}

TEST_F(SelectionModelTest, NullModelGivesNull) {
    EXPECT_EQ(nullptr, SelectionModel::getSingleSelection(nullptr));
    EXPECT_EQ(nullptr, SelectionModel::getFirstSelectedObject(nullptr));
}

class SelectionCounter : public SelectionListener {
  public:
    void fire(const SelectionEvent&) override { ++events; }
    int events = 0;
};

TEST_F(SelectionModelTest, PublishedUnderItsIdentifierAndNotifiesListeners) {
    int32_t id = SelectionModel::ID.getID();
    // Compares addresses: the manager must return the very ID object, not an equal one.
    EXPECT_EQ(&SelectionModel::ID, InterfaceIDManager::singleton().getInterfaceID(id));
    ObjRef<FixedSelection> model(new FixedSelection);
    // Held here so that its count can still be read after the notification.
    ObjRef<SelectionCounter> counter(new SelectionCounter);
    model->addListener(counter);
    model->notifyListeners(SelectionEvent());
    EXPECT_EQ(1, counter->events);
}

}  // namespace
}  // namespace object_test
