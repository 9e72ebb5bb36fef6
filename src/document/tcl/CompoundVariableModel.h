// Compound variable models: one document variable standing for whichever
// model is currently chosen elsewhere.
//
// A window shows and edits one variable while the value belongs to the
// current member of a CompoundModel (object/CompoundModel.h) over models of
// type T. CompoundVariableBasedModel<T> is a model of type T (its own
// variable, validation and listeners) that owns such a compound model and
// listens to it:
//
//   a member changes,        its notification comes through the compound
//   or another member        model to `fire`, which writes the member's value
//   becomes current          (or, with no member, the initial value) into
//                            this model's variable
//   this variable is         its trace calls `notify`, which pushes the value
//   written                  into the current member (the member's own
//                            validation decides), then tells this model's
//                            listeners; the member's echo is ignored while
//                            `updating` is set
//
// T is one of BooleanVariableModel, IntegerVariableModel, ListVariableModel
// and StringVariableModel; the constructor takes T's own arguments
// (a boolean model's flag may be any int). Only the list model has an initial
// value (VariableBasedModel::getInitialValue): choosing no member resets a
// list compound to its initial list, while the others, whose initial value is
// null and rejected, keep their value.
//
// A value one side rejects leaves the two sides different until the next
// change on either. A member that died, or is no T, counts as none.
//
// Main thread only; the two directions meet inside the Tcl traces of the two
// variables (VariableModels.h).
#ifndef DOCUMENT_TCL_COMPOUNDVARIABLEMODEL_H
#define DOCUMENT_TCL_COMPOUNDVARIABLEMODEL_H

#include <utility>

#include "document/tcl/StructuredModels.h"
#include "document/tcl/VariableModels.h"
#include "object/CompoundModel.h"

namespace _jyx_telva_document {
namespace tcl {

template <class T>
class CompoundVariableBasedModel : public T, public VariableListener {
  public:
    typedef _jyx_telva_object::CompoundModel<T, VariableChangedEvent> Compound;

    // Builds the T part as T's constructor does (traces installed, initial
    // value written and cached), then the compound model, detached, with
    // this model listening to it.
    template <class... Arguments>
    CompoundVariableBasedModel(const _jyx_telva_utl::String& variableName, Arguments&&... arguments)
        : T(variableName, std::forward<Arguments>(arguments)...),
          compoundModel(new Compound),
          updating(false) {
        compoundModel->addListener(static_cast<VariableListener*>(this));
    }
    ~CompoundVariableBasedModel() override {}

    // The compound model, through which callers choose the member
    // (setCurrent with a T or null).
    Compound* getCompoundModel() const { return compoundModel; }
    // The current member; null when there is none, it died, or it is no T.
    T* getCurrentMember() const { return compoundModel->getCurrent(); }

    // Pushes this model's value into the current member, then tells this
    // model's listeners (BasicModel::notify).
    void notify(const char* index) override {
        bool wasUpdating = updating;
        updating = true;
        try {
            if (T* member = getCurrentMember()) member->setValue(this->getValue());
        } catch (...) {
            updating = wasUpdating;
            throw;
        }
        updating = wasUpdating;
        BasicModel::notify(index);
    }

    // Takes the member's value, or the initial value when there is no
    // member; nothing while this model pushes its own value.
    void fire(const VariableChangedEvent&) override {
        T* member = getCurrentMember();
        if (updating) return;
        this->setValue(member != nullptr ? member->getValue() : this->getInitialValue());
    }

  private:
    _jyx_telva_object::ObjRef<Compound> compoundModel;
    bool updating;
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_COMPOUNDVARIABLEMODEL_H
