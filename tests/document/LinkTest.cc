// Links: immediate and deferred, one and two events, several link bases in
// one object, documents that are gone or dying, exceptions; adding links by
// model identifiers; typed and object commands and object links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentTestSupport.h"
#include "document/Link.h"
#include "document/ObjectLink.h"
#include "document/TypedCommands.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace {

using namespace document_test;
using _jyx_telva_document::Link;
using _jyx_telva_document::Link2;
using _jyx_telva_document::ObjectCommand;
using _jyx_telva_document::ObjectLink;
using _jyx_telva_document::ObjectLink2;
using _jyx_telva_document::TypedDocumentCommand;
using _jyx_telva_document::tcl::FlipFlop;
using _jyx_telva_document::tcl::FlipFlopLink;
using _jyx_telva_document::tcl::FlipFlopLink2;
using _jyx_telva_document::tcl::FlipFlopObjectLink2;
using _jyx_telva_document::tcl::FlipFlopVariableObjectLink;
using _jyx_telva_document::tcl::IntegerVariableModel;
using _jyx_telva_document::tcl::VariableChangedEvent;
using _jyx_telva_document::tcl::VariableListener;
using _jyx_telva_object::ModelID;

// A listener interface of three events with empty defaults, and its model.
struct StartedEvent {};
// The events carry no data: their type alone selects the overload of fire() that is called.
struct StoppedEvent {};
struct OtherEvent {};

// A link overrides the overload of its own event. The other events reach the empty defaults, which
// is why a link ignores them.
class RunListener : public _jyx_telva_object::DefaultObject {
  public:
    virtual void fire(const StartedEvent&) {}
    virtual void fire(const StoppedEvent&) {}
    virtual void fire(const OtherEvent&) {}
};

class RunModel : public _jyx_telva_object::DefaultModel<RunListener> {
  public:
    static ModelID<RunModel> ID;
    template <class E>
    void send() {
        // The temporary's type picks the fire() overload, so send<StoppedEvent>() reaches only
        // listeners that react to StoppedEvent.
        notifyListeners(E());
    }
};
ModelID<RunModel> RunModel::ID;

// Another model class, for identifiers whose model is of the wrong class.
class OtherModel : public _jyx_telva_object::DefaultModel<RunListener> {
  public:
    // One test stores a RunModel under this identifier on purpose, to get a model whose class does
    // not match.
    static ModelID<OtherModel> ID;
};
ModelID<OtherModel> OtherModel::ID;

// Logs "<name>@<document type>" at every run; `body` runs after the log.
template <class Base>
class Logging : public Base {
  public:
    Logging(Log& log, const char* name, Document* document)
        : Base(document), log(log), name(name) {}
    void run(Document* document) override {
        // A null document is logged as "null" instead of being dereferenced, so a link that
        // wrongly ran without a document would show up in the log.
        log.push_back(name + "@" + (document != nullptr ? document->typeName.c_str() : "null"));
        // Since the entry is written first, a body can test log.size() == 1 to recognise the first
        // run, and a body that throws still leaves its entry.
        if (body) body(document);
    }
    // A reference to the test's log, which must outlive every run of the link.
    Log& log;
    std::string name;
    // Empty by default. Assigning nullptr makes it empty again, which the tests use to stop a link
    // from firing itself or from throwing.
    std::function<void(Document*)> body;
};

typedef Logging<Link<RunListener, StartedEvent>> StartedLink;
typedef Logging<FlipFlopLink<RunListener, StartedEvent>> DeferredStartedLink;

// A concrete link over two events of one interface through two link bases
// of the template LinkT (Link or FlipFlopLink).
template <template <class, class> class LinkT>
class StatusLink : public LinkT<RunListener, StartedEvent>,
                   public LinkT<RunListener, StoppedEvent> {
  public:
    StatusLink(Log& log, Document* document)
        : LinkT<RunListener, StartedEvent>(document),
          LinkT<RunListener, StoppedEvent>(document),
          log(log) {}
    // This one override serves both link bases, so either event ends up here and the entry cannot
    // tell which event it was.
    void run(Document*) override { log.push_back("status"); }
    Log& log;
};

