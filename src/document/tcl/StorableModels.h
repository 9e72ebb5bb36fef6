// Storable models and the links that store them.
//
// A document keeps part of its state on disk: each storable object is
// registered under a name, and Document::storeNamedObject writes it into the
// file of that name in the document's store directory. Two pieces here:
//
//   StorableTclObjectSet   a model that is no Tcl variable: a set of Tcl
//                          values unique by text (the traced objects of a
//                          simulation, for example), with change events,
//                          stored as the text of one Tcl list
//   StoreModelLink<M, E>   a deferred link (FlipFlopLink.h) that stores the
//                          document's object of a name whenever a model M
//                          reports E; StoreVariableModelLink is its form for
//                          the storable document variables
//
// So storing is automatic and coalesced: however many changes come between
// two discharges of the deferred queue, the file is rewritten once, with the
// state at the discharge. A variable model whose storing is disabled
// (utl/Storable.h) is skipped by the document.
//
// Loading a set: a missing file is an empty set (the set is emptied and its
// listeners told). A file that exists but cannot be read, or whose text is no
// Tcl list, is damage: the set keeps its members, nobody is told (so the store
// link does not overwrite the file) and a line goes to the debug stream.
//
// Main thread only.
#ifndef DOCUMENT_TCL_STORABLEMODELS_H
#define DOCUMENT_TCL_STORABLEMODELS_H

#include "document/Document.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/Storable.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {

// The event of a change of a set: it carries nothing.
struct StorableTclObjectSetChangedEvent {};

class StorableTclObjectSetListener : public _jyx_telva_object::DefaultObject {
  public:
    ~StorableTclObjectSetListener() override;
    virtual void fire(const StorableTclObjectSetChangedEvent& event) = 0;
};

class StorableTclObjectSet : public _jyx_telva_object::DefaultModel<StorableTclObjectSetListener>,
                             public _jyx_telva_utl::Storable {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // Empty.
    StorableTclObjectSet();
    ~StorableTclObjectSet() override;

    // Adds `value` unless a member has its text; the listeners are told when
    // the set grew.
    void insert(const TclObject& value);
    // Removes the member with the text of `value`; the listeners are told
    // when the set shrank.
    void erase(const TclObject& value);
    // Removes every member and tells the listeners; nothing for an empty set.
    void clear();
    // Replaces the members by the elements of `list` (one per text, in list
    // order) and tells the listeners once, also when nothing changed.
    void restore(const TclObject& list);
    // A new Tcl list of the members, in the set's order.
    TclObject serialize() const;

    int getSize() const { return int(members.size()); }
    // Whether a member has the text of `value`.
    bool contains(const TclObject& value) const;

    // Writes the text of serialize() as the whole file through FileWrites;
    // a failure throws and leaves the file as it was.
    void storeData(const char* path) override;
    // restore from the file's text; see the file comment for missing and
    // damaged files.
    void loadData(const char* path) override;

  private:
    // Tells the listeners.
    void changed();

    // Unique by text (StandardHasher<TclObject>).
    _jyx_telva_utl::HashSet<TclObject> members;
};

template <class M, class E>
class StoreModelLink : public FlipFlopLink<typename M::ListenerType, E> {
  public:
    typedef FlipFlopLink<typename M::ListenerType, E> Base;

    // Keeps `document` and `model` weakly and a copy of `name`. With a model
    // (and a document), the document owns the link and the model has it
    // among its listeners; with a null model the link is neither.
    StoreModelLink(Document* document, M* model, const _jyx_telva_utl::String& name)
        : Base(document), watchedModel(model), storedName(name) {
        if (model == nullptr || document == nullptr) return;
        document->addOwnedObject(this);
        typename M::ListenerType* listener = this;
        model->addListener(listener);
    }

    // Stores the document's object of the name (Document::storeNamedObject).
    void run(Document* document) override {
        if (document != nullptr) document->storeNamedObject(storedName);
    }

    const _jyx_telva_utl::String& getStoredName() const { return storedName; }

  private:
    _jyx_telva_object::WeakObjRef<M> watchedModel;
    _jyx_telva_utl::String storedName;
};

class StoreVariableModelLink : public StoreModelLink<VariableBasedModel, VariableChangedEvent> {
  public:
    StoreVariableModelLink(Document* document, VariableBasedModel* model,
                           const _jyx_telva_utl::String& name)
        : StoreModelLink(document, model, name) {}
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_STORABLEMODELS_H
