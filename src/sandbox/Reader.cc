// The reader process, `telva_sandbox serve` (sandbox/Sandbox.h): its bounds,
// the bodies' interpreter and the descriptions' ones.
//
// States of the reader: idle (waiting for a request), reading a body,
// running a description (which may wait for the program's answer to one of
// its calls). Every message it sends answers the request being served; it
// sends nothing while idle. An end of its input ends it (_exit: nothing of
// the process's teardown runs, no leak check either).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sandbox/Protocol.h"
#include "sandbox/Reasons.h"
#include "sandbox/Sandbox.h"
#include "tcl/StandaloneInterpreter.h"
#include "utl/InputStream.h"

namespace _jyx_telva_sandbox {

using impl::Channel;
using impl::kindOf;
using impl::message;
using Clock = std::chrono::steady_clock;

namespace {

Tcl_Interp* master = nullptr;
Channel* program = nullptr;
Tcl_Channel outputChannel = nullptr;

// ---- Bounds ----------------------------------------------------------------------------------

// The reader's data size now, in bytes (-1 when unknown).
long long dataBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 7, "VmData:") == 0) return std::atoll(line.c_str() + 7) * 1024;
    }
    return -1;
}

void setLimit(int resource, rlim_t value) {
    struct rlimit limit;
    limit.rlim_cur = value;
    limit.rlim_max = value;
    ::setrlimit(resource, &limit);
}

void applyBounds() {
    setLimit(RLIMIT_CORE, 0);
    setLimit(RLIMIT_FSIZE, 0);
    long long now = dataBytes();
    // Without /proc the bound counts from nothing: tighter, still a bound.
    setLimit(RLIMIT_DATA, rlim_t(now < 0 ? 0 : now) + Limits::kMemoryBytes);
}

// Tcl panics when memory runs out (or a value passes its size limit): the
// program is told why, without another allocation, and the reader ends.
char panicBuffer[1024];
void panicProc(const char* format, ...) {
    char text[400];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    size_t length = impl::panicFrame(text, panicBuffer, sizeof panicBuffer);
    const char* at = panicBuffer;
    while (length > 0) {
        ssize_t written = ::write(1, at, length);
        if (written <= 0) break;
        at += written;
        length -= size_t(written);
    }
    ::_exit(3);
}

// The time limit of `interp`: `milliseconds` from now (setting it also
// lifts an earlier exceeded limit).
void limitTime(Tcl_Interp* interp, long milliseconds) {
    Tcl_Time limit;
    Tcl_GetTime(&limit);
    long long microseconds = static_cast<long long>(limit.usec) + milliseconds * 1000LL;
    limit.sec += static_cast<long>(microseconds / 1000000);
    limit.usec = static_cast<long>(microseconds % 1000000);
    Tcl_LimitSetTime(interp, &limit);
    Tcl_LimitTypeSet(interp, TCL_LIMIT_TIME);
}

long millisecondsSince(Clock::time_point start) {
    return long(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The alarm that ends the reader when an evaluation overruns its bound in a
// command Tcl's limit cannot cut (a regular expression, a huge number).
void armAlarm(long milliseconds) { ::alarm(unsigned((milliseconds + 2999) / 1000)); }

int doNothing(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The commands a body or description has no use for: nothing of it runs
// after its reading, none runs an event loop or makes interpreters of its
// own (which the limits would not cover).
void hideCommands(Tcl_Interp* child) {
    for (const char* command : {"after", "vwait", "update", "interp"})
        Tcl_HideCommand(child, command, command);
}

// ---- Bodies ----------------------------------------------------------------------------------

// The body being read.
struct BodyInProgress {
    TclObject records;
    long ports = 0;
    size_t wordBytes = 0;
    long long line = 0;
    const char* overflow = nullptr;  // "ports" or "words" once a bound is passed
};
BodyInProgress* currentBody = nullptr;

// add_port in the bodies' interpreter: the record of its words on the
// current command's line.
int addPortCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    BodyInProgress* body = currentBody;
    Tcl_ResetResult(interp);
    if (body == nullptr) return TCL_OK;
    size_t bytes = 0;
    for (int i = 1; i < objc; ++i) {
        int length = 0;
        Tcl_GetStringFromObj(objv[i], &length);
        bytes += size_t(length);
    }
    if (body->ports >= Limits::kMaxPorts) body->overflow = "ports";
    if (body->wordBytes + bytes > Limits::kMaxWordBytes) body->overflow = "words";
    if (body->overflow != nullptr) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("too many ports", -1));
        return TCL_ERROR;
    }
    body->records << makePortRecord(objc - 1, objv + 1, body->line);
    ++body->ports;
    body->wordBytes += bytes;
    return TCL_OK;
}

