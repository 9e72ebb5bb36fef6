// The trace family of namespace commands (systemc/TraceCommands.h).
#include "systemc/TraceCommands.h"

#include "afs/ChildFinder.h"
#include "afs/Handle.h"
#include "afs/HandleAFSKinds.h"
#include "systemc/Introspection.h"
#include "systemc/code/FunctionHandles.h"

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

// The handle a node is, or null.
const Handle* handleOf(const afs::AFSNode* node) {
    // Null for a null node as well as for a node that has no handle, so each command needs only
    // one null test on the result.
    return node == nullptr ? nullptr : node->getAFSHandle();
}

// Keys of several kinds can be joined with |, as the filter of trace_transactions does.
uint64_t keyOf(const String& kind) { return HandleAFSKinds::getAFSKindKey(kind); }

}  // namespace

// ---- The base ----------------------------------------------------------------------

TclCommandForTrace::TclCommandForTrace(const afs::AFSSession* parser,
                                       _jyx_telva_utl::OutputStream* out, TraceManager* manager)
    : AFSTclCommand(parser, out), traceManager(manager) {}

TclCommandForTrace::~TclCommandForTrace() {}

bool TclCommandForTrace::isNodeTraversable(const afs::AFSNode* node) {
    // A null node, or one without a handle, counts as traversable, because dynamic_cast of a null
    // pointer gives null.
    return dynamic_cast<const MethodHandle*>(handleOf(node)) == nullptr;
}

void TclCommandForTrace::usage() const {
    if (out != nullptr) AFSTclCommand::usage();
}

TraceManager& TclCommandForTrace::requireManager() const {
    // The dereference below relies on this call leaving by an exception; it must not return when
    // the manager is null.
    if (traceManager == nullptr) reportProblemAndThrowException(String("Cannot run command"));
    return *traceManager;
}

void TclCommandForTrace::writeSummary(const char* before, const char* after,
                                      const char* none) const {
    // With count at 3, trace writes "Traced 3 data elements."; with count at 0 only the text in
    // none is written. The count is the one the apply methods raise, so each of them must raise it
    // once for each handle it acts on.
    if (out == nullptr) return;
    if (count > 0)
        *out << before << count << after;
    else
        *out << none;
}

// ---- find --------------------------------------------------------------------------

bool FindForTraceTclCommand::apply(const afs::AFSNode* node) {
    // Returning false ends the walk. Without an output there is nothing to list, so visiting
    // further nodes would be wasted.
    if (out == nullptr) return false;
    const Handle* handle = handleOf(node);
    // A node without a handle is passed over without counting, and the walk goes on.
    if (handle == nullptr) return true;
    *out << handle->getHandleAFSPathString() << "\n";
    ++count;
    return true;
}

String FindForTraceTclCommand::getActionName() const { return String("find"); }

// ---- trace, untrace ------------------------------------------------------------------

TraceTclCommand::TraceTclCommand(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out,
                                 TraceManager* manager)
    : TclCommandForTrace(parser, out, manager) {
    // Makes the result a list from the start, so getTracedDescriptors gives an empty list rather
    // than an unset object when nothing is traced.
    tracedDescriptors.makeEmptyList();
}

bool TraceTclCommand::apply(const afs::AFSNode* node) {
    // Asked for before the node is looked at, so a missing manager ends the run even on a node
    // that would have been skipped.
    TraceManager& manager = requireManager();
    const Handle* handle = handleOf(node);
    if (handle == nullptr || !handle->isAcquirable()) return true;
    // The handle selected and the handle that is really traced can differ. Say A is selected and B
    // is traced for it: if B and A are both traced, A is skipped; if B is traced and A is not, or
    // B is not traced, A goes to the manager. When A stands for itself, its own mark decides.
    const Handle* traceable = handle->getReallyTraceableHandle();
    if (traceable == nullptr) return true;
    // A handle traced in place of another, traced already while the other
    // is not, still goes to the manager: the other gets its own mark.
    if (traceable->isTraced() && (traceable == handle || handle->isTraced())) return true;
    manager.trace(handle);
    // Recorded and counted only after the manager has returned, so a handle whose tracing throws
    // is neither listed nor counted.
    tracedDescriptors << handle->getDescriptor();
    ++count;
    return true;
}

String TraceTclCommand::getActionName() const { return String("trace"); }

void TraceTclCommand::postAction() {
    writeSummary("Traced ", " data elements.\n", "No traceable data elements found.\n");
}

bool UntraceTclCommand::apply(const afs::AFSNode* node) {
    TraceManager& manager = requireManager();
    const Handle* handle = handleOf(node);
    // Only the handle's own mark is tested here; the really traceable handle, which trace
    // consults, plays no part.
    if (handle == nullptr || !handle->isAcquirable() || !handle->isTraced()) return true;
    ++count;
    manager.untrace(handle);
    return true;
}

String UntraceTclCommand::getActionName() const { return String("untrace"); }

void UntraceTclCommand::postAction() {
    writeSummary("Untraced ", " data elements.\n", "No traced data elements found.\n");
}

// ---- trace_transactions, untrace_transactions ------------------------------------------

bool TraceMethodsTclCommand::apply(const afs::AFSNode* node) {
    TraceManager& manager = requireManager();
    const Handle* handle = handleOf(node);
    const Introspection* introspection = handle == nullptr ? nullptr : handle->getIntrospection();
    // A null handle and a handle without introspection both arrive here as a null introspection,
    // so one test covers both. Handles already traced are skipped and leave the count alone, which
    // makes a repeated run report that nothing was found.
    if (introspection == nullptr || introspection->areBindingsMethodsTraced(handle)) return true;
    manager.traceBindingsMethods(handle);
    ++count;
    return true;
}

String TraceMethodsTclCommand::getActionName() const { return String("trace_transactions"); }

void TraceMethodsTclCommand::postAction() {
    writeSummary("Traced transactions for ", " ports.\n", "No traceable ports found.\n");
}

afs::AFSNodeCollector* TraceMethodsTclCommand::createAdditionalFilter(
    afs::AFSNodeCollector* next) const {
    // The two keys are joined into one mask, so a node of either kind gets through to next.
    return new AFSKindFilter(
        next, keyOf(HandleAFSKinds::PORT_AFS_KIND) | keyOf(HandleAFSKinds::EXPORT_AFS_KIND));
}

bool UntraceMethodsTclCommand::apply(const afs::AFSNode* node) {
    TraceManager& manager = requireManager();
    const Handle* handle = handleOf(node);
    const Introspection* introspection = handle == nullptr ? nullptr : handle->getIntrospection();
    // The reverse of the test in trace_transactions: a handle whose bound methods are not traced
    // is passed over uncounted.
    if (introspection == nullptr || !introspection->areBindingsMethodsTraced(handle)) return true;
    manager.untraceBindingsMethods(handle);
    ++count;
    return true;
}

String UntraceMethodsTclCommand::getActionName() const { return String("untrace_transactions"); }

void UntraceMethodsTclCommand::postAction() {
    writeSummary("Untraced transactions for ", " ports.\n", "No traced ports found.\n");
}

afs::AFSNodeCollector* UntraceMethodsTclCommand::createAdditionalFilter(
    afs::AFSNodeCollector* next) const {
    return new AFSKindFilter(next, keyOf(HandleAFSKinds::PORT_AFS_KIND));
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
