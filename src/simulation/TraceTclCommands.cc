// The trace and acquire commands on design handles (TraceTclCommands.h).
#include "simulation/TraceTclCommands.h"

#include <cstdlib>
#include <cstring>

#include "afs/Handle.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "shell/Shell.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/KeptModel.h"
#include "simulation/SessionHandleCommands.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceModel.h"
#include "simulation/TraceWaveCommands.h"
#include "simulation/WaveModel.h"
#include "systemc/ObjectAttributeHandle.h"
#include "tcl/Interpreter.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::StringBuffer;

namespace {

// Runs the find, trace, untrace, wave_add and acquire_to_analysis commands on design handles:
// command objects that work node by node, and the model methods that start them. A model method
// takes a strong reference to its session, binds it to the command class's
// currentSimulationSession where the command needs it, and calls public_command_on_handles. The
// command gathers descriptors in apply and finishes in postAction, where wave files, extra traces
// and acquisitions are dealt with. The constructors receive only a parser, a stream and a trace
// manager, so that static binding is the command's sole way to its session. Transcript lines are
// written by the model methods, after the command has returned.
const char kWaveFlag[] = "-wave";
const char kTraceFlag[] = "-trace";

const systemc::Handle* handleOfNode(const afs::AFSNode* node) {
    return node == nullptr ? nullptr : node->getAFSHandle();
}

// A null word matches nothing; the null test has to come first because strcmp must not be given a
// null pointer.
bool isWord(const String& word, const char* expected) {
    return !word.isNull() && std::strcmp(word.c_str(), expected) == 0;
}

// Whether `document` (or a document it inherits from) holds
// AccelerateAnalysis and its value reads as a true Tcl boolean.
bool accelerateAnalysisIn(Document* document) {
    if (document == nullptr) return false;
    // The cast gives null both when no model is found and when the model is not a BasicModel, so
    // either case ends as no acquisition.
    auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
        document->getModel(_jyx_telva_v2::Interfaces::AccelerateAnalysis));
    if (model == nullptr) return false;
    TclObject value = model->getValue();
    int on = 0;
    // With a null interpreter Tcl leaves no error message behind for an unreadable value. "1",
    // "yes" and "on" turn the acquisition on; "0" and "maybe" both give false, the first through
    // the value, the second through the return code.
    return !value.isNull() && Tcl_GetBooleanFromObj(nullptr, value.getTclObj(), &on) == TCL_OK &&
           on != 0;
}

// The names file of wave `title` for `session` (WaveModel.h); the null text
// without the document's wave model.
String waveFileOf(const SimulationSession* session, const String& title) {
    // A null text here makes waveFileExists answer false, so a document without a wave model is
    // reported like an unknown wave.
    WaveModel* waves = WaveModel::of(session);
    return waves != nullptr ? waves->getWaveFileByWaveTitle(title) : String();
}

// Whether the names file of wave `title` exists for `session`.
bool waveFileExists(SimulationSession* session, const String& title) {
    String file = waveFileOf(session, title);
    // The empty test covers the text returned without a wave model, so the shell is asked only
    // about a real path.
    return !file.isEmpty() && _jyx_telva_shell::Shell::doesFileExist(file.c_str());
}

// Runs the file command `id` on the session's document with the names file
// of wave `title` bound; false without a document.
bool runWaveFileCommand(SimulationSession* session, const String& title,
                        const _jyx_telva_object::InterfaceID& id) {
    Document* document = session->getDocument();
    if (document == nullptr) return false;
    // Holds the document while the file command runs, since that command can evaluate Tcl that
    // drops other references to it.
    _jyx_telva_object::ObjRef<Document> keep(document);
    // The file command takes its path from this variable instead of an argument. The binding must
    // stay in scope across runCommand and ends with this function, so a nested run gets its own
    // path.
    Local<String> file(TraceUntraceFileCommand::NamesFilePath, waveFileOf(session, title));
    DocumentManager::runCommand(document, id);
    return true;
}

// The validity check shared by the two wave commands (see the header).
// False: the base's check applies.
bool checkWave(const afs::AFSTclCommand& command, SimulationSession* session, const String& title) {
    // Three outcomes: no wave title gives false and leaves the check to the base class; a title
    // whose file exists gives true; a title without a file is reported by exception. Without a
    // session the title is accepted unchecked, as there is no document to look in.
    if (title.isNull()) return false;
    if (session == nullptr || waveFileExists(session, title)) return true;
    StringBuffer message(80, true);
    message << "Wave " << title << " does not exist";
    // This call has to leave by exception: no return value follows it.
    command.reportProblemAndThrowException(String(message));
}

}  // namespace

