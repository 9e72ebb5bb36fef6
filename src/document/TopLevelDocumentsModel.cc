// The top-level documents model (see TopLevelDocumentsModel.h).
#include "document/TopLevelDocumentsModel.h"

#include <atomic>

#include "utl/OneTime.h"

namespace _jyx_telva_document {

using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjectList;

// Keeps the list and its listeners in step: adding and removing both change the list first and
// then send the event, so a listener that walks the list sees the new state. Documents enter
// through the model their own lookup finds, whereas change events go straight to the singleton.
// One shared remover leads from a document's destruction back to removeDocument.
_jyx_telva_object::ModelID<TopLevelDocumentsModel> TopLevelDocumentsModel::ID;

TopLevelDocumentsListener::~TopLevelDocumentsListener() {}
void TopLevelDocumentsListener::fire(const TopLevelDocumentAddedEvent&) {}
void TopLevelDocumentsListener::fire(const TopLevelDocumentRemovedEvent&) {}
void TopLevelDocumentsListener::fire(const TopLevelDocumentChangedEvent&) {}

TopLevelDocumentsModel::RemoveDocument::RemoveDocument(TopLevelDocumentsModel* model)
    : model(model) {}

TopLevelDocumentsModel::RemoveDocument::~RemoveDocument() {}

void TopLevelDocumentsModel::RemoveDocument::removeDocument(Document* document) {
    // The weak reference gives null once the model is gone, so a document that outlives its model
    // is deleted without touching it.
    if (TopLevelDocumentsModel* owner = model) owner->removeDocument(document);
}

TopLevelDocumentsModel* TopLevelDocumentsModel::singleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<TopLevelDocumentsModel>* holder = nullptr;
    // The reference itself lives on the heap and is not deleted here, so static destruction at
    // exit cannot release the model while documents still use it.
    _jyx_telva_utl::impl::createOnce(state, holder, [] {
        return new ObjRef<TopLevelDocumentsModel>(new TopLevelDocumentsModel);
    });
    return *holder;
}

TopLevelDocumentsModel::TopLevelDocumentsModel()
    : documents(new WeakObjectList<Document>), remover(new RemoveDocument(this)) {}

TopLevelDocumentsModel::~TopLevelDocumentsModel() {}

void TopLevelDocumentsModel::addDocument(Document* document) {
    if (document == nullptr) return;
    document->addDeleter(remover);
    // The list's add is the one pass that keeps the document's first entry
    // (or takes the first gone one) and drops later ones.
    documents->addElement(document);
    notifyListeners(TopLevelDocumentAddedEvent{document});
}

void TopLevelDocumentsModel::removeDocument(Document* document) {
    documents->removeElement(document);
    notifyListeners(TopLevelDocumentRemovedEvent{document});
}

namespace impl {

// Keeps the last document of the wanted type that the list hands it.
class FinderByType : public _jyx_telva_utl::OutIterator<Document*> {
  public:
    explicit FinderByType(const _jyx_telva_object::InterfaceID& type)
        : result(nullptr), type(type) {}
    void push(Document* document) override {
        // Types are compared by address, so a document of a derived type does not match its base
        // type. A later match overwrites an earlier one: of matching documents first and second,
        // second is returned.
        if (&document->getType() == &type) result = document;
    }

    Document* result;
    const _jyx_telva_object::InterfaceID& type;
};

}  // namespace impl

Document* TopLevelDocumentsModel::findDocumentByTypeImpl(
    const _jyx_telva_object::InterfaceID& type) const {
    impl::FinderByType finder(type);
    documents->getElements(finder);
    return finder.result;
}

void TopLevelDocumentsModel::notifyOnDocumentChange(Document* document) {
    // This creates the model if nothing has used it yet, and passes a null document on to the
    // listeners unchanged.
    singleton()->notifyListeners(TopLevelDocumentChangedEvent{document});
}

void TopLevelDocumentsModel::addDocumentToTopLevelDocumentsModel(Document* document) {
    if (document == nullptr) return;
    if (TopLevelDocumentsModel* model = document->getModel(ID)) model->addDocument(document);
}

}  // namespace _jyx_telva_document
