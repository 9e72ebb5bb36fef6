// Breakpoints on objects of the design (see HandleBreakpoints.h).
#include "simulation/HandleBreakpoints.h"

#include "access/ProcessWatchText.h"
#include "design/DesignElementPointer.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "gdb/GdbSession.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// A dynamic_cast of null gives null, so the three mark functions take any handle. A non-null
// result serves two purposes: handleBreakpointKindOf reads it as "this handle is of the kind", and
// setHandleBreakpoint passes it to setBreakpointMark as the object whose state changes.
const systemc::HandleWithBreakpoint* processMark(const systemc::Handle* handle) {
    return dynamic_cast<const systemc::ProcessHandle*>(handle);
}
const systemc::HandleWithBreakpoint* eventMark(const systemc::Handle* handle) {
    return dynamic_cast<const systemc::ScEventHandle*>(handle);
}
const systemc::HandleWithBreakpoint* channelMark(const systemc::Handle* handle) {
    return dynamic_cast<const systemc::PrimChannelHandle*>(handle);
}

// Channels: the channel object's address (the design's, which moves
// between runs).
uint32_t channelAddress(const systemc::Handle* handle) {
    // Reads the primitive-channel pointer where actualAddress reads the actual pointer, which is
    // why the channel kind has its own target function. A handle that is no design node gives 0.
    auto* node = dynamic_cast<const systemc::DesignNodeHandle*>(handle);
    return node != nullptr ? node->getDesignElement().getDesignElementPrimitiveChannelPointer() : 0;
}

bool isDynamicProcess(const systemc::Handle* handle) {
    // False also for a handle that is no design node, so preserveBreakpointHandle treats such a
    // process like a static one.
    auto* node = dynamic_cast<const systemc::DesignNodeHandle*>(handle);
    return node != nullptr && node->getDesignElement().isDynamicProcess();
}

// Makes the inner lists of the request in setHandleBreakpoint. Called with no items it still
// returns a list, an empty one, which keeps the unused place in the request filled.
TclObject wordList(std::initializer_list<std::string> items) {
    TclObject list;
    list.makeEmptyList();
    for (const std::string& item : items) list << item.c_str();
    return list;
}

}  // namespace

// clang-format off
const HandleBreakpointKind kProcessBreakpoints = {
    Interfaces::ProcessBreakpointList, "::v2::gdb::user_defined::process_breakpoint",
    "::pelmar_sc::update_breakpoints_on_process", "process", processMark, actualAddress, true};
// The final false has two effects: setHandleBreakpoint compares events by address and never by
// name, and preserveBreakpointHandle files them with the handles with breakpoints instead of the
// processes.
const HandleBreakpointKind kEventBreakpoints = {
    Interfaces::EventBreakpointList, "::v2::gdb::user_defined::event_breakpoint",
    "::pelmar_sc::update_breakpoints_on_event", "event", eventMark, actualAddress, false};
// Differs from the event kind in its target function as well as its names: with actualAddress
// here, the request would carry another pointer of the design element than the channel's.
const HandleBreakpointKind kChannelBreakpoints = {
    Interfaces::PrimitiveChannelBreakpointList,
    "::v2::gdb::user_defined::primitive_channel_breakpoint",
    "::pelmar_sc::update_breakpoints_on_primitive_channel", "channel", channelMark,
    channelAddress, false};
// clang-format on

const HandleBreakpointKind* handleBreakpointKindOf(const systemc::Handle* handle) {
    // Callers may pass null. setHandleBreakpoint tests for it first, because there null means a
    // process not in the design yet and not an unknown kind.
    if (handle == nullptr) return nullptr;
    // The kinds are tried in this order and the first whose mark function accepts the handle wins.
    // The loop holds pointers to the global kinds, so the returned pointer stays valid after it.
    for (const HandleBreakpointKind* kind :
         {&kProcessBreakpoints, &kEventBreakpoints, &kChannelBreakpoints})
        if (kind->mark(handle) != nullptr) return kind;
    return nullptr;
}

// The result 0 covers both a handle that is no design node and an element without an address.
// setHandleBreakpoint and unmadeProcessNote both read 0 as "not made yet".
uint32_t actualAddress(const systemc::Handle* handle) {
    auto* node = dynamic_cast<const systemc::DesignNodeHandle*>(handle);
    return node != nullptr ? node->getDesignElement().getDesignElementActualPointer() : 0;
}

