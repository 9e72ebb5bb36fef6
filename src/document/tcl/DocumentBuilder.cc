// The document builder (see DocumentBuilder.h).
#include "document/tcl/DocumentBuilder.h"

#include "document/RecordReplay.h"
#include "document/TopLevelDocumentsModel.h"
#include "document/tcl/CompoundVariableModel.h"
#include "document/tcl/EnableLinks.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/StorableModels.h"
#include "document/tcl/TableArrayVariableModel.h"
#include "document/tcl/Variables.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ModelID;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace impl {

// Assembles a document step by step: doBuild ties it to its parent, runs the create steps, enters
// it in the list of top-level documents and finally marks it as built. The steps register their
// commands and variables through addTclCommand and addVariable, which file the name, the object
// and, where one is needed, an enable model under one identifier. CopyModelValues uses the same
// identifiers to match a document's models with those of its parent. buildDocumentWorkspace makes
// the document's Tcl namespace and registers the DocumentDeleter that removes it again.
DocumentDeleter::DocumentDeleter(const String& workspace) : workspace(workspace) {}

DocumentDeleter::~DocumentDeleter() {}

// The document argument is not used: the namespace name was stored when the workspace was built,
// so nothing is asked of a document that is being destroyed.
void DocumentDeleter::removeDocument(Document*) {
    // The namespace may be gone already (a script deleted it, or another
    // deleter of the same document ran first).
    TclObject exists;
    exists << "::namespace"
           << "exists" << workspace;
    // A failed or unreadable answer counts as no namespace, and the deletion is then skipped.
    if (!exists.eval().getBoolean(false)) return;
    TclObject remove;
    remove << "::namespace"
           << "delete" << workspace;
    remove.eval();
}

// Called once for each identifier that the walk in copyDataFromParent hands over; it looks the
// identifier up in both documents and copies the value from source to target.
void CopyModelValues::push(const InterfaceID& id) {
    auto* to = dynamic_cast<BasicModel*>(target->getModel(id));
    auto* from = dynamic_cast<BasicModel*>(source->getModel(id));
    // The casts give null both for a missing model and for one that is no BasicModel, so such
    // identifiers are passed over. Both lookups can also end at the same model, which then needs
    // no copy.
    if (to == nullptr || from == nullptr || to == from) return;
    to->setValue(from);
}

}  // namespace impl

// One identifier serves all documents, each holding its own model under it; that is how a child's
// model finds its counterpart in the parent.
ModelID<StringVariableModel> DocumentBuilder::DocumentStdout;
ModelID<StringVariableModel> DocumentBuilder::DocumentStderr;

DocumentBuilder::DocumentBuilder(Document* document) : document(document) {}

// With noexcept(false), an exception that leaves this destructor propagates instead of ending the
// process through std::terminate.
DocumentBuilder::~DocumentBuilder() noexcept(false) {}

// ---- The build ----------------------------------------------------------------------------------

void DocumentBuilder::doBuild(Document* parentDocument) {
    if (getDocument() == nullptr) return;
    if (parentDocument != nullptr) {
        Document* built = getDocument();
        if (built->parent.operator->() != parentDocument) built->parent = parentDocument;
        // Inheriting comes before the create steps, so that their lookups can already reach what
        // the parent offers.
        built->inherit(parentDocument);
        RecordReplay::recordInheritDocument(*parentDocument, *built);
    }
    // Unlike the document's own parent above, the builder's is also set when there is no parent,
    // which clears one left from an earlier build.
    if (parent.operator->() != parentDocument) parent = parentDocument;
    createVariables();
    // Only the models that exist now take the parent's values; those of the
    // later steps keep their own initial values.
    copyDataFromParent(parentDocument);
    // Added after the copy on purpose: a parent that is already built holds 1 here, and copying it
    // would mark this document as built before its remaining steps have run.
    addTclBooleanVariable(StandardInterfaces::DocumentBuilt, "DocumentBuilt", false);
    createOwnVariables();
    createConstants();
    createCommands();
    createLinks();
    // Listeners of the added event run inside this call, when variables, commands and links exist
    // but postBuild has not run and DocumentBuilt is still false.
    TopLevelDocumentsModel::addDocumentToTopLevelDocumentsModel(getDocument());
    postBuild();
    // The document and its flag are looked up anew, because the steps in between run code of
    // derived builders. The flag is written last, so whoever watches it sees 1 only after
    // postBuild has returned.
    if (Document* built = getDocument()) {
        if (auto* flag = built->getModel(StandardInterfaces::DocumentBuilt)) {
            flag->setValue(TclObject(1));
        }
    }
}

