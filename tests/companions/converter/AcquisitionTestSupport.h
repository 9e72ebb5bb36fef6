// What the acquisition tests share: a converter test (the stand-in
// converter logging every add_tracks) with the stand-in viewer (started
// through the installation's jre/bin/java, logging every request), the main
// document's TraceMode, AcquireMode and AccelerateAnalysis, and a simulation
// document over a design made from a description, its socket pairs made as
// the run's elaboration makes them.
#ifndef TESTS_COMPANIONS_CONVERTER_ACQUISITIONTESTSUPPORT_H
#define TESTS_COMPANIONS_CONVERTER_ACQUISITIONTESTSUPPORT_H

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis_interface/AnalysisInterface.h"
#include "companions/converter/ConverterTestSupport.h"
#include "companions/wave/WaveConnection.h"
#include "companions/wave/WaveInterface.h"
#include "design/DesignMemory.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "simulation/ConversionModel.h"
#include "support/ScopedEnv.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/PortHandle.h"
#include "systemc/SocketPairHandle.h"
#include "systemc/acquire/AcquireManager.h"
#include "types/build/TypesBuilder.h"
#include "utl/Exception.h"

namespace simulation_test {

using _jyx_telva_document::tcl::StringVariableModel;
using _jyx_telva_v2::simulation::ConverterClient;
using _jyx_telva_v2::simulation::ConverterClientListener;
using _jyx_telva_v2::systemc::Handle;
using _jyx_telva_v2::systemc::Introspection;
using _jyx_telva_v2::systemc::TLMSocketPairHandle;
typedef _jyx_telva_v2::Interfaces MainInterfaces;
namespace analysis_interface = _jyx_telva_v2::analysis_interface;

// Turns null into the text "<null>" before c_str() is asked for, so an expectation can tell a null
// String from an empty one.
inline std::string str(const String& value) { return value.isNull() ? "<null>" : value.c_str(); }

constexpr char kClass[] = "COM/owz/wfe/sim/SignalDescription";
// A JVM method descriptor. The constant is named after its parameter count: two strings, the
// object value, two strings, two ints and two strings make nine, and V means the method returns
// nothing.
constexpr char kNine[] =
    "(Ljava/lang/String;Ljava/lang/String;LCOM/owz/Quorvidel/csc/CscIO$CscObjectValue;"
    "Ljava/lang/String;Ljava/lang/String;IILjava/lang/String;Ljava/lang/String;)V";
// The same descriptor cut down to five parameters: the two ints and the last two strings are gone.
constexpr char kFive[] =
    "(Ljava/lang/String;Ljava/lang/String;LCOM/owz/Quorvidel/csc/CscIO$CscObjectValue;"
    "Ljava/lang/String;Ljava/lang/String;)V";

// cpu and mem on pair p1 (no signal-protocol attribute on either side; a
// socket attribute on cpu's socket);
// dma and io on pair p2, io's socket with a signal-protocol attribute; a
// power attribute under a module named "T"; a plain attribute of cpu; a
// TLM tracer.
constexpr char kDesign[] =
    "design D separator .\n"
    "module top top\n"
    "module top.cpu cpu parent top\n"
    "isocket top.cpu.isock isock parent top.cpu pairs p1 attr top.cpu.isock.rd\n"
    "attribute top.cpu.isock.rd x%last_ReadData parent top.cpu.isock sub 2 dtype i data 0x1020\n"
    "attribute top.cpu.load load parent top.cpu dtype i data 0x1000\n"
    "module top.mem mem parent top\n"
    "tsocket top.mem.tsock tsock parent top.mem pairs p1\n"
    "module top.dma dma parent top\n"
    "isocket top.dma.is is parent top.dma pairs p2\n"
    "module top.io io parent top\n"
    "tsocket top.io.ts ts parent top.io pairs p2 attr top.io.ts.wd\n"
    "attribute top.io.ts.wd x%last_WriteData parent top.io.ts sub 6 bits 8 dtype i data 0x1008\n"
    "module top.T T parent top\n"
    "attribute top.T.power overall_power parent top.T dtype i data 0x1010\n"
    "module top.tr tr parent top sub 2\n"
    "pair p1 initiator top.cpu.isock target top.mem.tsock\n"
    "pair p2 initiator top.dma.is target top.io.ts\n";

// The names the analysis windows were told of, per event.
class TracksWatcher : public analysis_interface::AnalysisInterfaceListener {
  public:
    // Stores the whole track list of one event as one text, so names.size() is the number of
    // events heard, not of tracks. The using-declaration below keeps the inherited overloads of
    // fire visible, which this override would otherwise hide.
    void fire(const analysis_interface::AnalysisTracksAddedEvent& event) override {
        names.push_back(text(event.tracks));
    }
    using analysis_interface::AnalysisInterfaceListener::fire;
    std::vector<std::string> names;
};

// SetUp prepares the environment, the types and the main document's variables, but no simulation.
// A test calls designed() first: it sets session and introspection, which node(), the lookups
// built on it and trackConverter() dereference without a check.
class AcquisitionTest : public ConverterTest {
  protected:
    void SetUp() override {
        // The base goes first because the lines below use what it provides: dir for the log's path
        // and main for the three variables.
        ConverterTest::SetUp();
        // Held by pointer rather than as a local, so that the setting lasts through the test body
        // and TearDown chooses the moment it ends.
        viewerRoot.reset(new testsupport::ScopedEnv(
            "V2_INSTALLATION_ROOT", (project_test::sourceDir() + "/v2home").c_str()));
        viewerLog = dir.path("viewer.log");
        viewerLogEnv.reset(new testsupport::ScopedEnv("V2_WAVE_VIEWER_LOG", viewerLog.c_str()));
        types.objectFile("/build/a.out");
        // The attributes of kDesign that have a type name it as "dtype i", so the builtin is
        // registered under the key "i", with a size of 4 bytes. designed() hands the finished type
        // data to the design.
        types.builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
        mainVariable(MainInterfaces::TraceMode, "TraceMode", "trace_socket_with_data_and_phase");
        mainVariable(MainInterfaces::AcquireMode, "AcquireMode", "acquire_only");
        mainVariable(MainInterfaces::AccelerateAnalysis, "AccelerateAnalysis", "0");
    }
    void TearDown() override {
        // The viewer is stopped while both environment settings still hold. They are then dropped
        // in the reverse order of SetUp, after the base has torn down.
        stopViewer();
        ConverterTest::TearDown();
        viewerLogEnv.reset();
        viewerRoot.reset();
    }

