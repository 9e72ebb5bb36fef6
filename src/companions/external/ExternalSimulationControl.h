// The control of an external HDL simulator front end that co-simulates with
// a simulation session: restarting or quitting the run must go through the
// front end, which restarts or quits its own side and, through the
// debugger, the SystemC side.
//
// ExternalSimulationControl is the abstract control; the concrete controls
// are the HDL simulator shell's (BorqSimulationControl.h) and Vizeduded's
// (VizedudedSimulationControl.h), with their bounded waits in
// TimeoutWaits.h. A control is enabled at construction and changes only
// through on_enabled and on_disabled, each of which tells every listener (a
// repeated call tells them again). No component registers a listener on a
// control yet: the list is kept and notified for whoever does.
//
// A control serves one simulation session, which it reaches through
// ControlledSimulation below: the simulation session (src/simulation, a
// library above this one) implements it, so the controls need none of the
// session's headers.
//
// The contract of `resimulate` with its one caller, the start command of a
// simulation document: it is asked only for a fresh start (no attach, no
// reuse, no reset) of a session whose control is enabled. The answer:
//
//   status       the caller
//   Handled      starts nothing: the front end restarted the run itself
//   NotHandled   starts the run itself with the result's executable,
//                arguments and environment (which the control may have
//                changed), under a new invocation identifier
//
// `quit` is asked by the quit command whenever the session has a control,
// enabled or not. Neither ever throws: a control turns every failure into
// NotHandled or an early end.
//
// The ResimulateTrigger exchange (the document's string variable of that
// name): a control writes "" just before it asks its front end and waits
// (::vwait on the variable) for the next write: "ok" (a new run began, the
// start command), "quit" (the quit command, or the debugger is gone),
// "failed" (the restart failed).
//
// Lifetimes: the session holds its control strongly; a control holds its
// session weakly and does nothing once the session is gone. Main thread
// only; the waits of `resimulate` and `quit` are nested event loops, in which
// anything may change the session and its document.
#ifndef COMPANIONS_EXTERNAL_EXTERNALSIMULATIONCONTROL_H
#define COMPANIONS_EXTERNAL_EXTERNALSIMULATIONCONTROL_H

#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
namespace tcl {
class StringVariableModel;
}
}  // namespace _jyx_telva_document
namespace _jyx_telva_gdb {
class GdbSession;
}

namespace _jyx_telva_v2 {
namespace external_simulation_control {

// What a control uses of the simulation session it serves. Every answer is
// read anew at each use: the waits of a control are nested event loops in
// which the session's document, its debugger session and its variables may
// change or go.
class ControlledSimulation : public _jyx_telva_object::DefaultObject {
  public:
    ~ControlledSimulation() override;
    // The simulation document; null once it is gone.
    virtual _jyx_telva_document::Document* getDocument() const = 0;
    // The document's debugger session; null without one.
    virtual _jyx_telva_gdb::GdbSession* getGdbSession() const = 0;
    // The document's ResimulateTrigger string model; null without one.
    virtual _jyx_telva_document::tcl::StringVariableModel* getResimulateTrigger() const = 0;
    // The text of the document's simulation directory ("" without one).
    virtual _jyx_telva_utl::String getSimulationDirectory() const = 0;
    // Takes the next number of the process-wide counter of sessions and
    // runs as the identifier of the current run.
    virtual void renewInvocationId() = 0;
};

class ExternalSimulationControlListener : public _jyx_telva_object::DefaultObject {
  public:
    // The control's state changed; it carries nothing (a listener reads
    // isEnabled and whatever else it needs).
    struct Event {};

    ~ExternalSimulationControlListener() override;
    // Nothing by default.
    virtual void fire(const Event& event);
};

class ExternalSimulationControl
    : public _jyx_telva_object::Model<ExternalSimulationControlListener> {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // The answer of `resimulate`. The strings and the Tcl value are shared
    // by copies.
    struct ResimulateResult {
        enum Status : int32_t {
            Handled = 0,     // the front end restarted the run
            NotHandled = 1,  // the caller starts the run itself
        };

        ResimulateResult(Status status, const String& executable, const String& arguments,
                         const TclObject& environment)
            : status(status),
              executable(executable),
              arguments(arguments),
              environment(environment) {}

        Status status;
        String executable;
        String arguments;       // one text
        TclObject environment;  // a list of {name value}
    };

    // Enabled.
    ExternalSimulationControl();
    // Drops the listener entries; nothing else.
    ~ExternalSimulationControl() override;

    // See the contract at the top.
    virtual ResimulateResult resimulate(const String& executable, const String& arguments,
                                        const TclObject& environment) = 0;
    virtual void quit() = 0;
    // Set the flag, then tell the listeners in order (dead ones dropped).
    virtual void on_enabled();
    virtual void on_disabled();
    virtual bool isEnabled();

  protected:
    // Tells every live listener an Event.
    void notifyStateChanged();

  private:
    bool enabled;
};

}  // namespace external_simulation_control
}  // namespace _jyx_telva_v2

#endif  // COMPANIONS_EXTERNAL_EXTERNALSIMULATIONCONTROL_H
