// Opening a run's simulation directory and loading its two databases (see
// SimulationSession.h).
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "project/DesignTop.h"
#include "simulation/SessionViewOptions.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceModel.h"
#include "systemc/Introspection.h"
#include "types/TypesDataLoader.h"
#include "utl/Collector.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_utl::String;

namespace {

const char kIntrospectionHolderName[] = "IntrospectionHolder";

// Every named object but the design namespace's, which is loaded once the
// design itself is.
class AllButIntrospectionHolder : public _jyx_telva_utl::Filter<String> {
  public:
    bool isOk(const String& name) const override { return !(name == kIntrospectionHolderName); }
};

}  // namespace

void SimulationSession::loadTypesData() {
    if (types::TypesDataHolder* holder = getTypesDataHolder())
        holder->attach(getSimulationTypesDataFilePath());
}

void SimulationSession::loadDesignData() {
    loadTypesData();
    top::Top* top = getTop();
    if (top == nullptr) return;
    top->setDesignFile(getDesignMemoryFileName());
    systemc::Introspection* introspection = top->getIntrospection();
    design::DesignMemory* memory =
        introspection != nullptr ? introspection->getDesignMemory() : nullptr;
    if (memory != nullptr) memory->setTypesData(getTypesData());
}

void SimulationSession::load() {
    Document* owner = getDocument();
    if (owner == nullptr) return;
    _jyx_telva_object::ObjRef<Document> keep(owner);
    AllButIntrospectionHolder filter;
    owner->loadAllNamedObjects(&filter);
    loadDesignData();
    top::Top* top = getTop();
    if (top == nullptr || top->getIntrospection() == nullptr) return;
    owner->loadNamedObject(String(kIntrospectionHolderName));
    reloadViewOptions(this);
    if (TraceModel* traces = TraceModel::of(this)) {
        _jyx_telva_object::ObjRef<TraceModel> keep(traces);
        traces->extractSocketPairs();
        traces->restoreTraces(true);
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
