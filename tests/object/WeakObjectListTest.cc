// Weak object lists and listener models: order and pruning rules, listener
// exceptions, re-entrant walks, cached object lists.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "object/ObjectTestSupport.h"
#include "object/WeakObjectList.h"
#include "utl/Collector.h"
#include "utl/Exception.h"

namespace object_test {
namespace {

struct TestEvent {
    int value = 0;
};

class TestListener : public DefaultObject {
  public:
    virtual void fire(const TestEvent& event) = 0;
};

// Names of the listeners called, in order.
std::vector<std::string>& recordedCalls() {
    static std::vector<std::string> names;
    return names;
}

// A listener that logs its name and then runs an optional action.
class ListRecorder : public TestListener {
  public:
    explicit ListRecorder(const std::string& name) : name(name) {}
    void fire(const TestEvent& event) override {
        recordedCalls().push_back(name);
        lastEvent = &event;
        if (action) action();
    }
    std::string name;
    std::function<void()> action;
    const TestEvent* lastEvent = nullptr;
};

typedef Model<TestListener> TestModel;

class WeakObjectListTest : public ObjectModelTest {
  protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        recordedCalls().clear();
        model = new TestModel;
    }
    void TearDown() override {
        model = nullptr;
        listeners.clear();
        ObjectModelTest::TearDown();
    }

    // The listener named `name`, made on first use and kept alive.
    ListRecorder* listener(const std::string& name) {
        ObjRef<ListRecorder>& r = listeners[name];
        if (r == nullptr) r = new ListRecorder(name);
        return r;
    }
    // Registers the listeners named in `names` in order; "-" is a listener
    // that is finalized right after, leaving a dead entry.
    void build(const std::vector<std::string>& names) {
        std::vector<ObjRef<ListRecorder>> doomed;
        for (const std::string& n : names) {
            if (n == "-") {
                doomed.push_back(new ListRecorder("dead"));
                // A dead entry of its own: nothing else equals it.
                model->addListener(doomed.back());
            } else {
                model->addListener(listener(n));
            }
        }
        doomed.clear();
        ASSERT_TRUE(Finalizer::run());
    }
    // The live listeners in list order (prunes dead entries).
    std::vector<std::string> order() {
        std::vector<TestListener*> elements;
        _jyx_telva_utl::VectorCollector<TestListener*> sink(&elements);
        model->getElements(sink);
        std::vector<std::string> names;
        for (TestListener* l : elements) names.push_back(static_cast<ListRecorder*>(l)->name);
        return names;
    }

    ObjRef<TestModel> model;
    std::map<std::string, ObjRef<ListRecorder>> listeners;
};

// The order rules of adding, from a list with dead entries ("-").
TEST_F(WeakObjectListTest, AddingKeepsOneEntryAndReusesTheFirstDeadOne) {
    struct Case {
        std::vector<std::string> before;
        std::string added;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{"A"}, "A", {"A"}},
        {{"-", "B"}, "C", {"C", "B"}},
        {{"-", "B", "C"}, "C", {"C", "B"}},
        {{"A", "-", "B"}, "A", {"A", "B"}},
        {{"A", "B"}, "C", {"A", "B", "C"}},
        {{"-", "-", "B"}, "C", {"C", "B"}},
        {{}, "A", {"A"}},
    };
    for (const Case& c : cases) {
        model = new TestModel;
        build(c.before);
        model->addListener(listener(c.added));
        EXPECT_EQ(c.after.size(), model->getEntryCount()) << c.added;
        recordedCalls().clear();
        model->notifyListeners(TestEvent());
        EXPECT_EQ(c.after, recordedCalls()) << c.added;
    }
}

TEST_F(WeakObjectListTest, AddingNullChangesNothing) {
    build({"-", "A", "-"});
    model->addListener(nullptr);
    EXPECT_EQ(3u, model->getEntryCount());
    model->removeListener(nullptr);  // removes only the dead entries
    EXPECT_EQ(1u, model->getEntryCount());
    EXPECT_EQ(std::vector<std::string>{"A"}, order());
}

