// The start options of a simulation (see SimulationParameters.h).
#include "simulation/SimulationParameters.h"

#include <cstdlib>
#include <cstring>

#include "document/Document.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "project/ProjectBuilder.h"
#include "shell/Shell.h"
#include "simulation/Interfaces.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
typedef SimulationParameters::TclObject TclObject;
typedef _jyx_telva_document::Document Document;

namespace {

// One field that a document variable holds: a text or a flag, or one of the
// two of their own kind (the arguments, the batch trace list).
struct VariableField {
    // The kind decides which member of the entry is used: Text reads text, Flag reads flag, and
    // Arguments and TraceList leave both null because their fields are neither a String nor a
    // bool. Both loops over the table must therefore switch on it before following a pointer.
    enum Kind { Text, Flag, Arguments, TraceList };
    Kind kind;
    String SimulationParameters::*text;
    bool SimulationParameters::*flag;
    // An address rather than a copy, so building this table does not read the identifier's value.
    const _jyx_telva_object::InterfaceID* id;
};

// The two macros tie the kind to the matching member pointer and leave the other one null, so an
// entry of the table cannot pair a flag field with the Text kind.
#define V2_TEXT(field, variable) \
    { VariableField::Text, &SimulationParameters::field, nullptr, &Interfaces::variable }
#define V2_FLAG(field, variable) \
    { VariableField::Flag, nullptr, &SimulationParameters::field, &Interfaces::variable }

// The fields with a variable, in the order they are read and written
// (vpMode last).
// clang-format off
const VariableField kVariableFields[] = {
    V2_TEXT(simulationDirectory,         SimulationDirectory),
    V2_TEXT(systemCVersion,              SystemCVersion),
    V2_FLAG(simulateExternalExecutable,  SimulateExternalExecutable),
    V2_TEXT(executable,                  Executable),
    V2_TEXT(projectName,                 SimulatingProjectName),
    V2_TEXT(scMain,                      SimulatingScMain),
    {VariableField::Arguments, nullptr, nullptr, &Interfaces::CommandLineArgs},
    V2_TEXT(workingDirectory,            WorkingDirectory),
    V2_FLAG(stopBeforeElaboration,       StopBeforeElaboration),
    V2_FLAG(stopAfterElaboration,        StopAfterElaboration),
    V2_TEXT(breakTime,                   BreakTime),
    V2_TEXT(breakTimeUnit,               BreakTimeUnit),
    V2_FLAG(memoryProfiling,             EnableMemoryProfiling),
    V2_FLAG(eventDebugging,              EnableEventDebugging),
    V2_FLAG(stackLogging,                EnableStackLogging),
    V2_FLAG(littleEndian,                IsLittleEndian),
    V2_FLAG(removeLeadingZeroes,         RemoveLeadingZeroes),
    {VariableField::TraceList, nullptr, nullptr, &Interfaces::BatchTraceList},
    V2_TEXT(simulationScript,            SimulationScript),
    V2_FLAG(runSimulationScript,         RunSimulationScript),
    V2_FLAG(runTranscript,               RunTranscript),
    V2_FLAG(restoreLastTracing,          RestoreLastTracing),
    V2_FLAG(traceAllPrimitiveChannels,   TraceAllPrimitiveChannels),
    V2_FLAG(traceAllSockets,             TraceAllSockets),
    V2_FLAG(traceHitMissRatio,           TraceHitMisRatio),
    V2_FLAG(goToNextSoftwareInstruction, EnableGoToNextSoftwareInstruction),
    V2_FLAG(vpPlus,                      EnableVPPLUS),
    V2_FLAG(saveDeltaCycles,             SaveDeltaCycles),
    V2_FLAG(saveEventsCounter,           SaveEventsCounter),
    V2_TEXT(parametersFile,              ParametersFilePath),
    V2_TEXT(resultsFile,                 ZQResultsFilePath),
    V2_TEXT(gdbLogfile,                  GDBLogfile),
    V2_TEXT(systemCLogfile,              SystemCLogfile),
    V2_FLAG(generateIpXact,              GenerateIpXactDesign),
    V2_TEXT(ipXactOutputDirectory,       IpXactOutputDirectory),
    V2_FLAG(vpMode,                      VPMode),
};
// clang-format on

#undef V2_TEXT
#undef V2_FLAG

// The flags of the canonical list, in its order ("-cause" is apart).
struct FlagOption {
    // Each option spelling has to match a pattern that updateFromCommandLineArguments accepts, as
    // "-trace-deltas" does for "-trace[-_]delta*"; otherwise a list written by getAsTclObject
    // would have the word taken as a program argument.
    bool SimulationParameters::*flag;
    const char* option;
};

// clang-format off
const FlagOption kFlagsBeforeCause[] = {
    {&SimulationParameters::stopBeforeElaboration,       "-stop-before-elaboration"},
    {&SimulationParameters::stopAfterElaboration,        "-stop-after-elaboration"},
    {&SimulationParameters::traceAllPrimitiveChannels,   "-trace-all-signals"},
    {&SimulationParameters::traceAllSockets,             "-trace-all-sockets"},
    {&SimulationParameters::traceHitMissRatio,           "-trace-cache-hit-miss-ratio"},
    {&SimulationParameters::goToNextSoftwareInstruction, "-enable-go-to-next-software-instruction"},
    {&SimulationParameters::vpPlus,                      "-vp-plus"},
    {&SimulationParameters::saveDeltaCycles,             "-trace-deltas"},
    {&SimulationParameters::saveEventsCounter,           "-tsv"},
    {&SimulationParameters::memoryProfiling,             "-memory-profiling"},
    {&SimulationParameters::eventDebugging,              "-event-debugging"},
};
// Kept apart from the first table so that getAsTclObject can put "-cause", which depends on two
// fields, between the two groups.
const FlagOption kFlagsAfterCause[] = {
    {&SimulationParameters::littleEndian,                "-little-endian"},
    {&SimulationParameters::removeLeadingZeroes,         "-remove-leading-zeroes"},
};
// clang-format on

bool isPresent(const String& text) { return !text.isNull() && *text.c_str() != '\0'; }

// A string option: only when present and not empty.
void addOption(TclObject& list, const char* option, const String& value) {
    // An option written without its value would take the following option as its value when the
    // list is read, so both words are added or neither.
    if (isPresent(value)) list << option << value;
}

// Whether the shell takes `name` as one word as it is: [A-Za-z0-9_@%+=:,./-].
bool isPlainShellWord(const char* name) {
    for (const char* p = name; *p != '\0'; ++p) {
        char c = *p;
        // strchr also finds the terminating NUL of its set, but the loop condition has already
        // ended the scan there. A character outside the set, such as a blank, "~" or "$", makes
        // the caller quote the whole name.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::strchr("_@%+=:,./-", c) != nullptr;
        if (!plain) return false;
    }
    return true;
}

// The redirection word `symbol` + `file` (see the file comment).
void appendRedirection(const char* symbol, const String& file, std::string& arguments) {
    // An absent name means the stream is not redirected.
    if (file.isNull()) return;
    std::string word = symbol;
    if (isPlainShellWord(file.c_str())) {
        word += file.c_str();
    } else {
        std::string quoted;
        // Quoting goes into a buffer of its own because appendArgument puts a blank before text
        // added to a non-empty one. With ">" already in the buffer, "my log" would become "> 'my
        // log'" instead of the single word ">'my log'".
        SimulationParameters::appendArgument(file, SimulationParameters::ShellQuoted, quoted);
        word += quoted;
    }
    // Added as it is, since quoting the whole word would hide the operator from the shell. With
    // arguments "-n 5" and the file "err.txt" the result is "-n 5 2>err.txt"; the blank that
    // appendArgument inserts keeps the "2" from joining the word before it.
    SimulationParameters::appendArgument(String(word.c_str()), SimulationParameters::AsIs,
                                         arguments);
}

String joinPath(const String& directory, const char* name) {
    return ShellUtilities::chainPath(directory.isNull() ? "" : directory.c_str(), name);
}

}  // namespace