// The global variables the bodies left, carried from each body to the
// next (and read by `var`): scalars by name, arrays as their `array get`
// lists. Only values cross: the next body's interpreter is a new one, so
// the commands, procedures, namespaces and traces a body made or broke end
// with it, and each body's ports come from its own commands only.
struct CarriedVariable {
    std::string name;
    bool array = false;
    TclObject value;
};
std::vector<CarriedVariable> carried;

// Tcl's own `info vars` and `array get`, taken from the reader's main
// interpreter: a body may have renamed or redefined the child's.
bool builtinCommand(const char* name, Tcl_CmdInfo& info) {
    return Tcl_GetCommandInfo(master, name, &info) != 0 && info.objProc != nullptr;
}

// Runs the built-in command `info` in `child` at its global level: its
// result, or a null object on error.
TclObject callBuiltin(Tcl_Interp* child, const Tcl_CmdInfo& info, int objc, Tcl_Obj* objv[]) {
    for (int i = 0; i < objc; ++i) Tcl_IncrRefCount(objv[i]);
    int code = info.objProc(info.objClientData, child, objc, objv);
    for (int i = 0; i < objc; ++i) Tcl_DecrRefCount(objv[i]);
    TclObject result;
    if (code == TCL_OK) result = TclObject(Tcl_GetObjResult(child));
    Tcl_ResetResult(child);
    return result;
}

// The global variables of `child` after its body (read traces the body set
// run under its limits; a variable whose reading fails is left behind).
std::vector<CarriedVariable> globalsOf(Tcl_Interp* child) {
    std::vector<CarriedVariable> found;
    Tcl_CmdInfo vars;
    Tcl_CmdInfo arrayGet;
    if (!builtinCommand("::tcl::info::vars", vars) ||
        !builtinCommand("::tcl::array::get", arrayGet))
        return found;
    Tcl_Obj* listing[] = {Tcl_NewStringObj("vars", -1)};
    TclObject names = callBuiltin(child, vars, 1, listing);
    if (names.isNull()) return found;
    const int count = names.getElementCount();
    for (int i = 0; i < count; ++i) {
        CarriedVariable variable;
        variable.name = names.getElement(i).getString("");
        Tcl_Obj* value = Tcl_GetVar2Ex(child, variable.name.c_str(), nullptr, TCL_GLOBAL_ONLY);
        if (value != nullptr) {
            variable.value = TclObject(value);
        } else {
            Tcl_ResetResult(child);
            std::string global = "::" + variable.name;
            Tcl_Obj* words[] = {Tcl_NewStringObj("get", -1), Tcl_NewStringObj(global.c_str(), -1)};
            variable.value = callBuiltin(child, arrayGet, 2, words);
            if (variable.value.isNull()) continue;
            variable.array = true;
        }
        found.push_back(variable);
    }
    return found;
}

// A new interpreter for one body: the variables of the bodies before it,
// and puts, unknown and add_port. Null when none can be made.
Tcl_Interp* bodiesInterpreter(long commandMilliseconds) {
    Tcl_Interp* child = Tcl_CreateSlave(master, "bodies", 1);
    if (child == nullptr) return nullptr;
    hideCommands(child);
    Tcl_CreateObjCommand(child, "puts", doNothing, nullptr, nullptr);
    Tcl_CreateObjCommand(child, "unknown", doNothing, nullptr, nullptr);
    Tcl_CreateObjCommand(child, "add_port", addPortCommand, nullptr, nullptr);
    for (const CarriedVariable& variable : carried) {
        if (!variable.array) {
            Tcl_SetVar2Ex(child, variable.name.c_str(), nullptr, variable.value.getTclObj(),
                          TCL_GLOBAL_ONLY);
            continue;
        }
        const int count = variable.value.getElementCount();
        for (int i = 0; i + 1 < count; i += 2)
            Tcl_SetVar2Ex(child, variable.name.c_str(), variable.value.getElement(i).getString(""),
                          variable.value.getElement(i + 1).getTclObj(), TCL_GLOBAL_ONLY);
    }
    Tcl_ResetResult(child);
    limitTime(child, commandMilliseconds);
    Tcl_LimitTypeReset(child, TCL_LIMIT_TIME);
    return child;
}

