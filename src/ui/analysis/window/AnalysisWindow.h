// The analysis window: the document that compares the analysis databases of
// one or two simulation runs (sides A and B) over a view of their time, in
// fifteen graph units and in summary and report tables.
//
// The window holds its whole state as variables of its document (the
// script library's view "::v2::ui::analysis::window::AnalysisWindow" only
// binds to them and runs the window's commands), and it is its own builder.
// The build (doBuild with the main document as parent) runs:
//
//   createVariables     "WidgetName", "Title", then the view variables
//                       (range, interval, resolution, run time, line
//                       styles), the request counters, the descriptor lists
//                       and "SummaryData"
//   createOwnVariables  the report and summary table sub-documents, the
//                       window's own variables ("A_SimPath" ... "IsDirty";
//                       a run list of two elements fills sides A
//                       and B), then the fifteen graph units (GraphUnits.h)
//   createConstants     "HelpTopic" = "TELVA_HELP_ANALYSIS", "GraphUnitList"
//                       (GraphUnitTable.h)
//   createCommands      the commands of Commands.h, in the registration order
//   createLinks         the twenty links, in creation order; each variable
//                       link runs once as it is made, so the databases open,
//                       the zoom history starts, the lines are computed and
//                       the view texts are formatted inside this step
//   postBuild           the view (::UI::create_view), one more of each
//                       request counter, dirty tracking on, the analysis
//                       interface told that the window list changed
//
// Time. Every long time of the window is an unsigned 64-bit count of view
// ticks of "ViewTimeResolution" femtoseconds (1000 by default). The view is
// kept twice: as the texts "ViewStartTimeStr", "ViewEndTimeStr",
// "ViewIntervalTimeStr" (typed by the user, written by every zoom) and as
// "LongViewStartTime", "LongViewEndTime", "LongViewIntervalTime" (the range
// aligned to the interval, from which lines are computed). A zoom writes the
// texts; the zoom-parameter link turns them into the long values; the long
// values move the zoom history and recompute the lines; the recomputation
// raises "RequestReloadLocalViews", which redraws the graph units.
//
// States of the zoom history (a stack of TimeSegment):
//   1. not armed (construction): views are not pushed;
//   2. armed by the first updateSegmentStack that sees a run time, and by a
//      session load; every view inside the run is then pushed and becomes
//      the current segment;
//   3. disarmed for one view by the previous-zoom command, so the view it
//      restores is not pushed again; the next updateSegmentStack re-arms.
// Invariant: the current segment is the last view pushed or restored.
//
// Dirty tracking is off from construction to the end of postBuild; changes
// of the listened variables mark "IsDirty" only while it is on.
//
// Lifetime: the window holds itself from postBuild until destroy() (the
// view's window close runs "DestroyAnalysisWindow"), so it lives exactly as
// long as it is shown. It owns its links, graph units, tables and database
// set. A window marked stand-alone ends the process (status 0) when its
// destruction leaves no view object of the window class.
//
// Failures: no operation of the time, zoom and formatting families raises;
// unreadable texts read as 0 ticks. Errors of the database layer and of the
// script library propagate out of the operations that call them (and out of
// ::Document::runCommand as a Tcl error).
//
// Main thread only. Tcl may re-enter the program in every operation that
// writes a variable (its traces run the immediate links) or evaluates a
// script-library procedure.
#ifndef UI_ANALYSIS_WINDOW_ANALYSISWINDOW_H
#define UI_ANALYSIS_WINDOW_ANALYSISWINDOW_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analog_db/read/LineKind.h"
#include "document/Document.h"
#include "document/DocumentHolder.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "object/Object.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "ui/analysis/window/Interfaces.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {
class AnalogDatabaseSet;
class AnalogWave;
}  // namespace analog_wave

namespace analysis {
namespace window {

class AnalysisAnalogWave;
struct GraphUnit;

// One view: start, end and interval in view ticks.
struct TimeSegment {
    unsigned long long start = 0;
    unsigned long long end = 0;
    unsigned long long interval = 0;