// The result reflects the document alone: the initializers give the flags defined values, then
// updateFromDocument replaces every field that has a variable. Values from the environment or a
// command line have to be applied afterwards, since a later updateFromDocument would discard them.
SimulationParameters::SimulationParameters(Document* document)
    : simulateExternalExecutable(true),
      stopBeforeElaboration(false),
      stopAfterElaboration(false),
      memoryProfiling(false),
      eventDebugging(false),
      stackLogging(false),
      littleEndian(false),
      removeLeadingZeroes(false),
      runSimulationScript(false),
      runTranscript(false),
      restoreLastTracing(true),
      traceAllPrimitiveChannels(false),
      traceAllSockets(false),
      traceHitMissRatio(false),
      goToNextSoftwareInstruction(false),
      vpPlus(false),
      saveDeltaCycles(false),
      saveEventsCounter(false),
      generateIpXact(false),
      vpMode(false) {
    reset();
    updateFromDocument(document);
}

void SimulationParameters::reset() {
    // Text fields become empty rather than absent; isPresent and hasSourceText treat the two
    // alike.
    const String empty("");
    simulationDirectory = empty;
    systemCVersion = empty;
    simulateExternalExecutable = true;
    executable = empty;
    projectName = empty;
    scMain = empty;
    arguments.clear();
    workingDirectory = empty;
    stopBeforeElaboration = false;
    stopAfterElaboration = false;
    breakTime = empty;
    breakTimeUnit = empty;
    memoryProfiling = false;
    eventDebugging = false;
    stackLogging = false;
    batchTraceList.makeEmptyList();
    simulationScript = empty;
    runSimulationScript = false;
    runTranscript = false;
    restoreLastTracing = true;
    traceAllPrimitiveChannels = false;
    traceAllSockets = false;
    traceHitMissRatio = false;
    goToNextSoftwareInstruction = false;
    vpPlus = false;
    saveDeltaCycles = false;
    saveEventsCounter = false;
    parametersFile = empty;
    resultsFile = empty;
    gdbLogfile = empty;
    systemCLogfile = empty;
    generateIpXact = false;
    ipXactOutputDirectory = empty;
    vpMode = false;
    // The redirections are made absent, not empty, because appendRedirection tests only isNull: an
    // empty name would still add a bare operator to the arguments.
    execInput = String();
    execOutput = String();
    execError = String();
}