// ---- trace -----------------------------------------------------------------------------

LocalVariable<SimulationSession*> TraceTclCommandWithWave::currentSimulationSession(nullptr);

TraceTclCommandWithWave::TraceTclCommandWithWave(const afs::AFSSession* parser,
                                                 _jyx_telva_utl::OutputStream* out,
                                                 systemc::TraceManager* manager)
    : TraceTclCommand(parser, out, manager) {}

TraceTclCommandWithWave::~TraceTclCommandWithWave() {}

// Setting takesValue announces that the next word belongs to the flag; that word then arrives in
// processCustomArgument. A false return means the word is not a flag of this class.
bool TraceTclCommandWithWave::processCustomFlag(const String& word, bool& takesValue) {
    if (!isWord(word, kWaveFlag)) return false;
    takesValue = true;
    return true;
}

// Clears takesValue because the flag has one value only: in "-wave w top.a" the word "w" is taken
// here and "top.a" is an ordinary item again.
bool TraceTclCommandWithWave::processCustomArgument(const String& word, bool& takesValue) {
    takesValue = false;
    waveName = word;
    return true;
}

String TraceTclCommandWithWave::moreOptionsSyntax() const { return String("| -wave <wavename> "); }

void TraceTclCommandWithWave::usage() const {
    TclCommandForTrace::usage();
    if (out != nullptr)
        *out << "\n-wave causes the tracing of the data elements from the wave file.\n";
}

// A wave name on its own is a complete request, so the base's check runs only when no wave was
// given.
void TraceTclCommandWithWave::checkValidity() {
    if (!checkWave(*this, currentSimulationSession, waveName)) TraceTclCommand::checkValidity();
}

// The wave file is traced first, then the extra traces of the handles gathered in
// tracedDescriptors, then the optional acquisition of both lists. The base's postAction comes
// last, so it runs after count has been raised for the wave.
void TraceTclCommandWithWave::postAction() {
    SimulationSession* session = currentSimulationSession;
    if (session != nullptr) {
        // Tracing evaluates Tcl, which may release the session; this reference keeps it valid for
        // the rest of the block.
        _jyx_telva_object::ObjRef<SimulationSession> keep(session);
        // A wave adds one to count however many handles its file names: "-wave w" with no other
        // item takes count from 0 to 1.
        if (!waveName.isNull() && runWaveFileCommand(session, waveName, TraceFileCommand::ID))
            ++count;
        TclObject additional;
        // Starts as an empty list, so that the acquisition below gets a list even when the
        // document has no trace model.
        additional.makeEmptyList();
        if (TraceModel* traces = TraceModel::of(session))
            additional = traces->doAdditionalTraces(tracedDescriptors);
        auto acquisition = keptModel<AcquisitionModel>(session);
        if (accelerateAnalysisIn(session->getDocument()) && acquisition != nullptr) {
            // The false argument marks these acquisitions as not requested by the user: they
            // follow from AccelerateAnalysis.
            acquisition->acquireDescriptorsToAnalysis(tracedDescriptors, false);
            acquisition->acquireDescriptorsToAnalysis(additional, false);
        }
    }
    TraceTclCommand::postAction();
}

// ---- untrace ---------------------------------------------------------------------------

LocalVariable<SimulationSession*> UntraceTclCommandWithWave::currentSimulationSession(nullptr);

UntraceTclCommandWithWave::UntraceTclCommandWithWave(const afs::AFSSession* parser,
                                                     _jyx_telva_utl::OutputStream* out,
                                                     systemc::TraceManager* manager)
    : UntraceTclCommand(parser, out, manager) {}

UntraceTclCommandWithWave::~UntraceTclCommandWithWave() {}

// Same protocol as in the trace command: the flag is recognised here and its value is delivered to
// processCustomArgument.
bool UntraceTclCommandWithWave::processCustomFlag(const String& word, bool& takesValue) {
    if (!isWord(word, kWaveFlag)) return false;
    takesValue = true;
    return true;
}

