// The base of the namespace commands: trace, untrace, the transaction-trace
// pair, the find-for-trace listing, the acquire commands and the
// library-tree find. They share one option language, one usage text, one
// way of reporting problems and one selection pipeline:
//
//   action [ -tree | -kind <kind(s)> | -name <name> | <path> | -limit <number>
//          | -unlimited <more options> ]*
//
// A run (doit) reads the words, parses every path with the parser
// (afs/AFSSession.h), searches the namespace with wildcards and passes each
// node found through the chain
//
//   Uniquifier -> [TraverseDispatcher, with -tree] -> additional filter
//     -> name filter -> kind filter -> Limiter -> ActionNodeCollector (apply)
//
// so a node is tested, in this order, for uniqueness (per run, on the nodes
// the paths select), walked (with -tree, the TraverseFilter deciding
// descent), filtered by the command, by name and by kind, counted against
// the limit and acted on.
//
// Problems are written to the output stream as the message, ".\n", the
// usage text and "\n", and thrown as an Exception carrying the message
// alone; nothing is applied after one. A command without an output stream
// writes nothing (problems are only thrown, the limit only stops).
// Reaching the limit is no problem:
// "Limit of N operations reached..." is written, the current path's search
// (with -tree, the current walk) stops, later paths and walks still start,
// and postAction runs. -help writes the usage text once and is no problem
// either: the paths read before it are searched with no chain (nothing is
// applied) and postAction runs.
//
// The Tcl glue that makes a command object per call, runs it and turns its
// text and result into the Tcl result belongs to the callers. A command is
// made for one call and run once. Re-entry: parsing paths evaluates Tcl
// (afs/AFSSession.h); the subclass's operations may evaluate more.
#ifndef AFS_AFSTCLCOMMAND_H
#define AFS_AFSTCLCOMMAND_H

#include <memory>
#include <vector>

#include "afs/AFSSession.h"
#include "utl/HashMap.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace afs {

class AFSTclCommand {
  public:
    // A command searching with `parser` (normally the namespace's default
    // one; not owned) and writing to `out` (not owned).
    AFSTclCommand(const AFSSession* parser, _jyx_telva_utl::OutputStream* out);
    virtual ~AFSTclCommand();

    // ---- What a subclass supplies or changes ---------------------------------

    // Performs the command on one selected node, incrementing `count` once
    // per operation performed; false stops the whole run.
    virtual bool apply(const AFSNode* node) = 0;
    // With -tree: whether the walk enters the node's children.
    virtual bool isNodeTraversable(const AFSNode* node) = 0;
    // A further filter stage in front of `next` (owned by the caller), or
    // null (the base).
    virtual AFSNodeCollector* createAdditionalFilter(AFSNodeCollector* next) const;
    // Writes the usage text (below); subclasses may add lines.
    virtual void usage() const;
    // Writes what the subclass wants said before "Missing custom argument";
    // nothing in the base.
    virtual void reportMissingCustomArgument() const;
    // True for a flag of the subclass, setting `takesValue` when the next
    // word is its value. The base clears `takesValue` and answers false.
    virtual bool processCustomFlag(const String& word, bool& takesValue);
    // Consumes the value of the subclass's flag (may set `takesValue` again
    // to take one more word); false when the word is not acceptable. The
    // base clears `takesValue` and answers false.
    virtual bool processCustomArgument(const String& word, bool& takesValue);
    // Text inserted into the usage's syntax line before "]*", starting with
    // "| "; the null text in the base.
    virtual String moreOptionsSyntax() const;
    // The action word of the usage text ("trace", "untrace").
    virtual String getActionName() const = 0;
    // Runs once after all paths were searched; nothing in the base.
    virtual void postAction();
    // Without paths: with -tree the root is searched, otherwise "Missing
    // path(s)" is reported.
    virtual void checkValidity();

    // ---- Running ----------------------------------------------------------------

    // Runs the command on `words` (the command's words without its name) and
    // returns the result value. Problems are written and thrown (see top).
    TclObject doit(const TclObject& words);
    // Reads the words into the fields; false when -help was met (the words
    // after it are not read), else true. Problems are reported.
    bool processArguments(const TclObject& words);

    // Writes `message`, ".\n", the usage text and "\n"; throws an Exception
    // whose one line is `message`.
    [[noreturn]] void reportProblemAndThrowException(const String& message) const;
    // The same with the interpreter's last result as the message.
    [[noreturn]] void reportTclProblemAndThrowException() const;
    // The same with the system's text for errno, or "Internal Error".
    [[noreturn]] void reportSystemProblemAndThrowException() const;

    // The head of the chain (see top); it owns the stages it makes.
    class RunnableCollector;

  protected:
    TclObject result;
    const AFSSession* parser;
    _jyx_telva_utl::OutputStream* out;
    int count;
    int limit;
    bool tree;
    TclObject kinds;
    TclObject names;
    TclObject paths;
};

class AFSTclCommand::RunnableCollector : public AFSNodeCollector {
  public:
    explicit RunnableCollector(AFSTclCommand& command) : command(command), first(nullptr) {}
    // Makes the chain (see top) for the command's fields.
    void build();
    // The node to the first stage; false when no chain was built.
    bool collect(const AFSNode* node) override;

    class ActionNodeCollector;
    class Limiter;
    class TraverseFilter;
    class TraverseDispatcher;
    class Uniquifier;

  private:
    // Takes ownership of `stage` and makes it the first one.
    void push(AFSNodeCollector* stage);

    AFSTclCommand& command;
    AFSNodeCollector* first;
    std::vector<std::unique_ptr<AFSNodeCollector>> stages;
};

}  // namespace afs
}  // namespace _jyx_telva_v2

#endif  // AFS_AFSTCLCOMMAND_H