// Fixture with one document that holds a RunModel under RunModel::ID. Tests either register links
// on the model directly or let addLinkByID find it through the document.
class LinkTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        document = makeDocument(typeA(), "A");
        // Held by the test as well, so the raw pointer stays usable whatever the document does
        // with its model.
        model = hold(new RunModel);
        document->addModel(RunModel::ID, model);
    }
    void discharge() { FlipFlop::singleton()->discharge(); }
    std::size_t pending() { return FlipFlop::singleton()->getPendingCount(); }

    Log log;
    Document* document = nullptr;
    RunModel* model = nullptr;
};

// ---- Firing ------------------------------------------------------------------------------

TEST_F(LinkTest, AnImmediateLinkRunsAtOnceForItsEventOnly) {
    auto* link = hold(new StartedLink(log, "started", document));
    // Plain registration does not run the link, unlike addLinkByID, so the log starts empty here.
    model->addListener(link);
    model->send<StartedEvent>();
    EXPECT_EQ(log, Log{"started@A"});
    model->send<StoppedEvent>();
    model->send<OtherEvent>();
    EXPECT_EQ(log, Log{"started@A"});
    EXPECT_EQ(pending(), 0u);
}

TEST_F(LinkTest, ADeferredLinkRunsOnceAtTheDischargeAndAgainWhenFiredMeanwhile) {
    auto* link = hold(new DeferredStartedLink(log, "deferred", document));
    model->addListener(link);
    // All ten events name the same document and link, so they collapse into one waiting pair.
    for (int i = 0; i < 10; ++i) model->send<StartedEvent>();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pending(), 1u);
    // Fired by its own run: queued again, for the next round of the same
    // discharge.
    link->body = [this](Document*) {
        if (log.size() == 1) model->send<StartedEvent>();
    };
    discharge();
    EXPECT_EQ(log, (Log{"deferred@A", "deferred@A"}));
    EXPECT_EQ(pending(), 0u);
    // Firing itself at every run: it runs once a round, and waits for the
    // next discharge after the last round.
    link->body = [this](Document*) { model->send<StartedEvent>(); };
    model->send<StartedEvent>();
    discharge();
    // Two entries from the first discharge plus one for each round of this one. The run in the
    // last round fires the event again, which leaves one pair waiting.
    EXPECT_EQ(log.size(), size_t(2 + FlipFlop::kMostRounds));
    EXPECT_EQ(pending(), 1u);
    link->body = nullptr;
    discharge();
    // With the body gone the leftover pair adds exactly one entry: 2 + kMostRounds + 1.
    EXPECT_EQ(log.size(), size_t(3 + FlipFlop::kMostRounds));
}

TEST_F(LinkTest, LinksWithoutALiveDocumentIgnoreEvents) {
    auto* fromNull = hold(new StartedLink(log, "null", nullptr));
    auto* deferredFromNull = hold(new DeferredStartedLink(log, "null", nullptr));
    Document* gone = new Document(typeB(), "Gone");
    ObjRef<Document> goneRef(gone);
    // The test holds the link but not its document, so the link outlives the document and stays
    // registered with the model.
    auto* orphan = hold(new StartedLink(log, "orphan", gone));
    auto* deferredOrphan = hold(new DeferredStartedLink(log, "orphan", gone));
    model->addListener(fromNull);
    model->addListener(deferredFromNull);
    model->addListener(orphan);
    model->addListener(deferredOrphan);
    // Dropped after the links were registered, so the event sent below meets links whose document
    // existed once and is now gone.
    goneRef = nullptr;
    Finalizer::run();
    model->send<StartedEvent>();
    // All four links stay silent: two never had a document and two have lost theirs, one immediate
    // and one deferred of each kind.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pending(), 0u);
}

// Fires a deferred link while its document is being destroyed.
class FiringDeleter : public Document::Deleter {
  public:
    explicit FiringDeleter(RunModel* model) : model(model) {}
    void removeDocument(Document*) override {
        // The weak reference yields null once the model is gone, so the deleter then does nothing.
        if (RunModel* m = model) m->send<StartedEvent>();
    }
    WeakObjRef<RunModel> model;
};