bool UntraceTclCommandWithWave::processCustomArgument(const String& word, bool& takesValue) {
    takesValue = false;
    waveName = word;
    return true;
}

String UntraceTclCommandWithWave::moreOptionsSyntax() const {
    return String("| -wave <wavename> ");
}

void UntraceTclCommandWithWave::usage() const {
    TclCommandForTrace::usage();
    // The wording (without "of") is the one users' scripts have always seen.
    if (out != nullptr)
        *out << "\n-wave causes the untracing the data elements from the wave file.\n";
}

void UntraceTclCommandWithWave::checkValidity() {
    if (!checkWave(*this, currentSimulationSession, waveName)) UntraceTclCommand::checkValidity();
}

// Unlike the trace command, only the wave file needs the session here, so without a wave name the
// work is left entirely to the base class. The wave again counts as one, whatever the number of
// names in its file.
void UntraceTclCommandWithWave::postAction() {
    SimulationSession* session = currentSimulationSession;
    if (session != nullptr && !waveName.isNull()) {
        _jyx_telva_object::ObjRef<SimulationSession> keep(session);
        if (runWaveFileCommand(session, waveName, UntraceFileCommand::ID)) ++count;
    }
    UntraceTclCommand::postAction();
}

// ---- acquire ---------------------------------------------------------------------------

LocalVariable<SimulationSession*> AcquireTclCommand::currentSimulationSession(nullptr);

// The inner traceCommand shares the parser, stream and trace manager, so what it traces and
// reports goes to the same places as this command's own output.
AcquireTclCommand::AcquireTclCommand(const afs::AFSSession* parser,
                                     _jyx_telva_utl::OutputStream* out,
                                     systemc::TraceManager* manager)
    : TclCommandForTrace(parser, out, manager),
      traceFlag(false),
      traceCommand(parser, out, manager) {
    // The three lists are made empty lists up front because apply appends to them and postAction
    // counts their elements even if no node matched.
    acquiredEntries.makeEmptyList();
    socketGroups.makeEmptyList();
    tracedForAcquisition.makeEmptyList();
}

AcquireTclCommand::~AcquireTclCommand() {}

// Takes the wave name off the front before the general parsing, which would otherwise treat it as
// an item. For "w -trace top.a", waveName becomes "w" and the base sees "-trace top.a".
TclObject AcquireTclCommand::doit(const TclObject& words) {
    TclObject first = words.getElement(0);
    waveName = String(first.isNull() ? "" : first.getString());
    TclObject rest;
    rest.makeEmptyList();
    for (int i = 1; i < words.getElementCount(); ++i) rest << words.getElement(i);
    return AFSTclCommand::doit(rest);
}

// The flag stands alone, so takesValue is false and the next word is parsed as an ordinary one.
bool AcquireTclCommand::processCustomFlag(const String& word, bool& takesValue) {
    if (!isWord(word, kTraceFlag)) return false;
    traceFlag = true;
    takesValue = false;
    return true;
}

String AcquireTclCommand::moreOptionsSyntax() const { return String("| -trace "); }

void AcquireTclCommand::usage() const {
    TclCommandForTrace::usage();
    if (out != nullptr) *out << "\n-trace causes the acquired elements to be traced.\n";
}

String AcquireTclCommand::getActionName() const { return String("acquire"); }

