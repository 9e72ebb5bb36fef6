// A model that keeps a sub-document alive inside another document.
//
// A document registers a DocumentHolder under an interface to own a
// sub-document; interface paths (tcl/Variables.h) and
// ::Document::getSubdocument reach the held document through it. The holder
// keeps the document by strong reference from its construction to its
// destruction.
#ifndef DOCUMENT_DOCUMENTHOLDER_H
#define DOCUMENT_DOCUMENTHOLDER_H

#include "object/WeakObjectList.h"

namespace _jyx_telva_document {

class Document;

// The listener interface of document holders; they send no events of their
// own yet.
class DocumentHolderListener : public _jyx_telva_object::DefaultObject {
  public:
    ~DocumentHolderListener() override;
};

class DocumentHolder : public _jyx_telva_object::DefaultModel<DocumentHolderListener> {
  public:
    // Holds `document` (null allowed).
    explicit DocumentHolder(Document* document);
    ~DocumentHolder() override;

    // The held document; null when none was given.
    Document* getDocument() const { return document; }

  private:
    _jyx_telva_object::ObjRef<Document> document;
};

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_DOCUMENTHOLDER_H
