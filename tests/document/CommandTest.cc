// Command execution under the enable rule and the command runner, the chain
// command, and the enable link's command.
#include <gtest/gtest.h>

#include <string>

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/DocumentManager.h"
#include "document/DocumentTestSupport.h"
#include "document/EnclosingDocument.h"
#include "utl/Exception.h"

namespace {

using namespace document_test;
using _jyx_telva_document::ChainCommand;
using _jyx_telva_document::CommandClass;
using _jyx_telva_document::CommandRunner;
using _jyx_telva_document::EnableLinkBase;
using _jyx_telva_document::enclosingDocument;

// A runner that logs what it is asked and answers `enabled`.
class LoggingRunner : public CommandRunner {
  public:
    // Keeps a reference to the test's own Log, so the test reads the entries directly and the
    // runner must not be called once that Log has gone out of scope.
    explicit LoggingRunner(Log& log) : log(log) {}
    // Logs before handing over to the base class, whose runCommand is what runs the command. That
    // is why "runner runs" comes ahead of the command's own entry in the expected logs.
    void runCommand(Document* document, Command* command) override {
        log.push_back("runner runs");
        CommandRunner::runCommand(document, command);
    }
    // Looks at neither the document nor the command. The answer is the field the test sets, so a
    // result that follows it shows that the runner decided and not the command.
    bool isCommandEnabled(Document*, Command*) override {
        log.push_back("runner asked");
        return enabled;
    }
    Log& log;
    bool enabled = true;
};

// A window-like document that tables are built under.
class Window : public Document {
  public:
    Window() : Document(typeA(), "Window") {}
};

class FirstCommand : public CommandClass<FirstCommand> {};
// The second template argument becomes the base class, so a RefinedCommand is also a FirstCommand,
// while the template still gives it an ID and a singleton of its own.
class RefinedCommand : public CommandClass<RefinedCommand, FirstCommand> {};
class ChainedCommand : public CommandClass<ChainedCommand, ChainCommand> {};

TEST_F(DocumentTest, EachCommandClassHasItsOwnIdentifierAndOneInstance) {
    // The addresses of the identifiers are compared. If RefinedCommand merely inherited the ID of
    // FirstCommand, both entries would be the same pointer and the test would fail.
    const InterfaceID* ids[] = {&FirstCommand::ID, &RefinedCommand::ID, &ChainedCommand::ID};
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(FirstCommand::singleton(), FirstCommand::singleton());
    // Both sides are cast to Command* to compare them as one type. They differ only if the refined
    // class makes its own instance instead of returning the one of its base.
    EXPECT_NE(static_cast<Command*>(FirstCommand::singleton()),
              static_cast<Command*>(RefinedCommand::singleton()));
    EXPECT_NE(nullptr, dynamic_cast<FirstCommand*>(RefinedCommand::singleton()));
    EXPECT_NE(nullptr, dynamic_cast<ChainCommand*>(ChainedCommand::singleton()));
}

// A command class's argument table answers each getter for its own rows
// and type; a refined class adds rows and finds its base's.
class TableCommand : public CommandClass<TableCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<String> Name;
    static _jyx_telva_utl::LocalVariable<int> Count;
    static _jyx_telva_utl::LocalVariable<long double> Magnitude;
    static _jyx_telva_utl::LocalVariable<TclObject> Items;
    // Each row ties a name to one of the static variables above. The getters give back the address
    // of that same object, so a caller that finds a variable by name and one that uses the static
    // member work on one value.
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"Name", Name}, {"Count", Count}, {"Magnitude", Magnitude}, {"Items", Items}};
};
// The braces matter: with parentheses around String() this line would be parsed as the declaration
// of a function and not as the definition of the variable. The same holds for Items below.
_jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> TableCommand::Name{_jyx_telva_utl::String()};
_jyx_telva_utl::LocalVariable<int> TableCommand::Count(0);
_jyx_telva_utl::LocalVariable<long double> TableCommand::Magnitude(0);
_jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject> TableCommand::Items{
    _jyx_telva_tcl::utl::TclObject()};

