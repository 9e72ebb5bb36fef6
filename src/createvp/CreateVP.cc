// The description language (see CreateVP.h).
#include "createvp/CreateVP.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "createvp/minitar/MinitarCommands.h"
#include "object/Object.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "sandbox/Sandbox.h"
#include "tcl/Interpreter.h"
#include "utl/Exception.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace createvp {

using _jyx_telva_tcl::utl::Interpreter;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;

// clang-format off
const char CreateVP::Usage::env[] = "Usage: env [set variable value | default variable value | unset variable | prepend variable value | append variable value]";
const char CreateVP::Usage::copy[] = "Usage: copy source_file_path ?target_relative_path? ?-env variable?";
const char CreateVP::Usage::xcopy[] = "Usage: xcopy source_directory_path ?target_relative_path? ?-env variable?";
const char CreateVP::Usage::mkdir[] = "Usage: mkdir target_relative_path ?-env variable?";
const char CreateVP::Usage::cd[] = "Usage: cd target_relative_path";
const char CreateVP::Usage::libpath[] = "Usage: libpath directory_path";
const char CreateVP::Usage::params[] = "Usage: params parameters_file_path";
const char CreateVP::Usage::default_behavior[] = "Usage: default_behavior [INSTALL_VP_FILES|RUN_VP|DO_EVERYTHING|FORCE_INSTALL]";
const char CreateVP::Usage::cmdline[] = "Usage: cmdline ...";
const char CreateVP::Usage::executable[] = "Usage: executable executable_file_path";
const char CreateVP::Usage::project[] = "Usage: project project_name";
const char CreateVP::Usage::top[] = "Usage: top top_name";
const char CreateVP::Usage::use_top[] = "Usage: use_top";
const char CreateVP::Usage::use_executable[] = "Usage: use_executable";
const char CreateVP::Usage::for_windows[] = "Usage: for_windows ?flag?";
const char CreateVP::Usage::generate[] = "Usage: generate virtual_prototype_file_path";
// clang-format on

_jyx_telva_utl::LocalVariable<bool> CreateVP::dontActuallyGenerate(false);

namespace {
// The state the commands collect into while a call of a description read
// aside runs (null: the singleton's own).
CreateVP* collectingState = nullptr;
}  // namespace

namespace impl {

// Turns a text of several lines into one exception with nested context: for "a\nb\nc" the levels a
// and b are opened in that order and c is thrown. Empty lines are dropped; a null text or one with
// no other lines gives "Tcl error".
void throwLines(const char* text) {
    std::vector<std::string> lines;
    std::string all = text != nullptr ? text : "";
    size_t start = 0;
    // Traced on "a\nb" (size 3): start 0 finds the newline at 1 and takes "a"; start 2 finds none,
    // so end is 3 and "b" is taken; start 4 ends the loop.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        if (end > start) lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty()) lines.push_back("Tcl error");
    // Each line before the last is a context line around the ones after it:
    // the levels end innermost first as the exception leaves.
    struct Levels {
        // The language does not fix the order in which a vector destroys its elements, so the
        // levels are closed from the back by hand.
        ~Levels() {
            while (!opened.empty()) opened.pop_back();
        }
        // Held by pointer, so that growth of the vector moves the pointers and leaves the opened
        // levels where they are.
        std::vector<std::unique_ptr<_jyx_telva_utl::ExceptionLevel>> opened;
    } levels;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        levels.opened.emplace_back(new _jyx_telva_utl::ExceptionLevel(String(lines[i].c_str())));
    // Thrown while the levels are still open; unwinding then destroys `levels`.
    Exception::throwException(String(lines.back().c_str()));
}

namespace {
// Climbs from a child interpreter to its outermost master. An interpreter without a master is
// returned as it is, and null stays null.
Tcl_Interp* topOf(Tcl_Interp* interp) {
    while (interp != nullptr && Tcl_GetMaster(interp) != nullptr) interp = Tcl_GetMaster(interp);
    return interp;
}
}  // namespace

// Makes the outermost master current, so that project lookups work there even when a command
// running in a description's child interpreter asks for them.
MainInterpreter::MainInterpreter()
    : binding(_jyx_telva_tcl::utl::currentInterp, topOf(TclObject::getInterpreter())) {}

// A null result marks a failed evaluation. The message is read from the interpreter straight away,
// before another evaluation can replace it.
TclObject evalLines_ex(const TclObject& command) {
    TclObject result = command.eval();
    if (result.isNull()) {
        Tcl_Interp* interp = TclObject::getInterpreter();
        throwLines(interp != nullptr ? Tcl_GetStringResult(interp) : "");
    }
    return result;
}

}  // namespace impl

