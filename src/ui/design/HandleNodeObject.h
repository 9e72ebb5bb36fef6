// The rows of the design tree: the design row (HandleNodeObject), one per
// object of the simulated program, and the sorter of design-tree siblings
// (DesignNaturalOrderSorter). The root row is DesignRootNodeObject.h.
//
// A design row holds one handle and never lists the handle's children
// itself: it groups them into folder rows by kind (Folders.h), in the fixed
// order of the table in HandleNodeObject.cc, and each folder lists its
// accepted children as design rows again. Which folders a row makes
// follows from one walk over the handle's user-facing children with
// impl::DiscoverChildrenTypes; the tree's visibility filter then decides
// which of them show (ChildrenKinds.h).
//
// The row's presentation (icon, label, name, columns) is in
// HandleNodeObjectPresentation.cc; its watch value (a design row is itself
// a watch request of the simulation document's watcher model) in
// HandleNodeObjectWatch.cc.
//
// Ownership. A row holds its handle locked and its design document weakly;
// when the document dies getDesignDocument() answers null and folders made
// afterwards have no document. The watcher model holds the row (a request)
// weakly.
//
// Main thread only; every operation may evaluate Tcl.
#ifndef UI_DESIGN_HANDLENODEOBJECT_H
#define UI_DESIGN_HANDLENODEOBJECT_H

#include "design/DesignElementKinds.h"
#include "document/Document.h"
#include "dynamic_tree/NodeIcons.h"
#include "dynamic_tree/Tree.h"
#include "object/Object.h"
#include "simulation/WatchRequest.h"
#include "ui/tree/RowMixins.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {
class Handle;
}

namespace ui {
namespace design {

// The row of one handle.
class HandleNodeObject : public tree::ObjectWithDesign,
                         public tree::ObjectWithHandle,
                         public simulation::WatchRequest {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_tcl::dynamic_tree::NodeIcons NodeIcons;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_v2::systemc::Handle Handle;

    // A row for `handle` (may be null) of `designDocument` (may be null);
    // radix u, no request placed.
    HandleNodeObject(Document* designDocument, const Handle* handle);
    ~HandleNodeObject() override;

    // The design document while it lives; null once it is gone.
    Document* getDesignDocument() const override;

    // With `onlyCheck` false: makes the row's folders (the table in
    // HandleNodeObject.cc) and answers false. With it true: makes nothing,
    // answers whether at least one folder would be made. A row without
    // introspection has none. A module's row answers true from its design
    // elements when one of its design-node children makes a folder
    // (impl::designChildrenMakeFolder), without making its children's
    // handles; otherwise the answer comes from one walk over the children.
    bool makeChildren(bool onlyCheck) override;

    // ---- Presentation (HandleNodeObjectPresentation.cc) ----------------------------------
    // The icon set of the row ("sc_main" without handle).
    NodeIcons getIcon() override;
    // The displayed text; null without handle.
    String getLabel() override;
    // The displayed text before the value is added to it (the name, an
    // array's bounds); null without handle. Asks for no value.
    String getLabelWithoutValue();
    // Writes "Kind", "Type", "File", "Line" and, for some kinds,
    // "AlwaysFirst" and "Tooltip"; nothing without handle.
    void setColumnData() override;
    // The handle's name; null without handle.
    String getName() override;

    // ---- Watch value (HandleNodeObjectWatch.cc) ------------------------------------------
    // True while the row has a tree entry and is in its widget's view
    // (TreeObject::isInView: every row of a tree whose widget never said),
    // or, wherever it is, for a container's size (which resizes the
    // container's rows), or, for an sc_fifo's "num_available" (which
    // decides the FIFO's element rows), while a row next to it is in view.
    // A row out of view thus costs nothing at a stop.
    bool isWatchRequestRelevant() override;
    // The model let go of the request: none is placed; a value of an
    // earlier stop that the row may still show is remembered as stale.
    void requestDropped() override;
    // Back in view without a request: places one; a row that still shows
    // a stale value is drawn again without it until the new one arrives.
    void cameIntoView() override;
    // For a new value (isResultNew; an sc_event's "%" value always):
    // dispatches OnValueReady to the handle, then marks the row for a redraw
    // at the next discharge of the deferred queue
    // (UpdateTreeCommand::scheduleRow). The same value again does nothing.
    void valueReady() override;
    // The stored value once a request is placed; else places one when it
    // can (live run of this introspection, elaborated or a stand-alone
    // handle) and answers null.
    String getWatchValueOrScheduleRequest(const Handle* handle);
    // The displayed text for `value` and `label`, by handle kind.
    String addWatchValue(const String& value, const String& label) const;
    // What a row of `handle` in `designDocument` shows of its watch value
    // `value` after its name, for a place that shows the value beside the
    // object's path (the Watches tab): the value as it is; a process's
    // wait ("waits for top.clk.pos (since 10 ns)"), or where its row shows
    // none, its state ("running", "runnable", "terminated", "not run yet",
    // "waiting"); an event's charge ("discharged"). Null for a null value.
    static String shownValue(Document* designDocument, const Handle* handle, const String& value);

    // ---- Folders ----------------------------------------------------------------------
    // A HandleFolderNodeObject with a DesignHandlesAcceptor for (label,
    // kind) on this row's handle and document, at `position`, added as a
    // child of this row.
    void createDesignItemsFolder(const char* label,
                                 _jyx_telva_v2::design::DesignElementKinds::Kind kind,
                                 int position);
    // The same with a CodeHandlesAcceptor<T> for the label. Compiled in
    // HandleNodeObject.cc for the ten code-handle classes of the row's
    // folders (CodeHandlesAcceptor.h but IndexHandle).
    template <class T>
    void createCodeItemsFolder(const char* label, int position);

    // Whether a watch request has been placed (the watcher model's answer).
    bool isRequestPlaced() const { return requestPlaced; }

  protected:
    bool requestPlaced;
    // The row's label may hold a value of an earlier stop (requestDropped).
    bool staleValueShown = false;

  private:
    mutable _jyx_telva_object::WeakObjRef<Document> designDocument;
};

// The root row of a design tree: the design row of the simulation's design
// root, with a name, following changes of the design file.
class DesignNaturalOrderSorter : public _jyx_telva_tcl::dynamic_tree::Sorter {
  public:
    // The one instance, made on first use, kept for the life of the process.
    static DesignNaturalOrderSorter* singleton();
    int32_t compareNodes(_jyx_telva_tcl::dynamic_tree::NodeObject* left,
                         _jyx_telva_tcl::dynamic_tree::NodeObject* right) override;
};

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_HANDLENODEOBJECT_H
