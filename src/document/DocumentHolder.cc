// Document holders (see DocumentHolder.h).
#include "document/DocumentHolder.h"

#include "document/Document.h"

namespace _jyx_telva_document {

DocumentHolderListener::~DocumentHolderListener() {}

// Defined here, where Document is complete: the header only forward-declares it, and the reference
// needs the full type.
DocumentHolder::DocumentHolder(Document* document) : document(document) {}

DocumentHolder::~DocumentHolder() {}

}  // namespace _jyx_telva_document