namespace {

// Does not return, which the commands rely on: the code after a failed check reads words that the
// check has shown to exist.
[[noreturn]] void usage(const char* text) { Exception::throwException(String(text)); }

String word(const TclObject& arguments, int i) {
    return String(arguments.getElement(i).getString());
}
// An exact comparison: case counts, and abbreviations of an option or keyword do not match.
bool is(const TclObject& arguments, int i, const char* text) {
    return std::strcmp(arguments.getElement(i).getString(), text) == 0;
}

// Empty strings still take their place in the list, so a reader can find each part by its
// position.
TclObject triple(const String& a, const String& b, const String& c) {
    TclObject list;
    list.makeEmptyList();
    list << a << b << c;
    return list;
}

// copy and xcopy: {source target variable} of the arguments.
TclObject sourceTargetVariable(const TclObject& arguments, const char* text) {
    // The option may come first or last: `-env V src dst` and `src dst -env V` both give {src dst
    // V}. A target or variable left out becomes an empty string.
    const int n = arguments.getElementCount();
    if (n < 1 || n > 4) usage(text);
    String source = word(arguments, 0), target(""), variable("");
    if (is(arguments, 0, "-env")) {
        // With the option first, the variable and the source must both follow it, which makes
        // three words the least.
        if (n <= 2) usage(text);
        variable = word(arguments, 1);
        source = word(arguments, 2);
        if (n > 3) target = word(arguments, 3);
    } else {
        if (n > 1) target = word(arguments, 1);
        if (n > 2) {
            // The third word can only be the option, and a count of 3 means that its variable is
            // missing.
            if (!is(arguments, 2, "-env") || n == 3) usage(text);
            variable = word(arguments, 3);
        }
    }
    if (source.isEmpty()) usage(text);
    return triple(source, target, variable);
}

// ---- The commands (arguments: the words after the command's name) ------------

TclObject envCommand(const TclObject& arguments) {
    const int n = arguments.getElementCount();
    // The order of the tests matters: the variable's name is read only after the count has shown
    // that it is there.
    if (n < 2 || n > 3 || word(arguments, 1).isEmpty()) usage(CreateVP::Usage::env);
    if (is(arguments, 0, "unset")) {
        if (n != 2) usage(CreateVP::Usage::env);
    } else if (!is(arguments, 0, "set") && !is(arguments, 0, "default") &&
               !is(arguments, 0, "prepend") && !is(arguments, 0, "append")) {
        usage(CreateVP::Usage::env);
    }
    // The words are stored whole as one element, action first, and in the order given. Nothing is
    // changed in the process environment here.
    CreateVP::singleton()->environment << arguments;
    return TclObject();
}

TclObject copyCommand(const TclObject& arguments) {
    // Only records the request; no file is touched while the description is read, unless a later
    // generate acts on it.
    CreateVP::singleton()->copyFiles << sourceTargetVariable(arguments, CreateVP::Usage::copy);
    return TclObject();
}

TclObject xcopyCommand(const TclObject& arguments) {
    CreateVP::singleton()->directories << sourceTargetVariable(arguments, CreateVP::Usage::xcopy);
    return TclObject();
}

// Accepts `dir`, `dir -env V` and `-env V dir`, and records the pair {dir V}, with an empty
// variable when there is none.
TclObject mkdirCommand(const TclObject& arguments) {
    const int n = arguments.getElementCount();
    const char* text = CreateVP::Usage::mkdir;
    if (n < 1 || n > 3) usage(text);
    String target = word(arguments, 0), variable("");
    if (is(arguments, 0, "-env")) {
        if (n < 2) usage(text);
        variable = word(arguments, 1);
        // `-env V` without a directory leaves the target empty, and the test further down turns
        // that into the usage error.
        target = n > 2 ? word(arguments, 2) : String("");
    } else if (n > 1) {
        // A second word can only be the option; a count of 2 would leave it without its variable.
        if (!is(arguments, 1, "-env") || n == 2) usage(text);
        variable = word(arguments, 2);
    }
    if (target.isEmpty()) usage(text);
    TclObject element;
    element.makeEmptyList();
    element << target << variable;
    CreateVP::singleton()->mkdirs << element;
    return TclObject();
}

// A later cd replaces the earlier directory, unlike params and default_behavior, which refuse to
// be given twice.
TclObject cdCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 1) usage(CreateVP::Usage::cd);
    CreateVP::singleton()->workingDirectory = word(arguments, 0);
    return TclObject();
}

