// A client token on a BLT tree that Tcl scripts know by name.
//
// The tree views keep their rows in the BLT tree behind a hierarchical-table
// widget, and the BLT-tree variable model (document/tcl/StructuredModels.h) keeps
// a tree named as its variable. A TreeHolder takes a client token on such a
// tree, found by its Tcl name in the current interpreter, through which the
// program creates, finds, moves and sorts nodes and sets their values
// directly (the BLT tree C interface, <bltTree.h>).
//
// The holder does not own the tree: releasing the token (at destruction)
// leaves the tree to the Tcl command that made it. A holder whose tree was not
// found has a null token; its operations do nothing. Deleting the interpreter
// frees its trees with every token on them: the holder keeps the interpreter
// (Tcl_Preserve) and releases its token only while the interpreter lives.
//
// Main thread only.
#ifndef TCL_BLT_TREEHOLDER_H
#define TCL_BLT_TREEHOLDER_H

#include <tcl.h>

#include "utl/String.h"

// The handles of <bltTree.h>, which cannot be included everywhere (it has a
// member named `delete`; tcl/blt/BltTreeApi.h includes it safely).
typedef struct Blt_TreeNodeStruct* Blt_TreeNode;
typedef struct Blt_TreeClientStruct* Blt_Tree;

namespace _jyx_telva_tcl {
namespace blt {

class TreeHolder {
  public:
    // Takes a token on the tree named `treeName` in the current interpreter;
    // the token stays null when there is no such tree (nothing reported).
    explicit TreeHolder(const char* treeName);
    // Releases the token.
    ~TreeHolder();
    TreeHolder(const TreeHolder&) = delete;
    TreeHolder& operator=(const TreeHolder&) = delete;

    // The token; null when the tree was not found, and once the
    // interpreter is being deleted (which frees the tree and its tokens).
    Blt_Tree getTree() const {
        return tree != nullptr && !Tcl_InterpDeleted(interp) ? tree : nullptr;
    }

    // Sets `key` of `node` to a string value of `value`; with `recursive`
    // also of every node below it, parents before children, children in
    // tree order. Nothing for a null node; BLT's failures are ignored.
    void setValue(Blt_TreeNode node, const char* key, const char* value, bool recursive);
    // Walks `path`, split at any of `separators` (blank and tab when null),
    // from the root: each token names the child of the node reached so far,
    // which is stored into `node`. A token without such a child makes `node`
    // null and ends the walk. A null or empty path, no token or no root
    // leave `node` as it was.
    void findNodeByFullPath(Blt_TreeNode& node, const char* path, const char* separators) const;
    // findNodeByFullPath from a null node, then setValue on what was found.
    void setValueByFullPath(const char* path, const char* separators, const char* key,
                            const char* value, bool recursive);
    // Deletes every child of the root with its subtree. The children's
    // serial numbers are taken first and each is looked up again before its
    // deletion, so deletions that take other nodes with them do no harm.
    void deleteRootChildren();

  private:
    Blt_Tree tree;       // null when no tree was found
    Tcl_Interp* interp;  // preserved while `tree` is held
};

}  // namespace blt
}  // namespace _jyx_telva_tcl

#endif  // TCL_BLT_TREEHOLDER_H
