// The acquisition model: signal descriptions for the waves, tracks for the
// converter, analyzable handles for the analysis database (see
// AcquisitionModel.h).
#include "simulation/AcquisitionModel.h"

#include <memory>

#include "afs/TraceVisitor.h"
#include "analysis_interface/AnalysisInterface.h"
#include "document/Document.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/ui/ApplicationInterfaces.h"
#include "shell/Shell.h"
#include "simulation/ConversionModel.h"
#include "simulation/KeptModel.h"
#include "simulation/SessionHandleCommands.h"
#include "simulation/SimulationSession.h"
#include "simulation/StlAcquiredSizes.h"
#include "simulation/TraceModel.h"
#include "simulation/TranscriptOff.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/SocketPairHandle.h"
#include "systemc/acquire/AcquireManager.h"
#include "systemc/code/FifoHandles.h"
#include "tcl/Interpreter.h"
#include "tcl/Utilities.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"
#include "utl/SystemIO.h"
#include "view_options/ViewOptionsManager.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using systemc::Handle;

namespace {

// The two mode texts are compared for exact equality in stringToMode. Any other text there, such
// as "default", hands the choice to the AcquireMode variable of the main document.
const char kAcquireOnly[] = "acquire_only";
const char kAcquireAndTrace[] = "acquire_and_trace";
// SocketOnlyTraceMode writes this text into the TraceMode variable. Every other value of that
// variable counts as tracing with data and phase.
const char kTraceSocketOnly[] = "trace_socket_only";
const char kSignalDescriptionClass[] = "COM/owz/wfe/sim/SignalDescription";
// The order and types here must match the nine arguments that acquireData appends: shown name,
// descriptor, value, radix, descriptor of what was acquired, direction, bus width, name form,
// attribute text. An argument added on one side only breaks the description.
const char kNineArgumentSignature[] =
    "(Ljava/lang/String;Ljava/lang/String;LCOM/owz/Quorvidel/csc/CscIO$CscObjectValue;"
    "Ljava/lang/String;Ljava/lang/String;IILjava/lang/String;Ljava/lang/String;)V";
// The shorter form, built by acquirePipelinedTransactionData: name, descriptor, value, radix and
// the descriptor of the socket pair.
const char kFiveArgumentSignature[] =
    "(Ljava/lang/String;Ljava/lang/String;LCOM/owz/Quorvidel/csc/CscIO$CscObjectValue;"
    "Ljava/lang/String;Ljava/lang/String;)V";
// Takes the place of the selection text as the ninth argument whenever the value came from a
// socket pair.
const char kSaveMark[] = "__save__";

// The value of a main-document variable; null without the document or the
// variable.
TclObject mainValue(const _jyx_telva_object::InterfaceID& id) {
    // A model that exists but is not variable based also gives null, because the cast fails.
    Document* main = Document::getMainDocument();
    if (main == nullptr) return TclObject();
    auto* model = dynamic_cast<_jyx_telva_document::tcl::VariableBasedModel*>(main->getModel(id));
    return model != nullptr ? model->getValue() : TclObject();
}

// Keeps a null value apart from an empty text, so that callers can tell an unset variable from one
// that is set to nothing.
String mainText(const _jyx_telva_object::InterfaceID& id) {
    TclObject value = mainValue(id);
    return value.isNull() ? String() : String(value.getString());
}

// Whether acquisitions also go to the analysis database: AccelerateAnalysis
// exists and reads true.
bool acquisitionsGoToAnalysis() {
    // The comparison with 1 makes every other answer of the conversion count as no.
    return mainValue(_jyx_telva_v2::Interfaces::AccelerateAnalysis).getBooleanIfPossible() == 1;
}

// Whether the trace socket mode in force is 0 (with data and phase).
bool traceModeWithDataAndPhase() {
    return mainText(_jyx_telva_v2::Interfaces::TraceMode) != kTraceSocketOnly;
}

// A string argument of a signal description.
TclObject stringArgument(const String& text) {
    // Each argument is a pair of type word and value: the text clk becomes the list {string clk}.
    // Null is the bare word without a type, so a text that happens to be "null" stays distinct as
    // {string null}.
    if (text.isNull()) return TclObject("null");
    return TclObject::listOf({"string", text});
}

// The number 8 becomes the list {int 8}, the same pair form as stringArgument uses.
TclObject intArgument(int value) {
    TclObject argument;
    argument.makeEmptyList();
    argument << "int" << value;
    return argument;
}

// The head of the result list: the word "array" and the element class. Callers append one "new"
// description per signal, so a result without signals is still a two-element list and not "null".
TclObject emptyDescriptionArray() {
    TclObject result;
    result.makeEmptyList();
    result << "array" << kSignalDescriptionClass;
    return result;
}

// The radix of the view options for a name and type; "u" without them.
String radixOf(Document* document, const String& visibleName, const String& typeName) {
    // A null document and a document without the model end the same way, with the preset 'u'. Null
    // names are passed to the options as empty texts.
    view_options::ViewOptionsManager* options =
        document != nullptr ? document->getModel(view_options::ViewOptionsManager::ID) : nullptr;
    char radix = 'u';
    if (options != nullptr)
        radix = options->getRadix(visibleName.isNull() ? "" : visibleName.c_str(),
                                  typeName.isNull() ? "" : typeName.c_str());
    // The radix is one character, so the terminating zero has to be supplied before it can be read
    // as a text.
    char text[2] = {radix, '\0'};
    return String(text);
}

// The first socket pair of a TLM socket; null for any other handle.
const Handle* firstSocketPairOf(const Handle* handle) {
    // A null handle is fine here: the casts give null and so does the function.
    if (auto* target = dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle))
        return target->getFirstSocketPairHandle();
    if (auto* initiator = dynamic_cast<const systemc::TLMInitiatorSocketHandle*>(handle))
        return initiator->getFirstSocketPairHandle();
    return nullptr;
}