TEST_F(WeakObjectListTest, RemovingDropsTheListenerAndDeadEntries) {
    build({"A", "-", "B", "C"});
    model->removeListener(listener("B"));
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), order());
    EXPECT_EQ(2u, model->getEntryCount());
}

TEST_F(WeakObjectListTest, NotificationCallsLiveListenersInOrderWithTheSameEvent) {
    TestModel* empty = new TestModel;
    ObjRef<TestModel> keepEmpty(empty);
    empty->notifyListeners(TestEvent());
    EXPECT_TRUE(recordedCalls().empty());

    build({"A", "-", "B"});
    TestEvent event;
    model->notifyListeners(event);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), recordedCalls());
    EXPECT_EQ(&event, listener("A")->lastEvent);
    EXPECT_EQ(&event, listener("B")->lastEvent);
    EXPECT_EQ(2u, model->getEntryCount());

    // Listeners finalized between two notifications are not called.
    listeners.clear();
    ASSERT_TRUE(Finalizer::run());
    recordedCalls().clear();
    model->notifyListeners(event);
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(0u, model->getEntryCount());
}

// The model holds listeners weakly: registering does not keep one alive, and
// one registered after it was finalized leaves a dead entry only.
TEST_F(WeakObjectListTest, ModelDoesNotKeepListenersAlive) {
    ListRecorder* r = new ListRecorder("floating");
    WeakObjRef<ListRecorder> weak(r);
    model->addListener(r);
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(nullptr, weak.deref());
    model->notifyListeners(TestEvent());
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(0u, model->getEntryCount());
}

TEST_F(WeakObjectListTest, ExceptionPointerFromAListenerIsDropped) {
    build({"A", "B", "C"});
    listener("A")->action = [] { _jyx_telva_utl::Exception::throwException("listener failed"); };
    listener("B")->action = [] { _jyx_telva_utl::Exception::throwException("again"); };
    model->notifyListeners(TestEvent());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), recordedCalls());
    EXPECT_TRUE(reports().empty());
}

TEST_F(WeakObjectListTest, OtherExceptionsEndTheWalk) {
    build({"-", "A", "B", "-", "C"});
    listener("B")->action = [] { throw 7; };
    EXPECT_THROW(model->notifyListeners(TestEvent()), int);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), recordedCalls());
    // The dead entry before the thrower is gone, the one after it is not.
    EXPECT_EQ(4u, model->getEntryCount());
}

TEST_F(WeakObjectListTest, DestroyingTheModelCallsNobody) {
    build({"A", "B"});
    model = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(0, listener("A")->getWeakCount());
}

// A search receiver that keeps the first match still sees the whole walk.
struct FirstNamed {
    explicit FirstNamed(const std::string& name) : name(name) {}
    void push(TestListener* l) {
        ++pushed;
        if (found == nullptr && static_cast<ListRecorder*>(l)->name == name) found = l;
    }
    std::string name;
    TestListener* found = nullptr;
    int pushed = 0;
};

TEST_F(WeakObjectListTest, GetElementsWalksToTheEndAndPrunes) {
    build({"A", "-", "B", "-", "C"});
    FirstNamed search("A");
    model->getElements(search);
    EXPECT_EQ(listener("A"), search.found);
    EXPECT_EQ(3, search.pushed);
    EXPECT_EQ(3u, model->getEntryCount());
}

TEST_F(WeakObjectListTest, ListenerMayUnregisterItselfDuringItsCall) {
    build({"A", "B", "C"});
    listener("B")->action = [this] { model->removeListener(listener("B")); };
    model->notifyListeners(TestEvent());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), recordedCalls());
    recordedCalls().clear();
    model->notifyListeners(TestEvent());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), recordedCalls());
    EXPECT_EQ(2u, model->getEntryCount());
}

// Removing the entry the walk remembered as its next one: that listener is
// not called any more, and nothing touches a freed entry.
TEST_F(WeakObjectListTest, ListenerRemovedDuringAWalkIsNotCalledByIt) {
    build({"A", "B", "C"});
    listener("A")->action = [this] { model->removeListener(listener("B")); };
    model->notifyListeners(TestEvent());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), recordedCalls());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), order());
}