    bool operator==(const TimeSegment& other) const {
        return start == other.start && end == other.end && interval == other.interval;
    }
    bool operator!=(const TimeSegment& other) const { return !(*this == other); }
};

class AnalysisWindow : public _jyx_telva_document::Document,
                       public _jyx_telva_v2::ui::BaseDocumentBuilder,
                       public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    typedef _jyx_telva_tcl::utl::TclList TclList;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_v2::ui::analog_wave::AnalogDatabaseSet AnalogDatabaseSet;
    typedef _jyx_telva_v2::ui::analog_wave::AnalogWave AnalogWave;
    typedef _jyx_telva_utl::HashSet<TclObject> TclObjectSet;
    typedef _jyx_telva_utl::HashSet<TclList> LineSet;

    // ---- Commands (Commands.h; registered in this order after the base
    // builder's) -------------------------------------------------------------------------------
    class DestroyAnalysisWindow;
    class RefreshCommand;
    class AddObjectsCommand;
    class AddAllObjectsCommand;
    class RemoveObjectsCommand;
    class RemoveAllObjectsCommand;
    class DetailThroughputTransactionsCommand;
    class DetailThroughputDataCommand;
    class DetailPowerCommand;
    class SetZoomCommand;
    class ZoomInCommand;
    class ZoomOutCommand;
    class FullZoomCommand;
    class PrevZoomCommand;
    class IncreaseIntervalCommand;
    class ReduceIntervalCommand;
    class SyncTimeCommand;
    class ScrollCommand;
    class DuplicateWindowCommand;
    class SaveAnalysisSessionCommand;
    class OpenSaveAnalysisDialogCommand;
    class SaveCommand;
    class CopyCommand;
    class PasteCommand;
    class FormatTransactionsPerUSValue;
    class FormatBytesPerUSValue;
    class ResolveBytesPerUSTicks;
    class ResolveTransactionsPerUSTicks;
    class DefaultFormatGraphValue;
    class FormatTimeValueCommand;
    class OpenAnalysisSessionCommand;
    class LoadAnalysisSessionCommand;
    class OpenAnalysisReportsDialogCommand;
    class PrintAnalysisSegmentTreeCommand;

    // ---- Links (Links.cc; created in this order) ----------------------------------------------
    class AssignColorsLink;
    class MakeRequestsLink;
    class UpdateAddedObjectsAccumulatedTable;
    class PlotWidthLink;
    class UpdateDatabaseSetLink;
    class ConvertSegmentStackLink;
    class UpdateSegmentStackLink;
    class RecomputeLinesLink;
    class LastViewLink;
    class RefreshTreeLink;
    class RefreshReportsLink;
    class RefreshGraphsLink;
    class AnalysisTracksAddedLink;
    class AnalysisDataChangedLink;
    class SyncTimeLink;
    class UpdateZoomParametersLink;
    class UpdateIsDirtyLink;
    class UpdateStatusTextLink;
    class UpdateTotalRuntimeStrLink;
    class UpdateShownReportTableLink;

    // Result codes of fixParameters.
    enum FixResult {
        FixAligned = 0,          // range aligned, interval kept
        FixEmptyRange = 1,       // start equals end: nothing changed
        FixReversedRange = 2,    // start after end: nothing changed
        FixZeroInterval = 3,     // interval 0: nothing changed
        FixIntervalChanged = 4,  // range aligned, interval moved by powers of ten
    };

    // Adds a command that every window built after the call registers in
    // createCommands, after "OpenAnalysisReportsDialogCommand", under `id`
    // and `name`: how a library above the window (the reports dialog, with
    // its "OpenAnalysisReportsCommand") joins the window's commands. The
    // command is held for the life of the process; a second call with the
    // same name replaces the first. Nothing for a null command or name.
    static void addContributedCommand(_jyx_telva_document::Command* command, const InterfaceID& id,
                                      const char* name);

    // A window on `specification` (one or two simulation directories as a
    // Tcl list, kept as the default of "A_SimPath"), with its Tcl workspace.
    // Builds nothing: the caller runs doBuild(parent).
    explicit AnalysisWindow(const String& specification);
    ~AnalysisWindow() override;

    // The number of windows constructed in the process (the title shows it).
    static unsigned m_windowIndex;

    // ---- Life -------------------------------------------------------------------------------

    // Ends the window: "RemoveAllObjectsCommand" and "DestroyCommand" run on
    // it, the database set cleared, its sides unregistered from the analysis
    // interface, the window list update asked for, the window's hold on
    // itself dropped; a stand-alone window that leaves no view object of the
    // window class ends the process with status 0.
    void destroy();
    // Marks the window stand-alone (never cleared).
    void setStandAlone() { standAlone = true; }
    bool isStandAlone() const { return standAlone; }
    bool isDirtyTrackingOn() const { return dirtyTracking; }
    // When `document` has an enable model for `id`, sets it to `enabled`.
    static void enableVariable(Document* document, const InterfaceID& id, bool enabled);