TclObject libpathCommand(const TclObject& arguments) {
    const int n = arguments.getElementCount();
    if (n > 1) usage(CreateVP::Usage::libpath);
    // No word or an empty word is accepted and adds nothing. Other directories accumulate from
    // call to call.
    if (n == 0 || word(arguments, 0).isEmpty()) return TclObject();
    CreateVP* state = CreateVP::singleton();
    state->libraryPath.add(word(arguments, 0));
    return TclObject();
}

TclObject paramsCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 1) usage(CreateVP::Usage::params);
    CreateVP* state = CreateVP::singleton();
    // The first file stays in force: a second params command fails and does not replace it.
    if (!state->parametersFile.isEmpty())
        Exception::throwException("Parameters file already specified.");
    if (word(arguments, 0).isEmpty()) usage(CreateVP::Usage::params);
    state->parametersFile = word(arguments, 0);
    return TclObject();
}

TclObject defaultBehaviorCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 1) usage(CreateVP::Usage::default_behavior);
    CreateVP* state = CreateVP::singleton();
    if (!state->defaultBehavior.isEmpty())
        Exception::throwException("Default behavior already specified.");
    if (!is(arguments, 0, "RUN_VP") && !is(arguments, 0, "INSTALL_VP_FILES") &&
        !is(arguments, 0, "DO_EVERYTHING") && !is(arguments, 0, "FORCE_INSTALL")) {
        usage(CreateVP::Usage::default_behavior);
    }
    // Stored as written, after the exact match against the four names above, so later readers can
    // compare it with those same words.
    state->defaultBehavior = word(arguments, 0);
    return TclObject();
}

TclObject cmdlineCommand(const TclObject& arguments) {
    const int n = arguments.getElementCount();
    if (n < 1) usage(CreateVP::Usage::cmdline);
    // The words are joined with single spaces and no quoting, so `cmdline {a b} c` records the
    // text "a b c". Repeated commands add to the same text.
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += ' ';
        text += arguments.getElement(i).getString();
    }
    CreateVP* state = CreateVP::singleton();
    state->commandLine.add(text.c_str());
    return TclObject();
}

TclObject executableCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 1) usage(CreateVP::Usage::executable);
    CreateVP* state = CreateVP::singleton();
    if (!state->executable.isEmpty())
        Exception::throwException("Executable file already specified.");
    if (word(arguments, 0).isEmpty()) usage(CreateVP::Usage::executable);
    state->executable = word(arguments, 0);
    // Naming an executable also selects it. Of executable, project, top, use_top and
    // use_executable, the one that ran last decides what getExecutable returns.
    state->useTop = false;
    return TclObject();
}

TclObject projectCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 1) usage(CreateVP::Usage::project);
    CreateVP* state = CreateVP::singleton();
    state->projectName = word(arguments, 0);
    if (state->projectName.isEmpty()) usage(CreateVP::Usage::project);
    // Naming a project selects the design top as the source of the executable, even before a top
    // command has named the top.
    state->useTop = true;
    return TclObject();
}

TclObject topCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 1) usage(CreateVP::Usage::top);
    CreateVP* state = CreateVP::singleton();
    state->topName = word(arguments, 0);
    if (state->topName.isEmpty()) usage(CreateVP::Usage::top);
    state->useTop = true;
    return TclObject();
}

TclObject useTopCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 0) usage(CreateVP::Usage::use_top);
    // Sets the choice without asking for a project or top; getExecutable returns a default String
    // while either name is missing.
    CreateVP::singleton()->useTop = true;
    return TclObject();
}

TclObject useExecutableCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 0) usage(CreateVP::Usage::use_executable);
    CreateVP::singleton()->useTop = false;
    return TclObject();
}

TclObject forWindowsCommand(const TclObject& arguments) {
    const int n = arguments.getElementCount();
    if (n > 1) usage(CreateVP::Usage::for_windows);
    // Without a word the flag is turned on; with one, its Tcl boolean value is taken, so
    // `for_windows 0` turns it off again.
    CreateVP::singleton()->forWindows = n == 1 ? arguments.getElement(0).getBoolean_ex() : true;
    return TclObject();
}

TclObject generateCommand(const TclObject& arguments) {
    if (arguments.getElementCount() != 1) usage(CreateVP::Usage::generate);
    CreateVP* state = CreateVP::singleton();
    state->resultPath = word(arguments, 0);
    if (state->resultPath.isEmpty()) usage(CreateVP::Usage::generate);
    state->resultPath = ShellUtilities::getProperPath(state->resultPath);
    // Tested a second time because the path has been rewritten in between and the rewritten one
    // must not be empty either.
    if (state->resultPath.isEmpty()) usage(CreateVP::Usage::generate);
    // Generation runs at once on what has been collected so far, so commands after this one come
    // too late for it. With dontActuallyGenerate set, the command records the path and nothing
    // more.
    if (!CreateVP::dontActuallyGenerate.get()) state->doGenerate();
    return TclObject();
}

