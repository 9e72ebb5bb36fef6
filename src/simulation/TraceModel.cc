// The trace model: the debugger side's trace callbacks, the public commands
// on handles, the extra traces of TLM sockets, the transcript, the bulk
// traces, trace restore, socket pairs and the queries on names and traced
// data (see TraceModel.h).
//
// What a traced socket brings along (doAdditionalTraces, no visitor):
//
// clang-format off
//   traced handle                    trace_socket_with_data_and_phase     trace_socket_only
//   a socket attribute               its socket, unless traced            the same
//   a TLM socket                     its socket and signal-protocol       its signal-protocol attributes;
//                                    attributes not traced yet            nothing when the socket has no
//                                                                         signal-protocol attribute
//   a module that is a TLM tracer    the same, of the module              nothing
//   anything else                    nothing                              nothing
// clang-format on
//
// Each extra trace is written to the transcript as its own "trace PATH"
// line, so that a replay repeats it whatever the mode then is.
//
// The transcript (JYX_TELVA_SIM_transcript.tcl in the simulation directory)
// is a script of the public interpreter: one line per trace command, a list
// of the words
//
//   ?@MAGNITUDE? COMMAND ARGUMENTS...
//
// MAGNITUDE being CurrentTime in the default unit, left out while it is
// below one unit. Nothing is written while the public interpreter's
// ::v2::simulation::public::impl::dontWriteTranscript reads true (replays
// and bulk traces). A line is never glued to a previous one that lacks its
// newline.
//
// Re-entry: the trace manager and the public interpreter (the hidden_trace
// hook) evaluate Tcl; a session may die under any of them, so every loop
// holds the session weakly or re-reads what it needs.
#include "simulation/TraceModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignMemory.h"
#include "document/Document.h"
#include "document/tcl/StorableModels.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "lambda/LambdaKinds.h"
#include "simulation/KeptModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionHandleCommands.h"
#include "simulation/SessionTime.h"
#include "simulation/SessionTracing.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "simulation/TranscriptOff.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/code/CodeHandle.h"
#include "tcl/Interpreter.h"
#include "tcl/Utilities.h"
#include "types/LambdaAndType.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using systemc::DesignNodeHandle;
using systemc::DesignNodeOutIterator;
using systemc::Handle;
using systemc::Introspection;

namespace {

// The run-time type name of the browser trees' folder rows
// (_jyx_telva_v2::ui::design::HandleFolderNodeObject), the second word of a
// folder row's key.
const char kBulkHandleFolderClass[] = "N13_jyx_telva_v22ui6design22HandleFolderNodeObjectE";

// Whether AccelerateAnalysis exists for `document` and holds a true value.
bool bulkAccelerateAnalysis(_jyx_telva_document::Document* document) {
    // The setting is read afresh on every call, so a change made by the user counts from the next
    // trace request on. A missing document, a model of another kind and a value that is no boolean
    // all read as false.
    if (document == nullptr) return false;
    auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
        document->getModel(_jyx_telva_v2::Interfaces::AccelerateAnalysis));
    if (model == nullptr) return false;
    return model->getValue().getBoolean(false);
}

// A null handle gives false, since dynamic_cast of a null pointer is null. isTlmTracerSocket and
// the walks below rely on that.
bool isTlmSocket(const Handle* handle) {
    return dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle) != nullptr ||
           dynamic_cast<const systemc::TLMInitiatorSocketHandle*>(handle) != nullptr;
}

// The module when `handle` is a module represented as a TLM tracer.
const systemc::ModuleHandle* asTlmTracer(const Handle* handle) {
    auto* module = dynamic_cast<const systemc::ModuleHandle*>(handle);
    return module != nullptr ? module->representAsTelvaTlmTracer() : nullptr;
}

// Whether `handle` is one of a TLM tracer's own two sockets.
bool isTlmTracerSocket(const Handle* handle) {
    // The order matters: the parent is asked for only after isTlmSocket has shown that the handle
    // is not null. A socket without a parent is passed on as null, which asTlmTracer answers with
    // null.
    return isTlmSocket(handle) && asTlmTracer(handle->getParentHandle()) != nullptr;
}

// A tree row's key {NAME CLASS} is the folder `name`.
bool isBulkFolderKey(const TclObject& key, const char* name) {
    // Both words have to match. The class word keeps a design object that happens to be named
    // "Ports" or "Fields" from being taken for the folder of that name.
    if (key.isNull() || key.getElementCount() != 2) return false;
    return std::strcmp(key.getElement(0).getString(""), name) == 0 &&
           std::strcmp(key.getElement(1).getString(""), kBulkHandleFolderClass) == 0;
}

// Throws the missing paths, one a line (the last line end is the
// message's own).
[[noreturn]] void throwMissingPaths(StringBuffer& missing) {
    std::string text = missing.makeString();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    Exception::throwException(String(text.c_str()));
}

bool beginsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal, so no length check is needed; an empty
    // prefix matches every text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// ---- Tracing ---------------------------------------------------------------

// The introspection of `session`; throws "Introspection not found".
systemc::Introspection& requireIntrospection(const SimulationSession* session) {
    // The result is a plain reference that holds nothing. Callers take an ObjRef to it before they
    // trace, because tracing evaluates Tcl and may end the session.
    systemc::Introspection* introspection = session->getIntrospection();
    if (introspection == nullptr) Exception::throwException(String("Introspection not found"));
    return *introspection;
}