TEST_F(LinkTest, ADeferredLinkOfADyingDocumentQueuesNothing) {
    Document* dying = new Document(typeB(), "Dying");
    ObjRef<Document> dyingRef(dying);
    auto* link = hold(new DeferredStartedLink(log, "dying", dying));
    model->addListener(link);
    dying->addDeleter(new FiringDeleter(model));
    // Releasing the last reference held here lets the document be destroyed. Its deleter then
    // fires the event while the link is still registered.
    dyingRef = nullptr;
    Finalizer::run();
    // Checked before the discharge, so a pair that was queued and later discarded would still fail
    // the test.
    EXPECT_EQ(pending(), 0u);
    discharge();
    EXPECT_TRUE(log.empty());
}

TEST_F(LinkTest, TwoLinkBasesOfOneInterfaceShareOneRegistrationAndOneCommand) {
    auto* status = hold(new StatusLink<Link>(log, document));
    // StatusLink has two link bases, so each is named explicitly to compare the listener reached
    // through either path.
    Link<RunListener, StartedEvent>& started = *status;
    Link<RunListener, StoppedEvent>& stopped = *status;
    RunListener& throughStarted = started;
    RunListener& throughStopped = stopped;
    EXPECT_EQ(&throughStarted, &throughStopped) << "one listener part";
    model->addListener(&throughStarted);
    model->addListener(&throughStopped);
    // Both calls pass the same address, so the model keeps one entry. With two entries, each event
    // would run the link twice.
    EXPECT_EQ(model->getEntryCount(), 1u);
    model->send<StartedEvent>();
    model->send<StoppedEvent>();
    model->send<OtherEvent>();
    EXPECT_EQ(log, (Log{"status", "status"}));

    log.clear();
    auto* deferred = hold(new StatusLink<FlipFlopLink>(log, document));
    // Converting through the StartedEvent base is enough: the shared listener part also receives
    // StoppedEvent.
    RunListener* listener = static_cast<FlipFlopLink<RunListener, StartedEvent>*>(deferred);
    model->addListener(listener);
    model->send<StartedEvent>();
    model->send<StoppedEvent>();
    // The immediate link is still registered and answers both events at once, while the deferred
    // one has logged nothing yet.
    EXPECT_EQ(log, (Log{"status", "status"})) << "the immediate one again";
    log.clear();
    discharge();
    // Both events queued the same command for the same document, so the pair runs once even though
    // two different link bases scheduled it.
    EXPECT_EQ(log, Log{"status"});
}

TEST_F(LinkTest, TwoEventLinksReactToEitherEvent) {
    typedef Logging<Link2<RunListener, StartedEvent, StoppedEvent>> Immediate;
    typedef Logging<FlipFlopLink2<RunListener, StartedEvent, StoppedEvent>> Deferred;
    auto* immediate = hold(new Immediate(log, "now", document));
    auto* deferred = hold(new Deferred(log, "later", document));
    model->addListener(immediate);
    model->addListener(deferred);
    model->send<StartedEvent>();
    model->send<StoppedEvent>();
    model->send<OtherEvent>();
    // Two entries for three events: OtherEvent reaches the empty default and runs nothing.
    EXPECT_EQ(log, (Log{"now@A", "now@A"}));
    discharge();
    // The deferred link got the same two events but adds one entry, as they share one pair.
    EXPECT_EQ(log, (Log{"now@A", "now@A", "later@A"}));
}

TEST_F(LinkTest, AFailingLinkDoesNotStopTheOtherListeners) {
    auto* failing = hold(new StartedLink(log, "failing", document));
    failing->body = [](Document*) { _jyx_telva_utl::Exception::throwException("link failed"); };
    auto* next = hold(new StartedLink(log, "next", document));
    // Registered first, so the second link can run only if the model carries on after the
    // exception.
    model->addListener(failing);
    model->addListener(next);
    model->send<StartedEvent>();
    EXPECT_EQ(log, (Log{"failing@A", "next@A"}));
}

TEST_F(LinkTest, AnEnableRuleOfALinkIsAskedWhenItRuns) {
    // Links are always enabled unless a concrete link says otherwise; the
    // rule then decides at the run, for a deferred link at the discharge.
    class Guarded : public Logging<FlipFlopLink<RunListener, StartedEvent>> {
      public:
        using Logging::Logging;
        // Returning false here is what makes the run ask isEnabled(). With the default the link
        // would count as always enabled and the flag would be ignored.
        bool isAlwaysEnabled(Document*) override { return false; }
        bool isEnabled(Document*) override { return open; }
        bool open = true;
    };
    auto* link = hold(new Guarded(log, "guarded", document));
    model->addListener(link);
    model->send<StartedEvent>();
    // Closed after the event but before the discharge. The link was enabled when it was queued, so
    // an empty log shows that the rule is asked at the run.
    link->open = false;
    discharge();
    EXPECT_TRUE(log.empty());
}

