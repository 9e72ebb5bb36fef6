// The start options of a simulation taken from the environment, from a
// command line and from a project's file (see SimulationParameters.h for the
// grammars). Each reader writes only the fields it names, over the set's
// current values.
//
// The glob patterns and the regular expressions are run by Tcl's own
// commands ("string match", "regexp -inline --"), each built as a list
// object: a user's word is one element, never text spliced into a script.
// Both evaluate in the current interpreter (re-entry: only Tcl's built-ins
// run); without an interpreter nothing matches.
#include <tcl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "project/Project.h"
#include "shell/Shell.h"
#include "simulation/SimulationParameters.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
typedef SimulationParameters::TclObject TclObject;

namespace {

const char* const kRunForValueError = "Error: Incorrect \"-runfor\" parameter value.";
const char* const kNegativeTimeError = "Error: Negative time value";
const char* const kTimeUnitsError = "Error: Incorrect time units value";

bool hasSourceText(const String& text) { return !text.isNull() && *text.c_str() != '\0'; }

// The process's variable: its value, or the absent String when unset.
String environmentValue(const char* name) { return String(std::getenv(name)); }

// True exactly when the variable's value is the text "1".
bool environmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// `string match PATTERN WORD`, case-sensitive, built as a list.
bool globMatches(const char* pattern, const TclObject& word) {
    TclObject command;
    command << "string"
            << "match" << pattern << word;
    TclObject result = command.eval();
    return !result.isNull() && result.getBooleanIfPossible() == 1;
}

// The text that `regexp -inline -- EXPRESSION WORD` captures in its first
// group; empty when the word does not match.
std::string capturedBy(const char* expression, const TclObject& word) {
    TclObject command;
    command << "regexp"
            << "-inline"
            << "--" << expression << word;
    TclObject match = command.eval();
    if (match.isNull() || match.getElementCount() < 2) return std::string();
    return match.getElement(1).getString();
}

// The word at `index`; the absent String past the end (an option that
// wants a value and ends the line takes the absent value).
String wordAt(const TclObject& words, int index, int count) {
    if (index < 0 || index >= count) return String();
    return String(words.getElement(index).getString());
}

// Splits at blanks and tabs, leading separators skipped.
std::vector<std::string> runForWords(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return words;
}

// Reads a run-for text, "10", "10us", "10 US", "10 sec": the magnitude is
// the characters the number took (strtold's rules; empty when none could
// be read), the unit the characters after the number, else the second
// word, else "ns", in lower case, "sec" read as "s". An absent or empty
// text, or one of blanks only, changes nothing. Throws, leaving both
// unchanged, "Error: Incorrect \"-runfor\" parameter value." for more than
// two words or a unit both attached and given apart, "Error: Negative time
// value" for a negative number, "Error: Incorrect time units value" for a
// unit other than fs, ps, ns, us, ms, s.
void parseRunForString(const String& text, String& magnitude, String& unit) {
    if (!hasSourceText(text)) return;
    std::vector<std::string> words = runForWords(text.c_str());
    if (words.empty()) return;
    if (words.size() > 2) Exception::throwException(String(kRunForValueError));
    const char* first = words[0].c_str();
    char* end = nullptr;
    long double number = std::strtold(first, &end);
    bool read = end != first;
    if (read && number < 0) Exception::throwException(String(kNegativeTimeError));
    std::string attached = read ? std::string(end) : words[0];
    if (!attached.empty() && words.size() == 2)
        Exception::throwException(String(kRunForValueError));
    std::string unitText = !attached.empty() ? attached : words.size() == 2 ? words[1] : "ns";
    for (char& c : unitText) c = char(std::tolower((unsigned char)c));
    if (unitText == "sec") unitText = "s";
    static const char* const units[] = {"fs", "ps", "ns", "us", "ms", "s"};
    bool known = false;
    for (const char* known_unit : units) known = known || unitText == known_unit;
    if (!known) Exception::throwException(String(kTimeUnitsError));
    magnitude = String(first, unsigned(read ? end - first : 0));
    unit = String(unitText.c_str());
}

// A flag word with an optional boolean: when the word at `index` matches
// one of `patterns` (tried in order), the next word, if it reads as a Tcl
// boolean, gives `value` and `index` moves to it; otherwise `value` is
// true. False, and nothing changed, when no pattern matches.
bool bool_value(const TclObject& words, int& index, std::initializer_list<const char*> patterns,
                bool& value) {
    TclObject word = words.getElement(index);
    bool matched = false;
    for (const char* pattern : patterns) {
        if (globMatches(pattern, word)) {
            matched = true;
            break;
        }
    }
    if (!matched) return false;
    // Past the end the element is null, which reads as no boolean.
    int next = words.getElement(index + 1).getBooleanIfPossible();
    if (next >= 0) {
        value = next == 1;
        ++index;
    } else {
        value = true;
    }
    return true;
}

// A standard-stream redirection at `index`: one of the words that take the
// next word as the file ("-stdin", "-exec-input", "<"; "-stdout",
// "-exec-output", ">", "1>"; "-stderr", "-exec-error", "2>"), or a single
// word "<FILE", ">FILE", "1>FILE", "2>FILE". False, and nothing changed,
// for any other word.
bool parseRedirection(const TclObject& words, int& index, String& input, String& output,
                      String& error) {
    // clang-format off
    static const struct {
        const char* word;
        int stream;  // 0 input, 1 output, 2 error
    } kSpaced[] = {
        {"-stdin", 0},  {"-exec-input", 0},  {"<", 0},
        {"-stdout", 1}, {"-exec-output", 1}, {">", 1}, {"1>", 1},
        {"-stderr", 2}, {"-exec-error", 2},  {"2>", 2},
    };
    static const struct {
        const char* expression;
        int stream;
    } kJoined[] = {
        {"^<(.+)", 0}, {"^>(.+)", 1}, {"^1>(.+)", 1}, {"^2>(.+)", 2},
    };
    // clang-format on
    String* streams[] = {&input, &output, &error};
    int count = words.getElementCount();
    TclObject word = words.getElement(index);
    const char* text = word.getString("");
    for (const auto& spaced : kSpaced) {
        if (std::strcmp(text, spaced.word) == 0) {
            *streams[spaced.stream] = wordAt(words, index + 1, count);
            ++index;
            return true;
        }
    }
    for (const auto& joined : kJoined) {
        std::string file = capturedBy(joined.expression, word);
        if (!file.empty()) {
            *streams[joined.stream] = String(file.c_str());
            return true;
        }
    }
    return false;
}

bool isOneOf(const char* word, std::initializer_list<const char*> words) {
    for (const char* candidate : words)
        if (std::strcmp(word, candidate) == 0) return true;
    return false;
}

bool matchesOneOf(const TclObject& word, std::initializer_list<const char*> patterns) {
    for (const char* pattern : patterns)
        if (globMatches(pattern, word)) return true;
    return false;
}

}  // namespace

