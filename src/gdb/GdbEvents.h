// The events of a debugger session (GdbSession.h) and the interface of its
// listeners.
//
// The events carry no data: a listener reads the session it listens to. They
// are delivered in list order to the live listeners, which the session holds
// weakly (object/WeakObjectList.h): a listener that has died is dropped on
// the way, and an Exception thrown by one listener is swallowed so that the
// others still hear of the event.
//
//   event                               fired by
//   GdbConnectionOpenEvent              open, once the connection is valid
//                                       (the flags are still those before)
//   GdbConnectionClosedEvent            forgetConnection
//   GdbBeforeStatusChangedEvent         setStatus, after the flags changed
//   GdbStatusChangedEvent               setStatus, after the previous one
//   GdbIpcStatusChangedEvent            the IPC-busy and IPC-idle callbacks
//   GdbBreakpointListChangedEvent       the update-breakpoints callback
//   GdbStackLevelChangedEvent           the stack-level callback
//   GdbPostElaborationSucceededEvent    the post-elaboration callback, true
//   GdbPostElaborationFailedEvent       the post-elaboration callback, false
//   GdbVarObjListChangedEvent           changes of the root variable objects
//   GdbSmallHelpVarObjChangedEvent      updates of the variable objects
//
// Listeners run on the main thread and may re-enter the session (and Tcl).
#ifndef GDB_GDBEVENTS_H
#define GDB_GDBEVENTS_H

#include "object/Object.h"

namespace _jyx_telva_gdb {

struct GdbConnectionOpenEvent {};
struct GdbConnectionClosedEvent {};
struct GdbBeforeStatusChangedEvent {};
struct GdbStatusChangedEvent {};
struct GdbIpcStatusChangedEvent {};
struct GdbBreakpointListChangedEvent {};
struct GdbStackLevelChangedEvent {};
struct GdbPostElaborationSucceededEvent {};
struct GdbPostElaborationFailedEvent {};
struct GdbVarObjListChangedEvent {};
struct GdbSmallHelpVarObjChangedEvent {};

// A listener of a debugger session: one `fire` per event, each doing nothing
// unless overridden.
class GdbSessionListener : public _jyx_telva_object::DefaultObject {
  public:
    ~GdbSessionListener() override;
    virtual void fire(const GdbConnectionOpenEvent& event);
    virtual void fire(const GdbConnectionClosedEvent& event);
    virtual void fire(const GdbBeforeStatusChangedEvent& event);
    virtual void fire(const GdbStatusChangedEvent& event);
    virtual void fire(const GdbIpcStatusChangedEvent& event);
    virtual void fire(const GdbBreakpointListChangedEvent& event);
    virtual void fire(const GdbStackLevelChangedEvent& event);
    virtual void fire(const GdbPostElaborationSucceededEvent& event);
    virtual void fire(const GdbPostElaborationFailedEvent& event);
    virtual void fire(const GdbVarObjListChangedEvent& event);
    virtual void fire(const GdbSmallHelpVarObjChangedEvent& event);
};

}  // namespace _jyx_telva_gdb

#endif  // GDB_GDBEVENTS_H