    // ---- Time values and view intervals (TimeValues.cc) -------------------------------------

    // `text` read as a time in the document's units and resolution, in view
    // ticks rounded half up; 0 for a text that is no time, is negative, or
    // whose non-zero value rounds to 0 or exceeds 2^63 - 1.
    static unsigned long long getTimeValue(Document* document, const String& text);
    // The same reading, telling a text that is a time (true, `ticks` its
    // value) from one that is none (false, `ticks` 0): not a number with
    // an optional unit, negative, or beyond 2^63 - 1. The view refuses the
    // latter in its time fields (::v2::ui::analysis::window::timeValue,
    // made by createCommands).
    static bool readTimeValue(Document* document, const String& text, unsigned long long& ticks);
    // `ticks` printed briefly: the value in the largest unit not longer than
    // it, trailing zeros removed, a blank and the unit ("10 us"); "0" for 0.
    static String getTimeStr(Document* document, long long ticks);
    // start down and end up to multiples of interval (> 0); points := the
    // intervals between them.
    static void updateValues(unsigned long long& start, unsigned long long& end,
                             unsigned long long interval, unsigned long long& points);
    // interval × 10 (÷ 10), then updateValues.
    static void intervalUp(unsigned long long& start, unsigned long long& end,
                           unsigned long long& interval, unsigned long long& points);
    static void intervalDown(unsigned long long& start, unsigned long long& end,
                             unsigned long long& interval, unsigned long long& points);
    // Aligns the range and steps the interval by powers of ten until the
    // view holds more than 9 intervals (or a tenth of maxPoints) and at most
    // maxPoints (0 counts as 300). Answers a FixResult.
    static int fixParameters(unsigned long long& start, unsigned long long& end,
                             unsigned long long& interval, unsigned int maxPoints);
    // The interval the window would settle on for its view texts if
    // `candidate` were chosen (the time of "ViewIntervalTimeStr" for 0).
    unsigned long long computeFixedInterval(unsigned long long candidate);
    // Rescales the zoom history from the resolution it was recorded in to
    // "ViewTimeResolution", and records that resolution.
    void convertTimeSegmentStack();
    // `text` as a number (Tcl's numeric reading); false, with 0, when it is
    // none.
    static bool getDoubleFromString(const String& text, double& value);
    static bool getLDoubleFromString(const String& text, long double& value);

    // ---- Zoom, scroll and line recomputation (Zoom.cc) ---------------------------------------

    // The segment rounded to nice limits inside the run, written into the
    // three view texts; when a text changed, the long view values are out
    // of date until the zoom-parameter step writes them (a view request is
    // pending); when none did, that step runs at once (the long values may
    // hold another view).
    void setZoom(const TimeSegment& segment);
    // [start, end] with the current interval, unless it is narrower than
    // narrowestViewWidth(): then the view stays and "ZoomNote" says why
    // (zoomRefusal()).
    void setZoom(unsigned long long start, unsigned long long end);
    // The narrowest view in view ticks: 100 periods of the fastest clock
    // common to the runs (1 ns without clock) while the longest run is at
    // least that long; 0 (any width) otherwise.
    unsigned long long narrowestViewWidth();
    // Why a view `width` ticks wide is refused ("" when it is not): the
    // narrowest width and where it comes from.
    String zoomRefusal(unsigned long long width);
    // Whether zoomIn would change the view (the + button's enable state).
    bool canZoomIn();
    // Keeps the view inside the run; records it in the zoom history when
    // armed; arms the history once a run time is known. While a view
    // request of setZoom is pending, long values past the run are an older
    // view's and are left to it.
    void updateSegmentStack();
    // Steps the zoom history back (drops the top unless it is the only
    // entry) and returns the top; zeros when the history is empty.
    TimeSegment getPrevTimeSegment();
    // "left", "right" (one interval), "left_fast", "right_fast" (the view
    // width less one interval), "left_end", "right_end"; other texts do
    // nothing.
    void scroll(const String& direction);
    void fullZoom();
    void zoomIn();
    void zoomOut();
    // "ViewNumberOfPoints" := the widest live graph unit's "PlotWidth", 300
    // when none is positive.
    void updateNumberOfPoints();
    // The database set computes every line over the long view values, then
    // "RequestReloadLocalViews" is raised. Nothing for a reversed range or
    // an interval of 0.
    void computeValues();
    // The previous-zoom step of PrevZoomCommand: answers whether a
    // segment was restored (false: nothing changed, the caller rings).
    bool restorePreviousZoom();

