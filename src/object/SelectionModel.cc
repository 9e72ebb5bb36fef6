// Selection queries over the abstract selection model.
#include "object/SelectionModel.h"

namespace _jyx_telva_object {

InterfaceID SelectionModel::ID;

// Offered A then B, the first call stores A and answers true, the second resets the result to null
// and answers false.
bool SelectionModel::SingleSelectionChooser::collect(Object* obj) {
    // Tests the flag, not `result`, so a null object offered first still counts as one.
    if (!seen) {
        seen = true;
        result = obj;
        return true;  // a second object must still be excluded
    }
    result = nullptr;
    return false;
}

bool SelectionModel::FirstSelectedObjectChooser::collect(Object* obj) {
    result = obj;
    return false;
}

Object* SelectionModel::getSingleSelection() {
    SingleSelectionChooser chooser;
    // If nothing is offered, `collect` does not run and `result` stays null from the constructor.
    getSelection(chooser);
    return chooser.result;
}

Object* SelectionModel::getFirstSelectedObject() {
    FirstSelectedObjectChooser chooser;
    getSelection(chooser);
    return chooser.result;
}

Object* SelectionModel::getSingleSelection(SelectionModel* model) {
    // The member function makes a virtual call on the model, so null must be caught first.
    return model == nullptr ? nullptr : model->getSingleSelection();
}

Object* SelectionModel::getFirstSelectedObject(SelectionModel* model) {
    return model == nullptr ? nullptr : model->getFirstSelectedObject();
}

}  // namespace _jyx_telva_object
