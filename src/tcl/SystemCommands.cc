// The utility commands that reach the operating system: process identity
// and groups, descriptors behind channels, close-on-exec, native calls by
// address, host lookups and feeding a command through standard input
// (UtilityCommands.h).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tcl/UtilityCommands.h"
#include "tcl/UtilityCommandsPrivate.h"
#include "utl/ShellCommand.h"

namespace _jyx_telva_tcl {
namespace utl {

using namespace impl;

namespace {

// ---- Process identity ---------------------------------------------------------------

// Reads a process identifier as sscanf "%lu" does: false when the text
// starts with no number.
bool readPid(const char* text, unsigned long* pid) { return sscanf(text, "%lu", pid) == 1; }

// Puts the message in the result and returns TCL_ERROR, so a command can report a bad identifier
// with a single `return pidError(...)`. For the text "abc" the result reads: expected a process
// identifier but got "abc".
int pidError(Tcl_Interp* interp, const char* text) {
    Tcl_Obj* message = Tcl_NewStringObj("expected a process identifier but got \"", -1);
    Tcl_AppendToObj(message, text, -1);
    Tcl_AppendToObj(message, "\"", 1);
    Tcl_SetObjResult(interp, message);
    return TCL_ERROR;
}

// The system's text for errno, or `fallback` when errno says nothing.
int systemError(Tcl_Interp* interp, const char* fallback) {
    // An errno of 0 means the failed call recorded no reason, and only then, or when strerror
    // gives an empty text, does the fallback appear. This works only if the caller clears errno
    // before its system call; otherwise an older failure would be reported.
    const char* text = errno != 0 ? strerror(errno) : nullptr;
    return stringError(interp, text != nullptr && *text != '\0' ? text : fallback);
}

// The answer is the numeric real user id of the process, not a login name.
int getCurrentUserCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc != 1) return stringWrongArgs(interp, argv[0], nullptr);
    Tcl_SetObjResult(interp, Tcl_NewLongObj(long(getuid())));
    return TCL_OK;
}

// Text that starts with no number answers "0" instead of raising an error, unlike
// getUniqueProcessIdCmd and getpgidCmd, which go through pidError.
int isProcessExistCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc != 2) return stringWrongArgs(interp, argv[0], "pid");
    unsigned long pid = 0;
    bool alive = readPid(argv[1], &pid) && _jyx_telva_utl::isProcessAlive(long(pid));
    return stringResult(interp, alive ? "1" : "0");
}

// Joins the process id and its start time as "pid.time", so that an id the system hands out again
// to a later process gives a different identifier. Process 4211 with start time 98765 gives
// "4211.98765"; when getProcessTime cannot read a start time the part after the dot is 0.
// isUniqueProcessExistCmd parses this same form, so the two formats must change together.
int getUniqueProcessIdCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc > 2) return stringWrongArgs(interp, argv[0], "?pid");
    unsigned long pid = (unsigned long)getpid();
    if (argc == 2 && !readPid(argv[1], &pid)) return pidError(interp, argv[1]);
    // Two 64-bit numbers of at most 20 characters each, the dot and the terminator need 42 bytes,
    // so 64 cannot cut the text.
    char answer[64];
    snprintf(answer, sizeof answer, "%ld.%llu", long(pid), getProcessTime(pid));
    return stringResult(interp, answer);
}

int isUniqueProcessExistCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc != 2) return stringWrongArgs(interp, argv[0], "uniq_pid");
    unsigned long pid;
    unsigned long long startTime;
    // The order matters: pid and startTime are uninitialised until sscanf has stored both, and the
    // short circuit keeps the later tests from reading them otherwise. A bare "4211" stores only
    // one number and so answers "0". The last test turns down a living process that merely reuses
    // the id, because its start time differs.
    bool exists = sscanf(argv[1], "%lu.%llu", &pid, &startTime) == 2 &&
                  _jyx_telva_utl::isProcessAlive(long(pid)) && getProcessTime(pid) == startTime;
    return stringResult(interp, exists ? "1" : "0");
}

// Arguments are ignored. The system refuses the call when the process already leads a process
// group, and the script then gets the system's text for that error.
int setsidCmd(ClientData, Tcl_Interp* interp, int, const char*[]) {
    Tcl_ResetResult(interp);
    errno = 0;
    if (setsid() == -1) return systemError(interp, "setsid() failed");
    return TCL_OK;
}

int getpgidCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc > 2) return stringWrongArgs(interp, argv[0], "?pid");
    unsigned long pid = (unsigned long)getpid();
    if (argc == 2 && !readPid(argv[1], &pid)) return pidError(interp, argv[1]);
    // Cleared so that systemError describes this getpgid call and not an earlier failure.
    errno = 0;
    pid_t group = getpgid(pid_t(pid));
    if (group == -1) return systemError(interp, "getpgid() failed");
    Tcl_SetObjResult(interp, Tcl_NewLongObj(long(group)));
    return TCL_OK;
}

// Takes the name of a channel known to the interpreter and answers the number of the descriptor
// beneath it. The channel keeps owning that descriptor, so the number is of use only while the
// channel is open.
int getSocketDescriptorCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc != 2) return stringWrongArgs(interp, argv[0], "socket_name");
    Tcl_ResetResult(interp);
    Tcl_Channel channel = Tcl_GetChannel(interp, argv[1], nullptr);
    if (channel == nullptr) return TCL_ERROR;  // Tcl's message stays
    ClientData handle;
    // Asks for the input side, so a channel opened only for writing fails here.
    // Tcl_GetChannelHandle gets no interpreter and can leave no message, which means the error
    // carries the empty result set above.
    if (Tcl_GetChannelHandle(channel, TCL_READABLE, &handle) != TCL_OK) return TCL_ERROR;
    // On Unix the handle is the descriptor number stored in a pointer-sized value, hence the step
    // through intptr_t before it becomes a long.
    Tcl_SetObjResult(interp, Tcl_NewLongObj(long(intptr_t(handle))));
    return TCL_OK;
}

int setCloseOnExecFlagCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc != 3) return stringWrongArgs(interp, argv[0], "file_descriptor 1/0");
    Tcl_ResetResult(interp);
    // The starting values decide what unreadable text means, since sscanf leaves them alone when
    // it finds no number. A bad descriptor stays -1, which fcntl rejects and the error branch
    // reports; a bad flag stays 0 and clears close-on-exec.
    long descriptor = -1;
    int flag = 0;
    sscanf(argv[1], "%ld", &descriptor);
    sscanf(argv[2], "%d", &flag);
    // F_SETFD writes the whole set of descriptor flags, so 0 here removes close-on-exec rather
    // than leaving it as it was.
    if (fcntl(int(descriptor), F_SETFD, flag != 0 ? FD_CLOEXEC : 0) == -1) {
        // Sets errorCode to POSIX, the symbolic name and the message.
        return stringError(interp, Tcl_PosixError(interp));
    }
    return TCL_OK;
}

// Accepts whatever arguments it is given and does nothing beyond emptying the result, so scripts
// that call it simply carry on.
int allowSetForegroundWindowCmd(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// ---- Native calls -----------------------------------------------------------------------

// The function at the address given as the first argument; null (with the
// error left as the result) when it is not an integer or is 0.
template <class Function>
Function functionAt(Tcl_Interp* interp, Tcl_Obj* address) {
    long value;
    if (Tcl_GetLongFromObj(interp, address, &value) != TCL_OK) return nullptr;
    // A value of 0 parses without error and so leaves no message; the reset makes the failure
    // carry an empty result instead of stale text. The cast below then yields null, which the
    // callers treat as the failure in both cases.
    if (value == 0) Tcl_ResetResult(interp);
    return reinterpret_cast<Function>(intptr_t(value));
}

// An argument that is not an integer counts as 0.
int intArgument(Tcl_Obj* o) {
    // The null interpreter keeps a failed parse from writing a message, because the call goes
    // ahead with 0.
    int value;
    return Tcl_GetIntFromObj(nullptr, o, &value) == TCL_OK ? value : 0;
}

int cfunctionInvoke1Cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "address int");
        return TCL_ERROR;
    }
    // The address must belong to a function with exactly this signature and the C calling
    // convention, loaded in this process.
    typedef int (*Function)(int);
    Function function = functionAt<Function>(interp, objv[1]);
    if (function == nullptr) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(function(intArgument(objv[2]))));
    return TCL_OK;
}

int cfunctionInvoke2Cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "address int int");
        return TCL_ERROR;
    }
    typedef int (*Function)(int, int);
    Function function = functionAt<Function>(interp, objv[1]);
    if (function == nullptr) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(function(intArgument(objv[2]), intArgument(objv[3]))));
    return TCL_OK;
}

