// The watch values of a design row (ui/design/HandleNodeObject.h): the
// request placed with the simulation's watcher model, the texts built from
// the values it stores, and what a new value does.
//
// The value texts read here, as the watches of the simulated program write
// them:
//
//   process     the process watch's text, read only through
//               access/ProcessWatchText.h (status, optional name, wait)
//   sc_event    "@" TICKS (charged, discharged at that time), "%" DELTA
//               (discharged, notified on that delta cycle), or any text.
//   size        an unsigned number in the row's radix, or ">" and anything
//               (more than the program counts: read as 100000).
//   fill        an sc_fifo's "num_available": an unsigned number in the
//               row's radix.
//
// Damaged values never reach further than the bare label: a length field
// that is not a decimal number, or that runs past the text, a value shorter
// than its fixed part, a wait description that is no list, numbers that do
// not fit 64 bits.

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "access/ProcessWatchText.h"
#include "access/Watch.h"
#include "document/Document.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "sctime/SimTime.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/Interfaces.h"
#include "simulation/KeptModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SessionProcesses.h"
#include "simulation/SessionTime.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "simulation/WatcherModel.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/MarkingTraceManager.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/code/MbRegisterHandle.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlRootHandle.h"
#include "tcl/blt/BltTreeApi.h"
#include "ui/design/ContainerFolders.h"
#include "ui/design/DesignHandleVisitor.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/design/HandleNodeObjectContext.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using access::watch::DecodedProcessWatch;
using access::watch::decodeProcessWatch;
namespace sc = _jyx_telva_v2::systemc;

// ---- The texts -----------------------------------------------------------------------------

namespace impl {

// A process's status and wait, an event's charge, the plain "=" of every
// other kind; the result null for a binding without the object it stands
// for.
class AddHandleWatchValue : public DesignHandleVisitor {
  public:
    // The texts of `handle` (the row's) shown in `designDocument`.
    AddHandleWatchValue(const String& value, const String& label, const sc::Handle* handle,
                        Document* designDocument)
        : value(value), label(label), handle(handle), designDocument(designDocument) {}

    void visitHandle(const sc::Handle*) override {
        StringBuffer text;
        text << label << "=" << value;
        result = text;
    }
    // A binding without the object it stands for has no value.
    void visitPlaceholderHandle(const sc::PlaceholderHandle* h) override {
        if (h->getActual() != nullptr) DesignHandleVisitor::visitPlaceholderHandle(h);
    }
    void visitProcessHandle(const sc::ProcessHandle*) override {
        result = addProcessWatchValue(value, label);
    }
    void visitScEventHandle(const sc::ScEventHandle*) override {
        result = addEventWatchValue(value, label);
    }
    void visitMbRegisterHandle(const sc::MbRegisterHandleBase*) override {
        StringBuffer text;
        text << label << value;
        result = text;
    }

    String addProcessWatchValue(const String& value, const String& label) const;
    String addEventWatchValue(const String& value, const String& label) const;

    String result;

  private:
    // The wait text of `wait`, "" for none; `headOnly` when the row shows
    // no wait at all.
    String waitText(const DecodedProcessWatch& wait, bool& headOnly) const;

