// The session's special breakpoints: the debugger's breakpoint list sorted
// into the document's kind lists and elaboration flags, the simulated
// program told the differences, the handles' breakpoint marks
// (SimulationSession::updateSpecialBreakpoints).
#include <cstdint>
#include <string>
#include <vector>

#include "design/DesignElementPointer.h"
#include "document/Document.h"
#include "gdb/GdbBreakpoint.h"
#include "simulation/SimulationSession.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbBreakpoint;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// Positions of elements in a debugger breakpoint record: the enabled flag, then the two location
// texts that updateSpecialBreakpoints compares to recognise a function breakpoint.
const int kEnabledPosition = 6;
const int kFunctionPosition = 13;
const int kFunctionAgainPosition = 14;

typedef std::vector<TclObject> Records;

Records recordsOf(const TclObject& list) {
    Records records;
    // A null list counts as empty, so callers can pass a model's list without testing it first.
    int count = list.isNull() ? 0 : list.getElementCount();
    for (int i = 0; i < count; ++i) records.push_back(list.getElement(i));
    return records;
}

TclObject listOfRecords(const Records& records) {
    TclObject list;
    // Made a list before anything is appended, so that no records still give an empty list.
    list.makeEmptyList();
    for (const TclObject& record : records) list << record;
    return list;
}

TclObject emptyList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

bool enabledOf(const TclObject& record) {
    return record.getElement(kEnabledPosition).getLongLong(0) != 0;
}

// The key of a user-defined record: the data field of its specification
// ("" when it has none).
std::string keyOf(const TclObject& record) {
    // Null data becomes the empty key, because a std::string must not be built from a null
    // pointer.
    String data = GdbBreakpoint(record).getUserDefinedBreakpointData();
    return data.isNull() ? std::string() : std::string(data.c_str());
}

// The index in `records` of the first record whose key is `key`; -1 when
// none.
int findByKey(const Records& records, const std::string& key) {
    // The first match wins, so of several records with one key the callers handle the earliest and
    // erase it before they search again.
    for (size_t i = 0; i < records.size(); ++i)
        if (keyOf(records[i]) == key) return int(i);
    return -1;
}

// A time key as the simulated program reads it: its ticks, all bits set
// when it is no number.
std::string ticksOf(const std::string& key) {
    TclObject word(key.c_str());
    // The fallback has all 64 bits set, so a key that is no number is sent as
    // 18446744073709551615.
    unsigned long long ticks = word.getULongLong(~0ull);
    return std::to_string(ticks);
}

// The target a kind sends: process and event addresses as signed 32-bit
// numbers, channel addresses unsigned.
struct BreakpointKind {
    // A reference to the model's identifier, not a copy: it must outlive this object, which here
    // lives only for one refresh call.
    const Interfaces::ModelID<Interfaces::ListVariableModel>& list;
    // The procedure in the simulated program that receives the differences.
    const char* procedure;
    // The handle of the kind `handle` is, null for another class.
    const systemc::HandleWithBreakpoint* (*mark)(const systemc::Handle* handle);
    // Gives the text that identifies the handle's object to that procedure.
    std::string (*target)(const systemc::Handle* handle);
    // True for the process kind alone. It turns on the handling of processes that have no address
    // yet, the extra list of names in the message and the exception for dynamic processes in
    // preserve.
    bool processes;
};

// The three mark functions also act as type filters: dynamic_cast gives null for a null handle or
// another class, and resolve in refreshHandleBreakpoints then treats the key as unresolved.
const systemc::HandleWithBreakpoint* processMark(const systemc::Handle* handle) {
    return dynamic_cast<const systemc::ProcessHandle*>(handle);
}
const systemc::HandleWithBreakpoint* eventMark(const systemc::Handle* handle) {
    return dynamic_cast<const systemc::ScEventHandle*>(handle);
}
const systemc::HandleWithBreakpoint* channelMark(const systemc::Handle* handle) {
    return dynamic_cast<const systemc::PrimChannelHandle*>(handle);
}

