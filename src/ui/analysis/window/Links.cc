// The links of the analysis window: how it reacts to changes of its own
// variables and to the events of the analysis interface.
//
//   kind       base                                       runs
//   immediate  Link<VariableListener, ...>                inside the write
//   deferred   FlipFlopLink<VariableListener, ...>        at the next discharge,
//                                                         once per burst
//   event      FlipFlopLink<AnalysisInterfaceListener, E> inside the event
//
// createLinks makes them in the order below. A variable link runs once, at
// once, as it is made (Document::addLinkByID), then listens (the
// zoom-parameter link listens first, see createLinks); so a new
// window opens its databases (5), converts and fills its zoom history (6,
// 7), computes its lines (8), fills its tables and graphs (10 to 12) and
// formats its view (16, 18, 19) inside this step, in this order:
//
// clang-format off
//    1 AssignColorsLink                 deferred  DescriptorList,
//                                                 SimulationDirectoryWithLineStyleList
//    2 MakeRequestsLink                 deferred  DescriptorDatabaseStyleAndColorList,
//                                                 AddedObjectsAccumulated
//    3 UpdateAddedObjectsAccumulatedTable immediate AddedObjectsAccumulated
//    4 PlotWidthLink                    immediate "PlotWidth" of every graph unit (owned by them)
//    5 UpdateDatabaseSetLink            deferred  A_SimOn, B_SimOn, A_SimPath, B_SimPath
//    6 ConvertSegmentStackLink          deferred  ViewTimeResolution
//    7 UpdateSegmentStackLink           deferred  the long view values, the run time
//    8 RecomputeLinesLink               deferred  RequestRecomputeLines, the long view values,
//                                                 the run time
//    9 LastViewLink                     deferred  ShowDesignTree, ShowGraphsView, ShowReportView
//   10 RefreshTreeLink                  deferred  RequestReloadSummaryView,
//                                                 DescriptorDatabaseStyleAndColorList
//   11 RefreshReportsLink               deferred  RequestReloadLocalViews
//   12 RefreshGraphsLink                deferred  RequestReloadLocalViews, ShowMaxValues,
//                                                 ShowMinValues
//   13 AnalysisTracksAddedLink          event     tracks added
//   14 AnalysisDataChangedLink          event     data changed
//   15 SyncTimeLink                     event     time synchronisation
//   16 UpdateZoomParametersLink         deferred  the three view texts, ViewNumberOfPoints
//   17 UpdateIsDirtyLink                immediate the 18 variables listed in createLinks
//                                                 and each graph unit's Show flag
//   18 UpdateStatusTextLink             deferred  SessionPath
//   19 UpdateTotalRuntimeStrLink        deferred  TotalRuntimeInViewResolution
//   20 UpdateShownReportTableLink       deferred  each graph unit's Show flag
// clang-format on
//
// The colour pass (1) and the line requests (2) are the window's
// assignColors and makeRequests (Objects.cc).
//
// Every link holds the window weakly and does nothing once it is gone. No
// link reports an error; an exception of a deferred link is caught by the
// deferred command queue. Main thread only.
#include <algorithm>
#include <cstdint>

#include "analysis_interface/AnalysisInterface.h"
#include "document/DocumentManager.h"
#include "document/EnclosingDocument.h"
#include "document/Link.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/StandardCommands.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/GraphUnitTable.h"
#include "ui/analysis/window/GraphUnits.h"
#include "ui/analysis/window/ReportRows.h"
#include "ui/analysis/window/SummaryRootNodeObjects.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_document::Link;
using _jyx_telva_document::tcl::FlipFlopLink;
using _jyx_telva_document::tcl::VariableChangedEvent;
using _jyx_telva_document::tcl::VariableListener;
using _jyx_telva_utl::String;
namespace ai = analysis_interface;