// Creates the namespace and ties its life to the document's. doBuild does not do this itself.
void DocumentBuilder::buildDocumentWorkspace() {
    Document* built = getDocument();
    if (built == nullptr) return;
    String workspace = Variables::getDocumentWorkspace(built->getID());
    TclObject create;
    create << "::namespace"
           << "eval" << workspace << "";
    create.eval();
    // The deleter gets the finished name, so it need not work it out from the document's
    // identifier later.
    built->addDeleter(new impl::DocumentDeleter(workspace));
}

// doBuild calls the model directly and not through this method, so a change here does not alter
// the build.
void DocumentBuilder::addDocumentToTopLevelDocumentsModel() {
    TopLevelDocumentsModel::addDocumentToTopLevelDocumentsModel(getDocument());
}

// Walks the target's own models, not the source's, so a model that only the source has is neither
// created nor copied. During a build with the base createVariables, the walk finds at least the
// three string variables made there.
void DocumentBuilder::copyDataFromParent(Document* source) {
    Document* target = getDocument();
    if (source == nullptr || target == nullptr) return;
    impl::CopyModelValues copy(target, source);
    target->getOwnModelInterfaces(copy);
}

// Runs just two steps on a temporary builder. No models are added, so the target must already own
// those that are to receive values; with a null source the workspace is still made but nothing is
// copied.
void DocumentBuilder::copyVariables(Document* source, Document* target) {
    DocumentBuilder builder(target);
    builder.buildDocumentWorkspace();
    builder.copyDataFromParent(source);
}

// The steps of the base.

void DocumentBuilder::createVariables() {
    // These three exist before doBuild copies from the parent, so a child takes over the parent's
    // values for them. A derived step that replaces this one without calling it leaves the
    // document without them.
    addTclStringVariable(DocumentStdout, "DocumentStdout", "");
    addTclStringVariable(DocumentStderr, "DocumentStderr", "");
    addTclStringVariable(StandardInterfaces::LastCommandResult, "LastCommandResult", "");
}

// Hooks for derived builders, run by doBuild in this order. Links can therefore look up the
// variables and commands of the earlier steps, and postBuild works on a document whose listeners
// have already been told of it.
void DocumentBuilder::createOwnVariables() {}
void DocumentBuilder::createConstants() {}
void DocumentBuilder::createCommands() {}
void DocumentBuilder::createLinks() {}
void DocumentBuilder::postBuild() {}

// ---- Registering --------------------------------------------------------------------------------

Command* DocumentBuilder::addTclCommand(Command* command, const InterfaceID& id, const char* name) {
    Document* built = getDocument();
    // Null tells the caller that nothing was registered.
    if (built == nullptr || command == nullptr) return nullptr;
    built->addCommand(id, command);
    // A command without a name can be found by its identifier only.
    if (name != nullptr) built->addName(name, id);
    // The question is put once, at registration: a command that answers true gets no enable model,
    // even if its answer changes later. The typed commands of TypedCommands.h answer true by
    // default, so one that overrides only isEnabled ends here; it must override isAlwaysEnabled
    // too to get an enabler.
    if (command->isAlwaysEnabled(built)) return command;
    auto* enabler =
        new EnableCommandModel(getEnableVariableName(name), getDisableReasonVariableName(name));
    // The same object is registered twice: under the identifier, where others look it up, and as
    // the enabler bound to this command.
    built->addEnableModel(id, enabler);
    built->setEnabler(command, enabler);
    return command;
}

// Common path of the typed adders below. M is the model class named by the caller, and make builds
// it once the full variable name is known. In contrast to a command, a variable gets an enable
// model in every case.
template <class M, class Make>
M* DocumentBuilder::addVariable(const InterfaceID& id, const char* name, Make make) {
    Document* built = getDocument();
    if (built == nullptr) return nullptr;
    built->addName(name, id);
    M* model = make(Variables::getModelVariableName(built, name));
    built->addModel(id, model);
    built->addEnableModel(id, new EnableCommandModel(getEnableVariableName(name),
                                                     getDisableReasonVariableName(name)));
    return model;
}