// One function with its names. Slots left out of a row are null, and the loops over the table skip
// them; a row can hold at most six names.
struct CommandRow {
    const char* names[6];
    TclObject (*function)(const TclObject&);
};
// clang-format off
const CommandRow kCommands[] = {
    {{"env"},                                                        envCommand},
    {{"copy", "cp"},                                                 copyCommand},
    {{"xcopy"},                                                      xcopyCommand},
    {{"mkdir", "md"},                                                mkdirCommand},
    {{"cd", "cwd"},                                                  cdCommand},
    {{"libpath", "libdir"},                                          libpathCommand},
    {{"params", "params_file", "parameters", "parameters_file"},     paramsCommand},
    {{"default_behavior"},                                           defaultBehaviorCommand},
    {{"cmdline"},                                                    cmdlineCommand},
    {{"run", "exec", "exec_file", "executable", "executable_file"},  executableCommand},
    {{"project"},                                                    projectCommand},
    {{"top"},                                                        topCommand},
    {{"use_top"},                                                    useTopCommand},
    {{"use_executable"},                                             useExecutableCommand},
    {{"for_windows"},                                                forWindowsCommand},
    {{"generate"},                                                   generateCommand},
};
// clang-format on

}  // namespace

// Puts one separator between words unless one is already there. With ':' as separator, "a" then
// "b" gives "a:b", and so do "a:" then "b" and "a" then ":b".
void JoinedText::add(const char* word) {
    // Set before the empty test, so that adding an empty word still counts: toString then gives an
    // empty text and not a default String.
    added = true;
    if (word == nullptr || word[0] == '\0') return;
    if (word[0] != separator && !text.empty() && text.back() != separator) text += separator;
    text += word;
}

// Resets `added` as well, so toString again reports that nothing was given.
void JoinedText::clear() {
    text.clear();
    text.shrink_to_fit();
    added = false;
}

String JoinedText::toString() const { return added ? String(text.c_str()) : String(); }

CreateVP::CreateVP() { clear(); }

// Gives the state the commands write to. While serveJob runs a job's command this is the job's own
// state, so a command must ask here on each run and not keep the pointer from an earlier one.
CreateVP* CreateVP::singleton() {
    if (collectingState != nullptr) return collectingState;
    static std::once_flag once;
    static CreateVP* state = nullptr;
    std::call_once(once, [] { state = new CreateVP(); });
    return state;
}

void CreateVP::clear() {
    // The lists are made real, empty lists, so that the commands can append to them directly.
    for (TclObject* list : {&copyFiles, &directories, &mkdirs, &environment}) list->makeEmptyList();
    for (String* text : {&workingDirectory, &parametersFile, &defaultBehavior, &executable,
                         &projectName, &topName, &resultPath, &withoutSimulation}) {
        *text = String();
    }
    // dontActuallyGenerate is left alone: it is not part of the collected state but is bound by
    // whoever reads the description.
    libraryPath.clear();
    commandLine.clear();
    useTop = false;
    forWindows = false;
}

// Registers the commands in the current interpreter, so a caller must make the intended one
// current first, as makeDescriptionInterpreter does. Each alias becomes a command of its own with
// the same function.
void CreateVP::createCommands() {
    _jyx_telva_utl::minitar::tcl::MinitarCommands::init();
    for (const CommandRow& row : kCommands) {
        for (const char* name : row.names) {
            if (name != nullptr) TclObject::createCommand(name, row.function);
        }
    }
}

namespace {

// The words of a description's call: `count` elements of the list `words`
// (held by it); false, with "not a command" in `result`, when it is no list
// or an empty one.
bool callWords(const TclObject& words, TclObject& result, int& count, Tcl_Obj**& elements) {
    // The null interpreter keeps Tcl from leaving an error message anywhere, which lets a job's
    // thread call this too. The elements belong to the list and stay usable only while it is
    // unchanged.
    if (Tcl_ListObjGetElements(nullptr, words.getTclObj(), &count, &elements) != TCL_OK ||
        count < 1) {
        result = TclObject("not a command");
        return false;
    }
    return true;
}

// A description's calls and output, in the child interpreter that holds
// the commands (where generation evaluates its packer, and its standard
// output is the program's).
class DescriptionCalls : public _jyx_telva_sandbox::CallHandler {
  public:
    explicit DescriptionCalls(Tcl_Interp* interp) : interp(interp) {}

