// The enable model (see EnableLinks.h).
#include "document/tcl/EnableLinks.h"

#include "tcl/TclObject.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Only the reason variable's name is stored here, so a script cannot count on that variable
// existing before the first enableCommand.
EnableCommandModel::EnableCommandModel(const String& enableVariableName,
                                       const String& disableReasonVariableName)
    : BooleanVariableModel(enableVariableName, true),
      disableReasonVariableName(disableReasonVariableName) {}

// The flag goes first: listeners that setValue tells still find the previous reason. A reason
// passed with `enabled` true is dropped, so (true, "busy") leaves 1 and an empty text.
void EnableCommandModel::enableCommand(bool enabled, const char* reason) {
    setValue(TclObject(enabled ? 1 : 0));
    TclObject command;
    command << "set" << disableReasonVariableName << (enabled || reason == nullptr ? "" : reason);
    command.eval();
}

}  // namespace tcl
}  // namespace _jyx_telva_document
