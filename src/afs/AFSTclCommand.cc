// The namespace command base (afs/AFSTclCommand.h).
#include "afs/AFSTclCommand.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace afs {

using _jyx_telva_utl::Exception;

// ---- The stages of the chain ------------------------------------------------------

// Performs the command's action.
class AFSTclCommand::RunnableCollector::ActionNodeCollector : public AFSNodeCollector {
  public:
    explicit ActionNodeCollector(AFSTclCommand& command) : command(command) {}
    bool collect(const AFSNode* node) override { return command.apply(node); }

  private:
    AFSTclCommand& command;
};

// Passes nodes on while the count is below the limit; at the limit writes
// the limit message and stops the search. Never throws.
class AFSTclCommand::RunnableCollector::Limiter : public AFSNodeCollector {
  public:
    Limiter(AFSTclCommand& command, AFSNodeCollector* next) : command(command), next(next) {}
    bool collect(const AFSNode* node) override {
        // The test runs before the action, and the count moves only when apply performs an
        // operation, so nodes that lead to no operation use up nothing. With limit 100 and one
        // operation per node, the nodes that meet counts 0 to 99 pass and the next one gets the
        // message. A run of exactly 100 operations with no further node reaching this stage writes
        // none.
        if (command.count < command.limit) return next->collect(node);
        if (command.out == nullptr) return false;
        *command.out << "Limit of " << command.limit
                     << " operations reached.\nUse -limit option to increase the limit.\nUse "
                        "-unlimited option to ignore the limit.\n";
        // The count is not set back between paths, so a later path or walk that brings another
        // node here stops in turn and writes the message again.
        return false;
    }

  private:
    AFSTclCommand& command;
    AFSNodeCollector* next;
};

// Decides descent in -tree walks.
class AFSTclCommand::RunnableCollector::TraverseFilter : public AFSNodeCollector {
  public:
    explicit TraverseFilter(AFSTclCommand& command) : command(command) {}
    bool collect(const AFSNode* node) override { return command.isNodeTraversable(node); }

  private:
    AFSTclCommand& command;
};

// Walks the subtree of every node it gets; whatever the walk answers, the
// search goes on.
class AFSTclCommand::RunnableCollector::TraverseDispatcher : public AFSNodeCollector {
  public:
    TraverseDispatcher(AFSNodeCollector* descend, AFSNodeCollector* next)
        : descend(descend), next(next) {}
    bool collect(const AFSNode* node) override {
        // The walk's answer is dropped on purpose: a walk stopped by the limit ends here, and the
        // search for further selected nodes continues.
        node->traverseAFSTree(*descend, *next);
        return true;
    }

  private:
    AFSNodeCollector* descend;
    AFSNodeCollector* next;
};

// Passes every node on the first time it arrives in the run; repeats go on.
class AFSTclCommand::RunnableCollector::Uniquifier
    : public _jyx_telva_utl::CollectorFilter<const AFSNode*> {
  public:
    explicit Uniquifier(AFSNodeCollector* next) : CollectorFilter<const AFSNode*>(next) {}
    // Nodes are compared by address. This stage stands in front of the tree walk, so it sees the
    // nodes that paths select and not those a walk finds; with overlapping paths a walk may meet a
    // node again.
    bool check(const AFSNode* node) override { return seen.insert(node).second; }

  private:
    _jyx_telva_utl::PointerHashSet<const AFSNode*> seen;
};

void AFSTclCommand::RunnableCollector::push(AFSNodeCollector* stage) {
    // createAdditionalFilter may answer null, as the base does; the chain then stays as it is and
    // the next stage links to the same successor.
    if (stage == nullptr) return;
    stages.emplace_back(stage);
    // The raw pointer stays valid when the vector grows, because growing moves the owning pointers
    // and not the stages themselves.
    first = stage;
}

