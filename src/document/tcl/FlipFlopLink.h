// Deferred links: links (document/Link.h) whose command runs at the next
// discharge of the deferred command queue (FlipFlop.h) instead of inside the
// model's notification.
//
// `fire` hands the pair (document, the link's command) to
// FlipFlop::scheduleCommand. The queue keeps a pair once however often it is
// scheduled before the next discharge, drops it for a null document or one
// whose destruction has begun, and at the discharge runs Command::execute,
// so the enable rule is asked then, not when the event came. A burst of
// changes thus costs one run per (document, link).
//
//   FlipFlopLink<L, E>                   one event
//   FlipFlopLink2<L, E1, E2>             either of two events of one interface
//   FlipFlopObjectLink2<T, L, E1, E2>    the same, as an object link
//                                        (document/ObjectLink.h)
//   FlipFlopVariableObjectLink<T>        changes of variable models, as an
//                                        object link
//
// Ownership and the rules for several link bases in one object are those of
// document/Link.h. Main thread only.
#ifndef DOCUMENT_TCL_FLIPFLOPLINK_H
#define DOCUMENT_TCL_FLIPFLOPLINK_H

#include "document/Command.h"
#include "document/Document.h"
#include "document/Link.h"
#include "document/ObjectLink.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/VariableModels.h"
#include "object/Object.h"

namespace _jyx_telva_document {
namespace tcl {

template <class L, class E>
class FlipFlopLink : public LinkBase<L> {
  public:
    typedef E EventType;

    explicit FlipFlopLink(Document* document) : LinkBase<L>(document) {}

    using L::fire;
    // Queues (document, this command) for the next discharge; nothing when
    // the document is gone or being finalized.
    void fire(const E&) override { schedule(); }

  protected:
    // What `fire` does, for derived links that replace `fire` and schedule
    // only under conditions of their own.
    void schedule() { FlipFlop::singleton()->scheduleCommand(this->getLinkDocument(), this); }
};

template <class L, class E1, class E2>
class FlipFlopLink2 : public FlipFlopLink<L, E1> {
  public:
    explicit FlipFlopLink2(Document* document) : FlipFlopLink<L, E1>(document) {}

    using FlipFlopLink<L, E1>::fire;
    void fire(const E2&) override { this->schedule(); }
};

template <class T, class L, class E1, class E2>
class FlipFlopObjectLink2 : public ObjectLinkBase<T, FlipFlopLink2<L, E1, E2>> {
  public:
    explicit FlipFlopObjectLink2(Document* document)
        : ObjectLinkBase<T, FlipFlopLink2<L, E1, E2>>(document) {}
};

template <class T>
class FlipFlopVariableObjectLink
    : public ObjectLinkBase<T, FlipFlopLink<VariableListener, VariableChangedEvent>> {
  public:
    explicit FlipFlopVariableObjectLink(Document* document)
        : ObjectLinkBase<T, FlipFlopLink<VariableListener, VariableChangedEvent>>(document) {}
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_FLIPFLOPLINK_H