    // ---- Graph units and line display (GraphUnits.cc) ----------------------------------------

    // One unit per row of kGraphUnits (GraphUnitTable.h), in its order.
    void createGraphicalUnits();
    // Builds the unit of `row` under this window, shown while the row's
    // Show flag is 1, and adds it to the list.
    AnalysisAnalogWave* createAnalogWave(const GraphUnit& row);
    // The constant "GraphUnitList": per row of kGraphUnits, {document type
    // name, Show flag name, label, unit, value style}.
    static TclList getGraphUnitList();
    // refreshGraphs(unit) for every live unit, in list order.
    void refreshGraphs();
    // What RefreshGraphsLink runs: when nothing the units' lines are made
    // from changed since the last time it refreshed them (the styled
    // entries, the added objects, the maximum and minimum switches, the
    // sides, the set's lines and the runs' track tables), only the values
    // are new (a zoom): every live unit takes them (updateShowList).
    // Otherwise refreshGraphs().
    void refreshGraphsForView();
    // Makes the unit show exactly its lines for "DescriptorDatabaseStyleAndColorList"
    // (with the maximum and minimum overlays asked for); nothing for null.
    void refreshGraphs(AnalysisAnalogWave* unit);
    // The overlays of the maximum (minimum) values of a line drawn in
    // `color`, named in the legend by `label` and " max" (" min").
    void showMaxValues(AnalysisAnalogWave* unit, const String& specification,
                       const TclObject& descriptor, const String& color, const String& label,
                       LineSet& stale);
    void showMinValues(AnalysisAnalogWave* unit, const String& specification,
                       const TclObject& descriptor, const String& color, const String& label,
                       LineSet& stale);
    // Highlights the lines of the {run path descriptor} pairs in every
    // live unit and ends the highlight of the others.
    void activateLines(const TclList& pairs);
    void activateLines(AnalysisAnalogWave* unit, const TclList& pairs);
    // The unit's "AutoZoomY" command; nothing for null.
    static void applyAutoZoomY(AnalogWave* unit);
    // "AutoZoomY" on every live graph unit, in list order.
    void autoZoomAllGraphs();
    // The eighteen colours of the cycle (made on first use), neighbours
    // clearly apart.
    static const TclList& getColorList();
    // The colour at "ColorIndex" (wrapping after the last), advancing it.
    static TclObject nextColor(Document* document);
    // The live graph units, in creation order.
    std::vector<AnalysisAnalogWave*> getGraphUnits() const;

    // ---- Graph value formatting (GraphValues.cc) ---------------------------------------------

    // The text of "FormatTimeValueCommand" for the time `text` (in view
    // ticks) in `document`'s view (TimeValues.cc).
    static String formatTimeValue(Document* document, const String& text);
    // The axis label of `value` as the window's format commands give it:
    // `kind` "time" (FormatTimeValueCommand), "bytes" (FormatBytesPerUSValue),
    // "transactions" (FormatTransactionsPerUSValue), any other
    // (DefaultFormatGraphValue); nothing is recorded and "LastCommandResult"
    // stays. The graphs' axes call it for every tick label through the Tcl
    // command "::v2::ui::analysis::window::axisLabel DOCID KIND ?GRAPH? VALUE"
    // (made by createCommands; an error for a DOCID that is no window).
    // createCommands also makes "::v2::ui::analysis::window::graphMade UNIT",
    // which the view calls once it made the graph of the graph unit document
    // UNIT at its first show (AnalogWave::widgetMade; an error for an
    // identifier that is no graph unit), and
    // "::v2::ui::analysis::window::zoomRefusal DOCID WIDTH" (zoomRefusal,
    // for the view's typed times and its zoom key).
    String formatAxisLabel(const String& kind, const String& value);

