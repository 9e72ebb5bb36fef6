// The breakpoint model: the debugger's breakpoint list sorted into the
// document's kind lists and elaboration flags, the simulated program told
// the differences, the handles' breakpoint marks, and the console's
// breakpoint callbacks (see BreakpointModel.h).
#include "simulation/BreakpointModel.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/DesignElementPointer.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "object/Object.h"
#include "sctime/SimTime.h"
#include "simulation/BreakpointCommands.h"
#include "simulation/HandleBreakpoints.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbBreakpoint;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

namespace {

const int kEnabledPosition = 6;
const int kFunctionPosition = 13;
const int kFunctionAgainPosition = 14;

typedef std::vector<TclObject> Records;

Records recordsOf(const TclObject& list) {
    Records records;
    int count = list.isNull() ? 0 : list.getElementCount();
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) records.push_back(list.getElement(i));
    return records;
}

TclObject listOfRecords(const Records& records) {
    TclObject list;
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

// The shown text of a user-defined record (field 1 of its specification;
// "" when it has none).
std::string shownOf(const TclObject& record) {
    TclObject fields = GdbBreakpoint(record).getUserSpecificationList();
    return fields.isNull() || fields.getElementCount() < 2 ? std::string()
                                                           : fields.getElement(1).getString("");
}

// The key of a user-defined record: the data field of its specification;
// for a record without data (a user_defined_break typed with its SystemC
// name alone) "@" and its shown text, so that two such records on
// different objects are two breakpoints. No data the program sets begins
// with "@" (ticks, handle descriptors).
std::string keyOf(const TclObject& record) {
    String data = GdbBreakpoint(record).getUserDefinedBreakpointData();
    if (!data.isNull() && *data.c_str() != '\0') return std::string(data.c_str());
    return "@" + shownOf(record);
}

// Records with their keys, in order, from which records are deleted by
// key: a look-up finds the first record left with a key, a deletion takes
// that one. Look-ups and deletions cost the same whatever the length, so
// that long lists are compared in linear time.
class KeyedRecords {
  public:
    explicit KeyedRecords(const Records& records) {
        entries.reserve(records.size());
        byKey.reserve(records.size());
        for (const TclObject& record : records) {
            entries.push_back({record, keyOf(record), false});
            byKey[entries.back().key].push_back(entries.size() - 1);
        }
    }
    size_t size() const { return entries.size(); }
    bool isLeft(size_t index) const { return !entries[index].gone; }
    const TclObject& record(size_t index) const { return entries[index].record; }
    const std::string& key(size_t index) const { return entries[index].key; }
    // The first record left with `key`; null when none.
    const TclObject* find(const std::string& key) const {
        auto found = byKey.find(key);
        if (found == byKey.end() || found->second.empty()) return nullptr;
        return &entries[found->second.front()].record;
    }
    // Deletes the first record left with `key` (nothing when none).
    void erase(const std::string& key) {
        auto found = byKey.find(key);
        if (found == byKey.end() || found->second.empty()) return;
        entries[found->second.front()].gone = true;
        found->second.popFront();
    }
    TclObject list() const {
        TclObject list;
        list.makeEmptyList();
        for (const Entry& entry : entries)
            if (!entry.gone) list << entry.record;
        return list;
    }

  private:
    struct Entry {
        TclObject record;
        std::string key;
        bool gone;
    };
    // The places of the records left with one key, in order (keys are
    // mostly unique: no container of its own per key).
    class Places {
      public:
        void push_back(size_t place) {
            if (count++ == 0)
                first = place;
            else
                more.push_back(place);
        }
        bool empty() const { return taken == count; }
        size_t front() const { return taken == 0 ? first : more[taken - 1]; }
        void popFront() { ++taken; }

      private:
        size_t first = 0, count = 0, taken = 0;
        std::vector<size_t> more;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, Places> byKey;
};

// A time key as the simulated program reads it: its ticks, all bits set
// when it is no number.
std::string ticksOf(const std::string& key) {
    TclObject word(key.c_str());
    unsigned long long ticks = word.getULongLong(~0ull);
    return std::to_string(ticks);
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
    if (std::string(stored.getString("")) == freshList.getString("")) return;
    KeyedRecords remaining(fresh);
    std::vector<std::string> removed, added, changes;
    for (const TclObject& record : recordsOf(stored)) {
        const std::string key = keyOf(record);
        const TclObject* found = remaining.find(key);
        if (found == nullptr) {
            removed.push_back(ticksOf(key));
            continue;
        }
        if (enabledOf(*found) != enabledOf(record)) {
            changes.push_back(ticksOf(key));
            changes.push_back(enabledOf(*found) ? "1" : "0");
        }
        remaining.erase(key);
    }
    for (size_t i = 0; i < remaining.size(); ++i) {
        if (!remaining.isLeft(i)) continue;
        const std::string ticks = ticksOf(remaining.key(i));
        added.push_back(ticks);
        if (!enabledOf(remaining.record(i))) {
            changes.push_back(ticks);
            changes.push_back("0");
        }
    }
    if (removed.empty() && added.empty() && changes.empty()) return;
    if (_jyx_telva_gdb::GdbSession* debugger = session->getGdbSession())
        debugger->makeConversationWithDebuggee(
            TclObject::listOf({TclObject("::pelmar_sc::update_breakpoints_on_time"), words(removed),
                               words(added), words(changes)}));
    Interfaces::setListToModel(document, Interfaces::TimeBreakpointList, freshList);
}

// The handle of `kind` a record's key names in `introspection`: a handle
// descriptor resolved from the design root, or for a record without data
// the SystemC path it was shown with (keyOf); null when it names none of
// the kind.
const systemc::Handle* resolveKey(const systemc::Introspection* introspection,
                                  const HandleBreakpointKind& kind, const std::string& key) {
    const systemc::Handle* handle =
        key.compare(0, 1, "@") == 0 ? introspection->getHandleByVisibleName(String(key.c_str() + 1))
                                    : introspection->getHandle(nullptr, TclObject(key.c_str()));
    return handle != nullptr && kind.mark(handle) != nullptr ? handle : nullptr;
}

// Process, event and primitive-channel breakpoints: keys are resolved by
// resolveKey. A handle already marked was sent before, by an earlier
// refresh or with the row's request that set it (HandleBreakpoints.h): its
// record is stored and nothing more is sent.
//
// `namesSent` (processes only) holds the names the last message carried: a
// list equal to the stored one is looked at again while it holds some,
// and the names go again when they changed, so that a process breakpoint
// deleted while it waits for its process no longer stops it (its record
// was never stored, so the lists alone would not tell).
void refreshHandleBreakpoints(SimulationSession* session, Document* document,
                              const HandleBreakpointKind& kind, const Records& freshRecords,
                              TclObject* namesSent) {
    TclObject stored = Interfaces::getListFromModel(document, kind.list);
    const bool same =
        std::string(stored.getString("")) == listOfRecords(freshRecords).getString("");
    const bool waiting =
        namesSent != nullptr && !namesSent->isNull() && namesSent->getElementCount() > 0;
    if (same && !waiting) return;
    const systemc::Introspection* introspection = session->getIntrospection();
    if (introspection == nullptr) return;
    // Each key is resolved once (stored and new lists mostly share them).
    std::unordered_map<std::string, const systemc::Handle*> resolved;
    auto resolve = [&](const std::string& key) -> const systemc::Handle* {
        auto known = resolved.find(key);
        if (known != resolved.end()) return known->second;
        const systemc::Handle* handle = resolveKey(introspection, kind, key);
        resolved.emplace(key, handle);
        return handle;
    };
    KeyedRecords fresh(freshRecords);
    KeyedRecords remaining = fresh;
    std::vector<std::string> removed, added, changes, names;
    bool adopted = false;
    for (const TclObject& record : recordsOf(stored)) {
        const std::string key = keyOf(record);
        const systemc::Handle* handle = resolve(key);
        if (handle == nullptr) continue;
        const systemc::HandleWithBreakpoint* mark = kind.mark(handle);
        const TclObject* found = remaining.find(key);
        if (found == nullptr) {
            removed.push_back(addressText(kind.target(handle)));
            setBreakpointMark(mark, handle, 0);
            preserveBreakpointHandle(introspection, kind, handle, false);
            continue;
        }
        const bool enabled = enabledOf(*found);
        if (enabled != enabledOf(record)) {
            changes.push_back(addressText(kind.target(handle)));
            changes.push_back(enabled ? "1" : "0");
            setBreakpointMark(mark, handle, enabled ? 1 : 2);
        }
        // A process not created yet is looked at again with the new ones.
        if (!kind.processes || actualAddress(handle) != 0) remaining.erase(key);
    }
    for (size_t i = 0; i < remaining.size(); ++i) {
        if (!remaining.isLeft(i)) continue;
        const std::string& key = remaining.key(i);
        const bool enabled = enabledOf(remaining.record(i));
        const systemc::Handle* handle = resolve(key);
        if (handle == nullptr) {
            // A channel or event that no longer resolves leaves the list. A
            // process the design does not show yet (a path below a known
            // module or process) waits under its shown name, the SystemC
            // name its record was set with.
            if (!kind.processes) {
                fresh.erase(key);
            } else if (enabled) {
                const std::string shown = shownOf(remaining.record(i));
                if (!shown.empty()) names.push_back(shown);
            }
            continue;
        }
        const systemc::HandleWithBreakpoint* mark = kind.mark(handle);
        if (kind.processes && actualAddress(handle) == 0) {
            // Not in the simulated program yet: named when enabled, kept out
            // of the stored list until it exists.
            fresh.erase(key);
            if (enabled) names.push_back(handle->getVisibleName().c_str());
            continue;
        }
        if (mark->getBreakpointState() != 0) {
            // Sent already (a row's request, or another record with the
            // same key): stored with the others, nothing sent for it.
            adopted = true;
            continue;
        }
        const std::string address = addressText(kind.target(handle));
        added.push_back(address);
        preserveBreakpointHandle(introspection, kind, handle, true);
        setBreakpointMark(mark, handle, enabled ? 1 : 2);
        if (!enabled) {
            changes.push_back(address);
            changes.push_back("0");
        }
    }
    const bool namesChanged =
        namesSent != nullptr && std::string(words(names).getString("")) !=
                                    (namesSent->isNull() ? "" : namesSent->getString(""));
    if (removed.empty() && added.empty() && changes.empty() && (names.empty() || same) &&
        !namesChanged) {
        if (adopted) Interfaces::setListToModel(document, kind.list, fresh.list());
        return;
    }
    TclObject message =
        TclObject::listOf({TclObject(kind.message), words(removed), words(added), words(changes)});
    if (kind.processes) message << words(names);
    if (namesSent != nullptr) *namesSent = words(names);
    if (_jyx_telva_gdb::GdbSession* debugger = session->getGdbSession())
        debugger->makeConversationWithDebuggee(message);
    Interfaces::setListToModel(document, kind.list, fresh.list());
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

// BreakTime as a magnitude: -1 when it is empty or no number.
long double breakTimeMagnitude(const char* text) {
    if (text == nullptr) return -1;
    char* end = nullptr;
    const long double value = std::strtold(text, &end);
    if (end == text) return -1;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || std::isnan(value)) return -1;
    return value;
}

// A new failure: `prefix` followed by the printed text of `caught`.
[[noreturn]] void rethrowPrefixed(Exception* caught, const char* prefix) {
    std::string text = std::string(prefix) + caught->toString().c_str();
    Exception::throwException(String(text.c_str()));
}

// Runs the document command `id` on `document` (skipped when it is not
// enabled); a failure becomes one with `prefix` in front.
void runPrefixed(Document* document, const _jyx_telva_object::InterfaceID& id, const char* prefix) {
    try {
        _jyx_telva_document::DocumentManager::runCommand(document, id);
    } catch (Exception* e) {
        rethrowPrefixed(e, prefix);
    }
}

}  // namespace

_jyx_telva_object::ModelID<BreakpointModel> BreakpointModel::ID;

BreakpointModel* BreakpointModel::of(const SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

BreakpointModel::BreakpointModel(SimulationSession* owner) : session(owner) {}

BreakpointModel::~BreakpointModel() {}

void BreakpointModel::updateSpecialBreakpoints(const TclObject& breakpoints) {
    SimulationSession* live = session;
    Document* owner = SimulationSession::getDocument(live);
    if (owner == nullptr) return;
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
    if (stopBefore && !beforeSeen &&
        holdsKind(previous, _jyx_telva_gdb::BeforeElaborationBreakpoint))
        Interfaces::setBooleanToModel(owner, Interfaces::StopBeforeElaboration, false);
    if (stopAfter && !afterSeen && holdsKind(previous, _jyx_telva_gdb::AfterElaborationBreakpoint))
        Interfaces::setBooleanToModel(owner, Interfaces::StopAfterElaboration, false);
    if (!inTransaction) {
        refreshTimeBreakpoints(live, owner, time);
        for (auto refresh : {std::make_pair(&kProcessBreakpoints, &process),
                             std::make_pair(&kEventBreakpoints, &event),
                             std::make_pair(&kChannelBreakpoints, &channel)})
            refreshHandleBreakpoints(live, owner, *refresh.first, *refresh.second,
                                     refresh.first->processes ? &namesSent : nullptr);
    }
    // Function marks: rows find their function's record in the list, and
    // no row is registered under a function; a changed list redraws every
    // registered row (an edit of the breakpoints, not a step).
    const TclObject previousFunctions =
        Interfaces::getListFromModel(owner, Interfaces::FunctionBreakpointList);
    Interfaces::setListToModel(owner, Interfaces::FunctionBreakpointList, function);
    if (std::string(previousFunctions.getString("")) != function.getString(""))
        _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::scheduleAllRows();
}

void BreakpointModel::forgetProgram() {
    SimulationSession* live = session;
    Document* owner = SimulationSession::getDocument(live);
    if (owner == nullptr) return;
    if (const systemc::Introspection* introspection = live->getIntrospection()) {
        // The handles marked: those of the stored records (spawned
        // processes among them), and those kept alive for their marks
        // (marked by a row's request whose record was not stored yet, or
        // stored in a list a start emptied).
        // Held here: a handle no longer preserved may go with its set.
        for (const HandleBreakpointKind* kind :
             {&kProcessBreakpoints, &kEventBreakpoints, &kChannelBreakpoints}) {
            std::vector<_jyx_telva_object::ConstObjRef<systemc::Handle>> marked;
            std::unordered_set<const systemc::Handle*> seen;
            auto take = [&](const systemc::Handle* handle) {
                if (handle != nullptr && kind->mark(handle) != nullptr &&
                    seen.insert(handle).second)
                    marked.emplace_back(handle);
            };
            for (const TclObject& record :
                 recordsOf(Interfaces::getListFromModel(owner, kind->list)))
                take(resolveKey(introspection, *kind, keyOf(record)));
            for (const systemc::Handle* handle :
                 (kind->processes ? introspection->getPreservedProcesses()
                                  : introspection->getPreservedHandlesWithBreakpoint())
                     .snapshot())
                take(handle);
            for (const auto& handle : marked) {
                setBreakpointMark(kind->mark(handle), handle, 0);
                preserveBreakpointHandle(introspection, *kind, handle, false);
            }
        }
    }
    for (const auto* list :
         {&Interfaces::TimeBreakpointList, &Interfaces::ProcessBreakpointList,
          &Interfaces::EventBreakpointList, &Interfaces::PrimitiveChannelBreakpointList})
        Interfaces::setListToModel(owner, *list, emptyList());
    namesSent = TclObject();
}

void BreakpointModel::restoreTimeBreakpoints() {
    SimulationSession* live = session;
    Document* owner = SimulationSession::getDocument(live);
    if (owner == nullptr) return;
    const _jyx_telva_sctime::TimeParams params = TimeParamsHolder::timeParamsOf(live);
    const long double magnitude = breakTimeMagnitude(
        String(Interfaces::getStringFromModel(owner, Interfaces::BreakTime)).c_str());
    if (!(magnitude >= 0)) return;
    const String unitName = Interfaces::getStringFromModel(owner, Interfaces::BreakTimeUnit);
    const _jyx_telva_sctime::TimeUnit* unit =
        unitName.isNull() ? nullptr : _jyx_telva_sctime::TimeUnit::get(unitName.c_str());
    _jyx_telva_sctime::SimTime ticks(magnitude, unit, params);
    if (_jyx_telva_gdb::GdbSession* debugger = live->getGdbSession())
        debugger->makeConversationWithDebuggee(TclObject::listOf(
            {"::pelmar_sc::add_breakpoint_on_time", std::to_string(ticks.getTicks()).c_str()}));
}

TclObject BreakpointModel::defineProcessesHierachicalPathsDescriptors(const TclObject& paths) {
    TclObject descriptors = emptyList();
    SimulationSession* live = session;
    systemc::Introspection* introspection = live != nullptr ? live->getIntrospection() : nullptr;
    if (introspection == nullptr) return descriptors;
    std::string unknown;
    const int count = paths.isNull() ? 0 : paths.getElementCount();
    for (int i = 0; i < count; ++i) {
        const char* path = paths.getElement(i).getString("");
        TclObject descriptor = introspection->getProcessDescriptorByVisibleName(String(path));
        if (descriptor.isNull() || std::string(descriptor.getString("")).empty())
            unknown.append(path).append("\n");
        else
            descriptors << descriptor;
    }
    if (!unknown.empty()) {
        _jyx_telva_utl::ExceptionLevel level(String("Cannot find hierarchical path:"));
        _jyx_telva_utl::Exception::throwException(String(unknown.c_str()));
    }
    return descriptors;
}

TclObject BreakpointModel::updatePendingBreakpoints(const TclObject& arguments) {
    if (Document* owner = SimulationSession::getDocument(session))
        Interfaces::setListToModel(owner, Interfaces::RestBreakpointList, arguments.getElement(0));
    return TclObject();
}

TclObject BreakpointModel::breakOnTimeCmd(const TclObject& arguments) {
    Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) return TclObject();
    _jyx_telva_object::ObjRef<Document> keep(owner);
    Local<long double> magnitude(AddBreakOnTimeCommand::Magnitude,
                                 arguments.getElement(0).getDouble(0));
    Local<String> unit(AddBreakOnTimeCommand::TimeUnit,
                       String(arguments.getElement(1).getString("")));
    Local<int> relative(AddBreakOnTimeCommand::IsRelative, arguments.getElement(2).getInteger(0));
    runPrefixed(owner, AddBreakOnTimeCommand::ID, "Set breakpoint on time failed: ");
    return TclObject();
}

TclObject BreakpointModel::breakOnProcessCmd(const TclObject& arguments) {
    Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) return TclObject();
    _jyx_telva_object::ObjRef<Document> keep(owner);
    TclObject descriptors;
    try {
        descriptors = defineProcessesHierachicalPathsDescriptors(arguments);
    } catch (Exception* e) {
        rethrowPrefixed(e, "Set breakpoint failed: ");
    }
    Local<TclObject> bound(AddProcessMethodEventBreakpointsCommand::Descriptors, descriptors);
    runPrefixed(owner, AddProcessMethodEventBreakpointsCommand::ID, "Set breakpoint failed: ");
    return TclObject();
}

TclObject BreakpointModel::saveBreakpoints(const TclObject& arguments) {
    Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) return TclObject();
    _jyx_telva_object::ObjRef<Document> keep(owner);
    Local<String> file(SaveBreakpointsCommand::File, String(arguments.getElement(0).getString("")));
    runPrefixed(owner, SaveBreakpointsCommand::ID, "Save breakpoints failed: ");
    return TclObject();
}

TclObject BreakpointModel::loadBreakpoints(const TclObject& arguments) {
    Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) return TclObject();
    _jyx_telva_object::ObjRef<Document> keep(owner);
    Local<String> file(LoadBreakpointsCommand::File, String(arguments.getElement(0).getString("")));
    runPrefixed(owner, LoadBreakpointsCommand::ID, "Load breakpoints failed: ");
    return TclObject();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