// Tells acquireData and acquirePipelinedTransactionData when to look for a pair inside the handle.
// It is true exactly for the two classes that firstSocketPairOf handles.
bool isTlmSocketForAcquisition(const Handle* handle) {
    return dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle) != nullptr ||
           dynamic_cast<const systemc::TLMInitiatorSocketHandle*>(handle) != nullptr;
}

// The signal-protocol attribute of a TLM socket; null for none.
const Handle* signalProtocolAttributeOf(const Handle* handle) {
    if (auto* target = dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle))
        return target->getAttributeForSignalProtocol();
    if (auto* initiator = dynamic_cast<const systemc::TLMInitiatorSocketHandle*>(handle))
        return initiator->getAttributeForSignalProtocol();
    return nullptr;
}

// The module a TLM tracer stands for; null for other handles.
const systemc::ModuleHandle* tracerModuleOf(const Handle* handle) {
    // Also serves as the test for a tracer: callers compare the result with null. An ordinary
    // module and a handle that is no module both give null.
    auto* module = dynamic_cast<const systemc::ModuleHandle*>(handle);
    return module != nullptr ? module->representAsTelvaTlmTracer() : nullptr;
}

// Pushes a handle's children into a list of their descriptors when they
// are analyzable.
class AnalyzableChildren : public _jyx_telva_utl::Collector<const Handle*> {
  public:
    // The list is made before the walk, so a module without analyzable children yields an empty
    // list, which acquireDescriptorsToAnalysis returns on at once.
    AnalyzableChildren() { descriptors.makeEmptyList(); }
    bool collect(const Handle* child) override {
        if (child != nullptr && child->isAnalyzable()) descriptors << child->getDescriptor();
        return true;
    }
    TclObject descriptors;
};