    bool call(const TclObject& words, TclObject& result) override {
        int count = 0;
        Tcl_Obj** elements = nullptr;
        if (!callWords(words, result, count, elements)) return false;
        // The words as they are, none substituted; held while the command
        // may change the list they came from.
        std::vector<Tcl_Obj*> held(elements, elements + count);
        for (Tcl_Obj* word : held) Tcl_IncrRefCount(word);
        // The command functions reach Tcl through the current interpreter, so it must be the child
        // while they run.
        _jyx_telva_utl::Local<Tcl_Interp*> current(_jyx_telva_tcl::utl::currentInterp, interp);
        // Keeps the interpreter's memory valid should the command delete it, as its result is
        // still read after the call.
        Tcl_Preserve(interp);
        // Runs at global level, whatever Tcl procedure happens to be active when the call arrives.
        int code = Tcl_EvalObjv(interp, count, held.data(), TCL_EVAL_GLOBAL);
        // Taken before the reset, which clears the interpreter's result.
        result = TclObject(Tcl_GetObjResult(interp));
        Tcl_ResetResult(interp);
        Tcl_Release(interp);
        for (Tcl_Obj* word : held) Tcl_DecrRefCount(word);
        // Anything but TCL_OK counts as a failure, so a stray break or return code is reported
        // like an error.
        return code == TCL_OK;
    }

    void output(const char* bytes, size_t length) override {
        // There may be no standard output channel, for instance after it was closed; the text is
        // then dropped.
        Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT);
        if (out != nullptr) Tcl_Write(out, bytes, int(length));
    }

  private:
    Tcl_Interp* interp;
};

}  // namespace

namespace {

// A description's child interpreter: safe, with the commands, its `puts`
// reaching standard output (as generation reports there).
_jyx_telva_object::ObjRef<Interpreter> makeDescriptionInterpreter() {
    _jyx_telva_object::ObjRef<Interpreter> child(new Interpreter(Interpreter::SAFE));
    Tcl_Interp* interp = child->getTclInterp();
    if (interp == nullptr) Exception::throwException("Cannot make the description's interpreter");
    // A safe interpreter starts without the standard channels, so stdout is shared into it. This
    // runs before the child becomes current, because the interpreter that evaluates the command
    // must be the one that owns the channel and knows the child's path.
    TclObject share;
    share << "interp"
          << "share"
          << ""
          << "stdout" << child->getInterpreterPath();
    share.eval();
    // From here until the return the child is current, and so createCommands registers in it and
    // not in the caller's interpreter.
    _jyx_telva_utl::Local<Tcl_Interp*> current(_jyx_telva_tcl::utl::currentInterp, interp);
    CreateVP::createCommands();
    return child;
}

// The names of the commands the reader hands back.
std::vector<std::string> commandNames() {
    // Taken from the same table as createCommands, aliases included, so a new row reaches both.
    // The minitar commands are not in the table and are therefore not among the names handed to
    // the reader.
    std::vector<std::string> names;
    for (const CommandRow& row : kCommands) {
        for (const char* name : row.names) {
            if (name != nullptr) names.push_back(name);
        }
    }
    return names;
}

}  // namespace

void CreateVP::runDescription(const String& path) {
    // Earlier settings are dropped before the reading starts. If the description fails halfway,
    // the singleton keeps what was collected up to that point.
    singleton()->clear();
    _jyx_telva_object::ObjRef<Interpreter> child = makeDescriptionInterpreter();
    // The description itself runs in the script reader: only the calls of
    // these commands reach this process.
    DescriptionCalls calls(child->getTclInterp());
    std::string error = _jyx_telva_sandbox::runDescription(
        path.isNull() ? std::string() : std::string(path.c_str()), commandNames(), calls);
    // An empty text means success. The failure becomes an exception here, after the reader has
    // returned, with its lines as context levels.
    if (!error.empty()) impl::throwLines(error.c_str());
}

// ---- Descriptions read aside --------------------------------------------------------------------
//
// One job per description started aside. Its Shared part is the only one
// both threads touch, under its lock; the rest is the main thread's. A job
// waits for its thread while kMaxRunningAside others run.
//
// Job states (Shared):
//   1. running       the thread waits for the reader (no call, not done)
//   2. calling       `call` holds a command's words; the thread waits for
//                    `answered`, set by the main thread with `answer`
//   3. done          `error` holds the outcome; the thread posts its last
//                    event and ends
// `ended` (endDescriptions) wakes a thread waiting in state 2: its call
// fails. Each event the thread posts names the job by its number; the main
// thread looks the job up, so an event of a job already gone does nothing.