void SimulationParameters::updateFromCommandLineArguments(const TclObject& words) {
    int count = 0;
    if (!words.isNull()) {
        Tcl_Obj* list = words.getTclObj();
        if (Tcl_ListObjLength(nullptr, list, &count) != TCL_OK) {
            Exception::throwException(
                String("Error: the start options are not a well-formed Tcl list"));
        }
    }
    // The words no option takes, each quoted for the shell.
    std::string programWords;
    for (int i = 0; i < count; ++i) {
        TclObject wordObject = words.getElement(i);
        const char* word = wordObject.getString("");
        // Options that take the next word as their value.
        struct ValueOption {
            std::initializer_list<const char*> words;
            String SimulationParameters::*field;
        };
        // clang-format off
        const ValueOption valueOptions[] = {
            {{"-design"},                                        &SimulationParameters::scMain},
            {{"-systemc-version", "--systemc-version", "-systemc_version"},
                                                                 &SimulationParameters::systemCVersion},
            {{"-wd", "-working-directory", "--working-directory"},
                                                                 &SimulationParameters::workingDirectory},
            {{"-params", "-zq-params", "-parameters-file", "-zq-parameters-file"},
                                                                 &SimulationParameters::parametersFile},
            {{"-zqresults", "-zq-results"},                      &SimulationParameters::resultsFile},
            {{"-gdblogfile", "-gdb-logfile"},                    &SimulationParameters::gdbLogfile},
            {{"-systemclogfile", "-systemc-logfile"},            &SimulationParameters::systemCLogfile},
        };
        // clang-format on
        if (isOneOf(word, {"-executable", "-exec"})) {
            executable = wordAt(words, ++i, count);
            simulateExternalExecutable = true;
            continue;
        }
        if (std::strcmp(word, "-project") == 0) {
            projectName = wordAt(words, ++i, count);
            simulateExternalExecutable = false;
            continue;
        }
        bool taken = false;
        for (const ValueOption& option : valueOptions) {
            if (isOneOf(word, option.words)) {
                this->*option.field = wordAt(words, ++i, count);
                taken = true;
                break;
            }
        }
        if (taken) continue;
        if (parseRedirection(words, i, execInput, execOutput, execError)) continue;
        // Flags with an optional boolean.
        struct FlagOption {
            std::initializer_list<const char*> patterns;
            bool SimulationParameters::*field;
        };
        // clang-format off
        const FlagOption flagOptions[] = {
            {{"-stop[-_]before[-_]elab*"},           &SimulationParameters::stopBeforeElaboration},
            {{"-stop[-_]after[-_]elab*"},            &SimulationParameters::stopAfterElaboration},
            {{"-trace[-_]all[-_]signals"},           &SimulationParameters::traceAllPrimitiveChannels},
            {{"-trace[-_]all[-_]sockets"},           &SimulationParameters::traceAllSockets},
            {{"-trace[-_]cache", "-trace[-_]cache[-_]hit[-_]miss[-_]ratio",
              "-trace[-_]cache[-_]hit[-_]miss"},     &SimulationParameters::traceHitMissRatio},
            {{"-enable-go-to-next-software-instruction"},
                                                     &SimulationParameters::goToNextSoftwareInstruction},
            {{"-vp-plus", "-vp_plus"},               &SimulationParameters::vpPlus},
            {{"-trace[-_]delta*"},                   &SimulationParameters::saveDeltaCycles},
            {{"-tsv", "-trace[-_]transactions", "-with[-_]tsv"},
                                                     &SimulationParameters::saveEventsCounter},
            {{"-enable-memory-profiling", "-memory[-_]profiling", "-with[-_]memory[-_]profiling"},
                                                     &SimulationParameters::memoryProfiling},
            {{"-enable-event-debugging", "-event[-_]debugging", "-with[-_]event[-_]debugging"},
                                                     &SimulationParameters::eventDebugging},
            {{"-enable-cause", "-cause", "-with[-_]cause"},
                                                     &SimulationParameters::stackLogging},
            {{"-little[-_]endian", "-with[-_]little[-_]endian"},
                                                     &SimulationParameters::littleEndian},
            {{"-remove[-_]leading[-_]zeroes", "-with[-_]remove[-_]leading[-_]zeroes"},
                                                     &SimulationParameters::removeLeadingZeroes},
            {{"-generate[-_]ipxact"},                &SimulationParameters::generateIpXact},
        };
        // clang-format on
        for (const FlagOption& option : flagOptions) {
            if (bool_value(words, i, option.patterns, this->*option.field)) {
                taken = true;
                break;
            }
        }
        if (taken) continue;
        if (matchesOneOf(wordObject, {"-sim*dir*"})) {
            simulationDirectory = wordAt(words, ++i, count);
        } else if (matchesOneOf(wordObject, {"-sim*script"})) {
            simulationScript = wordAt(words, ++i, count);
        } else if (std::strcmp(word, "-runfor") == 0 || matchesOneOf(wordObject, {"-run[-_]for"})) {
            parseRunForString(wordAt(words, ++i, count), breakTime, breakTimeUnit);
        } else if (matchesOneOf(wordObject, {"-ipxact[-_]out[-_]directory"})) {
            ipXactOutputDirectory = wordAt(words, ++i, count);
        } else if (std::strcmp(word, "-arguments") == 0) {
            appendArgument(wordAt(words, ++i, count), AsIs, arguments);
        } else {
            appendArgument(String(word), ShellQuoted, programWords);
        }
    }
    if (!eventDebugging) stackLogging = false;
    if (hasSourceText(simulationScript)) {
        runSimulationScript = true;
        runTranscript = false;
        restoreLastTracing = false;
    }
    if (!programWords.empty()) appendArgument(String(programWords.c_str()), AsIs, arguments);
}

