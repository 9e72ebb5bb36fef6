// The top-level documents model: the process-wide list of the documents
// whose build has ended (every built window, dialog and sub-document that
// inherits from the main document), with listeners told when a document
// joins the list, leaves it or reports a change.
//
// The builder adds a document at the end of its build
// (addDocumentToTopLevelDocumentsModel, which finds the model through the
// document's model lookup: the main document carries it under ID). A
// document leaves the list when it is destroyed, through the one deleter
// (`remover`) that the model registers on every document it adds.
//
// The list holds documents weakly, in order, and keeps none alive; entries
// of gone documents are dropped by the next walk that meets them. Listeners
// are held weakly and notified in the order they were added; an Exception
// thrown by one listener is swallowed and the others still hear the event.
//
// Main thread only, apart from the creation guard of singleton().
#ifndef DOCUMENT_TOPLEVELDOCUMENTSMODEL_H
#define DOCUMENT_TOPLEVELDOCUMENTSMODEL_H

#include "document/Document.h"
#include "object/InterfaceID.h"
#include "object/WeakObjectList.h"

namespace _jyx_telva_document {

// The events; `document` is valid during the notification only (for the
// removed event it may be a document in its destruction).
struct TopLevelDocumentAddedEvent {
    Document* document;
};
struct TopLevelDocumentRemovedEvent {
    Document* document;
};
struct TopLevelDocumentChangedEvent {
    Document* document;
};

class TopLevelDocumentsListener : public _jyx_telva_object::DefaultObject {
  public:
    ~TopLevelDocumentsListener() override;
    virtual void fire(const TopLevelDocumentAddedEvent& event);
    virtual void fire(const TopLevelDocumentRemovedEvent& event);
    virtual void fire(const TopLevelDocumentChangedEvent& event);
};

class TopLevelDocumentsModel : public _jyx_telva_object::Model<TopLevelDocumentsListener> {
  public:
    // The deleter registered on every added document: takes it off the list
    // of its model (held weakly) when the document dies.
    class RemoveDocument : public Document::Deleter {
      public:
        explicit RemoveDocument(TopLevelDocumentsModel* model);
        ~RemoveDocument() override;
        void removeDocument(Document* document) override;

      private:
        _jyx_telva_object::WeakObjRef<TopLevelDocumentsModel> model;
    };

    // The one model, made on first use and never destroyed.
    static TopLevelDocumentsModel* singleton();

    TopLevelDocumentsModel();
    ~TopLevelDocumentsModel() override;

    // Nothing for null. Registers the remover on the document (on every
    // call), gives it one entry in the list (its first entry, or the first
    // gone entry, is kept; later ones of it and gone ones are dropped; else
    // it is appended) and fires the added event (on every call).
    void addDocument(Document* document);
    // Drops the document's entries and every gone one; fires the removed
    // event whether or not it was listed.
    void removeDocument(Document* document);
    // The last listed live document of that type; null when none.
    Document* findDocumentByTypeImpl(const _jyx_telva_object::InterfaceID& type) const;

    // The live documents, in list order (for walks by other code).
    _jyx_telva_object::WeakObjectList<Document>& getDocuments() const { return *documents; }

    // Fires the changed event to the singleton's listeners.
    static void notifyOnDocumentChange(Document* document);
    // Adds `document` to the model its own model lookup finds under ID;
    // nothing for null or when no such model is reachable.
    static void addDocumentToTopLevelDocumentsModel(Document* document);

    static _jyx_telva_object::ModelID<TopLevelDocumentsModel> ID;

  private:
    _jyx_telva_object::ObjRef<_jyx_telva_object::WeakObjectList<Document>> documents;
    _jyx_telva_object::ObjRef<RemoveDocument> remover;
};

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TOPLEVELDOCUMENTSMODEL_H