// The handle an item of the debugger side's callbacks names: a descriptor,
// else, for one word, a hierarchical path (its visible name); null for
// neither.
const systemc::Handle* resolveItem(systemc::Introspection& introspection, const TclObject& item) {
    const systemc::Handle* handle = introspection.getHandle(nullptr, item);
    if (handle != nullptr || item.getElementCount() != 1) return handle;
    return introspection.getHandleByVisibleName(String(item.getString()));
}

TclObject pathWord(const systemc::Handle* handle) {
    // Building a one-element list, not a plain string, keeps a path with characters special to
    // Tcl, such as the brackets in "top.a[3]", as one word of the transcript line.
    return TclObject::listOf({handle->getHandleAFSPathString()});
}

TclObject newTraceList() {
    // A default TclObject is null, not an empty list; makeEmptyList gives callers a list they can
    // count and append to even when nothing was traced.
    TclObject list;
    list.makeEmptyList();
    return list;
}

// The direct children of a handle, held for the walk (the handles a trace
// request may drop from the tree stay alive until the walk is over).
class HeldChildren : public _jyx_telva_utl::Collector<const systemc::Handle*> {
  public:
    bool collect(const systemc::Handle* handle) override {
        if (handle != nullptr) children.emplace_back(handle);
        return true;
    }
    // The references are counted, so this vector has to outlive the loop over it; a plain pointer
    // could dangle once a trace request drops a child from the tree.
    std::vector<_jyx_telva_object::ConstObjRef<systemc::Handle>> children;
};

// Appends `line` and a line end to the transcript at `path`, a line end
// first when its last line has none. The run's own file: what stands at
// its name and is no regular file (a link, a FIFO) is left as it is and
// said on standard error.
void appendToTranscript(const String& path, const std::string& line) {
    const char* refused = nullptr;
    // O_RDWR is needed because the last byte is read back before writing, and O_APPEND puts the
    // new text at the end of the file whatever was added to it meanwhile.
    const int fd = _jyx_telva_utl::FileUtilities::openOwnFile(
        path.c_str(), O_RDWR | O_APPEND | O_CREAT, &refused);
    if (fd < 0) {
        // Only a refused kind of file is reported. Other failures to open, such as a directory
        // without write permission, pass silently and the trace itself goes on.
        if (refused != nullptr)
            std::fprintf(stderr,
                         "telva: the transcript %s is %s, not a regular file: not written\n",
                         path.c_str(), refused);
        return;
    }
    std::string text;
    struct stat info;
    // Starting from a line end means that an empty file, or one whose last byte cannot be read,
    // gets no extra blank line.
    char last = '\n';
    // With a file ending in "trace top.a" and no line end, the text becomes a line end, then
    // "trace top.b" and its own line end, so a replay sees two commands and not one run together.
    if (::fstat(fd, &info) == 0 && info.st_size > 0 &&
        ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
        text += '\n';
    text += line + "\n";
    // write may take only part of the text, so the loop goes on from what was done and repeats a
    // call interrupted by a signal. Any other failure gives up and may leave half a line; the
    // check above then starts the next line on a line of its own.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
}

}  // namespace

_jyx_telva_object::ModelID<TraceModel> TraceModel::ID;