class RefinedTableCommand : public CommandClass<RefinedTableCommand, TableCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<long long> Start;
    // This table hides the one of TableCommand and lists the new row alone. "Name", "Count" and
    // the other rows are still found because the lookup goes on to the base class's table.
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"Start", Start}};
};
_jyx_telva_utl::LocalVariable<long long> RefinedTableCommand::Start(0);

// Runs the same checks on the base and the refined command, since a refined class has to answer
// for the inherited rows exactly as its base does. Pointers are compared, so an equal copy of a
// variable would not pass.
TEST_F(DocumentTest, AnArgumentTableAnswersTheGettersOfItsRowsTypes) {
    for (Command* command : {static_cast<Command*>(TableCommand::singleton()),
                             static_cast<Command*>(RefinedTableCommand::singleton())}) {
        EXPECT_EQ(command->getStringArgumentVariable("Name"), &TableCommand::Name);
        EXPECT_EQ(command->getIntegerArgumentVariable("Count"), &TableCommand::Count);
        EXPECT_EQ(command->getLDoubleArgumentVariable("Magnitude"), &TableCommand::Magnitude);
        EXPECT_EQ(command->getTclObjectArgumentVariable("Items"), &TableCommand::Items);
        // A row asked for with another type, or a name of no row: none.
        EXPECT_EQ(command->getIntegerArgumentVariable("Name"), nullptr);
        // The type has to match exactly, with no conversion between related types: a long double
        // row is not found as a double, nor a long long row as a long. Names are case-sensitive,
        // so "name" does not find "Name".
        EXPECT_EQ(command->getStringArgumentVariable("Count"), nullptr);
        EXPECT_EQ(command->getDoubleArgumentVariable("Magnitude"), nullptr);
        EXPECT_EQ(command->getStringArgumentVariable("name"), nullptr);
        EXPECT_EQ(command->getLongArgumentVariable("Start"), nullptr);
    }
    // The lookup goes from the refined class to its base and not the other way, so the base
    // command knows nothing of "Start".
    EXPECT_EQ(TableCommand::singleton()->getLongLongArgumentVariable("Start"), nullptr);
    EXPECT_EQ(RefinedTableCommand::singleton()->getLongLongArgumentVariable("Start"),
              &RefinedTableCommand::Start);
    // A class without a table has no arguments.
    EXPECT_EQ(FirstCommand::singleton()->getStringArgumentVariable("Name"), nullptr);
}

TEST_F(DocumentTest, ACommandReachesItsEnclosingDocumentThroughTheParents) {
    Window* window = hold(new Window());
    Document* table = makeDocument(typeB(), "Table");
    Document* row = makeDocument(typeB(), "Row");
    Document* alone = makeDocument(typeB(), "Alone");
    // Sets the parent links directly, giving the path row, table, window. From row the search
    // takes two steps up, from window none, because a document counts as its own enclosing
    // document. The document without a parent and the null pointer both give null.
    table->parent = window;
    row->parent = table;
    const struct {
        Document* from;
        Window* expected;
    } cases[] = {
        {window, window}, {table, window}, {row, window}, {alone, nullptr}, {nullptr, nullptr}};
    // The message guards against null because the last case has no document to take a type name
    // from.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, enclosingDocument<Window>(c.from))
            << (c.from != nullptr ? c.from->typeName.c_str() : "null");
}

