// Object links: links whose command works on the model object a document is
// about (its Project, its SimulationSession).
//
// An object link is an ObjectCommand<T> (TypedCommands.h) and a link
// (Link.h, tcl/FlipFlopLink.h) in one object. When its event comes, the link
// part runs the command against the link's document; the command looks the
// document's T up under T::ID and runs the typed `run` with it, or does
// nothing while the document holds none. Nothing about the object is kept in
// the link: a T added or replaced after the link was made is the one used.
//
//   ObjectLink<T, L, E>                  one event, at once
//   ObjectLink2<T, L, E1, E2>            two events, at once
//   tcl::FlipFlopObjectLink2<T, L, E1, E2>   two events, deferred
//   tcl::FlipFlopVariableObjectLink<T>   variable changes, deferred
//                                        (the last two in tcl/FlipFlopLink.h)
//
// Derived classes override the typed `run` (and may replace one `fire` with
// a reaction of their own); object links are always enabled unless a derived
// class overrides a typed enable operation.
//
// Main thread only.
#ifndef DOCUMENT_OBJECTLINK_H
#define DOCUMENT_OBJECTLINK_H

#include "document/Link.h"
#include "document/TypedCommands.h"

namespace _jyx_telva_document {

template <class T, class LinkPart>
class ObjectLinkBase : public ObjectCommand<T>, public LinkPart {
  public:
    explicit ObjectLinkBase(Document* document) : LinkPart(document) {}

    using LinkPart::fire;
    using ObjectCommand<T>::run;
    using ObjectCommand<T>::isEnabled;
    using ObjectCommand<T>::printDisableReason;
    using ObjectCommand<T>::isAlwaysEnabled;
    using ObjectCommand<T>::setupListeners;
};

template <class T, class L, class E>
class ObjectLink : public ObjectLinkBase<T, Link<L, E>> {
  public:
    explicit ObjectLink(Document* document) : ObjectLinkBase<T, Link<L, E>>(document) {}
};

template <class T, class L, class E1, class E2>
class ObjectLink2 : public ObjectLinkBase<T, Link2<L, E1, E2>> {
  public:
    explicit ObjectLink2(Document* document) : ObjectLinkBase<T, Link2<L, E1, E2>>(document) {}
};

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_OBJECTLINK_H