    static String defaultFormatGraphValue(const String& text);
    long double getPerUSValueByDiscreetValue(int count);
    long double getDiscreetPerUSValue(long double rate);
    TclList resolveTransactionsPerUSTicks(const TclList& yLimits);
    TclList resolveBytesPerUSTicks(const TclList& yLimits);
    String formatTransactionsPerUSValue(const String& text);
    String formatBytesPerUSValue(const String& text);
    // Evaluates `call` in the master application (the slave connection's
    // "call"); Tcl errors throw.
    static TclObject call_to_telva_ex(const TclList& call);

    // ---- Database set and global data (DatabaseSet.cc) ---------------------------------------

    // The canonical absolute directory of a run path (a directory, its
    // database file, with or without a trailing separator).
    static String normalizeDatabaseSpecification(const String& specification);
    // {directory letter} for each side that is on, A first.
    TclList getListOfDatabasePathsAndLetters() const;
    // Sides, title, line styles, registrations and the database set from
    // the side variables, then updateGlobalData; a side whose directory
    // changed resets the view to the whole run.
    void updateDatabaseSet();
    // "DefaultTimeUnit", "ViewTimeResolution", "TotalRuntimeInViewResolution"
    // and "SummaryData" from the open databases, "A_SimMessage" and
    // "B_SimMessage" from what is wrong with their runs; both reload
    // requests raised.
    void updateGlobalData();
    // Notes a problem of the summary of the run in `directory`
    // (normalized) for the message of each side showing it: a summary that
    // is missing or cannot be read, a summary time that cannot be read.
    // Kept until the next updateGlobalData.
    void addRunProblem(const std::string& directory, const std::string& problem);
    // "A_SimMessage" and "B_SimMessage" := what is wrong with the run of
    // each side that is on (its database's problems as they are now, then
    // its summary's), empty for a side that is off, has no directory text
    // or is sound; a message that
    // changes to a text is written to the debug stream too.
    void publishRunProblems();
    // Reads the run of `specification` again (AnalogDatabaseSet::reloadRun:
    // its open database reloaded, or a database that was not there opened
    // now) and has its lines recomputed, then updateGlobalData. A live run
    // calls it (AnalysisDataChangedEvent) each time its converter has made
    // the database grow: a window opened before the run had data follows
    // it from the first values on.
    void reloadActiveDatabase(const String& specification);
    AnalogDatabaseSet& getDatabaseSet() { return *databaseSet; }
    const AnalogDatabaseSet& getDatabaseSet() const { return *databaseSet; }

    // ---- Analysis objects and line requests (Objects.cc) --------------------------------------
    //
    // An added object becomes "AddedObjectsAccumulated" (what the user
    // added, each once, latest last) and "DescriptorList" (those expanded
    // with their socket monitors, "(unused)" monitor forms and
    // sub-instances); the colour pass gives each {descriptor, side} an
    // entry of "DescriptorDatabaseStyleAndColorList"; the request pass turns
    // the descriptors into the database set's lines. The Show flags and
    // "CurrentReportTable" follow the kinds of the added objects. "A
    // database reports" a descriptor as a kind when the test holds in some
    // open database of the set.