// A nested notification prunes the dead entry that the outer walk remembered
// as its next one; the outer walk goes on safely.
TEST_F(WeakObjectListTest, NestedWalksPruneSafely) {
    build({"A", "-", "C"});
    bool nested = false;
    listener("A")->action = [this, &nested] {
        if (nested) return;
        nested = true;
        model->notifyListeners(TestEvent());
    };
    model->notifyListeners(TestEvent());
    EXPECT_EQ((std::vector<std::string>{"A", "A", "C", "C"}), recordedCalls());
    EXPECT_EQ(2u, model->getEntryCount());
}

// A nested removal of a listener that an outer walk has yet to reach.
TEST_F(WeakObjectListTest, RemovalInANestedWalkHidesTheListenerFromTheOuterOne) {
    build({"A", "B", "C", "D"});
    bool nested = false;
    listener("A")->action = [this, &nested] {
        if (nested) return;
        nested = true;
        model->notifyListeners(TestEvent());
    };
    listener("B")->action = [this] { model->removeListener(listener("D")); };
    model->notifyListeners(TestEvent());
    // Outer: A (nested: A, B removes D, C), then B again, C.
    EXPECT_EQ((std::vector<std::string>{"A", "A", "B", "C", "B", "C"}), recordedCalls());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), order());
}

TEST_F(WeakObjectListTest, ListenerAddedDuringAWalk) {
    // Appended while a middle entry is handled: called in the same walk.
    build({"A", "B"});
    listener("A")->action = [this] { model->addListener(listener("N")); };
    model->notifyListeners(TestEvent());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "N"}), recordedCalls());

    // Appended while the last entry is handled: not called in that walk.
    model = new TestModel;
    recordedCalls().clear();
    listeners.clear();
    build({"A", "B"});
    listener("B")->action = [this] { model->addListener(listener("N")); };
    model->notifyListeners(TestEvent());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), recordedCalls());

    // Placed into a dead entry after the current one: called.
    model = new TestModel;
    recordedCalls().clear();
    listeners.clear();
    build({"A", "-", "B"});
    listener("A")->action = [this] { model->addListener(listener("N")); };
    model->notifyListeners(TestEvent());
    EXPECT_EQ((std::vector<std::string>{"A", "N", "B"}), recordedCalls());
    EXPECT_EQ((std::vector<std::string>{"A", "N", "B"}), order());
}

// A DefaultModel reached along two paths is one listener list.
class PublishesA : public virtual DefaultModel<TestListener> {};
class PublishesB : public virtual DefaultModel<TestListener> {};
class PublishesBoth : public PublishesA, public PublishesB {};

TEST_F(WeakObjectListTest, DefaultModelSharesOneList) {
    ObjRef<PublishesBoth> both(new PublishesBoth);
    static_cast<PublishesA*>(both)->addListener(listener("A"));
    static_cast<PublishesB*>(both)->notifyListeners(TestEvent());
    EXPECT_EQ(std::vector<std::string>{"A"}, recordedCalls());
}

// Children that pin their owner, kept in a cached list that is their owner:
// the list's own references do not pin the list, so the list dies when
// nobody else holds it, and its children with it.
class CachedChild : public CacheableObject {
  public:
    CachedChild(const char* name, Object* owner) : CacheableObject(owner), name(name) {}
    ~CachedChild() override { destroyed().push_back(name); }
    std::string name;
};

class CachedChildren : public CachedObjectList<CachedChild> {
  public:
    ~CachedChildren() override { destroyed().push_back("list"); }
};

TEST_F(WeakObjectListTest, CachedObjectListKeepsItsElementsWhileHeld) {
    ObjRef<CachedChildren> list(new CachedChildren);
    list->push_back(new CachedChild("first", list));
    list->push_back(new CachedChild("second", list));
    EXPECT_EQ(1, list->getStrongCount());
    ObjRef<CachedChild> held(list->front());
    list = nullptr;
    ASSERT_TRUE(Finalizer::run());
    // The held child pins the list and with it its sibling.
    EXPECT_TRUE(destroyed().empty());
    held = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ((std::vector<std::string>{"list", "first", "second"}), destroyed());
}

}  // namespace
}  // namespace object_test