TraceModel* TraceModel::of(const SimulationSession* session) {
    _jyx_telva_document::Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

TraceModel::TraceModel(SimulationSession* owner) : session(owner) {}

TraceModel::~TraceModel() {}

// Hands the descriptors on only when the session lives, an acquirer is installed and
// AccelerateAnalysis is true. The bulk traces and restoreTraces call it once after their walk with
// everything they gathered, so the acquirer has to cope with an empty list too.
void TraceModel::acquireToAnalysisIfAccelerated(const TclObject& descriptors) {
    SimulationSession* live = session;
    if (live == nullptr || analysisAcquirer == nullptr) return;
    if (!bulkAccelerateAnalysis(live->getDocument())) return;
    analysisAcquirer(live, descriptors);
}

// Walks the whole design once and picks nodes by the two flags: specially traced nodes for the
// first, TLM sockets and TLM tracer modules for the second. traceHierachicalPaths reaches it
// through the words "all_signals" and "all_sockets", with one flag set each time.
void TraceModel::traceAllPrimChannelsAllSockets(bool allPrimChannels, bool allSockets) {
    SimulationSession* live = session;
    if (live == nullptr) return;
    // Tracing evaluates Tcl, which may end the session; this reference keeps the object, and with
    // it the design root being walked, usable until the function returns.
    ObjRef<SimulationSession> keep(live);
    const systemc::DesignRootHandle* root = live->getDesignRoot();
    MasterTraceManager* traceManager = live->getTraceManager();
    if (root == nullptr || traceManager == nullptr) return;
    _jyx_telva_utl::Local<bool> listsAlone(MasterTraceManager::dontUpdateTraceLists, true);
    // Needed because doAdditionalTraces writes a transcript line for each extra trace; without
    // this guard a bulk trace would fill the transcript with the lines of single sockets. It holds
    // until the function returns.
    TranscriptOff transcriptOff(live->getPublicInterpreter());

    struct Collector : DesignNodeOutIterator {
        TraceModel* model;
        ObjRef<MasterTraceManager> manager;
        bool channels;
        bool sockets;
        TclObject descriptors;
        void push(const DesignNodeHandle* node) override {
            // The channel test comes first and returns, so a node that is specially traced is
            // handled as a channel even when sockets are wanted too. With the channel flag off,
            // such a node still goes through the socket tests below.
            if (channels && node->isSpecialTraced()) {
                manager->trace(node);
                return;
            }
            if (!sockets) return;
            if (!isTlmSocket(node) && asTlmTracer(node) == nullptr) return;
            // A tracer's own sockets: the tracer is traced.
            if (isTlmTracerSocket(node)) return;
            manager->trace(node);
            // Only sockets and tracer modules are gathered for the analysis; channels traced above
            // are not in the list.
            descriptors << node->getDescriptor();
            // The extra attributes follow the node's own trace. Which ones are added depends on
            // the socket trace mode in force, as in the table at the top.
            model->doAdditionalTraces(node);
        }
    } collector;
    // The collector has no constructor that sets its members, and push reads them at every node,
    // so all of them have to be filled in before the traversal starts.
    collector.model = this;
    collector.manager = traceManager;
    collector.channels = allPrimChannels;
    collector.sockets = allSockets;
    collector.descriptors.makeEmptyList();
    root->traverseHierarchy(collector);

    // Called once after the walk with the whole list, not node by node, so the acquirer does not
    // run while the hierarchy is being traversed.
    acquireToAnalysisIfAccelerated(collector.descriptors);
}

// Works like traceAllPrimChannelsAllSockets but picks nodes by the design element's sub-kind, adds
// no extra traces and hands nothing to the analysis.
void TraceModel::traceAllAcChannels() {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    const systemc::DesignRootHandle* root = live->getDesignRoot();
    MasterTraceManager* traceManager = live->getTraceManager();
    if (root == nullptr || traceManager == nullptr) return;
    _jyx_telva_utl::Local<bool> listsAlone(MasterTraceManager::dontUpdateTraceLists, true);

    struct Collector : DesignNodeOutIterator {
        ObjRef<MasterTraceManager> manager;
        void push(const DesignNodeHandle* node) override {
            // The sub-kind is asked for only once the element is known to be a primitive channel;
            // for other elements the && stops before that call.
            const design::DesignElementPointer& element = node->getDesignElement();
            // Sub-kind 10: an AC channel.
            if (element._isPrimitiveChannel_() && element.getPrimitiveChannelSubKind() == 10)
                manager->trace(node);
        }
    } collector;
    collector.manager = traceManager;
    root->traverseHierarchy(collector);
}

void TraceModel::tracePowerAttributes(const TclObject& attributePaths) {
    // Only the first character counts: "1" and "10" both switch the automatic traces off, while
    // "0", "true" and an empty value leave them on.
    const char* disable = std::getenv("V2_DISABLE_AUTOMATIC_TRACE_FOR_POWER");
    if (disable != nullptr && disable[0] == '1') return;
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    Introspection* introspection = live->getIntrospection();
    MasterTraceManager* traceManager = live->getTraceManager();
    if (introspection == nullptr || traceManager == nullptr) return;
    // The summed attributes made below are built on this memory. Without it the function ends
    // here, so the attributes already in the design are not traced either.
    design::DesignMemory* memory = introspection->getDesignMemory();
    if (memory == nullptr) return;
    _jyx_telva_utl::Local<bool> listsAlone(MasterTraceManager::dontUpdateTraceLists, true);

    // Summed attributes for the named ones: INSTANCE.ATTRIBUTE.
    int count = attributePaths.isNull() ? 0 : attributePaths.getElementCount();
    // This loop has to run before the traversal below: the summed attributes become children of
    // their nodes here, so that the walk can come across them like the attributes already in the
    // tree.
    for (int i = 0; i < count; ++i) {
        std::string path = attributePaths.getElement(i).getString("");
        // The last dot divides instance from attribute: "top.cpu.power" gives "top.cpu" and
        // "power". A name without a dot, one whose only dot comes first (".power") and one that
        // ends in a dot ("top.") are skipped without a message.
        std::string::size_type dot = path.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == path.size()) continue;
        // The instance has to be a design node. A path that is not found, or that names another
        // kind of handle, gives null and is skipped.
        auto* node = dynamic_cast<const DesignNodeHandle*>(
            introspection->getHandleByVisibleName(String(path.substr(0, dot).c_str())));
        if (node == nullptr) continue;
        // The children first: made after the new element, they would show it
        // a second time.
        node->hasHandleChildren();
        // The new handle is put under a counted reference at once, so it is owned from its
        // creation until the node has taken it as a child.
        ObjRef<const Handle> attribute(new systemc::ScObjectAttributeSumHandle(
            node, String(path.substr(dot + 1).c_str()), memory));
        node->addChild(attribute);
    }

    struct Collector : DesignNodeOutIterator {
        ObjRef<MasterTraceManager> manager;
        bool hitMissRatio;
        TclObject descriptors;
        void push(const DesignNodeHandle* node) override {
            auto* attribute = dynamic_cast<const systemc::ScObjectAttributeHandle*>(node);
            if (attribute == nullptr) return;
            // Power and bus contention attributes are taken in any case, cache hit/miss ratios
            // only when the document's TraceHitMisRatio is set. Attributes of other kinds are
            // passed over.
            if (!attribute->isPowerAttribute() && !attribute->isBusContentionAttribute() &&
                !(hitMissRatio && attribute->isCacheHitMissRatioAttribute()))
                return;
            manager->trace(attribute);
            descriptors << attribute->getDescriptor();
        }
    } collector;
    collector.manager = traceManager;
    // Read once before the walk, so the same choice holds for the whole design even if a script
    // run by a trace changes the setting.
    collector.hitMissRatio = Interfaces::getIntegerFromModel<Interfaces::BooleanVariableModel>(
                                 live->getDocument(), Interfaces::TraceHitMisRatio) != 0;
    collector.descriptors.makeEmptyList();
    introspection->getDesignRoot()->traverseHierarchy(collector);

    acquireToAnalysisIfAccelerated(collector.descriptors);
}