namespace {

struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    // The number, the thread, the path and the names are filled in before the job's thread exists
    // and do not change afterwards, so that thread can read them without the lock.
    uint64_t number = 0;
    Tcl_ThreadId mainThread = nullptr;
    std::string path;
    std::vector<std::string> names;
    // State 2.
    bool calling = false;
    std::vector<std::string> call;
    // Cleared by the job's thread when it hands over a call and set by the main thread after
    // `answer` and `answerOk`, all under the lock.
    bool answered = false;
    bool answerOk = false;
    std::string answer;
    // What the description printed and the main thread has not written.
    std::string output;
    // State 3.
    bool done = false;
    // Empty when the description ran to its end without an error.
    std::string error;
    bool ended = false;
};

struct Job {
    std::shared_ptr<Shared> shared;
    // The interpreter in which the job's commands run, on the main thread; the job's own thread
    // does not use it.
    _jyx_telva_object::ObjRef<Interpreter> child;
    // Each job fills a state of its own, so descriptions read at the same time do not mix and the
    // singleton stays as it was.
    std::unique_ptr<CreateVP> state;
    // dontActuallyGenerate as it was when the job started, bound again for
    // each of its calls.
    bool dontGenerate = false;
    // Called after the thread has ended, and given the state to own. A job dropped by
    // endDescriptions does not get this call.
    CreateVP::Finished finished;
    std::thread thread;
};

// Allocated once and not freed, so it can still be used while the program exits. A map also keeps
// references to a job valid when a command served for it starts another one.
std::map<uint64_t, Job>& jobs() {
    static auto* all = new std::map<uint64_t, Job>();
    return *all;
}
// Raised before use, so numbers start at 1, and none is given out twice; a late event cannot hit a
// newer job.
uint64_t lastJobNumber = 0;
// Set by endDescriptions and not cleared again.
bool descriptionsEnded = false;

// At most this many descriptions are read aside at once, each with its
// reader process (256 MiB of bound each); the others wait their turn in
// the order they were started.
constexpr int kMaxRunningAside = 4;
// Counts threads that were started and not yet joined. It is changed on the main thread alone, so
// it needs no lock.
int runningAside = 0;
std::deque<uint64_t>& waitingJobs() {
    static auto* waiting = new std::deque<uint64_t>();
    return *waiting;
}

void readAside(std::shared_ptr<Shared> shared);

// Starts the threads of waiting jobs while there is room.
void startWaitingJobs() {
    // With six descriptions started, four get a thread and two stay queued; serveJob comes back
    // here as each one ends.
    while (runningAside < kMaxRunningAside && !waitingJobs().empty()) {
        auto found = jobs().find(waitingJobs().front());
        waitingJobs().pop_front();
        // A number whose job has gone takes up no place among the running ones.
        if (found == jobs().end()) continue;
        ++runningAside;
        found->second.thread = std::thread(readAside, found->second.shared);
    }
}

// The header must stay the first member: Tcl knows the event by that address, and serveJob casts
// it back to the whole struct.
struct JobEvent {
    Tcl_Event header;
    uint64_t number;
};

int serveJob(Tcl_Event* event, int flags);

// Queues an event of `shared`'s job on the main thread (any thread).
void postJobEvent(const Shared& shared) {
    // Tcl frees the event itself once its handler has returned 1, so the memory has to come from
    // ckalloc.
    auto* event = reinterpret_cast<JobEvent*>(ckalloc(sizeof(JobEvent)));
    event->header.proc = serveJob;
    event->header.nextPtr = nullptr;
    event->number = shared.number;
    Tcl_ThreadQueueEvent(shared.mainThread, &event->header, TCL_QUEUE_TAIL);
    // Queueing alone does not wake a main thread that is blocked waiting for events; the alert
    // does.
    Tcl_ThreadAlert(shared.mainThread);
}

// The calls of a job's description, on its thread: each one handed to the
// main thread as plain words and waited for.
class AsideCalls : public _jyx_telva_sandbox::CallHandler {
  public:
    explicit AsideCalls(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}

