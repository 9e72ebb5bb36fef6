// The start, quit and save commands (see StartCommands.h).
#include "simulation/StartCommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/wave/WaveInterface.h"
#include "document/Document.h"
#include "gdb/GdbRunner.h"
#include "gdb/GdbSession.h"
#include "project/Project.h"
#include "shell/Shell.h"
#include "simulation/ConversionModel.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/SessionEnvironment.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionViewOptions.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SystemCCompatibility.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"
#include "view_options/ViewOptionsManager.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::CurrentExceptionKeeper;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
typedef external_simulation_control::ExternalSimulationControl ExternalSimulationControl;

namespace {

enum class StartMode { Start, Attach, Reuse, Reset };

// Refuses the document's parameters file unless it names a readable
// regular file (the program reads it where it runs: a relative path is
// taken from the working directory when one is set). None set: nothing.
void checkParametersFile(Document* document) {
    const String given = Interfaces::getStringFromModel(document, Interfaces::ParametersFilePath);
    if (given.isNull() || *given.c_str() == '\0') return;
    std::string path = given.c_str();
    const String working = Interfaces::getStringFromModel(document, Interfaces::WorkingDirectory);
    if (path[0] != '/' && !working.isNull() && *working.c_str() != '\0')
        path = std::string(working.c_str()) + "/" + path;
    struct stat status;
    std::string why;
    if (::stat(path.c_str(), &status) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        why = "a directory";
    else if (!S_ISREG(status.st_mode))
        why = "not a regular file";
    else if (::access(path.c_str(), R_OK) != 0)
        why = std::strerror(errno);
    if (why.empty()) return;
    Exception::throwException(String(
        ("Invalid parameters file: " + std::string(given.c_str()) + " (" + why + ")").c_str()));
}

StartMode startModeOf(const String& attachMode) {
    if (attachMode.isNull()) return StartMode::Start;
    if (attachMode == "attach") return StartMode::Attach;
    if (attachMode == "reuse") return StartMode::Reuse;
    if (attachMode == "reset") return StartMode::Reset;
    return StartMode::Start;
}

const char kDoNotOverride[] = "DoNotOverride";

TclObject emptyStartList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// `global` := `value` with Tcl's `set`, the words as a list (no text of the
// value is ever read as code). The throwing form throws Tcl's error.
void setGlobal(const char* global, const TclObject& value, bool throwing) {
    TclObject command = TclObject::listOf({"set", global, value});
    if (throwing) {
        command.eval_ex();
    } else {
        command.eval();
    }
}

// The elements of `first` followed by those of `second` (Tcl's concat of two
// lists).
TclObject concatLists(const TclObject& first, const TclObject& second) {
    TclObject result = emptyStartList();
    for (int i = 0; i < first.getElementCount(); ++i) result << first.getElement(i);
    for (int i = 0; i < second.getElementCount(); ++i) result << second.getElement(i);
    return result;
}

// Whether anything (a file, a link, even a dangling one, or a directory) is
// at `path`.
bool somethingAt(const String& path) {
    struct stat status;
    return !path.isEmpty() && lstat(path.c_str(), &status) == 0;
}

// IsStarting := 0 however the start ends.
class StartingFlag {
  public:
    explicit StartingFlag(Document* document) : document(document) {
        Interfaces::setBooleanToModel(document, Interfaces::IsStarting, true);
    }
    ~StartingFlag() {
        // The setter runs Tcl; an exception on its way up stays current.
        CurrentExceptionKeeper keep;
        Interfaces::setBooleanToModel(document, Interfaces::IsStarting, false);
    }
    StartingFlag(const StartingFlag&) = delete;
    StartingFlag& operator=(const StartingFlag&) = delete;

  private:
    _jyx_telva_object::ObjRef<Document> document;
};

}  // namespace

// ---- ResimulateCommand ---------------------------------------------------------------

LocalVariable<String> ResimulateCommand::AttachMode;
LocalVariable<int> ResimulateCommand::AttachingPid(0);

TclObject ResimulateCommand::mergeEnvironment(const TclObject& base, const TclObject& external) {
    TclObject flat = emptyStartList();
    for (int i = 0; i < base.getElementCount(); ++i) {
        TclObject pair = base.getElement(i);
        TclObject name = pair.getElement(0);
        TclObject value = pair.getElement(1);
        for (int j = 0; j < external.getElementCount(); ++j) {
            TclObject other = external.getElement(j);
            if (std::string(other.getElement(0).getString("")) == name.getString("")) {
                value = other.getElement(1);
                break;
            }
        }
        flat << name << value;
    }
    return flat;
}

bool ResimulateCommand::do_run(SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return false;
    _jyx_telva_object::ObjRef<Document> keepDocument(document);
    String directory = getStringFromModel(document, SimulationDirectory);

    // 1, 2: everything stored from here on lands in the simulation directory.
    document->storeDirectory = directory;
    document->storePrefix = String(SimulationSession::simulationStoragePrefix);
    setStringToModel(document, ResimulateTrigger, "ok");
    setBooleanToModel(document, PostSimulationMode, false);

    // 3, 4, 5.
    checkSystemCCompatibility(session->getDocument());
    String executable = getStringFromModel(document, Executable);
    String arguments = getStringFromModel(document, CommandLineArgs);
    TclObject externalEnvironment = emptyStartList();
    StartMode mode = startModeOf(AttachMode.get());
    Local<bool> attaching(GdbRunner::isAttaching, mode == StartMode::Attach);

    // 6: a front end may restart the run itself.
    if (mode == StartMode::Start) {
        ExternalSimulationControl* control = session->getExternalSimulationControl();
        if (control != nullptr && control->isEnabled()) {
            _jyx_telva_object::ObjRef<ExternalSimulationControl> keepControl(control);
            ExternalSimulationControl::ResimulateResult result =
                control->resimulate(executable, arguments, emptyStartList());
            if (result.status == ExternalSimulationControl::ResimulateResult::Handled) return false;
            executable = result.executable;
            arguments = result.arguments;
            externalEnvironment = result.environment;
            session->renewInvocationId();
        }
    }
    // Before anything of the running program is touched.
    if (mode == StartMode::Start || mode == StartMode::Attach) {
        if (executable.isEmpty()) Exception::throwException("Executable must be specified");
        if (!_jyx_telva_shell::Shell::isFileExecutable(executable.c_str())) {
            StringBuffer message(256, true);
            message << "Invalid executable: " << executable;
            Exception::throwException(String(message));
        }
        if (mode == StartMode::Start) checkParametersFile(document);
        // A line the debugger side cannot split would end the running
        // program first and fail after.
        const std::string refusal =
            SimulationParameters::argumentsRefusal(arguments.isNull() ? "" : arguments.c_str());
        if (!refusal.empty()) Exception::throwException(String(refusal.c_str()));
    }

    // 7, 8, 9: what the new run restores, which a listener may change.
    setValueToModel(document, OverrideRestBreakpointList, TclObject(kDoNotOverride));
    TclObject toRestore = concatLists(getListFromModel(document, RestBreakpointList),
                                      getListFromModel(document, BreakpointList));
    {
        String attachText = AttachMode.get();
        TclObject parameters = emptyStartList();
        parameters << addNotificationParameter(String("parameters"),
                                               session->getSimulationParameters().getAsTclObject())
                   << addNotificationParameter(String("breakpoint_list"), toRestore)
                   << addNotificationParameter(
                          String("attach_mode"),
                          TclObject(attachText.isNull() ? "" : attachText.c_str()));
        TclObject notifications = emptyStartList();
        notifications << TclObject::listOf({"resimulate_called", parameters});
        notify_simulation_listeners_ex(session->getSessionNumber(), notifications);
    }
    TclObject override = getValueFromModel(document, OverrideRestBreakpointList);
    if (std::string(override.getString("")) != kDoNotOverride)
        toRestore = concatLists(override, emptyStartList());

    // 10, 11, 12: the viewer, the converter and the history of the last run.
    _jyx_telva_wave::WaveInterface::singleton()->prepareForResimulate(
        document, directory, getBooleanFromModel(document, IsLittleEndian),
        getBooleanFromModel(document, RemoveLeadingZeroes));
    if (ConversionModel* conversion = ConversionModel::of(session)) conversion->cancel();
    // The run records anew: what an earlier run recorded, and the databases
    // made of it, would otherwise be read as this run's when it records
    // nothing.
    bool removed = false;
    for (const String& recorded : getRecordingFileNames(session->getSimulationDirectory())) {
        if (!somethingAt(recorded)) continue;
        unlink(recorded.c_str());
        if (somethingAt(recorded)) {
            StringBuffer message(256, true);
            message << "Cannot proceed: could not remove " << recorded;
            Exception::throwException(String(message));
        }
        removed = true;
    }
    // The analysis windows on the directory drop what they showed of it.
    if (removed)
        analysis_interface::AnalysisInterface::singleton()->refreshAnalysisData(
            session->getSimulationDirectory());

    // 13, 14, 15.
    if (mode != StartMode::Reset) listSimulationDirectory(document);
    if (auto* process = dynamic_cast<CurrentProcessModel*>(document->getModel(CurrentProcess)))
        process->reset();
    _jyx_telva_object::ObjRef<GdbSession> gdb(session->getGdbSession());
    if (gdb == nullptr) return false;

    // 16 to 19: the document of a new run (a new program, also in a reset,
    // which has not ended).
    session->clearAtExit();
    if (mode != StartMode::Reset) {
        session->clearElaborated();
        setBooleanToModel(document, InResimulateTransaction, true);
    }
    session->save();
    if (mode != StartMode::Reset) {
        setListToModel(document, RestBreakpointList, toRestore);
        for (const auto* list : {&BreakpointList, &ProcessBreakpointList, &TimeBreakpointList,
                                 &EventBreakpointList, &PrimitiveChannelBreakpointList})
            setListToModel(document, *list, emptyStartList());
    }
    TclObject zero = TclObject::listOf({0, 0, 0});
    setListToModel(document, CurrentTime, zero);
    setListToModel(document, LastEventTime, zero);
    setStringToModel(document, CurrentTimingModel, "UNKNOWN");
    setStringToModel(document, ActualTimingModel, "UNKNOWN");
    setLongLongToModel(document, OldTmpBreakTime, -1);

    // 20: the previous debugger.
    int pid = 0;
    if (mode == StartMode::Attach) {
        gdb->close(GdbSession::KeepGdb);
        pid = AttachingPid.get();
    } else if (mode == StartMode::Start) {
        gdb->close(GdbSession::KillGdb);
    }

    // 21, 22.
    session->refreshTlmClients();
    session->refreshProfilingClients();
    reloadViewOptions(session);
    if (mode == StartMode::Reset) return false;

    // 23 to 26.
    StartingFlag starting(document);
    if (mode == StartMode::Reuse) {
        TclObject environment = emptyStartList();
        if (document->getModel(GdbRunner::ID) != nullptr)
            environment = mergeEnvironment(getStartingEnvironments(session), emptyStartList());
        gdb->call_ex(TclObject::listOf({"::v2::gdb::reuse_gdb_for_simulation", environment,
                                        getListFromModel(document, RestBreakpointList)}),
                     true);
    } else {
        TclObject environment =
            mergeEnvironment(getStartingEnvironments(session), externalEnvironment);
        TclObject request = TclObject::listOf({"pelmar_start_simulation", pid, executable,
                                               arguments.isNull() ? String("") : arguments,
                                               environment, toRestore});
        TclObject reply = gdb->open(request);
        setListToModel(document, RestBreakpointList,
                       concatLists(reply.getElement(0), emptyStartList()));
        setGlobal("::v2::last_gdb_server_port", TclObject(reply.getElement(1).getInteger(-1)),
                  true);
    }
    return gdb->isAlive();
}

void ResimulateCommand::run(SimulationSession* session) {
    try {
        if (!do_run(session)) setGlobal("::v2_batch_simulation_running", TclObject(0), true);
    } catch (Exception* e) {
        {
            CurrentExceptionKeeper keep;
            e->print(_jyx_telva_utl::SystemIO::err());
            setGlobal("::v2_batch_simulation_running", TclObject(0), false);
        }
        throw;
    }
}

// ---- QuitCommand, SaveSimulationCommand --------------------------------------------

void QuitCommand::run(Document* document) {
    if (document == nullptr) return;
    setStringToModel(document, ResimulateTrigger, "quit");
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    if (session == nullptr) return;
    _jyx_telva_object::ObjRef<SimulationSession> keepSession(session);
    if (ExternalSimulationControl* control = session->getExternalSimulationControl()) {
        _jyx_telva_object::ObjRef<ExternalSimulationControl> keepControl(control);
        control->quit();
    }
    session->save();
    if (auto* manager = dynamic_cast<view_options::ViewOptionsManager*>(
            document->getModel(view_options::ViewOptionsManager::ID)))
        manager->storeSimulationOptions(getStringFromModel(document, SimulationDirectory));
    // The converter ends its conversion now, its databases and summary
    // written before the cancel is answered: not later, when whoever holds
    // the document lets it go, over the recording of a next run in the
    // directory.
    if (ConversionModel* conversion = ConversionModel::of(session)) conversion->cancel();
    if (GdbSession* gdb = session->getGdbSession()) gdb->close(GdbSession::KillGdb);
}

void SaveSimulationCommand::run(Document* document) {
    if (SimulationSession* session = SimulationSession::getSimulationSession(document))
        session->save();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