// Takes the paths in order and traces what it finds, saving up the unknown ones for a single
// exception at the end. For {top.a nope top.b}, with only "nope" unknown, both others are traced
// before the exception naming "nope" is thrown, so an exception does not mean that nothing was
// traced.
void TraceModel::traceHierachicalPaths(const TclObject& paths) {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    Introspection* introspection = live->getIntrospection();
    if (introspection == nullptr) return;
    _jyx_telva_utl::ExceptionLevel level(String("Trace failed, cannot find hierarchical path:"));
    StringBuffer missing(80, true);
    bool anyMissing = false;
    int count = paths.isNull() ? 0 : paths.getElementCount();
    for (int i = 0; i < count; ++i) {
        const char* path = paths.getElement(i).getString("");
        // The two reserved words are compared before the design is searched, so they win over a
        // design object whose visible name is the same.
        if (std::strcmp(path, "all_signals") == 0) {
            traceAllPrimChannelsAllSockets(true, false);
        } else if (std::strcmp(path, "all_sockets") == 0) {
            traceAllPrimChannelsAllSockets(false, true);
        } else if (const Handle* handle = introspection->getHandleByVisibleName(String(path))) {
            // The trace manager is fetched again for each path, because tracing an earlier one
            // evaluates Tcl and may have taken it away. A path that was found but has no manager
            // to trace it does not count as missing.
            if (MasterTraceManager* traceManager = live->getTraceManager())
                traceManager->trace(handle);
        } else {
            missing << path << "\n";
            anyMissing = true;
        }
    }
    if (anyMissing) throwMissingPaths(missing);
}

// Traces again what the document's lists name: the historic lists or the current ones, handles
// first and bindings second. It goes straight to the trace manager, so it neither writes
// transcript lines itself nor calls doAdditionalTraces.
void TraceModel::restoreTraces(bool historic) {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    typedef Interfaces I;
    Introspection* introspection = live->getIntrospection();
    _jyx_telva_document::Document* document = live->getDocument();
    if (introspection == nullptr || document == nullptr || live->getTraceManager() == nullptr)
        return;
    // The manager is held for both loops, since a trace may run a script that makes the session
    // let go of it.
    ObjRef<MasterTraceManager> manager(live->getTraceManager());

    // A copy: tracing enters TraceList again while it is walked.
    auto membersOf =
        [document](
            const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>& id) {
            auto* set = document->getModel(id);
            TclObject members;
            // A document without the set leaves members null; the loops below count that as no
            // elements.
            if (set != nullptr) members = set->serialize();
            return members;
        };

    TclObject handles = membersOf(historic ? I::HistoricTraceList : I::TraceList);
    TclObject analyzable;
    analyzable.makeEmptyList();
    int count = handles.isNull() ? 0 : handles.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject descriptor = handles.getElement(i);
        try {
            const Handle* handle = introspection->getHandle(nullptr, descriptor);
            manager->trace(handle);
            // The descriptor is gathered only after its trace call has returned, so one whose
            // trace throws is left out of the analysis list.
            if (handle != nullptr && handle->isAnalyzable()) analyzable << descriptor;
        } catch (Exception*) {
            // One descriptor that fails does not stop the others.
        }
    }
    // The traces are set whether or not the design is elaborated, but the analysis gets the
    // descriptors only from an elaborated session.
    if (live->getIsElaborated()) acquireToAnalysisIfAccelerated(analyzable);

    TclObject bindings = membersOf(historic ? I::HistoricTraceBindingsList : I::TraceBindingsList);
    count = bindings.isNull() ? 0 : bindings.getElementCount();
    for (int i = 0; i < count; ++i) {
        // The try block stands inside the loop, so a binding that fails is skipped and the
        // following ones are still restored.
        try {
            manager->traceBindingsMethods(
                introspection->getHandle(nullptr, bindings.getElement(i)));
        } catch (Exception*) {
        }
    }
}

void TraceModel::extractSocketPairs() {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    if (Introspection* introspection = live->getIntrospection())
        introspection->registerSocketPairs();
}

