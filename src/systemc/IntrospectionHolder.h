// The design-file model of a document, without the loader.
//
// IntrospectionHolder is the model of a document: attached to one design
// file at a time (`setDesignFile`), it passes its holder's change events on
// to its own listeners, and stores and restores the namespace's attribute
// list (systemc/Introspection.h) as the document's named object
// "IntrospectionHolder". The loader that reads the files is in
// systemc/IntrospectionLoader.h; a caller that looks into the namespace
// includes systemc/Introspection.h.
//
// Main thread only.
#ifndef SYSTEMC_INTROSPECTIONHOLDER_H
#define SYSTEMC_INTROSPECTIONHOLDER_H

#include "object/FileData.h"
#include "object/InterfaceID.h"
#include "utl/Storable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {

class Introspection;

class IntrospectionHolder : public _jyx_telva_utl::filedata::FileDataModel<Introspection>,
                            public _jyx_telva_utl::Storable {
  public:
    static _jyx_telva_object::InterfaceID ID;

    IntrospectionHolder() {}

    // Points the model at the design file `path` (the steps of
    // FileDataModel::setFilename): the same name only updates the current
    // holder; another leaves the old holder, takes the loader's holder of
    // the file, updates it, listens to it and tells the own listeners once.
    void setDesignFile(const _jyx_telva_utl::String& path);
    // The namespace shown; null without a file or when it cannot be read.
    Introspection* getIntrospection() const { return getFileData(); }

    // The namespace's attribute list; nothing without a namespace.
    void storeData(const char* path) override;
    void loadData(const char* path) override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_INTROSPECTIONHOLDER_H