// The track specification under which the run's recording holds the values
// of `handle` for the analysis database. The run-time records a FIFO under
// its SystemC name (target/runtime/recording/SignalRecorders.cc: a track
// declared with the channel's name as its descriptor and visible name), so
// a FIFO's fill (the FIFO, or its "num_available") names that track; every
// other handle's track is named by its own specification.
TclObject analysisTrackOf(const Handle* handle) {
    TclObject specification = handle->getDbTrackSpecificationAsTclObject();
    if (handle->getAccessType() != 13) return specification;
    // The handle is either the FIFO itself or a child of it; in the second case the name comes
    // from the parent. With no parent, or an empty name, the handle's own specification is used
    // unchanged.
    const Handle* fifo = dynamic_cast<const systemc::FifoHandle*>(handle) != nullptr
                             ? handle
                             : handle->getParentHandle();
    const String name = fifo != nullptr ? fifo->getSystemCPath() : String();
    if (name.isNull() || *name.c_str() == '\0') return specification;
    TclObject named;
    named.makeEmptyList();
    // Only elements 0 and 1 are replaced, by the name as a one-element list and as plain text; the
    // rest is kept in order. For the FIFO top.f, {a b c d} becomes {{top.f} top.f c d}.
    named << TclObject::listOf({name.c_str()}) << name.c_str();
    for (int i = 2; i < specification.getElementCount(); ++i) named << specification.getElement(i);
    return named;
}

// `items` traced by the document's TraceModel (TraceModel.h); nothing
// without it.
void traceItems(SimulationSession* session, const TclObject& items) {
    if (auto traces = keptModel<TraceModel>(session)) traces->trace(items);
}

}  // namespace

// ---- The track visitor -----------------------------------------------------
//
// Sends at most once: explicitly at the end of a successful acquisition
// (so that the converter's error reaches the caller), else from the
// destructor, where an error is written to the debug stream.
class AcquisitionModel::SendDbTrackSpecificationList : public systemc::TraceVisitor {
  public:
    // With `analysis` false the visitor collects the track of each handle it enters and of each
    // scalar; with true it collects only analyzable scalars, named by analysisTrackOf. The flag is
    // also passed on to the converter with the tracks.
    SendDbTrackSpecificationList(SimulationSession* session, bool analysis)
        : session(session), analysis(analysis), sent(false) {
        tracks.makeEmptyList();
    }
    ~SendDbTrackSpecificationList() override {
        // An exception leaving a destructor would end the program, and this one may run while
        // another exception unwinds the stack.
        try {
            send();
        } catch (_jyx_telva_utl::Exception* e) {
            _jyx_telva_utl::SystemIO::debug()
                << "Tracks not sent to the converter: " << e->toString() << "\n";
        }
    }
    SendDbTrackSpecificationList(const SendDbTrackSpecificationList&) = delete;
    SendDbTrackSpecificationList& operator=(const SendDbTrackSpecificationList&) = delete;

    void preVisit(const Handle* handle) override {
        // The base class is called first on entry and last in postVisit, so the work done here
        // lies inside the base class's own bracket for the handle.
        TraceVisitor::preVisit(handle);
        if (!analysis) tracks << handle->getDbTrackSpecificationAsTclObject();
    }
    void visitScalar(const Handle* handle) override {
        if (!analysis) {
            tracks << handle->getDbTrackSpecificationAsTclObject();
        } else if (handle->isAnalyzableScalar()) {
            tracks << analysisTrackOf(handle);
        }
    }
    void postVisit(const Handle* handle) override {
        if (!analysis) {
            // The socket's attributes are walked with this visitor too.
            if (TraceModel* traces = TraceModel::of(session))
                traces->doAdditionalTraces(handle, this);
        }
        TraceVisitor::postVisit(handle);
    }

