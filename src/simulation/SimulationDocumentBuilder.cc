// The builder of simulation documents (see SimulationDocumentBuilder.h).
#include "simulation/SimulationDocumentBuilder.h"

#include <cstdlib>

#include "document/RecordReplay.h"
#include "document/tcl/DocumentBuilder.h"
#include "project/Project.h"
#include "shell/Shell.h"
#include "simulation/DebuggerLinks.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionLoading.h"
#include "simulation/SimulationCommands.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationSession.h"
#include "simulation/TclAPINotifier.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {
namespace builder {

using _jyx_telva_document::Document;
using _jyx_telva_document::RecordReplay;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// A new simulation document, its creation recorded for replay, with its
// Tcl namespace.
Document* newSimulationDocument() {
    return Document::recordDocumentCreation(
        new Document(Interfaces::DocumentTypeSimulation, "DocumentTypeSimulation"));
}

// Without a runner the settings still ask for the builder's InternalGdbRunner, so a null `runner`
// gives a debugger session that starts nothing and waits 0, instead of one with no application
// runner. The plain `runner` and `debuggerTimeout` keep their defaults, as `gdbRunner` stands for
// them.
SimulationDocumentSettings settingsOf(const String& directory, GdbRunner* runner,
                                      bool postSimulation) {
    SimulationDocumentSettings settings;
    settings.directory = directory;
    settings.postSimulationMode = postSimulation;
    settings.gdbRunner = runner;
    settings.runnerFromGdbRunner = true;
    return settings;
}

// A null string is passed on as "", so the shell is never handed a null pointer. The result
// depends on the process's current directory at the time of the call.
String absoluteOf(const String& directory) {
    return _jyx_telva_shell::Shell::getAbsolutePath(directory.isNull() ? "" : directory.c_str());
}

// Runs the build of `builder`: with the main document as parent; the
// document, or null when it was destroyed on the way.
Document* buildWith(SimulationDocumentBuilder& builder) {
    // The strong reference keeps the object valid across doBuild, which runs Tcl and may destroy
    // the document; without it the isDestroying test could read freed memory. The reference ends
    // at the return, so the caller receives a plain pointer and must take its own reference before
    // the next finalization pass.
    _jyx_telva_object::ObjRef<Document> document(builder.getDocument());
    if (document == nullptr) return nullptr;
    builder.doBuild(Document::getMainDocument());
    if (document->isDestroying()) return nullptr;
    return document;
}

}  // namespace

// ---- InternalGdbRunner -----------------------------------------------------------------

SimulationDocumentBuilder::InternalGdbRunner::InternalGdbRunner(Document* document,
                                                                GdbRunner* runner)
    : document(document), runner(runner) {}

SimulationDocumentBuilder::InternalGdbRunner::~InternalGdbRunner() {}

void SimulationDocumentBuilder::InternalGdbRunner::run() {
    // The target is read once into a local, so the test and the call use the same document. With
    // either the document or the runner missing, the run ends quietly and nothing is started.
    Document* target = document;
    if (target == nullptr || runner == nullptr) return;
    runner->run(target);
}

// Called from the base while it makes the debugger session. A null `gdbRunner` is accepted, since
// run() tests for it later.
_jyx_telva_tcl::net::ApplicationRunner* SimulationDocumentBuilder::makeInternalGdbRunner(
    GdbRunner* gdbRunner) {
    return new InternalGdbRunner(getDocument(), gdbRunner);
}

// ---- The builder -----------------------------------------------------------------------

SimulationDocumentBuilder::SimulationDocumentBuilder(const String& directory, GdbRunner* runner,
                                                     bool first, bool postSimulation)
    : SimulationDocumentBase(newSimulationDocument(),
                             settingsOf(directory, runner, postSimulation)),
      runner(runner),
      absoluteDirectory(absoluteOf(directory)),
      first(first),
      postSimulation(postSimulation) {
    // The storage place is set here, ahead of doBuild, because the variables made there get store
    // links that write to it. With the prefix, the stored object TraceList goes to the file
    // JYX_TELVA_SIM_TraceList in the absolute directory.
    if (Document* document = getDocument()) {
        document->storeDirectory = absoluteDirectory;
        document->storePrefix = String(SimulationSession::simulationStoragePrefix);
        buildDocumentWorkspace();
    }
}