// ---- addLinkByID -------------------------------------------------------------------------

TEST_F(LinkTest, AddingALinkOwnsItRunsItOnceAndRegistersItWithTheModelsThatExist) {
    // No model is ever stored under this identifier, so the lookup finds nothing and must be
    // skipped without an error.
    static ModelID<RunModel> missing;
    auto* link = new DeferredStartedLink(log, "added", document);
    // Baseline before the document takes its reference, so the checks do not depend on the count a
    // new object starts with.
    int32_t before = link->getStrongCount();
    // Of the three identifiers only RunModel::ID has a model at this point, so the link is
    // registered once.
    document->addLinkByID(link, missing, RunModel::ID, OtherModel::ID);
    EXPECT_EQ(link->getStrongCount(), before + 1) << "owned by the document";
    EXPECT_EQ(log, Log{"added@A"}) << "the first run is at once, also for a deferred link";
    // The first run bypasses the queue, so no pair is left that would run the link a second time.
    EXPECT_EQ(pending(), 0u);
    model->send<StartedEvent>();
    discharge();
    EXPECT_EQ(log, (Log{"added@A", "added@A"}));

    // Twice: owned and run twice, registered once.
    document->addLinkByID(link, RunModel::ID);
    // Each call takes a reference of its own, even for a link the document already owns.
    EXPECT_EQ(link->getStrongCount(), before + 2);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(model->getEntryCount(), 1u);

    // A model of another class under the identifier is skipped.
    auto* other = hold(new RunModel);
    // The stored object is a RunModel, so it could accept the link as a listener. It is skipped
    // because its class is not the one the identifier names.
    document->addModel(OtherModel::ID, other);
    EXPECT_EQ(document->getModel(OtherModel::ID), nullptr) << "the typed lookup casts";
    document->addLinkByID(link, OtherModel::ID);
    EXPECT_EQ(other->getEntryCount(), 0u);

    // A null link: nothing owned, run or registered.
    document->addLinkByID(static_cast<DeferredStartedLink*>(nullptr), RunModel::ID);
    EXPECT_EQ(model->getEntryCount(), 1u);
}

TEST_F(LinkTest, AModelOfAnInheritedDocumentIsListenedTo) {
    Document* child = makeDocument(typeB(), "Child");
    child->inherit(document);
    auto* link = new StartedLink(log, "child", child);
    // The child has no model of its own under this identifier, so the lookup has to go on to the
    // inherited document.
    child->addLinkByID(link, RunModel::ID);
    model->send<StartedEvent>();
    // One entry from the first run and one from the event. Both name the child, since a link runs
    // for its own document and not for the one holding the model.
    EXPECT_EQ(log, (Log{"child@Child", "child@Child"}));
}

TEST_F(LinkTest, AFailingFirstRunLeavesTheLinkOwnedButUnregistered) {
    auto* link = new StartedLink(log, "first", document);
    // Keeps the link alive through the throwing call, whatever that call does with its own
    // reference.
    ObjRef<StartedLink> watch(link);
    link->body = [](Document*) { _jyx_telva_utl::Exception::throwException("first run failed"); };
    // The link is owned first, then run, then registered. The exception leaves between the last
    // two steps and reaches the caller, so the model has no entry.
    EXPECT_THROW(document->addLinkByID(link, RunModel::ID), _jyx_telva_utl::Exception*);
    EXPECT_EQ(model->getEntryCount(), 0u);
    // From here the document's reference is the only one left, so using the raw pointer below
    // relies on the document owning the link.
    watch = nullptr;
    Finalizer::run();
    EXPECT_EQ(log, Log{"first@A"});
    link->body = nullptr;
    model->send<StartedEvent>();
    EXPECT_EQ(log, Log{"first@A"});
    // Without identifiers the call still takes ownership and does the first run, but registers the
    // link nowhere.
    document->addLinkByID(link);
    EXPECT_EQ(log, (Log{"first@A", "first@A"})) << "still alive: the document owns it";
}

