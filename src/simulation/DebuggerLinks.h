// The links that publish the debugger's state into a simulation document's
// variables, and the few that act back on the debugger.
//
// Each link is owned by its document (made by the document's maker, which
// keeps no reference), holds it weakly, runs once when it is made (but
// WaveListLink), and is held weakly by the models it listens to. A link
// does nothing once its document is gone; a missing or mistyped model makes
// the step that needs it do nothing. A variable model drops a write equal to
// its text, so a link that writes what a variable holds starts nothing.
//
// clang-format off
//   link                             delivery  source(s), in subscription order   writes
//   WaveListLink                     deferred  WaveInterface: wave list changed   WaveInfoList (the viewer's
//                                                                                 list, {} without a viewer)
//   CurrentStackLink                 at once   GdbSession: status, stack level    CurrentStack
//   CurrentStackLevelLink            at once   GdbSession: status, stack level    CurrentStackLevel
//   BreakpointListLink               at once   GdbSession: breakpoint list        the session's special lists,
//                                                                                 then BreakpointList; a list
//                                                                                 reported during that runs
//                                                                                 after it
//   CurrentFileAndLineLink           deferred  CurrentStackLevel, CurrentStack    CurrentFileAndLine
//   SetStackLevelCommand::           at once   CurrentStackLevel                  runs SetStackLevelCommand
//     StackLevelLink                                                              while it is enabled
//   SwitchToTimingModelLink          at once   CurrentTimingModel                 ActualTimingModel; asks the
//                                                                                 debugger to switch
//   GdbStatusLink                    at once   GdbSession: status, IPC status     GdbStatusModel {alive busy
//                                                                                 targetAlive ipcBusy}
//   UpdateResimulateTriggerLink      at once   GdbSession: status                 ResimulateTrigger "quit"
//                                                                                 unless alive and target alive
//   UpdateFunctionCallHandlesLink    at once   CurrentStack, current process      frame numbers of the current
//                                                                                 process's function calls
// clang-format on
//
// CurrentFileAndLine: the text -1 when the level is -1; else the selected
// frame's file (element 3) taken as a list with its line (element 4, 0 when
// absent) appended: {main.cpp 42}, or {7} for an empty file; a level past
// the stack gives 0.
//
// Function-call frame numbers: all forgotten first; then, for the logical
// current process's handle, each frame's address (element 1) finds its
// function in the types database and the process's call handle of that
// function records the frame's index (a function on several frames keeps
// the largest).
//
// createDebuggerLinks makes them in the order of the table, which is the
// order the document's maker uses.
//
// Main thread only.
#ifndef SIMULATION_DEBUGGERLINKS_H
#define SIMULATION_DEBUGGERLINKS_H

#include "companions/wave/WaveInterface.h"
#include "document/Link.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "gdb/GdbEvents.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/Interfaces.h"
#include "simulation/RunControlCommands.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Link;
using _jyx_telva_document::tcl::FlipFlopLink;
using _jyx_telva_document::tcl::VariableChangedEvent;
using _jyx_telva_document::tcl::VariableListener;
using _jyx_telva_gdb::GdbSessionListener;

class WaveListLink : public FlipFlopLink<_jyx_telva_wave::WaveInterfaceListener,
                                         _jyx_telva_wave::WaveListChangedEvent>,
                     public Interfaces {
  public:
    explicit WaveListLink(_jyx_telva_document::Document* document);
    void run(_jyx_telva_document::Document* document) override;
};

class CurrentStackLink : public Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>,
                         public Link<GdbSessionListener, _jyx_telva_gdb::GdbStackLevelChangedEvent>,
                         public Interfaces {
  public:
    explicit CurrentStackLink(_jyx_telva_document::Document* document);
    using Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>::fire;
    using Link<GdbSessionListener, _jyx_telva_gdb::GdbStackLevelChangedEvent>::fire;
    void run(_jyx_telva_document::Document* document) override;
};

class CurrentStackLevelLink
    : public Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>,
      public Link<GdbSessionListener, _jyx_telva_gdb::GdbStackLevelChangedEvent>,
      public Interfaces {
  public:
    explicit CurrentStackLevelLink(_jyx_telva_document::Document* document);
    using Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>::fire;
    using Link<GdbSessionListener, _jyx_telva_gdb::GdbStackLevelChangedEvent>::fire;
    void run(_jyx_telva_document::Document* document) override;
};

class BreakpointListLink
    : public Link<GdbSessionListener, _jyx_telva_gdb::GdbBreakpointListChangedEvent>,
      public Interfaces {
  public:
    explicit BreakpointListLink(_jyx_telva_document::Document* document);
    void run(_jyx_telva_document::Document* document) override;

  private:
    // Updating the special lists talks to the debugger, and the event loop
    // runs meanwhile: a newer list reported then only asks for one more
    // pass, so the newest list is applied and stored last.
    bool running = false;
    bool again = false;
};

class CurrentFileAndLineLink : public FlipFlopLink<VariableListener, VariableChangedEvent>,
                               public Interfaces {
  public:
    explicit CurrentFileAndLineLink(_jyx_telva_document::Document* document);
    void run(_jyx_telva_document::Document* document) override;
};

class SetStackLevelCommand::StackLevelLink : public Link<VariableListener, VariableChangedEvent>,
                                             public Interfaces {
  public:
    explicit StackLevelLink(_jyx_telva_document::Document* document);
    void run(_jyx_telva_document::Document* document) override;
};

class SwitchToTimingModelLink : public Link<VariableListener, VariableChangedEvent>,
                                public Interfaces {
  public:
    explicit SwitchToTimingModelLink(_jyx_telva_document::Document* document);
    void run(_jyx_telva_document::Document* document) override;
};

class GdbStatusLink : public Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>,
                      public Link<GdbSessionListener, _jyx_telva_gdb::GdbIpcStatusChangedEvent>,
                      public Interfaces {
  public:
    explicit GdbStatusLink(_jyx_telva_document::Document* document);
    using Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>::fire;
    using Link<GdbSessionListener, _jyx_telva_gdb::GdbIpcStatusChangedEvent>::fire;
    void run(_jyx_telva_document::Document* document) override;
};

class UpdateResimulateTriggerLink
    : public Link<GdbSessionListener, _jyx_telva_gdb::GdbStatusChangedEvent>,
      public Interfaces {
  public:
    explicit UpdateResimulateTriggerLink(_jyx_telva_document::Document* document);
    void run(_jyx_telva_document::Document* document) override;
};

class UpdateFunctionCallHandlesLink
    : public Link<VariableListener, VariableChangedEvent>,
      public Link<CurrentProcessListener, CurrentProcessChangedEvent>,
      public Interfaces {
  public:
    explicit UpdateFunctionCallHandlesLink(_jyx_telva_document::Document* document);
    using Link<VariableListener, VariableChangedEvent>::fire;
    using Link<CurrentProcessListener, CurrentProcessChangedEvent>::fire;
    void run(_jyx_telva_document::Document* document) override;
};

// Makes the links of the table in its order.
void createDebuggerLinks(_jyx_telva_document::Document* document);

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_DEBUGGERLINKS_H
