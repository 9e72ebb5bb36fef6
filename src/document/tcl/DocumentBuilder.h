// The document builder: how every window, dialog, tree and data object is
// assembled.
//
// A derived builder creates its document (recorded for replay with
// Document::recordDocumentCreation), hands it to this base, gives it its
// workspace (buildDocumentWorkspace: the Tcl namespace that holds every
// variable of the document) and calls doBuild with the parent document.
// doBuild runs the virtual steps in a fixed order:
//
//   1. inherit from the parent: document->parent, Document::inherit,
//      RecordReplay::recordInheritDocument (parent, document)
//   2. createVariables           base: "DocumentStdout", "DocumentStderr",
//                                "LastCommandResult" (strings, "")
//   3. copy the parent's values into the models that exist now (those of
//      createVariables and of the derived constructor)
//   4. "DocumentBuilt" := 0      (a boolean model)
//   5. createOwnVariables, createConstants, createCommands, createLinks
//   6. the document joins the top-level documents model
//   7. postBuild                 base: nothing
//   8. "DocumentBuilt" := 1      through the model's setValue (listeners told)
//
// An exception of a step passes out of doBuild; the later steps do not run
// and "DocumentBuilt" stays 0. A document that died makes every operation a
// no-op.
//
// The steps register commands (addTclCommand) and create variable models
// (the addTcl*Variable family), each bound to the variable "Model_<name>" of
// the workspace (tcl/Variables.h) and each with an enable model of its own
// ("Enable_<name>" and "DisableReason_<name>"). A command that is not always
// enabled gets an enable model too, kept current by the command's
// setupListeners.
//
// Lifetime: the builder lives for one build and holds its document weakly;
// the code that creates the builder keeps the document alive. When the
// document is destroyed its impl::DocumentDeleter deletes the workspace
// namespace, and with it every variable of the document.
//
// Main thread only; every step may evaluate Tcl.
#ifndef DOCUMENT_TCL_DOCUMENTBUILDER_H
#define DOCUMENT_TCL_DOCUMENTBUILDER_H

#include "document/Command.h"
#include "document/Document.h"
#include "document/tcl/StructuredModels.h"
#include "document/tcl/VariableModels.h"
#include "object/InterfaceID.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {

// document/tcl/CompoundVariableModel.h, document/tcl/TableArrayVariableModel.h
template <class T>
class CompoundVariableBasedModel;
class TableArrayVariableModel;

namespace impl {

// Deletes a document's workspace namespace when the document is destroyed
// (when the namespace still exists).
class DocumentDeleter : public Document::Deleter {
  public:
    explicit DocumentDeleter(const _jyx_telva_utl::String& workspace);
    ~DocumentDeleter() override;
    void removeDocument(Document* document) override;

  private:
    _jyx_telva_utl::String workspace;
};

// For each interface pushed: the source document's model value is given to
// the target document's model (both looked up with Document::getModel),
// when both are BasicModels and not the same object.
class CopyModelValues : public _jyx_telva_utl::OutIterator<const _jyx_telva_object::InterfaceID&> {
  public:
    CopyModelValues(Document* target, Document* source) : target(target), source(source) {}
    void push(const _jyx_telva_object::InterfaceID& id) override;

  private:
    Document* target;
    Document* source;
};

}  // namespace impl

class DocumentBuilder {
  public:
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // The identifiers of the two string models the base creates.
    static _jyx_telva_object::ModelID<StringVariableModel> DocumentStdout;
    static _jyx_telva_object::ModelID<StringVariableModel> DocumentStderr;

    // Builds `document` (held weakly; null builds nothing).
    explicit DocumentBuilder(Document* document);
    // May throw like the destructors of the object model: a document can be
    // its own builder (object/Object.h).
    virtual ~DocumentBuilder() noexcept(false);
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    // ---- The build -------------------------------------------------------------

    // The steps of the file comment; `parent` may be null.
    void doBuild(Document* parent);
    // Creates the workspace namespace ("::namespace eval <workspace> {}", the
    // outcome ignored; the document gets its identifier now if it had none)
    // and registers an impl::DocumentDeleter on the document.
    void buildDocumentWorkspace();
    // Adds the document to the top-level documents model its lookups find.
    void addDocumentToTopLevelDocumentsModel();
    // For each of the document's own model interfaces, the source's value is
    // copied into the document's model (impl::CopyModelValues). Nothing for a
    // null source or a dead document. The two names are one operation.
    void copyDataFromParent(Document* source);
    void copyAllOwnVariables(Document* source) { copyDataFromParent(source); }
    // A temporary builder over `target` builds its workspace (one more
    // deleter), then the source's values are copied into the target's own
    // models as copyDataFromParent does.
    static void copyVariables(Document* source, Document* target);

    // The document being built (null once it died) and the parent given to
    // the last doBuild (null before).
    Document* getDocument() const { return document; }
    Document* getParent() const { return parent; }

    // ---- Registering -----------------------------------------------------------

