// Shared by the live watch tests: the run's design database (written by the
// debugger side at the elaboration stop) loaded on the program's side with
// the run's types database, and watches asked through the document's watch
// model and answered by the evaluator inside the real debugger.
#ifndef TESTS_SIMULATION_REAL_LIVEWATCHSUPPORT_H
#define TESTS_SIMULATION_REAL_LIVEWATCHSUPPORT_H

#include <string>
#include <vector>

#include "afs/Handle.h"
#include "simulation/WatcherModel.h"
#include "simulation/real/StartLifeSupport.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "types/TypesData.h"

namespace simulation_test {

// A request that keeps its value and counts the answers.
class KeptWatch : public _jyx_telva_v2::simulation::WatcherModel::WatchRequest {
  public:
    explicit KeptWatch(char letter) { radix = letter; }
    void valueReady() override { ++ready; }
    void valueMissing() override { ++missing; }
    std::string value() const { return result.isNull() ? "<none>" : result.c_str(); }
    int ready = 0;
    int missing = 0;
};

class LiveWatchTest : public StartLifeTest {
  protected:
    // Loads the design database `design` into the document's holder, its
    // objects typed by the types database `types`, with the design's TLM
    // socket pairs; false when either cannot be read.
    bool loadRunDesign(Document* document, const std::string& design, const std::string& types) {
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        if (holder == nullptr) return false;
        holder->setDesignFile(String(design.c_str()));
        _jyx_telva_v2::systemc::Introspection* introspection = holder->getIntrospection();
        if (introspection == nullptr) return false;
        runTypes = _jyx_telva_v2::types::TypesData::read(types.c_str());
        if (runTypes == nullptr) return false;
        introspection->getDesignMemory()->setTypesData(runTypes);
        // The TLM socket pairs, as after elaboration.
        sessionOf(document)->extractSocketPairs();
        return true;
    }

    // The descriptor of the object shown as `name`; "" when none.
    static std::string descriptorOf(Document* document, const char* name) {
        auto* introspection = sessionOf(document)->getIntrospection();
        if (introspection == nullptr) return "";
        const auto* handle = introspection->getHandleByVisibleName(String(name));
        return handle != nullptr ? text(handle->getDescriptor()) : "";
    }

    // Asks the watch model for every descriptor in one pass (radix
    // `letter`) and waits for the answers; the requests, in order.
    std::vector<ObjRef<KeptWatch>> watchAll(Document* document,
                                            const std::vector<std::string>& descriptors,
                                            char letter, int wait = kWait) {
        auto* model = document->getModel(_jyx_telva_v2::simulation::WatcherModel::ID);
        std::vector<ObjRef<KeptWatch>> requests;
        if (model == nullptr) return requests;
        for (const std::string& descriptor : descriptors) {
            requests.emplace_back(new KeptWatch(letter));
            model->addRequest(descriptor.c_str(), requests.back());
        }
        gdb_test::waitUntil(
            [&] {
                discharge();
                for (const auto& request : requests)
                    if (request->ready + request->missing == 0) return false;
                return true;
            },
            wait);
        return requests;
    }

    ObjRef<_jyx_telva_v2::types::TypesData> runTypes;
};

}  // namespace simulation_test

#endif  // TESTS_SIMULATION_REAL_LIVEWATCHSUPPORT_H