// Takes the variables `child` leaves and deletes it. The delete traces its
// body left run once, under the body's time limit and alarm.
void endBodiesInterpreter(Tcl_Interp* child, long milliseconds) {
    limitTime(child, std::max(milliseconds, 1L));
    carried = globalsOf(child);
    Tcl_DeleteInterp(child);
}

// Evaluates each command of a body in turn (library_manager/MBUnit.h).
class BodyEvaluation : public TclObject::ParsedInformationAcceptor {
  public:
    BodyEvaluation(Tcl_Interp* child, long commandMilliseconds)
        : child(child), commandMilliseconds(commandMilliseconds), start(Clock::now()) {}

    int accept(const TclObject::LineBasedParsedInformation& info) const override {
        if (info.error || info.incomplete || info.hasComment || info.command.isEmpty()) return 0;
        long left = Limits::kEvaluationMilliseconds - millisecondsSince(start);
        if (left <= 0) {
            timedOut = true;
            return 1;
        }
        currentBody->line = info.lineNumber;
        limitTime(child, std::min(commandMilliseconds, left));
        // A script of its own at global level; an error (a failed command,
        // an exceeded limit) only skips the command.
        Tcl_EvalEx(child, info.command.c_str(), -1, TCL_EVAL_GLOBAL);
        Tcl_ResetResult(child);
        return currentBody->overflow != nullptr ? 1 : 0;
    }

    // Whether the body overran its time: a command cut by the bound (or
    // one that ended past it) counts, the last one too.
    bool overran() const {
        return timedOut || millisecondsSince(start) >= Limits::kEvaluationMilliseconds;
    }

    mutable bool timedOut = false;

  private:
    Tcl_Interp* child;
    long commandMilliseconds;
    Clock::time_point start;
};

TclObject evaluateBody(const TclObject& bytesObject, long commandMilliseconds) {
    int length = 0;
    const unsigned char* bytes = Tcl_GetByteArrayFromObj(bytesObject.getTclObj(), &length);
    Tcl_Interp* child = bodiesInterpreter(commandMilliseconds);
    if (child == nullptr) return message({"ports", TclObject("")});
    BodyInProgress body;
    body.records.makeEmptyList();
    currentBody = &body;
    armAlarm(Limits::kEvaluationMilliseconds);
    BodyEvaluation evaluation(child, commandMilliseconds);
    {
        _jyx_telva_utl::ByteBlockInputStream in(bytes, unsigned(length));
        Tcl_Preserve(child);
        TclObject::parseStreamLineByLine(in, evaluation);
        Tcl_Release(child);
    }
    currentBody = nullptr;
    const bool overran = evaluation.overran();
    endBodiesInterpreter(child, overran ? 0 : commandMilliseconds);
    ::alarm(0);
    if (overran) return message({"limit", "time"});
    if (body.overflow != nullptr) return message({"limit", body.overflow});
    return message({"ports", body.records});
}

// The carried variable `name`: a scalar, or NAME(KEY) of an array.
TclObject readVariable(const TclObject& name) {
    std::string wanted = name.getString("");
    std::string key;
    bool element = false;
    size_t open = wanted.find('(');
    if (open != std::string::npos && open > 0 && wanted.back() == ')') {
        key = wanted.substr(open + 1, wanted.size() - open - 2);
        wanted.resize(open);
        element = true;
    }
    for (const CarriedVariable& variable : carried) {
        if (variable.name != wanted || variable.array != element) continue;
        if (!element) return message({"value", variable.value});
        const int count = variable.value.getElementCount();
        for (int i = 0; i + 1 < count; i += 2) {
            if (key == variable.value.getElement(i).getString(""))
                return message({"value", variable.value.getElement(i + 1)});
        }
    }
    return message({"none"});
}

