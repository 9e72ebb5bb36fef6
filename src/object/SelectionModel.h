// The abstract model of the objects selected in a view.
//
// A document that shows objects publishes its selection under
// SelectionModel::ID; commands find the model through that identifier and ask
// it for the selected objects, the one selected object or the first one. The
// concrete model (a tree selection kept in a Tcl variable) sends a
// SelectionEvent to its listeners whenever the selection changes.
#ifndef OBJECT_SELECTIONMODEL_H
#define OBJECT_SELECTIONMODEL_H

#include "object/InterfaceID.h"
#include "object/WeakObjectList.h"
#include "utl/Collector.h"

namespace _jyx_telva_object {

// The selection changed.
struct SelectionEvent {};

class SelectionListener : public DefaultObject {
  public:
    virtual void fire(const SelectionEvent& event) = 0;
};

class SelectionModel : public DefaultModel<SelectionListener> {
  public:
    // The interface identifier under which documents publish their selection.
    static InterfaceID ID;

    // Passes the selected objects to `collector.collect`, in the model's
    // order, stopping as soon as `collect` answers false.
    virtual void getSelection(_jyx_telva_utl::Collector<Object*>& collector) = 0;
    // Whether nothing is selected.
    virtual bool empty() = 0;

    // The one selected object; null when nothing or more than one object is
    // selected (the model is asked for no more than two).
    Object* getSingleSelection();
    // The first selected object; null when nothing is selected.
    Object* getFirstSelectedObject();
    // The same for a model pointer; null for a null model.
    static Object* getSingleSelection(SelectionModel* model);
    static Object* getFirstSelectedObject(SelectionModel* model);

    // Keeps the only object offered; a second one clears the result and
    // stops the producer.
    class SingleSelectionChooser : public _jyx_telva_utl::Collector<Object*> {
      public:
        SingleSelectionChooser() : result(nullptr), seen(false) {}
        bool collect(Object* obj) override;

        Object* result;
        bool seen;
    };

    // Keeps the first object offered and stops the producer.
    class FirstSelectedObjectChooser : public _jyx_telva_utl::Collector<Object*> {
      public:
        FirstSelectedObjectChooser() : result(nullptr) {}
        bool collect(Object* obj) override;

        Object* result;
    };
};

}  // namespace _jyx_telva_object

#endif  // OBJECT_SELECTIONMODEL_H