    // The collected tracks to the session's converter (nothing for none, a
    // dead session or no converter client); only the first call sends.
    void send() {
        if (sent) return;
        // Set before the converter is called: if addTracks throws, the exception reaches the
        // caller and the destructor does not send the same tracks a second time. A call that finds
        // nothing to send uses up the one attempt too, so send() belongs after the last visit.
        sent = true;
        ConversionModel* conversion = ConversionModel::of(session);
        if (tracks.getElementCount() == 0 || conversion == nullptr ||
            conversion->getClient() == nullptr)
            return;
        // The reference holds the client while addTracks runs.
        ObjRef<ConverterClient> client = conversion->getClient();
        client->addTracks(tracks, analysis);
    }

  private:
    // Held weakly, so the visitor does not extend the session's life; the methods that create one
    // hold the session themselves.
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
    bool analysis;
    bool sent;
    TclObject tracks;
};

// ---- Modes -----------------------------------------------------------------

AcquisitionModel::SocketOnlyTraceMode::SocketOnlyTraceMode(bool needed) : switched(false) {
    // Leaving early keeps `switched` false, which tells the destructor to leave TraceMode alone.
    // That happens when the switch is not needed, when the mode is already socket only, and
    // without a main document.
    if (!needed || !traceModeWithDataAndPhase()) return;
    Document* main = Document::getMainDocument();
    if (main == nullptr) return;
    // Has to be read before the next statement overwrites the variable, since the destructor
    // writes this text back.
    previous = mainText(_jyx_telva_v2::Interfaces::TraceMode);
    switched = StandardInterfaces::setStringToModel(main, _jyx_telva_v2::Interfaces::TraceMode,
                                                    kTraceSocketOnly);
}

AcquisitionModel::SocketOnlyTraceMode::~SocketOnlyTraceMode() {
    if (!switched) return;
    // Asked for again rather than remembered from the constructor, as the main document may have
    // gone in between.
    Document* main = Document::getMainDocument();
    if (main == nullptr) return;
    try {
        StandardInterfaces::setStringToModel(main, _jyx_telva_v2::Interfaces::TraceMode,
                                             previous.isNull() ? "" : previous.c_str());
    } catch (_jyx_telva_utl::Exception* e) {
        // A failing variable trace must not escape a destructor.
        _jyx_telva_utl::SystemIO::debug() << "TraceMode not restored: " << e->toString() << "\n";
    }
}

// ---- Mode texts ------------------------------------------------------------

String SimulationSession::Acquire::modeToString(int mode) {
    // The two explicit modes have fixed texts; any other number gives the AcquireMode variable as
    // it stands, which is null when the variable does not exist.
    if (mode == ACQUIRE_ONLY) return String(kAcquireOnly);
    if (mode == ACQUIRE_AND_TRACE) return String(kAcquireAndTrace);
    return mainText(_jyx_telva_v2::Interfaces::AcquireMode);
}

// An unknown text falls back to the AcquireMode variable, and there only the exact text
// "acquire_only" selects that mode. With "default" given and the variable unset, the result is
// ACQUIRE_AND_TRACE.
int SimulationSession::Acquire::stringToMode(const String& text) {
    if (text == kAcquireOnly) return ACQUIRE_ONLY;
    if (text == kAcquireAndTrace) return ACQUIRE_AND_TRACE;
    return mainText(_jyx_telva_v2::Interfaces::AcquireMode) == kAcquireOnly ? ACQUIRE_ONLY
                                                                            : ACQUIRE_AND_TRACE;
}

// Makes a new manager at each call. acquireData and acquirePipelinedTransactionData put it
// straight into an ObjRef, which then owns it.
systemc::AcquireManager* AcquisitionModel::getAcquireManager() {
    return new systemc::AcquireManager;
}

// ---- The model ---------------------------------------------------------------

_jyx_telva_object::ModelID<AcquisitionModel> AcquisitionModel::ID;

