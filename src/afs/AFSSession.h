// Namespace paths and their parser.
//
// Path syntax (after the namespace's own rewriting, AFS::preprocessAFSPath):
//
//   - A path is a sequence of elements separated by one or more '.'
//     characters; empty elements (leading, trailing or repeated dots) are
//     dropped. A path without elements designates the root node.
//   - An element is, after optional leading white space, an optional kind
//     part '(' kind-text ')' followed by the name. The kind text is
//     everything up to the first ')'; the name is the whole rest, white
//     space included. Without a kind part, or with a '(' never closed, the
//     kind is empty and the name is the rest after the leading white space.
//   - The parsed element is the list {kind-text name}; an empty kind means
//     any kind; a kind text may name several kinds separated by '|', ',',
//     blanks or tabs (afs/HandleAFSKinds.h).
//
//   'top'                  {{} top}
//   '(module)cpu'          {module cpu}
//   '  (port|export) p*'   {{port|export} { p*}}
//   '(abc'                 {{} (abc}
//   'top..cpu.'            {{} top} {{} cpu}
//   '(a)(b)c'              {a (b)c}
//
// The separator expression "\.+" and the element expression
// "^\s*(\(([^\)]*)\))?(.*)?$" are Tcl regular expressions held by the AFS.
// The text is split with Tcl's regular-expression engine directly (scripts
// have the same split as ::Utilities::splitre of the script library); each
// element is matched by Tcl's `regexp` evaluated in the namespace
// "::AFSSession_AFSPathElementsCollector", whose variables all,
// kind_with_parens, kind and name are read back. Every evaluation is built
// of list objects, so a path word is only ever matched as text: brackets,
// dollars, braces and backslashes in it never run.
//
// Re-entry: parsing evaluates Tcl in the current interpreter (commands
// `namespace`, `eval` and `::regexp`; a script that renamed them re-enters
// the program through whatever replaced them).
#ifndef AFS_AFSSESSION_H
#define AFS_AFSSESSION_H

#include "afs/AFS.h"

namespace _jyx_telva_v2 {
namespace afs {

class AFSSession : public virtual _jyx_telva_object::DefaultObject {
  public:
    // Locks `root` for the parser's life and copies its path expressions.
    explicit AFSSession(const AFS* root);
    ~AFSSession() override;

    // The parsed path of `path` after the namespace's preprocessAFSPath: a
    // list of {kind name} elements. Throws an Exception with Tcl's message
    // when an element cannot be parsed (no interpreter, or an evaluation
    // that fails): a path is never taken silently for the root.
    AFSPath parseAFSPath(const String& path) const;
    // The node that `path` names literally (AFS::getAFSNode), or null.
    // Throws as parseAFSPath.
    const AFSNode* getAFSNode(const String& path) const;

    // The namespace searched; never null.
    const AFS* getAFS() const { return root; }

  private:
    _jyx_telva_object::ConstObjRef<AFS> root;
    String separatorExpression;
    String elementExpression;
    TclObject matchVariableNames;
};

// The default path parser of the namespace `root` (not null): its live one,
// else a new one that nobody holds yet (it survives until the next
// finalization pass unless held). The namespace refers to it weakly, so
// every caller in between gets the same parser. Callers use it within the
// current main-loop step or hold it.
const AFSSession* getDefaultAFSSession(const AFS* root);

// The pieces of `text` between successive matches of the Tcl regular
// expression `expression`, in order (empty pieces included), as a Tcl list:
// what ::Utilities::splitre of the script library answers. Throws an
// Exception with Tcl's message for an expression Tcl refuses.
TclObject splitAtRegularExpression(const TclObject& text, const TclObject& expression);

}  // namespace afs
}  // namespace _jyx_telva_v2

#endif  // AFS_AFSSESSION_H
