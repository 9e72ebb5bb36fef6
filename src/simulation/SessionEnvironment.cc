// The environment a run's simulated program starts with, on top of the one
// it inherits (see SessionEnvironment.h).
#include "simulation/SessionEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/Shell.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationSession.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_utl::String;
typedef SimulationSession::TclObject TclObject;

namespace {

// Appends {name value}.
void addEnvironmentRow(TclObject& list, const char* name, const TclObject& value) {
    // The pair is built as a list of its own, so that it lands in `list` as one element and not as
    // two.
    TclObject row;
    row << name << value;
    list << row;
}

// Appends `part` and a ":" before it when `path` already holds a part;
// nothing for an absent or empty part (an empty element of a search path
// would mean the current directory).
void addSearchPathPart(std::string& path, const char* part) {
    if (part == nullptr || *part == '\0') return;
    // The separator depends on what is already there, so skipped parts leave no stray colon: "/a",
    // an empty part and "/b" give "/a:/b".
    if (!path.empty()) path += ':';
    path += part;
}

void addSearchPathPart(std::string& path, const String& part) {
    // A null String becomes a null pointer, which the overload above skips like an unset
    // environment variable.
    addSearchPathPart(path, part.isNull() ? nullptr : part.c_str());
}

// The text of a boolean variable as the document holds it; "0" when it is
// missing.
TclObject booleanText(_jyx_telva_document::Document* document,
                      const Interfaces::ModelID<Interfaces::BooleanVariableModel>& id) {
    // The text is passed on as held and not normalised: a variable holding "true" gives "true"
    // here, where booleanValue would give 1.
    TclObject value = Interfaces::getValueFromModel<Interfaces::BooleanVariableModel>(document, id);
    return value.isNull() ? TclObject("0") : TclObject(value.getString());
}

int booleanValue(_jyx_telva_document::Document* document,
                 const Interfaces::ModelID<Interfaces::BooleanVariableModel>& id) {
    return Interfaces::getBooleanFromModel(document, id) ? 1 : 0;
}

// Turns a null text into an empty one, so a row built from it still has a value.
String startingText(const String& text) { return text.isNull() ? String("") : text; }

}  // namespace