// Null for a session without a document, so callers need one test for both cases.
AcquisitionModel* AcquisitionModel::of(const SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

AcquisitionModel::AcquisitionModel(SimulationSession* owner) : session(owner) {}

AcquisitionModel::~AcquisitionModel() {}

// ---- Acquiring data --------------------------------------------------------

TclObject AcquisitionModel::acquireData(const TclObject& items, int mode) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject("null");
    // Declared before the visitor, and so released after it: when an exception leaves this method,
    // the visitor's destructor still finds the session alive as it sends its tracks.
    ObjRef<SimulationSession> keep(live);
    SendDbTrackSpecificationList visitor(live, false);
    systemc::Introspection* introspection = live->getIntrospection();
    if (items.getElementCount() == 0 || introspection == nullptr) {
        visitor.send();
        return TclObject("null");
    }
    ObjRef<systemc::AcquireManager> manager = getAcquireManager();
    typedef SimulationSession::Acquire Acquire;
    // Resolved once, before the loop, so that all items follow the same mode even if a trace
    // changes the AcquireMode variable meanwhile.
    if (mode == Acquire::DEFAULT) mode = Acquire::stringToMode(String("default"));
    TclObject result = emptyDescriptionArray();
    TclObject analyzable;
    analyzable.makeEmptyList();
    {
        // The guard covers the whole loop and also the sending of tracks to the analysis and to
        // the converter.
        SimulationSession::UpdateTree updateTree(live);
        const int count = items.getElementCount();
        for (int i = 0; i < count; ++i) {
            const TclObject item = items.getElement(i);
            // An item is {descriptor radix name nameForm selection}. Null fields count as empty
            // texts: an item with only {d x} filled in is acquired with radix "x", the handle's
            // own name and the form "fullName".
            const TclObject descriptor = item.getElement(0);
            String radix =
                item.getElement(1).isNull() ? String("") : String(item.getElement(1).getString());
            String name =
                item.getElement(2).isNull() ? String("") : String(item.getElement(2).getString());
            String nameForm =
                item.getElement(3).isNull() ? String("") : String(item.getElement(3).getString());
            if (nameForm.isEmpty()) nameForm = "fullName";
            // Field 4: "non" is no selection at all; anything else (also
            // nothing) a selection, perhaps empty.
            TclObject selection = item.getElement(4);
            // The text is taken before the selection is replaced below, because it goes into the
            // description as given. Field "non" gives selectionGiven false and an empty list, a
            // null field true and an empty list, and {a b} true and two elements.
            String attributeText = selection.isNull() ? String("") : String(selection.getString());
            const bool selectionGiven = attributeText != "non";
            if (!selectionGiven || selection.isNull()) selection.makeEmptyList();
            const bool hasSelection = selection.getElementCount() > 0;

            if (mode == Acquire::ACQUIRE_AND_TRACE && hasSelection) traceItems(live, selection);

            // Stays 0 when the plain lookup succeeds. Only the pipeline lookup below, tried when
            // the first fails, can set it, and the group number further down depends on it.
            uint32_t pipelineIndex = 0;
            const Handle* handle = introspection->getHandle(nullptr, descriptor);
            if (handle == nullptr) {
                handle = introspection->getHandleByPipelineDescriptor(descriptor, pipelineIndex);
                if (handle == nullptr) continue;
            }
            // Two handles are in play from here on: `handle` is traced and supplies name, radix,
            // direction and width, while `traceable` decides what is acquired and whether it is
            // analyzable.
            const Handle* traceable = handle->getReallyTraceableHandle();
            if (traceable == nullptr) continue;

            bool standsForSocketPair = false;
            {
                // With a non-empty selection the item itself is traced in socket-only mode; the
                // selected attributes were already traced above under the mode in force. The block
                // ends the switch before the next item, whose own selection decides anew.
                SocketOnlyTraceMode socketOnly(hasSelection);
                handle->trace(visitor);
                if (tracerModuleOf(handle) != nullptr) {
                    if (TraceModel* traces = TraceModel::of(live))
                        traces->doAdditionalTraces(handle, &visitor);
                    // Remembered for the choice below: a tracer is a module and not a socket, so
                    // its traceable handle has to be taken as the pair directly.
                    standsForSocketPair = true;
                }
                if (mode == Acquire::ACQUIRE_AND_TRACE)
                    traceItems(live, TclObject::listOf({descriptor}));
            }
            // The test is on the traceable handle, but the item's own descriptor is noted, since
            // acquireDescriptorsToAnalysis looks handles up by descriptor again. An item whose
            // value turns out null further down is still noted.
            if (traceable->isAnalyzable()) analyzable << descriptor;

            // The name shown, and the radix.
            String displayName = name.isEmpty() ? handle->getVisibleName() : name;
            if (dynamic_cast<const systemc::MBDynamicProcessHandle*>(handle) != nullptr)
                displayName = introspection->getProcessActualNameByHierarchicalPath(displayName);
            // The view options are asked with the handle's own visible name, not with a name given
            // in the item, so renaming a signal does not change its default radix.
            if (radix.isEmpty())
                radix = radixOf(live->getDocument(), handle->getVisibleName(),
                                handle->getTypeVisibleName());

            // What is acquired: a socket's signal-protocol attribute, else its
            // first pair; a tracer's pair; else the traceable handle.
            const Handle* acquired = traceable;
            // Whenever `pair` is set, `acquired` is the same handle; the value and the description
            // below rely on that.
            const systemc::TLMSocketPairHandle* pair = nullptr;
            if (isTlmSocketForAcquisition(traceable)) {
                if (const Handle* attribute = signalProtocolAttributeOf(traceable)) {
                    acquired = attribute;
                } else {
                    // A socket without a first pair leaves both pointers null. No value is made
                    // then and the item is left out of the result, although its tracks have
                    // already been collected.
                    pair = dynamic_cast<const systemc::TLMSocketPairHandle*>(
                        firstSocketPairOf(traceable));
                    acquired = pair;
                }
            } else if (standsForSocketPair) {
                pair = dynamic_cast<const systemc::TLMSocketPairHandle*>(traceable);
                acquired = pair;
            }

            std::unique_ptr<csc::CscObjectValue> value;
            if (pair != nullptr) {
                // Read before the update that follows. An item found with pipeline index 2 uses
                // group 3 and then reports 3 to the pair; with index 0 the pair's current number
                // is the group and 1 is reported.
                const uint32_t group =
                    pipelineIndex != 0 ? pipelineIndex + 1 : pair->getNumberOfTransactionsTracks();
                value.reset(manager->getPipelineCscObjectValue(handle, pair, group, selection,
                                                               selectionGiven));
                pair->updateNumberOfTransactionsTracks(pipelineIndex + 1);
                attributeText = kSaveMark;
            } else if (acquired != nullptr) {
                value.reset(manager->getCscObjectValue(acquired));
            }
            if (value == nullptr) continue;

            // Null for a handle that is no design node; its bus width is then given as 0.
            auto* node = dynamic_cast<const systemc::DesignNodeHandle*>(handle);
            TclObject description;
            description.makeEmptyList();
            description << "new" << kSignalDescriptionClass << kNineArgumentSignature
                        << stringArgument(displayName)
                        << stringArgument(String(descriptor.isNull() ? "" : descriptor.getString()))
                        << value->serialize() << stringArgument(radix)
                        << stringArgument(acquired->getDescriptorString())
                        << intArgument(handle->getIODirection())
                        << intArgument(node != nullptr ? node->getBusWidth() : 0)
                        << stringArgument(nameForm) << stringArgument(attributeText);
            result << description;
        }
        // The nested call uses a visitor of its own in analysis mode, so its tracks reach the
        // converter before the ones collected here.
        if (acquisitionsGoToAnalysis()) acquireDescriptorsToAnalysis(analyzable, false);
        visitor.send();
    }
    return result;
}