void SimulationParameters::updateFromEnvironments() {
    simulationDirectory = environmentValue("V2_SIMULATION_DIRECTORY");
    systemCVersion = environmentValue("V2_SYSTEMC_VERSION");
    executable = environmentValue("V2_SIMULATION_EXECUTABLE");
    projectName = environmentValue("V2_SIMULATION_PROJECT");
    simulateExternalExecutable = hasSourceText(executable) || !hasSourceText(projectName);
    scMain = environmentValue("V2_DESIGN_NAME");
    appendArgument(environmentValue("V2_SIMULATION_ARGV"), AsIs, arguments);
    workingDirectory = environmentValue("V2_SIMULATION_WORKING_DIRECTORY");
    stopBeforeElaboration = environmentFlag("V2_STOP_BEFORE_ELABORATION");
    stopAfterElaboration = environmentFlag("V2_STOP_AFTER_ELABORATION");
    parseRunForString(environmentValue("V2_RUN_FOR"), breakTime, breakTimeUnit);
    memoryProfiling = environmentFlag("V2_HAS_MEM_PROFILING");
    eventDebugging = environmentFlag("V2_HAS_EVENT_DEBUG");
    if (eventDebugging) stackLogging = environmentFlag("V2_HAS_STACK_LOG");
    littleEndian = environmentFlag("V2_HAS_LITTLE_ENDIAN");
    removeLeadingZeroes = environmentFlag("V2_HAS_REMOVE_LEADING_ZEROES");
    simulationScript = environmentValue("V2_RUNTIME_SIMULATION_SCRIPT");
    if (hasSourceText(simulationScript)) {
        runSimulationScript = true;
        runTranscript = false;
        restoreLastTracing = false;
    }
    traceAllPrimitiveChannels = environmentFlag("V2_TRACE_ALL_SIGNALS");
    traceAllSockets = environmentFlag("V2_TRACE_ALL_SOCKETS");
    traceHitMissRatio = environmentFlag("V2_TRACE_HIT_MISS_RATIO");
    goToNextSoftwareInstruction = environmentFlag("V2_ENABLE_GO_TO_NEXT_SOFTWARE_INSTRUCTION_CMD");
    vpPlus = environmentFlag("V2_VP_PLUS");
    saveDeltaCycles = environmentFlag("V2_HAS_DELTAS");
    saveEventsCounter = environmentFlag("V2_HAS_COUNTERS");
    parametersFile = environmentValue("V2_PARAMETERS_FILE");
    resultsFile = environmentValue("V2_ZQ_RESULTS");
    gdbLogfile = environmentValue("V2_GDB_LOGFILE");
    systemCLogfile = environmentValue("V2_SYSTEMC_LOGFILE");
    generateIpXact = environmentFlag("V2_GENERATE_IPXACT_DESIGN");
    ipXactOutputDirectory = environmentValue("V2_IPXACT_GENERATE_PATH");
    vpMode = false;
    execInput = environmentValue("V2_EXEC_INPUT");
    execOutput = environmentValue("V2_EXEC_OUTPUT");
    execError = environmentValue("V2_EXEC_ERROR");
}

void SimulationParameters::updateFromFile(const String& file, project::Project* project) {
    if (project == nullptr || file.isNull() || !project->isOtherBinariesFile(file)) return;
    String path =
        project->guessExpandedFullPath(_jyx_telva_shell::Shell::normalizePath(file.c_str()));
    if (path.isNull() ||
        !_jyx_telva_utl::FileUtilities::fileIsExecutableAndNotDirectory(path.c_str()))
        return;
    executable = file;
    simulateExternalExecutable = true;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