    // Registers `command` under `id` and `name` (a null name registers no
    // name). A command that is not always enabled gets an EnableCommandModel
    // over the name's enable and disable-reason variables, registered as the
    // enable model of `id` and handed to the command's setupListeners
    // (Document::setEnabler). Returns the command; null for a null command
    // or a dead document.
    Command* addTclCommand(Command* command, const InterfaceID& id, const char* name);

    // The variable models. Each maps `name` to `id` in the document, creates
    // the model on the variable "Model_<name>" with its initial value,
    // registers it under `id` and gives it an enable model of its own. The
    // model is returned (owned by the document).
    StringVariableModel* addTclStringVariable(const InterfaceID& id, const char* name,
                                              const char* initial);
    IntegerVariableModel* addTclIntegerVariable(const InterfaceID& id, const char* name,
                                                int initial);
    // The initial value is kept even outside the bounds.
    BoundedIntegerVariableModel* addTclBoundedIntegerVariable(const InterfaceID& id,
                                                              const char* name, int lowerBound,
                                                              int upperBound, int initial);
    LongVariableModel* addTclLongVariable(const InterfaceID& id, const char* name, long initial);
    LongLongVariableModel* addTclLongLongVariable(const InterfaceID& id, const char* name,
                                                  long long initial);
    DoubleVariableModel* addTclDoubleVariable(const InterfaceID& id, const char* name,
                                              double initial);
    LDoubleVariableModel* addTclLDoubleVariable(const InterfaceID& id, const char* name,
                                                long double initial);
    BooleanVariableModel* addTclBooleanVariable(const InterfaceID& id, const char* name,
                                                bool initial);
    // The initial value is kept even when it is not below `memberCount`.
    EnumVariableModel* addTclEnumVariable(int memberCount, const InterfaceID& id, const char* name,
                                          int initial);
    // A null initial value (or none) is an empty list.
    ListVariableModel* addTclListVariable(const InterfaceID& id, const char* name,
                                          const TclObject& initial);
    ListVariableModel* addTclListVariable(const InterfaceID& id, const char* name) {
        return addTclListVariable(id, name, TclObject());
    }
    ArrayVariableBasedModel* addTclArrayVariable(const InterfaceID& id, const char* name);
    // A table of `columns` columns with the flat cell list `initial`; first
    // data cell at row 0, column 0, one title column and one title row.
    TableArrayVariableModel* addTclTableArrayVariable(const InterfaceID& id, const char* name,
                                                      const TclObject& initial, int columns);
    // The variable starts as the empty text; a BLT tree named as the variable
    // is created with `rootLabel` on its root.
    BltTreeModel* addBltTreeVariable(const InterfaceID& id, const char* name,
                                     const char* rootLabel);

    // The storable forms: the plain model with storing enabled and a
    // StoreVariableModelLink that stores it on every change.
    StringVariableModel* addStorableTclStringVariable(const InterfaceID& id, const char* name,
                                                      const char* initial);
    IntegerVariableModel* addStorableTclIntegerVariable(const InterfaceID& id, const char* name,
                                                        int initial);
    BooleanVariableModel* addStorableTclBooleanVariable(const InterfaceID& id, const char* name,
                                                        bool initial);
    ListVariableModel* addStorableTclListVariable(const InterfaceID& id, const char* name,
                                                  const TclObject& initial);

    // The compound forms (tcl/CompoundVariableModel.h).
    CompoundVariableBasedModel<StringVariableModel>* addCompoundTclStringVariable(
        const InterfaceID& id, const char* name, const char* initial);
    CompoundVariableBasedModel<IntegerVariableModel>* addCompoundTclIntegerVariable(
        const InterfaceID& id, const char* name, int initial);
    CompoundVariableBasedModel<BooleanVariableModel>* addCompoundTclBooleanVariable(
        const InterfaceID& id, const char* name, bool initial);
    CompoundVariableBasedModel<ListVariableModel>* addCompoundTclListVariable(
        const InterfaceID& id, const char* name, const TclObject& initial);

    // ---- Names -----------------------------------------------------------------

    // The document's enable and disable-reason variable names of `name`
    // (tcl/Variables.h); null when the name does not resolve.
    String getEnableVariableName(const char* name) const;
    String getDisableReasonVariableName(const char* name) const;

  protected:
    // The steps (see the file comment).
    virtual void createVariables();
    virtual void createOwnVariables();
    virtual void createConstants();
    virtual void createCommands();
    virtual void createLinks();
    virtual void postBuild();

  private:
    // Steps 1, 2, 4 and 5 of every variable operation: the name registered,
    // `model` made on the model variable name by `make`, added under `id`,
    // given its enable model. Null when the document died.
    template <class M, class Make>
    M* addVariable(const InterfaceID& id, const char* name, Make make);
    // Switches storing on and makes the store link (the storable forms).
    template <class M>
    M* makeStorable(M* model, const char* name);

    _jyx_telva_object::WeakObjRef<Document> document;
    _jyx_telva_object::WeakObjRef<Document> parent;
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_DOCUMENTBUILDER_H
