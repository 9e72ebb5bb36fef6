// Commands, the chain command and the enable link's command (see Command.h).
#include "document/Command.h"

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_document {

using _jyx_telva_utl::LocalVariable;

Command::~Command() {}

void Command::run(Document*) {}

LocalVariable<Command::String>* Command::getStringArgumentVariable(const String&) {
    return nullptr;
}
LocalVariable<int>* Command::getIntegerArgumentVariable(const String&) { return nullptr; }
LocalVariable<long>* Command::getLongArgumentVariable(const String&) { return nullptr; }
LocalVariable<long long>* Command::getLongLongArgumentVariable(const String&) { return nullptr; }
LocalVariable<double>* Command::getDoubleArgumentVariable(const String&) { return nullptr; }
LocalVariable<long double>* Command::getLDoubleArgumentVariable(const String&) { return nullptr; }
LocalVariable<Command::TclObject>* Command::getTclObjectArgumentVariable(const String&) {
    return nullptr;
}

bool Command::isEnabled(Document* document) { return isAlwaysEnabled(document); }

void Command::printDisableReason(Document*, _jyx_telva_utl::OutputStream&) {}

bool Command::isAlwaysEnabled(Document*) { return true; }

void Command::setupListeners(Document*, EnableCommand*) {}

// The tests run from cheapest authority to last resort: an always enabled command is settled
// before the runner is asked, and isEnabled decides only when the document finds no runner.
bool Command::isExecutionEnabled(Document* document) {
    if (document == nullptr) return false;
    if (isAlwaysEnabled(document)) return true;
    if (CommandRunner* runner = document->getCommandRunner()) {
        return runner->isCommandEnabled(document, this);
    }
    return isEnabled(document);
}

void Command::execute(Document* document) {
    if (document == nullptr) return;
    // The runner is looked up once and serves both the enable test and the run below, which is why
    // the decision of isExecutionEnabled is written out again here.
    CommandRunner* runner = document->getCommandRunner();
    if (!isAlwaysEnabled(document)) {
        bool enabled =
            runner != nullptr ? runner->isCommandEnabled(document, this) : isEnabled(document);
        // A disabled command is skipped without a word: its reason reaches
        // the user through the enable links only.
        if (!enabled) return;
    }
    if (runner != nullptr) {
        runner->runCommand(document, this);
    } else {
        run(document);
    }
}

EnableCommand::~EnableCommand() {}

// ---- ChainCommand ---------------------------------------------------------------------------

LocalVariable<bool*> ChainCommand::shouldPerformNextCommand(nullptr);

ChainCommand::~ChainCommand() {
    while (!chain.empty()) chain.pop_front();
}

void ChainCommand::addCommandToChain(Command* command) {
    if (command == nullptr) return;
    // Membership is by object identity, and a command already present keeps its place: adding A, B
    // and then A again leaves B, A.
    for (const auto& member : chain) {
        if (member.operator->() == command) return;
    }
    chain.emplace_front(command);
}

void ChainCommand::done() {
    // The variable holds a pointer to the local flag of the innermost run, so clearing it ends
    // that run while an enclosing chain continues.
    bool* proceed = shouldPerformNextCommand.get();
    if (proceed != nullptr) *proceed = false;
}

void ChainCommand::run(Document* document) {
    bool proceed = true;
    // The flag is declared before its binding, so the binding is undone first and the variable
    // never keeps a pointer to a dead local.
    _jyx_telva_utl::Local<bool*> flag(shouldPerformNextCommand, &proceed);
    // Members are inserted at the front only, so the walk's position stays
    // valid whatever a member adds.
    for (auto member = chain.begin(); member != chain.end(); ++member) {
        // A strong reference of the walk's own keeps the member alive until its execute returns.
        _jyx_telva_object::ObjRef<Command> held(*member);
        // A disabled member is skipped inside execute and leaves the flag true, so the chain goes
        // on to the next one.
        held->execute(document);
        if (!proceed) break;
    }
}

bool ChainCommand::isEnabled(Document* document) {
    for (const auto& member : chain) {
        if (member->isExecutionEnabled(document)) return true;
    }
    return false;
}

// Answering false sends execute and isExecutionEnabled on to the runner or to isEnabled, so a
// chain without an enabled member is not run by default.
bool ChainCommand::isAlwaysEnabled(Document*) { return false; }

// ---- EnableLinkBase -------------------------------------------------------------------------

EnableLinkBase::EnableLinkBase(EnableCommand* enabler, Command* command)
    : enabler(enabler), command(command) {}

EnableLinkBase::~EnableLinkBase() {}

void EnableLinkBase::run(Document* document) {
    if (document == nullptr) return;
    EnableCommand* target = enabler;
    if (target == nullptr) return;
    Command* source = command;
    if (source == nullptr) return;
    // The published state comes from the same rule execute applies, including the runner's say, so
    // the two agree for the same document.
    bool enabled = source->isExecutionEnabled(document);
    _jyx_telva_utl::StringBuffer reason(80, true);
    if (!enabled) source->printDisableReason(document, reason);
    target->enableCommand(enabled, reason.makeString());
}

}  // namespace _jyx_telva_document
