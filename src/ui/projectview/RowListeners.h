// What the rows under a project row share: the project document's registry
// of listening rows, the short label of a listed path, and the listed
// entries no design claims.
//
// Listening rows. A folder or design row of a project listens to a list
// variable of the project document (simulations, descriptions, public
// modules) and is kept alive by that document. Rows are made again at each
// rebuild; the registry keeps one row per identity (a kind and a name, in
// one tree): a later row replaces the earlier one, which stops listening
// and is released, and rows whose tree is gone are dropped. So rebuilds
// neither grow memory nor multiply notifications, and each tree showing
// the project hears of its changes.
//
// Main thread only.
#ifndef UI_PROJECTVIEW_ROWLISTENERS_H
#define UI_PROJECTVIEW_ROWLISTENERS_H

#include <map>
#include <string>

#include "document/Document.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/NodeObject.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

class ProjectRowListeners : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_document::tcl::VariableListener VariableListener;

    // The registry's identifier among a project document's models.
    static _jyx_telva_object::ModelID<ProjectRowListeners> ID;

    ProjectRowListeners();
    ~ProjectRowListeners() override;

    // Keeps `listener` (the row `row`, which is in a live tree) under
    // `identity` in that tree and adds it to the listeners of the list model
    // `list` of `project` (once). An earlier row of the same identity, and
    // every kept row that is no longer in a live tree, is removed from its
    // model's listeners and released. Nothing for a null or dying document,
    // a missing list model, a null row or one in no live tree.
    static void listen(Document* project, const _jyx_telva_object::InterfaceID& list,
                       const std::string& identity, VariableListener* listener,
                       _jyx_telva_tcl::dynamic_tree::NodeObject* row);

    // How many rows the registry keeps (tests).
    std::size_t size() const { return rows.size(); }

  private:
    struct Entry {
        _jyx_telva_object::ObjRef<VariableListener> listener;
        _jyx_telva_object::WeakObjRef<_jyx_telva_tcl::dynamic_tree::NodeObject> row;
        const _jyx_telva_object::InterfaceID* list;
    };
    std::map<std::string, Entry> rows;
};

// The document of the live tree that shows `row`; null when the row is in
// no live tree or its document is gone or dying.
_jyx_telva_document::Document* getLiveTreeDocument(_jyx_telva_tcl::dynamic_tree::NodeObject* row);

// The label of a path listed by a project: its last element when the path
// lies in the directory of the project file (the directory followed by "/"
// begins the path as the project expands it, compared literally: a path
// listed as "$PRJDIR/runs/r1" is labelled r1), else the path as listed. The
// path as listed when there is no project.
_jyx_telva_utl::String shortLabelInProject(_jyx_telva_document::Document* project,
                                           const _jyx_telva_utl::String& path);

// The label of `path` among the paths `listed` of the same list of the
// project: shortLabelInProject, unless another element of `listed` has the
// same short label; then the path relative to the project file's directory,
// so that "$PRJDIR/runs/r1" and "$PRJDIR/sim/r1" read "runs/r1" and
// "sim/r1".
_jyx_telva_utl::String labelAmongListed(_jyx_telva_document::Document* project,
                                        const _jyx_telva_utl::String& path,
                                        const _jyx_telva_tcl::utl::TclObject& listed);

// The elements of `listed` that are not elements of `claimed`, each once,
// in byte order of their texts (the first list of TclX's intersect3).
_jyx_telva_tcl::utl::TclObject unclaimedElements(const _jyx_telva_tcl::utl::TclObject& listed,
                                                 const _jyx_telva_tcl::utl::TclObject& claimed);

// The project document's Designs list; a null value without the model.
_jyx_telva_tcl::utl::TclObject getDesignsList(_jyx_telva_document::Document* project);

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_PROJECTVIEW_ROWLISTENERS_H