void TraceModel::defineHierachicalPathsDescriptorsOrCodeExpressions(const TclObject& paths,
                                                                    TclObject& descriptors,
                                                                    TclObject& codeExpressions,
                                                                    bool strict) {
    // Both results are emptied before anything else, so the caller gets two proper lists even
    // without a session or introspection, a case that throws nothing. For the same reason `paths`
    // must not be the same object as either result: it would be emptied before it is read.
    descriptors = TclObject();
    descriptors.makeEmptyList();
    codeExpressions = TclObject();
    codeExpressions.makeEmptyList();
    SimulationSession* live = session;
    Introspection* introspection = live != nullptr ? live->getIntrospection() : nullptr;
    if (introspection == nullptr) return;
    _jyx_telva_utl::ExceptionLevel level(String("Cannot find hierarchical path:"));
    StringBuffer missing(80, true);
    bool anyMissing = false;
    int count = paths.isNull() ? 0 : paths.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject path = paths.getElement(i);
        if (const Handle* handle =
                introspection->getHandleByVisibleName(String(path.getString("")))) {
            descriptors << handle->getDescriptor();
        } else if (!strict) {
            // Without `strict` an unknown path is taken to be a code expression and passed on
            // unchanged. For {top.a x+1}, where only top.a is in the design, the descriptor of
            // top.a goes into one list and x+1 into the other; with `strict` the second word is
            // reported as missing.
            codeExpressions << path;
        } else {
            missing << path.getString("") << "\n";
            anyMissing = true;
        }
    }
    // Thrown only after the whole list was walked, so the message names all missing paths and
    // `descriptors` already holds those that were found.
    if (anyMissing) throwMissingPaths(missing);
}

// Walks the design and writes the path of each traced node with a line end after it, the last one
// included. Without a live session or a design root the text is empty. Only nodes the hierarchy
// walk visits can appear.
String TraceModel::getListOfAllTracedData() const {
    StringBuffer buffer(80, true);
    SimulationSession* live = session;
    const systemc::DesignRootHandle* root = live != nullptr ? live->getDesignRoot() : nullptr;
    if (root == nullptr) return String(buffer.makeString());
    struct Collector : DesignNodeOutIterator {
        StringBuffer* out;
        void push(const DesignNodeHandle* node) override {
            if (!node->isTraced()) return;
            node->printSystemCPath(*out);
            *out << "\n";
        }
    } collector;
    collector.out = &buffer;
    root->traverseHierarchy(collector);
    return String(buffer.makeString());
}

// Looks for a run of four rows: the folder "Ports", a port, the folder "Fields" and a field. If
// the field is named after another object than the port, the name of the last row is rewritten to
// begin with the port. An empty result means that no correction applies and the caller can keep
// the name it has.
String TraceModel::getDescriptorCorrectedVisibleNameFromLogicalPath(const TclObject& treePath) {
    int count = treePath.isNull() ? 0 : treePath.getElementCount();
    auto nameAt = [&treePath](int index) {
        // A row is a list {NAME CLASS}; only its name is wanted here.
        return std::string(treePath.getElement(index).getElement(0).getString(""));
    };
    for (int i = 1; i - 1 < count; ++i) {
        // The index i stands on the port, so the run reaches from i - 1 to i + 2. Once i + 2 is
        // past the end no later start can fit either; a path of fewer than four rows therefore
        // gives the empty result.
        if (i + 2 >= count) break;
        if (!isBulkFolderKey(treePath.getElement(i - 1), "Ports") ||
            !isBulkFolderKey(treePath.getElement(i + 1), "Fields"))
            continue;
        std::string port = nameAt(i);
        std::string field = nameAt(i + 2);
        // A field already named under its port needs no correction; the search goes on further
        // down, where another port may follow.
        if (beginsWith(field, port)) continue;
        std::string::size_type dot = field.rfind('.');
        if (dot == std::string::npos) continue;
        // The stem is what the field's name has in place of the port's name. With port "top.cpu.p"
        // and field "top.sig.data" it is "top.sig".
        std::string stem = field.substr(0, dot);
        std::string last = nameAt(count - 1);
        // The last row may lie deeper than the field, so its own name is used. With the stem
        // "top.sig" and port "top.cpu.p", the last row "top.sig.data.x" becomes
        // "top.cpu.p.data.x". If the last row does not begin with the stem, the search continues.
        if (beginsWith(last, stem)) return String((port + last.substr(stem.size())).c_str());
    }
    return String();
}

TclObject TraceModel::logData(const TclObject& arguments) {
    // With arguments this traces them and returns an empty object, and unknown paths throw from
    // traceHierachicalPaths. Without arguments it changes nothing and returns the list of traced
    // paths.
    if (!arguments.isNull() && arguments.getElementCount() > 0) {
        traceHierachicalPaths(arguments);
        return TclObject();
    }
    return TclObject(getListOfAllTracedData().c_str());
}

// ---- The debugger side's callbacks ------------------------------------------------

