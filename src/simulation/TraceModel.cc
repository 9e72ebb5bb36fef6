// The trace model: bulk traces, trace restore, socket pairs and the queries
// on names and traced data (see TraceModel.h).
#include "simulation/TraceModel.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "design/DesignMemory.h"
#include "document/Document.h"
#include "document/tcl/StorableModels.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SimulationSession.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "tcl/Interpreter.h"
#include "tcl/Utilities.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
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

const char kBulkDontWriteTranscript[] = "::v2::simulation::public::impl::dontWriteTranscript";

// Whether AccelerateAnalysis exists for `document` and holds a true value.
bool bulkAccelerateAnalysis(_jyx_telva_document::Document* document) {
    if (document == nullptr) return false;
    auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
        document->getModel(_jyx_telva_v2::Interfaces::AccelerateAnalysis));
    if (model == nullptr) return false;
    return model->getValue().getBoolean(false);
}

// Sets dontWriteTranscript to 1 in `interpreter` (may be null: nothing) and
// puts the previous value back when it ends.
class BulkTranscriptOff {
  public:
    explicit BulkTranscriptOff(_jyx_telva_tcl::utl::Interpreter* interpreter) {
        Tcl_Interp* child = interpreter != nullptr ? interpreter->getTclInterp() : nullptr;
        if (child == nullptr) return;
        _jyx_telva_utl::Local<Tcl_Interp*> inChild(_jyx_telva_tcl::utl::currentInterp, child);
        local.reset(
            new _jyx_telva_tcl::utl::TclLocal(kBulkDontWriteTranscript, TclObject(1), child));
    }

  private:
    std::unique_ptr<_jyx_telva_tcl::utl::TclLocal> local;
};

bool isTlmSocket(const Handle* handle) {
    return dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle) != nullptr ||
           dynamic_cast<const systemc::TLMInitiatorSocketHandle*>(handle) != nullptr;
}

// The module when `handle` is a module represented as a TLM tracer.
const systemc::ModuleHandle* asTlmTracer(const Handle* handle) {
    auto* module = dynamic_cast<const systemc::ModuleHandle*>(handle);
    return module != nullptr ? module->representAsTelvaTlmTracer() : nullptr;
}

// A tree row's key {NAME CLASS} is the folder `name`.
bool isBulkFolderKey(const TclObject& key, const char* name) {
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
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The analyzable handles among `descriptors` to the analysis database
// (AcquisitionModel), when AccelerateAnalysis is on.
void acquireToAnalysisIfAccelerated(SimulationSession* session, const TclObject& descriptors) {
    if (!bulkAccelerateAnalysis(session->getDocument())) return;
    if (AcquisitionModel* acquisition = AcquisitionModel::of(session)) {
        ObjRef<AcquisitionModel> keep(acquisition);
        acquisition->acquireDescriptorsToAnalysis(descriptors, false);
    }
}

}  // namespace

_jyx_telva_object::ModelID<TraceModel> TraceModel::ID;

TraceModel* TraceModel::of(const SimulationSession* session) {
    _jyx_telva_document::Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

TraceModel::TraceModel(SimulationSession* owner) : session(owner) {}

TraceModel::~TraceModel() {}

void TraceModel::traceAllPrimChannelsAllSockets(bool allPrimChannels, bool allSockets) {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    const systemc::DesignRootHandle* root = live->getDesignRoot();
    MasterTraceManager* traceManager = live->getTraceManager();
    if (root == nullptr || traceManager == nullptr) return;
    _jyx_telva_utl::Local<bool> listsAlone(MasterTraceManager::dontUpdateTraceLists, true);
    BulkTranscriptOff transcriptOff(live->getPublicInterpreter());

    struct Collector : DesignNodeOutIterator {
        SimulationSession* session;
        ObjRef<MasterTraceManager> manager;
        bool channels;
        bool sockets;
        TclObject descriptors;
        void push(const DesignNodeHandle* node) override {
            if (channels && node->isSpecialTraced()) {
                manager->trace(node);
                return;
            }
            if (!sockets) return;
            if (!isTlmSocket(node) && asTlmTracer(node) == nullptr) return;
            manager->trace(node);
            descriptors << node->getDescriptor();
            session->doAdditionalTraces(node);
        }
    } collector;
    collector.session = live;
    collector.manager = traceManager;
    collector.channels = allPrimChannels;
    collector.sockets = allSockets;
    collector.descriptors.makeEmptyList();
    root->traverseHierarchy(collector);

    acquireToAnalysisIfAccelerated(live, collector.descriptors);
}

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
    const char* disable = std::getenv("V2_DISABLE_AUTOMATIC_TRACE_FOR_POWER");
    if (disable != nullptr && disable[0] == '1') return;
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    Introspection* introspection = live->getIntrospection();
    MasterTraceManager* traceManager = live->getTraceManager();
    if (introspection == nullptr || traceManager == nullptr) return;
    design::DesignMemory* memory = introspection->getDesignMemory();
    if (memory == nullptr) return;
    _jyx_telva_utl::Local<bool> listsAlone(MasterTraceManager::dontUpdateTraceLists, true);

    // Summed attributes for the named ones: INSTANCE.ATTRIBUTE.
    int count = attributePaths.isNull() ? 0 : attributePaths.getElementCount();
    for (int i = 0; i < count; ++i) {
        std::string path = attributePaths.getElement(i).getString("");
        std::string::size_type dot = path.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == path.size()) continue;
        auto* node = dynamic_cast<const DesignNodeHandle*>(
            introspection->getHandleByVisibleName(String(path.substr(0, dot).c_str())));
        if (node == nullptr) continue;
        // The children first: made after the new element, they would show it
        // a second time.
        node->hasHandleChildren();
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
            if (!attribute->isPowerAttribute() && !attribute->isBusContentionAttribute() &&
                !(hitMissRatio && attribute->isCacheHitMissRatioAttribute()))
                return;
            manager->trace(attribute);
            descriptors << attribute->getDescriptor();
        }
    } collector;
    collector.manager = traceManager;
    collector.hitMissRatio = Interfaces::getIntegerFromModel<Interfaces::BooleanVariableModel>(
                                 live->getDocument(), Interfaces::TraceHitMisRatio) != 0;
    collector.descriptors.makeEmptyList();
    introspection->getDesignRoot()->traverseHierarchy(collector);

    acquireToAnalysisIfAccelerated(live, collector.descriptors);
}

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
        if (std::strcmp(path, "all_signals") == 0) {
            traceAllPrimChannelsAllSockets(true, false);
        } else if (std::strcmp(path, "all_sockets") == 0) {
            traceAllPrimChannelsAllSockets(false, true);
        } else if (const Handle* handle = introspection->getHandleByVisibleName(String(path))) {
            if (MasterTraceManager* traceManager = live->getTraceManager())
                traceManager->trace(handle);
        } else {
            missing << path << "\n";
            anyMissing = true;
        }
    }
    if (anyMissing) throwMissingPaths(missing);
}