TEST_F(DocumentTest, ExecuteAppliesTheEnableRule) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    LoggingCommand* always = hold(new LoggingCommand(log, "always"));
    LoggingCommand* enabled = hold(new LoggingCommand(log, "enabled"));
    LoggingCommand* disabled = hold(new LoggingCommand(log, "disabled"));
    // setEnabled puts a command under the enable rule. The command "always" never gets this call,
    // so writing its enabled field directly changes nothing for it.
    enabled->setEnabled(true);
    disabled->setEnabled(false);
    always->enabled = false;  // ignored: always enabled

    for (LoggingCommand* command : {always, enabled, disabled}) command->execute(document);
    EXPECT_EQ(log, (Log{"always@Doc", "enabled@Doc"}));
    EXPECT_TRUE(always->isExecutionEnabled(document));
    EXPECT_TRUE(enabled->isExecutionEnabled(document));
    EXPECT_FALSE(disabled->isExecutionEnabled(document));
    // A null document overrules even an always enabled command: isExecutionEnabled answers false,
    // and execute returns without running the body or logging anything.
    EXPECT_FALSE(always->isExecutionEnabled(nullptr));
    log.clear();
    always->execute(nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(DocumentTest, TheCommandRunnerDecidesAndRunsUnlessTheCommandIsAlwaysEnabled) {
    Log log;
    Document* parent = makeDocument(typeA(), "Parent");
    Document* document = makeDocument(typeB(), "Doc");
    // The runner is set on the parent after the child has inherited from it, and the child's
    // commands still reach it. Commands executed on a child therefore depend on the runner its
    // parent has at that time.
    document->inherit(parent);
    LoggingRunner* runner = hold(new LoggingRunner(log));
    parent->setCommandRunner(runner);
    LoggingCommand* always = hold(new LoggingCommand(log, "always"));
    LoggingCommand* ruled = hold(new LoggingCommand(log, "ruled"));
    ruled->setEnabled(false);  // the runner's answer counts, not this one

    // An always enabled command skips the question but not the runner: there is no "runner asked"
    // entry, yet the run still goes through runCommand.
    always->execute(document);
    EXPECT_EQ(log, (Log{"runner runs", "always@Doc"}));
    log.clear();
    ruled->execute(document);
    EXPECT_EQ(log, (Log{"runner asked", "runner runs", "ruled@Doc"}));
    log.clear();
    // A refusal ends the execution after the question, so runCommand is not called and the log
    // holds "runner asked" alone.
    runner->enabled = false;
    ruled->execute(document);
    EXPECT_EQ(log, (Log{"runner asked"}));
}

TEST_F(DocumentTest, AChainRunsItsLatestMemberFirstUntilOneSaysDone) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    ChainCommand* chain = hold(new ChainCommand);
    EXPECT_FALSE(chain->isEnabled(document)) << "an empty chain is not enabled";
    // Executing the empty chain must be harmless, since it has no member to call.
    chain->execute(document);

    LoggingCommand* a = hold(new LoggingCommand(log, "A"));
    LoggingCommand* b = hold(new LoggingCommand(log, "B"));
    LoggingCommand* c = hold(new LoggingCommand(log, "C"));
    // Adds A, B, C, then B again and a null. The run gives C, B, A: the second B neither runs
    // twice nor moves to the front, and the null is left out.
    chain->addCommandToChain(a);
    chain->addCommandToChain(b);
    chain->addCommandToChain(c);
    chain->addCommandToChain(b);
    chain->addCommandToChain(nullptr);
    chain->execute(document);
    EXPECT_EQ(log, (Log{"C@Doc", "B@Doc", "A@Doc"}));

    // B stops the run: A does not run; the next run starts again with C.
    log.clear();
    // The command logs itself as well as running its body, so "B@Doc" still appears in the run
    // that B stops. Only the members after it, here A, are cut off.
    b->body = [](Document*) { ChainCommand::done(); };
    chain->execute(document);
    b->body = nullptr;
    chain->execute(document);
    EXPECT_EQ(log, (Log{"C@Doc", "B@Doc", "C@Doc", "B@Doc", "A@Doc"}));

    // done() outside a run has no effect on a later run.
    log.clear();
    ChainCommand::done();
    chain->execute(document);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(DocumentTest, AChainIsEnabledWhenOneMemberIsAndSkipsTheOthers) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    ChainCommand* chain = hold(new ChainCommand);
    LoggingCommand* a = hold(new LoggingCommand(log, "A"));
    LoggingCommand* b = hold(new LoggingCommand(log, "B"));
    // One enabled member is enough to enable the chain, but a chain holding ruled members is not
    // always enabled. B comes first in the run and is passed over because it is disabled, so A
    // alone logs.
    a->setEnabled(true);
    b->setEnabled(false);
    chain->addCommandToChain(a);
    chain->addCommandToChain(b);
    EXPECT_TRUE(chain->isEnabled(document));
    EXPECT_FALSE(chain->isAlwaysEnabled(document));
    chain->execute(document);
    EXPECT_EQ(log, (Log{"A@Doc"}));
}