// ---- Descriptions ----------------------------------------------------------------------------

// The description being run.
struct DescriptionRun {
    Tcl_Interp* child = nullptr;
    Clock::time_point resumed;
    long used = 0;  // milliseconds of evaluation before `resumed`
    size_t wordBytes = 0;
    bool overflow = false;

    long left() const {
        return Limits::kEvaluationMilliseconds - used - millisecondsSince(resumed);
    }
    void pause() {
        used += millisecondsSince(resumed);
        ::alarm(0);
    }
    void resume() {
        resumed = Clock::now();
        long remaining = std::max(Limits::kEvaluationMilliseconds - used, 1L);
        limitTime(child, remaining);
        armAlarm(remaining);
    }
};
DescriptionRun* currentRun = nullptr;

// A command of the description language: handed to the program, whose
// answer is the command's.
int callCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    DescriptionRun* run = currentRun;
    if (run == nullptr) return TCL_ERROR;
    for (int i = 0; i < objc; ++i) {
        int length = 0;
        Tcl_GetStringFromObj(objv[i], &length);
        run->wordBytes += size_t(length);
    }
    if (run->wordBytes > Limits::kMaxWordBytes) {
        run->overflow = true;
        Tcl_SetObjResult(interp, Tcl_NewStringObj(impl::reasons::kTooManyWords, -1));
        return TCL_ERROR;
    }
    // What the description wrote before the call comes before it.
    Tcl_Flush(outputChannel);
    run->pause();
    TclObject answer;
    bool sent = program->send(message({"call", TclObject(objc, objv)}));
    if (!sent || program->receive(answer, -1) != Channel::MESSAGE) ::_exit(0);
    run->resume();
    const std::string kind = kindOf(answer);
    Tcl_SetObjResult(
        interp, answer.getElementCount() > 1 ? answer.getElement(1).getTclObj() : Tcl_NewObj());
    return kind == "ok" ? TCL_OK : TCL_ERROR;
}

// source ?-encoding NAME? FILE: the file checked and read as the program
// reads scripts (sandbox/Sandbox.h), then evaluated as Tcl's source would.
int sourceCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_Encoding encoding = nullptr;
    if (objc == 4 && std::strcmp(Tcl_GetString(objv[1]), "-encoding") == 0) {
        if (Tcl_GetEncodingFromObj(interp, objv[2], &encoding) != TCL_OK) return TCL_ERROR;
    } else if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?-encoding name? fileName");
        return TCL_ERROR;
    }
    const char* path = Tcl_GetString(objv[objc - 1]);
    std::string text;
    std::string reason = readScriptFile(path, text);
    if (!reason.empty()) {
        if (encoding != nullptr) Tcl_FreeEncoding(encoding);
        // Tcl's words for a file it cannot read.
        std::string error = "couldn't read file \"" + std::string(path) + "\": " + reason;
        Tcl_SetObjResult(interp, Tcl_NewStringObj(error.c_str(), -1));
        return TCL_ERROR;
    }
    // As Tcl's source: the end-of-file character ends the script.
    size_t end = text.find('\x1a');
    if (end != std::string::npos) text.resize(end);
    Tcl_DString script;
    Tcl_ExternalToUtfDString(encoding, text.data(), int(text.size()), &script);
    if (encoding != nullptr) Tcl_FreeEncoding(encoding);
    int code = Tcl_EvalEx(interp, Tcl_DStringValue(&script), Tcl_DStringLength(&script), 0);
    Tcl_DStringFree(&script);
    if (code == TCL_RETURN) code = TCL_OK;
    if (code == TCL_ERROR) {
        std::string where = "\n    (file \"" + std::string(path) + "\" line " +
                            std::to_string(Tcl_GetErrorLine(interp)) + ")";
        Tcl_AddErrorInfo(interp, where.c_str());
    }
    return code;
}

