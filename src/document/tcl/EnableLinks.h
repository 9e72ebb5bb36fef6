// The enable state of commands, mirrored into Tcl variables.
//
// Every command that is not always enabled has two variables in its
// document's workspace (Variables.h): the enable flag "Enable_<name>" (1 or 0)
// and the disable reason "DisableReason_<name>" (the reason text, or empty),
// to which the script library binds the state of buttons and menu entries.
//
//   EnableCommandModel    the receiver of one command's state (an
//                         EnableCommand, Command.h): a boolean variable model
//                         on the enable flag, plus the name of the plain Tcl
//                         variable of the reason
//   StandardEnableLink    a deferred link (FlipFlopLink.h) that, on any
//   FlipFlopEnableLink    change of the variable models it listens to,
//                         recomputes the command's state at the next discharge
//                         and hands it to the enable model (EnableLinkBase,
//                         Command.h); the two names are one link
//   FlipFlopEnableLink4   the same link reacting to events of four listener
//                         kinds
//
// A command's setupListeners (called once per document by
// Document::setEnabler) makes its enable link and adds it with
// Document::addLinkByID (document/Link.h) under the identifiers of the models
// whose changes can change the answer: the document owns the link, its first
// run sets both variables at once, and from then on every burst of changes
// leads to one recomputation at the next discharge.
//
//   void MyCommand::setupListeners(Document* d, EnableCommand* enabler) {
//       d->addLinkByID(new StandardEnableLink(d, enabler, this), Interfaces::ViewTime);
//   }
//
// A link whose command or enable model has died does nothing. Main thread
// only.
#ifndef DOCUMENT_TCL_ENABLELINKS_H
#define DOCUMENT_TCL_ENABLELINKS_H

#include "document/Command.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {

class EnableCommandModel : public BooleanVariableModel, public EnableCommand {
  public:
    // The enable variable starts at 1; the reason variable is not written
    // until the first enableCommand.
    EnableCommandModel(const _jyx_telva_utl::String& enableVariableName,
                       const _jyx_telva_utl::String& disableReasonVariableName);

    // Writes 1 or 0 into the enable variable (setValue: validated, the
    // listeners told), then sets the reason variable to `reason`, or to the
    // empty text when enabled or when `reason` is null. A failing Tcl `set`
    // of the reason is ignored.
    void enableCommand(bool enabled, const char* reason) override;

    const _jyx_telva_utl::String& getDisableReasonVariableName() const {
        return disableReasonVariableName;
    }

  private:
    _jyx_telva_utl::String disableReasonVariableName;
};

class StandardEnableLink : public FlipFlopLink<VariableListener, VariableChangedEvent>,
                           public EnableLinkBase {
  public:
    // `document` and `enabler` and `command` are all held weakly.
    StandardEnableLink(Document* document, EnableCommand* enabler, Command* command)
        : FlipFlopLink(document), EnableLinkBase(enabler, command) {}

    using EnableLinkBase::run;
    using FlipFlopLink::fire;
};

class FlipFlopEnableLink : public StandardEnableLink {
  public:
    using StandardEnableLink::StandardEnableLink;
};

// The enable link over four (listener, event) pairs; two pairs may share a
// listener interface (the object then has one listener part of it).
template <class L1, class E1, class L2, class E2, class L3, class E3, class L4, class E4>
class FlipFlopEnableLink4 : public FlipFlopLink<L1, E1>,
                            public FlipFlopLink<L2, E2>,
                            public FlipFlopLink<L3, E3>,
                            public FlipFlopLink<L4, E4>,
                            public EnableLinkBase {
  public:
    FlipFlopEnableLink4(Document* document, EnableCommand* enabler, Command* command)
        : FlipFlopLink<L1, E1>(document),
          FlipFlopLink<L2, E2>(document),
          FlipFlopLink<L3, E3>(document),
          FlipFlopLink<L4, E4>(document),
          EnableLinkBase(enabler, command) {}

    using EnableLinkBase::run;
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_ENABLELINKS_H
