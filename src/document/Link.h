// Links: how a document reacts when a model changes.
//
// A link is one object that is both a listener of some model and a command
// of a document. The model calls the listener's `fire` for an event; the link
// runs its command against its document:
//
//   Link<L, E>                 at once, inside the model's notification
//   tcl::FlipFlopLink<L, E>    at the next discharge of the deferred command
//                              queue, once however many events came before
//                              (document/tcl/FlipFlopLink.h)
//   Link2, FlipFlopLink2       the same for two events of one interface
//
// L is a listener interface (one virtual `fire(const E&)` per event type, each
// pure or with an empty default, derived from DefaultObject); E is the event
// the link reacts to. Events of L that the link does not override keep L's
// behaviour. A concrete link derives from one or more link templates and
// overrides the command's `run`:
//
//   class TitleLink : public Link<tcl::VariableListener, tcl::VariableChangedEvent> {
//     public:
//       explicit TitleLink(Document* d) : Link(d) { d->addLinkByID(this, Interfaces::Title); }
//       void run(Document* d) override { ... }
//   };
//
// addLinkByID runs the link's command once, through the virtual `run`: it is
// called from the most derived constructor (as above) or after construction,
// never from a base class's constructor.
//
// One object, one listener part, one command. Both bases of every template are
// virtual: a link deriving from several link templates over the same
// interface (a status link reacting to two events of the debugger session)
// has one L part, is registered once with the model, and runs the one
// command, the concrete class's `run`, for either event. Each template base
// keeps its own `document` reference; the concrete link sets them all to one
// document. Links are always enabled unless a concrete link overrides the
// enable operations of Command.
//
// Ownership. The document owns the link (a strong reference among its owned
// objects, taken by Document::addLinkByID); the link holds its document
// weakly, the models hold it weakly in their listener lists. No cycle: the
// link lives as long as the document that owns it, and dies without being
// taken off any model (the lists drop dead entries at their next walk). A
// pending entry of the deferred queue also keeps a link alive until it is
// discharged.
//
// A link whose document is gone, or being finalized, does nothing when an
// event comes. An exception of an immediate link's `run` leaves `fire` and is
// dropped by the notifying model, which goes on with its next listener
// (object/WeakObjectList.h).
//
// Main thread only.
#ifndef DOCUMENT_LINK_H
#define DOCUMENT_LINK_H

#include "document/Command.h"
#include "document/Document.h"
#include "object/Object.h"

namespace _jyx_telva_document {

// What every link template shares: the listener part L and the command
// part, both virtual bases, and the weak reference to the document the link
// runs on (one per link template in a concrete link).
template <class L>
class LinkBase : public virtual L, public virtual Command {
  public:
    typedef L ListenerType;

  protected:
    // Keeps `document` weakly (null gives a link that ignores every event).
    // Registers the link nowhere: the concrete link's constructor does.
    explicit LinkBase(Document* document) : document(document) {}
    ~LinkBase() override {}

    // The document, or null when it is gone or being finalized.
    Document* getLinkDocument() const { return document; }

  private:
    _jyx_telva_object::WeakObjRef<Document> document;
};

// Runs the command at once when the model fires E.
template <class L, class E>
class Link : public LinkBase<L> {
  public:
    typedef E EventType;

    explicit Link(Document* document) : LinkBase<L>(document) {}

    using L::fire;
    // Command::execute with the document: the enable rule applies, then the
    // command runs through the document's command runner or as `run`.
    // Nothing when the document is gone or being finalized.
    void fire(const E&) override {
        if (Document* target = this->getLinkDocument()) Command::execute(target);
    }
};

// Runs the command at once for either of two events of one interface.
template <class L, class E1, class E2>
class Link2 : public Link<L, E1> {
  public:
    explicit Link2(Document* document) : Link<L, E1>(document) {}

    using Link<L, E1>::fire;
    void fire(const E2&) override {
        if (Document* target = this->getLinkDocument()) Command::execute(target);
    }
};

// ---- Document::addLinkByID -------------------------------------------------------------

namespace impl {

// Registers `link` with the model of `id` in `document` (own, weak or
// inherited), when there is one of the identifier's class.
template <class LinkT, class M>
void registerLink(Document* document, LinkT* link, const _jyx_telva_object::ModelID<M>& id) {
    M* model = document->getModel(id);
    if (model != nullptr && link != nullptr) {
        typename M::ListenerType* listener = link;
        model->addListener(listener);
    }
}

}  // namespace impl

template <class LinkT, class... Ids>
void Document::addLinkByID(LinkT* link, const Ids&... ids) {
    addOwnedObject(link);
    if (link != nullptr) static_cast<Command*>(link)->execute(this);
    (impl::registerLink(this, link, ids), ...);
}

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_LINK_H
