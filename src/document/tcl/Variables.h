// The names of document variables, and the Tcl traces through which writes
// of those variables reach their models.
//
// Every document keeps its state in global Tcl variables of a namespace of
// its own, its workspace:
//
//   workspace         "::document::Document" + identifier   ::document::Document12
//   model variable    workspace + "::Model_" + name         ...Document12::Model_Title
//   enable variable   workspace + "::Enable_" + name
//   disable reason    workspace + "::DisableReason_" + name
//   sub-enable        enable variable + "/" + sub-name
//
// The identifier is printed in decimal, without leading zeros. The
// workspace is that of the document that registered the name (the owner):
// names are resolved with Document::getInterfaceID, so a name a document
// inherits has its variable in the workspace of the document it inherits
// from. Asking for a name gives the owner an identifier if it had none.
//
// An interface path is a Tcl list of names: every element but the last names
// a DocumentHolder model of the current document, whose held document
// becomes the current one; the last element is the name looked up in the
// document reached. A one-element path addresses the document itself.
//
// A null result is the null String: a null document, an unknown name or a
// path that cannot be followed. Nothing here throws or reports.
//
// Main thread only, inside Tcl calls and variable traces.
#ifndef DOCUMENT_TCL_VARIABLES_H
#define DOCUMENT_TCL_VARIABLES_H

#include <tcl.h>

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class StringBuffer;
}

namespace _jyx_telva_document {

class Document;

namespace tcl {

class Variables {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    // One of the three name functions below.
    typedef String (*NameFunction)(Document* document, const char* name);

    static const String documentWorkspacePrefix;  // "::document::Document"
    static const String modelVariablePrefix;      // "Model_"
    static const String enableVariablePrefix;     // "Enable_"
    static const String disableReasonPrefix;      // "DisableReason_"

    // Writes the workspace name of `id` into `out` (no check) and returns it.
    static _jyx_telva_utl::StringBuffer& printDocumentWorkspace(int id,
                                                                _jyx_telva_utl::StringBuffer& out);
    // The workspace name; null for a negative identifier. The document need
    // not exist.
    static String getDocumentWorkspace(int id);

    // The variable names of an interface name as seen from `document`.
    static String getModelVariableName(Document* document, const char* name);
    static String getEnableVariableName(Document* document, const char* name);
    static String getDisableReasonVariableName(Document* document, const char* name);
    // The enable variable name, "/" and the sub-name; null when the enable
    // variable name is null.
    static String getSubEnableVariableName(Document* document, const char* name,
                                           const char* subName);

    // Follows the interface path from `document`: on success sets `target`
    // to the document reached and `lastName` to the path's last element and
    // answers true; otherwise answers false and leaves both alone.
    static bool processInterfaceList(Document* document, const TclObject& path, Document*& target,
                                     String& lastName);
    // The name function applied to where the path leads (a path that cannot
    // be followed gives null).
    static String processInterfaceList(Document* document, const TclObject& path,
                                       NameFunction function);
    static String getSubEnableVariableName(Document* document, const TclObject& path,
                                           const char* subName);

    // Splits a document variable name with the script library's
    // ::Document::splitVariableName: sets `first` to element 0 (the
    // document identifier) and `last` to element 2 (the name inside the
    // workspace) of its answer and returns 0 when element 1 is "Model_",
    // else 1. Returns 2, leaving both alone, when the evaluation fails.
    static int splitVariableName(const char* variableName, String& first, String& last);

    // `text` quoted as one Tcl list element: the string form of a list of
    // that one element ("a b" gives "{a b}", a plain word stays bare, null
    // and "" give "{}"). How recorded values and generated hook lines quote.
    static String quoteListElement(const char* text);
};

namespace impl {

// The two Tcl variable-trace procedures of every variable model. The client
// data is the model (a BasicModel); null client data does nothing. Each
// binds the interpreter as the current one and holds object finalization off
// while the model handles the write or unset, and returns the model's answer:
// null lets the write stand, a message makes Tcl fail the write with it.
class VariableTracer {
  public:
    static char* onSet(ClientData clientData, Tcl_Interp* interp, const char* name1,
                       const char* name2, int flags);
    static char* onUnset(ClientData clientData, Tcl_Interp* interp, const char* name1,
                         const char* name2, int flags);
};

}  // namespace impl
}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_VARIABLES_H
