// Plain forms of two session operations that the document builder and the
// status notifier call: SimulationSession::load and collectProcessList.
// Both are weak definitions: the full ones (with the design and types
// databases of a run, and the current process) replace them at link time.
//
//   load                reads back every stored object but the design
//                       holder ("IntrospectionHolder")
//   collectProcessList  appends the threads of the run's design; nothing
//                       without a design
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "simulation/SimulationSession.h"
#include "utl/Collector.h"

namespace _jyx_telva_v2 {
namespace simulation {

namespace {

// Accepts every name but the design holder's.
class AllButIntrospectionHolder : public _jyx_telva_utl::Filter<_jyx_telva_utl::String> {
  public:
    bool isOk(const _jyx_telva_utl::String& name) const override {
        return !(name == "IntrospectionHolder");
    }
};

}  // namespace

__attribute__((weak)) void SimulationSession::load() {
    Document* owner = getDocument();
    if (owner == nullptr) return;
    AllButIntrospectionHolder filter;
    owner->loadAllNamedObjects(&filter);
}

__attribute__((weak)) void SimulationSession::collectProcessList(TclObject& list) {
    design::DesignMemory* memory = getDesignMemory();
    if (memory == nullptr) return;
    TclObject threads = memory->getThreadPaths();
    for (int i = 0; i < threads.getElementCount(); ++i) list << threads.getElement(i);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
