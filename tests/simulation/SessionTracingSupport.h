// A simulation document whose design namespace holds TLM sockets with
// socket and signal-protocol attributes, typed by a types database made in
// memory, for the tests of the session's tracing and of the trace and
// acquire commands on handles. No debugger: the trace requests mark the
// handles and fill the trace lists, their lines stay pending.
#ifndef TESTS_SIMULATION_SESSIONTRACINGSUPPORT_H
#define TESTS_SIMULATION_SESSIONTRACINGSUPPORT_H

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/DescriptionSupport.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationTestSupport.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "tcl/Interpreter.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"

namespace simulation_test {

// top.cpu.is, an initiator socket paired with the target socket
// top.mem.ts: both "last_WriteData" record a signal-protocol width; the
// target has two socket attributes and a signal-protocol attribute
// ("last_Sig"). top.dma.js, paired with top.io.us, has a socket attribute
// without width, so neither has an attribute for the signal protocol.
// top.tr is a TLM tracer module with a socket attribute; top.plain a plain
// attribute of top, top.leakage_power a power attribute (both analyzable);
// top.in a port bound to the signal top.sig.
const char kSocketDesign[] =
    "design D separator .\n"
    "module top top\n"
    "prim top.sig sig parent top sub 1 chan 0x100 iface 0x104\n"
    "port top.in in parent top sub 1 bind top.sig\n"
    "attribute top.lp leakage_power parent top dtype i data 0x2000\n"
    "attribute top.x plain parent top dtype i data 0x2004\n"
    "module top.cpu cpu parent top\n"
    "isocket top.cpu.is is parent top.cpu pairs pA attr iw\n"
    "attribute iw s%last_WriteData parent top.cpu.is sub 2 dtype i data 0x3100 bits 8\n"
    "module top.mem mem parent top\n"
    "tsocket top.mem.ts ts parent top.mem bind top.sig pairs pA attr aw attr ar attr sp\n"
    "attribute aw s%last_WriteData parent top.mem.ts sub 2 dtype i data 0x3000 bits 8\n"
    "attribute ar s%last_ReadData parent top.mem.ts sub 2 dtype i data 0x3004\n"
    "attribute sp q%last_Sig parent top.mem.ts sub 6 dtype i data 0x3008 bits 8\n"
    "module top.dma dma parent top\n"
    "isocket top.dma.js js parent top.dma pairs pB attr jw\n"
    "attribute jw s%last_WriteData parent top.dma.js sub 2 dtype i data 0x3200\n"
    "module top.io io parent top\n"
    "tsocket top.io.us us parent top.io pairs pB\n"
    "module top.tr tr parent top sub 2\n"
    "attribute tw s%last_WriteData parent top.tr sub 2 dtype i data 0x3300\n"
    "pair pA initiator top.cpu.is target top.mem.ts\n"
    "pair pB initiator top.dma.js target top.io.us\n";

// The fixture over any simulation test `Base` (the plain one, or the one
// whose converter is the stand-in).
template <class Base>
class SocketDesignTest : public Base {
  protected:
    typedef _jyx_telva_v2::systemc::Handle Handle;

    void SetUp() override {
        Base::SetUp();
        types.reset(new _jyx_telva_v2::types::build::TypesBuilder);
        types->objectFile("/build/a.out");
        types->builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
        bind.reset(new _jyx_telva_v2::types::SetCurrentTypesData(types->data()));
        directory = this->dir.path("run1");
        this->run(("file mkdir {" + directory + "}").c_str());
    }
    void TearDown() override {
        introspection = nullptr;
        Base::TearDown();
        bind.reset();
        types.reset();
    }

    // A simulation document on `where` (the test's "run1" when empty) with
    // the socket design loaded.
    Document* documentWithDesign(const std::string& where = "",
                                 const char* description = kSocketDesign) {
        this->run(("file mkdir {" + (where.empty() ? directory : where) + "}").c_str());
        Document* document = this->makeSimulation(where);
        if (document == nullptr) return nullptr;
        std::string file =
            this->dir.path("design" + std::to_string(this->documents.size()) + ".dgn");
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
            design_test::fromDescription(description);
        memory->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        EXPECT_NE(holder, nullptr);
        if (holder == nullptr) return document;
        holder->setDesignFile(String(file.c_str()));
        introspection = holder->getIntrospection();
        EXPECT_NE(introspection, nullptr);
        if (introspection == nullptr) return document;
        introspection->getDesignMemory()->setTypesData(types->data());
        // The socket pairs, as the post-elaboration step registers them.
        struct Register : _jyx_telva_v2::design::ElementCollector {
            _jyx_telva_v2::systemc::Introspection* introspection;
            bool collect(const _jyx_telva_v2::design::DesignElementPointer& e) override {
                introspection->addSocketPair(e);
                return true;
            }
        } pairs;
        pairs.introspection = introspection;
        for (const char* path : {"top.cpu.is", "top.dma.js"})
            node(path)->getDesignElement().getTLMSocketPairs(pairs);
        introspection->getDesignRoot()->createSocketPairs();
        return document;
    }

    // The design node at a SystemC path.
    const _jyx_telva_v2::systemc::DesignNodeHandle* node(const char* path) {
        return dynamic_cast<const _jyx_telva_v2::systemc::DesignNodeHandle*>(
            introspection->getDesignNodeBySystemCPath(String(path)));
    }
    // The child of the node at `path` named `name`.
    const Handle* child(const char* path, const char* name) {
        return node(path)->getHandleChild(String(name));
    }
    // The SystemC paths of the traced handles.
    std::set<std::string> traced() {
        std::set<std::string> paths;
        for (const Handle* h : introspection->getTracedHandles().snapshot())
            paths.insert(text(h->getSystemCPath()));
        return paths;
    }

    // Evaluates `script` in the session's public interpreter: the result,
    // or "error: " and the message.
    static std::string publicEval(SimulationSession* session, const std::string& script) {
        Tcl_Interp* child = session->getPublicInterpreter()->getTclInterp();
        if (Tcl_EvalEx(child, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK)
            return std::string("error: ") + Tcl_GetStringResult(child);
        return Tcl_GetStringResult(child);
    }

    // The whole transcript of the session ("" when there is none).
    static std::string transcript(SimulationSession* session) {
        std::ifstream in(get_transcript_file_name(session).c_str(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Sets (creating when missing) a string variable of the main document.
    void setMainVariable(const _jyx_telva_object::InterfaceID& id, const char* name,
                         const char* value) {
        auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(this->main->getModel(id));
        if (model == nullptr) {
            model = new _jyx_telva_document::tcl::StringVariableModel(
                String((std::string("::test_") + name).c_str()), value);
            this->main->addModel(id, model);
        }
        model->setValue(TclObject(value));
    }
    void setTraceMode(const char* mode) {
        setMainVariable(_jyx_telva_v2::Interfaces::TraceMode, "TraceMode", mode);
    }

    std::unique_ptr<_jyx_telva_v2::types::build::TypesBuilder> types;
    std::unique_ptr<_jyx_telva_v2::types::SetCurrentTypesData> bind;
    ObjRef<_jyx_telva_v2::systemc::Introspection> introspection;
    std::string directory;
};

typedef SocketDesignTest<SimulationTest> SessionTracingTest;

}  // namespace simulation_test

#endif  // TESTS_SIMULATION_SESSIONTRACINGSUPPORT_H