void TraceModel::restoreTraces(bool historic) {
    SimulationSession* live = session;
    if (live == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    typedef Interfaces I;
    Introspection* introspection = live->getIntrospection();
    _jyx_telva_document::Document* document = live->getDocument();
    if (introspection == nullptr || document == nullptr || live->getTraceManager() == nullptr)
        return;
    ObjRef<MasterTraceManager> manager(live->getTraceManager());

    // A copy: tracing enters TraceList again while it is walked.
    auto membersOf =
        [document](
            const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::StorableTclObjectSet>& id) {
            auto* set = document->getModel(id);
            TclObject members;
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
            if (handle != nullptr && handle->isAnalyzable()) analyzable << descriptor;
        } catch (Exception*) {
            // One descriptor that fails does not stop the others.
        }
    }
    if (live->getIsElaborated()) acquireToAnalysisIfAccelerated(live, analyzable);

    TclObject bindings = membersOf(historic ? I::HistoricTraceBindingsList : I::TraceBindingsList);
    count = bindings.isNull() ? 0 : bindings.getElementCount();
    for (int i = 0; i < count; ++i) {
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
    Introspection* introspection = live->getIntrospection();
    if (introspection == nullptr) return;
    const systemc::DesignRootHandle* root = introspection->getDesignRoot();
    if (root == nullptr) return;

    struct Pairs : design::ElementCollector {
        Introspection* introspection;
        bool collect(const design::DesignElementPointer& pair) override {
            introspection->addSocketPair(pair);
            return true;
        }
    };
    struct Collector : DesignNodeOutIterator {
        Introspection* introspection;
        void push(const DesignNodeHandle* node) override {
            if (isTlmSocket(node)) {
                Pairs pairs;
                pairs.introspection = introspection;
                node->getDesignElement().getTLMSocketPairs(pairs);
            } else if (const systemc::ModuleHandle* tracer = asTlmTracer(node)) {
                introspection->addTelvaTlmTracerByScInterface(tracer);
                introspection->addSocketPair(tracer->getDesignElement());
            }
        }
    } collector;
    collector.introspection = introspection;
    root->traverseHierarchy(collector);
    root->createSocketPairs();
}

void TraceModel::defineHierachicalPathsDescriptorsOrCodeExpressions(const TclObject& paths,
                                                                    TclObject& descriptors,
                                                                    TclObject& codeExpressions,
                                                                    bool strict) {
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
            codeExpressions << path;
        } else {
            missing << path.getString("") << "\n";
            anyMissing = true;
        }
    }
    if (anyMissing) throwMissingPaths(missing);
}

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

String TraceModel::getDescriptorCorrectedVisibleNameFromLogicalPath(const TclObject& treePath) {
    int count = treePath.isNull() ? 0 : treePath.getElementCount();
    auto nameAt = [&treePath](int index) {
        return std::string(treePath.getElement(index).getElement(0).getString(""));
    };
    for (int i = 1; i - 1 < count; ++i) {
        if (i + 2 >= count) break;
        if (!isBulkFolderKey(treePath.getElement(i - 1), "Ports") ||
            !isBulkFolderKey(treePath.getElement(i + 1), "Fields"))
            continue;
        std::string port = nameAt(i);
        std::string field = nameAt(i + 2);
        if (beginsWith(field, port)) continue;
        std::string::size_type dot = field.rfind('.');
        if (dot == std::string::npos) continue;
        std::string stem = field.substr(0, dot);
        std::string last = nameAt(count - 1);
        if (beginsWith(last, stem)) return String((port + last.substr(stem.size())).c_str());
    }
    return String();
}

TclObject TraceModel::logData(const TclObject& arguments) {
    if (!arguments.isNull() && arguments.getElementCount() > 0) {
        traceHierachicalPaths(arguments);
        return TclObject();
    }
    return TclObject(getListOfAllTracedData().c_str());
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