// The walk of trace and untrace (`tracing` tells which): the handles of the
// items, each recorded in the transcript and handed to the trace manager
// (with its additional traces when tracing), and after "-wave" the names
// files, each through the public command of its title.
TclObject TraceModel::traceOrUntraceItems(const TclObject& items, bool tracing) {
    // A dead session is answered quietly with an empty object, whereas a live session without
    // introspection throws from requireIntrospection.
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    ObjRef<SimulationSession> keepSession(live);
    MasterTraceManager* traceManager = live->getTraceManager();
    systemc::Introspection& introspection = requireIntrospection(live);
    // The introspection came as a plain reference; this keeps it alive while the items are
    // handled, even if a script ends the session halfway.
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(&introspection);
    bool waveFiles = false;
    for (int i = 0; i < items.getElementCount(); ++i) {
        TclObject item = items.getElement(i);
        // The switch stays on for the rest of the list: in {top.a -wave f1 f2} the first word is a
        // handle and both f1 and f2 are names files. Handles therefore have to come before
        // "-wave".
        if (std::strcmp(item.getString(""), "-wave") == 0) {
            waveFiles = true;
            continue;
        }
        if (waveFiles) {
            // The names file is replaced by the title of its wave, the form in which the public
            // command takes it. An exception from that command is dropped below, so one bad file
            // does not stop the files after it.
            TclObject words =
                TclObject::listOf({"-wave", getWaveTitleOfNamesFile(String(item.getString()))});
            try {
                if (tracing)
                    public_command_trace(words);
                else
                    public_command_untrace(words);
            } catch (Exception*) {
            }
            continue;
        }
        const systemc::Handle* handle = resolveItem(introspection, item);
        // An item that names nothing is skipped before it is recorded, so the transcript gets no
        // line for it.
        if (handle == nullptr) continue;
        // Both the recording and the trace manager come before the last use of the handle, and
        // tracing may drop it from the tree; the reference keeps it valid until the end of this
        // round.
        _jyx_telva_object::ConstObjRef<systemc::Handle> held(handle);
        // Recorded before the trace is made. The item's own line thus stands ahead of the lines
        // doAdditionalTraces writes for its extra traces, and it is written even when the session
        // has no trace manager.
        recordTraceCommand(String(tracing ? "trace" : "untrace"), pathWord(handle));
        if (tracing) {
            if (traceManager != nullptr) traceManager->trace(handle);
            // Called only when tracing. The untrace branch hands on just the named handle and does
            // not go through the extra attributes again.
            doAdditionalTraces(handle);
        } else if (traceManager != nullptr) {
            traceManager->untrace(handle);
        }
    }
    return TclObject();
}

// Answers with a sentence for the user, or with a null String when there is no objection, which is
// also the answer for a null handle. The kinds are tested in turn: variables of the program's
// code, TLM sockets, then signal values.
TraceModel::String TraceModel::unrecordedReason(const systemc::Handle* handle) {
    if (handle == nullptr) return String();
    const std::string path = handle->getVisibleName().c_str();
    if (dynamic_cast<const systemc::CodeHandle*>(handle) != nullptr)
        return String((path +
                       " cannot be recorded: the run-time library records signals, FIFOs and the "
                       "transactions of TLM sockets, and a variable of the program's code is none "
                       "of them (watch it instead)")
                          .c_str());
    if (isTlmSocket(handle)) {
        const auto* socket = dynamic_cast<const systemc::DesignNodeHandle*>(handle);
        // A socket is settled here one way or the other: a valid tracer element means its
        // transactions can be recorded, and the signal test below is not reached.
        if (systemc::recordingTlmTracer(socket->getDesignElement()).isValidDesignElementPointer())
            return String();
        return String((path +
                       " cannot be recorded: a socket's transactions are recorded through a TLM "
                       "tracer of the run-time library bound to it "
                       "(target/runtime/recording/TlmTracer.h), and it is bound to none")
                          .c_str());
    }
    // A signal's value (also through a port bound to it) is recorded whole:
    // its type must be one a trace reads as one value.
    const Handle* value = handle->getReallyTraceableHandle();
    // A handle without a traceable handle or without an access path gives null here and so no
    // objection. Only a value known to be read from a signal can be refused below.
    const types::LambdaAndType* access = value != nullptr ? value->getAccessPath() : nullptr;
    if (access != nullptr &&
        dynamic_cast<const lambda::SignalValueLambda*>(access->getLambda()) != nullptr &&
        !value->isTraceableScalar())
        return String((path +
                       " cannot be recorded: the run-time library records the value of a signal "
                       "of a SystemC data type or of a C++ scalar, and " +
                       std::string(value->getTypeVisibleName().c_str()) + " is neither")
                          .c_str());
    return String();
}

TraceModel::String TraceModel::unrecordedTransactionsReason(const systemc::Handle* handle) {
    if (handle == nullptr) return String();
    // For a socket the question is the same as in unrecordedReason, so the answer is taken from
    // there. Any other handle that is not null is refused, including a signal whose value could be
    // recorded.
    if (isTlmSocket(handle)) return unrecordedReason(handle);
    const std::string path = handle->getVisibleName().c_str();
    return String((path +
                   " has no transactions the run-time library records: it records those of TLM "
                   "sockets, through a TLM tracer of the run-time library bound to them "
                   "(target/runtime/recording/TlmTracer.h)")
                      .c_str());
}

TclObject TraceModel::trace(const TclObject& items) { return traceOrUntraceItems(items, true); }

TclObject TraceModel::untrace(const TclObject& items) { return traceOrUntraceItems(items, false); }

// Hands its arguments unread to the public command, so they follow that command's form.
// traceBindingsMethods below takes a plain list of items and resolves them itself.
TclObject TraceModel::traceTransactions(const TclObject& arguments) {
    return public_command_trace_transactions(arguments);
}

TclObject TraceModel::untraceTransactions(const TclObject& arguments) {
    return public_command_untrace_transactions(arguments);
}