void AFSTclCommand::RunnableCollector::build() {
    const AFS* root = command.parser->getAFS();
    // The chain is made from its end to its head, since a stage takes its successor when
    // constructed. The order of these pushes is therefore the reverse of the order in which a node
    // meets the stages.
    push(new ActionNodeCollector(command));
    push(new Limiter(command, first));
    push(root->createAFSKindsFilter(command.kinds, first));
    push(root->createAFSNamesFilter(command.names, first));
    push(command.createAdditionalFilter(first));
    AFSNodeCollector* descend = new TraverseFilter(command);
    // Stored without push: this filter answers questions about descent and is no link of the
    // chain, so it must be owned here but must not become the first stage.
    stages.emplace_back(descend);
    // Subtrees that cannot hold a node of the kinds asked for are not walked:
    // every row passes the kind filter, so the rows stay the same.
    if (AFSNodeCollector* pruned = root->createAFSKindsDescentFilter(command.kinds, descend)) {
        // The pruning filter is given the traverse filter as its successor, so both have to live
        // as long as the collector.
        stages.emplace_back(pruned);
        descend = pruned;
    }
    // The dispatcher takes over the filters made so far as the target of its walks. A selected
    // node is therefore walked before its own kind or name is tested, and a node outside the -kind
    // values can still lead to matching nodes below it.
    if (command.tree) push(new TraverseDispatcher(descend, first));
    push(new Uniquifier(first));
}

bool AFSTclCommand::RunnableCollector::collect(const AFSNode* node) {
    return first != nullptr && first->collect(node);
}

// ---- The command ------------------------------------------------------------------

AFSTclCommand::AFSTclCommand(const AFSSession* parser, _jyx_telva_utl::OutputStream* out)
    : result(), parser(parser), out(out), count(0), limit(100), tree(false) {
    // The three lists must be lists from the start, because words are appended to them and their
    // element counts are read even when no such word was given.
    kinds.makeEmptyList();
    names.makeEmptyList();
    paths.makeEmptyList();
}

AFSTclCommand::~AFSTclCommand() {}

AFSNodeCollector* AFSTclCommand::createAdditionalFilter(AFSNodeCollector*) const { return nullptr; }

void AFSTclCommand::usage() const {
    String action = getActionName();
    *out << "\nUsage: " << action
         << " [ -tree | -kind <kind(s)> | -name <name> | <path> | -limit <number> | -unlimited "
         << moreOptionsSyntax()
         << "]*\n\nAt least one <path> must be specified unless -tree is specified.\nIf -tree is "
            "specified and no <path> is given, <path> is presumed to be root.\n\n-limit denotes "
            "the maximal number of "
         << action << " operations to be performed.\nThe current limit is " << limit
         << ".\n\n<kind(s)> denote one or more element kinds, delimited by \"|\".\n";
}

void AFSTclCommand::reportMissingCustomArgument() const {}

bool AFSTclCommand::processCustomFlag(const String&, bool& takesValue) {
    takesValue = false;
    return false;
}

bool AFSTclCommand::processCustomArgument(const String&, bool& takesValue) {
    takesValue = false;
    return false;
}

String AFSTclCommand::moreOptionsSyntax() const { return String(); }

void AFSTclCommand::postAction() {}

void AFSTclCommand::checkValidity() {
    if (paths.getElementCount() > 0) return;
    if (!tree) reportProblemAndThrowException(String("Missing path(s)"));
    paths << "";
}

void AFSTclCommand::reportProblemAndThrowException(const String& message) const {
    // The message may be a line of the exception being handled, which the
    // next throw frees: keep a copy of the text.
    String text(message.c_str());
    // Without an output the problem is only thrown.
    if (out != nullptr) {
        *out << text << ".\n";
        usage();
        *out << "\n";
    }
    Exception::throwException(text);
}

void AFSTclCommand::reportTclProblemAndThrowException() const {
    reportProblemAndThrowException(String(TclObject::getLastResult().getString()));
}

void AFSTclCommand::reportSystemProblemAndThrowException() const {
    // errno is saved before anything else, since the calls below, writing to the output included,
    // may change it.
    int error = errno;
    // An errno of 0 means that no system error was recorded; strerror would still give a text for
    // it, so it is sent to the fallback message instead.
    const char* text = error == 0 ? nullptr : std::strerror(error);
    reportProblemAndThrowException(
        String(text == nullptr || *text == '\0' ? "Internal Error" : text));
}