namespace {

typedef Link<VariableListener, VariableChangedEvent> Immediate;
typedef FlipFlopLink<VariableListener, VariableChangedEvent> Deferred;

AnalysisWindow* windowOf(Document* document) {
    return _jyx_telva_document::enclosingDocument<AnalysisWindow>(document);
}

// Runs the table's "UpdateTreeCommand" (nothing without the table).
void updateTable(AnalysisWindow* window, const Interfaces::DocumentTypeID& type) {
    if (Document* table = window->getHeldDocument(type))
        _jyx_telva_document::DocumentManager::runCommand(
            table, _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::ID);
}

}  // namespace

// ---- Colours and line requests ------------------------------------------------------------------

class AnalysisWindow::AssignColorsLink : public Deferred {
  public:
    explicit AssignColorsLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        if (AnalysisWindow* window = windowOf(document)) window->assignColors();
    }
};

class AnalysisWindow::MakeRequestsLink : public Deferred {
  public:
    explicit MakeRequestsLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        if (AnalysisWindow* window = windowOf(document)) window->makeRequests();
    }
};

// The shown-objects set := the elements of "AddedObjectsAccumulated".
class AnalysisWindow::UpdateAddedObjectsAccumulatedTable : public Immediate {
  public:
    explicit UpdateAddedObjectsAccumulatedTable(Document* window) : Immediate(window) {}
    void run(Document* document) override {
        AnalysisWindow* window = windowOf(document);
        if (window == nullptr) return;
        TclObject added = getListFromModel(window, AddedObjectsAccumulated);
        TclObjectSet& shown = window->getShownObjects();
        shown.clear();
        int n = added.getElementCount();
        for (int i = 0; i < n; ++i) shown.insert(added.getElement(i));
    }
};

// "ViewNumberOfPoints" from the widest graph unit. Owned by the units; runs
// on the window it was made for, whatever document it is run on.
class AnalysisWindow::PlotWidthLink : public Immediate {
  public:
    explicit PlotWidthLink(AnalysisWindow* window) : Immediate(window), window(window) {}
    void run(Document*) override {
        if (AnalysisWindow* w = window) w->updateNumberOfPoints();
    }

  private:
    _jyx_telva_object::WeakObjRef<AnalysisWindow> window;
};

// ---- Databases, zoom history and lines ----------------------------------------------------------

class AnalysisWindow::UpdateDatabaseSetLink : public Deferred {
  public:
    explicit UpdateDatabaseSetLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        if (AnalysisWindow* window = windowOf(document)) window->updateDatabaseSet();
    }
};

class AnalysisWindow::ConvertSegmentStackLink : public Deferred {
  public:
    explicit ConvertSegmentStackLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        if (AnalysisWindow* window = windowOf(document)) window->convertTimeSegmentStack();
    }
};

class AnalysisWindow::UpdateSegmentStackLink : public Deferred {
  public:
    explicit UpdateSegmentStackLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        if (AnalysisWindow* window = windowOf(document)) window->updateSegmentStack();
    }
};

class AnalysisWindow::RecomputeLinesLink : public Deferred {
  public:
    explicit RecomputeLinesLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        if (AnalysisWindow* window = windowOf(document)) window->computeValues();
    }
};

// ---- Panes and tables ---------------------------------------------------------------------------

// With one pane shown (or none) the shown one cannot be hidden: each pane's
// enable flag is the opposite of its switch; with two or three all are
// enabled.
class AnalysisWindow::LastViewLink : public Deferred {
  public:
    explicit LastViewLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        AnalysisWindow* window = windowOf(document);
        if (window == nullptr) return;
        const ModelID<BooleanVariableModel>* panes[] = {&ShowDesignTree, &ShowGraphsView,
                                                        &ShowReportView};
        int shown = 0;
        for (const auto* pane : panes) shown += getBooleanFromModel(window, *pane) ? 1 : 0;
        for (const auto* pane : panes) {
            enableVariable(window, *pane, shown >= 2 || !getBooleanFromModel(window, *pane));
        }
    }
};