TclObject AcquisitionModel::acquireFile(const String& path, int mode) {
    TclObject items;
    items.readFile_ex(path.isNull() ? "" : path.c_str());
    SimulationSession* live = session;
    if (live == nullptr) return TclObject("null");
    ObjRef<SimulationSession> keep(live);
    if (mode == SimulationSession::Acquire::ACQUIRE_AND_TRACE) {
        // Directory and extension are both dropped: /a/run.tcl gives the title "run", recorded as
        // the trace command's -wave option.
        String title = _jyx_telva_shell::Shell::file_rootname(
            _jyx_telva_utl::ShellUtilities::basename(path).c_str());
        if (auto traces = keptModel<TraceModel>(live))
            traces->recordTraceCommand(String("trace"), TclObject::listOf({"-wave", title}));
    }
    // Comes before acquireData so that the sizes are in place when the items are looked up.
    restoreStlSizesForAcquire(live);
    // The acquisition's traces are no user's commands: not in the transcript.
    TranscriptOff transcriptOff(live->getPublicInterpreter());
    // The result is computed before the local objects are destroyed, so the transcript stays off
    // for the whole acquisition.
    return acquireData(items, mode);
}

// A reduced acquireData for descriptors of single pipeline tracks: it traces nothing, sends no
// tracks and describes only what leads to a socket pair. Descriptors that do not are skipped
// without a message, so the result may be shorter than the input.
TclObject AcquisitionModel::acquirePipelinedTransactionData(const TclObject& descriptors, bool) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject("null");
    ObjRef<SimulationSession> keep(live);
    systemc::Introspection* introspection = live->getIntrospection();
    if (descriptors.getElementCount() == 0 || introspection == nullptr) return TclObject("null");
    ObjRef<systemc::AcquireManager> manager = getAcquireManager();
    TclObject result = emptyDescriptionArray();
    TclObject noAttributes;
    noAttributes.makeEmptyList();
    const int count = descriptors.getElementCount();
    for (int i = 0; i < count; ++i) {
        uint32_t index = 0;
        const Handle* handle =
            introspection->getHandleByPipelineDescriptor(descriptors.getElement(i), index);
        if (handle == nullptr) continue;
        const Handle* pairHandle = nullptr;
        // Three routes to the pair: a socket gives its first one, a tracer is looked up through
        // its design element, and any other handle must be a pair itself, which the cast below
        // checks.
        if (isTlmSocketForAcquisition(handle)) {
            pairHandle = firstSocketPairOf(handle);
        } else if (const systemc::ModuleHandle* tracer = tracerModuleOf(handle)) {
            pairHandle = introspection->findSocketPairHandle(tracer->getDesignElement());
        } else {
            pairHandle = handle;
        }
        auto* pair = dynamic_cast<const systemc::TLMSocketPairHandle*>(pairHandle);
        if (pair == nullptr) continue;
        // The lookup's index counts from 0 and the number from 1: index 2 reports 3 tracks, and
        // the value is then requested for group 3. Unlike in acquireData, the report comes before
        // the request.
        pair->updateNumberOfTransactionsTracks(index + 1);
        // An empty list together with true means a selection that was given but holds nothing, not
        // a missing one.
        std::unique_ptr<csc::CscObjectValue> value(
            manager->getPipelineCscObjectValue(handle, pair, index + 1, noAttributes, true));
        if (value == nullptr) continue;
        TclObject description;
        description.makeEmptyList();
        // The radix is looked up with the name of the handle found but with the type of its pair.
        description << "new" << kSignalDescriptionClass << kFiveArgumentSignature
                    << stringArgument(handle->getVisibleName())
                    << stringArgument(handle->getDescriptorString()) << value->serialize()
                    << stringArgument(radixOf(live->getDocument(), handle->getVisibleName(),
                                              pair->getTypeVisibleName()))
                    << stringArgument(pair->getDescriptorString());
        result << description;
    }
    return result;
}