    bool call(const TclObject& words, TclObject& result) override {
        int count = 0;
        Tcl_Obj** elements = nullptr;
        if (!callWords(words, result, count, elements)) return false;
        // Tcl objects must not pass from one thread to another, so the words cross as plain
        // strings and are made into objects again by serveJob.
        std::vector<std::string> plain;
        for (int i = 0; i < count; ++i) {
            int length = 0;
            const char* bytes = Tcl_GetStringFromObj(elements[i], &length);
            plain.emplace_back(bytes, size_t(length));
        }
        std::unique_lock<std::mutex> hold(shared->lock);
        if (shared->ended) {
            result = TclObject("the program ends");
            return false;
        }
        shared->call = std::move(plain);
        shared->calling = true;
        shared->answered = false;
        // Posted with the lock held: the main thread may see the event at once, but it cannot read
        // the call before the wait below releases the lock.
        postJobEvent(*shared);
        // The condition is tested again after each wakeup, so a spurious one does not pass for an
        // answer.
        shared->changed.wait(hold, [&] { return shared->answered || shared->ended; });
        shared->calling = false;
        // If the answer came and the program is ending as well, the answer still counts.
        if (!shared->answered) {
            result = TclObject("the program ends");
            return false;
        }
        result = TclObject(Tcl_NewStringObj(shared->answer.data(), int(shared->answer.size())));
        shared->answer.clear();
        return shared->answerOk;
    }

    void output(const char* bytes, size_t length) override {
        std::lock_guard<std::mutex> hold(shared->lock);
        // Only the first piece posts an event. Three prints before the main thread gets to it make
        // one event, since serveJob takes the whole text at once.
        const bool first = shared->output.empty();
        shared->output.append(bytes, length);
        if (first) postJobEvent(*shared);
    }

  private:
    std::shared_ptr<Shared> shared;
};

// A job's thread: the run with the reader, then the last event.
void readAside(std::shared_ptr<Shared> shared) {
    // Marked before the reader starts, as the commands are evaluated on the main thread and this
    // thread has no interpreter of its own.
    _jyx_telva_tcl::utl::noInterpreterOnThisThread = true;
    std::string error;
    {
        AsideCalls calls(shared);
        error = _jyx_telva_sandbox::runDescription(shared->path, shared->names, calls);
    }
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        // Set under the same lock as `done`, so a main thread that sees the job done also sees its
        // final error.
        shared->error = std::move(error);
        shared->done = true;
        postJobEvent(*shared);
    }
    // Frees Tcl's data for this thread. It comes last because Tcl objects are used here while the
    // description is read.
    Tcl_FinalizeThread();
}

void writeOutput(const std::string& text) {
    if (text.empty()) return;
    Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT);
    if (out != nullptr) Tcl_Write(out, text.data(), int(text.size()));
}

// Serves one event of a job on the main thread: its output, its pending
// call, its end. Re-enters Tcl (the command, `finished`).
int serveJob(Tcl_Event* event, int) {
    // The event carries a number and no pointer, so it can outlive its job. Each path returns 1,
    // which tells Tcl that the event is finished with; 0 would keep it in the queue.
    const uint64_t number = reinterpret_cast<JobEvent*>(event)->number;
    auto found = jobs().find(number);
    if (found == jobs().end()) return 1;
    // A reference of its own keeps the lock and the texts alive after the job is erased.
    std::shared_ptr<Shared> shared = found->second.shared;
    std::vector<std::string> call;
    std::string output;
    bool calling = false;
    bool done = false;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        // The lock covers just the taking of the data. The command below may re-enter the event
        // loop and serve another event of this job, which would lock the same mutex on the same
        // thread.
        output.swap(shared->output);
        // Taking the words leaves `call` empty. A nested event of the same job then still finds
        // `calling` set but no words, and so does not run the command a second time.
        calling = shared->calling && !shared->answered && !shared->call.empty();
        if (calling) call.swap(shared->call);
        done = shared->done;
    }
    // Written before the call, so text printed ahead of a command appears ahead of that command's
    // own output.
    writeOutput(output);
    if (calling) {
        Job& job = found->second;
        TclObject words;
        words.makeEmptyList();
        for (const std::string& word : call)
            words << TclObject(Tcl_NewStringObj(word.data(), int(word.size())));
        TclObject result;
        bool ok = false;
        {
            // The job and its interpreter live through the call: the
            // command may re-enter the event loop.
            _jyx_telva_object::ObjRef<Interpreter> child(job.child);
            _jyx_telva_utl::Local<bool> generation(CreateVP::dontActuallyGenerate,
                                                   job.dontGenerate);
            // The former value is put back, not null, because this job may be served from inside
            // the command of another job.
            CreateVP* outer = collectingState;
            collectingState = job.state.get();
            DescriptionCalls calls(child->getTclInterp());
            ok = calls.call(words, result);
            collectingState = outer;
        }
        int length = 0;
        const char* bytes =
            result.isNull() ? "" : Tcl_GetStringFromObj(result.getTclObj(), &length);
        std::lock_guard<std::mutex> hold(shared->lock);
        // The answer is stored before `answered` is set, all under the lock, so the waiting thread
        // cannot see half of it.
        shared->answer.assign(bytes, size_t(length));
        shared->answerOk = ok;
        shared->answered = true;
        shared->changed.notify_all();
        // No end can be pending here: the thread was waiting for this answer and posts its last
        // event later.
        return 1;
    }
    if (!done) return 1;
    found = jobs().find(number);
    if (found == jobs().end()) return 1;
    // Moved out and erased before `finished` runs, so a callback that starts another description
    // or counts the open ones no longer meets this job.
    Job job = std::move(found->second);
    jobs().erase(found);
    // Destroying a std::thread that is still joinable ends the program. The wait is short, as the
    // thread has already posted its last event.
    if (job.thread.joinable()) job.thread.join();
    // The place is freed before `finished` is called, so a slow callback does not hold up the
    // waiting descriptions.
    --runningAside;
    startWaitingJobs();
    // After an error the callback receives a null state together with the text, not a partly
    // filled one.
    if (!shared->error.empty()) job.state.reset();
    if (job.finished) job.finished(shared->error, std::move(job.state));
    return 1;
}