    // Adds `descriptors`: the two lists, the graph views their kinds call
    // for, the report table (power, sockets or attributes when only that
    // group was added); with `autoDetail`, also the detailed data-throughput
    // views of added sockets with monitors and the detailed power views of
    // added instances with sub-instances. Errors of the databases pass on.
    void addObjects(const TclList& descriptors, bool autoDetail);
    // addObjects of the current table's selection with automatic detail;
    // nothing for an empty selection.
    void addObjects();
    // Removes `descriptors` with their monitors and "(unused)" forms and
    // their sub-instances that the user did not add, from both lists; views,
    // colours and "CurrentReportTable" stay.
    void removeObjects(const TclList& descriptors);
    // removeObjects of the current table's selection; nothing when empty.
    void removeObjects();
    // The set's lines rebuilt for every side of
    // "SimulationDirectoryWithLineStyleList" and every descriptor of
    // "DescriptorList" (the lines its kind has in that side's database),
    // then "RequestRecomputeLines" raised.
    void makeRequests();
    // Whether some descriptor of "DescriptorList" has sub-instances
    // (socket monitors) in side A's (`sideA`) or side B's (`sideB`) open
    // database.
    void getDetailPowerViewsToShow(bool& sideA, bool& sideB);
    void getDetailThroughputViewsToShow(bool& sideA, bool& sideB);
    // Switch on the detailed views of the sides that the two answers above
    // name; with neither and `force`, the first (or the one beside an open
    // second-slot view of the other throughput kind). Never switch one off.
    void addObjectsForDetailPower(bool force);
    void addObjectsForDetailThroughputData(bool force);
    void addObjectsForDetailThroughputTransactions(bool force);
    // The colour pass: "DescriptorDatabaseStyleAndColorList" := one entry
    // {descriptor, run path, symbol, colour} per side of
    // "SimulationDirectoryWithLineStyleList" and descriptor of
    // "DescriptorList"; an existing entry is kept, a new one takes the
    // colour of its monitor's other form met earlier in the pass, else the
    // object's colour (that of its entry on the other side, else the next
    // of the cycle, which advances once per object), as side B's lighter
    // shade on side B (Objects.cc). Refills the entry map.
    void assignColors();
    // The entry of "DescriptorDatabaseStyleAndColorList" for {descriptor,
    // run path} as of the last colour pass; null when there is none.
    TclObject getStyledEntry(const TclObject& descriptor, const String& specification) const;
    // The set's value over the view of the line {run path, descriptor,
    // kind[, second]}; 0 when the set has none.
    long double getAverageValue(
        const String& specification, const TclObject& descriptor,
        analog_db::AnalogDatabaseLineKind kind,
        analog_db::AnalogDatabaseLineKind second = analog_db::LineNone) const;

    // ---- Summary data, refresh and tables (SummaryData.cc) -----------------------------------

    // The time up to which the summary of the simulation directory
    // `directory` was made ("JYX_TELVA_SIM_LastSummaryTime", in the run's
    // own ticks); 0 when the file is missing, holds no number, or is no
    // regular file or cannot be read. What is wrong with an existing file
    // goes into `problem` when given (one line naming it), else, for the
    // last two, to standard error as a warning.
    static long long getLastSummaryTime(const String& directory, std::string* problem = nullptr);
    // On the window's first call only: writes "Analysis summary report is
    // not updated. ..." to standard output when a side that is on has a
    // summary older than its own run.
    void checkSummaryTime();
    // The key/value list for "SummaryData": for each directory of a side
    // that is on whose database opened (side A's first), each key of its
    // summary (::v2::summary_data::collect_summary_data, at most as many
    // keys as the database has nodes) with one {index units pairs} entry
    // per directory that reported it, the index that of the side showing
    // it (0 for A, 1 for B). A summary that is missing or cannot be read
    // gives nothing and is a problem of its run (addRunProblem), the
    // message also on standard error, and an element {index reason} of
    // the list "SummaryGaps" takes from summaryGaps.
    TclList computeSummaryData();
    // Asks the simulations of the sides that are on to bring their data up
    // to date; when a side's summary differs from its run, only after the
    // user agreed (::UI::Message::okcancel).
    void refresh();
    // The table sub-documents: the three report tables and the four
    // summary tables (roots as the window's models, units held in
    // DocumentHolders under their document types).
    void createReportTables();
    void createSummaryTables();
    // The descriptors selected in the table "CurrentTree" names
    // ("summary_tree", "summary_power", "summary_sockets", "summary_attr";
    // the report tables "power", "sockets", "attributes" answer through
    // their units); empty for any other value.
    TclList getSelectedObjects();
    // The selection of the summary table held under `type`; empty when
    // there is no such table.
    TclList getSelectedObjectsInSummaryTable(const DocumentTypeID& type);
    // The selection of the report table held under `type` (descriptors;
    // with info: the rows' whole entries); empty when there is no such
    // table.
    TclList getSelectedObjectsInReportTable(const DocumentTypeID& type);
    TclList getSelectedObjectsWithInfoInReportTable(const DocumentTypeID& type);

    // ---- Sessions (Sessions.cc) ---------------------------------------------------------------

