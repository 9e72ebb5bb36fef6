// A compound model: a model of listener interface L standing in front of a
// replaceable inner model M of the same interface.
//
// Listeners register once, on the compound model, and receive the events of
// whichever inner model is current, unchanged and in the inner model's order;
// replacing the inner model sends them one default-constructed E (the inner
// model's change event).
//
// Ownership: the compound model holds its internal listener strongly and the
// inner model weakly; the inner model holds the internal listener weakly, like
// every listener; the internal listener holds the compound model weakly. So
// nothing here keeps the inner or the compound model alive.
//
// States:
//   detached  `current` empty: the compound model sends nothing until
//             setCurrent is called.
//   attached  the internal listener is registered on the current inner model.
//             When that model is finalized the compound model is not told: it
//             reports nothing from it any more, and the next setCurrent finds
//             `current` null.
// Destroying the compound model leaves its internal listener registered on the
// inner model; the listener is finalized in a later sweep of the same pass and
// the inner model drops the dead entry at its next walk.
//
// Main thread only, like every model.
#ifndef OBJECT_COMPOUNDMODEL_H
#define OBJECT_COMPOUNDMODEL_H

#include "object/WeakObjectList.h"
#include "utl/Debugger.h"

namespace _jyx_telva_object {

// M derives from DefaultModel<L>; E is the event M sends when its value
// changes.
template <class M, class E>
class CompoundModel : public DefaultModel<typename M::ListenerType> {
  public:
    typedef typename M::ListenerType Listener;

    // Registered on the inner model; forwards its events.
    class InternalListener : public Listener {
      public:
        explicit InternalListener(CompoundModel* compound) : compound(compound) {}
        // Notifies the compound model's listeners with the very same event;
        // nothing once the compound model is gone.
        void fire(const E& event) override {
            if (CompoundModel* c = compound) c->notifyListeners(event);
        }

      private:
        WeakObjRef<CompoundModel> compound;
    };

    // Detached, with its internal listener made.
    CompoundModel() : listener(new InternalListener(this)) {}
    ~CompoundModel() override {}

    // Makes `model` the current inner model (null detaches) and notifies the
    // listeners with a default E. Nothing at all when `model` is already the
    // current one (a finalized inner model counts as null). The compound model
    // passed as its own inner model is reported ("Compound Model cycle") and
    // taken as null. An Exception thrown by pointer from a listener is
    // dropped; other exceptions reach the caller.
    virtual void setCurrent(M* model) {
        M* old = current;
        if (old == model) return;
        if (model != nullptr && impl::headerOf(model) == static_cast<const Object*>(this)) {
            _jyx_telva_utl::Debugger::userBreakpoint("Compound Model cycle");
            model = nullptr;
        }
        if (old != nullptr) old->removeListener(listener);
        current = model;
        if (M* now = current) now->addListener(listener);
        this->notifyListeners(E());
    }

    // The current inner model; null when detached or when it was finalized.
    M* getCurrent() const { return current; }

  protected:
    ObjRef<InternalListener> listener;
    WeakObjRef<M> current;
};

}  // namespace _jyx_telva_object

#endif  // OBJECT_COMPOUNDMODEL_H