// Replaces the set instead of merging into it. Fields without a variable, such as the three
// redirections, keep the values reset gives them.
void SimulationParameters::updateFromDocument(Document* document) {
    reset();
    for (const VariableField& field : kVariableFields) {
        switch (field.kind) {
            case VariableField::Text:
                this->*field.text = Interfaces::getStringFromModel(document, *field.id);
                break;
            case VariableField::Flag:
                this->*field.flag = Interfaces::getBooleanFromModel(document, *field.id);
                break;
            case VariableField::Arguments: {
                arguments.clear();
                String text = Interfaces::getStringFromModel(document, *field.id);
                // A std::string cannot be built from a null pointer, so an absent text leaves the
                // arguments empty.
                if (!text.isNull()) arguments += text.c_str();
                break;
            }
            case VariableField::TraceList: {
                TclObject value = Interfaces::getValueFromModel(document, *field.id);
                // A variable without a value becomes an empty list, so later code can count and
                // walk the elements without a null case.
                if (value.isNull()) value.makeEmptyList();
                batchTraceList = value;
                break;
            }
        }
    }
}

// Writes the completed form of the set, not its raw fields, and leaves the set itself as it was.
// The redirections have no variable of their own: they reach the document inside the arguments,
// where completion puts them, and a set read back has them there and its three stream fields
// absent, so they are not added twice.
void SimulationParameters::storeToDocument(Document* document) const {
    // Completion can throw for an unknown project or design. Doing it before the loop means that
    // no variable is written in that case.
    SimulationParameters completed = complete();
    for (const VariableField& field : kVariableFields) {
        switch (field.kind) {
            case VariableField::Text: {
                const String& text = completed.*field.text;
                Interfaces::setStringToModel(document, *field.id,
                                             text.isNull() ? "" : text.c_str());
                break;
            }
            case VariableField::Flag:
                Interfaces::setBooleanToModel(document, *field.id, completed.*field.flag);
                break;
            case VariableField::Arguments:
                Interfaces::setStringToModel(document, *field.id, completed.arguments.c_str());
                break;
            case VariableField::TraceList: {
                TclObject value = completed.batchTraceList;
                if (value.isNull()) value.makeEmptyList();
                Interfaces::setValueToModel(document, *field.id, value);
                break;
            }
        }
    }
}

// Takes the project, design and executable from a loaded design and marks the run as a project's.
// Without a design or its project nothing changes.
void SimulationParameters::updateFromTop(project::Top* top) {
    if (top == nullptr) return;
    project::Project* project = top->getProject();
    if (project == nullptr) return;
    // Must come before setDefaultSimulationDirectory, which finds the project by this name.
    projectName = project::Project::getProjectNameInEnvironment(project);
    scMain = top->getScMainFormalName();
    String topExecutable = top->getExecutable();
    String directory = project->getWorkingDirectory();
    // The design's executable may be given relative to the project, so it is resolved against the
    // project's working directory rather than the process's current one.
    executable = Shell::getAbsolutePathWithCurrentDirectory(
        topExecutable.isNull() ? "" : topExecutable.c_str(),
        directory.isNull() ? "" : directory.c_str());
    simulateExternalExecutable = false;
    if (!isPresent(simulationDirectory)) setDefaultSimulationDirectory();
}