// Reads the words with one mark per kind of pending value. A flag sets its mark, and the next word
// without a leading dash is taken as that value and clears it. A flag arriving while a mark is set
// is a problem, so two marks are not set together.
bool AFSTclCommand::processArguments(const TclObject& words) {
    bool limitMark = false;
    bool kindMark = false;
    bool nameMark = false;
    bool customMark = false;
    // Reports the problem of the mark still set, if any.
    auto reportMark = [&]() {
        if (limitMark) reportProblemAndThrowException(String("Missing argument to -limit"));
        if (kindMark) reportProblemAndThrowException(String("Missing argument to -kind"));
        if (nameMark) reportProblemAndThrowException(String("Missing argument to -name"));
        if (customMark) {
            reportMissingCustomArgument();
            reportProblemAndThrowException(String("Missing custom argument"));
        }
    };
    int wordCount = words.getElementCount();
    for (int i = 0; i < wordCount; ++i) {
        TclObject wordValue = words.getElement(i);
        String word(wordValue.getString());
        if (word.c_str()[0] == '-') {
            // A word with a leading dash is treated as a flag even where a value is due: "-limit
            // -5" reports the missing argument to -limit, not a number that is not positive.
            reportMark();
            if (word == "-tree") {
                tree = true;
            } else if (word == "-unlimited") {
                // This writes the same field as -limit, so the later of the two options wins.
                limit = INT_MAX;
            } else if (word == "-limit") {
                limitMark = true;
            } else if (word == "-kind") {
                kindMark = true;
            } else if (word == "-name") {
                nameMark = true;
            } else if (word == "-help") {
                usage();
                return false;
            } else if (!processCustomFlag(word, customMark)) {
                _jyx_telva_utl::StringBuffer message;
                message << "Unknown flag " << word;
                reportProblemAndThrowException(message);
            }
            continue;
        }
        if (limitMark) {
            // Read wide, so that a number object beyond 32 bits is refused
            // rather than cut to its low bits; a word that is no integer
            // reads -1.
            long value = wordValue.getLong(-1);
            // The fallback -1 falls below the range, so words that are no integer and numbers
            // below 1 share one message. Where long has 64 bits, 3000000000 is refused here
            // because it exceeds 2147483647.
            if (value < 1 || value > INT_MAX)
                reportProblemAndThrowException(String("Expecting positive argument to -limit"));
            limit = int(value);
            limitMark = false;
        } else if (kindMark) {
            kinds << wordValue;
            kindMark = false;
        } else if (nameMark) {
            names << wordValue;
            nameMark = false;
        } else if (customMark) {
            // The mark is cleared before the call and not after it, because the subclass may set
            // it again to ask for one more word.
            customMark = false;
            if (!processCustomArgument(word, customMark)) {
                reportMissingCustomArgument();
                reportProblemAndThrowException(String("Missing custom argument"));
            }
        } else {
            // Paths are stored unparsed. Parsing waits until the words are read, so a problem in
            // the options is reported before any node is searched.
            paths << wordValue;
        }
    }
    // Catches a flag that ends the words without its value, such as a final "-kind", which no
    // later word could reveal.
    reportMark();
    return true;
}

TclObject AFSTclCommand::doit(const TclObject& words) {
    if (parser == nullptr || parser->getAFS() == nullptr)
        reportProblemAndThrowException(String("Cannot run command"));
    const AFS* root = parser->getAFS();
    result = TclObject("");
    RunnableCollector collector(*this);
    if (processArguments(words)) {
        // The chain is built from the finished fields, so options apply to paths on either side of
        // them: "-tree" after a path works as it does before it. Building earlier would miss
        // kinds, names and the tree setting read later.
        collector.build();
        checkValidity();
    }
    // The count is taken after checkValidity, which may add a path of its own.
    int pathCount = paths.getElementCount();
    for (int i = 0; i < pathCount; ++i) {
        AFSPath path;
        try {
            // Each path is parsed just before its search. If the second of two paths is malformed,
            // the nodes of the first have already been acted on when the problem is thrown.
            path = parser->parseAFSPath(String(paths.getElement(i).getString()));
        } catch (Exception* e) {
            reportProblemAndThrowException(e->toOneLine());
        }
        // One collector serves the paths of the run, so the nodes seen and the operation count
        // carry over from one path to the next.
        root->getAFSNodesWithWildcards(path, collector);
    }
    // Skipped when a problem was thrown above. It runs before the result is returned, so a
    // subclass can still set the result here.
    postAction();
    return result;
}

}  // namespace afs
}  // namespace _jyx_telva_v2