// Takes the settings unchanged, so `runnerFromGdbRunner` stays as the caller chose it, unlike the
// other constructor, which sets it to true. `first` is fixed to true here.
SimulationDocumentBuilder::SimulationDocumentBuilder(const SimulationDocumentSettings& settings)
    : SimulationDocumentBase(newSimulationDocument(), settings),
      runner(settings.gdbRunner),
      absoluteDirectory(absoluteOf(settings.directory)),
      first(true),
      postSimulation(settings.postSimulationMode) {
    if (Document* document = getDocument()) {
        document->storeDirectory = absoluteDirectory;
        document->storePrefix = String(SimulationSession::simulationStoragePrefix);
        buildDocumentWorkspace();
    }
}

SimulationDocumentBuilder::~SimulationDocumentBuilder() {}

// The parent is the main document on this path; createSimulationDocument calls doBuild itself in
// order to pass a parent of its own.
Document* SimulationDocumentBuilder::build() { return buildWith(*this); }

void SimulationDocumentBuilder::createCommands() {
    DocumentBuilder::createCommands();
    // Tested after the base's step rather than before it, so a document that is gone by then gets
    // no simulation commands. createConstants and createLinks keep the same order.
    if (getDocument() == nullptr) return;
    registerSimulationCommands(*this);
}

void SimulationDocumentBuilder::createConstants() {
    DocumentBuilder::createConstants();
    if (getDocument() == nullptr) return;
    addTclListVariable(SimulationCommandList, "SimulationCommandList", simulationCommandList());
}

void SimulationDocumentBuilder::createLinks() {
    DocumentBuilder::createLinks();
    Document* document = getDocument();
    if (document == nullptr) return;
    createDebuggerLinks(document);
    // It makes itself owned by the document when the document has a
    // session; without one the reference taken here is its only one.
    _jyx_telva_object::ObjRef<TclAPINotifier> notifier(new TclAPINotifier(document));
}

// `parameters` is taken by value because its directory is replaced by the absolute one below; the
// caller's copy stays as it was. The order of the steps matters: build, store the parameters, read
// back the old traces, save, list, register.
Document* SimulationDocumentBuilder::create(SimulationParameters parameters, GdbRunner* runner) {
    // Recording stays off until this object goes out of scope, so it covers the parameter storing
    // and the save as well as the build.
    RecordReplay recordingOff(false);
    // Declared outside the inner block so that the document outlives the builder, which is
    // destroyed at the block's end.
    _jyx_telva_object::ObjRef<Document> document;
    {
        SimulationDocumentBuilder builder(parameters.simulationDirectory, runner, true, false);
        document = builder.build();
        // The session builds its paths under SimulationDirectory: made
        // absolute like the storage directory, so that a later change of the
        // process's directory moves nothing.
        parameters.simulationDirectory = builder.getAbsoluteDirectory();
    }
    if (document == nullptr) return nullptr;
    // This needs the variables that the build has made, and it replaces their table defaults with
    // the caller's values.
    parameters.storeToDocument(document);
    // The traces of the directory's last run, read before this document's
    // save writes its own sets: post-elaboration traces them again.
    if (parameters.restoreLastTracing)
        for (const char* name : {"TraceList", "TraceBindingsList"})
            document->loadNamedObject(String(name));
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    if (session != nullptr) session->save();
    updateSimulationLists(document);
    // Registration comes last because it announces "simulation_opened": whoever reacts to it finds
    // the parameters stored and the lists filled.
    SimulationMap::singleton()->registerSimulation(session);
    return document;
}

// Differs from create in where the values come from: no parameters are stored and nothing is saved
// here; the session's state is read from the directory after the build. `first` and
// `postSimulation` are passed through to the builder.
Document* SimulationDocumentBuilder::load(const String& directory, GdbRunner* runner, bool first,
                                          bool postSimulation) {
    RecordReplay recordingOff(false);
    _jyx_telva_object::ObjRef<Document> document;
    {
        SimulationDocumentBuilder builder(directory, runner, first, postSimulation);
        document = builder.build();
    }
    if (document == nullptr) return nullptr;
    SimulationSession* session = SimulationSession::getSimulationSession(document);
    // Loading follows the build, since it works on the session that the build made, and precedes
    // the registration, so that the announcement finds the loaded state.
    if (session != nullptr) loadSimulationDirectory(session);
    updateSimulationLists(document);
    SimulationMap::singleton()->registerSimulation(session);
    return document;
}