TEST_F(DocumentTest, DoneStopsOnlyTheInnermostChainAndAnExceptionEndsTheRun) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    ChainCommand* outer = hold(new ChainCommand);
    ChainCommand* inner = hold(new ChainCommand);
    LoggingCommand* innerFirst = hold(new LoggingCommand(log, "inner first"));
    LoggingCommand* innerLast = hold(new LoggingCommand(log, "inner last"));
    LoggingCommand* outerLast = hold(new LoggingCommand(log, "outer last"));
    // The latest member added runs first, so each chain is filled in reverse: "inner last" goes in
    // before "inner first", and likewise for the outer chain.
    inner->addCommandToChain(innerLast);
    inner->addCommandToChain(innerFirst);
    innerFirst->body = [](Document*) { ChainCommand::done(); };
    LoggingCommand* callsInner = hold(new LoggingCommand(log, "outer first"));
    // Runs a whole chain inside a member of another one. done() in the inner chain drops "inner
    // last", but the outer chain goes on to "outer last", so each run needs its own stop state.
    callsInner->body = [inner](Document* d) { inner->run(d); };
    outer->addCommandToChain(outerLast);
    outer->addCommandToChain(callsInner);
    outer->run(document);
    EXPECT_EQ(log, (Log{"outer first@Doc", "inner first@Doc", "outer last@Doc"}));

    log.clear();
    // Now the inner member throws instead of calling done(). The exception must pass through both
    // chains and reach the caller as a pointer, which is why EXPECT_THROW names a pointer type.
    innerFirst->body = [](Document*) {
        _jyx_telva_utl::Exception::throwException("member failed");
    };
    EXPECT_THROW(outer->run(document), _jyx_telva_utl::Exception*);
    // The variable must be null again once both runs have been left by the exception. A value left
    // behind would still refer to a run that has ended.
    EXPECT_EQ(ChainCommand::shouldPerformNextCommand.get(), nullptr);
}

// Logs the enable states it is given.
class LoggingEnabler : public EnableCommand {
  public:
    explicit LoggingEnabler(Log& log) : log(log) {}
    // Writes a null reason as "null" and an empty one as nothing between the brackets, so the log
    // tells the two apart.
    void enableCommand(bool enabled, const char* reason) override {
        log.push_back(std::string(enabled ? "enabled" : "disabled") + " [" +
                      (reason != nullptr ? reason : "null") + "]");
    }
    Log& log;
};

TEST_F(DocumentTest, AnEnableLinkPublishesStateAndReason) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    LoggingCommand* command = hold(new LoggingCommand(log, "command"));
    command->setEnabled(false);
    command->reason = "R";
    LoggingEnabler* enabler = hold(new LoggingEnabler(log));
    EnableLinkBase* link = hold(new EnableLinkBase(enabler, command));
    link->execute(document);
    // The command keeps its reason "R", but an enabled command is published with an empty reason.
    // The run with a null document after it publishes nothing, so the log stays at two entries.
    command->setEnabled(true);
    link->execute(document);
    link->run(nullptr);
    EXPECT_EQ(log, (Log{"disabled [R]", "enabled []"}));
}

TEST_F(DocumentTest, AnEnableLinkWhoseEnablerDiedDoesNotAskTheCommand) {
    Log log;
    Document* document = makeDocument(typeA(), "Doc");
    struct CountingCommand : LoggingCommand {
        using LoggingCommand::LoggingCommand;
        // Leaves a trace whenever the link consults the command, so an empty log at the end proves
        // that the question was never put.
        bool isEnabled(Document*) override {
            log.push_back("asked");
            return true;
        }
    };
    CountingCommand* command = hold(new CountingCommand(log, "command"));
    command->setEnabled(true);
    ObjRef<EnableLinkBase> link;
    {
        // The enabler's reference ends with this block while the link lives on outside it. The
        // test relies on the link not keeping its enabler alive.
        ObjRef<LoggingEnabler> enabler(new LoggingEnabler(log));
        link = new EnableLinkBase(enabler, command);
    }
    // Lets pending finalization happen before the link runs, so that the link meets an enabler
    // that is really gone.
    Finalizer::run();
    link->run(document);
    EXPECT_TRUE(log.empty());
}

}  // namespace
