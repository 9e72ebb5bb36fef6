// Opening a run's simulation directory and loading its two databases (see
// SessionLoading.h).
#include "simulation/SessionLoading.h"

#include "design/DesignMemory.h"
#include "document/Document.h"
#include "project/DesignTop.h"
#include "simulation/KeptModel.h"
#include "simulation/SessionFiles.h"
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

// Fills a session from its simulation directory in two passes around the design. The document's
// saved objects come first, then the types and design databases, and only then the object named
// here, the view options and the traces, which wait for the introspection. Each function returns
// quietly when the session, document or design it needs is missing.
const char kIntrospectionHolderName[] = "IntrospectionHolder";

// Every named object but the design namespace's, which is loaded once the
// design itself is.
class AllButIntrospectionHolder : public _jyx_telva_utl::Filter<String> {
  public:
    bool isOk(const String& name) const override { return !(name == kIntrospectionHolderName); }
};

}  // namespace

void loadTypesData(SimulationSession* session) {
    if (session == nullptr) return;
    if (types::TypesDataHolder* holder = session->getTypesDataHolder())
        holder->attach(getSimulationTypesDataFilePath(session));
}

void loadDesignData(SimulationSession* session) {
    if (session == nullptr) return;
    // The types file is attached first, because the design memory is handed the holder's types
    // data below.
    loadTypesData(session);
    top::Top* top = session->getTop();
    if (top == nullptr) return;
    top->setDesignFile(getDesignMemoryFileName(session));
    systemc::Introspection* introspection = top->getIntrospection();
    design::DesignMemory* memory =
        introspection != nullptr ? introspection->getDesignMemory() : nullptr;
    types::TypesDataHolder* typesHolder = session->getTypesDataHolder();
    // Without a types holder the memory is given null, so that it does not keep types set earlier.
    if (memory != nullptr)
        memory->setTypesData(typesHolder != nullptr ? typesHolder->getTypesData() : nullptr);
}

void loadSimulationDirectory(SimulationSession* session) {
    Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) return;
    _jyx_telva_object::ObjRef<Document> keep(owner);
    AllButIntrospectionHolder filter;
    owner->loadAllNamedObjects(&filter);
    loadDesignData(session);
    top::Top* top = session->getTop();
    // Without a design the load ends here: the objects of the first pass stay loaded, while view
    // options and traces are left as they are.
    if (top == nullptr || top->getIntrospection() == nullptr) return;
    owner->loadNamedObject(String(kIntrospectionHolderName));
    reloadViewOptions(session);
    if (auto traces = keptModel<TraceModel>(session)) {
        traces->extractSocketPairs();
        traces->restoreTraces(true);
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