void SimulationDocumentBuilder::updateSimulationLists(Document* document) {
    listSimulationDirectory(document);
}

// ---- The creator -----------------------------------------------------------------------

namespace {

// ::v2::simulation::builder::create OPTIONS TIMEOUT (see the header).
TclObject createSimulation(const TclObject& arguments) {
    // The command takes exactly two elements, the option list and the time-out; both are read
    // before a document is made.
    if (arguments.getElementCount() != 2)
        _jyx_telva_utl::Exception::throwException(String(
            "wrong # args: should be \"::v2::simulation::builder::create options timeout\""));
    TclObject options = arguments.getElement(0);
    long long timeout = arguments.getElement(1).getLongLong_ex();
    // The defaults of a new simulation document, then the options.
    SimulationParameters parameters(nullptr);
    // These values must be set although the document's table has the same defaults, because create
    // writes the parameters over the table's values.
    parameters.stopAfterElaboration = true;
    parameters.littleEndian = true;
    parameters.restoreLastTracing = true;
    parameters.workingDirectory = _jyx_telva_shell::Shell::pwd();
    // getenv gives null for an unset variable, and then the field keeps its initial value. A
    // variable set to nothing still counts as set and gives "".
    if (const char* version = std::getenv("V2_SYSTEMC_VERSION"))
        parameters.systemCVersion = String(version);
    const char* vpPlus = std::getenv("V2_VP_PLUS");
    // Only the first character counts: "1" and "10" switch it on, while "0", "true" and "" leave
    // it off. The null test must come first, as an unset variable has no character to read.
    parameters.vpPlus = vpPlus != nullptr && vpPlus[0] == '1';
    parameters.updateFromCommandLineArguments(options);
    // The reference holds the runner for the whole of create; the time-out reaches the debugger
    // session through it.
    _jyx_telva_object::ObjRef<GdbRunner> runner(new InstallationGdbRunner(timeout));
    Document* document = SimulationDocumentBuilder::create(parameters, runner);
    if (document == nullptr)
        _jyx_telva_utl::Exception::throwException(String("The simulation could not be made."));
    // The script gets the document's ID as the command's result, so the plain pointer is not used
    // beyond this call.
    return TclObject(document->getID());
}

}  // namespace

void SimulationDocumentBuilder::registerCreatorCommand() {
    // Set from the result of createCommand, so a failed registration is tried again at the next
    // call, while a successful one makes later calls return at once.
    static bool registered = false;
    if (registered) return;
    // The command's namespace must exist before the command.
    TclObject::evalString("namespace eval ::v2::simulation::builder {}");
    registered = TclObject::createCommand("::v2::simulation::builder::create",
                                          TclObject::CommandFunction(createSimulation)) != nullptr;
}

}  // namespace builder

// Builds under the caller's `parent` and registers the session, but stores no parameters, reads
// nothing from the directory and saves nothing itself, unlike create and load.
_jyx_telva_document::Document* createSimulationDocument(
    _jyx_telva_document::Document* parent, const SimulationDocumentSettings& settings) {
    // Nothing of the making is a user's action (SimulationDocumentBuilder.h).
    _jyx_telva_document::RecordReplay recordingOff(false);
    builder::SimulationDocumentBuilder builder(settings);
    // Taken before doBuild so that the document can still be asked afterwards whether the build
    // destroyed it; in that case nothing is registered and the caller gets null.
    _jyx_telva_object::ObjRef<_jyx_telva_document::Document> document(builder.getDocument());
    if (document == nullptr) return nullptr;
    builder.doBuild(parent);
    if (document->isDestroying()) return nullptr;
    SimulationMap::singleton()->registerSimulation(
        SimulationSession::getSimulationSession(document));
    return document;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