namespace {

// The rows are read with the variables' names of Interfaces.
struct StartingEnvironment : Interfaces {
    static TclObject of(const SimulationSession* session);
};

// Rows are appended in a fixed order: the session's own, the user's pairs, then the composed
// search paths and the IP-XACT rows. Nothing already in the list is looked up or replaced.
TclObject StartingEnvironment::of(const SimulationSession* session) {
    TclObject list;
    list.makeEmptyList();
    if (session == nullptr) return list;
    _jyx_telva_document::Document* document = session->getDocument();

    String given = getStringFromModel(document, SimulationDirectory);
    String directory =
        _jyx_telva_shell::Shell::getAbsolutePath(given.isNull() ? "" : given.c_str());
    // Points into `directory`, which must stay alive and unchanged to the end of the function,
    // since the IP-XACT default still uses it.
    const char* directoryText = directory.isNull() ? "" : directory.c_str();

    addEnvironmentRow(list, "V2_RUNNING_UNDER_GDB", TclObject("1"));
    addEnvironmentRow(list, "V2SimulationInvocationId", TclObject(int(session->getInvocationId())));
    addEnvironmentRow(list, "V2Executable",
                      TclObject(startingText(getStringFromModel(document, Executable))));
    addEnvironmentRow(list, "V2_SIMULATION_ACTIVE", TclObject(1));
    // Both names derive from the executable's base name without its last extension: for run.x they
    // are run.dgn and run.db in the simulation directory.
    if (session->getTop() != nullptr) {
        addEnvironmentRow(list, "V2SimulationDesignFile",
                          TclObject(startingText(getDesignMemoryFileName(session))));
        addEnvironmentRow(list, "V2SimulationTypesDataFile",
                          TclObject(startingText(getSimulationTypesDataFilePath(session))));
    }
    String parameters = getStringFromModel(document, ParametersFilePath);
    // Null and empty are treated alike: neither row is added, whereas V2Executable is kept with an
    // empty value.
    if (!parameters.isNull() && *parameters.c_str() != '\0') {
        addEnvironmentRow(list, "TELVA_PARAMETERS_FILE", TclObject(parameters));
        addEnvironmentRow(list, "V2_PARAMETERS_FILE", TclObject(parameters));
    }
    if (*directoryText != '\0')
        addEnvironmentRow(list, "V2_SIMULATION_DIRECTORY", TclObject(directoryText));
    String results = getStringFromModel(document, ZQResultsFilePath);
    // The row is present either way; without a configured path it names results.zq in the
    // simulation directory.
    if (results.isNull() || *results.c_str() == '\0')
        results = _jyx_telva_utl::ShellUtilities::chainPath(directoryText, "results.zq");
    addEnvironmentRow(list, "ZQ_RESULTS_TEMP_FILE", TclObject(results));

    // clang-format off
    const struct {
        const char* name;
        // Points at the identifier declared in Interfaces; the loop below dereferences it to read
        // the document.
        const ModelID<BooleanVariableModel>* variable;
    } flags[] = {
        {"V2_HAS_DELTAS",                &SaveDeltaCycles},
        {"V2_HAS_COUNTERS",              &SaveEventsCounter},
        {"V2_HAS_MEM_PROFILING",         &EnableMemoryProfiling},
        {"V2_HAS_EVENT_DEBUG",           &EnableEventDebugging},
        {"V2_HAS_STACK_LOG",             &EnableStackLogging},
        {"V2_HAS_LITTLE_ENDIAN",         &IsLittleEndian},
        {"V2_HAS_REMOVE_LEADING_ZEROES", &RemoveLeadingZeroes},
        {"V2_TRACE_HIT_MISS_RATIO",      &TraceHitMisRatio},
        {"V2_IO_DEBUG_ENABLED",          &EnableGoToNextSoftwareInstruction},
        {"V2_VP_PLUS",                   &EnableVPPLUS},
    };
    // clang-format on
    for (const auto& flag : flags)
        addEnvironmentRow(list, flag.name, TclObject(booleanValue(document, *flag.variable)));
    addEnvironmentRow(list, "V2_STOP_BEFORE_ELABORATION",
                      booleanText(document, StopBeforeElaboration));
    addEnvironmentRow(list, "V2_STOP_AFTER_ELABORATION",
                      booleanText(document, StopAfterElaboration));

    // The user's pairs; PATH and LD_LIBRARY_PATH go into the composed
    // values (the later of two wins). A name without a value has the empty
    // value.
    String userPath;
    String userLibraryPath;
    // The list is flat, with names and values alternating, and not a list of pairs.
    TclObject pairs = getListFromModel(document, EnvironmentList);
    int count = pairs.getElementCount();
    for (int i = 0; i < count; i += 2) {
        TclObject name = pairs.getElement(i);
        // An odd count leaves the last name without a partner: {A 1 B} yields A with 1 and B with
        // the empty value.
        TclObject value = i + 1 < count ? pairs.getElement(i + 1) : TclObject("");
        const char* nameText = name.getString("");
        if (std::strcmp(nameText, "PATH") == 0) {
            // Held back for the composed PATH below, so no row is added here. Being an assignment,
            // a later empty value also discards an earlier one, and the user's part is then
            // skipped.
            userPath = String(value.getString(""));
        } else if (std::strcmp(nameText, "LD_LIBRARY_PATH") == 0) {
            userLibraryPath = String(value.getString(""));
        } else {
            // Kept in the user's order without a check for duplicates: a pair that repeats a name
            // set above, such as V2_HAS_DELTAS, becomes a second row after the first.
            TclObject row;
            row << name << value;
            list << row;
        }
    }

    // The search paths: their parts joined by ":", empty parts left out;
    // no row when no part is left.
    std::string path;
    // The order of the calls is the search order. With /g/bin for the first variable, the second
    // unset, /u from the user and /usr/bin inherited, the result is /g/bin:/u:/usr/bin.
    addSearchPathPart(path, std::getenv("V2_GCC_BIN_DIRECTORY"));
    addSearchPathPart(path, std::getenv("V2_GCC_LIB_DIRECTORY"));
    addSearchPathPart(path, userPath);
    addSearchPathPart(path, std::getenv("PATH"));
    // The inherited PATH is itself the last part, so the row is missing only when this process has
    // no PATH, or an empty one, as well.
    if (!path.empty()) addEnvironmentRow(list, "PATH", TclObject(path.c_str()));

    std::string libraryPath;
    addSearchPathPart(libraryPath, std::getenv("V2_SYSTEMC_LIB_PIC_DIRECTORY"));
    addSearchPathPart(libraryPath, std::getenv("V2_INDEPENDENT_LIB_PIC_DIRECTORY"));
    const char* withNc = std::getenv("TELVA_WITH_NC");
    // Only the first character is tested: "0" and "01" both turn the directory off, while a
    // variable that is set but empty leaves it on.
    if (withNc != nullptr && withNc[0] != '0')
        addSearchPathPart(libraryPath, std::getenv("V2_LATEST_LIBS_DIRECTORY"));
    addSearchPathPart(libraryPath, std::getenv("V2_GCC_LIB_DIRECTORY"));
    // The user's directories come after the tool's own and before the inherited ones, so a library
    // found in an earlier directory takes precedence.
    addSearchPathPart(libraryPath, userLibraryPath);
    addSearchPathPart(libraryPath, std::getenv("LD_LIBRARY_PATH"));
    if (!libraryPath.empty())
        addEnvironmentRow(list, "LD_LIBRARY_PATH", TclObject(libraryPath.c_str()));

    addEnvironmentRow(list, "V2_GENERATE_IPXACT_DESIGN",
                      TclObject(booleanValue(document, GenerateIpXactDesign)));
    // The IP-XACT directory defaults only when the variable exists.
    StringVariableModel* ipXact = findModel<StringVariableModel>(document, IpXactOutputDirectory);
    String ipXactDirectory = ipXact != nullptr ? startingText(ipXact->getString()) : String("");
    // Three cases: a missing variable gives an empty value, an empty one gives IP-XACT under the
    // simulation directory, and other text is used as it stands.
    if (ipXact != nullptr && *ipXactDirectory.c_str() == '\0')
        ipXactDirectory = _jyx_telva_utl::ShellUtilities::chainPath(directoryText, "IP-XACT");
    // Added even when V2_GENERATE_IPXACT_DESIGN is 0, so the path alone does not tell whether
    // generation is on.
    addEnvironmentRow(list, "V2_IPXACT_GENERATE_PATH", TclObject(ipXactDirectory));
    return list;
}

}  // namespace

// Forwards to the struct because its body relies on names inherited from Interfaces, which a free
// function would have to qualify.
TclObject getStartingEnvironments(const SimulationSession* session) {
    return StartingEnvironment::of(session);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
