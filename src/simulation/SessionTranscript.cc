// replayTranscript (SessionTranscript.h): the transcript of a simulation
// directory played back after elaboration.
//
// THE TRANSCRIPT "JYX_TELVA_SIM_transcript.tcl" (written by
// TraceModel::recordTraceCommand, one command a line): each line a Tcl list
// of words
//
//     ?@MAGNITUDE? COMMAND ARGUMENT...
//
// MAGNITUDE the simulated time of the command in the run's default unit
// (left out before one whole unit), COMMAND one of trace, untrace,
// trace_transactions and untrace_transactions. Blank lines are skipped.
//
// The file lies in a directory that may come from someone else, so it is
// never run as a script: the whole file is checked first (its size, each
// line's length, each line a list of words, the command word one of the
// four, the time word a number), and a file with any other line is refused
// with that line's number before any of it runs. Each command is then
// evaluated word by word (nothing substituted) in a child interpreter of
// the public one that has only the four commands, aliases of the public
// interpreter's commands of the same names. A command with a time word is
// handed to the public interpreter's `schedule` for its time, as a list.
#include "simulation/SessionTranscript.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gdb/GdbSession.h"
#include "simulation/SimulationSession.h"
#include "simulation/TranscriptOff.h"
#include "tcl/Interpreter.h"
#include "tcl/Utilities.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The commands a transcript line may give.
const char* const kTranscriptCommands[] = {"trace", "untrace", "trace_transactions",
                                           "untrace_transactions"};

// The bounds of a transcript: the file, and one line (a trace of many
// items is one line).
const long long kMaxTranscriptBytes = 64LL << 20;
const size_t kMaxTranscriptLineBytes = size_t(1) << 20;

// One checked line: its number, its time word's number ("" for none) and
// its command's words.
struct TranscriptCommand {
    long number = 0;
    std::string time;
    TclObject words;
};

bool isTranscriptCommand(const char* word) {
    for (const char* command : kTranscriptCommands)
        if (std::strcmp(word, command) == 0) return true;
    return false;
}

// A word as messages quote it: at most 60 characters.
std::string quote(const char* word) {
    std::string text(word);
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return "\"" + text + "\"";
}

[[noreturn]] void refuse(const std::string& path, long number, const std::string& why) {
    std::string message = path;
    if (number > 0) message += ":" + std::to_string(number);
    message += ": " + why;
    Exception::throwException(String(message.c_str()));
}

// The checked commands of the transcript at `path`; an Exception naming
// the file (and the line) for a file that cannot be read or holds any
// other line. A missing file has no commands.
std::vector<TranscriptCommand> readTranscript(const std::string& path) {
    std::vector<TranscriptCommand> commands;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return commands;
        refuse(path, 0, std::string("cannot be read: ") + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) refuse(path, 0, "not a regular file");
    if (status.st_size > kMaxTranscriptBytes)
        refuse(path, 0, "larger than " + std::to_string(kMaxTranscriptBytes >> 20) + " MiB");
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) refuse(path, 0, std::string("cannot be read: ") + std::strerror(errno));

    const std::string commandList = "trace, untrace, trace_transactions, untrace_transactions";
    struct Utf8 {
        Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
        ~Utf8() { Tcl_FreeEncoding(encoding); }
        Tcl_Encoding get() const { return encoding; }
    } encoding;
    std::string line;
    long number = 0;
    long long total = 0;
    bool more = true;
    while (more) {
        line.clear();
        int c;
        while ((c = std::fgetc(file.get())) != EOF && c != '\n') {
            if (line.size() >= kMaxTranscriptLineBytes)
                refuse(
                    path, number + 1,
                    "a line longer than " + std::to_string(kMaxTranscriptLineBytes >> 20) + " MiB");
            line += char(c);
        }
        more = c != EOF;
        ++number;
        total += static_cast<long long>(line.size()) + 1;
        if (total > kMaxTranscriptBytes + 1)
            refuse(path, 0, "larger than " + std::to_string(kMaxTranscriptBytes >> 20) + " MiB");
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;

        Tcl_DString utf;
        Tcl_ExternalToUtfDString(encoding.get(), line.data(), int(line.size()), &utf);
        TclObject words(String(Tcl_DStringValue(&utf)));
        Tcl_DStringFree(&utf);
        int count = 0;
        if (Tcl_ListObjLength(nullptr, words.getTclObj(), &count) != TCL_OK)
            refuse(path, number, "not a list of words");
        TranscriptCommand command;
        command.number = number;
        int first = 0;
        if (count > 0 && words.getElement(0).getString("")[0] == '@') {
            const char* time = words.getElement(0).getString("") + 1;
            double value = 0;
            if (std::strlen(time) > 64 || Tcl_GetDouble(nullptr, time, &value) != TCL_OK ||
                !std::isfinite(value) || value < 0)
                refuse(path, number, quote(words.getElement(0).getString("")) + " is no time");
            command.time = time;
            first = 1;
        }
        if (first >= count) refuse(path, number, "a time with no command");
        const char* name = words.getElement(first).getString("");
        if (!isTranscriptCommand(name))
            refuse(path, number,
                   quote(name) + " is not a command of a transcript (" + commandList + ")");
        TclObject rest;
        rest.makeEmptyList();
        for (int i = first; i < count; ++i) rest << words.getElement(i);
        command.words = rest;
        commands.push_back(command);
    }
    return commands;
}