    // A string variable of the main document (made anew).
    void mainVariable(const _jyx_telva_object::InterfaceID& id, const char* name,
                      const char* value) {
        // The Tcl variable gets a prefix of its own, so "TraceMode" is kept in
        // ::acquisition_test_TraceMode and cannot collide with a global named TraceMode.
        std::string variable = std::string("::acquisition_test_") + name;
        main->addModel(id, new StringVariableModel(String(variable.c_str()), value));
    }
    // Writes through the model registered under id, so the id must be one that mainVariable() has
    // set up.
    void setMain(const _jyx_telva_object::InterfaceID& id, const char* value) {
        MainInterfaces::setStringToModel(main, id, value);
    }
    std::string mainText(const _jyx_telva_object::InterfaceID& id) {
        return MainInterfaces::getStringFromModel(main, id).c_str();
    }

    // A simulation document with the design loaded and its socket pairs
    // made, as the run's elaboration leaves them.
    Document* designed() {
        // Follows a run's order: write the design to a file, give the file to the document's
        // holder, fetch the introspection, add the types, register the pairs, then create them.
        Document* document = makeSimulation();
        session = sessionOf(document);
        std::string file = dir.path("design.dgn");
        // The holder takes a file name, not a design in memory, so the described design is written
        // to disk first.
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory = systemc_test::fromDescription(kDesign);
        memory->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        // Google Test's ASSERT macros return without a value and do not compile in a function that
        // returns a pointer. Hence EXPECT followed by an explicit check here and for the
        // introspection below.
        EXPECT_NE(holder, nullptr);
        if (holder != nullptr) holder->setDesignFile(String(file.c_str()));
        // Asked for after the design file is set, since it is to describe that design.
        introspection = session->getIntrospection();
        EXPECT_NE(introspection, nullptr);
        if (introspection == nullptr) return document;
        introspection->getDesignMemory()->setTypesData(types.data());
        // These are the target ends of p1 and p2. Walking one end of each pair registers it once;
        // the initiator sockets top.cpu.isock and top.dma.is would lead to the same two pairs
        // again.
        for (const char* socket : {"top.mem.tsock", "top.io.ts"}) {
            // Gathers the elements first, so that addSocketPair() runs after the walk over the
            // socket's pairs has ended.
            struct All : _jyx_telva_v2::design::ElementCollector {
                std::vector<_jyx_telva_v2::design::DesignElementPointer> list;
                bool collect(const _jyx_telva_v2::design::DesignElementPointer& e) override {
                    list.push_back(e);
                    return true;
                }
            } pairs;
            node(socket)->getDesignElement().getTLMSocketPairs(pairs);
            for (const auto& pair : pairs.list) introspection->addSocketPair(pair);
        }
        // The tracer belongs to no pair line of the design, so its own element is registered
        // directly.
        introspection->addSocketPair(node("top.tr")->getDesignElement());
        // Comes last, when both pairs and the tracer have been registered.
        introspection->getDesignRoot()->createSocketPairs();
        return document;
    }

