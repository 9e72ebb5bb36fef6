// The types-data load policy: the worked examples of its limit, the order of
// eviction, the lists it answers, listeners that throw or die.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/ProjectDataManager.h"
#include "project/ProjectTestSupport.h"
#include "support/ProcessTestSupport.h"
#include "utl/Exception.h"

namespace project_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::ProjectDataManager;
using _jyx_telva_v2::ProjectDataManagerEvent;
using _jyx_telva_v2::ProjectDataManagerListener;

// Records each demand as "kind:key"; throws after recording when asked to.
class Recorder : public ProjectDataManagerListener {
  public:
    // The log is held by reference and belongs to the test, so it must outlive the recorder. In
    // return it can be read after the recorder has been finalized.
    explicit Recorder(std::vector<std::string>& log, bool throws = false)
        : log(log), throws(throws) {}
    void onProjectDataManagerEvent(const ProjectDataManagerEvent& event) override {
        log.push_back(std::string(event.kind.c_str()) + ":" + event.key.c_str());
        if (throws) _jyx_telva_utl::Exception::throwException(String("listener failed"));
    }

  private:
    std::vector<std::string>& log;
    bool throws;
};

std::string keys(const _jyx_telva_tcl::utl::TclObject& list) { return list.getString(); }

class ProjectDataManagerTest : public ProjectTest {};

// The variable is tried first, then the constructor's argument, then 10. Text that is no number,
// or is empty, counts as unset.
TEST_F(ProjectDataManagerTest, TheLimitFromTheEnvironment) {
    struct Case {
        const char* value;  // null: unset
        unsigned expected;
    };
    // A value of -1 becomes 4294967295 as a 32-bit unsigned number, a limit so high that in
    // practice nothing is evicted; 0 is a real limit and does not mean unlimited.
    const Case cases[] = {{nullptr, 10},       {"2", 2},  {"0", 0},
                          {"-1", 4294967295u}, {"x", 10}, {"", 10}};
    for (const Case& c : cases) {
        testsupport::ScopedEnv limit("TELVA_LOADED_TYPESDATA_LIMIT", c.value);
        EXPECT_EQ(ProjectDataManager().getLimit(), c.expected) << (c.value ? c.value : "unset");
    }
    testsupport::ScopedEnv limit("TELVA_LOADED_TYPESDATA_LIMIT", "x");
    // With x in the environment the argument 4 applies, not the built-in 10.
    EXPECT_EQ(ProjectDataManager(4).getLimit(), 4u);
    testsupport::ScopedEnv wins("TELVA_LOADED_TYPESDATA_LIMIT", "3");
    EXPECT_EQ(ProjectDataManager(4).getLimit(), 3u) << "the environment wins";
}

TEST_F(ProjectDataManagerTest, WorkedExamples) {
    struct Case {
        const char* limit;
        std::vector<std::string> loads;
        std::string left;                  // newest first
        std::vector<std::string> demands;  // in order
    };
    std::vector<std::string> eleven;
    for (int i = 1; i <= 11; ++i) eleven.push_back("P" + std::to_string(i));
    // With limit 2, A and B fit, then C makes three and A, the oldest, is demanded back. Loading B
    // again neither adds an entry nor moves it forward, so the list stays C B. With limit 0 even
    // the key just loaded is demanded at once. In the last case the repeated A counts once.
    const Case cases[] = {
        {nullptr, eleven, "P11 P10 P9 P8 P7 P6 P5 P4 P3 P2", {"unload_typesdata:P1"}},
        {"2", {"A", "B", "C", "B"}, "C B", {"unload_typesdata:A"}},
        {"0", {"A"}, "", {"unload_typesdata:A"}},
        {"-1", eleven, "P11 P10 P9 P8 P7 P6 P5 P4 P3 P2 P1", {}},
        {"x", {"A", "A", "B"}, "B A", {}},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv limit("TELVA_LOADED_TYPESDATA_LIMIT", c.limit);
        // A new manager for each case, made after its limit is set, keeps the keys of one case out
        // of the next.
        ObjRef<ProjectDataManager> manager(new ProjectDataManager);
        std::vector<std::string> log;
        ObjRef<Recorder> recorder(new Recorder(log));
        manager->addListener(recorder);
        for (const std::string& key : c.loads) manager->registerTypesDataLoad(String(key.c_str()));
        // Asking for 100 is more than any case loads, so this is the whole list, newest first.
        EXPECT_EQ(keys(manager->getLastLoadedTypesDataList(100)), c.left) << c.limit;
        EXPECT_EQ(log, c.demands) << (c.limit ? c.limit : "unset");
    }
}

