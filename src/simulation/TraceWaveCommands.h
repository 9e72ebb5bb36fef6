// The trace, acquire and wave commands of a simulation document: tracing
// and untracing design handles and the TLM methods bound to ports and
// sockets, tracing, untracing or acquiring every handle a wave's names file
// lists, opening a wave of the waveform viewer, and telling the wave
// listeners that the list of waves changed.
//
// clang-format off
//   command                  base                              rule             arguments
//   OpenNewWaveCommand       Command, Interfaces               always enabled   NamesFilePath (text),
//                                                                               CalledFromPublicCommand (bool)
//   NotifyWaveEventCommand   Command, Interfaces               always enabled   none
//   AcquireFileCommand       Command, Interfaces               always enabled   TargetWaveObj, NamesFilePath
//   TraceFileCommand         TraceUntraceFileCommand           always enabled   NamesFilePath (the base's)
//   UntraceFileCommand       TraceUntraceFileCommand           always enabled   NamesFilePath (the base's)
//   AddTlmTraceCommand       ObjectCommand<SimulationSession>  own rule         PortList (Tcl value)
//   DeleteTlmTraceCommand    ObjectCommand<SimulationSession>  own rule         PortList (Tcl value)
//   AddTraceCommand          ObjectCommand<SimulationSession>  always enabled   HandleList, NamesFileList
//   DeleteTraceCommand       ObjectCommand<SimulationSession>  always enabled   HandleList, NamesFileList
//   UntraceAllCommand        ObjectCommand<SimulationSession>  always enabled   none
// clang-format on
//
// Each command is a singleton without state registered under its class name;
// every argument variable belongs to its own class (two classes' HandleList
// are two variables). A document without a SimulationSession makes every
// command but NotifyWaveEventCommand do nothing.
//
// A wave is a window of the waveform viewer backed by a names file: a Tcl
// list whose elements are lists with a handle descriptor as element 0 (what
// follows is the viewer's). Descriptors that name no handle are skipped
// silently, in lists and names files alike.
//
// The commands that change what is traced send the session's update-tree
// event once per run (SimulationSession::UpdateTree), after the requests went
// to the trace manager, also when a request throws; a run with nothing to do
// (empty lists) sends none. When the document (or a parent) holds the
// boolean AccelerateAnalysis and it is true, the handles traced or untraced
// are also acquired into the analysis database.
//
// Main thread only.
#ifndef SIMULATION_TRACEWAVECOMMANDS_H
#define SIMULATION_TRACEWAVECOMMANDS_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/TypedCommands.h"
#include "document/tcl/DocumentBuilder.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationSession.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {
class Handle;
}
namespace simulation {

class MasterTraceManager;

using _jyx_telva_document::CommandClass;

// HandleList traced, then (after the word "-wave") each names file of
// NamesFileList; with AccelerateAnalysis the HandleList alone is acquired
// into the analysis database. "Introspection not found" without a design
// reaches the caller (the event is still sent).
class AddTraceCommand
    : public CommandClass<AddTraceCommand, _jyx_telva_document::ObjectCommand<SimulationSession>>,
      public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject> HandleList;
    static _jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject> NamesFileList;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"HandleList", HandleList}, {"NamesFileList", NamesFileList}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

// The same words untraced; no acquisition.
class DeleteTraceCommand
    : public CommandClass<DeleteTraceCommand,
                          _jyx_telva_document::ObjectCommand<SimulationSession>>,
      public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject> HandleList;
    static _jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject> NamesFileList;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"HandleList", HandleList}, {"NamesFileList", NamesFileList}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

// The rule of the two TLM commands: with a session, when no project of the
// document's SimulatingProjectName exists or that project is compiled with
// TLM support, and the document's SaveEventsCounter exists and reads as a
// non-zero integer. The flag follows SaveEventsCounter only (a deferred
// enable link made at build time); the debugger's state plays no part.
// The disable reason says which part fails and how the user mends it.
class TlmTraceCommandRule : public _jyx_telva_document::ObjectCommand<SimulationSession>,
                            public Interfaces {
  public:
    using ObjectCommand<SimulationSession>::isEnabled;
    using ObjectCommand<SimulationSession>::isAlwaysEnabled;
    using ObjectCommand<SimulationSession>::setupListeners;
    using ObjectCommand<SimulationSession>::printDisableReason;
    bool isEnabled(SimulationSession* session) override;
    // "the project is built without TLM support", else "transactions are
    // not recorded: type telva set enable-tsr 1" (SaveEventsCounter off);
    // nothing without a session.
    void printDisableReason(SimulationSession* session, _jyx_telva_utl::OutputStream& out) override;
    bool isAlwaysEnabled(SimulationSession*) override { return false; }
    void setupListeners(_jyx_telva_document::Document* document,
                        _jyx_telva_document::EnableCommand* enabler) override;
};