// ---- Typed and object commands -----------------------------------------------------------

class LinkWindow : public Document {
  public:
    LinkWindow() : Document(typeA(), "Window") {}
};

// Logs each question and each run, so the tests can see which typed twin was called and whether it
// got a window or null.
class TypedCommand : public TypedDocumentCommand<LinkWindow> {
  public:
    explicit TypedCommand(Log& log) : log(log) {}
    using TypedDocumentCommand::isAlwaysEnabled;
    using TypedDocumentCommand::printDisableReason;
    using TypedDocumentCommand::run;
    // Declaring this overload would hide the inherited run(Document*), so the using declarations
    // above bring the untyped forms back.
    void run(LinkWindow* window) override {
        log.push_back("run " + std::string(window->typeName.c_str()));
    }
    bool isAlwaysEnabled(LinkWindow* window) override {
        log.push_back(window != nullptr ? "asked with a window" : "asked with null");
        return window != nullptr;
    }
    Log& log;
};

TEST_F(LinkTest, ATypedCommandActsOnDocumentsOfItsTypeOnly) {
    auto* command = hold(new TypedCommand(log));
    Document* window = hold(new LinkWindow);
    command->execute(window);
    // The rule is asked once: isAlwaysEnabled() answered true, so execute() goes on to the run
    // without asking further.
    EXPECT_EQ(log, (Log{"asked with a window", "run Window"}));
    log.clear();
    command->execute(document);
    EXPECT_EQ(log, (Log{"asked with null", "asked with null"}))
        << "the untyped rule (always enabled, then enabled) asks its twins with null";
    // Calls run() directly and so bypasses the enable rules. The log stays at two entries because
    // the document is not a LinkWindow.
    static_cast<Command*>(command)->run(document);
    EXPECT_EQ(log.size(), 2u) << "run for a document of another type does nothing";
}

// A session-like model a document holds, with its own document.
class Session : public _jyx_telva_object::DefaultObject {
  public:
    static ModelID<Session> ID;
    explicit Session(Document* document, const char* name) : document(document), name(name) {}
    Document* getDocument() const { return document; }
    // Weak because the document holds the session as a model. A strong reference back would form a
    // cycle that keeps both alive.
    WeakObjRef<Document> document;
    std::string name;
};
ModelID<Session> Session::ID;

class SessionLink : public ObjectLink<Session, RunListener, StartedEvent> {
  public:
    SessionLink(Log& log, Document* document) : ObjectLink(document), log(log) {}
    using ObjectLink::run;
    // Uses the session without a null check, which works because the link does not call this when
    // the document has no session.
    void run(Session* session) override { log.push_back("session " + session->name); }
    Log& log;
};

TEST_F(LinkTest, AnObjectLinkRunsOnTheObjectTheDocumentHoldsAtThatMoment) {
    auto* link = new SessionLink(log, document);
    document->addLinkByID(link, RunModel::ID);
    EXPECT_TRUE(log.empty()) << "no session yet: nothing, no error";
    model->send<StartedEvent>();
    EXPECT_TRUE(log.empty());
    document->addModel(Session::ID, new Session(document, "first"));
    model->send<StartedEvent>();
    // Stored under the same identifier, so it takes the place of the first session. The link looks
    // the object up at each run and needs no new registration.
    document->addModel(Session::ID, new Session(document, "second"));
    model->send<StartedEvent>();
    EXPECT_EQ(log, (Log{"session first", "session second"}));

    // Found through an inherited document as well.
    log.clear();
    Document* child = makeDocument(typeB(), "Child");
    child->inherit(document);
    // No identifiers are given, so the one entry expected below comes from the first run alone.
    child->addLinkByID(new SessionLink(log, child));
    EXPECT_EQ(log, Log{"session second"});
    EXPECT_TRUE(link->isExecutionEnabled(document));
    // The typed rule does not depend on there being an object: a link stays enabled without a
    // session and its run simply does nothing.
    EXPECT_TRUE(link->isEnabled(static_cast<Session*>(nullptr)));
}

