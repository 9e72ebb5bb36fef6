// The current processes of a stopped simulation.
//
// The actual current process is the SystemC process the program stopped in;
// the logical one is the process whose stack the user looks at, which the
// debugger keeps until another is chosen. The debugger reports both SystemC
// paths with every stop (GdbSession's actual and logical process paths); the
// model turns them into the visible names of their process handles (a
// process of the design, else a dynamic process of the pool, else none) and
// tells its listeners once per status report in which either changed.
//
//   event of the GdbSession        the model
//   GdbBeforeStatusChangedEvent    resolves both paths, marks what changed;
//                                  a new actual process marks the tree rows
//                                  of the old and the new one for a redraw
//                                  (registered under their descriptors,
//                                  dynamic_tree/UpdateTreeCommand.h)
//   GdbStatusChangedEvent          tells the listeners when anything is
//                                  marked, and clears the marks
//
// Choosing the logical process (setLogicalCurrentProcessHierarchicalPath)
// asks the debugger to switch: the deferred script
// {::v2::gdb::switch_to_process ADDRESS DATA}, the process object's address
// (signed decimal) and its run-state record's (unsigned decimal), both 0
// for a path that names no process. The new path shows only with the
// debugger's next report; that report tells the listeners even when the
// debugger kept the old process. reset() forgets the logical path and tells
// the listeners at once.
//
// A listener that throws an Exception* is skipped; the others are still
// told. Nothing is reported: a missing session, debugger or design makes
// each operation stop quietly.
//
// Ownership: the document owns the model (registered under
// Interfaces::CurrentProcess by the document's maker); the model holds the
// session weakly and is held weakly by the GdbSession. Main thread only.
//
// CurrentProcessModelWrapper stands for whichever current-process model is
// chosen (setCurrent; object/CompoundModel.h): its listeners hear that
// model's changes and one change when another model is chosen, and its
// getters answer for that model while it lives, null otherwise. Nothing in
// the program makes one: a reader that follows another simulation's model
// takes it from that document directly.
#ifndef SIMULATION_CURRENTPROCESSMODEL_H
#define SIMULATION_CURRENTPROCESSMODEL_H

#include "document/ObjectLink.h"
#include "gdb/GdbEvents.h"
#include "object/CompoundModel.h"
#include "object/Object.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationSession.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

struct CurrentProcessChangedEvent {};

class CurrentProcessListener : public _jyx_telva_object::DefaultObject {
  public:
    ~CurrentProcessListener() override;
    virtual void fire(const CurrentProcessChangedEvent& event) = 0;
};

// The listener list is a virtual base (DefaultModel), so that the wrapper
// below, which reaches it as this interface and as a compound model, has one.
class CurrentProcessModelInterface
    : public _jyx_telva_object::DefaultModel<CurrentProcessListener> {
  public:
    ~CurrentProcessModelInterface() override;
    // Visible names; null when there is none.
    virtual _jyx_telva_utl::String getLogicalCurrentProcessHierarchicalPath() const = 0;
    virtual _jyx_telva_utl::String getActualCurrentProcessHierarchicalPath() const = 0;
};

// A current-process model that forwards to a replaceable inner one (see the
// top). Held by its maker; holds the inner model weakly.
class CurrentProcessModelWrapper
    : public CurrentProcessModelInterface,
      public _jyx_telva_object::CompoundModel<CurrentProcessModelInterface,
                                              CurrentProcessChangedEvent> {
  public:
    // Detached: both paths null until setCurrent chooses a model.
    CurrentProcessModelWrapper();
    ~CurrentProcessModelWrapper() override;

    // The inner model's paths; null when there is none or it was finalized.
    _jyx_telva_utl::String getLogicalCurrentProcessHierarchicalPath() const override;
    _jyx_telva_utl::String getActualCurrentProcessHierarchicalPath() const override;
};

class CurrentProcessModel
    : public CurrentProcessModelInterface,
      public _jyx_telva_document::ObjectLink2<SimulationSession, _jyx_telva_gdb::GdbSessionListener,
                                              _jyx_telva_gdb::GdbBeforeStatusChangedEvent,
                                              _jyx_telva_gdb::GdbStatusChangedEvent>,
      public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;

    // Both paths null. Owned by the session's document, run once (telling
    // nothing), and a listener of the document's GdbSession when it has one.
    explicit CurrentProcessModel(SimulationSession* session);
    ~CurrentProcessModel() override;

    String getLogicalCurrentProcessHierarchicalPath() const override { return logicalPath; }
    String getActualCurrentProcessHierarchicalPath() const override { return actualPath; }

    // Asks the debugger to switch the logical process (see the top).
    // Nothing when `path` is the current logical path.
    void setLogicalCurrentProcessHierarchicalPath(const String& path);
    // Forgets the logical path and tells the listeners at once (also when
    // nothing changed). The actual path stays.
    void reset();

    // Resolves the debugger's two paths (see the top).
    void fire(const _jyx_telva_gdb::GdbBeforeStatusChangedEvent& event) override;
    using ObjectLink2::fire;
    // Tells the listeners when a path changed since the last time.
    using ObjectLink2::run;
    void run(SimulationSession* session) override;

    // The visible name of the process a SystemC path names in `session`'s
    // design; null when none.
    static String visibleNameOfProcess(SimulationSession* session, const String& systemcPath);

  private:
    void tellListeners();

    _jyx_telva_object::WeakObjRef<SimulationSession> simulationSession;
    bool logicalChanged;
    bool actualChanged;
    String logicalPath;
    String actualPath;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_CURRENTPROCESSMODEL_H
