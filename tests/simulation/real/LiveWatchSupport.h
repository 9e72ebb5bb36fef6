// Shared by the live watch tests: the session's own design and types
// databases (written by the debugger side at the elaboration stop and loaded
// by the session's post-elaboration), and watches asked through the document's watch
// model and answered by the evaluator inside the real debugger.
#ifndef TESTS_SIMULATION_REAL_LIVEWATCHSUPPORT_H
#define TESTS_SIMULATION_REAL_LIVEWATCHSUPPORT_H

#include <string>
#include <vector>

#include "afs/Handle.h"
#include "design/DesignMemory.h"
#include "simulation/SessionFiles.h"
#include "simulation/WatcherModel.h"
#include "simulation/real/StartLifeSupport.h"
#include "support/ScopedEnv.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "types/TypesData.h"
#include "types/TypesDataLoader.h"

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

// The tools a recorded run reaches through the environment, for as long as
// it lives: the design and types-database tools of its elaboration stop,
// the program's recorder, the installation and the session's converter.
struct RecordingTools {
    RecordingTools(const char* designTool, const char* typesTool, const char* recorder,
                   const char* converter)
        : design("V2_DESIGN_TOOL", designTool),
          types("V2_TYPES_DB", typesTool),
          recording("V2_RECORDER", recorder),
          root("V2_INSTALLATION_ROOT", (project_test::sourceDir() + "/v2home").c_str()),
          conversion("V2_CONVERTER_PROGRAM", converter) {}
    testsupport::ScopedEnv design, types, recording, root, conversion;
};

class LiveWatchTest : public StartLifeTest {
  protected:
    // The start environment `pairs` with the session's own databases named
    // as the session's start names them (V2SimulationDesignFile,
    // V2SimulationTypesDataFile); the document's program is `executable`.
    TclObject withSessionDatabases(Document* document, const std::string& executable,
                                   TclObject pairs) {
        set(document, SimInterfaces::Executable, executable.c_str());
        SimulationSession* session = sessionOf(document);
        pairs << "V2SimulationDesignFile" << getDesignMemoryFileName(session)
              << "V2SimulationTypesDataFile" << getSimulationTypesDataFilePath(session);
        return pairs;
    }

    // Waits until the session's post-elaboration has loaded the run's
    // design: elaborated, its own design database open with its objects
    // typed by its own types database, the one the debugger side opened;
    // false when that does not come. Keeps the types in runTypes.
    bool sessionLoadedDesign(Document* document, int wait = kWait) {
        SimulationSession* session = sessionOf(document);
        auto loaded = [&] {
            discharge();
            _jyx_telva_v2::systemc::Introspection* introspection = session->getIntrospection();
            return session->getIsElaborated() && introspection != nullptr &&
                   session->getTypesDataHolder() != nullptr &&
                   session->getTypesDataHolder()->getTypesData() != nullptr &&
                   introspection->getDesignMemory()->getTypesData() ==
                       session->getTypesDataHolder()->getTypesData();
        };
        if (!gdb_test::waitUntil(loaded, wait)) return false;
        // What the debugger side wrote and opened is the session's own file.
        TclObject open = listOf({"open", getDesignMemoryFileName(session).c_str()});
        if (text(gdbOf(document)->call_ex(listOf({"::gdb::intro::status"}), true)) != text(open))
            return false;
        runTypes = session->getTypesDataHolder()->getTypesData();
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