// For a project that can be found, the directory is "sim" beside the project's working directory:
// "/p/work" gives "/p/sim". Otherwise it is "sim" inside this set's own working directory, so
// "/p/work" gives "/p/work/sim".
void SimulationParameters::setDefaultSimulationDirectory() {
    project::Project* project = project::Project::getProjectByNameOrPath(projectName);
    if (project != nullptr) {
        String working = project->getWorkingDirectory();
        simulationDirectory =
            joinPath(Shell::dirname(working.isNull() ? "" : working.c_str()), "sim");
    } else {
        simulationDirectory = joinPath(workingDirectory, "sim");
    }
}

// Fills in place what a start needs, and throws when the named project or its design cannot be
// found, possibly after some fields have changed. Each run appends the redirections again, so it
// should run once on a set; complete runs it on a copy, which covers both points.
void SimulationParameters::completeParameters() {
    // Comes first because the fallback simulation directory below is built from it.
    if (!isPresent(workingDirectory)) workingDirectory = Shell::pwd();
    // Done before the branch on the kind of run, so an external executable and a project's design
    // both get their redirections.
    appendRedirection("<", execInput, arguments);
    appendRedirection(">", execOutput, arguments);
    appendRedirection("2>", execError, arguments);
    // The project may not be loaded yet: the working-directory form applies
    // then, even though the load below may find it.
    if (!isPresent(simulationDirectory)) setDefaultSimulationDirectory();
    if (simulateExternalExecutable) {
        // An external run belongs to no project, so leftover names from an earlier choice are
        // dropped rather than stored beside the executable.
        projectName = String();
        scMain = String();
        executable =
            isPresent(executable) ? Shell::getAbsolutePath(executable.c_str()) : String("");
        return;
    }
    // A project run that names no project is left as it stands, without an error; the design is
    // not looked up either.
    if (!isPresent(projectName)) return;
    project::Project* project = project::Project::getProjectByNameOrPath(projectName);
    if (project == nullptr) {
        StringBuffer message(256, true);
        message << "Error: Invalid project name " << projectName;
        Document* main = Document::getMainDocument();
        {
            // A load that fails says why under the refusal's line.
            _jyx_telva_utl::ExceptionLevel level{String(message)};
            // The load command takes its file from this variable rather than from a parameter, so
            // it has to be set before execute is called.
            _jyx_telva_utl::Local<String> file(project::builder::LoadProjectCommand::ProjectFile,
                                               projectName);
            // The command itself: the main document may not list it.
            project::builder::LoadProjectCommand::singleton()->execute(main);
        }
        // The load's success is judged by looking the project up again; if it is still unknown,
        // the text used as the level's heading is thrown as the error.
        project = project::Project::getProjectByNameOrPath(projectName);
        if (project == nullptr) Exception::throwException(String(message));
    }
    project::Top* top =
        project::Top::getProjectTop(project->guessDesignDocumentByDesignName(scMain));
    // Only the exact value "1" counts as batch mode. There the project's list of sources and
    // designs is refreshed and the search repeated once; otherwise a design not found at first is
    // an error straight away.
    const char* batch = std::getenv("V2_BATCH_MODE");
    if (top == nullptr && batch != nullptr && std::strcmp(batch, "1") == 0) {
        project->updateSourcesAndDesignsList();
        top = project::Top::getProjectTop(project->guessDesignDocumentByDesignName(scMain));
    }
    if (top == nullptr) {
        StringBuffer message(256, true);
        message << "Could not find design " << scMain;
        Exception::throwException(String(message));
    }
    // Overwrites the names and the executable with those of the design found, so an executable set
    // earlier does not survive for a project run. A simulation directory chosen above is kept.
    updateFromTop(top);
}

// Returns a completed copy, so the caller's set can be completed repeatedly without its arguments
// growing.
SimulationParameters SimulationParameters::complete() const {
    SimulationParameters copy(*this);
    // The Tcl value by value: completion must not reach this set's list.
    TclObject list;
    // Starting from a real empty list means that an empty trace list is copied as an empty list,
    // not as a null value.
    list.makeEmptyList();
    for (int i = 0; i < batchTraceList.getElementCount(); ++i) list << batchTraceList.getElement(i);
    copy.batchTraceList = list;
    copy.completeParameters();
    return copy;
}