TEST_F(ProjectDataManagerTest, ListsAndUnloads) {
    // Four loads stay well below the limit of 10, so no eviction can disturb the lists or the
    // empty log checked at the end.
    ObjRef<ProjectDataManager> manager(new ProjectDataManager(10));
    std::vector<std::string> log;
    ObjRef<Recorder> recorder(new Recorder(log));
    manager->addListener(recorder);
    EXPECT_EQ(keys(manager->getTypesDataListForFuturePreload()), "");
    manager->registerTypesDataLoad(String("A"));
    EXPECT_EQ(keys(manager->getTypesDataListForFuturePreload()), "A");
    for (const char* key : {"B", "C", "D"}) manager->registerTypesDataLoad(String(key));
    // The preload list stops at the three newest. A is left out of it but is still held, as the
    // list after the unload of B shows.
    EXPECT_EQ(keys(manager->getTypesDataListForFuturePreload()), "D C B");
    EXPECT_EQ(keys(manager->getLastLoadedTypesDataList(0)), "");
    // A count of zero or below gives an empty list, not the full one.
    EXPECT_EQ(keys(manager->getLastLoadedTypesDataList(-2)), "");
    // Unloading a key that was never loaded changes nothing.
    manager->registerTypesDataUnload(String("nothing"));
    manager->registerTypesDataUnload(String("B"));
    EXPECT_EQ(keys(manager->getLastLoadedTypesDataList(10)), "D C A");
    EXPECT_TRUE(log.empty()) << "an unload sends no demand";
}

TEST_F(ProjectDataManagerTest, ListenersThatThrowOrDie) {
    // With limit 1 the load of B evicts A, so each living listener receives exactly one demand.
    testsupport::ScopedEnv limit("TELVA_LOADED_TYPESDATA_LIMIT", "1");
    ObjRef<ProjectDataManager> manager(new ProjectDataManager);
    std::vector<std::string> first, second, third;
    ObjRef<Recorder> thrower(new Recorder(first, true));
    ObjRef<Recorder> dying(new Recorder(second));
    ObjRef<Recorder> last(new Recorder(third));
    manager->addListener(thrower);
    manager->addListener(dying);
    manager->addListener(last);
    // This drops the test's own reference, and the finalizer run then destroys the recorder
    // although it is still registered: the manager's registration does not keep a listener alive.
    dying = nullptr;
    _jyx_telva_object::Finalizer::run();
    manager->registerTypesDataLoad(String("A"));
    manager->registerTypesDataLoad(String("B"));
    EXPECT_EQ(first, (std::vector<std::string>{"unload_typesdata:A"}));
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(third, (std::vector<std::string>{"unload_typesdata:A"}))
        << "the next listener is called after one that threw";
    // Three were added and two remain. The one that threw keeps its place; only the finalized one
    // is removed.
    EXPECT_EQ(manager->getEntryCount(), 2u) << "the dead listener was dropped";
}

TEST_F(ProjectDataManagerTest, PreloadFollowsTheMainDocumentsLastLoadedData) {
    // The main document is the process's: built in a child of its own.
    EXPECT_CHILD_OK(testsupport::runInChild([&] {
        ObjRef<ProjectDataManager> manager(new ProjectDataManager);
        // Before the main document has its workspace there is no list to consult, and the answer
        // is no instead of a failure.
        EXPECT_FALSE(manager->canPreloadTypesData(String("/p/a.v2p")));
        Document* main = Document::getMainDocument();
        WorkspaceBuilder(main, dir.path("work")).doBuild(nullptr);
        // The value is a Tcl list, so the braces make the path with a blank one element. The
        // manager was created before this value was set and still sees it.
        main->getModel(_jyx_telva_v2::Interfaces::LastLoadedData)
            ->setValue(_jyx_telva_tcl::utl::TclObject("/p/a.v2p {/p/with blank.v2p}"));
        EXPECT_TRUE(manager->canPreloadTypesData(String("/p/a.v2p")));
        EXPECT_TRUE(manager->canPreloadTypesData(String("/p/with blank.v2p")));
        EXPECT_FALSE(manager->canPreloadTypesData(String("/p/b.v2p")));
    }));
}

}  // namespace
}  // namespace project_test
