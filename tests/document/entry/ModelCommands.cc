// Test commands of the document test entry for the structured, compound and
// storable models, the links that follow them and the enable variables.
//
//   test::model ID KIND NAME ?ARG ...?   a model registered under NAME;
//                                        answers its variable name ("" for
//                                        a set). KIND:
//       list INITIAL                     a list model
//       array ?PAIRS?                    an array model accepting any value
//       intarray ?PAIRS?                 an array model of integers only
//       tree ROOTLABEL                   a BLT-tree model
//       compound TYPE INITIAL            a compound model over TYPE (boolean,
//                                        integer, list, string)
//       storable TYPE INITIAL            a string or list model with storing
//                                        enabled and its store link
//       set                              a storable set and its store link
//   test::list ID NAME OP ?ARG ...?      append TEXT, insert I TEXT, replace I
//                                        TEXT, remove I, removeAll, length,
//                                        element I, last, data
//   test::array ID NAME OP ?ARG ...?     set ELEMENT VALUE, replace PAIRS
//                                        COMPARE, pairs, values, get ELEMENT,
//                                        unset (pairs and values sorted)
//   test::compound ID NAME MEMBER        makes the model MEMBER ("": none)
//                                        the current member
//   test::set ID NAME OP ?VALUE?         insert, erase, clear, restore,
//                                        members (sorted)
//   test::store ID DIRECTORY ?PREFIX?    the document's store directory
//   test::load ID NAME                   loads the named object
//   test::storeCount ID NAME             how often NAME was stored
//   test::storing ID NAME 0|1            switches storing of a variable off
//                                        or on
//   test::listen ID NAME                 appends every event of the model to
//                                        ::test::events: {NAME ELEMENT} for
//                                        array models, {NAME VALUE} otherwise
//   test::addEnabledCommand ID NAME EXPR ?MODELS?
//                                        a command enabled while the Tcl
//                                        expression EXPR is true (reason
//                                        "NAME needs EXPR"), with its enable
//                                        model and an enable link following
//                                        the models named in MODELS; running
//                                        it appends NAME to ::test::log
// "<null>" stands for a null answer.
#include <string>
#include <vector>

#include "document/Command.h"
#include "document/Document.h"
#include "document/Link.h"
#include "document/entry/Entry.h"
#include "document/tcl/CompoundVariableModel.h"
#include "document/tcl/EnableLinks.h"
#include "document/tcl/StorableModels.h"
#include "document/tcl/StructuredModels.h"
#include "document/tcl/Variables.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"

namespace document_entry {
namespace {

using namespace _jyx_telva_document;
using namespace _jyx_telva_document::tcl;
using _jyx_telva_object::Object;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

const char* const kNull = "<null>";

TclObject textOrNull(const String& text) { return TclObject(text.c_str() ? text.c_str() : kNull); }

TclObject textOrNull(const TclObject& value) { return value.isNull() ? TclObject(kNull) : value; }

TclObject sorted(const TclObject& list, bool pairs) {
    TclObject command;
    command << "lsort";
    if (pairs) command << "-stride" << 2;
    command << list;
    return command.eval_ex();
}

// Counts the stores of a storable model.
class StoreCounting {
  public:
    virtual ~StoreCounting() noexcept(false) {}
    int stores = 0;
};

template <class M>
class Counted : public M, public StoreCounting {
  public:
    using M::M;
    void storeData(const char* path) override {
        ++stores;
        M::storeData(path);
    }
};

// An array model whose elements must be integers.
class IntegerArrayModel : public ArrayVariableBasedModel {
  public:
    using ArrayVariableBasedModel::ArrayVariableBasedModel;
    bool isValueValid(const TclObject& value) override {
        if (value.isNull()) return false;
        try {
            value.getInteger_ex();
            return true;
        } catch (Exception*) {
            return false;
        }
    }
};

// Appends the events of one model to ::test::events.
class EventLogger : public VariableListener {
  public:
    explicit EventLogger(const std::string& name) : name(name) {}
    void fire(const VariableChangedEvent& event) override {
        TclObject entry;
        entry << name.c_str();
        if (dynamic_cast<ArrayVariableBasedModel*>(event.model) != nullptr) {
            String element = ArrayVariableChangedEvent::elementOf(event);
            entry << (element.c_str() ? element.c_str() : "");
        } else {
            entry << textOrNull(event.model != nullptr ? event.model->getValue() : TclObject());
        }
        TclObject append;
        append << "lappend"
               << "::test::events" << entry;
        append.eval_ex();
    }

  private:
    std::string name;
};

// A command enabled while a Tcl expression holds.
class RuleCommand : public Command {
  public:
    RuleCommand(const std::string& name, const std::string& rule,
                const std::vector<std::string>& watched)
        : name(name), rule(rule), watched(watched) {}