TEST_F(LinkTest, DeferredObjectLinksRunOnceOnTheObjectHeldAtTheDischarge) {
    class Deferred : public FlipFlopObjectLink2<Session, RunListener, StartedEvent, StoppedEvent> {
      public:
        Deferred(Log& log, Document* document) : FlipFlopObjectLink2(document), log(log) {}
        using FlipFlopObjectLink2::run;
        void run(Session* session) override { log.push_back("deferred " + session->name); }
        Log& log;
    };
    document->addModel(Session::ID, new Session(document, "old"));
    document->addLinkByID(new Deferred(log, document), RunModel::ID);
    // Removes the entry of the first run, which acted on the "old" session.
    log.clear();
    model->send<StartedEvent>();
    model->send<StoppedEvent>();
    model->send<StartedEvent>();
    // Replaced while the pair waits. The three events queued one pair, which carries no session,
    // so the run finds "new" and never sees "old".
    document->addModel(Session::ID, new Session(document, "new"));
    discharge();
    EXPECT_EQ(log, Log{"deferred new"});

    // The variable form follows variable models.
    static ModelID<IntegerVariableModel> value;
    class OnValue : public FlipFlopVariableObjectLink<Session> {
      public:
        OnValue(Log& log, Document* document) : FlipFlopVariableObjectLink(document), log(log) {}
        using FlipFlopVariableObjectLink::run;
        void run(Session* session) override { log.push_back("value " + session->name); }
        Log& log;
    };
    // Tcl does not create a missing namespace when a variable is set in it, so it must exist
    // before the variable model is built.
    run("namespace eval ::document::Document900 {}");
    auto* variable = new IntegerVariableModel("::document::Document900::Model_V", 0);
    document->addModel(value, variable);
    // Cleared before the link is added this time, so its first run is counted.
    log.clear();
    document->addLinkByID(new OnValue(log, document), value);
    variable->setInteger(1);
    variable->setInteger(2);
    discharge();
    // The first entry is the immediate first run. The second is the discharge, where both changes
    // of the variable were merged into one run.
    EXPECT_EQ(log, (Log{"value new", "value new"}));
}

class GuardedSessionCommand : public ObjectCommand<Session> {
  public:
    explicit GuardedSessionCommand(Log& log) : log(log) {}
    using ObjectCommand::isAlwaysEnabled;
    using ObjectCommand::printDisableReason;
    using ObjectCommand::run;
    // True just for a session named "always", so a test can switch the rule by renaming the
    // session or storing another one.
    bool isAlwaysEnabled(Session* session) override {
        return session != nullptr && session->name == "always";
    }
    void printDisableReason(Session* session, _jyx_telva_utl::OutputStream& out) override {
        // Must handle null, as the untyped form passes null when the document has no session.
        out << (session != nullptr ? "a session that is not always" : "no session");
    }
    void run(Session* session) override { log.push_back("ran on " + session->name); }
    Log& log;
};

TEST_F(LinkTest, ObjectCommandsAskTheirTypedTwinsWithTheDocumentsObject) {
    auto* command = hold(new GuardedSessionCommand(log));
    _jyx_telva_utl::StringBuffer reason(80, true);
    // Called with a document: the untyped form looks up its session, finds none and asks the typed
    // twin with null.
    command->printDisableReason(document, reason);
    EXPECT_STREQ(reason.makeString(), "no session");
    command->execute(document);
    EXPECT_TRUE(log.empty()) << "no session: the default typed isEnabled asks the null document";

    auto* session = new Session(document, "always");
    document->addModel(Session::ID, session);
    command->execute(document);
    EXPECT_EQ(log, Log{"ran on always"});
    // The default typed isEnabled: the untyped isAlwaysEnabled of the
    // object's own document.
    session->name = "sometimes";
    // The session's own document holds this same session, whose new name makes isAlwaysEnabled()
    // false, so the default isEnabled() is false too.
    EXPECT_FALSE(command->isEnabled(session));
    Document* elsewhere = makeDocument(typeB(), "Elsewhere");
    elsewhere->addModel(Session::ID, new Session(elsewhere, "always"));
    // The session passed in is named "unheld" and would fail the rule itself. The answer is true
    // because its document holds another session, "always", and that one is asked.
    EXPECT_TRUE(command->isEnabled(new Session(elsewhere, "unheld")));
    // A null document has no session to act on, so nothing runs and the log keeps its single
    // entry.
    command->execute(nullptr);
    EXPECT_EQ(log.size(), 1u);
    Finalizer::run();
}

}  // namespace