TclObject TraceModel::traceBindingsMethods(const TclObject& items) {
    return traceOrUntraceBindingsMethods(items, true);
}

TclObject TraceModel::untraceBindingsMethods(const TclObject& items) {
    return traceOrUntraceBindingsMethods(items, false);
}

// The counterpart of traceOrUntraceItems for bindings methods. It resolves, holds and records
// items in the same way, but knows no "-wave" and adds no extra traces of sockets.
TclObject TraceModel::traceOrUntraceBindingsMethods(const TclObject& items, bool tracing) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    ObjRef<SimulationSession> keepSession(live);
    MasterTraceManager* traceManager = live->getTraceManager();
    systemc::Introspection& introspection = requireIntrospection(live);
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(&introspection);
    for (int i = 0; i < items.getElementCount(); ++i) {
        const systemc::Handle* handle = resolveItem(introspection, items.getElement(i));
        if (handle == nullptr) continue;
        _jyx_telva_object::ConstObjRef<systemc::Handle> held(handle);
        // The line is recorded as trace_transactions or untrace_transactions, the public command a
        // replay will run, and not under the name of this callback.
        recordTraceCommand(String(tracing ? "trace_transactions" : "untrace_transactions"),
                           pathWord(handle));
        // This check follows the recording on purpose of order: without a trace manager the
        // request still reaches the transcript and the loop goes on to the next item.
        if (traceManager == nullptr) continue;
        if (tracing)
            traceManager->traceBindingsMethods(handle);
        else
            traceManager->untraceBindingsMethods(handle);
    }
    return TclObject();
}

// The list is ignored; this overload gives the operation the same form as the other callbacks and
// always returns an empty object.
TclObject TraceModel::untraceAllBindingsMethods(const TclObject&) {
    untraceAllBindingsMethods();
    return TclObject();
}

TclObject TraceModel::untraceAllHandles(const TclObject&) {
    untraceAllHandles();
    return TclObject();
}

void TraceModel::untraceAllBindingsMethods() {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keepSession(live);
    MasterTraceManager* traceManager = live->getTraceManager();
    systemc::Introspection* introspection = live->getIntrospection();
    // Missing introspection ends the call quietly here, unlike in the item walks, which throw for
    // it. untraceAll can therefore be called on a session whose design is not loaded.
    if (introspection == nullptr) return;
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(introspection);
    // One line with "-tree -unlimited" stands for the whole design, so the transcript does not
    // grow with the number of traced handles.
    recordTraceCommand(String("untrace_transactions"), TclObject::listOf({"-tree", "-unlimited"}));
    if (traceManager != nullptr) traceManager->untraceAllBindingsMethods(introspection);
}

// Follows the same steps as untraceAllBindingsMethods, with "untrace" as the recorded command and
// the handles' traces as the target.
void TraceModel::untraceAllHandles() {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keepSession(live);
    MasterTraceManager* traceManager = live->getTraceManager();
    systemc::Introspection* introspection = live->getIntrospection();
    if (introspection == nullptr) return;
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(introspection);
    recordTraceCommand(String("untrace"), TclObject::listOf({"-tree", "-unlimited"}));
    if (traceManager != nullptr) traceManager->untraceAllHandles(introspection);
}

void TraceModel::untraceAll() {
    // Bindings go first and handles second, giving two transcript lines in that order. Each call
    // reads the session anew, so if the first one ends the session the second does nothing.
    untraceAllBindingsMethods();
    untraceAllHandles();
}

// ---- The transcript ---------------------------------------------------------------

void TraceModel::recordTraceCommand(const String& command, const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keepSession(live);
    _jyx_telva_tcl::utl::Interpreter* publicInterpreter = live->getPublicInterpreter();
    if (publicInterpreter != nullptr) {
        Tcl_Interp* child = publicInterpreter->getTclInterp();
        // The variable is looked up on every call, so a script can switch the transcript off and
        // on between two commands. No error flag is passed, so an unset variable leaves no message
        // in the interpreter.
        Tcl_Obj* off = child == nullptr
                           ? nullptr
                           : Tcl_GetVar2Ex(child, kDontWriteTranscript, nullptr, TCL_GLOBAL_ONLY);
        int value = 0;
        // Only a value that reads as true suppresses the line. An unset variable, or one that is
        // no boolean, lets it be written.
        if (off != nullptr && Tcl_GetBooleanFromObj(nullptr, off, &value) == TCL_OK && value != 0)
            return;
    }
    String path = get_transcript_file_name(live);
    // Without a file name there is nowhere to write, and the command is left out of the transcript
    // without a message.
    if (path.isEmpty()) return;

    // The time is converted with the parameters of the session's own document, or with the default
    // ones if it has no holder.
    long double magnitude = currentTimeOf(live).getMagnitude(TimeParamsHolder::timeParamsOf(live));
    TclObject line = newTraceList();
    // From one whole unit on (the magnitude's integer part is not 0).
    if (magnitude >= 1.0L) {
        StringBuffer word(80, true);
        word << "@" << magnitude;
        line << TclObject(String(word));
    }
    line << TclObject(command);
    // The arguments are appended one by one, not as one nested list: "untrace" with {-tree
    // -unlimited} gives the three words a replay needs.
    for (int i = 0; i < arguments.getElementCount(); ++i) line << arguments.getElement(i);

    appendToTranscript(path, line.getString(""));
}

