// The scheduler on Tcl timers (see TclScheduler.h).
#include "scheduler/TclScheduler.h"

#include <tcl.h>

#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>

#include "object/Finalizer.h"
#include "object/Object.h"
#include "utl/Exception.h"
#include "utl/HashMap.h"
#include "utl/LocalVariable.h"
#include "utl/OneTime.h"

namespace _jyx_telva_scheduler {
namespace tcl {
namespace impl {

using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;

// Keys strong references by the address of their object.
struct ObjRefPointerHasher {
    std::size_t operator()(const ObjRef<Action>& reference) const {
        return std::hash<const Action*>()(reference.operator->());
    }
    bool operator()(const ObjRef<Action>& a, const ObjRef<Action>& b) const {
        return a.operator->() == b.operator->();
    }
};

// The client data of one armed Tcl timer.
struct TimerContext {
    SchedulerImpl* owner;
    int32_t delay;
    WeakObjRef<Action> action;
    Tcl_TimerToken token;
};

typedef _jyx_telva_utl::HashMap<ObjRef<Action>, TimerContext*, ObjRefPointerHasher> ActionMap;

class SchedulerImpl {
  public:
    ~SchedulerImpl() { cancelAllActions(); }

    void schedule(int32_t delay, Action* action) {
        if (action == nullptr) return;
        if (exists(action)) remove(action, true);
        TimerContext* context = new TimerContext{this, delay, WeakObjRef<Action>(action), nullptr};
        context->token = Tcl_CreateTimerHandler(delay, &SchedulerImpl::timerProc, context);
        actions.emplace(ObjRef<Action>(action), context);
    }

    // Forgets a pending action, deleting its Tcl timer when `deleteTimer`
    // (its timer has already fired otherwise). Nothing when not pending.
    void remove(Action* action, bool deleteTimer) {
        if (action == nullptr) return;
        auto entry = actions.find(ObjRef<Action>(action));
        if (entry == actions.end()) return;
        TimerContext* context = entry->second;
        if (deleteTimer) Tcl_DeleteTimerHandler(context->token);
        // Drops the strong reference: an action nobody else holds is queued
        // for finalization.
        actions.erase(entry);
        delete context;
    }

    bool exists(Action* action) {
        if (action == nullptr) return false;
        return actions.find(ObjRef<Action>(action)) != actions.end();
    }

    void cancelAllActions() {
        while (!actions.empty()) {
            auto entry = actions.begin();
            TimerContext* context = entry->second;
            Tcl_DeleteTimerHandler(context->token);
            actions.erase(entry);
            delete context;
        }
    }

    std::size_t size() const { return actions.size(); }

    void checkInvariants() const {
#ifndef NDEBUG
        for (const auto& entry : actions) {
            assert(entry.second != nullptr && entry.second->owner == this &&
                   "a pending action has a context of this scheduler");
            assert(entry.second->action.operator->() == entry.first.operator->() &&
                   "the context names its action");
            assert(entry.second->token != nullptr && "a pending action has an armed timer");
        }
#endif
    }

    // Called by Tcl when an action's timer fires.
    static void timerProc(ClientData clientData) {
        TimerContext* context = static_cast<TimerContext*>(clientData);
        // Reading the weak reference drops it when its object was finalized
        // (which a pending action, held by the map, never is).
        if (context == nullptr || context->action.isReleased()) return;
        Action* action = context->action;
        if (action == nullptr || context->owner == nullptr) return;
        // The action is idle from here on (`context` is freed), so run() may
        // schedule it again.
        context->owner->remove(action, false);
        // Holds finalization off while the action runs, the action itself
        // included now that the map no longer holds it.
        _jyx_telva_utl::Local<bool> noFinalization(
            _jyx_telva_object::Finalizer::getPreventFinalization(), true);
        try {
            action->run();
        } catch (_jyx_telva_utl::Exception*) {
            // Dropped: an action reports its own failures.
        }
    }

  private:
    ActionMap actions;
};

}  // namespace impl

TclScheduler* TclScheduler::singleton() {
    static std::atomic<uint32_t> state{0};
    static _jyx_telva_object::ObjRef<TclScheduler>* holder = nullptr;
    _jyx_telva_utl::impl::createOnce(state, holder, [] {
        return new _jyx_telva_object::ObjRef<TclScheduler>(new TclScheduler);
    });
    return holder->operator->();
}

TclScheduler::TclScheduler() : implementation(new impl::SchedulerImpl) {}

TclScheduler::~TclScheduler() { delete implementation; }

void TclScheduler::schedule(int32_t delay, Action* action) {
    implementation->schedule(delay, action);
}

void TclScheduler::cancel(Action* action) { implementation->remove(action, true); }

bool TclScheduler::exists(Action* action) { return implementation->exists(action); }

std::size_t TclScheduler::getPendingCount() const { return implementation->size(); }

void TclScheduler::checkInvariants() const { implementation->checkInvariants(); }

}  // namespace tcl
}  // namespace _jyx_telva_scheduler