// The TLM methods bound to the ports and sockets of PortList traced; an
// empty list does nothing.
class AddTlmTraceCommand : public CommandClass<AddTlmTraceCommand, TlmTraceCommandRule> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject> PortList;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"PortList", PortList}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

// Those methods untraced.
class DeleteTlmTraceCommand : public CommandClass<DeleteTlmTraceCommand, TlmTraceCommandRule> {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_tcl::utl::TclObject> PortList;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"PortList", PortList}};

    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

// Every bound method, then every handle, untraced.
class UntraceAllCommand
    : public CommandClass<UntraceAllCommand, _jyx_telva_document::ObjectCommand<SimulationSession>>,
      public Interfaces {
  public:
    using ObjectCommand<SimulationSession>::run;
    void run(SimulationSession* session) override;
};

// The shared run of TraceFileCommand and UntraceFileCommand: every handle
// the names file NamesFilePath lists, in file order, handed to `doit`; with
// AccelerateAnalysis their descriptors acquired into the analysis database.
// Nothing without an introspection or for an empty path; an unreadable file
// throws its error. Not registered itself.
class TraceUntraceFileCommand : public _jyx_telva_document::Command, public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> NamesFilePath;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"NamesFilePath", NamesFilePath}};

    void run(_jyx_telva_document::Document* document) override;
    // One handle traced or untraced; nothing when either is null.
    virtual void doit(MasterTraceManager* manager, const systemc::Handle* handle) = 0;
};

class TraceFileCommand : public CommandClass<TraceFileCommand, TraceUntraceFileCommand> {
  public:
    void doit(MasterTraceManager* manager, const systemc::Handle* handle) override;
};

class UntraceFileCommand : public CommandClass<UntraceFileCommand, TraceUntraceFileCommand> {
  public:
    void doit(MasterTraceManager* manager, const systemc::Handle* handle) override;
};

// The handles of NamesFilePath acquired (the main document's AcquireMode)
// into the wave object TargetWaveObj, which is then shown. Nothing unless
// both are non-empty; an unreadable file throws its error.
class AcquireFileCommand : public CommandClass<AcquireFileCommand>, public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> TargetWaveObj;
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> NamesFilePath;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"TargetWaveObj", TargetWaveObj}, {"NamesFilePath", NamesFilePath}};

    void run(_jyx_telva_document::Document* document) override;
};

// The document's WaveModel opens the wave of NamesFilePath
// (WaveModel::openWave): shows the open wave (WaveInfoList) whose names
// file is the same file; else creates a wave for NamesFilePath and acquires
// its handles into it; for an empty path creates a wave for the first free
// names file and has it saved. Unless CalledFromPublicCommand, the public
// current wave becomes the wave's name. ::Document::runCommand binds only
// Command's typed getters, so from Tcl CalledFromPublicCommand stays false;
// the public wave_open (WaveModel::waveOpen) binds it true.
class OpenNewWaveCommand : public CommandClass<OpenNewWaveCommand>, public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> NamesFilePath;
    static _jyx_telva_utl::LocalVariable<bool> CalledFromPublicCommand;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"NamesFilePath", NamesFilePath}};

    void run(_jyx_telva_document::Document* document) override;
    // "CalledFromPublicCommand"; null for any other name.
    virtual _jyx_telva_utl::LocalVariable<bool>* getBooleanArgumentVariable(
        const _jyx_telva_utl::String& name);

    // The tail of `path` cut at its last "." (a tail without one stays
    // whole): /sim/wave2.wave gives wave2, dir/a.b.wave gives a.b.
    static _jyx_telva_utl::String getWaveNameFromNamesFilePath(const _jyx_telva_utl::String& path);
};

// Every live listener of the waveform viewer's interface hears that the list
// of waves changed, in registration order.
class NotifyWaveEventCommand : public CommandClass<NotifyWaveEventCommand>, public Interfaces {
  public:
    void run(_jyx_telva_document::Document* document) override;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_TRACEWAVECOMMANDS_H