// ---- host_info --------------------------------------------------------------------------

const char* const kHostInfoUsage = " [addresses|address_name|official_name|aliases] host";

// Reports one failure in two forms. For host "nosuch" and HOST_NOT_FOUND the result is "host
// lookup failure: nosuch (HOST_NOT_FOUND)", while errorCode becomes the list INET {host not found}
// HOST_NOT_FOUND, which scripts can test without parsing the message.
int hostLookupFailure(Tcl_Interp* interp, const char* host, int error) {
    const char* name;
    const char* message;
    switch (error) {
        case HOST_NOT_FOUND:
            name = "HOST_NOT_FOUND", message = "host not found";
            break;
        case TRY_AGAIN:
            name = "TRY_AGAIN", message = "try again";
            break;
        case NO_RECOVERY:
            name = "NO_RECOVERY", message = "unrecordable server error";
            break;
        case NO_DATA:
            name = "NO_DATA", message = "no data";
            break;
        default:
            name = "UNKNOWN_ERROR", message = "unknown error";
            break;
    }
    Tcl_SetErrorCode(interp, "INET", message, name, nullptr);
    Tcl_Obj* result = Tcl_NewStringObj("host lookup failure: ", -1);
    Tcl_AppendStringsToObj(result, host, " (", name, ")", nullptr);
    Tcl_SetObjResult(interp, result);
    return TCL_ERROR;
}

int hostInfoCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, kHostInfoUsage);
        return TCL_ERROR;
    }
    const char* option = Tcl_GetString(objv[1]);
    const char* host = Tcl_GetString(objv[2]);
    // The resolver's answer lives in static storage until the next lookup;
    // everything is copied into Tcl values before returning.
    struct in_addr address;
    struct hostent* entry;
    // Starts from 0 so that a failure for which the resolver sets no code falls to UNKNOWN_ERROR
    // instead of repeating the code of an earlier lookup.
    h_errno = 0;
    if (inet_aton(host, &address) != 0) {
        entry = gethostbyaddr(&address, sizeof address, AF_INET);
    } else {
        entry = gethostbyname(host);
    }
    if (entry == nullptr) return hostLookupFailure(interp, host, h_errno);
    Tcl_Obj* result;
    if (strcmp(option, "addresses") == 0 || strcmp(option, "address_name") == 0) {
        // The two options share their first seven letters and differ at index 7: 'e' in
        // "addresses", '_' in "address_name".
        bool names = option[7] == '_';
        result = Tcl_NewListObj(0, nullptr);
        for (char** a = entry->h_addr_list; a != nullptr && *a != nullptr; ++a) {
            struct in_addr one;
            // The list holds plain char pointers with no promised alignment, so the bytes are
            // copied into a real in_addr.
            memcpy(&one, *a, sizeof one);
            // With address_name the official name is repeated once per address, so a host with two
            // addresses gives a list of two equal names. inet_ntoa reuses one static buffer, and
            // the Tcl value has to be made before the next pass overwrites it.
            const char* text = names ? entry->h_name : inet_ntoa(one);
            Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(text, -1));
        }
    } else if (strcmp(option, "official_name") == 0) {
        result = Tcl_NewStringObj(entry->h_name, -1);
    } else if (strcmp(option, "aliases") == 0) {
        result = Tcl_NewListObj(0, nullptr);
        for (char** alias = entry->h_aliases; alias != nullptr && *alias != nullptr; ++alias) {
            Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(*alias, -1));
        }
    } else {
        Tcl_WrongNumArgs(interp, 1, objv, kHostInfoUsage);
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// ---- Standard input -------------------------------------------------------------------------

// A duplicate of the standard input the process started with, taken by the
// first dup_test; -1 until then. Never closed.
int savedStdin = -1;

int dupTestCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_ResetResult(interp);
    // Runs only while nothing is saved: after the first redirection descriptor 0 is the command
    // file, and a second dup would lose the original input. It also precedes the argument check,
    // so even a call with too few arguments saves it.
    if (savedStdin == -1) savedStdin = dup(0);
    if (objc < 3) {
        return stringError(interp, "_DupTest: wrong number of arguments: should be file,command");
    }
    const char* file = Tcl_GetString(objv[1]);
    int commandLength;
    const char* command = Tcl_GetStringFromObj(objv[2], &commandLength);
    // An empty command leaves the file and descriptor 0 untouched.
    if (commandLength == 0) return TCL_OK;
    FILE* out = fopen(file, "w");
    if (out != nullptr) {
        // Whatever reads the file as its input runs this first and gets the original standard
        // input back before the command itself runs. For the command "puts hi" the file holds
        // "::Utilities::revert_stdin;puts hi".
        fputs("::Utilities::revert_stdin;", out);
        fwrite(command, 1, size_t(commandLength), out);
        fclose(out);
    }
    int in = open(file, O_RDONLY);
    if (in == -1) return TCL_ERROR;
    dup2(in, 0);
    close(in);
    return TCL_OK;
}

