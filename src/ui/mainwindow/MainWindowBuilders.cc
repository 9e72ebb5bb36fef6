// The builders of main-window and work-window documents (see
// MainWindowBuilders.h).
#include "ui/mainwindow/MainWindowBuilders.h"

#include "document/DocumentHolder.h"
#include "ui/mainwindow/WorkWindowMap.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ModelID;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::String;

namespace {

// The strong reference by which a work-window document holds itself, kept
// among its models; cleared by OnDestroyWorkWindow.
class SelfHold : public _jyx_telva_object::DefaultObject {
  public:
    // This closes a deliberate cycle: the document owns its models, and this model refers strongly
    // back to the document. The document therefore cannot end, even with no outside reference,
    // until release() breaks the cycle.
    explicit SelfHold(Document* document) : document(document) {}
    bool isHolding() const { return document != nullptr; }
    // Only the reference is dropped; the SelfHold stays among the document's models. After this
    // ownHold still finds it, while isHolding answers false.
    void release() { document = nullptr; }

  private:
    ObjRef<Document> document;
};

// The id is made on first use and never deleted, so it stays valid for documents that end late in
// the life of the process.
ModelID<SelfHold>& selfHoldID() {
    static auto* id = new ModelID<SelfHold>;
    return *id;
}

// The document's own SelfHold (never one found through inheritance); null.
SelfHold* ownHold(Document* document) {
    if (document == nullptr) return nullptr;
    const Document* where = nullptr;
    // getModel also reports in `where` which document supplied the model. A hold found in a parent
    // is rejected below by comparing that with the document asked; releasing it would end the
    // wrong window.
    auto* hold = dynamic_cast<SelfHold*>(
        document->getModel(static_cast<const InterfaceID&>(selfHoldID()), &where));
    return where == document ? hold : nullptr;
}

// The result is a bare pointer; each builder's `keep` member takes the strong reference as soon as
// the base class is constructed.
Document* newDocument(const InterfaceID& type, const char* name) {
    return Document::recordDocumentCreation(new Document(type, String(name)));
}

}  // namespace

// ---- MainWindowDocumentBuilder --------------------------------------------------------------

MainWindowDocumentBuilder::MainWindowDocumentBuilder()
    : BaseDocumentBuilder(newDocument(DocumentTypeMainWindow, "DocumentTypeMainWindow")),
      keep(getDocument()) {
    // By now `keep` already holds the document, so it cannot end while the workspace is built.
    buildDocumentWorkspace();
}

MainWindowDocumentBuilder::~MainWindowDocumentBuilder() {}

void MainWindowDocumentBuilder::createOwnVariables() {
    BaseDocumentBuilder::createOwnVariables();
    Document* window = getDocument();
    if (window == nullptr) return;
    addTclStringVariable(MainWindowWidgetName, "MainWindowWidgetName", "");
    addTclStringVariable(WorkWindowWidgetName, "WorkWindowWidgetName", "");
    window->addName(String("WorkWindowMapModel"), WorkWindowMapModel::ID);
    // Interfaces::printToConsole reaches the work windows through the model under this ID; without
    // it, console text would be dropped.
    window->addModel(WorkWindowMapModel::ID, new WorkWindowMapModel(window));
}

// ---- WorkWindowDocumentBuilder --------------------------------------------------------------

WorkWindowDocumentBuilder::WorkWindowDocumentBuilder(const String& title)
    : WorkWindowDocumentBuilder(title, nullptr, DocumentTypeWorkWindow, nullptr) {}

WorkWindowDocumentBuilder::WorkWindowDocumentBuilder(const String& title, Document* held,
                                                     const InterfaceID& heldType,
                                                     const char* heldTypeName)
    : BaseDocumentBuilder(newDocument(DocumentTypeWorkWindow, "DocumentTypeWorkWindow")),
      keep(getDocument()),
      title(title),
      held(held),
      heldType(&heldType),
      heldTypeName(heldTypeName) {
    // The initializers above keep only the address of heldType, so the caller's InterfaceID must
    // outlive the builder: it is read again in createOwnVariables. The process-wide identifiers
    // meet this; a temporary would not.
    buildDocumentWorkspace();
}

WorkWindowDocumentBuilder::~WorkWindowDocumentBuilder() {}

void WorkWindowDocumentBuilder::createOwnVariables() {
    BaseDocumentBuilder::createOwnVariables();
    Document* window = getDocument();
    if (window == nullptr) return;
    addTclStringVariable(WorkWindowWidgetName, "WorkWindowWidgetName", "");
    addTclStringVariable(Title, "Title", title.isNull() ? "" : title.c_str());
    addTclBooleanVariable(HasConsole, "HasConsole", true);
    addTclStringVariable(CurrentCompilationTab, "CurrentCompilationTab", "console");
    addTclBooleanVariable(ShowCompilationView, "ShowCompilationView", false);
    // The constructor that takes only a title passes a null `held`, so this block is skipped and
    // its heldType goes unused. With a held document but an empty type name, the holder is still
    // added, only without a registered name.
    if (held != nullptr) {
        if (!heldTypeName.isEmpty()) window->addName(heldTypeName, *heldType);
        window->addModel(*heldType, new DocumentHolder(held));
    }
}

void WorkWindowDocumentBuilder::createCommands() {
    BaseDocumentBuilder::createCommands();
    // One shared command object serves all work windows, which is why run() takes the document as
    // its argument and the command must keep no state of a single window.
    addTclCommand(OnDestroyWorkWindowCommand::singleton(), OnDestroyWorkWindow,
                  "OnDestroyWorkWindow");
}

void WorkWindowDocumentBuilder::postBuild() {
    BaseDocumentBuilder::postBuild();
    Document* window = getDocument();
    // A document that already has its own SelfHold, even a released one, gets no second one, so
    // running this step again does not revive a closed window.
    if (window == nullptr || ownHold(window) != nullptr) return;
    // Until this point only outside references such as the builder's `keep` hold the document. A
    // build that throws earlier thus leaves no self-held document behind.
    window->addModel(selfHoldID(), new SelfHold(window));
}

bool WorkWindowDocumentBuilder::isHeld(Document* workWindow) {
    SelfHold* hold = ownHold(workWindow);
    return hold != nullptr && hold->isHolding();
}

Document* WorkWindowDocumentBuilder::getHeldDocument(Document* workWindow,
                                                     const InterfaceID& heldType) {
    // The type is compared by address, since DocumentTypeWorkWindow is a single static object; an
    // equal-looking copy would not match.
    if (workWindow == nullptr || &workWindow->getType() != &DocumentTypeWorkWindow) return nullptr;
    return getSubdocument(workWindow, heldType);
}

// The release may drop the last reference and destroy the document together with this hold, so the
// caller needs a reference of its own across the command, as onCloseWorkWindow has. A second run
// changes nothing.
void WorkWindowDocumentBuilder::OnDestroyWorkWindowCommand::run(Document* document) {
    // Only the document's own hold: one found through inheritance belongs
    // to another document.
    if (SelfHold* hold = ownHold(document)) hold->release();
}

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2
