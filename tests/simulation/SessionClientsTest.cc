// TLM and profiling clients of a session: attachment (twice, null, removal
// and the change notifications), clients not alive skipped, a client's end,
// and walks that clients change from inside refresh.
#include <gtest/gtest.h>

#include <functional>

#include "simulation/SimulationTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::profiling_client::ProfilingClient;
using _jyx_telva_v2::tlm_client::TlmClient;

// Each call is recorded as "NAME refresh" or "NAME sync T" in a shared log.
class FakeTlm : public TlmClient {
  public:
    // The log is borrowed: the client keeps the pointer and writes through it on each refresh and
    // sync, so the test's vector has to outlive the client.
    FakeTlm(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    void refresh() override {
        // The entry is written before the hook runs, so a hook that detaches its own client still
        // leaves this visit in the log.
        log->push_back(name + " refresh");
        if (onRefresh) onRefresh();
    }
    // The test sets this flag by hand and nothing is sent when it changes, so a session can learn
    // of it only by asking.
    bool isAlive() override { return alive; }
    void syncTime(int64_t time) override { log->push_back(name + " sync " + std::to_string(time)); }
    // Sends the dead event to the registered listeners but leaves alive true. A client that is no
    // longer visited after die() was therefore removed because of the event and not skipped
    // because of isAlive().
    void die() {
        notifyListeners(_jyx_telva_v2::tlm_client::TlmClientListener::ClientDeadEvent{this});
    }
    // Counts registrations by letting the notifier push its listeners into a counter, so a session
    // that registered twice would show as 2.
    int listenerCount() {
        Count<_jyx_telva_v2::tlm_client::TlmClientListener*> count;
        getElements(count);
        return count.n;
    }
    template <class T>
    struct Count : _jyx_telva_utl::OutIterator<T> {
        void push(T) override { ++n; }
        int n = 0;
    };

    std::string name;
    std::vector<std::string>* log;
    bool alive = true;
    std::function<void()> onRefresh;
};

// The profiling counterpart of FakeTlm. It has no time to sync and no refresh hook, and its die()
// likewise leaves alive true.
class FakeProfiling : public ProfilingClient {
  public:
    FakeProfiling(std::string name, std::vector<std::string>* log)
        : name(std::move(name)), log(log) {}
    void refresh() override { log->push_back(name + " refresh"); }
    bool isAlive() override { return alive; }
    void die() {
        notifyListeners(
            _jyx_telva_v2::profiling_client::ProfilingClientListener::ClientDeadEvent{this});
    }
    std::string name;
    std::vector<std::string>* log;
    bool alive = true;
};

// Keeps one word per notification in the order received, so a test can compare both the number and
// the kind of changes.
class Changes : public _jyx_telva_v2::simulation::SimulationSessionListener {
  public:
    void fire(const TlmClientsChanged&) override { events.push_back("tlm"); }
    void fire(const ProfilingClientsChanged&) override { events.push_back("profiling"); }
    std::vector<std::string> events;
};

// Joins the names in the session's order with single blanks, as in "a b a", and gives "" when
// nothing is pushed. The downcast holds because the tests attach FakeTlm objects as TLM clients.
std::string tlmNames(SimulationSession* session) {
    struct N : _jyx_telva_utl::OutIterator<TlmClient*> {
        void push(TlmClient* c) override {
            names += (names.empty() ? "" : " ") + static_cast<FakeTlm*>(c)->name;
        }
        std::string names;
    } out;
    session->getTlmClients(out);
    return out.names;
}

class SessionClientsTest : public SimulationTest {};

TEST_F(SessionClientsTest, AttachingTwiceNullAndRemoval) {
    SimulationSession* session = sessionOf(makeSimulation());
    ObjRef<Changes> changes(new Changes);
    session->addListener(changes);
    std::vector<std::string> log;
    ObjRef<FakeTlm> a(new FakeTlm("a", &log)), b(new FakeTlm("b", &log));
    session->addTlmClient(nullptr);
    session->removeTlmClient(nullptr);
    EXPECT_TRUE(changes->events.empty()) << "null is ignored";
    session->addTlmClient(a);
    session->addTlmClient(b);
    session->addTlmClient(a);
    EXPECT_EQ(tlmNames(session), "a b a");
    // The client is in the list twice, yet the session registered with it once, so a single dead
    // event is not delivered twice.
    EXPECT_EQ(a->listenerCount(), 1) << "the session listens once";
    session->removeTlmClient(a);
    EXPECT_EQ(tlmNames(session), "b") << "every entry of the client goes";
    EXPECT_EQ(a->listenerCount(), 1) << "the session stays its listener";
    // Three additions and one removal make four events: adding a second time counts as a change,
    // and the removal that drops two entries is announced once.
    EXPECT_EQ(changes->events, std::vector<std::string>(4, "tlm"));
}

TEST_F(SessionClientsTest, ClientsNotAliveAreSkippedAndTheDeadAreRemoved) {
    SimulationSession* session = sessionOf(makeSimulation());
    std::vector<std::string> log;
    ObjRef<FakeTlm> a(new FakeTlm("a", &log)), b(new FakeTlm("b", &log));
    session->addTlmClient(a);
    session->addTlmClient(b);
    // No event accompanies this, so the session has to find it out through isAlive() during the
    // walks below.
    b->alive = false;
    session->refreshTlmClients();
    session->syncTimeInTlmClients(-5);
    EXPECT_EQ(log, std::vector<std::string>({"a refresh", "a sync -5"}));
    // The getter leaves b out while it is not alive, but b stays attached: the refresh further
    // down reaches it once alive is true again, without a new addTlmClient.
    EXPECT_EQ(tlmNames(session), "a");
    b->alive = true;
    // Here a still answers true to isAlive(), so its absence from the next log shows that the
    // event removed it.
    a->die();
    log.clear();
    session->refreshTlmClients();
    EXPECT_EQ(log, std::vector<std::string>({"b refresh"}));
}

TEST_F(SessionClientsTest, AWalkVisitsTheClientsAttachedWhenItBegan) {
    SimulationSession* session = sessionOf(makeSimulation());
    std::vector<std::string> log;
    ObjRef<FakeTlm> a(new FakeTlm("a", &log)), b(new FakeTlm("b", &log)),
        late(new FakeTlm("late", &log));
    // Changes the list at the first step of the walk: it takes out the entry being visited and
    // appends a new one. A walk directly over the live list could skip b or go on to late.
    a->onRefresh = [&] {
        session->removeTlmClient(a);
        session->addTlmClient(late);
    };
    session->addTlmClient(a);
    session->addTlmClient(b);
    session->refreshTlmClients();
    // b is still reached although a left the list before it, and late has to wait for the next
    // walk.
    EXPECT_EQ(log, std::vector<std::string>({"a refresh", "b refresh"}));
    EXPECT_EQ(tlmNames(session), "b late");
    {
        SCOPED_TRACE("a client that detaches itself is released after the walk, not during it");
        ObjRef<FakeTlm> self(new FakeTlm("self", &log));
        _jyx_telva_object::WeakObjRef<FakeTlm> weak(self);
        // The hook captures the weak reference. A strong one stored inside the client itself would
        // form a cycle and keep the client alive for good.
        self->onRefresh = [session, &weak] {
            session->removeTlmClient(weak);
            // The hook runs inside a member of the client, so the object must still exist here
            // even though it has just been detached.
            EXPECT_NE(static_cast<FakeTlm*>(weak), nullptr);
        };
        session->addTlmClient(self);
        // Drops the test's own strong reference, so that from here on the client does not live
        // because of the test.
        self = nullptr;
        session->refreshTlmClients();
        // The weak reference is checked only after the finalizer has run. By then no reference
        // taken for the walk may be left.
        _jyx_telva_object::Finalizer::run();
        EXPECT_EQ(static_cast<FakeTlm*>(weak), nullptr);
    }
}

TEST_F(SessionClientsTest, ProfilingClients) {
    SimulationSession* session = sessionOf(makeSimulation());
    ObjRef<Changes> changes(new Changes);
    session->addListener(changes);
    std::vector<std::string> log;
    ObjRef<FakeProfiling> p(new FakeProfiling("p", &log)), q(new FakeProfiling("q", &log));
    session->addProfilingClient(p);
    session->addProfilingClient(q);
    q->alive = false;
    session->refreshProfilingClients();
    struct N : _jyx_telva_utl::OutIterator<ProfilingClient*> {
        void push(ProfilingClient* c) override {
            n.push_back(static_cast<FakeProfiling*>(c)->name);
        }
        std::vector<std::string> n;
    } out;
    session->getProfilingClients(out);
    // q was attached too but is not alive, so neither the getter nor the refresh above gives it.
    EXPECT_EQ(out.n, std::vector<std::string>({"p"}));
    EXPECT_EQ(log, std::vector<std::string>({"p refresh"}));
    p->die();
    q->alive = true;
    log.clear();
    session->refreshProfilingClients();
    EXPECT_EQ(log, std::vector<std::string>({"q refresh"}));
    // Two additions plus the removal caused by p->die(). Switching q's alive flag and walking the
    // clients announce nothing.
    EXPECT_EQ(changes->events, std::vector<std::string>(3, "profiling"));
}

}  // namespace
}  // namespace simulation_test
