// Test entry of the document framework: runs the loader chain, registers the
// ::Document:: commands, adds test-only commands that build documents in C++,
// and runs the script named on the command line.
//
//   v2_document_entry script [argument ...]
//       the Tcl level of the chain (no Tk, no display), the ::Document::
//       commands registered as the framework's level does, BLT's Tcl-only
//       commands initialized
//   v2_document_entry -tk script [argument ...]
//       the whole chain up to the framework's own level
//       (document/tk/Loader.h: Tk, the widget packages, BLT); needs a
//       display. Tk's main loop runs after the script: it must exit.
//
// Test commands (identifiers are document identifiers; names are interface
// names, each bound to one interface identifier for the whole process):
//   test::newDocument TYPE ?PARENTS?   a document of type TYPE (its creation
//                                      recorded), its workspace namespace,
//                                      inheriting from each of PARENTS (a
//                                      list of identifiers; default the main
//                                      document), with a string model
//                                      "LastCommandResult"; kept alive by the
//                                      test; answers its identifier
//   test::release ID                   drops the test's reference
//   test::addVariable ID KIND NAME INITIAL ?BOUNDS...?
//                                      a model of KIND (string, integer,
//                                      bounded LOW HIGH, enum COUNT, boolean,
//                                      long, longlong, double, ldouble);
//                                      answers its variable name
//   test::addCommand ID NAME KIND ?REASON?
//                                      a test command under NAME; KIND is
//                                      echo, disabled (with REASON), failing
//                                      or result (see TestCommand below)
//   test::addHolder ID NAME SUBID      a DocumentHolder of document SUBID
//   test::addPlainModel ID NAME        a model that is no variable model
//   test::deferredLink ID MODEL COMMAND
//                                      runs COMMAND on the document at the
//                                      next discharge after MODEL changes
//   test::recorder start|stop|events   a record/replay listener that keeps
//                                      every event as one list element
//   test::state                        {pendingPairs charged dischargeHolds
//                                      disableRequestsCount recordEnabled
//                                      replayEnabled}
//   test::strongCount ID               the document's strong count
// and those of ModelCommands.cc for the structured, compound and storable
// models, their links and the enable variables, and of BuilderCommands.cc
// for built documents, the standard commands and the busy windows.
#include <tcl.h>

#include <string>
#include <vector>

#include "document/Command.h"
#include "document/Document.h"
#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "document/RecordReplay.h"
#include "document/entry/Entry.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "document/tcl/Variables.h"
#include "document/tk/Loader.h"
#include "loader/Loader.h"
#include "loader/TkLoader.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/HashMap.h"
#include "utl/LocalVariable.h"
#include "utl/OutputStream.h"

// BLT exports its initialization without declaring it.
extern "C" int Blt_Init(Tcl_Interp* interp);

namespace document_entry {

// One interface identifier per name (and per type name), for the process.
const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::BasicModel>& interfaceNamed(
    const std::string& name) {
    typedef _jyx_telva_object::ModelID<_jyx_telva_document::tcl::BasicModel> Identifier;
    static auto* table = new _jyx_telva_utl::StringHashMap<Identifier*>;
    Identifier*& id = (*table)[_jyx_telva_utl::String(name.c_str())];
    if (id == nullptr) id = new Identifier;
    return *id;
}

_jyx_telva_document::Document* documentArgument(const _jyx_telva_tcl::utl::TclObject& arguments,
                                                int index) {
    _jyx_telva_document::Document* document =
        _jyx_telva_document::DocumentManager::singleton()->getDocument(
            arguments.getElement(index).getInteger_ex());
    if (document == nullptr) _jyx_telva_utl::Exception::throwException("no such document");
    return document;
}

std::string word(const _jyx_telva_tcl::utl::TclObject& arguments, int index) {
    return arguments.getElement(index).getString();
}

// The documents the test keeps alive.
std::vector<_jyx_telva_object::ObjRef<_jyx_telva_document::Document>>& keptDocuments() {
    static auto* kept = new std::vector<_jyx_telva_object::ObjRef<_jyx_telva_document::Document>>;
    return *kept;
}

void keepDocument(_jyx_telva_document::Document* document) {
    keptDocuments().emplace_back(document);
}

}  // namespace document_entry