    const _jyx_telva_v2::systemc::DesignNodeHandle* node(const char* path) {
        return introspection->getDesignNodeBySystemCPath(String(path));
    }
    // The name is the child's short one: path top.cpu with name load finds the attribute
    // top.cpu.load. The path must exist in the design, because the node is used unchecked.
    const Handle* attributeOf(const char* path, const char* name) {
        return node(path)->getHandleChild(String(name));
    }
    // Works from the initiator side. For top.cpu.isock it gives the handle of p1; for a target
    // socket such as top.io.ts the first cast fails, pair stays null and so does the result.
    const TLMSocketPairHandle* pairOf(const char* socket) {
        const Handle* pair = nullptr;
        if (auto* i =
                dynamic_cast<const _jyx_telva_v2::systemc::TLMInitiatorSocketHandle*>(node(socket)))
            pair = i->getFirstSocketPairHandle();
        return dynamic_cast<const TLMSocketPairHandle*>(pair);
    }
    static TclObject item(std::initializer_list<TclObject> fields) { return listOf(fields); }
    // Names one pipeline entry of a socket by adding an element to its descriptor: index 2 adds
    // "@2".
    static TclObject pipeline(const Handle* socket, int index) {
        TclObject descriptor = socket->getDescriptor();
        descriptor << ("@" + std::to_string(index)).c_str();
        return descriptor;
    }
    // The serialized value the acquire manager builds now.
    static std::string valueOf(_jyx_telva_v2::csc::CscObjectValue* value) {
        // Takes ownership: the value is deleted on return, after its text has been built, so a
        // caller must not use the pointer again. Null gives "none".
        std::unique_ptr<_jyx_telva_v2::csc::CscObjectValue> hold(value);
        return value == nullptr ? "none" : text(value->serialize());
    }
    // The converter's add_tracks lines, without the environment line.
    std::vector<std::string> addTracks() {
        // Reads the log anew, so the result covers the whole test so far, not just what came since
        // the last call. The 11 characters compared include the space after the command.
        std::vector<std::string> lines;
        for (const std::string& line : logLines())
            if (line.compare(0, 11, "add_tracks ") == 0) lines.push_back(line);
        return lines;
    }
    // Notes the converter once it runs.
    void trackConverter() {
        ConverterClient* client =
            _jyx_telva_v2::simulation::ConversionModel::of(session)->getClient();
        // Does nothing while no converter runs, and nothing once one is noted, so it can be called
        // repeatedly without listing a process twice. A converter started later in the same test
        // has to be tracked separately.
        if (client != nullptr && client->getConnection()->isValid() && converters.empty())
            track(client);
    }
    // The viewer's requests with `method`, as logged.
    std::vector<std::string> viewerRequests(const std::string& method) {
        // The method is searched with a space on both sides, so "add" does not match a request for
        // "add_tracks". The space that ends "request " serves as the left one.
        std::vector<std::string> found;
        for (const std::string& line : gdb_test::readLines(viewerLog))
            if (line.compare(0, 8, "request ") == 0 &&
                line.find(" " + method + " ") != std::string::npos)
                found.push_back(line);
        return found;
    }

    _jyx_telva_v2::types::build::TypesBuilder types;
    // Both pointers stay null until designed() has run.
    SimulationSession* session = nullptr;
    Introspection* introspection = nullptr;
    std::unique_ptr<testsupport::ScopedEnv> viewerRoot;
    std::unique_ptr<testsupport::ScopedEnv> viewerLogEnv;
    std::string viewerLog;
};

}  // namespace simulation_test

#endif  // TESTS_COMPANIONS_CONVERTER_ACQUISITIONTESTSUPPORT_H
