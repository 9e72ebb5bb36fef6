// The trace family of namespace commands: find, trace, untrace,
// trace_transactions and untrace_transactions. Each is a command object of
// the design namespace (afs/AFSTclCommand.h), made for one call, given the
// namespace's parser, an output and a trace manager (not owned), run once
// with doit, and destroyed.
//
//   class                     action                extra filter      summary
//   FindForTraceTclCommand    find                  -                 none
//   TraceTclCommand           trace                 -                 Traced N data elements.
//   UntraceTclCommand         untrace               -                 Untraced N data elements.
//   TraceMethodsTclCommand    trace_transactions    port or export    Traced transactions for N
//   ports. UntraceMethodsTclCommand  untrace_transactions  port              Untraced transactions
//   for N ports.
//
// With N = 0 the summaries read "No traceable data elements found.", "No
// traced data elements found.", "No traceable ports found." and "No traced
// ports found.". Only acted-on handles count toward the limit; a limit
// message precedes the summary.
//
// With -tree the walk offers a method to the action but does not enter its
// parameters and return value.
//
// The four trace and untrace commands need a trace manager: without one
// the first node they are given ends the run with "Cannot run command"
// (written with the usage text when there is an output, thrown either
// way), and no summary is written. find needs none and lists every handle
// selected; without an output it stops at the first node and writes
// nothing. Nothing is written anywhere without an output.
//
// Re-entry: the trace manager's operations and the base's path parsing
// (afs/AFSSession.h).
#ifndef SYSTEMC_TRACECOMMANDS_H
#define SYSTEMC_TRACECOMMANDS_H

#include "afs/AFSTclCommand.h"
#include "afs/TraceVisitor.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

class TclCommandForTrace : public afs::AFSTclCommand {
  public:
    // A command over `parser` writing to `out` (may be null) and tracing
    // through `manager` (may be null); neither is owned.
    TclCommandForTrace(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out,
                       TraceManager* manager);
    ~TclCommandForTrace() override;

    // True for every node except a method (its values are not walked).
    bool isNodeTraversable(const afs::AFSNode* node) override;
    // The base's usage text, when there is an output.
    void usage() const override;

  protected:
    // The trace manager; when there is none, reports "Cannot run command"
    // and throws (file comment).
    TraceManager& requireManager() const;
    // Writes the summary: `some` with the count ("Traced " N " data
    // elements.\n" as some = {"Traced ", " data elements.\n"}), or `none`
    // when nothing was done. Nothing without an output.
    void writeSummary(const char* before, const char* after, const char* none) const;

    TraceManager* traceManager;
};

class FindForTraceTclCommand : public TclCommandForTrace {
  public:
    using TclCommandForTrace::TclCommandForTrace;
    // Writes the handle's namespace path string and "\n"; false (stop)
    // without an output.
    bool apply(const afs::AFSNode* node) override;
    String getActionName() const override;
};

class TraceTclCommand : public TclCommandForTrace {
  public:
    TraceTclCommand(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out,
                    TraceManager* manager);
    // Traces an acquirable handle unless its really traceable handle is
    // traced already and is the handle itself or the handle is traced too.
    bool apply(const afs::AFSNode* node) override;
    String getActionName() const override;
    void postAction() override;
    // The descriptors of the handles this run traced, in order.
    const TclObject& getTracedDescriptors() const { return tracedDescriptors; }

  protected:
    TclObject tracedDescriptors;
};

class UntraceTclCommand : public TclCommandForTrace {
  public:
    using TclCommandForTrace::TclCommandForTrace;
    // Untraces an acquirable traced handle.
    bool apply(const afs::AFSNode* node) override;
    String getActionName() const override;
    void postAction() override;
};

class TraceMethodsTclCommand : public TclCommandForTrace {
  public:
    using TclCommandForTrace::TclCommandForTrace;
    // Traces the bound methods of a handle of the design namespace unless
    // they are traced already.
    bool apply(const afs::AFSNode* node) override;
    String getActionName() const override;
    void postAction() override;
    // Ports and exports only.
    afs::AFSNodeCollector* createAdditionalFilter(afs::AFSNodeCollector* next) const override;
};

class UntraceMethodsTclCommand : public TclCommandForTrace {
  public:
    using TclCommandForTrace::TclCommandForTrace;
    // Untraces the bound methods of a handle whose bound methods are
    // traced.
    bool apply(const afs::AFSNode* node) override;
    String getActionName() const override;
    void postAction() override;
    // Ports only.
    afs::AFSNodeCollector* createAdditionalFilter(afs::AFSNodeCollector* next) const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_TRACECOMMANDS_H