namespace {

using namespace document_entry;
using namespace _jyx_telva_document;
using namespace _jyx_telva_document::tcl;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

// The arguments of the test commands, shared by all of them as a command
// class's arguments are.
LocalVariable<String> textArgument;
LocalVariable<String> nameArgument;
LocalVariable<int> nameAsInteger(-7);
LocalVariable<int> countArgument(0);
LocalVariable<long> sizeArgument(0);
LocalVariable<long long> wideArgument(0);
LocalVariable<double> realArgument(0.0);
LocalVariable<long double> preciseArgument(0.0L);
LocalVariable<TclObject> scriptArgument;

// A test command:
//   echo      evaluates its "script" argument (when bound) at global level,
//             then appends {NAME text .. name .. count .. size .. wide ..
//             real .. precise ..} to ::test::log (an unbound text is "-")
//   disabled  the same, but its enable rule says no (REASON printed)
//   failing   throws an error of two lines, "While testing:" and
//             "the command failed"
//   result    stores its "text" argument into the document's
//             "LastCommandResult"
class TestCommand : public Command {
  public:
    TestCommand(const std::string& name, const std::string& kind, const std::string& reason)
        : name(name), kind(kind), reason(reason) {}

    LocalVariable<String>* getStringArgumentVariable(const String& key) override {
        if (key == "text") return &textArgument;
        if (key == "name") return &nameArgument;
        return nullptr;
    }
    LocalVariable<int>* getIntegerArgumentVariable(const String& key) override {
        if (key == "count") return &countArgument;
        if (key == "name") return &nameAsInteger;
        return nullptr;
    }
    LocalVariable<long>* getLongArgumentVariable(const String& key) override {
        return key == "size" ? &sizeArgument : nullptr;
    }
    LocalVariable<long long>* getLongLongArgumentVariable(const String& key) override {
        return key == "wide" ? &wideArgument : nullptr;
    }
    LocalVariable<double>* getDoubleArgumentVariable(const String& key) override {
        return key == "real" ? &realArgument : nullptr;
    }
    LocalVariable<long double>* getLDoubleArgumentVariable(const String& key) override {
        return key == "precise" ? &preciseArgument : nullptr;
    }
    LocalVariable<TclObject>* getTclObjectArgumentVariable(const String& key) override {
        return key == "script" ? &scriptArgument : nullptr;
    }

    bool isAlwaysEnabled(Document*) override { return kind != "disabled"; }
    bool isEnabled(Document*) override { return kind != "disabled"; }
    void printDisableReason(Document*, _jyx_telva_utl::OutputStream& out) override {
        out << reason.c_str();
    }

    void run(Document* document) override {
        if (kind == "failing") {
            _jyx_telva_utl::ExceptionLevel context("While testing:");
            Exception::throwException("the command failed");
        }
        if (kind == "result") {
            String variable = Variables::getModelVariableName(document, "LastCommandResult");
            TclObject(textArgument.get()).setValueToVariable(variable);
            return;
        }
        const TclObject& script = scriptArgument.get();
        if (!script.isNull()) {
            TclObject command;
            command << "uplevel"
                    << "#0" << script;
            command.eval_ex();
        }
        TclObject line;
        line << name.c_str() << "text"
             << (textArgument.get().c_str() == nullptr ? "-" : textArgument.get().c_str()) << "name"
             << (nameArgument.get().c_str() == nullptr ? "-" : nameArgument.get().c_str())
             << "count" << countArgument.get() << "size" << sizeArgument.get() << "wide"
             << wideArgument.get() << "real" << realArgument.get() << "precise"
             << preciseArgument.get();
        TclObject append;
        append << "lappend"
               << "::test::log" << line;
        append.eval_ex();
    }

  private:
    std::string name, kind, reason;
};

// A model that is no variable model.
class PlainModel : public _jyx_telva_object::DefaultObject {};

// Runs its command on its document at the next discharge after a change.
class DeferredLink : public FlipFlopLink<VariableListener, VariableChangedEvent> {
  public:
    DeferredLink(Document* document, Command* command) : FlipFlopLink(document), command(command) {}
    void run(Document* document) override {
        if (Command* target = command) target->execute(document);
    }