    bool isAlwaysEnabled(Document*) override { return false; }
    bool isEnabled(Document*) override {
        TclObject command;
        command << "expr" << rule.c_str();
        return command.eval_ex().getBoolean_ex();
    }
    void printDisableReason(Document*, _jyx_telva_utl::OutputStream& out) override {
        out << name.c_str() << " needs " << rule.c_str();
    }
    void setupListeners(Document* document, EnableCommand* enabler) override {
        auto* link = new StandardEnableLink(document, enabler, this);
        document->addLinkByID(link);
        for (const std::string& model : watched) {
            _jyx_telva_document::impl::registerLink(document, link, interfaceNamed(model));
        }
    }
    void run(Document*) override {
        TclObject append;
        append << "lappend"
               << "::test::log" << name.c_str();
        append.eval_ex();
    }

  private:
    std::string name, rule;
    std::vector<std::string> watched;
};

template <class M>
M* modelArgument(Document* document, const TclObject& arguments, int index) {
    auto* model = dynamic_cast<M*>(document->getModel(word(arguments, index).c_str()));
    if (model == nullptr) Exception::throwException("no such model of that kind");
    return model;
}

// Registers `model` under `name` in `document`; answers its variable name.
TclObject registerModel(Document* document, const std::string& name, BasicModel* model) {
    document->addModel(interfaceNamed(name), model);
    return TclObject(model->getVariableName());
}

template <class T>
BasicModel* makeCompound(const String& variable, const TclObject& initial);
template <>
BasicModel* makeCompound<BooleanVariableModel>(const String& variable, const TclObject& initial) {
    return new CompoundVariableBasedModel<BooleanVariableModel>(variable, initial.getInteger_ex());
}
template <>
BasicModel* makeCompound<IntegerVariableModel>(const String& variable, const TclObject& initial) {
    return new CompoundVariableBasedModel<IntegerVariableModel>(variable, initial.getInteger_ex());
}
template <>
BasicModel* makeCompound<ListVariableModel>(const String& variable, const TclObject& initial) {
    return new CompoundVariableBasedModel<ListVariableModel>(variable, initial);
}
template <>
BasicModel* makeCompound<StringVariableModel>(const String& variable, const TclObject& initial) {
    return new CompoundVariableBasedModel<StringVariableModel>(variable, initial.getString());
}

TclObject modelCommand(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    std::string kind = word(arguments, 1);
    std::string name = word(arguments, 2);
    TclObject argument = arguments.getElement(3);
    document->addName(String(name.c_str()), interfaceNamed(name));
    String variable = Variables::getModelVariableName(document, name.c_str());
    if (kind == "list") {
        return registerModel(document, name, new ListVariableModel(variable, argument));
    }
    if (kind == "array") {
        return registerModel(document, name, new ArrayVariableBasedModel(variable, argument));
    }
    if (kind == "intarray") {
        return registerModel(document, name, new IntegerArrayModel(variable, argument));
    }
    if (kind == "tree") {
        return registerModel(document, name, new BltTreeModel(variable, argument.getString()));
    }
    TclObject initial = arguments.getElement(4);
    if (kind == "compound") {
        std::string type = argument.getString();
        BasicModel* model = nullptr;
        if (type == "boolean") model = makeCompound<BooleanVariableModel>(variable, initial);
        if (type == "integer") model = makeCompound<IntegerVariableModel>(variable, initial);
        if (type == "list") model = makeCompound<ListVariableModel>(variable, initial);
        if (type == "string") model = makeCompound<StringVariableModel>(variable, initial);
        if (model == nullptr) Exception::throwException("no compound model of that type");
        return registerModel(document, name, model);
    }
    if (kind == "storable") {
        VariableBasedModel* model = nullptr;
        if (argument.getString() == std::string("list")) {
            model = new Counted<ListVariableModel>(variable, initial);
        } else {
            model = new Counted<StringVariableModel>(variable, initial.getString());
        }
        model->enableStoring();
        new StoreVariableModelLink(document, model, String(name.c_str()));
        return registerModel(document, name, model);
    }
    if (kind == "set") {
        auto* set = new Counted<StorableTclObjectSet>();
        document->addModel(interfaceNamed(name), set);
        new StoreModelLink<StorableTclObjectSet, StorableTclObjectSetChangedEvent>(
            document, set, String(name.c_str()));
        return TclObject("");
    }
    Exception::throwException(String(("unknown model kind " + kind).c_str()));
    return TclObject();
}

TclObject listCommand(const TclObject& arguments) {
    auto* model = modelArgument<ListVariableModel>(documentArgument(arguments, 0), arguments, 1);
    std::string op = word(arguments, 2);
    TclObject a = arguments.getElement(3), b = arguments.getElement(4);
    if (op == "append") model->append(a.getString(nullptr));
    if (op == "insert") model->insert(a.getInteger_ex(), b.getString(nullptr));
    if (op == "replace") model->replace(a.getInteger_ex(), b.getString(nullptr));
    if (op == "remove") model->remove(a.getInteger_ex());
    if (op == "removeAll") model->removeAll();
    if (op == "length") return TclObject(model->getLength());
    if (op == "element") return textOrNull(model->getElement(a.getInteger_ex()));
    if (op == "last") return textOrNull(model->getLastElement());
    if (op == "data") {
        _jyx_telva_utl::StringVector data;
        data.push("first");
        model->getData(data);
        TclObject list;
        list.makeEmptyList();
        for (unsigned i = 0; i < data.size(); ++i) list << data[i];
        return list;
    }
    return TclObject();
}

TclObject arrayCommand(const TclObject& arguments) {
    auto* model =
        modelArgument<ArrayVariableBasedModel>(documentArgument(arguments, 0), arguments, 1);
    std::string op = word(arguments, 2);
    TclObject a = arguments.getElement(3), b = arguments.getElement(4);
    if (op == "set") return TclObject(model->setValue(String(a.getString()), b));
    if (op == "replace") return TclObject(model->setValue(a, b.getBoolean_ex()));
    if (op == "pairs") return sorted(model->getValue(), true);
    if (op == "values") return sorted(model->getValues(), false);
    if (op == "get") return textOrNull(model->getValueByIndex(String(a.getString())));
    if (op == "unset") model->unsetArrayVariable();
    return TclObject();
}

template <class T>
bool setMember(Document* document, Object* model, const std::string& member) {
    auto* compound = dynamic_cast<CompoundVariableBasedModel<T>*>(model);
    if (compound == nullptr) return false;
    T* chosen = nullptr;
    if (!member.empty()) {
        chosen = dynamic_cast<T*>(document->getModel(member.c_str()));
        if (chosen == nullptr) Exception::throwException("no such member");
    }
    compound->getCompoundModel()->setCurrent(chosen);
    return true;
}

TclObject compoundCommand(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    Object* model = document->getModel(word(arguments, 1).c_str());
    std::string member = word(arguments, 2);
    if (!setMember<BooleanVariableModel>(document, model, member) &&
        !setMember<IntegerVariableModel>(document, model, member) &&
        !setMember<ListVariableModel>(document, model, member) &&
        !setMember<StringVariableModel>(document, model, member)) {
        Exception::throwException("no compound model");
    }
    return TclObject();
}

TclObject setCommand(const TclObject& arguments) {
    auto* set = modelArgument<StorableTclObjectSet>(documentArgument(arguments, 0), arguments, 1);
    std::string op = word(arguments, 2);
    TclObject value = arguments.getElement(3);
    if (op == "insert") set->insert(value);
    if (op == "erase") set->erase(value);
    if (op == "clear") set->clear();
    if (op == "restore") set->restore(value);
    if (op == "members") return sorted(set->serialize(), false);
    return TclObject();
}

TclObject storeCommand(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    document->storeDirectory = String(word(arguments, 1).c_str());
    if (arguments.getElementCount() > 2) document->storePrefix = String(word(arguments, 2).c_str());
    return TclObject();
}

TclObject storeCountCommand(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    auto* counted = dynamic_cast<StoreCounting*>(document->getModel(word(arguments, 1).c_str()));
    if (counted == nullptr) Exception::throwException("no storable test model");
    return TclObject(counted->stores);
}

TclObject listenCommand(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    auto* model = modelArgument<BasicModel>(document, arguments, 1);
    auto* logger = new EventLogger(word(arguments, 1));
    document->addOwnedObject(logger);
    model->addListener(logger);
    return TclObject();
}

TclObject addEnabledCommand(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    std::string name = word(arguments, 1);
    std::vector<std::string> watched;
    TclObject models = arguments.getElement(3);
    for (int i = 0; i < models.getElementCount(); ++i) watched.push_back(word(models, i));
    const auto& id = interfaceNamed(name);
    document->addName(String(name.c_str()), id);
    auto* command = new RuleCommand(name, word(arguments, 2), watched);
    document->addCommand(id, command);
    auto* enabler =
        new EnableCommandModel(Variables::getEnableVariableName(document, name.c_str()),
                               Variables::getDisableReasonVariableName(document, name.c_str()));
    document->addEnableModel(id, enabler);
    document->setEnabler(command, enabler);
    return TclObject();
}

}  // namespace

void createModelTestCommands() {
    TclObject::createCommand("test::model", modelCommand);
    TclObject::createCommand("test::list", listCommand);
    TclObject::createCommand("test::array", arrayCommand);
    TclObject::createCommand("test::compound", compoundCommand);
    TclObject::createCommand("test::set", setCommand);
    TclObject::createCommand("test::store", storeCommand);
    TclObject::createCommand("test::load", [](const TclObject& arguments) {
        documentArgument(arguments, 0)->loadNamedObject(String(word(arguments, 1).c_str()));
        return TclObject();
    });
    TclObject::createCommand("test::storeCount", storeCountCommand);
    TclObject::createCommand("test::storing", [](const TclObject& arguments) {
        Document* document = documentArgument(arguments, 0);
        auto* model = modelArgument<VariableBasedModel>(document, arguments, 1);
        if (arguments.getElement(2).getBoolean_ex()) {
            model->enableStoring();
        } else {
            model->disableStoring();
        }
        return TclObject();
    });
    TclObject::createCommand("test::listen", listenCommand);
    TclObject::createCommand("test::addEnabledCommand", addEnabledCommand);
}

}  // namespace document_entry