// The four summary roots refilled with the window's databases (A, then B),
// their rows made again and their tables redrawn. A missing root ends the
// refresh there.
class AnalysisWindow::RefreshTreeLink : public Deferred {
  public:
    explicit RefreshTreeLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        AnalysisWindow* window = windowOf(document);
        if (window == nullptr) return;
        TclList sides = window->getListOfDatabasePathsAndLetters();
        if (!refresh<TreeSummaryRootNodeObject>(window, sides, DocumentTypeTreeSummary)) return;
        if (!refresh<PowerSummaryRootNodeObject>(window, sides, DocumentTypePowerSummary)) return;
        if (!refresh<SocketSummaryRootNodeObject>(window, sides, DocumentTypeSocketSummary)) return;
        refresh<AttrSummaryRootNodeObject>(window, sides, DocumentTypeAttrSummary);
    }

  private:
    // Gives the root of `Root` the databases of `sides` ({path letter} per
    // side that is on) and refills its table.
    template <class Root>
    static bool refresh(AnalysisWindow* window, const TclList& sides, const DocumentTypeID& table) {
        _jyx_telva_object::ObjRef<Root> root(window->getModel(Root::ID));
        if (root == nullptr) return false;
        root->resetData();
        for (int i = 0; i < sides.getElementCount(); ++i) {
            TclObject side = sides.getElement(i);
            root->addDatabase(String(side.getElement(0).getString("")),
                              String(side.getElement(1).getString("")));
        }
        root->childrenCreated = true;
        root->updateChildren();
        updateTable(window, table);
        return true;
    }
};

// The report tables refreshed: a table that would show the same rows gets
// its cells rewritten in place and its rows sorted again (refillReportRows),
// and its "TreeRebuildEvent" raised as an update raises it; any other has
// its rows made again from its root by the update command.
class AnalysisWindow::RefreshReportsLink : public Deferred {
  public:
    explicit RefreshReportsLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        AnalysisWindow* window = windowOf(document);
        if (window == nullptr) return;
        for (const DocumentTypeID* table : {&DocumentTypeReportTable, &DocumentTypePowerReportTable,
                                            &DocumentTypeAttrReportTable}) {
            Document* unit = window->getHeldDocument(*table);
            _jyx_telva_tcl::dynamic_tree::Tree tree =
                _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(unit);
            _jyx_telva_object::ObjRef<_jyx_telva_tcl::dynamic_tree::NodeObject> root(
                tree.getRootNodeObject());
            if (root != nullptr) {
                if (refillReportRows(root)) {
                    raiseRebuildEvent(unit);
                    continue;
                }
                root->childrenCreated = true;
            }
            updateTable(window, *table);
        }
    }

  private:
    static void raiseRebuildEvent(Document* unit) {
        auto* event =
            unit == nullptr
                ? nullptr
                : unit->getModel(_jyx_telva_tcl::dynamic_tree::Interfaces::TreeRebuildEvent);
        if (event != nullptr) event->setValue(TclObject(event->getValue().getInteger(0) + 1));
    }
};
class AnalysisWindow::RefreshGraphsLink : public Deferred {
  public:
    explicit RefreshGraphsLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        if (AnalysisWindow* window = windowOf(document)) window->refreshGraphsForView();
    }
};

// "CurrentReportTable" moved off a table whose group of result kinds is
// off, to one whose group is on.
class AnalysisWindow::UpdateShownReportTableLink : public Deferred {
  public:
    explicit UpdateShownReportTableLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        AnalysisWindow* window = windowOf(document);
        if (window == nullptr) return;
        // Whether a unit of the group is shown.
        auto anyOf = [&](ReportGroup group) {
            for (const GraphUnit& row : kGraphUnits)
                if (row.reportGroup == group && getBooleanFromModel(window, row.visibility))
                    return true;
            return false;
        };
        bool sockets = anyOf(ReportGroup::Sockets);
        bool power = anyOf(ReportGroup::Power);
        bool attributes = anyOf(ReportGroup::Attributes);
        if (!sockets && !power && !attributes) return;
        String current = getStringFromModel(window, CurrentReportTable);
        const char* next = nullptr;
        const char* socketTable = reportTableName(ReportGroup::Sockets);
        const char* powerTable = reportTableName(ReportGroup::Power);
        const char* attributeTable = reportTableName(ReportGroup::Attributes);
        if (current == attributeTable && !attributes) {
            next = power ? powerTable : socketTable;
        } else if (current == socketTable && !sockets) {
            next = power ? powerTable : attributeTable;
        } else if (current == powerTable && !power) {
            next = sockets ? socketTable : attributeTable;
        }
        if (next != nullptr) setStringToModel(window, CurrentReportTable, next);
    }
};