// Sorts a handle into one of two collections and leaves the wave untouched until postAction.
// Attributes of a socket are gathered under that socket, so the wave can show them as one group;
// other handles become entries of their own. Handles that cannot be acquired are passed over
// without being counted.
bool AcquireTclCommand::apply(const afs::AFSNode* node) {
    const systemc::Handle* handle = handleOfNode(node);
    if (handle == nullptr || !handle->isAcquirable()) return true;
    auto* attribute = dynamic_cast<const systemc::ScObjectAttributeHandle*>(handle);
    if (attribute != nullptr && attribute->isSocketAttribute()) {
        const systemc::Handle* socket = handle->getParentHandle();
        if (socket != nullptr) {
            // The socket's descriptor text is the key that joins socketAttributes to socketGroups;
            // postAction looks it up again from element 0 of the group.
            String key = socket->getDescriptorString();
            TclObject& attributes = socketAttributes[key];
            // Indexing the map creates a null entry for a new key, so null or empty means this is
            // the first attribute seen of the socket. For a socket S with attributes a and b, a
            // creates the group and the list {a}; b only extends the list to {a b}.
            if (attributes.isNull() || attributes.getElementCount() == 0) {
                attributes = TclObject::listOf({handle->getDescriptor()});
                // The group is stored without its attributes, because more of them may follow;
                // postAction appends the finished list.
                socketGroups << TclObject::listOf(
                    {TclObject(key), "", socket->getVisibleName(), "fullName"});
                // Placed in the first-attribute branch so that the socket itself is handed to the
                // trace command once, not again for each further attribute.
                if (traceFlag) traceCommand.apply(socket);
            } else {
                attributes << handle->getDescriptor();
            }
            // Untraced afterwards only when this call traced it: an
            // acquisition never takes away a trace that was there before.
            const int before = traceCommand.getTracedDescriptors().getElementCount();
            // The attribute is traced even without "-trace". The descriptor count tells whether
            // this call added a trace: 3 before and 4 after puts it in tracedForAcquisition, 3 and
            // 3 leaves it out.
            traceCommand.apply(handle);
            if (!traceFlag && traceCommand.getTracedDescriptors().getElementCount() > before)
                tracedForAcquisition << handle->getDescriptor();
        }
    } else {
        acquiredEntries << TclObject::listOf(
            {handle->getDescriptor(), "", handle->getVisibleName()});
        // Entries outside sockets are traced only on request, and with them the extra traces that
        // the trace model finds for the handle.
        if (traceFlag) {
            traceCommand.apply(handle);
            SimulationSession* session = currentSimulationSession;
            if (TraceModel* traces = TraceModel::of(session)) traces->doAdditionalTraces(handle);
        }
    }
    ++count;
    return true;
}

// Plain entries go to the wave first, then the socket groups, and the temporary traces are removed
// last, once the wave has been given its data. With nothing acquired or no session, only the
// report is made.
void AcquireTclCommand::postAction() {
    SimulationSession* session = currentSimulationSession;
    if (count != 0 && session != nullptr) {
        _jyx_telva_object::ObjRef<SimulationSession> keep(session);
        WaveModel* waves = WaveModel::of(session);
        if (acquiredEntries.getElementCount() != 0 && waves != nullptr)
            waves->addToWave(waveName, acquiredEntries);
        if (socketGroups.getElementCount() != 0) {
            TclObject groups;
            groups.makeEmptyList();
            for (int i = 0; i < socketGroups.getElementCount(); ++i) {
                TclObject group = socketGroups.getElement(i);
                // Builds a fresh list from the group's four elements and appends the attribute
                // list as the fifth: {S "" name fullName} with attributes a and b becomes {S ""
                // name fullName {a b}}. The stored group itself is not changed.
                TclObject entry;
                entry.makeEmptyList();
                for (int j = 0; j < group.getElementCount(); ++j) entry << group.getElement(j);
                auto found = socketAttributes.find(String(group.getElement(0).getString()));
                if (found != socketAttributes.end() && !found->second.isNull() &&
                    found->second.getElementCount() != 0)
                    entry << found->second;
                groups << entry;
            }
            if (waves != nullptr) waves->addToWaveAlternativeData(waveName, groups);
        }
        // Only traces made for this acquisition are in the list. With "-trace" it stays empty, so
        // the requested traces remain.
        auto traces = keptModel<TraceModel>(session);
        if (tracedForAcquisition.getElementCount() != 0 && traces != nullptr)
            traces->untrace(tracedForAcquisition);
    }
    reportActions();
}

// A null stream means a silent run. The inner trace command finishes here only under "-trace", so
// traces made just for the acquisition are not announced to the user.
void AcquireTclCommand::reportActions() {
    if (out == nullptr) return;
    if (count == 0) {
        *out << "No acquirable data elements found.\n";
        return;
    }
    *out << "Acquired " << count << " data elements to " << waveName << ".\n";
    if (traceFlag) traceCommand.postAction();
}

// ---- acquire_to_analysis ---------------------------------------------------------------

LocalVariable<SimulationSession*> AcquireToAnalysisTclCommand::currentSimulationSession(nullptr);

AcquireToAnalysisTclCommand::AcquireToAnalysisTclCommand(const afs::AFSSession* parser,
                                                         _jyx_telva_utl::OutputStream* out,
                                                         systemc::TraceManager* manager)
    : TclCommandForTrace(parser, out, manager), traceCommand(parser, out, manager) {
    // An empty list from the start, so postAction can pass it on even if no analyzable handle was
    // found.
    analysisDescriptors.makeEmptyList();
}