    String value;
    String label;
    const sc::Handle* handle;
    Document* designDocument;
};

String AddHandleWatchValue::addProcessWatchValue(const String& value, const String& label) const {
    const DecodedProcessWatch decoded =
        decodeProcessWatch(value.isNull() ? nullptr : value.c_str());
    if (decoded.form == DecodedProcessWatch::kBare) return label;
    const String head = decoded.hasName ? String(decoded.name.c_str()) : label;
    if (decoded.form == DecodedProcessWatch::kNameOnly) return head;
    // The running process shows no wait.
    if (handle != nullptr && isActualCurrentProcess(designDocument, handle->getVisibleName()))
        return head;
    bool headOnly = false;
    const String wait = waitText(decoded, headOnly);
    if (headOnly) return head;
    StringBuffer result;
    result << head << " waits for " << wait;
    return result;
}

String AddHandleWatchValue::waitText(const DecodedProcessWatch& wait, bool& headOnly) const {
    headOnly = true;
    const int32_t kind = wait.kind;
    if (kind == access::watch::kWaitNone || kind == access::watch::kWaitNothing) return String();
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(designDocument);
    if (session == nullptr) return String();
    headOnly = false;
    const _jyx_telva_sctime::TimeParams params =
        simulation::TimeParamsHolder::timeParamsOf(session);
    const unsigned long long t1 = wait.first, t2 = wait.second;
    StringBuffer text;
    switch (kind) {
        case access::watch::kWaitReset:
            text << "RESET, " << t1;
            break;
        case access::watch::kWaitCycles:
            text << t1;
            break;
        case access::watch::kWaitStatic:
            text << "*";
            break;
        case access::watch::kWaitTime:
        case access::watch::kWaitTimeOrEvent:
        case access::watch::kWaitTimeOrAndList:
        case access::watch::kWaitTimeOrOrList:
            _jyx_telva_sctime::SimTime(t1).print(text, params);
            break;
        default:
            break;
    }
    if (!wait.events.empty()) {
        if (text.makeString()[0] != 0) text << " or ";
        const char* joiner =
            kind == access::watch::kWaitAndList || kind == access::watch::kWaitTimeOrAndList
                ? " and "
                : " or ";
        int written = 0, missing = 0;
        for (uint64_t address : wait.events) {
            String name;
            if (address != 0)
                if (auto processes = simulation::keptModel<simulation::SessionProcesses>(session))
                    name = processes->getScEventNameByActualPointer(
                        reinterpret_cast<const void*>(uintptr_t(address)));
            if (name.isNull() || name.c_str()[0] == 0) {
                ++missing;
                continue;
            }
            if (written++ > 0) text << joiner;
            text << name;
        }
        if (missing > 0) {
            if (written > 0) text << joiner << "other ";
            text << (missing == 1 ? "event" : "events");
        }
    }
    if (text.makeString()[0] != 0 && t2 != 0) {
        text << " (since ";
        _jyx_telva_sctime::SimTime(t2).print(text, params);
        text << ")";
    }
    return text;
}

String AddHandleWatchValue::addEventWatchValue(const String& value, const String& label) const {
    if (value.isNull()) return label;
    const char* text = value.c_str();
    if (text[0] != '@' && text[0] != '%') {
        StringBuffer plain;
        plain << label << " " << value;
        return plain;
    }
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(designDocument);
    unsigned long long n = 0;
    if (session == nullptr || !readRowValueNumber(text + 1, n)) return label;
    StringBuffer result;
    if (text[0] == '%') {
        result << label << " discharged";
        // The delta cycle of the stop is the second element of the current
        // time ({ticks delta}), which SimTimeWithDelta keeps as its second
        // count.
        if (n == simulation::currentTimeOf(session).getSecondCount()) result << " (notified)";
    } else {
        result << label << " charged(discharged at ";
        _jyx_telva_sctime::SimTime(n).print(result,
                                            simulation::TimeParamsHolder::timeParamsOf(session));
        result << ")";
    }
    return result;
}

bool readCount(const String& value, char radix, unsigned long long& count) {
    if (value.isNull()) return false;
    const int base = access::watch::Watch::radixToBase(radix);
    const char* text = value.c_str();
    if (*text == 0 || *text == '-' || *text == '+' || std::isspace((unsigned char)*text))
        return false;
    char* end = nullptr;
    errno = 0;
    count = std::strtoull(text, &end, base);
    return errno == 0 && end != text && *end == 0;
}

// What a new value does beyond the redraw: a container's size resizes the
// container's rows; an sc_fifo's fill makes its folder show the values it
// holds.
class OnValueReady : public DesignHandleVisitor {
  public:
    explicit OnValueReady(HandleNodeObject* row) : row(row) {}

    void visitStlSizeHandle(const sc::StlSizeHandle* h) override;
    void visitFieldHandle(const sc::FieldHandle* h) override;

  private:
    HandleNodeObject* row;
};

void OnValueReady::visitFieldHandle(const sc::FieldHandle* h) {
    if (dynamic_cast<const sc::FifoAvailableHandle*>(h) == nullptr) return;
    unsigned long long fill = 0;
    if (!readCount(row->result, row->radix, fill)) return;
    // The folder the row was made in.
    Node own(row);
    if (own.isNull()) return;
    auto* folder = dynamic_cast<FifoFieldsFolderNodeObject*>(
        Node(row, own.getLogicalParent()).getNodeObject());
    if (folder == nullptr || !folder->fillRead(fill)) return;
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::schedule(row);
}

void OnValueReady::visitStlSizeHandle(const sc::StlSizeHandle* h) {
    const sc::Handle* parent = h->getParentHandle();
    const sc::StlRootHandleBase* root = parent == nullptr ? nullptr : parent->getStlRoot();
    if (root == nullptr) return;
    const String& value = row->result;
    if (value.isNull()) return;
    unsigned long long size = 0;
    if (value.c_str()[0] == '>') {
        size = 100000;
    } else if (!readCount(value, row->radix, size)) {
        return;
    }
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(row->getDesignDocument());
    // Resizing makes the rows of the new elements traced: only with the
    // session's trace manager in reach, whatever the container.
    if (session == nullptr || session->getTraceManager() == nullptr) return;
    if (!(size <= 1000000 || (root->getStlRootKind() != 3 && size <= 1000000000))) return;
    TclObject list;
    if (!root->sizeChanged((unsigned long)size, list)) return;
    const sc::Introspection* introspection = row->getIntrospection();
    sc::MarkingTraceManager* manager = session->getTraceManager();
    if (introspection != nullptr && list.getElementCount() > 0 && manager != nullptr) {
        for (int i = 0; i < list.getElementCount(); ++i) {
            const sc::Handle* element = introspection->getHandle(nullptr, list.getElement(i));
            if (element != nullptr) manager->trace(element);
        }
    }
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::schedule(row);
}

}  // namespace impl