// ---- Analysis events ----------------------------------------------------------------------------
// Each does its work in `fire`, inside the analysis interface's delivery,
// and none runs its command. A window that is gone hears nothing.

// Tracks acquired to analysis in a run the window shows (its side on, its
// directory written exactly as the event's): they are added with their
// detail views, the summary tables reload and the window comes forward.
class AnalysisWindow::AnalysisTracksAddedLink
    : public FlipFlopLink<ai::AnalysisInterfaceListener, ai::AnalysisTracksAddedEvent> {
  public:
    explicit AnalysisTracksAddedLink(Document* window) : FlipFlopLink(window) {}
    void fire(const ai::AnalysisTracksAddedEvent& event) override {
        AnalysisWindow* window = windowOf(getLinkDocument());
        if (window == nullptr) return;
        auto shows = [window, &event](const ModelID<BooleanVariableModel>& on,
                                      const ModelID<StringVariableModel>& path) {
            return getBooleanFromModel(window, on) &&
                   getStringFromModel(window, path) == event.directory;
        };
        if (!shows(A_SimOn, A_SimPath) && !shows(B_SimOn, B_SimPath)) return;
        TclList tracks;
        tracks.makeEmptyList();
        int n = event.tracks.isNull() ? 0 : event.tracks.getElementCount();
        for (int i = 0; i < n; ++i) tracks << event.tracks.getElement(i);
        window->addObjects(tracks, true);
        // A counter that cannot be read starts again at 1.
        setIntegerToModel(window, RequestReloadSummaryView,
                          getIntegerFromModel(window, RequestReloadSummaryView) + 1);
        // The framework's raise, run on the window itself: the window does
        // not register it among its commands.
        _jyx_telva_document::tcl::RaiseCommand::singleton()->execute(window);
    }
};

// Every window reloads the run whose data changed (when it shows it) and
// takes the run times again; a run that grew or shrank shows whole.
class AnalysisWindow::AnalysisDataChangedLink
    : public FlipFlopLink<ai::AnalysisInterfaceListener, ai::AnalysisDataChangedEvent> {
  public:
    explicit AnalysisDataChangedLink(Document* window) : FlipFlopLink(window) {}
    void fire(const ai::AnalysisDataChangedEvent& event) override {
        AnalysisWindow* window = windowOf(getLinkDocument());
        if (window == nullptr) return;
        long long before = getLongLongFromModel(window, TotalRuntimeInViewResolution);
        window->reloadActiveDatabase(event.directory);
        long long now = getLongLongFromModel(window, TotalRuntimeInViewResolution);
        if (now == before) return;
        window->setZoom(0ULL, static_cast<unsigned long long>(now));
        window->autoZoomAllGraphs();
    }
};

// Another window's view, unless this window shows it already (which is how
// the asking window ignores its own request).
class AnalysisWindow::SyncTimeLink
    : public FlipFlopLink<ai::AnalysisInterfaceListener, ai::SyncTimeInAnalysisEvent> {
  public:
    explicit SyncTimeLink(Document* window) : FlipFlopLink(window) {}
    void fire(const ai::SyncTimeInAnalysisEvent& event) override {
        AnalysisWindow* window = windowOf(getLinkDocument());
        if (window == nullptr) return;
        if (event.sender == static_cast<long>(reinterpret_cast<intptr_t>(this))) return;
        auto start = static_cast<unsigned long long>(event.startTime);
        auto end = static_cast<unsigned long long>(event.endTime);
        auto shown = [window](const ModelID<LongLongVariableModel>& id) {
            return static_cast<unsigned long long>(getLongLongFromModel(window, id));
        };
        if (start == shown(LongViewStartTime) && end == shown(LongViewEndTime)) return;
        if (start == 0 && end == shown(TotalRuntimeInViewResolution)) {
            window->fullZoom();
        } else if (event.interval != 0) {
            TimeSegment segment;
            segment.start = start;
            segment.end = end;
            segment.interval = static_cast<unsigned long long>(event.interval);
            window->setZoom(segment);
        } else {
            window->setZoom(start, end);
        }
    }
};