AcquireToAnalysisTclCommand::~AcquireToAnalysisTclCommand() {}

TclObject AcquireToAnalysisTclCommand::doit(const TclObject& words) {
    return AFSTclCommand::doit(words);
}

String AcquireToAnalysisTclCommand::moreOptionsSyntax() const { return String(""); }

String AcquireToAnalysisTclCommand::getActionName() const { return String("acquire_to_analysis"); }

// Each handle is traced and counted, while only the analyzable ones are kept for the analysis
// database. The number reported can therefore exceed the number of descriptors acquired: 5 handles
// with 3 analyzable give a count of 5.
bool AcquireToAnalysisTclCommand::apply(const afs::AFSNode* node) {
    const systemc::Handle* handle = handleOfNode(node);
    if (handle == nullptr) return true;
    if (handle->isAnalyzable()) analysisDescriptors << handle->getDescriptor();
    traceCommand.apply(handle);
    ++count;
    return true;
}

// The report comes first because it also finishes the inner trace command, before the descriptors
// go to the analysis database. The second argument says whether the user asked for the
// acquisition, which batch mode turns to false.
void AcquireToAnalysisTclCommand::postAction() {
    reportActions();
    SimulationSession* session = currentSimulationSession;
    if (auto acquisition = keptModel<AcquisitionModel>(session))
        acquisition->acquireDescriptorsToAnalysis(analysisDescriptors, !isBatchMode());
}

void AcquireToAnalysisTclCommand::reportActions() {
    if (out == nullptr) return;
    if (count == 0) {
        *out << "No acquirable data elements found.\n";
        return;
    }
    *out << "Acquired to analysis"
         << " " << count << " data elements.\n";
    traceCommand.postAction();
}