// 0 stands both for a handle that is no design node and for a node without an address.
// refreshHandleBreakpoints reads 0 for a process as not existing yet.
uint32_t actualAddress(const systemc::Handle* handle) {
    auto* node = dynamic_cast<const systemc::DesignNodeHandle*>(handle);
    return node != nullptr ? node->getDesignElement().getDesignElementActualPointer() : 0;
}
// Going through int32_t makes addresses from 0x80000000 up negative: 0xF0000000 is sent as
// -268435456.
std::string signedTarget(const systemc::Handle* handle) {
    return std::to_string(long(int32_t(actualAddress(handle))));
}
// Uses the primitive channel pointer, not the actual pointer that signedTarget sends, and keeps it
// unsigned.
std::string channelTarget(const systemc::Handle* handle) {
    auto* node = dynamic_cast<const systemc::DesignNodeHandle*>(handle);
    unsigned long address =
        node != nullptr ? node->getDesignElement().getDesignElementPrimitiveChannelPointer() : 0;
    return std::to_string(address);
}

bool isDynamicProcess(const systemc::Handle* handle) {
    auto* node = dynamic_cast<const systemc::DesignNodeHandle*>(handle);
    return node != nullptr && node->getDesignElement().isDynamicProcess();
}

// Adds the handle to the introspection's preserved set or takes it out, matching a breakpoint that
// is set or removed. Dynamic processes are left out in both directions, so a removal never asks
// for one that was not added.
void preserve(const systemc::Introspection* introspection, const BreakpointKind& kind,
              const systemc::Handle* handle, bool keep) {
    if (kind.processes) {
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

TclObject words(const std::vector<std::string>& items) {
    TclObject list;
    list.makeEmptyList();
    for (const std::string& item : items) list << item.c_str();
    return list;
}

// Time breakpoints: the differences between the stored list and `fresh`
// by key (the ticks) and enabled flag.
void refreshTimeBreakpoints(SimulationSession* session, Document* document, const Records& fresh) {
    TclObject stored = Interfaces::getListFromModel(document, Interfaces::TimeBreakpointList);
    TclObject freshList = listOfRecords(fresh);
    // Equal texts mean nothing changed, which ends the call without talking to the simulated
    // program.
    if (std::string(stored.getString("")) == freshList.getString("")) return;
    Records remaining = fresh;
    // removed and added hold ticks only; changes is a flat list of pairs, ticks then 1 or 0. With
    // 100 and 200 enabled in the stored list, and 200 disabled and 300 enabled in the fresh one,
    // removed is 100, added is 300 and changes is 200 0.
    std::vector<std::string> removed, added, changes;
    for (const TclObject& record : recordsOf(stored)) {
        const std::string key = keyOf(record);
        int found = findByKey(remaining, key);
        if (found < 0) {
            removed.push_back(ticksOf(key));
            continue;
        }
        if (enabledOf(remaining[size_t(found)]) != enabledOf(record)) {
            changes.push_back(ticksOf(key));
            changes.push_back(enabledOf(remaining[size_t(found)]) ? "1" : "0");
        }
        // Taking out each match leaves in remaining only the records that are new, which the next
        // loop adds.
        remaining.erase(remaining.begin() + found);
    }
    for (const TclObject& record : remaining) {
        const std::string ticks = ticksOf(keyOf(record));
        added.push_back(ticks);
        // The added list carries no enabled flag, so a new breakpoint that is disabled is also
        // sent as a change to 0.
        if (!enabledOf(record)) {
            changes.push_back(ticks);
            changes.push_back("0");
        }
    }
    // The texts may differ in elements other than key and enabled flag. Then nothing is sent, and
    // the stored list is not rewritten either.
    if (removed.empty() && added.empty() && changes.empty()) return;
    // The program is told before the model is updated: if the conversation throws, the stored list
    // still shows the old state and the next update works out the same differences again.
    session->makeConversationWithDebuggee(
        TclObject::listOf({TclObject("::pelmar_sc::update_breakpoints_on_time"), words(removed),
                           words(added), words(changes)}));
    Interfaces::setListToModel(document, Interfaces::TimeBreakpointList, freshList);
}

// Process, event and primitive-channel breakpoints: keys are handle
// descriptors resolved from the design root.
void refreshHandleBreakpoints(SimulationSession* session, Document* document,
                              const BreakpointKind& kind, Records fresh) {
    // fresh is taken by value because records that cannot be placed now are erased from it; what
    // is left at the end becomes the stored list.
    TclObject stored = Interfaces::getListFromModel(document, kind.list);
    if (std::string(stored.getString("")) == listOfRecords(fresh).getString("")) return;
    const systemc::Introspection* introspection = session->getIntrospection();
    // Without a design no key can be resolved. The stored list stays as it is, so a later call
    // compares again.
    if (introspection == nullptr) return;
    // Gives a handle only when it is of this kind's class, so kind.mark is not null for any handle
    // that passes.
    auto resolve = [&](const std::string& key) -> const systemc::Handle* {
        const systemc::Handle* handle = introspection->getHandle(nullptr, TclObject(key.c_str()));
        return handle != nullptr && kind.mark(handle) != nullptr ? handle : nullptr;
    };
    Records remaining = fresh;
    std::vector<std::string> removed, added, changes, names;
    for (const TclObject& record : recordsOf(stored)) {
        const std::string key = keyOf(record);
        const systemc::Handle* handle = resolve(key);
        // A stored record that no longer resolves is not reported as removed, as there is no
        // handle to take a target from. If the debugger still lists it, it stays in remaining and
        // the second loop decides.
        if (handle == nullptr) continue;
        const systemc::HandleWithBreakpoint* mark = kind.mark(handle);
        int found = findByKey(remaining, key);
        if (found < 0) {
            removed.push_back(kind.target(handle));
            // Breakpoint states as used here: 0 for none, 1 for enabled, 2 for set but disabled.
            mark->setBreakpointState(0);
            preserve(introspection, kind, handle, false);
            continue;
        }
        const bool enabled = enabledOf(remaining[size_t(found)]);
        if (enabled != enabledOf(record)) {
            changes.push_back(kind.target(handle));
            changes.push_back(enabled ? "1" : "0");
            mark->setBreakpointState(enabled ? 1 : 2);
        }
        // A process not created yet is looked at again with the new ones.
        if (!kind.processes || actualAddress(handle) != 0)
            remaining.erase(remaining.begin() + found);
    }
    // What remains is new, did not resolve in the first loop or is a process without an address.
    for (const TclObject& record : remaining) {
        const std::string key = keyOf(record);
        const bool enabled = enabledOf(record);
        const systemc::Handle* handle = resolve(key);
        if (handle == nullptr) {
            // A channel or event that no longer resolves leaves the list.
            if (!kind.processes) {
                // Searched by key, because earlier erasures have shifted the positions in fresh
                // against those in remaining. An unresolved process skips this and stays in the
                // list.
                int index = findByKey(fresh, key);
                if (index >= 0) fresh.erase(fresh.begin() + index);
            }
            continue;
        }
        const systemc::HandleWithBreakpoint* mark = kind.mark(handle);
        if (kind.processes && actualAddress(handle) == 0) {
            // Not in the simulated program yet: named when enabled, kept out
            // of the stored list until it exists.
            int index = findByKey(fresh, key);
            // Once stored without this record, the list differs from the debugger's, so a later
            // update does not stop at the text comparison and tries the process again.
            if (index >= 0) fresh.erase(fresh.begin() + index);
            if (enabled) names.push_back(handle->getVisibleName().c_str());
            continue;
        }
        // A mark already set means the breakpoint is accounted for, for instance by an earlier
        // record that resolves to the same handle. It is not sent twice, but its record stays in
        // fresh.
        if (mark->getBreakpointState() != 0) continue;
        added.push_back(kind.target(handle));
        preserve(introspection, kind, handle, true);
        mark->setBreakpointState(enabled ? 1 : 2);
        // As with time breakpoints, the added list has no flag, so disabling goes through changes.
        if (!enabled) {
            changes.push_back(kind.target(handle));
            changes.push_back("0");
        }
    }
    if (removed.empty() && added.empty() && changes.empty() && names.empty()) return;
    TclObject message = TclObject::listOf(
        {TclObject(kind.procedure), words(removed), words(added), words(changes)});
    // Only the process procedure is sent a fourth list, the visible names of enabled processes
    // that have no address yet.
    if (kind.processes) message << words(names);
    session->makeConversationWithDebuggee(message);
    // Stores the debugger's records less those erased above. It comes after the conversation, so
    // an exception there keeps the old list for the next comparison.
    Interfaces::setListToModel(document, kind.list, listOfRecords(fresh));
}

// Whether `list` holds a special record of `type`.
bool holdsKind(const TclObject& list, _jyx_telva_gdb::UserDefinedBreakpointType type) {
    for (const TclObject& record : recordsOf(list)) {
        GdbBreakpoint breakpoint(record);
        if (breakpoint.isSpecialUserDefined() && breakpoint.getUserDefinedBreakpointType() == type)
            return true;
    }
    return false;
}

}  // namespace

// Sorts the debugger's records by kind in one pass, settles the two elaboration flags, then lets
// the refresh functions compare each kind with its stored list and send the differences. The
// second parameter is not used.
void SimulationSession::updateSpecialBreakpoints(const TclObject& breakpoints, void*) {
    Document* owner = getDocument();
    if (owner == nullptr) return;
    // During a resimulate transaction the time, process, event and channel records are neither
    // gathered nor compared. The elaboration flags and the function list are still brought up to
    // date.
    const bool inTransaction =
        Interfaces::getBooleanFromModel(owner, Interfaces::InResimulateTransaction);
    const bool stopBefore =
        Interfaces::getBooleanFromModel(owner, Interfaces::StopBeforeElaboration);
    const bool stopAfter = Interfaces::getBooleanFromModel(owner, Interfaces::StopAfterElaboration);
    bool beforeSeen = false, afterSeen = false;
    Records time, process, event, channel;
    TclObject function = emptyList();
    for (const TclObject& record : recordsOf(breakpoints)) {
        GdbBreakpoint breakpoint(record);
        if (!breakpoint.isSpecialUserDefined()) {
            // A breakpoint set on a function has both location texts equal.
            if (std::string(record.getElement(kFunctionPosition).getString("")) ==
                record.getElement(kFunctionAgainPosition).getString(""))
                function << record;
            continue;
        }
        switch (breakpoint.getUserDefinedBreakpointType()) {
            case _jyx_telva_gdb::TimeBreakpoint:
                if (!inTransaction) time.push_back(record);
                break;
            case _jyx_telva_gdb::ProcessBreakpoint:
                if (!inTransaction) process.push_back(record);
                break;
            case _jyx_telva_gdb::EventBreakpoint:
                if (!inTransaction) event.push_back(record);
                break;
            case _jyx_telva_gdb::PrimitiveChannelBreakpoint:
                if (!inTransaction) channel.push_back(record);
                break;
            case _jyx_telva_gdb::BeforeElaborationBreakpoint:
                // The model is written only when the record disagrees with the value read at the
                // start.
                if (enabledOf(record) != stopBefore)
                    Interfaces::setBooleanToModel(owner, Interfaces::StopBeforeElaboration,
                                                  enabledOf(record));
                beforeSeen = true;
                break;
            case _jyx_telva_gdb::AfterElaborationBreakpoint:
                if (enabledOf(record) != stopAfter)
                    Interfaces::setBooleanToModel(owner, Interfaces::StopAfterElaboration,
                                                  enabledOf(record));
                afterSeen = true;
                break;
            default:
                break;
        }
    }
    // A flag set with no record left is cleared when the debugger's last
    // list had the record (it was deleted): a debugger side that never
    // carries one leaves the document's setting as it is.
    const TclObject previous = Interfaces::getListFromModel(owner, Interfaces::BreakpointList);
    // Take a set flag whose record was in the previous list and is missing from the new one: the
    // flag is cleared. If the previous list had no such record either, the flag stays set.
    if (stopBefore && !beforeSeen &&
        holdsKind(previous, _jyx_telva_gdb::BeforeElaborationBreakpoint))
        Interfaces::setBooleanToModel(owner, Interfaces::StopBeforeElaboration, false);
    if (stopAfter && !afterSeen && holdsKind(previous, _jyx_telva_gdb::AfterElaborationBreakpoint))
        Interfaces::setBooleanToModel(owner, Interfaces::StopAfterElaboration, false);
    // Needed because the four lists are empty during a transaction: comparing them would make the
    // stored breakpoints look deleted and remove them from the simulated program.
    if (!inTransaction) {
        refreshTimeBreakpoints(this, owner, time);
        refreshHandleBreakpoints(
            this, owner,
            {Interfaces::ProcessBreakpointList, "::pelmar_sc::update_breakpoints_on_process",
             processMark, signedTarget, true},
            process);
        refreshHandleBreakpoints(
            this, owner,
            {Interfaces::EventBreakpointList, "::pelmar_sc::update_breakpoints_on_event", eventMark,
             signedTarget, false},
            event);
        refreshHandleBreakpoints(this, owner,
                                 {Interfaces::PrimitiveChannelBreakpointList,
                                  "::pelmar_sc::update_breakpoints_on_primitive_channel",
                                  channelMark, channelTarget, false},
                                 channel);
    }
    // Replaced on every call that has a document, also with an empty list, so that deleted
    // function breakpoints disappear from the model.
    Interfaces::setListToModel(owner, Interfaces::FunctionBreakpointList, function);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