// ---- View texts, dirty flag, status and run time ------------------------------------------------

void AnalysisWindow::updateZoomParameters() {
    String startText = getStringFromModel(this, ViewStartTimeStr);
    String endText = getStringFromModel(this, ViewEndTimeStr);
    unsigned long long start = getTimeValue(this, startText);
    unsigned long long end = getTimeValue(this, endText);
    unsigned long long interval = getTimeValue(this, getStringFromModel(this, ViewIntervalTimeStr));
    int points = getIntegerFromModel(this, ViewNumberOfPoints);
    unsigned int maxPoints = points > 0 ? static_cast<unsigned int>(points) : 300;
    switch (fixParameters(start, end, interval, maxPoints)) {
        case FixAligned:
        case FixEmptyRange:
            setLongLongToModel(this, LongViewStartTime, static_cast<long long>(start));
            setLongLongToModel(this, LongViewEndTime, static_cast<long long>(end));
            // The view the texts request is the long values' now.
            viewRequestPending = false;
            setLongLongToModel(this, LongViewIntervalTime, static_cast<long long>(interval));
            break;
        case FixReversedRange:
            setStringToModel(this, ViewStartTimeStr, endText.c_str());
            setStringToModel(this, ViewEndTimeStr, startText.c_str());
            break;
        case FixZeroInterval:
            setStringToModel(this, ViewIntervalTimeStr, "10 us");
            break;
        case FixIntervalChanged:
            setStringToModel(this, ViewIntervalTimeStr,
                             getTimeStr(this, static_cast<long long>(interval)).c_str());
            break;
    }
}

// The three view texts into the long view values under the interval
// adjustment; a correction of the texts comes back here at the next
// discharge until the values are written.
class AnalysisWindow::UpdateZoomParametersLink : public Deferred {
  public:
    explicit UpdateZoomParametersLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        if (AnalysisWindow* window = windowOf(document)) window->updateZoomParameters();
    }
};

class AnalysisWindow::UpdateIsDirtyLink : public Immediate {
  public:
    explicit UpdateIsDirtyLink(Document* window) : Immediate(window) {}
    void run(Document* document) override {
        AnalysisWindow* window = windowOf(document);
        if (window != nullptr && window->isDirtyTrackingOn())
            setBooleanToModel(window, IsDirty, true);
    }
};

class AnalysisWindow::UpdateStatusTextLink : public Deferred {
  public:
    explicit UpdateStatusTextLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        String session = getStringFromModel(document, SessionPath);
        String status = session.isEmpty() ? String("") : String("\t Session: ") + session.c_str();
        setStringToModel(document, StatusText, status.c_str());
    }
};

class AnalysisWindow::UpdateTotalRuntimeStrLink : public Deferred {
  public:
    explicit UpdateTotalRuntimeStrLink(Document* window) : Deferred(window) {}
    void run(Document* document) override {
        String text =
            getTimeStr(document, getLongLongFromModel(document, TotalRuntimeInViewResolution));
        setStringToModel(document, TotalRuntimeStr, text.c_str());
    }
};

// ---- Creation -----------------------------------------------------------------------------------