    // With a non-empty "SessionPath" P: "IsDirty" := 0, every storable
    // variable written into the session directory P.ans (created when
    // missing; older files overwritten, other files left), and the analysis
    // interface asked to update the tree of each side that is on. Nothing
    // for an empty path. Write failures are not reported.
    void saveSession();
    // Loads the session directory `path` (the .ans directory itself) with
    // dirty tracking off: the sides first, then updateDatabaseSet, then the
    // three view texts (kept for postLoad), then every other storable
    // variable; a variable whose file is missing or refused keeps its value.
    // A session file larger than 1 MiB (or no regular file) refuses the
    // whole session: an Exception naming it, nothing loaded.
    // Then "SessionPath" names the loaded directory (when it exists), the
    // long view values follow the restored texts, the zoom history is armed
    // and dirty tracking is on again.
    void loadSession(const String& path);
    // Completes a load for a window opened on a session: the saved view
    // texts (when start and end are not empty) become the view again,
    // "IsDirty" := 0. Answers the window.
    AnalysisWindow* postLoad();
    // The zoom-parameter step (Links.cc): the three view texts into the
    // long view values under the interval rules (fixParameters); a text
    // corrected instead comes back through the zoom-parameter link.
    void updateZoomParameters();

    // ---- State for tests and the links --------------------------------------------------------

    const std::deque<TimeSegment>& getZoomHistory() const { return zoomHistory; }
    const TimeSegment& getCurrentSegment() const { return currentSegment; }
    bool isHistoryArmed() const { return historyArmed; }
    const TclObjectSet& getShownObjects() const { return shownObjects; }
    TclObjectSet& getShownObjects() { return shownObjects; }
    const String& getRegisteredPathA() const { return registeredPathA; }
    const String& getRegisteredPathB() const { return registeredPathB; }
    // The colours of the shown lines by {descriptor, run path}.
    const _jyx_telva_tcl::utl::TclListHashMap<TclObject>& getColorMap() const { return colorMap; }
    // The sub-document of class T (a table unit) the window holds under
    // `type`; null when there is none or it is of another class.
    template <class T = Document>
    T* getHeldDocument(const DocumentTypeID& type) const {
        DocumentHolder* holder = getModel(type);
        return holder == nullptr ? nullptr : dynamic_cast<T*>(holder->getDocument());
    }

  protected:
    // The builder steps (file comment).
    void createVariables() override;
    void createOwnVariables() override;
    void createConstants() override;
    void createCommands() override;
    void createLinks() override;
    void postBuild() override;
    bool hasTitleSupport() override { return true; }
    bool hasHelpSupport() override { return true; }

  private:
    // One side of updateDatabaseSet: registers `directory` in place of
    // `registered` (null when off); answers whether it changed.
    bool updateSide(bool on, const String& directory, String& registered);
    // The run time of the open database of a side's directory text, in its
    // own ticks; false when it is not open.
    bool getSideRuntime(const String& directory, unsigned long long& runtime);
    // Problems of runs by normalized directory, in the order found.
    typedef std::map<std::string, std::vector<std::string>> RunProblems;
    // Adds the problems of each directory's database to `problems`: no
    // run; a run without a database (its files): one of this process still
    // going on has no analysis data yet, any other recorded nothing for
    // analysis (said with the way on); a database that did not open or no
    // longer loads, damage it has found.
    void findDatabaseProblems(RunProblems& problems);
    // The window's time parameters' resolution (file comment of TimeValues.cc).
    static double viewResolution(Document* document);

    String specification;
    double previousResolution;
    bool previousResolutionKnown;
    std::deque<TimeSegment> zoomHistory;
    bool historyArmed;
    // Whether view texts written by setZoom wait for the zoom-parameter
    // step (updateSegmentStack).
    bool viewRequestPending;
    TimeSegment currentSegment;
    std::unique_ptr<AnalogDatabaseSet> databaseSet;
    _jyx_telva_tcl::utl::TclListHashMap<TclObject> colorMap;
    _jyx_telva_tcl::utl::TclListHashMap<TclObject> styleMap;
    TclObjectSet shownObjects;
    std::vector<_jyx_telva_object::WeakObjRef<AnalysisAnalogWave>> graphUnits;
    String registeredPathA;
    String registeredPathB;
    bool dirtyTracking;
    bool standAlone;
    bool summaryTimeComparedOnce;
    String savedViewStart;
    String savedViewEnd;
    String savedViewInterval;
    bool holdsItself;
    // The problems of the runs' summaries by normalized directory,
    // gathered by each updateGlobalData.
    std::map<std::string, std::vector<std::string>> summaryProblems;
    // {side index, reason} of each side whose summary gave nothing, made
    // by each computeSummaryData.
    TclList summaryGaps;
    // What the units' lines were made from at the last refreshGraphsForView
    // that made them.
    std::string refreshedGraphInputs;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_ANALYSISWINDOW_H