// ---- The row's operations ------------------------------------------------------------------

String HandleNodeObject::getWatchValueOrScheduleRequest(const sc::Handle* handle) {
    if (requestPlaced) return result;
    if (handle == nullptr || Document::getMainDocument() == nullptr) return String();
    Document* document = getDesignDocument();
    if (document == nullptr) return String();
    auto* model = document->getModel(simulation::WatcherModel::ID);
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(document);
    if (model == nullptr || session == nullptr) return String();
    // A handle of an earlier run is never asked for.
    if (session->getIntrospection() != handle->getIntrospection()) return String();
    if (dynamic_cast<const sc::StandAloneHandle*>(handle) == nullptr && !session->getIsElaborated())
        return String();
    requestPlaced = model->addRequest(handle->getDescriptorString().c_str(), this);
    return String();
}

String HandleNodeObject::addWatchValue(const String& value, const String& label) const {
    impl::AddHandleWatchValue visitor(value, label, getHandle(), getDesignDocument());
    visitor.dispatch(getHandle());
    return visitor.result;
}

String HandleNodeObject::shownValue(Document* designDocument, const Handle* handle,
                                    const String& value) {
    if (handle == nullptr || value.isNull()) return value;
    // What a row labelled "" shows: "=VALUE", " waits for ...", " discharged".
    impl::AddHandleWatchValue visitor(value, String(""), handle, designDocument);
    visitor.dispatch(handle);
    const char* text = visitor.result.isNull() ? "" : visitor.result.c_str();
    if (*text == '=' || *text == ' ') return String(text + 1);
    if (*text != 0 || dynamic_cast<const sc::ProcessHandle*>(handle) == nullptr)
        return String(text);
    // A process whose row shows its name alone: its state in words.
    bool hasRun = false, terminated = false, ranThisDelta = false, runnable = false;
    access::watch::decodeProcessStatus(value.c_str(), hasRun, terminated, ranThisDelta, runnable);
    if (impl::isActualCurrentProcess(designDocument, handle->getVisibleName()))
        return String("running");
    if (terminated) return String("terminated");
    if (runnable) return String("runnable");
    return String(hasRun ? "waiting" : "not run yet");
}

bool HandleNodeObject::isWatchRequestRelevant() {
    if (getNode() == nullptr) return false;
    // A container's size resizes the container's rows wherever it is, and
    // an sc_fifo's fill makes its folder's element rows (its rows exist
    // while the folder is open), so that a row is found in view or not.
    return isInView() || dynamic_cast<const sc::StlSizeHandle*>(getHandle()) != nullptr ||
           dynamic_cast<const sc::FifoAvailableHandle*>(getHandle()) != nullptr;
}

void HandleNodeObject::requestDropped() {
    requestPlaced = false;
    // The row may still show the value of an earlier stop.
    staleValueShown = staleValueShown || !readyResult.isNull();
    // The next value redraws the row, whatever it is.
    readyResult = String();
}

void HandleNodeObject::cameIntoView() {
    if (requestPlaced) return;
    getWatchValueOrScheduleRequest(getHandle());
    if (!staleValueShown) return;
    // Drawn without the old value until the new one arrives.
    staleValueShown = false;
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::scheduleRow(this);
}

void HandleNodeObject::valueReady() {
    // The watcher model tells every watched row at each stop, most of them
    // the value they had: only a new value resizes a container and redraws
    // the row, so that a step costs the rows it changed. An sc_event's "%"
    // text also follows the current delta count; the current process is
    // redrawn by the current-process model. The redraw waits for the
    // deferred queue with the other changed rows.
    if (!isResultNew() && !(!result.isNull() && result.c_str()[0] == '%')) return;
    impl::OnValueReady visitor(this);
    visitor.dispatch(getHandle());
    _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::scheduleRow(this);
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