void endDescriptionsAtExit(ClientData) { CreateVP::endDescriptions(); }

}  // namespace

void CreateVP::startDescription(const String& path, Finished finished) {
    // Once the descriptions have been ended, nothing starts and `finished` is not called.
    if (descriptionsEnded) return;
    static bool exitHandler = false;
    if (!exitHandler) {
        exitHandler = true;
        // Registered once, at the first start, so that a program exiting during a reading still
        // ends and joins the threads.
        Tcl_CreateExitHandler(endDescriptionsAtExit, nullptr);
    }
    Job job;
    job.child = makeDescriptionInterpreter();
    job.state.reset(new CreateVP());
    job.dontGenerate = dontActuallyGenerate.get();
    job.finished = std::move(finished);
    job.shared = std::make_shared<Shared>();
    job.shared->number = ++lastJobNumber;
    // The calling thread is the one that will serve the events, so it must run an event loop for
    // the job to get past its first command.
    job.shared->mainThread = Tcl_GetCurrentThread();
    job.shared->path = path.isNull() ? std::string() : std::string(path.c_str());
    job.shared->names = commandNames();
    // Copied out first, because the move in the next statement leaves job.shared empty.
    const uint64_t number = job.shared->number;
    jobs()[number] = std::move(job);
    // Goes through the queue even when there is room, so it cannot overtake a description that was
    // started earlier.
    waitingJobs().push_back(number);
    startWaitingJobs();
}

// Includes jobs still waiting for a thread.
int CreateVP::getDescriptionsAside() { return int(jobs().size()); }

void CreateVP::endDescriptions() {
    // Set first, so that nothing new can start while the rest is taken down.
    descriptionsEnded = true;
    // A thread may be waiting for its reader or for an answer. Ending the readers releases the
    // first kind, and the flag set in the loop below the second; the joins need both.
    _jyx_telva_sandbox::endReaders();
    for (auto& entry : jobs()) {
        std::lock_guard<std::mutex> hold(entry.second.shared->lock);
        entry.second.shared->ended = true;
        entry.second.shared->changed.notify_all();
    }
    // All jobs are flagged before the first join, so the threads wind down together. A job that
    // was still queued has no thread to join.
    for (auto& entry : jobs()) {
        if (entry.second.thread.joinable()) entry.second.thread.join();
    }
    // Events still in Tcl's queue then find no job and do nothing.
    jobs().clear();
    waitingJobs().clear();
    runningAside = 0;
}

// Gives the executable file or, with `useTop`, the one recorded for the project's top. Each step
// that finds nothing (names, project, top, its executable) returns a default String and throws
// nothing itself.
String CreateVP::getExecutable() const {
    if (!useTop) return executable;
    if (projectName.isEmpty() || topName.isEmpty()) return String();
    // The project is looked up with the main interpreter current, since this may be called while a
    // description's child interpreter is.
    impl::MainInterpreter main;
    project::Project* model = project::Project::getProjectByName(projectName);
    if (model == nullptr) return String();
    auto* top = project::Top::getProjectTop(model->getDesignDocumentByDesignName(topName));
    if (top == nullptr) return String();
    String found = forWindows ? top->getVPExecutable() : top->getExecutable();
    if (found.isEmpty()) return String();
    // The top's path is expanded by the project; the text of an executable command is returned
    // above as it was written.
    return model->expandString(found);
}

}  // namespace createvp
}  // namespace _jyx_telva_v2