// A safe child of `parent` whose only commands are the transcript's,
// aliases of `parent`'s commands of the same names. Deleted with the
// holder.
class ReplayInterpreter {
  public:
    explicit ReplayInterpreter(Tcl_Interp* parent) {
        static unsigned long counter = 0;
        name = "transcript" + std::to_string(counter++);
        child = Tcl_CreateSlave(parent, name.c_str(), 1);
        if (child == nullptr) Exception::throwException("cannot make the transcript's interpreter");
        // The hidden ensembles would still find their subcommands in
        // these namespaces.
        Tcl_Eval(child, "namespace delete {*}[namespace children ::]");
        Tcl_Eval(child, "info commands");
        TclObject all(Tcl_GetObjResult(child));
        for (int i = 0; i < all.getElementCount(); ++i) {
            const char* command = all.getElement(i).getString("");
            Tcl_HideCommand(child, command, command);
        }
        for (const char* command : kTranscriptCommands)
            Tcl_CreateAlias(child, command, parent, command, 0, nullptr);
    }
    ~ReplayInterpreter() { Tcl_DeleteInterp(child); }
    ReplayInterpreter(const ReplayInterpreter&) = delete;
    ReplayInterpreter& operator=(const ReplayInterpreter&) = delete;
    Tcl_Interp* get() const { return child; }

  private:
    std::string name;
    Tcl_Interp* child = nullptr;
};

// Evaluates `words` as one command of `interp`, word by word; an Exception
// naming the file and line for its error.
void evalWords(Tcl_Interp* interp, const TclObject& words, const std::string& path, long number) {
    Tcl_Obj* list = words.getTclObj();
    Tcl_IncrRefCount(list);
    int count = 0;
    Tcl_Obj** objv = nullptr;
    Tcl_ListObjGetElements(nullptr, list, &count, &objv);
    int status = Tcl_EvalObjv(interp, count, objv, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(list);
    if (status != TCL_OK) refuse(path, number, Tcl_GetStringResult(interp));
}

}  // namespace

void replayTranscript(SimulationSession* session, const String& path) {
    if (session == nullptr) return;
    _jyx_telva_tcl::utl::Interpreter* publicInterpreter = session->getPublicInterpreter();
    if (path.isEmpty() || publicInterpreter == nullptr) return;
    Tcl_Interp* parent = publicInterpreter->getTclInterp();
    if (parent == nullptr) return;
    const std::string file(path.c_str());
    try {
        std::vector<TranscriptCommand> commands = readTranscript(file);
        if (commands.empty()) return;
        TranscriptOff transcriptOff(parent);
        ReplayInterpreter replay(parent);
        for (const TranscriptCommand& command : commands) {
            if (command.time.empty()) {
                evalWords(replay.get(), command.words, file, command.number);
                continue;
            }
            // At its time, the command runs with the transcript off as
            // now; the command itself is a list, taken word by word.
            TclObject script =
                TclObject::listOf({"try", command.words, "finally",
                                   TclObject::listOf({"set", kDontWriteTranscript, "0"})});
            StringBuffer text(256, true);
            text << "set " << kDontWriteTranscript << " 1\n" << script.getString("");
            evalWords(parent, TclObject::listOf({"::schedule", command.time.c_str(), String(text)}),
                      file, command.number);
        }
    } catch (Exception* e) {
        StringBuffer text(512, true);
        text << "\n"
             << "Error replaying the transcript:\n"
             << e->toString() << "\n";
        if (_jyx_telva_gdb::GdbSession* gdb = session->getGdbSession())
            gdb->weak_call(TclObject::listOf({"puts", "stderr", String(text)}), true);
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
