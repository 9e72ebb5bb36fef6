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

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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
Tcl_Interp* bodies = nullptr;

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

// The bodies' interpreter, made at the first body; puts, unknown and
// add_port made again for every body, so that a body that redefined,
// renamed or traced them cannot break the bodies after it (the delete
// traces it left run once, under a time limit).
Tcl_Interp* bodiesInterpreter(long commandMilliseconds) {
    if (bodies == nullptr) {
        bodies = Tcl_CreateSlave(master, "bodies", 1);
        if (bodies == nullptr) return nullptr;
        hideCommands(bodies);
    }
    limitTime(bodies, commandMilliseconds);
    Tcl_CreateObjCommand(bodies, "puts", doNothing, nullptr, nullptr);
    Tcl_CreateObjCommand(bodies, "unknown", doNothing, nullptr, nullptr);
    Tcl_CreateObjCommand(bodies, "add_port", addPortCommand, nullptr, nullptr);
    Tcl_LimitTypeReset(bodies, TCL_LIMIT_TIME);
    Tcl_ResetResult(bodies);
    return bodies;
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
    ::alarm(0);
    currentBody = nullptr;
    Tcl_LimitTypeReset(child, TCL_LIMIT_TIME);
    if (evaluation.overran()) return message({"limit", "time"});
    if (body.overflow != nullptr) return message({"limit", body.overflow});
    return message({"ports", body.records});
}

TclObject readVariable(const TclObject& name) {
    Tcl_Obj* value = bodies == nullptr
                         ? nullptr
                         : Tcl_GetVar2Ex(bodies, name.getString(""), nullptr, TCL_GLOBAL_ONLY);
    return value == nullptr ? message({"none"}) : message({"value", TclObject(value)});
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