TclObject describe(const TclObject& path, const TclObject& names) {
    Tcl_Interp* child = Tcl_CreateSlave(master, "description", 1);
    if (child == nullptr)
        return message({"error", TclObject("Cannot make the description's interpreter")});
    hideCommands(child);
    for (int i = 0; i < names.getElementCount(); ++i)
        Tcl_CreateObjCommand(child, names.getElement(i).getString(""), callCommand, nullptr,
                             nullptr);
    Tcl_CreateObjCommand(child, "source", sourceCommand, nullptr, nullptr);
    Tcl_RegisterChannel(child, outputChannel);
    DescriptionRun run;
    run.child = child;
    currentRun = &run;
    run.resume();
    Tcl_Obj* words[] = {Tcl_NewStringObj("source", -1), path.getTclObj()};
    Tcl_IncrRefCount(words[0]);
    Tcl_Preserve(child);
    int code = Tcl_EvalObjv(child, 2, words, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(words[0]);
    Tcl_Flush(outputChannel);
    const bool timedOut = Tcl_LimitExceeded(child) != 0 || run.left() <= 0;
    TclObject result(Tcl_GetObjResult(child));
    run.pause();
    currentRun = nullptr;
    Tcl_Release(child);
    Tcl_DeleteInterp(child);
    if (timedOut) return message({"limit", "time"});
    if (run.overflow) return message({"limit", "words"});
    if (code != TCL_OK) return message({"error", result});
    return message({"done"});
}

// ---- Standard output of the descriptions -----------------------------------------------------

int outputClose(ClientData, Tcl_Interp*) { return 0; }
int outputInput(ClientData, char*, int, int* error) {
    *error = EINVAL;
    return -1;
}
// The bytes a description wrote, to the program.
int outputWrite(ClientData, const char* bytes, int length, int* error) {
    TclObject chunk(Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(bytes), length));
    if (program == nullptr || !program->send(message({"output", chunk}))) {
        *error = EPIPE;
        return -1;
    }
    return length;
}
void outputWatch(ClientData, int) {}
int outputHandle(ClientData, int, ClientData*) { return TCL_ERROR; }

Tcl_ChannelType outputType = {
    const_cast<char*>("sandbox_output"),
    TCL_CHANNEL_VERSION_5,
    outputClose,
    outputInput,
    outputWrite,
    nullptr,  // seek
    nullptr,  // set option
    nullptr,  // get option
    outputWatch,
    outputHandle,
    nullptr,  // close2
    nullptr,  // block mode
    nullptr,  // flush
    nullptr,  // handler
    nullptr,  // wide seek
    nullptr,  // thread action
    nullptr,  // truncate
};

// The standard output of every interpreter of the reader: its own fd 1 is
// the channel to the program.
void makeOutputChannel() {
    outputChannel = Tcl_CreateChannel(&outputType, "stdout", nullptr, TCL_WRITABLE);
    Tcl_SetStdChannel(outputChannel, TCL_STDOUT);
    Tcl_RegisterChannel(master, outputChannel);
    Tcl_SetChannelOption(nullptr, outputChannel, "-translation", "lf");
    Tcl_SetChannelOption(nullptr, outputChannel, "-encoding", "utf-8");
}

}  // namespace

int serve(const char* argv0) {
    ::signal(SIGALRM, SIG_DFL);
    ::signal(SIGPIPE, SIG_IGN);
    // Nothing of the program's (its windows' connection, its companions'
    // sockets) stays open here.
    ::close_range(3, ~0u, 0);
    master = _jyx_telva_tcl::utl::newStandaloneInterpreter(argv0);
    if (master == nullptr) return 1;
    Tcl_SetPanicProc(panicProc);
    makeOutputChannel();
    static Channel channel(0, 1, Limits::kMaxMessageBytes);
    program = &channel;
    applyBounds();
    for (;;) {
        TclObject request;
        if (channel.receive(request, -1) != Channel::MESSAGE) ::_exit(0);
        const std::string kind = kindOf(request);
        const int count = request.getElementCount();
        TclObject answer;
        if (kind == "body" && count == 3) {
            answer = evaluateBody(request.getElement(1), request.getElement(2).getLong(1000));
        } else if (kind == "var" && count == 2) {
            answer = readVariable(request.getElement(1));
        } else if (kind == "describe" && count == 3) {
            answer = describe(request.getElement(1), request.getElement(2));
        } else {
            answer = message({"error", TclObject("unknown request")});
        }
        if (!channel.send(answer)) ::_exit(0);
    }
}

}  // namespace _jyx_telva_sandbox