// Returns its argument in every case, so the storable adders can wrap a plain adder directly; the
// null of an adder that found no document passes straight through.
template <class M>
M* DocumentBuilder::makeStorable(M* model, const char* name) {
    Document* built = getDocument();
    if (model == nullptr || built == nullptr) return model;
    model->enableStoring();
    // The link makes itself owned by the document and a listener of the model.
    new StoreVariableModelLink(built, model, name);
    return model;
}

// This and the following adders differ only in the model they build. The lambda may capture the
// arguments by reference because addVariable calls it before returning and does not keep it.
StringVariableModel* DocumentBuilder::addTclStringVariable(const InterfaceID& id, const char* name,
                                                           const char* initial) {
    return addVariable<StringVariableModel>(id, name, [&](const String& variable) {
        return new StringVariableModel(variable, initial);
    });
}

IntegerVariableModel* DocumentBuilder::addTclIntegerVariable(const InterfaceID& id,
                                                             const char* name, int initial) {
    return addVariable<IntegerVariableModel>(id, name, [&](const String& variable) {
        return new IntegerVariableModel(variable, initial);
    });
}

// Both bounds and the initial value are of type int, so arguments in the wrong order still
// compile; the bounds come first, here and in the model's constructor.
BoundedIntegerVariableModel* DocumentBuilder::addTclBoundedIntegerVariable(
    const InterfaceID& id, const char* name, int lowerBound, int upperBound, int initial) {
    return addVariable<BoundedIntegerVariableModel>(id, name, [&](const String& variable) {
        return new BoundedIntegerVariableModel(variable, lowerBound, upperBound, initial);
    });
}

LongVariableModel* DocumentBuilder::addTclLongVariable(const InterfaceID& id, const char* name,
                                                       long initial) {
    return addVariable<LongVariableModel>(
        id, name, [&](const String& variable) { return new LongVariableModel(variable, initial); });
}

LongLongVariableModel* DocumentBuilder::addTclLongLongVariable(const InterfaceID& id,
                                                               const char* name,
                                                               long long initial) {
    return addVariable<LongLongVariableModel>(id, name, [&](const String& variable) {
        return new LongLongVariableModel(variable, initial);
    });
}

DoubleVariableModel* DocumentBuilder::addTclDoubleVariable(const InterfaceID& id, const char* name,
                                                           double initial) {
    return addVariable<DoubleVariableModel>(id, name, [&](const String& variable) {
        return new DoubleVariableModel(variable, initial);
    });
}

LDoubleVariableModel* DocumentBuilder::addTclLDoubleVariable(const InterfaceID& id,
                                                             const char* name,
                                                             long double initial) {
    return addVariable<LDoubleVariableModel>(id, name, [&](const String& variable) {
        return new LDoubleVariableModel(variable, initial);
    });
}

BooleanVariableModel* DocumentBuilder::addTclBooleanVariable(const InterfaceID& id,
                                                             const char* name, bool initial) {
    return addVariable<BooleanVariableModel>(id, name, [&](const String& variable) {
        return new BooleanVariableModel(variable, initial);
    });
}

// The member count leads the parameters here but comes second in the model's constructor, after
// the variable name.
EnumVariableModel* DocumentBuilder::addTclEnumVariable(int memberCount, const InterfaceID& id,
                                                       const char* name, int initial) {
    return addVariable<EnumVariableModel>(id, name, [&](const String& variable) {
        return new EnumVariableModel(variable, memberCount, initial);
    });
}

ListVariableModel* DocumentBuilder::addTclListVariable(const InterfaceID& id, const char* name,
                                                       const TclObject& initial) {
    return addVariable<ListVariableModel>(
        id, name, [&](const String& variable) { return new ListVariableModel(variable, initial); });
}

// Takes no initial value: the model is built from the variable name alone.
ArrayVariableBasedModel* DocumentBuilder::addTclArrayVariable(const InterfaceID& id,
                                                              const char* name) {
    return addVariable<ArrayVariableBasedModel>(
        id, name, [&](const String& variable) { return new ArrayVariableBasedModel(variable); });
}

