// Document variable names and the variable tracer (see Variables.h).
#include "document/tcl/Variables.h"

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/VariableModels.h"
#include "object/Finalizer.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

// Builds the full Tcl names of a document's variables, follows paths through nested documents, and
// passes Tcl's write and unset traces on to the models. The plain name getters share one helper,
// which finds the document owning a name and joins its workspace, a prefix and the name. The path
// versions first walk to a document, then use the same getters there. Splitting a name goes the
// other way and is left to a script command. The tracers keep no state of their own: Tcl hands
// them the model as client data.
const String Variables::documentWorkspacePrefix("::document::Document");
const String Variables::modelVariablePrefix("Model_");
const String Variables::enableVariablePrefix("Enable_");
const String Variables::disableReasonPrefix("DisableReason_");

namespace {

// workspace of the owner + "::" + prefix + name; null when the name is
// unknown to the document and to everything it inherits.
String variableName(Document* document, const char* name, const String& prefix) {
    if (document == nullptr || name == nullptr) return String();
    const Document* owner = nullptr;
    // The lookup also reports the owner, which is read only after a non-null answer. If document
    // 12 inherits Title from document 3, the model name is ::document::Document3::Model_Title.
    if (document->getInterfaceID(name, &owner) == nullptr) return String();
    StringBuffer buffer(80, true);
    Variables::printDocumentWorkspace(owner->getID(), buffer);
    buffer << "::" << prefix << name;
    return buffer;
}

}  // namespace

StringBuffer& Variables::printDocumentWorkspace(int id, StringBuffer& out) {
    out << documentWorkspacePrefix << id;
    return out;
}

String Variables::getDocumentWorkspace(int id) {
    // printDocumentWorkspace does not check, so without this -1 would give ::document::Document-1.
    if (id < 0) return String();
    StringBuffer buffer(80, true);
    return printDocumentWorkspace(id, buffer);
}

String Variables::getModelVariableName(Document* document, const char* name) {
    return variableName(document, name, modelVariablePrefix);
}

String Variables::getEnableVariableName(Document* document, const char* name) {
    return variableName(document, name, enableVariablePrefix);
}

String Variables::getDisableReasonVariableName(Document* document, const char* name) {
    return variableName(document, name, disableReasonPrefix);
}

String Variables::getSubEnableVariableName(Document* document, const char* name,
                                           const char* subName) {
    String enable = getEnableVariableName(document, name);
    // A null name passes straight through and gets no suffix, so callers can still test for null.
    if (enable.c_str() == nullptr) return enable;
    StringBuffer buffer(80, true);
    buffer << enable << "/" << subName;
    return buffer;
}

bool Variables::processInterfaceList(Document* document, const TclObject& path, Document*& target,
                                     String& lastName) {
    if (document == nullptr) return false;
    int count = path.getElementCount();
    // Keeps count - 1 below from becoming the index -1.
    if (count == 0) return false;
    Document* current = document;
    // Stops before the last element, which is not looked up here. For {Holder Title} the loop runs
    // once, entering Holder's document, and Title becomes lastName; for {Title} it does not run.
    for (int i = 0; i + 1 < count; ++i) {
        TclObject element = path.getElement(i);
        const _jyx_telva_object::InterfaceID* id = current->getInterfaceID(element.getString());
        if (id == nullptr) return false;
        current = DocumentManager::getSubdocumentFromHolder(current->getModel(*id));
        if (current == nullptr) return false;
    }
    // Both outputs are set only after the whole walk succeeded. The callers below rely on this,
    // since they ignore the answer.
    target = current;
    lastName = String(path.getElement(count - 1).getString());
    return true;
}

String Variables::processInterfaceList(Document* document, const TclObject& path,
                                       NameFunction function) {
    Document* target = document;
    String lastName;
    // After a failed walk lastName is still null, and the name function turns a null name into a
    // null result.
    processInterfaceList(document, path, target, lastName);
    return function(target, lastName);
}

String Variables::getSubEnableVariableName(Document* document, const TclObject& path,
                                           const char* subName) {
    Document* target = document;
    String lastName;
    processInterfaceList(document, path, target, lastName);
    return getSubEnableVariableName(target, lastName.c_str(), subName);
}

int Variables::splitVariableName(const char* variableName, String& first, String& last) {
    TclObject command;
    // Each << appends one list element, so a name with spaces stays a single argument.
    command << "::Document::splitVariableName" << variableName;
    TclObject parts = command.eval();
    if (parts.isNull()) return 2;
    first = String(parts.getElement(0).getString());
    last = String(parts.getElement(2).getString());
    // A middle element of Model_ gives 0; another one, such as Enable_, gives 1.
    return modelVariablePrefix == parts.getElement(1).getString() ? 0 : 1;
}

String Variables::quoteListElement(const char* text) {
    TclObject element;
    element << text;
    return String(element.getString());
}

// ---- The tracer -----------------------------------------------------------------------------

namespace impl {

namespace {

// Runs `handle` on the model of a trace with the trace's interpreter current
// and finalization held off (a listener may drop the last reference to an
// object still in use further up). The interpreter being deleted: Tcl has
// dropped the traces; nothing is restored or reported.
template <class Handle>
char* traced(ClientData clientData, Tcl_Interp* interp, int flags, Handle handle) {
    // The client data must have been registered as a BasicModel pointer. A void pointer carries no
    // type, and scalar models have a second base class, so a pointer to that base would be misread
    // here.
    auto* model = static_cast<BasicModel*>(clientData);
    if (model == nullptr) return nullptr;
    // Tested before the interpreter is bound, so no handler runs Tcl in one that is being deleted.
    if ((flags & TCL_INTERP_DESTROYED) != 0) {
        model->forgetInterpreter();
        return nullptr;
    }
    // Both settings last for this scope only, so a nested trace gives the outer one its
    // interpreter back.
    _jyx_telva_utl::Local<Tcl_Interp*> current(_jyx_telva_tcl::utl::currentInterp, interp);
    _jyx_telva_utl::Local<bool> noFinalization(
        _jyx_telva_object::Finalizer::getPreventFinalization(), true);
    return const_cast<char*>(handle(model));
}

}  // namespace

char* VariableTracer::onSet(ClientData clientData, Tcl_Interp* interp, const char* name1,
                            const char* name2, int flags) {
    return traced(clientData, interp, flags,
                  [&](BasicModel* model) { return model->onSet(name1, name2); });
}

char* VariableTracer::onUnset(ClientData clientData, Tcl_Interp* interp, const char* name1,
                              const char* name2, int flags) {
    // Tcl ignores what an unset trace returns, so the answer cannot stop the unset; the model has
    // to recreate the variable itself.
    return traced(clientData, interp, flags,
                  [&](BasicModel* model) { return model->onUnset(name1, name2); });
}

}  // namespace impl
}  // namespace tcl
}  // namespace _jyx_telva_document
