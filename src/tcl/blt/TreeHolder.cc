// Client tokens on BLT trees (see TreeHolder.h).
#include "tcl/blt/TreeHolder.h"

#include <cstring>
#include <vector>

#include "tcl/TclObject.h"
#include "tcl/blt/BltTreeApi.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_tcl {
namespace blt {

using _jyx_telva_tcl::utl::TclObject;

TreeHolder::TreeHolder(const char* treeName) : tree(nullptr), interp(nullptr) {
    Tcl_Interp* current = TclObject::getInterpreter();
    if (current == nullptr || treeName == nullptr) return;
    // BLT writes into the name it is given: it gets a private copy.
    std::vector<char> name(treeName, treeName + strlen(treeName) + 1);
    Blt_Tree token = nullptr;
    if (Blt_TreeGetToken(current, name.data(), &token) == TCL_OK) {
        tree = token;
        interp = current;
        // The hold keeps the interpreter's memory readable after its deletion, because getTree()
        // and the destructor still ask Tcl_InterpDeleted about it. It is taken together with the
        // token, so a null `tree` also means there is nothing to release.
        Tcl_Preserve(interp);
    }
    // Runs on success and failure alike: the message of a failed lookup must not stay behind as
    // the result of the running script.
    Tcl_ResetResult(current);
}

TreeHolder::~TreeHolder() {
    // Tests the member and not getTree(), which is null for a deleted interpreter: Tcl_Release
    // below must balance Tcl_Preserve in that case too.
    if (tree == nullptr) return;
    if (!Tcl_InterpDeleted(interp)) Blt_TreeReleaseToken(tree);
    tree = nullptr;
    Tcl_Release(interp);
}

void TreeHolder::setValue(Blt_TreeNode node, const char* key, const char* value, bool recursive) {
    Blt_Tree tree = getTree();
    if (node == nullptr || tree == nullptr) return;
    Tcl_Interp* interp = TclObject::getInterpreter();
    TclObject text(value);
    // Blt_TreeNextNode walks the subtree of `node` in pre-order and answers
    // null after its last node.
    for (Blt_TreeNode at = node; at != nullptr;
         at = recursive ? Blt_TreeNextNode(node, at) : nullptr) {
        Blt_TreeSetValue(interp, tree, at, key, text.getTclObj());
    }
}

void TreeHolder::findNodeByFullPath(Blt_TreeNode& node, const char* path,
                                    const char* separators) const {
    Blt_Tree tree = getTree();
    if (path == nullptr || path[0] == '\0' || tree == nullptr) return;
    Blt_TreeNode at = Blt_TreeRootNode(tree);
    if (at == nullptr) return;
    _jyx_telva_utl::StringTokenizer tokens(path, separators != nullptr ? separators : " \t");
    for (const char* label = tokens.nextToken(); label != nullptr; label = tokens.nextToken()) {
        // `node` is stored at every step, not once at the end. With "a b" where `a` exists and `b`
        // does not, it holds `a` first and null on return, while a path of separators alone never
        // touches it.
        at = Blt_TreeFindChild(at, label);
        node = at;
        if (at == nullptr) return;
    }
}

void TreeHolder::setValueByFullPath(const char* path, const char* separators, const char* key,
                                    const char* value, bool recursive) {
    Blt_TreeNode node = nullptr;
    findNodeByFullPath(node, path, separators);
    if (node != nullptr) setValue(node, key, value, recursive);
}

void TreeHolder::deleteRootChildren() {
    Blt_Tree tree = getTree();
    if (tree == nullptr) return;
    Blt_TreeNode root = Blt_TreeRootNode(tree);
    if (root == nullptr) return;
    // Deleting inside the sibling walk would free the node whose next sibling is needed, so the
    // walk finishes before the first deletion.
    std::vector<unsigned int> serials;
    for (Blt_TreeNode child = Blt_TreeFirstChild(root); child != nullptr;
         child = Blt_TreeNextSibling(child)) {
        serials.push_back(Blt_TreeNodeId(child));
    }
    for (unsigned int serial : serials) {
        Blt_TreeNode child = Blt_TreeGetNode(tree, serial);
        if (child != nullptr) Blt_TreeDeleteNode(tree, child);
    }
}

}  // namespace blt
}  // namespace _jyx_telva_tcl