TableArrayVariableModel* DocumentBuilder::addTclTableArrayVariable(const InterfaceID& id,
                                                                   const char* name,
                                                                   const TclObject& initial,
                                                                   int columns) {
    return addVariable<TableArrayVariableModel>(id, name, [&](const String& variable) {
        // Callers choose the initial content and the number of columns; the last four arguments
        // are the same for every table made here.
        return new TableArrayVariableModel(variable, initial, columns, 0, 0, 1, 1);
    });
}

BltTreeModel* DocumentBuilder::addBltTreeVariable(const InterfaceID& id, const char* name,
                                                  const char* rootLabel) {
    return addVariable<BltTreeModel>(
        id, name, [&](const String& variable) { return new BltTreeModel(variable, rootLabel); });
}

// The plain adder builds and registers the model first, and the storing link joins as a listener
// afterwards, so it is not told of the initial value written during construction. The same name
// goes to the variable and to the link.
StringVariableModel* DocumentBuilder::addStorableTclStringVariable(const InterfaceID& id,
                                                                   const char* name,
                                                                   const char* initial) {
    return makeStorable(addTclStringVariable(id, name, initial), name);
}

IntegerVariableModel* DocumentBuilder::addStorableTclIntegerVariable(const InterfaceID& id,
                                                                     const char* name,
                                                                     int initial) {
    return makeStorable(addTclIntegerVariable(id, name, initial), name);
}

BooleanVariableModel* DocumentBuilder::addStorableTclBooleanVariable(const InterfaceID& id,
                                                                     const char* name,
                                                                     bool initial) {
    return makeStorable(addTclBooleanVariable(id, name, initial), name);
}

ListVariableModel* DocumentBuilder::addStorableTclListVariable(const InterfaceID& id,
                                                               const char* name,
                                                               const TclObject& initial) {
    return makeStorable(addTclListVariable(id, name, initial), name);
}

// The compound adders register a model whose member is chosen later through getCompoundModel.
// Until then it acts as a plain variable: it holds the initial value, and a write reaches its
// listeners but no member.
CompoundVariableBasedModel<StringVariableModel>* DocumentBuilder::addCompoundTclStringVariable(
    const InterfaceID& id, const char* name, const char* initial) {
    typedef CompoundVariableBasedModel<StringVariableModel> M;
    return addVariable<M>(id, name,
                          [&](const String& variable) { return new M(variable, initial); });
}

// Choosing no member leaves the last value in place: if the initial value is 5 and the member
// supplied 8, the variable still shows 8 afterwards.
CompoundVariableBasedModel<IntegerVariableModel>* DocumentBuilder::addCompoundTclIntegerVariable(
    const InterfaceID& id, const char* name, int initial) {
    typedef CompoundVariableBasedModel<IntegerVariableModel> M;
    return addVariable<M>(id, name,
                          [&](const String& variable) { return new M(variable, initial); });
}

CompoundVariableBasedModel<BooleanVariableModel>* DocumentBuilder::addCompoundTclBooleanVariable(
    const InterfaceID& id, const char* name, bool initial) {
    typedef CompoundVariableBasedModel<BooleanVariableModel> M;
    return addVariable<M>(id, name,
                          [&](const String& variable) { return new M(variable, initial); });
}

// Here the initial list matters beyond construction: with initial list a b and a member holding c,
// choosing no member brings back a b.
CompoundVariableBasedModel<ListVariableModel>* DocumentBuilder::addCompoundTclListVariable(
    const InterfaceID& id, const char* name, const TclObject& initial) {
    typedef CompoundVariableBasedModel<ListVariableModel> M;
    return addVariable<M>(id, name,
                          [&](const String& variable) { return new M(variable, initial); });
}

// ---- Names --------------------------------------------------------------------------------------

String DocumentBuilder::getEnableVariableName(const char* name) const {
    // Commands and variables get their enable names from the same call, so a command and a
    // variable registered under one name in a document would share one enable variable.
    return Variables::getEnableVariableName(getDocument(), name);
}

String DocumentBuilder::getDisableReasonVariableName(const char* name) const {
    // Built from the same document and name as the enable variable, so the two handed to an
    // EnableCommandModel belong together.
    return Variables::getDisableReasonVariableName(getDocument(), name);
}

}  // namespace tcl
}  // namespace _jyx_telva_document