// ---- Acquiring to analysis -------------------------------------------------

void AcquisitionModel::acquireDescriptorsToAnalysis(const TclObject& descriptors, bool byUser) {
    SimulationSession* live = session;
    Document* owner = SimulationSession::getDocument(live);
    // Also covers a session that is gone, so `live` can be used without a test from here on.
    if (owner == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    // Automatic requests stop here in PostSimulationMode; a request by the user goes on.
    if (!byUser && Interfaces::getBooleanFromModel(owner, Interfaces::PostSimulationMode)) return;
    if (descriptors.getElementCount() == 0) return;
    // In analysis mode, so walking a structured handle yields tracks for its analyzable scalars
    // only.
    SendDbTrackSpecificationList visitor(live, true);
    systemc::Introspection* introspection = live->getIntrospection();
    if (introspection == nullptr) return;
    TclObject names;
    names.makeEmptyList();
    const int count = descriptors.getElementCount();
    for (int i = 0; i < count; ++i) {
        const TclObject descriptor = descriptors.getElement(i);
        const Handle* handle = introspection->getHandle(nullptr, descriptor);
        if (handle == nullptr || !handle->isAnalyzable()) continue;
        if (byUser) {
            // Names are gathered only for a user's request. Power and bus contention attributes
            // are listed under a module instead of themselves: with the parents T, then cpu, the
            // name added is that of cpu. If no such module encloses the attribute, no name is
            // added, but its track is still collected below.
            auto* attribute = dynamic_cast<const systemc::ScObjectAttributeHandle*>(handle);
            if (attribute != nullptr &&
                (attribute->isPowerAttribute() || attribute->isBusContentionAttribute())) {
                // Shown under the nearest enclosing module not named "T".
                for (const Handle* up = handle->getParentHandle(); up != nullptr;
                     up = up->getParentHandle()) {
                    auto* module = dynamic_cast<const systemc::ModuleHandle*>(up);
                    if (module == nullptr) continue;
                    if (module->getDesignElement().getDesignElementBasename() == "T") continue;
                    names << module->getVisibleNameDescriptorString();
                    break;
                }
            } else {
                names << handle->getVisibleNameDescriptorString();
            }
        }
        auto* module = dynamic_cast<const systemc::ModuleHandle*>(handle);
        if (module == nullptr) {
            handle->trace(visitor);
            // Asked after the visit, and only for a user's request, so that a handle which is
            // already traced does not get a second trace.
            if (byUser && !handle->isTraced()) traceItems(live, TclObject::listOf({descriptor}));
        } else if (module->representAsTelvaTlmTracer() != nullptr) {
            // A tracer module is represented by its socket pair, the same lookup as in
            // acquirePipelinedTransactionData; without a pair it adds no track.
            if (const Handle* pair =
                    introspection->findSocketPairHandle(module->getDesignElement()))
                pair->trace(visitor);
        } else {
            // An ordinary module has no track of its own here. The call comes back to
            // acquireDescriptorsToAnalysis with the module's analyzable children, level by level,
            // and each level sends its own tracks.
            collectModuleAnalyzables(module);
        }
    }
    // The names are handed over before the tracks are sent. Several attributes under one module
    // add that module's name once each, as duplicates are not filtered here.
    if (byUser && names.getElementCount() > 0)
        analysis_interface::AnalysisInterface::singleton()->addTracksToAnalysis(
            live->getSimulationDirectory(), names);
    visitor.send();
}

void AcquisitionModel::collectModuleAnalyzables(const Handle* module) {
    if (module == nullptr) return;
    AnalyzableChildren children;
    module->getHandleChildren(children);
    // Passing false means the children are neither named to the analysis interface nor given extra
    // traces, even when the user asked for the module. The recursion ends at a module whose list
    // of analyzable children is empty.
    acquireDescriptorsToAnalysis(children.descriptors, false);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
