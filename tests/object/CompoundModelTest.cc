// Compound models: forwarding, replacement, detachment and the cycle report.
#include <gtest/gtest.h>

#include "object/CompoundModel.h"
#include "object/ObjectTestSupport.h"
#include "utl/Exception.h"

namespace object_test {
namespace {

struct ValueChangedEvent {
    int value = 0;
};

class ValueListener : public DefaultObject {
  public:
    virtual void fire(const ValueChangedEvent& event) = 0;
};

class ValueModel : public DefaultModel<ValueListener> {
  public:
    void set(int v) {
        ValueChangedEvent event;
        event.value = v;
        lastSent = &event;
        notifyListeners(event);
    }
    const ValueChangedEvent* lastSent = nullptr;
};

typedef CompoundModel<ValueModel, ValueChangedEvent> CompoundValueModel;

class Seen : public ValueListener {
  public:
    void fire(const ValueChangedEvent& event) override {
        values.push_back(event.value);
        last = &event;
        if (throws) _jyx_telva_utl::Exception::throwException("listener failed");
    }
    std::vector<int> values;
    const ValueChangedEvent* last = nullptr;
    bool throws = false;
};

class CompoundModelTest : public ObjectModelTest {
  protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        compound = new CompoundValueModel;
        seen = new Seen;
        compound->addListener(seen);
    }
    void TearDown() override {
        compound = nullptr;
        seen = nullptr;
        ObjectModelTest::TearDown();
    }

    ObjRef<CompoundValueModel> compound;
    ObjRef<Seen> seen;
};

TEST_F(CompoundModelTest, ForwardsTheEventsOfTheCurrentModel) {
    ObjRef<ValueModel> m1(new ValueModel);
    ObjRef<ValueModel> m2(new ValueModel);
    m1->set(1);
    EXPECT_TRUE(seen->values.empty());  // detached

    compound->setCurrent(m1);
    compound->setCurrent(m1);  // the same model again: no event
    EXPECT_EQ(std::vector<int>{0}, seen->values);
    m1->set(5);
    EXPECT_EQ((std::vector<int>{0, 5}), seen->values);
    // The very event object the inner model sent.
    EXPECT_EQ(m1->lastSent, seen->last);

    compound->setCurrent(m2);
    m1->set(6);
    m2->set(7);
    EXPECT_EQ((std::vector<int>{0, 5, 0, 7}), seen->values);
    EXPECT_EQ(0u, m1->getEntryCount());
    EXPECT_EQ(m2.operator->(), compound->getCurrent());
}

TEST_F(CompoundModelTest, DetachingSendsOneEvent) {
    ObjRef<ValueModel> m(new ValueModel);
    compound->setCurrent(m);
    compound->setCurrent(nullptr);
    m->set(3);
    EXPECT_EQ((std::vector<int>{0, 0}), seen->values);
    EXPECT_EQ(0u, m->getEntryCount());
    compound->setCurrent(nullptr);  // already detached
    EXPECT_EQ(2u, seen->values.size());
}

TEST_F(CompoundModelTest, FinalizedInnerModelReadsAsDetached) {
    ObjRef<ValueModel> m(new ValueModel);
    compound->setCurrent(m);
    m = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(nullptr, compound->getCurrent());
    compound->setCurrent(nullptr);
    EXPECT_EQ(std::vector<int>{0}, seen->values);
}

// A model that is both an inner model and a compound model over that kind,
// with one listener list.
class Wrapper : public ValueModel, public CompoundValueModel {};

TEST_F(CompoundModelTest, ItselfAsInnerModelIsReportedAndTakenAsNull) {
    ObjRef<Wrapper> wrapper(new Wrapper);
    ObjRef<Seen> watcher(new Seen);
    static_cast<ValueModel*>(wrapper)->addListener(watcher);
    // One list: the compound side notifies the listener registered through
    // the model side.
    wrapper->setCurrent(wrapper);
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ("Compound Model cycle", reports()[0]);
    EXPECT_EQ(std::vector<int>{0}, watcher->values);
    EXPECT_EQ(nullptr, wrapper->getCurrent());
}

TEST_F(CompoundModelTest, ListenerExceptionsAreDroppedOneByOne) {
    ObjRef<Seen> second(new Seen);
    compound->addListener(second);
    seen->throws = true;
    ObjRef<ValueModel> m(new ValueModel);
    compound->setCurrent(m);
    m->set(4);
    EXPECT_EQ((std::vector<int>{0, 4}), seen->values);
    EXPECT_EQ((std::vector<int>{0, 4}), second->values);
}

// Destroying the compound model leaves a dead entry on the inner model,
// dropped at its next walk; nobody is called.
TEST_F(CompoundModelTest, DestroyedCompoundModelFallsSilent) {
    ObjRef<ValueModel> m(new ValueModel);
    compound->setCurrent(m);
    compound = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(1u, m->getEntryCount());
    m->set(9);
    EXPECT_EQ(std::vector<int>{0}, seen->values);
    EXPECT_EQ(0u, m->getEntryCount());
}

}  // namespace
}  // namespace object_test