// The argument is unsigned, so addresses in the upper half stay positive: 0x0804a010 becomes
// "134520848" and 0xffffffff becomes "4294967295", not "-1".
std::string addressText(uint32_t address) { return std::to_string(address); }

void setBreakpointMark(const systemc::HandleWithBreakpoint* mark, const systemc::Handle* handle,
                       int32_t state) {
    // Leaves before any redraw is scheduled, so setting the same state again, as a refresh may do,
    // costs nothing.
    if (mark->getBreakpointState() == state) return;
    mark->setBreakpointState(state);
    // Scheduled after the state is stored, so that the rows are drawn with the new mark. The
    // descriptor text is the key that finds them.
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::scheduleRows(
        String(handle->getDescriptor().getString()));
}

void preserveBreakpointHandle(const systemc::Introspection* introspection,
                              const HandleBreakpointKind& kind, const systemc::Handle* handle,
                              bool keep) {
    if (kind.processes) {
        // Dynamic processes are neither added nor removed here, whatever `keep` says.
        if (isDynamicProcess(handle)) return;
        if (keep)
            introspection->addPreservedProcess(handle);
        else
            introspection->removePreservedProcess(handle);
    } else if (keep) {
        introspection->addPreservedHandleWithBreakpoint(handle);
    } else {
        introspection->removePreservedHandleWithBreakpoint(handle);
    }
}

void setHandleBreakpoint(_jyx_telva_gdb::GdbSession* debugger,
                         const systemc::Introspection* introspection, const systemc::Handle* handle,
                         const TclObject& descriptor, const String& shown) {
    if (debugger == nullptr || introspection == nullptr) return;
    // A null handle stands for a process known only by name, so it takes the process kind. Its
    // address is then 0 and `named` below is true, which is what keeps the null handle from being
    // used further down.
    const HandleBreakpointKind* kind =
        handle != nullptr ? handleBreakpointKindOf(handle) : &kProcessBreakpoints;
    if (kind == nullptr) return;
    const uint32_t address = handle != nullptr ? kind->target(handle) : 0;
    // A process not made yet is compared by its name; an event or a
    // channel always by its address.
    const bool named = kind->processes && address == 0;
    // The request has three parts: the break set, a list of addresses and a list of names, with
    // exactly one of the two lists filled. A process at 134520848 gives {process 134520848 {}};
    // one not made yet, called top.p, gives {process {} top.p}. The visible name of a handle is
    // preferred to `shown`, which serves only when there is no handle.
    TclObject target = TclObject::listOf(
        {TclObject(kind->set), named ? wordList({}) : wordList({addressText(address)}),
         named ? wordList({handle != nullptr ? handle->getVisibleName().c_str()
                                             : (shown.isNull() ? "" : shown.c_str())})
               : wordList({})});
    // When the debugger does not take the request, the handle is left unmarked and unpreserved, so
    // the tree does not show a breakpoint that was not sent.
    if (!debugger->setUserDefinedBreakpoint(shown, String(kind->procedure),
                                            String(descriptor.getString("")), target))
        return;
    // Must stay ahead of the two calls below: the handle may be null in the named case, and
    // setBreakpointMark dereferences both of its pointers.
    if (named) return;
    setBreakpointMark(kind->mark(handle), handle, 1);
    preserveBreakpointHandle(introspection, *kind, handle, true);
}

std::string unmadeProcessNote(const systemc::Handle* process, const std::string& path) {
    // The cast also turns away null and handles of events or channels, so only a process whose
    // address is 0 gets the note.
    if (dynamic_cast<const systemc::ProcessHandle*>(process) == nullptr ||
        actualAddress(process) != 0)
        return "";
    return path +
           " names no process of the run yet: it stops at the first run of a process the "
           "program makes under that name";
}

std::string endedProcessNote(const std::string& path, const char* watch) {
    // All four flags start false, so whatever the decoder leaves untouched reads as "not
    // terminated" and gives no note. Only `terminated` is used; the others are there because the
    // decoder fills all four.
    bool hasRun = false, terminated = false, ranThisDelta = false, runnable = false;
    access::watch::decodeProcessStatus(watch, hasRun, terminated, ranThisDelta, runnable);
    return terminated ? path + " has ended: its breakpoint cannot stop in this run" : "";
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