void AnalysisWindow::createLinks() {
    BaseDocumentBuilder::createLinks();
    addLinkByID(new AssignColorsLink(this), DescriptorList, SimulationDirectoryWithLineStyleList);
    addLinkByID(new MakeRequestsLink(this), DescriptorDatabaseStyleAndColorList,
                AddedObjectsAccumulated);
    addLinkByID(new UpdateAddedObjectsAccumulatedTable(this), AddedObjectsAccumulated);
    _jyx_telva_object::ObjRef<PlotWidthLink> plotWidth(new PlotWidthLink(this));
    for (AnalysisAnalogWave* unit : getGraphUnits())
        unit->addLinkByID(static_cast<PlotWidthLink*>(plotWidth), PlotWidth);
    addLinkByID(new UpdateDatabaseSetLink(this), A_SimOn, B_SimOn, A_SimPath, B_SimPath);
    addLinkByID(new ConvertSegmentStackLink(this), ViewTimeResolution);
    addLinkByID(new UpdateSegmentStackLink(this), LongViewStartTime, LongViewEndTime,
                LongViewIntervalTime, TotalRuntimeInViewResolution);
    addLinkByID(new RecomputeLinesLink(this), RequestRecomputeLines, LongViewStartTime,
                LongViewEndTime, LongViewIntervalTime, TotalRuntimeInViewResolution);
    addLinkByID(new LastViewLink(this), ShowDesignTree, ShowGraphsView, ShowReportView);
    addLinkByID(new RefreshTreeLink(this), RequestReloadSummaryView,
                DescriptorDatabaseStyleAndColorList);
    addLinkByID(new RefreshReportsLink(this), RequestReloadLocalViews);
    addLinkByID(new RefreshGraphsLink(this), RequestReloadLocalViews, ShowMaxValues, ShowMinValues);
    // The event links are not run at creation.
    ai::AnalysisInterface* analysis = ai::AnalysisInterface::singleton();
    for (ai::AnalysisInterfaceListener* listener :
         {static_cast<ai::AnalysisInterfaceListener*>(new AnalysisTracksAddedLink(this)),
          static_cast<ai::AnalysisInterfaceListener*>(new AnalysisDataChangedLink(this)),
          static_cast<ai::AnalysisInterfaceListener*>(new SyncTimeLink(this))}) {
        addOwnedObject(listener);
        analysis->addListener(listener);
    }
    // This link listens before its first run: that run may correct a text it
    // listens to (a new interval), and only a link that hears its own
    // correction goes on until the view settles.
    UpdateZoomParametersLink* zoomParameters = new UpdateZoomParametersLink(this);
    addOwnedObject(zoomParameters);
    _jyx_telva_document::impl::registerLink(this, zoomParameters, ViewStartTimeStr);
    _jyx_telva_document::impl::registerLink(this, zoomParameters, ViewEndTimeStr);
    _jyx_telva_document::impl::registerLink(this, zoomParameters, ViewIntervalTimeStr);
    _jyx_telva_document::impl::registerLink(this, zoomParameters, ViewNumberOfPoints);
    static_cast<_jyx_telva_document::Command*>(zoomParameters)->execute(this);
    // The window's stored state, with every unit's Show flag.
    UpdateIsDirtyLink* dirty = new UpdateIsDirtyLink(this);
    addLinkByID(dirty, ViewStartTimeStr, ViewEndTimeStr, ViewIntervalTimeStr,
                TotalRuntimeInViewResolution, SimulationDirectoryWithLineStyleList, DescriptorList,
                DescriptorDatabaseStyleAndColorList, ShowDesignTree, ShowGraphsView, ShowReportView,
                A_SimPath, B_SimPath, A_SimOn, B_SimOn, CurrentReportTable, CurrentSummaryTable,
                ShowMaxValues, ShowMinValues);
    for (const GraphUnit& row : kGraphUnits)
        _jyx_telva_document::impl::registerLink(this, dirty, row.visibility);
    addLinkByID(new UpdateStatusTextLink(this), SessionPath);
    addLinkByID(new UpdateTotalRuntimeStrLink(this), TotalRuntimeInViewResolution);
    UpdateShownReportTableLink* shownReport = new UpdateShownReportTableLink(this);
    addLinkByID(shownReport);
    for (const GraphUnit& row : kGraphUnits)
        _jyx_telva_document::impl::registerLink(this, shownReport, row.visibility);
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