  private:
    WeakObjRef<Command> command;
};

// Keeps every record/replay event as one list element of `events`.
class EventRecorder : public RecordReplayListener {
  public:
    void fire(const RecordDocumentEvent& e) override {
        add(TclObject() << "document" << e.document.getID());
    }
    void fire(const RecordDocumentTypeEvent& e) override {
        add(TclObject() << "type" << e.document.typeName);
    }
    void fire(const RecordInheritDocumentEvent& e) override {
        add(TclObject() << "inherit" << e.parent.getID() << e.child.getID());
    }
    void fire(const RecordArgumentEvent& e) override {
        add(TclObject() << "argument" << e.name << e.value);
    }
    void fire(const RecordCommandEvent& e) override {
        TclObject arguments;
        arguments.makeEmptyList();
        for (unsigned i = 0; i < e.arguments.size(); ++i) arguments << e.arguments[i];
        add(TclObject() << "command" << e.document.getID() << e.interfaceName << arguments
                        << (RecordReplay::recordEnabledFlag ? "recording" : "not recording"));
    }
    void fire(const VariableSetEvent& e) override {
        add(TclObject() << "set" << e.documentId << e.variableName << e.value);
    }
    void fire(const ReplayEnabledEvent&) override { add(TclObject("replay enabled")); }
    void fire(const ReplayDisabledEvent&) override { add(TclObject("replay disabled")); }
    void fire(const RecordingStateChangedEvent& e) override {
        add(TclObject() << "recording" << (e.enabled ? "on" : "off"));
    }

    TclObject events;