// Builds the option list that updateFromCommandLineArguments can read back. Empty texts and false
// flags are left out, so the reader must start from default values to get the same set. The raw
// fields are used: redirections appear only if completion has already put them into the arguments.
TclObject SimulationParameters::getAsTclObject() const {
    TclObject list;
    list.makeEmptyList();
    if (simulateExternalExecutable) {
        addOption(list, "-executable", executable);
    } else {
        addOption(list, "-project", projectName);
        addOption(list, "-design", scMain);
    }
    addOption(list, "-systemc_version", systemCVersion);
    addOption(list, "-working-directory", workingDirectory);
    addOption(list, "-zq-params", parametersFile);
    addOption(list, "-zq-results", resultsFile);
    addOption(list, "-gdb-logfile", gdbLogfile);
    addOption(list, "-systemc-logfile", systemCLogfile);
    for (const FlagOption& flag : kFlagsBeforeCause)
        if (this->*flag.flag) list << flag.option << 1;
    // Stack logging counts only together with event debugging; the command-line reader likewise
    // clears it when event debugging is off.
    if (eventDebugging && stackLogging) list << "-cause" << 1;
    for (const FlagOption& flag : kFlagsAfterCause)
        if (this->*flag.flag) list << flag.option << 1;
    addOption(list, "-simulation-results-directory", simulationDirectory);
    addOption(list, "-simulation-script", simulationScript);
    if (generateIpXact) list << "-generate-ipxact" << 1;
    addOption(list, "-ipxact-out-directory", ipXactOutputDirectory);
    // The whole argument line is one list element, and the reader appends it unchanged, so its
    // shell quoting survives.
    if (!arguments.empty()) list << "-arguments" << arguments.c_str();
    if (isPresent(breakTime)) {
        std::string runFor = breakTime.c_str();
        // Number and unit are joined into one word, as "10" and "us" give "10us", because
        // "-runfor" takes a single word. Without a unit the reader assumes "ns".
        if (isPresent(breakTimeUnit)) runFor += breakTimeUnit.c_str();
        list << "-runfor" << runFor.c_str();
    }
    return list;
}

// Adds one argument to a shell line, after a blank if the line already holds text. AsIs suits text
// that is already shell syntax; ShellQuoted makes the text exactly one word, so an empty text
// becomes two single quotes and still counts as an argument.
void SimulationParameters::appendArgument(const String& text, HowToAppendArgument how,
                                          std::string& buffer) {
    if (text.isNull()) return;
    if (!buffer.empty()) buffer += ' ';
    if (how == AsIs) {
        buffer += text.c_str();
        return;
    }
    buffer += '\'';
    for (const char* p = text.c_str(); *p != '\0'; ++p) {
        // Nothing can be escaped inside single quotes, so the quote is closed, a double-quoted
        // single quote is added and the quote is opened again: it's becomes 'it'"'"'s'.
        if (*p == '\'')
            buffer += "'\"'\"'";
        else
            buffer += *p;
    }
    buffer += '\'';
}

// Scans the line by the shell's quoting rules without splitting it and names the first problem
// found, or returns an empty text. Line ends and NULs are looked for first and refused even inside
// quotes.
std::string SimulationParameters::argumentsProblem(const std::string& line) {
    if (line.find_first_of("\n\r") != std::string::npos) return "a line end";
    // The two bytes C0 80 are how Tcl's internal UTF-8 writes a NUL, so that form is caught along
    // with the plain byte.
    if (line.find('\0') != std::string::npos || line.find("\xC0\x80") != std::string::npos)
        return "a NUL character";
    const size_t n = line.size();
    for (size_t i = 0; i < n;) {
        const char c = line[i];
        if (c == '\\') {
            if (i + 1 >= n) return "No escaped character";
            i += 2;
        } else if (c == '\'') {
            // A backslash has no meaning between single quotes, so the next single quote ends the
            // section whatever stands before it.
            const size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) return "No closing quotation";
            i = end + 1;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= n) return "No closing quotation";
                if (line[i] == '"') break;
                // The increment happens only on a backslash and steps onto the escaped character;
                // the loop's own increment then passes it. In "a\"b" the quote at index 3 is
                // skipped this way and the one at index 5 closes the section.
                if (line[i] == '\\' && ++i >= n) return "No escaped character";
            }
            ++i;
        } else {
            ++i;
        }
    }
    return "";
}

// Turns the problem into a full message that quotes the line; an empty result means the line can
// be read.
std::string SimulationParameters::argumentsRefusal(const std::string& line) {
    const std::string problem = argumentsProblem(line);
    if (problem.empty()) return "";
    return "The program's arguments cannot be read (" + problem + "): " + line;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