// ---- Additional traces of TLM sockets ---------------------------------------------

TclObject TraceModel::doAdditionalTraces(const systemc::Handle* handle,
                                         systemc::TraceVisitor* visitor) {
    TclObject traced = newTraceList();
    SimulationSession* live = session;
    if (handle == nullptr || live == nullptr) return traced;
    ObjRef<SimulationSession> keepSession(live);
    MasterTraceManager* traceManager = live->getTraceManager();
    _jyx_telva_object::ConstObjRef<systemc::Handle> held(handle);

    // Tracing an attribute of a socket traces the socket.
    auto* attribute = dynamic_cast<const systemc::ScObjectAttributeHandle*>(handle);
    // An attribute that belongs to a socket is answered here completely: its parent is traced
    // unless it already is, and the mode is not consulted.
    if (attribute != nullptr && attribute->isSocketAttribute()) {
        const systemc::Handle* socket = handle->getParentHandle();
        if (socket == nullptr || socket->isTraced()) return traced;
        // With a visitor the socket goes to it alone: nothing is written to the transcript, the
        // trace manager is not called and the returned list stays empty.
        if (visitor != nullptr) {
            socket->trace(*visitor);
        } else {
            recordTraceCommand(String("trace"), pathWord(socket));
            if (traceManager != nullptr) traceManager->trace(socket);
            traced << socket->getDescriptor();
        }
        return traced;
    }

    // The mode in force (no text of a mode).
    const bool socketOnly =
        stringToTraceSocketMode(String("")) == SimulationSession::TRACE_SOCKET_ONLY;
    const systemc::Handle* owner = nullptr;
    auto* target = dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle);
    auto* initiator = dynamic_cast<const systemc::TLMInitiatorSocketHandle*>(handle);
    if (target != nullptr || initiator != nullptr) {
        const systemc::Handle* signalProtocol = target != nullptr
                                                    ? target->getAttributeForSignalProtocol()
                                                    : initiator->getAttributeForSignalProtocol();
        // In socket-only mode a socket without a signal-protocol attribute has nothing to add, so
        // the walk over its children is spared. A visitor still gets the walk, because it may also
        // be given attributes that are traced already.
        if (socketOnly && visitor == nullptr && signalProtocol == nullptr) return traced;
        owner = handle;
    } else {
        // In socket-only mode a module brings nothing along unless a visitor asks. In the other
        // mode only a module represented as a TLM tracer goes on; a signal, for example, returns
        // with the empty list.
        if (socketOnly && visitor == nullptr) return traced;
        auto* module = dynamic_cast<const systemc::ModuleHandle*>(handle);
        if (module == nullptr || module->representAsTelvaTlmTracer() == nullptr) return traced;
        owner = handle;
    }

    HeldChildren children;
    owner->getHandleChildren(children);
    for (const auto& child : children.children) {
        // Tracing the previous child may have run a script that ended the session. The weak
        // reference is then null and the remaining children are left alone.
        if (static_cast<SimulationSession*>(session) == nullptr) break;
        auto* childAttribute = dynamic_cast<const systemc::ScObjectAttributeHandle*>(
            static_cast<const systemc::Handle*>(child));
        if (childAttribute == nullptr) continue;
        const bool signalProtocolAttribute = childAttribute->isSignalProtocolAttribute();
        // Children that are neither socket attributes nor signal-protocol attributes are not
        // touched in either mode.
        if (!childAttribute->isSocketAttribute() && !signalProtocolAttribute) continue;
        if (visitor != nullptr) {
            // The visitor gets all these attributes in the full mode. In socket-only mode it gets
            // the signal-protocol ones and those already traced, whereas the path below skips what
            // is already traced.
            if (!socketOnly || signalProtocolAttribute || childAttribute->isTraced())
                childAttribute->trace(*visitor);
            continue;
        }
        // Skipping traced attributes keeps a repeated trace of the same socket from writing its
        // extra lines again. In socket-only mode the ordinary socket attributes are dropped as
        // well.
        if (childAttribute->isTraced() || (socketOnly && !signalProtocolAttribute)) continue;
        recordTraceCommand(String("trace"), pathWord(childAttribute));
        if (traceManager != nullptr) traceManager->trace(childAttribute);
    }
    return traced;
}

// Runs the handle version, without a visitor, for every descriptor that still names a handle; the
// others are skipped. A dead session or missing introspection gives an empty list.
TclObject TraceModel::doAdditionalTraces(const TclObject& descriptors) {
    TclObject traced = newTraceList();
    SimulationSession* live = session;
    systemc::Introspection* introspection = live != nullptr ? live->getIntrospection() : nullptr;
    if (introspection == nullptr) return traced;
    _jyx_telva_object::ObjRef<systemc::Introspection> keep(introspection);
    for (int i = 0; i < descriptors.getElementCount(); ++i) {
        const systemc::Handle* handle =
            introspection->getHandle(nullptr, descriptors.getElement(i));
        if (handle == nullptr) continue;
        TclObject more = doAdditionalTraces(handle);
        // The elements are appended singly, so the result is one flat list of descriptors and not
        // a list of lists.
        for (int j = 0; j < more.getElementCount(); ++j) traced << more.getElement(j);
    }
    return traced;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