// Does nothing before the first dup_test. The saved duplicate stays open, so the original input
// can be restored repeatedly.
int revertStdinCmd(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Tcl_ResetResult(interp);
    if (savedStdin != -1) dup2(savedStdin, 0);
    return TCL_OK;
}

}  // namespace

// Returns field 22 of the Linux stat record, the start time in clock ticks since boot. Every
// failure answers 0: no such process, a short record or an unreadable number.
unsigned long long getProcessTime(unsigned long pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%lu/stat", pid);
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return 0;
    char record[4096];
    // One byte is held back for the terminator that the string functions below rely on.
    size_t n = fread(record, 1, sizeof record - 1, file);
    fclose(file);
    record[n] = '\0';
    // "pid (name) state ppid ..." where the name may hold anything: the
    // fields are counted from the last ")". After it come fields 3 to 22.
    const char* p = strrchr(record, ')');
    if (p == nullptr) return 0;
    ++p;
    // Each pass skips the spaces and then one field, so the 19 passes step over fields 3 to 21 and
    // leave p at the space before field 22.
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ') ++p;
        if (*p == '\0') return 0;
        while (*p != ' ' && *p != '\0') ++p;
    }
    char* end = nullptr;
    // strtoull reports overflow only through errno, so it must be 0 beforehand. It skips the
    // leading space itself, and end equals p when no digits follow.
    errno = 0;
    unsigned long long startTime = strtoull(p, &end, 10);
    if (end == p || errno != 0) return 0;
    return startTime;
}

// These handlers take their arguments as C strings and so need Tcl_CreateCommand; those registered
// further down take Tcl_Obj values and need Tcl_CreateObjCommand.
int PelmartclSystemCreateCommands(Tcl_Interp* interp) {
    Tcl_CreateCommand(interp, "::Utilities::getCurrentUser", getCurrentUserCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "::Utilities::isProcessExist", isProcessExistCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "::Utilities::getUniqueProcessId", getUniqueProcessIdCmd, nullptr,
                      nullptr);
    Tcl_CreateCommand(interp, "::Utilities::isUniqueProcessExist", isUniqueProcessExistCmd, nullptr,
                      nullptr);
    Tcl_CreateCommand(interp, "::Utilities::setsid", setsidCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "::Utilities::getpgid", getpgidCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "::Utilities::getSocketDescriptor", getSocketDescriptorCmd, nullptr,
                      nullptr);
    Tcl_CreateCommand(interp, "::Utilities::set_close_on_exec_flag", setCloseOnExecFlagCmd, nullptr,
                      nullptr);
    return TCL_OK;
}

int AllowSetForegroundWindowCreateCommands(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::Utilities::allowSetForegroundWindow",
                         allowSetForegroundWindowCmd, nullptr, nullptr);
    return TCL_OK;
}

int PelmartclCFunctionInvoke(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::Utilities::cfunction_invoke_1", cfunctionInvoke1Cmd, nullptr,
                         nullptr);
    Tcl_CreateObjCommand(interp, "::Utilities::cfunction_invoke_2", cfunctionInvoke2Cmd, nullptr,
                         nullptr);
    return TCL_OK;
}

int NetUtilsCreateCommands(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::host_info", hostInfoCmd, nullptr, nullptr);
    return TCL_OK;
}

// Both commands belong together: the file dup_test writes calls ::Utilities::revert_stdin by that
// full name, so renaming it means changing that text too.
int createDupChannelCommand(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::Utilities::dup_test", dupTestCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "::Utilities::revert_stdin", revertStdinCmd, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
