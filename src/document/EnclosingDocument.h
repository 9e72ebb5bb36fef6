// How a command or a link reaches the document it works for: the document
// it runs on when that is a T, else the nearest document above it (the
// `parent` chain its builders set) that is a T.
//
//   AnalysisWindow* window = enclosingDocument<AnalysisWindow>(document);
//
// A table built under a window and the window itself both answer the
// window; a document with no T above it (or null) answers null, and so does
// one whose chain reaches a parent that is gone. The chain is walked anew at
// every call (parents are held weakly). Main thread only.
#ifndef DOCUMENT_ENCLOSINGDOCUMENT_H
#define DOCUMENT_ENCLOSINGDOCUMENT_H

#include "document/Document.h"

namespace _jyx_telva_document {

template <class T>
T* enclosingDocument(Document* document) {
    for (Document* d = document; d != nullptr; d = d->parent)
        if (T* typed = dynamic_cast<T*>(d)) return typed;
    return nullptr;
}

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_ENCLOSINGDOCUMENT_H