  private:
    void add(const TclObject& event) { events << event; }
};

ObjRef<EventRecorder>& recorder() {
    static auto* held = new ObjRef<EventRecorder>;
    return *held;
}

TclObject newDocument(const TclObject& arguments) {
    std::string type = word(arguments, 0);
    auto* document = new Document(interfaceNamed("type " + type), String(type.c_str()));
    keepDocument(document);
    Document::recordDocumentCreation(document);
    TclObject workspace;
    workspace << "namespace"
              << "eval" << Variables::getDocumentWorkspace(document->getID()) << "";
    workspace.eval_ex();
    if (arguments.getElementCount() > 1) {
        TclObject parents = arguments.getElement(1);
        for (int i = 0; i < parents.getElementCount(); ++i) {
            Document* parent = documentArgument(parents, i);
            document->parent = parent;
            document->inherit(parent);
            RecordReplay::recordInheritDocument(*parent, *document);
        }
    } else {
        document->inherit(Document::getMainDocument());
    }
    const InterfaceID& id = interfaceNamed("LastCommandResult");
    document->addName("LastCommandResult", id);
    document->addModel(id, new StringVariableModel(
                               Variables::getModelVariableName(document, "LastCommandResult"), ""));
    return TclObject(document->getID());
}

TclObject addVariable(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    std::string kind = word(arguments, 1);
    std::string name = word(arguments, 2);
    TclObject initial = arguments.getElement(3);
    const InterfaceID& id = interfaceNamed(name);
    document->addName(String(name.c_str()), id);
    String variable = Variables::getModelVariableName(document, name.c_str());
    VariableBasedModel* model = nullptr;
    if (kind == "string") {
        model = new StringVariableModel(variable, initial.getString());
    } else if (kind == "integer") {
        model = new IntegerVariableModel(variable, initial.getInteger_ex());
    } else if (kind == "bounded") {
        model = new BoundedIntegerVariableModel(variable, arguments.getElement(4).getInteger_ex(),
                                                arguments.getElement(5).getInteger_ex(),
                                                initial.getInteger_ex());
    } else if (kind == "enum") {
        model = new EnumVariableModel(variable, arguments.getElement(4).getInteger_ex(),
                                      initial.getInteger_ex());
    } else if (kind == "boolean") {
        model = new BooleanVariableModel(variable, initial.getBoolean_ex());
    } else if (kind == "long") {
        model = new LongVariableModel(variable, initial.getLong_ex());
    } else if (kind == "longlong") {
        model = new LongLongVariableModel(variable, initial.getLongLong_ex());
    } else if (kind == "double") {
        model = new DoubleVariableModel(variable, initial.getDouble_ex());
    } else if (kind == "ldouble") {
        model = new LDoubleVariableModel(variable, initial.getLDouble_ex());
    } else {
        Exception::throwException(String(("unknown variable kind " + kind).c_str()));
    }
    document->addModel(id, model);
    return TclObject(variable);
}

TclObject addCommand(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    std::string name = word(arguments, 1);
    const InterfaceID& id = interfaceNamed(name);
    document->addName(String(name.c_str()), id);
    document->addCommand(
        id, new TestCommand(name, word(arguments, 2),
                            arguments.getElementCount() > 3 ? word(arguments, 3) : std::string()));
    return TclObject();
}

TclObject addHolder(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    std::string name = word(arguments, 1);
    const InterfaceID& id = interfaceNamed(name);
    document->addName(String(name.c_str()), id);
    document->addModel(id, new DocumentHolder(documentArgument(arguments, 2)));
    return TclObject();
}

TclObject addPlainModel(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    std::string name = word(arguments, 1);
    const InterfaceID& id = interfaceNamed(name);
    document->addName(String(name.c_str()), id);
    document->addModel(id, new PlainModel);
    return TclObject();
}

TclObject deferredLink(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    auto* model = dynamic_cast<VariableBasedModel*>(document->getModel(word(arguments, 1).c_str()));
    Command* command = document->getCommand(word(arguments, 2).c_str());
    if (model == nullptr || command == nullptr)
        Exception::throwException("no such model or command");
    auto* link = new DeferredLink(document, command);
    document->addOwnedObject(link);
    model->addListener(link);
    return TclObject();
}

TclObject recorderCommand(const TclObject& arguments) {
    std::string what = word(arguments, 0);
    if (what == "start") {
        recorder() = new EventRecorder;
        recorder()->events.makeEmptyList();
        RecordReplay::getModelSingleton()->addListener(recorder());
    } else if (what == "stop") {
        RecordReplay::getModelSingleton()->removeListener(recorder());
        TclObject events = recorder() != nullptr ? recorder()->events : TclObject();
        recorder() = nullptr;
        return events;
    } else if (recorder() != nullptr) {
        return recorder()->events;
    }
    return TclObject();
}

TclObject state(const TclObject&) {
    FlipFlop* queue = FlipFlop::singleton();
    TclObject answer;
    answer.makeEmptyList();
    answer << int(queue->getPendingCount()) << queue->isCharged() << queue->getDisableCount()
           << RecordReplay::disableRequestsCount << RecordReplay::recordEnabledFlag
           << RecordReplay::replayEnabledFlag;
    return answer;
}

void createTestCommands() {
    TclObject::createCommand("test::newDocument", newDocument);
    TclObject::createCommand("test::release", [](const TclObject& arguments) {
        Document* document = documentArgument(arguments, 0);
        auto& kept = keptDocuments();
        for (auto i = kept.begin(); i != kept.end(); ++i) {
            if (i->operator->() == document) {
                kept.erase(i);
                break;
            }
        }
        return TclObject();
    });
    TclObject::createCommand("test::addVariable", addVariable);
    TclObject::createCommand("test::addCommand", addCommand);
    TclObject::createCommand("test::addHolder", addHolder);
    TclObject::createCommand("test::addPlainModel", addPlainModel);
    TclObject::createCommand("test::deferredLink", deferredLink);
    TclObject::createCommand("test::recorder", recorderCommand);
    TclObject::createCommand("test::state", state);
    TclObject::createCommand("test::strongCount", [](const TclObject& arguments) {
        return TclObject(int(documentArgument(arguments, 0)->getStrongCount()));
    });
}

// The test commands of every mode.
void createAllTestCommands() {
    createTestCommands();
    createModelTestCommands();
    createBuilderTestCommands();
}

// The Tcl-only test level: the document framework's commands on top of the
// Tcl level.
class TestLevel : public _jyx_telva_tcl::loader::Loader {
  public:
    void postLoad() override {
        Loader::postLoad();
        if (createCommands() != 0) {
            Exception::throwException("Could not create Document Tcl commands");
        }
        createAllTestCommands();
        // BLT's Tcl-only commands (vectors, trees), for the BLT-tree models.
        if (Blt_Init(TclObject::getInterpreter()) != TCL_OK) {
            Exception::throwException("Could not initialize BLT");
        }
    }
};

// The Tk test level: the framework's own loader level and the test commands.
class TkTestLevel : public _jyx_telva_document::tk::Loader {
  public:
    void postLoad() override {
        _jyx_telva_document::tk::Loader::postLoad();
        createAllTestCommands();
    }
};

}  // namespace

int main(int argc, char** argv) {
    using TclLevel = _jyx_telva_tcl::loader::Loader;
    _jyx_telva_utl::Local<bool> noScript(TclLevel::ignoreDefaultScript, true);
    if (argc > 1 && std::string(argv[1]) == "-tk") {
        argv[1] = argv[0];
        return _jyx_telva_tcl::tk::loader::Loader::call_Tk_Main(
            argc - 1, argv + 1, TclLevel::Local_Tcl_AppInit<TkTestLevel>);
    }
    return TclLevel::call_Tcl_Main(argc, argv, TclLevel::Local_Tcl_AppInit<TestLevel>);
}