// Only the exact value "1" counts as batch mode; an unset variable, "0" or "true" does not. The
// environment is read at each call, so nothing is cached between commands.
bool AcquireToAnalysisTclCommand::isBatchMode() {
    const char* value = std::getenv("V2_BATCH_MODE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// ---- The public commands that run these commands ------------------------------------
//
// The public commands of the models (TraceModel, WaveModel's wave_add,
// AcquisitionModel's acquire_to_analysis) are defined here, with the
// commands they run: the models stay below the commands, which call them.

namespace {

// The script hook of the public trace command (left to users' scripts;
// undefined by default).
const char kHiddenTraceProcedure[] = "::v2::simulation::public::impl::hidden_trace";
// The kinds acquire_to_analysis looks for when none is given: the analyzable
// ones a design shows (afs/Handle.h, isAnalyzable), a FIFO for its fill.
const char kAnyAnalyzableKind[] = "sc_object_attribute|initiator_socket|target_socket|fifo";

}  // namespace

// Searching changes no trace, so no transcript line is recorded, unlike the tracing commands
// below.
TclObject TraceModel::public_command_find(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    // The model holds its session weakly; this strong reference keeps it alive while the command
    // runs.
    ObjRef<SimulationSession> keepSession(live);
    return live->public_command_on_handles<systemc::FindForTraceTclCommand>(arguments);
}

// The user's hook has precedence: when it succeeds, its result is returned at once, and neither
// the built-in command nor the transcript line here is reached.
TclObject TraceModel::public_command_trace(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    ObjRef<SimulationSession> keepSession(live);
    _jyx_telva_tcl::utl::Interpreter* publicInterpreter = live->getPublicInterpreter();
    if (publicInterpreter != nullptr) {
        // A user's script may take over the trace command; when it fails
        // (as the undefined procedure does) the built-in one runs.
        try {
            // Tcl's eval joins its arguments, so the hook receives the words separately: for the
            // arguments {top.a top.b} it is called with two arguments, not with one list.
            return publicInterpreter->eval_ex(
                TclObject::listOf({"eval", kHiddenTraceProcedure, arguments}));
        } catch (Exception*) {
        }
    }
    TclObject output;
    {
        // Bound in an inner block so that the session is visible to the command and the former
        // value is back before the transcript is written. The binding is also undone if the
        // command throws.
        Local<SimulationSession*> bind(TraceTclCommandWithWave::currentSimulationSession, live);
        output = live->public_command_on_handles<TraceTclCommandWithWave>(arguments);
    }
    // Reached only when the command has returned normally; a command that throws leaves no
    // transcript line.
    recordTraceCommand(String("trace"), arguments);
    return output;
}

TclObject TraceModel::public_command_untrace(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    ObjRef<SimulationSession> keepSession(live);
    TclObject output;
    {
        // The untrace command has its own session variable; binding the one of the trace command
        // would leave this command without a session.
        Local<SimulationSession*> bind(UntraceTclCommandWithWave::currentSimulationSession, live);
        output = live->public_command_on_handles<UntraceTclCommandWithWave>(arguments);
    }
    recordTraceCommand(String("untrace"), arguments);
    return output;
}

// The transaction command is run without a session binding, as it has no wave option to resolve.
// As with trace, the line is recorded after the command succeeded.
TclObject TraceModel::public_command_trace_transactions(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    ObjRef<SimulationSession> keepSession(live);
    TclObject output = live->public_command_on_handles<systemc::TraceMethodsTclCommand>(arguments);
    recordTraceCommand(String("trace_transactions"), arguments);
    return output;
}

TclObject TraceModel::public_command_untrace_transactions(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    ObjRef<SimulationSession> keepSession(live);
    TclObject output =
        live->public_command_on_handles<systemc::UntraceMethodsTclCommand>(arguments);
    recordTraceCommand(String("untrace_transactions"), arguments);
    return output;
}

// The acquisition runs with the original words, wave name and "-trace" included; the second pass
// over them serves only the transcript.
TclObject WaveModel::waveAdd(const TclObject& arguments) {
    SimulationSession* live = session;
    if (SimulationSession::getDocument(live) == nullptr) return TclObject();
    ObjRef<SimulationSession> keep(live);
    TclObject result;
    {
        _jyx_telva_utl::Local<SimulationSession*> current(
            AcquireTclCommand::currentSimulationSession, live);
        result = live->public_command_on_handles<AcquireTclCommand>(arguments);
    }
    // With "-trace", the items (the words after the wave name) are traced
    // too: the transcript gets them as a trace command.
    bool traced = false;
    // For "w -trace top.a top.b" the recorded line is "trace top.a top.b". Starting at index 1
    // drops the wave name; without "-trace", or with no item left, nothing is recorded.
    TclObject items;
    items.makeEmptyList();
    int count = arguments.isNull() ? 0 : arguments.getElementCount();
    for (int i = 1; i < count; ++i) {
        TclObject word = arguments.getElement(i);
        if (std::strcmp(word.getString(""), "-trace") == 0) {
            traced = true;
        } else {
            items << word;
        }
    }
    auto traces = keptModel<TraceModel>(live);
    if (traced && items.getElementCount() > 0 && traces != nullptr)
        traces->recordTraceCommand("trace", items);
    return result;
}

// Rewrites the words so that exactly one "-kind" with a value stands at the end. "-kind fifo
// top.a" becomes "top.a -kind fifo"; without a kind, or with "any", the list of analyzable kinds
// is put in.
TclObject AcquisitionModel::public_command_acquire_to_analysis(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    ObjRef<SimulationSession> keep(live);
    _jyx_telva_utl::Local<SimulationSession*> current(
        AcquireToAnalysisTclCommand::currentSimulationSession, live);
    // The words without "-kind VALUE"; the kind goes last.
    TclObject words;
    words.makeEmptyList();
    String kind("any");
    const int count = arguments.getElementCount();
    for (int i = 0; i < count; ++i) {
        const TclObject word = arguments.getElement(i);
        if (String(word.getString()) == "-kind") {
            // Advancing the index consumes the value so that it is not taken for an item. A
            // "-kind" standing last has no value and is dropped, and of several kinds the last one
            // wins.
            if (i + 1 < count) kind = String(arguments.getElement(++i).getString());
            continue;
        }
        words << word;
    }
    words << "-kind" << (kind == "any" ? String(kAnyAnalyzableKind) : kind);
    TclObject output = live->public_command_on_handles<AcquireToAnalysisTclCommand>(words);
    // The transcript gets a trace command with the rewritten words, so the kind written there is
    // the expanded one, not the literal "any".
    if (auto traces = keptModel<TraceModel>(live))
        traces->recordTraceCommand(String("trace"), words);
    return output;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
